// background.cpp -- the turning, colour-swept backdrop with its falling
// debris, and the back layer of every frame (backdrop, exhaust, cursor cross).
#include "game/background.h"

#include <cmath>

#include "game/effects.h"
#include "game/startup.h"

namespace {

// The land picture is drawn as high as the screen's diagonal; without the
// picture the dots keep the scale they would have had over it.
constexpr int kLandPictureHeight = 480;
constexpr float kAngleAcceleration = 0.0001f;
constexpr float kMaxAngleSpeed = 10.0f;

int SignOf(double value) {
  if (value > 0.0) return 1;
  if (value < 0.0) return -1;
  return 0;
}

}  // namespace

double Distance(float x1, float y1, float x2, float y2) {
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  return std::sqrt(dx * dx + dy * dy);
}

// --- Debris -----------------------------------------------------------------

Debris::Debris() {
  x = static_cast<float>(RandomInt(0, 639));
  y = static_cast<float>(RandomInt(0, 479));
  ys = RandomFloat(0.5f, 8.0f);
  size = RandomInt(1, 2);
  r = RandomInt(127, 255);
  g = RandomInt(127, 255);
  b = 255;
}

int Debris::Update(int animate) {
  if (animate != 0) {
    // Wrap before the fall: a dot shows once below the edge, then comes back at ys.
    if (y > 480.0f) y = 0.0f;
    y = static_cast<float>(static_cast<double>(y) + ys);
  }
  SetAlpha(1.0f);
  SetBlend(BLEND_SOLID);
  SetColor(Faded(r, fade_red), Faded(g, fade_green), Faded(b, fade_blue));
  SetRotation(0.0f);
  // The scale is left as the backdrop set it.
  DrawRect(x, y, static_cast<float>(size), static_cast<float>(size));
  return 0;
}

// --- Background -------------------------------------------------------------

Background::Background() {
  bg = LoadImage("incbin::gfx/land.png", -1);
  const float diagonal = static_cast<float>(Distance(0.0f, 0.0f, 639.0f, 479.0f));
  int height = ImageHeight(bg);
  if (height <= 0) height = kLandPictureHeight;
  bgscale = static_cast<float>(static_cast<double>(diagonal) / height);
  bgang = 0.0f;
  bgangspeed = 0.0f;
  backr = 0.0f;
  backg = 0.0f;
  backb = 0.0f;
  backtr = 128.0f;
  backtg = 32.0f;
  backtb = 48.0f;
  backstep = 5000.0f;
  AimSweep();
  bgtoggle = 1;
}

int Background::ResetBackgroundColors(int red, int green, int blue) {
  backr = static_cast<float>(red);
  backg = static_cast<float>(green);
  backb = static_cast<float>(blue);
  return 0;
}

int Background::CreateDebris() {
  for (auto& dot : debrisitem) dot = std::make_unique<Debris>();
  return 0;
}

int Background::UpdateBackground(int animate) {
  if (bgtoggle == 0) return 0;
  if (animate != 0) {
    Turn();
    SweepTint();
  }
  SetAlpha(1.0f);
  SetBlend(BLEND_SOLID);
  SetColor(Faded(backr, fade_red), Faded(backg, fade_green), Faded(backb, fade_blue));
  SetRotation(bgang);
  SetScale(bgscale, bgscale);
  DrawImage(bg, 320.0f, 240.0f, 0);
  for (auto& dot : debrisitem) {
    if (dot) dot->Update(animate);
  }
  return 0;
}

void Background::Turn() {
  bgang = static_cast<float>(static_cast<double>(bgang) + bgangspeed);
  // Back to 0 rather than minus 360: the backdrop's turn jumps once a lap.
  if (bgang > 359.0 - bgangspeed) bgang = 0.0f;
  if (bgangspeed < kMaxAngleSpeed) {
    bgangspeed = static_cast<float>(static_cast<double>(bgangspeed) + kAngleAcceleration);
  }
}

void Background::SweepTint() {
  backr = static_cast<float>(static_cast<double>(backr) + backstepr);
  backg = static_cast<float>(static_cast<double>(backg) + backstepg);
  backb = static_cast<float>(static_cast<double>(backb) + backstepb);
  // Only red decides when a sweep is over.
  if (static_cast<double>(backr) * backsgn < static_cast<double>(backtr) * backsgn) return;
  backtr = RandomFloat(255.0f, 0.0f);
  backtg = RandomFloat(255.0f, 0.0f);
  backtb = RandomFloat(255.0f, 0.0f);
  AimSweep();
}

void Background::AimSweep() {
  backstepr = static_cast<float>((static_cast<double>(backtr) - backr) / backstep);
  backstepg = static_cast<float>((static_cast<double>(backtg) - backg) / backstep);
  backstepb = static_cast<float>((static_cast<double>(backtb) - backb) / backstep);
  backsgn = SignOf(static_cast<double>(backtr) - backr);
}

// --- the back layer -----------------------------------------------------------

int DrawBackground(VarPack& vp, int animate) {
  if (vp.bgdisplay) vp.bgdisplay->UpdateBackground(animate);

  Walk(Trail::list, [animate](Trail& trail) {
    if (!trail.IsSmoke()) trail.Update(animate);
  });

  // The cursor cross, full white whatever the fade.
  SetAlpha(1.0f);
  SetBlend(BLEND_SOLID);
  SetColor(255, 255, 255);
  SetRotation(0.0f);
  SetScale(1.0f, 1.0f);
  const double mx = vp.mx;
  const double my = vp.my;
  DrawLine(static_cast<float>(mx - 8.0), vp.my, static_cast<float>(mx + 8.0), vp.my, true);
  DrawLine(vp.mx, static_cast<float>(my - 8.0), vp.mx, static_cast<float>(my + 8.0), true);
  return 0;
}
