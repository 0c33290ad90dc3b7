// png_codec.cpp -- PNG decoding and encoding over libpng.
//
// libpng reports errors by longjmp; each function holding a setjmp keeps
// only trivially destructible locals, and the buffers are made by callers.
#include "png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace platform {
namespace {

// The side limit is handed to png_set_user_limits, so larger widths or heights fail in ReadHeader.
// This bounds the buffer DecodePng allocates to at most 16384 * 16384 * 4 bytes.
constexpr png_uint_32 kMaxSide = 16384;

struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

// This handler must not return. It jumps back to the setjmp of whichever of ReadHeader, ReadRows
// or WriteRows is running, and that function then returns false.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  static_cast<void>(message);  // a bad picture is reported by the result alone
  png_longjmp(png, 1);
}

// Warnings are ignored, so decoding and encoding carry on past them.
void OnPngWarning(png_structp png, png_const_charp message) {
  static_cast<void>(png);
  static_cast<void>(message);
}

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // The length is compared with the bytes left rather than adding it to the offset, so the sum
  // cannot overflow. A short buffer raises an error that ends the read through OnPngError.
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::copy_n(source->data + source->offset, length, out);
  source->offset += length;
}

struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool had_alpha = false;
};

// Reads the header and asks for 8-bit RGBA rows whatever the colour type.
bool ReadHeader(png_structp png, png_infop info, MemorySource* source, PngHeader* header) {
  // setjmp returns nonzero only when OnPngError jumps back here.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, ReadFromMemory);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  const int color_type = png_get_color_type(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  header->width = png_get_image_width(png, info);
  header->height = png_get_image_height(png, info);
  // had_alpha is taken before the transforms below, since after them every row carries an alpha
  // byte.
  header->had_alpha = (color_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
  png_set_expand(png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  // Pictures without transparency get a 0xff filler after RGB, so every pixel ends up four bytes
  // and opaque.
  if (!header->had_alpha) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  // Interlace handling lets png_read_image assemble the passes into whole rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // After the transforms, each row must be exactly width * 4 bytes (400 for a width of 100). Any
  // other layout fails here instead of overrunning the rows that callers size that way.
  return png_get_rowbytes(png, info) == static_cast<png_size_t>(header->width) * 4;
}

// Each stage sets its own jump point, because the one in ReadHeader is gone once that function has
// returned.
bool ReadRows(png_structp png, png_infop info, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

bool WriteRows(png_structp png, png_infop info, std::FILE* file, const Rgba8Image* image,
               bool with_alpha, int compression, png_bytep* rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image->width),
               static_cast<png_uint_32>(image->height), 8,
               with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, compression);
  // At level 0, filtering is also turned off, so the rows are stored as they are.
  if (compression == 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  // The filler is set after png_write_info. For RGB output, libpng drops the fourth byte of each
  // RGBA pixel as it writes.
  if (!with_alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the 4th byte
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

// Any alpha byte other than 255 makes EncodePng keep the alpha channel.
bool AllOpaque(const Rgba8Image& image) {
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    if (image.pixels[i] != 255) return false;
  }
  return true;
}

// The rows point into one contiguous buffer, top row first, each width * 4 bytes after the last.
std::vector<png_bytep> RowPointers(std::uint8_t* pixels, int width, int height) {
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(y)] = pixels + static_cast<std::size_t>(y) * width * 4;
  }
  return rows;
}

}  // namespace

bool DecodePng(const std::uint8_t* data, std::size_t size, DecodedPng& decoded) {
  // The 8-byte signature check rejects data that is not PNG before any libpng structure is made.
  if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  MemorySource source{data, size, 0};
  PngHeader header;
  bool ok = info != nullptr && ReadHeader(png, info, &source, &header);
  if (ok) {
    Rgba8Image& image = decoded.image;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    // The buffer is sized from the header only after ReadHeader has confirmed the row length and
    // the side limits.
    image.pixels.assign(static_cast<std::size_t>(header.width) * header.height * 4, 0);
    std::vector<png_bytep> rows = RowPointers(image.pixels.data(), image.width, image.height);
    ok = ReadRows(png, info, rows.data());
    decoded.had_alpha = header.had_alpha;
  }
  // The structures are destroyed on every path, and info is passed only when it was made.
  png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  // On failure the output is reset, so callers never see a partial picture or a stale alpha flag.
  if (!ok) decoded = DecodedPng{};
  return ok;
}

bool EncodePng(const Rgba8Image& image, std::FILE* file, int compression) {
  // The pixel buffer must hold exactly width * height * 4 bytes, so the row pointers built below
  // stay inside it.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // libpng only reads the rows it is given.
  std::vector<png_bytep> rows =
      RowPointers(const_cast<std::uint8_t*>(image.pixels.data()), image.width, image.height);
  const bool ok = info != nullptr && WriteRows(png, info, file, &image, !AllOpaque(image),
                                               std::clamp(compression, 0, 9), rows.data());
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  return ok;
}

}  // namespace platform
