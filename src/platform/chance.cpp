// chance.cpp -- the random number generator behind RandomFloat and RandomInt.
//
// PCG32 (64-bit linear congruential state, 32-bit output by xorshift and a
// random rotation; O'Neill's "XSH RR"). A RandomFloat takes one output, a
// RandomInt one (rarely more, see there); the same seed gives the same
// sequence on every machine. Before any SeedRandom the seed is 0.
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform.h"

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;  // odd: the stream

struct Pcg32 {
  std::uint64_t state = 0;

  void Seed(std::uint64_t seed) {
    state = 0;
    Next();
    state += seed;
    Next();
  }

  std::uint32_t Next() {
    const std::uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    return (xorshifted >> rotation) | (xorshifted << ((32U - rotation) & 31U));
  }
};

Pcg32& Generator() {
  static Pcg32 generator = [] {
    Pcg32 seeded;
    seeded.Seed(0);
    return seeded;
  }();
  return generator;
}

}  // namespace

void SeedRandom(int32_t seed) {
  Generator().Seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
}

float RandomFloat(float low, float high) {
  if (high < low) std::swap(low, high);
  if (!(low < high)) return low;                                  // equal bounds (or a NaN)
  const double unit = Generator().Next() * (1.0 / 4294967296.0);  // [0, 1)
  const auto value = static_cast<float>(low + (static_cast<double>(high) - low) * unit);
  // Rounding to float may land on the upper bound, which is never returned.
  return value < high ? value : std::nextafter(high, low);
}

// Lemire's multiply-and-reject: exactly uniform over the range, without
// the bias of taking a remainder.
int RandomInt(int low, int high) {
  if (high < low) std::swap(low, high);
  const std::uint64_t range =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low) + 1U;
  if (range > UINT32_MAX)
    return static_cast<int>(static_cast<std::int64_t>(low) + Generator().Next());
  std::uint64_t product = static_cast<std::uint64_t>(Generator().Next()) * range;
  auto fraction = static_cast<std::uint32_t>(product);
  if (fraction < range) {
    const auto threshold = static_cast<std::uint32_t>((UINT64_C(1) << 32U) - range) %
                           static_cast<std::uint32_t>(range);
    while (fraction < threshold) {
      product = static_cast<std::uint64_t>(Generator().Next()) * range;
      fraction = static_cast<std::uint32_t>(product);
    }
  }
  return static_cast<int>(static_cast<std::int64_t>(low) +
                          static_cast<std::int64_t>(product >> 32U));
}
