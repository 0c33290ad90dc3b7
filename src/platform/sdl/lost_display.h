// lost_display.h -- the end of the program when its X server goes away.
#pragma once

namespace platform::sdl {

// From now on a broken connection to the X server ends the program with one
// line on stderr and exit code 1, once the picture being saved is written.
void EndProgramWhenTheDisplayIsLost();

}  // namespace platform::sdl
