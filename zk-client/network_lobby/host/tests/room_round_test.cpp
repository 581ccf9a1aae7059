/*
 * Checks what reopen_room_after_round does to the host's lobby between rounds: it locks or frees
 * the room by the state of the series, forgets the announced start and applies the next round's
 * Setup if one is given. The result is empty on success and otherwise the sentence to show.
 */
#include "zk/network_host/room_round.h"

#include <gtest/gtest.h>

#include "lobby_rig.h"

namespace zk::network_host {
namespace {

using test::LobbyRig;
using test::setup_of_size;

// Every win goes to the same team, so a_wins equal to target decides the series and fewer leave it
// running.
network_series::NetworkSeries series_after(std::uint8_t target, int a_wins) {
  network_series::NetworkSeries series;
  network_series::begin_network_series(series, target, false);
  network_series::SeriesTeam a;
  a.name = "A";
  for (int i = 0; i < a_wins; ++i) (void)network_series::record_series_round(series, true, target, a);
  return series;
}

TEST(RoomAfterRound, ARunningSeriesLocksTheRoomAndADecidedOneFreesIt) {
  struct Case {
    const char* what;
    network_series::NetworkSeries series;
    bool locked;
  };
  // One win of three would still lock the room; the uncounted round added here is what frees it.
  network_series::NetworkSeries missed = series_after(3, 1);
  network_series::record_uncounted_round(missed);
  const std::vector<Case> cases = {
      {"running", series_after(3, 1), true},
      {"decided", series_after(3, 3), false},
      {"missed rounds", missed, false},
      {"nothing counted yet", series_after(3, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LobbyRig rig(0);
    // Starts at the opposite of the expected value, so a call that leaves the lock alone fails.
    rig.host.series_locked = !c.locked;
    EXPECT_FALSE(reopen_room_after_round(rig.host, c.series, std::nullopt).has_value());
    EXPECT_EQ(rig.host.series_locked, c.locked);
  }
}

TEST(RoomAfterRound, TheNextRoundsSetupIsAppliedOnceTheStartIsForgotten) {
  LobbyRig rig(1);
  rig.admit(0);
  ASSERT_TRUE(
      host_apply_setup(rig.host, setup_of_size(600), std::vector<SetupTeamEntry>(2, {0, 0})).has_value());
  // A started lobby refuses a new Setup, so the start has to be cleared before the Setup is
  // applied.
  rig.host.started = true;
  rig.host.last_start = AnnouncedStart{net::SessionIdentity{1}, rig.host.revision};
  // Left from the previous round; applying the Setup must leave two empty reservations.
  rig.host.reservations[1] = test::kSecond;
  const std::uint32_t revision = rig.host.revision;
  const network_lobby::NetworkSetup next = setup_of_size(700);
  auto failure = reopen_room_after_round(rig.host, series_after(2, 1),
                                         NextRoundSetup{next, std::vector<SetupTeamEntry>(2, {0, 0})});
  EXPECT_FALSE(failure.has_value()) << *failure;
  EXPECT_FALSE(rig.host.started);
  EXPECT_FALSE(rig.host.last_start.has_value());
  EXPECT_EQ(rig.host.setup, next);
  EXPECT_EQ(rig.host.reservations, (std::vector<std::optional<net::PeerId>>(2)));
  EXPECT_GT(rig.host.revision, revision);
  // One win of two needed, so the series goes on.
  EXPECT_TRUE(rig.host.series_locked);
}

TEST(RoomAfterRound, AFailedSetupIsTheStatusAndTheRoomKeepsItsPreviousSetup) {
  LobbyRig rig(0);
  ASSERT_TRUE(
      host_apply_setup(rig.host, setup_of_size(600), std::vector<SetupTeamEntry>(2, {0, 0})).has_value());
  const auto previous = rig.host.setup;
  rig.host.started = true;
  network_lobby::NetworkSetup broken = setup_of_size(600);
  // An empty path makes the Setup invalid, so it is refused before it replaces the previous one.
  broken.sprite_archive_path.clear();
  auto failure = reopen_room_after_round(rig.host, series_after(2, 1),
                                         NextRoundSetup{broken, std::vector<SetupTeamEntry>(2, {0, 0})});
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(*failure, "Setup asset path is empty or too long.");
  EXPECT_EQ(rig.host.setup, previous);
  // The start is forgotten even when the Setup fails, so the host can correct it in the open room.
  EXPECT_FALSE(rig.host.started);
}

}  // namespace
}  // namespace zk::network_host
