// The report's texts from the earlier game's front end: looked up by string id with built-in
// English fallbacks, and expanded as small templates in which "%Name%" is a report variable, a
// "#...#" segment is dropped and "^" separates cells. A text of several cells is shown as a row of
// columns in a table that scrolls sideways.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/results_views/report_context.h"

namespace zk::frontend_menu {
struct FrontendStringTables;
}  // namespace zk::frontend_menu

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::results_views {

inline constexpr std::size_t kTemplateBudgetBytes = 1024;
inline constexpr std::size_t kMaxTemplateCells = 32;
inline constexpr std::size_t kMaxTeamNameCharacters = 128;
inline constexpr std::string_view kUnavailable = "Unavailable";

struct ReportVariable {
  std::string_view name;
  std::string value;
};
// Round, Winner, Leader, Rounds, RoundTime, GameTime, in that order.
using ReportVariables = std::array<ReportVariable, 6>;

using StringTables = frontend_menu::FrontendStringTables;

[[nodiscard]] ReportVariables report_template_variables(const ResultsPageContext& context);
[[nodiscard]] std::vector<std::string> series_leader_names(const std::vector<ReportTeam>& teams,
                                                           const app::RoundSeries* series);
[[nodiscard]] std::vector<std::string> split_report_template(std::string_view text,
                                                             const ReportVariables& variables);
[[nodiscard]] std::string expand_report_text(std::string_view text, const ReportVariables& variables);
// The string's text by the lookup rule: an imported language's entry only when it is not empty, a
// base entry as it stands, else the built-in text.
// The string's own text when the tables give one by the lookup rule; none means the built-in text.
[[nodiscard]] std::optional<std::string_view> find_report_string(const StringTables* tables,
                                                                 std::uint16_t id);
[[nodiscard]] std::string_view resolve_report_string(const StringTables* tables, std::uint16_t id,
                                                     std::string_view built_in);
[[nodiscard]] std::string expand_report_string(const StringTables* tables, std::uint16_t id,
                                               std::string_view built_in, const ReportVariables& variables);
void report_text_block(ui::Ui& ui, float max_width, const StringTables* tables, std::uint16_t id,
                       std::string_view built_in, const ReportVariables& variables);
void report_column_table(ui::Ui& ui, float max_width, const std::vector<std::vector<std::string>>& rows);
[[nodiscard]] std::optional<std::string> statistic_detail_suffix(const StatColumns& columns,
                                                                 std::size_t column,
                                                                 const StringTables* tables);

// The team's name cut to 128 characters, or "Team {id}" for a team the context does not list.
[[nodiscard]] std::string team_display_name(const std::vector<ReportTeam>& teams, std::uint64_t team_id);
// The series winner by the scoring mode, from the standings in their order.
[[nodiscard]] std::optional<std::uint64_t> series_winner_id(const app::RoundSeries& series);

}  // namespace zk::results_views
