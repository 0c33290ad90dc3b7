// font_test.cpp -- the built-in 8 by 16 font: which codes have glyphs, and their shapes.
#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using platform::GlyphRows;
using platform::kFirstGlyph;
using platform::kGlyphHeight;
using platform::kLastGlyph;

// A glyph is blank when all kGlyphHeight row bytes are zero.
bool IsBlank(const std::uint8_t* rows) {
  return std::all_of(rows, rows + kGlyphHeight, [](std::uint8_t row) { return row == 0; });
}

// Compares the two glyphs row by row. Both codes must have glyphs, because GlyphRows gives null
// outside the font.
bool SameGlyph(int code1, int code2) {
  return std::equal(GlyphRows(code1), GlyphRows(code1) + kGlyphHeight, GlyphRows(code2));
}

// Names the failing code in test messages.
std::string Describe(int code) { return "code " + std::to_string(code); }

TEST(FontTest, EveryCodeFrom32To127HasAGlyph) {
  EXPECT_EQ(kFirstGlyph, 32);
  EXPECT_EQ(kLastGlyph, 127);
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    EXPECT_NE(GlyphRows(code), nullptr) << Describe(code);
  }
}

// Null is returned on both sides of the range, including negative codes, the bytes from 128 to 255
// and values beyond a byte.
TEST(FontTest, CodesOutside32To127HaveNoGlyph) {
  for (int code : {-1, 0, 9, 10, 31, 128, 160, 255, 256, 0x263A}) {
    EXPECT_EQ(GlyphRows(code), nullptr) << Describe(code);
  }
}

// Only '!' to '~' (33 to 126) are required to light some pixel; 127 is not checked either way.
TEST(FontTest, SpaceIsBlankAndEveryPrintableGlyphDrawsSomething) {
  EXPECT_TRUE(IsBlank(GlyphRows(' ')));
  for (int code = '!'; code <= '~'; ++code) {
    EXPECT_FALSE(IsBlank(GlyphRows(code))) << Describe(code) << " '" << static_cast<char>(code) << "'";
  }
}

// Every pair among the 94 printable glyphs, 94*93/2 = 4371 comparisons, must differ in at least
// one row.
TEST(FontTest, NoTwoPrintableGlyphsAreAlike) {
  for (int code1 = '!'; code1 <= '~'; ++code1) {
    for (int code2 = code1 + 1; code2 <= '~'; ++code2) {
      EXPECT_FALSE(SameGlyph(code1, code2))
          << "'" << static_cast<char>(code1) << "' and '" << static_cast<char>(code2) << "'";
    }
  }
}

// These pairs are already covered by the test above; listing them gives a named failure for the
// confusable shapes.
TEST(FontTest, LookalikesAreTellableApart) {
  struct Pair {
    char first;
    char second;
  };
  constexpr Pair kLookalikes[] = {{'O', '0'}, {'l', '1'}, {'I', 'l'}, {'I', '1'}, {'|', 'l'},
                                  {'S', '5'}, {'B', '8'}, {'Z', '2'}, {'o', '0'}};
  for (const Pair& pair : kLookalikes) {
    EXPECT_FALSE(SameGlyph(pair.first, pair.second)) << pair.first << " vs " << pair.second;
  }
}

// Lines of text are set 20 units apart: a lit top or bottom row would touch
// the neighbouring line.
TEST(FontTest, TopAndBottomRowsAreEmptyInEveryGlyph) {
  // Row 0 and row kGlyphHeight-1 (row 15) must both be all zero.
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const std::uint8_t* rows = GlyphRows(code);
    EXPECT_EQ(rows[0], 0) << Describe(code);
    EXPECT_EQ(rows[kGlyphHeight - 1], 0) << Describe(code);
  }
}

// Capitals sit on the baseline; only descenders reach below it (row 12 on).
TEST(FontTest, OnlyDescendersReachBelowTheBaseline) {
  // Rows 12 to 15 of each 16-row glyph are the ones below the baseline.
  constexpr int kFirstRowBelowBaseline = 12;
  const auto reaches_below = [](int code) {
    const std::uint8_t* rows = GlyphRows(code);
    return !std::all_of(rows + kFirstRowBelowBaseline, rows + kGlyphHeight,
                        [](std::uint8_t row) { return row == 0; });
  };
  for (char letter : std::string("gjpqy")) EXPECT_TRUE(reaches_below(letter)) << letter;
  // 'Q' is left out of the capitals and has no check either way; the lower-case list omits exactly
  // the five descenders above.
  for (char letter : std::string("ABCDEFGHIJKLMNOPRSTUVWXYZabcdefhiklmnorstuvwxz0123456789")) {
    EXPECT_FALSE(reaches_below(letter)) << letter;
  }
}

}  // namespace
