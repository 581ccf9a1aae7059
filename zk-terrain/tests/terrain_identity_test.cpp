#include "zk/terrain/terrain_identity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "terrain_fixtures.h"
#include "zk/base/sha256.h"
#include "zk/terrain/landscape_writer.h"

namespace zk::terrain {
namespace {

const std::vector<std::uint8_t> kLandscape = {'L', 'N', 'D', 1, 2, 3};

GeneratedTerrainIdentity identity_of(const TerrainBuildRequest& request, const ArchiveDigest& digest = {}) {
  return generated_terrain_identity(request.kind, digest, terrain_identity_bytes(request), kLandscape);
}

TEST(GeneratedTerrainIdentity, DigestsTheMessageInItsFixedOrder) {
  TerrainBuildRequest request = fixtures::sample_build_request();
  ArchiveDigest archive{};
  for (std::size_t i = 0; i < archive.size(); ++i) archive[i] = static_cast<std::uint8_t>(i * 7);

  std::vector<std::uint8_t> message;
  message.reserve(512);
  constexpr std::string_view kTag = "zk-generated-terrain-v1";
  message.insert(message.end(), kTag.begin(), kTag.end());
  message.insert(message.end(), {0, 1, 0, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(message.size(), 32u);
  message.insert(message.end(), archive.begin(), archive.end());
  const std::vector<std::uint8_t> request_bytes = terrain_identity_bytes(request);
  message.insert(message.end(), request_bytes.begin(), request_bytes.end());
  message.insert(message.end(), kLandscape.begin(), kLandscape.end());
  EXPECT_EQ(identity_of(request, archive), zk::base::sha256(message));

  // A thumbnail also digests the word 1 and the two chooser colours after the version words.
  request.kind = 4;
  std::vector<std::uint8_t> thumbnail;
  thumbnail.reserve(512);
  thumbnail.insert(thumbnail.end(), message.begin(), message.begin() + 32);
  thumbnail.insert(thumbnail.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xFF, 0xFF, 0x66, 0x3C, 0x00, 0xFF});
  thumbnail.insert(thumbnail.end(), 32, 0);
  const std::vector<std::uint8_t> thumbnail_request = terrain_identity_bytes(request);
  thumbnail.insert(thumbnail.end(), thumbnail_request.begin(), thumbnail_request.end());
  thumbnail.insert(thumbnail.end(), kLandscape.begin(), kLandscape.end());
  EXPECT_EQ(identity_of(request), zk::base::sha256(thumbnail));
}

TEST(GeneratedTerrainIdentity, EveryInputCounts) {
  const TerrainBuildRequest base = fixtures::sample_build_request();
  const GeneratedTerrainIdentity reference = identity_of(base);
  EXPECT_EQ(identity_of(base), reference);

  TerrainBuildRequest other_water = base;
  other_water.water = "Data/Water/Red";
  EXPECT_NE(identity_of(other_water), reference);

  TerrainBuildRequest shape = base;
  shape.kind = 2;
  TerrainBuildRequest thumbnail = base;
  thumbnail.kind = 4;
  EXPECT_NE(identity_of(shape), identity_of(thumbnail));

  ArchiveDigest archive{};
  archive[31] = 1;
  EXPECT_NE(identity_of(base, archive), reference);
  EXPECT_NE(
      generated_terrain_identity(base.kind, {}, terrain_identity_bytes(base), std::span(kLandscape).first(5)),
      reference);

  // Two drawings of one size with different pixels give different identities.
  TerrainBuildRequest drawn = base;
  drawn.kind = 1;
  auto drawing = std::make_shared<OneBitPlane>(OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696});
  drawn.drawing = drawing;
  const GeneratedTerrainIdentity blank = identity_of(drawn);
  auto marked = std::make_shared<OneBitPlane>(*drawing);
  marked->bytes[1000] = 1;
  drawn.drawing = marked;
  EXPECT_NE(identity_of(drawn), blank);
  drawn.drawing = nullptr;
  EXPECT_NE(identity_of(drawn), blank);
}

}  // namespace
}  // namespace zk::terrain
