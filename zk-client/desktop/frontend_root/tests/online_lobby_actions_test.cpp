// The game lobby's choices as the Online screen applies them after the frame, over a real game of
// two desktops on loopback (every socket on 127.0.0.1 with a port the system chooses, every wait
// bounded in wall-clock time): the host's settings settled into its draft or dropping it when they
// are those in force, Cancel changes with its status and emptied fields, the door, Go!'s cue and
// Copy code's notice; a member's ready flag and chat line reaching the host, both of one frame
// carried out, and a blank line not sent; Options and Weapons leading the host to the local Setup;
// a browser row joined, and Leave before and after the host answered; the address "Try again" read
// kept as the computer's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "network_desktops.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_root.h"
#include "zk/menu_online/browser_row.h"
#include "zk/menu_online/online_root_page.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/menu_online_screen/online_screen.h"
#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer/network_start_cancel.h"
#include "zk/multiplayer/room_setup.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root {
namespace {

using menu_online::OnlineAction;
using menu_online_screen::apply_online_actions;

class OnlineLobbyActions : public ::testing::Test, public multiplayer_tick::test::NetworkDesktops {
 protected:
  void SetUp() override { add_machines(); }
  void TearDown() override { leave_all(); }

  // One frame on `machine` that applies `actions` as the Online screen does after its pages drew.
  void apply(multiplayer_tick::test::DesktopMachine& machine, std::vector<OnlineAction> actions) {
    ui_testkit::UiHarness harness(
        [&](ui::Ui& ui) {
          menu.cues.clear();
          menu::MenuFrame frame{ui, menu.focus, menu.motion, menu.cues, menu.notice, 16.0F, nullptr};
          apply_online_actions(*machine.desktop, frame, page, actions);
          cues = menu.cues;
        },
        ui::Vec2{640.0F, 480.0F});
    harness.frame();
  }

  [[nodiscard]] network_host::HostLobby& host_lobby() {
    return std::get<network_host::HostLobby>(host().state().game.lobby);
  }

  menu::MenuUiState menu{};
  menu_online::OnlinePageState page{};
  std::vector<std::uint8_t> cues{};
};

TEST_F(OnlineLobbyActions, TheHostsSettingsBecomeItsDraftAndCancelChangesDropsIt) {
  ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
  multiplayer::MultiplayerState& state = host().state();
  const std::optional<multiplayer::RoomSettings> in_force = multiplayer::current_room_settings(state);
  ASSERT_TRUE(in_force.has_value());

  // Out of range values are kept within their ranges, a blank password is none and a name that is
  // only the default title is no name of its own.
  apply(host(), {menu_online::LobbySettings{"   ", "  Hostess's game ", false, 9, 0, 12}});
  ASSERT_TRUE(state.room_settings_draft.has_value());
  EXPECT_EQ(*state.room_settings_draft, (multiplayer::RoomSettings{std::nullopt, std::nullopt, 6, 1, 9}));

  // Cancel changes drops the draft and both settings fields, and says so.
  page.fields.optional[menu_online::kLobbyPasswordDraftField - menu_online::kFirstOptionalField] = "half";
  page.fields.optional[menu_online::kLobbyNameDraftField - menu_online::kFirstOptionalField] = "typed";
  apply(host(), {menu_online::CancelChanges{}});
  EXPECT_FALSE(state.room_settings_draft.has_value());
  EXPECT_EQ(state.status_text, menu_online::kSettingsCancelledText);
  EXPECT_FALSE(
      page.fields.optional[menu_online::kLobbyPasswordDraftField - menu_online::kFirstOptionalField]);
  EXPECT_FALSE(page.fields.optional[menu_online::kLobbyNameDraftField - menu_online::kFirstOptionalField]);

  // A name and password of its own make a draft; the values in force, in one queue after it, drop it.
  apply(host(), {menu_online::LobbySettings{"pass", "Cup final", false, in_force->teams_allowed,
                                            in_force->teams_per_player, in_force->victories_required}});
  ASSERT_TRUE(state.room_settings_draft.has_value());
  EXPECT_EQ(state.room_settings_draft->password, std::optional<std::string>("pass"));
  EXPECT_EQ(state.room_settings_draft->title, std::optional<std::string>("Cup final"));
  apply(host(),
        {menu_online::LobbySettings{"pass", "Cup", false, 2, 1, 1},
         menu_online::LobbySettings{in_force->password, in_force->title, false, in_force->teams_allowed,
                                    in_force->teams_per_player, in_force->victories_required}});
  EXPECT_FALSE(state.room_settings_draft.has_value());
}

TEST_F(OnlineLobbyActions, TheDoorGoAndCopyCodeAnswerTheHost) {
  ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
  ASSERT_TRUE(host_lobby().door_open);
  apply(host(), {menu_online::SetDoor{false}});
  EXPECT_FALSE(host_lobby().door_open);
  apply(host(), {menu_online::SetDoor{true}});
  EXPECT_TRUE(host_lobby().door_open);

  // Go! plays its cue when it is applied, whatever the session answers.
  apply(host(), {menu_online::StartMatch{}});
  EXPECT_NE(std::ranges::find(cues, menu::kCueBattleStarted), cues.end());

  apply(host(), {menu_online::CopyInviteCode{"abc-DEF_123"}});
  EXPECT_EQ(menu.notice.title, menu_online::kCopiedNotice.title);
  EXPECT_EQ(menu.notice.message, menu_online::kCopiedNotice.message);
}

TEST_F(OnlineLobbyActions, TheAddressTryAgainReadBecomesTheComputersAddress) {
  multiplayer::MultiplayerState& state = host().state();
  apply(host(), {menu_online::StoreLocalAddress{"Unavailable"}});
  EXPECT_EQ(state.local_ip_text, "Unavailable");
  apply(host(), {menu_online::StoreLocalAddress{"192.168.1.20"}});
  EXPECT_EQ(state.local_ip_text, "192.168.1.20");
}

TEST_F(OnlineLobbyActions, AMembersReadyFlagAndChatLineReachTheHostAndABlankLineIsNotSent) {
  ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
  const auto member_ready = [&] {
    const auto& members = host_lobby().members;
    return members.size() == 2 && members[1].ready;
  };
  ASSERT_FALSE(member_ready());
  apply(member(), {menu_online::SetReady{true}});
  EXPECT_TRUE(frames_until(member_ready)) << member().state().status_text;

  const auto host_heard = [&](std::string_view text) {
    const auto& history = host_lobby().chat.history;
    return std::ranges::any_of(
        history, [&](const net::ChatLine& line) { return line.text.find(text) != std::string::npos; });
  };
  member().state().drafts.chat_draft = " \t ";
  const std::string status = member().state().status_text;
  apply(member(), {menu_online::SendChat{}});
  EXPECT_EQ(member().state().drafts.chat_draft, " \t ");
  EXPECT_EQ(member().state().status_text, status);

  member().state().drafts.chat_draft = "Hello host";
  apply(member(), {menu_online::SendChat{}});
  EXPECT_TRUE(member().state().drafts.chat_draft.empty()) << member().state().status_text;
  EXPECT_TRUE(frames_until([&] { return host_heard("Hello host"); }));

  // Two choices of one frame are both carried out.
  member().state().drafts.chat_draft = "Not ready after all";
  apply(member(), {menu_online::SetReady{false}, menu_online::SendChat{}});
  EXPECT_TRUE(member().state().drafts.chat_draft.empty()) << member().state().status_text;
  EXPECT_TRUE(frames_until([&] { return !member_ready() && host_heard("Not ready after all"); }))
      << member().state().status_text;
}

// The settings panel's Options and Weapons lead the host from the Multiplayer page to the Play
// page's local Setup, with the activation cue; the hosted game stays open.
TEST_F(OnlineLobbyActions, OpenPlaySetupTakesTheHostToTheLocalSetupWithTheGameOpen) {
  ASSERT_NO_FATAL_FAILURE(join(two_team_request()));
  shell::DesktopState& desktop = *host().desktop;
  ASSERT_EQ(desktop.page(), shell::ShellPage::Home);
  ASSERT_TRUE(desktop.open_home_destination_page(shell::kHomeMultiplayer).has_value());
  ASSERT_EQ(desktop.page(), shell::ShellPage::Multiplayer);
  apply(host(), {menu_online::OpenPlaySetup{}});
  EXPECT_NE(std::ranges::find(cues, menu::kCueActivated), cues.end());
  EXPECT_EQ(desktop.page(), shell::ShellPage::Setup);
  EXPECT_TRUE(std::holds_alternative<network_host::HostLobby>(host().state().game.lobby));
}

// A browser row joined and the lobby's Leave, as the Online screen applies them: a direct row's
// address becomes the typed join address and joins the host; leaving before the host answered
// cancels the connection, leaving a joined lobby says so.
TEST_F(OnlineLobbyActions, ABrowserRowJoinsTheHostAndLeaveSaysWhatItEnded) {
  ASSERT_EQ(multiplayer::host_network_game(host().state(), host().desktop->multiplayer_desktop(),
                                           two_team_request()),
            std::nullopt)
      << host().state().status_text;
  ASSERT_EQ(multiplayer::set_room_door(host().state(), true), std::nullopt);
  menu_online::BrowserRow row;
  row.kind = menu_online::BrowserRow::Kind::DirectAddress;
  row.join_text = fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host().state()));
  row.name = "Hostess's game";
  multiplayer::MultiplayerState& guest = member().state();
  apply(member(), {menu_online::JoinBrowserRow{row}, menu_online::LeaveGame{}});
  EXPECT_EQ(guest.drafts.join_address_text, row.join_text);
  EXPECT_EQ(guest.status_text, multiplayer::kConnectionCancelledText);
  EXPECT_EQ(multiplayer::network_game_state(guest), multiplayer::NetworkGameState::Idle);

  apply(member(), {menu_online::JoinBrowserRow{row}});
  ASSERT_TRUE(frames_until([&] {
    const auto* lobby = std::get_if<network_host::MemberLobby>(&guest.game.lobby);
    return lobby != nullptr && lobby->view && lobby->view->members.size() == 2;
  })) << guest.status_text;
  apply(member(), {menu_online::LeaveGame{}});
  EXPECT_EQ(guest.status_text, network_host::kLeftGameText);
  EXPECT_EQ(multiplayer::network_game_state(guest), multiplayer::NetworkGameState::Idle);
}

}  // namespace
}  // namespace zk::frontend_root
