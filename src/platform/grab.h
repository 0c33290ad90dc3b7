// grab.h -- a picture of the back buffer whose pixels may come a frame after
// it was taken: the read is queued at that moment, so it holds that moment's
// pixels, and the backend brings it in later on its drawing thread, where
// waiting for the read costs nothing.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "backend.h"

namespace platform {

class Grab {
 public:
  // Turns what was read into the picture; run once, by the first thread to
  // ask for the pixels, so the conversion can stay off the drawing thread.
  using Picture = std::function<Rgba8Image()>;

  // Pixels known now.
  explicit Grab(Rgba8Image pixels);
  // Pixels to come, width by height: `collect` brings them in (by calling
  // Deliver) and runs only on the thread making the grab, the drawing one.
  Grab(int width, int height, std::function<void()> collect);
  Grab(const Grab&) = delete;
  Grab& operator=(const Grab&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }

  // On the drawing thread, once the read is in.
  void Deliver(Picture picture);
  // Runs `then` once the pixels are in: now if they are, else on the drawing
  // thread as they come.
  void WhenDelivered(std::function<void()> then);
  // The picture. Pixels still out are collected now on the drawing thread
  // and waited for on any other.
  const Rgba8Image& Pixels();

 private:
  std::mutex mutex_;
  std::condition_variable delivered_changed_;
  int width_ = 0;
  int height_ = 0;
  std::thread::id drawing_thread_;
  std::function<void()> collect_;
  bool delivered_ = false;
  Picture picture_;
  std::optional<Rgba8Image> pixels_;
  std::vector<std::function<void()>> when_delivered_;
};

}  // namespace platform
