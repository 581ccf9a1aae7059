// Determinism golden of the player's commands in a scripted two-team match through the runtime, with
// manual tumbet selection. The first team's turn selects its next tumbet and throws a Grenade; in the
// second team's turn a weapon crate falls ahead of its tumbet, which lets a Sheep go that walks into
// the crate, collects it for the team and is set off; the first team calls an Air Strike onto a tumbet of the
// second; the second team skips its turn; the first team surrenders and the second team wins. Every command
// goes through the runtime as a player gives it, and the crate is dropped inside a tick through the world
// objects' own registration. The state projection's digest at the end of each turn must match the committed
// values in every build type, and two runs must agree.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "../../zk-client/hotseat_match/runtime/tests/open_ground_effects.h"
#include "../../zk-client/hotseat_match/runtime/tests/played_turn.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/forwarding_tick_services.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_step.h"
#include "zk/world_objects/effects.h"
#include "zk/world_objects/events.h"

namespace zk::replay {
namespace {

using runtime::GameplayAction;
using runtime::GameplayKind;

constexpr std::uint8_t kGolGrenade = 5;
constexpr std::uint8_t kGolDynamite = 17;
constexpr std::uint8_t kGolSheep = 19;
constexpr std::uint8_t kGolAirStrike = 21;
// The weapon crate holds two units of Dynamite.
constexpr std::uint8_t kGolCrateWeapon = kGolDynamite;
constexpr std::int32_t kGolCrateAmount = 2;
constexpr std::uint8_t kGolManualSelection = 2;
constexpr std::int32_t kGolWhole = 65536;
// The crate falls this far ahead of the tumbet and this far above it (whole pixels).
constexpr std::int32_t kGolCrateAhead = 48;
constexpr std::int32_t kGolCrateAbove = 12;
constexpr std::uint16_t kGolCrateSide = 4;
constexpr std::uint16_t kGolDrumSide = 6;
constexpr std::int32_t kGolNearest = 60;
constexpr std::int32_t kGolSpriteRate = 0x40000;
constexpr int kGolChargeTicks = 25;
constexpr int kGolSettleTicks = 30;
// Longer than the Sheep's walk to the crate, shorter than its fuse.
constexpr int kGolSheepTicks = 300;
constexpr int kGolUseTicks = 60;
constexpr int kGolTurnTicks = 3000;

// The projection digests at the end of each of the five turns.
const std::array<const char*, 5> kCommandsMatchDigests = {
    "2167ff113058651d38ec50e606cc2a2b990e591022a70c2629ecee32c17e115d",
    "c82f27d79d5efd10b7fcdf3976b2ca1336409096923567e283b6fb83c9f9677a",
    "7b09dc9365afe2a9b358ae4f9af7515663f0705ccd367859a208b802c109c3d0",
    "aac434ef6151ea9d64306e8050c0d1e434e4a4fd56b849fbb9eecbcaabe63942",
    "2de6cdc1a040a2bf38a89c5baacf29e5a6dd261c1c5d84c81a8664952dfb0d69",
};

// Tick services that drop a weapon crate at a point when the script asks, in the tick's own world:
// the record is registered as the world objects register every dropped crate, with its task source
// and its cue, and lands on the ground by its own physics.
class CrateDrops final : public match_testkit::ForwardingTickServices {
 public:
  explicit CrateDrops(engine::TickServices& inner) : ForwardingTickServices(inner) {}

  void drop_at(std::int32_t x, std::int32_t y) { pending_ = std::array<std::int32_t, 2>{x, y}; }
  [[nodiscard]] int dropped() const { return dropped_; }

  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    ZK_TRY(ForwardingTickServices::step_homing_constructors(actors, trailer, world));
    if (!pending_) return {};
    const std::array<std::int32_t, 2> at = *std::exchange(pending_, std::nullopt);
    auto objects = world.world_objects.borrow_mut();
    auto sequence = world.projectile_sequence.borrow_mut();
    auto journal = world.journal.borrow_mut();
    engine::ActorTable table;
    table.slots = &actors;
    world_objects::EngineEffectParts parts;
    parts.journal = &*journal;
    parts.actors = &table;
    parts.projectiles = &objects->projectile;
    parts.terrain = world.terrain;
    parts.roster = engine::CueRoster{2, {2, 2}};
    runtime::testing::OpenGround effects(parts);
    world_objects::WorldObjectContext context;
    context.table = &objects->projectile;
    context.appearance = &sequence->sequence;
    context.effects = &effects;
    context.friction_percent = world.configuration->friction;
    ZK_TRY(
        world_objects::register_dropped_crate(context, at[0], at[1], kGolCrateWeapon, kGolCrateAmount, true));
    ++dropped_;
    return {};
  }

 private:
  std::optional<std::array<std::int32_t, 2>> pending_;
  int dropped_ = 0;
};

// A square of solid pixels centred on its position.
masks::OwnedFootprint solid_square(std::uint16_t side) {
  auto plane = masks::new_mask_plane(side, side);
  EXPECT_TRUE(plane.has_value());
  masks::OwnedFootprint square = plane.value_or(masks::OwnedFootprint{});
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) square.set_pixel(x, y);
  }
  square.offset_x = -(side / 2);
  square.offset_y = -(side / 2);
  return square;
}

// Every sprite exists and plays in a few ticks, as the game's do: the test kit's sprites take
// minutes, and a turn would wait that long for the sparks of a blast to go out.
class FastSprites final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, kGolSpriteRate, 1, 8};
  }
};

match_testkit::PreparedMatchRecipe commands_recipe() {
  match_testkit::PreparedMatchRecipe recipe =
      runtime::testing::stocked_recipe({{kGolDynamite, 1}, {kGolSheep, 1}, {kGolAirStrike, 1}});
  recipe.tumbet_selection_mode = kGolManualSelection;
  return recipe;
}

// What the script saw along the way, besides the digests.
struct CommandsRun {
  std::vector<std::string> digests;  // at the end of each turn
  std::uint64_t selected_from = 0;
  std::uint64_t selected_to = 0;
  int crates_dropped = 0;
  std::int32_t dynamite_before_crate = 0;
  std::int32_t dynamite_after_crate = 0;
  std::int32_t grenades_spent = 0;
  std::int32_t sheep_spent = 0;
  std::int32_t strikes_spent = 0;
  bool skip_ended_turn = false;
  bool match_over = false;
  std::uint32_t winner = 0;
  std::uint64_t ticks = 0;
};

struct CommandsMatch : runtime::testing::PlayedTurn {
  CommandsMatch() : PlayedTurn(commands_recipe()) {
    // The world objects' footprints, which a prepared match takes from the game's masks: a crate
    // falls and rests with the first.
    footprints.world_objects =
        std::array<masks::OwnedFootprint, 2>{solid_square(kGolCrateSide), solid_square(kGolDrumSide)};
    // The booby-trap bag the match preparation fills from the options: one without traps.
    engine::BoobyTrapBag& bag = engine().crates.booby_bag;
    bag.available.fill(0);
    bag.available_len = static_cast<std::uint8_t>(bag.available.size());
    engine().crates.booby_bag_defined = 1;
    factory::TurnServiceParts parts;
    parts.sprites = &fast_sprites;
    parts.weapons.descriptors = descriptors;
    parts.weapons.capabilities = capabilities;
    parts.weapons.weapon_words = weapon_words;
    fast_turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    fast_services = std::make_unique<factory::EngineTickServices>(footprints, fast_sprites, *fast_turns);
    drops = std::make_unique<CrateDrops>(*fast_services);
    state().services.tick = drops.get();
  }
  ~CommandsMatch() { state().services.tick = tick_services.get(); }

  [[nodiscard]] std::uint64_t team() const { return slot / 8; }
  // The stock of the weapon with this code of the team that plays in `of`.
  [[nodiscard]] std::int32_t stock_of(std::uint8_t code, std::uint64_t of) {
    const std::uint64_t playing = std::exchange(slot, of);
    const std::int32_t units = stock(code);
    slot = playing;
    return units;
  }
  void settle_in_place() {
    for (int t = 0; t < kGolSettleTicks && tumbet().mode != sim::MovementMode::kIdle; ++t)
      ASSERT_NO_FATAL_FAILURE(step());
  }
  void fire() {
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(GameplayKind::kReleaseCharge));
  }
  [[nodiscard]] std::uint64_t enemy() {
    const std::uint64_t first = slot < 8 ? 8 : 0;
    for (std::uint64_t s = first; s < first + 8; ++s) {
      if (engine().actors[s].occupied()) return s;
    }
    return first;
  }
  [[nodiscard]] bool live_crate() {
    for (const engine::ProjectileRecord& r : engine().projectile) {
      if (!r.vacant() && r.removed() == 0 &&
          r.world.present == static_cast<std::int32_t>(engine::WorldKind::kCrate))
        return true;
    }
    return false;
  }
  // Steps until the next team's turn is under way (or the match is over), then records the digest.
  void end_turn(CommandsRun& run) {
    const std::uint64_t from = team();
    const auto next_turn = [&] {
      const std::optional<std::uint64_t> active = runtime::active_slot(engine());
      return engine().turn.phase == sim::TurnPhase::MatchOver ||
             (engine().turn.phase == sim::TurnPhase::Active && active.has_value() && *active / 8 != from);
    };
    for (int t = 0; t < kGolTurnTicks && !next_turn(); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(next_turn()) << "the turn of team " << from + 1 << " never ended";
    auto digest = engine_state_digest(engine(), cache);
    ASSERT_TRUE(digest.has_value()) << digest.error();
    run.digests.push_back(zk::base::lower_hex_digest(*digest));
    if (const std::optional<std::uint64_t> active = runtime::active_slot(engine())) slot = *active;
  }

  FastSprites fast_sprites;
  std::unique_ptr<factory::EngineTurnSettlement> fast_turns;
  std::unique_ptr<factory::EngineTickServices> fast_services;
  std::unique_ptr<CrateDrops> drops;
  ReplayCache cache;
};

void play(CommandsRun& run) {
  CommandsMatch m;

  // Turn 1: the first team selects its next tumbet and throws a Grenade.
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  run.selected_from = m.slot;
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSelectNextTumbet));
  ASSERT_NO_FATAL_FAILURE(m.step());
  m.slot = runtime::active_slot(m.engine()).value_or(m.slot);
  run.selected_to = m.slot;
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  ASSERT_NO_FATAL_FAILURE(m.select(kGolGrenade));
  const std::int32_t grenades = m.stock(kGolGrenade);
  const std::optional<std::int32_t> aim = m.aim_at_landscape(kGolNearest);
  ASSERT_TRUE(aim.has_value());
  ASSERT_NO_FATAL_FAILURE(m.aim_up_to(*aim));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kGolChargeTicks));
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kReleaseCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kGolUseTicks));
  run.grenades_spent = grenades - m.stock(kGolGrenade);
  ASSERT_NO_FATAL_FAILURE(m.end_turn(run));

  // Turn 2: a weapon crate falls ahead of the second team's tumbet; the tumbet lets a Sheep go, the
  // Sheep walks into the crate and collects it for its team, and goes off on the next Fire.
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  run.dynamite_before_crate = m.stock(kGolCrateWeapon);
  const std::int32_t facing = m.tumbet().facing;
  m.drops->drop_at(m.tumbet().x + facing * kGolCrateAhead * kGolWhole,
                   m.tumbet().y - kGolCrateAbove * kGolWhole);
  ASSERT_NO_FATAL_FAILURE(m.run(kGolSettleTicks));
  run.crates_dropped = m.drops->dropped();
  ASSERT_TRUE(m.live_crate());
  ASSERT_NO_FATAL_FAILURE(m.select(kGolSheep));
  const std::int32_t sheep = m.stock(kGolSheep);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  for (int t = 0; t < kGolSheepTicks && m.live_crate(); ++t) ASSERT_NO_FATAL_FAILURE(m.step());
  run.dynamite_after_crate = m.stock(kGolCrateWeapon);
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kStartCharge));
  ASSERT_NO_FATAL_FAILURE(m.run(kGolUseTicks));
  const std::uint64_t sheep_slot = m.slot;
  ASSERT_NO_FATAL_FAILURE(m.end_turn(run));
  run.sheep_spent = sheep - m.stock_of(kGolSheep, sheep_slot);

  // Turn 3: the first team calls an Air Strike onto a tumbet of the second.
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  ASSERT_NO_FATAL_FAILURE(m.select(kGolAirStrike));
  const std::int32_t strikes = m.stock(kGolAirStrike);
  const sim::MovementRecord& target = m.engine().actors[m.enemy()].movement;
  const runtime::TargetChoice choice{
      runtime::engine_next_tick(m.engine()), m.state().epoch, m.engine().turn.owner_team,
      m.engine().turn.owner_member,          target.x,        target.y};
  const auto chosen =
      m.runtime->submit_gameplay_action(GameplayAction{GameplayKind::kChooseTarget, 0, 0, choice});
  ASSERT_TRUE(chosen.has_value()) << chosen.error().message();
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_NO_FATAL_FAILURE(m.fire());
  ASSERT_NO_FATAL_FAILURE(m.run(kGolUseTicks));
  run.strikes_spent = strikes - m.stock(kGolAirStrike);
  ASSERT_NO_FATAL_FAILURE(m.end_turn(run));

  // Turn 4: the second team skips its turn.
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  const std::uint64_t skipping = m.team();
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSkipTurn));
  ASSERT_NO_FATAL_FAILURE(m.step());
  run.skip_ended_turn = m.engine().turn.phase != sim::TurnPhase::Active ||
                        runtime::active_slot(m.engine()).value_or(skipping * 8) / 8 != skipping;
  ASSERT_NO_FATAL_FAILURE(m.end_turn(run));

  // Turn 5: the first team surrenders.
  ASSERT_NO_FATAL_FAILURE(m.settle_in_place());
  ASSERT_NO_FATAL_FAILURE(m.route(GameplayKind::kSurrender));
  ASSERT_NO_FATAL_FAILURE(m.end_turn(run));
  run.match_over = m.engine().turn.phase == sim::TurnPhase::MatchOver;
  run.winner = m.engine().turn.no_winner == 0 ? m.engine().turn.outcome_team : 0;
  run.ticks = runtime::engine_next_tick(m.engine());
}

TEST(CommandsMatchGolden, SelectionSkipSurrenderACrateAndThreeWeaponKinds) {
  CommandsRun first;
  ASSERT_NO_FATAL_FAILURE(play(first));
  CommandsRun second;
  ASSERT_NO_FATAL_FAILURE(play(second));
  EXPECT_EQ(first.digests, second.digests);

  // The selection moved the turn to the first team's other tumbet.
  EXPECT_EQ(first.selected_from / 8, 0u);
  EXPECT_EQ(first.selected_to / 8, 0u);
  EXPECT_NE(first.selected_to, first.selected_from);
  // One crate fell and its two units of Dynamite went to the second team.
  EXPECT_EQ(first.crates_dropped, 1);
  EXPECT_EQ(first.dynamite_after_crate, first.dynamite_before_crate + kGolCrateAmount);
  // Each weapon spent one unit; the skip ended the second team's turn at once.
  EXPECT_EQ(first.grenades_spent, 1);
  EXPECT_EQ(first.sheep_spent, 1);
  EXPECT_EQ(first.strikes_spent, 1);
  EXPECT_TRUE(first.skip_ended_turn);
  // The first team's surrender ends the match with the second team the winner.
  EXPECT_TRUE(first.match_over);
  EXPECT_EQ(first.winner, 2u);

  ASSERT_EQ(first.digests.size(), kCommandsMatchDigests.size());
  for (std::size_t turn = 0; turn < kCommandsMatchDigests.size(); ++turn) {
    EXPECT_EQ(first.digests[turn], kCommandsMatchDigests[turn])
        << "turn " << turn + 1 << " of " << first.ticks << " ticks";
  }
}

}  // namespace
}  // namespace zk::replay
