// The three original-style widgets the host setup panels are made of: a sunken list box of label
// and value rows that scrolls within its content and, for the weapon list, keeps a selected row; the
// row itself, which the landscape panel also uses alone; and a one-line message box for the waiting
// and default-scheme messages. Every row has its accessibility node and its context help; the list
// keeps nothing but its scroll offset and scroll request in UI memory under its key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/joiner_view/host_setup_row.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::joiner_view {

// What a list box reports for a frame: the row a click or a keyboard move reached (a keyboard move
// wins over a click of the same frame), and the front-end sound that is due.
struct HostSetupListResponse {
  bool activated = false;
  std::uint64_t row = 0;  // meaningful when activated
  bool sound_due = false;
  std::uint32_t sound_cue = 0;
  friend bool operator==(const HostSetupListResponse&, const HostSetupListResponse&) = default;
};

// The status icons of the rows: a selected row, a changed row, any other row.
inline constexpr std::size_t kSelectedRowIcon = 9;
inline constexpr std::size_t kChangedRowIcon = 10;
inline constexpr std::size_t kPlainRowIcon = 17;
inline constexpr float kHostSetupRowHeight = 13.0F;
inline constexpr float kValueRightMargin = 4.0F;

inline constexpr ui::Color32 kChangedRowFill = ui::Color32::rgba(255, 255, 192, 255);
inline constexpr ui::Color32 kChangedRowText = ui::Color32::rgba(192, 0, 0, 255);

// The accessible text and context help of a row: "label: value (changed)", "label (changed)",
// "label: value" or the label alone.
[[nodiscard]] std::string host_setup_row_text(const HostSetupRow& row);

// A row as wide as the region, as high as its icon (13 points without one), clickable and
// focusable with the region's next automatic id. Selected rows take the selection colours of the
// comfort choice, changed ones a pale yellow fill with dark red text.
ui::Response host_setup_list_row(ui::Ui& ui, const HostSetupRow& row, bool selected,
                                 const std::optional<multiplayer_pages::IconImage>& icon);

// The rows in a white sunken box at `rect` under `key`, with a vertical scroll area and an 8-point
// bar when they are taller than the box; `icons` may be null (rows without icons). In a list that
// is not selectable no row shows as selected, but a click still reports the row.
HostSetupListResponse host_setup_list_box(ui::Ui& ui, const multiplayer_pages::MultiplayerIcons* icons,
                                          const ui::Rect& rect, std::string_view key,
                                          std::string_view accessible_title,
                                          std::span<const HostSetupRow> rows, bool selectable,
                                          std::uint64_t selected_row);

// One static text in a white sunken box at `rect`, in a child region whose id is the key's.
void host_setup_message_box(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string_view text);

}  // namespace zk::joiner_view
