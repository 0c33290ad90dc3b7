// soak_test.cpp -- the real frame loop under random input for 100,000 frames,
// with the game's invariants checked after every frame.
#include "soak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "game_test_support.h"

namespace {

using game_test::GameTest;

class SoakTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Space saves screenshots: keep them out of the shared temporary folder.
    folder_ = std::filesystem::temp_directory_path() / ("tumblex-soak-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    setenv("TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TMPDIR");
    std::filesystem::remove_all(folder_);
    GameTest::TearDown();
  }

  std::filesystem::path folder_;
};

TEST_F(SoakTest, HundredThousandFramesOfRandomInputKeepTheInvariants) {
  soak::Run run(20261216, 100000);
  const soak::Report report = run.Play(*backend_);

  EXPECT_EQ(report.frames, 100000);
  EXPECT_GT(report.levels, 1);
  for (const std::string& violation : report.violations) ADD_FAILURE() << violation;
  RecordProperty("levels", report.levels);
  RecordProperty("runs", report.runs);
  RecordProperty("most_shots", report.most_shots);
}

}  // namespace
