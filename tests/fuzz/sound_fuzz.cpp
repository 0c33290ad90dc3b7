// sound_fuzz.cpp -- the sound loader on arbitrary bytes: whatever it is
// given, it returns whole stereo frames of finite samples within the caps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/vorbis_decoder.h"

namespace {

constexpr int kDeviceRate = 48000;

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "sound_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::SampleBuffer samples =
      platform::DecodeOggVorbis(std::span<const std::uint8_t>(data, size), kDeviceRate);
  Require(samples.size() % 2 == 0, "half a frame");
  Require(samples.size() / 2 <= static_cast<std::size_t>(platform::kMaxSoundSeconds) * kDeviceRate,
          "longer than a sound may last");
  for (const float sample : samples)
    Require(std::isfinite(sample), "a sample that is not a number");
  return 0;
}
