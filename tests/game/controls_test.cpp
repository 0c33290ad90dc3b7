// controls_test.cpp -- the control position, speed and fire button read from
// the mouse and from the pad.
#include "game/controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>

#include "game/startup.h"
#include "game_test_support.h"

namespace {

using game_test::GameRecordTest;

using ControlsTest = GameRecordTest;

// The second reading gives position = pixels / 1.6, so 528 → 330 and 368 → 230. Speed is the
// change in units since the last reading: (528 - 512) / 1.6 = 10 and (368 - 384) / 1.6 = -10.
TEST_F(ControlsTest, MouseGivesPositionSpeedAndButton) {
  backend_->QueueMouseMove(512, 384);
  ReadController(*vp_, 0);  // the first reading takes up the jump to the pointer
  backend_->QueueMouseMove(528, 368);
  backend_->QueueMouseButton(MOUSE_LEFT, true);
  ReadController(*vp_, 0);
  EXPECT_EQ(vp_->mx, 330.0f);  // 528 pixels at 1.6 a unit
  EXPECT_EQ(vp_->my, 230.0f);
  EXPECT_EQ(vp_->vx, 10.0f);
  EXPECT_EQ(vp_->vy, -10.0f);
  EXPECT_EQ(vp_->left_click, 1);
}

// With nofire set, neither the mouse (mode 1) nor the pad (mode 2) reports its button. The pad
// button, still held, is reported once a reading is made with nofire 0.
TEST_F(ControlsTest, NoFireLeavesTheButtonUnread) {
  controller_mode = 1;
  backend_->QueueMouseButton(MOUSE_LEFT, true);
  ReadController(*vp_, 1);
  EXPECT_EQ(vp_->left_click, 0);

  controller_mode = 2;
  backend_->QueueJoystickButton(0, 0, true);
  ReadController(*vp_, 1);
  EXPECT_EQ(vp_->left_click, 0);
  ReadController(*vp_, 0);
  EXPECT_EQ(vp_->left_click, 1);
}

// In a 1920 by 1080 window, the 640 by 480 view is scaled by 2.25 and is 1440 wide, leaving
// 240-pixel bars. Pixel 0 maps to (0 - 240) / 2.25 ≈ -106.67 and pixel 540 maps to 240. The value
// is not clamped.
TEST_F(ControlsTest, MouseOverABarIsNotClamped) {
  OpenGraphics(1920, 1080, 32, 60, nullptr);
  SetVirtualGraphics(640, 480, 0);
  backend_->QueueMouseMove(0, 540);
  ReadController(*vp_, 0);
  EXPECT_NEAR(vp_->mx, -106.6667f, 1e-3f);
  EXPECT_NEAR(vp_->my, 240.0f, 1e-3f);
}

// Mode 3 is neither mouse nor pad. The click is cleared, but mx keeps its old value despite the
// queued mouse motion.
TEST_F(ControlsTest, UnknownControllerOnlyClearsTheButton) {
  controller_mode = 3;
  vp_->left_click = 1;
  vp_->mx = 12.0f;
  backend_->QueueMouseMove(512, 384);
  ReadController(*vp_, 0);
  EXPECT_EQ(vp_->left_click, 0);
  EXPECT_EQ(vp_->mx, 12.0f);
}

struct PadCase {
  const char* name;
  float mx, my;
  float jx, jy;
  float expected_mx, expected_my;
};

// Makes gtest print the case name instead of the struct's bytes when a case fails.
void PrintTo(const PadCase& pad_case, std::ostream* os) { *os << pad_case.name; }

class PadStickTest : public ControlsTest, public ::testing::WithParamInterface<PadCase> {};

// Only the horizontal axis moves mx, and only past the dead zone. mx is clamped to 0..639 and my
// to at most 479. A NaN position becomes 0.
TEST_P(PadStickTest, MovesSidewaysPastTheDeadZoneWithinTheScreen) {
  const PadCase& c = GetParam();
  controller_mode = 2;
  vp_->mx = c.mx;
  vp_->my = c.my;
  backend_->QueueJoystickAxis(0, 0, c.jx);
  backend_->QueueJoystickAxis(0, 1, c.jy);
  ReadController(*vp_, 0);
  EXPECT_EQ(vp_->mx, c.expected_mx);
  EXPECT_EQ(vp_->my, c.expected_my);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Pad, PadStickTest,
    ::testing::Values(PadCase{"AtTheDeadZone", 100, 378, 0.25f, 0, 100, 378},
                      PadCase{"JustPastIt", 100, 378, 0.3f, 0, 103, 378},
                      PadCase{"FullLeftClampedAt0", 5, 378, -1, 0, 0, 378},
                      PadCase{"FullRightClampedAt639", 635, 378, 1, 0, 639, 378},
                      PadCase{"VerticalStickIgnored", 320, 378, 0, 1, 320, 378},
                      PadCase{"BelowTheScreenClampedAt479", 320, 500, 0, 0, 320, 479},
                      PadCase{"NotANumberGoesTo0", kNaN, 378, 0, 0, 0, 378}),
    [](const ::testing::TestParamInfo<PadCase>& param) { return param.param.name; });

// Pad speed is the current position minus the last one: 320 - 300 = 20 and 378 - 479 = -101. The
// second reading starts from the stored position, so the resting stick gives 0.
TEST_F(ControlsTest, PadSpeedIsTheChangeSinceTheLastReading) {
  controller_mode = 2;
  vp_->mx = 320.0f;
  vp_->my = 378.0f;
  vp_->last_mx = 300.0f;
  vp_->last_my = 479.0f;
  ReadController(*vp_, 0);  // the jump of a level start counts as speed
  EXPECT_EQ(vp_->vx, 20.0f);
  EXPECT_EQ(vp_->vy, -101.0f);
  ReadController(*vp_, 0);  // the stick at rest
  EXPECT_EQ(vp_->vx, 0.0f);
  EXPECT_EQ(vp_->vy, 0.0f);
}

}  // namespace
