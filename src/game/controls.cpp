// controls.cpp -- reading the control position, speed and fire button from
// the mouse or the game pad, once a frame.
#include "game/controls.h"

#include "game/startup.h"

int ReadController(VarPack& /*vp*/, int /*nofire*/) {
  // not built yet: ReadController
  return 0;
}

int ReadMouse(VarPack& /*vp*/, int /*nofire*/) {
  // not built yet: ReadMouse
  return 0;
}

int ReadPad(VarPack& /*vp*/, int /*nofire*/) {
  // not built yet: ReadPad
  return 0;
}
