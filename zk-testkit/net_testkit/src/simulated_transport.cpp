// The simulated network: one shared state with an inbox per participant, each event stamped with
// the time it arrives.
#include "zk/net_testkit/simulated_transport.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "zk/platform/clock.h"

namespace zk::net_testkit {
namespace {

using net::DisconnectReason;
using net::PeerId;
using net::TransportError;
using net::TransportEvent;

// `order` grows with every queued event and decides between events that arrive at the same
// instant.
struct Arrival {
  std::chrono::nanoseconds at{};
  std::uint64_t order = 0;
  TransportEvent event;
};

struct Member {
  std::vector<Arrival> inbox;
  bool connected = false;  // host side: attached; joiner side: admitted
  bool closed = false;
};

}  // namespace

// Shared by the network and its endpoints, so an endpoint may outlive the network object. Nothing
// is locked: all of them must be used from one thread at a time. The clock is only pointed to and
// must outlive every endpoint.
struct SimulatedNetwork::State {
  const platform::MonotonicClock* clock = nullptr;
  SimulatedSettings settings;
  std::mt19937_64 random;
  std::map<std::uint32_t, Member> members;  // 1 is the host
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::chrono::nanoseconds> last_arrival;
  std::uint32_t next_id = 2;
  std::uint64_t next_order = 0;

  std::chrono::nanoseconds now() const {
    const std::optional<platform::Duration> reading = clock->now();
    // A failed reading counts as time zero.
    if (!reading) return {};
    return std::chrono::seconds(static_cast<std::int64_t>(reading->seconds)) +
           std::chrono::nanoseconds(reading->nanoseconds);
  }

  // Delivers `event` to `to` after a delay; in order per pair of participants.
  void deliver(std::uint32_t from, std::uint32_t to, TransportEvent event) {
    std::chrono::nanoseconds delay = settings.delay;
    if (settings.jitter.count() > 0) {
      // The draw is spread evenly around the fixed delay: with a delay of 50 ms and a jitter of 20
      // ms, a draw of 0.75 gives an offset of +10 ms and a delay of 60 ms.
      const double offset = (std::uniform_real_distribution<double>(0.0, 1.0)(random) * 2.0 - 1.0) *
                            static_cast<double>(settings.jitter.count());
      delay += std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::duration<double, std::milli>(offset));
    }
    // Jitter larger than the delay could go below zero; the clamp keeps an event from arriving
    // before it was sent.
    std::chrono::nanoseconds at = now() + std::max(delay, std::chrono::nanoseconds{0});
    auto& last = last_arrival[{from, to}];
    // If the pair's previous event arrives at 80 ms and this one drew 70 ms, it moves to 80 ms and
    // `order` keeps it second. Both lanes share this ordering.
    at = std::max(at, last);
    last = at;
    members[to].inbox.push_back(Arrival{at, next_order++, std::move(event)});
  }
};

namespace {

// One participant's view of the network. Connection events change its state only when poll() hands
// them out, so an endpoint that is not polled never becomes connected.
class SimulatedEndpoint final : public net::Transport {
 public:
  SimulatedEndpoint(std::shared_ptr<SimulatedNetwork::State> state, std::uint32_t id)
      : state_(std::move(state)), id_(id) {}
  ~SimulatedEndpoint() override {
    // A side that goes away without a word breaks its connections.
    Member& self = state_->members[id_];
    // After a disconnect() or an observed end there is nobody left to tell.
    if (self.closed) return;
    if (id_ == 1) {
      for (auto& [id, member] : state_->members) {
        if (id != 1 && member.connected && !member.closed)
          state_->deliver(
              1, id,
              net::TransportDisconnected{net::kHostPeer, DisconnectReason::of(DisconnectReason::Kind::Lost)});
      }
    } else {
      state_->deliver(
          id_, 1,
          net::TransportDisconnected{PeerId{id_}, DisconnectReason::of(DisconnectReason::Kind::Lost)});
    }
  }

  // A joiner has no id to report until it has polled its admission, and loses it again when the
  // connection ends.
  std::optional<PeerId> local_peer() const override {
    if (id_ == 1) return net::kHostPeer;
    const Member& self = state_->members[id_];
    if (self.connected && !self.closed) return PeerId{id_};
    return std::nullopt;
  }

  std::optional<std::chrono::nanoseconds> peer_round_trip(PeerId peer) const override {
    if (state_->members[id_].closed || !reachable(peer)) return std::nullopt;
    // Twice the fixed delay, without jitter: 50 ms gives 100 ms.
    return 2 * std::chrono::duration_cast<std::chrono::nanoseconds>(state_->settings.delay);
  }

  // Without a target the host sends to everyone attached and a joiner sends to the host. A host
  // with nobody attached succeeds and sends nothing.
  std::expected<void, TransportError> send(std::optional<PeerId> target, std::uint8_t lane,
                                           base::Bytes bytes) override {
    if (bytes.size() > net::kMaxNetworkMessageBytes)
      return std::unexpected(TransportError::message_too_large(bytes.size()));
    if (state_->members[id_].closed) return std::unexpected(TransportError::connection_closed());
    std::vector<std::uint32_t> recipients;
    if (id_ != 1) {
      if (target && *target != net::kHostPeer)
        return std::unexpected(TransportError::peer_not_connected(*target));
      if (!state_->members[id_].connected) return std::unexpected(TransportError::not_connected());
      recipients.push_back(1);
    } else if (!target) {
      for (const auto& [id, member] : state_->members) {
        if (id != 1 && attached(id)) recipients.push_back(id);
      }
    } else {
      if (!attached(target->value)) return std::unexpected(TransportError::peer_not_connected(*target));
      recipients.push_back(target->value);
    }
    for (const std::uint32_t to : recipients) {
      // Only lane 1 loses messages. The draw is made per recipient, so a broadcast may reach some
      // and miss others, and the sender still sees success.
      if (lane == 1 &&
          std::uniform_real_distribution<double>(0.0, 1.0)(state_->random) < state_->settings.lane1_loss)
        continue;
      state_->deliver(id_, to,
                      net::TransportReceived{PeerId{id_ == 1 ? 1 : id_},
                                             static_cast<std::uint8_t>(lane == 1 ? 1 : 0),
                                             {bytes.begin(), bytes.end()}});
    }
    return {};
  }

  using Transport::poll;
  std::expected<void, TransportError> poll(std::vector<TransportEvent>& events,
                                           std::size_t max_events) override {
    Member& self = state_->members[id_];
    // Events are appended in sending order, and different senders' delays vary, so the inbox must
    // be sorted before the due ones are taken from its front.
    std::stable_sort(self.inbox.begin(), self.inbox.end(), [](const Arrival& a, const Arrival& b) {
      return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    const std::chrono::nanoseconds now = state_->now();
    std::size_t taken = 0;
    while (taken < self.inbox.size() && taken < max_events && self.inbox[taken].at <= now) {
      TransportEvent& event = self.inbox[taken].event;
      // Must run before the move below, which leaves the event's contents unspecified.
      observe(event);
      events.push_back(std::move(event));
      ++taken;
    }
    self.inbox.erase(self.inbox.begin(), self.inbox.begin() + static_cast<std::ptrdiff_t>(taken));
    return {};
  }

  void disconnect(std::optional<PeerId> peer) override {
    Member& self = state_->members[id_];
    if (id_ != 1) {
      if (peer && *peer != net::kHostPeer) return;
      // Only the first call tells the host; repeated calls change nothing.
      if (!self.closed)
        state_->deliver(
            id_, 1,
            net::TransportDisconnected{PeerId{id_}, DisconnectReason::of(DisconnectReason::Kind::Closed)});
      self.closed = true;
      self.connected = false;
      return;
    }
    if (!peer) {
      self.closed = true;
      // The loop walks `members` while detach() changes only `attached_`, so the iteration stays
      // valid.
      for (auto& [id, member] : state_->members) {
        if (id == 1 || !attached(id)) continue;
        state_->deliver(
            1, id,
            net::TransportDisconnected{net::kHostPeer, DisconnectReason::of(DisconnectReason::Kind::Closed)});
        detach(id);
      }
      return;
    }
    if (!attached(peer->value)) return;
    detach(peer->value);
    // The host's own notice skips deliver() and is due at once, while the joiner hears of its
    // removal after the usual delay. When the host polls this notice, observe() erases an id that
    // is already gone, which does nothing.
    self.inbox.push_back(
        Arrival{state_->now(), state_->next_order++,
                net::TransportDisconnected{*peer, DisconnectReason::of(DisconnectReason::Kind::Removed)}});
    state_->deliver(1, peer->value,
                    net::TransportDisconnected{
                        net::kHostPeer, DisconnectReason::of_text("the host removed you from the session")});
  }

 private:
  bool reachable(PeerId peer) const {
    if (id_ == 1) return attached(peer.value);
    return peer == net::kHostPeer && state_->members[id_].connected;
  }
  bool attached(std::uint32_t id) const { return attached_.contains(id); }
  void detach(std::uint32_t id) { attached_.erase(id); }

  // The host learns who is attached from the events it takes; a joiner learns its admission.
  void observe(const TransportEvent& event) {
    Member& self = state_->members[id_];
    if (const auto* connected = std::get_if<net::TransportConnected>(&event)) {
      if (id_ == 1) {
        attached_.insert(connected->peer.value);
      } else {
        self.connected = true;
      }
    } else if (const auto* gone = std::get_if<net::TransportDisconnected>(&event)) {
      if (id_ == 1) {
        attached_.erase(gone->peer.value);
      } else {
        self.connected = false;
        // Closing is final, as nothing sets `closed` back; coming back takes a new join() with a
        // new id.
        self.closed = true;
      }
    }
  }

  std::shared_ptr<SimulatedNetwork::State> state_;
  std::uint32_t id_;
  // Filled on the host's endpoint alone; a joiner's stays empty.
  std::set<std::uint32_t> attached_;
};

}  // namespace

SimulatedNetwork::SimulatedNetwork(const platform::MonotonicClock& clock, SimulatedSettings settings)
    : state_(std::make_shared<State>()) {
  state_->clock = &clock;
  state_->settings = settings;
  // The same seed with the same sequence of calls repeats the same jitter and losses.
  state_->random.seed(settings.seed);
}

SimulatedNetwork::~SimulatedNetwork() = default;

std::unique_ptr<net::Transport> SimulatedNetwork::host() {
  state_->members[1].connected = true;
  return std::make_unique<SimulatedEndpoint>(state_, 1);
}

// Ids run from 2 upwards and are not reused. Both connect events are queued before the endpoint is
// returned, so the per-pair order puts them ahead of any message between the two. This works
// before host() too, as the host's inbox is created on first use.
std::unique_ptr<net::Transport> SimulatedNetwork::join() {
  const std::uint32_t id = state_->next_id++;
  state_->members[id];
  state_->deliver(id, 1, net::TransportConnected{PeerId{id}, false});
  state_->deliver(1, id, net::TransportConnected{net::kHostPeer, false});
  return std::make_unique<SimulatedEndpoint>(state_, id);
}

}  // namespace zk::net_testkit
