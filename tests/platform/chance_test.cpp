// chance_test.cpp -- RandomFloat and RandomInt: bounds, order, repeatability.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace {

// Draws made for each range in the bound and coverage checks below.
constexpr int kDraws = 20000;

struct FloatBounds {
  float low, high;
  bool spread = true;  // whether many floats lie between the bounds
};

TEST(ChanceTest, RandomFloatStaysInTheHalfOpenRangeWhateverTheOrder) {
  // Each range appears in both orders or with its bounds swapped. The cases cover negative and
  // tiny ranges, and two pairs of adjacent floats marked as not spread.
  const FloatBounds cases[] = {
      {0.0f, 1.0f},
      {1.0f, 0.0f},
      {-8.0f, 8.0f},
      {255.0f, 0.0f},
      {100.0f, 0.0f},
      {-2.0f, -2.5f},
      {0.25f, 0.5f},
      {0.35f, 0.45f},
      {-0.5f, 0.5f},
      {1e-30f, 2e-30f},
      // Neighbours: every draw rounds either to the low bound or onto the high one.
      {1.0f, std::nextafter(1.0f, 2.0f), false},
      {16777218.0f, 16777216.0f, false},
  };
  // A fixed seed makes the draws, and so any failure, repeat from run to run.
  SeedRandom(1);
  for (const FloatBounds& c : cases) {
    // fmin and fmax make the check independent of argument order; min is allowed, and max never
    // is.
    const float min = std::fmin(c.low, c.high);
    const float max = std::fmax(c.low, c.high);
    // Starting each tracker at the opposite bound means the first draw replaces both.
    float seen_min = max;
    float seen_max = min;
    for (int i = 0; i < kDraws; ++i) {
      const float value = RandomFloat(c.low, c.high);
      ASSERT_GE(value, min) << c.low << " " << c.high;
      ASSERT_LT(value, max) << c.low << " " << c.high;
      seen_min = std::fmin(seen_min, value);
      seen_max = std::fmax(seen_max, value);
    }
    // Between adjacent floats the only value in [min, max) is min, so every draw must equal it.
    // For example, 16777216 and 16777218 are neighbours because floats are spaced 2 apart above
    // 2^24.
    if (!c.spread) {
      EXPECT_EQ(seen_max, min);
      continue;
    }
    // The draws spread over the range, not a corner of it.
    EXPECT_LT(seen_min, min + (max - min) * 0.01f + 1e-38f) << c.low << " " << c.high;
    // Some draw must come within 1% of the width below max; for 0 to 255 that is at least 252.45.
    EXPECT_GE(seen_max, max - (max - min) * 0.01f) << c.low << " " << c.high;
  }
}

// Equal bounds leave no half-open range, so the bound itself is expected.
TEST(ChanceTest, RandomFloatWithEqualBoundsReturnsThatValue) {
  for (const float value : {0.0f, -2.5f, 640.0f}) {
    EXPECT_EQ(RandomFloat(value, value), value);
  }
}

struct IntBounds {
  int low, high;
};

TEST(ChanceTest, RandomIntCoversTheInclusiveRangeWhateverTheOrder) {
  // {1, 0} and {0, 1} check the two-value range in both orders; {127, 255} spans 129 values.
  const IntBounds cases[] = {{1, 0}, {0, 1}, {0, 3}, {-8, 8}, {100, 1}, {127, 255}, {10, 1}};
  SeedRandom(2);
  for (const IntBounds& c : cases) {
    const int min = std::min(c.low, c.high);
    const int max = std::max(c.low, c.high);
    std::set<int> seen;
    for (int i = 0; i < kDraws; ++i) {
      const int value = RandomInt(c.low, c.high);
      ASSERT_GE(value, min);
      ASSERT_LE(value, max);
      seen.insert(value);
    }
    // Every value of the inclusive range must turn up; {-8, 8} needs all 17.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(max - min + 1)) << c.low << " " << c.high;
  }
}

TEST(ChanceTest, RandomIntEdgeRanges) {
  EXPECT_EQ(RandomInt(5, 5), 5);
  // With equal bounds, even the most negative int comes back unchanged.
  EXPECT_EQ(RandomInt(INT_MIN, INT_MIN), INT_MIN);
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 100; ++i) {
    // The whole int range with its bounds reversed holds 2^32 values, one more than an int can
    // count. A hundred draws must land on both sides of zero.
    const int value = RandomInt(INT_MAX, INT_MIN);
    negative = negative || value < 0;
    positive = positive || value > 0;
  }
  EXPECT_TRUE(negative && positive);
}

TEST(ChanceTest, RandomIntIsEvenlySpread) {
  SeedRandom(3);
  std::vector<int> counts(10, 0);
  constexpr int kMany = 200000;
  // Values 1 to 10 are counted at indices 0 to 9.
  for (int i = 0; i < kMany; ++i) ++counts[static_cast<std::size_t>(RandomInt(1, 10) - 1)];
  // Each value should come up about 20000 times; the allowed error is 2000, a tenth.
  for (const int count : counts) EXPECT_NEAR(count, kMany / 10, kMany / 100);
}

TEST(ChanceTest, TheSameSeedGivesTheSameSequence) {
  // Float and int draws are interleaved, so both come from one sequence, and are stored as doubles
  // so a single vector compares them.
  auto draw = [] {
    std::vector<double> values;
    for (int i = 0; i < 50; ++i) {
      values.push_back(RandomFloat(-8.0f, 8.0f));
      values.push_back(RandomInt(100, 1));
    }
    return values;
  };
  SeedRandom(12345);
  const std::vector<double> first = draw();
  SeedRandom(12345);
  EXPECT_EQ(draw(), first);
  SeedRandom(12346);
  // A neighbouring seed must give a different sequence.
  EXPECT_NE(draw(), first);
  SeedRandom(-7);  // the seed is the clock in the game, which can be negative
  const std::vector<double> negative = draw();
  SeedRandom(-7);
  EXPECT_EQ(draw(), negative);
}

}  // namespace
