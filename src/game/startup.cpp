// startup.cpp -- the program body, the drawing defaults, the main-program
// globals and the game-state record.
#include "game/startup.h"

#include "embedded_files.h"
#include "game/background.h"
#include "game/blocks.h"
#include "game/flow.h"
#include "game/player.h"
#include "vgfx/virtual_gfx.h"

float volume = 0.5f;
float muted_volume = 0.5f;
float gravity = 0.05f;
float fade_alpha = 0.0f;
float fade_red = 0.0f;
float fade_green = 0.0f;
float fade_blue = 0.0f;
float shadow_fade = 0.0f;
int shadows_on = 1;
int vsync = 1;
float pad_y_factor = 0.0f;
int controller_mode = 1;
int rect_collision = 0;
int desktop_width = 0;
int desktop_height = 0;
int window_width = 1024;
int window_height = 768;
SoundRef snd_shot;
SoundRef snd_hit;
SoundRef snd_beep;
SoundRef snd_gameover;
ImageRef img_block;
ImageRef img_shot;
ImageRef img_boing;

namespace {

// Centred on x = 320 in the 8-unit font; the halving truncates.
int CentredOffset(const std::string& text) { return 320 - TextWidth(text) / 2; }

SoundRef LoadSoundEffect(const std::string& file_name) {
  return LoadSound(("sounds/" + sound_set) + file_name, 0);
}

}  // namespace

// Members are set in declaration order: the banners before their offsets,
// and the backdrop (which loads its picture) between display_depth and layers.
VarPack::VarPack()
    : msg_gameover("G A M E   O V E R"),
      msg_gameover_click("G A M E   O V E R   --   C L I C K   M O U S E"),
      msg_paused("P A U S E D   --   H I T   [P]   O R   C L I C K   M O U S E"),
      msg_welldone("W E L L   D O N E   --   C L I C K   M O U S E"),
      offset_gameover(CentredOffset(msg_gameover)),
      offset_gameover_click(CentredOffset(msg_gameover_click)),
      offset_paused(CentredOffset(msg_paused)),
      offset_welldone(CentredOffset(msg_welldone)),
      bgdisplay(std::make_shared<Background>()) {}

VarPack::~VarPack() = default;

void RegisterPictures() {
  for (std::size_t i = 0; i < kEmbeddedPicturesCount; ++i) {
    const EmbeddedFile& picture = kEmbeddedPictures[i];
    RegisterIncbin(picture.name, picture.data, picture.size);
  }
}

void StartUp() {
  PrepareGame();
  RunGame();
  EndProgram();
}

void PrepareGame() {
  RegisterPictures();
  // The platform layer's devices come up with the backend chosen in main.
  SetWindowTitle("Tumblex! - Press F11 for full-screen/windowed");
  SeedRandom(Milliseconds());
  muted_volume = volume;
  snd_shot = LoadSoundEffect("/shot.ogg");
  snd_hit = LoadSoundEffect("/hit.ogg");
  snd_beep = LoadSoundEffect("/beep.ogg");
  snd_gameover = LoadSoundEffect("/gameover.ogg");
  // Read once: F11 and the screenshot keep this size for the whole run.
  desktop_width = DesktopWidth();
  desktop_height = DesktopHeight();
  InitVirtualGraphics();  // before any display opens
  OpenGraphics(window_width, window_height, 0, 60, OpenGL2DDriver());
  SetVirtualGraphics(640, 480, 0);
  HidePointer();
  img_block = LoadImage("incbin::gfx/block.png", -1);
  img_shot = LoadImage("incbin::gfx/shot.png", -1);
  img_boing = LoadImage("incbin::gfx/boing.png", -1);
}

void OpenGraphics(int width, int height, int depth, int hertz, DisplayDriver* driver) {
  // Without a driver, the one selected at start-up stays in force.
  if (driver != nullptr) SelectDisplayDriver(driver, DISPLAY_BACKBUFFER);
  OpenDisplay(width, height, depth, hertz, 0);
  SetClearColor(64, 96, 128);
  SetAutoCentreHandle(true);
  SetHandle(0.5f, 0.5f);
  SetAutoImageFlags(IMAGE_MASKED + IMAGE_FILTERED + IMAGE_MIPMAPPED);
  SetMaskColor(255, 0, 255);
}
