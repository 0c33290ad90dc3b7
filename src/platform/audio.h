// audio.h -- the sound and channel records behind SoundRef and ChannelRef,
// and the mixer the audio device plays.
#pragma once

#include <cstddef>
#include <future>
#include <memory>

#include "platform/mixer.h"
#include "platform/platform.h"

// A sound decoded once, from its load on, to the device's format:
// interleaved stereo float frames at the device's rate (44100 Hz without a
// device). A sound that could not be read has no frames and plays nothing.
class TSound {
 public:
  using Samples = std::shared_ptr<const platform::SampleBuffer>;

  TSound() = default;
  TSound(platform::SampleBuffer samples, int rate) : TSound(Ready(std::move(samples)), rate) {}
  // Samples still being decoded: the first read of them waits for the decoder.
  TSound(std::shared_future<Samples> samples, int rate)
      : samples_(std::move(samples)), rate_(rate) {}

  // Shared with every voice playing it, so a sound dropped by the game
  // still plays to its end.
  const Samples& samples() const {
    static const Samples none;
    return samples_.valid() ? samples_.get() : none;
  }
  std::size_t frames() const { return samples() ? samples()->size() / 2 : 0; }
  int rate() const { return rate_; }

 private:
  static std::shared_future<Samples> Ready(platform::SampleBuffer samples) {
    std::promise<Samples> decoded;
    decoded.set_value(std::make_shared<const platform::SampleBuffer>(std::move(samples)));
    return decoded.get_future().share();
  }

  std::shared_future<Samples> samples_;
  int rate_ = 0;
};

// A sound cued for playing. Volume and pan may be changed until it starts;
// from then on the voice keeps the ones it started with.
class TChannel {
 public:
  explicit TChannel(SoundRef sound) : sound_(std::move(sound)) {}

  const SoundRef& sound() const { return sound_; }
  float volume() const { return volume_; }
  float pan() const { return pan_; }
  bool started() const { return started_; }
  platform::Mixer::VoiceId voice() const { return voice_; }

  void set_volume(float volume) { volume_ = volume; }
  void set_pan(float pan) { pan_ = pan; }
  // Back to paused with another sound, as PrepareSound does with a channel.
  void Cue(SoundRef sound) {
    sound_ = std::move(sound);
    started_ = false;
    voice_ = platform::Mixer::kNoVoice;
  }
  void MarkStarted(platform::Mixer::VoiceId voice) {
    started_ = true;
    voice_ = voice;
  }

 private:
  SoundRef sound_;
  float volume_ = 1.0f;
  float pan_ = 0.0f;
  bool started_ = false;
  platform::Mixer::VoiceId voice_ = platform::Mixer::kNoVoice;
};

namespace platform {

// The mixer MixAudio plays. Change it only between LockAudio and
// UnlockAudio while a device is open; tests read it directly.
Mixer& AudioMixer();

}  // namespace platform
