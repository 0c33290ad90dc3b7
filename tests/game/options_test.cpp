// options_test.cpp -- the option keys, the master volume and the switch
// between the window and full screen.
#include "game/options.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "game/background.h"
#include "game/blocks.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/startup.h"
#include "game_test_support.h"

namespace {

using game_test::GameRecordTest;

// Each test starts in STATE_PLAYING on the fixture's backend and VarPack. Press stands for one
// frame in which a single key was pressed. Tests that need several keys in one frame queue them on
// backend_ and call HandleKeys once themselves.
class OptionsTest : public GameRecordTest {
 protected:
  // The state is set after the base set-up, so STATE_PLAYING is what every test begins from. The
  // pause and Escape tests change it afterwards.
  void SetUp() override {
    GameRecordTest::SetUp();
    game_state = STATE_PLAYING;
  }

  // One queued press and one call of HandleKeys, so the press is read in that same frame. A second
  // Press is a second frame.
  void Press(int key) {
    backend_->QueueKeyPress(key);
    HandleKeys(*vp_);
  }
};

// The backdrop starts on (1): the first F1 turns it off and the second turns it back on.
TEST_F(OptionsTest, F1SwitchesTheBackdrop) {
  Press(KEY_F1);
  EXPECT_EQ(vp_->bgdisplay->bgtoggle, 0);
  Press(KEY_F1);
  EXPECT_EQ(vp_->bgdisplay->bgtoggle, 1);
}

// The volume starts at 0.5. F2 stores it in muted_volume and sets the volume to 0; a second F2
// puts the stored value back.
TEST_F(OptionsTest, F2MutesAndUnmutes) {
  Press(KEY_F2);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(muted_volume, 0.5f);
  Press(KEY_F2);
  EXPECT_EQ(volume, 0.5f);
}

// A wheel notch while muted raises the volume from 0 to 0.07. The next F2 then stores 0.07, not
// the older 0.5, so unmuting returns to 0.07.
TEST_F(OptionsTest, MutedThenOneWheelStepThenF2MutesAgainAtThatVolume) {
  Press(KEY_F2);
  backend_->QueueWheel(1);
  UpdateVolume();
  EXPECT_EQ(volume, 0.07f);
  Press(KEY_F2);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(muted_volume, 0.07f);
  Press(KEY_F2);
  EXPECT_EQ(volume, 0.07f);
}

// shadows_on starts at 1 and flips on each press.
TEST_F(OptionsTest, F3SwitchesTheShadows) {
  Press(KEY_F3);
  EXPECT_EQ(shadows_on, 0);
  Press(KEY_F3);
  EXPECT_EQ(shadows_on, 1);
}

// rebound_mode starts at 1 and counts 2, 3, then wraps to 1 and goes on to 2.
TEST_F(OptionsTest, F4CyclesTheReboundModes) {
  for (const int expected : {2, 3, 1, 2}) {
    Press(KEY_F4);
    EXPECT_EQ(vp_->rebound_mode, expected);
  }
}

// Going to the pad (mode 2) warps no pointer. Going back to the mouse (mode 1) warps the pointer
// so that VMouseX/Y read the control position set just before, (100, 200).
TEST_F(OptionsTest, F5HandsOverBetweenMouseAndPadWithoutAJump) {
  const int warps_before = backend_->warps();
  Press(KEY_F5);
  EXPECT_EQ(controller_mode, 2);
  EXPECT_EQ(backend_->warps(), warps_before) << "the pad takes over where the pointer is";

  vp_->mx = 100.0f;
  vp_->my = 200.0f;
  Press(KEY_F5);
  EXPECT_EQ(controller_mode, 1);
  EXPECT_FLOAT_EQ(VMouseX(), 100.0f);
  EXPECT_FLOAT_EQ(VMouseY(), 200.0f);
}

// With no blocks there is nothing to walk, so tblock stays null.
TEST_F(OptionsTest, F9WithAnEmptyWallDoesNothing) {
  Press(KEY_F9);
  EXPECT_EQ(vp_->tblock, nullptr);
}

// F9 steps through every block to the end, so with two blocks tblock ends on the one made second.
TEST_F(OptionsTest, F9WalksEveryBlockAndKeepsTheLast) {
  Block::New();
  const std::shared_ptr<Block> last = Block::New();
  Press(KEY_F9);
  EXPECT_EQ(vp_->tblock, last);
}

// P records the state it interrupts, here STATE_LEVELCOMPLETE, before switching to STATE_PAUSED.
TEST_F(OptionsTest, PPausesFromTheCurrentState) {
  game_state = STATE_LEVELCOMPLETE;
  Press(KEY_P);
  EXPECT_EQ(game_state, STATE_PAUSED);
  EXPECT_EQ(vp_->pre_pause_state, STATE_LEVELCOMPLETE);
}

// A queued focus loss and a P press in the paused state change neither the state nor the saved
// one.
TEST_F(OptionsTest, WhilePausedNeitherPNorTheFocusIsAsked) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  backend_->QueueFocus(false);
  Press(KEY_P);
  EXPECT_EQ(game_state, STATE_PAUSED);
  EXPECT_EQ(vp_->pre_pause_state, STATE_PLAYING);
  EXPECT_EQ(KeyPressCount(KEY_P), 1) << "the press was left unread";
}

// Each test stands by itself: keys pressed together all act, in their order. F5
// hands over to the pad before F11 reads the controls; F11 flushes the keyboard
// after the keys before it were read.
TEST_F(OptionsTest, OptionKeysPressedTogetherAllActInTheirOrder) {
  // The rocket, the control position (300, 400) and a pointer move are set up so that F11's effect
  // on each can be seen.
  vp_->player = std::make_shared<Rocket>();
  vp_->mx = 300.0f;
  vp_->my = 400.0f;
  backend_->QueueMouseMove(160.0f, 320.0f);  // virtual (100, 200)
  // The queue puts F11 first, yet F5 acts before it, so the handler's own order decides and not
  // the queue's.
  for (const int key : {KEY_F11, KEY_F5, KEY_F4, KEY_F3, KEY_F2, KEY_F1}) {
    backend_->QueueKeyPress(key);
  }
  // Counted before HandleKeys, so any warp made by the keys shows.
  const int warps_before = backend_->warps();
  HandleKeys(*vp_);
  // Each key acted once: backdrop off, muted from 0.5, shadows off, rebound 2, pad mode and full
  // screen. Because F11 ran in pad mode, the control and the rocket stay at (300, 400) and the
  // pointer move is not used.
  EXPECT_EQ(vp_->bgdisplay->bgtoggle, 0);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_EQ(muted_volume, 0.5f);
  EXPECT_EQ(shadows_on, 0);
  EXPECT_EQ(vp_->rebound_mode, 2);
  EXPECT_EQ(controller_mode, 2);
  EXPECT_EQ(vp_->gtoggle, 1);
  EXPECT_EQ(backend_->warps(), warps_before) << "F11 in pad mode leaves the pointer";
  EXPECT_EQ(vp_->mx, 300.0f);
  EXPECT_EQ(vp_->player->x, 300.0f);
  EXPECT_EQ(vp_->player->y, 400.0f);
}

// F10 queued ahead of F9 does not stop the walk, so tblock still ends on the last block.
TEST_F(OptionsTest, F9BeforeF10KeepsTheLastBlock) {
  Block::New();
  const std::shared_ptr<Block> last = Block::New();
  backend_->QueueKeyPress(KEY_F10);
  backend_->QueueKeyPress(KEY_F9);
  HandleKeys(*vp_);
  EXPECT_EQ(vp_->tblock, last);
}

// Escape ends the game, and AppTerminate still reading 1 afterwards shows that the close request
// stayed pending.
TEST_F(OptionsTest, EscapeWithACloseRequestLeavesTheRequestStanding) {
  backend_->QueueKeyPress(KEY_ESCAPE);
  backend_->QueueCloseRequest();
  HandleKeys(*vp_);
  EXPECT_EQ(game_state, STATE_ENDING);
  EXPECT_EQ(AppTerminate(), 1) << "the request is asked only when Escape was not pressed";
}

// The state is reset between the two halves, so the second STATE_ENDING can come only from the
// close request.
TEST_F(OptionsTest, EscapeOrACloseRequestEnds) {
  Press(KEY_ESCAPE);
  EXPECT_EQ(game_state, STATE_ENDING);
  game_state = STATE_PLAYING;
  backend_->QueueCloseRequest();
  HandleKeys(*vp_);
  EXPECT_EQ(game_state, STATE_ENDING);
}

// --- the volume ----------------------------------------------------------------------

struct VolumeCase {
  // name labels the case and the test; input queues that frame's wheel and key events; expected is
  // the volume after one UpdateVolume from start.
  const char* name;
  float start;
  std::function<void(platform::HeadlessBackend&)> input;
  float expected;
};

// Lets gtest print a failing case by its name instead of by its raw bytes.
void PrintTo(const VolumeCase& volume_case, std::ostream* out) { *out << volume_case.name; }

class Volume : public OptionsTest, public ::testing::WithParamInterface<VolumeCase> {};

// One UpdateVolume call is one frame. The volume moves by at most one step, 0.07 for the wheel or
// 0.025 for a volume key, and is kept between 0 and 1.
TEST_P(Volume, StepsOncePerFrame) {
  volume = GetParam().start;
  GetParam().input(*backend_);
  UpdateVolume();
  EXPECT_EQ(volume, GetParam().expected);
  // The held keys must not leak into the next case.
  for (const int key : {KEY_MINUS, KEY_PAD_MINUS, KEY_PLUS, KEY_PAD_PLUS}) {
    backend_->QueueKey(key, false);
  }
}

// Examples: 0.95 + 0.07 is cut to 1; five notches still add a single 0.07; with the wheel and
// Minus together only the wheel's step counts; with Plus and Minus held only Minus counts; the pad
// keys step like the main ones.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Volume,
    ::testing::Values(
        VolumeCase{"WheelUpStopsAtOne", 0.95f, [](auto& b) { b.QueueWheel(1); }, 1.0f},
        VolumeCase{"WheelFarUpIsOneStep", 0.5f, [](auto& b) { b.QueueWheel(5); },
                   0.5f + 0.07f},
        VolumeCase{"WheelDownStopsAtZero", 0.05f, [](auto& b) { b.QueueWheel(-1); }, 0.0f},
        VolumeCase{"MinusStopsAtZero", 0.01f, [](auto& b) { b.QueueKey(KEY_MINUS, true); },
                   0.0f},
        VolumeCase{"PadMinus", 0.5f, [](auto& b) { b.QueueKey(KEY_PAD_MINUS, true); },
                   0.5f - 0.025f},
        VolumeCase{"PlusStopsAtOne", 0.99f, [](auto& b) { b.QueueKey(KEY_PLUS, true); }, 1.0f},
        VolumeCase{"PadPlus", 0.5f, [](auto& b) { b.QueueKey(KEY_PAD_PLUS, true); },
                   0.5f + 0.025f},
        VolumeCase{"WheelBeatsKeys", 0.5f,
                   [](auto& b) {
                     b.QueueWheel(1);
                     b.QueueKey(KEY_MINUS, true);
                   },
                   0.5f + 0.07f},
        VolumeCase{"MinusBeatsPlus", 0.5f,
                   [](auto& b) {
                     b.QueueKey(KEY_PLUS, true);
                     b.QueueKey(KEY_MINUS, true);
                   },
                   0.5f - 0.025f},
        VolumeCase{"NothingHeld", 0.5f, [](auto&) {}, 0.5f}),
    [](const ::testing::TestParamInfo<VolumeCase>& volume_case) {
      // The case name becomes the test's name.
      return std::string(volume_case.param.name);
    });

// 32-bit steps on a 32-bit volume: a wider step strays from these sums.
TEST_F(OptionsTest, HeldKeysTakeFortyOneFramesAcrossTheRangeIn32BitSteps) {
  // Holds one key from one end of the range to the other and checks each frame against a float sum
  // built the same way.
  struct Sweep {
    int key;
    float from;
    float step;
    float to;
  };
  for (const Sweep& sweep :
       {Sweep{KEY_PLUS, 0.0f, 0.025f, 1.0f}, Sweep{KEY_MINUS, 1.0f, -0.025f, 0.0f}}) {
    volume = sweep.from;
    float expected = sweep.from;
    backend_->QueueKey(sweep.key, true);
    // Forty float additions of 0.025 land near the end but not on it. Each of these frames must
    // equal the running sum and differ from to.
    for (int frame = 1; frame <= 40; ++frame) {
      UpdateVolume();
      expected += sweep.step;
      ASSERT_EQ(volume, expected) << "key " << sweep.key << " frame " << frame;
      ASSERT_NE(volume, sweep.to) << "key " << sweep.key << " frame " << frame;
    }
    // The forty-first step would overshoot, so it is cut to exactly 1.0 or 0.0.
    UpdateVolume();
    EXPECT_EQ(volume, sweep.to) << "key " << sweep.key;
    // The key is released so that the second sweep runs with only its own key held.
    backend_->QueueKey(sweep.key, false);
  }
}

// A tap shorter than a frame, between two frames, steps once.
TEST_F(OptionsTest, AVolumeKeyTappedBetweenFramesStepsOnce) {
  struct Tap {
    int key;
    float after;
  };
  for (const Tap& tap : {Tap{KEY_MINUS, 0.5f - 0.025f}, Tap{KEY_PAD_MINUS, 0.5f - 0.025f},
                         Tap{KEY_PLUS, 0.5f + 0.025f}, Tap{KEY_PAD_PLUS, 0.5f + 0.025f}}) {
    volume = 0.5f;
    // The hook fires on the next flip, so the press is queued between the first and the second
    // UpdateVolume.
    const int tapped_at = backend_->flips() + 1;
    backend_->SetFlipHook([this, tapped_at, tap](int flip) {
      if (flip == tapped_at) backend_->QueueKeyPress(tap.key);
    });
    // The first call sees no key and the second sees the press and steps. The third, after a flip
    // with no press, must not step again, because a press is not a held key.
    UpdateVolume();
    Flip(1);
    UpdateVolume();
    EXPECT_EQ(volume, tap.after) << "key " << tap.key;
    Flip(1);
    UpdateVolume();
    EXPECT_EQ(volume, tap.after) << "key " << tap.key << ", the frame after";
  }
}

// Fourteen notches of 0.07 in float reach about 0.98; the fifteenth would pass 1, so it stops at
// 1.0.
TEST_F(OptionsTest, WheelStepsAre32BitSteps) {
  volume = 0.0f;
  float expected = 0.0f;
  for (int notch = 1; notch <= 14; ++notch) {
    backend_->QueueWheel(1);
    UpdateVolume();
    expected += 0.07f;
    ASSERT_EQ(volume, expected) << "notch " << notch;
  }
  backend_->QueueWheel(1);
  UpdateVolume();
  EXPECT_EQ(volume, 1.0f);
}

// ClearMouse drops the three queued notches, so UpdateVolume finds no wheel movement and the
// volume stays at 0.5.
TEST_F(OptionsTest, AFlushedWheelMovesNothing) {
  backend_->QueueWheel(3);
  ClearMouse();
  UpdateVolume();
  EXPECT_EQ(volume, 0.5f);
}

// --- the full-screen switch ------------------------------------------------------------

TEST_F(OptionsTest, F11SwitchesToFullScreenAtTheDesktopsSizeAndBack) {
  // The rocket is there so that its move to the pointer's position can be checked.
  vp_->player = std::make_shared<Rocket>();
  backend_->QueueMouseMove(160.0f, 320.0f);  // virtual (100, 200) in the window
  Press(KEY_F11);

  EXPECT_EQ(vp_->gtoggle, 1);
  // F11 opens at the desktop's 1920 by 1080 at depth 32 and copies the width and depth into vp_.
  EXPECT_EQ(backend_->display_width(), 1920);
  EXPECT_EQ(backend_->display_height(), 1080);
  EXPECT_EQ(backend_->display_depth(), 32);
  EXPECT_EQ(vp_->display_width, 1920);
  EXPECT_EQ(vp_->display_depth, 32);
  // At 1080 / 480 = 2.25 display pixels to a unit, the 640-unit picture takes 1440 pixels. That
  // leaves 240 pixels on each side, which is 106.667 units.
  EXPECT_NEAR(VirtualGfx::VG->vxoff, 106.6667f, 1e-4);
  // The queued pointer move is read into the control position before the switch. The pointer is
  // then put back on that position in the new display, and the rocket is moved there.
  EXPECT_FLOAT_EQ(vp_->mx, 100.0f);
  EXPECT_FLOAT_EQ(vp_->my, 200.0f);
  EXPECT_NEAR(VMouseX(), 100.0f, 0.5f) << "the pointer sits on whole pixels";
  EXPECT_NEAR(VMouseY(), 200.0f, 0.5f);
  EXPECT_EQ(vp_->player->x, 100.0f);
  EXPECT_EQ(vp_->player->y, 200.0f);

  Press(KEY_F11);
  // A second F11 returns to the 1024 by 768 window, which reports depth 0, and removes the bars.
  EXPECT_EQ(vp_->gtoggle, 0);
  EXPECT_EQ(backend_->display_width(), 1024);
  EXPECT_EQ(backend_->display_height(), 768);
  EXPECT_EQ(backend_->display_depth(), 0);
  EXPECT_EQ(VirtualGfx::VG->vxoff, 0.0f);
}

// In mouse mode F11 keeps the control position it leaves in last_mx/last_my and takes the
// pointer's (100, 200) as the new one.
TEST_F(OptionsTest, F11InMouseModeKeepsTheControlPositionItLeaves) {
  vp_->mx = 50.0f;
  vp_->my = 60.0f;
  backend_->QueueMouseMove(160.0f, 320.0f);  // virtual (100, 200) in the window
  Press(KEY_F11);
  EXPECT_EQ(vp_->last_mx, 50.0f);
  EXPECT_EQ(vp_->last_my, 60.0f);
  EXPECT_EQ(vp_->mx, 100.0f);
  EXPECT_EQ(vp_->my, 200.0f);
}

// In pad mode the pointer is not read, so both the control position and its last value stay as
// they were.
TEST_F(OptionsTest, F11InPadModeLeavesThePadsLastPosition) {
  controller_mode = 2;
  vp_->mx = 50.0f;
  vp_->my = 60.0f;
  vp_->last_mx = 7.0f;
  vp_->last_my = 8.0f;
  Press(KEY_F11);
  EXPECT_EQ(vp_->last_mx, 7.0f);
  EXPECT_EQ(vp_->last_my, 8.0f);
  EXPECT_EQ(vp_->mx, 50.0f);
  EXPECT_EQ(vp_->my, 60.0f);
}

// The desktop's size is read once, at start-up; a later change of it is not followed.
TEST_F(OptionsTest, F11OpensTheDesktopSizeReadAtStartUp) {
  // These are set after start-up, and F11 opens whatever they hold, here 1280 by 1024.
  desktop_width = 1280;
  desktop_height = 1024;
  Press(KEY_F11);
  EXPECT_EQ(backend_->display_width(), 1280);
  EXPECT_EQ(backend_->display_height(), 1024);
  // At 1280 / 640 = 2 pixels a unit, the picture is 960 pixels high. That leaves 32 pixels above
  // and below, which is 16 units.
  EXPECT_EQ(VirtualGfx::VG->vyoff, 16.0f);
}

TEST_F(OptionsTest, F5BackToTheMouseBesideTheBarsPutsThePointerAtTheControlPosition) {
  // Full screen comes first and then the pad, so the return to the mouse has to place the pointer
  // beside the bars.
  Press(KEY_F11);
  controller_mode = 2;
  vp_->mx = 100.0f;
  vp_->my = 200.0f;
  Press(KEY_F5);
  EXPECT_EQ(controller_mode, 1);
  // The pointer sits on whole pixels, 2.25 to a unit.
  EXPECT_NEAR(VMouseX(), 100.0f, 0.45f);
  EXPECT_NEAR(VMouseY(), 200.0f, 0.45f);
}

// In STATE_GAMEOVER, F11 does not move the rocket to the control position.
TEST_F(OptionsTest, F11LeavesTheTumblingRocketWhereItIs) {
  game_state = STATE_GAMEOVER;
  vp_->player = std::make_shared<Rocket>();
  vp_->player->x = 33.0f;
  vp_->player->y = 44.0f;
  Press(KEY_F11);
  EXPECT_EQ(vp_->player->x, 33.0f);
  EXPECT_EQ(vp_->player->y, 44.0f);
}

// In pad mode F11 warps nothing and moves the rocket to the pad's control position, (320, 378).
TEST_F(OptionsTest, F11InPadModePutsTheRocketAtThePadsPosition) {
  controller_mode = 2;
  vp_->player = std::make_shared<Rocket>();
  vp_->mx = 320.0f;
  vp_->my = 378.0f;
  const int warps_before = backend_->warps();
  Press(KEY_F11);
  EXPECT_EQ(backend_->warps(), warps_before);
  EXPECT_EQ(vp_->player->x, 320.0f);
  EXPECT_EQ(vp_->player->y, 378.0f);
}

// F11 flushes the keyboard, so the P and Escape queued with it in the same frame are never read:
// there is no pause and no end.
TEST_F(OptionsTest, F11DropsThePressesOfTheSameFrame) {
  backend_->QueueKeyPress(KEY_F11);
  backend_->QueueKeyPress(KEY_P);
  backend_->QueueKeyPress(KEY_ESCAPE);
  HandleKeys(*vp_);
  EXPECT_EQ(vp_->gtoggle, 1);
  EXPECT_EQ(game_state, STATE_PLAYING);
}

}  // namespace
