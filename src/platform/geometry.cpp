// geometry.cpp -- maps draw calls from logical coordinates to display pixels.
#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "font.h"
#include "image.h"

namespace platform {
namespace {

struct Scale2 {
  double x;
  double y;
};

Scale2 PixelsPerUnitExact(const DrawState& state, int display_width, int display_height) {
  const double logical_width =
      state.logical_width != 0.0f ? state.logical_width : static_cast<double>(display_width);
  const double logical_height =
      state.logical_height != 0.0f ? state.logical_height : static_cast<double>(display_height);
  return {logical_width != 0.0 ? display_width / logical_width : 1.0,
          logical_height != 0.0 ? display_height / logical_height : 1.0};
}

struct LogicalPoint {
  double x;
  double y;
};

// What every corner of one call shares: the mapping to display pixels and
// the scale and turn of its local frame, worked out once per call.
class Placement {
 public:
  Placement(const DrawState& state, int display_width, int display_height)
      : state_(state), ppu_(PixelsPerUnitExact(state, display_width, display_height)) {
    const double radians = state.rotation * std::numbers::pi / 180.0;
    cos_ = std::cos(radians);
    sin_ = std::sin(radians);
  }

  const Scale2& pixels_per_unit() const { return ppu_; }

  // Scales, then rotates a local point, then moves it to (x, y).
  LogicalPoint PlaceLocal(double x, double y, double local_x, double local_y) const {
    const LogicalPoint turned = Turn(local_x * state_.scale_x, local_y * state_.scale_y);
    return {x + turned.x, y + turned.y};
  }

  // Rotates a local offset without scaling it.
  LogicalPoint Turn(double local_x, double local_y) const {
    return {local_x * cos_ - local_y * sin_, local_x * sin_ + local_y * cos_};
  }

  // A point in logical coordinates (origin not yet added) to display pixels.
  Point ToPixels(double x, double y) const {
    return {static_cast<float>((x + state_.origin_x) * ppu_.x),
            static_cast<float>((y + state_.origin_y) * ppu_.y)};
  }

 private:
  const DrawState& state_;
  Scale2 ppu_;
  double cos_ = 1.0;
  double sin_ = 0.0;
};

// The quad of the local box [left, right] x [top, bottom] of a call at (x, y).
Quad BoxQuad(const DrawState& state, float x, float y, double left, double top, double right,
             double bottom, int display_width, int display_height) {
  const Placement placement(state, display_width, display_height);
  auto corner = [&](double local_x, double local_y) {
    const LogicalPoint placed = placement.PlaceLocal(x, y, local_x, local_y);
    return placement.ToPixels(placed.x, placed.y);
  };
  return {corner(left, top), corner(right, top), corner(right, bottom), corner(left, bottom)};
}

int NearestEdge(double pixels) { return static_cast<int>(std::floor(pixels + 0.5)); }

}  // namespace

Point PixelsPerUnit(const DrawState& state, int display_width, int display_height) {
  const Scale2 ppu = PixelsPerUnitExact(state, display_width, display_height);
  return {static_cast<float>(ppu.x), static_cast<float>(ppu.y)};
}

PixelRect ViewportPixels(const DrawState& state, int display_width, int display_height) {
  const Scale2 ppu = PixelsPerUnitExact(state, display_width, display_height);
  const int left = std::max(0, NearestEdge(state.viewport_x * ppu.x));
  const int top = std::max(0, NearestEdge(state.viewport_y * ppu.y));
  const int right =
      std::min(display_width,
               NearestEdge((static_cast<double>(state.viewport_x) + state.viewport_width) * ppu.x));
  const int bottom = std::min(
      display_height,
      NearestEdge((static_cast<double>(state.viewport_y) + state.viewport_height) * ppu.y));
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

PixelRect Letterbox(int width, int height, int outer_width, int outer_height) {
  if (width <= 0 || height <= 0 || outer_width <= 0 || outer_height <= 0) {
    return {0, 0, std::max(0, outer_width), std::max(0, outer_height)};
  }
  const double scale = std::min(static_cast<double>(outer_width) / width,
                                static_cast<double>(outer_height) / height);
  const int box_width = std::min(outer_width, static_cast<int>(std::lround(width * scale)));
  const int box_height = std::min(outer_height, static_cast<int>(std::lround(height * scale)));
  return {(outer_width - box_width) / 2, (outer_height - box_height) / 2, box_width, box_height};
}

Point TransformPoint(const DrawState& state, float x, float y, float local_x, float local_y,
                     int display_width, int display_height) {
  const Placement placement(state, display_width, display_height);
  const LogicalPoint placed = placement.PlaceLocal(x, y, local_x, local_y);
  return placement.ToPixels(placed.x, placed.y);
}

Quad ImageQuad(const DrawCall& call, int display_width, int display_height) {
  const double width = call.image != nullptr ? call.image->width() : 0;
  const double height = call.image != nullptr ? call.image->height() : 0;
  const double handle_x = call.image != nullptr ? call.image->handle_x() : 0.0;
  const double handle_y = call.image != nullptr ? call.image->handle_y() : 0.0;
  return BoxQuad(call.state, call.x, call.y, -handle_x, -handle_y, width - handle_x,
                 height - handle_y, display_width, display_height);
}

Quad RectQuad(const DrawCall& call, int display_width, int display_height) {
  const double handle_x = call.state.handle_x;
  const double handle_y = call.state.handle_y;
  return BoxQuad(call.state, call.x, call.y, -handle_x, -handle_y, call.width - handle_x,
                 call.height - handle_y, display_width, display_height);
}

Quad GlyphQuad(const DrawCall& call, int index, int display_width, int display_height) {
  const double left = static_cast<double>(index) * kGlyphWidth - call.state.handle_x;
  const double top = -static_cast<double>(call.state.handle_y);
  return BoxQuad(call.state, call.x, call.y, left, top, left + kGlyphWidth, top + kGlyphHeight,
                 display_width, display_height);
}

// A line covers the units that a one-unit rect at each point it passes would
// cover: it runs between the centres of the units at its two ends, half a
// unit either side, so its edges fall where a rect's do and never on the
// centre of a pixel at whole positions.
Quad LineQuad(const DrawCall& call, int display_width, int display_height) {
  const DrawState& state = call.state;
  const Placement placement(state, display_width, display_height);
  // Both ends in the local frame of the first end, then placed like any shape.
  const LogicalPoint start = placement.PlaceLocal(call.x, call.y, -state.handle_x, -state.handle_y);
  const LogicalPoint end =
      placement.PlaceLocal(call.x, call.y, static_cast<double>(call.x2) - call.x - state.handle_x,
                           static_cast<double>(call.y2) - call.y - state.handle_y);
  LogicalPoint along{end.x - start.x, end.y - start.y};
  const double length = std::hypot(along.x, along.y);
  if (length > 0.0) {
    along = {along.x / length, along.y / length};
  } else {
    along = placement.Turn(1.0, 0.0);
  }
  const LogicalPoint to_centre = placement.Turn(0.5, 0.5);
  const double before = -0.5;
  const double after = call.draw_last_pixel ? 0.5 : -0.5;
  const LogicalPoint near_end{start.x + to_centre.x + along.x * before,
                              start.y + to_centre.y + along.y * before};
  const LogicalPoint far_end{end.x + to_centre.x + along.x * after,
                             end.y + to_centre.y + along.y * after};
  // Half a unit either side, widened to half a pixel where a unit is thinner.
  const Scale2& ppu = placement.pixels_per_unit();
  const LogicalPoint across{-along.y, along.x};
  const double unit_in_pixels = std::hypot(across.x * ppu.x, across.y * ppu.y);
  const double half = unit_in_pixels < 1.0 && unit_in_pixels > 0.0 ? 0.5 / unit_in_pixels : 0.5;
  const double offset_x = across.x * half;
  const double offset_y = across.y * half;
  auto to_pixels = [&](double x, double y) { return placement.ToPixels(x, y); };
  return {to_pixels(near_end.x - offset_x, near_end.y - offset_y),
          to_pixels(far_end.x - offset_x, far_end.y - offset_y),
          to_pixels(far_end.x + offset_x, far_end.y + offset_y),
          to_pixels(near_end.x + offset_x, near_end.y + offset_y)};
}

}  // namespace platform
