// The one-column lists of the multiplayer pages in the look of the earlier game's tree views: the
// players and their teams, the watchers, the settings, the players nearby, the members of a room.
// The page builds the rows every frame; the list draws them, optionally with an icon per row cut
// from the imported multiplayer strips, and reports the chosen row and a press with its sound. The
// index of the row under the pointer is left in UI memory for the next frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/multiplayer/nation_choice.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
}

namespace zk::multiplayer_pages {

inline constexpr std::string_view kHoveredRowKey = "multiplayer-hovered-row";

// A full-height slice of a horizontal strip bitmap: the bitmap, its left edge, its size and the
// strip's whole width.
struct IconStrip {
  std::uint16_t bitmap = 0;
  std::uint16_t x = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t total_width = 0;
};

// The imported multiplayer icons: the status icons, the member icons and the textures of their
// bitmaps. Absent resources draw rows without icons.
struct MultiplayerIcons {
  std::span<const IconStrip> status{};
  std::span<const IconStrip> members{};
  const std::map<std::uint16_t, ui::TextureHandle>* textures = nullptr;
};

// The icon's picture: its texture and the slice's texture coordinates; none when the index is
// outside the table or its bitmap has no texture.
struct IconImage {
  ui::TextureId texture{};
  ui::Rect uv{};
  ui::Vec2 size{};
};
[[nodiscard]] std::optional<IconImage> icon_image(std::span<const IconStrip> table, std::size_t index,
                                                  const std::map<std::uint16_t, ui::TextureHandle>* textures);

// The nation flags of the imported flag table (entry n for nation n, cut from the multiplayer
// strips) as the nation drop-down paints them: one entry per table entry, absent where the icon has
// no picture (see `icon_image`). Empty without a table.
[[nodiscard]] std::vector<std::optional<multiplayer::NationFlagImage>> nation_flag_table(
    std::span<const IconStrip> flags, const std::map<std::uint16_t, ui::TextureHandle>* textures);

struct MultiplayerListRow {
  std::string label{};
  bool selected = false;
  bool enabled = true;
};

inline constexpr std::uint64_t kPlayerEntry = 0;
inline constexpr std::uint64_t kLobbyMember = 1;
inline constexpr std::uint64_t kTeamRow = 2;

inline constexpr std::uint8_t kNotHighlighted = 0;
inline constexpr std::uint8_t kHighlighted = 1;
inline constexpr std::uint8_t kHighlightedWhenSelected = 2;

struct RowDecoration {
  std::uint64_t kind = kTeamRow;
  std::uint64_t team_count = 0;  // a lobby member's teams
  std::uint8_t highlight = kNotHighlighted;
  std::uint8_t nation = 0;  // 0 for none
};

// How the list answers the keyboard. A list that only selects chooses the row the arrow keys move
// the focus to; a list whose choice changes the game or who receives a message only moves the
// focus, and Space or Enter chooses the focused row, so that walking through it changes nothing.
enum class KeyChoice : std::uint8_t { Follows, Confirms };

struct RowListOptions {
  PressMode mode = PressMode::None;
  KeyChoice keys = KeyChoice::Follows;
};

struct RowListResult {
  std::optional<std::size_t> chosen{};
  // The sound of a press or of a keyboard move in a pressable list, 25, or of a double press, 9.
  std::optional<std::uint8_t> activated{};
};

// The status and member icon a row of this list shows (indices into their tables), before the
// check that the icon exists.
struct RowIcon {
  enum class Table : std::uint8_t { Status, Members };
  Table table = Table::Status;
  std::size_t index = 0;
  friend bool operator==(const RowIcon&, const RowIcon&) = default;
};
[[nodiscard]] std::optional<RowIcon> row_icon(PressMode mode, const MultiplayerListRow& row,
                                              const RowDecoration* decoration);

// Draws the list at `rect` under `key`.
RowListResult multiplayer_row_list(ui::Ui& ui, const ui::Rect& rect, std::string_view key,
                                   std::span<const MultiplayerListRow> rows,
                                   std::span<const RowDecoration> decorations, const MultiplayerIcons* icons,
                                   RowListOptions options);

// The row the pointer hovered in the list's last drawing.
[[nodiscard]] std::optional<std::size_t> hovered_row(const ui::UiContext& context, std::string_view key);

}  // namespace zk::multiplayer_pages
