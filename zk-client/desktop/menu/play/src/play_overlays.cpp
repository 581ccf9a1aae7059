// The Play page's start button, its team picker and its ready check.
#include "play_overlays.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "play_paint.h"
#include "zk/formats/team_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/team_import/team_import.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_play {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// Row height and gap in layout units. Their sum, 3.4, is the row pitch that picker_height also
// uses, so the two must change together.
constexpr float kPickRow = 2.9F;
constexpr float kPickGap = 0.5F;

// Takes the setup's pool records and its selection with the tumbet counts into the picker; false
// when the picker held them already.
bool take_picker_snapshot(PlayTeamPicker& picker, const PlaySetup& setup) {
  team_import::PlayTeamPickerSnapshot snapshot =
      team_import::play_team_picker_snapshot(setup.team_pool, setup.slots, setup.tumbets);
  // Records and selection are both compared, since either can change alone: a toggle alters the
  // selection while the pool stays the same.
  if (snapshot.records == picker.records && snapshot.selected == picker.selected) return false;
  picker.records = std::move(snapshot.records);
  picker.selected = std::move(snapshot.selected);
  return true;
}

// The picker's records as the page lists pool teams; each one's id is its record index.
std::vector<PoolTeamEntry> picker_entries(const PlayTeamPicker& picker) {
  std::vector<PoolTeamEntry> entries;
  entries.reserve(picker.records.size());
  for (std::size_t i = 0; i < picker.records.size(); ++i) {
    // Each stored record is read as a pool of one, so it must yield a record for front() to be
    // valid. The entry then gets its index in the picker, not the 0 it has in that small pool.
    const std::vector<formats::TeamRecordView> one =
        formats::team_pool_records(base::Bytes(picker.records[i]));
    entries.push_back(pool_team_entry(one.front(), i));
  }
  return entries;
}

// The overlay's controls sit one focus layer above the page, so the page beneath is inert.
class OverlayLayer {
 public:
  explicit OverlayLayer(menu::MenuFocus& focus) : focus_(focus) { focus_.layer += 1; }
  OverlayLayer(const OverlayLayer&) = delete;
  OverlayLayer& operator=(const OverlayLayer&) = delete;
  // Runs on every way out of the overlay functions, early returns included, so the page's layer
  // comes back. It doesn't go below zero.
  ~OverlayLayer() { focus_.layer = focus_.layer > 0 ? focus_.layer - 1 : 0; }

 private:
  menu::MenuFocus& focus_;
};

void refuse(menu::MenuFrame& frame, std::string_view title, std::string message) {
  frame.cues.push_back(menu::kCueRefused);
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::move(message));
}

// The small text at the right of a picker row. A control word of 3 puts "CPU 3" and a dot before
// the speech bank; a control word of 0 shows the speech bank alone.
[[nodiscard]] std::string pick_detail(const PoolTeamEntry& team) {
  if (team.control != 0) return fmt::format("CPU {} \u00b7 {}", team.control, team.speech_bank);
  return team.speech_bank;
}

void start_battle(PlayContext& play, menu::MenuFrame& frame) {
  // Closed before the start is tried, so a failure notice appears over the page with its earlier
  // focus restored, and not over the ready check.
  close_overlay(play, frame, true);
  frame.cues.push_back(kCueStart);
  if (const std::optional<Rect> ground = play.services.diorama_ground_strip()) {
    const std::uint32_t r = play.services.next_diorama_random();
    // Dividing by 2^32 gives a fraction from 0 up to but not including 1, which places the blast
    // between 30% and 70% of the strip's width. A draw of 2147483648 gives 0.5, the middle.
    const double f = static_cast<double>(r) / 4294967296.0;
    const float x = ground->min.x + static_cast<float>(0.3 + 0.4 * f) * ground->width();
    const float y = ground->min.y + 0.45F * ground->height();
    play.services.blast_diorama({x, y}, 30.0F);
  }
  constexpr std::array<std::uint8_t, 3> kStartSounds{8, 1, 4};
  // The clock picks the sound, stepping seven times a second through the three. At 2.0 seconds,
  // floor(14) % 3 is 2, which picks sound 4.
  const auto pick = static_cast<std::size_t>(static_cast<std::int64_t>(std::floor(7.0 * play.now)) % 3);
  play.services.play_menu_sound(kStartSounds[pick]);
  if (auto started = play.services.start_play_setup(play.setup); !started) {
    // The status line copies the error first, because the next line moves it into the notice.
    play.setup.status_line = started.error();
    refuse(frame, "Can't start the battle", std::move(started).error());
  }
}

}  // namespace

// One row for each pool team plus one for "New team", and 15.5 units for the rest of the modal,
// held between 22 and 40 units. An empty pool gives 18.9 and so 22, four teams give 32.5, and
// seven give 42.7 and so 40.
float picker_height(std::size_t pool_teams, float u) {
  return std::min(40.0F * u,
                  std::max(22.0F * u, (static_cast<float>(pool_teams) + 1.0F) * 3.4F * u + 15.5F * u));
}

// Gathers what the start rules need from the listed rows and the setup. Controls and counts are
// filled in one pass, so the same index means the same team in both.
play_rules::PlayReadiness readiness_of(const PlayContext& play, const std::vector<PlayTeamRow>& rows) {
  std::vector<std::uint32_t> controls;
  std::vector<std::uint8_t> counts;
  for (const PlayTeamRow& row : rows) {
    controls.push_back(row.team.control);
    counts.push_back(row.tumbets);
  }
  const PlaySetup& setup = play.setup;
  return play_rules::play_readiness({.controls = controls,
                                     .listed_counts = counts,
                                     .match_resources_error = setup.match_resources_error,
                                     .preparation_idle = setup.preparation_idle && !setup.terrain.preparing,
                                     .match_pending = setup.match_pending,
                                     .job_running = setup.job_running,
                                     .setup_data_ready = setup.setup_data_ready});
}

std::string_view start_label(const play_rules::PlayReadiness& readiness) noexcept {
  return readiness.kind == play_rules::ReadinessKind::Missions ? "Missions" : "Start battle";
}

// Anchored to the bottom right: 4% of the width from the right edge and 5.2 units from the bottom,
// 19 units wide and 4.6 high. On a 1000 by 600 screen with u = 10 it spans x 770 to 960 and y 502
// to 548.
Rect start_button_rect(const Rect& screen, float u) {
  const float right = screen.max.x - 0.04F * screen.width();
  const float bottom = screen.max.y - 5.2F * u;
  return {{right - 19.0F * u, bottom - 4.6F * u}, {right, bottom}};
}

bool start_button(PlayContext& play, menu::MenuFrame& frame, const std::vector<PlayTeamRow>& rows,
                  const Rect& rect) {
  const play_rules::PlayReadiness readiness = readiness_of(play, rows);
  const bool ready = readiness.kind != play_rules::ReadinessKind::NotReady;
  const ui::WidgetId id = ui::widget_id_from_key(kStartKey);
  // Read before the button is drawn, so the test further down sees the confirm as it arrived,
  // whatever the button does with it.
  const bool confirm = frame.focus.focused == id && frame.focus.actions.confirm;
  const menu::MenuItemResponse response =
      menu::menu_button(frame, id, rect, start_label(readiness), menu::MenuButtonStyle::Hero, ready);
  menu::paint_input_prompt(frame.ui, frame.unit, rect.max.x - 2.0F * frame.unit, rect.center().y,
                           static_cast<std::uint8_t>(menu::MenuAction::Help), frame.focus.input_mode);
  if (response.activated) {
    start_action(play, frame, rows);
    return true;
  }
  // A button that isn't ready still answers a press, by showing the reason from the readiness
  // rules.
  if (!ready && (confirm || response.pointer_fraction)) {
    // The kit refused a confirm with its cue; a click is refused here.
    if (!confirm) frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, "Not ready yet", readiness.reason);
  }
  return false;
}

// Works out the readiness itself, so it doesn't depend on the button having been drawn as ready. A
// battle only opens the ready check here and starts from there, while missions start directly.
void start_action(PlayContext& play, menu::MenuFrame& frame, const std::vector<PlayTeamRow>& rows) {
  const play_rules::PlayReadiness readiness = readiness_of(play, rows);
  switch (readiness.kind) {
    case play_rules::ReadinessKind::Battle:
      open_overlay(play, frame, PlayOverlay::ReadyCheck);
      return;
    case play_rules::ReadinessKind::Missions:
      frame.cues.push_back(kCueStart);
      play.services.play_menu_sound(2);
      if (auto started = play.services.start_play_setup(play.setup); !started)
        refuse(frame, "Can't open Missions", std::move(started).error());
      return;
    case play_rules::ReadinessKind::NotReady:
      refuse(frame, "Not ready yet", readiness.reason);
      return;
  }
}

// Remembers the focused widget, restarts the opening time and the scroll, and moves the focus into
// the overlay. There is room for one remembered focus, so an overlay opened over another would
// replace the page's.
void open_overlay(PlayContext& play, menu::MenuFrame& frame, PlayOverlay overlay) {
  PlayPageState& state = play.state;
  state.saved_focus = frame.focus.focused;
  state.overlay_opened_at = play.now;
  state.picker_scroll = 0.0F;
  state.overlay = overlay;
  // Row 0 of the picker always exists: it is the first team that can be added, or "New team" when
  // none can. The ready check starts on its go button.
  frame.focus.focused = overlay == PlayOverlay::TeamPicker ? ui::widget_id_from_key_index(kPickKey, 0)
                                                           : ui::widget_id_from_key(kReadyGoKey);
  frame.cues.push_back(menu::kCueModalOpened);
}

void open_play_team_picker(PlayContext& play, menu::MenuFrame& frame, std::uint8_t mode,
                           std::uint64_t value) {
  PlayTeamPicker& picker = play.state.picker;
  // Whether anything changed doesn't matter here, since the overlay opens either way.
  static_cast<void>(take_picker_snapshot(picker, play.setup));
  picker.mode = mode;
  picker.value = value;
  picker.added.clear();
  open_overlay(play, frame, PlayOverlay::TeamPicker);
}

// With restore_focus the widget focused before the opening gets the focus back. A caller that
// passes false has set a new focus itself. The remembered focus is dropped in both cases, so it
// can't return at a later close.
void close_overlay(PlayContext& play, menu::MenuFrame& frame, bool restore_focus) {
  PlayPageState& state = play.state;
  state.overlay = PlayOverlay::None;
  if (restore_focus && state.saved_focus) frame.focus.focused = *state.saved_focus;
  state.saved_focus.reset();
}

// Draws the picker for one frame and acts on its input. Input is gathered while the rows are
// drawn, and a choice is carried out only after the whole overlay has been drawn.
void team_picker(PlayContext& play, menu::MenuFrame& frame, const Rect& screen) {
  const float u = frame.unit;
  const OverlayLayer layer(frame.focus);
  // The picker lists what it was opened with; a pool or a selection that changed under it (a team
  // file read meanwhile, a team removed) is taken again, so that a row always names the team that
  // its record index adds.
  PlayTeamPicker& picker = play.state.picker;
  static_cast<void>(take_picker_snapshot(picker, play.setup));
  const std::vector<PoolTeamEntry> pool = picker_entries(picker);
  // Points into pool, which therefore has to stay unchanged until the choice at the end has been
  // handled.
  std::vector<const PoolTeamEntry*> listed;
  for (const PoolTeamEntry& team : pool) {
    if (std::ranges::none_of(picker.selected, [&](const std::pair<std::int32_t, std::uint8_t>& chosen) {
          // Empty slots are negative, so the sign is tested before the value is compared as an
          // unsigned index.
          return chosen.first >= 0 && static_cast<std::uint64_t>(chosen.first) == team.pool_index;
        }))
      listed.push_back(&team);
  }
  const Rect content =
      menu::menu_modal_frame(frame, screen, 34.0F * u, picker_height(pool.size(), u), "Add a team",
                             std::string_view("s265"), play.state.overlay_opened_at, false);
  const Rect list{{content.min.x + 0.4F * u, content.min.y},
                  {content.max.x - 0.4F * u, content.max.y - 3.8F * u}};
  // The extra row is "New team". It comes last, so its index equals listed.size().
  const std::size_t count = listed.size() + 1;
  // The last row has no gap below it. Three rows at u = 10 take 3 * 34 - 5 = 97.
  const float total = static_cast<float>(count) * (kPickRow + kPickGap) * u - kPickGap * u;
  const float maximum = std::max(0.0F, total - list.height());
  float& offset = play.state.picker_scroll;
  // The wheel scrolls only with the pointer over the list, and the amount is zeroed so that
  // nothing later in the frame scrolls by it too.
  ui::with_input(frame.ui.context(), [&](ui::InputState& input) {
    if (input.pointer && list.contains(*input.pointer)) {
      offset -= input.smooth_scroll.y;
      input.smooth_scroll = {};
    }
  });
  // Brings the focused row fully into view after the wheel has been applied. With u = 10 and a
  // list 100 high, row 3 spans 102 to 131, so an offset of 0 becomes 31.
  for (std::size_t i = 0; i < count; ++i) {
    if (frame.focus.focused != ui::widget_id_from_key_index(kPickKey, i)) continue;
    const float top = static_cast<float>(i) * (kPickRow + kPickGap) * u;
    const float bottom = top + kPickRow * u;
    if (top < offset) offset = top;
    if (bottom > offset + list.height()) offset = bottom - list.height();
  }
  // Comes last, so that wheel, focus and a list that has become shorter all end within the range;
  // a list that fits stays at 0.
  offset = std::clamp(offset, 0.0F, maximum);
  menu::register_focus_order(frame.focus, ui::widget_id_from_key_index(kPickKey, 0));

  // A copy of the painter with a narrower clip, so rows scrolled partly out are cut at the list's
  // edge while the frame's own painter keeps its clip.
  ui::Painter clipped = frame.ui.painter();
  clipped.clip = intersected(clipped.clip, list);
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < count; ++i) {
    const ui::WidgetId id = ui::widget_id_from_key_index(kPickKey, i);
    const Rect base = Rect::from_min_size(
        {list.min.x, list.min.y + static_cast<float>(i) * (kPickRow + kPickGap) * u - offset},
        {list.width(), kPickRow * u});
    const bool new_team = i == listed.size();
    const menu::MenuItemResponse response =
        menu::menu_focus_item(frame, id, base, menu::MenuItemKind::Plain, true);
    menu::describe_menu_widget(frame.ui, id, base, kRoleButton, new_team ? "New team" : listed[i]->name,
                               true);
    // Only the first activated row counts, so one frame adds at most one team.
    if (response.activated && !chosen) chosen = i;
    const float r = focus_amount(frame, id, response.focused);
    // Rows out of view skip just the painting. They have already been registered above, so the
    // focus can move to them and scroll them in. The one-unit slack is in pixels.
    if (base.max.y < list.min.y - 1.0F || base.min.y > list.max.y + 1.0F) continue;
    if (new_team) {
      const Rect rect = scaled_about_centre(base, 1.0F + 0.03F * r);
      if (response.focused) fill_rounded(clipped, rect, 0.7F * u, kWash);
      stroke_dashed_rounded_rect(clipped, rect, 0.7F * u, 0.5F * u, 2.5F,
                                 response.focused ? kCrimson : kFaintInk);
      const menu::MenuStyleWord style = menu::menu_style(kLabelBrown, menu::kMenuPlainStyle);
      const Vec2 size = menu::measure_menu_text(clipped, "+ New team", 1.1F * u, style);
      (void)menu::paint_menu_text(clipped, rect.center().x - size.x / 2.0F, rect.center().y - size.y / 2.0F,
                                  "+ New team", 1.1F * u, style);
      continue;
    }
    const PoolTeamEntry& team = *listed[i];
    const Rect rect = scaled_about_centre(base, 1.0F + 0.03F * r);
    fill_rounded(clipped, rect, 0.7F * u, response.focused ? kCream : Color32::rgba(255, 255, 255, 102));
    const std::string detail = pick_detail(team);
    const menu::MenuStyleWord detail_style = menu::menu_style(kLabelBrown, menu::kMenuBodyStyle);
    const Vec2 detail_size = menu::measure_menu_text(clipped, detail, 0.75F * u, detail_style);
    (void)menu::paint_menu_text(clipped, rect.max.x - 0.9F * u - detail_size.x,
                                rect.center().y - detail_size.y / 2.0F, detail, 0.75F * u, detail_style);
    // What the name may take: the row less 0.9 units of margin on each side, the detail text and a
    // gap of 0.5. A row 30 units wide with a detail of 6 leaves 21.7.
    const float available = rect.width() - 1.8F * u - detail_size.x - 0.5F * u;
    const float size = fitted_size(clipped, team.name, 1.15F * u, available, menu::kMenuPlainStyle);
    const menu::MenuStyleWord name_style = menu::menu_style(kInk, menu::kMenuPlainStyle);
    const Vec2 name_size = menu::measure_menu_text(clipped, team.name, size, name_style);
    (void)menu::paint_menu_text(clipped, rect.min.x + 0.9F * u, rect.center().y - name_size.y / 2.0F,
                                team.name, size, name_style);
  }
  // Reached only when the rows are taller than the list, so total is above zero and the thumb is
  // shorter than its track.
  if (maximum > 0.0F) {
    const ui::Painter& painter = frame.ui.painter();
    const Rect track{{list.max.x + 0.3F * u, list.min.y}, {list.max.x + 0.55F * u, list.max.y}};
    fill_rounded(painter, track, 0.12F * u, Color32::rgba(58, 26, 8, 31));
    // The thumb's share of the track is the visible share of the rows. With a list 100 high and a
    // total of 165 it is about 60.6 high; at the largest offset, 65, it starts near 39.4 and ends
    // exactly at the track's end.
    const float thumb_height = list.height() * list.height() / total;
    const float thumb_top = list.min.y + list.height() * offset / total;
    fill_rounded(painter, {{track.min.x, thumb_top}, {track.max.x, thumb_top + thumb_height}}, 0.12F * u,
                 Color32::rgba(58, 26, 8, 115));
  }
  const Rect close{{content.center().x - 4.5F * u, content.max.y - 3.2F * u},
                   {content.center().x + 4.5F * u, content.max.y}};
  const menu::MenuItemResponse closed = menu::menu_button(frame, ui::widget_id_from_key(kPickCloseKey), close,
                                                          "Close", menu::MenuButtonStyle::Outline, true);

  // An index below listed.size() is a pool team. A refusal leaves the picker open for another
  // choice; on success the focus goes to the team's new row on the page, so the close must not
  // restore the old one.
  if (chosen && *chosen < listed.size()) {
    const std::uint64_t pool_index = listed[*chosen]->pool_index;
    if (auto refused = toggle_play_team(play, pool_index)) {
      refuse(frame, "Can't add this team", std::move(*refused));
      return;
    }
    frame.cues.push_back(kCueTeamAdded);
    frame.focus.focused = team_row_id(pool_index);
    close_overlay(play, frame, false);
    return;
  }
  if (chosen) {
    // The picker closes before the editor is asked to open, with the focus on the add-team
    // control. If the editor refuses, the notice therefore appears over the page.
    frame.focus.focused = ui::widget_id_from_key(kAddTeamKey);
    close_overlay(play, frame, false);
    frame.cues.push_back(menu::kCueModalOpened);
    if (auto refused = play.services.team_editor().open_team_editor_from_setup(0, 0))
      refuse(frame, "Can't open the team", std::move(*refused));
    return;
  }
  if (closed.activated || frame.focus.actions.back) {
    // Cleared once used, so the code that runs later in the frame doesn't take the same press as a
    // step back from the page.
    frame.focus.actions.back = false;
    frame.cues.push_back(menu::kCueBack);
    close_overlay(play, frame, true);
  }
}

void ready_check(PlayContext& play, menu::MenuFrame& frame, const Rect& screen,
                 const std::vector<PlayTeamRow>& rows) {
  const float u = frame.unit;
  // Read before the modal and its buttons are drawn, and used only at the end, after the buttons
  // have had their turn.
  const bool help = frame.focus.actions.help;
  // Handled before anything is drawn, so the overlay is already gone in the frame of the press.
  if (frame.focus.actions.back) {
    frame.focus.actions.back = false;
    frame.cues.push_back(menu::kCueBack);
    close_overlay(play, frame, true);
    return;
  }
  const OverlayLayer layer(frame.focus);
  // The credit notice takes three more lines when there is one.
  const float height = play.setup.credit_notice.empty() ? 27.0F : 31.0F;
  const Rect content = menu::menu_modal_frame(frame, screen, 36.0F * u, height * u, "Ready for battle",
                                              play.state.overlay_opened_at, false);
  const ui::Painter& painter = frame.ui.painter();
  std::string names;
  for (const PlayTeamRow& row : rows) {
    if (!names.empty()) names += " vs ";
    names += row.team.name;
  }
  const menu::MenuStyleWord names_style = menu::menu_style(kLabelBrown, menu::kMenuPlainStyle);
  const Vec2 names_size = menu::measure_menu_text(painter, names, 1.15F * u, names_style);
  float y = content.min.y;
  // Names that fit are centred on one line; longer ones wrap from the left edge. Either way y
  // moves down by the height used, so the table starts below them.
  if (names_size.x <= content.width()) {
    (void)menu::paint_menu_text(painter, content.center().x - names_size.x / 2.0F, y, names, 1.15F * u,
                                names_style);
    y += names_size.y;
  } else {
    y +=
        menu::paint_menu_body_text(painter, content.min.x, y, content.width(), names, 1.15F * u, kLabelBrown);
  }
  y += u;

  const PlaySetup& setup = play.setup;
  std::vector<std::uint8_t> counts;
  for (const PlayTeamRow& row : rows) counts.push_back(row.tumbets);
  // Stays nullopt when the setup has no option scheme, and starting_energy_text then has to supply
  // the text for that case.
  std::optional<std::span<const std::uint8_t>> scheme;
  if (setup.option_scheme) scheme = std::span<const std::uint8_t>(*setup.option_scheme);
  const std::optional<std::string> theme_name =
      setup.terrain.theme ? std::optional(play.services.theme_display_name(*setup.terrain.theme))
                          : std::nullopt;
  const std::string water =
      setup.terrain.water
          ? play_terrain::folder_display_name(play_terrain::last_path_component(*setup.terrain.water))
          : std::string(play_rules::kNoValue);
  const std::array<std::pair<std::string_view, std::string>, 7> table{{
      {"Tumbets", play_rules::tumbets_summary(counts)},
      {"Starting energy", play_rules::starting_energy_text(scheme)},
      {"Options", setup.options_label},
      {"Weapons", setup.weapons_label},
      {"Terrain", play_terrain::terrain_row_text(setup.terrain, theme_name)},
      {"Water", water},
      {"Wins needed", fmt::format("{}", setup.wins_needed)},
  }};
  // The table's axis, at 42% of the width: labels end 0.8 units to its left and values start on
  // it.
  const float split = content.min.x + 0.42F * content.width();
  const menu::MenuStyleWord label_style = menu::menu_style(kLabelBrown, menu::kMenuBodyStyle);
  for (const auto& [label, value] : table) {
    const Vec2 label_size = menu::measure_menu_text(painter, label, 0.9F * u, label_style);
    (void)menu::paint_menu_text(painter, split - 0.8F * u - label_size.x, y, label, 0.9F * u, label_style);
    // Long values are set smaller to fit between the axis and the right edge, because each row has
    // a fixed height of 1.8 units.
    const float size = fitted_size(painter, value, 1.05F * u, content.max.x - split, menu::kMenuPlainStyle);
    (void)menu::paint_menu_text(painter, split, y, value, size,
                                menu::menu_style(kInk, menu::kMenuPlainStyle));
    y += 1.8F * u;
  }
  // A series that will not credit every team says so before it starts.
  if (!setup.credit_notice.empty()) {
    y += 0.4F * u;
    const float lines = menu::paint_menu_body_text(painter, content.min.x, y, content.width(),
                                                   setup.credit_notice, 0.85F * u, kLabelBrown);
    menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kReadyCreditKey),
                               Rect{{content.min.x, y}, {content.max.x, y + lines}}, ui::kKindLabel,
                               setup.credit_notice, false);
  }

  // Two buttons of 11 units and a gap of 1 make 23, so the pair starts 11.5 units left of the
  // centre.
  const float pair = 11.0F * u * 2.0F + u;
  const float left = content.center().x - pair / 2.0F;
  const Rect back{{left, content.max.y - 3.2F * u}, {left + 11.0F * u, content.max.y}};
  const Rect go{{back.max.x + u, back.min.y}, {back.max.x + u + 11.0F * u, back.max.y}};
  menu::register_focus_order(frame.focus, ui::widget_id_from_key(kReadyGoKey));
  const menu::MenuItemResponse back_response =
      menu::menu_button(frame, ui::widget_id_from_key(kReadyBackKey), back, "Back to setup",
                        menu::MenuButtonStyle::Outline, true);
  const menu::MenuItemResponse go_response = menu::menu_button(
      frame, ui::widget_id_from_key(kReadyGoKey), go, "Start battle", menu::MenuButtonStyle::Primary, true);
  // Going back wins when both buttons are activated in one frame, so a battle doesn't start on an
  // ambiguous press.
  if (go_response.activated && !back_response.activated) {
    start_battle(play, frame);
  } else if (back_response.activated) {
    frame.cues.push_back(menu::kCueBack);
    close_overlay(play, frame, true);
  } else if (help && frame.focus.floor <= frame.focus.layer) {
    frame.focus.actions.help = false;
    start_battle(play, frame);
  }
}

}  // namespace zk::menu_play
