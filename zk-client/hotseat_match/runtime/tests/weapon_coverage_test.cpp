// Every weapon of the hotseat weapon list, used through the runtime of a running match as a player
// uses it: a match stocked with the whole list (the test kit's weapon scheme), built with the
// services a prepared match has (the girder bank with the tool, melee and fire masks, the cluster
// layer, the utilities' capability records and sprites that play in a few ticks), whose first turn
// selects the weapon, aims, and fires, throws, places or calls it. The match must then settle: every
// tick runs without a stop, and the turn passes to the other team (or the match ends). The table
// below names each weapon, how it is used and the effect asserted: damage taken, a crater, a body of
// the weapon launched or placed, a girder placed, the tumbet hanging from its tool or taken
// elsewhere, the turn ended, the team surrendered or the water risen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "played_turn.h"
#include "runtime_test_support.h"
#include "terrain_tool_bank.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/weapon_commands.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/movement_resources.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::runtime {
namespace {

using sim::MovementMode;

constexpr std::int32_t kCovWhole = 65536;
constexpr std::uint8_t kCovStock = 2;
constexpr std::uint8_t kCovJumpControl = 2;
constexpr std::uint8_t kCovBungeeCode = 30;
constexpr std::uint8_t kCovParachuteCode = 31;
constexpr std::int32_t kCovSpriteRate = 0x40000;
constexpr std::uint32_t kCovDrownSprite = 600;
// The nearest the landscape may be along a launch's aim: far enough that the tumbet is not in its
// own blast.
constexpr std::int32_t kCovNearest = 60;
constexpr int kCovChargeTicks = 25;
// Ticks for a use to take effect: longer than the longest fuse of the test scheme (13 seconds).
constexpr int kCovUseTicks = 900;
// A turn of the coverage match lasts 20 seconds; the settlement after it a few seconds more.
constexpr std::uint16_t kCovTurnSeconds = 20;
constexpr int kCovSettleTicks = 2500;
constexpr int kCovRunOnTicks = 100;
constexpr int kCovSettleStandTicks = 30;
// A melee victim stands within the reach of every blow ahead of the striker (whole pixels).
constexpr std::int32_t kCovMeleeNearest = 4;
constexpr std::int32_t kCovMeleeFarthest = 14;
constexpr std::int32_t kCovMeleeReachY = 10;
// An animal or a remote bomb that lives on is given another Fire every so many ticks, a few times.
constexpr int kCovRefireTicks = 40;
constexpr int kCovRefires = 6;
// The test scheme's digging tools work for a few ticks only, too short for the Drill to cut; the
// coverage match gives them two seconds, as a game's scheme does, and watches them for longer.
constexpr std::int32_t kCovDiggingMs = 2000;
// The test scheme's words leave the homing weapons a few milliseconds of steering; the coverage
// match gives them four seconds, a time the scheme editor admits, so that they reach their target.
constexpr std::int32_t kCovSteeringMs = 4000;
constexpr int kCovToolTicks = 300;
// The Teleport's call, departure and arrival take a few seconds.
constexpr int kCovTeleportTicks = 600;
// A Super Sheep's flight: the Fire that ends it follows the launch after a few ticks, close to the
// ground, and the one that sets it off waits until it has come down.
constexpr int kCovFlightTicks = 3;
constexpr int kCovLandingTicks = 300;

// How the row's weapon is used.
enum class Use : std::uint8_t {
  kLaunched,      // aimed at the landscape, charged and let go
  kHoming,        // a target chosen at a tumbet of the other team, then launched
  kBurst,         // launched, then a second Fire bursts what is in flight
  kFirearm,       // aimed at the landscape and fired
  kMelee,         // a tumbet of the other team put in reach, then fired
  kKamikaze,      // aimed at the landscape and fired on foot
  kPlaced,        // fired: set down where the tumbet stands
  kAnimal,        // fired to let it go, and fired again until it goes off
  kFlyingAnimal,  // let go, launched into flight, brought down and set off, a Fire each
  kStrike,        // a target chosen at a tumbet of the other team, then fired
  kDiggingTool,   // fired where the tumbet stands
  kGirder,        // a target chosen in open air, then fired
  kRope,          // aimed at the landscape and fired; the tumbet hangs from it
  kBungee,        // held while the tumbet walks off an edge
  kParachute,     // opened by a Fire while the tumbet falls from a jump
  kTeleport,      // a target chosen, then fired
  kUtility,       // fired (Skip Go)
  kSurrender,     // fired, then the rest of the turn skipped
  kNuclear,       // fired
};

// The observable effects a row asserts, as bits.
enum Effect : std::uint32_t {
  kDamage = 1u << 0,      // some tumbet lost health or left the match
  kCrater = 1u << 1,      // the landscape lost solid pixels
  kLaunched = 1u << 2,    // a body of the weapon was live in the world
  kToolPlaced = 1u << 3,  // the landscape gained solid pixels (a girder)
  kHangs = 1u << 4,       // the tumbet hung from its tool
  kMoved = 1u << 5,       // the tumbet was taken to its target
  kTurnEnds = 1u << 6,    // the use itself ended the turn, within a second of the Fire
  kSurrenders = 1u << 7,  // the team is marked surrendered and the other team wins
  kWaterRises = 1u << 8,  // the water's target line went up
  kSpent = 1u << 9,       // one unit of the team's stock was spent
};

struct CoverageRow {
  const char* name;
  std::uint8_t code;
  Use use;
  std::uint32_t effects;
};

// Test failures name the row by its weapon.
void PrintTo(const CoverageRow& row, std::ostream* os) {
  *os << row.name;
}

// One row per weapon of the hotseat list, in its build order.
const CoverageRow kCoverageRows[] = {
    {"Bazooka", 1, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"Grenade", 5, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"HomingMissile", 2, Use::kHoming, kLaunched | kCrater | kSpent},
    {"Mortar", 3, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"HomingPigeon", 4, Use::kHoming, kLaunched | kCrater | kSpent},
    {"ClusterBomb", 6, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"BananaBomb", 7, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"HomingCluster", 8, Use::kHoming, kLaunched | kCrater | kSpent},
    {"DudivAdered", 33, Use::kBurst, kLaunched | kCrater | kSpent},
    {"Shotgun", 9, Use::kFirearm, kCrater | kSpent},
    {"Handgun", 10, Use::kFirearm, kCrater | kSpent},
    {"Uzi", 11, Use::kFirearm, kCrater | kSpent},
    {"Minigun", 12, Use::kFirearm, kCrater | kSpent},
    {"FirePunch", 13, Use::kMelee, kDamage | kSpent},
    {"ZorudiVado", 14, Use::kMelee, kDamage | kSpent},
    {"Kamikaze", 15, Use::kKamikaze, kDamage | kCrater | kSpent},
    {"Prod", 16, Use::kMelee, kDamage | kSpent},
    {"BaseballBat", 28, Use::kMelee, kDamage | kSpent},
    {"PetrolBomb", 37, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"Sheep", 19, Use::kAnimal, kLaunched | kCrater | kSpent},
    {"SuperSheep", 20, Use::kFlyingAnimal, kLaunched | kCrater | kSpent},
    {"MadCow", 41, Use::kAnimal, kLaunched | kCrater | kSpent},
    {"OldWoman", 42, Use::kAnimal, kLaunched | kCrater | kSpent},
    {"AirStrike", 21, Use::kStrike, kCrater | kDamage | kSpent},
    {"HomingStrike", 22, Use::kStrike, kCrater | kSpent},
    {"NapalmStrike", 23, Use::kStrike, kCrater | kSpent},
    {"MailStrike", 24, Use::kStrike, kCrater | kSpent},
    {"Dynamite", 17, Use::kPlaced, kLaunched | kCrater | kDamage | kSpent},
    {"Mine", 18, Use::kPlaced, kLaunched | kCrater | kDamage | kSpent},
    {"HolyGrenade", 34, Use::kLaunched, kLaunched | kCrater | kSpent},
    {"MingVase", 38, Use::kPlaced, kLaunched | kCrater | kDamage | kSpent},
    {"MagicBullet", 48, Use::kHoming, kLaunched | kCrater | kSpent},
    {"NinjaRope", 29, Use::kRope, kHangs | kSpent},
    {"Bungee", 30, Use::kBungee, kHangs | kSpent},
    {"Parachute", 31, Use::kParachute, kHangs | kSpent},
    {"Teleport", 32, Use::kTeleport, kMoved | kSpent},
    {"BlowTorch", 25, Use::kDiggingTool, kCrater | kSpent},
    {"PneumaticDrill", 26, Use::kDiggingTool, kCrater | kSpent},
    {"Girder", 27, Use::kGirder, kToolPlaced | kSpent},
    {"SkipGo", 45, Use::kUtility, kTurnEnds | kSpent},
    {"Surrender", 46, Use::kSurrender, kSurrenders},
    {"NuclearBomb", 47, Use::kNuclear, kWaterRises | kSpent},
};

match_testkit::PreparedMatchRecipe coverage_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe();
  recipe.turn_seconds = kCovTurnSeconds;
  recipe.starting_inventory[1] = kCovStock;
  recipe.starting_inventory[5] = kCovStock;
  for (const std::uint8_t slot : weapons::kHotseatVisitOrder) recipe.starting_inventory[slot] = kCovStock;
  return recipe;
}

// Every sprite exists and plays in a few ticks, as the game's do: the test kit's sprites take minutes
// to play, which would hold a weapon that waits for its pose in its wind-up.
class CoverageSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, kCovSpriteRate, 1, 8};
  }
};

struct CoverageMatch : testing::PlayedTurn {
  CoverageMatch() : PlayedTurn(coverage_recipe()) {
    factory::TurnServiceParts parts;
    parts.sprites = &fast_sprites;
    parts.weapons.descriptors = descriptors;
    parts.weapons.capabilities = capabilities;
    parts.weapons.weapon_words = weapon_words;
    bank_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    factory::TickServiceSettings settings;
    settings.drown_provider = sim::ProviderEntry{0, kCovDrownSprite, kCovWhole, 0, 1};
    bank_services = std::make_unique<factory::EngineTickServices>(footprints, fast_sprites, *bank_turns,
                                                                  girders.stamper.get(), std::move(settings));
    state().services.tick = bank_services.get();
    for (weapons::ConfiguredWeapon& weapon : engine().configuration.weapons) {
      if (weapon.has_terrain_tool() && weapon.id != testing::kGirderWeaponCode)
        weapon.terrain_tool.duration_ms = kCovDiggingMs;
      if (weapon.has_homing()) weapon.homing.duration = kCovSteeringMs;
      if (weapon.has_children()) weapon.children.homing.duration = kCovSteeringMs;
    }
    // The match preparation records the Bungee's and the Parachute's movement sprites for every tumbet.
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (!engine().actors[s].occupied()) continue;
      for (const std::uint8_t tool : {kCovBungeeCode, kCovParachuteCode}) {
        EXPECT_TRUE(
            sim::ensure_mobility_profile(fast_sprites, engine().actors.edit(s).metadata, tool).has_value());
      }
    }
  }
  ~CoverageMatch() { state().services.tick = tick_services.get(); }

  [[nodiscard]] std::uint64_t team() const { return slot / 8; }
  [[nodiscard]] std::size_t solid_pixels() {
    std::size_t count = 0;
    for (const std::uint8_t byte : engine().terrain.plane()) count += std::popcount(byte);
    return count;
  }
  [[nodiscard]] std::uint64_t enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    for (std::uint64_t s = first; s < first + 8; ++s) {
      if (engine().actors[s].occupied()) return s;
    }
    return first;
  }
  [[nodiscard]] TargetChoice target_at(std::int32_t x, std::int32_t y) {
    return TargetChoice{engine_next_tick(engine()),
                        state().epoch,
                        engine().turn.owner_team,
                        engine().turn.owner_member,
                        x,
                        y};
  }
  void choose(const TargetChoice& target) {
    const auto chosen =
        runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, target});
    ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
    ASSERT_NO_FATAL_FAILURE(step());
  }
  void choose_enemy() {
    const sim::MovementRecord& t = engine().actors[enemy()].movement;
    ASSERT_NO_FATAL_FAILURE(choose(target_at(t.x, t.y)));
  }
  void fire() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
  }
  // A further Fire of a use under way; the routing may turn it down once the use is over.
  void fire_again() {
    (void)runtime->submit_gameplay_action(GameplayAction{GameplayKind::kStartCharge, 0, 0});
    step();
    (void)runtime->submit_gameplay_action(GameplayAction{GameplayKind::kReleaseCharge, 0, 0});
  }
  void aim_at_ground() {
    const std::optional<std::int32_t> aim = aim_at_landscape(kCovNearest);
    ASSERT_TRUE(aim.has_value());
    for (int i = 0; i < 200 && controls().shooting.aim > *aim; ++i) {
      ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kAimDown));
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_NO_FATAL_FAILURE(aim_up_to(*aim));
  }
  void settle_in_place() {
    for (int t = 0; t < kCovSettleStandTicks && tumbet().mode != MovementMode::kIdle; ++t)
      ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_EQ(tumbet().mode, MovementMode::kIdle) << sim::mode_code(tumbet().mode);
  }
  // Whether no terrain pixel is solid on row `y` between the two columns.
  [[nodiscard]] bool open_row(std::int32_t from, std::int32_t to, std::int32_t y) {
    for (std::int32_t x = std::min(from, to); x <= std::max(from, to); ++x) {
      const auto solid = terrain_source::plane_pixel_solid(engine().terrain, engine().terrain.plane(), x, y);
      if (!solid || *solid) return false;
    }
    return true;
  }
  // Puts the tumbet `other` on the ground just ahead of the turn's, within the reach of every blow.
  void place_ahead(std::uint64_t other) {
    ASSERT_NO_FATAL_FAILURE(settle_in_place());
    const std::int32_t y0 = tumbet().y / kCovWhole;
    for (std::int32_t ahead = kCovMeleeNearest; ahead <= kCovMeleeFarthest; ++ahead) {
      const std::int32_t x = tumbet().x / kCovWhole + tumbet().facing * ahead;
      if (!open_row(tumbet().x / kCovWhole, x, y0)) continue;
      for (std::int32_t y = y0 - kCovMeleeReachY; y <= y0 + kCovMeleeReachY; ++y) {
        if (blocked(x, y) || !blocked(x, y + 1)) continue;
        sim::MovementRecord& moved = engine().actors.edit(other).movement;
        moved.x = x * kCovWhole;
        moved.y = y * kCovWhole;
        ASSERT_NO_FATAL_FAILURE(run(kCovSettleStandTicks));
        return;
      }
    }
    FAIL() << "no ground ahead of the turn's tumbet";
  }
  // A centre above the tumbet where a short girder and a margin around it touch no terrain.
  [[nodiscard]] std::optional<std::pair<std::int32_t, std::int32_t>> free_girder_centre() {
    const std::int32_t tx = tumbet().x / kCovWhole;
    const std::int32_t ty = tumbet().y / kCovWhole;
    for (std::int32_t dy = -40; dy >= -200; dy -= 8) {
      for (const std::int32_t dx : {0, 40, -40, 80, -80}) {
        const std::int32_t x = tx + dx;
        const std::int32_t y = ty + dy;
        if (x - 40 < 0 || y - 20 < 0 || x + 40 > 1920 || y + 20 > 696) continue;
        bool clear = true;
        for (std::int32_t by = y - 14; clear && by < y + 14; ++by) {
          for (std::int32_t bx = x - 34; clear && bx < x + 34; ++bx) clear = !blocked(bx, by);
        }
        if (clear) return std::pair{x, y};
      }
    }
    return std::nullopt;
  }
  [[nodiscard]] bool other_team_plays() {
    const std::optional<std::uint64_t> active = active_slot(engine());
    return engine().turn.phase == sim::TurnPhase::Active && active.has_value() && *active / 8 != team();
  }
  [[nodiscard]] bool match_over() { return engine().turn.phase == sim::TurnPhase::MatchOver; }

  CoverageSprites fast_sprites;
  testing::TestGirderBank girders;
  std::unique_ptr<factory::EngineTurnSettlement> bank_turns;
  std::unique_ptr<factory::EngineTickServices> bank_services;
};

// What the use of a row's weapon was seen to do.
struct Seen {
  std::uint32_t effects = 0;
};

// The state before the use that the effects are measured against.
struct Before {
  std::size_t solid = 0;
  std::int32_t stock = 0;
  std::int32_t water_target = 0;
  std::array<std::int32_t, sim::kActorSlots> health{};
  std::array<bool, sim::kActorSlots> occupied{};
};

class WeaponCoverage : public ::testing::TestWithParam<CoverageRow> {
 protected:
  // Steps one tick and notes what is seen of the row's weapon.
  void watch(CoverageMatch& m, const CoverageRow& row, Seen& seen) {
    m.step();
    if (m.body_of(row.code)) seen.effects |= kLaunched;
    const MovementMode mode = m.tumbet().mode;
    if (mode == MovementMode::kMobilityPose || mode == MovementMode::kMobilityPoseAlternate ||
        mode == MovementMode::kParachute)
      seen.effects |= kHangs;
  }
  void watch_for(CoverageMatch& m, const CoverageRow& row, Seen& seen, int ticks) {
    for (int t = 0; t < ticks; ++t) {
      ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
    }
  }
  // Charges the selected weapon (aimed already) and lets it go.
  void launch(CoverageMatch& m, const CoverageRow& row, Seen& seen) {
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, kCovChargeTicks));
    ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  }
  // Steps while a body of the weapon lives, giving it another Fire now and then when `refire`.
  void follow(CoverageMatch& m, const CoverageRow& row, Seen& seen, bool refire) {
    int refires = 0;
    for (int t = 0; t < kCovUseTicks; ++t) {
      ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
      if (!m.body_of(row.code) && (seen.effects & kLaunched) != 0) break;
      if (refire && m.body_of(row.code) && t % kCovRefireTicks == kCovRefireTicks - 1 &&
          refires < kCovRefires) {
        ++refires;
        ASSERT_NO_FATAL_FAILURE(m.fire_again());
      }
    }
  }

  void use(CoverageMatch& m, const CoverageRow& row, Seen& seen) {
    switch (row.use) {
      case Use::kLaunched:
      case Use::kBurst:
      case Use::kFirearm:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.aim_at_ground());
        ASSERT_NO_FATAL_FAILURE(launch(m, row, seen));
        ASSERT_NO_FATAL_FAILURE(follow(m, row, seen, row.use == Use::kBurst));
        break;
      case Use::kHoming:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.choose_enemy());
        ASSERT_NO_FATAL_FAILURE(m.aim_at_ground());
        ASSERT_NO_FATAL_FAILURE(launch(m, row, seen));
        ASSERT_NO_FATAL_FAILURE(follow(m, row, seen, false));
        break;
      case Use::kMelee:
        ASSERT_NO_FATAL_FAILURE(m.place_ahead(m.enemy()));
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(follow(m, row, seen, false));
        break;
      case Use::kKamikaze:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.aim_at_ground());
        ASSERT_NO_FATAL_FAILURE(m.fire());
        for (int t = 0; t < kCovUseTicks && m.engine().actors[m.slot].occupied(); ++t)
          ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        break;
      case Use::kPlaced:
      case Use::kAnimal:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(follow(m, row, seen, row.use == Use::kAnimal));
        break;
      case Use::kFlyingAnimal: {
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        for (int t = 0;
             t < kCovRefireTicks && (!m.body_of(row.code) || m.tumbet().mode != MovementMode::kIdle); ++t)
          ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        ASSERT_TRUE(m.body_of(row.code).has_value());
        ASSERT_NO_FATAL_FAILURE(m.fire_again());
        ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, kCovFlightTicks));
        ASSERT_NO_FATAL_FAILURE(m.fire_again());
        const auto flying = [&] {
          const std::optional<std::size_t> body = m.body_of(row.code);
          return body && m.engine().projectile[*body].airborne() != 0;
        };
        for (int t = 0; t < kCovLandingTicks && flying(); ++t) ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        ASSERT_NO_FATAL_FAILURE(m.fire_again());
        ASSERT_NO_FATAL_FAILURE(follow(m, row, seen, false));
        break;
      }
      case Use::kStrike:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.choose_enemy());
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, kCovUseTicks));
        break;
      case Use::kDiggingTool:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, kCovToolTicks));
        break;
      case Use::kGirder: {
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        const auto centre = m.free_girder_centre();
        ASSERT_TRUE(centre.has_value());
        const auto chosen = admit_target_choice(
            m.state(), m.target_at(centre->first * kCovWhole, centre->second * kCovWhole));
        ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
        ASSERT_NO_FATAL_FAILURE(m.step());
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, kCovRunOnTicks));
        break;
      }
      case Use::kRope:
        ASSERT_NO_FATAL_FAILURE(m.hang_from_rope(row.code));
        ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        break;
      case Use::kBungee:
        ASSERT_NO_FATAL_FAILURE(m.hang_from_bungee(row.code));
        ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        break;
      case Use::kParachute: {
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.press(kCovJumpControl));
        const auto falling = [&] {
          const MovementMode mode = m.tumbet().mode;
          return (mode == MovementMode::kJumpInAir || mode == MovementMode::kFalling) && m.tumbet().vy > 0;
        };
        for (int t = 0; t < kCovRunOnTicks && !falling(); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
        ASSERT_TRUE(falling()) << sim::mode_code(m.tumbet().mode);
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        break;
      }
      case Use::kTeleport: {
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        const std::vector<TargetChoice> targets = m.teleport_targets(1);
        ASSERT_EQ(targets.size(), 1u);
        ASSERT_TRUE(admit_target_choice(m.state(), targets[0]).has_value());
        ASSERT_NO_FATAL_FAILURE(m.step());
        ASSERT_NO_FATAL_FAILURE(m.fire());
        for (int t = 0; t < kCovTeleportTicks; ++t) {
          ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
          if (m.tumbet().x == targets[0].x && m.tumbet().y == targets[0].y) seen.effects |= kMoved;
        }
        break;
      }
      case Use::kUtility:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        for (int t = 0; t < 50 && !m.other_team_plays(); ++t) ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        if (m.other_team_plays()) seen.effects |= kTurnEnds;
        break;
      case Use::kSurrender:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        for (int t = 0; t < 50 && m.engine().inventory.surrendered[m.team()] == 0; ++t)
          ASSERT_NO_FATAL_FAILURE(watch(m, row, seen));
        ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, 20));
        ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
        break;
      case Use::kNuclear:
        ASSERT_NO_FATAL_FAILURE(m.select(row.code));
        ASSERT_NO_FATAL_FAILURE(m.fire());
        ASSERT_NO_FATAL_FAILURE(watch_for(m, row, seen, 20));
        break;
    }
  }
};

TEST_P(WeaponCoverage, TheWeaponIsUsedItsEffectIsSeenAndTheMatchSettles) {
  const CoverageRow& row = GetParam();
  CoverageMatch m;
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  Before before;
  before.solid = m.solid_pixels();
  before.stock = m.stock(row.code);
  ASSERT_GT(before.stock, 0);
  before.water_target = m.engine().environment.water_target;
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    before.occupied[s] = m.engine().actors[s].occupied();
    before.health[s] = before.occupied[s] ? m.engine().actors[s].health.record.health : 0;
  }
  const std::uint64_t team = m.team();

  Seen seen;
  ASSERT_NO_FATAL_FAILURE(use(m, row, seen));
  if (m.engine().environment.water_target != before.water_target) seen.effects |= kWaterRises;

  // The match settles: the turn passes on to the other team, or the match is over.
  for (int t = 0; t < kCovSettleTicks && !m.other_team_plays() && !m.match_over(); ++t)
    ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_TRUE(m.other_team_plays() || m.match_over()) << "the turn never passed on";
  if (!m.match_over()) {
    ASSERT_NO_FATAL_FAILURE(m.run(kCovRunOnTicks));
  }

  const std::size_t solid = m.solid_pixels();
  if (solid < before.solid) seen.effects |= kCrater;
  if (solid > before.solid) seen.effects |= kToolPlaced;
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    if (!before.occupied[s]) continue;
    if (!m.engine().actors[s].occupied() || m.engine().actors[s].health.record.health < before.health[s])
      seen.effects |= kDamage;
  }
  if (m.stock(row.code) == before.stock - 1) seen.effects |= kSpent;
  if (m.engine().inventory.surrendered[team] != 0 && m.match_over() && m.engine().turn.no_winner == 0 &&
      m.engine().turn.outcome_team == 2 - team)
    seen.effects |= kSurrenders;

  // A blast may also crater or hurt where the row asserts nothing; every asserted effect must be seen,
  // and a crater and a placed girder exclude each other.
  EXPECT_EQ(seen.effects & row.effects, row.effects)
      << "effects asserted 0x" << std::hex << row.effects << ", seen 0x" << seen.effects << std::dec
      << "; stock " << m.stock(row.code) << " of " << before.stock;
  if ((row.effects & kToolPlaced) != 0) {
    EXPECT_EQ(seen.effects & kCrater, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(HotseatList, WeaponCoverage, ::testing::ValuesIn(kCoverageRows),
                         [](const ::testing::TestParamInfo<CoverageRow>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The table holds the whole hotseat list, each weapon once.
TEST(WeaponCoverageTable, EveryWeaponOfTheHotseatListHasOneRow) {
  std::vector<std::uint8_t> listed = {1, 5};
  listed.insert(listed.end(), weapons::kHotseatVisitOrder.begin(), weapons::kHotseatVisitOrder.end());
  std::vector<std::uint8_t> rows;
  for (const CoverageRow& row : kCoverageRows) rows.push_back(row.code);
  std::sort(listed.begin(), listed.end());
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, listed);
  // The coverage match carries every weapon of the list.
  CoverageMatch m;
  EXPECT_EQ(m.engine().configuration.weapons.size(), listed.size());
}

}  // namespace
}  // namespace zk::runtime
