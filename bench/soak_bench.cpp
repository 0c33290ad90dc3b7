// soak_bench.cpp -- the soak run for 1,000,000 frames once: the real frame
// loop on the headless backend under random input, the game's invariants
// checked every frame. Reports frames per second and the broken invariants.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "../tests/game/soak.h"

namespace {

constexpr int kFrames = 1'000'000;

void BM_SoakMillionFrames(benchmark::State& state) {
  // Space saves screenshots: keep them out of the shared temporary folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tumblex-soak-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  setenv("TMPDIR", folder.c_str(), 1);
  soak::Report report;
  for (auto _ : state) {
    auto backend = std::make_unique<platform::HeadlessBackend>(1920, 1080);
    platform::HeadlessBackend& headless = *backend;
    platform::UseBackend(std::move(backend));
    RegisterPictures();
    soak::Run run(20261216, kFrames, 0xFFF00000u);
    report = run.Play(headless);
  }
  std::filesystem::remove_all(folder);
  state.counters["frames_per_s"] =
      benchmark::Counter(static_cast<double>(report.frames), benchmark::Counter::kIsRate);
  state.counters["levels"] = report.levels;
  state.counters["runs"] = report.runs;
  state.counters["most_shots"] = report.most_shots;
  state.counters["most_blocks"] = report.most_blocks;
  state.counters["violations"] = static_cast<double>(report.violations.size());
  for (const std::string& violation : report.violations) {
    std::fprintf(stderr, "invariant broken: %s\n", violation.c_str());
  }
}

}  // namespace

BENCHMARK(BM_SoakMillionFrames)->Iterations(1)->Unit(benchmark::kSecond);
