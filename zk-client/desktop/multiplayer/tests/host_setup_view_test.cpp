// The view state's refresh on a joiner's lobby whose view and Setup the tests set as the host's
// traffic would: one step of history for the room settings and the Setup, a Setup received again,
// the view's loss, and the host or a game outside its lobby left alone.
#include "zk/multiplayer/host_setup_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/multiplayer/multiplayer_state.h"
#include "zk/network_host/host_lobby.h"

namespace zk::multiplayer {
namespace {

class HostSetupViewTest : public ::testing::Test {
 protected:
  // Starts as a joiner in an open lobby that already has a view but no Setup. Tests then change
  // the view or the Setup and call the refresh by hand, since no transport runs here.
  HostSetupViewTest() : state_(multiplayer::new_multiplayer_state()) {
    state_.game.lobby = network_host::make_member_lobby(nullptr, "Ann");
    state_.game.online = network_host::OnlineState::LobbyOpen;
    member().view = net::LobbyView{};
  }
  // std::get throws if the lobby is not a member's, so a test that switches to a host lobby must
  // not call this afterwards.
  network_host::MemberLobby& member() { return std::get<network_host::MemberLobby>(state_.game.lobby); }
  multiplayer::HostSetupViewState& view() { return state_.host_setup_view; }
  // The host's Setup with `seed`, arriving with a digest of its own.
  void receive(std::uint32_t seed) {
    network_lobby::NetworkSetup setup;
    setup.seed = seed;
    setup.seed_present = true;
    member().setup = setup;
    member().setup_digest = net::DigestRecord{};
    // Only the low byte of the seed enters the digest: seeds 10, 11 and 12 differ, while 10 and
    // 266 would share one.
    member().setup_digest.bytes[0] = static_cast<std::uint8_t>(seed);
  }
  // Must set the same fields as receive(), because the expectations compare whole Setups with it.
  static network_lobby::NetworkSetup setup_of(std::uint32_t seed) {
    network_lobby::NetworkSetup setup;
    setup.seed = seed;
    setup.seed_present = true;
    return setup;
  }

  multiplayer::MultiplayerState state_;
};

TEST_F(HostSetupViewTest, TheFirstValuesHaveNoPreviousAndEachChangeKeepsOneStep) {
  // Settings and Setup keep separate histories. This test moves them first one at a time, then
  // together, then the Setup alone.
  member().view->revision = 1;
  member().view->victories_required = 3;
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().shown_room_settings, (RoomSettingsView{1, RoomSettingsBytes{false, false, 1, 3}}));
  EXPECT_FALSE(view().previous_room_settings.has_value());
  EXPECT_FALSE(view().shown_host_setup.has_value()) << "no Setup yet";

  // The first Setup arrives after the first settings, and it too must start without a previous
  // value.
  receive(10);
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().shown_host_setup, setup_of(10));
  EXPECT_FALSE(view().previous_host_setup.has_value());

  // Both change before a single refresh, so each history must take its own step in that one call.
  member().view->revision = 2;
  member().view->door_open = true;
  receive(11);
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().previous_room_settings, (RoomSettingsBytes{false, false, 1, 3}));
  EXPECT_EQ(view().shown_room_settings, (RoomSettingsView{2, RoomSettingsBytes{true, false, 1, 3}}));
  EXPECT_EQ(view().previous_host_setup, setup_of(10));
  EXPECT_EQ(view().shown_host_setup, setup_of(11));

  // A third Setup pushes out seed 10, while the unchanged settings keep the previous value from
  // revision 1.
  receive(12);
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().previous_host_setup, setup_of(11)) << "one step only";
  EXPECT_EQ(view().previous_room_settings, (RoomSettingsBytes{false, false, 1, 3}))
      << "the settings did not change";
}

TEST_F(HostSetupViewTest, ANewRevisionWithTheSameValuesLeavesNothingMarked) {
  member().view->revision = 1;
  refresh_host_setup_view(state_);
  member().view->revision = 2;
  // A real change first, so that the previous and shown settings differ; otherwise the check after
  // revision 3 would prove nothing.
  member().view->has_password = true;
  refresh_host_setup_view(state_);
  ASSERT_NE(view().previous_room_settings, view().shown_room_settings->settings);
  // Only the number rises. The refresh takes the step, so previous and shown become equal and a
  // comparison of the two finds no difference.
  member().view->revision = 3;
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().previous_room_settings, view().shown_room_settings->settings);
  EXPECT_EQ(view().shown_room_settings->revision, 3u);
}

TEST_F(HostSetupViewTest, ASetupReceivedAgainChangesNothingAndADrawingAloneIsANewSetup) {
  receive(10);
  refresh_host_setup_view(state_);
  receive(11);
  refresh_host_setup_view(state_);
  // A copy, because view() returns a reference into the state that the next refresh may change.
  const multiplayer::HostSetupViewState before = view();
  // Same values and same digest as shown: were this taken as a step, seed 11 would become its own
  // previous value and seed 10 would be lost.
  receive(11);
  refresh_host_setup_view(state_);
  EXPECT_EQ(view(), before);
  // Equal values under another digest (encoded otherwise) keep the history too.
  member().setup_digest.bytes[2] = 9;
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().previous_host_setup, before.previous_host_setup);
  EXPECT_EQ(view().shown_host_setup, before.shown_host_setup);
  // The digest still follows the latest message, although the history did not move.
  EXPECT_EQ(view().shown_setup_digest, member().setup_digest);
  // Puts the digest back to what receive(11) set, so that the next change differs from it in byte
  // 1 alone.
  member().setup_digest.bytes[2] = 0;

  // Only the terrain drawing differs (the digest of its encoding differs too).
  member().setup->terrain_record = network_lobby::TerrainRecord{};
  member().setup->terrain_record->drawing = std::vector<std::uint8_t>(4, 1);
  member().setup_digest.bytes[1] = 1;
  // The seed is still 11, so a comparison by seed would miss this change; the terrain record has
  // to count as part of the Setup.
  refresh_host_setup_view(state_);
  EXPECT_EQ(view().previous_host_setup, setup_of(11));
  EXPECT_TRUE(view().shown_host_setup->terrain_record.has_value());

  // A received Setup that is gone keeps what is shown.
  member().setup.reset();
  // Taken after the Setup is removed and before the refresh, so the equality below shows that the
  // refresh itself changed nothing.
  const multiplayer::HostSetupViewState kept = view();
  refresh_host_setup_view(state_);
  EXPECT_EQ(view(), kept);
}

TEST_F(HostSetupViewTest, WithoutTheLobbyViewTheViewIsCleared) {
  receive(10);
  // A nonzero selection, so the reset to 0 can be seen.
  state_.selected_host_weapon = 7;
  refresh_host_setup_view(state_);
  ASSERT_TRUE(view().shown_host_setup.has_value());
  // The Setup is still in the lobby; losing the view alone must clear everything, including the
  // selected weapon.
  member().view.reset();
  refresh_host_setup_view(state_);
  EXPECT_EQ(view(), multiplayer::HostSetupViewState{});
  EXPECT_EQ(state_.selected_host_weapon, 0);
}

TEST_F(HostSetupViewTest, TheHostAndAGameOutsideItsLobbyAreLeftAlone) {
  // A Setup is waiting to be shown, so an empty view after each refresh means the refresh declined
  // to act, not that it had nothing to take.
  receive(10);
  for (const network_host::OnlineState online :
       {network_host::OnlineState::Idle, network_host::OnlineState::MatchRunning}) {
    state_.game.online = online;
    refresh_host_setup_view(state_);
    EXPECT_EQ(view(), multiplayer::HostSetupViewState{}) << static_cast<int>(online);
  }
  state_.game.online = network_host::OnlineState::LobbyOpen;
  // The lobby is open again here, so only its being a host's can keep the view empty.
  state_.game.lobby = network_host::make_host_lobby(nullptr, "Host");
  refresh_host_setup_view(state_);
  EXPECT_EQ(view(), multiplayer::HostSetupViewState{});
}

}  // namespace
}  // namespace zk::multiplayer
