// headless_backend.cpp -- the windowless backend for tests: a scripted clock,
// queued input and a log of the draw calls.
#include "headless_backend.h"

#include <algorithm>
#include <utility>

namespace platform {

// Only the desktop size is set here; the display starts closed.
HeadlessBackend::HeadlessBackend(int desktop_width, int desktop_height)
    : desktop_width_(desktop_width), desktop_height_(desktop_height) {}

// Events are closures kept in order and run only at the next PumpEvents.
void HeadlessBackend::QueueKey(int key_code, bool down) {
  events_.emplace_back([key_code, down](InputSink& sink) { sink.OnKey(key_code, down); });
}

// Down and up are queued together, so both arrive in the same pump.
void HeadlessBackend::QueueKeyPress(int key_code) {
  QueueKey(key_code, true);
  QueueKey(key_code, false);
}

void HeadlessBackend::QueueMouseButton(int button, bool down) {
  events_.emplace_back([button, down](InputSink& sink) { sink.OnMouseButton(button, down); });
}

void HeadlessBackend::QueueMouseClick(int button) {
  QueueMouseButton(button, true);
  QueueMouseButton(button, false);
}

// The relative motion is taken from where the pointer is when the move is
// delivered, as a real pointer reports it.
void HeadlessBackend::QueueMouseMove(float pixel_x, float pixel_y) {
  // Captures this, so the backend must outlive its queued events. With the pointer at (10, 10),
  // moves to (20, 10) and then (25, 10) report motions of 10 and 5.
  events_.emplace_back([this, pixel_x, pixel_y](InputSink& sink) {
    const Point from = pointer_;
    pointer_ = {pixel_x, pixel_y};
    sink.OnMouseMotion(pixel_x, pixel_y, pixel_x - from.x, pixel_y - from.y);
  });
}

void HeadlessBackend::QueueWheel(int notches) {
  events_.emplace_back([notches](InputSink& sink) { sink.OnMouseWheel(notches); });
}

void HeadlessBackend::QueueFocus(bool active) {
  // active_ changes only when the event is delivered, not when it is queued.
  events_.emplace_back([this, active](InputSink& sink) {
    active_ = active;
    sink.OnFocus(active);
  });
}

void HeadlessBackend::QueueCloseRequest() {
  events_.emplace_back([](InputSink& sink) { sink.OnCloseRequest(); });
}

void HeadlessBackend::QueueJoystickButton(int port, int button, bool down) {
  events_.emplace_back(
      [port, button, down](InputSink& sink) { sink.OnJoystickButton(port, button, down); });
}

void HeadlessBackend::QueueJoystickAxis(int port, int axis, float value) {
  events_.emplace_back(
      [port, axis, value](InputSink& sink) { sink.OnJoystickAxis(port, axis, value); });
}

bool HeadlessBackend::OpenDisplay(int width, int height, int depth, int hertz, std::string& error) {
  static_cast<void>(hertz);
  // Fails when no display is available or either size is zero or negative, with a different
  // message for each case.
  if (!display_available_ || width <= 0 || height <= 0) {
    error = display_available_ ? "bad display size (headless)" : "no display (headless)";
    return false;
  }
  width_ = width;
  height_ = height;
  depth_ = depth;
  open_ = true;
  // opens_ counts only the opens that succeed.
  ++opens_;
  return true;
}

void HeadlessBackend::CloseDisplay() {
  open_ = false;
  width_ = 0;
  height_ = 0;
  depth_ = 0;
}

// Each present moves the scripted clock on by frame_time_ and counts the flip; the hook gets the
// new count, 1 on the first flip.
void HeadlessBackend::Present(int sync) {
  static_cast<void>(sync);
  now_ += frame_time_;
  ++flips_;
  if (flip_hook_) flip_hook_(flips_);
}

// Ids come from next_texture_ in rising order and are never reused; the image itself is not kept.
TextureId HeadlessBackend::CreateTexture(const Rgba8Image& image, int flags) {
  static_cast<void>(image);
  static_cast<void>(flags);
  ++textures_alive_;
  return next_texture_++;
}

void HeadlessBackend::DestroyTexture(TextureId texture) {
  // Id 0 and ids never handed out are ignored, and the count of live textures never goes below 0.
  if (texture != 0 && texture < next_texture_ && textures_alive_ > 0) --textures_alive_;
}

// Pixels outside back_buffer_ stay opaque black, 4 bytes each, row by row; with x = -1 over a 2 by
// 2 buffer, column 0 of the result is black.
Rgba8Image HeadlessBackend::ReadBackBuffer(int x, int y, int width, int height) {
  Rgba8Image out = OpaqueBlack(width, height);  // what lies beyond the edge
  for (int row = 0; row < out.height; ++row) {
    for (int column = 0; column < out.width; ++column) {
      const int source_x = x + column;
      const int source_y = y + row;
      const bool inside = source_x >= 0 && source_y >= 0 && source_x < back_buffer_.width &&
                          source_y < back_buffer_.height;
      if (!inside) continue;
      const std::size_t to = (static_cast<std::size_t>(row) * out.width + column) * 4;
      const std::size_t from =
          (static_cast<std::size_t>(source_y) * back_buffer_.width + source_x) * 4;
      std::copy_n(back_buffer_.pixels.begin() + static_cast<std::ptrdiff_t>(from), 4,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(to));
    }
  }
  return out;
}

// The queue is emptied checking it again after each event, so an event queued during the pump is
// delivered in the same pump. Each event is moved out before it runs.
void HeadlessBackend::PumpEvents(InputSink& sink) {
  while (!events_.empty()) {
    const std::function<void(InputSink&)> event = std::move(events_.front());
    events_.pop_front();
    event(sink);
  }
}

// Like a real warp, the pointer's new position also arrives as a motion
// event at the next pump; a warp is no movement by the user, so its relative
// motion is 0.
void HeadlessBackend::WarpPointer(float pixel_x, float pixel_y) {
  // last_warp_ and warps_ change at once; pointer_ changes only when the event is pumped.
  last_warp_ = {pixel_x, pixel_y};
  ++warps_;
  events_.emplace_back([this, pixel_x, pixel_y](InputSink& sink) {
    pointer_ = {pixel_x, pixel_y};
    sink.OnMouseMotion(pixel_x, pixel_y, 0.0f, 0.0f);
  });
}

// No real waiting: only the scripted clock moves, and a zero or negative time leaves it alone.
void HeadlessBackend::Sleep(int milliseconds) {
  if (milliseconds > 0) now_ += static_cast<std::uint32_t>(milliseconds);
}

// Only the text is logged; the title is dropped.
void HeadlessBackend::ShowMessage(const std::string& title, const std::string& text) {
  static_cast<void>(title);
  messages_.push_back(text);
}

// Throws instead of ending the process, so a test can catch the exit code; the throw also leaves
// EndWithoutDisplay before it reaches its abort.
void HeadlessBackend::Exit(int code) { throw ProgramExit{code}; }

}  // namespace platform
