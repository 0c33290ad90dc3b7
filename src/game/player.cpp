// player.cpp -- the player's rocket: placing, steering, damage, its flash and
// smoke, the level-end launch, the game-over tumble and its removal.
#include "game/player.h"

#include <cmath>

#include "game/clock.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

namespace {

// The contact size is the picture's at this factor, whatever the drawing scale.
constexpr double kContactFactor = 0.2;
constexpr float kStartX = 320.0f;
constexpr float kStartY = 479.0f;
constexpr float kSteeringDivisor = 12.0f;
constexpr float kLaunchDivisor = 25.0f;
// A control falling this fast, or faster, leaves no exhaust.
constexpr float kExhaustMaxVy = 4.0f;
constexpr float kExhaustSpread = 4.0f;
constexpr float kShadowOffset = 8.0f;
constexpr double kShadowAlpha = 0.4;
constexpr int kFlashMilliseconds = 1000;
constexpr double kFlashStep = 0.095;
constexpr float kFlashLowestAlpha = 0.1f;
// At or below this the flash never ends.
constexpr float kCriticalShields = 10.0f;
constexpr double kSmokeShields = 70.0;
constexpr double kSmokePerShield = 0.08;
constexpr float kSmokeMost = 4.0f;
constexpr int kSmokeSpread = 8;
constexpr double kSpinDegrees = 4.0;
constexpr double kShrinkStep = 0.0015;

// Where the exhaust leaves the rocket: 17.5 below the centre for a 51-unit one.
float ExhaustY(const Rocket& rocket) {
  return static_cast<float>(static_cast<double>(rocket.y) + rocket.height / 2.0 - 8.0);
}

// count particles at the tail, each drawing its x before its own draws.
void MakeExhaust(const Rocket& rocket, int count) {
  const float ty = ExhaustY(rocket);
  for (int i = 0; i < count; ++i) {
    const float tx = RandomFloat(rocket.x - kExhaustSpread, rocket.x + kExhaustSpread);
    RocketTrail::CreateRocketTrail(tx, ty);
  }
}

// Mouse mode places the pointer, pad mode the control position itself.
void PutControlAt(VarPack& vp, float x, float y) {
  if (controller_mode == 1) {
    MovePointerToGame(x, y);
  } else {
    vp.mx = x;
    vp.my = y;
  }
}

// One step of the red pulse between 0.1 and 1.
void FlashStep(Rocket& rocket, VarPack& vp) {
  rocket.alpha = static_cast<float>(rocket.alpha + kFlashStep * rocket.alphadir);
  if (rocket.alpha >= 1.0f) {
    rocket.alpha = 1.0f;
    rocket.alphadir = -1;
  } else if (rocket.alpha < 0.1) {
    rocket.alpha = kFlashLowestAlpha;
    rocket.alphadir = 1;
  }
  rocket.r = 255.0f;
  rocket.g = 0.0f;
  rocket.b = 0.0f;
  vp.resetdamage = 1;
}

// The first drawn frame after the flash's time: quiet again, or, on low
// shields, another spell of flashing.
void EndFlash(Rocket& rocket, VarPack& vp, int now) {
  if (rocket.shields > kCriticalShields) {
    rocket.damaged = 0;
    vp.resetdamage = 0;
    rocket.r = 255.0f;
    rocket.g = 255.0f;
    rocket.b = 255.0f;
    rocket.alpha = 1.0f;
  } else {
    rocket.damaged = now;
  }
}

// A tumble bounce: the speed reversed, the move on that axis taken back.
void Bounce(float& position, float& speed, float& angdir) {
  speed = -speed;
  position += speed;
  angdir = -angdir;
}

}  // namespace

// --- Rocket --------------------------------------------------------------------

std::shared_ptr<Rocket> Rocket::Create(int x, int y, const ImageRef& image, VarPack& vp) {
  auto rocket = std::make_shared<Rocket>();
  vp.player = rocket;
  rocket->image = image;
  rocket->x = static_cast<float>(x);
  rocket->y = static_cast<float>(y);
  rocket->width = static_cast<int>(ImageWidth(image) * kContactFactor);
  rocket->height = static_cast<int>(ImageHeight(image) * kContactFactor);
  return rocket;
}

void Rocket::Move(float tx, float ty, float divisor) {
  xs = static_cast<float>((static_cast<double>(tx) - x) / divisor);
  ys = static_cast<float>((static_cast<double>(ty) - y) / divisor);
  x += xs;
  y += ys;
}

void Rocket::Draw() {
  SetBlend(BLEND_ALPHA);
  SetRotation(ang);
  SetScale(scale, scale);
  if (shadows_on != 0) {
    SetAlpha(static_cast<float>(alpha * kShadowAlpha * shadow_fade));
    SetColor(0, 0, 0);
    DrawImage(image, x + kShadowOffset, y + kShadowOffset, 0);
  }
  SetAlpha(static_cast<float>(static_cast<double>(alpha) * fade_alpha));
  SetColor(Faded(r, fade_red), Faded(g, fade_green), Faded(b, fade_blue));
  DrawImage(image, x, y, 0);
}

void Rocket::ApplyDamage(float amount) {
  damaged = Milliseconds();
  shields -= amount;
  if (!(shields >= 0.0f)) shields = 0.0f;
}

// --- the game's use of it ------------------------------------------------------------

void PlacePlayer(VarPack& vp) {
  if (controller_mode == 1) {
    MovePointerToGame(kStartX, kStartY);
    vp.mx = VMouseX();
    vp.my = VMouseY();
  } else {
    vp.mx = kStartX;
    vp.my = kStartY;
  }
  if (!vp.player) {
    Rocket::Create(static_cast<int>(vp.mx), static_cast<int>(vp.my), img_boing, vp);
  }
  Rocket& rocket = *vp.player;
  rocket.x = vp.mx;
  rocket.y = vp.my;
  rocket.r = 255.0f;
  rocket.g = 255.0f;
  rocket.b = 255.0f;
  // The fly-in: the rocket eases up from the bottom edge toward this point.
  const int target_y = 480 - 2 * rocket.height;
  PutControlAt(vp, kStartX, static_cast<float>(target_y));
  vp.launch_step = 0;
}

void MovePlayer(VarPack& vp) {
  if (!vp.player) return;
  Rocket& rocket = *vp.player;
  rocket.Move(vp.mx, vp.my, kSteeringDivisor);
  if (vp.vy < kExhaustMaxVy && rocket.y > 0.0f) {
    vp.vy = std::fabs(vp.vy) / 2.0f;
    MakeExhaust(rocket, static_cast<int>(vp.vy) + 1);
  }
}

void DamagePlayer(VarPack& vp, float amount) {
  if (vp.player) vp.player->ApplyDamage(amount);
}

void DrawPlayer(VarPack& vp) {
  if (!vp.player || game_state == STATE_LEVELUP) return;
  Rocket& rocket = *vp.player;
  const int now = Milliseconds();
  const bool flashing = rocket.damaged != 0 && !ClockPast(now, rocket.damaged, kFlashMilliseconds);
  if (flashing) {
    FlashStep(rocket, vp);
  } else if (vp.resetdamage != 0) {
    EndFlash(rocket, vp, now);
  }
  rocket.Draw();
}

void EmitDamageSmoke(VarPack& vp) {
  if (!vp.player) return;
  const Rocket& rocket = *vp.player;
  float n = static_cast<float>((kSmokeShields - rocket.shields) * kSmokePerShield);
  if (n > kSmokeMost) n = kSmokeMost;
  // Drawn every frame, smoking or not, so the chances stay in step.
  if (!(RandomFloat(100.0f, 0.0f) > rocket.shields)) return;
  const int count = static_cast<int>(n);
  const float y = rocket.y + static_cast<float>(rocket.height / 2);
  for (int i = 0; i < count; ++i) {
    const int offset = RandomInt(-kSmokeSpread, kSmokeSpread);
    SmokeTrail::CreateSmokeTrail(rocket.x + static_cast<float>(offset), y, 2.0f * n);
  }
}

void LaunchPlayer(VarPack& vp) {
  if (!vp.player) return;
  Rocket& rocket = *vp.player;
  const int target_y = 480 - rocket.height;
  const auto lined_up_y = static_cast<float>(target_y);
  if (rocket.x > 315.0f && rocket.x < 325.0f && rocket.y > lined_up_y - 5.0f &&
      rocket.y < lined_up_y + 5.0f) {
    ++vp.launch_step;
  }
  if (vp.launch_step == 0) {
    rocket.Move(kStartX, lined_up_y, kLaunchDivisor);
  } else {
    rocket.ys = static_cast<float>(rocket.ys - 3.0 * gravity);
    rocket.y += rocket.ys;
  }
  if (vp.vy < kExhaustMaxVy && rocket.y > 0.0f) {
    // Lower down the exhaust is thicker: 4 particles near the bottom, 1 at the top.
    vp.vy = static_cast<float>((static_cast<double>(rocket.y) + 100.0) / 150.0);
    MakeExhaust(rocket, static_cast<int>(vp.vy) + 1);
  }
  if (rocket.y < static_cast<float>(-rocket.height)) SetState(STATE_LEVELCOMPLETE);
}

void TumblePlayer(VarPack& vp) {
  if (!vp.player) return;
  Rocket& rocket = *vp.player;
  vp.govy += gravity;
  rocket.x += vp.govx;
  rocket.y += vp.govy;
  if (rocket.x < 0.0f) Bounce(rocket.x, vp.govx, rocket.angdir);
  if (rocket.x > 640.0f) Bounce(rocket.x, vp.govx, rocket.angdir);
  if (rocket.y < 0.0f) Bounce(rocket.y, vp.govy, rocket.angdir);
  if (rocket.y > 480.0f) Bounce(rocket.y, vp.govy, rocket.angdir);
  rocket.ang = static_cast<float>(rocket.ang + kSpinDegrees * rocket.angdir);
  rocket.scale = static_cast<float>(rocket.scale - kShrinkStep);
  if (rocket.scale < 0.0f) RemovePlayer(vp);
}

void RemovePlayer(VarPack& vp) { vp.player.reset(); }
