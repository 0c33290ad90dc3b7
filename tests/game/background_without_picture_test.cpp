// background_without_picture_test.cpp -- the backdrop when the land picture
// is missing: no crash, the dots keep their usual scale. A program of its own,
// so that no picture is ever registered in it.
#include <gtest/gtest.h>

#include <memory>

#include "game/background.h"
#include "game/startup.h"
#include "platform/headless/headless_backend.h"
#include "platform/platform.h"

namespace {

TEST(BackgroundWithoutPicture, DrawsTheDotsAtTheUsualScale) {
  auto backend = std::make_unique<platform::HeadlessBackend>();
  platform::HeadlessBackend* headless = backend.get();
  platform::UseBackend(std::move(backend));
  ASSERT_EQ(OpenDisplay(640, 480, 0, 60, 0), 1);
  fade_red = 1.0f;
  fade_green = 1.0f;
  fade_blue = 1.0f;

  Background bg;
  EXPECT_EQ(bg.bg, nullptr);
  EXPECT_EQ(bg.bgscale, 1.66375f);
  bg.CreateDebris();
  headless->ClearDrawLog();
  for (int frame = 0; frame < 3; ++frame) bg.UpdateBackground(1);

  int dots = 0;
  for (const platform::DrawCall& call : headless->draw_log()) {
    if (call.op != platform::DrawOp::kRect) continue;
    ++dots;
    EXPECT_EQ(call.state.scale_x, 1.66375f);
  }
  EXPECT_EQ(dots, 300);
}

}  // namespace
