// pixmap_test.cpp -- grabbing the back buffer and writing it out as PNG.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/test_backend.h"

namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

class PixmapTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    std::string pattern = (fs::path(testing::TempDir()) / "tumblex-pixmap-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A 3 by 2 back buffer of distinct colours.
  void SetBackBuffer(std::uint8_t alpha = 255) {
    platform::Rgba8Image buffer{3, 2, {}};
    for (std::uint8_t i = 0; i < 6; ++i) {
      buffer.pixels.insert(buffer.pixels.end(),
                           {static_cast<std::uint8_t>(40 * i), static_cast<std::uint8_t>(i + 1),
                            static_cast<std::uint8_t>(250 - i), alpha});
    }
    backend().SetBackBuffer(buffer);
  }

  // Names in the folder other than those given: leftovers of a save.
  std::vector<std::string> Leftovers(const std::vector<std::string>& expected) const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
        names.push_back(name);
      }
    }
    return names;
  }

  fs::path folder_;
};

TEST_F(PixmapTest, GrabbingBeyondTheBackBufferGivesOpaqueBlack) {
  SetBackBuffer();
  const PixmapRef pixmap = GrabPixmap(1, 1, 3, 2);
  ASSERT_NE(pixmap, nullptr);
  EXPECT_EQ(PixmapWidth(pixmap), 3);
  EXPECT_EQ(PixmapHeight(pixmap), 2);
  const Pixels want = {160, 5, 246, 255, 200, 6, 245, 255, 0, 0, 0, 255,
                       0,   0, 0,   255, 0,   0, 0,   255, 0, 0, 0, 255};
  EXPECT_EQ(pixmap->pixels().pixels, want);
  EXPECT_EQ(GrabPixmap(0, 0, 0, 5), nullptr);
  EXPECT_EQ(PixmapWidth(nullptr), 0);
  EXPECT_EQ(PixmapHeight(nullptr), 0);
}

TEST_F(PixmapTest, SavedPicturesReadBackPixelForPixel) {
  const struct {
    std::uint8_t alpha;
    int compression;
  } cases[] = {{255, 0}, {255, 9}, {128, 6}, {255, -3}, {255, 42}};
  for (const auto& c : cases) {
    SetBackBuffer(c.alpha);
    const PixmapRef pixmap = GrabPixmap(-1, 0, 5, 3);
    const fs::path path = folder_ / "shot.png";
    ASSERT_EQ(SavePng(pixmap, path.string(), c.compression), 1) << c.compression;
    const ImageRef image = LoadImage(path.string(), 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels().pixels, pixmap->pixels().pixels) << c.compression;
    EXPECT_TRUE(Leftovers({"shot.png"}).empty());
  }
}

TEST_F(PixmapTest, ALinkPlantedAtThePathIsReplacedNotFollowed) {
  SetBackBuffer();
  const fs::path target = folder_ / "precious.txt";
  std::ofstream(target) << "keep me";
  const fs::path path = folder_ / "shot.png";
  fs::create_symlink(target, path);
  ASSERT_EQ(SavePng(GrabPixmap(0, 0, 3, 2), path.string(), 0), 1);
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(path)));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  std::ifstream kept(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep me");
  EXPECT_NE(LoadImage(path.string(), 0), nullptr);
  EXPECT_TRUE(Leftovers({"shot.png", "precious.txt"}).empty());
}

TEST_F(PixmapTest, AnExistingFileIsReplacedWhole) {
  SetBackBuffer();
  const fs::path path = folder_ / "shot.png";
  std::ofstream(path) << std::string(100000, 'x');
  ASSERT_EQ(SavePng(GrabPixmap(0, 0, 3, 2), path.string(), 0), 1);
  EXPECT_LT(fs::file_size(path), 1000U);
  EXPECT_NE(LoadImage(path.string(), 0), nullptr);
}

TEST_F(PixmapTest, FailedSavesReturnZeroAndLeaveNothingBehind) {
  SetBackBuffer();
  const PixmapRef pixmap = GrabPixmap(0, 0, 3, 2);
  fs::create_directory(folder_ / "taken");
  EXPECT_EQ(SavePng(pixmap, (folder_ / "missing" / "shot.png").string(), 0), 0);
  EXPECT_EQ(SavePng(pixmap, (folder_ / "taken").string(), 0), 0);  // a folder is in the way
  EXPECT_EQ(SavePng(nullptr, (folder_ / "shot.png").string(), 0), 0);
  EXPECT_EQ(SavePng(pixmap, "", 0), 0);
  EXPECT_TRUE(Leftovers({"taken"}).empty());
}

}  // namespace
