// virtual_gfx.h -- the fixed 640 by 480 virtual screen, scaled and centred
// with black bars on whatever display is open, and the pointer read in it.
#pragma once

#include <memory>

// One instance at a time: the mapping computed for the display then open.
class VirtualGfx {
 public:
  static std::shared_ptr<VirtualGfx> VG;  // the current instance
  static int initialised;                  // 1 once InitVirtualGraphics has run
  static int desktopwidth;
  static int desktopheight;

  VirtualGfx() = default;

  // Makes a new instance with the given virtual size the current one.
  static void CreateVG(int vwidth, int vheight);
  static int SetVirtualGraphics(int vwidth, int vheight, int monitoraspect);
  float VMouseX() const;
  float VMouseY() const;
  int VirtualWidth() const;
  int VirtualHeight() const;

  int vwidth = 0;
  int vheight = 0;
  float vxoff = 0.0f;  // width of the left bar, in virtual units
  float vyoff = 0.0f;  // height of the top bar
  float vscale = 0.0f;  // display pixels per virtual unit
};

// Once, before any display is opened.
int InitVirtualGraphics();
// After every opening of a display.
int SetVirtualGraphics(int vwidth, int vheight, int monitoraspect);
float VMouseX();
float VMouseY();
int VirtualWidth();
int VirtualHeight();
