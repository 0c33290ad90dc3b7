// headless_backend.h -- a backend without a window, for tests: a clock the
// test sets, scripted input, a log of every draw call with its drawing state.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../backend.h"
#include "../geometry.h"

namespace platform {

// Thrown by HeadlessBackend::Exit, so a test can watch the program end.
struct ProgramExit {
  int code = 0;
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(int desktop_width = 1920, int desktop_height = 1080);

  // --- test controls -------------------------------------------------------

  // The clock. Present advances it by the frame time (0 by default); Sleep
  // advances it by the time slept.
  void SetTime(std::uint32_t milliseconds) { now_ = milliseconds; }
  void AdvanceTime(std::uint32_t milliseconds) { now_ += milliseconds; }
  void SetFrameTime(std::uint32_t milliseconds) { frame_time_ = milliseconds; }

  // Called at the end of every Present with the number of Presents so far
  // (1 for the first); a test scripts input from it, frame by frame.
  void SetFlipHook(std::function<void(int flip)> hook) { flip_hook_ = std::move(hook); }
  int flips() const { return flips_; }

  // Input delivered at the next PumpEvents, in order.
  void QueueKey(int key_code, bool down);
  void QueueKeyPress(int key_code);  // down, then up
  void QueueMouseButton(int button, bool down);
  void QueueMouseClick(int button);
  void QueueMouseMove(float pixel_x, float pixel_y);  // absolute, display pixels
  void QueueWheel(int notches);
  void QueueFocus(bool active);
  void QueueCloseRequest();
  void QueueJoystickButton(int port, int button, bool down);
  void QueueJoystickAxis(int port, int axis, float value);

  void SetDisplayAvailable(bool available) { display_available_ = available; }
  void SetDesktopSize(int width, int height) {
    desktop_width_ = width;
    desktop_height_ = height;
  }

  // What the program did.
  const std::vector<DrawCall>& draw_log() const { return draw_log_; }
  void ClearDrawLog() { draw_log_.clear(); }
  const std::vector<std::string>& messages() const { return messages_; }  // ShowMessage texts
  const std::string& title() const { return title_; }
  bool pointer_visible() const { return pointer_visible_; }
  Point last_warp() const { return last_warp_; }  // pixel position of the last WarpPointer
  int warps() const { return warps_; }
  int display_width() const { return width_; }
  int display_height() const { return height_; }
  int display_depth() const { return depth_; }
  int opens() const { return opens_; }
  int textures_alive() const { return textures_alive_; }
  // The pixels a ReadBackBuffer returns: black unless a test sets them.
  void SetBackBuffer(Rgba8Image image) { back_buffer_ = std::move(image); }

  // --- Backend --------------------------------------------------------------
  bool OpenDisplay(int width, int height, int depth, int hertz, std::string& error) override;
  void CloseDisplay() override;
  bool DisplayOpen() const override { return open_; }
  int DesktopWidth() override { return desktop_width_; }
  int DesktopHeight() override { return desktop_height_; }
  void SetTitle(const std::string& title) override { title_ = title; }
  void Present(int sync) override;
  void SetPointerVisible(bool visible) override { pointer_visible_ = visible; }
  bool WindowActive() override { return active_; }
  void Draw(const DrawCall& call) override { draw_log_.push_back(call); }
  TextureId CreateTexture(const Rgba8Image& image, int flags) override;
  void DestroyTexture(TextureId texture) override;
  Rgba8Image ReadBackBuffer(int x, int y, int width, int height) override;
  void PumpEvents(InputSink& sink) override;
  void WarpPointer(float pixel_x, float pixel_y) override;
  std::uint32_t Ticks() override { return now_; }
  void Sleep(int milliseconds) override;
  void ShowMessage(const std::string& title, const std::string& text) override;
  [[noreturn]] void Exit(int code) override;
  int AudioRate() override { return 0; }
  void LockAudio() override {}
  void UnlockAudio() override {}

 private:
  std::deque<std::function<void(InputSink&)>> events_;
  std::function<void(int)> flip_hook_;
  std::vector<DrawCall> draw_log_;
  std::vector<std::string> messages_;
  std::string title_;
  Rgba8Image back_buffer_;
  Point last_warp_;
  Point pointer_;  // where the queued moves have put the pointer, for their relative motion
  std::uint32_t now_ = 0;
  std::uint32_t frame_time_ = 0;
  int flips_ = 0;
  int warps_ = 0;
  int desktop_width_;
  int desktop_height_;
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
  int opens_ = 0;
  int textures_alive_ = 0;
  TextureId next_texture_ = 1;
  bool open_ = false;
  bool display_available_ = true;
  bool active_ = true;
  bool pointer_visible_ = true;
};

}  // namespace platform
