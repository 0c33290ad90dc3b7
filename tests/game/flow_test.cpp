// flow_test.cpp -- the state machine's per-state steps, the fades, the pause,
// the state names and line, and the screenshot.
#include "game/flow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

#include "game/player.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/pixmap.h"

namespace {

using game_test::GameRecordTest;

class FlowTest : public GameRecordTest {
 protected:
  void SetAllFades(float value) {
    fade_alpha = value;
    fade_red = value;
    fade_green = value;
    fade_blue = value;
    shadow_fade = value;
  }
};

// --- the fades ----------------------------------------------------------------

TEST_F(FlowTest, FadeInTakesEightyOneCalls) {
  game_state = STATE_LEVELSTARTING;
  int first_above_three_quarters = 0;
  int first_at_one = 0;
  int calls = 0;
  while (game_state == STATE_LEVELSTARTING && calls < 1000) {
    UpdateFades(*vp_);
    ++calls;
    if (first_above_three_quarters == 0 && fade_alpha > 0.75f) first_above_three_quarters = calls;
    if (first_at_one == 0 && fade_alpha == 1.0f) first_at_one = calls;
  }
  EXPECT_EQ(calls, 81);
  EXPECT_EQ(first_above_three_quarters, 31);
  EXPECT_EQ(first_at_one, 41);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(shadow_fade, 1.0f);
  EXPECT_EQ(fade_red, 1.0f);
  EXPECT_EQ(fade_green, 1.0f);
  EXPECT_EQ(fade_blue, 1.0f);
}

TEST_F(FlowTest, FadeInRaisesShadowsOnlyOnceTheSceneIsThreeQuartersIn) {
  game_state = STATE_LEVELSTARTING;
  for (int call = 1; call <= 30; ++call) UpdateFades(*vp_);
  EXPECT_EQ(shadow_fade, 0.0f);
  UpdateFades(*vp_);
  EXPECT_EQ(shadow_fade, 0.02f);
}

struct FadeOutCase {
  int state;
  bool colours_follow;  // the text darkens with the scene
  bool ends_program;    // quit rather than reset_level
};

void PrintTo(const FadeOutCase& fade, std::ostream* out) { *out << StateName(std::to_string(fade.state)); }

class FadeOut : public FlowTest, public ::testing::WithParamInterface<FadeOutCase> {};

TEST_P(FadeOut, TakesTwentyNineCallsFromFullyIn) {
  const FadeOutCase& fade = GetParam();
  game_state = fade.state;
  SetAllFades(1.0f);
  int shadows_gone_at = 0;
  int calls = 0;
  while (vp_->quit == 0 && vp_->reset_level == 0 && calls < 1000) {
    UpdateFades(*vp_);
    ++calls;
    if (shadows_gone_at == 0 && shadow_fade == 0.0f) {
      shadows_gone_at = calls;
      EXPECT_LT(fade_alpha, 1.0f) << "the scene fades from the same call on";
    }
  }
  EXPECT_EQ(calls, 29);
  EXPECT_EQ(shadows_gone_at, 10);
  EXPECT_LT(fade_alpha, 0.0f);
  EXPECT_GT(fade_alpha, -0.01f);
  EXPECT_EQ(vp_->quit, fade.ends_program ? 1 : 0);
  EXPECT_EQ(vp_->reset_level, fade.ends_program ? 0 : 1);
  const float colour = fade.colours_follow ? 0.0f : 1.0f;
  EXPECT_EQ(fade_red, colour);
  EXPECT_EQ(fade_green, colour);
  EXPECT_EQ(fade_blue, colour);
  EXPECT_EQ(game_state, fade.state);
}

INSTANTIATE_TEST_SUITE_P(States, FadeOut,
                         ::testing::Values(FadeOutCase{STATE_ENDING, true, true},
                                           FadeOutCase{STATE_RESETTING, true, false},
                                           FadeOutCase{STATE_LEVELUP, false, false}));

TEST_F(FlowTest, FadesDoNothingInOtherStates) {
  for (const int state : {STATE_NOTSTARTED, STATE_PLAYING, STATE_GAMEOVER, STATE_PAUSED,
                          STATE_LEVELCOMPLETEANIM, STATE_LEVELCOMPLETE, STATE_CLEARINGBLOCKS, 11}) {
    game_state = state;
    SetAllFades(0.5f);
    UpdateFades(*vp_);
    EXPECT_EQ(fade_alpha, 0.5f) << state;
    EXPECT_EQ(shadow_fade, 0.5f) << state;
  }
}

// --- the per-state steps --------------------------------------------------------

struct EscapeCase {
  int state;
  int state_after;
  float shadow_fade_after;  // 0.9: the exit fade took its first step in this frame
};

void PrintTo(const EscapeCase& escape, std::ostream* out) {
  *out << StateName(std::to_string(escape.state));
}

class EscapeInOneFrame : public FlowTest, public ::testing::WithParamInterface<EscapeCase> {};

// The state read at the start chooses the steps; a later step sees the new state.
TEST_P(EscapeInOneFrame, RunsEveryStepOfTheStateThatStoodAtTheStart) {
  const EscapeCase& escape = GetParam();
  game_state = escape.state;
  SetAllFades(1.0f);
  backend_->QueueKeyPress(KEY_ESCAPE);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, escape.state_after);
  EXPECT_FLOAT_EQ(shadow_fade, escape.shadow_fade_after);
}

INSTANTIATE_TEST_SUITE_P(
    States, EscapeInOneFrame,
    ::testing::Values(EscapeCase{STATE_LEVELSTARTING, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_PLAYING, STATE_ENDING, 1.0f},
                      EscapeCase{STATE_CLEARINGBLOCKS, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_LEVELCOMPLETEANIM, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_LEVELCOMPLETE, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_LEVELUP, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_GAMEOVER, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_RESETTING, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_ENDING, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_NOTSTARTED, STATE_NOTSTARTED, 1.0f},
                      EscapeCase{42, 42, 1.0f}));

TEST_F(FlowTest, PAndEscapeInOneFrameEndInEnding) {
  for (const int state : {STATE_PLAYING, STATE_LEVELSTARTING, STATE_GAMEOVER}) {
    game_state = state;
    vp_->pre_pause_state = STATE_NOTSTARTED;
    backend_->QueueKeyPress(KEY_P);
    backend_->QueueKeyPress(KEY_ESCAPE);
    UpdateState(*vp_);
    EXPECT_EQ(vp_->pre_pause_state, state);
    EXPECT_EQ(game_state, STATE_ENDING);
  }
}

TEST_F(FlowTest, LosingTheFocusPausesInThatFrame) {
  game_state = STATE_PLAYING;
  backend_->QueueFocus(false);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PAUSED);
  EXPECT_EQ(vp_->pre_pause_state, STATE_PLAYING);
}

TEST_F(FlowTest, EndingHandlesNoKeys) {
  game_state = STATE_ENDING;
  backend_->QueueKeyPress(KEY_P);
  backend_->QueueKeyPress(KEY_F3);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_ENDING);
  EXPECT_EQ(shadows_on, 1);
}

// --- the pause ------------------------------------------------------------------

class PauseTest : public FlowTest {
 protected:
  // Ends the pause with `input` in its pass number `pass` (1 for the first).
  void EndPauseAtPass(int pass, std::function<void(platform::HeadlessBackend&)> input) {
    const int first_flip = backend_->flips() + 1;
    backend_->SetFlipHook([this, pass, first_flip, input](int flip) {
      if (flip == first_flip + pass - 1) input(*backend_);
    });
  }
};

struct PauseCase {
  int resumed_state;
  bool with_rocket;
  int damaged_after;  // from 7000, 300 ms of pause
};

void PrintTo(const PauseCase& pause, std::ostream* out) {
  *out << StateName(std::to_string(pause.resumed_state)) << (pause.with_rocket ? " with" : " without")
       << " a rocket";
}

class PauseShift : public PauseTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseShift, AddsThePausedTimeToTheTimers) {
  const PauseCase& pause = GetParam();
  if (pause.with_rocket) {
    vp_->player = std::make_shared<Rocket>();
    vp_->player->damaged = 7000;
  }
  backend_->SetTime(10000);
  vp_->rowtimer = 5000;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = pause.resumed_state;
  EndPauseAtPass(3, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });

  PauseGame(*vp_);

  EXPECT_EQ(game_state, pause.resumed_state);
  EXPECT_EQ(vp_->rowtimer, 5300);
  if (pause.with_rocket) {
    EXPECT_EQ(vp_->player->damaged, pause.damaged_after);
  } else {
    EXPECT_EQ(vp_->player, nullptr);
  }
  EXPECT_EQ(vp_->fadeout, 0);
  EXPECT_EQ(vp_->game_ending, 0);
}

INSTANTIATE_TEST_SUITE_P(States, PauseShift,
                         ::testing::Values(PauseCase{STATE_PLAYING, true, 7300},
                                           PauseCase{STATE_LEVELSTARTING, true, 7300},
                                           PauseCase{STATE_GAMEOVER, true, 7000},
                                           PauseCase{STATE_RESETTING, false, 0}));

TEST_F(PauseTest, PauseEnteredWithPResumesAfterPAndShiftsTheRowTimer) {
  vp_->player = std::make_shared<Rocket>();
  vp_->player->damaged = 2000;
  vp_->rowtimer = 1000;
  backend_->SetTime(3000);
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_P);
  UpdateState(*vp_);
  ASSERT_EQ(game_state, STATE_PAUSED);

  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(vp_->rowtimer, 1200);
  EXPECT_EQ(vp_->player->damaged, 2200);
}

TEST_F(PauseTest, AClickResumes) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueMouseClick(MOUSE_LEFT); });
  PauseGame(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
}

TEST_F(PauseTest, EscapeOrACloseRequestEndsTheGame) {
  using Input = std::function<void(platform::HeadlessBackend&)>;
  const std::array<Input, 2> endings = {
      [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_ESCAPE); },
      [](platform::HeadlessBackend& backend) { backend.QueueCloseRequest(); }};
  for (const Input& ending : endings) {
    vp_->fadeout = 0;
    vp_->game_ending = 0;
    vp_->rowtimer = 0;
    game_state = STATE_PAUSED;
    vp_->pre_pause_state = STATE_PLAYING;
    EndPauseAtPass(2, ending);
    PauseGame(*vp_);
    EXPECT_EQ(game_state, STATE_ENDING);
    EXPECT_EQ(vp_->fadeout, 1);
    EXPECT_EQ(vp_->game_ending, 1);
    EXPECT_EQ(vp_->rowtimer, 200);
  }
}

TEST_F(PauseTest, EscapeSeenBeforeThePauseLoopIsUndoneByP) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_ESCAPE);
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(TextCalls("State: Ending game").size(), 2u);
}

TEST_F(PauseTest, DrawsTheBannerTheClockAndTheStateLineOnly) {
  fade_red = fade_green = fade_blue = 1.0f;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  PauseGame(*vp_);

  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 6u);  // three lines, each over its black copy
  EXPECT_EQ(texts[1].text, "P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E");
  EXPECT_EQ(texts[1].x, 80.0f);
  EXPECT_EQ(texts[1].y, 240.0f);
  EXPECT_EQ(texts[0].x, 81.0f);
  EXPECT_EQ(texts[0].y, 241.0f);
  EXPECT_EQ(texts[3].text.size(), 8u);  // the clock, hh:mm:ss
  EXPECT_EQ(texts[3].x, 556.0f);
  EXPECT_EQ(texts[3].y, 460.0f);
  EXPECT_EQ(texts[5].text, "State: Paused");
  EXPECT_EQ(backend_->draw_log().front().op, platform::DrawOp::kCls);
}

TEST_F(PauseTest, MousePointerGoesBackToTheSavedControlPosition) {
  vp_->mx = 100.0f;
  vp_->my = 200.0f;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) {
    backend.QueueMouseMove(900.0f, 700.0f);
    backend.QueueKeyPress(KEY_P);
  });
  PauseGame(*vp_);
  EXPECT_FLOAT_EQ(VMouseX(), 100.0f);
  EXPECT_FLOAT_EQ(VMouseY(), 200.0f);
}

TEST_F(PauseTest, PadModeLeavesThePointerAlone) {
  controller_mode = 2;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  const int warps_before = backend_->warps();
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  PauseGame(*vp_);
  EXPECT_EQ(backend_->warps(), warps_before);
}

// --- states, their names and their line -------------------------------------------

struct StateCase {
  const char* text;
  const char* name;
  const char* line;
};

class StateTexts : public FlowTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(StateTexts, NameAndLine) {
  const StateCase& state = GetParam();
  EXPECT_EQ(StateName(state.text), state.name);
  SetState(std::atoi(state.text));
  EXPECT_EQ(game_state, std::atoi(state.text));
  DrawStateText();
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].text, state.line);
}

void PrintTo(const StateCase& state, std::ostream* out) { *out << state.text; }

INSTANTIATE_TEST_SUITE_P(
    EveryState, StateTexts,
    ::testing::Values(
        StateCase{"0", "STATE_NOTSTARTED: Not started", "State: Not started"},
        StateCase{"1", "STATE_PLAYING: Playing", "State: Playing"},
        StateCase{"2", "STATE_GAMEOVER: Game over, awaiting mouse click",
                  "State: Game over, awaiting mouse click"},
        StateCase{"3", "STATE_PAUSED: Paused", "State: Paused"},
        StateCase{"4", "STATE_ENDING: Ending game", "State: Ending game"},
        StateCase{"5", "STATE_LEVELCOMPLETEANIM: Level complete, launching player",
                  "State: Level complete, launching player"},
        StateCase{"6", "STATE_LEVELCOMPLETE: Level complete, awaiting mouse click",
                  "State: Level complete, awaiting mouse click"},
        StateCase{"7", "STATE_RESETTING: Fading out on Game Over", "State: Fading out on Game Over"},
        StateCase{"8", "STATE_LEVELSTARTING: Level starting", "State: Level starting"},
        StateCase{"9", "STATE_LEVELUP: Moving to next level", "State: Moving to next level"},
        StateCase{"10", "STATE_CLEARINGBLOCKS: Level complete, waiting for blocks to fade",
                  "State: Level complete, waiting for blocks to fade"},
        StateCase{"11", "WTF?", "State: WTF?"}, StateCase{"-1", "WTF?", "State: WTF?"}));

TEST_F(FlowTest, StateNameOfANonNumberIsWtf) {
  EXPECT_EQ(StateName(""), "WTF?");
  EXPECT_EQ(StateName("01"), "WTF?");
  EXPECT_EQ(StateName("PLAYING"), "WTF?");
}

struct ColourCase {
  float fade;
  int component;
};

void PrintTo(const ColourCase& colour, std::ostream* out) { *out << "fade " << colour.fade; }

class StateLineColour : public FlowTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(StateLineColour, IsTheFadeColourOverABlackCopy) {
  fade_red = GetParam().fade;
  fade_green = 1.0f;
  fade_blue = 0.0f;
  fade_alpha = 0.0f;  // text is never made transparent
  game_state = STATE_PLAYING;
  DrawStateText();
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].x, 21.0f);
  EXPECT_EQ(texts[0].y, 21.0f);
  EXPECT_EQ(texts[0].state.red + texts[0].state.green + texts[0].state.blue, 0);
  EXPECT_EQ(texts[1].x, 20.0f);
  EXPECT_EQ(texts[1].y, 20.0f);
  EXPECT_EQ(texts[1].state.red, GetParam().component);
  EXPECT_EQ(texts[1].state.green, 255);
  EXPECT_EQ(texts[1].state.blue, 0);
  EXPECT_EQ(texts[1].state.alpha, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Fades, StateLineColour,
                         ::testing::Values(ColourCase{1.0f, 255}, ColourCase{0.5f, 127},
                                           ColourCase{0.025f, 6}, ColourCase{0.0f, 0}));

// --- the screenshot ------------------------------------------------------------------

class ScreenshotTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    char pattern[] = "/tmp/flow_screenshot_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (had_tmpdir_) old_tmpdir_ = old;
    setenv("TMPDIR", folder_.c_str(), 1);
    desktop_width = 320;
    desktop_height = 200;
  }
  void TearDown() override {
    platform::WaitForSaves();
    std::remove((folder_ + "/tumblex.png").c_str());
    std::remove((folder_ + "/planted.txt").c_str());
    rmdir(folder_.c_str());
    if (had_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    FlowTest::TearDown();
  }

  std::string ShotPath() const { return folder_ + "/tumblex.png"; }

  // Width and height from the PNG's header, or 0, 0.
  std::array<std::uint32_t, 2> PngSize() const {
    platform::WaitForSaves();  // the picture is written in the background
    std::ifstream file(ShotPath(), std::ios::binary);
    std::array<unsigned char, 24> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return {0, 0};
    auto be32 = [&header](std::size_t at) {
      return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
             (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    return {be32(16), be32(20)};
  }

  std::string folder_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(ScreenshotTest, PathIsInTheTemporaryFolder) {
  EXPECT_EQ(ScreenshotPath(), ShotPath());
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(ScreenshotPath(), "/tmp/tumblex.png");
  unsetenv("TMPDIR");
  EXPECT_EQ(ScreenshotPath(), "/tmp/tumblex.png");
  setenv("TMPDIR", (folder_ + "/").c_str(), 1);
  EXPECT_EQ(ScreenshotPath(), ShotPath());
}

TEST_F(ScreenshotTest, SpaceInPlayingSavesTheDesktopsSize) {
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  const auto size = PngSize();
  EXPECT_EQ(size[0], 320u);
  EXPECT_EQ(size[1], 200u);
}

TEST_F(ScreenshotTest, SpaceInAnotherStateWaitsForTheFirstPlayingFrame) {
  game_state = STATE_LEVELSTARTING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  platform::WaitForSaves();
  EXPECT_NE(access(ShotPath().c_str(), F_OK), 0);
  game_state = STATE_PLAYING;
  UpdateState(*vp_);
  platform::WaitForSaves();
  EXPECT_EQ(access(ShotPath().c_str(), F_OK), 0);
}

TEST_F(ScreenshotTest, ALinkPlantedAtThePathIsReplacedNotFollowed) {
  const std::string planted = folder_ + "/planted.txt";
  { std::ofstream(planted) << "keep"; }
  ASSERT_EQ(symlink(planted.c_str(), ShotPath().c_str()), 0);
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  platform::WaitForSaves();
  struct stat link_status {};
  ASSERT_EQ(lstat(ShotPath().c_str(), &link_status), 0);
  EXPECT_TRUE(S_ISREG(link_status.st_mode));
  std::ifstream kept(planted);
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
}

TEST_F(ScreenshotTest, AFailedWriteStaysSilent) {
  setenv("TMPDIR", (folder_ + "/missing").c_str(), 1);
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_TRUE(backend_->messages().empty());
}

}  // namespace
