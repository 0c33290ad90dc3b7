// controls.cpp -- reading the control position, speed and fire button from
// the mouse or the game pad, once a frame.
#include "game/controls.h"

#include <cmath>

#include "game/startup.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

namespace {

constexpr float kPadStep = 10.0f;  // units a frame at full deflection
constexpr float kPadMaxX = 639.0f;
constexpr float kPadMaxY = 479.0f;

// Kept within 0..max; a value that is not a number goes to 0.
float Clamped(float value, float max) {
  if (!(value >= 0.0f)) return 0.0f;
  return value > max ? max : value;
}

// The stick moves the position only past the dead zone, and not rescaled.
float Steered(float position, float stick, float deadzone, float factor) {
  if (std::fabs(stick) <= deadzone) return position;
  return static_cast<float>(static_cast<double>(position) +
                            static_cast<double>(stick) * kPadStep * factor);
}

}  // namespace

int ReadController(VarPack& vp, int nofire) {
  vp.left_click = 0;
  if (controller_mode == 1) {
    ReadMouse(vp, nofire);
  } else if (controller_mode == 2) {
    ReadPad(vp, nofire);
  }
  return 0;
}

int ReadMouse(VarPack& vp, int nofire) {
  // Not limited to the virtual screen: over a bar the rocket follows the pointer there.
  vp.mx = VMouseX();
  vp.my = VMouseY();
  vp.vx = PointerXMove();
  vp.vy = PointerYMove();
  if (nofire == 0) vp.left_click = MouseDown(MOUSE_LEFT);
  return 0;
}

int ReadPad(VarPack& vp, int nofire) {
  // The speed is the change since the last pad reading, whatever made it.
  vp.vx = vp.mx - vp.last_mx;
  vp.vy = vp.my - vp.last_my;
  vp.last_mx = vp.mx;
  vp.last_my = vp.my;
  if (nofire == 0) vp.left_click = JoystickDown(0, 0);
  vp.jx = JoystickX(0);
  vp.jy = JoystickY(0);
  vp.mx = Steered(vp.mx, vp.jx, vp.deadzone, 1.0f);
  vp.my = Steered(vp.my, vp.jy, vp.deadzone, pad_y_factor);
  vp.mx = Clamped(vp.mx, kPadMaxX);
  vp.my = Clamped(vp.my, kPadMaxY);
  return 0;
}
