// The match weapon palette: the weapon picker of a match, a column of rows anchored at the bottom
// right of the screen, one row for each weapon category (the function-key columns F1 to F12 of the
// weapon menu) that holds weapons, with at most four weapons in a row. This module fixes the rows,
// the palette's placement, scale and slide, and the region that hosts the painter; the icons, texts
// and the pick itself belong to the weapon panel painter of the match HUD.
//
// The palette keeps nothing between frames beyond the painter's per-frame fallback notice.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/ui/geometry.h"

namespace zk::runtime {
class MatchRuntime;
struct GameplayAction;
}  // namespace zk::runtime

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::controller_input {

inline constexpr std::uint8_t kWeaponCategories = 12;
inline constexpr std::size_t kWeaponsPerPaletteRow = 4;
inline constexpr std::int32_t kPaletteFullyShown = 65536;

// The per-widget text under which the painter leaves its notice of a readable fallback.
inline constexpr std::string_view kPaletteDiagnosticKey = "compact-weapon-palette-diagnostic";
// The palette region's key under the host region's id.
inline constexpr std::string_view kWeaponPaletteKey = "match-weapon-palette";

// An element of the weapon list that the host hands in. The palette reads only the weapon code;
// the painter finds names, icons and ammunition through the runtime.
struct WeaponEntry {
  std::uint8_t code = 0;
};

// A weapon list entry as the palette walks it: its index in the list and its weapon code.
struct PaletteEntry {
  std::uint64_t index = 0;
  std::uint32_t code = 0;
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

// One row of the palette: its category (1 to 12) and one to four palette entry indices.
struct WeaponPaletteRow {
  std::uint8_t category = 0;
  std::array<std::uint64_t, kWeaponsPerPaletteRow> entries{};
  std::uint8_t count = 0;

  [[nodiscard]] std::span<const std::uint64_t> indices() const { return {entries.data(), count}; }
  friend bool operator==(const WeaponPaletteRow&, const WeaponPaletteRow&) = default;
};

// The category of a weapon code: codes 1 to 4 form category 1, and so on to codes 45 to 48 in
// category 12. Code 0 and codes above 48 have none.
[[nodiscard]] std::optional<std::uint8_t> weapon_category(std::uint32_t code) noexcept;

// The palette entries of the weapon list, in list order.
[[nodiscard]] std::vector<PaletteEntry> palette_entries(std::span<const WeaponEntry> weapons);

// The first four entries, in order, whose code lies in `category`; none when no entry does.
[[nodiscard]] std::optional<WeaponPaletteRow> weapon_palette_row(std::span<const PaletteEntry> entries,
                                                                 std::uint8_t category);

// The palette's rectangle on the screen for the slide fraction (16.16: 65536 fully shown, 0 slid out
// to the right). The palette shrinks to fit a small screen but is never drawn larger than scale 1.
[[nodiscard]] ui::Rect layout_weapon_palette(const ui::Rect& screen, std::span<const WeaponEntry> weapons,
                                             std::int32_t slide);

// The match HUD's painter of the palette's rows, icons, texts and pick. It draws into the palette's
// region and answers the weapon the user picked in this frame.
class WeaponPanelPainter {
 public:
  WeaponPanelPainter() = default;
  WeaponPanelPainter(const WeaponPanelPainter&) = delete;
  WeaponPanelPainter& operator=(const WeaponPanelPainter&) = delete;
  virtual ~WeaponPanelPainter() = default;

  [[nodiscard]] virtual std::optional<runtime::GameplayAction> paint(ui::Ui& palette, const ui::Rect& screen,
                                                                     std::span<const WeaponEntry> weapons,
                                                                     runtime::MatchRuntime* runtime,
                                                                     std::int32_t slide) = 0;
};

// Draws the palette for this frame in its own top-level region on the host region's layer and
// answers the user's pick. `runtime` is null when the desktop has no match runtime.
[[nodiscard]] std::optional<runtime::GameplayAction> match_weapon_palette(
    ui::Ui& host, std::span<const WeaponEntry> weapons, runtime::MatchRuntime* runtime, std::int32_t slide,
    WeaponPanelPainter& painter);

}  // namespace zk::controller_input
