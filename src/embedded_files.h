// embedded_files.h -- files built into the program at build time.
#pragma once

#include <cstddef>

struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

// The game's pictures, in the order they are registered.
extern const EmbeddedFile kEmbeddedPictures[];
extern const std::size_t kEmbeddedPicturesCount;
