// The melee strike and the contact transaction: the queries of the kinds, the entity walk, the
// rectangle and falloff of a contact, and the strike of each kind with its turn effects and next
// phase.
#include <gtest/gtest.h>

#include "melee_fixture.h"

namespace zk::engine::melee_test {
namespace {

// Sets bit c for each listed category, so cats({9, 10, 13}) is 0x200 + 0x400 + 0x2000 = 0x2600. A
// category has to be below 32, because a wider shift of 1u is undefined.
constexpr std::uint32_t cats(std::initializer_list<std::uint32_t> list) {
  std::uint32_t m = 0;
  for (std::uint32_t c : list) m |= 1u << c;
  return m;
}

// ---------------------------------------------------------------------------------------------
// Queries.

struct QueryCase {
  const char* name;
  // The shape shared by the builders that need only the weapon's numbers, the position and the
  // facing. The bat also takes a direction, so it enters the table through bat_level.
  std::optional<MeleeContactQuery> (*build)(const weapons::MeleeGroup&, std::int32_t, std::int32_t,
                                            std::int32_t);
  weapons::MeleeGroup melee;
  std::int32_t facing;
  MeleeContactQuery expected;
};

// Adapts the five-argument bat query to the table by deriving a level direction from the facing:
// facing 1 gives (1 px, 0), and facing 0 gives a zero direction.
std::optional<MeleeContactQuery> bat_level(const weapons::MeleeGroup& m, std::int32_t x, std::int32_t y,
                                           std::int32_t facing) {
  return baseball_bat_contact_query(m, x, y, facing, FixedPair{facing * px(1), 0});
}

TEST(MeleeStrikeTest, ContactQueriesOfTheKinds) {
  const std::int32_t x = px(300);
  const std::int32_t y = px(400);
  // The push words are tenths of a pixel per tick in 16.16: the prod's 60 becomes 6 px, or 393216,
  // and the bat's 100 becomes 10 px, or 655360. The facing gives the sign, both of the push and of
  // the sideways offset of the rectangle.
  const QueryCase cases[] = {
      // Angle 0 pushes straight up: -cos(0) = -1.
      {"fire punch",
       fire_punch_contact_query,
       {0, {30, 0, 100, 100, 0, 0, 0}},
       -1,
       {x - px(8), y, px(16), px(30), 30, 0, -655360, 8, 68, 504, cats({9, 10, 13, 23}), true}},
      {"kamikaze",
       kamikaze_contact_query,
       {2, {40, 50, 73, 30, 40, 90, 0}},
       1,
       {x, y, px(24), px(24), 30, 262144, 0, 4, 68, 504, cats({9, 10, 13, 23}), true}},
      {"prod",
       prod_contact_query,
       {3, {15, 60, 90, 0, 0, 0, 0}},
       -1,
       {x - px(6), y, px(12), px(12), 15, -393216, 0, 0, 0, 0, cats({9, 10, 13}), true}},
      {"bat",
       bat_level,
       {4, {15, 100, 0, 0, 0, 0, 0}},
       1,
       {x + px(26), y, px(26), px(30), 15, 655360, 0, 6, 65, 506, cats({9, 10, 13, 14, 23}), true}},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<MeleeContactQuery> q = c.build(c.melee, x, y, c.facing);
    // This has to be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(q.has_value());
    EXPECT_EQ(*q, c.expected);
    // A facing of 0 has no side to strike towards, so each builder returns no query rather than a
    // centred rectangle.
    EXPECT_FALSE(c.build(c.melee, x, y, 0).has_value());
  }
}

// ---------------------------------------------------------------------------------------------
// The entity walk.

TEST(MeleeStrikeTest, EntityWalkVisitsTumbetsRecordsAndGraves) {
  MeleeFixture f;
  const std::size_t crate = f.add_object(WorldKind::kCrate, px(10), px(20));
  // One raw unit of speed is enough to count as moving: the crate comes back with its last field
  // true, while the resting tumbet and grave report false.
  f.projectiles[crate].body.vx = 1;
  // Zero marks the grave as occupied. Graves left as the fixture made them do not appear in the
  // walk.
  f.graves[3].body.contact.present = 0;
  f.graves[3].body.x = px(7);
  std::vector<PhysicalContact> seen;
  std::uint64_t cursor = 0;
  while (auto e = next_physical_contact(f.world, cursor)) seen.push_back(*e);
  // The order is part of the contract: tumbets first, then records, then graves. Grave 3 comes
  // back as entity 563, which puts grave 0 at 560, and the cursor stops at 608 when nothing
  // further is found.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], (PhysicalContact{kSlot, px(300), px(400), 9, false}));
  EXPECT_EQ(seen[1], (PhysicalContact{48, px(10), px(20), 14, true}));
  EXPECT_EQ(seen[2], (PhysicalContact{563, px(7), 0, 15, false}));
  EXPECT_EQ(cursor, 608u);
}

TEST(MeleeStrikeTest, EntityWalkReachesTheHighRecords) {
  MeleeFixture f;
  // The vector must grow before index 599 is written. Records this high are numbered after the
  // graves, so index 599 is entity 696, an offset of 97.
  f.projectiles.resize(600, vacant_projectile_record());
  f.projectiles[599] = f.projectiles[0];
  f.projectiles[599].body.contact.present = 0;
  f.projectiles[599].world.present = static_cast<std::int32_t>(WorldKind::kOilDrum);
  // The copy is taken after the drum is fully set up, so record 598 differs from 599 only in its
  // released flag. That flag alone must keep it out of the walk.
  f.projectiles[598] = f.projectiles[599];
  f.projectiles[598].removed() = 1;  // released: not touchable
  // Starting at 49 skips the tumbet slots and the first record, leaving the high drum as the only
  // entity to find.
  std::uint64_t cursor = 49;
  const auto e = next_physical_contact(f.world, cursor);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->id, 696u);
  EXPECT_EQ(e->category, 23);
  EXPECT_FALSE(next_physical_contact(f.world, cursor).has_value());
}

// ---------------------------------------------------------------------------------------------
// The contact transaction.

MeleeContactQuery box_query(bool strict) {
  // A rectangle centred on (1000, 300) px reaching 10 px each way, with damage 20, a push of (1,
  // -2) px and no sound or spark. It admits category 9 only, so the tests using it vary just the
  // entities and the strict flag.
  return MeleeContactQuery{px(1000), px(300), px(10), px(10), 20, px(1), -px(2), 5, 0, 0, cats({9}), strict};
}

// The reach is an open bound: an offset of exactly 10 px misses, and one raw 16.16 unit less hits.
TEST(MeleeStrikeTest, AnEntityExactlyAtTheReachIsNotHit) {
  MeleeFixture f;
  f.add_actor(20, px(1010), px(300));
  EXPECT_EQ(*run_melee_contact(f.world, kSlot, box_query(true)), 0u);
  f.edit_movement(20).x = px(1010) - 1;
  EXPECT_EQ(*run_melee_contact(f.world, kSlot, box_query(true)), 1u);
  ASSERT_EQ(f.hits.hits.size(), 1u);
  EXPECT_EQ(f.hits.hits[0].entity, 20u);
  // The hit carries the centre of the rectangle, px(1000), and not the position of the entity,
  // which stands almost 10 px to the right.
  EXPECT_EQ(f.hits.hits[0].hit, (MeleeHit{px(1000), px(300), px(1), -px(2), 5, 20}));
}

TEST(MeleeStrikeTest, StrictSkipsMovingEntitiesAndTheStriker) {
  MeleeFixture f;
  f.add_actor(20, px(1000), px(300));
  f.add_actor(21, px(1002), px(300));
  f.edit_movement(21).vx = px(1);
  // Slot 20 is the striker here and stands in the middle of its own rectangle, while 21 is
  // excluded only by its speed. Without strict both are hit, the striker included.
  EXPECT_EQ(*run_melee_contact(f.world, 20, box_query(true)), 0u);
  EXPECT_EQ(*run_melee_contact(f.world, 20, box_query(false)), 2u);
}

TEST(MeleeStrikeTest, WithoutStrictTheDamageFallsOffWithDistance) {
  MeleeFixture f;
  f.add_actor(20, px(1000) + px(7) + 0xE666, px(300));  // 7.9 px
  // The offsets are added, not measured in a straight line: 5 + 5 = 10 px loses damage, though the
  // direct distance of about 7.1 px is shorter than the 7.9 px that keeps all 20. The loss leaves
  // 20 * 14 / 20 = 14.
  f.add_actor(21, px(995), px(305));                    // 10 px
  ASSERT_EQ(*run_melee_contact(f.world, kSlot, box_query(false)), 2u);
  EXPECT_EQ(f.hits.hits[0].hit.damage, 20);
  EXPECT_EQ(f.hits.hits[1].hit.damage, 20 * (20 - 6) / 20);
}

TEST(MeleeStrikeTest, CategoryEighteenIsNeverAdmitted) {
  MeleeFixture f;
  f.add_actor(20, px(1000), px(300));
  f.edit_movement(20).category = 18;
  MeleeContactQuery q = box_query(true);
  // Even with all 32 bits set, bit 18 included, the entity is refused, so the exclusion does not
  // depend on what the query asks for.
  q.categories = 0xFFFFFFFFu;
  EXPECT_EQ(*run_melee_contact(f.world, kSlot, q), 0u);
}

TEST(MeleeStrikeTest, AProdNeverHitsACrateABatDoes) {
  MeleeFixture f;
  // The crate stands at the exact centre of the prod's rectangle, 300 + 6 px, so distance cannot
  // explain the miss; category 14 is absent from the prod's mask. The bat's centre is 326 with a
  // reach of 26, and the crate's offset of 20 falls inside it.
  f.add_object(WorldKind::kCrate, px(306), px(400));
  const weapons::MeleeGroup& prod = f.weapons[kProd].melee;
  const weapons::MeleeGroup& bat = f.weapons[kBat].melee;
  EXPECT_EQ(*run_melee_contact(f.world, kSlot, *prod_contact_query(prod, px(300), px(400), 1)), 0u);
  EXPECT_EQ(*run_melee_contact(f.world, kSlot,
                               *baseball_bat_contact_query(bat, px(300), px(400), 1, FixedPair{px(1), 0})),
            1u);
  EXPECT_EQ(f.hits.hits[0].entity, 48u);
}

TEST(MeleeStrikeTest, EachHitQueuesItsSoundAndSpark) {
  MeleeFixture f;
  f.add_actor(20, px(1000), px(300));
  // The second target is an object of category 13, so the mask must hold both 9 and 13. Two hits
  // must give two sounds and two sprites, one pair per entity and not one per strike.
  f.add_object(WorldKind::kUnnamed, px(1001), px(301));
  MeleeContactQuery q = box_query(true);
  q.categories = cats({9, 13});
  q.sound = 68;
  q.spark_sprite = 504;
  ASSERT_EQ(*run_melee_contact(f.world, kSlot, q), 2u);
  EXPECT_EQ(f.count_index(kMeleeEffectSoundCode), 2u);
  ASSERT_EQ(f.journal.fall_sprites.size(), 2u);
  const sim::EffectSpriteRequest& s = f.journal.fall_sprites[0].request;
  EXPECT_EQ(s.sprite, 504);
  EXPECT_EQ(s.display.raw(), px(6));
  EXPECT_EQ(s.x.raw(), px(1000));
  EXPECT_EQ(s.vx.raw(), 0);
  EXPECT_EQ(s.age_step.raw(), 6553);
}

TEST(MeleeStrikeTest, AFailedHitEndsTheTransaction) {
  MeleeFixture f;
  f.add_actor(20, px(1000), px(300));
  // The recorder's error comes out of the transaction with its text unchanged. It is the strike,
  // one level up, that puts a prefix before it.
  f.hits.failure = "The contacted physical entity is unavailable.";
  auto r = run_melee_contact(f.world, kSlot, box_query(true));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "The contacted physical entity is unavailable.");
}

// ---------------------------------------------------------------------------------------------
// The strike.

struct StrikeFixture : MeleeFixture {
  // Leaves the actor where a wound-up strike begins: weapon selected, first-stage mode, and an aim
  // of 32768, halfway through the range 0 to 65536, which is level. A test that needs another
  // starting point changes it before calling strike().
  explicit StrikeFixture(std::uint64_t weapon, bool roof = false) : MeleeFixture(roof) {
    select(kSlot, weapon);
    place(MovementMode::kToolFirstStage);
    shooting().aim = 32768;
    melee() = MeleeState{1, 0, 0, 1};
  }
  // Works on a copy of the stored melee state, so the result is read from f.state and not from
  // f.melee(). Changes made through melee() count only if they come before this call.
  std::expected<void, TextError> strike() {
    state = melee();
    return strike_melee(world, kSlot, inventory.actor_controls[kSlot].selected_weapon, state);
  }
  MeleeState state{};
};

TEST(MeleeStrikeTest, BaseballBatBlowRecoversFor25Ticks) {
  StrikeFixture f(kBat);
  // The target stands at 300 + 26 px, the centre of the rectangle for a level bat swung to the
  // right.
  f.add_actor(20, px(326), px(400));
  ASSERT_TRUE(f.strike());
  EXPECT_EQ(f.state.phase, kMeleeRecovering);
  EXPECT_EQ(f.state.remaining, 25);
  EXPECT_EQ(f.movement().mode, MovementMode::kToolSecondStage);
  EXPECT_EQ(f.sprite_services.sprites, std::vector<std::uint32_t>{157});
  ASSERT_EQ(f.hits.hits.size(), 1u);
  EXPECT_EQ(f.hits.hits[0].hit, (MeleeHit{px(326), px(400), 655360, 0, 6, 15}));
  // The bat's own sound, then the hit's.
  std::vector<std::uint32_t> sounds;
  for (const JournalIndexEntry& e : f.journal.index)
    if (e.kind == kMeleeEffectSoundCode) sounds.push_back(e.data[1]);
  // The order matters as well as the codes: 64 is queued by the swing before the contact runs, and
  // 65 comes from the query of the entity that was hit.
  EXPECT_EQ(sounds, (std::vector<std::uint32_t>{64, 65}));
  // Turn effects.
  EXPECT_EQ(f.turn.turn_start_flag, 1);
  EXPECT_EQ(f.turn_words.attack_commentary, 1);
  EXPECT_EQ(f.turn_words.controls_ended, 1);  // one strike of two
  EXPECT_EQ(f.turn.retreat_ms, 5000);         // at least the configured retreat
  EXPECT_EQ(f.shooting().ammo_pending, 1);
}

TEST(MeleeStrikeTest, ProdBlowIsNoAttackAndRecoversAtOnce) {
  StrikeFixture f(kProd);
  // Two actions used make this the last strike, so controls_ended stays 0, where the bat's first
  // of two strikes sets it to 1.
  f.melee().actions_used = 2;
  f.turn.retreat_ms = 0;
  // With no health left, the configured retreat is not used as a minimum, so the time is 1500 and
  // not the 5000 seen after the bat.
  f.slots->edit(kSlot).health.record.health = 0;
  ASSERT_TRUE(f.strike());
  EXPECT_EQ(f.state.phase, kMeleeRecovering);
  EXPECT_EQ(f.state.remaining, 0);
  EXPECT_EQ(f.movement().mode, MovementMode::kToolSecondStage);
  EXPECT_TRUE(f.sprite_services.sprites.empty());
  EXPECT_EQ(f.turn.turn_start_flag, 0);
  EXPECT_EQ(f.turn_words.attack_commentary, 0);
  EXPECT_EQ(f.turn_words.controls_ended, 0);  // the last strike
  EXPECT_EQ(f.turn.retreat_ms, 1500);         // a tumbet without health takes only the weapon's
  EXPECT_EQ(f.count_index(kMeleeEffectSoundCode), 0u);
}

TEST(MeleeStrikeTest, NegativeRetreatTimeClearsTheBound) {
  StrikeFixture f(kProd);
  f.weapons[kProd].melee_retreat_ms = -1;
  // With the turn owned by another member, the 4000 already running must still drop to 0: a
  // negative weapon time clears the bound whoever strikes.
  f.turn.owner_member = 3;  // not the turn's tumbet
  f.turn.retreat_ms = 4000;
  ASSERT_TRUE(f.strike());
  EXPECT_EQ(f.turn.retreat_ms, 0);
}

TEST(MeleeStrikeTest, FirePunchRisesAtItsPercentOfSixPixels) {
  StrikeFixture f(kFirePunch);
  ASSERT_TRUE(f.strike());
  EXPECT_EQ(f.state.phase, kMeleeInMotion);
  EXPECT_EQ(f.movement().mode, MovementMode::kToolFlagCleared);
  // Up is negative y, and the full 100 percent gives the whole 6 px per tick. There is no sideways
  // speed, so the punch rises straight up.
  EXPECT_EQ(f.movement().vy, -px(6));
  EXPECT_EQ(f.movement().vx, 0);
  EXPECT_EQ(f.sprite_services.sprites, std::vector<std::uint32_t>{337});
  // The launch also changes the terrain once, before any later movement step has run.
  ASSERT_EQ(f.changes.girders.size(), 1u);
  EXPECT_EQ(f.changes.girders[0].stamp_word, 0u);
}

TEST(MeleeStrikeTest, KamikazeLaunchSpriteFollowsTheAim) {
  for (auto [aim, sprite] : {std::pair{65536, 127u}, std::pair{0, 131u}, std::pair{32768, 129u}}) {
    // A new fixture for each aim, because a strike changes the mode, the position and the
    // counters. Both ends of the aim range and its level middle are covered.
    StrikeFixture f(kKamikaze);
    f.shooting().aim = aim;
    ASSERT_TRUE(f.strike());
    EXPECT_EQ(f.sprite_services.sprites, std::vector<std::uint32_t>{sprite});
    EXPECT_EQ(f.state.phase, kMeleeInMotion);
    EXPECT_EQ(f.state.remaining_dig_ms, 40);
    EXPECT_EQ(f.movement().mode, MovementMode::kToolBodyHeld);
    EXPECT_EQ(f.kamikaze_started, 1);
  }
}

TEST(MeleeStrikeTest, KamikazeLaunchKeepsInsideTheBordersOrBelowTheRoof) {
  StrikeFixture bordered(kKamikaze);
  bordered.world.borders = true;
  // Half a pixel is added so that the result also shows the fraction being dropped. With borders,
  // x rises from 10.5 to 24 and y is pulled up from 700 to 672.
  bordered.edit_movement().x = px(10) + 0x8000;
  bordered.edit_movement().y = px(700);
  ASSERT_TRUE(bordered.strike());
  EXPECT_EQ(bordered.movement().x, px(24));
  EXPECT_EQ(bordered.movement().y, px(672));
  EXPECT_EQ(bordered.movement().vx, px(1));  // level and forward

  StrikeFixture roofed(kKamikaze, true);
  roofed.edit_movement().x = px(10) + 0x8000;
  roofed.edit_movement().y = px(5) + 0x4000;
  ASSERT_TRUE(roofed.strike());
  // Under a roof x is not pushed in to 24; it only loses its half pixel. The vertical limit still
  // applies, taking y from 5.25 down to 24.
  EXPECT_EQ(roofed.movement().x, px(10));
  EXPECT_EQ(roofed.movement().y, px(24));
}

TEST(MeleeStrikeTest, ZorudiVadoLaunchesItsFireball) {
  StrikeFixture f(kZorudiVado);
  f.edit_movement().facing = -1;
  // These are the player's choices, not final values: bounce 1 becomes 60 and fuse 2 becomes 3000
  // ms in the launch.
  f.shooting().bounce = 1;
  f.shooting().fuse = 2;
  f.targets[kSlot] = FixedPair{px(50), px(60)};
  ASSERT_TRUE(f.strike());
  ASSERT_EQ(f.fireballs.launches.size(), 1u);
  const FireballLaunch& l = f.fireballs.launches[0];
  EXPECT_EQ(l.slot, kSlot);
  EXPECT_EQ(l.weapon, kZorudiVado);
  EXPECT_EQ(l.position, (FixedPair{px(300), px(400)}));
  EXPECT_EQ(l.direction, (FixedPair{-px(1), 0}));
  EXPECT_EQ(l.target, (FixedPair{px(50), px(60)}));
  EXPECT_EQ(l.bounce, 60);
  EXPECT_EQ(l.fuse_ms, 3000);
  EXPECT_EQ(f.state.phase, kMeleeRecovering);
  EXPECT_EQ(f.sprite_services.sprites, std::vector<std::uint32_t>{327});
  EXPECT_EQ(f.journal.index.front().kind, kMeleeEffectSoundCode);
  EXPECT_EQ(f.journal.index.front().data[1], 71u);  // P1

  StrikeFixture no_fuse(kZorudiVado);
  // A fuse choice of 5 gives a launch with a time of 0 and not a failed strike. The bounce is left
  // as the fixture set it and comes out as 30.
  no_fuse.shooting().fuse = 5;
  ASSERT_TRUE(no_fuse.strike());
  EXPECT_EQ(no_fuse.fireballs.launches[0].fuse_ms, 0);
  EXPECT_EQ(no_fuse.fireballs.launches[0].bounce, 30);
}

TEST(MeleeStrikeTest, AnUnavailableDirectionFailsTheStrike) {
  StrikeFixture facing(kBat);
  // Facing and aim are checked separately, and each names itself in the message. 65536 is still a
  // valid aim, as the kamikaze launch shows, so 65537 is the first value beyond the range.
  facing.edit_movement().facing = 0;
  EXPECT_EQ(facing.strike().error().message(), "The melee firing direction is unavailable: Facing");
  StrikeFixture aim(kBat);
  aim.shooting().aim = 65537;
  EXPECT_EQ(aim.strike().error().message(), "The melee firing direction is unavailable: Aim");
  // The strike stops before the turn effects, so a direction that cannot be resolved costs no
  // ammunition.
  EXPECT_EQ(aim.shooting().ammo_pending, 0);
}

TEST(MeleeStrikeTest, AFailedBlowNamesTheTransaction) {
  StrikeFixture f(kBat);
  f.add_actor(20, px(326), px(400));
  f.hits.failure = "boom";
  // The prefix tells a failure inside the contact transaction from one in the strike's own checks;
  // the inner text is kept after it.
  EXPECT_EQ(f.strike().error().message(), "Melee contact transaction failed: boom");
}

TEST(MeleeStrikeTest, AStrikeOutOfItsModeFinishesAndCharges) {
  StrikeFixture f(kKamikaze);
  f.place(MovementMode::kJumpInAir);
  f.world.rules_flags = 0x02;  // no launch pose: the actor stays in the air
  f.inventory.team_weapon[1] = 15;
  f.inventory.weapons[15] = InventoryWeapon{1, 15};
  // A single round makes the charge visible at once. The bat's strike leaves ammo_pending at 1 for
  // later, but a strike that finishes here takes the round itself, 1 to 0, and leaves nothing
  // pending.
  f.inventory.ammo[15][1] = 1;
  ASSERT_TRUE(f.strike());
  EXPECT_EQ(f.state.phase, kMeleeFinished);
  EXPECT_EQ(f.inventory.ammo[15][1], 0);
  EXPECT_EQ(f.shooting().ammo_pending, 0);
}

TEST(MeleeStrikeTest, StrikeNeedsAnOccupiedSlot) {
  StrikeFixture f(kBat);
  MeleeState state{};
  // Calls strike_melee directly because the fixture's strike() is tied to kSlot, and slot 12 holds
  // no actor.
  EXPECT_EQ(strike_melee(f.world, 12, kBat, state).error().message(), kSlotText);
}

// ---------------------------------------------------------------------------------------------
// Starts.

TEST(MeleeStrikeTest, GroundStrikeStartsInTheWindUpMode) {
  MeleeFixture f;
  // The outer result tells failure from success and the inner bool tells whether a strike began. A
  // refusal is therefore a successful call that returns false.
  ASSERT_TRUE(*start_ground_melee(f.world, kSlot));
  EXPECT_EQ(f.melee(), (MeleeState{1, 1, 0, 1}));
  EXPECT_EQ(f.movement().mode, MovementMode::kToolFirstStage);

  // Each refusal is set up alone: a melee state that is already in phase 2, then a count of 3
  // actions, then a weapon that is not a melee weapon. The state is reset before the last so that
  // only the weapon can refuse.
  f.melee() = MeleeState{2, 0, 0, 0};
  EXPECT_FALSE(*start_ground_melee(f.world, kSlot));
  f.melee() = MeleeState{0, 0, 0, 3};
  EXPECT_FALSE(*start_ground_melee(f.world, kSlot));
  f.select(kSlot, kShotgun);
  f.melee() = MeleeState{};
  EXPECT_FALSE(*start_ground_melee(f.world, kSlot));
}

TEST(MeleeStrikeTest, AirborneKamikazeStrikesAtOnce) {
  MeleeFixture f;
  f.select(kSlot, kKamikaze);
  f.place(MovementMode::kJumpInAir);
  // The exit word and flag are set in both halves of the test, so the only difference in the
  // grounded case is that the actor is not in the air.
  f.inventory.actor_controls[kSlot].exit.exit_word = 15;
  f.inventory.actor_controls[kSlot].exit.exit_flag = 1;
  f.inventory.actor_controls[kSlot].loop = 1;
  ASSERT_TRUE(*start_airborne_kamikaze(f.world, kSlot));
  // The launch runs inside the start call: the phase is already in motion and one action is
  // counted, with no wind-up step between.
  EXPECT_EQ(f.melee().phase, kMeleeInMotion);
  EXPECT_EQ(f.melee().actions_used, 1);
  EXPECT_EQ(f.movement().mode, MovementMode::kToolBodyHeld);
  EXPECT_EQ(f.inventory.actor_controls[kSlot].loop, 0);
  EXPECT_TRUE(std::ranges::any_of(f.journal.index, [](const JournalIndexEntry& e) {
    return e == JournalIndexEntry{kSlot, 20, {28, 3, 1}};
  }));

  MeleeFixture grounded;
  grounded.select(kSlot, kKamikaze);
  grounded.inventory.actor_controls[kSlot].exit.exit_word = 15;
  grounded.inventory.actor_controls[kSlot].exit.exit_flag = 1;
  EXPECT_FALSE(*start_airborne_kamikaze(grounded.world, kSlot));
  // A refused start must leave the melee state untouched, so that another kind of start can still
  // be tried.
  EXPECT_EQ(grounded.melee(), MeleeState{});
}

}  // namespace
}  // namespace zk::engine::melee_test
