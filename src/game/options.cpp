// options.cpp -- the option keys, the pause and exit keys, the master volume
// and the switch between the window and full screen.
#include "game/options.h"

#include "game/background.h"
#include "game/blocks.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/startup.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

namespace {

constexpr float kWheelVolumeStep = 0.07f;
constexpr float kKeyVolumeStep = 0.025f;
constexpr int kHighestReboundMode = 3;
// The row that slides in from above eases toward this y; F9 keeps it.
constexpr float kTopRowY = 8.0f;

bool Pressed(int key) { return KeyPressCount(key) != 0; }

void ToggleMute() {
  if (volume != 0.0f) {
    muted_volume = volume;
    volume = 0.0f;
  } else {
    volume = muted_volume;
  }
}

void NextReboundMode(VarPack& vp) {
  vp.rebound_mode += 1;
  if (vp.rebound_mode > kHighestReboundMode) vp.rebound_mode = 1;
}

void SwitchController(VarPack& vp) {
  if (controller_mode == 1) {
    controller_mode = 2;
    return;
  }
  // The rocket must not jump when the mouse takes over from the pad.
  MovePointerToGame(vp.mx, vp.my);
  controller_mode = 1;
}

void RemoveBlocksBelowTopRow(VarPack& vp) {
  Walk(Block::list, [&vp](Block& block) {
    vp.tblock = block.shared_from_this();
    if (block.y > kTopRowY) block.Destroy();
  });
}

}  // namespace

int HandleKeys(VarPack& vp) {
  // Several keys in one frame all act, in this order.
  if (Pressed(KEY_F1)) vp.bgdisplay->bgtoggle = 1 - vp.bgdisplay->bgtoggle;
  if (Pressed(KEY_F2)) ToggleMute();
  if (Pressed(KEY_F3)) shadows_on = 1 - shadows_on;
  if (Pressed(KEY_F4)) NextReboundMode(vp);
  if (Pressed(KEY_F5)) SwitchController(vp);
  if (Pressed(KEY_F11)) ToggleFullScreen(vp);
  if (Pressed(KEY_F9)) RemoveBlocksBelowTopRow(vp);
  if (Pressed(KEY_F10)) Block::Blocksplosion(0);
  if (game_state != STATE_PAUSED) {
    // The focus is asked only when P was not pressed.
    if (Pressed(KEY_P) || WindowInactive() != 0) {
      vp.pre_pause_state = game_state;
      SetState(STATE_PAUSED);
    }
  }
  if (Pressed(KEY_ESCAPE) || AppTerminate() != 0) SetState(STATE_ENDING);
  return 0;
}

int UpdateVolume() {
  const int wheel = MouseWheelSpeed();
  if (wheel < 0) {
    volume = LoweredToZero(volume, kWheelVolumeStep);
  } else if (wheel > 0) {
    volume = RaisedToOne(volume, kWheelVolumeStep);
  } else if (KeyDown(KEY_MINUS) != 0 || KeyDown(KEY_PAD_MINUS) != 0) {
    volume = LoweredToZero(volume, kKeyVolumeStep);
  } else if (KeyDown(KEY_PLUS) != 0 || KeyDown(KEY_PAD_PLUS) != 0) {
    volume = RaisedToOne(volume, kKeyVolumeStep);
  }
  return 0;
}

int ToggleFullScreen(VarPack& vp) {
  vp.gtoggle = 1 - vp.gtoggle;
  if (controller_mode == 1) {
    vp.last_mx = vp.mx;
    vp.last_my = vp.my;
    // Read while the old display is still open.
    vp.mx = VMouseX();
    vp.my = VMouseY();
  }
  CloseDisplay();
  if (vp.gtoggle == 1) {
    vp.display_width = desktop_width;
    vp.display_height = desktop_height;
    vp.display_depth = 32;
  } else {
    vp.display_width = window_width;
    vp.display_height = window_height;
    vp.display_depth = 0;
  }
  OpenGraphics(vp.display_width, vp.display_height, vp.display_depth, 60, nullptr);
  SetVirtualGraphics(640, 480, 0);
  if (controller_mode == 1) MovePointerToGame(vp.mx, vp.my);
  if (game_state != STATE_GAMEOVER && vp.player) {
    vp.player->x = vp.mx;
    vp.player->y = vp.my;
  }
  return 0;
}
