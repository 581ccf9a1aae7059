// The indexed image previews: every bound and consistency check comes before the first pixel buffer,
// colours pass through a registry of the one call, and the diagnostic mono view reads the stored rows
// as they are.
#include "zk/preview/image_preview.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <new>
#include <utility>

#include "zk/base/indexed_draw.h"
#include "zk/base/try.h"

namespace zk::preview {
namespace {

using Kind = ImagePreviewError::Kind;
using ResourceKind = ResourcePreviewError::Kind;

// A name of 127 bytes is accepted; with 128 the whole record counts as inconsistent.
constexpr std::size_t kMaxImageNameBytes = 127;
// Limits the mono view only. The total pixel limit is shared with the indexed preview.
constexpr std::uint64_t kMaxDiagnosticAxis = 4096;

// The three notes below end the summary line, and build_img_resource_preview picks exactly one of
// them from the bit depth and the depth word.
constexpr std::string_view kMonoNote =
    "Diagnostic mono view uses stored row order. Game colors, screen orientation and collision roles remain "
    "unverified.";
constexpr std::string_view kIndexedNote =
    "Indexed preview uses supplied palette colors and the supported zero-skip draw profile. Live game "
    "palette "
    "state remains separate.";
constexpr std::string_view kUnsupportedNote =
    "This indexed profile has no supported supplied-palette preview; stored pixels remain metadata only.";

// Fields that do not apply to the kind stay zero, which matters because errors are compared field
// by field. The nested image error is left at its default and is filled in by the one caller that
// needs it.
[[nodiscard]] ResourcePreviewError ip_resource_error(ResourceKind kind, std::uint16_t width = 0,
                                                     std::uint16_t height = 0, std::uint64_t bytes = 0) {
  ResourcePreviewError error;
  error.kind = kind;
  error.width = width;
  error.height = height;
  error.bytes = bytes;
  return error;
}

// Reserves and fills a fixed text; a failed reservation is reported as `on_failure`.
template <typename Error>
[[nodiscard]] std::expected<std::string, Error> ip_fixed_text(std::string_view text, Error on_failure) {
  std::string out;
  try {
    // This is the step that can run out of memory. The assign after it fits the reserved capacity,
    // so it needs no handler of its own.
    out.reserve(text.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::move(on_failure));
  }
  out.assign(text);
  return out;
}

// Confirms that the record's sizes agree with each other, so the renderer can index pixels and
// palette without further bounds checks. It has to run before the palette is dereferenced there.
[[nodiscard]] bool ip_consistent(const formats::ImgRecord& image) {
  // Widened before multiplying, so the product is computed in 64 bits and cannot overflow.
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (!image.palette.has_value()) return false;
  if (image.name.size() > kMaxImageNameBytes) return false;
  // A zero byte anywhere in the name is refused, including one at its end.
  if (std::find(image.name.begin(), image.name.end(), std::uint8_t{0}) != image.name.end()) return false;
  // Rows must have no padding, so pixel (x, y) is at y * width + x. A 4 × 2 image with 3 palette
  // entries therefore needs exactly 8 pixel bytes and 9 palette bytes.
  return image.row_bytes == image.width && image.palette_count <= kMaxImagePaletteEntries &&
         image.pixels.size() == pixels && image.palette->size() == std::uint64_t{image.palette_count} * 3;
}

// The 1-bit diagnostic view: bit x mod 8 of byte x / 8, least significant first; 1 is white, 0 black.
[[nodiscard]] std::expected<DecodedImage, ResourcePreviewError> ip_mono_view(
    const formats::ImgRecord& image) {
  const std::uint64_t w = image.width;
  const std::uint64_t h = image.height;
  // Both limits are tested before the buffer is sized, so an oversized header cannot trigger a
  // huge allocation. Zero dimensions pass and give an empty picture, unlike in the indexed
  // renderer.
  if (w > kMaxDiagnosticAxis || h > kMaxDiagnosticAxis) {
    return std::unexpected(ip_resource_error(ResourceKind::DiagnosticAxisLimit, image.width, image.height));
  }
  if (w * h > kMaxImagePreviewPixels) {
    return std::unexpected(ip_resource_error(ResourceKind::DiagnosticPixelLimit, image.width, image.height));
  }
  DecodedImage out;
  try {
    // Starting from zero leaves alpha at 0, so pixels that have no stored bits remain transparent.
    out.pixels.assign(w * h * 4, 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ip_resource_error(ResourceKind::Reserve, 0, 0, w * h * 4));
  }
  // Whole stored rows only, first stored row on top.
  const std::uint64_t rows =
      image.row_bytes == 0 ? 0 : std::min<std::uint64_t>(h, image.pixels.size() / image.row_bytes);
  // The row count is cut to what is really stored: with 2 bytes per row, 7 stored bytes hold 3
  // whole rows, and a fourth row stays clear. A row size of zero gives no rows, which also avoids
  // dividing by zero.
  for (std::uint64_t y = 0; y < rows; ++y) {
    const std::uint8_t* row = image.pixels.data() + y * image.row_bytes;
    // The second condition stops at the end of a short row. With width 20 and 2 bytes per row,
    // columns 16 to 19 have no stored bits and stay clear.
    for (std::uint64_t x = 0; x < w && x / 8 < image.row_bytes; ++x) {
      // Column 10, for example, reads bit 2 of byte 1.
      const std::uint8_t value = ((row[x / 8] >> (x % 8)) & 1u) != 0 ? 255 : 0;
      std::uint8_t* to = out.pixels.data() + (y * w + x) * 4;
      to[0] = value;
      to[1] = value;
      to[2] = value;
      // Stored black is made opaque here, which sets it apart from pixels that were never stored.
      to[3] = 255;
    }
  }
  constexpr std::string_view text = kMonoImageText;
  out.text = ZK_TRY(ip_fixed_text(text, ip_resource_error(ResourceKind::Reserve, 0, 0, text.size())));
  out.width = image.width;
  out.height = image.height;
  return out;
}

// Shared by the source view, the target view and the stamp. The drawing error is wrapped in the
// request error type because that is what the error's draw field holds and what its message is
// built from.
[[nodiscard]] ImagePreviewError ip_draw_error(const base::IndexedDrawError& nested) {
  ImagePreviewError error = ImagePreviewError::of(Kind::Draw);
  error.draw = base::IndexedDrawRequestError{nested};
  return error;
}

}  // namespace

// Each case reads only the fields its kind fills in, so whoever creates an error must set the
// matching ones. The return after the switch covers a value outside the enumeration.
std::string ImagePreviewError::message() const {
  switch (kind) {
    case Kind::UnsupportedProfile:
      // The width of six includes the 0x prefix, so a depth word of 8 is printed as 0x0008.
      return fmt::format("This image profile ({:#06x}) has no supported indexed palette preview.", depth);
    case Kind::Inconsistent:
      return "The image metadata or stored rows are inconsistent.";
    case Kind::NonPositiveSize:
      return "Both image dimensions must be positive.";
    case Kind::AxisLimit:
      return fmt::format("Image is {} × {}; previews are limited to {} pixels per axis.", width, height,
                         kMaxImagePreviewAxis);
    case Kind::PixelLimit:
      return fmt::format("Image has {} pixels; previews are limited to {}.", value, kMaxImagePreviewPixels);
    case Kind::IndexOutOfPalette:
      return fmt::format("Image pixel {} uses index {}, outside its {} palette entries.", value, stored,
                         entries);
    case Kind::PaletteRange:
      return fmt::format("Could not create the image palette: {}", range.message());
    case Kind::ColorMap:
      return fmt::format("Could not map image colors: {}", colour_map.message());
    case Kind::PaletteEntry:
      return fmt::format("Image palette entry {} could not be registered.", value);
    case Kind::UnregisteredSlot:
      return fmt::format("Image pixel {} uses palette slot {}, which has no registered color.", value,
                         stored);
    case Kind::Draw:
      return fmt::format("Could not draw the image preview: {}", draw.message());
    case Kind::NoDrawableArea:
      return "The image has no drawable area.";
    case Kind::Reserve:
      return fmt::format("Could not reserve {} bytes for the image preview.", value);
    case Kind::StorageLimit:
      return "Image dimensions exceed supported storage.";
  }
  return "The image preview failed.";
}

std::string display_image_preview_error(const ImagePreviewError& error) {
  return error.message();
}

std::string ResourcePreviewError::message() const {
  switch (kind) {
    case ResourceKind::DiagnosticAxisLimit:
      return fmt::format(
          "Image is {} × {}; diagnostic images are limited to {} pixels per axis. Choose a smaller image.",
          width, height, kMaxDiagnosticAxis);
    case ResourceKind::DiagnosticPixelLimit:
      return fmt::format(
          "Image is {} × {}; diagnostic images are limited to {} pixels. Choose a smaller image.", width,
          height, kMaxImagePreviewPixels);
    case ResourceKind::Reserve:
      return fmt::format(
          "Could not reserve {} bytes for the resource viewer. Close other resources and retry with a "
          "smaller "
          "image.",
          bytes);
    case ResourceKind::IndexedImage:
      // The inner image error supplies the rest of the sentence, so the viewer shows the precise
      // cause and not just that the preview failed.
      return fmt::format("Could not inspect indexed image: {}", image.message());
  }
  return "The resource preview failed.";
}

std::string resource_preview_error_text(const ResourcePreviewError& error) {
  return error.message();
}

// The checks run from cheap to costly, and the first failure decides the message. Colours are then
// registered, the stored values are rewritten as registry slots, the result is stamped onto a
// clear target, and that target is turned into RGBA.
std::expected<DecodedImage, ImagePreviewError> render_indexed_image_preview(const formats::ImgRecord& image) {
  if (image.depth_field != kPalettedEightBitDepth) {
    ImagePreviewError error = ImagePreviewError::of(Kind::UnsupportedProfile);
    error.depth = image.depth_field;
    return std::unexpected(std::move(error));
  }
  // The depth word and the eight-bit flag are separate fields of the record; an image whose fields
  // disagree is refused.
  if (!image.eight_bits) return std::unexpected(ImagePreviewError::of(Kind::Inconsistent));
  const std::uint64_t w = image.width;
  const std::uint64_t h = image.height;
  if (w == 0 || h == 0) return std::unexpected(ImagePreviewError::of(Kind::NonPositiveSize));
  if (w > kMaxImagePreviewAxis || h > kMaxImagePreviewAxis) {
    ImagePreviewError error = ImagePreviewError::of(Kind::AxisLimit);
    error.width = image.width;
    error.height = image.height;
    return std::unexpected(std::move(error));
  }
  const std::uint64_t count = w * h;
  // 4096 × 512 is exactly 2,097,152 pixels and passes, while 4096 × 513 does not, although both
  // axes are within their own limit.
  if (count > kMaxImagePreviewPixels) return std::unexpected(ImagePreviewError::of(Kind::PixelLimit, count));
  // Placed after the size checks so that an oversized image gets the more specific message. From
  // here on the palette is present and the pixel vector holds exactly count bytes.
  if (!ip_consistent(image)) return std::unexpected(ImagePreviewError::of(Kind::Inconsistent));

  const std::uint16_t entries = image.palette_count;
  for (std::size_t i = 0; i < count; ++i) {
    // The comparison is "greater than" because 0 means clear and entries count from 1: with 3
    // entries, 0 to 3 are valid and 4 is refused. The error reports the first such pixel in row
    // order.
    if (image.pixels[i] > entries) {
      ImagePreviewError error = ImagePreviewError::of(Kind::IndexOutOfPalette, i);
      error.stored = image.pixels[i];
      error.entries = entries;
      return std::unexpected(std::move(error));
    }
  }

  // A registry of this one call: the image's colours get slots 1 to 255 and slot 0 stays clear.
  auto registry = formats::palette_registry_with_range(1, 255);
  if (!registry) {
    ImagePreviewError error = ImagePreviewError::of(Kind::PaletteRange);
    error.range = registry.error();
    return std::unexpected(std::move(error));
  }
  // slots[k] belongs to palette entry k + 1, the one that stored value k + 1 refers to. Stored 0
  // has no place in this table.
  std::array<std::uint8_t, kMaxImagePaletteEntries> slots{};
  const base::Bytes palette = *image.palette;
  for (std::size_t k = 0; k < entries; ++k) {
    // Entry k + 1 takes bytes 3k to 3k + 2, so the third entry reads bytes 6 to 8. The consistency
    // check has already matched the palette's size to its entry count.
    const auto slot = formats::palette_index_for(
        *registry, formats::colour_key(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]));
    if (!slot) return std::unexpected(ImagePreviewError::of(Kind::PaletteEntry, k + 1));
    slots[k] = *slot;
  }
  // Taken after the loop, so the table includes the colours just registered.
  const formats::SuppliedPalette colours = formats::registry_colour_table(*registry);

  // The remapping rewrites pixels in place and the image is const, so it works on a copy.
  std::vector<std::uint8_t> mapped;
  try {
    mapped.assign(image.pixels.begin(), image.pixels.begin() + static_cast<std::ptrdiff_t>(count));
  } catch (const std::bad_alloc&) {
    return std::unexpected(ImagePreviewError::of(Kind::Reserve, count));
  }
  // Only the first entries slots are passed, which keeps the unused zeros at the end of the array
  // out of the mapping.
  if (auto remapped = formats::remap_compact_palette(base::Bytes(slots.data(), entries), mapped); !remapped) {
    ImagePreviewError error = ImagePreviewError::of(Kind::ColorMap);
    error.colour_map = remapped.error();
    return std::unexpected(std::move(error));
  }
  // The image is stamped onto a clear target of its own size with the zero-skip profile.
  const auto width = static_cast<std::uint32_t>(w);
  const auto height = static_cast<std::uint32_t>(h);
  auto source = base::indexed_source_view(mapped, width, height, width);
  if (!source) return std::unexpected(ip_draw_error(source.error()));
  std::vector<std::uint8_t> target;
  try {
    // Zero is the clear slot. The stamp skips source pixels of value 0, so those places keep this
    // background and come out transparent.
    target.assign(count, 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ImagePreviewError::of(Kind::Reserve, count));
  }
  // The clip covers the whole target. The casts to signed values cannot overflow, as both axes are
  // at most 4096.
  const base::IndexedClip clip{0, 0, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)};
  auto view = base::indexed_target_view(target, width, height, width, clip);
  if (!view) return std::unexpected(ip_draw_error(view.error()));
  const auto stamped = base::stamp_indexed(*view, *source, {.width = clip.right, .height = clip.bottom});
  if (!stamped) return std::unexpected(ip_draw_error(stamped.error()));
  // Two results are checked separately: an error means the request was refused, while a false
  // value means that the call succeeded but drew nothing.
  if (!*stamped) return std::unexpected(ImagePreviewError::of(Kind::NoDrawableArea));

  auto rgba = formats::indexed_to_rgba(base::Bytes(target), colours);
  if (!rgba) {
    const formats::IndexedRgbaError& nested = rgba.error();
    // Conversion errors are translated into this module's own kinds, keeping the position and slot
    // where they apply. The reservation case leaves the switch and shares the return below it.
    switch (nested.kind) {
      case formats::IndexedRgbaError::Kind::PixelLimit:
        return std::unexpected(ImagePreviewError::of(Kind::PixelLimit, nested.pixels));
      case formats::IndexedRgbaError::Kind::UnregisteredSlot: {
        ImagePreviewError error = ImagePreviewError::of(Kind::UnregisteredSlot, nested.position);
        error.stored = nested.slot;
        return std::unexpected(std::move(error));
      }
      case formats::IndexedRgbaError::Kind::Reserve:
        break;
    }
    return std::unexpected(ImagePreviewError::of(Kind::Reserve, nested.bytes));
  }

  DecodedImage out;
  constexpr std::string_view text = kIndexedImageText;
  out.text = ZK_TRY(ip_fixed_text(text, ImagePreviewError::of(Kind::Reserve, text.size())));
  // Moves the buffer out of the result, which saves copying up to 8,388,608 bytes for the largest
  // allowed image.
  out.pixels = *std::move(rgba);
  out.width = image.width;
  out.height = image.height;
  return out;
}

std::expected<ResourcePreview, ResourcePreviewError> build_img_resource_preview(
    const formats::ImgRecord& image, std::uint64_t stream_count, ImageResourceKind kind,
    std::uint64_t ordinal) {
  // The ordinal appears only in the name of a landscape stream; for an IMG file it is ignored.
  const std::string name =
      kind == ImageResourceKind::LndStream
          ? ZK_TRY(format_resource_label("LND stream ordinal {}", ordinal))
          : ZK_TRY(ip_fixed_text(std::string_view("IMG"), ip_resource_error(ResourceKind::Reserve, 0, 0, 3)));
  const unsigned bits = image.eight_bits ? 8 : 1;
  const bool has_palette = image.palette.has_value();
  // Without a palette the summary reports 0 entries, whatever count the record holds.
  const std::uint64_t entries = has_palette ? image.palette_count : 0;
  const bool indexed = image.eight_bits && image.depth_field == kPalettedEightBitDepth;
  // One-bit images get the mono note, eight-bit images with depth word 0x8008 the indexed note,
  // and other eight-bit images the unsupported note.
  const std::string_view note = !image.eight_bits ? kMonoNote : indexed ? kIndexedNote : kUnsupportedNote;

  ResourcePreview preview;
  preview.summary = ZK_TRY(format_resource_label(
      "{}: {} × {}, {}-bit stored data, {} packed bytes per row; compact palette {} ({} entries). {}", name,
      image.width, image.height, bits, image.row_bytes, has_palette ? "present" : "absent", entries, note));
  // An eight-bit image with another depth word enters neither branch, so it succeeds with a
  // summary and no picture. A failure inside either branch fails the whole call and the finished
  // summary is dropped.
  if (indexed) {
    auto rendered = render_indexed_image_preview(image);
    if (!rendered) {
      ResourcePreviewError error = ip_resource_error(ResourceKind::IndexedImage);
      error.image = std::move(rendered).error();
      return std::unexpected(std::move(error));
    }
    preview.image = *std::move(rendered);
  } else if (!image.eight_bits) {
    preview.image = ZK_TRY(ip_mono_view(image));
  }
  preview.stream_count = stream_count;
  return preview;
}

std::expected<std::string, ResourcePreviewError> format_resource_label(std::string_view text) {
  std::string out;
  try {
    out.reserve(kResourceLabelReserve);
    // The text is copied literally, so braces in it have no meaning. It stays inside the try block
    // because a text above 1,024 bytes makes the string allocate again.
    out.assign(text);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ip_resource_error(ResourceKind::Reserve, 0, 0, kResourceLabelReserve));
  }
  return out;
}

std::expected<std::string, ResourcePreviewError> vformat_resource_label(fmt::string_view pattern,
                                                                        fmt::format_args args) {
  std::string out;
  try {
    out.reserve(kResourceLabelReserve);
    // Appending may grow the string past its reservation, so this too can run out of memory; the
    // error then still reports 1,024 bytes, not the size that failed. Other exceptions from
    // formatting are not caught here and reach the caller.
    fmt::vformat_to(std::back_inserter(out), pattern, args);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ip_resource_error(ResourceKind::Reserve, 0, 0, kResourceLabelReserve));
  }
  return out;
}

}  // namespace zk::preview
