/*
 * Drives the transport cell through its leases with a fake transport whose events each test
 * scripts in advance. A test fills the pending list, calls receive on an observer or a counted
 * lease, and compares what each of them gets. One receive polls for both queues, so the order of
 * the receive calls and the moment a counted lease is made decide where events land. The tests
 * cover routing with and without a session, the queue limit of 1024, failed polls, lease counting
 * and the borrow check.
 */
#include "zk/network_transport/transport_cell.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <variant>

#include "zk/net/lobby_message.h"

namespace zk::network_transport {
namespace {

using net::PeerId;
using net::TransportConnected;
using net::TransportEvent;
using net::TransportReceived;

// A transport that hands out the events a test scripted, at most as many per poll as asked.
class ScriptedTransport final : public net::Transport {
 public:
  std::deque<TransportEvent> pending;
  // While set, each poll fails with this error and takes nothing from pending.
  std::optional<net::TransportError> failure;
  // Runs inside the poll, and so while the lease's receive holds the cell exclusively borrowed.
  std::function<void()> during_poll;

  std::optional<PeerId> local_peer() const override { return PeerId{1}; }
  std::optional<std::chrono::nanoseconds> peer_round_trip(PeerId) const override { return std::nullopt; }
  std::expected<void, net::TransportError> send(std::optional<PeerId>, std::uint8_t,
                                                base::Bytes bytes) override {
    sent += bytes.size();
    return {};
  }
  using Transport::poll;
  std::expected<void, net::TransportError> poll(std::vector<TransportEvent>& events,
                                                std::size_t max_events) override {
    if (during_poll) during_poll();
    if (failure) {
      // An event is handed over before the failure so that a test can show that the cell discards
      // it.
      events.push_back(TransportConnected{PeerId{9}, false});
      return std::unexpected(*failure);
    }
    // Stops at the budget and keeps the rest in order, which lets tests count what the cell left
    // behind.
    for (std::size_t i = 0; i < max_events && !pending.empty(); ++i) {
      events.push_back(std::move(pending.front()));
      pending.pop_front();
    }
    return {};
  }
  void disconnect(std::optional<PeerId>) override { ++disconnects; }

  std::size_t sent = 0;
  int disconnects = 0;
};

// The cell owns the transport; the raw pointer only lets a test script and inspect it, and is
// valid while the cell lives.
struct Fixture {
  ScriptedTransport* transport = nullptr;
  std::shared_ptr<TransportCell> cell;
  Fixture() {
    auto owned = std::make_unique<ScriptedTransport>();
    transport = owned.get();
    cell = make_transport_cell(std::move(owned));
  }
};

TransportEvent received(std::vector<std::uint8_t> bytes) {
  return TransportReceived{PeerId{2}, 0, std::move(bytes)};
}

// The kind sits at byte 6, where the cell's routing looks for it.
std::vector<std::uint8_t> session_frame(std::uint8_t kind) {
  return {'Z', 'K', 'N', 'S', 11, 0, kind, 0};
}

std::vector<std::uint8_t> lobby(const net::LobbyMessage& message) {
  return *net::encode_lobby_message(message);
}

// Expects the poll to succeed, so tests of a failing poll call the lease directly.
std::vector<TransportEvent> receive(TransportLease& lease) {
  std::vector<TransportEvent> out;
  EXPECT_TRUE(lease.receive(out).has_value());
  return out;
}

// Kinds 9 and 10 are chat and go to the observer, while kind 3 waits for a session. The three
// bytes Z K L are too short to be tested as a lobby message and so count as session data.
TEST(TransportCell, RoutesWithoutASession) {
  Fixture f;
  TransportLease observer = TransportLease::observer(f.cell);
  const TransportEvent chat_request = received(session_frame(9));
  const TransportEvent chat_delivery = received(session_frame(10));
  const TransportEvent commit = received(session_frame(3));
  const TransportEvent short_one = received({'Z', 'K', 'L'});
  const TransportEvent leave = received(lobby(net::Leave{}));
  const TransportEvent connected = TransportConnected{PeerId{3}, false};
  f.transport->pending = {chat_request, chat_delivery, commit, short_one, leave, connected};
  EXPECT_EQ(receive(observer), (std::vector<TransportEvent>{chat_request, chat_delivery, leave, connected}));
  // The session's lease is made only after the observer's poll, so it finds both events already
  // waiting in its queue.
  TransportLease session = TransportLease::counted(f.cell);
  EXPECT_EQ(receive(session), (std::vector<TransportEvent>{commit, short_one}));
}

TEST(TransportCell, RoutesForARunningSession) {
  Fixture f;
  TransportLease observer = TransportLease::observer(f.cell);
  TransportLease session = TransportLease::counted(f.cell);
  EXPECT_EQ(f.cell->active_leases(), 1U);
  const TransportEvent leave = received(lobby(net::Leave{}));
  const TransportEvent other_lobby = received(lobby(net::SetReady{1}));
  // Starts like a lobby message but doesn't decode, so it is expected at the observer only.
  const TransportEvent malformed = received({'Z', 'K', 'L', 'B', 0xFF});
  const TransportEvent chat = received(session_frame(9));
  const TransportEvent connected = TransportConnected{PeerId{3}, true};
  f.transport->pending = {leave, other_lobby, malformed, chat, connected};
  // This one receive polls and routes all five events; the observer's call below finds its share
  // already queued.
  EXPECT_EQ(receive(session), (std::vector<TransportEvent>{leave, chat, connected}));
  EXPECT_EQ(receive(observer), (std::vector<TransportEvent>{leave, other_lobby, malformed, connected}));
}

// The session's receive has a budget of 1024 and takes all but the last event. The observer's
// receive then polls the 1025th, which pushes the oldest out of the full observer queue.
TEST(TransportCell, TheObserverQueueKeepsItsNewestEvents) {
  Fixture f;
  TransportLease session = TransportLease::counted(f.cell);
  for (std::uint32_t i = 1; i <= 1025; ++i) f.transport->pending.push_back(received(lobby(net::SetReady{i})));
  // The first and last events get distinct bytes, so the checks can tell which end was dropped.
  f.transport->pending.front() = received({'Z', 'K', 'L', 'B', 1});
  f.transport->pending.back() = received({'Z', 'K', 'L', 'B', 2});
  EXPECT_TRUE(receive(session).empty());
  TransportLease observer = TransportLease::observer(f.cell);
  const std::vector<TransportEvent> seen = receive(observer);
  ASSERT_EQ(seen.size(), 1024U);
  EXPECT_NE(seen.front(), received({'Z', 'K', 'L', 'B', 1}));
  EXPECT_EQ(seen.back(), received({'Z', 'K', 'L', 'B', 2}));
}

TEST(TransportCell, ASessionLosesNoEventWhileItHoldsItsLease) {
  Fixture f;
  TransportLease observer = TransportLease::observer(f.cell);
  TransportLease session = TransportLease::counted(f.cell);
  for (std::uint32_t i = 0; i < 2000; ++i) {
    // The last two bytes hold i, low byte first, so that order and completeness can be checked
    // afterwards: 1999 is stored as 207 and 7, and 207 + 7 * 256 = 1999.
    f.transport->pending.push_back(received(
        {'Z', 'K', 'N', 'S', 11, 0, 3, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
  }
  // The pages keep receiving every frame while the session does not drain.
  for (int frame = 0; frame < 5; ++frame) EXPECT_TRUE(receive(observer).empty());
  // The first observer call fills the session queue to 1024; the budget is then 0, so the other
  // four poll nothing and 2000 - 1024 = 976 events stay in the transport.
  EXPECT_EQ(f.cell->session_queue_size(), 1024U);
  EXPECT_EQ(f.transport->pending.size(), 976U);
  std::vector<TransportEvent> all;
  // The first call finds the queue full and only drains 1024, the second polls the remaining 976,
  // and the third gets nothing.
  for (int frame = 0; frame < 3; ++frame) {
    const std::vector<TransportEvent> got = receive(session);
    all.insert(all.end(), got.begin(), got.end());
  }
  ASSERT_EQ(all.size(), 2000U);
  for (std::uint32_t i = 0; i < 2000; ++i) {
    const auto& bytes = std::get<TransportReceived>(all[i]).bytes;
    EXPECT_EQ(bytes[7] | (bytes[8] << 8), static_cast<int>(i));
  }
}

// With no counted lease the poll is unlimited, so all 1025 frames arrive at once and the bounded
// queue drops frame 0. The oldest one left is frame 1, with the bytes 1, 1, 0.
TEST(TransportCell, BetweenGamesTheSessionQueueKeepsItsNewestEvents) {
  Fixture f;
  for (std::uint32_t i = 0; i < 1025; ++i)
    f.transport->pending.push_back(
        received({1, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)}));
  TransportLease observer = TransportLease::observer(f.cell);
  EXPECT_TRUE(receive(observer).empty());
  TransportLease session = TransportLease::counted(f.cell);
  const std::vector<TransportEvent> got = receive(session);
  ASSERT_EQ(got.size(), 1024U);
  EXPECT_EQ(got.front(), received({1, 1, 0}));
}

TEST(TransportCell, APollFailureQueuesNothing) {
  Fixture f;
  TransportLease observer = TransportLease::observer(f.cell);
  f.transport->failure = net::TransportError::other("network receive failed: boom");
  std::vector<TransportEvent> out;
  EXPECT_EQ(observer.receive(out).error(), *f.transport->failure);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(f.cell->observer_queue_size(), 0U);
  // The guard's destructor frees the cell on the error return too; otherwise the next call would
  // fail its borrow check.
  EXPECT_FALSE(f.cell->borrowed());
}

TEST(TransportCell, LeasesForwardAndCountSaturating) {
  Fixture f;
  {
    TransportLease session = TransportLease::counted(f.cell);
    // Moving hands the count over rather than adding to it, so it stays 1, and the emptied lease
    // changes nothing when it is destroyed.
    TransportLease moved = std::move(session);
    EXPECT_EQ(f.cell->active_leases(), 1U);
    EXPECT_EQ(moved.local_peer(), PeerId{1});
    EXPECT_TRUE(moved.send(std::nullopt, 0, std::vector<std::uint8_t>{1, 2, 3}));
    moved.disconnect(std::nullopt);
  }
  EXPECT_EQ(f.cell->active_leases(), 0U);
  EXPECT_EQ(f.transport->sent, 3U);
  EXPECT_EQ(f.transport->disconnects, 1);
  TransportLease observer = TransportLease::observer(f.cell);
  EXPECT_EQ(f.cell->active_leases(), 0U);
  // The two owners are the fixture and the observer, which shows that the leases of the inner
  // block gave up their references.
  EXPECT_EQ(f.cell.use_count(), 2);
}

// The threadsafe style runs the dying statement in a freshly started process.
TEST(TransportCellDeathTest, ACountedLeaseMadeWhileBorrowedIsABrokenInvariant) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Fixture f;
  TransportLease observer = TransportLease::observer(f.cell);
  // The callback is stored in the transport, which the cell owns. A shared pointer in it would
  // form a cycle and keep the cell alive for good.
  std::weak_ptr<TransportCell> weak = f.cell;
  f.transport->during_poll = [weak] { (void)TransportLease::counted(weak.lock()); };
  std::vector<TransportEvent> out;
  EXPECT_DEATH((void)observer.receive(out), "while the transport cell was borrowed");
}

}  // namespace
}  // namespace zk::network_transport
