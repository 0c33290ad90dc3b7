// png_maker.h -- small PNG files of any colour type, made in memory for tests.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

// Input for MakePng: samples must split evenly into height rows, because the row length is found
// by dividing their count by height; for 8-bit RGB of width 3 each row is 9 bytes.
struct PngRecipe {
  int width = 0;
  int height = 0;
  int color_type = PNG_COLOR_TYPE_RGB;
  int bit_depth = 8;
  std::vector<std::uint8_t> samples;  // packed rows as the colour type stores them
  std::vector<png_color> palette;
  std::vector<std::uint8_t> palette_alpha;  // tRNS for a palette
  bool transparent_grey = false;            // tRNS for grey: `grey_key` is clear
  std::uint16_t grey_key = 0;
};

namespace png_maker_detail {

// libpng write callback: png_get_io_ptr gives back the vector handed to png_set_write_fn, and each
// encoded chunk is appended to it in order.
inline void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// png_set_write_fn takes a flush callback, but writing to memory has nothing to flush.
inline void Flush(png_structp) {}

inline bool Write(png_structp png, png_infop info, const PngRecipe* recipe,
                  std::vector<std::uint8_t>* out, png_bytep* rows) {
  // libpng reports errors by a longjmp back here, which makes Write return false; this frame holds
  // no objects with destructors for the jump to skip.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(recipe->width),
               static_cast<png_uint_32>(recipe->height), recipe->bit_depth, recipe->color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!recipe->palette.empty()) {
    png_set_PLTE(png, info, recipe->palette.data(), static_cast<int>(recipe->palette.size()));
  }
  if (!recipe->palette_alpha.empty()) {
    png_set_tRNS(png, info, recipe->palette_alpha.data(),
                 static_cast<int>(recipe->palette_alpha.size()), nullptr);
  }
  // For grey images, tRNS names one grey value, and pixels of that shade are drawn clear.
  if (recipe->transparent_grey) {
    png_color_16 key{};
    key.gray = recipe->grey_key;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace png_maker_detail

// The bytes of a PNG file holding recipe's picture; empty if libpng refused.
inline std::vector<std::uint8_t> MakePng(const PngRecipe& recipe) {
  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  const std::size_t stride = recipe.samples.size() / static_cast<std::size_t>(recipe.height);
  std::vector<png_bytep> rows;
  // A copy, because the row pointers png_write_image takes are not const.
  std::vector<std::uint8_t> samples = recipe.samples;
  for (int y = 0; y < recipe.height; ++y) rows.push_back(samples.data() + stride * y);
  // Drops any bytes appended before libpng failed, so a failure always gives an empty vector.
  if (!png_maker_detail::Write(png, info, &recipe, &out, rows.data())) out.clear();
  // Frees both structs whether the write succeeded or not.
  png_destroy_write_struct(&png, &info);
  return out;
}
