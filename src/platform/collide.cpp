// collide.cpp -- pixel-accurate overlap of two placed images.
//
// Each image is placed like DrawImage places it: pixel (u, v) of the image
// lands at position + rotate(scale * ((u, v) - handle)). The test first
// compares the axis-aligned boxes around the two placed quads, which is all
// a distant pair costs. Otherwise it cuts the overlap of the two boxes into
// equal cells and takes one sample at the centre of each. A cell's side is at
// most the step: one logical unit, or the shorter pixel side (in logical
// units) of the two images when that is smaller, so scaled-down pictures are
// sampled at the finer picture's own resolution. Each sample is mapped back
// into both images' pixels; the pair collides when some sample is opaque
// (alpha not 0) in both. An overlap thinner than the cells between two
// samples can go unseen.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>

#include "image.h"
#include "platform.h"

namespace {

// Keeps pathological scales (a sliver scaled 1000 to 0.001) from running away.
constexpr double kMaxSamples = 4.0 * 1024 * 1024;

struct Box {
  double min_x, min_y, max_x, max_y;
};

// An image as placed: its box, and the inverse map from logical (x, y) to
// its pixels, u = u_x * x + u_y * y + u_0 and likewise v.
struct PlacedImage {
  const std::uint8_t* pixels;
  int width;
  int height;
  double cos_r, sin_r, scale_x, scale_y, handle_x, handle_y, x, y;
  Box box;
  double u_x, u_y, u_0;
  double v_x, v_y, v_0;
  double pixel_side;  // the shorter side of one of its pixels, logical units

  bool OpaqueAtPixel(double u, double v) const {
    if (!(u >= 0.0 && v >= 0.0 && u < width && v < height)) return false;
    const int column = static_cast<int>(u);
    const int row = static_cast<int>(v);
    return pixels[(static_cast<std::ptrdiff_t>(row) * width + column) * 4 + 3] != 0;
  }
};

// Where the image lands and the box around it; false when it covers nothing.
bool Place(const TImage* image, float x, float y, float rotation, float scale_x, float scale_y,
           PlacedImage& placed) {
  if (image == nullptr || image->width() <= 0 || image->height() <= 0) return false;
  if (scale_x == 0.0f || scale_y == 0.0f || !std::isfinite(scale_x) || !std::isfinite(scale_y)) {
    return false;
  }
  placed.cos_r = 1.0;
  placed.sin_r = 0.0;
  if (rotation != 0.0f) {
    const double radians = rotation * std::numbers::pi / 180.0;
    placed.cos_r = std::cos(radians);
    placed.sin_r = std::sin(radians);
  }
  placed.pixels = image->pixels().pixels.data();
  placed.width = image->width();
  placed.height = image->height();
  placed.scale_x = scale_x;
  placed.scale_y = scale_y;
  placed.handle_x = image->handle_x();
  placed.handle_y = image->handle_y();
  placed.x = x;
  placed.y = y;

  const double c = placed.cos_r;
  const double s = placed.sin_r;
  Box box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  const double corners_u[2] = {-placed.handle_x, placed.width - placed.handle_x};
  const double corners_v[2] = {-placed.handle_y, placed.height - placed.handle_y};
  for (const double cu : corners_u) {
    for (const double cv : corners_v) {
      const double lx = cu * placed.scale_x;
      const double ly = cv * placed.scale_y;
      const double wx = x + lx * c - ly * s;
      const double wy = y + lx * s + ly * c;
      box.min_x = std::min(box.min_x, wx);
      box.max_x = std::max(box.max_x, wx);
      box.min_y = std::min(box.min_y, wy);
      box.max_y = std::max(box.max_y, wy);
    }
  }
  placed.box = box;
  return std::isfinite(box.min_x) && std::isfinite(box.min_y) && std::isfinite(box.max_x) &&
         std::isfinite(box.max_y);
}

// Fills in the inverse map; only needed once the boxes overlap.
void PrepareSampling(PlacedImage& placed) {
  const double c = placed.cos_r;
  const double s = placed.sin_r;
  const double sx = placed.scale_x;
  const double sy = placed.scale_y;
  placed.u_x = c / sx;
  placed.u_y = s / sx;
  placed.u_0 = placed.handle_x - (c * placed.x + s * placed.y) / sx;
  placed.v_x = -s / sy;
  placed.v_y = c / sy;
  placed.v_0 = placed.handle_y - (-s * placed.x + c * placed.y) / sy;
  placed.pixel_side = std::min(std::fabs(sx), std::fabs(sy));
}

// One image's pixel coordinates along a row of samples.
struct RowWalk {
  double u, v, step_u, step_v;

  RowWalk(const PlacedImage& placed, double x, double y, double cell_width)
      : u(placed.u_x * x + placed.u_y * y + placed.u_0),
        v(placed.v_x * x + placed.v_y * y + placed.v_0),
        step_u(placed.u_x * cell_width),
        step_v(placed.v_x * cell_width) {}

  void Advance() {
    u += step_u;
    v += step_v;
  }
};

bool OpaqueOverlap(PlacedImage& a, PlacedImage& b) {
  const double left = std::max(a.box.min_x, b.box.min_x);
  const double right = std::min(a.box.max_x, b.box.max_x);
  const double top = std::max(a.box.min_y, b.box.min_y);
  const double bottom = std::min(a.box.max_y, b.box.max_y);
  if (!(right > left && bottom > top)) return false;
  PrepareSampling(a);
  PrepareSampling(b);

  double step = std::min({1.0, a.pixel_side, b.pixel_side});
  const double cells = ((right - left) / step) * ((bottom - top) / step);
  if (cells > kMaxSamples) step *= std::sqrt(cells / kMaxSamples);
  // Equal cells no wider than the step, so a sliver of overlap still gets one.
  const auto columns = static_cast<long>(std::max(1.0, std::ceil((right - left) / step)));
  const auto rows = static_cast<long>(std::max(1.0, std::ceil((bottom - top) / step)));
  const double cell_width = (right - left) / static_cast<double>(columns);
  const double cell_height = (bottom - top) / static_cast<double>(rows);

  const double first_x = left + 0.5 * cell_width;
  for (long row = 0; row < rows; ++row) {
    const double y = top + (static_cast<double>(row) + 0.5) * cell_height;
    RowWalk in_a(a, first_x, y, cell_width);
    RowWalk in_b(b, first_x, y, cell_width);
    for (long column = 0; column < columns; ++column) {
      if (a.OpaqueAtPixel(in_a.u, in_a.v) && b.OpaqueAtPixel(in_b.u, in_b.v)) return true;
      in_a.Advance();
      in_b.Advance();
    }
  }
  return false;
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
  return OpaqueOverlap(first, second) ? 1 : 0;
}
