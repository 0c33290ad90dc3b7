// collide_bench.cpp -- the cost of ImagesCollideTransformed for the game's
// rocket (256 by 256 at 0.2) against a block (256 by 128 at 0.125).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace {

// An opaque disc on a transparent square, like the rocket's picture.
ImageRef Disc(int side) {
  platform::Rgba8Image pixels{side, side, {}};
  const double centre = side / 2.0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const bool inside = std::hypot(x + 0.5 - centre, y + 0.5 - centre) < centre;
      pixels.pixels.insert(pixels.pixels.end(),
                           {255, 255, 255, inside ? std::uint8_t{255} : std::uint8_t{0}});
    }
  }
  return std::make_shared<TImage>(std::move(pixels), 7, static_cast<float>(side) / 2,
                                  static_cast<float>(side) / 2);
}

// An opaque block with a clear one-pixel frame.
ImageRef Block(int width, int height) {
  platform::Rgba8Image pixels{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x > 0 && y > 0 && x < width - 1 && y < height - 1;
      pixels.pixels.insert(pixels.pixels.end(),
                           {200, 80, 40, inside ? std::uint8_t{255} : std::uint8_t{0}});
    }
  }
  return std::make_shared<TImage>(std::move(pixels), 7, static_cast<float>(width) / 2,
                                  static_cast<float>(height) / 2);
}

void Collide(benchmark::State& state, float block_x, float block_y, float block_rotation = 0) {
  const ImageRef rocket = Disc(256);
  const ImageRef block = Block(256, 128);
  int hits = 0;
  for (auto _ : state) {
    hits += ImagesCollideTransformed(rocket, 320, 400, 0, 0, 0.2f, 0.2f, block, block_x, block_y, 0,
                                     block_rotation, 0.125f, 0.125f);
    benchmark::DoNotOptimize(hits);
  }
  state.counters["hit"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

// Far apart: rejected by the boxes alone.
void BM_RejectedPair(benchmark::State& state) { Collide(state, 48, 40); }
// The block's corner over the disc's clear corner: every block run in the
// overlap is tested and nothing is found, the worst case.
void BM_BoxesOverlapPixelsMiss(benchmark::State& state) {
  Collide(state, 320 + 25.6f + 12, 400 - 25.6f - 4);
}
// The same, with the block turned: the general path for parallelograms.
void BM_TurnedBlockMissesPixels(benchmark::State& state) {
  Collide(state, 320 + 25.6f + 14, 400 - 25.6f - 6, 30);
}
// Block centred on the rocket: found at the first run.
void BM_OverlappingPair(benchmark::State& state) { Collide(state, 320, 400); }
// Edge contact: the block's lowest opaque row just reaches the disc.
void BM_EdgeContact(benchmark::State& state) { Collide(state, 320, 400 + 25.6f + 7.5f); }

}  // namespace

BENCHMARK(BM_RejectedPair);
BENCHMARK(BM_BoxesOverlapPixelsMiss);
BENCHMARK(BM_TurnedBlockMissesPixels);
BENCHMARK(BM_OverlappingPair);
BENCHMARK(BM_EdgeContact);
