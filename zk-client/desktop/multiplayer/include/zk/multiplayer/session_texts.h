// The small operations the multiplayer tick and the session handling share: the texts of a closed
// connection and of a session error, the fresh 16-byte identity, the digest of a Setup and the
// removal of a pending peer.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/base/text_error.h"
#include "zk/net/network_error.h"
#include "zk/net/session_error.h"
#include "zk/net/transport.h"
#include "zk/network_host/host_lobby.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::multiplayer {

using InstanceId = std::array<std::uint8_t, 16>;

// "the other player left", "the connection timed out", "you left the session" or "the connection
// was refused: {text}".
[[nodiscard]] std::string disconnect_reason_text(const net::DisconnectReason& reason);

// A session error as a network error whose text is the error's sentence, ": " and its debug form.
[[nodiscard]] net::NetworkError lobby_protocol_error(const net::SessionError& error);

// 16 bytes from the system's cryptographic random source: the hosted game's identity, the
// local-network presence id and the host's per-peer salt of the password proof, which no one may
// guess. A source that cannot deliver is its sentence, never a guessable value.
[[nodiscard]] std::expected<InstanceId, base::TextError> random_instance_id();

// The SHA-256 of the Setup's shared encoding, or why it cannot be encoded.
[[nodiscard]] std::expected<base::Digest, std::string> setup_digest(const network_lobby::NetworkSetup& setup);

// Every pending entry of the peer goes; the others keep their order.
void forget_pending_peer(std::vector<network_host::LobbyPeer>& pending, net::PeerId peer);

}  // namespace zk::multiplayer
