// pointer_placement_test.cpp -- a pointer the game puts back at a position it
// read lands on the same display pixel, for every column and row of the
// full-screen displays whose scale has a fraction.
#include <cmath>
#include <ostream>

#include "game/game_test_support.h"

namespace game_test {
namespace {

struct Screen {
  int width;
  int height;
};

std::ostream& operator<<(std::ostream& out, const Screen& s) {
  return out << s.width << "x" << s.height;
}

class PointerPlacement : public GameTest, public ::testing::WithParamInterface<Screen> {
 protected:
  void SetUp() override {
    UseFreshBackend(GetParam().width, GetParam().height);
    desktop_width = DesktopWidth();
    desktop_height = DesktopHeight();
    InitVirtualGraphics();
    OpenGraphics(GetParam().width, GetParam().height, 32, 60, OpenGL2DDriver());
    SetVirtualGraphics(640, 480, 0);
  }

  // Puts the user's pointer on a pixel, reads the game position there, puts
  // the pointer back at it; true when it lands on that pixel and reads the same.
  bool RoundTrip(int column, int row) {
    backend_->QueueMouseMove(static_cast<float>(column), static_cast<float>(row));
    const float x = VMouseX();
    const float y = VMouseY();
    MovePointerToGame(x, y);
    return backend_->last_warp().x == static_cast<float>(column) &&
           backend_->last_warp().y == static_cast<float>(row) && VMouseX() == x &&
           VMouseY() == y;
  }
};

TEST_P(PointerPlacement, EveryColumnReadsBack) {
  const Screen s = GetParam();
  int misses = 0;
  for (int column = 0; column < s.width; ++column) {
    if (!RoundTrip(column, s.height / 2) && misses++ == 0) ADD_FAILURE() << "column " << column;
  }
  EXPECT_EQ(misses, 0) << "of " << s.width << " columns";
}

TEST_P(PointerPlacement, EveryRowReadsBack) {
  const Screen s = GetParam();
  int misses = 0;
  for (int row = 0; row < s.height; ++row) {
    if (!RoundTrip(s.width / 2, row) && misses++ == 0) ADD_FAILURE() << "row " << row;
  }
  EXPECT_EQ(misses, 0) << "of " << s.height << " rows";
}

// A position between pixels goes to the nearest one.
TEST_P(PointerPlacement, APositionBetweenPixelsTakesTheNearest) {
  const VirtualGfx& vg = *VirtualGfx::VG;
  for (const float y : {240.444f, 0.2f, 100.3f, 479.9f}) {
    for (const float x : {320.0f, 0.7f, 10.5f, 639.6f}) {
      MovePointerToGame(x, y);
      const double pixels_per_unit = static_cast<double>(vg.vscale);
      const double exact_x = (x + static_cast<double>(vg.vxoff)) * pixels_per_unit;
      const double exact_y = (y + static_cast<double>(vg.vyoff)) * pixels_per_unit;
      EXPECT_LE(std::fabs(backend_->last_warp().x - exact_x), 0.5 + 1e-3) << x << ", " << y;
      EXPECT_LE(std::fabs(backend_->last_warp().y - exact_y), 0.5 + 1e-3) << x << ", " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FullScreens, PointerPlacement,
                         ::testing::Values(Screen{1920, 1080}, Screen{1280, 800},
                                           Screen{1680, 1050}, Screen{1024, 768}));

}  // namespace
}  // namespace game_test
