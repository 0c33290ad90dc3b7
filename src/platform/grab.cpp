// grab.cpp -- a picture of the back buffer that may still be on its way.
#include "grab.h"

#include <memory>
#include <utility>

namespace platform {

// Already delivered with its pixels stored, so Pixels never waits on this one.
Grab::Grab(Rgba8Image pixels)
    : width_(pixels.width), height_(pixels.height), delivered_(true), pixels_(std::move(pixels)) {}

Grab::Grab(int width, int height, std::function<void()> collect)
    : width_(width),
      height_(height),
      drawing_thread_(std::this_thread::get_id()),
      collect_(std::move(collect)) {}

// Only the first delivery counts; later ones, like the nullptr that Pixels sends after collecting,
// return at once. Callbacks run after the lock is released, so they may call back into this grab.
void Grab::Deliver(Picture picture) {
  std::vector<std::function<void()>> then;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (delivered_) return;
    picture_ = std::move(picture);
    delivered_ = true;
    collect_ = nullptr;
    then.swap(when_delivered_);
  }
  delivered_changed_.notify_all();
  for (const auto& step : then) step();
}

// The check and the push share the lock, so a Deliver on another thread cannot come between them
// and leave `then` never run.
void Grab::WhenDelivered(std::function<void()> then) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!delivered_) {
      when_delivered_.push_back(std::move(then));
      return;
    }
  }
  then();
}

// collect is copied under the lock but run outside it, since it calls Deliver, which takes the
// lock. The first reader converts the picture; later calls return the stored pixels.
const Rgba8Image& Grab::Pixels() {
  std::function<void()> collect;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!delivered_ && std::this_thread::get_id() == drawing_thread_) collect = collect_;
  }
  if (collect) {
    collect();
    Deliver(nullptr);  // black, should the read have been lost; else nothing
  }
  std::unique_lock<std::mutex> lock(mutex_);
  delivered_changed_.wait(lock, [this] { return delivered_; });
  if (!pixels_.has_value()) {
    pixels_ = picture_ ? picture_() : OpaqueBlack(width_, height_);
    picture_ = nullptr;  // frees what was read
  }
  return *pixels_;
}

// This read comes back at once, so the grab is delivered on creation.
std::shared_ptr<Grab> Backend::GrabBackBuffer(int x, int y, int width, int height) {
  return std::make_shared<Grab>(ReadBackBuffer(x, y, width, height));
}

}  // namespace platform
