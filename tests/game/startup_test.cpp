// startup_test.cpp -- the game-state record's defaults and banners, the
// drawing defaults, and whole runs of the program from start-up to its end.
#include "game/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/background.h"
#include "game/flow.h"
#include "game_test_support.h"
#include "platform/audio.h"
#include "platform/image.h"
#include "vgfx/virtual_gfx.h"

namespace {

using game_test::GameTest;

// Notes when the system pointer is first hidden: after how many flips, and
// whether the virtual screen stood by then.
class PointerWatchingBackend : public platform::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  // Only the first hide is recorded; hidden_after_flips stays -1 if the pointer is never hidden.
  void SetPointerVisible(bool visible) override {
    if (!visible && hidden_after_flips < 0) {
      hidden_after_flips = flips();
      virtual_screen_when_hidden = VirtualGfx::VG != nullptr;
    }
    HeadlessBackend::SetPointerVisible(visible);
  }
  int hidden_after_flips = -1;
  bool virtual_screen_when_hidden = false;
};

// MakeBackend makes backend_ a PointerWatchingBackend, which is what makes the static_cast in
// watcher valid.
class StartUpTest : public GameTest {
 protected:
  std::unique_ptr<platform::HeadlessBackend> MakeBackend(int width, int height) override {
    return std::make_unique<PointerWatchingBackend>(width, height);
  }
  PointerWatchingBackend& watcher() { return static_cast<PointerWatchingBackend&>(*backend_); }

  // Runs the program body to its end; the exit code, or -1 if it returned.
  int RunProgram() {
    // StartUp ends by throwing ProgramExit. A normal return gives -1, which fails every
    // expectation of 0.
    try {
      StartUp();
    } catch (const platform::ProgramExit& exit) {
      return exit.code;
    }
    return -1;
  }
};

// Each expected offset is 320 minus 4 per character. For example, "G A M E   O V E R" has 17
// characters: 320 − 68 = 252. The 60-character pause banner gives 320 − 240 = 80.
TEST_F(StartUpTest, BannersAreCentredOnX320) {
  OpenGameWindow();
  const VarPack vp;
  EXPECT_EQ(vp.msg_gameover, "G A M E   O V E R");
  EXPECT_EQ(vp.msg_gameover_click, "G A M E   O V E R   --   C L I C K   M O U S E");
  EXPECT_EQ(vp.msg_paused, "P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E");
  EXPECT_EQ(vp.msg_welldone, "W E L L   D O N E   --   C L I C K   M O U S E");
  EXPECT_EQ(vp.offset_gameover, 252);
  EXPECT_EQ(vp.offset_gameover_click, 136);
  EXPECT_EQ(vp.offset_paused, 80);
  EXPECT_EQ(vp.offset_welldone, 136);
}

// The record is built after the window opens, because its backdrop loads a picture.
TEST_F(StartUpTest, RecordStartsFromItsDefaults) {
  OpenGameWindow();
  const VarPack vp;
  EXPECT_EQ(vp.level, 0);
  EXPECT_EQ(vp.reset_level, 0);
  EXPECT_EQ(vp.quit, 0);
  EXPECT_EQ(vp.gtoggle, 0);
  EXPECT_EQ(vp.display_width, 0);
  EXPECT_EQ(vp.display_depth, 0);
  EXPECT_EQ(vp.layers, 5);
  EXPECT_EQ(vp.rowdelay, 10000);
  EXPECT_EQ(vp.lowblocks, 0);
  EXPECT_EQ(vp.deadzone, 0.25f);
  EXPECT_EQ(vp.rebound_mode, 1);
  EXPECT_EQ(vp.pre_pause_state, 0);
  EXPECT_EQ(vp.firstshot, 0);
  EXPECT_EQ(vp.player, nullptr);
  EXPECT_EQ(vp.tblock, nullptr);
  ASSERT_NE(vp.bgdisplay, nullptr);
  EXPECT_NE(vp.bgdisplay->bg, nullptr) << "the backdrop loads the land picture";
}

TEST_F(StartUpTest, GlobalsStartFromTheirValues) {
  // No window or run comes first, so these are the values the globals hold before any start-up.
  EXPECT_EQ(gravity, 0.05f);
  EXPECT_EQ(vsync, 1);
  EXPECT_EQ(pad_y_factor, 0.0f);
  EXPECT_EQ(rect_collision, 0);
  EXPECT_EQ(window_width, 1024);
  EXPECT_EQ(window_height, 768);
  EXPECT_EQ(sound_set, "set1");
}

TEST_F(StartUpTest, OpenGraphicsSetsTheDrawingDefaults) {
  InitVirtualGraphics();
  OpenGraphics(1024, 768, 0, 60, OpenGL2DDriver());
  EXPECT_EQ(DisplayWidth(), 1024);
  EXPECT_EQ(DisplayHeight(), 768);
  EXPECT_EQ(DisplayDepth(), 0);
  SetClearColor(1, 2, 3);
  // Reopening with depth 32 and no driver resets the clear colour set just before to 64, 96, 128.
  OpenGraphics(1280, 1024, 32, 60, nullptr);
  EXPECT_EQ(DisplayDepth(), 32);
  int red = 0;
  int green = 0;
  int blue = 0;
  GetClearColor(red, green, blue);
  EXPECT_EQ(red, 64);
  EXPECT_EQ(green, 96);
  EXPECT_EQ(blue, 128);
  // The rectangle's draw state shows the default handle of 0.5, 0.5.
  DrawRect(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(backend_->draw_log().back().state.handle_x, 0.5f);
  EXPECT_EQ(backend_->draw_log().back().state.handle_y, 0.5f);
}

TEST_F(StartUpTest, TheShotsMagentaCornersAreTransparent) {
  OpenGameWindow();
  const ImageRef shot = LoadImage("incbin::gfx/shot.png", -1);
  ASSERT_NE(shot, nullptr);
  const platform::Rgba8Image& pixels = shot->pixels();
  auto alpha_at = [&pixels](int x, int y) {
    // The pixels are RGBA8, so the alpha byte is at (y·width + x)·4 + 3. For pixel (7,7) of the
    // 8-wide shot, that is (56 + 7)·4 + 3 = 255.
    return pixels.pixels[(static_cast<std::size_t>(y) * pixels.width + x) * 4 + 3];
  };
  EXPECT_EQ(alpha_at(0, 0), 0);
  EXPECT_EQ(alpha_at(7, 7), 0);
  EXPECT_EQ(alpha_at(4, 4), 255);
}

TEST_F(StartUpTest, ImagesGetTheAutomaticFlagsAndACentredHandle) {
  OpenGameWindow();
  struct Picture {
    const char* url;
    float handle_x;
    float handle_y;
  };
  // Each expected handle is half the picture's size. For example, the 256×128 block gives 128, 64.
  for (const Picture& picture : {Picture{"incbin::gfx/block.png", 128.0f, 64.0f},
                                 Picture{"incbin::gfx/shot.png", 4.0f, 4.0f},
                                 Picture{"incbin::gfx/boing.png", 128.0f, 128.0f}}) {
    const ImageRef image = LoadImage(picture.url, -1);
    ASSERT_NE(image, nullptr) << picture.url;
    // A flags argument of -1 yields the masked, filtered and mipmapped set.
    EXPECT_EQ(image->flags(), IMAGE_MASKED + IMAGE_FILTERED + IMAGE_MIPMAPPED) << picture.url;
    EXPECT_EQ(image->handle_x(), picture.handle_x) << picture.url;
    EXPECT_EQ(image->handle_y(), picture.handle_y) << picture.url;
  }
}

// --- whole runs ------------------------------------------------------------------------

// Flip numbers: SetVirtualGraphics blanks the display with three flips, so
// frame n of the first level ends with flip 3 + n.
constexpr int kBlankingFlips = 3;

TEST_F(StartUpTest, RunsFromAFixedSeedUntilEscapeAndEndsWithExitCodeZero) {
  backend_->SetTime(4711);
  backend_->SetFrameTime(16);
  std::vector<int> state_at_flip;
  // The state is recorded after each flip, so state_at_flip[i] belongs to flip i + 1. Escape is
  // queued after flip 103, so frame 101 reads it.
  SetFlipHook([this, &state_at_flip](int flip) {
    state_at_flip.push_back(game_state);
    if (flip == kBlankingFlips + 100) backend_->QueueKeyPress(KEY_ESCAPE);
  });

  EXPECT_EQ(RunProgram(), 0);

  // Frame 101 sees Escape; 29 frames of fade-out follow, the last drawn in full.
  ASSERT_EQ(backend_->flips(), kBlankingFlips + 101 + 29);
  // Frame n ends with flip 3 + n, which is index 3 + n − 1. For example, frame 1 is index 3.
  auto state_after_frame = [&state_at_flip](int frame) {
    return state_at_flip[static_cast<std::size_t>(kBlankingFlips + frame - 1)];
  };
  // Index 0 is the first blanking flip, before any level has been set up.
  EXPECT_EQ(state_at_flip[0], STATE_NOTSTARTED);
  EXPECT_EQ(state_after_frame(1), STATE_LEVELSTARTING);
  // The level-start phase lasts exactly 80 frames: frame 80 is still starting and frame 81 is
  // playing.
  EXPECT_EQ(state_after_frame(80), STATE_LEVELSTARTING);
  EXPECT_EQ(state_after_frame(81), STATE_PLAYING);
  EXPECT_EQ(state_after_frame(100), STATE_PLAYING);
  EXPECT_EQ(state_after_frame(101), STATE_ENDING);
  EXPECT_EQ(state_after_frame(130), STATE_ENDING);

  EXPECT_EQ(backend_->title(), "Tumblex! - Press F11 for full-screen/windowed");
  EXPECT_FALSE(backend_->pointer_visible());
  EXPECT_EQ(backend_->opens(), 1);
  EXPECT_EQ(desktop_width, 1920);
  EXPECT_EQ(desktop_height, 1080);
  EXPECT_EQ(muted_volume, 0.5f);
  EXPECT_NE(img_block, nullptr);
  EXPECT_NE(img_shot, nullptr);
  EXPECT_NE(img_boing, nullptr);
  EXPECT_LT(fade_alpha, 0.0f);
  EXPECT_EQ(fade_red, 0.0f);
}

// Start-up in its order: the pointer is hidden once the virtual screen has
// blanked the window, the random numbers are seeded from the clock before
// anything draws one, and the desktop's size is read once, before the window
// opens: F11 later opens that size even when the desktop has changed since.
TEST_F(StartUpTest, StartsInOrderSeededFromTheClockWithTheDesktopReadOnce) {
  backend_->SetTime(4711);
  std::vector<int> drawn_at_start;
  int display_width_after_f11 = 0;
  int display_height_after_f11 = 0;
  SetFlipHook([&](int flip) {
    if (flip == 1) {
      // Flip 1 falls within the blanking, before the game draws anything. These three draws must
      // match a generator seeded with the clock value 4711.
      for (int i = 0; i < 3; ++i) drawn_at_start.push_back(RandomInt(0, 1 << 30));
      // The desktop size changes only after start-up has read it.
      backend_->SetDesktopSize(1280, 1024);
    }
    if (flip == kBlankingFlips + 5) backend_->QueueKeyPress(KEY_F11);
    // Frame 6 reads the F11, and reopening the window adds three more blanking flips. By this
    // flip, the window therefore has its full-screen size.
    if (flip == kBlankingFlips + 6 + kBlankingFlips) {
      display_width_after_f11 = backend_->display_width();
      display_height_after_f11 = backend_->display_height();
      backend_->QueueKeyPress(KEY_ESCAPE);
    }
  });

  EXPECT_EQ(RunProgram(), 0);

  EXPECT_EQ(watcher().hidden_after_flips, kBlankingFlips);
  EXPECT_TRUE(watcher().virtual_screen_when_hidden);
  SeedRandom(4711);
  std::vector<int> seeded;
  for (int i = 0; i < 3; ++i) seeded.push_back(RandomInt(0, 1 << 30));
  EXPECT_EQ(drawn_at_start, seeded);
  // F11 opened the 1920×1080 size read at start-up, not the 1280×1024 set afterwards.
  EXPECT_EQ(display_width_after_f11, 1920);
  EXPECT_EQ(display_height_after_f11, 1080);
  EXPECT_EQ(ImageWidth(img_block), 256);
  EXPECT_EQ(ImageHeight(img_block), 128);
  EXPECT_EQ(ImageWidth(img_shot), 8);
  EXPECT_EQ(ImageWidth(img_boing), 256);
}

// The sounds come from the program's folder, each from its own file.
TEST_F(StartUpTest, LoadsEachSoundFromItsFile) {
  // getcwd with a null buffer allocates the string, which is freed at the end. chdir makes the
  // relative sound paths resolve.
  char* previous = getcwd(nullptr, 0);
  ASSERT_NE(previous, nullptr);
  ASSERT_EQ(chdir(TUMBLEX_SOURCE_DIR), 0);
  SetFlipHook([this](int flip) {
    if (flip == kBlankingFlips + 1) backend_->QueueKeyPress(KEY_ESCAPE);
  });
  EXPECT_EQ(RunProgram(), 0);
  struct Sound {
    // References are used so the comparison reads the globals as the run left them.
    const SoundRef& loaded;
    const char* file;
  };
  for (const Sound& sound : {Sound{snd_shot, "shot"}, Sound{snd_hit, "hit"},
                             Sound{snd_beep, "beep"}, Sound{snd_gameover, "gameover"}}) {
    const SoundRef expected = LoadSound(std::string("sounds/set1/") + sound.file + ".ogg", 0);
    ASSERT_NE(sound.loaded, nullptr) << sound.file;
    // Checking for a nonzero frame count keeps two empty loads from comparing equal.
    ASSERT_GT(expected->frames(), 0u) << sound.file;
    EXPECT_EQ(*sound.loaded->samples(), *expected->samples()) << sound.file;
  }
  EXPECT_EQ(chdir(previous), 0);
  std::free(previous);
}

TEST_F(StartUpTest, FirstFrameIsTheClearedScreenWithTheTextFadingIn) {
  SetFlipHook([this](int flip) {
    if (flip == kBlankingFlips + 1) backend_->QueueKeyPress(KEY_ESCAPE);
  });
  EXPECT_EQ(RunProgram(), 0);

  // The first frame: everything after the three blanking clears up to the next Cls.
  const auto& log = backend_->draw_log();
  // The calls collected are those from the fourth Cls up to, but not including, the fifth. The
  // first of them is that Cls itself.
  std::vector<platform::DrawCall> frame;
  int clears = 0;
  for (const platform::DrawCall& call : log) {
    if (call.op == platform::DrawOp::kCls) ++clears;
    if (clears == kBlankingFlips + 1) frame.push_back(call);
    if (clears > kBlankingFlips + 1) break;
  }
  ASSERT_FALSE(frame.empty());
  const platform::DrawState& cleared = frame.front().state;
  EXPECT_EQ(cleared.clear_red, 64);
  EXPECT_EQ(cleared.clear_green, 96);
  EXPECT_EQ(cleared.clear_blue, 128);
  // The logical screen is 640×480, whatever the window's size.
  EXPECT_EQ(cleared.logical_width, 640.0f);
  EXPECT_EQ(cleared.logical_height, 480.0f);

  const platform::DrawCall& last = frame.back();
  ASSERT_EQ(last.op, platform::DrawOp::kText);
  EXPECT_EQ(last.text, "State: Level starting");
  // 255 times the first fade step, 0.025, truncated.
  EXPECT_EQ(last.state.red, 6);
  EXPECT_EQ(last.state.green, 6);
  EXPECT_EQ(last.state.blue, 6);
}

TEST_F(StartUpTest, PausesOnPAndResumesOnP) {
  backend_->SetTime(1000);
  std::vector<int> state_at_flip;
  int pause_screens = 0;
  SetFlipHook([this, &state_at_flip, &pause_screens](int flip) {
    state_at_flip.push_back(game_state);
    // The log is counted and then cleared every flip, so each banner is counted once.
    for (const platform::DrawCall& call : backend_->draw_log()) {
      if (call.op == platform::DrawOp::kText &&
          call.text == "P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E") {
        ++pause_screens;
      }
    }
    backend_->ClearDrawLog();
    // The first P is queued after flip 93, so frame 91 reads it. The second is queued after flip
    // 98, the fourth pause pass, which ends the pause.
    if (flip == kBlankingFlips + 90) backend_->QueueKeyPress(KEY_P);
    if (flip == kBlankingFlips + 95) backend_->QueueKeyPress(KEY_P);
    if (flip == kBlankingFlips + 120) backend_->QueueKeyPress(KEY_ESCAPE);
  });
  EXPECT_EQ(RunProgram(), 0);

  // Frame 91 pauses; frame 92 holds the pause loop, whose passes each flip.
  EXPECT_EQ(state_at_flip[kBlankingFlips + 90], STATE_PAUSED);
  EXPECT_EQ(state_at_flip[kBlankingFlips + 91], STATE_PAUSED) << "the first pause screen";
  EXPECT_EQ(pause_screens, 2 * 4) << "four pause screens, each banner over its black copy";
  // Frame 92 goes on after its four pause passes and is drawn in the resumed state.
  const std::size_t frame_92_flip = kBlankingFlips + 92 + 4;
  EXPECT_EQ(state_at_flip[frame_92_flip - 2], STATE_PAUSED) << "the last pause screen";
  EXPECT_EQ(state_at_flip[frame_92_flip - 1], STATE_PLAYING);
  EXPECT_EQ(state_at_flip.back(), STATE_ENDING);
}

}  // namespace
