// pixmap_test.cpp -- grabbing the back buffer and writing it out as PNG, in
// the background.
#include "platform/pixmap.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/image.h"
#include "platform/png_codec.h"
#include "platform/test_backend.h"
#include "scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<std::uint8_t>;

// Names in the folder other than those given: leftovers of a save.
std::vector<std::string> NamesBesides(const fs::path& folder,
                                      const std::vector<std::string>& expected) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
      names.push_back(name);
    }
  }
  return names;
}

class PixmapTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    folder_ = scratch_.path();
    ASSERT_FALSE(folder_.empty());
  }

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

  std::vector<std::string> Leftovers(const std::vector<std::string>& expected) const {
    return NamesBesides(folder_, expected);
  }

  test_support::ScratchFolder scratch_{"tumblex-pixmap"};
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
    // Loading waits for the picture to be written.
    const ImageRef image = LoadImage(path.string(), 0);
    EXPECT_TRUE(platform::FinishSaves());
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
  EXPECT_TRUE(platform::FinishSaves());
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
  EXPECT_TRUE(platform::FinishSaves());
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
  EXPECT_TRUE(platform::FinishSaves());
  EXPECT_TRUE(Leftovers({"taken"}).empty());
}

// A picture of the given size whose bytes all differ from their neighbours'.
platform::Rgba8Image Noise(int width, int height) {
  platform::Rgba8Image image{width, height, {}};
  image.pixels.resize(static_cast<std::size_t>(width) * height * 4);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : image.pixels) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

std::vector<char> FileBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// What EncodePng makes of the picture, written at once on this thread.
std::vector<char> EncodedHere(const platform::Rgba8Image& image, int compression,
                              const fs::path& scratch) {
  std::FILE* file = std::fopen(scratch.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file == nullptr) return {};
  EXPECT_TRUE(platform::EncodePng(image, file, compression));
  std::fclose(file);
  std::vector<char> bytes = FileBytes(scratch);
  fs::remove(scratch);
  return bytes;
}

TEST_F(PixmapTest, SavesInARowLandInOrderWithTheSameBytesAsAnImmediateEncoding) {
  platform::Rgba8Image first = Noise(320, 200);
  platform::Rgba8Image second = Noise(200, 320);
  second.pixels[0] = 7;  // not merely the first turned
  const fs::path same = folder_ / "shot.png";
  const fs::path other = folder_ / "other.png";
  // A large picture first, so the rest queue up behind it.
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(Noise(1024, 768)), other.string(), 0), 1);
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(first), same.string(), 0), 1);
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(first), other.string(), 9), 1);
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(second), same.string(), 0), 1);
  EXPECT_TRUE(platform::FinishSaves());
  EXPECT_EQ(FileBytes(same), EncodedHere(second, 0, folder_ / "here.png"));
  EXPECT_EQ(FileBytes(other), EncodedHere(first, 9, folder_ / "here.png"));
  EXPECT_TRUE(Leftovers({"shot.png", "other.png"}).empty());
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_write |
                             fs::perms::group_read | fs::perms::others_read;
  EXPECT_EQ(fs::status(same).permissions(), readable);
}

TEST_F(PixmapTest, AFailureInTheBackgroundLeavesNothingAndIsReported) {
  platform::Rgba8Image torn{4, 4, std::vector<std::uint8_t>(10, 255)};  // fewer bytes than pixels
  const fs::path path = folder_ / "shot.png";
  EXPECT_EQ(SavePng(std::make_shared<TPixmap>(torn), path.string(), 0), 1);
  EXPECT_FALSE(platform::FinishSaves());
  EXPECT_TRUE(Leftovers({}).empty());
  ASSERT_EQ(SavePng(GrabPixmap(0, 0, 3, 2), path.string(), 0), 1);
  EXPECT_TRUE(platform::FinishSaves());  // the failure was reported once
}

// From here on the calling thread can neither rename a file nor write a
// block of 4 KB or more to one; false when the kernel allows no such filter.
// (Smaller writes stay allowed: the sanitizers probe memory with them.)
bool ForbidFileWritesOnThisThread() {
  constexpr unsigned kBlock = 4096;
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 7, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 6, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 5, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_write, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pwrite64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
      BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kBlock, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

#if defined(__x86_64__)
TEST_F(PixmapTest, TheCallingThreadNeitherWritesNorPlacesTheFile) {
  const platform::Rgba8Image picture = Noise(640, 480);
  const fs::path path = folder_ / "shot.png";
  // The saving thread starts before the game's thread loses its writes.
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(Noise(4, 4)), path.string(), 0), 1);
  ASSERT_TRUE(platform::FinishSaves());
  bool filtered = false;
  int saved = -1;
  std::thread game([&] {
    filtered = ForbidFileWritesOnThisThread();
    if (filtered) saved = SavePng(std::make_shared<TPixmap>(picture), path.string(), 0);
  });
  game.join();
  if (!filtered) GTEST_SKIP() << "the kernel does not allow a system call filter here";
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(platform::FinishSaves());
  EXPECT_EQ(FileBytes(path), EncodedHere(picture, 0, folder_ / "here.png"));
}
#endif

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"),
                                                fs::directory_iterator()));
}

// Every press saves to the same path, so only the newest picture not yet
// written is worth keeping: however fast the presses come, no more pictures,
// open files or files beside the path are held than one picture being
// written and one waiting need, and the newest is what lands.
TEST_F(PixmapTest, AStormOfSavesToOnePathHoldsOnlyWhatTheNewestNeeds) {
  const fs::path path = folder_ / "shot.png";
  const platform::Rgba8Image noise = Noise(512, 512);
  const std::size_t descriptors_before = OpenDescriptors();
  // A large picture first, so that a queue would fill up behind it.
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(Noise(2048, 2048)), path.string(), 0), 1);
  platform::Rgba8Image newest;
  std::vector<std::weak_ptr<TPixmap>> taken;
  std::size_t most_pictures = 0;
  std::size_t most_descriptors = 0;
  std::size_t most_files_beside = 0;
  for (int press = 0; press < 60; ++press) {
    newest = noise;
    newest.pixels[0] = static_cast<std::uint8_t>(press);
    const PixmapRef pixmap = std::make_shared<TPixmap>(newest);
    ASSERT_EQ(SavePng(pixmap, path.string(), 0), 1);
    taken.push_back(pixmap);
    const auto held = [&pixmap](const std::weak_ptr<TPixmap>& p) {
      return !p.expired() && p.lock() != pixmap;
    };
    most_pictures = std::max<std::size_t>(most_pictures,
                                          std::count_if(taken.begin(), taken.end(), held));
    most_descriptors = std::max(most_descriptors, OpenDescriptors());
    most_files_beside = std::max(most_files_beside, Leftovers({"shot.png"}).size());
  }
  EXPECT_LE(most_pictures, 1u) << "earlier presses' pictures still held";
  EXPECT_LE(most_descriptors, descriptors_before + 1);
  EXPECT_LE(most_files_beside, 1u);
  EXPECT_TRUE(platform::FinishSaves());
  EXPECT_EQ(FileBytes(path), EncodedHere(newest, 0, folder_ / "here.png"));
  EXPECT_TRUE(Leftovers({"shot.png"}).empty());
}

// The dying copy of a death test runs the test again from its start, in a
// child process: it finds the parent's folder in the environment, and this
// fixture makes nothing of its own there.
class PixmapExitTest : public HeadlessTest {};

constexpr const char* kExitFolderVariable = "TUMBLEX_TEST_EXIT_FOLDER";

// A program killed while it writes a picture leaves at most the file it was
// writing through, and the next program's save to that path takes it up.
TEST_F(PixmapExitTest, ASaveCutShortByAKillIsTakenUpByTheNextSave) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<test_support::ScratchFolder> own;
  if (std::getenv(kExitFolderVariable) == nullptr) {
    own.emplace("tumblex-killed");
    ASSERT_FALSE(own->path().empty());
    setenv(kExitFolderVariable, own->path().c_str(), 1);
  }
  const fs::path folder = std::getenv(kExitFolderVariable);
  const fs::path path = folder / "shot.png";
  EXPECT_EXIT(
      {
        ASSERT_EQ(SavePng(std::make_shared<TPixmap>(Noise(2048, 2048)), path.string(), 0), 1);
        for (;;) {  // killed once the picture is partly written
          for (const std::string& name : NamesBesides(folder, {"shot.png"})) {
            std::error_code error;
            if (fs::file_size(folder / name, error) > 0) raise(SIGKILL);
          }
        }
      },
      testing::KilledBySignal(SIGKILL), "");
  unsetenv(kExitFolderVariable);
  ASSERT_EQ(NamesBesides(folder, {}).size(), 1u)
      << "the kill did not come while the picture was written";
  const platform::Rgba8Image small = Noise(8, 8);
  ASSERT_EQ(SavePng(std::make_shared<TPixmap>(small), path.string(), 0), 1);
  EXPECT_TRUE(platform::FinishSaves());
  EXPECT_EQ(FileBytes(path), EncodedHere(small, 0, folder / "here.png"));
  EXPECT_TRUE(NamesBesides(folder, {"shot.png"}).empty());
}

// Not even an exit on the next line cuts a picture short.
TEST_F(PixmapExitTest, TheProgramsEndWaitsForThePictureToBeWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::optional<test_support::ScratchFolder> own;
  if (std::getenv(kExitFolderVariable) == nullptr) {
    own.emplace("tumblex-exit");
    ASSERT_FALSE(own->path().empty());
    setenv(kExitFolderVariable, own->path().c_str(), 1);
  }
  const fs::path folder = std::getenv(kExitFolderVariable);
  const platform::Rgba8Image picture = Noise(640, 480);
  EXPECT_EXIT(
      {
        SavePng(std::make_shared<TPixmap>(picture), (folder / "shot.png").string(), 0);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  unsetenv(kExitFolderVariable);
  EXPECT_EQ(FileBytes(folder / "shot.png"), EncodedHere(picture, 0, folder / "here.png"));
}

}  // namespace
