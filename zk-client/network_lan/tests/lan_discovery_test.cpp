// Presence, queries and player beacons on 127.0.0.1 with system-chosen ports: every datagram goes
// to a loopback target. The times are the instants passed in, so forgetting after six seconds needs
// no waiting; a datagram's arrival is waited for through a later marker datagram, bounded.
#include "zk/network_lan/lan_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace zk::network_lan {
namespace {

using namespace std::chrono_literals;
using platform::IpAddress;
using platform::SocketAddress;
using platform::UdpSocket;

// Limits the real waiting time of the polling loops. It is separate from the instants handed to
// the code under test, so a slow run does not age any row.
constexpr auto kBound = 5s;

// Sockets here are bound to port 0, so the port the system chose has to be read back before others
// can send to it.
SocketAddress local_of(const UdpSocket& socket) {
  return *socket.local_address();
}

// Non-blocking, so that a loop waiting on it returns to check its deadline when nothing has
// arrived.
UdpSocket loopback_socket() {
  auto socket = UdpSocket::bind(SocketAddress{IpAddress::loopback_v4(), 0});
  EXPECT_TRUE(socket.has_value());
  EXPECT_TRUE(socket->set_non_blocking(true).has_value());
  return std::move(*socket);
}

// Sixteen equal bytes: different values of n give ids that differ in both halves.
LanInstanceId id_of(std::uint8_t n) {
  LanInstanceId id{};
  id.fill(n);
  return id;
}

// Sets only some of the fields. Capacity, rules revision and the protected flag keep their
// defaults, which the first test checks after a trip over the network.
LanPresenceFields fields(std::string name, std::uint16_t port = 4000) {
  LanPresenceFields f;
  f.name = std::move(name);
  f.game_port = port;
  f.players = 2;
  f.open = true;
  return f;
}

// Polls until a game with `port` is listed, within the bound.
bool poll_until_listed(LanSearch& search, std::uint16_t port, LanInstant now) {
  // Each round polls with the same `now`, so however long the waiting takes, no row grows old
  // meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < deadline) {
    (void)poll_lan_presence(search, now);
    if (std::any_of(search.games.begin(), search.games.end(),
                    [&](const LanGame& g) { return g.game_port == port; }))
      return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// The query the host socket received, within the bound.
std::optional<std::pair<std::uint64_t, SocketAddress>> receive_query(UdpSocket& host) {
  std::array<std::uint8_t, 96> buffer{};
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (std::chrono::steady_clock::now() < deadline) {
    if (const auto got = host.receive_from(buffer)) {
      // A datagram that is not a valid query is passed over and the wait goes on. The sender's
      // address is returned too, because answers must go back to it.
      if (const auto nonce = read_lan_query(base::Bytes(buffer.data(), got->size)))
        return std::pair{*nonce, got->from};
    }
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// ASSERT macros need a function that returns void. A failure here ends this helper, not the
// calling test, which goes on and is marked as failed.
void send(UdpSocket& from, const SocketAddress& to, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(from.send_to(to, base::Bytes(bytes.data(), bytes.size())).has_value());
}

// Sends two queries, then a series of answers that each break one rule, and a valid one last.
// Every answer has its own instance id, so a wrongly accepted one would show up as a further row.
TEST(LanPresence, ListsValidAnswersToTheLatestQueryOnly) {
  auto search = open_lan_search(IpAddress::loopback_v4(), kLanProtocolVersion);
  ASSERT_TRUE(search.has_value()) << search.error();
  UdpSocket host = loopback_socket();
  const SocketAddress targets[] = {local_of(host)};
  const LanInstant t0 = LanClock::now();
  ASSERT_EQ(send_lan_query(*search, targets, t0), std::nullopt);
  const auto first = receive_query(host);
  ASSERT_TRUE(first.has_value());
  // The second query replaces the search's nonce, which makes the first one old for the answer
  // sent below.
  ASSERT_EQ(send_lan_query(*search, targets, t0), std::nullopt);
  const auto second = receive_query(host);
  ASSERT_TRUE(second.has_value());
  ASSERT_NE(first->first, second->first);
  // The address the query came from, which is where a host sends its answer.
  const SocketAddress browser = second->second;
  const std::uint64_t nonce = second->first;

  // Each of these is ignored.
  send(host, browser, write_lan_presence(11, first->first, id_of(1), fields("Old answer", 4001)));
  // A 48-byte name is the longest the writer leaves uncut, so this datagram has exactly 42 + 48 =
  // 90 bytes before a byte is added.
  std::vector<std::uint8_t> long_one =
      write_lan_presence(11, nonce, id_of(2), fields(std::string(48, 'a'), 4002));
  long_one.push_back('b');  // 91 bytes, the length byte says 48
  send(host, browser, long_one);
  long_one[41] = 49;  // 91 bytes and a length that agrees: still longer than 90
  send(host, browser, long_one);
  // Three name bytes follow, but the length byte is set to 2; the reader wants exact agreement,
  // not just enough bytes.
  std::vector<std::uint8_t> disagreeing = write_lan_presence(11, nonce, id_of(3), fields("abc", 4003));
  disagreeing[41] = 2;
  send(host, browser, disagreeing);
  // Open and protected together make 3, so 4 is the smallest flag value that the reader refuses.
  std::vector<std::uint8_t> flagged = write_lan_presence(11, nonce, id_of(4), fields("abc", 4004));
  flagged[40] = 4;
  send(host, browser, flagged);
  // The writer accepts port 0, so this shows that it is the reader which refuses it.
  send(host, browser, write_lan_presence(11, nonce, id_of(5), fields("abc", 0)));
  std::vector<std::uint8_t> bad_text = write_lan_presence(11, nonce, id_of(6), fields("abc", 4006));
  // The byte FF does not occur in UTF-8, so the text check fails while every length still agrees.
  bad_text.back() = 0xFF;
  send(host, browser, bad_text);
  // The marker: a presence of exactly 42 bytes.
  const std::vector<std::uint8_t> empty_name = write_lan_presence(11, nonce, id_of(7), fields("", 4007));
  ASSERT_EQ(empty_name.size(), 42u);
  send(host, browser, empty_name);

  // The marker was sent last, from the same socket to the same socket. Once it is listed the
  // others have had their turn, and a single row means that all of them were refused.
  ASSERT_TRUE(poll_until_listed(*search, 4007, t0));
  ASSERT_EQ(search->games.size(), 1u);
  const LanGame& game = search->games.front();
  // The marker's name is empty, so the row shows the default name.
  EXPECT_EQ(game.name, "Tumbets 2 game");
  EXPECT_EQ(game.sender, local_of(host));
  EXPECT_EQ(game.instance_id, id_of(7));
  EXPECT_TRUE(game.open);
  EXPECT_FALSE(game.is_protected);
  EXPECT_EQ(game.players, 2);
  EXPECT_EQ(game.capacity, kLanCapacity);
  EXPECT_EQ(game.rules_revision, kLanRulesRevision);

  // A host that stops answering goes with the first poll 6 s or more after its last answer.
  EXPECT_FALSE(poll_lan_presence(*search, t0 + 5999ms));
  EXPECT_EQ(search->games.size(), 1u);
  // The row was last heard at t0. A difference of exactly six seconds is already enough to forget
  // it, and the removal counts as a change.
  EXPECT_TRUE(poll_lan_presence(*search, t0 + 6s));
  EXPECT_TRUE(search->games.empty());
}

TEST(LanPresence, AnAnswerRefreshesItsRowAndReportsOnlyRealChanges) {
  auto search = open_lan_search(IpAddress::loopback_v4(), kLanProtocolVersion);
  ASSERT_TRUE(search.has_value());
  UdpSocket host = loopback_socket();
  const SocketAddress targets[] = {local_of(host)};
  const LanInstant t0 = LanClock::now();
  // Shared by both rounds, so the second answer must also pass the spacing for the same source; t1
  // is five seconds after t0 for that.
  LanAnswerMemory answered;
  ASSERT_EQ(send_lan_query(*search, targets, t0), std::nullopt);
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // Host and search are served in turn in one thread, since neither call waits: the query may need
  // several rounds to arrive, and so may the answer.
  while (search->games.empty() && std::chrono::steady_clock::now() < deadline) {
    (void)answer_lan_queries(host, id_of(9), fields("Evening", 5000), answered, t0);
    (void)poll_lan_presence(*search, t0);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(search->games.size(), 1u);
  EXPECT_EQ(search->games.front().name, "Evening");

  // A second query answered with the same fields refreshes the row without a change.
  const LanInstant t1 = t0 + 5s;
  ASSERT_EQ(send_lan_query(*search, targets, t1), std::nullopt);
  const auto answered_by = std::chrono::steady_clock::now() + kBound;
  // The return value is the number of answers sent, so 0 means that the second query has not
  // arrived yet.
  while (answer_lan_queries(host, id_of(9), fields("Evening", 5000), answered, t1) == 0 &&
         std::chrono::steady_clock::now() < answered_by)
    std::this_thread::sleep_for(1ms);
  bool changed = false;
  const auto refreshed_by = std::chrono::steady_clock::now() + kBound;
  // An unchanged answer makes the poll return false, just as no answer does. The new last_heard is
  // the sign that it was handled, and `changed` collects the results up to then.
  while (search->games.front().last_heard != t1 && std::chrono::steady_clock::now() < refreshed_by) {
    changed = poll_lan_presence(*search, t1) || changed;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(search->games.front().last_heard, t1);
  EXPECT_FALSE(changed);
  // Six seconds after t0 but one second after t1: the row would be gone here if the second answer
  // had not refreshed it.
  EXPECT_FALSE(poll_lan_presence(*search, t0 + 6s));
}

TEST(LanSearchTargets, TheLoopbackAddressIsAskedOnTheSamePortOnce) {
  struct Case {
    std::string_view search;
    std::vector<std::string_view> targets;
  };
  // A broadcast, a subnet broadcast and a multicast address each gain a loopback target of their
  // own family, with the port kept. An address that is already that loopback stays alone and is
  // not asked twice.
  const Case cases[] = {
      {"255.255.255.255:27216", {"255.255.255.255:27216", "127.0.0.1:27216"}},
      {"192.168.1.255:4000", {"192.168.1.255:4000", "127.0.0.1:4000"}},
      {"127.0.0.1:5000", {"127.0.0.1:5000"}},
      {"[ff02::1]:27216", {"[ff02::1]:27216", "[::1]:27216"}},
      {"[::1]:9", {"[::1]:9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    // The first target must be the search address itself; the comparison below covers the order as
    // well.
    const std::vector<SocketAddress> targets = lan_search_targets(*platform::parse_socket_address(c.search));
    std::vector<std::string> texts;
    // Compared as text, so that a failure prints readable addresses.
    for (const SocketAddress& target : targets) texts.push_back(platform::socket_address_text(target));
    EXPECT_EQ(texts, std::vector<std::string>(c.targets.begin(), c.targets.end()));
    // The single-target function must agree with the list: it has a value exactly where the list
    // has a second entry.
    EXPECT_EQ(lan_loopback_target(targets.front()).has_value(), c.targets.size() == 2);
  }
}

// The search address and the loopback target are two sockets of the test, both on 127.0.0.1: each
// gets the same query, and the one game answering both is one row.
TEST(LanPresence, TheQueryGoesToBothTargetsAndTheGameAnsweringBothIsOneRow) {
  auto search = open_lan_search(IpAddress::loopback_v4(), kLanProtocolVersion);
  ASSERT_TRUE(search.has_value()) << search.error();
  UdpSocket configured = loopback_socket();
  UdpSocket loopback = loopback_socket();
  const LanInstant t0 = LanClock::now();
  // Two sockets with different ports stand in for the network and the loopback address, so each
  // can prove that it got its own copy of the query.
  ASSERT_EQ(send_lan_search_query(*search, local_of(configured), local_of(loopback), t0), std::nullopt);
  const auto at_configured = receive_query(configured);
  const auto at_loopback = receive_query(loopback);
  ASSERT_TRUE(at_configured.has_value());
  ASSERT_TRUE(at_loopback.has_value());
  // Both copies must carry the nonce the search now holds. If the loopback copy drew a new one,
  // the answer through the first socket would be dropped.
  EXPECT_EQ(at_configured->first, search->nonce);
  EXPECT_EQ(at_loopback->first, search->nonce) << "one query, one nonce";
  // Both queries left from the one search socket, so this address serves for the answers of both
  // hosts.
  const SocketAddress browser = at_configured->second;

  // The same game answers through both sockets; the marker is a second game after both answers.
  send(configured, browser, write_lan_presence(11, search->nonce, id_of(1), fields("Same", 4100)));
  send(loopback, browser, write_lan_presence(11, search->nonce, id_of(1), fields("Same", 4100)));
  send(loopback, browser, write_lan_presence(11, search->nonce, id_of(2), fields("Marker", 4101)));
  ASSERT_TRUE(poll_until_listed(*search, 4101, t0));
  // Three answers but two ids: the second answer replaced the row of the first in place, which is
  // also why that row is still in front.
  ASSERT_EQ(search->games.size(), 2u);
  EXPECT_EQ(search->games.front().instance_id, id_of(1));
  EXPECT_EQ(search->games.front().sender, local_of(loopback)) << "both senders are loopback: the latest";

  // A row heard from a network address keeps it when the game answers through loopback too. The
  // network address is only written into the row; nothing is sent to it.
  const SocketAddress network{IpAddress::v4(192, 0, 2, 7), 27216};
  search->games.front().sender = network;
  const LanInstant t1 = t0 + 1s;
  // Without a loopback target only the configured socket is asked. The query still draws a new
  // nonce, so the answer below reads search->nonce afresh.
  ASSERT_EQ(send_lan_search_query(*search, local_of(configured), std::nullopt, t1), std::nullopt);
  ASSERT_TRUE(receive_query(configured).has_value());
  send(loopback, browser, write_lan_presence(11, search->nonce, id_of(1), fields("Same", 4100)));
  bool changed = false;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // Waits for last_heard, because the answer is expected to leave everything else in the row as it
  // was.
  while (search->games.front().last_heard != t1 && std::chrono::steady_clock::now() < deadline) {
    changed = poll_lan_presence(*search, t1) || changed;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(search->games.front().last_heard, t1);
  EXPECT_EQ(search->games.front().sender, network);
  // The answer's own sender is a loopback address. It was replaced by the row's sender before the
  // comparison, so the poll reports no change.
  EXPECT_FALSE(changed);
}

TEST(WriteLanPresence, CutsTheNameByWholeCharactersAndDropsControls) {
  // 47 one-byte letters and one two-byte letter: 49 bytes, one more than the limit. Cutting at
  // byte 48 would split the last letter, so the whole letter has to go.
  const std::string name = std::string(47, 'a') + "\xC3\xA9";
  const std::vector<std::uint8_t> bytes = write_lan_presence(11, 7, id_of(1), fields(name));
  ASSERT_EQ(bytes.size(), 42u + 47u);
  EXPECT_EQ(bytes[41], 47);
  const auto read = read_lan_presence(base::Bytes(bytes.data(), bytes.size()));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fields.name, std::string(47, 'a'));
  EXPECT_EQ(read->nonce, 7u);

  // Holds three control characters: 01, a tab and the two-byte U+0085. The literal is split
  // because a hex escape takes every hex digit after it, and the "c" would otherwise become part
  // of \x85.
  LanPresenceFields f = fields(
      "a\x01\tb\xC2\x85"
      "c");
  f.is_protected = true;
  const std::vector<std::uint8_t> cleaned = write_lan_presence(11, 7, id_of(1), f);
  // Open is 1 and protected is 2, so both together are 3, the highest value the reader accepts.
  EXPECT_EQ(cleaned[40], 3);
  EXPECT_EQ(read_lan_presence(base::Bytes(cleaned.data(), cleaned.size()))->fields.name, "abc");
}

// A beacon name that breaks a rule yields no datagram at all: 49 bytes are refused here, where a
// presence would cut them to 48.
TEST(PlayerBeacon, WritesOnlyAcceptableNames) {
  EXPECT_EQ(write_player_beacon(id_of(1), "   "), std::nullopt);
  EXPECT_EQ(write_player_beacon(id_of(1), ""), std::nullopt);
  EXPECT_EQ(write_player_beacon(id_of(1), std::string(49, 'n')), std::nullopt);
  EXPECT_EQ(write_player_beacon(id_of(1), "a\x01z"), std::nullopt);
  // 51 bytes as given but 48 after trimming, so the limit is tested on the trimmed name.
  const auto beacon = write_player_beacon(id_of(1), "  " + std::string(48, 'n') + " ");
  ASSERT_TRUE(beacon.has_value());
  EXPECT_EQ(beacon->size(), 22u + 48u);
  // The same bytes must pass the reader, whose check runs the writer's rules again on the name.
  const auto read = read_player_beacon(base::Bytes(beacon->data(), beacon->size()));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->player_id, id_of(1));
  EXPECT_EQ(read->name, std::string(48, 'n'));
}

TEST(PlayerBeacons, AnnouncesOthersNeverItselfAndKeeps64) {
  auto beacons = open_player_beacons(SocketAddress{IpAddress::loopback_v4(), 0});
  ASSERT_TRUE(beacons.has_value()) << beacons.error();
  const SocketAddress own = local_of(beacons->socket);
  // The beacon socket sends to itself, so its own beacon really arrives and has to be told apart
  // by its id.
  const SocketAddress targets[] = {own};
  const LanInstant t0 = LanClock::now();
  // A name of spaces sends nothing; the own beacon comes back and is ignored.
  EXPECT_EQ(send_player_beacon(*beacons, "   ", targets, t0), std::nullopt);
  EXPECT_EQ(send_player_beacon(*beacons, "Me", targets, t0), std::nullopt);
  UdpSocket others = loopback_socket();
  // One more player than the table holds. The ids count up from 1, so the 65th is the one that
  // finds it full.
  for (std::uint8_t n = 1; n <= 65; ++n)
    send(others, own, *write_player_beacon(id_of(n), "P" + std::to_string(n)));
  // The marker: player 1 renamed, which is no event.
  send(others, own, *write_player_beacon(id_of(1), "P1 renamed"));

  std::vector<BeaconEvent> events;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  // Player 1 was heard first and has the front row. Its new name was sent last, so seeing it there
  // means that the earlier beacons have been handled.
  while (std::chrono::steady_clock::now() < deadline &&
         (beacons->players.empty() || beacons->players.front().name != "P1 renamed")) {
    const auto got = poll_player_beacons(*beacons, t0);
    // The beacons may be spread over several polls, so the events are collected across them.
    events.insert(events.end(), got.begin(), got.end());
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(beacons->players.size(), kLanTableLimit);
  // 64 and not 66: neither the 65th player nor the renaming gives an event.
  ASSERT_EQ(events.size(), 64u);
  // Events follow the order of arrival, and each holds the name at the time of joining; player 1
  // is "P1" here although the row has the new name by now.
  for (std::size_t i = 0; i < events.size(); ++i)
    EXPECT_EQ(events[i], (BeaconEvent{BeaconEvent::Kind::Joined, "P" + std::to_string(i + 1)}));
  EXPECT_TRUE(std::none_of(beacons->players.begin(), beacons->players.end(),
                           [&](const BeaconPlayer& p) { return p.player_id == beacons->own_id; }));

  // Six seconds later every row goes with its Left event; then the 65th is heard.
  const std::vector<BeaconEvent> left = poll_player_beacons(*beacons, t0 + 6s);
  ASSERT_EQ(left.size(), 64u);
  // The Left event takes its name from the row as it stands, so it shows the new name.
  EXPECT_EQ(left.front(), (BeaconEvent{BeaconEvent::Kind::Left, "P1 renamed"}));
  send(others, own, *write_player_beacon(id_of(65), "P65"));
  std::vector<BeaconEvent> joined;
  const auto later = std::chrono::steady_clock::now() + kBound;
  while (joined.empty() && std::chrono::steady_clock::now() < later) {
    // The rows of the first 64 are gone, so there is room now and the same player who was passed
    // over before joins.
    joined = poll_player_beacons(*beacons, t0 + 7s);
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(joined, (std::vector<BeaconEvent>{{BeaconEvent::Kind::Joined, "P65"}}));
}

// Two copies of the program on one computer: the second beacon socket shares the port the first
// one got; a port held by a socket that keeps it to itself is refused in words.
TEST(PlayerBeacons, TwoCopiesOnOneComputerShareTheBeaconPort) {
  // Port 0 lets the system pick a free port; the second copy then asks for that same port by
  // number.
  auto first = open_player_beacons(SocketAddress{IpAddress::loopback_v4(), 0});
  ASSERT_TRUE(first.has_value()) << first.error();
  const SocketAddress shared = local_of(first->socket);
  auto second = open_player_beacons(shared);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(local_of(second->socket), shared);

  // Bound without sharing. The later shared bind to its port has to fail, since sharing needs the
  // consent of both sockets.
  UdpSocket owner = loopback_socket();
  const SocketAddress held = local_of(owner);
  const auto refused = open_player_beacons(held);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "another Pelmora on this computer already answers on port " + std::to_string(held.port));
  // Built from an error code directly, so the second branch can be tested without provoking such a
  // failure from the system.
  EXPECT_EQ(lan_bind_failure_text(held, platform::SocketError::of_code(EACCES)),
            "127.0.0.1:" + std::to_string(held.port) + ": " + platform::system_error_text(EACCES))
      << "any other failure keeps the address and the system's text";
}

TEST(LanDiscovery, TwoMachinesFindEachOthersGameAndPlayers) {
  // Everything one computer would run, with its own sockets and memory, so two of them can play
  // against each other in one thread.
  struct Machine {
    LanSearch search;
    UdpSocket answering;
    PlayerBeacons beacons;
    LanInstanceId instance;
    LanPresenceFields game;
    std::string player;
    LanAnswerMemory answered{};
  };
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value.
  const auto machine = [](std::string game_name, std::uint16_t port, std::string player) {
    auto search = open_lan_search(IpAddress::loopback_v4(), kLanProtocolVersion);
    auto beacons = open_player_beacons(SocketAddress{IpAddress::loopback_v4(), 0});
    EXPECT_TRUE(search.has_value() && beacons.has_value());
    return Machine{std::move(*search),
                   loopback_socket(),
                   std::move(*beacons),
                   random_instance_id(),
                   fields(std::move(game_name), port),
                   std::move(player),
                   {}};
  };
  Machine a = machine("Game of A", 4100, "Ann");
  Machine b = machine("Game of B", 4200, "Bob");
  const LanInstant t0 = LanClock::now();
  std::vector<BeaconEvent> a_events;
  std::vector<BeaconEvent> b_events;
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  const auto found = [](const Machine& m, std::uint16_t port) {
    return std::any_of(m.search.games.begin(), m.search.games.end(),
                       [&](const LanGame& g) { return g.game_port == port; });
  };
  // Goes on until each side has listed the other's game and reported the other's player. Any of
  // the datagrams may need another round.
  while (std::chrono::steady_clock::now() < deadline &&
         !(found(a, 4200) && found(b, 4100) && !a_events.empty() && !b_events.empty())) {
    for (Machine* m : {&a, &b}) {
      Machine& other = m == &a ? b : a;
      const SocketAddress query_to[] = {local_of(other.answering)};
      // The beacon also goes to the sender's own socket, as a broadcast would, so both event lists
      // show that a machine does not announce itself.
      const SocketAddress beacon_to[] = {local_of(other.beacons.socket), local_of(m->beacons.socket)};
      // Each query draws a new nonce and makes the answers to the one before worthless, so a side
      // stops asking once it has found the game.
      if (!found(*m, other.game.game_port)) (void)send_lan_query(m->search, query_to, t0);
      (void)send_player_beacon(m->beacons, m->player, beacon_to, t0);
    }
    std::this_thread::sleep_for(1ms);
    // The answers use the real clock, unlike the rest. With a fixed t0 the spacing would not pass,
    // and a source whose first answer came too late for its nonce would get no other.
    for (Machine* m : {&a, &b}) {
      (void)answer_lan_queries(m->answering, m->instance, m->game, m->answered, LanClock::now());
    }
    std::this_thread::sleep_for(1ms);
    for (Machine* m : {&a, &b}) {
      (void)poll_lan_presence(m->search, t0);
      const auto events = poll_player_beacons(m->beacons, t0);
      (m == &a ? a_events : b_events)
          .insert((m == &a ? a_events : b_events).end(), events.begin(), events.end());
    }
  }
  ASSERT_TRUE(found(a, 4200));
  ASSERT_TRUE(found(b, 4100));
  EXPECT_EQ(a.search.games.front().name, "Game of B");
  EXPECT_EQ(a.search.games.front().instance_id, b.instance);
  // The beacons were sent anew in every round, yet each player joined once: later beacons only
  // refreshed the row.
  EXPECT_EQ(a_events, (std::vector<BeaconEvent>{{BeaconEvent::Kind::Joined, "Bob"}}));
  EXPECT_EQ(b_events, (std::vector<BeaconEvent>{{BeaconEvent::Kind::Joined, "Ann"}}));

  // B stops: A forgets its game and sees it leave six seconds after it was last heard.
  b.answering.close();
  b.beacons.socket.close();
  EXPECT_TRUE(poll_lan_presence(a.search, t0 + 6s));
  EXPECT_TRUE(a.search.games.empty());
  EXPECT_EQ(poll_player_beacons(a.beacons, t0 + 6s),
            (std::vector<BeaconEvent>{{BeaconEvent::Kind::Left, "Bob"}}));
}

// A thousand calls in a row may well read the same clock value more than once, so this leans on
// the step of the key between calls. All of them run on one thread and share one key.
TEST(TimeSeededRandom, CallsDiffer) {
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(time_seeded_random_u64());
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_NE(random_instance_id(), random_instance_id());
}

}  // namespace
}  // namespace zk::network_lan
