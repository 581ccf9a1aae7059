// The indexed image previews of the resource viewer: an 8-bit IMG image turned into RGBA through its
// own compact palette (stored 0 is clear), and the viewer's record of one IMG resource or landscape
// image stream: a one-line summary, a note on what the picture shows, and the picture when its format
// allows one. Everything here is a pure function of its input and can run on any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/core.h>

#include "zk/base/indexed_draw.h"
#include "zk/formats/img.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"

namespace zk::preview {

inline constexpr std::uint32_t kMaxImagePreviewAxis = 4096;
inline constexpr std::uint64_t kMaxImagePreviewPixels = 2'097'152;
inline constexpr std::uint16_t kPalettedEightBitDepth = 0x8008;
inline constexpr std::size_t kMaxImagePaletteEntries = 255;
// The first reservation of a resource label; longer labels grow as usual.
inline constexpr std::size_t kResourceLabelReserve = 1024;

inline constexpr char kIndexedImageText[] =
    "Indexed image with supplied palette colors; clear pixels show the background.";
inline constexpr char kMonoImageText[] =
    "Stored mono bits: 0 = black, 1 = white; opaque diagnostic colors, stored row order. Game colors, screen "
    "orientation and collision roles remain unverified.";

// A rendered image: RGBA, four bytes a pixel, red first, rows from the top.
struct DecodedImage {
  std::vector<std::uint8_t> pixels;
  std::string text;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct ImagePreviewError {
  enum class Kind : std::uint8_t {
    UnsupportedProfile = 0,
    Inconsistent = 1,
    NonPositiveSize = 2,
    AxisLimit = 3,
    PixelLimit = 4,
    IndexOutOfPalette = 5,
    PaletteRange = 6,
    ColorMap = 7,
    PaletteEntry = 8,
    UnregisteredSlot = 9,
    Draw = 10,
    NoDrawableArea = 11,
    Reserve = 12,
    StorageLimit = 13,
  };
  Kind kind = Kind::Inconsistent;
  std::uint16_t depth = 0;   // UnsupportedProfile: the depth word
  std::uint16_t width = 0;   // AxisLimit
  std::uint16_t height = 0;  // AxisLimit
  // PixelLimit (pixel count), IndexOutOfPalette and UnregisteredSlot (pixel position), PaletteEntry
  // (1-based entry), Reserve (byte count).
  std::uint64_t value = 0;
  std::uint8_t stored = 0;                  // IndexOutOfPalette: the stored value; UnregisteredSlot: the slot
  std::uint64_t entries = 0;                // IndexOutOfPalette: the palette's entry count
  formats::PaletteRangeError range;         // PaletteRange
  formats::CompactPaletteError colour_map;  // ColorMap
  base::IndexedDrawRequestError draw;       // Draw

  [[nodiscard]] static ImagePreviewError of(Kind kind, std::uint64_t value = 0) noexcept {
    ImagePreviewError error;
    error.kind = kind;
    error.value = value;
    return error;
  }
  [[nodiscard]] std::string message() const;
  friend bool operator==(const ImagePreviewError&, const ImagePreviewError&) = default;
};

// The sentence a page shows for an image preview failure.
[[nodiscard]] std::string display_image_preview_error(const ImagePreviewError& error);
// The same sentence where the caller only borrows the error; it only forwards.
[[nodiscard]] inline std::string display_image_error_ref(const ImagePreviewError& error) {
  return display_image_preview_error(error);
}

// What the resource viewer shows of one image resource. Only the summary, the image and the stream
// count are filled here; the entry list is left empty.
struct ResourcePreview {
  std::string summary;
  std::vector<std::string> entries;
  std::optional<DecodedImage> image;
  std::uint64_t stream_count = 0;
};

struct ResourcePreviewError {
  enum class Kind : std::uint8_t { DiagnosticAxisLimit, DiagnosticPixelLimit, Reserve, IndexedImage };
  Kind kind = Kind::Reserve;
  std::uint16_t width = 0;   // DiagnosticAxisLimit, DiagnosticPixelLimit
  std::uint16_t height = 0;  // DiagnosticAxisLimit, DiagnosticPixelLimit
  std::uint64_t bytes = 0;   // Reserve
  ImagePreviewError image;   // IndexedImage

  [[nodiscard]] std::string message() const;
  friend bool operator==(const ResourcePreviewError&, const ResourcePreviewError&) = default;
};

[[nodiscard]] std::string resource_preview_error_text(const ResourcePreviewError& error);

// Whether an image is an IMG file or one image stream of an LND landscape.
enum class ImageResourceKind : std::uint8_t { Img, LndStream };

// Colours an 8-bit image with its own palette: stored 0 is clear, stored v is entry v, opaque.
[[nodiscard]] std::expected<DecodedImage, ImagePreviewError> render_indexed_image_preview(
    const formats::ImgRecord& image);

// The viewer's record of one image; `ordinal` names the stream of an LND landscape only.
[[nodiscard]] std::expected<ResourcePreview, ResourcePreviewError> build_img_resource_preview(
    const formats::ImgRecord& image, std::uint64_t stream_count, ImageResourceKind kind,
    std::uint64_t ordinal);

// A label whose first 1,024 bytes are reserved before it is written, so that running out of memory is
// an ordinary error rather than the end of the program.
[[nodiscard]] std::expected<std::string, ResourcePreviewError> format_resource_label(std::string_view text);
[[nodiscard]] std::expected<std::string, ResourcePreviewError> vformat_resource_label(
    fmt::string_view pattern, fmt::format_args args);
template <typename... Args>
[[nodiscard]] std::expected<std::string, ResourcePreviewError> format_resource_label(
    fmt::format_string<Args...> pattern, Args&&... args) {
  return vformat_resource_label(pattern, fmt::make_format_args(args...));
}

}  // namespace zk::preview
