// sdl_input.cpp -- key code mapping and game pad hot-plugging.
#include "platform/sdl/sdl_input.h"

#include <algorithm>

namespace platform::sdl {

namespace {

// One row of the position table: the SDL scancode and the key code handed to the sink for it.
struct ScancodeKey {
  SDL_Scancode scancode;
  int code;
};

// Keys by position; letters go by the layout's character (below).
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_RETURN, KEY_ENTER},
    {SDL_SCANCODE_KP_ENTER, KEY_ENTER},
    {SDL_SCANCODE_LSHIFT, 16},
    {SDL_SCANCODE_RSHIFT, 16},
    {SDL_SCANCODE_LCTRL, 17},
    {SDL_SCANCODE_RCTRL, 17},
    {SDL_SCANCODE_LALT, 18},
    {SDL_SCANCODE_RALT, 18},
    {SDL_SCANCODE_PAUSE, 19},
    {SDL_SCANCODE_CAPSLOCK, 20},
    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_PAGEUP, 33},
    {SDL_SCANCODE_PAGEDOWN, 34},
    {SDL_SCANCODE_END, 35},
    {SDL_SCANCODE_HOME, 36},
    {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, 44},
    {SDL_SCANCODE_INSERT, 45},
    {SDL_SCANCODE_DELETE, 46},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_1, KEY_0 + 1},
    {SDL_SCANCODE_2, KEY_0 + 2},
    {SDL_SCANCODE_3, KEY_0 + 3},
    {SDL_SCANCODE_4, KEY_0 + 4},
    {SDL_SCANCODE_5, KEY_0 + 5},
    {SDL_SCANCODE_6, KEY_0 + 6},
    {SDL_SCANCODE_7, KEY_0 + 7},
    {SDL_SCANCODE_8, KEY_0 + 8},
    {SDL_SCANCODE_9, KEY_0 + 9},
    {SDL_SCANCODE_LGUI, 91},
    {SDL_SCANCODE_RGUI, 92},
    {SDL_SCANCODE_APPLICATION, 93},
    {SDL_SCANCODE_KP_0, 96},
    {SDL_SCANCODE_KP_1, 97},
    {SDL_SCANCODE_KP_2, 98},
    {SDL_SCANCODE_KP_3, 99},
    {SDL_SCANCODE_KP_4, 100},
    {SDL_SCANCODE_KP_5, 101},
    {SDL_SCANCODE_KP_6, 102},
    {SDL_SCANCODE_KP_7, 103},
    {SDL_SCANCODE_KP_8, 104},
    {SDL_SCANCODE_KP_9, 105},
    {SDL_SCANCODE_KP_MULTIPLY, 106},
    {SDL_SCANCODE_KP_PLUS, KEY_PAD_PLUS},
    {SDL_SCANCODE_KP_MINUS, KEY_PAD_MINUS},
    {SDL_SCANCODE_KP_PERIOD, 110},
    {SDL_SCANCODE_KP_DIVIDE, 111},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},
    {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},
    {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_NUMLOCKCLEAR, 144},
    {SDL_SCANCODE_SCROLLLOCK, 145},
    {SDL_SCANCODE_SEMICOLON, 186},
    {SDL_SCANCODE_EQUALS, KEY_PLUS},
    {SDL_SCANCODE_COMMA, 188},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_PERIOD, 190},
    {SDL_SCANCODE_SLASH, 191},
    {SDL_SCANCODE_GRAVE, 192},
    {SDL_SCANCODE_LEFTBRACKET, 219},
    {SDL_SCANCODE_BACKSLASH, 220},
    {SDL_SCANCODE_RIGHTBRACKET, 221},
    {SDL_SCANCODE_APOSTROPHE, 222},
};

// Scales a raw axis reading to about -1..1; for example, 16384 gives about 0.5, and -32768 gives
// slightly below -1, which the clamp holds at -1.
float AxisValue(Sint16 raw) { return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

// Returns the key code for a key event, or 0 when the key has none; PumpEvents drops 0 and
// anything at or above kKeyCodeCount.
int VirtualKeyCode(const SDL_Keysym& key) {
  // Letters follow the layout (the key that types P is P), like Windows.
  if (key.sym >= SDLK_a && key.sym <= SDLK_z) return KEY_A + (key.sym - SDLK_a);
  // Reached only when the layout's character is not a Latin letter, so a key that types a letter
  // keeps that letter even if it sits elsewhere.
  if (key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z) {
    // A layout without Latin letters: the letter at that position.
    return KEY_A + (key.scancode - SDL_SCANCODE_A);
  }
  // A linear scan in which the first matching row wins; left and right modifiers share one code
  // because each has its own row with the same value.
  for (const ScancodeKey& entry : kScancodeKeys) {
    if (entry.scancode == key.scancode) return entry.code;
  }
  return 0;
}

// Returns true when the event is a pad event, even if it is then ignored, and false for anything
// else.
bool PadPorts::Handle(const SDL_Event& event, InputSink& sink) {
  switch (event.type) {
    // Hot-plug: the added event carries a device index, which Open turns into an instance id; the
    // removed event already carries the instance id.
    case SDL_JOYDEVICEADDED:
      Open(event.jdevice.which);
      return true;
    case SDL_JOYDEVICEREMOVED:
      Close(event.jdevice.which, sink);
      return true;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERDEVICEREMAPPED:
      return true;  // handled through the joystick events of the same device
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      // With true, only a port opened as a game controller answers, so these events come only from
      // controller-opened pads.
      const int port = PortOf(event.cbutton.which, true);
      if (port >= 0 && event.cbutton.button < kJoystickButtons) {
        sink.OnJoystickButton(port, event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      const int port = PortOf(event.caxis.which, true);
      // Only the left stick is forwarded, as axes 0 and 1, the same numbers a plain joystick's
      // first two axes get below.
      if (port >= 0 && event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
        sink.OnJoystickAxis(port, 0, AxisValue(event.caxis.value));
      } else if (port >= 0 && event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        sink.OnJoystickAxis(port, 1, AxisValue(event.caxis.value));
      }
      return true;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      // A controller's own joystick events repeat its controller events.
      const int port = PortOf(event.jbutton.which, false);
      // With false, PortOf answers only for ports opened as a plain joystick, so a controller's
      // duplicate joystick events give -1 here and are dropped.
      if (port >= 0 && event.jbutton.button < kJoystickButtons) {
        sink.OnJoystickButton(port, event.jbutton.button, event.type == SDL_JOYBUTTONDOWN);
      }
      return true;
    }
    case SDL_JOYAXISMOTION: {
      const int port = PortOf(event.jaxis.which, false);
      if (port >= 0 && event.jaxis.axis < 2) {
        sink.OnJoystickAxis(port, event.jaxis.axis, AxisValue(event.jaxis.value));
      }
      return true;
    }
    // Consumed so that they are claimed as pad events, but nothing is sent to the sink.
    case SDL_JOYHATMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYBATTERYUPDATED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
      return true;
    default:
      return false;
  }
}

// Takes the first free port for a new device; a device already held, or one arriving when all
// ports are in use, is skipped.
void PadPorts::Open(int device_index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  // A negative instance id means SDL has no device at that index.
  if (id < 0) return;
  for (const Port& port : ports_) {
    if (port.used() && port.id == id) return;  // already open
  }
  auto free_port =
      std::find_if(ports_.begin(), ports_.end(), [](const Port& p) { return !p.used(); });
  if (free_port == ports_.end()) return;  // more pads than ports
  // SDL tries to open the device as a game controller when it is one; if that fails or the device
  // is not one, it falls back to opening it as a plain joystick.
  if (SDL_IsGameController(device_index)) {
    free_port->controller = SDL_GameControllerOpen(device_index);
  }
  if (free_port->controller == nullptr) {
    free_port->joystick = SDL_JoystickOpen(device_index);
  }
  // If neither open succeeded, the port stays free and no id is recorded.
  if (free_port->used()) free_port->id = id;
}

// Every port holding this id is released, and the sink is told the index of each port freed.
void PadPorts::Close(SDL_JoystickID id, InputSink& sink) {
  for (std::size_t index = 0; index < ports_.size(); ++index) {
    Port& port = ports_[index];
    if (!port.used() || port.id != id) continue;
    Release(port);
    sink.OnJoystickRemoved(static_cast<int>(index));
  }
}

void PadPorts::CloseAll() {
  for (Port& port : ports_) Release(port);
}

// Closes whichever handle the port holds, then resets every field to its default value.
void PadPorts::Release(Port& port) {
  if (port.controller != nullptr) SDL_GameControllerClose(port.controller);
  if (port.joystick != nullptr) SDL_JoystickClose(port.joystick);
  port = Port{};
}

// Returns the port's index only when the kind it was opened as matches the kind asked for;
// otherwise, or for an unknown id, it returns -1.
int PadPorts::PortOf(SDL_JoystickID id, bool controller) const {
  for (std::size_t index = 0; index < ports_.size(); ++index) {
    const Port& port = ports_[index];
    if (!port.used() || port.id != id) continue;
    return (port.controller != nullptr) == controller ? static_cast<int>(index) : -1;
  }
  return -1;
}

}  // namespace platform::sdl
