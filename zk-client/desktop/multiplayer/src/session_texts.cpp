// The session texts and small session operations.
#include "zk/multiplayer/session_texts.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/base/secure_random.h"
#include "zk/network_lobby/setup_message.h"

namespace zk::multiplayer {

std::string disconnect_reason_text(const net::DisconnectReason& reason) {
  switch (reason.kind) {
    case net::DisconnectReason::Kind::Closed:
      return "the other player left";
    case net::DisconnectReason::Kind::Lost:
      return "the connection timed out";
    case net::DisconnectReason::Kind::Removed:
      return "you left the session";
    case net::DisconnectReason::Kind::Text:
      // The text kind leaves the switch for the shared return below, the only sentence that
      // carries the reason's own text.
      break;
  }
  return fmt::format("the connection was refused: {}", reason.text);
}

net::NetworkError lobby_protocol_error(const net::SessionError& error) {
  return net::NetworkError::of_message(error.message());
}

// Either the whole id is filled from the random source or the caller gets that source's error; a
// partly filled id is never returned.
std::expected<InstanceId, base::TextError> random_instance_id() {
  InstanceId id{};
  if (auto filled = base::secure_random_bytes(id); !filled) return std::unexpected(filled.error());
  return id;
}

// Hashes the encoded message and not the struct, so the digest stands for exactly the bytes the
// encoder produces. A setup that cannot be encoded has no digest, only the encoder's error.
std::expected<base::Digest, std::string> setup_digest(const network_lobby::NetworkSetup& setup) {
  auto bytes = network_lobby::encode_setup_message(setup);
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  return base::sha256(*bytes);
}

// Removes each entry with this id; an unknown id leaves the list as it was.
void forget_pending_peer(std::vector<network_host::LobbyPeer>& pending, net::PeerId peer) {
  std::erase_if(pending, [&](const network_host::LobbyPeer& entry) { return entry.id == peer; });
}

}  // namespace zk::multiplayer
