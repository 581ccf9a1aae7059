// SHA-256 digests for the terrain library's checksums and identities, through OpenSSL's one-shot and
// incremental interfaces.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zk::terrain {

using Digest = std::array<std::uint8_t, 32>;

[[nodiscard]] Digest sha256(std::span<const std::uint8_t> bytes);

}  // namespace zk::terrain
