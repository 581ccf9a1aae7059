// The session protocol's digest: the 32 bytes of a SHA-256 output, carried raw in every record that
// compares two machines' rules, configuration or state.
#pragma once

#include <array>
#include <cstdint>

namespace zk::net {

struct DigestRecord {
  std::array<std::uint8_t, 32> bytes{};
  friend bool operator==(const DigestRecord&, const DigestRecord&) = default;
};

[[nodiscard]] constexpr DigestRecord digest_record(const std::array<std::uint8_t, 32>& digest) noexcept {
  return DigestRecord{digest};
}

}  // namespace zk::net
