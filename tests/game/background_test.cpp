// background_test.cpp -- the turning backdrop, its colour sweep, the debris
// and the back layer's draw order on the headless backend.
#include "game/background.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/effects.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

using platform::DrawCall;
using platform::DrawOp;

// Everything a frame may move, to compare before and after.
struct Snapshot {
  // Floats and ints are kept in two lists, each filled in the fixed order Take uses. The defaulted
  // == compares every value exactly, and a change in the number of dots or trails shows up as
  // lists of different lengths.
  std::vector<float> reals;
  std::vector<int> ints;

  bool operator==(const Snapshot&) const = default;
};

// Flattens the backdrop's angle, colour and sweep fields, then each non-null dot, then every trail
// in Trail::list order.
Snapshot Take(const Background& bg) {
  Snapshot s;
  s.reals = {bg.bgscale,   bg.bgang,     bg.bgangspeed, bg.backr,     bg.backg,
             bg.backb,     bg.backtr,    bg.backtg,     bg.backtb,    bg.backstep,
             bg.backstepr, bg.backstepg, bg.backstepb};
  s.ints = {bg.backsgn, bg.bgtoggle};
  for (const auto& dot : bg.debrisitem) {
    if (!dot) continue;
    s.reals.insert(s.reals.end(), {dot->x, dot->y, dot->ys});
    s.ints.insert(s.ints.end(), {dot->size, dot->r, dot->g, dot->b});
  }
  // Trail::list may be null, as a test makes it before taking a snapshot, so the trails are then
  // left out.
  if (Trail::list) {
    Trail::list->ForEach([&s](Trail& trail) {
      s.reals.insert(s.reals.end(), {trail.x, trail.y, trail.xs, trail.ys});
      s.ints.push_back(trail.size);
    });
  }
  return s;
}

class BackgroundTest : public game_test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // All the fades are set to 1 so that draw colours come out unscaled unless a test lowers them.
    // The draw log is cleared last, so nothing drawn during setup is counted.
    ASSERT_EQ(OpenDisplay(640, 480, 0, 60, 0), 1);
    fade_alpha = 1.0f;
    fade_red = 1.0f;
    fade_green = 1.0f;
    fade_blue = 1.0f;
    vp_ = std::make_unique<VarPack>();
    // Makes a backdrop only when the new VarPack has none already.
    if (!vp_->bgdisplay) vp_->bgdisplay = std::make_shared<Background>();
    bg_ = vp_->bgdisplay.get();
    backend_->ClearDrawLog();
  }

  void TearDown() override {
    // The pack, and the backdrop it shares, go before GameTest::TearDown runs.
    vp_.reset();
    GameTest::TearDown();
  }

  std::unique_ptr<VarPack> vp_;
  Background* bg_ = nullptr;
};

TEST_F(BackgroundTest, NewBackdropStartsWithItsDefaults) {
  Background bg;
  ASSERT_NE(bg.bg, nullptr);
  EXPECT_EQ(ImageHeight(bg.bg), 480);
  EXPECT_EQ(bg.bgscale, 1.66375f);
  EXPECT_EQ(bg.bgang, 0.0f);
  EXPECT_EQ(bg.bgangspeed, 0.0f);
  EXPECT_EQ(bg.backr, 0.0f);
  EXPECT_EQ(bg.backg, 0.0f);
  EXPECT_EQ(bg.backb, 0.0f);
  EXPECT_EQ(bg.backtr, 128.0f);
  EXPECT_EQ(bg.backtg, 32.0f);
  EXPECT_EQ(bg.backtb, 48.0f);
  EXPECT_EQ(bg.backstep, 5000.0f);
  EXPECT_EQ(bg.backstepr, 0.0256f);
  EXPECT_EQ(bg.backstepg, 0.0064f);
  EXPECT_EQ(bg.backstepb, 0.0096f);
  EXPECT_EQ(bg.backsgn, 1);
  EXPECT_EQ(bg.bgtoggle, 1);
  for (const auto& dot : bg.debrisitem) EXPECT_EQ(dot, nullptr);
}

TEST_F(BackgroundTest, DistanceIsTheScreenDiagonal) {
  // Distance gives a double, compared here against the same sum worked in double.
  EXPECT_DOUBLE_EQ(Distance(0.0f, 0.0f, 639.0f, 479.0f), std::sqrt(639.0 * 639.0 + 479.0 * 479.0));
  EXPECT_EQ(Distance(3.0f, 4.0f, 0.0f, 0.0f), 5.0);
  EXPECT_EQ(Distance(1.0f, 1.0f, 1.0f, 1.0f), 0.0);
}

TEST_F(BackgroundTest, CreateDebrisFillsEverySlotInDrawOrder) {
  // Reseeding with the same seed replays the random sequence, so drawing x, y, ys, size, r and g
  // in this order per dot must give back exactly what CreateDebris drew; blue is always 255.
  SeedRandom(2024);
  bg_->CreateDebris();
  SeedRandom(2024);
  for (const auto& dot : bg_->debrisitem) {
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->x, static_cast<float>(RandomInt(0, 639)));
    EXPECT_EQ(dot->y, static_cast<float>(RandomInt(0, 479)));
    EXPECT_EQ(dot->ys, RandomFloat(0.5f, 8.0f));
    EXPECT_EQ(dot->size, RandomInt(1, 2));
    EXPECT_EQ(dot->r, RandomInt(127, 255));
    EXPECT_EQ(dot->g, RandomInt(127, 255));
    EXPECT_EQ(dot->b, 255);
  }
}

TEST_F(BackgroundTest, ResetColorsMovesOnlyTheTint) {
  // Only the current colour moves; the targets, the steps and the sweep's sign keep their values.
  bg_->ResetBackgroundColors(64, 96, 180);
  EXPECT_EQ(bg_->backr, 64.0f);
  EXPECT_EQ(bg_->backg, 96.0f);
  EXPECT_EQ(bg_->backb, 180.0f);
  EXPECT_EQ(bg_->backtr, 128.0f);
  EXPECT_EQ(bg_->backstepr, 0.0256f);
  EXPECT_EQ(bg_->backsgn, 1);
}

TEST_F(BackgroundTest, AngleTurnsAndWrapsToZero) {
  struct Case {
    float ang;
    float speed;
    float expected_ang;
    float expected_speed;
  };
  // The angle gains the speed it had before this frame, and wraps to 0 once it passes 359 - speed.
  // The speed then grows by 0.0001, but only while it is below 10, so a single step can carry it
  // just past 10, as the last case shows.
  const Case cases[] = {
      {358.4f, 0.5f, 0.0f, 0.5001f},      // 358.9 > 358.5: back to 0, not -360
      {358.0f, 0.5f, 358.5f, 0.5001f},    // exactly 359 - speed stays
      {100.0f, 0.0f, 100.0f, 0.0001f},
      {10.0f, 10.0f, 20.0f, 10.0f},       // the speed stops at 10
      {0.0f, 9.99995f, 9.99995f, static_cast<float>(9.99995f + static_cast<double>(0.0001f))},
  };
  for (const Case& c : cases) {
    bg_->bgang = c.ang;
    bg_->bgangspeed = c.speed;
    bg_->UpdateBackground(1);
    EXPECT_EQ(bg_->bgang, c.expected_ang) << c.ang << " + " << c.speed;
    EXPECT_EQ(bg_->bgangspeed, c.expected_speed) << c.ang << " + " << c.speed;
  }
}

TEST_F(BackgroundTest, FirstSweepStepsRedGreenAndBlue) {
  bg_->ResetBackgroundColors(64, 96, 180);
  const float tr = bg_->backtr;
  bg_->UpdateBackground(1);
  // Each step is added in double and rounded to float, as the expected values do. The target red
  // of 128 is not reached from 64, so the sweep goes on.
  EXPECT_EQ(bg_->backr, static_cast<float>(64.0 + static_cast<double>(0.0256f)));
  EXPECT_EQ(bg_->backg, static_cast<float>(96.0 + static_cast<double>(0.0064f)));
  EXPECT_EQ(bg_->backb, static_cast<float>(180.0 + static_cast<double>(0.0096f)));
  EXPECT_EQ(bg_->backtr, tr);
}

// A sign of 0 counts red as already at its target. The next frame draws new targets with
// RandomFloat(255, 0) in the order red, green, blue, and each step becomes (target - current) /
// 5000. The sign follows the new red target against the current red.
TEST_F(BackgroundTest, SweepWithoutDirectionEndsAtOnceAndDrawsNewTargets) {
  bg_->backr = 100.0f;
  bg_->backtr = 100.0f;
  bg_->backstepr = 0.0f;
  bg_->backstepg = 0.0f;
  bg_->backstepb = 0.0f;
  bg_->backsgn = 0;
  bg_->backg = 10.0f;
  bg_->backb = 20.0f;
  SeedRandom(77);
  bg_->UpdateBackground(1);
  SeedRandom(77);
  const float tr = RandomFloat(255.0f, 0.0f);
  const float tg = RandomFloat(255.0f, 0.0f);
  const float tb = RandomFloat(255.0f, 0.0f);
  EXPECT_EQ(bg_->backtr, tr);
  EXPECT_EQ(bg_->backtg, tg);
  EXPECT_EQ(bg_->backtb, tb);
  EXPECT_EQ(bg_->backstepr, static_cast<float>((static_cast<double>(tr) - 100.0) / 5000.0));
  EXPECT_EQ(bg_->backstepg, static_cast<float>((static_cast<double>(tg) - 10.0) / 5000.0));
  EXPECT_EQ(bg_->backstepb, static_cast<float>((static_cast<double>(tb) - 20.0) / 5000.0));
  EXPECT_EQ(bg_->backsgn, tr > 100.0f ? 1 : (tr < 100.0f ? -1 : 0));
  EXPECT_EQ(bg_->backstep, 5000.0f);
}

TEST_F(BackgroundTest, DownwardSweepRunsUntilRedIsAtTheTarget) {
  // With sign -1 the sweep runs until red is at or below its target. Here red goes 200 to 150 to
  // exactly 100, and only then are new targets and steps drawn, red's in [0, 255).
  bg_->backr = 200.0f;
  bg_->backtr = 100.0f;
  bg_->backstepr = -50.0f;
  bg_->backsgn = -1;
  bg_->UpdateBackground(1);
  EXPECT_EQ(bg_->backr, 150.0f);
  EXPECT_EQ(bg_->backtr, 100.0f) << "still under way";
  EXPECT_EQ(bg_->backsgn, -1);
  bg_->UpdateBackground(1);
  EXPECT_EQ(bg_->backr, 100.0f);
  EXPECT_NE(bg_->backstepr, -50.0f) << "reached: new targets and steps";
  EXPECT_GE(bg_->backtr, 0.0f);
  EXPECT_LT(bg_->backtr, 255.0f);
}

TEST_F(BackgroundTest, DebrisWrapsBeforeItFalls) {
  struct Case {
    float y;
    float expected_y;
  };
  // The wrap looks at y before moving. Only y above 480 resets to 0 and then adds ys, so exactly
  // 480 moves on to 482.5 while 480.5 becomes 2.5.
  const Case cases[] = {{480.0f, 482.5f}, {480.5f, 2.5f}, {0.0f, 2.5f}, {479.0f, 481.5f}};
  for (const Case& c : cases) {
    Debris dot;
    dot.y = c.y;
    dot.ys = 2.5f;
    dot.Update(1);
    EXPECT_EQ(dot.y, c.expected_y) << "from " << c.y;
    dot.y = c.y;
    dot.Update(0);
    EXPECT_EQ(dot.y, c.y) << "animate 0 from " << c.y;
  }
}

TEST_F(BackgroundTest, StillFramesChangeNothing) {
  // In mode 0 nothing moves: not the angle, the colours, the dots or the trails. Even the rocket
  // trail at y 700 stays, as the count of 3 shows.
  bg_->CreateDebris();
  bg_->ResetBackgroundColors(64, 96, 180);
  bg_->bgang = 123.5f;
  bg_->bgangspeed = 2.25f;
  RocketTrail::CreateRocketTrail(300.0f, 700.0f);  // past the bottom: mode 0 keeps it
  RocketTrail::CreateRocketTrail(300.0f, 100.0f);
  SmokeTrail::CreateSmokeTrail(300.0f, -50.0f, 4.0f);
  vp_->mx = 10.0f;
  vp_->my = 20.0f;
  const Snapshot before = Take(*bg_);
  for (int frame = 0; frame < 50; ++frame) DrawBackground(*vp_, 0);
  EXPECT_TRUE(Take(*bg_) == before);
  EXPECT_EQ(Trail::list->size(), 3u);
}

TEST_F(BackgroundTest, HiddenBackdropStillDrawsExhaustAndCross) {
  bg_->CreateDebris();
  bg_->bgtoggle = 0;
  bg_->bgangspeed = 1.0f;
  const Snapshot before = Take(*bg_);
  auto exhaust = RocketTrail::CreateRocketTrail(300.0f, 100.0f);
  exhaust->ys = 4.0f;
  DrawBackground(*vp_, 1);
  EXPECT_EQ(CallsOf(DrawOp::kImage).size(), 0u);
  EXPECT_EQ(CallsOf(DrawOp::kRect).size(), 1u) << "the exhaust only, no dots";
  EXPECT_EQ(CallsOf(DrawOp::kLine).size(), 2u);
  EXPECT_EQ(exhaust->y, 104.0f) << "the exhaust still moves";
  // The exhaust has moved, so the trails are dropped from the comparison, which then covers only
  // the backdrop and its dots.
  Trail::list = nullptr;
  EXPECT_TRUE(Take(*bg_) == before) << "the backdrop and its dots stand still";
}

// The expected log holds 1 picture, 100 dots, 1 rocket exhaust (the smoke is skipped) and 2 cross
// lines, 104 calls in all. The tint is the colour times the fade, truncated: 100*0.57 gives 56,
// 96*0.5 gives 48 and 180*0.25 gives 45. Each dot's blue is 255*0.25 = 63.75, giving 63.
TEST_F(BackgroundTest, BackLayerDrawsPictureDotsExhaustThenCross) {
  bg_->CreateDebris();
  bg_->ResetBackgroundColors(100, 96, 180);
  bg_->bgang = 45.0f;
  fade_red = 0.57f;    // 56.99999... truncates to 56
  fade_green = 0.5f;
  fade_blue = 0.25f;
  fade_alpha = 0.75f;
  SmokeTrail::CreateSmokeTrail(50.0f, 50.0f, 4.0f);  // passed over
  auto exhaust = RocketTrail::CreateRocketTrail(320.0f, 100.0f);
  vp_->mx = 200.5f;
  vp_->my = 150.0f;
  DrawBackground(*vp_, 0);

  const auto& log = backend_->draw_log();
  ASSERT_EQ(log.size(), 1u + 100u + 1u + 2u);

  const DrawCall& picture = log[0];
  EXPECT_EQ(picture.op, DrawOp::kImage);
  EXPECT_EQ(picture.image, bg_->bg.get());
  EXPECT_EQ(picture.x, 320.0f);
  EXPECT_EQ(picture.y, 240.0f);
  EXPECT_EQ(picture.frame, 0);
  EXPECT_EQ(picture.state.blend, BLEND_SOLID);
  EXPECT_EQ(picture.state.alpha, 1.0f);
  EXPECT_EQ(picture.state.red, 56);
  EXPECT_EQ(picture.state.green, 48);
  EXPECT_EQ(picture.state.blue, 45);
  EXPECT_EQ(picture.state.rotation, 45.0f);
  EXPECT_EQ(picture.state.scale_x, 1.66375f);
  EXPECT_EQ(picture.state.scale_y, 1.66375f);

  for (std::size_t i = 0; i < 100; ++i) {
    const DrawCall& dot_call = log[1 + i];
    const Debris& dot = *bg_->debrisitem[i];
    ASSERT_EQ(dot_call.op, DrawOp::kRect) << i;
    EXPECT_EQ(dot_call.x, dot.x);
    EXPECT_EQ(dot_call.y, dot.y);
    EXPECT_EQ(dot_call.width, static_cast<float>(dot.size));
    EXPECT_EQ(dot_call.state.blend, BLEND_SOLID);
    EXPECT_EQ(dot_call.state.alpha, 1.0f);
    EXPECT_EQ(dot_call.state.rotation, 0.0f);
    EXPECT_EQ(dot_call.state.scale_x, 1.66375f) << "the dots keep the backdrop's scale";
    EXPECT_EQ(dot_call.state.red, static_cast<int>(dot.r * static_cast<double>(0.57f)));
    EXPECT_EQ(dot_call.state.green, static_cast<int>(dot.g * 0.5));
    EXPECT_EQ(dot_call.state.blue, 63);
  }

  const DrawCall& exhaust_call = log[101];
  EXPECT_EQ(exhaust_call.op, DrawOp::kRect);
  EXPECT_EQ(exhaust_call.x, exhaust->x);
  EXPECT_EQ(exhaust_call.y, exhaust->y);
  EXPECT_EQ(exhaust_call.state.blend, BLEND_ALPHA);
  EXPECT_EQ(exhaust_call.state.alpha, 0.75f);
  EXPECT_EQ(exhaust_call.state.scale_x, 1.0f);

  const DrawCall& across = log[102];
  const DrawCall& down = log[103];
  ASSERT_EQ(across.op, DrawOp::kLine);
  ASSERT_EQ(down.op, DrawOp::kLine);
  // The cross reaches 8 units on each side of the pointer: 200.5 - 8 = 192.5 across and 150 - 8 =
  // 142 down.
  EXPECT_EQ(across.x, 192.5f);
  EXPECT_EQ(across.y, 150.0f);
  EXPECT_EQ(across.x2, 208.5f);
  EXPECT_EQ(across.y2, 150.0f);
  EXPECT_EQ(down.x, 200.5f);
  EXPECT_EQ(down.y, 142.0f);
  EXPECT_EQ(down.x2, 200.5f);
  EXPECT_EQ(down.y2, 158.0f);
  for (const DrawCall* line : {&across, &down}) {
    EXPECT_TRUE(line->draw_last_pixel);
    EXPECT_EQ(line->state.red, 255) << "white whatever the fade";
    EXPECT_EQ(line->state.green, 255);
    EXPECT_EQ(line->state.blue, 255);
    EXPECT_EQ(line->state.alpha, 1.0f);
    EXPECT_EQ(line->state.blend, BLEND_SOLID);
    EXPECT_EQ(line->state.rotation, 0.0f);
    EXPECT_EQ(line->state.scale_x, 1.0f);
  }
}

TEST_F(BackgroundTest, AnimatedFrameMovesDotsAndCullsExhaust) {
  // In mode 1 the rocket trail at y 600 is culled while the one at 100 stays. The smoke trail is
  // neither moved nor culled here. Dot 0 falls by its own ys, added in double and rounded to
  // float.
  bg_->CreateDebris();
  auto leaving = RocketTrail::CreateRocketTrail(320.0f, 600.0f);
  auto staying = RocketTrail::CreateRocketTrail(320.0f, 100.0f);
  auto smoke = SmokeTrail::CreateSmokeTrail(320.0f, -100.0f, 4.0f);
  const float dot_y = bg_->debrisitem[0]->y;
  const float dot_ys = bg_->debrisitem[0]->ys;
  const float smoke_y = smoke->y;
  DrawBackground(*vp_, 1);
  EXPECT_FALSE(leaving->InList());
  EXPECT_TRUE(staying->InList());
  EXPECT_TRUE(smoke->InList()) << "smoke is not the back layer's";
  EXPECT_EQ(smoke->y, smoke_y);
  EXPECT_EQ(bg_->debrisitem[0]->y, static_cast<float>(static_cast<double>(dot_y) + dot_ys));
}

}  // namespace
