// pixmap.cpp -- grabbing the back buffer, and saving it as a PNG file on a
// thread of its own.
#include "pixmap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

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

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool TakesNewFiles(const std::string& folder) {
  struct stat status {};
  return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
         access(folder.c_str(), W_OK | X_OK) == 0;
}

// A picture on its way to path.
struct Save {
  PixmapRef pixmap;
  int compression = 0;
  std::string path;
};

enum class Outcome { kWritten, kFailed, kSuperseded };

// The file a picture is written to before it is renamed into place: beside
// the path and named after it, one for each path, so a save cut short (the
// program killed) leaves a file that the next save to that path takes up.
std::string ScratchPathFor(const std::string& path) {
  return FolderOf(path) + "/.tumblex-" + NameOf(path);
}

// Whether the open file is still the one at the name, a plain file of ours
// with no other name: another program may have renamed or replaced it while
// this one waited for the lock, or planted something else there.
bool StillOursAt(int descriptor, const std::string& name) {
  struct stat opened {};
  struct stat named {};
  return fstat(descriptor, &opened) == 0 && lstat(name.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
         S_ISREG(opened.st_mode) && opened.st_nlink == 1 && opened.st_uid == geteuid();
}

// Opens the scratch file empty, locked against other programs saving to the
// same path; a link or anything but a plain file of ours is never written.
int OpenScratch(const std::string& scratch) {
  constexpr int kAttempts = 3;  // the name can move once between open and lock
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int descriptor =
        open(scratch.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (descriptor < 0) return -1;
    if (flock(descriptor, LOCK_EX) == 0 && StillOursAt(descriptor, scratch) &&
        ftruncate(descriptor, 0) == 0 && fchmod(descriptor, 0644) == 0) {
      return descriptor;
    }
    close(descriptor);
  }
  return -1;
}

// What the encoder writes through: the scratch file, until a newer picture
// for the same path makes this one not worth finishing.
struct ScratchSink {
  int descriptor;
  const std::atomic<bool>* superseded;
};

ssize_t WriteUnlessSuperseded(void* cookie, const char* bytes, std::size_t size) {
  const ScratchSink& sink = *static_cast<const ScratchSink*>(cookie);
  std::size_t written = 0;
  while (written < size) {
    if (sink.superseded->load()) return -1;
    const ssize_t count = write(sink.descriptor, bytes + written, size - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return written > 0 ? static_cast<ssize_t>(written) : -1;
    written += static_cast<std::size_t>(count);
  }
  return static_cast<ssize_t>(written);
}

bool Encode(const Save& save, ScratchSink sink) {
  cookie_io_functions_t functions{};
  functions.write = WriteUnlessSuperseded;
  std::FILE* file = fopencookie(&sink, "wb", functions);
  if (file == nullptr) return false;
  const bool encoded = EncodePng(save.pixmap->pixels(), file, save.compression);
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  return std::fclose(file) == 0 && encoded && flushed;
}

// Encodes into the scratch file and renames it into place; on failure, or
// once superseded, nothing is left behind. The lock is let go only when the
// scratch file's name is gone.
Outcome WriteAndRename(const Save& save, const std::atomic<bool>& superseded) {
  const std::string scratch = ScratchPathFor(save.path);
  const int descriptor = OpenScratch(scratch);
  if (descriptor < 0) return Outcome::kFailed;
  const bool encoded = Encode(save, ScratchSink{descriptor, &superseded});
  const bool placed = encoded && !superseded.load() &&
                      std::rename(scratch.c_str(), save.path.c_str()) == 0;
  if (!placed) unlink(scratch.c_str());
  close(descriptor);
  if (placed) return Outcome::kWritten;
  return superseded.load() ? Outcome::kSuperseded : Outcome::kFailed;
}

// Writes pictures one at a time on its own thread, so the game's frame
// never waits for the encoder or the disk. Each path keeps only its newest
// picture: a newer one replaces the one waiting, and stops the one being
// written. The pixmaps are shared, never changed, so the thread only reads
// them.
class Saver {
 public:
  Saver() = default;
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // At the program's end: the newest picture for each path is written first.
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
      const std::atomic<bool> never{false};
      Record(WriteAndRename(save, never));
      return;
    }
    if (busy_ && writing_path_ == save.path) superseded_ = true;
    const auto waiting = std::find_if(queue_.begin(), queue_.end(),
                                      [&save](const Save& s) { return s.path == save.path; });
    if (waiting != queue_.end()) {
      *waiting = std::move(save);
    } else {
      queue_.push_back(std::move(save));
    }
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

  void Record(Outcome outcome) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (outcome == Outcome::kFailed) failed_ = true;
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and all written
      Save save = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      writing_path_ = save.path;
      superseded_ = false;
      lock.unlock();
      const Outcome outcome = WriteAndRename(save, superseded_);
      save.pixmap.reset();
      lock.lock();
      busy_ = false;
      if (outcome == Outcome::kFailed) failed_ = true;
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // a picture came, or the program ends
  std::condition_variable idle_;  // the queue ran dry
  std::deque<Save> queue_;        // at most one picture for each path
  std::string writing_path_;      // while busy_
  std::atomic<bool> superseded_{false};  // a newer picture came for writing_path_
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
void WaitForPicturesBeingWritten() { Saves().Wait(); }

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

// What can be known at once is answered at once: a missing or read-only
// folder, or a folder in the way of the file. The rest happens in the
// background.
int SavePng(const PixmapRef& pixmap, const std::string& path, int compression) {
  if (!pixmap || path.empty()) return 0;
  struct stat in_the_way {};
  if (lstat(path.c_str(), &in_the_way) == 0 && S_ISDIR(in_the_way.st_mode)) return 0;
  if (!platform::TakesNewFiles(platform::FolderOf(path))) return 0;
  // Queued once the grab's pixels are in, so the writer never waits on the drawing thread.
  pixmap->grab().WhenDelivered([save = platform::Save{pixmap, compression, path}]() mutable {
    platform::Saves().Add(std::move(save));
  });
  return 1;
}

int PixmapWidth(const PixmapRef& pixmap) { return pixmap ? pixmap->width() : 0; }
int PixmapHeight(const PixmapRef& pixmap) { return pixmap ? pixmap->height() : 0; }
