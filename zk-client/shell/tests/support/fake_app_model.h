// The application model for the shell's tests and the desktop tests above it: the real application
// state, with two things a test needs besides: the next step can be made to refuse, to see that a
// refusal leaves the shell as it was, and the screen can be put anywhere directly, as a match start
// or the results would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "zk/shell/app_model.h"

namespace zk::shell::testing {

class FakeAppModel final : public AppModel {
 public:
  FakeAppModel() = default;
  explicit FakeAppModel(AppScreen screen);

  [[nodiscard]] std::unique_ptr<AppModel> clone() const override;
  [[nodiscard]] const app::AppState& state() const override { return state_; }

  std::expected<void, AppError> home_action(bool network) override;
  std::expected<std::optional<SessionId>, AppError> app_back() override;
  std::expected<void, AppError> edit_setup_draft(const SetupDraft& draft) override;
  std::expected<void, AppError> open_editor(EditorKind kind) override;
  std::expected<void, AppError> edit_editor_draft(const SetupDraft& draft) override;
  std::expected<void, AppError> close_editor(bool commit) override;
  std::expected<MatchSession, AppError> start_match(const MatchStartRequest& request) override;
  std::expected<void, AppError> finish_match(SessionId id, std::uint64_t ticks, std::uint64_t outcome,
                                             TeamId winner,
                                             const std::optional<app::RoundObservations>& observations,
                                             const std::optional<app::RoundReport>& report) override;
  std::expected<MatchSession, AppError> continue_round(std::optional<std::uint32_t> seed_override,
                                                       const MatchStartRequest& request) override;
  std::expected<void, AppError> restore_frontend_snapshot(const AppModel& snapshot) override;

  // Puts the model on a screen directly.
  void set_screen(AppScreen screen) { state_.screen = screen; }
  // The next step refuses with `error`, on this model or on any copy of it: a transition that works
  // on a copy meets the refusal there.
  void refuse_next(AppError error);
  [[nodiscard]] std::size_t editor_depth() const { return state_.editors.size(); }

 private:
  std::optional<AppError> take_refusal();

  app::AppState state_;
  std::shared_ptr<std::optional<AppError>> refusal_ = std::make_shared<std::optional<AppError>>();
};

}  // namespace zk::shell::testing
