// image.h -- the image and pixmap records behind ImageRef and PixmapRef.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "backend.h"
#include "grab.h"

// A picture loaded for drawing. The pixels stay on the CPU for the
// pixel-accurate collision test; the backend holds a texture made from them.
class TImage {
 public:
  TImage(platform::Rgba8Image pixels, int flags, float handle_x, float handle_y);
  ~TImage();  // releases the texture
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;

  int width() const { return pixels_.width; }
  int height() const { return pixels_.height; }
  int flags() const { return flags_; }
  float handle_x() const { return handle_x_; }
  float handle_y() const { return handle_y_; }
  const platform::Rgba8Image& pixels() const { return pixels_; }
  // The backend's texture, made on first use.
  platform::TextureId texture() const;

 private:
  platform::Rgba8Image pixels_;
  int flags_;
  float handle_x_;
  float handle_y_;
  mutable platform::TextureId texture_ = 0;
  mutable std::uint64_t texture_generation_ = 0;  // the backend that made texture_
};

// Pixels grabbed from the back buffer, for saving; they may come a frame
// after the grab (see grab.h).
class TPixmap {
 public:
  explicit TPixmap(platform::Rgba8Image pixels)
      : grab_(std::make_shared<platform::Grab>(std::move(pixels))) {}
  explicit TPixmap(std::shared_ptr<platform::Grab> grab) : grab_(std::move(grab)) {}
  int width() const { return grab_->width(); }
  int height() const { return grab_->height(); }
  const platform::Rgba8Image& pixels() const { return grab_->Pixels(); }
  platform::Grab& grab() const { return *grab_; }

 private:
  std::shared_ptr<platform::Grab> grab_;
};
