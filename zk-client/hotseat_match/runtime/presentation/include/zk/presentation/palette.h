// The presentation palette: one 256-slot palette shared by the whole scene, split into three palette
// groups (1: interface, fonts and graphics sprites; 2: water; 3: terrain and theme images). Every
// slot, and every pixel taken from one, has the palette group class of its group, and fades recolour
// per class: the outer fade darkens everything but class 0, and the water class is brightened by the
// whiteout first. Also here: the mapping of an artwork's compact palette onto a group, the class maps
// carried beside RGBA pixels, and the shading arithmetic.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/resources/match_resources.h"

namespace zk::presentation {

inline constexpr std::uint64_t kPaletteGroupCount = 3;
// The slot ranges of groups 1, 2 and 3.
inline constexpr std::array<std::array<std::uint8_t, 2>, kPaletteGroupCount> kPaletteGroupSlots = {
    {{1, 105}, {106, 137}, {138, 249}}};
// RGBA that a shading pass or palette image takes at most.
inline constexpr std::uint64_t kMaxShadedRgbaBytes = 33'554'432;
// 16.16 fixed point one: a factor of 0x10000 darkens to black or brightens to white.
inline constexpr std::int64_t kFadeOne = 0x10000;

// Which sprite's palette went into which group.
struct PaletteRegistration {
  std::uint32_t sprite_id = 0;
  std::uint64_t group = 0;
  friend bool operator==(const PaletteRegistration&, const PaletteRegistration&) = default;
};

using PaletteGroups = std::array<formats::PaletteRegistry, kPaletteGroupCount>;

// A resource part so that the scene resources can hold it without knowing its type.
struct PresentationPalette final : resources::ResourcePart {
  explicit PresentationPalette(PaletteGroups g) : groups(std::move(g)) {}
  std::vector<PaletteRegistration> registrations;
  PaletteGroups groups;
  // {present, red, green, blue} per device palette slot.
  formats::SuppliedPalette colour_table{};
};

// The three groups over their slot ranges, empty.
[[nodiscard]] PaletteGroups new_palette_groups();

// The palette group class of a slot: 1, 2 or 3 inside a group's range, 0 for slot 0 and 250 to 255.
[[nodiscard]] constexpr std::uint8_t slot_class(std::uint8_t slot) noexcept {
  return formats::palette_group_of(slot);
}

// Slot 0 is present black; every used slot of the groups holds its colour.
[[nodiscard]] PresentationPalette build_presentation_colour_table(PaletteGroups groups);

// One registered slot of `group` (1 to 3) per complete RGB triple of `compact`; nothing is registered.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> resolve_group_slots(
    const PaletteGroups& groups, std::uint64_t group, base::Bytes compact);

// Whether `rgba` can stand beside `pixel_count` class bytes within `bound` pixels.
[[nodiscard]] std::expected<void, base::TextError> check_group_rgba(std::uint64_t pixel_count,
                                                                    base::Bytes rgba, std::uint64_t bound);

// The palette group of every slot byte (slot_class), once check_group_rgba has accepted the RGBA
// image beside them; a prepared frame keeps the result as its palette identity.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> slot_class_map(base::Bytes slots,
                                                                                       base::Bytes rgba,
                                                                                       std::uint64_t bound);

// The class map of rows of `row_width` stored bytes whose columns below the width rounded down to a
// multiple of 4 are compact indices (through `compact` slots) and whose tail columns are device slots.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> compact_class_map(
    base::Bytes indices, std::uint64_t row_width, base::Bytes compact, base::Bytes rgba, std::uint64_t bound);

// Red in bits 0-7, green 8-15, blue 16-23. Class 0 is returned as it is; class 2 is brightened by
// `brighten` first; every non-zero class is darkened by `darken` (16.16 factors clamped to 0..1).
[[nodiscard]] std::uint32_t shade_colour(std::int64_t darken, std::int64_t brighten, std::uint8_t klass,
                                         std::uint32_t colour) noexcept;

// The RGBA shaded pixel by pixel through the class map; alpha is kept.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> shade_rgba_pixels(
    std::int64_t darken, std::int64_t brighten, base::Bytes rgba, base::Bytes classes);

// A palette of 5-byte entries {class, red, green, blue, alpha} shaded into GPU colours (red in the
// low byte, alpha in the high byte).
[[nodiscard]] std::vector<std::uint32_t> shade_palette_entries(base::Bytes entries, std::int64_t darken,
                                                               std::int64_t brighten);

}  // namespace zk::presentation
