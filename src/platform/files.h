// files.h -- reading a whole file from disk into memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The bytes of a regular file of at most max_bytes; empty when the file is
// missing, not a regular file, empty, larger or unreadable.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t max_bytes);

}  // namespace platform
