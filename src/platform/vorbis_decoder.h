// vorbis_decoder.h -- decodes a whole Ogg Vorbis file at load time into
// interleaved stereo float frames at the rate the audio device plays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/mixer.h"

namespace platform {

// The rate the audio device is asked for, and the one sounds are decoded to
// when no device is open.
constexpr int kPreferredAudioRate = 44100;

// Limits that keep a corrupt or hostile file from costing much. A sound is
// cut after kMaxSoundSeconds, or sooner once kMaxDecodedSamples samples
// (all channels together, at the file's own rate) are decoded: that is 20 s
// of stereo at 48 kHz, but 1.25 s of 8 channels at 192 kHz.
constexpr int kMaxSourceChannels = 8;
constexpr int kMinSourceRate = 8000;
constexpr int kMaxSourceRate = 192000;
constexpr int kMaxSoundSeconds = 20;
constexpr std::size_t kMaxDecodedSamples = 20u * 48000u * 2u;
constexpr int kMaxConsecutiveHoles = 16;
constexpr std::size_t kMaxSoundFileBytes = 32u << 20;

// Decodes an Ogg Vorbis stream held in memory, resampled to output_rate
// and mixed down or spread to stereo. Gives empty
// samples when the bytes are not a whole Ogg Vorbis stream (not Ogg, cut
// short, channels or rate out of range) or output_rate is not positive.
SampleBuffer DecodeOggVorbis(std::span<const std::uint8_t> bytes, int output_rate);

// The same for a file; a missing or unreadable file gives empty samples.
SampleBuffer DecodeOggVorbisFile(const std::string& path, int output_rate);

// Band-limited resampling of interleaved stereo frames (libsoxr). The
// result has floor(frames * to_rate / from_rate) frames, in time with the
// input; at equal rates the samples are handed back as they are, without a
// copy.
SampleBuffer ResampleStereo(SampleBuffer samples, int from_rate, int to_rate);

}  // namespace platform
