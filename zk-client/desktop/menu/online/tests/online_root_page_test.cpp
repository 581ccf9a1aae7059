// The online root page: the check of "Join a friend" over its worked examples, the refusals and
// their notices, the player-name refusal, the tabs and the saved connection preference, the lobby
// listing and the return refresh, the shake, and the view of the real multiplayer state.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "online_page_rig.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/widget_id.h"

namespace zk::menu_online {
namespace {

using testing::OnlinePageRig;

// Drives the online root page through its rig and checks what a click, a typed join text or a
// changed view leads to: an action, a notice with a cue, a dialog or another face. A rig test sets
// the view, draws frames so that the widgets exist, acts, then reads the rig. The rig does not
// carry out actions, so a test writes the view that the desktop would give back. The join check
// and the view builder are also called directly, without a rig.
const ui::WidgetId kHost = ui::widget_id_from_key(kOnlineHostKey);
const ui::WidgetId kQuick = ui::widget_id_from_key(kOnlineQuickKey);
const ui::WidgetId kJoin = ui::widget_id_from_key(kOnlineJoinKey);
const ui::WidgetId kJoinField = ui::widget_id_from_key(kOnlineJoinFieldKey);
const ui::WidgetId kServers = ui::widget_id_from_key(kOnlineServersKey);

struct JoinCase {
  std::string typed;
  std::variant<JoinTarget, std::string_view> expected;
};

TEST(OnlineJoinTarget, AddressesAndCodesAreCheckedAsTyped) {
  using Kind = JoinTarget::Kind;
  const std::vector<JoinCase> cases{
      {"", kTypeInviteText},
      {"   ", kTypeInviteText},
      {"enet://", kEnterAddressText},
      {"enet://   ", kEnterAddressText},
      {"noray://", kEnterAddressText},
      {"noray://  \t", kEnterAddressText},
      {"ENET://192.168.1.4:27215", kEnterAddressText},
      {"http://example.invalid", kEnterAddressText},
      {"a://", kEnterAddressText},
      {"  enet://192.168.1.4:27215  ", JoinTarget{Kind::Address, "enet://192.168.1.4:27215"}},
      {"noray://abc", JoinTarget{Kind::Address, "noray://abc"}},
      {"abc-DEF_123", JoinTarget{Kind::Code, "abc-DEF_123"}},
      {" abc-DEF_123 ", JoinTarget{Kind::Code, "abc-DEF_123"}},
      {"abc DEF", kNotInviteCodeText},
      {"abc!", kNotInviteCodeText},
      {std::string(32, 'a'), JoinTarget{Kind::Code, std::string(32, 'a')}},
      {std::string(33, 'a'), kNotInviteCodeText},
      {"K\xC3\xA4se", kNotInviteCodeText},
      {"\xFF\xFE", kNotInviteCodeText},
  };
  for (const JoinCase& c : cases) EXPECT_EQ(parse_join_target(c.typed), c.expected) << c.typed;
}

TEST(OnlineRootPage, AnAcceptedJoinRaisesItsActionAfterTheChecks) {
  OnlinePageRig rig;
  rig.frames(2);
  (void)rig.take_actions();
  rig.type_join("  enet://10.0.0.2:27215 ");
  ASSERT_TRUE(rig.click(kJoin));
  EXPECT_EQ(rig.take_user_actions(), std::vector<OnlineAction>{JoinAddress{"enet://10.0.0.2:27215"}});
  EXPECT_FALSE(rig.state.join_shake_start.has_value());

  // The new text replaces the address typed before; were it added to it, the result would not be a
  // valid code.
  rig.type_join("abc-DEF_123");
  ASSERT_TRUE(rig.click(kJoin));
  EXPECT_EQ(rig.take_user_actions(), std::vector<OnlineAction>{JoinCode{"abc-DEF_123"}});
  // The typed text stays in the field.
  EXPECT_EQ(rig.join_text(), "abc-DEF_123");
}

struct RefusalCase {
  std::string name;
  std::string typed;
  bool offline = false;
  std::optional<std::string> lobby_message{};
  std::string player = "Ada";
  std::string title;
  std::string message;
};

TEST(OnlineRootPage, RefusedJoinsShowTheirNoticeShakeAndRaiseNothing) {
  const std::vector<RefusalCase> cases{
      {"empty", "", false, std::nullopt, "Ada", std::string(kTypeInviteText), ""},
      {"scheme alone", "enet://  ", false, std::nullopt, "Ada", std::string(kEnterAddressText), ""},
      {"capitals", "ENET://host:1", false, std::nullopt, "Ada", std::string(kEnterAddressText), ""},
      {"bad code", "abc!", false, std::nullopt, "Ada", std::string(kNotInviteCodeText), ""},
      // Offline is told before the missing player name.
      {"code offline", "abc-DEF_123", true, std::nullopt, "", std::string(kCodeNeedsInternetNotice.title),
       std::string(kCodeNeedsInternetNotice.message)},
      {"code without lobby", "abc-DEF_123", false, "The lobby service did not answer.", "Ada",
       std::string(kCodeNeedsLobbyNotice.title), std::string(kCodeNeedsLobbyNotice.message)},
  };
  // A new rig for each case keeps the notice, cues and shake of one refusal from passing for the
  // next one's.
  for (const RefusalCase& c : cases) {
    OnlinePageRig rig;
    rig.view.player_name = c.player;
    rig.view.lobby_service_message = c.lobby_message;
    // This has to be set before the first frame: the page keeps the address it reads there for
    // five seconds, and the clock stands still.
    if (c.offline) rig.local_address = "Unavailable";
    rig.frames(2);
    rig.type_join(c.typed);
    (void)rig.take_actions();
    ASSERT_TRUE(rig.click(kJoin)) << c.name;
    EXPECT_TRUE(rig.take_user_actions().empty()) << c.name;
    EXPECT_EQ(rig.menu.notice.title, c.title) << c.name;
    EXPECT_EQ(rig.menu.notice.message, c.message) << c.name;
    EXPECT_TRUE(rig.state.join_shake_start.has_value()) << c.name;
    // Cues last one frame, so this relies on click drawing a single frame; another frame before
    // the check would clear them.
    EXPECT_NE(std::ranges::find(rig.cues, menu::kCueRefused), rig.cues.end()) << c.name;
    EXPECT_TRUE(rig.events.empty()) << c.name;
  }
}

TEST(OnlineRootPage, WithoutAPlayerNameHostQuickJoinAndAnAcceptedJoinAskForOne) {
  for (const std::string_view choice : {"host", "quick", "join"}) {
    OnlinePageRig rig;
    rig.view.player_name.clear();
    rig.frames(2);
    // The join text is checked before the player name, so this choice needs a valid address; with
    // an empty field the invite notice would show instead.
    if (choice == "join") rig.type_join("enet://10.0.0.2:27215");
    (void)rig.take_actions();
    ASSERT_TRUE(rig.click(choice == "host" ? kHost : choice == "quick" ? kQuick : kJoin)) << choice;
    EXPECT_TRUE(rig.take_user_actions().empty()) << choice;
    EXPECT_EQ(rig.menu.notice.title, kChoosePlayerNameNotice.title) << choice;
    EXPECT_EQ(rig.menu.notice.message, kChoosePlayerNameNotice.message) << choice;
    // The rig does not clear events, so equality shows that the modal was asked for just once over
    // all the frames.
    EXPECT_EQ(rig.events, (std::vector<menu::MenuRootEvent>{{menu::MenuRootEventKind::OpenModal, 3}}))
        << choice;
    EXPECT_EQ(rig.state.dialog, OnlineDialog::None) << choice;
    // The name refusal does not shake.
    EXPECT_FALSE(rig.state.join_shake_start.has_value()) << choice;
  }
}

TEST(OnlineRootPage, HostGameAndServersOpenTheirDialogsAndQuickJoinStartsItsJob) {
  OnlinePageRig rig;
  rig.frames(2);
  // Opening a dialog must drop text kept from an earlier one; without a value here the check below
  // would pass on its own.
  rig.state.dialog_text = "left over";
  ASSERT_TRUE(rig.click(kHost));
  EXPECT_EQ(rig.state.dialog, OnlineDialog::HostGame);
  EXPECT_FALSE(rig.state.dialog_text.has_value());
  EXPECT_NE(std::ranges::find(rig.cues, menu::kCueModalOpened), rig.cues.end());
  ASSERT_TRUE(rig.click(kServers));
  EXPECT_EQ(rig.state.dialog, OnlineDialog::Servers);
  (void)rig.take_actions();
  ASSERT_TRUE(rig.click(kQuick));
  EXPECT_EQ(rig.take_user_actions(), std::vector<OnlineAction>{StartQuickJoin{}});
}

TEST(OnlineRootPage, DisabledHostingRefusesWithWhyTheLobbyCannotHelp) {
  struct Case {
    bool job;
    bool offline;
    std::optional<std::string> message;
    OnlineNotice notice;
  };
  // Each case sets one cause alone, so the notice shown can be traced to a running job, a missing
  // local address or a failed listing.
  for (const Case& c : {Case{true, false, std::nullopt, kLobbyAnsweringNotice},
                        Case{false, true, std::nullopt, kOfflineNotice},
                        Case{false, false, "The lobby service did not answer.", kLobbyUnreachableNotice}}) {
    OnlinePageRig rig;
    rig.view.online_job_running = c.job;
    rig.view.lobby_service_message = c.message;
    if (c.offline) rig.local_address = "Unavailable";
    rig.frames(2);
    for (const ui::WidgetId id : {kHost, kQuick}) {
      // Without this reset, the notice left by the Host click could let the Quick Join check pass.
      rig.menu.notice = {};
      ASSERT_TRUE(rig.click(id));
      EXPECT_EQ(rig.menu.notice.title, c.notice.title);
      EXPECT_EQ(rig.menu.notice.message, c.notice.message);
      EXPECT_NE(std::ranges::find(rig.cues, menu::kCueRefused), rig.cues.end());
      EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
      EXPECT_TRUE(rig.take_user_actions().empty());
    }
  }
}

TEST(OnlineRootPage, SwitchingTabsSavesThePreferenceOnlyWhenItChanges) {
  OnlinePageRig rig;
  rig.frames(2);
  (void)rig.take_actions();
  // A row other than 0 makes the reset on a tab switch visible.
  rig.state.browser_first_row = 7;
  ASSERT_TRUE(rig.click_tab(1));
  EXPECT_EQ(rig.take_user_actions(),
            (std::vector<OnlineAction>{SelectOnlineTab{kLocalNetworkTab, kPreferLocalNetwork}}));
  EXPECT_EQ(rig.state.browser_first_row, 0U);
  // The desktop applied it: the tab shows and the preference is saved.
  rig.view.connection_tab = kLocalNetworkTab;
  // The page raises the switch as an action and reads the tab from the view, so without these
  // values the click on tab 0 would not be a switch.
  rig.view.saved_connection = kPreferLocalNetwork;
  rig.frame();
  ASSERT_TRUE(rig.click_tab(0));
  EXPECT_EQ(rig.take_user_actions(),
            (std::vector<OnlineAction>{SelectOnlineTab{kInternetTab, kPreferInternet}}));
  // A switch to the tab the saved preference already names saves nothing.
  rig.view.saved_connection = kPreferInternet;
  rig.view.connection_tab = kInternetTab;
  rig.frame();
  rig.view.saved_connection = kPreferLocalNetwork;
  ASSERT_TRUE(rig.click_tab(1));
  EXPECT_EQ(rig.take_user_actions(),
            (std::vector<OnlineAction>{SelectOnlineTab{kLocalNetworkTab, std::nullopt}}));
}

TEST(OnlineRootPage, OnTheLocalNetworkQuickJoinIsNotDrawnAndTheLobbyIsNeverAsked) {
  OnlinePageRig rig;
  rig.view.connection_tab = kLocalNetworkTab;
  rig.frames(3);
  EXPECT_EQ(rig.harness.node(kQuick), nullptr);
  ASSERT_NE(rig.harness.node(kHost), nullptr);
  EXPECT_NE(rig.harness.find_node(ui::Role::TextInput, "enet:// address"), nullptr);
  // Even after an absence the local tab lists nothing through the lobby.
  rig.time += 5.0;
  rig.frames(2);
  // take_user_actions would hide StartLobbyListing here and let the check pass even if the lobby
  // had been asked.
  EXPECT_TRUE(rig.take_actions().empty());
}

TEST(OnlineRootPage, TheInternetTabAsksForTheListingOnceAndAgainAfterAnAbsence) {
  OnlinePageRig rig;
  rig.frame();
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{StartLobbyListing{}});
  rig.view.lobby_requested = true;
  rig.frames(3);
  EXPECT_TRUE(rig.take_actions().empty());
  // Away from the section for a while, then back: the search runs again.
  rig.time += 2.0;
  // The clock stood still through the earlier frames, so this frame sees a gap of two seconds
  // since the last one and takes it as an absence.
  rig.frame();
  EXPECT_EQ(rig.take_actions(), std::vector<OnlineAction>{RefreshOnlineListing{}});
  // No listing while a job runs or a room is open.
  for (const bool job : {true, false}) {
    OnlinePageRig other;
    other.view.online_job_running = job;
    // The first round has a job without a room and the second a room without a job, so each is
    // shown to be enough alone.
    other.view.room_open = !job;
    other.frames(2);
    EXPECT_TRUE(other.take_actions().empty());
  }
  // A tab of the original-style pages reads as the Internet tab, which is set for them.
  OnlinePageRig rooms;
  rooms.view.connection_tab = 1;
  rooms.view.lobby_requested = true;
  rooms.frame();
  // The empty preference means that nothing is saved: the page corrects the tab itself, without a
  // choice by the player.
  EXPECT_EQ(rooms.take_actions(),
            (std::vector<OnlineAction>{SelectOnlineTab{kInternetTab, std::nullopt, false}}));
}

TEST(OnlineRootPage, TheLocalAddressIsReadAtMostEveryFiveSeconds) {
  OnlinePageRig rig;
  rig.view.lobby_requested = true;
  rig.frames(3);
  EXPECT_EQ(rig.local_address_reads, 1);
  EXPECT_FALSE(rig.state.offline);
  rig.local_address = "Unavailable";
  // The first read is at 10.0, so 14.9 is still inside the five seconds and 15.1 is past them; the
  // offline state changes only with the new read.
  rig.time += 4.9;
  rig.frame();
  EXPECT_EQ(rig.local_address_reads, 1);
  rig.time += 0.2;
  rig.frame();
  EXPECT_EQ(rig.local_address_reads, 2);
  EXPECT_TRUE(rig.state.offline);
}

TEST(OnlineRootPage, ARefusedJoinShakesTheBlockUnlessMotionIsReduced) {
  for (const bool reduced : {true, false}) {
    OnlinePageRig rig;
    rig.view.lobby_requested = true;
    rig.reduced_motion = reduced;
    rig.frames(2);
    const std::optional<ui::Rect> still = rig.bounds(kJoinField);
    ASSERT_TRUE(still.has_value());
    // The field is empty, so the click is refused and the shake starts at 10.0; the frame at 10.05
    // falls inside it and the one at 10.55 after it.
    ASSERT_TRUE(rig.click(kJoin));
    rig.time += 0.05;
    rig.frame();
    const std::optional<ui::Rect> moved = rig.bounds(kJoinField);
    ASSERT_TRUE(moved.has_value());
    if (reduced) {
      // The refusal records the shake's start with reduced motion too, but the drawn position must
      // not change.
      EXPECT_FLOAT_EQ(moved->min.x, still->min.x);
    } else {
      EXPECT_NE(moved->min.x, still->min.x);
    }
    // Once the shake is over the block is back in place.
    rig.time += 0.5;
    rig.frame();
    EXPECT_FLOAT_EQ(rig.bounds(kJoinField)->min.x, still->min.x);
  }
}

TEST(OnlineRootPage, TheLobbyAndTheMatchLeaveThePageAndTheRootComesBackWithFreshFocus) {
  OnlinePageRig rig;
  rig.frames(2);
  rig.state.join_text = "typed";
  rig.view.session = OnlineSessionState::Lobby;
  rig.frame();
  EXPECT_EQ(rig.face, OnlineFace::Lobby);
  EXPECT_EQ(rig.harness.node(kHost), nullptr);
  rig.view.session = OnlineSessionState::Match;
  rig.frame();
  EXPECT_EQ(rig.face, OnlineFace::Match);
  // The remembered focus and the open dialog are planted here so that the return to the root has
  // something to clear.
  rig.menu.focus.remembered[0] = kServers;
  rig.state.dialog = OnlineDialog::LeaveConfirmation;
  rig.view.session = OnlineSessionState::NoSession;
  rig.frame();
  EXPECT_EQ(rig.face, OnlineFace::Root);
  EXPECT_FALSE(rig.state.join_text.has_value());
  EXPECT_FALSE(rig.menu.focus.remembered.contains(0));
  EXPECT_EQ(rig.state.dialog, OnlineDialog::None);
  ASSERT_TRUE(rig.prompts.has_value());
  ASSERT_EQ(rig.prompts->size(), 3U);
  EXPECT_EQ((*rig.prompts)[0].label, "Switch tab");
}

TEST(OnlineRootPage, TheViewReadsTheMultiplayerState) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  OnlineRootView view = online_root_view(state, kPreferInternet);
  EXPECT_EQ(view.session, OnlineSessionState::NoSession);
  EXPECT_FALSE(view.online_job_running);
  EXPECT_FALSE(view.lobby_service_message.has_value());
  // The text of a failed listing becomes the view's lobby message, which makes the page refuse
  // hosting and joins by code.
  state.lobby_listing_error = {multiplayer::LobbyListingOutcome::Kind::Failed, "No answer."};
  state.player_name = "Ada";
  state.status_text = "Hello";
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  view = online_root_view(state, kPreferLocalNetwork);
  EXPECT_EQ(view.lobby_service_message, std::optional<std::string>("No answer."));
  EXPECT_EQ(view.player_name, "Ada");
  EXPECT_EQ(view.status_message, "Hello");
  EXPECT_EQ(view.connection_tab, kLocalNetworkTab);
  // The saved connection comes from the argument and not from the state, so the second call gives
  // the other preference.
  EXPECT_EQ(view.saved_connection, kPreferLocalNetwork);
}

}  // namespace
}  // namespace zk::menu_online
