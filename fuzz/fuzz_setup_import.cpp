// The setup import on arbitrary bytes: an import holds the block unchanged, its seed and two paths
// that the path rules accept; a refusal has its sentence.
#include <algorithm>
#include <cstring>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/bytes.h"
#include "zk/setup_import/setup_import.h"
#include "zk/testkit/game_writer.h"

// Gives the raw input to the importer and checks an accepted result against the same bytes, so the
// importer's own account of what it read is not relied on. A refusal ends the run early. The seeds
// begin from a written game block, which puts mutations close to input the importer can get far
// into.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::setup_import;
  const zk::base::Bytes bytes(data, size);
  auto imported = import_game_configuration(bytes);
  if (!imported) {
    require(!display_setup_import_error(imported.error()).empty());
    return 0;
  }
  require(size == zk::formats::kGameBlockBytes);
  require(std::ranges::equal(imported->block, bytes));
  require(imported->seed == zk::base::read_u32_le(bytes, kSetupSeedOffset));
  require(zk::assets::normalize_asset_path(imported->landscape_path.normalised).has_value());
  require(zk::assets::normalize_asset_path(imported->session_path.normalised).has_value());
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  auto with_paths = [](std::string_view landscape, std::string_view session) {
    std::vector<std::uint8_t> block = write_game_block({});
    // Clearing from 3182 to the end leaves zero bytes after a path shorter than its room. With 47
    // letters the first path ends at 3229, so two zeros remain before the second starts at 3231.
    std::fill(block.begin() + 3182, block.end(), 0);
    std::memcpy(block.data() + 3182, landscape.data(), landscape.size());
    std::memcpy(block.data() + 3231, session.data(), session.size());
    return block;
  };
  return {write_game_block({}), with_paths("Data\\Land\\Hills.lnd", "Sessions\\Night"),
          with_paths(std::string(47, 'a'), std::string(52, 'b'))};
}
