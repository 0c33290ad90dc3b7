// startup.h -- the program body, the drawing defaults, the main-program
// globals and the game-state record shared by every part of the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

class Background;
class Block;
class Rocket;

// --- main-program globals -------------------------------------------------

extern float volume;        // master sound volume, 0 to 1
extern float muted_volume;  // the volume kept while F2 mutes
extern float gravity;       // per frame; never changed
extern float fade_alpha;    // alpha multiplier of the scene's objects
extern float fade_red;      // colour multipliers of every drawing but the
extern float fade_green;    // black shadows and the cursor cross
extern float fade_blue;
extern float shadow_fade;  // alpha multiplier of the drop shadows
extern int shadows_on;
extern int vsync;
extern float pad_y_factor;
extern int controller_mode;  // 1 mouse, 2 game pad
extern int rect_collision;
extern int desktop_width;
extern int desktop_height;
extern int window_width;
extern int window_height;
extern SoundRef snd_shot;
extern SoundRef snd_hit;
extern SoundRef snd_beep;
extern SoundRef snd_gameover;
extern ImageRef img_block;
extern ImageRef img_shot;
extern ImageRef img_boing;

inline const std::string sound_set = "set1";

// A colour component under a fade multiplier, for SetColor: the product is
// formed wide and truncated toward zero.
inline int Faded(double component, float fade) {
  return static_cast<int>(component * static_cast<double>(fade));
}

// A fade or volume stepped up or down and held within 0..1; the bound is
// tested on the stored 32-bit value.
inline float RaisedToOne(float value, float step) {
  const float raised = value + step;
  return raised > 1.0f ? 1.0f : raised;
}

inline float LoweredToZero(float value, float step) {
  const float lowered = value - step;
  return lowered < 0.0f ? 0.0f : lowered;
}

// --- the game-state record -------------------------------------------------

// One for the whole run, made by RunGame once the display is open (the
// constructor measures the banners with TextWidth and loads the backdrop).
class VarPack {
 public:
  VarPack();
  ~VarPack();
  VarPack(const VarPack&) = delete;
  VarPack& operator=(const VarPack&) = delete;

  int level = 0;
  int reset_level = 0;
  int gameover_event = 0;
  int game_ending = 0;
  int quit = 0;
  ChannelRef play;
  int resetdamage = 0;
  std::string ctype;
  std::shared_ptr<Block> tblock;
  std::string msg_gameover;
  std::string msg_gameover_click;
  std::string msg_paused;
  std::string msg_welldone;
  int offset_gameover = 0;
  int offset_gameover_click = 0;
  int offset_paused = 0;
  int offset_welldone = 0;
  int gtoggle = 0;
  int display_width = 0;
  int display_height = 0;
  int display_depth = 0;
  std::shared_ptr<Background> bgdisplay;
  int layers = 5;
  int rowdelay = 10000;
  int rowtimer = 0;
  int firetimer = 0;
  int lowblocks = 0;
  int fadeout = 0;
  int fadein = 0;
  float last_mx = 0.0f;
  float last_my = 0.0f;
  float jx = 0.0f;
  float jy = 0.0f;
  float deadzone = 0.25f;
  float vx = 0.0f;
  float vy = 0.0f;
  float govx = 0.0f;
  float govy = 0.0f;
  int gameovertimer = 0;
  float mx = 0.0f;
  float my = 0.0f;
  int filter_left_click = 0;
  int left_click = 0;
  int pre_pause_state = 0;
  int rebound_mode = 1;
  std::shared_ptr<Rocket> player;
  int launch_step = 0;
  int firstshot = 0;
  int firedelay = 0;
};

// --- start-up ----------------------------------------------------------------

// The program body: PrepareGame, then the game until the player quits, then
// the end of the program. Does not return.
[[noreturn]] void StartUp();
// Start-up up to the game itself: registers the pictures, names the window,
// seeds the random numbers, loads the sounds, opens the window with the
// virtual screen in it and loads the images.
void PrepareGame();
// Registers the pictures built into the program in the store of built-in files.
void RegisterPictures();

// Opens a display and sets the drawing defaults. A null driver keeps the one
// selected at start-up.
void OpenGraphics(int width, int height, int depth, int hertz, DisplayDriver* driver);
