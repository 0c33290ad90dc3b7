// blocks.cpp -- the bricks of the wall and, once broken loose, the falling,
// spinning debris that wears the rocket's shields away.
#include "game/blocks.h"

#include "game/clock.h"
#include "game/effects.h"
#include "game/flow.h"
#include "game/player.h"
#include "game/shots.h"
#include "game/startup.h"

std::shared_ptr<ObjectList<Block>> Block::list;
int Block::count = 0;
int Block::cleared = 0;
int Block::nocollide = 0;

namespace {

constexpr int kBlockWidth = 32;
constexpr int kBlockHeight = 16;
constexpr int kBreakableDamage = 10;
constexpr int kUnbreakableDamage = 40;
constexpr int kReleaseDelay = 100;  // ms between the breaking hit and the fall
constexpr float kImageScale = 0.125f;
constexpr float kShadowAlpha = 0.25f;
constexpr float kShadowOffset = 8.0f;
constexpr float kLastAngle = 359.0f;

// Speeds of a released block, as fractions of its shot's speed.
constexpr float kReleaseXsLow = 0.25f;
constexpr float kReleaseXsHigh = 0.5f;
constexpr float kReleaseYsLow = 0.35f;
constexpr float kReleaseYsHigh = 0.45f;
constexpr float kSpinDivisor = 6.0f;

// Thrown loose at a game over: upward speed and spin.
constexpr float kBlastYsLow = -2.0f;
constexpr float kBlastYsHigh = -5.0f;
constexpr float kBlastSpin = 8.0f;

}  // namespace

std::shared_ptr<Block> Block::New() { return AppendNew<Block>(list); }

std::shared_ptr<Block> Block::Create(int x, int y, int r, int g, int b, int strength) {
  auto block = New();
  block->x = static_cast<float>(x);
  block->y = static_cast<float>(y);
  block->desty = static_cast<float>(y);
  block->r = r;
  block->g = g;
  block->b = b;
  block->width = kBlockWidth;
  block->height = kBlockHeight;
  block->fixed = 1;
  block->strength = strength;
  block->damage = strength != 0 ? kBreakableDamage : kUnbreakableDamage;
  if (strength != 0) ++count;
  return block;
}

void Block::UpdateAll(VarPack& vp) {
  if (!list) return;
  bool fixed_breakable_left = false;
  Walk(list, [&vp, &fixed_breakable_left](Block& block) {
    block.Update(vp);
    // Read after the update: a block destroyed by contact still counts this
    // frame, one released in it no longer does.
    if (block.fixed != 0 && block.strength != 0) fixed_breakable_left = true;
  });
  if (fixed_breakable_left || cleared != 0) return;
  cleared = 1;
  if (game_state != STATE_GAMEOVER) SetState(STATE_CLEARINGBLOCKS);
}

void Block::Destroy() {
  Unlist();
  if (strength != 0) --count;
}

void Block::Update(VarPack& vp) {
  if (fixed != 0 && hittime != 0 && ClockPast(Milliseconds(), hittime, kReleaseDelay)) {
    // The shot's speeds and position as they are now, not at the hit.
    if (hitby) {
      xs = static_cast<float>(hitby->xs *
                              static_cast<double>(RandomFloat(kReleaseXsLow, kReleaseXsHigh)));
      ys = static_cast<float>(-hitby->ys *
                              static_cast<double>(RandomFloat(kReleaseYsLow, kReleaseYsHigh)));
      angspeed = static_cast<float>((static_cast<double>(x) - hitby->x) / kSpinDivisor);
    }
    fixed = 0;
  }

  if (PlayerCollide(alpha, vp) == 1) {
    Destroy();
    return;
  }

  if (fixed == 0) {
    ang = static_cast<float>(static_cast<double>(ang) + angspeed);
    if (ang > kLastAngle) ang = 0.0f;  // restarts, not reduced by 360
    ys = static_cast<float>(static_cast<double>(ys) + gravity);
  } else {
    ys = static_cast<float>((static_cast<double>(desty) - y) / 16.0);
  }
  x = static_cast<float>(static_cast<double>(x) + xs);
  y = static_cast<float>(static_cast<double>(y) + ys);

  if (y > 480.0f) Destroy();
}

int Block::PlayerCollide(float factor, VarPack& vp) {
  if (!vp.player || nocollide != 0) return 0;
  const Rocket& rocket = *vp.player;
  // Both upright, whatever the block's spin or the rocket's turn.
  const int overlap = ImagesCollideTransformed(
      rocket.image, static_cast<float>(static_cast<int>(rocket.x)),
      static_cast<float>(static_cast<int>(rocket.y)), 0, 0.0f, kRocketContactScale,
      kRocketContactScale, img_block, static_cast<float>(static_cast<int>(x)),
      static_cast<float>(static_cast<int>(y)), 0, 0.0f, kImageScale, kImageScale);
  if (overlap == 0) return 0;
  DamagePlayer(vp, static_cast<float>(damage * static_cast<double>(factor)));
  ExplosionParticle::Explode(x, y, static_cast<int>((damage * 5) * static_cast<double>(factor)));
  return 1;
}

void Block::DrawShadows() {
  SetBlend(BLEND_ALPHA);
  SetColor(0, 0, 0);
  SetScale(kImageScale, kImageScale);
  Walk(list, [](Block& block) {
    SetAlpha(static_cast<float>(static_cast<double>(block.alpha) * kShadowAlpha * shadow_fade));
    SetRotation(block.ang);
    DrawImage(img_block, block.x + kShadowOffset, block.y + kShadowOffset, 0);
  });
}

void Block::Blocksplosion(int flag) {
  Walk(list, [flag](Block& block) {
    if (flag == 0) {
      block.Destroy();
      return;
    }
    // xs, ang and hittime stay: a loose block keeps its sideways speed.
    block.fixed = 0;
    block.ys = RandomFloat(kBlastYsLow, kBlastYsHigh);
    block.angspeed = RandomFloat(-kBlastSpin, kBlastSpin);
  });
}

void Block::Draw() {
  SetAlpha(static_cast<float>(static_cast<double>(alpha) * fade_alpha));
  SetBlend(BLEND_ALPHA);
  SetColor(Faded(r, fade_red), Faded(g, fade_green), Faded(b, fade_blue));
  SetRotation(ang);
  SetScale(kImageScale, kImageScale);
  DrawImage(img_block, x, y, 0);
}

void Block::DrawAll() {
  if (shadows_on != 0) DrawShadows();
  // The falling blocks lie over the wall.
  Walk(list, [](Block& block) {
    if (block.fixed != 0) block.Draw();
  });
  Walk(list, [](Block& block) {
    if (block.fixed == 0) block.Draw();
  });
}

int RectsOverlap(int left1, int top1, int right1, int bottom1, int left2, int top2, int right2,
                 int bottom2) {
  // Edges included: touching boxes overlap.
  return (left1 <= right2 && right1 >= left2 && top1 <= bottom2 && bottom1 >= top2) ? 1 : 0;
}
