// shots.cpp -- the player's shots, firing, the player's safety switch, and
// the geometry that finds the sides of a block a shot crossed.
#include "game/shots.h"

#include "game/blocks.h"
#include "game/startup.h"

std::shared_ptr<ObjectList<Shot>> Shot::list;
int Shot::nocollide = 0;
int Shot::count = 0;

std::shared_ptr<Shot> Shot::New() {
  auto shot = AppendNew<Shot>(list);
  ++count;
  return shot;
}

int Shot::UpdateAll(VarPack& /*vp*/) {
  // not built yet: Shot::UpdateAll
  return 0;
}

int Shot::Destroy() {
  // not built yet: Shot::Destroy
  return 0;
}

std::shared_ptr<Shot> Shot::Create(float /*x*/, float /*y*/, float /*ys*/, float /*xs*/) {
  // not built yet: Shot::Create
  return nullptr;
}

int Shot::Update(VarPack& /*vp*/) {
  // not built yet: Shot::Update
  return 0;
}

int Shot::PlayerCollide(float /*factor*/, VarPack& /*vp*/) {
  // not built yet: Shot::PlayerCollide
  return 0;
}

int Shot::Draw() {
  // not built yet: Shot::Draw
  return 0;
}

int Shot::DrawAll() {
  // not built yet: Shot::DrawAll
  return 0;
}

int UpdateFiring(VarPack& /*vp*/) {
  // not built yet: UpdateFiring
  return 0;
}

int SetPlayerSafe(int /*flag*/) {
  // not built yet: SetPlayerSafe
  return 0;
}

int SegmentRectSides(float /*x*/, float /*y*/, float /*left*/, float /*top*/, float /*right*/,
                     float /*bottom*/, float /*px*/, float /*py*/) {
  // not built yet: SegmentRectSides
  return 0;
}

long double SegmentIntersect(float /*x1*/, float /*y1*/, float /*x2*/, float /*y2*/, float /*x3*/,
                             float /*y3*/, float /*x4*/, float /*y4*/) {
  // not built yet: SegmentIntersect
  return 0.0L;
}

int PointInRect(float /*x*/, float /*y*/, float /*left*/, float /*top*/, float /*right*/,
                float /*bottom*/) {
  // not built yet: PointInRect
  return 0;
}
