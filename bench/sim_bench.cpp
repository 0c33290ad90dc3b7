// sim_bench.cpp -- one frame of the game's simulation (UpdateState, then
// UpdateObjects) on the headless backend from a fixed seed, at a fresh
// level and under heavy loads of blocks, shots and explosion particles.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/background.h"
#include "game/blocks.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/rows.h"
#include "game/shots.h"
#include "game/startup.h"
#include "headless_game.h"
#include "platform/platform.h"

namespace {

struct Load {
  int rows;
  int shots;
  int particles;
  int rebound_mode;
};

// A level in play with the given load: the wall settled in place, shots
// spread below and inside it, particles in flight.
std::unique_ptr<VarPack> MakeScene(const Load& load) {
  SeedRandom(4711);
  auto vp = std::make_unique<VarPack>();
  vp->layers = load.rows;
  vp->rebound_mode = load.rebound_mode;
  game_state = STATE_NOTSTARTED;  // a run's first level keeps the rows asked for
  SetupLevel(*vp);
  SetState(STATE_PLAYING);
  fade_alpha = fade_red = fade_green = fade_blue = shadow_fade = 1.0f;
  Walk(Block::list, [](Block& block) { block.y = block.desty; });
  for (int i = 0; i < load.shots; ++i) {
    Shot::Create(RandomFloat(0.0f, 640.0f), RandomFloat(0.0f, 470.0f), RandomFloat(-6.0f, 6.0f),
                 RandomFloat(-3.0f, 3.0f));
  }
  for (int i = 0; i < load.particles; ++i) {
    ExplosionParticle::Create(RandomInt(0, 640), RandomInt(0, 400));
  }
  // The rocket out of the way, so the load stays as made.
  SetPlayerSafe(1);
  return vp;
}

void SimulationFrame(benchmark::State& state, const Load& load) {
  OpenHeadlessGame();
  std::unique_ptr<VarPack> vp = MakeScene(load);
  int frames = 0;
  for (auto _ : state) {
    // Particles burn out and blocks break: renew the scene now and then.
    if (++frames % 50 == 0) {
      state.PauseTiming();
      vp.reset();
      vp = MakeScene(load);
      state.ResumeTiming();
    }
    UpdateState(*vp);
    UpdateObjects(*vp);
  }
  int blocks = 0;
  Walk(Block::list, [&blocks](Block&) { ++blocks; });
  state.counters["blocks"] = blocks;
  state.counters["shots"] = static_cast<double>(Shot::list ? Shot::list->size() : 0);
  vp.reset();
  ClearObjects();
}

void FreshLevel(benchmark::State& state) { SimulationFrame(state, {5, 0, 0, 1}); }
void HeavyLoad(benchmark::State& state) {
  SimulationFrame(state, {20, static_cast<int>(state.range(0)), 2000, 3});
}

}  // namespace

BENCHMARK(FreshLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(HeavyLoad)
    ->Arg(0)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMicrosecond);
