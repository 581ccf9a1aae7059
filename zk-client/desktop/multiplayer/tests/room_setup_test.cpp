// The hosted room's local-setup snapshot, its change test and its advert: game paths compared by
// component, the prepared landscape's digest kept once and used only for the chosen landscape, and
// the advert sent to the lobby-service worker only when it changed.
#include "zk/multiplayer/room_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/platform/one_message_channel.h"

#include "loopback_lobby.h"

namespace zk::multiplayer::room_setup_tests {
namespace {

TEST(SameGamePath, ComponentsCompareWhicheverSlashSeparatesThem) {
  struct Case {
    std::string_view a, b;
    bool same;
  };
  // Either slash separates, but letter case counts and so do empty components. "Data//Land.lnd"
  // has three components, "Data", "" and "Land.lnd", against two in "Data/Land.lnd", and a
  // trailing slash likewise adds an empty one.
  const std::vector<Case> cases{
      {"Data/Land.lnd", "Data/Land.lnd", true},
      {"Data\\Land.lnd", "Data/Land.lnd", true},
      {"\\\\share\\Data\\Land.lnd", "//share/Data/Land.lnd", true},
      {"Data/Land.lnd", "Data/land.lnd", false},
      {"Data//Land.lnd", "Data/Land.lnd", false},
      {"Data/Land.lnd", "Data/Land.lnd/", false},
      {"", "", true},
      {"Data", "", false},
  };
  for (const Case& each : cases) EXPECT_EQ(same_game_path(each.a, each.b), each.same) << each.a << " | " << each.b;
}

TEST(CurrentRoomSetup, TheKeptLandscapeDigestCountsOnlyForTheChosenLandscape) {
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(1000, 7));
  const KeptLandscape kept = keep_prepared_landscape(bytes, std::string("UserTerrain\\Selected.lnd"));
  EXPECT_EQ(kept.digest, base::sha256(*bytes));
  app::SetupDraft draft;
  draft.seed = 5;
  const std::optional<std::vector<std::uint8_t>> game(std::vector<std::uint8_t>(3284, 1));
  // The view borrows the draft, the game configuration and the kept landscape through pointers, so
  // these locals must outlive each call that reads it.
  LocalSetupView local{.draft = &draft,
                       .landscape_text = "UserTerrain/Selected.lnd",
                       .sprite_archive_text = "Data/Sprites.dir",
                       .game_configuration = &game,
                       .chosen_landscape_path = "UserTerrain/Selected.lnd",
                       .landscape = &kept,
                       .counts = {1, 2, 3, 4, 5, 6, 7, 8, 9}};
  // The landscape was kept under a path with a backslash and chosen with a forward slash. Its
  // digest gets into the snapshot only because the two are compared by component.
  const RoomSetupSnapshot snapshot = current_room_setup(local);
  EXPECT_EQ(snapshot.draft, draft);
  EXPECT_EQ(snapshot.landscape_digest, kept.digest);
  EXPECT_EQ(snapshot.game_configuration, game);
  EXPECT_EQ(snapshot.counts[8], 9);

  // The kept digest belongs to another file now, so the snapshot must carry none; a stale one
  // would describe a landscape that isn't chosen.
  local.chosen_landscape_path = "Data/Other.lnd";
  EXPECT_EQ(current_room_setup(local).landscape_digest, std::nullopt);
  local.chosen_landscape_path.reset();
  EXPECT_EQ(current_room_setup(local).landscape_digest, std::nullopt);
  // A landscape kept without a path matches when no path is chosen either: the two empty values
  // count as equal.
  const KeptLandscape pathless = keep_prepared_landscape(bytes, std::nullopt);
  local.landscape = &pathless;
  EXPECT_EQ(current_room_setup(local).landscape_digest, kept.digest);
}

TEST(RoomSetupChanged, OnlyAHostHasSomethingToApply) {
  StillMatchDesktop desktop;
  MultiplayerState idle = loopback_state("Ann");
  const RoomSetupSnapshot snapshot{};
  EXPECT_FALSE(room_setup_changed(idle, snapshot));

  MultiplayerState host = loopback_state("Hostess");
  ASSERT_EQ(host_network_game(host, desktop, three_team_request()), std::nullopt);
  // Never applied: there is something to apply.
  EXPECT_TRUE(room_setup_changed(host, snapshot));
  // The snapshot last applied is the baseline; a single differing count, 4 in place of 0, is
  // enough to report a change.
  host.applied_room_setup = snapshot;
  EXPECT_FALSE(room_setup_changed(host, snapshot));
  RoomSetupSnapshot other = snapshot;
  other.counts[0] = 4;
  EXPECT_TRUE(room_setup_changed(host, other));

  // A draft is compared with the settings in force.
  const std::optional<RoomSettings> in_force = current_room_settings(host);
  ASSERT_TRUE(in_force.has_value());
  // A title is reported only when it differs from the one made from the host's name.
  EXPECT_EQ(in_force->title, std::nullopt);  // the default "Hostess's game"
  host.room_settings_draft = *in_force;
  // The counts in this snapshot still differ from the applied ones, yet nothing is reported: while
  // a settings draft exists, the draft decides.
  EXPECT_FALSE(room_setup_changed(host, other));
  host.room_settings_draft->password = "secret";
  // The reverse case: the snapshot equals the applied one, but the draft's password differs from
  // the settings in force.
  EXPECT_TRUE(room_setup_changed(host, snapshot));
}

// Every update the worker would publish, once its sender is dropped.
[[nodiscard]] std::vector<network_discovery::ListingUpdate> published(network_discovery::ListingUpdateReceiver& receiver) {
  // The loop ends when wait() has no more to give, so the caller must drop the sender first.
  // Updates queued before that are still delivered.
  std::vector<network_discovery::ListingUpdate> updates;
  while (auto update = receiver.wait()) updates.push_back(std::move(*update));
  return updates;
}

TEST(PublishRoomAdvert, TheWorkerGetsTheAdvertOnlyWhenItChanged) {
  StillMatchDesktop desktop;
  // The blanks around the name must not reach the advert, neither in the host's name nor in the
  // title made from it.
  MultiplayerState host = loopback_state("  Hostess ");
  HostRequest request = three_team_request();
  request.password = "secret";
  ASSERT_EQ(host_network_game(host, desktop, request), std::nullopt);
  auto [updates, receiver] = network_discovery::listing_update_channel();
  auto [id_sender, id_receiver] = platform::one_message_channel<std::string>();
  // The test takes the worker's place by keeping the other end of each channel, so it can read
  // what would have been published.
  host.lobby_worker = network_discovery::LobbyWorker{std::move(updates), std::move(id_receiver)};
  // Forgetting the last advert makes the first publish below count as a change, whatever hosting
  // has already recorded.
  host.published_room_advert.reset();

  publish_room_advert(host);
  publish_room_advert(host);  // unchanged: nothing sent
  // Closing the door with the host alone tells no peer, but the lobby and the advert follow it.
  ASSERT_EQ(set_room_door(host, true), std::nullopt);
  auto& lobby = std::get<network_host::HostLobby>(host.game.lobby);
  (void)network_host::drain_lobby_events(lobby);
  ASSERT_EQ(set_room_door(host, false), std::nullopt);
  // The events from opening the door were drained above, so the one event counted here comes from
  // closing it.
  const auto events = network_host::drain_lobby_events(lobby);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<network_host::lobby_event::LobbyChanged>(events.front()));
  EXPECT_EQ(host.status_text, "The door is closed: nobody else can join.");
  // Dropping the worker drops the update sender, without which published() would not return.
  host.lobby_worker.reset();

  const std::vector<network_discovery::ListingUpdate> sent = published(receiver);
  // One update comes from the two publish calls and one from each door change, which publishes by
  // itself. The third shows a closed door like the first but is still sent, because the comparison
  // is with the advert sent last.
  ASSERT_EQ(sent.size(), 3u);
  const network_discovery::LobbyListing& listing = sent[0].listing;
  EXPECT_EQ(listing.name, "Hostess's game");
  EXPECT_EQ(listing.host, "Hostess");
  EXPECT_EQ(listing.rules, 27u);
  EXPECT_EQ(listing.protocol, 11u);
  EXPECT_TRUE(listing.has_watchers);
  EXPECT_EQ(listing.watchers, 0u);  // the host holds a slot
  EXPECT_TRUE(listing.is_protected);
  EXPECT_FALSE(listing.room);
  EXPECT_EQ(listing.players, 1u);
  EXPECT_EQ(listing.capacity, 8u);
  EXPECT_FALSE(sent[0].door_open);
  EXPECT_TRUE(sent[1].door_open);
  EXPECT_FALSE(sent[2].door_open);
  EXPECT_EQ(host.published_room_advert, sent[2]);
}

TEST(PublishRoomAdvert, NothingOutsideAHostedGame) {
  MultiplayerState idle = loopback_state("Ann");
  // Without a hosted game there is no advert to build, so nothing may be recorded as published
  // either.
  publish_room_advert(idle);
  EXPECT_FALSE(idle.published_room_advert.has_value());
  EXPECT_EQ(room_advert(idle), std::nullopt);
}

}  // namespace
}  // namespace zk::multiplayer::room_setup_tests
