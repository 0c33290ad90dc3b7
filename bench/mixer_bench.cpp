// mixer_bench.cpp -- the mixer's cost per second of output at 1, 64 and
// 2,000 voices, the share of clipped samples when hit sounds pile up, and
// the time a sound file takes to load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/mixer.h"
#include "platform/vorbis_decoder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kDeviceFrames = 1024;  // what the audio device asks for at a time
constexpr float kGameVolume = 0.5f;

const std::shared_ptr<const platform::SampleBuffer>& HitSound() {
  static const auto hit =
      std::make_shared<const platform::SampleBuffer>(platform::DecodeOggVorbisFile(
          std::string(TUMBLEX_SOURCE_DIR) + "/sounds/set1/hit.ogg", kRate));
  return hit;
}

// Pans spread evenly across the screen, as blocks are.
float SpreadPan(int voice, int voices) {
  return voices == 1
             ? 0.0f
             : -1.0f + 2.0f * static_cast<float>(voice % voices) / static_cast<float>(voices - 1);
}

struct Loudness {
  std::size_t samples = 0;
  std::size_t clipped = 0;  // at or beyond full scale
  float peak = 0.0f;

  void Add(const std::vector<float>& out) {
    samples += out.size();
    for (const float s : out) {
      clipped += std::fabs(s) >= 1.0f ? 1 : 0;
      peak = std::max(peak, std::fabs(s));
    }
  }

  void Report(benchmark::State& state) const {
    state.counters["clipped_pct"] = 100.0 * static_cast<double>(clipped) /
                                    static_cast<double>(std::max<std::size_t>(samples, 1));
    state.counters["peak"] = peak;
  }
};

// Keeps `voices` hit sounds playing, each buffer topping the count back up,
// with the starts spread over the sound's length first so they stay spread.
class BusyMixer {
 public:
  explicit BusyMixer(int voices) : voices_(voices), out_(2 * kDeviceFrames) {
    const std::size_t blocks = HitSound()->size() / 2 / kDeviceFrames + 1;
    for (std::size_t block = 1; block <= blocks; ++block) {
      const auto due = static_cast<std::size_t>(voices) * block / blocks;
      while (mixer_.playing() < due) StartOne();
      mixer_.Mix(out_.data(), kDeviceFrames);
    }
  }

  // One device buffer: top up, then mix.
  const std::vector<float>& Buffer() {
    while (mixer_.playing() < static_cast<std::size_t>(voices_)) StartOne();
    mixer_.Mix(out_.data(), kDeviceFrames);
    return out_;
  }

 private:
  void StartOne() { mixer_.Start(HitSound(), kGameVolume, SpreadPan(started_++, voices_)); }

  platform::Mixer mixer_;
  int voices_;
  int started_ = 0;
  std::vector<float> out_;
};

// One second of output (44,100 frames, in device-sized buffers) with the
// given number of voices playing all the while. Time per iteration is the
// cost of that second.
void BM_MixOneSecond(benchmark::State& state) {
  BusyMixer mixer(static_cast<int>(state.range(0)));
  Loudness loudness;
  constexpr int kBuffers = (kRate + kDeviceFrames - 1) / kDeviceFrames;
  for (auto _ : state) {
    for (int i = 0; i < kBuffers; ++i) {
      benchmark::DoNotOptimize(mixer.Buffer().data());
    }
    state.PauseTiming();
    for (int i = 0; i < kBuffers; ++i) loudness.Add(mixer.Buffer());
    state.ResumeTiming();
  }
  loudness.Report(state);
  state.counters["voices"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MixOneSecond)->Arg(1)->Arg(64)->Arg(2000)->Unit(benchmark::kMillisecond);

// Hit sounds at the game's volume started in the same frame, as when a shot
// crosses several blocks at once, mixed to their end: range(0) voices,
// range(1) 0 for all at the centre, 1 for pans spread across the screen.
void BM_OverlappingHits(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const bool spread = state.range(1) != 0;
  Loudness loudness;
  for (auto _ : state) {
    platform::Mixer mixer;
    for (int i = 0; i < voices; ++i)
      mixer.Start(HitSound(), kGameVolume, spread ? SpreadPan(i, voices) : 0.0f);
    std::vector<float> out(2 * kDeviceFrames);
    Loudness pass;
    // Until the last voice and what the limiter holds are out.
    for (int quiet = 0; quiet < 2; quiet = mixer.playing() == 0 ? quiet + 1 : 0) {
      mixer.Mix(out.data(), kDeviceFrames);
      pass.Add(out);
    }
    loudness = pass;
  }
  loudness.Report(state);
}
BENCHMARK(BM_OverlappingHits)
    ->ArgsProduct({{4, 8, 500}, {0, 1}})
    ->ArgNames({"voices", "spread"})
    ->Unit(benchmark::kMillisecond);

// Loading one sound file to the device's rate: a game sound, and 1.5 s of
// 8 channels at 192 kHz (cut by the decoding-work cap). TUMBLEX_BENCH_SOUND
// names one more file to time, such as a long one made with sox.
void BM_LoadSound(benchmark::State& state, const std::string& path) {
  std::size_t frames = 0;
  for (auto _ : state) {
    const platform::SampleBuffer samples = platform::DecodeOggVorbisFile(path, kRate);
    frames = samples.size() / 2;
    benchmark::DoNotOptimize(samples.data());
  }
  state.counters["seconds_kept"] = static_cast<double>(frames) / kRate;
}
BENCHMARK_CAPTURE(BM_LoadSound, gameover,
                  std::string(TUMBLEX_SOURCE_DIR) + "/sounds/set1/gameover.ogg")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LoadSound, eight_channels_192k,
                  std::string(TUMBLEX_SOURCE_DIR) + "/tests/data/silence_8ch_192000.ogg")
    ->Unit(benchmark::kMillisecond);

const bool kNamedSoundRegistered = [] {
  if (const char* path = std::getenv("TUMBLEX_BENCH_SOUND")) {
    benchmark::RegisterBenchmark("BM_LoadSound/named", BM_LoadSound, std::string(path))
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
