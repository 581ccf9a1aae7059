// The available team table of the setup page (control 1032 of dialog 149): the box, the heading row
// whose cells sort the table, the saved statistics that the user's team library holds for the pool's
// teams, the order of the rows and the scroll area in which the roster draws them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"
#include "zk/setup_roster/roster_actions.h"
#include "zk/setup_roster/setup_inputs.h"
#include "zk/setup_roster/team_rows.h"

namespace zk::ui {
class Ui;
}

namespace zk::setup_list_layout {

inline constexpr std::uint32_t kTeamTableControl = 1032;
inline constexpr std::uint8_t kUnsorted = 255;
inline constexpr std::uint8_t kFocusTeamTable = 0;
inline constexpr std::uint8_t kNoFocusMarker = 255;
inline constexpr std::string_view kSortColumnKey = "original-team-ranking";
inline constexpr std::string_view kHeadingKey = "team169-heading";
inline constexpr std::array<float, setup_roster::kStatisticsColumns> kDefaultColumnWidths{146, 50, 50, 50,
                                                                                          50,  50, 50, 68};
inline constexpr float kFirstColumnMinimum = 96.0F;

// One team of the user's team library: its identity and its 412-byte record.
struct LibraryTeam {
  std::uint64_t identity = 0;
  std::array<std::uint8_t, formats::kTeamRecordBytes> record{};
};

// The user's team library as the table reads it: its teams and the team chosen for editing.
struct TeamLibraryView {
  std::span<const LibraryTeam> teams{};
  std::optional<std::uint64_t> selected{};
};

// A copy of the pool in which each record that exactly one library team equals (every byte but the
// seven statistics words) carries that team's statistics; none without a pool, or when the copy is
// refused.
[[nodiscard]] std::optional<formats::TeamPool> merge_library_statistics(const formats::TeamPool* pool,
                                                                        std::span<const LibraryTeam> library);

// Columns 1 to 7: the larger of the default width and the heading's width rounded up plus 8; column 0
// the rest of `inner_width`, at least 96.
[[nodiscard]] std::array<float, setup_roster::kStatisticsColumns> team_table_column_widths(
    float inner_width, const std::array<float, setup_roster::kStatisticsColumns>& heading_widths);

// The rows in ranking order under `column`, stable; unchanged without a column, a statistics pool
// or a second row.
[[nodiscard]] std::vector<setup_roster::RosterRow> sorted_team_rows(std::vector<setup_roster::RosterRow> rows,
                                                                    std::uint8_t column,
                                                                    std::optional<base::Bytes> statistics);

struct TeamTableArgs {
  setup_roster::SetupTeamsState& state;
  setup_roster::SetupTeamServices& services;
  const setup_roster::SetupPageLook& look;
  TeamLibraryView library{};
  // Where the focus goes when the setup is shown again; 0 is this table, taken and cleared to 255.
  std::uint8_t& team_table_focus_marker;
  bool frontend_modal_open = false;
  std::optional<std::string>& page_hint;
};

void available_team_table(ui::Ui& ui, setup_roster::SetupPageLayout& layout, TeamTableArgs args);

}  // namespace zk::setup_list_layout
