// blocks_test.cpp -- blocks on the headless backend: creation, release after
// the breaking hit, motion, contact with the rocket, the clearing latch, the
// game-over blast and the drawing order.
#include "game/blocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

using platform::DrawCall;
using platform::DrawOp;

// Fixed clock time that SetUp puts on the backend. Hit times, the rocket's damaged stamp and the
// release deadlines (kNow + 100 and kNow + 101) are all measured from it.
constexpr std::uint32_t kNow = 50000;

// Every block test runs with both block images loaded, all fade factors at 1, the clock at kNow
// and the game playing. With the fades at 1, drawn colours and alphas equal the block's own unless
// a test changes the fades.
class BlocksTest : public game_test::GameRecordTest {
 protected:
  void SetUp() override {
    GameRecordTest::SetUp();
    img_block = LoadImage("incbin::gfx/block.png", -1);
    img_boing = LoadImage("incbin::gfx/boing.png", -1);
    // ASSERT stops the test here, so no later step runs with a missing image.
    ASSERT_TRUE(img_block);
    ASSERT_TRUE(img_boing);
    fade_alpha = 1.0f;
    fade_red = 1.0f;
    fade_green = 1.0f;
    fade_blue = 1.0f;
    shadow_fade = 1.0f;
    backend_->SetTime(kNow);
    // The clearing-latch cases rely on this starting state unless they set their own.
    game_state = STATE_PLAYING;
  }

  // The rocket as Rocket.Create leaves it, without its placement.
  Rocket& MakeRocket(float x, float y) {
    // The 51 by 51 size is what the contact tests measure against. Storing the rocket in
    // vp_->player is how Block::Update and PlayerCollide find it.
    auto rocket = std::make_shared<Rocket>();
    rocket->image = img_boing;
    rocket->x = x;
    rocket->y = y;
    rocket->width = 51;
    rocket->height = 51;
    vp_->player = rocket;
    return *rocket;
  }

  // A block broken at `hittime` by a shot at (shot_x, 100) moving (xs, ys).
  std::shared_ptr<Block> BrokenBlock(int hittime, float shot_x, float xs, float ys) {
    // Strength 1 at (304, 72). Setting desty equal to y means the easing of a fixed block adds no
    // motion, so only the release can change its speeds.
    auto block = Block::Create(304, 72, 200, 150, 130, 1);
    block->desty = 72;
    // A nonzero hittime marks the block as broken. The release then reads hitby's x and speeds.
    block->hittime = hittime;
    auto shot = std::make_shared<Shot>();
    shot->x = shot_x;
    shot->y = 100.0f;
    shot->xs = xs;
    shot->ys = ys;
    block->hitby = shot;
    return block;
  }

  // The list stays null until the first block is created, so both helpers report 0 in that case.
  static std::size_t Blocks() { return Block::list ? Block::list->size() : 0; }
  static std::size_t Particles() {
    return ExplosionParticle::list ? ExplosionParticle::list->size() : 0;
  }
};

// --- creation --------------------------------------------------------------------

TEST_F(BlocksTest, CreateSetsTheBlockUpFixedInTheWall) {
  // Strength 0 is the unbreakable block: it deals 40 damage and is not counted. Strengths 1 and 3
  // deal 10 and count once.
  struct Case {
    int strength;
    int damage;
    int count;
  };
  const Case cases[] = {{1, 10, 1}, {3, 10, 1}, {0, 40, 0}};
  for (const Case& c : cases) {
    // The statics are cleared in each case, so count and list size start from zero each time.
    Block::list = nullptr;
    Block::count = 0;
    auto block = Block::Create(48, -8, 130, 140, 150, c.strength);
    EXPECT_EQ(block->x, 48.0f);
    EXPECT_EQ(block->y, -8.0f);
    EXPECT_EQ(block->desty, -8.0f);
    EXPECT_EQ(block->width, 32);
    EXPECT_EQ(block->height, 16);
    EXPECT_EQ(block->fixed, 1);
    EXPECT_EQ(block->strength, c.strength);
    EXPECT_EQ(block->damage, c.damage) << "strength " << c.strength;
    EXPECT_EQ(Block::count, c.count) << "strength " << c.strength;
    EXPECT_EQ(block->r, 130);
    EXPECT_EQ(block->g, 140);
    EXPECT_EQ(block->b, 150);
    EXPECT_EQ(block->hittime, 0);
    EXPECT_EQ(block->hitcount, 0);
    EXPECT_EQ(block->alpha, 1.0f);
    EXPECT_EQ(Blocks(), 1u);
  }
}

TEST_F(BlocksTest, ConstructorMakesTheOnePointsDraw) {
  // The first pass records six draws and the reseed replays them. Each Create's points must match
  // the draw at its position, which holds only if each Create takes exactly one draw.
  SeedRandom(4242);
  std::vector<int> expected;
  for (int i = 0; i < 6; ++i) expected.push_back(RandomInt(10, 1) * 100);
  SeedRandom(4242);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(Block::Create(16, -8, 200, 200, 200, 1)->points,
              expected[static_cast<std::size_t>(i)]);
  }
}

// Only breakable blocks enter Block::count. Destroying the unbreakable one still removes it from
// the list but leaves the count at 1.
TEST_F(BlocksTest, DestroyLowersTheCountOnlyForBreakableBlocks) {
  auto breakable = Block::Create(16, -8, 200, 200, 200, 1);
  auto unbreakable = Block::Create(48, -8, 255, 255, 255, 0);
  ASSERT_EQ(Block::count, 1);
  unbreakable->Destroy();
  EXPECT_EQ(Block::count, 1);
  EXPECT_FALSE(unbreakable->InList());
  breakable->Destroy();
  EXPECT_EQ(Block::count, 0);
  EXPECT_EQ(Blocks(), 0u);
}

// --- release after the breaking hit -------------------------------------------------

TEST_F(BlocksTest, ReleaseComesOnlyMoreThanAHundredMillisecondsAfterTheHit) {
  // A block is released only when more than 100 ms have passed since its hit, so 100 exactly still
  // waits. The high cases check that the time is compared as a difference and not against a
  // wrapped hittime + 100.
  struct Case {
    std::uint32_t hittime;
    std::uint32_t now;
    bool loose;
  };
  const Case cases[] = {
      {kNow, kNow, false},
      {kNow, kNow + 99, false},
      {kNow, kNow + 100, false},
      {kNow, kNow + 101, true},
      // hittime + 100 passes 2^31: the wrapped sum must not release at once.
      {0x7FFFFFC0u, 0x7FFFFFC0u + 100, false},
      {0x7FFFFFC0u, 0x7FFFFFC0u + 101, true},
      {0xFFFFFFC0u, 0xFFFFFFC0u + 100, false},  // the clock itself wraps
      {0xFFFFFFC0u, 0xFFFFFFC0u + 101, true},
  };
  for (const Case& c : cases) {
    Block::list = nullptr;
    // Hit times at or above 2^31 become negative when cast to int. The release must still wait the
    // full 100 ms.
    auto block = BrokenBlock(static_cast<int>(c.hittime), 290.0f, 2.0f, -3.0f);
    backend_->SetTime(c.now);
    block->Update(*vp_);
    EXPECT_EQ(block->fixed == 0, c.loose) << "hit " << c.hittime << " now " << c.now;
  }
}

// A hittime of 0 means never hit. Even at the largest positive clock value the block stays in the
// wall.
TEST_F(BlocksTest, AnUnbrokenBlockStaysInTheWall) {
  auto block = Block::Create(304, 72, 200, 150, 130, 1);
  block->desty = 72;
  backend_->SetTime(0x7FFFFFFFu);
  block->Update(*vp_);
  EXPECT_EQ(block->fixed, 1);
}

// The release reads the shot's values at release time, not at hit time. xs = shot xs × a share in
// [0.25, 0.5), drawn first. ys = -(shot ys) × a share in [0.35, 0.45), drawn second. angspeed =
// (block x - shot x) / 6.
TEST_F(BlocksTest, ReleaseTakesTheShotsSpeedsAsTheyAreNow) {
  auto block = BrokenBlock(static_cast<int>(kNow), 0.0f, 0.0f, 0.0f);
  // The shot bounced and left play after the hit: its last values count.
  block->hitby->xs = -4.0f;
  block->hitby->ys = 3.0f;
  block->hitby->x = 316.0f;
  // The shot has left the shot list, but the block still holds it through hitby, so its values are
  // used.
  Shot::list = nullptr;
  backend_->SetTime(kNow + 101);
  // The two draws are recorded, then the generator is reseeded so the release repeats them in the
  // same order.
  SeedRandom(77);
  const float xs_share = RandomFloat(0.25f, 0.5f);
  const float ys_share = RandomFloat(0.35f, 0.45f);
  SeedRandom(77);
  block->Update(*vp_);
  EXPECT_EQ(block->fixed, 0);
  EXPECT_EQ(block->xs, static_cast<float>(-4.0 * xs_share));
  // Here ys = -3 × share. Gravity of 0.05 is then added in this same update, which is what the
  // EXPECT below checks.
  const float ys = static_cast<float>(-3.0 * ys_share);
  EXPECT_EQ(block->angspeed, -2.0f);  // (304 - 316) / 6
  // The loose block moves in the same update.
  EXPECT_EQ(block->ys, static_cast<float>(static_cast<double>(ys) + 0.05f));
  EXPECT_EQ(block->ang, -2.0f);
}

// The spin is (304 - shot x) / 6. For example, 298 gives 1, 310 gives -1 and 304 gives 0. The last
// case checks the exact float result of the same formula.
TEST_F(BlocksTest, SpinFollowsTheSideOfTheShot) {
  struct Case {
    float shot_x;
    float angspeed;
  };
  const Case cases[] = {
      {298.0f, 1.0f},   // left of the centre: turns one way
      {310.0f, -1.0f},  // right of it: the other
      {304.0f, 0.0f},   // at the centre: no spin
      {303.4f, static_cast<float>((304.0 - 303.4f) / 6.0)},
  };
  for (const Case& c : cases) {
    Block::list = nullptr;
    auto block = BrokenBlock(static_cast<int>(kNow), c.shot_x, 1.0f, -2.0f);
    backend_->SetTime(kNow + 101);
    block->Update(*vp_);
    EXPECT_EQ(block->angspeed, c.angspeed) << "shot at " << c.shot_x;
  }
}

TEST_F(BlocksTest, ReleaseWithoutAShotOnlyLoosensTheBlock) {
  auto block = BrokenBlock(static_cast<int>(kNow), 290.0f, 2.0f, -3.0f);
  block->hitby = nullptr;
  backend_->SetTime(kNow + 101);
  block->Update(*vp_);
  EXPECT_EQ(block->fixed, 0);
  EXPECT_EQ(block->xs, 0.0f);
  EXPECT_EQ(block->angspeed, 0.0f);
  EXPECT_EQ(block->ys, 0.05f);
}

// --- motion ------------------------------------------------------------------------

TEST_F(BlocksTest, FixedBlockEasesASixteenthOfTheWayToItsTarget) {
  // A fixed block sets ys = (desty - y) / 16, then adds it to y. From -8 toward 8 that gives 16 /
  // 16 = 1, so y is -7. Next 15 / 16 = 0.9375, so y is -6.0625. x never changes.
  auto block = Block::Create(16, -8, 200, 200, 200, 1);
  block->desty = 8.0f;
  block->Update(*vp_);
  EXPECT_EQ(block->ys, 1.0f);
  EXPECT_EQ(block->y, -7.0f);
  block->Update(*vp_);
  EXPECT_EQ(block->ys, 0.9375f);
  EXPECT_EQ(block->y, -6.0625f);
  EXPECT_EQ(block->x, 16.0f);
}

// A loose block adds angspeed to ang and 0.05 to ys, then moves by xs and the new ys. desty is
// ignored.
TEST_F(BlocksTest, LooseBlockSpinsFallsAndMoves) {
  auto block = Block::Create(100, 200, 200, 200, 200, 1);
  block->fixed = 0;
  block->xs = 1.5f;
  block->ys = -2.0f;
  block->angspeed = 3.0f;
  block->desty = 1000.0f;  // not used once loose
  block->Update(*vp_);
  EXPECT_EQ(block->ang, 3.0f);
  EXPECT_EQ(block->ys, static_cast<float>(-2.0 + 0.05f));
  EXPECT_EQ(block->x, 101.5f);
  EXPECT_EQ(block->y, static_cast<float>(200.0 + block->ys));
}

// Once ang goes above 359 it becomes exactly 0, not ang - 360. Negative angles are never wrapped,
// however far they go.
TEST_F(BlocksTest, AngleRestartsAtZeroPastThreeFiftyNine) {
  struct Case {
    float ang;
    float angspeed;
    float after;
  };
  const Case cases[] = {
      {358.0f, 1.0f, 359.0f},  // 359 itself stays
      {358.5f, 1.0f, 0.0f},    // 359.5: restarts at 0, not 359.5 - 360
      {355.0f, 8.0f, 0.0f},    // 363: 0, not 3
      {0.0f, -2.0f, -2.0f},    // below 0 is not wrapped
      {-359.0f, -8.0f, -367.0f},
  };
  for (const Case& c : cases) {
    Block::list = nullptr;
    auto block = Block::Create(100, 200, 200, 200, 200, 1);
    block->fixed = 0;
    block->ang = c.ang;
    block->angspeed = c.angspeed;
    block->Update(*vp_);
    EXPECT_EQ(block->ang, c.after) << "ang " << c.ang << " + " << c.angspeed;
  }
}

// A block is removed only when y ends above 480. For example, 479 + (0.95 + 0.05) = 480 stays,
// while 479 + 1.5 = 480.5 leaves. A block off either side keeps falling, and a breakable one drops
// the count when removed.
TEST_F(BlocksTest, BlockLeavesOnlyBelowTheBottomEdge) {
  struct Case {
    float y;
    float ys;  // before the update's gravity
    float x;
    bool stays;
  };
  const Case cases[] = {
      {479.0f, 0.95f, 100.0f, true},   // lands exactly on 480
      {479.0f, 1.45f, 100.0f, false},  // 480.5
      {300.0f, 0.0f, -200.0f, true},   // off the side, still falling
      {300.0f, 0.0f, 900.0f, true},
  };
  for (const Case& c : cases) {
    Block::list = nullptr;
    Block::count = 0;
    auto block = Block::Create(0, 0, 200, 200, 200, 1);
    block->fixed = 0;
    block->x = c.x;
    block->y = c.y;
    block->ys = c.ys;
    block->Update(*vp_);
    EXPECT_EQ(block->InList(), c.stays) << "y " << c.y << " ys " << c.ys;
    EXPECT_EQ(Block::count, c.stays ? 1 : 0);
  }
}

// --- contact with the rocket -------------------------------------------------------

TEST_F(BlocksTest, ContactCostsShieldsThrowsParticlesAndDestroysTheBlock) {
  // Shields fall from 100 by the block's damage: 10 leaves 90, 40 leaves 60. damaged takes the
  // current clock. The counts give 50 and 200 particles. The count ends at 0 in both cases: the
  // strength-0 block was never counted, and Destroy lowers it for the strength-1 block.
  struct Case {
    int strength;
    float shields;
    std::size_t particles;
    int count;
  };
  const Case cases[] = {{1, 90.0f, 50u, 0}, {0, 60.0f, 200u, 0}};
  for (const Case& c : cases) {
    Block::list = nullptr;
    ExplosionParticle::list = nullptr;
    Block::count = 0;
    Rocket& rocket = MakeRocket(320.0f, 400.0f);
    auto block = Block::Create(320, 400, 200, 200, 200, c.strength);
    // desty would lift the block toward 380. The unchanged y shows contact is handled before any
    // motion, and the block is gone in that same frame.
    block->desty = 380.0f;
    block->Update(*vp_);
    EXPECT_FALSE(block->InList()) << "strength " << c.strength;
    EXPECT_EQ(block->y, 400.0f) << "moved in its contact frame";
    EXPECT_EQ(rocket.shields, c.shields);
    EXPECT_EQ(rocket.damaged, static_cast<int>(kNow));
    EXPECT_EQ(Particles(), c.particles);
    EXPECT_EQ(Block::count, c.count);
  }
}

// PlayerCollide scales the damage by its factor (10 × 0.33 = 3.3 off the shields) and truncates
// the particle count. It reports 1 on contact but leaves the block in the list.
TEST_F(BlocksTest, ContactFactorScalesDamageAndParticles) {
  Rocket& rocket = MakeRocket(320.0f, 400.0f);
  auto block = Block::Create(320, 400, 200, 200, 200, 1);
  EXPECT_EQ(block->PlayerCollide(0.33f, *vp_), 1);
  EXPECT_EQ(rocket.shields, static_cast<float>(100.0 - static_cast<float>(10 * 0.33f)));
  EXPECT_EQ(Particles(), 16u);   // 50 x 0.33 = 16.5, truncated
  EXPECT_TRUE(block->InList());  // PlayerCollide alone does not destroy
}

// Contact is skipped in three ways: nocollide set, no overlap, or no player at all. Each case must
// leave shields at 100 and throw no particles.
TEST_F(BlocksTest, NoContactLeavesBlockAndRocketAlone) {
  struct Case {
    const char* what;
    bool player;
    int nocollide;
    float block_y;
  };
  const Case cases[] = {
      {"safe", true, 1, 400.0f},
      {"far away", true, 0, 100.0f},
      {"no player", false, 0, 400.0f},
  };
  for (const Case& c : cases) {
    Block::list = nullptr;
    // The player is cleared in each case, so the "no player" case cannot see the rocket from an
    // earlier case.
    vp_->player = nullptr;
    if (c.player) MakeRocket(320.0f, 400.0f);
    Block::nocollide = c.nocollide;
    auto block = Block::Create(320, static_cast<int>(c.block_y), 200, 200, 200, 1);
    block->Update(*vp_);
    EXPECT_TRUE(block->InList()) << c.what;
    if (c.player) {
      EXPECT_EQ(vp_->player->shields, 100.0f) << c.what;
    }
    EXPECT_EQ(Particles(), 0u) << c.what;
  }
}

// The scan uses factor 0, so probing costs no shields or particles. Each probe is destroyed so the
// list does not grow.
TEST_F(BlocksTest, ContactIsTestedUprightAtTruncatedPositions) {
  MakeRocket(320.0f, 400.0f);
  // Find where the upright block first stops touching below the rocket.
  int first_clear = 0;
  for (int y = 400; y < 480; ++y) {
    auto probe = Block::Create(320, y, 200, 200, 200, 1);
    const int hit = probe->PlayerCollide(0.0f, *vp_);
    probe->Destroy();
    if (hit == 0) {
      first_clear = y;
      break;
    }
  }
  ASSERT_GT(first_clear, 400);
  auto block = Block::Create(320, first_clear, 200, 200, 200, 1);
  // At first_clear - 0.01 the y truncates to first_clear - 1, which still touches. This shows the
  // test uses the truncated position.
  block->y = static_cast<float>(first_clear) - 0.01f;  // truncates to one unit closer
  EXPECT_EQ(block->PlayerCollide(0.0f, *vp_), 1);
  block->y = static_cast<float>(first_clear) + 0.99f;
  // At first_clear + 0.99, y truncates to first_clear. The 90 degree turn does not widen the box,
  // so there is no contact.
  block->ang = 90.0f;  // a turned block would reach up to the rocket
  EXPECT_EQ(block->PlayerCollide(0.0f, *vp_), 0);
}

// --- the clearing latch --------------------------------------------------------------

struct LatchCase {
  // what picks the wall BuildWall makes. The other fields give the game state and Block::cleared
  // before and after one UpdateAll.
  const char* what;
  int state;
  int cleared_before;
  int state_after;
  int cleared_after;
};

class ClearingLatch : public BlocksTest, public ::testing::WithParamInterface<LatchCase> {
 protected:
  // The wall of the case, with a block that may be released in this update.
  void BuildWall(const std::string& what) {
    // This list exists but holds no block, unlike a null list, which UpdateAll ignores.
    if (what == "empty list") {
      Block::list = std::make_shared<ObjectList<Block>>();
      return;
    }
    // The unbreakable block is never counted. It cannot keep the latch from setting in the
    // "unbreakable left" case.
    auto unbreakable = Block::Create(16, 8, 255, 255, 255, 0);
    unbreakable->desty = 8.0f;
    if (what == "unbreakable left") return;
    auto block = BrokenBlock(static_cast<int>(kNow), 300.0f, 1.0f, -2.0f);
    // kNow + 100 is still inside the wait. kNow + 101 releases the broken block during this
    // UpdateAll.
    if (what == "awaiting release") backend_->SetTime(kNow + 100);
    if (what == "released now" || what == "game over") backend_->SetTime(kNow + 101);
    if (what == "unbroken") block->hittime = 0;
    if (what == "contact") {
      block->hittime = 0;
      // The rocket sits on the block, so the block is destroyed by contact during its own update.
      MakeRocket(304.0f, 72.0f);
    }
  }
};

// After UpdateAll, if no fixed breakable block is left and the latch is clear, the latch is set.
// The state becomes clearing blocks from playing, level starting or ending. Game over keeps its
// state but still sets the latch. A latch that is already set changes nothing.
TEST_P(ClearingLatch, IsSetOnceNoFixedBreakableBlockIsLeft) {
  const LatchCase& c = GetParam();
  game_state = c.state;
  Block::cleared = c.cleared_before;
  BuildWall(c.what);
  Block::UpdateAll(*vp_);
  EXPECT_EQ(game_state, c.state_after);
  EXPECT_EQ(Block::cleared, c.cleared_after);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ClearingLatch,
    ::testing::Values(LatchCase{"unbroken", STATE_PLAYING, 0, STATE_PLAYING, 0},
                      LatchCase{"awaiting release", STATE_PLAYING, 0, STATE_PLAYING, 0},
                      LatchCase{"released now", STATE_PLAYING, 0, STATE_CLEARINGBLOCKS, 1},
                      LatchCase{"released now", STATE_LEVELSTARTING, 0, STATE_CLEARINGBLOCKS, 1},
                      LatchCase{"released now", STATE_ENDING, 0, STATE_CLEARINGBLOCKS, 1},
                      LatchCase{"released now", STATE_PLAYING, 1, STATE_PLAYING,
                                1},  // once a level
                      LatchCase{"game over", STATE_GAMEOVER, 0, STATE_GAMEOVER, 1},
                      LatchCase{"unbreakable left", STATE_PLAYING, 0, STATE_CLEARINGBLOCKS, 1},
                      LatchCase{"empty list", STATE_PLAYING, 0, STATE_CLEARINGBLOCKS, 1},
                      // Destroyed by contact in its update: still counted in that frame.
                      LatchCase{"contact", STATE_PLAYING, 0, STATE_PLAYING, 0}),
    [](const ::testing::TestParamInfo<LatchCase>& case_info) {
      // "released now" appears in three cases, so the index keeps names unique. Spaces become
      // underscores because test names cannot contain spaces.
      std::string name = std::string(case_info.param.what) + "_" + std::to_string(case_info.index);
      for (char& ch : name) {
        if (ch == ' ') ch = '_';
      }
      return name;
    });

// With a null list UpdateAll does nothing: no latch and no state change. Compare the "empty list"
// case, which does set the latch.
TEST_F(BlocksTest, UpdateAllWithoutAListDoesNothing) {
  Block::UpdateAll(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(Block::cleared, 0);
}

// Each block eases toward its own target: (8 + 8) / 16 = 1 gives -7, and (24 + 8) / 16 = 2 gives
// -6.
TEST_F(BlocksTest, UpdateAllUpdatesEveryBlockInListOrder) {
  auto first = Block::Create(16, -8, 200, 200, 200, 1);
  auto second = Block::Create(624, -8, 200, 200, 200, 1);
  first->desty = 8.0f;
  second->desty = 24.0f;
  Block::UpdateAll(*vp_);
  EXPECT_EQ(first->y, -7.0f);
  EXPECT_EQ(second->y, -6.0f);
}

// --- the game-over blast ----------------------------------------------------------------

TEST_F(BlocksTest, BlocksplosionThrowsEveryBlockUpWithNewSpin) {
  // Blocksplosion(1) loosens every block in list order. For each block it draws ys from
  // RandomFloat(-2, -5), then angspeed from RandomFloat(-8, 8), which is why the draws alternate.
  // xs, ang and hittime are kept. Count and list size are unchanged, and ys lands in [-5, -2).
  auto fixed = Block::Create(16, 40, 200, 200, 200, 1);
  auto loose = Block::Create(48, 200, 200, 200, 200, 0);
  loose->fixed = 0;
  loose->xs = 1.25f;
  loose->ang = 33.0f;
  auto broken = Block::Create(80, 40, 200, 200, 200, 1);
  broken->hittime = 1234;
  SeedRandom(9);
  std::vector<float> draws;
  for (int i = 0; i < 6; ++i)
    draws.push_back(i % 2 == 0 ? RandomFloat(-2, -5) : RandomFloat(-8, 8));
  SeedRandom(9);
  Block::Blocksplosion(1);
  const std::shared_ptr<Block> blocks[] = {fixed, loose, broken};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(blocks[i]->fixed, 0) << i;
    EXPECT_EQ(blocks[i]->ys, draws[2 * i]) << i;
    EXPECT_EQ(blocks[i]->angspeed, draws[2 * i + 1]) << i;
    EXPECT_GE(blocks[i]->ys, -5.0f);
    EXPECT_LT(blocks[i]->ys, -2.0f);
  }
  EXPECT_EQ(loose->xs, 1.25f);
  EXPECT_EQ(loose->ang, 33.0f);
  EXPECT_EQ(broken->hittime, 1234);
  EXPECT_EQ(Block::count, 2);
  EXPECT_EQ(Blocks(), 3u);
}

// With flag 0 every block is destroyed, unbreakable ones included, and the count of breakable ones
// drops to 0.
TEST_F(BlocksTest, BlocksplosionWithFlagZeroDestroysEveryBlock) {
  Block::Create(16, 40, 200, 200, 200, 1);
  Block::Create(48, 40, 255, 255, 255, 0);
  Block::Create(80, 40, 200, 200, 200, 1);
  Block::Blocksplosion(0);
  EXPECT_EQ(Blocks(), 0u);
  EXPECT_EQ(Block::count, 0);
}

// A null list is not created by the blast, and an empty one stays empty.
TEST_F(BlocksTest, BlocksplosionOnNoBlocksChangesNothing) {
  Block::Blocksplosion(1);
  EXPECT_FALSE(Block::list);
  Block::list = std::make_shared<ObjectList<Block>>();
  Block::Blocksplosion(1);
  EXPECT_EQ(Blocks(), 0u);
}

// --- drawing ------------------------------------------------------------------------

TEST_F(BlocksTest, DrawAllPutsShadowsUnderTheWallAndLooseBlocksOverIt) {
  // Shadows come first for every block, in list order. Each is offset by (8, 8), black, scaled
  // 0.125 and at the block's rotation, with alpha = block alpha × 0.25 × shadow_fade. Then the
  // wall is drawn, then loose blocks on top. Colours are channel × fade, truncated: 255 × 0.5 =
  // 127.5 gives 127, 255 × 0.25 = 63.75 gives 63, 150 × 0.25 = 37.5 gives 37.
  auto loose = Block::Create(16, 100, 200, 150, 130, 1);
  loose->fixed = 0;
  loose->ang = 45.0f;
  loose->alpha = 0.5f;
  auto wall = Block::Create(48, 40, 255, 255, 255, 0);
  fade_alpha = 0.8f;
  fade_red = 0.5f;
  fade_green = 0.25f;
  fade_blue = 0.1f;
  shadow_fade = 0.6f;
  backend_->ClearDrawLog();
  Block::DrawAll();
  const std::vector<DrawCall> images = CallsOf(DrawOp::kImage);
  ASSERT_EQ(images.size(), 4u);
  // Shadows, in list order.
  EXPECT_EQ(images[0].x, 24.0f);
  EXPECT_EQ(images[0].y, 108.0f);
  EXPECT_EQ(images[0].state.rotation, 45.0f);
  // The shadow alpha does not include fade_alpha: 0.5 × 0.25 × 0.6.
  EXPECT_EQ(images[0].state.alpha, static_cast<float>(0.5 * 0.25 * 0.6f));
  EXPECT_EQ(images[1].x, 56.0f);
  EXPECT_EQ(images[1].y, 48.0f);
  EXPECT_EQ(images[1].state.alpha, static_cast<float>(0.25 * 0.6f));
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(images[static_cast<std::size_t>(i)].state.red, 0);
    EXPECT_EQ(images[static_cast<std::size_t>(i)].state.scale_x, 0.125f);
    EXPECT_EQ(images[static_cast<std::size_t>(i)].state.blend, BLEND_ALPHA);
  }
  // The wall, then the loose block over it.
  EXPECT_EQ(images[2].x, 48.0f);
  EXPECT_EQ(images[2].state.red, 127);
  EXPECT_EQ(images[2].state.green, 63);
  EXPECT_EQ(images[2].state.blue, 25);
  EXPECT_EQ(images[2].state.alpha, 0.8f);
  EXPECT_EQ(images[3].x, 16.0f);
  EXPECT_EQ(images[3].y, 100.0f);
  EXPECT_EQ(images[3].state.red, 100);
  EXPECT_EQ(images[3].state.green, 37);
  EXPECT_EQ(images[3].state.blue, 13);
  // The loose block's alpha is its own 0.5 times fade_alpha 0.8.
  EXPECT_EQ(images[3].state.alpha, static_cast<float>(0.5 * 0.8f));
  EXPECT_EQ(images[3].state.rotation, 45.0f);
  EXPECT_EQ(images[3].state.scale_y, 0.125f);
}

// With shadows off, only the block itself is drawn. A shadow_fade of 0 still draws the shadow, but
// with alpha 0, while the block keeps alpha 1 from fade_alpha.
TEST_F(BlocksTest, ShadowsOffDrawsNoShadowAndZeroFadeDrawsThemClear) {
  Block::Create(48, 40, 200, 200, 200, 1);
  shadows_on = 0;
  Block::DrawAll();
  EXPECT_EQ(CallsOf(DrawOp::kImage).size(), 1u);
  backend_->ClearDrawLog();
  shadows_on = 1;
  shadow_fade = 0.0f;
  Block::DrawAll();
  const std::vector<DrawCall> images = CallsOf(DrawOp::kImage);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].state.alpha, 0.0f);
  EXPECT_EQ(images[1].state.alpha, 1.0f);
}

// --- the rectangle test ----------------------------------------------------------------

TEST(RectsOverlapTest, EdgesIncluded) {
  // Boxes are (left, top, right, bottom) with edges included. Touching on a side or a corner
  // overlaps, and a one-unit gap does not. Each case is checked in both argument orders.
  struct Case {
    int l2, t2, r2, b2;
    int overlap;
  };
  // Against the box 10,10 - 20,20.
  const Case cases[] = {
      {20, 10, 30, 20, 1},                       // touching on the right edge
      {21, 10, 30, 20, 0}, {0, 0, 10, 10, 1},    // touching at the corner
      {0, 0, 9, 10, 0},    {10, 20, 20, 30, 1},  // touching on the bottom edge
      {10, 21, 20, 30, 0}, {12, 12, 18, 18, 1},  // inside
      {0, 0, 40, 40, 1},                         // around
      {0, 12, 9, 18, 0},                         // left of it
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectsOverlap(10, 10, 20, 20, c.l2, c.t2, c.r2, c.b2), c.overlap)
        << c.l2 << "," << c.t2 << " - " << c.r2 << "," << c.b2;
    EXPECT_EQ(RectsOverlap(c.l2, c.t2, c.r2, c.b2, 10, 10, 20, 20), c.overlap);
  }
}

}  // namespace
