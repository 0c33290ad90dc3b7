// pictures_test.cpp -- the built-in pictures: their names and order, sizes,
// colour types, and the content the game relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "embedded_files.h"
#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/image.h"
#include "platform/platform.h"

namespace {

// PNG colour types.
constexpr int kRgb = 2;
constexpr int kPalette = 3;
constexpr int kRgba = 6;

// One expected picture: the name it is registered under, the width and height its IHDR must give,
// and its PNG colour type. Rows must stay in the same order as kEmbeddedPictures, because the
// first test compares the two lists entry by entry.
struct PictureRow {
  const char* name;
  int width;
  int height;
  int colour_type;
};

// In registration order.
constexpr PictureRow kPictureTable[] = {
    {"gfx/boing.png", 256, 256, kRgba},    {"gfx/damage1.png", 256, 256, kRgba},
    {"gfx/damage2.png", 256, 256, kRgba},  {"gfx/damage3.png", 256, 256, kRgba},
    {"gfx/damage4.png", 256, 256, kRgba},  {"gfx/damage5.png", 256, 256, kRgba},
    {"gfx/damage6.png", 256, 256, kRgba},  {"gfx/damage7.png", 256, 256, kRgba},
    {"gfx/damage8.png", 256, 256, kRgba},  {"gfx/damage9.png", 256, 256, kRgba},
    {"gfx/damage10.png", 256, 256, kRgba}, {"gfx/land.png", 640, 480, kPalette},
    {"gfx/shot.png", 8, 8, kPalette},      {"gfx/block.png", 256, 128, kRgba},
    {"gfx/repair.png", 256, 256, kRgb},
};
// Taken from the table itself, so adding a row changes the count the registration test expects of
// kEmbeddedPicturesCount.
constexpr std::size_t kPictureCount = std::size(kPictureTable);

// Channels are ints rather than bytes, so the stream operator prints numbers and sums like blue >
// red + 60 cannot wrap. The defaulted == compares all four channels, alpha included.
struct Rgba {
  int red, green, blue, alpha;
  bool operator==(const Rgba&) const = default;
};

// Lets gtest print a pixel in failure messages, e.g. "(255, 0, 255, 255)".
std::ostream& operator<<(std::ostream& out, const Rgba& pixel) {
  return out << "(" << pixel.red << ", " << pixel.green << ", " << pixel.blue << ", "
             << pixel.alpha << ")";
}

// The same colour SetUp passes to SetMaskColor, with full alpha; the shot tests use it to pick out
// the pixels masking should clear.
constexpr Rgba kMagenta{255, 0, 255, 255};

// Reads four bytes as an unsigned big-endian number, the byte order PNG uses for chunk lengths and
// IHDR fields; e.g. bytes 00 00 01 00 give 256. The caller must supply four readable bytes.
std::uint32_t BigEndian32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// The defaults, zero sizes and colour type -1, are what ReadHeader returns for bytes that fail its
// checks, so the comparisons against the table fail rather than pass by chance.
struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bit_depth = 0;
  int colour_type = -1;
};

// IHDR comes first after the 8-byte signature: length, type, width, height,
// bit depth, colour type.
PngHeader ReadHeader(const EmbeddedFile& file) {
  static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  PngHeader header;
  // 33 bytes is 8 of signature, 4 of length, 4 of type, 13 of IHDR data and 4 of CRC; checking it
  // first keeps the reads at offsets 12 to 25 inside the buffer.
  if (file.size < 33 || std::memcmp(file.data, kSignature, 8) != 0 ||
      std::memcmp(file.data + 12, "IHDR", 4) != 0) {
    return header;
  }
  // Width and height are the first two IHDR fields; bit depth and colour type follow as single
  // bytes at offsets 24 and 25.
  header.width = BigEndian32(file.data + 16);
  header.height = BigEndian32(file.data + 20);
  header.bit_depth = file.data[24];
  header.colour_type = file.data[25];
  return header;
}

// The length of the first chunk of that type, or -1 when there is none.
long ChunkLength(const EmbeddedFile& file, const char* type) {
  // Starts just past the signature. Each chunk is a 4-byte length, a 4-byte type, its data and a
  // 4-byte CRC, hence the step of 12 plus the length.
  std::size_t at = 8;
  // Only a chunk whose 12 framing bytes fit is examined; a truncated tail ends the search with -1.
  while (at + 12 <= file.size) {
    const std::uint32_t length = BigEndian32(file.data + at);
    // The value is the data length alone; for PLTE that is 3 bytes per entry, so 6 means a
    // two-colour palette.
    if (std::memcmp(file.data + at + 4, type, 4) == 0) return static_cast<long>(length);
    at += 12 + std::size_t{length};
  }
  return -1;
}

// A linear search by name. An unknown name records a nonfatal failure and returns an empty file,
// which ReadHeader rejects and in which ChunkLength finds nothing, so the test goes on and reports
// what else is wrong.
const EmbeddedFile& Embedded(const std::string& name) {
  for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
    if (name == kEmbeddedPictures[i].name) return kEmbeddedPictures[i];
  }
  ADD_FAILURE() << name << " is not embedded";
  // Static, so the returned reference outlives the call.
  static const EmbeddedFile kNone{"", nullptr, 0};
  return kNone;
}

// Treats the decoded pixels as packed RGBA rows with no padding; e.g. (3, 2) in a 256-wide image
// starts at byte (2 * 256 + 3) * 4 = 2060. Nothing checks the bounds, so x and y must lie inside
// the image.
Rgba PixelAt(const TImage& image, int x, int y) {
  const auto& pixels = image.pixels().pixels;
  const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width()) +
                          static_cast<std::size_t>(x)) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Mean of red + green + blue over the pixels that are not fully transparent.
double MeanBrightness(const TImage& image) {
  double sum = 0;
  long count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgba pixel = PixelAt(image, x, y);
      // Skipping fully transparent pixels keeps an empty margin from pulling the mean down.
      if (pixel.alpha == 0) continue;
      sum += pixel.red + pixel.green + pixel.blue;
      ++count;
    }
  }
  // An image with no visible pixel gives 0 instead of dividing by zero; otherwise the result lies
  // between 0 and 765.
  return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

class PicturesTest : public ::testing::Test {
 protected:
  // Runs before every test: the headless backend is installed, each embedded picture is registered
  // under its name so Load's "incbin::" names resolve, and magenta is set as the colour
  // IMAGE_MASKED loads clear.
  void SetUp() override {
    platform::UseBackend(std::make_unique<platform::HeadlessBackend>());
    for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
      RegisterIncbin(kEmbeddedPictures[i].name, kEmbeddedPictures[i].data,
                     kEmbeddedPictures[i].size);
    }
    SetMaskColor(255, 0, 255);
  }

  // Loads a picture, failing the test when it does not decode.
  static ImageRef Load(const std::string& name, int flags = 0) {
    ImageRef image = LoadImage("incbin::" + name, flags);
    // EXPECT rather than ASSERT records the failure but lets the caller choose: each test either
    // asserts on the result or skips that picture.
    EXPECT_NE(image, nullptr) << name << " does not decode";
    return image;
  }
};

TEST_F(PicturesTest, TheFifteenPicturesAreEmbeddedInRegistrationOrder) {
  // Asserted because the loop below indexes both arrays with the same i, which is only sound when
  // the counts match.
  ASSERT_EQ(kEmbeddedPicturesCount, kPictureCount);
  for (std::size_t i = 0; i < kPictureCount; ++i) {
    EXPECT_STREQ(kEmbeddedPictures[i].name, kPictureTable[i].name) << "entry " << i;
    EXPECT_GT(kEmbeddedPictures[i].size, 0u) << kPictureTable[i].name;
  }
}

TEST_F(PicturesTest, EveryPictureHasItsListedSizeAndColourTypeAndDecodes) {
  for (const PictureRow& row : kPictureTable) {
    SCOPED_TRACE(row.name);
    // These checks read the raw embedded bytes, so the colour type and bit depth are the file's
    // own, not what the decoder converts them to.
    const PngHeader header = ReadHeader(Embedded(row.name));
    EXPECT_EQ(header.width, static_cast<std::uint32_t>(row.width));
    EXPECT_EQ(header.height, static_cast<std::uint32_t>(row.height));
    EXPECT_EQ(header.colour_type, row.colour_type);
    EXPECT_EQ(header.bit_depth, 8);
    const ImageRef image = Load(row.name);
    if (!image) continue;
    EXPECT_EQ(ImageWidth(image), row.width);
    EXPECT_EQ(ImageHeight(image), row.height);
  }
}

TEST_F(PicturesTest, MoreThanHalfOfTheRocketIsFullyTransparent) {
  const ImageRef rocket = Load("gfx/boing.png");
  ASSERT_NE(rocket, nullptr);
  long transparent = 0;
  for (int y = 0; y < rocket->height(); ++y) {
    for (int x = 0; x < rocket->width(); ++x) transparent += PixelAt(*rocket, x, y).alpha == 0;
  }
  // Doubling avoids integer division: for 256 by 256 it demands more than 32768 transparent
  // pixels.
  EXPECT_GT(transparent * 2, long{rocket->width()} * rocket->height());
  // Transparent all round the craft.
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {128, 0}, {0, 128}}) {
    EXPECT_EQ(PixelAt(*rocket, x, y).alpha, 0) << x << ", " << y;
  }
}

// Nose up and filling most of the height: the top of the craft is a point on
// its centre line, and its outline spans most of the picture.
TEST_F(PicturesTest, TheRocketStandsNoseUpAndFillsMostOfTheHeight) {
  const ImageRef rocket = Load("gfx/boing.png");
  ASSERT_NE(rocket, nullptr);
  int top = -1, bottom = -1, top_left = -1, top_right = -1;
  // A row-major scan: top is the first row with an opaque pixel, top_left and top_right its first
  // and last opaque x, and bottom the last row holding any opaque pixel.
  for (int y = 0; y < rocket->height(); ++y) {
    for (int x = 0; x < rocket->width(); ++x) {
      if (PixelAt(*rocket, x, y).alpha == 0) continue;
      if (top < 0) top = y;
      if (y == top) {
        if (top_left < 0) top_left = x;
        top_right = x;
      }
      bottom = y;
    }
  }
  ASSERT_GE(top, 0) << "the rocket has no opaque pixel";
  EXPECT_GE(bottom - top, 200);
  EXPECT_LE(top_right - top_left, 6);
  // The nose's midpoint must sit within 3 pixels of 127.5, the centre of columns 0 to 255.
  EXPECT_NEAR((top_left + top_right) / 2.0, 127.5, 3.0);
  // The porthole: blue in the upper middle.
  const Rgba porthole = PixelAt(*rocket, 128, 98);
  EXPECT_EQ(porthole.alpha, 255);
  EXPECT_GT(porthole.blue, porthole.red + 60) << porthole;
}

TEST_F(PicturesTest, TheDamagedRocketsKeepItsOutlineAndDarkenLevelByLevel) {
  const ImageRef rocket = Load("gfx/boing.png");
  ASSERT_NE(rocket, nullptr);
  double previous = MeanBrightness(*rocket);
  // Each level is compared with the one before, starting from the undamaged rocket, so the
  // brightness must fall strictly at every step.
  for (int level = 1; level <= 10; ++level) {
    const std::string name = "gfx/damage" + std::to_string(level) + ".png";
    SCOPED_TRACE(name);
    const ImageRef damaged = Load(name);
    if (!damaged) continue;
    long outline_changes = 0;
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 256; ++x) {
        outline_changes += PixelAt(*damaged, x, y).alpha != PixelAt(*rocket, x, y).alpha;
      }
    }
    // The outline is the alpha channel: one pixel whose alpha differs from the rocket's fails the
    // level.
    EXPECT_EQ(outline_changes, 0);
    const double brightness = MeanBrightness(*damaged);
    EXPECT_LT(brightness, previous);
    previous = brightness;
  }
  // damage10 is almost wholly blackened.
  EXPECT_LT(previous, MeanBrightness(*rocket) / 4);
}

TEST_F(PicturesTest, TheLandIsATwoColourChequerOf64PixelSquares) {
  EXPECT_EQ(ChunkLength(Embedded("gfx/land.png"), "PLTE"), 2 * 3);
  const ImageRef land = Load("gfx/land.png");
  ASSERT_NE(land, nullptr);
  constexpr Rgba kGrey{171, 171, 171, 255};
  constexpr Rgba kLightGrey{223, 223, 223, 255};
  long wrong = 0;
  for (int y = 0; y < land->height(); ++y) {
    for (int x = 0; x < land->width(); ++x) {
      // Squares alternate by the parity of their column and row index; e.g. (70, 10) gives 1 + 0,
      // odd, so light grey. 480 is 7.5 squares, so the bottom row of squares is half height.
      const Rgba expected = (x / 64 + y / 64) % 2 == 0 ? kGrey : kLightGrey;
      const Rgba pixel = PixelAt(*land, x, y);
      // Every mismatch is counted, but only the first five are reported, to keep the output short.
      if (pixel != expected && ++wrong <= 5) {
        ADD_FAILURE() << "at " << x << ", " << y << ": " << pixel << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(PicturesTest, TheShotHasNoAlphaAndThreeColours) {
  const EmbeddedFile& file = Embedded("gfx/shot.png");
  // With no tRNS chunk the palette carries no transparency, so every pixel should decode opaque
  // when no mask is asked for.
  EXPECT_EQ(ChunkLength(file, "tRNS"), -1);
  EXPECT_EQ(ChunkLength(file, "PLTE"), 3 * 3);
  const ImageRef shot = Load("gfx/shot.png", 0);
  ASSERT_NE(shot, nullptr);
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgba pixel = PixelAt(*shot, x, y);
      EXPECT_EQ(pixel.alpha, 255) << x << ", " << y;
      colours.insert({pixel.red, pixel.green, pixel.blue});
    }
  }
  EXPECT_EQ(colours.size(), 3u);
  EXPECT_EQ(PixelAt(*shot, 0, 0), kMagenta);
  EXPECT_EQ(PixelAt(*shot, 3, 3), (Rgba{255, 255, 255, 255}));
  const Rgba ring = PixelAt(*shot, 0, 3);
  EXPECT_GT(ring.red, 200);
  EXPECT_LT(ring.green, 64);
  EXPECT_LT(ring.blue, 64);
}

TEST_F(PicturesTest, TheShotsMagentaCornersBecomeTransparentUnderTheMaskColour) {
  // The masked and unmasked loads of one file are compared pixel by pixel: alpha must be 0 exactly
  // where the unmasked pixel is kMagenta and 255 elsewhere.
  const ImageRef shot = Load("gfx/shot.png", IMAGE_MASKED);
  ASSERT_NE(shot, nullptr);
  const ImageRef unmasked = Load("gfx/shot.png", 0);
  ASSERT_NE(unmasked, nullptr);
  for (auto [x, y] : {std::pair{0, 0}, {7, 0}, {0, 7}, {7, 7}}) {
    EXPECT_EQ(PixelAt(*shot, x, y).alpha, 0) << "corner " << x << ", " << y;
  }
  // Only the magenta goes: the ring and the centre stay opaque.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool magenta = PixelAt(*unmasked, x, y) == kMagenta;
      EXPECT_EQ(PixelAt(*shot, x, y).alpha, magenta ? 0 : 255) << x << ", " << y;
    }
  }
}

// The block, 256 by 128: an 8-pixel transparent margin, a dark grey rim, and
// a light grey face with a lighter bevel top and left, a darker one right and
// bottom.
TEST_F(PicturesTest, TheBlockHasItsMarginRimFaceAndBevels) {
  const ImageRef block = Load("gfx/block.png");
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->width(), 256);
  ASSERT_EQ(block->height(), 128);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 256; ++x) {
      // The inner rectangle, columns 8 to 247 and rows 8 to 119, is skipped; every other pixel is
      // margin, and ASSERT stops at the first bad one.
      if (x >= 8 && x < 248 && y >= 8 && y < 120) continue;
      ASSERT_EQ(PixelAt(*block, x, y).alpha, 0) << "margin at " << x << ", " << y;
    }
  }
  // Stepped corners: the rim's corner pixel is cut away.
  for (auto [x, y] : {std::pair{8, 8}, {247, 8}, {8, 119}, {247, 119}}) {
    EXPECT_EQ(PixelAt(*block, x, y).alpha, 0) << "corner " << x << ", " << y;
  }

  constexpr Rgba kRim{79, 79, 79, 255};
  constexpr Rgba kFace{186, 184, 184, 255};
  constexpr Rgba kLight{245, 245, 245, 255};
  constexpr Rgba kDark{146, 144, 144, 255};
  EXPECT_EQ(PixelAt(*block, 128, 64), kFace);

  // From each edge inward, through the middle of the block: rim, bevel, face.
  struct Walk {
    const char* edge;
    int x, y, step_x, step_y;
    Rgba bevel;
  };
  const Walk kWalks[] = {
      {"left", 8, 64, 1, 0, kLight},
      {"top", 128, 8, 0, 1, kLight},
      {"right", 247, 64, -1, 0, kDark},
      {"bottom", 128, 119, 0, -1, kDark},
  };
  for (const Walk& walk : kWalks) {
    SCOPED_TRACE(walk.edge);
    int x = walk.x, y = walk.y, rim = 0, bevel = 0;
    // Counts consecutive rim pixels from the edge inward, then bevel pixels; each loop stops at
    // the first pixel of another colour, which must then be the face.
    for (; PixelAt(*block, x, y) == kRim; x += walk.step_x, y += walk.step_y) ++rim;
    for (; PixelAt(*block, x, y) == walk.bevel; x += walk.step_x, y += walk.step_y) ++bevel;
    EXPECT_GE(rim, 6);
    EXPECT_LE(rim, 7);
    EXPECT_EQ(bevel, 4);
    EXPECT_EQ(PixelAt(*block, x, y), kFace);
  }
}

TEST_F(PicturesTest, TheRepairPictureIsARedCrossOnWhite) {
  const ImageRef repair = Load("gfx/repair.png");
  ASSERT_NE(repair, nullptr);
  const Rgba white{255, 255, 255, 255};
  for (auto [x, y] : {std::pair{0, 0}, {255, 0}, {0, 255}, {255, 255}, {10, 10}}) {
    EXPECT_EQ(PixelAt(*repair, x, y), white) << x << ", " << y;
  }
  // The centre and the four arms are red.
  for (auto [x, y] : {std::pair{128, 128}, {128, 50}, {128, 206}, {50, 128}, {206, 128}}) {
    const Rgba pixel = PixelAt(*repair, x, y);
    EXPECT_GT(pixel.red, 180) << x << ", " << y;
    EXPECT_LT(pixel.green, 80) << x << ", " << y;
    EXPECT_LT(pixel.blue, 80) << x << ", " << y;
  }
}

}  // namespace
