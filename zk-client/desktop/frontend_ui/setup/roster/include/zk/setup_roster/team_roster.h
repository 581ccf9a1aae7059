// The rows of the setup page's available team table: the "Create new team" row, then one row per
// team of the pool with its controller icon, its name and seven columns of saved competition
// history. A click on a team adds it to the setup or takes it out; an edit request (right click, F2,
// Shift+F10) opens the team editor on it. The table frame around the rows draws the headings, sorts
// the rows and hands them over once a frame inside its scroll area.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/setup_roster/roster_actions.h"
#include "zk/setup_roster/setup_inputs.h"
#include "zk/setup_roster/team_rows.h"

namespace zk::ui {
class Ui;
}

namespace zk::setup_roster {

inline constexpr float kRosterRowHeight = 17.0F;
inline constexpr std::string_view kCreateRowKey = "setup169-create";
inline constexpr std::string_view kTeamRowKey = "setup169-team";

struct RosterArgs {
  std::vector<RosterRow> rows;
  std::array<float, kStatisticsColumns> column_widths{};
  SetupTeamsState& state;
  SetupTeamServices& services;
  const SetupPageLook& look;
  // The table asks for the keyboard focus in this frame.
  bool claim_focus = false;
  std::optional<std::uint64_t> team_to_focus;
  std::optional<std::string>& page_hint;
  // The pool with the saved library statistics merged into its records; none without statistics.
  std::optional<base::Bytes> pool;
};

void setup_roster(RosterArgs args, ui::Ui& ui);

// The text of a statistics cell: "." for a zero of a team that never played, else the number.
[[nodiscard]] std::string statistics_cell_text(std::int32_t value, std::int32_t played);

}  // namespace zk::setup_roster
