// The network between-round page: its layout from the earlier game's dialog template, the two chat
// boards with their members and recipients, the message entry, the teams table and the host's Go.
#include "zk/between_round_page/between_round_page.h"

#include <algorithm>
#include <numeric>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/accessibility_records.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/comfort.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/accessible_text.h"
#include "zk/joiner_view/host_setup_panels.h"
#include "zk/lists/list_navigation.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_between_round/series_views.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::multiplayer_between_round {
namespace {

using dialog_geometry::DialogUnitsRect;

// These ids serve twice: they look up each control's rectangle in the dialog template, and they
// name the control under which its widgets are registered for the tab order.
constexpr std::uint32_t kBoardButtonsControl = 1206;
constexpr std::uint32_t kPublicBoardControl = 1185;
constexpr std::uint32_t kPrivateBoardControl = 1191;
constexpr std::uint32_t kMembersControl = 1187;
constexpr std::uint32_t kEntryControl = 1194;
constexpr std::uint32_t kTeamsControl = 1250;
constexpr std::uint32_t kPreviewControl = 1207;
constexpr std::uint32_t kGoControl = 1066;

// Keys into the desk's bitmaps. The pressed face has the highest number and the focused face lies
// between, so the three are not in the order in which the button takes them.
constexpr std::uint16_t kGoBitmap = 235;
constexpr std::uint16_t kGoPressedBitmap = 237;
constexpr std::uint16_t kGoFocusedBitmap = 236;
constexpr std::uint16_t kDifficultyBitmap = 244;

// The two board buttons are placed by this size from the corner of their control's rectangle, so
// the width and height of that rectangle do not affect them.
constexpr float kBoardButtonWidth = 90.0F;
constexpr float kBoardButtonHeight = 20.0F;
constexpr float kHeaderHeight = 18.0F;
constexpr float kTeamRowHeight = 17.0F;
constexpr float kTableInset = 2.0F;
constexpr float kNameIndent = 2.0F;
// The 32-point icon plus the usual 2-point indent, so that a name beside an icon keeps the same
// gap as a name without one.
constexpr float kIconNameIndent = 34.0F;
constexpr ui::Vec2 kDifficultyIconSize{32.0F, 16.0F};
// The strip is divided into five equal cells, of which difficulty_cell picks only 0 to 3. Using 4
// here would shift the icons off their cells.
constexpr float kDifficultyCells = 5.0F;
// Compared with a chat line's kind cast to a byte, so it has to stay equal to the value that
// net::ChatLine uses for private lines.
constexpr std::uint8_t kPrivateKind = 3;
constexpr ui::Color32 kWhiteFace = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kIconTint = ui::Color32::rgba(255, 255, 255, 255);

// Uses the string table's text and falls back to the built-in one when there are no tables, the id
// is not found or its text is empty, so a label is never blank for lack of resources.
[[nodiscard]] std::string label_text(const frontend_menu::FrontendStringTables* strings, std::uint16_t id,
                                     std::string_view fallback) {
  if (strings != nullptr) {
    if (std::optional<std::string> text = hints::original_string(*strings, id); text && !text->empty())
      return std::move(*text);
  }
  return std::string(fallback);
}

// The hint comes from the string tables only; without them the control has no hint and there is no
// built-in replacement.
void describe(const BetweenRoundDesk& desk, ui::Ui& ui, const ui::Response& response, std::uint16_t id) {
  if (desk.strings != nullptr) hints::original_string_hint(*desk.strings, ui, response, id);
}

// Looks through the frame's events without removing any and without regard to the focus. The
// caller must check itself that the message entry has the focus.
[[nodiscard]] bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    for (const ui::InputEvent& event : input.events)
      if (event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter) return true;
    return false;
  });
}

// Cell of the difficulty icon strip: a human team, then three computer levels.
[[nodiscard]] std::optional<std::size_t> difficulty_cell(std::int32_t difficulty) {
  // A negative difficulty has no cell, so the row is drawn without an icon and its name keeps the
  // small indent.
  if (difficulty < 0) return std::nullopt;
  if (difficulty == 0) return 0;
  // Both bounds belong to the lower level: 33 gives cell 1, 34 and 66 give cell 2, and 67 and
  // everything above it give cell 3.
  if (difficulty <= 33) return 1;
  if (difficulty <= 66) return 2;
  return 3;
}

// No value and zero are different things: a team without wins shows "0", and "Unavailable" appears
// only when the wins cannot be relied on here.
[[nodiscard]] std::string victories_text(const RosterRow& row) {
  return row.victories ? fmt::format("{}", *row.victories) : std::string(kUnavailableText);
}

// The teams table; the remembered sound of a row press or keyboard move.
std::optional<std::uint8_t> teams_table(const BetweenRoundDesk& desk, BetweenRoundState& page, ui::Ui& ui,
                                        dialog_geometry::DialogGeometry& geometry, const ui::Rect& rect) {
  const ui::UiContext& context = ui.context();
  frontend_controls::paint_bevel(ui.painter(), rect, true, kWhiteFace);
  // An area narrower or lower than 4 points would turn inside out after the inset on both sides,
  // so it is kept from inverting.
  const ui::Rect inner =
      ui::rect_never_inverted(ui::Rect{{rect.min.x + kTableInset, rect.min.y + kTableInset},
                                       {rect.max.x - kTableInset, rect.max.y - kTableInset}});
  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key(kTeamsKey);
  builder.max_rect = inner;
  ui::Ui table = ui::ui_new_child(ui, builder);
  // Clipping to the parent's clip area as well keeps the table from painting where its
  // surroundings are already cut off.
  ui::ui_set_clip_rect(table, ui::rect_never_inverted(inner.intersect(ui.clip_rect())));
  frontend_controls::apply_original_visuals(table);
  // A copy of the widget ids registered so far. The call at the end of this function compares
  // against it to find the widgets the table added, so it has to be taken before the first header
  // is drawn.
  const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(context);

  const float width = std::max(inner.width(), 0.0F);
  // Two thirds of the width, rounded down to a whole point: a width of 100 gives 66, so the team
  // header covers 66 points and the victories header the remaining 34. The rows place their
  // victories at the same offset.
  const float column = std::floor(2.0F * width / 3.0F);
  const ui::FontId font = frontend_controls::style_font(table);
  const std::string headers[2] = {label_text(desk.strings, 150, "Team"),
                                  label_text(desk.strings, 296, "Victories")};
  const ui::Rect header_rects[2] = {
      ui::Rect{inner.min, {inner.min.x + column, inner.min.y + kHeaderHeight}},
      ui::Rect{{inner.min.x + column, inner.min.y}, {inner.min.x + width, inner.min.y + kHeaderHeight}}};
  // The index is both the widget's number under the sort key and the meaning of the choice: 0
  // sorts by team, 1 by victories. The headers come before the sort, so a click reorders the rows
  // in the same frame.
  for (std::uint8_t i = 0; i < 2; ++i) {
    frontend_controls::ButtonOptions options;
    options.font = font;
    options.text = headers[i];
    options.rect = header_rects[i];
    const ui::Response header =
        frontend_controls::original_button_byte(table, header_rects[i], kSortKey, i, options);
    if (frontend_controls::is_activated(table, header)) page.sort_by_victories = i == 1;
  }

  // Only this list of indices is sorted; page.rows keeps its order. The selection is an index into
  // page.rows, so it stays on the same team when the sorting changes.
  std::vector<std::size_t> order(page.rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so rows that the ranking treats as equal keep their order from page.rows and do not
  // swap places between frames.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return between_round_rank_order(page.rows, page.sort_by_victories, a, b);
  });

  const dialog_geometry::FrontendBitmaps* bitmaps = desk.bitmaps;
  // Stays null without bitmaps or without the difficulty strip, and the rows then draw the name
  // alone.
  const ui::TextureHandle* icons = nullptr;
  if (bitmaps != nullptr) {
    if (const auto found = bitmaps->find(kDifficultyBitmap); found != bitmaps->end()) icons = &found->second;
  }
  const bool contrast = frontend_controls::high_contrast_controls(frontend_controls::comfort_choice(context));

  ui::UiBuilder rows_builder;
  rows_builder.max_rect = ui::Rect{{inner.min.x, inner.min.y + kHeaderHeight}, inner.max};
  ui::Ui rows_region = ui::ui_new_child(table, rows_builder);
  // The height left below the headers, but at least one point, so the scroll area never gets a
  // zero or negative height in a very low table.
  const float visible = std::max(inner.height() - kHeaderHeight, 1.0F);
  std::optional<std::uint8_t> cue;
  ui::ScrollArea area;
  area.id_salt = ui::widget_id_from_key(kTeamRowsKey).value;
  // Equal maximum and minimum heights, with shrinking turned off, keep the area at its full size
  // even when there are few rows or none.
  area.max_height = visible;
  area.min_scrolled_height = visible;
  area.auto_shrink_x = false;
  area.auto_shrink_y = false;
  area.bar_thickness = multiplayer_pages::kScrollBarWidth;
  // Read before the rows are drawn, so the key navigation below works from the focus as it was
  // when the list began.
  const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
  (void)ui::scroll_area_show(rows_region, area, [&](ui::Ui& content) {
    // Without spacing the rows touch, so each starts exactly kTeamRowHeight below the one before
    // and no click falls into a gap.
    ui::ui_spacing_mut(content).y = 0.0F;
    std::vector<ui::Response> responses;
    responses.reserve(order.size());
    for (const std::size_t index : order) {
      const RosterRow& row = page.rows[index];
      const bool selected = page.selected_row == index;
      const ui::Rect row_rect =
          ui::ui_allocate_space(content, std::max(content.available_width(), 0.0F), kTeamRowHeight);
      // The id uses the index in page.rows and not the drawn position, so a row keeps its
      // identity, and with it the focus, when the table is sorted another way.
      const ui::Response response = ui::ui_interact(
          content, row_rect, ui::widget_id_with_index(content.id(), index), ui::kSenseClickFocusable);
      // Limits the painting to the part of this row that is in view, so a long name cannot run
      // into the next row and a half-scrolled row does not cover the headers.
      const ui::Painter painter = ui::make_painter(
          context, content.layer(), ui::rect_never_inverted(row_rect.intersect(content.clip_rect())));
      ui::Color32 text = frontend_controls::kTextBlack;
      // The text colour changes together with the fill, because black text is meant for the
      // unselected white face only.
      if (selected) {
        (void)ui::painter_rect_filled(
            painter, row_rect,
            contrast ? frontend_controls::kContrastSelectionFill : frontend_controls::kNormalSelectionFill);
        text = contrast ? frontend_controls::kContrastFocusColour : frontend_controls::kWhite;
      }
      float name_left = row_rect.min.x + kNameIndent;
      if (const std::optional<std::size_t> cell = difficulty_cell(row.difficulty); cell && icons != nullptr) {
        // Each cell is a fifth of the strip's width: cell 2 covers 0.4 to 0.6 of the texture.
        const float u0 = static_cast<float>(*cell) / kDifficultyCells;
        (void)ui::painter_image(painter, icons->id(),
                                ui::Rect::from_min_size(row_rect.min, kDifficultyIconSize),
                                ui::Rect{{u0, 0.0F}, {u0 + 1.0F / kDifficultyCells, 1.0F}}, kIconTint);
        name_left = row_rect.min.x + kIconNameIndent;
      }
      (void)dialog_geometry::paint_text(painter, {name_left, row_rect.min.y}, dialog_geometry::kAlignLeftTop,
                                        row.name, font, text);
      // One string serves both the table and the accessible description, so a screen reader
      // announces the same value that is painted, "Unavailable" included.
      const std::string victories = victories_text(row);
      (void)dialog_geometry::paint_text(painter, {row_rect.min.x + column, row_rect.min.y},
                                        dialog_geometry::kAlignLeftTop, victories, font, text);
      ui::ControlInfo info;
      info.kind = ui::kKindButton;
      info.label = row.name;
      info.value_text = "Round victories: " + victories;
      info.selected = selected ? 1 : 0;
      ui::describe_widget_node(context, response.id, row_rect, std::move(info));
      frontend_controls::accessible_toggled(context, response.id, selected, false);
      frontend_controls::paint_focus_cue(
          content, response, selected ? frontend_controls::kWhite : frontend_controls::kTextBlack, true);
      // The first row that gives a sound wins, and later rows are not asked any more, so one frame
      // yields at most one sound from the rows.
      if (!cue)
        cue =
            multiplayer_pages::multiplayer_tree_press(context, response, multiplayer_pages::PressMode::Press);
      // `selected` was already read for this row, so the highlight moves to the clicked row in the
      // next frame.
      if (response.clicked) page.selected_row = index;
      // Collected in drawn order, which is what lets the key navigation move to the row that is
      // visibly above or below.
      responses.push_back(response);
    }
    if (const std::optional<std::size_t> moved =
            lists::list_key_navigation(content, responses, false, focused)) {
      // The navigation returns a position in the drawn list, and `order` turns it into an index of
      // page.rows. With the order {2, 0, 1}, moving to position 1 selects row 0.
      page.selected_row = order[*moved];
      cue = kRowSound;
    }
    frontend_controls::accessible_list_node(content, std::string(kTeamsListLabel), responses, false);
  });
  // Must follow the last widget of the table, because it registers what was added since `earlier`
  // was copied.
  dialog_geometry::register_added_tab_stops(geometry, context, kTeamsControl, earlier);
  return cue;
}

}  // namespace

// The state comes in as const, while the page record and the drafts can be changed. Whatever else
// should change is returned in the actions, so the caller has to apply them or the frame's chat
// line, Go and preview changes are lost.
BetweenRoundFrame between_round_page(const BetweenRoundDesk& desk, const multiplayer::MultiplayerState& state,
                                     const multiplayer_lobby::LobbyPageState& lobby_state, BetweenRoundState& page,
                                     multiplayer::TypedDrafts& drafts, ui::Ui& ui, ui::Vec2 origin) {
  const ui::UiContext& context = ui.context();
  BetweenRoundActions actions;
  // 1. This frame's lobby.
  const multiplayer_lobby::LobbyPageState* lobby = &lobby_state;
  const bool host = lobby->is_host;
  // Shifts the built-in rectangles by three units in the host's layout: the board buttons start at
  // 7 for a joiner and at 7 + 3 * 1 = 10 for the host.
  const std::int32_t h = host ? 1 : 0;

  // 2. Layout.
  dialog_geometry::DialogGeometry geometry;
  geometry.origin = origin;
  // When the desk has no templates or lacks this one, the geometry keeps no template and the
  // controls fall back to the rectangles given at each call.
  if (desk.dialogs != nullptr) {
    if (const auto found = desk.dialogs->find(host ? kHostTemplate : kJoinerTemplate);
        found != desk.dialogs->end())
      geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
  }
  font_roles::apply_template_fonts(ui, geometry.dialog_template && geometry.dialog_template->font
                                           ? &*geometry.dialog_template->font
                                           : nullptr);
  frontend_controls::apply_original_visuals(ui);
  // The one way to a control's rectangle on this page. The template's entry for the id is
  // preferred, and the second argument is the built-in rectangle in dialog units.
  const auto rect_of = [&](std::uint32_t id, DialogUnitsRect fallback) {
    return dialog_geometry::template_control_rect(geometry, id, fallback);
  };

  // 3. Rows, from the Setup the lobby holds; without one the last frame's stay.
  if (lobby->setup) between_round_roster_rows(page, *lobby->setup, state.game.series);

  // 4. Recipients: only members other than this player.
  std::erase_if(page.recipients, [&](std::uint32_t id) {
    // A chosen member who has since left is dropped here, before the request is built, so a
    // private line is not addressed to someone who is gone.
    return id == lobby->local_member ||
           std::none_of(lobby->members.begin(), lobby->members.end(),
                        [id](const multiplayer_lobby::LobbyMemberEntry& m) { return m.member_id == id; });
  });

  // 5. A newly arrived line decides the board.
  std::optional<std::uint8_t> cue;
  // A higher total is what marks a new line. The list must also hold a line, because back() on an
  // empty vector is undefined.
  if (lobby->chat_total > page.chat_lines_seen && !lobby->chat_lines.empty()) {
    const net::ChatLine& newest = lobby->chat_lines.back();
    const bool is_private = static_cast<std::uint8_t>(newest.kind) == kPrivateKind;
    // The sound is for a line from someone else that turns the board over. The player's own line
    // turns the board as well, but silently.
    if (!newest.local && is_private != page.private_board)
      cue = is_private ? kPrivateLineSound : kPublicLineSound;
    page.private_board = is_private;
  }
  // Set in every frame, also when the total has fallen. After 12 lines seen, a total of 3 resets
  // the mark to 3, so the fourth line counts as new again.
  page.chat_lines_seen = lobby->chat_total;

  // 6. Board buttons.
  const ui::Rect buttons = rect_of(kBoardButtonsControl, {7 + 3 * h, 9, 293, 130});
  {
    const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(context);
    const std::string labels[2] = {label_text(desk.strings, 251, "Public"),
                                   label_text(desk.strings, 252, "Private")};
    for (std::uint8_t value = 0; value < 2; ++value) {
      // True for the button of the board now shown: with private_board false, value 0 gives false
      // == false, and Public is the current one.
      const bool current = page.private_board == (value == 1);
      frontend_controls::ButtonOptions options;
      options.font = frontend_controls::style_font(ui);
      options.text = labels[value];
      options.toggle_state = current ? frontend_controls::kToggleOn : frontend_controls::kToggleOff;
      options.checked_face = current;
      const ui::Rect rect =
          ui::Rect::from_min_size({buttons.min.x + kBoardButtonWidth * value, buttons.min.y},
                                  {kBoardButtonWidth, kBoardButtonHeight});
      options.rect = rect;
      const ui::Response button =
          frontend_controls::original_button_byte(ui, rect, kBoardKey, value, options);
      describe(desk, ui, button, value == 0 ? 275 : 276);
      // Pressing the board already shown does nothing and stays silent. A real change also
      // replaces the cue of a line that arrived in this frame.
      if (frontend_controls::is_activated(ui, button) && !current) {
        page.private_board = value == 1;
        cue = kBoardSound;
      }
    }
    dialog_geometry::register_added_tab_stops(geometry, context, kBoardButtonsControl, earlier);
  }

  // 7. Chat board.
  std::vector<multiplayer_pages::ChatLogLine> lines;
  // Reads private_board after the buttons, so a board chosen in this frame already shows its own
  // lines here.
  for (const net::ChatLine& line : lobby->chat_lines) {
    const auto kind = static_cast<std::uint8_t>(line.kind);
    if ((kind == kPrivateKind) == page.private_board) lines.push_back({line.text, kind});
  }
  // Each board has its own control in the template. The same id is used for the rectangle and for
  // the tab stops, so both belong to the board that is shown.
  const std::uint32_t board = page.private_board ? kPrivateBoardControl : kPublicBoardControl;
  {
    const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(context);
    multiplayer_pages::multiplayer_chat_panel(ui, rect_of(board, {13 + 3 * h, 27, 280, 88}), lines);
    dialog_geometry::register_added_tab_stops(geometry, context, board, earlier);
  }

  // 8. Members, by name; on the private board the recipients are chosen here.
  std::vector<multiplayer_lobby::LobbyMemberEntry> members = lobby->members;
  // Sorts a copy, and members with the same name keep the lobby's order. The row index that the
  // list returns counts in this copy and must not be used on lobby->members.
  std::stable_sort(members.begin(), members.end(),
                   [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<multiplayer_pages::MultiplayerListRow> member_rows;
  std::vector<multiplayer_pages::RowDecoration> decorations;
  for (const multiplayer_lobby::LobbyMemberEntry& member : members) {
    const bool recipient = std::ranges::find(page.recipients, member.member_id) != page.recipients.end();
    // A row shows as chosen only on the private board. The last value is false just for the
    // player's own row there, since nobody can be their own recipient.
    multiplayer_pages::MultiplayerListRow row{member.name, page.private_board && recipient,
                                              !page.private_board || member.member_id != lobby->local_member};
    member_rows.push_back(std::move(row));
    multiplayer_pages::RowDecoration decoration;
    decoration.kind = multiplayer_pages::kPlayerEntry;
    decoration.nation = member.nation;
    // On the public board every member is highlighted; on the private board only the chosen
    // recipients are.
    decoration.highlight = !page.private_board || recipient ? multiplayer_pages::kHighlighted
                                                            : multiplayer_pages::kNotHighlighted;
    decorations.push_back(decoration);
  }
  {
    const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(context);
    // Walking through the members with the arrow keys only moves the focus; Space or Enter (or a
    // click) chooses, so that nobody becomes a recipient by being passed over.
    const multiplayer_pages::RowListResult chosen = multiplayer_pages::multiplayer_row_list(
        ui, rect_of(kMembersControl, {304 + 3 * h, 9, 102, 130}), kMembersKey, member_rows, decorations,
        desk.icons,
        multiplayer_pages::RowListOptions{multiplayer_pages::PressMode::None,
                                          multiplayer_pages::KeyChoice::Confirms});
    dialog_geometry::register_added_tab_stops(geometry, context, kMembersControl, earlier);
    // The index, the board and the player's own row are checked again here, so the recipients
    // change only on the private board and never come to hold the player.
    if (chosen.chosen && *chosen.chosen < members.size() && page.private_board &&
        members[*chosen.chosen].member_id != lobby->local_member) {
      const std::uint32_t id = members[*chosen.chosen].member_id;
      const auto found = std::ranges::find(page.recipients, id);
      // Choosing a recipient again removes them, which works at the limit too. Adding stops at
      // kMaxRecipients, and a choice beyond it changes nothing and gives no sound.
      if (found != page.recipients.end()) {
        page.recipients.erase(found);
        cue = kRecipientSound;
      } else if (page.recipients.size() < kMaxRecipients) {
        page.recipients.push_back(id);
        cue = kRecipientSound;
      }
    }
  }

  // 9. Message entry.
  bool send_chat = false;
  {
    const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(context);
    // The field edits the shared draft directly, so unsent text outlasts the frame. It takes no
    // input once the match is starting.
    const ui::Response entry = multiplayer_pages::multiplayer_text_field(
        ui, rect_of(kEntryControl, {13 + 3 * h, 119, 280, 13}), kChatEntryKey, "Message",
        drafts.chat_draft, !lobby->starting, kChatEntryLimit);
    describe(desk, ui, entry, 248);
    dialog_geometry::register_added_tab_stops(geometry, context, kEntryControl, earlier);
    // Enter sends only while the entry has the focus; otherwise confirming a member row or a
    // button with Enter would send the draft too.
    send_chat = ui::focused_widget(context) == entry.id && enter_pressed(context);
  }

  // 10. Teams table.
  const std::optional<std::uint8_t> table_cue =
      teams_table(desk, page, ui, geometry, rect_of(kTeamsControl, {7 + 3 * h, 144, host ? 190 : 232, 55}));

  // 11. Landscape preview.
  {
    // The preview reads the state and writes its changes to actions.preview, which the record's
    // owner applies after the page has been drawn.
    joiner_view::HostSetupDesk preview{state};
    preview.strings = desk.strings;
    preview.check_setup = desk.check_setup;
    // The digest comes from the share kept in the state, while the Setup itself comes from the
    // lobby. Both have to describe the same Setup for the right picture to appear.
    const net::DigestRecord digest =
        state.lobby_setup_share ? state.lobby_setup_share->digest : net::DigestRecord{};
    joiner_view::draw_received_landscape_preview(
        preview, ui, rect_of(kPreviewControl, {host ? 207 : 246, 144, host ? 147 : 160, 55}),
        lobby->setup.get(), digest, actions.preview);
  }

  // 12. Go, for the host.
  bool go = false;
  if (host) {
    // Without the callback the room counts as unchanged, so Go is not held back.
    const bool changed = desk.room_setup_changed && desk.room_setup_changed();
    // Go is refused while a match is starting, while the lobby names something that blocks the
    // start, and while the host has changes not yet applied, since the round would then start with
    // settings other than those shown.
    const bool enabled = !lobby->starting && !lobby->start_blocker && !changed;
    const ui::Rect rect = rect_of(kGoControl, {361, 144, 47, 55});
    ui::Response button;
    // Only the normal face decides which kind of button is drawn. Without it Go is a plain push
    // button with the same label and the same enabled state.
    if (desk.bitmaps != nullptr && desk.bitmaps->contains(kGoBitmap)) {
      button = frontend_controls::original_image_button(
          ui, *desk.bitmaps, rect, rect,
          frontend_controls::image_button_bitmaps(kGoBitmap, kGoPressedBitmap, kGoFocusedBitmap), "Go",
          enabled, false);
    } else {
      button = frontend_controls::original_push_button(ui, rect, kGoKey, "Go", enabled, false);
    }
    describe(desk, ui, button, 267);
    dialog_geometry::register_tab_stop(geometry, kGoControl, button);
    // `enabled` is tested here as well, so a disabled button cannot start a round however the
    // control reports its activation.
    if (frontend_controls::is_activated(ui, button) && enabled) {
      // Go asks for its sound directly and not through `cue`, so it is heard in addition to
      // another cue of the same frame.
      if (desk.request_sound) desk.request_sound(kGoSound);
      go = true;
    }
  }

  // 13. One cue of the page's own besides Go's.
  if (!cue) cue = table_cue;
  // The boards and the recipients come before the table: its cue is used only when they left none.
  if (cue && desk.request_sound) desk.request_sound(*cue);

  // 14. Focus order.
  dialog_geometry::apply_dialog_tab_order(geometry, ui);

  // 15. The frame's chat line and Go. Private lines go to the recipients chosen here.
  if ((send_chat || go) && desk.apply_actions) {
    // A request exists only when the desk can carry it out. The owner relies on that and calls
    // apply_actions without testing it again.
    BetweenRoundLobbyRequest request;
    request.actions.send_chat = send_chat;
    request.actions.go = go;
    // Copied and not moved, so the entry keeps its text until the owner stores the outcome of the
    // request.
    request.fields.chat_draft = drafts.chat_draft;
    request.fields.private_message = page.private_board;
    // The recipients are handed over on the public board too; private_message is what says whether
    // the line is meant for them.
    for (const std::uint32_t id : page.recipients) request.fields.chosen_players.push_back(net::PeerId{id});
    actions.lobby = std::move(request);
  }

  // 16. What the action bar reads.
  return BetweenRoundFrame{.summary = multiplayer_lobby::in_game_page_summary(*lobby), .actions = std::move(actions)};
}

std::optional<multiplayer_lobby::InGamePageSummary> network_between_round_page(const BetweenRoundDesk& desk,
                                                                              multiplayer::MultiplayerState& state,
                                                                              ui::Ui& ui, ui::Vec2 origin) {
  // Comes before the page is drawn, because the page takes the preview's digest from the share
  // kept here.
  multiplayer::keep_lobby_setup_share(state);
  const std::optional<multiplayer_lobby::LobbyPageState> lobby = multiplayer_lobby::lobby_page_state(state);
  // Both are dereferenced below, so either one missing ends the frame before anything is drawn.
  if (!lobby || !state.between_round_page) return std::nullopt;
  // The preview belongs to the game-data folder open now; nothing before it on the page reads it.
  multiplayer::follow_preview_asset_store(state, desk.asset_store);
  // The page record and the drafts are parts of the same state that is also passed as const, so a
  // change the page makes to them is at once visible through `state` as well.
  BetweenRoundFrame frame =
      between_round_page(desk, state, *lobby, *state.between_round_page, state.drafts, ui, origin);
  // Applied after the drawing, since the page could only read the state, and before the lobby's
  // actions, so the preview's changes are in place when those run.
  joiner_view::apply_host_setup_view_actions(state, frame.actions.preview);
  if (frame.actions.lobby) {
    // A reference and not a copy: apply_actions may change the fields, and the draft and status it
    // leaves there are the ones stored afterwards.
    BetweenRoundLobbyRequest& request = *frame.actions.lobby;
    desk.apply_actions(request.actions, request.fields);
    // Stores the draft as the lobby left it, replacing the text the entry held, so this has to
    // come after apply_actions. The fields are moved out and must not be read again.
    multiplayer::keep_lobby_outcome(state, std::move(request.fields.chat_draft), std::move(request.fields.status));
  }
  // The summary was made from the lobby as it was at the start of the frame, so the effects of a
  // line or a Go sent just now show in the next one.
  return frame.summary;
}

}  // namespace zk::multiplayer_between_round
