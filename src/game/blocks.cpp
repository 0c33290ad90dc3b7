// blocks.cpp -- the bricks of the wall and, once broken loose, the falling,
// spinning debris that wears the rocket's shields away.
#include "game/blocks.h"

#include "game/shots.h"
#include "game/startup.h"

std::shared_ptr<ObjectList<Block>> Block::list;
int Block::count = 0;
int Block::cleared = 0;
int Block::nocollide = 0;

std::shared_ptr<Block> Block::New() { return AppendNew<Block>(list); }

std::shared_ptr<Block> Block::Create(int /*x*/, int /*y*/, int /*r*/, int /*g*/, int /*b*/,
                                     int /*strength*/) {
  // not built yet: Block::Create
  return nullptr;
}

void Block::UpdateAll(VarPack& /*vp*/) {
  // not built yet: Block::UpdateAll
}

void Block::Destroy() {
  // not built yet: Block::Destroy
}

void Block::Update(VarPack& /*vp*/) {
  // not built yet: Block::Update
}

int Block::PlayerCollide(float /*factor*/, VarPack& /*vp*/) {
  // not built yet: Block::PlayerCollide
  return 0;
}

void Block::DrawShadows() {
  // not built yet: Block::DrawShadows
}

void Block::Blocksplosion(int /*flag*/) {
  // not built yet: Block::Blocksplosion
}

void Block::Draw() {
  // not built yet: Block::Draw
}

void Block::DrawAll() {
  // not built yet: Block::DrawAll
}

int RectsOverlap(int /*left1*/, int /*top1*/, int /*right1*/, int /*bottom1*/, int /*left2*/,
                 int /*top2*/, int /*right2*/, int /*bottom2*/) {
  // not built yet: RectsOverlap
  return 0;
}
