// mixer.h -- our small software mixer: any number of voices over shared
// sample buffers, each with a volume and pan fixed when it starts, summed
// through a look-ahead limiter.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Interleaved stereo float frames (left, right, left, right, ...).
using SampleBuffer = std::vector<float>;

struct StereoGains {
  float left = 0.0f;
  float right = 0.0f;
};

// Constant-power pan law, with volume and pan clamped to 0..1 and -1..1:
//   left  = volume * sin((1 - pan) * pi / 4)
//   right = volume * sin((1 + pan) * pi / 4)
// formed in double precision and rounded to float once. So pan -1 gives
// (volume, 0), pan 0 gives volume * 0.70710678 on both sides and pan 1 gives
// (0, volume): the loudness stays the same as a sound moves across. On a
// stereo source each gain scales its own side (a balance control).
StereoGains PanGains(float volume, float pan);

// A look-ahead peak limiter for the summed stereo mix. Both sides get the
// same gain, so a limited mix keeps its stereo picture and every voice in
// it. The gain falls along a smooth ramp that ends before the peak that
// needs it arrives, and climbs back slowly once the peaks have passed:
// no sample leaves -kCeiling..kCeiling. A mix whose samples all stay within
// the ceiling (any one game sound on its own, up to full volume) comes out
// sample for sample the same, kDelayFrames later: it is never pumped.
class Limiter {
 public:
  static constexpr float kCeiling = 0.89125094f;  // -1 dBFS
  static constexpr int kLookaheadFrames = 64;     // about 1.4 ms at 44.1 kHz
  static constexpr int kDelayFrames = kLookaheadFrames - 1;
  // After the peaks have passed, the gain closes 1/kReleaseFrames of what it
  // lacks to 1 each frame (a time constant of about 93 ms at 44.1 kHz).
  static constexpr int kReleaseFrames = 4096;

  Limiter() { Reset(); }

  // Limits `count` interleaved stereo frames in place: each gets the input
  // of kDelayFrames earlier, scaled. A frame that is not a number, or too
  // loud to scale, is treated as silence.
  void Process(float* frames, std::size_t count);
  // Silence in the delay line and the gain back at 1.
  void Reset();

 private:
  // The gain a frame of this peak needs, eased by the slow release.
  float ReleasedGain(float peak);
  // The smallest released gain of the last kLookaheadFrames frames.
  float WindowMinimum(float gain);
  // The mean of the last kLookaheadFrames window minima: the applied gain.
  float Smoothed(float minimum);

  static constexpr std::size_t kWindow = kLookaheadFrames;
  std::array<float, 2 * kDelayFrames> delay_{};
  std::size_t delay_at_ = 0;
  std::array<float, kWindow> minima_{};
  std::array<float, kWindow> wedge_gain_{};
  std::array<std::uint64_t, kWindow> wedge_frame_{};
  std::size_t wedge_front_ = 0;
  std::size_t wedge_size_ = 0;
  double release_ = 1.0;
  double minima_sum_ = 0.0;
  std::uint64_t frame_ = 0;
};

class Mixer {
 public:
  using VoiceId = std::uint64_t;  // 0: no voice
  static constexpr VoiceId kNoVoice = 0;
  static constexpr int kDelayFrames = Limiter::kDelayFrames;

  // Starts playing the samples from their first frame. Returns kNoVoice, and
  // plays nothing, for null or empty samples.
  VoiceId Start(std::shared_ptr<const SampleBuffer> samples, float volume, float pan);
  // Drops the voice; nothing happens when it has already ended.
  void Stop(VoiceId voice);
  // Drops every voice and silences what the limiter still holds.
  void StopAll();

  // Writes `frames` stereo frames to out: the sum of every playing voice,
  // through the limiter (so kDelayFrames late). A voice that reaches its
  // end is dropped; its last frames still leave the limiter.
  void Mix(float* out, int frames);

  std::size_t playing() const { return voices_.size(); }
  bool IsPlaying(VoiceId voice) const;

 private:
  struct Voice {
    VoiceId id = kNoVoice;
    std::shared_ptr<const SampleBuffer> samples;
    std::size_t next_frame = 0;
    StereoGains gains;
  };

  // Adds up to `frames` frames of the voice to out and moves it on.
  static void AddVoice(Voice& voice, float* out, std::size_t frames);

  std::vector<Voice> voices_;
  Limiter limiter_;
  VoiceId next_id_ = 1;
};

}  // namespace platform
