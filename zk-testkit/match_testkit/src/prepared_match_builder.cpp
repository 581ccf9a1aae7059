/*
 * Turns a recipe of teams, health, seeds and timings into a complete match state that tests can
 * start from without the game's own resource files. Control runs from a landscape generated per
 * seed, through spawn columns found on it, to a roster and its placement, and then to the
 * configuration with its weapon and computer player settings. The landscape is cached per seed and
 * the weapon words are decoded once, so both are shared across the process, while each match gets
 * its own terrain. The terrain is moved into the result last, because the spawn search and the
 * placement read it first. Failures come back as text in the expected value, apart from an
 * undecodable weapon scheme, which trips a check.
 */
#include "zk/match_testkit/prepared_match_builder.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/formats/game_config.h"
#include "zk/sim/bit_plane.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"
#include "zk/sim/sprite_ids.h"
#include "zk/terrain/outline.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_source/cluster_terrain.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::match_testkit {

namespace {

// The generated image, its one-bit layout, the spawn scan and the placement settings share these
// dimensions. A terrain supplied by the caller is also scanned with them rather than with its own
// layout, so it has to have the same size.
constexpr std::uint16_t kWidth = 1920;
constexpr std::uint16_t kHeight = 696;
constexpr std::int32_t kGravity = 15728;  // 100 % gravity in 16.16 per tick squared
constexpr std::int32_t kSpawnSpacing = 64;
constexpr std::int32_t kSpawnRow = 8;

// The tumbet footprint: a solid 10 × 16 box whose hotspot is the middle of its bottom row.
struct Footprint {
  // Four bytes per row, matching the stride given in probe. The lowest bit is the leftmost pixel,
  // so 0xFF followed by 0x03 sets pixels 0 to 9 and the rest of the row stays empty.
  std::array<std::uint8_t, 4 * kTumbetFootHeight> bytes{};
  Footprint() {
    for (std::int32_t r = 0; r < kTumbetFootHeight; ++r) {
      bytes[static_cast<std::size_t>(r) * 4] = 0xFF;
      bytes[static_cast<std::size_t>(r) * 4 + 1] = 0x03;
    }
  }
  // The returned view points into this object's bytes, so the footprint must outlive it. The
  // terrain has to stay in place as well while the view is used.
  [[nodiscard]] sim::MoverCollisionView probe(const terrain_source::TerrainSource& terrain) const {
    sim::MoverCollisionView view;
    view.terrain = terrain_source::terrain_layout_view(terrain).plane;
    terrain::FootprintView f;
    f.plane = terrain::BitPlane{bytes.data(),     bytes.size(),      0, 0,
                                kTumbetFootWidth, kTumbetFootHeight, 4, bytes.size()};
    f.width = kTumbetFootWidth;
    f.height = kTumbetFootHeight;
    view.footprint = f;
    // These offsets lead from the hotspot to the top left corner of the box, -5 and -15 for the 10
    // × 16 size. A hotspot at (100, 200) therefore covers columns 95 to 104 and rows 185 to 200.
    view.offset_x = -kTumbetFootWidth / 2;
    view.offset_y = -(kTumbetFootHeight - 1);
    return view;
  }
};

// Reads one pixel of the packed plane, lowest bit first: x = 70, y = 2 is bit 6 of byte 2 * stride
// + 8. A position past the end of the plane counts as empty, but x is not checked against the row
// width, so callers pass non-negative coordinates inside the world.
bool solid(const terrain_source::TerrainSource& terrain, std::int32_t x, std::int32_t y) {
  const auto plane = terrain.plane();
  const std::uint64_t at =
      static_cast<std::uint64_t>(y) * terrain.layout().stride + static_cast<std::uint64_t>(x / 8);
  return at < plane.size() && ((plane[at] >> (x % 8)) & 1) != 0;
}

// Spawn points every 64 pixels along the top of the world, over columns that have ground below.
std::vector<std::uint32_t> spawn_candidates(const terrain_source::TerrainSource& terrain) {
  std::vector<std::uint32_t> points;
  // With a width of 1920 the columns run from 64 to 1792, which is 28 candidates at most, so the
  // cap of 128 is not reached at this size.
  for (std::int32_t x = kSpawnSpacing; x < kWidth - kSpawnSpacing && points.size() < 128;
       x += kSpawnSpacing) {
    bool ground = false;
    // The search for ground starts one footprint height below the spawn row and stops at the first
    // solid pixel.
    for (std::int32_t y = kSpawnRow + kTumbetFootHeight; y < kHeight && !ground; ++y)
      ground = solid(terrain, x, y);
    bool clear = true;
    // Only this single column is tested, from the top edge down to the spawn row. The full width
    // of the body is left to the placement, which works with the footprint probe.
    for (std::int32_t y = 0; y <= kSpawnRow && clear; ++y) clear = !solid(terrain, x, y);
    if (ground && clear) points.push_back(sim::spawn_point(static_cast<std::uint16_t>(x), kSpawnRow));
  }
  return points;
}

// The GAME words of the test kit's playable weapon scheme, decoded once.
const weapons::GameWords& playable_game_words() {
  // Initialisation of a function-local static runs once even when several threads arrive together,
  // and the returned reference stays valid for the rest of the process.
  static const weapons::GameWords words = [] {
    const std::vector<std::uint8_t> image = testkit::write_playable_weapon_scheme();
    const auto values = formats::decode_game_weapon_values(formats::frontend_word_table(image));
    ZK_CHECK(values.has_value(), "the playable weapon scheme decodes");
    return *values;
  }();
  return words;
}

// The weapon part of the configuration, built by the weapon builders over the playable weapon scheme
// as a hotseat match builds it: the descriptor words, selection words, action limits, initial delays
// and the Nuclear Bomb rule, and, when some team starts with a weapon, the hotseat list (Bazooka,
// Grenade and every slot a team carries). Without a starting inventory the list stays empty, so that
// the tests that add profiles of their own find them where they put them.
std::expected<void, std::string> fill_weapons(configuration::MatchConfiguration& config,
                                              const weapons::InitialInventory& inventory,
                                              std::span<const std::uint8_t> beyond_hotseat) {
  const weapons::GameWords& words = playable_game_words();
  const bool carried = std::any_of(inventory.begin(), inventory.end(), [](const auto& row) {
    return std::any_of(row.begin(), row.end(), [](std::uint8_t count) { return count != 0; });
  });
  if (carried) {
    auto list = weapons::build_hotseat_weapons(words, inventory, 0);
    if (!list) return std::unexpected(fmt::format("weapons: {}", list.error().message()));
    config.weapons = std::move(*list);
  }
  // The list is searched again for each slot, so a slot that the hotseat list already holds, or
  // that is repeated in beyond_hotseat, is added once. These weapons are appended even when no
  // team carries anything.
  for (const std::uint8_t slot : beyond_hotseat) {
    if (std::any_of(config.weapons.begin(), config.weapons.end(),
                    [slot](const weapons::ConfiguredWeapon& w) { return w.id == slot; }))
      continue;
    auto weapon = weapons::build_configured_weapon(slot, words, inventory);
    if (!weapon) return std::unexpected(fmt::format("weapons: {}", weapon.error().message()));
    config.weapons.push_back(std::move(*weapon));
  }
  // An error here or above leaves config partly filled. The caller returns the error and drops the
  // whole configuration.
  auto nuclear = weapons::require_nuclear_descriptor(words, 47);
  if (!nuclear) return std::unexpected(fmt::format("weapons: {}", nuclear.error().message()));
  config.nuclear = *nuclear;
  config.initial_inventory = inventory;
  config.descriptor = weapons::game_descriptor_words(words);
  const weapons::MatchGameWords source(words);
  for (std::size_t s = 0; s < configuration::kWeaponSlots; ++s) {
    const auto slot = static_cast<std::uint8_t>(s);
    config.selection_words[s] =
        static_cast<std::uint32_t>(source.setting_or(slot, weapons::kSelectionCode, 0));
    // Slot 0 gets 0 without a lookup. For the others the fallback applies when the scheme has no
    // setting, and is 2 for slot 9 and 1 elsewhere.
    config.action_limits[s] =
        s == 0
            ? 0
            : static_cast<std::uint32_t>(source.setting_or(slot, weapons::kActionLimitCode, s == 9 ? 2 : 1));
    // A slot without a delay word starts with no delay.
    config.initial_delay[s] =
        static_cast<std::uint32_t>(source.word(weapons::initial_delay_key(slot)).value_or(0));
  }
  return {};
}

sim::SpawnSettings spawn_settings() {
  sim::SpawnSettings settings;
  // The tumbet's 17 movement sprites in the order the match resources list them, each with the same
  // made-up animation data.
  for (std::uint32_t sprite : {24u, 27u, 28u, 29u, 30u, 31u, 34u, 37u, sim::kSpriteIdle, sim::kSpriteIdleWeak,
                               23u, 429u, 432u, 435u, 438u, sim::kSpriteFalling, sim::kSpriteFlying}) {
    // The count doubles as the next free index, so the entries stay dense and in list order.
    settings.resources.entries[settings.resources.count++] = sim::MovementResource{sprite, 20 * 65536, 1, 10};
  }
  // Height and gravity come from the same constants as the landscape and config.gravity, so that
  // tumbets are placed under the conditions the match then runs with.
  settings.entry_context.world_height = kHeight;
  settings.entry_context.force_y = kGravity;
  settings.percentage = 100;
  return settings;
}

}  // namespace

// Each member gets 100 health: two teams of three give two rows of {100, 100, 100}. The other
// recipe fields keep their defaults.
PreparedMatchRecipe even_recipe(std::size_t teams, std::size_t members) {
  PreparedMatchRecipe recipe;
  recipe.teams.assign(teams, std::vector<std::uint16_t>(members, 100));
  return recipe;
}

// The position is the hotspot, the middle of the bottom row, not a corner of the box. A probe that
// yields no value is reported as not blocked.
bool tumbet_blocked_at(const terrain_source::TerrainSource& terrain, std::int32_t x, std::int32_t y) {
  const Footprint foot;
  const auto blocked = sim::mover_blocked_at(foot.probe(terrain), x, y);
  return blocked.has_value() && *blocked;
}

namespace {

using GeneratedPlane = std::expected<std::vector<std::uint8_t>, std::string>;

GeneratedPlane make_generated_plane(std::uint32_t seed) {
  // The outline is drawn into an image with one byte per pixel, all zero at first, and packed to
  // one bit per pixel afterwards.
  terrain::IndexedImage colour{std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight, 0), kWidth, kHeight};
  if (!terrain::generate_outline(colour, terrain::shape_parameters(seed, 40, 70), 0, nullptr)) {
    return std::unexpected("the landscape could not be generated");
  }
  return std::move(terrain::indexed_to_plane(colour).bytes);
}

// The one-bit plane of each seed's generated landscape, generated once per process (the outline
// generator takes a noticeable part of a test under the sanitizers) and copied for every terrain.
GeneratedPlane generated_plane(std::uint32_t seed) {
  static std::mutex mutex;
  static std::map<std::uint32_t, GeneratedPlane> planes;
  // The lock is held during generation too, so a second thread asking for the same seed waits and
  // then finds the finished plane. The return value is copied before the lock is released.
  const std::lock_guard lock(mutex);
  auto it = planes.find(seed);
  // A failed generation is stored like a plane, so asking for that seed again returns the same
  // error without another attempt.
  if (it == planes.end()) it = planes.emplace(seed, make_generated_plane(seed)).first;
  return it->second;
}

}  // namespace

std::expected<terrain_source::TerrainSource, std::string> generated_terrain(std::uint32_t seed) {
  // This is a private copy, so moving it into the terrain below leaves the cached plane intact.
  GeneratedPlane plane = generated_plane(seed);
  if (!plane) return std::unexpected(plane.error());
  const auto layout = terrain::monochrome_plane_layout(kWidth, kHeight);
  if (!layout) return std::unexpected(layout.error().message());
  auto source = terrain_source::TerrainSource::from_plane(std::move(*plane), *layout);
  if (!source) return std::unexpected(source.error().message());
  return std::move(*source);
}

std::expected<engine::PreparedMatch, std::string> build_prepared_match(const PreparedMatchRecipe& recipe) {
  auto terrain = generated_terrain(recipe.terrain_seed);
  if (!terrain) return std::unexpected(terrain.error());
  return build_prepared_match(recipe, std::move(*terrain));
}

// Builds a coloured layer with the same solid pixels as the terrain, with synthetic soil, grass
// and palette in place of real resources. The argument itself is not changed.
terrain_source::TerrainSource test_cluster_layer(const terrain_source::TerrainSource& terrain) {
  constexpr std::uint8_t kGrassSlot = 48;
  terrain_source::TerrainSource layer = terrain_source::clone_terrain_source(terrain);
  // The layer is going to be the staged terrain of another one, so it carries no staged terrain of
  // its own.
  layer.staged.reset();
  const terrain::PlaneLayout& layout = terrain.layout();
  const sim::BitPlane plane = terrain_source::terrain_layout_view(terrain).plane;
  layer.second_plane.assign(std::size_t{layout.width} * layout.height, 0);
  for (std::int32_t y = 0; y < layout.height; ++y) {
    for (std::int32_t x = 0; x < layout.width; ++x) {
      if (!sim::plane_bit_at(plane, x, y)) continue;
      // One byte per pixel, where 0 stays for air. Solid pixels take colours 1 to 8 in bands of 16
      // rows: rows 0 to 15 give 1, rows 112 to 127 give 8, and row 128 starts again at 1.
      layer.second_plane[static_cast<std::size_t>(y) * layout.width + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(1 + (y / 16) % 8);
    }
  }
  terrain_source::TerrainResources resources;
  resources.soil.resize(terrain_source::kSoilTileBytes);
  for (std::size_t i = 0; i < resources.soil.size(); ++i) {
    const std::size_t x = i % terrain_source::kSoilTileSide;
    const std::size_t y = i / terrain_source::kSoilTileSide;
    // Soil uses slots 32 to 47 in blocks of 8 × 8 pixels, clear of the colours 1 to 8 above. At x
    // = 8, y = 16 the result is 32 + (1 ^ 2) = 35.
    resources.soil[i] = static_cast<std::uint8_t>(32 + ((x / 8) ^ (y / 8)) % 16);
  }
  resources.grass_sample = kGrassSlot;
  // The hash has to be taken before the resources are moved into the shared pointer on the next
  // line.
  layer.identity = base::sha256(resources.soil);
  layer.resources = std::make_shared<const terrain_source::TerrainResources>(std::move(resources));
  layer.palette = {};
  // Covers the slots used above, from the bands through the soil to the grass, three bytes each.
  // The steps are small enough that slot 48 still fits a byte, with 240, 224 and 88.
  for (std::size_t slot = 1; slot <= kGrassSlot; ++slot) {
    layer.palette[3 * slot] = static_cast<std::uint8_t>(slot * 5);
    layer.palette[3 * slot + 1] = static_cast<std::uint8_t>(80 + slot * 3);
    layer.palette[3 * slot + 2] = static_cast<std::uint8_t>(40 + slot);
  }
  layer.flag = kGrassSlot;
  return layer;
}

std::expected<engine::PreparedMatch, std::string> build_prepared_match(
    const PreparedMatchRecipe& recipe, terrain_source::TerrainSource terrain) {
  // The loops below index per-team arrays by team number without further checks, so the team count
  // is bounded first.
  if (recipe.teams.size() > configuration::kMaxTeams) return std::unexpected("at most six teams");
  terrain.roof = recipe.roof;
  // A terrain that arrives with a staged layer keeps it, and the test layer is only made when
  // there is none.
  if (recipe.cluster_layer && terrain.staged == nullptr)
    terrain.staged = std::make_unique<terrain_source::TerrainSource>(test_cluster_layer(terrain));
  terrain_source::TerrainSource* source = &terrain;

  // The roster, drawn from the setup word of the match's generators.
  std::array<sim::TeamSetup, sim::kRosterTeams> setup{};
  for (std::size_t t = 0; t < recipe.teams.size(); ++t) {
    setup[t].count = static_cast<std::uint8_t>(recipe.teams[t].size());
    for (std::size_t m = 0; m < recipe.teams[t].size() && m < sim::kTeamMembers; ++m) {
      setup[t].health[m] = recipe.teams[t][m];
    }
  }
  auto pool = sim::check_spawn_points(spawn_candidates(*source));
  if (!pool) return std::unexpected("the landscape has too few spawn points");
  // One generator set, seeded from the recipe, serves the roster first and the placement after it.
  // The same seed is stored in the prepared match at the end.
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(recipe.match_seed);
  auto roster = sim::build_match_roster(setup, *pool, random);
  if (!roster) return std::unexpected(fmt::format("roster: {}", roster.error().debug_string()));

  // Spawn placement.
  const Footprint foot;
  auto spawned = sim::place_roster(*roster, random, foot.probe(*source), spawn_settings());
  if (!spawned) return std::unexpected(fmt::format("placement: {}", spawned.error().debug_string()));

  engine::PreparedMatch prepared;
  configuration::MatchConfiguration& config = prepared.configuration;
  for (std::size_t t = 0; t < recipe.teams.size(); ++t) {
    configuration::ConfigTeam team;
    const std::string name = fmt::format("Team {}", t + 1);
    team.name.assign(name.begin(), name.end());
    for (std::size_t m = 0; m < recipe.teams[t].size() && m < configuration::kMaxMembers; ++m) {
      const std::string member = fmt::format("Tumbet {}-{}", t + 1, m + 1);
      team.tumbet_names[m].assign(member.begin(), member.end());
      config.roster[t].health[m] = recipe.teams[t][m];
    }
    // The slot counts from zero and the raw team number from one: the second team has slot 1 and
    // number 2.
    team.selected_slot = t;
    team.raw_team = static_cast<std::uint8_t>(t + 1);
    config.teams.push_back(std::move(team));
    config.roster[t].count = static_cast<std::uint8_t>(recipe.teams[t].size());
  }
  config.turn_seconds = recipe.turn_seconds;
  config.retreat_seconds = recipe.retreat_seconds;
  // This is the one-based number of the last team, 3 in a match of three, and turn.current_team
  // below gets the same value.
  config.previous_team = static_cast<std::uint8_t>(recipe.teams.size());
  config.gravity = kGravity;
  config.round_seconds = recipe.round_seconds;
  config.force_borders = recipe.force_borders;
  config.tumbet_selection_mode = recipe.tumbet_selection_mode;
  config.initial_fuse = 3;
  // Every team in the recipe starts with the same inventory. Rows of absent teams stay zero, so
  // they do not cause a hotseat list to be built.
  weapons::InitialInventory inventory{};
  for (std::size_t t = 0; t < recipe.teams.size(); ++t) inventory[t] = recipe.starting_inventory;
  if (auto filled = fill_weapons(config, inventory, recipe.beyond_hotseat); !filled)
    return std::unexpected(filled.error());
  // All team places are passed on, not just those in the recipe.
  std::array<std::uint8_t, configuration::kMaxTeams> difficulty{};
  for (std::size_t t = 0; t < difficulty.size(); ++t)
    difficulty[t] = static_cast<std::uint8_t>(recipe.computer_difficulty[t]);
  auto cpu = configuration::build_cpu_settings(difficulty, playable_game_words());
  if (!cpu) return std::unexpected(fmt::format("computer players: {}", cpu.error()));
  // Success can still carry no settings, and then config.cpu stays unset.
  if (*cpu) config.cpu = std::make_shared<const configuration::CpuSettings>(std::move(**cpu));

  // source points at the local terrain, whose contents leave here, so anything that reads the
  // landscape has to come earlier.
  prepared.terrain = std::move(*source);
  prepared.projectiles = engine::initial_projectile_table();
  prepared.actors = std::move(*spawned);
  // The turn state holds its own copy of the timings already in the configuration. Both come from
  // the recipe, and a change to one needs the same change to the other.
  prepared.turn.turn_seconds = recipe.turn_seconds;
  prepared.turn.retreat_seconds = recipe.retreat_seconds;
  prepared.turn.current_team = static_cast<std::uint8_t>(recipe.teams.size());
  prepared.seed = recipe.match_seed;
  prepared.team_count = recipe.teams.size();
  return prepared;
}

}  // namespace zk::match_testkit
