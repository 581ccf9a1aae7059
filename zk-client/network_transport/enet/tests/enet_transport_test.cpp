// The ENet transport over real ENet on 127.0.0.1, on ports the system chooses. Every wait polls
// until the awaited event arrives, within a wall-clock bound.
#include "zk/enet_transport/enet_transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "zk/platform/clock.h"

namespace zk::enet_transport {
namespace {

using namespace std::chrono_literals;
using net::DisconnectReason;
using net::PeerId;
using net::TransportConnected;
using net::TransportDisconnected;
using net::TransportEvent;
using net::TransportReceived;

// Port 0 lets the system pick a free port, so the port in use has to be read back from the opened
// transport, as address_of does.
const platform::SocketAddress kLoopback{platform::IpAddress::loopback_v4(), 0};
// Measured on the real steady clock, so it also bounds the tests that drive a transport with a
// ManualClock that stands still.
constexpr auto kWallBound = 10s;

// A failed open is recorded as a test failure with the transport's message and yields null. A test
// that passes its own clock must keep it alive as long as the transport, which is why the clocks
// are declared first.
std::unique_ptr<EnetTransport> open_host(const net::TransportConfig& config = {},
                                         const platform::MonotonicClock* clock = nullptr) {
  auto host = host_on_udp(kLoopback, config, clock);
  EXPECT_TRUE(host.has_value()) << (host ? "" : host.error().message());
  return host ? std::move(*host) : nullptr;
}

// Only the port comes from the host; the IP is always the loopback address the tests bind to.
platform::SocketAddress address_of(const EnetTransport& host) {
  return platform::SocketAddress{platform::IpAddress::loopback_v4(), host.local_address().port};
}

// The joiner gets a socket of its own, moved into the transport. With a resume token it asks for
// an existing slot, without one for a new one.
std::unique_ptr<EnetTransport> open_joiner(const EnetTransport& host,
                                           const std::optional<ResumeToken>& resume = {},
                                           const net::TransportConfig& config = {},
                                           const platform::MonotonicClock* clock = nullptr) {
  auto socket = EnetSocket::open(kLoopback, 1);
  EXPECT_TRUE(socket.has_value());
  auto joiner = connect_enet_client(std::move(*socket), address_of(host), resume, config, clock);
  EXPECT_TRUE(joiner.has_value()) << (joiner ? "" : joiner.error().message());
  return joiner ? std::move(*joiner) : nullptr;
}

// A bare ENet connection that says only what a test makes it say.
class RawJoiner {
 public:
  // The connect call only queues the request; it goes out once service() runs. connect_data
  // travels with the request, so the host can judge it before any message is sent: 10 gets code
  // 101, while kTransportVersion lets the connection come up.
  RawJoiner(const EnetTransport& host, std::uint32_t connect_data) {
    const ENetAddress local{ENET_HOST_ANY, 0};
    enet_address_set_host_ip(const_cast<ENetAddress*>(&local), "127.0.0.1");
    // One peer slot is enough for the single connection to the host, and the two zeros leave the
    // bandwidth unlimited.
    host_ = enet_host_create(&local, 1, kChannelCount, 0, 0);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = host.local_address().port;
    peer_ = enet_host_connect(host_, &to, kChannelCount, connect_data);
  }
  // The destructor frees the ENet host, so a copy would free it a second time.
  RawJoiner(const RawJoiner&) = delete;
  RawJoiner& operator=(const RawJoiner&) = delete;
  ~RawJoiner() { enet_host_destroy(host_); }

  // Handles everything that is waiting and returns without blocking, because the zero timeout
  // makes ENet report 0 once no event is left. It has to be called repeatedly, as Loop does, for
  // the connection to make progress.
  void service() {
    ENetEvent event{};
    while (enet_host_service(host_, &event, 0) > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      // The event data is the number the host gave when it disconnected this peer, which is how
      // the tests see codes such as 101 or 105.
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) disconnect_code = event.data;
      // A received packet belongs to the receiver and would leak if it were not destroyed here.
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
  }
  void send(std::uint8_t channel, const std::vector<std::uint8_t>& bytes) {
    // ENet copies the bytes into the packet, so the caller's vector may go away at once. The flush
    // puts the message on the wire without waiting for the next service().
    enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(host_);
  }

  // Set once and not cleared by a later disconnect, so it means that the connection came up at
  // some time, not that it still stands.
  bool connected = false;
  std::optional<std::uint32_t> disconnect_code;

 private:
  ENetHost* host_ = nullptr;
  // Points into host_ and is released with it, so it needs no cleanup of its own.
  ENetPeer* peer_ = nullptr;
};

// Polls every side until `done` holds, each side's events collected; false after the wall bound.
struct Loop {
  // Not owned. A transport that is destroyed during a test must first have its entry set to null;
  // erasing the entry would shift the later ones away from their event lists.
  std::vector<EnetTransport*> sides;
  std::vector<RawJoiner*> raws;
  // events[i] belongs to sides[i], which add() keeps in step. The lists grow over the whole test
  // unless the test clears them, so conditions that count events count from the start.
  std::vector<std::vector<TransportEvent>> events;

  void add(EnetTransport* side) {
    sides.push_back(side);
    events.emplace_back();
  }
  // Each round polls every transport once, services the raw connections and only then asks `done`,
  // so the condition sees what that round brought. An answer usually takes several rounds, since
  // both ends need their turn.
  bool until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWallBound;
    while (std::chrono::steady_clock::now() < deadline) {
      for (std::size_t i = 0; i < sides.size(); ++i) {
        if (sides[i] != nullptr) EXPECT_TRUE(sides[i]->poll(events[i]).has_value());
      }
      for (RawJoiner* raw : raws) raw->service();
      if (done()) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
};

// Copies the matching events in the order they arrived, so back() is the latest one and size()
// counts all collected so far.
template <class Kind>
std::vector<Kind> of_kind(const std::vector<TransportEvent>& events) {
  std::vector<Kind> out;
  for (const TransportEvent& event : events) {
    if (const auto* kind = std::get_if<Kind>(&event)) out.push_back(*kind);
  }
  return out;
}

TEST(EnetTransport, AdmitsJoinersAndMovesMessagesOnBothLanes) {
  auto host = open_host();
  auto joiner = open_joiner(*host);
  Loop loop;
  loop.add(host.get());
  loop.add(joiner.get());
  // The two ends learn of the admission at different moments, so the wait covers both before
  // either list is read.
  ASSERT_TRUE(loop.until([&] { return joiner->local_peer().has_value() && !loop.events[0].empty(); }));
  // The host itself is participant 1, so the first joiner gets 2.
  EXPECT_EQ(joiner->local_peer(), PeerId{2});
  EXPECT_EQ(host->local_peer(), PeerId{1});
  EXPECT_EQ(loop.events[0].front(), TransportEvent(TransportConnected{PeerId{2}, false}));
  EXPECT_EQ(loop.events[1].front(), TransportEvent(TransportConnected{PeerId{1}, false}));
  EXPECT_TRUE(joiner->peer_round_trip(PeerId{1}).has_value());
  // A joiner has a round trip to the host only; its own id is not a peer of its own.
  EXPECT_FALSE(joiner->peer_round_trip(PeerId{2}).has_value());
  EXPECT_TRUE(host->peer_round_trip(PeerId{2}).has_value());

  // Exactly the size limit must still pass, and at the other end an empty message must arrive as
  // an empty message rather than vanish.
  const std::vector<std::uint8_t> largest(net::kMaxNetworkMessageBytes, 0x5A);
  ASSERT_TRUE(joiner->send(std::nullopt, 0, largest));
  ASSERT_TRUE(joiner->send(PeerId{1}, 1, std::vector<std::uint8_t>{7}));
  ASSERT_TRUE(host->send(PeerId{2}, 0, std::vector<std::uint8_t>{}));
  ASSERT_TRUE(loop.until([&] {
    return of_kind<TransportReceived>(loop.events[0]).size() == 2 &&
           of_kind<TransportReceived>(loop.events[1]).size() == 1;
  }));
  const auto at_host = of_kind<TransportReceived>(loop.events[0]);
  EXPECT_EQ(at_host[0], (TransportReceived{PeerId{2}, 0, largest}));
  EXPECT_EQ(at_host[1], (TransportReceived{PeerId{2}, 1, {7}}));
  EXPECT_EQ(of_kind<TransportReceived>(loop.events[1])[0], (TransportReceived{PeerId{1}, 0, {}}));

  // One byte above the limit of 16,384 is refused at the sender, and the error carries the
  // offending size, 16,385. The two sends after it use a permitted size, so only the unknown peer
  // can be the cause of their errors.
  const std::vector<std::uint8_t> too_large(net::kMaxNetworkMessageBytes + 1, 0);
  EXPECT_EQ(joiner->send(std::nullopt, 0, too_large).error(), net::TransportError::message_too_large(16'385));
  EXPECT_EQ(joiner->send(PeerId{3}, 0, largest).error(), net::TransportError::peer_not_connected(PeerId{3}));
  EXPECT_EQ(host->send(PeerId{9}, 0, largest).error(), net::TransportError::peer_not_connected(PeerId{9}));
}

TEST(EnetTransport, TheEighthJoinerFindsTheSessionFull) {
  auto host = open_host();
  Loop loop;
  loop.add(host.get());
  std::vector<std::unique_ptr<EnetTransport>> joiners;
  for (int i = 0; i < 8; ++i) {
    joiners.push_back(open_joiner(*host));
    loop.add(joiners.back().get());
  }
  // The host holds events[0], so joiner i has events[i + 1]: the first seven must have an id, and
  // the eighth, joiners[7], must have heard something in events[8].
  ASSERT_TRUE(loop.until([&] {
    for (int i = 0; i < 7; ++i) {
      if (!joiners[i]->local_peer()) return false;
    }
    return !loop.events[8].empty();
  }));
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 7; ++i) ids.push_back(joiners[i]->local_peer()->value);
  // Sorted because the check is that ids 2 to 8 are each given out once, not which joiner got
  // which.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(loop.events[8].back(), TransportEvent(TransportDisconnected{
                                       PeerId{1}, DisconnectReason::of_text("the session is full")}));
  // A refused joiner reports its connection as closed, unlike one still waiting for an answer,
  // which reports that it is not connected.
  EXPECT_EQ(joiners[7]->send(std::nullopt, 0, std::vector<std::uint8_t>{1}).error(),
            net::TransportError::connection_closed());
}

TEST(EnetTransport, ALostSlotIsResumedWithItsIdAndAnEndedOneIsNot) {
  // Short connection timeouts let the broken connection be noticed within the test's bound.
  net::TransportConfig config;
  config.peer_timeout_minimum = 300ms;
  config.peer_timeout_maximum = 600ms;
  auto host = open_host(config);
  auto joiner = open_joiner(*host, std::nullopt, config);
  Loop loop;
  loop.add(host.get());
  loop.add(joiner.get());
  ASSERT_TRUE(loop.until([&] { return joiner->resume_token().has_value() && !loop.events[0].empty(); }));
  const ResumeToken token = *joiner->resume_token();
  EXPECT_EQ(token.participant, PeerId{2});

  // A resume hello for a slot whose participant is still connected.
  auto early = open_joiner(*host, token, config);
  // The lists are numbered by the order of add(): 0 host, 1 first joiner, 2 this early attempt, 3
  // the resumed joiner, 4 the attempt after leaving.
  loop.add(early.get());
  ASSERT_TRUE(loop.until([&] { return !loop.events[2].empty(); }));
  EXPECT_EQ(
      loop.events[2].back(),
      TransportEvent(TransportDisconnected{
          PeerId{1}, DisconnectReason::of_text("the reconnection does not match an interrupted player")}));

  // The joiner's machine goes away without a word: the host sees the connection lost.
  loop.sides[1] = nullptr;
  // The loop's pointer was cleared just before, so the next round does not poll a destroyed
  // transport. The host notices the loss through its short timeouts, in real time.
  joiner.reset();
  ASSERT_TRUE(loop.until([&] { return !of_kind<TransportDisconnected>(loop.events[0]).empty(); }));
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[0]).back(),
            (TransportDisconnected{PeerId{2}, DisconnectReason::of(DisconnectReason::Kind::Lost)}));

  // The same token still works after the refused early attempt. The count of two is the first
  // admission plus this resumption, so the early attempt left no connected event at the host.
  auto back = open_joiner(*host, token, config);
  loop.add(back.get());
  ASSERT_TRUE(loop.until([&] {
    return back->local_peer().has_value() && of_kind<TransportConnected>(loop.events[0]).size() == 2;
  }));
  EXPECT_EQ(back->local_peer(), PeerId{2});
  EXPECT_EQ(of_kind<TransportConnected>(loop.events[0]).back(), (TransportConnected{PeerId{2}, true}));
  EXPECT_EQ(of_kind<TransportConnected>(loop.events[3]).front(), (TransportConnected{PeerId{1}, true}));

  // Leaving ends the slot for good.
  back->disconnect(PeerId{1});
  // The loop keeps polling `back` after its disconnect so that the goodbye can reach the host. The
  // count of two is the earlier loss plus this close.
  ASSERT_TRUE(loop.until([&] { return of_kind<TransportDisconnected>(loop.events[0]).size() == 2; }));
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[0]).back(),
            (TransportDisconnected{PeerId{2}, DisconnectReason::of(DisconnectReason::Kind::Closed)}));
  // A lost connection keeps its slot open for the token, but a closed one does not, so the token
  // that worked a moment ago is now refused.
  auto ended = open_joiner(*host, token, config);
  loop.add(ended.get());
  ASSERT_TRUE(loop.until([&] { return !loop.events[4].empty(); }));
  EXPECT_EQ(std::get<TransportDisconnected>(loop.events[4].back()).reason.text,
            "the reconnection does not match an interrupted player");
}

// The host runs on a manual clock, so its buckets gain nothing until the test advances it, however
// long the real sending takes.
TEST(EnetTransport, TheMessageBucketRefusesABurstAndRefillsWithTime) {
  platform::ManualClock clock;
  auto host = open_host({}, &clock);
  auto flooder = open_joiner(*host);
  auto patient = open_joiner(*host);
  Loop loop;
  loop.add(host.get());
  loop.add(flooder.get());
  loop.add(patient.get());
  ASSERT_TRUE(loop.until([&] { return flooder->local_peer() && patient->local_peer(); }));
  // Read from the transports because either joiner may have been admitted first.
  const PeerId flooder_id = *flooder->local_peer();
  const PeerId patient_id = *patient->local_peer();

  // With the default settings and no time passing, 400 messages fit and the 401st breaks the
  // limit.
  for (int i = 0; i < 401; ++i) ASSERT_TRUE(flooder->send(std::nullopt, 0, std::vector<std::uint8_t>{1}));
  ASSERT_TRUE(loop.until([&] { return !of_kind<TransportDisconnected>(loop.events[1]).empty(); }));
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[1]).back().reason.text,
            "too many network messages were sent");
  const auto dropped = of_kind<TransportDisconnected>(loop.events[0]);
  ASSERT_EQ(dropped.size(), 1U);
  EXPECT_EQ(dropped[0], (TransportDisconnected{
                            flooder_id, DisconnectReason::of_text("too many network messages were sent")}));

  // Counts over the whole test, so the second wait expects 400 + 200 = 600, not 200.
  auto from_patient = [&] {
    std::size_t count = 0;
    for (const auto& received : of_kind<TransportReceived>(loop.events[0]))
      count += received.peer == patient_id ? 1 : 0;
    return count;
  };
  // A full burst still passes although the flooder has used up its own and the clock has not
  // moved: each joiner has its own bucket.
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(patient->send(std::nullopt, 0, std::vector<std::uint8_t>{2}));
  ASSERT_TRUE(loop.until([&] { return from_patient() == 400; }));
  // The patient joiner has spent its 400, so the next 200 can pass only because this second
  // refills the bucket.
  clock.advance(platform::Duration{1, 0});
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(patient->send(std::nullopt, 0, std::vector<std::uint8_t>{3}));
  ASSERT_TRUE(loop.until([&] { return from_patient() == 600; }));
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[0]).size(), 1U);
}

TEST(EnetTransport, MisbehavingConnectionsGetTheirCodes) {
  platform::ManualClock clock;
  auto host = open_host({}, &clock);
  Loop loop;
  loop.add(host.get());
  const std::vector<std::uint8_t> hello = write_transport_hello(std::nullopt);
  std::vector<std::uint8_t> short_hello = hello;
  short_hello.pop_back();
  std::vector<std::uint8_t> dirty_hello = hello;
  // The length stays right and only one byte differs from the accepted hello, so the refusal must
  // come from the content.
  dirty_hello[26] = 1;

  RawJoiner old_version(*host, 10);
  RawJoiner oversized(*host, kTransportVersion);
  RawJoiner wrong_channel(*host, kTransportVersion);
  RawJoiner short_one(*host, kTransportVersion);
  loop.raws = {&old_version, &oversized, &wrong_channel, &short_one};
  // The first connection is turned away on its connect data alone; the other three must be up
  // before they can send their hello.
  ASSERT_TRUE(loop.until([&] {
    return old_version.disconnect_code && oversized.connected && wrong_channel.connected &&
           short_one.connected;
  }));
  EXPECT_EQ(old_version.disconnect_code, 101U);
  oversized.send(kHandshakeChannel, hello);
  wrong_channel.send(0, hello);
  short_one.send(kHandshakeChannel, short_hello);
  // Only the correct hello on the handshake channel leads to an admission. The oversized message
  // must wait for it, so that it is judged as a message from an admitted joiner and gets 106
  // instead of the handshake's 105.
  ASSERT_TRUE(loop.until([&] { return of_kind<TransportConnected>(loop.events[0]).size() == 1; }));
  oversized.send(0, std::vector<std::uint8_t>(net::kMaxNetworkMessageBytes + 1, 0));
  ASSERT_TRUE(loop.until([&] {
    return oversized.disconnect_code && wrong_channel.disconnect_code && short_one.disconnect_code;
  }));
  EXPECT_EQ(oversized.disconnect_code, 106U);
  EXPECT_EQ(wrong_channel.disconnect_code, 105U);
  EXPECT_EQ(short_one.disconnect_code, 105U);
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[0]).back().reason.text,
            "a network message exceeded the size limit");

  RawJoiner dirty(*host, kTransportVersion);
  // The earlier raw connections still exist but are no longer serviced.
  loop.raws = {&dirty};
  ASSERT_TRUE(loop.until([&] { return dirty.connected; }));
  dirty.send(kHandshakeChannel, dirty_hello);
  ASSERT_TRUE(loop.until([&] { return dirty.disconnect_code.has_value(); }));
  EXPECT_EQ(dirty.disconnect_code, 105U);
}

TEST(EnetTransport, SilentAndCrowdingPendingPeersAreDropped) {
  platform::ManualClock clock;
  auto host = open_host({}, &clock);
  Loop loop;
  loop.add(host.get());
  std::vector<std::unique_ptr<RawJoiner>> silent;
  for (int i = 0; i < 4; ++i) {
    silent.push_back(std::make_unique<RawJoiner>(*host, kTransportVersion));
    loop.raws.push_back(silent.back().get());
  }
  // The host's clock stands still, so none of the four can run out of hello time while the
  // connections come up.
  ASSERT_TRUE(loop.until(
      [&] { return std::all_of(silent.begin(), silent.end(), [](auto& raw) { return raw->connected; }); }));
  // A fifth connection from the same address while four wait for their hello.
  RawJoiner fifth(*host, kTransportVersion);
  loop.raws.push_back(&fifth);
  ASSERT_TRUE(loop.until([&] { return fifth.disconnect_code.has_value(); }));
  EXPECT_EQ(fifth.disconnect_code, 105U);
  // The newcomer is the one dropped; those already waiting keep their places.
  EXPECT_TRUE(
      std::none_of(silent.begin(), silent.end(), [](auto& raw) { return raw->disconnect_code.has_value(); }));

  // Just past the 5 seconds a host gives a connection for its hello.
  clock.advance(platform::Duration{5, 1});
  ASSERT_TRUE(loop.until([&] {
    return std::all_of(silent.begin(), silent.end(),
                       [](auto& raw) { return raw->disconnect_code.has_value(); });
  }));
  for (const auto& raw : silent) EXPECT_EQ(raw->disconnect_code, 105U);
  // None of the five was ever admitted, so the host's user hears nothing about them.
  EXPECT_TRUE(loop.events[0].empty());
}

TEST(EnetTransport, AClientWithoutAnAnswerGivesUpAfterItsHandshakeTime) {
  // A UDP socket that never answers stands in for the host.
  auto mute = platform::UdpSocket::bind(kLoopback);
  ASSERT_TRUE(mute);
  platform::ManualClock clock;
  auto socket = EnetSocket::open(kLoopback, 1);
  ASSERT_TRUE(socket);
  auto joiner = connect_enet_client(std::move(*socket), *mute->local_address(), std::nullopt, {}, &clock);
  ASSERT_TRUE(joiner);
  std::vector<TransportEvent> events;
  // No time has passed on the manual clock, so the first poll must not give up yet.
  ASSERT_TRUE((*joiner)->poll(events));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ((*joiner)->send(std::nullopt, 0, std::vector<std::uint8_t>{1}).error(),
            net::TransportError::not_connected());
  // Just past the 10 seconds of the default handshake time; a single poll then reports the
  // failure, with no real waiting.
  clock.advance(platform::Duration{10, 1});
  ASSERT_TRUE((*joiner)->poll(events));
  ASSERT_EQ(events.size(), 1U);
  EXPECT_EQ(events[0],
            TransportEvent(TransportDisconnected{
                PeerId{1}, DisconnectReason::of_text("no answer from the host within 10 seconds")}));
  EXPECT_EQ((*joiner)->send(std::nullopt, 0, std::vector<std::uint8_t>{1}).error(),
            net::TransportError::connection_closed());
}

TEST(EnetTransport, RemovalAndClosingReachTheJoiners) {
  auto host = open_host();
  auto removed = open_joiner(*host);
  auto staying = open_joiner(*host);
  Loop loop;
  loop.add(host.get());
  loop.add(removed.get());
  loop.add(staying.get());
  ASSERT_TRUE(loop.until([&] { return removed->local_peer() && staying->local_peer(); }));
  const PeerId removed_id = *removed->local_peer();
  host->disconnect(removed_id);
  ASSERT_TRUE(loop.until([&] { return !of_kind<TransportDisconnected>(loop.events[1]).empty(); }));
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[1]).back().reason.text,
            "the host removed you from the session");
  // The two ends get different reasons for one removal: the joiner a text to show, the host the
  // kind Removed.
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[0]).back(),
            (TransportDisconnected{removed_id, DisconnectReason::of(DisconnectReason::Kind::Removed)}));

  // Emptied so that the check below proves that closing the whole session gives the host no events
  // of its own.
  loop.events[0].clear();
  host->disconnect(std::nullopt);
  ASSERT_TRUE(loop.until([&] { return !of_kind<TransportDisconnected>(loop.events[2]).empty(); }));
  EXPECT_EQ(of_kind<TransportDisconnected>(loop.events[2]).back().reason.kind,
            DisconnectReason::Kind::Closed);
  EXPECT_TRUE(loop.events[0].empty());
  EXPECT_EQ(host->send(std::nullopt, 0, std::vector<std::uint8_t>{1}).error(),
            net::TransportError::connection_closed());

  // A closed host refuses new connections as not accepting.
  RawJoiner late(*host, kTransportVersion);
  // The closed host must still be polled, which the loop does, for the newcomer to get its
  // refusal.
  loop.raws = {&late};
  ASSERT_TRUE(loop.until([&] { return late.disconnect_code.has_value(); }));
  EXPECT_EQ(late.disconnect_code, 104U);
}

TEST(EnetTransport, OpeningChecksItsSettings) {
  auto empty_host = open_host();
  // Sending to everyone succeeds even when nobody has joined.
  EXPECT_TRUE(empty_host->send(std::nullopt, 0, std::vector<std::uint8_t>{1}).has_value());
  net::TransportConfig config;
  // The limit counts joiners without the host: 8 would make 9 players and 0 would leave 1, both
  // outside 2 to 8.
  config.joiner_limit = 8;
  EXPECT_EQ(host_on_udp(kLoopback, config).error().message(), "a session holds 2 to 8 players");
  config.joiner_limit = 0;
  EXPECT_EQ(host_on_udp(kLoopback, config).error().message(), "a session holds 2 to 8 players");
  const platform::SocketAddress v6 = *platform::parse_socket_address("[::1]:27215");
  EXPECT_EQ(host_on_udp(v6, {}).error().message(), kIpv6Unsupported);
  EXPECT_EQ(connect_direct(v6, std::nullopt, {}).error().message(), kIpv6Unsupported);
  // A port already in use.
  const platform::SocketAddress taken = address_of(*empty_host);
  // empty_host is still alive here and holds the port, which is what makes the second bind fail.
  const auto refused = host_on_udp(taken, {});
  ASSERT_FALSE(refused);
  // Only the start is compared, since the port changes from run to run.
  EXPECT_TRUE(refused.error().message().starts_with("cannot host on UDP 127.0.0.1:"))
      << refused.error().message();
}

}  // namespace
}  // namespace zk::enet_transport
