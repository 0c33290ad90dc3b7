// draw.cpp -- the drawing state and the draw calls handed to the backend.
#include <algorithm>
#include <string>

#include "backend.h"
#include "core_state.h"
#include "font.h"
#include "image.h"
#include "platform.h"

namespace platform {
namespace {

// Set functions below write this state, CallWithState puts it into every draw call, ResetDrawState
// clears it when a backend is chosen, and ResetMappingToDisplay rewrites its mapping each time a
// display opens or closes.
DrawState g_draw_state;

// Keeps a colour component in 0..255, so 300 is stored as 255 and -5 as 0.
int ClampComponent(int value) { return std::clamp(value, 0, 255); }

// Every draw op starts from the whole current state, so the backend also sees colour, blend,
// mapping and viewport; callers then fill in only the fields of their own op.
DrawCall CallWithState(DrawOp op) {
  DrawCall call;
  call.op = op;
  call.state = g_draw_state;
  return call;
}

}  // namespace

DrawState& CurrentDrawState() { return g_draw_state; }

void ResetDrawState() { g_draw_state = DrawState{}; }

// Display open passes the new size and CloseDisplay passes 0, 0; geometry counts a logical size of
// 0 as the display's own size.
void ResetMappingToDisplay(int display_width, int display_height) {
  g_draw_state.logical_width = static_cast<float>(display_width);
  g_draw_state.logical_height = static_cast<float>(display_height);
  g_draw_state.origin_x = 0.0f;
  g_draw_state.origin_y = 0.0f;
  g_draw_state.viewport_x = 0;
  g_draw_state.viewport_y = 0;
  g_draw_state.viewport_width = display_width;
  g_draw_state.viewport_height = display_height;
}

}  // namespace platform

using platform::g_draw_state;

// Each component is clamped on its own, so (256, -1, 128) is stored as (255, 0, 128).
void SetColor(int red, int green, int blue) {
  g_draw_state.red = platform::ClampComponent(red);
  g_draw_state.green = platform::ClampComponent(green);
  g_draw_state.blue = platform::ClampComponent(blue);
}

// The stored alpha is kept in 0..1: 1.5 becomes 1 and -0.2 becomes 0.
void SetAlpha(float alpha) {
  // Written so that a NaN becomes 0 rather than slipping through.
  g_draw_state.alpha = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;
}

void SetBlend(int mode) { g_draw_state.blend = mode; }
// Not wrapped: geometry takes its cosine and sine, so 370 draws like 10.
void SetRotation(float degrees) { g_draw_state.rotation = degrees; }

// Not checked: geometry multiplies local points by these, so a negative scale mirrors the shape
// and 0 flattens it.
void SetScale(float scale_x, float scale_y) {
  g_draw_state.scale_x = scale_x;
  g_draw_state.scale_y = scale_y;
}

// Used by rects, lines and text; images are placed by their own handle instead.
void SetHandle(float x, float y) {
  g_draw_state.handle_x = x;
  g_draw_state.handle_y = y;
}

void SetOrigin(float x, float y) {
  g_draw_state.origin_x = x;
  g_draw_state.origin_y = y;
}

// In logical units, not checked here; ViewportPixels maps it to pixels and cuts it to the display.
void SetViewport(int x, int y, int width, int height) {
  g_draw_state.viewport_x = x;
  g_draw_state.viewport_y = y;
  g_draw_state.viewport_width = width;
  g_draw_state.viewport_height = height;
}

// A size of 0 makes geometry use the display's size on that axis.
void SetLogicalSize(float width, float height) {
  g_draw_state.logical_width = width;
  g_draw_state.logical_height = height;
}

void SetClearColor(int red, int green, int blue) {
  g_draw_state.clear_red = platform::ClampComponent(red);
  g_draw_state.clear_green = platform::ClampComponent(green);
  g_draw_state.clear_blue = platform::ClampComponent(blue);
}

// Gives the clamped values that SetClearColor stored, not the ones it was passed.
void GetClearColor(int& red, int& green, int& blue) {
  red = g_draw_state.clear_red;
  green = g_draw_state.clear_green;
  blue = g_draw_state.clear_blue;
}

// The clear carries the whole state, so the backend has the clear colour and the viewport.
void Cls() { platform::CurrentBackend().Draw(platform::CallWithState(platform::DrawOp::kCls)); }

void DrawImage(const ImageRef& image, float x, float y, int frame) {
  // An empty image is skipped and never reaches the backend.
  if (!image) return;
  platform::DrawCall call = platform::CallWithState(platform::DrawOp::kImage);
  call.image = image.get();
  call.frame = frame;
  call.x = x;
  call.y = y;
  platform::CurrentBackend().Draw(call);
}

void DrawRect(float x, float y, float width, float height) {
  platform::DrawCall call = platform::CallWithState(platform::DrawOp::kRect);
  call.x = x;
  call.y = y;
  call.width = width;
  call.height = height;
  platform::CurrentBackend().Draw(call);
}

void DrawLine(float x1, float y1, float x2, float y2, bool draw_last_pixel) {
  platform::DrawCall call = platform::CallWithState(platform::DrawOp::kLine);
  call.x = x1;
  call.y = y1;
  call.x2 = x2;
  call.y2 = y2;
  // When false, LineQuad ends the line short of the unit at (x2, y2).
  call.draw_last_pixel = draw_last_pixel;
  platform::CurrentBackend().Draw(call);
}

void DrawText(const std::string& text, float x, float y) {
  platform::DrawCall call = platform::CallWithState(platform::DrawOp::kText);
  call.x = x;
  call.y = y;
  call.text = text;
  platform::CurrentBackend().Draw(call);
}

// Counts only codes 32..127, 8 units each; other bytes, including those of multibyte characters,
// add nothing, so "Hi\n" gives 16.
int TextWidth(const std::string& text) {
  int width = 0;
  for (const char c : text) {
    const int code = static_cast<unsigned char>(c);
    if (code >= platform::kFirstGlyph && code <= platform::kLastGlyph) {
      width += platform::kGlyphWidth;
    }
  }
  return width;
}

// Always one glyph high, 16, even for empty text or text with newlines.
int TextHeight(const std::string& text) {
  static_cast<void>(text);  // one line of the one font
  return platform::kGlyphHeight;
}
