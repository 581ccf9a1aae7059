// Setup messages from arbitrary bytes: the decoder either refuses an input with one of its sentences
// or returns a Setup whose paths stay inside the game data and which the encoder writes back to
// exactly the same bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/network_lobby/setup_message.h"

using namespace zk::network_lobby;

// The round trip is strict: two different inputs that would encode to the same bytes cannot both
// pass, so the decoder has to refuse any spelling of a Setup other than the one the encoder
// writes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  const auto decoded = decode_setup_message(input);
  if (!decoded) {
    require(!decoded.error().empty());
    return 0;
  }
  require(zk::assets::normalize_asset_path(decoded->landscape_path).has_value());
  require(zk::assets::normalize_asset_path(decoded->sprite_archive_path).has_value());
  // Holds in both directions: the special landscape name without a record fails, and so does a
  // record beside an ordinary landscape path.
  require(decoded->terrain_record.has_value() ==
          (decoded->landscape_path == zk::terrain::kSelectedUserTerrain));
  const auto encoded = encode_setup_message(*decoded);
  require(encoded.has_value());
  // The size comparison must come first, because std::equal gets no end for data and would read
  // encoded->size() bytes from it.
  require(encoded->size() == size && std::equal(encoded->begin(), encoded->end(), data));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  NetworkSetup plain;
  plain.team_settings = {2, 2, 0, 0, 0, 0, 0, 1, 3};
  plain.team_selection = {0, 1, -1, -1, -1, -1};
  plain.seed = 1234;
  plain.seed_present = true;
  plain.landscape_path = "Data/Land/Fixture.lnd";
  plain.sprite_archive_path = "Data\\Gfx\\Gfx.dir";

  NetworkSetup blobs = plain;
  blobs.team_pool = std::vector<std::uint8_t>(412, 0x20);
  blobs.options_file = std::vector<std::uint8_t>{'O', 'P', 'T', 'F', 'I', 'L', 'E'};
  blobs.weapons_file = std::vector<std::uint8_t>{'W', 'E', 'P', 'F', 'I', 'L', 'E'};
  blobs.game_configuration = std::vector<std::uint8_t>(64, 0x47);

  TerrainRecord record;
  record.shape_seed = 0x1E240;
  record.seed_flag = 1;
  record.request_word_1 = 77;
  record.percentage_1 = 60;
  record.percentage_2 = 50;
  record.percentage_3 = 30;
  record.theme_name = "Data/Level/Fixture";
  record.water_name = "Data/Water/Blue";
  // Starts from blobs, so this seed carries the optional files and a terrain record together.
  NetworkSetup generated = blobs;
  // The path changes together with the record, as the target requires the two to agree.
  generated.landscape_path = std::string(zk::terrain::kSelectedUserTerrain);
  generated.terrain_record = record;
  NetworkSetup drawn = plain;
  drawn.landscape_path = std::string(zk::terrain::kSelectedUserTerrain);
  drawn.terrain_record = record;
  // Only this seed has a drawing, filled to exactly kTerrainDrawingBytes, and it builds on plain
  // to stay free of the other blobs.
  drawn.terrain_record->drawing = std::vector<std::uint8_t>(kTerrainDrawingBytes, 0xF0);

  std::vector<std::vector<std::uint8_t>> seeds;
  for (const NetworkSetup& setup : {plain, blobs, generated, drawn}) {
    auto bytes = encode_setup_message(setup);
    // A setup that the encoder refuses adds no seed and raises no failure, so the list can be
    // shorter than four.
    if (bytes) seeds.push_back(std::move(*bytes));
  }
  return seeds;
}
