/*
 * Puts one host lobby and a chosen number of member lobbies on one simulated network and carries
 * messages between them as the test clock moves. A test either lets the lobbies handle their
 * messages through the two deliver functions or looks at a joiner's messages through received.
 * Both read the same endpoints and empty them, so a message taken one way is gone for the other.
 * Nobody but the host is a member until a test admits a joiner or greets it and passes on its
 * request.
 */
#include "lobby_rig.h"

#include <gtest/gtest.h>

#include "zk/network_lobby/setup_message.h"

namespace zk::network_host::test {

// All connections are made before any lobby. What arrived while connecting is then read and thrown
// away on both sides, so a test begins with empty endpoints.
LobbyRig::LobbyRig(std::size_t joiners) {
  host_cell = network_transport::make_transport_cell(network.host());
  for (std::size_t i = 0; i < joiners; ++i)
    member_cells.push_back(network_transport::make_transport_cell(network.join()));
  host = make_host_lobby(std::make_unique<network_transport::TransportLease>(
                             network_transport::TransportLease::observer(host_cell)),
                         "Host");
  for (std::size_t i = 0; i < joiners; ++i) {
    // Names count from 2, as the host comes first: joiner 0 is "Member2" and joiner 1 is
    // "Member3".
    members.push_back(make_member_lobby(std::make_unique<network_transport::TransportLease>(
                                            network_transport::TransportLease::observer(member_cells[i])),
                                        "Member" + std::to_string(i + 2)));
  }
  settle();
  std::vector<net::TransportEvent> ignored;
  EXPECT_TRUE(host.endpoint->receive(ignored).has_value());
  for (std::size_t i = 0; i < joiners; ++i) (void)received(i);
}

// Moves the test clock on by 200 ms so that what was sent can arrive; the test itself does not
// wait.
void LobbyRig::settle() {
  clock.advance(platform::Duration::from_millis(200));
}

// Enters the joiner directly, without challenge, join request or password check, for tests that
// start from a filled lobby.
void LobbyRig::admit(std::size_t joiner) {
  net::LobbyMember member{members[joiner].name, id_of(joiner), false, 0};
  ASSERT_TRUE(admit_member(host, member).has_value());
}

// Returns lobby messages and session frames in the order they arrived. It settles by itself, so a
// caller can ask right after sending.
std::vector<Received> LobbyRig::received(std::size_t joiner) {
  settle();
  std::vector<net::TransportEvent> events;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(members[joiner].endpoint->receive(events).has_value());
  std::vector<Received> out;
  for (net::TransportEvent& event : events) {
    auto* message = std::get_if<net::TransportReceived>(&event);
    if (message == nullptr) continue;
    // The two kinds of message share a connection and have different decoders, so the bytes must
    // be sorted first. A message that fails to decode marks the test failed and is left out of the
    // result.
    if (net::is_lobby_message(message->bytes)) {
      auto lobby = net::decode_lobby_message(message->bytes);
      EXPECT_TRUE(lobby.has_value());
      if (lobby) out.emplace_back(std::move(*lobby));
    } else {
      auto frame = net::decode_session_frame(message->bytes);
      EXPECT_TRUE(frame.has_value());
      if (frame) out.emplace_back(std::move(*frame));
    }
  }
  return out;
}

void LobbyRig::deliver_to_members() {
  settle();
  for (MemberLobby& member : members) {
    std::vector<net::TransportEvent> other;
    auto messages = receive_lobby_messages(*member.endpoint, other);
    // A failure here leaves only this function; the test that called it runs on.
    ASSERT_TRUE(messages.has_value());
    for (const ReceivedLobbyMessage& message : *messages)
      handle_host_message(member, message.sender, message.message);
  }
}

// The first message that the host fails to handle ends the delivery, and the rest of what was read
// is lost.
void LobbyRig::deliver_to_host() {
  settle();
  std::vector<net::TransportEvent> other;
  auto messages = receive_lobby_messages(*host.endpoint, other);
  ASSERT_TRUE(messages.has_value());
  for (const ReceivedLobbyMessage& message : *messages)
    ASSERT_TRUE(handle_member_message(host, message.sender, message.message).has_value());
}

void LobbyRig::member_sends(std::size_t joiner, const net::LobbyMessage& message) {
  ASSERT_TRUE(send_lobby_message(*members[joiner].endpoint, std::nullopt, message).has_value());
}

// Builds a Setup whose encoded form has exactly the wanted size, by measuring it with an empty
// options file and filling that file up. If the empty form takes 150 bytes and 400 are wanted, the
// file gets 250 bytes. The size must be at least that of the empty form, or the unsigned
// subtraction would wrap.
network_lobby::NetworkSetup setup_of_size(std::size_t size) {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 0, 0, 0, 0, 0, 0, 3};
  setup.team_selection = {-1, -1, -1, -1, -1, -1};
  setup.landscape_path = "Data/Land.lnd";
  setup.sprite_archive_path = "Data/Sprites.dir";
  setup.options_file = std::vector<std::uint8_t>{};
  const std::size_t base = network_lobby::encode_setup_message(setup).value().size();
  EXPECT_GE(size, base);
  setup.options_file->assign(size - base, 0x5A);
  // Encodes again because the sum holds only if each added byte lengthens the message by exactly
  // one.
  EXPECT_EQ(network_lobby::encode_setup_message(setup).value().size(), size);
  return setup;
}

}  // namespace zk::network_host::test
