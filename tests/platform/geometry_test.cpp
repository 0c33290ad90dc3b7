// geometry_test.cpp -- where draw calls land in display pixels.
#include "platform/geometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/image.h"

namespace {

using platform::DrawCall;
using platform::DrawOp;
using platform::DrawState;
using platform::Point;
using platform::Quad;

// All four corners are compared in order to within a thousandth of a pixel, so a quad with the
// same corners in a different order fails.
void ExpectQuad(const Quad& quad, const Quad& want) {
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(quad[i].x, want[i].x, 1e-3) << "corner " << i;
    EXPECT_NEAR(quad[i].y, want[i].y, 1e-3) << "corner " << i;
  }
}

DrawState WideFullScreen() {
  DrawState state;
  state.logical_width = 853.3333f;
  state.logical_height = 480.0f;
  return state;
}

// A default DrawState has a logical size of zero, which stands for the display size, so one unit
// is one pixel.
TEST(GeometryTest, PixelsPerUnitTakesAZeroLogicalSizeAsTheDisplaySize) {
  const DrawState plain;
  const Point same = platform::PixelsPerUnit(plain, 1024, 768);
  EXPECT_FLOAT_EQ(same.x, 1.0f);
  EXPECT_FLOAT_EQ(same.y, 1.0f);
  const Point wide = platform::PixelsPerUnit(WideFullScreen(), 1920, 1080);
  EXPECT_FLOAT_EQ(wide.x, 2.25f);
  EXPECT_FLOAT_EQ(wide.y, 2.25f);
}

// Each edge is scaled and rounded on its own, and the width is the difference of the rounded
// edges. Left: 106*2.25 = 238.5, rounded to 239. Right: 746*2.25 = 1678.5, rounded to 1679. Width:
// 1679-239 = 1440.
TEST(GeometryTest, ViewportIsMappedAndRoundedToThePixelEdges) {
  DrawState state = WideFullScreen();
  state.viewport_x = 106;
  state.viewport_y = 0;
  state.viewport_width = 640;
  state.viewport_height = 480;
  const platform::PixelRect rect = platform::ViewportPixels(state, 1920, 1080);
  EXPECT_EQ(rect.x, 239);  // 238.5 pixels
  EXPECT_EQ(rect.y, 0);
  EXPECT_EQ(rect.width, 1440);  // to 1678.5 pixels, edge 1679
  EXPECT_EQ(rect.height, 1080);
}

// x runs from -10 to 1990 and is cut to 0..1024. y runs from 700 to 900 and is cut to 700..768, a
// height of 68. Starting at 900, the viewport lies wholly below the display, so its height becomes
// 0.
TEST(GeometryTest, ViewportIsCutToTheDisplay) {
  DrawState state;
  state.viewport_x = -10;
  state.viewport_y = 700;
  state.viewport_width = 2000;
  state.viewport_height = 200;
  const platform::PixelRect rect = platform::ViewportPixels(state, 1024, 768);
  EXPECT_EQ(rect.x, 0);
  EXPECT_EQ(rect.y, 700);
  EXPECT_EQ(rect.width, 1024);
  EXPECT_EQ(rect.height, 68);
  state.viewport_y = 900;
  EXPECT_EQ(platform::ViewportPixels(state, 1024, 768).height, 0);
}

// The 4:3 picture is fitted to the limiting side and centred. At 800 by 500, height limits:
// 500*4/3 = 666.7 rounds to 667, and (800-667)/2 = 66.5 gives 66. At 800 by 900, width limits: 600
// high and (900-600)/2 = 150.
TEST(GeometryTest, LetterboxKeepsTheDisplaysShapeCentredInTheWindow) {
  struct Case {
    int outer_width, outer_height;
    platform::PixelRect box;
  };
  const Case cases[] = {
      {1024, 768, {0, 0, 1024, 768}},   // as opened
      {2048, 1536, {0, 0, 2048, 1536}},  // the same shape, larger
      {800, 500, {66, 0, 667, 500}},    // wider: bars at the sides
      {800, 900, {0, 150, 800, 600}},   // taller: bars above and below
      {1024, 900, {0, 66, 1024, 768}},  // taller at the same width
      {0, 500, {0, 0, 0, 500}},         // nothing to show in
  };
  for (const Case& c : cases) {
    const platform::PixelRect box = platform::Letterbox(1024, 768, c.outer_width, c.outer_height);
    EXPECT_EQ(box.x, c.box.x) << c.outer_width << " by " << c.outer_height;
    EXPECT_EQ(box.y, c.box.y) << c.outer_width << " by " << c.outer_height;
    EXPECT_EQ(box.width, c.box.width) << c.outer_width << " by " << c.outer_height;
    EXPECT_EQ(box.height, c.box.height) << c.outer_width << " by " << c.outer_height;
  }
}

TEST(GeometryTest, TransformPointScalesThenRotatesClockwiseThenMoves) {
  DrawState state;
  state.scale_x = 2.0f;
  state.scale_y = 3.0f;
  state.rotation = 90.0f;
  state.origin_x = 1.0f;
  // The origin is added in units: 10 + 0 + 1 = 11 and 20 + 2 = 22. With a zero logical size, units
  // are pixels.
  const Point p = platform::TransformPoint(state, 10.0f, 20.0f, 1.0f, 0.0f, 100, 100);
  // (1, 0) scaled to (2, 0), turned a quarter clockwise to (0, 2).
  EXPECT_NEAR(p.x, 11.0f, 1e-5);
  EXPECT_NEAR(p.y, 22.0f, 1e-5);
}

// An 8 by 4 image with a handle of (4, 2), drawn at (100, 50), spans 96..104 by 48..52. Only the
// image's own handle is used.
TEST(GeometryTest, ImageQuadIsCentredOnTheImagesHandle) {
  const TImage image(platform::Rgba8Image{8, 4, std::vector<std::uint8_t>(8 * 4 * 4)}, 0, 4.0f,
                     2.0f);
  DrawCall call;
  call.op = DrawOp::kImage;
  call.image = &image;
  call.x = 100.0f;
  call.y = 50.0f;
  call.state.handle_x = 99.0f;  // SetHandle does not move images
  ExpectQuad(platform::ImageQuad(call, 640, 480),
             {Point{96, 48}, Point{104, 48}, Point{104, 52}, Point{96, 52}});

  // Scaled, it is 16 wide and 12 high; turned 90 degrees, it spans 12 across x (94..106) and 16
  // down y (42..58), still centred on (100, 50).
  call.state.scale_x = 2.0f;
  call.state.scale_y = 3.0f;
  call.state.rotation = 90.0f;
  ExpectQuad(platform::ImageQuad(call, 640, 480),
             {Point{106, 42}, Point{106, 58}, Point{94, 58}, Point{94, 42}});

  // The same on a display twice the logical size, with an origin.
  call.state.logical_width = 320.0f;
  call.state.logical_height = 240.0f;
  call.state.origin_x = 10.0f;
  // A 320 by 240 logical size gives 2 pixels per unit. The centre moves to (100+10, 50)*2 = (220,
  // 100), and the half-extents of 6 and 8 units become 12 and 16 pixels.
  ExpectQuad(platform::ImageQuad(call, 640, 480),
             {Point{232, 84}, Point{232, 116}, Point{208, 116}, Point{208, 84}});
}

// The rect's corner is its point minus the handle plus the origin: 10-5+100 = 105 and 20-5 = 15
// units. At 2 pixels per unit (1920/960), that gives 210..270 by 30..110.
TEST(GeometryTest, RectQuadIsOffsetByTheHandleAndMapped) {
  DrawCall call;
  call.op = DrawOp::kRect;
  call.x = 10.0f;
  call.y = 20.0f;
  call.width = 30.0f;
  call.height = 40.0f;
  call.state.handle_x = 5.0f;
  call.state.handle_y = 5.0f;
  call.state.origin_x = 100.0f;
  call.state.logical_width = 960.0f;
  call.state.logical_height = 540.0f;
  ExpectQuad(platform::RectQuad(call, 1920, 1080),
             {Point{210, 30}, Point{270, 30}, Point{270, 110}, Point{210, 110}});
}

// Glyph 2, the 'c', starts 2*8 units after x: 3+16 = 19. Its top is y minus handle_y: 4-1 = 3. It
// is 8 by 16 units. With scale_x 0.5, both the advance and the width halve: 3+8 = 11, 4 wide.
TEST(GeometryTest, GlyphQuadsFollowEachOtherEightUnitsApart) {
  DrawCall call;
  call.op = DrawOp::kText;
  call.text = "abc";
  call.x = 3.0f;
  call.y = 4.0f;
  call.state.handle_y = 1.0f;
  ExpectQuad(platform::GlyphQuad(call, 2, 640, 480),
             {Point{19, 3}, Point{27, 3}, Point{27, 19}, Point{19, 19}});
  call.state.scale_x = 0.5f;
  ExpectQuad(platform::GlyphQuad(call, 2, 640, 480),
             {Point{11, 3}, Point{15, 3}, Point{15, 19}, Point{11, 19}});
}

// The default draws the last unit, so 10 to 20 covers 11 units (10..21), one unit thick. The first
// corner is at the first end, and the first edge runs along the line.
TEST(GeometryTest, LineQuadCoversTheUnitsFromOneEndToTheOther) {
  DrawCall call;
  call.op = DrawOp::kLine;
  call.x = 10.0f;
  call.y = 10.0f;
  call.x2 = 20.0f;
  call.y2 = 10.0f;
  ExpectQuad(platform::LineQuad(call, 640, 480),
             {Point{10, 10}, Point{21, 10}, Point{21, 11}, Point{10, 11}});
  // draw_last_pixel stays false for every case below.
  call.draw_last_pixel = false;
  ExpectQuad(platform::LineQuad(call, 640, 480),
             {Point{10, 10}, Point{20, 10}, Point{20, 11}, Point{10, 11}});
  // Running down: the thickness lies across x.
  call.x2 = 10.0f;
  call.y2 = 14.0f;
  ExpectQuad(platform::LineQuad(call, 640, 480),
             {Point{11, 10}, Point{11, 14}, Point{10, 14}, Point{10, 10}});
  // Running up, then left: the first end's unit is drawn, the last one's not.
  call.y2 = 6.0f;
  ExpectQuad(platform::LineQuad(call, 640, 480),
             {Point{10, 11}, Point{10, 7}, Point{11, 7}, Point{11, 11}});
  call.x2 = 6.0f;
  call.y2 = 10.0f;
  ExpectQuad(platform::LineQuad(call, 640, 480),
             {Point{11, 11}, Point{7, 11}, Point{7, 10}, Point{11, 10}});
}

// A line across is the rect one unit high from its first end, under any
// turn, origin and display scale.
TEST(GeometryTest, LineQuadIsTheRectOfItsUnits) {
  // A 100 to 112 line with its last unit covers 13 units, the same as a 13 by 1 rect at (100, 50).
  // Both go through the same rotation, origin and scale.
  struct Case {
    float rotation, origin_x, logical_width;
  };
  for (const Case c : {Case{0, 0, 640}, Case{90, 0, 640}, Case{30, 7.5f, 1024},
                       Case{-135, 0, 853.3333f}}) {
    DrawCall line;
    line.op = DrawOp::kLine;
    line.x = 100.0f;
    line.y = 50.0f;
    line.x2 = 112.0f;
    line.y2 = 50.0f;
    line.state.rotation = c.rotation;
    line.state.origin_x = c.origin_x;
    line.state.logical_width = c.logical_width;
    line.state.logical_height = 480.0f;
    DrawCall rect = line;
    rect.op = DrawOp::kRect;
    rect.width = 13.0f;
    rect.height = 1.0f;
    SCOPED_TRACE(c.rotation);
    ExpectQuad(platform::LineQuad(line, 1024, 768), platform::RectQuad(rect, 1024, 768));
  }
}

TEST(GeometryTest, LineQuadIsAtLeastOnePixelThick) {
  DrawCall call;
  call.op = DrawOp::kLine;
  call.x2 = 10.0f;
  call.state.logical_width = 2048.0f;  // half a pixel per unit
  call.state.logical_height = 1536.0f;
  // Two units, one pixel, either side of the units' centres.
  ExpectQuad(platform::LineQuad(call, 1024, 768),
             {Point{0, -0.25f}, Point{5.5f, -0.25f}, Point{5.5f, 0.75f}, Point{0, 0.75f}});
}

// With the default of drawing the last unit, equal ends give the single 1 by 1 unit at (5, 5).
TEST(GeometryTest, ALineOfNoLengthIsItsOneUnit) {
  DrawCall call;
  call.op = DrawOp::kLine;
  call.x = call.x2 = 5.0f;
  call.y = call.y2 = 5.0f;
  ExpectQuad(platform::LineQuad(call, 640, 480),
             {Point{5, 5}, Point{6, 5}, Point{6, 6}, Point{5, 6}});
}

}  // namespace
