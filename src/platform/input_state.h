// input_state.h -- the polled input state that the backend's events feed.
#pragma once

#include <array>

#include "backend.h"
#include "platform.h"

namespace platform {

class InputState : public InputSink {
 public:
  // InputSink
  void OnKey(int key_code, bool down) override;
  void OnMouseButton(int button, bool down) override;
  void OnMouseMotion(float pixel_x, float pixel_y, float moved_x, float moved_y) override;
  void OnMouseWheel(int notches) override;
  void OnFocus(bool active) override;
  void OnCloseRequest() override;
  void OnJoystickButton(int port, int button, bool down) override;
  void OnJoystickAxis(int port, int axis, float value) override;
  void OnJoystickRemoved(int port) override;

  // Reads; the counting ones reset what they read.
  int TakeKeyPresses(int key_code);
  bool KeyIsDown(int key_code) const;
  int TakeMousePresses(int button);
  bool MouseIsDown(int button) const;
  int TakeWheel();
  float pointer_pixel_x() const { return pointer_x_; }
  float pointer_pixel_y() const { return pointer_y_; }
  float TakeMovedX();  // display pixels
  float TakeMovedY();
  void SetPointerPixel(float x, float y);
  bool TakeCloseRequest();
  bool JoystickIsDown(int port, int button) const;
  float JoystickAxis(int port, int axis) const;

  void ClearKeys();
  void ClearMouse();
  void ClearJoystick(int port);
  void Reset();

 private:
  struct Button {
    int presses = 0;
    bool down = false;
  };
  struct Joystick {
    std::array<bool, kJoystickButtons> buttons{};
    std::array<float, 2> axes{};
  };
  static constexpr int kMouseButtons = 3;

  static void Press(Button& button, bool down);

  std::array<Button, kKeyCodeCount> keys_{};
  std::array<Button, kMouseButtons + 1> mouse_{};  // indexed by MOUSE_LEFT ...
  std::array<Joystick, kJoystickPorts> joysticks_{};
  int wheel_ = 0;
  float pointer_x_ = 0.0f;
  float pointer_y_ = 0.0f;
  float moved_x_ = 0.0f;
  float moved_y_ = 0.0f;
  bool close_requested_ = false;
};

InputState& TheInputState();

}  // namespace platform
