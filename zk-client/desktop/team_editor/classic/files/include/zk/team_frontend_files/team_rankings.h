// The team rankings: a read-only table of every library team with its match history, ordered by a
// column the user picks, inside a collapsible section. The order is a view only: the library's
// stored order, its file and every selection stay as they are.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zk/team_library/team_library.h"
#include "zk/team_library/team_ranking.h"

namespace zk::ui {
class Ui;
struct WidgetId;
}

namespace zk::team_frontend_files {

struct TeamPageResources;

// The controller icon strip among the front-end bitmaps, and the string whose text describes the
// "Team name" header.
inline constexpr std::uint16_t kControllerStripBitmap = 244;
inline constexpr std::uint16_t kTeamNameHeaderString = 45;

inline constexpr std::string_view kRankingsTitle = "Team rankings";
inline constexpr std::string_view kRankingsKey = "team133-rankings";
inline constexpr std::string_view kRankingColumnKey = "ranking-column";
inline constexpr std::string_view kRankingColumnChoiceKey = "ranking-column-choice";
inline constexpr std::string_view kRankingScrollKey = "team133-ranking-scroll";
inline constexpr std::string_view kSortRankingsBy = "Sort team rankings by";
inline constexpr std::string_view kRankingNote =
    "Imported history is preserved. Sorting never changes match selections or saved pool order.";
inline constexpr std::string_view kRankingCellDescription =
    "Read-only imported or saved ordinary team history. Match counters are credited only by an "
    "accepted persistent result transaction.";

// Cell sizes in points: the name header spans the icon cell, the spacing and the name cell.
inline constexpr float kRankingCellHeight = 16.0F;
inline constexpr float kNameHeaderWidth = 139.0F;
inline constexpr float kStatisticCellWidth = 64.0F;
inline constexpr float kIconCellWidth = 32.0F;
inline constexpr float kNameCellSpan = 107.0F;

// The header row and one row per team in ranking order, at the content region's cursor. Each row's
// id follows its team, so a row keeps its state when the order changes.
void draw_team_rankings_table(ui::Ui& content, std::span<const team_library::LibraryTeam> teams,
                              team_library::RankingColumn column, const TeamPageResources& resources);

// The column choice (kept in the UI memory for the run, "Team name" at first), the table in a
// horizontally scrolling area and the note that sorting is only a view.
void show_team_rankings(ui::Ui& parent, const TeamPageResources& resources,
                        std::span<const team_library::LibraryTeam> teams);

// The full-width header of a collapsible section of the team pages: a button with the drop-down arrow
// whose open state is kept in the UI memory under `header_id` (closed at first) and toggled by a click;
// whether the section is open this frame.
bool team_section_header(ui::Ui& ui, ui::WidgetId header_id, std::string_view title);

// The collapsible "Team rankings" section, closed until the user opens it; its body shows the
// rankings while it is open.
void team_rankings_section(ui::Ui& ui, std::span<const team_library::LibraryTeam> teams,
                           const TeamPageResources& resources);

}  // namespace zk::team_frontend_files
