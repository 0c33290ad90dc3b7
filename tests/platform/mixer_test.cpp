// mixer_test.cpp -- the mixer's gains, sums, clipping and voice lifetimes,
// and the channel calls on a backend that has an audio device.
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace platform {
namespace {

// A sound whose left and right samples are the same.
std::shared_ptr<const SampleBuffer> Centred(const std::vector<float>& mono) {
  auto samples = std::make_shared<SampleBuffer>();
  for (const float s : mono) {
    samples->push_back(s);
    samples->push_back(s);
  }
  return samples;
}

std::vector<float> MixFrames(Mixer& mixer, int frames) {
  std::vector<float> out(2 * static_cast<std::size_t>(frames), 99.0f);
  mixer.Mix(out.data(), frames);
  return out;
}

// Frames with exact halves and quarters, so every gained sample is exact.
const std::vector<float> kSource = {1.0f, -0.5f, 0.25f, -1.0f};

struct PanCase {
  const char* name;
  float pan;
  float left_gain;  // what one unit of the source gives on each side at volume 0.5
  float right_gain;
};

class PanLawTest : public testing::TestWithParam<PanCase> {};

TEST_P(PanLawTest, OneChannelAtHalfVolume) {
  const PanCase& c = GetParam();
  Mixer mixer;
  mixer.Start(Centred(kSource), 0.5f, c.pan);
  const std::vector<float> out = MixFrames(mixer, 4);
  for (std::size_t i = 0; i < kSource.size(); ++i) {
    EXPECT_FLOAT_EQ(out[2 * i], kSource[i] * c.left_gain) << "frame " << i;
    EXPECT_FLOAT_EQ(out[2 * i + 1], kSource[i] * c.right_gain) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pans, PanLawTest,
    testing::Values(PanCase{"FullLeft", -1.0f, 0.5f, 0.0f},
                    PanCase{"Centre", 0.0f, 0.35355339f, 0.35355339f},
                    PanCase{"FullRight", 1.0f, 0.0f, 0.5f},
                    PanCase{"HalfRight", 0.5f, 0.19134172f, 0.46193977f},
                    PanCase{"BeyondLeftIsLeft", -3.0f, 0.5f, 0.0f},
                    PanCase{"BeyondRightIsRight", 2.0f, 0.0f, 0.5f}),
    [](const testing::TestParamInfo<PanCase>& test) { return std::string(test.param.name); });

TEST(PanGainsTest, FullSidesAreExactlySilentOnTheOtherSide) {
  EXPECT_EQ(PanGains(1.0f, -1.0f).right, 0.0f);
  EXPECT_EQ(PanGains(1.0f, 1.0f).left, 0.0f);
  EXPECT_EQ(PanGains(1.0f, -1.0f).left, 1.0f);
  EXPECT_EQ(PanGains(1.0f, 1.0f).right, 1.0f);
}

TEST(PanGainsTest, BadVolumesGiveSilenceOrFull) {
  EXPECT_EQ(PanGains(-0.5f, 0.0f).left, 0.0f);
  EXPECT_EQ(PanGains(std::nanf(""), 0.0f).left, 0.0f);
  EXPECT_EQ(PanGains(4.0f, -1.0f).left, 1.0f);
}

TEST(MixerTest, StereoSourceKeepsItsSides) {
  Mixer mixer;
  mixer.Start(std::make_shared<SampleBuffer>(SampleBuffer{0.5f, -0.25f}), 1.0f, 0.0f);
  const std::vector<float> out = MixFrames(mixer, 1);
  EXPECT_FLOAT_EQ(out[0], 0.5f * 0.70710678f);
  EXPECT_FLOAT_EQ(out[1], -0.25f * 0.70710678f);
}

TEST(MixerTest, TwoChannelsAreSummedAndClipped) {
  Mixer mixer;
  mixer.Start(Centred({0.75f, -0.75f, 0.5f, 0.25f}), 1.0f, -1.0f);
  mixer.Start(Centred({0.5f, -0.5f, 0.25f}), 1.0f, -1.0f);
  const std::vector<float> out = MixFrames(mixer, 5);
  const std::vector<float> expected = {1.0f, 0.0f,  -1.0f, 0.0f, 0.75f, 0.0f,
                                       0.25f, 0.0f, 0.0f,  0.0f};
  EXPECT_EQ(out, expected);
}

TEST(MixerTest, ClipsOneLoudChannelToo) {
  Mixer mixer;
  mixer.Start(std::make_shared<SampleBuffer>(SampleBuffer{1.5f, -3.0f}), 1.0f, 0.0f);
  const std::vector<float> out = MixFrames(mixer, 1);
  EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f}));
}

TEST(MixerTest, TheSameSoundPlaysOverItself) {
  const auto sound = Centred(kSource);
  Mixer mixer;
  mixer.Start(sound, 0.5f, -1.0f);
  MixFrames(mixer, 2);
  mixer.Start(sound, 0.5f, -1.0f);
  const std::vector<float> out = MixFrames(mixer, 3);
  // Frames 2 and 3 of the first voice over frames 0 to 2 of the second.
  EXPECT_FLOAT_EQ(out[0], 0.5f * (0.25f + 1.0f));
  EXPECT_FLOAT_EQ(out[2], 0.5f * (-1.0f - 0.5f));
  EXPECT_FLOAT_EQ(out[4], 0.5f * 0.25f);
  EXPECT_EQ(mixer.playing(), 1u);
}

TEST(MixerTest, AChannelThatEndsIsDropped) {
  Mixer mixer;
  const Mixer::VoiceId voice = mixer.Start(Centred({0.5f, 0.5f, 0.5f}), 1.0f, -1.0f);
  MixFrames(mixer, 2);
  EXPECT_TRUE(mixer.IsPlaying(voice));
  const std::vector<float> out = MixFrames(mixer, 2);
  EXPECT_EQ(out, (std::vector<float>{0.5f, 0.0f, 0.0f, 0.0f}));
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ(mixer.playing(), 0u);
  EXPECT_EQ(MixFrames(mixer, 2), (std::vector<float>(4, 0.0f)));
}

TEST(MixerTest, EmptyOrNullSamplesStartNothing) {
  Mixer mixer;
  EXPECT_EQ(mixer.Start(nullptr, 1.0f, 0.0f), Mixer::kNoVoice);
  EXPECT_EQ(mixer.Start(std::make_shared<SampleBuffer>(), 1.0f, 0.0f), Mixer::kNoVoice);
  EXPECT_EQ(mixer.playing(), 0u);
}

TEST(MixerTest, StopDropsOnlyThatVoice) {
  Mixer mixer;
  const Mixer::VoiceId left = mixer.Start(Centred({0.5f, 0.5f}), 1.0f, -1.0f);
  mixer.Start(Centred({0.25f, 0.25f}), 1.0f, 1.0f);
  mixer.Stop(left);
  EXPECT_EQ(MixFrames(mixer, 1), (std::vector<float>{0.0f, 0.25f}));
}

TEST(MixerTest, AStartedVoiceKeepsItsGainWhenAnotherStarts) {
  const auto first = Centred({0.3f, -0.6f, 0.9f, 0.1f, -0.2f});
  const auto second = Centred({0.7f, 0.2f, -0.4f});
  Mixer alone;
  alone.Start(first, 0.5f, 0.0f);
  const std::vector<float> first_alone = MixFrames(alone, 5);
  Mixer other;
  other.Start(second, 0.25f, 0.5f);
  const std::vector<float> second_alone = MixFrames(other, 3);

  Mixer both;
  both.Start(first, 0.5f, 0.0f);
  std::vector<float> out = MixFrames(both, 2);
  both.Start(second, 0.25f, 0.5f);  // as after a change of the master volume
  const std::vector<float> rest = MixFrames(both, 3);
  out.insert(out.end(), rest.begin(), rest.end());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float added = i >= 4 && i - 4 < second_alone.size() ? second_alone[i - 4] : 0.0f;
    EXPECT_EQ(out[i], first_alone[i] + added) << "sample " << i;
  }
}

// --- the channel calls ----------------------------------------------------

// The headless backend with an audio device at 44100 frames a second.
class AudioDeviceBackend : public HeadlessBackend {
 public:
  int AudioRate() override { return 44100; }
  void LockAudio() override {
    ++locks_taken;
    ++locks_held;
  }
  void UnlockAudio() override { --locks_held; }
  int locks_taken = 0;
  int locks_held = 0;
};

class ChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<AudioDeviceBackend>();
    device_ = backend.get();
    UseBackend(std::move(backend));
    AudioMixer().StopAll();
    beep_ = LoadSound(std::string(TUMBLEX_SOURCE_DIR) + "/sounds/set1/beep.ogg", 0);
    ASSERT_GT(beep_->frames(), 1000u);
  }

  // What the game does for every sound effect.
  ChannelRef Play(const SoundRef& sound, float volume, float pan) {
    ChannelRef channel = PrepareSound(sound);
    SetChannelVolume(channel, volume);
    SetChannelPan(channel, pan);
    StartChannel(channel);
    return channel;
  }

  static std::vector<float> Mixed(int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    MixAudio(out.data(), frames);
    return out;
  }

  // The sound's first frames on a mixer of their own.
  std::vector<float> Reference(float volume, float pan, int frames) const {
    Mixer mixer;
    mixer.Start(beep_->samples(), volume, pan);
    return MixFrames(mixer, frames);
  }

  AudioDeviceBackend* device_ = nullptr;
  SoundRef beep_;
};

TEST_F(ChannelTest, PlaysAtTheVolumeAndPanItWasGiven) {
  Play(beep_, 0.5f, 0.25f);
  EXPECT_EQ(device_->locks_taken, 1);  // the callback was held off while it started
  EXPECT_EQ(device_->locks_held, 0);
  EXPECT_EQ(Mixed(512), Reference(0.5f, 0.25f, 512));
}

TEST_F(ChannelTest, AVolumeChangeAfterTheStartDoesNotReachIt) {
  const ChannelRef channel = Play(beep_, 0.5f, 0.0f);
  std::vector<float> out = Mixed(100);
  SetChannelVolume(channel, 0.0f);  // the master volume muted while it plays
  SetChannelPan(channel, 1.0f);
  const std::vector<float> rest = Mixed(400);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_EQ(out, Reference(0.5f, 0.0f, 500));
}

TEST_F(ChannelTest, ANewChannelAtAnotherVolumeLeavesTheFirstAlone) {
  Play(beep_, 0.5f, -0.5f);
  std::vector<float> out = Mixed(100);
  Play(beep_, 0.2f, 0.5f);
  const std::vector<float> rest = Mixed(300);
  out.insert(out.end(), rest.begin(), rest.end());
  const std::vector<float> first = Reference(0.5f, -0.5f, 400);
  const std::vector<float> second = Reference(0.2f, 0.5f, 300);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float added = i >= 200 ? second[i - 200] : 0.0f;
    ASSERT_EQ(out[i], first[i] + added) << "sample " << i;
  }
}

TEST_F(ChannelTest, ASoundPlaysToItsEndAndIsDropped) {
  Play(beep_, 1.0f, 0.0f);
  EXPECT_EQ(AudioMixer().playing(), 1u);
  Mixed(static_cast<int>(beep_->frames()));
  EXPECT_EQ(AudioMixer().playing(), 0u);
}

TEST_F(ChannelTest, StartingTwiceStartsOnce) {
  const ChannelRef channel = PrepareSound(beep_);
  StartChannel(channel);
  StartChannel(channel);
  EXPECT_EQ(AudioMixer().playing(), 1u);
}

TEST_F(ChannelTest, PreparingAPlayingChannelAgainStopsItAndCuesTheSound) {
  const ChannelRef channel = Play(beep_, 1.0f, 0.0f);
  EXPECT_EQ(PrepareSound(beep_, channel), channel);
  EXPECT_EQ(AudioMixer().playing(), 0u);
  EXPECT_FALSE(channel->started());
  StartChannel(channel);
  EXPECT_EQ(AudioMixer().playing(), 1u);
}

TEST_F(ChannelTest, NullAndSilentSoundsAreHarmless) {
  const SoundRef silent = LoadSound("no/such/file.ogg", 0);
  Play(silent, 1.0f, 0.0f);
  Play(nullptr, 1.0f, 0.0f);
  SetChannelVolume(nullptr, 1.0f);
  SetChannelPan(nullptr, 1.0f);
  StartChannel(nullptr);
  EXPECT_EQ(AudioMixer().playing(), 0u);
  EXPECT_EQ(Mixed(64), std::vector<float>(128, 0.0f));
}

TEST_F(ChannelTest, ANewBackendStartsSilent) {
  Play(beep_, 1.0f, 0.0f);
  UseBackend(std::make_unique<AudioDeviceBackend>());
  Play(beep_, 1.0f, 0.0f);
  EXPECT_EQ(AudioMixer().playing(), 1u);
}

TEST(NoAudioDeviceTest, ChannelsStartWithoutKeepingAnything) {
  UseBackend(std::make_unique<HeadlessBackend>());
  AudioMixer().StopAll();
  const SoundRef beep = LoadSound(std::string(TUMBLEX_SOURCE_DIR) + "/sounds/set1/beep.ogg", 0);
  for (int i = 0; i < 100; ++i) {
    const ChannelRef channel = PrepareSound(beep);
    SetChannelVolume(channel, 0.5f);
    StartChannel(channel);
    EXPECT_TRUE(channel->started());
  }
  EXPECT_EQ(AudioMixer().playing(), 0u);
}

}  // namespace
}  // namespace platform
