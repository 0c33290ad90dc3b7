// effects_test.cpp -- explosion particles, score pop-ups and trails on the
// headless backend: lifetimes, cull bounds, random draw order, draw states.
#include "game/effects.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "game/startup.h"
#include "game_test_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

using platform::DrawCall;
using platform::DrawOp;

// Fixture for the effect cases. It opens a 640 by 480 display and clears the draw log, so each
// case sees only its own draw calls. It sets every fade to 1, so colours and alpha pass through
// unchanged until a case lowers one. Only the ExplodeSound cases replace the hit sound with a real
// tone.
class EffectsTest : public game_test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // OpenDisplay gives 1 on success. The cases below assume this size: 480 is the bottom cull
    // edge and x 320 is the pan centre.
    ASSERT_EQ(OpenDisplay(640, 480, 0, 60, 0), 1);
    backend_->ClearDrawLog();
    fade_alpha = 1.0f;
    fade_red = 1.0f;
    fade_green = 1.0f;
    fade_blue = 1.0f;
    // The path does not exist, so Explode has whatever LoadSound returns for a missing file rather
    // than a playable sound.
    snd_hit = LoadSound("no-such-folder/hit.ogg", 0);
  }

};

// A cleared effect list is null rather than empty, so a null list counts as 0 here instead of
// being dereferenced.
template <class T>
std::size_t CountOf(const std::shared_ptr<ObjectList<T>>& list) {
  return list ? list->size() : 0;
}

// The four colour rows a burst or an exhaust picks from; any other triple means the colour was not
// taken from a row.
bool IsFireColor(int r, int g, int b) {
  return (r == 255 && g == 255 && b == 255) || (r == 255 && g == 127 && b == 0) ||
         (r == 255 && g == 255 && b == 0) || (r == 255 && g == 0 && b == 0);
}

// --- explosion particles ----------------------------------------------------

TEST_F(EffectsTest, ParticleFadesOutOnItsHundredAndFirstUpdate) {
  // Both speeds are zeroed so only gravity moves the particle and it stays above the bottom edge.
  // The loop then measures how long the alpha fade alone keeps it alive.
  auto particle = ExplosionParticle::Create(100, 0);
  particle->xs = 0.0f;
  particle->ys = 0.0f;
  // Each update takes 0.01 from alpha. In exact arithmetic alpha would reach 0 on the 100th
  // update, but the float steps leave a tiny positive value. Removal comes only once alpha drops
  // below zero, which is on the 101st update.
  for (int update = 1; update <= 100; ++update) {
    ExplosionParticle::UpdateAll(1);
    ASSERT_TRUE(particle->InList()) << "removed by update " << update;
  }
  EXPECT_GT(particle->alpha, 0.0f);
  EXPECT_LT(particle->alpha, 1e-6f);  // about 0.0000007 with the 32-bit steps

  // The drawn alpha is the particle's alpha times the scene fade, formed in double and narrowed to
  // float. The expectation rebuilds the same product so the two match bit for bit.
  fade_alpha = 0.5f;
  ExplosionParticle::DrawAll();
  const auto rects = CallsOf(DrawOp::kRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].state.alpha, static_cast<float>(particle->alpha * 0.5));

  // The 101st update pushes alpha below zero, which removes the particle and leaves the list
  // empty.
  ExplosionParticle::UpdateAll(1);
  EXPECT_FALSE(particle->InList());
  EXPECT_EQ(CountOf(ExplosionParticle::list), 0u);
}

TEST_F(EffectsTest, ParticleLeavesOnlyBelowTheBottomEdge) {
  struct Case {
    float y;
    float ys;  // before the update's gravity
    bool stays;
  };
  // Culling happens only after the move and only below the bottom. In the first case -0.05 plus
  // gravity is 0, so y stays exactly 480 and the particle is kept. In the second, 479.5 plus 1.0
  // gives 480.5, which is removed. In the last, 100 + 400 + gravity lies far past 480.
  const Case cases[] = {
      {480.0f, -0.05f, true},   // lands exactly on 480
      {479.5f, 0.95f, false},   // 480.5: past the edge
      {-500.0f, -8.0f, true},   // above the top it stays until it fades
      {100.0f, 400.0f, false},
  };
  for (const Case& c : cases) {
    // Dropping the list makes each case start alone; Create builds a fresh list.
    ExplosionParticle::list = nullptr;
    auto particle = ExplosionParticle::Create(10, 0);
    particle->y = c.y;
    particle->ys = c.ys;
    particle->xs = 0.0f;
    ExplosionParticle::UpdateAll(1);
    EXPECT_EQ(particle->InList(), c.stays) << "y " << c.y << " ys " << c.ys;
  }
}

// One Update adds gravity to ys first, then moves x and y by the speeds as they now stand, then
// takes 0.01 from alpha.
TEST_F(EffectsTest, ParticleUpdateOrderUsesTheNewSpeed) {
  auto particle = ExplosionParticle::Create(10, 20);
  particle->xs = 1.5f;
  particle->ys = -2.0f;
  particle->Update();
  // 32-bit fields, each step formed wide and stored.
  const float ys = static_cast<float>(-2.0 + static_cast<double>(gravity));
  EXPECT_EQ(particle->ys, ys);
  // 10 + 1.5 is exact in float, so no widening is needed here.
  EXPECT_EQ(particle->x, 11.5f);
  // y moves by the new ys (-2 plus gravity) and not by the old -2. Swapping the two steps would
  // break this line.
  EXPECT_EQ(particle->y, static_cast<float>(20.0 + static_cast<double>(ys)));
  EXPECT_EQ(particle->alpha, static_cast<float>(1.0 - static_cast<double>(0.01f)));
}

TEST_F(EffectsTest, UpdateAllWithFlagZeroChangesNothing) {
  auto particle = ExplosionParticle::Create(10, 20);
  // Create picks random speeds, so the values are recorded first rather than compared with
  // constants.
  const float xs = particle->xs;
  const float ys = particle->ys;
  // A flag of 0 skips the whole update: no move, no gravity and no fade.
  ExplosionParticle::UpdateAll(0);
  EXPECT_EQ(particle->x, 10.0f);
  EXPECT_EQ(particle->y, 20.0f);
  EXPECT_EQ(particle->xs, xs);
  EXPECT_EQ(particle->ys, ys);
  EXPECT_EQ(particle->alpha, 1.0f);
}

TEST_F(EffectsTest, ExplodeTruncatesThePositionTowardZero) {
  // x 12.9 becomes 12 and y -0.7 becomes 0, not -1, so the position is truncated toward zero
  // rather than floored.
  ExplosionParticle::Explode(12.9f, -0.7f, 6);
  ASSERT_EQ(CountOf(ExplosionParticle::list), 6u);
  ExplosionParticle::list->ForEach([](ExplosionParticle& particle) {
    EXPECT_EQ(particle.x, 12.0f);
    EXPECT_EQ(particle.y, 0.0f);
    EXPECT_GE(particle.xs, -8.0f);
    EXPECT_LT(particle.xs, 8.0f);
    EXPECT_GE(particle.ys, -8.0f);
    EXPECT_LT(particle.ys, 8.0f);
    // Sizes run from 1 to 8 inclusive, and every particle is square.
    EXPECT_GE(particle.width, 1);
    EXPECT_LE(particle.width, 8);
    EXPECT_EQ(particle.height, particle.width);
    EXPECT_TRUE(IsFireColor(particle.r, particle.g, particle.b));
    EXPECT_EQ(particle.alpha, 1.0f);
  });
}

TEST_F(EffectsTest, ExplodeWithNoCountMakesNoParticle) {
  // A count of zero or less makes no particle at all. CountOf covers a list that was never
  // created.
  for (int count : {0, -1, -100}) {
    ExplosionParticle::Explode(320.0f, 240.0f, count);
    EXPECT_EQ(CountOf(ExplosionParticle::list), 0u) << "count " << count;
  }
}

// Burst x, particle count, and the expected pan from -1 (left) to 1 (right).
struct PanCase {
  float x;
  int count;
  float pan;
};

// Names the case in test output; the pan is left out because it follows from x.
void PrintTo(const PanCase& pan, std::ostream* out) {
  *out << "x " << pan.x << " count " << pan.count;
}

class ExplodeSound : public EffectsTest, public ::testing::WithParamInterface<PanCase> {
 protected:
  // The sound backend lets MixOneFrame report the voices and gains that were actually mixed.
  std::unique_ptr<platform::HeadlessBackend> MakeBackend(int width, int height) override {
    return std::make_unique<game_test::SoundBackend>(width, height);
  }
};

// The hit sound follows the burst across the screen, and plays even without particles.
TEST_P(ExplodeSound, PansTheHitByX) {
  // A real tone replaces the missing-file sound, and volume 0.5 is the gain the expected pan is
  // built from.
  snd_hit = game_test::TestTone();
  volume = 0.5f;
  ExplosionParticle::Explode(GetParam().x, 100.0f, GetParam().count);
  const game_test::Played played = game_test::MixOneFrame();
  ASSERT_EQ(played.voices, 1u);
  // The expected gains come from the same PanGains helper, so this checks the pan and volume
  // passed in, not the pan law itself.
  const platform::StereoGains expected = platform::PanGains(0.5f, GetParam().pan);
  EXPECT_EQ(played.gains.left, expected.left);
  EXPECT_EQ(played.gains.right, expected.right);
}

// The pan is x / 320 - 1: 0 gives -1, 320 gives 0, 640 gives 1, 480 gives 0.5. The last case keeps
// the untruncated 12.9 with no particles, so the sound uses the raw x and not the truncated
// particle position.
INSTANTIATE_TEST_SUITE_P(
    Positions, ExplodeSound,
    ::testing::Values(PanCase{0.0f, 4, -1.0f}, PanCase{320.0f, 4, 0.0f}, PanCase{640.0f, 4, 1.0f},
                      PanCase{480.0f, 1, 0.5f},
                      PanCase{12.9f, 0, static_cast<float>(12.9f / 320.0 - 1.0)}));

TEST_F(EffectsTest, SeededBurstReplaysInDrawOrder) {
  SeedRandom(4711);
  ExplosionParticle::Explode(200.0f, 150.0f, 5);
  // The burst must make no random draws before its first particle, or the replay below falls out
  // of step.
  ASSERT_EQ(CountOf(ExplosionParticle::list), 5u);

  // The same seed, drawn by hand in the burst's order: xs, ys, colour row, size.
  SeedRandom(4711);
  const int rows[4][3] = {{255, 255, 255}, {255, 127, 0}, {255, 255, 0}, {255, 0, 0}};
  // ForEach walks the list in creation order, so each hand draw lines up with the particle that
  // made the same draw. Adding, dropping or reordering a draw per particle shifts every later
  // value.
  ExplosionParticle::list->ForEach([&rows](ExplosionParticle& particle) {
    EXPECT_EQ(particle.xs, RandomFloat(-8.0f, 8.0f));
    EXPECT_EQ(particle.ys, RandomFloat(-8.0f, 8.0f));
    const int row = RandomInt(0, 3);
    EXPECT_EQ(particle.r, rows[row][0]);
    EXPECT_EQ(particle.g, rows[row][1]);
    EXPECT_EQ(particle.b, rows[row][2]);
    // Height takes no draw of its own; it copies width.
    EXPECT_EQ(particle.width, RandomInt(1, 8));
  });
}

TEST_F(EffectsTest, ParticleDrawTruncatesTheFadedColour) {
  auto particle = ExplosionParticle::Create(30, 40);
  particle->r = 100;
  particle->g = 255;
  particle->b = 1;
  particle->width = 3;
  particle->height = 3;
  particle->alpha = 0.5f;
  fade_alpha = 0.5f;
  // The other channels follow the same rule. Green 255 * 0.5 = 127.5 truncates to 127, blue 1 *
  // 0.99 truncates to 0, and alpha 0.5 * 0.5 gives 0.25.
  fade_red = 0.57f;  // 56.99999... as a wide product: 56
  fade_green = 0.5f;
  fade_blue = 0.99f;
  ExplosionParticle::DrawAll();
  const auto rects = CallsOf(DrawOp::kRect);
  ASSERT_EQ(rects.size(), 1u);
  const DrawCall& rect = rects[0];
  EXPECT_EQ(rect.state.red, 56);
  EXPECT_EQ(rect.state.green, 127);
  EXPECT_EQ(rect.state.blue, 0);
  EXPECT_EQ(rect.state.alpha, 0.25f);
  // The draw leaves alpha blending, no rotation and unit scale, so an earlier draw's state does
  // not leak in.
  EXPECT_EQ(rect.state.blend, BLEND_ALPHA);
  EXPECT_EQ(rect.state.rotation, 0.0f);
  EXPECT_EQ(rect.state.scale_x, 1.0f);
  EXPECT_EQ(rect.state.scale_y, 1.0f);
  // The rectangle sits at the particle's own x and y with its width and height, without any
  // centring shift.
  EXPECT_EQ(rect.x, 30.0f);
  EXPECT_EQ(rect.y, 40.0f);
  EXPECT_EQ(rect.width, 3.0f);
  EXPECT_EQ(rect.height, 3.0f);
}

// --- score pop-ups ------------------------------------------------------------

TEST_F(EffectsTest, PopUpMadeAtTopIsRemovedByItsTwentiethUpdate) {
  // A pop-up starts with ys 0.5. Each update adds gravity to ys and then takes ys from y, so the
  // pop-up rises faster each frame.
  auto score = Score::Create(100, 320.0f, 0.0f);
  for (int update = 1; update <= 19; ++update) {
    Score::UpdateAll();
    ASSERT_TRUE(score->InList()) << "removed by update " << update;
  }
  // After 19 updates the ys values 0.55, 0.60 … 1.45 add up to 19, so y is about -19 and the
  // pop-up is still kept.
  EXPECT_NEAR(score->y, -19.0f, 1e-5f);
  Score::UpdateAll();
  // The 20th step of 1.5 takes y to -20.5, past -20, and the pop-up is removed in the same update.
  EXPECT_NEAR(score->y, -20.5f, 1e-5f);
  EXPECT_FALSE(score->InList());
  EXPECT_EQ(CountOf(Score::list), 0u);
}

TEST_F(EffectsTest, PopUpExactlyAtMinusTwentyStays) {
  auto score = Score::Create(100, 320.0f, -20.0f);
  // Exactly -20 is kept, so the cull bound is strictly below -20.
  score->ys = -0.05f;  // gravity brings it to 0: the pop-up holds still
  Score::UpdateAll();
  EXPECT_EQ(score->y, -20.0f);
  EXPECT_TRUE(score->InList());
}

TEST_F(EffectsTest, PopUpIsCentredByHalfItsTextWidth) {
  struct Case {
    int value;
    float x;
    float expected_x;
  };
  // x moves left by half the text width at 8 units a character. For example, "100" is 24 wide, so
  // x becomes 320 - 12 = 308. "5" gives 10.5 - 4 = 6.5, and "0" gives 0 - 4 = -4.
  const Case cases[] = {
      {100, 320.0f, 308.0f},       // 24 wide
      {1234567, 320.0f, 292.0f},   // seven digits: 56 wide, 28 left
      {5, 10.5f, 6.5f},
      {-40, 100.0f, 88.0f},        // the minus sign counts
      {0, 0.0f, -4.0f},
  };
  for (const Case& c : cases) {
    auto score = Score::Create(c.value, c.x, 77.0f);
    EXPECT_EQ(score->x, c.expected_x) << c.value;
    EXPECT_EQ(score->y, 77.0f);
    EXPECT_EQ(score->ys, 0.5f);
    EXPECT_EQ(score->value, c.value);
  }
  // Every pop-up stays in one shared list: five cases make five entries.
  EXPECT_EQ(CountOf(Score::list), std::size(cases));
}

// A black shadow is drawn first at x + 1 and y + 1, then the text in the fade colour at the
// pop-up's own position. Text uses a top-left handle while drawing and always full alpha.
TEST_F(EffectsTest, PopUpDrawsShadowThenFadedTextAtItsRealPosition) {
  auto score = Score::Create(300, 100.0f, 50.0f);
  score->x = 10.25f;
  score->y = 30.75f;
  fade_alpha = 0.0f;  // pop-ups ignore it
  fade_red = 0.57f;
  fade_green = 0.5f;
  fade_blue = 0.0f;
  Score::DrawAll();
  const auto texts = CallsOf(DrawOp::kText);
  // One shadow plus one text line, in that order.
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "300");
  EXPECT_EQ(texts[0].x, 11.25f);
  EXPECT_EQ(texts[0].y, 31.75f);
  EXPECT_EQ(texts[0].state.red, 0);
  EXPECT_EQ(texts[0].state.green, 0);
  EXPECT_EQ(texts[0].state.blue, 0);
  EXPECT_EQ(texts[1].text, "300");
  EXPECT_EQ(texts[1].x, 10.25f);
  EXPECT_EQ(texts[1].y, 30.75f);
  EXPECT_EQ(texts[1].state.red, 145);  // 255 * 0.569999992
  EXPECT_EQ(texts[1].state.green, 127);
  EXPECT_EQ(texts[1].state.blue, 0);
  for (const DrawCall& text : texts) {
    EXPECT_EQ(text.state.handle_x, 0.0f);
    EXPECT_EQ(text.state.handle_y, 0.0f);
    EXPECT_EQ(text.state.alpha, 1.0f);
    EXPECT_EQ(text.state.blend, BLEND_ALPHA);
    EXPECT_EQ(text.state.rotation, 0.0f);
    EXPECT_EQ(text.state.scale_x, 1.0f);
  }
  // The handle goes back to the centre afterwards.
  DrawRect(0.0f, 0.0f, 1.0f, 1.0f);
  // The rectangle drawn after DrawAll shows the handle restored to 0.5, so the top-left handle
  // does not leak into later draws.
  const auto rects = CallsOf(DrawOp::kRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].state.handle_x, 0.5f);
  EXPECT_EQ(rects[0].state.handle_y, 0.5f);
}

// --- trails -------------------------------------------------------------------

TEST_F(EffectsTest, TrailsLeaveOnlyPastTheirCullBound) {
  struct Case {
    bool smoke;
    int size;
    float y;
    bool stays;
  };
  // An exhaust is removed only when y is past 480 plus its size, so size 8 keeps 488 and drops
  // 488.5, and size 2 drops 482.25. Smoke is removed only when y is above minus its size, so size
  // 5 keeps -5 and drops -5.5. With size 0, y 0 stays.
  const Case cases[] = {
      {false, 8, 488.0f, true},  {false, 8, 488.5f, false}, {false, 2, 482.0f, true},
      {false, 2, 482.25f, false}, {true, 5, -5.0f, true},    {true, 5, -5.5f, false},
      {true, 0, 0.0f, true},      {true, 1, -1.25f, false},
  };
  for (const Case& c : cases) {
    // Both trail kinds share Trail::list, so it is dropped for each case.
    Trail::list = nullptr;
    std::shared_ptr<Trail> trail;
    if (c.smoke) {
      trail = SmokeTrail::CreateSmokeTrail(100.0f, 0.0f, 8.0f);
    } else {
      trail = RocketTrail::CreateRocketTrail(100.0f, 0.0f);
    }
    trail->size = c.size;
    trail->y = c.y;
    trail->xs = 0.0f;
    trail->ys = 0.0f;
    // Speeds are zeroed and trails get no gravity, so y stays at the case's value when the cull
    // runs.
    trail->Update(1);
    EXPECT_EQ(trail->InList(), c.stays) << (c.smoke ? "smoke" : "exhaust") << " y " << c.y;
  }
}

TEST_F(EffectsTest, TrailUpdateModeDecidesMovingAndCulling) {
  struct Case {
    int mode;
    float expected_y;
    bool stays;
  };
  // From y 600, far past the bottom, falling 3 a frame.
  const Case cases[] = {{0, 600.0f, true}, {1, 603.0f, false}, {2, 603.0f, true}, {-1, 603.0f, true}};
  for (const Case& c : cases) {
    Trail::list = nullptr;
    // Update also draws the trail, so the log is cleared for each case.
    backend_->ClearDrawLog();
    auto trail = RocketTrail::CreateRocketTrail(50.0f, 600.0f);
    trail->xs = 0.5f;
    trail->ys = 3.0f;
    const float x = trail->x;
    trail->Update(c.mode);
    EXPECT_EQ(trail->y, c.expected_y) << "mode " << c.mode;
    EXPECT_EQ(trail->x, c.mode == 0 ? x : x + 0.5f) << "mode " << c.mode;
    EXPECT_EQ(trail->InList(), c.stays) << "mode " << c.mode;
    const auto rects = CallsOf(DrawOp::kRect);
    // One rectangle at the new y whatever the mode; drawing comes after the move and happens even
    // for a trail that was just culled.
    ASSERT_EQ(rects.size(), 1u) << "drawn whatever the mode";
    EXPECT_EQ(rects[0].y, c.expected_y);
  }
}

TEST_F(EffectsTest, TrailDrawUsesTheSceneFade) {
  auto trail = SmokeTrail::CreateSmokeTrail(100.0f, 200.0f, 4.0f);
  trail->r = 100;
  trail->g = 96;
  trail->b = 3;
  trail->size = 4;
  fade_alpha = 0.25f;
  // Trail colours truncate like particle colours: 100 * 0.57 gives 56, 96 * 1 stays 96, and 3 *
  // 0.5 = 1.5 gives 1. Alpha is the scene fade itself, 0.25.
  fade_red = 0.57f;
  fade_green = 1.0f;
  fade_blue = 0.5f;
  trail->Draw();
  const auto rects = CallsOf(DrawOp::kRect);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0].state.alpha, 0.25f);
  EXPECT_EQ(rects[0].state.blend, BLEND_ALPHA);
  EXPECT_EQ(rects[0].state.red, 56);
  EXPECT_EQ(rects[0].state.green, 96);
  EXPECT_EQ(rects[0].state.blue, 1);
  EXPECT_EQ(rects[0].width, 4.0f);
  EXPECT_EQ(rects[0].height, 4.0f);
  // Drawing a trail never removes it.
  EXPECT_TRUE(trail->InList());
}

TEST_F(EffectsTest, SmokeNarrowerThanOneUnitIsNotShifted) {
  struct Case {
    float w;
    int min_size;
    int max_size;
  };
  // Narrow smoke can have size 0 or 1, and width 1 to 1.9 always gives size 1. x moves left by
  // size / 2 in integer division, so sizes 0 and 1 leave x unshifted.
  const Case cases[] = {{0.5f, 0, 1}, {0.0f, 0, 1}, {1.0f, 1, 1}, {1.9f, 1, 1}, {8.0f, 1, 8}};
  for (const Case& c : cases) {
    // Forty seeds sample the random size at each width.
    for (int seed = 1; seed <= 40; ++seed) {
      SeedRandom(seed);
      auto trail = SmokeTrail::CreateSmokeTrail(100.5f, 300.0f, c.w);
      EXPECT_GE(trail->size, c.min_size) << "w " << c.w;
      EXPECT_LE(trail->size, c.max_size) << "w " << c.w;
      EXPECT_EQ(trail->x, 100.5f - static_cast<float>(trail->size / 2)) << "w " << c.w;
      EXPECT_EQ(trail->y, 300.0f);
    }
  }
}

TEST_F(EffectsTest, SmokeDrawsInItsOrder) {
  SeedRandom(99);
  auto trail = SmokeTrail::CreateSmokeTrail(200.0f, 100.0f, 6.0f);
  SeedRandom(99);
  // Replays the creation draws in order: size, horizontal speed, vertical speed, grey.
  const int size = RandomInt(1, 6);
  EXPECT_EQ(trail->size, size);
  EXPECT_EQ(trail->x, 200.0f - static_cast<float>(size / 2));
  // The spread is formed in double from the float 0.05, as the trail does, so the bounds match bit
  // for bit.
  const double spread = 6.0 * static_cast<double>(0.05f);
  EXPECT_EQ(trail->xs, RandomFloat(static_cast<float>(-spread), static_cast<float>(spread)));
  // The bounds are passed high first, yet the speed still falls in [-2.5, -2).
  EXPECT_EQ(trail->ys, RandomFloat(-2.0f, -2.5f));
  EXPECT_GE(trail->ys, -2.5f);
  EXPECT_LT(trail->ys, -2.0f);
  // One grey level from 0 to 96 is used for all three channels.
  const int grey = RandomInt(0, 96);
  EXPECT_EQ(trail->r, grey);
  EXPECT_EQ(trail->g, grey);
  EXPECT_EQ(trail->b, grey);
  EXPECT_TRUE(trail->IsSmoke());
}

TEST_F(EffectsTest, ExhaustDrawsInItsOrder) {
  SeedRandom(1234);
  auto trail = RocketTrail::CreateRocketTrail(320.0f, 400.0f);
  SeedRandom(1234);
  // Exhaust draws come in this order: size 2 to 8, xs within ±0.5, ys 2 to 12, then a colour row.
  const int size = RandomInt(2, 8);
  EXPECT_EQ(trail->size, size);
  EXPECT_EQ(trail->x, 320.0f - static_cast<float>(size / 2));
  EXPECT_EQ(trail->y, 400.0f);
  EXPECT_EQ(trail->xs, RandomFloat(-0.5f, 0.5f));
  EXPECT_EQ(trail->ys, RandomFloat(2.0f, 12.0f));
  const int rows[4][3] = {{255, 255, 255}, {255, 127, 0}, {255, 255, 0}, {255, 0, 0}};
  const int row = RandomInt(0, 3);
  EXPECT_EQ(trail->r, rows[row][0]);
  EXPECT_EQ(trail->g, rows[row][1]);
  EXPECT_EQ(trail->b, rows[row][2]);
  EXPECT_FALSE(trail->IsSmoke());
}

TEST_F(EffectsTest, BothTrailKindsShareOneListInCreationOrder) {
  RocketTrail::CreateRocketTrail(1.0f, 1.0f);
  SmokeTrail::CreateSmokeTrail(2.0f, 2.0f, 3.0f);
  RocketTrail::CreateRocketTrail(3.0f, 3.0f);
  std::vector<bool> kinds;
  // The list keeps creation order across both subclasses, and IsSmoke tells them apart.
  Trail::list->ForEach([&kinds](Trail& trail) { kinds.push_back(trail.IsSmoke()); });
  EXPECT_EQ(kinds, (std::vector<bool>{false, true, false}));
}

TEST_F(EffectsTest, WalksOfClearedListsDoNothing) {
  // Walking null lists neither draws nor creates a list.
  ExplosionParticle::UpdateAll(1);
  ExplosionParticle::DrawAll();
  Score::UpdateAll();
  Score::DrawAll();
  EXPECT_TRUE(backend_->draw_log().empty());
  EXPECT_EQ(ExplosionParticle::list, nullptr);
  EXPECT_EQ(Score::list, nullptr);
}

}  // namespace
