// The last battle setup's record text on arbitrary bytes: the reader refuses it with one of its
// sentences or accepts exactly the text the writer gives for the values it read.
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "zk/battle_setup/battle_setup.h"

// Decoding and encoding are tested as exact inverses on the accepted texts: the bytes must equal
// what the encoder writes for the values read from them, so a second spelling of the same value
// has to be refused.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::battle_setup;
  const auto setup = decode_battle_setup(std::span<const std::uint8_t>(data, size));
  if (!setup) {
    require(!setup.error().message().empty());
    return 0;
  }
  const auto text = encode_battle_setup(*setup);
  require(text.has_value());
  // The view takes its length from size, so zero bytes inside the input are compared as well.
  require(*text == std::string_view(reinterpret_cast<const char*>(data), size));
  require(setup->teams.size() <= kMaxSetupTeams && setup->wins >= kMinWins && setup->wins <= kMaxWins);
  // value() throws if the second decode refuses, so a refusal ends the run just as a mismatch
  // does.
  require(decode_battle_setup(*text).value() == *setup);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::battle_setup;
  std::vector<std::string> texts;
  BattleSetup none;
  texts.push_back(encode_battle_setup(none).value());
  BattleSetup full;
  // The last team value is 2^64 - 1, the largest that 64 bits can hold.
  full.teams = {3, 7, 18'446'744'073'709'551'615u};
  full.tumbets_per_team = {4, 4, 8, 0, 0, 1};
  full.wins = 9;
  full.options = SetupScheme{{'O', 'P', 'T', 'F', 'I', 'L', 'E', 0, 1, 2}, "User/Calm.opt"};
  full.weapons = SetupScheme{std::vector<std::uint8_t>(64, 0x5A)};
  zk::terrain::TerrainRequest request;
  request.theme = "Data/Level/Art";
  request.water = "Data/Water/Blue";
  request.shape_seed = 146'855'836;
  request.decoration_seed = 7;
  request.top_border = 3;
  request.roughness_short = 40;
  request.roughness_long = 100;
  request.cavern = 1;
  request.object_amount = 50;
  full.terrain = request;
  full.top_border = 1;
  texts.push_back(encode_battle_setup(full).value());
  // Only the setup's own top border goes; the terrain request inside it keeps its value of 3.
  full.top_border.reset();
  texts.push_back(encode_battle_setup(full).value());
  // This text is written by hand, since "+3" and "02" are spellings that may be accepted only if
  // the encoder writes them back unchanged.
  texts.push_back("pelmora-play-setup\nversion=1\nteams=+3\ntumbets=4,4,0,0,0,0\nwins=02\n");
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string& t : texts) seeds.emplace_back(t.begin(), t.end());
  return seeds;
}
