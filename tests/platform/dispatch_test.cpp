// dispatch_test.cpp -- moving into the program's folder, and TMPDIR across the move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace {

namespace fs = std::filesystem;

// Each test starts inside a new empty folder made by mkdtemp. TearDown undoes everything the test
// may have changed: the working folder, the scratch folder and TMPDIR, including unsetting TMPDIR
// when it was unset at the start.
class EnterProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before anything changes, so TearDown can return here even after EnterProgramFolder has
    // moved the process.
    started_in_ = fs::current_path();
    if (const char* value = std::getenv("TMPDIR")) saved_tmpdir_ = value;
    std::string pattern = (fs::temp_directory_path() / "tumblex-start-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, so pattern holds the created path
    // afterwards. A failed ASSERT here ends SetUp and the test body does not run.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    start_ = pattern;
    fs::current_path(start_);
  }
  void TearDown() override {
    // Leave start_ before deleting it, in case a test is still inside it.
    fs::current_path(started_in_);
    fs::remove_all(start_);
    if (saved_tmpdir_) {
      setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // Returns nullopt for an unset variable, so an unset TMPDIR and an empty one can be told apart.
  static std::optional<std::string> Tmpdir() {
    const char* value = std::getenv("TMPDIR");
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }

  fs::path start_;  // the folder the "program" is started from

 private:
  fs::path started_in_;
  std::optional<std::string> saved_tmpdir_;
};

TEST_F(EnterProgramFolderTest, MovesToTheProgramsOwnFolder) {
  platform::EnterProgramFolder();
  // On Linux, /proc/self/exe is a symlink to the running executable, so its parent is the
  // program's folder.
  EXPECT_EQ(fs::current_path(), fs::read_symlink("/proc/self/exe").parent_path());
}

// A relative TMPDIR is joined to the starting folder exactly as written, with no tidying:
// "./up/../shots" becomes start_/"./up/../shots", not start_/shots.
TEST_F(EnterProgramFolderTest, ARelativeTmpdirStaysUnderTheStartingFolder) {
  const struct {
    const char* tmpdir;
    const char* under_start;  // what it becomes below the starting folder
  } cases[] = {{"shots", "shots"},
               {"shots/today/", "shots/today/"},
               {".", "."},
               {"./up/../shots", "./up/../shots"}};
  for (const auto& c : cases) {
    // The previous case's EnterProgramFolder left the process in the program's folder. Going back
    // to start_ makes each case resolve against the same base.
    fs::current_path(start_);
    setenv("TMPDIR", c.tmpdir, 1);
    platform::EnterProgramFolder();
    EXPECT_EQ(Tmpdir(), (start_ / c.under_start).string()) << c.tmpdir;
  }
}

// Absolute, empty and unset values all come back unchanged; an unset TMPDIR is not created.
TEST_F(EnterProgramFolderTest, AnAbsoluteEmptyOrMissingTmpdirIsLeftAlone) {
  for (const char* tmpdir : {"/var/tmp", "/", ""}) {
    setenv("TMPDIR", tmpdir, 1);
    platform::EnterProgramFolder();
    EXPECT_EQ(Tmpdir(), tmpdir);
  }
  unsetenv("TMPDIR");
  platform::EnterProgramFolder();
  EXPECT_EQ(Tmpdir(), std::nullopt);
}

}  // namespace
