// effects.cpp -- explosion particles, floating score pop-ups and the rocket's
// exhaust and smoke trails.
#include "game/effects.h"

#include <array>
#include <string>

#include "game/hud.h"
#include "game/startup.h"
#include "platform/platform.h"

// Each class keeps its live objects in one static list; Trail::list holds both exhaust and smoke
// particles.
std::shared_ptr<ObjectList<ExplosionParticle>> ExplosionParticle::list;
std::shared_ptr<ObjectList<Score>> Score::list;
std::shared_ptr<ObjectList<Trail>> Trail::list;

namespace {

struct Rgb {
  int r;
  int g;
  int b;
};

// Shared by explosion particles and exhaust: white, orange, yellow, red.
constexpr std::array<Rgb, 4> kFireColors = {{
    {255, 255, 255},
    {255, 127, 0},
    {255, 255, 0},
    {255, 0, 0},
}};

// Picks one of the four fire colours at random for a particle or exhaust square.
Rgb RandomFireColor() { return kFireColors[static_cast<std::size_t>(RandomInt(0, 3))]; }

// Per-update fade of a particle: the 32-bit step, so that 100 updates leave
// it just above zero.
constexpr float kParticleFadeStep = 0.01f;
constexpr float kScoreStartSpeed = 0.5f;
// The smoke's sideways speed range grows with its width: w 20 gives speeds between -1 and 1.
constexpr float kSmokeSpreadPerWidth = 0.05f;

// A square of particle or trail, in its colour under the fades.
void DrawFadedRect(float alpha, int r, int g, int b, float x, float y, int width, int height) {
  SetAlpha(alpha);
  SetBlend(BLEND_ALPHA);
  SetColor(Faded(r, fade_red), Faded(g, fade_green), Faded(b, fade_blue));
  SetRotation(0.0f);
  SetScale(1.0f, 1.0f);
  DrawRect(x, y, static_cast<float>(width), static_cast<float>(height));
}

}  // namespace

// --- ExplosionParticle ------------------------------------------------------

std::shared_ptr<ExplosionParticle> ExplosionParticle::New() {
  return AppendNew<ExplosionParticle>(list);
}

// With flag 0 nothing moves or fades this frame.
void ExplosionParticle::UpdateAll(int flag) {
  if (flag == 0) return;
  Walk(list, [](ExplosionParticle& particle) { particle.Update(); });
}

void ExplosionParticle::Destroy() { Unlist(); }

void ExplosionParticle::Explode(float x, float y, int count) {
  // The pan maps x 0..640 to -1..1: x 480 gives 0.5.
  PlaySfx(snd_hit, 1.0f, static_cast<float>(x / 320.0 - 1.0));
  const int ix = static_cast<int>(x);
  const int iy = static_cast<int>(y);
  // A count of 0 or less makes no particles, but the sound still plays.
  for (int i = 0; i < count; ++i) Create(ix, iy);
}

std::shared_ptr<ExplosionParticle> ExplosionParticle::Create(int x, int y) {
  auto particle = New();
  particle->x = static_cast<float>(x);
  particle->y = static_cast<float>(y);
  // The draws go in this order so a seeded burst replays exactly.
  particle->xs = RandomFloat(-8.0f, 8.0f);
  particle->ys = RandomFloat(-8.0f, 8.0f);
  const Rgb color = RandomFireColor();
  particle->r = color.r;
  particle->g = color.g;
  particle->b = color.b;
  particle->width = RandomInt(1, 8);
  particle->height = particle->width;
  return particle;
}

void ExplosionParticle::Update() {
  // Starting from alpha 1.0, about 100 updates take it below zero, unless the particle falls past
  // the bottom first.
  alpha = static_cast<float>(static_cast<double>(alpha) - kParticleFadeStep);
  // Gravity is added to the vertical speed before the move, so the fall speeds up with every
  // update.
  ys = static_cast<float>(static_cast<double>(ys) + gravity);
  x = static_cast<float>(static_cast<double>(x) + xs);
  y = static_cast<float>(static_cast<double>(y) + ys);
  if (y > 480.0f) {
    Destroy();
  } else if (alpha < 0.0f) {
    Destroy();
  }
}

void ExplosionParticle::Draw() {
  // The particle's own fade is multiplied by the global fade_alpha.
  DrawFadedRect(static_cast<float>(static_cast<double>(alpha) * fade_alpha), r, g, b, x, y, width,
                height);
}

void ExplosionParticle::DrawAll() {
  Walk(list, [](ExplosionParticle& particle) { particle.Draw(); });
}

// --- Score ------------------------------------------------------------------

std::shared_ptr<Score> Score::New() { return AppendNew<Score>(list); }

std::shared_ptr<Score> Score::Create(int value, float x, float y) {
  auto score = New();
  score->value = value;
  // Half the text width is taken off x, so the number is centred on the given point.
  const int half_width = TextWidth(std::to_string(value)) / 2;
  score->x = static_cast<float>(static_cast<double>(x) - half_width);
  score->y = y;
  score->ys = kScoreStartSpeed;
  return score;
}

void Score::Update() {
  ys = static_cast<float>(static_cast<double>(ys) + gravity);
  // ys is subtracted, so the pop-up climbs as long as ys stays positive.
  y = static_cast<float>(static_cast<double>(y) - ys);
  // A pop-up is removed once it has risen past -20.
  if (y < -20.0f) Unlist();
}

void Score::UpdateAll() {
  Walk(list, [](Score& score) { score.Update(); });
}

// Shadowed text at the pop-up's real position, not truncated to whole units.
void Score::DrawAll() {
  Walk(list, [](Score& score) { DrawShadowTextAt(std::to_string(score.value), score.x, score.y); });
}

// --- Trail ------------------------------------------------------------------

void Trail::Update(int mode) {
  // Mode 0 draws the square where it is; mode 1 also moves and culls it; any other non-zero mode
  // moves and draws but never culls.
  if (mode != 0) {
    x = static_cast<float>(static_cast<double>(x) + xs);
    y = static_cast<float>(static_cast<double>(y) + ys);
  }
  DrawSquare();
  if (mode == 1) Cull();
}

// Trails have no alpha of their own, so they stay at full strength under the global fade until
// they are culled.
void Trail::DrawSquare() { DrawFadedRect(fade_alpha, r, g, b, x, y, size, size); }

std::shared_ptr<RocketTrail> RocketTrail::CreateRocketTrail(float x, float y) {
  auto trail = AppendNew<RocketTrail>(Trail::list);
  trail->size = RandomInt(2, 8);
  // Half the size is taken off x with integer division (size 5 shifts it by 2), so the square sits
  // about centred on x.
  trail->x = static_cast<float>(static_cast<double>(x) - trail->size / 2);
  trail->y = y;
  trail->xs = RandomFloat(-0.5f, 0.5f);
  // Exhaust moves down the screen at 2 to 12 units per update and drifts slightly sideways.
  trail->ys = RandomFloat(2.0f, 12.0f);
  const Rgb color = RandomFireColor();
  trail->r = color.r;
  trail->g = color.g;
  trail->b = color.b;
  return trail;
}

void RocketTrail::Cull() {
  // An exhaust square is removed only once it lies wholly below the 480 edge.
  if (static_cast<double>(y) > 480.0 + size) Unlist();
}

void RocketTrail::Draw() { DrawSquare(); }

std::shared_ptr<SmokeTrail> SmokeTrail::CreateSmokeTrail(float x, float y, float w) {
  auto trail = AppendNew<SmokeTrail>(Trail::list);
  trail->size = RandomInt(1, static_cast<int>(w));
  trail->x = static_cast<float>(static_cast<double>(x) - trail->size / 2);
  trail->y = y;
  const double spread = static_cast<double>(w) * kSmokeSpreadPerWidth;
  trail->xs = RandomFloat(static_cast<float>(-spread), static_cast<float>(spread));
  // Smoke rises by 2 to 2.5 units per update.
  trail->ys = RandomFloat(-2.0f, -2.5f);
  // Each smoke square is one dark grey from 0 to 96, the same value in all three channels.
  const int grey = RandomInt(0, 96);
  trail->r = grey;
  trail->g = grey;
  trail->b = grey;
  return trail;
}

void SmokeTrail::Cull() {
  // A smoke square is removed once it lies wholly above the top edge.
  if (static_cast<double>(y) < -size) Unlist();
}

void SmokeTrail::Draw() { DrawSquare(); }
