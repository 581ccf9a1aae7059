#include "zk/terrain/terrain_identity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "generation_stage_support.h"
#include "terrain_fixtures.h"
#include "zk/terrain/landscape_writer.h"

namespace zk::terrain {
namespace {

const std::vector<std::uint8_t> kLandscape = {'L', 'N', 'D', 1, 2, 3};

GeneratedTerrainIdentity identity_of(const TerrainBuildRequest& request, const ArchiveDigest& digest = {}) {
  return generated_terrain_identity(request.kind, digest, terrain_identity_bytes(request), kLandscape);
}

// The expected digests were computed once, apart from this code, by hashing the message as the
// identity is defined: the tag "zk-generated-terrain-v1" and its zero byte, the version word 1 twice,
// for a thumbnail the word 1 and the chooser's sky and soil colours, the archive digest, the request
// bytes (eight little-endian words, both names with their lengths, the drawing flag and, with a
// drawing, its size and SHA-256) and the landscape bytes.
TEST(GeneratedTerrainIdentity, DigestsTheMessageInItsFixedOrder) {
  ArchiveDigest archive{};
  for (std::size_t i = 0; i < archive.size(); ++i) archive[i] = static_cast<std::uint8_t>(i * 7);
  const auto blank_drawing =
      std::make_shared<const OneBitPlane>(OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696});

  struct Case {
    const char* name;
    std::uint32_t kind;
    bool with_archive;
    bool with_drawing;
    std::string_view identity;
  };
  const Case cases[] = {
      {"complete", 0, true, false, "4085a8b2ad5dba9c16c1bce08595e75a8d5e72caf99d6269e6d16ccea55eb96d"},
      {"thumbnail", 4, false, false, "bd39254f00190f8845012d8ada725bc9cba954033077c0274cb3d8aad4c16815"},
      {"drawing", 1, false, true, "57c8a65f97c3f189d0333729bd0bd13dc76bc5c102f08a4e2584fb5a52103f57"},
  };
  for (const Case& c : cases) {
    TerrainBuildRequest request = fixtures::sample_build_request();
    request.kind = c.kind;
    if (c.with_drawing) request.drawing = blank_drawing;
    const GeneratedTerrainIdentity identity =
        identity_of(request, c.with_archive ? archive : ArchiveDigest{});
    EXPECT_EQ(stage_support::hex(identity), c.identity) << c.name;
  }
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
