// hud.cpp -- sound effects, shadowed text, the heads-up display, the banners
// and the walks that draw the scene's objects.
#include "game/hud.h"

#include "game/blocks.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"

namespace {

constexpr int kHudLeft = 20;
constexpr int kBannerY = 240;

std::string AudioPart() {
  // The volume never goes below 0, so this reads "Off".
  if (volume <= 0.0f) return OnOff(static_cast<int>(volume));
  // Scales the volume to a percentage and truncates it, so 0.5 reads "50%".
  return std::to_string(static_cast<int>(static_cast<double>(volume) * 100.0)) + "%";
}

// Modes 1 to 3 are the ones F4 cycles through; any other value gives empty text.
std::string ReboundPart(int rebound_mode) {
  switch (rebound_mode) {
    case 1:
      return "None";
    case 2:
      return "Soft";
    case 3:
      return "Infinite";
    default:
      return "";
  }
}

// Mode 1 is the mouse and mode 2 the pad; any other value gives empty text.
std::string ControllerPart() {
  switch (controller_mode) {
    case 1:
      return "mouse";
    case 2:
      return "X360 pad";
    default:
      return "";
  }
}

}  // namespace

// The master volume scales the relative volume, so 0.5 at a volume of 0.8 plays at 0.4. At volume
// 0 no channel is prepared at all.
void PlaySfx(const SoundRef& sound, float relative_volume, float pan) {
  if (volume == 0.0f) return;
  const ChannelRef channel = PrepareSound(sound);
  SetChannelVolume(channel,
                   static_cast<float>(static_cast<double>(relative_volume) * volume));
  SetChannelPan(channel, pan);
  StartChannel(channel);
}

void DrawShadowText(const std::string& text, int x, int y) {
  DrawShadowTextAt(text, static_cast<float>(x), static_cast<float>(y));
}

// Draws a black copy one unit down and right, then the fade-tinted white text over it. It leaves
// the handle centred afterwards, as other drawing expects.
void DrawShadowTextAt(const std::string& text, float x, float y) {
  SetHandle(0.0f, 0.0f);
  SetAlpha(1.0f);
  SetBlend(BLEND_ALPHA);
  SetColor(0, 0, 0);
  SetRotation(0.0f);
  SetScale(1.0f, 1.0f);
  DrawText(text, x + 1.0f, y + 1.0f);
  SetColor(Faded(255, fade_red), Faded(255, fade_green), Faded(255, fade_blue));
  DrawText(text, x, y);
  SetHandle(0.5f, 0.5f);
}

std::string OnOff(int flag) { return flag != 0 ? "On" : "Off"; }

void DrawClock() {
  const std::string time = CurrentTime();
  // Right-aligns the clock: a time 60 units wide starts at x = 560.
  DrawShadowText(time, 640 - (TextWidth(time) + 20), 460);
}

void DrawHUD(VarPack& vp) {
  // Score and level are shown only while a rocket exists; the option lines are always shown.
  if (vp.player) {
    DrawShadowText("Score: " + std::to_string(vp.player->score), kHudLeft, 360);
    DrawShadowText("Level: " + std::to_string(vp.level), kHudLeft, 380);
  }
  DrawShadowText("F1: Background  | F2: Audio (" + AudioPart() + ")", kHudLeft, 420);
  DrawShadowText("F3: Shadows     | F4: Shot rebound (" + ReboundPart(vp.rebound_mode) + ")",
                 kHudLeft, 440);
  DrawShadowText("F5: Controller (" + ControllerPart() + ")", kHudLeft, 460);
  DrawClock();
  DrawStateText();
}

void DrawMessages(VarPack& vp) {
  if (game_state == STATE_GAMEOVER) {
    // The click prompt only once a click can start the next game.
    if (Block::count == 0) {
      DrawShadowText(vp.msg_gameover_click, vp.offset_gameover_click, kBannerY);
    } else {
      DrawShadowText(vp.msg_gameover, vp.offset_gameover, kBannerY);
    }
  } else if (game_state == STATE_LEVELCOMPLETE) {
    // The "well done" banner waits until the rocket's y is below its own contact height.
    if (vp.player && vp.player->y < static_cast<float>(vp.player->height)) {
      DrawShadowText(vp.msg_welldone, vp.offset_welldone, kBannerY);
    }
  }
}

// Later lists are drawn over earlier ones, so score pop-ups end up on top.
void DrawObjects() {
  Block::DrawAll();
  Shot::DrawAll();
  ExplosionParticle::DrawAll();
  Score::DrawAll();
}

void DrawSmokeTrails() {
  // Only the smoke trails in the shared trail list are drawn here.
  Walk(Trail::list, [](Trail& trail) {
    if (trail.IsSmoke()) trail.Draw();
  });
}
