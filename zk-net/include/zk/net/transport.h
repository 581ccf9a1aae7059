// What the session layer sees of the network: the `Transport` interface that names participants by
// `PeerId`, moves byte messages on two lanes (0 reliable, 1 unreliable and sequenced) and reports
// what happened as `TransportEvent`s, the settings every transport keeps, and the bounded event
// queues of the transport's owner. Nothing here knows how the bytes travel.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/net/network_error.h"
#include "zk/net/session_error.h"

namespace zk::net {

// Why a participant is gone.
struct DisconnectReason {
  enum class Kind : std::uint8_t {
    Closed,   // the other side chose to end the connection
    Lost,     // the connection broke without a leave notice; the host keeps the slot resumable
    Removed,  // the host removed the participant (host side)
    Text,     // `text` explains the end
  };

  Kind kind = Kind::Closed;
  std::string text;

  [[nodiscard]] static DisconnectReason of(Kind kind) { return DisconnectReason{kind, {}}; }
  [[nodiscard]] static DisconnectReason of_text(std::string text) {
    return DisconnectReason{Kind::Text, std::move(text)};
  }

  friend bool operator==(const DisconnectReason&, const DisconnectReason&) = default;
};

struct TransportConnected {
  PeerId peer;
  bool resumed = false;
  friend bool operator==(const TransportConnected&, const TransportConnected&) = default;
};

struct TransportReceived {
  PeerId peer;
  std::uint8_t lane = 0;  // 1 when the message came on lane 1
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const TransportReceived&, const TransportReceived&) = default;
};

struct TransportDisconnected {
  PeerId peer;
  DisconnectReason reason;
  friend bool operator==(const TransportDisconnected&, const TransportDisconnected&) = default;
};

using TransportEvent = std::variant<TransportConnected, TransportReceived, TransportDisconnected>;

// The settings every transport keeps; the defaults are the values every opening of the program uses.
struct TransportConfig {
  std::chrono::nanoseconds hello_timeout = std::chrono::seconds(5);
  // The ENet transport counts a connection lost once nothing has come from the peer for the maximum,
  // measured from its last datagram; the minimum, the least time ENet's retransmission rule would
  // wait, is not consulted by it, since that rule would end connections that are only slow.
  std::chrono::nanoseconds peer_timeout_minimum = std::chrono::seconds(5);
  std::chrono::nanoseconds peer_timeout_maximum = std::chrono::seconds(10);
  std::chrono::nanoseconds handshake_timeout = std::chrono::seconds(10);
  std::uint64_t joiner_limit = 7;  // 1 to 7: a session holds 2 to 8 players
  std::uint32_t message_rate = 200;
  std::uint32_t message_burst = 400;
  std::uint32_t byte_rate = 262'144;
  std::uint32_t byte_burst = 524'288;
};

// A duration in whole milliseconds for the transport library: whole seconds times 1000 plus the
// nanoseconds divided by 1,000,000, saturated at 4294967295 (a negative duration counts as zero).
[[nodiscard]] std::uint32_t transport_millis(std::chrono::nanoseconds duration) noexcept;

// No limit on the events one `poll` hands over.
inline constexpr std::size_t kUnlimitedTransportEvents = std::numeric_limits<std::size_t>::max();

class Transport {
 public:
  Transport() = default;
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;
  virtual ~Transport() = default;

  // Host: always 1; client: the assigned participant id once admitted.
  [[nodiscard]] virtual std::optional<PeerId> local_peer() const = 0;
  // The round-trip time of that participant's connection, when there is one.
  [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> peer_round_trip(PeerId peer) const = 0;
  // Target none: every attached participant (host) or the host (client).
  [[nodiscard]] virtual std::expected<void, TransportError> send(std::optional<PeerId> target,
                                                                 std::uint8_t lane, base::Bytes bytes) = 0;
  // Services the network and appends at most `max_events` new events to `events`; events beyond
  // that wait inside the transport (and its network library) for a later poll.
  [[nodiscard]] virtual std::expected<void, TransportError> poll(std::vector<TransportEvent>& events,
                                                                 std::size_t max_events) = 0;
  [[nodiscard]] std::expected<void, TransportError> poll(std::vector<TransportEvent>& events) {
    return poll(events, kUnlimitedTransportEvents);
  }
  // None closes the whole transport; a `PeerId` removes that participant (host) or, on a client,
  // is only meaningful as 1.
  virtual void disconnect(std::optional<PeerId> peer) = 0;
};

// The owner's queues hold at most this many events.
inline constexpr std::size_t kTransportQueueLimit = 1024;

using TransportEventQueue = std::deque<TransportEvent>;

// Appends `event`; a queue that already holds 1024 events first loses its oldest one (with its
// bytes), so the newest 1024 remain.
void push_bounded_event(TransportEventQueue& queue, TransportEvent event);
// Moves every queued event onto the end of `out`, oldest first, leaving the queue empty.
void drain_transport_events(TransportEventQueue& queue, std::vector<TransportEvent>& out);

}  // namespace zk::net
