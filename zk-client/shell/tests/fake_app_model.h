// The application model for the shell's tests: the real application state, with two things a test
// needs besides: the next step can be made to refuse, to see that a refusal leaves the shell as it
// was, and the screen can be put anywhere directly, as a match start or the results would.
#pragma once

#include <utility>

#include "zk/shell/app_model.h"

namespace zk::shell::testing {

class FakeAppModel final : public AppModel {
 public:
  FakeAppModel() = default;
  explicit FakeAppModel(AppScreen screen) { state_.screen = screen; }

  [[nodiscard]] std::unique_ptr<AppModel> clone() const override {
    return std::make_unique<FakeAppModel>(*this);
  }
  [[nodiscard]] const app::AppState& state() const override { return state_; }

  std::expected<void, AppError> home_action(bool network) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::home_action(state_, network);
  }
  std::expected<std::optional<SessionId>, AppError> app_back() override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::go_back(state_);
  }
  std::expected<void, AppError> edit_setup_draft(const SetupDraft& draft) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::edit_setup_draft(state_, draft);
  }
  std::expected<void, AppError> open_editor(EditorKind kind) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::open_editor(state_, kind);
  }
  std::expected<void, AppError> edit_editor_draft(const SetupDraft& draft) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::edit_editor_draft(state_, draft);
  }
  std::expected<void, AppError> close_editor(bool commit) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::close_editor(state_, commit);
  }
  std::expected<MatchSession, AppError> start_match(const MatchStartRequest& request) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    auto started = app::start_match(state_, request);
    if (!started) return std::unexpected(started.error());
    return **started;
  }
  std::expected<void, AppError> finish_match(SessionId id, std::uint64_t ticks, std::uint64_t outcome,
                                             TeamId winner,
                                             const std::optional<app::RoundObservations>& observations,
                                             const std::optional<app::RoundReport>& report) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::finish_match(state_, id, ticks, outcome, winner, observations, report);
  }
  std::expected<MatchSession, AppError> continue_round(std::optional<std::uint32_t> seed_override,
                                                       const MatchStartRequest& request) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    auto started = app::continue_round(state_, seed_override, request);
    if (!started) return std::unexpected(started.error());
    return **started;
  }
  std::expected<void, AppError> restore_frontend_snapshot(const AppModel& snapshot) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    return app::restore_frontend_snapshot(state_, snapshot.state());
  }

  // Puts the model on a screen directly.
  void set_screen(AppScreen screen) { state_.screen = screen; }
  // The next step refuses with `error`, on this model or on any copy of it: a transition that works
  // on a copy meets the refusal there.
  void refuse_next(AppError error) { *refusal_ = std::move(error); }
  [[nodiscard]] std::size_t editor_depth() const { return state_.editors.size(); }

 private:
  std::optional<AppError> take_refusal() { return std::exchange(*refusal_, std::nullopt); }

  app::AppState state_;
  std::shared_ptr<std::optional<AppError>> refusal_ = std::make_shared<std::optional<AppError>>();
};

}  // namespace zk::shell::testing
