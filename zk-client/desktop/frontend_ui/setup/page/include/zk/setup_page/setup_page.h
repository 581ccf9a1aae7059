// The original-style local setup page: the earlier game's dialog 149 rebuilt control by control (the
// section frames, the selected teams, the terrain box, the tumbet count and victory target, the
// weapon and option scheme selectors, the available team table) and the one large control that
// starts a local match or, with exactly one human team chosen, opens the Missions. The page keeps
// nothing of its own between frames: it reads and changes the desktop's fields it is handed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/formats/team_record.h"
#include "zk/setup_list_layout/team_table.h"
#include "zk/setup_roster/roster_actions.h"
#include "zk/setup_roster/setup_inputs.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/setup_selectors/terrain_box.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::setup_page {

inline constexpr std::uint32_t kStartControl = 1066;
inline constexpr std::uint32_t kStartCue = 28;
inline constexpr std::string_view kMissionTeamGone =
    "Selected human team is no longer available. Choose it again.";
inline constexpr std::string_view kChooseTeamsHint =
    "Choose one human team for Missions, or at least two teams for a local match.";
inline constexpr std::string_view kNoMatchEngineHint =
    "Match play is not implemented yet. Your setup remains editable.";
inline constexpr std::string_view kFinishPreparingHint = "Finish preparing data before starting the match.";

// The match start and the Missions, which the hotseat and missions pages implement.
class SetupMatchServices {
 public:
  SetupMatchServices() = default;
  SetupMatchServices(const SetupMatchServices&) = delete;
  SetupMatchServices& operator=(const SetupMatchServices&) = delete;
  virtual ~SetupMatchServices() = default;

  // Starts preparing a local match from the current setup; its refusal sentence otherwise.
  [[nodiscard]] virtual std::optional<std::string> begin_hotseat_match() = 0;
  // Opens the Missions for the team; its refusal sentence otherwise.
  [[nodiscard]] virtual std::optional<std::string> open_missions_for_team(
      const std::array<std::uint8_t, formats::kTeamRecordBytes>& team) = 0;
};

// The desktop's fields that the page reads and changes in one frame.
struct SetupPageDesktop {
  setup_roster::SetupTeamsState& teams;
  // The length of the draft's team list.
  std::size_t draft_teams = 0;
  std::uint8_t& victory_target;
  bool data_operation_busy = false;
  bool match_preparation = false;
  bool match_running = false;
  bool match_engine_installed = false;
  // The desktop's status line as it reads now, and the desktop's transition that shows the next
  // sentence there (the refusal of a start, or nothing once a start was accepted).
  const std::string& status_line;
  std::function<void(std::string)> show_status_line;
  // One-shot: Start match or Missions takes the focus once it is enabled; cleared to 0.
  std::uint8_t& focus_start_request;
  std::uint8_t& team_table_focus_marker;
  bool frontend_modal_open = false;
  setup_list_layout::TeamLibraryView library{};
  // The selectors' and the terrain box's own fields; the page points their status and hint at its
  // own.
  setup_selectors::SchemeSelectorDesktop& schemes;
  setup_selectors::TerrainBoxFields& terrain;
  // Why the series this setup starts will not credit every team's saved statistics; empty when it
  // will. The Start control's hint says it before the start.
  std::string credit_notice{};
};

struct SetupPageServices {
  setup_roster::SetupTeamServices& teams;
  setup_roster::SetupCueQueue& cues;
  setup_selectors::TerrainBoxServices& terrain;
  SetupMatchServices& match;
};

// What the Start match / Missions control is this frame.
struct StartControlState {
  bool missions = false;
  std::optional<std::uint64_t> mission_team{};
  bool enabled = false;
};

[[nodiscard]] StartControlState start_control_state(const SetupPageDesktop& desktop, bool setup_ready);

// The hint of the control while it is hovered or focused.
[[nodiscard]] std::string start_control_hint(const StartControlState& start, const SetupPageDesktop& desktop,
                                             const setup_roster::SetupTexts& texts);

// One frame of the page; the result is the terrain control's response.
ui::Response setup_page(setup_roster::SetupPageLayout& layout, SetupPageDesktop& desktop,
                        SetupPageServices& services, const setup_roster::SetupPageLook& look,
                        std::optional<std::string>& page_hint, bool setup_ready, ui::Ui& ui);

}  // namespace zk::setup_page
