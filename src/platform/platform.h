// platform.h -- the 2D game platform the game stands on: display, drawing,
// images, audio, polled input, time, chance, built-in files and services.
//
// This header is all the game sees of the platform. It includes no SDL, GL,
// libpng or vorbisfile header; the backend behind these calls (the real one
// over SDL2 + OpenGL, or the headless one for tests) is chosen once, with
// platform::UseBackend, before the first call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TImage;
class TPixmap;
class TSound;
class TChannel;
struct DisplayDriver;

using ImageRef = std::shared_ptr<TImage>;
using PixmapRef = std::shared_ptr<TPixmap>;
using SoundRef = std::shared_ptr<TSound>;
using ChannelRef = std::shared_ptr<TChannel>;

// ---------------------------------------------------------------------------
// Constants

constexpr int BLEND_SOLID = 1;
constexpr int BLEND_ALPHA = 2;

constexpr int IMAGE_MASKED = 1;
constexpr int IMAGE_FILTERED = 2;
constexpr int IMAGE_MIPMAPPED = 4;

constexpr int DISPLAY_BACKBUFFER = 2;

constexpr int MOUSE_LEFT = 1;
constexpr int MOUSE_RIGHT = 2;
constexpr int MOUSE_MIDDLE = 3;

// Keys by Windows virtual-key code.
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_SPACE = 32;
constexpr int KEY_LEFT = 37;
constexpr int KEY_UP = 38;
constexpr int KEY_RIGHT = 39;
constexpr int KEY_DOWN = 40;
constexpr int KEY_0 = 48;  // KEY_0 + n for the digit n
constexpr int KEY_A = 65;  // KEY_A + n for the n-th letter
constexpr int KEY_P = 80;
constexpr int KEY_PAD_PLUS = 107;
constexpr int KEY_PAD_MINUS = 109;
constexpr int KEY_F1 = 112;
constexpr int KEY_F2 = 113;
constexpr int KEY_F3 = 114;
constexpr int KEY_F4 = 115;
constexpr int KEY_F5 = 116;
constexpr int KEY_F6 = 117;
constexpr int KEY_F7 = 118;
constexpr int KEY_F8 = 119;
constexpr int KEY_F9 = 120;
constexpr int KEY_F10 = 121;
constexpr int KEY_F11 = 122;
constexpr int KEY_F12 = 123;
constexpr int KEY_PLUS = 187;   // the = / + key of the main keyboard
constexpr int KEY_MINUS = 189;  // the - key of the main keyboard
constexpr int kKeyCodeCount = 256;

constexpr int kJoystickPorts = 4;
constexpr int kJoystickButtons = 32;

// ---------------------------------------------------------------------------
// Display

DisplayDriver* OpenGL2DDriver();
void SelectDisplayDriver(DisplayDriver* driver, int flags);
// Closes any display it opened before. depth 0: a centred window captioned
// with WindowTitle(); otherwise full screen at that size. Returns 1 on
// success. At start-up a failure ends the program (one line on stderr, exit
// code 1); a later full-screen failure falls back to the last window.
int OpenDisplay(int width, int height, int depth, int hertz, int flags);
void CloseDisplay();
int DisplayWidth();   // 0 while no display is open
int DisplayHeight();
int DisplayDepth();   // 0 for a window and while no display is open
int DesktopWidth();
int DesktopHeight();
// Presents the back buffer; sync != 0 paces to the hertz the display was
// opened with. Pumps the window's events.
void Flip(int sync);
void HidePointer();
int WindowInactive();
// 1 once after the user asked to close the window; the request is then cleared.
int AppTerminate();
void SetWindowTitle(const std::string& title);
const std::string& WindowTitle();

// ---------------------------------------------------------------------------
// Drawing state and primitives (logical coordinates, see SetLogicalSize)

void SetColor(int red, int green, int blue);  // components clamped to 0..255
void SetAlpha(float alpha);                   // clamped to 0..1
void SetBlend(int mode);
void SetRotation(float degrees);
void SetScale(float scale_x, float scale_y);
void SetHandle(float x, float y);
void SetOrigin(float x, float y);
void SetViewport(int x, int y, int width, int height);
void SetLogicalSize(float width, float height);
void SetClearColor(int red, int green, int blue);
void GetClearColor(int& red, int& green, int& blue);
void Cls();
void DrawImage(const ImageRef& image, float x, float y, int frame = 0);
void DrawRect(float x, float y, float width, float height);
void DrawLine(float x1, float y1, float x2, float y2, bool draw_last_pixel = true);
void DrawText(const std::string& text, float x, float y);
int TextWidth(const std::string& text);  // 8 per character 32..127, else 0
int TextHeight(const std::string& text);  // 16

// ---------------------------------------------------------------------------
// Images

void SetAutoImageFlags(int flags);
void SetMaskColor(int red, int green, int blue);
void SetAutoCentreHandle(bool enable);
// url is a file path or "incbin::" + a registered name; flags -1 takes the
// automatic flags. Returns null when the picture cannot be read.
ImageRef LoadImage(const std::string& url, int flags = -1);
int ImageWidth(const ImageRef& image);
int ImageHeight(const ImageRef& image);
// 1 when the opaque pixels (alpha not 0) of the two images, each drawn
// centred on its handle at (x, y), rotated and scaled, overlap.
int ImagesCollideTransformed(const ImageRef& image1, float x1, float y1, int frame1,
                             float rotation1, float scale_x1, float scale_y1,
                             const ImageRef& image2, float x2, float y2, int frame2,
                             float rotation2, float scale_x2, float scale_y2);
// A rectangle of the back buffer in display pixels; black beyond its edge.
PixmapRef GrabPixmap(int x, int y, int width, int height);
// Writes a file beside path and renames it into place, in the background
// (see pixmap.h); a newer picture for the same path replaces one not yet in
// place. Returns 1 when the folder takes new files; a later failure to write
// leaves nothing behind.
int SavePng(const PixmapRef& pixmap, const std::string& path, int compression);
int PixmapWidth(const PixmapRef& pixmap);
int PixmapHeight(const PixmapRef& pixmap);

// ---------------------------------------------------------------------------
// Audio. Silent, never failing, when there is no audio device.

// A missing or unreadable file gives a sound that plays nothing.
SoundRef LoadSound(const std::string& path, int flags);
// A new paused channel for the sound when channel is null.
ChannelRef PrepareSound(const SoundRef& sound, const ChannelRef& channel = nullptr);
void SetChannelVolume(const ChannelRef& channel, float volume);
void SetChannelPan(const ChannelRef& channel, float pan);  // -1 left .. 1 right
void StartChannel(const ChannelRef& channel);

// ---------------------------------------------------------------------------
// Polled input

// KeyDown, MouseDown and JoystickDown: 1 while held, and also for the rest
// of the frame (up to the next Flip) from the first read after a press that
// was let go before any read saw it.
int KeyPressCount(int key);  // presses since the last call for that key
int KeyDown(int key);
void ClearKeys();
float PointerX();  // logical coordinates, origin not subtracted
float PointerY();
float PointerXMove();  // movement since the last call, logical units
float PointerYMove();
void MovePointerTo(float x, float y);
int MouseDown(int button);
int MousePressCount(int button);
int MouseWheelSpeed();  // notches since the last call, positive away from the user
void ClearMouse();
int JoystickDown(int port, int button);
float JoystickX(int port);  // -1 .. 1
float JoystickY(int port);
void ClearJoystick(int port = -1);  // -1: every port

// ---------------------------------------------------------------------------
// Time and chance

int32_t Milliseconds();
void Delay(int milliseconds);
std::string CurrentTime();  // "hh:mm:ss", local time
void SeedRandom(int32_t seed);
float RandomFloat(float low, float high);  // [min, max) whatever the order
int RandomInt(int low, int high);          // inclusive, whatever the order

// ---------------------------------------------------------------------------
// Built-in files

void RegisterIncbin(const std::string& name, const void* data, std::size_t size);

// ---------------------------------------------------------------------------
// Program services

void Notify(const std::string& text, int serious);
void WriteDebugLog(const std::string& text);
// Closes the display and the audio device and ends the program with exit code 0.
[[noreturn]] void EndProgram();
