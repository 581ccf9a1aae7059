// The full results report of the modern menu, drawn over the round outcome page: the Teams,
// Tumbets, Awards and Rounds tabs (and Supplies in a stockpiling series), each a `ReportTable`
// built afresh every frame and drawn by one routine, with the scope switch, the order-by-health
// toggle, the column groups and, on the Rounds tab, "Watch last action" and "Retry saving
// statistics". It changes nothing in the round series.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/menu/menu_scroll.h"
#include "zk/menu_results_report/report_tables.h"
#include "zk/ui/geometry.h"

namespace zk::menu {
struct MenuFrame;
struct MenuState;
struct PaperCardLook;
}  // namespace zk::menu

namespace zk::menu_results_report {

// What the report reads and asks of the desktop.
class ReportDesktop {
 public:
  ReportDesktop() = default;
  ReportDesktop(const ReportDesktop&) = delete;
  ReportDesktop& operator=(const ReportDesktop&) = delete;
  virtual ~ReportDesktop() = default;
  // The current series; none outside one.
  [[nodiscard]] virtual const app::RoundSeries* round_series() const = 0;
  // The round series' sums, rankings and award leaders.
  [[nodiscard]] virtual const SeriesStatistics& statistics() const = 0;
  // The next round's supplies; none when there is no preview or it failed (the failure is not shown).
  [[nodiscard]] virtual std::optional<SupplyPreview> stockpile_supply_preview() const = 0;
  // The shell shows its Results page (the supplies then leave out the next round's counts).
  [[nodiscard]] virtual bool shell_on_results() const = 0;
  // The running match's action replay: whether a match runs, whether its last action can be
  // replayed and whether a replay is playing now.
  [[nodiscard]] virtual bool match_running() const = 0;
  [[nodiscard]] virtual bool last_action_replayable() const = 0;
  [[nodiscard]] virtual bool action_replay_playing() const = 0;
  virtual void clear_action_replay_message() = 0;
  // Passes a replay command to the running match; returns its answer.
  [[nodiscard]] virtual std::string request_action_replay(std::uint8_t command) = 0;
  virtual void set_replay_status(std::string text) = 0;
  [[nodiscard]] virtual std::string_view replay_status_text() const = 0;
  virtual void refresh_gameplay_input() = 0;
  virtual void step_music_playlist() = 0;
  // The team statistics that wait to be saved, the background job and the save's notice.
  [[nodiscard]] virtual bool statistics_waiting() const = 0;
  [[nodiscard]] virtual bool background_job_running() const = 0;
  virtual void save_team_statistics() = 0;
  [[nodiscard]] virtual std::string_view team_statistics_notice() const = 0;
};

// The report's choices, kept for its next opening; the scroll returns to the top whenever one of
// them changes.
struct ReportPageState {
  std::size_t tab = 0;
  bool whole_game = false;
  bool order_by_health = false;
  std::size_t column_group = 0;
  menu::MenuScroll scroll{};
};

enum class ReportTab : std::uint8_t { Teams = 0, Tumbets = 1, Awards = 2, Rounds = 3, Supplies = 4 };

inline constexpr std::string_view kReportTabKey = "menu-report-tab";
inline constexpr std::string_view kReportScopeKey = "menu-report-scope";
inline constexpr std::string_view kReportHealthKey = "menu-report-health";
inline constexpr std::string_view kReportColumnsKey = "menu-report-columns";
inline constexpr std::string_view kReportRowKey = "menu-report-row";
inline constexpr std::string_view kReportReplayKey = "menu-report-replay";
inline constexpr std::string_view kReportRetryKey = "menu-report-retry";

// The statistic rows of the scope: the sums over every retained round for the whole game, else the
// last retained round's rows when it is the reported round. Clears the whole-game choice when the
// series offers no scope switch.
struct ReportScope {
  bool available = false;
  std::optional<ReportRows> rows{};
};
[[nodiscard]] ReportScope report_scope(const app::RoundSeries* series, const SeriesStatistics& statistics,
                                       std::uint64_t reported_round, bool& whole_game);

// The table of the selected tab, built as one report frame would.
[[nodiscard]] ReportTable build_report_table(const ReportDesktop& desktop, const ReportPageState& page,
                                             std::span<const ReportTeam> teams, std::uint64_t reported_round,
                                             std::optional<std::string_view> rounds_caption);

// The paper cards of the Results section: the menu's unit and contrast and its "paper" artwork.
[[nodiscard]] menu::PaperCardLook report_card_look(const menu::MenuFrame& frame);

// The colour of a listed team by its position, repeating after six.
[[nodiscard]] ui::Color32 report_team_colour(std::size_t index);

// Without a running match nothing happens; command 0 replays the last action.
void watch_action_replay(ReportDesktop& desktop, std::uint8_t command);

// Draws one frame of the report in `rect`; true when Back closed it (the caller shows the outcome
// again). Back is left alone while the menu has a dialog open.
bool menu_results_report(ReportDesktop& desktop, menu::MenuState& menu, ReportPageState& page,
                         menu::MenuFrame& frame, const ui::Rect& rect, std::span<const ReportTeam> teams,
                         std::uint64_t reported_round, std::optional<std::string_view> rounds_caption);

}  // namespace zk::menu_results_report
