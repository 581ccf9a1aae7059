// Determinism golden of whole turns with the production tick and turn services: three teams of two
// tumbets on a generated landscape play turns that end by timeout while the script drops a tumbet of
// the third team into the sea and, in later turns, launches grenades through the engine's own
// constructor beside the tumbets of the first two teams. The blasts take their health, the dead play
// their deaths and leave graves, the tumbet in the sea drowns, and the third team wins the round. The
// engine's digest at the end must match the committed value in every build type, and two runs must
// agree all along (compared every 25 ticks).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "factory_test_support.h"
#include "match_step_resources.h"
#include "test_launch.h"
#include "world_steps_parts.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_step.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/match_start.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/forwarding_tick_services.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

constexpr std::uint64_t kWholeTurnsDigest = 0xc79204fd96c9e92bull;
constexpr std::int32_t kOne = 1 << 16;
constexpr int kTickLimit = 4'500;
const sim::ProviderEntry kDrownProvider{0, 400, 0x1000, 1, 8};

// The slot of each tumbet: team index * 8 + member index.
constexpr std::size_t kSeaTumbet = 16;  // the third team's first tumbet
// The turn (counted from 1) in which a grenade lands beside each target, and the target.
struct GrenadeDrop {
  int turn = 0;
  std::size_t slot = 0;
};
constexpr std::array<GrenadeDrop, 4> kDrops{{{3, 0}, {5, 8}, {7, 1}, {10, 9}}};
constexpr int kSeaTurn = 2;
constexpr int kScriptTick = 40;  // the tick of its turn at which the script acts

// The production services, with the script's grenades launched after the deferred constructors of
// the tick that asks for them: inside the tick, through the match's own constructor, so that a
// failure would fail the tick like any other.
class ScriptedServices final : public match_testkit::ForwardingTickServices {
 public:
  ScriptedServices(EngineTickServices& inner, const masks::MatchFootprints& footprints)
      : ForwardingTickServices(inner), inner_(inner), footprints_(footprints), holders_(footprints) {}

  // The next tick launches a grenade at (x, y), 16.16.
  void launch_at(std::int32_t x, std::int32_t y) { pending_ = std::array<std::int32_t, 2>{x, y}; }
  [[nodiscard]] int launched() const { return launched_; }

  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    if (auto stepped = inner_.step_homing_constructors(actors, trailer, world); !stepped) return stepped;
    if (!pending_) return {};
    const std::array<std::int32_t, 2> at = *std::exchange(pending_, std::nullopt);
    constexpr std::uint64_t kGrenade = 1;  // Bazooka and Grenade are the first configured weapons
    const auto built = test::launch_configured_weapon(
        world, actors, footprints_, holders_, sim::LaunchOwner{at[0], at[1], 0, 0, 0, 1'500}, 3, 2, kGrenade);
    if (!built) return built;
    ++launched_;
    return {};
  }

 private:
  EngineTickServices& inner_;
  const masks::MatchFootprints& footprints_;
  masks::MatchHolderFootprints holders_;
  std::optional<std::array<std::int32_t, 2>> pending_;
  int launched_ = 0;
};

// Every sprite exists with a cycle of 8 frames, as in the other tests, but the ordinary death plays
// once, as the game's own death sprite does, in about a hundred ticks, so that a death ends and its
// tumbet becomes a grave.
class OnceDyingSprites final : public sim::MatchSpriteTable {
 public:
  static constexpr std::int32_t kDeathRate = 0x40000;
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    if (sprite == engine::kSpriteOrdinaryDeath) return sim::ProviderEntry{phase, sprite, kDeathRate, 0, 8};
    return sim::ProviderEntry{phase, sprite, 0x1000, 1, 8};
  }
};

// A column of the landscape with nothing below the given row down to the sea, for the tumbet that
// falls into it (16.16), or none.
std::optional<std::int32_t> open_column(const engine::MatchEngine& engine, std::int32_t from_row) {
  const std::int32_t sea = engine.trailer.entry_context.world_height;
  for (std::int32_t x = 8; x < 1912; x += 4) {
    bool open = true;
    for (std::int32_t y = from_row; y < sea && open; y += 2) {
      open = !match_testkit::tumbet_blocked_at(engine.terrain, x * kOne, y * kOne);
    }
    if (open) return x * kOne;
  }
  return std::nullopt;
}

struct Played {
  std::vector<std::uint64_t> digests;  // after every 25th tick and the last
  int turns = 0;
  int launched = 0;
  bool sea_fall = false;
  bool drowned = false;
  int deaths = 0;  // tumbets that left the match
  int graves = 0;
  std::uint32_t winner = 0;
  int ticks = 0;
  engine::Statistics statistics;
};

void play(Played& run) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(3, 2);
  // A grenade's blast beside a tumbet of the first two teams takes all its health.
  recipe.teams = {{15, 15}, {15, 15}, {25, 25}};
  recipe.turn_seconds = 5;
  recipe.starting_inventory[5] = 1;  // gives the configuration its Bazooka and Grenade
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = start_match_engine(std::move(*prepared));
  const masks::MatchFootprints footprints = test::world_footprints();
  OnceDyingSprites sprites;
  const std::vector<engine::InventoryWeaponDescriptor> descriptors =
      configured_weapon_descriptors(engine->configuration);
  TurnServiceParts parts;
  parts.sprites = &sprites;
  parts.weapons.descriptors = descriptors;
  EngineTurnSettlement turns(parts);
  EngineTickServices production(footprints, sprites, turns, nullptr, kDrownProvider);
  ScriptedServices services(production, footprints);

  std::uint8_t carry = 0;
  std::uint8_t owner_team = 0;
  int turn_tick = 0;
  std::array<bool, sim::kActorSlots> was_alive{};
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) was_alive[n] = engine->actors[n].occupied();
  int t = 0;
  for (; t < kTickLimit && engine->turn.phase != sim::TurnPhase::MatchOver; ++t) {
    const sim::TurnRecord& turn = engine->turn;
    if (turn.owner_present != 0 && turn.owner_team != owner_team) {
      owner_team = turn.owner_team;
      ++run.turns;
      turn_tick = 0;
    }
    if (turn_tick == kScriptTick) {
      if (run.turns == kSeaTurn && engine->actors[kSeaTumbet].occupied()) {
        // Lifted over open water, the tumbet falls into the sea.
        const std::int32_t row = engine->trailer.entry_context.world_height - 120;
        const auto x = open_column(*engine, row);
        ASSERT_TRUE(x.has_value()) << "the landscape has no open column over the sea";
        sim::MatchActorSlot& slot = engine->actors.edit(kSeaTumbet);
        slot.movement.x = *x;
        slot.movement.y = row * kOne;
        slot.movement.vy = 0;
        run.sea_fall = true;
      }
      for (const GrenadeDrop& drop : kDrops) {
        if (drop.turn != run.turns || !engine->actors[drop.slot].occupied()) continue;
        const sim::MovementRecord& target = engine->actors[drop.slot].movement;
        services.launch_at(target.x + 3 * kOne, target.y - 12 * kOne);
      }
    }
    ++turn_tick;
    auto output = engine::advance_match_tick(*engine, {}, carry, services);
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    carry = output->marks.carry;
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      const sim::MatchActorSlot& slot = engine->actors[n];
      if (slot.occupied() && slot.movement.mode == sim::MovementMode::kDrowningPose && n == kSeaTumbet) {
        run.drowned = true;
      }
      if (!slot.occupied() && was_alive[n]) {
        was_alive[n] = false;
        ++run.deaths;
      }
    }
    if (t % 25 == 24) run.digests.push_back(match_testkit::engine_digest(*engine).whole);
  }
  run.digests.push_back(match_testkit::engine_digest(*engine).whole);
  run.ticks = t;
  run.launched = services.launched();
  for (const engine::GraveRecord& grave : engine->grave) run.graves += grave.vacant() ? 0 : 1;
  run.winner = engine->turn.outcome_team;
  run.statistics = engine->statistics;
}

TEST(WholeTurnsGolden, ThreeTeamsThroughBlastsDeathsAndTheSeaToAWonRound) {
  Played first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  Played second;
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(first.digests, second.digests);
  EXPECT_GE(first.turns, 10);
  EXPECT_TRUE(first.sea_fall);
  EXPECT_TRUE(first.drowned);
  EXPECT_EQ(first.launched, 4);
  EXPECT_GE(first.deaths, 5);
  EXPECT_GE(first.graves, 1);
  EXPECT_EQ(first.winner, 3u);
  // The round statistics counted the blasts' and the sea's hits: every credited hit is damage one
  // tumbet received and another (or the same) dealt, and the deaths were credited as kills.
  const engine::Statistics& s = first.statistics;
  std::int64_t received = 0;
  std::int64_t dealt = 0;
  std::int64_t kills = 0;
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    received += s.counters[engine::kDamageReceivedCounter][n];
    dealt += s.counters[engine::kDamageDealtCounter][n] + s.counters[engine::kOwnDamageCounter][n];
    kills += s.counters[engine::kKillsCounter][n] + s.counters[engine::kOwnKillsCounter][n];
  }
  EXPECT_GT(received, 0);
  EXPECT_EQ(received, dealt);
  EXPECT_GE(kills, 1);
  EXPECT_EQ(first.digests.back(), kWholeTurnsDigest)
      << std::hex << "0x" << first.digests.back() << std::dec << " after " << first.ticks << " ticks, "
      << first.turns << " turns, " << first.deaths << " deaths, " << first.graves << " graves, winner "
      << first.winner;
}

}  // namespace
}  // namespace zk::factory
