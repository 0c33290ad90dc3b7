// images_test.cpp -- loading pictures: colour types, masking, handles, bad data.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "embedded_files.h"
#include "platform/image.h"
#include "platform/png_maker.h"
#include "platform/test_backend.h"
#include "scratch_folder.h"

namespace {

using Pixels = std::vector<std::uint8_t>;

// LoadBytes gives each call a new name, test/1.png, test/2.png and so on, so later registrations
// never reuse an earlier name.
class ImagesTest : public HeadlessTest {
 protected:
  // Registers bytes under a fresh name and loads them with the given flags.
  ImageRef LoadBytes(const Pixels& bytes, int flags) {
    // A deque keeps earlier elements in place when one is appended. The pointers already
    // registered therefore stay valid for the rest of the test.
    stored_.push_back(bytes);
    const std::string name = "test/" + std::to_string(stored_.size()) + ".png";
    RegisterIncbin(name, stored_.back().data(), stored_.back().size());
    return LoadImage("incbin::" + name, flags);
  }

  std::deque<Pixels> stored_;  // the store keeps pointers, not copies
};

// Fills a PngRecipe for MakePng from the usual fields, leaving palette and transparency unset.
PngRecipe Recipe(int width, int height, int color_type, int bit_depth, Pixels samples) {
  PngRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.color_type = color_type;
  recipe.bit_depth = bit_depth;
  recipe.samples = std::move(samples);
  return recipe;
}

// Each case gives the RGBA bytes of a 2 by 1 picture loaded plainly and loaded masked. In every
// case that carries alpha or tRNS, the masked bytes equal the plain ones.
struct DecodeCase {
  const char* name;
  PngRecipe recipe;
  Pixels want;         // RGBA of the two pixels
  Pixels want_masked;  // the same loaded masked, the mask colour being the first pixel's
};

std::vector<DecodeCase> DecodeCases() {
  std::vector<DecodeCase> cases;
  // The indices {1, 0} make the first pixel palette entry 1 (10, 20, 30) and the second entry 0
  // (255, 0, 255).
  PngRecipe palette = Recipe(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {1, 0});
  palette.palette = {{255, 0, 255}, {10, 20, 30}};
  cases.push_back(
      {"palette", palette, {10, 20, 30, 255, 255, 0, 255, 255}, {10, 20, 30, 0, 255, 0, 255, 255}});
  PngRecipe palette_trns = palette;
  palette_trns.palette_alpha = {0, 200};
  cases.push_back({"palette with tRNS",
                   palette_trns,
                   {10, 20, 30, 200, 255, 0, 255, 0},
                   {10, 20, 30, 200, 255, 0, 255, 0}});
  // 0x40 is 01 00 00 00 in binary, so the first 2-bit index is 1 and the second is 0.
  PngRecipe palette_2bit = Recipe(2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x40});  // indices 1, 0
  palette_2bit.palette = palette.palette;
  cases.push_back({"2-bit palette",
                   palette_2bit,
                   {10, 20, 30, 255, 255, 0, 255, 255},
                   {10, 20, 30, 0, 255, 0, 255, 255}});
  cases.push_back({"grey",
                   Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 200}),
                   {0, 0, 0, 255, 200, 200, 200, 255},
                   {0, 0, 0, 0, 200, 200, 200, 255}});
  // 0x80 has its top bit set, so the first pixel is white and the second black.
  cases.push_back({"1-bit grey",
                   Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 1, {0x80}),
                   {255, 255, 255, 255, 0, 0, 0, 255},
                   {255, 255, 255, 0, 0, 0, 0, 255}});
  PngRecipe grey_trns = Recipe(2, 1, PNG_COLOR_TYPE_GRAY, 8, {50, 0});
  grey_trns.transparent_grey = true;
  // Going by the expected bytes, the grey-0 pixel becomes transparent, and masking changes nothing
  // further.
  cases.push_back(
      {"grey with tRNS", grey_trns, {50, 50, 50, 255, 0, 0, 0, 0}, {50, 50, 50, 255, 0, 0, 0, 0}});
  cases.push_back({"grey and alpha",
                   Recipe(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {10, 128, 20, 0}),
                   {10, 10, 10, 128, 20, 20, 20, 0},
                   {10, 10, 10, 128, 20, 20, 20, 0}});
  cases.push_back({"RGB",
                   Recipe(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}),
                   {1, 2, 3, 255, 4, 5, 6, 255},
                   {1, 2, 3, 0, 4, 5, 6, 255}});
  cases.push_back({"RGBA",
                   Recipe(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {1, 2, 3, 255, 4, 5, 6, 77}),
                   {1, 2, 3, 255, 4, 5, 6, 77},
                   {1, 2, 3, 255, 4, 5, 6, 77}});
  // Each 16-bit sample keeps only its high byte: 0x1234 gives 0x12, 0x9abc gives 0x9a and 0x8000
  // gives 0x80.
  cases.push_back({"16-bit RGB",
                   Recipe(2, 1, PNG_COLOR_TYPE_RGB, 16,
                        {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xff, 0xff, 0, 0, 0x80, 0}),
                   {0x12, 0x56, 0x9a, 255, 0xff, 0, 0x80, 255},
                   {0x12, 0x56, 0x9a, 0, 0xff, 0, 0x80, 255}});
  return cases;
}

TEST_F(ImagesTest, EveryColourTypeDecodesToStraightRgba) {
  for (const DecodeCase& c : DecodeCases()) {
    const Pixels bytes = MakePng(c.recipe);
    ASSERT_FALSE(bytes.empty()) << c.name;
    const ImageRef plain = LoadBytes(bytes, 0);
    ASSERT_NE(plain, nullptr) << c.name;
    EXPECT_EQ(ImageWidth(plain), 2) << c.name;
    EXPECT_EQ(ImageHeight(plain), 1) << c.name;
    EXPECT_EQ(plain->pixels().pixels, c.want) << c.name;
    // The mask colour is the first pixel's decoded colour. In cases without alpha, only that
    // pixel's alpha drops to 0.
    SetMaskColor(c.want[0], c.want[1], c.want[2]);
    const ImageRef masked = LoadBytes(bytes, IMAGE_MASKED);
    ASSERT_NE(masked, nullptr) << c.name;
    EXPECT_EQ(masked->pixels().pixels, c.want_masked) << c.name;
  }
}

// The 3 by 1 picture is black, magenta and (1, 0, 0). The default mask of black clears only the
// first pixel; only an exact match is masked, so (1, 0, 0) keeps its alpha.
TEST_F(ImagesTest, TheMaskColourDefaultsToBlackAndAutoFlagsApplyToMinusOne) {
  const Pixels bytes = MakePng(Recipe(3, 1, PNG_COLOR_TYPE_RGB, 8, {0, 0, 0, 255, 0, 255, 1, 0, 0}));
  SetAutoImageFlags(IMAGE_MASKED | IMAGE_FILTERED | IMAGE_MIPMAPPED);
  // A flags value of -1 takes the automatic flags, whose three bits together make 7.
  const ImageRef automatic = LoadBytes(bytes, -1);
  ASSERT_NE(automatic, nullptr);
  EXPECT_EQ(automatic->flags(), 7);
  EXPECT_EQ(automatic->pixels().pixels, (Pixels{0, 0, 0, 0, 255, 0, 255, 255, 1, 0, 0, 255}));
  SetMaskColor(255, 0, 255);
  const ImageRef magenta = LoadBytes(bytes, -1);
  EXPECT_EQ(magenta->pixels().pixels, (Pixels{0, 0, 0, 255, 255, 0, 255, 0, 1, 0, 0, 255}));
  // Explicit flags replace the automatic ones, so without IMAGE_MASKED no pixel is cleared, even
  // with a mask colour set.
  const ImageRef unmasked = LoadBytes(bytes, IMAGE_FILTERED);
  EXPECT_EQ(unmasked->flags(), IMAGE_FILTERED);
  EXPECT_EQ(unmasked->pixels().pixels, (Pixels{0, 0, 0, 255, 255, 0, 255, 255, 1, 0, 0, 255}));
}

// The centred handle is exactly half the size, fractions included: 7 by 3 gives 3.5 by 1.5.
// Without auto-centring, it stays at 0, 0.
TEST_F(ImagesTest, AutoCentreHandlePutsTheHandleAtHalfTheSize) {
  const struct {
    int width, height;
    float handle_x, handle_y;
  } cases[] = {{256, 128, 128.0f, 64.0f}, {8, 8, 4.0f, 4.0f}, {7, 3, 3.5f, 1.5f}};
  for (const auto& c : cases) {
    const Pixels bytes = MakePng(Recipe(c.width, c.height, PNG_COLOR_TYPE_GRAY, 8,
                                      Pixels(static_cast<std::size_t>(c.width * c.height), 9)));
    SetAutoCentreHandle(false);
    const ImageRef corner = LoadBytes(bytes, 0);
    EXPECT_FLOAT_EQ(corner->handle_x(), 0.0f);
    EXPECT_FLOAT_EQ(corner->handle_y(), 0.0f);
    SetAutoCentreHandle(true);
    const ImageRef centred = LoadBytes(bytes, 0);
    EXPECT_FLOAT_EQ(centred->handle_x(), c.handle_x);
    EXPECT_FLOAT_EQ(centred->handle_y(), c.handle_y);
  }
}

// The unreadable inputs are: no bytes, text, the 8-byte signature alone, half a file, a corrupted
// data checksum, and an absurd width.
TEST_F(ImagesTest, UnreadablePicturesGiveNull) {
  const Pixels good = MakePng(Recipe(4, 4, PNG_COLOR_TYPE_RGB, 8, Pixels(48, 7)));
  Pixels truncated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  Pixels bad_crc = good;
  bad_crc[good.size() - 20] ^= 0xff;  // inside the pixel data
  Pixels huge = good;
  // Byte 16 is the first byte of the IHDR width, after the 8-byte signature, 4-byte length and
  // 4-byte type.
  huge[16] = 0x7f;  // a width of two billion pixels, with a valid header checksum
  // The IHDR checksum covers its type and its 13 data bytes (bytes 12 to 28). It is stored
  // big-endian in bytes 29 to 32, so only the size is wrong.
  const uLong crc = crc32(0L, huge.data() + 12, 17);
  for (int i = 0; i < 4; ++i)
    huge[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  const Pixels cases[] = {{},
                          {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'},
                          Pixels(good.begin(), good.begin() + 8),
                          truncated,
                          bad_crc,
                          huge};
  for (const Pixels& bytes : cases) {
    EXPECT_EQ(LoadBytes(bytes, -1), nullptr) << bytes.size() << " bytes";
  }
  // Names that cannot be found, such as an unregistered incbin name, a missing file or an empty
  // path, also give null. ImageWidth and ImageHeight of null are 0.
  EXPECT_EQ(LoadImage("incbin::never/registered.png"), nullptr);
  EXPECT_EQ(LoadImage("/no/such/folder/picture.png"), nullptr);
  EXPECT_EQ(LoadImage(""), nullptr);
  EXPECT_EQ(ImageWidth(nullptr), 0);
  EXPECT_EQ(ImageHeight(nullptr), 0);
}

TEST_F(ImagesTest, PicturesLoadFromFilesToo) {
  const Pixels bytes = MakePng(Recipe(2, 1, PNG_COLOR_TYPE_RGB, 8, {1, 2, 3, 4, 5, 6}));
  const test_support::ScratchFolder folder("tumblex-load");
  const std::filesystem::path path = folder / "picture.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  const ImageRef image = LoadImage(path.string(), 0);
  // The file is deleted before the pixels are checked, so the loaded image does not depend on the
  // file staying on disk.
  std::filesystem::remove(path);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixels().pixels, (Pixels{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST_F(ImagesTest, TheGamesBuiltInPicturesAllLoad) {
  SetAutoCentreHandle(true);
  for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
    const EmbeddedFile& file = kEmbeddedPictures[i];
    RegisterIncbin(file.name, file.data, file.size);
    // Flags 7 plus auto-centring, so the handle must be at half the width of each picture.
    const ImageRef image = LoadImage(std::string("incbin::") + file.name, 7);
    ASSERT_NE(image, nullptr) << file.name;
    const std::string name = file.name;
    // Expected sizes: shot 8 by 8, land 640 by 480, block 256 by 128, and every other picture 256
    // by 256.
    const int want_width = name == "gfx/shot.png" ? 8 : name == "gfx/land.png" ? 640 : 256;
    const int want_height = name == "gfx/shot.png"    ? 8
                            : name == "gfx/land.png"  ? 480
                            : name == "gfx/block.png" ? 128
                                                      : 256;
    EXPECT_EQ(ImageWidth(image), want_width) << name;
    EXPECT_EQ(ImageHeight(image), want_height) << name;
    EXPECT_FLOAT_EQ(image->handle_x(), static_cast<float>(want_width) / 2) << name;
  }
}

// Loading alone makes no texture. The first texture() call makes one, and later calls return the
// same id. Dropping the only ImageRef releases it.
TEST_F(ImagesTest, TheTextureIsMadeOnFirstUseAndReleasedWithTheImage) {
  ImageRef image = LoadBytes(MakePng(Recipe(1, 1, PNG_COLOR_TYPE_GRAY, 8, {1})), 0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(backend().textures_alive(), 0);
  const platform::TextureId texture = image->texture();
  EXPECT_NE(texture, 0U);
  EXPECT_EQ(image->texture(), texture);
  EXPECT_EQ(backend().textures_alive(), 1);
  image.reset();
  EXPECT_EQ(backend().textures_alive(), 0);
}

// After a new backend is installed, texture() makes a texture in that backend, and releasing the
// image frees it there.
TEST_F(ImagesTest, ANewBackendMakesItsOwnTextures) {
  ImageRef image = LoadBytes(MakePng(Recipe(1, 1, PNG_COLOR_TYPE_GRAY, 8, {1})), 0);
  static_cast<void>(image->texture());
  platform::HeadlessBackend& second = Install(std::make_unique<platform::HeadlessBackend>());
  EXPECT_NE(image->texture(), 0U);
  EXPECT_EQ(second.textures_alive(), 1);
  image.reset();
  EXPECT_EQ(second.textures_alive(), 0);
}

}  // namespace
