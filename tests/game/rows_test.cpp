// rows_test.cpp -- the rules of a level on the headless backend: building the
// wall, the row timer and F8, the level end, the game over, the clicks that
// go on, the rows of each level and clearing the objects.
#include "game/rows.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/mixer.h"
#include "platform/platform.h"

namespace {

// The clock reading SetUp gives the backend; row-timer and game-over expectations are measured
// against it, and the row cases place rowtimer a chosen number of milliseconds before it.
constexpr std::uint32_t kNow = 50000;

class RowsTest : public game_test::GameRecordTest {
 protected:
  // Every test starts in STATE_PLAYING with lowblocks at 40, so the row-timer cases can put the
  // breakable count just above or exactly at that threshold.
  void SetUp() override {
    GameRecordTest::SetUp();
    img_block = LoadImage("incbin::gfx/block.png", -1);
    img_boing = LoadImage("incbin::gfx/boing.png", -1);
    backend_->SetTime(kNow);
    game_state = STATE_PLAYING;
    vp_->lowblocks = 40;
  }

  // The rocket lives only through vp_->player, so the returned reference is valid while that
  // pointer still holds it; the next MakeRocket call replaces it.
  Rocket& MakeRocket(float shields) {
    auto rocket = std::make_shared<Rocket>();
    rocket->image = img_boing;
    rocket->x = 320.0f;
    rocket->y = 400.0f;
    rocket->width = 51;
    rocket->height = 51;
    rocket->shields = shields;
    vp_->player = rocket;
    return *rocket;
  }

  // A block whose target shows how many rows have been added since.
  std::shared_ptr<Block> Sentinel() {
    // Created at x 16 and y -8 like a top-row block, then desty is reset to 0, so after n added
    // rows it reads 16n, for example 32 after two rows.
    auto block = Block::Create(16, -8, 200, 200, 200, 1);
    block->desty = 0.0f;
    return block;
  }

  // Blocks are gathered in the list's walk order, which the wall tests compare against creation
  // order; shared_from_this needs each block to be owned by a shared_ptr.
  static std::vector<std::shared_ptr<Block>> AllBlocks() {
    std::vector<std::shared_ptr<Block>> blocks;
    Walk(Block::list, [&blocks](Block& block) { blocks.push_back(block.shared_from_this()); });
    return blocks;
  }
};

// The first seed from which RandomInt(100, 1) comes out as `presence`, and,
// when `white` is not 0, the white draw after the three colours as `white`.
int SeedDrawing(int presence, int white) {
  // A linear search over seeds. The draws are made in the order the first pair of a row uses them:
  // presence, red, green, blue, then white. The white draw is only checked when the presence draw
  // fills the pair.
  for (int seed = 1; seed < 1000000; ++seed) {
    SeedRandom(seed);
    if (RandomInt(100, 1) != presence) continue;
    if (white == 0) return seed;
    RandomInt(127, 255);
    RandomInt(127, 255);
    RandomInt(127, 255);
    if (RandomInt(1, 100) == white) return seed;
  }
  // No seed below a million fits; every caller asserts the result is not 0.
  return 0;
}

// --- the pairs' draws --------------------------------------------------------------

TEST(PairDrawsTest, PresenceAboveFortyFillsThePair) {
  struct Case {
    int draw;
    bool filled;
  };
  // 40 is the last empty draw and 41 the first filled one, with both ends of the 1 to 100 range
  // checked too.
  const Case cases[] = {{1, false}, {40, false}, {41, true}, {100, true}};
  for (const Case& c : cases) EXPECT_EQ(PairFilled(c.draw), c.filled) << c.draw;
}

TEST(PairDrawsTest, WhiteAboveNinetyOrThreeFullChannelsMakeAnUnbreakablePair) {
  struct Case {
    int r, g, b, white;
    PairLook look;
  };
  // A white draw of 90 keeps the colours at strength 1, and 91 or more turns the pair white at
  // strength 0. Three channels at 255 give strength 0 whatever the white draw is, and one channel
  // at 254 is enough to stay breakable.
  const Case cases[] = {
      {200, 150, 130, 90, {200, 150, 130, 1}},
      {200, 150, 130, 91, {255, 255, 255, 0}},
      {200, 150, 130, 100, {255, 255, 255, 0}},
      {255, 255, 255, 90, {255, 255, 255, 0}},  // white by the colour draws alone
      {255, 255, 255, 1, {255, 255, 255, 0}},
      {255, 255, 254, 90, {255, 255, 254, 1}},
      {127, 127, 127, 1, {127, 127, 127, 1}},
  };
  for (const Case& c : cases) {
    const PairLook look = LookOfPair(c.r, c.g, c.b, c.white);
    EXPECT_EQ(look.r, c.look.r);
    EXPECT_EQ(look.g, c.look.g);
    EXPECT_EQ(look.b, c.look.b);
    EXPECT_EQ(look.strength, c.look.strength)
        << c.r << "," << c.g << "," << c.b << " white " << c.white;
  }
}

TEST_F(RowsTest, PresenceDrawOfFortyLeavesThePairEmptyAndFortyOneFillsIt) {
  struct Case {
    int presence;
    bool filled;
  };
  const Case cases[] = {{40, false}, {41, true}};
  for (const Case& c : cases) {
    // The list is dropped each round so AllBlocks sees only the row built here.
    Block::list = nullptr;
    const int seed = SeedDrawing(c.presence, 0);
    ASSERT_NE(seed, 0);
    SeedRandom(seed);
    AddBlockRows(1);
    const auto blocks = AllBlocks();
    // The first pair sits at x 16 with its mirror at 624 (640 - 0 - 16); when its presence draw
    // leaves it empty, the first block found lies at a later offset.
    const bool first_pair = !blocks.empty() && blocks[0]->x == 16.0f && blocks[1]->x == 624.0f;
    EXPECT_EQ(first_pair, c.filled) << "presence " << c.presence;
  }
}

TEST_F(RowsTest, WhiteDrawOfNinetyKeepsTheColoursAndNinetyOneMakesThePairWhite) {
  struct Case {
    int white;
    bool white_pair;
  };
  const Case cases[] = {{90, false}, {91, true}};
  for (const Case& c : cases) {
    Block::list = nullptr;
    Block::count = 0;
    const int seed = SeedDrawing(41, c.white);
    ASSERT_NE(seed, 0);
    SeedRandom(seed);
    // The seed is replayed by hand, with the presence draw discarded, to learn the red drawn for
    // the first pair. It is then reseeded so AddBlockRows makes the same draws.
    RandomInt(100, 1);
    const int red = RandomInt(127, 255);
    SeedRandom(seed);
    AddBlockRows(1);
    const auto blocks = AllBlocks();
    ASSERT_GE(blocks.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      // Both blocks of a pair share one colour and one strength.
      EXPECT_EQ(blocks[i]->r, c.white_pair ? 255 : red) << "white " << c.white;
      EXPECT_EQ(blocks[i]->strength, c.white_pair ? 0 : 1) << "white " << c.white;
    }
  }
}

// --- building the wall -----------------------------------------------------------------

struct ExpectedBlock {
  int x;
  int r, g, b;
  int strength;
  int points;
  float desty;
};

// The wall that `rows` rows from `seed` must give, drawn in the game's order:
// presence, red, green, blue, white, then each block's points.
std::vector<ExpectedBlock> ReplayRows(int seed, int rows) {
  // Mirrors AddBlockRows draw for draw. Each row has ten pair slots at offsets 0 to 288 in steps
  // of 32. A filled slot draws its look once and then separate points for the left and right
  // block; offset 288, for example, places blocks at 304 and 336. The target is the final one
  // after all later rows have pushed it down: with 5 rows, row 0 gets 72 and row 4 gets 8.
  SeedRandom(seed);
  std::vector<ExpectedBlock> wall;
  for (int row = 0; row < rows; ++row) {
    const float target = static_cast<float>(-8 + 16 * (rows - row));
    for (int off = 0; off <= 288; off += 32) {
      if (RandomInt(100, 1) <= 40) continue;
      int r = RandomInt(127, 255);
      int g = RandomInt(127, 255);
      int b = RandomInt(127, 255);
      if (RandomInt(1, 100) > 90) r = g = b = 255;
      const int strength = (r == 255 && g == 255 && b == 255) ? 0 : 1;
      const int left_points = RandomInt(10, 1) * 100;
      const int right_points = RandomInt(10, 1) * 100;
      wall.push_back({off + 16, r, g, b, strength, left_points, target});
      wall.push_back({640 - off - 16, r, g, b, strength, right_points, target});
    }
  }
  return wall;
}

TEST_F(RowsTest, FiveRowsReplayTheirDrawsAndTargetTheirPlaces) {
  for (int seed : {1, 2024, 777777}) {
    // Each seed starts from empty lists and zero counters so the built wall is compared alone.
    ClearObjects();
    const std::vector<ExpectedBlock> expected = ReplayRows(seed, 5);
    SeedRandom(seed);
    AddBlockRows(5);
    const auto blocks = AllBlocks();
    ASSERT_EQ(blocks.size(), expected.size()) << "seed " << seed;
    int breakable = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const Block& block = *blocks[i];
      const ExpectedBlock& want = expected[i];
      EXPECT_EQ(block.x, static_cast<float>(want.x)) << "seed " << seed << " block " << i;
      EXPECT_EQ(block.y, -8.0f);
      EXPECT_EQ(block.desty, want.desty) << "seed " << seed << " block " << i;
      EXPECT_EQ(block.r, want.r);
      EXPECT_EQ(block.g, want.g);
      EXPECT_EQ(block.b, want.b);
      EXPECT_EQ(block.strength, want.strength);
      EXPECT_EQ(block.points, want.points) << "seed " << seed << " block " << i;
      EXPECT_EQ(block.fixed, 1);
      if (want.strength != 0) ++breakable;
    }
    // Only blocks with nonzero strength are expected in Block::count; white blocks are left out.
    EXPECT_EQ(Block::count, breakable);
    // The next draw is the one after the wall's last.
    const int next = RandomInt(1, 1000000);
    ReplayRows(seed, 5);
    EXPECT_EQ(next, RandomInt(1, 1000000)) << "seed " << seed;
  }
}

TEST_F(RowsTest, FiveRowsTargetSeventyTwoDownToEight) {
  SeedRandom(31337);
  AddBlockRows(5);
  // Consecutive duplicates are collapsed, so one entry per row is expected, top row first.
  std::vector<float> targets;  // each target once, in creation order
  for (const auto& block : AllBlocks()) {
    if (targets.empty() || targets.back() != block->desty) targets.push_back(block->desty);
  }
  EXPECT_EQ(targets, (std::vector<float>{72.0f, 56.0f, 40.0f, 24.0f, 8.0f}));
}

TEST_F(RowsTest, EveryRowLowersEveryTargetLooseBlocksToo) {
  // The loose block's desty goes up by 16 per added row, 5 + 2 * 16 = 37, while its y, ys and
  // fixed stay untouched.
  auto loose = Block::Create(100, 300, 200, 200, 200, 1);
  loose->fixed = 0;
  loose->desty = 5.0f;
  loose->ys = 2.0f;
  AddBlockRows(2);
  EXPECT_EQ(loose->desty, 37.0f);
  EXPECT_EQ(loose->y, 300.0f);
  EXPECT_EQ(loose->ys, 2.0f);
  EXPECT_EQ(loose->fixed, 0);
}

TEST_F(RowsTest, NoRowsAddNothingAndMoveNoTarget) {
  auto block = Sentinel();
  // Both zero and a negative count must leave the list at the sentinel alone and its target at 0.
  for (int count : {0, -1}) {
    AddBlockRows(count);
    EXPECT_EQ(Block::list->size(), 1u) << count;
    EXPECT_EQ(block->desty, 0.0f) << count;
  }
}

// --- the row timer and F8 ------------------------------------------------------------------

struct RowCase {
  const char* what;
  int state;
  int count;  // breakable blocks left
  int since;  // ms since rowtimer
  int rowdelay;
  bool f8;
  int rows;  // rows added in this frame
  int rowdelay_after;
  int state_after;
};

// GoogleTest prints the case by its label alone instead of by its raw bytes.
void PrintTo(const RowCase& c, std::ostream* out) { *out << c.what; }

class RowTimer : public RowsTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(RowTimer, AddsARowWhenDue) {
  const RowCase& c = GetParam();
  game_state = c.state;
  auto sentinel = Sentinel();
  Block::count = c.count;
  vp_->rowdelay = c.rowdelay;
  // Sets rowtimer so that kNow minus rowtimer equals `since`. The expectations then read the rows
  // added from the sentinel's target and expect the timer to restart at kNow only when a row came.
  vp_->rowtimer = static_cast<int>(kNow - static_cast<std::uint32_t>(c.since));
  const int rowtimer_before = vp_->rowtimer;
  if (c.f8) backend_->QueueKeyPress(KEY_F8);
  UpdateRows(*vp_);
  EXPECT_EQ(sentinel->desty, 16.0f * static_cast<float>(c.rows));
  EXPECT_EQ(vp_->rowdelay, c.rowdelay_after);
  EXPECT_EQ(vp_->rowtimer, c.rows == 1 ? static_cast<int>(kNow) : rowtimer_before);
  EXPECT_EQ(game_state, c.state_after);
}

// Read together, these cases describe the rules. A timer row needs more than lowblocks breakable
// blocks and strictly more than rowdelay elapsed. Each row cuts the delay by 100, with a floor of
// 1000. F8 brings a row whatever the count or time. With nothing breakable left, the state goes to
// STATE_LEVELCOMPLETEANIM unless a row came that frame, and STATE_ENDING never changes.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowTimer,
    ::testing::Values(
        RowCase{"more than lowblocks, delay passed", STATE_PLAYING, 41, 10001, 10000, false, 1,
                9900, STATE_PLAYING},
        RowCase{"exactly lowblocks", STATE_PLAYING, 40, 10001, 10000, false, 0, 10000,
                STATE_PLAYING},
        RowCase{"delay just reached", STATE_PLAYING, 41, 10000, 10000, false, 0, 10000,
                STATE_PLAYING},
        RowCase{"delay 1100 shortens to 1000", STATE_PLAYING, 41, 1101, 1100, false, 1, 1000,
                STATE_PLAYING},
        RowCase{"delay 1000 stays", STATE_PLAYING, 41, 1001, 1000, false, 1, 1000, STATE_PLAYING},
        RowCase{"F8 with few blocks", STATE_PLAYING, 3, 0, 10000, true, 1, 9900, STATE_PLAYING},
        // The row comes, so the level does not end in this frame.
        RowCase{"F8 with none left", STATE_PLAYING, 0, 0, 10000, true, 1, 9900, STATE_PLAYING},
        RowCase{"none left", STATE_PLAYING, 0, 20000, 10000, false, 0, 10000,
                STATE_LEVELCOMPLETEANIM},
        RowCase{"none left while starting", STATE_LEVELSTARTING, 0, 0, 10000, false, 0, 10000,
                STATE_LEVELCOMPLETEANIM},
        RowCase{"none left while clearing", STATE_CLEARINGBLOCKS, 0, 0, 10000, false, 0, 10000,
                STATE_LEVELCOMPLETEANIM},
        RowCase{"none left while ending", STATE_ENDING, 0, 0, 10000, false, 0, 10000, STATE_ENDING},
        RowCase{"timer while ending", STATE_ENDING, 41, 10001, 10000, false, 1, 9900, STATE_ENDING},
        RowCase{"F8 while ending", STATE_ENDING, 10, 0, 10000, true, 1, 9900, STATE_ENDING}),
    [](const ::testing::TestParamInfo<RowCase>& case_info) {
      // Spaces and commas in the label become underscores, and the index keeps each name unique.
      std::string name = case_info.param.what;
      for (char& ch : name) {
        if (ch == ' ' || ch == ',') ch = '_';
      }
      return name + "_" + std::to_string(case_info.index);
    });

TEST_F(RowsTest, F8RowWithNothingBreakableStillKeepsTheLevelGoingThatFrame) {
  // A seed whose row holds no breakable block, so the count stays 0.
  int seed = 1;
  // Finds a seed whose single row holds only empty or white pairs, so adding it leaves the
  // breakable count at 0.
  for (; seed < 1000000; ++seed) {
    bool breakable = false;
    for (const ExpectedBlock& block : ReplayRows(seed, 1)) breakable |= block.strength != 0;
    if (!breakable) break;
  }
  ASSERT_LT(seed, 1000000);
  auto sentinel = Sentinel();
  // The sentinel is made unbreakable and the count zeroed by hand, so nothing breakable exists
  // before the F8 row.
  sentinel->strength = 0;
  Block::count = 0;
  SeedRandom(seed);
  backend_->QueueKeyPress(KEY_F8);
  UpdateRows(*vp_);
  EXPECT_EQ(sentinel->desty, 16.0f);
  EXPECT_EQ(Block::count, 0);
  EXPECT_EQ(game_state, STATE_PLAYING);
  // No F8 press is queued for this second frame, so the zero count now ends the level.
  UpdateRows(*vp_);
  EXPECT_EQ(game_state, STATE_LEVELCOMPLETEANIM);
}

TEST_F(RowsTest, SeveralF8PressesBringOneRow) {
  auto sentinel = Sentinel();
  Block::count = 0;
  // Three presses queued for one frame bring one row. In the next frame the count of 5 is at or
  // below lowblocks, so no timer row can come either, which shows the extra presses were not
  // carried over.
  for (int i = 0; i < 3; ++i) backend_->QueueKeyPress(KEY_F8);
  UpdateRows(*vp_);
  EXPECT_EQ(sentinel->desty, 16.0f);
  Block::count = 5;  // keeps the next frame from ending the level
  UpdateRows(*vp_);
  EXPECT_EQ(sentinel->desty, 16.0f);
}

TEST_F(RowsTest, F8InATimerRowsFrameBringsASecondRowInTheNext) {
  auto sentinel = Sentinel();
  Block::count = 41;
  vp_->rowdelay = 10000;
  // 10001 ms elapsed against a delay of 10000, so the timer is due in the same frame as the F8
  // press; the two together bring one row.
  vp_->rowtimer = static_cast<int>(kNow) - 10001;
  backend_->QueueKeyPress(KEY_F8);
  UpdateRows(*vp_);
  EXPECT_EQ(sentinel->desty, 16.0f);
  UpdateRows(*vp_);  // the timer has just restarted: only F8 is due
  EXPECT_EQ(sentinel->desty, 32.0f);
  // Two rows, each cutting 100 from 10000.
  EXPECT_EQ(vp_->rowdelay, 9800);
}

TEST_F(RowsTest, RowTimerAcrossTwoToTheThirtyOneDoesNotPourRowsOut) {
  auto sentinel = Sentinel();
  Block::count = 200;
  vp_->rowdelay = 10000;
  // rowtimer + rowdelay passes 2^31; a wrapped sum would make every frame due.
  const std::uint32_t start = 0x7FFFFFFFu - 5000u;
  vp_->rowtimer = static_cast<int>(start);
  int rows = 0;
  // Frames every 16 ms up to start + 10000. At the last one the elapsed time equals rowdelay,
  // which is not yet due under the strict rule, so no row is expected.
  for (std::uint32_t t = start; t <= start + 10000u; t += 16u) {
    backend_->SetTime(t);
    const float before = sentinel->desty;
    UpdateRows(*vp_);
    if (sentinel->desty != before) ++rows;
  }
  EXPECT_EQ(rows, 0);
  backend_->SetTime(start + 10001u);  // the clock itself now reads negative
  UpdateRows(*vp_);
  EXPECT_EQ(sentinel->desty, 16.0f);
  EXPECT_EQ(vp_->rowtimer, static_cast<int>(start + 10001u));
  EXPECT_EQ(vp_->rowdelay, 9900);
}

TEST_F(RowsTest, RowDelayFallsToOneThousandWithTheNinetiethRow) {
  Block::count = 41;
  vp_->rowdelay = 10000;
  std::uint32_t now = kNow;
  vp_->rowtimer = static_cast<int>(now);
  int rows = 0;
  while (vp_->rowdelay > 1000 && rows < 200) {
    // Each step moves the clock rowdelay + 1 past the last row, so every frame is due. Going from
    // 10000 to 1000 in steps of 100 takes 90 rows.
    now += static_cast<std::uint32_t>(vp_->rowdelay) + 1u;
    backend_->SetTime(now);
    Block::list = nullptr;  // keep the wall small; the count is what matters
    UpdateRows(*vp_);
    ++rows;
  }
  EXPECT_EQ(rows, 90);
}

TEST_F(RowsTest, LevelEndFlushesAHeldMouseButton) {
  for (int state : {STATE_PLAYING, STATE_ENDING}) {
    game_state = state;
    Block::count = 0;
    // The button is pressed before each round and released after it, so every round starts with it
    // up.
    backend_->QueueMouseButton(MOUSE_LEFT, true);
    ASSERT_EQ(MouseDown(MOUSE_LEFT), 1);
    UpdateRows(*vp_);
    EXPECT_EQ(MouseDown(MOUSE_LEFT), 0) << "state " << state;
    backend_->QueueMouseButton(MOUSE_LEFT, false);
  }
}

// --- game over -------------------------------------------------------------------------

TEST_F(RowsTest, ShieldsBelowOneEndTheGame) {
  struct Case {
    float shields;
    bool over;
  };
  // 1.0 keeps playing and 0.99 already ends the game. On a game over, gameover_event becomes 1 and
  // the wall's fixed blocks are let loose.
  const Case cases[] = {{1.0f, false}, {0.99f, true}, {0.0f, true}};
  for (const Case& c : cases) {
    ClearObjects();
    game_state = STATE_PLAYING;
    vp_->gameover_event = 0;
    MakeRocket(c.shields);
    auto block = Block::Create(16, 8, 200, 200, 200, 1);
    CheckPlayerDead(*vp_);
    EXPECT_EQ(game_state, c.over ? STATE_GAMEOVER : STATE_PLAYING) << c.shields;
    EXPECT_EQ(vp_->gameover_event, c.over ? 1 : 0) << c.shields;
    EXPECT_EQ(block->fixed, c.over ? 0 : 1) << c.shields;
  }
}

TEST_F(RowsTest, GameOverTakesTheTumbleFromTheControlSpeedAndFlushesTheMouse) {
  MakeRocket(0.0f);
  vp_->vx = 6.0f;
  vp_->vy = -3.5f;
  backend_->QueueMouseButton(MOUSE_LEFT, true);
  CheckPlayerDead(*vp_);
  EXPECT_EQ(game_state, STATE_GAMEOVER);
  // The tumble is a quarter of the control speed: 6 / 4 = 1.5 and -3.5 / 4 = -0.875.
  EXPECT_EQ(vp_->govx, 1.5f);
  EXPECT_EQ(vp_->govy, -0.875f);
  EXPECT_EQ(vp_->gameovertimer, static_cast<int>(kNow));
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
}

TEST_F(RowsTest, GameOverActsOnceButTheBlocksAreThrownEveryFrame) {
  MakeRocket(0.0f);
  vp_->vx = 4.0f;
  CheckPlayerDead(*vp_);
  ASSERT_EQ(game_state, STATE_GAMEOVER);
  // gameover_event is already 1 from the first call. The second call keeps the state, the tumble
  // from vx 4 and the first timer, even though vx and the clock have changed. Yet it still throws
  // the block created afterwards loose, upward.
  SetState(STATE_ENDING);
  vp_->vx = 100.0f;
  backend_->SetTime(kNow + 500);
  auto block = Block::Create(16, 8, 200, 200, 200, 1);
  CheckPlayerDead(*vp_);
  EXPECT_EQ(game_state, STATE_ENDING);
  EXPECT_EQ(vp_->govx, 1.0f);
  EXPECT_EQ(vp_->gameovertimer, static_cast<int>(kNow));
  EXPECT_EQ(block->fixed, 0);
  EXPECT_LT(block->ys, -2.0f);
}

TEST_F(RowsTest, ShieldsGoneDuringTheExitFadeTurnItIntoAGameOver) {
  // The fixture leaves gameover_event at 0, so shields of 0.5, below 1, still trigger the game
  // over from the exit fade.
  game_state = STATE_ENDING;
  MakeRocket(0.5f);
  CheckPlayerDead(*vp_);
  EXPECT_EQ(game_state, STATE_GAMEOVER);
}

TEST_F(RowsTest, NoPlayerNoGameOver) {
  // The fixture installs no rocket, so vp_->player is empty and the check must do nothing, not
  // even loosen the wall.
  auto block = Block::Create(16, 8, 200, 200, 200, 1);
  CheckPlayerDead(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(vp_->gameover_event, 0);
  EXPECT_EQ(block->fixed, 1);
}

TEST_F(RowsTest, GameOverInTheFrameOfTheLevelEndWins) {
  struct Case {
    float shields;
    int state_after;
  };
  // A frame of play with no breakable block left: the level end comes first,
  // the shield check after it replaces it.
  const Case cases[] = {{100.0f, STATE_LEVELCOMPLETEANIM}, {0.0f, STATE_GAMEOVER}};
  for (const Case& c : cases) {
    game_state = STATE_PLAYING;
    vp_->gameover_event = 0;
    MakeRocket(c.shields);
    // A fresh, empty list rather than none, with the count at 0, is what UpdateState must treat as
    // a cleared level.
    Block::list = std::make_shared<ObjectList<Block>>();
    Block::count = 0;
    UpdateState(*vp_);
    EXPECT_EQ(game_state, c.state_after) << "shields " << c.shields;
  }
}

// --- the clicks that go on -------------------------------------------------------------

TEST_F(RowsTest, RestartClickCountsOnlyOnceNoBreakableBlockIsLeft) {
  struct Case {
    const char* what;
    int breakable;
    int unbreakable;
    int click;
    int state_after;
  };
  // Loose breakable blocks hold back the restart, while loose white ones (strength 0) do not.
  // Without a click nothing changes.
  const Case cases[] = {
      {"breakable still falling", 1, 0, 1, STATE_GAMEOVER},
      {"only white ones falling", 0, 3, 1, STATE_RESETTING},
      {"all gone", 0, 0, 1, STATE_RESETTING},
      {"no click", 0, 0, 0, STATE_GAMEOVER},
  };
  for (const Case& c : cases) {
    ClearObjects();
    game_state = STATE_GAMEOVER;
    for (int i = 0; i < c.breakable; ++i) Block::Create(16, 300, 200, 200, 200, 1)->fixed = 0;
    for (int i = 0; i < c.unbreakable; ++i) Block::Create(48, 300, 255, 255, 255, 0)->fixed = 0;
    vp_->left_click = c.click;
    CheckRestartClick(*vp_);
    EXPECT_EQ(game_state, c.state_after) << c.what;
  }
}

TEST_F(RowsTest, NextLevelClickAddsThreeRowsBackToFiveAboveTwenty) {
  struct Case {
    int layers;
    int click;
    int layers_after;
    int state_after;
  };
  // Rows grow by 3 up to 20. 18 would give 21, so it wraps to 5 like 20 does. Without a click the
  // layers and state stay as they were.
  const Case cases[] = {
      {5, 1, 8, STATE_LEVELUP},  {17, 1, 20, STATE_LEVELUP},     {18, 1, 5, STATE_LEVELUP},
      {20, 1, 5, STATE_LEVELUP}, {5, 0, 5, STATE_LEVELCOMPLETE},
  };
  for (const Case& c : cases) {
    game_state = STATE_LEVELCOMPLETE;
    vp_->layers = c.layers;
    vp_->left_click = c.click;
    CheckNextLevelClick(*vp_);
    EXPECT_EQ(vp_->layers, c.layers_after) << c.layers;
    EXPECT_EQ(game_state, c.state_after) << c.layers;
  }
}

// --- the sounds of the game's turns -------------------------------------------------------

class TurnSoundTest : public RowsTest {
 protected:
  std::unique_ptr<platform::HeadlessBackend> MakeBackend(int width, int height) override {
    // The sound-capturing backend lets MixOneFrame report how many voices played and at what
    // gains.
    return std::make_unique<game_test::SoundBackend>(width, height);
  }
};

// The game over, the restart click and the next-level click each play their
// sound once, at full relative volume and centred; the game-over sound is
// told from the beep by its level.
TEST_F(TurnSoundTest, GameOverAndTheClicksThatGoOnPlayTheirSoundCentred) {
  struct Case {
    const char* what;
    int state;
    int click;
    std::function<void(VarPack&)> turn;
    float level;  // of the sound heard, 0 for none
    int state_after;
  };
  // The two one-sample buffers hold different levels, so the single voice mixed shows which sound
  // played.
  constexpr float kGameOverLevel = 1.0f;
  constexpr float kBeepLevel = 0.5f;
  const Case cases[] = {
      {"the shields gone", STATE_PLAYING, 0, CheckPlayerDead, kGameOverLevel, STATE_GAMEOVER},
      {"the restart click", STATE_GAMEOVER, 1, CheckRestartClick, kBeepLevel, STATE_RESETTING},
      {"the next-level click", STATE_LEVELCOMPLETE, 1, CheckNextLevelClick, kBeepLevel,
       STATE_LEVELUP},
      {"no restart click", STATE_GAMEOVER, 0, CheckRestartClick, 0.0f, STATE_GAMEOVER},
      {"no next-level click", STATE_LEVELCOMPLETE, 0, CheckNextLevelClick, 0.0f,
       STATE_LEVELCOMPLETE},
  };
  snd_gameover = std::make_shared<TSound>(platform::SampleBuffer{kGameOverLevel, kGameOverLevel},
                                          game_test::kTestAudioRate);
  snd_beep = std::make_shared<TSound>(platform::SampleBuffer{kBeepLevel, kBeepLevel},
                                      game_test::kTestAudioRate);
  volume = 0.5f;
  // The expected gains are each sound's level times the gains PanGains gives for these arguments.
  // Keeping the rocket at x 600 shows the sound is not panned toward it.
  const platform::StereoGains centred = platform::PanGains(0.5f, 0.0f);
  for (const Case& c : cases) {
    ClearObjects();
    // Mixing once before each case drains any voice left from the previous one.
    game_test::MixOneFrame();  // nothing left from before
    game_state = c.state;
    vp_->gameover_event = 0;
    vp_->left_click = c.click;
    MakeRocket(0.0f).x = 600.0f;  // far right: the sounds do not follow the rocket
    c.turn(*vp_);
    EXPECT_EQ(game_state, c.state_after) << c.what;
    const game_test::Played played = game_test::MixOneFrame();
    ASSERT_EQ(played.voices, c.level == 0.0f ? 0u : 1u) << c.what;
    EXPECT_EQ(played.gains.left, c.level * centred.left) << c.what;
    EXPECT_EQ(played.gains.right, c.level * centred.right) << c.what;
  }
}

TEST_F(RowsTest, LevelsStartWithFiveToTwentyRowsThenFiveAgain) {
  // The rows of levels 1 to 13: they grow by 3 to 20, and level 7 and level 13 start again at 5.
  const int expected[] = {5, 8, 11, 14, 17, 20, 5, 8, 11, 14, 17, 20, 5};
  int layers = 5;
  for (int level = 1; level <= 13; ++level) {
    EXPECT_EQ(layers, expected[level - 1]) << "level " << level;
    layers = NextLevelLayers(layers);
  }
}

TEST_F(RowsTest, LevelSixBuildsTwentyRowsAndLevelSevenFive) {
  game_state = STATE_LEVELUP;
  vp_->level = 5;
  vp_->layers = 20;
  SeedRandom(5);
  // SetupLevel moves the level from 5 to 6 and builds 20 rows. The first block targets 8 + 16 * 19
  // = 312 and the last targets 8.
  SetupLevel(*vp_);
  ASSERT_EQ(vp_->level, 6);
  auto blocks = AllBlocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front()->desty, 8.0f + 16.0f * 19.0f);  // the first of 20 rows
  EXPECT_EQ(blocks.back()->desty, 8.0f);

  game_state = STATE_LEVELCOMPLETE;
  vp_->left_click = 1;
  // The click wraps 20 layers to 5. A front target of 72 after SetupLevel also shows that none of
  // level 6's wall is left first in the list.
  CheckNextLevelClick(*vp_);
  SetupLevel(*vp_);
  ASSERT_EQ(vp_->level, 7);
  blocks = AllBlocks();
  ASSERT_FALSE(blocks.empty());
  EXPECT_EQ(blocks.front()->desty, 72.0f);  // the first of 5 rows
  EXPECT_EQ(blocks.back()->desty, 8.0f);
}

// --- clearing the objects ----------------------------------------------------------------

TEST_F(RowsTest, ClearObjectsDropsEveryListAndZeroesTheCounters) {
  auto block = Block::Create(16, 8, 200, 200, 200, 1);
  // One object in each list, plus a nonzero cleared flag, so ClearObjects has something to drop
  // everywhere.
  block->hitby = Shot::New();
  ExplosionParticle::New();
  Score::New();
  SmokeTrail::CreateSmokeTrail(10.0f, 10.0f, 4.0f);
  Block::cleared = 1;
  ClearObjects();
  EXPECT_FALSE(Block::list);
  EXPECT_FALSE(Shot::list);
  EXPECT_FALSE(ExplosionParticle::list);
  EXPECT_FALSE(Score::list);
  EXPECT_FALSE(Trail::list);
  EXPECT_EQ(Block::count, 0);
  EXPECT_EQ(Block::cleared, 0);
  EXPECT_EQ(Shot::count, 0);
  // The test's own pointer keeps the block alive, but it must no longer count itself as listed.
  EXPECT_FALSE(block->InList());
  // The next block starts a new list.
  Block::Create(16, 8, 200, 200, 200, 1);
  EXPECT_EQ(Block::list->size(), 1u);
}

}  // namespace
