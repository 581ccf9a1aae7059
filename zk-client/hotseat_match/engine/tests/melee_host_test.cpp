// The melee host services: mode switches (drowning, idle after digging), pose binding, the actor
// view, the Fire Punch stamp, sparks, particles, effect sounds, explosions and the removal of an
// actor that died by its own weapon.
#include <gtest/gtest.h>

#include "melee_fixture.h"

namespace zk::engine::melee_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Mode switches.

TEST(MeleeHostTest, DrowningTakesTheRemainingHealthAndStartsTheWaterProvider) {
  // Drowning takes whatever health is left as ordinary damage, which is why a receipt appears in
  // the journal.
  MeleeFixture f;
  ASSERT_TRUE(switch_melee_actor_mode(f.world, kSlot, MovementMode::kDrowningPose));
  EXPECT_EQ(f.movement().mode, MovementMode::kDrowningPose);
  EXPECT_EQ((*f.slots)[kSlot].health.record.health, 0);
  EXPECT_EQ(f.journal.health_receipts.size(), 1u);
  // 600 is the sprite of the fixture's drowning provider.
  EXPECT_EQ(f.movement().provider.current.sprite, 600u);
}

TEST(MeleeHostTest, DrowningWithNoHealthLeftAppliesNoDamage) {
  MeleeFixture f;
  // With 0 health there is nothing to take. The mode still changes, but no receipt is written, so
  // no empty damage is reported.
  f.slots->edit(kSlot).health.record.health = 0;
  ASSERT_TRUE(switch_melee_actor_mode(f.world, kSlot, MovementMode::kDrowningPose));
  EXPECT_EQ(f.movement().mode, MovementMode::kDrowningPose);
  EXPECT_TRUE(f.journal.health_receipts.empty());
}

TEST(MeleeHostTest, DrowningRefusals) {
  MeleeFixture unbound;
  // The remaining health can't be taken from an actor without bound health, so the switch is
  // refused.
  unbound.slots->edit(kSlot).health.bound = 0;
  auto r = switch_melee_actor_mode(unbound.world, kSlot, MovementMode::kDrowningPose);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The drowning actor has no roster health.");

  MeleeFixture unprepared;
  unprepared.world.drown_provider.reset();
  r = switch_melee_actor_mode(unprepared.world, kSlot, MovementMode::kDrowningPose);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The required Water wdrown.spr provider was not prepared before Start.");
  // The provider is looked for before the mode changes, so the refused actor is still idle and
  // does not end up half drowned.
  EXPECT_EQ(unprepared.movement().mode, MovementMode::kIdle);
}

TEST(MeleeHostTest, IdleWithoutATerrainToolTakesTheIdlePose) {
  MeleeFixture f;
  // The Bat is selected, which is no terrain tool, so the idle pose comes from the service and not
  // from the digging rules.
  f.place(MovementMode::kToolLastStage);
  ASSERT_TRUE(switch_melee_actor_mode(f.world, kSlot, MovementMode::kIdle));
  EXPECT_EQ(f.movement().mode, MovementMode::kIdle);
  EXPECT_EQ(f.movement().provider.current.sprite, 77u);  // the double's idle pose
}

TEST(MeleeHostTest, IdleAfterDiggingFollowsThePose) {
  MeleeFixture drill;
  drill.select(kSlot, kDrill);
  // The selected drill together with this pose leads to a lookup of sprite 148, the pose that puts
  // the drill away.
  drill.place(MovementMode::kToolLastStage, kDrillAlternatePoseSprite);
  ASSERT_TRUE(switch_melee_actor_mode(drill.world, kSlot, MovementMode::kIdle));
  EXPECT_EQ(drill.sprite_services.sprites, std::vector<std::uint32_t>{148});

  MeleeFixture other;
  other.select(kSlot, kDrill);
  // Any digging pose other than the alternate one takes the second route, here with pose 100.
  other.place(MovementMode::kToolLastStage, 100);
  // The tool's idle entry puts pose 100 away with the slot's own sprite 103; the host binds none.
  other.slots->edit(kSlot).metadata.count = 1;
  // The entry counts because metadata.count says one is present; the two have to be set together.
  other.slots->edit(kSlot).metadata.entries[0] = sim::MovementResource{103, 0x10000, 0, 4};
  auto r = switch_melee_actor_mode(other.world, kSlot, MovementMode::kIdle);
  // The message is evaluated when the assertion fails and not before, so error() is not called on
  // a successful result.
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_TRUE(other.sprite_services.sprites.empty());
  EXPECT_EQ(other.movement().mode, MovementMode::kIdle);
}

TEST(MeleeHostTest, DiggingIdleRefusesAnotherSprite) {
  MeleeFixture f;
  // Sprite 150 is not one of the poses the digging idle accepts, and the call fails instead of
  // binding it.
  auto r = digging_idle_provider(f.world, kSlot, 150);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "movement session: invalid digging idle metadata");
}

TEST(MeleeHostTest, OtherModesSwitchInPlaceBetweenFlushes) {
  MeleeFixture f;
  ASSERT_TRUE(switch_melee_actor_mode(f.world, kSlot, MovementMode::kToolSecondStage));
  EXPECT_EQ(f.movement().mode, MovementMode::kToolSecondStage);
  // The switch hands its queued requests to the journal before returning. The empty queue and the
  // grown index together show that they were moved and not dropped.
  EXPECT_EQ((*f.slots)[kSlot].request_count, 0u);  // flushed
  EXPECT_GT(f.journal.index.size(), 0u);
}

TEST(MeleeHostTest, ServicesRefuseAVacantOrOutOfTableSlot) {
  MeleeFixture f;
  // Slot 3 lies in the table but holds no actor; 48 is the first number past the table. Each
  // service gives the same text for both.
  for (std::uint64_t slot : {std::uint64_t{3}, std::uint64_t{48}}) {
    EXPECT_EQ(switch_melee_actor_mode(f.world, slot, MovementMode::kIdle).error().message(), kSlotText);
    EXPECT_EQ(melee_actor_view(f.world, slot).error().message(), kSlotText);
    EXPECT_EQ(set_actor_velocity(f.world, slot, {}).error().message(), kSlotText);
    EXPECT_EQ(clear_actor_motion_word(f.world, slot).error().message(), kSlotText);
    EXPECT_EQ(terminate_melee_actor(f.world, slot).error().message(), kSlotText);
  }
}

// ---------------------------------------------------------------------------------------------
// Poses.

TEST(MeleeHostTest, PoseSpritesAreResolvedAtTheAimOnlyWhereAimed) {
  MeleeFixture f;
  // An aim that differs from both 0 and 0x10000, so it can't be mistaken for a default phase.
  f.shooting().aim = 20000;
  f.place(MovementMode::kToolSecondStage);
  ASSERT_TRUE(set_melee_actor_mode(f.world, kSlot, MovementMode::kToolSecondStage, 157, true));
  ASSERT_TRUE(set_melee_actor_mode(f.world, kSlot, MovementMode::kAiming, 154, true));
  ASSERT_TRUE(set_melee_actor_mode(f.world, kSlot, MovementMode::kToolLastStage, 339, false));
  EXPECT_EQ(f.sprite_services.sprites, (std::vector<std::uint32_t>{157, 154, 339}));
  // The last argument decides the phase of the lookup: true gives the aim, 20000, and false gives
  // 0. Sprite 339, the landing pose of the Fire Punch, is looked up without the aim.
  EXPECT_EQ(f.sprite_services.phases, (std::vector<std::int32_t>{20000, 20000, 0}));
}

TEST(MeleeHostTest, MetadataResetsThePoseQueue) {
  MeleeFixture f;
  // The old pose is stopped halfway, at 0x8000, so there is an unfinished animation for the new
  // one to displace.
  f.place(MovementMode::kToolSecondStage, 339, 0x8000);
  ASSERT_TRUE(set_melee_actor_mode(f.world, kSlot, MovementMode::kToolSecondStage, 157, true));
  EXPECT_EQ(f.movement().mode, MovementMode::kToolSecondStage);
  // The requests are still queued here, whereas switch_melee_actor_mode leaves an empty queue. The
  // reset has to be the first of them, or it would throw away what was queued before it.
  ASSERT_GE((*f.slots)[kSlot].request_count, 1u);
  EXPECT_EQ((*f.slots)[kSlot].requests[0].kind, sim::kRequestQueueReset);
  EXPECT_EQ(f.movement().provider.current.sprite, 157u);
}

TEST(MeleeHostTest, AnUnresolvedSpriteLeavesTheSlotUnchanged) {
  MeleeFixture f;
  f.place(MovementMode::kToolSecondStage);
  f.sprite_services.refused = {157};
  // A copy of the whole slot, so the comparison at the end also catches a changed mode, a queued
  // request or a touched health record.
  const sim::MatchActorSlot before = (*f.slots)[kSlot];
  // The sprite has to be resolved before anything is written, since a failure after that would
  // leave the actor in a new mode with its old pose.
  auto r = set_melee_actor_mode(f.world, kSlot, MovementMode::kToolSecondStage, 157, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "Match sprite 157");
  EXPECT_EQ((*f.slots)[kSlot], before);
}

// ---------------------------------------------------------------------------------------------
// The actor.

TEST(MeleeHostTest, ViewReadsTheActor) {
  MeleeFixture f;
  f.shooting().aim = 32768;
  sim::MovementRecord& m = f.edit_movement();
  m.facing = -1;
  m.vx = px(2);
  m.vy = -px(1);
  m.provider.current.sprite = 338;
  f.slots->edit(kSlot).health.record.damage_total = 12;
  const MeleeActorView v = *melee_actor_view(f.world, kSlot);
  // The values are, in order, position, velocity, facing, aim, current sprite, pending damage and
  // whether the actor is moving. The aim comes from the inventory, the rest from the slot.
  EXPECT_EQ(v, (MeleeActorView{px(300), px(400), px(2), -px(1), -1, 32768, 338, 12, true}));

  // A blank record has no velocity, so the rest word set next is the sole reason the actor counts
  // as moving. Clearing that word again makes it still.
  f.edit_movement() = sim::MovementRecord{};
  f.edit_movement().rest_words[2] = 1;
  EXPECT_TRUE(melee_actor_view(f.world, kSlot)->moving);
  f.edit_movement().rest_words[2] = 0;
  EXPECT_FALSE(melee_actor_view(f.world, kSlot)->moving);

  // The pending damage is part of the view, so without bound health there is no view at all, not
  // one with zero damage.
  f.slots->edit(kSlot).health.bound = 0;
  EXPECT_EQ(melee_actor_view(f.world, kSlot).error().message(), "The melee actor has no bound health owner.");
}

TEST(MeleeHostTest, VelocityAndMotionWord) {
  MeleeFixture f;
  // A non-zero start value, so that the 0 checked below proves the word was cleared.
  f.edit_movement().rest_words[0] = 9;
  ASSERT_TRUE(set_actor_velocity(f.world, kSlot, FixedPair{px(3), -px(4)}));
  ASSERT_TRUE(clear_actor_motion_word(f.world, kSlot));
  EXPECT_EQ(f.movement().vx, px(3));
  EXPECT_EQ(f.movement().vy, -px(4));
  EXPECT_EQ(f.movement().rest_words[0], 0);
}

// ---------------------------------------------------------------------------------------------
// Stamps.

TEST(MeleeHostTest, FirePunchTunnelIsStampedOnlyWhileRising) {
  MeleeFixture f;
  // The stamp records how many craters came before it, and with one crater in the log that count
  // is 1 and not a default 0.
  f.changes.craters.push_back(CraterRecord{});
  // The half pixel shows that y is rounded down after the velocity is added: 394.5 becomes 394.
  f.edit_movement().y = px(400) + 0x8000;
  f.edit_movement().vy = -px(6);
  ASSERT_TRUE(stamp_fire_punch_tunnel(f.world, kSlot));
  ASSERT_EQ(f.changes.girders.size(), 1u);
  // x 300, y ((400.5 - 6) >> 16) - 2 = 392, after one crater.
  EXPECT_EQ(f.changes.girders[0], (GirderStamp{0, 1, (std::uint64_t{392} << 32) | 300}));

  // Without upward speed the call succeeds and records nothing, so it can be made on each tick
  // without checking first.
  f.edit_movement().vy = 0;
  ASSERT_TRUE(stamp_fire_punch_tunnel(f.world, kSlot));
  EXPECT_EQ(f.changes.girders.size(), 1u);
}

TEST(MeleeHostTest, StampBudgetRefusesTheNextStamp) {
  TerrainChangeLog log;
  // Leaves room for exactly one more stamp, which puts the last accepted one and the first refused
  // one side by side.
  log.girders.resize(sim::kTerrainStampLimit - 1);
  ASSERT_TRUE(append_melee_stamp(log, 2, -5, 7));
  // The stamp index is stored times 256: 2 gives 512. The negative x is cut to 32 bits, because
  // its sign bits would otherwise overwrite y in the high half.
  EXPECT_EQ(log.girders.back(), (GirderStamp{512, 0, (std::uint64_t{7} << 32) | 0xFFFFFFFBu}));
  auto r = append_melee_stamp(log, 1, 0, 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The accepted tick exceeds its bounded terrain stamp budget.");
  // The refused stamp is not added, so the log never grows beyond the limit.
  EXPECT_EQ(log.girders.size(), sim::kTerrainStampLimit);
}

// ---------------------------------------------------------------------------------------------
// Sparks, particles and sounds.

TEST(MeleeHostTest, SparksDrawFourEffectWordsAndLandNearThePoint) {
  for (bool large : {true, false}) {
    MeleeFixture f;
    // A copy of the effects stream, taken before the call, foretells the four words that the spark
    // will draw.
    sim::EngineRandom expected = f.random.effects;
    std::array<std::int32_t, 4> r{};
    for (std::int32_t& v : r) v = static_cast<std::int32_t>(expected.draw() & 0xFFFFu);
    const sim::EngineRandom play = f.random.play;
    ASSERT_TRUE(emit_melee_spark(f.world, kSlot, FixedPair{px(100), px(50)}, large));
    // Equal streams mean exactly four draws, no more. The play stream must stay as it was, because
    // a purely visual effect may not alter the numbers the match itself will draw.
    EXPECT_EQ(f.random.effects, expected);
    EXPECT_EQ(f.random.play, play);
    ASSERT_EQ(f.journal.fall_sprites.size(), 1u);
    const sim::EffectSpriteRequest& s = f.journal.fall_sprites[0].request;
    // A large spark is moved 2 pixels up and left, half of the 4-pixel scatter, which centres it
    // on the point.
    const std::int32_t shift = large ? px(2) : 0;
    // The words are used from last to first: r[3] for x, r[2] for y, r[1] for vx and r[0] for vy.
    // The largest offset is 65535 * 4 = 262140, just under 4 pixels (262144), hence the strict
    // upper bound below.
    EXPECT_EQ(s.x.raw(), px(100) + r[3] * 4 - shift);
    EXPECT_EQ(s.y.raw(), px(50) + r[2] * 4 - shift);
    EXPECT_GE(s.x.raw(), px(100) - shift);
    EXPECT_LT(s.x.raw(), px(104) - shift);
    // Subtracting 32768 centres the word on zero, so the speed lies between -0.5 and just under
    // 0.5 pixel.
    EXPECT_EQ(s.vx.raw(), r[1] - 32768);
    EXPECT_EQ(s.vy.raw(), r[0] - 32768);
    EXPECT_EQ(s.display.raw(), large ? px(12) : px(6));
    EXPECT_EQ(s.sprite, 505);
    EXPECT_EQ(s.lifetime.raw(), px(1));
    // In 16.16 fixed point 1310 is about 0.02, and the lifetime is 1.0.
    EXPECT_EQ(s.age_step.raw(), 1310);
  }
}

TEST(MeleeHostTest, ParticlesNeedAnAdmittedSource) {
  MeleeFixture f;
  const sim::EffectSpriteRequest particle{};
  // 60 is above the actor slots, so it names a task and needs a source admitted under the same
  // number.
  auto r = queue_melee_particle(f.world, 60, particle);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The melee task has no admitted source identity.");
  // The members are a presence flag, the id of the task and the slot of its owner.
  f.world.task_source = MeleeTaskSource{1, 60, kSlot};
  EXPECT_TRUE(queue_melee_particle(f.world, 60, particle));
  EXPECT_FALSE(queue_melee_particle(f.world, 61, particle));
  // 47 is the last actor slot. Even though it is vacant, it passes without matching the task
  // source.
  EXPECT_TRUE(queue_melee_particle(f.world, 47, particle));
}

TEST(MeleeHostTest, CheckSource) {
  // Both conditions have to hold: a source is present and its id equals the one asked for.
  EXPECT_TRUE(check_melee_source(true, 70, 70));
  EXPECT_FALSE(check_melee_source(false, 70, 70));
  EXPECT_EQ(check_melee_source(true, 70, 71).error().message(), "The melee task has no admitted source identity.");
}

TEST(MeleeHostTest, EffectSoundOfAnActorIsItsOwnRequest) {
  MeleeFixture f;
  ASSERT_TRUE(queue_melee_effect_sound(f.world, kSlot, 64, 3));
  ASSERT_EQ(f.count_index(kMeleeEffectSoundCode), 1u);
  // The three words are the team, the sound and the effect kind. The team is 2 because slot 9
  // belongs to it.
  EXPECT_EQ(f.journal.index.back(), (JournalIndexEntry{kSlot, kMeleeEffectSoundCode, {2, 64, 3}}));

  auto r = queue_melee_effect_sound(f.world, kSlot, 64, 4);
  ASSERT_FALSE(r);
  // Searches for a part of the text, since the message may contain more than these words.
  EXPECT_NE(r.error().message().find("match effect sound kind"), std::string::npos);
}

TEST(MeleeHostTest, EffectSoundOfAVacantSlotIsDetached) {
  MeleeFixture f;
  // There is no actor to read the team from, so it follows from the slot number: 20 / 8 + 1 = 3.
  ASSERT_TRUE(queue_melee_effect_sound(f.world, 20, 65, 3));  // team 3
  EXPECT_EQ(f.journal.index.back(), (JournalIndexEntry{20, kMeleeEffectSoundCode, {3, 65, 3}}));

  // A task source whose owner slot is vacant: detached under the task's own id.
  f.world.task_source = MeleeTaskSource{1, 70, 17};
  ASSERT_TRUE(queue_melee_effect_sound(f.world, 70, 68, 3));
  EXPECT_EQ(f.journal.index.back(), (JournalIndexEntry{70, kMeleeEffectSoundCode, {3, 68, 3}}));

  // Kind 4 is refused on the detached route as well, with a text of its own.
  EXPECT_EQ(queue_melee_effect_sound(f.world, 20, 65, 4).error().message(), "The melee effect kind is unsupported.");
  EXPECT_EQ(queue_melee_effect_sound(f.world, 71, 65, 3).error().message(),
            "The melee task has no admitted source identity.");
  // A poisoned journal takes no further detached requests, so a call that succeeded above now
  // fails.
  f.journal.poisoned = true;
  EXPECT_EQ(queue_melee_effect_sound(f.world, 20, 65, 3).error().message(),
            "movement session: invalid match detached request budget");
}

// ---------------------------------------------------------------------------------------------
// Explosions and the end of an actor.

TEST(MeleeHostTest, ExplosionAtAPoint) {
  MeleeFixture f;
  ASSERT_TRUE(explode_melee_at(f.world, FixedPair{px(500), px(200)}, 50));
  ASSERT_EQ(f.explosions.blasts.size(), 1u);
  EXPECT_EQ(f.explosions.blasts[0], (ExplosionNotice{px(500), px(200), 50, 100, 0}));
  // The blast is given a plane of the same size as the terrain's, here the unchanged landscape.
  EXPECT_EQ(f.explosions.plane_sizes[0], f.terrain.plane().size());
  // Any terrain worked out for the blast has to be gone afterwards, or the next explosion could
  // read an outdated landscape.
  EXPECT_FALSE(f.explosion.changed_terrain.has_value());
}

TEST(MeleeHostTest, TerminatingTheTurnTumbetInItsRetreatEndsTheTurn) {
  MeleeFixture f;
  // Retreat with time left and controls ended is the state after a finished attack. Losing the
  // actor in it must not leave the turn waiting for the 3 seconds to run out.
  f.turn.phase = sim::TurnPhase::Retreat;
  f.turn.retreat_left_ms = 3000;
  f.turn_words.controls_ended = 1;
  f.inventory.team_weapon[1] = 28;
  f.inventory.weapons[28] = InventoryWeapon{1, 28};
  f.inventory.ammo[28][1] = 3;
  f.shooting().ammo_pending = 1;
  // Melee, firearm and loop are all given active values, so the checks below show that each of
  // them is really shut down.
  f.melee() = MeleeState{1, 4, 0, 3};
  f.inventory.actor_controls[kSlot].firearm = FirearmState{2, 3, 5, 0, 0, 1};
  f.inventory.actor_controls[kSlot].loop = 1;
  // The copy is advanced by one word, because the removal is expected to draw exactly once from
  // the play stream.
  sim::EngineRandom play = f.random.play;
  (void)play.draw();

  ASSERT_TRUE(terminate_melee_actor(f.world, kSlot));
  EXPECT_FALSE((*f.slots)[kSlot].occupied());
  // The removal goes through the health record first and leaves one receipt, as drowning does.
  EXPECT_EQ(f.journal.health_receipts.size(), 1u);
  EXPECT_EQ(f.random.play, play);
  // The pending charge is settled on removal: 3 becomes 2 and the pending mark is cleared, so it
  // can't be charged twice.
  EXPECT_EQ(f.inventory.ammo[28][1], 2);
  EXPECT_EQ(f.shooting().ammo_pending, 0);
  EXPECT_EQ(f.melee().phase, 5);
  EXPECT_EQ(f.melee().remaining, 0);
  EXPECT_EQ(f.inventory.actor_controls[kSlot].firearm.phase, 4);
  EXPECT_EQ(f.inventory.actor_controls[kSlot].firearm.actions_used, 0);
  EXPECT_EQ(f.inventory.actor_controls[kSlot].loop, 0);
  // The terrain tool is brought to its end phase too, although no tool was in use.
  EXPECT_EQ(f.inventory.actor_controls[kSlot].terrain_tool.phase, 5);
  // The turn ends at once, with the retreat time and the controls word reset for whoever comes
  // next.
  EXPECT_EQ(f.turn.phase, sim::TurnPhase::TurnOver);
  EXPECT_EQ(f.turn.retreat_left_ms, 0);
  EXPECT_EQ(f.turn_words.controls_ended, 0);
}

TEST(MeleeHostTest, TerminatingAnotherTumbetLeavesTheTurn) {
  MeleeFixture f;
  // Slot 3 is team 1, member 4, while the turn belongs to team 2, member 2. The actor is removed
  // but the active turn goes on.
  f.add_actor(3, px(100), px(100));
  ASSERT_TRUE(terminate_melee_actor(f.world, 3));
  EXPECT_FALSE((*f.slots)[3].occupied());
  EXPECT_EQ(f.turn.phase, sim::TurnPhase::Active);
}

TEST(MeleeHostTest, TerminatingNeedsBoundHealth) {
  MeleeFixture f;
  f.slots->edit(kSlot).health.bound = 0;
  auto r = terminate_melee_actor(f.world, kSlot);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The terminal actor has no admitted roster health.");
  // The health is checked before anything is removed, so the refused actor is still in its slot.
  EXPECT_TRUE((*f.slots)[kSlot].occupied());
}

}  // namespace
}  // namespace zk::engine::melee_test
