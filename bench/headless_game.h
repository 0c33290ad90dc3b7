// headless_game.h -- the game's window, pictures and images on a headless
// backend, opened once per benchmark program, as start-up opens them.
#pragma once

#include <cstddef>
#include <memory>

#include "embedded_files.h"
#include "game/startup.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

inline void OpenHeadlessGame() {
  static bool open = false;
  if (open) return;
  open = true;
  platform::UseBackend(std::make_unique<platform::HeadlessBackend>(1920, 1080));
  RegisterPictures();
  desktop_width = DesktopWidth();
  desktop_height = DesktopHeight();
  InitVirtualGraphics();
  OpenGraphics(window_width, window_height, 0, 60, OpenGL2DDriver());
  SetVirtualGraphics(640, 480, 0);
  img_block = LoadImage("incbin::gfx/block.png", -1);
  img_shot = LoadImage("incbin::gfx/shot.png", -1);
  img_boing = LoadImage("incbin::gfx/boing.png", -1);
}
