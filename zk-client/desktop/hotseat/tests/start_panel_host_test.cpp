// The desktop's start panel over the local match flow: its edits land in the flow's settings, the
// rules buttons apply the quick-start scheme to the shell's setup and leave their note with the
// option scheme import, the victories slider is heard, Start goes through the flow, and Start waits
// for the front end's bank library, whose load it starts once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "shell_arrangement.h"
#include "zk/data_source/data_source_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_start.h"
#include "zk/hotseat/start_panel_host.h"
#include "zk/hotseat_panels/start_panel.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::hotseat {
namespace {

struct HostRig {
  std::unique_ptr<shell::DesktopState> desktop =
      shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  LocalMatchFlow flow;
  std::vector<std::uint8_t> sounds;
  HotseatStartPanel panel{flow, [this](std::uint8_t sound) { sounds.push_back(sound); }};
  ui_testkit::UiHarness harness{[this](ui::Ui& root) { panel.draw(*desktop, root); }, {640.0F, 2000.0F}};
};

TEST(HotseatStartPanelHost, TheSliderEditsTheFlowsVictories) {
  HostRig rig;
  rig.flow.state().settings.victories_required = 3;
  rig.harness.frame();
  ASSERT_TRUE(
      rig.harness.act_on_node(ui::Role::Slider, hotseat_panels::kVictoriesLabel, ui::kActionIncrement));
  EXPECT_EQ(rig.flow.state().settings.victories_required, 4);
  // The change is heard: the slider's front-end sound goes to the front end's sound request.
  EXPECT_EQ(rig.sounds, std::vector<std::uint8_t>{hotseat_panels::kVictoriesSound});
}

TEST(HotseatStartPanelHost, WithoutASoundRequestTheSliderStillEdits) {
  auto desktop = shell::DesktopState::new_desktop(std::nullopt, shell::DataFolderDiscovery::none());
  LocalMatchFlow flow;
  flow.state().settings.victories_required = 3;
  HotseatStartPanel panel{flow};
  ui_testkit::UiHarness harness{[&](ui::Ui& root) { panel.draw(*desktop, root); }, {640.0F, 2000.0F}};
  harness.frame();
  ASSERT_TRUE(harness.act_on_node(ui::Role::Slider, hotseat_panels::kVictoriesLabel, ui::kActionIncrement));
  EXPECT_EQ(flow.state().settings.victories_required, 4);
}

TEST(HotseatStartPanelHost, QuickMatchRulesBecomeTheSetupsOptionScheme) {
  HostRig rig;
  shell::ShellState& shell = shell::testing::arrange_shell(*rig.desktop);
  ASSERT_TRUE(shell::open_home_destination(shell, shell::kHomePlay).has_value());
  ASSERT_TRUE(shell::open_local_hotseat_setup(shell).has_value());
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, hotseat_panels::kUseQuickRulesText));
  // The note is the option scheme import's, which the setup's import section shows.
  EXPECT_EQ(rig.desktop->data().option_scheme_caption(),
            hotseat_panels::preview_rules_note(hotseat_panels::kQuickMatchHealth));
  EXPECT_TRUE(rig.desktop->page_fields().status_line.empty());
}

TEST(HotseatStartPanelHost, StartingOffTheSetupPageSaysWhereToGoFirst) {
  HostRig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, hotseat_panels::kStartMatchText));
  EXPECT_EQ(rig.desktop->page_fields().status_line, kStartOffSetupText);
  rig.harness.frame();
  const ui::AccessNode* status = rig.harness.find_node(ui::Role::Label, kStartOffSetupText);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->atomic);
}

// A bank library whose load answers when the test says so.
struct RecordingBanks final : StartBankLibrary {
  int settles = 0;
  int loads = 0;
  bool requested = false;
  bool settled = false;
  void settle(shell::DesktopState&) override { ++settles; }
  bool ready(const shell::DesktopState&) const override { return settled; }
  bool load_requested(const shell::DesktopState&) const override { return requested; }
  void start_load(shell::DesktopState&) override {
    ++loads;
    requested = true;
  }
};

TEST(HotseatStartPanelHost, StartWaitsForTheBankLibraryWhoseLoadItStartsOnce) {
  HostRig rig;
  auto banks = std::make_shared<RecordingBanks>();
  rig.flow.set_bank_library(banks);
  rig.harness.frames(3);
  EXPECT_EQ(banks->loads, 1);
  EXPECT_GE(banks->settles, 3);
  const ui::AccessNode* start = rig.harness.find_node(ui::Role::Button, hotseat_panels::kStartMatchText);
  ASSERT_NE(start, nullptr);
  EXPECT_TRUE(start->disabled);
  banks->settled = true;
  rig.harness.frames(2);
  EXPECT_FALSE(rig.harness.find_node(ui::Role::Button, hotseat_panels::kStartMatchText)->disabled);
  EXPECT_EQ(banks->loads, 1);
}

}  // namespace
}  // namespace zk::hotseat
