// sdl_backend.cpp -- the real backend: one SDL window with one OpenGL context
// for the whole run, frame pacing, SDL's events, the audio device.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/grab.h"
#include "platform/pacer.h"
#include "platform/sdl/back_buffer_reader.h"
#include "platform/sdl/gl_renderer.h"
#include "platform/sdl/lost_display.h"
#include "platform/sdl/sdl_input.h"
#include "platform/vorbis_decoder.h"

namespace platform {

namespace {

// Swaps shown before the vsync measurement starts (the window settling), and
// the swaps measured.
constexpr int kProbeWarmupSwaps = 4;
constexpr int kProbeMeasuredSwaps = 20;
constexpr std::int64_t kProbeTimeLimit = 1'500'000'000;  // ns
// How long OpenDisplay waits for the new window to get the keyboard focus.
constexpr int kFocusWaitSteps = 20;
constexpr int kFocusWaitStepMs = 5;

// Sends stderr to /dev/null while alive: sound libraries report a missing
// device on it, and no device only means silence here.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, STDERR_FILENO);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLEX_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TUMBLEX_LEAK_CHECKED 1
#endif

// The GL driver is unloaded when its context and display close, and the
// leak checker then cannot tell whose the memory it kept was. Under the
// checker every library loaded stays loaded to the end, so it can be named.
void KeepLibrariesForLeakReports() {
#if defined(TUMBLEX_LEAK_CHECKED)
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) -> int {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
#endif
}

void MixIntoDevice(void* /*unused*/, Uint8* stream, int length) {
  const int frames = length / static_cast<int>(2 * sizeof(float));
  MixAudio(reinterpret_cast<float*>(stream), frames);
}

int MouseButton(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return MOUSE_LEFT;
    case SDL_BUTTON_RIGHT:
      return MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE:
      return MOUSE_MIDDLE;
    default:
      return 0;
  }
}

// Starts SDL's video on the display server named by the environment. Left
// to itself SDL would fall back to drawing off screen, where nobody sees the
// game and nothing can end it.
bool StartVideo(std::string& reason) {
  constexpr Uint32 kVideo = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (std::getenv("SDL_VIDEODRIVER") != nullptr) {  // the user's choice
    if (SDL_Init(kVideo) == 0) return true;
    reason = SDL_GetError();
    return false;
  }
  const char* x_display = std::getenv("DISPLAY");
  const char* wayland_display = std::getenv("WAYLAND_DISPLAY");
  if (x_display == nullptr && wayland_display == nullptr) {
    reason = "no display server (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  if (x_display != nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(kVideo) == 0) return true;
    reason =
        std::string("no X server answers at DISPLAY=") + x_display + " (" + SDL_GetError() + ")";
  }
  if (wayland_display != nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
    if (SDL_Init(kVideo) == 0) return true;
    reason = std::string("no Wayland compositor answers at WAYLAND_DISPLAY=") + wayland_display +
             " (" + SDL_GetError() + ")";
  }
  return false;
}

class SdlBackend final : public Backend {
 public:
  SdlBackend()
      : pacer_(MonotonicNanoseconds, SleepUntilMonotonic),
        vsync_guard_(MonotonicNanoseconds, SleepUntilMonotonic),
        pump_gate_(MonotonicNanoseconds) {
    OpenAudio();
    SDL_StopTextInput();
  }
  ~SdlBackend() override { Shutdown(); }
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  bool OpenDisplay(int width, int height, int depth, int hertz, std::string& error) override;
  void CloseDisplay() override;
  bool DisplayOpen() const override { return open_; }
  int DesktopWidth() override { return DesktopMode().w; }
  int DesktopHeight() override { return DesktopMode().h; }
  void SetTitle(const std::string& title) override;
  void Present(int sync) override;
  void SetPointerVisible(bool visible) override {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
  }
  bool WindowActive() override {
    if (!open_) return true;
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  }

  void Draw(const DrawCall& call) override {
    if (!open_) return;
    if (!ClearsToBlack(call)) both_buffers_black_ = false;
    renderer_.Draw(call);
  }
  TextureId CreateTexture(const Rgba8Image& image, int flags) override {
    return renderer_.CreateTexture(image, flags);
  }
  void DestroyTexture(TextureId texture) override { renderer_.DestroyTexture(texture); }
  Rgba8Image ReadBackBuffer(int x, int y, int width, int height) override;
  std::shared_ptr<Grab> GrabBackBuffer(int x, int y, int width, int height) override;
  void CollectGrabs() override { reader_.CollectAll(); }

  void PumpEvents(InputSink& sink) override;
  void WarpPointer(float pixel_x, float pixel_y) override;

  std::uint32_t Ticks() override { return SDL_GetTicks(); }
  void Sleep(int milliseconds) override {
    if (milliseconds > 0) SDL_Delay(static_cast<Uint32>(milliseconds));
  }

  void ShowMessage(const std::string& title, const std::string& text) override;
  [[noreturn]] void Exit(int code) override {
    Shutdown();
    std::exit(code);
  }

  int AudioRate() override { return audio_rate_; }
  void LockAudio() override {
    if (audio_ != 0) SDL_LockAudioDevice(audio_);
  }
  void UnlockAudio() override {
    if (audio_ != 0) SDL_UnlockAudioDevice(audio_);
  }

 private:
  bool CreateWindowAndContext(int width, int height, std::string& error);
  bool ShowWindowed(int width, int height, std::string& error);
  bool ShowFullScreen(int width, int height, int hertz, std::string& error);
  void TakeFocus();
  void UpdateTarget();
  struct WindowSize {
    int width, height;
  };
  WindowSize LargestWindow() const;
  void KeepWithin(const WindowSize& largest);
  void ProbeVsync();
  void BlankBothBuffers();
  void SetSwapInterval(int interval);
  static bool ClearsToBlack(const DrawCall& call) {
    return call.op == DrawOp::kCls && call.state.clear_red <= 0 && call.state.clear_green <= 0 &&
           call.state.clear_blue <= 0;
  }
  void HandleWindowEvent(const SDL_WindowEvent& event, InputSink& sink, bool& close_sent);
  // Where the display is shown in the window (letterboxed when the window
  // was resized from outside): its top-left corner in window coordinates,
  // and window coordinates per display pixel.
  struct WindowPlacement {
    float left, top, scale_x, scale_y;
  };
  WindowPlacement PlaceInWindow() const;
  SDL_DisplayMode DesktopMode() const;
  void OpenAudio();
  void Shutdown();

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  sdl::GlRenderer renderer_;
  sdl::BackBufferReader reader_;
  sdl::PadPorts pads_;
  FramePacer pacer_;
  // Runs a little above the rate while vsync paces, so that it never waits
  // then, but holds the game near its speed should the swaps stop waiting
  // (a minimised window on some drivers).
  FrameSpacer vsync_guard_;
  PumpGate pump_gate_;
  std::string title_;
  SDL_AudioDeviceID audio_ = 0;
  int audio_rate_ = 0;
  int width_ = 0;
  int height_ = 0;
  int hertz_ = 60;
  WindowSize largest_drawable_{0, 0};  // 0: no limit known
  int swap_interval_ = -1;             // as last set; -1 not yet
  int vsync_interval_ = 0;             // the swap interval that holds the rate; 0 none
  bool open_ = false;
  bool sdl_running_ = true;
  // Since the display was blanked nothing but black was drawn, and its size
  // has not changed: a frame would show black over black.
  bool both_buffers_black_ = false;
};

bool SdlBackend::OpenDisplay(int width, int height, int depth, int hertz, std::string& error) {
  if (!sdl_running_) {
    error = "the video system is shut down";
    return false;
  }
  if (width <= 0 || height <= 0) {
    error = "no display of " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  CloseDisplay();
  if (window_ == nullptr && !CreateWindowAndContext(width, height, error)) return false;
  SDL_GL_MakeCurrent(window_, context_);
  const bool shown =
      depth == 0 ? ShowWindowed(width, height, error) : ShowFullScreen(width, height, hertz, error);
  if (!shown) {
    SDL_SetWindowFullscreen(window_, 0);
    SDL_HideWindow(window_);
    return false;
  }
  width_ = width;
  height_ = height;
  hertz_ = hertz > 0 ? hertz : 60;
  open_ = true;
  TakeFocus();
  // Binding the context again makes the driver read the window's new size
  // now; some (Mesa's software one) would draw into the old size until the
  // next swap otherwise.
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_MakeCurrent(window_, context_);
  UpdateTarget();
  BlankBothBuffers();
  ProbeVsync();
  pacer_.SetRate(hertz_);
  vsync_guard_.SetRate(hertz_ + hertz_ / 10);
  return true;
}

bool SdlBackend::CreateWindowAndContext(int width, int height, std::string& error) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                             height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (window_ == nullptr) {
    error = SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    error = SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  renderer_.Init();
  reader_.Init();
  GLint viewport_limit[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport_limit);
  largest_drawable_ = {viewport_limit[0], viewport_limit[1]};
  return true;
}

bool SdlBackend::ShowWindowed(int width, int height, std::string& error) {
  if (SDL_SetWindowFullscreen(window_, 0) != 0) {
    error = SDL_GetError();
    return false;
  }
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_ShowWindow(window_);
  return true;
}

bool SdlBackend::ShowFullScreen(int width, int height, int hertz, std::string& error) {
  SDL_SetWindowFullscreen(window_, 0);
  // Sized and placed over the screen first, for an X server without a
  // window manager to make it full screen.
  SDL_Rect bounds{0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &bounds);
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  const SDL_DisplayMode desktop = DesktopMode();
  Uint32 mode_flag = SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (width != desktop.w || height != desktop.h) {
    const SDL_DisplayMode wanted{0, width, height, hertz, nullptr};
    SDL_DisplayMode closest{};
    if (SDL_GetClosestDisplayMode(0, &wanted, &closest) == nullptr || closest.w != width ||
        closest.h != height) {
      error = "no full-screen mode of " + std::to_string(width) + "x" + std::to_string(height);
      return false;
    }
    if (SDL_SetWindowDisplayMode(window_, &closest) != 0) {
      error = SDL_GetError();
      return false;
    }
    mode_flag = SDL_WINDOW_FULLSCREEN;
  }
  SDL_ShowWindow(window_);
  if (SDL_SetWindowFullscreen(window_, mode_flag) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

void SdlBackend::TakeFocus() {
  SDL_RaiseWindow(window_);
  SDL_SetWindowInputFocus(window_);
  // The focus arrives as an event; wait a little so the game does not start
  // out as deactivated. The events stay queued for PumpEvents.
  for (int step = 0; step < kFocusWaitSteps; ++step) {
    SDL_PumpEvents();
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0) return;
    SDL_Delay(kFocusWaitStepMs);
  }
}

void SdlBackend::UpdateTarget() {
  const WindowSize largest = LargestWindow();
  KeepWithin(largest);
  int drawable_width = 0;
  int drawable_height = 0;
  SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height);
  renderer_.SetTarget(width_, height_, std::min(drawable_width, largest.width),
                      std::min(drawable_height, largest.height));
}

// The desktop, or the display the game opened if that is larger, within
// what the driver draws: a larger drawable costs seconds a frame in a
// software renderer, or crashes it.
SdlBackend::WindowSize SdlBackend::LargestWindow() const {
  const SDL_DisplayMode desktop = DesktopMode();
  WindowSize largest{std::max(desktop.w, width_), std::max(desktop.h, height_)};
  if (largest_drawable_.width > 0) largest.width = std::min(largest.width, largest_drawable_.width);
  if (largest_drawable_.height > 0) {
    largest.height = std::min(largest.height, largest_drawable_.height);
  }
  return largest;
}

// A window manager keeps to the window's largest size; without one, a
// resize from outside is undone here, before the next frame is drawn.
void SdlBackend::KeepWithin(const WindowSize& largest) {
  SDL_SetWindowMaximumSize(window_, largest.width, largest.height);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  if (width <= largest.width && height <= largest.height) return;
  const int kept_width = std::min(width, largest.width);
  const int kept_height = std::min(height, largest.height);
  const Uint32 full_screen = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  // SDL sizes only a window that is not full screen.
  if (full_screen != 0) SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowSize(window_, kept_width, kept_height);
  if (full_screen != 0) SDL_SetWindowFullscreen(window_, full_screen);
}

void SdlBackend::ProbeVsync() {
  vsync_interval_ = 0;
  swap_interval_ = -1;
  if (SDL_GL_SetSwapInterval(1) != 0) {
    SetSwapInterval(0);
    return;
  }
  swap_interval_ = 1;
  std::vector<std::int64_t> swap_times;
  const std::int64_t start = MonotonicNanoseconds();
  for (int swap = 0; swap < kProbeWarmupSwaps + kProbeMeasuredSwaps; ++swap) {
    renderer_.ClearAll();
    SDL_GL_SwapWindow(window_);
    glFinish();
    const std::int64_t now = MonotonicNanoseconds();
    if (swap >= kProbeWarmupSwaps) swap_times.push_back(now);
    if (now - start > kProbeTimeLimit) break;
  }
  vsync_interval_ = VsyncSwapInterval(MeasuredSwapRate(swap_times), hertz_);
  SetSwapInterval(vsync_interval_);
}

void SdlBackend::BlankBothBuffers() {
  renderer_.ClearAll();
  SDL_GL_SwapWindow(window_);
  renderer_.ClearAll();
  both_buffers_black_ = true;
}

void SdlBackend::SetSwapInterval(int interval) {
  if (swap_interval_ == interval) return;
  SDL_GL_SetSwapInterval(interval);
  swap_interval_ = interval;
}

void SdlBackend::CloseDisplay() {
  if (!open_) return;
  renderer_.Flush();
  SDL_SetWindowFullscreen(window_, 0);
  SDL_HideWindow(window_);
  open_ = false;
  width_ = 0;
  height_ = 0;
}

void SdlBackend::SetTitle(const std::string& title) {
  title_ = title;
  if (window_ != nullptr) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlBackend::Present(int sync) {
  if (!open_) {
    // Nothing to show; still hold the frame rate so a loop does not spin.
    if (sync != 0) pacer_.Wait();
    return;
  }
  // A grab of the frame before is in by now: the GPU is done with it.
  reader_.CollectEarlier();
  // Black over black shows nothing new: no swap and no wait, and the frame
  // grid starts with the first frame that shows something.
  if (both_buffers_black_) {
    pump_gate_.FrameShown();
    return;
  }
  // Rendered before any wait, so the swap only shows the frame.
  renderer_.FinishFrame();
  glFlush();
  if (sync == 0) {
    SetSwapInterval(0);
    pacer_.Restart();
    vsync_guard_.Restart();
  } else if (vsync_interval_ != 0) {
    SetSwapInterval(vsync_interval_);
    vsync_guard_.Wait();
  } else {
    SetSwapInterval(0);
    pacer_.Wait();
  }
  SDL_GL_SwapWindow(window_);
  reader_.FrameShown();
  pump_gate_.FrameShown();
}

Rgba8Image SdlBackend::ReadBackBuffer(int x, int y, int width, int height) {
  return GrabBackBuffer(x, y, width, height)->Pixels();
}

std::shared_ptr<Grab> SdlBackend::GrabBackBuffer(int x, int y, int width, int height) {
  if (!open_ || !renderer_.ready()) return std::make_shared<Grab>(OpaqueBlack(width, height));
  renderer_.Flush();
  return reader_.Read(x, y, width, height, renderer_.Shown());
}

// Asking the display server for events costs a round trip: once a frame,
// at the Flip, unless input is polled without frames for a while. What SDL
// already holds is read every time.
void SdlBackend::PumpEvents(InputSink& sink) {
  if (pump_gate_.Due()) SDL_PumpEvents();
  bool close_sent = false;  // SDL reports a closed window twice
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    switch (event.type) {
      case SDL_QUIT:
        if (!close_sent) sink.OnCloseRequest();
        close_sent = true;
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window, sink, close_sent);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (event.key.repeat != 0) break;
        const int code = sdl::VirtualKeyCode(event.key.keysym);
        if (code > 0 && code < kKeyCodeCount) sink.OnKey(code, event.type == SDL_KEYDOWN);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const int button = MouseButton(event.button.button);
        if (button != 0) sink.OnMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN);
        break;
      }
      case SDL_MOUSEMOTION: {
        const WindowPlacement shown = PlaceInWindow();
        sink.OnMouseMotion((static_cast<float>(event.motion.x) - shown.left) / shown.scale_x,
                           (static_cast<float>(event.motion.y) - shown.top) / shown.scale_y,
                           static_cast<float>(event.motion.xrel) / shown.scale_x,
                           static_cast<float>(event.motion.yrel) / shown.scale_y);
        break;
      }
      case SDL_MOUSEWHEEL: {
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches != 0) sink.OnMouseWheel(notches);
        break;
      }
      default:
        pads_.Handle(event, sink);
        break;
    }
  }
}

void SdlBackend::HandleWindowEvent(const SDL_WindowEvent& event, InputSink& sink,
                                   bool& close_sent) {
  if (window_ == nullptr || event.windowID != SDL_GetWindowID(window_)) return;
  switch (event.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      sink.OnFocus(true);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      sink.OnFocus(false);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (!close_sent) sink.OnCloseRequest();
      close_sent = true;
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // A new drawable's pixels are undefined, and the driver may draw into
      // the old size until the next swap: both buffers are blanked at the
      // new size at once.
      if (open_) {
        UpdateTarget();
        BlankBothBuffers();
      }
      break;
    default:
      break;
  }
}

SdlBackend::WindowPlacement SdlBackend::PlaceInWindow() const {
  const WindowPlacement plain{0.0f, 0.0f, 1.0f, 1.0f};
  if (window_ == nullptr || width_ <= 0 || height_ <= 0) return plain;
  int window_width = 0;
  int window_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  if (window_width <= 0 || window_height <= 0) return plain;
  const PixelRect box = Letterbox(width_, height_, window_width, window_height);
  if (box.width == 0 || box.height == 0) {
    // Nothing shows; the pointer still reads finite positions, at the unrounded scale.
    const float scale = std::min(static_cast<float>(window_width) / static_cast<float>(width_),
                                 static_cast<float>(window_height) / static_cast<float>(height_));
    return {static_cast<float>(box.x), static_cast<float>(box.y), scale, scale};
  }
  return {static_cast<float>(box.x), static_cast<float>(box.y),
          static_cast<float>(box.width) / static_cast<float>(width_),
          static_cast<float>(box.height) / static_cast<float>(height_)};
}

void SdlBackend::WarpPointer(float pixel_x, float pixel_y) {
  if (!open_) return;
  const WindowPlacement shown = PlaceInWindow();
  SDL_WarpMouseInWindow(window_,
                        static_cast<int>(std::lround(shown.left + pixel_x * shown.scale_x)),
                        static_cast<int>(std::lround(shown.top + pixel_y * shown.scale_y)));
}

SDL_DisplayMode SdlBackend::DesktopMode() const {
  SDL_DisplayMode mode{0, 0, 0, 0, nullptr};
  if (!sdl_running_ || SDL_GetDesktopDisplayMode(0, &mode) != 0) return SDL_DisplayMode{};
  return mode;
}

void SdlBackend::ShowMessage(const std::string& title, const std::string& text) {
  SDL_Window* parent = open_ ? window_ : nullptr;
  if (!sdl_running_ ||
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), parent) != 0) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
  }
}

void SdlBackend::OpenAudio() {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // silent without a device
  SDL_AudioSpec wanted{};
  wanted.freq = kPreferredAudioRate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = MixIntoDevice;
  SDL_AudioSpec obtained{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  // Without a device the subsystem stays up: shutting it down waits out the
  // audio thread's poll (about 100 ms); SDL_Quit takes it down at the end.
  if (audio_ == 0) return;
  audio_rate_ = obtained.freq;
  SDL_PauseAudioDevice(audio_, 0);
}

void SdlBackend::Shutdown() {
  if (!sdl_running_) return;
  KeepLibrariesForLeakReports();
  if (audio_ != 0) {
    SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    audio_rate_ = 0;
  }
  pads_.CloseAll();
  if (context_ != nullptr) {
    SDL_GL_MakeCurrent(window_, context_);
    reader_.Shutdown();
    renderer_.Shutdown();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }
  if (window_ != nullptr) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  open_ = false;
  SDL_Quit();
  sdl_running_ = false;
}

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() {
  std::string reason;
  if (!StartVideo(reason)) {
    ReportNoDisplay(reason);
    SDL_Quit();
    std::exit(1);
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && std::string(driver) == "x11") sdl::EndProgramWhenTheDisplayIsLost();
  // Without pad support the game still runs, on mouse and keyboard.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK);
  return std::make_unique<SdlBackend>();
}

}  // namespace platform
