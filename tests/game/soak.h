// soak.h -- the real frame loop on the headless backend under random input
// (keys, clicks, wheel, pointer, pad, F11, Space), with the game's invariants
// checked after every presented frame. Shared by the soak test and its
// long-running benchmark.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "game/background.h"
#include "game/blocks.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

namespace soak {

// Counters that Run fills in as the frames go by. frames is the number of the last presented flip,
// so it equals the target when the run ends through Done. most_shots and most_blocks are the
// largest counts seen in any checked frame.
struct Report {
  int frames = 0;
  int runs = 0;          // program runs: an Escape or close request ends one
  int levels = 0;        // level starts
  int most_shots = 0;    // the most shots alive in one frame
  int most_blocks = 0;
  // Violation keeps at most 20 entries, each prefixed with the frame it was found in.
  std::vector<std::string> violations;  // the first few broken invariants
};

// Thrown from the flip hook once enough frames have been presented.
struct Done {};

// Play drives the real game loop. The flip hook calls AfterFlip after each presented frame; it
// checks the invariants and queues the next frame's random input. The only way out of Play's loop
// is the Done exception thrown from that hook. The input sequence depends only on input_seed,
// because every random draw here comes from random_.
class Run {
 public:
  // Starts the clock shortly before 2^31 so the millisecond readings pass
  // the signed limit during the run, and again before 2^32 for long runs.
  Run(std::uint32_t input_seed, int frames, std::uint32_t start_ms = 0x7FFF0000u)
      : random_(input_seed), target_frames_(frames), start_ms_(start_ms) {}

  // backend: a fresh headless backend already in use, with the pictures
  // registered. The game's globals are expected at their start values.
  Report Play(platform::HeadlessBackend& backend) {
    backend_ = &backend;
    // At 17 ms a frame, the 65,536 ms between 0x7FFF0000 and 2^31 is crossed at about frame 3,856.
    backend.SetTime(start_ms_);
    backend.SetFrameTime(17);
    // The lambda captures this, so the hook is removed at the end of Play, before the Run can go
    // away.
    backend.SetFlipHook([this](int flip) { AfterFlip(flip); });
    PrepareGame();
    try {
      // Each pass is one program run with a fresh record. When a run quits, a new one starts, so
      // the soak carries on across Escape and close requests.
      for (;;) {
        auto vp = std::make_unique<VarPack>();
        // vp_ lets the hook check the live record. It is cleared before the unique_ptr destroys
        // the record at the end of the pass, so no check ever sees a destroyed record.
        vp_ = vp.get();
        vp->bgdisplay->CreateDebris();
        vp->bgdisplay->ResetBackgroundColors(64, 96, 180);
        do {
          SetupLevel(*vp);
          ++report_.levels;
          PlayLevel(*vp);
        } while (vp->quit == 0);
        ++report_.runs;
        vp_ = nullptr;
      }
    } catch (const Done&) {
    }
    // On Done, unwinding has already destroyed the record, so the dangling pointer is cleared.
    vp_ = nullptr;
    backend.SetFlipHook(nullptr);
    return report_;
  }

 private:
  void AfterFlip(int flip) {
    // Clearing the log every frame keeps it to one frame's calls during long runs.
    backend_->ClearDrawLog();
    // frames is set before the checks so that each violation carries this frame's number. The
    // checks also run on the final frame, before Done is thrown out of the game's flip.
    report_.frames = flip;
    if (vp_ != nullptr) CheckInvariants(*vp_);
    if (flip >= target_frames_) throw Done{};
    QueueRandomInput();
  }

  // Each call builds a fresh distribution over the one engine. Between includes both of its ends.
  bool Chance(double p) { return std::bernoulli_distribution(p)(random_); }
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  float Real(float low, float high) { return std::uniform_real_distribution<float>(low, high)(random_); }

  // Each event has its own independent chance per frame. For example, a chance of 0.3 gives about
  // 30,000 pointer moves in 100,000 frames. A display size of 0 falls back to 1024×768.
  void QueueRandomInput() {
    platform::HeadlessBackend& b = *backend_;
    const float width = static_cast<float>(b.display_width() > 0 ? b.display_width() : 1024);
    const float height = static_cast<float>(b.display_height() > 0 ? b.display_height() : 768);
    // Positions reach 20 pixels past every edge, so off-screen pointers are exercised too.
    if (Chance(0.3)) b.QueueMouseMove(Real(-20.0f, width + 20.0f), Real(-20.0f, height + 20.0f));
    if (Chance(0.02)) {
      // The held flags make presses and releases strictly alternate for each button.
      fire_held_ = !fire_held_;
      b.QueueMouseButton(MOUSE_LEFT, fire_held_);
    }
    if (Chance(0.01)) b.QueueMouseClick(MOUSE_LEFT);
    if (Chance(0.01)) b.QueueWheel(Chance(0.5) ? 1 : -1);
    if (Chance(0.02)) b.QueueJoystickAxis(0, Between(0, 1), Real(-1.0f, 1.0f));
    if (Chance(0.01)) {
      pad_fire_held_ = !pad_fire_held_;
      b.QueueJoystickButton(0, 0, pad_fire_held_);
    }
    static constexpr int kOptionKeys[] = {KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F8,
                                          KEY_F9, KEY_F10};
    if (Chance(0.01)) b.QueueKeyPress(kOptionKeys[Between(0, 7)]);
    if (Chance(0.0005)) b.QueueKeyPress(KEY_F11);
    if (Chance(0.0005)) b.QueueKeyPress(KEY_SPACE);
    if (Chance(0.002)) b.QueueKeyPress(KEY_P);
    if (Chance(0.005)) {
      const bool minus = Chance(0.5);
      bool& held = minus ? minus_held_ : plus_held_;
      held = !held;
      b.QueueKey(minus ? KEY_MINUS : KEY_PAD_PLUS, held);
    }
    // Focus is lost at 0.0002 per frame and regained at 0.002, so an unfocused stretch lasts about
    // 500 frames on average.
    if (Chance(0.0002)) b.QueueFocus(false);
    if (Chance(0.002)) b.QueueFocus(true);
    // Together, these two queue an Escape or close request about once in 5,000 frames.
    if (Chance(0.0001)) b.QueueKeyPress(KEY_ESCAPE);
    if (Chance(0.0001)) b.QueueCloseRequest();
  }

  void Violation(const std::string& what) {
    if (report_.violations.size() < 20) {
      report_.violations.push_back("frame " + std::to_string(report_.frames) + ": " + what);
    }
  }

  static bool Finite(float value) { return std::isfinite(value); }

  // The range check relies on STATE_NOTSTARTED and STATE_CLEARINGBLOCKS bounding the state values.
  void CheckInvariants(const VarPack& vp) {
    if (game_state < STATE_NOTSTARTED || game_state > STATE_CLEARINGBLOCKS) {
      Violation("game_state " + std::to_string(game_state));
    }
    CheckBlocks();
    CheckShots();
    CheckEffects();
    if (vp.player) {
      const Rocket& rocket = *vp.player;
      // The comparison is negated so that a NaN value also counts as a violation.
      if (!(rocket.shields >= 0.0f && rocket.shields <= 100.0f)) {
        Violation("shields " + std::to_string(rocket.shields));
      }
      if (!Finite(rocket.x) || !Finite(rocket.y) || !Finite(rocket.xs) || !Finite(rocket.ys)) {
        Violation("rocket position or speed not a number");
      }
    }
    if (!Finite(vp.mx) || !Finite(vp.my) || !Finite(vp.vx) || !Finite(vp.vy) ||
        !Finite(vp.govx) || !Finite(vp.govy)) {
      Violation("control position or speed not a number");
    }
  }

  // Every listed block is counted, but only blocks with nonzero strength count as breakable.
  // Block::count must match that smaller number. 480 is the bottom of the 640×480 logical screen.
  void CheckBlocks() {
    int breakable = 0;
    int blocks = 0;
    Walk(Block::list, [&](Block& block) {
      ++blocks;
      if (block.strength != 0) ++breakable;
      if (!block.InList()) Violation("a destroyed block is still listed");
      if (!Finite(block.x) || !Finite(block.y) || !Finite(block.xs) || !Finite(block.ys) ||
          !Finite(block.ang)) {
        Violation("block position or speed not a number");
      }
      if (block.y > 480.0f) Violation("a block below the screen is still listed");
    });
    if (blocks > report_.most_blocks) report_.most_blocks = blocks;
    if (Block::count != breakable) {
      Violation("Block::count " + std::to_string(Block::count) + " but " +
                       std::to_string(breakable) + " breakable blocks listed");
    }
  }

  void CheckShots() {
    int shots = 0;
    Walk(Shot::list, [&](Shot& shot) {
      ++shots;
      if (!shot.InList()) Violation("a destroyed shot is still listed");
      if (!Finite(shot.x) || !Finite(shot.y) || !Finite(shot.xs) || !Finite(shot.ys)) {
        Violation("shot position or speed not a number");
      }
    });
    if (shots > report_.most_shots) report_.most_shots = shots;
  }

  // A particle counts as spent once it is below 480 or its alpha is negative. A score counts as
  // spent once it rises above -20. The negated Finite test also flags a NaN y.
  void CheckEffects() {
    Walk(ExplosionParticle::list, [&](ExplosionParticle& particle) {
      if (!Finite(particle.x) || !Finite(particle.y) || !Finite(particle.xs) ||
          !Finite(particle.ys)) {
        Violation("particle position or speed not a number");
      }
      if (particle.y > 480.0f || particle.alpha < 0.0f) {
        Violation("a spent explosion particle is still listed");
      }
    });
    Walk(Score::list, [&](Score& score) {
      if (!Finite(score.y) || score.y < -20.0f) Violation("a spent score pop-up is still listed");
    });
    Walk(Trail::list, [&](Trail& trail) {
      if (!Finite(trail.x) || !Finite(trail.y)) Violation("trail position not a number");
    });
  }

  std::mt19937 random_;
  int target_frames_;
  std::uint32_t start_ms_;
  platform::HeadlessBackend* backend_ = nullptr;
  VarPack* vp_ = nullptr;
  Report report_;
  // These flags mirror the button and key states last queued, not the game's view of them.
  bool fire_held_ = false;
  bool pad_fire_held_ = false;
  bool minus_held_ = false;
  bool plus_held_ = false;
};

}  // namespace soak
