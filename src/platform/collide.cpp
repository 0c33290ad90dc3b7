// collide.cpp -- pixel-accurate overlap of two placed images.
//
// Each image is placed like DrawImage places it: pixel (u, v) of the image is
// the unit square from (u, v) to (u + 1, v + 1) of its pixel space, which
// lands at position + rotate(scale * ((u, v) - handle)). Two images collide
// when an opaque pixel (alpha not 0) of one and an opaque pixel of the other
// share an area greater than zero. Pixels that only meet along an edge or at
// a corner do not collide, so images placed side by side do not either.
//
// The answer is exact, not sampled. After the boxes around the two placed
// quads are compared (all that a distant pair costs), each run of opaque
// pixels in a row of the finer image is carried into the coarser image's
// pixel space, where it is a parallelogram. It is cut by each pixel row of
// the coarser image that it crosses; a cut is a convex polygon of positive
// area, and it shares area with exactly the pixels of that row whose open
// span meets the open span of its x-range.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>

#include "image.h"
#include "platform.h"

namespace {

struct Box {
  double min_x, min_y, max_x, max_y;
};

struct Point {
  double x, y;
};

// An image as placed in logical units.
struct PlacedImage {
  const std::uint8_t* pixels;
  int width;
  int height;
  double cos_r, sin_r, scale_x, scale_y, handle_x, handle_y, x, y;
  Box box;

  bool AnyOpaque(int row, int first, int last) const {
    const std::uint8_t* alpha = Alpha(row);
    for (int column = first; column <= last; ++column) {
      if (alpha[column * 4] != 0) return true;
    }
    return false;
  }
  // The alpha of the row's first pixel; each next pixel's is 4 bytes on.
  const std::uint8_t* Alpha(int row) const {
    return pixels + static_cast<std::ptrdiff_t>(row) * width * 4 + 3;
  }
  // The logical area of one of its pixels.
  double PixelArea() const { return std::fabs(scale_x * scale_y); }
};

// Quarter turns come out exact, so edges turned onto each other still only touch.
void Turn(float degrees, double& c, double& s) {
  if (std::fmod(degrees, 90.0f) == 0.0f) {
    static constexpr double kQuarterCos[4] = {1, 0, -1, 0};
    static constexpr double kQuarterSin[4] = {0, 1, 0, -1};
    const int quarter = ((static_cast<int>(std::fmod(degrees, 360.0f) / 90.0f) % 4) + 4) % 4;
    c = kQuarterCos[quarter];
    s = kQuarterSin[quarter];
    return;
  }
  const double radians = degrees * std::numbers::pi / 180.0;
  c = std::cos(radians);
  s = std::sin(radians);
}

// Where the image lands and the box around it; false when it covers nothing.
bool Place(const TImage* image, float x, float y, float rotation, float scale_x, float scale_y,
           PlacedImage& placed) {
  if (image == nullptr || image->width() <= 0 || image->height() <= 0) return false;
  if (scale_x == 0.0f || scale_y == 0.0f || !std::isfinite(scale_x) || !std::isfinite(scale_y) ||
      !std::isfinite(rotation)) {
    return false;
  }
  placed.cos_r = 1.0;
  placed.sin_r = 0.0;
  if (rotation != 0.0f) Turn(rotation, placed.cos_r, placed.sin_r);
  placed.pixels = image->pixels().pixels.data();
  placed.width = image->width();
  placed.height = image->height();
  placed.scale_x = scale_x;
  placed.scale_y = scale_y;
  placed.handle_x = image->handle_x();
  placed.handle_y = image->handle_y();
  placed.x = x;
  placed.y = y;

  // The box around a turned rectangle: its centre, give or take its half extents.
  const double c = placed.cos_r;
  const double s = placed.sin_r;
  const double half_x = 0.5 * placed.width * placed.scale_x;
  const double half_y = 0.5 * placed.height * placed.scale_y;
  const double centre_x = (0.5 * placed.width - placed.handle_x) * placed.scale_x;
  const double centre_y = (0.5 * placed.height - placed.handle_y) * placed.scale_y;
  const double mid_x = x + centre_x * c - centre_y * s;
  const double mid_y = y + centre_x * s + centre_y * c;
  const double reach_x = std::fabs(half_x * c) + std::fabs(half_y * s);
  const double reach_y = std::fabs(half_x * s) + std::fabs(half_y * c);
  const Box box{mid_x - reach_x, mid_y - reach_y, mid_x + reach_x, mid_y + reach_y};
  placed.box = box;
  return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) &&
         std::isfinite(box.max_y);
}

// An affine map between two images' pixel spaces: origin + u * along_u + v * along_v.
struct PixelMap {
  Point origin, along_u, along_v;

  Point operator()(double u, double v) const {
    return {origin.x + u * along_u.x + v * along_v.x, origin.y + u * along_u.y + v * along_v.y};
  }
};

// Takes from's pixel space into to's.
PixelMap Between(const PlacedImage& from, const PlacedImage& to) {
  // Turned by from's rotation, then back by to's.
  const double c = from.cos_r * to.cos_r + from.sin_r * to.sin_r;
  const double s = from.sin_r * to.cos_r - from.cos_r * to.sin_r;
  const double dx = from.x - to.x;
  const double dy = from.y - to.y;
  const double offset_u = (to.cos_r * dx + to.sin_r * dy) / to.scale_x;
  const double offset_v = (to.cos_r * dy - to.sin_r * dx) / to.scale_y;
  const Point along_u{c * from.scale_x / to.scale_x, s * from.scale_x / to.scale_y};
  const Point along_v{-s * from.scale_y / to.scale_x, c * from.scale_y / to.scale_y};
  return {{to.handle_x + offset_u - from.handle_x * along_u.x - from.handle_y * along_v.x,
           to.handle_y + offset_v - from.handle_x * along_u.y - from.handle_y * along_v.y},
          along_u,
          along_v};
}

// The cells first..last of 0..count - 1 whose open span (i, i + 1) meets the
// open span (low, high); false when there are none.
bool CellsMeeting(double low, double high, int count, int& first, int& last) {
  if (!(high > low) || high <= 0.0 || low >= count) return false;
  first = low <= 0.0 ? 0 : static_cast<int>(std::floor(low));
  last = high >= count ? count - 1 : static_cast<int>(std::ceil(high)) - 1;
  return first <= last;
}

// The x-range of the convex quad between heights low and high. Its ends lie at
// corners between them or where edges cross them.
void SliceXRange(const Point (&quad)[4], double low, double high, double& min_x, double& max_x) {
  min_x = HUGE_VAL;
  max_x = -HUGE_VAL;
  const auto take = [&](double x) {
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
  };
  for (int i = 0; i < 4; ++i) {
    const Point& p = quad[i];
    const Point& q = quad[(i + 1) % 4];
    if (p.y >= low && p.y <= high) take(p.x);
    for (const double h : {low, high}) {
      if ((p.y < h && q.y > h) || (p.y > h && q.y < h)) {
        take(p.x + (h - p.y) * (q.x - p.x) / (q.y - p.y));
      }
    }
  }
}

// Whether the quad, in grid's pixel space, shares area with an opaque pixel of grid.
bool QuadMeetsOpaque(const PlacedImage& grid, const Point (&quad)[4]) {
  double min_y = quad[0].y;
  double max_y = quad[0].y;
  for (const Point& p : quad) {
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  int first_row = 0;
  int last_row = 0;
  if (!CellsMeeting(min_y, max_y, grid.height, first_row, last_row)) return false;
  for (int row = first_row; row <= last_row; ++row) {
    double min_x = 0.0;
    double max_x = 0.0;
    SliceXRange(quad, row, row + 1.0, min_x, max_x);
    int first = 0;
    int last = 0;
    if (!CellsMeeting(min_x, max_x, grid.width, first, last)) continue;
    if (grid.AnyOpaque(row, first, last)) return true;
  }
  return false;
}

// The pixels of image that can reach into the quad other covers: those under
// the box, in image's pixel space, around other's corners, a pixel wider for
// rounding. False when there are none.
bool Window(const PlacedImage& image, const PlacedImage& other, int& first_column, int& last_column,
            int& first_row, int& last_row) {
  const PixelMap map = Between(other, image);
  Box box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const double u : {0.0, static_cast<double>(other.width)}) {
    for (const double v : {0.0, static_cast<double>(other.height)}) {
      const Point p = map(u, v);
      box = {std::min(box.min_x, p.x), std::min(box.min_y, p.y), std::max(box.max_x, p.x),
             std::max(box.max_y, p.y)};
    }
  }
  return CellsMeeting(box.min_x - 1.0, box.max_x + 1.0, image.width, first_column, last_column) &&
         CellsMeeting(box.min_y - 1.0, box.max_y + 1.0, image.height, first_row, last_row);
}

// Walks runs' opaque runs near grid and tests each against grid's pixels.
bool OpaqueOverlap(const PlacedImage& grid, const PlacedImage& runs) {
  int first_column = 0;
  int last_column = 0;
  int first_row = 0;
  int last_row = 0;
  if (!Window(runs, grid, first_column, last_column, first_row, last_row)) return false;
  const PixelMap map = Between(runs, grid);
  for (int row = first_row; row <= last_row; ++row) {
    const std::uint8_t* alpha = runs.Alpha(row);
    int column = first_column;
    while (column <= last_column) {
      if (alpha[column * 4] == 0) {
        ++column;
        continue;
      }
      const int start = column;
      while (column <= last_column && alpha[column * 4] != 0) ++column;
      const Point quad[4] = {map(start, row), map(column, row), map(column, row + 1.0),
                             map(start, row + 1.0)};
      if (QuadMeetsOpaque(grid, quad)) return true;
    }
  }
  return false;
}

bool BoxesOverlap(const Box& a, const Box& b) {
  return std::min(a.max_x, b.max_x) > std::max(a.min_x, b.min_x) &&
         std::min(a.max_y, b.max_y) > std::max(a.min_y, b.min_y);
}

}  // namespace

int ImagesCollideTransformed(const ImageRef& image1, float x1, float y1, int frame1,
                             float rotation1, float scale_x1, float scale_y1,
                             const ImageRef& image2, float x2, float y2, int frame2,
                             float rotation2, float scale_x2, float scale_y2) {
  static_cast<void>(frame1);  // images hold a single frame
  static_cast<void>(frame2);
  PlacedImage first{};
  PlacedImage second{};
  if (!Place(image1.get(), x1, y1, rotation1, scale_x1, scale_y1, first)) return 0;
  if (!Place(image2.get(), x2, y2, rotation2, scale_x2, scale_y2, second)) return 0;
  if (!BoxesOverlap(first.box, second.box)) return 0;
  // The coarser image is the grid: the finer one's runs then each cross few of its rows.
  const bool first_coarser = first.PixelArea() >= second.PixelArea();
  return OpaqueOverlap(first_coarser ? first : second, first_coarser ? second : first) ? 1 : 0;
}
