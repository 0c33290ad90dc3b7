// incbin.h -- the store of files built into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

struct IncbinFile {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// The file registered under name; data is null when none is.
IncbinFile FindIncbin(const std::string& name);

}  // namespace platform
