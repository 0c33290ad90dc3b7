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
  // size of the drawable it is shown on.
  void SetTarget(int display_width, int display_height, int drawable_width, int drawable_height);

  void Draw(const DrawCall& call);
  // Clears the whole display to black.
  void ClearAll();
  // Sends the pending quads to GL.
  void Flush();

  TextureId CreateTexture(const Rgba8Image& image, int flags);
  void DestroyTexture(TextureId texture);

  // Display pixels from the top-left corner; black and opaque beyond the edge.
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
  bool ready_ = false;
};

}  // namespace platform::sdl
