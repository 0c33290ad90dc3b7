// screenshot_bench.cpp -- how long a 1920 by 1080 screenshot holds up the
// game's thread (GrabPixmap, then SavePng at compression 0), and how long it
// takes to be on disk. The real backend's cases need an X server (DISPLAY).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

}  // namespace

BENCHMARK(BM_SavePngCall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_HeadlessFreeze)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);
BENCHMARK(BM_HeadlessOnDisk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SdlFreeze)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_SdlGrabOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
