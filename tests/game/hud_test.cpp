// hud_test.cpp -- the heads-up display's lines, the shadowed text, the
// centred banners and the smoke walk.
#include "game/hud.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/startup.h"
#include "game_test_support.h"

namespace {

using game_test::GameRecordTest;

// Each HUD line is drawn twice, so this fixture sets the fade colour, which the second copy takes,
// to white before every test.
class HudTest : public GameRecordTest {
 protected:
  void SetUp() override {
    GameRecordTest::SetUp();
    fade_red = fade_green = fade_blue = 1.0f;
  }

  // The coloured copy of the HUD line that starts with `start`, if drawn.
  std::optional<platform::DrawCall> LineStartingWith(const std::string& start) const {
    // Texts come in pairs, the black copy first and then the coloured copy, so only the odd
    // indices are searched. rfind with position 0 is a prefix test, and the first match wins.
    const auto texts = Texts();
    for (std::size_t i = 1; i < texts.size(); i += 2) {
      if (texts[i].text.rfind(start, 0) == 0) return texts[i];
    }
    return std::nullopt;
  }
};

// One master volume and the exact F1 line it should produce.
struct VolumeCase {
  float volume;
  const char* line;
};

// gtest calls this to name a parameter in its output, so a failure shows the expected line rather
// than raw bytes.
void PrintTo(const VolumeCase& volume_case, std::ostream* out) { *out << volume_case.line; }

class HudAudio : public HudTest, public ::testing::WithParamInterface<VolumeCase> {};

// The percentage is truncated, not rounded. 0.57f is stored just below 0.57, so times 100 it gives
// 56.99…, which shows as 56%. 0.005 gives 0% rather than Off, because only a volume of exactly
// zero prints Off.
TEST_P(HudAudio, ShowsTheVolumeTruncated) {
  volume = GetParam().volume;
  DrawHUD(*vp_);
  const auto line = LineStartingWith("F1:");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->text, GetParam().line);
  EXPECT_EQ(line->x, 20.0f);
  EXPECT_EQ(line->y, 420.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, HudAudio,
    ::testing::Values(VolumeCase{0.5f, "F1: Background  | F2: Audio (50%)"},
                      VolumeCase{1.0f, "F1: Background  | F2: Audio (100%)"},
                      VolumeCase{0.57f, "F1: Background  | F2: Audio (56%)"},
                      VolumeCase{0.005f, "F1: Background  | F2: Audio (0%)"},
                      VolumeCase{0.0f, "F1: Background  | F2: Audio (Off)"}));

// A rebound mode and a controller mode, with the F3 and F5 lines each should name.
struct OptionCase {
  int rebound_mode;
  int controller;
  const char* rebound_line;
  const char* controller_line;
};

// Prints the case as "mode/controller", for example "4/3".
void PrintTo(const OptionCase& option, std::ostream* out) {
  *out << option.rebound_mode << "/" << option.controller;
}

class HudOptions : public HudTest, public ::testing::WithParamInterface<OptionCase> {};

// Modes 1 to 3 and controllers 1 and 2 have names. Rebound mode 4 and controller 3 are outside
// those cases and leave the parentheses empty.
TEST_P(HudOptions, NameTheReboundModeAndTheController) {
  vp_->rebound_mode = GetParam().rebound_mode;
  controller_mode = GetParam().controller;
  DrawHUD(*vp_);
  const auto rebound = LineStartingWith("F3:");
  const auto controller = LineStartingWith("F5:");
  ASSERT_TRUE(rebound.has_value());
  ASSERT_TRUE(controller.has_value());
  EXPECT_EQ(rebound->text, GetParam().rebound_line);
  EXPECT_EQ(rebound->y, 440.0f);
  EXPECT_EQ(controller->text, GetParam().controller_line);
  EXPECT_EQ(controller->y, 460.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, HudOptions,
    ::testing::Values(
        OptionCase{1, 1, "F3: Shadows     | F4: Shot rebound (None)", "F5: Controller (mouse)"},
        OptionCase{2, 2, "F3: Shadows     | F4: Shot rebound (Soft)", "F5: Controller (X360 pad)"},
        OptionCase{3, 1, "F3: Shadows     | F4: Shot rebound (Infinite)", "F5: Controller (mouse)"},
        OptionCase{4, 3, "F3: Shadows     | F4: Shot rebound ()", "F5: Controller ()"}));

// TextWidth gives 128 for 16 characters, so 8 pixels per character. Both option lines put the bar
// at index 16, so from the left margin of 20 the bar lands at 20 + 128 = 148.
TEST_F(HudTest, TheBarsOfBothOptionLinesStandAtX148) {
  EXPECT_EQ(TextWidth("F1: Background  "), 128);
  EXPECT_EQ(std::string("F1: Background  | F2").find('|'), 16u);
  EXPECT_EQ(std::string("F3: Shadows     | F4").find('|'), 16u);
}

// For each line, x plus the width of the text before the bar must come to 148. The F5 line has no
// bar, so it is only checked for position.
TEST_F(HudTest, OptionLinesStandAtTheLeftMarginWithTheirBarsAligned) {
  DrawHUD(*vp_);
  struct Line {
    const char* start;
    float y;
    bool has_bar;
  };
  for (const Line& expected : {Line{"F1:", 420.0f, true}, Line{"F3:", 440.0f, true},
                               Line{"F5:", 460.0f, false}}) {
    const auto line = LineStartingWith(expected.start);
    ASSERT_TRUE(line.has_value()) << expected.start;
    EXPECT_EQ(line->x, 20.0f) << expected.start;
    EXPECT_EQ(line->y, expected.y) << expected.start;
    if (!expected.has_bar) continue;
    const std::size_t bar = line->text.find('|');
    ASSERT_NE(bar, std::string::npos) << expected.start;
    EXPECT_EQ(line->x + static_cast<float>(TextWidth(line->text.substr(0, bar))), 148.0f)
        << expected.start;
  }
}

TEST_F(HudTest, WithoutAPlayerNoScoreOrLevelLine) {
  DrawHUD(*vp_);
  // Three option lines, the clock and the state line, each over its black copy.
  EXPECT_EQ(Texts().size(), 10u);
  // LineStartingWith looks only at coloured copies, so a missing line here means neither copy was
  // drawn.
  EXPECT_FALSE(LineStartingWith("Score:").has_value());
  EXPECT_FALSE(LineStartingWith("Level:").has_value());
}

// 3000000000 is above the largest signed 32-bit value, 2147483647. Seeing it printed intact shows
// the score is held in 64 bits. The two extra pairs raise the count from 10 to 14, and their
// indices show that score and level come before the option lines.
TEST_F(HudTest, ScoreIsSixtyFourBitAndLevelFollows) {
  vp_->player = std::make_shared<Rocket>();
  vp_->player->score = 3000000000;
  vp_->level = 7;
  DrawHUD(*vp_);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 14u);
  EXPECT_EQ(texts[1].text, "Score: 3000000000");
  EXPECT_EQ(texts[1].y, 360.0f);
  EXPECT_EQ(texts[3].text, "Level: 7");
  EXPECT_EQ(texts[3].y, 380.0f);
}

// Index 7 is the coloured copy of the fourth pair: eight characters with a colon third, at x 556
// on the bottom row. The coloured state line follows it at index 9.
TEST_F(HudTest, ClockAndStateLineComeLast) {
  game_state = STATE_PLAYING;
  DrawHUD(*vp_);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[7].text.size(), 8u);
  EXPECT_EQ(texts[7].text[2], ':');
  EXPECT_EQ(texts[7].x, 556.0f);
  EXPECT_EQ(texts[7].y, 460.0f);
  EXPECT_EQ(texts[9].text, "State: Playing");
}

// Alpha, rotation and scale are set to odd values first, to prove that DrawShadowText overrides
// them. Both copies come out at full alpha with no rotation, unit scale, a top-left handle and
// alpha blending. fade_alpha of 0 has no effect on them.
TEST_F(HudTest, ShadowTextIsABlackCopyThenTheFadeColourAtFullAlpha) {
  fade_red = 0.0f;
  fade_green = 0.5f;
  fade_blue = 1.0f;
  fade_alpha = 0.0f;
  SetAlpha(0.3f);
  SetRotation(45.0f);
  SetScale(2.0f, 2.0f);
  DrawShadowText("Hello", 100, 50);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  for (const platform::DrawCall& text : texts) {
    EXPECT_EQ(text.state.handle_x, 0.0f);
    EXPECT_EQ(text.state.handle_y, 0.0f);
    EXPECT_EQ(text.state.alpha, 1.0f);
    EXPECT_EQ(text.state.blend, BLEND_ALPHA);
    EXPECT_EQ(text.state.rotation, 0.0f);
    EXPECT_EQ(text.state.scale_x, 1.0f);
    EXPECT_EQ(text.state.scale_y, 1.0f);
  }
  // The black copy sits one pixel right and down and is drawn first. The coloured copy sits at the
  // given point with the fade colour scaled to 0–255, so 0.5 gives 127.
  EXPECT_EQ(texts[0].x, 101.0f);
  EXPECT_EQ(texts[0].y, 51.0f);
  EXPECT_EQ(texts[0].state.red + texts[0].state.green + texts[0].state.blue, 0);
  EXPECT_EQ(texts[1].x, 100.0f);
  EXPECT_EQ(texts[1].y, 50.0f);
  EXPECT_EQ(texts[1].state.red, 0);
  EXPECT_EQ(texts[1].state.green, 127);
  EXPECT_EQ(texts[1].state.blue, 255);

  // The handle goes back to the centre for what follows.
  DrawRect(0.0f, 0.0f, 1.0f, 1.0f);
  // A rect drawn afterwards shows that the handle has been restored to 0.5 on both axes.
  EXPECT_EQ(backend_->draw_log().back().state.handle_x, 0.5f);
  EXPECT_EQ(backend_->draw_log().back().state.handle_y, 0.5f);
}

// Any non-zero value counts as on, including negatives such as -3.
TEST_F(HudTest, OnOff) {
  EXPECT_EQ(OnOff(0), "Off");
  EXPECT_EQ(OnOff(1), "On");
  EXPECT_EQ(OnOff(-3), "On");
}

// --- sound effects ------------------------------------------------------------------

struct SfxCase {
  // Names the generated test. The fields after it are the master volume, the volume passed to
  // PlaySfx, the pan, and how many voices should be mixing afterwards.
  const char* name;
  float master;
  float relative;
  float pan;
  std::size_t voices;
};

void PrintTo(const SfxCase& sfx, std::ostream* out) { *out << sfx.name; }

// Not a HudTest, since no window is needed. It swaps in SoundBackend so that started sounds reach
// the mixer.
class Sfx : public game_test::GameTest, public ::testing::WithParamInterface<SfxCase> {
 protected:
  std::unique_ptr<platform::HeadlessBackend> MakeBackend(int width, int height) override {
    return std::make_unique<game_test::SoundBackend>(width, height);
  }
};

// The test tone is one full-scale frame, so the mixed output equals the voice's own gains. The
// expected gains come from PanGains of relative times master, and are compared exactly. With a
// master volume of 0 no voice is started, so there is nothing to compare.
TEST_P(Sfx, PlaysAtRelativeTimesMasterVolumeAndItsPanSilentAtZero) {
  const SfxCase& sfx = GetParam();
  volume = sfx.master;
  PlaySfx(game_test::TestTone(), sfx.relative, sfx.pan);
  const game_test::Played played = game_test::MixOneFrame();
  ASSERT_EQ(played.voices, sfx.voices);
  if (sfx.voices == 0) return;
  const platform::StereoGains expected = platform::PanGains(
      static_cast<float>(static_cast<double>(sfx.relative) * sfx.master), sfx.pan);
  EXPECT_EQ(played.gains.left, expected.left);
  EXPECT_EQ(played.gains.right, expected.right);
}

// The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(
    Volumes, Sfx,
    ::testing::Values(SfxCase{"FullAtHalfMasterCentred", 0.5f, 1.0f, 0.0f, 1},
                      SfxCase{"HalfAtHalfMasterFullLeft", 0.5f, 0.5f, -1.0f, 1},
                      SfxCase{"ThreeTenthsAtFullMasterRight", 1.0f, 0.3f, 0.75f, 1},
                      SfxCase{"QuietMasterOffCentre", 0.07f, 1.0f, -0.25f, 1},
                      SfxCase{"MasterZeroMakesNoChannel", 0.0f, 1.0f, 0.5f, 0}),
    [](const ::testing::TestParamInfo<SfxCase>& sfx) { return std::string(sfx.param.name); });

// --- the banners -----------------------------------------------------------------

TEST_F(HudTest, GameOverBannerWaitsForTheLastBreakableBlock) {
  // Both banners are centred on the 640 by 480 screen at 8 pixels per character. 17 characters
  // take 136 pixels, giving x = (640 − 136) / 2 = 252. The 46-character banner gives (640 − 368) /
  // 2 = 136.
  game_state = STATE_GAMEOVER;
  Block::count = 3;
  DrawMessages(*vp_);
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].text, "G A M E   O V E R");
  EXPECT_EQ(Texts()[1].x, 252.0f);
  EXPECT_EQ(Texts()[1].y, 240.0f);

  // The log is cleared so that only the second DrawMessages call is counted.
  backend_->ClearDrawLog();
  Block::count = 0;
  DrawMessages(*vp_);
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].text, "G A M E   O V E R   --   C L I C K   M O U S E");
  EXPECT_EQ(Texts()[1].x, 136.0f);
}

// The banner needs a player whose y is strictly less than its height. y equal to height (51) draws
// nothing, while 50.9 draws the banner.
TEST_F(HudTest, WellDoneShowsOnceTheRocketIsAboveItsHeight) {
  game_state = STATE_LEVELCOMPLETE;
  DrawMessages(*vp_);
  EXPECT_TRUE(Texts().empty()) << "no player";

  vp_->player = std::make_shared<Rocket>();
  vp_->player->height = 51;
  vp_->player->y = 51.0f;
  DrawMessages(*vp_);
  EXPECT_TRUE(Texts().empty());

  vp_->player->y = 50.9f;
  DrawMessages(*vp_);
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].text, "W E L L   D O N E   --   C L I C K   M O U S E");
  EXPECT_EQ(Texts()[1].x, 136.0f);
  EXPECT_EQ(Texts()[1].y, 240.0f);
}

// Both conditions that enable a banner are met here, yet no other state draws one. The log
// accumulates across the loop, so a single emptiness check covers every state.
TEST_F(HudTest, NoBannerInOtherStates) {
  Block::count = 0;
  vp_->player = std::make_shared<Rocket>();
  vp_->player->y = -100.0f;
  for (const int state : {STATE_NOTSTARTED, STATE_PLAYING, STATE_PAUSED, STATE_ENDING,
                          STATE_LEVELCOMPLETEANIM, STATE_RESETTING, STATE_LEVELSTARTING,
                          STATE_LEVELUP, STATE_CLEARINGBLOCKS}) {
    game_state = state;
    DrawMessages(*vp_);
  }
  EXPECT_TRUE(Texts().empty());
}

// --- the walks ---------------------------------------------------------------------

TEST_F(HudTest, SmokeWalkDrawsOnlyTheSmoke) {
  // Two rocket trails and one smoke trail share the Trail list, with the smoke in the middle.
  // DrawSmokeTrails must skip both rocket trails.
  RocketTrail::CreateRocketTrail(100.0f, 100.0f);
  SmokeTrail::CreateSmokeTrail(200.0f, 200.0f, 4.0f);
  RocketTrail::CreateRocketTrail(300.0f, 300.0f);
  backend_->ClearDrawLog();
  DrawSmokeTrails();
  ASSERT_EQ(backend_->draw_log().size(), 1u);
  EXPECT_EQ(backend_->draw_log()[0].op, platform::DrawOp::kRect);
  EXPECT_EQ(Trail::list->size(), 3u) << "the walk moves and removes nothing";
}

// Two particles at x 10 and 30, then two score pop-ups. to_string on a float matches how call.x is
// turned into text below.
TEST_F(HudTest, ObjectsDrawParticlesThenPopUpsEachInCreationOrder) {
  for (const float x : {10.0f, 30.0f}) {
    auto particle = ExplosionParticle::New();
    particle->x = x;
    particle->y = 50.0f;
    particle->width = particle->height = 2;
  }
  Score::Create(100, 200.0f, 60.0f);
  Score::Create(2500, 300.0f, 70.0f);
  backend_->ClearDrawLog();

  DrawObjects();

  std::vector<std::string> order;
  for (const platform::DrawCall& call : backend_->draw_log()) {
    if (call.op == platform::DrawOp::kRect) order.push_back("rect " + std::to_string(call.x));
    if (call.op == platform::DrawOp::kText) order.push_back("text " + call.text);
  }
  // The pop-ups stand in front of the sparks; each is drawn over its shadow.
  const std::vector<std::string> expected = {
      "rect " + std::to_string(10.0f), "rect " + std::to_string(30.0f), "text 100", "text 100",
      "text 2500", "text 2500"};
  EXPECT_EQ(order, expected);
}

// After ResetGameGlobals the lists are empty pointers. Both walks must then draw nothing, and must
// not fail.
TEST_F(HudTest, WalksDrawNothingWithoutLists) {
  DrawSmokeTrails();
  DrawObjects();
  EXPECT_TRUE(backend_->draw_log().empty());
}

}  // namespace
