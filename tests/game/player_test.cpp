// player_test.cpp -- the player's rocket on the headless backend: placing and
// the fly-in, steering and exhaust, damage, the flash across the clock's
// wrap, smoke, drawing, the level-end launch and the game-over tumble.
#include "game/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/controls.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/platform.h"

namespace {

using platform::DrawCall;
using platform::DrawOp;

// Each test has the rocket image loaded and every fade at 1, so colours and alpha are drawn
// unscaled. The clock is set to 100000 and the game to STATE_PLAYING.
class PlayerTest : public game_test::GameRecordTest {
 protected:
  void SetUp() override {
    GameRecordTest::SetUp();
    img_boing = LoadImage("incbin::gfx/boing.png", -1);
    ASSERT_NE(img_boing, nullptr);
    fade_alpha = 1.0f;
    fade_red = 1.0f;
    fade_green = 1.0f;
    fade_blue = 1.0f;
    shadow_fade = 1.0f;
    backend_->SetTime(100000);
    game_state = STATE_PLAYING;
  }

  // A rocket at rest at (x, y), the control on it so that steering keeps it there.
  Rocket& RocketAt(float x, float y) {
    // Create stores the new rocket in vp_->player, replacing any earlier one. The reference
    // returned is that rocket, moved to (x, y).
    Rocket::Create(0, 0, img_boing, *vp_);
    vp_->player->x = x;
    vp_->player->y = y;
    vp_->mx = x;
    vp_->my = y;
    return *vp_->player;
  }

  // The rocket's own image in the last drawn frame (after its shadow).
  DrawCall LastRocketImage() const {
    // kImage calls are kept in draw order, so the last one is the rocket's body. With none, a
    // failure is recorded and an empty DrawCall is returned.
    const auto images = CallsOf(DrawOp::kImage);
    EXPECT_FALSE(images.empty());
    return images.empty() ? DrawCall{} : images.back();
  }
};

template <class Kind>
std::vector<Kind*> TrailsOf() {
  // Collects the particles of one type from Trail::list in list order. The replays below match
  // that order against the random draws.
  std::vector<Kind*> found;
  Walk(Trail::list, [&found](Trail& trail) {
    if (auto* kind = dynamic_cast<Kind*>(&trail)) found.push_back(kind);
  });
  return found;
}

// Trail::list is null until a particle is made, and the count covers every kind of trail.
std::size_t TrailCount() { return Trail::list ? Trail::list->size() : 0; }

// --- creation and placing ---------------------------------------------------------

TEST_F(PlayerTest, CreateGivesTheDefaultsAndTheContactSize) {
  // Create sets scale 0.2, full shields, no damage and an opaque white tint, and makes itself
  // vp_->player.
  auto rocket = Rocket::Create(12, 34, img_boing, *vp_);
  EXPECT_EQ(vp_->player, rocket);
  EXPECT_EQ(rocket->x, 12.0f);
  EXPECT_EQ(rocket->y, 34.0f);
  EXPECT_EQ(rocket->width, 51);  // 256 at 0.2, truncated
  EXPECT_EQ(rocket->height, 51);
  EXPECT_EQ(rocket->shields, 100.0f);
  EXPECT_EQ(rocket->score, 0);
  EXPECT_EQ(rocket->damaged, 0);
  EXPECT_EQ(rocket->scale, 0.2f);
  EXPECT_EQ(rocket->angdir, 1.0f);
  EXPECT_EQ(rocket->alpha, 1.0f);
  EXPECT_EQ(rocket->alphadir, 0);
  EXPECT_EQ(rocket->r, 255.0f);
  EXPECT_EQ(rocket->g, 255.0f);
  EXPECT_EQ(rocket->b, 255.0f);

  // A second Create makes a new rocket and replaces the first in vp_->player.
  auto second = Rocket::Create(1, 2, img_boing, *vp_);
  EXPECT_EQ(vp_->player, second);
  EXPECT_NE(second, rocket);
}

struct PlaceCase {
  // The display size to open; the window's own size opens nothing new.
  int display_width;
  int display_height;
};

class PlaceOnDisplayTest : public PlayerTest, public ::testing::WithParamInterface<PlaceCase> {};

// The bar offsets are added to the pointer and taken off again by VMouseX/Y:
// within one display pixel the game position reads back, bars or none.
TEST_P(PlaceOnDisplayTest, MouseStartAndFlyInTargetReadBack) {
  const PlaceCase c = GetParam();
  if (c.display_width != window_width) {
    OpenGraphics(c.display_width, c.display_height, 32, 60, nullptr);
    SetVirtualGraphics(640, 480, 0);
  }
  // One display pixel measured in virtual units. A pointer can sit only on whole pixels, so this
  // is the tolerance.
  const float pixel = 1.0f / VirtualGfx::VG->vscale;
  controller_mode = 1;
  // In mouse mode PlacePlayer puts the pointer on the start point (320, 479) and the rocket on the
  // control position read back from it.
  PlacePlayer(*vp_);
  ASSERT_TRUE(vp_->player);
  const Rocket& rocket = *vp_->player;
  // The pointer lands on the nearest whole pixel: within half of one.
  EXPECT_NEAR(vp_->mx, 320.0f, pixel / 2.0f);
  EXPECT_NEAR(vp_->my, 479.0f, pixel / 2.0f);
  EXPECT_EQ(rocket.x, vp_->mx);  // not truncated
  EXPECT_EQ(rocket.y, vp_->my);

  // After one read of the controls, the control position has moved to the fly-in target.
  ReadController(*vp_, 0);
  EXPECT_NEAR(vp_->mx, 320.0f, pixel);
  EXPECT_NEAR(vp_->my, 378.0f, pixel);  // 480 - 2 * 51
}

INSTANTIATE_TEST_SUITE_P(Displays, PlaceOnDisplayTest,
                         ::testing::Values(PlaceCase{1024, 768},    // no bars
                                           PlaceCase{1920, 1080},   // bars at the sides
                                           PlaceCase{1280, 1024}));  // bars above and below

TEST_F(PlayerTest, PadStartLeavesThePointerAlone) {
  // In pad mode the control position is set straight to the fly-in target, so the pointer never
  // warps.
  controller_mode = 2;
  const int warps = backend_->warps();
  PlacePlayer(*vp_);
  ASSERT_TRUE(vp_->player);
  EXPECT_EQ(vp_->player->x, 320.0f);
  EXPECT_EQ(vp_->player->y, 479.0f);
  EXPECT_EQ(vp_->mx, 320.0f);
  EXPECT_EQ(vp_->my, 378.0f);
  EXPECT_EQ(backend_->warps(), warps);
}

// A second PlacePlayer keeps the same rocket with its shields, score, damage stamp and pulse. It
// sets the tint back to white, x back to 320 and launch_step to 0.
TEST_F(PlayerTest, LaterLevelStartsKeepTheRocketAndTintItWhite) {
  controller_mode = 2;
  PlacePlayer(*vp_);
  auto rocket = vp_->player;
  rocket->shields = 42.0f;
  rocket->score = 1234;
  rocket->damaged = 99000;
  rocket->alpha = 0.3f;
  rocket->alphadir = 1;
  rocket->r = 255.0f;
  rocket->g = 0.0f;
  rocket->b = 0.0f;
  rocket->x = 10.0f;
  vp_->launch_step = 7;
  PlacePlayer(*vp_);
  EXPECT_EQ(vp_->player, rocket);
  EXPECT_EQ(rocket->shields, 42.0f);
  EXPECT_EQ(rocket->score, 1234);
  EXPECT_EQ(rocket->damaged, 99000);
  EXPECT_EQ(rocket->alpha, 0.3f);
  EXPECT_EQ(rocket->alphadir, 1);
  EXPECT_EQ(rocket->g, 255.0f);
  EXPECT_EQ(rocket->b, 255.0f);
  EXPECT_EQ(rocket->x, 320.0f);
  EXPECT_EQ(vp_->launch_step, 0);
}

// --- steering and exhaust -----------------------------------------------------------

TEST_F(PlayerTest, SteeringCoversATwelfthOfTheGap) {
  // Going from (320, 479) toward the control at (200, 378), each speed is a twelfth of the gap: xs
  // = -120 / 12 = -10 and ys = -101 / 12. Each speed is added to the position once.
  Rocket& rocket = RocketAt(320.0f, 479.0f);
  vp_->mx = 200.0f;
  vp_->my = 378.0f;
  vp_->vy = 5.0f;  // no exhaust
  MovePlayer(*vp_);
  EXPECT_FLOAT_EQ(rocket.xs, -10.0f);
  EXPECT_FLOAT_EQ(rocket.ys, -101.0f / 12.0f);
  EXPECT_FLOAT_EQ(rocket.x, 310.0f);
  EXPECT_FLOAT_EQ(rocket.y, 479.0f - 101.0f / 12.0f);
}

struct ExhaustCase {
  // vy is the control's vertical speed before the move, and vy_after is what MovePlayer leaves in
  // it.
  float vy;
  float y;  // the rocket's, unchanged by the move
  float vy_after;
  std::size_t particles;
};

class ExhaustTest : public PlayerTest, public ::testing::WithParamInterface<ExhaustCase> {};

TEST_P(ExhaustTest, CountAndRewriteOfTheControlSpeed) {
  const ExhaustCase c = GetParam();
  RocketAt(300.0f, c.y);
  vp_->vy = c.vy;
  MovePlayer(*vp_);
  EXPECT_EQ(vp_->vy, c.vy_after);
  EXPECT_EQ(TrailCount(), c.particles);
}

// While y is above 0 and vy is under 4, vy becomes half its size and the exhaust count is its
// whole part plus one. So -7 gives 3.5 and 4 particles, and 0 gives 0 and 1 particle. At vy 4 or
// more, or at y 0 or less, vy is kept and nothing is made.
INSTANTIATE_TEST_SUITE_P(
    Speeds, ExhaustTest,
    ::testing::Values(ExhaustCase{0.0f, 300.0f, 0.0f, 1}, ExhaustCase{-7.0f, 300.0f, 3.5f, 4},
                      ExhaustCase{3.9f, 300.0f, 1.95f, 2}, ExhaustCase{-100.0f, 300.0f, 50.0f, 51},
                      ExhaustCase{4.0f, 300.0f, 4.0f, 0}, ExhaustCase{9.0f, 300.0f, 9.0f, 0},
                      ExhaustCase{-7.0f, 0.0f, -7.0f, 0},      // at the top edge
                      ExhaustCase{-7.0f, -20.0f, -7.0f, 0},    // above it
                      ExhaustCase{-7.0f, 0.001f, 3.5f, 4}));  // just inside

TEST_F(PlayerTest, ExhaustDrawsEachXBeforeItsParticle) {
  RocketAt(300.0f, 200.0f);
  vp_->vy = -5.0f;  // 2.5: three particles
  // A fixed seed lets the same draws be replayed below.
  SeedRandom(2024);
  MovePlayer(*vp_);
  // The draw that follows the move; matching it after the replay proves the replay used the same
  // number of draws.
  const int after = RandomInt(0, 1000000);
  const auto trails = TrailsOf<RocketTrail>();
  ASSERT_EQ(trails.size(), 3u);

  SeedRandom(2024);
  // For each particle: an x within 4 of the rocket, a size from 2 to 8 whose integer half is taken
  // off x, a sideways and a downward speed, then a draw for the colour.
  for (const RocketTrail* trail : trails) {
    const float x = RandomFloat(296.0f, 304.0f);
    const int size = RandomInt(2, 8);
    EXPECT_EQ(trail->size, size);
    EXPECT_EQ(trail->x, x - static_cast<float>(size / 2));
    EXPECT_EQ(trail->y, 217.5f);  // 17.5 below the centre
    EXPECT_EQ(trail->xs, RandomFloat(-0.5f, 0.5f));
    EXPECT_EQ(trail->ys, RandomFloat(2.0f, 12.0f));
    RandomInt(0, 3);  // its colour
  }
  EXPECT_EQ(RandomInt(0, 1000000), after) << "no other draw";
}

// --- damage and the flash -----------------------------------------------------------

TEST_F(PlayerTest, DamageStampsTheClockAndStopsAtZero) {
  // Shields stop at 0 when the damage exceeds them (20 - 25), and even a zero amount stamps the
  // time.
  struct Case {
    float shields;
    float amount;
    float left;
  };
  const Case cases[] = {{100.0f, 30.0f, 70.0f}, {20.0f, 25.0f, 0.0f}, {10.0f, 10.0f, 0.0f},
                        {0.0f, 5.0f, 0.0f}, {50.0f, 0.0f, 50.0f}};
  int now = 5000;
  for (const Case& c : cases) {
    Rocket& rocket = RocketAt(100.0f, 100.0f);
    rocket.shields = c.shields;
    // A new time for each case shows that damaged is stamped with the clock at the hit.
    backend_->SetTime(static_cast<std::uint32_t>(++now));
    DamagePlayer(*vp_, c.amount);
    EXPECT_EQ(rocket.shields, c.left) << c.shields << " - " << c.amount;
    EXPECT_EQ(rocket.damaged, now);
  }
}

// The colour the rocket shows, drawn at `now`.
DrawCall DrawAt(platform::HeadlessBackend& backend, VarPack& vp, std::uint32_t now) {
  backend.ClearDrawLog();
  backend.SetTime(now);
  DrawPlayer(vp);
  const auto& log = backend.draw_log();
  // The last call is the body's image, drawn after its shadow. When nothing was drawn, an empty
  // call is returned.
  return log.empty() ? DrawCall{} : log.back();
}

// Red checks only red 255 and green 0.
bool Red(const DrawCall& call) { return call.state.red == 255 && call.state.green == 0; }
bool White(const DrawCall& call) {
  return call.state.red == 255 && call.state.green == 255 && call.state.blue == 255;
}

// A rocket with damaged 0 is never in the flash, even when the clock itself is within 1000 of 0.
TEST_F(PlayerTest, NeverHitRocketStaysWhiteEarlyInTheRun) {
  for (std::uint32_t now : {0u, 1u, 500u, 1000u, 1001u}) {
    RocketAt(320.0f, 479.0f);
    const DrawCall call = DrawAt(*backend_, *vp_, now);
    EXPECT_TRUE(White(call)) << "at " << now;
    EXPECT_EQ(call.state.alpha, 1.0f) << "at " << now;
    EXPECT_EQ(vp_->resetdamage, 0);
  }
}

// With resetdamage left at 1 and no damage on the new rocket, the draw clears resetdamage, stays
// white and leaves damaged at 0.
TEST_F(PlayerTest, FreshRocketMeetingALeftoverFlashGoesQuiet) {
  vp_->resetdamage = 1;
  Rocket& rocket = RocketAt(320.0f, 479.0f);
  const DrawCall call = DrawAt(*backend_, *vp_, 300);
  EXPECT_TRUE(White(call));
  EXPECT_EQ(vp_->resetdamage, 0);
  EXPECT_EQ(rocket.damaged, 0);
}

struct FlashEndCase {
  float shields;
  bool ends;
};

class FlashEndTest : public PlayerTest, public ::testing::WithParamInterface<FlashEndCase> {};

// Shields are set 5 above the case, so the hit leaves exactly the case's value. The hit at 20000
// shows red through 21000. At 21001 the flash ends only above 10 shields, clearing damaged and
// resetdamage. At 10 or below, damaged is stamped again with 21001 and the flash runs on.
TEST_P(FlashEndTest, EndsAboveTenShieldsOnlyAfterItsSecond) {
  const FlashEndCase c = GetParam();
  Rocket& rocket = RocketAt(320.0f, 300.0f);
  rocket.shields = c.shields + 5.0f;
  backend_->SetTime(20000);
  DamagePlayer(*vp_, 5.0f);
  for (std::uint32_t now = 20000; now <= 21000; now += 100) {
    ASSERT_TRUE(Red(DrawAt(*backend_, *vp_, now))) << "at " << now;
  }
  const DrawCall after = DrawAt(*backend_, *vp_, 21001);
  if (c.ends) {
    EXPECT_TRUE(White(after));
    EXPECT_EQ(after.state.alpha, 1.0f);
    EXPECT_EQ(rocket.damaged, 0);
    EXPECT_EQ(vp_->resetdamage, 0);
    EXPECT_TRUE(White(DrawAt(*backend_, *vp_, 21500)));
  } else {
    EXPECT_EQ(rocket.damaged, 21001);
    EXPECT_EQ(vp_->resetdamage, 1);
    for (std::uint32_t now = 21100; now <= 30000; now += 100) {
      ASSERT_TRUE(Red(DrawAt(*backend_, *vp_, now))) << "at " << now;
    }
  }
}

// 10 and 0 keep flashing, while 10.5 and 95 end.
INSTANTIATE_TEST_SUITE_P(Shields, FlashEndTest,
                         ::testing::Values(FlashEndCase{10.0f, false}, FlashEndCase{0.0f, false},
                                           FlashEndCase{10.5f, true}, FlashEndCase{95.0f, true}));

// damaged just below 2^31, the clock just above: the flash runs on a
// difference, as if the sum had not overflowed.
TEST_F(PlayerTest, FlashTimesAcrossTheClockSignBoundary) {
  struct Case {
    std::uint32_t damaged_at;
    std::uint32_t now;
    bool red;
  };
  const std::uint32_t half = 1u << 31;
  // Each pair is 1000 or 1001 ms apart across the sign or wrap boundary. For example, 0xFFFFFF00
  // to 0x2E8 is 256 + 744 = 1000 ms.
  const Case cases[] = {
      {half - 500, half + 400, true},    // 900 ms on
      {half - 500, half + 500, true},    // exactly 1000
      {half - 500, half + 501, false},   // 1001
      {half - 1, half + 999, true},
      {half - 1, half + 1000, false},
      {0xFFFFFF00u, 0x000002E8u, true},  // the unsigned wrap: 1000 ms on
      {0xFFFFFF00u, 0x000002E9u, false},
  };
  for (const Case& c : cases) {
    Rocket& rocket = RocketAt(320.0f, 300.0f);
    vp_->resetdamage = 1;  // as after a drawn frame of the flash
    backend_->SetTime(c.damaged_at);
    DamagePlayer(*vp_, 1.0f);
    const DrawCall call = DrawAt(*backend_, *vp_, c.now);
    EXPECT_EQ(Red(call), c.red) << c.damaged_at << " to " << c.now;
    // With 99 shields left, the flash ends by clearing damaged, so a zero damaged must go with a
    // white draw.
    EXPECT_EQ(rocket.damaged == 0, !c.red) << c.damaged_at << " to " << c.now;
  }
}

// Each DrawPlayer during the flash moves the pulse one step of 0.095, kept between 0.1 and 1. It
// falls from 1 to 0.1 at frame 10 and rises back to 1 at frame 20, so the pattern repeats every 20
// draws.
TEST_F(PlayerTest, PulseRepeatsEveryTwentyDrawnFrames) {
  Rocket& rocket = RocketAt(320.0f, 300.0f);
  DamagePlayer(*vp_, 1.0f);  // alphadir 0: held at 1 in the first frame
  std::vector<float> alphas;
  for (int frame = 0; frame < 41; ++frame) {
    DrawPlayer(*vp_);
    alphas.push_back(rocket.alpha);
  }
  const struct {
    int frame;
    float alpha;
  } expected[] = {{0, 1.0f},    {1, 0.905f},  {2, 0.81f},   {9, 0.145f}, {10, 0.1f},
                  {11, 0.195f}, {19, 0.955f}, {20, 1.0f},   {21, 0.905f}, {30, 0.1f},
                  {40, 1.0f}};
  for (const auto& e : expected) {
    EXPECT_NEAR(alphas[static_cast<std::size_t>(e.frame)], e.alpha, 1e-5f) << "frame " << e.frame;
  }
  for (std::size_t frame = 0; frame + 20 < alphas.size(); ++frame) {
    EXPECT_NEAR(alphas[frame + 20], alphas[frame], 1e-5f) << "frame " << frame;
  }
  // The last of the 41 draws, frame 40, is at the top of the pulse.
  EXPECT_NEAR(LastRocketImage().state.alpha, 1.0f, 1e-6f);
}

TEST_F(PlayerTest, FirstStepAfterQuietFollowsTheLastDirection) {
  struct Case {
    int alphadir;
    float first;
    float second;
  };
  // With alphadir -1 the first draw already steps down. With 1 or 0 the alpha stays at 1 for one
  // draw before turning down.
  const Case cases[] = {{-1, 0.905f, 0.81f}, {1, 1.0f, 0.905f}, {0, 1.0f, 0.905f}};
  for (const Case& c : cases) {
    Rocket& rocket = RocketAt(320.0f, 300.0f);
    rocket.alphadir = c.alphadir;
    DamagePlayer(*vp_, 1.0f);
    DrawPlayer(*vp_);
    EXPECT_NEAR(rocket.alpha, c.first, 1e-6f) << "alphadir " << c.alphadir;
    DrawPlayer(*vp_);
    EXPECT_NEAR(rocket.alpha, c.second, 1e-6f) << "alphadir " << c.alphadir;
  }
}

// In STATE_LEVELUP, DrawPlayer draws nothing and does not step the pulse, so alpha, tint and
// resetdamage stay as the hit left them.
TEST_F(PlayerTest, LevelUpDrawsNothingAndChangesNothing) {
  Rocket& rocket = RocketAt(320.0f, 300.0f);
  DamagePlayer(*vp_, 1.0f);
  game_state = STATE_LEVELUP;
  backend_->ClearDrawLog();
  DrawPlayer(*vp_);
  EXPECT_TRUE(backend_->draw_log().empty());
  EXPECT_EQ(rocket.alpha, 1.0f);
  EXPECT_EQ(rocket.g, 255.0f);
  EXPECT_EQ(vp_->resetdamage, 0);
}

// --- drawing ------------------------------------------------------------------------

TEST_F(PlayerTest, DrawsTheShadowEightRightAndDownThenTheRocket) {
  // The shadow comes first, black, at (108, 208). The body follows at (100, 200) with its tint
  // scaled by the fades: green 255 * 0.5 = 127.5 becomes 127, and alpha 0.5 * 0.8 = 0.4. Both
  // images share the image, frame, blend, rotation and scale.
  Rocket& rocket = RocketAt(100.0f, 200.0f);
  rocket.scale = 0.15f;
  rocket.ang = 30.0f;
  rocket.alpha = 0.5f;
  rocket.r = 200.0f;
  shadow_fade = 0.5f;
  fade_alpha = 0.8f;
  fade_red = 0.57f;  // 113.99999...: 113
  fade_green = 0.5f;
  backend_->ClearDrawLog();
  rocket.Draw();
  const auto images = CallsOf(DrawOp::kImage);
  ASSERT_EQ(images.size(), 2u);
  const DrawCall& shadow = images[0];
  EXPECT_EQ(shadow.x, 108.0f);
  EXPECT_EQ(shadow.y, 208.0f);
  EXPECT_EQ(shadow.state.red, 0);
  EXPECT_EQ(shadow.state.green, 0);
  EXPECT_EQ(shadow.state.blue, 0);
  EXPECT_FLOAT_EQ(shadow.state.alpha, 0.1f);
  const DrawCall& body = images[1];
  EXPECT_EQ(body.x, 100.0f);
  EXPECT_EQ(body.y, 200.0f);
  EXPECT_EQ(body.state.red, 113);
  EXPECT_EQ(body.state.green, 127);
  EXPECT_EQ(body.state.blue, 255);
  EXPECT_FLOAT_EQ(body.state.alpha, 0.4f);
  for (const DrawCall& call : images) {
    EXPECT_EQ(call.image, img_boing.get());
    EXPECT_EQ(call.frame, 0);
    EXPECT_EQ(call.state.blend, BLEND_ALPHA);
    EXPECT_EQ(call.state.rotation, 30.0f);
    EXPECT_EQ(call.state.scale_x, 0.15f);
    EXPECT_EQ(call.state.scale_y, 0.15f);
  }

  // With shadows off, only the body is drawn, at the rocket's own position.
  shadows_on = 0;
  backend_->ClearDrawLog();
  rocket.Draw();
  ASSERT_EQ(CallsOf(DrawOp::kImage).size(), 1u);
  EXPECT_EQ(CallsOf(DrawOp::kImage)[0].x, 100.0f);
}

TEST_F(PlayerTest, ScoreCountsPastTheThirtyTwoBitLimit) {
  // 2147483600 + 300 passes the 32-bit limit of 2147483647, and both the score and the HUD text
  // keep the full value.
  Rocket& rocket = RocketAt(320.0f, 300.0f);
  rocket.score = 2147483600;
  for (int hit = 0; hit < 3; ++hit) rocket.score += 100;
  EXPECT_EQ(rocket.score, INT64_C(2147483900));
  DrawHUD(*vp_);
  EXPECT_FALSE(TextCalls("Score: 2147483900").empty());
}

// --- smoke ----------------------------------------------------------------------------

struct SmokeCase {
  // per_smoking_frame particles are made in each frame where the chance comes up. w bounds their
  // size and their sideways spread.
  float shields;
  int per_smoking_frame;
  float w;
};

class SmokeTest : public PlayerTest, public ::testing::WithParamInterface<SmokeCase> {};

// Over many frames with a fixed seed: one chance draw per frame, then the
// particles, each drawing its x offset before its own draws.
TEST_P(SmokeTest, ChanceAndCountReplayWithAFixedSeed) {
  const SmokeCase c = GetParam();
  constexpr int kFrames = 1000;
  Rocket& rocket = RocketAt(300.0f, 200.0f);
  rocket.shields = c.shields;
  SeedRandom(77);
  for (int frame = 0; frame < kFrames; ++frame) EmitDamageSmoke(*vp_);
  const int after = RandomInt(0, 1000000);
  const auto smoke = TrailsOf<SmokeTrail>();

  SeedRandom(77);
  int smoking_frames = 0;
  std::size_t made = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    // The chance draw is a float from 100 toward 0, and the frame smokes only when it lands above
    // the shields.
    if (!(RandomFloat(100.0f, 0.0f) > c.shields)) continue;
    ++smoking_frames;
    for (int i = 0; i < c.per_smoking_frame; ++i, ++made) {
      ASSERT_LT(made, smoke.size());
      const SmokeTrail& particle = *smoke[made];
      const int offset = RandomInt(-8, 8);
      const int size = RandomInt(1, static_cast<int>(c.w));
      EXPECT_EQ(particle.size, size);
      // The integer half of the size is taken off x, as in the exhaust.
      EXPECT_EQ(particle.x, 300.0f + static_cast<float>(offset) - static_cast<float>(size / 2));
      EXPECT_EQ(particle.y, 225.0f);  // integer half of 51
      const auto spread = static_cast<float>(static_cast<double>(c.w) * 0.05);
      EXPECT_EQ(particle.xs, RandomFloat(-spread, spread));
      EXPECT_EQ(particle.ys, RandomFloat(-2.0f, -2.5f));
      const int grey = RandomInt(0, 96);
      EXPECT_EQ(particle.r, grey);
      EXPECT_EQ(particle.g, grey);
      EXPECT_EQ(particle.b, grey);
    }
  }
  EXPECT_EQ(made, smoke.size());
  EXPECT_EQ(RandomInt(0, 1000000), after) << "the same number of draws";
  // The chance is (100 - shields) in 100.
  EXPECT_NEAR(smoking_frames, (100.0 - c.shields) * kFrames / 100.0, 0.06 * kFrames);
}

INSTANTIATE_TEST_SUITE_P(Shields, SmokeTest,
                         ::testing::Values(SmokeCase{100.0f, 0, 0.0f}, SmokeCase{80.0f, 0, 0.0f},
                                           SmokeCase{58.0f, 0, 1.92f},
                                           SmokeCase{57.0f, 1, 2.08f},
                                           SmokeCase{45.0f, 2, 4.0f}, SmokeCase{20.0f, 4, 8.0f},
                                           SmokeCase{0.0f, 4, 8.0f}));

// Each case runs frames until smoke appears, at most 200. It checks that every particle's size is
// from 1 to the whole part of w and that its sideways speed is within 5% of w.
TEST_F(PlayerTest, SmokeWidthFollowsTheShields) {
  struct Case {
    float shields;
    float w;
  };
  const Case cases[] = {{57.0f, 2.08f}, {40.0f, 4.8f}, {20.0f, 8.0f}, {5.0f, 8.0f}};
  for (const Case& c : cases) {
    // Clears the particles that the earlier case left.
    Trail::list.reset();
    Rocket& rocket = RocketAt(300.0f, 200.0f);
    rocket.shields = c.shields;
    for (int frame = 0; frame < 200 && TrailCount() == 0; ++frame) EmitDamageSmoke(*vp_);
    const auto smoke = TrailsOf<SmokeTrail>();
    ASSERT_FALSE(smoke.empty()) << c.shields;
    const float spread = c.w * 0.05f;
    for (const SmokeTrail* particle : smoke) {
      EXPECT_GE(particle->size, 1);
      EXPECT_LE(particle->size, static_cast<int>(c.w)) << c.shields;
      EXPECT_GE(particle->xs, -spread - 1e-6f);
      EXPECT_LT(particle->xs, spread + 1e-6f);
    }
  }
}

// --- the level-end launch -------------------------------------------------------------

TEST_F(PlayerTest, LaunchFromRestEndsInTheEightiethFrame) {
  // The rocket starts at rest on the launch point (320, 429). The state reaches
  // STATE_LEVELCOMPLETE only on the 80th call, with the rocket above the top at y -57 and ys -12.
  game_state = STATE_LEVELCOMPLETEANIM;
  Rocket& rocket = RocketAt(320.0f, 429.0f);
  rocket.ys = 0.0f;
  vp_->vy = 0.0f;
  for (int frame = 1; frame < 80; ++frame) {
    LaunchPlayer(*vp_);
    ASSERT_EQ(game_state, STATE_LEVELCOMPLETEANIM) << "frame " << frame;
  }
  EXPECT_EQ(rocket.x, 320.0f);
  LaunchPlayer(*vp_);
  EXPECT_EQ(game_state, STATE_LEVELCOMPLETE);
  EXPECT_NEAR(rocket.y, -57.0f, 0.01f);
  EXPECT_NEAR(rocket.ys, -12.0f, 1e-4f);
}

TEST_F(PlayerTest, LinedUpOnlyStrictlyInsideTheWindow) {
  struct Case {
    float x;
    float y;
    bool lined_up;
  };
  // The window runs from 315 to 325 across and from 424 to 434 down, and its edges count as
  // outside. A lined-up rocket lifts off with 0.15 more upward speed (-2 becomes -2.15). Any other
  // rocket eases a 25th of the way to (320, 429).
  const Case cases[] = {{315.0f, 429.0f, false}, {325.0f, 429.0f, false},
                        {320.0f, 424.0f, false}, {320.0f, 434.0f, false},
                        {315.5f, 424.5f, true},  {324.5f, 433.5f, true},
                        {100.0f, 100.0f, false}};
  for (const Case& c : cases) {
    Rocket& rocket = RocketAt(c.x, c.y);
    rocket.ys = -2.0f;
    vp_->launch_step = 0;
    vp_->vy = 10.0f;
    LaunchPlayer(*vp_);
    EXPECT_EQ(vp_->launch_step, c.lined_up ? 1 : 0) << c.x << ", " << c.y;
    if (c.lined_up) {  // lifts off from the last step's speed
      EXPECT_FLOAT_EQ(rocket.ys, -2.15f);
      EXPECT_EQ(rocket.x, c.x);
      EXPECT_FLOAT_EQ(rocket.y, c.y - 2.15f);
    } else {  // eases toward (320, 429) by a 25th
      EXPECT_FLOAT_EQ(rocket.xs, (320.0f - c.x) / 25.0f);
      EXPECT_FLOAT_EQ(rocket.y, c.y + (429.0f - c.y) / 25.0f);
    }
  }
}

// Two calls on the launch point count launch_step up to 2.
TEST_F(PlayerTest, LaunchKeepsCountingFramesInTheWindow) {
  RocketAt(320.0f, 429.0f);
  vp_->launch_step = 0;
  LaunchPlayer(*vp_);
  LaunchPlayer(*vp_);
  EXPECT_EQ(vp_->launch_step, 2);
}

TEST_F(PlayerTest, LaunchExhaustByHeight) {
  struct Case {
    float y;  // after this frame's move
    float vy;
    std::size_t particles;
  };
  // The count depends on the new y: 4 at 350 or more, 3 from 200, 2 from 50, 1 above 0, and none
  // at 0 or less. A vy of 4 or more also stops the exhaust. When particles are made, vy becomes (y
  // + 100) / 150, for example 400 / 150 at y 300.
  const Case cases[] = {{400.0f, 0.0f, 4}, {350.0f, 0.0f, 4}, {349.0f, 0.0f, 3}, {200.0f, 0.0f, 3},
                        {199.0f, 0.0f, 2}, {50.0f, 0.0f, 2},  {49.0f, 0.0f, 1},  {0.5f, 0.0f, 1},
                        {0.0f, 0.0f, 0},   {-30.0f, 0.0f, 0}, {300.0f, 4.0f, 0}, {300.0f, 3.9f, 3}};
  // From ys 0.15 the lift-off leaves a speed far below a unit's rounding.
  const auto step = static_cast<float>(0.15f - 3.0 * gravity);
  for (const Case& c : cases) {
    Trail::list.reset();
    // Placed so that one frame's move lands exactly on c.y.
    Rocket& rocket = RocketAt(100.0f, c.y - step);  // out of the window: not counted
    vp_->launch_step = 1;                           // lifting off
    rocket.ys = 0.15f;
    vp_->vy = c.vy;
    LaunchPlayer(*vp_);
    ASSERT_EQ(rocket.y, c.y);
    EXPECT_EQ(TrailCount(), c.particles) << "y " << c.y << " vy " << c.vy;
    const float vy = c.particles == 0 ? c.vy : static_cast<float>((c.y + 100.0) / 150.0);
    EXPECT_EQ(vp_->vy, vy) << "y " << c.y << " vy " << c.vy;
    for (const RocketTrail* trail : TrailsOf<RocketTrail>()) {
      EXPECT_EQ(trail->y, c.y + 17.5f);
    }
  }
}

// The exhaust burns from the launch's first frame, while the rocket still
// eases to the launch point, by the same rule as in the lift-off.
TEST_F(PlayerTest, LaunchExhaustAlsoWhileEasingToTheLaunchPoint) {
  struct Case {
    float x, y;  // before the frame; the target is (320, 429)
    std::size_t particles;
  };
  // The eased y decides the count. From (100, 300), y becomes 300 + 129 / 25 = 305.16, giving 3.
  // From (320, -60), y only reaches -40.44, giving none.
  const Case cases[] = {{100.0f, 300.0f, 3}, {500.0f, 100.0f, 2}, {320.0f, 470.0f, 4},
                        {320.0f, -60.0f, 0}};
  for (const Case& c : cases) {
    Trail::list.reset();
    Rocket& rocket = RocketAt(c.x, c.y);
    vp_->launch_step = 0;
    vp_->vy = 0.0f;
    LaunchPlayer(*vp_);
    ASSERT_EQ(vp_->launch_step, 0) << "still easing from " << c.x << ", " << c.y;
    EXPECT_FLOAT_EQ(rocket.y, c.y + (429.0f - c.y) / 25.0f);
    EXPECT_EQ(TrailCount(), c.particles) << "from " << c.x << ", " << c.y;
    if (c.particles == 0) continue;
    EXPECT_EQ(vp_->vy, static_cast<float>((rocket.y + 100.0) / 150.0));
    for (const RocketTrail* trail : TrailsOf<RocketTrail>()) EXPECT_EQ(trail->y, rocket.y + 17.5f);
  }
}

TEST_F(PlayerTest, LaunchExhaustDrawsEachXFirst) {
  Rocket& rocket = RocketAt(320.0f, 300.0f);
  vp_->launch_step = 1;
  rocket.ys = 0.15f;
  vp_->vy = 0.0f;
  // The launch exhaust draws in the same order as MovePlayer's, with x within 4 of the rocket's
  // 320.
  SeedRandom(99);
  LaunchPlayer(*vp_);
  const auto trails = TrailsOf<RocketTrail>();
  ASSERT_EQ(trails.size(), 3u);
  SeedRandom(99);
  for (const RocketTrail* trail : trails) {
    const float x = RandomFloat(316.0f, 324.0f);
    const int size = RandomInt(2, 8);
    EXPECT_EQ(trail->x, x - static_cast<float>(size / 2));
    EXPECT_EQ(trail->xs, RandomFloat(-0.5f, 0.5f));
    EXPECT_EQ(trail->ys, RandomFloat(2.0f, 12.0f));
    RandomInt(0, 3);
  }
}

// --- the game-over tumble ---------------------------------------------------------------

TEST_F(PlayerTest, TumbleFallsFromRestByGravity) {
  // From rest, govy gains gravity and moves y by 0.05. ang turns by 4 in angdir's direction, and
  // the scale drops from 0.2 to 0.1985.
  Rocket& rocket = RocketAt(300.0f, 200.0f);
  vp_->govx = 0.0f;
  vp_->govy = 0.0f;
  TumblePlayer(*vp_);
  EXPECT_FLOAT_EQ(rocket.y, 200.05f);
  EXPECT_EQ(rocket.x, 300.0f);
  EXPECT_EQ(rocket.ang, 4.0f);
  EXPECT_FLOAT_EQ(rocket.scale, 0.1985f);
}

TEST_F(PlayerTest, TumbleBouncesOffTheEdges) {
  struct Case {
    float x, y, govx, govy;  // before; govy gains gravity first
    float x_after, y_after, govx_after, govy_after, angdir_after;
  };
  // A bounce flips the speed on that axis and flips angdir, and the position stays where it was.
  // In the corner the two flips cancel in angdir. On the edges with no speed, nothing flips.
  const Case cases[] = {
      {2.0f, 200.0f, -5.0f, -0.05f, 2.0f, 200.0f, 5.0f, 0.0f, -1.0f},       // left
      {638.0f, 200.0f, 5.0f, -0.05f, 638.0f, 200.0f, -5.0f, 0.0f, -1.0f},   // right
      {300.0f, 2.0f, 0.0f, -5.05f, 300.0f, 2.0f, 0.0f, 5.0f, -1.0f},        // top
      {300.0f, 478.0f, 0.0f, 4.95f, 300.0f, 478.0f, 0.0f, -5.0f, -1.0f},    // bottom
      {2.0f, 478.0f, -5.0f, 4.95f, 2.0f, 478.0f, 5.0f, -5.0f, 1.0f},        // corner: both
      {640.0f, 480.0f, 0.0f, -0.05f, 640.0f, 480.0f, 0.0f, 0.0f, 1.0f},     // on the edges
  };
  for (const Case& c : cases) {
    Rocket& rocket = RocketAt(c.x, c.y);
    vp_->govx = c.govx;
    vp_->govy = c.govy;
    TumblePlayer(*vp_);
    EXPECT_FLOAT_EQ(rocket.x, c.x_after) << c.x << ", " << c.y;
    EXPECT_FLOAT_EQ(rocket.y, c.y_after) << c.x << ", " << c.y;
    EXPECT_FLOAT_EQ(vp_->govx, c.govx_after) << c.x << ", " << c.y;
    EXPECT_NEAR(vp_->govy, c.govy_after, 1e-6f) << c.x << ", " << c.y;
    EXPECT_EQ(rocket.angdir, c.angdir_after) << c.x << ", " << c.y;
    EXPECT_EQ(rocket.ang, 4.0f * c.angdir_after) << c.x << ", " << c.y;
  }
}

TEST_F(PlayerTest, TumbleRemovesTheRocketInItsHundredAndThirtyFourthFrame) {
  // Width and height stay 51 while the rocket shrinks. After the 134th call the rocket is gone,
  // and the expired weak_ptr shows it was freed.
  RocketAt(320.0f, 240.0f);
  std::weak_ptr<Rocket> watched = vp_->player;
  vp_->govx = 0.0f;
  vp_->govy = -2.0f;
  int frames = 0;
  while (vp_->player && frames < 1000) {
    ASSERT_EQ(vp_->player->width, 51);
    ASSERT_EQ(vp_->player->height, 51);
    TumblePlayer(*vp_);
    ++frames;
  }
  EXPECT_EQ(frames, 134);
  EXPECT_TRUE(watched.expired());
  const float govy = vp_->govy;
  // Once the rocket is gone, a further tumble leaves govy alone.
  TumblePlayer(*vp_);
  EXPECT_EQ(vp_->govy, govy);
  EXPECT_FALSE(vp_->player);
}

// --- without a rocket -------------------------------------------------------------------

TEST_F(PlayerTest, WithoutARocketNothingHappens) {
  // Without a rocket, every player function returns at once: no draws, no particles, no change to
  // the control, tumble, launch or flash state, and no random draw.
  vp_->mx = 100.0f;
  vp_->my = 100.0f;
  vp_->vy = -7.0f;
  vp_->govx = 1.0f;
  vp_->govy = 2.0f;
  vp_->launch_step = 3;
  vp_->resetdamage = 1;
  game_state = STATE_LEVELCOMPLETEANIM;
  SeedRandom(5);
  backend_->ClearDrawLog();
  MovePlayer(*vp_);
  DamagePlayer(*vp_, 50.0f);
  DrawPlayer(*vp_);
  EmitDamageSmoke(*vp_);
  LaunchPlayer(*vp_);
  TumblePlayer(*vp_);
  RemovePlayer(*vp_);
  EXPECT_FALSE(vp_->player);
  EXPECT_TRUE(backend_->draw_log().empty());
  EXPECT_EQ(TrailCount(), 0u);
  EXPECT_EQ(vp_->vy, -7.0f);
  EXPECT_EQ(vp_->govx, 1.0f);
  EXPECT_EQ(vp_->govy, 2.0f);
  EXPECT_EQ(vp_->launch_step, 3);
  EXPECT_EQ(vp_->resetdamage, 1);
  EXPECT_EQ(game_state, STATE_LEVELCOMPLETEANIM);
  const int next = RandomInt(0, 1000000);
  SeedRandom(5);
  EXPECT_EQ(RandomInt(0, 1000000), next) << "no random draw";
}

}  // namespace
