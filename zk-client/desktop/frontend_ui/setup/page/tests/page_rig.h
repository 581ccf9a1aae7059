// The setup page's test rig: the desktop's fields for one page, and the doubles of the services the
// page reaches — `RecordingMatchStart` (the match start and the Missions), `RecordingCues` (the
// front-end sounds), `StillTerrain` (a terrain box whose landscape cannot be regenerated) — beside
// the roster's `RecordingTeamServices`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "setup_teams_double.h"
#include "zk/app/app_types.h"
#include "zk/data_source/data_source_state.h"
#include "zk/setup_page/setup_page.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::setup_page::testing {

// Stands in for the services around the page: calls are kept in public members, and the answers
// are fixed or set by the test beforehand. PageFields holds the state behind them and wires its
// own members together by pointer when it is built. For each frame desktop() first rebuilds the
// draft from the team slots and then gathers the fields into the struct the page takes. Between
// frames a test may change the fields directly.
class RecordingMatchStart final : public SetupMatchServices {
 public:
  [[nodiscard]] std::optional<std::string> begin_hotseat_match() override {
    ++starts;
    // Runs during the call, so a test can look at the setup exactly as the start sees it, or set
    // start_message just before it is returned. The check matters because calling an empty
    // std::function throws.
    if (on_start) on_start();
    return start_message;
  }
  [[nodiscard]] std::optional<std::string> open_missions_for_team(
      const std::array<std::uint8_t, formats::kTeamRecordBytes>& team) override {
    missions.push_back(team);
    return missions_message;
  }
  int starts = 0;
  std::function<void()> on_start;
  // Left empty, the page takes the start as having nothing to report and clears its status line.
  std::optional<std::string> start_message;
  std::vector<std::array<std::uint8_t, formats::kTeamRecordBytes>> missions;
  std::optional<std::string> missions_message;
};

class RecordingCues final : public setup_roster::SetupCueQueue {
 public:
  void queue_control_cue(std::uint32_t cue) override { cues.push_back(cue); }
  std::vector<std::uint32_t> cues;
};

class StillTerrain final : public setup_selectors::TerrainBoxServices {
 public:
  [[nodiscard]] bool can_regenerate_selected_landscape() override { return false; }
  // A constant clock makes frames repeatable and keeps the error side of the result out of play.
  [[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds() override { return 1; }
  [[nodiscard]] std::optional<std::string> regenerate_selected_landscape(std::uint32_t) override {
    return std::nullopt;
  }
  [[nodiscard]] bool open_terrain_editor() override { return false; }
  // Terrain sounds arrive here as bytes and are kept apart from the cues queued through
  // RecordingCues.
  void request_frontend_sound(std::uint8_t cue) override { cues.push_back(cue); }
  std::vector<std::uint8_t> cues;
};

// The desktop's fields that the page is handed, kept together so that a test can change them
// between frames.
struct PageFields {
  formats::TeamPool pool;
  setup_roster::SetupTeamsState teams;
  app::SetupDraft draft;
  std::uint8_t victory_target = 1;
  bool data_operation_busy = false;
  bool match_preparation = false;
  bool match_running = false;
  bool match_engine_installed = true;
  std::string status_line;
  std::uint8_t focus_start_request = 0;
  std::uint8_t team_table_focus_marker = 255;
  bool frontend_modal_open = false;
  std::vector<setup_list_layout::LibraryTeam> library;
  data_source::DataSourceState data;
  setup_selectors::SetupSchemeFields schemes;
  setup_selectors::SchemeSelectorDesktop scheme_desktop;
  setup_selectors::TerrainBoxFields terrain;
  std::uint8_t focus_terrain_request = 0;
  bool regeneration_started = false;
  std::string credit_notice;

  // Delegates to the constructor below, so the wiring of the members exists once.
  explicit PageFields(const std::vector<setup_roster::testing::PoolTeam>& pool_teams)
      : PageFields(setup_roster::testing::team_pool_of(pool_teams)) {}
  // Stores addresses of its own members and captures this in callbacks. A copied or moved object
  // would still point at the old one, so an instance has to stay in place while it is used.
  explicit PageFields(formats::TeamPool team_pool) : pool(std::move(team_pool)) {
    teams.team_pool = &pool;
    scheme_desktop.draft = &draft;
    scheme_desktop.schemes = &schemes;
    // The callback leads back to this object's schemes, so a requested file is noted in the same
    // fields that the selector draws from.
    scheme_desktop.await_scheme_file = [this](setup_selectors::SchemeKind kind, std::string path) {
      setup_selectors::await_scheme_file(schemes, kind, std::move(path));
    };
    scheme_desktop.data = &data;
    scheme_desktop.slot = &data.slot;
    scheme_desktop.await_scheme_load = [this](data_source::PageRef owner) {
      data_source::await_scheme_load(data, owner);
    };
    terrain.focus_terrain_request = &focus_terrain_request;
    terrain.regeneration_started = &regeneration_started;
  }

  // The draft's team list follows the slots, as the desktop's draft application makes it.
  void sync_draft() {
    // Emptied first, because desktop() calls this for each frame and the teams would otherwise
    // pile up.
    draft.teams.clear();
    for (const std::int32_t slot : teams.team_slots)
      if (slot >= 0)
        draft.teams.push_back({static_cast<std::uint64_t>(slot), app::TeamId{draft.teams.size() + 1}});
  }

  SetupPageDesktop desktop() {
    // Has to come first, since draft_teams below is the size of the rebuilt list.
    sync_draft();
    return SetupPageDesktop{.teams = teams,
                            .draft_teams = draft.teams.size(),
                            .victory_target = victory_target,
                            .data_operation_busy = data_operation_busy || !data.slot.empty(),
                            .match_preparation = match_preparation,
                            .match_running = match_running,
                            .match_engine_installed = match_engine_installed,
                            .status_line = status_line,
                            .show_status_line = [this](std::string sentence) { status_line = std::move(sentence); },
                            .focus_start_request = focus_start_request,
                            .team_table_focus_marker = team_table_focus_marker,
                            .frontend_modal_open = frontend_modal_open,
                            .library = {library, std::nullopt},
                            .schemes = scheme_desktop,
                            .terrain = terrain,
                            .credit_notice = credit_notice};
  }
};

}  // namespace zk::setup_page::testing
