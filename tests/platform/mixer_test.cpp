// mixer_test.cpp -- the mixer's gains, sums, limiter and voice lifetimes,
// and the channel calls on a backend that has an audio device.
#include "platform/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "platform/vorbis_decoder.h"

// The leak checker's, in the builds that have one.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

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

constexpr int kDelay = Mixer::kDelayFrames;

// The next `frames` frames that leave the limiter, once the frames still
// in its delay line have come out (mixing them moves the voices on too).
std::vector<float> Heard(Mixer& mixer, int frames) {
  const std::vector<float> out = MixFrames(mixer, kDelay + frames);
  return std::vector<float>(out.begin() + 2 * kDelay, out.end());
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
  const std::vector<float> out = Heard(mixer, 4);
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
  const std::vector<float> out = Heard(mixer, 1);
  EXPECT_FLOAT_EQ(out[0], 0.5f * 0.70710678f);
  EXPECT_FLOAT_EQ(out[1], -0.25f * 0.70710678f);
}

TEST(MixerTest, TwoChannelsAreSummed) {
  Mixer mixer;
  mixer.Start(Centred({0.5f, -0.5f, 0.25f, 0.125f}), 1.0f, -1.0f);
  mixer.Start(Centred({0.25f, -0.375f, 0.5f}), 1.0f, -1.0f);
  const std::vector<float> out = Heard(mixer, 5);
  const std::vector<float> expected = {0.75f, 0.0f, -0.875f, 0.0f, 0.75f,
                                       0.0f,  0.125f, 0.0f, 0.0f,   0.0f};
  EXPECT_EQ(out, expected);
}

TEST(MixerTest, TheFirstFramesOutAreTheLimitersSilence) {
  Mixer mixer;
  mixer.Start(Centred({0.5f, 0.5f}), 1.0f, -1.0f);
  std::vector<float> expected(2 * kDelay + 4, 0.0f);
  expected[2 * kDelay] = 0.5f;
  expected[2 * kDelay + 2] = 0.5f;
  EXPECT_EQ(MixFrames(mixer, kDelay + 2), expected);
}

TEST(MixerTest, TheSameSoundPlaysOverItself) {
  const auto sound = Centred(kSource);
  Mixer mixer;
  mixer.Start(sound, 0.5f, -1.0f);
  MixFrames(mixer, 2);
  mixer.Start(sound, 0.5f, -1.0f);
  std::vector<float> out = MixFrames(mixer, 3);
  EXPECT_EQ(mixer.playing(), 1u);
  const std::vector<float> rest = MixFrames(mixer, kDelay);
  out.insert(out.end(), rest.begin(), rest.end());
  // Frames 2 and 3 of the first voice over frames 0 to 2 of the second, as
  // they leave the limiter two frames after the mix began.
  const std::size_t first = 2 * (kDelay - 2);
  EXPECT_FLOAT_EQ(out[first], 0.5f * 1.0f);
  EXPECT_FLOAT_EQ(out[first + 4], 0.5f * (0.25f + 1.0f));
  EXPECT_FLOAT_EQ(out[first + 6], 0.5f * (-1.0f - 0.5f));
  EXPECT_FLOAT_EQ(out[first + 8], 0.5f * 0.25f);
}

TEST(MixerTest, AChannelThatEndsIsDropped) {
  Mixer mixer;
  const Mixer::VoiceId voice = mixer.Start(Centred({0.5f, 0.5f, 0.5f}), 1.0f, -1.0f);
  MixFrames(mixer, 2);
  EXPECT_TRUE(mixer.IsPlaying(voice));
  MixFrames(mixer, 2);
  EXPECT_FALSE(mixer.IsPlaying(voice));
  EXPECT_EQ(mixer.playing(), 0u);
  // Its last frames leave the limiter after it has been dropped.
  const std::vector<float> out = MixFrames(mixer, kDelay);
  std::vector<float> expected(2 * kDelay, 0.0f);
  expected[2 * kDelay - 8] = 0.5f;
  expected[2 * kDelay - 6] = 0.5f;
  expected[2 * kDelay - 4] = 0.5f;
  EXPECT_EQ(out, expected);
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
  EXPECT_EQ(Heard(mixer, 1), (std::vector<float>{0.0f, 0.25f}));
}

TEST(MixerTest, AStartedVoiceKeepsItsGainWhenAnotherStarts) {
  const auto first = Centred({0.3f, -0.6f, 0.9f, 0.1f, -0.2f});
  const auto second = Centred({0.7f, 0.2f, -0.4f});
  Mixer alone;
  alone.Start(first, 0.5f, 0.0f);
  const std::vector<float> first_alone = MixFrames(alone, kDelay + 5);
  Mixer other;
  other.Start(second, 0.25f, 0.5f);
  const std::vector<float> second_alone = MixFrames(other, kDelay + 3);

  Mixer both;
  both.Start(first, 0.5f, 0.0f);
  std::vector<float> out = MixFrames(both, 2);
  both.Start(second, 0.25f, 0.5f);  // as after a change of the master volume
  const std::vector<float> rest = MixFrames(both, kDelay + 3);
  out.insert(out.end(), rest.begin(), rest.end());
  ASSERT_EQ(out.size(), first_alone.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float added = i >= 4 && i - 4 < second_alone.size() ? second_alone[i - 4] : 0.0f;
    EXPECT_EQ(out[i], first_alone[i] + added) << "sample " << i;
  }
  EXPECT_NE(out[2 * kDelay + 4], first_alone[2 * kDelay + 4]);
}

// --- the limiter on the sum -------------------------------------------------

std::shared_ptr<const SampleBuffer> GameSound(const std::string& name) {
  return std::make_shared<const SampleBuffer>(
      DecodeOggVorbisFile(std::string(TUMBLEX_SOURCE_DIR) + "/sounds/set1/" + name, 44100));
}

// Mixes in device-sized buffers until every voice and the delay line are
// done.
std::vector<float> MixToTheEnd(Mixer& mixer) {
  std::vector<float> out;
  int quiet_blocks = 0;
  while (quiet_blocks < 2) {
    const std::vector<float> block = MixFrames(mixer, 1024);
    out.insert(out.end(), block.begin(), block.end());
    quiet_blocks = mixer.playing() == 0 ? quiet_blocks + 1 : 0;
  }
  return out;
}

struct LoneVoiceCase {
  const char* sound;
  float volume;
  float pan;
};

void PrintTo(const LoneVoiceCase& c, std::ostream* os) {
  *os << c.sound << " at volume " << c.volume << ", pan " << c.pan;
}

class LoneVoiceTest : public testing::TestWithParam<LoneVoiceCase> {};

// A voice on its own is never limited: every sample comes out as the voice
// gives it, the limiter's delay later.
TEST_P(LoneVoiceTest, PassesSampleForSample) {
  const LoneVoiceCase& c = GetParam();
  const auto samples = GameSound(c.sound);
  ASSERT_FALSE(samples->empty());
  Mixer mixer;
  mixer.Start(samples, c.volume, c.pan);
  const std::vector<float> out = MixToTheEnd(mixer);
  const StereoGains gains = PanGains(c.volume, c.pan);
  const std::size_t lead = 2 * kDelay;
  ASSERT_GE(out.size(), lead + samples->size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    float expected = 0.0f;
    if (i >= lead && i - lead < samples->size()) {
      expected = (*samples)[i - lead] * (i % 2 == 0 ? gains.left : gains.right);
    }
    ASSERT_EQ(out[i], expected) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    GameSounds, LoneVoiceTest,
    testing::Values(LoneVoiceCase{"shot.ogg", 0.5f, -1.0f}, LoneVoiceCase{"hit.ogg", 0.5f, 0.0f},
                    LoneVoiceCase{"hit.ogg", 0.5f, 1.0f}, LoneVoiceCase{"beep.ogg", 0.5f, 0.0f},
                    LoneVoiceCase{"gameover.ogg", 0.5f, 0.0f},
                    // the loudest a lone game sound gets: full volume, one side
                    LoneVoiceCase{"hit.ogg", 1.0f, -1.0f}));

struct LoudMixCase {
  const char* name;
  std::function<void(Mixer&)> start;
};

void PrintTo(const LoudMixCase& c, std::ostream* os) { *os << c.name; }

// Hit sounds at the game's volume, panned evenly across the screen.
std::function<void(Mixer&)> Hits(int voices) {
  return [voices](Mixer& mixer) {
    const auto hit = GameSound("hit.ogg");
    for (int i = 0; i < voices; ++i) {
      mixer.Start(hit, 0.5f, -1.0f + 2.0f * static_cast<float>(i) / static_cast<float>(voices - 1));
    }
  };
}

std::function<void(Mixer&)> Constant(int voices, float value, std::size_t frames) {
  return [=](Mixer& mixer) {
    const auto samples = std::make_shared<const SampleBuffer>(2 * frames, value);
    for (int i = 0; i < voices; ++i) mixer.Start(samples, 1.0f, -1.0f);
  };
}

const LoudMixCase kLoudMixes[] = {
    {"FourHits", Hits(4)},
    {"EightHits", Hits(8)},
    {"FiveHundredHits", Hits(500)},
    {"TwoThousandHits", Hits(2000)},
    {"JustOverTheCeiling", Constant(1, 0.9f, 3000)},
    {"FullScaleTimesTen", Constant(10, 1.0f, 3000)},
    {"SquareWaves",
     [](Mixer& mixer) {
       auto square = std::make_shared<SampleBuffer>();
       for (int i = 0; i < 4000; ++i) {
         const float s = (i / 50) % 2 == 0 ? 1.0f : -1.0f;
         square->insert(square->end(), {s, -s});
       }
       for (int i = 0; i < 7; ++i) mixer.Start(square, 1.0f, 0.0f);
     }},
    {"HugeSamples", Constant(3, 1.0e30f, 500)},
};

class LoudMixTest : public testing::TestWithParam<LoudMixCase> {};

TEST_P(LoudMixTest, NoSampleLeavesTheCeilingAndEveryVoiceIsKept) {
  Mixer mixer;
  GetParam().start(mixer);
  const std::size_t started = mixer.playing();
  const std::vector<float> first = MixFrames(mixer, 1);
  EXPECT_EQ(mixer.playing(), started);
  std::vector<float> out = MixToTheEnd(mixer);
  out.insert(out.begin(), first.begin(), first.end());
  float loudest = 0.0f;
  for (std::size_t i = 0; i < out.size(); ++i) {
    ASSERT_TRUE(std::isfinite(out[i])) << "sample " << i;
    ASSERT_LE(std::fabs(out[i]), Limiter::kCeiling) << "sample " << i;
    loudest = std::max(loudest, std::fabs(out[i]));
  }
  // Loud mixes are brought down to the ceiling, not muted.
  const bool silenced = std::string(GetParam().name) == "HugeSamples";
  if (silenced) {
    EXPECT_EQ(loudest, 0.0f);
  } else {
    EXPECT_GE(loudest, 0.99f * Limiter::kCeiling);
  }
}

INSTANTIATE_TEST_SUITE_P(Mixes, LoudMixTest, testing::ValuesIn(kLoudMixes),
                         [](const testing::TestParamInfo<LoudMixCase>& test) {
                           return std::string(test.param.name);
                         });

// A steady quiet tone on the right shows the gain the limiter applies while
// a loud burst plays on the left: the gain eases down before the burst
// arrives and back up after it, and ends at exactly 1.
TEST(LimiterTest, TheGainEasesDownAndBackToOne) {
  constexpr float kPilot = 0.125f;
  constexpr float kBurst = 2.5f;
  constexpr int kBurstStart = 1000;
  constexpr int kBurstFrames = 2000;
  constexpr int kFrames = 120000;
  Mixer mixer;
  mixer.Start(std::make_shared<const SampleBuffer>(2 * (kBurstStart + kFrames), kPilot), 1.0f,
              1.0f);
  MixFrames(mixer, kBurstStart);
  mixer.Start(std::make_shared<const SampleBuffer>(2 * kBurstFrames, kBurst), 1.0f, -1.0f);
  const std::vector<float> out = MixFrames(mixer, kFrames);

  const float needed = Limiter::kCeiling / kBurst;
  float previous = 1.0f;
  for (int i = 0; i < kFrames; ++i) {
    const float gain = out[2 * i + 1] / kPilot;
    const int frame = kBurstStart + i - kDelay;  // of the sum, as it leaves
    if (frame < 0) continue;
    if (frame < kBurstStart - Limiter::kLookaheadFrames) {
      ASSERT_EQ(gain, 1.0f) << frame;
    }
    if (frame >= kBurstStart && frame < kBurstStart + kBurstFrames) {
      ASSERT_LE(gain, needed) << frame;
      ASSERT_NEAR(gain, needed, 1e-6f) << frame;
    }
    // Down over the look-ahead, never in one step; up no faster than that.
    ASSERT_LE(std::fabs(gain - previous), (1.0f - needed) / Limiter::kLookaheadFrames + 1e-6f)
        << frame;
    previous = gain;
  }
  // The release: what the gain lacks shrinks by 1/kReleaseFrames a frame,
  // from the end of the burst and its window.
  constexpr int kReleased = kBurstStart + kBurstFrames + 2 * Limiter::kLookaheadFrames;
  for (const int after : {Limiter::kReleaseFrames, 4 * Limiter::kReleaseFrames}) {
    const int i = kReleased + after + kDelay - kBurstStart;
    const double lack = (1.0 - needed) * std::pow(1.0 - 1.0 / Limiter::kReleaseFrames, after);
    EXPECT_NEAR(out[2 * i + 1] / kPilot, 1.0 - lack, 0.01) << after << " frames on";
  }
  EXPECT_EQ(out[2 * (kFrames - 1) + 1], kPilot);
}

// A frame of the sum that is not a number is silence; the frames around it
// pass as they are.
TEST(LimiterTest, FramesThatAreNotNumbersAreSilent) {
  SampleBuffer odd(2 * 40, 0.0f);
  odd[2 * 10] = std::nanf("");
  odd[2 * 20 + 1] = std::numeric_limits<float>::infinity();
  odd[2 * 30] = -std::numeric_limits<float>::infinity();
  Mixer mixer;
  mixer.Start(std::make_shared<const SampleBuffer>(2 * 40, 0.5f), 1.0f, -1.0f);
  mixer.Start(std::make_shared<const SampleBuffer>(std::move(odd)), 1.0f, 0.0f);
  const std::vector<float> out = Heard(mixer, 40);
  for (int i = 0; i < 40; ++i) {
    const bool silent = i == 10 || i == 20 || i == 30;
    EXPECT_EQ(out[2 * i], silent ? 0.0f : 0.5f) << "frame " << i;
    EXPECT_EQ(out[2 * i + 1], 0.0f) << "frame " << i;
  }
}

TEST(LimiterTest, StopAllSilencesWhatTheLimiterHolds) {
  Mixer mixer;
  mixer.Start(std::make_shared<const SampleBuffer>(2 * 500, 3.0f), 1.0f, 0.0f);
  MixFrames(mixer, 200);
  mixer.StopAll();
  EXPECT_EQ(MixFrames(mixer, kDelay + 2), std::vector<float>(2 * kDelay + 4, 0.0f));
  // And the gain is whole again at once.
  mixer.Start(Centred(kSource), 0.5f, -1.0f);
  const std::vector<float> out = Heard(mixer, 1);
  EXPECT_EQ(out[0], 0.5f);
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

// The leak check at exit waits on a lock that a report from another thread
// holds; checked now, it is not made again at exit.
void CheckForLeaksNow() {
  if (__lsan_do_leak_check != nullptr) __lsan_do_leak_check();
}

// How often the device's thread below has mixed.
std::atomic<int>& DeviceMixes() {
  static std::atomic<int> mixes{0};
  return mixes;
}

// Lets the device's thread mix twice more, as it may while a program ends.
void LetTheDeviceMixOn() {
  const int mixed = DeviceMixes().load();
  if (mixed == 0) return;  // no such thread in this process
  for (int step = 0; step < 1000 && DeviceMixes().load() < mixed + 2; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Registered before the audio state is first made (in SetUp), so at exit it
// runs after anything of that state would have been destroyed.
class ProgramEndTest : public ChannelTest {
 protected:
  ProgramEndTest() { std::atexit(LetTheDeviceMixOn); }
};

// The device's thread is not told when the program ends by a path the
// backend does not see (the X library's exit on a lost display, a library's
// own exit): it mixes on while the program's objects are destroyed.
TEST_F(ProgramEndTest, TheDeviceMixesOnWhileTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CheckForLeaksNow();
        for (int i = 0; i < 4; ++i) Play(beep_, 0.5f, 0.0f);
        AudioMixer().Start(std::make_shared<SampleBuffer>(2 * 44100 * 60, 0.1f), 0.5f, 0.0f);
        std::thread device([] {
          for (;;) {
            Mixed(64);
            ++DeviceMixes();
          }
        });
        device.detach();
        while (DeviceMixes().load() == 0) std::this_thread::yield();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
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
