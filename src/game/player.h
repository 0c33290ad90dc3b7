// player.h -- the player's rocket: placing, steering, damage, its flash and
// smoke, the level-end launch, the game-over tumble and its removal.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/platform.h"

class VarPack;

// The scale of the rocket's picture in the pixel tests of blocks and shots.
inline constexpr float kRocketContactScale = 0.2f;

// At most one exists, held in VarPack::player.
class Rocket {
 public:
  Rocket() = default;

  // Makes the rocket at (x, y) and stores it in vp.player.
  static std::shared_ptr<Rocket> Create(int x, int y, const ImageRef& image, VarPack& vp);
  void Move(float tx, float ty, float divisor);
  void Draw();
  void ApplyDamage(float amount);

  int damaged = 0;  // when the current damage flash began, 0 when none runs
  float shields = 100.0f;
  std::int64_t score = 0;
  float x = 0.0f;
  float y = 0.0f;
  float xs = 0.0f;
  float ys = 0.0f;
  float ang = 0.0f;
  float angdir = 1.0f;
  float scale = 0.2f;
  ImageRef image;
  int width = 0;   // contact size at 0.2, fixed at creation
  int height = 0;
  float r = 255.0f;
  float g = 255.0f;
  float b = 255.0f;
  float alpha = 1.0f;
  int alphadir = 0;
};

void PlacePlayer(VarPack& vp);
void MovePlayer(VarPack& vp);
void DamagePlayer(VarPack& vp, float amount);
void DrawPlayer(VarPack& vp);
void EmitDamageSmoke(VarPack& vp);
void LaunchPlayer(VarPack& vp);
void TumblePlayer(VarPack& vp);
void RemovePlayer(VarPack& vp);
