// Named terrain library files: any input is refused with a message or decoded into at most 64
// entries with valid, distinct names in sorted order, each holding a terrain-v1 record its reader
// takes; what decodes encodes again and decodes to the same entries. The input is tried as it stands
// and once more with a fresh digest appended, so that mutations reach the entry reader.

#include <algorithm>

#include "fuzz_seeds.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_library.h"

using namespace zk::terrain;

namespace {

void check(std::span<const std::uint8_t> bytes) {
  const auto entries = decode_terrain_library(bytes);
  if (!entries) return;
  ZK_CHECK(entries->size() <= kMaxLibraryTerrains, "a library holds at most 64 terrains");
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const LibraryEntry& entry = (*entries)[i];
    ZK_CHECK(is_valid_library_name(entry.name), "every name keeps the name rule");
    ZK_CHECK(entry.record != nullptr && decode_saved_terrain(*entry.record).has_value(),
             "every entry holds a record its reader takes");
    for (std::size_t j = 0; j < i; ++j)
      ZK_CHECK(library_lacks_name((*entries)[j].name, entry.name), "no two names are the same");
  }
  const auto encoded = encode_terrain_library(*entries);
  ZK_CHECK(encoded.has_value(), "a decoded library encodes again");
  const auto again = decode_terrain_library(*encoded);
  ZK_CHECK(again.has_value() && again->size() == entries->size(), "a decoded library survives a round trip");
  for (std::size_t i = 0; i < entries->size(); ++i) {
    ZK_CHECK((*again)[i].name == (*entries)[i].name && *(*again)[i].record == *(*entries)[i].record,
             "the round trip keeps every entry in its place");
  }
}

// A terrain-v1 record of a small generated landscape, its decoration seed `seed`.
std::vector<std::uint8_t> sample_record(std::uint32_t seed) {
  GeneratedTerrain generated;
  generated.palette = {10, 20, 30, 40, 50, 60};
  generated.colour_plane = IndexedImage{std::vector<std::uint8_t>(1920u * 696u, 0), 1920, 696};
  for (std::size_t i = 600u * 1920u; i < generated.colour_plane->pixels.size(); ++i)
    generated.colour_plane->pixels[i] = static_cast<std::uint8_t>(1 + i % 2);
  generated.terrain_plane = indexed_to_plane(*generated.colour_plane);
  generated.second_plane = OneBitPlane{std::vector<std::uint8_t>(167040, 0), 1920, 696};
  generated.cell_bitmap = OneBitPlane{std::vector<std::uint8_t>(30u * 87u, 0), 240, 87};
  generated.starting_positions = {{10, 20}, {30, 40}};
  TerrainBuildRequest build;
  build.theme = "Data/Level/Forest";
  build.water = "Data/Water/Blue";
  build.decoration_seed = seed;
  TerrainRequest request;
  request.theme = build.theme;
  request.water = build.water;
  request.decoration_seed = seed;
  const auto landscape =
      std::make_shared<const std::vector<std::uint8_t>>(*encode_generated_landscape(generated, build));
  return *encode_saved_terrain(*import_lnd_into_request(request, landscape));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(bytes);
  if (size + 32 <= kMaxTerrainLibraryBytes) {
    std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
    sealed.resize(size + 32);
    const zk::base::Digest digest = zk::base::sha256(bytes);
    std::copy(digest.begin(), digest.end(), sealed.begin() + static_cast<std::ptrdiff_t>(size));
    check(sealed);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  // Bodies without their digest: the target seals them itself.
  auto empty = *encode_terrain_library({});
  const std::vector<LibraryEntry> two{
      {"Hill", std::make_shared<const std::vector<std::uint8_t>>(sample_record(1))},
      {"Island 2", std::make_shared<const std::vector<std::uint8_t>>(sample_record(2))}};
  auto library = *encode_terrain_library(two);
  empty.resize(empty.size() - 32);
  library.resize(library.size() - 32);
  return {empty, library};
}
