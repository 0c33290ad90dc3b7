// sdl_flip_test.cpp -- Flip(1) under the X server: it holds 60 Hz whether or
// not the swaps wait for a vertical blank (Xvfb's do not), renders the frame
// before it sleeps, asks the server for events once a frame, and swaps no
// frame of black over black after the display opens. The calls
// into GL, SDL and the sleep are watched by wrapping them in this program;
// the figures it prints are measurements, not checks.
#include <SDL2/SDL_opengl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pacer.h"
#include "xvfb/sdl_test_support.h"

namespace {

// What the program did, in order, while watching.
struct Watch {
  bool on = false;
  std::string calls;  // 'f' glFlush, 's' a sleep, 'w' a swap, 'p' an event pump
  std::vector<std::int64_t> swap_nanoseconds;
  std::vector<std::int64_t> wake_lateness;  // ns past an absolute deadline
};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

void Note(char call) {
  if (TheWatch().on) TheWatch().calls += call;
}

template <typename F>
F* Next(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void glFlush() {
  static auto* next = Next<void()>("glFlush");
  Note('f');
  next();
}

void SDLCALL SDL_GL_SwapWindow(SDL_Window* window) {
  static auto* next = Next<void(SDL_Window*)>("SDL_GL_SwapWindow");
  const std::int64_t start = platform::MonotonicNanoseconds();
  next(window);
  if (!TheWatch().on) return;
  TheWatch().calls += 'w';
  TheWatch().swap_nanoseconds.push_back(platform::MonotonicNanoseconds() - start);
}

void SDLCALL SDL_PumpEvents() {
  static auto* next = Next<void()>("SDL_PumpEvents");
  Note('p');
  next();
}

int SDLCALL SDL_PollEvent(SDL_Event* event) {  // pumps when its queue is empty
  static auto* next = Next<int(SDL_Event*)>("SDL_PollEvent");
  Note('p');
  return next(event);
}

int nanosleep(const timespec* duration, timespec* left) {
  static auto* next = Next<int(const timespec*, timespec*)>("nanosleep");
  Note('s');
  return next(duration, left);
}

int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* left) {
  static auto* next =
      Next<int(clockid_t, int, const timespec*, timespec*)>("clock_nanosleep");
  Note('s');
  const int result = next(clock, flags, until, left);
  if (TheWatch().on && clock == CLOCK_MONOTONIC && (flags & TIMER_ABSTIME) != 0) {
    const std::int64_t deadline = until->tv_sec * 1'000'000'000LL + until->tv_nsec;
    TheWatch().wake_lateness.push_back(platform::MonotonicNanoseconds() - deadline);
  }
  return result;
}

}  // extern "C"

namespace xvfb_test {
namespace {

double Percentile(std::vector<std::int64_t> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
  return static_cast<double>(values[at]);
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A frame with enough blending that rendering it takes a few milliseconds.
void DrawBusyFrame(int frame) {
  Cls();
  SetBlend(BLEND_ALPHA);
  for (int i = 0; i < 100; ++i) {
    SetColor((i * 37) % 256, (i * 91) % 256, 200);
    SetAlpha(0.5f);
    DrawRect(static_cast<float>((frame + i * 13) % 900), static_cast<float>((i * 29) % 700),
             120.0f, 90.0f);
  }
  SetBlend(BLEND_SOLID);
  SetAlpha(1.0f);
}

// The game's frame: a Flip, then its polls of keys, mouse and pad.
void PollLikeAFrame() {
  for (int i = 0; i < 4; ++i) {
    KeyPressCount(KEY_P);
    KeyDown(KEY_MINUS);
    MousePressCount(MOUSE_LEFT);
    PointerX();
    JoystickDown(0, 0);
    AppTerminate();
  }
}

class SdlFlip : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
    ResetDrawing();
    SetClearColor(0, 0, 32);
    Cls();
    Flip(1);  // the first frame with something in it starts the schedule
    SetClearColor(0, 0, 0);
    TheWatch() = Watch{};
  }
  void TearDown() override {
    TheWatch().on = false;
    CloseDisplay();
  }
};

TEST_F(SdlFlip, HoldsSixtyFramesASecond) {
  const std::int32_t start = Milliseconds();
  const double cpu_start = CpuSeconds();
  TheWatch().on = true;
  int frames = 0;
  std::int32_t elapsed = 0;
  std::vector<std::int64_t> returns;
  while (elapsed < 2000) {
    Cls();
    SetColor(255, 255, 255);
    DrawRect(static_cast<float>(frames % 1000), 100.0f, 24.0f, 24.0f);
    Flip(1);
    returns.push_back(platform::MonotonicNanoseconds());
    ++frames;
    elapsed = Milliseconds() - start;
  }
  TheWatch().on = false;
  const double per_second = frames * 1000.0 / elapsed;
  std::vector<std::int64_t> off_period;
  for (std::size_t i = 1; i < returns.size(); ++i) {
    const std::int64_t gap = returns[i] - returns[i - 1];
    off_period.push_back(gap > 16'666'667 ? gap - 16'666'667 : 16'666'667 - gap);
  }
  std::printf("Flip(1) showed %d frames in %d ms: %.1f frames a second, %.1f %% of a core\n",
              frames, elapsed, per_second, 100.0 * (CpuSeconds() - cpu_start) * 1000.0 / elapsed);
  std::printf("frame-to-frame distance from 16.667 ms: median %.0f us, 99th %.0f us, max %.0f us\n",
              Percentile(off_period, 0.5) / 1e3, Percentile(off_period, 0.99) / 1e3,
              Percentile(off_period, 1.0) / 1e3);
  std::printf("wake-up past the deadline (%zu sleeps): median %.0f us, 99th %.0f us, max %.0f us\n",
              TheWatch().wake_lateness.size(), Percentile(TheWatch().wake_lateness, 0.5) / 1e3,
              Percentile(TheWatch().wake_lateness, 0.99) / 1e3,
              Percentile(TheWatch().wake_lateness, 1.0) / 1e3);
  RecordProperty("frames_per_second", static_cast<int>(per_second + 0.5));
  // Far outside only: a loaded machine may drop a frame or two.
  EXPECT_GE(per_second, 50.0);
  EXPECT_LE(per_second, 70.0);
}

// Every frame is flushed to GL before the pacer sleeps, and the swap follows
// the sleep: the frame renders while the program waits, not after it.
TEST_F(SdlFlip, RendersTheFrameBeforeSleeping) {
  TheWatch().on = true;
  for (int frame = 0; frame < 60; ++frame) {
    DrawBusyFrame(frame);
    Flip(1);
  }
  TheWatch().on = false;
  const std::string& calls = TheWatch().calls;
  int slept_frames = 0;
  std::size_t frame_start = 0;
  for (std::size_t swap = calls.find('w'); swap != std::string::npos;
       frame_start = swap + 1, swap = calls.find('w', frame_start)) {
    const std::string frame = calls.substr(frame_start, swap - frame_start);
    // The pacer's sleep is the frame's last; a loaded system may add others.
    const std::size_t sleep = frame.rfind('s');
    if (sleep == std::string::npos) continue;  // late: no sleep to render in
    ++slept_frames;
    EXPECT_NE(frame.rfind('f', sleep), std::string::npos) << "frame calls: " << frame;
  }
  EXPECT_GE(slept_frames, 30) << calls;
  std::printf("swap call over %zu frames: median %.2f ms, 90th %.2f ms\n",
              TheWatch().swap_nanoseconds.size(),
              Percentile(TheWatch().swap_nanoseconds, 0.5) / 1e6,
              Percentile(TheWatch().swap_nanoseconds, 0.9) / 1e6);
}

// After one late frame, the frames that follow: shown a whole number of
// periods after the frame before, never a burst of short ones.
TEST_F(SdlFlip, FramesAfterALateFrame) {
  for (const int late_ms : {40, 49}) {
    for (int frame = 0; frame < 10; ++frame) Flip(1);
    std::int64_t previous = platform::MonotonicNanoseconds();
    Delay(late_ms);
    std::string gaps;
    for (int frame = 0; frame < 5; ++frame) {
      Flip(1);
      const std::int64_t now = platform::MonotonicNanoseconds();
      char gap[16];
      std::snprintf(gap, sizeof gap, " %.1f", static_cast<double>(now - previous) / 1e6);
      gaps += gap;
      previous = now;
    }
    std::printf("a %d ms frame, then frames ms apart:%s\n", late_ms, gaps.c_str());
  }
}

// The server is asked for events at the Flip only, however often the frame
// polls; polls with no Flip for a while (the pause loop) still ask.
TEST_F(SdlFlip, AsksForEventsOnceAFrame) {
  constexpr int kFrames = 30;
  TheWatch().on = true;
  std::int64_t polling = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    Flip(1);
    const std::int64_t start = platform::MonotonicNanoseconds();
    PollLikeAFrame();
    polling += platform::MonotonicNanoseconds() - start;
  }
  const auto pumps = std::count(TheWatch().calls.begin(), TheWatch().calls.end(), 'p');
  std::printf("event pumps: %.1f a frame of 24 polls, the polls after a Flip taking %.1f us\n",
              static_cast<double>(pumps) / kFrames, static_cast<double>(polling) / kFrames / 1e3);
  // A poll preempted for a few milliseconds may pump once more.
  EXPECT_GE(pumps, kFrames);
  EXPECT_LE(pumps, kFrames + kFrames / 2);
  TheWatch().calls.clear();
  for (int frame = 0; frame < 5; ++frame) Flip(0);  // unpaced: every one pumps
  EXPECT_EQ(std::count(TheWatch().calls.begin(), TheWatch().calls.end(), 'p'), 5);
  for (int pass = 0; pass < 3; ++pass) {
    TheWatch().calls.clear();
    Delay(100);
    KeyPressCount(KEY_P);
    EXPECT_EQ(std::count(TheWatch().calls.begin(), TheWatch().calls.end(), 'p'), 1)
        << "pause pass " << pass;
  }
  TheWatch().on = false;
}

// Right after the display opens both its buffers are black: frames that only
// clear to black show nothing new and are not swapped, though the events are
// still asked for at each; the first frame with something in it is swapped.
TEST(SdlFirstFrames, BlackOverBlackIsNotSwapped) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  ResetDrawing();
  SetClearColor(0, 0, 0);
  TheWatch() = Watch{};
  TheWatch().on = true;
  for (int frame = 0; frame < 3; ++frame) {
    Cls();
    Flip(1);
  }
  const std::string blank_frames = TheWatch().calls;
  SetClearColor(0, 0, 64);
  Cls();
  Flip(1);
  TheWatch().on = false;
  EXPECT_EQ(std::count(blank_frames.begin(), blank_frames.end(), 'w'), 0) << blank_frames;
  EXPECT_EQ(std::count(blank_frames.begin(), blank_frames.end(), 'p'), 3) << blank_frames;
  EXPECT_EQ(std::count(TheWatch().calls.begin(), TheWatch().calls.end(), 'w'), 1)
      << TheWatch().calls;
  CloseDisplay();
}

}  // namespace
}  // namespace xvfb_test
