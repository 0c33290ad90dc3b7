// sdl_backend.h -- the real backend: a window and OpenGL drawing over SDL2,
// SDL's input, game controllers and audio device.
#pragma once

#include <memory>

#include "../backend.h"

namespace platform {

// Starts SDL's video, events, game controller and audio parts. Without an
// X server it prints one line naming the reason and ends the program with
// exit code 1, and so does an X server that goes away later; without an
// audio device sound is silent.
std::unique_ptr<Backend> MakeSdlBackend();

}  // namespace platform
