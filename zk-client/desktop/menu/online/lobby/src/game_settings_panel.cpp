// The game settings panel: its grid of rows, the joiner's read-only tiles, the host's fields and
// pickers with their edit buffers, and the one settings action of a changed frame.
#include "zk/menu_online_lobby/game_settings_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

#include "zk/base/decimal_seed.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/menu_online_lobby/lobby_settings.h"
#include "zk/menu_online_lobby/online_lobby_frame.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_online_lobby {
namespace {

using menu::MenuFrame;
using menu_online::LobbyPageView;
using ui::Color32;
using ui::Rect;

// Draws the game settings as a grid of labelled tiles from the view and turns the host's input
// into queued actions. A host with settings gets seven rows of fields and pickers, and everyone
// else gets five rows of plain tiles, with the shared Setup's values in rows 2 and 3 of both. The
// host's path runs in a fixed order: refill the text buffers, draw the controls, collect their
// results in one copy of the settings, compare it with the view's settings, and queue it at most
// once. The panel never writes to the view, so a stepped number shows its old value until the view
// carries the new one. Only the typed text is kept between frames, in `fields`.
constexpr Color32 kTileFill = Color32::rgba(58, 26, 8, 20);
constexpr Color32 kLabelBrown = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kFocusRed = Color32::rgba(208, 33, 60, 255);
constexpr float kRowGap = 0.3F;
constexpr float kColumnGap = 0.55F;
// A cap, not a fixed height: in a tall panel the rows stop growing here and the spare space stays
// below the last row.
constexpr float kMaxRowHeight = 2.15F;

// The panel's rows, as tall as the content allows up to 2.15 u, 0.3 u apart.
struct Grid {
  Rect content{};
  float row_height = 0.0F;
  float u = 16.0F;
  [[nodiscard]] Rect row(std::size_t index) const {
    // Rows count from 0 at the top. With u = 16 and rows of 34.4, the step is 34.4 + 4.8 = 39.2,
    // so row 2 starts 78.4 below the content's top.
    const float top = content.min.y + static_cast<float>(index) * (row_height + kRowGap * u);
    return Rect{{content.min.x, top}, {content.max.x, top + row_height}};
  }
  [[nodiscard]] Rect left(std::size_t index) const {
    const Rect r = row(index);
    // Half of what remains after the column gap: a row 400 wide at u = 16 gives (400 - 8.8) / 2 =
    // 195.6. `right` uses the same width measured from the other edge, so the two must change
    // together.
    return Rect{r.min, {r.min.x + (r.width() - kColumnGap * u) / 2.0F, r.max.y}};
  }
  [[nodiscard]] Rect right(std::size_t index) const {
    const Rect r = row(index);
    return Rect{{r.max.x - (r.width() - kColumnGap * u) / 2.0F, r.min.y}, r.max};
  }
};

// Shares the height left after the gaps among the rows. For 7 rows at u = 16 the gaps take 28.8: a
// content height of 200 gives rows of about 24.5, while 300 would give 38.7 and is cut to 34.4.
// The lower bound of 0 keeps a very short panel from producing negative heights. `rows` must be at
// least 1, since `rows - 1` is unsigned and the height is divided by it.
[[nodiscard]] Grid grid_of(const Rect& content, std::size_t rows, float u) {
  const float gaps = static_cast<float>(rows - 1) * kRowGap * u;
  const float height =
      std::clamp((content.height() - gaps) / static_cast<float>(rows), 0.0F, kMaxRowHeight * u);
  return Grid{content, height, u};
}

// The tile itself: the rounded box, the label on the left, the value on the right in dark red.
void paint_tile(MenuFrame& frame, const Rect& rect, std::string_view label, std::string_view value) {
  const float u = frame.unit;
  menu::fill_convex_polygon(frame.ui.painter(), menu::rounded_rect_points(rect, 0.5F * u),
                            menu::SolidFill{kTileFill});
  const Rect inner{{rect.min.x + 0.6F * u, rect.min.y}, {rect.max.x - 0.6F * u, rect.max.y}};
  menu::paint_label_value_row(frame.ui, u, inner, label, value);
}

// A read-only tile: the label on the left, the value on the right in dark red; its node carries
// both.
void value_tile(MenuFrame& frame, const Rect& rect, std::string_view label, std::string_view value) {
  ui::ControlInfo info;
  info.label = std::string(label);
  info.value_text = std::string(value);
  // The id comes from the label alone, so two tiles with the same label in one frame would share a
  // node id.
  ui::describe_widget_node(frame.ui.context(), setting_tile_id(label), rect, std::move(info));
  paint_tile(frame, rect, label, value);
}

// A labelled text field row over an edit buffer; true when the user submitted it.
bool setting_text_field(MenuFrame& frame, menu_online::OnlineFields& fields, const Rect& rect,
                        ui::WidgetId id, std::string_view label, std::string_view hint, std::string& buffer,
                        std::uint64_t limit, menu::MenuFieldShows shows) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  menu::fill_convex_polygon(painter, menu::rounded_rect_points(rect, 0.5F * u), menu::SolidFill{kTileFill});
  const menu::MenuStyleWord style = menu::menu_style(kLabelBrown, menu::kMenuBodyStyle);
  const ui::Vec2 size = menu::measure_menu_text(painter, label, 0.78F * u, style);
  (void)menu::paint_menu_text(painter, rect.min.x + 0.6F * u, rect.center().y - size.y / 2.0F, label,
                              0.78F * u, style);
  // The field starts at a fixed 6.5 u whatever the label's width, which lines up the name and
  // password fields but leaves a longer label no extra room. At u = 16 a row 400 wide leaves a
  // field of 400 - 104 - 4.8 = 291.2.
  const Rect field{{rect.min.x + 6.5F * u, rect.min.y + 0.2F * u},
                   {rect.max.x - 0.3F * u, rect.max.y - 0.2F * u}};
  return menu_online::online_text_field(frame, fields.focus, id, field, buffer, hint, limit, false, shows);
}

// Returns the stored text itself, not a copy, so that typing lands in the page's fields and is
// still there next frame. The first use of a slot creates an empty string. `index` is the
// page-wide field number and must not be below `kFirstOptionalField`, which is subtracted to find
// the slot.
[[nodiscard]] std::string& optional_buffer(menu_online::OnlineFields& fields, std::uint8_t index) {
  std::optional<std::string>& text = fields.optional.at(index - menu_online::kFirstOptionalField);
  if (!text) text.emplace();
  return *text;
}

// The shared rows of both layouts: tumbets per team with the turn time, the round time with the
// starting energy.
void setup_rows(MenuFrame& frame, const LobbyPageView& view, const Grid& grid, std::size_t first) {
  // Read once for the three tiles that need it. The Setup may be null here; the text functions
  // receive the null pointer and answer with the no-value text.
  const OptionSchemeTexts scheme = option_scheme_texts(view.setup.get());
  value_tile(frame, grid.left(first), "Tumbets per team",
             tumbets_per_team_text(view.setup.get(), view.slots.size()));
  value_tile(frame, grid.right(first), "Turn time", scheme.turn_time);
  value_tile(frame, grid.left(first + 1), "Round time", scheme.round_time);
  value_tile(frame, grid.right(first + 1), "Starting energy", scheme.starting_energy);
}

// Also what a host sees while the view has no host settings. Without room settings the three
// values that depend on them show "—", but the title and the Setup rows are still drawn. The
// password appears only as On or Off, never as its text.
void read_only_panel(MenuFrame& frame, const LobbyPageView& view, const Rect& content) {
  const Grid grid = grid_of(content, 5, frame.unit);
  const std::optional<menu_online::LobbyRoomSettings>& room = view.room_settings;
  const std::string none(kNoValueText);
  value_tile(frame, grid.row(0), "Game name", view.title);
  value_tile(frame, grid.left(1), "Teams per player",
             room ? fmt::format("{}", room->teams_per_player) : none);
  value_tile(frame, grid.right(1), "Password", room ? (room->has_password ? "On" : "Off") : none);
  setup_rows(frame, view, grid, 2);
  value_tile(frame, grid.row(4), kVictoriesLabel, room ? fmt::format("{}", room->victories) : none);
}

// A picker's new value within its bounds; a step that leaves it where it was is refused.
[[nodiscard]] std::uint8_t stepped(std::uint8_t value, std::int32_t step, std::uint8_t low, std::uint8_t high,
                                   bool& refused) {
  // No step returns the value untouched, even one outside the bounds; the clamp applies only once
  // the user steps.
  if (step == 0) return value;
  // Computed in 32 bits so that stepping below zero cannot wrap: 1 with step -1 becomes 0 and is
  // clamped to a low bound of 1. Equal to the old value, that counts as refused. A step from 5 to
  // 6 with a high bound of 6 passes.
  const std::int32_t next = std::clamp<std::int32_t>(value + step, low, high);
  // Only ever set, never cleared, so one flag can gather the result of several pickers in a frame.
  if (next == value) refused = true;
  return static_cast<std::uint8_t>(next);
}

// A row that leads to the Play setup: the label, and the scheme's label with " ›" on the right.
void scheme_row(MenuFrame& frame, const Rect& rect, std::string_view key, std::string_view label,
                std::string_view scheme, bool enabled, std::vector<menu_online::OnlineAction>& actions) {
  const ui::WidgetId id = ui::widget_id_from_key(key);
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Plain, enabled);
  // The same text goes to the accessibility node and the painted tile, so both name the current
  // scheme.
  const std::string value = fmt::format("{} \u203a", scheme);
  menu::describe_menu_widget(frame.ui, id, rect, ui::kKindButton, fmt::format("{}: {}", label, value),
                             response.enabled);
  paint_tile(frame, rect, label, value);
  if (response.focused)
    menu::stroke_closed_path(frame.ui.painter(), menu::rounded_rect_points(rect, 0.5F * frame.unit), 2.0F,
                             kFocusRed);
  if (response.activated) {
    frame.cues.push_back(menu::kCueActivated);
    // The action carries no hint of which row was chosen: Options and Weapons lead to the same
    // place.
    actions.emplace_back(menu_online::OpenPlaySetup{});
  }
}

void editable_panel(MenuFrame& frame, menu_online::OnlineFields& fields, const LobbyPageView& view,
                    const menu_online::LobbyHostSettings& settings, const Rect& content,
                    const GameSettingsInputs& inputs, std::vector<menu_online::OnlineAction>& actions) {
  // Seven rows: name, the two team pickers, two Setup rows, password, schemes, victories. The
  // indices passed to `grid` below have to stay within this count.
  const Grid grid = grid_of(content, 7, frame.unit);
  const bool locked = view.locked;
  const ui::WidgetId name_id = ui::widget_id_from_key(kSettingNameKey);
  const ui::WidgetId password_id = ui::widget_id_from_key(kSettingPasswordKey);
  // Both references point into `fields` and are used until the password row is drawn, so nothing
  // in between may replace the stored strings.
  std::string& name_buffer = optional_buffer(fields, kSettingNameField);
  std::string& password_buffer = optional_buffer(fields, kSettingPasswordField);
  // What is typed survives while it is being edited or a draft holds it; else the view's values.
  if (frame.focus.text_in_edit != name_id && !view.draft_exists)
    name_buffer = settings.game_name.value_or(view.title);
  if (frame.focus.text_in_edit != password_id && !view.draft_exists)
    password_buffer = settings.password.value_or("");

  // Filled by position, so the order must follow the members of `LobbySettings`; swapping two of
  // the numbers or the two texts would still compile. It starts as a copy of the settings in
  // force, and the controls then overwrite only what the user changed.
  menu_online::LobbySettings edit{settings.password,         settings.game_name,
                                      settings.victories_fixed,  settings.teams_allowed,
                                      settings.teams_per_player, settings.victories};
  const std::string hint = fmt::format("{}'s game", base::trim_unicode_white_space(inputs.player_name));
  if (setting_text_field(frame, fields, grid.row(0), name_id, "Game name", hint, name_buffer,
                         kMaxGameNameChars, menu::MenuFieldShows::Text))
    edit.name = name_buffer;
  bool refused = false;
  // The picker displays the view's value and the step goes into `edit`: at 4 with step +1 the row
  // still shows 4 this frame while `edit` holds 5.
  edit.teams_allowed = stepped(
      settings.teams_allowed,
      menu::menu_compact_value_row(frame, ui::widget_id_from_key(kSettingAllowedKey), grid.left(1),
                                   "Teams allowed", fmt::format("{}", settings.teams_allowed), !locked),
      kMinTeamsAllowed, kMaxTeamsAllowed, refused);
  edit.teams_per_player = stepped(
      settings.teams_per_player,
      menu::menu_compact_value_row(frame, ui::widget_id_from_key(kSettingPerPlayerKey), grid.right(1),
                                   "Teams per player", fmt::format("{}", settings.teams_per_player), !locked),
      kMinTeamsPerPlayer, kMaxTeamsPerPlayer, refused);
  setup_rows(frame, view, grid, 2);
  // Typed text reaches `edit` only on a submit. Until then it stays in the buffer and cannot
  // trigger an action by itself.
  if (setting_text_field(frame, fields, grid.row(4), password_id, "Password", "None: anyone may join",
                         password_buffer, kGamePasswordChars, menu::MenuFieldShows::Mask))
    edit.password = password_buffer;
  scheme_row(frame, grid.left(5), kSettingOptionsKey, "Options", inputs.options_label, !locked, actions);
  scheme_row(frame, grid.right(5), kSettingWeaponsKey, "Weapons", inputs.weapons_label, !locked, actions);
  const bool fixed = settings.victories_fixed;
  edit.victories =
      stepped(settings.victories,
              menu::menu_compact_value_row(frame, ui::widget_id_from_key(kSettingVictoriesKey), grid.row(6),
                                           fixed ? kVictoriesFixedLabel : kVictoriesLabel,
                                           fmt::format("{}", settings.victories), !fixed && !locked),
              kMinVictories, kMaxVictories, refused);
  // A change elsewhere in the panel can still queue the whole edit while victories are fixed, so
  // the number is put back to the settings' own before the comparison.
  if (fixed || locked) edit.victories = settings.victories;

  // Compares the texts as typed, with no trimming. An optional holding "" differs from an empty
  // one, so submitting a blank password where none is set counts as a change.
  const bool changed = edit.password != settings.password || edit.name != settings.game_name ||
                       edit.teams_allowed != settings.teams_allowed ||
                       edit.teams_per_player != settings.teams_per_player ||
                       edit.victories != settings.victories;
  // The refusal sounds only when the frame changed nothing: a picker stopped at its bound stays
  // silent if another control succeeded in the same frame.
  if (refused && !changed) frame.cues.push_back(menu::kCueRefused);
  // The text fields are drawn without an enabled flag, so this test is what keeps a submit from
  // becoming an action while the lobby is locked. `edit` is moved from here and must not be read
  // afterwards.
  if (changed && !locked) actions.emplace_back(std::move(edit));
}

}  // namespace

ui::WidgetId setting_tile_id(std::string_view label) {
  // The label is part of the id, so rewording a tile's label also changes the id under which its
  // node is found.
  return ui::widget_id_from_key_pair(kSettingTileKey, label);
}

void game_settings_panel(MenuFrame& frame, menu_online::OnlineFields& fields, const LobbyPageView& view,
                         const Rect& content, const GameSettingsInputs& inputs,
                         std::vector<menu_online::OnlineAction>& actions) {
  // Both conditions are needed: the second guards the dereference below. The read-only branch
  // takes neither `fields` nor `actions`, so it cannot queue anything or disturb typed text.
  if (view.is_host && view.host_settings) {
    editable_panel(frame, fields, view, *view.host_settings, content, inputs, actions);
  } else {
    read_only_panel(frame, view, content);
  }
}

}  // namespace zk::menu_online_lobby
