/*
 * Exercises the host's lobby rules and the member's handling of host messages, partly by direct
 * calls on lobby state and partly through LobbyRig, which joins a host to numbered joiners. Joiner
 * 0 is kSecond and joiner 1 is kThird, so a joiner's index is not its index in the member list,
 * where the host comes first. Reading a joiner's traffic or draining events consumes them, so many
 * tests discard what admission produced before the step they measure. Traffic sent through the rig
 * takes effect only after the matching deliver call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lobby_rig.h"
#include "zk/network_host/host_lobby.h"

namespace zk::network_host {
namespace {

using test::LobbyRig;

using test::kHost;
using test::kSecond;
using test::kThird;

// The kind is the position of the event's type in the LobbyEvent variant, as given by the
// constants below.
bool has_event(const std::vector<LobbyEvent>& events, std::size_t kind) {
  for (const LobbyEvent& event : events)
    if (event.index() == kind) return true;
  return false;
}

// These must follow the order of the variant's alternatives. A reordering there would still
// compile, and the tests would then look for the wrong event.
constexpr std::size_t kChatEvent = 0;
constexpr std::size_t kMemberLeftEvent = 1;
constexpr std::size_t kLobbyChangedEvent = 2;
constexpr std::size_t kEntriesChangedEvent = 3;

// A connection alone does not make a member: the joiner is never admitted, so the new revision is
// not sent to it.
TEST(HostLobbyReconfirmation, HostAloneRaisesTheRevisionClearsItsReadyAndSendsNothing) {
  LobbyRig rig(1);  // connected, not a member
  // Set by hand so that the clearing can be seen.
  rig.host.members[0].ready = true;
  ASSERT_TRUE(require_reconfirmation(rig.host).has_value());
  EXPECT_EQ(rig.host.revision, 1u);
  EXPECT_FALSE(rig.host.members[0].ready);
  EXPECT_TRUE(has_event(drain_lobby_events(rig.host), kLobbyChangedEvent));
  EXPECT_TRUE(rig.received(0).empty());
}

TEST(HostLobbyReconfirmation, EveryMemberGetsTheNewRevisionWithNobodyReady) {
  LobbyRig rig(2);
  rig.admit(0);
  rig.admit(1);
  (void)rig.received(0);
  (void)rig.received(1);
  // Everyone is ready, the host included, so a flag that survived the new revision would show in
  // the View.
  for (net::LobbyMember& member : rig.host.members) member.ready = true;
  const std::uint32_t before = rig.host.revision;
  ASSERT_TRUE(require_reconfirmation(rig.host).has_value());
  for (std::size_t joiner = 0; joiner < 2; ++joiner) {
    auto views = rig.messages<net::View>(joiner);
    // One reconfirmation makes one View for each member; the admission traffic was read away
    // above.
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].view.revision, before + 1);
    for (const net::LobbyMember& member : views[0].view.members) EXPECT_FALSE(member.ready);
  }
}

// Four free slots, a member allowed two.
HostLobby slot_lobby() {
  // The slot tests call pick_team_slot and claim_team_slot on this state alone, so they need no
  // rig and no connections.
  HostLobby lobby = make_host_lobby(nullptr, "Host");
  // Added directly instead of admitted, because admission would already give the member a slot.
  lobby.members.push_back(net::LobbyMember{"Bob", kSecond, false, 0});
  lobby.slots.assign(4, net::TeamSlot{});
  lobby.reservations.assign(4, std::nullopt);
  lobby.teams_per_player = 2;
  return lobby;
}

// The limit is 2, so the third pick has to cost a slot. Slots 0 and 1 are both unreserved, and the
// lower one is given up for slot 3.
TEST(HostLobbySlots, AMemberAtItsLimitLosesItsFirstUnreservedSlot) {
  HostLobby lobby = slot_lobby();
  ASSERT_TRUE(pick_team_slot(lobby, kSecond, 0));
  ASSERT_TRUE(pick_team_slot(lobby, kSecond, 1));
  ASSERT_TRUE(pick_team_slot(lobby, kSecond, 3));
  EXPECT_EQ(lobby.slots[0], net::TeamSlot{});
  EXPECT_EQ(lobby.slots[1], (net::TeamSlot{net::kMemberSlot, kSecond}));
  EXPECT_EQ(lobby.slots[3], (net::TeamSlot{net::kMemberSlot, kSecond}));
}

// Taking slot 3 would make three slots against a limit of 2, and a reserved slot is not given up
// to make room, so the pick has to fail.
TEST(HostLobbySlots, WithEveryHeldSlotReservedThePickIsRefusedAndNothingChanges) {
  HostLobby lobby = slot_lobby();
  lobby.slots[0] = net::TeamSlot{net::kMemberSlot, kSecond};
  lobby.slots[1] = net::TeamSlot{net::kMemberSlot, kSecond};
  lobby.reservations[0] = kSecond;
  lobby.reservations[1] = kSecond;
  // A copy of all the slots, so that the comparison also catches a slot that was freed before the
  // pick was refused.
  const auto slots = lobby.slots;
  EXPECT_FALSE(pick_team_slot(lobby, kSecond, 3));
  EXPECT_EQ(lobby.slots, slots);
}

TEST(HostLobbySlots, ReservedTakenAndMissingSlotsAreRefused) {
  HostLobby lobby = slot_lobby();
  lobby.reservations[2] = kSecond;
  lobby.slots[1] = net::TeamSlot{net::kSetupSlot, {}};
  EXPECT_FALSE(pick_team_slot(lobby, kSecond, 2));  // even for the member who entered its team
  EXPECT_FALSE(pick_team_slot(lobby, kSecond, 1));
  // Index 4 is one past the last of the four slots.
  EXPECT_FALSE(pick_team_slot(lobby, kSecond, 4));
  // Shows that the refusals came from the slots and not from the member, who may still pick a free
  // one.
  EXPECT_TRUE(pick_team_slot(lobby, kSecond, 0));
}

// Slot 0 is reserved and slot 1 is taken, so the first claim lands on slot 2. The second changes
// nothing although slot 3 is free and the limit of 2 would allow it: a claim gives a first slot,
// not a further one.
TEST(HostLobbySlots, AClaimTakesTheFirstFreeUnreservedSlotOnlyWhenNoneIsHeld) {
  HostLobby lobby = slot_lobby();
  lobby.reservations[0] = kThird;
  lobby.slots[1] = net::TeamSlot{net::kMemberSlot, kHost};
  claim_team_slot(lobby, kSecond);
  EXPECT_EQ(lobby.slots[2], (net::TeamSlot{net::kMemberSlot, kSecond}));
  claim_team_slot(lobby, kSecond);
  EXPECT_EQ(lobby.slots[3], net::TeamSlot{});
}

// The last part carries the remainder: 30,000 bytes are two full parts of 12,288 and one of 5,424,
// and 12,289 bytes leave a part of a single byte. No bytes make no parts, not one empty part.
TEST(HostLobbySetupParts, TheSetupIsCutIntoPartsOf12288Bytes) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> parts;
  };
  for (const Case& c : {Case{12'288, {12'288}}, Case{12'289, {12'288, 1}},
                        Case{30'000, {12'288, 12'288, 5'424}}, Case{0, {}}}) {
    SCOPED_TRACE(c.size);
    LobbyRig rig(1);
    // A Setup has to be present, since without one nothing is sent whatever setup_bytes holds.
    rig.host.setup = network_lobby::NetworkSetup{};
    rig.host.setup_bytes.assign(c.size, 0x21);
    // A digest that differs from the default, so a part sent without it would be noticed.
    rig.host.setup_digest.bytes[0] = 9;
    ASSERT_TRUE(send_setup_chunks(rig.host, kSecond).has_value());
    auto parts = rig.messages<net::SetupPart>(0);
    ASSERT_EQ(parts.size(), c.parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_EQ(parts[i].part_index, i);
      EXPECT_EQ(parts[i].part_count, c.parts.size());
      EXPECT_EQ(parts[i].bytes.size(), c.parts[i]);
      EXPECT_EQ(parts[i].setup_digest, rig.host.setup_digest);
    }
  }
}

// Having no Setup counts as success, so a caller need not check for one before sending.
TEST(HostLobbySetupParts, WithoutASetupNothingIsSent) {
  LobbyRig rig(1);
  ASSERT_TRUE(send_setup_chunks(rig.host, kSecond).has_value());
  EXPECT_TRUE(rig.received(0).empty());
}

// Blanks at both ends are removed before the length is measured: 68 typed characters pass because
// 64 remain, while 65 are refused even after trimming.
TEST(HostLobbyPassword, TypedPasswordsAreTrimmedClearedOrRefused) {
  LobbyRig rig(1);
  rig.admit(0);
  (void)rig.received(0);
  const std::string sixty_four(64, 'p');

  ASSERT_TRUE(set_room_password(rig.host, "  " + sixty_four + " \t").has_value());
  EXPECT_EQ(rig.host.password, sixty_four);
  EXPECT_TRUE(rig.host.has_password);
  auto views = rig.messages<net::View>(0);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_TRUE(views[0].view.has_password);
  // Members learn of the password from a View that keeps the revision, since a raised one would
  // ask everybody to confirm again.
  EXPECT_EQ(views[0].view.revision, rig.host.revision);  // no reconfirmation

  auto too_long = set_room_password(rig.host, " " + std::string(65, 'q') + " ");
  ASSERT_FALSE(too_long.has_value());
  EXPECT_EQ(net::transport_error_text(too_long.error()), "That password is too long.");
  // A refused password leaves the earlier one in force, and no View goes out.
  EXPECT_EQ(rig.host.password, sixty_four);
  EXPECT_TRUE(rig.received(0).empty());

  // Blanks alone trim to nothing, which clears the password just as std::nullopt does below.
  ASSERT_TRUE(set_room_password(rig.host, "     ").has_value());
  EXPECT_FALSE(rig.host.password.has_value());
  EXPECT_FALSE(rig.host.has_password);
  // Set again so that the std::nullopt call has a password to clear.
  ASSERT_TRUE(set_room_password(rig.host, "x").has_value());
  ASSERT_TRUE(set_room_password(rig.host, std::nullopt).has_value());
  EXPECT_FALSE(rig.host.has_password);
}

// The peer is connected but not in the member list, so its going changes nothing the members
// confirmed: no new revision, no event and no message.
TEST(HostLobbyRemoval, ANonMemberLosesItsPeerAndOfferedTeamsWithoutReconfirmation) {
  LobbyRig rig(2);
  rig.admit(0);
  (void)rig.received(0);
  rig.host.peers.push_back(LobbyPeer{kThird, {}});
  // Teams can be on offer from a peer that is not a member, so removal has to clear them in this
  // case too.
  rig.host.offered_teams.push_back(OfferedTeamsEntry{kThird, {std::vector<std::uint8_t>(412, 1)}});
  (void)drain_lobby_events(rig.host);
  const std::uint32_t revision = rig.host.revision;
  ASSERT_TRUE(remove_member(rig.host, kThird).has_value());
  EXPECT_EQ(rig.host.revision, revision);
  EXPECT_TRUE(rig.host.offered_teams.empty());
  for (const LobbyPeer& peer : rig.host.peers) EXPECT_NE(peer.id, kThird);
  EXPECT_TRUE(drain_lobby_events(rig.host).empty());
  EXPECT_TRUE(rig.received(0).empty());
}

TEST(HostLobbyRemoval, AMemberIsRemovedEverywhereAndTheRestConfirmAgain) {
  LobbyRig rig(2);
  // The slots must exist before the admissions, which hand out the first free one: kSecond takes
  // slot 0 and kThird slot 1.
  rig.host.slots.assign(3, net::TeamSlot{});
  rig.host.reservations.assign(3, std::nullopt);
  rig.admit(0);
  rig.admit(1);
  ASSERT_EQ(rig.host.slots[1], (net::TeamSlot{net::kMemberSlot, kThird}));
  ASSERT_TRUE(accept_own_entry(rig.host, kThird, net::MemberEntry{{}, "Elsewhere", "enet://10.0.0.1:9", 1, 4})
                  .has_value());
  (void)rig.received(0);
  (void)drain_lobby_events(rig.host);
  const std::uint32_t revision = rig.host.revision;
  ASSERT_TRUE(remove_member(rig.host, kThird).has_value());
  // The member, its slot and its entry all go, yet the revision rises by one only.
  EXPECT_EQ(rig.host.revision, revision + 1);
  EXPECT_EQ(rig.host.slots[1], net::TeamSlot{});
  EXPECT_TRUE(rig.host.entries.empty());
  EXPECT_EQ(find_member(rig.host, kThird), nullptr);
  const auto events = drain_lobby_events(rig.host);
  EXPECT_TRUE(has_event(events, kMemberLeftEvent));
  EXPECT_TRUE(has_event(events, kEntriesChangedEvent));
  auto entries = rig.messages<net::MemberEntries>(0);
  // The empty list is sent as well; without it the remaining member would keep showing the entry
  // of the one who left.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].entries.empty());
}

// Asking for it is no error: the call succeeds and leaves the member list and the revision alone.
TEST(HostLobbyRemoval, TheHostIsNeverRemoved) {
  LobbyRig rig(0);
  ASSERT_TRUE(remove_member(rig.host, kHost).has_value());
  ASSERT_EQ(rig.host.members.size(), 1u);
  EXPECT_EQ(rig.host.members[0].id, kHost);
  EXPECT_EQ(rig.host.revision, 0u);
}

// The reason has to be sent before the connection is closed, or the joiner would never receive it.
TEST(HostLobbyRemoval, ARefusedPeerIsToldWhyAndDisconnected) {
  LobbyRig rig(1);
  rig.host.peers.push_back(LobbyPeer{kSecond, {}});
  ASSERT_TRUE(refuse_lobby_peer(rig.host, kSecond, net::JoinRefusal::RemovedByHost).has_value());
  EXPECT_TRUE(rig.host.peers.empty());
  auto refused = rig.messages<net::JoinRefused>(0);
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].reason, net::JoinRefusal::RemovedByHost);
  // The failed send is the proof that the connection is gone, not just the peer's record.
  EXPECT_FALSE(send_lobby_message(*rig.host.endpoint, kSecond, net::Leave{}).has_value());
}

TEST(HostLobbyEntries, EntriesAreCheckedBeforeTheyArePublished) {
  struct Case {
    const char* what;
    net::MemberEntry entry;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"enet scheme alone", {{}, "Game", "enet://", 0, 0}, true},
      {"noray scheme alone", {{}, "Game", "noray://", 2, 8}, true},
      {"another scheme", {{}, "Game", "http://host:1", 0, 2}, false},
      {"seven bytes of noray", {{}, "Game", "noray:/", 0, 2}, false},
      {"capacity 9", {{}, "Game", "enet://1.2.3.4:5", 1, 9}, false},
      {"more players than places", {{}, "Game", "enet://1.2.3.4:5", 3, 2}, false},
      {"blank name", {{}, " \t ", "enet://1.2.3.4:5", 1, 2}, false},
      {"address of 201 bytes", {{}, "Game", "enet://" + std::string(194, 'a'), 1, 2}, false},
      {"address of 200 bytes", {{}, "Game", "enet://" + std::string(193, 'a'), 1, 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(member_entry_acceptable(c.entry), c.passes);
  }
}

// The entries are given in the order kThird, kSecond but listed in the order of the members, so a
// position in the list does not tell who entered first.
TEST(HostLobbyEntries, AnIgnoredEntryKeepsTheEarlierOneAndEntriesFollowMemberOrder) {
  LobbyRig rig(2);
  rig.admit(0);
  rig.admit(1);
  (void)rig.received(0);
  const net::MemberEntry third{{}, "Third's", "noray://relay/abc", 1, 4};
  const net::MemberEntry second{{}, "Second's", "enet://10.0.0.2:7", 0, 2};
  ASSERT_TRUE(accept_own_entry(rig.host, kThird, third).has_value());
  ASSERT_TRUE(accept_own_entry(rig.host, kSecond, second).has_value());
  ASSERT_EQ(rig.host.entries.size(), 2u);
  EXPECT_EQ(rig.host.entries[0].member, kSecond);
  EXPECT_EQ(rig.host.entries[1].member, kThird);
  // One list for each accepted entry. Reading them here also empties the queue for the check
  // further down.
  EXPECT_EQ(rig.messages<net::MemberEntries>(0).size(), 2u);

  net::MemberEntry too_big = third;
  too_big.capacity = 9;
  // An entry that fails the checks is dropped with a success result, so the caller cannot tell
  // from the result that it was ignored.
  ASSERT_TRUE(accept_own_entry(rig.host, kThird, too_big).has_value());
  EXPECT_EQ(rig.host.entries[1].name, "Third's");
  ASSERT_TRUE(accept_own_entry(rig.host, kThird, third).has_value());  // unchanged: nothing sent
  // Covers both calls above: neither the ignored entry nor the repeated one sends a list.
  EXPECT_TRUE(rig.messages<net::MemberEntries>(0).empty());

  // std::nullopt withdraws the member's own entry and leaves the other member's in place.
  ASSERT_TRUE(accept_own_entry(rig.host, kThird, std::nullopt).has_value());
  ASSERT_EQ(rig.host.entries.size(), 1u);
}

// The failed connection lies between the sender and the last joiner in member order, so a relay
// that stopped at the first error would not reach the last one.
TEST(HostLobbyChat, ADeliveryToAFailedConnectionDoesNotStopTheLaterOnes) {
  LobbyRig rig(3);
  for (std::size_t i = 0; i < 3; ++i) rig.admit(i);
  for (std::size_t i = 0; i < 3; ++i) (void)rig.received(i);
  (void)drain_lobby_events(rig.host);
  rig.host.endpoint->disconnect(kThird);  // member 3's connection fails
  net::ChatCommand say;
  say.text = "good luck";
  // The failed delivery is not reported either: the call as a whole succeeds.
  ASSERT_TRUE(route_chat_message(rig.host, kSecond, say).has_value());

  std::vector<net::ChatDelivery> fourth;
  // Chat deliveries arrive as SessionMessage and not as LobbyMessage, so they are picked out of
  // the raw traffic by hand.
  for (auto& item : rig.received(2))
    if (auto* frame = std::get_if<net::SessionMessage>(&item))
      if (auto* delivery = std::get_if<net::ChatDelivery>(frame)) fourth.push_back(*delivery);
  ASSERT_EQ(fourth.size(), 1u);
  EXPECT_EQ(fourth[0].text, "good luck");
  EXPECT_EQ(fourth[0].sender, kSecond);
  const auto events = drain_lobby_events(rig.host);
  ASSERT_TRUE(has_event(events, kChatEvent));
  // The host keeps the line itself, in its history as well as in the event.
  EXPECT_FALSE(rig.host.chat.history.empty());
}

// The sender is judged by the connection a line came in on. Joiner 0 is kSecond, so its line under
// kThird's id is dropped and the one under its own id goes through.
TEST(HostLobbyChat, AMemberLineIsRelayedOnlyUnderItsOwnId) {
  LobbyRig rig(2);
  rig.admit(0);
  rig.admit(1);
  rig.deliver_to_members();
  (void)drain_lobby_events(rig.host);
  rig.member_sends(0, net::MemberText{kThird, "not mine"});
  rig.member_sends(0, net::MemberText{kSecond, "hello all"});
  rig.deliver_to_host();
  const auto events = drain_lobby_events(rig.host);
  // Exactly one event means the line under the wrong id did not reach the host's own chat either.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<lobby_event::Chat>(events[0]), (lobby_event::Chat{"hello all", kSecond}));
  rig.deliver_to_members();
  bool heard = false;
  for (const MemberLobbyEvent& event : drain_member_events(rig.members[1]))
    if (const auto* chat = std::get_if<member_event::Chat>(&event))
      heard = chat->text == "hello all" && chat->sender == kSecond;
  EXPECT_TRUE(heard);
}

// While a started match is on record, a member's slot picks, slot releases and ready flags change
// nothing: the slots are the match's, and a member who came in during the match (or the program
// of a player whose connection dropped, started again) cannot take a place in it.
TEST(HostLobbyTraffic, WhileAStartIsOnRecordSlotsAndReadyFlagsStayAsTheMatchHasThem) {
  LobbyRig rig(1);
  rig.host.slots.assign(3, net::TeamSlot{});
  rig.admit(0);
  // Given directly, so that the ReleaseSlot below names a slot the member really holds.
  rig.host.slots[1] = net::TeamSlot{net::kMemberSlot, kSecond};
  rig.deliver_to_members();
  // The started flag is not set here: the record of the start is enough to hold the slots and
  // ready flags.
  rig.host.last_start = AnnouncedStart{{}, rig.host.revision};
  const auto slots = rig.host.slots;
  const std::uint32_t revision = rig.host.revision;
  // The ready message carries the current revision, so it cannot be turned away merely for being
  // out of date.
  const std::vector<net::LobbyMessage> messages = {net::PickSlot{0}, net::ReleaseSlot{1},
                                                   net::SetReady{revision, {}, true}};
  for (const net::LobbyMessage& message : messages) {
    SCOPED_TRACE(message.index());
    rig.member_sends(0, message);
    rig.deliver_to_host();
    EXPECT_EQ(rig.host.slots, slots);
    // The revision is checked too, because raising it would part the lobby from the revision the
    // start was recorded with.
    EXPECT_EQ(rig.host.revision, revision);
    EXPECT_FALSE(find_member(rig.host, kSecond)->ready);
  }
  // With the start forgotten the same pick counts again.
  rig.host.last_start.reset();
  rig.member_sends(0, net::PickSlot{0});
  rig.deliver_to_host();
  EXPECT_EQ(rig.host.slots[0], (net::TeamSlot{net::kMemberSlot, kSecond}));
}

// A member whose connection drops while a start is on record is removed as any member is, and its
// name is kept for the match; without a start on record nothing is kept.
TEST(HostLobbyRemoval, AMemberLostWhileAStartIsOnRecordIsRemovedAndItsNameKept) {
  for (const bool started : {false, true}) {
    SCOPED_TRACE(started ? "a start on record" : "no start");
    LobbyRig rig(1);
    rig.admit(0);
    if (started) rig.host.last_start = AnnouncedStart{{}, rig.host.revision};
    // Copied, because the member that holds the name is gone after the removal.
    const std::string name = find_member(rig.host, kSecond)->name;
    ASSERT_TRUE(remove_lost_member(rig.host, kSecond).has_value());
    EXPECT_EQ(find_member(rig.host, kSecond), nullptr);
    EXPECT_EQ(rig.host.lost_while_started,
              started ? std::vector<std::string>{name} : std::vector<std::string>{});
    // The host itself is never removed, nor named.
    ASSERT_TRUE(remove_lost_member(rig.host, kHost).has_value());
    EXPECT_NE(find_member(rig.host, kHost), nullptr);
    // Still the one name from before, or none: the call for the host added nothing.
    EXPECT_EQ(rig.host.lost_while_started.size(), started ? 1U : 0U);
  }
}

// A ready flag confirms one particular state of the lobby. One sent for the revision before may
// have crossed a change on its way, so it is dropped without an error.
TEST(HostLobbyTraffic, ReadyCountsOnlyForTheCurrentRevision) {
  LobbyRig rig(1);
  rig.admit(0);
  rig.deliver_to_members();
  const std::uint32_t revision = rig.host.revision;
  rig.member_sends(0, net::SetReady{revision - 1, {}, true});
  rig.deliver_to_host();
  EXPECT_FALSE(find_member(rig.host, kSecond)->ready);
  rig.member_sends(0, net::SetReady{revision, {}, true});
  rig.deliver_to_host();
  EXPECT_TRUE(find_member(rig.host, kSecond)->ready);
  // Becoming ready must not raise the revision, since a raise clears the ready flags and the
  // members could never all be ready.
  EXPECT_EQ(rig.host.revision, revision);
  rig.deliver_to_members();
  ASSERT_TRUE(rig.members[0].view.has_value());
  // The change still reaches the member in a View; its index there is 1, behind the host.
  EXPECT_TRUE(rig.members[0].view->members[1].ready);
}

// The member goes by its own message here, which takes effect when the host handles the traffic,
// with no call to remove_member in the test.
TEST(HostLobbyTraffic, AMemberLeavingIsRemoved) {
  LobbyRig rig(1);
  rig.admit(0);
  rig.member_sends(0, net::Leave{});
  rig.deliver_to_host();
  EXPECT_EQ(find_member(rig.host, kSecond), nullptr);
  EXPECT_EQ(rig.host.members.size(), 1u);
}

// Three announcements differ in one point each: one names the revision after the member's, one
// comes from a peer that is not the host, and only the one with the right sender and revision is
// taken.
TEST(MemberLobbyView, AnAnnouncementCountsOnlyForTheRevisionTheMemberHolds) {
  LobbyRig rig(1);
  rig.admit(0);
  rig.deliver_to_members();
  MemberLobby& member = rig.members[0];
  ASSERT_TRUE(member.view.has_value());
  EXPECT_FALSE(member.joined_running);
  const net::SessionIdentity identity{7};
  handle_host_message(member, kHost, net::Accepted{identity, member.view->revision + 1});
  EXPECT_FALSE(member.started.has_value());
  handle_host_message(member, kSecond, net::Accepted{identity, member.view->revision});  // not the host
  EXPECT_FALSE(member.started.has_value());
  handle_host_message(member, kHost, net::Accepted{identity, member.view->revision});
  ASSERT_TRUE(member.started.has_value());
  EXPECT_EQ(member.started->session, identity);
  // A View with the next revision means the lobby has moved on, so the start taken from the
  // earlier one is forgotten.
  net::LobbyView next = *member.view;
  next.revision += 1;
  handle_host_message(member, kHost, net::View{next});
  EXPECT_FALSE(member.started.has_value());
}

// A player left the running match before this member came in, so the host's lobby moved on from
// the revision the match started from, which the host's announcement names: the member that
// joined the running match still takes it as its start (it watches), and an announcement of an
// older revision still counts for nothing in a lobby whose match has not started.
TEST(MemberLobbyView, AMemberThatJoinedARunningMatchTakesItsAnnouncementAfterAPlayerLeft) {
  LobbyRig rig(1);
  MemberLobby& member = rig.members[0];
  net::LobbyView view;
  // The View is at revision 6 and the announcement below names 5, as after one change during the
  // match.
  view.revision = 6;
  view.started = true;
  handle_host_message(member, kHost, net::View{view});
  ASSERT_TRUE(member.joined_running);
  const net::SessionIdentity identity{9};
  handle_host_message(member, kHost, net::Accepted{identity, 5});
  ASSERT_TRUE(member.started.has_value());
  EXPECT_EQ(member.started->session, identity);
  EXPECT_EQ(member.started->revision, 6u) << "the lobby as the member sees it";

  // The same two messages, but the View says the match has not started: now 5 against 6 makes the
  // announcement stale, and it is ignored.
  LobbyRig waiting(1);
  view.started = false;
  handle_host_message(waiting.members[0], kHost, net::View{view});
  handle_host_message(waiting.members[0], kHost, net::Accepted{identity, 5});
  EXPECT_FALSE(waiting.members[0].started.has_value());
}

// The first View settles this, with no announcement needed. A member that was in the lobby before
// the start has seen a View without it and is not marked.
TEST(MemberLobbyView, AMemberWhoseFirstViewIsStartedJoinedARunningMatch) {
  LobbyRig rig(1);
  net::LobbyView view;
  view.started = true;
  handle_host_message(rig.members[0], kHost, net::View{view});
  EXPECT_TRUE(rig.members[0].joined_running);
  // A refusal can also come after a View, and its reason is kept on the member.
  handle_host_message(rig.members[0], kHost, net::JoinRefused{net::JoinRefusal::DoorClosed});
  EXPECT_EQ(rig.members[0].refusal, net::JoinRefusal::DoorClosed);
}

// The order matters to the newcomer: handle_host_message weighs an announcement against the View
// the member holds, so the View has to come first.
TEST(HostLobbyAdmission, ANewcomerAfterAStartGetsTheViewTheSetupAndTheAnnouncement) {
  LobbyRig rig(1);
  rig.host.setup = test::setup_of_size(500);
  // The 500 bytes fit into a single part, which is why exactly three messages are expected.
  rig.host.setup_bytes.assign(500, 1);
  rig.host.started = true;
  rig.host.last_start = AnnouncedStart{net::SessionIdentity{4}, rig.host.revision};
  rig.admit(0);
  const auto received = rig.received(0);
  ASSERT_EQ(received.size(), 3u);
  const auto& view = std::get<net::View>(std::get<net::LobbyMessage>(received[0]));
  EXPECT_TRUE(view.view.started);
  EXPECT_TRUE(std::holds_alternative<net::SetupPart>(std::get<net::LobbyMessage>(received[1])));
  // The announcement must name the revision the lobby has after the admission, the same one the
  // test recorded with the start.
  EXPECT_EQ(std::get<net::Accepted>(std::get<net::LobbyMessage>(received[2])),
            (net::Accepted{net::SessionIdentity{4}, rig.host.revision}));
}

}  // namespace
}  // namespace zk::network_host
