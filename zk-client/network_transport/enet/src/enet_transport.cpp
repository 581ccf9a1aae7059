// The ENet transport: host and client roles, the admission handshake, the per-participant buckets
// and the event queues. Only this file sees the ENet library.
#include "zk/enet_transport/enet_transport.h"

#include <enet/enet.h>
#include <fmt/core.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/secure_random.h"
#include "zk/platform/clock.h"

namespace zk::enet_transport {

using net::DisconnectReason;
using net::PeerId;
using net::TransportConnected;
using net::TransportDisconnected;
using net::TransportError;
using net::TransportEvent;
using net::TransportReceived;

namespace {

// Carries game messages over UDP for one host and its joiners, with one `State` serving either
// role. A joiner connects, sends a hello, and takes part once the host's accept has given it a
// participant id and a token, with which an interrupted joiner can later claim its slot again.
// `poll` drives everything: it services ENet, hands each event to the role's handler, runs the
// time limits, and then passes on the queued events. `send` and `disconnect` act at once and
// flush. The timers and the accounting of silence advance only inside `poll`, so the owner has to
// keep calling it.
constexpr std::size_t kEventsPerPoll = 4096;
constexpr std::size_t kEarlyMessageLimit = 64;
constexpr std::uint32_t kTimeoutLimit = 32;
// ENet's own rule ends a connection once a message's retransmissions, whose wait doubles at every
// attempt, have gone unanswered long enough, even while other datagrams from the peer keep arriving,
// and it decides before reading the datagrams that waited in the socket while the program did not
// run. The transport ends a connection itself once nothing at all has come from the peer for the
// peer timeout maximum (`expire_silent_peers`); ENet's own limit lies beyond any silence that allows.
constexpr std::uint32_t kEnetOwnTimeoutMillis = 3'600'000;

// Runs the library's set-up once per process, however many sockets are opened and from whichever
// threads. It has to come before the first `enet_host_create`.
void initialise_enet() {
  static std::once_flag once;
  std::call_once(once, [] { ZK_CHECK(enet_initialize() == 0, "the ENet library could not be initialised"); });
}

// Precondition: the address is IPv4, since four bytes are copied whatever the family. `open` and
// `connect_enet_client` turn IPv6 away before they call this. ENet keeps the port in host order,
// unlike the address.
ENetAddress to_enet(const platform::SocketAddress& address) {
  ENetAddress out{};
  std::memcpy(&out.host, address.ip.bytes.data(), 4);  // network order, as ENet keeps it
  out.port = address.port;
  return out;
}

platform::SocketAddress from_enet(const ENetAddress& address) {
  platform::SocketAddress out;
  std::memcpy(out.ip.bytes.data(), &address.host, 4);
  out.port = address.port;
  return out;
}

// Joins the clock's whole seconds and its nanoseconds into one count, so 3 s and 500,000,000 ns
// become 3,500,000,000 ns. A clock that gives no reading counts as zero.
std::chrono::nanoseconds now_of(const platform::MonotonicClock& clock) {
  const std::optional<platform::Duration> now = clock.now();
  if (!now) return std::chrono::nanoseconds{0};
  const auto seconds = std::chrono::seconds(static_cast<std::int64_t>(now->seconds));
  return seconds + std::chrono::nanoseconds(now->nanoseconds);
}

// A null clock selects one steady clock shared by the whole process. The result refers to the
// caller's clock otherwise, and `State` keeps its address, so that clock must outlive the
// transport.
const platform::MonotonicClock& clock_or_steady(const platform::MonotonicClock* clock) {
  static const platform::SteadyMonotonicClock steady;
  return clock != nullptr ? *clock : steady;
}

// The limit of 32 also caps a message's retransmission wait at 32 times its first.
void set_peer_timeout(ENetPeer* peer) {
  // Minimum and maximum are equal, so reaching the retry limit cannot end a connection earlier
  // than the maximum would: ENet waits 3,600,000 ms, one hour, in both cases.
  enet_peer_timeout(peer, kTimeoutLimit, kEnetOwnTimeoutMillis, kEnetOwnTimeoutMillis);
}

bool same_address(const ENetAddress& a, const ENetAddress& b) {
  return a.host == b.host && a.port == b.port;
}

TransportError ipv6_unsupported() {
  return TransportError::other(std::string(kIpv6Unsupported));
}

// Precondition: the code has a sentence, which holds for 101 to 107. The optional is dereferenced
// without a test, so a code outside that range must not be passed.
std::string code_sentence(DisconnectCode code) {
  return std::string(*disconnect_code_sentence(static_cast<std::uint32_t>(code)));
}

}  // namespace

// Sole owner of the ENet host. Destroying it closes the socket and frees the peer array, so no
// `ENetPeer*` kept in `State` may be used after that.
struct EnetSocket::Host {
  ENetHost* host = nullptr;
  ~Host() {
    if (host != nullptr) enet_host_destroy(host);
  }
};

// Lets the free functions that build a transport reach the private host of a socket, to test it
// for emptiness and to move it out.
struct EnetSocketAccess {
  static std::unique_ptr<EnetSocket::Host>& host(EnetSocket& socket) { return socket.host_; }
};

EnetSocket::EnetSocket() = default;
EnetSocket::EnetSocket(EnetSocket&&) noexcept = default;
EnetSocket& EnetSocket::operator=(EnetSocket&&) noexcept = default;
EnetSocket::~EnetSocket() = default;

// Binds a UDP socket and creates the ENet host on it. `peer_limit` fixes the number of connections
// for the host's whole life, as ENet allocates its peers here and does not grow them.
std::expected<EnetSocket, TransportError> EnetSocket::open(const platform::SocketAddress& local,
                                                           std::size_t peer_limit) {
  if (local.ip.is_v6()) return std::unexpected(ipv6_unsupported());
  initialise_enet();
  const ENetAddress address = to_enet(local);
  // Cleared so that a failure which sets no errno is not reported with a stale one. In that case
  // the address-not-available text is used.
  errno = 0;
  // The two zeros leave incoming and outgoing bandwidth unlimited.
  ENetHost* host = enet_host_create(&address, peer_limit, kChannelCount, 0, 0);
  if (host == nullptr) {
    const int code = errno != 0 ? errno : EADDRNOTAVAIL;
    return std::unexpected(TransportError::other(platform::system_error_text(code)));
  }
  // ENet itself enforces these two bounds, on the size of one packet and on the data waiting to be
  // delivered for a peer, before the transport's own checks see a message.
  host->maximumPacketSize = kMaximumPacketBytes;
  host->maximumWaitingData = kMaximumWaitingBytes;
  EnetSocket socket;
  socket.host_ = std::make_unique<Host>();
  socket.host_->host = host;
  return socket;
}

// A socket that was moved from, or whose host was taken by `make_state`, holds no host and answers
// `kNoSocket`.
platform::NativeSocket EnetSocket::native_socket() const noexcept {
  return host_ ? static_cast<platform::NativeSocket>(host_->host->socket) : platform::kNoSocket;
}

// Asks the system and does not echo the address given to `open`, so after binding to port 0 this
// yields the port that was really assigned.
std::optional<platform::SocketAddress> EnetSocket::local_address() const {
  if (!host_) return std::nullopt;
  ENetAddress address{};
  if (enet_socket_get_address(host_->host->socket, &address) != 0) return std::nullopt;
  return from_enet(address);
}

std::size_t host_peer_limit(const net::TransportConfig& config) noexcept {
  // Leaves room beyond the admitted joiners for connections still in the handshake or on their way
  // out, which hold an ENet peer too. With 7 joiners this gives 2 * 7 + 2 = 16 peers, with 1
  // joiner it gives 4.
  return static_cast<std::size_t>(2 * config.joiner_limit + 2);
}

// One participant's place in the session, which outlives its connection. With `attached` null and
// `ended` false the joiner was interrupted and may resume with `token`; once `ended` is true the
// slot can never be taken again. The buckets are doubles so that fractions of a token build up
// between messages.
struct ParticipantSlot {
  ENetPeer* attached = nullptr;
  double message_tokens = 0;
  double byte_tokens = 0;
  std::chrono::nanoseconds last_refill{};
  SlotToken token{};
  bool ended = false;
};

struct EnetTransport::State {
  std::unique_ptr<EnetSocket::Host> host;  // never empty
  const platform::MonotonicClock* clock = nullptr;
  // Events waiting for the caller. Handlers only append here and `poll` hands them out from the
  // front, so their order is the order in which things happened.
  std::deque<TransportEvent> events;
  // Client only: game messages that overtook the host's accept. ENet keeps order within a channel
  // but not between channels, so this can happen even though the accept was sent first.
  std::deque<TransportEvent> early;
  net::TransportConfig config;
  platform::SocketAddress local;
  bool closed = false;
  bool is_host = false;

  // Host role.
  bool accepting = true;
  // Ids start at 2, because `read_transport_accept` rejects anything lower. Slots are never
  // erased, so an id is never given out twice and `next_slot` is always 2 + `slots.size()`.
  std::uint32_t next_slot = 2;
  std::map<std::uint32_t, ParticipantSlot> slots;
  // The reverse of `ParticipantSlot::attached`. Both sides must change together: a peer left here
  // after its slot was detached would still be treated as that participant.
  std::map<ENetPeer*, std::uint32_t> attached;
  // Connections that have not yet sent a valid hello, with the time they connected. A peer is in
  // `pending` or in `attached`, never in both; one in neither is on its way out and its messages
  // are ignored.
  std::map<ENetPeer*, std::chrono::nanoseconds> pending;

  // When each connection's last datagram was read, by ENet peer; `connect_id` tells a connection
  // from a later one in the same ENet peer.
  struct Heard {
    std::uint32_t connect_id = 0;
    std::chrono::nanoseconds at{};
  };
  std::map<ENetPeer*, Heard> heard;
  // The transport whose host is being serviced on this thread, for `note_datagram`.
  static thread_local State* servicing;

  // Client role.
  bool admitted = false;
  // Start of the handshake limit, set just before the connection is requested.
  std::chrono::nanoseconds created{};
  // `assigned` is the id and token the host granted on this connection, while `resume` is what the
  // caller brought from an earlier one and is sent in the hello.
  std::optional<ResumeToken> assigned;
  std::optional<ResumeToken> resume;
  ENetPeer* host_connection = nullptr;

  [[nodiscard]] std::chrono::nanoseconds now() const { return now_of(*clock); }
  void flush() { enet_host_flush(host->host); }

  // Turns away a peer that holds no slot. Removing it from `pending` makes its later messages fall
  // through `host_receive` unnoticed, and no event is queued, as the caller never heard of this
  // peer.
  void refuse(ENetPeer* peer, DisconnectCode code) {
    pending.erase(peer);
    enet_peer_disconnect_later(peer, static_cast<std::uint32_t>(code));
  }

  // Ends slot `id` for a violation: the joiner is told the code, the host records its sentence.
  void drop_participant(ENetPeer* peer, std::uint32_t id, DisconnectCode code) {
    // The slot is marked ended, so a joiner dropped for a violation cannot resume with its token.
    ParticipantSlot& slot = slots.at(id);
    slot.attached = nullptr;
    slot.ended = true;
    attached.erase(peer);
    events.push_back(TransportDisconnected{PeerId{id}, DisconnectReason::of_text(code_sentence(code))});
    // The later form lets messages already queued for the peer go out before the disconnect that
    // carries the code.
    enet_peer_disconnect_later(peer, static_cast<std::uint32_t>(code));
  }

  void host_connect(ENetPeer* peer, std::uint32_t data) {
    // The client puts its version into the data word of ENet's connect request, so a mismatch is
    // found before any message is exchanged.
    if (data != kTransportVersion) return refuse(peer, DisconnectCode::IncompatibleVersion);
    if (!accepting) return refuse(peer, DisconnectCode::NotAccepting);
    std::size_t from_same_address = 0;
    for (const auto& [other, since] : pending) {
      // Compares the address without the port, so several sockets on one machine count together.
      if (other->address.host == peer->address.host) ++from_same_address;
    }
    // A few unauthenticated connects from one address must not fill the host's connections.
    if (from_same_address >= kPendingPeersPerAddress) {
      // This peer was never put into `pending`, so there is nothing to erase. Nothing is queued
      // for it either, so the immediate form is enough.
      enet_peer_disconnect(peer, static_cast<std::uint32_t>(DisconnectCode::NotIdentified));
      return;
    }
    pending[peer] = now();
    set_peer_timeout(peer);
  }

  // Turns a pending peer into a participant, either in a new slot or in the interrupted one its
  // token proves. Every refusal returns before `slots` or `attached` has changed.
  void admit(ENetPeer* peer, const TransportHello& hello) {
    std::uint32_t id = 0;
    bool resumed = false;
    if (!hello.resume) {
      std::size_t attached_count = 0;
      for (const auto& [slot_id, slot] : slots) attached_count += slot.attached != nullptr ? 1 : 0;
      // Only attached slots count towards the limit, so an interrupted joiner does not keep its
      // place from a new one. The second test guards the ids: at 4,294,967,292 slots the next id
      // is 4,294,967,294 and `next_slot` becomes 4,294,967,295, which still fits 32 bits; one step
      // further it would wrap to 0.
      if (attached_count >= config.joiner_limit || slots.size() > 4'294'967'292U)
        return refuse(peer, DisconnectCode::SessionFull);
      ParticipantSlot slot;
      if (!base::secure_random_bytes(slot.token)) {
        // Without an unguessable token the slot could be taken over; while the random source fails
        // the host admits nobody.
        return refuse(peer, DisconnectCode::NotAccepting);
      }
      id = next_slot++;
      slots.emplace(id, slot);
    } else {
      id = hello.resume->participant.value;
      const auto found = slots.find(id);
      // A resume needs a known slot that has not ended, has no live connection and has the same
      // token. All four failures give the same code, so the answer does not tell which one it was.
      // While the old connection is still attached, the joiner is refused until the host has
      // noticed the loss. The comparison takes constant time so that its duration does not reveal
      // how much of the token matched.
      if (found == slots.end() || found->second.ended || found->second.attached != nullptr ||
          !base::constant_time_equal(found->second.token, hello.resume->token))
        return refuse(peer, DisconnectCode::NoResumableSlot);
      resumed = true;
    }
    pending.erase(peer);
    ParticipantSlot& slot = slots.at(id);
    slot.attached = peer;
    // The buckets start full on a resume as well, so what was spent on the earlier connection is
    // not carried over.
    slot.message_tokens = config.message_burst;
    slot.byte_tokens = config.byte_burst;
    slot.last_refill = now();
    attached[peer] = id;
    // A resumed joiner gets the same token back, so the token stays valid over any number of
    // interruptions.
    const std::vector<std::uint8_t> accept = write_transport_accept(PeerId{id}, slot.token, resumed);
    ENetPacket* packet = enet_packet_create(accept.data(), accept.size(), ENET_PACKET_FLAG_RELIABLE);
    // ENet takes over the packet only when the send succeeds. After a refusal it still belongs to
    // this code and has to be destroyed here.
    if (packet != nullptr && enet_peer_send(peer, kHandshakeChannel, packet) != 0)
      enet_packet_destroy(packet);
    events.push_back(TransportConnected{PeerId{id}, resumed});
  }

  // For a participant the size is tested first, then the rate, then the channel, and the first
  // failure ends the slot. For a pending peer only a hello is acceptable. The bytes belong to the
  // ENet packet, which `poll` destroys afterwards, so they are copied into the event.
  void host_receive(ENetPeer* peer, std::uint8_t channel, base::Bytes bytes) {
    if (const auto found = attached.find(peer); found != attached.end()) {
      const std::uint32_t id = found->second;
      if (bytes.size() > net::kMaxNetworkMessageBytes)
        return drop_participant(peer, id, DisconnectCode::MessageTooLarge);
      ParticipantSlot& slot = slots.at(id);
      const std::chrono::nanoseconds at = now();
      // Without forward progress of the clock nothing is refilled, which also keeps a negative
      // time from draining the buckets.
      const double t =
          at > slot.last_refill ? std::chrono::duration<double>(at - slot.last_refill).count() : 0.0;
      slot.last_refill = at;
      // Refill up to the burst, then pay one token. With a rate of 10 per second and a burst of
      // 20, a bucket at 5 after half a second becomes min(5 + 5, 20) - 1 = 9.
      slot.message_tokens =
          std::min(slot.message_tokens + config.message_rate * t, static_cast<double>(config.message_burst)) -
          1;
      // The same bucket counted in bytes, where a message costs its size. The cap is applied
      // before the cost, so a message larger than the byte burst fails even on a full bucket.
      slot.byte_tokens =
          std::min(slot.byte_tokens + config.byte_rate * t, static_cast<double>(config.byte_burst)) -
          static_cast<double>(bytes.size());
      // Exactly zero still passes: a balance of 1 pays for one more message, while 0.5 becomes
      // -0.5 and ends the slot.
      if (slot.message_tokens < 0 || slot.byte_tokens < 0)
        return drop_participant(peer, id, DisconnectCode::TooManyMessages);
      // The handshake is over for an admitted peer, so a second hello counts as a violation.
      if (channel == kHandshakeChannel) return drop_participant(peer, id, DisconnectCode::NotIdentified);
      events.push_back(TransportReceived{
          PeerId{id}, static_cast<std::uint8_t>(channel == 1 ? 1 : 0), {bytes.begin(), bytes.end()}});
      return;
    }
    if (pending.contains(peer)) {
      if (channel != kHandshakeChannel) return refuse(peer, DisconnectCode::NotIdentified);
      const auto hello = read_transport_hello(bytes);
      if (!hello) return refuse(peer, hello.error());
      admit(peer, *hello);
    }
  }

  // Handles the end of a connection, whether ENet reported it or `expire_silent_peers` found it.
  // Peers already dropped, removed or refused are no longer in `attached`, so their departure adds
  // no second event.
  void host_disconnect_event(ENetPeer* peer, std::uint32_t data) {
    // ENet uses the same peer object again for later connections, so an entry left behind would be
    // taken for the next one.
    pending.erase(peer);
    const auto found = attached.find(peer);
    if (found == attached.end()) return;
    const std::uint32_t id = found->second;
    attached.erase(found);
    ParticipantSlot& slot = slots.at(id);
    slot.attached = nullptr;
    // Only a joiner that said it was leaving gives up its slot. After any other end the slot stays
    // open for a resume and the event says `Lost`.
    if (data == static_cast<std::uint32_t>(DisconnectCode::JoinerLeft)) {
      slot.ended = true;
      events.push_back(
          TransportDisconnected{PeerId{id}, DisconnectReason::of(DisconnectReason::Kind::Closed)});
    } else {
      events.push_back(TransportDisconnected{PeerId{id}, DisconnectReason::of(DisconnectReason::Kind::Lost)});
    }
  }

  void hello_sweep() {
    const std::chrono::nanoseconds at = now();
    for (auto it = pending.begin(); it != pending.end();) {
      // A peer is ended only once it has waited longer than the limit; at exactly the limit it
      // stays. `refuse` is not used because it would erase the entry that `it` stands on.
      if (at - it->second > config.hello_timeout) {
        enet_peer_disconnect_later(it->first, static_cast<std::uint32_t>(DisconnectCode::NotIdentified));
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
  }

  void client_event(const ENetEvent& event) {
    // `host_connection` is null once the connection has ended, so whatever ENet still reports for
    // the old peer is passed over.
    if (event.peer != host_connection) return;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const std::vector<std::uint8_t> hello = write_transport_hello(resume);
        ENetPacket* packet = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
        if (packet != nullptr && enet_peer_send(host_connection, kHandshakeChannel, packet) != 0)
          enet_packet_destroy(packet);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const base::Bytes bytes(event.packet->data, event.packet->dataLength);
        if (event.channelID == kHandshakeChannel) {
          // A repeated accept must not change the id or announce the connection again. An accept
          // that cannot be read is ignored too, and the handshake limit then ends the attempt.
          if (admitted) break;
          const std::optional<TransportAccept> accept = read_transport_accept(bytes);
          if (!accept) break;
          assigned = ResumeToken{accept->token, accept->participant};
          admitted = true;
          // The connected event has to come before the early messages, so that the caller knows
          // the host before it receives anything from it.
          events.push_back(TransportConnected{net::kHostPeer, accept->resumed});
          for (TransportEvent& early_event : early) events.push_back(std::move(early_event));
          early.clear();
          break;
        }
        // The client only discards an oversized message, whereas the host ends the slot of a
        // joiner that sends one.
        if (bytes.size() > net::kMaxNetworkMessageBytes) break;
        TransportReceived received{net::kHostPeer,
                                   static_cast<std::uint8_t>(event.channelID == 1 ? 1 : 0),
                                   {bytes.begin(), bytes.end()}};
        if (admitted) {
          events.push_back(std::move(received));
        } else if (early.size() < kEarlyMessageLimit) {
          early.push_back(std::move(received));
        }
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        // Saved before `admitted` is cleared, since it decides below between a lost connection and
        // a host that never answered.
        const bool was_admitted = admitted;
        host_connection = nullptr;
        admitted = false;
        closed = true;
        DisconnectReason reason;
        // The order of the tests matters: codes with a meaning of their own come first, then those
        // with a sentence, and only an unknown code falls back on whether the client had been
        // admitted.
        if (event.data == static_cast<std::uint32_t>(DisconnectCode::SessionClosed)) {
          reason = DisconnectReason::of(DisconnectReason::Kind::Closed);
        } else if (event.data == static_cast<std::uint32_t>(DisconnectCode::Removed)) {
          reason = DisconnectReason::of_text("the host removed you from the session");
        } else if (const auto sentence = disconnect_code_sentence(event.data)) {
          reason = DisconnectReason::of_text(std::string(*sentence));
        } else if (was_admitted) {
          reason = DisconnectReason::of(DisconnectReason::Kind::Lost);
        } else {
          reason = DisconnectReason::of_text("the host did not answer");
        }
        events.push_back(TransportDisconnected{net::kHostPeer, std::move(reason)});
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }

  // ENet's callback for every datagram the host reads, before ENet handles it: the datagram's
  // connection was heard from now.
  static int ENET_CALLBACK note_datagram(ENetHost* enet, ENetEvent* /*event*/) {
    State* state = servicing;
    // The callback receives no user pointer, so the transport comes from the thread-local set by
    // `Servicing`. Outside `poll`, or for another transport's host, nothing is noted.
    if (state == nullptr || state->host->host != enet) return 0;
    for (std::size_t i = 0; i < enet->peerCount; ++i) {
      ENetPeer* peer = &enet->peers[i];
      // A disconnected peer object keeps its old address and must not be matched in place of a
      // live one.
      if (peer->state == ENET_PEER_STATE_DISCONNECTED || !same_address(peer->address, enet->receivedAddress))
        continue;
      state->heard[peer] = Heard{peer->connectID, state->now()};
      break;
    }
    // Zero tells ENet to go on and handle the datagram as usual.
    return 0;
  }

  // Ends every connection from which nothing has come for the peer timeout maximum, after all that
  // waited was read: an admitted one as a lost connection, as ENet's own timeout would have; one not
  // yet admitted quietly (the hello and handshake limits speak for those); a client's connection
  // before its admission is left to the handshake limit.
  void expire_silent_peers() {
    const std::chrono::nanoseconds at = now();
    ENetHost* enet = host->host;
    for (std::size_t i = 0; i < enet->peerCount; ++i) {
      ENetPeer* peer = &enet->peers[i];
      if (peer->state == ENET_PEER_STATE_DISCONNECTED || peer->state == ENET_PEER_STATE_ZOMBIE) {
        // Forgotten here so that a later connection in this peer object starts with no history.
        heard.erase(peer);
        continue;
      }
      // A connection seen for the first time counts as heard from now, and so does one whose
      // `connectID` shows that the peer object was reused. Either gets the full bound before it
      // can expire.
      auto [found, fresh] = heard.try_emplace(peer, Heard{peer->connectID, at});
      if (!fresh && found->second.connect_id != peer->connectID) found->second = Heard{peer->connectID, at};
      // Reaching the maximum is enough to expire: with a maximum of 10 s and the last datagram at
      // 50 s, a poll at 59.9 s keeps the connection and one at 60 s ends it.
      if (at - found->second.at < config.peer_timeout_maximum) continue;
      if (!is_host && peer == host_connection && !admitted) continue;
      heard.erase(found);
      if (is_host) {
        host_disconnect_event(peer, 0);
      } else if (peer == host_connection) {
        // ENet raises no event for a disconnect made with `enet_peer_disconnect_now`, so one is
        // made up here and takes the same path as a real one. Its data stays 0.
        ENetEvent lost{};
        lost.type = ENET_EVENT_TYPE_DISCONNECT;
        lost.peer = peer;
        client_event(lost);
      }
      // Tells a peer that only stalled, so that it does not wait out the bound too.
      enet_peer_disconnect_now(peer, 0);
    }
  }

  void handshake_timeout_check() {
    if (admitted || closed) return;
    if (now() - created <= config.handshake_timeout) return;
    // A reset tells the other side nothing and raises no local event, so the disconnect is queued
    // by hand below. Setting `closed` keeps this from being reported again at the next poll.
    if (host_connection != nullptr) enet_peer_reset(host_connection);
    host_connection = nullptr;
    closed = true;
    // Parts of a second are cut off in the text, so 2,500 ms reads as 2 seconds.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(config.handshake_timeout).count();
    events.push_back(TransportDisconnected{
        net::kHostPeer,
        DisconnectReason::of_text(fmt::format("no answer from the host within {} seconds", seconds))});
  }
};

thread_local EnetTransport::State* EnetTransport::State::servicing = nullptr;

namespace {

std::expected<std::unique_ptr<EnetTransport::State>, TransportError> make_state(
    EnetSocket& socket, const net::TransportConfig& config, const platform::MonotonicClock* clock);

// Marks `state` as the transport being serviced on this thread while it lives.
class Servicing {
 public:
  // Remembers the previous value instead of assuming null, so that nested scopes on one thread
  // restore each other in turn. Copying is ruled out because a copy would restore twice.
  explicit Servicing(EnetTransport::State& state) : previous_(EnetTransport::State::servicing) {
    EnetTransport::State::servicing = &state;
  }
  Servicing(const Servicing&) = delete;
  Servicing& operator=(const Servicing&) = delete;
  ~Servicing() { EnetTransport::State::servicing = previous_; }

 private:
  EnetTransport::State* previous_;
};

}  // namespace

EnetTransport::EnetTransport(std::unique_ptr<State> state) : state_(std::move(state)) {}
EnetTransport::~EnetTransport() = default;

// A client has no id of its own until the host's accept arrives, and loses it again when the
// connection ends.
std::optional<PeerId> EnetTransport::local_peer() const {
  if (state_->is_host) return net::kHostPeer;
  if (state_->admitted && state_->assigned) return state_->assigned->participant;
  return std::nullopt;
}

// Gives ENet's smoothed estimate in milliseconds, and nothing for a participant without a live
// connection.
std::optional<std::chrono::nanoseconds> EnetTransport::peer_round_trip(PeerId peer) const {
  if (state_->closed) return std::nullopt;
  const ENetPeer* connection = nullptr;
  if (state_->is_host) {
    const auto found = state_->slots.find(peer.value);
    if (found == state_->slots.end() || found->second.attached == nullptr) return std::nullopt;
    connection = found->second.attached;
  } else {
    if (peer != net::kHostPeer || !state_->admitted || state_->host_connection == nullptr)
      return std::nullopt;
    connection = state_->host_connection;
  }
  return std::chrono::milliseconds(connection->roundTripTime);
}

// Queues one message for a single peer or, on the host without a target, for every attached
// participant. The recipients are settled before a packet is made, so an unknown target costs
// nothing.
std::expected<void, TransportError> EnetTransport::send(std::optional<PeerId> target, std::uint8_t lane,
                                                        base::Bytes bytes) {
  if (bytes.size() > net::kMaxNetworkMessageBytes)
    return std::unexpected(TransportError::message_too_large(bytes.size()));
  if (state_->closed) return std::unexpected(TransportError::connection_closed());
  std::vector<ENetPeer*> recipients;
  if (!state_->is_host) {
    if (target && *target != net::kHostPeer)
      return std::unexpected(TransportError::peer_not_connected(*target));
    if (state_->host_connection == nullptr || !state_->admitted)
      return std::unexpected(TransportError::not_connected());
    recipients.push_back(state_->host_connection);
  } else if (!target) {
    for (const auto& [id, slot] : state_->slots) {
      if (slot.attached != nullptr) recipients.push_back(slot.attached);
    }
  } else {
    const auto found = state_->slots.find(target->value);
    if (found == state_->slots.end() || found->second.attached == nullptr)
      return std::unexpected(TransportError::peer_not_connected(*target));
    recipients.push_back(found->second.attached);
  }
  // Lane 1 is unreliable: without flags ENet may lose a packet but does not deliver it out of
  // order. Every other lane value goes to the reliable channel 0.
  const std::uint8_t channel = lane == 1 ? 1 : 0;
  // One packet serves all recipients. ENet counts the references its queues hold and frees the
  // packet when the last one is gone.
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(), channel == 1 ? 0 : ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr)
    return std::unexpected(TransportError::other("cannot queue a network message: FailedToQueue"));
  std::optional<std::string_view> failure;
  for (ENetPeer* peer : recipients) {
    // ENet reports every refusal as -1; the cause is found by the checks it would make.
    if (peer->state != ENET_PEER_STATE_CONNECTED) {
      failure = "NotConnected";
    } else if (channel >= peer->channelCount) {
      failure = "InvalidChannel";
    } else if (packet->dataLength > state_->host->host->maximumPacketSize) {
      failure = "PacketTooLarge";
    } else if (enet_peer_send(peer, channel, packet) != 0) {
      failure = "FailedToQueue";
    }
    // A broadcast stops at the first failure. Recipients handled before it still get the message,
    // so an error does not mean that nobody did.
    if (failure) break;
  }
  // No queue took the packet, either because the first send failed or because nobody is attached,
  // so it is still owned here. A broadcast to nobody counts as success.
  if (packet->referenceCount == 0) enet_packet_destroy(packet);
  state_->flush();
  if (failure)
    return std::unexpected(
        TransportError::other(fmt::format("cannot queue a network message: {}", *failure)));
  return {};
}

// Services ENet, applies the time limits, flushes, and then appends at most `max_events` events to
// `events`.
std::expected<void, TransportError> EnetTransport::poll(std::vector<TransportEvent>& events,
                                                        std::size_t max_events) {
  State& state = *state_;
  std::optional<TransportError> failure;
  // Must be in place before `enet_host_service`, which calls `note_datagram` from inside. Without
  // it no datagram would be noted and live connections would run into the silence limit.
  const Servicing servicing(state);
  bool drained = false;  // ENet had nothing more: every datagram that waited was read
  // Two bounds: 4096 rounds keep a flood from holding the caller here, and enough queued events
  // for this call stop the reading. Events left from an earlier poll count towards the second
  // bound.
  for (std::size_t i = 0; i < kEventsPerPoll && state.events.size() < max_events; ++i) {
    ENetEvent event{};
    errno = 0;
    const int serviced = enet_host_service(state.host->host, &event, 0);
    if (serviced < 0) {
      // On a UDP socket these errors report that an earlier datagram found no listener. They
      // concern one remote address, so the loop goes on, at the cost of one round.
      if (errno == ECONNRESET || errno == ECONNREFUSED) continue;
      failure = TransportError::other("network receive failed: " +
                                      platform::system_error_text(errno != 0 ? errno : EIO));
      break;
    }
    if (serviced == 0) {
      drained = true;
      break;
    }
    if (state.is_host) {
      switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
          state.host_connect(event.peer, event.data);
          break;
        case ENET_EVENT_TYPE_RECEIVE:
          state.host_receive(event.peer, event.channelID,
                             base::Bytes(event.packet->data, event.packet->dataLength));
          break;
        case ENET_EVENT_TYPE_DISCONNECT:
          state.host_disconnect_event(event.peer, event.data);
          break;
        case ENET_EVENT_TYPE_NONE:
          break;
      }
    } else {
      state.client_event(event);
    }
    // A received packet belongs to the caller of `enet_host_service`. The handlers have copied
    // what they need, and this one place frees it whether or not they accepted the message.
    if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
  }
  // Events gathered before the failure stay in `state.events` and are handed out by a later
  // successful poll.
  if (failure) return std::unexpected(*failure);
  // A poll that stopped at its limit may have left a silent-looking peer's datagrams unread.
  if (drained) state.expire_silent_peers();
  if (state.is_host) {
    state.hello_sweep();
  } else {
    state.handshake_timeout_check();
  }
  state.flush();
  // The time limits above may have added events beyond `max_events`; the surplus waits for the
  // next call.
  const std::size_t count = std::min(max_events, state.events.size());
  for (std::size_t i = 0; i < count; ++i) {
    events.push_back(std::move(state.events.front()));
    state.events.pop_front();
  }
  return {};
}

// On the host, no `peer` ends the whole session and a `peer` removes one participant. On a client,
// only the host or no `peer` has an effect.
void EnetTransport::disconnect(std::optional<PeerId> peer) {
  State& state = *state_;
  if (state.is_host) {
    if (!peer) {
      state.accepting = false;
      state.closed = true;
      for (auto& [id, slot] : state.slots) {
        // Interrupted slots are ended too, before the test for a live connection, so their tokens
        // stop working. No events are queued here, because the caller itself ended the session.
        slot.ended = true;
        if (slot.attached == nullptr) continue;
        state.attached.erase(slot.attached);
        enet_peer_disconnect_later(slot.attached, static_cast<std::uint32_t>(DisconnectCode::SessionClosed));
        slot.attached = nullptr;
      }
    } else if (const auto found = state.slots.find(peer->value); found != state.slots.end()) {
      ParticipantSlot& slot = found->second;
      // Also blocks a resume when the participant is interrupted at the moment. The `Removed`
      // event is queued only if a connection was attached.
      slot.ended = true;
      if (slot.attached != nullptr) {
        state.attached.erase(slot.attached);
        enet_peer_disconnect_later(slot.attached, static_cast<std::uint32_t>(DisconnectCode::Removed));
        slot.attached = nullptr;
        state.events.push_back(
            TransportDisconnected{*peer, DisconnectReason::of(DisconnectReason::Kind::Removed)});
      }
    }
  } else {
    if (peer && *peer != net::kHostPeer) return;
    if (state.host_connection != nullptr) {
      // The code tells the host to end the slot instead of keeping it open for a resume.
      // `host_connection` is cleared at once, so the later ENet event for it is ignored.
      enet_peer_disconnect_later(state.host_connection,
                                 static_cast<std::uint32_t>(DisconnectCode::JoinerLeft));
      state.host_connection = nullptr;
    }
    state.admitted = false;
    state.closed = true;
  }
  state.flush();
}

platform::NativeSocket EnetTransport::native_socket() const noexcept {
  return static_cast<platform::NativeSocket>(state_->host->host->socket);
}

platform::SocketAddress EnetTransport::local_address() const noexcept {
  return state_->local;
}

// Available only while admitted, so a caller that wants to resume after a loss has to fetch the
// token before the connection ends.
std::optional<ResumeToken> EnetTransport::resume_token() const {
  if (state_->is_host || !state_->admitted) return std::nullopt;
  return state_->assigned;
}

void EnetTransport::requeue_front(std::vector<TransportEvent> events) {
  // Pushing in reverse keeps the order: for [a, b] first b and then a goes to the front, giving a,
  // b and then what was queued already.
  for (auto it = events.rbegin(); it != events.rend(); ++it) state_->events.push_front(std::move(*it));
}

namespace {

std::expected<std::unique_ptr<EnetTransport::State>, TransportError> make_state(
    EnetSocket& socket, const net::TransportConfig& config, const platform::MonotonicClock* clock) {
  // Read before the host is moved out below, since an emptied socket has no address to give.
  const std::optional<platform::SocketAddress> local = socket.local_address();
  if (!local) {
    return std::unexpected(
        TransportError::other("cannot read the local UDP address: " + platform::system_error_text(errno)));
  }
  auto state = std::make_unique<EnetTransport::State>();
  // Ownership passes to the state and leaves `socket` empty. From here on destroying the state
  // closes the socket.
  state->host = std::move(EnetSocketAccess::host(socket));
  state->host->host->intercept = &EnetTransport::State::note_datagram;
  state->clock = &clock_or_steady(clock);
  state->config = config;
  state->local = *local;
  return state;
}

}  // namespace

// Builds the host role on a socket that is already open. The checks come before `make_state`,
// which takes the socket's ENet host away.
std::expected<std::unique_ptr<EnetTransport>, TransportError> build_host_transport(
    EnetSocket socket, const net::TransportConfig& config, const platform::MonotonicClock* clock) {
  // The limit counts joiners without the host, so 1 to 7 joiners make 2 to 8 players.
  if (config.joiner_limit < 1 || config.joiner_limit > 7)
    return std::unexpected(TransportError::other("a session holds 2 to 8 players"));
  if (!EnetSocketAccess::host(socket))
    return std::unexpected(TransportError::other("cannot start the ENet host: no socket"));
  // The socket was opened elsewhere with its own peer count, which cannot grow afterwards. For 3
  // joiners it must be at least 2 * 3 + 2 = 8.
  if (EnetSocketAccess::host(socket)->host->peerCount < host_peer_limit(config))
    return std::unexpected(TransportError::other("cannot start the ENet host: too few connection slots"));
  auto state = make_state(socket, config, clock);
  if (!state) return std::unexpected(state.error());
  (*state)->is_host = true;
  return std::unique_ptr<EnetTransport>(new EnetTransport(std::move(*state)));
}

std::expected<std::unique_ptr<EnetTransport>, TransportError> host_on_udp(
    const platform::SocketAddress& local, const net::TransportConfig& config,
    const platform::MonotonicClock* clock) {
  // Tested here as well as in `build_host_transport`, because the limit already determines the
  // size of the ENet host opened next.
  if (config.joiner_limit < 1 || config.joiner_limit > 7)
    return std::unexpected(TransportError::other("a session holds 2 to 8 players"));
  auto socket = EnetSocket::open(local, host_peer_limit(config));
  if (!socket) {
    // The IPv6 message is passed on as it is; other failures gain the address that could not be
    // used.
    if (local.ip.is_v6()) return std::unexpected(socket.error());
    return std::unexpected(TransportError::other(
        fmt::format("cannot host on UDP {}: {}", platform::socket_address_text(local), socket.error().text)));
  }
  return build_host_transport(std::move(*socket), config, clock);
}

std::expected<std::unique_ptr<EnetTransport>, TransportError> connect_enet_client(
    EnetSocket socket, const platform::SocketAddress& host, const std::optional<ResumeToken>& resume,
    const net::TransportConfig& config, const platform::MonotonicClock* clock) {
  if (host.ip.is_v6()) return std::unexpected(ipv6_unsupported());
  if (!EnetSocketAccess::host(socket))
    return std::unexpected(TransportError::other("cannot start the ENet host: no socket"));
  auto made = make_state(socket, config, clock);
  if (!made) return std::unexpected(made.error());
  std::unique_ptr<EnetTransport::State> state = std::move(*made);
  // Taken before the connect request, so the handshake limit covers the whole attempt, including
  // the ENet connect itself.
  state->created = state->now();
  state->resume = resume;
  const ENetAddress address = to_enet(host);
  // The last argument is the data word that `host_connect` compares with its own version. The call
  // only queues the request; `flush` below sends it without waiting for the first poll.
  ENetPeer* peer = enet_host_connect(state->host->host, &address, kChannelCount, kTransportVersion);
  if (peer == nullptr) return std::unexpected(TransportError::other("no free connection slot"));
  set_peer_timeout(peer);
  state->host_connection = peer;
  state->flush();
  return std::unique_ptr<EnetTransport>(new EnetTransport(std::move(state)));
}

std::expected<std::unique_ptr<EnetTransport>, TransportError> connect_direct(
    const platform::SocketAddress& host, const std::optional<ResumeToken>& resume,
    const net::TransportConfig& config, const platform::MonotonicClock* clock) {
  if (host.ip.is_v6()) return std::unexpected(ipv6_unsupported());
  // A host on the loopback address is joined from the loopback address, which keeps the socket off
  // the machine's other interfaces.
  const bool loopback = host.ip.bytes[0] == 127;
  const platform::IpAddress local =
      loopback ? platform::IpAddress::loopback_v4() : platform::IpAddress::unspecified(host.ip.family);
  // Port 0 lets the system choose a free port. A single peer is enough, as a client holds no
  // connection but the one to its host.
  auto socket = EnetSocket::open(platform::SocketAddress{local, 0}, 1);
  if (!socket)
    return std::unexpected(TransportError::other("cannot open a UDP socket: " + socket.error().text));
  return connect_enet_client(std::move(*socket), host, resume, config, clock);
}

}  // namespace zk::enet_transport
