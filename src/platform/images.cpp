// images.cpp -- loading pictures as images, their settings and textures.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "core_state.h"
#include "files.h"
#include "image.h"
#include "incbin.h"
#include "platform.h"
#include "png_codec.h"

namespace platform {
namespace {

// A URL that begins with this names a file built into the program; the text after the prefix is
// the name looked up with FindIncbin.
constexpr std::string_view kIncbinPrefix = "incbin::";
// A picture file larger than this is not read.
constexpr std::size_t kMaxPictureFileBytes = std::size_t{256} << 20;

// Shared by LoadImage and the setters below; the defaults are no automatic flags, a zero mask
// colour and handles at the top-left corner.
struct ImageSettings {
  int auto_flags = 0;
  int mask_red = 0;
  int mask_green = 0;
  int mask_blue = 0;
  bool auto_centre = false;
};

// A function-local static, so the settings exist on first use whichever file calls first;
// ResetImageSettings puts the defaults back.
ImageSettings& Settings() {
  static ImageSettings settings;
  return settings;
}

bool DecodeUrl(const std::string& url, DecodedPng& decoded) {
  if (url.starts_with(kIncbinPrefix)) {
    const IncbinFile file = FindIncbin(url.substr(kIncbinPrefix.size()));
    return DecodePng(file.data, file.size, decoded);
  }
  // An empty read ends with false before DecodePng is called.
  const std::vector<std::uint8_t> bytes = ReadWholeFile(url, kMaxPictureFileBytes);
  return !bytes.empty() && DecodePng(bytes.data(), bytes.size(), decoded);
}

// Pixels of the mask colour become transparent.
void ApplyMask(Rgba8Image& image, const ImageSettings& settings) {
  // The i + 3 bound makes each step see a whole RGBA pixel: with 10 bytes, pixels start at 0 and
  // 4, and the 2 trailing bytes are skipped.
  for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
    if (image.pixels[i] == settings.mask_red && image.pixels[i + 1] == settings.mask_green &&
        image.pixels[i + 2] == settings.mask_blue) {
      // Only alpha changes, and only on an exact match of all three channels.
      image.pixels[i + 3] = 0;
    }
  }
}

}  // namespace

void ResetImageSettings() { Settings() = ImageSettings{}; }

}  // namespace platform

TImage::TImage(platform::Rgba8Image pixels, int flags, float handle_x, float handle_y)
    : pixels_(std::move(pixels)), flags_(flags), handle_x_(handle_x), handle_y_(handle_y) {}

// A texture made by an earlier backend generation is not the current backend's to destroy, so it
// is left alone.
TImage::~TImage() {
  if (texture_ != 0 && platform::HasBackend() &&
      texture_generation_ == platform::BackendGeneration()) {
    platform::CurrentBackend().DestroyTexture(texture_);
  }
}

platform::TextureId TImage::texture() const {
  // The texture is rebuilt when it was never made or came from an earlier backend, so an image
  // outlives a backend change; this needs a current backend.
  if (texture_ == 0 || texture_generation_ != platform::BackendGeneration()) {
    texture_ = platform::CurrentBackend().CreateTexture(pixels_, flags_);
    texture_generation_ = platform::BackendGeneration();
  }
  return texture_;
}

void SetAutoImageFlags(int flags) { platform::Settings().auto_flags = flags; }

void SetMaskColor(int red, int green, int blue) {
  platform::ImageSettings& settings = platform::Settings();
  // Clamped to the byte range a pixel can hold, so 300 becomes 255 and -5 becomes 0.
  settings.mask_red = std::clamp(red, 0, 255);
  settings.mask_green = std::clamp(green, 0, 255);
  settings.mask_blue = std::clamp(blue, 0, 255);
}

void SetAutoCentreHandle(bool enable) { platform::Settings().auto_centre = enable; }

ImageRef LoadImage(const std::string& url, int flags) {
  const platform::ImageSettings& settings = platform::Settings();
  // -1 takes the flags set by SetAutoImageFlags.
  if (flags == -1) flags = settings.auto_flags;
  platform::DecodedPng decoded;
  if (!platform::DecodeUrl(url, decoded)) return nullptr;
  // A picture with its own alpha keeps it; the mask colour only applies to ones without.
  if ((flags & IMAGE_MASKED) != 0 && !decoded.had_alpha) {
    platform::ApplyMask(decoded.image, settings);
  }
  // Float division, so an odd width such as 33 puts the handle at 16.5, between pixels.
  const float handle_x =
      settings.auto_centre ? static_cast<float>(decoded.image.width) / 2.0f : 0.0f;
  const float handle_y =
      settings.auto_centre ? static_cast<float>(decoded.image.height) / 2.0f : 0.0f;
  return std::make_shared<TImage>(std::move(decoded.image), flags, handle_x, handle_y);
}

// A null image reads as 0 by 0.
int ImageWidth(const ImageRef& image) { return image ? image->width() : 0; }
int ImageHeight(const ImageRef& image) { return image ? image->height() : 0; }
