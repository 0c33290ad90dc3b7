// blocks.h -- the bricks of the wall and, once broken loose, the falling,
// spinning debris that wears the rocket's shields away.
#pragma once

#include <memory>

#include "game/object_list.h"
#include "platform/platform.h"

class Shot;
class VarPack;

class Block : public Listed<Block>, public std::enable_shared_from_this<Block> {
 public:
  static std::shared_ptr<ObjectList<Block>> list;
  static int count;      // breakable blocks not yet destroyed, fixed or loose
  static int cleared;    // 1 once no fixed breakable block was left this level
  static int nocollide;  // non-zero: no block touches the player

  // Makes a block with the defaults and appends it to the list.
  static std::shared_ptr<Block> New();
  static std::shared_ptr<Block> Create(int x, int y, int r, int g, int b, int strength);
  static void UpdateAll(VarPack& vp);
  void Destroy();
  void Update(VarPack& vp);
  int PlayerCollide(float factor, VarPack& vp);
  static void DrawShadows();
  static void Blocksplosion(int flag);
  void Draw();
  static void DrawAll();

  float alpha = 1.0f;
  float ang = 0.0f;
  float angspeed = 0.0f;
  float desty = 0.0f;
  float x = 0.0f;
  float y = 0.0f;
  float xs = 0.0f;
  float ys = 0.0f;
  int width = 0;
  int height = 0;
  int damage = 0;
  int fixed = 0;
  int strength = 0;  // hits that break the block; 0 = unbreakable
  int points = RandomInt(10, 1) * 100;
  int hittime = 0;
  int hitcount = 0;
  std::shared_ptr<Shot> hitby;  // the shot whose hit broke the block
  int r = 0;
  int g = 0;
  int b = 0;
};

int RectsOverlap(int left1, int top1, int right1, int bottom1, int left2, int top2, int right2,
                 int bottom2);
