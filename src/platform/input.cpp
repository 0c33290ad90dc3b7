// input.cpp -- keyboard, mouse, pointer, joystick and window-close polling.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core_state.h"
#include "input_state.h"
#include "platform.h"

namespace platform {
namespace {

// These range checks guard every array index; an out-of-range key, button or port is ignored by
// the events and reads as 0 or false.
bool ValidKey(int code) { return code >= 0 && code < kKeyCodeCount; }
bool ValidMouseButton(int button) { return button >= MOUSE_LEFT && button <= MOUSE_MIDDLE; }
bool ValidPort(int port) { return port >= 0 && port < kJoystickPorts; }
bool ValidJoystickButton(int button) { return button >= 0 && button < kJoystickButtons; }

struct UnitsPerPixel {
  double x;
  double y;
};

// Logical units per display pixel; 1 while no display or no logical size is set.
UnitsPerPixel PointerScale() {
  // With a logical width of 640 on a 1280-pixel display the scale is 0.5, so pointer pixel 300
  // reads as 150.
  const DrawState& state = CurrentDrawState();
  const int width = DisplayWidth();
  const int height = DisplayHeight();
  return {width > 0 && state.logical_width != 0.0f
              ? static_cast<double>(state.logical_width) / width
              : 1.0,
          height > 0 && state.logical_height != 0.0f
              ? static_cast<double>(state.logical_height) / height
              : 1.0};
}

}  // namespace

void InputState::HeldButton::Set(bool down) {
  // Only a rising edge starts a new unanswered press, and it clears press_carried_ so the new
  // press gets this frame and the next before it is dropped.
  if (down && !down_) {
    unanswered_press_ = true;
    press_carried_ = false;
  }
  down_ = down;
}

// A click between two reads leaves down_ false and unanswered_press_ true: the first read returns
// true and sets answered_, later reads that frame also return true, and after EndFrame they return
// false.
bool InputState::HeldButton::Read() {
  if (down_) {
    unanswered_press_ = false;
    return true;
  }
  if (unanswered_press_) {
    unanswered_press_ = false;
    answered_ = true;
  }
  return answered_;
}

void InputState::HeldButton::EndFrame() {
  // A press released in frame 1 and never read gets press_carried_ at the end of frame 1 and is
  // dropped at the end of frame 2.
  answered_ = false;
  if (press_carried_) unanswered_press_ = false;
  press_carried_ = unanswered_press_;
}

void InputState::Press(Button& button, bool down) {
  // Checked before Set updates down_, so only rising edges count; a repeated down while held adds
  // no press.
  if (down && !button.held.down()) ++button.presses;
  button.held.Set(down);
}

void InputState::OnKey(int key_code, bool down) {
  if (ValidKey(key_code)) Press(keys_[key_code], down);
}

void InputState::OnMouseButton(int button, bool down) {
  if (ValidMouseButton(button)) Press(mouse_[button], down);
}

// The position is absolute in display pixels; the moves add up until TakeMovedX or TakeMovedY
// empties them.
void InputState::OnMouseMotion(float pixel_x, float pixel_y, float moved_x, float moved_y) {
  pointer_x_ = pixel_x;
  pointer_y_ = pixel_y;
  moved_x_ += moved_x;
  moved_y_ += moved_y;
}

void InputState::OnMouseWheel(int notches) { wheel_ += notches; }

void InputState::OnFocus(bool active) {
  // Press counts, held state and the wheel all go; joysticks are kept.
  static_cast<void>(active);  // either way, what was pressed before is stale
  ClearKeys();
  ClearMouse();
}

void InputState::OnCloseRequest() { close_requested_ = true; }

void InputState::OnJoystickButton(int port, int button, bool down) {
  if (ValidPort(port) && ValidJoystickButton(button)) joysticks_[port].buttons[button].Set(down);
}

void InputState::OnJoystickAxis(int port, int axis, float value) {
  if (!ValidPort(port) || (axis != 0 && axis != 1)) return;
  // Clamped to -1..1; NaN fails the first test and becomes -1.
  joysticks_[port].axes[axis] = value > -1.0f ? std::min(value, 1.0f) : -1.0f;
}

void InputState::OnJoystickRemoved(int port) {
  // Buttons and both axes return to their zero state.
  if (ValidPort(port)) joysticks_[port] = Joystick{};
}

int InputState::TakeKeyPresses(int key_code) {
  if (!ValidKey(key_code)) return 0;
  // The count is zeroed as it is read, so a second call with no new presses returns 0.
  return std::exchange(keys_[key_code].presses, 0);
}

bool InputState::ReadKeyDown(int key_code) {
  return ValidKey(key_code) && keys_[key_code].held.Read();
}

int InputState::TakeMousePresses(int button) {
  if (!ValidMouseButton(button)) return 0;
  return std::exchange(mouse_[button].presses, 0);
}

bool InputState::ReadMouseDown(int button) {
  return ValidMouseButton(button) && mouse_[button].held.Read();
}

int InputState::TakeWheel() { return std::exchange(wheel_, 0); }
float InputState::TakeMovedX() { return std::exchange(moved_x_, 0.0f); }
float InputState::TakeMovedY() { return std::exchange(moved_y_, 0.0f); }

void InputState::SetPointerPixel(float x, float y) {
  pointer_x_ = x;
  pointer_y_ = y;
}

bool InputState::TakeCloseRequest() { return std::exchange(close_requested_, false); }

bool InputState::ReadJoystickDown(int port, int button) {
  return ValidPort(port) && ValidJoystickButton(button) && joysticks_[port].buttons[button].Read();
}

float InputState::JoystickAxis(int port, int axis) const {
  return ValidPort(port) ? joysticks_[port].axes[axis] : 0.0f;
}

void InputState::ClearKeys() { keys_.fill(Button{}); }

void InputState::ClearMouse() {
  mouse_.fill(Button{});
  wheel_ = 0;
}

void InputState::ClearJoystick(int port) {
  for (int p = 0; p < kJoystickPorts; ++p) {
    // A negative port clears every port; only buttons are cleared, the axes keep their values.
    if (port < 0 || port == p) joysticks_[p].buttons.fill(HeldButton{});
  }
}

void InputState::EndFrame() {
  // The frame's answers to released presses end here, and presses left unanswered for two frames
  // are dropped.
  for (Button& key : keys_) key.held.EndFrame();
  for (Button& button : mouse_) button.held.EndFrame();
  for (Joystick& joystick : joysticks_) {
    for (HeldButton& button : joystick.buttons) button.EndFrame();
  }
}

// Every field goes back to its default, pointer and close request included.
void InputState::Reset() { *this = InputState{}; }

InputState& TheInputState() {
  static InputState state;
  return state;
}

// The backend's events are delivered to this same state object.
InputSink& Input() { return TheInputState(); }

void FlushKeysAndMouse() {
  // Pumping first applies what the backend holds, so the clear also removes it rather than letting
  // it arrive afterwards.
  if (HasBackend()) PumpInput();  // what waits in the backend is stale too
  TheInputState().ClearKeys();
  TheInputState().ClearMouse();
}

void ResetInputState() { TheInputState().Reset(); }

void EndInputFrame() { TheInputState().EndFrame(); }

}  // namespace platform

using platform::PumpInput;
using platform::TheInputState;

int KeyPressCount(int key) {
  // Each public read pumps first, so events waiting in the backend count before the answer is
  // given.
  PumpInput();
  return TheInputState().TakeKeyPresses(key);
}

int KeyDown(int key) {
  PumpInput();
  return TheInputState().ReadKeyDown(key) ? 1 : 0;
}

// Events still waiting in the backend happened before the clear too.
void ClearKeys() {
  PumpInput();
  TheInputState().ClearKeys();
}

float PointerX() {
  PumpInput();
  // The pointer is stored in display pixels and scaled to logical units only here.
  return static_cast<float>(TheInputState().pointer_pixel_x() * platform::PointerScale().x);
}

float PointerY() {
  PumpInput();
  return static_cast<float>(TheInputState().pointer_pixel_y() * platform::PointerScale().y);
}

float PointerXMove() {
  PumpInput();
  // Reading empties the move, so the next call reports only motion since this one.
  return static_cast<float>(TheInputState().TakeMovedX() * platform::PointerScale().x);
}

float PointerYMove() {
  PumpInput();
  return static_cast<float>(TheInputState().TakeMovedY() * platform::PointerScale().y);
}

// The pointer sits on whole display pixels: the nearest one, so that a
// position read from a pixel puts the pointer back on that pixel.
void MovePointerTo(float x, float y) {
  const platform::DrawState& state = platform::CurrentDrawState();
  const int width = DisplayWidth();
  const int height = DisplayHeight();
  // With a logical width of 640 on a 1280-pixel display, x = 100.3 maps to 200.6 and rounds to
  // pixel 201.
  const double pixels_x =
      state.logical_width != 0.0f ? static_cast<double>(x) * width / state.logical_width : x;
  const double pixels_y =
      state.logical_height != 0.0f ? static_cast<double>(y) * height / state.logical_height : y;
  const auto pixel_x = static_cast<float>(std::round(pixels_x));
  const auto pixel_y = static_cast<float>(std::round(pixels_y));
  platform::CurrentBackend().WarpPointer(pixel_x, pixel_y);
  // The state takes the new position at once, so PointerX reads it before the backend reports any
  // motion.
  TheInputState().SetPointerPixel(pixel_x, pixel_y);
}

int MouseDown(int button) {
  PumpInput();
  return TheInputState().ReadMouseDown(button) ? 1 : 0;
}

int MousePressCount(int button) {
  PumpInput();
  return TheInputState().TakeMousePresses(button);
}

int MouseWheelSpeed() {
  PumpInput();
  return TheInputState().TakeWheel();
}

void ClearMouse() {
  PumpInput();
  TheInputState().ClearMouse();
}

int JoystickDown(int port, int button) {
  PumpInput();
  return TheInputState().ReadJoystickDown(port, button) ? 1 : 0;
}

float JoystickX(int port) {
  PumpInput();
  return TheInputState().JoystickAxis(port, 0);
}

float JoystickY(int port) {
  PumpInput();
  return TheInputState().JoystickAxis(port, 1);
}

void ClearJoystick(int port) {
  PumpInput();
  TheInputState().ClearJoystick(port);
}

int AppTerminate() {
  // The request is cleared by this read, so one close request returns 1 once.
  PumpInput();
  return TheInputState().TakeCloseRequest() ? 1 : 0;
}
