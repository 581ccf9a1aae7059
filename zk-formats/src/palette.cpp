// Theme palettes, cluster images, compact palettes, RGBA expansion, palette groups and the theme side
// texts.
#include "zk/formats/palette.h"

#include <cstring>
#include <limits>
#include <new>
#include "zk/formats/decimal_text.h"

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/formats/img.h"

namespace zk::formats {
namespace {

// Translates images of palette indices into slots of a shared PaletteRegistry, expands slot images
// to RGBA and reads short decimal side texts. When an image brings a palette, its RGB triples are
// registered first, which yields a mapping where stored index i uses entry i - 1 and 0 stays 0.
// The pixels are then checked as a whole and rewritten in a copy. Without a palette the bytes are
// taken as slots and copied once the non-zero ones prove to be in use. The registry is the shared
// state, so colours must be registered before lookup_registered_colours can find them.
[[nodiscard]] CompactPaletteError too_many_mappings(std::uint64_t entries) noexcept {
  CompactPaletteError error;
  error.kind = CompactPaletteError::Kind::TooManyMappings;
  error.entries = entries;
  return error;
}

[[nodiscard]] CompactPaletteError byte_limit_exceeded(std::uint64_t bytes) noexcept {
  CompactPaletteError error;
  error.kind = CompactPaletteError::Kind::ByteLimitExceeded;
  error.bytes = bytes;
  return error;
}

[[nodiscard]] CompactPaletteError unmapped_index(std::uint64_t offset, std::uint8_t index,
                                                 std::uint64_t entries) noexcept {
  CompactPaletteError error;
  error.kind = CompactPaletteError::Kind::UnmappedIndex;
  error.offset = offset;
  error.index = index;
  error.entries = entries;
  return error;
}

// Every check of a compact remap, made over all pixels before any of them changes.
[[nodiscard]] std::expected<void, CompactPaletteError> check_compact(base::Bytes mapping, base::Bytes pixels,
                                                                     bool bound_mappings) noexcept {
  // The bound is optional because remap_compact_palette accepts longer mappings. Their entries
  // past the 255th cannot be reached by a one-byte pixel.
  if (bound_mappings && mapping.size() > kMaxCompactMappings)
    return std::unexpected(too_many_mappings(mapping.size()));
  if (pixels.size() > kMaxRemapBytes) return std::unexpected(byte_limit_exceeded(pixels.size()));
  // The largest value decides whether any pixel is unmapped; only then is the first one looked for.
  std::uint8_t largest = 0;
  for (const std::uint8_t pixel : pixels) largest = pixel > largest ? pixel : largest;
  // An index equal to the mapping size is still valid, since index v uses entry v - 1. With three
  // entries, 0 to 3 pass and 4 is unmapped.
  if (largest <= mapping.size()) return {};
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] > mapping.size()) return std::unexpected(unmapped_index(i, pixels[i], mapping.size()));
  }
  return {};
}

// Applies a mapping that check_compact accepted.
void apply_compact(base::Bytes mapping, std::span<std::uint8_t> pixels) noexcept {
  // Entry 0 stays 0, so zero pixels are kept. With the mapping {9, 4}, the pixels 0, 2, 1 become
  // 0, 4, 9. The second loop bound stops at index 255 when the mapping is longer than the table.
  std::array<std::uint8_t, 256> table{};
  for (std::size_t v = 1; v <= mapping.size() && v < table.size(); ++v) table[v] = mapping[v - 1];
  for (auto& pixel : pixels) pixel = table[pixel];
}

// Checks before it allocates, then remaps a copy, so the caller's pixels are left alone. The typed
// error is turned into its message text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> copy_remapped(base::Bytes mapping,
                                                                                      base::Bytes pixels,
                                                                                      bool bound_mappings) {
  ZK_TRY_WITH(check_compact(mapping, pixels, bound_mappings),
              [](const CompactPaletteError& e) { return base::TextError(e.message()); });
  std::vector<std::uint8_t> out(pixels.begin(), pixels.end());
  apply_compact(mapping, out);
  return out;
}

// An image without a palette already holds slots; each non-zero one must be in use.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> copy_checked_slots(
    const PaletteRegistry& registry, base::Bytes pixels, std::string_view refusal) {
  for (const std::uint8_t pixel : pixels) {
    if (pixel != 0 && registry.slot(pixel).used == 0) return std::unexpected(base::TextError(refusal));
  }
  return std::vector<std::uint8_t>(pixels.begin(), pixels.end());
}

// Returns one slot per RGB triple, in palette order, so the result can serve directly as a compact
// mapping. Colours registered before a refusal stay in the registry. The caller supplies the
// refusal sentence, used both for too many triples and for a registry without free slots.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> register_triples(
    PaletteRegistry& registry, base::Bytes palette, std::string_view full) {
  // Integer division ignores an incomplete last triple: seven bytes give two colours.
  const std::size_t count = palette.size() / 3;
  if (count > kMaxCompactMappings) return std::unexpected(base::TextError(full));
  std::vector<std::uint8_t> slots;
  slots.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    // A colour that is already registered gives back its existing slot, so repeated triples share
    // a slot and take no further one, yet each still gets its own entry in the result.
    const auto slot =
        palette_index_for(registry, colour_key(palette[3 * k], palette[3 * k + 1], palette[3 * k + 2]));
    if (!slot) return std::unexpected(base::TextError(full));
    slots.push_back(*slot);
  }
  return slots;
}

[[nodiscard]] ThemeTextError sidecar_too_large(std::size_t bytes) noexcept {
  ThemeTextError error;
  error.kind = ThemeTextError::Kind::SidecarTooLarge;
  error.bytes = bytes;
  error.limit = kMaxThemeSidecarBytes;
  return error;
}

// The position is the byte where the offending number starts, as reported by read_signed_decimal,
// not where reading stopped.
[[nodiscard]] ThemeTextError decimal_out_of_range(std::size_t position) noexcept {
  ThemeTextError error;
  error.kind = ThemeTextError::Kind::DecimalOutOfRange;
  error.position = position;
  return error;
}

}  // namespace

std::string CompactPaletteError::message() const {
  switch (kind) {
    case Kind::TooManyMappings:
      return fmt::format("Compact palette has {} mappings; at most {} nonzero stored indices are supported.",
                         entries, kMaxCompactMappings);
    case Kind::ByteLimitExceeded:
      return fmt::format("Remapping {} bytes exceeds the per-operation limit of {}.", bytes, kMaxRemapBytes);
    case Kind::UnmappedIndex:
      return fmt::format("Stored index {} at byte {} has no mapping in a compact palette with {} entries.",
                         index, offset, entries);
  }
  // Reached only when kind holds none of the listed values.
  return "Unknown compact palette error.";
}

// Doubled braces print as single ones, so 300 entries give "TooManyMappings { entries: 300 }".
std::string CompactPaletteError::debug_string() const {
  switch (kind) {
    case Kind::TooManyMappings:
      return fmt::format("TooManyMappings {{ entries: {} }}", entries);
    case Kind::ByteLimitExceeded:
      return fmt::format("ByteLimitExceeded {{ bytes: {} }}", bytes);
    case Kind::UnmappedIndex:
      return fmt::format("UnmappedIndex {{ offset: {}, index: {}, entries: {} }}", offset, index, entries);
  }
  return "Unknown";
}

// Rewrites the pixels in place, all or none: the check covers every pixel before the first one
// changes. The mapping length is not limited here, but the number of pixel bytes is.
std::expected<void, CompactPaletteError> remap_compact_palette(base::Bytes mapping,
                                                               std::span<std::uint8_t> pixels) noexcept {
  if (const auto checked = check_compact(mapping, pixels, false); !checked) return checked;
  apply_compact(mapping, pixels);
  return {};
}

// Returns the image's pixels as registry slots. An image with its own palette may add colours to
// the registry; one without must already refer to slots in use, and adds nothing.
std::expected<std::vector<std::uint8_t>, base::TextError> build_theme_palette(PaletteRegistry& registry,
                                                                              const ImgRecord& image) {
  if (!image.eight_bits)
    return std::unexpected(base::TextError("Terrain themes require indexed IMG resources."));
  if (!image.palette) {
    return copy_checked_slots(registry, image.pixels,
                              "Terrain image refers to a color unavailable in the current theme palette.");
  }
  const auto mapping =
      ZK_TRY(register_triples(registry, *image.palette, "Terrain theme exceeds 255 distinct colors."));
  // The bound is requested again, but register_triples has already refused a mapping that long, so
  // what can still fail here is the pixel count or an unmapped index.
  return copy_remapped(mapping, image.pixels, true);
}

// An absent palette and an empty one differ: the first gives an empty optional, the second an
// optional holding an empty vector, under which every non-zero pixel is unmapped.
std::expected<std::optional<std::vector<std::uint8_t>>, base::TextError> register_palette_colours(
    PaletteRegistry& registry, std::optional<base::Bytes> palette) {
  if (!palette) return std::optional<std::vector<std::uint8_t>>{};
  return std::optional<std::vector<std::uint8_t>>(
      ZK_TRY(register_triples(registry, *palette, "Cluster terrain exceeds 255 source colours.")));
}

// Applies to a single pixel the same rules as the whole-image remaps. With the mapping {9, 4},
// value 2 gives slot 4 and value 3 is refused. Without a mapping, the value is itself the slot and
// must be in use.
std::expected<std::uint8_t, base::TextError> cluster_pixel_slot(std::uint8_t value,
                                                                std::optional<base::Bytes> mapping,
                                                                const PaletteRegistry& registry) {
  if (value == 0) return std::uint8_t{0};
  if (mapping) {
    // Zero has already returned, so the subtraction cannot wrap.
    if (value - 1u < mapping->size()) return (*mapping)[value - 1u];
    return std::unexpected(base::TextError("Cluster image has an invalid compact palette index."));
  }
  if (registry.slot(value).used != 0) return value;
  return std::unexpected(base::TextError("Cluster image refers to an unavailable palette slot."));
}

std::expected<std::vector<std::uint8_t>, base::TextError> remap_cluster_image(
    PaletteRegistry& registry, base::Bytes pixels, std::optional<base::Bytes> palette) {
  if (!palette)
    return copy_checked_slots(registry, pixels, "Cluster image refers to an unavailable palette slot.");
  const auto mapping = ZK_TRY(register_palette_colours(registry, palette));
  // Dereferencing is valid because the palette is known to be present here, and
  // register_palette_colours then returns a filled optional.
  return copy_remapped(*mapping, pixels, true);
}

// Finds the slots of colours that must already be registered. Unlike register_triples it never
// adds one, so the first unknown colour ends the lookup with an error; group is used only in that
// message.
std::expected<std::vector<std::uint8_t>, base::TextError> lookup_registered_colours(
    const PaletteRegistry& registry, base::Bytes colours, std::uint64_t group) {
  const std::size_t count = colours.size() / 3;
  std::vector<std::uint8_t> slots;
  slots.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint8_t red = colours[3 * k];
    const std::uint8_t green = colours[3 * k + 1];
    const std::uint8_t blue = colours[3 * k + 2];
    const auto slot = find_registered_colour(registry, colour_key(red, green, blue));
    if (!slot) {
      return std::unexpected(base::TextError(
          fmt::format("The selected color was not registered in its original palette group. Native group{}, "
                      "compact index{}, "
                      "RGB({}, {}, {}).",
                      group, k + 1, red, green, blue)));
    }
    slots.push_back(*slot);
  }
  return slots;
}

std::string IndexedRgbaError::message() const {
  switch (kind) {
    case Kind::PixelLimit:
      return fmt::format("Sprite frame has {} pixels; previews are limited to {}. Choose a smaller sprite.",
                         pixels, kMaxRgbaPixels);
    case Kind::UnregisteredSlot:
      return fmt::format("Sprite pixel {} uses palette slot {}, which has no registered color.", position,
                         slot);
    case Kind::Reserve:
      return fmt::format(
          "Could not reserve {} bytes for the sprite preview. Close other resources and retry with a smaller "
          "sprite.",
          bytes);
  }
  return "Unknown RGBA expansion error.";
}

// Writes four bytes per pixel in the order red, green, blue, alpha. The size limit and the slots
// are checked before the output is allocated, so a refused image costs no large buffer.
std::expected<std::vector<std::uint8_t>, IndexedRgbaError> indexed_to_rgba(base::Bytes pixels,
                                                                           const SuppliedPalette& palette) {
  if (pixels.size() > kMaxRgbaPixels) {
    IndexedRgbaError error;
    error.kind = IndexedRgbaError::Kind::PixelLimit;
    error.pixels = pixels.size();
    return std::unexpected(error);
  }
  // Each slot becomes one four-byte pattern, so the expansion is a table lookup and a copy per pixel.
  std::array<std::array<std::uint8_t, 4>, 256> colours{};
  // Starts at 1 so that slot 0 stays four zero bytes, fully transparent, whatever the palette
  // holds there. Present slots get alpha 255.
  for (std::size_t i = 1; i < colours.size(); ++i) {
    if (palette[i].present != 0) colours[i] = {palette[i].red, palette[i].green, palette[i].blue, 255};
  }
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t slot = pixels[i];
    // Without this test a pixel with an absent slot would come out transparent, just like slot 0.
    // The first such pixel is the one reported.
    if (slot != 0 && palette[slot].present == 0) {
      IndexedRgbaError error;
      error.kind = IndexedRgbaError::Kind::UnregisteredSlot;
      error.slot = slot;
      error.position = i;
      return std::unexpected(error);
    }
  }
  std::vector<std::uint8_t> rgba;
  try {
    // The whole output is sized up front, which lets the loop below write through a raw pointer
    // without bounds checks; it advances exactly four bytes per pixel.
    rgba.resize(4 * pixels.size());
  } catch (const std::bad_alloc&) {
    IndexedRgbaError error;
    error.kind = IndexedRgbaError::Kind::Reserve;
    error.bytes = 4 * pixels.size();
    return std::unexpected(error);
  }
  std::uint8_t* out = rgba.data();
  for (const std::uint8_t slot : pixels) {
    std::memcpy(out, colours[slot].data(), 4);
    out += 4;
  }
  return rgba;
}

// Checks that an RGBA buffer matches a pixel count and that each pixel is either fully transparent
// or fully opaque. Nothing is changed.
std::expected<void, base::TextError> check_palette_group_image(std::uint64_t pixel_count, base::Bytes rgba,
                                                               std::uint64_t bound) {
  if (pixel_count > bound)
    return std::unexpected(base::TextError("Palette group pixels exceed the bounded sidecar cache."));
  // Keeps 4 * pixel_count within 64 bits. At 2^62 the product would wrap to 0 and match an empty
  // buffer. This test matters only when the caller's bound is that large.
  if (pixel_count >= (std::uint64_t{1} << 62))
    return std::unexpected(base::TextError("Palette group RGBA length overflow."));
  if (rgba.size() != 4 * pixel_count) {
    return std::unexpected(base::TextError("Palette group and base RGBA pixel counts differ."));
  }
  // Alpha is the fourth byte of each pixel, hence bytes 3, 7, 11 and so on.
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0 && rgba[i] != 255) {
      return std::unexpected(base::TextError("Indexed palette pixels require the original binary alpha."));
    }
  }
  return {};
}

std::string ThemeTextError::message() const {
  switch (kind) {
    case Kind::SidecarTooLarge:
      return fmt::format("theme sidecar has {} bytes; limit is {}", bytes, limit);
    case Kind::DecimalOutOfRange:
      return fmt::format("theme decimal at byte {} exceeds signed 32-bit range", position);
    case Kind::MissingColourComponent:
      return fmt::format("water colour component {} has no signed decimal at byte {}", component, position);
  }
  return "unknown theme text error";
}

// Reads one signed decimal from the text. The flag in the result tells a default value from a
// parsed one, so a text that says the default explicitly can still be told apart from a text
// without digits.
std::expected<FrictionValue, ThemeTextError> parse_friction_value(std::string_view text) noexcept {
  if (text.size() > kMaxThemeSidecarBytes) return std::unexpected(sidecar_too_large(text.size()));
  std::size_t pos = 0;
  std::size_t start = 0;
  std::int32_t value = 0;
  switch (read_signed_decimal(text, pos, start, value)) {
    case DecimalOutcome::Value:
      return FrictionValue{value, false};
    case DecimalOutcome::NoDigits:
      return FrictionValue{kDefaultFrictionValue, true};
    case DecimalOutcome::OutOfRange:
      // Leaves the switch for the shared error return below; a number that is too large does not
      // fall back to the default.
      break;
  }
  return std::unexpected(decimal_out_of_range(start));
}

// Reads three signed decimals in turn. Unlike the friction value there is no default: a missing
// component is an error that names its index, counted from 0.
std::expected<std::array<std::uint8_t, 3>, ThemeTextError> parse_theme_colour_text(
    std::string_view text) noexcept {
  if (text.size() > kMaxThemeSidecarBytes) return std::unexpected(sidecar_too_large(text.size()));
  std::array<std::uint8_t, 3> colour{};
  // Declared outside the loop so that each read goes on from where the previous one ended.
  std::size_t pos = 0;
  for (std::uint8_t component = 0; component < 3; ++component) {
    std::size_t start = 0;
    std::int32_t value = 0;
    switch (read_signed_decimal(text, pos, start, value)) {
      case DecimalOutcome::Value:
        // Keeps the low eight bits instead of refusing or clamping: 300 becomes 44, 256 becomes 0
        // and -1 becomes 255.
        colour[component] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) & 0xFF);
        break;
      case DecimalOutcome::NoDigits: {
        ThemeTextError error;
        error.kind = ThemeTextError::Kind::MissingColourComponent;
        error.component = component;
        error.position = start;
        return std::unexpected(error);
      }
      case DecimalOutcome::OutOfRange:
        return std::unexpected(decimal_out_of_range(start));
    }
  }
  return colour;
}

}  // namespace zk::formats
