// The host applying its room settings: only the host may, a changed local setup is prepared again
// and given to the lobby, the draft's values are checked in order with the first refusal ending the
// operation and the draft kept, lowering teams per player cuts the members' offers, and an apply
// without a draft or a changed setup still confirms. Sockets are on 127.0.0.1 only.
#include "zk/multiplayer_tick/room_operations.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <chrono>
#include <thread>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/leave_session.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"
#include "zk/platform/one_message_channel.h"
#include "zk/testkit/team_writer.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick::room_operation_tests {
namespace {

using multiplayer::MultiplayerState;
using multiplayer::RoomSettings;
using multiplayer::StillMatchDesktop;

// The local setup as a test sets it: its snapshot, and the Setup it prepares (or why it does not).
class FakeHostedSetup final : public multiplayer::HostedSetupDesktop {
 public:
  // Answers whatever the test last wrote to `snapshot`, so editing that field after a room has
  // recorded it is how a test stages a changed local setup.
  [[nodiscard]] multiplayer::RoomSetupSnapshot current_room_setup() const override { return snapshot; }
  // Counts the call before looking at `refusal`, so a refused attempt counts too: one refusal
  // followed by one success leaves `prepared` at 2.
  [[nodiscard]] std::expected<multiplayer::PreparedHostSetup, std::string> prepare_hosted_setup() override {
    ++prepared;
    if (refusal) return std::unexpected(*refusal);
    return multiplayer::PreparedHostSetup{setup, teams};
  }

  multiplayer::RoomSetupSnapshot snapshot{};
  // Starts as the same Setup that `HostedRoom` hosts with; a test that wants to see a new one
  // arrive in the lobby changes this first.
  network_lobby::NetworkSetup setup = multiplayer::three_team_request().room_setup;
  std::vector<network_host::SetupTeamEntry> teams = multiplayer::three_team_request().teams;
  // Returned by copy and never cleared here, so each preparation fails with this sentence until
  // the test resets it.
  std::optional<std::string> refusal;
  int prepared = 0;
};

// Requires a state that is hosting: `std::get` throws on any other lobby alternative. The
// reference points into `state`, so writes through it change the live lobby.
[[nodiscard]] network_host::HostLobby& host_lobby(MultiplayerState& state) {
  return std::get<network_host::HostLobby>(state.game.lobby);
}

// A fresh room hosted by "Hostess" whose recorded setup equals the fake's, so an apply prepares
// nothing until the test edits `hosted.snapshot`.
struct HostedRoom {
  StillMatchDesktop desktop;
  FakeHostedSetup hosted;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  HostedRoom() {
    // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
    // The baseline that later applies are compared with. It is a copy, so a later edit of
    // `hosted.snapshot` makes the two differ.
    host.applied_room_setup = hosted.snapshot;
  }
};

TEST(ApplyRoomSettings, OnlyTheHostApplies) {
  StillMatchDesktop desktop;
  FakeHostedSetup hosted;
  MultiplayerState idle = multiplayer::loopback_state("Ann");
  // With a draft waiting, the refusal can only come from the role, and the check after the call
  // shows that the draft is not consumed.
  idle.room_settings_draft = RoomSettings{};
  EXPECT_EQ(apply_room_settings(idle, desktop, hosted), "Only the host can apply settings.");
  EXPECT_TRUE(idle.room_settings_draft.has_value());

  MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  MultiplayerState member = multiplayer::loopback_state("Guest");
  ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);
  EXPECT_EQ(apply_room_settings(member, desktop, hosted), "Only the host can apply settings.");
  // Both refused calls were given this same fake, so zero shows that neither the idle player nor
  // the member got as far as preparing a Setup.
  EXPECT_EQ(hosted.prepared, 0);
}

TEST(ApplyRoomSettings, WithoutADraftOrAChangedSetupEveryPlayerStillConfirms) {
  HostedRoom room;
  // Cleared so that an advert found after the apply must have been published by it and not left
  // over from hosting.
  room.host.published_room_advert.reset();
  ASSERT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), std::nullopt);
  EXPECT_EQ(room.hosted.prepared, 0);
  EXPECT_EQ(room.host.status_text, "Settings applied. Every player confirms them again.");
  EXPECT_EQ(room.host.applied_room_setup, room.hosted.snapshot);
  EXPECT_TRUE(room.host.published_room_advert.has_value());
}

TEST(ApplyRoomSettings, AChangedLocalSetupIsPreparedAgainAndGivenToTheLobby) {
  HostedRoom room;
  // Edited after the room recorded its copy, so the apply sees a changed setup and has to prepare
  // it.
  room.hosted.snapshot.counts[0] = 5;
  room.hosted.refusal = "Apply a terrain in the terrain editor first.";
  // One baseline for both applies below: the refused one must leave the revision equal to it, the
  // successful one must raise it.
  const std::uint32_t revision = host_lobby(room.host).revision;
  EXPECT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), "Apply a terrain in the terrain editor first.");
  // The old snapshot has to stay recorded after a failure. Were the new one recorded, the next
  // apply would see no change and never prepare the setup.
  EXPECT_NE(room.host.applied_room_setup, room.hosted.snapshot);
  EXPECT_EQ(host_lobby(room.host).revision, revision);

  // The snapshot is not touched again: it still differs from the recorded one, which is what makes
  // the second apply prepare, for a count of 2.
  room.hosted.refusal.reset();
  room.hosted.setup.team_settings = {4, 4, 4, 0, 0, 0, 0, 0, 3};
  ASSERT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), std::nullopt);
  EXPECT_EQ(room.hosted.prepared, 2);
  EXPECT_EQ(host_lobby(room.host).setup, room.hosted.setup);
  ASSERT_TRUE(room.host.room_offer.has_value());
  EXPECT_EQ(room.host.room_offer->setup, room.hosted.setup);
  EXPECT_EQ(room.host.applied_room_setup, room.hosted.snapshot);
  EXPECT_GT(host_lobby(room.host).revision, revision);
  EXPECT_FALSE(room_setup_changed(room.host, room.hosted.snapshot));
}

// Each refused value ends the apply with its sentence; the draft stays for the host to correct.
TEST(ApplyRoomSettings, TheDraftsValuesAreCheckedInOrder) {
  // One draft and its expected outcome; an empty `text` means the apply succeeds.
  struct Case {
    std::uint8_t teams_per_player;
    std::uint8_t victories;
    bool series_running;
    std::optional<std::string> text;
  };
  // The refused values sit just outside their ranges, 0 and 6 for teams, 0 and 10 for victories,
  // and the last row takes both upper limits, 5 and 9. The row with 3 victories is within range
  // and fails only because the series is running.
  const std::vector<Case> cases{
      {0, 1, false, "Teams per player must be 1 to 5."},
      {6, 1, false, "Teams per player must be 1 to 5."},
      {1, 0, false, "Victories required must be 1 to 9."},
      {1, 10, false, "Victories required must be 1 to 9."},
      {1, 3, true, "Victories required stays fixed until a team wins the series."},
      {2, 1, true, std::nullopt},  // the same victories apply even while the series runs
      {5, 9, false, std::nullopt},
  };
  for (const Case& each : cases) {
    // A new room for each row, so that settings applied or a series locked by one row cannot
    // affect the next.
    HostedRoom room;
    host_lobby(room.host).series_locked = each.series_running;
    // Starting from the room's current settings leaves the other fields unchanged, so only the two
    // values under test can decide the outcome.
    RoomSettings draft = *multiplayer::current_room_settings(room.host);
    draft.teams_per_player = each.teams_per_player;
    draft.victories_required = each.victories;
    room.host.room_settings_draft = draft;
    EXPECT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), each.text)
        << int{each.teams_per_player} << " " << int{each.victories};
    // A refused draft is kept and an accepted one is consumed, so a draft remains exactly when a
    // sentence came back.
    EXPECT_EQ(room.host.room_settings_draft.has_value(), each.text.has_value());
    if (!each.text) {
      EXPECT_EQ(host_lobby(room.host).teams_per_player, each.teams_per_player);
      EXPECT_EQ(host_lobby(room.host).victories_required, each.victories);
    }
  }
}

TEST(ApplyRoomSettings, LoweringTeamsPerPlayerCutsTheMembersOffers) {
  HostedRoom room;
  // Read again after each apply below, so it relies on the apply changing the lobby in place
  // rather than replacing it.
  network_host::HostLobby& lobby = host_lobby(room.host);
  lobby.teams_per_player = 3;
  const std::vector<testkit::TeamRecordContent> names{{.name = "One"}, {.name = "Two"}, {.name = "Three"}};
  std::vector<std::vector<std::uint8_t>> records;
  for (const auto& name : names) records.push_back(testkit::write_team_record(name));
  // Written straight into the lobby, since neither peer has joined: peer 5 offers three teams,
  // peer 6 only one. The events are then drained so that those collected later come from the apply
  // alone.
  lobby.offered_teams = {{net::PeerId{5}, records}, {net::PeerId{6}, {records[0]}}};
  (void)network_host::drain_lobby_events(lobby);

  RoomSettings draft = *multiplayer::current_room_settings(room.host);
  draft.teams_per_player = 1;
  room.host.room_settings_draft = draft;
  ASSERT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), std::nullopt);
  ASSERT_EQ(lobby.offered_teams.size(), 2u);
  // Cutting from 3 to 1 keeps the front of the list: peer 5 is left with "One". Peer 6 already
  // fits the new limit and keeps its single record.
  EXPECT_EQ(lobby.offered_teams[0].teams, std::vector<std::vector<std::uint8_t>>{records[0]});
  EXPECT_EQ(lobby.offered_teams[1].teams, std::vector<std::vector<std::uint8_t>>{records[0]});
  std::vector<net::PeerId> offered;
  // Collects the members whose offers were announced again. Only peer 5's list became shorter, so
  // peer 6 must not appear.
  for (const network_host::LobbyEvent& event : network_host::drain_lobby_events(lobby))
    if (const auto* teams = std::get_if<network_host::lobby_event::TeamsOffered>(&event)) offered.push_back(teams->member);
  EXPECT_EQ(offered, std::vector<net::PeerId>{net::PeerId{5}});

  // Raising it again cuts nothing.
  draft.teams_per_player = 4;
  // The previous apply consumed the draft, so it has to be set again even though only one value
  // changed.
  room.host.room_settings_draft = draft;
  ASSERT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), std::nullopt);
  EXPECT_EQ(lobby.offered_teams[0].teams.size(), 1u);
}

TEST(ApplyRoomSettings, PasswordTitleAndTeamsAllowedTakeEffect) {
  HostedRoom room;
  RoomSettings draft = *multiplayer::current_room_settings(room.host);
  // The outer spaces are trimmed and the inner one is kept, which gives "open sesame" below.
  draft.password = "  open sesame ";
  draft.title = "Friday fight";
  draft.teams_allowed = 4;
  room.host.room_settings_draft = draft;
  ASSERT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), std::nullopt);
  network_host::HostLobby& lobby = host_lobby(room.host);
  EXPECT_EQ(lobby.password, "open sesame");
  EXPECT_TRUE(lobby.has_password);
  EXPECT_EQ(lobby.game_title, "Friday fight");
  EXPECT_EQ(room.host.teams_allowed, 4);
  // No tick runs in this test, so the advert seen here was brought up to date by the apply itself.
  ASSERT_TRUE(room.host.published_room_advert.has_value());
  EXPECT_TRUE(room.host.published_room_advert->listing.is_protected);
  EXPECT_EQ(room.host.published_room_advert->listing.name, "Friday fight");

  // A password that is too long is refused; what was applied before it stays.
  draft.password = std::string(65, 'p');
  draft.title.reset();
  room.host.room_settings_draft = draft;
  EXPECT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), "That password is too long.");
  EXPECT_EQ(lobby.password, "open sesame");
  // The refused draft had its title cleared as well. The old title still stands, so the password
  // is refused before the title is touched.
  EXPECT_EQ(lobby.game_title, "Friday fight");

  // No title gives the default one back.
  draft.password.reset();
  // This draft still has no title from the step above and now no password either, so one apply
  // clears both.
  room.host.room_settings_draft = draft;
  ASSERT_EQ(apply_room_settings(room.host, room.desktop, room.hosted), std::nullopt);
  EXPECT_EQ(lobby.game_title, "Hostess's game");
  EXPECT_FALSE(lobby.has_password);
}

// The tick refreshes the advert once the lobby changed: a member who joins counts as a player, and
// as a watcher until it holds a slot.
TEST(RoomAdvertThroughTheTick, AMemberWhoJoinsIsListed) {
  StillMatchDesktop desktop;
  MultiplayerState host = multiplayer::loopback_state("Hostess");
  multiplayer::HostRequest request = multiplayer::three_team_request();
  // A single team, which the host holds, leaves no slot for the joining member and makes it a
  // watcher.
  request.teams = {network_host::SetupTeamEntry{0, 0}};
  request.room_setup.team_settings = {3, 0, 0, 0, 0, 0, 0, 0, 3};
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, request), std::nullopt);
  auto [updates, receiver] = network_discovery::listing_update_channel();
  auto [id_sender, id_receiver] = platform::one_message_channel<std::string>();
  // The worker takes over the sending end of the updates, while the test keeps `receiver` to read
  // what the tick sent.
  host.lobby_worker = network_discovery::LobbyWorker{std::move(updates), std::move(id_receiver)};
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  MultiplayerState member = multiplayer::loopback_state("Guest");
  ASSERT_EQ(multiplayer::join_game_by_address(member, desktop,
                                              fmt::format("enet://127.0.0.1:{}", multiplayer::hosted_port(host))),
            std::nullopt);
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
  // Counts zero while there is no advert, so the loop below keeps waiting instead of reading an
  // empty optional.
  const auto players = [&] {
    return host.published_room_advert ? host.published_room_advert->listing.players : std::uint8_t{0};
  };
  // Both sides are ticked in turn on this one thread, as the join needs each to handle the other's
  // messages. The deadline only ends the wait; the assertion after the loop reports the failure.
  while (players() < 2 && std::chrono::steady_clock::now() < deadline) {
    (void)tick_network_game(host, desktop, TickInput{.clock = &clock});
    (void)tick_network_game(member, desktop, TickInput{.clock = &clock});
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(players(), 2u);
  // The host holds the one team: Guest watches.
  EXPECT_EQ(host.published_room_advert->listing.watchers, 1u);
  EXPECT_TRUE(host.published_room_advert->door_open);
  // Destroys the sending end. Without this, the `receiver.wait()` loop below would block once the
  // queued updates were read, instead of ending.
  host.lobby_worker.reset();
  std::optional<network_discovery::ListingUpdate> last;
  while (auto update = receiver.wait()) last = std::move(update);
  // The loop keeps only the newest update, and that one must equal the advert the host holds as
  // published.
  EXPECT_EQ(last, host.published_room_advert);
}

// Back in the lobby after a round the room's next Setup is the local setup prepared again; a
// preparation that fails keeps the room's previous Setup and is the sentence; without the front
// end's local setup the room's own Setup plays again with the next seed. Either way the start is
// forgotten and every player confirms again.
TEST(PrepareRoomSetup, TheNextRoundIsTheLocalSetupPreparedAgain) {
  struct Case {
    const char* name;
    bool hosted;
    std::optional<std::string> refusal;
    std::uint32_t seed;  // the room's Setup afterwards
    std::optional<std::string> text;
  };
  // The room is hosted with seed 5 and the local setup carries 77. Prepared again, the room takes
  // 77; refused, it keeps 5; with no local setup it replays its own Setup on 5 + 1 = 6.
  const std::vector<Case> cases{
      {"prepared", true, std::nullopt, 77, std::nullopt},
      {"refused", true, "Set up teams and schemes in local Setup first: no teams", 5,
       "Set up teams and schemes in local Setup first: no teams"},
      {"no local setup", false, std::nullopt, 6, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StillMatchDesktop desktop;
    FakeHostedSetup hosted;
    // Makes this snapshot differ from a default one, so that finding it recorded afterwards means
    // the preparation stored it.
    hosted.snapshot.counts[0] = 9;
    hosted.setup.seed = 77;
    hosted.setup.seed_present = true;
    hosted.refusal = c.refusal;
    multiplayer::HostRequest request = multiplayer::three_team_request();
    request.room_setup.seed = 5;
    request.room_setup.seed_present = true;
    MultiplayerState host = multiplayer::loopback_state("Hostess");
    ASSERT_EQ(multiplayer::host_network_game(host, desktop, request), std::nullopt);
    network_host::HostLobby& lobby = host_lobby(host);
    lobby.started = true;  // as after the round's start
    const std::uint32_t revision = lobby.revision;

    // A null pointer stands for the missing local setup. The fake still exists in that row, but
    // the call never sees it.
    EXPECT_EQ(prepare_room_setup(host, c.hosted ? &hosted : nullptr), c.text);
    EXPECT_FALSE(lobby.started);
    // Expected in the refused row too: although the Setup stays the same, the players' earlier
    // confirmations must not carry over.
    EXPECT_GT(lobby.revision, revision) << "every player confirms again";
    ASSERT_TRUE(lobby.setup.has_value());
    EXPECT_EQ(lobby.setup->seed, c.seed);
    ASSERT_TRUE(host.room_offer.has_value());
    // The offer is held apart from the lobby, so both must change together or the host would offer
    // a Setup the lobby does not hold.
    EXPECT_EQ(host.room_offer->setup, *lobby.setup);
    // True for the first row only; a refusal or a missing local setup must not record the snapshot
    // as applied.
    EXPECT_EQ(host.applied_room_setup == hosted.snapshot, c.hosted && !c.refusal);
    multiplayer::leave_network_session(host);
  }
  MultiplayerState idle = multiplayer::loopback_state("Ann");
  FakeHostedSetup hosted;
  // A state that hosts nothing is refused before the local setup is asked for, so the count below
  // stays at zero.
  EXPECT_EQ(prepare_room_setup(idle, &hosted), "Only the host can apply settings.");
  EXPECT_EQ(hosted.prepared, 0);
}

}  // namespace
}  // namespace zk::multiplayer_tick::room_operation_tests
