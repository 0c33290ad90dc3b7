// player.cpp -- the player's rocket: placing, steering, damage, its flash and
// smoke, the level-end launch, the game-over tumble and its removal.
#include "game/player.h"

#include "game/startup.h"

std::shared_ptr<Rocket> Rocket::Create(int /*x*/, int /*y*/, const ImageRef& /*image*/,
                                       VarPack& /*vp*/) {
  // not built yet: Rocket::Create
  return nullptr;
}

void Rocket::Move(float /*tx*/, float /*ty*/, float /*divisor*/) {
  // not built yet: Rocket::Move
}

void Rocket::Draw() {
  // not built yet: Rocket::Draw
}

void Rocket::ApplyDamage(float /*amount*/) {
  // not built yet: Rocket::ApplyDamage
}

void PlacePlayer(VarPack& /*vp*/) {
  // not built yet: PlacePlayer
}

void MovePlayer(VarPack& /*vp*/) {
  // not built yet: MovePlayer
}

void DamagePlayer(VarPack& /*vp*/, float /*amount*/) {
  // not built yet: DamagePlayer
}

void DrawPlayer(VarPack& /*vp*/) {
  // not built yet: DrawPlayer
}

void EmitDamageSmoke(VarPack& /*vp*/) {
  // not built yet: EmitDamageSmoke
}

void LaunchPlayer(VarPack& /*vp*/) {
  // not built yet: LaunchPlayer
}

void TumblePlayer(VarPack& /*vp*/) {
  // not built yet: TumblePlayer
}

void RemovePlayer(VarPack& /*vp*/) {
  // not built yet: RemovePlayer
}
