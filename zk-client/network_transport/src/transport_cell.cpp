// The cell's borrow flag, its routing of polled events and the leases.
#include "zk/network_transport/transport_cell.h"

#include <algorithm>
#include <array>
#include <variant>

#include "zk/base/crash.h"
#include "zk/net/lobby_message.h"

namespace zk::network_transport {
namespace {

constexpr std::array<std::uint8_t, 4> kSessionMagic{'Z', 'K', 'N', 'S'};
constexpr std::uint8_t kChatRequestKind = 9;
constexpr std::uint8_t kChatDeliveryKind = 10;

// The size test comes first because the kind is read at offset 6, which needs at least seven
// bytes. A frame of Z K N S 11 0 9 counts as chat; the same frame with kind 3 does not.
bool is_chat_frame_bytes(const std::vector<std::uint8_t>& bytes) {
  return bytes.size() >= 7 && std::equal(kSessionMagic.begin(), kSessionMagic.end(), bytes.begin()) &&
         (bytes[6] == kChatRequestKind || bytes[6] == kChatDeliveryKind);
}

}  // namespace

// Borrows the cell for one transport call; a second exclusive borrow, or any borrow during an
// exclusive one, is a broken invariant.
class TransportCell::BorrowGuard {
 public:
  // Shared borrows may overlap each other, so they are counted; an exclusive one needs the cell to
  // be wholly free.
  BorrowGuard(TransportCell& cell, bool exclusive) : cell_(cell), exclusive_(exclusive) {
    ZK_CHECK(cell.borrow_ != Borrow::Exclusive, "the transport cell is already borrowed exclusively");
    if (exclusive) {
      ZK_CHECK(cell.borrow_ == Borrow::None, "the transport cell is already borrowed");
      cell.borrow_ = Borrow::Exclusive;
    } else {
      cell.borrow_ = Borrow::Shared;
      ++cell.shared_borrows_;
    }
  }
  BorrowGuard(const BorrowGuard&) = delete;
  BorrowGuard& operator=(const BorrowGuard&) = delete;
  // With two shared borrows alive, the first to end takes the count from 2 to 1 and leaves the
  // cell Shared; only the second sets it back to None.
  ~BorrowGuard() {
    if (exclusive_) {
      cell_.borrow_ = Borrow::None;
    } else if (--cell_.shared_borrows_ == 0) {
      cell_.borrow_ = Borrow::None;
    }
  }

 private:
  TransportCell& cell_;
  bool exclusive_;
};

TransportCell::TransportCell(std::unique_ptr<net::Transport> transport) : transport_(std::move(transport)) {
  // The member is checked, not the parameter, which is already empty after the move.
  ZK_CHECK(transport_ != nullptr, "a transport cell needs a transport");
}

std::shared_ptr<TransportCell> make_transport_cell(std::unique_ptr<net::Transport> transport) {
  return std::make_shared<TransportCell>(std::move(transport));
}

// With no counted lease the queue is bounded and the oldest event gives way to a new one. While a
// session holds its lease nothing may be lost, so overflow is a broken invariant instead.
void TransportCell::push_session(net::TransportEvent event) {
  if (active_leases_ == 0) return net::push_bounded_event(session_queue_, std::move(event));
  // The poll budget leaves room for every event routed here while the session holds its lease.
  ZK_CHECK(session_queue_.size() < net::kTransportQueueLimit, "the session queue overflowed its poll budget");
  session_queue_.push_back(std::move(event));
}

// Without a counted lease, lobby messages, chat frames and connection events go to the observers,
// and other received bytes wait for the next session. With one, all received bytes that aren't
// lobby messages go to the session, chat included, while connection events and a lobby Leave go to
// both queues.
void TransportCell::route(net::TransportEvent event) {
  const bool counted = active_leases_ != 0;
  if (auto* received = std::get_if<net::TransportReceived>(&event)) {
    const std::vector<std::uint8_t>& bytes = received->bytes;
    if (bytes.size() > 3 && net::is_lobby_message(bytes)) {
      if (!counted) return net::push_bounded_event(observer_queue_, std::move(event));
      const auto decoded = net::decode_lobby_message(bytes);
      // A lobby message that fails to decode is not a Leave, so it still reaches the observers but
      // not the session.
      if (decoded && std::holds_alternative<net::Leave>(*decoded)) {
        // The observers get a copy first, because the next line moves the event away.
        net::push_bounded_event(observer_queue_, event);
        return push_session(std::move(event));
      }
      return net::push_bounded_event(observer_queue_, std::move(event));
    }
    if (!counted && is_chat_frame_bytes(bytes))
      return net::push_bounded_event(observer_queue_, std::move(event));
    return push_session(std::move(event));
  }
  if (!counted) return net::push_bounded_event(observer_queue_, std::move(event));
  net::push_bounded_event(observer_queue_, event);
  push_session(std::move(event));
}

TransportLease::TransportLease(std::shared_ptr<TransportCell> cell, bool observer) noexcept
    : cell_(std::move(cell)), observer_(observer) {}

TransportLease TransportLease::observer(std::shared_ptr<TransportCell> cell) {
  ZK_CHECK(cell != nullptr, "a lease needs a transport cell");
  return TransportLease(std::move(cell), true);
}

TransportLease TransportLease::counted(std::shared_ptr<TransportCell> cell) {
  ZK_CHECK(cell != nullptr, "a lease needs a transport cell");
  // The lease count sets both the poll budget and the routing. If it rose in the middle of a
  // receive, events polled without a limit could overrun the session queue and trip the check in
  // push_session.
  ZK_CHECK(!cell->borrowed(), "a counted lease was made while the transport cell was borrowed");
  // The count goes up before the move, which leaves cell empty.
  ++cell->active_leases_;
  return TransportLease(std::move(cell), false);
}

// The source is left with a null cell, so its own release returns early and the count drops once
// for the pair.
TransportLease::TransportLease(TransportLease&& other) noexcept
    : cell_(std::move(other.cell_)), observer_(other.observer_) {}

TransportLease& TransportLease::operator=(TransportLease&& other) noexcept {
  if (this != &other) {
    release();
    cell_ = std::move(other.cell_);
    observer_ = other.observer_;
  }
  return *this;
}

TransportLease::~TransportLease() {
  release();
}

// Only a counted lease changes the count. Resetting the cell makes a second call do nothing.
void TransportLease::release() noexcept {
  if (!cell_) return;
  if (!observer_) {
    ZK_CHECK(!cell_->borrowed(), "a counted lease was dropped while the transport cell was borrowed");
    if (cell_->active_leases_ > 0) --cell_->active_leases_;
  }
  cell_.reset();
}

std::optional<net::PeerId> TransportLease::local_peer() const {
  const TransportCell::BorrowGuard guard(*cell_, false);
  return cell_->transport_->local_peer();
}

std::optional<std::chrono::nanoseconds> TransportLease::peer_round_trip(net::PeerId peer) const {
  const TransportCell::BorrowGuard guard(*cell_, false);
  return cell_->transport_->peer_round_trip(peer);
}

std::expected<void, net::TransportError> TransportLease::send(std::optional<net::PeerId> target,
                                                              std::uint8_t lane, base::Bytes bytes) {
  const TransportCell::BorrowGuard guard(*cell_, true);
  return cell_->transport_->send(target, lane, bytes);
}

// Whichever lease calls this, the poll serves both queues; the caller then drains only its own. On
// a poll error, events already handed over are discarded and out is left as it was.
std::expected<void, net::TransportError> TransportLease::receive(std::vector<net::TransportEvent>& out) {
  TransportCell& cell = *cell_;
  const TransportCell::BorrowGuard guard(cell, true);
  // While the session holds its lease, one poll takes no more events than its queue has room for;
  // the rest wait inside the transport.
  std::size_t budget = net::kUnlimitedTransportEvents;
  // The queue never grows past the limit, so this can't wrap below zero. With a limit of 1024 and
  // 1000 events waiting, the poll may take 24; with a full queue the poll is skipped, but the
  // drain below still runs.
  if (cell.active_leases_ != 0) budget = net::kTransportQueueLimit - cell.session_queue_.size();
  if (budget > 0) {
    std::vector<net::TransportEvent> polled;
    if (auto result = cell.transport_->poll(polled, budget); !result) return std::unexpected(result.error());
    for (net::TransportEvent& event : polled) cell.route(std::move(event));
  }
  net::drain_transport_events(observer_ ? cell.observer_queue_ : cell.session_queue_, out);
  return {};
}

void TransportLease::disconnect(std::optional<net::PeerId> peer) {
  const TransportCell::BorrowGuard guard(*cell_, true);
  cell_->transport_->disconnect(peer);
}

}  // namespace zk::network_transport
