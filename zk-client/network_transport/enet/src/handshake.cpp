// The hello and accept messages and the disconnect sentences.
#include "zk/enet_transport/handshake.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zk::enet_transport {
namespace {

// Writes and reads the two fixed-size messages of the admission handshake and turns disconnect
// codes into sentences. Each message starts with a four-byte magic and a little-endian version, so
// each reader can turn away foreign or incompatible data before it looks at the rest. The writers
// and readers share their byte offsets only by convention, so a change to one must be made in the
// other.
constexpr std::array<std::uint8_t, 4> kHelloMagic{'Z', 'K', 'H', 'I'};
constexpr std::array<std::uint8_t, 4> kAcceptMagic{'Z', 'K', 'O', 'K'};

// The order is fixed by the codes: entry 0 belongs to 101 and entry 6 to 107. Code 103, for
// example, gives entry 2, the failed reconnection.
constexpr std::array<std::string_view, 7> kSentences{
    "the host runs an incompatible game version",
    "the session is full",
    "the reconnection does not match an interrupted player",
    "the host is not accepting players",
    "the connection did not identify itself in time",
    "a network message exceeded the size limit",
    "too many network messages were sent",
};

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  // Lowest byte first, so 0x01020304 is stored as 04 03 02 01.
  for (std::size_t i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Precondition: at least four bytes. Both readers test the exact size first and rely on `||` to
// skip this call otherwise.
bool has_magic(base::Bytes bytes, const std::array<std::uint8_t, 4>& magic) {
  return std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

std::optional<std::string_view> disconnect_code_sentence(std::uint32_t code) noexcept {
  if (code < 101 || code > 107) return std::nullopt;
  return kSentences[code - 101];
}

std::vector<std::uint8_t> write_transport_hello(const std::optional<ResumeToken>& resume) {
  std::vector<std::uint8_t> out(kHandshakeMessageBytes, 0);
  std::copy(kHelloMagic.begin(), kHelloMagic.end(), out.begin());
  put_u16(out, 4, kTransportVersion);
  if (resume) {
    // Byte 6 says whether a resume follows, with the id at 7 to 10 and the token from 11. Without
    // one, all of that stays zero, as the reader demands.
    out[6] = 1;
    put_u32(out, 7, resume->participant.value);
    std::copy(resume->token.begin(), resume->token.end(), out.begin() + 11);
  }
  return out;
}

std::vector<std::uint8_t> write_transport_accept(net::PeerId participant, const SlotToken& token,
                                                 bool resumed) {
  std::vector<std::uint8_t> out(kHandshakeMessageBytes, 0);
  std::copy(kAcceptMagic.begin(), kAcceptMagic.end(), out.begin());
  put_u16(out, 4, kTransportVersion);
  // There is no flag before the id here, so the fields lie one byte earlier than in the hello: id
  // at 6 to 9, token at 10 to 25, and the resumed flag at 26.
  put_u32(out, 6, participant.value);
  std::copy(token.begin(), token.end(), out.begin() + 10);
  out[26] = resumed ? 1 : 0;
  return out;
}

std::expected<TransportHello, DisconnectCode> read_transport_hello(base::Bytes bytes) {
  if (bytes.size() != kHandshakeMessageBytes || !has_magic(bytes, kHelloMagic))
    return std::unexpected(DisconnectCode::NotIdentified);
  if (base::read_u16_le(bytes, 4) != kTransportVersion)
    return std::unexpected(DisconnectCode::IncompatibleVersion);
  if (bytes[6] == 1) {
    ResumeToken resume;
    resume.participant = net::PeerId{base::read_u32_le(bytes, 7)};
    std::copy(bytes.begin() + 11, bytes.end(), resume.token.begin());
    return TransportHello{resume};
  }
  if (bytes[6] == 0) {
    // A hello without a resume has exactly one valid form. Stray bytes after the flag are refused,
    // not ignored.
    if (std::any_of(bytes.begin() + 7, bytes.end(), [](std::uint8_t b) { return b != 0; }))
      return std::unexpected(DisconnectCode::NotIdentified);
    return TransportHello{};
  }
  return std::unexpected(DisconnectCode::NotIdentified);
}

std::optional<TransportAccept> read_transport_accept(base::Bytes bytes) {
  if (bytes.size() != kHandshakeMessageBytes || !has_magic(bytes, kAcceptMagic)) return std::nullopt;
  if (base::read_u16_le(bytes, 4) != kTransportVersion) return std::nullopt;
  if (bytes[26] > 1) return std::nullopt;
  TransportAccept accept;
  accept.participant = net::PeerId{base::read_u32_le(bytes, 6)};
  // The host numbers its participants from 2, so a lower id cannot come from a valid accept.
  if (accept.participant.value < 2) return std::nullopt;
  std::copy(bytes.begin() + 10, bytes.begin() + 26, accept.token.begin());
  accept.resumed = bytes[26] == 1;
  return accept;
}

}  // namespace zk::enet_transport
