// The game lobby page driven headless over a host's own lobby and a member's copy of the host's
// view: the players and their teams, the watchers, the chat, the join code, the door, the team
// slots with Go or Eyes, the buttons' rules and the starting state, the keyboard that only moves
// through the team slots until Space chooses one, the template's keyboard order, and what the page
// returns for the action bar.
#include "zk/multiplayer_lobby/game_lobby_page.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_lobby/lobby_page_actions.h"
#include "zk/multiplayer_lobby/lobby_state.h"
#include "zk/net/lobby_message.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/lobby_leave.h"
#include "zk/network_host/network_game.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

#include "lobby_page_fixture.h"

namespace zk::multiplayer_lobby {
namespace {

using network_host::HostLobby;
using network_host::MemberLobby;
using test::LobbyPage;
using ui::Role;

// With no lobby in the record the page returns nullopt, which the harness callback stores in
// summary. The list is looked for both as painted text and as an accessibility node, so a title
// without its list, or a list without its title, would fail too.
TEST(GameLobbyPage, OutsideALobbyThePageDrawsNothingAndReturnsNothing) {
  LobbyPage page(multiplayer::new_multiplayer_state());
  (void)page.frame();
  EXPECT_EQ(page.summary, std::nullopt);
  EXPECT_FALSE(page.shows("Players & Teams"));
  EXPECT_EQ(page.harness.find_node(Role::ListBox, "Players & Teams"), nullptr);
}

TEST(GameLobbyPage, TheHostSeesItsPlayersWithTheirTeamsAndTheWatchersApart) {
  LobbyPage page(test::hosting_state());
  // A reference into the variant held by page.state, not a copy. Whatever a test edits through it
  // is what the next frame() draws, so the lobby can be changed between frames without rebuilding
  // the page.
  HostLobby& host = page.host();
  host.members.front().ready = true;
  host.members.push_back({"Bob", net::PeerId{2}, false, 4});
  host.members.push_back({"Cy", net::PeerId{3}, false, 0});
  // Three teams in the Setup's pool, four slots: the fourth has no name and reads "Team 4".
  host.slots = {{net::kMemberSlot, net::PeerId{1}},
                {net::kSetupSlot, {}},
                {net::kMemberSlot, net::PeerId{2}},
                {net::kFreeSlot, {}}};
  page.state.lobby_setup_share.reset();
  (void)page.frame();
  // Each player is followed by its team in a row of its own, indented by four spaces that belong
  // to the label. The computer's teams come after every member: slot 1 is the computer's, yet
  // "Computer: Blue" stands behind Bob, who holds slot 2.
  EXPECT_EQ(
      page.options("multiplayer-players"),
      (std::vector<std::string>{"Ann (host) \u2014 ready", "    Red", "Bob", "    Green", "Computer: Blue"}));
  // Cy is in the member list but no slot names peer 3, and that alone makes Cy a watcher.
  EXPECT_EQ(page.options("multiplayer-watchers"), (std::vector<std::string>{"Cy"}));
  // This list runs in slot order, unlike the players' list, which puts members first and the
  // computer last.
  EXPECT_EQ(page.options("multiplayer-teams"),
            (std::vector<std::string>{"Red: Ann", "Blue: Computer", "Green: Bob",
                                      "Team 4: Open \u2014 select to play"}));
  ASSERT_TRUE(page.summary.has_value());
  EXPECT_TRUE(page.summary->is_host);
  EXPECT_TRUE(page.summary->local_ready);
  EXPECT_FALSE(page.summary->starting);
  EXPECT_NE(page.summary->setup, nullptr);
  // A watcher who takes a slot moves to Players & Teams.
  host.slots[3] = {net::kMemberSlot, net::PeerId{3}};
  (void)page.frame();
  EXPECT_TRUE(page.options("multiplayer-watchers").empty());
  // The computer's row stays last although Cy's slot comes after its slot.
  EXPECT_EQ(page.options("multiplayer-players").back(), "Computer: Blue");
  // Ann is row 0 and Red row 1, Bob row 2 and Green row 3, so the newcomer lands at index 4.
  EXPECT_EQ(page.options("multiplayer-players")[4], "Cy");
}

// The top row's three boxes share their frame height: the watchers' list ends where the players'
// list ends, inside its box, for the host (whose Dismiss stands below the box) and for a member
// (who has nothing there).
TEST(GameLobbyPage, TheWatchersListEndsInsideItsBoxForTheHostAndForAMember) {
  for (const bool hosting : {true, false}) {
    SCOPED_TRACE(hosting ? "host" : "member");
    // The local player differs by side: Ann, peer 1, when hosting and Bob, peer 2, when joined.
    // Both cases need one player and one watcher so that each list has a row to measure from.
    LobbyPage page(hosting ? test::hosting_state() : test::joined_state(net::PeerId{2}));
    if (hosting) {
      page.host().members.push_back({"Cy", net::PeerId{3}, false, 0});
      // The slot puts Ann among the players. The index is valid because hosting_state has already
      // applied a setup with three teams.
      page.host().slots[0] = {net::kMemberSlot, net::PeerId{1}};
    } else {
      // Slot 1 goes to Ann and slot 0 stays free, which leaves Bob, the local member, as the
      // watcher.
      test::give_view(page.member(), {{net::kFreeSlot, {}}, {net::kMemberSlot, net::PeerId{1}}});
    }
    // The shapes and the row bounds read below must describe the same frame, so nothing may be
    // drawn between this call and the measurements.
    const ui::FrameOutput& output = page.frame();
    // A list's well: the smallest filled rectangle under the row that is several rows tall.
    const auto list_well = [&](std::string_view row) -> std::optional<ui::Rect> {
      const ui::AccessNode* node = page.harness.find_node(Role::ListBoxOption, row);
      if (node == nullptr || !node->bounds) return std::nullopt;
      // Bounds are left, top, right and bottom, so b[3] - b[1] is the row's height.
      const std::array<double, 4>& b = *node->bounds;
      const ui::Vec2 centre{static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)};
      std::optional<ui::Rect> smallest;
      for (const ui::ClippedShape& shape : output.shapes) {
        const auto* rect = std::get_if<ui::RectShape>(&shape.shape.value);
        // Transparent fills and low rectangles are passed over. For a row 20 units high only
        // rectangles of at least 80 units count, which keeps a highlight behind the row itself
        // from being taken for the list.
        if (rect == nullptr || rect->fill.a() == 0 || !rect->rect.contains(centre) ||
            rect->rect.height() < 4.0F * static_cast<float>(b[3] - b[1]))
          continue;
        // The well lies inside its box and the box inside the page, and all of them contain the
        // row's centre. Taking the smallest area picks the innermost.
        if (!smallest || rect->rect.height() * rect->rect.width() < smallest->height() * smallest->width())
          smallest = rect->rect;
      }
      return smallest;
    };
    const std::optional<ui::Rect> players = list_well("Ann (host)");
    // The watcher is Cy on the host's side and Bob on the member's, as set up above.
    const std::optional<ui::Rect> watchers = list_well(hosting ? "Cy" : "Bob");
    // Both optionals are dereferenced next, so a list that was not found has to end the test here.
    ASSERT_TRUE(players.has_value() && watchers.has_value());
    EXPECT_FLOAT_EQ(watchers->min.y, players->min.y);
    EXPECT_FLOAT_EQ(watchers->max.y, players->max.y);
  }
}

TEST(GameLobbyPage, AChosenPlayerRowSelectsItsMemberAndTeamAndComputerRowsChangeNothing) {
  LobbyPage page(test::hosting_state());
  HostLobby& host = page.host();
  host.members.push_back({"Bob", net::PeerId{2}, false, 0});
  // Bob holds Red, the computer holds Blue and Ann holds nothing, so the players' list has one row
  // of each kind: a member, a member's team and a computer's team.
  host.slots = {{net::kMemberSlot, net::PeerId{2}}, {net::kSetupSlot, {}}, {net::kFreeSlot, {}}};
  (void)page.frame();
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Bob"));
  EXPECT_EQ(page.state.selected_member, net::PeerId{2});
  // The four leading spaces are part of the row's name. Without them the lookup finds no row and
  // the click returns false.
  ASSERT_TRUE(page.click(Role::ListBoxOption, "    Red"));
  // The selection must still be Bob. A row that stands for no member may neither clear it nor move
  // it.
  EXPECT_EQ(page.state.selected_member, net::PeerId{2});
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Computer: Blue"));
  EXPECT_EQ(page.state.selected_member, net::PeerId{2});
}

TEST(GameLobbyPage, EachDismissButtonOnlyTakesAMemberOfItsOwnBoxAndNeverTheHost) {
  struct Case {
    std::optional<std::uint32_t> selected;
    bool players_dismiss;
    bool watchers_dismiss;
  };
  // Peers 1 and 2 hold slots and peer 3 holds none, which makes Ann and Bob players and Cy a
  // watcher. Peer 9 stands for a selection that outlived its member.
  const std::vector<Case> cases = {
      {std::nullopt, false, false},  // nobody selected
      {1, false, false},             // the host itself
      {2, true, false},              // a player
      {3, false, true},              // a watcher
      {9, false, false},             // no longer in the lobby
  };
  for (const Case& each : cases) {
    // A new page for each case, so that no selection carries over from the one before.
    LobbyPage page(test::hosting_state());
    HostLobby& host = page.host();
    host.members.push_back({"Bob", net::PeerId{2}, false, 0});
    host.members.push_back({"Cy", net::PeerId{3}, false, 0});
    host.slots = {
        {net::kMemberSlot, net::PeerId{1}}, {net::kMemberSlot, net::PeerId{2}}, {net::kFreeSlot, {}}};
    if (each.selected) page.state.selected_member = net::PeerId{*each.selected};
    (void)page.frame();
    // enabled() also fails the test when the button is missing, so a false here means drawn but
    // disabled.
    EXPECT_EQ(page.enabled("multiplayer-dismiss-player"), each.players_dismiss) << each.selected.value_or(0);
    EXPECT_EQ(page.enabled("multiplayer-dismiss-watcher"), each.watchers_dismiss)
        << each.selected.value_or(0);
  }
}

TEST(GameLobbyPage, DismissRemovesTheSelectedPlayerAndClearsTheSelection) {
  LobbyPage page(test::hosting_state());
  HostLobby& host = page.host();
  host.members.push_back({"Bob", net::PeerId{2}, false, 0});
  host.slots = {{net::kMemberSlot, net::PeerId{1}}, {net::kMemberSlot, net::PeerId{2}}, {net::kFreeSlot, {}}};
  // The selection is set in the record rather than by a click, so this test depends on the button
  // alone.
  page.state.selected_member = net::PeerId{2};
  (void)page.frame();
  ASSERT_TRUE(page.click_key("multiplayer-dismiss-player"));
  EXPECT_EQ(page.state.selected_member, std::nullopt);
  // The lookup goes through the host's own lobby: the dismissal has to reach the member list, not
  // just the page's rows.
  EXPECT_EQ(network_host::find_member(page.host(), net::PeerId{2}), nullptr);
}

TEST(GameLobbyPage, TheChatEntryTakesAtMost200CharactersAndEnterSendsEvenAnEmptyDraft) {
  LobbyPage page(test::hosting_state());
  page.host().members.push_back({"Bob", net::PeerId{2}, false, 0});
  (void)page.frame();
  // The draft starts empty, and an empty draft disables Send.
  EXPECT_FALSE(page.enabled("multiplayer-send"));
  // The whole text arrives as one set-value event, so the limit has to cut a long value and not
  // merely refuse further keystrokes: 250 characters go in and the first 200 stay.
  ASSERT_TRUE(page.set_text("Message", std::string(250, 'a')));
  EXPECT_EQ(page.state.drafts.chat_draft, std::string(200, 'a'));
  EXPECT_TRUE(page.enabled("multiplayer-send"));
  ASSERT_TRUE(page.set_text("Message", ""));
  // Send is disabled for an empty draft, so Enter in the focused entry is the way to reach the
  // sentence that asks for a message.
  page.focus(Role::TextInput, "Message");
  page.harness.key(ui::Key::Enter);
  (void)page.frame();
  EXPECT_EQ(page.state.status_text, network_host::kTypeMessageText);
  ASSERT_TRUE(page.set_text("Message", "hello"));
  ASSERT_TRUE(page.click_key("multiplayer-send"));
  // A sent line empties the draft. If sending was refused, the status text in the failure output
  // says why.
  EXPECT_TRUE(page.state.drafts.chat_draft.empty()) << page.state.status_text;
  ASSERT_FALSE(page.host().chat.history.empty());
  // A substring search, so the history line may carry more than the typed text.
  EXPECT_NE(page.host().chat.history.back().text.find("hello"), std::string::npos);
}

TEST(GameLobbyPage, CopyPutsTheJoinCodeOnTheClipboardAndTheDoorOpensAndCloses) {
  LobbyPage page(test::hosting_state());
  (void)page.frame();
  // Without a join code in the record the line is not drawn.
  EXPECT_FALSE(page.shows("Join code: ab-12"));
  page.state.join_code = "ab-12";
  (void)page.frame();
  EXPECT_TRUE(page.shows("Join code: ab-12"));
  ASSERT_TRUE(page.click_key("multiplayer-copy-code"));
  EXPECT_EQ(page.clipboard, (std::vector<std::string>{"ab-12"}));
  EXPECT_EQ(page.state.status_text, kCodeCopiedText);

  // The door starts open. The clicks below find the button by its label, and that label names what
  // a press will do: "Close Door" while the door is open.
  ASSERT_TRUE(page.host().door_open);
  ASSERT_TRUE(page.click(Role::Button, "Close Door"));
  EXPECT_FALSE(page.host().door_open);
  // The whole list is compared, so this also shows that copying the code made no sound.
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kDoorSound}));
  EXPECT_TRUE(page.shows("Open Door"));
  ASSERT_TRUE(page.click(Role::Button, "Open Door"));
  EXPECT_TRUE(page.host().door_open);
}

TEST(GameLobbyPage, GoWaitsForTheStartBlockerAndForAppliedSettings) {
  LobbyPage page(test::hosting_state());
  (void)page.frame();
  ASSERT_TRUE(page.summary.has_value());
  // Ann is alone in the lobby, so the page reports that it waits for a player and keeps Go
  // disabled.
  EXPECT_EQ(page.summary->start_blocker, std::string(network_host::kWaitingForPlayerText));
  EXPECT_FALSE(page.enabled("multiplayer-go"));
  page.host().members.push_back({"Bob", net::PeerId{2}, false, 0});
  page.host().slots = {
      {net::kMemberSlot, net::PeerId{1}}, {net::kMemberSlot, net::PeerId{2}}, {net::kSetupSlot, {}}};
  page.host().door_open = false;
  (void)page.frame();
  // The check ties the button to the reported blocker instead of assuming there is none: Go is
  // enabled exactly when the summary names nothing to wait for.
  const std::optional<std::string> blocker = page.summary->start_blocker;
  EXPECT_EQ(page.enabled("multiplayer-go"), !blocker.has_value()) << blocker.value_or("");
  // Makes the fixture answer that the room settings have changed, without altering the lobby. Go
  // has to stay off until such changes are applied.
  page.network.changed = true;
  (void)page.frame();
  EXPECT_FALSE(page.enabled("multiplayer-go"));
}

TEST(GameLobbyPage, WhileStartingEveryControlThatChangesTheGameIsDisabledButChatWorks) {
  LobbyPage page(test::hosting_state());
  HostLobby& host = page.host();
  host.members.push_back({"Bob", net::PeerId{2}, false, 0});
  host.slots = {{net::kMemberSlot, net::PeerId{1}}, {net::kMemberSlot, net::PeerId{2}}, {net::kFreeSlot, {}}};
  host.started = true;
  // Bob is a selected player, which would enable the players' Dismiss before the start, so its
  // being disabled comes from the start itself. The draft in the next line does the same service
  // for Send, which is off when there is no text.
  page.state.selected_member = net::PeerId{2};
  page.state.drafts.chat_draft = "hi";
  (void)page.frame();
  ASSERT_TRUE(page.summary.has_value());
  EXPECT_TRUE(page.summary->starting);
  for (const std::string_view key : {"multiplayer-dismiss-player", "multiplayer-door", "multiplayer-go"})
    EXPECT_FALSE(page.enabled(key)) << key;
  // The rows remain listed while starting and are disabled one by one, whether their slot is free
  // or taken.
  for (const std::string& row : page.options("multiplayer-teams")) {
    const ui::AccessNode* node = page.harness.find_node(Role::ListBoxOption, row);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->disabled) << row;
  }
  EXPECT_TRUE(page.enabled("multiplayer-send"));
}

// A member who came in while the host's match runs (the host's view says the match started) only
// watches until the match reaches it: the host takes no slot pick, release or Ready from it, so its
// page offers none of them, as while a start is being prepared, and the chat still works.
TEST(GameLobbyPage, AMemberWhoJoinedARunningMatchIsOfferedNoSlotAndNoReady) {
  // The local member is peer 3, but give_view lists only Ann as peer 1 and Bob as peer 2. Cy is
  // added to the view below so that the local peer is found in it.
  LobbyPage page(test::joined_state(net::PeerId{3}));
  test::give_view(page.member(), {{net::kFreeSlot, {}}, {net::kMemberSlot, net::PeerId{1}}});
  page.member().view->members.push_back({"Cy", net::PeerId{3}, false, 0});
  page.member().view->started = true;
  page.member().joined_running = true;
  page.state.drafts.chat_draft = "hi";
  (void)page.frame();
  ASSERT_TRUE(page.summary.has_value());
  EXPECT_TRUE(page.summary->starting) << "the in-game bar's Ready follows this flag";
  const ui::AccessNode* open = page.harness.find_node(Role::ListBoxOption, "Red: Open \u2014 select to play");
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(open->disabled);
  (void)page.click(Role::ListBoxOption, "Red: Open \u2014 select to play");
  // The click lands on a row that is still drawn, so its bounds exist. What counts is that nothing
  // went out to the host.
  EXPECT_TRUE(page.endpoint->messages().empty()) << "no slot pick is sent";
  EXPECT_FALSE(page.enabled("multiplayer-eyes"));
  EXPECT_TRUE(page.enabled("multiplayer-send"));
}

TEST(GameLobbyPage, TheHostTakesAndGivesUpAFreeSlotAndOthersRowsChangeNothing) {
  LobbyPage page(test::hosting_state());
  HostLobby& host = page.host();
  host.members.push_back({"Bob", net::PeerId{2}, false, 0});
  host.slots = {{net::kFreeSlot, {}}, {net::kMemberSlot, net::PeerId{2}}, {net::kSetupSlot, {}}};
  // One reservation for each slot. The slots were replaced by hand in the line above, so this list
  // is replaced with them to keep both at three entries.
  host.reservations = {std::nullopt, std::nullopt, std::nullopt};
  (void)page.frame();
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Red: Open \u2014 select to play"));
  // The host owns the lobby, so its pick takes effect in the slots at once instead of being sent
  // as a message.
  EXPECT_EQ(page.host().slots[0], (net::TeamSlot{net::kMemberSlot, net::PeerId{1}}))
      << page.state.status_text;
  // Choosing one's own row gives the slot up. The label has changed with the slot, so the same row
  // is now found as "Red: Ann".
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Red: Ann"));
  EXPECT_EQ(page.host().slots[0].kind, net::kFreeSlot) << page.state.status_text;
  // Bob's row and the computer's are not the host's to choose.
  const ui::AccessNode* bob = page.harness.find_node(Role::ListBoxOption, "Blue: Bob");
  ASSERT_NE(bob, nullptr);
  EXPECT_TRUE(bob->disabled);
}

TEST(GameLobbyPage, AMemberWithoutASlotCannotRemoveATeamAndMayWatchOnceItOffered) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  // Bob is the local member and no slot names him, so he has no team to remove and no slot to
  // release by watching.
  test::give_view(page.member(), {{net::kFreeSlot, {}}, {net::kMemberSlot, net::PeerId{1}}});
  (void)page.frame();
  ASSERT_TRUE(page.summary.has_value());
  EXPECT_FALSE(page.summary->is_host);
  EXPECT_FALSE(page.enabled("multiplayer-remove-team"));
  EXPECT_FALSE(page.enabled("multiplayer-eyes"));
  // The door and Go belong to the host. For a member they are absent, not just disabled, which is
  // why this asks has_key and not enabled.
  EXPECT_FALSE(page.has_key("multiplayer-door"));
  EXPECT_FALSE(page.has_key("multiplayer-go"));
  // One offered team is enough for Eyes although Bob holds no slot. Remove My Team still needs a
  // slot and stays off.
  page.state.offered_own_teams = {0};
  (void)page.frame();
  EXPECT_TRUE(page.enabled("multiplayer-eyes"));
  EXPECT_FALSE(page.enabled("multiplayer-remove-team"));
}

TEST(GameLobbyPage, RemoveMyTeamGivesUpTheMembersFirstSlotAndEyesReleasesEverySlotToWatch) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  // Bob holds slots 1 and 2, so removing one team and watching give different messages: the first
  // releases slot 1, the second releases both.
  test::give_view(page.member(), {{net::kMemberSlot, net::PeerId{1}},
                                  {net::kMemberSlot, net::PeerId{2}},
                                  {net::kMemberSlot, net::PeerId{2}}});
  (void)page.frame();
  ASSERT_TRUE(page.click_key("multiplayer-remove-team"));
  EXPECT_EQ(page.endpoint->messages(), (std::vector<net::LobbyMessage>{net::ReleaseSlot{1}}));
  // The recording endpoint brings no answer from the host, so the view still gives Bob both slots.
  // That is why Eyes releases slot 1 again, and why the first message has to be cleared away
  // before the comparison.
  page.endpoint->sent.clear();
  ASSERT_TRUE(page.click_key("multiplayer-eyes"));
  EXPECT_EQ(page.endpoint->messages(),
            (std::vector<net::LobbyMessage>{net::ReleaseSlot{1}, net::ReleaseSlot{2}}));
  EXPECT_EQ(page.state.status_text, network_host::kWatchGameText);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kEyesSound}));
}

TEST(GameLobbyPage, ArrowingThroughTheTeamSlotsSendsNothingAndSpacePicksTheFocusedOne) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  test::give_view(page.member(), {{net::kFreeSlot, {}}, {net::kFreeSlot, {}}, {net::kFreeSlot, {}}});
  (void)page.frame();
  const std::vector<std::string> rows = page.options("multiplayer-teams");
  // The rows are indexed below, so a wrong count must stop the test here.
  ASSERT_EQ(rows.size(), 3U);
  page.focus(Role::ListBoxOption, rows[0]);
  // From row 0 the keys lead to 1, 2 and back to 1. Ending in the middle tells real movement from
  // focus that stayed put or stuck at an end.
  for (const ui::Key key : {ui::Key::ArrowDown, ui::Key::ArrowDown, ui::Key::ArrowUp}) {
    page.harness.key(key);
    (void)page.frame();
  }
  // The raw frames are checked, so any message at all would show, not just a slot pick.
  EXPECT_TRUE(page.endpoint->sent.empty());
  EXPECT_EQ(ui::focused_widget(page.harness.context()),
            page.harness.find_node_id(Role::ListBoxOption, rows[1]));
  page.harness.key(ui::Key::Space);
  (void)page.frame();
  // Exactly one message, for the slot in focus. The three rows passed through earlier left nothing
  // behind.
  EXPECT_EQ(page.endpoint->messages(), (std::vector<net::LobbyMessage>{net::PickSlot{1}}));
}

TEST(GameLobbyPage, AMemberChangesTabsWithASoundAndTabsTwoToFiveLeaveTheTeamsOut) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  test::give_view(page.member(), {{net::kFreeSlot, {}}});
  (void)page.frame();
  ASSERT_TRUE(page.click(Role::Button, "Teams"));  // the current tab: no sound
  EXPECT_TRUE(page.sounds.empty());
  ASSERT_TRUE(page.click(Role::Button, "Options"));
  EXPECT_EQ(page.state.joiner_lobby_tab, kOptionsTab);
  EXPECT_EQ(page.sounds, (std::vector<std::uint8_t>{kJoinerTabSound}));
  // Off the Teams tab the list is not drawn. options() returns an empty list for a missing region
  // just as for one without rows.
  EXPECT_TRUE(page.options("multiplayer-teams").empty());
  EXPECT_FALSE(page.has_key("multiplayer-eyes"));
  ASSERT_TRUE(page.click(Role::Button, "Teams"));
  EXPECT_EQ(page.state.joiner_lobby_tab, kTeamsTab);
  // The view holds a single slot, so its one row is back once the tab is current again.
  EXPECT_EQ(page.options("multiplayer-teams").size(), 1U);
}

TEST(GameLobbyPage, TheKeyboardFollowsTheTemplatesControlOrder) {
  LobbyPage page(test::hosting_state());
  page.host().slots = {{net::kFreeSlot, {}}, {net::kFreeSlot, {}}};
  frontend_menu::DialogTemplate host_template;
  host_template.rect = {0, 0, 424, 265};
  // Go, then the door, then the tabs, then the team rows: the door, drawn after the tabs, comes
  // before them. Go waits for a second player and is no stop.
  for (const std::uint32_t control : {kGoControl, kDoorControl, kHostTabsControl, kTeamRowsControl})
    host_template.controls.push_back(frontend_menu::DialogControl{.id = static_cast<std::uint16_t>(control)});
  page.templates.emplace(kHostTemplate, host_template);
  (void)page.frame();
  // Both slots are free, so Ann is a watcher and her row reads plain "Ann". Focus starts there,
  // ahead of the controls the template orders.
  page.focus(Role::ListBoxOption, "Ann");
  std::vector<std::string> order;
  for (int i = 0; i < 5; ++i) {
    page.harness.key(ui::Key::Tab);
    (void)page.frame();
    const std::optional<ui::WidgetId> focused = ui::focused_widget(page.harness.context());
    // A frame without focus adds an empty name, so a lost stop shows up as a difference in the
    // list below instead of a null dereference.
    const ui::AccessNode* node = focused ? page.harness.node(*focused) : nullptr;
    order.push_back(node != nullptr ? ui_testkit::node_name(*node) : std::string{});
  }
  // One control of the template can hold several stops: the tabs give Teams and Settings, and the
  // team rows give one stop for each slot.
  EXPECT_EQ(order,
            (std::vector<std::string>{"Close Door", "Teams", "Settings", "Red: Open \u2014 select to play",
                                      "Blue: Open \u2014 select to play"}));
}

// One line per change the page handed over, for comparing sequences of them.
std::string describe(const LobbyPageAction& action) {
  // The branches are chosen at compile time for each alternative. The last one takes whatever is
  // left and reads its actions member, so a new kind of change without that member does not
  // compile until it gets a branch of its own.
  return std::visit(
      [](const auto& change) -> std::string {
        using Change = std::decay_t<decltype(change)>;
        if constexpr (std::is_same_v<Change, ChooseLobbyMember>) {
          return "choose member " + std::to_string(change.member.value);
        } else if constexpr (std::is_same_v<Change, ShowStatusLine>) {
          return "status: " + change.text;
        } else if constexpr (std::is_same_v<Change, RefreshHostSetupView>) {
          return "refresh host setup view";
        } else if constexpr (std::is_same_v<Change, ChooseLobbyTab>) {
          return std::string(change.host ? "host" : "member") + " tab " + std::to_string(change.tab);
        } else if constexpr (std::is_same_v<Change, SetRoomDoor>) {
          return change.open ? "open door" : "close door";
        } else if constexpr (std::is_same_v<Change, ChooseRoomSetting>) {
          return "room setting " + std::to_string(change.row);
        } else if constexpr (std::is_same_v<Change, KeepRoomSettingsDraft>) {
          return "room settings draft";
        } else if constexpr (std::is_same_v<Change, ApplyRoomSettings>) {
          return "apply room settings";
        } else if constexpr (std::is_same_v<Change, FollowHostSetupStore>) {
          return "follow host setup store";
        } else if constexpr (std::is_same_v<Change, HostSetupViewChanges>) {
          return "host setup view changes";
        } else if constexpr (std::is_same_v<Change, OfferOwnTeams>) {
          return "offer " + std::to_string(change.teams.size()) + " own teams";
        } else if constexpr (std::is_same_v<Change, WatchInstead>) {
          return "watch instead";
        } else {
          const network_host::LobbyActions& asked = change.actions;
          // Each request that is set adds its part, so picking slot 1 reads "lobby pick 1". A bare
          // "lobby" means that none of the requests named here was made.
          std::string text = "lobby";
          if (asked.pick_slot) text += " pick " + std::to_string(*asked.pick_slot);
          if (asked.give_up_slot) text += " give up " + std::to_string(*asked.give_up_slot);
          if (asked.dismiss) text += " dismiss " + std::to_string(asked.dismiss->value);
          if (asked.send_chat) text += " send chat";
          if (asked.go) text += " go";
          return text;
        }
      },
      action);
}

// A frame hands over its lobby requests even when there are none, which reads as a bare "lobby".
// Tests that span many frames pass false to drop those lines; a test of one frame passes true to
// see where the entry stands.
std::vector<std::string> described(const LobbyPageActions& actions, bool with_idle_lobby) {
  std::vector<std::string> lines;
  for (const LobbyPageAction& action : actions)
    if (std::string line = describe(action); with_idle_lobby || line != "lobby") lines.push_back(line);
  return lines;
}

TEST(GameLobbyPage, ThePageLeavesTheRecordAsItWasAndReturnsItsChangesInOrder) {
  LobbyPage page(test::hosting_state());
  HostLobby& host = page.host();
  host.members.push_back({"Bob", net::PeerId{2}, false, 0});
  host.members.push_back({"Cy", net::PeerId{3}, false, 0});
  host.slots = {{net::kMemberSlot, net::PeerId{2}}, {net::kFreeSlot, {}}, {net::kFreeSlot, {}}};
  page.state.join_code = "ab-12";
  page.state.status_text = "before";
  (void)page.frame();
  // From here on the fixture draws the page without applying anything and collects the changes in
  // requested. The frame before it still ran the usual way.
  page.held = true;
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Bob"));
  ASSERT_TRUE(page.click(Role::ListBoxOption, "Cy"));
  ASSERT_TRUE(page.click_key("multiplayer-copy-code"));
  // The tab is requested but the record keeps the Teams tab, so each later frame draws the same
  // page as before.
  ASSERT_TRUE(page.click(Role::Button, "Settings"));
  ASSERT_TRUE(page.click(Role::Button, "Close Door"));
  ASSERT_TRUE(page.set_text("Message", "hello"));
  page.focus(Role::TextInput, "Message");
  page.harness.key(ui::Key::Enter);
  (void)page.frame();

  // The list covers all frames since the hold began, several for each click. A change handed over
  // twice for one click would appear here as a repeated line.
  EXPECT_EQ(described(page.requested, false),
            (std::vector<std::string>{"choose member 2", "choose member 3",
                                      "status: " + std::string(kCodeCopiedText), "host tab 1", "close door",
                                      "lobby send chat"}));
  // The record is as it was; only the chat line the entry edits in place changed, and the desktop
  // heard the sound and got the join code.
  EXPECT_EQ(page.state.selected_member, std::nullopt);
  EXPECT_EQ(page.state.host_lobby_tab, kTeamsTab);
  EXPECT_TRUE(page.host().door_open);
  EXPECT_EQ(page.state.status_text, "before");
  EXPECT_TRUE(page.host().chat.history.empty());
  EXPECT_EQ(page.state.drafts.chat_draft, "hello");
  EXPECT_EQ(page.clipboard, (std::vector<std::string>{"ab-12"}));
  ASSERT_FALSE(page.sounds.empty());
  EXPECT_EQ(page.sounds.back(), kDoorSound);

  // The owner applies them in that order: the last member chosen stays chosen, the door's sentence
  // replaces the copied code's, and the line is sent.
  const LobbyPageDesk desk{
      .state = page.state, .drafts = page.state.drafts, .network = &page.network, .hosted = &page.hosted};
  apply_lobby_page_actions(desk, page.state, page.requested);
  // Members 2 and 3 were both requested. Applied in order, the later request wins; in reverse
  // order Bob would be selected.
  EXPECT_EQ(page.state.selected_member, net::PeerId{3});
  EXPECT_EQ(page.state.host_lobby_tab, kSettingsTab);
  EXPECT_FALSE(page.host().door_open);
  EXPECT_EQ(page.state.status_text, multiplayer::kDoorClosedText);
  // While the changes were held the draft kept its text. It is emptied now because the line is
  // really sent.
  EXPECT_TRUE(page.state.drafts.chat_draft.empty());
  ASSERT_FALSE(page.host().chat.history.empty());
  EXPECT_NE(page.host().chat.history.back().text.find("hello"), std::string::npos);
}

// Within one frame a member's page hands over its changes in the order its parts made them: the
// view of the host's Setup kept before the tab row, the folder followed before the tab's content,
// Eyes, and the lobby's requests last.
TEST(GameLobbyPage, AMembersFrameHandsOverItsChangesInTheOrderItsPartsMadeThem) {
  LobbyPage page(test::joined_state(net::PeerId{2}));
  test::give_view(page.member(), {{net::kMemberSlot, net::PeerId{1}}, {net::kMemberSlot, net::PeerId{2}}});
  (void)page.frame();
  page.held = true;
  const std::string status = page.state.status_text;
  const std::optional<ui::WidgetId> eyes = page.key_id("multiplayer-eyes");
  ASSERT_TRUE(eyes.has_value());
  const ui::AccessNode* node = page.harness.node(*eyes);
  ASSERT_TRUE(node != nullptr && node->bounds);
  // The click is made by hand because click_key draws two frames after it. This test compares the
  // changes of exactly one frame, and a second would add its own entries.
  const std::array<double, 4>& b = *node->bounds;
  page.requested.clear();
  page.harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  (void)page.frame();
  // The idle lobby entry is kept here, because its place at the end is part of the order being
  // checked.
  EXPECT_EQ(described(page.requested, true),
            (std::vector<std::string>{"refresh host setup view", "follow host setup store", "watch instead",
                                      "lobby"}));
  // Watching is handed over as a single request. The release of Bob's slot belongs to the step
  // that applies it, so neither a message nor a status sentence may appear yet.
  EXPECT_TRUE(page.endpoint->sent.empty()) << "the page releases no slot itself";
  EXPECT_EQ(page.state.status_text, status);
}

}  // namespace
}  // namespace zk::multiplayer_lobby
