// geometry.h -- where a draw call lands in display pixels.
//
// A position p in logical coordinates is shown at pixel
//   (p + origin) * (display size / logical size).
// Rectangles, lines and text are laid out in a local frame whose (0, 0) is
// the position, offset by minus the handle; images by minus their own handle.
// The local frame is scaled by (scale_x, scale_y), then rotated by `rotation`
// degrees (clockwise on screen, since y grows downward), then moved to the
// position. Every call is clipped to the viewport, mapped the same way.
#pragma once

#include <array>

#include "backend.h"

namespace platform {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// A clipping rectangle in display pixels, top-left origin.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Four corners in display pixels, in the order top-left, top-right,
// bottom-right, bottom-left of the untransformed shape.
using Quad = std::array<Point, 4>;

// Display pixels per logical unit along x and y. A logical size of 0 counts
// as the display's own size.
Point PixelsPerUnit(const DrawState& state, int display_width, int display_height);

// The viewport in display pixels (rounded to the nearest pixel edge),
// intersected with the display.
PixelRect ViewportPixels(const DrawState& state, int display_width, int display_height);

// Maps a local point of a shape drawn at (x, y) to display pixels; handle
// offsets are applied by the callers below.
Point TransformPoint(const DrawState& state, float x, float y, float local_x, float local_y,
                     int display_width, int display_height);

// Where a display of width by height pixels is shown inside an area of
// another size (a window resized from outside): as large as fits without
// changing its shape, centred, in the area's whole pixels. The whole area
// when the shapes agree.
PixelRect Letterbox(int width, int height, int outer_width, int outer_height);

// The quad of a DrawImage call (its image's size and handle).
Quad ImageQuad(const DrawCall& call, int display_width, int display_height);
// The quad of a DrawRect call.
Quad RectQuad(const DrawCall& call, int display_width, int display_height);
// The quad of glyph `index` (0 for the first character) of a DrawText call.
Quad GlyphQuad(const DrawCall& call, int index, int display_width, int display_height);
// A DrawLine call as a quad one logical unit thick (at least one pixel) on
// the grid of rects: from the first end's unit to the second's, that one
// left out when the last pixel is not drawn.
Quad LineQuad(const DrawCall& call, int display_width, int display_height);

}  // namespace platform
