// virtual_gfx_test.cpp -- the virtual screen's mapping onto displays of three
// shapes, the pointer in virtual units, and the three wrong call orders.
#include "vgfx/virtual_gfx.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

// Notes, for each message box, its caption and whether a display was open.
class MessageWatchingBackend : public platform::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // Records the caption and whether a display is open before handing on, so each entry shows the
  // state at the moment the message appeared.
  void ShowMessage(const std::string& title, const std::string& text) override {
    captions.push_back(title);
    display_open_at_message.push_back(DisplayOpen());
    HeadlessBackend::ShowMessage(title, text);
  }
  std::vector<std::string> captions;
  std::vector<bool> display_open_at_message;
};

// Shared fixture: every test gets a fresh message-watching headless backend, and VirtualGfx's
// static state is cleared first.
class VirtualGfxTest : public ::testing::Test {
 protected:
  // VG, initialised and the desktop size are statics that outlive a test, so they are zeroed here.
  // Otherwise an earlier test's InitVirtualGraphics would hide the wrong-order errors.
  void SetUp() override {
    VirtualGfx::VG.reset();
    VirtualGfx::initialised = 0;
    VirtualGfx::desktopwidth = 0;
    VirtualGfx::desktopheight = 0;
    // 1920 by 1080 is the desktop size that InitVirtualGraphics reads, and
    // MonitorAspectUsesTheDesktopOnlyInFullScreen depends on it.
    auto backend = std::make_unique<MessageWatchingBackend>(1920, 1080);
    backend_ = backend.get();
    platform::UseBackend(std::move(backend));
  }

  // The drawing state in force after the mapping, as the next Cls sees it.
  platform::DrawState StateOfNextCls() {
    // The log is emptied first so that back() is the Cls made just now and not an earlier draw.
    backend_->ClearDrawLog();
    Cls();
    return backend_->draw_log().back().state;
  }

  MessageWatchingBackend* backend_ = nullptr;
};

// Expected results for mapping 640 by 480 onto one display. For 1920 by 1080 the scale is the
// smaller ratio, min(3, 2.25) = 2.25. Logical width is 1920 / 2.25 = 853.333, the offset is
// (853.333 - 640) / 2 = 106.667, and viewport_x is that offset cut to 106.
struct DisplayCase {
  int width;
  int height;
  float vscale;
  float logical_width;
  float logical_height;
  float vxoff;
  float vyoff;
  int viewport_x;
  int viewport_y;
};

// gtest prints only the display size when naming a failing case.
void PrintTo(const DisplayCase& display, std::ostream* out) {
  *out << display.width << " by " << display.height;
}

class VirtualGfxMapping : public VirtualGfxTest,
                          public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(VirtualGfxMapping, CentresTheVirtualScreenWithBars) {
  const DisplayCase& display = GetParam();
  // This is the only order that works: Init, then OpenDisplay, then SetVirtualGraphics, as the
  // wrong-order cases below show.
  InitVirtualGraphics();
  OpenDisplay(display.width, display.height, 0, 60, 0);
  SetVirtualGraphics(640, 480, 0);

  const VirtualGfx& vg = *VirtualGfx::VG;
  EXPECT_EQ(vg.vwidth, 640);
  EXPECT_EQ(vg.vheight, 480);
  EXPECT_EQ(vg.vscale, display.vscale);
  EXPECT_NEAR(vg.vxoff, display.vxoff, 1e-4);
  EXPECT_NEAR(vg.vyoff, display.vyoff, 1e-4);

  const platform::DrawState state = StateOfNextCls();
  EXPECT_NEAR(state.logical_width, display.logical_width, 1e-3);
  EXPECT_NEAR(state.logical_height, display.logical_height, 1e-3);
  // The origin is the bar offset itself, and the viewport is the 640 by 480 virtual screen given
  // in whole logical units.
  EXPECT_EQ(state.origin_x, vg.vxoff);
  EXPECT_EQ(state.origin_y, vg.vyoff);
  EXPECT_EQ(state.viewport_x, display.viewport_x);
  EXPECT_EQ(state.viewport_y, display.viewport_y);
  EXPECT_EQ(state.viewport_width, 640);
  EXPECT_EQ(state.viewport_height, 480);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, VirtualGfxMapping,
    ::testing::Values(DisplayCase{1024, 768, 1.6f, 640.0f, 480.0f, 0.0f, 0.0f, 0, 0},
                      DisplayCase{1920, 1080, 2.25f, 853.3333f, 480.0f, 106.6667f, 0.0f, 106, 0},
                      DisplayCase{1280, 1024, 2.0f, 640.0f, 512.0f, 0.0f, 16.0f, 0, 16},
                      DisplayCase{800, 600, 1.25f, 640.0f, 480.0f, 0.0f, 0.0f, 0, 0},
                      DisplayCase{1600, 1200, 2.5f, 640.0f, 480.0f, 0.0f, 0.0f, 0, 0}),
    [](const ::testing::TestParamInfo<DisplayCase>& display) {
      // Builds test names such as "1920x1080" from the parameter.
      return std::to_string(display.param.width) + "x" + std::to_string(display.param.height);
    });

// Exact equality holds here because both ratios are 1.6, so no bar arithmetic is left to round.
TEST_F(VirtualGfxTest, VirtualScreenOfTheDisplaysShapeHasExactlyNoBars) {
  InitVirtualGraphics();
  OpenDisplay(1024, 768, 0, 60, 0);
  SetVirtualGraphics(640, 480, 0);
  const platform::DrawState state = StateOfNextCls();
  EXPECT_EQ(state.logical_width, 640.0f);
  EXPECT_EQ(state.logical_height, 480.0f);
  EXPECT_EQ(VirtualGfx::VG->vxoff, 0.0f);
  EXPECT_EQ(VirtualGfx::VG->vyoff, 0.0f);
}

TEST_F(VirtualGfxTest, PointerAtTheDisplaysCentreReadsTheVirtualCentre) {
  InitVirtualGraphics();
  OpenDisplay(1920, 1080, 0, 60, 0);
  SetVirtualGraphics(640, 480, 0);
  // The pointer is queued in display pixels. PointerX is 960 / 2.25 = 426.667 logical units, and
  // VMouseX subtracts vxoff to give 320.
  backend_->QueueMouseMove(960.0f, 540.0f);
  EXPECT_NEAR(PointerX(), 426.6667f, 1e-3);
  EXPECT_FLOAT_EQ(PointerY(), 240.0f);
  EXPECT_FLOAT_EQ(VMouseX(), 320.0f);
  EXPECT_FLOAT_EQ(VMouseY(), 240.0f);
}

TEST_F(VirtualGfxTest, PointerOverTheLeftBarReadsBelowZero) {
  InitVirtualGraphics();
  OpenDisplay(1920, 1080, 0, 60, 0);
  SetVirtualGraphics(640, 480, 0);
  backend_->QueueMouseMove(0.0f, 0.0f);
  // The position is not clamped: 0 / 2.25 - 106.667 gives a negative virtual x over the left bar.
  EXPECT_NEAR(VMouseX(), -106.6667f, 1e-3);
}

TEST_F(VirtualGfxTest, BlanksEveryBufferInBlackAndKeepsTheClearColour) {
  InitVirtualGraphics();
  OpenDisplay(1920, 1080, 0, 60, 0);
  // The clear colour is set before the mapping, to show that the blanking's black does not
  // overwrite it for later use.
  SetClearColor(64, 96, 128);
  const int flips_before = backend_->flips();
  backend_->ClearDrawLog();
  SetVirtualGraphics(640, 480, 0);

  // Three flips, each with a Cls, so every buffer in the swap chain is blanked.
  EXPECT_EQ(backend_->flips() - flips_before, 3);
  ASSERT_EQ(backend_->draw_log().size(), 3u);
  for (const platform::DrawCall& call : backend_->draw_log()) {
    EXPECT_EQ(call.op, platform::DrawOp::kCls);
    // A sum of zero means all three channels are zero, which is black.
    EXPECT_EQ(call.state.clear_red + call.state.clear_green + call.state.clear_blue, 0);
    // The blanking covers the whole display, the future bars included.
    EXPECT_EQ(call.state.logical_width, 1920.0f);
    EXPECT_EQ(call.state.viewport_width, 1920);
  }
  int red = 0;
  int green = 0;
  int blue = 0;
  GetClearColor(red, green, blue);
  EXPECT_EQ(red, 64);
  EXPECT_EQ(green, 96);
  EXPECT_EQ(blue, 128);
}

// A mapping made before (a full screen with bars) must not narrow the blanking.
TEST_F(VirtualGfxTest, BlanksTheWholeDisplayThroughAnEarlierMapping) {
  InitVirtualGraphics();
  // Depth 32 opens full screen. The first mapping leaves bars, and the second call's blanking must
  // still cover all 1920 by 1080.
  OpenDisplay(1920, 1080, 32, 60, 0);
  SetVirtualGraphics(640, 480, 0);
  backend_->ClearDrawLog();
  SetVirtualGraphics(640, 480, 0);
  ASSERT_EQ(backend_->draw_log().size(), 3u);
  for (const platform::DrawCall& call : backend_->draw_log()) {
    EXPECT_EQ(call.state.logical_width, 1920.0f);
    EXPECT_EQ(call.state.logical_height, 1080.0f);
    EXPECT_EQ(call.state.origin_x, 0.0f);
    EXPECT_EQ(call.state.viewport_x, 0);
    EXPECT_EQ(call.state.viewport_width, 1920);
    EXPECT_EQ(call.state.viewport_height, 1080);
  }
}

TEST_F(VirtualGfxTest, MonitorAspectUsesTheDesktopOnlyInFullScreen) {
  InitVirtualGraphics();  // desktop 1920 by 1080
  OpenDisplay(1024, 768, 32, 60, 0);
  // In full screen the final flag uses the 16:9 desktop shape, giving the same 106.667 offset as a
  // 1920 by 1080 display. In a window the 4:3 window shape gives none.
  SetVirtualGraphics(640, 480, 1);
  EXPECT_NEAR(VirtualGfx::VG->vxoff, 106.6667f, 1e-4);

  OpenDisplay(1024, 768, 0, 60, 0);
  SetVirtualGraphics(640, 480, 1);
  EXPECT_EQ(VirtualGfx::VG->vxoff, 0.0f);
}

TEST_F(VirtualGfxTest, EverySetVirtualGraphicsMakesANewInstance) {
  InitVirtualGraphics();
  OpenDisplay(1024, 768, 0, 60, 0);
  SetVirtualGraphics(640, 480, 0);
  // The old instance is kept alive through this copy, so the inequality really compares two
  // distinct objects.
  const std::shared_ptr<VirtualGfx> first = VirtualGfx::VG;
  SetVirtualGraphics(640, 480, 0);
  EXPECT_NE(VirtualGfx::VG, first);
  EXPECT_EQ(VirtualWidth(), 640);
  EXPECT_EQ(VirtualHeight(), 480);
}

TEST_F(VirtualGfxTest, InitReadsTheDesktopSize) {
  backend_->SetDesktopSize(2560, 1440);
  // Init reports 0 and copies the desktop size into the statics.
  EXPECT_EQ(InitVirtualGraphics(), 0);
  EXPECT_EQ(VirtualGfx::initialised, 1);
  EXPECT_EQ(VirtualGfx::desktopwidth, 2560);
  EXPECT_EQ(VirtualGfx::desktopheight, 1440);
}

// One bad call sequence and the exact message it must produce.
struct WrongOrder {
  const char* name;
  std::function<void()> calls;
  const char* message;
};

void PrintTo(const WrongOrder& order, std::ostream* out) { *out << order.name; }

class VirtualGfxWrongOrder : public VirtualGfxTest,
                             public ::testing::WithParamInterface<WrongOrder> {};

TEST_P(VirtualGfxWrongOrder, StopsWithItsMessageAndExitCodeZero) {
  const WrongOrder& order = GetParam();
  // The title is set first so that the caption on the error box can be checked.
  SetWindowTitle("Tumblex! - Press F11 for full-screen/windowed");
  // -1 is a sentinel, so a sequence that never exits also fails the zero check.
  int exit_code = -1;
  try {
    order.calls();
    ADD_FAILURE() << "the program went on";
  } catch (const platform::ProgramExit& exit) {
    exit_code = exit.code;
  }
  EXPECT_EQ(exit_code, 0);
  ASSERT_EQ(backend_->messages().size(), 1u);
  EXPECT_EQ(backend_->messages()[0], order.message);
  EXPECT_EQ(backend_->captions[0], "Tumblex! - Press F11 for full-screen/windowed");
  // Where a display was open, it is closed before the message shows.
  EXPECT_FALSE(backend_->display_open_at_message[0]);
  // No virtual screen may be left behind after a refused sequence.
  EXPECT_EQ(VirtualGfx::VG, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    CallOrders, VirtualGfxWrongOrder,
    ::testing::Values(
        WrongOrder{"InitAfterGraphics",
                   [] {
                     // The display is opened before Init, so Init must refuse.
                     OpenDisplay(1024, 768, 0, 60, 0);
                     InitVirtualGraphics();
                   },
                   "Programmer error! Call InitVirtualGraphics BEFORE Graphics!"},
        WrongOrder{"SetWithoutInit",
                   [] {
                     // Init is never called, so the mapping is refused even though a display
                     // exists.
                     OpenDisplay(1024, 768, 0, 60, 0);
                     SetVirtualGraphics(640, 480, 0);
                   },
                   "Programmer error! Call InitVirtualGraphics before SetVirtualGraphics!"},
        WrongOrder{"SetWithoutInitOrDisplay", [] { SetVirtualGraphics(640, 480, 0); },
                   "Programmer error! Call InitVirtualGraphics before SetVirtualGraphics!"},
        WrongOrder{"SetWithoutDisplay",
                   [] {
                     // Init was called but no display was opened, and this case has a message of
                     // its own.
                     InitVirtualGraphics();
                     SetVirtualGraphics(640, 480, 0);
                   },
                   "Programmer error! Call InitVirtualGraphics, then Graphics, then "
                   "SetVirtualGraphics"}),
    [](const ::testing::TestParamInfo<WrongOrder>& order) { return std::string(order.param.name); });

}  // namespace
