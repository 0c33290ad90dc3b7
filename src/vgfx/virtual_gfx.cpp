// virtual_gfx.cpp -- maps the virtual screen onto the open display and stops
// the program when it is called out of order.
#include "vgfx/virtual_gfx.h"

#include <string>

#include "platform/platform.h"

// Holds the mapping that SetVirtualGraphics made last; it stays null until that first call, and
// the free functions at the end of this file read through it, so they need SetVirtualGraphics to
// have run first.
std::shared_ptr<VirtualGfx> VirtualGfx::VG;
int VirtualGfx::initialised = 0;
// The desktop size is read once by InitVirtualGraphics, before any display is open, and used in
// place of the display size only when SetVirtualGraphics is asked for the monitor's aspect.
int VirtualGfx::desktopwidth = 0;
int VirtualGfx::desktopheight = 0;

namespace {

// Closes the display only when asked, shows the text in a message box, then ends the program; it
// never returns, since EndProgram aborts if the backend's Exit comes back.
[[noreturn]] void StopWithProgrammerError(const std::string& text, bool close_display) {
  if (close_display) CloseDisplay();
  Notify(text, 1);
  EndProgram();
}

// Every buffer of the display black over its whole area, the bars included.
void BlankDisplay() {
  // The clear colour is saved here and restored at the end, so blanking leaves the game's own
  // clear colour as it was.
  int red = 0;
  int green = 0;
  int blue = 0;
  GetClearColor(red, green, blue);
  SetClearColor(0, 0, 0);
  // Three clear-and-flip passes, so that each of up to three buffers in the flip chain is cleared
  // once.
  for (int pass = 0; pass < 3; ++pass) {
    Cls();
    Flip(-1);
  }
  SetClearColor(red, green, blue);
}

}  // namespace

void VirtualGfx::CreateVG(int vwidth, int vheight) {
  // Replaces the current instance; anything still holding the old shared pointer keeps that old
  // mapping alive.
  auto made = std::make_shared<VirtualGfx>();
  made->vwidth = vwidth;
  made->vheight = vheight;
  VG = std::move(made);
}

int VirtualGfx::SetVirtualGraphics(int vwidth, int vheight, int monitoraspect) {
  // The first check closes the display before stopping. The second finds no display open, so there
  // is nothing to close.
  if (initialised == 0) {
    StopWithProgrammerError(
        "Programmer error! Call InitVirtualGraphics before SetVirtualGraphics!", true);
  }
  if (DisplayWidth() == 0 || DisplayHeight() == 0) {
    StopWithProgrammerError(
        "Programmer error! Call InitVirtualGraphics, then Graphics, then SetVirtualGraphics",
        false);
  }

  // Goes back to the full display, unscaled and unclipped, before blanking, so that the clear
  // reaches the bars as well.
  SetLogicalSize(static_cast<float>(DisplayWidth()), static_cast<float>(DisplayHeight()));
  SetOrigin(0.0f, 0.0f);
  SetViewport(0, 0, DisplayWidth(), DisplayHeight());
  BlankDisplay();

  CreateVG(vwidth, vheight);
  VirtualGfx& vg = *VG;

  int gw = DisplayWidth();
  int gh = DisplayHeight();
  // With monitoraspect set and a nonzero depth, the shape comes from the desktop size saved at
  // init, not from the display's own size.
  if (monitoraspect != 0 && DisplayDepth() != 0) {
    gw = desktopwidth;
    gh = desktopheight;
  }
  // For example, a 1920x1080 display with a 640x480 virtual screen gives 1.778 against 1.333,
  // which takes the first branch. There vscale is 2.25, shown_width is 1440, the logical size is
  // 853.33x480 and vxoff is (1920-1440)*0.2222 = 106.67, half of 853.33-640.
  const double display_shape = static_cast<double>(gw) / gh;
  const double virtual_shape = static_cast<double>(vwidth) / vheight;

  // Each value stored as a float is rounded there, and later steps use it.
  if (display_shape >= virtual_shape) {
    vg.vscale = static_cast<float>(static_cast<double>(gh) / vheight);
    const auto shown_width = static_cast<float>(vwidth / (1.0 / vg.vscale));
    const auto half_unit = static_cast<float>((1.0 / vg.vscale) / 2.0);
    SetLogicalSize(static_cast<float>(vwidth * (display_shape / virtual_shape)),
                   static_cast<float>(vheight));
    vg.vxoff = static_cast<float>((gw - static_cast<double>(shown_width)) * half_unit);
    vg.vyoff = 0.0f;
  } else {
    // The display is narrower than the virtual screen, for example 1280x1024. Then vscale is 2,
    // shown_height is 960, the logical height is 512 and vyoff is (1024-960)*0.25 = 16.
    vg.vscale = static_cast<float>(static_cast<double>(gw) / vwidth);
    const auto shown_height = static_cast<float>(vheight / (1.0 / vg.vscale));
    const auto half_unit = static_cast<float>((1.0 / vg.vscale) / 2.0);
    SetLogicalSize(static_cast<float>(vwidth),
                   static_cast<float>(vheight * (virtual_shape / display_shape)));
    vg.vxoff = 0.0f;
    vg.vyoff = static_cast<float>((gh - static_cast<double>(shown_height)) * half_unit);
  }

  // The origin shifts so virtual (0,0) falls at the inner corner of the bars, and the viewport
  // clips drawing to the virtual area; the offsets are truncated to whole units for the viewport.
  SetOrigin(vg.vxoff, vg.vyoff);
  SetViewport(static_cast<int>(vg.vxoff), static_cast<int>(vg.vyoff), vwidth, vheight);
  return 0;
}

float VirtualGfx::VMouseX() const {
  // Takes the bar offset off the pointer's position, so the left edge of the virtual screen reads
  // 0.
  return static_cast<float>(static_cast<double>(PointerX()) - vxoff);
}

float VirtualGfx::VMouseY() const {
  return static_cast<float>(static_cast<double>(PointerY()) - vyoff);
}

int VirtualGfx::VirtualWidth() const { return vwidth; }

int VirtualGfx::VirtualHeight() const { return vheight; }

int InitVirtualGraphics() {
  // The desktop size must be read while no display is open, so any display size above zero stops
  // the program.
  if (DisplayWidth() > 0 || DisplayHeight() > 0) {
    StopWithProgrammerError("Programmer error! Call InitVirtualGraphics BEFORE Graphics!", true);
  }
  VirtualGfx::desktopwidth = DesktopWidth();
  VirtualGfx::desktopheight = DesktopHeight();
  VirtualGfx::initialised = 1;
  return 0;
}

int SetVirtualGraphics(int vwidth, int vheight, int monitoraspect) {
  return VirtualGfx::SetVirtualGraphics(vwidth, vheight, monitoraspect);
}

float VMouseX() { return VirtualGfx::VG->VMouseX(); }

float VMouseY() { return VirtualGfx::VG->VMouseY(); }

int VirtualWidth() { return VirtualGfx::VG->VirtualWidth(); }

int VirtualHeight() { return VirtualGfx::VG->VirtualHeight(); }
