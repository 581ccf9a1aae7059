// Turning the earlier game's indexed pictures into registry slots and colours: theme palettes, cluster
// images and compact palettes, expansion to RGBA with a supplied palette, the palette groups of the
// ordinary theme environment, and the two theme side texts (friction value and water colour).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/palette_registry.h"

namespace zk::formats {

struct ImgRecord;

// A compact palette maps stored values 1 ..= 255 to registry slots.
inline constexpr std::size_t kMaxCompactMappings = 255;
// One remap handles at most this many bytes.
inline constexpr std::uint64_t kMaxRemapBytes = 16'777'216;
// Expansion to RGBA handles at most this many pixels.
inline constexpr std::uint64_t kMaxRgbaPixels = 2'097'152;
// Theme side texts are at most this many bytes.
inline constexpr std::size_t kMaxThemeSidecarBytes = 4096;
// The friction value of a theme whose side text holds no number.
inline constexpr std::int32_t kDefaultFrictionValue = 96;

struct CompactPaletteError {
  enum class Kind : std::uint8_t { TooManyMappings, ByteLimitExceeded, UnmappedIndex };
  Kind kind = Kind::TooManyMappings;
  std::uint64_t entries = 0;  // TooManyMappings, UnmappedIndex
  std::uint64_t bytes = 0;    // ByteLimitExceeded
  std::uint64_t offset = 0;   // UnmappedIndex
  std::uint8_t index = 0;     // UnmappedIndex

  [[nodiscard]] std::string message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const CompactPaletteError&, const CompactPaletteError&) = default;
};

// Replaces every non-zero stored value v of `pixels` by mapping[v - 1], after checking all of them.
[[nodiscard]] std::expected<void, CompactPaletteError> remap_compact_palette(
    base::Bytes mapping, std::span<std::uint8_t> pixels) noexcept;

// The pixels of an 8-bit IMG record as registry slots, registering its palette colours first.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> build_theme_palette(
    PaletteRegistry& registry, const ImgRecord& image);

// The registry slot of each colour triple of `palette` in order; nothing when there is no palette.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, base::TextError>
register_palette_colours(PaletteRegistry& registry, std::optional<base::Bytes> palette);

// The slot of one stored value of a cluster image, through its compact mapping when it has one.
[[nodiscard]] std::expected<std::uint8_t, base::TextError> cluster_pixel_slot(
    std::uint8_t value, std::optional<base::Bytes> mapping, const PaletteRegistry& registry);

// The pixels of a theme object image as registry slots.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> remap_cluster_image(
    PaletteRegistry& registry, base::Bytes pixels, std::optional<base::Bytes> palette);

// The registered slot of each colour triple of `colours`, registering nothing; `group` only names the
// palette group in the refusal.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> lookup_registered_colours(
    const PaletteRegistry& registry, base::Bytes colours, std::uint64_t group);

// The refusals of expanding indexed pixels to RGBA.
struct IndexedRgbaError {
  enum class Kind : std::uint8_t { PixelLimit, UnregisteredSlot, Reserve };
  Kind kind = Kind::PixelLimit;
  std::uint64_t pixels = 0;    // PixelLimit
  std::uint8_t slot = 0;       // UnregisteredSlot
  std::uint64_t position = 0;  // UnregisteredSlot
  std::uint64_t bytes = 0;     // Reserve

  [[nodiscard]] std::string message() const;
  friend bool operator==(const IndexedRgbaError&, const IndexedRgbaError&) = default;
};

// Four bytes per pixel: 0 is transparent black, a present entry is opaque.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, IndexedRgbaError> indexed_to_rgba(
    base::Bytes pixels, const SuppliedPalette& palette);

// The palette group of a palette index: 1 for 1 ..= 105, 2 for 106 ..= 137, 3 for 138 ..= 249, 0
// otherwise.
[[nodiscard]] constexpr std::uint8_t palette_group_of(std::uint8_t index) noexcept {
  if (index >= 1 && index <= 105) return 1;
  if (index >= 106 && index <= 137) return 2;
  if (index >= 138 && index <= 249) return 3;
  return 0;
}

// Whether `rgba` can stand beside an indexed image of `pixel_count` pixels: within `bound`, four bytes
// a pixel, alpha 0 or 255 only. The refusal is the sentence to show.
[[nodiscard]] std::expected<void, base::TextError> check_palette_group_image(std::uint64_t pixel_count,
                                                                             base::Bytes rgba,
                                                                             std::uint64_t bound);

struct ThemeTextError {
  enum class Kind : std::uint8_t { SidecarTooLarge, DecimalOutOfRange, MissingColourComponent };
  Kind kind = Kind::SidecarTooLarge;
  std::uint64_t bytes = 0;     // SidecarTooLarge
  std::uint64_t limit = 0;     // SidecarTooLarge
  std::uint64_t position = 0;  // DecimalOutOfRange, MissingColourComponent
  std::uint8_t component = 0;  // MissingColourComponent

  [[nodiscard]] std::string message() const;
  friend bool operator==(const ThemeTextError&, const ThemeTextError&) = default;
};

struct FrictionValue {
  std::int32_t value = kDefaultFrictionValue;
  bool defaulted = false;
  friend bool operator==(const FrictionValue&, const FrictionValue&) = default;
};

// One signed decimal after optional whitespace; the rest of the text is ignored.
[[nodiscard]] std::expected<FrictionValue, ThemeTextError> parse_friction_value(
    std::string_view text) noexcept;
// Three signed decimals, each kept as its low 8 bits: red, green, blue.
[[nodiscard]] std::expected<std::array<std::uint8_t, 3>, ThemeTextError> parse_theme_colour_text(
    std::string_view text) noexcept;

}  // namespace zk::formats
