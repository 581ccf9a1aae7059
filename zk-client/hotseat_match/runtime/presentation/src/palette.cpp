// Palette groups, class maps and the fade arithmetic of the presentation palette. The colour
// lookups and the RGBA checks are those of the format library's palette code; this file adds the
// group numbering, the class maps and the shading.
#include "zk/presentation/palette.h"

#include <algorithm>
#include <array>
#include <new>

#include "zk/base/crash.h"

namespace zk::presentation {

namespace {

// Builds the registry of one group from its pair of bounds in kPaletteGroupSlots. The group counts
// from 0 here, whereas resolve_group_slots takes group numbers from 1.
[[nodiscard]] formats::PaletteRegistry group_registry(std::size_t group) {
  // The bounds are constants of the program, so a refused range counts as a broken invariant and
  // not as an error for the caller. The dereference in the return relies on this check.
  auto registry =
      formats::palette_registry_with_range(kPaletteGroupSlots[group][0], kPaletteGroupSlots[group][1]);
  ZK_CHECK(registry.has_value(), "palette group ranges are ordered");
  return *std::move(registry);
}

// Marks a compact value without a mapping in the class table; no class has this bit.
constexpr std::uint8_t kUnmappedCompact = 0x80;

// Brings a fade factor into 0..kFadeOne. darken_channel needs this, because a factor above
// kFadeOne would make its product negative and the cast to unsigned would turn that into a huge
// channel.
[[nodiscard]] std::int64_t clamp_fade(std::int64_t factor) noexcept {
  return std::clamp<std::int64_t>(factor, 0, kFadeOne);
}

// Scales a channel towards 0: d = 0 keeps x and d = kFadeOne gives 0. The division truncates, so
// 255 at half of kFadeOne becomes 127.
[[nodiscard]] std::uint32_t darken_channel(std::uint32_t x, std::int64_t d) noexcept {
  return static_cast<std::uint32_t>((static_cast<std::int64_t>(x) * (kFadeOne - d)) / kFadeOne);
}

// Moves a channel towards 255 by the share l of the remaining distance: 55 at half of kFadeOne
// becomes 55 + 100 = 155. x must be a byte value, since 255 - x is unsigned and would wrap above
// that.
[[nodiscard]] std::uint32_t brighten_channel(std::uint32_t x, std::int64_t l) noexcept {
  return x + static_cast<std::uint32_t>((static_cast<std::int64_t>(255 - x) * l) / kFadeOne);
}

}  // namespace

// The position in the result is the group number less one, so the order of the three calls
// matters.
PaletteGroups new_palette_groups() {
  return {group_registry(0), group_registry(1), group_registry(2)};
}

// Flattens the three registries into one table indexed by slot, each row being a used flag and
// three channel bytes. It is a snapshot: colours registered afterwards do not reach the table.
PresentationPalette build_presentation_colour_table(PaletteGroups groups) {
  PresentationPalette palette(std::move(groups));
  // Slot 0 is entered by hand as used black, because the loop writes only the slots that a
  // registry lists.
  palette.colour_table[0] = {1, 0, 0, 0};
  for (const formats::PaletteRegistry& registry : palette.groups) {
    for (std::uint8_t slot : registry.order()) {
      const formats::PaletteRegistry::Slot& s = registry.slot(slot);
      // A key holds its channels 16 bits apart, and the low byte of each field is taken: key
      // 0x000300020001 gives the channels 1, 2, 3.
      palette.colour_table[slot] = {
          static_cast<std::uint8_t>(s.used != 0 ? 1 : 0), static_cast<std::uint8_t>(s.key & 0xFF),
          static_cast<std::uint8_t>((s.key >> 16) & 0xFF), static_cast<std::uint8_t>((s.key >> 32) & 0xFF)};
    }
  }
  return palette;
}

std::expected<std::vector<std::uint8_t>, base::TextError> resolve_group_slots(const PaletteGroups& groups,
                                                                              std::uint64_t group,
                                                                              base::Bytes compact) {
  // Group 0 has to be refused as well, since the unsigned group - 1 would wrap and index far
  // outside the array.
  if (group < 1 || group > kPaletteGroupCount)
    return std::unexpected(base::TextError("Invalid scene palette group."));
  return formats::lookup_registered_colours(groups[group - 1], compact, group);
}

std::expected<void, base::TextError> check_group_rgba(std::uint64_t pixel_count, base::Bytes rgba,
                                                      std::uint64_t bound) {
  return formats::check_palette_group_image(pixel_count, rgba, bound);
}

// Gives one class per slot, in the same order. The RGBA bytes are only checked against the pixel
// count and the bound; they do not influence the classes.
std::expected<std::vector<std::uint8_t>, base::TextError> slot_class_map(base::Bytes slots, base::Bytes rgba,
                                                                         std::uint64_t bound) {
  if (auto checked = check_group_rgba(slots.size(), rgba, bound); !checked)
    return std::unexpected(checked.error());
  std::vector<std::uint8_t> classes(slots.size());
  std::ranges::transform(slots, classes.begin(), slot_class);
  return classes;
}

// Classifies a row-major plane whose rows mix two encodings. With a row width of 10, columns 0 to
// 7 hold compact indices and columns 8 and 9 hold device slots; a width below 4 has device slots
// only.
std::expected<std::vector<std::uint8_t>, base::TextError> compact_class_map(base::Bytes indices,
                                                                            std::uint64_t row_width,
                                                                            base::Bytes compact,
                                                                            base::Bytes rgba,
                                                                            std::uint64_t bound) {
  // The zero test must come first, because a remainder by zero is undefined. Whole rows also keep
  // row + x inside the plane in the loops below.
  if (row_width == 0 || indices.size() % row_width != 0) {
    return std::unexpected(base::TextError("Palette group rows require a nonzero exact row width."));
  }
  if (auto checked = check_group_rgba(indices.size(), rgba, bound); !checked) {
    return std::unexpected(checked.error());
  }
  // Columns from the width rounded down to a multiple of 4 onwards hold device slots, not compact
  // indices. Both kinds of column go through a table of the 256 stored values, in which a compact
  // value without a mapping is marked, so that a pixel costs one lookup.
  const std::uint64_t compact_columns = row_width & ~std::uint64_t{3};
  std::array<std::uint8_t, 256> compact_classes{};
  std::array<std::uint8_t, 256> tail_classes{};
  for (std::size_t v = 0; v < 256; ++v) {
    tail_classes[v] = slot_class(static_cast<std::uint8_t>(v));
    if (v == 0) continue;
    // Compact value v uses byte v - 1 of the mapping, and value 0 keeps class 0 without needing
    // one. With 5 mapped bytes, values 1 to 5 get a class and 6 to 255 get the mark.
    compact_classes[v] = v - 1u < compact.size() ? slot_class(compact[v - 1u]) : kUnmappedCompact;
  }
  std::vector<std::uint8_t> classes(indices.size());
  std::uint8_t unmapped = 0;
  // Row by row, so that telling compact from tail columns costs no division per pixel.
  for (std::size_t row = 0; row < indices.size(); row += row_width) {
    for (std::size_t x = 0; x < compact_columns; ++x) {
      const std::uint8_t klass = compact_classes[indices[row + x]];
      // The marks are gathered here and tested once after the loops, which keeps a branch out of
      // the pixel loop. One marked pixel is enough to refuse the whole map, so no class with the
      // mark is ever returned.
      unmapped |= klass & kUnmappedCompact;
      classes[row + x] = klass;
    }
    for (std::size_t x = compact_columns; x < row_width; ++x)
      classes[row + x] = tail_classes[indices[row + x]];
  }
  if (unmapped != 0) {
    return std::unexpected(base::TextError("A palette group pixel has no checked compact mapping."));
  }
  return classes;
}

// Class 0 returns the colour untouched, bits 24 to 31 included. Every other class is darkened,
// class 2 is brightened before that, and their results carry only the low 24 bits.
std::uint32_t shade_colour(std::int64_t darken, std::int64_t brighten, std::uint8_t klass,
                           std::uint32_t colour) noexcept {
  if (klass == 0) return colour;
  const std::int64_t d = clamp_fade(darken);
  const std::int64_t l = clamp_fade(brighten);
  std::uint32_t result = 0;
  for (std::uint32_t shift = 0; shift <= 16; shift += 8) {
    std::uint32_t x = (colour >> shift) & 0xFF;
    // Brightening comes before darkening, so a full darken gives black whatever the brighten
    // factor. With both at half, 55 goes to 155 and then to 77; the other order would give 141.
    if (klass == 2) x = brighten_channel(x, l);
    result |= darken_channel(x, d) << shift;
  }
  return result;
}

std::expected<std::vector<std::uint8_t>, base::TextError> shade_rgba_pixels(std::int64_t darken,
                                                                            std::int64_t brighten,
                                                                            base::Bytes rgba,
                                                                            base::Bytes classes) {
  // The exact factor of 4 is what lets the pixel loop read four bytes per class without a bounds
  // test.
  if (rgba.size() > kMaxShadedRgbaBytes || rgba.size() != 4 * classes.size()) {
    return std::unexpected(base::TextError("Palette transform exceeds its checked RGBA pixel extent."));
  }
  // Every alpha is checked before any output is allocated, so a bad pixel near the end costs no
  // shading work. Alpha is then copied through unchanged.
  for (std::size_t i = 3; i < rgba.size(); i += 4) {
    if (rgba[i] != 0 && rgba[i] != 255) {
      return std::unexpected(base::TextError("Palette transform requires the retained binary source alpha."));
    }
  }
  std::vector<std::uint8_t> shaded;
  try {
    shaded.resize(rgba.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(base::TextError("Could not reserve the bounded transformed palette pixels."));
  }
  for (std::size_t p = 0; p < classes.size(); ++p) {
    const std::size_t o = 4 * p;
    const std::uint32_t colour =
        std::uint32_t{rgba[o]} | std::uint32_t{rgba[o + 1]} << 8 | std::uint32_t{rgba[o + 2]} << 16;
    const std::uint32_t out = shade_colour(darken, brighten, classes[p], colour);
    shaded[o] = static_cast<std::uint8_t>(out);
    shaded[o + 1] = static_cast<std::uint8_t>(out >> 8);
    shaded[o + 2] = static_cast<std::uint8_t>(out >> 16);
    shaded[o + 3] = rgba[o + 3];
  }
  return shaded;
}

// An entry is five bytes: class, three channels, alpha, as build_atlas_palette_image writes them.
// Trailing bytes short of an entry are ignored, so 12 bytes give 2 colours.
std::vector<std::uint32_t> shade_palette_entries(base::Bytes entries, std::int64_t darken,
                                                 std::int64_t brighten) {
  std::vector<std::uint32_t> colours(entries.size() / 5);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const base::Bytes e = entries.subspan(5 * i, 5);
    const std::uint32_t colour = std::uint32_t{e[1]} | std::uint32_t{e[2]} << 8 | std::uint32_t{e[3]} << 16;
    colours[i] = (shade_colour(darken, brighten, e[0], colour) & 0xFFFFFF) | std::uint32_t{e[4]} << 24;
  }
  return colours;
}

}  // namespace zk::presentation
