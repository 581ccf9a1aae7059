// The receive pump of a network session: the one place where a session takes in what the network
// delivered. Each call first collects the answer of a finished recovery worker, then drains the
// session queue of the shared transport and handles every event in order: connection changes,
// the lobby's `Leave`, and session frames, which it applies to the lockstep state and answers with
// frames of its own; the host finally removes members that stayed away too long. Everything the pages
// have to show is left on the session's events.
//
// A failure while handling an event is returned at once; the effects of the events before it stay,
// and the events after it (which came over a reliable transport and never come again) are kept in
// order for the next call.
#pragma once

#include <chrono>
#include <expected>
#include <string_view>

#include "zk/net/network_error.h"
#include "zk/network_session/network_session.h"
#include "zk/platform/clock.h"

namespace zk::session_protocol {

inline constexpr std::string_view kVictoriesDifferText =
    "The host's offer does not match the lobby's Victories Required.";
inline constexpr std::string_view kNoPreparedMatchText = "The match was not prepared for the session.";
// A member whose connection dropped during the match, or that diverged and never proved its
// rebuilt state, is removed after this long.
inline constexpr std::chrono::seconds kDepartedLimit{120};
// The most events kept for the next call; beyond them the transport keeps its own until then.
inline constexpr std::size_t kMaxUnhandledEvents = net::kTransportQueueLimit;

[[nodiscard]] std::expected<void, net::NetworkError> pump_network_transport(
    network_session::NetworkSession& session, const platform::MonotonicClock& clock);

}  // namespace zk::session_protocol
