// backend.h -- what a platform backend implements, and the records the
// platform core hands it. Two backends exist: the real one over SDL2 + OpenGL
// (sdl/) and the headless one for tests (headless/). The core (the other
// files of this folder) keeps the drawing state, the input state, the images'
// pixels and everything else that does not depend on a device.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace platform {

// Pixels in RGBA order, 8 bits a channel, straight alpha, rows top to bottom.
struct Rgba8Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4
};

// An opaque black picture of that size (0 by 0 for a size below 1): what a
// read of the back buffer gives beyond its edge.
Rgba8Image OpaqueBlack(int width, int height);

using TextureId = std::uint32_t;  // 0: none

class Grab;  // grab.h

// The drawing state in force at one draw call.
struct DrawState {
  int red = 255;
  int green = 255;
  int blue = 255;
  float alpha = 1.0f;
  int blend = BLEND_SOLID;
  float rotation = 0.0f;  // degrees, clockwise on screen (y grows downward)
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float handle_x = 0.0f;  // subtracted from the position of rects, lines and text
  float handle_y = 0.0f;
  float origin_x = 0.0f;  // added to every position
  float origin_y = 0.0f;
  // The viewport in logical coordinates, without the origin.
  int viewport_x = 0;
  int viewport_y = 0;
  int viewport_width = 0;
  int viewport_height = 0;
  // The logical size shown by the whole display.
  float logical_width = 0.0f;
  float logical_height = 0.0f;
  int clear_red = 0;
  int clear_green = 0;
  int clear_blue = 0;
};

enum class DrawOp { kCls, kImage, kRect, kLine, kText };

// One call of Cls, DrawImage, DrawRect, DrawLine or DrawText, with its
// arguments as given and the state in force.
struct DrawCall {
  DrawOp op = DrawOp::kCls;
  DrawState state;
  const TImage* image = nullptr;  // kImage
  int frame = 0;
  float x = 0.0f;  // kImage, kRect, kText: position; kLine: first end
  float y = 0.0f;
  float x2 = 0.0f;  // kLine: second end
  float y2 = 0.0f;
  float width = 0.0f;  // kRect
  float height = 0.0f;
  bool draw_last_pixel = true;  // kLine
  std::string text;             // kText
};

// Where a backend delivers the events it pumps. The core implements it.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void OnKey(int key_code, bool down) = 0;        // Windows virtual-key code
  virtual void OnMouseButton(int button, bool down) = 0;  // MOUSE_LEFT ...
  // Absolute pointer position and relative motion, both in display pixels.
  virtual void OnMouseMotion(float pixel_x, float pixel_y, float moved_x, float moved_y) = 0;
  virtual void OnMouseWheel(int notches) = 0;
  virtual void OnFocus(bool active) = 0;  // deactivated / activated
  virtual void OnCloseRequest() = 0;
  virtual void OnJoystickButton(int port, int button, bool down) = 0;
  virtual void OnJoystickAxis(int port, int axis, float value) = 0;  // axis 0 x, 1 y
  virtual void OnJoystickRemoved(int port) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Display. OpenDisplay returns false when the display cannot be opened.
  virtual bool OpenDisplay(int width, int height, int depth, int hertz, std::string& error) = 0;
  virtual void CloseDisplay() = 0;
  virtual bool DisplayOpen() const = 0;
  virtual int DesktopWidth() = 0;
  virtual int DesktopHeight() = 0;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void Present(int sync) = 0;
  virtual void SetPointerVisible(bool visible) = 0;
  virtual bool WindowActive() = 0;

  // Drawing: every call in logical coordinates with its state; see geometry.h
  // for the mapping to display pixels.
  virtual void Draw(const DrawCall& call) = 0;
  virtual TextureId CreateTexture(const Rgba8Image& image, int flags) = 0;
  virtual void DestroyTexture(TextureId texture) = 0;
  // The back buffer, in display pixels from its top-left corner; pixels
  // beyond its edge are black and opaque.
  virtual Rgba8Image ReadBackBuffer(int x, int y, int width, int height) = 0;
  // The same as a picture whose pixels may come later, from the back buffer
  // as it is now; ready at once unless the backend reads in the background.
  virtual std::shared_ptr<Grab> GrabBackBuffer(int x, int y, int width, int height);
  // Brings in every grab still on its way.
  virtual void CollectGrabs() {}

  // Input.
  virtual void PumpEvents(InputSink& sink) = 0;
  virtual void WarpPointer(float pixel_x, float pixel_y) = 0;

  // Time.
  virtual std::uint32_t Ticks() = 0;  // milliseconds
  virtual void Sleep(int milliseconds) = 0;

  // Services.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  [[noreturn]] virtual void Exit(int code) = 0;

  // Audio. The device plays interleaved stereo 32-bit float samples; its
  // callback fills each buffer with platform::MixAudio. Without a device
  // AudioRate is 0 and MixAudio is never called.
  virtual int AudioRate() = 0;   // frames per second, 0 without a device
  virtual void LockAudio() = 0;  // held by the core while it changes channels
  virtual void UnlockAudio() = 0;
};

// Fills `frames` stereo frames (2 * frames floats) with the mix of the
// playing channels; called by the backend's audio callback.
void MixAudio(float* out, int frames);

// Chooses the backend for every platform call; call once before StartUp.
void UseBackend(std::unique_ptr<Backend> backend);
Backend& CurrentBackend();
InputSink& Input();

// The one line the user gets when no display can be opened, on stderr.
void ReportNoDisplay(const std::string& reason);

// Makes the program's own folder the working directory; a relative TMPDIR
// is first made absolute against the folder the program was started from.
void EnterProgramFolder();

}  // namespace platform
