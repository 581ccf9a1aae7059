// The melee attack step: its refusals, the phase checks against the actor's mode, the wind-up and
// recovery countdowns, the decision after a strike, the Fire Punch rise and the Kamikaze flight.
#include <gtest/gtest.h>

#include "melee_fixture.h"

namespace zk::engine::melee_test {
namespace {

// Puts one chosen weapon in the hands of the actor in kSlot and offers the two shortcuts used
// below: step() runs one tick of the melee attack, and fly() sets up a Kamikaze already in the
// air. Set pixels in `solid` are passed on to the landscape of the base fixture.
struct AttackFixture : MeleeFixture {
  explicit AttackFixture(std::uint64_t weapon, const std::vector<std::pair<int, int>>& solid = {})
      : MeleeFixture(false, solid) {
    // The base constructor has already selected kBat, so this call has to come after it to replace
    // that selection.
    select(kSlot, weapon);
  }
  // An error is recorded as a non-fatal failure and a default result is returned, so the calling
  // test carries on. Tests that expect a refusal therefore call step_melee_attack directly.
  MeleeStepResult step() {
    auto r = step_melee_attack(world, kSlot);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
    return r.value_or(MeleeStepResult{});
  }
  // A Kamikaze in flight at (x, y) px with the aim and the dig time left.
  void fly(std::int32_t x, std::int32_t y, std::int32_t aim, std::int32_t dig_ms) {
    // No velocity is set here: the flight takes its speed from the aim. The pose phase keeps the
    // default of place(), a finished animation.
    place(MovementMode::kToolBodyHeld);
    edit_movement().x = px(x);
    edit_movement().y = px(y);
    shooting().aim = aim;
    // The members are, in order, the strikes used, the ticks left in the countdown, the dig time
    // left in milliseconds and the phase.
    melee() = MeleeState{1, 0, dig_ms, kMeleeInMotion};
  }
};

// ---------------------------------------------------------------------------------------------
// Refusals and the phase check.

TEST(MeleeAttackTest, Refusals) {
  // The order of the checks shows in the messages: table range first, then the selection, then
  // whether the slot holds an actor, then the weapon's melee profile.
  AttackFixture f(kBat);
  EXPECT_EQ(step_melee_attack(f.world, 48).error().message(), "The melee actor slot is unavailable.");
  // Slot 12 is vacant as well, yet the selection is reported, because it is examined before the
  // occupancy. Once a weapon is selected for the slot, the next call gets as far as the slot
  // error.
  EXPECT_EQ(step_melee_attack(f.world, 12).error().message(), "The melee selection is unavailable.");
  f.select(12, kBat);
  EXPECT_EQ(step_melee_attack(f.world, 12).error().message(), kSlotText);
  f.select(kSlot, kShotgun);
  EXPECT_EQ(step_melee_attack(f.world, kSlot).error().message(), "The selected normal weapon has no melee profile.");
  // The weapon list has entries 0 to 6, so index 40 is out of range. That gives the same message
  // as having no selection.
  f.inventory.actor_controls[kSlot].selected_weapon = 40;
  EXPECT_EQ(step_melee_attack(f.world, kSlot).error().message(), "The melee selection is unavailable.");
}

TEST(MeleeAttackTest, AWindUpOutOfItsModeIsAbortedAndCharged) {
  // place() is not called, so the actor still has its initial idle mode, which does not fit a
  // winding-up record.
  AttackFixture f(kBat);
  f.melee() = MeleeState{1, 1, 0, kMeleeWindingUp};  // the actor is idle (101)
  f.shooting().ammo_pending = 1;
  // Array index 1 belongs to team 2, the actor's team. The ammunition is counted per weapon id and
  // team, hence ammo[28][1] below.
  f.inventory.team_weapon[1] = 28;
  f.inventory.weapons[28] = InventoryWeapon{1, 28};
  f.inventory.ammo[28][1] = 4;
  // The step reports {false, true} although the record becomes finished. An ordinary end of the
  // sequence reports {true, true}.
  EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
  EXPECT_EQ(f.melee(), (MeleeState{1, 0, 0, kMeleeFinished}));
  // The pending charge is taken even though no strike took place: 4 becomes 3.
  EXPECT_EQ(f.inventory.ammo[28][1], 3);
  EXPECT_TRUE(f.journal.index.empty());  // no flush on this path
}

TEST(MeleeAttackTest, OnlyTheFirePunchAndTheKamikazeAreEverInMotion) {
  AttackFixture f(kProd);
  // This is the mode in which the Fire Punch rises, so the mode alone does not end the motion
  // here; the Prod does.
  f.place(MovementMode::kToolFlagCleared);
  f.melee() = MeleeState{1, 0, 0, kMeleeInMotion};
  f.step();
  EXPECT_EQ(f.melee().phase, kMeleeFinished);
}

TEST(MeleeAttackTest, ReadyAndFinishedRecordsAreLeftAlone) {
  // The actor is idle here too, but these two phases are not held against the mode. The countdown
  // of 3 also stays, whereas an aborted wind-up has it set to 0.
  for (std::uint8_t phase : {kMeleeReady, kMeleeFinished}) {
    AttackFixture f(kBat);
    f.melee() = MeleeState{1, 3, 0, phase};
    EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
    EXPECT_EQ(f.melee(), (MeleeState{1, 3, 0, phase}));
  }
}

// ---------------------------------------------------------------------------------------------
// Wind-up, strike, recovery.

TEST(MeleeAttackTest, RecoveryAfterTheStrike) {
  struct Case {
    std::uint64_t weapon;
    // Counts the steps after the strike that still leave the record recovering, not the step that
    // moves it on to deciding.
    int recovery_ticks;
  };
  for (const Case c : {Case{kBat, 25}, Case{kProd, 0}}) {
    SCOPED_TRACE(c.weapon);
    AttackFixture f(c.weapon);
    f.place(MovementMode::kToolFirstStage);
    f.shooting().aim = 32768;
    // With one tick left, the first step merely brings the countdown to 0. The strike falls on the
    // following step, so a wind-up of n ticks strikes on step n + 1.
    f.melee() = MeleeState{1, 1, 0, kMeleeWindingUp};
    f.step();  // the countdown of one tick
    EXPECT_EQ(f.melee().phase, kMeleeWindingUp);
    EXPECT_EQ(f.melee().remaining, 0);
    f.step();  // the strike
    ASSERT_EQ(f.melee().phase, kMeleeRecovering);
    EXPECT_EQ(f.movement().mode, MovementMode::kToolSecondStage);
    int waited = 0;
    // The cap turns a recovery that never ends into a failed comparison instead of a hanging test.
    // For the Bat, 25 steps stay in recovery and the 26th leaves it; for the Prod the first step
    // already leaves it.
    while (waited < 100) {
      f.step();
      if (f.melee().phase != kMeleeRecovering) break;
      ++waited;
    }
    EXPECT_EQ(waited, c.recovery_ticks);
    EXPECT_EQ(f.melee().phase, kMeleeDeciding);
    EXPECT_EQ(f.movement().mode, MovementMode::kToolLastStage);
  }
}

TEST(MeleeAttackTest, TheWindUpWaitsForTheSwingAnimation) {
  AttackFixture prod(kProd);
  // Phase 0x8000 is half of 0x10000, the value of a finished animation. The Prod's swing is still
  // running, so the countdown stays at 1.
  prod.place(MovementMode::kToolFirstStage, 265, 0x8000);
  prod.melee() = MeleeState{1, 1, 0, kMeleeWindingUp};
  prod.step();
  EXPECT_EQ(prod.melee().remaining, 1);

  AttackFixture bat(kBat);
  // The Bat's pose 154 is just as unfinished, but it does not hold the countdown back, which drops
  // to 0.
  bat.place(MovementMode::kToolFirstStage, 154, 0x8000);
  bat.melee() = MeleeState{1, 1, 0, kMeleeWindingUp};
  bat.step();
  EXPECT_EQ(bat.melee().remaining, 0);

  AttackFixture kamikaze(kKamikaze);
  // Pose 123 is finished, yet the step goes into starting sprite 126 and the tick is not counted.
  // A Kamikaze's wind-up thus passes through a second pose before its countdown runs.
  kamikaze.place(MovementMode::kToolFirstStage, 123);
  kamikaze.melee() = MeleeState{1, 1, 0, kMeleeWindingUp};
  kamikaze.step();
  EXPECT_EQ(kamikaze.melee().remaining, 1);
  EXPECT_EQ(kamikaze.sprite_services.sprites, std::vector<std::uint32_t>{126});
}

TEST(MeleeAttackTest, FirePunchAndZorudiVadoRecoverAfterTheirAnimation) {
  AttackFixture f(kZorudiVado);
  f.place(MovementMode::kToolSecondStage, 327, 0x8000);
  // The countdown is already 0, so the half-played pose 327 is what keeps the record in recovery.
  // Setting its phase to 0x10000 releases it on the next step.
  f.melee() = MeleeState{1, 0, 0, kMeleeRecovering};
  f.step();
  EXPECT_EQ(f.melee().phase, kMeleeRecovering);
  f.edit_movement().provider.current.phase = 0x10000;
  f.step();
  EXPECT_EQ(f.melee().phase, kMeleeDeciding);
}

// ---------------------------------------------------------------------------------------------
// The decision.

TEST(MeleeAttackTest, TheTurnTumbetGetsReadyForItsNextStrike) {
  AttackFixture f(kBat);
  f.place(MovementMode::kToolLastStage);
  // One strike of the two in the fixture's weapon entries is used and the actor owns the turn.
  // Both are needed for another strike; the next test takes them away one at a time.
  f.melee() = MeleeState{1, 0, 0, kMeleeDeciding};
  EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
  EXPECT_EQ(f.melee().phase, kMeleeReady);
  EXPECT_EQ(f.movement().mode, MovementMode::kAiming);
  // Going back to aiming binds the Bat's aiming sprite again.
  EXPECT_EQ(f.sprite_services.sprites, std::vector<std::uint32_t>{154});
}

TEST(MeleeAttackTest, TheSequenceEndsWithoutStrikesLeftOrOutsideTheTurn) {
  struct Case {
    const char* name;
    std::int32_t actions_used;
    std::uint8_t turn_member;
  };
  // Each case breaks one condition. The first has used 2 of 2 strikes in its own turn; the second
  // has a strike left, but the turn belongs to member 3 while the actor is member 2.
  for (const Case c : {Case{"no strikes left", 2, 2}, Case{"not the turn's tumbet", 1, 3}}) {
    SCOPED_TRACE(c.name);
    AttackFixture f(kProd);
    f.turn.owner_member = c.turn_member;
    f.place(MovementMode::kToolLastStage);
    f.melee() = MeleeState{c.actions_used, 0, 0, kMeleeDeciding};
    f.shooting().ammo_pending = 1;
    EXPECT_EQ(f.step(), (MeleeStepResult{true, true}));
    EXPECT_EQ(f.melee().phase, kMeleeFinished);
    EXPECT_EQ(f.movement().mode, MovementMode::kIdle);
    // The pending charge must be settled when the sequence ends, or it would carry over to a later
    // action.
    EXPECT_EQ(f.shooting().ammo_pending, 0);
  }
}

// ---------------------------------------------------------------------------------------------
// The Fire Punch rise.

TEST(MeleeAttackTest, TheFirePunchRisesHittingWhatItPasses) {
  AttackFixture f(kFirePunch);
  f.place(MovementMode::kToolFlagCleared, 337);
  // Negative vy is upwards. The upward speed is what keeps the record in motion and lets the
  // tunnel be stamped.
  f.edit_movement().vy = -px(6);
  f.melee() = MeleeState{1, 0, 0, kMeleeInMotion};
  // The target stands 8 pixels to the right of and 10 pixels above the puncher at (300, 400),
  // within reach of the rise.
  f.add_actor(20, px(308), px(390));
  EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
  EXPECT_EQ(f.melee().phase, kMeleeInMotion);
  ASSERT_EQ(f.hits.hits.size(), 1u);
  EXPECT_EQ(f.hits.hits[0].hit.hit_kind, 8);
  EXPECT_EQ(f.journal.fall_sprites.size(), 2u);  // the large spark and the hit's spark
  // One rising tick records one tunnel stamp.
  EXPECT_EQ(f.changes.girders.size(), 1u);
  EXPECT_TRUE(f.sprite_services.sprites.empty());  // rising: the pose stays
}

TEST(MeleeAttackTest, TheFirePunchLandsWhenItStops) {
  AttackFixture f(kFirePunch);
  f.place(MovementMode::kToolFlagCleared, 338);
  // No upward velocity is given, so the first step finds the rise over and starts the recovery.
  f.melee() = MeleeState{1, 0, 0, kMeleeInMotion};
  EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
  EXPECT_EQ(f.melee().phase, kMeleeRecovering);
  // Recovery from a Fire Punch has no ticks to count; it lasts as long as the landing animation,
  // sprite 339.
  EXPECT_EQ(f.melee().remaining, 0);
  EXPECT_EQ(f.movement().mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(f.sprite_services.sprites, std::vector<std::uint32_t>{339});
  EXPECT_TRUE(f.changes.girders.empty());
}

// ---------------------------------------------------------------------------------------------
// The Kamikaze flight.

TEST(MeleeAttackTest, AKamikazeAimedLevelFlies16PixelsPerTickCuttingStraight) {
  AttackFixture f(kKamikaze);
  // Aim 32768 is level and 0 is straight down. Facing is left at its initial value, which flies to
  // the right.
  f.fly(300, 400, 32768, 1000);
  EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
  EXPECT_EQ(f.movement().x, px(316));
  EXPECT_EQ(f.movement().y, px(400));
  f.step();
  EXPECT_EQ(f.movement().x, px(332));
  ASSERT_EQ(f.changes.girders.size(), 2u);
  // The stamp lies at the position before the move, x 300 and not 316. The placement word holds y
  // in its high half and x in its low half; the 0 is the number of craters made before the stamp.
  EXPECT_EQ(f.changes.girders[0], (GirderStamp{256, 0, (std::uint64_t{400} << 32) | 300}));
  EXPECT_EQ(f.changes.girders[1].placement_word, (std::uint64_t{400} << 32) | 316);
  // Each tick uses 20 ms of dig time: 1000 - 2 * 20 = 960.
  EXPECT_EQ(f.melee().remaining_dig_ms, 960);
  EXPECT_EQ(f.movement().mode, MovementMode::kToolBodyHeld);
}

TEST(MeleeAttackTest, AKamikazeAimedDiagonallyFliesNinePointSixPixelsPerAxis) {
  AttackFixture f(kKamikaze);
  f.fly(300, 400, 16384, 1000);  // 45 degrees below level
  f.step();
  // A tick is 16 steps of 39321 / 65536, about 0.6 pixel, so the actor moves 9.6 pixels on each
  // axis. The product is written out because px(9.6) would round differently.
  EXPECT_EQ(f.movement().x, px(300) + 16 * 39321);
  EXPECT_EQ(f.movement().y, px(400) + 16 * 39321);
  ASSERT_EQ(f.changes.girders.size(), 1u);
  // The stamp word follows the direction of flight: 512 on this diagonal, 256 when level.
  EXPECT_EQ(f.changes.girders[0].stamp_word, 512u);

  AttackFixture left(kKamikaze);
  left.fly(300, 400, 16384, 0);
  // Facing left mirrors x and leaves y alone, so the aim angle is independent of the side.
  left.edit_movement().facing = -1;
  left.step();
  EXPECT_EQ(left.movement().x, px(300) - 16 * 39321);
  EXPECT_EQ(left.movement().y, px(400) + 16 * 39321);
}

TEST(MeleeAttackTest, FortyMillisecondsOfDiggingRecordOneStamp) {
  AttackFixture f(kKamikaze);
  // The time is reduced first and a stamp is recorded if some is left. The first tick goes from 40
  // to 20 and stamps; the second goes from 20 to 0 and does not.
  f.fly(300, 400, 32768, 40);
  f.step();
  EXPECT_EQ(f.melee().remaining_dig_ms, 20);
  EXPECT_EQ(f.changes.girders.size(), 1u);
  f.step();
  EXPECT_EQ(f.melee().remaining_dig_ms, 0);
  EXPECT_EQ(f.changes.girders.size(), 1u);
}

TEST(MeleeAttackTest, TheSideBoundIsPassedOnlyBeyondIt) {
  AttackFixture at(kKamikaze);
  // 2416 + 16 = 2432 lands exactly on the bound and the flight goes on. Starting one pixel further
  // right gives 2433, which ends it with an explosion at that point.
  at.fly(2416, 400, 32768, 0);
  EXPECT_EQ(at.step(), (MeleeStepResult{false, true}));
  EXPECT_EQ(at.movement().x, px(2432));
  EXPECT_TRUE(at.explosions.blasts.empty());

  AttackFixture beyond(kKamikaze);
  beyond.fly(2417, 400, 32768, 0);
  EXPECT_EQ(beyond.step(), (MeleeStepResult{true, false}));
  ASSERT_EQ(beyond.explosions.blasts.size(), 1u);
  EXPECT_EQ(beyond.explosions.blasts[0], (ExplosionNotice{px(2433), px(400), 50, 100, 0}));
  // The explosion removes the actor, but its melee record lives in the inventory and can still be
  // read as finished.
  EXPECT_FALSE((*beyond.slots)[kSlot].occupied());
  EXPECT_EQ(beyond.melee().phase, kMeleeFinished);
}

TEST(MeleeAttackTest, AKamikazeReachingTheWaterDrownsUnexploded) {
  AttackFixture f(kKamikaze);
  // 640 + 16 = 656 takes the actor past row 650 in one tick.
  f.fly(300, 640, 0, 0);  // straight down; the water row is 650
  EXPECT_EQ(f.step(), (MeleeStepResult{true, false}));
  EXPECT_EQ(f.movement().mode, MovementMode::kDrowningPose);
  EXPECT_EQ(f.movement().vy, px(16));
  EXPECT_EQ(f.movement().vx, 0);
  EXPECT_TRUE(f.explosions.blasts.empty());
  // Drowning keeps the actor in its slot, unlike an explosion, although the step returns the same
  // {true, false}.
  EXPECT_TRUE((*f.slots)[kSlot].occupied());
  EXPECT_EQ(f.melee().phase, kMeleeFinished);
}

TEST(MeleeAttackTest, AKamikazeThatMeetsTerrainExplodes) {
  AttackFixture f(kKamikaze, {{302, 401}});
  // With no dig time nothing is cut, so the solid pixel at (302, 401) stays inside the actor's
  // mask and stops the flight.
  f.fly(300, 400, 32768, 0);
  f.shooting().ammo_pending = 1;
  EXPECT_EQ(f.step(), (MeleeStepResult{true, false}));
  ASSERT_EQ(f.explosions.blasts.size(), 1u);
  EXPECT_EQ(f.explosions.blasts[0].power, 50);  // P2
  EXPECT_FALSE((*f.slots)[kSlot].occupied());
  EXPECT_EQ(f.shooting().ammo_pending, 0);
}

TEST(MeleeAttackTest, TheOverlapTestSeesTheTunnelCutThisTick) {
  // A solid pixel where the flight starts: the dig stamp of the first tick clears it before the
  // overlap test reads the changed terrain.
  AttackFixture f(kKamikaze, {{302, 401}});
  f.fly(300, 400, 32768, 1000);
  EXPECT_EQ(f.step(), (MeleeStepResult{false, true}));
  EXPECT_TRUE(f.explosions.blasts.empty());
  // The stamper was run once, so the stamp recorded in this tick had been applied to the terrain
  // by the time of the test.
  EXPECT_EQ(f.stamper.stamps, std::vector<std::uint64_t>{256});
}

TEST(MeleeAttackTest, PendingDamageSetsTheKamikazeOff) {
  AttackFixture f(kKamikaze);
  f.fly(300, 400, 32768, 0);
  // The way is clear and no bound is near, so the unsettled damage is what triggers the explosion.
  f.slots->edit(kSlot).health.record.damage_total = 5;
  EXPECT_EQ(f.step(), (MeleeStepResult{true, false}));
  EXPECT_EQ(f.explosions.blasts.size(), 1u);
}

TEST(MeleeAttackTest, TheFlightContactsWhatItReaches) {
  AttackFixture f(kKamikaze);
  f.fly(300, 400, 32768, 0);
  f.add_actor(20, px(330), px(400));
  f.step();
  ASSERT_EQ(f.hits.hits.size(), 1u);
  // The hit is placed at (316, 400), where this tick's move ended, with the target still 14 pixels
  // ahead. 262144 is 4.0 in 16.16 fixed point.
  EXPECT_EQ(f.hits.hits[0].hit, (MeleeHit{px(316), px(400), 262144, 0, 4, 30}));
}

TEST(MeleeAttackTest, TheRulesBitDisablesContactsAndForcesPowerOneHundred) {
  AttackFixture f(kKamikaze);
  // The set-up is otherwise that of the previous test, where the same neighbour is hit. With the
  // bit set, nothing is hit and the blast has power 100 in place of the weapon's 50.
  f.world.rules_flags = 0x02;
  f.fly(300, 400, 32768, 0);
  f.add_actor(20, px(330), px(400));
  EXPECT_EQ(f.step(), (MeleeStepResult{true, false}));
  EXPECT_TRUE(f.hits.hits.empty());
  ASSERT_EQ(f.explosions.blasts.size(), 1u);
  EXPECT_EQ(f.explosions.blasts[0].power, 100);
}

TEST(MeleeAttackTest, TheFlightNeedsTheTerrainMasks) {
  AttackFixture f(kKamikaze);
  f.world.masks = nullptr;
  f.fly(300, 400, 32768, 0);
  // Called directly because step() would count the expected error as a failure. A missing mask
  // table is an error of the step, not an end of the flight.
  auto r = step_melee_attack(f.world, kSlot);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The selected melee terrain masks are unavailable.");
}

}  // namespace
}  // namespace zk::engine::melee_test
