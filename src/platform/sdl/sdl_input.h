// sdl_input.h -- SDL's keys as Windows virtual-key codes, and the game pads
// on ports 0 to 3 (game controllers, plain joysticks as a fallback).
#pragma once

#include <SDL.h>

#include <array>

#include "../backend.h"

namespace platform::sdl {

// The Windows virtual-key code of a key, 0 for a key without one.
int VirtualKeyCode(const SDL_Keysym& key);

// The pads plugged in, each on the first free port, as SDL reports them.
class PadPorts {
 public:
  PadPorts() = default;
  PadPorts(const PadPorts&) = delete;
  PadPorts& operator=(const PadPorts&) = delete;
  ~PadPorts() { CloseAll(); }

  // Handles a device or pad event; false when the event is not one of them.
  bool Handle(const SDL_Event& event, InputSink& sink);
  void CloseAll();

 private:
  struct Port {
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;  // plain joystick: no controller mapping
    SDL_JoystickID id = -1;
    bool used() const { return controller != nullptr || joystick != nullptr; }
  };

  void Open(int device_index);
  void Close(SDL_JoystickID id, InputSink& sink);
  // Closes the port's device and frees the port.
  static void Release(Port& port);
  int PortOf(SDL_JoystickID id, bool controller) const;

  std::array<Port, kJoystickPorts> ports_{};
};

}  // namespace platform::sdl
