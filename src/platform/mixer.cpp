// mixer.cpp -- sums the playing voices into the device's stereo buffer.
#include "platform/mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

namespace {

// NaN becomes the low end, so a bad argument gives silence or the left side,
// never a NaN in the output.
float ClampOrLow(float value, float low, float high) {
  if (!(value >= low)) return low;
  return std::min(value, high);
}

}  // namespace

StereoGains PanGains(float volume, float pan) {
  const double level = ClampOrLow(volume, 0.0f, 1.0f);
  const double position = ClampOrLow(pan, -1.0f, 1.0f);
  constexpr double kQuarterPi = std::numbers::pi / 4.0;
  return {static_cast<float>(level * std::sin((1.0 - position) * kQuarterPi)),
          static_cast<float>(level * std::sin((1.0 + position) * kQuarterPi))};
}

Mixer::VoiceId Mixer::Start(std::shared_ptr<const SampleBuffer> samples, float volume,
                            float pan) {
  if (!samples || samples->size() < 2) return kNoVoice;
  const VoiceId id = next_id_++;
  voices_.push_back({id, std::move(samples), 0, PanGains(volume, pan)});
  return id;
}

void Mixer::Stop(VoiceId voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void Mixer::StopAll() { voices_.clear(); }

bool Mixer::IsPlaying(VoiceId voice) const {
  return std::any_of(voices_.begin(), voices_.end(),
                     [voice](const Voice& v) { return v.id == voice; });
}

void Mixer::AddVoice(Voice& voice, float* out, std::size_t frames) {
  const SampleBuffer& samples = *voice.samples;
  const std::size_t total = samples.size() / 2;
  const std::size_t count = std::min(frames, total - voice.next_frame);
  const float* in = samples.data() + 2 * voice.next_frame;
  for (std::size_t i = 0; i < count; ++i) {
    out[2 * i] += in[2 * i] * voice.gains.left;
    out[2 * i + 1] += in[2 * i + 1] * voice.gains.right;
  }
  voice.next_frame += count;
}

void Mixer::Mix(float* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  const auto frame_count = static_cast<std::size_t>(frames);
  std::fill(out, out + 2 * frame_count, 0.0f);
  for (Voice& voice : voices_) AddVoice(voice, out, frame_count);
  std::erase_if(voices_, [](const Voice& v) { return v.next_frame >= v.samples->size() / 2; });
  std::for_each(out, out + 2 * frame_count, [](float& s) { s = std::clamp(s, -1.0f, 1.0f); });
}

}  // namespace platform
