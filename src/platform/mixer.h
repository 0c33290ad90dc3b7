// mixer.h -- our small software mixer: any number of voices over shared
// sample buffers, each with a volume and pan fixed when it starts.
#pragma once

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

class Mixer {
 public:
  using VoiceId = std::uint64_t;  // 0: no voice
  static constexpr VoiceId kNoVoice = 0;

  // Starts playing the samples from their first frame. Returns kNoVoice, and
  // plays nothing, for null or empty samples.
  VoiceId Start(std::shared_ptr<const SampleBuffer> samples, float volume, float pan);
  // Drops the voice; nothing happens when it has already ended.
  void Stop(VoiceId voice);
  void StopAll();

  // Writes `frames` stereo frames to out: the sum of every playing voice,
  // clipped to -1..1. A voice that reaches its end is dropped.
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
  VoiceId next_id_ = 1;
};

}  // namespace platform
