// atlas.cpp -- slots for pictures in one texture, and their levels of detail.
#include "atlas.h"

#include <algorithm>
#include <cstdint>

namespace platform {
namespace {

// Rounds up to the next multiple of kAtlasSlotAlign (8 texels): a 10-texel picture plus two
// 16-texel gutters is 42, which becomes 48.
int RoundUpToSlot(int texels) {
  return (texels + kAtlasSlotAlign - 1) / kAtlasSlotAlign * kAtlasSlotAlign;
}

std::uint8_t TimesAlpha(int component, int alpha) {
  // Adding 127 before dividing by 255 rounds to the nearest value: 255 at alpha 128 gives (32640 +
  // 127) / 255 = 128.
  return static_cast<std::uint8_t>((component * alpha + 127) / 255);
}

// The next level: each texel the mean of four.
Rgba8Image HalfSize(const Rgba8Image& level) {
  Rgba8Image half{level.width / 2, level.height / 2, {}};
  half.pixels.resize(static_cast<std::size_t>(half.width) * half.height * 4);
  const auto at = [&level](int x, int y, int c) {
    return level.pixels[(static_cast<std::size_t>(y) * level.width + x) * 4 + c];
  };
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      for (int c = 0; c < 4; ++c) {
        const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                        at(2 * x + 1, 2 * y + 1, c);
        half.pixels[(static_cast<std::size_t>(y) * half.width + x) * 4 + c] =
            static_cast<std::uint8_t>((sum + 2) / 4);
      }
    }
  }
  return half;
}

}  // namespace

std::optional<AtlasSlot> AtlasPacker::Place(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const int slot_width = RoundUpToSlot(width + 2 * kAtlasGutter);
  const int slot_height = RoundUpToSlot(height + 2 * kAtlasGutter);
  if (slot_width > size_ || slot_height > size_) return std::nullopt;
  // Freed slots are tried first; the one handed back keeps its own, possibly larger, size.
  if (std::optional<AtlasSlot> reused = Reuse(slot_width, slot_height)) return reused;
  // The lowest shelf it fits on, else a new one.
  Shelf* best = nullptr;
  for (Shelf& shelf : shelves_) {
    if (shelf.height < slot_height || size_ - shelf.used_width < slot_width) continue;
    // Picks the shortest shelf tall enough, which wastes the least height; on a tie the earlier
    // shelf wins.
    if (best == nullptr || shelf.height < best->height) best = &shelf;
  }
  if (best == nullptr) {
    // A new shelf starts under the shelves already made and needs that much height left in the
    // texture.
    if (size_ - shelves_height_ < slot_height) return std::nullopt;
    shelves_.push_back(Shelf{shelves_height_, slot_height, 0});
    shelves_height_ += slot_height;
    best = &shelves_.back();
  }
  const AtlasSlot slot{best->used_width, best->y, slot_width, slot_height};
  // Shelves only ever grow wider: a freed slot goes to freed_, not back to its shelf.
  best->used_width += slot_width;
  return slot;
}

// A freed slot at least as large, the smallest such one.
std::optional<AtlasSlot> AtlasPacker::Reuse(int slot_width, int slot_height) {
  auto best = freed_.end();
  for (auto it = freed_.begin(); it != freed_.end(); ++it) {
    if (it->width < slot_width || it->height < slot_height) continue;
    // Keeps the smallest-area fit; on equal areas the earlier one stays.
    if (best == freed_.end() || it->width * it->height < best->width * best->height) best = it;
  }
  if (best == freed_.end()) return std::nullopt;
  const AtlasSlot slot = *best;
  // Removed so the same slot is never handed out twice.
  freed_.erase(best);
  return slot;
}

void AtlasPacker::Free(const AtlasSlot& slot) { freed_.push_back(slot); }

Rgba8Image Premultiplied(const Rgba8Image& image) {
  Rgba8Image out = image;
  for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
    const int alpha = out.pixels[i + 3];
    for (std::size_t c = i; c < i + 3; ++c) out.pixels[c] = TimesAlpha(out.pixels[c], alpha);
  }
  return out;
}

std::vector<Rgba8Image> SlotLevels(const Rgba8Image& picture, const AtlasSlot& slot) {
  // Premultiplied first, so the averaging in HalfSize lets no colour of fully transparent texels
  // into the result.
  const Rgba8Image source = Premultiplied(picture);
  Rgba8Image level{slot.width, slot.height, {}};
  level.pixels.resize(static_cast<std::size_t>(slot.width) * slot.height * 4);
  // Every texel outside the picture repeats the picture's nearest edge texel.
  for (int y = 0; y < slot.height; ++y) {
    // With a gutter of 16, slot rows 0 to 16 copy picture row 0, and row 17 copies row 1.
    const int from_y = std::clamp(y - kAtlasGutter, 0, picture.height - 1);
    for (int x = 0; x < slot.width; ++x) {
      const int from_x = std::clamp(x - kAtlasGutter, 0, picture.width - 1);
      std::copy_n(source.pixels.data() + (static_cast<std::size_t>(from_y) * picture.width + from_x) * 4,
                  4, level.pixels.data() + (static_cast<std::size_t>(y) * slot.width + x) * 4);
    }
  }
  std::vector<Rgba8Image> levels;
  levels.push_back(std::move(level));
  // Each level halves the one before it; the slot's multiples of 8 keep all four levels whole.
  for (int k = 1; k < kAtlasLevels; ++k) levels.push_back(HalfSize(levels.back()));
  return levels;
}

}  // namespace platform
