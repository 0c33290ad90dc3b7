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

  // Reads; the counting ones reset what they read, the held ones answer a
  // released press (see HeldButton).
  int TakeKeyPresses(int key_code);
  bool ReadKeyDown(int key_code);
  int TakeMousePresses(int button);
  bool ReadMouseDown(int button);
  int TakeWheel();
  float pointer_pixel_x() const { return pointer_x_; }
  float pointer_pixel_y() const { return pointer_y_; }
  float TakeMovedX();  // display pixels
  float TakeMovedY();
  void SetPointerPixel(float x, float y);
  bool TakeCloseRequest();
  bool ReadJoystickDown(int port, int button);
  float JoystickAxis(int port, int axis) const;

  void ClearKeys();
  void ClearMouse();
  void ClearJoystick(int port);
  void Reset();
  // A frame is shown: the held reads' answers to released presses end.
  void EndFrame();

 private:
  // A button as the held reads see it. A press let go before any read found
  // the button down still reads as down: from the first read after it to
  // the end of that frame, so every read of one frame agrees and a click
  // shorter than a frame counts. A press no read has answered by the end of
  // the frame after the one it came in is dropped, so a button the game was
  // not reading (in a pause, say) does not act later.
  class HeldButton {
   public:
    bool down() const { return down_; }
    void Set(bool down);
    bool Read();
    void EndFrame();

   private:
    bool down_ = false;
    bool unanswered_press_ = false;  // no read has found it down or answered it
    bool press_carried_ = false;     // the unanswered press has outlived one frame
    bool answered_ = false;          // a read of this frame answered a released press
  };
  struct Button {
    int presses = 0;
    HeldButton held;
  };
  struct Joystick {
    std::array<HeldButton, kJoystickButtons> buttons{};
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
