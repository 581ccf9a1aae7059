// The one open transport of a network game and the leases through which its users share it on the
// main thread. There is no transport thread: the transport is serviced inside a lease's `receive`,
// which routes every event into the observer queue (the pages: lobby messages, connection changes,
// and chat frames while no session runs) and the session queue (session frames, connection changes,
// `Leave`) before it hands the caller its own queue.
//
// While a counted lease (the session's) holds the cell, the session queue never loses an event:
// its entries and commits never come again. When it holds 1024 events, `receive` leaves further
// events inside the transport until the session drains. The observer queue, and the session queue
// between games, keep their newest 1024 events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "zk/net/transport.h"

namespace zk::network_transport {

// What the session reaches the transport through.
class SessionEndpoint {
 public:
  SessionEndpoint() = default;
  SessionEndpoint(const SessionEndpoint&) = delete;
  SessionEndpoint& operator=(const SessionEndpoint&) = delete;
  virtual ~SessionEndpoint() = default;

  [[nodiscard]] virtual std::optional<net::PeerId> local_peer() const = 0;
  [[nodiscard]] virtual std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId peer) const = 0;
  [[nodiscard]] virtual std::expected<void, net::TransportError> send(std::optional<net::PeerId> target,
                                                                      std::uint8_t lane,
                                                                      base::Bytes bytes) = 0;
  [[nodiscard]] virtual std::expected<void, net::TransportError> receive(
      std::vector<net::TransportEvent>& out) = 0;
  virtual void disconnect(std::optional<net::PeerId> peer) = 0;
};

class TransportCell {
 public:
  explicit TransportCell(std::unique_ptr<net::Transport> transport);
  TransportCell(const TransportCell&) = delete;
  TransportCell& operator=(const TransportCell&) = delete;

  [[nodiscard]] std::size_t active_leases() const noexcept { return active_leases_; }
  [[nodiscard]] bool borrowed() const noexcept { return borrow_ != Borrow::None; }
  [[nodiscard]] std::size_t observer_queue_size() const noexcept { return observer_queue_.size(); }
  [[nodiscard]] std::size_t session_queue_size() const noexcept { return session_queue_.size(); }

 private:
  friend class TransportLease;
  enum class Borrow : std::uint8_t { None, Shared, Exclusive };

  class BorrowGuard;
  void route(net::TransportEvent event);
  void push_session(net::TransportEvent event);

  net::TransportEventQueue observer_queue_;
  net::TransportEventQueue session_queue_;
  std::unique_ptr<net::Transport> transport_;
  std::size_t active_leases_ = 0;
  Borrow borrow_ = Borrow::None;
  std::size_t shared_borrows_ = 0;
};

[[nodiscard]] std::shared_ptr<TransportCell> make_transport_cell(std::unique_ptr<net::Transport> transport);

// A user's handle on the cell: an observer lease drains the observer queue; a counted lease, the
// session's, drains the session queue and switches the routing to the session's rules while it
// lives. Making or dropping a counted lease while the cell is borrowed is a broken invariant.
class TransportLease final : public SessionEndpoint {
 public:
  [[nodiscard]] static TransportLease observer(std::shared_ptr<TransportCell> cell);
  [[nodiscard]] static TransportLease counted(std::shared_ptr<TransportCell> cell);
  TransportLease(TransportLease&& other) noexcept;
  TransportLease& operator=(TransportLease&& other) noexcept;
  ~TransportLease() override;

  [[nodiscard]] std::optional<net::PeerId> local_peer() const override;
  [[nodiscard]] std::optional<std::chrono::nanoseconds> peer_round_trip(net::PeerId peer) const override;
  [[nodiscard]] std::expected<void, net::TransportError> send(std::optional<net::PeerId> target,
                                                              std::uint8_t lane, base::Bytes bytes) override;
  [[nodiscard]] std::expected<void, net::TransportError> receive(
      std::vector<net::TransportEvent>& out) override;
  void disconnect(std::optional<net::PeerId> peer) override;

  [[nodiscard]] bool is_observer() const noexcept { return observer_; }
  [[nodiscard]] const std::shared_ptr<TransportCell>& cell() const noexcept { return cell_; }

 private:
  TransportLease(std::shared_ptr<TransportCell> cell, bool observer) noexcept;
  void release() noexcept;

  std::shared_ptr<TransportCell> cell_;
  bool observer_ = true;
};

}  // namespace zk::network_transport
