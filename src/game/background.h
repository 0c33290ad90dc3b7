// background.h -- the turning, colour-swept backdrop with its falling
// debris, and the back layer of every frame (backdrop, exhaust, cursor cross).
#pragma once

#include <array>
#include <memory>

#include "platform/platform.h"

class VarPack;

// A small dot falling down the screen over the backdrop.
class Debris {
 public:
  Debris();  // draws its position, speed, size and colour
  int Update(int animate);

  float x = 0.0f;
  float y = 0.0f;
  float ys = 0.0f;
  int size = 0;
  int r = 0;
  int g = 0;
  int b = 255;
};

class Background {
 public:
  Background();  // loads the land picture
  int ResetBackgroundColors(int r, int g, int b);
  int CreateDebris();
  int UpdateBackground(int animate);

  ImageRef bg;
  float bgscale = 0.0f;
  float bgang = 0.0f;
  float bgangspeed = 0.0f;
  float backr = 0.0f;
  float backg = 0.0f;
  float backb = 0.0f;
  float backtr = 0.0f;
  float backtg = 0.0f;
  float backtb = 0.0f;
  float backstep = 0.0f;
  float backstepr = 0.0f;
  float backstepg = 0.0f;
  float backstepb = 0.0f;
  int backsgn = 0;
  int bgtoggle = 0;
  std::array<std::unique_ptr<Debris>, 100> debrisitem;

 private:
  void Turn();       // one animated frame of the rotation
  void SweepTint();  // one animated frame of the colour sweep
  void AimSweep();   // the steps and direction toward the current target tint
};

double Distance(float x1, float y1, float x2, float y2);
int DrawBackground(VarPack& vp, int animate);
