// main.cpp -- the program's entry: the platform first, then the game.
#include "game/startup.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_backend.h"

int main() {
  platform::EnterProgramFolder();
  platform::UseBackend(platform::MakeSdlBackend());
  StartUp();
}
