// The online game lobby page: its header texts, the slot captions, who is a player and who only
// watches, the slot rows' claims and give-ups, the own-team controls with their refusals, Spectate,
// the host's Dismiss, a locked page, and the cleaning of peers' texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lobby_page_rig.h"
#include "zk/menu_online/lobby_page_view.h"
#include "zk/menu_online/online_lobby_page.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_online {
namespace {

using testing::LobbyPageRig;

const ui::WidgetId kAdd = ui::widget_id_from_key(kLobbyTeamAddKey);
const ui::WidgetId kRemove = ui::widget_id_from_key(kLobbyTeamRemoveKey);
const ui::WidgetId kPick = ui::widget_id_from_key(kLobbyTeamPickKey);
const ui::WidgetId kSpectate = ui::widget_id_from_key(kLobbySpectateKey);

ui::WidgetId slot_id(std::size_t index) {
  return ui::widget_id_with_index(ui::widget_id_from_key(kLobbySlotKey), index);
}
// What a node says: its name and its value.
std::string text_of(const ui::AccessNode* node) {
  if (node == nullptr) return "(none)";
  return ui_testkit::node_name(*node) + " " + node->value.value_or("");
}

ui::WidgetId dismiss_id(std::uint32_t member) {
  return ui::widget_id_from_key_pair(kLobbyDismissKey, std::to_string(member));
}

// A joiner (member 2) in a game of the host (1), Bob (3) and Cleo (4): slot 0 is Bob's, slot 1
// open, slot 2 the computer's, slot 3 the joiner's own.
LobbyPageView joiner_view() {
  LobbyPageView view;
  view.title = "Ann's game";
  view.members = {{"Ann", 1, true, 7}, {"Me", 2, false, 3}, {"Bob", 3, false, 0}, {"Cleo", 4, false, 0}};
  view.slots = {{"Wasps", kMemberSlot, 3},
                {"Team 2", kOpenSlot, 0},
                {"Bots", kComputerSlot, 0},
                {"Mine", kMemberSlot, 2}};
  view.own_member_id = 2;
  view.own_team_names = {"Alpha", "Beta"};
  return view;
}

TEST(OnlineLobbyPage, TheHeaderSaysWhoHostsAndHowTheGameIsReached) {
  struct Case {
    bool host;
    bool unlisted;
    bool local;
    bool relay;
    std::string title;
    std::string subtitle;
  };
  for (const Case& c :
       {Case{true, false, false, false, "Host game", "Internet \u00B7 Direct"},
        Case{true, true, false, true, "Host private game", "Internet \u00B7 Noray \u00B7 Unlisted"},
        Case{false, true, false, true, "Game lobby", "Internet"},
        Case{true, false, true, false, "Host game", "Local network"},
        Case{false, false, true, false, "Game lobby", "Local network"}}) {
    LobbyPageView view;
    view.is_host = c.host;
    view.unlisted = c.unlisted;
    view.local_network = c.local;
    view.via_relay = c.relay;
    EXPECT_EQ(lobby_page_title(view), c.title);
    EXPECT_EQ(lobby_page_subtitle(view), c.subtitle);
  }
}

TEST(OnlineLobbyPage, SlotCaptionsNameTheirHolder) {
  LobbyPageView view = joiner_view();
  view.slots.push_back({"Ghosts", kMemberSlot, 9});
  const std::vector<std::string> expected{"Bob", "Open \u00B7 choose to play", "Computer",
                                          "You \u00B7 choose to give up", "Player 9"};
  for (std::size_t i = 0; i < view.slots.size(); ++i)
    EXPECT_EQ(lobby_slot_caption(view, view.slots[i]), expected[i]) << i;
}

TEST(OnlineLobbyPage, AMemberHoldingASlotIsAPlayerAndTheOthersWatch) {
  const LobbyPageView view = joiner_view();
  EXPECT_TRUE(member_holds_slot(view, 2));
  EXPECT_TRUE(member_holds_slot(view, 3));
  EXPECT_FALSE(member_holds_slot(view, 1));
  EXPECT_FALSE(member_holds_slot(view, 4));
  // The host dismisses from either panel: a Dismiss for every member but the host.
  LobbyPageRig rig;
  rig.view = view;
  rig.view.is_host = true;
  rig.view.own_member_id = 1;
  rig.frames(2);
  EXPECT_EQ(rig.harness.node(dismiss_id(1)), nullptr);
  for (const std::uint32_t member : {2U, 3U, 4U})
    ASSERT_NE(rig.harness.node(dismiss_id(member)), nullptr) << member;
  ASSERT_TRUE(rig.click(dismiss_id(4)));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{DismissMember{4}});
  // The host has no Spectate and no own-team controls.
  EXPECT_EQ(rig.harness.node(kSpectate), nullptr);
  EXPECT_EQ(rig.harness.node(kAdd), nullptr);
  EXPECT_EQ(rig.harness.node(kRemove), nullptr);
}

// The member rows stand in their panels: a member holding a slot in "Players & Teams" at the left
// of the top row, one without in "Having a Look" at its right; once everyone holds a slot no row is
// left there.
TEST(OnlineLobbyPage, APlayersRowIsInThePlayersPanelAndAWatchersInTheSpectatorsPanel) {
  LobbyPageRig rig;
  rig.view = joiner_view();
  rig.view.is_host = true;
  rig.view.own_member_id = 1;
  const auto centre_x = [&](std::uint32_t member) -> std::optional<double> {
    const ui::AccessNode* node = rig.harness.node(dismiss_id(member));
    if (node == nullptr || !node->bounds) return std::nullopt;
    return ((*node->bounds)[0] + (*node->bounds)[2]) / 2.0;
  };
  rig.frames(2);
  // The page spans 40 to 1240: the players panel is the top row's first fifth or so, the
  // spectators panel its last.
  ASSERT_TRUE(centre_x(2) && centre_x(3) && centre_x(4));
  EXPECT_LT(*centre_x(2), 400.0) << "a member holding a slot plays";
  EXPECT_LT(*centre_x(3), 400.0);
  EXPECT_GT(*centre_x(4), 900.0) << "a member without a slot watches";
  rig.view.slots[1] = {"Team 2", kMemberSlot, 4};
  rig.frames(2);
  ASSERT_TRUE(centre_x(4));
  EXPECT_LT(*centre_x(4), 400.0);
  for (const std::uint32_t member : {2U, 3U, 4U}) EXPECT_LT(*centre_x(member), 400.0) << member;
}

TEST(OnlineLobbyPage, OpenSlotsAreClaimedOwnSlotsGivenUpAndOthersCannotBeChosen) {
  LobbyPageRig rig;
  rig.view = joiner_view();
  rig.frames(2);
  EXPECT_TRUE(rig.disabled(slot_id(0)));
  EXPECT_FALSE(rig.disabled(slot_id(1)));
  EXPECT_TRUE(rig.disabled(slot_id(2)));
  EXPECT_FALSE(rig.disabled(slot_id(3)));
  ASSERT_TRUE(rig.click(slot_id(1)));
  ASSERT_TRUE(rig.click(slot_id(3)));
  ASSERT_TRUE(rig.click(slot_id(0)));
  ASSERT_TRUE(rig.click(slot_id(2)));
  EXPECT_EQ(rig.take_actions(), (std::vector<OnlineAction>{ClaimSlot{1}, GiveUpSlot{3}}));
}

TEST(OnlineLobbyPage, AddMyTeamOffersUpToTheLimitAndRefusesWithItsReason) {
  struct Case {
    std::string name;
    std::vector<std::string> library;
    std::vector<std::size_t> offered;
    std::optional<std::uint8_t> per_player;
    std::size_t cursor;
    std::optional<std::vector<std::size_t>> offers;  // none: refused
    OnlineNotice notice{"", ""};
  };
  const std::vector<Case> cases{
      {"first", {"Alpha", "Beta"}, {}, std::nullopt, 0, std::vector<std::size_t>{0}},
      {"empty library", {}, {}, std::nullopt, 0, std::nullopt, kEmptyLibraryNotice},
      {"already offered", {"Alpha", "Beta"}, {0}, 2, 0, std::nullopt, kAlreadyOfferedNotice},
      // Without room settings one team per player.
      {"limit of one", {"Alpha", "Beta"}, {0}, std::nullopt, 1, std::nullopt, kTeamLimitNotice},
      {"second of two", {"Alpha", "Beta"}, {0}, 2, 1, std::vector<std::size_t>{0, 1}},
  };
  for (const Case& c : cases) {
    LobbyPageRig rig;
    rig.view = joiner_view();
    rig.view.own_team_names = c.library;
    rig.view.offered_teams = c.offered;
    rig.view.teams_per_player = c.per_player;
    rig.fields.own_team_cursor = c.cursor;
    rig.frames(2);
    ASSERT_TRUE(rig.click(kAdd)) << c.name;
    const std::vector<OnlineAction> actions = rig.take_actions();
    if (c.offers) {
      EXPECT_EQ(actions, std::vector<OnlineAction>{OfferTeams{*c.offers}}) << c.name;
    } else {
      EXPECT_TRUE(actions.empty()) << c.name;
      EXPECT_EQ(rig.menu.notice.title, c.notice.title) << c.name;
      EXPECT_EQ(rig.menu.notice.message, c.notice.message) << c.name;
      EXPECT_NE(std::ranges::find(rig.cues, menu::kCueRefused), rig.cues.end()) << c.name;
    }
  }
}

TEST(OnlineLobbyPage, TheTeamStepperShowsTheTeamUnderTheCursorAndWraps) {
  LobbyPageRig rig;
  rig.view = joiner_view();
  rig.view.own_team_names = {"Alpha", "Beta", "Gamma"};
  rig.view.offered_teams = {1};
  rig.view.in_game_teams = {2};
  rig.fields.own_team_cursor = 7;
  rig.frames(2);
  // A cursor past the library is clamped to its last team.
  EXPECT_EQ(rig.fields.own_team_cursor, 2U);
  ASSERT_NE(rig.harness.node(kPick), nullptr);
  EXPECT_NE(text_of(rig.harness.node(kPick)).find("Gamma \u00B7 in game"), std::string::npos)
      << text_of(rig.harness.node(kPick));
  ASSERT_TRUE(rig.click(kPick));
  EXPECT_EQ(rig.fields.own_team_cursor, 0U) << "a step past the end wraps";
  rig.view.own_team_names.clear();
  rig.frames(1);
  EXPECT_NE(text_of(rig.harness.node(kPick)).find("No teams"), std::string::npos)
      << text_of(rig.harness.node(kPick));
}

TEST(OnlineLobbyPage, RemoveMyTeamWithdrawsTheLastOfferElseGivesUpTheFirstOwnSlot) {
  LobbyPageRig rig;
  rig.view = joiner_view();
  rig.view.offered_teams = {0, 1};
  rig.frames(2);
  ASSERT_TRUE(rig.click(kRemove));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{OfferTeams{{0}}});
  rig.view.offered_teams.clear();
  rig.frames(1);
  ASSERT_TRUE(rig.click(kRemove));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{GiveUpSlot{3}});
  // Nothing offered and no slot: nothing to remove.
  rig.view.slots.pop_back();
  rig.frames(1);
  EXPECT_TRUE(rig.disabled(kRemove));
}

TEST(OnlineLobbyPage, SpectateIsRefusedToOneWhoOnlyWatches) {
  LobbyPageRig rig;
  rig.view = joiner_view();
  rig.frames(2);
  ASSERT_TRUE(rig.click(kSpectate));
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{Spectate{}});
  rig.view.slots.pop_back();
  rig.frames(1);
  ASSERT_TRUE(rig.click(kSpectate));
  EXPECT_TRUE(rig.take_actions().empty());
  EXPECT_EQ(rig.menu.notice.title, kAlreadyWatchingNotice.title);
}

TEST(OnlineLobbyPage, ALockedPageDisablesEveryChoice) {
  LobbyPageRig rig;
  rig.view = joiner_view();
  rig.view.locked = true;
  rig.view.offered_teams = {0};
  rig.view.teams_per_player = 2;
  rig.fields.own_team_cursor = 1;
  rig.frames(2);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(rig.disabled(slot_id(i))) << i;
  for (const ui::WidgetId id : {kAdd, kRemove, kSpectate}) EXPECT_TRUE(rig.disabled(id));
  rig.view.is_host = true;
  rig.view.own_member_id = 1;
  rig.frames(1);
  EXPECT_TRUE(rig.disabled(dismiss_id(3)));
}

TEST(OnlineLobbyView, PeersTextsAreCleanedAndBounded) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  const std::vector<Case> cases{
      {"Ann", 128, "Ann"},
      {"A\x01n\x7Fn\n", 128, "Ann"},
      {"K\xC3\xA4se", 128, "K\xC3\xA4se"},
      {"a\xC2\x85z", 128, "az"},
      {"a\xFFz", 128, "a\xEF\xBF\xBDz"},
      {"\xE2\x82", 128, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string(300, 'x'), 128, std::string(128, 'x')},
      // A character that does not fit whole is left out.
      {"abc\xC3\xA4", 4, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_peer_text(c.in, c.max), c.out) << c.in;
}

}  // namespace
}  // namespace zk::menu_online
