// showcase.cpp -- a small program showing the platform layer at work: the
// built-in pictures drawn scaled, rotated, tinted and blended, and text,
// until Escape or a close request.
#include <cmath>
#include <cstddef>
#include <string>

#include "embedded_files.h"
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// The window size passed to OpenDisplay; the centre (512, 384) and the edges of every drawing
// position are worked out from these two values.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// Four picture handles, loaded once by LoadPictures and passed by const reference to each draw
// function.
struct Pictures {
  ImageRef boing;
  ImageRef block;
  ImageRef shot;
  ImageRef land;
};

Pictures LoadPictures() {
  // Every embedded file is registered before the loads below, which name the pictures by incbin
  // path.
  for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
    RegisterIncbin(kEmbeddedPictures[i].name, kEmbeddedPictures[i].data,
                   kEmbeddedPictures[i].size);
  }
  // Mask colour, image flags and centred handle are set before the four loads, so they are in
  // force when each picture is loaded.
  SetMaskColor(255, 0, 255);
  SetAutoImageFlags(IMAGE_MASKED | IMAGE_FILTERED | IMAGE_MIPMAPPED);
  SetAutoCentreHandle(true);
  return Pictures{LoadImage("incbin::gfx/boing.png"), LoadImage("incbin::gfx/block.png"),
                  LoadImage("incbin::gfx/shot.png"), LoadImage("incbin::gfx/land.png")};
}

// Rotation, scale, alpha, blend and colour are global and stay as the last draw set them, so this
// puts them back to plain values.
void ResetTransform() {
  SetRotation(0.0f);
  SetScale(1.0f, 1.0f);
  SetAlpha(1.0f);
  SetBlend(BLEND_SOLID);
  SetColor(255, 255, 255);
}

// A row of blocks in changing colours, each turning a little further.
void DrawBlocks(const Pictures& pictures, int frame) {
  SetScale(0.25f, 0.25f);
  for (int i = 0; i < 12; ++i) {
    const double phase = frame * 0.03 + i * 0.5;
    // Each channel is 128 plus 127 times a sine, and the three sines are offset by 2.1 and 4.2;
    // frame 0, block 0 gives red 128, green 128+109=237, blue 128-110=18.
    SetColor(128 + static_cast<int>(127 * std::sin(phase)),
             128 + static_cast<int>(127 * std::sin(phase + 2.1)),
             128 + static_cast<int>(127 * std::sin(phase + 4.2)));
    // Each block is turned 15 further than its left neighbour, and the whole row turns 1 more
    // every frame.
    SetRotation(static_cast<float>(i * 15 + frame));
    // Blocks sit 76 apart, from x 96 (block 0) to x 932 (block 11).
    DrawImage(pictures.block, 96.0f + static_cast<float>(i) * 76.0f, 120.0f);
  }
}

// A ring of shots and a bouncing, spinning ball with a see-through shadow.
void DrawBallAndShots(const Pictures& pictures, int frame) {
  // The colour goes back to white after the last block's tint; the rotation stays as block 11 left
  // it.
  SetColor(255, 255, 255);
  SetScale(2.0f, 2.0f);
  for (int i = 0; i < 24; ++i) {
    // 24 shots are spaced a twenty-fourth of a circle apart, and the ring turns 0.02 radians a
    // frame.
    const double angle = i * (2.0 * 3.14159265358979 / 24.0) + frame * 0.02;
    // An ellipse 300 wide and 220 high around the centre, so x runs 212..812 and y runs 164..604.
    DrawImage(pictures.shot, static_cast<float>(kWidth / 2 + 300 * std::cos(angle)),
              static_cast<float>(kHeight / 2 + 220 * std::sin(angle)));
  }
  // The absolute sine keeps the bounce between 0 and 160, so the ball only rises and falls back.
  const float bounce = static_cast<float>(std::fabs(std::sin(frame * 0.05)) * 160.0);
  SetBlend(BLEND_ALPHA);
  SetAlpha(0.4f);
  SetColor(0, 0, 0);
  SetScale(0.6f, 0.2f);
  // The shadow is flattened to 0.6 by 0.2 and stays at y 560 while the ball moves.
  DrawImage(pictures.boing, kWidth / 2.0f + 20.0f, 560.0f);
  SetAlpha(1.0f);
  SetColor(255, 255, 255);
  SetScale(0.6f, 0.6f);
  SetRotation(static_cast<float>(frame * 2));
  // The ball's y runs from 470 (bounce 0) up to 310 (bounce 160).
  DrawImage(pictures.boing, kWidth / 2.0f, 470.0f - bounce);
}

void DrawCaptions(int frame) {
  // The ball left rotation, scale and blend set, so they are reset before any text is drawn.
  ResetTransform();
  SetHandle(0.0f, 0.0f);
  SetColor(255, 255, 0);
  DrawText("Tumblex showcase - press Escape to leave", 16.0f, 16.0f);
  SetColor(200, 220, 255);
  DrawText("frame " + std::to_string(frame) + "   " + CurrentTime(), 16.0f, 40.0f);
  // The title is drawn three times larger at 70% alpha, 72 above the bottom edge (y 696).
  SetScale(3.0f, 3.0f);
  SetBlend(BLEND_ALPHA);
  SetAlpha(0.7f);
  SetColor(255, 128, 64);
  DrawText("TUMBLEX", 16.0f, kHeight - 72.0f);
  SetScale(1.0f, 1.0f);
  SetAlpha(1.0f);
  SetBlend(BLEND_SOLID);
  SetColor(255, 255, 255);
  // Drawn solid at scale 1, this line runs across the window at y 688, just above the title.
  DrawLine(16.0f, kHeight - 80.0f, kWidth - 16.0f, kHeight - 80.0f);
  SetColor(40, 40, 90);
  DrawRect(kWidth - 180.0f, 16.0f, 164.0f, 40.0f);
}

void DrawFrame(const Pictures& pictures, int frame) {
  SetClearColor(64, 96, 128);
  Cls();
  ResetTransform();
  // The landscape dimmed, so the rest stands out.
  SetColor(90, 110, 140);
  // 1024/640 and 768/480 both give 1.6, the scale that stretches a 640 by 480 picture over the
  // whole window.
  SetScale(kWidth / 640.0f, kHeight / 480.0f);
  DrawImage(pictures.land, kWidth / 2.0f, kHeight / 2.0f);
  // Each later draw lies over the earlier ones: land, then blocks, shots and ball, with the
  // captions on top.
  DrawBlocks(pictures, frame);
  DrawBallAndShots(pictures, frame);
  DrawCaptions(frame);
}

}  // namespace

int main() {
  platform::EnterProgramFolder();
  platform::UseBackend(platform::MakeSdlBackend());
  SetWindowTitle("Tumblex showcase");
  SelectDisplayDriver(OpenGL2DDriver(), DISPLAY_BACKBUFFER);
  OpenDisplay(kWidth, kHeight, 0, 60, DISPLAY_BACKBUFFER);
  const Pictures pictures = LoadPictures();
  for (int frame = 0;; ++frame) {
    DrawFrame(pictures, frame);
    Flip(1);
    // Tested after Flip, so the frame in which Escape or a close request arrives is still shown.
    if (KeyPressCount(KEY_ESCAPE) > 0 || AppTerminate() != 0) break;
  }
  EndProgram();
}
