// sdl_drawing_test.cpp -- the real backend's drawing, read back from the
// back buffer: the virtual-screen mapping with bars, images with handle,
// scale and rotation, the mask colour, clean edges of filtered pictures,
// rects, lines, text, blend modes, grabbing, a window resized from outside.
#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "embedded_files.h"
#include "platform/pixmap.h"
#include "scratch_folder.h"
#include "xvfb/sdl_test_support.h"

namespace xvfb_test {
namespace {

struct Probe {
  int x;
  int y;
  Rgb colour;
};

void ExpectProbes(const platform::Rgba8Image& screen, const std::vector<Probe>& probes,
                  const std::string& what) {
  for (const Probe& p : probes) {
    EXPECT_EQ(PixelAt(screen, p.x, p.y), p.colour) << what << " at (" << p.x << ", " << p.y << ")";
  }
}

// A picture written as a PNG file and loaded back as an image: each pixel
// given by a function of its position.
template <typename Paint>
ImageRef MakeImage(int width, int height, int flags, Paint paint) {
  platform::Rgba8Image pixels;
  pixels.width = width;
  pixels.height = height;
  pixels.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const Rgb c = paint(x, y);
      std::uint8_t* at = pixels.pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      at[0] = static_cast<std::uint8_t>(c.r);
      at[1] = static_cast<std::uint8_t>(c.g);
      at[2] = static_cast<std::uint8_t>(c.b);
      at[3] = 255;
    }
  }
  const test_support::ScratchFolder folder("tumblex-xvfb");
  const std::string path = (folder / "picture.png").string();
  EXPECT_EQ(SavePng(std::make_shared<TPixmap>(pixels), path, 6), 1);
  ImageRef image = LoadImage(path, flags);
  std::filesystem::remove(path);
  return image;
}

// 40 by 20: red left half, blue right half.
ImageRef RedBlueImage(int flags = 0) {
  return MakeImage(40, 20, flags, [](int x, int) { return x < 20 ? kRed : kBlue; });
}

class SdlDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_EQ(OpenDisplay(400, 300, 0, 60, 0), 1);
    ResetDrawing();
    SetAutoCentreHandle(false);
    SetMaskColor(255, 0, 255);
    ClearTo(kBlack);
  }
};

// The game's 640 by 480 screen on displays of other shapes, with bars:
// Cls and every draw are clipped to the viewport; virtual (0, 0) lands at the
// origin.
struct VirtualScreenCase {
  const char* name;
  int display_width, display_height;
  float logical_width, logical_height, origin_x, origin_y;
  int viewport_x, viewport_y;
  std::vector<Probe> after_cls;         // Cls in red over black
  std::vector<Probe> after_rect;        // then a green rect over everything
  std::vector<Probe> after_origin_rect;  // then a blue 10 by 10 rect at (0, 0)
};

TEST(SdlVirtualScreen, BarsStayBlackAndDrawingIsClippedToTheViewport) {
  SKIP_WITHOUT_DISPLAY();
  const std::vector<VirtualScreenCase> cases = {
      // 2.25 pixels a unit; the viewport runs from pixel 239 (106 units) to
      // 1679, the virtual screen from 240.
      {"1920 by 1080, bars at the sides", 1920, 1080, 853.3333f, 480.0f, 106.6667f, 0.0f, 106, 0,
       {{10, 540, kBlack}, {236, 540, kBlack}, {242, 540, kRed}, {960, 5, kRed},
        {960, 1075, kRed}, {1676, 540, kRed}, {1682, 540, kBlack}, {1910, 540, kBlack}},
       {{10, 540, kBlack}, {236, 540, kBlack}, {242, 540, kGreen}, {1676, 540, kGreen},
        {1682, 540, kBlack}, {1910, 10, kBlack}},
       {{245, 5, kBlue}, {258, 18, kBlue}, {266, 5, kGreen}, {245, 26, kGreen}}},
      // 2 pixels a unit; bars of 32 pixels above and below.
      {"1280 by 1024, bars above and below", 1280, 1024, 640.0f, 512.0f, 0.0f, 16.0f, 0, 16,
       {{640, 5, kBlack}, {640, 30, kBlack}, {640, 34, kRed}, {5, 500, kRed},
        {1275, 500, kRed}, {640, 989, kRed}, {640, 994, kBlack}, {640, 1020, kBlack}},
       {{640, 30, kBlack}, {640, 34, kGreen}, {640, 989, kGreen}, {640, 994, kBlack}},
       {{5, 34, kBlue}, {18, 50, kBlue}, {22, 40, kGreen}, {5, 54, kGreen}}},
  };
  for (const VirtualScreenCase& c : cases) {
    ASSERT_EQ(OpenDisplay(c.display_width, c.display_height, 0, 60, 0), 1) << c.name;
    ResetDrawing();
    ClearTo(kBlack);
    SetLogicalSize(c.logical_width, c.logical_height);
    SetOrigin(c.origin_x, c.origin_y);
    SetViewport(c.viewport_x, c.viewport_y, 640, 480);
    ClearTo(kRed);
    ExpectProbes(Screen(), c.after_cls, std::string(c.name) + ", Cls in red");
    SetColor(0, 255, 0);
    DrawRect(-300.0f, -300.0f, 2000.0f, 2000.0f);
    ExpectProbes(Screen(), c.after_rect, std::string(c.name) + ", rect over everything");
    SetColor(0, 0, 255);
    DrawRect(0.0f, 0.0f, 10.0f, 10.0f);
    ExpectProbes(Screen(), c.after_origin_rect, std::string(c.name) + ", rect at the origin");
  }
  CloseDisplay();
}

struct ImageCase {
  const char* name;
  bool centred;
  float rotation;
  float scale_x;
  float scale_y;
  std::vector<Probe> probes;  // drawn at (100, 100) over black
};

TEST_F(SdlDrawing, ImagesFollowHandleScaleAndRotation) {
  const std::vector<ImageCase> cases = {
      {"top-left handle", false, 0.0f, 1.0f, 1.0f,
       {{105, 105, kRed}, {135, 115, kBlue}, {96, 105, kBlack}, {105, 96, kBlack},
        {144, 105, kBlack}, {105, 124, kBlack}}},
      {"centred", true, 0.0f, 1.0f, 1.0f,
       {{84, 95, kRed}, {116, 105, kBlue}, {76, 100, kBlack}, {124, 100, kBlack},
        {100, 86, kBlack}, {100, 114, kBlack}}},
      {"centred, twice as wide", true, 0.0f, 2.0f, 1.0f,
       {{64, 100, kRed}, {136, 100, kBlue}, {56, 100, kBlack}, {144, 100, kBlack}}},
      {"centred, a quarter turn clockwise", true, 90.0f, 1.0f, 1.0f,
       {{100, 84, kRed}, {100, 116, kBlue}, {84, 100, kBlack}, {116, 100, kBlack},
        {100, 76, kBlack}, {100, 124, kBlack}}},
      {"centred, half a turn, twice as tall", true, 180.0f, 1.0f, 2.0f,
       {{116, 82, kRed}, {84, 118, kBlue}, {110, 90, kRed}, {90, 110, kBlue},
        {100, 76, kBlack}, {100, 124, kBlack}}},
      {"top-left handle, a quarter turn, scaled", false, 90.0f, 0.5f, 2.0f,
       {{70, 105, kRed}, {70, 115, kBlue}, {104, 105, kBlack}, {55, 110, kBlack}}},
  };
  for (const ImageCase& c : cases) {
    SetAutoCentreHandle(c.centred);
    const ImageRef image = RedBlueImage();
    ASSERT_NE(image, nullptr);
    ClearTo(kBlack);
    SetRotation(c.rotation);
    SetScale(c.scale_x, c.scale_y);
    DrawImage(image, 100.0f, 100.0f);
    ExpectProbes(Screen(), c.probes, c.name);
  }
}

// Filtered, mipmapped images come out the same away from their edges, and
// the colour tints (modulates) the picture.
TEST_F(SdlDrawing, FilteredImagesAndTint) {
  const ImageRef image = RedBlueImage(IMAGE_FILTERED | IMAGE_MIPMAPPED);
  ASSERT_NE(image, nullptr);
  DrawImage(image, 100.0f, 100.0f);
  SetColor(255, 255, 0);
  SetScale(2.0f, 2.0f);
  DrawImage(image, 200.0f, 100.0f);
  SetColor(128, 128, 128);
  SetScale(1.0f, 1.0f);
  DrawImage(image, 100.0f, 200.0f);
  const platform::Rgba8Image screen = Screen();
  ExpectProbes(screen, {{105, 110, kRed}, {135, 110, kBlue}}, "filtered");
  ExpectProbes(screen, {{210, 120, kRed}, {270, 120, kBlack}}, "tinted yellow, scaled");
  const Rgb half_red = PixelAt(screen, 105, 210);
  EXPECT_NEAR(half_red.r, 128, 2);
  EXPECT_EQ(half_red.g, 0);
  EXPECT_EQ(half_red.b, 0);
}

// Magenta becomes transparent in a masked picture without alpha; unmasked it is drawn.
TEST_F(SdlDrawing, MaskColourIsTransparentInMaskedImages) {
  auto paint = [](int x, int) { return x < 20 ? Rgb{255, 0, 255} : kGreen; };
  const ImageRef masked = MakeImage(40, 20, IMAGE_MASKED, paint);
  const ImageRef masked_filtered = MakeImage(40, 20, IMAGE_MASKED | IMAGE_FILTERED, paint);
  const ImageRef plain = MakeImage(40, 20, 0, paint);
  ASSERT_NE(masked, nullptr);
  ClearTo(kBlue);
  DrawImage(masked, 50.0f, 50.0f);
  SetBlend(BLEND_ALPHA);
  DrawImage(masked_filtered, 50.0f, 150.0f);
  SetBlend(BLEND_SOLID);
  DrawImage(plain, 200.0f, 50.0f);
  ExpectProbes(Screen(),
               {{55, 60, kBlue}, {80, 60, kGreen}, {55, 160, kBlue}, {82, 160, kGreen},
                {205, 60, Rgb{255, 0, 255}}, {230, 60, kGreen}},
               "masked and plain");
}

// One of the game's own pictures, loaded as the game loads them.
ImageRef GamePicture(const std::string& name) {
  static const bool registered = [] {
    for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
      RegisterIncbin(kEmbeddedPictures[i].name, kEmbeddedPictures[i].data,
                     kEmbeddedPictures[i].size);
    }
    return true;
  }();
  static_cast<void>(registered);
  SetMaskColor(255, 0, 255);
  SetAutoCentreHandle(true);
  ImageRef image = LoadImage("incbin::" + name, IMAGE_MASKED | IMAGE_FILTERED | IMAGE_MIPMAPPED);
  SetAutoCentreHandle(false);
  return image;
}

// How far a drawn pixel strays from what a clean edge can give.
using EdgeFault = int (*)(const Rgb&);

// Both allow for a level or two of rounding.
// Over black, the shot's white and red (236, 28, 36) keep blue within 8 of
// green; the transparent magenta corners would add blue.
int MagentaTint(const Rgb& c) { return std::max(0, c.b - c.g - 8 - 2); }

// Over a background of the block's rim grey (79), nothing is darker than the
// rim: the transparent margin's black would be.
int DarkerThanTheRim(const Rgb& c) { return std::max(0, 79 - 2 - std::min({c.r, c.g, c.b})); }

struct EdgeCase {
  const char* name;
  const char* picture;
  float logical_width;  // on a 1024 by 768 window, 4:3
  float x, y, scale;
  int blend;
  Rgb background;
  EdgeFault fault;
};

// Filtered, mipmapped pictures at fractional positions and scales: the
// pixels along their edges blend the picture's own colours with what lies
// under them, and nothing of the colour under their transparent texels.
TEST(SdlEdges, FilteredPicturesHaveCleanEdges) {
  SKIP_WITHOUT_DISPLAY();
  const Rgb rim{79, 79, 79};
  const std::vector<EdgeCase> cases = {
      {"shot at 1:1", "gfx/shot.png", 1024.0f, 100.3f, 100.6f, 1.0f, BLEND_ALPHA, kBlack,
       MagentaTint},
      {"shot at 1.6", "gfx/shot.png", 640.0f, 100.3f, 100.6f, 1.0f, BLEND_ALPHA, kBlack,
       MagentaTint},
      {"shot at 1.6, tripled", "gfx/shot.png", 640.0f, 100.3f, 100.6f, 3.0f, BLEND_ALPHA, kBlack,
       MagentaTint},
      {"shot at 1.6, solid", "gfx/shot.png", 640.0f, 100.3f, 100.6f, 1.0f, BLEND_SOLID, kBlack,
       MagentaTint},
      {"block at 1:1", "gfx/block.png", 1024.0f, 100.3f, 100.6f, 0.125f, BLEND_ALPHA, rim,
       DarkerThanTheRim},
      {"block at 1.6", "gfx/block.png", 640.0f, 100.3f, 100.6f, 0.125f, BLEND_ALPHA, rim,
       DarkerThanTheRim},
      {"block at 1.6, a quarter size", "gfx/block.png", 640.0f, 100.3f, 100.6f, 0.25f,
       BLEND_ALPHA, rim, DarkerThanTheRim},
      {"block at 1.6, solid", "gfx/block.png", 640.0f, 100.3f, 100.6f, 0.125f, BLEND_SOLID, rim,
       DarkerThanTheRim},
  };
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  for (const EdgeCase& c : cases) {
    const ImageRef image = GamePicture(c.picture);
    ASSERT_NE(image, nullptr) << c.picture;
    ResetDrawing();
    SetLogicalSize(c.logical_width, c.logical_width * 0.75f);
    ClearTo(c.background);
    SetBlend(c.blend);
    SetScale(c.scale, c.scale);
    DrawImage(image, c.x, c.y);
    const platform::Rgba8Image screen = Screen();
    // The picture's box in pixels, and a margin of two pixels around it.
    const float ppu = 1024.0f / c.logical_width;
    const int half_width =
        static_cast<int>(static_cast<float>(ImageWidth(image)) * c.scale * ppu / 2) + 2;
    const int half_height =
        static_cast<int>(static_cast<float>(ImageHeight(image)) * c.scale * ppu / 2) + 2;
    const int centre_x = static_cast<int>(c.x * ppu);
    const int centre_y = static_cast<int>(c.y * ppu);
    int faulty = 0;
    int worst = 0;
    Rgb worst_pixel;
    for (int y = centre_y - half_height; y <= centre_y + half_height; ++y) {
      for (int x = centre_x - half_width; x <= centre_x + half_width; ++x) {
        const int fault = c.fault(PixelAt(screen, x, y));
        if (fault == 0) continue;
        ++faulty;
        if (fault > worst) {
          worst = fault;
          worst_pixel = PixelAt(screen, x, y);
        }
      }
    }
    EXPECT_EQ(faulty, 0) << c.name << ": strongest " << worst_pixel;
  }
  CloseDisplay();
}

TEST_F(SdlDrawing, RectsUseColourHandleScaleAndRotation) {
  struct RectCase {
    const char* name;
    float handle_x, handle_y, rotation, scale;
    std::vector<Probe> probes;  // a 30 by 20 rect at (100, 100) in (10, 200, 30)
  };
  const Rgb c{10, 200, 30};
  const std::vector<RectCase> cases = {
      {"plain", 0, 0, 0, 1, {{102, 102, c}, {128, 118, c}, {97, 110, kBlack}, {132, 110, kBlack},
                             {115, 97, kBlack}, {115, 122, kBlack}}},
      {"handle in the middle", 15, 10, 0, 1, {{87, 92, c}, {113, 108, c}, {82, 100, kBlack},
                                              {117, 100, kBlack}}},
      {"doubled", 0, 0, 0, 2, {{102, 102, c}, {157, 137, c}, {163, 110, kBlack}}},
      {"a quarter turn", 0, 0, 90, 1, {{85, 115, c}, {95, 128, c}, {105, 110, kBlack},
                                        {78, 110, kBlack}, {90, 133, kBlack}}},
  };
  for (const RectCase& r : cases) {
    ClearTo(kBlack);
    SetColor(c.r, c.g, c.b);
    SetHandle(r.handle_x, r.handle_y);
    SetRotation(r.rotation);
    SetScale(r.scale, r.scale);
    DrawRect(100.0f, 100.0f, 30.0f, 20.0f);
    ExpectProbes(Screen(), r.probes, r.name);
  }
}

// A viewport off the centre, so that an upside-down clip would show.
TEST_F(SdlDrawing, ViewportClipsClsAndDrawsInEveryDirection) {
  SetViewport(10, 20, 100, 50);
  ClearTo(kRed);
  const std::vector<Probe> cleared = {
      {50, 40, kRed}, {12, 22, kRed}, {107, 67, kRed}, {50, 17, kBlack},
      {50, 72, kBlack}, {7, 40, kBlack}, {112, 40, kBlack}, {50, 280, kBlack},
  };
  ExpectProbes(Screen(), cleared, "Cls");
  SetColor(0, 255, 0);
  SetRotation(30.0f);
  DrawRect(-100.0f, -100.0f, 400.0f, 400.0f);
  ExpectProbes(Screen(), {{12, 22, kGreen}, {107, 67, kGreen}, {50, 17, kBlack}, {50, 72, kBlack},
                          {7, 40, kBlack}, {112, 40, kBlack}},
               "rotated rect over everything");
}

// The box of pixels that are not black, and how many there are.
struct LitPixels {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
  int count = 0;
  friend bool operator==(const LitPixels&, const LitPixels&) = default;
  friend std::ostream& operator<<(std::ostream& out, const LitPixels& lit) {
    return out << lit.count << " pixels in columns " << lit.left << ".." << lit.right
               << ", rows " << lit.top << ".." << lit.bottom;
  }
};

LitPixels FindLit(const platform::Rgba8Image& screen) {
  LitPixels lit{screen.width, screen.height, -1, -1, 0};
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (PixelAt(screen, x, y) == kBlack) continue;
      lit = {std::min(lit.left, x), std::min(lit.top, y), std::max(lit.right, x),
             std::max(lit.bottom, y), lit.count + 1};
    }
  }
  return lit;
}

struct LineCase {
  const char* name;
  float logical_width;  // on a 1024 by 768 window
  float x1, y1, x2, y2;
  bool last_pixel;
  float rect_x, rect_y, rect_width, rect_height;  // the units it covers
  // Where whole positions put it; -1 where an edge falls on pixel centres
  // and only the rect's pixels are asked for.
  int left, top, right, bottom;
};

// Lines light the pixels that a rect over the same units lights, at 1:1 and
// with the game's 640 on 1024: at whole positions their edges lie between
// pixels, whichever way they run.
TEST(SdlLines, LinesLieOnTheGridOfRects) {
  SKIP_WITHOUT_DISPLAY();
  const std::vector<LineCase> cases = {
      {"1:1, across", 1024, 10, 10, 20, 10, true, 10, 10, 11, 1, 10, 10, 20, 10},
      {"1:1, down", 1024, 40, 10, 40, 20, true, 40, 10, 1, 11, 40, 10, 40, 20},
      {"1:1, up, no last pixel", 1024, 40, 20, 40, 10, false, 40, 11, 1, 10, 40, 11, 40, 20},
      {"1:1, leftward, no last pixel", 1024, 20, 10, 10, 10, false, 11, 10, 10, 1, 11, 10, 20,
       10},
      {"1:1, one point", 1024, 5, 5, 5, 5, true, 5, 5, 1, 1, 5, 5, 5, 5},
      {"1:1, across at a half unit", 1024, 20, 50.5f, 120, 50.5f, true, 20, 50.5f, 101, 1, -1,
       -1, -1, -1},
      {"1:1, down at a half unit", 1024, 200.5f, 20, 200.5f, 80, true, 200.5f, 20, 1, 61, -1, -1,
       -1, -1},
      {"1.6, across", 640, 10, 100, 30, 100, true, 10, 100, 21, 1, 16, 160, 49, 161},
      {"1.6, down", 640, 100, 10, 100, 30, true, 100, 10, 1, 21, 160, 16, 161, 49},
      {"1.6, across at a half unit", 640, 10, 100.5f, 30, 100.5f, true, 10, 100.5f, 21, 1, 16,
       161, 49, 161},
      {"1.6, down at a half unit", 640, 100.5f, 10, 100.5f, 30, true, 100.5f, 10, 1, 21, 161, 16,
       161, 49},
      {"1.6, the cursor cross's upright", 640, 320, 232, 320, 248, true, 320, 232, 1, 17, 512,
       371, 513, 397},
  };
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  for (const LineCase& c : cases) {
    ResetDrawing();
    SetLogicalSize(c.logical_width, c.logical_width * 0.75f);
    ClearTo(kBlack);
    DrawLine(c.x1, c.y1, c.x2, c.y2, c.last_pixel);
    const platform::Rgba8Image line = Screen();
    ClearTo(kBlack);
    DrawRect(c.rect_x, c.rect_y, c.rect_width, c.rect_height);
    const platform::Rgba8Image rect = Screen();
    const LitPixels lit = FindLit(line);
    EXPECT_EQ(lit, FindLit(rect)) << c.name << ": the line, against the rect";
    EXPECT_TRUE(line.pixels == rect.pixels) << c.name << ": not the rect's pixels";
    if (c.left >= 0) {
      const LitPixels box{c.left, c.top, c.right, c.bottom,
                          (c.right - c.left + 1) * (c.bottom - c.top + 1)};
      EXPECT_EQ(lit, box) << c.name;
    }
  }
  CloseDisplay();
}

// GL entry points the tests call past the platform, to see what the window
// shows and to leave stale pixels where the platform must paint.
struct RawGl {
  void (*read_buffer)(GLenum) = nullptr;
  void (*read_pixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*) = nullptr;
  void (*get_integers)(GLenum, GLint*) = nullptr;
  void (*scissor)(GLint, GLint, GLsizei, GLsizei) = nullptr;
  void (*clear_colour)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
  void (*clear)(GLbitfield) = nullptr;
  void (*get_texture_parameter)(GLenum, GLenum, GLint*) = nullptr;
};

const RawGl& Gl() {
  static const RawGl gl = [] {
    RawGl loaded;
    auto load = [](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
          SDL_GL_GetProcAddress(name));
    };
    load(loaded.read_buffer, "glReadBuffer");
    load(loaded.read_pixels, "glReadPixels");
    load(loaded.get_integers, "glGetIntegerv");
    load(loaded.scissor, "glScissor");
    load(loaded.clear_colour, "glClearColor");
    load(loaded.clear, "glClear");
    load(loaded.get_texture_parameter, "glGetTexParameteriv");
    return loaded;
  }();
  return gl;
}

// What the window shows: its back buffer read just after a swap, which
// Mesa's software GL keeps as it was shown. Rows from the top.
platform::Rgba8Image WindowPixels(int width, int height) {
  platform::Rgba8Image bottom_up{
      width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  Gl().read_buffer(GL_BACK);
  Gl().read_pixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.pixels.data());
  platform::Rgba8Image rows = bottom_up;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    std::copy_n(bottom_up.pixels.data() + (height - 1 - row) * row_bytes, row_bytes,
                rows.pixels.data() + row * row_bytes);
  }
  return rows;
}

// White over the whole back buffer, bars included, as a buffer that kept
// an old frame would hold; the platform's scissor is left as it was.
void StaleWhiteEverywhere(int width, int height) {
  GLint box[4] = {0, 0, 0, 0};
  Gl().get_integers(GL_SCISSOR_BOX, box);
  Gl().scissor(0, 0, width, height);
  Gl().clear_colour(1.0f, 1.0f, 1.0f, 1.0f);
  Gl().clear(GL_COLOR_BUFFER_BIT);
  Gl().scissor(box[0], box[1], box[2], box[3]);
}

// Resizes this program's window as a window manager would, with xdotool,
// and lets the program see the change: frames until the window is the size
// asked for, or the size it keeps to instead.
void ResizeFromOutside(SDL_Window* window, int width, int height, int kept_width = 0,
                       int kept_height = 0) {
  const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(getpid()) +
                              " --name '' windowsize %@ " + std::to_string(width) + " " +
                              std::to_string(height);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  if (kept_width == 0) kept_width = width;
  if (kept_height == 0) kept_height = height;
  for (int frame = 0; frame < 50; ++frame) {
    Flip(0);
    int now_width = 0;
    int now_height = 0;
    SDL_GetWindowSize(window, &now_width, &now_height);
    if (now_width == kept_width && now_height == kept_height) break;
    SDL_Delay(10);
  }
  Flip(0);
}

struct ResizeCase {
  int width, height;
  int box_x, box_y, box_width, box_height;  // where 1024 by 768 is shown
};

// A window resized from outside keeps the display the game opened, shown
// as large as fits with its shape kept, centred between black bars; the
// pointer reads through the same rectangle, both ways.
TEST(SdlResizedWindow, KeepsTheDisplayLetterboxedAndThePointerMappedThroughIt) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
      << "xdotool is missing (tools/ensure-packages test installs it)";
  const std::vector<ResizeCase> cases = {
      {800, 500, 66, 0, 667, 500},
      {800, 900, 0, 150, 800, 600},
      {1024, 768, 0, 0, 1024, 768},
  };
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  for (const ResizeCase& c : cases) {
    const std::string name = std::to_string(c.width) + " by " + std::to_string(c.height);
    ResizeFromOutside(window, c.width, c.height);
    EXPECT_EQ(DisplayWidth(), 1024) << name;
    EXPECT_EQ(DisplayHeight(), 768) << name;
    // The game's mapping; red, with a green top-left quarter and a blue
    // tenth of the width in the bottom-right corner.
    StaleWhiteEverywhere(c.width, c.height);
    ResetDrawing();
    SetLogicalSize(640.0f, 480.0f);
    ClearTo(kRed);
    SetColor(0, 255, 0);
    DrawRect(0.0f, 0.0f, 320.0f, 240.0f);
    SetColor(0, 0, 255);
    DrawRect(576.0f, 432.0f, 64.0f, 48.0f);
    ExpectProbes(Screen(),
                 {{5, 5, kGreen}, {500, 370, kGreen}, {520, 390, kRed}, {1020, 765, kBlue},
                  {900, 680, kRed}},
                 name + ", grabbed at the display's size");
    Flip(0);
    const platform::Rgba8Image shown = WindowPixels(c.width, c.height);
    const int right = c.box_x + c.box_width;
    const int bottom = c.box_y + c.box_height;
    std::vector<Probe> probes = {
        {c.box_x, c.box_y, kGreen},
        {c.box_x + c.box_width / 2 - 2, c.box_y + c.box_height / 2 - 2, kGreen},
        {c.box_x + c.box_width / 2 + 2, c.box_y + c.box_height / 2 + 2, kRed},
        {right - c.box_width / 20, bottom - c.box_height / 20, kBlue},
        {right - c.box_width / 8, bottom - c.box_height / 8, kRed},
        {right - 1, bottom - 1, kBlue},
    };
    if (c.box_x > 0) {
      probes.push_back({c.box_x - 1, c.box_y + 10, kBlack});
      probes.push_back({0, c.height / 2, kBlack});
      probes.push_back({right, c.height / 2, kBlack});
      probes.push_back({c.width - 1, c.height - 1, kBlack});
    }
    if (c.box_y > 0) {
      probes.push_back({c.box_x + 10, c.box_y - 1, kBlack});
      probes.push_back({c.width / 2, 0, kBlack});
      probes.push_back({c.width / 2, bottom, kBlack});
    }
    ExpectProbes(shown, probes, name + ", in the window");

    // The pointer at the box's centre and over the left or top bar.
    const double units_per_window_x = 640.0 / c.box_width;
    const double units_per_window_y = 480.0 / c.box_height;
    SDL_WarpMouseInWindow(window, c.box_x + c.box_width / 2, c.box_y + c.box_height / 2);
    Flip(0);
    EXPECT_NEAR(PointerX(), 320.0, units_per_window_x) << name;
    EXPECT_NEAR(PointerY(), 240.0, units_per_window_y) << name;
    SDL_WarpMouseInWindow(window, 0, 0);
    Flip(0);
    EXPECT_NEAR(PointerX(), -c.box_x * units_per_window_x, units_per_window_x) << name;
    EXPECT_NEAR(PointerY(), -c.box_y * units_per_window_y, units_per_window_y) << name;
    MovePointerTo(160.0f, 120.0f);
    Flip(0);
    int window_x = 0;
    int window_y = 0;
    SDL_GetMouseState(&window_x, &window_y);
    EXPECT_NEAR(window_x, c.box_x + c.box_width / 4.0, 1.0) << name;
    EXPECT_NEAR(window_y, c.box_y + c.box_height / 4.0, 1.0) << name;
  }
  CloseDisplay();
}

// A window too small to show one pixel of the display (wider or taller
// than 2:1 in a 1 by 1 window, the box rounds to a zero side) shows
// nothing: it draws nothing, grabs a black picture, and the pointer still
// reads finite positions.
TEST(SdlTinyWindow, ShowsNothingAndGrabsABlackPicture) {
  SKIP_WITHOUT_DISPLAY();
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
  struct TinyCase {
    int display_width, display_height, window_width, window_height;
  };
  for (const TinyCase& c : {TinyCase{1000, 400, 1, 1}, TinyCase{400, 1000, 1, 1},
                            TinyCase{1000, 100, 3, 1}}) {
    const std::string name = std::to_string(c.display_width) + " by " +
                             std::to_string(c.display_height) + " in " +
                             std::to_string(c.window_width) + " by " +
                             std::to_string(c.window_height);
    ASSERT_EQ(OpenDisplay(c.display_width, c.display_height, 0, 60, 0), 1) << name;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    ResizeFromOutside(window, c.window_width, c.window_height);
    StaleWhiteEverywhere(c.window_width, c.window_height);
    ResetDrawing();
    ClearTo(kRed);
    SetColor(0, 255, 0);
    DrawRect(0.0f, 0.0f, 100.0f, 100.0f);
    const platform::Rgba8Image grabbed = Screen();
    ASSERT_EQ(grabbed.width, c.display_width) << name;
    ASSERT_EQ(grabbed.height, c.display_height) << name;
    EXPECT_EQ(FindLit(grabbed).count, 0) << name << ": " << FindLit(grabbed);
    for (std::size_t i = 3; i < grabbed.pixels.size(); i += 4) ASSERT_EQ(grabbed.pixels[i], 255);
    Flip(0);
    EXPECT_EQ(FindLit(WindowPixels(c.window_width, c.window_height)).count, 0) << name;
    SDL_WarpMouseInWindow(window, 0, 0);
    Flip(0);
    EXPECT_TRUE(std::isfinite(PointerX()) && std::isfinite(PointerY()))
        << name << ": " << PointerX() << ", " << PointerY();
  }
  CloseDisplay();
}

// A window resized from outside beyond the desktop is kept to the desktop's
// size, the display letterboxed in it as in any window, and the screenshot's
// grab (the desktop's size) reads the display, also when the window shrinks
// again at once; in a window and in full screen.
TEST(SdlGiantWindow, IsKeptToTheDesktopsSize) {
  SKIP_WITHOUT_DISPLAY();
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
  struct GiantCase {
    int width, height;
    bool shows_the_quarter;  // else one pixel shows the whole display
  };
  const std::vector<GiantCase> cases = {
      {32767, 32767, true}, {16000, 12000, true}, {4000, 3000, true}, {1, 1000, false}};
  const int desktop_width = DesktopWidth();
  const int desktop_height = DesktopHeight();
  struct Shown {
    const char* name;
    int width, height, depth;
  };
  for (const Shown& shown : {Shown{"window", 1024, 768, 0},
                             Shown{"full screen", desktop_width, desktop_height, 32}}) {
    ASSERT_EQ(OpenDisplay(shown.width, shown.height, shown.depth, 60, 0), 1) << shown.name;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    // A green top-left quarter on red; black beyond the display's edge.
    std::vector<Probe> quarter = {{5, 5, kGreen},
                                  {shown.width / 2 - 4, shown.height / 2 - 4, kGreen},
                                  {shown.width / 2 + 4, shown.height / 2 + 4, kRed},
                                  {shown.width - 4, shown.height - 4, kRed}};
    std::vector<Probe> beyond;
    if (shown.width < desktop_width) beyond.push_back({shown.width + 6, 100, kBlack});
    if (shown.height < desktop_height) beyond.push_back({100, shown.height + 2, kBlack});
    quarter.insert(quarter.end(), beyond.begin(), beyond.end());
    for (const GiantCase& c : cases) {
      const std::string name = std::string(shown.name) + " resized to " +
                               std::to_string(c.width) + " by " + std::to_string(c.height);
      const int kept_width = std::min(c.width, desktop_width);
      const int kept_height = std::min(c.height, desktop_height);
      ResizeFromOutside(window, c.width, c.height, kept_width, kept_height);
      int width = 0;
      int height = 0;
      SDL_GetWindowSize(window, &width, &height);
      EXPECT_EQ(width, kept_width) << name;
      EXPECT_EQ(height, kept_height) << name;
      ResetDrawing();
      ClearTo(kRed);
      SetColor(0, 255, 0);
      DrawRect(0.0f, 0.0f, static_cast<float>(shown.width) / 2,
               static_cast<float>(shown.height) / 2);
      const platform::Rgba8Image grabbed =
          GrabPixmap(0, 0, desktop_width, desktop_height)->pixels();
      ExpectProbes(grabbed, c.shows_the_quarter ? quarter : beyond, name);
    }
  }
  CloseDisplay();
}

// Pictures side by side in the one texture: drawn small, filtered and
// mipmapped, each shows nothing of its neighbours.
TEST_F(SdlDrawing, PicturesNeverShowTheirNeighboursInTheAtlas) {
  const int flags = IMAGE_FILTERED | IMAGE_MIPMAPPED;
  const ImageRef green_before = MakeImage(64, 64, flags, [](int, int) { return kGreen; });
  const ImageRef red = MakeImage(64, 64, flags, [](int, int) { return kRed; });
  const ImageRef blue_after = MakeImage(64, 64, flags, [](int, int) { return kBlue; });
  ASSERT_NE(blue_after, nullptr);
  for (const float scale : {1.0f, 0.3f, 0.125f, 0.05f}) {
    ClearTo(kBlack);
    SetScale(scale, scale);
    SetRotation(scale * 100.0f);
    DrawImage(red, 100.3f, 100.6f);
    const platform::Rgba8Image screen = Screen();
    for (int y = 50; y < 160; ++y) {
      for (int x = 50; x < 160; ++x) {
        const Rgb c = PixelAt(screen, x, y);
        ASSERT_TRUE(c.g == 0 && c.b == 0) << "scale " << scale << " at (" << x << ", " << y
                                          << "): " << c;
      }
    }
  }
}

// Each picture keeps its own sampling in the shared texture: unfiltered
// pictures show whole texels, filtered ones without mipmaps are sampled at
// full size even when drawn small, mipmapped ones average.
TEST_F(SdlDrawing, EachPictureKeepsItsSamplingInTheAtlas) {
  auto checker = [](int x, int y) { return (x + y) % 2 == 0 ? kWhite : kBlack; };
  auto stripes = [](int x, int) { return x % 2 == 0 ? kRed : kBlue; };
  const ImageRef sharp = MakeImage(4, 4, 0, checker);
  const ImageRef filtered = MakeImage(64, 64, IMAGE_FILTERED, stripes);
  const ImageRef mipmapped = MakeImage(64, 64, IMAGE_FILTERED | IMAGE_MIPMAPPED, stripes);
  ASSERT_NE(mipmapped, nullptr);
  SetScale(7.3f, 7.3f);
  DrawImage(sharp, 20.4f, 20.7f);
  // Pixel centres fall on texel centres, four texels apart.
  SetScale(0.25f, 0.25f);
  DrawImage(filtered, 100.125f, 100.0f);
  DrawImage(mipmapped, 200.125f, 100.0f);
  const platform::Rgba8Image screen = Screen();
  int grey = 0;
  for (int y = 22; y < 48; ++y) {
    for (int x = 22; x < 48; ++x) {
      const Rgb c = PixelAt(screen, x, y);
      if (c != kWhite && c != kBlack) ++grey;
    }
  }
  EXPECT_EQ(grey, 0) << "unfiltered texels blended";
  int far_from_purple = 0;
  int mipmapped_off = 0;
  for (int y = 102; y < 114; ++y) {
    for (int x = 102; x < 114; ++x) {
      const Rgb full = PixelAt(screen, x, y);
      if (std::abs(full.r - full.b) > 100) ++far_from_purple;
      const Rgb averaged = PixelAt(screen, x + 100, y);
      if (std::abs(averaged.r - 128) > 16 || std::abs(averaged.b - 128) > 16) ++mipmapped_off;
    }
  }
  EXPECT_GT(far_from_purple, 20) << "the unmipmapped stripes were averaged";
  EXPECT_EQ(mipmapped_off, 0) << "the mipmapped stripes were not averaged";
}

// The filters of the texture the last batch sampled, as a grab leaves them.
struct Filters {
  GLint min = 0;
  GLint mag = 0;
  friend bool operator==(const Filters&, const Filters&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Filters& f) {
    return out << "min 0x" << std::hex << f.min << ", mag 0x" << f.mag << std::dec;
  }
};

Filters LastBatchFilters() {
  static_cast<void>(Screen());
  Filters filters;
  Gl().get_texture_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filters.min);
  Gl().get_texture_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filters.mag);
  return filters;
}

constexpr Filters kTrilinear{GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR};
constexpr Filters kBilinear{GL_LINEAR, GL_LINEAR};
constexpr Filters kNearest{GL_NEAREST, GL_NEAREST};

// Mipmap filtering costs on every pixel even where it reads the full size
// alone, so it is asked for only where a picture with mipmaps is drawn
// smaller than its texels: not for pictures drawn larger, pictures without
// mipmaps, the font or rects.
TEST_F(SdlDrawing, OnlyPicturesDrawnSmallerThanTheirTexelsAreSampledWithMipmaps) {
  struct SamplingCase {
    const char* name;
    int flags;  // of a 64 by 64 picture; -1 for text, -2 for a rect
    float scale_x, scale_y, rotation;
    Filters filters;
  };
  const int mipmapped = IMAGE_FILTERED | IMAGE_MIPMAPPED;
  const std::vector<SamplingCase> cases = {
      {"mipmapped, drawn larger", mipmapped, 1.66f, 1.66f, 30.0f, kBilinear},
      {"mipmapped, at full size", mipmapped, 1.0f, 1.0f, 0.0f, kBilinear},
      {"mipmapped, drawn at half size", mipmapped, 0.5f, 0.5f, 0.0f, kTrilinear},
      {"mipmapped, larger along one side only", mipmapped, 2.0f, 0.9f, 45.0f, kTrilinear},
      {"filtered without mipmaps, drawn small", IMAGE_FILTERED, 0.25f, 0.25f, 10.0f, kBilinear},
      {"unfiltered, drawn small", 0, 0.3f, 0.3f, 0.0f, kNearest},
      {"unfiltered with mipmaps, drawn small", IMAGE_MIPMAPPED, 0.3f, 0.3f, 0.0f, kNearest},
      {"text, drawn small", -1, 0.5f, 0.5f, 0.0f, kNearest},
      {"a rect", -2, 1.0f, 1.0f, 0.0f, kBilinear},
  };
  for (const SamplingCase& c : cases) {
    const ImageRef image =
        MakeImage(64, 64, std::max(c.flags, 0), [](int x, int) { return x % 2 == 0 ? kRed : kBlue; });
    ASSERT_NE(image, nullptr);
    ClearTo(kBlack);
    SetScale(c.scale_x, c.scale_y);
    SetRotation(c.rotation);
    if (c.flags == -1) {
      DrawText("Tumblex", 150.0f, 150.0f);
    } else if (c.flags == -2) {
      DrawRect(150.0f, 150.0f, 20.0f, 20.0f);
    } else {
      DrawImage(image, 150.0f, 150.0f);
    }
    EXPECT_EQ(LastBatchFilters(), c.filters) << c.name;
  }
}

// In a window made smaller from outside, what is drawn larger than its
// texels on the display may be shown smaller than them.
TEST(SdlResizedWindow, PicturesShownSmallerThanTheirTexelsAreSampledWithMipmaps) {
  SKIP_WITHOUT_DISPLAY();
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  ResizeFromOutside(window, 512, 384);
  const ImageRef image = MakeImage(64, 64, IMAGE_FILTERED | IMAGE_MIPMAPPED,
                                   [](int x, int) { return x % 2 == 0 ? kRed : kBlue; });
  ASSERT_NE(image, nullptr);
  for (const auto& [scale, filters] : {std::pair{1.5f, kTrilinear}, std::pair{2.5f, kBilinear}}) {
    ResetDrawing();
    ClearTo(kBlack);
    SetScale(scale, scale);
    DrawImage(image, 300.0f, 300.0f);
    EXPECT_EQ(LastBatchFilters(), filters) << "drawn at " << scale << ", shown at half that";
  }
  CloseDisplay();
}

// More pictures than the atlas holds still draw, each its own colour; a
// picture given back frees its slot for the next, which shows nothing of it.
TEST_F(SdlDrawing, PicturesBeyondTheAtlasAndInFreedSlotsDrawThemselves) {
  std::vector<ImageRef> pictures;
  std::vector<Rgb> colours;
  for (int i = 0; i < 14; ++i) {
    const Rgb colour{40 + i * 15, 255 - i * 15, (i * 70) % 256};
    colours.push_back(colour);
    pictures.push_back(MakeImage(600, 600, IMAGE_FILTERED | IMAGE_MIPMAPPED,
                                 [colour](int, int) { return colour; }));
    ASSERT_NE(pictures.back(), nullptr);
  }
  auto expect_drawn = [&](std::size_t i, const std::string& what) {
    ClearTo(kBlack);
    SetScale(0.25f, 0.25f);
    DrawImage(pictures[i], 10.0f, 10.0f);
    const platform::Rgba8Image screen = Screen();
    ExpectProbes(screen, {{12, 12, colours[i]}, {80, 80, colours[i]}, {158, 158, colours[i]}},
                 what + " " + std::to_string(i));
    ExpectProbes(screen, {{162, 80, kBlack}, {80, 162, kBlack}}, what + " " + std::to_string(i));
  };
  for (std::size_t i = 0; i < pictures.size(); ++i) expect_drawn(i, "picture");
  for (std::size_t i = 0; i < 4; ++i) {
    pictures[i].reset();
    colours[i] = Rgb{200, 30, static_cast<int>(60 + i * 40)};
    const Rgb colour = colours[i];
    pictures[i] = MakeImage(300, 500, IMAGE_FILTERED | IMAGE_MIPMAPPED,
                            [colour](int, int) { return colour; });
    ASSERT_NE(pictures[i], nullptr);
  }
  for (std::size_t i = 0; i < 4; ++i) {
    ClearTo(kBlack);
    SetScale(0.25f, 0.25f);
    DrawImage(pictures[i], 10.0f, 10.0f);
    const platform::Rgba8Image screen = Screen();
    // 75 by 125 pixels, and nothing of the larger picture that had the slot.
    ExpectProbes(screen, {{12, 12, colours[i]}, {83, 133, colours[i]}, {87, 60, kBlack},
                          {40, 137, kBlack}},
                 "in a freed slot " + std::to_string(i));
  }
}

// Text lights pixels only inside its glyph cells, 8 by 16 units each.
TEST_F(SdlDrawing, TextStaysInItsGlyphCells) {
  struct TextCase {
    const char* text;
    float scale;
    int cells;  // characters drawn
  };
  for (const TextCase t : {TextCase{"HI", 1.0f, 2}, TextCase{"W8", 2.0f, 2},
                           TextCase{"A\x01Z", 1.0f, 2}}) {
    ClearTo(kBlack);
    SetColor(255, 255, 255);
    SetScale(t.scale, t.scale);
    DrawText(t.text, 40.0f, 50.0f);
    const platform::Rgba8Image screen = Screen();
    const int right = 40 + static_cast<int>(8 * t.scale) * t.cells;
    const int bottom = 50 + static_cast<int>(16 * t.scale);
    int lit_inside = 0;
    int lit_outside = 0;
    for (int y = 30; y < 110; ++y) {
      for (int x = 20; x < 120; ++x) {
        const bool lit = PixelAt(screen, x, y) == kWhite;
        const bool inside = x >= 40 && x < right && y >= 50 && y < bottom;
        if (lit && inside) ++lit_inside;
        if (PixelAt(screen, x, y) != kBlack && !inside) ++lit_outside;
      }
    }
    EXPECT_GT(lit_inside, 10 * t.cells) << t.text;
    EXPECT_EQ(lit_outside, 0) << t.text;
  }
  EXPECT_EQ(TextWidth("A\x01Z"), 16);
}

// Solid ignores alpha; alpha blends by the state's alpha times the texel's.
TEST_F(SdlDrawing, BlendModes) {
  const ImageRef red = MakeImage(20, 20, 0, [](int, int) { return kRed; });
  ASSERT_NE(red, nullptr);
  ClearTo(kBlue);
  SetAlpha(0.5f);
  SetColor(255, 0, 0);
  SetBlend(BLEND_SOLID);
  DrawRect(10.0f, 10.0f, 20.0f, 20.0f);
  DrawImage(red, 10.0f, 60.0f);
  SetBlend(BLEND_ALPHA);
  DrawRect(50.0f, 10.0f, 20.0f, 20.0f);
  DrawImage(red, 50.0f, 60.0f);
  SetAlpha(0.0f);
  DrawRect(90.0f, 10.0f, 20.0f, 20.0f);
  const platform::Rgba8Image screen = Screen();
  EXPECT_EQ(PixelAt(screen, 20, 20), kRed);
  EXPECT_EQ(PixelAt(screen, 20, 70), kRed);
  EXPECT_EQ(PixelAt(screen, 100, 20), kBlue);
  for (const Probe& p : {Probe{60, 20, {}}, Probe{60, 70, {}}}) {
    const Rgb mixed = PixelAt(screen, p.x, p.y);
    EXPECT_NEAR(mixed.r, 128, 2) << p.x << "," << p.y;
    EXPECT_EQ(mixed.g, 0);
    EXPECT_NEAR(mixed.b, 127, 2) << p.x << "," << p.y;
  }
}

// Many draws in a row (batched) land in order: the last one drawn is on top,
// also across texture and blend changes.
TEST_F(SdlDrawing, BatchedDrawsKeepTheirOrder) {
  const ImageRef red = MakeImage(8, 8, 0, [](int, int) { return kRed; });
  ASSERT_NE(red, nullptr);
  for (int i = 0; i < 300; ++i) {
    const float x = static_cast<float>(10 + (i % 30) * 12);
    const float y = static_cast<float>(10 + (i / 30) * 12);
    SetColor(255, 255, 255);
    DrawImage(red, x, y);
    if (i % 2 == 0) {
      SetColor(0, 255, 0);
      DrawRect(x + 2.0f, y + 2.0f, 4.0f, 4.0f);
    }
  }
  const platform::Rgba8Image screen = Screen();
  for (int i = 0; i < 300; ++i) {
    const int x = 10 + (i % 30) * 12;
    const int y = 10 + (i / 30) * 12;
    EXPECT_EQ(PixelAt(screen, x + 1, y + 1), kRed) << i;
    EXPECT_EQ(PixelAt(screen, x + 4, y + 4), i % 2 == 0 ? kGreen : kRed) << i;
  }
}

TEST_F(SdlDrawing, GrabbedPixmapSurvivesASaveAndLoad) {
  SetColor(200, 100, 50);
  DrawRect(0.0f, 0.0f, 16.0f, 32.0f);
  SetColor(20, 40, 60);
  DrawRect(16.0f, 0.0f, 48.0f, 32.0f);
  const PixmapRef grabbed = GrabPixmap(0, 0, 64, 32);
  ASSERT_EQ(PixmapWidth(grabbed), 64);
  ASSERT_EQ(PixmapHeight(grabbed), 32);
  EXPECT_EQ(PixelAt(grabbed->pixels(), 8, 16), (Rgb{200, 100, 50}));
  EXPECT_EQ(PixelAt(grabbed->pixels(), 40, 16), (Rgb{20, 40, 60}));

  const test_support::ScratchFolder folder("tumblex-grab");
  const std::string path = (folder / "grab.png").string();
  ASSERT_EQ(SavePng(grabbed, path, 0), 1);
  const ImageRef loaded = LoadImage(path, 0);
  std::filesystem::remove(path);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pixels().pixels, grabbed->pixels().pixels);
}

// Squares of 16 by 16 pixels, each its own colour, over the whole display.
void DrawColourSquares(int width, int height, int tint) {
  for (int row = 0; row * 16 < height; ++row) {
    for (int column = 0; column * 16 < width; ++column) {
      SetColor(column * 4 % 256, row * 5 % 256, (column + row + tint) * 3 % 256);
      DrawRect(static_cast<float>(column * 16), static_cast<float>(row * 16), 16.0f, 16.0f);
    }
  }
}

// The screenshot holds the back buffer of the moment it is taken, before the
// frame is drawn, although its pixels are fetched a frame later: the frames
// drawn after it, or a switch to full screen, change nothing in the file,
// which holds the window's own pixels, black beyond the display. Shown 1:1
// the file's pixels are the buffer's exactly; letterboxed, the squares' colours.
TEST(SdlScreenshot, HoldsTheBackBufferOfTheMomentItIsTaken) {
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0)
      << "xdotool is missing (tools/ensure-packages test installs it)";
  const int desktop_width = DesktopWidth();
  const int desktop_height = DesktopHeight();
  const test_support::ScratchFolder folder("tumblex-shot");
  const std::string path = (folder / "shot.png").string();
  ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1);
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  struct ShotCase {
    int window_width, window_height;
    bool then_full_screen;
  };
  for (const ShotCase& c :
       {ShotCase{1024, 768, false}, ShotCase{800, 500, false}, ShotCase{1024, 768, true}}) {
    const std::string name = std::to_string(c.window_width) + " by " +
                             std::to_string(c.window_height) +
                             (c.then_full_screen ? ", then full screen" : "");
    ASSERT_EQ(OpenDisplay(1024, 768, 0, 60, 0), 1) << name;
    ResizeFromOutside(window, c.window_width, c.window_height);
    ResetDrawing();
    DrawColourSquares(1024, 768, 0);
    Flip(0);
    const platform::Rgba8Image shown = WindowPixels(c.window_width, c.window_height);
    ASSERT_EQ(SavePng(GrabPixmap(0, 0, desktop_width, desktop_height), path, 0), 1) << name;
    if (c.then_full_screen) {
      ASSERT_EQ(OpenDisplay(desktop_width, desktop_height, 32, 60, 0), 1);
    }
    for (int frame = 1; frame <= 2; ++frame) {  // the frame after, where the pixels come in
      DrawColourSquares(1024, 768, frame * 40);
      Flip(0);
    }
    platform::WaitForSaves();
    const ImageRef saved = LoadImage(path, 0);
    ASSERT_NE(saved, nullptr) << name;
    const platform::Rgba8Image& file = saved->pixels();
    ASSERT_EQ(file.width, desktop_width) << name;
    ASSERT_EQ(file.height, desktop_height) << name;
    int differing = 0;
    for (int y = 0; y < file.height; ++y) {
      for (int x = 0; x < file.width; ++x) {
        Rgb expected = kBlack;
        if (x < 1024 && y < 768) {
          if (c.window_width == 1024) {
            expected = PixelAt(shown, x, y);
          } else {
            // The square's own colour, away from the edges where scaling blends neighbours.
            if (x % 16 < 3 || x % 16 > 12 || y % 16 < 3 || y % 16 > 12) continue;
            expected = Rgb{x / 16 * 4 % 256, y / 16 * 5 % 256, (x / 16 + y / 16) * 3 % 256};
          }
        }
        if (PixelAt(file, x, y) != expected && ++differing <= 3) {
          ADD_FAILURE() << name << ": at (" << x << ", " << y << ") " << PixelAt(file, x, y)
                        << ", not " << expected;
        }
      }
    }
    EXPECT_EQ(differing, 0) << name;
  }
  std::filesystem::remove(path);
  CloseDisplay();
}

// Beyond the buffer's edge a grab is black and opaque.
TEST_F(SdlDrawing, GrabBeyondTheEdgeIsBlack) {
  ClearTo(kWhite);
  const PixmapRef grabbed = GrabPixmap(-10, 290, 20, 20);
  const platform::Rgba8Image& pixels = grabbed->pixels();
  ExpectProbes(pixels, {{2, 2, kBlack}, {15, 5, kWhite}, {5, 15, kBlack}, {15, 15, kBlack}},
               "grab over the corner");
  for (std::size_t i = 3; i < pixels.pixels.size(); i += 4) ASSERT_EQ(pixels.pixels[i], 255);
}

// One GL context for the whole run: images loaded before a close and reopen
// (window to full screen and back) still draw.
TEST_F(SdlDrawing, ImagesSurviveClosingAndReopening) {
  const ImageRef image = RedBlueImage();
  ASSERT_NE(image, nullptr);
  DrawImage(image, 10.0f, 10.0f);
  CloseDisplay();
  EXPECT_EQ(DisplayWidth(), 0);
  ASSERT_EQ(OpenDisplay(DesktopWidth(), DesktopHeight(), 32, 60, 0), 1);
  EXPECT_EQ(DisplayDepth(), 32);
  ResetDrawing();
  ClearTo(kBlack);
  DrawImage(image, 300.0f, 200.0f);
  ExpectProbes(Screen(), {{305, 205, kRed}, {335, 215, kBlue}, {295, 205, kBlack}},
               "full screen");
  ASSERT_EQ(OpenDisplay(320, 200, 0, 60, 0), 1);
  EXPECT_EQ(DisplayWidth(), 320);
  EXPECT_EQ(DisplayDepth(), 0);
  ResetDrawing();
  ClearTo(kBlack);
  DrawImage(image, 10.0f, 10.0f);
  ExpectProbes(Screen(), {{15, 15, kRed}, {45, 25, kBlue}}, "window again");
}

// A full-screen size the screen has no mode for fails, and the last window
// comes back instead.
TEST_F(SdlDrawing, FullScreenFailureFallsBackToTheWindow) {
  const int odd_width = DesktopWidth() - 3;
  EXPECT_EQ(OpenDisplay(odd_width, 201, 32, 60, 0), 0);
  EXPECT_EQ(DisplayWidth(), 400);
  EXPECT_EQ(DisplayHeight(), 300);
  EXPECT_EQ(DisplayDepth(), 0);
  ResetDrawing();
  ClearTo(kGreen);
  ExpectProbes(Screen(), {{200, 150, kGreen}}, "the window after the failure");
}

}  // namespace
}  // namespace xvfb_test
