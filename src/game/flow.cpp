// flow.cpp -- the game's flow of control: the level loop, the frame loop with
// its eleven-state machine, the fades, the pause and the screenshot.
#include "game/flow.h"

#include <array>
#include <cstdlib>
#include <memory>

#include "game/background.h"
#include "game/blocks.h"
#include "game/clock.h"
#include "game/controls.h"
#include "game/effects.h"
#include "game/hud.h"
#include "game/options.h"
#include "game/player.h"
#include "game/rows.h"
#include "game/shots.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

int game_state = STATE_NOTSTARTED;

namespace {

struct StateText {
  const char* constant;
  const char* line;  // shown after "State: "
};

// Indexed by the state's value.
constexpr std::array<StateText, 11> kStateTexts = {{
    {"STATE_NOTSTARTED", "Not started"},
    {"STATE_PLAYING", "Playing"},
    {"STATE_GAMEOVER", "Game over, awaiting mouse click"},
    {"STATE_PAUSED", "Paused"},
    {"STATE_ENDING", "Ending game"},
    {"STATE_LEVELCOMPLETEANIM", "Level complete, launching player"},
    {"STATE_LEVELCOMPLETE", "Level complete, awaiting mouse click"},
    {"STATE_RESETTING", "Fading out on Game Over"},
    {"STATE_LEVELSTARTING", "Level starting"},
    {"STATE_LEVELUP", "Moving to next level"},
    {"STATE_CLEARINGBLOCKS", "Level complete, waiting for blocks to fade"},
}};

constexpr const char* kUnknownState = "WTF?";

const StateText* FindStateText(int state) {
  if (state < 0 || state >= static_cast<int>(kStateTexts.size())) return nullptr;
  return &kStateTexts[static_cast<std::size_t>(state)];
}

constexpr int kNewGameLayers = 5;
constexpr int kNewGameRowDelay = 10000;
constexpr int kLevelLowBlocks = 40;
constexpr int kPauseRedrawDelay = 100;

constexpr float kFadeInStep = 0.025f;
constexpr float kShadowFadeInStep = 0.02f;
constexpr float kShadowsFollowAlpha = 0.75f;  // shadows fade in once the scene is this far in
constexpr float kShadowFadeOutStep = 0.1f;
constexpr float kFadeOutStep = 0.05f;

// --- the screenshot ----------------------------------------------------------

void TakeScreenshot() {
  if (KeyPressCount(KEY_SPACE) == 0) return;
  // The back buffer still holds the last frame: this one is not drawn yet.
  const PixmapRef picture = GrabPixmap(0, 0, desktop_width, desktop_height);
  SavePng(picture, ScreenshotPath(), 0);  // a failed write stays silent
}

// --- the steps of each state ---------------------------------------------------

// Steering, firing, rows and the shield check: a level's start and its play.
void InPlaySteps(VarPack& vp) {
  ReadController(vp, 0);
  HandleKeys(vp);
  MovePlayer(vp);
  UpdateFiring(vp);
  EmitDamageSmoke(vp);
  UpdateRows(vp);
  CheckPlayerDead(vp);
}

void LevelStartingSteps(VarPack& vp) {
  InPlaySteps(vp);
  UpdateFades(vp);
}

void PlayingSteps(VarPack& vp) {
  InPlaySteps(vp);
  TakeScreenshot();
}

void ClearingBlocksSteps(VarPack& vp) {
  SetPlayerSafe(1);
  ReadController(vp, 1);
  HandleKeys(vp);
  MovePlayer(vp);
  EmitDamageSmoke(vp);
  UpdateRows(vp);
  CheckPlayerDead(vp);
  UpdateFades(vp);
}

void LevelCompleteAnimSteps(VarPack& vp) {
  SetPlayerSafe(1);
  ReadController(vp, 1);
  HandleKeys(vp);
  LaunchPlayer(vp);
  EmitDamageSmoke(vp);
  UpdateFades(vp);
}

void LevelCompleteSteps(VarPack& vp) {
  SetPlayerSafe(1);
  ReadController(vp, 0);
  HandleKeys(vp);
  UpdateFades(vp);
  CheckNextLevelClick(vp);
}

void LevelUpSteps(VarPack& vp) {
  SetPlayerSafe(1);
  ReadController(vp, 1);
  HandleKeys(vp);
  UpdateFades(vp);
}

void GameOverSteps(VarPack& vp) {
  SetPlayerSafe(1);
  TumblePlayer(vp);
  ReadController(vp, 0);
  HandleKeys(vp);
  CheckRestartClick(vp);
  UpdateFades(vp);
}

void ResettingSteps(VarPack& vp) {
  RemovePlayer(vp);
  ReadController(vp, 1);
  HandleKeys(vp);
  UpdateFades(vp);
}

void PausedSteps(VarPack& vp) {
  HandleKeys(vp);
  PauseGame(vp);
}

void EndingSteps(VarPack& vp) {
  EmitDamageSmoke(vp);
  UpdateRows(vp);
  CheckPlayerDead(vp);
  UpdateFades(vp);
}

// --- the fades -----------------------------------------------------------------

void FadeIn() {
  fade_alpha = RaisedToOne(fade_alpha, kFadeInStep);
  fade_red = RaisedToOne(fade_red, kFadeInStep);
  fade_green = RaisedToOne(fade_green, kFadeInStep);
  fade_blue = RaisedToOne(fade_blue, kFadeInStep);
  if (fade_alpha > kShadowsFollowAlpha) {
    shadow_fade = shadow_fade + kShadowFadeInStep;
    if (shadow_fade > 1.0f) {
      shadow_fade = 1.0f;
      SetState(STATE_PLAYING);
    }
  }
}

// The shadows go first; true once they are gone.
bool ShadowsFadedOut() {
  shadow_fade = LoweredToZero(shadow_fade, kShadowFadeOutStep);
  return shadow_fade == 0.0f;
}

// To a new game or to the exit: the text darkens with the scene.
void FadeOutWithColours(VarPack& vp, int state) {
  if (!ShadowsFadedOut()) return;
  fade_alpha = fade_alpha - kFadeOutStep;  // no lower bound
  fade_red = LoweredToZero(fade_red, kFadeOutStep);
  fade_green = LoweredToZero(fade_green, kFadeOutStep);
  fade_blue = LoweredToZero(fade_blue, kFadeOutStep);
  if (fade_alpha < 0.0f) {
    if (state == STATE_RESETTING) vp.reset_level = 1;
    if (state == STATE_ENDING) vp.quit = 1;
  }
}

// To the next level: the text keeps its colour.
void FadeOutKeepingColours(VarPack& vp) {
  if (!ShadowsFadedOut()) return;
  fade_alpha = fade_alpha - kFadeOutStep;
  if (fade_alpha < 0.0f) vp.reset_level = 1;
}

// --- the pause -------------------------------------------------------------------

// One redraw of the still scene with the pause banner.
void DrawPauseScreen(VarPack& vp, int state_to_resume) {
  Cls();
  DrawBackground(vp, 0);
  if (state_to_resume != STATE_GAMEOVER) DrawPlayer(vp);
  DrawObjects();
  DrawShadowText(vp.msg_paused, vp.offset_paused, 240);
  DrawClock();
  DrawStateText();
  Flip(vsync);
}

}  // namespace

// --- the level loop ---------------------------------------------------------------

void RunGame() {
  // The one record; its constructor measures texts, so the display is open.
  auto vp = std::make_unique<VarPack>();
  vp->bgdisplay->CreateDebris();
  vp->bgdisplay->ResetBackgroundColors(64, 96, 180);
  do {
    SetupLevel(*vp);
    PlayLevel(*vp);
  } while (vp->quit == 0);
}

void SetupLevel(VarPack& vp) {
  ClearMouse();
  ClearJoystick(-1);
  ClearObjects();
  StartLevel(vp);
  AddBlockRows(vp.layers);
  PlacePlayer(vp);
  fade_alpha = 0.0f;
  shadow_fade = 0.0f;
  SetPlayerSafe(0);
}

void StartLevel(VarPack& vp) {
  vp.reset_level = 0;
  vp.filter_left_click = 0;
  vp.level += 1;
  vp.rowtimer = Milliseconds();
  vp.firetimer = Milliseconds();
  vp.lowblocks = kLevelLowBlocks;
  vp.fadeout = 0;
  if (game_state == STATE_GAMEOVER || game_state == STATE_RESETTING) {
    vp.level = 1;
    vp.layers = kNewGameLayers;
    vp.rowdelay = kNewGameRowDelay;
    vp.bgdisplay->bgang = 0.0f;
    vp.bgdisplay->bgangspeed = 0.0f;
    vp.gameover_event = 0;
    vp.bgdisplay->ResetBackgroundColors(64, 96, 180);
  }
  SetState(STATE_LEVELSTARTING);
}

void PlayLevel(VarPack& vp) {
  // The frame that sets either flag is still updated and drawn in full.
  do {
    UpdateVolume();
    UpdateState(vp);
    UpdateObjects(vp);
    DrawFrame(vp);
  } while (vp.reset_level == 0 && vp.quit == 0);
}

// --- one frame ---------------------------------------------------------------------

void UpdateState(VarPack& vp) {
  // The state is read once: all its steps run even when one changes it.
  switch (game_state) {
    case STATE_LEVELSTARTING:
      LevelStartingSteps(vp);
      break;
    case STATE_PLAYING:
      PlayingSteps(vp);
      break;
    case STATE_CLEARINGBLOCKS:
      ClearingBlocksSteps(vp);
      break;
    case STATE_LEVELCOMPLETEANIM:
      LevelCompleteAnimSteps(vp);
      break;
    case STATE_LEVELCOMPLETE:
      LevelCompleteSteps(vp);
      break;
    case STATE_LEVELUP:
      LevelUpSteps(vp);
      break;
    case STATE_GAMEOVER:
      GameOverSteps(vp);
      break;
    case STATE_RESETTING:
      ResettingSteps(vp);
      break;
    case STATE_PAUSED:
      PausedSteps(vp);
      break;
    case STATE_ENDING:
      EndingSteps(vp);
      break;
    default:
      break;
  }
}

void UpdateObjects(VarPack& vp) {
  // Shots test the blocks where the blocks stand after this frame's move.
  Block::UpdateAll(vp);
  Shot::UpdateAll(vp);
  ExplosionParticle::UpdateAll(1);
  Score::UpdateAll();
  // The smoke drawn here is cleared by DrawFrame's Cls; DrawSmokeTrails shows it.
  Walk(Trail::list, [](Trail& trail) {
    if (trail.IsSmoke()) trail.Update(1);
  });
}

void DrawFrame(VarPack& vp) {
  Cls();
  DrawBackground(vp, 1);
  DrawObjects();
  DrawPlayer(vp);
  DrawSmokeTrails();
  DrawHUD(vp);
  DrawMessages(vp);
  Flip(vsync);
}

void UpdateFades(VarPack& vp) {
  switch (game_state) {
    case STATE_LEVELSTARTING:
      FadeIn();
      break;
    case STATE_RESETTING:
    case STATE_ENDING:
      FadeOutWithColours(vp, game_state);
      break;
    case STATE_LEVELUP:
      FadeOutKeepingColours(vp);
      break;
    default:
      break;
  }
}

void PauseGame(VarPack& vp) {
  ClearKeys();
  ClearMouse();
  int state_to_resume = vp.pre_pause_state;
  const int paused_at = Milliseconds();
  const float saved_mx = vp.mx;
  const float saved_my = vp.my;

  for (;;) {
    DrawPauseScreen(vp, state_to_resume);
    // A close request is asked only when Escape was not pressed.
    if (KeyPressCount(KEY_ESCAPE) != 0 || AppTerminate() != 0) {
      vp.fadeout = 1;
      vp.game_ending = 1;
      state_to_resume = STATE_ENDING;
    }
    Delay(kPauseRedrawDelay);
    if (KeyPressCount(KEY_P) != 0) break;
    if (state_to_resume == STATE_ENDING) break;
    if (MousePressCount(MOUSE_LEFT) != 0) break;
  }

  if (controller_mode == 1) MovePointerToGame(saved_mx, saved_my);
  const int paused_time = ClockDiff(Milliseconds(), paused_at);
  vp.rowtimer = ClockAdd(vp.rowtimer, paused_time);
  // damaged 0 means no flash is running: it stays 0.
  if (state_to_resume != STATE_GAMEOVER && vp.player && vp.player->damaged != 0) {
    vp.player->damaged = ClockAdd(vp.player->damaged, paused_time);
  }
  ClearMouse();
  ClearKeys();
  SetState(state_to_resume);
}

// --- states ----------------------------------------------------------------------------

void SetState(int state) {
  game_state = state;
  WriteDebugLog(StateName(std::to_string(state)));
}

std::string StateName(const std::string& state_text) {
  for (std::size_t value = 0; value < kStateTexts.size(); ++value) {
    if (state_text == std::to_string(value)) {
      return std::string(kStateTexts[value].constant) + ": " + kStateTexts[value].line;
    }
  }
  return kUnknownState;
}

void DrawStateText() {
  const StateText* text = FindStateText(game_state);
  DrawShadowText(std::string("State: ") + (text != nullptr ? text->line : kUnknownState), 20, 20);
}

// --- helpers shared with the other parts of the game --------------------------------

void MovePointerToGame(float x, float y) {
  const VirtualGfx& vg = *VirtualGfx::VG;
  MovePointerTo(static_cast<float>(static_cast<double>(x) + vg.vxoff),
                static_cast<float>(static_cast<double>(y) + vg.vyoff));
}

std::string ScreenshotPath() {
#ifdef _WIN32
  return "C:\\Temp\\tumblex.png";
#else
  const char* folder = std::getenv("TMPDIR");
  std::string path = (folder != nullptr && folder[0] != '\0') ? folder : "/tmp";
  if (path.back() != '/') path += '/';
  return path + "tumblex.png";
#endif
}
