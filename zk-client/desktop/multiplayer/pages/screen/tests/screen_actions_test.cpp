// The multiplayer screen's parts drawn on their own: a tab, the Options tab and the rename modal
// each read the network record, leave it as it was and return their changes in the order they made
// them; applied in that order by the owner they do what the screen did.
#include "zk/multiplayer_screen/screen_actions.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "listed_game.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_screen/multiplayer_modals.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using multiplayer::MultiplayerState;
using ui::Role;

// One part of the screen drawn alone; every frame's changes are kept, none applied.
struct PartPage {
  // The parts read this record through the desk, so what a test sets here shows in the next frame.
  MultiplayerState state = multiplayer::new_multiplayer_state();
  // One log shared by the callbacks, so it shows their order as well as whether they ran.
  std::vector<std::string> calls;
  // The draft as it stood when the save ran, which lets a test tell what came before the save from
  // what came after.
  std::optional<std::pair<std::string, std::string>> saved_servers;
  MultiplayerScreenDesk desk{
      .state = state,
      .save_settings = [this](std::string_view name, std::uint8_t) -> std::optional<std::string> {
        calls.push_back(fmt_call("save", name));
        return std::nullopt;
      },
      .host_game = [this](bool) -> std::optional<std::string> {
        calls.emplace_back("host");
        return std::nullopt;
      },
      .verify_replay = [this] { calls.emplace_back("verify"); },
      .join_address = [this](std::string_view address) -> std::optional<std::string> {
        calls.push_back(fmt_call("join", address));
        // The join always answers with a failure sentence, so a test can follow where that
        // sentence ends up.
        return std::string("The host is not answering.");
      },
      .save_servers =
          [this] {
            calls.emplace_back("save servers");
            saved_servers = state.drafts.servers_draft;
          }};
  // Each test sets this before its first frame; calling an empty std::function throws.
  std::function<ScreenActions(ui::Ui&)> draw;
  // Replaced by every frame, so it holds the changes of the latest frame alone.
  ScreenActions actions;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) { actions = draw(ui); }, ui::Vec2{800.0F, 600.0F}};

  PartPage() {
    state.lobby_service_text = "no lobby service";
    state.relay_server_text = "relay.example:8890";
    // Marks the refresh as already done.
    state.lobby_refresh_requested = true;
    state.player_name = "Ann";
    state.local_ip_text = "10.0.0.7";
    // A marker: as long as the status reads "before", nothing has written to it.
    state.status_text = "before";
  }
  static std::string fmt_call(std::string_view what, std::string_view with) {
    return std::string(what) + " " + std::string(with);
  }
  // Plays the owner's part outside the frame, handing over the latest frame's changes together
  // with the record and the desk they act on.
  void apply() { apply_screen_actions(desk, state, harness.context(), actions); }
  // Presses the buttons in one frame, in the order given.
  void press(std::initializer_list<std::string_view> names) {
    // The ids come from the tree already drawn, so a frame must have been run first. The clicks
    // are queued and then met by a single frame, which is why the resulting changes follow the
    // order in which the part handles its buttons and not the order of the names.
    for (const std::string_view name : names) {
      const std::optional<ui::WidgetId> id = harness.find_node_id(Role::Button, name);
      ASSERT_TRUE(id) << name;
      harness.push(ui::InputEvent::accessibility_action(*id, ui::kActionClick));
    }
    (void)harness.frame();
  }
};

TEST(ScreenActions, ATabChoosesAGameAndJoinsItInOneFrameWithoutTouchingTheRecord) {
  PartPage page;
  page.state.multiplayer_tab = multiplayer::kInternetTab;
  page.state.lobby_listing = {testing::listed_game("g1", "Friday"), testing::listed_game("g2", "Sunday")};
  page.draw = [&page](ui::Ui& ui) {
    return multiplayer_tab_page(page.desk, page.state.drafts, ui, {0.0F, 0.0F});
  };
  (void)page.harness.frame();
  // A frame without input asks for no change.
  EXPECT_TRUE(page.actions.empty());
  // The Join button follows the row chosen before it in the same frame.
  page.press({"Sunday (2/6)", "Join A Game"});
  ASSERT_EQ(page.actions.size(), 3U);
  ASSERT_TRUE(std::holds_alternative<ChooseListedGame>(page.actions[0]));
  // Rows count from zero, so 1 is the second listed game, Sunday.
  EXPECT_EQ(std::get<ChooseListedGame>(page.actions[0]).row, 1U);
  EXPECT_TRUE(std::holds_alternative<SavePlayerFields>(page.actions[1]));
  ASSERT_TRUE(std::holds_alternative<JoinListedGame>(page.actions[2]));
  // The join carries the id of the row chosen in this same frame, although the record's selection
  // is still empty. Reading the selection from the record would have found no game to join.
  EXPECT_EQ(std::get<JoinListedGame>(page.actions[2]).id, "g2");
  // From here to the empty call log the checks show that drawing and pressing left the record and
  // the desk alone.
  EXPECT_EQ(page.state.selected_game, std::nullopt);
  EXPECT_FALSE(page.state.multiplayer_job.has_value());
  EXPECT_EQ(page.state.status_text, "before");
  EXPECT_TRUE(page.calls.empty());

  page.apply();
  EXPECT_EQ(page.state.selected_game, std::optional<std::size_t>(1));
  ASSERT_TRUE(page.state.multiplayer_job.has_value());
  // The join begins by looking the game up in a job, so applying it does not connect at once.
  EXPECT_TRUE(std::holds_alternative<multiplayer::FindJoinJob>(*page.state.multiplayer_job));
  EXPECT_EQ(page.state.status_text, multiplayer_tick::kContactingGameText);
}

TEST(ScreenActions, TheOptionsTabsReactionsComeInTheirTurnAndRunOnlyWhenApplied) {
  PartPage page;
  page.state.multiplayer_tab = multiplayer::kOptionsTab;
  // Replaces the fixture's placeholder, so the copied draft can be checked against a distinct
  // address.
  page.state.lobby_service_text = "lobby.example:9980";
  page.draw = [&page](ui::Ui& ui) {
    return multiplayer_tab_page(page.desk, page.state.drafts, ui, {0.0F, 0.0F});
  };
  (void)page.harness.frame();
  // The first visit opens the servers draft, the one part of the record the tab edits itself.
  const std::pair<std::string, std::string> in_use{"lobby.example:9980", "relay.example:8890"};
  EXPECT_EQ(page.state.drafts.servers_draft, in_use);
  // Pressed in the reverse of the expected order: the changes still come out as verify, defaults,
  // save.
  page.press({"Save", "Use defaults", "Verify replay"});
  ASSERT_EQ(page.actions.size(), 3U);
  EXPECT_TRUE(std::holds_alternative<VerifyReplay>(page.actions[0]));
  EXPECT_TRUE(std::holds_alternative<UseDefaultServers>(page.actions[1]));
  EXPECT_TRUE(std::holds_alternative<SaveServers>(page.actions[2]));
  // Use defaults is so far just a request, so the draft still holds the servers in use.
  EXPECT_EQ(page.state.drafts.servers_draft, in_use);
  EXPECT_TRUE(page.calls.empty());

  page.apply();
  // Two entries for three changes, since taking the defaults edits the draft and calls nothing on
  // the desk.
  EXPECT_EQ(page.calls, (std::vector<std::string>{"verify", "save servers"}));
  // The defaults were in the draft before it was saved.
  const multiplayer::DefaultServers defaults = multiplayer::default_relay_servers();
  ASSERT_TRUE(page.saved_servers.has_value());
  // Had the save run before the defaults were applied, the copy would hold the lobby.example
  // address instead.
  EXPECT_EQ(page.saved_servers->first, defaults.lobby);
  EXPECT_EQ(page.saved_servers->second, defaults.relay);
}

TEST(ScreenActions, TheRenameModalGivesTheNewNameAndTheRejoinForTheOwner) {
  PartPage page;
  // Holds the name to offer and the address to join again once the player has been renamed.
  const multiplayer::RenameRetry retry{"Bea", std::string("enet://10.0.0.9:5000")};
  page.state.rename_retry = retry;
  page.draw = [&page](ui::Ui& ui) { return draw_multiplayer_modals(page.desk, ui); };
  // A modal is placed by the size it measured a frame before.
  (void)page.harness.frame();
  (void)page.harness.frame();
  // While the modal is open and untouched, each frame hands the retry back as a change, so the
  // owner keeps it for the next one.
  ASSERT_EQ(page.actions.size(), 1U);
  ASSERT_TRUE(std::holds_alternative<KeepRename>(page.actions[0]));
  EXPECT_EQ(std::get<KeepRename>(page.actions[0]).retry, retry);
  page.press({"OK"});
  // Pressing OK gives the submission in place of the keep, not in addition to it.
  ASSERT_EQ(page.actions.size(), 1U);
  ASSERT_TRUE(std::holds_alternative<SubmitRename>(page.actions[0]));
  EXPECT_EQ(std::get<SubmitRename>(page.actions[0]).name, "Bea");
  EXPECT_EQ(std::get<SubmitRename>(page.actions[0]).rejoin, retry.join_address);
  // The retry, the old name and the empty log show that OK alone has not renamed anyone.
  EXPECT_EQ(page.state.rename_retry, retry);
  EXPECT_EQ(page.state.player_name, "Ann");
  EXPECT_TRUE(page.calls.empty());

  page.apply();
  // The submission ends the retry, so the modal has nothing left to show.
  EXPECT_FALSE(page.state.rename_retry.has_value());
  EXPECT_EQ(page.state.player_name, "Bea");
  EXPECT_TRUE(page.state.focus_player_name);
  // The name is saved before the join is tried, so the host is met under the new name.
  EXPECT_EQ(page.calls, (std::vector<std::string>{"save Bea", "join enet://10.0.0.9:5000"}));
  // The sentence returned by the failed join replaces the "before" marker in the status text.
  EXPECT_EQ(page.state.status_text, "The host is not answering.");
}

}  // namespace
}  // namespace zk::multiplayer_screen
