// The transport's own handshake over a fresh connection: the joiner names itself with a hello
// ("ZKHI"), the host answers with an accept ("ZKOK") that gives the joiner its participant id and
// the slot's 16-byte token, and either side ends a connection with a 32-bit code that tells the
// other why. Both messages are exactly 27 bytes, little-endian, on the handshake channel.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/net/session_error.h"

namespace zk::enet_transport {

// The connect data of every connection request and the version of both messages.
inline constexpr std::uint32_t kTransportVersion = 11;
inline constexpr std::size_t kHandshakeMessageBytes = 27;
// Channels: lane 0 reliable, lane 1 unreliable sequenced, 2 the handshake.
inline constexpr std::uint8_t kChannelCount = 3;
inline constexpr std::uint8_t kHandshakeChannel = 2;

using SlotToken = std::array<std::uint8_t, 16>;

// What a joiner keeps from its accept to claim the same slot again.
struct ResumeToken {
  SlotToken token{};
  net::PeerId participant;
  friend bool operator==(const ResumeToken&, const ResumeToken&) = default;
};

// The 32-bit data of a disconnect.
enum class DisconnectCode : std::uint32_t {
  JoinerLeft = 1,
  SessionClosed = 3,
  Removed = 4,
  IncompatibleVersion = 101,
  SessionFull = 102,
  NoResumableSlot = 103,
  NotAccepting = 104,
  NotIdentified = 105,
  MessageTooLarge = 106,
  TooManyMessages = 107,
};

// The joiner's sentence for codes 101 to 107; nothing for any other code.
[[nodiscard]] std::optional<std::string_view> disconnect_code_sentence(std::uint32_t code) noexcept;

[[nodiscard]] std::vector<std::uint8_t> write_transport_hello(const std::optional<ResumeToken>& resume);
[[nodiscard]] std::vector<std::uint8_t> write_transport_accept(net::PeerId participant,
                                                               const SlotToken& token, bool resumed);

// A hello that passed the host's checks of its own bytes: fresh, or claiming a slot.
struct TransportHello {
  std::optional<ResumeToken> resume;
};

// The host's check of a received hello's bytes, the first failure deciding: a wrong length or magic,
// a fresh hello with anything but zeros in bytes 7 to 26, or an unknown has_token byte give 105; a
// version other than 11 gives 101. Whether a claimed slot is resumable is the host's next check.
[[nodiscard]] std::expected<TransportHello, DisconnectCode> read_transport_hello(base::Bytes bytes);

struct TransportAccept {
  net::PeerId participant;
  SlotToken token{};
  bool resumed = false;
};

// The joiner's check of a received accept: length 27, magic, version 11, resumed 0 or 1 and a
// participant id of 2 or more. Anything else is nothing (ignored without a reply).
[[nodiscard]] std::optional<TransportAccept> read_transport_accept(base::Bytes bytes);

}  // namespace zk::enet_transport
