// The application model as the shell's transitions use it. The model itself is the application
// library's `AppState`; the shell holds it through this interface, so that its tests can make a step
// refuse, and copies it whole with `clone`.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "zk/app/app_state.h"

namespace zk::shell {

using app::AppError;
using app::AppScreen;
using app::debug_app_error;
using app::EditorKind;
using app::invalid_transition;
using app::MatchSession;
using app::MatchStartRequest;
using app::SessionId;
using app::SetupDraft;
using app::SetupTeamEntry;
using app::TeamId;

// The sentence a page shows for the error.
[[nodiscard]] std::string app_error_text(const AppError& error);

// The result of a transition with its error as the sentence a page shows for it.
template <typename T>
[[nodiscard]] std::expected<T, std::string> app_result_text(std::expected<T, AppError> result) {
  if (!result) return std::unexpected(app_error_text(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

class AppModel {
 public:
  virtual ~AppModel() = default;
  // A deep copy that shares nothing with this model.
  [[nodiscard]] virtual std::unique_ptr<AppModel> clone() const = 0;
  // The whole state, for reading: the active match, the round series and the snapshot a restore
  // copies.
  [[nodiscard]] virtual const app::AppState& state() const = 0;
  [[nodiscard]] const AppScreen& screen() const { return state().screen; }
  [[nodiscard]] const SetupDraft& setup_draft() const { return state().setup; }
  // The editor kind of the top editor frame, none when the stack is empty.
  [[nodiscard]] std::optional<EditorKind> top_editor() const {
    if (state().editors.empty()) return std::nullopt;
    return state().editors.back().kind;
  }

  virtual std::expected<void, AppError> home_action(bool network) = 0;
  // One screen back; Home refuses. Leaving a match or its results gives the ended session.
  virtual std::expected<std::optional<SessionId>, AppError> app_back() = 0;
  virtual std::expected<void, AppError> edit_setup_draft(const SetupDraft& draft) = 0;
  virtual std::expected<void, AppError> open_editor(EditorKind kind) = 0;
  virtual std::expected<void, AppError> edit_editor_draft(const SetupDraft& draft) = 0;
  virtual std::expected<void, AppError> close_editor(bool commit) = 0;
  // The started match, copied.
  virtual std::expected<MatchSession, AppError> start_match(const MatchStartRequest& request) = 0;
  virtual std::expected<void, AppError> finish_match(
      SessionId id, std::uint64_t ticks, std::uint64_t outcome, TeamId winner,
      const std::optional<app::RoundObservations>& observations,
      const std::optional<app::RoundReport>& report) = 0;
  virtual std::expected<MatchSession, AppError> continue_round(std::optional<std::uint32_t> seed_override,
                                                               const MatchStartRequest& request) = 0;
  virtual std::expected<void, AppError> restore_frontend_snapshot(const AppModel& snapshot) = 0;
};

// The production model over `state`.
[[nodiscard]] std::unique_ptr<AppModel> new_app_model(app::AppState state);

// The production model on Home with the empty draft.
[[nodiscard]] std::unique_ptr<AppModel> new_app_model();

}  // namespace zk::shell
