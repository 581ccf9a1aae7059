#include "zk/factory/turn_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/between_turns.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_outcome.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/roster.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::factory {
namespace {

using engine::MovementSessionError;
using sim::TurnPhase;

// A sprite table that knows every sprite: its provider entry plays the sprite from the phase.
class EverySprite final : public sim::MatchSpriteTable {
 public:
  std::expected<void, base::TextError> load_profile_sprites(std::span<const std::uint32_t>) override {
    return {};
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return sim::ProviderEntry{phase, sprite, 0, 0, 1};
  }
};

// Caption tables that spell out what was asked, or refuse one kind.
class SpelledCaptions final : public engine::RootCaptionTables {
 public:
  std::optional<std::uint32_t> refused_kind;
  std::expected<std::optional<std::string>, base::TextError> read_root_captions(
      std::uint32_t kind, std::uint8_t, std::uint32_t, std::string_view parameter) const override {
    if (refused_kind == kind) return std::unexpected(base::TextError("The caption table refused."));
    return std::string("caption ") + std::to_string(kind) + " " + std::string(parameter);
  }
};

// The environment's water rule: records the rows it turns into water.
class RecordedRows final : public engine::WaterRowRule {
 public:
  std::vector<std::int32_t> rows;
  std::expected<void, base::TextError> apply_water_row(std::int32_t row) override {
    rows.push_back(row);
    return {};
  }
};

// The actor step's sub-steps: nothing moves.
class StillActors final : public engine::ActorStepServices {
 public:
  std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      engine::ActorStepWorld&, sim::MatchActorSlot&, const engine::ObstacleTable&, engine::ActorTable&,
      const engine::ActorEntryContext&) override {
    return {};
  }
  bool contact_effects_overflowed(engine::ActorStepWorld&) override { return false; }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      engine::ActorStepWorld&, sim::MatchActorSlot&, const engine::ObstacleTable&,
      const engine::ActorEntryContext&) override {
    return {};
  }
  std::expected<bool, base::TextError> checked_collision_footprints(engine::ActorStepWorld&,
                                                                    const engine::StepTerrain&) override {
    return true;
  }
  std::expected<void, MovementSessionError> step_projectiles(engine::ActorStepWorld&, engine::ActorTable&,
                                                             const engine::StepTerrain&) override {
    return {};
  }
  std::expected<void, MovementSessionError> dispatch_tick_commands(
      engine::ActorStepWorld&, engine::ActorTable&, const engine::StepTerrain&,
      std::span<const engine::ObstacleEntry>) override {
    return {};
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      engine::ActorStepWorld&, const engine::StepTerrain&) override {
    return std::vector<engine::ObstacleEntry>{};
  }
  std::expected<bool, MovementSessionError> actor_prefix_step(engine::ActorStepWorld&, engine::ActorTable&,
                                                              std::uint64_t,
                                                              const engine::StepTerrain&) override {
    return false;
  }
  bool idle_weapon_draw_due(engine::ActorStepWorld&, std::uint64_t, sim::MovementMode, bool) override {
    return false;
  }
  std::expected<void, MovementSessionError> rope_idle_weapon_draw(engine::ActorStepWorld&,
                                                                  engine::ActorTable&,
                                                                  std::uint64_t) override {
    return {};
  }
  std::expected<void, MovementSessionError> select_idle_weapon(engine::ActorStepWorld&, engine::ActorTable&,
                                                               std::uint64_t) override {
    return {};
  }
  std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(engine::ActorStepWorld&,
                                                                           engine::ActorTable&,
                                                                           std::uint64_t) override {
    return std::uint8_t{0};
  }
  std::expected<void, base::TextError> collect_crates_automatically(engine::ActorStepWorld&,
                                                                    engine::ActorTable&,
                                                                    std::uint64_t) override {
    return {};
  }
  void owned_footprint_view(engine::ActorStepWorld&, const engine::StepTerrain&) override {}
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(engine::ActorStepWorld&,
                                                                   engine::ActorTable&, std::uint64_t,
                                                                   const engine::StepTerrain&,
                                                                   const engine::ObstacleTable&,
                                                                   std::int32_t) override {
    return std::uint8_t{0};
  }
  std::expected<void, base::TextError> consume_pending_ammo(engine::ActorStepWorld&, std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> construct_damage_text_task(engine::ActorStepWorld&, std::int32_t,
                                                                  std::int32_t, std::uint32_t, std::uint32_t,
                                                                  std::uint64_t) override {
    return {};
  }
  std::expected<bool, MovementSessionError> actor_ordinary_death(engine::ActorStepWorld&, engine::ActorTable&,
                                                                 std::uint64_t, const engine::StepTerrain&,
                                                                 bool) override {
    return true;
  }
  bool death_finished(engine::ActorStepWorld&, std::uint64_t) override { return false; }
  std::expected<bool, MovementSessionError> step_actor_principal(engine::ActorStepWorld&, engine::ActorTable&,
                                                                 std::uint64_t, const engine::StepTerrain&,
                                                                 bool, bool) override {
    return false;
  }
  std::expected<void, base::TextError> construct_fire_children(engine::ActorStepWorld&, engine::ActorTable&,
                                                               std::uint64_t,
                                                               const engine::StepTerrain&) override {
    return {};
  }
};

// The tick's services: every phase but settlement does nothing; settlement runs on the tick's
// settlement record with the production turn services.
class SettlingTick final : public engine::TickServices {
 public:
  explicit SettlingTick(engine::TurnSettlementServices& turn) : turn_(turn) {}

  std::shared_ptr<engine::CpuPlayerRecord> copy_cpu_record(const engine::CpuPlayerRecord&) override {
    return nullptr;
  }
  std::expected<std::vector<engine::MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld&, const engine::SlotTable&, const sim::ActorTableTrailer&) override {
    return std::vector<engine::MatchCommand>{};
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      const engine::TickWorld&) override {
    return std::vector<engine::ObstacleEntry>{};
  }
  const engine::GirderStamper* girder_stamper() override { return nullptr; }
  std::span<const engine::ActorStepWeapon> actor_step_weapons() override { return {}; }
  engine::ActorStepServices& actor_step_services(engine::TickWorld&) override { return actors_; }
  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable&, sim::ActorTableTrailer&,
                                                                engine::TickWorld&) override {
    return {};
  }
  std::expected<void, base::TextError> settle_turn(engine::SlotTable& slots, sim::ActorTableTrailer& trailer,
                                                   engine::TickWorld& world,
                                                   const engine::TickMovementContext& context) override {
    engine::TurnSettlementState state = *world.settlement.borrow();
    ZK_TRY(engine::settle_turn_text(state, slots, trailer, world, context, turn_));
    *world.settlement.borrow_mut() = state;
    return {};
  }

 private:
  engine::TurnSettlementServices& turn_;
  StillActors actors_;
};

class TurnServices : public ::testing::Test {
 protected:
  void SetUp() override { build(match_testkit::even_recipe(2, 2)); }

  void build(const match_testkit::PreparedMatchRecipe& recipe, engine::WaterRowRule* water_rows = nullptr) {
    auto prepared = match_testkit::build_prepared_match(recipe);
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine = engine::build_match_engine(std::move(*prepared));
    // The field at rest.
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (!engine->actors[s].occupied()) continue;
      sim::MatchActorSlot& slot = engine->actors.edit(s);
      slot.movement.vx = 0;
      slot.movement.vy = 0;
      slot.movement.rest_words = {};
      slot.movement.mode = sim::MovementMode::kIdle;
    }
    descriptors = configured_weapon_descriptors(engine->configuration);
    TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    parts.captions = &captions;
    parts.water_rows = water_rows;
    services = std::make_unique<EngineTurnSettlement>(parts);
    ticks = std::make_unique<SettlingTick>(*services);
  }

  // One tick; the output, or the failure text.
  std::expected<engine::TickOutput, base::TextError> tick() {
    return engine::advance_match_tick(*engine, {}, 0, *ticks);
  }

  // Runs ticks until the committed turn result has `code`; the number of ticks it took (-1 when it
  // did not come within `limit`, or a tick failed).
  int ticks_until(std::uint8_t code, int limit) {
    for (int n = 1; n <= limit; ++n) {
      const auto output = tick();
      EXPECT_TRUE(output.has_value()) << output.error().message();
      if (!output) return -1;
      outputs.push_back(*output);
      if (engine->settlement.result.code == code) return n;
    }
    return -1;
  }

  [[nodiscard]] std::uint64_t current_slot() const {
    return (engine->turn.owner_team - 1u) * 8u + (engine->turn.owner_member - 1u);
  }

  EverySprite sprites;
  SpelledCaptions captions;
  std::unique_ptr<engine::MatchEngine> engine;
  std::vector<engine::InventoryWeaponDescriptor> descriptors;
  std::unique_ptr<EngineTurnSettlement> services;
  std::unique_ptr<SettlingTick> ticks;
  std::vector<engine::TickOutput> outputs;
};

bool has_cue(const engine::TickOutput& output, std::uint32_t type, std::uint32_t team, std::uint32_t sound) {
  return std::ranges::any_of(output.common_cues, [&](const engine::CommonCueRecord& c) {
    return c.type == type && c.sound == sound && (type != engine::kCommonTeamCue || c.team == team);
  });
}

TEST_F(TurnServices, WholeTurnsPassFromTeamToTeam) {
  engine->settlement.control_markers = true;
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  const std::uint8_t first_team = engine->turn.owner_team;
  EXPECT_EQ(engine->turn.phase, TurnPhase::Active);
  EXPECT_EQ(engine->turn.turn_left_ms, 45000);
  EXPECT_EQ(engine->settlement.result.first, first_team);
  EXPECT_EQ(engine->settlement.result.second, engine->turn.owner_member);
  // The turn start activated the tumbet: its team plays it, the team bars slide in and only the
  // current tumbet carries the control marker.
  const std::uint64_t first_slot = current_slot();
  EXPECT_EQ(engine->inventory.active_tumbet[first_team - 1u], engine->turn.owner_member);
  EXPECT_EQ(engine->inventory.activated[first_slot].present, 1);
  EXPECT_EQ(engine->team_bars.slide_target, engine::kTeamBarsShown);
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    if (!engine->actors[s].occupied()) continue;
    EXPECT_EQ(engine->actors[s].context.context_tail_word, s == first_slot ? 1u : 0u) << s;
  }

  std::vector<std::uint8_t> teams{first_team};
  for (int turn = 0; turn < 3; ++turn) {
    outputs.clear();
    // 45 seconds of 20 ms ticks, then the next team's turn in the tick after.
    ASSERT_EQ(ticks_until(engine::kTurnResultTurnOver, 3000), 2250) << "turn " << turn;
    EXPECT_EQ(engine->turn.phase, TurnPhase::TurnOver);
    EXPECT_EQ(engine->turn.owner_present, 0);
    // The last seconds are counted down: the team's speech at 4,999 ms, then a tick each second;
    // the time-out cue and the reply of another team when the clock runs out.
    const std::size_t last = outputs.size() - 1;
    EXPECT_TRUE(has_cue(outputs[last - 249], engine::kCommonTeamCue, teams.back(), 22));
    EXPECT_TRUE(outputs[last - 200].common_cues.empty());
    ASSERT_TRUE(has_cue(outputs[last - 199], engine::kCommonEnvironmentCue, 0, 61));
    EXPECT_EQ(outputs[last - 199].common_cues.front().volume, 52429);  // 0.8 with 4 seconds to go
    EXPECT_TRUE(has_cue(outputs[last], engine::kCommonEnvironmentCue, 0, 61));
    EXPECT_TRUE(has_cue(outputs[last], engine::kCommonTeamCue, 3u - teams.back(), 2));
    // The timed-out tumbet retired with its active seconds.
    EXPECT_GE(engine->inventory.accounting[current_slot()], 45u);
    EXPECT_EQ(engine->inventory.active_tumbet[teams.back() - 1u], 0u);

    ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 10), 1) << "turn " << turn;
    EXPECT_EQ(engine->turn.phase, TurnPhase::Active);
    EXPECT_NE(engine->turn.owner_team, teams.back());
    teams.push_back(engine->turn.owner_team);
  }
  EXPECT_EQ(teams[0], teams[2]);
  EXPECT_EQ(teams[1], teams[3]);
  EXPECT_EQ(engine->turn.turns_started, 4u);
  EXPECT_TRUE(engine->settlement.totals_recorded);
  EXPECT_EQ(engine->settlement.marks.living_teams, 2u);
}

TEST_F(TurnServices, SelectionPauseBeepsAndHoldsTheTurnClock) {
  engine->configuration.pre_action_pause_seconds = 3;
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  EXPECT_EQ(engine->turn_control.selection.a8[engine->turn.owner_team - 1u], 3000u);
  EXPECT_EQ(engine->turn_control.selection.controller_blocked, 1);
  outputs.clear();
  ASSERT_EQ(ticks_until(engine::kTurnResultTurnOver, 3000), 2250 + 149);

  struct Beep {
    std::size_t tick = 0;
    std::int32_t factor = 0;
  };
  std::vector<Beep> beeps;
  for (std::size_t n = 0; n < outputs.size(); ++n) {
    for (std::size_t e = 0; e < outputs[n].index.size(); ++e) {
      const engine::JournalIndexEntry& entry = outputs[n].index[e];
      if (entry.kind != engine::kSelectionPauseBeepCode) continue;
      EXPECT_EQ(entry.entity, current_slot());
      const auto& payload = outputs[n].actor_effects.at(entry.data[2]);
      std::uint32_t factor = 0;
      for (std::size_t i = 0; i < 4; ++i) factor |= std::uint32_t{payload[8 + i]} << (8 * i);
      beeps.push_back({n + 2, static_cast<std::int32_t>(factor)});
    }
  }
  // Counted from the turn's first tick: 2,980 ms left at tick 2, 1,980 at 52, 980 at 102, the end
  // at 151.
  ASSERT_EQ(beeps.size(), 4u);
  const std::size_t at[] = {2, 52, 102, 151};
  const std::int32_t factor[] = {70451, 73182, 75913, 78643};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(beeps[i].tick, at[i]);
    EXPECT_EQ(beeps[i].factor, factor[i]);
  }
}

TEST_F(TurnServices, ShotEarnsTheConfiguredRetreatAndTheNextTurnFollowsIt) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.starting_inventory[1] = 5;  // Bazooka
  build(recipe);
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  const std::uint8_t team = engine->turn.owner_team;
  const std::uint64_t slot = current_slot();
  const auto bazooka = std::ranges::find_if(descriptors, [](const auto& d) { return d.id == 1; });
  ASSERT_NE(bazooka, descriptors.end());
  const std::optional<engine::WeaponRetreatProfile> profile =
      configured_retreat_profile(engine->configuration, 1);
  ASSERT_TRUE(profile.has_value());
  EXPECT_FALSE(profile->firearm_retreat_ms.has_value());
  EXPECT_FALSE(profile->melee_retreat_ms.has_value());

  // The weapon intake's fired flag for the Bazooka in the tumbet's weapon entry.
  engine::ActorControls& controls = engine->inventory.actor_controls[slot];
  controls.selection_present = 1;
  controls.selected_weapon = static_cast<std::uint32_t>(bazooka - descriptors.begin());
  engine->settlement.weapon_fired = true;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(engine->turn.phase, TurnPhase::Retreat);
  const std::int32_t retreat = engine->turn.retreat_left_ms;
  EXPECT_GE(retreat, 3000);  // at least the configured 3 seconds
  EXPECT_GE(retreat, profile->fire_retreat_ms);
  EXPECT_TRUE(engine->settlement.marks.attack_seen);

  // The retreat runs out, the tumbet retires and the other team's turn starts.
  ASSERT_GE(ticks_until(engine::kTurnResultNewTurn, retreat / 20 + 10), 1);
  EXPECT_NE(engine->turn.owner_team, team);
  EXPECT_EQ(engine->inventory.team_weapon[team - 1u], 0);
  EXPECT_TRUE(engine->inventory.retired[slot].present);
}

// The turn's tumbet owns the hits from its turn start on (the hits themselves are counted through
// the whole turns of WholeTurnsGolden); once its turn is over and the field has settled, the closing
// clears the turn's summary and the next turn's tumbet takes over.
TEST_F(TurnServices, TheTurnsTumbetOwnsTheRoundStatistics) {
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  const std::uint64_t owner_slot = current_slot();
  const std::uint64_t owner =
      std::uint64_t{engine->turn.owner_team} | (std::uint64_t{engine->turn.owner_member} << 32);
  EXPECT_EQ(engine->statistics.turn_actor, owner);
  engine->statistics.summary.revenge_team = 3;  // what crediting left of the turn
  ASSERT_EQ(ticks_until(engine::kTurnResultTurnOver, 3000), 2250);
  EXPECT_EQ(engine->statistics.turn_actor, owner);
  ASSERT_GE(ticks_until(engine::kTurnResultNewTurn, 500), 1);
  EXPECT_EQ(engine->statistics.summary, engine::StatisticsTurnSummary{});
  // It fired no weapon: no credited turn.
  EXPECT_EQ(engine->statistics.turn_records[owner_slot].turns, 0);
  EXPECT_NE(engine->statistics.turn_actor, owner);
  EXPECT_EQ(engine->statistics.turn_actor,
            std::uint64_t{engine->turn.owner_team} | (std::uint64_t{engine->turn.owner_member} << 32));
}

TEST_F(TurnServices, CurrentTumbetThatDiesEndsTheTurnInTheSameTick) {
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(tick().has_value());
  const std::uint64_t slot = current_slot();
  engine->actors.edit(slot).health.record.health = 0;
  const auto output = tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(engine->turn.phase, TurnPhase::TurnOver);
  EXPECT_EQ(engine->turn.owner_present, 0);
  EXPECT_EQ(engine->inventory.active_tumbet[slot / 8], 0u);
  EXPECT_TRUE(engine->inventory.retired[slot].present);
}

TEST_F(TurnServices, LastTeamStandingEndsTheRoundOnceTheFieldIsQuiet) {
  // The winner's speech: the flawless line when its team took no damage in the round.
  struct Case {
    std::int32_t damage_taken = 0;
    std::uint32_t sound = 0;
  };
  for (const Case c : {Case{0, engine::kFlawlessWinSound}, Case{25, engine::kWinSound}}) {
    SCOPED_TRACE(c.damage_taken);
    build(match_testkit::even_recipe(2, 2));
    outputs.clear();
    ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
    const std::uint8_t winner = engine->turn.owner_team;
    const std::uint8_t loser = 3 - winner;
    engine->statistics.counters[engine::kDamageReceivedCounter][(winner - 1u) * 8u + 1u] = c.damage_taken;
    // The other team surrenders, and the tumbet's controls have ended: the team totals are taken
    // again and only one team lives.
    engine->inventory.surrendered[loser - 1u] = 1;
    engine->turn_control.controls_ended = 1;
    ASSERT_GE(ticks_until(engine::kTurnResultRoundOver, 500), 1);
    EXPECT_EQ(engine->settlement.result.first, 0);  // not a draw
    EXPECT_EQ(engine->settlement.result.second, winner);
    EXPECT_EQ(engine->turn.phase, TurnPhase::MatchOver);
    // The eliminated team's row left the team bars with its sound; the winner's caption.
    EXPECT_EQ(std::ranges::count(engine->root_hud.teams, loser), 0);
    EXPECT_TRUE(std::ranges::any_of(outputs, [](const engine::TickOutput& o) {
      return has_cue(o, engine::kCommonEnvironmentCue, 0, engine::kRemovedRowSound);
    }));
    EXPECT_TRUE(has_cue(outputs.back(), engine::kCommonTeamCue, winner, c.sound));
    EXPECT_TRUE(std::ranges::any_of(engine->root_hud.entries, [&](const engine::RootHudEntry& e) {
      return e.caption_word == winner + engine::kTeamCaptionBase && e.caption().starts_with("caption 1 ");
    }));
  }
}

// The turn outcome of a tick keeps no copies of its own: when it fails (here at the winner's caption,
// after the tick has retired the last team's tumbet from the inventory and settled the turn), the
// tick's undo leaves the whole engine as it was, and the same tick runs through once the caption is
// there.
TEST_F(TurnServices, AFailingTurnOutcomeFailsTheTickAndLeavesTheEngine) {
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  const std::uint8_t winner = engine->turn.owner_team;
  engine->inventory.surrendered[2u - winner] = 1;
  engine->turn_control.controls_ended = 1;
  captions.refused_kind = engine::kWinnerCaptionKind;
  int failed_at = -1;
  for (int n = 1; n <= 500 && failed_at < 0; ++n) {
    const auto digest = match_testkit::engine_digest(*engine);
    const engine::EngineInventory inventory = engine->inventory;
    const auto output = tick();
    if (output) continue;
    failed_at = n;
    EXPECT_EQ(output.error().message(), "The caption table refused.");
    EXPECT_EQ(match_testkit::changed_fields(digest, match_testkit::engine_digest(*engine)),
              std::vector<std::string>{});
    EXPECT_TRUE(engine->inventory == inventory);
    EXPECT_FALSE(engine->actors.marked());
    EXPECT_FALSE(engine->common_registry.marked());
  }
  ASSERT_GE(failed_at, 1);
  EXPECT_NE(engine->turn.phase, TurnPhase::MatchOver);
  captions.refused_kind.reset();
  const engine::EngineInventory before_round_over = engine->inventory;
  const auto output = tick();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_FALSE(engine->inventory == before_round_over);
  EXPECT_EQ(engine->settlement.result.code, engine::kTurnResultRoundOver);
  EXPECT_EQ(engine->turn.phase, TurnPhase::MatchOver);
  EXPECT_TRUE(has_cue(*output, engine::kCommonTeamCue, winner, engine::kFlawlessWinSound));
}

TEST_F(TurnServices, RefusedStageTextFailsTheTickAndLeavesTheEngine) {
  // In the last three minutes the turn start raises the round-clock caption.
  engine->sudden_death.round_ms = 120000;
  captions.refused_kind = 2;
  const auto output = tick();
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().message(), "The caption table refused.");
  EXPECT_EQ(engine->turn.turns_started, 0u);
  EXPECT_EQ(engine->settlement.result.code, engine::kTurnResultNothing);

  captions.refused_kind.reset();
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(engine->settlement.result.code, engine::kTurnResultNewTurn);
  // The round clock was rounded up to whole seconds and the caption of kind 2 raised.
  EXPECT_TRUE(std::ranges::any_of(engine->root_hud.entries, [](const engine::RootHudEntry& e) {
    return e.caption().starts_with("caption 2");
  }));
}

TEST_F(TurnServices, TeamBarsThatMoveAskTheSettlementToWaitForTheRedraw) {
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(engine->settlement.hud_wait_code, engine::kHudWaitFree);
  // A tumbet of the other team loses health: its team's bar target drops below the bar shown.
  const std::uint64_t other = (2u - engine->turn.owner_team) * 8u;
  engine->actors.edit(other).health.record.health -= 40;
  const std::int32_t shown = engine->environment.health_bars.displayed[other / 8];
  ASSERT_TRUE(tick().has_value());
  EXPECT_LT(engine->environment.health_bars.target[other / 8], shown);
  EXPECT_EQ(engine->environment.health_bars.displayed[other / 8], shown - 655);
  EXPECT_EQ(engine->settlement.hud_wait_code, engine::kHudWaitRedraw);
}

// The busy test of the world objects is asked up to three times a settlement; its answer follows
// every change of the world objects, and a settlement that starts never sees the answer a former
// tick's world gave, even from a world at the same place whose objects were borrowed as often.
TEST_F(TurnServices, TheWorldObjectsBusyTestFollowsEveryChange) {
  const auto set_grave_motion = [](engine::TickWorld& world, std::int32_t vx) {
    auto objects = world.world_objects.borrow_mut();
    engine::GraveRecord& grave = objects->grave[3];
    grave = engine::GraveRecord{};
    grave.body.contact.present = 0;
    grave.body.vx = vx;
  };
  std::optional<engine::TickWorld> world(std::in_place);
  world->configuration = &engine->configuration;
  world->terrain = &engine->terrain;
  EXPECT_FALSE(services->world_objects_unsettled(*world));
  EXPECT_FALSE(services->world_objects_active(*world));
  set_grave_motion(*world, 5);
  EXPECT_TRUE(services->world_objects_unsettled(*world));
  EXPECT_TRUE(services->world_objects_active(*world));
  set_grave_motion(*world, 0);
  EXPECT_FALSE(services->world_objects_active(*world));
  const engine::TickWorld* const place = &*world;
  const std::uint64_t borrows = world->world_objects.exclusive_borrows();

  world.reset();
  world.emplace();
  ASSERT_EQ(&*world, place);
  world->configuration = &engine->configuration;
  world->terrain = &engine->terrain;
  set_grave_motion(*world, 5);
  while (world->world_objects.exclusive_borrows() < borrows) (void)world->world_objects.borrow_mut();
  ASSERT_EQ(world->world_objects.exclusive_borrows(), borrows);
  sim::ActorTableTrailer trailer = engine->trailer;
  // The settlement's first service; whether it succeeds on this bare world does not matter here.
  (void)services->advance_team_bars(engine->actors, trailer, *world);
  EXPECT_TRUE(services->world_objects_unsettled(*world));
  EXPECT_TRUE(services->world_objects_active(*world));
}

TEST_F(TurnServices, TimedDropsWithoutAPlaceAreCancelled) {
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  engine->timed_drops.pending = 2;
  engine->timed_drops.countdown_ms = 20;
  engine->timed_drops.bag.available[0] = engine::DropEntry{engine::kDropWeaponKind, 1};
  engine->timed_drops.bag.available_len = 1;
  const std::uint32_t random = engine->trailer.random.play.state;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(engine->timed_drops.pending, 0);
  EXPECT_EQ(engine->timed_drops.countdown_ms, engine::kDropIntervalMs);
  EXPECT_NE(engine->trailer.random.play.state, random);
  EXPECT_EQ(engine->settlement.hud_wait_code, engine::kHudWaitRedraw);
}

TEST_F(TurnServices, RisingWaterFloodsRowsThroughTheEnvironmentRule) {
  RecordedRows rule;
  build(match_testkit::even_recipe(2, 2), &rule);
  ASSERT_EQ(engine->trailer.entry_context.world_height, 696);
  // A rise of 96 pixels over one second.
  engine->environment.water_start = 696 * sim::kFixedOne.raw();
  engine->environment.water_target = 600 * sim::kFixedOne.raw();
  engine->environment.water_progress = 0;
  engine->environment.water_coefficient = 1;
  ASSERT_TRUE(tick().has_value());
  EXPECT_TRUE(rule.rows.empty());  // still at the start level
  EXPECT_EQ(engine->environment.water_progress, 1310);
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(rule.rows, (std::vector<std::int32_t>{695, 694}));
  EXPECT_EQ(engine->trailer.entry_context.world_height, 694);
  EXPECT_EQ(engine->settlement.hud_wait_code, engine::kHudWaitRedraw);
}

// Whether row `y` of the plane has a solid pixel between the clip's columns.
bool row_has_solid(std::span<const std::uint8_t> plane, const terrain::PlaneLayout& layout, std::int32_t y) {
  for (std::int32_t x = layout.clip_x0; x < layout.clip_x1; ++x) {
    const std::uint64_t at =
        static_cast<std::uint64_t>(y) * layout.stride + static_cast<std::uint64_t>(x) / 8;
    if ((plane[at] >> (x & 7) & 1u) != 0) return true;
  }
  return false;
}

TEST_F(TurnServices, SuddenDeathWaterFloodsTheTerrainRowsItRisesOver) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.cluster_layer = true;
  build(recipe);
  engine->configuration.water_rise_pixels = 40;
  const std::int32_t start = engine->trailer.entry_context.world_height;
  const std::int32_t line = start - 40;
  const terrain::PlaneLayout layout = engine->terrain.layout();
  ASSERT_LT(line, layout.clip_y1);
  const std::vector<std::uint8_t> before(engine->terrain.plane().begin(), engine->terrain.plane().end());
  bool flooded_solid = false;
  for (std::int32_t y = std::max(line, layout.clip_y0); y < std::min(start, layout.clip_y1); ++y)
    flooded_solid = flooded_solid || row_has_solid(before, layout, y);
  ASSERT_TRUE(flooded_solid) << "the landscape has no ground in the rows the water rises over";

  // Sudden death begins after the last turn of the round, and the water rises at the next pause.
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  engine->sudden_death.round_ms = 0;
  engine->sudden_death.transition_delay = 1;
  engine->turn.turn_left_ms = 20;
  ASSERT_EQ(ticks_until(engine::kTurnResultTurnOver, 1), 1);
  ASSERT_EQ(ticks_until(engine::kTurnResultNothing, 1), 1);
  ASSERT_EQ(engine->sudden_death.water_pending, 1);
  int rising = 0;
  while (engine->sudden_death.water_pending != 0 || engine->environment.water_progress >= 0) {
    ASSERT_TRUE(tick().has_value()) << engine->settlement.hud_wait_code;
    ASSERT_LT(++rising, 400) << "the water does not finish its rise";
  }
  EXPECT_EQ(engine->trailer.entry_context.world_height, line);

  // Every row from the new water line down is water in the collision plane and the indexed image;
  // the rows above it are as they were.
  const std::span<const std::uint8_t> after = engine->terrain.plane();
  ASSERT_EQ(after.size(), before.size());
  for (std::int32_t y = layout.clip_y0; y < layout.clip_y1; ++y) {
    if (y >= line && y < start) {
      EXPECT_FALSE(row_has_solid(after, layout, y)) << "row " << y;
    } else {
      const std::uint64_t from = static_cast<std::uint64_t>(y) * layout.stride;
      EXPECT_TRUE(
          std::equal(before.begin() + from, before.begin() + from + layout.stride, after.begin() + from))
          << "row " << y;
    }
  }
  ASSERT_NE(engine->terrain.staged, nullptr);
  const std::vector<std::uint8_t>& indexed = engine->terrain.staged->second_plane;
  const std::uint64_t width = engine->terrain.staged->layout().width;
  for (std::int32_t x = layout.clip_x0; x < layout.clip_x1; ++x)
    EXPECT_EQ(indexed[static_cast<std::uint64_t>(line) * width + static_cast<std::uint64_t>(x)], 0) << x;
}

TEST_F(TurnServices, ARefusedFloodFailsTheTickAndLeavesTheWaterAndTheTerrain) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
  recipe.cluster_layer = true;
  build(recipe);
  engine->environment.water_start = 696 * sim::kFixedOne.raw();
  engine->environment.water_target = 600 * sim::kFixedOne.raw();
  engine->environment.water_progress = 0;
  engine->environment.water_coefficient = 1;
  ASSERT_TRUE(tick().has_value());
  // The indexed image of the terrain's cluster layer loses its last byte: no row can be flooded.
  ASSERT_NE(engine->terrain.staged, nullptr);
  engine->terrain.staged->second_plane.pop_back();
  const std::vector<std::uint8_t> plane(engine->terrain.plane().begin(), engine->terrain.plane().end());
  const engine::Environment environment = engine->environment;
  const auto turns = engine->turn.turns_started;

  const auto output = tick();
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().message(), "Environmental terrain has incompatible indexed row extents.");
  EXPECT_EQ(engine->trailer.entry_context.world_height, 696);
  EXPECT_EQ(engine->environment.water_progress, environment.water_progress);
  EXPECT_EQ(engine->environment.controller, environment.controller);
  EXPECT_EQ(engine->turn.turns_started, turns);
  EXPECT_TRUE(std::ranges::equal(engine->terrain.plane(), plane));
}

TEST_F(TurnServices, RoundExpiryLeadsIntoSuddenDeathBetweenTurns) {
  engine->configuration.reduce_energy = true;
  ASSERT_EQ(ticks_until(engine::kTurnResultNewTurn, 1), 1);
  // The round clock runs out during the turn: 1 or 2 more turns (the team count) before sudden death.
  engine->sudden_death.round_ms = 20;
  ASSERT_TRUE(tick().has_value());
  EXPECT_EQ(engine->sudden_death.round_ms, 0u);
  EXPECT_GE(engine->sudden_death.transition_delay, 1);
  EXPECT_LE(engine->sudden_death.transition_delay, 2);

  // The last turn before sudden death ends.
  engine->sudden_death.transition_delay = 1;
  engine->turn.turn_left_ms = 20;
  ASSERT_EQ(ticks_until(engine::kTurnResultTurnOver, 1), 1);
  outputs.clear();
  ASSERT_EQ(ticks_until(engine::kTurnResultNothing, 1), 1);
  EXPECT_EQ(engine->sudden_death.active, 1);
  EXPECT_EQ(engine->sudden_death.water_pending, 1);
  EXPECT_EQ(engine->settlement.hud_wait_code, engine::kHudWaitSuddenDeath);
  EXPECT_TRUE(std::ranges::any_of(
      outputs.back().cues, [](const engine::CueRequest& c) { return c.sound == engine::kSuddenDeathSound; }));
  EXPECT_TRUE(std::ranges::any_of(engine->root_hud.entries, [](const engine::RootHudEntry& e) {
    return e.caption().starts_with("caption 3");
  }));
  for (const sim::MatchActorSlot& slot : engine->actors) {
    if (!slot.occupied()) continue;
    EXPECT_EQ(slot.health.record.health, 1);
  }
}

TEST(ConfiguredRetreatProfile, AbsentWeaponHasNone) {
  const configuration::MatchConfiguration configuration;
  EXPECT_FALSE(configured_retreat_profile(configuration, 1).has_value());
}

}  // namespace
}  // namespace zk::factory
