// shots_test.cpp -- shots on the headless backend: firing and its clock,
// the sound before the shot, flight, walls and rebounds, the block crossings
// with their bounces, breaks and scores, rocket contact, drawing, and the
// edge-crossing geometry.
#include "game/shots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/blocks.h"
#include "game/effects.h"
#include "game/player.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/platform.h"

namespace {

using platform::DrawOp;

// Lists are reset to null between cases and may not exist before their first object, so a null
// list counts as empty here instead of being dereferenced.
template <class T>
std::size_t CountOf(const std::shared_ptr<ObjectList<T>>& list) {
  return list ? list->size() : 0;
}

// Fixture over the recording headless backend: it loads the shot and rocket pictures into the
// globals that shots draw and collide with, and puts the clock at 50000 so that time stamps and
// fire timers have a known nonzero value.
class ShotsTest : public game_test::GameRecordTest {
 protected:
  void SetUp() override {
    GameRecordTest::SetUp();
    img_shot = LoadImage("incbin::gfx/shot.png", -1);
    img_boing = LoadImage("incbin::gfx/boing.png", -1);
    ASSERT_NE(img_shot, nullptr);
    ASSERT_NE(img_boing, nullptr);
    // Later checks compare hit stamps against this value, for example a break in the fixture's
    // first millisecond stamps hittime 50000, so it has to differ from the 0 of an unbroken block.
    backend_->SetTime(50000);
  }

  // A rocket made by hand, as Rocket::Create leaves it, stored as the player.
  Rocket& RocketAt(float x, float y) {
    // The player slot holds shared ownership, so the returned reference stays valid for as long as
    // vp_->player keeps this rocket; a later RocketAt replaces it.
    auto rocket = std::make_shared<Rocket>();
    rocket->image = img_boing;
    // The firing checks rely on this height: the nose is 51 / 2 + 5 = 30 above the centre.
    rocket->width = 51;
    rocket->height = 51;
    rocket->x = x;
    rocket->y = y;
    vp_->player = rocket;
    return *rocket;
  }

  // A fixed 32 by 16 block of the wall centred on (x, y).
  static std::shared_ptr<Block> BlockAt(float x, float y, int strength) {
    // Blocks made this way are tested by shots only while fixed is 1; LooseBlocksAreNotHit clears
    // it to show that loose blocks are passed through.
    auto block = Block::New();
    block->x = x;
    block->y = y;
    // desty equal to y keeps the block at rest instead of easing towards another height.
    block->desty = y;
    block->width = 32;
    block->height = 16;
    block->fixed = 1;
    block->strength = strength;
    block->damage = strength != 0 ? 10 : 40;
    // Only breakable blocks are counted, which matches the checks that Block::count falls to 0
    // once a breakable block leaves the list and ignores unbreakable ones.
    if (strength != 0) ++Block::count;
    return block;
  }

  // A shot placed by hand, without the sound of Create.
  static std::shared_ptr<Shot> ShotAt(float x, float y, float xs, float ys) {
    // The width, height and damage are the ones Create gives (see the first test), so a shot made
    // here behaves like a fired one; inert is left as New sets it, and the cases that depend on it
    // set it themselves.
    auto shot = Shot::New();
    shot->x = x;
    shot->y = y;
    // The last position starts at the spawn point, so nothing is left over from a previous segment
    // before the first update.
    shot->lastx = x;
    shot->lasty = y;
    shot->xs = xs;
    shot->ys = ys;
    shot->width = 6;
    shot->height = 6;
    shot->damage = 2;
    return shot;
  }

  // The y speed before an update that becomes `after` with the update's gravity.
  static float SpeedBefore(float after) {
    // Update adds gravity in double and stores the sum as float, so the subtraction is done the
    // same way; the check below fails here, and not in a later comparison, if the round trip does
    // not give back `after` exactly. With after 3.0 the result is float(3.0 - gravity), and adding
    // gravity again gives 3.0.
    const float before = static_cast<float>(static_cast<double>(after) - gravity);
    EXPECT_EQ(static_cast<float>(static_cast<double>(before) + gravity), after);
    return before;
  }
};

// --- flight ----------------------------------------------------------------------

TEST_F(ShotsTest, CreateSetsTheStartValuesAndAppends) {
  // Create appends to Shot::list and raises Shot::count; Destroy takes the shot out and lowers the
  // count again, as the last three checks show.
  auto first = Shot::Create(12.5f, 34.25f, -5.0f, 1.5f);
  auto second = Shot::Create(1.0f, 2.0f, -1.0f, 0.0f);
  ASSERT_EQ(CountOf(Shot::list), 2u);
  EXPECT_EQ(Shot::list->Last(), second);
  EXPECT_EQ(Shot::count, 2);
  EXPECT_EQ(first->x, 12.5f);
  EXPECT_EQ(first->y, 34.25f);
  EXPECT_EQ(first->lastx, 12.5f);
  EXPECT_EQ(first->lasty, 34.25f);
  EXPECT_EQ(first->ys, -5.0f);  // the y speed is the third argument
  EXPECT_EQ(first->xs, 1.5f);
  EXPECT_EQ(first->width, 6);
  EXPECT_EQ(first->height, 6);
  EXPECT_EQ(first->damage, 2);
  EXPECT_EQ(first->hits, 0);
  EXPECT_EQ(first->inert, 1);
  first->Destroy();
  EXPECT_FALSE(first->InList());
  EXPECT_EQ(Shot::count, 1);
}

// From ys -5 the shot stays inert for 99 updates and clears inert in the update where its speed
// first turns positive. After that, inert does not come back even if the shot moves upwards again.
TEST_F(ShotsTest, ShotTurnsNonInertInItsHundredthUpdate) {
  auto shot = ShotAt(320.0f, 400.0f, 0.0f, -5.0f);
  for (int update = 1; update < 100; ++update) {
    shot->Update(*vp_);
    ASSERT_EQ(shot->inert, 1) << "update " << update;
  }
  EXPECT_LT(shot->ys, 0.0f);
  shot->Update(*vp_);
  EXPECT_EQ(shot->inert, 0);
  EXPECT_GT(shot->ys, 0.0f);  // 100 steps of the 32-bit 0.05 pass 0
  EXPECT_LT(shot->ys, 2e-6f);
  // A rebound sends it up again, but it stays able to hurt.
  shot->ys = -3.0f;
  shot->Update(*vp_);
  EXPECT_EQ(shot->inert, 0);
}

// Gravity is added before the move, so the position moves by the new speed: y becomes 200 + (-2 +
// gravity), and x becomes 100 + 1.5 = 101.5.
TEST_F(ShotsTest, UpdateAddsGravityThenMovesByTheNewSpeed) {
  auto shot = ShotAt(100.0f, 200.0f, 1.5f, -2.0f);
  shot->Update(*vp_);
  EXPECT_EQ(shot->ys, static_cast<float>(-2.0 + static_cast<double>(gravity)));
  EXPECT_EQ(shot->x, 101.5f);
  EXPECT_EQ(shot->y, static_cast<float>(200.0 + static_cast<double>(shot->ys)));
}

// A move is undone and xs negated only when x ends strictly outside 0..640. For example 0.5 - 1 =
// -0.5 is outside, so x goes back to 0.5 with xs +1, while 1 - 1 = 0 stays at 0 with xs unchanged.
TEST_F(ShotsTest, SideWallsReverseOnlyBeyondTheEdge) {
  struct Case {
    float x;
    float xs;
    float want_x;
    float want_xs;
  };
  const Case cases[] = {
      {0.5f, -1.0f, 0.5f, 1.0f},      // reaches -0.5: put back where it was
      {1.0f, -1.0f, 0.0f, -1.0f},     // exactly 0 goes on
      {639.0f, 1.0f, 640.0f, 1.0f},   // exactly 640 goes on
      {639.5f, 1.0f, 639.5f, -1.0f},  // reaches 640.5
      {-3.0f, -2.0f, -3.0f, 2.0f},    // already beyond: reversed back to its start
  };
  for (const Case& c : cases) {
    // Each case needs a fresh list so that earlier shots are not updated or crossed along with the
    // new one.
    Shot::list.reset();
    auto shot = ShotAt(c.x, 200.0f, c.xs, -1.0f);
    shot->Update(*vp_);
    EXPECT_EQ(shot->x, c.want_x) << "from " << c.x << " at " << c.xs;
    EXPECT_EQ(shot->xs, c.want_xs) << "from " << c.x << " at " << c.xs;
  }
}

// Each shot starts at 479.97, so every listed speed carries it past 480. Mode 1 removes the shot
// with its speed kept. Mode 2 halves and reverses the speed: 2.55 becomes -1.275 and the shot
// stays, while 1.95 becomes -0.975, which is too slow, so it is removed. Mode 3 only reverses the
// speed.
TEST_F(ShotsTest, BottomEdgeByReboundMode) {
  struct Case {
    int mode;
    float ys_after_gravity;
    bool stays;
    float want_ys;
  };
  const Case cases[] = {
      {1, 2.0f, false, 2.0f},
      {2, 1.95f, false, -0.975f},  // moved back up, then too slow to stay
      {2, 2.55f, true, -1.275f},
      {3, 2.0f, true, -2.0f},
      {3, 0.06f, true, -0.06f},  // mode 3 never loses speed
  };
  for (const Case& c : cases) {
    Shot::list.reset();
    // The count is zeroed as well so that the count check reflects only this case's shot.
    Shot::count = 0;
    vp_->rebound_mode = c.mode;
    const float y = 479.97f;
    auto shot = ShotAt(100.0f, y, 0.0f, SpeedBefore(c.ys_after_gravity));
    shot->Update(*vp_);
    EXPECT_EQ(shot->InList(), c.stays) << "mode " << c.mode << " at " << c.ys_after_gravity;
    EXPECT_EQ(Shot::count, c.stays ? 1 : 0);
    EXPECT_FLOAT_EQ(shot->ys, c.want_ys) << "mode " << c.mode;
    if (c.mode != 1) {
      const float moved = static_cast<float>(static_cast<double>(y) + c.ys_after_gravity);
      // In both kept-bounce modes, even when mode 2 then removes the shot, y is stepped once more
      // by the reversed speed from where the move took it.
      EXPECT_EQ(shot->y, static_cast<float>(static_cast<double>(moved) + shot->ys));
    }
  }
}

// After the first rebound at -1.275 the shot rises and falls back, and at its second arrival
// halving gives about -0.61, which is below what mode 2 keeps. The cap of 100 updates ends the
// loop if the shot never goes.
TEST_F(ShotsTest, SoftReboundShotIsGoneAtItsNextArrival) {
  vp_->rebound_mode = 2;
  auto shot = ShotAt(100.0f, 479.0f, 0.0f, SpeedBefore(2.55f));
  shot->Update(*vp_);
  ASSERT_TRUE(shot->InList());
  int updates = 0;
  // Each extra update is counted, so a shot that bounced forever would stop the loop at 100
  // instead of hanging the test.
  while (shot->InList() && updates < 100) {
    shot->Update(*vp_);
    ++updates;
  }
  EXPECT_FALSE(shot->InList());
  EXPECT_GT(shot->ys, -0.65f);  // rebounding at about 0.61
  EXPECT_LT(shot->ys, -0.6f);
}

// The move goes from 479 to 481 and the mode 3 bounce brings y back to 479. The block's box holds
// both points, yet it takes no hit, which shows that the block pass is skipped in a frame with a
// bottom rebound.
TEST_F(ShotsTest, NoBlockIsTestedInTheFrameOfABottomRebound) {
  vp_->rebound_mode = 3;
  auto block = BlockAt(100.0f, 484.0f, 1);  // its box, 476 to 492, holds both points
  auto shot = ShotAt(100.0f, 479.0f, 0.0f, SpeedBefore(2.0f));
  shot->Update(*vp_);
  EXPECT_EQ(shot->y, 479.0f);
  EXPECT_EQ(shot->hits, 0);
  EXPECT_EQ(block->hitcount, 0);
  EXPECT_EQ(shot->lasty, 479.0f);  // the segment was not set up either
  EXPECT_EQ(CountOf(ExplosionParticle::list), 0u);
}

// --- crossings ------------------------------------------------------------------

// A block centred on (100, 100): its box is 84..116 by 92..108.
TEST_F(ShotsTest, TopFaceBouncesAboveAQuarterAndLandsAtOrBelowIt) {
  struct Case {
    float ys;
    int strength;
    bool block_stays;
    float want_ys;
    int want_score;
  };
  const Case cases[] = {
      {0.26f, 0, true, static_cast<float>(-0.26f * 0.75), 0},
      {0.25f, 0, false, 0.25f, 0},    // an unbreakable block goes too
      {0.25f, 1, false, 0.25f, 100},  // the break scores, then the block goes at once
      {0.1f, 2, false, 0.1f, 0},
      {3.0f, 1, true, -2.25f, 100},
  };
  for (const Case& c : cases) {
    Block::list.reset();
    Shot::list.reset();
    ExplosionParticle::list.reset();
    Block::count = 0;
    // A fresh rocket per case starts with score 0; the break score is added to whatever rocket
    // vp_->player holds.
    Rocket& rocket = RocketAt(320.0f, 440.0f);
    auto block = BlockAt(100.0f, 100.0f, c.strength);
    auto shot = ShotAt(100.0f, 91.9f, 0.0f, SpeedBefore(c.ys));
    // The shot is kept inert on purpose, which shows that block crossings do not depend on inert;
    // only rocket contact does.
    shot->inert = 1;
    shot->Update(*vp_);
    const float moved = static_cast<float>(91.9f + static_cast<double>(c.ys));
    // The crossing exists only if the move reaches the top edge: 91.9 + 0.25 is about 92.15.
    ASSERT_GE(moved, 92.0f);
    EXPECT_EQ(block->InList(), c.block_stays) << "at " << c.ys;
    EXPECT_EQ(shot->ys, c.want_ys) << "at " << c.ys;
    EXPECT_EQ(shot->y, static_cast<float>(static_cast<double>(moved) + shot->ys)) << "at " << c.ys;
    EXPECT_EQ(shot->hits, 1);
    EXPECT_EQ(rocket.score, c.want_score);
    // A breakable block that breaks but stays in the list is still counted; it leaves the count
    // only when it leaves the list.
    EXPECT_EQ(Block::count, c.block_stays && c.strength != 0 ? 1 : 0) << "at " << c.ys;
    // Each crossing makes four particles, whatever it does to the block.
    EXPECT_EQ(CountOf(ExplosionParticle::list), 4u);
  }
}

// All blocks here are unbreakable and centred on (100, 100), box 84..116 by 92..108. For the left
// side, 82 + 3 = 85 is inside, so xs becomes -3 and x becomes 85 - 3 = 82. For the bottom, 109 - 2
// = 107 and the speed is only reversed, to +2, so y = 109; the three-quarter loss applies to the
// top face alone. For the corner, (86, 94) is reached, x goes to 86 - 4 = 82 and y to 94 - 3 = 91.
TEST_F(ShotsTest, CrossingsBounceByTheSidesCrossed) {
  struct Case {
    const char* name;
    float x, y, xs, ys;  // start and speed after gravity
    float want_x, want_y, want_xs, want_ys;
  };
  const Case cases[] = {
      {"left side", 82.0f, 100.0f, 3.0f, 0.5f, 82.0f, 100.5f, -3.0f, 0.5f},
      {"right side", 118.0f, 100.0f, -3.0f, 0.5f, 118.0f, 100.5f, 3.0f, 0.5f},
      {"bottom", 100.0f, 109.0f, 0.0f, -2.0f, 100.0f, 109.0f, 0.0f, 2.0f},
      // Down from the upper left through the corner: x reversed and stepped,
      // y by the top-face rule.
      {"top-left corner", 82.0f, 90.0f, 4.0f, 4.0f, 82.0f, 91.0f, -4.0f, -3.0f},
  };
  for (const Case& c : cases) {
    Block::list.reset();
    Shot::list.reset();
    auto block = BlockAt(100.0f, 100.0f, 0);
    auto shot = ShotAt(c.x, c.y, c.xs, SpeedBefore(c.ys));
    shot->Update(*vp_);
    EXPECT_EQ(shot->x, c.want_x) << c.name;
    EXPECT_EQ(shot->y, c.want_y) << c.name;
    EXPECT_EQ(shot->xs, c.want_xs) << c.name;
    EXPECT_EQ(shot->ys, c.want_ys) << c.name;
    // lastx holds the position from before the move, the start of the segment that was tested
    // against the box.
    EXPECT_EQ(shot->lastx, c.x) << c.name;
    EXPECT_EQ(shot->hits, 1) << c.name;
    EXPECT_TRUE(block->InList()) << c.name;
  }
}

// The strength 2 block takes two hits to break. The first hit only raises hitcount. The second
// reaches the strength, stamps the clock into hittime, keeps the breaking shot in hitby, and adds
// hits x 100 = 100 to the rocket's 1000. It also adds a Score pop-up at the block's y, centred on
// the block's x by half the text width.
TEST_F(ShotsTest, BreakingHitStampsTheBlockAndScoresHitsTimesAHundred) {
  Rocket& rocket = RocketAt(320.0f, 440.0f);
  rocket.score = 1000;
  auto block = BlockAt(100.0f, 100.0f, 2);
  auto first = ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  first->Update(*vp_);
  EXPECT_EQ(block->hitcount, 1);
  EXPECT_EQ(block->hittime, 0);
  EXPECT_EQ(CountOf(Score::list), 0u);

  // A distinct clock value shows that the stamp is read at the moment of the break and is not the
  // fixture's 50000.
  backend_->SetTime(61234);
  auto second = ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  second->Update(*vp_);
  EXPECT_EQ(block->hitcount, 2);
  EXPECT_EQ(block->hittime, 61234);
  ASSERT_NE(block->hitby, nullptr);
  EXPECT_EQ(block->hitby.get(), second.get());
  EXPECT_EQ(rocket.score, 1100);
  ASSERT_EQ(CountOf(Score::list), 1u);
  const auto pop_up = Score::list->Last();
  EXPECT_EQ(pop_up->value, 100);
  EXPECT_EQ(pop_up->y, 100.0f);
  EXPECT_EQ(pop_up->x, static_cast<float>(100.0 - TextWidth("100") / 2));
  EXPECT_EQ(block->fixed, 1);  // the block falls later, in its own update

  // A broken block still in the wall counts in hits but takes no more.
  auto third = ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  third->Update(*vp_);
  EXPECT_EQ(third->hits, 1);
  EXPECT_EQ(block->hitcount, 2);
  EXPECT_EQ(block->hitby.get(), second.get());
  EXPECT_EQ(rocket.score, 1100);
  EXPECT_EQ(CountOf(ExplosionParticle::list), 12u);
}

// A single pop-up worth 300 shows that the score is added once, at the break, as the shot's three
// crossings in this frame times 100. The final speed of +2.25 is A's bounce of -2.25 reversed
// again by C's bottom, and 90.75 is the moved 93 less 2.25. C's break stamps the fixture clock,
// 50000.
TEST_F(ShotsTest, ShotScoresThreeHundredAfterThreeCrossingsInOneFrame) {
  Rocket& rocket = RocketAt(320.0f, 440.0f);
  // In list order: the shot drops onto A's top and bounces up, rises through
  // B's top (too slow to bounce: B goes) and ends crossing C's bottom.
  auto a = BlockAt(100.0f, 100.0f, 0);  // 92..108
  auto b = BlockAt(100.0f, 98.0f, 0);   // 90..106
  auto c = BlockAt(100.0f, 81.0f, 1);   // 73..89
  auto shot = ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  shot->Update(*vp_);
  EXPECT_EQ(shot->hits, 3);
  EXPECT_TRUE(a->InList());
  EXPECT_FALSE(b->InList());
  EXPECT_EQ(c->hittime, 50000);
  EXPECT_EQ(rocket.score, 300);
  ASSERT_EQ(CountOf(Score::list), 1u);
  EXPECT_EQ(Score::list->Last()->value, 300);
  EXPECT_EQ(shot->ys, 2.25f);
  EXPECT_EQ(shot->y, 90.75f);
  EXPECT_EQ(CountOf(ExplosionParticle::list), 12u);
}

// Both shots cross the same top face in list order. The first is slow enough, at 0.25, to remove
// the block. The second, at 0.5, would bounce, but it finds no block, so it keeps its speed and no
// hit is counted. Both block searches must agree that a removed block is gone within the same
// frame.
TEST_F(ShotsTest, BlockGoneAfterALandingIsNotHitAgainInTheSameFrame) {
  for (BlockSearch search : {BlockSearch::kEveryBlock, BlockSearch::kGrid}) {
    Block::list.reset();
    Shot::list.reset();
    auto block = BlockAt(100.0f, 100.0f, 0);
    auto lands = ShotAt(100.0f, 91.9f, 0.0f, SpeedBefore(0.25f));
    auto follows = ShotAt(100.0f, 91.9f, 0.0f, SpeedBefore(0.5f));
    Shot::UpdateAll(*vp_, search);
    EXPECT_FALSE(block->InList());
    EXPECT_EQ(lands->hits, 1);
    EXPECT_EQ(follows->hits, 0) << (search == BlockSearch::kGrid ? "grid" : "every block");
    EXPECT_EQ(follows->ys, 0.5f);
  }
}

// Edges are inside the box, also where they are the edges of the whole wall.
TEST_F(ShotsTest, MovesEndingOnTheOuterEdgesCount) {
  struct Case {
    const char* name;
    float x, y, xs, ys;  // start and speed after gravity
    int want_hits;
  };
  const Case cases[] = {
      {"down the left edge", 84.0f, 90.0f, 0.0f, 3.0f, 1},
      {"down the right edge", 116.0f, 90.0f, 0.0f, 3.0f, 1},
      {"up the right edge", 116.0f, 110.0f, 0.0f, -3.0f, 1},
      {"onto the bottom edge", 100.0f, 111.0f, 0.0f, -3.0f, 1},
      {"onto the right edge", 119.0f, 100.0f, -3.0f, 0.5f, 1},
      {"down beside the right edge", 117.0f, 90.0f, 0.0f, 3.0f, 0},
  };
  for (BlockSearch search : {BlockSearch::kEveryBlock, BlockSearch::kGrid}) {
    for (const Case& c : cases) {
      Block::list.reset();
      Shot::list.reset();
      BlockAt(100.0f, 100.0f, 0);  // 84..116 by 92..108
      auto shot = ShotAt(c.x, c.y, c.xs, SpeedBefore(c.ys));
      Shot::UpdateAll(*vp_, search);
      EXPECT_EQ(shot->hits, c.want_hits)
          << c.name << (search == BlockSearch::kGrid ? ", grid" : ", every block");
    }
  }
}

// In the frame of a side-wall bounce the crossing segment starts beyond the
// wall, where the move took the shot, not where the bounce put it back: so a
// block against the wall is crossed on its wall side.
TEST_F(ShotsTest, BlockAgainstASideWallIsCrossedFromBeyondTheWall) {
  struct Case {
    const char* name;
    float block_x;
    float x, xs;  // start and speed
    float want_x, want_xs, want_lastx;
  };
  const Case cases[] = {
      // 0..32 by 100..116; up and left from (1, 118): -2 beyond the wall, back to 1.
      {"left wall", 16.0f, 1.0f, -3.0f, -2.0f, -3.0f, -2.0f},
      // 608..640 by 100..116; up and right from (639, 118): 642, back to 639.
      {"right wall", 624.0f, 639.0f, 3.0f, 642.0f, 3.0f, 642.0f},
  };
  const float ys = -3.95f;  // after gravity
  for (BlockSearch search : {BlockSearch::kEveryBlock, BlockSearch::kGrid}) {
    for (const Case& c : cases) {
      const std::string name =
          std::string(c.name) + (search == BlockSearch::kGrid ? ", grid" : ", every block");
      Block::list.reset();
      Shot::list.reset();
      BlockAt(c.block_x, 108.0f, 0);
      auto shot = ShotAt(c.x, 118.0f, c.xs, SpeedBefore(ys));
      Shot::UpdateAll(*vp_, search);
      EXPECT_EQ(shot->lastx, c.want_lastx) << name;
      EXPECT_EQ(shot->hits, 1) << name;
      // Crossed on the wall side: the x speed reversed again and stepped;
      // the bottom side is not crossed, so the y speed stays.
      EXPECT_EQ(shot->xs, c.want_xs) << name;
      EXPECT_EQ(shot->x, c.want_x) << name;
      EXPECT_EQ(shot->ys, ys) << name;
      EXPECT_EQ(shot->y, static_cast<float>(118.0f + ys)) << name;
    }
  }
}

TEST_F(ShotsTest, ExplosionComesFromTheBoxCornerWithTheHitSound) {
  // The explosion origin is the block's top-left corner: 100.7 - 16 = 84.7 and 100.6 - 8 = 92.6,
  // each truncated.
  BlockAt(100.7f, 100.6f, 0);  // box Int(84.7), Int(92.6): 84, 92
  ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  // UpdateAll is called with no search argument, so it uses its default search.
  Shot::UpdateAll(*vp_);
  ASSERT_EQ(CountOf(ExplosionParticle::list), 4u);
  ExplosionParticle::list->ForEach([](ExplosionParticle& particle) {
    EXPECT_EQ(particle.x, 84.0f);
    EXPECT_EQ(particle.y, 92.0f);
  });
}

// With fixed 0 the block is skipped entirely: the shot moves straight from 90 to 93 and hitcount
// stays 0.
TEST_F(ShotsTest, LooseBlocksAreNotHit) {
  auto block = BlockAt(100.0f, 100.0f, 1);
  block->fixed = 0;
  auto shot = ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  shot->Update(*vp_);
  EXPECT_EQ(shot->hits, 0);
  EXPECT_EQ(shot->y, 93.0f);
  EXPECT_EQ(block->hitcount, 0);
}

// With no player stored, the break still stamps the block and makes its pop-up; only the score
// addition has no rocket to go to.
TEST_F(ShotsTest, BreakWithoutAPlayerStillMakesThePopUp) {
  auto block = BlockAt(100.0f, 100.0f, 1);
  ShotAt(100.0f, 90.0f, 0.0f, SpeedBefore(3.0f));
  Shot::UpdateAll(*vp_);
  EXPECT_NE(block->hittime, 0);
  EXPECT_EQ(CountOf(Score::list), 1u);
}

// --- the rocket -------------------------------------------------------------------

TEST_F(ShotsTest, RocketContact) {
  struct Case {
    const char* name;
    int inert;
    int safe;
    float y;  // the rocket stands at (320, 400)
    bool hits;
  };
  const Case cases[] = {
      {"falling onto it", 0, 0, 400.0f, true},
      {"rising through it", 1, 0, 400.0f, false},
      {"while the player is safe", 0, 1, 400.0f, false},
      {"beside it", 0, 0, 340.0f, false},
  };
  for (const Case& c : cases) {
    Shot::list.reset();
    ExplosionParticle::list.reset();
    Rocket& rocket = RocketAt(320.0f, 400.0f);
    rocket.shields = 50.0f;
    // SetPlayerSafe changes statics, so the loop sets it for every case and the test clears it at
    // the end, so that the next test starts unsafe.
    SetPlayerSafe(c.safe);
    auto shot = ShotAt(320.6f, c.y, 0.0f, 1.0f);
    shot->inert = c.inert;
    shot->Update(*vp_);
    EXPECT_EQ(shot->InList(), !c.hits) << c.name;
    EXPECT_EQ(rocket.shields, c.hits ? 48.0f : 50.0f) << c.name;
    EXPECT_EQ(CountOf(ExplosionParticle::list), c.hits ? 10u : 0u) << c.name;
    if (c.hits) {
      // Spent before it moved, and the particles come from its own position.
      EXPECT_EQ(shot->ys, 1.0f);
      EXPECT_EQ(shot->y, c.y);
      ExplosionParticle::list->ForEach([](ExplosionParticle& particle) {
        EXPECT_EQ(particle.x, 320.0f);
        EXPECT_EQ(particle.y, 400.0f);
      });
    } else {
      const float ys = static_cast<float>(1.0 + static_cast<double>(gravity));
      EXPECT_EQ(shot->y, static_cast<float>(c.y + static_cast<double>(ys)));
    }
  }
  SetPlayerSafe(0);
}

// The contact is the pixel test of the two pictures, all around the rocket
// and out to where it cannot be reached.
TEST_F(ShotsTest, ContactIsThePixelTestAtEveryOffset) {
  Rocket& rocket = RocketAt(300.7f, 400.2f);
  int touching = 0;
  for (int dy = -40; dy <= 40; ++dy) {
    for (int dx = -40; dx <= 40; ++dx) {
      Shot::list.reset();
      auto shot = ShotAt(300.0f + static_cast<float>(dx) + 0.5f, 400.0f + static_cast<float>(dy),
                         0.0f, 0.0f);
      // Cleared so that inert cannot hide a contact; PlayerCollide is called directly, so this
      // also checks that it tests inert only as far as the shown code needs.
      shot->inert = 0;
      const int want = ImagesCollideTransformed(
          img_boing, 300.0f, 400.0f, 0, 0.0f, 0.2f, 0.2f, img_shot, 300.0f + static_cast<float>(dx),
          400.0f + static_cast<float>(dy), 0, 0.0f, 1.0f, 1.0f);
      ASSERT_EQ(shot->PlayerCollide(0.0f, *vp_), want) << "offset " << dx << ", " << dy;
      touching += want;
    }
  }
  EXPECT_GT(touching, 1000);
  EXPECT_LT(touching, 81 * 81);
  // A factor of 0 scales the damage to nothing, so the shields keep their starting 100 after all
  // 6561 contacts.
  EXPECT_EQ(rocket.shields, 100.0f);  // factor 0: no damage
}

// The factor scales both results: the damage of 2 becomes 0.7, taken from 100 in float, and the
// particles become Int(10 x 0.35) = 3. The shot stays in the list because only Update removes a
// shot.
TEST_F(ShotsTest, PlayerCollideScalesDamageAndParticlesByTheFactor) {
  Rocket& rocket = RocketAt(320.0f, 400.0f);
  auto shot = ShotAt(320.0f, 400.0f, 0.0f, 0.0f);
  shot->inert = 0;
  EXPECT_EQ(shot->PlayerCollide(0.35f, *vp_), 1);
  EXPECT_EQ(rocket.shields, static_cast<float>(100.0f - static_cast<float>(2 * 0.35f)));
  EXPECT_EQ(CountOf(ExplosionParticle::list), 3u);  // Int(10 x 0.35)
  EXPECT_TRUE(shot->InList());                      // only Update destroys it
}

TEST_F(ShotsTest, SetPlayerSafeSetsBothSwitches) {
  SetPlayerSafe(1);
  EXPECT_EQ(Block::nocollide, 1);
  EXPECT_EQ(Shot::nocollide, 1);
  SetPlayerSafe(0);
  EXPECT_EQ(Block::nocollide, 0);
  EXPECT_EQ(Shot::nocollide, 0);
}

// --- drawing ----------------------------------------------------------------------

TEST_F(ShotsTest, DrawAllSetsTheStateOnceAndDrawsInListOrder) {
  fade_alpha = 0.5f;
  fade_red = 0.9f;
  fade_green = 0.5f;
  fade_blue = 0.25f;
  ShotAt(10.5f, 20.25f, 0.0f, 0.0f);
  ShotAt(30.0f, 40.0f, 0.0f, 0.0f);
  SetRotation(45.0f);
  SetScale(3.0f, 3.0f);
  Shot::DrawAll();
  const auto images = CallsOf(DrawOp::kImage);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].x, 10.5f);
  EXPECT_EQ(images[0].y, 20.25f);
  EXPECT_EQ(images[1].x, 30.0f);
  for (const auto& call : images) {
    EXPECT_EQ(call.image, img_shot.get());
    EXPECT_EQ(call.state.alpha, 0.5f);
    EXPECT_EQ(call.state.blend, BLEND_ALPHA);
    EXPECT_EQ(call.state.red, 229);  // Int(255 x 0.9)
    EXPECT_EQ(call.state.green, 127);
    EXPECT_EQ(call.state.blue, 63);
    EXPECT_EQ(call.state.rotation, 0.0f);
    EXPECT_EQ(call.state.scale_x, 1.0f);
    EXPECT_EQ(call.state.scale_y, 1.0f);
  }
}

// With no shot list DrawAll returns before touching the state, so the earlier rotation of 45 is
// still in force when the shot made afterwards is drawn alone.
TEST_F(ShotsTest, DrawAllWithoutAListChangesNothing) {
  SetRotation(45.0f);
  Shot::DrawAll();
  ShotAt(0.0f, 0.0f, 0.0f, 0.0f);
  Shot::list->Last()->Draw();
  const auto images = CallsOf(DrawOp::kImage);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].state.rotation, 45.0f);  // Draw alone relies on DrawAll's state
}

// --- firing -----------------------------------------------------------------------

// Frames 16.7 ms apart on the headless clock from `start`; the frames that
// fire, of `frames`, with the button held from frame 0.
std::vector<int> FiringFrames(platform::HeadlessBackend& backend, VarPack& vp, std::uint32_t start,
                              int frames) {
  std::vector<int> fired;
  vp.left_click = 1;
  for (int frame = 0; frame < frames; ++frame) {
    // Frame times are truncated to whole milliseconds: frame 5 is at +83 and frame 10 at +167.
    // Unsigned addition lets the start wrap past 0.
    backend.SetTime(start + static_cast<std::uint32_t>(frame * 16.7));
    const int before = Shot::count;
    UpdateFiring(vp);
    // A frame counts as firing if Shot::count rose during it, since UpdateFiring fires through
    // Create.
    if (Shot::count != before) fired.push_back(frame);
  }
  return fired;
}

// The first repeat needs more than 160 ms, and frame 10 (167) is the first frame past it. Later
// repeats need more than 80: frame 15 is at 250, 83 after frame 10, while frame 14 is at 233, only
// 66 after. The three starts run the same pattern with the 32-bit clock crossing into the
// signed-negative range and wrapping to 0.
TEST_F(ShotsTest, HeldButtonFiresAtOnceThenEveryTenthThenEveryFifthFrame) {
  const std::vector<int> pattern = {0, 10, 15, 20, 25, 30, 35};
  // Across the sign change of the 32-bit clock and across its wrap to 0.
  for (std::uint32_t start : {100000u, 0x7fffff00u, 0xffffff40u}) {
    Shot::list.reset();
    Shot::count = 0;
    RocketAt(320.0f, 440.0f);
    vp_->left_click = 0;
    // A fire timer 5000 ms behind the clock makes the idle frame treat the next press as a first
    // shot, setting firstshot 1 and firedelay 0. The held button then leaves firedelay at 80 and
    // firstshot at 0.
    vp_->firetimer = static_cast<int>(start - 5000u);
    UpdateFiring(*vp_);
    EXPECT_EQ(vp_->firstshot, 1);
    EXPECT_EQ(vp_->firedelay, 0);
    EXPECT_EQ(FiringFrames(*backend_, *vp_, start, 40), pattern) << "from " << start;
    EXPECT_EQ(vp_->firedelay, 80);
    EXPECT_EQ(vp_->firstshot, 0);
  }
}

// The fire timer starts at 0 here, far behind the clock of 50000, so the first press fires at
// once. 50161 is the first time more than 160 after 50000, and 50242 and 50323 are each the first
// time more than 80 after the shot before.
TEST_F(ShotsTest, RepeatsComeOnlyPastTheirDelay) {
  RocketAt(320.0f, 440.0f);
  UpdateFiring(*vp_);  // a frame without the button
  vp_->left_click = 1;
  struct Step {
    std::uint32_t time;
    int shots;
  };
  const Step steps[] = {
      {50000, 1}, {50160, 1}, {50161, 2},  // 160 after the first shot is not enough
      {50241, 2}, {50242, 3}, {50322, 3}, {50323, 4},
  };
  for (const Step& step : steps) {
    backend_->SetTime(step.time);
    UpdateFiring(*vp_);
    EXPECT_EQ(Shot::count, step.shots) << "at " << step.time;
  }
}

// With the previous shot only 1000 ms back, the held button skips the long first delay and repeats
// every fifth frame, at 83 ms steps, from its first shot.
TEST_F(ShotsTest, ButtonHeldAtTheFirstFiringRepeatsAtEightyFromItsFirstShot) {
  RocketAt(320.0f, 440.0f);
  vp_->firetimer = 99000;  // a new record: firstshot 0
  EXPECT_EQ(FiringFrames(*backend_, *vp_, 100000u, 16), (std::vector<int>{0, 5, 10, 15}));
}

// The shot leaves at the rocket's x, 30 above its centre. Its ys is -5, its xs is the rocket's -3
// divided by 4, and the fire timer takes the current clock.
TEST_F(ShotsTest, ShotLeavesTheNoseWithAQuarterOfTheRocketsSpeed) {
  Rocket& rocket = RocketAt(300.5f, 420.25f);
  rocket.xs = -3.0f;
  vp_->left_click = 1;
  UpdateFiring(*vp_);
  ASSERT_EQ(CountOf(Shot::list), 1u);
  const auto shot = Shot::list->Last();
  EXPECT_EQ(shot->x, 300.5f);
  EXPECT_EQ(shot->y, 390.25f);  // 51 / 2 + 5 = 30 above the centre
  EXPECT_EQ(shot->ys, -5.0f);
  EXPECT_EQ(shot->xs, -0.75f);
  EXPECT_EQ(vp_->firetimer, 50000);
}

// After the shot at 50000, a release and a new press in the same millisecond fire nothing. A new
// press one millisecond later fires even within the 80 ms repeat delay. Holding the button until
// 50020, only 17 ms after the third shot, fires nothing more.
TEST_F(ShotsTest, EveryPressFiresOnceTheClockHasMovedOn) {
  RocketAt(320.0f, 440.0f);
  vp_->left_click = 1;
  UpdateFiring(*vp_);
  ASSERT_EQ(Shot::count, 1);
  struct Step {
    int left_click;
    std::uint32_t time;
    int shots;
  };
  const Step steps[] = {
      {0, 50000, 1}, {1, 50000, 1},  // the same millisecond as the shot
      {1, 50001, 2}, {0, 50002, 2},  // a press one millisecond later fires
      {1, 50003, 3}, {1, 50020, 3},
  };
  for (const Step& step : steps) {
    backend_->SetTime(step.time);
    vp_->left_click = step.left_click;
    UpdateFiring(*vp_);
    EXPECT_EQ(Shot::count, step.shots) << "at " << step.time;
  }
}

// With no player the press does nothing at all, and the fire timer keeps its start value of 0.
TEST_F(ShotsTest, NoPlayerNoShot) {
  vp_->left_click = 1;
  UpdateFiring(*vp_);
  EXPECT_EQ(CountOf(Shot::list), 0u);
  EXPECT_EQ(vp_->firetimer, 0);
}

// --- the sound of a shot ----------------------------------------------------------

// A headless backend with an audio device, which tells when a voice starts.
class ListeningBackend : public game_test::SoundBackend {
 public:
  using SoundBackend::SoundBackend;
  void LockAudio() override {
    if (on_lock) on_lock();
  }
  std::function<void()> on_lock;
};

// Fixture without the recording layer: MakeBackend keeps a plain pointer to the listening backend
// while the base fixture owns it. A test tone is set as the shot sound at volume 0.5 so that the
// mixed gains can be checked.
class ShotSoundTest : public game_test::GameTest {
 protected:
  std::unique_ptr<platform::HeadlessBackend> MakeBackend(int desktop_width_px,
                                                         int desktop_height_px) override {
    auto backend = std::make_unique<ListeningBackend>(desktop_width_px, desktop_height_px);
    // This pointer is only borrowed; it stays usable while the backend returned here is held by
    // the base fixture.
    listener_ = backend.get();
    return backend;
  }
  void SetUp() override {
    GameTest::SetUp();
    OpenGameWindow();
    vp_ = std::make_unique<VarPack>();
    snd_shot = game_test::TestTone();
    volume = 0.5f;
  }
  void TearDown() override {
    vp_.reset();
    GameTest::TearDown();
  }

  platform::StereoGains MixOneFrame() { return game_test::MixOneFrame().gains; }

  ListeningBackend* listener_ = nullptr;
  std::unique_ptr<VarPack> vp_;
};

TEST_F(ShotSoundTest, SoundPlaysBeforeTheShotIsMadePannedByX) {
  // This first mix drains leftover voices so that each later mix hears only the shot just made.
  MixOneFrame();  // drops any voice left from before
  const float xs[] = {0.0f, 160.0f, 320.0f, 480.0f, 640.0f};
  for (float x : xs) {
    int shots_at_sound = -1;
    // The count read at the lock equals the count before Create, which shows that the sound is
    // started before the shot is appended.
    listener_->on_lock = [&shots_at_sound] { shots_at_sound = Shot::count; };
    const int before = Shot::count;
    Shot::Create(x, 200.0f, -5.0f, 0.0f);
    EXPECT_EQ(shots_at_sound, before) << "x " << x;
    const platform::StereoGains want =
        platform::PanGains(0.5f, static_cast<float>(x / 320.0 - 1.0));
    const platform::StereoGains got = MixOneFrame();
    EXPECT_FLOAT_EQ(got.left, want.left) << "x " << x;
    EXPECT_FLOAT_EQ(got.right, want.right) << "x " << x;
  }
}

// The lock advances the clock by 3 ms, and the fire timer ends at 7003, not 7000, so it is read
// from the clock after the shot and its sound are made.
TEST_F(ShotSoundTest, FireTimerIsReadAgainAfterTheShot) {
  auto rocket = std::make_shared<Rocket>();
  rocket->height = 51;
  rocket->x = 320.0f;
  vp_->player = rocket;
  backend_->SetTime(7000);
  listener_->on_lock = [this] { backend_->AdvanceTime(3); };  // the sound takes a moment
  vp_->left_click = 1;
  UpdateFiring(*vp_);
  EXPECT_EQ(Shot::count, 1);
  EXPECT_EQ(vp_->firetimer, 7003);
}

// --- geometry ---------------------------------------------------------------------

TEST(SegmentIntersectTest, ParameterAlongTheFirstSegmentOrMinusOne) {
  struct Case {
    const char* name;
    float x1, y1, x2, y2, x3, y3, x4, y4;
    long double want;
  };
  const Case cases[] = {
      {"crossing in the middle", 0, 0, 2, 2, 0, 2, 2, 0, 0.5L},
      {"vertical edge", 0, 0, 4, 0, 1, -1, 1, 1, 0.25L},
      {"touching at the first end", 1, 0, 3, 0, 1, -1, 1, 1, 0.0L},
      {"touching at the second end", 0, 0, 1, 0, 1, -1, 1, 1, 1.0L},
      {"touching at the edge's end", 0, 0, 2, 0, 1, 0, 1, 5, 0.5L},
      {"short of the edge", 0, 0, 0.9f, 0, 1, -1, 1, 1, -1.0L},
      {"beyond the edge's end", 0, 0, 2, 0, 1, 0.5f, 1, 5, -1.0L},
      {"parallel", 0, 0, 2, 0, 0, 1, 2, 1, -1.0L},
      {"collinear, overlapping", 0, 0, 2, 0, 1, 0, 3, 0, -1.0L},
      {"collinear vertical", 1, 0, 1, 2, 1, 1, 1, 3, -1.0L},
      {"first of zero length on the edge", 1, 0, 1, 0, 1, -1, 1, 1, -1.0L},
      {"edge of zero length on the first", 0, 0, 2, 0, 1, 0, 1, 0, -1.0L},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4), c.want) << c.name;
  }
}

// 1/3 must equal the long double quotient and neither the double nor the float one, so the
// parameter is not rounded to a narrower type on its way out.
TEST(SegmentIntersectTest, ResultKeepsExtendedPrecision) {
  const long double t = SegmentIntersect(0, 0, 3, 0, 1, -1, 1, 1);
  EXPECT_EQ(t, 1.0L / 3.0L);
  EXPECT_NE(t, static_cast<long double>(1.0 / 3.0));
  EXPECT_NE(t, static_cast<long double>(1.0f / 3.0f));
}

// The arguments are the end point, the box, then the start point. The result is a mask of sides
// entered: 1 left, 2 right, 4 top, 8 bottom. A corner entry sets two bits. A move must end inside
// or on the box and must not start strictly inside, and moving along an edge or not moving gives
// 0.
TEST(SegmentRectSidesTest, SidesCrossedIntoTheBox) {
  // The box 84..116 by 92..108.
  struct Case {
    const char* name;
    float x, y, px, py;
    int want;
  };
  const Case cases[] = {
      {"in through the left", 86, 100, 80, 100, 1},
      {"in through the right", 114, 100, 120, 100, 2},
      {"in through the top", 100, 94, 100, 88, 4},
      {"in through the bottom", 100, 106, 100, 112, 8},
      {"through the top-left corner", 86, 94, 82, 90, 1 | 4},
      {"through the bottom-right corner", 114, 106, 118, 110, 2 | 8},
      {"from beside the box, in through the top", 90, 94, 82, 90, 4},
      {"from above the top, in through the left", 86, 94, 80, 91, 1},
      {"ending on the top edge", 100, 92, 100, 88, 4},
      {"ending on the left edge", 84, 100, 80, 100, 1},
      {"from the left edge inward", 90, 100, 84, 100, 1},
      {"along the top edge", 100, 92, 90, 92, 0},
      {"not moved, on the left edge", 84, 100, 84, 100, 0},
      {"from strictly inside", 100, 100, 90, 95, 0},
      {"ending outside", 80, 100, 70, 100, 0},
      {"passing through within the move", 120, 100, 80, 100, 0},
      {"ending just inside the bottom", 100, 107.999f, 100, 108.001f, 8},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SegmentRectSides(c.x, c.y, 84, 92, 116, 108, c.px, c.py), c.want) << c.name;
  }
}

// Both corners of the box are inside, and points 0.01 outside any edge are not.
TEST(PointInRectTest, EdgesAreInside) {
  struct Case {
    float x, y;
    int want;
  };
  const Case cases[] = {
      {84, 92, 1},       {116, 108, 1},    {100, 100, 1},     {83.99f, 100, 0},
      {116.01f, 100, 0}, {100, 91.99f, 0}, {100, 108.01f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInRect(c.x, c.y, 84, 92, 116, 108), c.want) << c.x << ", " << c.y;
  }
}

// --- the grid against the plain walk ----------------------------------------------

namespace grid_check {

// FNV-1a over the exact bits of every value.
class Digest {
 public:
  // The double is hashed byte by byte from its lowest byte upwards, so equal bits always give
  // equal hashes. Ints are widened to double first, so the same value hashes the same whatever its
  // source type.
  void Add(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
      hash_ = (hash_ ^ ((bits >> (8 * i)) & 0xffu)) * 0x100000001b3ull;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// List membership is hashed too, so a shot removed in one search and kept in the other changes the
// digest even when its fields agree.
void AddShot(Digest& d, const Shot& shot) {
  for (double v : {double{shot.x}, double{shot.y}, double{shot.xs}, double{shot.ys},
                   double{shot.lastx}, double{shot.lasty}}) {
    d.Add(v);
  }
  for (int v : {shot.width, shot.height, shot.damage, shot.hits, shot.inert}) d.Add(v);
  d.Add(shot.InList() ? 1 : 0);
}

// Every object, the counters, the player and the generator's next draw.
std::uint64_t WorldDigest(const VarPack& vp) {
  Digest d;
  for (int v : {Shot::count, Block::count, Block::cleared, game_state}) d.Add(v);
  if (vp.player) {
    d.Add(static_cast<double>(vp.player->score));
    d.Add(vp.player->shields);
    d.Add(vp.player->damaged);
  }
  Walk(Shot::list, [&d](Shot& shot) { AddShot(d, shot); });
  Walk(Block::list, [&d](Block& block) {
    for (double v : {double{block.x}, double{block.y}, double{block.xs}, double{block.ys},
                     double{block.ang}, double{block.angspeed}, double{block.desty}}) {
      d.Add(v);
    }
    for (int v : {block.fixed, block.strength, block.hittime, block.hitcount, block.points}) {
      d.Add(v);
    }
    if (block.hitby) AddShot(d, *block.hitby);
  });
  Walk(ExplosionParticle::list, [&d](ExplosionParticle& particle) {
    for (double v : {double{particle.x}, double{particle.y}, double{particle.xs},
                     double{particle.ys}, double{particle.alpha}}) {
      d.Add(v);
    }
    for (int v : {particle.r, particle.g, particle.b, particle.width}) d.Add(v);
  });
  Walk(Score::list, [&d](Score& score) {
    for (double v : {double{score.x}, double{score.y}, double{score.ys}}) d.Add(v);
    d.Add(score.value);
  });
  // Drawing one more number moves the generator on, but both runs do it at the same point of each
  // frame, so it only adds the generator's state to the comparison.
  d.Add(RandomInt(0, 1 << 30));
  return d.value();
}

// What a scene went through, counted on the plain walk to show the scenes
// reach the cases the grid must get right.
struct Events {
  // Summed from each shot's hits before and after Shot::UpdateAll.
  int crossings = 0;
  int several_in_one_frame = 0;  // a shot crossing two or more blocks in a frame
  // Taken as the drop in block count across Shot::UpdateAll, so it counts every block that left
  // the list during the shot updates.
  int landings = 0;              // blocks destroyed by a shot in its update
};

// Where a scene's shots and blocks are made: the whole wall, or a crowd in
// a small patch of it.
struct Area {
  float left;
  float top;
  float right;
  float bottom;
};

// Shots anywhere in the area, shots on whole units (they meet box edges
// exactly), and twins of the shot before (the second meets what the first
// left behind).
void AddShots(int count, const Area& area) {
  std::shared_ptr<Shot> last;
  for (int i = 0; i < count; ++i) {
    auto shot = Shot::New();
    const int kind = RandomInt(0, 3);
    if (kind == 0 && last) {
      shot->x = last->x;
      shot->y = last->y;
      shot->xs = last->xs;
      shot->ys = last->ys;
    } else if (kind == 1) {
      shot->x =
          static_cast<float>(RandomInt(static_cast<int>(area.left), static_cast<int>(area.right)));
      shot->y =
          static_cast<float>(RandomInt(static_cast<int>(area.top), static_cast<int>(area.bottom)));
      shot->xs = static_cast<float>(RandomInt(-3, 3));
      shot->ys = static_cast<float>(RandomInt(-4, 4));
    } else {
      shot->x = RandomFloat(area.left, area.right);
      shot->y = RandomFloat(area.top, area.bottom);
      shot->xs = RandomFloat(-3.0f, 3.0f);
      shot->ys = RandomInt(0, 2) == 0 ? RandomFloat(-0.3f, 0.3f) : RandomFloat(-4.0f, 4.0f);
    }
    shot->lastx = shot->x;
    shot->lasty = shot->y;
    shot->damage = 2;
    // A random inert lets some shots meet the rocket and others pass through it.
    shot->inert = RandomInt(0, 1);
    last = shot;
  }
}

// Wall places, blocks off them and blocks overlapping the one before; fixed,
// loose and broken, breakable or not; some still easing down.
void AddBlocks(int count, int now, const Area& area) {
  float x = (area.left + area.right) / 2;
  float y = (area.top + area.bottom) / 2;
  for (int i = 0; i < count; ++i) {
    const int place = RandomInt(0, 3);
    if (place == 0) {
      x = static_cast<float>(
          16 + 32 * RandomInt(static_cast<int>(area.left) / 32, static_cast<int>(area.right) / 32));
      y = static_cast<float>(
          8 + 16 * RandomInt(static_cast<int>(area.top) / 16, static_cast<int>(area.bottom) / 16));
    } else if (place == 1) {
      x = RandomFloat(area.left, area.right);
      y = RandomFloat(area.top, area.bottom);
    } else {
      x += RandomFloat(-12.0f, 12.0f);
      y += RandomFloat(-6.0f, 6.0f);
    }
    auto block =
        Block::Create(static_cast<int>(x), static_cast<int>(y), 200, 100, 50, RandomInt(0, 3));
    block->x = x;
    block->y = y;
    // A desty below y leaves the block still easing down while shots meet it.
    block->desty = RandomInt(0, 3) == 0 ? y + RandomFloat(0.0f, 20.0f) : y;
    const int kind = RandomInt(0, 9);
    if (kind == 0) {
      block->fixed = 0;
      block->xs = RandomFloat(-2.0f, 2.0f);
      block->ys = RandomFloat(-3.0f, 1.0f);
    } else if (kind == 1 && block->strength != 0) {
      // Only breakable blocks are given a recent break time, up to 150 ms before now.
      block->hittime = now - RandomInt(0, 150);
    }
  }
}

}  // namespace grid_check

class GridMatchesPlainWalkTest : public ShotsTest {
 protected:
  void SetUp() override {
    ShotsTest::SetUp();
    img_block = LoadImage("incbin::gfx/block.png", -1);
    ASSERT_NE(img_block, nullptr);
  }

  // The scene of `seed`, run for `frames` frames; the digest of every frame.
  std::vector<std::uint64_t> Run(int seed, int frames, BlockSearch search,
                                 grid_check::Events& events) {
    // Every static list, counter, the state, the clock and the seed are reset, so the plain and
    // grid runs of a seed start from the same world and draw the same numbers.
    Block::list.reset();
    Shot::list.reset();
    ExplosionParticle::list.reset();
    Score::list.reset();
    Block::count = 0;
    Block::cleared = 0;
    Shot::count = 0;
    game_state = STATE_PLAYING;
    backend_->SetTime(80000);
    SeedRandom(seed);
    // The seed picks the rebound mode, whether there is a player (none when seed % 4 is 3), a
    // crowded 64 x 40 patch for even seeds, and no starting blocks when seed % 6 is 5.
    vp_->rebound_mode = 1 + seed % 3;
    vp_->player.reset();
    if (seed % 4 != 3) RocketAt(RandomFloat(60.0f, 580.0f), RandomFloat(300.0f, 450.0f));
    grid_check::Area area{-5.0f, 0.0f, 645.0f, 260.0f};
    if (seed % 2 == 0) {
      const float x = RandomFloat(40.0f, 560.0f);
      const float y = RandomFloat(20.0f, 200.0f);
      area = {x, y, x + 64.0f, y + 40.0f};
    }
    if (seed % 6 != 5) grid_check::AddBlocks(RandomInt(20, 120), Milliseconds(), area);
    grid_check::AddShots(RandomInt(50, 200), area);
    std::vector<std::uint64_t> digests;
    for (int frame = 0; frame < frames; ++frame) {
      backend_->AdvanceTime(static_cast<std::uint32_t>(RandomInt(16, 17)));
      if (frame % 10 == 0) grid_check::AddShots(RandomInt(0, 30), area);
      if (frame % 40 == 20 && Block::list) {
        grid_check::AddBlocks(RandomInt(0, 20), Milliseconds(), area);
      }
      Block::UpdateAll(*vp_);
      // Holding shared pointers keeps the shots destroyed during the update alive, so their hits
      // can still be read afterwards.
      std::vector<std::pair<std::shared_ptr<Shot>, int>> before;
      Walk(Shot::list,
           [&before](Shot& shot) { before.emplace_back(shot.shared_from_this(), shot.hits); });
      const std::size_t blocks_before = CountOf(Block::list);
      Shot::UpdateAll(*vp_, search);
      for (const auto& [shot, hits] : before) {
        events.crossings += shot->hits - hits;
        if (shot->hits - hits >= 2) ++events.several_in_one_frame;
      }
      events.landings += static_cast<int>(blocks_before - CountOf(Block::list));
      ExplosionParticle::UpdateAll(1);
      Score::UpdateAll();
      digests.push_back(grid_check::WorldDigest(*vp_));
    }
    return digests;
  }
};

// The digests must match frame by frame. The events are summed only over the plain runs and must
// pass the minimums, which shows that the scenes include the crossings, the several crossings per
// frame and the landings that the grid has to reproduce.
TEST_F(GridMatchesPlainWalkTest, RandomScenesGiveTheSameWorldEveryFrame) {
  constexpr int kScenes = 10;
  constexpr int kFrames = 100;
  grid_check::Events plain_events;
  for (int seed = 1; seed <= kScenes; ++seed) {
    grid_check::Events events;
    const auto plain = Run(seed, kFrames, BlockSearch::kEveryBlock, plain_events);
    // The grid run's events go into a per-scene variable that is not checked; only the plain
    // walk's events are asserted.
    const auto grid = Run(seed, kFrames, BlockSearch::kGrid, events);
    ASSERT_EQ(plain.size(), grid.size());
    for (std::size_t frame = 0; frame < plain.size(); ++frame) {
      ASSERT_EQ(plain[frame], grid[frame]) << "scene " << seed << ", frame " << frame;
    }
  }
  EXPECT_GT(plain_events.crossings, 1000);
  EXPECT_GT(plain_events.several_in_one_frame, 10);
  EXPECT_GT(plain_events.landings, 5);
}

}  // namespace
