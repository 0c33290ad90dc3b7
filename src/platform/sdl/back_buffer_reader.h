// back_buffer_reader.h -- grabs of the back buffer read into a pixel buffer
// object: the read is queued with the frame's other GL commands, so the game's
// thread does not wait for the GPU, and the pixels are fetched a frame later.
// The conversion to the display's pixels (flip, channel order, the scaling
// of a letterboxed display) runs on whichever thread first asks for them.
#pragma once

#include <SDL_opengl.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "../geometry.h"
#include "../grab.h"

namespace platform::sdl {

// How the display is shown in the drawable.
struct ShownDisplay {
  int display_width = 0;
  int display_height = 0;
  int drawable_height = 0;
  PixelRect box;  // where the display is shown, from the drawable's top-left
};

// What a grab reads of the drawable and how its pixels map to the display's.
struct ReadPlan {
  int x = 0, y = 0, width = 0, height = 0;       // the grab, in display pixels
  int left = 0, top = 0, right = 0, bottom = 0;  // its part inside the display
  PixelRect area;  // the drawable pixels read, from the drawable's top-left
  ShownDisplay shown;
};

// The plan of a grab; an empty area when nothing of the display shows in it.
ReadPlan PlanRead(int x, int y, int width, int height, const ShownDisplay& shown);
// The grab's picture from the area's pixels as GL returns them (rows from
// the bottom, blue, green, red, alpha): black and opaque where nothing is read.
Rgba8Image PictureOf(const ReadPlan& plan, const std::vector<std::uint8_t>& bottom_up);

class BackBufferReader {
 public:
  // Needs the GL context current.
  void Init();
  // Brings in what is still out and frees the buffer; the context must still be current.
  void Shutdown();

  // Queues a read of the back buffer as it is now; rendering before it must
  // be flushed to GL.
  std::shared_ptr<Grab> Read(int x, int y, int width, int height, const ShownDisplay& shown);
  // After each swap.
  void FrameShown() { ++frames_shown_; }
  // Brings in a read made before the last swap.
  void CollectEarlier();
  // Brings in any read still out.
  void CollectAll();

 private:
  struct BufferCalls {
    PFNGLGENBUFFERSPROC gen_buffers = nullptr;
    PFNGLDELETEBUFFERSPROC delete_buffers = nullptr;
    PFNGLBINDBUFFERPROC bind_buffer = nullptr;
    PFNGLBUFFERDATAPROC buffer_data = nullptr;
    PFNGLMAPBUFFERPROC map_buffer = nullptr;
    PFNGLUNMAPBUFFERPROC unmap_buffer = nullptr;
    bool Loaded() const {
      return gen_buffers && delete_buffers && bind_buffer && buffer_data && map_buffer &&
             unmap_buffer;
    }
  };
  struct Pending {
    std::weak_ptr<Grab> grab;
    ReadPlan plan;
    int frames_shown = 0;  // when it was read
  };

  bool ReadIntoBuffer(const ReadPlan& plan);
  std::vector<std::uint8_t> ReadNow(const ReadPlan& plan) const;

  BufferCalls gl_;
  GLuint buffer_ = 0;
  std::size_t capacity_ = 0;
  std::optional<Pending> pending_;
  int frames_shown_ = 0;
};

}  // namespace platform::sdl
