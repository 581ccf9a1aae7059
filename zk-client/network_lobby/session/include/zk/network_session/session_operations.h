// The operations on a network session that the receive pump, the network match and the multiplayer
// pages share: putting a session frame on the wire, concluding the session, leaving the game,
// refusing a connection, the host's controls, removal of a member, catch-ups for peers that must
// rebuild their match, the host's routing of match chat, the host's distribution of ready ticks with
// pacing, and the wait for every participant's acknowledgement once the match is over.
//
// Every frame goes out on lane 0. "To all" is every connected peer on the host and the host on a
// member. Failures to send that nothing depends on (pacing, refusals, leaving, the end's progress,
// chat deliveries) are ignored; everywhere else the first failure is returned and the effects made
// before it stay.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/net/network_error.h"
#include "zk/net/session_frame.h"
#include "zk/network_session/lockstep_core.h"
#include "zk/network_session/network_session.h"
#include "zk/network_transport/transport_cell.h"

namespace zk::network_session {

inline constexpr std::uint8_t kFrameLane = 0;

// A core's failure as the session's operations return it: a session refusal as a protocol error
// with its text, a sentence unchanged.
[[nodiscard]] net::NetworkError network_error_of(const LockstepError& error);
[[nodiscard]] net::NetworkError network_error_of(const net::SessionError& error);

// Encodes the frame and sends it on lane 0, to one peer or to all.
[[nodiscard]] std::expected<void, net::NetworkError> send_session_message(
    network_transport::SessionEndpoint& endpoint, std::optional<net::PeerId> target,
    const net::SessionMessage& message);

// A Pacing frame with the retained configuration's session to that peer alone; nothing without a
// retained configuration. Failures are ignored.
void send_pacing(NetworkSession& session, net::PeerId peer, std::uint8_t byte);

// Concludes the session with an end reason (0..5), keeping its core when it holds one, and queues
// `SessionEnded`; the same reason again changes nothing. Reason 1 finishes a lobby or running state
// as well; reason 3 with a retained configuration starts the end wait and announces this machine's
// `Progress`.
void end_session(NetworkSession& session, std::uint8_t reason);

// `Starting` becomes `Running` with the same core; `MatchStarted` is queued in every stage.
void enter_running(NetworkSession& session);

// Leaves the game: the host ends the running match for everyone and concludes with reason 0, a
// member tells the host it leaves; both then close the whole transport.
void leave_session(NetworkSession& session);

// Tells the peer the match has started without it and disconnects it.
void refuse_peer(network_transport::SessionEndpoint& endpoint, net::PeerId peer);

// The host's control during the match: applied to its own state, then sent to all. Outside
// `Running` nothing happens.
[[nodiscard]] std::expected<void, net::NetworkError> record_control(NetworkSession& session,
                                                                    const net::Control::Action& action);

// The host takes over a member's teams for the rest of the match, queues `PeerRemoved` and resumes
// the match once nobody is departed or catching up.
[[nodiscard]] std::expected<void, net::NetworkError> remove_participant(NetworkSession& session,
                                                                        net::PeerId peer);

// The host's catch-up for a peer that is not a member of the game (a watcher): the configuration,
// and while the match runs the recovery record in parts.
[[nodiscard]] std::expected<void, net::NetworkError> send_catch_up_to_peer(NetworkSession& session,
                                                                           net::PeerId peer);
// The host's catch-up for a member during the match: it joins the catching-up list and gets the
// configuration and the recovery record in parts.
[[nodiscard]] std::expected<void, net::NetworkError> send_running_catch_up(NetworkSession& session,
                                                                           net::PeerId peer);

// The host's routing of a chat request from a member (or its own): the host's own line is queued
// as `ChatLine`, every other one sent to its machine. A refused request is dropped.
void host_route_chat(NetworkSession& session, net::PeerId sender, const net::ChatRequest& request);

// What the host's distribution ended with: the peer the next tick waits for, if one was named.
struct TickDistribution {
  std::optional<net::PeerId> waiting_for;
  friend bool operator==(const TickDistribution&, const TickDistribution&) = default;
};
// The host commits, applies and sends every tick that is ready, with the digest reports and pacing
// that follow them; it stops at the first tick that is not ready or when the match is over.
[[nodiscard]] std::expected<TickDistribution, net::NetworkError> host_distribute_ticks(NetworkSession& session);

// One step of the end wait. The peers whose countdown ran out in this step, which are then counted
// as disconnected.
std::vector<net::PeerId> advance_end_wait(EndOfMatchWait& wait, std::vector<net::PeerId>& disconnected_members);

// Appends the id when it is not yet in the list; whether it did.
bool note_peer_tick(std::vector<net::PeerId>& list, net::PeerId peer);

// Whether the participant plays at least one human team of the configuration.
[[nodiscard]] bool controls_human_team(const net::SessionConfig& config, net::PeerId peer) noexcept;

}  // namespace zk::network_session
