// shots_bench.cpp -- the cost of one frame of Shot::UpdateAll against a wall
// of 240 fixed blocks with 500 to 20,000 live shots (rebound mode 3 piles them
// up), through the grid and through the plain walk over every block.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

#include "game/blocks.h"
#include "game/effects.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"
#include "headless_game.h"
#include "platform/platform.h"

namespace {

constexpr int kSeed = 20240917;
constexpr int kRows = 20;

// The headless world with the game's window, pictures and record, made once.
VarPack& World() {
  static std::unique_ptr<VarPack> vp = [] {
    OpenHeadlessGame();
    auto record = std::make_unique<VarPack>();
    record->rebound_mode = 3;
    return record;
  }();
  return *vp;
}

// 20 rows of 12 blocks at the wall's places, six of the ten slot pairs a
// row, mostly breakable; the rocket at the bottom; `shots` shots spread over
// the screen, rising and falling.
void BuildScene(VarPack& vp, int shots) {
  Block::list.reset();
  Shot::list.reset();
  ExplosionParticle::list.reset();
  Score::list.reset();
  Block::count = 0;
  Shot::count = 0;
  SeedRandom(kSeed);
  for (int row = 0; row < kRows; ++row) {
    for (int pair = 0; pair < 10; ++pair) {
      if ((pair + row) % 5 >= 3) continue;
      const int strength = (pair * 7 + row) % 9 == 0 ? 0 : 1;
      const int off = pair * 32;
      const int y = 8 + 16 * (kRows - 1 - row);
      for (const int x : {off + 16, 640 - off - 16}) {
        auto block = Block::Create(x, y, 200, 160, 140, strength);
        block->desty = static_cast<float>(y);
      }
    }
  }
  auto rocket = std::make_shared<Rocket>();
  rocket->image = img_boing;
  rocket->width = 51;
  rocket->height = 51;
  rocket->x = 320.0f;
  rocket->y = 440.0f;
  vp.player = rocket;
  for (int i = 0; i < shots; ++i) {
    auto shot = Shot::New();
    shot->x = RandomFloat(0.0f, 640.0f);
    shot->y = RandomFloat(0.0f, 480.0f);
    shot->xs = RandomFloat(-1.5f, 1.5f);
    shot->ys = RandomFloat(-5.0f, 5.0f);
    shot->lastx = shot->x;
    shot->lasty = shot->y;
    shot->damage = 2;
    shot->inert = RandomInt(0, 3) == 0 ? 1 : 0;
  }
}

void UpdateAll(benchmark::State& state, BlockSearch search) {
  VarPack& vp = World();
  const int shots = static_cast<int>(state.range(0));
  std::size_t blocks = 0;
  std::size_t crossings = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BuildScene(vp, shots);
    blocks = Block::list->size();
    state.ResumeTiming();
    Shot::UpdateAll(vp, search);
    state.PauseTiming();
    crossings = 0;
    Walk(Shot::list,
         [&crossings](Shot& shot) { crossings += static_cast<std::size_t>(shot.hits); });
    state.ResumeTiming();
  }
  state.counters["blocks"] = static_cast<double>(blocks);
  state.counters["crossings"] = static_cast<double>(crossings);
  state.counters["shots"] = shots;
  state.counters["ns_per_shot"] =
      benchmark::Counter(static_cast<double>(shots), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ShotUpdateAllGrid(benchmark::State& state) { UpdateAll(state, BlockSearch::kGrid); }
void BM_ShotUpdateAllEveryBlock(benchmark::State& state) {
  UpdateAll(state, BlockSearch::kEveryBlock);
}

}  // namespace

BENCHMARK(BM_ShotUpdateAllGrid)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShotUpdateAllEveryBlock)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond);
