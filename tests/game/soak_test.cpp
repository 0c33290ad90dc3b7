// soak_test.cpp -- the real frame loop under random input for 100,000 frames,
// with the game's invariants checked after every frame.
#include "soak.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "game_test_support.h"
#include "platform/pixmap.h"
#include "scratch_folder.h"

namespace {

using game_test::GameTest;

class SoakTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_FALSE(folder_.path().empty());
    // Space saves screenshots: keep them out of the shared temporary folder.
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    setenv("TMPDIR", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    platform::WaitForSaves();  // the screenshots land before their folder goes
    if (old_tmpdir_) {
      setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    GameTest::TearDown();
  }

  test_support::ScratchFolder folder_{"tumblex-soak"};
  std::optional<std::string> old_tmpdir_;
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
