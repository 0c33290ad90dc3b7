// gl_renderer.cpp -- batched OpenGL drawing of images, rectangles, lines and
// text from one atlas texture.
#include "platform/sdl/gl_renderer.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>

#include "platform/font.h"
#include "platform/sdl/gl_calls.h"
#include "platform/image.h"

namespace platform::sdl {

namespace {

// The font's picture: the 96 glyphs in 16 columns and 6 rows of cells, each
// cell a glyph with a transparent border so that scaled or rotated text never
// samples its neighbour.
constexpr int kFontColumns = 16;
// Sixteen columns by six rows gives the 96 cells; each cell adds one transparent texel on every
// side of the glyph, so a glyph's top-left texel sits one texel in from its cell's corner (see
// GlyphCell).
constexpr int kFontRows = 6;
constexpr int kCellWidth = kGlyphWidth + 2;
constexpr int kCellHeight = kGlyphHeight + 2;
constexpr int kFontWidth = kFontColumns * kCellWidth;
constexpr int kFontHeight = kFontRows * kCellHeight;

// The atlas's side, or the largest texture GL makes if that is smaller.
// Holds the game's pictures and the font with room to spare; a larger
// texture costs tens of milliseconds to allocate at start-up.
constexpr int kAtlasSize = 1024;

// Passes the fixed-function matrices, vertex colour and texture coordinates through unchanged, so
// the program draws exactly what the fixed pipeline set up in Init would.
constexpr const char* kVertexProgram = R"(#version 120
varying vec4 colour;
varying vec2 coords;
void main() {
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
  colour = gl_Color;
  coords = gl_MultiTexCoord0.xy;
}
)";

// The batch's filters choose the texels.
constexpr const char* kFragmentProgram = R"(#version 120
uniform sampler2D atlas;
varying vec4 colour;
varying vec2 coords;
void main() {
  gl_FragColor = texture2D(atlas, coords) * colour;
}
)";

// Quads kept before a flush regardless of state changes.
constexpr std::size_t kMaxBatchVertices = 4 * 16384;  // one quad is four

// Clamps to [0, 1] and rounds to the nearest byte: 0.5 gives lround(127.5) = 128, and 1.7 gives
// 255.
std::uint8_t AlphaByte(float alpha) {
  const float clamped = std::clamp(alpha, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::lround(clamped * 255.0f));
}

// Out-of-range colour components are clamped rather than wrapped: 300 gives 255 and -5 gives 0.
std::uint8_t ColourByte(int component) {
  return static_cast<std::uint8_t>(std::clamp(component, 0, 255));
}

// Rounded component * alpha / 255, with both inputs in 0..255: 200 at alpha 128 gives (25600 +
// 127) / 255 = 100, and any component at alpha 255 comes back unchanged.
std::uint8_t TimesAlpha(int component, int alpha) {
  return static_cast<std::uint8_t>((component * alpha + 127) / 255);
}

// Compares all four fields; batching and the scissor cache both rely on an exact match, so two
// clips covering the same pixels must also have equal fields to share a batch.
bool SameClip(const PixelRect& a, const PixelRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// A clip with zero or negative width or height covers no pixel, and Draw then skips the call.
bool Empty(const PixelRect& clip) { return clip.width <= 0 || clip.height <= 0; }

struct Cell {
  int x;
  int y;
};

// The top-left texel of a glyph inside its cell's border.
Cell GlyphCell(int code) {
  // Requires kFirstGlyph <= code <= kLastGlyph, which both callers check. For example, index 17
  // lands in column 1, row 1, giving (kCellWidth + 1, kCellHeight + 1).
  const int index = code - kFirstGlyph;
  return {(index % kFontColumns) * kCellWidth + 1, (index / kFontColumns) * kCellHeight + 1};
}

float Squared(float value) { return value * value; }

// Squared distance, so ImageSampling can compare squared ratios without taking a square root.
float SquaredLength(const Point& from, const Point& to) {
  return Squared(to.x - from.x) + Squared(to.y - from.y);
}

using gl::Load;

// Returns 0 when compilation fails, deleting the shader it made; UseProgram treats 0 as no shader
// and falls back to the fixed pipeline.
GLuint Compile(const GlRenderer::ProgramCalls& gl, GLenum kind, const char* source) {
  const GLuint shader = gl.create_shader(kind);
  gl.shader_source(shader, 1, &source, nullptr);
  gl.compile_shader(shader);
  GLint compiled = GL_FALSE;
  gl.get_shader_iv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  gl.delete_shader(shader);
  return 0;
}

// Filters for a picture with a texture of its own; an unfiltered mipmapped picture picks the
// nearest level and the nearest texel in it.
GLint MinFilter(int flags) {
  const bool filtered = (flags & IMAGE_FILTERED) != 0;
  if ((flags & IMAGE_MIPMAPPED) != 0) {
    return filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  }
  return filtered ? GL_LINEAR : GL_NEAREST;
}

}  // namespace

// Pack and unpack alignment of 1 lets rows of any width be uploaded and read back with no padding
// between them.
void GlRenderer::Init() {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  // GL_MODULATE multiplies each texel by the vertex colour, the same product the fragment program
  // computes.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Textures and vertex colours hold premultiplied alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_BLEND);
  // Scissoring stays on for good; ApplyClip and ClearToBlack move the rectangle rather than
  // toggling the test.
  glEnable(GL_SCISSOR_TEST);
  // The three client arrays are enabled once here; PointArraysAt aims them at vertices_.
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Reserving the full batch keeps vertices_ from reallocating, so PointArraysAt rarely has to
  // re-point GL's arrays.
  vertices_.reserve(kMaxBatchVertices);
  // Set before the textures are made, because CreateTexture returns 0 until ready_ is true.
  ready_ = true;
  // The atlas comes first: UseProgram builds no program without it, and the font and the white
  // texel are meant to land in atlas slots.
  MakeAtlas();
  UseProgram();
  BuildFontAtlas();
  const Rgba8Image white{1, 1, {255, 255, 255, 255}};
  white_texture_ = CreateTexture(white, 0);
}

void GlRenderer::Shutdown() {
  if (!ready_) return;
  vertices_.clear();
  for (const Picture& picture : pictures_) {
    // Atlas pictures share atlas_, which is deleted once below; only pictures with textures of
    // their own are deleted here.
    if (picture.alive && !picture.slot.has_value()) glDeleteTextures(1, &picture.texture);
  }
  pictures_.clear();
  free_pictures_.clear();
  if (atlas_ != 0) glDeleteTextures(1, &atlas_);
  atlas_ = 0;
  // Forgetting the cached filters makes the next MakeAtlas set both filters on its new texture.
  atlas_sampling_.reset();
  if (program_ != 0) {
    gl_.use_program(0);
    gl_.delete_program(program_);
    program_ = 0;
  }
  font_texture_ = 0;
  white_texture_ = 0;
  ready_ = false;
}

// Its levels are made here, from each slot alone (see atlas.h).
void GlRenderer::MakeAtlas() {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  // The atlas side, capped by the largest texture GL reports.
  const int size = std::min(kAtlasSize, static_cast<int>(largest));
  // Drains errors left by earlier calls, so the check after allocation reflects only these calls.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &atlas_);
  glBindTexture(GL_TEXTURE_2D, atlas_);
  bound_texture_ = atlas_;
  atlas_sampling_.reset();
  ApplyAtlasSampling(Sampling::kBilinear);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Caps the level count so the texture is complete with kAtlasLevels levels, each half the
  // previous: at size 1024 they are 1024, 512, 256 and so on.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kAtlasLevels - 1);
  for (int level = 0; level < kAtlasLevels; ++level) {
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, size >> level, size >> level, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
  }
  if (glGetError() != GL_NO_ERROR || size < 64) {  // every picture gets its own texture
    glDeleteTextures(1, &atlas_);
    atlas_ = 0;
    bound_texture_ = 0;
    return;
  }
  // The packer hands out slots within the atlas actually made.
  packer_ = AtlasPacker(size);
}

// Without GLSL the fixed pipeline draws the same.
void GlRenderer::UseProgram() {
  // The GL 2.0 program calls are looked up here, at run time.
  Load(gl_.create_shader, "glCreateShader");
  Load(gl_.shader_source, "glShaderSource");
  Load(gl_.compile_shader, "glCompileShader");
  Load(gl_.get_shader_iv, "glGetShaderiv");
  Load(gl_.delete_shader, "glDeleteShader");
  Load(gl_.create_program, "glCreateProgram");
  Load(gl_.attach_shader, "glAttachShader");
  Load(gl_.link_program, "glLinkProgram");
  Load(gl_.get_program_iv, "glGetProgramiv");
  Load(gl_.use_program, "glUseProgram");
  Load(gl_.delete_program, "glDeleteProgram");
  Load(gl_.get_uniform_location, "glGetUniformLocation");
  Load(gl_.uniform_1i, "glUniform1i");
  // If any call is missing or there is no atlas, program_ stays 0 and drawing uses the fixed
  // pipeline set up in Init.
  if (!gl_.Loaded() || atlas_ == 0) return;
  const GLuint vertex = Compile(gl_, GL_VERTEX_SHADER, kVertexProgram);
  const GLuint fragment = Compile(gl_, GL_FRAGMENT_SHADER, kFragmentProgram);
  if (vertex != 0 && fragment != 0) {
    program_ = gl_.create_program();
    gl_.attach_shader(program_, vertex);
    gl_.attach_shader(program_, fragment);
    gl_.link_program(program_);
    GLint linked = GL_FALSE;
    gl_.get_program_iv(program_, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      gl_.delete_program(program_);
      program_ = 0;
    }
  }
  // Shaders are deleted after linking, whether or not the link succeeded; GL keeps attached
  // shaders alive until their program is deleted.
  if (vertex != 0) gl_.delete_shader(vertex);
  if (fragment != 0) gl_.delete_shader(fragment);
  if (program_ == 0) return;
  gl_.use_program(program_);
  // Points the atlas sampler at texture unit 0, the only unit the renderer binds.
  gl_.uniform_1i(gl_.get_uniform_location(program_, "atlas"), 0);
}

void GlRenderer::SetTarget(int display_width, int display_height, int drawable_width,
                           int drawable_height) {
  // Quads already batched were mapped to the old display and box, so they are drawn before either
  // changes.
  Flush();
  display_width_ = display_width;
  display_height_ = display_height;
  // A zero or negative drawable size falls back to the display's size.
  drawable_width_ = drawable_width > 0 ? drawable_width : display_width;
  drawable_height_ = drawable_height > 0 ? drawable_height : display_height;
  box_ = Letterbox(display_width_, display_height_, drawable_width_, drawable_height_);
  // GL's viewport counts rows from the bottom: with a drawable 800 high and a box at y = 50 that
  // is 700 high, the viewport starts at 800 - 50 - 700 = 50.
  glViewport(box_.x, drawable_height_ - box_.y - box_.height, box_.width, box_.height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Display pixels, y downward; a pixel (x, y) covers [x, x + 1) x [y, y + 1).
  glOrtho(0.0, display_width_, display_height_, 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  // An impossible clip forces the next ApplyClip to issue glScissor, since the box it scales into
  // has changed.
  applied_clip_ = PixelRect{-1, -1, -1, -1};
}

void GlRenderer::Draw(const DrawCall& call) {
  // A window too small to show a pixel of the display shows nothing.
  if (!ready_ || display_width_ <= 0 || display_height_ <= 0 || Empty(box_)) return;
  // The call's clip in display pixels; calls whose clip is empty draw nothing.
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
  // Covers the whole drawable, bars included, in drawable pixels.
  ClearToBlack(PixelRect{0, 0, drawable_width_, drawable_height_});
}

void GlRenderer::FinishFrame() {
  if (!ready_) return;
  // Pending quads are drawn before the bars, and before the empty draw in LeaveUntextured.
  Flush();
  LeaveUntextured();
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

// Mesa's software renderer spends some 20 ms at the swap after a frame
// whose last draw read a texture (measured with bench/draw_bench.cpp); one
// empty draw without texture or program before the swap avoids it.
void GlRenderer::LeaveUntextured() {
  // The quad has zero size and zero colour and alpha, so under premultiplied blending it changes
  // no pixel.
  if (program_ != 0) gl_.use_program(0);
  glDisable(GL_TEXTURE_2D);
  const Vertex nothing{0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, 0};
  vertices_.assign(4, nothing);
  // Clearing the cached pointer makes PointArraysAt set the arrays even when the vector has not
  // moved.
  arrays_at_ = nullptr;
  PointArraysAt(vertices_.data());
  glDrawArrays(GL_QUADS, 0, 4);
  // Leaves vertices_ empty so the next UseBatch starts a new batch.
  vertices_.clear();
  glEnable(GL_TEXTURE_2D);
  if (program_ != 0) gl_.use_program(program_);
}

// The area is given in drawable pixels from the top-left, and glScissor wants rows from the
// bottom. The scissor cache is invalidated because this call overwrites the rectangle.
void GlRenderer::ClearToBlack(const PixelRect& area) {
  applied_clip_ = PixelRect{-1, -1, -1, -1};
  glScissor(area.x, drawable_height_ - area.y - area.height, area.width, area.height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::Clear(const DrawState& state, const PixelRect& clip) {
  // glClear acts at once, so quads batched earlier must reach GL first or they would be drawn over
  // the cleared area.
  Flush();
  ApplyClip(clip);
  glClearColor(static_cast<float>(ColourByte(state.clear_red)) / 255.0f,
               static_cast<float>(ColourByte(state.clear_green)) / 255.0f,
               static_cast<float>(ColourByte(state.clear_blue)) / 255.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

void GlRenderer::DrawImage(const DrawCall& call, const PixelRect& clip) {
  // A null image or a dead or unknown texture draws nothing.
  if (call.image == nullptr) return;
  const Picture* picture = Find(call.image->texture());
  if (picture == nullptr) return;
  const Quad quad = ImageQuad(call, display_width_, display_height_);
  UseBatch(picture->texture, ImageSampling(*picture, quad), clip);
  AddQuad(quad,
          Coords(*picture, 0.0f, 0.0f, static_cast<float>(picture->width),
                 static_cast<float>(picture->height)),
          call.state);
}

// Mipmaps only for a picture drawn smaller than its texels along either
// side on the drawable; drawn larger, GL reads its full size alone under
// either filter, so it joins an open trilinear batch as well.
GlRenderer::SamplingChoice GlRenderer::ImageSampling(const Picture& picture,
                                                     const Quad& quad) const {
  // shown is the drawable pixels per display pixel, taking the smaller axis of the letterbox
  // scale.
  if (!picture.filtered) return {Only(Sampling::kNearest), Sampling::kNearest};
  const float shown = std::min(static_cast<float>(box_.width) / static_cast<float>(display_width_),
                               static_cast<float>(box_.height) / static_cast<float>(display_height_));
  // The squared ratio of on-screen edge length to texel count. For example, a picture 64 wide
  // whose top edge spans 32 display pixels, shown at 2x, gives (32² / 64²) × 2² = 1.0, which
  // counts as magnified.
  const float across = SquaredLength(quad[0], quad[1]) / Squared(static_cast<float>(picture.width));
  const float down = SquaredLength(quad[0], quad[3]) / Squared(static_cast<float>(picture.height));
  const bool magnified = std::min(across, down) * Squared(shown) >= 1.0f;
  if (magnified) {
    return {Only(Sampling::kBilinear) | Only(Sampling::kTrilinear), Sampling::kBilinear};
  }
  // Minified: a picture marked mipmapped gets trilinear filtering, and any other gets bilinear.
  const Sampling sampling = picture.mipmapped ? Sampling::kTrilinear : Sampling::kBilinear;
  return {Only(sampling), sampling};
}

// Rects and lines read the white texel, the same under any filters, so they
// share whatever batch is open.
void GlRenderer::DrawUntextured(const DrawCall& call, const Quad& quad, const PixelRect& clip) {
  const Picture* white = Find(white_texture_);
  if (white == nullptr) return;
  UseBatch(white->texture, {kAnySampling, Sampling::kBilinear}, clip);
  // Coordinates 0.5, 0.5 sample the centre of the single white texel, clear of its edges.
  AddQuad(quad, Coords(*white, 0.5f, 0.5f, 0.5f, 0.5f), call.state);
}

// Unfiltered, so every glyph pixel stays a sharp square at any scale.
void GlRenderer::DrawText(const DrawCall& call, const PixelRect& clip) {
  const Picture* font = Find(font_texture_);
  if (font == nullptr) return;
  UseBatch(font->texture, {Only(Sampling::kNearest), Sampling::kNearest}, clip);
  // Counts only glyphs actually drawn, so a skipped character takes no position along the line.
  int glyph = 0;
  for (const char c : call.text) {
    // Read through unsigned char, so bytes above 127 come out as codes above 127 instead of
    // negative numbers.
    const int code = static_cast<unsigned char>(c);
    if (code < kFirstGlyph || code > kLastGlyph) continue;  // no width, nothing drawn
    const Cell cell = GlyphCell(code);
    const auto x = static_cast<float>(cell.x);
    const auto y = static_cast<float>(cell.y);
    AddQuad(GlyphQuad(call, glyph, display_width_, display_height_),
            Coords(*font, x, y, x + kGlyphWidth, y + kGlyphHeight), call.state);
    ++glyph;
  }
}

void GlRenderer::UseBatch(GLuint texture, SamplingChoice sampling, const PixelRect& clip) {
  // A quad joins the open batch only if the batch is non-empty, has the same texture and clip, has
  // a sampling the quad accepts, and has room for four more vertices. A magnified picture, for
  // instance, joins an open trilinear batch, while a minified mipmapped one cannot join a bilinear
  // batch.
  const bool joins = !vertices_.empty() && batch_.texture == texture &&
                     (sampling.accepted & Only(batch_.sampling)) != 0 &&
                     SameClip(batch_.clip, clip) && vertices_.size() + 4 <= kMaxBatchVertices;
  if (joins) return;
  Flush();
  // A new batch opens with the quad's preferred sampling; Flush applies that sampling only when
  // the batch's texture is the atlas.
  batch_ = BatchKey{texture, sampling.preferred, clip};
}

void GlRenderer::AddQuad(const Quad& quad, const TexCoords& uv, const DrawState& state) {
  // Solid drawing ignores the alpha set; the picture's own still blends its
  // edges and leaves its transparent texels out.
  const std::uint8_t a = state.blend == BLEND_ALPHA ? AlphaByte(state.alpha) : 255;
  const std::uint8_t r = TimesAlpha(ColourByte(state.red), a);
  const std::uint8_t g = TimesAlpha(ColourByte(state.green), a);
  const std::uint8_t b = TimesAlpha(ColourByte(state.blue), a);
  // Corners go in the order top-left, top-right, bottom-right, bottom-left, as GL_QUADS expects,
  // and each takes the matching corner of the texture rectangle.
  const Vertex top_left{quad[0].x, quad[0].y, uv.u0, uv.v0, r, g, b, a};
  const Vertex top_right{quad[1].x, quad[1].y, uv.u1, uv.v0, r, g, b, a};
  const Vertex bottom_right{quad[2].x, quad[2].y, uv.u1, uv.v1, r, g, b, a};
  const Vertex bottom_left{quad[3].x, quad[3].y, uv.u0, uv.v1, r, g, b, a};
  vertices_.insert(vertices_.end(), {top_left, top_right, bottom_right, bottom_left});
}

void GlRenderer::Flush() {
  if (vertices_.empty()) return;
  // GL state is applied only when a batch is drawn, and each Apply call skips what is already set.
  ApplyTexture(batch_.texture);
  if (batch_.texture == atlas_) ApplyAtlasSampling(batch_.sampling);
  ApplyClip(batch_.clip);
  PointArraysAt(vertices_.data());
  glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(vertices_.size()));
  vertices_.clear();
}

// Pointed again only when the vector moved.
void GlRenderer::PointArraysAt(const Vertex* vertices) {
  // Pointing the arrays again is skipped when the data has not moved, since vertices_ is reserved
  // to a full batch.
  if (arrays_at_ == vertices) return;
  arrays_at_ = vertices;
  const GLsizei stride = sizeof(Vertex);
  glVertexPointer(2, GL_FLOAT, stride, &vertices->x);
  glTexCoordPointer(2, GL_FLOAT, stride, &vertices->u);
  glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices->r);
}

void GlRenderer::ApplyTexture(GLuint texture) {
  if (bound_texture_ == texture) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  bound_texture_ = texture;
}

// With the atlas bound; sets only the filters that change.
void GlRenderer::ApplyAtlasSampling(Sampling sampling) {
  // A nullopt cache sets both filters. Going from bilinear to trilinear changes only the min
  // filter, since both use GL_LINEAR for magnification.
  if (atlas_sampling_ == sampling) return;
  const std::optional<Sampling> before = atlas_sampling_;
  atlas_sampling_ = sampling;
  if (!before.has_value() || AtlasMinFilter(*before) != AtlasMinFilter(sampling)) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, AtlasMinFilter(sampling));
  }
  if (!before.has_value() || AtlasMagFilter(*before) != AtlasMagFilter(sampling)) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, AtlasMagFilter(sampling));
  }
}

GLint GlRenderer::AtlasMagFilter(Sampling sampling) {
  return sampling == Sampling::kNearest ? GL_NEAREST : GL_LINEAR;
}

GLint GlRenderer::AtlasMinFilter(Sampling sampling) {
  return sampling == Sampling::kTrilinear ? GL_LINEAR_MIPMAP_LINEAR : AtlasMagFilter(sampling);
}

// The clip in display pixels is scaled into the box. For a display 320 wide shown 640 wide at x =
// 0, a clip at x = 10 that is 100 wide spans drawable columns 20–219. Each edge is rounded on its
// own, so clips that share an edge in display pixels also share it on the drawable.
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
  // Returns 0, never a valid id, when not ready, for an empty image, or when there are fewer than
  // width × height × 4 bytes.
  if (!ready_ || image.width <= 0 || image.height <= 0) return 0;
  if (image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 4) return 0;
  Flush();  // quads waiting may read a slot given back and now filled again
  Picture picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.filtered = (flags & IMAGE_FILTERED) != 0;
  picture.mipmapped = (flags & IMAGE_MIPMAPPED) != 0;
  // The atlas is tried first; a texture of its own is the fallback, and 0 is returned if both
  // fail.
  if (!PlaceInAtlas(image, picture) && !MakeOwnTexture(image, flags, picture)) return 0;
  picture.alive = true;
  // Freed ids are reused, most recently freed first, before the table grows. Ids start at 1, and
  // id n is pictures_[n - 1].
  if (!free_pictures_.empty()) {
    const TextureId id = free_pictures_.back();
    free_pictures_.pop_back();
    pictures_[id - 1] = picture;
    return id;
  }
  pictures_.push_back(picture);
  return static_cast<TextureId>(pictures_.size());
}

bool GlRenderer::PlaceInAtlas(const Rgba8Image& image, Picture& picture) {
  if (atlas_ == 0) return false;
  const std::optional<AtlasSlot> slot = packer_.Place(image.width, image.height);
  if (!slot.has_value()) return false;
  // Each level is uploaded at the slot's position shifted down by the level: a slot at x = 64
  // starts at x = 32 in level 1.
  const std::vector<Rgba8Image> levels = SlotLevels(image, *slot);
  ApplyTexture(atlas_);
  for (int level = 0; level < kAtlasLevels; ++level) {
    const Rgba8Image& texels = levels[static_cast<std::size_t>(level)];
    glTexSubImage2D(GL_TEXTURE_2D, level, slot->x >> level, slot->y >> level, texels.width,
                    texels.height, GL_RGBA, GL_UNSIGNED_BYTE, texels.pixels.data());
  }
  const auto size = static_cast<float>(packer_.size());
  picture.texture = atlas_;
  picture.slot = slot;
  // The gutter is skipped, so coordinates address the picture's own texels; Coords divides by the
  // atlas side.
  picture.left = static_cast<float>(slot->x + kAtlasGutter);
  picture.top = static_cast<float>(slot->y + kAtlasGutter);
  picture.texture_width = size;
  picture.texture_height = size;
  return true;
}

// A picture too large for what is left of the atlas.
bool GlRenderer::MakeOwnTexture(const Rgba8Image& image, int flags, Picture& picture) {
  // Drains stale errors, so the check after upload reflects only this texture.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  ApplyTexture(name);
  const GLint mag = (flags & IMAGE_FILTERED) != 0 ? GL_LINEAR : GL_NEAREST;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, MinFilter(flags));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Set before the upload, so GL builds the levels from the uploaded pixels.
  if ((flags & IMAGE_MIPMAPPED) != 0) {
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
  }
  const Rgba8Image premultiplied = Premultiplied(image);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               premultiplied.pixels.data());
  if (glGetError() != GL_NO_ERROR) {  // too large, or out of memory
    glDeleteTextures(1, &name);
    // The deleted name was bound by ApplyTexture above, so the cache is reset to force the next
    // bind.
    bound_texture_ = 0;
    return false;
  }
  picture.texture = name;
  picture.texture_width = static_cast<float>(image.width);
  picture.texture_height = static_cast<float>(image.height);
  return true;
}

void GlRenderer::DestroyTexture(TextureId texture) {
  // Unknown or dead ids and the font and white textures are ignored; those two stay until
  // Shutdown.
  if (Find(texture) == nullptr || texture == font_texture_ || texture == white_texture_) return;
  Picture* picture = &pictures_[texture - 1];
  if (picture->slot.has_value()) {
    // Slots go back to the packer without a flush; CreateTexture flushes before a slot can be
    // filled again.
    packer_.Free(*picture->slot);
  } else {
    // A pending batch that reads this texture is drawn before the texture is deleted.
    if (batch_.texture == picture->texture) Flush();
    if (bound_texture_ == picture->texture) bound_texture_ = 0;
    glDeleteTextures(1, &picture->texture);
  }
  *picture = Picture{};
  free_pictures_.push_back(texture);
}

const GlRenderer::Picture* GlRenderer::Find(TextureId texture) const {
  // Valid ids run from 1 to pictures_.size(); 0 and anything past the table give nullptr.
  if (!ready_ || texture == 0 || texture > pictures_.size()) return nullptr;
  const Picture& picture = pictures_[texture - 1];
  return picture.alive ? &picture : nullptr;
}

// Picture texels (x0, y0) to (x1, y1) as texture coordinates.
GlRenderer::TexCoords GlRenderer::Coords(const Picture& picture, float x0, float y0, float x1,
                                         float y1) {
  // Texel positions are offset by the picture's place in its texture and normalised: for a picture
  // at left 10 in a 1024 atlas, x0 = 0 maps to u = 10 / 1024.
  return {(picture.left + x0) / picture.texture_width, (picture.top + y0) / picture.texture_height,
          (picture.left + x1) / picture.texture_width, (picture.top + y1) / picture.texture_height};
}

void GlRenderer::BuildFontAtlas() {
  Rgba8Image atlas{
      kFontWidth, kFontHeight,
      std::vector<std::uint8_t>(static_cast<std::size_t>(kFontWidth) * kFontHeight * 4, 0)};
  // Opaque white texels are already premultiplied, and every other texel stays transparent black.
  auto set_white = [&atlas](int px, int py) {
    std::uint8_t* texel =
        atlas.pixels.data() + (static_cast<std::size_t>(py) * kFontWidth + px) * 4;
    texel[0] = texel[1] = texel[2] = texel[3] = 255;
  };
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    const std::uint8_t* glyph_rows = GlyphRows(code);
    // A code without rows keeps its cell empty.
    if (glyph_rows == nullptr) continue;
    const Cell cell = GlyphCell(code);
    for (int row = 0; row < kGlyphHeight; ++row) {
      for (int column = 0; column < kGlyphWidth; ++column) {
        // Each row is one byte, with its top bit as the leftmost column: column 0 tests 0x80 and
        // column 3 tests 0x10.
        if ((glyph_rows[row] & (0x80 >> column)) != 0) set_white(cell.x + column, cell.y + row);
      }
    }
  }
  // Flags 0 make the font unfiltered and unmipmapped, matching the nearest-only sampling DrawText
  // asks for.
  font_texture_ = CreateTexture(atlas, 0);
}

}  // namespace platform::sdl
