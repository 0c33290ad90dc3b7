// gl_calls.h -- looking up the GL entry points beyond GL 1.1 that the
// renderer and the back-buffer reader call.
#pragma once

#include <SDL.h>

namespace platform::sdl::gl {

// Null where the driver has no such call.
template <typename Function>
void Load(Function& function, const char* name) {
  function = reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

}  // namespace platform::sdl::gl
