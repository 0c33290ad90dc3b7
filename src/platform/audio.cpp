// audio.cpp -- LoadSound, the channel calls and MixAudio, over our mixer.
#include "platform/audio.h"

#include <cstdint>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/core_state.h"
#include "platform/files.h"
#include "platform/vorbis_decoder.h"

namespace platform {

namespace {

struct AudioState {
  Mixer mixer;
  // The backend the playing voices were started for; a new backend starts
  // with silence.
  std::uint64_t backend_generation = 0;
};

// Never destroyed: the device's thread may still be mixing while the
// program ends, whichever way it ends.
AudioState& State() {
  static AudioState& state = *new AudioState;
  return state;
}

int DeviceRate() { return HasBackend() ? CurrentBackend().AudioRate() : 0; }

// Holds the device's callback off while the playing set changes.
class AudioLock {
 public:
  AudioLock() { CurrentBackend().LockAudio(); }
  ~AudioLock() { CurrentBackend().UnlockAudio(); }
  AudioLock(const AudioLock&) = delete;
  AudioLock& operator=(const AudioLock&) = delete;
};

void StopVoice(Mixer::VoiceId voice) {
  if (voice == Mixer::kNoVoice || DeviceRate() <= 0) return;
  AudioLock lock;
  State().mixer.Stop(voice);
}

Mixer::VoiceId StartVoice(const TSound& sound, float volume, float pan) {
  AudioLock lock;
  AudioState& state = State();
  if (state.backend_generation != BackendGeneration()) {
    state.mixer.StopAll();
    state.backend_generation = BackendGeneration();
  }
  return state.mixer.Start(sound.samples(), volume, pan);
}

}  // namespace

Mixer& AudioMixer() { return State().mixer; }

void MixAudio(float* out, int frames) { State().mixer.Mix(out, frames); }

}  // namespace platform

// flags are accepted for the game's calls; no flag changes how a sound loads.
// The file is read here, and decoded on a thread of its own while the
// program goes on (at start-up, opening its window) until it is first played;
// when no thread can be started, at that first play.
SoundRef LoadSound(const std::string& path, int /*flags*/) {
  const int device_rate = platform::DeviceRate();
  const int rate = device_rate > 0 ? device_rate : platform::kPreferredAudioRate;
  std::vector<std::uint8_t> bytes = platform::ReadWholeFile(path, platform::kMaxSoundFileBytes);
  std::shared_future<TSound::Samples> decoded =
      std::async(std::launch::async | std::launch::deferred, [bytes = std::move(bytes), rate] {
        return std::make_shared<const platform::SampleBuffer>(
            platform::DecodeOggVorbis(bytes, rate));
      }).share();
  return std::make_shared<TSound>(std::move(decoded), rate);
}

ChannelRef PrepareSound(const SoundRef& sound, const ChannelRef& channel) {
  if (!channel) return std::make_shared<TChannel>(sound);
  platform::StopVoice(channel->voice());
  channel->Cue(sound);
  return channel;
}

void SetChannelVolume(const ChannelRef& channel, float volume) {
  if (channel) channel->set_volume(volume);
}

void SetChannelPan(const ChannelRef& channel, float pan) {
  if (channel) channel->set_pan(pan);
}

// A channel starts once; starting it again does nothing until PrepareSound
// cues it anew. Without a device nothing is kept: no voice would ever end.
void StartChannel(const ChannelRef& channel) {
  if (!channel || channel->started()) return;
  const SoundRef& sound = channel->sound();
  if (!sound || sound->frames() == 0 || platform::DeviceRate() <= 0) {
    channel->MarkStarted(platform::Mixer::kNoVoice);
    return;
  }
  channel->MarkStarted(platform::StartVoice(*sound, channel->volume(), channel->pan()));
}
