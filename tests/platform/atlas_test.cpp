// atlas_test.cpp -- slots for pictures in the one texture, and the texels
// of a slot at each level.
#include "platform/atlas.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace {

using platform::AtlasPacker;
using platform::AtlasSlot;
using platform::kAtlasGutter;
using platform::kAtlasLevels;
using platform::Rgba8Image;

bool Overlap(const AtlasSlot& a, const AtlasSlot& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

TEST(AtlasPackerTest, SlotsAreAlignedHoldTheirGutterAndNeverOverlap) {
  AtlasPacker packer(1024);
  const std::array<std::array<int, 2>, 8> sizes = {
      {{256, 128}, {8, 8}, {640, 480}, {1, 1}, {160, 108}, {256, 256}, {3, 200}, {100, 7}}};
  std::vector<AtlasSlot> slots;
  for (const auto& [width, height] : sizes) {
    const std::optional<AtlasSlot> slot = packer.Place(width, height);
    ASSERT_TRUE(slot.has_value()) << width << " by " << height;
    EXPECT_EQ(slot->x % 8, 0);
    EXPECT_EQ(slot->y % 8, 0);
    EXPECT_EQ(slot->width % 8, 0);
    EXPECT_EQ(slot->height % 8, 0);
    EXPECT_GE(slot->width, width + 2 * kAtlasGutter);
    EXPECT_GE(slot->height, height + 2 * kAtlasGutter);
    EXPECT_LT(slot->width, width + 2 * kAtlasGutter + 8);
    EXPECT_LE(slot->x + slot->width, 1024);
    EXPECT_LE(slot->y + slot->height, 1024);
    for (const AtlasSlot& other : slots) EXPECT_FALSE(Overlap(*slot, other)) << width;
    slots.push_back(*slot);
  }
}

TEST(AtlasPackerTest, WhatDoesNotFitGetsNoSlot) {
  AtlasPacker packer(256);
  EXPECT_FALSE(packer.Place(256 - 2 * kAtlasGutter + 1, 8).has_value());
  EXPECT_FALSE(packer.Place(0, 8).has_value());
  EXPECT_TRUE(packer.Place(256 - 2 * kAtlasGutter, 100).has_value());  // 256 by 136
  EXPECT_TRUE(packer.Place(80, 80).has_value());                        // 112 by 112
  EXPECT_TRUE(packer.Place(80, 80).has_value());   // beside it
  EXPECT_FALSE(packer.Place(80, 80).has_value());  // the second row is full, no third
}

TEST(AtlasPackerTest, AFreedSlotGoesToTheNextPictureItHolds) {
  AtlasPacker packer(512);
  const AtlasSlot large = *packer.Place(200, 200);
  const AtlasSlot small = *packer.Place(20, 20);
  packer.Free(large);
  packer.Free(small);
  const AtlasSlot again = *packer.Place(10, 10);  // the smaller freed slot
  EXPECT_EQ(again.x, small.x);
  EXPECT_EQ(again.y, small.y);
  EXPECT_EQ(again.width, small.width);
  const AtlasSlot bigger = *packer.Place(150, 150);
  EXPECT_EQ(bigger.x, large.x);
  EXPECT_EQ(bigger.y, large.y);
  const AtlasSlot fresh = *packer.Place(150, 150);  // nothing freed is left
  EXPECT_FALSE(Overlap(fresh, bigger));
  EXPECT_FALSE(Overlap(fresh, again));
  // A freed slot too short or too narrow is passed over.
  const AtlasSlot wide = *packer.Place(200, 10);
  const AtlasSlot tall = *packer.Place(10, 200);
  packer.Free(wide);
  packer.Free(tall);
  const AtlasSlot square = *packer.Place(100, 100);
  EXPECT_FALSE(Overlap(square, wide));
  EXPECT_FALSE(Overlap(square, tall));
}

std::array<int, 4> TexelAt(const Rgba8Image& image, int x, int y) {
  const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(AtlasLevelsTest, TheGutterRepeatsTheEdgesAndTheLevelsHalve) {
  // 2 by 2: red opaque, green half transparent; blue opaque, white clear.
  const Rgba8Image picture{2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 0}};
  const AtlasSlot slot{64, 32, 40, 40};
  const std::vector<Rgba8Image> levels = platform::SlotLevels(picture, slot);
  ASSERT_EQ(levels.size(), static_cast<std::size_t>(kAtlasLevels));
  for (int k = 0; k < kAtlasLevels; ++k) {
    EXPECT_EQ(levels[k].width, 40 >> k);
    EXPECT_EQ(levels[k].height, 40 >> k);
  }
  const Rgba8Image& full = levels[0];
  const int g = kAtlasGutter;
  // The picture premultiplied; transparent white is nothing at all.
  EXPECT_EQ(TexelAt(full, g, g), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(TexelAt(full, g + 1, g), (std::array<int, 4>{0, 128, 0, 128}));
  EXPECT_EQ(TexelAt(full, g + 1, g + 1), (std::array<int, 4>{0, 0, 0, 0}));
  // Corners and sides repeat the nearest texel of the picture.
  EXPECT_EQ(TexelAt(full, 0, 0), TexelAt(full, g, g));
  EXPECT_EQ(TexelAt(full, 39, 0), TexelAt(full, g + 1, g));
  EXPECT_EQ(TexelAt(full, 0, 39), TexelAt(full, g, g + 1));
  EXPECT_EQ(TexelAt(full, g, 3), TexelAt(full, g, g));
  EXPECT_EQ(TexelAt(full, 30, g + 1), TexelAt(full, g + 1, g + 1));
  // Each texel of a level is the rounded mean of four of the one above.
  for (int k = 1; k < kAtlasLevels; ++k) {
    for (int y = 0; y < levels[k].height; ++y) {
      for (int x = 0; x < levels[k].width; ++x) {
        for (int c = 0; c < 4; ++c) {
          const int sum = TexelAt(levels[k - 1], 2 * x, 2 * y)[c] +
                          TexelAt(levels[k - 1], 2 * x + 1, 2 * y)[c] +
                          TexelAt(levels[k - 1], 2 * x, 2 * y + 1)[c] +
                          TexelAt(levels[k - 1], 2 * x + 1, 2 * y + 1)[c];
          ASSERT_EQ(TexelAt(levels[k], x, y)[c], (sum + 2) / 4) << k << " " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
