/*
 * Opens a host and its joiners in one thread by polling both ends of every connection until the
 * host admits it. Joiners are handled strictly one at a time: link, connection, admission, then
 * storage, so a joiner's index gives its peer id, link and token. The host's transport goes in
 * front only after the last admission. Reconnecting reuses the stored link and token, so it goes
 * through the same faulty path as the first connection.
 */
#include "zk/session_testkit/enet_loopback.h"

#include <optional>
#include <thread>
#include <variant>

#include "zk/session_testkit/session_rig.h"

namespace zk::session_testkit {
namespace {

// Port 0 lets the system choose, for the host as well as for each joiner's socket.
const platform::SocketAddress kLoopbackAny{platform::IpAddress::loopback_v4(), 0};

std::expected<std::unique_ptr<enet_transport::EnetTransport>, std::string> connect_through(
    const net_testkit::UdpFaultLink& link, const std::optional<enet_transport::ResumeToken>& resume,
    const net::TransportConfig& config) {
  auto socket = enet_transport::EnetSocket::open(kLoopbackAny, 1);
  if (!socket) return std::unexpected(socket.error().message());
  // The joiner connects to the link's address and not to the host's, which puts its traffic under
  // the link's faults.
  auto joiner = enet_transport::connect_enet_client(std::move(*socket), link.address(), resume, config);
  if (!joiner) return std::unexpected(joiner.error().message());
  return std::move(*joiner);
}

}  // namespace

// The admission limit stays above the handshake's 30 s so that a handshake that times out can end
// the transport first, and open then reports that reason and not just that time ran out.
EnetLoopbackSettings with_loaded_machine_limits(EnetLoopbackSettings settings) {
  settings.config.hello_timeout = std::chrono::seconds(30);
  settings.config.handshake_timeout = std::chrono::seconds(30);
  settings.admission_limit = std::chrono::seconds(40);
  return settings;
}

std::expected<std::unique_ptr<EnetLoopback>, std::string> EnetLoopback::open(
    std::size_t joiners, const EnetLoopbackSettings& settings) {
  // The constructor is private, which std::make_unique cannot reach.
  std::unique_ptr<EnetLoopback> loopback(new EnetLoopback);
  loopback->settings_ = settings;
  auto host = enet_transport::host_on_udp(kLoopbackAny, settings.config);
  if (!host) return std::unexpected(host.error().message());
  // The host was bound to port 0, so its real port has to be read back before any link can aim at
  // it.
  const platform::SocketAddress target{platform::IpAddress::loopback_v4(), (*host)->local_address().port};
  std::vector<net::TransportEvent> host_events;
  std::vector<net::TransportEvent> joiner_events;
  for (std::size_t i = 0; i < joiners; ++i) {
    net_testkit::UdpFaultSettings faults = settings.faults;
    // A seed of 7 gives the links 7, 8 and 9, so each has its own sequence of faults and a run can
    // be repeated.
    faults.seed += i;
    auto link = net_testkit::UdpFaultLink::start(target, faults);
    if (!link) return std::unexpected(std::move(link.error()));
    auto joiner = connect_through(**link, std::nullopt, settings.config);
    if (!joiner) return std::unexpected(std::move(joiner.error()));
    // Admitted when the joiner knows its id and the host has seen it arrive.
    const net::PeerId expected{static_cast<std::uint32_t>(i + 2)};
    bool host_saw = false;
    std::optional<std::string> turned_away;  // the joiner's transport ended before its admission
    // The limit starts anew for each joiner; opening three may take up to three times as long.
    const auto deadline = std::chrono::steady_clock::now() + settings.admission_limit;
    while (!(host_saw && (*joiner)->local_peer()) && !turned_away &&
           std::chrono::steady_clock::now() < deadline) {
      if (auto polled = (*host)->poll(host_events); !polled) return std::unexpected(polled.error().message());
      if (auto polled = (*joiner)->poll(joiner_events); !polled)
        return std::unexpected(polled.error().message());
      // The joiners admitted before keep being serviced: one left unanswered for the seconds of the
      // later admissions would teach the host a round trip that long, and every retransmission's wait
      // with it.
      for (std::size_t earlier = 0; earlier < loopback->transports_.size(); ++earlier) {
        // During this loop transports_ holds joiners only, so the index here is the joiner's
        // number in the message below. Their events other than a disconnect are dropped.
        std::vector<net::TransportEvent> earlier_events;
        if (auto polled = loopback->transports_[earlier]->poll(earlier_events); !polled)
          return std::unexpected(polled.error().message());
        for (const net::TransportEvent& event : earlier_events)
          if (const auto* gone = std::get_if<net::TransportDisconnected>(&event))
            return std::unexpected("joiner " + std::to_string(earlier) + " was lost while joiner " +
                                   std::to_string(i) + " was admitted: " + connection_end_text(gone->reason));
      }
      // The event lists are emptied every round, so host_saw has to stay true once set: the joiner
      // may learn its id in a later round.
      for (const net::TransportEvent& event : host_events)
        if (const auto* connected = std::get_if<net::TransportConnected>(&event))
          host_saw = host_saw || connected->peer == expected;
      for (const net::TransportEvent& event : joiner_events)
        if (const auto* gone = std::get_if<net::TransportDisconnected>(&event))
          turned_away = connection_end_text(gone->reason);
      host_events.clear();
      joiner_events.clear();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (turned_away)
      return std::unexpected("joiner " + std::to_string(i) + " was not admitted: " + *turned_away);
    // The token is checked here because it is dereferenced just below. Joiner 0 must be peer 2,
    // joiner 1 peer 3, and so on.
    if (!host_saw || (*joiner)->local_peer() != expected || !(*joiner)->resume_token())
      return std::unexpected("joiner " + std::to_string(i) + " was not admitted in time");
    loopback->tokens_.push_back(*(*joiner)->resume_token());
    loopback->links_.push_back(std::move(*link));
    loopback->transports_.push_back(std::move(*joiner));
  }
  // From here on joiner i's transport is at index i + 1, while its link and token stay at i.
  loopback->transports_.insert(loopback->transports_.begin(), std::move(*host));
  return loopback;
}

// The links stay owned by this object, so it must outlive the transports taken from it. A second
// call returns an empty vector.
std::vector<std::unique_ptr<net::Transport>> EnetLoopback::take_transports() {
  return std::move(transports_);
}

// Returns without waiting for admission, so the caller has to poll both this transport and the
// host. A joiner index out of range throws from at().
std::expected<std::unique_ptr<net::Transport>, std::string> EnetLoopback::reconnect(std::size_t joiner) {
  auto connected = connect_through(link(joiner), token(joiner), settings_.config);
  if (!connected) return std::unexpected(std::move(connected.error()));
  return std::unique_ptr<net::Transport>(std::move(*connected));
}

}  // namespace zk::session_testkit
