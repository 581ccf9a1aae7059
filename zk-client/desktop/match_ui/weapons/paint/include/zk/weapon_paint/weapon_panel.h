// The weapon panel: the earlier game's in-match weapon menu redrawn at the bottom right of the
// screen, one row per function key F1 to F12 that holds weapons, four weapon cells a row with their
// icons, a dither over weapons whose delay has not run out, a row label in front of each row and an
// information strip that names the weapon under the pointer (or the focused or selected one) with
// its delay and stock. A click on a weapon that can be used now is reported to the host.
//
// Texts are drawn in the earlier game's palette fonts through the running match; a text that cannot
// be drawn that way is drawn in the UI's own font and the first such fallback of a frame is kept as
// the panel's diagnostic. Icon textures are kept per weapon and variant in the UI memory with the
// digest of their artwork and rebuilt only when it changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Painter;
}  // namespace zk::ui

namespace zk::weapon_paint {

inline constexpr std::uint8_t kPanelRowsLimit = 12;
inline constexpr std::size_t kPanelCellsPerRow = 4;
inline constexpr std::uint8_t kLastWeaponId = 48;
inline constexpr std::int32_t kPanelShown = 65536;
inline constexpr std::size_t kDiagnosticCharacters = 320;
inline constexpr std::size_t kMaxCaptionBytes = 2048;
inline constexpr std::size_t kMaxEncodedCaptionBytes = 512;

inline constexpr std::string_view kPanelDiagnosticKey = "compact-weapon-palette-diagnostic";
inline constexpr std::string_view kWeaponCellKey = "compact-weapon-cell";
inline constexpr std::string_view kIconTextureKey = "original-weapon-icon-variant";

// The caption reasons of a readable fallback.
inline constexpr std::string_view kCaptionTooLong =
    "Caption exceeds the bounded original byte-text contract.";
inline constexpr std::string_view kCaptionIconUnavailable =
    "Original icon unavailable; '?' is a modern fallback.";
inline constexpr std::string_view kCaptionDelayUnknown =
    "Actual palette delay is unavailable; no original caption role was assumed.";
inline constexpr std::string_view kCaptionNoRuntime = "Original palette font runtime unavailable.";
inline constexpr std::string_view kCaptionEncodingPrefix = "Caption cannot use original byte text: ";
inline constexpr std::string_view kDiagnosticPrefix = "Weapon palette uses a readable modern fallback: ";

// The caption kinds (the low 32 bits of a caption kind word; the high 32 bits are its value).
enum class CaptionKind : std::uint32_t {
  kUnknownDelay = 0,
  kKnownDelay = 1,
  kRowLabel = 2,
  kDelayAlternate = 3,
  kStock = 4,
  kMissingIcon = 5,
};
[[nodiscard]] constexpr std::uint64_t caption_kind(CaptionKind kind, std::int32_t value = 0) noexcept {
  return std::uint64_t{static_cast<std::uint32_t>(value)} << 32 | static_cast<std::uint32_t>(kind);
}

struct WeaponMenuEntry {
  std::string name{};
  std::int32_t stock_kind = 0;   // 1: a counted stock
  std::int32_t stock_count = 0;  // negative: unlimited
  bool available = false;
  std::uint8_t weapon_id = 0;  // 1 to 48 are shown
};

struct WeaponMenuView {
  std::vector<WeaponMenuEntry> entries{};
  bool has_selection = false;
  std::uint8_t selected_weapon = 0;
  bool paused = false;
};

// The weapon icon as the running match hands it over; its pixels live as long as the match.
struct PanelIcon {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::span<const std::uint8_t> rgba{};
  base::Digest source_digest{};
};

struct WeaponDelay {
  bool known = false;
  std::int32_t turns = 0;
};

// What the panel asks of the running match.
class WeaponPanelRuntime {
 public:
  WeaponPanelRuntime() = default;
  WeaponPanelRuntime(const WeaponPanelRuntime&) = delete;
  WeaponPanelRuntime& operator=(const WeaponPanelRuntime&) = delete;
  virtual ~WeaponPanelRuntime() = default;

  // The highlighted or plain icon of a weapon, or none.
  [[nodiscard]] virtual std::optional<PanelIcon> weapon_icon_variant(std::uint8_t weapon,
                                                                     bool highlighted) = 0;
  // The turns before the team in turn may use the weapon; unknown without a team in turn.
  [[nodiscard]] virtual WeaponDelay weapon_delay(std::uint8_t weapon) = 0;
  // Draws Windows-1252 bytes in the palette font of a selector with the line box's top-left corner at
  // the point; the painted bounds or the failure's sentence.
  [[nodiscard]] virtual std::expected<ui::Rect, std::string> draw_palette_text(
      const ui::Painter& painter, std::uint8_t selector, std::span<const std::uint8_t> text,
      ui::Vec2 top_left, float scale) = 0;
};

// One function-key row: its number (1 to 12) and the indices of at most four entries.
struct PanelRow {
  std::uint8_t number = 0;
  std::vector<std::size_t> entries{};
  friend bool operator==(const PanelRow&, const PanelRow&) = default;
};
// The rows of the entries in ascending row number: the first four entries of each row in menu order.
[[nodiscard]] std::vector<PanelRow> panel_rows(std::span<const WeaponMenuEntry> entries);
// The panel's scale for a screen and a row count: at most 1, never below the smallest normal float.
[[nodiscard]] float panel_scale(const ui::Rect& screen, std::size_t rows) noexcept;
// The panel's rectangle on the screen for the row count and the slide progress.
[[nodiscard]] ui::Rect panel_rect(const ui::Rect& screen, std::size_t rows, std::int32_t progress) noexcept;

// Paints the panel into its region over the whole screen rectangle; the weapon id of the cell
// clicked in this frame, or none. `runtime` is null when no match runs.
[[nodiscard]] std::optional<std::uint8_t> weapon_panel_paint(ui::Ui& region, const ui::Rect& screen,
                                                             const WeaponMenuView& view,
                                                             WeaponPanelRuntime* runtime,
                                                             std::int32_t progress);

// Paints a caption in the palette font its kind selects, or in the UI's font with the diagnostic.
void paint_weapon_caption(WeaponPanelRuntime* runtime, const ui::Painter& painter, const ui::Rect& text_rect,
                          std::span<const std::uint8_t> caption, std::uint64_t kind, float scale);

// The panel diagnostic of this frame; none when none or an empty one is stored.
[[nodiscard]] std::optional<std::string> weapon_palette_diagnostic(const ui::UiContext& context);

// The icon textures registered so far in the context (for the checks that icons are reused).
[[nodiscard]] std::uint64_t weapon_icon_uploads(const ui::UiContext& context);
// Releases the icon textures the panel keeps, at the end of a match.
void release_weapon_icon_textures(const ui::UiContext& context);

}  // namespace zk::weapon_paint
