// flow_test.cpp -- the state machine's per-state steps, the fades, the pause,
// the state names and line, and the screenshot.
#include "game/flow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "game/background.h"
#include "game/blocks.h"
#include "game/effects.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"
#include "game_test_support.h"
#include "platform/pixmap.h"
#include "scratch_folder.h"

namespace {

using game_test::GameRecordTest;

// Fixture for the flow cases; MakeScene builds a frame with one of each drawn kind.
class FlowTest : public GameRecordTest {
 protected:
  // shadow_fade is set as well, so a case starts fully in or fully out on every fade.
  void SetAllFades(float value) {
    fade_alpha = value;
    fade_red = value;
    fade_green = value;
    fade_blue = value;
    shadow_fade = value;
  }

  // A scene with one object of every kind the frame draws, each where a draw
  // call can be told apart by its position or picture.
  void MakeScene() {
    // The pictures are loaded so that image draw calls can be matched by which picture they use.
    img_block = LoadImage("incbin::gfx/block.png", -1);
    img_shot = LoadImage("incbin::gfx/shot.png", -1);
    img_boing = LoadImage("incbin::gfx/boing.png", -1);
    vp_->player = std::make_shared<Rocket>();
    vp_->player->image = img_boing;
    vp_->player->x = 320.0f;
    vp_->player->y = 400.0f;
    vp_->player->width = 51;
    vp_->player->height = 51;
    // The block, the shot and the rocket use the loaded pictures; the rest are told apart by
    // position or text.
    auto block = Block::New();
    block->x = 100.0f;
    block->y = 50.0f;
    block->desty = 50.0f;
    block->width = 32;
    block->height = 16;
    block->fixed = 1;
    block->strength = 1;
    block->r = 200;
    auto shot = Shot::New();
    shot->x = 150.0f;
    shot->y = 300.0f;
    shot->width = 8;
    shot->height = 8;
    // The exhaust starts at (50, 60) with ys 2. A drawn frame moves it to 62, while a paused
    // redraw leaves it at 60.
    exhaust_ = RocketTrail::CreateRocketTrail(50.0f, 60.0f);
    exhaust_->x = 50.0f;
    exhaust_->xs = 0.0f;
    exhaust_->ys = 2.0f;
    exhaust_->size = 3;
    particle_ = ExplosionParticle::New();
    particle_->x = 200.0f;
    particle_->y = 150.0f;
    particle_->width = particle_->height = 4;
    pop_up_ = Score::Create(700, 250.0f, 100.0f);
    // The smoke's xs is zeroed so it stays at x 400 and is found by RectAt.
    smoke_ = SmokeTrail::CreateSmokeTrail(400.0f, 300.0f, 4.0f);
    smoke_->x = 400.0f;
    smoke_->xs = 0.0f;
    smoke_->ys = -2.0f;
    smoke_->size = 5;
  }


  // Kept so the cases can read each object's fields after an update or draw.
  std::shared_ptr<RocketTrail> exhaust_;
  std::shared_ptr<ExplosionParticle> particle_;
  std::shared_ptr<Score> pop_up_;
  std::shared_ptr<SmokeTrail> smoke_;
};

using CallMatch = std::function<bool(const platform::DrawCall&)>;

CallMatch RectAt(float x, float y) {
  return [x, y](const platform::DrawCall& call) {
    // Positions are compared exactly, so a matcher finds a call only at the unrounded position.
    return call.op == platform::DrawOp::kRect && call.x == x && call.y == y;
  };
}

// Looked up when matched: the pictures are loaded after the layers are listed.
CallMatch ImageOf(const ImageRef& image) {
  // The captured ImageRef must outlive the matcher.
  return [&image](const platform::DrawCall& call) {
    return call.op == platform::DrawOp::kImage && call.image == image.get();
  };
}

CallMatch TextIs(const std::string& text) {
  return [text](const platform::DrawCall& call) {
    return call.op == platform::DrawOp::kText && call.text == text;
  };
}

CallMatch OpIs(platform::DrawOp op) {
  return [op](const platform::DrawCall& call) { return call.op == op; };
}

// One kind of draw call, as a layer of the picture.
struct Layer {
  const char* name;
  CallMatch is;
  bool always_drawn;  // false: drawn only once the rocket, blocks and shots draw themselves
};

// Every present layer lies wholly behind the next present one.
void ExpectBackToFront(const std::vector<platform::DrawCall>& log,
                       const std::vector<Layer>& layers) {
  // For each layer the loop finds the first and last matching call. A layer's first call must come
  // after the previous present layer's last call. An absent layer is skipped, which is allowed
  // only when it is not always drawn, and the check then compares across the gap.
  long previous_last = -1;
  const char* previous_name = "nothing";
  for (const Layer& layer : layers) {
    long first = -1;
    long last = -1;
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (!layer.is(log[i])) continue;
      if (first < 0) first = static_cast<long>(i);
      last = static_cast<long>(i);
    }
    if (first < 0) {
      EXPECT_FALSE(layer.always_drawn) << layer.name << " is not drawn";
      continue;
    }
    // Example: a backdrop at calls 0 to 3 and the exhaust at 4 passes. An exhaust at 2 fails,
    // because the backdrop's last call is 3.
    EXPECT_GT(first, previous_last) << layer.name << " drawn before the end of " << previous_name;
    previous_last = last;
    previous_name = layer.name;
  }
}

// The log cut into screens, each starting with its Cls.
std::vector<std::vector<platform::DrawCall>> SplitAtClears(
    const std::vector<platform::DrawCall>& log) {
  // A log that does not begin with Cls still gets a first screen.
  std::vector<std::vector<platform::DrawCall>> screens;
  for (const platform::DrawCall& call : log) {
    if (call.op == platform::DrawOp::kCls || screens.empty()) screens.emplace_back();
    screens.back().push_back(call);
  }
  return screens;
}

// --- the fades ----------------------------------------------------------------

TEST_F(FlowTest, FadeInTakesEightyOneCalls) {
  game_state = STATE_LEVELSTARTING;
  int first_above_three_quarters = 0;
  int first_at_one = 0;
  int calls = 0;
  // The limit of 1000 calls stops the loop if the fade never ends.
  while (game_state == STATE_LEVELSTARTING && calls < 1000) {
    UpdateFades(*vp_);
    ++calls;
    if (first_above_three_quarters == 0 && fade_alpha > 0.75f) first_above_three_quarters = calls;
    if (first_at_one == 0 && fade_alpha == 1.0f) first_at_one = calls;
  }
  // The scene alpha first passes 0.75 on call 31 and reaches 1 on call 41. The shadows then keep
  // rising, and the state turns to PLAYING on call 81, with shadow and colour fades at 1.
  EXPECT_EQ(calls, 81);
  EXPECT_EQ(first_above_three_quarters, 31);
  EXPECT_EQ(first_at_one, 41);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(shadow_fade, 1.0f);
  EXPECT_EQ(fade_red, 1.0f);
  EXPECT_EQ(fade_green, 1.0f);
  EXPECT_EQ(fade_blue, 1.0f);
}

TEST_F(FlowTest, FadeInRaisesShadowsOnlyOnceTheSceneIsThreeQuartersIn) {
  game_state = STATE_LEVELSTARTING;
  // Shadows stay at 0 until the call on which the scene alpha first passes 0.75, and then rise
  // 0.02 a call.
  for (int call = 1; call <= 30; ++call) UpdateFades(*vp_);
  EXPECT_EQ(shadow_fade, 0.0f);
  UpdateFades(*vp_);
  EXPECT_EQ(shadow_fade, 0.02f);
}

struct FadeOutCase {
  int state;
  bool colours_follow;  // the text darkens with the scene
  bool ends_program;    // quit rather than reset_level
};

// Names the case by its state for test output.
void PrintTo(const FadeOutCase& fade, std::ostream* out) { *out << StateName(std::to_string(fade.state)); }

class FadeOut : public FlowTest, public ::testing::WithParamInterface<FadeOutCase> {};

TEST_P(FadeOut, TakesTwentyNineCallsFromFullyIn) {
  const FadeOutCase& fade = GetParam();
  game_state = fade.state;
  SetAllFades(1.0f);
  int shadows_gone_at = 0;
  int calls = 0;
  // The loop runs until the fade sets either flag.
  while (vp_->quit == 0 && vp_->reset_level == 0 && calls < 1000) {
    UpdateFades(*vp_);
    ++calls;
    if (shadows_gone_at == 0 && shadow_fade == 0.0f) {
      shadows_gone_at = calls;
      EXPECT_LT(fade_alpha, 1.0f) << "the scene fades from the same call on";
    }
  }
  EXPECT_EQ(calls, 29);
  // Shadows fall 0.1 a call and reach 0 on call 10. The scene alpha ends just below zero on call
  // 29, and only then is a flag set.
  EXPECT_EQ(shadows_gone_at, 10);
  EXPECT_LT(fade_alpha, 0.0f);
  EXPECT_GT(fade_alpha, -0.01f);
  EXPECT_EQ(vp_->quit, fade.ends_program ? 1 : 0);
  EXPECT_EQ(vp_->reset_level, fade.ends_program ? 0 : 1);
  const float colour = fade.colours_follow ? 0.0f : 1.0f;
  EXPECT_EQ(fade_red, colour);
  EXPECT_EQ(fade_green, colour);
  EXPECT_EQ(fade_blue, colour);
  // Ending the fade leaves the state as it was; the loop acts on the flag.
  EXPECT_EQ(game_state, fade.state);
}

INSTANTIATE_TEST_SUITE_P(States, FadeOut,
                         ::testing::Values(FadeOutCase{STATE_ENDING, true, true},
                                           FadeOutCase{STATE_RESETTING, true, false},
                                           FadeOutCase{STATE_LEVELUP, false, false}));

TEST_F(FlowTest, FadesDoNothingInOtherStates) {
  // Eleven is no named state, and like the others it leaves every fade alone.
  for (const int state : {STATE_NOTSTARTED, STATE_PLAYING, STATE_GAMEOVER, STATE_PAUSED,
                          STATE_LEVELCOMPLETEANIM, STATE_LEVELCOMPLETE, STATE_CLEARINGBLOCKS, 11}) {
    game_state = state;
    SetAllFades(0.5f);
    UpdateFades(*vp_);
    EXPECT_EQ(fade_alpha, 0.5f) << state;
    EXPECT_EQ(shadow_fade, 0.5f) << state;
  }
}

// --- the per-state steps --------------------------------------------------------

struct EscapeCase {
  int state;
  int state_after;
  // The fade step runs after the Escape handling in the same frame, so it already sees ENDING.
  float shadow_fade_after;  // 0.9: the exit fade took its first step in this frame
};

void PrintTo(const EscapeCase& escape, std::ostream* out) {
  *out << StateName(std::to_string(escape.state));
}

class EscapeInOneFrame : public FlowTest, public ::testing::WithParamInterface<EscapeCase> {};

// The state read at the start chooses the steps; a later step sees the new state.
TEST_P(EscapeInOneFrame, RunsEveryStepOfTheStateThatStoodAtTheStart) {
  const EscapeCase& escape = GetParam();
  game_state = escape.state;
  SetAllFades(1.0f);
  backend_->QueueKeyPress(KEY_ESCAPE);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, escape.state_after);
  EXPECT_EQ(shadow_fade, escape.shadow_fade_after);
}

// The one exception is PLAYING, whose steps include no fade, so shadow_fade stays at 1 there.
// NOTSTARTED and the unknown 42 ignore Escape.
INSTANTIATE_TEST_SUITE_P(
    States, EscapeInOneFrame,
    ::testing::Values(EscapeCase{STATE_LEVELSTARTING, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_PLAYING, STATE_ENDING, 1.0f},
                      EscapeCase{STATE_CLEARINGBLOCKS, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_LEVELCOMPLETEANIM, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_LEVELCOMPLETE, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_LEVELUP, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_GAMEOVER, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_RESETTING, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_ENDING, STATE_ENDING, 0.9f},
                      EscapeCase{STATE_NOTSTARTED, STATE_NOTSTARTED, 1.0f},
                      EscapeCase{42, 42, 1.0f}));

TEST_F(FlowTest, PAndEscapeInOneFrameEndInEnding) {
  for (const int state : {STATE_PLAYING, STATE_LEVELSTARTING, STATE_GAMEOVER}) {
    game_state = state;
    // Preset to a different state, so the check shows that P wrote it.
    vp_->pre_pause_state = STATE_NOTSTARTED;
    backend_->QueueKeyPress(KEY_P);
    backend_->QueueKeyPress(KEY_ESCAPE);
    UpdateState(*vp_);
    // P records the state it would resume to, and Escape in the same frame still wins with ENDING.
    EXPECT_EQ(vp_->pre_pause_state, state);
    EXPECT_EQ(game_state, STATE_ENDING);
  }
}

TEST_F(FlowTest, LosingTheFocusPausesInThatFrame) {
  Block::Create(16, 8, 200, 200, 200, 1);  // a breakable block left: the level goes on
  game_state = STATE_PLAYING;
  // Losing the window focus counts as a pause in the same frame.
  backend_->QueueFocus(false);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PAUSED);
  EXPECT_EQ(vp_->pre_pause_state, STATE_PLAYING);
}

TEST_F(FlowTest, EndingHandlesNoKeys) {
  game_state = STATE_ENDING;
  backend_->QueueKeyPress(KEY_P);
  backend_->QueueKeyPress(KEY_F3);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_ENDING);
  // Neither P nor F3 has any effect in ENDING: no pause, and shadows_on is unchanged.
  EXPECT_EQ(shadows_on, 1);
}

// --- a level's start ---------------------------------------------------------------

struct LevelStartCase {
  int from_state;
  bool new_game;
};

void PrintTo(const LevelStartCase& start, std::ostream* out) {
  *out << "from " << StateName(std::to_string(start.from_state));
}

class LevelStart : public FlowTest, public ::testing::WithParamInterface<LevelStartCase> {};

// Every start sets LEVELSTARTING, clears the three flags, sets lowblocks to 40 and sets both
// timers to the current time. Only from GAMEOVER or RESETTING does it also reset the game: level
// 1, 5 layers, a 10000 row delay, and a still backdrop in the start colours. From other states the
// level goes up by one and the rest is kept.
TEST_P(LevelStart, ResetsTheLevelAndOnlyAfterAGameOverTheGame) {
  const LevelStartCase& start = GetParam();
  game_state = start.from_state;
  backend_->SetTime(12345);
  vp_->level = 4;
  vp_->layers = 11;
  vp_->rowdelay = 3000;
  vp_->gameover_event = 1;
  vp_->reset_level = 1;
  vp_->lowblocks = 7;
  vp_->fadeout = 1;
  vp_->filter_left_click = 1;
  Background& bg = *vp_->bgdisplay;
  bg.bgang = 100.0f;
  bg.bgangspeed = 2.0f;
  // Colours 1, 2, 3 show whether the backdrop colours were kept or reset.
  bg.ResetBackgroundColors(1, 2, 3);

  StartLevel(*vp_);

  EXPECT_EQ(game_state, STATE_LEVELSTARTING);
  EXPECT_EQ(vp_->reset_level, 0);
  EXPECT_EQ(vp_->filter_left_click, 0);
  EXPECT_EQ(vp_->fadeout, 0);
  EXPECT_EQ(vp_->lowblocks, 40);
  EXPECT_EQ(vp_->rowtimer, 12345);
  EXPECT_EQ(vp_->firetimer, 12345);
  if (start.new_game) {
    EXPECT_EQ(vp_->level, 1);
    EXPECT_EQ(vp_->layers, 5);
    EXPECT_EQ(vp_->rowdelay, 10000);
    EXPECT_EQ(vp_->gameover_event, 0);
    EXPECT_EQ(bg.bgang, 0.0f);
    EXPECT_EQ(bg.bgangspeed, 0.0f);
    EXPECT_EQ(bg.backr, 64.0f);
    EXPECT_EQ(bg.backg, 96.0f);
    EXPECT_EQ(bg.backb, 180.0f);
  } else {
    EXPECT_EQ(vp_->level, 5);
    EXPECT_EQ(vp_->layers, 11);
    EXPECT_EQ(vp_->rowdelay, 3000);
    EXPECT_EQ(vp_->gameover_event, 1);
    EXPECT_EQ(bg.bgang, 100.0f);
    EXPECT_EQ(bg.bgangspeed, 2.0f);
    EXPECT_EQ(bg.backr, 1.0f);
  }
}

INSTANTIATE_TEST_SUITE_P(States, LevelStart,
                         ::testing::Values(LevelStartCase{STATE_NOTSTARTED, false},
                                           LevelStartCase{STATE_LEVELUP, false},
                                           LevelStartCase{STATE_GAMEOVER, true},
                                           LevelStartCase{STATE_RESETTING, true}));

// SetupLevel drops the scene and shadow fades to 0 but leaves the colour fades. It flushes the
// wheel, mouse and pad input, keeps an existing rocket with its score and shields, and leaves the
// sound, shadow, controller, rebound and backdrop options alone.
TEST_F(FlowTest, SetupLevelDropsTheFadesAndFlushesTheControlsButKeepsRocketTextAndOptions) {
  for (const int from_state : {STATE_LEVELUP, STATE_GAMEOVER}) {
    game_state = from_state;
    const auto rocket = std::make_shared<Rocket>();
    rocket->score = 1234;
    rocket->shields = 40.0f;
    vp_->player = rocket;
    SetAllFades(0.4f);
    volume = 0.3f;
    muted_volume = 0.2f;
    shadows_on = 0;
    controller_mode = 2;
    vp_->rebound_mode = 3;
    vp_->bgdisplay->bgtoggle = 0;
    // Queued input shows that the flush really discards pending wheel, button and pad events.
    backend_->QueueWheel(2);
    backend_->QueueMouseButton(MOUSE_LEFT, true);
    backend_->QueueJoystickButton(0, 0, true);

    SetupLevel(*vp_);

    EXPECT_EQ(game_state, STATE_LEVELSTARTING);
    EXPECT_EQ(fade_alpha, 0.0f);
    EXPECT_EQ(shadow_fade, 0.0f);
    EXPECT_EQ(fade_red, 0.4f) << "the text keeps its colour";
    EXPECT_EQ(fade_green, 0.4f);
    EXPECT_EQ(fade_blue, 0.4f);
    EXPECT_EQ(MouseWheelSpeed(), 0);
    EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
    EXPECT_EQ(JoystickDown(0, 0), 0);
    EXPECT_EQ(vp_->player, rocket) << "a rocket that exists goes on";
    EXPECT_EQ(rocket->score, 1234);
    EXPECT_EQ(rocket->shields, 40.0f);
    EXPECT_EQ(volume, 0.3f);
    EXPECT_EQ(muted_volume, 0.2f);
    EXPECT_EQ(shadows_on, 0);
    EXPECT_EQ(controller_mode, 2);
    EXPECT_EQ(vp_->rebound_mode, 3);
    EXPECT_EQ(vp_->bgdisplay->bgtoggle, 0);
  }
}

// --- the frame loop ------------------------------------------------------------------

struct LoopEndCase {
  int state;
  bool quits;
};

void PrintTo(const LoopEndCase& end, std::ostream* out) {
  *out << StateName(std::to_string(end.state));
}

class LoopEnd : public FlowTest, public ::testing::WithParamInterface<LoopEndCase> {};

// A fade-out from fully in takes 29 calls; the frame that ends it is still drawn.
TEST_P(LoopEnd, EndsAfterTheFrameThatSetsItsFlag) {
  game_state = GetParam().state;
  SetAllFades(1.0f);
  const int flips_before = backend_->flips();
  CapFrames(60);
  PlayLevel(*vp_);
  // Twenty-nine flips for 29 fade calls: the frame that sets the flag is presented before
  // PlayLevel returns.
  EXPECT_EQ(backend_->flips() - flips_before, 29);
  EXPECT_EQ(vp_->quit, GetParam().quits ? 1 : 0);
  EXPECT_EQ(vp_->reset_level, GetParam().quits ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(States, LoopEnd,
                         ::testing::Values(LoopEndCase{STATE_ENDING, true},
                                           LoopEndCase{STATE_RESETTING, false},
                                           LoopEndCase{STATE_LEVELUP, false}));

// A click that comes while the rocket still tumbles: the first frame of the
// fade-out drops it, and the new game gets a fresh one that is not over.
TEST_F(FlowTest, RestartClickBeforeTheTumbleHasEndedGivesTheNewGameAFreshRocket) {
  img_boing = LoadImage("incbin::gfx/boing.png", -1);
  SetAllFades(1.0f);
  const std::shared_ptr<Rocket> old = Rocket::Create(300, 200, img_boing, *vp_);
  old->shields = 0.0f;
  // The rocket is in its tumble with no shields, so the game is over but the tumble has not
  // finished.
  old->scale = 0.15f;  // a third of the way through the tumble
  old->score = 4200;
  vp_->gameover_event = 1;
  game_state = STATE_GAMEOVER;
  backend_->QueueMouseButton(MOUSE_LEFT, true);
  std::vector<int> states;
  std::vector<bool> rockets;
  // Records the state and whether a rocket exists at each flip, that is, at the end of each frame.
  SetFlipHook([&](int) {
    states.push_back(game_state);
    rockets.push_back(vp_->player != nullptr);
  });
  CapFrames(60);
  PlayLevel(*vp_);
  ASSERT_GE(states.size(), 2u);
  // The held click turns GAMEOVER into RESETTING in the first frame. From the second frame on, no
  // rocket remains.
  EXPECT_EQ(states[0], STATE_RESETTING) << "the click counts";
  for (std::size_t frame = 1; frame < states.size(); ++frame) {
    EXPECT_EQ(states[frame], STATE_RESETTING) << "frame " << frame + 1;
    EXPECT_FALSE(rockets[frame]) << "a rocket at the end of frame " << frame + 1;
  }
  EXPECT_EQ(vp_->reset_level, 1);

  // The button is released so the new game's first frames do not see a held click.
  backend_->QueueMouseButton(MOUSE_LEFT, false);
  SetupLevel(*vp_);
  ASSERT_NE(vp_->player, nullptr);
  EXPECT_NE(vp_->player, old);
  EXPECT_EQ(vp_->player->shields, 100.0f);
  // The fresh rocket has full shields, scale 0.2 and no score.
  EXPECT_EQ(vp_->player->scale, 0.2f);
  EXPECT_EQ(vp_->player->score, 0);
  // Ten frames stay in LEVELSTARTING, so the new rocket is not taken as a game over.
  for (int frame = 1; frame <= 10; ++frame) {
    UpdateState(*vp_);
    UpdateObjects(*vp_);
    DrawFrame(*vp_);
    ASSERT_EQ(game_state, STATE_LEVELSTARTING) << "the new game, frame " << frame;
  }
}

// The wheel is read before the state's steps, so a pause in the same frame does not flush it.
TEST_F(FlowTest, VolumeIsTheFramesFirstStep) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_LEVELUP;
  fade_alpha = 0.01f;  // the level-up fade ends in the frame after the pause
  // One wheel notch raises the volume by 0.07, starting from 0.5.
  backend_->QueueWheel(1);
  const int first_flip = backend_->flips() + 1;
  SetFlipHook([this, first_flip](int flip) {
    // P at the first flip ends the pause; the level-up fade then finishes, sets reset_level and
    // ends PlayLevel.
    if (flip == first_flip) backend_->QueueKeyPress(KEY_P);
  });
  PlayLevel(*vp_);
  EXPECT_EQ(volume, 0.5f + 0.07f);
  EXPECT_EQ(game_state, STATE_LEVELUP);
  EXPECT_EQ(vp_->reset_level, 1);
}

TEST_F(FlowTest, ObjectUpdateMovesParticlesPopUpsAndSmokeButNotTheExhaust) {
  MakeScene();
  particle_->xs = 1.0f;
  particle_->ys = 0.0f;
  // Smoke at -4 rising 2 reaches -6, above its bound of -5, and is culled.
  auto gone_smoke = SmokeTrail::CreateSmokeTrail(10.0f, -4.0f, 4.0f);
  gone_smoke->ys = -2.0f;
  gone_smoke->size = 5;

  UpdateObjects(*vp_);

  // Particles move by their speed plus gravity and fade 0.01. Pop-ups rise by 0.5 plus gravity.
  // Smoke moves by its speed alone, 300 - 2 = 298.
  EXPECT_EQ(particle_->x, 201.0f);
  EXPECT_EQ(particle_->y, static_cast<float>(150.0 + static_cast<double>(gravity)));
  EXPECT_EQ(particle_->alpha, static_cast<float>(1.0 - static_cast<double>(0.01f)));
  EXPECT_EQ(pop_up_->y, static_cast<float>(100.0 - (0.5 + static_cast<double>(gravity))));
  EXPECT_EQ(smoke_->y, 298.0f);
  EXPECT_FALSE(gone_smoke->InList()) << "smoke above the top is culled";
  EXPECT_EQ(exhaust_->y, 60.0f) << "the exhaust moves with the backdrop";
  EXPECT_TRUE(exhaust_->InList());
}

TEST_F(FlowTest, FrameIsDrawnBackToFrontThenPresented) {
  MakeScene();
  SetAllFades(1.0f);
  game_state = STATE_GAMEOVER;
  Block::count = 1;
  // The cursor cross is drawn at the control position.
  vp_->mx = 320.0f;
  vp_->my = 240.0f;
  backend_->ClearDrawLog();
  const int flips_before = backend_->flips();
  std::size_t drawn_before_flip = 0;
  // Records the log size at the flip, to show that nothing is drawn after the frame is presented.
  SetFlipHook(
      [this, &drawn_before_flip](int) { drawn_before_flip = backend_->draw_log().size(); });

  DrawFrame(*vp_);

  const auto& log = backend_->draw_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front().op, platform::DrawOp::kCls);
  EXPECT_EQ(backend_->flips() - flips_before, 1);
  EXPECT_EQ(drawn_before_flip, log.size()) << "nothing is drawn after the flip";
  // Drawing the frame also advances the exhaust and the backdrop turn.
  EXPECT_EQ(exhaust_->y, 62.0f) << "the exhaust moves one step as it is drawn";
  EXPECT_EQ(vp_->bgdisplay->bgangspeed, 0.0001f) << "the backdrop turns one step";

  // Any text other than the pop-up and the banner counts as part of the heads-up display.
  auto hud_line = [](const platform::DrawCall& call) {
    return call.op == platform::DrawOp::kText && call.text != "700" &&
           call.text.rfind("G A M E", 0) != 0;
  };
  // Blocks, shots and the rocket may be absent. Every other layer must appear, behind the next
  // present one.
  ExpectBackToFront(log, {{"the backdrop", ImageOf(vp_->bgdisplay->bg), true},
                          {"the exhaust", RectAt(50.0f, 62.0f), true},
                          {"the cursor cross", OpIs(platform::DrawOp::kLine), true},
                          {"the blocks", ImageOf(img_block), false},
                          {"the shots", ImageOf(img_shot), false},
                          {"the particles", RectAt(200.0f, 150.0f), true},
                          {"the pop-ups", TextIs("700"), true},
                          {"the rocket", ImageOf(img_boing), false},
                          {"the smoke", RectAt(400.0f, 300.0f), true},
                          {"the heads-up display", hud_line, true},
                          {"the banner", TextIs("G A M E   O V E R"), true}});
  EXPECT_EQ(log.back().text, "G A M E   O V E R");
}

// --- the fire button in each state ------------------------------------------------------

struct FireCase {
  int state;
  int left_click;      // 7: the controls were not read
  bool reads_position;
};

void PrintTo(const FireCase& fire, std::ostream* out) {
  *out << StateName(std::to_string(fire.state));
}

class FireButton : public FlowTest, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FireButton, IsReadOnlyWhereTheStateFires) {
  const FireCase& fire = GetParam();
  game_state = fire.state;
  vp_->pre_pause_state = STATE_PLAYING;
  // Both fields start at sentinels: left_click 7 and mx -1 show when the controls were not read at
  // all.
  vp_->left_click = 7;
  vp_->mx = -1.0f;
  backend_->QueueMouseMove(160.0f, 320.0f);  // virtual (100, 200)
  backend_->QueueMouseButton(MOUSE_LEFT, true);
  const int first_flip = backend_->flips() + 1;
  // P at the next flip ends the pause loop, so the PAUSED case returns from UpdateState.
  SetFlipHook([this, first_flip](int flip) {
    if (flip == first_flip) backend_->QueueKeyPress(KEY_P);  // ends a pause
  });

  UpdateState(*vp_);

  EXPECT_EQ(vp_->left_click, fire.left_click);
  EXPECT_EQ(vp_->mx, fire.reads_position ? 100.0f : -1.0f);
}

// The four clicking states set left_click to 1. The four fading or animating states read the
// position but leave left_click at 0. PAUSED, ENDING and NOTSTARTED read nothing.
INSTANTIATE_TEST_SUITE_P(
    EveryState, FireButton,
    ::testing::Values(FireCase{STATE_LEVELSTARTING, 1, true}, FireCase{STATE_PLAYING, 1, true},
                      FireCase{STATE_LEVELCOMPLETE, 1, true}, FireCase{STATE_GAMEOVER, 1, true},
                      FireCase{STATE_CLEARINGBLOCKS, 0, true},
                      FireCase{STATE_LEVELCOMPLETEANIM, 0, true}, FireCase{STATE_LEVELUP, 0, true},
                      FireCase{STATE_RESETTING, 0, true}, FireCase{STATE_PAUSED, 7, false},
                      FireCase{STATE_ENDING, 7, false}, FireCase{STATE_NOTSTARTED, 7, false}));

// A click shorter than a frame, made between two frames, on the mouse or the pad.
struct TapCase {
  int state;
  int controller;
  int state_after;
};

void PrintTo(const TapCase& tap, std::ostream* out) {
  *out << StateName(std::to_string(tap.state)) << (tap.controller == 1 ? ", mouse" : ", pad");
}

class FireTap : public FlowTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(FireTap, CountsInTheFrameAfterItAndOnlyThere) {
  const TapCase& tap = GetParam();
  game_state = tap.state;
  controller_mode = tap.controller;
  if (tap.state == STATE_PLAYING) Block::Create(16, 8, 200, 200, 200, 1);  // the level goes on
  const int tapped_at = backend_->flips() + 1;
  // The tap is queued at the explicit Flip below, so the button is pressed and released before the
  // second UpdateState.
  backend_->SetFlipHook([this, tapped_at, tap](int flip) {
    if (flip != tapped_at) return;
    if (tap.controller == 1) {
      backend_->QueueMouseClick(MOUSE_LEFT);
    } else {
      backend_->QueueJoystickButton(0, 0, true);
      backend_->QueueJoystickButton(0, 0, false);
    }
  });

  UpdateState(*vp_);
  // Nothing has been queued yet in the first frame.
  EXPECT_EQ(vp_->left_click, 0);
  Flip(vsync);
  UpdateState(*vp_);
  // The tap counts even though the button is already up. In LEVELCOMPLETE it moves the game to
  // LEVELUP, and in GAMEOVER to RESETTING.
  EXPECT_EQ(vp_->left_click, 1);
  EXPECT_EQ(game_state, tap.state_after);
  if (tap.state_after != tap.state) return;
  Flip(vsync);
  UpdateState(*vp_);
  // The tap is counted once; in the frame after, left_click is 0 again.
  EXPECT_EQ(vp_->left_click, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ClickingStates, FireTap,
    ::testing::Values(TapCase{STATE_PLAYING, 1, STATE_PLAYING},
                      TapCase{STATE_PLAYING, 2, STATE_PLAYING},
                      TapCase{STATE_LEVELCOMPLETE, 1, STATE_LEVELUP},
                      TapCase{STATE_LEVELCOMPLETE, 2, STATE_LEVELUP},
                      TapCase{STATE_GAMEOVER, 1, STATE_RESETTING}));

// --- the pause ------------------------------------------------------------------

class PauseTest : public FlowTest {
 protected:
  // Ends the pause with `input` in its pass number `pass` (1 for the first).
  void EndPauseAtPass(int pass, std::function<void(platform::HeadlessBackend&)> input) {
    // The pause loop presents one frame per pass, so pass n ends at flip first_flip + n - 1,
    // counted from now.
    const int first_flip = backend_->flips() + 1;
    SetFlipHook([this, pass, first_flip, input](int flip) {
      if (flip == first_flip + pass - 1) input(*backend_);
    });
  }
};

struct PauseCase {
  int resumed_state;
  bool with_rocket;
  int damaged_after;  // from 7000, 300 ms of pause
};

void PrintTo(const PauseCase& pause, std::ostream* out) {
  *out << StateName(std::to_string(pause.resumed_state)) << (pause.with_rocket ? " with" : " without")
       << " a rocket";
}

class PauseShift : public PauseTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseShift, AddsThePausedTimeToTheTimers) {
  const PauseCase& pause = GetParam();
  if (pause.with_rocket) {
    vp_->player = std::make_shared<Rocket>();
    vp_->player->damaged = 7000;
  }
  backend_->SetTime(10000);
  vp_->rowtimer = 5000;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = pause.resumed_state;
  // The expected values take 100 ms of headless clock per pass, so ending at pass 3 gives 300 ms.
  EndPauseAtPass(3, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });

  PauseGame(*vp_);

  EXPECT_EQ(game_state, pause.resumed_state);
  // The row timer always moves by the paused time: 5000 + 300 = 5300.
  EXPECT_EQ(vp_->rowtimer, 5300);
  if (pause.with_rocket) {
    EXPECT_EQ(vp_->player->damaged, pause.damaged_after);
  } else {
    EXPECT_EQ(vp_->player, nullptr);
  }
  EXPECT_EQ(vp_->fadeout, 0);
  EXPECT_EQ(vp_->game_ending, 0);
}

// The damage flash is shifted only when resuming to PLAYING or LEVELSTARTING; GAMEOVER keeps 7000.
// RESETTING runs with no rocket at all.
INSTANTIATE_TEST_SUITE_P(States, PauseShift,
                         ::testing::Values(PauseCase{STATE_PLAYING, true, 7300},
                                           PauseCase{STATE_LEVELSTARTING, true, 7300},
                                           PauseCase{STATE_GAMEOVER, true, 7000},
                                           PauseCase{STATE_RESETTING, false, 0}));

TEST_F(PauseTest, PauseEnteredWithPResumesAfterPAndShiftsTheRowTimer) {
  vp_->player = std::make_shared<Rocket>();
  vp_->player->damaged = 2500;  // the flash runs through the pause's redraws
  vp_->rowtimer = 1000;
  backend_->SetTime(3000);
  Block::Create(16, 8, 200, 200, 200, 1);  // a breakable block left: the level goes on
  game_state = STATE_PLAYING;
  // P in PLAYING only enters the pause. The loop runs in the next UpdateState, which ends at pass
  // 2: 200 ms is added to both timers.
  backend_->QueueKeyPress(KEY_P);
  UpdateState(*vp_);
  ASSERT_EQ(game_state, STATE_PAUSED);

  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(vp_->rowtimer, 1200);
  EXPECT_EQ(vp_->player->damaged, 2700);
}

TEST_F(PauseTest, ARocketWithNoFlashRunningKeepsNone) {
  vp_->player = std::make_shared<Rocket>();
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  backend_->SetTime(3000);
  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  PauseGame(*vp_);
  // A damaged value of 0 means no flash, and it is not shifted.
  EXPECT_EQ(vp_->player->damaged, 0);
}

TEST_F(PauseTest, AClickResumes) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueMouseClick(MOUSE_LEFT); });
  PauseGame(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
}

TEST_F(PauseTest, EscapeOrACloseRequestEndsTheGame) {
  using Input = std::function<void(platform::HeadlessBackend&)>;
  const std::array<Input, 2> endings = {
      [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_ESCAPE); },
      [](platform::HeadlessBackend& backend) { backend.QueueCloseRequest(); }};
  for (const Input& ending : endings) {
    // Fields are reset so the second ending is judged on its own.
    vp_->fadeout = 0;
    vp_->game_ending = 0;
    vp_->rowtimer = 0;
    game_state = STATE_PAUSED;
    vp_->pre_pause_state = STATE_PLAYING;
    EndPauseAtPass(2, ending);
    PauseGame(*vp_);
    EXPECT_EQ(game_state, STATE_ENDING);
    EXPECT_EQ(vp_->fadeout, 1);
    EXPECT_EQ(vp_->game_ending, 1);
    // Ending the game still shifts the row timer by the 200 ms of pause.
    EXPECT_EQ(vp_->rowtimer, 200);
  }
}

TEST_F(PauseTest, EscapeSeenBeforeThePauseLoopIsUndoneByP) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  // The PAUSED step sees Escape and sets ENDING before the loop runs. Its one pass draws the
  // Ending state line, a black copy plus the line, so two calls. P then restores pre_pause_state.
  backend_->QueueKeyPress(KEY_ESCAPE);
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  EXPECT_EQ(TextCalls("State: Ending game").size(), 2u);
}

TEST_F(PauseTest, DrawsTheBannerTheClockAndTheStateLineOnly) {
  fade_red = fade_green = fade_blue = 1.0f;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  PauseGame(*vp_);

  const auto texts = Texts();
  // Banner, clock and state line, each drawn after its black copy at +1, +1; nothing from the
  // scene.
  ASSERT_EQ(texts.size(), 6u);  // three lines, each over its black copy
  EXPECT_EQ(texts[1].text, "P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E");
  EXPECT_EQ(texts[1].x, 80.0f);
  EXPECT_EQ(texts[1].y, 240.0f);
  EXPECT_EQ(texts[0].x, 81.0f);
  EXPECT_EQ(texts[0].y, 241.0f);
  EXPECT_EQ(texts[3].text.size(), 8u);  // the clock, hh:mm:ss
  EXPECT_EQ(texts[3].x, 556.0f);
  EXPECT_EQ(texts[3].y, 460.0f);
  EXPECT_EQ(texts[5].text, "State: Paused");
  EXPECT_EQ(backend_->draw_log().front().op, platform::DrawOp::kCls);
}

TEST_F(PauseTest, MousePointerGoesBackToTheSavedControlPosition) {
  vp_->mx = 100.0f;
  vp_->my = 200.0f;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) {
    // The move is made during the pause; the pointer is still put back at the saved control
    // position.
    backend.QueueMouseMove(900.0f, 700.0f);
    backend.QueueKeyPress(KEY_P);
  });
  PauseGame(*vp_);
  EXPECT_FLOAT_EQ(VMouseX(), 100.0f);
  EXPECT_FLOAT_EQ(VMouseY(), 200.0f);
}

TEST_F(PauseTest, MousePointerGoesBackToTheSavedControlPositionBesideTheBars) {
  // Reopens at a 16:9 size so the virtual screen has bars on both sides.
  OpenGraphics(1920, 1080, 32, 60, nullptr);
  SetVirtualGraphics(640, 480, 0);  // bars 106.67 units wide at 2.25 pixels a unit
  vp_->mx = 100.0f;
  vp_->my = 200.0f;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) {
    backend.QueueMouseMove(10.0f, 10.0f);
    backend.QueueKeyPress(KEY_P);
  });
  PauseGame(*vp_);
  // The pointer sits on whole pixels, 2.25 to a unit.
  EXPECT_NEAR(VMouseX(), 100.0f, 0.45f);
  // A pixel is 1 / 2.25, about 0.444 units, so 0.45 allows one pixel of rounding.
  EXPECT_NEAR(VMouseY(), 200.0f, 0.45f);
}

TEST_F(PauseTest, EscapeWithACloseRequestLeavesTheRequestStanding) {
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) {
    backend.QueueKeyPress(KEY_ESCAPE);
    backend.QueueCloseRequest();
  });
  // Escape is handled first, and the pending close request is left unconsumed.
  PauseGame(*vp_);
  EXPECT_EQ(game_state, STATE_ENDING);
  EXPECT_EQ(AppTerminate(), 1) << "the request is asked only when Escape was not pressed";
}

struct PauseScreenCase {
  int resumed_state;
  bool shows_rocket;
};

void PrintTo(const PauseScreenCase& screen, std::ostream* out) {
  *out << StateName(std::to_string(screen.resumed_state));
}

class PauseScreen : public PauseTest, public ::testing::WithParamInterface<PauseScreenCase> {};

TEST_P(PauseScreen, RedrawsTheStillSceneWithoutSmokeTheRocketBeforeTheObjects) {
  MakeScene();
  SetAllFades(1.0f);
  Background& bg = *vp_->bgdisplay;
  bg.bgang = 10.0f;
  bg.bgangspeed = 0.5f;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = GetParam().resumed_state;
  backend_->ClearDrawLog();
  EndPauseAtPass(2, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });

  PauseGame(*vp_);

  // Paused redraws neither move the exhaust nor turn the backdrop.
  EXPECT_EQ(exhaust_->y, 60.0f);
  EXPECT_EQ(bg.bgang, 10.0f);
  EXPECT_EQ(bg.bgangspeed, 0.5f);
  const auto passes = SplitAtClears(backend_->draw_log());
  // P at pass 2 gives two passes, each starting with its Cls.
  ASSERT_EQ(passes.size(), 2u);
  for (const auto& pass : passes) {
    auto count = [&pass](const CallMatch& is) {
      return std::count_if(pass.begin(), pass.end(), is);
    };
    EXPECT_EQ(count(RectAt(400.0f, 300.0f)), 0) << "no smoke while paused";
    EXPECT_EQ(count(RectAt(50.0f, 60.0f)), 1);
    if (!GetParam().shows_rocket) {
      EXPECT_EQ(count(ImageOf(img_boing)), 0);
    }
    // While paused, the rocket is drawn right after the exhaust and before the blocks, particles
    // and pop-ups.
    ExpectBackToFront(pass, {{"the exhaust", RectAt(50.0f, 60.0f), true},
                             {"the rocket", ImageOf(img_boing), false},
                             {"the blocks", ImageOf(img_block), false},
                             {"the particles", RectAt(200.0f, 150.0f), true},
                             {"the pop-ups", TextIs("700"), true}});
  }
}

INSTANTIATE_TEST_SUITE_P(States, PauseScreen,
                         ::testing::Values(PauseScreenCase{STATE_PLAYING, true},
                                           PauseScreenCase{STATE_GAMEOVER, false}));

TEST_F(PauseTest, PadModeLeavesThePointerAlone) {
  controller_mode = 2;
  game_state = STATE_PAUSED;
  vp_->pre_pause_state = STATE_PLAYING;
  const int warps_before = backend_->warps();
  EndPauseAtPass(1, [](platform::HeadlessBackend& backend) { backend.QueueKeyPress(KEY_P); });
  PauseGame(*vp_);
  // In pad mode the pointer is never warped.
  EXPECT_EQ(backend_->warps(), warps_before);
}

// --- states, their names and their line -------------------------------------------

struct StateCase {
  const char* text;
  const char* name;
  const char* line;
};

class StateTexts : public FlowTest, public ::testing::WithParamInterface<StateCase> {};

// StateName maps a decimal string to "STATE_…: description". DrawStateText draws "State:
// description" over a black copy. Numbers outside 0 to 10 give WTF?.
TEST_P(StateTexts, NameAndLine) {
  const StateCase& state = GetParam();
  EXPECT_EQ(StateName(state.text), state.name);
  SetState(std::atoi(state.text));
  EXPECT_EQ(game_state, std::atoi(state.text));
  DrawStateText();
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].text, state.line);
}

void PrintTo(const StateCase& state, std::ostream* out) { *out << state.text; }

INSTANTIATE_TEST_SUITE_P(
    EveryState, StateTexts,
    ::testing::Values(
        StateCase{"0", "STATE_NOTSTARTED: Not started", "State: Not started"},
        StateCase{"1", "STATE_PLAYING: Playing", "State: Playing"},
        StateCase{"2", "STATE_GAMEOVER: Game over, awaiting mouse click",
                  "State: Game over, awaiting mouse click"},
        StateCase{"3", "STATE_PAUSED: Paused", "State: Paused"},
        StateCase{"4", "STATE_ENDING: Ending game", "State: Ending game"},
        StateCase{"5", "STATE_LEVELCOMPLETEANIM: Level complete, launching player",
                  "State: Level complete, launching player"},
        StateCase{"6", "STATE_LEVELCOMPLETE: Level complete, awaiting mouse click",
                  "State: Level complete, awaiting mouse click"},
        StateCase{"7", "STATE_RESETTING: Fading out on Game Over", "State: Fading out on Game Over"},
        StateCase{"8", "STATE_LEVELSTARTING: Level starting", "State: Level starting"},
        StateCase{"9", "STATE_LEVELUP: Moving to next level", "State: Moving to next level"},
        StateCase{"10", "STATE_CLEARINGBLOCKS: Level complete, waiting for blocks to fade",
                  "State: Level complete, waiting for blocks to fade"},
        StateCase{"11", "WTF?", "State: WTF?"}, StateCase{"-1", "WTF?", "State: WTF?"}));

TEST_F(FlowTest, StateNameOfANonNumberIsWtf) {
  EXPECT_EQ(StateName(""), "WTF?");
  // Only the exact decimal text matches, so a leading zero or a word is unknown.
  EXPECT_EQ(StateName("01"), "WTF?");
  EXPECT_EQ(StateName("PLAYING"), "WTF?");
}

struct ColourCase {
  float fade;
  int component;
};

void PrintTo(const ColourCase& colour, std::ostream* out) { *out << "fade " << colour.fade; }

class StateLineColour : public FlowTest, public ::testing::WithParamInterface<ColourCase> {};

// The line sits at (20, 20) with its black copy at (21, 21). Each channel is 255 times the fade,
// truncated: 0.5 gives 127, and 0.025 gives 6.375, which becomes 6.
TEST_P(StateLineColour, IsTheFadeColourOverABlackCopy) {
  fade_red = GetParam().fade;
  fade_green = 1.0f;
  fade_blue = 0.0f;
  fade_alpha = 0.0f;  // text is never made transparent
  game_state = STATE_PLAYING;
  DrawStateText();
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].x, 21.0f);
  EXPECT_EQ(texts[0].y, 21.0f);
  EXPECT_EQ(texts[0].state.red + texts[0].state.green + texts[0].state.blue, 0);
  EXPECT_EQ(texts[1].x, 20.0f);
  EXPECT_EQ(texts[1].y, 20.0f);
  EXPECT_EQ(texts[1].state.red, GetParam().component);
  EXPECT_EQ(texts[1].state.green, 255);
  EXPECT_EQ(texts[1].state.blue, 0);
  EXPECT_EQ(texts[1].state.alpha, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Fades, StateLineColour,
                         ::testing::Values(ColourCase{1.0f, 255}, ColourCase{0.5f, 127},
                                           ColourCase{0.025f, 6}, ColourCase{0.0f, 0}));

// --- the screenshot ------------------------------------------------------------------

class ScreenshotTest : public FlowTest {
 protected:
  // Points TMPDIR at a scratch folder, keeping any earlier value. The desktop is set to 320 by 200
  // so the saved picture has a known size.
  void SetUp() override {
    FlowTest::SetUp();
    folder_ = scratch_.path().string();
    ASSERT_FALSE(folder_.empty());
    const char* old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (had_tmpdir_) old_tmpdir_ = old;
    setenv("TMPDIR", folder_.c_str(), 1);
    desktop_width = 320;
    desktop_height = 200;
  }
  void TearDown() override {
    // Saves run in the background and must finish before TMPDIR and the folder go away.
    platform::WaitForSaves();
    if (had_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    FlowTest::TearDown();
  }

  std::string ShotPath() const { return folder_ + "/tumblex.png"; }

  // Width and height from the PNG's header, or 0, 0.
  std::array<std::uint32_t, 2> PngSize() const {
    platform::WaitForSaves();  // the picture is written in the background
    std::ifstream file(ShotPath(), std::ios::binary);
    std::array<unsigned char, 24> header{};
    // A PNG starts with an 8-byte signature and the IHDR chunk, whose width and height are
    // big-endian at bytes 16 and 20. A missing or short file gives 0, 0.
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size())) return {0, 0};
    auto be32 = [&header](std::size_t at) {
      return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
             (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
    };
    return {be32(16), be32(20)};
  }

  test_support::ScratchFolder scratch_{"tumblex-flow"};
  std::string folder_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

TEST_F(ScreenshotTest, PathIsInTheTemporaryFolder) {
  EXPECT_EQ(ScreenshotPath(), ShotPath());
  // An empty or unset TMPDIR falls back to /tmp, and a trailing slash is not doubled.
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(ScreenshotPath(), "/tmp/tumblex.png");
  unsetenv("TMPDIR");
  EXPECT_EQ(ScreenshotPath(), "/tmp/tumblex.png");
  setenv("TMPDIR", (folder_ + "/").c_str(), 1);
  EXPECT_EQ(ScreenshotPath(), ShotPath());
}

TEST_F(ScreenshotTest, SpaceInPlayingSavesTheDesktopsSize) {
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  const auto size = PngSize();
  // The picture has the desktop's size, not the 640 by 480 virtual screen.
  EXPECT_EQ(size[0], 320u);
  EXPECT_EQ(size[1], 200u);
}

TEST_F(ScreenshotTest, SpaceInAnotherStateWaitsForTheFirstPlayingFrame) {
  game_state = STATE_LEVELSTARTING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  platform::WaitForSaves();
  // Space outside PLAYING saves nothing yet, but it is remembered until the first PLAYING frame.
  EXPECT_NE(access(ShotPath().c_str(), F_OK), 0);
  game_state = STATE_PLAYING;
  UpdateState(*vp_);
  platform::WaitForSaves();
  EXPECT_EQ(access(ShotPath().c_str(), F_OK), 0);
}

TEST_F(ScreenshotTest, ALinkPlantedAtThePathIsReplacedNotFollowed) {
  const std::string planted = folder_ + "/planted.txt";
  { std::ofstream(planted) << "keep"; }
  // A link at the path points to a file that must survive the save.
  ASSERT_EQ(symlink(planted.c_str(), ShotPath().c_str()), 0);
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  platform::WaitForSaves();
  struct stat link_status {};
  ASSERT_EQ(lstat(ShotPath().c_str(), &link_status), 0);
  // The saved picture replaces the link with a regular file, and the link's target keeps its
  // content.
  EXPECT_TRUE(S_ISREG(link_status.st_mode));
  std::ifstream kept(planted);
  std::string content;
  kept >> content;
  EXPECT_EQ(content, "keep");
}

TEST_F(ScreenshotTest, AFailedWriteStaysSilent) {
  // The folder does not exist, so the write must fail.
  setenv("TMPDIR", (folder_ + "/missing").c_str(), 1);
  Block::Create(16, 8, 200, 200, 200, 1);  // a breakable block left: the level goes on
  game_state = STATE_PLAYING;
  backend_->QueueKeyPress(KEY_SPACE);
  UpdateState(*vp_);
  EXPECT_EQ(game_state, STATE_PLAYING);
  // The failed save shows no message and leaves the state as it was.
  EXPECT_TRUE(backend_->messages().empty());
}

}  // namespace
