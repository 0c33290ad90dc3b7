// display_test.cpp -- opening and closing displays, the clock and the services.
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/test_backend.h"

namespace {

// Adds nothing to HeadlessTest and only names the group of tests.
class DisplayTest : public HeadlessTest {};

// Fails every full-screen open, as a desktop without that mode would.
class WindowOnlyBackend : public platform::HeadlessBackend {
 public:
  // A nonzero depth is taken as a full-screen request and refused with an error, without reaching
  // HeadlessBackend. A depth of 0 is passed through.
  bool OpenDisplay(int width, int height, int depth, int hertz, std::string& error) override {
    if (depth != 0) {
      error = "no such mode";
      return false;
    }
    return HeadlessBackend::OpenDisplay(width, height, depth, hertz, error);
  }
};

// OpenDisplay returns 1 on success. Opening again without closing replaces all three sizes and
// adds to the backend's open count. Closing sets all three sizes back to 0.
TEST_F(DisplayTest, SizesAreZeroUntilADisplayOpensAndAfterItCloses) {
  EXPECT_EQ(DisplayWidth(), 0);
  EXPECT_EQ(DisplayHeight(), 0);
  EXPECT_EQ(DisplayDepth(), 0);
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  EXPECT_EQ(DisplayWidth(), 1024);
  EXPECT_EQ(DisplayHeight(), 768);
  EXPECT_EQ(DisplayDepth(), 0);
  ASSERT_EQ(OpenDisplay(1920, 1080, 32, 60, 0), 1);
  EXPECT_EQ(DisplayWidth(), 1920);
  EXPECT_EQ(DisplayDepth(), 32);
  EXPECT_EQ(backend().opens(), 2);
  CloseDisplay();
  EXPECT_EQ(DisplayWidth(), 0);
  EXPECT_EQ(DisplayHeight(), 0);
  EXPECT_EQ(DisplayDepth(), 0);
  EXPECT_FALSE(backend().DisplayOpen());
}

TEST_F(DisplayTest, DesktopSizeComesFromTheBackend) {
  backend().SetDesktopSize(2560, 1440);
  EXPECT_EQ(DesktopWidth(), 2560);
  EXPECT_EQ(DesktopHeight(), 1440);
}

// The drawing state can only be seen through logged calls, so Cls is issued to record it. The
// state shows that logical size, origin and viewport were all reset to the full 1920 by 1080
// display.
TEST_F(DisplayTest, OpeningResetsTheMappingToTheWholeDisplay) {
  OpenWindow();
  SetLogicalSize(640.0f, 480.0f);
  SetOrigin(10.0f, 20.0f);
  SetViewport(5, 6, 7, 8);
  ASSERT_EQ(OpenDisplay(1920, 1080, 32, 60, 0), 1);
  Cls();
  const platform::DrawState& state = backend().draw_log().back().state;
  EXPECT_FLOAT_EQ(state.logical_width, 1920.0f);
  EXPECT_FLOAT_EQ(state.logical_height, 1080.0f);
  EXPECT_FLOAT_EQ(state.origin_x, 0.0f);
  EXPECT_FLOAT_EQ(state.origin_y, 0.0f);
  EXPECT_EQ(state.viewport_x, 0);
  EXPECT_EQ(state.viewport_y, 0);
  EXPECT_EQ(state.viewport_width, 1920);
  EXPECT_EQ(state.viewport_height, 1080);
}

// With no display, the first OpenDisplay prints one line to stderr and throws ProgramExit with
// code 1 instead of returning. The test catches it so the code can be checked.
TEST_F(DisplayTest, AStartUpFailureEndsTheProgramWithOneLine) {
  backend().SetDisplayAvailable(false);
  testing::internal::CaptureStderr();
  int code = -1;
  try {
    OpenDisplay(1024, 768, 0, 60, 0);
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tumblex: cannot open a display: no display (headless)\n");
  EXPECT_EQ(code, 1);
}

// The refused 1920 by 1080 open returns 0 and never reaches HeadlessBackend::OpenDisplay. The
// backend's second counted open is therefore the 800 by 600 window being opened again, and the
// sizes keep reporting it.
TEST_F(DisplayTest, ALaterFullScreenFailureFallsBackToTheLastWindow) {
  platform::HeadlessBackend& window_only = Install(std::make_unique<WindowOnlyBackend>());
  ASSERT_EQ(OpenDisplay(800, 600, 0, 60, 0), 1);
  EXPECT_EQ(OpenDisplay(1920, 1080, 32, 60, 0), 0);
  EXPECT_EQ(DisplayWidth(), 800);
  EXPECT_EQ(DisplayHeight(), 600);
  EXPECT_EQ(DisplayDepth(), 0);
  EXPECT_TRUE(window_only.DisplayOpen());
  EXPECT_EQ(window_only.display_width(), 800);
  EXPECT_EQ(window_only.opens(), 2);
}

// OpenGL2DDriver hands back the same pointer each time, and selecting it does not stop a later
// OpenDisplay from succeeding.
TEST_F(DisplayTest, TheDriverIsKept) {
  DisplayDriver* driver = OpenGL2DDriver();
  EXPECT_NE(driver, nullptr);
  EXPECT_EQ(OpenGL2DDriver(), driver);
  SelectDisplayDriver(driver, DISPLAY_BACKBUFFER);
  EXPECT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
}

TEST_F(DisplayTest, HidePointerHidesTheSystemPointer) {
  OpenWindow();
  HidePointer();
  EXPECT_FALSE(backend().pointer_visible());
}

// Delay(30) moves the headless clock from 5000 to 5030. With a 17 ms frame time, two Flips add 34,
// giving 5064. A raw time of 0xFFFFFFFF is read as a signed 32-bit value, which is -1.
TEST_F(DisplayTest, TheClockFollowsTheBackend) {
  backend().SetTime(5000);
  EXPECT_EQ(Milliseconds(), 5000);
  Delay(30);
  EXPECT_EQ(Milliseconds(), 5030);
  backend().SetFrameTime(17);
  OpenWindow();
  Flip(1);
  Flip(1);
  EXPECT_EQ(Milliseconds(), 5064);
  backend().SetTime(0xFFFFFFFFU);  // the 32-bit clock wraps to negative
  EXPECT_EQ(Milliseconds(), -1);
}

// Only the HH:MM:SS shape is checked. The seconds pattern accepts up to 69, so a leap second also
// matches.
TEST_F(DisplayTest, CurrentTimeIsHoursMinutesSeconds) {
  EXPECT_TRUE(std::regex_match(CurrentTime(), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
      << CurrentTime();
}

// The title is kept both on the program side (WindowTitle) and in the backend. Notify's text goes
// to the backend's message list.
TEST_F(DisplayTest, TheTitleCaptionsTheWindowAndTheMessageBoxes) {
  SetWindowTitle("Tumblex!");
  EXPECT_EQ(WindowTitle(), "Tumblex!");
  EXPECT_EQ(backend().title(), "Tumblex!");
  Notify("Something went wrong", 1);
  ASSERT_EQ(backend().messages().size(), 1U);
  EXPECT_EQ(backend().messages()[0], "Something went wrong");
}

// EndProgram closes the display first and then throws ProgramExit with code 0.
TEST_F(DisplayTest, EndProgramClosesTheDisplayAndExitsWithZero) {
  OpenWindow();
  int code = -1;
  try {
    EndProgram();
  } catch (const platform::ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(backend().DisplayOpen());
  EXPECT_EQ(DisplayWidth(), 0);
}

// The working folder is put back before the check, so a failing check does not leave later tests
// running from the program's folder.
TEST_F(DisplayTest, EnterProgramFolderMakesTheProgramsFolderCurrent) {
  namespace fs = std::filesystem;
  const fs::path before = fs::current_path();
  fs::current_path("/");
  platform::EnterProgramFolder();
  const fs::path entered = fs::current_path();
  fs::current_path(before);
  EXPECT_EQ(entered, fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
