// The generated-terrain identity: one SHA-256 over the domain tag, the version words, the chooser
// colours of a thumbnail, the theme archive digest, the request bytes and the landscape bytes.
#include "zk/terrain/terrain_identity.h"

#include "zk/base/byte_text.h"
#include "zk/base/sha256.h"
#include "zk/terrain/outline.h"

namespace zk::terrain {
namespace {

// A thumbnail's identity also covers the two chooser colours it is shown in (sky, then soil, as
// red, green, blue and alpha), after a leading word 1.
constexpr std::array<std::uint8_t, 12> kThumbnailColours = {0x01, 0x00, 0x00, 0x00, 0x00, 0xA0,
                                                            0xFF, 0xFF, 0x66, 0x3C, 0x00, 0xFF};

}  // namespace

GeneratedTerrainIdentity generated_terrain_identity(std::uint32_t kind, const ArchiveDigest& archive_digest,
                                                    std::vector<std::uint8_t> request_bytes,
                                                    std::span<const std::uint8_t> landscape_bytes) {
  // Each part is digested where it lies; the landscape alone is over a megabyte, and copying it
  // first would double the work of the build's last step.
  zk::base::Sha256 digest;
  digest.update(base::text_bytes(kGeneratedTerrainDomain));
  // The zero byte that ends the tag, then the version word twice, little-endian.
  std::array<std::uint8_t, 9> tag_end_and_versions{};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto byte = static_cast<std::uint8_t>(kGeneratedTerrainIdentityVersion >> (8 * i));
    tag_end_and_versions[1 + i] = byte;
    tag_end_and_versions[5 + i] = byte;
  }
  digest.update(tag_end_and_versions);
  if (kind == kThumbnailBuildKind) digest.update(kThumbnailColours);
  digest.update(archive_digest);
  digest.update(request_bytes);
  digest.update(landscape_bytes);
  return digest.finish();
}

}  // namespace zk::terrain
