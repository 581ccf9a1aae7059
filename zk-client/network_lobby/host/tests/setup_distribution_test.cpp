/*
 * Checks how the host turns a new Setup and its list of team entries into team slots, and how a
 * member puts a Setup together from parts. The host tests write slots, reservations and the team
 * limit straight into rig.host, apply a Setup with one entry per position, then compare the whole
 * slot vector, so an unexpected change at another position fails too. Messages for a joiner queue
 * in the rig until a test takes them with received and, where the member's side matters, passes
 * them to handle_host_message.
 */
#include <gtest/gtest.h>

#include <array>

#include "lobby_rig.h"
#include "zk/network_host/host_lobby.h"

namespace zk::network_host {
namespace {

using test::LobbyRig;
using test::setup_of_size;

using test::kHost;
using test::kSecond;
using test::kThird;

// An entry of {0, 0} leaves its position open to players; the tests write {1, 0} where the Setup
// itself takes the position, which then becomes a kSetupSlot.
std::vector<SetupTeamEntry> open_positions(std::size_t count) {
  return std::vector<SetupTeamEntry>(count, {0, 0});
}

net::TeamSlot held_by(net::PeerId id) {
  return net::TeamSlot{net::kMemberSlot, id};
}

TEST(HostSetupDistribution, AStartedMatchRefusesANewSetupAndNothingChanges) {
  LobbyRig rig(1);
  rig.admit(0);
  // A first Setup has to be in place, and its messages taken from the queue, or the empty queue at
  // the end would not show that the refused call sent nothing.
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(600), open_positions(2)).has_value());
  (void)rig.received(0);
  rig.host.started = true;
  // These are copies, not references, so they still hold the old values after the refused call.
  const auto slots = rig.host.slots;
  const auto bytes = rig.host.setup_bytes;
  const std::uint32_t revision = rig.host.revision;
  // Size and position count both differ from the applied Setup (700 against 600, 3 against 2), so
  // a partial change would show in the bytes or the slots.
  auto refused = host_reset_slots_and_apply_setup(rig.host, setup_of_size(700), open_positions(3));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "The match has already started.");
  EXPECT_EQ(rig.host.slots, slots);
  EXPECT_EQ(rig.host.setup_bytes, bytes);
  EXPECT_EQ(rig.host.revision, revision);
  EXPECT_TRUE(rig.received(0).empty());
}

TEST(HostSetupDistribution, AnEncodingFailureChangesNothing) {
  LobbyRig rig(1);
  network_lobby::NetworkSetup setup = setup_of_size(600);
  // An empty landscape path makes the encoding fail, which must happen before the host stores the
  // Setup or creates slots.
  setup.landscape_path.clear();
  auto refused = host_apply_setup(rig.host, setup, open_positions(2));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Setup asset path is empty or too long.");
  EXPECT_FALSE(rig.host.setup.has_value());
  EXPECT_TRUE(rig.host.slots.empty());
}

TEST(HostSetupDistribution, AMemberKeepsItsPositionAndADepartedMembersReservationIsFreed) {
  LobbyRig rig(2);
  rig.admit(0);
  rig.admit(1);
  rig.host.teams_per_player = 2;
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(600), open_positions(4)).has_value());
  // The host took slot 0, the members slots 1 and 2 when they came; the second moves to position 2.
  rig.host.slots = {held_by(kHost), held_by(kThird), held_by(kSecond), net::TeamSlot{}};
  // Peer 9 was never admitted to this rig, so its reservation stands for a member that has left.
  rig.host.reservations = {std::nullopt, std::nullopt, std::nullopt, net::PeerId{9}};
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(650), open_positions(4)).has_value());
  EXPECT_EQ(rig.host.slots,
            (std::vector<net::TeamSlot>{held_by(kHost), held_by(kThird), held_by(kSecond), net::TeamSlot{}}));
  // Member 9 entered the team at position 3 and has gone: the position is free, and free to
  // anyone, not a slot only the departed member could have played.
  EXPECT_EQ(rig.host.slots[3].kind, net::kFreeSlot);
  EXPECT_FALSE(slot_reserved(rig.host, 3));
  // The second member holds only position 2, so taking position 3 as well stays within the limit
  // of two teams.
  EXPECT_TRUE(pick_team_slot(rig.host, kSecond, 3));
}

TEST(HostSetupDistribution, PositionsOfTheSetupAndReservationsComeBeforeEarlierHolders) {
  LobbyRig rig(2);
  rig.admit(0);
  rig.admit(1);
  rig.host.teams_per_player = 2;
  // Each position tests one rule: the Setup's own entry takes 0 from the host, the reservation
  // gives 1 to the third peer although the second holds it, and 2 stays with its holder. No
  // position is left free, so the host ends with none.
  rig.host.slots = {held_by(kHost), held_by(kSecond), held_by(kSecond)};
  rig.host.reservations = {std::nullopt, kThird, std::nullopt};
  const std::vector<SetupTeamEntry> teams = {{1, 0}, {0, 0}, {0, 0}};
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(600), teams).has_value());
  EXPECT_EQ(rig.host.slots, (std::vector<net::TeamSlot>{net::TeamSlot{net::kSetupSlot, {}}, held_by(kThird),
                                                        held_by(kSecond)}));
}

TEST(HostSetupDistribution, WithOneTeamPerPlayerAMemberKeepsItsFirstUnreservedSlot) {
  LobbyRig rig(1);
  rig.admit(0);
  rig.host.teams_per_player = 1;
  // The second peer holds 0, 1 and 2 with a limit of one. Counting from the left alone would keep
  // 0; the reservation makes 2 the one that stays.
  rig.host.slots = {held_by(kSecond), held_by(kSecond), held_by(kSecond), held_by(kHost), net::TeamSlot{}};
  rig.host.reservations = {std::nullopt, std::nullopt, kSecond, std::nullopt, std::nullopt};
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(600), open_positions(5)).has_value());
  // The reserved position counts first and is kept beyond the limit; of the unreserved ones none
  // fits any more.
  EXPECT_EQ(rig.host.slots, (std::vector<net::TeamSlot>{net::TeamSlot{}, net::TeamSlot{}, held_by(kSecond),
                                                        held_by(kHost), net::TeamSlot{}}));
  // Without reservations the order of positions decides: the second peer keeps 1 and loses 2,
  // while the host's single slot at 3 is untouched.
  rig.host.reservations.assign(5, std::nullopt);
  rig.host.slots = {net::TeamSlot{}, held_by(kSecond), held_by(kSecond), held_by(kHost), net::TeamSlot{}};
  apply_team_limit(rig.host);
  EXPECT_EQ(rig.host.slots, (std::vector<net::TeamSlot>{net::TeamSlot{}, held_by(kSecond), net::TeamSlot{},
                                                        held_by(kHost), net::TeamSlot{}}));
}

TEST(HostSetupDistribution, TheHostGetsTheFirstFreeSlotWhenItHoldsNone) {
  LobbyRig rig(1);
  rig.admit(0);
  // Replaces the slots so that the host holds none; the Setup then grows the list from one
  // position to three, and the host gets 1, the lowest free one.
  rig.host.slots = {held_by(kSecond)};
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(600), open_positions(3)).has_value());
  EXPECT_EQ(rig.host.slots, (std::vector<net::TeamSlot>{held_by(kSecond), held_by(kHost), net::TeamSlot{}}));

  // With no free slot left the host holds none.
  const std::vector<SetupTeamEntry> closed = {{0, 0}, {1, 0}};
  // Starts from the slots just checked: the list shrinks to two and the Setup takes position 1
  // from the host, while position 0 keeps its member.
  ASSERT_TRUE(host_apply_setup(rig.host, setup_of_size(600), closed).has_value());
  EXPECT_EQ(rig.host.slots,
            (std::vector<net::TeamSlot>{held_by(kSecond), net::TeamSlot{net::kSetupSlot, {}}}));
}

TEST(HostSetupDistribution, ASetupOf12289BytesReachesEveryMemberInTwoPartsAndDecodesEqual) {
  LobbyRig rig(2);
  rig.admit(0);
  rig.admit(1);
  // The members handle their admission messages first, so the loop below counts only what the new
  // Setup sends.
  rig.deliver_to_members();
  const network_lobby::NetworkSetup setup = setup_of_size(12'289);
  const std::uint32_t revision = rig.host.revision;
  ASSERT_TRUE(host_reset_slots_and_apply_setup(rig.host, setup, open_positions(3)).has_value());
  // Resetting the slots and applying the Setup count as one change, so the revision rises by one,
  // not two.
  EXPECT_EQ(rig.host.revision, revision + 1);
  EXPECT_EQ(rig.host.setup_bytes.size(), 12'289u);
  EXPECT_EQ(rig.host.reservations.size(), 3u);
  for (std::size_t joiner = 0; joiner < 2; ++joiner) {
    auto received = rig.received(joiner);
    std::size_t parts = 0;
    for (auto& item : received) {
      // std::get throws if an item is not a lobby message, which fails the test.
      auto& message = std::get<net::LobbyMessage>(item);
      if (std::holds_alternative<net::SetupPart>(message)) ++parts;
      handle_host_message(rig.members[joiner], net::PeerId{1}, message);
    }
    EXPECT_EQ(parts, 2u);
    ASSERT_TRUE(rig.members[joiner].setup.has_value());
    EXPECT_EQ(*rig.members[joiner].setup, setup);
    EXPECT_EQ(rig.members[joiner].view->setup_digest, rig.host.setup_digest);
    EXPECT_EQ(rig.members[joiner].view->setup_size, 12'289u);
    // The part store is emptied once the Setup is complete.
    EXPECT_TRUE(rig.members[joiner].setup_parts.parts.empty());
  }
}

TEST(MemberSetupParts, PartsOfAnotherDigestOrOutOfRangeNeverGrowTheStore) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  net::SetupPart part;
  part.part_count = 86;
  part.part_index = 3;
  part.bytes = {1, 2, 3};
  // The first part sizes the store for all 86 parts, even though it carries index 3.
  handle_host_message(member, kHost, part);
  EXPECT_EQ(member.setup_parts.parts.size(), 86u);
  // The digest is unchanged, so this part claims to belong to the same Setup; a count of 87 must
  // not enlarge the store.
  part.part_count = 87;
  handle_host_message(member, kHost, part);
  part.part_count = 2;
  // With two parts the valid indexes are 0 and 1, so 2 is just out of range.
  part.part_index = 2;
  handle_host_message(member, kHost, part);
  EXPECT_EQ(member.setup_parts.parts.size(), 86u);
  part.setup_digest.bytes[0] = 1;
  part.part_index = 0;
  handle_host_message(member, kHost, part);  // a new Setup replaces the store
  EXPECT_EQ(member.setup_parts.parts.size(), 2u);
  part.part_index = 1;
  handle_host_message(member, kHost, part);  // complete, but not the digest's bytes
  EXPECT_FALSE(member.setup.has_value());
  const auto events = drain_member_events(member);
  // Stops the test here if there are no events, because back() on an empty vector is undefined.
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(std::get<member_event::SetupRefused>(events.back()).text, "The host sent a malformed Setup.");
}

}  // namespace
}  // namespace zk::network_host
