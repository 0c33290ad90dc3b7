// flip_bench.cpp -- Flip(1) on the real backend under an X server: the frame
// rate it holds whether or not the swaps wait for a vertical blank (Xvfb's do
// not), how evenly the frames come, how late the pacer wakes, how long a
// swap takes, the frames after a late one, and how often the frame's polls
// ask the server for events. The calls are watched by wrapping them here.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/xvfb/sdl_call_watch.h"
#include "../tests/xvfb/sdl_real_backend.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

using call_watch::TheWatch;

constexpr double kPeriodNs = 1e9 / 60.0;

// The window open and the schedule started; false (the run skipped) without one.
bool OpenWindow(benchmark::State& state) {
  if (!xvfb_test::StartSdlBackend() || OpenDisplay(1024, 768, 0, 60, 0) != 1) {
    state.SkipWithError("no X server to open a window on (DISPLAY)");
    return false;
  }
  SetClearColor(0, 0, 32);
  Cls();
  Flip(1);  // the first frame with something in it starts the schedule
  SetClearColor(0, 0, 0);
  TheWatch() = call_watch::Watch{};
  return true;
}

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

long Count(char call) { return std::count(TheWatch().calls.begin(), TheWatch().calls.end(), call); }

// One paced frame an iteration, with the game's polls after it: frames a
// second, a core's share, the distance of each frame from 16.667 ms after the
// one before, the pacer's wake-up past its deadline, and pumps a frame.
void BM_PacedFrames(benchmark::State& state) {
  if (!OpenWindow(state)) return;
  std::vector<std::int64_t> returns;
  const double cpu_start = CpuSeconds();
  const std::int64_t start = platform::MonotonicNanoseconds();
  TheWatch().on = true;
  int frame = 0;
  for (auto _ : state) {
    Cls();
    SetColor(255, 255, 255);
    DrawRect(static_cast<float>(frame++ % 1000), 100.0f, 24.0f, 24.0f);
    Flip(1);
    returns.push_back(platform::MonotonicNanoseconds());
    xvfb_test::PollLikeAFrame();
  }
  TheWatch().on = false;
  const double seconds = static_cast<double>(platform::MonotonicNanoseconds() - start) / 1e9;
  std::vector<std::int64_t> off_period;
  for (std::size_t i = 1; i < returns.size(); ++i) {
    const double gap = static_cast<double>(returns[i] - returns[i - 1]);
    off_period.push_back(static_cast<std::int64_t>(gap > kPeriodNs ? gap - kPeriodNs : kPeriodNs - gap));
  }
  const auto frames = static_cast<double>(returns.size());
  state.counters["frames_per_s"] = frames / seconds;
  state.counters["core_percent"] = 100.0 * (CpuSeconds() - cpu_start) / seconds;
  state.counters["off_period_median_us"] = Percentile(off_period, 0.5) / 1e3;
  state.counters["off_period_p99_us"] = Percentile(off_period, 0.99) / 1e3;
  state.counters["off_period_max_us"] = Percentile(off_period, 1.0) / 1e3;
  state.counters["wake_late_median_us"] = Percentile(TheWatch().wake_lateness, 0.5) / 1e3;
  state.counters["wake_late_p99_us"] = Percentile(TheWatch().wake_lateness, 0.99) / 1e3;
  state.counters["pumps_per_frame"] = static_cast<double>(Count('p')) / frames;
  CloseDisplay();
}

// A busy frame an iteration: how long the swap call takes, and the share of
// frames that had a sleep to render in.
void BM_BusyFrames(benchmark::State& state) {
  if (!OpenWindow(state)) return;
  TheWatch().on = true;
  int frame = 0;
  int slept = 0;
  std::size_t frame_start = 0;
  for (auto _ : state) {
    xvfb_test::DrawBusyFrame(frame++);
    Flip(1);
    const std::string& calls = TheWatch().calls;
    const std::size_t swap = calls.find('w', frame_start);
    if (swap != std::string::npos) {
      if (calls.substr(frame_start, swap - frame_start).find('s') != std::string::npos) ++slept;
      frame_start = swap + 1;
    }
  }
  TheWatch().on = false;
  state.counters["swap_median_ms"] = Percentile(TheWatch().swap_nanoseconds, 0.5) / 1e6;
  state.counters["swap_p90_ms"] = Percentile(TheWatch().swap_nanoseconds, 0.9) / 1e6;
  state.counters["slept_percent"] = 100.0 * slept / std::max(1, frame);
  CloseDisplay();
}

// After one late frame (the argument: its length in ms), the five frames
// that follow, each its distance from the one before: a whole number of
// periods, never a burst of short ones.
void BM_FramesAfterALateFrame(benchmark::State& state) {
  if (!OpenWindow(state)) return;
  const auto late_ms = static_cast<int>(state.range(0));
  std::vector<double> gaps(5, 0.0);
  for (auto _ : state) {
    for (int frame = 0; frame < 10; ++frame) Flip(1);
    std::int64_t previous = platform::MonotonicNanoseconds();
    Delay(late_ms);
    for (double& gap : gaps) {
      Flip(1);
      const std::int64_t now = platform::MonotonicNanoseconds();
      gap += static_cast<double>(now - previous) / 1e6;
      previous = now;
    }
  }
  const auto rounds = static_cast<double>(state.iterations());
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    state.counters["frame" + std::to_string(i + 1) + "_ms"] = gaps[i] / rounds;
  }
  CloseDisplay();
}

BENCHMARK(BM_PacedFrames)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BusyFrames)->Iterations(60)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FramesAfterALateFrame)->Arg(40)->Arg(49)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
