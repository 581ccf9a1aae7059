// The production application model: the application library's state behind the shell's interface.
#include "zk/shell/app_model.h"

#include "zk/base/crash.h"

namespace zk::shell {
namespace {

// Passes each shell request on to a free function of the application library, with `state_` as the
// one piece of data they all work on. Refusals travel back unchanged as the `AppError` of the
// returned `expected`. The shell reads through the const `state()` and changes things only through
// the other calls. `clone()` and `restore_frontend_snapshot()` belong together: a clone taken
// earlier can later be handed back as the snapshot.
class AppStateModel final : public AppModel {
 public:
  explicit AppStateModel(app::AppState state) : state_(std::move(state)) {}

  [[nodiscard]] std::unique_ptr<AppModel> clone() const override {
    // `state_` is copied here, not moved, so this model keeps its own state and later calls on
    // either model work on separate `AppState` objects.
    return std::make_unique<AppStateModel>(state_);
  }
  [[nodiscard]] const app::AppState& state() const override { return state_; }

  std::expected<void, AppError> home_action(bool network) override {
    return app::home_action(state_, network);
  }
  std::expected<std::optional<SessionId>, AppError> app_back() override { return app::go_back(state_); }
  std::expected<void, AppError> edit_setup_draft(const SetupDraft& draft) override {
    return app::edit_setup_draft(state_, draft);
  }
  std::expected<void, AppError> open_editor(EditorKind kind) override {
    return app::open_editor(state_, kind);
  }
  std::expected<void, AppError> edit_editor_draft(const SetupDraft& draft) override {
    return app::edit_editor_draft(state_, draft);
  }
  std::expected<void, AppError> close_editor(bool commit) override {
    return app::close_editor(state_, commit);
  }
  std::expected<MatchSession, AppError> start_match(const MatchStartRequest& request) override {
    auto started = app::start_match(state_, request);
    if (!started) return std::unexpected(std::move(started.error()));
    // The first star opens the `expected`, the second reaches the session it points to. The caller
    // receives a `MatchSession` by value, so changing it does not change `state_`.
    return **started;
  }
  std::expected<void, AppError> finish_match(SessionId id, std::uint64_t ticks, std::uint64_t outcome,
                                             TeamId winner,
                                             const std::optional<app::RoundObservations>& observations,
                                             const std::optional<app::RoundReport>& report) override {
    return app::finish_match(state_, id, ticks, outcome, winner, observations, report);
  }
  std::expected<MatchSession, AppError> continue_round(std::optional<std::uint32_t> seed_override,
                                                       const MatchStartRequest& request) override {
    auto started = app::continue_round(state_, seed_override, request);
    if (!started) return std::unexpected(std::move(started.error()));
    return **started;
  }
  std::expected<void, AppError> restore_frontend_snapshot(const AppModel& snapshot) override {
    // The snapshot is read through the interface's `state()` alone, so it need not be an
    // `AppStateModel`.
    return app::restore_frontend_snapshot(state_, snapshot.state());
  }

 private:
  app::AppState state_;
};

}  // namespace

std::string app_error_text(const AppError& error) {
  return app::display_app_error(error);
}

std::unique_ptr<AppModel> new_app_model(app::AppState state) {
  return std::make_unique<AppStateModel>(std::move(state));
}

std::unique_ptr<AppModel> new_app_model() {
  auto state = app::new_app_state({});
  // The empty draft has no teams to refuse.
  ZK_CHECK(state.has_value(), "empty draft is valid");
  // Moving out of the `expected` is valid only after the check above.
  return new_app_model(std::move(*state));
}

}  // namespace zk::shell
