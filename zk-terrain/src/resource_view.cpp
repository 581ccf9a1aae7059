// The terrain resource viewer: classifies resource bytes, lists a DIR archive or opens one entry,
// renders one IMG, LND or SPR resource to a colour image with its description, and the cancellable
// file read of long terrain jobs.
#include "zk/terrain/resource_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "zk/assets/asset_error.h"
#include "zk/base/try.h"
#include "zk/formats/spr.h"
#include "zk/formats/spr_decode.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain {
namespace {

using Tag = ResourceViewError::Tag;
using View = std::expected<ResourceView, ResourceViewError>;

// Monochrome pictures are shown in the chooser's sky and soil colours.
constexpr std::array<std::uint8_t, 4> kMonoClear = {0x00, 0xA0, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 4> kMonoSet = {0x66, 0x3C, 0x00, 0xFF};

// Starting point of the refusals below. Only the tag is set here; whoever calls it must also fill
// the fields that message() prints for that tag.
[[nodiscard]] ResourceViewError error_of(Tag tag) {
  ResourceViewError error;
  error.tag = tag;
  return error;
}

// Both size and limit are filled because the message for this tag prints the two side by side.
[[nodiscard]] ResourceViewError too_large(std::uint64_t size) {
  ResourceViewError error = error_of(Tag::ResourceTooLarge);
  error.size = size;
  error.limit = kMaxViewedResourceBytes;
  return error;
}

[[nodiscard]] ResourceViewError allocation_failed(std::uint64_t bytes) {
  ResourceViewError error = error_of(Tag::AllocationFailed);
  error.size = bytes;
  return error;
}

// The reader's error is kept as a value and only turned into text when message() is called.
[[nodiscard]] ResourceViewError image_record_error(const formats::ImgError& cause) {
  ResourceViewError error = error_of(Tag::ImageRecord);
  error.image = cause;
  return error;
}

// The kind inside this cause matters beyond the message: tag_value() returns it in place of the
// tag.
[[nodiscard]] ResourceViewError landscape_error(const formats::LndError& cause) {
  ResourceViewError error = error_of(Tag::Landscape);
  error.landscape = cause;
  return error;
}

[[nodiscard]] ResourceViewError detail_error(Tag tag, std::string detail) {
  ResourceViewError error = error_of(tag);
  error.detail = std::move(detail);
  return error;
}

// Checks the viewer's image bounds and reserves the colour buffer without filling it: the renderers
// append every byte of it exactly once, which spares a pass over several megabytes per landscape.
[[nodiscard]] std::expected<ResourceImage, ResourceViewError> reserve_image(std::uint32_t width,
                                                                            std::uint32_t height) {
  // The sides are tested before the area, so a long thin picture is refused by its side even when
  // its pixel count would be acceptable.
  if (width > kMaxDiagnosticImageSide || height > kMaxDiagnosticImageSide) {
    ResourceViewError error = error_of(Tag::ImageSideTooLarge);
    error.width = width;
    error.height = height;
    error.limit = kMaxDiagnosticImageSide;
    return std::unexpected(error);
  }
  // Widening to 64 bits first keeps the product of two 32-bit sides from wrapping and slipping
  // under the pixel limit.
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels > kMaxDiagnosticImagePixels) {
    ResourceViewError error = error_of(Tag::ImageTooLarge);
    error.width = width;
    error.height = height;
    error.limit = kMaxDiagnosticImagePixels;
    return std::unexpected(error);
  }
  ResourceImage image;
  image.width = width;
  image.height = height;
  // Running out of memory becomes an ordinary AllocationFailed result that carries the byte count
  // asked for, four per pixel.
  try {
    image.rgba.reserve(static_cast<std::size_t>(pixels) * 4);
  } catch (const std::bad_alloc&) {
    return std::unexpected(allocation_failed(pixels * 4));
  }
  // The returned buffer has capacity but size 0. A caller must append the pixels or resize the
  // buffer before it writes by position.
  return image;
}

// The position counts pixels, not bytes, so pixel 3 lands at bytes 12 to 15. The buffer must
// already be sized to include it, since nothing is grown here.
void put_pixel(ResourceImage& image, std::size_t at, std::span<const std::uint8_t, 4> colour) noexcept {
  std::memcpy(image.rgba.data() + at * 4, colour.data(), 4);
}

using Rgba = std::array<std::uint8_t, 4>;

[[nodiscard]] ResourceViewError pixel_outside(std::size_t x, std::size_t y) {
  return detail_error(Tag::IndexedDrawing, fmt::format("PixelOutside({}, {})", x, y));
}

// An 8-bit record row by row through a table of its colours: value 0 is clear (all four bytes 0),
// value k + 1 is palette entry k. The first value without a palette entry, in reading order, fails.
[[nodiscard]] std::expected<void, ResourceViewError> render_indexed_rows(const formats::ImgRecord& record,
                                                                         ResourceImage& image) {
  const std::size_t width = record.width;
  if (width == 0 || record.height == 0) return {};  // no pixel to look at
  // The record's invariants, the palette's length among them, do not depend on the row: a broken
  // record fails at its first pixel, before its palette is read.
  if (!formats::img_row_bytes(record, 0)) return std::unexpected(pixel_outside(0, 0));
  std::array<Rgba, 256> colours{};
  // Without a palette no value is mapped, so a record passes only if all its pixels are 0.
  const std::size_t mapped = record.palette ? record.palette_count : 0;
  for (std::size_t value = 1; value <= mapped; ++value) {
    // Palette entries are three bytes each and start at value 1: value 3 reads bytes 6, 7 and 8.
    // Alpha is set to opaque because the palette has none.
    const std::size_t entry = (value - 1) * 3;
    colours[value] = {(*record.palette)[entry], (*record.palette)[entry + 1], (*record.palette)[entry + 2],
                      0xFF};
  }
  // One row is converted here and then appended whole. The rows together add up to exactly the
  // reserved size, so the appends cause no reallocation.
  std::vector<std::uint8_t> line(width * 4);
  for (std::size_t y = 0; y < record.height; ++y) {
    const auto row = formats::img_row_bytes(record, y);
    if (!row) return std::unexpected(pixel_outside(0, y));
    const std::uint8_t* values = row->data();
    // The bound is checked for the whole row first, so the conversion loop below has no branch.
    if (*std::max_element(values, values + width) > mapped) {
      // The maximum only shows that some value is out of range; this second search finds the first
      // one to report. With 64 colours and a row of 3, 70, 90, the maximum is 90 but the message
      // names 70.
      const std::uint8_t* unmapped =
          std::find_if(values, values + width, [&](std::uint8_t value) { return value > mapped; });
      return std::unexpected(detail_error(Tag::IndexedDrawing, fmt::format("UnmappedIndex({})", *unmapped)));
    }
    for (std::size_t x = 0; x < width; ++x) std::memcpy(line.data() + x * 4, colours[values[x]].data(), 4);
    image.rgba.insert(image.rgba.end(), line.begin(), line.end());
  }
  return {};
}

// A 1-bit record row by row in the chooser's sky and soil colours, eight pixels at a time through a
// table of the 256 byte values.
[[nodiscard]] std::expected<void, ResourceViewError> render_mono_rows(const formats::ImgRecord& record,
                                                                      ResourceImage& image) {
  // Each of the 256 byte values expands to eight pixels of four bytes, hence 32 bytes per table
  // entry.
  std::vector<std::uint8_t> octets(256 * 32);
  for (std::size_t byte = 0; byte < 256; ++byte) {
    for (std::size_t bit = 0; bit < 8; ++bit) {
      // The lowest bit is the leftmost pixel: byte 0x05 sets pixels 0 and 2 of its group and
      // leaves the other six clear.
      const Rgba& colour = ((byte >> bit) & 1u) != 0 ? kMonoSet : kMonoClear;
      std::memcpy(octets.data() + byte * 32 + bit * 4, colour.data(), 4);
    }
  }
  const std::size_t width = record.width;
  if (width == 0) return {};  // no pixel to look at
  // A width of 13 gives one whole byte, copied as 32 bytes at once, and leaves pixels 8 to 12 for
  // the loop after it.
  const std::size_t whole = width / 8;
  std::vector<std::uint8_t> line(width * 4);
  for (std::size_t y = 0; y < record.height; ++y) {
    const auto row = formats::img_row_bytes(record, y);
    if (!row) return std::unexpected(pixel_outside(0, y));
    const std::uint8_t* bits = row->data();
    for (std::size_t b = 0; b < whole; ++b)
      std::memcpy(line.data() + b * 32, octets.data() + bits[b] * 32u, 32);
    // The leftover pixels come one by one from the last, partly used byte, so its unused high bits
    // never reach the picture. When the width is a multiple of 8 this loop does not run and
    // bits[whole] is not read.
    for (std::size_t x = whole * 8; x < width; ++x) {
      std::memcpy(line.data() + x * 4, octets.data() + bits[whole] * 32u + (x & 7) * 4, 4);
    }
    image.rgba.insert(image.rgba.end(), line.begin(), line.end());
  }
  return {};
}

}  // namespace

// The image limits are enforced before any row is converted, then the record's depth picks the
// renderer. Both renderers append to the buffer reserved here, and if one fails the partly filled
// image is dropped with the error.
std::expected<ResourceImage, ResourceViewError> render_diagnostic_image(const formats::ImgRecord& record) {
  ResourceImage image = ZK_TRY(reserve_image(record.width, record.height));
  ZK_TRY(record.eight_bits ? render_indexed_rows(record, image) : render_mono_rows(record, image));
  return image;
}

namespace {

// The colour count is given as 0 when the record has no palette, whatever its palette_count says.
[[nodiscard]] std::string image_description(const formats::ImgRecord& record, std::string_view what) {
  return fmt::format("{}: {} × {}, {} bits per pixel, {} palette colours.", what, record.width, record.height,
                     record.eight_bits ? 8 : 1, record.palette ? record.palette_count : 0);
}

// Opens a resource that must be exactly one image record. The size limit is applied before
// parsing, and bytes left over after the record are refused instead of ignored.
[[nodiscard]] View open_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kMaxSingleResourceBytes) {
    return std::unexpected(
        image_record_error(formats::ImgError::of(formats::ImgError::Kind::RecordTooLarge, bytes.size())));
  }
  const auto parsed = ZK_TRY_WITH(formats::parse_img_record(bytes), image_record_error);
  if (!parsed.trailing.empty()) {
    return std::unexpected(image_record_error(
        formats::ImgError::of(formats::ImgError::Kind::TrailingBytes, parsed.trailing.size())));
  }
  ResourceView view;
  view.image = ZK_TRY(render_diagnostic_image(parsed.record));
  view.description = image_description(parsed.record, "IMG");
  return view;
}

// Shows one of the landscape's images, chosen by ordinal. The ordinal is checked before any byte
// is read, so a bad one is reported even when the landscape itself is unreadable.
[[nodiscard]] View open_landscape(std::span<const std::uint8_t> bytes, std::uint32_t ordinal) {
  if (ordinal >= kLandscapeImageOrdinals) {
    ResourceViewError error = error_of(Tag::LandscapeOrdinal);
    // The size field carries the ordinal for this tag, and message() prints it as such.
    error.size = ordinal;
    return std::unexpected(error);
  }
  if (bytes.size() > kMaxSingleResourceBytes) {
    return std::unexpected(
        landscape_error(formats::LndError::of(formats::LndError::Kind::RecordTooLarge, bytes.size())));
  }
  // The complete landscape is read even though a single image is shown, so the resource has to
  // pass the reader as a whole.
  const auto landscape = ZK_TRY_WITH(formats::read_lnd_exact(bytes), landscape_error);
  const formats::ImgRecord& record = landscape.images[ordinal];
  ResourceView view;
  view.image = ZK_TRY(render_diagnostic_image(record));
  view.description = image_description(record, fmt::format("LND image {}", ordinal));
  return view;
}

// Runs the sprite readers in a fixed chain in which each step needs the one before: envelope,
// metadata, frame cache, then the frame at phase 0. The colours come straight from the envelope's
// palette.
[[nodiscard]] View open_sprite(std::span<const std::uint8_t> bytes) {
  // Every refusal of the sprite readers is shown in its debugging form.
  const auto sprite_error = [](const auto& cause) { return detail_error(Tag::Sprite, cause.debug_string()); };
  const auto envelope = ZK_TRY_WITH(formats::read_spr_envelope(bytes), sprite_error);
  const auto metadata =
      ZK_TRY_WITH(formats::parse_spr_metadata(envelope, formats::SprProfile::Packed80), sprite_error);
  // The preview shows the sprite in its own colours: stored value k + 1 stands for palette entry k.
  std::array<std::uint8_t, 255> identity{};
  // Mapping entry k to k + 1 keeps 0 free for clear pixels, and 255 entries take the result up to
  // 255, the largest value a byte holds.
  for (std::size_t k = 0; k < identity.size(); ++k) identity[k] = static_cast<std::uint8_t>(k + 1);
  const std::size_t colours = envelope.palette.size() / 3;
  // The map is cut to the number of colours the palette really has, and to 255 if it has more.
  auto cache = ZK_TRY_WITH(
      formats::new_spr_frame_cache(metadata, std::span(identity).first(std::min(colours, identity.size()))),
      sprite_error);
  const auto frame = ZK_TRY_WITH(formats::decode_spr_phase_frame(cache, 0), sprite_error);
  const auto& selection = frame.selection;
  ResourceImage image = ZK_TRY(reserve_image(static_cast<std::uint32_t>(selection.width),
                                             static_cast<std::uint32_t>(selection.height)));
  // A frame may leave pixels clear, so the sprite's image starts fully transparent.
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  // The loop stops at the shorter of the decoded frame and the image buffer, so a difference
  // between the two lengths cannot cause a read or write past either end.
  for (std::size_t at = 0; at < frame.pixels.size() && at * 4 < image.rgba.size(); ++at) {
    const std::uint8_t slot = frame.pixels[at];
    // A value beyond the palette is left transparent here, unlike in render_indexed_rows, which
    // refuses the whole picture for it.
    if (slot == 0 || slot > colours) continue;
    // Slot 4 is palette entry 3 and starts at byte 9.
    const std::size_t entry = (slot - 1u) * 3u;
    const std::array<std::uint8_t, 4> colour = {envelope.palette[entry], envelope.palette[entry + 1],
                                                envelope.palette[entry + 2], 0xFF};
    put_pixel(image, at, colour);
  }
  ResourceView view;
  view.description = fmt::format(
      "SPR: frame {} of {}, {} × {}; palette stored in the resource. First frame only, without animation. "
      "Center "
      "offsets: {}, {}.",
      selection.frame + 1, metadata.frame_count, selection.width, selection.height, selection.hotspot_x,
      selection.hotspot_y);
  view.image = std::move(image);
  return view;
}

}  // namespace

// The table is indexed by the enumeration's numeric value, so names and kinds must stay in the
// same order. A value past the end is reported as Unknown.
std::string_view resource_kind_name(ResourceKind kind) noexcept {
  static constexpr std::array<std::string_view, 10> kNames = {
      "Directory",  "Sprite",  "Image",   "Landscape", "Game",
      "Statistics", "Options", "Weapons", "Gzip",      "Unknown"};
  const auto index = static_cast<std::size_t>(kind);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

// Recognises four resource types by three letters followed by byte 26, and leaves everything else
// to the general classifier, whose result is converted by number.
ResourceKind resource_magic_class(std::span<const std::uint8_t> bytes) noexcept {
  // More than four bytes are required, so a buffer holding only the marker, such as IMG plus byte
  // 26, goes to the general classifier instead.
  if (bytes.size() > 4 && bytes[3] == 26) {
    const std::string_view magic(reinterpret_cast<const char*>(bytes.data()), 3);
    if (magic == "DIR") return ResourceKind::Directory;
    if (magic == "SPR") return ResourceKind::Sprite;
    if (magic == "IMG") return ResourceKind::Image;
    if (magic == "LND") return ResourceKind::Landscape;
  }
  // Both enumerations list the kinds in the same order.
  return static_cast<ResourceKind>(formats::classify_format_magic(bytes));
}

// Landscape refusals return the landscape reader's own kind number, and the rest return the tag's.
// The result therefore comes from one of two enumerations, and tag tells which.
std::uint16_t ResourceViewError::tag_value() const noexcept {
  if (tag == Tag::Landscape) return static_cast<std::uint16_t>(landscape.kind);
  return static_cast<std::uint16_t>(tag);
}

// Each case reads only the fields that belong to its tag, so a new tag needs both a case here and
// code that fills what the case prints.
std::string ResourceViewError::message() const {
  switch (tag) {
    case Tag::Landscape:
      return fmt::format("Could not inspect landscape: {}", landscape.debug_string());
    case Tag::ResourceTooLarge:
      return fmt::format("Resource has {} bytes; the viewer accepts at most {}. Choose a smaller file.", size,
                         limit);
    case Tag::EntryNameTooLong:
      return fmt::format("Archive entry names must be at most {} bytes. Choose a listed entry.", limit);
    case Tag::EntryWithoutArchive:
      return "An archive entry can only be selected from a DIR file.";
    case Tag::EntryNotFound:
      return "That archive entry was not found. Choose a listed entry.";
    // Here size is the rejected ordinal, not a byte count.
    case Tag::LandscapeOrdinal:
      return fmt::format("LND image ordinal {} is unavailable. Choose an ordinal from 0 through 3.", size);
    case Tag::NoViewer:
      return fmt::format("No resource viewer is available for {}. Choose an IMG, LND, SPR or DIR resource.",
                         resource_kind_name(kind));
    case Tag::ImageSideTooLarge:
      return fmt::format(
          "Image is {} × {}; diagnostic images are limited to {} pixels per axis. Choose a smaller image.",
          width, height, limit);
    case Tag::ImageTooLarge:
      return fmt::format(
          "Image is {} × {}; diagnostic images are limited to {} pixels. Choose a smaller image.", width,
          height, limit);
    case Tag::AllocationFailed:
      return fmt::format(
          "Could not reserve {} bytes for the resource viewer. Close other resources and retry with a "
          "smaller image.",
          size);
    case Tag::Archive:
      // Running out of memory gets advice the user can act on, while other archive failures show
      // the reader's debugging form.
      if (archive.kind == formats::DirArchiveError::Kind::AllocationFailed) {
        return "Could not allocate the archive index. Close other resources and retry with a smaller "
               "archive.";
      }
      return fmt::format("Could not inspect archive: {}", archive.debug_string());
    case Tag::ImageRecord:
      return fmt::format("Could not inspect image: {}", image.debug_string());
    case Tag::Sprite:
      return fmt::format("Could not inspect sprite: {}", detail);
    case Tag::IndexedDrawing:
      return fmt::format("Could not inspect indexed image: {}", detail);
  }
  // Reached only when the tag holds a value that none of the cases names.
  return "Could not inspect the resource.";
}

// Picks the viewer from the leading bytes alone; a name or extension plays no part. The ordinal
// matters only for landscapes and is ignored for sprites and images.
View open_single_resource(std::span<const std::uint8_t> bytes, std::uint32_t ordinal) {
  const ResourceKind kind = resource_magic_class(bytes);
  switch (kind) {
    case ResourceKind::Sprite:
      return open_sprite(bytes);
    case ResourceKind::Image:
      return open_image(bytes);
    case ResourceKind::Landscape:
      return open_landscape(bytes, ordinal);
    // Directories land here too, so an archive stored inside another archive is refused with
    // NoViewer instead of being listed.
    default: {
      ResourceViewError error = error_of(Tag::NoViewer);
      error.kind = kind;
      return std::unexpected(error);
    }
  }
}

// Has three outcomes: a plain resource is opened directly, an archive without an entry name is
// listed, and an archive with one opens that entry. A size above the limit is refused before the
// bytes are classified.
View open_terrain_resource(std::span<const std::uint8_t> bytes, std::optional<std::string_view> entry_name,
                           std::uint32_t ordinal) {
  if (bytes.size() > kMaxViewedResourceBytes) return std::unexpected(too_large(bytes.size()));
  const bool is_archive = resource_magic_class(bytes) == ResourceKind::Directory;
  if (entry_name) {
    // The name's length is tested before the archive check, so an overlong name on a plain
    // resource reports EntryNameTooLong.
    if (entry_name->size() > kMaxViewedEntryNameBytes) {
      ResourceViewError error = error_of(Tag::EntryNameTooLong);
      error.limit = kMaxViewedEntryNameBytes;
      return std::unexpected(error);
    }
    if (!is_archive) return std::unexpected(error_of(Tag::EntryWithoutArchive));
  } else if (!is_archive) {
    return open_single_resource(bytes, ordinal);
  }
  // From here on the bytes are known to carry the DIR marker, with or without an entry name.
  const auto archive = formats::parse_dir_archive(bytes);
  if (!archive) {
    ResourceViewError error = error_of(Tag::Archive);
    error.archive = archive.error();
    return std::unexpected(error);
  }
  if (entry_name) {
    const formats::DirEntry* entry = formats::find_dir_entry(*archive, *entry_name);
    if (entry == nullptr) return std::unexpected(error_of(Tag::EntryNotFound));
    // The entry's payload takes the same route as a stand-alone resource, so the single-resource
    // size limits for images and landscapes apply to it again.
    ResourceView view = ZK_TRY(open_single_resource(entry->payload, ordinal));
    // The name is copied into the view so that it outlives the parsed archive, which ends with
    // this function.
    view.selected_entry = std::string(entry->name);
    return view;
  }
  const std::size_t count = archive->entries().size();
  // Only the names are capped. The description gives the full count beside the listed one, so a
  // shortened list can be recognised.
  const std::size_t listed = std::min(count, kMaxListedEntryNames);
  ResourceView view;
  view.description = fmt::format(
      "DIR archive: {} entries; listing the first {} in stored-name order. Select an IMG, LND or SPR entry "
      "for "
      "inspection.",
      count, listed);
  // Building the strings can run out of memory as well as the reserve, so both sit in the try. The
  // reported size counts the string objects, not the characters they hold.
  try {
    view.entry_names.reserve(listed);
    for (std::size_t i = 0; i < listed; ++i) view.entry_names.emplace_back(archive->entries()[i].name);
  } catch (const std::bad_alloc&) {
    return std::unexpected(allocation_failed(listed * sizeof(std::string)));
  }
  return view;
}

// Wraps a file read with a cancellation check on either side. The read itself is not interrupted:
// a cancel that arrives during it takes effect once the reader returns.
std::expected<std::vector<std::uint8_t>, assets::AssetError> cancellable_read(const ResourceFileReader& inner,
                                                                              std::string_view path,
                                                                              TerrainCancelToken* token) {
  // Cancellation travels as an I/O error of kind Interrupted with its own message, since the
  // result type has no separate place for it.
  const auto cancelled = [&] {
    return assets::AssetError::io(path, assets::IoErrorKind::Interrupted, kLoadCancelledMessage);
  };
  if (!ensure_not_cancelled(token)) return std::unexpected(cancelled());
  std::vector<std::uint8_t> bytes = ZK_TRY(inner(path));
  // A cancel noticed here discards the bytes just read, so the caller does not go on to work on
  // them.
  if (!ensure_not_cancelled(token)) return std::unexpected(cancelled());
  return bytes;
}

}  // namespace zk::terrain
