// sdl_input_test.cpp -- SDL's events through the real backend into the polled
// input: key codes, repeats, mouse buttons, presses shorter than a frame,
// motion, wheel, close requests, pads (SDL's virtual joysticks) with
// hot-plugging, and the pointer warp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "xvfb/sdl_test_support.h"

namespace xvfb_test {
namespace {

void PushKey(SDL_Scancode scancode, SDL_Keycode sym, bool down, bool repeat = false) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  SDL_PushEvent(&event);
}

void PushMouseButton(Uint8 button, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&event);
}

void PushWindowEvent(Uint8 what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
  SDL_PushEvent(&event);
}

class SdlInput : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_DISPLAY();
    ASSERT_EQ(OpenDisplay(400, 300, 0, 60, 0), 1);
    ResetDrawing();
    Flip(0);  // the window's own opening events are read and gone
    ClearKeys();
    ClearMouse();
    AppTerminate();
  }
};

TEST_F(SdlInput, KeysArriveAsWindowsVirtualKeyCodes) {
  struct KeyCase {
    SDL_Scancode scancode;
    SDL_Keycode sym;
    int code;
  };
  const std::vector<KeyCase> cases = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13},
      {SDL_SCANCODE_A, SDLK_a, 65},
      {SDL_SCANCODE_P, SDLK_p, 80},
      {SDL_SCANCODE_Z, SDLK_z, 90},
      {SDL_SCANCODE_Q, SDLK_a, 65},    // a French keyboard's A key
      {SDL_SCANCODE_S, 0x44b, 83},     // a Cyrillic layout: the key at S
      {SDL_SCANCODE_0, SDLK_0, 48},
      {SDL_SCANCODE_1, SDLK_1, 49},
      {SDL_SCANCODE_9, SDLK_9, 57},
      {SDL_SCANCODE_1, SDLK_AMPERSAND, 49},  // a French keyboard's digit row
      {SDL_SCANCODE_F1, SDLK_F1, 112},
      {SDL_SCANCODE_F5, SDLK_F5, 116},
      {SDL_SCANCODE_F8, SDLK_F8, 119},
      {SDL_SCANCODE_F11, SDLK_F11, 122},
      {SDL_SCANCODE_F12, SDLK_F12, 123},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 107},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, 109},
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, 187},
      {SDL_SCANCODE_MINUS, SDLK_MINUS, 189},
      {SDL_SCANCODE_LEFT, SDLK_LEFT, 37},
      {SDL_SCANCODE_UP, SDLK_UP, 38},
      {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39},
      {SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8},
      {SDL_SCANCODE_TAB, SDLK_TAB, 9},
  };
  for (const KeyCase& k : cases) {
    PushKey(k.scancode, k.sym, true);
    EXPECT_EQ(KeyDown(k.code), 1) << "scancode " << k.scancode;
    PushKey(k.scancode, k.sym, false);
    EXPECT_EQ(KeyDown(k.code), 0) << "scancode " << k.scancode;
    EXPECT_EQ(KeyPressCount(k.code), 1) << "scancode " << k.scancode;
  }
}

TEST_F(SdlInput, KeyRepeatsAreNotPresses) {
  PushKey(SDL_SCANCODE_P, SDLK_p, true);
  for (int i = 0; i < 5; ++i) PushKey(SDL_SCANCODE_P, SDLK_p, true, true);
  EXPECT_EQ(KeyDown(KEY_P), 1);
  PushKey(SDL_SCANCODE_P, SDLK_p, false);
  PushKey(SDL_SCANCODE_P, SDLK_p, true);
  PushKey(SDL_SCANCODE_P, SDLK_p, false);
  EXPECT_EQ(KeyPressCount(KEY_P), 2);
}

TEST_F(SdlInput, MouseButtons) {
  struct ButtonCase {
    Uint8 sdl_button;
    int button;  // 0: none of the three
  };
  for (const ButtonCase b : {ButtonCase{SDL_BUTTON_LEFT, MOUSE_LEFT},
                             ButtonCase{SDL_BUTTON_RIGHT, MOUSE_RIGHT},
                             ButtonCase{SDL_BUTTON_MIDDLE, MOUSE_MIDDLE},
                             ButtonCase{SDL_BUTTON_X1, 0}}) {
    PushMouseButton(b.sdl_button, true);
    for (int button = MOUSE_LEFT; button <= MOUSE_MIDDLE; ++button) {
      EXPECT_EQ(MouseDown(button), button == b.button ? 1 : 0) << int{b.sdl_button};
    }
    PushMouseButton(b.sdl_button, false);
    for (int button = MOUSE_LEFT; button <= MOUSE_MIDDLE; ++button) {
      EXPECT_EQ(MousePressCount(button), button == b.button ? 1 : 0) << int{b.sdl_button};
      EXPECT_EQ(MouseDown(button), 0);
    }
  }
}

// Pressed and let go again between two frames, as an instant click or tap
// comes: the held reads see it through the next frame, and only that one.
TEST_F(SdlInput, APressLetGoBetweenFramesReadsDownForTheNextFrame) {
  PushMouseButton(SDL_BUTTON_LEFT, true);
  PushMouseButton(SDL_BUTTON_LEFT, false);
  PushKey(SDL_SCANCODE_MINUS, SDLK_MINUS, true);
  PushKey(SDL_SCANCODE_MINUS, SDLK_MINUS, false);
  Flip(0);
  for (int read = 1; read <= 2; ++read) {
    EXPECT_EQ(MouseDown(MOUSE_LEFT), 1) << "read " << read;
    EXPECT_EQ(KeyDown(KEY_MINUS), 1) << "read " << read;
  }
  Flip(0);
  EXPECT_EQ(MouseDown(MOUSE_LEFT), 0);
  EXPECT_EQ(KeyDown(KEY_MINUS), 0);
}

// Positions and movement in display pixels, read in logical units.
TEST_F(SdlInput, MotionIsScaledToTheLogicalSize) {
  SetLogicalSize(800.0f, 600.0f);
  PointerXMove();
  PointerYMove();
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = 100;
  event.motion.y = 50;
  event.motion.xrel = 10;
  event.motion.yrel = -5;
  SDL_PushEvent(&event);
  EXPECT_FLOAT_EQ(PointerX(), 200.0f);
  EXPECT_FLOAT_EQ(PointerY(), 100.0f);
  EXPECT_FLOAT_EQ(PointerXMove(), 20.0f);
  EXPECT_FLOAT_EQ(PointerYMove(), -10.0f);
}

TEST_F(SdlInput, WheelIsPositiveAwayFromTheUser) {
  struct WheelCase {
    int y;
    Uint32 direction;
    int notches;
  };
  for (const WheelCase w : {WheelCase{1, SDL_MOUSEWHEEL_NORMAL, 1},
                            WheelCase{-3, SDL_MOUSEWHEEL_NORMAL, -3},
                            WheelCase{2, SDL_MOUSEWHEEL_FLIPPED, -2}}) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = w.y;
    event.wheel.direction = w.direction;
    SDL_PushEvent(&event);
    EXPECT_EQ(MouseWheelSpeed(), w.notches) << w.y;
  }
}

// SDL reports a closed window both as a window event and as a quit: the
// request is seen once.
TEST_F(SdlInput, CloseRequestIsSeenOnce) {
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(AppTerminate(), 1);
  EXPECT_EQ(AppTerminate(), 0);
  SDL_PushEvent(&quit);
  EXPECT_EQ(AppTerminate(), 1);
}

// Losing and regaining the focus drops what was pressed before.
TEST_F(SdlInput, FocusChangesFlushKeysAndMouse) {
  for (const Uint8 what : {Uint8{SDL_WINDOWEVENT_FOCUS_LOST}, Uint8{SDL_WINDOWEVENT_FOCUS_GAINED}}) {
    PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, true);
    PushMouseButton(SDL_BUTTON_LEFT, true);
    PushWindowEvent(what);
    EXPECT_EQ(KeyDown(KEY_SPACE), 0) << int{what};
    EXPECT_EQ(KeyPressCount(KEY_SPACE), 0) << int{what};
    EXPECT_EQ(MouseDown(MOUSE_LEFT), 0) << int{what};
    PushKey(SDL_SCANCODE_SPACE, SDLK_SPACE, false);
    PushMouseButton(SDL_BUTTON_LEFT, false);
  }
}

// The opened window has the keyboard focus, so the game does not start paused.
TEST_F(SdlInput, OpenedWindowIsActive) { EXPECT_EQ(WindowInactive(), 0); }

// The pointer really moves: SDL sees it at the pixel asked for.
TEST_F(SdlInput, MovePointerToWarpsTheSystemPointer) {
  SetLogicalSize(800.0f, 600.0f);
  MovePointerTo(300.0f, 200.0f);
  int x = 0;
  int y = 0;
  for (int i = 0; i < 50 && (x != 150 || y != 100); ++i) {
    Delay(10);
    PointerX();
    SDL_GetMouseState(&x, &y);
  }
  EXPECT_EQ(x, 150);
  EXPECT_EQ(y, 100);
  EXPECT_FLOAT_EQ(PointerX(), 300.0f);
  EXPECT_FLOAT_EQ(PointerY(), 200.0f);
}

struct VirtualPad {
  Uint16 type;
  const char* name;
};

// Pads plugged in while running take the first free port; a game controller
// reports its buttons by their SDL names (A = 0) and its left stick, a
// plain joystick its raw buttons and first two axes. Unplugging frees the port.
TEST_F(SdlInput, PadsHotPlugOnTheFirstFreePort) {
  for (const VirtualPad pad : {VirtualPad{SDL_JOYSTICK_TYPE_GAMECONTROLLER, "controller"},
                               VirtualPad{SDL_JOYSTICK_TYPE_UNKNOWN, "plain joystick"}}) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = pad.type;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = pad.name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
    JoystickDown(0, 0);  // the device arrives and is opened
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(id);
    ASSERT_NE(joystick, nullptr) << pad.name << " was not opened";

    SDL_JoystickSetVirtualButton(joystick, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualAxis(joystick, 1, -32768);
    Flip(0);  // a pad's new state is read with the next frame
    EXPECT_EQ(JoystickDown(0, 0), 1) << pad.name;
    EXPECT_EQ(JoystickDown(0, 1), 0) << pad.name;
    EXPECT_EQ(JoystickDown(1, 0), 0) << pad.name;
    EXPECT_FLOAT_EQ(JoystickX(0), 1.0f) << pad.name;
    EXPECT_FLOAT_EQ(JoystickY(0), -1.0f) << pad.name;
    SDL_JoystickSetVirtualButton(joystick, 0, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(joystick, 1, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(joystick, 0, 0);
    Flip(0);
    EXPECT_EQ(JoystickDown(0, 0), 0) << pad.name;
    EXPECT_EQ(JoystickDown(0, 1), 1) << pad.name;
    EXPECT_FLOAT_EQ(JoystickX(0), 0.0f) << pad.name;

    SDL_JoystickDetachVirtual(device);
    Flip(0);
    EXPECT_EQ(JoystickDown(0, 1), 0) << pad.name << " after unplugging";
    EXPECT_FLOAT_EQ(JoystickY(0), 0.0f) << pad.name << " after unplugging";
  }
}

// Presses a key through the X server the first time the window gains the
// focus while it is alive: while OpenDisplay still sets the display up.
class KeyOnFocus {
 public:
  explicit KeyOnFocus(const std::string& key) : command_("xdotool key " + key) {
    SDL_AddEventWatch(&KeyOnFocus::Watch, this);
  }
  ~KeyOnFocus() { SDL_DelEventWatch(&KeyOnFocus::Watch, this); }
  KeyOnFocus(const KeyOnFocus&) = delete;
  KeyOnFocus& operator=(const KeyOnFocus&) = delete;
  bool pressed() const { return pressed_; }

 private:
  static int Watch(void* self, SDL_Event* event) {
    auto& watch = *static_cast<KeyOnFocus*>(self);
    if (!watch.pressed_ && event->type == SDL_WINDOWEVENT &&
        event->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
      watch.pressed_ = std::system(watch.command_.c_str()) == 0;
    }
    return 1;
  }

  std::string command_;
  bool pressed_ = false;
};

// A key pressed as the window appears, or while F11 switches the display,
// counts once the display is open.
TEST(SdlShowing, KeysPressedAsTheWindowShowsCount) {
  SKIP_WITHOUT_DISPLAY();
  if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "no xdotool";
  struct ShowCase {
    const char* name;
    int depth_before;  // -1: no display open before
    int depth;
    const char* key;
    int code;
  };
  const std::vector<ShowCase> cases = {
      {"the first window", -1, 0, "Escape", KEY_ESCAPE},
      {"the switch to full screen", 0, 32, "F11", KEY_F11},
      {"the switch back to the window", 32, 0, "F11", KEY_F11},
  };
  const auto open = [](int depth) {
    return depth == 0 ? OpenDisplay(400, 300, 0, 60, 0)
                      : OpenDisplay(DesktopWidth(), DesktopHeight(), 32, 60, 0);
  };
  for (const ShowCase& c : cases) {
    CloseDisplay();
    if (c.depth_before >= 0) {
      ASSERT_EQ(open(c.depth_before), 1) << c.name;
    }
    Flip(0);
    ClearKeys();
    KeyOnFocus key(c.key);
    ASSERT_EQ(open(c.depth), 1) << c.name;
    int presses = 0;
    for (int frame = 0; frame < 500 && (presses == 0 || !key.pressed()); ++frame) {
      Delay(10);
      Flip(0);
      presses += KeyPressCount(c.code);
    }
    ASSERT_TRUE(key.pressed()) << c.name << ": the window never gained the focus";
    EXPECT_EQ(presses, 1) << c.name;
  }
  CloseDisplay();
}

}  // namespace
}  // namespace xvfb_test
