// sound_load_test.cpp -- decoding Ogg Vorbis files to stereo frames, and
// the silent sounds that missing, cut-short or foreign files give.
#include "platform/vorbis_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "scratch_folder.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the path onto TUMBLEX_SOURCE_DIR, so the data files are found whatever the working folder
// is.
std::string SourcePath(const std::string& relative) {
  return std::string(TUMBLEX_SOURCE_DIR) + "/" + relative;
}

// A missing file gives an empty vector: the stream fails, and the two iterators meet at once.
Bytes ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// --- Ogg page surgery, to make files that are well formed but wrong -----

std::uint32_t OggCrc(const Bytes& page) {
  // The Ogg page checksum: CRC-32 fed high bit first, starting from zero with no final inversion.
  // The checksum field must be zeroed before the page is passed in.
  std::uint32_t crc = 0;
  for (const std::uint8_t byte : page) {
    crc ^= static_cast<std::uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
  }
  return crc;
}

// The byte offset where each page starts, and the end of the last one.
std::vector<std::size_t> PageStarts(const Bytes& bytes) {
  std::vector<std::size_t> starts;
  std::size_t at = 0;
  // A page header is 27 bytes, with the segment count at byte 26, followed by that many lacing
  // values that sum to the body length. Segments 255, 255 and 10 give a page of 27 + 3 + 520 = 550
  // bytes. Trailing bytes too few for a header count as no page.
  while (at + 27 <= bytes.size()) {
    starts.push_back(at);
    const std::size_t segments = bytes[at + 26];
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += bytes[at + 27 + i];
    at += 27 + segments + body;
  }
  // The end is pushed even when there are no pages: n pages give n + 1 entries, and page i spans
  // starts[i] to starts[i + 1].
  starts.push_back(at);
  return starts;
}

// Rewrites the channel count and rate of the identification header (the
// first page) and gives that page a correct checksum again.
Bytes WithFormat(Bytes bytes, std::uint8_t channels, std::uint32_t rate) {
  const std::size_t page_end = PageStarts(bytes)[1];
  const std::size_t packet = 27 + bytes[26];
  // Checks that the packet is a Vorbis identification header: type byte 1, then the six letters
  // "vorbis".
  EXPECT_EQ(bytes[packet], 1);
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(packet) + 1,
                        bytes.begin() + static_cast<long>(packet) + 7),
            "vorbis");
  // After the type byte, the six letters and a four-byte version, the channel count sits at offset
  // 11 and the little-endian rate at 12 to 15. For example, 44100 is 0xAC44 and is written as
  // 0x44, 0xAC, 0, 0.
  bytes[packet + 11] = channels;
  for (std::size_t i = 0; i < 4; ++i) bytes[packet + 12 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
  // The checksum field, header bytes 22 to 25, must read as zero while the checksum is computed
  // over the first page.
  for (std::size_t i = 22; i < 26; ++i) bytes[i] = 0;
  const std::uint32_t crc = OggCrc(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(page_end)));
  for (std::size_t i = 0; i < 4; ++i) bytes[22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return bytes;
}

// Side 0 is the left channel and side 1 the right, in interleaved frames. Summing every second
// sample and dividing by the frame count gives one side's RMS. Callers check first that the buffer
// is not empty.
double Rms(const SampleBuffer& samples, std::size_t side) {
  double sum = 0.0;
  for (std::size_t i = side; i < samples.size(); i += 2) sum += samples[i] * samples[i];
  return std::sqrt(sum / static_cast<double>(samples.size() / 2));
}

// --- decoding good files ----------------------------------------------------

struct LengthCase {
  const char* file;
  int output_rate;
  std::size_t frames;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.file << " at " << c.output_rate; }

class DecodedLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(DecodedLengthTest, DecodesToTheRecordedLength) {
  const LengthCase& c = GetParam();
  const SampleBuffer samples = DecodeOggVorbisFile(SourcePath(c.file), c.output_rate);
  EXPECT_EQ(samples.size(), 2 * c.frames);
}

// Lengths at other rates scale from the 44100 ones and round down: 10000 × 48000 / 44100 =
// 10884.35 gives 10884, and 240000 × 44100 / 192000 = 55125. The 20 s cut gives 20 × 8000 = 160000
// frames.
INSTANTIATE_TEST_SUITE_P(
    Files, DecodedLengthTest,
    testing::Values(LengthCase{"sounds/set1/shot.ogg", 44100, 6615},
                    LengthCase{"sounds/set1/hit.ogg", 44100, 17640},
                    LengthCase{"sounds/set1/beep.ogg", 44100, 8820},
                    LengthCase{"sounds/set1/gameover.ogg", 44100, 66150},
                    LengthCase{"sounds/set1/beep.ogg", 48000, 9600},
                    LengthCase{"tests/data/tone_mono_22050.ogg", 44100, 10000},
                    LengthCase{"tests/data/tone_mono_22050.ogg", 48000, 10884},
                    LengthCase{"tests/data/tone_stereo_44100.ogg", 44100, 4410},
                    LengthCase{"tests/data/tone_stereo_44100.ogg", 22050, 2205},
                    // cut by the decoding work: 1,920,000 samples of 8 channels
                    LengthCase{"tests/data/silence_8ch_192000.ogg", 192000, 240000},
                    LengthCase{"tests/data/silence_8ch_192000.ogg", 44100, 55125},
                    // cut at 20 s
                    LengthCase{"tests/data/tone_mono_8000_25s.ogg", 8000, 160000},
                    LengthCase{"tests/data/tone_mono_8000_25s.ogg", 44100, 882000}));

TEST(DecodeTest, MonoPlaysTheSameOnBothSides) {
  const SampleBuffer samples = DecodeOggVorbisFile(SourcePath("tests/data/tone_mono_22050.ogg"), 44100);
  ASSERT_FALSE(samples.empty());
  for (std::size_t i = 0; i < samples.size(); i += 2) ASSERT_EQ(samples[i], samples[i + 1]);
  // A sine of amplitude 0.5 has an RMS of 0.354.
  EXPECT_NEAR(Rms(samples, 0), 0.3536, 0.01);
}

// Only the left side of the stereo tone carries signal. The right side must stay below 0.01 RMS,
// so the two channels were not mixed.
TEST(DecodeTest, StereoKeepsItsSidesApart) {
  const SampleBuffer samples = DecodeOggVorbisFile(SourcePath("tests/data/tone_stereo_44100.ogg"), 44100);
  ASSERT_FALSE(samples.empty());
  EXPECT_NEAR(Rms(samples, 0), 0.3536, 0.01);
  EXPECT_LT(Rms(samples, 1), 0.01);
}

TEST(ResampleTest, LengthsAndEdges) {
  const SampleBuffer in = {0.0f, 1.0f, 1.0f, -1.0f};
  // `in` holds two stereo frames. Doubling the rate gives 4 frames (8 samples), halving it gives 1
  // frame (2 samples), and equal rates return the input unchanged.
  EXPECT_EQ(ResampleStereo(in, 1, 2).size(), 8u);
  EXPECT_EQ(ResampleStereo(in, 2, 1).size(), 2u);
  EXPECT_EQ(ResampleStereo(in, 3, 3), in);
  EXPECT_EQ(ResampleStereo(SampleBuffer(2 * 44100, 0.25f), 44100, 48000).size(), 2u * 48000);
  // 1001 × 44100 / 48000 = 919.67, which rounds down to 919 frames.
  EXPECT_EQ(ResampleStereo(SampleBuffer(2 * 1001, 0.25f), 48000, 44100).size(), 2u * 919);
  EXPECT_TRUE(ResampleStereo({}, 1, 2).empty());
  // A zero or negative rate on either side gives an empty buffer.
  EXPECT_TRUE(ResampleStereo(in, 0, 2).empty());
  EXPECT_TRUE(ResampleStereo(in, 2, -1).empty());
  // 2 × 1 / 4 = 0.5 frames, which rounds down to none.
  EXPECT_TRUE(ResampleStereo(in, 4, 1).empty());  // too short to give a frame
}

// --- resampling quality, measured on sine tones ----------------------------

constexpr double kPi = 3.14159265358979323846;

// The amplitude of the `hz` component of one side, over `count` frames from
// `first`: a DFT at that one frequency under a four-term Blackman-Harris
// window, whose side lobes (-92 dB) keep the tone out of the other probes.
double ToneAmplitude(const SampleBuffer& samples, std::size_t side, int rate, double hz,
                     std::size_t first, std::size_t count) {
  double re = 0.0;
  double im = 0.0;
  double weight = 0.0;
  for (std::size_t n = 0; n < count; ++n) {
    // The window spans count - 1 steps, so count must be at least 2, and first + count must not
    // run past the last frame.
    const double phase = 2.0 * kPi * static_cast<double>(n) / static_cast<double>(count - 1);
    const double w = 0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2.0 * phase) -
                     0.01168 * std::cos(3.0 * phase);
    // The probe advances hz / rate cycles per frame, so hz need not fall on a bin centre of count.
    const double angle = 2.0 * kPi * hz * static_cast<double>(n) / rate;
    const double x = samples[2 * (first + n) + side];
    re += w * x * std::cos(angle);
    im -= w * x * std::sin(angle);
    weight += w;
  }
  // Dividing by the summed weights removes the window's gain. The factor 2 turns the one-sided
  // correlation of a real sine into its peak amplitude, so a 0.5 sine at hz gives about 0.5.
  return 2.0 * std::hypot(re, im) / weight;
}

double Decibels(double ratio) { return 20.0 * std::log10(ratio); }

// Where the first image of a tone resampled from `from` lands at `to`, or
// its alias when the tone is above the new Nyquist frequency.
double ImageAt(int from, int to, double hz) {
  // Upsampling puts the first image at from - hz, which is then folded into 0 to to / 2. For 44100
  // to 48000 at 1000 Hz: 43100 folds to 4900 Hz. A tone above the new Nyquist frequency stays as
  // it is before folding, so 23000 Hz at 44100 folds to 21100 Hz.
  double image = hz > to / 2.0 ? hz : from - hz;
  image = std::fmod(image, static_cast<double>(to));
  return image > to / 2.0 ? to - image : image;
}

struct ToneCase {
  int from;
  int to;
  double hz;
  // When false, only the image is checked, because the tone itself cannot exist at the new rate.
  bool passes;  // within the band kept, or above the new Nyquist frequency
};

void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.hz << " Hz, " << c.from << " to " << c.to;
}

class ResampleToneTest : public testing::TestWithParam<ToneCase> {};

TEST_P(ResampleToneTest, FlatInTheBandWithImagesBelowMinus80dB) {
  const ToneCase& c = GetParam();
  constexpr double kAmplitude = 0.5;
  // One second of input, so the output must be exactly `to` frames. The tone goes only to the left
  // side, and the right side stays zero.
  const auto in_frames = static_cast<std::size_t>(c.from);  // one second
  SampleBuffer tone(2 * in_frames, 0.0f);
  for (std::size_t n = 0; n < in_frames; ++n) {
    tone[2 * n] = static_cast<float>(kAmplitude * std::sin(2.0 * kPi * c.hz * static_cast<double>(n) / c.from));
  }
  const SampleBuffer out = ResampleStereo(tone, c.from, c.to);
  ASSERT_EQ(out.size(), 2 * static_cast<std::size_t>(c.to));
  constexpr std::size_t kCount = 16384;
  // At a 44100 output the window starts at (44100 - 16384) / 2 = 13858, keeping it equally far
  // from both ends.
  const std::size_t first = (out.size() / 2 - kCount) / 2;  // clear of both ends

  const double image = ToneAmplitude(out, 0, c.to, ImageAt(c.from, c.to, c.hz), first, kCount);
  EXPECT_LT(Decibels(image / kAmplitude), -80.0) << "image at " << ImageAt(c.from, c.to, c.hz);
  if (c.passes) {
    const double level = ToneAmplitude(out, 0, c.to, c.hz, first, kCount);
    EXPECT_NEAR(Decibels(level / kAmplitude), 0.0, 0.1);
  }
  // The silent right side must stay 120 dB down, so nothing from the left leaks across.
  EXPECT_LT(Decibels(ToneAmplitude(out, 1, c.to, c.hz, first, kCount) / kAmplitude), -120.0);
}

// 44100 to 48000 covers tones from 100 Hz to 16000 Hz; 48000 to 44100 adds a 23000 Hz tone, above
// the new 22050 Hz Nyquist frequency.
INSTANTIATE_TEST_SUITE_P(
    Tones, ResampleToneTest,
    testing::Values(ToneCase{44100, 48000, 100.0, true}, ToneCase{44100, 48000, 1000.0, true},
                    ToneCase{44100, 48000, 5000.0, true}, ToneCase{44100, 48000, 10000.0, true},
                    ToneCase{44100, 48000, 15000.0, true}, ToneCase{44100, 48000, 16000.0, true},
                    ToneCase{48000, 44100, 1000.0, true}, ToneCase{48000, 44100, 15000.0, true},
                    ToneCase{48000, 44100, 16000.0, true}, ToneCase{48000, 44100, 23000.0, false},
                    ToneCase{22050, 44100, 1000.0, true}, ToneCase{22050, 44100, 9000.0, true},
                    ToneCase{22050, 48000, 9000.0, true}));

// --- bad input ---------------------------------------------------------------

struct BadFileCase {
  const char* name;
  // Builds the bad bytes from the good file, so cuts and patches follow its real page layout.
  std::function<Bytes(const Bytes& good)> make;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

Bytes Prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length));
}

Bytes FlipByte(Bytes bytes, std::size_t at) {
  bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ 0x5a);
  return bytes;
}

// end()[-2] is the start of the last page, since the final entry is the file's end. Flipping byte
// 1 breaks the first page's "OggS" capture pattern. WithFormat also sets one channel, except in
// the nine-channel case.
const BadFileCase kBadFiles[] = {
    {"Empty", [](const Bytes&) { return Bytes{}; }},
    {"Text", [](const Bytes&) { return Bytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'o', 'u', 'n', 'd'}; }},
    {"PngSignature", [](const Bytes&) { return Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}; }},
    {"OggCaptureOnly", [](const Bytes&) { return Bytes{'O', 'g', 'g', 'S', 0, 2}; }},
    {"CutInFirstPage", [](const Bytes& good) { return Prefix(good, 40); }},
    {"CutAfterHeaders", [](const Bytes& good) { return Prefix(good, PageStarts(good)[2]); }},
    {"CutInTheMiddle", [](const Bytes& good) { return Prefix(good, good.size() / 2); }},
    {"CutBeforeLastPage", [](const Bytes& good) { return Prefix(good, PageStarts(good).end()[-2]); }},
    {"LastByteMissing", [](const Bytes& good) { return Prefix(good, good.size() - 1); }},
    {"BrokenCaptureInHeader", [](const Bytes& good) { return FlipByte(good, 1); }},
    {"RateTooLow", [](const Bytes& good) { return WithFormat(good, 1, 4000); }},
    {"RateTooHigh", [](const Bytes& good) { return WithFormat(good, 1, 1000000); }},
    {"NineChannels", [](const Bytes& good) { return WithFormat(good, 9, 44100); }},
};

class SoundFileTest : public testing::Test {
 protected:
  void SetUp() override {
    auto backend = std::make_unique<HeadlessBackend>();
    // The raw pointer is taken before the move, so the fixture can still read messages after
    // UseBackend owns the backend.
    backend_ = backend.get();
    UseBackend(std::move(backend));
    good_ = ReadBytes(SourcePath("sounds/set1/gameover.ogg"));
    ASSERT_GT(good_.size(), 1000u);
  }

  // The bytes as a file of the test's own folder; its path.
  std::string WriteTemp(const std::string& name, const Bytes& bytes) {
    const std::string path = (folder_ / (name + ".ogg")).string();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    EXPECT_TRUE(file.good()) << "cannot write " << path;
    return path;
  }

  HeadlessBackend* backend_ = nullptr;
  Bytes good_;
  test_support::ScratchFolder folder_{"tumblex-sound"};
};

class BadFileTest : public SoundFileTest, public testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, GivesASilentSoundAndNoMessage) {
  const Bytes bytes = GetParam().make(good_);
  // Each bad file is tried in memory and again through LoadSound from disk. Both must give no
  // frames, and LoadSound must still return a sound object and log nothing.
  EXPECT_TRUE(DecodeOggVorbis(bytes, 44100).empty());
  const SoundRef sound = LoadSound(WriteTemp(GetParam().name, bytes), 0);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->frames(), 0u);
  EXPECT_TRUE(backend_->messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFileCase>& test) {
                           return std::string(test.param.name);
                         });

TEST_F(SoundFileTest, DamagedAudioPagesDecodeNoLongerThanTheWhole) {
  const SampleBuffer whole = DecodeOggVorbis(good_, 44100);
  const std::vector<std::size_t> starts = PageStarts(good_);
  ASSERT_GT(starts.size(), 4u);
  // Pages 0 and 1 are left alone. Every later page, up to and including the last, has its middle
  // byte flipped, which also breaks that page's checksum.
  for (std::size_t page = 2; page + 1 < starts.size(); ++page) {
    const Bytes damaged = FlipByte(good_, (starts[page] + starts[page + 1]) / 2);
    // Damage may lose audio but must never add any.
    EXPECT_LE(DecodeOggVorbis(damaged, 44100).size(), whole.size()) << "page " << page;
  }
}

TEST_F(SoundFileTest, MissingFilesAndFoldersGiveSilentSounds) {
  for (const std::string& path : {std::string("no/such/sound.ogg"), std::string(""), folder_.path().string()}) {
    const SoundRef sound = LoadSound(path, 0);
    ASSERT_NE(sound, nullptr) << path;
    EXPECT_EQ(sound->frames(), 0u) << path;
  }
  EXPECT_TRUE(backend_->messages().empty());
}

TEST_F(SoundFileTest, OtherSoundsStillLoadAfterABadOne) {
  // After the half file gives nothing, beep.ogg still loads its full 8820 frames, so a failed load
  // leaves nothing behind that spoils the next one.
  EXPECT_EQ(LoadSound(WriteTemp("half", Prefix(good_, good_.size() / 2)), 0)->frames(), 0u);
  EXPECT_EQ(LoadSound(SourcePath("sounds/set1/beep.ogg"), 0)->frames(), 8820u);
}

// The file is read by LoadSound itself: what happens to it afterwards (the
// program changing folder, the file replaced) does not reach the sound.
TEST_F(SoundFileTest, TheFileIsReadAtLoad) {
  const std::string path = WriteTemp("read_at_load", good_);
  const SoundRef sound = LoadSound(path, 0);
  // The file is removed before the sound is inspected, so its frames can only come from bytes read
  // during LoadSound.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_EQ(sound->frames(), DecodeOggVorbis(good_, 44100).size() / 2);
}

TEST(LoadSoundTest, DecodesToTheDeviceRate) {
  class DeviceAt48k : public HeadlessBackend {
   public:
    int AudioRate() override { return 48000; }
  };
  UseBackend(std::make_unique<DeviceAt48k>());
  const SoundRef sound = LoadSound(SourcePath("tests/data/tone_mono_22050.ogg"), 0);
  EXPECT_EQ(sound->rate(), 48000);
  // Matches the 48000 case of tone_mono_22050.ogg in the length table.
  EXPECT_EQ(sound->frames(), 10884u);
}

TEST(LoadSoundTest, DecodesTo44100WithoutADevice) {
  UseBackend(std::make_unique<HeadlessBackend>());
  const SoundRef sound = LoadSound(SourcePath("tests/data/tone_mono_22050.ogg"), 0);
  EXPECT_EQ(sound->rate(), 44100);
  EXPECT_EQ(sound->frames(), 10000u);
}

}  // namespace
}  // namespace platform
