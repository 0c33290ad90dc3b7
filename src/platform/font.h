// font.h -- the built-in 8 by 16 bitmap font, codes 32 to 127.
#pragma once

#include <cstdint>

namespace platform {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 127;

// The 16 rows of a glyph, top first; bit 7 of a row is its leftmost pixel.
// Null for a code outside 32..127.
const std::uint8_t* GlyphRows(int code);

}  // namespace platform
