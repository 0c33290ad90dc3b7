// sdl_test_support.h -- starting the real backend once per test program, and
// reading pixels back from the display.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>

#include "platform/backend.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "xvfb/sdl_real_backend.h"

namespace xvfb_test {

#define SKIP_WITHOUT_DISPLAY()                                    \
  do {                                                            \
    if (!xvfb_test::StartSdlBackend()) {                          \
      GTEST_SKIP() << "no X server to open a window on (DISPLAY)"; \
    }                                                             \
  } while (false)

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// The whole back buffer of the open display.
inline platform::Rgba8Image Screen() {
  return GrabPixmap(0, 0, DisplayWidth(), DisplayHeight())->pixels();
}

inline Rgb PixelAt(const platform::Rgba8Image& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return Rgb{image.pixels[at], image.pixels[at + 1], image.pixels[at + 2]};
}

// The drawing state back to plain: no transform, opaque white, whole display.
inline void ResetDrawing() {
  SetLogicalSize(static_cast<float>(DisplayWidth()), static_cast<float>(DisplayHeight()));
  SetOrigin(0.0f, 0.0f);
  SetViewport(0, 0, DisplayWidth(), DisplayHeight());
  SetHandle(0.0f, 0.0f);
  SetRotation(0.0f);
  SetScale(1.0f, 1.0f);
  SetAlpha(1.0f);
  SetBlend(BLEND_SOLID);
  SetColor(255, 255, 255);
}

inline void ClearTo(const Rgb& colour) {
  SetClearColor(colour.r, colour.g, colour.b);
  Cls();
}

}  // namespace xvfb_test
