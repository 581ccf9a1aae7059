/*
 * Checks how a match starts from the lobby, first through the pure steps (the blocking sentence,
 * the split into players and watchers, the session identity and configuration) and then through
 * start_network_match on both sides. GoRig builds ready lobbies over the simulated network and
 * moves them into NetworkGame values, while FakeDesktop supplies prepared matches and counts the
 * requests for them. In the full runs the host starts first, take_in hands its announcement to a
 * member's lobby, and only then can that member start. One desktop serves all three games, so its
 * switches and its counter are shared between them.
 */
#include <gtest/gtest.h>

#include <set>

#include "lobby_rig.h"
#include "still_match.h"
#include "zk/network_host/network_game.h"
#include "zk/network_session/session_start.h"

namespace zk::network_host {
namespace {

using network_session::test::still_match_checked;
using network_session::test::StillMatch;
using test::kHost;
using test::kSecond;
using test::kThird;
using test::LobbyRig;
using test::setup_of_size;

// Tests flip the fields between calls to choose which refusal or result comes next. Nothing is
// reset by itself, so a switch stays in force until the test sets it back.
class FakeDesktop final : public MultiplayerDesktop {
 public:
  bool data = true;
  bool settings_changed = false;
  std::optional<std::string> preparation_failure;
  // One entry for each team slot, in slot order; a default entry is a human team and {true, 60} a
  // computer team of level value 60. The three defaults fit GoRig's three member slots. A test
  // that changes the kind of a slot must change the entry at the same position, or building the
  // configuration refuses the start.
  std::vector<network_session::ControllerKind> controllers{{}, {}, {}};
  // Shared by the host's and the members' starts, so a test that looks at one start compares the
  // count before and after it.
  int preparations = 0;

  [[nodiscard]] bool has_game_data() const override { return data; }
  [[nodiscard]] bool room_setup_changed() const override { return settings_changed; }
  [[nodiscard]] bool censor_chat() const override { return true; }
  [[nodiscard]] std::optional<net::ChatWordList> chat_word_list() const override { return std::nullopt; }
  [[nodiscard]] std::expected<network_session::PreparedLockstepMatch, std::string> prepare_network_round(
      const network_lobby::NetworkSetup&) override {
    // Counted before the failure is looked at, so a failed preparation counts too and a count of
    // zero proves that a start was refused before it got here.
    ++preparations;
    if (preparation_failure) return std::unexpected(*preparation_failure);
    // Each call makes a match of its own, but the checked values come from the same controllers,
    // which is why the host's configuration and a member's preparation agree.
    return network_session::PreparedLockstepMatch{std::make_unique<StillMatch>(),
                                                  still_match_checked(controllers)};
  }
  [[nodiscard]] std::unique_ptr<network_session::SessionRebuildSource> rebuild_source(
      const network_lobby::NetworkSetup&) override {
    // The sessions started in these tests open without a source to rebuild from.
    return nullptr;
  }
};

// The host and two members with a Setup of three team slots, one each, everyone ready, the door
// closed; the lobbies moved into their games.
struct GoRig {
  // Joiner 0 has id 2 (kSecond) and joiner 1 id 3 (kThird), so members[i] is the peer with id i +
  // 2. The rig stays in use after its lobbies are moved out, for the cells and for settle().
  LobbyRig rig{2};
  FakeDesktop desktop;
  NetworkGame host;
  std::vector<NetworkGame> members;

  // The order matters: members are admitted before they claim slots, the Setup creates the slots
  // before they are claimed, and the view goes out only after the last change. The expectations
  // here are EXPECT_ because gtest's ASSERT_ returns from the function and cannot be used in a
  // constructor.
  GoRig() {
    rig.admit(0);
    rig.admit(1);
    EXPECT_TRUE(
        host_apply_setup(rig.host, setup_of_size(800), std::vector<SetupTeamEntry>(3, {0, 0})).has_value());
    // kThird claims last and so gets slots[2], the slot that the spectator test later takes away
    // from it.
    claim_team_slot(rig.host, kSecond);
    claim_team_slot(rig.host, kThird);
    rig.host.door_open = false;
    // Set directly instead of through messages, and for the host as well, since a start waits for
    // the host's own ready flag like any other player's.
    for (net::LobbyMember& member : rig.host.members) member.ready = true;
    // The flags and the door were changed only in the host's lobby; the members' views learn of
    // them, and of the current revision, through this broadcast. A member can start only on an
    // announcement that matches the revision of its view.
    EXPECT_TRUE(broadcast_lobby_view(rig.host).has_value());
    rig.deliver_to_members();
    host.cell = rig.host_cell;
    // From here rig.host is moved from, and so are rig.members after the loop below. Tests must
    // reach the lobbies through lobby() and member(), and the rig's own functions that work on
    // those lobbies must have run before this point.
    host.lobby = std::move(rig.host);
    host.online = OnlineState::LobbyOpen;
    for (std::size_t i = 0; i < 2; ++i) {
      NetworkGame game;
      // The game gets the cell that belongs to the same joiner as the lobby, so the session opened
      // later listens where the host's messages for this peer arrive.
      game.cell = rig.member_cells[i];
      game.lobby = std::move(rig.members[i]);
      game.online = OnlineState::LobbyOpen;
      members.push_back(std::move(game));
    }
  }
  // std::get throws if the game no longer holds this kind of lobby, so a test that loses its lobby
  // fails at once. The same holds for member().
  HostLobby& lobby() { return std::get<HostLobby>(host.lobby); }
  MemberLobby& member(std::size_t i) { return std::get<MemberLobby>(members[i].lobby); }

  // What member `i` received: its lobby messages go to its lobby, the session frames are returned.
  std::vector<net::SessionMessage> take_in(std::size_t i) {
    // Traffic has to settle before the endpoint is read, otherwise what the host has just sent
    // could be missed and an empty result would prove nothing.
    rig.settle();
    std::vector<net::TransportEvent> other;
    // One read splits the traffic: lobby messages come back as the result, and everything else
    // lands in `other` for the frame decoding below.
    auto messages = receive_lobby_messages(*member(i).endpoint, other);
    EXPECT_TRUE(messages.has_value());
    for (const ReceivedLobbyMessage& message : *messages)
      handle_host_message(member(i), message.sender, message.message);
    std::vector<net::SessionMessage> frames;
    // Events without a payload and payloads that do not decode as a session frame are skipped, so
    // the result holds decoded frames only, in the order they arrived.
    for (net::TransportEvent& event : other)
      if (auto* received = std::get_if<net::TransportReceived>(&event))
        if (auto frame = net::decode_session_frame(received->bytes)) frames.push_back(std::move(*frame));
    return frames;
  }
};

// Starts with several blockers at once: nobody is ready and the door is open. members[0] is the
// host, members[1] Bob and members[2] the watcher, who owns no slot; the cases below rely on these
// positions. There is no endpoint, so the lobby serves only functions that send nothing.
HostLobby blocker_lobby() {
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  lobby.setup = setup_of_size(600);
  lobby.members.push_back(net::LobbyMember{"Bob", kSecond, false, 0});
  lobby.members.push_back(net::LobbyMember{"Watcher", kThird, false, 0});
  lobby.slots = {net::TeamSlot{net::kMemberSlot, kHost}, net::TeamSlot{net::kMemberSlot, kSecond}};
  lobby.door_open = true;
  return lobby;
}

// Each case clears just the blockers that rank before the one it expects and leaves the later ones
// standing. That proves the order as well as the wording: without a Setup the players are also
// unready and the door is open, yet the Setup is named.
TEST(StartBlocker, TheFirstBlockingSentenceInOrder) {
  struct Case {
    const char* what;
    void (*change)(HostLobby&);
    // An empty value means that nothing blocks the start.
    std::optional<std::string> sentence;
  };
  // The order that results is Setup, second player, free slots, readiness, door, trial. In the
  // fourth case the host is ready, Bob is not and the door is open, so Bob is named and not the
  // door.
  const std::vector<Case> cases = {
      {"no Setup", [](HostLobby& l) { l.setup.reset(); }, "Choose the teams and schemes in Setup first."},
      {"the host alone", [](HostLobby& l) { l.members.resize(1); }, "Waiting for another player to join."},
      {"a free slot", [](HostLobby& l) { l.slots.push_back({}); }, "Every human team needs a player."},
      {"an unready player named first, door open", [](HostLobby& l) { l.members[0].ready = true; },
       "Waiting for Bob to be ready."},
      {"everyone ready, door open",
       [](HostLobby& l) {
         l.members[0].ready = true;
         l.members[1].ready = true;
       },
       "Close the door before starting."},
      {"everyone ready, door closed, the entered teams still on trial",
       [](HostLobby& l) {
         l.members[0].ready = true;
         l.members[1].ready = true;
         l.door_open = false;
         l.setup_on_trial = true;
       },
       "Waiting for the check of the entered teams."},
      {"an unready spectator is never waited for",
       [](HostLobby& l) {
         l.members[0].ready = true;
         l.members[1].ready = true;
         l.door_open = false;
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new lobby for each case, so that the changes do not add up.
    HostLobby lobby = blocker_lobby();
    c.change(lobby);
    EXPECT_EQ(start_blocker(lobby), c.sentence);
  }
  HostLobby lobby = blocker_lobby();
  // With nobody ready the host is named before Bob, because it comes first in the member list.
  EXPECT_EQ(start_blocker(lobby), "Waiting for Host to be ready.");
}

// The players come in ascending id order, as a session's configuration names its participants,
// also when the members were admitted in another order (a password answered late); the spectators
// keep the member order.
TEST(StartBlocker, PlayersAreTheHostAndSlotOwnersInIdOrder) {
  // The host owns no slot here and is still a player. Peers 4 and 2 own slots and come out as 2, 4
  // behind the host; peer 3 owns none and watches. The Setup slot has no owner and adds no player.
  const std::vector<net::LobbyMember> members = {{"Host", kHost, false, 0},
                                                 {"A", kSecond, false, 0},
                                                 {"B", kThird, false, 0},
                                                 {"C", net::PeerId{4}, false, 0}};
  const std::vector<net::TeamSlot> slots = {
      {net::kMemberSlot, net::PeerId{4}}, {net::kSetupSlot, {}}, {net::kMemberSlot, kSecond}};
  EXPECT_EQ(split_players_and_watchers(members, slots),
            (Participants{{kHost, kSecond, net::PeerId{4}}, {kThird}}));

  // Admitted as 1, 5, 4, 2, 3 with slots held by 5, 2 and 4: neither the member order nor the slot
  // order is ascending, so the expected 1, 2, 4, 5 can come only from sorting by id.
  const std::vector<net::LobbyMember> late = {{"Host", kHost, false, 0},
                                              {"C", net::PeerId{5}, false, 0},
                                              {"B", net::PeerId{4}, false, 0},
                                              {"A", kSecond, false, 0},
                                              {"D", kThird, false, 0}};
  const std::vector<net::TeamSlot> held = {{net::kMemberSlot, net::PeerId{5}},
                                           {net::kMemberSlot, kSecond},
                                           {net::kMemberSlot, net::PeerId{4}}};
  EXPECT_EQ(split_players_and_watchers(late, held),
            (Participants{{kHost, kSecond, net::PeerId{4}, net::PeerId{5}}, {kThird}}));
}

TEST(SessionIdentity, TwoStartsInOneNanosecondDiffer) {
  // Equal inputs must give the equal identity, so the differences checked next come from the one
  // argument that changes and not from hidden state.
  EXPECT_EQ(session_identity_of(5, 0, 42, 0), session_identity_of(5, 0, 42, 0));
  EXPECT_NE(session_identity_of(5, 0, 42, 0), session_identity_of(5, 0, 42, 1));
  EXPECT_NE(session_identity_of(5, 0, 42, 0), session_identity_of(5, 0, 43, 0));
  // A set drops duplicates, so its size is 64 only if all 64 identities differ, even when several
  // are derived within one clock reading.
  std::set<net::SessionIdentity> seen;
  for (int i = 0; i < 64; ++i) seen.insert(derive_session_identity());
  EXPECT_EQ(seen.size(), 64u);
}

// Slot 0 belongs to a member and slot 1 to the Setup, so the prepared teams must be human, then
// computer. The computer's value 60 is taken from the prepared team, as the slot does not carry
// one.
TEST(SessionConfiguration, EachSlotGivesOneControllerAgainstThePreparedTeams) {
  HostLobby lobby = blocker_lobby();
  lobby.slots = {net::TeamSlot{net::kMemberSlot, kSecond}, net::TeamSlot{net::kSetupSlot, {}}};
  // The session reference pairs the identity with this revision, so a value set on purpose shows
  // that it was carried over.
  lobby.revision = 4;
  // The host takes part although it owns no slot; participants are not the same as controllers.
  const std::vector<net::PeerId> players = {kHost, kSecond};
  const net::SessionIdentity identity{3};
  auto config = build_session_configuration(lobby, players, identity, still_match_checked({{}, {true, 60}}));
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(config->controllers,
            (std::vector<net::TeamController>{{net::TeamController::Kind::Player, kSecond, 0},
                                              {net::TeamController::Kind::Computer, {}, 60}}));
  EXPECT_EQ(config->session, (net::SessionRef{identity, lobby.revision}));
  EXPECT_EQ(config->participants, players);

  // One prepared team against two slots: the counts are compared before the kinds.
  EXPECT_EQ(build_session_configuration(lobby, players, identity, still_match_checked({{}})).error(),
            "The lobby's team slots differ from the prepared Setup.");
  // The counts match now, but the second prepared team is human while its slot has no player.
  EXPECT_EQ(build_session_configuration(lobby, players, identity, still_match_checked({{}, {}})).error(),
            "Every human team needs a player before the match can start.");
  // The opposite mismatch, a member's slot against a computer team, is refused with the same
  // sentence.
  EXPECT_EQ(build_session_configuration(lobby, players, identity, still_match_checked({{true, 5}, {true, 5}}))
                .error(),
            "Every human team needs a player before the match can start.");
}

// The match numbers its teams by their turns: each team number's controller is the slot of the
// Setup position the start order put first, second and so on, the prepared teams' kinds checked at
// the same positions; positions that do not cover the slots one to one are refused.
TEST(SessionConfiguration, ControllersFollowTheMatchesTurnOrderOverTheSlots) {
  HostLobby lobby = blocker_lobby();
  lobby.slots = {net::TeamSlot{net::kMemberSlot, kHost}, net::TeamSlot{net::kSetupSlot, {}},
                 net::TeamSlot{net::kMemberSlot, kThird}};
  lobby.revision = 4;
  const std::vector<net::PeerId> players = {kHost, kThird};
  const net::TeamController host{net::TeamController::Kind::Player, kHost, 0};
  const net::TeamController third{net::TeamController::Kind::Player, kThird, 0};
  const net::TeamController computer{net::TeamController::Kind::Computer, {}, 60};
  struct Case {
    std::vector<std::uint8_t> positions;
    std::vector<net::TeamController> wanted;
  };
  // team_positions[t] is the slot that plays as team t, and an empty list means the Setup's order.
  // For {2, 0, 1}, team 0 takes slot 2 (third), team 1 slot 0 (host) and team 2 slot 1 (computer).
  // The last two lists are each other's inverse, so reading the mapping the wrong way round would
  // swap their results and fail both cases.
  const std::vector<Case> cases = {
      {{}, {host, computer, third}},
      {{0, 1, 2}, {host, computer, third}},
      {{2, 0, 1}, {third, host, computer}},
      {{1, 2, 0}, {computer, third, host}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.positions.size());
    network_session::CheckedSetupValues checked = still_match_checked({{}, {true, 60}, {}});
    checked.team_positions = each.positions;
    auto config = build_session_configuration(lobby, players, net::SessionIdentity{3}, checked);
    ASSERT_TRUE(config.has_value()) << config.error();
    EXPECT_EQ(config->controllers, each.wanted);
    // A member prepared the same match: the configuration agrees with its checked values.
    EXPECT_TRUE(network_session::check_session_setup(*config, checked).has_value());
  }
  // In turn: too short for three slots, slot 0 used twice with slot 2 left out, and a position 3
  // beyond the last slot.
  for (const std::vector<std::uint8_t>& broken :
       {std::vector<std::uint8_t>{0, 1}, std::vector<std::uint8_t>{0, 0, 1}, std::vector<std::uint8_t>{0, 1, 3}}) {
    network_session::CheckedSetupValues checked = still_match_checked({{}, {true, 60}, {}});
    checked.team_positions = broken;
    EXPECT_EQ(build_session_configuration(lobby, players, net::SessionIdentity{3}, checked).error(),
              "The lobby's team slots differ from the prepared Setup.");
  }
  // A configuration in the Setup's order does not agree with a match that plays another order.
  network_session::CheckedSetupValues shuffled = still_match_checked({{}, {true, 60}, {}});
  // With {1, 0, 2} the computer plays first, while the configuration built below names the host as
  // its first controller.
  shuffled.team_positions = {1, 0, 2};
  net::SessionConfig in_setup_order = *build_session_configuration(lobby, players, net::SessionIdentity{3},
                                                                   still_match_checked({{}, {true, 60}, {}}));
  EXPECT_FALSE(network_session::check_session_setup(in_setup_order, shuffled).has_value());
}

// Each obstacle is taken away again before the next is set, so every sentence belongs to a single
// cause.
TEST(NetworkGo, RefusalsBeforeTheLobbyIsLookedAt) {
  GoRig go;
  go.desktop.data = false;
  EXPECT_EQ(start_network_match(go.host, go.desktop), "Choose the game data folder first.");
  go.desktop.data = true;
  go.desktop.settings_changed = true;
  EXPECT_EQ(start_network_match(go.host, go.desktop), "Apply or cancel the changed settings before Go!.");
  go.desktop.settings_changed = false;
  go.host.online = OnlineState::BetweenRounds;
  EXPECT_EQ(start_network_match(go.host, go.desktop), "Open the lobby first.");
  // A refusal must leave the game's state as it was.
  EXPECT_EQ(go.host.online, OnlineState::BetweenRounds);
  // A game made by default has neither a connection nor a lobby.
  NetworkGame nowhere;
  EXPECT_EQ(start_network_match(nowhere, go.desktop), "Not connected to a game.");
  EXPECT_EQ(go.desktop.preparations, 0);
}

// A member may start only when it holds an announcement for the revision of its own view and the
// Setup of that view is complete. Each part is broken once while the others are kept.
TEST(NetworkGo, AMemberBeforeTheAnnouncementOrWithAnotherRevisionIsNotStarted) {
  GoRig go;
  EXPECT_EQ(start_network_match(go.members[0], go.desktop), "The host has not started the match.");
  MemberLobby& member = go.member(0);
  // One revision ahead of the member's view: starting on it would mean preparing a Setup the
  // member has not seen.
  handle_host_message(member, kHost, net::Accepted{net::SessionIdentity{1}, member.view->revision + 1});
  EXPECT_EQ(start_network_match(go.members[0], go.desktop), "The host has not started the match.");
  EXPECT_EQ(go.members[0].online, OnlineState::LobbyOpen);
  EXPECT_FALSE(go.members[0].session.has_value());

  // An announcement for its view, while the Setup that view names has not fully arrived.
  handle_host_message(member, kHost, net::Accepted{net::SessionIdentity{1}, member.view->revision});
  ASSERT_TRUE(member.started.has_value());
  // A byte left in the buffer of arriving Setup data stands for a transfer still under way. The
  // announcement itself is valid, as the line before shows, so only the transfer holds up the
  // start.
  member.setup_bytes.push_back(0);
  EXPECT_EQ(start_network_match(go.members[0], go.desktop), "The host has not started the match.");
  EXPECT_EQ(go.desktop.preparations, 0);
}

// The host prepares its match before it announces anything. A failure therefore leaves no trace in
// the lobby or at the members, and the same lobby can be corrected and started again.
TEST(NetworkGo, AFailedPreparationAnnouncesNothingAndACorrectedSetupThenStarts) {
  GoRig go;
  go.desktop.preparation_failure = "The landscape differs from the host's.";
  EXPECT_EQ(start_network_match(go.host, go.desktop), "The landscape differs from the host's.");
  EXPECT_FALSE(go.lobby().started);
  EXPECT_FALSE(go.lobby().last_start.has_value());
  EXPECT_EQ(go.host.online, OnlineState::LobbyOpen);
  // No session frame went out either; the check after it covers the announcement, which take_in
  // would have handed to the lobby.
  EXPECT_TRUE(go.take_in(0).empty());
  EXPECT_FALSE(go.member(0).started.has_value());

  // The host corrects its Setup, which a started lobby would refuse; everyone confirms again.
  go.desktop.preparation_failure.reset();
  ASSERT_TRUE(
      host_apply_setup(go.lobby(), setup_of_size(900), std::vector<SetupTeamEntry>(3, {0, 0})).has_value());
  // The broadcast must follow these flags, and both members must take in the new view before the
  // start, or the announced revision would not match theirs.
  for (net::LobbyMember& member : go.lobby().members) member.ready = true;
  ASSERT_TRUE(broadcast_lobby_view(go.lobby()).has_value());
  (void)go.take_in(0);
  (void)go.take_in(1);

  EXPECT_EQ(start_network_match(go.host, go.desktop), std::nullopt);
  EXPECT_EQ(go.host.online, OnlineState::MatchRunning);
  EXPECT_EQ(go.host.status, "Starting the match…");
  ASSERT_TRUE(go.lobby().last_start.has_value());
  EXPECT_TRUE(go.lobby().started);
  ASSERT_TRUE(go.host.session.has_value());
  EXPECT_TRUE(std::holds_alternative<network_session::Starting>(go.host.session->stage));
  // The session lists its peers in ascending id order, the host included.
  EXPECT_EQ(go.host.session->members, (std::vector<net::PeerId>{kHost, kSecond, kThird}));
  EXPECT_TRUE(go.host.series.enabled);

  // take_in has to come before the member's start, because it stores the announcement in the
  // member's lobby; without it the member is told that the host has not started.
  for (std::size_t i = 0; i < 2; ++i) {
    (void)go.take_in(i);
    ASSERT_TRUE(go.member(i).started.has_value());
    EXPECT_EQ(go.member(i).started->session, go.lobby().last_start->session);
    EXPECT_EQ(start_network_match(go.members[i], go.desktop), std::nullopt);
    ASSERT_TRUE(go.members[i].session.has_value());
    // The host's session begins in Starting but a member's in Waiting, already holding the match
    // it prepared itself.
    const auto* waiting = std::get_if<network_session::Waiting>(&go.members[i].session->stage);
    ASSERT_NE(waiting, nullptr);
    EXPECT_TRUE(waiting->prepared.has_value());
    EXPECT_FALSE(go.members[i].session->spectator);
    EXPECT_EQ(go.members[i].status, "Starting the match…");
    // The configuration waits for the member's session.
    std::vector<net::TransportEvent> events;
    // Read straight from the endpoint, so that the frame is seen before the session would process
    // it.
    ASSERT_TRUE(go.members[i].session->endpoint.receive(events).has_value());
    std::vector<net::SessionConfig> configs;
    for (net::TransportEvent& event : events)
      if (auto* received = std::get_if<net::TransportReceived>(&event))
        if (auto frame = net::decode_session_frame(received->bytes))
          if (auto* config = std::get_if<net::SessionConfig>(&*frame)) configs.push_back(*config);
    // Exactly one: a configuration that is lost or sent twice fails here.
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].session, (net::SessionRef{go.lobby().last_start->session, go.lobby().revision}));
  }
}

TEST(NetworkGo, EveryStartAnnouncesANewIdentity) {
  GoRig go;
  EXPECT_EQ(start_network_match(go.host, go.desktop), std::nullopt);
  // A copy, since the second start overwrites last_start.
  const auto first = go.lobby().last_start;
  ASSERT_TRUE(first.has_value());
  go.host.online = OnlineState::LobbyOpen;  // back in the lobby as after a round
  go.host.session.reset();
  // The ready flags, the slots and the closed door survive a start, so clearing the session, the
  // state and this flag is enough to start again.
  go.lobby().started = false;
  EXPECT_EQ(start_network_match(go.host, go.desktop), std::nullopt);
  EXPECT_NE(go.lobby().last_start->session, first->session);
}

// A host transport whose session frames fail to go out; lobby messages pass.
class NoFramesTransport final : public net::Transport {
 public:
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return kHost; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes bytes) override {
    // The bytes themselves decide: the announcement is a lobby message and passes, and the first
    // session frame after it fails. This places the failure between the two.
    if (net::is_lobby_message(bytes)) return {};
    return std::unexpected(net::TransportError::connection_closed());
  }
  [[nodiscard]] std::expected<void, net::TransportError> poll(std::vector<net::TransportEvent>&,
                                                              std::size_t) override {
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}
};

// Once the announcement is out, members may act on it, so the host must keep its record even
// though its own session did not open.
TEST(NetworkGo, AFailureAfterTheAnnouncementKeepsItOnRecordAndTheLobbyOpen) {
  GoRig go;
  go.host.cell = network_transport::make_transport_cell(std::make_unique<NoFramesTransport>());
  // The lobby's former endpoint belongs to the rig's cell and would go on sending there, so it is
  // replaced by one over the failing cell.
  go.lobby().endpoint = std::make_unique<network_transport::TransportLease>(
      network_transport::TransportLease::observer(go.host.cell));
  const auto failure = start_network_match(go.host, go.desktop);
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, net::TransportError::connection_closed().message());
  EXPECT_TRUE(go.lobby().started);
  EXPECT_TRUE(go.lobby().last_start.has_value());
  EXPECT_EQ(go.host.online, OnlineState::LobbyOpen);
  EXPECT_FALSE(go.host.session.has_value());
  // The lobby's observer lease still exists and is not counted; zero therefore means that the
  // failed session gave back its own lease.
  EXPECT_EQ(go.host.cell->active_leases(), 0u);
}

TEST(NetworkGo, ASpectatorThatJoinedARunningMatchStartsWithoutAMatch) {
  GoRig go;
  // The second member plays no slot.
  go.lobby().slots[2] = net::TeamSlot{net::kSetupSlot, {}};
  // The third slot has become a computer's, so the third prepared team must be one too, or the
  // host's start is refused.
  go.desktop.controllers = {{}, {}, {true, 40}};
  ASSERT_TRUE(broadcast_lobby_view(go.lobby()).has_value());
  (void)go.take_in(1);
  ASSERT_EQ(start_network_match(go.host, go.desktop), std::nullopt);
  (void)go.take_in(1);
  // Set by hand after the announcement, in place of really joining late.
  go.member(1).joined_running = true;
  // Taken after the host's start, which has already counted one preparation on the shared desktop.
  const int before = go.desktop.preparations;
  ASSERT_EQ(start_network_match(go.members[1], go.desktop), std::nullopt);
  EXPECT_EQ(go.desktop.preparations, before);
  ASSERT_TRUE(go.members[1].session.has_value());
  EXPECT_TRUE(go.members[1].session->spectator);
  const auto& waiting = std::get<network_session::Waiting>(go.members[1].session->stage);
  // The session begins at the step after the configuration, with no prepared match, as a spectator
  // of a running match has none to prepare from the start.
  EXPECT_EQ(waiting.sub_step, network_session::kConfigurationTaken);
  EXPECT_FALSE(waiting.prepared.has_value());
}

}  // namespace
}  // namespace zk::network_host

namespace zk::network_host {
namespace {

// The view is complete, with both slots owned and everyone ready, so the error can come only from
// the cell. It has joined the network but has no peer id, and without one the member cannot be
// found in the view.
TEST(OpenMemberSession, WithoutALocalIdentityTheMemberIsNotConnected) {
  platform::ManualClock clock;
  net_testkit::SimulatedNetwork network{clock};
  auto cell = network_transport::make_transport_cell(network.join());
  FakeDesktop desktop;
  net::LobbyView view;
  view.members = {net::LobbyMember{"Host", kHost, true, 0}, net::LobbyMember{"Bob", kSecond, true, 0}};
  view.slots = {net::TeamSlot{net::kMemberSlot, kHost}, net::TeamSlot{net::kMemberSlot, kSecond}};
  auto session = open_member_session(cell, view, std::nullopt, true, desktop, setup_of_size(600));
  ASSERT_FALSE(session.has_value());
  EXPECT_EQ(net::transport_error_text(session.error()), net::TransportError::not_connected().message());
}

}  // namespace
}  // namespace zk::network_host
