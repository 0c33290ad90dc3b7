// sdl_flip_test.cpp -- Flip(1) holds the display's 60 Hz under the X server,
// whether or not its swaps wait for a vertical blank (Xvfb's do not).
#include <gtest/gtest.h>

#include <cstdio>

#include "xvfb/sdl_test_support.h"

namespace xvfb_test {
namespace {

TEST(SdlFlip, HoldsSixtyFramesASecond) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  ResetDrawing();
  SetClearColor(0, 0, 0);
  Flip(1);  // the first frame starts the schedule
  const std::int32_t start = Milliseconds();
  int frames = 0;
  std::int32_t elapsed = 0;
  while (elapsed < 2000) {
    Cls();
    SetColor(255, 255, 255);
    DrawRect(static_cast<float>(frames % 1000), 100.0f, 24.0f, 24.0f);
    Flip(1);
    ++frames;
    elapsed = Milliseconds() - start;
  }
  const double per_second = frames * 1000.0 / elapsed;
  std::printf("Flip(1) showed %d frames in %d ms: %.1f frames a second\n", frames, elapsed,
              per_second);
  RecordProperty("frames_per_second", static_cast<int>(per_second + 0.5));
  // Far outside only: a loaded machine may drop a frame or two.
  EXPECT_GE(per_second, 50.0);
  EXPECT_LE(per_second, 70.0);
  CloseDisplay();
}

}  // namespace
}  // namespace xvfb_test
