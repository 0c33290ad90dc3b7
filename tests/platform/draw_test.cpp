// draw_test.cpp -- the drawing state and the draw calls the backend receives.
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/test_backend.h"

namespace {

class DrawTest : public HeadlessTest {};

// Set calls log nothing, and DrawImage with a null image is dropped. That leaves exactly five
// entries: Cls, Rect, Line, Text and the real image. Each entry holds a copy of the state as it
// stood when the call was made.
TEST_F(DrawTest, EachCallReachesTheBackendInOrderWithTheStateInForce) {
  OpenWindow(1024, 768);
  // A 2 by 2 RGBA picture needs 2*2*4 = 16 bytes.
  auto image = std::make_shared<TImage>(platform::Rgba8Image{2, 2, std::vector<std::uint8_t>(16)},
                                        0, 1.0f, 1.0f);
  SetClearColor(10, 20, 30);
  Cls();
  SetColor(1, 2, 3);
  SetAlpha(0.5f);
  SetBlend(BLEND_ALPHA);
  DrawRect(1.0f, 2.0f, 3.0f, 4.0f);
  SetRotation(90.0f);
  SetScale(2.0f, 3.0f);
  SetHandle(4.0f, 5.0f);
  DrawLine(1.0f, 2.0f, 3.0f, 4.0f, false);
  SetOrigin(6.0f, 7.0f);
  SetViewport(8, 9, 10, 11);
  SetLogicalSize(640.0f, 480.0f);
  DrawText("Hi", 12.0f, 13.0f);
  DrawImage(nullptr, 0.0f, 0.0f);
  DrawImage(image, 14.0f, 15.0f, 0);

  const std::vector<platform::DrawCall>& log = backend().draw_log();
  ASSERT_EQ(log.size(), 5U);
  EXPECT_EQ(log[0].op, platform::DrawOp::kCls);
  EXPECT_EQ(log[0].state.clear_red, 10);
  EXPECT_EQ(log[0].state.clear_blue, 30);
  EXPECT_EQ(log[0].state.red, 255);  // the defaults before any SetColor
  EXPECT_EQ(log[0].state.blend, BLEND_SOLID);

  EXPECT_EQ(log[1].op, platform::DrawOp::kRect);
  EXPECT_FLOAT_EQ(log[1].x, 1.0f);
  EXPECT_FLOAT_EQ(log[1].y, 2.0f);
  EXPECT_FLOAT_EQ(log[1].width, 3.0f);
  EXPECT_FLOAT_EQ(log[1].height, 4.0f);
  EXPECT_EQ(log[1].state.green, 2);
  EXPECT_FLOAT_EQ(log[1].state.alpha, 0.5f);
  EXPECT_EQ(log[1].state.blend, BLEND_ALPHA);
  // SetRotation came after DrawRect, so the rect still carries the default rotation of 0.
  EXPECT_FLOAT_EQ(log[1].state.rotation, 0.0f);

  EXPECT_EQ(log[2].op, platform::DrawOp::kLine);
  EXPECT_FLOAT_EQ(log[2].x2, 3.0f);
  EXPECT_FLOAT_EQ(log[2].y2, 4.0f);
  EXPECT_FALSE(log[2].draw_last_pixel);
  EXPECT_FLOAT_EQ(log[2].state.rotation, 90.0f);
  EXPECT_FLOAT_EQ(log[2].state.scale_y, 3.0f);
  EXPECT_FLOAT_EQ(log[2].state.handle_y, 5.0f);
  // SetOrigin and SetLogicalSize come after the line. The line therefore sees origin 0 and the
  // logical width of 1024 that OpenWindow(1024, 768) set up.
  EXPECT_FLOAT_EQ(log[2].state.origin_x, 0.0f);
  EXPECT_FLOAT_EQ(log[2].state.logical_width, 1024.0f);

  EXPECT_EQ(log[3].op, platform::DrawOp::kText);
  EXPECT_EQ(log[3].text, "Hi");
  EXPECT_FLOAT_EQ(log[3].y, 13.0f);
  EXPECT_FLOAT_EQ(log[3].state.origin_y, 7.0f);
  EXPECT_EQ(log[3].state.viewport_x, 8);
  EXPECT_EQ(log[3].state.viewport_height, 11);
  EXPECT_FLOAT_EQ(log[3].state.logical_height, 480.0f);

  EXPECT_EQ(log[4].op, platform::DrawOp::kImage);
  // The log holds the raw pointer from inside the shared_ptr, so the two are compared by identity.
  EXPECT_EQ(log[4].image, image.get());
  EXPECT_FLOAT_EQ(log[4].x, 14.0f);
}

struct ColourCase {
  int red, green, blue;
  int want_red, want_green, want_blue;
};

// Both the draw colour and the clear colour are clamped to 0..255, component by component. For
// example, -1 becomes 0, while 256 and 1000 both become 255.
TEST_F(DrawTest, ColourComponentsAreClampedToAByte) {
  const ColourCase cases[] = {
      {0, 128, 255, 0, 128, 255},
      {-1, 256, 1000, 0, 255, 255},
      {-500, 0, -1, 0, 0, 0},
  };
  OpenWindow();
  for (const ColourCase& c : cases) {
    SetColor(c.red, c.green, c.blue);
    SetClearColor(c.red, c.green, c.blue);
    Cls();
    const platform::DrawState& state = backend().draw_log().back().state;
    EXPECT_EQ(state.red, c.want_red);
    EXPECT_EQ(state.green, c.want_green);
    EXPECT_EQ(state.blue, c.want_blue);
    int red = -1, green = -1, blue = -1;
    GetClearColor(red, green, blue);
    EXPECT_EQ(red, c.want_red);
    EXPECT_EQ(green, c.want_green);
    EXPECT_EQ(blue, c.want_blue);
  }
}

// Values below 0 become 0, values above 1 become 1, and the ends of the range are kept as they
// are.
TEST_F(DrawTest, AlphaIsClampedToTheUnitRange) {
  const float cases[][2] = {
      {0.25f, 0.25f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
  OpenWindow();
  for (const auto& c : cases) {
    SetAlpha(c[0]);
    Cls();
    EXPECT_FLOAT_EQ(backend().draw_log().back().state.alpha, c[1]) << c[0];
  }
}

// Width is 8 for each byte from 32 to 127, and every other byte counts 0. So "~\x7f" is 16, while
// the two UTF-8 bytes of "\xc3\xa9" count nothing. Height is always 16, even for an empty string.
TEST_F(DrawTest, TextIsEightUnitsPerPrintableCharacterAndSixteenHigh) {
  const struct {
    std::string text;
    int width;
  } cases[] = {
      {"", 0},
      {"abc", 24},
      {" ", 8},
      {"~\x7f", 16},
      {"\x1f"
       "a",
       8},
      {"\x80\xff", 0},
      {"Score: 100", 80},
      {"\xc3\xa9", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextWidth(c.text), c.width) << c.text;
    EXPECT_EQ(TextHeight(c.text), 16);
  }
}

}  // namespace
