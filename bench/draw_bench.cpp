// draw_bench.cpp -- the cost of a frame of 2000 tinted, rotated, scaled
// images and 2000 rects through the real backend's batching, and of the same
// frame through SDL2's own renderer and, when built with it, SFML's sprites
// and shapes and one SFML vertex array. Every side draws warm-up frames
// first and then a fixed number of timed ones; the CPU time is the whole
// process's (the driver's rasteriser threads included). Needs an X server
// (DISPLAY).
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#if defined(TUMBLEX_HAVE_SFML)
#include <SFML/Graphics.hpp>
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "game/startup.h"
#include "platform/backend.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kImages = 2000;
constexpr int kRects = 2000;
// A new window's first frames compile the driver's shader variants (up to
// some 800 ms a frame); by the fourth they cost what every later one does.
constexpr int kWarmUpFrames = 20;
constexpr int kTimedFrames = 100;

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

// glibc adjusts the sizes at which it maps blocks of their own and hands
// free heap back to the system as the program runs, so the driver's
// per-frame buffers could fault in fresh pages every frame in one run and
// never in the next; fixed thresholds keep every run alike.
void HoldHeapSteady() {
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

// The real backend, once for the program; false without an X server.
bool StartBackend() {
  static const bool started = [] {
    HoldHeapSteady();
    if (std::getenv("DISPLAY") == nullptr) return false;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    platform::UseBackend(platform::MakeSdlBackend());
    RegisterPictures();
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

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The warm-up frames, then the timed ones; the drawing thread's own CPU
// time beside the process's.
template <typename DrawFrame>
void TimeFrames(benchmark::State& state, DrawFrame draw_frame) {
  for (int i = 0; i < kWarmUpFrames; ++i) draw_frame();
  const double thread_before = ThreadCpuSeconds();
  for (auto _ : state) draw_frame();
  state.counters["main_thread_cpu_ms"] = benchmark::Counter(
      (ThreadCpuSeconds() - thread_before) * 1e3, benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * (kImages + kRects));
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
  TimeFrames(state, [&] {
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
  });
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
  TimeFrames(state, [&] {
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
  });
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}

#if defined(TUMBLEX_HAVE_SFML)

// The same frame through SFML: straight alpha, as SFML blends.
class SfmlFrame {
 public:
  SfmlFrame() : window_(sf::VideoMode(kWidth, kHeight), "SFML bench", sf::Style::Titlebar) {
    window_.setVerticalSyncEnabled(false);
    const platform::Rgba8Image& pixels = BlockImage()->pixels();
    // The block, and below it a white strip for the vertex array's rects.
    sf::Image image;
    image.create(static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height + 8),
                 sf::Color::White);
    for (int y = 0; y < pixels.height; ++y) {
      for (int x = 0; x < pixels.width; ++x) {
        const std::uint8_t* p =
            pixels.pixels.data() + (static_cast<std::size_t>(y) * pixels.width + x) * 4;
        image.setPixel(static_cast<unsigned>(x), static_cast<unsigned>(y),
                       sf::Color(p[0], p[1], p[2], p[3]));
      }
    }
    texture_.loadFromImage(image);
    texture_.setSmooth(true);
    width_ = static_cast<float>(pixels.width);
    height_ = static_cast<float>(pixels.height);
  }

  void Clear() { window_.clear(sf::Color(20, 30, 40)); }
  void Show() {
    window_.display();
    sf::Event event;
    while (window_.pollEvent(event)) {
    }
  }

  void DrawSprite(const Sprite& s) {
    sf::Sprite sprite(texture_, sf::IntRect(0, 0, static_cast<int>(width_), static_cast<int>(height_)));
    sprite.setOrigin(width_ / 2, height_ / 2);
    sprite.setPosition(s.x, s.y);
    sprite.setRotation(s.rotation);
    sprite.setScale(s.scale, s.scale);
    sprite.setColor(Colour(s.red, s.green, s.blue));
    window_.draw(sprite);
  }
  void DrawBox(const Box& b) {
    sf::RectangleShape shape(sf::Vector2f(b.width, b.height));
    shape.setPosition(b.x, b.y);
    shape.setFillColor(Colour(b.red, b.green, b.blue));
    window_.draw(shape);
  }

  // The same as quads of one vertex array, drawn at once.
  void AddSprite(const Sprite& s) {
    const double radians = s.rotation * std::numbers::pi / 180.0;
    const auto c = static_cast<float>(std::cos(radians) * s.scale);
    const auto n = static_cast<float>(std::sin(radians) * s.scale);
    const sf::Color colour = Colour(s.red, s.green, s.blue);
    const float hw = width_ / 2;
    const float hh = height_ / 2;
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const float texels[4][2] = {{0, 0}, {width_, 0}, {width_, height_}, {0, height_}};
    for (int i = 0; i < 4; ++i) {
      const float x = corners[i][0];
      const float y = corners[i][1];
      vertices_.append(sf::Vertex(sf::Vector2f(s.x + x * c - y * n, s.y + x * n + y * c), colour,
                                  sf::Vector2f(texels[i][0], texels[i][1])));
    }
  }
  void AddBox(const Box& b) {
    const sf::Color colour = Colour(b.red, b.green, b.blue);
    const sf::Vector2f white(width_ / 2, height_ + 4);
    vertices_.append(sf::Vertex(sf::Vector2f(b.x, b.y), colour, white));
    vertices_.append(sf::Vertex(sf::Vector2f(b.x + b.width, b.y), colour, white));
    vertices_.append(sf::Vertex(sf::Vector2f(b.x + b.width, b.y + b.height), colour, white));
    vertices_.append(sf::Vertex(sf::Vector2f(b.x, b.y + b.height), colour, white));
  }
  void DrawVertices() {
    window_.draw(vertices_, sf::RenderStates(&texture_));
    vertices_.clear();
  }

 private:
  static sf::Color Colour(int red, int green, int blue) {
    return sf::Color(static_cast<sf::Uint8>(red), static_cast<sf::Uint8>(green),
                     static_cast<sf::Uint8>(blue), 204);
  }

  sf::RenderWindow window_;
  sf::Texture texture_;
  sf::VertexArray vertices_{sf::Quads};
  float width_ = 0.0f;
  float height_ = 0.0f;
};

enum SfmlWay : int64_t { kSprites = 0, kOneVertexArray = 1 };

void BM_Sfml(benchmark::State& state) {
  const bool interleaved = state.range(0) == kInterleaved;
  const bool one_array = state.range(2) == kOneVertexArray;
  if (!StartBackend()) {
    state.SkipWithError("no X server (DISPLAY) to open a window on");
    return;
  }
  const Scene& scene = TheScene(state.range(1));
  SfmlFrame frame;
  TimeFrames(state, [&] {
    frame.Clear();
    if (one_array) {
      for (int i = 0; i < kImages && interleaved; ++i) {
        frame.AddSprite(scene.sprites[i]);
        frame.AddBox(scene.boxes[i]);
      }
      for (int i = 0; i < kImages && !interleaved; ++i) frame.AddSprite(scene.sprites[i]);
      for (int i = 0; i < kRects && !interleaved; ++i) frame.AddBox(scene.boxes[i]);
      frame.DrawVertices();
    } else if (interleaved) {
      for (int i = 0; i < kImages; ++i) {
        frame.DrawSprite(scene.sprites[i]);
        frame.DrawBox(scene.boxes[i]);
      }
    } else {
      for (const Sprite& s : scene.sprites) frame.DrawSprite(s);
      for (const Box& b : scene.boxes) frame.DrawBox(b);
    }
    frame.Show();
  });
}

#endif  // TUMBLEX_HAVE_SFML

// Wall time and the process's CPU time a frame, over the same frames on every side.
void Framed(benchmark::internal::Benchmark* bench) {
  bench->Iterations(kTimedFrames)->UseRealTime()->MeasureProcessCPUTime()->Unit(
      benchmark::kMillisecond);
}

// Arguments: arrangement (0 images then rects, 1 interleaved), size (0 game
// sized, 1 tiny), and for SFML the way (0 sprites and shapes, 1 one vertex
// array). The sides may run in any order (--benchmark_enable_random_interleaving):
// each SDL renderer or SFML run leaves its own GL context current, and the
// platform's OpenDisplay takes its own back.
BENCHMARK(BM_Platform)
    ->ArgsProduct({{kImagesThenRects, kInterleaved}, {kGameSized, kTiny}})
    ->ArgNames({"interleaved", "tiny"})
    ->Apply(Framed);
BENCHMARK(BM_SdlRenderer)
    ->ArgsProduct({{kImagesThenRects, kInterleaved}, {kGameSized, kTiny}})
    ->ArgNames({"interleaved", "tiny"})
    ->Apply(Framed);
#if defined(TUMBLEX_HAVE_SFML)
BENCHMARK(BM_Sfml)
    ->ArgsProduct({{kImagesThenRects, kInterleaved}, {kGameSized, kTiny}, {kSprites, kOneVertexArray}})
    ->ArgNames({"interleaved", "tiny", "vertex_array"})
    ->Apply(Framed);
#endif

}  // namespace
