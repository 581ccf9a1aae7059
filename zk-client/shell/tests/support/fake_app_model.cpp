// The refusing application model of the shell's tests, over the real application state.
#include "fake_app_model.h"

#include <utility>

namespace zk::shell::testing {

// Stands in for the application model by running the real app functions on a state of its own.
// Each step first takes a pending refusal and, if there is one, returns it before the state is
// touched; otherwise the app function decides, so its own errors come through as well.
FakeAppModel::FakeAppModel(AppScreen screen) {
  state_.screen = screen;
}

std::unique_ptr<AppModel> FakeAppModel::clone() const {
  // The copy gets its own state_ but shares the refusal slot, since copying the shared pointer
  // does not copy what it points to.
  return std::make_unique<FakeAppModel>(*this);
}

std::expected<void, AppError> FakeAppModel::home_action(bool network) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::home_action(state_, network);
}

std::expected<std::optional<SessionId>, AppError> FakeAppModel::app_back() {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::go_back(state_);
}

std::expected<void, AppError> FakeAppModel::edit_setup_draft(const SetupDraft& draft) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::edit_setup_draft(state_, draft);
}

std::expected<void, AppError> FakeAppModel::open_editor(EditorKind kind) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::open_editor(state_, kind);
}

std::expected<void, AppError> FakeAppModel::edit_editor_draft(const SetupDraft& draft) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::edit_editor_draft(state_, draft);
}

std::expected<void, AppError> FakeAppModel::close_editor(bool commit) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::close_editor(state_, commit);
}

std::expected<MatchSession, AppError> FakeAppModel::start_match(const MatchStartRequest& request) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  auto started = app::start_match(state_, request);
  if (!started) return std::unexpected(started.error());
  // The first star opens the expected and the second what it refers to, so the caller gets a
  // session by value that does not follow later changes to state_.
  return **started;
}

std::expected<void, AppError> FakeAppModel::finish_match(
    SessionId id, std::uint64_t ticks, std::uint64_t outcome, TeamId winner,
    const std::optional<app::RoundObservations>& observations,
    const std::optional<app::RoundReport>& report) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  return app::finish_match(state_, id, ticks, outcome, winner, observations, report);
}

std::expected<MatchSession, AppError> FakeAppModel::continue_round(std::optional<std::uint32_t> seed_override,
                                                                   const MatchStartRequest& request) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  auto started = app::continue_round(state_, seed_override, request);
  if (!started) return std::unexpected(started.error());
  return **started;
}

std::expected<void, AppError> FakeAppModel::restore_frontend_snapshot(const AppModel& snapshot) {
  if (auto refused = take_refusal()) return std::unexpected(*refused);
  // Just the snapshot's state is read, through the interface, so any AppModel can serve as the
  // snapshot.
  return app::restore_frontend_snapshot(state_, snapshot.state());
}

// Writes into the shared slot and leaves the pointer alone, which keeps the copies connected.
// There is one slot: a second call before any step replaces the first error.
void FakeAppModel::refuse_next(AppError error) {
  *refusal_ = std::move(error);
}

std::optional<AppError> FakeAppModel::take_refusal() {
  // Emptying the slot while reading it makes a refusal count once: after refuse_next, the first
  // open_editor returns the error and the second reaches app::open_editor.
  return std::exchange(*refusal_, std::nullopt);
}

}  // namespace zk::shell::testing
