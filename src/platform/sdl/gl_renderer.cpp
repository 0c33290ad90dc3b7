// gl_renderer.cpp -- batched OpenGL drawing of images, rectangles, lines and text.
#include "platform/sdl/gl_renderer.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/font.h"
#include "platform/image.h"

namespace platform::sdl {

namespace {

// The font atlas: the 96 glyphs in 16 columns and 6 rows of cells, each cell
// a glyph with a transparent border so that scaled or rotated text never
// samples its neighbour.
constexpr int kAtlasColumns = 16;
constexpr int kAtlasRows = 6;
constexpr int kCellWidth = kGlyphWidth + 2;
constexpr int kCellHeight = kGlyphHeight + 2;
constexpr int kAtlasWidth = kAtlasColumns * kCellWidth;
constexpr int kAtlasHeight = kAtlasRows * kCellHeight;

// Quads kept before a flush regardless of state changes.
constexpr std::size_t kMaxBatchVertices = 4 * 16384;  // one quad is four

std::uint8_t AlphaByte(float alpha) {
  const float clamped = std::clamp(alpha, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

std::uint8_t ColourByte(int component) {
  return static_cast<std::uint8_t>(std::clamp(component, 0, 255));
}

std::uint8_t TimesAlpha(int component, int alpha) {
  return static_cast<std::uint8_t>((component * alpha + 127) / 255);
}

// Colours multiplied by their alpha: filtering and mipmapping then weigh each
// texel by how opaque it is, so transparent texels add nothing to an edge.
Rgba8Image Premultiplied(const Rgba8Image& image) {
  Rgba8Image out = image;
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    const int alpha = out.pixels[i + 3];
    for (std::size_t c = i; c < i + 3; ++c) out.pixels[c] = TimesAlpha(out.pixels[c], alpha);
  }
  return out;
}

bool SameClip(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool Empty(const PixelRect& clip) { return clip.width <= 0 || clip.height <= 0; }

struct Cell {
  int x;
  int y;
};

// The top-left texel of a glyph inside its cell's border.
Cell GlyphCell(int code) {
  const int index = code - kFirstGlyph;
  return {(index % kAtlasColumns) * kCellWidth + 1, (index / kAtlasColumns) * kCellHeight + 1};
}

GLint MinFilter(int flags) {
  const bool filtered = (flags & IMAGE_FILTERED) != 0;
  if ((flags & IMAGE_MIPMAPPED) != 0) {
    return filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  }
  return filtered ? GL_LINEAR : GL_NEAREST;
}

}  // namespace

void GlRenderer::Init() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Textures and vertex colours hold premultiplied alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  glEnable(GL_SCISSOR_TEST);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  vertices_.reserve(kMaxBatchVertices);
  ready_ = true;
  BuildFontAtlas();
}

void GlRenderer::Shutdown() {
  if (!ready_) return;
  vertices_.clear();
  if (font_texture_ != 0) {
    const GLuint name = font_texture_;
    glDeleteTextures(1, &name);
    font_texture_ = 0;
  }
  ready_ = false;
}

void GlRenderer::SetTarget(int display_width, int display_height, int drawable_width,
                           int drawable_height) {
  Flush();
  display_width_ = display_width;
  display_height_ = display_height;
  drawable_width_ = drawable_width > 0 ? drawable_width : display_width;
  drawable_height_ = drawable_height > 0 ? drawable_height : display_height;
  box_ = Letterbox(display_width_, display_height_, drawable_width_, drawable_height_);
  glViewport(box_.x, drawable_height_ - box_.y - box_.height, box_.width, box_.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Display pixels, y downward; a pixel (x, y) covers [x, x + 1) x [y, y + 1).
  glOrtho(0.0, display_width_, display_height_, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  applied_clip_ = PixelRect{-1, -1, -1, -1};
}

void GlRenderer::Draw(const DrawCall& call) {
  if (!ready_ || display_width_ <= 0 || display_height_ <= 0) return;
  const PixelRect clip = ViewportPixels(call.state, display_width_, display_height_);
  if (Empty(clip)) return;
  switch (call.op) {
    case DrawOp::kCls:
      Clear(call.state, clip);
      break;
    case DrawOp::kImage:
      DrawImage(call, clip);
      break;
    case DrawOp::kRect:
      DrawUntextured(call, RectQuad(call, display_width_, display_height_), clip);
      break;
    case DrawOp::kLine:
      DrawUntextured(call, LineQuad(call, display_width_, display_height_), clip);
      break;
    case DrawOp::kText:
      DrawText(call, clip);
      break;
  }
}

void GlRenderer::ClearAll() {
  if (!ready_) return;
  Flush();
  ClearToBlack(PixelRect{0, 0, drawable_width_, drawable_height_});
}

void GlRenderer::FinishFrame() {
  if (!ready_) return;
  Flush();
  // A buffer's old content is not kept across swaps everywhere.
  const int right = box_.x + box_.width;
  const int bottom = box_.y + box_.height;
  if (box_.x > 0) ClearToBlack(PixelRect{0, 0, box_.x, drawable_height_});
  if (right < drawable_width_) {
    ClearToBlack(PixelRect{right, 0, drawable_width_ - right, drawable_height_});
  }
  if (box_.y > 0) ClearToBlack(PixelRect{0, 0, drawable_width_, box_.y});
  if (bottom < drawable_height_) {
    ClearToBlack(PixelRect{0, bottom, drawable_width_, drawable_height_ - bottom});
  }
}

void GlRenderer::ClearToBlack(const PixelRect& area) {
  applied_clip_ = PixelRect{-1, -1, -1, -1};
  glScissor(area.x, drawable_height_ - area.y - area.height, area.width, area.height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::Clear(const DrawState& state, const PixelRect& clip) {
  Flush();
  ApplyClip(clip);
  glClearColor(static_cast<float>(ColourByte(state.clear_red)) / 255.0f,
               static_cast<float>(ColourByte(state.clear_green)) / 255.0f,
               static_cast<float>(ColourByte(state.clear_blue)) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::DrawImage(const DrawCall& call, const PixelRect& clip) {
  if (call.image == nullptr) return;
  const TextureId texture = call.image->texture();
  if (texture == 0) return;
  UseBatch(texture, clip);
  AddQuad(ImageQuad(call, display_width_, display_height_), TexCoords{0.0f, 0.0f, 1.0f, 1.0f},
          call.state);
}

// Rects and lines go without a texture: sampling a white texel instead would
// let them batch with text, but costs every pixel a texture read, and
// switching textures costs more than switching texturing off.
void GlRenderer::DrawUntextured(const DrawCall& call, const Quad& quad, const PixelRect& clip) {
  UseBatch(0, clip);
  AddQuad(quad, TexCoords{0.0f, 0.0f, 0.0f, 0.0f}, call.state);
}

void GlRenderer::DrawText(const DrawCall& call, const PixelRect& clip) {
  UseBatch(font_texture_, clip);
  int glyph = 0;
  for (const char c : call.text) {
    const int code = static_cast<unsigned char>(c);
    if (code < kFirstGlyph || code > kLastGlyph) continue;  // no width, nothing drawn
    AddQuad(GlyphQuad(call, glyph, display_width_, display_height_), GlyphCoords(code), call.state);
    ++glyph;
  }
}

void GlRenderer::UseBatch(TextureId texture, const PixelRect& clip) {
  const bool same = batch_.texture == texture && SameClip(batch_.clip, clip);
  if (!same || vertices_.size() + 4 > kMaxBatchVertices) Flush();
  batch_ = BatchKey{texture, clip};
}

void GlRenderer::AddQuad(const Quad& quad, const TexCoords& uv, const DrawState& state) {
  // Solid drawing ignores the alpha set; the picture's own still blends its
  // edges and leaves its transparent texels out.
  const std::uint8_t a = state.blend == BLEND_ALPHA ? AlphaByte(state.alpha) : 255;
  const std::uint8_t r = TimesAlpha(ColourByte(state.red), a);
  const std::uint8_t g = TimesAlpha(ColourByte(state.green), a);
  const std::uint8_t b = TimesAlpha(ColourByte(state.blue), a);
  const Vertex top_left{quad[0].x, quad[0].y, uv.u0, uv.v0, r, g, b, a};
  const Vertex top_right{quad[1].x, quad[1].y, uv.u1, uv.v0, r, g, b, a};
  const Vertex bottom_right{quad[2].x, quad[2].y, uv.u1, uv.v1, r, g, b, a};
  const Vertex bottom_left{quad[3].x, quad[3].y, uv.u0, uv.v1, r, g, b, a};
  vertices_.insert(vertices_.end(), {top_left, top_right, bottom_right, bottom_left});
}

void GlRenderer::Flush() {
  if (vertices_.empty()) return;
  ApplyTexture(batch_.texture);
  ApplyClip(batch_.clip);
  if (arrays_at_ != vertices_.data()) {  // pointed again only when the vector moved
    arrays_at_ = vertices_.data();
    const GLsizei stride = sizeof(Vertex);
    glVertexPointer(2, GL_FLOAT, stride, &vertices_[0].x);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertices_[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices_[0].r);
  }
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices_.size()));
  vertices_.clear();
}

void GlRenderer::ApplyTexture(TextureId texture) {
  const bool textured = texture != 0;
  if (texturing_ != textured) {
    if (textured) {
      glEnable(GL_TEXTURE_2D);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    texturing_ = textured;
  }
  if (textured && bound_texture_ != texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    bound_texture_ = texture;
  }
}

void GlRenderer::ApplyClip(const PixelRect& clip) {
  if (SameClip(clip, applied_clip_)) return;
  applied_clip_ = clip;
  // GL counts rows from the bottom of the drawable.
  const double sx = static_cast<double>(box_.width) / display_width_;
  const double sy = static_cast<double>(box_.height) / display_height_;
  const auto left = box_.x + static_cast<GLint>(std::lround(clip.x * sx));
  const auto right = box_.x + static_cast<GLint>(std::lround((clip.x + clip.width) * sx));
  const auto top = box_.y + static_cast<GLint>(std::lround(clip.y * sy));
  const auto bottom = box_.y + static_cast<GLint>(std::lround((clip.y + clip.height) * sy));
  glScissor(left, drawable_height_ - bottom, right - left, bottom - top);
}

TextureId GlRenderer::CreateTexture(const Rgba8Image& image, int flags) {
  if (!ready_ || image.width <= 0 || image.height <= 0) return 0;
  if (image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) return 0;
  Flush();
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  bound_texture_ = name;
  const GLint mag = (flags & IMAGE_FILTERED) != 0 ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(flags));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if ((flags & IMAGE_MIPMAPPED) != 0) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  }
  const Rgba8Image premultiplied = Premultiplied(image);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               premultiplied.pixels.data());
  if (glGetError() != GL_NO_ERROR) {  // too large, or out of memory
    glDeleteTextures(1, &name);
    bound_texture_ = 0;
    return 0;
  }
  return name;
}

void GlRenderer::DestroyTexture(TextureId texture) {
  if (!ready_ || texture == 0 || texture == font_texture_) return;
  if (batch_.texture == texture) {
    Flush();
    batch_.texture = 0;
  }
  if (bound_texture_ == texture) bound_texture_ = 0;
  const GLuint name = texture;
  glDeleteTextures(1, &name);
}

Rgba8Image GlRenderer::ReadBack(int x, int y, int width, int height) {
  Rgba8Image out = OpaqueBlack(width, height);
  if (!ready_ || out.pixels.empty()) return out;
  Flush();
  // The part of the rectangle inside the display.
  const int left = std::max(x, 0);
  const int top = std::max(y, 0);
  const int right = std::min(x + out.width, display_width_);
  const int bottom = std::min(y + out.height, display_height_);
  if (right <= left || bottom <= top) return out;
  auto target = [&](int display_x, int display_y) {
    return out.pixels.data() +
           ((static_cast<std::size_t>(display_y - y) * out.width) + (display_x - x)) * 4;
  };
  if (box_.width == display_width_ && box_.height == display_height_) {
    const int inside_width = right - left;
    const std::vector<std::uint8_t> rows =
        ReadDrawable(PixelRect{box_.x + left, box_.y + top, inside_width, bottom - top});
    const std::size_t row_bytes = static_cast<std::size_t>(inside_width) * 4;
    for (int row = top; row < bottom; ++row) {
      std::memcpy(target(left, row), rows.data() + (row - top) * row_bytes, row_bytes);
    }
  } else {
    // Shown scaled: each display pixel reads the drawable's pixel under its centre.
    const std::vector<std::uint8_t> rows = ReadDrawable(box_);
    auto source = [](int at, int size, int box_size) {
      return std::min(box_size - 1, static_cast<int>((at + 0.5) * box_size / size));
    };
    for (int row = top; row < bottom; ++row) {
      const int from_row = source(row, display_height_, box_.height);
      for (int column = left; column < right; ++column) {
        const int from_column = source(column, display_width_, box_.width);
        std::memcpy(target(column, row),
                    rows.data() + (static_cast<std::size_t>(from_row) * box_.width + from_column) * 4,
                    4);
      }
    }
  }
  for (int row = top; row < bottom; ++row) {
    std::uint8_t* line = target(left, row);
    for (int i = 3; i < (right - left) * 4; i += 4) line[i] = 255;
  }
  return out;
}

// Rows from the top, of an area in drawable pixels from the top-left corner.
std::vector<std::uint8_t> GlRenderer::ReadDrawable(const PixelRect& area) const {
  const std::size_t row_bytes = static_cast<std::size_t>(area.width) * 4;
  std::vector<std::uint8_t> bottom_up(row_bytes * area.height);
  glReadBuffer(GL_BACK);
  glReadPixels(area.x, drawable_height_ - area.y - area.height, area.width, area.height, GL_RGBA,
               GL_UNSIGNED_BYTE, bottom_up.data());
  std::vector<std::uint8_t> rows(bottom_up.size());
  for (int row = 0; row < area.height; ++row) {
    std::memcpy(rows.data() + row * row_bytes,
                bottom_up.data() + (area.height - 1 - row) * row_bytes, row_bytes);
  }
  return rows;
}

// Unfiltered, so every glyph pixel stays a sharp square at any scale.
void GlRenderer::BuildFontAtlas() {
  Rgba8Image atlas{
      kAtlasWidth, kAtlasHeight,
      std::vector<std::uint8_t>(static_cast<std::size_t>(kAtlasWidth) * kAtlasHeight * 4, 0)};
  auto set_white = [&atlas](int px, int py) {
    std::uint8_t* texel =
        atlas.pixels.data() + (static_cast<std::size_t>(py) * kAtlasWidth + px) * 4;
    texel[0] = texel[1] = texel[2] = texel[3] = 255;
  };
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const std::uint8_t* glyph_rows = GlyphRows(code);
    if (glyph_rows == nullptr) continue;
    const Cell cell = GlyphCell(code);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        if ((glyph_rows[row] & (0x80 >> column)) != 0) set_white(cell.x + column, cell.y + row);
      }
    }
  }
  font_texture_ = CreateTexture(atlas, 0);
}

GlRenderer::TexCoords GlRenderer::GlyphCoords(int code) const {
  const Cell cell = GlyphCell(code);
  const float u0 = static_cast<float>(cell.x) / kAtlasWidth;
  const float v0 = static_cast<float>(cell.y) / kAtlasHeight;
  return TexCoords{u0, v0, u0 + static_cast<float>(kGlyphWidth) / kAtlasWidth,
                   v0 + static_cast<float>(kGlyphHeight) / kAtlasHeight};
}

}  // namespace platform::sdl
