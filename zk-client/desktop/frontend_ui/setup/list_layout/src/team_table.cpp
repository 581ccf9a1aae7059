// The available team table: statistics merge, column widths, headings, order and the rows' scroll
// area.
#include "zk/setup_list_layout/team_table.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "zk/dialog_geometry/press_state.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/hint_footer.h"
#include "zk/setup_roster/team_roster.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::setup_list_layout {

namespace {

using setup_roster::kStatisticsColumns;

// Draws a sortable table of the pool's teams and joins to it the statistics kept in the user's
// library. In a frame it first settles the focus, then lays out the headings and takes clicks on
// them, then merges the statistics, sorts the rows and hands them to the roster inside a scroll
// area. The chosen sort column lives in widget memory between frames, while the merged pool is
// built anew each time and the original pool is left unchanged. Tab stops are registered last, by
// comparison with the widget ids noted at the start.
constexpr float kInsetX = 5.0F;
constexpr float kInsetY = 4.0F;
constexpr float kHeadingHeight = 18.0F;
constexpr float kHeadingPadding = 8.0F;
constexpr ui::Vec2 kHeadingTextOffset{4.0F, 3.0F};
constexpr ui::Color32 kHeadingText = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kHeadingLine = ui::Color32::rgba(128, 128, 128, 255);

// The record outside the seven statistics words (offsets 360 to 367, 376 to 383, 400 to 411), which
// the merge compares; the words themselves are what it copies.
struct ByteRange {
  // Byte offsets into a team record; `end` is one past the last byte.
  std::size_t begin, end;
};
// Together with the statistics ranges these cover the record exactly once: 384 bytes here and 28
// there make 412. A byte moved from one list to the other changes both what identifies a team and
// what gets copied.
constexpr std::array<ByteRange, 3> kIdentityRanges{{{0, 360}, {368, 376}, {384, 400}}};
constexpr std::array<ByteRange, 3> kStatisticsRanges{{{360, 368}, {376, 384}, {400, 412}}};

// A multiply-rotate hash over the compared bytes, eight at a time (every range is a multiple of
// eight long), so that only records that can match are compared in full.
std::uint64_t identity_hash(base::Bytes record) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ULL;
  for (const ByteRange& range : kIdentityRanges) {
    for (std::size_t i = range.begin; i < range.end; i += sizeof(std::uint64_t)) {
      std::uint64_t word = 0;
      // Copied out rather than read through a pointer, because a record's bytes need not be
      // aligned for a 64-bit read.
      std::memcpy(&word, record.data() + i, sizeof(word));
      hash = std::rotl((hash ^ word) * 0xFF51AFD7ED558CCDULL, 29);
    }
  }
  return hash;
}

// Different records can share a hash, so this comparison makes the final decision. Both spans must
// hold a whole record.
bool equal_outside_statistics(base::Bytes a, base::Bytes b) {
  return std::ranges::all_of(kIdentityRanges, [&](const ByteRange& r) {
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(r.begin),
                      a.begin() + static_cast<std::ptrdiff_t>(r.end),
                      b.begin() + static_cast<std::ptrdiff_t>(r.begin));
  });
}

// Gives the pool position of the team chosen for editing, matched on all 412 bytes including the
// statistics; among equal records the first wins. Without a pool, a selection or a match, the
// state's own target is used.
std::optional<std::uint64_t> focus_target(const TeamTableArgs& args) {
  if (args.library.selected && args.state.team_pool != nullptr) {
    const auto selected =
        std::ranges::find(args.library.teams, *args.library.selected, &LibraryTeam::identity);
    if (selected != args.library.teams.end()) {
      const base::Bytes pool = args.state.team_pool->bytes();
      for (std::size_t i = 0; i < args.state.team_pool->record_count(); ++i) {
        if (std::ranges::equal(pool.subspan(i * formats::kTeamRecordBytes, formats::kTeamRecordBytes),
                               selected->record))
          return i;
      }
    }
  }
  return args.state.team_to_focus;
}

// Carries the roster's arguments through the scroll area's untyped callback pointer.
struct TableRows {
  setup_roster::RosterArgs* roster;
};

}  // namespace

std::optional<formats::TeamPool> merge_library_statistics(const formats::TeamPool* pool,
                                                          std::span<const LibraryTeam> library) {
  if (pool == nullptr) return std::nullopt;
  std::vector<std::uint8_t> copy(pool->bytes().begin(), pool->bytes().end());
  // A multimap, because several library teams may have the same hash, either as duplicates or by
  // collision; all of them must be seen to detect an ambiguous match.
  std::unordered_multimap<std::uint64_t, std::size_t> by_hash;
  by_hash.reserve(library.size());
  for (std::size_t t = 0; t < library.size(); ++t) by_hash.emplace(identity_hash(library[t].record), t);
  for (std::size_t i = 0; i < pool->record_count(); ++i) {
    // A view into the copy, so the statistics written through it land in the buffer that becomes
    // the merged pool.
    const std::span<std::uint8_t> record(copy.data() + i * formats::kTeamRecordBytes,
                                         formats::kTeamRecordBytes);
    std::optional<std::size_t> match;
    bool ambiguous = false;
    const auto [first, last] = by_hash.equal_range(identity_hash(record));
    for (auto it = first; it != last && !ambiguous; ++it) {
      if (!equal_outside_statistics(record, library[it->second].record)) continue;
      // A second equal team leaves no way to tell whose statistics apply, so the search stops and
      // the record keeps the statistics it had in the pool.
      if (match) ambiguous = true;
      match = it->second;
    }
    if (!match || ambiguous) continue;
    for (const ByteRange& range : kStatisticsRanges)
      std::copy(library[*match].record.begin() + static_cast<std::ptrdiff_t>(range.begin),
                library[*match].record.begin() + static_cast<std::ptrdiff_t>(range.end),
                record.begin() + static_cast<std::ptrdiff_t>(range.begin));
  }
  // The edited bytes go back through the pool's own constructor function, which may refuse them;
  // the caller then has no statistics and the rows stay in pool order.
  auto merged = formats::retain_team_pool(copy);
  if (!merged) return std::nullopt;
  return std::move(*merged);
}

std::array<float, kStatisticsColumns> team_table_column_widths(
    float inner_width, const std::array<float, kStatisticsColumns>& heading_widths) {
  std::array<float, kStatisticsColumns> widths{};
  float rest = 0.0F;
  for (std::size_t c = 1; c < kStatisticsColumns; ++c) {
    // A heading 45.2 points wide needs 46 + 8 = 54 and widens a 50-point column; one of 40 points
    // needs 48 and keeps the 50.
    widths[c] = std::max(kDefaultColumnWidths[c], std::ceil(heading_widths[c]) + kHeadingPadding);
    rest += widths[c];
  }
  // The built-in box is 524 points wide, 514 inside its insets. Default columns 1 to 7 take 368,
  // which leaves 146 for the first. When less than 96 is left, the columns together become wider
  // than the table.
  widths[0] = std::max(inner_width - rest, kFirstColumnMinimum);
  return widths;
}

std::vector<setup_roster::RosterRow> sorted_team_rows(std::vector<setup_roster::RosterRow> rows,
                                                      std::uint8_t column,
                                                      std::optional<base::Bytes> statistics) {
  // The unsorted marker 255 is past the last column, so it leaves by this test too.
  if (column >= kStatisticsColumns || !statistics || rows.size() < 2) return rows;
  const std::vector<std::uint64_t> ranking = setup_roster::competition_ranking(column, *statistics);
  std::vector<std::size_t> place(ranking.size());
  // Turns the ranking around, from place-to-team into team-to-place: a ranking of 2, 0, 1 gives
  // team 2 place 0, team 0 place 1 and team 1 place 2.
  for (std::size_t at = 0; at < ranking.size(); ++at) place[ranking[at]] = at;
  // A row whose pool index is outside the ranking gets a place after all others; several such rows
  // keep their order among themselves.
  std::ranges::stable_sort(rows, {}, [&](const setup_roster::RosterRow& row) {
    return row.pool_index < place.size() ? place[row.pool_index] : place.size();
  });
  return rows;
}

void available_team_table(ui::Ui& ui, setup_roster::SetupPageLayout& layout, TeamTableArgs args) {
  // Must be taken before the table adds any widget, since the last call uses it to tell the
  // table's own widgets from those already there.
  const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(ui.context());
  // While a modal is open the marker is left at 0, so the request for focus waits until the modal
  // has closed.
  const bool claim_focus = args.team_table_focus_marker == kFocusTeamTable && !args.frontend_modal_open;
  // Clearing the marker makes the claim last one frame; otherwise the table would take the focus
  // back in every frame.
  if (claim_focus) args.team_table_focus_marker = kNoFocusMarker;
  const std::optional<std::uint64_t> team_to_focus = focus_target(args);

  const ui::Rect box = setup_roster::setup_control_rect(layout, kTeamTableControl);
  frontend_controls::paint_bevel(ui.painter(), box, true, frontend_controls::kWhite);
  const ui::Response outer =
      ui::ui_interact(ui, box, ui::widget_id_with_key(ui.id(), "setup169-list-outer"), ui::kSenseNone);
  ui::ControlInfo outer_info;
  outer_info.value_text = "Available team table";
  ui::describe_widget_node(ui.context(), outer.id, box, std::move(outer_info));
  hints::context_help(ui, outer, {});

  const ui::Rect inner{{box.min.x + kInsetX, box.min.y + kInsetY},
                       {box.max.x - kInsetX, box.max.y - kInsetY}};
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "setup-team-library");
  builder.max_rect = inner;
  ui::Ui table = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(table);
  ui::ui_spacing_mut(table) = {0.0F, 0.0F};

  const ui::FontId font = frontend_controls::style_font(table);
  const auto text_layout = ui::context_text_layout(table.context());
  // Measured with the same font and labels that are drawn below, so the widths fit the text really
  // shown.
  std::array<float, kStatisticsColumns> heading_widths{};
  for (std::size_t c = 0; c < kStatisticsColumns; ++c)
    heading_widths[c] =
        text_layout->layout_no_wrap(std::string(setup_roster::kColumnLabels[c]), font, kHeadingText)
            ->rect.width();
  const std::array<float, kStatisticsColumns> widths =
      team_table_column_widths(inner.width(), heading_widths);

  const ui::WidgetId sort_id = ui::widget_id_with_key(table.id(), kSortColumnKey);
  std::uint8_t sort_column = kUnsorted;
  {
    // The guard is confined to this block, so it is released before the widget calls that follow.
    const ui::WidgetMemoryGuard guard(table.context());
    sort_column = ui::widget_state_get_byte(guard.memory(), sort_id).value_or(kUnsorted);
  }

  const ui::Rect heading_row = ui::ui_allocate_space(table, inner.width(), kHeadingHeight);
  float x = heading_row.min.x;
  for (std::size_t c = 0; c < kStatisticsColumns; ++c) {
    const std::string_view heading = setup_roster::kColumnLabels[c];
    const ui::Rect cell{{x, heading_row.min.y}, {x + widths[c], heading_row.max.y}};
    x += widths[c];
    // The heading text is part of the id, which keeps the cells apart under their shared key.
    const ui::Response response = ui::ui_interact(
        table, cell, ui::widget_id_with_key_pair(table.id(), kHeadingKey, heading), ui::kSenseClickFocusable);
    ui::ControlInfo info;
    info.label = fmt::format("Sort available teams by {}", heading);
    info.enabled = response.interactive;
    info.kind = ui::kKindButton;
    ui::describe_widget_node(table.context(), response.id, cell, std::move(info));
    // Read before this cell's click is handled, so a newly clicked heading is reported as toggled
    // from the next frame on.
    const bool sorted_here = sort_column == c;
    ui::update_widget_node(table.context(), response.id,
                           [&](ui::AccessNode& node) { node.toggled = sorted_here; });
    auto galley = text_layout->layout_no_wrap(std::string(heading), font, kHeadingText);
    ui::painter_galley(table.painter(), cell.min + kHeadingTextOffset, std::move(galley), kHeadingText);
    // Half a point inside the edge, so the one-point line stays within its own cell.
    ui::painter_line_segment(table.painter(), {cell.max.x - 0.5F, cell.min.y},
                             {cell.max.x - 0.5F, cell.max.y}, ui::Stroke{1.0F, kHeadingLine});
    frontend_controls::paint_focus_cue(table, response, kHeadingText, true);
    dialog_geometry::describe_on_hover(response, std::string(heading));
    // The rows are sorted further down, so a click takes effect in this frame. Clicking the same
    // heading again keeps the order; it does not reverse it.
    if (response.clicked) sort_column = static_cast<std::uint8_t>(c);
  }
  if (sort_column != kUnsorted) {
    const ui::WidgetMemoryGuard guard(table.context());
    ui::widget_state_put_byte(guard.memory(), sort_id, sort_column);
  }

  // The byte view made from this pool is used for sorting and by the roster, so the pool must stay
  // alive until the scroll area has returned.
  const std::optional<formats::TeamPool> statistics =
      merge_library_statistics(args.state.team_pool, args.library.teams);
  const std::optional<base::Bytes> statistics_bytes =
      statistics ? std::optional<base::Bytes>(statistics->bytes()) : std::nullopt;
  std::vector<setup_roster::RosterRow> rows =
      sorted_team_rows(setup_roster::pool_roster_rows(args.state), sort_column, statistics_bytes);

  setup_roster::RosterArgs roster{.rows = std::move(rows),
                                  .column_widths = widths,
                                  .state = args.state,
                                  .services = args.services,
                                  .look = args.look,
                                  .claim_focus = claim_focus,
                                  .team_to_focus = team_to_focus,
                                  .page_hint = args.page_hint,
                                  .pool = statistics_bytes};
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key("team-library-scroll").value;
  // The heading row stays outside the scroll area and its height is taken off; a box too short for
  // it gives zero, not a negative height.
  area.max_height = std::max(inner.height() - kHeadingHeight, 0.0F);
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = ui::kClassicScrollBarThickness;
  TableRows user{&roster};
  (void)ui::scroll_area_show_with(
      table, area,
      [](ui::Ui& content, void* data) {
        ui::ui_spacing_mut(content) = {0.0F, 0.0F};
        // The arguments are moved out here, so the callback can serve only one call; the pointer
        // to the local roster is valid because the scroll area is shown before this function
        // returns.
        setup_roster::setup_roster(std::move(*static_cast<TableRows*>(data)->roster), content);
      },
      &user);
  // Runs after the headings and rows exist, so that the widgets added since the first line join
  // the tab order under the table's control number.
  dialog_geometry::register_added_tab_stops(layout.geometry, ui.context(), kTeamTableControl, earlier);
}

}  // namespace zk::setup_list_layout
