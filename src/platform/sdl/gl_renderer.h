// gl_renderer.h -- draws the platform's draw calls with OpenGL 2.1 (client
// vertex arrays, a small GLSL program), from one atlas texture that holds
// every picture, the font and a white texel for rects and lines: quads are
// batched until the clipping rectangle or the atlas's filters change, and
// each batch sets the filters its quads need, so that only pictures drawn
// smaller than their texels pay for mipmap filtering. Colours are blended
// with premultiplied alpha.
#pragma once

#include <SDL_opengl.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "../atlas.h"
#include "../backend.h"
#include "../geometry.h"
#include "back_buffer_reader.h"

namespace platform::sdl {

class GlRenderer {
 public:
  // Needs the GL context current. Makes the atlas and the font.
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

  // A slot in the atlas, or a texture of its own when the atlas is full.
  TextureId CreateTexture(const Rgba8Image& image, int flags);
  void DestroyTexture(TextureId texture);

  // Where the display is shown in the drawable, for reading it back.
  ShownDisplay Shown() const { return {display_width_, display_height_, drawable_height_, box_}; }

  // The GL 2.0 calls for the program, looked up at Init.
  struct ProgramCalls {
    PFNGLCREATESHADERPROC create_shader = nullptr;
    PFNGLSHADERSOURCEPROC shader_source = nullptr;
    PFNGLCOMPILESHADERPROC compile_shader = nullptr;
    PFNGLGETSHADERIVPROC get_shader_iv = nullptr;
    PFNGLDELETESHADERPROC delete_shader = nullptr;
    PFNGLCREATEPROGRAMPROC create_program = nullptr;
    PFNGLATTACHSHADERPROC attach_shader = nullptr;
    PFNGLLINKPROGRAMPROC link_program = nullptr;
    PFNGLGETPROGRAMIVPROC get_program_iv = nullptr;
    PFNGLUSEPROGRAMPROC use_program = nullptr;
    PFNGLDELETEPROGRAMPROC delete_program = nullptr;
    PFNGLGETUNIFORMLOCATIONPROC get_uniform_location = nullptr;
    PFNGLUNIFORM1IPROC uniform_1i = nullptr;
    bool Loaded() const {
      return create_shader && shader_source && compile_shader && get_shader_iv && delete_shader &&
             create_program && attach_shader && link_program && get_program_iv && use_program &&
             delete_program && get_uniform_location && uniform_1i;
    }
  };

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
  };
  struct TexCoords {
    float u0, v0, u1, v1;
  };
  // How a batch reads the atlas: its min and mag filters.
  enum class Sampling : std::uint8_t { kNearest, kBilinear, kTrilinear };
  // A set of samplings, one bit each: those that give a quad its pixels.
  using Samplings = std::uint8_t;
  static constexpr Samplings Only(Sampling sampling) {
    return static_cast<Samplings>(1U << static_cast<unsigned>(sampling));
  }
  static constexpr Samplings kAnySampling = 0b111;
  // The samplings a quad accepts, and the one a new batch opens with.
  struct SamplingChoice {
    Samplings accepted;
    Sampling preferred;
  };
  struct BatchKey {
    GLuint texture = 0;
    Sampling sampling = Sampling::kBilinear;
    PixelRect clip;
  };
  // What a TextureId names: where its texels are and how they are sampled.
  struct Picture {
    bool alive = false;
    GLuint texture = 0;  // the atlas, or its own
    std::optional<AtlasSlot> slot;  // in the atlas
    float left = 0.0f;  // its top-left texel in the texture
    float top = 0.0f;
    float texture_width = 1.0f;
    float texture_height = 1.0f;
    bool filtered = false;
    bool mipmapped = false;
    int width = 0;
    int height = 0;
  };

  void MakeAtlas();
  void UseProgram();
  bool PlaceInAtlas(const Rgba8Image& image, Picture& picture);
  bool MakeOwnTexture(const Rgba8Image& image, int flags, Picture& picture);
  const Picture* Find(TextureId texture) const;
  static TexCoords Coords(const Picture& picture, float x0, float y0, float x1, float y1);
  SamplingChoice ImageSampling(const Picture& picture, const Quad& quad) const;
  void Clear(const DrawState& state, const PixelRect& clip);
  void DrawImage(const DrawCall& call, const PixelRect& clip);
  void DrawUntextured(const DrawCall& call, const Quad& quad, const PixelRect& clip);
  void DrawText(const DrawCall& call, const PixelRect& clip);
  void UseBatch(GLuint texture, SamplingChoice sampling, const PixelRect& clip);
  void AddQuad(const Quad& quad, const TexCoords& uv, const DrawState& state);
  void PointArraysAt(const Vertex* vertices);
  void ApplyTexture(GLuint texture);
  void ApplyAtlasSampling(Sampling sampling);
  static GLint AtlasMinFilter(Sampling sampling);
  static GLint AtlasMagFilter(Sampling sampling);
  void LeaveUntextured();
  void ApplyClip(const PixelRect& clip);
  void ClearToBlack(const PixelRect& area);  // in drawable pixels
  void BuildFontAtlas();

  std::vector<Vertex> vertices_;
  BatchKey batch_;
  std::vector<Picture> pictures_;  // TextureId n is pictures_[n - 1]
  std::vector<TextureId> free_pictures_;
  AtlasPacker packer_{0};
  GLuint atlas_ = 0;
  ProgramCalls gl_;
  GLuint program_ = 0;
  // GL state as last set, to skip redundant calls.
  GLuint bound_texture_ = 0;
  std::optional<Sampling> atlas_sampling_;
  PixelRect applied_clip_{-1, -1, -1, -1};
  const Vertex* arrays_at_ = nullptr;  // where GL's vertex arrays point
  TextureId font_texture_ = 0;
  TextureId white_texture_ = 0;
  int display_width_ = 0;
  int display_height_ = 0;
  int drawable_width_ = 0;
  int drawable_height_ = 0;
  PixelRect box_;  // where the display is shown in the drawable
  bool ready_ = false;
};

}  // namespace platform::sdl
