// Prepared matches for tests and benchmarks: a generated 1,920 × 696 landscape, a few teams with
// the health given, tumbets dropped onto the ground by spawn placement, and the configuration words
// a match needs with weapon profiles from the real weapon builders, all without any game data.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/engine/match_engine.h"

namespace zk::match_testkit {

struct PreparedMatchRecipe {
  // One entry per team, one health value per member (2 to 6 teams, at most 18 tumbets).
  std::vector<std::vector<std::uint16_t>> teams;
  std::uint32_t terrain_seed = 0x1E240;
  std::uint32_t match_seed = 0x5EED;
  std::uint16_t round_seconds = 15 * 60;
  std::uint16_t turn_seconds = 45;
  std::uint8_t retreat_seconds = 3;
  bool force_borders = false;
  bool roof = false;
  std::uint8_t tumbet_selection_mode = 0;
  // The count of each GAME slot that every team starts with. When any count is set, the configuration
  // holds the profiles of Bazooka, Grenade and every slot counted here, built by the weapon builders
  // from the test kit's playable weapon scheme; otherwise its weapon list is empty. The descriptor
  // words, selection words, action limits and initial delays always come from that scheme.
  std::array<std::uint8_t, configuration::kWeaponSlots> starting_inventory{};
  // GAME slots the hotseat list leaves out (the MB Bomb, the Sheep Strike, the Carpet Bomb, the
  // Donkey ...) whose profiles the configuration holds as well, after that list, built by the same
  // builders from the same scheme; each is carried with its count in `starting_inventory`.
  std::vector<std::uint8_t> beyond_hotseat{};
  // The difficulty byte of each team position as a team record gives it (0 human; a negative byte,
  // -level, a computer team). Any set byte gives the configuration its computer settings.
  std::array<std::int8_t, configuration::kMaxTeams> computer_difficulty{};
  // Whether the terrain keeps a cluster layer as its staged copy, as a match prepared from game data
  // does (test_cluster_layer): the planes that strong blasts, tools and rising water paint into.
  bool cluster_layer = false;
};

// The width, height and hotspot of the tumbet footprint the builder places tumbets with.
inline constexpr std::int32_t kTumbetFootWidth = 10;
inline constexpr std::int32_t kTumbetFootHeight = 16;

// The generated landscape of a recipe's terrain seed as a match terrain.
[[nodiscard]] std::expected<terrain_source::TerrainSource, std::string> generated_terrain(std::uint32_t seed);

// A cluster layer for `terrain` made up without a theme, in the form the preparation gives a match:
// the terrain's plane as the material plane, an indexed plane that gives solid pixels palette slots
// 1 ..= 8 by their row band and open pixels 0, a soil tile of slots 32 ..= 47, grass slot 48 (the
// layer's flag), a palette for those slots and the SHA-256 of the soil tile as the theme identity.
[[nodiscard]] terrain_source::TerrainSource test_cluster_layer(const terrain_source::TerrainSource& terrain);

// The prepared match on the given terrain (roster, spawn placement and configuration), or the
// sentence of the step that refused the recipe.
[[nodiscard]] std::expected<engine::PreparedMatch, std::string> build_prepared_match(
    const PreparedMatchRecipe& recipe, terrain_source::TerrainSource terrain);
// The same on the recipe's generated landscape.
[[nodiscard]] std::expected<engine::PreparedMatch, std::string> build_prepared_match(
    const PreparedMatchRecipe& recipe);

// A recipe of `teams` teams of `members` tumbets with 100 health each.
[[nodiscard]] PreparedMatchRecipe even_recipe(std::size_t teams, std::size_t members);

// Whether the tumbet footprint placed at (x, y) (16.16) touches solid terrain of the plane; the
// tests use it to see that a placed tumbet stands on the ground.
[[nodiscard]] bool tumbet_blocked_at(const terrain_source::TerrainSource& terrain, std::int32_t x,
                                     std::int32_t y);

}  // namespace zk::match_testkit
