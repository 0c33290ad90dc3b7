// lost_display.cpp -- ending the program when the X server goes away.
#include "platform/sdl/lost_display.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>

#include "platform/pixmap.h"

namespace platform::sdl {
namespace {

// Xlib calls this from inside whichever call found the connection broken
// (a swap, an event pump), and the display is of no more use. Nothing is
// torn down on top of that half-done call: neither the window, the GL
// context nor the objects destroyed at exit, and no GL is called. Only the
// screenshot already being written is let finish.
int EndOnLostDisplay(Display* display) {
  std::fprintf(stderr, "tumblex: lost the display: the X server at %s went away\n",
               DisplayString(display));
  std::fflush(stderr);
  WaitForPicturesBeingWritten();
  _exit(1);
}

}  // namespace

void EndProgramWhenTheDisplayIsLost() { XSetIOErrorHandler(EndOnLostDisplay); }

}  // namespace platform::sdl
