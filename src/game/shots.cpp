// shots.cpp -- the player's shots, firing, the player's safety switch, and
// the geometry that finds the sides of a block a shot crossed.
#include "game/shots.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "game/blocks.h"
#include "game/clock.h"
#include "game/effects.h"
#include "game/hud.h"
#include "game/player.h"
#include "game/startup.h"
#include "platform/platform.h"

std::shared_ptr<ObjectList<Shot>> Shot::list;
int Shot::nocollide = 0;
int Shot::count = 0;

namespace {

constexpr float kShotSpeed = -5.0f;
constexpr int kShotSize = 6;
constexpr int kShotDamage = 2;
constexpr int kFirstRepeatDelay = 160;
constexpr int kRepeatDelay = 80;
// A shot dropping onto a block's top this slowly lands instead of bouncing.
constexpr float kLandingSpeed = 0.25f;

constexpr int kSideLeft = 1;
constexpr int kSideRight = 2;
constexpr int kSideTop = 4;
constexpr int kSideBottom = 8;

constexpr int kReboundNone = 1;
constexpr int kReboundSoft = 2;
constexpr int kReboundInfinite = 3;

// Most shots are nowhere near the rocket; the pixel test is skipped for them.
// An unrotated picture lies within its size (times its scale) of its position,
// wherever in it its handle lies, so pictures farther apart than both sizes
// together cannot meet.
bool TooFarToTouch(const ImageRef& rocket_image, float rocket_x, float rocket_y, float shot_x,
                   float shot_y) {
  const double reach_x =
      ImageWidth(rocket_image) * static_cast<double>(kRocketContactScale) + ImageWidth(img_shot);
  const double reach_y =
      ImageHeight(rocket_image) * static_cast<double>(kRocketContactScale) + ImageHeight(img_shot);
  return std::fabs(static_cast<double>(rocket_x) - shot_x) > reach_x ||
         std::fabs(static_cast<double>(rocket_y) - shot_y) > reach_y;
}

float Plus(float value, float step) {
  return static_cast<float>(static_cast<double>(value) + step);
}

// A block's box in whole units, edges included.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
};

Box BoxOf(const Block& block) {
  const int left = static_cast<int>(static_cast<double>(block.x) - block.width / 2);
  const int top = static_cast<int>(static_cast<double>(block.y) - block.height / 2);
  return {left, top, left + block.width, top + block.height};
}

// The grid's cells are a block's size; a wall spread wider gets wider cells.
constexpr double kCellWidth = 32.0;
constexpr double kCellHeight = 16.0;
constexpr int kMostCells = 64;  // across and down

}  // namespace

// The fixed blocks of one list, where they stand at the start of a
// Shot::UpdateAll (nothing a shot does moves, fixes or makes a block), filed by
// the cells their boxes touch. A cell's blocks are kept in list order, and
// every block whose box holds a point is filed in that point's cell.
class BlockGrid {
 public:
  bool Indexes(const std::shared_ptr<ObjectList<Block>>& list) const { return list == list_; }
  void Build(const std::shared_ptr<ObjectList<Block>>& list);
  // A block filed in a cell: its list position and its box as floats.
  struct Entry {
    int position;
    float left;
    float top;
    float right;
    float bottom;
  };
  // The blocks whose boxes may hold (x, y), by ascending list position.
  std::span<const Entry> Near(float x, float y) const;
  Block& At(int position) const { return *blocks_[static_cast<std::size_t>(position)]; }

 private:
  struct Span {
    double origin;
    double per_unit;  // cells per unit
    int cells;
    // Monotonic in v, so a box's first and last cells bound its points' cells.
    int CellOf(double v) const {
      const double cell = (v - origin) * per_unit;
      if (!(cell >= 0.0)) return 0;
      if (cell >= cells - 1) return cells - 1;
      return static_cast<int>(cell);
    }
  };
  static Span SpanOf(int low, int high, double cell_size);
  std::size_t CellIndex(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns_.cells) +
           static_cast<std::size_t>(column);
  }

  std::shared_ptr<ObjectList<Block>> list_;
  std::vector<std::shared_ptr<Block>> blocks_;  // held through the walk
  std::vector<Box> boxes_;
  Box extent_{0, 0, 0, 0};  // around every box
  Span columns_{0.0, 1.0, 1};
  Span rows_{0.0, 1.0, 1};
  std::vector<int> cell_start_;  // each cell's first entry in entries_, and the end
  std::vector<Entry> entries_;
};

BlockGrid::Span BlockGrid::SpanOf(int low, int high, double cell_size) {
  const double extent = static_cast<double>(high) - low;
  const double size = std::max(cell_size, extent / kMostCells);
  const int cells = std::clamp(static_cast<int>(extent / size) + 1, 1, kMostCells);
  return {static_cast<double>(low), 1.0 / size, cells};
}

void BlockGrid::Build(const std::shared_ptr<ObjectList<Block>>& list) {
  list_ = list;
  blocks_.clear();
  boxes_.clear();
  Walk(list, [this](Block& block) {
    if (block.fixed == 0) return;
    blocks_.push_back(block.shared_from_this());
    boxes_.push_back(BoxOf(block));
  });
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const Box& box = boxes_[i];
    extent_ = i == 0
                  ? box
                  : Box{std::min(extent_.left, box.left), std::min(extent_.top, box.top),
                        std::max(extent_.right, box.right), std::max(extent_.bottom, box.bottom)};
  }
  columns_ = SpanOf(extent_.left, extent_.right, kCellWidth);
  rows_ = SpanOf(extent_.top, extent_.bottom, kCellHeight);
  // Counted first, then filed in list order.
  cell_start_.assign(static_cast<std::size_t>(columns_.cells * rows_.cells) + 1, 0);
  auto each_cell = [this](const Box& box, auto&& visit) {
    const int last_row = rows_.CellOf(box.bottom);
    const int last_column = columns_.CellOf(box.right);
    for (int row = rows_.CellOf(box.top); row <= last_row; ++row) {
      for (int column = columns_.CellOf(box.left); column <= last_column; ++column) {
        visit(CellIndex(column, row));
      }
    }
  };
  for (const Box& box : boxes_) {
    each_cell(box, [this](std::size_t cell) { ++cell_start_[cell + 1]; });
  }
  for (std::size_t cell = 1; cell < cell_start_.size(); ++cell) {
    cell_start_[cell] += cell_start_[cell - 1];
  }
  entries_.resize(static_cast<std::size_t>(cell_start_.back()));
  std::vector<int> filled(cell_start_.begin(), cell_start_.end() - 1);
  for (std::size_t i = 0; i < boxes_.size(); ++i) {
    const Box& box = boxes_[i];
    const Entry entry{static_cast<int>(i), static_cast<float>(box.left),
                      static_cast<float>(box.top), static_cast<float>(box.right),
                      static_cast<float>(box.bottom)};
    each_cell(box, [this, &filled, &entry](std::size_t cell) {
      entries_[static_cast<std::size_t>(filled[cell]++)] = entry;
    });
  }
}

std::span<const BlockGrid::Entry> BlockGrid::Near(float x, float y) const {
  // Beyond every box (or NaN): no block to test.
  if (blocks_.empty() ||
      PointInRect(x, y, static_cast<float>(extent_.left), static_cast<float>(extent_.top),
                  static_cast<float>(extent_.right), static_cast<float>(extent_.bottom)) == 0) {
    return {};
  }
  const std::size_t cell = CellIndex(columns_.CellOf(x), rows_.CellOf(y));
  const auto begin = static_cast<std::size_t>(cell_start_[cell]);
  const auto end = static_cast<std::size_t>(cell_start_[cell + 1]);
  return std::span<const Entry>(entries_).subspan(begin, end - begin);
}

std::shared_ptr<Shot> Shot::New() {
  auto shot = AppendNew<Shot>(list);
  ++count;
  return shot;
}

int Shot::UpdateAll(VarPack& vp) { return UpdateAll(vp, BlockSearch::kGrid); }

int Shot::UpdateAll(VarPack& vp, BlockSearch search) {
  if (search == BlockSearch::kEveryBlock) {
    Walk(list, [&vp](Shot& shot) { shot.Update(vp); });
    return 0;
  }
  BlockGrid grid;
  Walk(list, [&vp, &grid](Shot& shot) {
    if (!grid.Indexes(Block::list)) grid.Build(Block::list);
    shot.Update(vp, &grid);
  });
  return 0;
}

int Shot::Destroy() {
  Unlist();
  --count;
  return 0;
}

std::shared_ptr<Shot> Shot::Create(float x, float y, float ys, float xs) {
  PlaySfx(snd_shot, 1.0f, static_cast<float>(x / 320.0 - 1.0));
  auto shot = New();
  shot->x = x;
  shot->y = y;
  shot->lastx = x;
  shot->lasty = y;
  shot->xs = xs;
  shot->ys = ys;
  shot->width = kShotSize;
  shot->height = kShotSize;
  shot->damage = kShotDamage;
  return shot;
}

int Shot::Update(VarPack& vp) { return Update(vp, nullptr); }

int Shot::Update(VarPack& vp, const BlockGrid* grid) {
  // A falling shot that reaches the rocket is spent before it moves.
  if (PlayerCollide(1.0f, vp) != 0) {
    Destroy();
    return 0;
  }
  ys = Plus(ys, gravity);
  if (inert != 0 && ys > 0.0f) inert = 0;
  x = Plus(x, xs);
  y = Plus(y, ys);
  if (x < 0.0f || x > 640.0f) {
    xs = -xs;
    x = Plus(x, xs);
  }
  if (y > 480.0f) {
    Rebound(vp.rebound_mode);
    return 0;
  }
  if (!Block::list) return 0;
  // The segment's far end stays put while bounces move the shot on.
  lastx = static_cast<float>(static_cast<double>(x) - xs);
  lasty = static_cast<float>(static_cast<double>(y) - ys);
  if (grid != nullptr) {
    HitNearBlocks(vp, *grid);
  } else {
    HitEveryBlock(vp);
  }
  return 0;
}

void Shot::HitEveryBlock(VarPack& vp) {
  Walk(Block::list, [this, &vp](Block& block) {
    if (block.fixed != 0) HitBlock(block, vp);
  });
}

// The blocks near the shot in list order; a bounce moves the shot, so the
// blocks after the one it bounced off are looked up again where it now is.
void Shot::HitNearBlocks(VarPack& vp, const BlockGrid& grid) {
  int tested = -1;  // list position of the last block tested
  bool bounced = true;
  while (bounced) {
    bounced = false;
    for (const BlockGrid::Entry& entry : grid.Near(x, y)) {
      if (entry.position <= tested) continue;
      tested = entry.position;
      // Outside the box no side is crossed; the block itself is not touched.
      if (PointInRect(x, y, entry.left, entry.top, entry.right, entry.bottom) == 0) continue;
      Block& block = grid.At(entry.position);
      // A block destroyed earlier in this UpdateAll has left the list.
      if (!block.InList() || block.fixed == 0) continue;
      if (HitBlock(block, vp) != 0) {
        bounced = true;
        break;
      }
    }
  }
}

void Shot::Rebound(int mode) {
  switch (mode) {
    case kReboundNone:
      Destroy();
      break;
    case kReboundSoft:
      ys = static_cast<float>(static_cast<double>(ys) * -0.5);
      y = Plus(y, ys);
      if (std::fabs(ys) < 1.0f) Destroy();
      break;
    case kReboundInfinite:
      ys = -ys;
      y = Plus(y, ys);
      break;
    default:
      break;
  }
}

int Shot::HitBlock(Block& block, VarPack& vp) {
  const Box box = BoxOf(block);
  const auto left = static_cast<float>(box.left);
  const auto top = static_cast<float>(box.top);
  const int mask = SegmentRectSides(x, y, left, top, static_cast<float>(box.right),
                                    static_cast<float>(box.bottom), lastx, lasty);
  if (mask == 0) return 0;
  ++hits;
  if (block.hittime == 0 && block.strength != 0) {
    ++block.hitcount;
    if (block.hitcount >= block.strength) Break(block, vp);
  }
  ExplosionParticle::Explode(left, top, 4);
  if ((mask & (kSideLeft | kSideRight)) != 0) {
    xs = -xs;
    x = Plus(x, xs);
  }
  if ((mask & kSideTop) != 0) {
    if (ys > kLandingSpeed) {
      ys = static_cast<float>(static_cast<double>(-ys) * 0.75);
    } else {
      block.Destroy();
    }
    y = Plus(y, ys);
  } else if ((mask & kSideBottom) != 0) {
    ys = -ys;
    y = Plus(y, ys);
  }
  return mask;
}

void Shot::Break(Block& block, VarPack& vp) {
  const int value = hits * 100;
  block.hittime = Milliseconds();
  Score::Create(value, block.x, block.y);
  if (vp.player) vp.player->score += value;
  block.hitby = shared_from_this();
}

int Shot::PlayerCollide(float factor, VarPack& vp) {
  if (inert != 0 || nocollide != 0 || !vp.player) return 0;
  const Rocket& rocket = *vp.player;
  const auto rocket_x = static_cast<float>(static_cast<int>(rocket.x));
  const auto rocket_y = static_cast<float>(static_cast<int>(rocket.y));
  const auto shot_x = static_cast<float>(static_cast<int>(x));
  const auto shot_y = static_cast<float>(static_cast<int>(y));
  if (TooFarToTouch(rocket.image, rocket_x, rocket_y, shot_x, shot_y)) return 0;
  const int touching =
      ImagesCollideTransformed(rocket.image, rocket_x, rocket_y, 0, 0.0f, kRocketContactScale,
                               kRocketContactScale, img_shot, shot_x, shot_y, 0, 0.0f, 1.0f, 1.0f);
  if (touching == 0) return 0;
  DamagePlayer(vp, static_cast<float>(damage * static_cast<double>(factor)));
  ExplosionParticle::Explode(x, y, static_cast<int>(damage * 5 * static_cast<double>(factor)));
  return 1;
}

int Shot::Draw() {
  DrawImage(img_shot, x, y, 0);
  return 0;
}

int Shot::DrawAll() {
  if (!list) return 0;
  SetAlpha(fade_alpha);
  SetBlend(BLEND_ALPHA);
  SetColor(Faded(255, fade_red), Faded(255, fade_green), Faded(255, fade_blue));
  SetRotation(0.0f);
  SetScale(1.0f, 1.0f);
  Walk(list, [](Shot& shot) { shot.Draw(); });
  return 0;
}

int UpdateFiring(VarPack& vp) {
  if (vp.left_click == 0) {
    vp.firstshot = 1;
    vp.firedelay = 0;
    return 0;
  }
  if (!vp.player) return 0;
  if (!ClockPast(Milliseconds(), vp.firetimer, vp.firedelay)) return 0;
  const Rocket& rocket = *vp.player;
  const int nose = rocket.height / 2 + 5;
  Shot::Create(rocket.x, static_cast<float>(static_cast<double>(rocket.y) - nose), kShotSpeed,
               static_cast<float>(static_cast<double>(rocket.xs) / 4));
  // Read again: the delay counts from after the shot is made.
  vp.firetimer = Milliseconds();
  if (vp.firstshot != 0) {
    vp.firedelay = kFirstRepeatDelay;
    vp.firstshot = 0;
  } else {
    vp.firedelay = kRepeatDelay;
  }
  return 0;
}

int SetPlayerSafe(int flag) {
  Block::nocollide = flag;
  Shot::nocollide = flag;
  return 0;
}

int SegmentRectSides(float x, float y, float left, float top, float right, float bottom, float px,
                     float py) {
  if (PointInRect(x, y, left, top, right, bottom) == 0) return 0;
  int sides = 0;
  if (px <= left) {
    if (SegmentIntersect(x, y, px, py, left, top, left, bottom) != -1.0L) sides |= kSideLeft;
  } else if (px >= right) {
    if (SegmentIntersect(x, y, px, py, right, top, right, bottom) != -1.0L) sides |= kSideRight;
  }
  if (py <= top) {
    if (SegmentIntersect(x, y, px, py, left, top, right, top) != -1.0L) sides |= kSideTop;
  } else if (py >= bottom) {
    if (SegmentIntersect(x, y, px, py, left, bottom, right, bottom) != -1.0L) sides |= kSideBottom;
  }
  return sides;
}

// Extended precision throughout: the bounds tests see t and u unrounded.
// A zero divisor gives an infinity or NaN, which fails the bounds.
long double SegmentIntersect(float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                             float y4) {
  const long double ax1 = x1, ay1 = y1, ax3 = x3, ay3 = y3;
  const long double dx1 = static_cast<long double>(x2) - ax1;
  const long double dy1 = static_cast<long double>(y2) - ay1;
  const long double dx2 = static_cast<long double>(x4) - ax3;
  const long double dy2 = static_cast<long double>(y4) - ay3;
  const long double t = dx2 != 0.0L
                            ? ((ay3 - ay1) + (ax1 - ax3) * dy2 / dx2) / (dy1 - dx1 * dy2 / dx2)
                            : ((ax3 - ax1) + (ay1 - ay3) * dx2 / dy2) / (dx1 - dy1 * dx2 / dy2);
  const long double u = dx1 != 0.0L
                            ? ((ay1 - ay3) + (ax3 - ax1) * dy1 / dx1) / (dy2 - dy1 * dx2 / dx1)
                            : ((ax1 - ax3) + (ay3 - ay1) * dx1 / dy1) / (dx2 - dx1 * dy2 / dy1);
  if (t >= 0.0L && t <= 1.0L && u >= 0.0L && u <= 1.0L) return t;
  return -1.0L;
}

int PointInRect(float x, float y, float left, float top, float right, float bottom) {
  return left <= x && x <= right && top <= y && y <= bottom ? 1 : 0;
}
