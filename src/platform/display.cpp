// display.cpp -- opening and closing the one display, its size, the driver,
// presenting frames and the window's state.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"
#include "core_state.h"
#include "platform.h"

struct DisplayDriver {
  const char* name;
};

namespace platform {
namespace {

struct DisplayState {
  DisplayDriver* driver = nullptr;
  int driver_flags = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
  bool ever_opened = false;
  // The last window that opened, for falling back from a full screen.
  int window_width = 0;
  int window_height = 0;
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

[[noreturn]] void EndWithoutDisplay(const std::string& reason) {
  ReportNoDisplay(reason);
  CurrentBackend().Exit(1);
  std::abort();  // Exit does not return
}

bool TryOpen(int width, int height, int depth, int hertz, std::string& error) {
  Backend& backend = CurrentBackend();
  backend.SetTitle(WindowTitle());
  // Before the window shows: what is pressed from then on is the new
  // display's, even while the backend is still setting it up.
  FlushKeysAndMouse();
  if (!backend.OpenDisplay(width, height, depth, hertz, error)) return false;
  DisplayState& state = State();
  state.width = width;
  state.height = height;
  state.depth = depth;
  state.ever_opened = true;
  if (depth == 0) {
    state.window_width = width;
    state.window_height = height;
  }
  ResetMappingToDisplay(width, height);
  return true;
}

}  // namespace

void ResetDisplayState() { State() = DisplayState{}; }

void ReportNoDisplay(const std::string& reason) {
  std::fprintf(stderr, "tumblex: cannot open a display: %s\n", reason.c_str());
  std::fflush(stderr);
}

}  // namespace platform

DisplayDriver* OpenGL2DDriver() {
  static DisplayDriver driver{"OpenGL 2D"};
  return &driver;
}

void SelectDisplayDriver(DisplayDriver* driver, int flags) {
  platform::State().driver = driver;
  platform::State().driver_flags = flags;
}

int OpenDisplay(int width, int height, int depth, int hertz, int flags) {
  static_cast<void>(flags);  // the backends know a single kind of display
  CloseDisplay();
  const bool at_start_up = !platform::State().ever_opened;
  std::string error;
  if (platform::TryOpen(width, height, depth, hertz, error)) return 1;
  if (at_start_up) platform::EndWithoutDisplay(error);
  const platform::DisplayState& state = platform::State();
  if (depth != 0 && state.window_width > 0) {
    std::string window_error;
    if (platform::TryOpen(state.window_width, state.window_height, 0, hertz, window_error)) {
      return 0;
    }
    error = window_error;
  }
  // Without any display the game cannot go on.
  platform::EndWithoutDisplay(error);
}

void CloseDisplay() {
  platform::Backend& backend = platform::CurrentBackend();
  if (backend.DisplayOpen()) backend.CloseDisplay();
  platform::DisplayState& state = platform::State();
  state.width = 0;
  state.height = 0;
  state.depth = 0;
  platform::ResetMappingToDisplay(0, 0);
  platform::FlushKeysAndMouse();
}

int DisplayWidth() { return platform::State().width; }
int DisplayHeight() { return platform::State().height; }
int DisplayDepth() { return platform::State().depth; }
int DesktopWidth() { return platform::CurrentBackend().DesktopWidth(); }
int DesktopHeight() { return platform::CurrentBackend().DesktopHeight(); }

void Flip(int sync) {
  platform::EndInputFrame();
  platform::CurrentBackend().Present(sync);
  platform::PumpInput();
}

void HidePointer() { platform::CurrentBackend().SetPointerVisible(false); }

int WindowInactive() {
  platform::PumpInput();
  return platform::CurrentBackend().WindowActive() ? 0 : 1;
}
