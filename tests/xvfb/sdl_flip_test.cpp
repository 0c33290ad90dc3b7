// sdl_flip_test.cpp -- Flip(1) under the X server: it renders the frame
// before it sleeps, asks the server for events once a frame, and swaps no
// frame of black over black after the display opens. The calls
// into GL, SDL and the sleep are watched by wrapping them in this program.
// How fast and how evenly it shows frames is measured in bench/flip_bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "xvfb/sdl_call_watch.h"
#include "xvfb/sdl_test_support.h"

namespace xvfb_test {
namespace {

using call_watch::TheWatch;

long Pumps() { return std::count(TheWatch().calls.begin(), TheWatch().calls.end(), 'p'); }

class SdlFlip : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
    ResetDrawing();
    SetClearColor(0, 0, 32);
    Cls();
    Flip(1);  // the first frame with something in it starts the schedule
    SetClearColor(0, 0, 0);
    TheWatch() = call_watch::Watch{};
  }
  void TearDown() override {
    TheWatch().on = false;
    CloseDisplay();
  }
};

// Every frame is flushed to GL before the pacer sleeps, and the swap follows
// the sleep: the frame renders while the program waits, not after it. A
// frame that comes late has no sleep to look at, so on a loaded machine the
// frames go on until 30 have slept (or 600 frames have passed).
TEST_F(SdlFlip, RendersTheFrameBeforeSleeping) {
  constexpr int kSleptFramesWanted = 30;
  constexpr int kMostFrames = 600;
  TheWatch().on = true;
  int slept_frames = 0;
  std::size_t frame_start = 0;
  for (int frame = 0; frame < kMostFrames && slept_frames < kSleptFramesWanted; ++frame) {
    DrawBusyFrame(frame);
    Flip(1);
    const std::string& calls = TheWatch().calls;
    const std::size_t swap = calls.find('w', frame_start);
    ASSERT_NE(swap, std::string::npos) << "no swap in frame " << frame;
    const std::string frame_calls = calls.substr(frame_start, swap - frame_start);
    frame_start = swap + 1;
    // The pacer's sleep is the frame's last; a loaded system may add others.
    const std::size_t sleep = frame_calls.rfind('s');
    if (sleep == std::string::npos) continue;  // late: no sleep to render in
    ++slept_frames;
    EXPECT_NE(frame_calls.rfind('f', sleep), std::string::npos) << "frame calls: " << frame_calls;
  }
  TheWatch().on = false;
  EXPECT_GE(slept_frames, kSleptFramesWanted) << TheWatch().calls;
}

// The server is asked for events at the Flip, however often the frame polls;
// polls with no Flip for a while (the pause loop) still ask. How many more a
// loaded machine's preempted polls ask is measured in the benchmark.
TEST_F(SdlFlip, AsksForEventsAtEveryFlipAndAfterAPause) {
  constexpr int kFrames = 30;
  TheWatch().on = true;
  for (int frame = 0; frame < kFrames; ++frame) {
    Flip(1);
    PollLikeAFrame();
  }
  EXPECT_GE(Pumps(), kFrames);
  TheWatch().calls.clear();
  for (int frame = 0; frame < 5; ++frame) Flip(0);  // unpaced: every one pumps
  EXPECT_EQ(Pumps(), 5);
  for (int pass = 0; pass < 3; ++pass) {
    TheWatch().calls.clear();
    Delay(100);
    KeyPressCount(KEY_P);
    EXPECT_EQ(Pumps(), 1) << "pause pass " << pass;
  }
  TheWatch().on = false;
}

// Right after the display opens both its buffers are black: frames that only
// clear to black show nothing new and are not swapped, though the events are
// still asked for at each; the first frame with something in it is swapped.
TEST(SdlFirstFrames, BlackOverBlackIsNotSwapped) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  ResetDrawing();
  SetClearColor(0, 0, 0);
  TheWatch() = call_watch::Watch{};
  TheWatch().on = true;
  for (int frame = 0; frame < 3; ++frame) {
    Cls();
    Flip(1);
  }
  const std::string blank_frames = TheWatch().calls;
  SetClearColor(0, 0, 64);
  Cls();
  Flip(1);
  TheWatch().on = false;
  EXPECT_EQ(std::count(blank_frames.begin(), blank_frames.end(), 'w'), 0) << blank_frames;
  EXPECT_EQ(std::count(blank_frames.begin(), blank_frames.end(), 'p'), 3) << blank_frames;
  EXPECT_EQ(std::count(TheWatch().calls.begin(), TheWatch().calls.end(), 'w'), 1)
      << TheWatch().calls;
  CloseDisplay();
}

}  // namespace
}  // namespace xvfb_test
