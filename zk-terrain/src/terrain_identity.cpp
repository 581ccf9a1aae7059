// The generated-terrain identity: one SHA-256 over the domain tag, the version words, the chooser
// colours of a thumbnail, the theme archive digest, the request bytes and the landscape bytes.
#include "zk/terrain/terrain_identity.h"

#include "sha256.h"
#include "zk/terrain/outline.h"

namespace zk::terrain {
namespace {

// A thumbnail's identity also covers the two chooser colours it is shown in (sky, then soil, as
// red, green, blue and alpha), after a leading word 1.
constexpr std::array<std::uint8_t, 12> kThumbnailColours = {0x01, 0x00, 0x00, 0x00, 0x00, 0xA0,
                                                            0xFF, 0xFF, 0x66, 0x3C, 0x00, 0xFF};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

GeneratedTerrainIdentity generated_terrain_identity(std::uint32_t kind, const ArchiveDigest& archive_digest,
                                                    std::vector<std::uint8_t> request_bytes,
                                                    std::span<const std::uint8_t> landscape_bytes) {
  // The digest helper is one-shot, so the message is laid out in one buffer in its fixed order.
  std::vector<std::uint8_t> message;
  message.reserve(kGeneratedTerrainDomain.size() + 1 + 8 + kThumbnailColours.size() + archive_digest.size() +
                  request_bytes.size() + landscape_bytes.size());
  message.insert(message.end(), kGeneratedTerrainDomain.begin(), kGeneratedTerrainDomain.end());
  message.push_back(0);
  put_u32(message, kGeneratedTerrainIdentityVersion);
  put_u32(message, kGeneratedTerrainIdentityVersion);
  if (kind == kThumbnailBuildKind)
    message.insert(message.end(), kThumbnailColours.begin(), kThumbnailColours.end());
  message.insert(message.end(), archive_digest.begin(), archive_digest.end());
  message.insert(message.end(), request_bytes.begin(), request_bytes.end());
  request_bytes.clear();
  request_bytes.shrink_to_fit();
  message.insert(message.end(), landscape_bytes.begin(), landscape_bytes.end());
  return sha256(message);
}

}  // namespace zk::terrain
