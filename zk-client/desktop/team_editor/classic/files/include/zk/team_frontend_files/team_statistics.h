// One team's saved statistics: the original-style statistics page rebuilt from dialog template 152
// (the team's name as a heading, its eight match statistics, its speech bank and its eight tumbet
// names), the panel that hosts it over the statistics artwork, and the plain list that stands in
// when the artwork is missing. Everything here only shows values; nothing is edited or written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/team_library/team_library.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
}

namespace zk::team_frontend_files {

struct TeamPageResources;

inline constexpr std::uint16_t kStatisticsDialogId = 152;
inline constexpr std::uint16_t kStatisticsArtworkBitmap = 231;
inline constexpr std::string_view kStatisticsPageKey = "statistics152";
inline constexpr std::string_view kStatisticsBodyKey = "statistics152-body";
inline constexpr std::string_view kStatisticsArtworkMissing =
    "Original statistics artwork unavailable. Saved values remain readable.";
inline constexpr std::string_view kStatisticDescription =
    "Read-only saved team statistic; the complete signed value is retained.";
inline constexpr std::size_t kTeamStatistics = 8;

// The statistics in page order: played, won, lost, drew, kills, killed, difference, points.
[[nodiscard]] std::array<std::int32_t, kTeamStatistics> team_statistics_of(
    const team_library::TeamRecord& record);

// What the page shows of one team in one frame.
struct TeamStatisticsView {
  // Template 152 when the game data has it; its origin is the page's top-left point either way.
  dialog_geometry::DialogGeometry geometry{};
  bool template_present = false;
  // Already escaped for display.
  std::string team_name;
  std::array<std::int32_t, kTeamStatistics> statistics{};
  const frontend_menu::FrontendStringTables* strings = nullptr;
  team_library::TeamRecord record{};
};

// The view of a library team over the resources, with the page's top-left point.
[[nodiscard]] TeamStatisticsView team_statistics_view(const team_library::LibraryTeam& team,
                                                      const TeamPageResources& resources, ui::Vec2 origin);

// How a control of the page is drawn.
enum class StatisticsText : std::uint8_t { Heading, Label, Separator, Value, Index, Frame };

// One control of the page as this frame places it: its template id (0 for the controls found by
// their position in the template's list), its rectangle in points, its text and, for the value
// texts, its accessible label.
struct StatisticsPageControl {
  StatisticsText kind = StatisticsText::Label;
  std::uint32_t control_id = 0;
  ui::Rect rect{};
  std::string text;
  std::optional<std::string> accessible_label;
};

// Every control in drawing order: the heading, the eight statistic rows (label, separator, value),
// the speech row, the tumbet frame and the eight tumbet rows (index, name).
[[nodiscard]] std::vector<StatisticsPageControl> team_statistics_layout(const TeamStatisticsView& view);

// Draws the page into `page` once per frame.
void team_statistics_page(const TeamStatisticsView& view, ui::Ui& page);

// The artwork page's size in points: template 152's size converted (310 × 190 units for an entry
// without one), 465 × 304 without the template.
[[nodiscard]] ui::Vec2 statistics_page_size(const TeamPageResources& resources);

// The team's statistics over the artwork in a scroll area of its own for each team, or without the
// artwork the notice and one "label: value" line per statistic.
void team_statistics_panel(ui::Ui& ui, const team_library::LibraryTeam& team,
                           const TeamPageResources& resources);

}  // namespace zk::team_frontend_files
