// game_test_support.h -- a headless world for the game's tests: a fresh test
// backend with a cap on the frames a test may present, the game's globals at
// their start values, draw-log lookups and a tap on the mixer for what is
// played.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "embedded_files.h"
#include "game/blocks.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/shots.h"
#include "game/startup.h"
#include "platform/audio.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"
#include "vgfx/virtual_gfx.h"

namespace game_test {

// Every global of the game back to its value before start-up.
inline void ResetGameGlobals() {
  volume = 0.5f;
  muted_volume = 0.5f;
  fade_alpha = 0.0f;
  fade_red = 0.0f;
  fade_green = 0.0f;
  fade_blue = 0.0f;
  shadow_fade = 0.0f;
  shadows_on = 1;
  controller_mode = 1;
  desktop_width = 0;
  desktop_height = 0;
  snd_shot.reset();
  snd_hit.reset();
  snd_beep.reset();
  snd_gameover.reset();
  img_block.reset();
  img_shot.reset();
  img_boing.reset();
  game_state = STATE_NOTSTARTED;
  VirtualGfx::VG.reset();
  VirtualGfx::initialised = 0;
  VirtualGfx::desktopwidth = 0;
  VirtualGfx::desktopheight = 0;
  Block::list.reset();
  Block::count = 0;
  Block::cleared = 0;
  Block::nocollide = 0;
  Shot::list.reset();
  Shot::nocollide = 0;
  Shot::count = 0;
  ExplosionParticle::list.reset();
  Score::list.reset();
  Trail::list.reset();
}

constexpr int kTestAudioRate = 44100;

// The headless backend with an audio rate, so started sounds reach the mixer.
class SoundBackend : public platform::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  int AudioRate() override { return kTestAudioRate; }
};

// One full-scale stereo frame: mixed alone, a voice gives back its own gains.
inline SoundRef TestTone() {
  return std::make_shared<TSound>(platform::SampleBuffer{1.0f, 1.0f}, kTestAudioRate);
}

// What the mixer plays next: how many voices, and their gains summed over one
// frame. Test tones end with that frame, so each call sees the sounds started
// since the one before. The mix leaves the limiter kDelayFrames later, so the
// frame is heard at the end of that many more.
struct Played {
  std::size_t voices = 0;
  platform::StereoGains gains;
};

inline Played MixOneFrame() {
  Played played;
  played.voices = platform::AudioMixer().playing();
  std::vector<float> out(2 * (platform::Limiter::kDelayFrames + 1), 0.0f);
  platform::AudioMixer().Mix(out.data(), platform::Limiter::kDelayFrames + 1);
  played.gains = {out[out.size() - 2], out[out.size() - 1]};
  return played;
}

// Thrown from the flip hook when a test has presented more frames than its
// cap: a loop that a fault keeps from ending fails instead of running on.
class FrameCapReached : public std::runtime_error {
 public:
  explicit FrameCapReached(int cap)
      : std::runtime_error("a loop was still presenting frames past its cap of " +
                           std::to_string(cap)) {}
};

class GameTest : public ::testing::Test {
 protected:
  // Far above what any test's loop presents when the game is right.
  static constexpr int kFrameCap = 5000;

  void SetUp() override { UseFreshBackend(1920, 1080); }

  // Images die with the backend that made them.
  void TearDown() override { ResetGameGlobals(); }

  // A fixture that must watch the backend, or hear the sounds, makes its own.
  virtual std::unique_ptr<platform::HeadlessBackend> MakeBackend(int desktop_width_px,
                                                                 int desktop_height_px) {
    return std::make_unique<platform::HeadlessBackend>(desktop_width_px, desktop_height_px);
  }

  void UseFreshBackend(int desktop_width_px, int desktop_height_px) {
    ResetGameGlobals();
    std::unique_ptr<platform::HeadlessBackend> backend =
        MakeBackend(desktop_width_px, desktop_height_px);
    backend_ = backend.get();
    platform::UseBackend(std::move(backend));
    platform::AudioMixer().StopAll();
    RegisterPictures();
    backend_->SetFlipHook([this](int flip) { AfterFlip(flip); });
    CapFrames(kFrameCap);
  }

  // What the test does after each presented frame (scripted input, looks at
  // the log), under the frame cap.
  void SetFlipHook(std::function<void(int flip)> hook) { flip_hook_ = std::move(hook); }

  // At most `frames` more frames from now; one more fails the test.
  void CapFrames(int frames) {
    frame_cap_ = frames;
    last_allowed_flip_ = backend_->flips() + frames;
  }

  // The display of start-up: the 1024 by 768 window with the virtual screen.
  void OpenGameWindow() {
    desktop_width = DesktopWidth();
    desktop_height = DesktopHeight();
    InitVirtualGraphics();
    OpenGraphics(window_width, window_height, 0, 60, OpenGL2DDriver());
    SetVirtualGraphics(640, 480, 0);
    backend_->ClearDrawLog();
  }

  // Every draw call of one kind so far, in order.
  std::vector<platform::DrawCall> CallsOf(platform::DrawOp op) const {
    std::vector<platform::DrawCall> calls;
    for (const platform::DrawCall& call : backend_->draw_log()) {
      if (call.op == op) calls.push_back(call);
    }
    return calls;
  }

  // Every DrawText call so far, in order.
  std::vector<platform::DrawCall> Texts() const { return CallsOf(platform::DrawOp::kText); }

  // The DrawText calls of one text, in order.
  std::vector<platform::DrawCall> TextCalls(const std::string& text) const {
    std::vector<platform::DrawCall> found;
    for (const platform::DrawCall& call : Texts()) {
      if (call.text == text) found.push_back(call);
    }
    return found;
  }

  platform::HeadlessBackend* backend_ = nullptr;

 private:
  void AfterFlip(int flip) {
    if (flip_hook_) flip_hook_(flip);
    if (flip > last_allowed_flip_) throw FrameCapReached(frame_cap_);
  }

  std::function<void(int flip)> flip_hook_;
  int frame_cap_ = 0;
  int last_allowed_flip_ = 0;
};

// The start-up window open and the game-state record made, as RunGame has them.
class GameRecordTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    OpenGameWindow();
    vp_ = std::make_unique<VarPack>();
  }
  void TearDown() override {
    vp_.reset();
    GameTest::TearDown();
  }

  std::unique_ptr<VarPack> vp_;
};

}  // namespace game_test
