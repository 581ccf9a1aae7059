// The production command dispatch through whole ticks: the tick services of the match with their
// command dispatch step handed to dispatch_match_commands, over a prepared match in which team 1's
// first tumbet holds the turn.
#include "command_services.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "factory_test_support.h"
#include "match_step_resources.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_command.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_start.h"
#include "zk/factory/tick_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"

namespace zk::factory {
namespace {

using engine::CommandTag;
using engine::MatchCommand;
using sim::MovementMode;

// The actor step's services of the match, with the command dispatch replaced by the production
// dispatch of this file's subject.
class DispatchingActorStep final : public engine::ActorStepServices {
 public:
  // Both references belong to the caller and must outlive this object. The two pointers start null
  // and the forwarding methods dereference them unchecked, so bind has to run before any service
  // is called.
  DispatchingActorStep(const MatchStepResources& resources, MatchControlState& state)
      : resources_(resources), state_(state) {}
  // Whether the dispatch keeps the controls' records for one tick only.
  bool per_tick = false;
  // Points the forwards at the match's own step services and keeps the tick's world, which the
  // production dispatch needs but the override's signature does not carry. DispatchingTickServices
  // calls it each time it hands the step out, so the pointers refer to the running tick.
  void bind(engine::ActorStepServices& inner, engine::TickWorld& tick) {
    inner_ = &inner;
    tick_ = &tick;
  }

  // This override and the others, dispatch_tick_commands excepted, pass their arguments unchanged
  // to the bound services. A service added to the interface needs such a forward here too, or this
  // class behaves differently from the match outside the dispatch.
  std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      engine::ActorStepWorld& w, sim::MatchActorSlot& s, const engine::ObstacleTable& o,
      engine::ActorTable& a, const engine::ActorEntryContext& e) override {
    return inner_->enter_actor_movement(w, s, o, a, e);
  }
  bool contact_effects_overflowed(engine::ActorStepWorld& w) override {
    return inner_->contact_effects_overflowed(w);
  }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      engine::ActorStepWorld& w, sim::MatchActorSlot& s, const engine::ObstacleTable& o,
      const engine::ActorEntryContext& e) override {
    return inner_->tick_actor_movement(w, s, o, e);
  }
  std::expected<bool, base::TextError> checked_collision_footprints(engine::ActorStepWorld& w,
                                                                    const engine::StepTerrain& t) override {
    return inner_->checked_collision_footprints(w, t);
  }
  std::expected<void, engine::MovementSessionError> step_projectiles(engine::ActorStepWorld& w,
                                                                     engine::ActorTable& a,
                                                                     const engine::StepTerrain& t) override {
    return inner_->step_projectiles(w, a, t);
  }
  // The one override that does not forward: the inner services' own command dispatch is not
  // reached through this object. The engine's tick still decides when the dispatch runs, so the
  // tests see it in its real place within the step.
  std::expected<void, engine::MovementSessionError> dispatch_tick_commands(
      engine::ActorStepWorld& w, engine::ActorTable& a, const engine::StepTerrain& t,
      std::span<const engine::ObstacleEntry> o) override {
    // The overload without state_ leaves the fixture's MatchControlState untouched. The other one
    // carries records from tick to tick through it, which is what the checks on state.armed and
    // state.aims read.
    if (per_tick) return dispatch_match_commands(w, a, t, o, *tick_, resources_);
    return dispatch_match_commands(w, a, t, o, *tick_, resources_, state_);
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      engine::ActorStepWorld& w, const engine::StepTerrain& t) override {
    return inner_->collect_world_obstacles(w, t);
  }
  std::expected<bool, engine::MovementSessionError> actor_prefix_step(engine::ActorStepWorld& w,
                                                                      engine::ActorTable& a, std::uint64_t s,
                                                                      const engine::StepTerrain& t) override {
    return inner_->actor_prefix_step(w, a, s, t);
  }
  bool idle_weapon_draw_due(engine::ActorStepWorld& w, std::uint64_t s, MovementMode m, bool idle) override {
    return inner_->idle_weapon_draw_due(w, s, m, idle);
  }
  std::expected<void, engine::MovementSessionError> rope_idle_weapon_draw(engine::ActorStepWorld& w,
                                                                          engine::ActorTable& a,
                                                                          std::uint64_t s) override {
    return inner_->rope_idle_weapon_draw(w, a, s);
  }
  std::expected<void, engine::MovementSessionError> select_idle_weapon(engine::ActorStepWorld& w,
                                                                       engine::ActorTable& a,
                                                                       std::uint64_t s) override {
    return inner_->select_idle_weapon(w, a, s);
  }
  std::expected<std::uint8_t, engine::MovementSessionError> rope_head_prefix_visit(engine::ActorStepWorld& w,
                                                                                   engine::ActorTable& a,
                                                                                   std::uint64_t s) override {
    return inner_->rope_head_prefix_visit(w, a, s);
  }
  std::expected<void, base::TextError> collect_crates_automatically(engine::ActorStepWorld& w,
                                                                    engine::ActorTable& a,
                                                                    std::uint64_t s) override {
    return inner_->collect_crates_automatically(w, a, s);
  }
  void owned_footprint_view(engine::ActorStepWorld& w, const engine::StepTerrain& t) override {
    inner_->owned_footprint_view(w, t);
  }
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(engine::ActorStepWorld& w,
                                                                   engine::ActorTable& a, std::uint64_t s,
                                                                   const engine::StepTerrain& t,
                                                                   const engine::ObstacleTable& o,
                                                                   std::int32_t removal_y) override {
    return inner_->step_drowning_actor(w, a, s, t, o, removal_y);
  }
  std::expected<void, base::TextError> consume_pending_ammo(engine::ActorStepWorld& w,
                                                            std::uint64_t s) override {
    return inner_->consume_pending_ammo(w, s);
  }
  std::expected<void, base::TextError> construct_damage_text_task(engine::ActorStepWorld& w, std::int32_t x,
                                                                  std::int32_t y, std::uint32_t damage,
                                                                  std::uint32_t team,
                                                                  std::uint64_t rank) override {
    return inner_->construct_damage_text_task(w, x, y, damage, team, rank);
  }
  std::expected<bool, engine::MovementSessionError> actor_ordinary_death(engine::ActorStepWorld& w,
                                                                         engine::ActorTable& a,
                                                                         std::uint64_t s,
                                                                         const engine::StepTerrain& t,
                                                                         bool settle_first) override {
    return inner_->actor_ordinary_death(w, a, s, t, settle_first);
  }
  bool death_finished(engine::ActorStepWorld& w, std::uint64_t s) override {
    return inner_->death_finished(w, s);
  }
  std::expected<bool, engine::MovementSessionError> step_actor_principal(
      engine::ActorStepWorld& w, engine::ActorTable& a, std::uint64_t s, const engine::StepTerrain& t,
      bool settle_first, bool rope_herd) override {
    return inner_->step_actor_principal(w, a, s, t, settle_first, rope_herd);
  }
  std::expected<void, base::TextError> construct_fire_children(engine::ActorStepWorld& w,
                                                               engine::ActorTable& a, std::uint64_t s,
                                                               const engine::StepTerrain& t) override {
    return inner_->construct_fire_children(w, a, s, t);
  }

 private:
  // References to the fixture's own objects, so a test can read after a tick what the dispatch
  // wrote to state_.
  const MatchStepResources& resources_;
  MatchControlState& state_;
  engine::ActorStepServices* inner_ = nullptr;
  engine::TickWorld* tick_ = nullptr;
};

// The match's tick services with DispatchingActorStep in place of their actor step.
class DispatchingTickServices final : public engine::TickServices {
 public:
  // Wraps services it does not own; inner must outlive it. The step is built here but stays
  // unbound until the tick first asks for the actor step services.
  DispatchingTickServices(EngineTickServices& inner, const MatchStepResources& resources,
                          MatchControlState& state)
      : inner_(inner), step_(resources, state) {}

  std::shared_ptr<engine::CpuPlayerRecord> copy_cpu_record(const engine::CpuPlayerRecord& r) override {
    return inner_.copy_cpu_record(r);
  }
  std::expected<std::vector<MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld& w, const engine::SlotTable& a, const sim::ActorTableTrailer& t) override {
    return inner_.step_computer_player(w, a, t);
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      const engine::TickWorld& w) override {
    return inner_.collect_world_obstacles(w);
  }
  const engine::GirderStamper* girder_stamper() override { return inner_.girder_stamper(); }
  std::span<const engine::ActorStepWeapon> actor_step_weapons() override {
    return inner_.actor_step_weapons();
  }
  // Asks the inner services for their step with the same world, then rebinds the one step_ member
  // to it. The returned reference is to that member, so a later call redirects the same object
  // rather than making a second one.
  engine::ActorStepServices& actor_step_services(engine::TickWorld& w) override {
    step_.bind(inner_.actor_step_services(w), w);
    return step_;
  }
  engine::DeathSceneServices* death_scene_services(engine::TickWorld& w) override {
    return inner_.death_scene_services(w);
  }
  const sim::MoverCollisionView* movement_view() override { return inner_.movement_view(); }
  // Takes effect from the next dispatch and stays on for the rest of the fixture's life, so a test
  // calls it before its first tick.
  void keep_records_per_tick() { step_.per_tick = true; }
  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& a,
                                                                sim::ActorTableTrailer& t,
                                                                engine::TickWorld& w) override {
    return inner_.step_homing_constructors(a, t, w);
  }
  std::expected<void, base::TextError> settle_turn(engine::SlotTable& a, sim::ActorTableTrailer& t,
                                                   engine::TickWorld& w,
                                                   const engine::TickMovementContext& c) override {
    return inner_.settle_turn(a, t, w, c);
  }

 private:
  // Held by reference: CommandMatch owns the inner services and declares them before this wrapper,
  // so they are destroyed after it.
  EngineTickServices& inner_;
  DispatchingActorStep step_;
};

// Weapon codes, as in the id of a configured weapon. They also index the recipe's starting
// inventory, but they are not weapon-table rows: selection commands and the ammunition table go by
// row, and row_of translates.
constexpr std::uint32_t kBazooka = 1;
constexpr std::uint32_t kGrenade = 5;
constexpr std::uint32_t kGirder = 27;
constexpr std::uint32_t kPneumaticDrill = 26;
constexpr std::uint32_t kTeleport = 32;
constexpr std::uint32_t kSkipGo = 45;
constexpr std::uint32_t kAirStrike = 21;

// A match of two teams of two in which team 1's first tumbet (slot 0) holds the turn, with Bazookas
// and Grenades in every team's inventory.
struct CommandMatch {
  // Declaration order matters: holders is initialised from footprints, and the services built last
  // refer to members above them. The resources hold the addresses of sibling members, so a
  // CommandMatch has to stay where it was constructed.
  masks::MatchFootprints footprints = test::tumbet_footprints();
  masks::MatchHolderFootprints holders{footprints};
  test::FixedSprites sprites;
  test::QuietSettlement turns;
  MatchStepResources resources;
  MatchControlState state;
  std::unique_ptr<engine::MatchEngine> engine;
  std::unique_ptr<EngineTickServices> services;
  std::unique_ptr<DispatchingTickServices> dispatching;
  // Carry mark of the last tick that succeeded, handed to the next one.
  std::uint8_t carry = 0;

  // Builds the match, then writes the turn state by hand instead of playing through a turn start,
  // so every test begins from the same active turn. What a real turn start would set up beyond
  // these fields, a test has to set itself.
  CommandMatch() {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
    recipe.starting_inventory[kBazooka] = 3;
    recipe.starting_inventory[kGrenade] = 2;
    recipe.starting_inventory[kGirder] = 1;
    recipe.starting_inventory[kPneumaticDrill] = 1;
    recipe.starting_inventory[kAirStrike] = 1;
    recipe.starting_inventory[kTeleport] = 1;
    recipe.starting_inventory[kSkipGo] = 1;
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value()) << prepared.error();
    engine = engine::build_match_engine(std::move(*prepared));
    // The turn of team 1's first tumbet.
    engine->turn.phase = sim::TurnPhase::Active;
    // Teams and members count from 1 here, while the tables below index from 0: member 1 of team 1
    // is slot 0, and active_tumbet[0] belongs to team 1.
    engine->turn.owner_present = 1;
    engine->turn.owner_team = 1;
    engine->turn.owner_member = 1;
    engine->inventory.active_tumbet[0] = 1;
    engine->inventory.slot_words[0].controlled = 1;
    engine->inventory.activated[0] = engine::ActivityStamp{1, 0};
    // The menu counts ammunition by weapon-table row.
    for (auto& row : engine->inventory.ammo) row = {};
    // Cleared along with the ammunition, so no weapon delay can stand in the way of a selection.
    for (auto& row : engine->inventory.delay) row = {};
    for (std::size_t r = 0; r < engine->configuration.weapons.size(); ++r) {
      // Gives both teams three of every configured weapon, replacing the counts the recipe filled
      // in by code: the Grenade's 2 becomes 3 in the Grenade's row. The second index is the team,
      // counted from 0.
      engine->inventory.ammo[r][0] = 3;
      engine->inventory.ammo[r][1] = 3;
    }
    resources.footprints = &footprints;
    resources.holder_footprints = &holders;
    resources.sprites = &sprites;
    services = std::make_unique<EngineTickServices>(footprints, sprites, turns);
    // Built last because it takes a reference to the services created just above, and to
    // resources, whose pointers are set by now.
    dispatching = std::make_unique<DispatchingTickServices>(*services, resources, state);
  }

  [[nodiscard]] std::expected<engine::TickOutput, base::TextError> tick(
      std::span<const MatchCommand> commands = {}) {
    // A refused tick leaves carry as it was, so the fixture can go on from the last good tick. The
    // commands are applied in the order given.
    auto output = engine::advance_match_tick(*engine, commands, carry, *dispatching);
    if (output) carry = output->marks.carry;
    return output;
  }
  [[nodiscard]] std::expected<engine::TickOutput, base::TextError> tick(const MatchCommand& command) {
    // A span of one over the caller's command. It is only needed for the length of the call, so a
    // temporary may be passed.
    return tick(std::span(&command, 1));
  }
  // Finds the first row whose weapon has the code. An unknown code marks the test as failed and
  // yields row 0, because a fatal assertion cannot be used in a function that returns a value.
  [[nodiscard]] std::uint64_t row_of(std::uint32_t code) const {
    for (std::size_t r = 0; r < engine->configuration.weapons.size(); ++r) {
      if (engine->configuration.weapons[r].id == code) return r;
    }
    ADD_FAILURE() << "no weapon " << code;
    return 0;
  }
  [[nodiscard]] const sim::MatchActorSlot& slot(std::uint64_t n = 0) const { return engine->actors[n]; }
  [[nodiscard]] const engine::ActorControls& controls(std::uint64_t n = 0) const {
    return engine->inventory.actor_controls[n];
  }
  // Positions are 16.16 fixed point with y growing downwards, so adding 1 << 16 probes one whole
  // pixel below the tumbet. If the tumbet would be blocked there, it is standing on something.
  [[nodiscard]] bool on_ground(std::uint64_t n = 0) const {
    const sim::MatchActorSlot& s = slot(n);
    return match_testkit::tumbet_blocked_at(engine->terrain, s.movement.x, s.movement.y + (1 << 16));
  }
};

// Writes the control code into bytes 4 to 7, low byte first. For 1024, which is 0x400, these
// become 00 04 00 00.
MatchCommand control(std::uint32_t code, std::uint64_t slot = 0) {
  MatchCommand c = MatchCommand::make(static_cast<std::uint8_t>(CommandTag::Control), slot);
  for (std::size_t i = 0; i < 4; ++i) c.bytes[4 + i] = static_cast<std::uint8_t>(code >> (8 * i));
  return c;
}

// Writes the weapon-table row, not the weapon code, as 64 bits into bytes 8 to 15, low byte first.
// A row of 300 would give 2C 01 and six zero bytes.
MatchCommand select_row(std::uint64_t row, std::uint64_t slot = 0) {
  MatchCommand c = MatchCommand::make(static_cast<std::uint8_t>(CommandTag::SelectWeapon), slot);
  for (std::size_t i = 0; i < 8; ++i) c.bytes[8 + i] = static_cast<std::uint8_t>(row >> (8 * i));
  return c;
}

// For commands whose whole argument is one byte, carried in byte 1, such as SetFuse. CycleFuse
// goes through it as well, with 0.
MatchCommand with_byte(CommandTag tag, std::uint8_t value, std::uint64_t slot = 0) {
  MatchCommand c = MatchCommand::make(static_cast<std::uint8_t>(tag), slot);
  c.bytes[1] = value;
  return c;
}

// Settles the tumbets on the landscape first.
void settle(CommandMatch& match) {
  // Twenty ticks without commands. Tests compare positions, digests and ground contact against
  // what stands after this, so the fall to the landscape must not be mixed up with the effect of
  // their commands.
  for (int t = 0; t < 20; ++t) ASSERT_TRUE(match.tick().has_value());
}

TEST(CommandDispatch, WalkingRightMovesTheTurnsTumbetAlongTheGround) {
  CommandMatch match;
  settle(match);
  ASSERT_TRUE(match.on_ground());
  const std::int32_t start = match.slot().movement.x;
  // The code is sent again on each of the thirty ticks; walking right shows as a growing x.
  const MatchCommand walk = control(1024);
  for (int t = 0; t < 30; ++t) {
    auto output = match.tick(walk);
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
  }
  EXPECT_GT(match.slot().movement.x, start);
  // Ticks without a command let the movement run out before the ground is probed, so the last
  // check is not made in the middle of a step.
  for (int t = 0; t < 40; ++t) ASSERT_TRUE(match.tick().has_value());
  EXPECT_TRUE(match.on_ground());
}

TEST(CommandDispatch, AJumpLeavesTheGroundAndLands) {
  CommandMatch match;
  settle(match);
  const MatchCommand jump = control(1029);
  // One command on one tick starts the jump; the loop below sends nothing more.
  ASSERT_TRUE(match.tick(jump).has_value());
  bool airborne = false;
  for (int t = 0; t < 150; ++t) {
    auto output = match.tick();
    ASSERT_TRUE(output.has_value()) << "tick " << t << ": " << output.error().message();
    // Latched over the whole flight. The state at the end is that of a standing tumbet, which
    // would look the same had the jump never started.
    airborne = airborne || !match.on_ground();
  }
  EXPECT_TRUE(airborne);
  EXPECT_TRUE(match.on_ground());
  EXPECT_EQ(match.slot().movement.mode, MovementMode::kIdle);
}

TEST(CommandDispatch, SelectingAWeaponAndSettingItsFuseStayForTheNextTicks) {
  CommandMatch match;
  settle(match);
  const std::uint64_t row = match.row_of(kGrenade);
  // A Grenade that does not go off on contact takes a fuse.
  match.engine->configuration.weapons[row].ballistic.impact_mask = 0;
  ASSERT_TRUE(match.tick(select_row(row)).has_value());
  EXPECT_EQ(match.controls().selection_present, 1);
  // The controls remember the row, while the team's weapon and the armed record hold the code.
  // Comparing each with its own kind catches a mix-up of the two.
  EXPECT_EQ(match.controls().selected_weapon, row);
  EXPECT_EQ(match.engine->inventory.team_weapon[0], kGrenade);
  EXPECT_EQ(match.state.armed[0].code, kGrenade);

  // Counted just before the fuse command, so the size check below proves that this one tick added
  // exactly one event.
  const std::size_t events = match.engine->turn_cycle.controller_events.size();
  ASSERT_TRUE(match.tick(with_byte(CommandTag::SetFuse, 4)).has_value());
  // The stored fuse counts from 0 and the readout from 1: a stored 4 is shown as 5 seconds in
  // record[0].
  EXPECT_EQ(match.controls().shooting.fuse, 4);
  // The readout of the armed Grenade reaches the HUD's controller events: a fuse of 5 seconds.
  ASSERT_EQ(match.engine->turn_cycle.controller_events.size(), events + 1);
  const engine::ControllerEvent& shown = match.engine->turn_cycle.controller_events.back();
  EXPECT_EQ(shown.kind, 1u);
  EXPECT_EQ(shown.record[0], 5u);
  EXPECT_EQ(shown.record[3], kGrenade);
  // Cycling from 4 wraps round to 0. The stored values thus run from 0 to 4, which makes the 5
  // sent next the first value out of range.
  ASSERT_TRUE(match.tick(with_byte(CommandTag::CycleFuse, 0)).has_value());
  EXPECT_EQ(match.controls().shooting.fuse, 0);
  // A fuse out of range is ignored.
  ASSERT_TRUE(match.tick(with_byte(CommandTag::SetFuse, 5)).has_value());
  EXPECT_EQ(match.controls().shooting.fuse, 0);
  // Without further commands the selection must neither expire nor be cleared by a tick.
  for (int t = 0; t < 5; ++t) ASSERT_TRUE(match.tick().has_value());
  EXPECT_EQ(match.controls().selected_weapon, row);
}

TEST(CommandDispatch, ACommandForATumbetThatDoesNotHoldTheTurnIsIgnored) {
  CommandMatch match;
  settle(match);
  // Built and settled in the same way as match, so the two engines stand alike and any later
  // difference can only come from the commands. The twin gets one empty tick for every tick of
  // match, or the digests would differ by time alone.
  CommandMatch twin;
  settle(twin);
  // Each team's slots start eight apart, so team 2 begins at slot 8 even though only two tumbets
  // per team are in play.
  const std::uint64_t other = 8;  // team 2's first tumbet
  ASSERT_TRUE(match.slot(other).occupied());
  const std::int32_t start = match.slot(other).movement.x;
  for (int t = 0; t < 10; ++t) {
    ASSERT_TRUE(match.tick(control(1024, other)).has_value());
    ASSERT_TRUE(twin.tick().has_value());
  }
  ASSERT_TRUE(match.tick(select_row(match.row_of(kBazooka), other)).has_value());
  ASSERT_TRUE(twin.tick().has_value());
  EXPECT_EQ(match.slot(other).movement.x, start);
  EXPECT_EQ(match.controls(other).selection_present, 0);
  // The checks above name the likeliest effects; the digest also covers changes elsewhere in the
  // engine.
  EXPECT_EQ(match_testkit::engine_digest(*match.engine), match_testkit::engine_digest(*twin.engine));
}

TEST(CommandDispatch, WithRecordsForOneTickTheSelectionStillStays) {
  CommandMatch match;
  // Set before settling, so that no tick of this test goes through the overload that keeps the
  // caller's state.
  match.dispatching->keep_records_per_tick();
  settle(match);
  const std::uint64_t row = match.row_of(kBazooka);
  ASSERT_TRUE(match.tick(select_row(row)).has_value());
  // A second tick with a different command: the selection must come from the engine's own
  // controls, since the records of the tick before are gone.
  ASSERT_TRUE(match.tick(control(1024)).has_value());
  EXPECT_EQ(match.controls().selected_weapon, row);
  EXPECT_EQ(match.state.armed[0].code, 0u);  // the caller's state is not used
}

TEST(CommandDispatch, AStrikeWithoutACarrierGoesToTheStrikeHostLikeAnyStrike) {
  CommandMatch match;
  settle(match);
  // A strike whose payloads fall with no carrier is the strike host's as well: without a chosen
  // target its Fire calls nothing in, and the tick goes on.
  const std::uint64_t strike = match.row_of(kAirStrike);
  // Changed in the configuration before the weapon is selected, so selection and Fire both see a
  // strike without a carrier.
  match.engine->configuration.weapons[strike].strike.carrier.sprite = 0;
  ASSERT_TRUE(match.tick(select_row(strike)).has_value());
  ASSERT_EQ(match.controls().selected_weapon, strike);
  // No WorldTarget was sent, so Fire finds no target. The tick must still succeed, and the
  // shooting phase stays at 0.
  const auto fired = match.tick(MatchCommand::make(static_cast<std::uint8_t>(CommandTag::Fire), 0));
  ASSERT_TRUE(fired.has_value()) << fired.error().message();
  EXPECT_EQ(match.controls().shooting.phase, 0);
}

TEST(CommandDispatch, ATeleportDestinationGoesToTheMobilityToolInput) {
  CommandMatch match;
  settle(match);
  ASSERT_TRUE(match.tick(select_row(match.row_of(kTeleport))).has_value());
  ASSERT_EQ(match.controls().selected_weapon, match.row_of(kTeleport));
  // A point of the terrain the world admits as it is.
  const std::int32_t x = 100 << 16;
  // 16.16 fixed point: 20 << 16 is 0x140000, which travels as the bytes 00 00 14 00.
  const std::int32_t y = 20 << 16;
  MatchCommand target = MatchCommand::make(static_cast<std::uint8_t>(CommandTag::WorldTarget), 0);
  for (std::size_t i = 0; i < 4; ++i) {
    // x goes to bytes 4 to 7 and y to bytes 8 to 11, low byte first. The cast to unsigned keeps
    // the shift free of sign extension.
    target.bytes[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(x) >> (8 * i));
    target.bytes[8 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(y) >> (8 * i));
  }
  auto output = match.tick(target);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  // The aim is kept per slot in the caller's state and holds the very fixed-point values that were
  // sent, with no rounding to whole pixels.
  EXPECT_EQ(match.state.aims[0], (engine::StrikeAim{1, x, y, 0}));
}

TEST(CommandDispatch, SkipGoIsCarriedOutByTheWeaponCommands) {
  CommandMatch match;
  settle(match);
  ASSERT_TRUE(match.tick(select_row(match.row_of(kSkipGo))).has_value());
  ASSERT_EQ(match.controls().selected_weapon, match.row_of(kSkipGo));
  // The use the turn start opens for the utility.
  match.engine->inventory.actor_controls[0].exit.exit_word = kSkipGo;
  // The fixture writes its turn directly, so the use has to be opened by hand: the word names the
  // weapon and the flag is set with it.
  match.engine->inventory.actor_controls[0].exit.exit_flag = 1;
  const MatchCommand fire = MatchCommand::make(static_cast<std::uint8_t>(CommandTag::Fire), 0);
  auto output = match.tick(fire);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(match.slot().movement.mode, MovementMode::kToolFirstStage);
  // One Fire counts as one use, alongside the change of movement mode.
  EXPECT_EQ(match.controls().exit.exit_count, 1);
}

TEST(CommandDispatch, TheNextTumbetTakesUpItsRememberedWeapon) {
  CommandMatch match;
  match.engine->environment.controller.selection_mode = 2;  // manual tumbet selection
  match.engine->inventory.remembered_present[1] = 1;
  // Index 1 is the second tumbet of team 1. The memory holds a weapon code, whereas the selection
  // checked below is a row, so taking it up includes the translation from one to the other.
  match.engine->inventory.remembered[1] = kGrenade;
  settle(match);
  const auto switched =
      match.tick(MatchCommand::make(static_cast<std::uint8_t>(CommandTag::SelectNextTumbet), 0));
  ASSERT_TRUE(switched.has_value()) << switched.error().message();
  // The command was sent for slot 0, which held the turn. Member 2 counts from 1 and is therefore
  // slot 1, where the remembered weapon must now be selected and armed.
  ASSERT_EQ(match.engine->turn.owner_member, 2);
  EXPECT_EQ(match.controls(1).selection_present, 1);
  EXPECT_EQ(match.controls(1).selected_weapon, match.row_of(kGrenade));
  EXPECT_EQ(match.state.armed[1].code, kGrenade);
}

TEST(CommandDispatch, ARefusedMovementCodeStopsTheTickAndChangesNothing) {
  CommandMatch match;
  settle(match);
  // Arms a Bazooka first, so there is a non-empty state to return to. From an empty one, a
  // dispatch that merely cleared its records would pass as well.
  ASSERT_TRUE(match.tick(select_row(match.row_of(kBazooka))).has_value());
  ASSERT_EQ(match.state.armed[0].code, kBazooka);
  const auto before = match_testkit::engine_digest(*match.engine);
  // A copy, since the dispatch writes to match.state itself.
  const MatchControlState state_before = match.state;
  // A selection that the refused code after it takes back, with the controls' records.
  const std::array<MatchCommand, 2> commands{select_row(match.row_of(kGrenade)), control(1035)};
  // The order matters: the Grenade selection is valid and comes first, so the refusal of the
  // second command has something to undo.
  const auto refused = match.tick(commands);
  ASSERT_FALSE(refused.has_value());
  // 1035 is 0x40b, the code as the message prints it.
  EXPECT_EQ(refused.error().message(), "unavailable movement input 0x40b");
  EXPECT_EQ(match_testkit::engine_digest(*match.engine), before);
  EXPECT_EQ(match.state.armed[0].code, kBazooka);
  // The control state lives in the fixture, outside the engine, so the digest does not cover it
  // and it needs its own comparison.
  EXPECT_TRUE(match.state == state_before);
}

}  // namespace
}  // namespace zk::factory
