// mixer.cpp -- sums the playing voices into the device's stereo buffer and
// limits the sum.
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

// Louder frames than this are no sound: a gain small enough for them would
// no longer add up exactly over the limiter's window.
constexpr float kLoudestLimited = 1048576.0f;

}  // namespace

void Limiter::Reset() {
  delay_.fill(0.0f);
  delay_at_ = 0;
  minima_.fill(1.0f);
  minima_sum_ = static_cast<double>(kWindow);
  wedge_front_ = 0;
  wedge_size_ = 0;
  release_ = 1.0;
  frame_ = 0;
}

float Limiter::ReleasedGain(float peak) {
  float needed = 1.0f;
  if (peak > kCeiling) {
    needed = kCeiling / peak;
    if (needed * peak > kCeiling) needed = std::nextafter(needed, 0.0f);
  }
  // In double precision the release stops short of 1 by less than a float
  // can tell, so the gain given out comes back to exactly 1.
  release_ += (1.0 - release_) / kReleaseFrames;
  release_ = std::min(release_, static_cast<double>(needed));
  return static_cast<float>(release_);
}

// A monotonic wedge: the gains still in the window, each smaller than the
// ones before it, so the front is the minimum.
float Limiter::WindowMinimum(float gain) {
  if (wedge_size_ > 0 && wedge_frame_[wedge_front_] + kWindow <= frame_) {
    wedge_front_ = (wedge_front_ + 1) % kWindow;
    --wedge_size_;
  }
  while (wedge_size_ > 0 && wedge_gain_[(wedge_front_ + wedge_size_ - 1) % kWindow] >= gain) {
    --wedge_size_;
  }
  const std::size_t back = (wedge_front_ + wedge_size_) % kWindow;
  wedge_gain_[back] = gain;
  wedge_frame_[back] = frame_;
  ++wedge_size_;
  return wedge_gain_[wedge_front_];
}

// Every minimum in the window is at most the gain the frame now leaving the
// delay line needs, so their mean is too. Gains are floats no smaller than
// kCeiling / kLoudestLimited, so the running sum stays exact.
float Limiter::Smoothed(float minimum) {
  const std::size_t slot = frame_ % kWindow;
  minima_sum_ += static_cast<double>(minimum) - static_cast<double>(minima_[slot]);
  minima_[slot] = minimum;
  return static_cast<float>(minima_sum_ / static_cast<double>(kWindow));
}

void Limiter::Process(float* frames, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    float left = frames[2 * i];
    float right = frames[2 * i + 1];
    float peak = std::max(std::fabs(left), std::fabs(right));
    if (!(peak <= kLoudestLimited)) left = right = peak = 0.0f;  // NaN fails too
    const float gain = Smoothed(WindowMinimum(ReleasedGain(peak)));
    float* held = delay_.data() + 2 * delay_at_;
    frames[2 * i] = held[0] * gain;
    frames[2 * i + 1] = held[1] * gain;
    held[0] = left;
    held[1] = right;
    delay_at_ = delay_at_ + 1 == kDelayFrames ? 0 : delay_at_ + 1;
    ++frame_;
  }
}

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

void Mixer::StopAll() {
  voices_.clear();
  limiter_.Reset();
}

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
  limiter_.Process(out, frame_count);
}

}  // namespace platform
