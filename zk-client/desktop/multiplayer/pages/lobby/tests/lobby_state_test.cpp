// The per-frame lobby copy: nothing outside a lobby; the host's copy from its own lobby with its
// start blocker; a member's from the host's last view and Setup; the Setup shared between frames
// and copied again only when a new one is installed; the Setup's team names in slot order.
#include "zk/multiplayer_lobby/lobby_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/multiplayer/lobby_setup_share.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/net/digest_record.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_host/lobby_actions.h"
#include "zk/network_host/network_game.h"
#include "zk/network_lobby/setup_message.h"
#include "zk/testkit/team_writer.h"

namespace zk::multiplayer_lobby {
namespace {

using network_host::HostLobby;
using network_host::MemberLobby;
using network_host::OnlineState;

// The record's owner keeps the Setup share, then the frame's lobby copy is read from the record.
std::optional<LobbyPageState> kept_lobby_state(multiplayer::MultiplayerState& state) {
  // The share has to be kept before the read. The read uses the kept copy if it belongs to the
  // installed Setup and otherwise copies the Setup for itself, so in the reverse order the first
  // frame would hold another Setup object than the second.
  multiplayer::keep_lobby_setup_share(state);
  return lobby_page_state(state);
}

// Takes every send and hands over nothing: the lobby traffic of these tests goes nowhere.
class QuietEndpoint final : public network_transport::SessionEndpoint {
 public:
  // The id is fixed for the endpoint's life. An empty one stands for a member that has no id yet,
  // which the lobby copy shows as member 0.
  explicit QuietEndpoint(std::optional<net::PeerId> local) : local_(local) {}
  [[nodiscard]] std::optional<net::PeerId> local_peer() const override { return local_; }
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId) const override {
    return std::nullopt;
  }
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId>, std::uint8_t,
                                                              base::Bytes) override {
    // Reports success, so a lobby action that sends through this endpoint does not fail on the
    // transport and the test sees just the change to the lobby.
    return {};
  }
  [[nodiscard]] std::expected<void, net::TransportError> receive(std::vector<net::TransportEvent>&) override {
    // Succeeds and leaves the event list untouched. As no message arrives this way, the tests
    // write a member's view, Setup and chat into its lobby by hand.
    return {};
  }
  void disconnect(std::optional<net::PeerId>) override {}

 private:
  std::optional<net::PeerId> local_;
};

// The two names are parameters so that a test can build a second Setup which differs from the
// first in its team pool alone.
[[nodiscard]] network_lobby::NetworkSetup two_team_setup(std::string first = "Red",
                                                         std::string second = "Blue") {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 0, 0, 0, 0, 0, 0, 3};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  std::vector<testkit::TeamRecordContent> teams(2);
  teams[0].name = std::move(first);
  teams[1].name = std::move(second);
  setup.team_pool = testkit::write_team_pool(teams);
  // Each place holds the index of a record in the pool, and -1 marks an empty place. Here place 0
  // takes record 0 (Red by default) and place 1 takes record 1 (Blue).
  setup.team_selection = {0, 1, -1, -1, -1, -1};
  return setup;
}

// One entry for each of the two teams that two_team_setup selects. The hosting tests pass it with
// every Setup they apply, so the Setup is what varies between calls.
constexpr std::array<network_host::SetupTeamEntry, 2> kTwoHumanTeams{network_host::SetupTeamEntry{0, 0},
                                                                     network_host::SetupTeamEntry{0, 0}};

// A host's lobby with Ann in it and no Setup. A test that needs one applies it itself, which lets
// the first checks see the lobby before a Setup exists.
[[nodiscard]] multiplayer::MultiplayerState hosting_state() {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.game.lobby = network_host::make_host_lobby(std::make_unique<QuietEndpoint>(net::kHostPeer), "Ann");
  // Being in a lobby is read from this state as well as from the lobby object, so it has to be set
  // along with it.
  state.game.online = OnlineState::LobbyOpen;
  return state;
}

// Returns a reference into the record, so changes made through it are what the next read sees. It
// stays valid while the state lives and keeps this lobby; std::get throws if the state holds a
// member's lobby instead.
[[nodiscard]] HostLobby& host_of(multiplayer::MultiplayerState& state) {
  return std::get<HostLobby>(state.game.lobby);
}

// A member's lobby as it stands right after joining: Bob's name and perhaps an id, but neither a
// view nor a Setup from the host.
[[nodiscard]] multiplayer::MultiplayerState joined_state(std::optional<net::PeerId> local) {
  multiplayer::MultiplayerState state = multiplayer::new_multiplayer_state();
  state.game.lobby = network_host::make_member_lobby(std::make_unique<QuietEndpoint>(local), "Bob");
  state.game.online = OnlineState::LobbyOpen;
  return state;
}

// The member's counterpart of host_of, with the same limits: a reference into the record, and an
// exception from std::get when the state is a host's.
[[nodiscard]] MemberLobby& member_of(multiplayer::MultiplayerState& state) {
  return std::get<MemberLobby>(state.game.lobby);
}

// What the member keeps when the host's Setup arrived: the Setup with its encoding's digest.
void receive_setup(MemberLobby& member, const network_lobby::NetworkSetup& setup) {
  auto bytes = network_lobby::encode_setup_message(setup);
  // A fatal assertion leaves just this helper, not the test that called it, and it compiles only
  // in a function that returns void.
  ASSERT_TRUE(bytes.has_value());
  member.setup = setup;
  // The digest has to be taken before the next statement moves the encoding away; afterwards the
  // bytes it should cover would be gone from this variable.
  member.setup_digest = net::digest_record(base::sha256(*bytes));
  member.setup_bytes = std::move(*bytes);
}

TEST(ApplyLobbyState, NothingOutsideALobbyAndTheSharedSetupIsDropped) {
  multiplayer::MultiplayerState idle = multiplayer::new_multiplayer_state();
  EXPECT_FALSE(kept_lobby_state(idle).has_value());

  multiplayer::MultiplayerState state = hosting_state();
  ASSERT_TRUE(network_host::host_apply_setup(host_of(state), two_team_setup(), kTwoHumanTeams).has_value());
  ASSERT_TRUE(kept_lobby_state(state).has_value());
  EXPECT_TRUE(state.lobby_setup_share.has_value());
  // The lobby object and its Setup stay in the record; the online state alone changes. That is
  // enough for the read to give nothing and for the keeping step to drop the share.
  state.game.online = OnlineState::MatchRunning;
  EXPECT_FALSE(kept_lobby_state(state).has_value());
  EXPECT_FALSE(state.lobby_setup_share.has_value());
  // Between the rounds of a series the game is in its lobby again.
  state.game.online = OnlineState::BetweenRounds;
  // No Setup is applied again here: the host's lobby still has the earlier one, so the copy comes
  // back as soon as the online state allows it.
  EXPECT_TRUE(kept_lobby_state(state).has_value());
}

// Reads the host's lobby in three stages: alone without a Setup, then with a Setup, a second
// member and a chat line, then started. The page is read afresh after each change because an
// earlier copy does not follow the record.
TEST(ApplyLobbyState, TheHostReadsItsOwnLobby) {
  multiplayer::MultiplayerState state = hosting_state();
  std::optional<LobbyPageState> alone = kept_lobby_state(state);
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->members, (std::vector<LobbyMemberEntry>{{"Ann", 1, false, 0}}));
  EXPECT_TRUE(alone->team_slots.empty());
  EXPECT_TRUE(alone->team_names.empty());
  EXPECT_EQ(alone->setup, nullptr);
  // With no Setup installed, the missing Setup is the blocker reported, although Ann is also alone
  // and not ready.
  EXPECT_EQ(alone->start_blocker, std::optional<std::string>(network_host::kChooseSetupText));
  EXPECT_EQ(alone->local_member, 1U);
  EXPECT_TRUE(alone->is_host);
  EXPECT_FALSE(alone->local_ready);
  EXPECT_FALSE(alone->starting);

  HostLobby& host = host_of(state);
  ASSERT_TRUE(network_host::host_apply_setup(host, two_team_setup(), kTwoHumanTeams).has_value());
  ASSERT_TRUE(network_host::admit_member(host, net::LobbyMember{"Bob", net::PeerId{2}, true, 7}).has_value());
  ASSERT_TRUE(network_host::send_host_chat_line(host, "Hello there").has_value());
  // Sets the flags directly in the lobby. Ann's own flag is what turns local_ready from false in
  // the first read to true in this one.
  for (net::LobbyMember& each : host.members) each.ready = true;
  std::optional<LobbyPageState> page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->members, (std::vector<LobbyMemberEntry>{{"Ann", 1, true, 0}, {"Bob", 2, true, 7}}));
  EXPECT_EQ(page->team_slots, host.slots);
  EXPECT_EQ(page->team_names, (std::vector<std::string>{"Red", "Blue"}));
  ASSERT_NE(page->setup, nullptr);
  EXPECT_EQ(*page->setup, *host.setup);
  // The history is copied into a vector by its range so that it can be compared with the page's
  // lines element by element.
  EXPECT_EQ(page->chat_lines, std::vector<net::ChatLine>(host.chat.history.begin(), host.chat.history.end()));
  EXPECT_FALSE(page->chat_lines.empty());
  EXPECT_EQ(page->chat_total, host.chat.line_counter);
  // Compared with what start_blocker gives for the same lobby, not with a fixed text. The next
  // check makes sure that two empty values cannot pass as equal: something still blocks the start
  // though both members are ready.
  EXPECT_EQ(page->start_blocker, network_host::start_blocker(host));
  ASSERT_TRUE(page->start_blocker.has_value());
  EXPECT_TRUE(page->local_ready);

  host.started = true;
  page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->starting);
}

// Installing a Setup moves the blocker on from the missing Setup to the missing second player; Ann
// is still the one member.
TEST(ApplyLobbyState, TheHostAloneIsToldItWaitsForAnotherPlayer) {
  multiplayer::MultiplayerState state = hosting_state();
  ASSERT_TRUE(network_host::host_apply_setup(host_of(state), two_team_setup(), kTwoHumanTeams).has_value());
  const std::optional<LobbyPageState> page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->start_blocker, std::optional<std::string>(network_host::kWaitingForPlayerText));
}

TEST(ApplyLobbyState, TheSetupIsSharedUntilANewOneIsInstalled) {
  multiplayer::MultiplayerState state = hosting_state();
  HostLobby& host = host_of(state);
  ASSERT_TRUE(network_host::host_apply_setup(host, two_team_setup(), kTwoHumanTeams).has_value());
  const std::optional<LobbyPageState> first = kept_lobby_state(state);
  const std::optional<LobbyPageState> second = kept_lobby_state(state);
  ASSERT_TRUE(first && second && first->setup);
  // Compares addresses, not contents: equal contents would also pass if every frame copied the
  // Setup.
  EXPECT_EQ(first->setup.get(), second->setup.get());

  ASSERT_TRUE(
      network_host::host_apply_setup(host, two_team_setup("Green", "Gold"), kTwoHumanTeams).has_value());
  const std::optional<LobbyPageState> third = kept_lobby_state(state);
  ASSERT_TRUE(third && third->setup);
  // The first copy is still held by its page, so its address cannot have been reused for the new
  // one and the inequality really means a second object.
  EXPECT_NE(third->setup.get(), first->setup.get());
  EXPECT_EQ(third->team_names, (std::vector<std::string>{"Green", "Gold"}));
  // The earlier frame's copy stays whole.
  EXPECT_EQ(*first->setup, two_team_setup());
  EXPECT_EQ(first->team_names, (std::vector<std::string>{"Red", "Blue"}));
}

TEST(ApplyLobbyState, AReadOfTheConstRecordTakesTheKeptCopyOrAFreshOneAndKeepsNothing) {
  multiplayer::MultiplayerState state = hosting_state();
  HostLobby& host = host_of(state);
  ASSERT_TRUE(network_host::host_apply_setup(host, two_team_setup(), kTwoHumanTeams).has_value());
  const std::optional<LobbyPageState> kept = kept_lobby_state(state);
  ASSERT_TRUE(kept && kept->setup && state.lobby_setup_share);
  // Reading through a const reference takes the keeping step out of play: whatever the read copies
  // for itself cannot be stored in the record.
  const multiplayer::MultiplayerState& record = state;
  const std::optional<LobbyPageState> read = lobby_page_state(record);
  ASSERT_TRUE(read && read->setup);
  EXPECT_EQ(read->setup.get(), kept->setup.get());
  EXPECT_EQ(read->team_names, kept->team_names);

  // A Setup installed since the copy was kept reads as itself, and the record keeps the old copy
  // until its owner brings it up to date.
  ASSERT_TRUE(
      network_host::host_apply_setup(host, two_team_setup("Green", "Gold"), kTwoHumanTeams).has_value());
  // The kept copy belongs to the Red and Blue Setup, so this read makes its own from the installed
  // one. Taking the kept copy here would show the old team names.
  const std::optional<LobbyPageState> fresh = lobby_page_state(record);
  ASSERT_TRUE(fresh && fresh->setup);
  EXPECT_EQ(*fresh->setup, two_team_setup("Green", "Gold"));
  EXPECT_EQ(fresh->team_names, (std::vector<std::string>{"Green", "Gold"}));
  EXPECT_EQ(state.lobby_setup_share->setup.get(), kept->setup.get());
  const std::optional<LobbyPageState> renewed = kept_lobby_state(state);
  ASSERT_TRUE(renewed && renewed->setup);
  EXPECT_EQ(state.lobby_setup_share->setup.get(), renewed->setup.get());
  // Once the owner has renewed the share, a plain read hands out the kept object again instead of
  // another copy.
  EXPECT_EQ(lobby_page_state(record)->setup.get(), renewed->setup.get());

  // Outside a lobby there is nothing to read.
  EXPECT_FALSE(lobby_page_state(multiplayer::new_multiplayer_state()).has_value());
}

// The Setup is assigned without the digest that receive_setup would store. With nothing to tell
// one Setup from the next, sharing could leave Red and Blue on the page after Green and Gold
// arrived, so each frame copies it.
TEST(ApplyLobbyState, ASetupWithoutADigestIsCopiedEveryFrame) {
  multiplayer::MultiplayerState state = joined_state(net::PeerId{2});
  member_of(state).setup = two_team_setup();
  const std::optional<LobbyPageState> first = kept_lobby_state(state);
  member_of(state).setup = two_team_setup("Green", "Gold");
  const std::optional<LobbyPageState> second = kept_lobby_state(state);
  ASSERT_TRUE(first && second && first->setup && second->setup);
  EXPECT_NE(first->setup.get(), second->setup.get());
  EXPECT_EQ(second->team_names, (std::vector<std::string>{"Green", "Gold"}));
}

// The id, the Setup and the view reach a member separately, so the page has to cope with each one
// missing. Here the id comes from the endpoint, the Setup follows, and the view never does.
TEST(ApplyLobbyState, AMemberBeforeTheViewHasOnlyItsIdAndTheSetupThatArrived) {
  multiplayer::MultiplayerState state = joined_state(net::PeerId{3});
  std::optional<LobbyPageState> page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->members.empty());
  EXPECT_TRUE(page->team_slots.empty());
  EXPECT_TRUE(page->team_names.empty());
  EXPECT_EQ(page->setup, nullptr);
  EXPECT_EQ(page->local_member, 3U);
  EXPECT_FALSE(page->is_host);
  EXPECT_FALSE(page->local_ready);
  // A member gets no start blocker even without a Setup, where the host's page would name one.
  EXPECT_FALSE(page->start_blocker.has_value());

  receive_setup(member_of(state), two_team_setup());
  page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->members.empty());
  EXPECT_EQ(page->team_names, (std::vector<std::string>{"Red", "Blue"}));
  ASSERT_NE(page->setup, nullptr);
  EXPECT_EQ(*page->setup, two_team_setup());

  multiplayer::MultiplayerState unnamed = joined_state(std::nullopt);
  page = kept_lobby_state(unnamed);
  ASSERT_TRUE(page.has_value());
  // Member 0 means that the endpoint has no id to report; the host is member 1.
  EXPECT_EQ(page->local_member, 0U);
}

TEST(ApplyLobbyState, AMemberReadsTheHostsLastViewAndItsOwnReadyFlag) {
  multiplayer::MultiplayerState state = joined_state(net::PeerId{2});
  MemberLobby& member = member_of(state);
  net::LobbyView view;
  view.members = {net::LobbyMember{"Ann", net::kHostPeer, true, 0},
                  net::LobbyMember{"Bob", net::PeerId{2}, true, 49}};
  view.slots = {net::TeamSlot{net::kMemberSlot, net::kHostPeer}, net::TeamSlot{net::kFreeSlot, {}}};
  member.view = view;
  member.chat.history.push_back(net::ChatLine{"Ann: hi", "Ann: hi", false, net::ChatKind::Say});
  // The counter is set apart from the history on purpose: 70 lines counted but one kept. The page
  // must take its total from the counter, not from the number of lines it holds.
  member.chat.line_counter = 70;
  std::optional<LobbyPageState> page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_EQ(page->members, (std::vector<LobbyMemberEntry>{{"Ann", 1, true, 0}, {"Bob", 2, true, 49}}));
  EXPECT_EQ(page->team_slots, view.slots);
  EXPECT_EQ(page->chat_lines.size(), 1U);
  EXPECT_EQ(page->chat_total, 70U);
  // Found by looking up Bob's id, 2, among the members of the view and taking the ready flag of
  // that entry.
  EXPECT_TRUE(page->local_ready);
  EXPECT_FALSE(page->start_blocker.has_value());
  EXPECT_FALSE(page->starting);

  // An id the view does not list is not ready, whatever the others are.
  multiplayer::MultiplayerState stranger = joined_state(net::PeerId{5});
  member_of(stranger).view = view;
  // The view's own started flag is still false here, so an announced start is enough by itself to
  // make the page read as starting.
  member_of(stranger).started = network_host::MemberStart{};
  page = kept_lobby_state(stranger);
  ASSERT_TRUE(page.has_value());
  EXPECT_FALSE(page->local_ready);
  EXPECT_TRUE(page->starting);
}

// Both front ends lock their lobby pages on `starting`: a member whose view says the host's match
// runs (it joined during the match, or the host's start reached it before the announcement) is
// locked out of the slots and Ready until the match takes it in, as the host ignores them then.
TEST(ApplyLobbyState, AMemberIsStartingOnceTheHostsViewSaysTheMatchStarted) {
  multiplayer::MultiplayerState state = joined_state(net::PeerId{3});
  MemberLobby& member = member_of(state);
  net::LobbyView view;
  view.members = {net::LobbyMember{"Ann", net::kHostPeer, true, 0},
                  net::LobbyMember{"Cy", net::PeerId{3}, false, 0}};
  view.slots = {net::TeamSlot{net::kMemberSlot, net::kHostPeer}, net::TeamSlot{net::kFreeSlot, {}}};
  member.view = view;
  std::optional<LobbyPageState> page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_FALSE(page->starting);
  // The member's own started value stays empty in this test, so the page can learn of the running
  // match from what is set here and on the next line.
  member.view->started = true;
  member.joined_running = true;
  page = kept_lobby_state(state);
  ASSERT_TRUE(page.has_value());
  EXPECT_TRUE(page->starting);
}

TEST(SetupTeamNames, NameTheFilledPositionsInSlotOrder) {
  network_lobby::NetworkSetup setup = two_team_setup();
  EXPECT_EQ(setup_team_names(setup), (std::vector<std::string>{"Red", "Blue"}));

  // Places 0 and 2 are filled with records 1 and 0. The empty place 1 is skipped without leaving a
  // gap, and the order follows the places, not the pool: Blue, then Red.
  setup.team_selection = {1, -1, 0, -1, -1, -1};
  EXPECT_EQ(setup_team_names(setup), (std::vector<std::string>{"Blue", "Red"}));

  // A record the pool does not hold, and one whose name has no end, are named by their slot.
  setup.team_selection = {0, 9, -1, -1, -1, -1};
  // Place 1 asks for record 9 of a pool of two. The substitute name counts places from 1, so it is
  // Team 2 and the list keeps one name for each filled place.
  EXPECT_EQ(setup_team_names(setup), (std::vector<std::string>{"Red", "Team 2"}));
  std::vector<testkit::TeamRecordContent> teams(1);
  // Eighty characters leave the stored name without an end mark, so it is not used and the team in
  // place 0 reads Team 1.
  teams[0].name = std::string(80, 'x');
  setup.team_pool = testkit::write_team_pool(teams);
  setup.team_selection = {0, -1, -1, -1, -1, -1};
  EXPECT_EQ(setup_team_names(setup), (std::vector<std::string>{"Team 1"}));

  // One character per byte.
  teams[0].name = "Caf\xE9";
  setup.team_pool = testkit::write_team_pool(teams);
  // The byte E9 is read as the character U+00E9, which takes the two bytes C3 A9 in UTF-8. Passing
  // the byte through unchanged would give invalid UTF-8.
  EXPECT_EQ(setup_team_names(setup), (std::vector<std::string>{"Caf\xC3\xA9"}));

  setup.team_pool.reset();
  // Place 0 is still filled, yet there is no Team 1 here: the substitute names are for a pool that
  // lacks a usable record, not for a Setup without a pool.
  EXPECT_TRUE(setup_team_names(setup).empty());
}

}  // namespace
}  // namespace zk::multiplayer_lobby
