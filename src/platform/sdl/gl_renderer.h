// gl_renderer.h -- draws the platform's draw calls with OpenGL 2.1 (fixed
// pipeline, client vertex arrays), batching consecutive quads that share a
// texture (or none) and a clipping rectangle into one glDrawArrays. Colours
// are blended with premultiplied alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "../backend.h"
#include "../geometry.h"

namespace platform::sdl {

class GlRenderer {
 public:
  // Needs the GL context current. Builds the font atlas.
  void Init();
  // Frees the GL objects it made; the context must still be current.
  void Shutdown();
  bool ready() const { return ready_; }

  // The display's size in pixels (what draw calls are mapped to) and the
  // size of the drawable it is shown on, letterboxed when the shapes differ.
  void SetTarget(int display_width, int display_height, int drawable_width, int drawable_height);

  void Draw(const DrawCall& call);
  // Clears the whole drawable to black.
  void ClearAll();
  // Sends the pending quads to GL.
  void Flush();
  // Before a swap: flushes, and blackens the bars around a letterboxed display.
  void FinishFrame();

  TextureId CreateTexture(const Rgba8Image& image, int flags);
  void DestroyTexture(TextureId texture);

  // Display pixels from the top-left corner; black and opaque beyond the edge.
  // Of a display shown scaled, the pixels shown nearest each one.
  Rgba8Image ReadBack(int x, int y, int width, int height);

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
  };
  struct TexCoords {
    float u0, v0, u1, v1;
  };
  struct BatchKey {
    TextureId texture = 0;
    PixelRect clip;
  };

  void Clear(const DrawState& state, const PixelRect& clip);
  void DrawImage(const DrawCall& call, const PixelRect& clip);
  void DrawUntextured(const DrawCall& call, const Quad& quad, const PixelRect& clip);
  void DrawText(const DrawCall& call, const PixelRect& clip);
  void UseBatch(TextureId texture, const PixelRect& clip);
  void AddQuad(const Quad& quad, const TexCoords& uv, const DrawState& state);
  void ApplyTexture(TextureId texture);
  void ApplyClip(const PixelRect& clip);
  void ClearToBlack(const PixelRect& area);  // in drawable pixels
  std::vector<std::uint8_t> ReadDrawable(const PixelRect& area) const;
  void BuildFontAtlas();
  TexCoords GlyphCoords(int code) const;

  std::vector<Vertex> vertices_;
  BatchKey batch_;
  // GL state as last set, to skip redundant calls.
  TextureId bound_texture_ = 0;
  bool texturing_ = true;
  PixelRect applied_clip_{-1, -1, -1, -1};
  const Vertex* arrays_at_ = nullptr;  // where GL's vertex arrays point
  TextureId font_texture_ = 0;
  int display_width_ = 0;
  int display_height_ = 0;
  int drawable_width_ = 0;
  int drawable_height_ = 0;
  PixelRect box_;  // where the display is shown in the drawable
  bool ready_ = false;
};

}  // namespace platform::sdl
