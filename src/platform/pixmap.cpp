// pixmap.cpp -- grabbing the back buffer, and saving it as a PNG file on a
// thread of its own.
#include "pixmap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "backend.h"
#include "core_state.h"
#include "image.h"
#include "platform.h"
#include "png_codec.h"

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A picture on its way to path, through a new file of its own beside it.
struct Save {
  PixmapRef pixmap;
  int compression = 0;
  std::string path;
  std::string written;  // the new file
  int descriptor = -1;
};

// Makes the new file, exclusively, so nothing already at the path (a link,
// say) is ever opened or followed.
bool MakeNewFile(Save& save) {
  std::string pattern = FolderOf(save.path) + "/.tumblex-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  save.descriptor = mkstemp(name.data());
  if (save.descriptor < 0) return false;
  save.written = name.data();
  fchmod(save.descriptor, 0644);
  return true;
}

// Encodes into the new file and renames it into place; on failure nothing
// is left behind.
bool WriteAndRename(const Save& save) {
  std::FILE* file = fdopen(save.descriptor, "wb");
  bool ok = file != nullptr;
  if (ok) {
    const bool encoded = EncodePng(save.pixmap->pixels(), file, save.compression);
    const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
    ok = std::fclose(file) == 0 && encoded && flushed;
  } else {
    close(save.descriptor);
  }
  ok = ok && std::rename(save.written.c_str(), save.path.c_str()) == 0;
  if (!ok) unlink(save.written.c_str());
  return ok;
}

// Writes pictures in the order they came, one at a time, on its own thread,
// so the game's frame never waits for the encoder or the disk. The pixmaps
// are shared, never changed, so the thread only reads them.
class Saver {
 public:
  Saver() = default;
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // At the program's end: what is queued is written first.
  ~Saver() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void Add(Save save) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!StartThread()) {
      // No thread to be had: the picture is written here and now.
      lock.unlock();
      Record(WriteAndRename(save));
      return;
    }
    queue_.push_back(std::move(save));
    wake_.notify_all();
  }

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
  }

  bool Finish() {
    Wait();
    const std::lock_guard<std::mutex> lock(mutex_);
    return !std::exchange(failed_, false);
  }

 private:
  // With the lock held.
  bool StartThread() {
    if (thread_.joinable()) return true;
    try {
      thread_ = std::thread(&Saver::Run, this);
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void Record(bool ok) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!ok) failed_ = true;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and all written
      Save save = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      const bool ok = WriteAndRename(save);
      save.pixmap.reset();
      lock.lock();
      busy_ = false;
      if (!ok) failed_ = true;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // a picture came, or the program ends
  std::condition_variable idle_;  // the queue ran dry
  std::deque<Save> queue_;
  bool busy_ = false;
  bool stopping_ = false;
  bool failed_ = false;
  std::thread thread_;
};

Saver& Saves() {
  static Saver saver;
  return saver;
}

}  // namespace

// Grabs still on their way hold saves back: they are brought in first.
void CollectGrabs() {
  if (HasBackend()) CurrentBackend().CollectGrabs();
}

void WaitForSaves() {
  CollectGrabs();
  Saves().Wait();
}
bool FinishSaves() {
  CollectGrabs();
  return Saves().Finish();
}

Rgba8Image OpaqueBlack(int width, int height) {
  Rgba8Image black;
  black.width = width > 0 ? width : 0;
  black.height = height > 0 ? height : 0;
  black.pixels.assign(static_cast<std::size_t>(black.width) * black.height * 4, 0);
  for (std::size_t i = 3; i < black.pixels.size(); i += 4) black.pixels[i] = 255;
  return black;
}

}  // namespace platform

PixmapRef GrabPixmap(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  return std::make_shared<TPixmap>(platform::CurrentBackend().GrabBackBuffer(x, y, width, height));
}

// What can be known at once is answered at once: a missing folder, or a
// folder in the way of the file. The rest happens in the background.
int SavePng(const PixmapRef& pixmap, const std::string& path, int compression) {
  if (!pixmap || path.empty()) return 0;
  struct stat in_the_way {};
  if (lstat(path.c_str(), &in_the_way) == 0 && S_ISDIR(in_the_way.st_mode)) return 0;
  platform::Save save{pixmap, compression, path, {}, -1};
  if (!platform::MakeNewFile(save)) return 0;
  // Queued once the grab's pixels are in, so the writer never waits on the drawing thread.
  pixmap->grab().WhenDelivered(
      [save = std::move(save)]() mutable { platform::Saves().Add(std::move(save)); });
  return 1;
}

int PixmapWidth(const PixmapRef& pixmap) { return pixmap ? pixmap->width() : 0; }
int PixmapHeight(const PixmapRef& pixmap) { return pixmap ? pixmap->height() : 0; }
