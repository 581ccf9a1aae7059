// A desktop for the Results section's tests: the report's double with a finished round of the
// fixture series, its results flags and references, a mission result, the network rounds panel's
// facts, and the continuation, mission and network calls recorded rather than carried out.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report_test_desktop.h"
#include "zk/menu_results/network_rounds_page.h"
#include "zk/menu_results/results_page.h"

namespace zk::menu_results::testing {

// A new instance stands for a round just finished and won, with nothing blocking the page, so a
// test sets only what differs. The getters read the public fields on each call, and a change is
// seen at the next frame.
class FakeResultsDesktop : public menu_results_report::testing::FakeReportDesktopOf<ResultsDesktop> {
 public:
  // Winner 11 has to be the id of a team in the fixture rows, otherwise the page cannot name the
  // winner and shows "Victory!" instead.
  FakeResultsDesktop() {
    series = menu_results_report::testing::three_round_series();
    running = true;
    outcome.kind = kOutcomeWinner;
    outcome.winner = 11;
    outcome.text = "The Reds held the island.";
    outcome.rows = menu_results_report::testing::fixture_teams();
  }
  [[nodiscard]] std::uint8_t shell_page() const override { return page; }
  [[nodiscard]] bool results_blocked() const override { return blocked; }
  // Both this and network_rounds() follow the one optional, so the lobby flag and the panel's
  // facts cannot disagree.
  [[nodiscard]] bool between_rounds_lobby() const override { return rounds.has_value(); }
  [[nodiscard]] OnlineSessionState online_session() const override { return session; }
  [[nodiscard]] std::optional<RoundKey> round_references() const override { return references; }
  [[nodiscard]] const RoundOutcomeRecord* round_outcome() const override {
    return has_outcome ? &outcome : nullptr;
  }
  [[nodiscard]] std::uint64_t finished_round_identity() const override { return identity; }
  // Reading clears the flag: the first call returns true and later ones false until a test sets it
  // again.
  [[nodiscard]] bool take_new_results() override { return std::exchange(new_results, false); }
  [[nodiscard]] bool local_engine_available() const override { return engine; }
  [[nodiscard]] bool save_or_resource_job_running() const override { return job; }
  [[nodiscard]] std::uint32_t battle_seed() const override { return 1003; }
  [[nodiscard]] std::string_view results_status_text() const override { return status; }
  // The request is only stored and never answered, so it stays outstanding until a test settles it
  // by hand.
  void continue_network_series(const ui::UiContext&,
                               const results_controls::ContinuationRequest& request) override {
    requests.push_back(request);
  }
  [[nodiscard]] const NetworkRoundsFacts* network_rounds() const override {
    return rounds ? &*rounds : nullptr;
  }
  [[nodiscard]] std::string& network_chat_text() override { return chat_text; }
  // Each network call is recorded in `network_calls` in the order made.
  void send_lobby_command(const RoundsLobbyCommand& command) override {
    commands.push_back(command);
    // One name is recorded for each command, with start checked before chat. A command with
    // neither is recorded as "ready".
    network_calls.push_back(command.start ? "start" : command.send_chat ? "chat" : "ready");
  }
  [[nodiscard]] std::optional<std::string> apply_room_host_actions() override {
    // The call is recorded before the answer is given, so a refused attempt appears in the list
    // too.
    network_calls.push_back("apply");
    return apply_refusal;
  }
  void set_network_status(std::string text) override {
    network_calls.push_back("status");
    // Without network rounds the text is dropped, but the call has still been recorded.
    if (rounds) rounds->status_message = std::move(text);
  }
  void save_shared_replay() override { network_calls.push_back("replay"); }
  void cancel_online_attempt() override { network_calls.push_back("leave"); }
  [[nodiscard]] const MissionResultFacts* mission_result() const override {
    return mission ? &*mission : nullptr;
  }
  // The save is left in progress; a test that needs it to end sets the save state and the running
  // flag itself. The call is counted even when there is no mission.
  void retry_mission_progress_save() override {
    ++retries;
    if (mission) {
      mission->save = ProgressSave::Saving;
      mission->retryable_failure = false;
      mission->save_message.clear();
      mission->save_job_running = true;
    }
  }
  void leave_mission_results() override { ++leaves; }
  [[nodiscard]] std::int32_t selected_mission() const override { return selected; }
  // Selecting the mission that is already selected also counts, which lets a test notice a
  // needless call.
  void select_mission(std::int32_t m) override {
    selected = m;
    ++selections;
  }

  std::uint8_t page = kShellResultsPage;
  bool blocked = false;
  OnlineSessionState session = OnlineSessionState::None;
  std::optional<RoundKey> references = RoundKey{77, 3};
  RoundOutcomeRecord outcome{};
  bool has_outcome = true;
  // Matches the number of the last round in the three-round series. With another value the full
  // report has no statistics to show.
  std::uint64_t identity = 3;
  bool new_results = true;
  bool engine = true;
  bool job = false;
  std::string status{};
  std::vector<results_controls::ContinuationRequest> requests{};
  std::optional<MissionResultFacts> mission{};
  int retries = 0;
  int leaves = 0;
  std::int32_t selected = 1;
  int selections = 0;
  std::optional<NetworkRoundsFacts> rounds{};
  std::string chat_text{};
  std::vector<RoundsLobbyCommand> commands{};
  std::vector<std::string> network_calls{};
  std::optional<std::string> apply_refusal{};
};

}  // namespace zk::menu_results::testing
