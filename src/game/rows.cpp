// rows.cpp -- the rules of a level: the rows of blocks, the row timer, level
// end, game over, the clicks that go on, and clearing the objects.
#include "game/rows.h"

#include "game/blocks.h"
#include "game/clock.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/hud.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"
#include "platform/platform.h"

namespace {

constexpr int kLastPairOffset = 288;  // ten pairs, 32 apart, mirrored about x = 320
constexpr int kColumnWidth = 32;
constexpr int kStartY = -8;  // just above the top edge
constexpr float kRowStep = 16.0f;
constexpr int kEmptyAtOrBelow = 40;  // presence draws 1..40 leave the pair empty
constexpr int kWhiteAbove = 90;
constexpr int kShortestRowDelay = 1000;
constexpr int kRowDelayStep = 100;
constexpr int kLayersStep = 3;
constexpr int kMostLayers = 20;
constexpr int kFirstLayers = 5;
constexpr float kTumbleShare = 0.25f;  // of the control speed

// One slot pair at offset `off`: its draws, then the left block and its mirror.
void AddSlotPair(int off) {
  if (!PairFilled(RandomInt(100, 1))) return;
  const int red = RandomInt(127, 255);
  const int green = RandomInt(127, 255);
  const int blue = RandomInt(127, 255);
  const PairLook look = LookOfPair(red, green, blue, RandomInt(1, 100));
  Block::Create(off + 16, kStartY, look.r, look.g, look.b, look.strength);
  Block::Create(640 - off - 16, kStartY, look.r, look.g, look.b, look.strength);
}

void AddBlockRow() {
  for (int off = 0; off <= kLastPairOffset; off += kColumnWidth) AddSlotPair(off);
  // Every block moves its target down, the new row's, the older rows' and the
  // loose blocks' alike (a loose block does not use it).
  Walk(Block::list, [](Block& block) { block.desty += kRowStep; });
}

}  // namespace

bool PairFilled(int presence_draw) { return presence_draw > kEmptyAtOrBelow; }

PairLook LookOfPair(int red_draw, int green_draw, int blue_draw, int white_draw) {
  PairLook look{red_draw, green_draw, blue_draw, 1};
  if (white_draw > kWhiteAbove) look.r = look.g = look.b = 255;
  // Also when the three colour draws all came out 255.
  if (look.r == 255 && look.g == 255 && look.b == 255) look.strength = 0;
  return look;
}

int NextLevelLayers(int layers) {
  const int next = layers + kLayersStep;
  return next > kMostLayers ? kFirstLayers : next;
}

void ClearObjects() {
  Trail::list = nullptr;
  Block::list = nullptr;
  Shot::list = nullptr;
  Shot::count = 0;
  ExplosionParticle::list = nullptr;
  Score::list = nullptr;
  Block::cleared = 0;
  Block::count = 0;
}

void AddBlockRows(int count) {
  for (int row = 0; row < count; ++row) AddBlockRow();
}

void UpdateRows(VarPack& vp) {
  // F8 is read only when the timer brings no row: a press in a timer row's
  // frame waits for the next frame.
  const bool row_due =
      (Block::count > vp.lowblocks && ClockPast(Milliseconds(), vp.rowtimer, vp.rowdelay)) ||
      KeyPressCount(KEY_F8) != 0;
  if (row_due) {
    AddBlockRows(1);
    vp.rowtimer = Milliseconds();
    if (vp.rowdelay >= kShortestRowDelay + kRowDelayStep) vp.rowdelay -= kRowDelayStep;
    return;
  }
  if (Block::count != 0) return;
  if (game_state != STATE_ENDING) SetState(STATE_LEVELCOMPLETEANIM);
  ClearMouse();
}

void CheckPlayerDead(VarPack& vp) {
  if (!vp.player || !(vp.player->shields < 1.0f)) return;
  GameOver(vp);
  Block::Blocksplosion(1);
}

void GameOver(VarPack& vp) {
  if (vp.gameover_event == 1) return;
  PlaySfx(snd_gameover, 1.0f, 0.0f);
  vp.gameover_event = 1;
  SetState(STATE_GAMEOVER);
  // The tumble starts from the control speed as this frame left it.
  vp.govx = static_cast<float>(static_cast<double>(vp.vx) * kTumbleShare);
  vp.govy = static_cast<float>(static_cast<double>(vp.vy) * kTumbleShare);
  vp.gameovertimer = Milliseconds();
  ClearMouse();
}

void CheckRestartClick(VarPack& vp) {
  // Unbreakable blocks still falling do not hold the restart back.
  if (Block::count != 0 || vp.left_click == 0) return;
  PlaySfx(snd_beep, 1.0f, 0.0f);
  SetState(STATE_RESETTING);
}

void CheckNextLevelClick(VarPack& vp) {
  if (vp.left_click == 0) return;
  PlaySfx(snd_beep, 1.0f, 0.0f);
  vp.layers = NextLevelLayers(vp.layers);
  SetState(STATE_LEVELUP);
}
