// The game and room table: rows built from lobby directory entries, their order, and the table with
// its two header buttons, status icons and keyboard walk.
#include "zk/multiplayer_pages/game_list.h"

#include "list_well.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/base/unicode_case.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/lists/list_navigation.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_pages {

namespace {

using detail::inset;
using detail::kUntinted;
using detail::kWellFill;

// Turns lobby entries into display rows and draws them as a sortable table that reports the row
// the user picked. A directory entry passes through game_row_from_lobby_entry into game_row, which
// settles its label, its rank and whether it can be chosen. multiplayer_game_list leaves the rows
// as they are: it sorts a list of indices, draws in that order and returns an index into the
// caller's span. The sort column belongs to the caller, so a header press lasts if the same
// variable is passed again in the next frame. The table and game_list_order share one comparison.
constexpr std::string_view kGameHeader = "Game";
constexpr std::string_view kPlayersHeader = "Players";
constexpr float kHeaderHeight = 13.0F;
// Used left of the icon, between icon and text, and on both sides of a wrapped sentence, so the
// wrap width and the drawing position must change together.
constexpr float kRowTextIndent = 2.0F;
// These three index the status strips; icon_image yields no icon when the table is too short for
// one.
constexpr std::size_t kOpenIcon = 9;
constexpr std::size_t kProtectedIcon = 10;
constexpr std::size_t kOtherIcon = 17;

// Open games first, then protected ones, then every other rank.
[[nodiscard]] int rank_key(std::uint8_t rank) {
  if (rank == kOpenRank) return 0;
  if (rank == kProtectedRank) return 1;
  return 2;
}

// The order with the lower-cased names computed once for the whole list.
[[nodiscard]] bool ordered(const GameListRow& a, const GameListRow& b, std::string_view a_name,
                           std::string_view b_name, std::uint8_t sort_column) {
  // Rank is compared before the column, so an open game with one player stays above a protected
  // game with eight whichever header was pressed.
  const int ra = rank_key(a.rank);
  const int rb = rank_key(b.rank);
  if (ra != rb) return ra < rb;
  if (sort_column == kSortByPlayers) {
    // Rows with a known count come before rows without one, and the larger count comes first.
    if (a.has_players != b.has_players) return a.has_players;
    if (a.has_players) return a.players > b.players;
    // Two rows without counts are equal. Returning true here would put each before the other,
    // which std::stable_sort does not allow.
    return false;
  }
  // Byte order of the UTF-8 texts, a name that is a prefix of the other first.
  return a_name < b_name;
}

// Sorts indices rather than rows, so that a place in the table can be turned back into the
// caller's index. Rows "beta" and "Alpha" of equal rank give {1, 0} by name.
[[nodiscard]] std::vector<std::size_t> display_order(std::span<const GameListRow> rows,
                                                     std::uint8_t sort_column) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (rows.size() < 2) return order;
  std::vector<std::string> names;
  names.reserve(rows.size());
  if (sort_column != kSortByPlayers)
    for (const GameListRow& row : rows) names.push_back(base::unicode_lower_case(row.name));
  // When sorting by players the names are never filled in, and indexing them would read past the
  // end. The comparison does not look at them in that case, so empty views will do.
  const auto name_of = [&](std::size_t i) -> std::string_view {
    return names.empty() ? std::string_view{} : names[i];
  };
  // Stable, so rows that compare equal, such as two games with four players each, keep the
  // caller's order and do not swap places between frames.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
    return ordered(rows[i], rows[j], name_of(i), name_of(j), sort_column);
  });
  return order;
}

}  // namespace

// Builds one row from plain values. "Iron" with 3 of 8 players and a password becomes "Iron (3/8)"
// followed by kPasswordSuffix, with kProtectedRank; if it is also locked, the suffix is
// kClosedSuffix and the rank 0.
GameListRow game_row(std::string_view name, std::optional<std::uint8_t> players,
                     std::optional<std::uint8_t> capacity, bool locked, bool is_protected, bool compatible,
                     bool selected) {
  GameListRow row;
  // A locked game counts as incompatible from here on, which later disables its row in the table.
  row.compatible = compatible && !locked;
  std::string counts;
  // The label needs both numbers. With a player count alone it shows none, though the Players
  // column still does.
  if (players && capacity) counts = fmt::format(" ({}/{})", *players, *capacity);
  std::string_view suffix;
  // One suffix at most: locked wins over another version, and that wins over the password. The
  // test for locked must come first, because a locked row is also not compatible.
  if (locked) {
    suffix = kClosedSuffix;
  } else if (!row.compatible) {
    suffix = kOtherVersionSuffix;
  } else if (is_protected) {
    suffix = kPasswordSuffix;
  }
  row.label = fmt::format("{}{}{}", name, counts, suffix);
  row.name = std::string(name);
  // Kept apart from the number, so that an unknown count is not mistaken for a game with zero
  // players.
  row.has_players = players.has_value();
  row.players = players.value_or(0);
  row.selected = selected;
  row.rank = !row.compatible ? 0 : (is_protected ? kProtectedRank : kOpenRank);
  return row;
}

GameListRow game_row_from_lobby_entry(const network_discovery::LobbyGame& entry, bool selected) {
  // Protocol and rules must both match; a difference in either one makes the row incompatible.
  const bool ours = entry.protocol == network_discovery::kLobbyProtocolVersion &&
                    entry.rules == network_discovery::kLobbyRulesRevision;
  return game_row(entry.name, entry.players, entry.capacity, entry.locked, entry.is_protected, ours,
                  selected);
}

// Tells whether row i comes before row j under the table's own rules. Both indices must be below
// rows.size(). It lower-cases two names on each call, so sorting a whole list goes through
// display_order instead.
bool game_list_order(std::span<const GameListRow> rows, std::uint8_t sort_column, std::size_t i,
                     std::size_t j) {
  const std::string a =
      sort_column == kSortByPlayers ? std::string{} : base::unicode_lower_case(rows[i].name);
  const std::string b =
      sort_column == kSortByPlayers ? std::string{} : base::unicode_lower_case(rows[j].name);
  return ordered(rows[i], rows[j], a, b, sort_column);
}

std::optional<std::size_t> multiplayer_game_list(ui::Ui& ui, const MultiplayerIcons* icons,
                                                 const ui::Rect& rect, std::string_view key,
                                                 std::span<const GameListRow> rows,
                                                 std::uint8_t& sort_column) {
  const ui::UiContext& context = ui.context();
  frontend_controls::paint_bevel(ui.painter(), rect, true, kWellFill);
  // Two thirds of the width inside the 2-unit border. For a rect from x = 0 to 304 the inside runs
  // from 2 to 302, and the split falls at 2 + 2 * 300 / 3 = 202.
  const float split = rect.min.x + 2.0F + 2.0F * ((rect.max.x - 2.0F) - (rect.min.x + 2.0F)) / 3.0F;
  const float header_top = rect.min.y + 2.0F;
  const ui::Rect game_header{{rect.min.x + 2.0F, header_top}, {split, header_top + kHeaderHeight}};
  const ui::Rect players_header{{split, header_top}, {rect.max.x - 2.0F, header_top + kHeaderHeight}};
  const ui::Response by_name = frontend_controls::original_push_button_id(
      ui, game_header, key, kGameHeader, std::string(kGameHeader), true, false);
  // Both header presses are handled before the order is computed, so the new order shows in the
  // same frame.
  if (frontend_controls::is_activated(ui, by_name)) sort_column = kSortByName;
  const ui::Response by_players = frontend_controls::original_push_button_id(
      ui, players_header, key, kPlayersHeader, std::string(kPlayersHeader), true, false);
  if (frontend_controls::is_activated(ui, by_players)) sort_column = kSortByPlayers;

  const std::vector<std::size_t> order = display_order(rows, sort_column);
  const ui::Rect body{{rect.min.x + 2.0F, header_top + kHeaderHeight},
                      {rect.max.x - 2.0F, rect.max.y - 2.0F}};
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(key);
  builder.max_rect = ui::rect_never_inverted(body);
  ui::Ui list = ui::ui_new_child(ui, builder);
  ui::ui_set_clip_rect(list, ui::rect_never_inverted(body.intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(list);
  ui::ui_spacing_mut(list).y = 0.0F;
  const frontend_controls::ListRowStyle style = frontend_controls::classic_row_style(list);
  // Read before the rows are drawn, because a press can move the focus and the key walk must start
  // from the row that held it.
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);

  std::optional<std::size_t> chosen;
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_with_key(ui::widget_id_from_key(key), key).value;
  area.max_height = std::max(body.height(), 0.0F);
  area.min_scrolled_height = area.max_height.value_or(0.0F);
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = kScrollBarWidth;
  (void)ui::scroll_area_show(list, area, [&](ui::Ui& content) {
    ui::ui_spacing_mut(content).y = 0.0F;
    // Filled in display order, one for each row, so a position found by the key walk is an index
    // into order and not into rows.
    std::vector<ui::Response> responses;
    responses.reserve(order.size());
    for (const std::size_t index : order) {
      const GameListRow& row = rows[index];
      std::optional<IconImage> icon;
      if (icons != nullptr && row.has_players) {
        const std::size_t which =
            row.rank == kOpenRank ? kOpenIcon : (row.rank == kProtectedRank ? kProtectedIcon : kOtherIcon);
        icon = icon_image(icons->status, which, icons->textures);
      }
      // A sentence row is as tall as its sentence wrapped to the list's width.
      std::shared_ptr<const ui::Galley> sentence;
      // Laid out even for a row that is out of view, since the row's height, and with it the place
      // of the rows below, depends on the wrapped text.
      if (row.text_only)
        sentence = ui::layout_wrapped(row.name, style.font, frontend_controls::kDisabledRowText,
                                      std::max(content.available_width() - 2.0F * kRowTextIndent, 1.0F));
      const float height = icon       ? icon->size.y
                           : sentence ? std::max(sentence->rect.height(), frontend_controls::kClassicRowHeight)
                                      : frontend_controls::kClassicRowHeight;
      const ui::WidgetId id = ui::ui_take_auto_id(content);
      const ui::Rect row_rect = ui::ui_allocate_space(content, content.available_width(), height);
      ui::UiBuilder row_builder;
      // The disabled region makes the response non-interactive, which in turn greys the text and
      // marks the node as not enabled.
      row_builder.disabled = !row.compatible;
      ui::Ui region = ui::ui_new_child(content, row_builder);
      const ui::Response response = ui::ui_interact(region, row_rect, id, ui::kSenseClickFocusable);
      const ui::Rect visible = ui::rect_never_inverted(row_rect.intersect(content.clip_rect()));
      // A row scrolled out of view keeps its widget and node but lays out no text.
      const bool shown = visible.width() > 0.0F && visible.height() > 0.0F;
      const ui::Painter painter = ui::make_painter(context, content.layer(), visible);
      if (shown && row.selected) (void)ui::painter_rect_filled(painter, row_rect, style.selected_fill);
      const ui::Color32 colour = row.selected ? style.selected_stroke.color
                                              : (response.interactive ? frontend_controls::kTextBlack
                                                                      : frontend_controls::kDisabledRowText);
      float text_left = row_rect.min.x + kRowTextIndent;
      if (shown && icon) {
        const ui::Rect icon_rect =
            ui::Rect::from_min_size({row_rect.min.x + kRowTextIndent, row_rect.min.y}, icon->size);
        (void)ui::painter_image(painter, icon->texture, icon_rect, icon->uv, kUntinted);
        text_left = icon_rect.max.x + kRowTextIndent;
      }
      if (shown && sentence)
        (void)ui::painter_galley(painter, {text_left, row_rect.min.y}, sentence, colour);
      else if (shown)
        (void)dialog_geometry::paint_text(painter, {text_left, row_rect.center().y},
                                          dialog_geometry::kAlignLeftCentre, row.name, style.font, colour);
      // Placed from the header's split and not from the row's text, so the numbers stay under the
      // Players header with or without an icon.
      if (shown && row.has_players)
        (void)dialog_geometry::paint_text(painter, {split + 2.0F, row_rect.center().y},
                                          dialog_geometry::kAlignLeftCentre, std::to_string(row.players),
                                          style.font, colour);
      ui::ControlInfo info;
      info.kind = ui::kKindButton;
      info.label = row.label;
      info.enabled = response.interactive;
      ui::describe_widget_node(context, id, row_rect, std::move(info));
      const bool selected = row.selected;
      const std::string& label = row.label;
      ui::update_widget_node(context, id, [selected, &label](ui::AccessNode& node) {
        node.description = label;
        node.toggled = selected;
      });
      frontend_controls::paint_focus_cue(
          region, response, selected ? frontend_controls::kWhite : frontend_controls::kTextBlack, true);
      // Stores the caller's index, not the display position. The key walk runs after the loop and
      // overrides a click from the same frame.
      if (response.clicked) chosen = index;
      responses.push_back(response);
    }
    // The keyboard walks the rows in the order they are shown; a row reached is chosen.
    if (const std::optional<std::size_t> moved =
            lists::list_key_navigation(content, responses, false, focused))
      chosen = order[*moved];
  });
  return chosen;
}

}  // namespace zk::multiplayer_pages
