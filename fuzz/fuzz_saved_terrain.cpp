// Saved terrain records: any input is refused with a message or decoded into a terrain that encodes
// and decodes to an equal value. The input is tried as it stands and, so that mutations get past the
// checksum, once more with a fresh digest appended.

#include <algorithm>

#include "fuzz_seeds.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/saved_terrain.h"

using namespace zk::terrain;

namespace {

// Checks one byte string. A refusal ends the check quietly, so the two round-trip checks run just
// for bytes that decode. They compare terrain values and not bytes, so the new encoding may differ
// from the input as long as it decodes to an equal terrain.
void check(std::span<const std::uint8_t> bytes) {
  const auto terrain = decode_saved_terrain(bytes);
  if (!terrain) return;
  const auto encoded = encode_saved_terrain(*terrain);
  ZK_CHECK(encoded.has_value(), "a decoded terrain encodes again");
  const auto again = decode_saved_terrain(*encoded);
  ZK_CHECK(again.has_value() && *again == *terrain, "a decoded terrain survives another round trip");
}

SavedTerrain sample() {
  GeneratedTerrain generated;
  generated.palette = {10, 20, 30, 40, 50, 60};
  generated.colour_plane = IndexedImage{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  // Rows 0 to 599 stay 0. From row 600 down the pixels alternate 1 and 2, starting with 1 because
  // 600 × 1920 is even.
  for (std::size_t i = 600u * 1920u; i < generated.colour_plane->pixels.size(); ++i) {
    generated.colour_plane->pixels[i] = static_cast<std::uint8_t>(1 + i % 2);
  }
  generated.terrain_plane = indexed_to_plane(*generated.colour_plane);
  // One bit a pixel: 1920 × 696 / 8 = 167040 bytes.
  generated.second_plane = OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696};
  // 30 bytes a row give 240 cells, and 87 rows of them make one cell for each 8 × 8 pixels of the
  // 1920 × 696 planes.
  generated.cell_bitmap = OneBitPlane{std::vector<std::uint8_t>(30u * 87u, 0), 240, 87};
  generated.starting_positions = {{10, 20}, {30, 40}};
  TerrainBuildRequest build;
  build.theme = "Data/Level/Forest";
  build.water = "Data/Water/Blue";
  TerrainRequest request;
  request.theme = build.theme;
  request.water = build.water;
  request.shape_seed = 0x0001E240;
  request.roughness_short = 50;
  request.roughness_long = 7;
  auto landscape =
      std::make_shared<const std::vector<std::uint8_t>>(*encode_generated_landscape(generated, build));
  SavedTerrain terrain = *import_lnd_into_request(request, landscape);
  // The text holds the request's own numbers in hex: 0001E240 is shape_seed, 32 is 50 and 07 is 7.
  // Change them together.
  terrain.source_code = *parse_canonical_terrain_code("0001E2403207");
  terrain.landscape_type = 1;
  return terrain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(bytes);
  // The sealed copy is tried just when body and digest together fit the record limit.
  if (size + kSavedTerrainDigestBytes <= kMaxSavedTerrainBytes) {
    std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
    sealed.resize(size + kSavedTerrainDigestBytes);
    // The digest covers the input alone, without the room just added for it at the end of sealed.
    const zk::base::Digest digest = zk::base::sha256(bytes);
    std::copy(digest.begin(), digest.end(), sealed.begin() + static_cast<std::ptrdiff_t>(size));
    check(sealed);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // Seeds are record bodies without their digest: the target seals them itself.
  const SavedTerrain terrain = sample();
  auto full = *encode_saved_terrain(terrain);
  full.resize(full.size() - kSavedTerrainDigestBytes);
  SavedTerrain blank = terrain;
  // The seed and both roughness values change here and in source_code below, so that request and
  // code keep agreeing.
  blank.request.shape_seed = 38;
  blank.request.roughness_short = 10;
  blank.request.roughness_long = 20;
  blank.source_code = TerrainCode{"", 38, RoughnessPair{10, 20}, TerrainCodeKind::OriginalAscii};
  blank.landscape_type.reset();
  auto with_blank = *encode_saved_terrain(blank);
  with_blank.resize(with_blank.size() - kSavedTerrainDigestBytes);
  return {full, with_blank};
}
