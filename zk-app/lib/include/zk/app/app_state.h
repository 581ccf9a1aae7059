// The UI-free model of one application session: the screen, the setup being prepared, the editors
// opened from it, the active match and its round series. It is plain data with value semantics;
// pages and the shell change it only through the transitions below, each of which either succeeds
// completely or returns an `AppError` and leaves the state as it was (a refused seed check also
// records its issue, so that the setup page can point at the seed).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/app/round_series.h"

namespace zk::app {

struct EditorFrame {
  SetupDraft draft;
  EditorKind kind = EditorKind::Teams;
  friend bool operator==(const EditorFrame&, const EditorFrame&) = default;
};

// Invariants: `screen` is Editor(k) exactly while `editors` is not empty and k is the top frame's
// kind; Match(id) and Results(id) only with an active session whose id is id; `next_session_id`
// only grows; every team list holds at most 128 entries with distinct ids.
struct AppState {
  SetupDraft setup;
  // 20 ms ticks of the last finished match.
  std::optional<std::uint64_t> last_match_ticks;
  std::optional<MatchSession> session;
  std::optional<RoundSeries> series;
  // The top frame is the last one.
  std::vector<EditorFrame> editors;
  // The issue of the most recent refused start or continuation.
  std::optional<ValidationIssue> last_issue;
  AppScreen screen;
  std::uint64_t next_session_id = 1;
  AppField focus = AppField::home(SessionKind::LocalHotseat);
  friend bool operator==(const AppState&, const AppState&) = default;
};

inline constexpr std::string_view kResolvedSeedDiffers = "Resolved seed differs from the requested seed.";

// More than 128 teams, or the first id that occurs twice.
[[nodiscard]] std::expected<void, AppError> check_team_list(const std::vector<SetupTeamEntry>& teams);

// A state on Home with `draft` as its setup.
[[nodiscard]] std::expected<AppState, AppError> new_app_state(SetupDraft draft);

// From Home: the network destination goes to Multiplayer, the local one to Setup.
[[nodiscard]] std::expected<void, AppError> home_action(AppState& state, bool to_multiplayer);

// Replaces the setup draft, on Setup only.
[[nodiscard]] std::expected<void, AppError> edit_setup_draft(AppState& state, SetupDraft draft);

// From Setup any editor; from the team editor only the sound-bank editor, stacked on it.
[[nodiscard]] std::expected<void, AppError> open_editor(AppState& state, EditorKind kind);

// Replaces the top editor frame's draft; the team list is checked before the stack.
[[nodiscard]] std::expected<void, AppError> edit_editor_draft(AppState& state, SetupDraft draft);

// Pops the top frame; with `commit` its draft goes to the frame below or to the setup draft.
[[nodiscard]] std::expected<void, AppError> close_editor(AppState& state, bool commit);
[[nodiscard]] std::expected<void, AppError> apply_editor(AppState& state);

// From Setup: a new session and a new round series; the screen becomes Match.
[[nodiscard]] std::expected<const MatchSession*, AppError> start_match(AppState& state,
                                                                       const MatchStartRequest& request);

// From Match(id): checks the finished round against the series and retains it with its outcome,
// observations and report; the screen becomes Results(id). Nothing changes on a refusal.
[[nodiscard]] std::expected<void, AppError> finish_match(AppState& state, SessionId id, std::uint64_t ticks,
                                                         std::uint64_t outcome, TeamId winner,
                                                         const std::optional<RoundObservations>& observations,
                                                         const std::optional<RoundReport>& report);

// From Results: the next round of the same series; the screen becomes Match.
[[nodiscard]] std::expected<const MatchSession*, AppError> continue_round(
    AppState& state, std::optional<std::uint32_t> seed_override, const MatchStartRequest& request);

// One screen back from every screen but Home; leaving a match or its results gives the session
// that was ended.
[[nodiscard]] std::expected<std::optional<SessionId>, AppError> go_back(AppState& state);

// From Setup without a session, to a snapshot on Home without one; session ids handed out before
// are never reused.
[[nodiscard]] std::expected<void, AppError> restore_frontend_snapshot(AppState& state,
                                                                      const AppState& snapshot);

}  // namespace zk::app
