// pixmap.cpp -- grabbing the back buffer and saving it as a PNG file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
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

// Writes the picture into a file of its own, made new and exclusively, so
// nothing already at the path (a link, say) is ever opened or followed.
bool WriteNewFile(const Rgba8Image& image, int compression, const std::string& folder,
                  std::string& written) {
  std::string pattern = folder + "/.tumblex-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = mkstemp(name.data());
  if (descriptor < 0) return false;
  written = name.data();
  fchmod(descriptor, 0644);
  std::FILE* file = fdopen(descriptor, "wb");
  if (file == nullptr) {
    close(descriptor);
    return false;
  }
  const bool encoded = EncodePng(image, file, compression);
  const bool flushed = std::fflush(file) == 0 && std::ferror(file) == 0;
  const bool closed = std::fclose(file) == 0;
  return encoded && flushed && closed;
}

}  // namespace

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
  return std::make_shared<TPixmap>(platform::CurrentBackend().ReadBackBuffer(x, y, width, height));
}

int SavePng(const PixmapRef& pixmap, const std::string& path, int compression) {
  if (!pixmap || path.empty()) return 0;
  std::string written;
  const bool ok =
      platform::WriteNewFile(pixmap->pixels(), compression, platform::FolderOf(path), written) &&
      std::rename(written.c_str(), path.c_str()) == 0;
  if (!ok && !written.empty()) unlink(written.c_str());
  return ok ? 1 : 0;
}

int PixmapWidth(const PixmapRef& pixmap) { return pixmap ? pixmap->pixels().width : 0; }
int PixmapHeight(const PixmapRef& pixmap) { return pixmap ? pixmap->pixels().height : 0; }
