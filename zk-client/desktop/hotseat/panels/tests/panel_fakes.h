// Shared by the panels' tests: a match runtime double that records the gameplay actions it is given
// and answers the HUD record, the control view and the classic shortcut the test sets, and a desktop
// on the Match page with it installed as the running match.
//
// Test doubles declared here: `RecordingRuntime` (the running match) and `RecordingPanelServices`
// (the in-match menu, the controls editor and the audio notices that the panels reach through it).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell_arrangement.h"
#include "zk/base/text_error.h"
#include "zk/hotseat_panels/hotseat_panels.h"
#include "zk/runtime/classic_shortcuts.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/turn_hud.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::hotseat_panels::test {

class RecordingRuntime final : public runtime::MatchRuntime {
 public:
  [[nodiscard]] std::expected<void, base::TextError> submit_gameplay_action(
      const runtime::GameplayAction& action) override {
    actions.push_back(action);
    if (refusal) return std::unexpected(base::TextError(*refusal));
    return {};
  }
  [[nodiscard]] std::optional<runtime::LocalControlView> local_control_view() const override { return view; }
  [[nodiscard]] std::shared_ptr<const runtime::ClassicShortcutState> classic_shortcut_state() const override {
    return std::make_shared<runtime::ClassicShortcutState>(runtime::ClassicShortcutState{next_tumbet_ready});
  }
  // The weapon palette reads the runtime's own record of the turn.
  [[nodiscard]] std::shared_ptr<const runtime::TurnHud> hud_snapshot() const override {
    return hud ? std::make_shared<runtime::TurnHud>(*hud) : nullptr;
  }
  void present_frame(ui::Ui&) override { ++presented; }
  [[nodiscard]] std::expected<void, base::TextError> submit_control_input(
      const runtime::ControlInput& input) override {
    control_inputs.push_back(input);
    return {};
  }
  std::vector<runtime::ControlInput> control_inputs;

  std::vector<runtime::GameplayAction> actions;
  std::optional<std::string> refusal;
  std::optional<runtime::LocalControlView> view = runtime::LocalControlView{50, 3, 0};
  bool next_tumbet_ready = true;
  std::optional<runtime::TurnHud> hud;
  int presented = 0;
};

class RecordingPanelServices final : public InMatchPanelServices {
 public:
  void modern_match_menu(shell::DesktopState&, ui::Ui&, std::span<const runtime::HudTeamRow> teams,
                         bool finished) override {
    ++menus;
    menu_teams = teams.size();
    menu_finished = finished;
  }
  void game_controls_editor(shell::DesktopState&, ui::Ui&) override { ++editors; }
  [[nodiscard]] std::optional<BankSpeechNotice> last_bank_speech(const shell::DesktopState&) const override {
    return speech;
  }
  int menus = 0;
  std::size_t menu_teams = 0;
  bool menu_finished = false;
  int editors = 0;
  std::optional<BankSpeechNotice> speech;
};

// A new desktop on the Match page with the recording runtime as its running match.
struct MatchDesktop {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  RecordingRuntime* runtime = nullptr;

  MatchDesktop() {
    auto owned = std::make_unique<RecordingRuntime>();
    runtime = owned.get();
    // The shell's own transitions take the desktop from Home to a started session on the Match page.
    shell::ShellState& shell = shell::testing::arrange_shell(*desktop);
    EXPECT_TRUE(shell::open_home_destination(shell, shell::kHomePlay).has_value());
    EXPECT_TRUE(shell::open_local_hotseat_setup(shell).has_value());
    app::SetupDraft draft = shell.app->setup_draft();
    draft.teams = {app::SetupTeamEntry{std::nullopt, app::TeamId{0x1000}},
                   app::SetupTeamEntry{std::nullopt, app::TeamId{0x1001}}};
    EXPECT_TRUE(shell.app->edit_setup_draft(draft).has_value());
    const auto session =
        shell::start_setup_match(shell, app::MatchStartRequest{.token = 0, .seed = 7, .start_flag = 0});
    EXPECT_TRUE(session.has_value());
    desktop->begin_match(std::move(owned), 1);
    shell::testing::arrange_match_fields(*desktop).running_match.emplace();
  }
};

// A HUD record of two teams with an active tumbet of the first.
inline runtime::TurnHud two_team_hud() {
  runtime::TurnHud hud;
  hud.team_rows = {{"Red Hats", 0x1000, 300}, {"Blue Caps", 0x1001, 250}};
  hud.active_tumbet = runtime::HudActiveTumbet{"Nibbles", 0x1000, 100};
  return hud;
}

}  // namespace zk::hotseat_panels::test
