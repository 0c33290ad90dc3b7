// input_test.cpp -- polled keys, mouse, pointer, joystick and window events.
#include <cstddef>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/test_backend.h"

namespace {

// Adds nothing to HeadlessTest; each test opens its own display first, and the backend() queue
// calls stand for the events that the read calls under test then see.
class InputTest : public HeadlessTest {};

TEST_F(InputTest, KeyPressCountCountsPressesSinceTheLastReadOfThatKey) {
  OpenWindow();
  for (int i = 0; i < 3; ++i) backend().QueueKeyPress(KEY_F1);
  backend().QueueKeyPress(KEY_F2);
  // Three queued F1 presses read as 3; the read uses them up, so the next read of F1 gives 0.
  EXPECT_EQ(KeyPressCount(KEY_F1), 3);
  EXPECT_EQ(KeyPressCount(KEY_F1), 0);
  EXPECT_EQ(KeyPressCount(KEY_F2), 1);  // reading F1 left F2 alone
  backend().QueueKeyPress(KEY_F1);
  // A press queued after a read starts a new count from zero.
  EXPECT_EQ(KeyPressCount(KEY_F1), 1);
}

// Key-repeat down events without an up in between are one press; the key reads held until its up
// event arrives.
TEST_F(InputTest, RepeatedDownEventsOfAHeldKeyAreOnePress) {
  OpenWindow();
  backend().QueueKey(KEY_SPACE, true);
  backend().QueueKey(KEY_SPACE, true);
  backend().QueueKey(KEY_SPACE, true);
  EXPECT_EQ(KeyPressCount(KEY_SPACE), 1);
  EXPECT_EQ(KeyDown(KEY_SPACE), 1);
  backend().QueueKey(KEY_SPACE, false);
  EXPECT_EQ(KeyDown(KEY_SPACE), 0);
}

TEST_F(InputTest, ClearKeysDropsPressesAndHeldKeys) {
  OpenWindow();
  backend().QueueKeyPress(KEY_P);
  backend().QueueKey(KEY_MINUS, true);
  // Both the press counts and the held state are emptied, not just one of them.
  ClearKeys();
  EXPECT_EQ(KeyPressCount(KEY_P), 0);
  EXPECT_EQ(KeyDown(KEY_MINUS), 0);
}

// kKeyCodeCount is one past the table's last index, so -1 and kKeyCodeCount are ignored when
// queued and read 0, as does 1000 when asked for.
TEST_F(InputTest, KeyCodesOutsideTheTableReadZero) {
  OpenWindow();
  backend().QueueKeyPress(-1);
  backend().QueueKeyPress(kKeyCodeCount);
  EXPECT_EQ(KeyPressCount(-1), 0);
  EXPECT_EQ(KeyPressCount(kKeyCodeCount), 0);
  EXPECT_EQ(KeyDown(1000), 0);
}

TEST_F(InputTest, MouseButtonsCountPressesAndHoldState) {
  OpenWindow();
  backend().QueueMouseClick(MOUSE_LEFT);
  backend().QueueMouseClick(MOUSE_LEFT);
  backend().QueueMouseButton(MOUSE_RIGHT, true);
  // Two clicks read as 2, and that read uses them up.
  EXPECT_EQ(MousePressCount(MOUSE_LEFT), 2);
  EXPECT_EQ(MousePressCount(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 1);  // clicked in this frame
  Flip(1);
  // After one more frame the clicks no longer read down; the right button, still held, does.
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseDown(MOUSE_RIGHT), 1);
  EXPECT_EQ(MousePressCount(MOUSE_RIGHT), 1);
  EXPECT_EQ(MouseDown(MOUSE_MIDDLE), 0);
  // Button numbers 0 and 4 are outside the buttons the reads accept and read 0.
  EXPECT_EQ(MouseDown(0), 0);
  EXPECT_EQ(MouseDown(4), 0);
}

TEST_F(InputTest, MouseWheelSpeedGivesTheNotchesSinceTheLastCall) {
  OpenWindow();
  backend().QueueWheel(1);
  backend().QueueWheel(2);
  backend().QueueWheel(-1);
  // The notches add up across events: 1 + 2 - 1 = 2, and that read resets the sum to 0.
  EXPECT_EQ(MouseWheelSpeed(), 2);
  EXPECT_EQ(MouseWheelSpeed(), 0);
  backend().QueueWheel(-3);
  EXPECT_EQ(MouseWheelSpeed(), -3);
}

TEST_F(InputTest, ClearMouseDropsButtonsPressesAndUnreadWheel) {
  OpenWindow();
  backend().QueueMouseButton(MOUSE_LEFT, true);
  backend().QueueMouseClick(MOUSE_RIGHT);
  backend().QueueWheel(4);
  ClearMouse();
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
  EXPECT_EQ(MousePressCount(MOUSE_LEFT), 0);
  EXPECT_EQ(MousePressCount(MOUSE_RIGHT), 0);
  EXPECT_EQ(MouseWheelSpeed(), 0);
  backend().QueueWheel(1);  // only what comes after the clear counts
  EXPECT_EQ(MouseWheelSpeed(), 1);
}

// Each of these flushes the keyboard and the mouse.
struct FlushCase {
  // Used both by PrintTo and by the instantiation's name generator, so it must be a valid test
  // name.
  std::string name;
  // Runs between queueing the input and reading it; it may act on the backend or only through the
  // platform calls.
  std::function<void(platform::HeadlessBackend&)> act;
};

// Makes gtest print a failing case by its name.
void PrintTo(const FlushCase& flush, std::ostream* out) { *out << flush.name; }

class FlushTest : public HeadlessTest, public ::testing::WithParamInterface<FlushCase> {};

// Queues one of every kind of input, runs the case's action, and expects all of it gone.
TEST_P(FlushTest, DropsUnreadPressesHeldStatesAndWheel) {
  OpenWindow();
  backend().QueueKeyPress(KEY_ESCAPE);
  backend().QueueKey(KEY_PLUS, true);
  backend().QueueMouseClick(MOUSE_LEFT);
  backend().QueueMouseButton(MOUSE_RIGHT, true);
  backend().QueueWheel(2);
  GetParam().act(backend());
  EXPECT_EQ(KeyPressCount(KEY_ESCAPE), 0);
  EXPECT_EQ(KeyDown(KEY_PLUS), 0);
  EXPECT_EQ(MousePressCount(MOUSE_LEFT), 0);
  EXPECT_EQ(MouseDown(MOUSE_RIGHT), 0);
  EXPECT_EQ(MouseWheelSpeed(), 0);
  // Input after the flush counts again.
  backend().QueueKeyPress(KEY_ESCAPE);
  EXPECT_EQ(KeyPressCount(KEY_ESCAPE), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Flushes, FlushTest,
    ::testing::Values(
        FlushCase{"FocusLost", [](platform::HeadlessBackend& b) { b.QueueFocus(false); }},
        FlushCase{"FocusRegained",
                  [](platform::HeadlessBackend& b) {
                    // The focus loss comes first, so the press and wheel below arrive while the
                    // window is inactive, and the test expects none of them to survive the regain.
                    b.QueueFocus(false);
                    // Reading WindowInactive delivers the queued focus loss before the next events
                    // are queued.
                    static_cast<void>(WindowInactive());
                    b.QueueKeyPress(KEY_ESCAPE);
                    b.QueueWheel(1);
                    b.QueueFocus(true);
                  }},
        FlushCase{"CloseDisplay",
                  [](platform::HeadlessBackend&) {
                    // The reopened display is a window of depth 0, so this also covers a switch
                    // from the open window back to a window.
                    CloseDisplay();
                    OpenDisplay(1024, 768, 0, 60, 0);
                  }},
        FlushCase{"OpenDisplay",
                  [](platform::HeadlessBackend&) { OpenDisplay(1920, 1080, 32, 60, 0); }}),
    [](const ::testing::TestParamInfo<FlushCase>& param_info) { return param_info.param.name; });

// A backend that, once it has shown the window, still has work to do before
// OpenDisplay returns (the focus to wait for, the swaps to time), while the
// player presses keys and buttons on the window that has appeared.
class PressedAsTheWindowShowsBackend : public platform::HeadlessBackend {
 public:
  // The presses are queued only once the base display has opened; if it fails, false is returned
  // with nothing queued.
  bool OpenDisplay(int width, int height, int depth, int hertz, std::string& error) override {
    if (!HeadlessBackend::OpenDisplay(width, height, depth, hertz, error)) return false;
    QueueKeyPress(key);
    QueueMouseClick(MOUSE_LEFT);
    return true;
  }
  // The key pressed as the window shows; set by the test before any OpenDisplay.
  int key = 0;
};

struct ShowingCase {
  std::string name;
  int key;
  std::vector<int> depths;  // the displays opened, in order; the presses count in the last
};

void PrintTo(const ShowingCase& showing, std::ostream* out) { *out << showing.name; }

class ShowingTest : public HeadlessTest, public ::testing::WithParamInterface<ShowingCase> {};

// Each open queues one key press and one click. Reading both before every later open uses up the
// earlier ones, so exactly one of each is left from the last open. Unlike the OpenDisplay flush
// case, these must not be dropped.
TEST_P(ShowingTest, PressesMadeAsTheWindowShowsCount) {
  auto& shown = Install(std::make_unique<PressedAsTheWindowShowsBackend>());
  shown.key = GetParam().key;
  const std::vector<int>& depths = GetParam().depths;
  for (std::size_t i = 0; i < depths.size(); ++i) {
    if (i > 0) {  // read by the frame that asks for the switch
      KeyPressCount(shown.key);
      MousePressCount(MOUSE_LEFT);
    }
    // Depth 0 asks for a 1024x768 window; any other depth asks for 1920x1080.
    const bool window = depths[i] == 0;
    ASSERT_EQ(OpenDisplay(window ? 1024 : 1920, window ? 768 : 1080, depths[i], 60, 0), 1);
  }
  EXPECT_EQ(KeyPressCount(shown.key), 1);
  EXPECT_EQ(MousePressCount(MOUSE_LEFT), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Opens, ShowingTest,
    ::testing::Values(ShowingCase{"EscapeAtTheFirstWindow", KEY_ESCAPE, {0}},
                      ShowingCase{"F11DuringTheSwitchToFullScreen", KEY_F11, {0, 32}},
                      ShowingCase{"F11DuringTheSwitchBackToTheWindow", KEY_F11, {0, 32, 0}}),
    [](const ::testing::TestParamInfo<ShowingCase>& param_info) { return param_info.param.name; });

// Each focus event is seen at the next read, with no frame between.
TEST_F(InputTest, WindowInactiveFollowsTheFocus) {
  OpenWindow();
  EXPECT_EQ(WindowInactive(), 0);
  backend().QueueFocus(false);
  EXPECT_EQ(WindowInactive(), 1);
  backend().QueueFocus(true);
  EXPECT_EQ(WindowInactive(), 0);
}

TEST_F(InputTest, AppTerminateAnswersOnceACloseRequest) {
  OpenWindow();
  EXPECT_EQ(AppTerminate(), 0);
  backend().QueueCloseRequest();
  // The request is answered once; a second read gives 0 until another request comes.
  EXPECT_EQ(AppTerminate(), 1);
  EXPECT_EQ(AppTerminate(), 0);
}

// 1080 pixels over 480 units, and 1920 over 853.33, are both 2.25 pixels a unit.
TEST_F(InputTest, PointerReadsInLogicalUnitsWithoutTheOrigin) {
  ASSERT_EQ(OpenDisplay(1920, 1080, 32, 60, 0), 1);
  SetLogicalSize(853.3333f, 480.0f);
  SetOrigin(106.66666f, 0.0f);
  backend().QueueMouseMove(960.0f, 540.0f);
  // 960 / 2.25 = 426.67; the origin of 106.67 is not subtracted.
  EXPECT_FLOAT_EQ(PointerX(), 426.66666f);
  EXPECT_FLOAT_EQ(PointerY(), 240.0f);
  backend().QueueMouseMove(0.0f, 1080.0f);
  EXPECT_FLOAT_EQ(PointerX(), 0.0f);
  // 1080 / 2.25 = 480, the bottom edge in units.
  EXPECT_FLOAT_EQ(PointerY(), 480.0f);
}

TEST_F(InputTest, PointerMoveGivesTheMotionSinceTheLastCallInLogicalUnits) {
  ASSERT_EQ(OpenDisplay(1920, 1080, 32, 60, 0), 1);
  SetLogicalSize(853.3333f, 480.0f);
  backend().QueueMouseMove(900.0f, 500.0f);
  // Reading both moves once makes the first position the baseline, so the next reads measure only
  // the two later moves.
  static_cast<void>(PointerXMove());
  static_cast<void>(PointerYMove());
  backend().QueueMouseMove(909.0f, 491.0f);
  backend().QueueMouseMove(918.0f, 482.0f);
  EXPECT_FLOAT_EQ(PointerXMove(), 8.0f);  // 18 pixels at 2.25 a unit
  // 482 - 500 = -18 pixels, or -8 units.
  EXPECT_FLOAT_EQ(PointerYMove(), -8.0f);
  EXPECT_FLOAT_EQ(PointerXMove(), 0.0f);
  EXPECT_FLOAT_EQ(PointerYMove(), 0.0f);
}

// 1024 pixels over 640 units, and 768 over 480, are both 1.6 pixels a unit: 320 × 1.6 = 512.
TEST_F(InputTest, MovePointerToLandsOnWholePixelsAndReadsBack) {
  OpenWindow(1024, 768);
  SetLogicalSize(640.0f, 480.0f);
  MovePointerTo(320.0f, 479.0f);
  EXPECT_EQ(backend().warps(), 1);
  EXPECT_FLOAT_EQ(backend().last_warp().x, 512.0f);
  EXPECT_FLOAT_EQ(backend().last_warp().y, 766.0f);  // 766.4 pixels, on pixel 766
  EXPECT_FLOAT_EQ(PointerX(), 320.0f);
  // The read comes from the pixel landed on: 766 / 1.6 = 478.75, not the 479 asked for.
  EXPECT_FLOAT_EQ(PointerY(), 478.75f);
  EXPECT_FLOAT_EQ(PointerXMove(), 0.0f);  // a warp is no movement of the user's
  EXPECT_FLOAT_EQ(PointerYMove(), 0.0f);
}

TEST_F(InputTest, MovePointerToOnAWideFullScreen) {
  ASSERT_EQ(OpenDisplay(1920, 1080, 32, 60, 0), 1);
  SetLogicalSize(853.3333f, 480.0f);
  MovePointerTo(10.5f, 240.0f);
  // 10.5 × 2.25 = 23.625 pixels.
  EXPECT_FLOAT_EQ(backend().last_warp().x, 24.0f);  // 23.625 pixels, on the nearest pixel
  EXPECT_FLOAT_EQ(backend().last_warp().y, 540.0f);
  EXPECT_FLOAT_EQ(PointerX(), 24.0f * 853.3333f / 1920.0f);
  EXPECT_FLOAT_EQ(PointerY(), 240.0f);
  // A later user move is measured from the warped position.
  backend().QueueMouseMove(33.0f, 540.0f);
  // 33 - 24 = 9 pixels, at 2.25 a unit, gives 4.
  EXPECT_FLOAT_EQ(PointerXMove(), 4.0f);
}

// The axes are kept per port; JoystickX and JoystickY read the values last queued for axes 0 and
// 1.
TEST_F(InputTest, JoystickButtonsAndAxes) {
  OpenWindow();
  backend().QueueJoystickButton(0, 0, true);
  backend().QueueJoystickAxis(0, 0, -0.5f);
  backend().QueueJoystickAxis(0, 1, 2.0f);  // beyond the range: held at the end
  backend().QueueJoystickButton(1, 31, true);
  EXPECT_EQ(JoystickDown(0, 0), 1);
  EXPECT_EQ(JoystickDown(0, 1), 0);
  EXPECT_FLOAT_EQ(JoystickX(0), -0.5f);
  // The queued 2.0 is read as 1.0.
  EXPECT_FLOAT_EQ(JoystickY(0), 1.0f);
  EXPECT_EQ(JoystickDown(1, 31), 1);
  ClearJoystick(0);
  EXPECT_EQ(JoystickDown(0, 0), 0);
  // ClearJoystick(0) drops only port 0's buttons; port 1 keeps button 31.
  EXPECT_EQ(JoystickDown(1, 31), 1);
  EXPECT_FLOAT_EQ(JoystickX(0), -0.5f);  // the stick stays where it is
  ClearJoystick();
  // With no port given, every port's buttons are dropped.
  EXPECT_EQ(JoystickDown(1, 31), 0);
}

TEST_F(InputTest, JoystickPortsAndButtonsOutsideTheRangeReadZero) {
  OpenWindow();
  backend().QueueJoystickButton(4, 0, true);
  backend().QueueJoystickButton(0, kJoystickButtons, true);
  // Port 4 and -1 read 0, as does the button index kJoystickButtons, one past the last.
  EXPECT_EQ(JoystickDown(4, 0), 0);
  EXPECT_EQ(JoystickDown(-1, 0), 0);
  EXPECT_EQ(JoystickDown(0, kJoystickButtons), 0);
  // The axes of ports 7 and -2 read 0.
  EXPECT_FLOAT_EQ(JoystickX(7), 0.0f);
  EXPECT_FLOAT_EQ(JoystickY(-2), 0.0f);
}

// The held reads of one button kind: its events, its read, its clear.
struct HeldCase {
  std::string name;
  // Queues one down (true) or up (false) event of the case's button.
  std::function<void(platform::HeadlessBackend&, bool down)> queue;
  // The held read of that same button.
  std::function<int()> read_down;
  // The clear call that covers that button.
  std::function<void()> clear;
};

void PrintTo(const HeldCase& held, std::ostream* out) { *out << held.name; }

class HeldRead : public HeadlessTest, public ::testing::WithParamInterface<HeldCase> {
 protected:
  // A down and an up with no read in between: a press that was never seen held.
  void QueueTap() {
    GetParam().queue(backend(), true);
    GetParam().queue(backend(), false);
  }
  int ReadDown() { return GetParam().read_down(); }
  // Delivers what is queued without reading any button.
  static void Pump() { static_cast<void>(AppTerminate()); }
};

// The hook queues the tap during the first Flip, so it falls between two frames.
TEST_P(HeldRead, APressLetGoBetweenTwoFramesReadsDownForTheWholeNextFrame) {
  OpenWindow();
  backend().SetFlipHook([this](int flip) {
    if (flip == 1) QueueTap();
  });
  Flip(1);
  EXPECT_EQ(ReadDown(), 1);
  // The tap's down state lasts for the whole frame, not just the first read.
  EXPECT_EQ(ReadDown(), 1);  // every read of the frame agrees
  Flip(1);
  // One frame later it reads up.
  EXPECT_EQ(ReadDown(), 0);
}

TEST_P(HeldRead, APressAfterTheFramesLastReadCountsInTheNextFrame) {
  OpenWindow();
  Flip(1);
  EXPECT_EQ(ReadDown(), 0);
  // The tap comes after this frame's last read, so it is kept for the next frame.
  QueueTap();
  Pump();
  Flip(1);
  EXPECT_EQ(ReadDown(), 1);
  Flip(1);
  EXPECT_EQ(ReadDown(), 0);
}

// Two frames pass with no read of the button, so the tap is never seen.
TEST_P(HeldRead, APressUnreadForAWholeFrameIsDropped) {
  OpenWindow();
  QueueTap();
  Pump();
  Flip(1);
  Flip(1);
  EXPECT_EQ(ReadDown(), 0);
}

// Once a held button has been seen down, its up event reads up at once, even within the frame.
TEST_P(HeldRead, AHeldButtonReadsUpAsSoonAsItIsLetGo) {
  OpenWindow();
  GetParam().queue(backend(), true);
  EXPECT_EQ(ReadDown(), 1);
  Flip(1);
  EXPECT_EQ(ReadDown(), 1);
  GetParam().queue(backend(), false);
  EXPECT_EQ(ReadDown(), 0);  // in the same frame: its press was seen down
  // Pressed and let go again within the frame, unseen: that press counts.
  QueueTap();
  // This tap has not been seen down, so it still reads down.
  EXPECT_EQ(ReadDown(), 1);
}

// Pump delivers the tap first, so the clear acts on input that has already arrived.
TEST_P(HeldRead, AClearDropsAPressLetGo) {
  OpenWindow();
  QueueTap();
  Pump();
  GetParam().clear();
  EXPECT_EQ(ReadDown(), 0);
}

// The same held-read rules are run for a mouse button, a key and a pad button.
INSTANTIATE_TEST_SUITE_P(
    Buttons, HeldRead,
    ::testing::Values(
        HeldCase{"MouseLeft",
                 [](platform::HeadlessBackend& b, bool down) {
                   b.QueueMouseButton(MOUSE_LEFT, down);
                 },
                 [] { return MouseDown(MOUSE_LEFT); }, [] { ClearMouse(); }},
        HeldCase{"MinusKey",
                 [](platform::HeadlessBackend& b, bool down) { b.QueueKey(KEY_MINUS, down); },
                 [] { return KeyDown(KEY_MINUS); }, [] { ClearKeys(); }},
        HeldCase{"PadButton",
                 [](platform::HeadlessBackend& b, bool down) {
                   b.QueueJoystickButton(0, 0, down);
                 },
                 [] { return JoystickDown(0, 0); }, [] { ClearJoystick(0); }}),
    [](const ::testing::TestParamInfo<HeldCase>& param_info) { return param_info.param.name; });

// The hook queues F3 during the second Flip, so the read after the first Flip sees nothing.
TEST_F(InputTest, InputIsDeliveredAtFlip) {
  OpenWindow();
  backend().SetFlipHook([this](int flip) {
    if (flip == 2) backend().QueueKeyPress(KEY_F3);
  });
  Flip(1);
  EXPECT_EQ(KeyPressCount(KEY_F3), 0);
  Flip(1);
  EXPECT_EQ(KeyPressCount(KEY_F3), 1);
  // The two Flip calls here are flips 1 and 2 to both the hook and flips().
  EXPECT_EQ(backend().flips(), 2);
}

}  // namespace
