// The match preparation modal over the desktop's pages: its stage texts, the cancel button with the
// initial focus, Escape and a click outside the card, and the single cancellation of one
// preparation.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "shell_arrangement.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/match_preparation.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui_testkit/harness.h"

namespace zk::shell {
namespace {

struct ModalRig {
  std::unique_ptr<DesktopState> desktop =
      DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  MatchPreparation preparation;
  ui_testkit::UiHarness harness{nullptr, ui::Vec2{1280.0F, 800.0F}};
  ModalRig() {
    desktop->set_modern_menu(false);
    desktop->begin_match_preparation(preparation);
    harness.set_app(desktop.get());
  }
};

TEST(MatchPreparationModal, ShowsTheStageAndFocusesTheCancelButton) {
  EXPECT_EQ(preparation_stage_text(0), "Checking match resources\u2026");
  EXPECT_EQ(preparation_stage_text(1), "Preparing the landscape and teams\u2026");
  EXPECT_EQ(preparation_stage_text(2), "Preparing match graphics\u2026");
  EXPECT_EQ(preparation_stage_text(200), "Preparing match graphics\u2026");
  ModalRig rig;
  rig.preparation.stage->store(kStagePreparingLandscape);
  rig.harness.frames(2);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label, "Preparing the landscape and teams\u2026"), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::Label,
                                  "Your previous selections are retained until the match is ready."),
            nullptr);
  EXPECT_EQ(ui::focused_widget(rig.harness.context()),
            rig.harness.find_node_id(ui::Role::Button, "Cancel match preparation"));
  EXPECT_EQ(rig.desktop->reset_match_engine(), std::unexpected(std::string(kReplaceEngineRefusal)));
}

TEST(MatchPreparationModal, EscapeCancelsThePreparationOnce) {
  ModalRig rig;
  rig.harness.frame();
  rig.harness.key(ui::Key::Escape);
  rig.harness.frame();
  EXPECT_TRUE(rig.preparation.cancel->load());
  EXPECT_EQ(rig.desktop->match_status(), "Match preparation cancelled. Previous selections are retained.");
  // The worker has not ended the preparation yet: a second Escape says nothing new.
  rig.desktop->set_match_status("Preparing.");
  rig.harness.key(ui::Key::Escape);
  rig.harness.frame();
  EXPECT_EQ(rig.desktop->match_status(), "Preparing.");
  // Once cancelled the modal draws nothing more.
  EXPECT_EQ(rig.harness.find_node(ui::Role::Button, "Cancel match preparation"), nullptr);
}

TEST(MatchPreparationModal, AClickOutsideTheCardCancelsFromTheSecondFrameOn) {
  ModalRig rig;
  // The first frame in which the modal shows: a click outside does not cancel.
  rig.harness.click_at({20.0F, 20.0F});
  rig.harness.frame();
  EXPECT_FALSE(rig.preparation.cancel->load());
  // The card settles on its content in the next frame; a click inside it does not cancel either.
  rig.harness.frames(2);
  const ui::AccessNode* label = rig.harness.find_node(
      ui::Role::Label, "Your previous selections are retained until the match is ready.");
  ASSERT_TRUE(label != nullptr && label->bounds);
  rig.harness.click_at(
      {static_cast<float>((*label->bounds)[0]) + 2.0F, static_cast<float>((*label->bounds)[1]) + 2.0F});
  rig.harness.frame();
  EXPECT_FALSE(rig.preparation.cancel->load());
  rig.harness.click_at({20.0F, 20.0F});
  rig.harness.frame();
  EXPECT_TRUE(rig.preparation.cancel->load());
  EXPECT_EQ(rig.desktop->match_status(), kPreparationCancelled);
}

TEST(MatchPreparationModal, TheButtonCancels) {
  ModalRig rig;
  rig.harness.frame();
  ASSERT_TRUE(rig.harness.click_node(ui::Role::Button, "Cancel match preparation"));
  EXPECT_TRUE(rig.preparation.cancel->load());
  rig.desktop->end_match_preparation();
  EXPECT_TRUE(rig.desktop->reset_match_engine().has_value());
}

TEST(MatchPreparationModal, BackDuringAPreparationCancelsItAndKeepsThePage) {
  ModalRig rig;
  shell::testing::arrange_shell(*rig.desktop).page = ShellPage::Play;
  ASSERT_TRUE(rig.desktop->open_local_setup_page().has_value());
  rig.desktop->request_leave_page();
  EXPECT_TRUE(rig.preparation.cancel->load());
  EXPECT_EQ(rig.desktop->page(), ShellPage::Setup);
  EXPECT_EQ(rig.desktop->page_fields().setup_start_status,
            "Match preparation cancelled. Previous selections are retained.");
  // Once the worker has ended it, Back leaves the setup.
  rig.desktop->end_match_preparation();
  rig.desktop->request_leave_page();
  EXPECT_EQ(rig.desktop->page(), ShellPage::Play);
  EXPECT_TRUE(rig.desktop->page_fields().focus.play_setup);
}

}  // namespace
}  // namespace zk::shell
