// back_buffer_reader.cpp -- reads of the back buffer through a pixel buffer
// object, brought in a frame later.
#include "platform/sdl/back_buffer_reader.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/sdl/gl_calls.h"

namespace platform::sdl {

namespace {

// The drawable pixel, along one axis of the box, under the centre of a
// display pixel: each display pixel shows the one nearest it.
int Source(int at, int size, int box_size) {
  // This is a nearest-neighbour lookup. For display width 800 and box width 400, display column 5
  // maps to (5.5 * 400 / 800) = 2.75, so 2. The min keeps the last column inside the box.
  return std::min(box_size - 1, static_cast<int>((at + 0.5) * box_size / size));
}

using gl::Load;

// Pixel buffer objects are GL 2.1's.
bool HasPixelBuffers() {
  // The version string has the form "major.minor" followed by anything. A missing or unparsable
  // string counts as no pixel buffers.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0;
  int minor = 0;
  if (version == nullptr || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  return major > 2 || (major == 2 && minor >= 1);
}

// Each pixel is 4 bytes, read as BGRA.
std::size_t AreaBytes(const PixelRect& area) {
  return static_cast<std::size_t>(area.width) * area.height * 4;
}

}  // namespace

ReadPlan PlanRead(int x, int y, int width, int height, const ShownDisplay& shown) {
  ReadPlan plan;
  plan.x = x;
  plan.y = y;
  plan.width = std::max(width, 0);
  plan.height = std::max(height, 0);
  plan.shown = shown;
  // left, top, right and bottom are the requested rectangle clipped to the display. Anything
  // outside them stays black in PictureOf.
  plan.left = std::max(x, 0);
  plan.top = std::max(y, 0);
  plan.right = std::min(x + plan.width, shown.display_width);
  plan.bottom = std::min(y + plan.height, shown.display_height);
  const PixelRect& box = shown.box;
  // With no overlap or an empty box, the area stays empty, so Read falls to ReadNow, which reads
  // nothing, and the picture is all black.
  if (plan.right <= plan.left || plan.bottom <= plan.top || box.width <= 0 || box.height <= 0) {
    return plan;
  }
  // Only the part of the box that the grab's pixels come from.
  const int first_column = Source(plan.left, shown.display_width, box.width);
  const int last_column = Source(plan.right - 1, shown.display_width, box.width);
  const int first_row = Source(plan.top, shown.display_height, box.height);
  const int last_row = Source(plan.bottom - 1, shown.display_height, box.height);
  // For example, with display width 800, box width 400 at x 0, and a grab at x 100 of width 50:
  // Source gives 50 and 74, so the area spans 25 box columns.
  plan.area = PixelRect{box.x + first_column, box.y + first_row, last_column - first_column + 1,
                        last_row - first_row + 1};
  return plan;
}

Rgba8Image PictureOf(const ReadPlan& plan, const std::vector<std::uint8_t>& bottom_up) {
  // The picture starts opaque black, so clipped parts and a failed read both show black.
  Rgba8Image out = OpaqueBlack(plan.width, plan.height);
  const PixelRect& area = plan.area;
  // A read shorter than the area, such as the empty one left by a failed map, leaves the picture
  // black.
  if (out.pixels.empty() || area.width <= 0 || area.height <= 0 ||
      bottom_up.size() < AreaBytes(area)) {
    return out;
  }
  const ShownDisplay& shown = plan.shown;
  // These offsets turn box-relative Source results into indices within the area that was actually
  // read.
  const int first_column = area.x - shown.box.x;
  const int first_row = area.y - shown.box.y;
  std::vector<int> from_columns;
  from_columns.reserve(static_cast<std::size_t>(plan.right - plan.left));
  // The column mapping is worked out once and reused for every row.
  for (int column = plan.left; column < plan.right; ++column) {
    from_columns.push_back(Source(column, shown.display_width, shown.box.width) - first_column);
  }
  const std::size_t row_bytes = static_cast<std::size_t>(area.width) * 4;
  for (int row = plan.top; row < plan.bottom; ++row) {
    const int from_row = Source(row, shown.display_height, shown.box.height) - first_row;
    const std::uint8_t* line =
        bottom_up.data() + static_cast<std::size_t>(area.height - 1 - from_row) * row_bytes;
    std::uint8_t* target =
        out.pixels.data() +
        ((static_cast<std::size_t>(row - plan.y) * plan.width) + (plan.left - plan.x)) * 4;
    for (const int from : from_columns) {
      const std::uint8_t* bgra = line + static_cast<std::size_t>(from) * 4;
      // BGRA becomes RGBA, and alpha is forced to 255.
      target[0] = bgra[2];
      target[1] = bgra[1];
      target[2] = bgra[0];
      target[3] = 255;
      target += 4;
    }
  }
  return out;
}

void BackBufferReader::Init() {
  Load(gl_.gen_buffers, "glGenBuffers");
  Load(gl_.delete_buffers, "glDeleteBuffers");
  Load(gl_.bind_buffer, "glBindBuffer");
  Load(gl_.buffer_data, "glBufferData");
  Load(gl_.map_buffer, "glMapBuffer");
  Load(gl_.unmap_buffer, "glUnmapBuffer");
  // Without the buffer, grabs are read at once.
  if (gl_.Loaded() && HasPixelBuffers()) gl_.gen_buffers(1, &buffer_);
}

void BackBufferReader::Shutdown() {
  // A pending read is brought in before the buffer is deleted, so its grab still receives pixels.
  CollectAll();
  if (buffer_ != 0) gl_.delete_buffers(1, &buffer_);
  buffer_ = 0;
  capacity_ = 0;
}

std::shared_ptr<Grab> BackBufferReader::Read(int x, int y, int width, int height,
                                             const ShownDisplay& shown) {
  const ReadPlan plan = PlanRead(x, y, width, height, shown);
  // The reader has a single buffer, so only one read can be outstanding.
  CollectAll();  // one buffer: a read still in it is brought in first
  // Each grab is handed CollectAll, which is the step that brings this reader's pending read in.
  auto grab = std::make_shared<Grab>(plan.width, plan.height, [this] { CollectAll(); });
  if (plan.area.width > 0 && plan.area.height > 0 && ReadIntoBuffer(plan)) {
    // The frame count is recorded so CollectEarlier brings this read in only once a later frame
    // has been shown.
    pending_ = Pending{grab, plan, frames_shown_};
    return grab;
  }
  std::vector<std::uint8_t> read = ReadNow(plan);
  // Without a buffer, or with an empty area, the pixels are read synchronously and delivered at
  // once.
  grab->Deliver([plan, read = std::move(read)] { return PictureOf(plan, read); });
  return grab;
}

// GL counts rows from the bottom of the drawable.
bool BackBufferReader::ReadIntoBuffer(const ReadPlan& plan) {
  if (buffer_ == 0) return false;
  const std::size_t bytes = AreaBytes(plan.area);
  gl_.bind_buffer(GL_PIXEL_PACK_BUFFER, buffer_);
  // The buffer only grows. Smaller reads reuse the capacity already there.
  if (bytes > capacity_) {
    // Earlier GL errors are drained, so the check below reflects glBufferData alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    gl_.buffer_data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    if (glGetError() != GL_NO_ERROR) {  // out of memory: read at once instead
      gl_.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
      capacity_ = 0;
      return false;
    }
    capacity_ = bytes;
  }
  const PixelRect& area = plan.area;
  glReadBuffer(GL_BACK);
  // GL counts rows from the bottom. With drawable height 600, an area at y 100 of height 50 starts
  // at GL row 450. With a pack buffer bound, the null pointer means offset 0 into that buffer.
  glReadPixels(area.x, plan.shown.drawable_height - area.y - area.height, area.width, area.height,
               GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  // Unbinding makes later glReadPixels calls, as in ReadNow, write into client memory again.
  gl_.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
  return true;
}

std::vector<std::uint8_t> BackBufferReader::ReadNow(const ReadPlan& plan) const {
  const PixelRect& area = plan.area;
  if (area.width <= 0 || area.height <= 0) return {};
  std::vector<std::uint8_t> read(AreaBytes(area));
  glReadBuffer(GL_BACK);
  glReadPixels(area.x, plan.shown.drawable_height - area.y - area.height, area.width, area.height,
               GL_BGRA, GL_UNSIGNED_BYTE, read.data());
  return read;
}

void BackBufferReader::CollectEarlier() {
  // Only a read issued before the current frame count is brought in.
  if (pending_.has_value() && pending_->frames_shown < frames_shown_) CollectAll();
}

void BackBufferReader::CollectAll() {
  if (!pending_.has_value()) return;
  const Pending pending = std::move(*pending_);
  // The pending slot is cleared before delivery, so a CollectAll reached again during Deliver
  // finds nothing to do.
  pending_.reset();
  const std::shared_ptr<Grab> grab = pending.grab.lock();
  // When the grab has expired, the buffer is left unmapped.
  if (grab == nullptr) return;  // nobody wants it any more
  std::vector<std::uint8_t> read;
  gl_.bind_buffer(GL_PIXEL_PACK_BUFFER, buffer_);
  const auto* mapped =
      static_cast<const std::uint8_t*>(gl_.map_buffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY));
  // If mapping fails, read stays empty and PictureOf delivers black.
  if (mapped != nullptr) {
    read.assign(mapped, mapped + AreaBytes(pending.plan.area));
    gl_.unmap_buffer(GL_PIXEL_PACK_BUFFER);
  }
  gl_.bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
  grab->Deliver([plan = pending.plan, read = std::move(read)] { return PictureOf(plan, read); });
}

}  // namespace platform::sdl
