// draw_bench.cpp -- the cost of a frame of 2000 tinted, rotated, scaled
// images and 2000 rects through the real backend's batching, and of the same
// frame through SDL2's own renderer. Needs an X server (DISPLAY).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "embedded_files.h"
#include "platform/backend.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kImages = 2000;
constexpr int kRects = 2000;

struct Sprite {
  float x, y, rotation, scale;
  int red, green, blue;
};

struct Box {
  float x, y, width, height;
  int red, green, blue;
};

struct Scene {
  std::vector<Sprite> sprites;
  std::vector<Box> boxes;
};

// Game-sized shapes (images 13 to 51 pixels wide, rects up to 20), or tiny
// ones (a pixel or two), where filling pixels costs next to nothing and the
// cost of handing the draws to GL shows.
Scene MakeScene(float size) {
  SeedRandom(1234);
  Scene s;
  for (int i = 0; i < kImages; ++i) {
    s.sprites.push_back(Sprite{RandomFloat(0, kWidth), RandomFloat(0, kHeight),
                               RandomFloat(0, 360), RandomFloat(0.05f, 0.2f) * size,
                               RandomInt(64, 255), RandomInt(64, 255), RandomInt(64, 255)});
  }
  for (int i = 0; i < kRects; ++i) {
    s.boxes.push_back(Box{RandomFloat(0, kWidth), RandomFloat(0, kHeight),
                          RandomFloat(2, 20) * size, RandomFloat(2, 20) * size,
                          RandomInt(0, 255), RandomInt(0, 255), RandomInt(0, 255)});
  }
  return s;
}

enum Arrangement : int64_t { kImagesThenRects = 0, kInterleaved = 1 };
enum Size : int64_t { kGameSized = 0, kTiny = 1 };

const Scene& TheScene(int64_t size) {
  static const Scene game_sized = MakeScene(1.0f);
  static const Scene tiny = MakeScene(0.08f);
  return size == kTiny ? tiny : game_sized;
}

// The real backend, once for the program; false without an X server.
bool StartBackend() {
  static const bool started = [] {
    if (std::getenv("DISPLAY") == nullptr) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    platform::UseBackend(platform::MakeSdlBackend());
    for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
      RegisterIncbin(kEmbeddedPictures[i].name, kEmbeddedPictures[i].data,
                     kEmbeddedPictures[i].size);
    }
    return true;
  }();
  return started;
}

ImageRef BlockImage() {
  static const ImageRef block = [] {
    SetMaskColor(255, 0, 255);
    SetAutoCentreHandle(true);
    return LoadImage("incbin::gfx/block.png", IMAGE_MASKED | IMAGE_FILTERED);
  }();
  return block;
}

void DrawSprite(const ImageRef& image, const Sprite& s) {
  SetColor(s.red, s.green, s.blue);
  SetRotation(s.rotation);
  SetScale(s.scale, s.scale);
  DrawImage(image, s.x, s.y);
}

void DrawBox(const Box& b) {
  SetColor(b.red, b.green, b.blue);
  DrawRect(b.x, b.y, b.width, b.height);
}

// Images then rects (interleaved = false: two batches a frame), or each image
// followed by a rect (a texture change at every draw: the worst case).
void BM_Platform(benchmark::State& state) {
  const bool interleaved = state.range(0) == kInterleaved;
  if (!StartBackend()) {
    state.SkipWithError("no X server (DISPLAY) to open a window on");
    return;
  }
  // Opened for each run: the SDL renderer's runs take the GL context away.
  OpenDisplay(kWidth, kHeight, 0, 60, 0);
  const Scene& scene = TheScene(state.range(1));
  const ImageRef image = BlockImage();
  SetBlend(BLEND_ALPHA);
  SetAlpha(0.8f);
  for (auto _ : state) {
    SetClearColor(20, 30, 40);
    Cls();
    SetHandle(0.0f, 0.0f);
    if (interleaved) {
      for (int i = 0; i < kImages; ++i) {
        DrawSprite(image, scene.sprites[i]);
        SetRotation(0.0f);
        SetScale(1.0f, 1.0f);
        DrawBox(scene.boxes[i]);
      }
    } else {
      for (const Sprite& s : scene.sprites) DrawSprite(image, s);
      SetRotation(0.0f);
      SetScale(1.0f, 1.0f);
      for (const Box& b : scene.boxes) DrawBox(b);
    }
    Flip(0);
  }
  state.SetItemsProcessed(state.iterations() * (kImages + kRects));
  CloseDisplay();
}


// The same frame through SDL_Renderer (its OpenGL driver, which batches too).
void BM_SdlRenderer(benchmark::State& state) {
  const bool interleaved = state.range(0) == kInterleaved;
  if (!StartBackend()) {
    state.SkipWithError("no X server (DISPLAY) to open a window on");
    return;
  }
  const platform::Rgba8Image& pixels = BlockImage()->pixels();
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Window* window = SDL_CreateWindow("SDL renderer bench", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, kWidth, kHeight, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (renderer == nullptr) {
    state.SkipWithError(SDL_GetError());
    if (window != nullptr) SDL_DestroyWindow(window);
    return;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STATIC, pixels.width, pixels.height);
  SDL_UpdateTexture(texture, nullptr, pixels.pixels.data(), pixels.width * 4);
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureAlphaMod(texture, 204);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  const Scene& scene = TheScene(state.range(1));
  const auto w = static_cast<float>(pixels.width);
  const auto h = static_cast<float>(pixels.height);
  auto draw_sprite = [&](const Sprite& s) {
    SDL_SetTextureColorMod(texture, static_cast<Uint8>(s.red), static_cast<Uint8>(s.green),
                           static_cast<Uint8>(s.blue));
    const SDL_FRect target{s.x - w * s.scale / 2, s.y - h * s.scale / 2, w * s.scale,
                           h * s.scale};
    SDL_RenderCopyExF(renderer, texture, nullptr, &target, s.rotation, nullptr, SDL_FLIP_NONE);
  };
  auto draw_box = [&](const Box& b) {
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(b.red), static_cast<Uint8>(b.green),
                           static_cast<Uint8>(b.blue), 204);
    const SDL_FRect rect{b.x, b.y, b.width, b.height};
    SDL_RenderFillRectF(renderer, &rect);
  };
  for (auto _ : state) {
    SDL_SetRenderDrawColor(renderer, 20, 30, 40, 255);
    SDL_RenderClear(renderer);
    if (interleaved) {
      for (int i = 0; i < kImages; ++i) {
        draw_sprite(scene.sprites[i]);
        draw_box(scene.boxes[i]);
      }
    } else {
      for (const Sprite& s : scene.sprites) draw_sprite(s);
      for (const Box& b : scene.boxes) draw_box(b);
    }
    SDL_RenderPresent(renderer);
    SDL_PumpEvents();
  }
  state.SetItemsProcessed(state.iterations() * (kImages + kRects));
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

// Arguments: arrangement (0 images then rects, 1 interleaved), size (0 game
// sized, 1 tiny). The platform's runs come first: each SDL renderer run
// leaves its own GL context current (the platform's OpenDisplay takes its own back).
BENCHMARK(BM_Platform)
    ->ArgsProduct({{kImagesThenRects, kInterleaved}, {kGameSized, kTiny}})
    ->ArgNames({"interleaved", "tiny"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlRenderer)
    ->ArgsProduct({{kImagesThenRects, kInterleaved}, {kGameSized, kTiny}})
    ->ArgNames({"interleaved", "tiny"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
