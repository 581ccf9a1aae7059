// The Internet tab driven headless on the multiplayer screen: the games listed with their
// placeholder rows, the selection behind "Join A Game", joining by code with Enter, hosting a listed
// or private game, and one operation a frame.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "listed_game.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_screen/multiplayer_screen.h"
#include "zk/multiplayer_tick/multiplayer_jobs.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/platform/one_message_channel.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_screen {
namespace {

using multiplayer::MultiplayerState;
using network_discovery::LobbyGame;
using ui::Role;
using ui_testkit::UiHarness;

// Runs the multiplayer panel headless, one frame at a time, and checks what it draws and what it
// writes back into the state. InternetPage owns the state, the desk passed to the panel and the
// harness that runs it. A test edits the state, runs a frame so that the accessibility tree
// catches up, then clicks or sends a key and reads the state or the recorded host calls.
// Background work shows up as the one job held in multiplayer_job, which the tests set, drop or
// inspect without waiting for an answer.
struct InternetPage {
  MultiplayerState state = multiplayer::new_multiplayer_state();
  std::vector<bool> hosted;
  // Returned by host_game: nullopt accepts the request, a sentence refuses it and ends up in
  // status_text.
  std::optional<std::string> host_refusal;
  // Must follow state, because members are initialised in declaration order. The lambda holds
  // this, so a page must stay where it was built.
  MultiplayerScreenDesk desk{.state = state, .host_game = [this](bool private_game) {
                               hosted.push_back(private_game);
                               return host_refusal;
                             }};
  UiHarness harness{[this](ui::Ui& ui) { multiplayer_central_panel(desk, state, ui); },
                    ui::Vec2{800.0F, 600.0F}};

  InternetPage() {
    // A lobby service that is no address: a job started for it ends at once on its worker.
    state.lobby_service_text = "no lobby service";
    state.relay_server_text.clear();
    // With this flag up, the first test finds Refresh enabled in the frame after it drops its job,
    // so the tab has not started a listing by itself.
    state.lobby_refresh_requested = true;
    state.player_name = "Ann";
    state.local_ip_text = "10.0.0.7";
  }
  [[nodiscard]] const ui::AccessNode* button(std::string_view name) const {
    return harness.find_node(Role::Button, name);
  }
  // False for a disabled button and for one that is not in the tree, so EXPECT_FALSE on this alone
  // does not prove that the button is drawn.
  [[nodiscard]] bool enabled(std::string_view name) const {
    const ui::AccessNode* node = button(name);
    return node != nullptr && !node->disabled;
  }
  // Compares the whole node name whatever the role; part of a label does not match.
  [[nodiscard]] bool shows(std::string_view text) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (ui_testkit::node_name(node) == text) return true;
    return false;
  }
};

TEST(InternetTab, SaysWhereItLooksAndShowsAPlaceholderRowThatCannotBeChosen) {
  InternetPage page;
  // A listing that has not answered yet: its sending end is kept open by the test.
  auto [sender, receiver] = platform::one_message_channel<network_discovery::LobbyListMessage>();
  page.state.multiplayer_job = multiplayer::LobbyRefreshJob{std::move(receiver)};
  (void)page.harness.frame();
  EXPECT_TRUE(page.shows("Looking for games\u2026"));
  EXPECT_FALSE(page.enabled("Refresh"));
  EXPECT_FALSE(page.enabled("Quick Join"));
  // Dropping the job ends the wait without an answer, so the listing stays empty and the
  // placeholder row appears.
  page.state.multiplayer_job.reset();
  (void)page.harness.frame();
  ASSERT_NE(page.button("No games are listed. Create one, or try again soon."), nullptr);
  EXPECT_TRUE(page.button("No games are listed. Create one, or try again soon.")->disabled);
  EXPECT_TRUE(page.enabled("Refresh"));
  EXPECT_TRUE(
      page.shows("Quick Join finds you a game, or create one and invite friends with its code.\nLobby "
                 "service no lobby service, relay none, games are hosted directly."));
}

TEST(InternetTab, OnlyAJoinableSelectedGameCanBeJoined) {
  InternetPage page;
  LobbyGame room = testing::listed_game("r1", "Chat room");
  room.room = true;
  LobbyGame closed = testing::listed_game("g2", "Closed");
  closed.locked = true;
  LobbyGame other = testing::listed_game("g3", "Old");
  other.rules = 26;
  // The order fixes the indices used below: 0 the room, 1 Friday, 2 the locked game, 3 the one
  // with other rules.
  page.state.lobby_listing = {room, testing::listed_game("g1", "Friday"), closed, other};
  (void)page.harness.frame();
  EXPECT_FALSE(page.shows("Chat room (2/6)"));  // rooms belong to the Rooms tab
  EXPECT_FALSE(page.enabled("Join A Game"));
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Friday (2/6)"));
  (void)page.harness.frame();
  // The selection is an index into lobby_listing, not a row number: the hidden room still counts,
  // so Friday is 1.
  EXPECT_EQ(page.state.selected_game, std::optional<std::size_t>(1));
  EXPECT_TRUE(page.enabled("Join A Game"));
  // The room, the locked game, the other rules, and 9, which lies past the four entries and must
  // not be read.
  for (const std::size_t index : {std::size_t{0}, std::size_t{2}, std::size_t{3}, std::size_t{9}}) {
    page.state.selected_game = index;
    (void)page.harness.frame();
    EXPECT_FALSE(page.enabled("Join A Game")) << index;
  }
  page.state.selected_game = 1;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Join A Game"));
  ASSERT_TRUE(page.state.multiplayer_job.has_value());
  EXPECT_TRUE(std::holds_alternative<multiplayer::FindJoinJob>(*page.state.multiplayer_job));
  EXPECT_EQ(page.state.status_text, multiplayer_tick::kContactingGameText);
}

TEST(InternetTab, EnterInTheCodeFieldJoinsOnlyWithANameAndNoJob) {
  InternetPage page;
  page.state.player_name.clear();
  page.state.drafts.join_code_text = "ABC-123";
  (void)page.harness.frame();
  EXPECT_FALSE(page.enabled("Join"));
  ASSERT_TRUE(page.harness.click_node(Role::TextInput, "Join code"));
  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  EXPECT_FALSE(page.state.multiplayer_job.has_value());
  page.state.player_name = "Ann";
  (void)page.harness.frame();
  // No second click on the field: it must still hold the focus after the refused Enter.
  page.harness.key(ui::Key::Enter);
  (void)page.harness.frame();
  ASSERT_TRUE(page.state.multiplayer_job.has_value());
  EXPECT_TRUE(std::holds_alternative<multiplayer::FindJoinJob>(*page.state.multiplayer_job));
}

TEST(InternetTab, HostsAListedOrPrivateGameAndShowsARefusal) {
  InternetPage page;
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Create a Game"));
  page.host_refusal = "Enter a port number between 1 and 65535.";
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Host Private Game"));
  EXPECT_EQ(page.hosted, (std::vector<bool>{false, true}));
  EXPECT_EQ(page.state.status_text, "Enter a port number between 1 and 65535.");
}

TEST(InternetTab, QuickJoinWinsOverRefreshInOneFrame) {
  InternetPage page;
  (void)page.harness.frame();
  // Both ids are fetched first so that the two clicks can be queued for the same frame.
  const std::optional<ui::WidgetId> quick = page.harness.find_node_id(Role::Button, "Quick Join");
  const std::optional<ui::WidgetId> refresh = page.harness.find_node_id(Role::Button, "Refresh");
  ASSERT_TRUE(quick && refresh);
  // Refresh is queued first, so Quick Join does not win by arriving earlier.
  page.harness.push(ui::InputEvent::accessibility_action(*refresh, ui::kActionClick));
  page.harness.push(ui::InputEvent::accessibility_action(*quick, ui::kActionClick));
  (void)page.harness.frame();
  ASSERT_TRUE(page.state.multiplayer_job.has_value());
  EXPECT_TRUE(std::holds_alternative<multiplayer::FindJoinJob>(*page.state.multiplayer_job));
  EXPECT_EQ(page.state.status_text, multiplayer_tick::kLookingForGameText);
}

}  // namespace
}  // namespace zk::multiplayer_screen
