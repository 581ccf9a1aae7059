// The hosted game answers local-network game queries through the tick: a browser on 127.0.0.1
// queries the host's responder and lists the game with its title, port, door and players. Every
// wait is bounded.
#include "zk/multiplayer_tick/local_network.h"

#include <fmt/format.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "zk/multiplayer/hosting.h"
#include "zk/multiplayer/servers.h"
#include "zk/multiplayer_tick/multiplayer_tick.h"

#include "loopback_lobby.h"

namespace zk::multiplayer_tick::local_network_tests {
namespace {

// Host and browser share one thread here. The tick answers queries for the host and
// poll_lan_presence gathers answers for the browser, so the loop alternates them and neither call
// may block for long.
TEST(LocalNetworkAnswers, ABrowserFindsTheHostedGameThroughTheTick) {
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  // An opened door is what makes the entry read as open further down. A game with a closed door is
  // listed as well, but with open false, as PlayersAndHostedGamesAreFoundThroughTheTick checks.
  ASSERT_EQ(multiplayer::set_room_door(host, true), std::nullopt);
  ASSERT_TRUE(host.lan_presence.has_value());
  auto responder = host.lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());
  // Only the port is taken from the responder's bound address. The IP is set to loopback, so the
  // query stays on this machine whatever address the socket was bound to.
  const platform::SocketAddress target{platform::IpAddress::loopback_v4(), responder->port};

  auto search = network_lan::open_lan_search(platform::IpAddress::loopback_v4(), network_lan::kLanProtocolVersion);
  ASSERT_TRUE(search.has_value()) << search.error();
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Starting one second in the past makes the first pass send at once, since 1000 ms is more than
  // the 200 ms gap. The value is later subtracted from and assigned a LanClock time, so LanClock
  // has to use the same time point type as steady_clock.
  auto last_query = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (search->games.empty() && std::chrono::steady_clock::now() < deadline) {
    const auto now = network_lan::LanClock::now();
    // A datagram may be lost, so the query is repeated every 200 ms instead of being sent once.
    // The responder answers a source at most once in 500 ms, so some repeats get no reply, and the
    // loop does not depend on them.
    if (now - last_query >= std::chrono::milliseconds(200)) {
      EXPECT_EQ(network_lan::send_lan_query(*search, std::span(&target, 1), now), std::nullopt);
      last_query = now;
    }
    (void)tick_network_game(host, desktop, TickInput{.clock = &clock});
    (void)network_lan::poll_lan_presence(*search, network_lan::LanClock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The loop ends either on a found game or on the deadline, and this tells the two apart. It has
  // to be fatal because front() on an empty vector is undefined.
  ASSERT_EQ(search->games.size(), 1u);
  const network_lan::LanGame& game = search->games.front();
  EXPECT_EQ(game.name, "Hostess's game");
  EXPECT_EQ(game.game_port, multiplayer::hosted_port(host));
  EXPECT_TRUE(game.open);
  EXPECT_FALSE(game.is_protected);
  EXPECT_EQ(game.players, 1u);
  EXPECT_EQ(game.capacity, 8u);
  // The title could match by chance, but the instance id ties the entry to this very host and not
  // to some other program that answered.
  EXPECT_EQ(game.instance_id, host.lan_presence->instance_id);
}

// With no game hosted there is no presence to describe and no responder to read from. Both calls
// must cope with that and give nullopt and a count of zero.
TEST(LocalNetworkAnswers, NothingIsAnsweredOutsideAHostedGame) {
  multiplayer::MultiplayerState idle = multiplayer::loopback_state("Ann");
  EXPECT_EQ(lan_game_presence(idle), std::nullopt);
  EXPECT_EQ(answer_local_network_queries(idle), 0u);
}

// Ticks the states until `done` holds, at most 30 s.
bool ticks_until(std::vector<multiplayer::MultiplayerState*> states, const std::function<bool()>& done) {
  // One desktop and one clock serve all the states passed in. The vector holds plain pointers, so
  // the caller keeps the states alive for the whole wait.
  multiplayer::StillMatchDesktop desktop;
  const platform::SteadyMonotonicClock clock;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // Each state gets one tick per pass, in the order given, before `done` is asked. A `done` that
    // returns true straight away therefore means exactly one tick for each state, which several
    // tests below use.
    for (multiplayer::MultiplayerState* state : states) (void)tick_network_game(*state, desktop, TickInput{.clock = &clock});
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Running out of time is reported by the return value and not as a failure here, so that callers
  // can wrap the call in ASSERT_TRUE and add their own message.
  return false;
}

// Leaving the local-network tab closes its sockets and clears the presence's error and log; the
// browser's error and the status line stay.
TEST(LocalNetworkListing, OnlyTheLocalNetworkTabKeepsItsSocketsOpen) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  state.status_text = "Servers saved.";
  // Both sockets must be open first. Otherwise the later checks that they are closed would pass
  // for sockets that never existed.
  ASSERT_TRUE(ticks_until({&state}, [&] { return state.lan_browser && state.lan_players; }));
  EXPECT_EQ(state.lan_browse_error, std::nullopt);
  // These fields are filled by hand so that the next tick has something to clear or to keep. No
  // real player, error or game stands behind them.
  state.lan_presence_log = {"[Bob] has joined"};
  state.lan_presence_error = "Players on the local network are not listed: busy";
  state.lan_browse_error = "LAN browsing is unavailable: busy";
  state.lan_selected_game = 0;

  state.multiplayer_tab = multiplayer::kInternetTab;
  // A single tick on the other tab has to do all of the closing and clearing.
  ASSERT_TRUE(ticks_until({&state}, [] { return true; }));
  EXPECT_FALSE(state.lan_browser.has_value());
  EXPECT_FALSE(state.lan_players.has_value());
  EXPECT_TRUE(state.lan_presence_log.empty());
  EXPECT_EQ(state.lan_presence_error, std::nullopt);
  EXPECT_EQ(state.lan_selected_game, std::nullopt);
  // lan_presence_error is cleared above while this one survives: the two errors belong to separate
  // sockets and are handled separately.
  EXPECT_EQ(state.lan_browse_error, "LAN browsing is unavailable: busy");
  EXPECT_EQ(state.status_text, "Servers saved.");
}

TEST(LocalNetworkListing, TypedAddressesThatAreNotAddressesAreRefused) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  // The two typed addresses fail at different stages. A bad interface address leaves no socket to
  // search with, so lan_browser stays empty. A bad search address, tried further down, still gets
  // an open browser and only the error is set.
  state.drafts.lan_interface_text = "nowhere";
  ASSERT_TRUE(ticks_until({&state}, [] { return true; }));
  EXPECT_EQ(state.lan_browse_error, "\"nowhere\" is not a local interface address.");
  EXPECT_FALSE(state.lan_browser.has_value());
  EXPECT_TRUE(state.lan_players.has_value());  // the presence goes on

  // The interface is corrected and the search text broken in the same step, so the one error field
  // must change from the first sentence to the second within a single tick.
  state.drafts.lan_interface_text = "127.0.0.1";
  state.drafts.lan_search_text = "far away";
  ASSERT_TRUE(ticks_until({&state}, [] { return true; }));
  EXPECT_TRUE(state.lan_browser.has_value());
  EXPECT_EQ(state.lan_browse_error, "\"far away\" is not an address to search.");
}

// A test's state searches the local network and sends its presence only to the port the test holds
// on 127.0.0.1: no answering socket, of another Pelmora on this machine or of another test program,
// can take that port, so the search hears nothing but what the test itself aims at it. Without a
// held port the test fails with the reason, and nothing is sent at all.
TEST(LocalNetworkListing, ATestStateSearchesAndAnnouncesOnlyOnThePortItsTestHolds) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  // The state comes with its search text already filled in by loopback_state. Parsing it here with
  // the product's own function gives the address that the search would use.
  const std::optional<platform::SocketAddress> searched =
      multiplayer::lan_search_address(state.drafts.lan_search_text);
  ASSERT_TRUE(searched.has_value()) << state.drafts.lan_search_text;
  EXPECT_EQ(searched->ip, platform::IpAddress::loopback_v4());
  EXPECT_NE(searched->port, network_lan::kLanQueryPort);
  EXPECT_EQ(network_lan::lan_loopback_target(*searched), std::nullopt) << "no second query elsewhere";
  // A shared bind succeeds only if the socket already on the port allows sharing. Its failure
  // shows that the test holds the port exclusively, unlike the answering port that two hosts share
  // in ASecondHostOnThisComputerSharesTheAnsweringPort.
  EXPECT_FALSE(platform::UdpSocket::bind_shared(*searched).has_value())
      << "an answering socket could take the searched port " << searched->port;
  EXPECT_EQ(state.lan_presence_targets, std::vector<platform::SocketAddress>{*searched});
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  // last_query gets a value once a query was sent, so the wait ends after a real send. The browser
  // is tested first because it is empty until a tick opens it.
  ASSERT_TRUE(ticks_until({&state}, [&] { return state.lan_browser && state.lan_browser->last_query; }))
      << state.lan_browse_error.value_or("");
  EXPECT_EQ(state.lan_browse_error, std::nullopt);
  EXPECT_TRUE(state.lan_browser->games.empty());

  // No port to hold: the test fails, saying why, and the search refuses the sentence as an address.
  const std::string reason = "no loopback port for the test: 127.0.0.1:0: refused";
  ::testing::TestPartResultArray failures;
  // The lambda limits the reporter's lifetime. While the reporter exists, failures on this thread
  // go into the array and do not fail the test. It is destroyed on return, so the checks that
  // follow count as usual again.
  multiplayer::MultiplayerState without = [&] {
    const ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    return multiplayer::loopback_state("Bob", std::unexpected(reason));
  }();
  // Fatal, because the next lines index result 0. The exact count also shows that the missing port
  // is reported once and not several times.
  ASSERT_EQ(failures.size(), 1);
  // A nonfatal failure lets loopback_state carry on and still return a usable state, which the
  // rest of this test needs.
  EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed());
  EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(reason), std::string::npos);
  EXPECT_TRUE(without.lan_presence_targets.empty());
  without.multiplayer_tab = multiplayer::kLocalNetworkTab;
  // The listing step is called directly, without a tick around it, so one call is enough to see
  // what it does with the unusable search text.
  run_local_network_listing(without, network_lan::LanClock::now());
  EXPECT_EQ(without.lan_browse_error, fmt::format("\"{}\" is not an address to search.", reason));
  ASSERT_TRUE(without.lan_browser.has_value());
  EXPECT_FALSE(without.lan_browser->last_query.has_value()) << "no query went out";
}

// One player's beacon reaches another's presence: a line in its log and the joining sound; the
// other's browser lists the game a third hosts.
TEST(LocalNetworkListing, PlayersAndHostedGamesAreFoundThroughTheTick) {
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Hostess");
  ASSERT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
  auto responder = host.lan_presence->socket.local_address();
  ASSERT_TRUE(responder.has_value());

  multiplayer::MultiplayerState ann = multiplayer::loopback_state("Ann");
  multiplayer::MultiplayerState bob = multiplayer::loopback_state("Bob");
  // Ann and Bob need the tab to open their sockets. The host is left as it is, since answering
  // queries depends on the hosted game.
  for (multiplayer::MultiplayerState* state : {&ann, &bob}) state->multiplayer_tab = multiplayer::kLocalNetworkTab;
  bob.drafts.lan_search_text = fmt::format("127.0.0.1:{}", responder->port);
  // Bob ticks alone first because the port of his beacon socket is known only once it is open, and
  // Ann needs that port as her target.
  ASSERT_TRUE(ticks_until({&bob}, [&] { return bob.lan_players.has_value(); }));
  auto heard = bob.lan_players->socket.local_address();
  ASSERT_TRUE(heard.has_value());
  // Replacing the targets before Ann's first tick means that even her first beacon goes to Bob.
  ann.lan_presence_targets = {platform::SocketAddress{platform::IpAddress::loopback_v4(), heard->port}};

  ASSERT_TRUE(ticks_until({&host, &ann, &bob}, [&] {
    return !bob.lan_presence_log.empty() && bob.lan_browser && !bob.lan_browser->games.empty();
  })) << bob.lan_browse_error.value_or("");
  EXPECT_EQ(bob.lan_presence_log.front(), "[Ann] has joined");
  // The whole vector is compared, so a second request fails the test, whether from a repeated
  // beacon or from Bob hearing himself.
  EXPECT_EQ(bob.frontend_sound_requests, std::vector<std::uint8_t>{12});
  EXPECT_EQ(bob.lan_browser->games.front().name, "Hostess's game");
  EXPECT_FALSE(bob.lan_browser->games.front().open);  // the door is still closed
}

// Only sources on the local network are answered: the responder never aims its answers elsewhere.
TEST(LocalNetworkAnswers, OnlyLocalNetworkSourcesAreAnswered) {
  struct Case {
    std::string_view address;
    bool answered;
  };
  const std::vector<Case> cases{
      {"192.0.2.1", false}, {"8.8.8.8", false},    {"2001:db8::1", false},   {"172.32.0.1", false},
      {"169.255.0.1", false}, {"fec0::1", false},  {"::ffff:8.8.8.8", false}, {"::2", false},
      {"127.0.0.1", true},  {"10.1.2.3", true},    {"172.31.0.1", true},     {"172.16.0.1", true},
      {"192.168.0.9", true}, {"169.254.1.1", true}, {"fe80::1", true},        {"febf::1", true},
      {"fd00::1", true},    {"fc00::1", true},     {"::1", true},            {"::ffff:192.168.0.9", true},
  };
  for (const Case& each : cases) {
    const std::optional<platform::IpAddress> ip = platform::parse_ip_address(each.address);
    ASSERT_TRUE(ip.has_value()) << each.address;
    EXPECT_EQ(network_lan::local_network_source(*ip), each.answered) << each.address;
  }
}

// Hosts a game on construction and works out where to send queries to it. The door is left closed,
// which does not stop the responder from answering. The desktop is kept beside the host so that it
// lives as long as the game does.
struct HostedResponder {
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState host = multiplayer::loopback_state("Hostess");
  platform::SocketAddress target{};
  HostedResponder() {
    // EXPECT is used because gtest's ASSERT macros return from the function and cannot be used in
    // a constructor.
    EXPECT_EQ(multiplayer::host_network_game(host, desktop, multiplayer::three_team_request()), std::nullopt);
    auto responder = host.lan_presence->socket.local_address();
    EXPECT_TRUE(responder.has_value());
    target = platform::SocketAddress{platform::IpAddress::loopback_v4(), responder->port};
  }
};

// Binding to port 0 lets the system pick a free port, so sockets held at the same time have
// different ports. The responder then sees each as a separate source, although all share the
// loopback IP.
[[nodiscard]] platform::UdpSocket query_socket() {
  auto socket = platform::UdpSocket::bind(multiplayer::loopback(0));
  EXPECT_TRUE(socket.has_value());
  EXPECT_TRUE(socket->set_non_blocking(true).has_value());
  return std::move(*socket);
}

// Returns void because ASSERT_TRUE needs that. A failed send ends only this helper, and the
// calling test goes on.
void send_bytes(platform::UdpSocket& from, const platform::SocketAddress& to, const std::vector<std::uint8_t>& bytes) {
  ASSERT_TRUE(from.send_to(to, base::Bytes(bytes.data(), bytes.size())).has_value());
}

// Answers every waiting query until one is answered or the bound passes; the number answered.
std::size_t answered_within(multiplayer::MultiplayerState& host, network_lan::LanInstant now) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::size_t answered = 0;
  while (answered == 0 && std::chrono::steady_clock::now() < deadline) {
    // `now` stays fixed while real time passes, so the responder's half-second rule follows the
    // instant chosen by the test and not the speed of the machine. The count is that of the first
    // call that answered something, not a sum over calls.
    answered = answer_local_network_queries(host, now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return answered;
}

// The limit is traced with chosen instants. The source is answered at t0, refused at t0 + 400 ms
// and answered again at t0 + 500 ms. So the bound itself counts as expired, and the refused query
// did not restart the interval, which would have lasted until 900 ms.
TEST(LocalNetworkAnswers, ASourceIsAnsweredAtMostOnceInHalfASecond) {
  HostedResponder hosted;
  platform::UdpSocket asker = query_socket();
  const network_lan::LanInstant t0 = network_lan::LanClock::now();
  send_bytes(asker, hosted.target, network_lan::write_lan_query(11, 1));
  ASSERT_EQ(answered_within(hosted.host, t0), 1u);
  // Within 500 ms the same source gets nothing; another source does.
  send_bytes(asker, hosted.target, network_lan::write_lan_query(11, 2));
  platform::UdpSocket other = query_socket();
  send_bytes(other, hosted.target, network_lan::write_lan_query(11, 3));
  // Two queries are waiting, one from the limited source and one from a new source. Exactly one
  // answer shows that the limit applies per source and that a refused query does not block the
  // next one.
  EXPECT_EQ(answered_within(hosted.host, t0 + std::chrono::milliseconds(400)), 1u);
  send_bytes(asker, hosted.target, network_lan::write_lan_query(11, 4));
  EXPECT_EQ(answered_within(hosted.host, t0 + std::chrono::milliseconds(500)), 1u);
}

TEST(LocalNetworkAnswers, DatagramsThatAreNotQueriesAreNeverAnswered) {
  HostedResponder hosted;
  platform::UdpSocket asker = query_socket();
  std::vector<std::uint8_t> query = network_lan::write_lan_query(11, 5);
  // Each bad datagram is a valid query changed in one respect: cut to fifteen bytes, byte 5
  // changed, or byte 3 changed. An answer would therefore point to the check that is missing.
  std::vector<std::uint8_t> short_one(query.begin(), query.begin() + 15);
  std::vector<std::uint8_t> presence_kind = query;
  presence_kind[5] = 1;
  std::vector<std::uint8_t> other_magic = query;
  other_magic[3] = 'X';
  for (const auto& bytes : {short_one, presence_kind, other_magic}) send_bytes(asker, hosted.target, bytes);
  // A valid query from another source afterwards is the only one answered, once all were read.
  platform::UdpSocket marker = query_socket();
  // The marker has its own socket so that the per-source limit cannot affect it. It is sent last,
  // so answering it means the three bad datagrams were probably read before it.
  send_bytes(marker, hosted.target, query);
  EXPECT_EQ(answered_within(hosted.host, network_lan::LanClock::now()), 1u);
  // One more call catches a bad datagram that was still waiting and would be answered late.
  EXPECT_EQ(answer_local_network_queries(hosted.host), 0u);
}

TEST(LocalNetworkAnswers, AtMostThirtyTwoQueriesAreAnsweredInAFrame) {
  HostedResponder hosted;
  // Forty sockets are needed because one source gets a single answer per half second. They stay in
  // the vector so that their ports remain taken and no two queries come from the same address.
  std::vector<platform::UdpSocket> askers;
  for (int i = 0; i < 40; ++i) {
    askers.push_back(query_socket());
    send_bytes(askers.back(), hosted.target, network_lan::write_lan_query(11, static_cast<std::uint64_t>(i)));
  }
  const network_lan::LanInstant now = network_lan::LanClock::now();
  std::size_t first = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (first == 0 && std::chrono::steady_clock::now() < deadline) first = answer_local_network_queries(hosted.host, now);
  EXPECT_LE(first, 32u);
  std::size_t total = first;
  // The queries beyond the limit must stay queued for later calls and not be lost. Of forty, the
  // first call answers 32 and the remaining 8 follow. With `now` unchanged, a source could not be
  // answered twice to make up the number.
  while (total < 40 && std::chrono::steady_clock::now() < deadline) {
    const std::size_t more = answer_local_network_queries(hosted.host, now);
    EXPECT_LE(more, 32u);
    total += more;
  }
  EXPECT_EQ(total, 40u);
  EXPECT_EQ(first, 32u);
}

// Two copies hosting on one computer share the answering port; the second is listed too.
TEST(LocalNetworkAnswers, ASecondHostOnThisComputerSharesTheAnsweringPort) {
  HostedResponder first;
  multiplayer::StillMatchDesktop desktop;
  multiplayer::MultiplayerState second = multiplayer::loopback_state("Guest");
  // Has to be set before hosting, because the responder socket is opened while the game is being
  // hosted.
  second.lan_responder_bind = first.target;
  ASSERT_EQ(multiplayer::host_network_game(second, desktop, multiplayer::three_team_request()), std::nullopt);
  ASSERT_TRUE(second.lan_presence.has_value()) << second.status_text;
  EXPECT_EQ(second.lan_presence->socket.local_address().value(), first.target);
  EXPECT_EQ(second.status_text.find("Not listed"), std::string::npos) << second.status_text;
}

// A beacon port that another socket keeps to itself is named in words, not as the system's text.
TEST(LocalNetworkListing, ABeaconPortHeldElsewhereSaysAnotherCopyAnswersOnIt) {
  // The plain bind does not share its port, so the beacon socket cannot join it. The owner must
  // stay alive through the ticks, or the port would become free again.
  platform::UdpSocket owner = query_socket();
  const platform::SocketAddress held = owner.local_address().value();
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  state.multiplayer_tab = multiplayer::kLocalNetworkTab;
  state.lan_presence_bind = held;
  ASSERT_TRUE(ticks_until({&state}, [&] { return state.lan_presence_error.has_value(); }));
  EXPECT_EQ(local_network_player_names(state),
            PlayersNearby{PlayersNearby::Message{fmt::format(
                "Players on the local network are not listed: another Pelmora on this computer already "
                "answers on port {}",
                held.port)}});
  EXPECT_FALSE(state.lan_players.has_value());
}

// The state is built up step by step: no presence, a presence with no players, two players, then
// an error. The first two both give an empty list of names and not a message.
TEST(PlayersNearby, AnErrorShowsWhateverThePresenceHoldsThenTheNamesInOrder) {
  multiplayer::MultiplayerState state = multiplayer::loopback_state("Ann");
  EXPECT_EQ(local_network_player_names(state), PlayersNearby{PlayersNearby::Names{}});
  auto presence = network_lan::open_player_beacons(multiplayer::loopback(0));
  ASSERT_TRUE(presence.has_value()) << presence.error();
  state.lan_players = std::move(*presence);
  EXPECT_EQ(local_network_player_names(state), PlayersNearby{PlayersNearby::Names{}});
  state.lan_players->players = {{{}, "Bob", {}}, {{}, "Cleo", {}}};
  // The extra parentheses keep the comma between the names from splitting the macro's arguments,
  // since braces do not protect commas in the preprocessor.
  EXPECT_EQ(local_network_player_names(state), (PlayersNearby{PlayersNearby::Names{{"Bob", "Cleo"}}}));
  // The two players are still in the presence when the error is set, so the message returned next
  // shows that an error takes precedence over names.
  state.lan_presence_error = "Players on the local network are not listed: busy";
  EXPECT_EQ(local_network_player_names(state),
            PlayersNearby{PlayersNearby::Message{"Players on the local network are not listed: busy"}});
}

}  // namespace
}  // namespace zk::multiplayer_tick::local_network_tests
