// shots.h -- the player's shots, firing, the player's safety switch, and the
// geometry that finds the sides of a block a shot crossed.
#pragma once

#include <memory>

#include "game/object_list.h"

class Block;
class BlockGrid;
class VarPack;

// How a shot's update finds the blocks it may have crossed: by walking every
// block, or through a grid of the wall built once per Shot::UpdateAll. Both
// test the same blocks in the same order with the same results; the plain walk
// is the reference the grid is checked against.
enum class BlockSearch { kEveryBlock, kGrid };

class Shot : public Listed<Shot>, public std::enable_shared_from_this<Shot> {
 public:
  static std::shared_ptr<ObjectList<Shot>> list;
  static int nocollide;  // non-zero: no shot hurts the player
  static int count;

  // Makes a shot with the defaults, appends it to the list and counts it.
  static std::shared_ptr<Shot> New();
  static int UpdateAll(VarPack& vp);  // through the grid
  static int UpdateAll(VarPack& vp, BlockSearch search);
  int Destroy();
  // The y speed comes before the x speed.
  static std::shared_ptr<Shot> Create(float x, float y, float ys, float xs);
  int Update(VarPack& vp);  // walks every block
  int PlayerCollide(float factor, VarPack& vp);
  int Draw();
  static int DrawAll();

  float x = 0.0f;
  float y = 0.0f;
  float xs = 0.0f;
  float ys = 0.0f;
  float lastx = 0.0f;
  float lasty = 0.0f;
  int width = 0;
  int height = 0;
  int damage = 0;
  int hits = 0;   // block crossings so far; a break scores hits x 100
  int inert = 1;  // 1 until the shot first falls; an inert shot cannot hurt

 private:
  // The grid, when given, stands for the walk over every block.
  int Update(VarPack& vp, const BlockGrid* grid);
  void HitEveryBlock(VarPack& vp);
  void HitNearBlocks(VarPack& vp, const BlockGrid& grid);
  // At the bottom edge, by the rebound option.
  void Rebound(int mode);
  // One fixed block against this frame's move: counts, breaks, explodes and
  // bounces. Returns the sides crossed.
  int HitBlock(Block& block, VarPack& vp);
  void Break(Block& block, VarPack& vp);
};

int UpdateFiring(VarPack& vp);
int SetPlayerSafe(int flag);
// Bits of the box's sides crossed by the move from (px, py) to (x, y):
// 1 left, 2 right, 4 top, 8 bottom.
int SegmentRectSides(float x, float y, float left, float top, float right, float bottom, float px,
                     float py);
// The parameter along the first segment where the two meet, or -1.
long double SegmentIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4);
int PointInRect(float x, float y, float left, float top, float right, float bottom);
