// A small application model for the shell's tests: the screens, the setup draft and the editor stack
// with the rules the shell relies on (home actions only from Home, draft edits only on Setup, at most
// 128 teams and no team id twice, editors pushed from Setup or an editor). A test can also make the
// next step refuse, to see that a refusal leaves the shell as it was.
#pragma once

#include <algorithm>
#include <set>
#include <vector>

#include "zk/shell/app_model.h"

namespace zk::shell::testing {

class FakeAppModel final : public AppModel {
 public:
  FakeAppModel() = default;
  explicit FakeAppModel(AppScreen screen) : screen_(screen) {}

  [[nodiscard]] std::unique_ptr<AppModel> clone() const override {
    return std::make_unique<FakeAppModel>(*this);
  }
  [[nodiscard]] AppScreen screen() const override { return screen_; }
  [[nodiscard]] std::optional<EditorKind> top_editor() const override {
    if (editors_.empty()) return std::nullopt;
    return editors_.back().kind;
  }
  [[nodiscard]] const SetupDraft& setup_draft() const override { return draft_; }

  std::expected<void, AppError> home_action(bool network) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    if (screen_ != AppScreen::Home) return std::unexpected(invalid_transition(screen_, "home action"));
    screen_ = network ? AppScreen::Multiplayer : AppScreen::Setup;
    return {};
  }
  std::expected<void, AppError> app_back() override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    switch (screen_) {
      case AppScreen::Home:
        return std::unexpected(invalid_transition(screen_, "back"));
      case AppScreen::Setup:
      case AppScreen::Multiplayer:
        screen_ = AppScreen::Home;
        break;
      case AppScreen::Editor:
        editors_.pop_back();
        if (editors_.empty()) screen_ = AppScreen::Setup;
        break;
      case AppScreen::Match:
      case AppScreen::Results:
        screen_ = AppScreen::Setup;
        break;
    }
    return {};
  }
  std::expected<void, AppError> edit_setup_draft(const SetupDraft& draft) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    if (screen_ != AppScreen::Setup) return std::unexpected(invalid_transition(screen_, "edit setup draft"));
    if (draft.teams.size() > 128) return std::unexpected(AppError{.kind = AppError::Kind::DraftTooLarge});
    std::set<std::uint64_t> ids;
    for (const TeamEntry& team : draft.teams) {
      if (!ids.insert(team.team_id).second)
        return std::unexpected(AppError{.kind = AppError::Kind::DuplicateTeamId});
    }
    draft_ = draft;
    return {};
  }
  std::expected<void, AppError> open_editor(EditorKind kind) override {
    if (auto refused = take_refusal()) return std::unexpected(*refused);
    if (screen_ != AppScreen::Setup && screen_ != AppScreen::Editor) {
      return std::unexpected(invalid_transition(screen_, "open editor"));
    }
    editors_.push_back({kind, editors_.empty() ? draft_ : editors_.back().draft});
    screen_ = AppScreen::Editor;
    return {};
  }

  // Puts the model on a screen directly, as a match start or the results would.
  void set_screen(AppScreen screen) { screen_ = screen; }
  // The next step refuses with `error`.
  void refuse_next(AppError error) { refusal_ = std::move(error); }
  [[nodiscard]] std::size_t editor_depth() const { return editors_.size(); }

 private:
  struct EditorFrame {
    EditorKind kind;
    SetupDraft draft;
  };
  std::optional<AppError> take_refusal() { return std::exchange(refusal_, std::nullopt); }

  AppScreen screen_ = AppScreen::Home;
  SetupDraft draft_;
  std::vector<EditorFrame> editors_;
  std::optional<AppError> refusal_;
};

}  // namespace zk::shell::testing
