// collide_test.cpp -- pixel-accurate overlap of placed images.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace {

// '#' is an opaque pixel, anything else a transparent one.
ImageRef Picture(const std::vector<std::string>& rows, float handle_x = 0.0f,
                 float handle_y = 0.0f) {
  platform::Rgba8Image pixels;
  pixels.width = static_cast<int>(rows[0].size());
  pixels.height = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    for (const char c : row) {
      const std::uint8_t alpha = c == '#' ? 255 : 0;
      pixels.pixels.insert(pixels.pixels.end(), {200, 100, 50, alpha});
    }
  }
  return std::make_shared<TImage>(std::move(pixels), 0, handle_x, handle_y);
}

ImageRef Solid(int width, int height, float handle_x, float handle_y) {
  return Picture(std::vector<std::string>(static_cast<std::size_t>(height),
                                          std::string(static_cast<std::size_t>(width), '#')),
                 handle_x, handle_y);
}

struct Placement {
  float x, y, rotation, scale_x, scale_y;
};

struct CollideCase {
  const char* name;
  Placement first;
  Placement second;
  int want;
};

int Collide(const ImageRef& a, const Placement& pa, const ImageRef& b, const Placement& pb) {
  return ImagesCollideTransformed(a, pa.x, pa.y, 0, pa.rotation, pa.scale_x, pa.scale_y, b, pb.x,
                                  pb.y, 0, pb.rotation, pb.scale_x, pb.scale_y);
}

void Check(const ImageRef& a, const ImageRef& b, const std::vector<CollideCase>& cases) {
  for (const CollideCase& c : cases) {
    EXPECT_EQ(Collide(a, c.first, b, c.second), c.want) << c.name;
    EXPECT_EQ(Collide(b, c.second, a, c.first), c.want) << c.name << " (swapped)";
  }
}

const std::vector<std::string> kRing = {
    "#####", "#...#", "#...#", "#...#", "#####",
};

TEST(CollideTest, ADotInsideARingTouchesOnlyTheRingsPixels) {
  const ImageRef ring = Picture(kRing);
  const ImageRef dot = Picture({"#"});
  const Placement at_origin{0, 0, 0, 1, 1};
  Check(ring, dot,
        {
            {"in the hole", at_origin, {2, 2, 0, 1, 1}, 0},
            {"hole corner", at_origin, {1, 1, 0, 1, 1}, 0},
            {"left side", at_origin, {0, 2, 0, 1, 1}, 1},
            {"corner", at_origin, {4, 4, 0, 1, 1}, 1},
            {"just beside", at_origin, {5, 2, 0, 1, 1}, 0},
            {"half over the side", at_origin, {4.5f, 2, 0, 1, 1}, 1},
            {"just above", at_origin, {2, -1, 0, 1, 1}, 0},
            {"far away", at_origin, {500, 500, 0, 1, 1}, 0},
            {"filling the hole", at_origin, {1, 1, 0, 3, 3}, 0},
            {"wider than the hole", at_origin, {1.5f, 1.5f, 0, 3, 3}, 1},
        });
}

TEST(CollideTest, InterlockingLsWhoseBoxesOverlap) {
  const ImageRef corner = Picture({"#...", "#...", "#...", "####"});
  const ImageRef hook = Picture({"####", "...#", "...#", "...#"});
  Check(corner, hook,
        {
            {"apart by a pixel", {0, 0, 0, 1, 1}, {1, -1, 0, 1, 1}, 0},
            {"sharing the top-left pixel", {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, 1},
        });
}

TEST(CollideTest, ImagesAreCentredOnTheirHandles) {
  const ImageRef ring = Picture(kRing, 2.5f, 2.5f);
  const ImageRef dot = Picture({"#"}, 0.5f, 0.5f);
  Check(ring, dot,
        {
            {"centre", {10, 10, 0, 1, 1}, {10, 10, 0, 1, 1}, 0},
            {"on the top side", {10, 10, 0, 1, 1}, {10, 8, 0, 1, 1}, 1},
            {"scaled ring, dot on its side", {10, 10, 0, 2, 2}, {10, 6, 0, 1, 1}, 1},
            {"scaled ring, dot in its hole", {10, 10, 0, 2, 2}, {10, 8, 0, 1, 1}, 0},
        });
}

TEST(CollideTest, RotationTurnsTheImageClockwiseAboutItsHandle) {
  const ImageRef bar = Picture({"#####"}, 2.5f, 0.5f);
  const ImageRef dot = Picture({"#"});
  const ImageRef long_bar = Picture({"#########"}, 4.5f, 0.5f);
  const ImageRef centred_dot = Picture({"#"}, 0.5f, 0.5f);
  Check(bar, dot,
        {
            {"upright bar misses", {10, 10, 0, 1, 1}, {10, 12, 0, 1, 1}, 0},
            {"quarter-turned bar reaches", {10, 10, 90, 1, 1}, {10, 12, 0, 1, 1}, 1},
            {"quarter-turned bar, dot beside", {10, 10, 90, 1, 1}, {11, 11, 0, 1, 1}, 0},
        });
  Check(long_bar, centred_dot,
        {
            // At 45 degrees clockwise the bar runs from top-left to bottom-right.
            {"on the diagonal", {0, 0, 45, 1, 1}, {2.5f, 2.5f, 0, 1, 1}, 1},
            {"inside the box, off the bar", {0, 0, 45, 1, 1}, {2.5f, -2.5f, 0, 1, 1}, 0},
            {"other diagonal at -45", {0, 0, -45, 1, 1}, {2.5f, -2.5f, 0, 1, 1}, 1},
        });
}

TEST(CollideTest, ScaledDownImagesAreSampledAtTheirOwnResolution) {
  // A 10 by 10 ring drawn one unit across: its sides are a tenth of a unit.
  std::vector<std::string> rows(10, "#........#");
  rows.front() = rows.back() = "##########";
  const ImageRef fine_ring = Picture(rows);
  const ImageRef dot = Picture({"#"});
  Check(fine_ring, dot,
        {
            {"speck on the left side", {0, 0, 0, 0.1f, 0.1f}, {0.0f, 0.45f, 0, 0.1f, 0.1f}, 1},
            {"speck in the hole", {0, 0, 0, 0.1f, 0.1f}, {0.3f, 0.45f, 0, 0.1f, 0.1f}, 0},
            {"hole-sized square", {0, 0, 0, 0.1f, 0.1f}, {0.1f, 0.1f, 0, 0.8f, 0.8f}, 0},
            {"reaching into a side", {0, 0, 0, 0.1f, 0.1f}, {0.02f, 0.1f, 0, 0.8f, 0.8f}, 1},
        });
}

TEST(CollideTest, TheGamesRocketAndBlockSizes) {
  const ImageRef rocket = Solid(256, 256, 128, 128);  // 51.2 units across at 0.2
  const ImageRef block = Solid(256, 128, 128, 64);    // 32 by 16 units at 0.125
  const Placement rocket_at{320, 400, 0, 0.2f, 0.2f};
  Check(rocket, block,
        {
            {"far apart", rocket_at, {50, 40, 0, 0.125f, 0.125f}, 0},
            {"edges touching", rocket_at, {320, 400 - 25.6f - 8, 0, 0.125f, 0.125f}, 0},
            {"overlapping a unit", rocket_at, {320, 400 - 25.6f - 7, 0, 0.125f, 0.125f}, 1},
            {"block inside", rocket_at, {320, 400, 0, 0.125f, 0.125f}, 1},
        });
}

TEST(CollideTest, TransparentPixelsNeverCollide) {
  const ImageRef clear = Picture({"....", "...."});
  const ImageRef full = Solid(4, 2, 0, 0);
  EXPECT_EQ(Collide(clear, {0, 0, 0, 1, 1}, full, {0, 0, 0, 1, 1}), 0);
}

TEST(CollideTest, NullImagesAndZeroScalesNeverCollide) {
  const ImageRef full = Solid(4, 4, 0, 0);
  EXPECT_EQ(Collide(nullptr, {0, 0, 0, 1, 1}, full, {0, 0, 0, 1, 1}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, nullptr, {0, 0, 0, 1, 1}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 0, 1}, full, {0, 0, 0, 1, 1}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, full, {0, 0, 0, 1, 0}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, full, {0, 0, 0, -1, -1}), 0);  // mirrored away
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, full, {4, 4, 0, -1, -1}), 1);  // mirrored back
}

}  // namespace
