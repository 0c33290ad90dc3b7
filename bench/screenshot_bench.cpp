// screenshot_bench.cpp -- how long a 1920 by 1080 screenshot holds up the
// game's thread (GrabPixmap, then SavePng at compression 0), how long it
// takes to be on disk, and the longest frame around one in a game-like loop.
// The real backend's cases need an X server (DISPLAY).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/startup.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/image.h"
#include "platform/pixmap.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::string ShotPath() {
  return (std::filesystem::temp_directory_path() /
          ("tumblex-bench-" + std::to_string(getpid()) + ".png"))
      .string();
}

platform::Rgba8Image Noise() {
  platform::Rgba8Image image{kWidth, kHeight, {}};
  image.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
  std::uint32_t state = 1;
  for (std::uint8_t& byte : image.pixels) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

bool UseHeadless() {
  auto backend = std::make_unique<platform::HeadlessBackend>();
  backend->SetBackBuffer(Noise());
  platform::UseBackend(std::move(backend));
  return true;
}

// A 1920 by 1080 window of the real backend, drawn once; false without X.
bool UseSdlWindow() {
  if (std::getenv("DISPLAY") == nullptr) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
  platform::UseBackend(platform::MakeSdlBackend());
  if (OpenDisplay(kWidth, kHeight, 0, 60, 0) != 1) return false;
  SetClearColor(30, 60, 90);
  Cls();
  SetColor(200, 120, 40);
  DrawRect(100, 100, 800, 600);
  Flip(0);
  return true;
}

// The game's thread: the grab and the call to SavePng. With the write in
// the background, it is waited for outside the timing (so a fixed count of
// rounds: the benchmark's own count would run on for minutes).
void Freeze(benchmark::State& state) {
  const std::string path = ShotPath();
  for (auto _ : state) {
    const PixmapRef picture = GrabPixmap(0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(SavePng(picture, path, 0));
    state.PauseTiming();
    platform::FinishSaves();
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
}

// From the key press to the file in place.
void OnDisk(benchmark::State& state) {
  const std::string path = ShotPath();
  for (auto _ : state) {
    const PixmapRef picture = GrabPixmap(0, 0, kWidth, kHeight);
    benchmark::DoNotOptimize(SavePng(picture, path, 0));
    platform::FinishSaves();
  }
  std::filesystem::remove(path);
}

// SavePng alone, on a picture grabbed before.
void BM_SavePngCall(benchmark::State& state) {
  UseHeadless();
  const std::string path = ShotPath();
  const PixmapRef picture = GrabPixmap(0, 0, kWidth, kHeight);
  for (auto _ : state) {
    benchmark::DoNotOptimize(SavePng(picture, path, 0));
    state.PauseTiming();
    platform::FinishSaves();
    state.ResumeTiming();
  }
  std::filesystem::remove(path);
}
void BM_HeadlessFreeze(benchmark::State& state) {
  UseHeadless();
  Freeze(state);
}
void BM_HeadlessOnDisk(benchmark::State& state) {
  UseHeadless();
  OnDisk(state);
}
void BM_SdlFreeze(benchmark::State& state) {
  if (!UseSdlWindow()) {
    state.SkipWithError("no X server (DISPLAY)");
    return;
  }
  Freeze(state);
}
void BM_SdlGrabOnly(benchmark::State& state) {
  if (!UseSdlWindow()) {
    state.SkipWithError("no X server (DISPLAY)");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(GrabPixmap(0, 0, kWidth, kHeight));
}

// Frames of the game's shape in its 1024 by 768 window: the backdrop
// magnified, 300 blocks, a line of text; the screenshot (the desktop's size)
// is taken at the start of one frame in every 40, as Space does in play.
// Each frame is timed from its start to the end of its Flip, unpaced.
void BM_SdlLongestFrameAroundSpace(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no X server (DISPLAY)");
    return;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
  platform::UseBackend(platform::MakeSdlBackend());
  const int desktop_width = DesktopWidth();
  const int desktop_height = DesktopHeight();
  if (OpenDisplay(1024, 768, 0, 60, 0) != 1) {
    state.SkipWithError("no window");
    return;
  }
  RegisterPictures();
  const ImageRef backdrop = LoadImage("incbin::gfx/land.png", IMAGE_FILTERED);
  const ImageRef block = LoadImage("incbin::gfx/block.png", IMAGE_FILTERED | IMAGE_MIPMAPPED);
  const std::string path = ShotPath();
  constexpr int kCycle = 40;  // frames from one screenshot to the next
  constexpr int kShotAt = 20;
  auto frame = [&](bool shot) {
    const auto start = std::chrono::steady_clock::now();
    if (shot) SavePng(GrabPixmap(0, 0, desktop_width, desktop_height), path, 0);
    SetLogicalSize(640.0f, 480.0f);
    SetClearColor(0, 0, 0);
    Cls();
    SetColor(64, 96, 180);
    DrawImage(backdrop, 0.0f, 0.0f);
    SetColor(200, 160, 120);
    SetScale(0.125f, 0.125f);
    for (int i = 0; i < 300; ++i) {
      DrawImage(block, static_cast<float>(16 + (i % 20) * 32),
                static_cast<float>(8 + (i / 20) * 16));
    }
    SetScale(1.0f, 1.0f);
    SetColor(255, 255, 255);
    DrawText("State: Playing", 20.0f, 20.0f);
    Flip(0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  for (int i = 0; i < kCycle; ++i) frame(i == kShotAt);  // warm: shaders, the buffer, the file
  platform::FinishSaves();
  std::vector<double> with_space;   // the frame that takes the screenshot
  std::vector<double> after_space;  // the two after it, where a late read would land
  std::vector<double> others;
  for (auto _ : state) {
    for (int i = 0; i < kCycle; ++i) {
      const double ms = frame(i == kShotAt);
      if (i == kShotAt) {
        with_space.push_back(ms);
      } else if (i == kShotAt + 1 || i == kShotAt + 2) {
        after_space.push_back(ms);
      } else {
        others.push_back(ms);
      }
    }
    state.PauseTiming();
    platform::FinishSaves();  // the next screenshot starts with the disk idle
    state.ResumeTiming();
  }
  auto at_share = [](std::vector<double> ms, double share) {
    std::sort(ms.begin(), ms.end());
    return ms[static_cast<std::size_t>(share * static_cast<double>(ms.size() - 1))];
  };
  state.counters["space_median_ms"] = at_share(with_space, 0.5);
  state.counters["space_longest_ms"] = at_share(with_space, 1.0);
  state.counters["after_median_ms"] = at_share(after_space, 0.5);
  state.counters["after_longest_ms"] = at_share(after_space, 1.0);
  state.counters["other_median_ms"] = at_share(others, 0.5);
  state.counters["other_p95_ms"] = at_share(others, 0.95);
  state.counters["other_longest_ms"] = at_share(others, 1.0);
  std::filesystem::remove(path);
  CloseDisplay();
}

}  // namespace

BENCHMARK(BM_SavePngCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_HeadlessFreeze)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_HeadlessOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdlFreeze)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SdlGrabOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdlLongestFrameAroundSpace)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(20);
