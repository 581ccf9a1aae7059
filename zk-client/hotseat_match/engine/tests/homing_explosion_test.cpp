// The explosion of a constructed projectile: the drawn power, the order of the fire part and the
// blasts, the flame, the cluster fragments with the target of steered ones and the Mortar's room
// check, the Ming Vase's burst, and the retained list of live projectiles. The closures and the
// fragment launch are recording doubles.
#include <gtest/gtest.h>

#include "homing_fixture.h"
#include "zk/engine/journal_writers.h"

namespace zk::engine {
namespace {

using namespace homing_test;

// The blast power is the base minus a variable share, to which one random byte gives some back.
// The share is variation percent of the base in integer arithmetic, so the result stays between
// base - v and base. For power 255 and variation 50, v is 12750 / 100 = 127 and the range is 128
// to 255.
TEST(DrawBlastPower, VariationDrawsBelowTheBasePower) {
  struct Case {
    std::int32_t power;
    std::int32_t variation;
    std::uint32_t seed;
  };
  for (const Case c : {Case{50, 0, 1}, Case{50, 0, 99}, Case{80, 100, 1}, Case{80, 100, 7},
                       Case{80, 100, 12345}, Case{100, 25, 3}, Case{255, 50, 77}}) {
    ProjectileSection section;
    section.blast_power = c.power;
    section.variation = c.variation;
    sim::EngineRandomSet random = sim::EngineRandomSet::seeded(c.seed);
    // A second generator with the same seed predicts the draw. Because it is drawn exactly once,
    // comparing it with random.play below also proves how many words were consumed, even when the
    // variation is 0 and the byte cannot change the result.
    sim::EngineRandom expected_random{c.seed};
    const std::int32_t e = static_cast<std::int32_t>(expected_random.draw() & 0xFF);
    const std::int32_t v = c.variation * c.power / 100;
    const auto power = draw_blast_power(section, random);
    ASSERT_TRUE(power.has_value());
    // With power 100 and variation 25, a byte of 0 gives 75, 255 gives 100, and 128 gives 75 +
    // 3200 / 255 = 87, since the division truncates.
    EXPECT_EQ(*power, c.power - v + e * v / 255) << c.power << " " << c.variation << " " << c.seed;
    EXPECT_LE(*power, c.power);
    EXPECT_GE(*power, c.power - v);
    if (c.variation == 0) {
      EXPECT_EQ(*power, c.power);
    }
    EXPECT_EQ(random.play, expected_random);  // one draw of the third word
    EXPECT_EQ(random.effects.state, c.seed);
  }
  // 255 is accepted in the table above, so 256 is the first power that is refused, and it comes
  // back as an error rather than being clamped.
  ProjectileSection over;
  over.blast_power = 256;
  sim::EngineRandomSet random = sim::EngineRandomSet::seeded(5);
  const auto refused = draw_blast_power(over, random);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "This blast requires an unavailable terrain composition profile.");
}

// The fire request must go out before the blast closure, and the table's other bodies are hit
// after both. Both closures see the same notice, whose centre already includes the scaled vertical
// offset.
TEST(ExplodeHomingChild, FireThenTumbetBlastThenTheOtherBodies) {
  ExplosionFixture f;
  f.profiles[0].own.blast_y_offset = 8;  // 8 * 50 / 200 = 2 pixels down
  f.bind();
  const std::size_t child = f.build(0, 40, 30);
  const std::size_t other = f.build(0, 45, 30);
  // The snapshot is both the argument and the reference for the last check: the explosion must
  // leave the slot of the exploding body unchanged, neither moved, damaged nor vacated.
  const ProjectileRecord copy = f.table[child];

  ASSERT_TRUE(explode_homing_child(f.context, copy, child).has_value());
  EXPECT_EQ(f.closures.calls, (std::vector<std::string>{"fire 4", "blast"}));
  // The centre is y 30 plus the 2 pixel offset, hence 32; power 50 and knock 100 come from the
  // plain weapon's own section.
  const BlastNotice notice{px(40), px(32), 50, 100, 1};
  ASSERT_EQ(f.closures.blasts.size(), 1u);
  EXPECT_EQ(f.closures.blasts[0], notice);
  const auto* fire = std::get_if<FireChildRequest::ExplosionFire>(&f.closures.requests[0].payload);
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->source_kind, 1);
  EXPECT_EQ(fire->notice, notice);
  // The blast on the bodies leaves the exploding record out and records its hit band.
  EXPECT_EQ(f.table[other].blast_damage, 50);  // 5 pixels from the centre: the whole power
  EXPECT_NE(f.journal.blast_marks, 0);
  EXPECT_GT(f.table[other].body.vx, 0);  // pushed away from the centre, which lies to its left
  EXPECT_EQ(f.table[child], copy);       // the caller retires the record
}

TEST(ExplodeHomingChild, AFailureEndsTheExplosion) {
  ExplosionFixture f;
  const std::size_t child = f.build(0, 40, 30);
  const std::size_t other = f.build(0, 45, 30);
  // fail_at counts from zero, so call 0, the fire request, succeeds and call 1 is refused. The
  // double records a call before refusing it.
  f.closures.fail_at = 1;  // the blast on the tumbets
  const auto refused = explode_homing_child(f.context, f.table[child], child);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "closure refused.");
  // The neighbour stands close enough to take the whole power, so zero damage shows that the pass
  // over the bodies is not reached once a closure fails.
  EXPECT_EQ(f.table[other].blast_damage, 0);
}

// Only the fire part, the blast closure and the hit marks depend on a power above zero. The flame
// and the fragments must still come, so an early return on zero power would break this case.
TEST(ExplodeHomingChild, ZeroPowerStillLightsTheFlameAndReleasesFragments) {
  ExplosionFixture f;
  f.profiles[0] = cluster_weapon(6, 4, 2);
  f.profiles[0].own.blast_power = 0;
  f.profiles[0].flame = 1;
  f.profiles[0].flame_words = FlameWords{7, 500, 3, 1};
  f.bind();
  const std::size_t child = f.build(0, 40, 30);
  const std::uint8_t marks = f.journal.blast_marks;

  ASSERT_TRUE(explode_homing_child(f.context, f.table[child], child).has_value());
  EXPECT_EQ(f.closures.calls, (std::vector<std::string>{"fire 6"}));
  EXPECT_EQ(f.journal.blast_marks, marks);
  const auto* flame = std::get_if<FireChildRequest::Flame>(&f.closures.requests[0].payload);
  ASSERT_NE(flame, nullptr);
  EXPECT_EQ(flame->x, px(40));
  EXPECT_EQ(flame->y, px(30));
  EXPECT_EQ(flame->burn_weight, 7);
  EXPECT_EQ(flame->child_delay, 500);
  // The last two flame words share one byte, the first shifted up by one bit: 3 and 1 give 7.
  EXPECT_EQ(flame->generation_byte, (3 << 1) | 1);
  // The retained list holds the live records in identity order (the child only; the fragments
  // come after the flame).
  EXPECT_EQ(f.retained, (std::vector<RetainedProjectile>{{f.table[child].order, child}}));
  EXPECT_EQ(f.fragments.ordinals, (std::vector<std::uint32_t>{1, 2}));
}

// Fragments take their blast from the weapon's child section but keep the weapon index, team and
// member of the body that released them. The launch double gives fragment n a speed of n pixels to
// the right, which identifies each one afterwards.
TEST(ExplodeHomingChild, ClusterFragmentsAreChildrenOfTheWeapon) {
  ExplosionFixture f;
  f.profiles[0] = cluster_weapon(6, 4, 3);
  f.bind();
  f.fragments.detonate = {2};
  const std::size_t child = f.build(0, 40, 30);
  f.table[child].body.impact_vx = px(1);
  const std::uint32_t setup_before = f.random.setup.state;

  ASSERT_TRUE(explode_homing_child(f.context, f.table[child], child).has_value());
  EXPECT_EQ(f.fragments.ordinals, (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_NE(f.random.setup.state, setup_before);  // the launch's draws are kept
  // Fragments 1 and 3 fly; fragment 2 went off at once and its record is vacant again.
  std::vector<std::size_t> live;
  // The exploding record is skipped by index because it is still live here; retiring it is left to
  // the caller.
  for (std::size_t i = 0; i < f.table.size(); ++i) {
    if (!f.table[i].vacant() && i != child) live.push_back(i);
  }
  ASSERT_EQ(live.size(), 2u);
  for (const std::size_t i : live) {
    const ProjectileRecord& r = f.table[i];
    EXPECT_EQ(r.homing.child_section, 1);
    EXPECT_EQ(r.fragment, 1u);
    EXPECT_EQ(r.owner_team, 2u);
    EXPECT_EQ(r.owner_member, 3u);
    EXPECT_EQ(r.weapon, 0u);
    EXPECT_EQ(r.body.x, px(40));
    EXPECT_EQ(r.body.vy, -px(2));
  }
  // The scan runs in table order, so fragment 1 must sit in a lower slot than fragment 3 for these
  // speeds to match.
  EXPECT_EQ(f.table[live[0]].body.vx, px(1));
  EXPECT_EQ(f.table[live[1]].body.vx, px(3));
  // The parent's blast and the detonated fragment's (child section power 20).
  ASSERT_EQ(f.closures.blasts.size(), 2u);
  // The parent's blast has power 30 and knock 100, so 20 and 50 can only come from the child
  // section.
  EXPECT_EQ(f.closures.blasts[1].power, 20);
  EXPECT_EQ(f.closures.blasts[1].knock, 50);
}

TEST(ExplodeHomingChild, SteeredFragmentsTakeTheTargetOfTheBodyThatReleasedThem) {
  // Fragments of a steering child section go for the releasing body's target; plain fragments keep
  // no target.
  for (const std::int32_t steered : {1, 0}) {
    ExplosionFixture f;
    f.profiles[0] = cluster_weapon(8, 4, 2);
    f.profiles[0].child.section.homing = HomingWords{steered, 1, 0, 2000};
    f.bind();
    const std::size_t child = f.build(0, 40, 30);
    // The target is written to the releasing record after it is built, so the fragments must read
    // it from that record at explosion time, not from the weapon profile.
    f.table[child].homing.target_x = px(90);
    f.table[child].homing.target_y = px(70);

    ASSERT_TRUE(explode_homing_child(f.context, f.table[child], child).has_value());
    std::size_t fragments = 0;
    for (std::size_t i = 0; i < f.table.size(); ++i) {
      if (f.table[i].vacant() || i == child) continue;
      ++fragments;
      EXPECT_EQ(f.table[i].homing.present, steered != 0 ? 1 : 0);
      EXPECT_EQ(f.table[i].homing.target_x, steered != 0 ? px(90) : 0);
      EXPECT_EQ(f.table[i].homing.target_y, steered != 0 ? px(70) : 0);
    }
    EXPECT_EQ(fragments, 2u);
  }
}

// Five fragments meet four vacant records. Kind 3 counts the room first and releases nothing; kind
// 4 launches one by one and fails at the fifth, with the first four left in the table.
TEST(ExplodeHomingChild, MortarNeedsRoomForEveryFragmentFirst) {
  struct Case {
    std::int32_t kind;
    std::string text;
    std::size_t fragments;
  };
  for (const Case& c :
       {Case{3, "The Mortar child registry is full; the match tick was not committed.", 0},
        Case{4, "The shared task registry is full at the original 0x900000-byte task arena bound.", 4}}) {
    ExplosionFixture f;
    f.profiles[0] = cluster_weapon(3, c.kind, 5);
    f.bind();
    // Default records count as live, so the table is filled to capacity and only the four slots
    // vacated next can take a fragment.
    f.table.assign(kProjectileTableCapacity, ProjectileRecord{});
    for (const std::size_t i : {10u, 20u, 30u, 40u}) f.table[i] = vacant_projectile_record();
    f.table[5].order = 77;
    const auto refused = explode_homing_child(f.context, f.table[5], 5);
    ASSERT_FALSE(refused.has_value()) << c.kind;
    EXPECT_EQ(refused.error().message(), c.text) << c.kind;
    // Kind 4 shows five ordinals but four placed fragments, because the launch is computed before
    // a record is claimed.
    EXPECT_EQ(f.fragments.ordinals.size(), c.fragments == 0 ? 0u : 5u) << c.kind;
    EXPECT_EQ(free_projectile_records(f.table), 4u - c.fragments) << c.kind;
  }
}

// The weapon code alone does not bring the burst: a body built with the child flag shows none. A
// fragment count of 0 keeps other projectiles out of the journal.
TEST(ExplodeHomingChild, MingVaseShowsItsBurstOnlyForItsOwnProjectile) {
  for (const std::uint8_t child_flag : {std::uint8_t{0}, std::uint8_t{1}}) {
    ExplosionFixture f;
    f.profiles[0] = cluster_weapon(kVaseWeaponCode, 4, 0);
    f.bind();
    const std::size_t child = f.build(0, 40, 30, child_flag);
    ASSERT_TRUE(explode_homing_child(f.context, f.table[child], child).has_value());
    if (child_flag == 1) {
      EXPECT_TRUE(f.journal.entity_effects.empty());
      continue;
    }
    ASSERT_EQ(f.journal.entity_effects.size(), 1u);
    const EntityEffect& effect = f.journal.entity_effects[0];
    EXPECT_EQ(effect.entity, projectile_entity_id(child));
    EXPECT_EQ(effect.handle, f.table[child].order);
    EXPECT_EQ(effect.value, 32u);
    EXPECT_EQ(effect.payload[8], 5);                          // count 5
    EXPECT_EQ(effect.payload[14], 1);                         // first scale 1.0
    EXPECT_EQ(f.journal.index.back().kind, kVaseEffectCode);  // code 21
  }
}

// Entries pair a record's order with its table index. Those already listed keep their place,
// vacant records are skipped, and new ones are appended by ascending order: 9 stays first, then 3
// from slot 2 and 5 from slot 0.
TEST(RetainLiveProjectiles, AppendsTheNewLiveRecordsInIdentityOrder) {
  ProjectileTable table(4, ProjectileRecord{});
  table[0].order = 5;
  table[1] = vacant_projectile_record();
  table[2].order = 3;
  table[3].order = 9;
  std::vector<RetainedProjectile> list{{9, 3}};
  retain_live_projectiles(table, list);
  EXPECT_EQ(list, (std::vector<RetainedProjectile>{{9, 3}, {3, 2}, {5, 0}}));
  // A second call with an unchanged table must add no duplicates.
  retain_live_projectiles(table, list);
  EXPECT_EQ(list.size(), 3u);
}

TEST(RetireExplodedRecord, ReleasesTheTaskSlotAndVacatesTheRecord) {
  ExplosionFixture f;
  const std::size_t child = f.build(0, 40, 30);
  // The registry key combines the slot index with the record's order, so it has to be built before
  // the record is vacated.
  const PhysicalIdentity key =
      PhysicalIdentity::world_object(static_cast<std::uint16_t>(child), f.table[child].order);
  ASSERT_TRUE(f.journal.registry.index().contains(key));
  ASSERT_TRUE(retire_exploded_record(f.journal, f.table, child).has_value());
  EXPECT_TRUE(f.table[child].vacant());
  EXPECT_FALSE(f.journal.registry.index().contains(key));
  // An index one past the largest task slot is reported as an error.
  const auto outside = retire_exploded_record(f.journal, f.table, kLargestTaskIndex + 1);
  ASSERT_FALSE(outside.has_value());
  EXPECT_EQ(outside.error().message(), "The removed task slot is outside its registry.");
}

}  // namespace
}  // namespace zk::engine
