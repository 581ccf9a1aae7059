// The Results section of the modern menu. One page function serves the outcome of an ordinary
// round, the result of a mission and (in a network series) the panel between the rounds, chosen
// each frame by `results_page_kind`; the menu root asks the same question to know whether the
// section has anything to show. What the section reads and asks of the program goes through
// `ResultsDesktop`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu_results_report/results_report.h"
#include "zk/results_controls/results_control_state.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class UiContext;
}

namespace zk::menu_results {

using menu_results_report::ReportTeam;
using results_controls::RoundKey;

enum class ResultsPageKindCode : std::uint8_t { RoundOutcome = 0, MissionResult = 1, NetworkRounds = 2 };
struct ResultsPageKind {
  ResultsPageKindCode code = ResultsPageKindCode::RoundOutcome;
  // The series and round report references of a round outcome.
  RoundKey references{};
  friend bool operator==(const ResultsPageKind&, const ResultsPageKind&) = default;
};

enum class OnlineSessionState : std::uint8_t { None = 0, Lobby = 1, Starting = 2, Match = 3 };

// The finished round as the desktop stored it: 0 a winning team, 1 a draw, 2 no outcome.
inline constexpr std::uint8_t kOutcomeWinner = 0;
inline constexpr std::uint8_t kOutcomeDraw = 1;
inline constexpr std::uint8_t kOutcomeNone = 2;
struct RoundOutcomeRecord {
  std::uint8_t kind = kOutcomeNone;
  std::uint64_t winner = 0;
  std::string text{};
  // The report rows: each team's name, id and remaining health, in the outcome's order.
  std::vector<ReportTeam> rows{};
};

// Where the save of a won mission's progress stands.
enum class ProgressSave : std::uint8_t { Saving = 0, Saved = 1, Failed = 2 };
inline constexpr std::uint8_t kMissionNoResult = 2;
inline constexpr std::uint8_t kMissionLost = 0;
inline constexpr std::uint8_t kMissionWon = 1;
struct MissionResultFacts {
  std::uint8_t state = kMissionNoResult;
  bool has_next = false;
  std::int32_t unlocked_mission = 0;
  std::int32_t mission_number = 0;
  ProgressSave save = ProgressSave::Saving;
  // A failed save that can be retried, its sentence, and whether a save job runs now.
  bool retryable_failure = false;
  std::string save_message{};
  bool save_job_running = false;
};

struct NetworkRoundsFacts;
struct RoundsLobbyCommand;

inline constexpr std::uint8_t kShellResultsPage = 5;
inline constexpr std::uint8_t kShellMultiplayerPage = 6;

class ResultsDesktop : public menu_results_report::ReportDesktop {
 public:
  [[nodiscard]] virtual std::uint8_t shell_page() const = 0;
  // The desktop's results-blocking flag beside the match runtime.
  [[nodiscard]] virtual bool results_blocked() const = 0;
  [[nodiscard]] virtual bool between_rounds_lobby() const = 0;
  // The desktop's network game: none, its lobby (between rounds too), starting, or its running match.
  [[nodiscard]] virtual OnlineSessionState online_session() const = 0;
  // The series and round report references of the finished round; none without a round report.
  [[nodiscard]] virtual std::optional<RoundKey> round_references() const = 0;
  [[nodiscard]] virtual const RoundOutcomeRecord* round_outcome() const = 0;
  // The identity under which the round series retains the finished round (the full report shows
  // its statistics only while it is the last retained round).
  [[nodiscard]] virtual std::uint64_t finished_round_identity() const = 0;
  // Reads and clears the flag set when a finished round's results were stored.
  [[nodiscard]] virtual bool take_new_results() = 0;
  [[nodiscard]] virtual bool local_engine_available() const = 0;
  [[nodiscard]] virtual bool save_or_resource_job_running() const = 0;
  [[nodiscard]] virtual std::uint32_t battle_seed() const = 0;
  [[nodiscard]] virtual std::string_view results_status_text() const = 0;
  // Prepares the rematch or the next round (or goes back) for the request; settles the results
  // control when it is done.
  virtual void continue_network_series(const ui::UiContext& context,
                                       const results_controls::ContinuationRequest& request) = 0;
  // Between the rounds of a network series: what the rounds panel shows this frame, none outside.
  [[nodiscard]] virtual const NetworkRoundsFacts* network_rounds() const = 0;
  // The rounds panel's chat field, which the session sends from.
  [[nodiscard]] virtual std::string& network_chat_text() = 0;
  // The rounds panel's choices, carried out after it has drawn: the session's lobby command, the
  // host's pending settings applied (a refusal's sentence, none when applied), the status message
  // replaced, the shared replay saved, and the game left while the others play on.
  virtual void send_lobby_command(const RoundsLobbyCommand& command) = 0;
  [[nodiscard]] virtual std::optional<std::string> apply_room_host_actions() = 0;
  virtual void set_network_status(std::string text) = 0;
  virtual void save_shared_replay() = 0;
  virtual void cancel_online_attempt() = 0;
  [[nodiscard]] virtual const MissionResultFacts* mission_result() const = 0;
  virtual void retry_mission_progress_save() = 0;
  virtual void leave_mission_results() = 0;
  [[nodiscard]] virtual std::int32_t selected_mission() const = 0;
  // Selects the mission and drops the missions page's data of the previous one.
  virtual void select_mission(std::int32_t mission) = 0;
};

// The section's own records, kept by the desktop across frames.
struct FullReportRequest {
  bool open = false;
  RoundKey round{};
  double opened_at = 0.0;
};
struct ResultsMenuState {
  std::optional<ResultsPageKind> shown{};
  // The leave confirmation of the network rounds panel.
  bool leave_confirmation_open = false;
  double leave_confirmation_at = 0.0;
  FullReportRequest full_report{};
  // The report was closed: its button on the outcome page takes the focus again.
  bool focus_report_button = false;
  std::string seed_text{};
  menu_results_report::ReportPageState report{};
};

[[nodiscard]] std::optional<ResultsPageKind> results_page_kind(const ResultsDesktop& desktop);

// Draws the Results section for one frame.
void results_page(ResultsDesktop& desktop, ResultsMenuState& results, menu::MenuState& menu,
                  menu::MenuFrame& frame, const ui::Rect& page);

// The mission card's title, message and heading.
struct MissionCardTexts {
  std::string title{};
  std::string message{};
  std::string heading{};
};
[[nodiscard]] MissionCardTexts mission_card_texts(const MissionResultFacts& facts);

inline constexpr std::string_view kRetrySaveKey = "menu-results-retry-save";
inline constexpr std::string_view kMissionContinueKey = "menu-results-mission-continue";
inline constexpr std::string_view kMissionBackKey = "menu-results-mission-back";

void mission_results_card(ResultsDesktop& desktop, menu::MenuState& menu, menu::MenuFrame& frame,
                          const ui::Rect& page);

}  // namespace zk::menu_results
