// Escape on the setup page in its layers: terrain edits, the options window, then the leave past the
// play page.
#include "zk/setup_modern/setup_escape.h"

#include <gtest/gtest.h>

#include "setup_rig.h"

namespace zk::setup_modern {
namespace {

// Presses Escape on the setup page through setup_page_escape and checks which layer each press
// removes. The fixture holds the shell, the escape fields and the terrain flag, and desktop()
// wraps them anew for each press, so a press sees what the one before it left. The callbacks clear
// the terrain flag or count a leave and take the shell one page back.
class SetupEscapeTest : public ::testing::Test {
 protected:
  SetupEscapeDesktop desktop() {
    return SetupEscapeDesktop{
        .fields = &fields,
        .shell = &shell,
        .unsaved_terrain_edits = terrain_edits,
        .original_setup_page = original_page,
        .discard_terrain_edits = [this] { terrain_edits = false; },
        .leave_current_page =
            [this] {
              ++leaves;
              // One call goes back a single page, so getting from Setup past the play page to Home
              // takes the two leaves counted below.
              ASSERT_TRUE(shell::shell_back(shell).has_value());
            },
    };
  }

  shell::ShellState shell = testing::shell_on_setup();
  SetupEscapeFields fields;
  bool terrain_edits = false;
  bool original_page = true;
  int leaves = 0;
};

TEST_F(SetupEscapeTest, TerrainEditsThenTheOptionsWindowThenTheLeave) {
  terrain_edits = true;
  fields.more_options_open = true;
  // The second control opened the window, so closing it must ask for focus at index 1 of
  // opener_focus_requests.
  fields.more_options_opener = kOpenedBySecondControl;
  fields.notice_from_status = {true, true};
  fields.pending_team_request = true;

  EXPECT_TRUE(setup_page_escape(desktop()));
  EXPECT_FALSE(terrain_edits) << "the first Escape discards the terrain edits";
  EXPECT_TRUE(fields.more_options_open);
  EXPECT_EQ(shell.page, shell::ShellPage::Setup);

  EXPECT_TRUE(setup_page_escape(desktop()));
  EXPECT_FALSE(fields.more_options_open) << "the second closes the options window";
  EXPECT_EQ(fields.opener_focus_requests, (std::array<bool, 2>{false, true}));
  EXPECT_EQ(shell.page, shell::ShellPage::Setup);

  EXPECT_TRUE(setup_page_escape(desktop()));
  EXPECT_EQ(leaves, 2) << "the third leaves, past the play page";
  EXPECT_EQ(shell.page, shell::ShellPage::Home);
  EXPECT_EQ(fields.notice_from_status, (std::array<bool, 2>{false, false}));
  EXPECT_FALSE(fields.pending_team_request);
}

TEST_F(SetupEscapeTest, WithoutTheOriginalSetupPageOnlyTheFreshLandscapeRequestGoes) {
  original_page = false;
  fields.fresh_landscape_requested = true;
  // The request is dropped although the press is reported as not handled.
  EXPECT_FALSE(setup_page_escape(desktop()));
  EXPECT_FALSE(fields.fresh_landscape_requested);
  EXPECT_EQ(leaves, 0);
}

TEST_F(SetupEscapeTest, OffTheSetupPageEscapeIsNotHandled) {
  // Moves off the setup page first, so the terrain edits set next must survive the press.
  ASSERT_TRUE(shell::shell_back(shell).has_value());
  terrain_edits = true;
  EXPECT_FALSE(setup_page_escape(desktop()));
  EXPECT_TRUE(terrain_edits);
}

}  // namespace
}  // namespace zk::setup_modern
