// vorbis_decoder.cpp -- Ogg Vorbis to stereo float frames at the device's
// rate with libvorbisfile and libsoxr, reading from memory and trusting
// nothing the file says about itself.
#include "platform/vorbis_decoder.h"

#define OV_EXCLUDE_STATIC_CALLBACKS  // ours read from memory
#include <soxr.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

// --- the Ogg page structure --------------------------------------------------

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kEndOfStreamFlag = 0x04;

// True when the bytes are a run of complete Ogg pages, the last of them
// closing its stream. A file cut short anywhere fails this, which
// libvorbisfile alone would not notice: it would play the part it has.
bool IsWholeOggStream(std::span<const std::uint8_t> bytes) {
  std::size_t at = 0;
  bool ended = false;
  while (at < bytes.size()) {
    if (bytes.size() - at < kPageHeaderBytes) return false;
    const std::uint8_t* page = bytes.data() + at;
    if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return false;
    const std::size_t segments = page[26];
    if (bytes.size() - at < kPageHeaderBytes + segments) return false;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += page[kPageHeaderBytes + i];
    const std::size_t page_bytes = kPageHeaderBytes + segments + body;
    if (bytes.size() - at < page_bytes) return false;
    ended = (page[5] & kEndOfStreamFlag) != 0;
    at += page_bytes;
  }
  return ended;
}

// --- libvorbisfile reading from memory -------------------------------------

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

std::size_t ReadMemory(void* destination, std::size_t size, std::size_t count, void* source) {
  auto& reader = *static_cast<MemoryReader*>(source);
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (reader.bytes.size() - reader.position) / size);
  std::memcpy(destination, reader.bytes.data() + reader.position, items * size);
  reader.position += items * size;
  return items;
}

long TellMemory(void* source) {
  return static_cast<long>(static_cast<MemoryReader*>(source)->position);
}

// No seeking: libvorbisfile then reads a chained stream one link after
// another as it plays, instead of first hunting through the whole file for
// its links (a walk that leaks on some broken links).
const ov_callbacks kMemoryCallbacks = {ReadMemory, nullptr, nullptr, TellMemory};

// Closes an opened file on every way out.
class OpenVorbisFile {
 public:
  explicit OpenVorbisFile(MemoryReader& reader)
      : open_(ov_open_callbacks(&reader, &file_, nullptr, 0, kMemoryCallbacks) == 0) {}
  ~OpenVorbisFile() {
    if (open_) ov_clear(&file_);
  }
  OpenVorbisFile(const OpenVorbisFile&) = delete;
  OpenVorbisFile& operator=(const OpenVorbisFile&) = delete;

  bool open() const { return open_; }
  OggVorbis_File* get() { return &file_; }

 private:
  OggVorbis_File file_{};
  bool open_;
};

// --- channels to stereo ----------------------------------------------------

struct SpeakerGains {
  float left;
  float right;
};

constexpr SpeakerGains kLeft{1.0f, 0.0f};
constexpr SpeakerGains kRight{0.0f, 1.0f};
constexpr SpeakerGains kCentre{0.70710678f, 0.70710678f};
constexpr SpeakerGains kBoth{1.0f, 1.0f};
constexpr SpeakerGains kLfe{0.0f, 0.0f};  // dropped: small speakers cannot play it

// How each channel of a Vorbis stream, in Vorbis's channel order, reaches
// the two sides; a side is then divided by the sum of its gains.
const std::array<SpeakerGains, kMaxSourceChannels>& StereoMap(int channels) {
  static constexpr std::array<std::array<SpeakerGains, kMaxSourceChannels>, kMaxSourceChannels>
      kMaps = {{
          {kBoth},
          {kLeft, kRight},
          {kLeft, kCentre, kRight},
          {kLeft, kRight, kLeft, kRight},
          {kLeft, kCentre, kRight, kLeft, kRight},
          {kLeft, kCentre, kRight, kLeft, kRight, kLfe},
          {kLeft, kCentre, kRight, kLeft, kRight, kCentre, kLfe},
          {kLeft, kCentre, kRight, kLeft, kRight, kLeft, kRight, kLfe},
      }};
  return kMaps[static_cast<std::size_t>(channels - 1)];
}

float FiniteOrZero(float sample) { return std::isfinite(sample) ? sample : 0.0f; }

void AppendAsStereo(float* const* pcm, int channels, std::size_t frames, SampleBuffer& out) {
  const auto& map = StereoMap(channels);
  float left_total = 0.0f;
  float right_total = 0.0f;
  for (int c = 0; c < channels; ++c) {
    left_total += map[static_cast<std::size_t>(c)].left;
    right_total += map[static_cast<std::size_t>(c)].right;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    float left = 0.0f;
    float right = 0.0f;
    for (int c = 0; c < channels; ++c) {
      const float sample = FiniteOrZero(pcm[c][i]);
      left += sample * map[static_cast<std::size_t>(c)].left;
      right += sample * map[static_cast<std::size_t>(c)].right;
    }
    out.push_back(left / left_total);
    out.push_back(right / right_total);
  }
}

bool FormatInRange(const vorbis_info* info) {
  return info != nullptr && info->channels >= 1 && info->channels <= kMaxSourceChannels &&
         info->rate >= kMinSourceRate && info->rate <= kMaxSourceRate;
}

// --- resampling, a piece at a time ------------------------------------------

// Room beyond the frames expected, for what libsoxr holds back and hands
// out at the end.
constexpr std::size_t kResampleSpare = 1024;

std::size_t FramesAt(std::size_t frames, int from_rate, int to_rate) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(frames) *
                                  static_cast<std::uint64_t>(to_rate) /
                                  static_cast<std::uint64_t>(from_rate));
}

// Band-limited stereo resampling with libsoxr, fed as the frames are
// decoded, so a sound is held only at the device's rate. At equal rates
// the frames are copied as they are.
class StereoResampler {
 public:
  StereoResampler(int from_rate, int to_rate) : from_rate_(from_rate), to_rate_(to_rate) {
    if (from_rate == to_rate) return;
    // High quality: flat to 91% of the lower Nyquist frequency, images held
    // down by over 120 dB, the filter's delay taken out. One thread: libsoxr
    // would otherwise share the work out over every core, which costs far
    // more than it saves on sounds this short.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(from_rate, to_rate, 2, &error, &io, &quality, &runtime);
    if (error != nullptr) soxr_ = nullptr;
    failed_ = soxr_ == nullptr;
  }
  ~StereoResampler() {
    if (soxr_ != nullptr) soxr_delete(soxr_);
  }
  StereoResampler(const StereoResampler&) = delete;
  StereoResampler& operator=(const StereoResampler&) = delete;

  void Push(const float* frames, std::size_t count, SampleBuffer& out) {
    taken_ += count;
    if (soxr_ == nullptr) {
      if (!failed_) out.insert(out.end(), frames, frames + 2 * count);
      return;
    }
    while (count > 0 && !failed_) {
      std::size_t used = 0;
      const std::size_t made = Process(frames, count, &used, out);
      frames += 2 * used;
      count -= used;
      if (used == 0 && made == 0) failed_ = true;
    }
  }

  // Drains the filter and cuts the result to floor(frames * to / from)
  // frames; empty when libsoxr failed.
  SampleBuffer Finish(SampleBuffer out) {
    if (soxr_ != nullptr) {
      std::size_t used = 0;
      while (!failed_ && Process(nullptr, 0, &used, out) > 0) {
      }
    }
    if (failed_) return {};
    out.resize(std::min(out.size(), 2 * FramesAt(taken_, from_rate_, to_rate_)));
    return out;
  }

 private:
  // One call of libsoxr into the room at the end of out; the frames made.
  std::size_t Process(const float* in, std::size_t count, std::size_t* used, SampleBuffer& out) {
    const std::size_t room = FramesAt(count, from_rate_, to_rate_) + kResampleSpare;
    const std::size_t had = out.size();
    out.resize(had + 2 * room);
    std::size_t made = 0;
    if (soxr_process(soxr_, in, count, used, out.data() + had, room, &made) != nullptr) {
      failed_ = true;
      made = 0;
    }
    out.resize(had + 2 * made);
    return made;
  }

  int from_rate_;
  int to_rate_;
  soxr_t soxr_ = nullptr;
  bool failed_ = false;
  std::size_t taken_ = 0;
};

// --- decoding ----------------------------------------------------------------

// Reads the stream and resamples it as it goes. Stops at the end, at a read
// error, after too many holes in a row, at the length or decoding-work cap,
// or where a chained stream changes to a format we cannot append.
SampleBuffer Decode(OggVorbis_File* file, const vorbis_info& format, int output_rate) {
  constexpr int kReadFrames = 4096;
  const long rate = format.rate;
  const auto max_frames =
      static_cast<std::size_t>(kMaxSoundSeconds) * static_cast<std::size_t>(rate);
  StereoResampler resampler(static_cast<int>(rate), output_rate);
  SampleBuffer out;
  SampleBuffer piece;
  piece.reserve(2 * kReadFrames);
  std::size_t frames_read = 0;
  std::size_t decoded = 0;  // samples, all channels together
  int holes = 0;
  while (frames_read < max_frames && decoded < kMaxDecodedSamples) {
    const auto wanted =
        static_cast<int>(std::min<std::size_t>(kReadFrames, max_frames - frames_read));
    float** pcm = nullptr;
    int link = 0;
    const long got = ov_read_float(file, &pcm, wanted, &link);
    if (got == OV_HOLE) {
      if (++holes > kMaxConsecutiveHoles) break;
      continue;
    }
    if (got <= 0 || got > wanted) break;
    holes = 0;
    const vorbis_info* info = ov_info(file, link);
    if (!FormatInRange(info) || info->rate != rate) break;
    const std::size_t frames =
        std::min(static_cast<std::size_t>(got),
                 (kMaxDecodedSamples - decoded) / static_cast<std::size_t>(info->channels));
    if (frames == 0) break;
    piece.clear();
    AppendAsStereo(pcm, info->channels, frames, piece);
    resampler.Push(piece.data(), frames, out);
    frames_read += frames;
    decoded += frames * static_cast<std::size_t>(info->channels);
  }
  return resampler.Finish(std::move(out));
}

}  // namespace

SampleBuffer ResampleStereo(SampleBuffer samples, int from_rate, int to_rate) {
  if (from_rate <= 0 || to_rate <= 0) return {};
  if (from_rate == to_rate) return samples;
  const std::size_t frames = samples.size() / 2;
  if (FramesAt(frames, from_rate, to_rate) == 0) return {};
  StereoResampler resampler(from_rate, to_rate);
  SampleBuffer out;
  out.reserve(2 * (FramesAt(frames, from_rate, to_rate) + 2 * kResampleSpare));
  resampler.Push(samples.data(), frames, out);
  return resampler.Finish(std::move(out));
}

SampleBuffer DecodeOggVorbis(std::span<const std::uint8_t> bytes, int output_rate) {
  if (output_rate <= 0 || !IsWholeOggStream(bytes)) return {};
  MemoryReader reader{bytes, 0};
  OpenVorbisFile file(reader);
  if (!file.open()) return {};
  const vorbis_info* info = ov_info(file.get(), -1);
  if (!FormatInRange(info)) return {};
  return Decode(file.get(), *info, output_rate);
}

SampleBuffer DecodeOggVorbisFile(const std::string& path, int output_rate) {
  return DecodeOggVorbis(ReadWholeFile(path, kMaxSoundFileBytes), output_rate);
}

}  // namespace platform
