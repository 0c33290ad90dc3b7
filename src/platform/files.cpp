// files.cpp -- reading a whole file from disk into memory.
#include "platform/files.h"

#include <filesystem>
#include <fstream>

#include "platform/pixmap.h"

namespace platform {

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t max_bytes) {
  WaitForSaves();  // a picture saved a moment ago reads back whole
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  const auto size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > max_bytes) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return {};
  }
  return bytes;
}

}  // namespace platform
