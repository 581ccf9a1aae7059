// The identity of a generated landscape: a SHA-256 digest over a fixed domain tag, two version
// words, the theme archive's digest, the canonical bytes of the build request and the encoded
// landscape. Equal requests, themes and generators give equal identities on every computer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zk::terrain {

using GeneratedTerrainIdentity = std::array<std::uint8_t, 32>;
using ArchiveDigest = std::array<std::uint8_t, 32>;

// The domain tag; a zero byte follows it in the digested message.
inline constexpr std::string_view kGeneratedTerrainDomain = "zk-generated-terrain-v1";
inline constexpr std::uint32_t kGeneratedTerrainIdentityVersion = 1;

// `request_bytes` are those of `terrain_identity_bytes` (landscape_writer.h); `archive_digest` is 32
// zero bytes for the shape-only kinds; `landscape_bytes` the encoded LND container or one-bit IMG.
[[nodiscard]] GeneratedTerrainIdentity generated_terrain_identity(
    std::uint32_t kind, const ArchiveDigest& archive_digest, std::vector<std::uint8_t> request_bytes,
    std::span<const std::uint8_t> landscape_bytes);

}  // namespace zk::terrain
