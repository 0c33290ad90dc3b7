// png_codec.h -- PNG pictures to and from 8-bit RGBA pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "backend.h"

namespace platform {

struct DecodedPng {
  Rgba8Image image;
  // Whether the picture carried transparency of its own (an alpha channel or
  // a transparent colour); masking applies only to pictures without.
  bool had_alpha = false;
};

// Any colour type and bit depth. False for data that is not a whole PNG.
bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedPng& decoded);

// Writes RGB when every pixel is opaque, else RGBA; compression 0..9.
bool EncodePng(const Rgba8Image& image, std::FILE* file, int compression);

}  // namespace platform
