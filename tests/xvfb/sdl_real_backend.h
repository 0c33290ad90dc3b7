// sdl_real_backend.h -- the real backend started once per program (for the
// tests under the X server and the benchmarks alike), and the two frames the
// Flip test and benchmark draw and poll.
#pragma once

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace xvfb_test {

// The real backend for every platform call of the program; false when no X
// server answers, so the caller skips.
inline bool StartSdlBackend() {
  static const bool started = [] {
    if (std::getenv("DISPLAY") == nullptr) return false;
    // Asked first so that a missing server means a skip, not an exit.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    platform::UseBackend(platform::MakeSdlBackend());
    return true;
  }();
  return started;
}

// A frame with enough blending that rendering it takes a few milliseconds.
inline void DrawBusyFrame(int frame) {
  Cls();
  SetBlend(BLEND_ALPHA);
  for (int i = 0; i < 100; ++i) {
    SetColor((i * 37) % 256, (i * 91) % 256, 200);
    SetAlpha(0.5f);
    DrawRect(static_cast<float>((frame + i * 13) % 900), static_cast<float>((i * 29) % 700),
             120.0f, 90.0f);
  }
  SetBlend(BLEND_SOLID);
  SetAlpha(1.0f);
}

// The game's polls after a Flip: keys, mouse and pad, 24 in all.
inline void PollLikeAFrame() {
  for (int i = 0; i < 4; ++i) {
    KeyPressCount(KEY_P);
    KeyDown(KEY_MINUS);
    MousePressCount(MOUSE_LEFT);
    PointerX();
    JoystickDown(0, 0);
    AppTerminate();
  }
}

}  // namespace xvfb_test
