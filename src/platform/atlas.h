// atlas.h -- packing every picture into one texture: where each one goes,
// and the texels of its slot at each level of detail.
//
// Each picture sits in a slot of its own with a gutter around it that
// repeats its edge texels. Slots start and end on multiples of 8 texels and
// only four levels (down to an eighth) are made, so each level's texels of
// a slot are worked from that slot alone, and filtering at any of those
// levels reads nothing of a neighbour. Past an eighth the texture stays at
// its smallest level: smaller drawings may shimmer, but never bleed.
#pragma once

#include <optional>
#include <vector>

#include "backend.h"

namespace platform {

constexpr int kAtlasLevels = 4;
constexpr int kAtlasSlotAlign = 1 << (kAtlasLevels - 1);  // texels
// Wide enough for a bilinear read at the smallest level to stay inside.
constexpr int kAtlasGutter = 2 * kAtlasSlotAlign;

// A slot in level-0 texels, gutter included; the picture starts
// kAtlasGutter texels in from its top-left corner.
struct AtlasSlot {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Shelves of slots in a square texture, and the slots given back for reuse.
class AtlasPacker {
 public:
  explicit AtlasPacker(int size) : size_(size) {}
  int size() const { return size_; }

  // A slot for a picture of width by height; none when it does not fit.
  std::optional<AtlasSlot> Place(int width, int height);
  void Free(const AtlasSlot& slot);

 private:
  struct Shelf {
    int y;
    int height;
    int used_width;
  };
  std::optional<AtlasSlot> Reuse(int slot_width, int slot_height);

  int size_;
  std::vector<Shelf> shelves_;
  int shelves_height_ = 0;
  std::vector<AtlasSlot> freed_;
};

// Colours multiplied by their alpha.
Rgba8Image Premultiplied(const Rgba8Image& image);

// The texels of a slot holding `picture` (straight alpha) at each level,
// premultiplied: level k is the slot's size divided by 2^k.
std::vector<Rgba8Image> SlotLevels(const Rgba8Image& picture, const AtlasSlot& slot);

}  // namespace platform
