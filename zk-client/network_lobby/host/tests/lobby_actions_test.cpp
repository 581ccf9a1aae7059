// One frame's lobby actions on the host and on a member over the simulated network: private lines,
// slots with their texts, ready before the Setup is in, removal, and leaving.
#include <gtest/gtest.h>

#include <vector>

#include "lobby_rig.h"
#include "zk/network_host/lobby_actions.h"

namespace zk::network_host {
namespace {

using test::kHost;
using test::kSecond;
using test::kThird;
using test::LobbyRig;

// A desktop whose Go! is never reached in these tests.
class NoMatchDesktop final : public MultiplayerDesktop {
 public:
  [[nodiscard]] bool has_game_data() const override { return false; }
  [[nodiscard]] bool room_setup_changed() const override { return false; }
  [[nodiscard]] bool censor_chat() const override { return false; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    // Preparing a round fails with a text, so a test that reached Go! by mistake would get an
    // error and no match.
    return std::unexpected(std::string("no match here"));
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    return nullptr;
  }
};

// A host game with two admitted members, ready for apply_lobby_actions. The members stay in the
// rig, so their side can still be read there.
struct ActionRig {
  LobbyRig rig{2};
  NoMatchDesktop desktop;
  NetworkGame host;

  ActionRig() {
    // Admitting works on rig.host, so it has to come before the lobby is moved into the game.
    // After the move use lobby() to reach it; rig.host is then only an emptied shell.
    rig.admit(0);
    rig.admit(1);
    rig.deliver_to_members();
    host.cell = rig.host_cell;
    host.lobby = std::move(rig.host);
    host.online = OnlineState::LobbyOpen;
  }
  // Holds only while the game has a host lobby: std::get throws once leaving has emptied the
  // variant.
  HostLobby& lobby() { return std::get<HostLobby>(host.lobby); }
  // The whispered lines the joiner received (each other member's whisper is only a notice to it).
  std::size_t whispers(std::size_t joiner) {
    rig.settle();
    std::size_t count = 0;
    // Reading consumes the messages, so each call counts only the lines since the last one. The
    // test below calls it once for each joiner first to clear what admission sent.
    for (test::Received& item : rig.received(joiner))
      if (auto* frame = std::get_if<net::SessionMessage>(&item))
        if (auto* delivery = std::get_if<net::ChatDelivery>(frame);
            delivery && delivery->kind == net::ChatKind::Whisper) {
          EXPECT_EQ(delivery->text, "hello");
          ++count;
        }
    return count;
  }
};

TEST(LobbyActions, PrivateLinesGoToTheChosenPlayersButNeverToOneself) {
  ActionRig rig;
  (void)rig.whispers(0);
  (void)rig.whispers(1);
  // All three are chosen, the host among them. The host is left out without complaint, as the
  // others still receive the line.
  LobbyPageFields page{
      .chat_draft = "hello", .private_message = true, .chosen_players = {kHost, kSecond, kThird}};
  apply_lobby_actions(rig.host, rig.desktop, LobbyActions{.send_chat = true}, page);
  EXPECT_EQ(page.status, "");
  EXPECT_EQ(page.chat_draft, "") << "a sent line empties the draft";
  // Two lines: one to each member, none to the host itself.
  EXPECT_EQ(rig.whispers(0), 1U);
  EXPECT_EQ(rig.whispers(1), 1U);

  // With the host taken out nobody is left, so the line is refused, and the draft stays so that
  // the player can choose someone and send it again.
  LobbyPageFields only_self{.chat_draft = "hello", .private_message = true, .chosen_players = {kHost}};
  apply_lobby_actions(rig.host, rig.desktop, LobbyActions{.send_chat = true}, only_self);
  EXPECT_EQ(only_self.status, "Choose who receives the private message in the player list.");
  EXPECT_EQ(only_self.chat_draft, "hello");

  LobbyPageFields blank{.chat_draft = "   "};
  apply_lobby_actions(rig.host, rig.desktop, LobbyActions{.send_chat = true}, blank);
  EXPECT_EQ(blank.status, "Type a message first.");
}

// Gives the host a small lobby where each slot is in a different state, asks for things it may not
// have, and then for the one thing it may.
TEST(LobbyActions, TheHostsSlotActionsSayWhyTheyAreRefused) {
  ActionRig rig;
  HostLobby& lobby = rig.lobby();
  // Slot 0 is held by kSecond, slot 1 is free but reserved for kThird by the line below, and slot
  // 2 is free for anyone.
  lobby.slots = {net::TeamSlot{net::kMemberSlot, kSecond}, net::TeamSlot{}, net::TeamSlot{}};
  lobby.reservations = {std::nullopt, kThird, std::nullopt};
  struct Case {
    LobbyActions actions;
    std::string_view status;
  };
  // Slot 0 is taken and slot 7 lies beyond the three slots, and both read the same text; slot 1 is
  // refused for its reservation. Slot 0 cannot be given up because kSecond holds it, not the host.
  // The host is a member but cannot be dismissed, and id 9 belongs to nobody.
  const Case cases[] = {
      {{.pick_slot = 0}, "That team is not available."},
      {{.pick_slot = 1}, "That team belongs to the player who entered it."},
      {{.pick_slot = 7}, "That team is not available."},
      {{.give_up_slot = 0}, "You do not control that team."},
      {{.dismiss = kHost}, "Choose a joined player first."},
      {{.dismiss = net::PeerId{9}}, "Choose a joined player first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    LobbyPageFields page{.removal_choice = kSecond};
    apply_lobby_actions(rig.host, rig.desktop, c.actions, page);
    EXPECT_EQ(page.status, c.status);
    // A dismissal clears the removal choice even when it is refused; the slot actions leave it
    // alone.
    EXPECT_EQ(page.removal_choice.has_value(), !c.actions.dismiss.has_value());
  }
  // Noted after the refused actions, so the increase checked below comes from the pick alone.
  const std::uint32_t revision = lobby.revision;
  LobbyPageFields page;
  apply_lobby_actions(rig.host, rig.desktop, LobbyActions{.pick_slot = 2}, page);
  EXPECT_EQ(page.status, "");
  EXPECT_EQ(lobby.slots[2], (net::TeamSlot{net::kMemberSlot, kHost}));
  EXPECT_GT(lobby.revision, revision) << "every member confirms again";
}

// Takes a member through the stages of joining: no view yet, then a view whose Setup is
// incomplete. Ready is refused in both, with a different text, while clearing ready passes in the
// second.
TEST(LobbyActions, AMemberIsReadyOnlyOnceTheHostsSetupIsIn) {
  LobbyRig rig(1);
  rig.admit(0);
  NoMatchDesktop desktop;
  NetworkGame game;
  game.cell = rig.member_cells[0];
  // Only the member moves into the game. The host stays in the rig, where its endpoint shows what
  // the member really sent.
  game.lobby = std::move(rig.members[0]);
  game.online = OnlineState::LobbyOpen;
  MemberLobby& member = std::get<MemberLobby>(game.lobby);

  LobbyPageFields page;
  member.view.reset();
  apply_lobby_actions(game, desktop, LobbyActions{.ready = true}, page);
  EXPECT_EQ(page.status, "Still joining the game.");

  net::LobbyView view;
  view.revision = 3;
  // The view announces a Setup of this size while member.setup is emptied below, which is how a
  // transfer still under way looks.
  view.setup_size = 20'000;  // the Setup's last part has not come
  member.view = view;
  member.setup.reset();
  // Empties the host's endpoint first, so that the later check for silence is not disturbed by
  // older messages.
  rig.settle();
  std::vector<net::TransportEvent> ignored;
  (void)receive_lobby_messages(*rig.host.endpoint, ignored);
  apply_lobby_actions(game, desktop, LobbyActions{.ready = true}, page);
  EXPECT_EQ(page.status, "Still receiving the host's Setup.");
  rig.settle();
  auto received = receive_lobby_messages(*rig.host.endpoint, ignored);
  ASSERT_TRUE(received.has_value());
  EXPECT_TRUE(received->empty()) << "nothing is sent";

  // Clearing ready is always sent once a view is there.
  page.status.clear();
  // The status was emptied just before, so finding it empty afterwards shows that this call wrote
  // no refusal.
  apply_lobby_actions(game, desktop, LobbyActions{.ready = false}, page);
  EXPECT_EQ(page.status, "");
  rig.settle();
  received = receive_lobby_messages(*rig.host.endpoint, ignored);
  ASSERT_TRUE(received.has_value());
  ASSERT_EQ(received->size(), 1U);
  // The message carries 3, the revision of the view that the member answers.
  EXPECT_EQ(received->front().message, net::LobbyMessage{(net::SetReady{3, {}, false})});
}

TEST(LobbyActions, LeavingEndsTheGameAndAnIdleGameDoesNothing) {
  ActionRig rig;
  LobbyPageFields page;
  apply_lobby_actions(rig.host, rig.desktop, LobbyActions{.leave = true}, page);
  EXPECT_EQ(page.status, "You left the game.");
  EXPECT_EQ(rig.host.online, OnlineState::Idle);
  LobbyPageFields idle{.chat_draft = "hi"};
  // Both actions are set, yet an idle game carries out neither: the draft stays, and no text about
  // leaving appears.
  apply_lobby_actions(rig.host, rig.desktop, LobbyActions{.send_chat = true, .leave = true}, idle);
  EXPECT_EQ(idle.status, "");
  EXPECT_EQ(idle.chat_draft, "hi");
}

}  // namespace
}  // namespace zk::network_host
