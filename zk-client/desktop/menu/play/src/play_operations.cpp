// The Play page's operations on the setup: the battle's teams, their removal with its focus rule,
// option words, the page's back step and the terrain change from its queueing to its preparation.
#include <algorithm>
#include <utility>

#include "zk/base/windows_1252.h"
#include "zk/formats/team_record.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_values.h"
#include "zk/menu_play/play_page.h"
#include "zk/setup_roster/roster_actions.h"

namespace zk::menu_play {
namespace {

// The roster's view of the desktop while it toggles a team.
class RosterServices final : public setup_roster::SetupTeamServices {
 public:
  explicit RosterServices(PlayContext& play) : play_(play) {}
  [[nodiscard]] std::expected<void, std::string> apply_team_slots(
      const setup_roster::TeamSlots& slots) override {
    return play_.services.apply_team_slots(slots);
  }
  [[nodiscard]] std::optional<std::string> edit_setup_team(setup_roster::EditorMode mode,
                                                           std::uint64_t pool_index) override {
    return play_.services.team_editor().open_team_editor_from_setup(static_cast<std::uint8_t>(mode),
                                                                    pool_index);
  }
  [[nodiscard]] bool data_operation_busy() const override { return play_.setup.job_running; }
  [[nodiscard]] std::string data_operation_status() const override {
    return play_.setup.job_running ? play_.setup.job_progress : std::string();
  }
  [[nodiscard]] bool on_setup_page() const override { return play_.setup.on_setup_page; }

 private:
  // Held by reference, so the adapter must not outlive the play context; toggle_play_team builds
  // one on its stack for a single toggle.
  PlayContext& play_;
};

}  // namespace

PoolTeamEntry pool_team_entry(formats::TeamRecordView record, std::uint64_t index) {
  formats::DecodedTeamRecord decoded = formats::decode_team_record(record);
  // The decoded form takes a window without a terminator whole; the page shows no such bytes.
  const std::expected<base::Bytes, formats::TeamPoolError> bank = formats::team_speech_bank_text(record);
  // A speech bank that can't be read becomes an empty string, so a damaged record is still listed
  // under its name.
  std::string speech_bank = bank ? base::escape_legacy_text(*bank) : std::string();
  return {std::move(decoded.name), std::move(speech_bank), index, decoded.control_word};
}

// Each entry's index is its position in the pool, the same number that setup.slots holds and
// toggle_play_team takes. A null pool gives an empty list.
std::vector<PoolTeamEntry> pool_team_entries(const formats::TeamPool* pool) {
  std::vector<PoolTeamEntry> entries;
  if (pool == nullptr) return entries;
  const std::vector<formats::TeamRecordView> records = formats::team_pool_records(pool->bytes());
  entries.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) entries.push_back(pool_team_entry(records[i], i));
  return entries;
}

ui::WidgetId team_row_id(std::uint64_t pool_index) {
  return ui::widget_id_from_key_index(kTeamKey, pool_index);
}

// Built on the row's own id, so the badge follows the team's pool index and not its place in the
// list.
ui::WidgetId remove_badge_id(std::uint64_t pool_index) {
  return ui::widget_id_with_key(team_row_id(pool_index), kRemoveKey);
}

// Turns the slots into a list without gaps: negative slots and slots with no record in the pool
// are left out. The order of the slots is kept.
std::vector<PlayTeamRow> selected_play_teams(const PlaySetup& setup) {
  std::vector<PlayTeamRow> rows;
  if (setup.team_pool == nullptr) return rows;
  const base::Bytes pool = setup.team_pool->bytes();
  for (const std::int32_t slot : setup.slots) {
    if (slot < 0) continue;
    auto record = formats::team_pool_record(pool, static_cast<std::size_t>(slot));
    if (!record) continue;
    // The counts go by listed position, not by slot number. With slots {5, -1, 2}, team 5 takes
    // tumbets[0] and team 2 takes tumbets[1], so the position must be read before the row is
    // pushed.
    const std::size_t position = rows.size();
    rows.push_back({pool_team_entry(*record, static_cast<std::uint64_t>(slot)), setup.tumbets[position]});
  }
  return rows;
}

// Adds or removes a team through the roster's rules, working on a copy of the setup's teams.
// Returns nullopt when the selection changed, else the sentence to show; a running job refuses
// before the roster is asked.
std::optional<std::string> toggle_play_team(PlayContext& play, std::uint64_t pool_index) {
  PlaySetup& setup = play.setup;
  if (setup.job_running) return std::string(play_rules::kWaitForLoading);
  // The roster keeps the counts by listed position, as the page does.
  setup_roster::SetupTeamsState roster;
  roster.team_pool = setup.team_pool;
  roster.team_slots = setup.slots;
  roster.retained_team_slots = setup.slots;
  roster.tumbets_per_team = setup.tumbets;
  RosterServices services(play);
  setup_roster::toggle_roster_team(roster, services, pool_index);
  // Unchanged slots are how a refusal shows. The roster's sentence, if it gave one, becomes the
  // status line, and the status line is what the caller gets.
  if (roster.team_slots == setup.slots) {
    if (!roster.terrain_status.empty()) setup.status_line = roster.terrain_status;
    return setup.status_line;
  }
  // Slots and counts are taken over together, because selected_play_teams pairs them by position.
  setup.slots = roster.team_slots;
  setup.tumbets = roster.tumbets_per_team;
  return std::nullopt;
}

// Picks the focus for after a removal: the next row, else the previous one, else the add-team
// control. With rows 4, 7, 9, removing 7 focuses 9 and removing 9 focuses 7; removing the only
// row, or a team not listed, focuses the add-team control.
ui::WidgetId removal_focus(std::span<const PlayTeamRow> rows, std::uint64_t pool_index) {
  const auto found =
      std::ranges::find_if(rows, [&](const PlayTeamRow& row) { return row.team.pool_index == pool_index; });
  if (found == rows.end()) return ui::widget_id_from_key(kAddTeamKey);
  if (found + 1 != rows.end()) return team_row_id((found + 1)->team.pool_index);
  if (found == rows.begin()) return ui::widget_id_from_key(kAddTeamKey);
  return team_row_id((found - 1)->team.pool_index);
}

void remove_play_team(PlayContext& play, menu::MenuFrame& frame, std::uint64_t pool_index) {
  const std::vector<PlayTeamRow> rows = selected_play_teams(play.setup);
  // Worked out before the toggle, while the team still has neighbours in the list. It is applied
  // only on success, so a refusal leaves the focus where it was.
  const ui::WidgetId next = removal_focus(rows, pool_index);
  if (auto refused = toggle_play_team(play, pool_index)) {
    frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, "Can't remove this team", std::move(*refused));
    return;
  }
  frame.cues.push_back(menu::kCueBack);
  frame.focus.focused = next;
}

// Edits one word of the option scheme and hands the result to the desktop. Returns nullopt on
// success, else the reason; a setup without a scheme passes nullopt on to the edit rules.
std::optional<std::string> set_play_option_word(PlayContext& play, std::size_t word, std::int32_t value) {
  PlaySetup& setup = play.setup;
  std::optional<std::span<const std::uint8_t>> scheme;
  if (setup.option_scheme) scheme = std::span<const std::uint8_t>(*setup.option_scheme);
  auto edited = play_rules::edited_option_scheme(scheme, word, value, setup.job_running);
  if (!edited) return std::move(edited).error();
  // Copied first, because the edited scheme is moved into the desktop call. The setup takes the
  // copy only once that call has succeeded, so a refusal leaves the old scheme in place.
  std::vector<std::uint8_t> bytes = *edited;
  if (auto applied = play.services.apply_option_scheme(std::move(*edited)); !applied)
    return std::move(applied).error();
  setup.option_scheme = std::move(bytes);
  return std::nullopt;
}

void leave_play_page(PlayContext& play) {
  play.services.leave_play_page();
}

void choose_play_terrain(PlayContext& play, menu::MenuFrame& frame, play_terrain::PlayTerrainChange change) {
  if (!play.setup.game_data_open) {
    frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, "No game data", std::string(kChooseOriginalData));
    return;
  }
  if (change.kind == play_terrain::PlayTerrainChange::Kind::Theme) {
    // The diorama turns at once; the same theme twice does not reload it.
    if (play.state.diorama_theme != change.theme) play.services.show_diorama_theme(change.theme);
    play.state.diorama_theme = change.theme;
  }
  // The kind is read here, before the change is moved into the queue below.
  frame.cues.push_back(change.kind == play_terrain::PlayTerrainChange::Kind::NewTerrain
                           ? kCueNewTerrain
                           : menu::kCueValueStepped);
  // The queue holds one change, so a newer choice replaces one that is still waiting. The call
  // below tries it at once.
  play.state.queued_change = std::move(change);
  make_play_terrain(play, frame);
}

// Submits the queued change when nothing holds it back. The early returns leave it queued for a
// later call; once it is taken from the queue, a refusal drops it and shows a notice.
void make_play_terrain(PlayContext& play, menu::MenuFrame& frame) {
  PlaySetup& setup = play.setup;
  if (!play.state.queued_change || setup.job_running || setup.terrain.preparing) return;
  if (setup.terrain_editor_unapplied) return;
  // Emptying the queue in the same step keeps a refused change from being tried, and refused,
  // again on the next call.
  const play_terrain::PlayTerrainChange change = *std::exchange(play.state.queued_change, std::nullopt);
  const auto refuse = [&](std::string sentence) {
    frame.cues.push_back(menu::kCueRefused);
    menu::show_menu_notice(frame.motion, frame.notice, "Can't make terrain", std::move(sentence));
  };
  if (!setup.on_setup_page || !setup.preparation_idle || setup.match_running) {
    refuse(std::string(kWaitForTerrain));
    return;
  }
  if (!setup.game_data_open) {
    refuse(std::string(kChooseOriginalData));
    return;
  }
  auto clock = play.services.clock_seconds();
  if (!clock) {
    refuse(std::move(clock).error());
    return;
  }
  // The folder lists are fetched only when there is no current request; otherwise the plan gets
  // empty lists and the current request.
  std::vector<std::string> themes;
  std::vector<std::string> waters;
  if (!setup.current_request) {
    themes = play.services.terrain_themes();
    waters = play.services.water_folders();
  }
  // The plan draws from a copy of the random state. The setup takes the advanced state only after
  // the submission succeeded and only if the plan drew, so a failed attempt doesn't move the
  // sequence.
  terrain::FrontendRandom random{setup.frontend_random};
  auto plan =
      play_terrain::plan_play_terrain(change,
                                      {.current = setup.current_request ? &*setup.current_request : nullptr,
                                       .stored_mode = setup.stored_mode,
                                       .themes = themes,
                                       .waters = waters,
                                       .clock = *clock},
                                      random);
  if (!plan) {
    refuse(std::move(plan).error());
    return;
  }
  if (auto submitted = play.services.submit_terrain(*plan, random.state, kPreparingTerrainStatus);
      !submitted) {
    refuse(std::move(submitted).error());
    return;
  }
  if (plan->drew) setup.frontend_random = random.state;
  // Set here at once: it holds back further queued changes, and readiness_of counts it as a
  // preparation in progress.
  setup.terrain.preparing = true;
}

// Prefers the menu's title for the theme; without one, the last component of the folder path is
// turned into a display name.
std::string theme_label(const menu::MenuState& state, std::string_view theme_folder) {
  if (std::optional<std::string> title = menu::menu_theme_title(state, theme_folder))
    return *std::move(title);
  return play_terrain::folder_display_name(play_terrain::last_path_component(theme_folder));
}

}  // namespace zk::menu_play
