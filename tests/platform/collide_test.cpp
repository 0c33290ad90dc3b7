// collide_test.cpp -- pixel-accurate overlap of placed images, against a brute-force reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "embedded_files.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/test_backend.h"

namespace {

// '#' is an opaque pixel, anything else a transparent one.
ImageRef Picture(const std::vector<std::string>& rows, float handle_x = 0.0f,
                 float handle_y = 0.0f) {
  // Width comes from the first row and height from the row count. The colour is fixed, so only
  // alpha distinguishes pixels.
  platform::Rgba8Image pixels;
  pixels.width = static_cast<int>(rows[0].size());
  pixels.height = static_cast<int>(rows.size());
  for (const std::string& row : rows) {
    for (const char c : row) {
      const std::uint8_t alpha = c == '#' ? 255 : 0;
      pixels.pixels.insert(pixels.pixels.end(), {200, 100, 50, alpha});
    }
  }
  // The handle is the image point that lands on the placement's position, as World below shows.
  return std::make_shared<TImage>(std::move(pixels), 0, handle_x, handle_y);
}

// Solid gives a fully opaque width-by-height picture with the given handle.
ImageRef Solid(int width, int height, float handle_x, float handle_y) {
  return Picture(std::vector<std::string>(static_cast<std::size_t>(height),
                                          std::string(static_cast<std::size_t>(width), '#')),
                 handle_x, handle_y);
}

// Rotation is in degrees, and each axis has its own scale; a negative scale mirrors that axis.
struct Placement {
  float x, y, rotation, scale_x, scale_y;
};

// want is the expected result of the collision call, 0 or 1.
struct CollideCase {
  const char* name;
  Placement first;
  Placement second;
  int want;
};

// Each image passes 0 in the third slot after its position.
int Collide(const ImageRef& a, const Placement& pa, const ImageRef& b, const Placement& pb) {
  return ImagesCollideTransformed(a, pa.x, pa.y, 0, pa.rotation, pa.scale_x, pa.scale_y, b, pb.x,
                                  pb.y, 0, pb.rotation, pb.scale_x, pb.scale_y);
}

// Every case runs with the arguments in both orders, since the answer must not depend on which
// image comes first.
void Check(const ImageRef& a, const ImageRef& b, const std::vector<CollideCase>& cases) {
  for (const CollideCase& c : cases) {
    EXPECT_EQ(Collide(a, c.first, b, c.second), c.want) << c.name;
    EXPECT_EQ(Collide(b, c.second, a, c.first), c.want) << c.name << " (swapped)";
  }
}

// The ring is 5 by 5 with a 3 by 3 hole at pixels 1 to 3.
const std::vector<std::string> kRing = {
    "#####", "#...#", "#...#", "#...#", "#####",
};

// With handle 0 at the origin, pixel (u, v) covers u to u+1 and v to v+1. The 3 by 3 square at (1,
// 1) spans exactly 1 to 4 and only touches the sides. At 1.5 it reaches 4.5 and overlaps the right
// and bottom sides.
TEST(CollideTest, ADotInsideARingTouchesOnlyTheRingsPixels) {
  const ImageRef ring = Picture(kRing);
  const ImageRef dot = Picture({"#"});
  const Placement at_origin{0, 0, 0, 1, 1};
  Check(ring, dot,
        {
            {"in the hole", at_origin, {2, 2, 0, 1, 1}, 0},
            {"hole corner", at_origin, {1, 1, 0, 1, 1}, 0},
            {"in the hole against the right side", at_origin, {3, 2, 0, 1, 1}, 0},
            {"in the hole against the bottom", at_origin, {2, 3, 0, 1, 1}, 0},
            {"left side", at_origin, {0, 2, 0, 1, 1}, 1},
            {"corner", at_origin, {4, 4, 0, 1, 1}, 1},
            {"just beside", at_origin, {5, 2, 0, 1, 1}, 0},
            {"half over the side", at_origin, {4.5f, 2, 0, 1, 1}, 1},
            {"just above", at_origin, {2, -1, 0, 1, 1}, 0},
            {"far away", at_origin, {500, 500, 0, 1, 1}, 0},
            {"filling the hole", at_origin, {1, 1, 0, 3, 3}, 0},
            {"wider than the hole", at_origin, {1.5f, 1.5f, 0, 3, 3}, 1},
        });
}

// At (1, -1) the hook's top row lies above the corner, and its column covers x 4 to 5, right of
// the corner's x 0 to 4. The boxes overlap, but no pixels do.
TEST(CollideTest, InterlockingLsWhoseBoxesOverlap) {
  const ImageRef corner = Picture({"#...", "#...", "#...", "####"});
  const ImageRef hook = Picture({"####", "...#", "...#", "...#"});
  Check(corner, hook,
        {
            {"apart by a pixel", {0, 0, 0, 1, 1}, {1, -1, 0, 1, 1}, 0},
            {"sharing the top-left pixel", {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, 1},
        });
}

// Centred at (10, 10), the ring spans 7.5 to 12.5, so the dot at y 8 covers 7.5 to 8.5, which is
// the top row. Scaled by 2, the ring spans 5 to 15 with sides 2 units thick: y 6 falls on the side
// and y 8 falls in the hole.
TEST(CollideTest, ImagesAreCentredOnTheirHandles) {
  const ImageRef ring = Picture(kRing, 2.5f, 2.5f);
  const ImageRef dot = Picture({"#"}, 0.5f, 0.5f);
  Check(ring, dot,
        {
            {"centre", {10, 10, 0, 1, 1}, {10, 10, 0, 1, 1}, 0},
            {"on the top side", {10, 10, 0, 1, 1}, {10, 8, 0, 1, 1}, 1},
            {"scaled ring, dot on its side", {10, 10, 0, 2, 2}, {10, 6, 0, 1, 1}, 1},
            {"scaled ring, dot in its hole", {10, 10, 0, 2, 2}, {10, 8, 0, 1, 1}, 0},
        });
}

// Upright, the bar spans y 9.5 to 10.5 and misses the dot at y 12 to 13. Turned a quarter, it
// spans y 7.5 to 12.5 and x 9.5 to 10.5, overlapping the dot's x 10 to 11 but not x 11 to 12.
TEST(CollideTest, RotationTurnsTheImageClockwiseAboutItsHandle) {
  const ImageRef bar = Picture({"#####"}, 2.5f, 0.5f);
  const ImageRef dot = Picture({"#"});
  const ImageRef long_bar = Picture({"#########"}, 4.5f, 0.5f);
  const ImageRef centred_dot = Picture({"#"}, 0.5f, 0.5f);
  Check(bar, dot,
        {
            {"upright bar misses", {10, 10, 0, 1, 1}, {10, 12, 0, 1, 1}, 0},
            {"quarter-turned bar reaches", {10, 10, 90, 1, 1}, {10, 12, 0, 1, 1}, 1},
            {"quarter-turned bar, dot beside", {10, 10, 90, 1, 1}, {11, 11, 0, 1, 1}, 0},
        });
  // The 9-pixel bar turned 45 degrees reaches about 3.18 units along each axis from its centre.
  Check(long_bar, centred_dot,
        {
            // At 45 degrees clockwise the bar runs from top-left to bottom-right.
            {"on the diagonal", {0, 0, 45, 1, 1}, {2.5f, 2.5f, 0, 1, 1}, 1},
            {"inside the box, off the bar", {0, 0, 45, 1, 1}, {2.5f, -2.5f, 0, 1, 1}, 0},
            {"other diagonal at -45", {0, 0, -45, 1, 1}, {2.5f, -2.5f, 0, 1, 1}, 1},
        });
}

TEST(CollideTest, ScaledDownImagesCollideAtTheirOwnResolution) {
  // A 10 by 10 ring drawn one unit across: its sides are a tenth of a unit.
  std::vector<std::string> rows(10, "#........#");
  // Solid top and bottom rows close the ring.
  rows.front() = rows.back() = "##########";
  const ImageRef fine_ring = Picture(rows);
  const ImageRef dot = Picture({"#"});
  // At scale 0.1 the dot is a tenth-unit speck, and at (0, 0.45) it sits on the left column, 0 to
  // 0.1. The 0.8 square at 0.1 fills the hole exactly and only touches. At 0.02 it overlaps the
  // side by 0.08.
  Check(fine_ring, dot,
        {
            {"speck on the left side", {0, 0, 0, 0.1f, 0.1f}, {0.0f, 0.45f, 0, 0.1f, 0.1f}, 1},
            {"speck in the hole", {0, 0, 0, 0.1f, 0.1f}, {0.3f, 0.45f, 0, 0.1f, 0.1f}, 0},
            {"hole-sized square", {0, 0, 0, 0.1f, 0.1f}, {0.1f, 0.1f, 0, 0.8f, 0.8f}, 0},
            {"reaching into a side", {0, 0, 0, 0.1f, 0.1f}, {0.02f, 0.1f, 0, 0.8f, 0.8f}, 1},
        });
}

// The rocket's half-height is 25.6 and the block's is 8. With its centre at 400 - 25.6 - 8, the
// block's bottom edge lies exactly on the rocket's top edge.
TEST(CollideTest, TheGamesRocketAndBlockSizes) {
  const ImageRef rocket = Solid(256, 256, 128, 128);  // 51.2 units across at 0.2
  const ImageRef block = Solid(256, 128, 128, 64);    // 32 by 16 units at 0.125
  const Placement rocket_at{320, 400, 0, 0.2f, 0.2f};
  Check(rocket, block,
        {
            {"far apart", rocket_at, {50, 40, 0, 0.125f, 0.125f}, 0},
            {"edges touching", rocket_at, {320, 400 - 25.6f - 8, 0, 0.125f, 0.125f}, 0},
            {"overlapping a unit", rocket_at, {320, 400 - 25.6f - 7, 0, 0.125f, 0.125f}, 1},
            {"block inside", rocket_at, {320, 400, 0, 0.125f, 0.125f}, 1},
        });
}

TEST(CollideTest, TransparentPixelsNeverCollide) {
  const ImageRef clear = Picture({"....", "...."});
  const ImageRef full = Solid(4, 2, 0, 0);
  EXPECT_EQ(Collide(clear, {0, 0, 0, 1, 1}, full, {0, 0, 0, 1, 1}), 0);
}

// A zero scale in either axis collapses an image. With both scales at -1 and handle 0, the square
// covers -4 to 0 on each axis and only touches the other at the corner (0, 0). Moved to (4, 4), it
// covers 0 to 4 again.
TEST(CollideTest, NullImagesAndZeroScalesNeverCollide) {
  const ImageRef full = Solid(4, 4, 0, 0);
  EXPECT_EQ(Collide(nullptr, {0, 0, 0, 1, 1}, full, {0, 0, 0, 1, 1}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, nullptr, {0, 0, 0, 1, 1}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 0, 1}, full, {0, 0, 0, 1, 1}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, full, {0, 0, 0, 1, 0}), 0);
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, full, {0, 0, 0, -1, -1}), 0);  // mirrored away
  EXPECT_EQ(Collide(full, {0, 0, 0, 1, 1}, full, {4, 4, 0, -1, -1}), 1);  // mirrored back
}

// kHair is a power of two, so the positions using it are exact floats. The centred square spans -2
// to 2, so a centred dot at 2.5 spans 2 to 3 and touches without overlapping.
TEST(CollideTest, PixelsThatOnlyTouchDoNotCollide) {
  const ImageRef square = Solid(4, 4, 2, 2);
  const ImageRef dot = Picture({"#"}, 0.5f, 0.5f);
  constexpr float kHair = 1.0f / 1024;
  const Placement square_at{0, 0, 0, 1, 1};
  // Scaled 1 by 2 and turned a quarter, the square spans -4..4 across and -2..2 down.
  const Placement turned_at{0, 0, 90, 1, 2};
  Check(square, dot,
        {
            {"edge to edge", square_at, {2.5f, 0, 0, 1, 1}, 0},
            {"a hair over the edge", square_at, {2.5f - kHair, 0, 0, 1, 1}, 1},
            {"corner to corner", square_at, {2.5f, 2.5f, 0, 1, 1}, 0},
            {"corner a hair in", square_at, {2.5f - kHair, 2.5f - kHair, 0, 1, 1}, 1},
            {"turned, edge to edge", turned_at, {4.5f, 0, 0, 1, 1}, 0},
            {"turned, a hair over", turned_at, {4.5f - kHair, 0, 0, 1, 1}, 1},
            {"turned, below", turned_at, {0, 2.5f, 0, 1, 1}, 0},
            {"half turned, edge to edge", {0, 0, 180, 1, 2}, {0, 4.5f, 0, 1, 1}, 0},
            {"three quarters, edge to edge", {0, 0, -90, 1, 2}, {-4.5f, 0, 0, 1, 1}, 0},
            {"three quarters, a hair over", {0, 0, 270, 1, 2}, {-4.5f + kHair, 0, 0, 1, 1}, 1},
            // A diamond's corner poked a hundredth of a unit into the side.
            {"diamond corner in", square_at, {2.0f + 0.70710678f - 0.01f, 0, 45, 1, 1}, 1},
            {"diamond corner out", square_at, {2.0f + 0.70710678f + 0.01f, 0, 45, 1, 1}, 0},
        });
}

// --- the reference: every pair of opaque pixels as parallelograms, one clipped by the other

struct Vec {
  // Doubles keep the reference's rounding far below that of the float placements.
  double x, y;
};
using Polygon = std::vector<Vec>;

// This is the z component of (a - o) × (b - o). It is positive for points inside a polygon with
// positive SignedArea, on the inner side of its edge o to a.
double Cross(const Vec& o, const Vec& a, const Vec& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The shoelace sum: positive for the winding Quad produces, negative for the reverse.
double SignedArea(const Polygon& polygon) {
  double twice = 0.0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Vec& p = polygon[i];
    const Vec& q = polygon[(i + 1) % polygon.size()];
    twice += p.x * q.y - q.x * p.y;
  }
  return twice / 2.0;
}

// Sutherland-Hodgman: what of subject lies inside the convex, counter-clockwise clip.
Polygon Clip(Polygon subject, const Polygon& clip) {
  // Clipping stops early once nothing of the subject is left.
  for (std::size_t i = 0; i < clip.size() && !subject.empty(); ++i) {
    const Vec& a = clip[i];
    const Vec& b = clip[(i + 1) % clip.size()];
    Polygon kept;
    for (std::size_t j = 0; j < subject.size(); ++j) {
      const Vec& p = subject[j];
      const Vec& q = subject[(j + 1) % subject.size()];
      const double side_p = Cross(a, b, p);
      const double side_q = Cross(a, b, q);
      // Points exactly on the clip edge are kept, so shapes that only touch leave a zero-area
      // polygon, not a positive one.
      if (side_p >= 0) kept.push_back(p);
      // A new vertex is added only where the sides strictly change sign. t is the fraction of p to
      // q at which the cross product reaches zero.
      if ((side_p > 0 && side_q < 0) || (side_p < 0 && side_q > 0)) {
        const double t = side_p / (side_p - side_q);
        kept.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      }
    }
    subject = std::move(kept);
  }
  return subject;
}

struct Bounds {
  // Inverted starting bounds let the first Take set every field.
  double min_x = HUGE_VAL, min_y = HUGE_VAL, max_x = -HUGE_VAL, max_y = -HUGE_VAL;
  void Take(const Vec& p) {
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
  }
  // Touching boxes count as meeting; this is only a cheap filter before exact clipping.
  bool Meets(const Bounds& o) const {
    return min_x <= o.max_x && o.min_x <= max_x && min_y <= o.max_y && o.min_y <= max_y;
  }
};

// Pixels of an image, first to last column and row.
struct PixelRange {
  // Inclusive indices; the range is empty when u0 > u1 or v0 > v1.
  int u0, u1, v0, v1;
};

// An image placed as DrawImage places it, in logical units.
class Placed {
 public:
  // The image is held by reference, so the ImageRef must outlive the Placed. Whole quarter turns
  // get exact cosines and sines, which keeps pixel edges exact instead of leaving rounding
  // slivers. For example, -90 gives turns -1, then quarter ((-1 % 4) + 4) % 4 = 3, so cos 0 and
  // sin -1.
  Placed(const ImageRef& image, const Placement& at) : image_(*image), at_(at) {
    const long double turns = static_cast<long double>(at.rotation) / 90.0L;
    if (turns == std::floor(turns)) {
      const long long quarter = ((static_cast<long long>(turns) % 4) + 4) % 4;
      cos_ = quarter == 0 ? 1 : quarter == 2 ? -1 : 0;
      sin_ = quarter == 1 ? 1 : quarter == 3 ? -1 : 0;
    } else {
      const long double radians = at.rotation * std::numbers::pi_v<long double> / 180.0L;
      cos_ = static_cast<double>(std::cos(radians));
      sin_ = static_cast<double>(std::sin(radians));
    }
  }

  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  // Any nonzero alpha counts as opaque.
  bool Opaque(int u, int v) const {
    return image_.pixels().pixels[(static_cast<std::size_t>(v) * width() + u) * 4 + 3] != 0;
  }

  // World shifts by the handle, scales each axis, rotates, then moves to the placement's position.
  Vec World(double u, double v) const {
    const double lx = (u - image_.handle_x()) * at_.scale_x;
    const double ly = (v - image_.handle_y()) * at_.scale_y;
    return {at_.x + lx * cos_ - ly * sin_, at_.y + lx * sin_ + ly * cos_};
  }
  // PixelAt inverts World: it rotates back by the angle, then divides out the scales.
  Vec PixelAt(const Vec& world) const {
    const double dx = world.x - at_.x;
    const double dy = world.y - at_.y;
    return {image_.handle_x() + (dx * cos_ + dy * sin_) / at_.scale_x,
            image_.handle_y() + (dy * cos_ - dx * sin_) / at_.scale_y};
  }
  // The pixel's parallelogram, counter-clockwise.
  Polygon Quad(int u, int v) const {
    Polygon quad = {World(u, v), World(u + 1, v), World(u + 1, v + 1), World(u, v + 1)};
    // Mirroring one axis reverses the winding. Reversing restores the positive area that Clip
    // needs from its clip polygon.
    if (SignedArea(quad) < 0) std::reverse(quad.begin(), quad.end());
    return quad;
  }
  // The pixels that can share area with the box, and a pixel more each way.
  PixelRange Under(const Bounds& box) const {
    Bounds under;
    for (const Vec& p : Polygon{{box.min_x, box.min_y},
                                {box.max_x, box.min_y},
                                {box.max_x, box.max_y},
                                {box.min_x, box.max_y}}) {
      under.Take(PixelAt(p));
    }
    const auto first = [](double low) {
      return std::max(0, static_cast<int>(std::floor(low)) - 1);
    };
    const auto last = [](double high, int count) {
      return std::min(count - 1, static_cast<int>(std::ceil(high)) + 1);
    };
    return {first(under.min_x), last(under.max_x, width()), first(under.min_y),
            last(under.max_y, height())};
  }

 private:
  const TImage& image_;
  Placement at_;
  double cos_ = 1.0;
  double sin_ = 0.0;
};

// A shared area this small is rounding: either answer is right there.
constexpr double kTinyArea = 1e-9;
// kTiny marks a largest shared area between zero and kTinyArea, where either answer is accepted.
enum class Truth { kMiss, kTiny, kHit };

// The largest area an opaque pixel of a shares with one of b, classed.
Truth Reference(const ImageRef& a, const Placement& pa, const ImageRef& b, const Placement& pb) {
  const Placed first(a, pa);
  const Placed second(b, pb);
  Bounds second_box;
  // second_box holds the axis-aligned bounds of the second image's four corners.
  for (const double u : {0.0, 1.0 * second.width()}) {
    for (const double v : {0.0, 1.0 * second.height()}) second_box.Take(second.World(u, v));
  }
  Truth truth = Truth::kMiss;
  // Only the first image's pixels near the second's box are examined.
  const PixelRange near = first.Under(second_box);
  for (int v = near.v0; v <= near.v1; ++v) {
    for (int u = near.u0; u <= near.u1; ++u) {
      if (!first.Opaque(u, v)) continue;
      const Polygon quad = first.Quad(u, v);
      Bounds box;
      for (const Vec& p : quad) box.Take(p);
      if (!box.Meets(second_box)) continue;
      const PixelRange under = second.Under(box);
      for (int sv = under.v0; sv <= under.v1; ++sv) {
        for (int su = under.u0; su <= under.u1; ++su) {
          if (!second.Opaque(su, sv)) continue;
          const double area = SignedArea(Clip(quad, second.Quad(su, sv)));
          // A clear overlap ends the search at once. A tiny one is only remembered, since a later
          // pair of pixels may still overlap clearly.
          if (area > kTinyArea) return Truth::kHit;
          if (area > 0) truth = Truth::kTiny;
        }
      }
    }
  }
  return truth;
}

std::string Describe(const Placement& p) {
  std::ostringstream text;
  // Nine significant digits are enough to print any float so it reads back exactly.
  text.precision(9);
  text << "(" << p.x << ", " << p.y << ") turned " << p.rotation << " scaled " << p.scale_x
       << " by " << p.scale_y;
  return text.str();
}

// Tallies the comparisons with the reference and reports each disagreement.
struct Tally {
  int hits = 0;
  int misses = 0;
  int tiny = 0;
  int wrong = 0;

  void Compare(const ImageRef& a, const Placement& pa, const ImageRef& b, const Placement& pb,
               const char* kind) {
    // Tiny cases are counted but never checked, because both answers are right there.
    const Truth truth = Reference(a, pa, b, pb);
    if (truth == Truth::kTiny) {
      ++tiny;
      return;
    }
    const int want = truth == Truth::kHit ? 1 : 0;
    (want == 1 ? hits : misses) += 1;
    // Both argument orders must agree with the reference.
    const int forward = Collide(a, pa, b, pb);
    const int swapped = Collide(b, pb, a, pa);
    if (forward == want && swapped == want) return;
    // Every disagreement is counted, but only the first ten are reported.
    if (++wrong <= 10) {
      ADD_FAILURE() << kind << ": want " << want << ", got " << forward << " and swapped "
                    << swapped << "\n  " << a->width() << " by " << a->height() << " at "
                    << Describe(pa) << "\n  " << b->width() << " by " << b->height() << " at "
                    << Describe(pb);
    }
  }
};

// Random pictures, 8 to 24 pixels a side, of random density and handle.
ImageRef RandomPicture(std::mt19937& random) {
  // Four pictures in five have sides 8 to 16; the rest have sides 17 to 24.
  std::uniform_int_distribution<int> small_side(8, 16);
  std::uniform_int_distribution<int> large_side(17, 24);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const auto side = [&] { return unit(random) < 0.8 ? small_side(random) : large_side(random); };
  platform::Rgba8Image pixels;
  pixels.width = side();
  pixels.height = side();
  // The density ranges from 0.15 to 0.95.
  const double density = 0.15 + 0.8 * unit(random);
  // Opaque pixels get any alpha from 1 to 255, which exercises the rule that any nonzero alpha is
  // solid.
  std::uniform_int_distribution<int> alpha(1, 255);
  for (int i = 0; i < pixels.width * pixels.height; ++i) {
    const bool opaque = unit(random) < density;
    pixels.pixels.insert(pixels.pixels.end(),
                         {90, 90, 90, static_cast<std::uint8_t>(opaque ? alpha(random) : 0)});
  }
  const bool centred = unit(random) < 0.5;
  const auto handle = [&](int length) {
    // The handle is either the centre or a random point inside the picture.
    return static_cast<float>(centred ? length / 2.0 : unit(random) * length);
  };
  const float handle_x = handle(pixels.width);
  const float handle_y = handle(pixels.height);
  return std::make_shared<TImage>(std::move(pixels), 0, handle_x, handle_y);
}

// Rotations: a quarter none, some whole quarter turns, the rest anything.
Placement RandomPlacement(std::mt19937& random, float x, float y) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double pick = unit(random);
  float rotation = 0.0f;
  // Below 0.25 there is no turn. From 0.25 to 0.4 the turn is a whole number of quarters between
  // -360 and 360, and from 0.4 up it is any angle in that range.
  if (pick >= 0.25 && pick < 0.4) {
    rotation = 90.0f * static_cast<float>(std::uniform_int_distribution<int>(-4, 4)(random));
  } else if (pick >= 0.4) {
    rotation = static_cast<float>(720.0 * unit(random) - 360.0);
  }
  const auto scale = [&] {
    // The size is log-uniform between 0.1 and 3, and one time in ten it is negated to mirror the
    // axis.
    const double size = 0.1 * std::pow(30.0, unit(random));  // 0.1 to 3
    return static_cast<float>(unit(random) < 0.1 ? -size : size);
  };
  const float scale_x = scale();
  // Six times in ten both axes share one scale.
  const float scale_y = unit(random) < 0.6 ? scale_x : scale();
  return {x, y, rotation, scale_x, scale_y};
}

// How far the image reaches from its handle at most.
double Reach(const ImageRef& image, const Placement& at) {
  // Reach is the scaled diagonal. It is at least the distance from the handle to any corner while
  // the handle lies within the picture, as it does for RandomPicture's.
  return std::hypot(image->width() * static_cast<double>(at.scale_x),
                    image->height() * static_cast<double>(at.scale_y));
}

Placement MovedTo(Placement at, double x, double y) {
  at.x = static_cast<float>(x);
  at.y = static_cast<float>(y);
  return at;
}

// The first of two images stays; the second goes from the first's position
// along the direction. Finds, by halving, where it stops colliding, and puts
// the second a little inside and a little outside that point.
bool Graze(const ImageRef& a, const Placement& pa, const ImageRef& b, Placement& inside,
           Placement& outside, double direction, double depth) {
  // direction is in radians.
  const double dx = std::cos(direction);
  const double dy = std::sin(direction);
  const auto at = [&](double t) { return MovedTo(inside, pa.x + t * dx, pa.y + t * dy); };
  double in = 0.0;
  // out starts beyond the sum of both reaches, where the images cannot meet.
  double out = Reach(a, pa) + Reach(b, inside) + 1.0;
  // If the images do not collide at the same position, there is no contact to find along the line.
  if (Collide(a, pa, b, at(in)) == 0) return false;
  // Each step keeps in at a colliding point and out at a non-colliding one. After 48 halvings they
  // are within 2^-48 of the starting span, at one boundary along the line, not necessarily the
  // last.
  for (int step = 0; step < 48; ++step) {
    const double middle = (in + out) / 2.0;
    (Collide(a, pa, b, at(middle)) != 0 ? in : out) = middle;
  }
  // inside is depth nearer the first image than the boundary, and outside is depth beyond it.
  inside = at(in - depth);
  outside = at(out + depth);
  return true;
}

TEST(CollideTest, MatchesTheReferenceOnRandomOverlaps) {
  // A fixed seed makes the random cases repeatable.
  std::mt19937 random(20261216);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Tally tally;
  for (int trial = 0; trial < 3000; ++trial) {
    const ImageRef a = RandomPicture(random);
    const ImageRef b = RandomPicture(random);
    const Placement pa = RandomPlacement(random, static_cast<float>(40 * unit(random) - 20),
                                         static_cast<float>(40 * unit(random) - 20));
    Placement pb = RandomPlacement(random, 0, 0);
    // Offsets of up to a third of the summed reaches keep most pairs near or overlapping.
    const double spread = (Reach(a, pa) + Reach(b, pb)) / 3.0;
    pb =
        MovedTo(pb, pa.x + spread * (2 * unit(random) - 1), pa.y + spread * (2 * unit(random) - 1));
    tally.Compare(a, pa, b, pb, "near overlap");
  }
  EXPECT_EQ(tally.wrong, 0);
  // These thresholds require enough hits and misses that both outcomes are really exercised.
  EXPECT_GT(tally.hits, 1000);
  EXPECT_GT(tally.misses, 500);
  EXPECT_LT(tally.tiny, 30);
  RecordProperty("hits", tally.hits);
  RecordProperty("misses", tally.misses);
  RecordProperty("tiny", tally.tiny);
}

TEST(CollideTest, MatchesTheReferenceAtGrazingContacts) {
  std::mt19937 random(1216);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  Tally tally;
  int grazes = 0;
  while (grazes < 1200) {
    const ImageRef a = RandomPicture(random);
    const ImageRef b = RandomPicture(random);
    const Placement pa = RandomPlacement(random, 0, 0);
    Placement inside = RandomPlacement(random, 0, 0);
    Placement outside = inside;
    const double direction = 2 * std::numbers::pi * unit(random);
    // The depth is log-uniform from 0.0001 to 0.01 units.
    const double depth = 1e-4 * std::pow(100.0, unit(random));  // 0.0001 to 0.01 units
    // Pairs that do not collide at the same position, such as sparse pictures with empty centres,
    // are drawn again.
    if (!Graze(a, pa, b, inside, outside, direction, depth)) continue;
    ++grazes;
    tally.Compare(a, pa, b, inside, "a little inside");
    tally.Compare(a, pa, b, outside, "a little outside");
  }
  EXPECT_EQ(tally.wrong, 0);
  EXPECT_GT(tally.hits, 800);
  EXPECT_GT(tally.misses, 800);
  EXPECT_LT(tally.tiny, 50);
  RecordProperty("hits", tally.hits);
  RecordProperty("misses", tally.misses);
  RecordProperty("tiny", tally.tiny);
}

// The game's own pictures at the scales it tests them: the rocket at 0.2,
// blocks at 0.125 and shots at 1.
class GamePicturesCollideTest : public HeadlessTest {
 protected:
  // The embedded pictures must be registered before LoadImage can open their incbin paths. Magenta
  // becomes transparent through the mask colour, and handles are centred automatically.
  void SetUp() override {
    HeadlessTest::SetUp();
    for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
      RegisterIncbin(kEmbeddedPictures[i].name, kEmbeddedPictures[i].data,
                     kEmbeddedPictures[i].size);
    }
    SetMaskColor(255, 0, 255);
    SetAutoCentreHandle(true);
    rocket_ = LoadImage("incbin::gfx/boing.png", IMAGE_MASKED);
    block_ = LoadImage("incbin::gfx/block.png", IMAGE_MASKED);
    shot_ = LoadImage("incbin::gfx/shot.png", IMAGE_MASKED);
    ASSERT_NE(rocket_, nullptr);
    ASSERT_NE(block_, nullptr);
    ASSERT_NE(shot_, nullptr);
  }

  ImageRef rocket_, block_, shot_;
};

TEST_F(GamePicturesCollideTest, MatchesTheReferenceAtWholePositionsAndGrazing) {
  const Placement rocket_at{320, 400, 0, 0.2f, 0.2f};
  const struct {
    const ImageRef* picture;
    float scale;
    int dx, dy;  // the step toward the rocket
    int from;    // steps away at the start
  } approaches[] = {
      {&block_, 0.125f, 0, 1, 42},  {&block_, 0.125f, 1, 0, 50}, {&block_, 0.125f, 1, 1, 40},
      {&block_, 0.125f, -1, 2, 21}, {&shot_, 1.0f, 0, -1, 32},   {&shot_, 1.0f, 1, 1, 24},
      {&shot_, 1.0f, -2, 1, 15},
  };
  Tally tally;
  for (const auto& approach : approaches) {
    // Whole positions, as the game passes them, from apart to overlapping.
    for (int step = approach.from; step >= approach.from - 14; --step) {
      const Placement other{static_cast<float>(320 - step * approach.dx),
                            static_cast<float>(400 - step * approach.dy), 0, approach.scale,
                            approach.scale};
      tally.Compare(rocket_, rocket_at, *approach.picture, other, "whole position");
    }
  }
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int graze = 0; graze < 12; ++graze) {
    const ImageRef& other = graze % 2 == 0 ? block_ : shot_;
    const float scale = graze % 2 == 0 ? 0.125f : 1.0f;
    // The first six grazes are unrotated; the rest have random turns.
    const float rotation = graze < 6 ? 0.0f : static_cast<float>(360 * unit(random));
    Placement inside{0, 0, rotation, scale, scale};
    Placement outside = inside;
    // Every graze must find a contact for the comparisons that follow to mean anything.
    ASSERT_TRUE(Graze(rocket_, rocket_at, other, inside, outside,
                      2 * std::numbers::pi * unit(random), 0.001));
    tally.Compare(rocket_, rocket_at, other, inside, "a little inside");
    tally.Compare(rocket_, rocket_at, other, outside, "a little outside");
  }
  EXPECT_EQ(tally.wrong, 0);
  // With these pictures and scales, no case may fall in the tiny band.
  EXPECT_EQ(tally.tiny, 0);
  EXPECT_GT(tally.hits, 30);
  EXPECT_GT(tally.misses, 30);
}

}  // namespace
