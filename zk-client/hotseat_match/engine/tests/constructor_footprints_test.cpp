// The constructor of weapon projectiles: the profile of a projectile and of a weapon's child, the
// three forms of the physics, the footprint limits, the start-clear test of world objects, the
// identity and its registration, and that a refused construction leaves nothing behind.
#include <gtest/gtest.h>

#include "homing_fixture.h"
#include "zk/engine/journal_writers.h"
#include "zk/sim/launched_body.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {
namespace {

using namespace homing_test;

// Takes the position in whole pixels but the speed as raw 16.16 words, so callers wrap speeds in
// px themselves. Team 2 and member 3 differ so that swapping the two would show in the record, and
// the power of 100 is repeated where the expected body is computed.
ConstructorLaunch launch_at(std::int32_t x, std::int32_t y, std::int32_t vx = 0, std::int32_t vy = 0) {
  ConstructorLaunch launch;
  launch.owner = sim::LaunchOwner{px(x), px(y), vx, vy, 40, 3000};
  launch.power = 100;
  launch.team = 2;
  launch.member = 3;
  return launch;
}

TEST(ChildProjectileProfile, OwnSectionChildSectionAndRefusals) {
  // The second argument of child_projectile_profile is a position in this list, not a weapon code:
  // index 1 selects the weapon built with code 6. The third chooses the weapon's own section, 0,
  // or its child section, 1.
  std::vector<ProjectileWeaponProfile> profiles{plain_weapon(1, 50), cluster_weapon(6, 4, 5)};
  profiles[1].footprint_selector = 3;
  profiles[1].spin = SpinOption{1, 2};
  profiles[1].placement = kWorldObjectPlacement;

  const auto own = child_projectile_profile(profiles, 1, 0);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->section, profiles[1].own);
  EXPECT_EQ(own->child, profiles[1].child);
  EXPECT_EQ(own->placement, kWorldObjectPlacement);
  EXPECT_EQ(own->spin, profiles[1].spin);

  // A child flies with the child section's words, releases nothing and is no world object.
  const auto child = child_projectile_profile(profiles, 1, 1);
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(child->section, profiles[1].child.section);
  EXPECT_EQ(child->child.kind, kNoChildKind);
  EXPECT_EQ(child->placement, 0);
  EXPECT_FALSE(child->spin.has_value());
  EXPECT_EQ(child->footprint_selector, std::optional<std::uint32_t>{3});

  const auto none = child_projectile_profile(profiles, 0, 1);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message(), "The selected weapon has no child projectile profile.");
  const auto beyond = child_projectile_profile(profiles, 2, 0);
  ASSERT_FALSE(beyond.has_value());
  EXPECT_EQ(beyond.error().message(), kUnknownWeaponText);
}

TEST(ProjectileWeaponProfile, TakesTheConfiguredGroupsAndTheExtras) {
  // Nearly every field gets a different value, so a word copied into the wrong place shows up in
  // the comparisons.
  weapons::ConfiguredWeapon w;
  w.id = 6;
  w.blast = 40;
  w.variation = 10;
  w.impulse = 90;
  w.y_offset = 8;
  w.body_mode = 3;
  w.ballistic.velocity = 100;
  w.ballistic.collision_mask = 0x40000;
  w.homing = weapons::HomingGroup{1, 2, 300, 4000};
  w.fire = weapons::FireGroup{1, 7, 500, 3};
  w.children.present_tag = 1;
  w.children.count = 5;
  w.children.angle = 100;
  w.children.spread = 200;
  w.children.power = 300;
  w.children.power_variation = 20;
  w.children.blast = 25;
  w.children.homing = weapons::SteeringWords{1, 10, 20};
  ProjectileProfileExtras extras;
  extras.child_kind = 4;
  extras.footprint_selector = 5;
  extras.delay_ms = 5000;
  extras.flame_source = 1;

  const ProjectileWeaponProfile p = projectile_weapon_profile(w, extras);
  EXPECT_EQ(p.code, 6);
  // -1 marks a weapon that is no terrain tool; the refusal test further down sets this field to 1
  // to make it one.
  EXPECT_EQ(p.terrain_tool, -1);
  EXPECT_EQ(p.own.blast_power, 40);
  EXPECT_EQ(p.own.variation, 10);
  EXPECT_EQ(p.own.knock, 90);
  EXPECT_EQ(p.own.blast_y_offset, 8);
  EXPECT_EQ(p.own.launch.collision_mask, 0x40000);
  EXPECT_EQ(p.own.homing, (HomingWords{1, 2, 300, 4000}));
  EXPECT_EQ(p.flame, 1);
  // The fire group's 7, 500 and 3 move to the front of the flame words, with a 1 after them.
  EXPECT_EQ(p.flame_words, (FlameWords{7, 500, 3, 1}));
  EXPECT_EQ(p.child.kind, 4);
  EXPECT_EQ(p.child.count, 5);
  // The notice takes the children's angle, spread, power and power variation, in that order.
  EXPECT_EQ(p.child.notice, (FragmentNotice{100, 200, 300, 20}));
  EXPECT_EQ(p.child.section.blast_power, 25);
  // The three steering words 1, 10, 20 arrive as four homing words, 1, 1, 10, 20.
  EXPECT_EQ(p.child.section.homing, (HomingWords{1, 1, 10, 20}));
  EXPECT_EQ(p.footprint_selector, std::optional<std::uint32_t>{5});
  EXPECT_EQ(p.delay_ms, 5000);

  // The extras still ask for child kind 4; the absent tag overrides them, so a weapon without a
  // child group gets no child kind.
  w.children.present_tag = weapons::kChildrenAbsent;
  EXPECT_EQ(projectile_weapon_profile(w, extras).child.kind, kNoChildKind);
}

TEST(ConstructStrikeFootprints, PlainBodyIsWrittenRegisteredAndNumbered) {
  ConstructorFixture f;
  f.table = initial_projectile_table();
  // A contact part tagged 0 counts as present, and that alone is enough to make the record live.
  f.table[0].body.contact.present = 0;  // record 0 is live; record 1 is the first vacant one
  const ConstructorLaunch launch = launch_at(40, 30, px(3), -px(1));

  const auto built = construct_strike_footprints(f.world, launch, 0);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  EXPECT_EQ(*built, 1u);
  // The vacant record is reused, so the table does not grow.
  EXPECT_EQ(f.table.size(), kInitialProjectileRecords);
  const ProjectileRecord& record = f.table[1];
  // The whole body is compared with the launch function's result for the same owner, launch words,
  // power and body kind, so the constructor may not alter any of it for a plain weapon.
  const sim::PhysicalBody expected =
      sim::launched_body_params(launch.owner, f.profiles[0].own.launch, 100, kBouncingBodyKind);
  EXPECT_EQ(record.body, expected);
  EXPECT_FALSE(record.vacant());
  EXPECT_EQ(record.weapon, 0u);
  // The body takes the sequence number as it stood, 10, and the sequence then moves on to 11 for
  // the next one.
  EXPECT_EQ(record.order, 10u);
  EXPECT_EQ(record.owner_team, 2u);
  EXPECT_EQ(record.owner_member, 3u);
  EXPECT_EQ(record.homing.footprint_selector, 0u);
  EXPECT_EQ(f.sequence, 11u);

  // The identity {1, index, order} is registered at the front and journaled as a task event.
  const PhysicalIdentity key = PhysicalIdentity::world_object(1, 10);
  ASSERT_TRUE(f.journal.registry.index().contains(key));
  EXPECT_EQ(f.journal.registry.entries()[f.journal.registry.index().at(key)].rank, 0u);
  EXPECT_EQ(f.journal.task_events.size(), 1u);
  EXPECT_EQ(f.journal.registry_events.size(), 1u);

  // The next body, with no vacant record left before it, is appended at the end.
  f.table.resize(2);
  const auto appended = construct_strike_footprints(f.world, launch, 0);
  ASSERT_TRUE(appended.has_value());
  EXPECT_EQ(*appended, 2u);
  EXPECT_EQ(f.table.size(), 3u);
  EXPECT_EQ(f.table[2].order, 11u);
}

TEST(ConstructStrikeFootprints, RefusalsLeaveTheTableTheSequenceAndTheJournal) {
  struct Case {
    const char* name;
    std::function<void(ConstructorFixture&)> arrange;
    std::uint64_t weapon;
    std::uint8_t child;
    std::string text;
  };
  const Case cases[] = {
      {"terrain tool", [](ConstructorFixture& f) { f.profiles[0].terrain_tool = 1; }, 0, 0,
       "A terrain tool uses the authoritative actor, not a ballistic child."},
      {"no child section", [](ConstructorFixture&) {}, 0, 1,
       "The selected weapon has no child projectile profile."},
      {"sequence exhausted", [](ConstructorFixture& f) { f.sequence = ~std::uint64_t{0}; }, 0, 0,
       "The projectile sequence is exhausted."},
      {"missing footprint", [](ConstructorFixture& f) { f.profiles[0].footprint_selector = 5; }, 0, 0,
       "Strike constructor footprint is unavailable: Projectile footprint selector is unavailable."},
      {"journal closed", [](ConstructorFixture& f) { f.journal.poisoned = true; }, 0, 0,
       std::string(kTaskEventBudgetText)},
  };
  for (const Case& c : cases) {
    ConstructorFixture f;
    c.arrange(f);
    // Binding follows the arrangement, so that the world is built from the changed fixture.
    f.bind();
    // Read after the arrangement, because one case changes the sequence itself.
    const std::uint64_t sequence = f.sequence;
    ConstructorLaunch launch = launch_at(40, 30);
    launch.child_section = c.child;
    const auto refused = construct_strike_footprints(f.world, launch, c.weapon);
    ASSERT_FALSE(refused.has_value()) << c.name;
    EXPECT_EQ(refused.error().message(), c.text) << c.name;
    // The fixture starts with an empty table here, so even a table merely grown to make room for
    // the refused body would fail this check.
    EXPECT_TRUE(f.table.empty()) << c.name;
    EXPECT_EQ(f.sequence, sequence) << c.name;
    EXPECT_TRUE(f.journal.task_events.empty()) << c.name;
    EXPECT_TRUE(f.journal.registry.index().empty()) << c.name;
  }
}

TEST(ConstructStrikeFootprints, AFullTableIsRefused) {
  ConstructorFixture f;
  // A default record counts as live; vacant_projectile_record() is what makes one free. Filling
  // the table with defaults therefore leaves no room at all.
  f.table.assign(kProjectileTableCapacity, ProjectileRecord{});
  EXPECT_EQ(free_projectile_records(f.table), 0u);
  const auto refused = construct_strike_footprints(f.world, launch_at(1, 1), 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "The shared task registry is full at the original 0x900000-byte task arena bound.");
  EXPECT_EQ(f.table.size(), kProjectileTableCapacity);

  // One vacant record is room for exactly one more body.
  f.table[700] = vacant_projectile_record();
  EXPECT_EQ(free_projectile_records(f.table), 1u);
  const auto built = construct_strike_footprints(f.world, launch_at(1, 1), 0);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(*built, 700u);
}

TEST(ConstructStrikeFootprints, FootprintAreaLimitIsInclusive) {
  // 1024 x 1024 pixels is the largest footprint; one row more is refused.
  for (const std::uint16_t height : {std::uint16_t{1024}, std::uint16_t{1025}}) {
    ConstructorFixture f;
    // Selector 5 is given this footprint's view, so the footprint stays in scope until the
    // construction is done.
    SolidFootprint big(1024, height);
    f.footprints.selectors[5] = HolderFootprint{big.view, 0, 0};
    f.profiles[0].footprint_selector = 5;
    f.bind();
    const auto result = construct_strike_footprints(f.world, launch_at(10, 10), 0);
    if (height == 1024) {
      ASSERT_TRUE(result.has_value()) << result.error().message();
      EXPECT_EQ(f.table[*result].homing.footprint_selector, 5u);
    } else {
      ASSERT_FALSE(result.has_value());
      // The constructor puts its own words in front of the extent error's text, so both halves are
      // compared.
      EXPECT_EQ(result.error().message(),
                "Strike constructor footprint is unavailable: " +
                    sim::StampExtentError{sim::StampExtentError::Cause::ExceedsQueryLimit}.message());
      EXPECT_TRUE(f.table.empty());
    }
  }
}

TEST(ConstructStrikeFootprints, SpinningBodyTurnsTheWayItIsThrown) {
  // The sign of vx sets the direction and with it the sign of the spin: 0x800 for a throw to the
  // right, -0x800 for one to the left. The starting angle 0x4000 is the same both ways.
  for (const std::int32_t vx : {px(2), -px(2)}) {
    ConstructorFixture f;
    f.profiles[0].spin = SpinOption{0x4000, 0x800};
    f.bind();
    const auto built = construct_strike_footprints(f.world, launch_at(20, 20, vx, 0), 0);
    ASSERT_TRUE(built.has_value());
    const ProjectileRecord& record = f.table[*built];
    const std::int32_t direction = vx < 0 ? -1 : 1;
    EXPECT_EQ(record.body.motion.direction, direction);
    EXPECT_EQ(record.spin(), 0x800 * direction);
    EXPECT_EQ(record.angle(), 0x4000);
    EXPECT_EQ(record.body.contact.present, 0u);  // body kind 4 has no ricochet
  }
}

// A world-object weapon (placement 2 with a child section) is placed where it is launched when it
// starts clear, and falls in from 1,024 pixels above otherwise.
struct WorldObjectCase {
  const char* name;
  bool terrain_under_start;
  bool body_there;
  bool body_initially_overlapping;
  bool clear;
};

TEST(ConstructStrikeFootprints, WorldObjectStartsClearOrFallsIn) {
  // The third flag matters only when a body is there. A body that began in an overlap is left out
  // of the start-clear test, so the last case starts clear although the two touch.
  const WorldObjectCase cases[] = {
      {"open ground", false, false, false, true},
      {"inside the terrain", true, false, false, false},
      {"inside a body", false, true, false, false},
      {"inside a body that was overlapping itself", false, true, true, true},
  };
  for (const WorldObjectCase& c : cases) {
    ConstructorFixture f;
    f.profiles[0] = cluster_weapon(38, 4, 3);
    f.profiles[0].placement = kWorldObjectPlacement;
    f.bind();
    // The filled block surrounds the launch point (40, 30) on all sides.
    if (c.terrain_under_start) fill_rect(f.terrain, 38, 28, 42, 32);
    if (c.body_there) {
      StagedBodyEntry body;
      body.index = 5;
      // One pixel from the launch point, close enough for the footprints to overlap, and of the
      // category the start-clear test looks for.
      body.x = px(41);
      body.y = px(31);
      body.footprint_selector = 3;
      body.category = kStartClearCategory;
      body.active = 1;
      body.initially_overlapping = c.body_initially_overlapping ? 1 : 0;
      f.staged.bodies.push_back(body);
    }
    const auto built = construct_strike_footprints(f.world, launch_at(40, 30), 0);
    ASSERT_TRUE(built.has_value()) << c.name << ": " << built.error().message();
    const ProjectileRecord& record = f.table[*built];
    // Only the start-clear flag and the height depend on the outcome; x, the world kind and the
    // collision mask are the same in every case.
    EXPECT_EQ(record.homing.start_clear, c.clear ? 1 : 0) << c.name;
    EXPECT_EQ(record.body.x, px(40)) << c.name;
    EXPECT_EQ(record.body.y, c.clear ? px(30) : sim::kWorldObjectFallStartY) << c.name;
    EXPECT_EQ(record.world.present, static_cast<std::int32_t>(WorldKind::kAnonymous)) << c.name;
    EXPECT_EQ(record.body.mask, sim::kWorldObjectCollisionMask) << c.name;
  }
}

TEST(ConstructStrikeFootprints, WorldObjectPassesOnTheCollisionFootprintFailure) {
  ConstructorFixture f;
  f.profiles[0] = cluster_weapon(38, 4, 3);
  f.profiles[0].placement = kWorldObjectPlacement;
  // This failure comes back word for word, without the "Strike constructor footprint is
  // unavailable" prefix that the selector and extent failures carry.
  f.footprints.checked_failure = "The match collision footprints are unavailable.";
  f.bind();
  const auto refused = construct_strike_footprints(f.world, launch_at(40, 30), 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The match collision footprints are unavailable.");
  EXPECT_TRUE(f.table.empty());
}

}  // namespace
}  // namespace zk::engine
