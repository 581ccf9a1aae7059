// The Setup a host shares with its game: the teams and how many tumbets each fields, the option,
// weapon and GAME files, the seed, and the landscape and sprite archive named by game-data path and
// SHA-256 digest. Game data never travels; the one exception is a terrain the host generated or drew,
// which travels as the generator inputs of a `TerrainRecord` from which every member rebuilds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/terrain/selected_terrain.h"

namespace zk::network_lobby {

using SetupDigest = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kSetupTeamPositions = 6;
// A drawn terrain's 1-bit plane: 1920 × 696 pixels.
inline constexpr std::size_t kTerrainDrawingBytes = 167'040;

// The generator inputs of a terrain the host made.
struct TerrainRecord {
  std::uint32_t generator_revision = 1;
  std::uint32_t shape_seed = 0;
  std::uint8_t seed_flag = 0;  // replaces bit 0 of the shape seed when the request is rebuilt
  std::uint32_t request_word_1 = 0;
  std::uint8_t percentage_3 = 0;
  std::uint8_t percentage_1 = 0;  // the amount
  std::uint8_t percentage_2 = 0;  // the roughness
  std::uint32_t request_word_2 = 0;
  std::string theme_name;
  std::string water_name;
  SetupDigest theme_digest{};
  std::optional<std::vector<std::uint8_t>> drawing;  // kTerrainDrawingBytes when present
  friend bool operator==(const TerrainRecord&, const TerrainRecord&) = default;
};

struct NetworkSetup {
  // Bytes 0 to 5: tumbets per team position (0 unused); 6: the starting team; 7: a further match
  // setting carried unchanged; 8: the initial grenade fuse in seconds.
  std::array<std::uint8_t, 9> team_settings{};
  // Per team position the index of a record of `team_pool`, or -1 for none.
  std::array<std::int32_t, kSetupTeamPositions> team_selection{-1, -1, -1, -1, -1, -1};
  std::uint32_t seed = 0;
  bool seed_present = false;  // a member's set-up then takes `seed` as its seed
  std::string landscape_path;
  SetupDigest landscape_digest{};
  std::string sprite_archive_path;
  SetupDigest sprite_archive_digest{};
  std::optional<std::vector<std::uint8_t>> team_pool;
  std::optional<std::vector<std::uint8_t>> options_file;
  std::optional<std::vector<std::uint8_t>> weapons_file;
  std::optional<std::vector<std::uint8_t>> game_configuration;
  // Present exactly when the landscape path is terrain::kSelectedUserTerrain.
  std::optional<TerrainRecord> terrain_record;
  friend bool operator==(const NetworkSetup&, const NetworkSetup&) = default;
};

}  // namespace zk::network_lobby
