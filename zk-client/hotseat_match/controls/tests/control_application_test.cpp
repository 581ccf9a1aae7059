// The control application: admission, the weapon gate, the rules per command and the end of a turn.
#include "zk/controls/control_application.h"

#include <gtest/gtest.h>

#include "control_test_support.h"
#include "zk/controls/shot_choices.h"
#include "zk/engine/control_records.h"
#include "zk/sim/random.h"

namespace zk::controls::test {
namespace {

// These are weapon codes, not rows: ControlFixture::row turns a code into the row that select_row
// and selected_weapon use, while armed.code and team_weapon hold the code itself.
constexpr std::uint32_t kBazooka = 1;
constexpr std::uint32_t kHomingMissile = 2;
constexpr std::uint32_t kGrenade = 5;
constexpr std::uint32_t kShotgun = 9;
constexpr std::uint32_t kFirePunch = 13;
constexpr std::uint32_t kAirStrike = 21;
constexpr std::uint32_t kGirder = 27;
constexpr std::uint32_t kTeleport = 32;
constexpr std::uint32_t kMadCow = 41;

// Whether the slot holds a request of that kind and value (and, when given, words a and b).
bool has_request(const sim::MatchActorSlot& slot, std::uint32_t kind, std::uint32_t value,
                 std::optional<std::uint32_t> a = std::nullopt,
                 std::optional<std::uint32_t> b = std::nullopt) {
  // Only the first request_count entries are compared, so whatever lies behind them in the array
  // cannot give a false match. An omitted a or b matches any word.
  for (std::uint64_t n = 0; n < slot.request_count; ++n) {
    const sim::ActorRequest& r = slot.requests[n];
    if (r.kind == kind && r.value == value && (!a || r.a == *a) && (!b || r.b == *b)) return true;
  }
  return false;
}

// An actor exists in every case here, so the command is ignored with a successful result; a slot
// without an actor is a failure, as the next test shows.
TEST(ControlAdmission, CommandsOutsideTheTurnOwnersTurnChangeNothing) {
  struct Case {
    const char* name;
    sim::TurnPhase phase;
    std::uint64_t slot;
    bool dead;
  };
  // Each case breaks one condition and keeps the others, so a refusal can be traced to that
  // condition. Slot 8 is the first slot of the second team.
  const Case cases[] = {
      {"other tumbet", sim::TurnPhase::Active, 1, false}, {"other team", sim::TurnPhase::Active, 8, false},
      {"preparing", sim::TurnPhase::NoTurn, 0, false},    {"resolving", sim::TurnPhase::TurnOver, 0, false},
      {"dead owner", sim::TurnPhase::Active, 0, true},
  };
  for (const Case& c : cases) {
    ControlFixture f;
    f.engine->turn.phase = c.phase;
    if (c.dead) f.edit(0).health.record.health = 0;
    // The weapon is stocked and held, so that a missing weapon cannot be what stops the Fire
    // command.
    f.stock(kBazooka, 3);
    f.hold(kBazooka, c.slot);
    // The copy is taken after the setup; comparing the whole inventory catches a write to any of
    // its fields, not just to the selection.
    const engine::EngineInventory before = f.engine->inventory;
    const auto fired = f.apply(command(CommandTag::Fire, c.slot));
    ASSERT_TRUE(fired.has_value()) << c.name;
    // An ignored command still returns a value, and its kind is 2.
    EXPECT_EQ(fired->kind, 2u) << c.name;
    EXPECT_EQ(f.engine->inventory, before) << c.name;
    ASSERT_TRUE(f.apply(with_word(CommandTag::Control, 1024, c.slot)).has_value());
    // The movement double records the codes passed on to it, so an empty list shows that the
    // Control command stopped before the movement system.
    EXPECT_TRUE(f.movement.codes.empty()) << c.name;
  }
}

// The fixture has no actor in slot 5, and that is reported as an error instead of being passed
// over like a command out of turn.
TEST(ControlAdmission, AVacantSlotIsAFailure) {
  ControlFixture f;
  const auto r = f.apply(command(CommandTag::Fire, 5));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(failure_text(r.error()), "match actor slot");
}

TEST(ControlAdmission, WithoutAWeaponOnlyMovementSelectionCancelAndTheEndGoOn) {
  ControlFixture f;
  f.stock(kGrenade, 2);
  f.stock(kBazooka, 1);
  // Nothing is selected yet, so these commands succeed without effect; the comparison with a
  // default AimControl below covers fuse, bounce and aim together.
  for (CommandTag tag : {CommandTag::CycleFuse, CommandTag::Fire, CommandTag::SetBounce}) {
    ASSERT_TRUE(f.apply(command(tag, 0, {1})).has_value());
  }
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value());
  EXPECT_EQ(f.controls().shooting, engine::AimControl{});
  // Next weapon takes the first weapon the menu offers.
  ASSERT_TRUE(f.apply(command(CommandTag::SelectNextWeapon)).has_value());
  EXPECT_EQ(f.controls().selection_present, 1);
  // The slot keeps the row, whereas the team record and the armed weapon keep the code; all three
  // have to follow the same selection.
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kBazooka));
  EXPECT_EQ(f.engine->inventory.team_weapon[0], kBazooka);
  EXPECT_EQ(f.armed[0].code, kBazooka);
  // And again the next one, wrapping after the Grenade.
  ASSERT_TRUE(f.apply(command(CommandTag::SelectNextWeapon)).has_value());
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kGrenade));
  ASSERT_TRUE(f.apply(command(CommandTag::SelectNextWeapon)).has_value());
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kBazooka));
}

TEST(WeaponSelectionCommand, ChecksTheRowTheMenuAndTheStock) {
  ControlFixture f;
  // A row outside the weapon table is a failure, unlike a weapon without stock, which leaves the
  // selection as it was and still succeeds.
  const auto outside = f.apply(select_row(48));
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(failure_text(outside.error()), "selected match weapon");

  // No ammunition: the player's menu does not offer it, the computer's stock check refuses it.
  ASSERT_TRUE(f.apply(select_row(ControlFixture::row(kGrenade))).has_value());
  ASSERT_TRUE(f.apply(select_row(ControlFixture::row(kGrenade)), true).has_value());
  EXPECT_EQ(f.controls().selection_present, 0);

  f.stock(kGrenade, -1);  // unlimited
  // Deliberately not a multiple of the 512 step: 40000 / 512 is 78 whole steps, and 78 * 512 =
  // 39936, so the expected value shows that the aim was snapped on selection.
  f.controls().shooting.aim = 40000;
  ASSERT_TRUE(f.apply(select_row(ControlFixture::row(kGrenade))).has_value());
  EXPECT_EQ(f.controls().selection_present, 1);
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kGrenade));
  EXPECT_EQ(f.controls().shooting.aim, 39936);  // into the common aim domain
  EXPECT_EQ(f.armed[0].code, kGrenade);
  EXPECT_EQ(f.armed[0].stock, -1);
}

TEST(WeaponSelectionCommand, APendingActionOrAnotherOwnerOfTheInventoryKeepsTheSelection) {
  ControlFixture f;
  f.stock(kGrenade, 4);
  // One nonzero activation word is enough to keep the old selection, although the weapon has
  // stock.
  f.edit(0).context.activation_word = 1;
  ASSERT_TRUE(f.apply(select_row(ControlFixture::row(kGrenade))).has_value());
  EXPECT_EQ(f.controls().selection_present, 0);
  // The first obstacle is removed before the second is set, so the next refusal comes from
  // active_tumbet alone.
  f.edit(0).context.activation_word = 0;
  f.engine->inventory.active_tumbet[0] = 2;
  ASSERT_TRUE(f.apply(select_row(ControlFixture::row(kGrenade))).has_value());
  EXPECT_EQ(f.controls().selection_present, 0);
}

// A rope the tumbet let go of leaves its constraint (attachment, anchor, length, segment count) in the
// slot's tool words; that is no pending action, and the selection goes through.
TEST(WeaponSelectionCommand, ARopeConstraintLeftInTheSlotDoesNotKeepTheSelection) {
  ControlFixture f;
  f.stock(kGrenade, 4);
  // In 16.16 fixed point the two middle words are 100 and 40 world units, values as a real rope
  // would leave them rather than zeros that could pass unnoticed.
  f.edit(0).tool_words = {1, 0x640000, 0x280000, 6};
  ASSERT_TRUE(f.apply(select_row(ControlFixture::row(kGrenade))).has_value());
  EXPECT_EQ(f.controls().selection_present, 1);
  EXPECT_EQ(f.controls().selected_weapon, ControlFixture::row(kGrenade));
  EXPECT_EQ(f.armed[0].code, kGrenade);
}

TEST(WeaponSelectionCommand, TheReadoutAndThePoseFollowWhenTheControlsHoldTheTumbet) {
  ControlFixture f;
  f.stock(kGrenade, 4);
  // apply_weapon_selection changes the pose only for a slot with a control record; without this
  // line the weapon would be selected and the tumbet would stay idle.
  f.controls().control_record = 1;
  // The starting mode matters, because the draw sprite expected below is queued only when the
  // selection begins from idle.
  ASSERT_EQ(f.slot().movement.mode, MovementMode::kIdle);
  const auto r = f.apply(select_row(ControlFixture::row(kGrenade)));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kAiming);
  EXPECT_EQ(f.slot().movement.provider.current.sprite, 166u);  // the draw sprite plays first
  // The tumbet takes up its weapon at the aim it holds, which the actor's aim record keeps.
  EXPECT_EQ(f.engine->actor_inventory.aim[0], (engine::ActorAimRecord{1, f.controls().shooting.aim}));
  // A Grenade that detonates on contact takes no fuse: the caption carries kind 0 and its words.
  EXPECT_EQ(r->kind, 0u);
  EXPECT_EQ(r->record[3], kGrenade);
  // This word equals the stock of 4 given above.
  EXPECT_EQ(r->record[4], 4u);
}

TEST(FuseCommands, CycleWrapsAndSetChecksItsValue) {
  ControlFixture f;
  // Clearing the impact mask is what makes this Grenade take a fuse; in the selection test above
  // the unchanged one takes none.
  f.weapons[ControlFixture::row(kGrenade)].ballistic.impact_mask = 0;  // a timed grenade
  f.stock(kGrenade, 2);
  f.hold(kGrenade);
  // 4 is the highest fuse value, so one more step has to wrap to 0.
  f.controls().shooting.fuse = 4;
  const auto cycled = f.apply(command(CommandTag::CycleFuse));
  ASSERT_TRUE(cycled.has_value());
  EXPECT_EQ(f.controls().shooting.fuse, 0);
  EXPECT_EQ(cycled->kind, 1u);  // the readout: the weapon takes a fuse
  EXPECT_EQ(cycled->record[0], 1u);

  // A value past 4 is ignored without a failure, and the fuse stays at the 0 that the cycle left.
  ASSERT_TRUE(f.apply(command(CommandTag::SetFuse, 0, {5})).has_value());
  EXPECT_EQ(f.controls().shooting.fuse, 0);
  ASSERT_TRUE(f.apply(command(CommandTag::SetFuse, 0, {3})).has_value());
  EXPECT_EQ(f.controls().shooting.fuse, 3);

  // A weapon that takes no fuse keeps it.
  f.stock(kBazooka, 2);
  f.hold(kBazooka);
  ASSERT_TRUE(f.apply(command(CommandTag::SetFuse, 0, {1})).has_value());
  EXPECT_EQ(f.controls().shooting.fuse, 3);
}

TEST(HerdCommand, TheCountIsLoweredToASmallerPositiveStock) {
  struct Case {
    std::int32_t stock;
    std::uint32_t stored;
  };
  // The command asks for 5 each time. Only a positive stock below 5 lowers it; no stock, unlimited
  // stock and a larger stock all store 5.
  for (const Case c : {Case{3, 3}, Case{0, 5}, Case{-1, 5}, Case{9, 5}}) {
    ControlFixture f;
    f.stock(kMadCow, 2);
    f.hold(kMadCow);
    // The armed stock is set directly after holding the weapon, so the limit is seen to come from
    // this record and not from the team's stock of 2.
    f.armed[0].stock = c.stock;
    ASSERT_TRUE(f.apply(command(CommandTag::SetCount, 0, {5})).has_value());
    EXPECT_EQ(f.armed[0].herd_count, c.stored) << c.stock;
  }
}

TEST(AimCommand, StepsClampAndSnapToTheDomain) {
  struct Case {
    std::int32_t from;
    std::uint8_t up;
    std::int32_t to;
  };
  // One step is 512. From 65024 it reaches the top exactly, at the top it stays, from 256 a step
  // down would be -256 and ends at 0, and from 32768 it gives 33280.
  for (const Case c :
       {Case{65024, 1, 65536}, Case{65536, 1, 65536}, Case{256, 0, 0}, Case{32768, 1, 33280}}) {
    ControlFixture f;
    f.stock(kBazooka, 1);
    f.hold(kBazooka);
    f.controls().shooting.aim = c.from;
    ASSERT_TRUE(
        f.apply(command(CommandTag::Aim, 0, {c.up, static_cast<std::uint8_t>(1 - c.up)})).has_value());
    EXPECT_EQ(f.controls().shooting.aim, c.to) << c.from;
    EXPECT_EQ(f.slot().movement.mode, MovementMode::kAiming);
  }
}

// The aim the controls apply is the actor's aim record: its flag marks the tumbet as aiming, and its
// value is the aim the aiming pose keeps and the crosshair is drawn at.
TEST(AimCommand, TheAppliedAimIsKeptAsTheActorsAimRecord) {
  ControlFixture f;
  f.stock(kBazooka, 1);
  f.hold(kBazooka);
  f.controls().shooting.aim = 32768;
  // Holding a weapon through the fixture writes no aim record, so the record found afterwards
  // comes from the Aim command.
  ASSERT_EQ(f.engine->actor_inventory.aim[0], engine::ActorAimRecord{});
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value());
  EXPECT_EQ(f.engine->actor_inventory.aim[0], (engine::ActorAimRecord{1, 33280}));
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {0, 1})).has_value());
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {0, 1})).has_value());
  // One step up and two down from 32768 give 32768 + 512 - 1024 = 32256.
  EXPECT_EQ(f.engine->actor_inventory.aim[0], (engine::ActorAimRecord{1, 32256}));
  // An ignored step keeps the record as it was; the other actors have none.
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 1})).has_value());
  EXPECT_EQ(f.engine->actor_inventory.aim[0], (engine::ActorAimRecord{1, 32256}));
  for (std::size_t n = 1; n < sim::kActorSlots; ++n)
    EXPECT_EQ(f.engine->actor_inventory.aim[n], engine::ActorAimRecord{}) << n;
}

// A weapon used at a chosen point rather than along an aim keeps the aim without marking the tumbet
// as aiming, so that it shows no crosshair.
TEST(AimCommand, AWeaponUsedAtAChosenPointDoesNotMarkTheTumbetAsAiming) {
  // keep_actor_aim clears the flag for two reasons, and both are covered: the Air Strike has a
  // strike, while the Girder and the Teleport are named by their codes.
  for (const std::uint32_t code : {kAirStrike, kGirder, kTeleport}) {
    ControlFixture f;
    f.stock(code, 1);
    f.hold(code);
    f.controls().shooting.aim = 32768;
    ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value()) << code;
    // The value is compared with the control's own aim instead of a number, because the domain
    // differs between these weapons.
    EXPECT_EQ(f.engine->actor_inventory.aim[0], (engine::ActorAimRecord{0, f.controls().shooting.aim}))
        << code;
  }
}

// Where the controls run without the actor step's records the aim is applied all the same.
TEST(AimCommand, WithoutTheActorStepsRecordsTheAimIsStillApplied) {
  ControlFixture f;
  f.stock(kBazooka, 1);
  f.hold(kBazooka);
  // Only the world's pointer is cleared; the engine's own records remain, so the last line can
  // show that nothing was written to them.
  f.world.actor_inventory = nullptr;
  f.controls().shooting.aim = 32768;
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value());
  EXPECT_EQ(f.controls().shooting.aim, 33280);
  EXPECT_EQ(f.engine->actor_inventory.aim[0], engine::ActorAimRecord{});
}

// Up and down pressed together cancel out, and a moving tumbet cannot aim. 1024 is already on the
// step, so a step that was applied would show as 1536 or 512.
TEST(AimCommand, EqualFlagsOrMotionIgnoreTheStep) {
  ControlFixture f;
  f.hold(kBazooka);
  f.controls().shooting.aim = 1024;
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 1})).has_value());
  f.edit(0).movement.vx = 1;
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value());
  EXPECT_EQ(f.controls().shooting.aim, 1024);
}

// Weapon 15 knows quarter positions only. A plain 512 step from 32768 would round straight back to
// 32768, so the press has to move a whole quarter: 32768 + 16384 = 49152.
TEST(AimCommand, TheKamikazeTurnsAQuarterOnTheFirstPress) {
  ControlFixture f;
  f.hold(15);
  f.controls().shooting.aim = 32768;
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value());
  EXPECT_EQ(f.controls().shooting.aim, 49152);
  // Held: no second turn.
  ASSERT_TRUE(f.apply(command(CommandTag::Aim, 0, {1, 0})).has_value());
  EXPECT_EQ(f.controls().shooting.aim, 49152);
}

TEST(WorldTargetCommand, ChecksTheWeaponAndTheTerrainBounds) {
  ControlFixture f;
  f.stock(kHomingMissile, 1);
  f.hold(kHomingMissile);
  // At 100 world units the x coordinate is past the fixture's terrain, while y is inside, so one
  // bad axis is enough to fail.
  const auto outside = f.apply(target(100 * 65536, 10 * 65536));
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(failure_text(outside.error()), "match target context or world bounds");
  // The computer player's target is not checked against the terrain.
  ASSERT_TRUE(f.apply(target(100 * 65536, 10 * 65536), true).has_value());
  EXPECT_EQ(f.aims[0].target_present, 1);
  EXPECT_EQ(f.aims[0].direction, 1);

  // The Bazooka takes no target: a point inside the terrain is accepted without failure, and
  // target_present stays 0.
  ControlFixture g;
  g.stock(kBazooka, 1);
  g.hold(kBazooka);
  ASSERT_TRUE(g.apply(target(10 * 65536, 10 * 65536)).has_value());
  EXPECT_EQ(g.aims[0].target_present, 0);
}

TEST(WorldTargetCommand, ATeleportDestinationIsLeftToTheMobilityTool) {
  ControlFixture f;
  f.stock(kTeleport, 1);
  f.hold(kTeleport);
  // The point is inside the terrain and the Teleport is in stock, so the untouched strike aim is
  // not the result of a failed bounds check or an empty stock.
  ASSERT_TRUE(f.apply(target(10 * 65536, 10 * 65536)).has_value());
  EXPECT_EQ(f.aims[0], engine::StrikeAim{});
}

TEST(StrikeDirectionCommand, MotionOutsideTheMobilityModesKeepsTheDirection) {
  ControlFixture f;
  f.stock(kAirStrike, 1);
  f.hold(kAirStrike);
  f.edit(0).movement.vx = 3;
  // The direction travels as an unsigned word, so -1 is sent as its 32-bit pattern and read back
  // as a signed value.
  ASSERT_TRUE(f.apply(with_word(CommandTag::StrikeDirection, static_cast<std::uint32_t>(-1))).has_value());
  EXPECT_EQ(f.aims[0].direction, 0);
  // The velocity stays at 3; only the mode changes, which shows that it is the mode that lets the
  // direction through.
  f.edit(0).movement.mode = MovementMode::kMobilityPose;
  ASSERT_TRUE(f.apply(with_word(CommandTag::StrikeDirection, static_cast<std::uint32_t>(-1))).has_value());
  EXPECT_EQ(f.aims[0].direction, -1);
  // The accepted directions do not include 2; such a value is an error, whereas motion merely
  // leaves the direction unchanged.
  const auto bad = f.apply(with_word(CommandTag::StrikeDirection, 2));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(failure_text(bad.error()), "strike direction admission");
}

// Variants count from 0, so 17 is the last of eighteen. The refused 18 must leave the stored 17 in
// place, since the armed variant later picks the image that a Girder target is fitted to.
TEST(GirderVariantCommand, TakesVariantsUpTo17Only) {
  ControlFixture f;
  f.stock(kGirder, 1);
  f.hold(kGirder);
  ASSERT_TRUE(f.apply(with_word(CommandTag::GirderOrientation, 17)).has_value());
  EXPECT_EQ(f.armed[0].girder_variant, 17);
  const auto bad = f.apply(with_word(CommandTag::GirderOrientation, 18));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(failure_text(bad.error()), "Girder orientation context");
  EXPECT_EQ(f.armed[0].girder_variant, 17);
}

TEST(FireCommand, AChargedLaunchStartsChargingAndCancelReturnsToAiming) {
  ControlFixture f;
  f.stock(kBazooka, 1);
  f.hold(kBazooka);
  // Starting a charge draws from the play generator, so the state has to differ afterwards.
  const std::uint32_t random_before = f.engine->trailer.random.play.state;
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 1);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolHolding);
  EXPECT_NE(f.engine->trailer.random.play.state, random_before);
  // The voice (14 or 52) and the launcher's sound (kind 25, value 42).
  EXPECT_TRUE(has_request(f.slot(), sim::kRequestVoice, 1, std::nullopt, 14) ||
              has_request(f.slot(), sim::kRequestVoice, 1, std::nullopt, 52));
  EXPECT_TRUE(has_request(f.slot(), sim::kRequestSlotValue, 0, std::nullopt, 42));
  // Cancelling is possible only while the charge is still building, which is phase 1; the next
  // test cancels in phase 2 and nothing changes.
  ASSERT_TRUE(f.apply(command(CommandTag::CancelCharge)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 0);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kAiming);
}

TEST(FireCommand, AFixedPowerLaunchesAtOnceAndCancelThenChangesNothing) {
  ControlFixture f;
  // The power is a percentage: 50 of 100 gives half of 65536, the charge of 32768 expected below.
  // As there is nothing to build up, the shot skips phase 1.
  f.weapons[ControlFixture::row(kGrenade)].fixed_power = 50;
  f.stock(kGrenade, 1);
  f.hold(kGrenade);
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 2);
  EXPECT_EQ(f.controls().shooting.charge, 32768);
  EXPECT_EQ(f.controls().shooting.remaining, 1);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolFirstStage);
  // 141 is the aim sprite that the selection code gives to weapons without a pose of their own.
  EXPECT_EQ(f.slot().movement.provider.current.sprite, 141u);
  ASSERT_TRUE(f.apply(command(CommandTag::CancelCharge)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 2);
}

// The first press of fire: the power and phase it starts with, and the request it asks for, which
// bit 16 of the generator's next state decides (seed 0 gives 0x3C6EF35F, seed 2 gives 0x3CA1BF79).
TEST(LaunchHold, StartsTheChargeOrAFixedPowerAndDrawsTheRequestOnce) {
  struct Case {
    std::int32_t fixed_power;
    std::uint32_t seed;
    std::uint8_t phase;
    std::int32_t charge;
    std::int32_t remaining;
    std::uint32_t request;
  };
  // A charge starts at 0 and keeps the remaining time it found, while a fixed power sets it to 1.
  // In 0x3C6EF35F bit 16 is clear, which asks for 52; in 0x3CA1BF79 it is set, which asks for 14.
  const Case cases[] = {
      {0, 0, 1, 0, 7, 52},
      {0, 2, 1, 0, 7, 14},
      {50, 0, 2, 32768, 1, 52},
      // 33 % of full power is 21,626.88, rounded towards zero.
      {33, 2, 2, 21626, 1, 14},
      {100, 0, 2, 65536, 1, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixed_power);
    engine::AimControl shot;
    // A leftover charge that each path must overwrite; 999 is none of the expected results.
    shot.charge = 999;
    shot.remaining = 7;
    sim::EngineRandom random{c.seed};
    EXPECT_EQ(begin_launch_hold(shot, c.fixed_power, random), std::optional<std::uint32_t>(c.request));
    EXPECT_EQ(shot.phase, c.phase);
    EXPECT_EQ(shot.charge, c.charge);
    EXPECT_EQ(shot.remaining, c.remaining);
    // A second generator with the same seed is drawn from once; equal states mean that the launch
    // drew exactly once, which keeps the sequence of random numbers reproducible.
    sim::EngineRandom once{c.seed};
    static_cast<void>(once.draw());
    EXPECT_EQ(random, once);
  }
}

// Each nonzero phase counts as held. With a fixed power of 50 a restart would set the charge to
// 32768, so the unchanged 4000 shows that nothing began again.
TEST(LaunchHold, AShotAlreadyHeldAsksForNothingAndKeepsTheGenerator) {
  for (const std::uint8_t phase : std::array<std::uint8_t, 4>{1, 2, 3, 4}) {
    engine::AimControl shot;
    shot.phase = phase;
    shot.charge = 4000;
    shot.remaining = 3;
    const engine::AimControl before = shot;
    sim::EngineRandom random{5};
    EXPECT_EQ(begin_launch_hold(shot, 50, random), std::nullopt);
    EXPECT_EQ(shot, before);
    EXPECT_EQ(random.state, 5u);
  }
}

TEST(MeleePose, LooksUpTheStrikeSpriteAtPhaseZero) {
  ControlFixture f;
  const auto entry = start_melee_pose(f.tables, 324);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->sprite, 324u);
  EXPECT_EQ(entry->phase, 0);
  // The sprite double fails for the listed numbers, so the same lookup that just succeeded now
  // reports the error.
  f.sprites.missing = {324};
  const auto missing = start_melee_pose(f.tables, 324);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), engine::MovementSessionError::invalid(kMeleeBeforeSpriteText));
  // A Fire Punch without its strike sprite fails with the same text.
  f.sprites.missing = {334};
  f.stock(kFirePunch, 1);
  f.hold(kFirePunch);
  const auto fired = f.apply(command(CommandTag::Fire));
  ASSERT_FALSE(fired.has_value());
  EXPECT_EQ(fired.error(), engine::MovementSessionError::invalid(kMeleeBeforeSpriteText));
}

TEST(FireCommand, ALaunchReleasesACharge) {
  ControlFixture f;
  f.stock(kBazooka, 1);
  f.hold(kBazooka);
  // Fire only starts the charge; FireRelease is what moves phase 1 to phase 2 and starts the
  // launch pose.
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  ASSERT_TRUE(f.apply(command(CommandTag::FireRelease)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 2);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolFirstStage);
  // The launch uses the same sprite as the Bazooka's aim pose, 348.
  EXPECT_EQ(f.slot().movement.provider.current.sprite, 348u);
}

// The Holy Grenade's placed profile serves its throw from the rope; on foot it charges and is thrown
// like any grenade, while the explosives that are set down do not charge.
TEST(ChargedLaunch, TheHolyGrenadeChargesOnFootAndTheExplosivesSetDownDoNot) {
  struct Case {
    const char* name;
    std::uint8_t id;
    std::int32_t placed_tag;
    std::int32_t placed_kind;
    bool charged;
  };
  // The tag alone does not decide: the Holy Grenade and the Dynamite share tag 1, and the placed
  // kind 2 sets the former apart. The Mine shows that tag 0 is a profile too, not a missing one.
  const Case cases[] = {
      {"Grenade", 5, weapons::kPlacedAbsent, 0, true},
      {"Holy Grenade", 34, 1, 2, true},
      {"Dynamite", 17, 1, 0, false},
      {"Mine", 18, 0, 1, false},
      {"Ming Vase", 38, 1, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    weapons::ConfiguredWeapon w = weapon_numbered(c.id);
    // Both placed fields are set by hand, so the result does not depend on what the numbered
    // weapon brings along.
    w.placed.fixed_tag = c.placed_tag;
    w.placed.id = c.placed_kind;
    EXPECT_EQ(is_charged_launch(w), c.charged);
  }
}

// The three attempts miss first the target, then the stock, then neither, so each condition is
// seen to block on its own. A blocked shot succeeds as a command and leaves phase 0.
TEST(FireCommand, AHomingWeaponWithoutATargetOrWithoutStockIsIgnored) {
  ControlFixture f;
  f.stock(kHomingMissile, 1);
  f.hold(kHomingMissile);
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 0);
  f.aims[0].target_present = 1;
  // The stock is taken away while the weapon is already held, so the check has to happen on firing
  // and not just on selection.
  f.stock(kHomingMissile, 0);
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 0);
  f.stock(kHomingMissile, 1);
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  EXPECT_EQ(f.controls().shooting.phase, 1);
}

TEST(FireCommand, AFirearmStartsItsVolley) {
  ControlFixture f;
  f.stock(kShotgun, 1);
  f.hold(kShotgun);
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  const engine::FirearmState& gun = f.controls().firearm;
  // One use of the Shotgun covers two shots: the first action is counted at once, and the volley
  // waits in phase 1 with its timers set.
  EXPECT_EQ(gun.actions_used, 1);
  EXPECT_EQ(gun.shots, 2u);
  EXPECT_EQ(gun.remaining, 20);
  EXPECT_EQ(gun.repeat_remaining_ms, 300);
  EXPECT_EQ(gun.phase, 1);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kToolFirstStage);
  EXPECT_EQ(f.slot().movement.provider.current.sprite, 396u);
  // The sprite's failure is a failure.
  ControlFixture g;
  // Without the prefire sprite the command returns an error instead of firing with no pose.
  g.sprites.missing = {396};
  g.stock(kShotgun, 1);
  g.hold(kShotgun);
  g.edit(0).movement.mode = MovementMode::kAiming;
  const auto r = g.apply(command(CommandTag::Fire));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(failure_text(r.error()), "firearm prefire sprite");
}

TEST(FireCommand, AFirePunchAsksForItsStrikeAndTakesItsPose) {
  ControlFixture f;
  f.stock(kFirePunch, 1);
  f.hold(kFirePunch);
  ASSERT_TRUE(f.apply(command(CommandTag::Fire)).has_value());
  EXPECT_EQ(f.controls().melee.phase, 1);
  EXPECT_EQ(f.slot().movement.provider.current.sprite, 334u);
  // The strike is asked for through the slot's requests, with value 1 and the words 10 and 3; the
  // melee phase alone would not show that.
  EXPECT_TRUE(has_request(f.slot(), sim::kRequestTriple, 1, 10, 3));
}

TEST(EndOfTurn, ASurrenderWithAFirearmHalfFiredChargesItsShotAndEndsTheTurn) {
  ControlFixture f;
  f.stock(kShotgun, 2);
  f.hold(kShotgun);
  f.engine->inventory.team_weapon[0] = kShotgun;
  // The inventory entry links the weapon code to its row, and it is in that row that the
  // ammunition is checked below.
  f.engine->inventory.weapons[kShotgun] = engine::InventoryWeapon{1, ControlFixture::row(kShotgun)};
  f.controls().firearm.phase = 2;
  f.controls().firearm.remaining = 5;
  // The pending mark says that the shot has been fired but not yet paid for. Ending the turn
  // settles it: the stock goes from 2 to 1 and the mark is cleared.
  f.controls().shooting.ammo_pending = 1;
  f.edit(0).movement.mode = MovementMode::kToolFirstStage;
  ASSERT_TRUE(f.apply(command(CommandTag::SkipTurn)).has_value());
  EXPECT_EQ(f.controls().firearm.phase, 4);
  EXPECT_EQ(f.controls().firearm.remaining, 0);
  EXPECT_EQ(f.engine->inventory.ammo[ControlFixture::row(kShotgun)][0], 1);
  EXPECT_EQ(f.controls().shooting.ammo_pending, 0);
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kIdle);
  // 0 means that no tumbet of the team is active any more.
  EXPECT_EQ(f.engine->inventory.active_tumbet[0], 0u);
  EXPECT_EQ(f.engine->turn.phase, sim::TurnPhase::TurnOver);
}

TEST(MovementCommand, GoesToTheMovementSystemUnlessATimedToolHoldsTheTumbet) {
  ControlFixture f;
  ASSERT_TRUE(f.apply(with_word(CommandTag::Control, 1024)).has_value());
  f.edit(0).movement.mode = MovementMode::kToolHolding;
  // In the holding mode 1029 is dropped while 1027 still passes, which is why the recorded list
  // holds 1024 and 1027 but no 1029.
  ASSERT_TRUE(f.apply(with_word(CommandTag::Control, 1029)).has_value());
  ASSERT_TRUE(f.apply(with_word(CommandTag::Control, 1027)).has_value());
  EXPECT_EQ(f.movement.codes, (std::vector<std::uint32_t>{1024, 1027}));
  // Walking away from the aim puts the weapon away first.
  f.edit(0).movement.mode = MovementMode::kAiming;
  ASSERT_TRUE(f.apply(with_word(CommandTag::Control, 1023)).has_value());
  EXPECT_EQ(f.slot().movement.mode, MovementMode::kIdle);
}

TEST(ActedRule, CountsTheInputsThatMakeATurnActed) {
  struct Case {
    MatchCommand command;
    bool controlled;
    bool acted;
  };
  // Code 1024 and Fire count even without the controlled word, 1040 and SetFuse count only with
  // it, and 1025, Aim and SelectWeapon do not count although it is set.
  const Case cases[] = {
      {with_word(CommandTag::Control, 1024), false, true},
      {with_word(CommandTag::Control, 1025), true, false},
      {with_word(CommandTag::Control, 1040), true, true},
      {with_word(CommandTag::Control, 1040), false, false},
      {command(CommandTag::SetFuse, 0, {1}), true, true},
      {command(CommandTag::SetFuse, 0, {1}), false, false},
      {command(CommandTag::Fire), false, true},
      {command(CommandTag::Aim, 0, {1, 0}), true, false},
      {command(CommandTag::SelectWeapon), true, false},
  };
  for (const Case& c : cases) {
    ControlFixture f;
    f.engine->inventory.slot_words[0].controlled = c.controlled ? 1 : 0;
    EXPECT_EQ(mark_turn_acted(f.world, 0, c.command), c.acted) << int(c.command.kind());
    // The return value and the turn's stored flag have to agree, so both are checked for each
    // case.
    EXPECT_EQ(f.engine->turn.turn_start_flag, c.acted ? 1 : 0);
  }
  ControlFixture f;
  // Fire counted in the active turn above; in the retreat the same command no longer does.
  f.engine->turn.phase = sim::TurnPhase::Retreat;
  EXPECT_FALSE(mark_turn_acted(f.world, 0, command(CommandTag::Fire)));
}

TEST(CommandEquality, ComparesTheTagsPayload) {
  // Fire carries no payload that matters, so 7 and 9 compare equal, whereas the byte of SetFuse is
  // its value and has to match.
  EXPECT_TRUE(match_command_eq(command(CommandTag::Fire, 0, {7}), command(CommandTag::Fire, 0, {9})));
  EXPECT_FALSE(match_command_eq(command(CommandTag::SetFuse, 0, {1}), command(CommandTag::SetFuse, 0, {2})));
  EXPECT_TRUE(match_command_eq(select_row(3), select_row(3)));
  EXPECT_FALSE(match_command_eq(select_row(3), select_row(4)));
  EXPECT_FALSE(match_command_eq(target(1, 2), target(1, 3)));
  // The slot is part of the comparison even for a command without a payload.
  EXPECT_FALSE(match_command_eq(command(CommandTag::Fire, 0), command(CommandTag::Fire, 1)));
}

}  // namespace
}  // namespace zk::controls::test
