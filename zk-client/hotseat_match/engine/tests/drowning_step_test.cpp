/*
 * Checks the drowning step, the plain movement tick and the movement tick that also takes in a
 * weapon use. A Field holds one tumbet in slot 9 with the records the steps point to; an Intake
 * adds a fake intake service, a journal and the turn records around a Field. The tests run a step
 * and compare whole slot records and random sets, so a stray write or an extra draw shows up as
 * well as a wrong result. Movement is compared with a direct call of the simulation, not with
 * fixed numbers. Failure tests expect the records they compare to be as they were before the call.
 */
#include "zk/engine/drowning_step.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/movement.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine::drowning_step_test {
namespace {

using sim::MatchActorSlot;
using M = sim::MovementMode;

using sim::test::px;

constexpr std::uint64_t kSlot = 9;  // team 2, member 2
// The line belongs to the sunk side: a tumbet in the water at row 895 drowns, one at row 896 has
// sunk.
constexpr std::int32_t kRemovalRow = 896;
constexpr std::uint32_t kDrownSprite = 500;
// The step writes this tick into the slot's context_flag when it releases a tether.
constexpr std::uint8_t kTetherTick = 7;

std::string slot_text() {
  return session_text(actor_slot_error()).message();
}

// One tumbet in slot 9 standing on a floor (rows 50 and below of a 200 by 100 terrain), with the
// records the steps of this file use.
struct Field {
  // The members below are wired to each other by pointers into this same object (view, random,
  // exit), so a Field must stay where it was built. Moving one would leave the worlds pointing at
  // the old object.
  sim::test::OwnedPlane terrain = sim::test::blank_plane(200, 100);
  sim::test::OwnedPlane foot = sim::test::filled_plane(1, 1);
  std::unique_ptr<SlotTable> slots = new_slot_table();
  SlotTerrainWordTable words{};
  std::unique_ptr<EngineInventory> inventory = std::make_unique<EngineInventory>();
  ExitContext exit{};
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(4242);
  sim::MoverCollisionView view{};
  DrowningWorld drowning{};
  MovementTickWorld movement{};

  Field() {
    // The floor has to be drawn before the constructor takes the plane for the collision view
    // further down.
    for (int y = 50; y < 100; ++y)
      for (int x = 0; x < 200; ++x) terrain.set(x, y);
    MatchActorSlot s = sim::test::actor_with_sprites(2, 2, {sim::kSpriteWalking, sim::kSpriteFalling});
    s.movement.x = px(100);
    // One row above the floor, which begins at row 50; with the 1 by 1 footprint the tumbet stands
    // on it and is dry.
    s.movement.y = px(49);
    s.movement.provider.current = sim::ProviderEntry{0, sim::kSpriteIdle, 65536, 1, 1};
    slots->edit(kSlot) = s;
    view.terrain = terrain.view().plane;
    view.footprint = foot.view();
    exit.slots = slots.get();
    exit.words = &words;
    exit.inventory = inventory.get();
    // Tests that must prove the provider is not consulted reset this optional, since starting to
    // drown without it is an error.
    drowning.drown_provider = sim::ProviderEntry{0, kDrownSprite, 65536, 0, 1};
    drowning.tether_tick = kTetherTick;
    drowning.random = &random;
    drowning.exit = &exit;
    movement.view = &view;
    movement.random = &random;
  }

  [[nodiscard]] const MatchActorSlot& actor() const { return (*slots)[kSlot]; }
  [[nodiscard]] MatchActorSlot& edit() { return slots->edit(kSlot); }
  // Puts the tumbet into the water at whole-pixel row `row`.
  void in_water(std::int32_t row) {
    // The row may lie far below the 100-row terrain: the drowning step gets no collision view,
    // only the slot, the removal row and its own world.
    edit().movement.y = px(row);
    // This word marks the contact with water. Given that contact, the row decides between drowning
    // (above the removal row) and sunk (at or below it).
    edit().movement.rest_words[0] = 1;
  }
  std::expected<std::uint8_t, base::TextError> drown() {
    return drowning_step(*slots, kSlot, kRemovalRow, drowning);
  }
};

// ---------------------------------------------------------------------------------------------
// Drowning.

TEST(DrowningStep, RefusesASlotWithoutATumbet) {
  // Slot 3 is empty because the fixture fills only slot 9. It gives the same error as slot 48.
  Field field;
  EXPECT_EQ(drowning_step(*field.slots, 48, kRemovalRow, field.drowning).error().message(), slot_text());
  EXPECT_EQ(drowning_step(*field.slots, 3, kRemovalRow, field.drowning).error().message(), slot_text());
  // Pins the wording itself; the two checks above would follow a changed text without noticing.
  EXPECT_EQ(slot_text(), "movement session: invalid match actor slot");
}

TEST(DrowningStep, ATumbetOnDryLandIsNotDrowning) {
  Field field;
  // The whole record is copied and compared, so on dry land the step may not write a single field
  // of the slot.
  const MatchActorSlot before = field.actor();
  EXPECT_EQ(*field.drown(), kNotDrowning);
  EXPECT_EQ(field.actor(), before);
  EXPECT_EQ(field.random, sim::EngineRandomSet::seeded(4242));
}

TEST(DrowningStep, ATumbetTouchingTheWaterTakesItsWholeHealthAndDrowns) {
  Field field;
  field.in_water(kRemovalRow - 1);  // the last row above the removal line
  EXPECT_EQ(*field.drown(), kDrowning);
  const MatchActorSlot& s = field.actor();
  EXPECT_EQ(s.movement.mode, M::kDrowningPose);
  EXPECT_EQ(s.health.record.health, 0);
  // The health taken is also booked as damage, 100 points here, so both numbers have to change
  // together.
  EXPECT_EQ(s.health.record.damage_total, 100u);
  EXPECT_EQ(s.movement.provider.current.sprite, kDrownSprite);
  // No draw: only a tumbet that sank takes one.
  EXPECT_EQ(field.random, sim::EngineRandomSet::seeded(4242));
}

TEST(DrowningStep, ATumbetAtOrBelowTheRemovalLineHasSunkAndDrawsOnce) {
  // Three modes times two rows give six runs with one result: past the removal line the mode no
  // longer matters, not even for a dying tumbet.
  for (const M mode : {M::kIdle, M::kDrowningPose, M::kDeath}) {
    for (const std::int32_t row : {kRemovalRow, kRemovalRow + 40}) {
      Field field;
      field.in_water(row);
      field.edit().movement.mode = mode;
      field.drowning.drown_provider.reset();  // a sunk tumbet needs no provider
      // Taken after the set-up edits. The step only reports a sunk tumbet and leaves its record as
      // it is; taking it out of the table is not part of this call.
      const MatchActorSlot before = field.actor();
      // A copy advanced by one play draw is the expected state. Comparing the full set also shows
      // that no other random stream moved.
      sim::EngineRandomSet expected = field.random;
      (void)expected.play.draw();
      EXPECT_EQ(*field.drown(), kSunk);
      EXPECT_EQ(field.actor(), before);
      EXPECT_EQ(field.random, expected);
    }
  }
}

TEST(DrowningStep, ATumbetDyingOrDrowningAlreadyTakesNoFurtherDamage) {
  struct Case {
    M mode;
    std::uint8_t outcome;
  };
  // The outcome kDrowning and the mode M::kDrowning are different things: a tumbet in the drowning
  // pose is still reported as drowning, while one in mode kDrowning or kDeath is reported as not
  // drowning.
  for (const Case c :
       {Case{M::kDrowningPose, kDrowning}, Case{M::kDrowning, kNotDrowning}, Case{M::kDeath, kNotDrowning}}) {
    Field field;
    field.in_water(300);
    field.edit().movement.mode = c.mode;
    // With no provider, a step that tried to start the drowning again would return an error
    // instead of the expected outcome.
    field.drowning.drown_provider.reset();
    const MatchActorSlot before = field.actor();
    EXPECT_EQ(*field.drown(), c.outcome);
    EXPECT_EQ(field.actor(), before);
  }
}

TEST(DrowningStep, WithoutAPreparedProviderTheFirstTumbetInTheWaterFails) {
  Field field;
  field.drowning.drown_provider.reset();
  EXPECT_EQ(*field.drown(), kNotDrowning);  // dry: the provider is not needed
  field.in_water(300);
  // Copied once the tumbet is in the water, so the last check shows that the failed start took no
  // health and changed no mode.
  const MatchActorSlot before = field.actor();
  EXPECT_EQ(field.drown().error().message(),
            "The required Water wdrown.spr provider was not prepared before Start.");
  EXPECT_EQ(field.actor(), before);
}

TEST(DrowningStep, ATumbetWithoutBoundHealthCannotDrown) {
  Field field;
  field.in_water(300);
  // With no tether the missing binding is reported by the drowning damage; the tethered case
  // further down gives another message.
  field.edit().health.bound = 0;
  const MatchActorSlot before = field.actor();
  EXPECT_EQ(field.drown().error().message(), "movement session: invalid drowning health binding");
  EXPECT_EQ(field.actor(), before);
}

TEST(DrowningStep, ATumbetOnARopeFirstLosesItsTetherThenDrowns) {
  Field field;
  field.in_water(300);
  // This release succeeds although the fixture's exit context has no physical registry; the tool
  // exit further down fails for want of one.
  field.edit().movement.mode = M::kMobilityPose;
  field.edit().movement.entry_word = 1;
  field.edit().movement.entry_value = 5;
  EXPECT_EQ(*field.drown(), kDrowning);
  const MatchActorSlot& s = field.actor();
  // Both tether words are cleared, not only the one that marks the tether as present; the value 5
  // must not outlive it.
  EXPECT_EQ(s.movement.entry_word, 0u);
  EXPECT_EQ(s.movement.entry_value, 0u);
  EXPECT_EQ(s.movement.context_flag, kTetherTick);
  EXPECT_EQ(s.health.record.health, 0);
  EXPECT_EQ(s.movement.mode, M::kDrowningPose);
  EXPECT_EQ(s.movement.provider.current.sprite, kDrownSprite);
}

TEST(DrowningStep, ABoundTumbetWithoutHealthNamesTheRoster) {
  Field field;
  field.in_water(300);
  // The tether is the only difference from the unbound case above, and it changes which check
  // notices the missing health and so which message is returned.
  field.edit().movement.entry_word = 1;
  field.edit().health.bound = 0;
  const MatchActorSlot before = field.actor();
  EXPECT_EQ(field.drown().error().message(), "The drowning actor has no roster health.");
  EXPECT_EQ(field.actor(), before);
}

TEST(DrowningStep, AFailedExitTakesTheDamageAndTheTetherBack) {
  Field field;
  field.in_water(300);
  field.edit().movement.mode = M::kToolExit;
  field.edit().movement.entry_word = 1;
  // The exit word lives in the terrain word table and not in the slot, so it needs its own check
  // after the failure; comparing the slot alone would miss a change here.
  field.words[kSlot].exit_word = 3;
  const MatchActorSlot before = field.actor();
  // The exit of a tool actor needs the physical registry; this one has none.
  EXPECT_EQ(field.drown().error().message(), kExitWithoutRegistry);
  // Equality with the earlier copy covers the health, the damage total, the mode and the tether
  // words together: a failed exit must not leave a tumbet half drowned.
  EXPECT_EQ(field.actor(), before);
  EXPECT_EQ(field.words[kSlot].exit_word, 3u);
}

TEST(DrowningStep, OnlyABoundTumbetThatStartsToDrownNeedsTheExitContext) {
  struct Case {
    const char* name;
    std::int32_t row;  // -1: dry land
    M mode;
    std::uint32_t tether;
    bool needs_exit;
  };
  // The exit is needed when two things hold: the tumbet starts to drown in this very step, and it
  // has a tether or is in the tool exit mode. At row 300 a tethered tumbet in the mobility pose
  // qualifies; at row 896 it has sunk, and in the drowning pose or in death there is no start left
  // to make.
  for (const Case c :
       {Case{"dry", -1, M::kIdle, 0, false}, Case{"dry tethered", -1, M::kMobilityPose, 1, false},
        Case{"in the water", 300, M::kIdle, 0, false},
        Case{"tool exit in the water", 300, M::kToolExit, 0, true},
        Case{"tethered in the water", 300, M::kMobilityPose, 1, true},
        Case{"tethered and sunk", kRemovalRow, M::kMobilityPose, 1, false},
        Case{"tethered and drowning already", 300, M::kDrowningPose, 1, false},
        Case{"tethered and dying", 300, M::kDeath, 1, false}}) {
    SCOPED_TRACE(c.name);
    Field with_exit;
    // A row of -1 skips this call and leaves the tumbet on the floor at row 49.
    if (c.row >= 0) with_exit.in_water(c.row);
    with_exit.edit().movement.mode = c.mode;
    with_exit.edit().movement.entry_word = c.tether;
    EXPECT_EQ(drowning_needs_exit(with_exit.actor(), kRemovalRow), c.needs_exit);
    // Cases that need the context end here; only the prediction is checked for them.
    if (c.needs_exit) continue;
    // A step that needs no exit context gives the same outcome, slot and random words without one.
    Field without_exit;
    // The slot must be copied before either step runs, or the second field would start from a
    // tumbet that has already drowned.
    without_exit.edit() = with_exit.actor();
    without_exit.drowning.exit = nullptr;
    const auto expected = with_exit.drown();
    const auto got = without_exit.drown();
    // An assertion, because the branch below reads the value or the error of both results and is
    // only valid when they agree on which one they hold.
    ASSERT_EQ(got.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(*got, *expected);
    } else {
      EXPECT_EQ(got.error().message(), expected.error().message());
    }
    EXPECT_EQ(without_exit.actor(), with_exit.actor());
    EXPECT_EQ(without_exit.random, with_exit.random);
  }
}

TEST(DrowningStep, TumbetsOfABuiltMatchDrownAndThenSinkOutOfTheWorld) {
  auto match = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 2));
  ASSERT_TRUE(match.has_value()) << match.error();
  std::unique_ptr<MatchEngine> engine = build_match_engine(std::move(*match));
  ExitContext exit{};
  exit.slots = &engine->actors;
  exit.words = &engine->slot_terrain_words;
  DrowningWorld world{};
  world.drown_provider = sim::ProviderEntry{0, kDrownSprite, 65536, 0, 1};
  world.random = &engine->trailer.random;
  world.exit = &exit;
  // The line comes from the built match's environment, so the rows below are set relative to it
  // and not to kRemovalRow.
  const std::int32_t line = engine->environment.controller.removal_y;
  for (std::uint64_t slot = 0; slot < sim::kActorSlots; ++slot) {
    // Empty slots are skipped because the step answers them with the slot error and not with an
    // outcome.
    if (!engine->actors[slot].occupied()) continue;
    EXPECT_EQ(*drowning_step(engine->actors, slot, line, world), kNotDrowning) << slot;
  }
  // Taken after the dry round and kept through both drowning steps, which must not draw; the one
  // draw of the sunk step is then counted from here.
  const sim::EngineRandomSet start = engine->trailer.random;
  MatchActorSlot& s = engine->actors.edit(0);
  s.movement.y = px(line - 1);
  s.movement.rest_words[0] = 1;
  ASSERT_EQ(*drowning_step(engine->actors, 0, line, world), kDrowning);
  EXPECT_EQ(engine->actors[0].movement.mode, M::kDrowningPose);
  EXPECT_EQ(engine->actors[0].health.record.health, 0);
  // A second step on the same tumbet reports drowning again and costs nothing.
  EXPECT_EQ(*drowning_step(engine->actors, 0, line, world), kDrowning);
  EXPECT_EQ(engine->trailer.random, start);
  // The test moves the tumbet down itself, since the drowning step does not change the position of
  // one that is already drowning.
  engine->actors.edit(0).movement.y = px(line);
  EXPECT_EQ(*drowning_step(engine->actors, 0, line, world), kSunk);
  sim::EngineRandomSet expected = start;
  (void)expected.play.draw();
  EXPECT_EQ(engine->trailer.random, expected);
}

// ---------------------------------------------------------------------------------------------
// Movement ticks.

// The tick the simulation gives the slot on its own.
MatchActorSlot simulated(MatchActorSlot slot, const Field& field, std::span<const std::uint32_t> inputs,
                         sim::EngineRandomSet& random) {
  // The slot is a by-value copy, so the caller's record stays as it was, while the random set is a
  // reference and advances. EXPECT is used because ASSERT cannot return from a function that gives
  // back a value.
  EXPECT_TRUE(sim::tick_tumbet_movement(slot, field.view, inputs, &random.play, true, true).has_value());
  return slot;
}

TEST(MovementTick, TicksTheSlotOfTheTableWithItsInputs) {
  Field field;
  const std::vector<std::uint32_t> inputs{sim::kInputFaceLeft};
  // A separate copy for the reference run; sharing field.random would make the tick under test
  // start from words already drawn.
  sim::EngineRandomSet random = field.random;
  const MatchActorSlot expected = simulated(field.actor(), field, inputs, random);
  // Confirms that the input took effect in the reference run, so the comparison below is not
  // between two ticks that ignored it.
  ASSERT_EQ(expected.movement.facing, -1);
  ASSERT_TRUE(tick_slot_movement(*field.slots, kSlot, inputs, field.movement).has_value());
  EXPECT_EQ(field.actor(), expected);
  EXPECT_EQ(field.random, random);
}

TEST(MovementTick, TicksTheRecordTheCallerHolds) {
  Field field;
  const std::vector<std::uint32_t> inputs{sim::kInputFaceLeft};
  MatchActorSlot held = field.actor();
  // With slot 9 vacant in the table, the tick can only succeed by working on the record passed in.
  // The last check shows that the result is not written back into the table.
  field.edit() = sim::vacant_actor_slot();  // taken out of the table meanwhile
  sim::EngineRandomSet random = field.random;
  const MatchActorSlot expected = simulated(held, field, inputs, random);
  ASSERT_TRUE(tick_given_slot_movement(kSlot, held, inputs, field.movement).has_value());
  EXPECT_EQ(held, expected);
  EXPECT_FALSE(field.actor().occupied());
}

TEST(MovementTick, RefusesASlotWithoutATumbet) {
  Field field;
  EXPECT_EQ(tick_slot_movement(*field.slots, 48, {}, field.movement).error(), actor_slot_error());
  EXPECT_EQ(tick_slot_movement(*field.slots, 3, {}, field.movement).error(), actor_slot_error());
  MatchActorSlot vacant = sim::vacant_actor_slot();
  // Slot 9 is occupied in the table, yet the call is refused: the record handed over decides, not
  // the table's entry.
  EXPECT_EQ(tick_given_slot_movement(kSlot, vacant, {}, field.movement).error(), actor_slot_error());
  MatchActorSlot held = field.actor();
  // The reverse case: a usable record does not make up for slot number 48.
  EXPECT_EQ(tick_given_slot_movement(48, held, {}, field.movement).error(), actor_slot_error());
}

TEST(MovementTick, ASimulationFailureNamesTheSlotAndChangesNothing) {
  Field field;
  // One input more than the limit is the cheapest way to make the simulation itself fail; the
  // intake tests use it too.
  const std::vector<std::uint32_t> too_many(sim::kControlInputLimit + 1, sim::kInputFaceLeft);
  const MatchActorSlot before = field.actor();
  const auto failed = tick_slot_movement(*field.slots, kSlot, too_many, field.movement);
  ASSERT_FALSE(failed.has_value());
  // The simulation's own cause is kept and wrapped with the slot number, so a caller can tell
  // which tumbet failed and why.
  EXPECT_EQ(failed.error(), MovementSessionError::actor_slot(
                                kSlot, sim::PreparedMovementError::simple(
                                           sim::PreparedMovementError::Cause::ControlInputCapacity)));
  EXPECT_EQ(field.actor(), before);
  MatchActorSlot held = before;
  EXPECT_FALSE(tick_given_slot_movement(kSlot, held, too_many, field.movement).has_value());
  EXPECT_EQ(held, before);
  EXPECT_EQ(field.random, sim::EngineRandomSet::seeded(4242));
}

// ---------------------------------------------------------------------------------------------
// The weapon-intake movement tick.

constexpr std::uint32_t kInventoryWord = 0xABCD;
// The same number as kSlot, but a weapon id: a shot's journal entry takes it from fired_weapon and
// not from the profile of the weapon used.
constexpr std::uint8_t kSlotWeaponId = 9;

// The controls' intake: reports what the test sets, marks the inventory and draws once, as a real
// intake may; the configuration knows the descriptors in `profiles`.
class FakeIntake : public WeaponIntakeServices {
 public:
  WeaponIntake intake{};
  std::optional<MovementSessionError> failure{};
  // The position is the weapon index and not the weapon id; an empty entry and an index past the
  // end both count as an unknown descriptor.
  std::vector<std::optional<WeaponUseProfile>> profiles{};
  int calls = 0;

  std::expected<WeaponIntake, MovementSessionError> take_weapon_intake(
      EngineInventory& inventory, std::uint64_t slot, const MatchActorSlot&,
      sim::EngineRandomSet& random) override {
    ++calls;
    // The mark and the draw come before the failure is returned, on purpose for the tests: a
    // failed intake then leaves changes behind that the tick has to undo.
    inventory.accounting[slot] += 1;
    (void)random.play.draw();
    if (failure) return std::unexpected(*failure);
    return intake;
  }
  std::optional<WeaponUseProfile> weapon_use_profile(std::uint64_t weapon_index) override {
    return weapon_index < profiles.size() ? profiles[weapon_index] : std::nullopt;
  }
  FiredWeapon fired_weapon(const EngineInventory&, std::uint64_t) override {
    return FiredWeapon{kInventoryWord, kSlotWeaponId};
  }
};

WeaponUseProfile fire_profile(std::uint8_t id, std::int32_t retreat_ms) {
  WeaponUseProfile p;
  p.id = id;
  // Only the fire retreat is set, so weapon_retreat_time has no earlier profile to prefer and
  // returns this value.
  p.retreat.fire_retreat_ms = retreat_ms;
  return p;
}

struct Intake {
  Field field;
  FakeIntake services;
  RequestJournal journal{};
  sim::TurnRecord turn{};
  TurnControlWords turn_words{};
  std::vector<WeaponAttackRecord> attacks{};
  bool weapon_fired = false;
  WeaponIntakeWorld world{};
  MatchActorSlot held{};
  std::vector<std::uint32_t> inputs{sim::kInputFaceLeft};

  Intake() {
    // Index 0 is unknown, index 1 has id 1 and index 2 has id 16. The last pair differs, which
    // shows that the journal stores the id.
    services.profiles = {std::nullopt, fire_profile(1, 3000), fire_profile(16, 2000)};
    // Five seconds and 1000 ms differ, so a resulting bound tells whether it came from the turn's
    // own retreat time (5000) or from the value already set.
    turn.retreat_seconds = 5;
    turn.retreat_ms = 1000;
    world.services = &services;
    world.inventory = field.inventory.get();
    world.journal = &journal;
    world.turn = &turn;
    world.turn_words = &turn_words;
    world.attacks = &attacks;
    world.weapon_fired = &weapon_fired;
    // A copy of pointers: the movement world still refers to the view and random set inside this
    // Intake's field, so an Intake must not be moved either.
    world.movement = field.movement;
    // The intake tick works on this copy and not on the table, so the tests look for results and
    // rollbacks in held.
    held = field.actor();
  }
  void use(std::uint64_t index) { services.intake.use = WeaponUse{index, {11, 22}, 33}; }
  std::expected<void, MovementSessionError> run(std::uint64_t slot = kSlot) {
    return tick_slot_with_weapon_intake(slot, held, inputs, world);
  }
  // The current turn belongs to slot 9's tumbet.
  void own_turn() {
    // Team 2, member 2 matches the tumbet the Field puts into slot 9; the owner counts only with
    // the present flag set.
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
  }
};

// A refused or failed intake tick leaves every record as it was.
void expect_untouched(const Intake& t, const MatchActorSlot& held) {
  // The expected values are the starting values set by Field and Intake, so a test that fills the
  // journal beforehand has to empty it before calling this.
  EXPECT_EQ(t.held, held);
  EXPECT_TRUE(t.journal.index.empty());
  EXPECT_EQ(t.field.inventory->accounting[kSlot], 0u);
  EXPECT_EQ(t.field.random, sim::EngineRandomSet::seeded(4242));
  EXPECT_EQ(t.turn.turn_start_flag, 0);
  EXPECT_EQ(t.turn.retreat_ms, 1000);
  EXPECT_EQ(t.turn_words.attack_commentary, 0);
  EXPECT_TRUE(t.attacks.empty());
  EXPECT_FALSE(t.weapon_fired);
}

TEST(WeaponIntake, AUseIsJournaledMarksTheAttackAndThenTheTumbetMoves) {
  Intake t;
  t.use(1);
  sim::EngineRandomSet random = t.field.random;
  (void)random.play.draw();  // the intake's draw comes first
  // The reference run starts after one draw. Were the movement to run before the intake, it would
  // get other random words and the sets could differ.
  const MatchActorSlot expected = simulated(t.held, t.field, t.inputs, random);
  ASSERT_TRUE(t.run().has_value());
  ASSERT_EQ(t.journal.index.size(), 1u);
  EXPECT_EQ(t.journal.index[0], (JournalIndexEntry{kSlot, kWeaponUseEntryCode, {11, 22, 1}}));
  EXPECT_EQ(t.turn.turn_start_flag, 1);
  EXPECT_EQ(t.turn_words.attack_commentary, 1);
  EXPECT_EQ(t.turn.retreat_ms, 3000);
  EXPECT_EQ(t.attacks, (std::vector<WeaponAttackRecord>{{1, {11, 22}, 33, kSlot}}));
  EXPECT_FALSE(t.weapon_fired);
  EXPECT_EQ(t.field.inventory->accounting[kSlot], 1u);
  EXPECT_EQ(t.held, expected);
  EXPECT_EQ(t.field.random, random);
}

TEST(WeaponIntake, AProdRecordsItsUseWithoutMarkingTheTurnAsAttacked) {
  Intake t;
  // Id 16 is not an attack, so the start flag and the commentary stay 0, yet the retreat bound
  // still rises to 2000 and the use is still listed in attacks.
  t.use(2);
  ASSERT_TRUE(t.run().has_value());
  ASSERT_EQ(t.journal.index.size(), 1u);
  EXPECT_EQ(t.journal.index[0], (JournalIndexEntry{kSlot, kWeaponUseEntryCode, {11, 22, 16}}));
  EXPECT_EQ(t.turn.turn_start_flag, 0);
  EXPECT_EQ(t.turn_words.attack_commentary, 0);
  EXPECT_EQ(t.turn.retreat_ms, 2000);
  EXPECT_EQ(t.attacks.size(), 1u);
}

TEST(WeaponIntake, OnlyTheOrdinaryWeaponsAttack) {
  const std::set<int> peaceful{0, 16, 25, 26, 27, 29, 30, 31, 32, 45, 46, 47};
  // The loop covers ids 0 to 48. Twelve are peaceful, so the other 37 must attack, among them 28
  // and 48, which lie next to peaceful ones.
  for (int id = 0; id <= 48; ++id) {
    EXPECT_EQ(weapon_use_attacks(static_cast<std::uint8_t>(id)), !peaceful.contains(id)) << id;
  }
}

TEST(WeaponIntake, RetreatTimeComesFromTheFirstProfileTheWeaponHas) {
  WeaponRetreatProfile p;
  // The fields are filled from the lowest priority to the highest and none is cleared. The result
  // falls from 4 to 1, which rules out taking the largest value.
  p.fire_retreat_ms = 4;
  EXPECT_EQ(weapon_retreat_time(p), 4);
  p.terrain_tool_retreat = 3;
  EXPECT_EQ(weapon_retreat_time(p), 3);
  p.melee_retreat_ms = 2;
  EXPECT_EQ(weapon_retreat_time(p), 2);
  p.firearm_retreat_ms = 1;
  EXPECT_EQ(weapon_retreat_time(p), 1);
}

TEST(WeaponIntake, TheRetreatBoundFollowsTheWeaponAndTheLivingTurnTumbet) {
  struct Case {
    std::int32_t retreat_ms;
    bool own_turn;
    std::int32_t health;
    std::int32_t bound;
  };
  // The bound starts at 1000. A retreat of 3000 raises it and 500 leaves it, but -1 sets it to 0.
  // On the tumbet's own turn, while it lives, the bound is at least 5 s: 500 and -1 give 5000, and
  // 7000 stays 7000. With health 0 that minimum is dropped and 500 gives 1000 again.
  for (const Case c : {Case{3000, false, 100, 3000}, Case{500, false, 100, 1000}, Case{-1, false, 100, 0},
                       Case{500, true, 100, 5000}, Case{-1, true, 100, 5000}, Case{7000, true, 100, 7000},
                       Case{500, true, 0, 1000}}) {
    Intake t;
    t.services.profiles[1] = fire_profile(1, c.retreat_ms);
    t.use(1);
    if (c.own_turn) t.own_turn();
    t.held.health.record.health = c.health;
    ASSERT_TRUE(t.run().has_value());
    EXPECT_EQ(t.turn.retreat_ms, c.bound) << c.retreat_ms << " " << c.own_turn << " " << c.health;
  }
}

TEST(WeaponIntake, AShotIsJournaledAndSetsTheWeaponFiredFlag) {
  Intake t;
  t.use(1);
  t.services.intake.fired = true;
  ASSERT_TRUE(t.run().has_value());
  ASSERT_EQ(t.journal.index.size(), 2u);
  // The use must come before its shot in the journal.
  EXPECT_EQ(t.journal.index[0].kind, kWeaponUseEntryCode);
  EXPECT_EQ(t.journal.index[1],
            (JournalIndexEntry{kSlot, kWeaponShotEntryCode, {kInventoryWord, 0, kSlotWeaponId}}));
  EXPECT_TRUE(t.weapon_fired);
}

TEST(WeaponIntake, ASkippedMovementLeavesTheTumbetWhereItIs) {
  Intake t;
  t.services.intake.fired = true;
  t.services.intake.skip_movement = true;
  const MatchActorSlot before = t.held;
  ASSERT_TRUE(t.run().has_value());
  EXPECT_EQ(t.held, before);
  EXPECT_EQ(t.journal.index.size(), 1u);
  EXPECT_TRUE(t.weapon_fired);
  // Skipping the movement does not undo the intake: its inventory mark, the shot's entry and the
  // fired flag all stay.
  EXPECT_EQ(t.field.inventory->accounting[kSlot], 1u);
}

TEST(WeaponIntake, NothingToJournalIsAPlainMovementTick) {
  Intake t;
  // Even with nothing to journal the intake has drawn once, so the reference run again starts one
  // draw later.
  sim::EngineRandomSet random = t.field.random;
  (void)random.play.draw();
  const MatchActorSlot expected = simulated(t.held, t.field, t.inputs, random);
  ASSERT_TRUE(t.run().has_value());
  EXPECT_EQ(t.held, expected);
  EXPECT_TRUE(t.journal.index.empty());
  EXPECT_TRUE(t.attacks.empty());
}

TEST(WeaponIntake, AFullJournalRefusesTheUseAndLeavesNoTrace) {
  // A poisoned journal, slot number 48, a full index and a full attack list are all refused with
  // this one error.
  const MovementSessionError budget = MovementSessionError::invalid("match detached request budget");
  {
    Intake t;
    t.use(1);
    t.journal.poisoned = true;
    const MatchActorSlot before = t.held;
    EXPECT_EQ(t.run().error(), budget);
    t.journal.poisoned = false;
    expect_untouched(t, before);
  }
  {
    Intake t;
    t.use(1);
    const MatchActorSlot before = t.held;
    // Here slot 48 gives the budget error, while the plain movement tick answers the same number
    // with the actor slot error.
    EXPECT_EQ(t.run(48).error(), budget);
    expect_untouched(t, before);
  }
  {
    // Room for one entry: a use alone fits, a use with its shot does not.
    Intake t;
    t.use(1);
    t.journal.index.resize(kJournalIndexLimit - 1);
    ASSERT_TRUE(t.run().has_value());
    EXPECT_EQ(t.journal.index.size(), kJournalIndexLimit);

    Intake u;
    u.use(1);
    u.services.intake.fired = true;
    u.journal.index.resize(kJournalIndexLimit - 1);
    const MatchActorSlot before = u.held;
    EXPECT_EQ(u.run().error(), budget);
    // Neither entry is added when only one fits: a use must not stand in the journal without the
    // shot that belongs to it.
    EXPECT_EQ(u.journal.index.size(), kJournalIndexLimit - 1);
    // Removes the filler entries, because the shared check expects an empty index.
    u.journal.index.clear();
    expect_untouched(u, before);
  }
  {
    Intake t;
    t.use(1);
    t.attacks.resize(kAttackListLimit);
    EXPECT_EQ(t.run().error(), budget);
    // The journal has room here, so an entry left in it would mean the use was journaled before
    // the full attack list was noticed. The shared check does not fit, as it wants an empty attack
    // list.
    EXPECT_TRUE(t.journal.index.empty());
  }
}

TEST(WeaponIntake, AnUnknownDescriptorIsRefused) {
  Intake t;
  // Only indices 0 to 2 exist. The refusal comes after the intake has drawn and marked the
  // inventory, so both must be taken back.
  t.use(7);
  const MatchActorSlot before = t.held;
  EXPECT_EQ(t.run().error(), MovementSessionError::invalid(kWeaponDescriptorAbsentText));
  expect_untouched(t, before);
}

TEST(WeaponIntake, AFailureOfTheIntakeOrTheMovementLeavesNoTrace) {
  {
    Intake t;
    t.services.failure = MovementSessionError::invalid("weapon intake");
    const MatchActorSlot before = t.held;
    EXPECT_EQ(t.run().error(), MovementSessionError::invalid("weapon intake"));
    expect_untouched(t, before);
  }
  {
    Intake t;
    t.use(1);
    t.services.intake.fired = true;
    // The movement fails after an intake with both a use and a shot, so the journal entries, turn
    // words, attack record and fired flag must all be absent afterwards.
    t.inputs.assign(sim::kControlInputLimit + 1, sim::kInputFaceLeft);
    const MatchActorSlot before = t.held;
    const auto failed = t.run();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().cause, MovementSessionError::Cause::ActorSlot);
    EXPECT_EQ(failed.error().slot, kSlot);
    expect_untouched(t, before);
  }
}

}  // namespace
}  // namespace zk::engine::drowning_step_test
