/*
 * Checks how a blast is worked out and applied to tumbets, ropes, graves, the current turn and
 * loose projectile bodies. The first cases call the arithmetic and ammunition functions alone. The
 * middle ones send a notice through apply_blast() on a built match engine, using the Blast
 * fixture, and read the effect from the slots, contact words, journal and marker. The last ones
 * call projectile_blast() on a hand-made table, with a receiver that records which bodies were
 * handed on. Positions and speeds are 16.16 fixed point, and many expected values are traced from
 * the damage and knock rules fixed by the first cases.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/control_records.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/rope.h"
#include "zk/sim/sprite_ids.h"

namespace zk::engine::blast_application_test {
namespace {

using base::TextError;
using sim::MovementMode;

using sim::test::px;

// Answers each sprite lookup with an entry built from the request itself, and keeps the sprites in
// order, so a case can tell which poses were set and in what sequence.
class SpriteTable : public ExitServices {
 public:
  std::vector<std::uint32_t> lookups;
  std::optional<std::uint32_t> exit_aiming_kind(std::uint64_t) const override { return 0; }
  std::expected<sim::ProviderEntry, TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                   std::int32_t phase) override {
    lookups.push_back(sprite);
    return sim::ProviderEntry{phase, sprite, 65536, 1, 1};
  }
};

// The bodies a knocked tumbet's exit settles against: one wide floor whose top row a test places
// (none until it does), seen by a 4 x 4 query mask in the tumbets' category.
class FloorHolders : public HolderConstraintBuilder {
 public:
  std::optional<std::int32_t> floor_top;  // 16.16
  std::int32_t floor_left = 0;            // 16.16
  sim::test::OwnedPlane floor = sim::test::filled_plane(200, 8);
  sim::test::OwnedPlane mask = sim::test::filled_plane(4, 4);
  // Counts the queries, so a case can tell that the exit really asked for the bodies around the
  // tumbet.
  std::size_t builds = 0;

  std::expected<sim::ContactRegistry, TextError> build_holder_constraints(
      const sim::ActorSlotArray&, const terrain_source::TerrainSource&, std::span<const std::uint8_t>,
      std::uint64_t slot) override {
    ++builds;
    sim::ContactRegistry r;
    // Without a floor the registry carries no body, so the query finds nothing below the tumbet.
    if (floor_top) {
      r.bodies.push_back(sim::ContactBody{99, floor_left, *floor_top, true});
      r.shapes.push_back(sim::ContactShape::at(floor.view(), 0, 0));
      // The floor is filed under category 9, and the category mask below selects bit 9. The two
      // must agree, or the query would pass the floor by.
      r.categories[9].push_back(0u);
    }
    r.query_mask = sim::BodyMask::of(mask.view());
    r.self_identity = static_cast<std::uint32_t>(slot);
    r.category_mask = 1u << 9;
    return r;
  }
};

// A match of two teams of three (slots 0..2 and 8..10) on a generated landscape, with everything a
// blast reads wired to it. Only slot 0 takes part unless a test wakes the others.
struct Blast {
  std::unique_ptr<MatchEngine> engine;
  ActorTable actors;
  RequestJournal journal;
  TerrainChangeLog changes;
  SpriteTable sprites;
  FloorHolders holders;
  ExitContext exit;
  ActorBlastWordTable contact{};
  BlastMarker marker{};
  SparkList sparks{};
  sim::test::OwnedPlane foot = sim::test::filled_plane(10, 16);
  // The context and the exit hold the addresses of other members and of parts of the engine, so a
  // Blast must stay where it was constructed.
  BlastContext c;

  Blast() {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 3));
    EXPECT_TRUE(prepared.has_value());
    engine = build_match_engine(std::move(*prepared));
    actors.slots = &engine->actors;
    journal.registry = engine->common_registry;
    // The exit shares the engine's slots, terrain words and inventory with the blast. Its terrain
    // gets its bodies from the holders above.
    exit = ExitContext{&engine->actors,
                       &engine->slot_terrain_words,
                       ActorTerrain{&engine->terrain, &changes, nullptr, &holders},
                       &engine->inventory,
                       &engine->common_registry,
                       &sprites};
    c.journal = &journal;
    c.actors = &actors;
    c.exit = &exit;
    c.terrain = &engine->terrain;
    c.view.footprint = foot.view();
    c.inventory = &engine->inventory;
    c.contact = &contact;
    c.turn = &engine->turn;
    c.turn_words = &engine->turn_control;
    c.graves = &engine->grave;
    c.marker = &marker;
    c.sparks = &sparks;
    c.random = &engine->trailer.random;
    c.gravity = 0x2000;
    // A recognisable value: the rope case finds this 7 again in the context flag of the tumbet
    // whose rope breaks.
    c.tether_tick = 7;
    for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
      if (!engine->actors[s].occupied()) continue;
      // Death is one of the modes a blast passes over, so the other five tumbets take no part
      // until a case gives them another mode.
      if (s != 0) engine->actors.edit(s).movement.mode = MovementMode::kDeath;
    }
  }
  const sim::MatchActorSlot& slot(std::uint64_t s = 0) const { return engine->actors[s]; }
  sim::MatchActorSlot& edit(std::uint64_t s = 0) { return engine->actors.edit(s); }
  // A notice at an offset (pixels) from slot 0.
  BlastNotice at(std::int32_t dx, std::int32_t dy, std::int32_t power, std::uint8_t percentage = 0) const {
    // The offset is subtracted, so it tells where slot 0 lies as seen from the centre: at(6, 0,
    // ...) puts the centre 6 pixels to its left, and the push goes right. The 100 is the knock in
    // percent.
    return BlastNotice{slot().movement.x - px(dx), slot().movement.y - px(dy), power, 100, percentage};
  }
  std::expected<void, TextError> run(const BlastNotice& notice) {
    const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(engine->terrain);
    // The plane has the length that the terrain itself reports, because apply_blast() refuses a
    // receiver of any other length.
    return apply_blast(c, notice, std::span(view.plane.data, view.plane.valid_len));
  }
  std::int32_t health(std::uint64_t s = 0) const { return slot(s).health.record.health; }
};

// The reach is 2 x power + 4 pixels, so 100 gives 204. The first 10 pixels cost nothing, and from
// there the damage falls in a straight line to 0 at 214 pixels.
TEST(EngineBlastArithmetic, DamageFallsFromFullPowerToNothingAtTenPixelsPlusTheReach) {
  const std::int64_t reach = blast_reach(100);  // 204 pixels
  EXPECT_EQ(reach, px(204));
  struct Case {
    std::int64_t distance;
    std::int32_t damage;
  };
  const Case cases[] = {{0, 100},
                        {px(10), 100},
                        {px(7) + px(3), 100},
                        {px(20), 95},  // 194 / 204 of the power, truncated
                        {px(10) + reach, 0},
                        {px(10) + reach - 1, 0},  // inside, yet truncated to nothing
                        {px(10) + reach + 1, 0}};
  for (const Case& k : cases) {
    const auto hit = blast_hit(static_cast<std::int32_t>(k.distance), 0, 100, 100);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->damage, k.damage) << k.distance;
  }
  // Split over both axes the distance is Manhattan.
  EXPECT_EQ(blast_hit(px(6), -px(4), 77, 100)->damage, 77);
}

TEST(EngineBlastArithmetic, KnockPointsAwayFromTheCentreScaledByDamageAndPercent) {
  const BlastHit hit = *blast_hit(px(20), 0, 100, 100);
  // The knock is a fifth of the damage in pixels per tick: 95 damage at 20 pixels gives 19.0.
  EXPECT_EQ(hit.knock_x, 65536 * 95 / 5);
  EXPECT_EQ(hit.knock_y, 0);
  // The centre is now on the other side, which turns the sign, and 50 percent halves the knock.
  EXPECT_EQ(blast_hit(-px(20), 0, 100, 50)->knock_x, -(65536 * 95 / 5) / 2);
  EXPECT_EQ(blast_hit(0, px(5), 40, 100)->knock_y, 65536 * 40 / 5);
  const BlastHit centre = *blast_hit(0, 0, 100, 100);
  // At the centre there is no direction to push in, so the damage is full and both knock parts are
  // 0.
  EXPECT_EQ(centre, (BlastHit{100, 0, 0}));
  // A power of 256 is past the accepted range and comes back as an error that carries the value.
  EXPECT_EQ(blast_hit(0, 0, 256, 100).error(), BlastArithmeticError{256});
  EXPECT_EQ(BlastArithmeticError{256}.debug_string(), "InvalidPower(256)");
}

// The bands begin at 100, 80, 65 and 50 percent of the power. Each limit belongs to the band above
// it, and below 50 percent there is no band.
TEST(EngineBlastArithmetic, HitBandsByShareOfThePower) {
  const std::pair<std::int32_t, std::uint8_t> cases[] = {{100, kHitBandFull},
                                                         {99, kHitBandHeavy},
                                                         {80, kHitBandHeavy},
                                                         {79, kHitBandMedium},
                                                         {65, kHitBandMedium},
                                                         {64, kHitBandLight},
                                                         {50, kHitBandLight},
                                                         {49, 0},
                                                         {0, 0}};
  for (const auto& [damage, band] : cases) EXPECT_EQ(hit_band(damage, 100), band) << damage;
}

TEST(EngineBlastArithmetic, PendingControlsAreLeftInterrupted) {
  ActorControls controls;
  controls.shooting = AimControl{30000, 5000, 700, 2, 3, 1, 1};
  controls.firearm = FirearmState{1, 2, 3, 400, 500, 1};
  controls.melee = MeleeState{1, 200, 300, 2};
  controls.terrain_tool = TerrainToolState{1, 600, 2, 1};
  // Only what is under way is cleared: two firearm values drop to 0 and its phase becomes 4, while
  // the melee and terrain tool phases become 5. Other values, such as the 300 in the melee state,
  // survive.
  clear_pending_controls(controls);
  EXPECT_EQ(controls.shooting, (AimControl{30000, 5000, 0, 2, 0, 1, 1}));
  EXPECT_EQ(controls.firearm, (FirearmState{1, 2, 3, 0, 0, 4}));
  EXPECT_EQ(controls.melee, (MeleeState{1, 0, 300, 5}));
  EXPECT_EQ(controls.terrain_tool, (TerrainToolState{1, 0, 5, 0}));
}

// Zero and negative counts are left as they are, and the return value tells whether a unit was
// taken.
TEST(EngineAmmunition, OnlyACountAboveZeroLosesAUnit) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{3, 2}, {1, 0}, {0, 0}, {-1, -1}, {-5, -5}};
  for (const auto& [before, after] : cases) {
    std::int32_t count = before;
    EXPECT_EQ(charge_unit(count), before > 0);
    EXPECT_EQ(count, after);
  }
}

TEST(EngineAmmunition, SelectedWeaponIsChargedThroughItsColumn) {
  EngineInventory inventory;
  // The charge goes from the team to its weapon 5, from there to ammunition column 9, and then to
  // that team's count in the column.
  inventory.team_weapon[1] = 5;
  inventory.weapons[5] = InventoryWeapon{1, 9};
  inventory.ammo[9][1] = 2;
  EXPECT_TRUE(charge_selected_weapon(inventory, 1));
  EXPECT_EQ(inventory.ammo[9][1], 1);
  inventory.weapons[5].present = 0;
  EXPECT_FALSE(charge_selected_weapon(inventory, 1));
  inventory.weapons[5] = InventoryWeapon{1, 49};  // no such column
  EXPECT_FALSE(charge_selected_weapon(inventory, 1));
  // The inventory serves teams 0 to 5, so team 6 is refused.
  EXPECT_FALSE(charge_selected_weapon(inventory, 6));
  // None of the refused charges above has touched the count.
  EXPECT_EQ(inventory.ammo[9][1], 1);
}

TEST(EngineBlast, TumbetWithinTenPixelsTakesThePowerAndIsKnocked) {
  Blast t;
  const std::int32_t before = t.health();
  // Health above 60 ensures that the full 60 can be taken off without reaching 0.
  ASSERT_GT(before, 60);
  {
    // Six pixels lie within the free 10, so the whole power of 60 arrives. The percentage flag is
    // set, which makes the hit leave a band in the journal.
    const auto r = t.run(t.at(6, 0, 60, 1));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(t.health(), before - 60);
  EXPECT_EQ(t.contact[0].damage_total, 60u);
  EXPECT_EQ(t.contact[0].knocked, 1u);
  EXPECT_EQ(t.journal.blast_marks, kHitBandFull);
  EXPECT_EQ(t.marker, (BlastMarker{1, t.slot().movement.x - px(6), t.slot().movement.y}));
  const ActorControls& controls = t.engine->inventory.actor_controls[0];
  // The same interrupted phases that clear_pending_controls() leaves: 4 for the firearm, 5 for the
  // melee and the terrain tool.
  EXPECT_EQ(controls.firearm.phase, 4);
  EXPECT_EQ(controls.melee.phase, 5);
  EXPECT_EQ(controls.terrain_tool.phase, 5);
  EXPECT_EQ(t.slot().movement.facing, 1);
  // 12.0 pixels per tick: sent flying.
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kFlyingAfterImpact);
  EXPECT_EQ(t.sprites.lookups, std::vector<std::uint32_t>{kBlastFlightSprite});
  EXPECT_FALSE(t.sparks.records.empty());
}

TEST(EngineBlast, EveryTumbetOutsideTheSparedModesTakesItsShare) {
  Blast t;
  std::vector<std::uint64_t> occupied;
  for (std::uint64_t s = 0; s < sim::kActorSlots; ++s) {
    if (!t.slot(s).occupied()) continue;
    occupied.push_back(s);
    // Wakes the tumbets that the fixture had put out of the blast's way.
    t.edit(s).movement.mode = MovementMode::kIdle;
  }
  ASSERT_EQ(occupied.size(), 6u);
  t.edit(occupied[1]).movement.mode = MovementMode::kToolBodyHeld;  // spared
  const BlastNotice notice = t.at(0, 8, 100, 0);
  std::vector<std::int32_t> expected;
  for (const std::uint64_t s : occupied) {
    // The expected shares are worked out before the run, from the positions and the power that the
    // blast is going to use.
    const auto hit = blast_hit(t.slot(s).movement.x - notice.x, t.slot(s).movement.y - notice.y, 100, 100);
    expected.push_back(s == occupied[1] ? 0 : hit->damage);
  }
  // Slot 0 is 8 pixels from the centre and must be hurt. Without this check, a list of zeros would
  // let the loop below pass without proving anything.
  ASSERT_GT(expected[0], 0);
  {
    const auto r = t.run(notice);
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  for (std::size_t i = 0; i < occupied.size(); ++i) {
    EXPECT_EQ(t.contact[occupied[i]].damage_total, static_cast<std::uint32_t>(expected[i])) << occupied[i];
    // The knocked mark goes with the damage: a tumbet that takes 0, spared or too far away, is not
    // marked.
    EXPECT_EQ(t.contact[occupied[i]].knocked, expected[i] != 0 ? 1u : 0u) << occupied[i];
  }
  EXPECT_EQ(t.journal.blast_marks, 0);  // not a percentage notice
}

TEST(EngineBlast, TumbetAtTenPixelsPlusTheReachIsUntouched) {
  Blast t;
  const sim::MatchActorSlot before = t.slot();
  {
    // The distance is 10 + 104 = 114 pixels, just where the damage of power 50 reaches 0.
    const auto r = t.run(t.at(10 + 2 * 50 + 4, 0, 50, 1));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  // Damage of 0 changes nothing at all in the slot, yet the marker is set, because it belongs to
  // the blast and not to a hit.
  EXPECT_EQ(t.slot(), before);
  EXPECT_EQ(t.contact[0], ActorBlastWords{});
  EXPECT_EQ(t.journal.blast_marks, 0);
  EXPECT_EQ(t.marker.marker, 1u);
}

TEST(EngineBlast, TumbetAtTheCentreIsHurtButNotPushedAndTumbles) {
  Blast t;
  // Starting from rest, any push would show up as a speed. The resulting speed of 0 is too low for
  // flight, so the tumbet goes into the fast fall.
  t.edit().movement.vx = 0;
  t.edit().movement.vy = 0;
  const std::int32_t before = t.health();
  {
    const auto r = t.run(t.at(0, 0, 30));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(t.health(), before - 30);
  EXPECT_EQ(t.slot().movement.vx, 0);
  EXPECT_EQ(t.slot().movement.vy, 0);
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kFastFall);
  EXPECT_EQ(t.contact[0].knocked, 1u);
}

// Both tumbets are hit at the centre with the same power, so the mode they were in is the one
// difference between the two runs.
TEST(EngineBlast, ControlByteSurvivesOnlyForAToolInUse) {
  for (const auto& [mode, kept] :
       {std::pair{MovementMode::kToolInUse, true}, std::pair{MovementMode::kAiming, false}}) {
    Blast t;
    t.edit().movement.mode = mode;
    t.engine->inventory.actor_controls[0].loop = 5;
    {
      const auto r = t.run(t.at(0, 0, 10));
      ASSERT_TRUE(r.has_value()) << r.error().message();
    }
    EXPECT_EQ(t.engine->inventory.actor_controls[0].loop, kept ? 5 : 0) << static_cast<int>(mode);
  }
}

// A tumbet knocked while it leaves a torch tunnel (mode 113) first ends the tunnel: with a body 3
// pixels below it settles down the two free rows and takes the aiming pose of its exit, and only
// then is it sent on by the knock.
TEST(EngineBlast, AKnockedTumbetInTheExitModeSettlesOntoTheBodyBelowFirst) {
  Blast t;
  t.edit().movement.mode = MovementMode::kToolExit;
  t.engine->slot_terrain_words[0].exit_word = 7;
  const std::int32_t x = t.slot().movement.x;
  const std::int32_t y = t.slot().movement.y;
  // The floor is 200 pixels wide and starts 100 to the left, which leaves the tumbet above its
  // middle.
  t.holders.floor_left = x - px(100);
  t.holders.floor_top = y + px(3) + px(3);  // the 4-row mask's bottom row reaches it from 3 rows lower
  {
    const auto r = t.run(t.at(6, 0, 60));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_GT(t.holders.builds, 0u);
  EXPECT_EQ(t.slot().movement.y, y + px(2));
  EXPECT_EQ(t.slot().movement.x, x);
  EXPECT_EQ(t.engine->slot_terrain_words[0].exit_word, 0u);
  // A completed exit is recorded apart from the cleared exit word. In the next case the word is
  // cleared too, but the exit does not count as completed.
  EXPECT_EQ(t.engine->slot_terrain_words[0].exit_completed, 1u);
  EXPECT_EQ(t.sprites.lookups, (std::vector<std::uint32_t>{112, kBlastFlightSprite}));
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kFlyingAfterImpact);
}

// Without a body 6 pixels below, the exit only clears the exit word.
TEST(EngineBlast, AKnockedTumbetInTheExitModeWithNothingBelowOnlyLosesItsExitWord) {
  Blast t;
  // The floor top is left unset, so the holders return a registry without bodies.
  t.edit().movement.mode = MovementMode::kToolExit;
  t.engine->slot_terrain_words[0].exit_word = 7;
  const std::int32_t y = t.slot().movement.y;
  {
    const auto r = t.run(t.at(6, 0, 60));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(t.slot().movement.y, y);
  EXPECT_EQ(t.engine->slot_terrain_words[0].exit_word, 0u);
  // No body was found, so the exit stays uncompleted, and the only sprite looked up is that of the
  // flight.
  EXPECT_EQ(t.engine->slot_terrain_words[0].exit_completed, 0u);
  EXPECT_EQ(t.sprites.lookups, std::vector<std::uint32_t>{kBlastFlightSprite});
}

TEST(EngineBlast, NewSpeedOfSevenPixelsFliesAndJustBelowTumbles) {
  for (const auto& [speed, mode] :
       {std::pair{0x70000, MovementMode::kFlyingAfterImpact}, std::pair{0x6FFFF, MovementMode::kFastFall}}) {
    Blast t;
    const BlastNotice notice = t.at(-20, 0, 10, 0);  // the blast is to the right
    const BlastHit hit = *blast_hit(t.slot().movement.x - notice.x, 0, 10, 100);
    ASSERT_LT(hit.knock_x, 0);
    // The speed is chosen so that the knock brings it exactly to the limit. Power 10 at 20 pixels
    // gives 5 damage and a knock of -0x10000, so a start of -0x60000 ends at -0x70000, which is
    // 7.0 pixels to the left.
    t.edit().movement.vx = -speed - hit.knock_x;
    t.edit().movement.vy = 0;
    {
      const auto r = t.run(notice);
      ASSERT_TRUE(r.has_value()) << r.error().message();
    }
    EXPECT_EQ(t.slot().movement.mode, mode) << speed;
    if (mode == MovementMode::kFlyingAfterImpact) {
      EXPECT_EQ(t.slot().movement.facing, -1);
    }
  }
}

TEST(EngineBlast, FacingTurnsOnlyBeyondPointFour) {
  // 0.4 in 16.16 is 26214.4, so 26214 lies just below it and 26215 just above. A slower tumbet
  // keeps the way it was facing.
  for (const auto& [vx, facing] : {std::pair{26214, 1}, std::pair{26215, -1}}) {
    Blast t;
    t.edit().movement.facing = 1;
    const BlastNotice notice = t.at(-10, 0, 1, 0);
    const BlastHit hit = *blast_hit(t.slot().movement.x - notice.x, 0, 1, 100);
    ASSERT_EQ(hit.damage, 1);
    // The full damage of 1 gives a knock of -13107, which the starting speed leaves room for. The
    // speed after the blast is then exactly -vx.
    t.edit().movement.vx = -vx - hit.knock_x;
    {
      const auto r = t.run(notice);
      ASSERT_TRUE(r.has_value()) << r.error().message();
    }
    EXPECT_EQ(t.slot().movement.facing, facing) << vx;
  }
}

TEST(EngineBlast, HalvingTumbetLosesHalfPlusOneAndKeepsItsVelocity) {
  Blast t;
  t.contact[0].damage_halving = 1;
  t.edit().movement.vx = 1234;
  const std::int32_t before = t.health();
  const MovementMode mode = t.slot().movement.mode;
  {
    const auto r = t.run(t.at(0, 0, 5, 1));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  // Half of 5 truncates to 2, plus 1 makes 3. The contact word below still gets the unhalved 5.
  EXPECT_EQ(t.health(), before - 3);
  EXPECT_EQ(t.contact[0].damage_total, 5u);
  EXPECT_EQ(t.contact[0].knocked, 0u);
  EXPECT_EQ(t.journal.blast_marks, kHitBandFull);  // banded before the halving
  EXPECT_EQ(t.slot().movement.vx, 1234);
  EXPECT_EQ(t.slot().movement.mode, mode);
  // The controls are still at their defaults: a tumbet that is not knocked is not interrupted, so
  // no phase is set to 4 or 5.
  EXPECT_EQ(t.engine->inventory.actor_controls[0], ActorControls{});
}

TEST(EngineBlast, PowerZeroStillBreaksATetherWithinFourPixels) {
  Blast t;
  sim::MatchActorSlot& s = t.edit();
  s.movement.entry_word = 1;
  s.movement.entry_value = 9;
  // The words hold the anchor 40 pixels above the tumbet and, at the end, a segment count of 5.
  s.tool_words = {static_cast<std::uint32_t>(s.movement.x), static_cast<std::uint32_t>(s.movement.y - px(40)),
                  static_cast<std::uint32_t>(px(40)), 5};
  const sim::FixedPair anchor{s.movement.x, s.movement.y - px(40)};
  // A joint 3 pixels from the centre (the anchor), the tumbet itself far out of a 4-pixel reach.
  const BlastNotice notice{anchor.x + px(3), anchor.y, 0, 100, 1};
  {
    const auto r = t.run(notice);
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(t.slot().movement.mode, MovementMode::kHeldPose);
  EXPECT_EQ(t.slot().movement.entry_word, 0u);
  EXPECT_EQ(t.slot().movement.entry_value, 0u);
  // The tick comes from the context's tether_tick.
  EXPECT_EQ(t.slot().movement.context_flag, 7);
  EXPECT_EQ(t.sprites.lookups, std::vector<std::uint32_t>{kBlastTetherSprite});
  EXPECT_EQ(t.contact[0].damage_total, 0u);
  // The percentage flag is set, but without damage no band is recorded, and a power of 0 is not
  // refused here.
  EXPECT_EQ(t.journal.blast_marks, 0);

  // Five pixels away the same rope holds.
  Blast far;
  sim::MatchActorSlot& f = far.edit();
  f.movement.entry_word = 1;
  // Copies the rope of the first tumbet, then moves its anchor above this one, so the two ropes
  // have the same shape.
  f.tool_words = s.tool_words;
  f.tool_words[0] = static_cast<std::uint32_t>(f.movement.x);
  f.tool_words[1] = static_cast<std::uint32_t>(f.movement.y - px(40));
  const MovementMode mode = f.movement.mode;
  {
    const auto r = far.run(BlastNotice{f.movement.x + px(5), f.movement.y - px(40), 0, 100, 0});
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(far.slot().movement.mode, mode);
  EXPECT_EQ(far.slot().movement.entry_word, 1u);
}

TEST(EngineBlast, TetherOfMoreThanTheSegmentDomainFailsTheBlast) {
  // 256 segments are the most that a rope may have. The blast is 1000 pixels away with power 1, so
  // the segment count alone decides between the two runs.
  for (const std::uint32_t count : {256u, 257u}) {
    Blast t;
    t.edit().movement.entry_word = 1;
    t.edit().tool_words = {0, 0, static_cast<std::uint32_t>(px(8)), count};
    const auto result = t.run(t.at(1000, 0, 1));
    if (count == 256) {
      EXPECT_TRUE(result.has_value());
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(
          result.error().message(),
          "Blast tether reach is unavailable: constraint count257 exceeds the bounded256-segment domain");
    }
  }
}

TEST(EngineBlast, PowerAboveTheRangeFailsOnlyWithATumbetInReachOfTheRule) {
  Blast t;
  // The power is checked when a tumbet's hit is worked out. By then the marker has already been
  // set, and it stays set after the failure.
  const auto result = t.run(t.at(0, 0, 256));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Blast arithmetic is unavailable: InvalidPower(256)");
  EXPECT_EQ(t.marker.marker, 1u);

  Blast spared;
  // Drowning is a spared mode, and the other tumbets are in the death mode. No hit is worked out,
  // so the same power passes and the slots stay equal to the copy.
  spared.edit().movement.mode = MovementMode::kDrowning;
  const sim::ActorSlotArray before = spared.engine->actors.slots();
  {
    const auto r = spared.run(spared.at(0, 0, 256));
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(spared.engine->actors.slots(), before);
  EXPECT_EQ(spared.marker.marker, 1u);

  // A dry grave still refuses the power.
  spared.engine->grave[3].body.contact.present = 0;
  const auto grave = spared.run(spared.at(0, 0, 256));
  ASSERT_FALSE(grave.has_value());
  EXPECT_EQ(grave.error().message(), "Grave blast arithmetic is unavailable: InvalidPower(256)");
}

TEST(EngineBlast, ReceiverOfAnotherLengthIsRefusedAfterTheMarker) {
  Blast t;
  // Twelve bytes cannot match the terrain's row extent. The length is checked after the marker is
  // set and before any tumbet is hurt.
  const std::vector<std::uint8_t> plane(12, 0);
  const auto result = apply_blast(t.c, t.at(0, 0, 10), plane);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(
      result.error().message(),
      fmt::format("Blast receiver terrain is unavailable: WrongStorageLength {{ expected: {}, actual: 12 }}",
                  t.engine->terrain.row_extent()));
  EXPECT_EQ(t.marker.marker, 1u);
  EXPECT_EQ(t.contact[0], ActorBlastWords{});
}

TEST(EngineBlast, UnboundHealthFailsWithTheBindingText) {
  Blast t;
  // A hit writes to the health record, so a slot whose record is not bound makes the whole blast
  // fail.
  t.edit().health.bound = 0;
  const auto result = t.run(t.at(0, 0, 10));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "movement session: invalid match health binding");
}

TEST(EngineBlast, PendingShotIsChargedByTheOneRule) {
  struct Case {
    std::int32_t before;
    std::int32_t after;
    std::uint32_t guard;
  };
  // With the guard at 0 the pending shot is settled even when no unit can be taken, as for 0 and
  // -1. With the guard at 1, both the count and the pending flag stay.
  for (const Case k : {Case{3, 2, 0}, Case{0, 0, 0}, Case{-1, -1, 0}, Case{3, 3, 1}}) {
    Blast t;
    t.engine->inventory.team_weapon[0] = 4;
    t.engine->inventory.weapons[4] = InventoryWeapon{1, 4};
    t.engine->inventory.ammo[4][0] = k.before;
    t.engine->inventory.actor_controls[0].shooting.ammo_pending = 1;
    t.engine->inventory.actor_controls[0].loop = 1;
    t.contact[0].ammo_guard = k.guard;
    {
      const auto r = t.run(t.at(0, 0, 10));
      ASSERT_TRUE(r.has_value()) << r.error().message();
    }
    EXPECT_EQ(t.engine->inventory.ammo[4][0], k.after) << k.before;
    EXPECT_EQ(t.engine->inventory.actor_controls[0].shooting.ammo_pending, k.guard == 0 ? 0 : 1);
    // The control byte is cleared in all the cases, whatever the guard says.
    EXPECT_EQ(t.engine->inventory.actor_controls[0].loop, 0);
  }
}

TEST(EngineBlast, KnockedCurrentActorEndsItsTurn) {
  for (const auto phase : {sim::TurnPhase::Active, sim::TurnPhase::Retreat, sim::TurnPhase::TurnOver}) {
    Blast t;
    // A reference into the engine, so the checks below read the turn as the blast left it.
    sim::TurnRecord& turn = t.engine->turn;
    turn.owner_present = 1;
    // The turn belongs to slot 0 because both team and member match it.
    turn.owner_team = static_cast<std::uint8_t>(t.slot().movement.team);
    turn.owner_member = static_cast<std::uint8_t>(t.slot().movement.member);
    turn.phase = phase;
    turn.retreat_left_ms = 2000;
    t.engine->turn_control.controls_ended = 1;
    {
      const auto r = t.run(t.at(0, 0, 10));
      ASSERT_TRUE(r.has_value()) << r.error().message();
    }
    EXPECT_EQ(turn.phase, sim::TurnPhase::TurnOver);
    // A turn that is already over is left alone: the 2000 ms and the ended mark stay. From the
    // other two phases the blast ends the turn, and sets both to 0.
    const bool ended = phase != sim::TurnPhase::TurnOver;
    EXPECT_EQ(turn.retreat_left_ms, ended ? 0 : 2000);
    EXPECT_EQ(t.engine->turn_control.controls_ended, ended ? 0 : 1);
  }
}

TEST(EngineBlast, GravesAreMovedVerticallyUnlessWet) {
  Blast t;
  GraveRecord& near = t.engine->grave[0];
  GraveRecord& wet = t.engine->grave[1];
  GraveRecord& far = t.engine->grave[2];
  for (GraveRecord* g : {&near, &wet, &far}) {
    // Presence is marked by 0 here. The sideways speed and the sleep are set so that a reset can
    // be seen.
    g->body.contact.present = 0;
    g->body.vx = 500;
    g->body.vy = 0;
    g->body.sleeping = 1;
  }
  const BlastNotice notice{px(300), px(300), 20, 100, 0};
  // Five pixels on each axis add up to 10, so the grave takes the full 20.
  near.body.x = px(300) + px(5);
  near.body.y = px(300) + px(5);
  wet.body.x = near.body.x;
  wet.body.y = near.body.y;
  wet.wet = 1;
  far.body.x = px(900);
  far.body.y = px(300);
  const GraveRecord wet_before = wet;
  {
    const auto r = t.run(notice);
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  EXPECT_EQ(near.damage, 20);
  // Graves move up or down only, so the sideways speed is dropped while the push downwards is
  // kept.
  EXPECT_EQ(near.body.vx, 0);
  EXPECT_GT(near.body.vy, 0);
  EXPECT_EQ(near.body.sleeping, 0);
  EXPECT_EQ(wet, wet_before);
  // At 600 pixels, far past the reach of 44, there is no damage, yet the grave is still woken and
  // loses its sideways speed.
  EXPECT_EQ(far.damage, 0);
  EXPECT_EQ(far.body.vx, 0);
  EXPECT_EQ(far.body.vy, 0);
  EXPECT_EQ(far.body.sleeping, 0);
}

// Plays both receivers of projectile_blast() and notes the table index of each body handed over,
// in order of the calls. One object can therefore be passed for both.
class Bodies : public BodyBlastReceiver, public FlameBlastReceiver {
 public:
  std::vector<std::size_t> fed, loosened, ignited;
  std::optional<std::string> flame_failure;
  bool skipped_by_main_pass(const ProjectileRecord&, std::size_t) const override { return false; }
  void loosen_crate(ProjectileRecord&, std::size_t index) override { loosened.push_back(index); }
  void ignite_oil_drum(ProjectileRecord&, std::size_t index) override { ignited.push_back(index); }
  std::expected<void, TextError> flame_blast_response(ProjectileRecord&, std::size_t index,
                                                      const BlastNotice&) override {
    // A failing response returns before the index is noted, so fed lists the accepted calls only.
    if (flame_failure) return std::unexpected(TextError(*flame_failure));
    fed.push_back(index);
    return {};
  }
};

// The kind goes into the world part's present field. Bodies with the default -1 are pushed and
// damaged here, but neither loosened nor ignited.
ProjectileRecord body_at(std::int32_t x, std::int32_t y, std::int32_t kind = -1) {
  ProjectileRecord r;
  r.body.x = x;
  r.body.y = y;
  r.world.present = kind;
  return r;
}

TEST(EngineProjectileBlast, FeedsFlamesPushesBodiesAndPassesSparksAndDebris) {
  ProjectileTable table;
  // The checks below name the bodies by their index, so the order of these insertions matters:
  // plain body 0, spark 1, debris 2, flame 3, crate 4, drum 5, vacant 6, excluded 7, far crate 8.
  table.push_back(body_at(px(105), px(100)));  // pushed right
  table.push_back(body_at(px(105), px(100)));
  table.back().fire_spark.present = 1;
  table.push_back(body_at(px(105), px(100)));
  table.back().common_debris.present = 1;
  table.push_back(body_at(px(105), px(100)));
  table.back().flame.present = 1;
  table.push_back(body_at(px(95), px(100), static_cast<std::int32_t>(WorldKind::kCrate)));
  // 32768 is 0.5 in 16.16, so this crate receives half the knock.
  table.back().weight() = 32768;
  table.push_back(body_at(px(100), px(104), static_cast<std::int32_t>(WorldKind::kOilDrum)));
  table.back().suspended() = 1;
  table.push_back(vacant_projectile_record());
  table.push_back(body_at(px(101), px(100)));  // excluded
  table.push_back(body_at(px(2000), px(100), static_cast<std::int32_t>(WorldKind::kCrate)));
  const ProjectileTable before = table;
  Bodies bodies;
  std::uint8_t bands = 0;
  const BlastNotice notice{px(100), px(100), 40, 100, 1};
  // The entity id made from 7 is left out of the blast, so the body at index 7 stays as it was
  // although it lies 1 pixel from the centre.
  ASSERT_TRUE(projectile_blast(table, notice, true, projectile_entity_id(7), bands, {&bodies, &bodies}));
  const std::int32_t knock = 65536 * 40 / 5;
  EXPECT_EQ(table[0].body.vx, knock);
  EXPECT_EQ(table[1], before[1]);
  EXPECT_EQ(table[2], before[2]);
  // The flame is not pushed by this pass. It goes to its receiver instead, which leaves the record
  // alone here.
  EXPECT_EQ(table[3], before[3]);
  EXPECT_EQ(bodies.fed, std::vector<std::size_t>{3});
  EXPECT_EQ(table[4].body.vx, -knock / 2);
  // Being suspended keeps the drum from moving, but it still takes the hit and is ignited.
  EXPECT_EQ(table[5].body.vy, 0);  // suspended
  EXPECT_EQ(table[7], before[7]);
  EXPECT_EQ(bodies.loosened, std::vector<std::size_t>{4});
  EXPECT_EQ(bodies.ignited, std::vector<std::size_t>{5});
  EXPECT_EQ(table[0].blast_damage, 40);
  // The far crate is out of reach. With a total of 0 it is not loosened either.
  EXPECT_EQ(table[8].blast_damage, 0);
  EXPECT_EQ(bands, kHitBandFull);
}

TEST(EngineProjectileBlast, BlastDamageAddsUpAndTheCrateAndTheDrumAnswerToTheTotal) {
  // A crate, a weapon body and an oil drum on one row. Damage falls from the power at 10 pixels to 0
  // at 10 pixels plus the reach (2 x power + 4 pixels).
  ProjectileTable table;
  table.push_back(body_at(px(100), px(100), static_cast<std::int32_t>(WorldKind::kCrate)));
  table.push_back(body_at(px(150), px(100)));
  table.push_back(body_at(px(210), px(100), static_cast<std::int32_t>(WorldKind::kOilDrum)));
  Bodies bodies;
  std::uint8_t bands = 0;

  // Power 40 at the crate (reach 84 pixels): the crate takes the whole power; the body, 40 pixels
  // beyond the allowance, (44 x 65536 / 84) x 40 >> 16 = 20; the drum, 100 pixels beyond, nothing.
  ASSERT_TRUE(projectile_blast(table, BlastNotice{px(100), px(100), 40, 100, 0}, false, 0, bands,
                               {&bodies, &bodies}));
  EXPECT_EQ(table[0].blast_damage, 40);
  EXPECT_EQ(table[1].blast_damage, 20);
  EXPECT_EQ(table[2].blast_damage, 0);
  EXPECT_EQ(bodies.loosened, std::vector<std::size_t>{0});
  EXPECT_TRUE(bodies.ignited.empty());

  // Power 30 at (200, 100) (reach 64 pixels): the crate, 90 pixels beyond, takes nothing yet is
  // loosened again by its total; the body takes (24 x 65536 / 64) x 30 >> 16 = 11 more; the drum,
  // 10 pixels away, the whole power, and ignites.
  ASSERT_TRUE(projectile_blast(table, BlastNotice{px(200), px(100), 30, 100, 0}, false, 0, bands,
                               {&bodies, &bodies}));
  EXPECT_EQ(table[0].blast_damage, 40);
  EXPECT_EQ(table[1].blast_damage, 31);
  EXPECT_EQ(table[2].blast_damage, 30);
  // The recorder is kept over both blasts, so the crate appears once for each of them.
  EXPECT_EQ(bodies.loosened, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(bodies.ignited, std::vector<std::size_t>{2});
}

TEST(EngineProjectileBlast, BlastDamageStopsAtTheLargestCount) {
  ProjectileTable table{body_at(0, 0)};
  // Adding 40 to a total 10 below the largest value would overflow a signed integer, so the sum
  // stops at the largest value.
  table[0].blast_damage = std::numeric_limits<std::int32_t>::max() - 10;
  Bodies bodies;
  std::uint8_t bands = 0;
  ASSERT_TRUE(projectile_blast(table, BlastNotice{0, 0, 40, 100, 0}, false, 0, bands, {&bodies, &bodies}));
  EXPECT_EQ(table[0].blast_damage, std::numeric_limits<std::int32_t>::max());
}

TEST(EngineProjectileBlast, RefusalsCarryTheirTexts) {
  Bodies bodies;
  std::uint8_t bands = 0;
  ProjectileTable table{body_at(0, 0)};
  // The percentage flag asks for the damage as a share of the power, and a power of 0 cannot be
  // divided by.
  auto zero = projectile_blast(table, BlastNotice{0, 0, 0, 100, 1}, false, 0, bands, {&bodies, &bodies});
  ASSERT_FALSE(zero.has_value());
  EXPECT_EQ(zero.error().message(), "A percentage blast notice has no admitted power divisor.");
  auto power = projectile_blast(table, BlastNotice{0, 0, 300, 100, 0}, false, 0, bands, {&bodies, &bodies});
  ASSERT_FALSE(power.has_value());
  EXPECT_EQ(power.error().message(), "Projectile blast is unavailable: InvalidPower(300)");
  // The power is the same as before, but a flame is left to its receiver. The refusal therefore
  // carries the receiver's text behind the flame wording.
  table[0].flame.present = 1;
  bodies.flame_failure = "InvalidPower(300)";
  auto flame = projectile_blast(table, BlastNotice{0, 0, 300, 100, 0}, false, 0, bands, {&bodies, &bodies});
  ASSERT_FALSE(flame.has_value());
  EXPECT_EQ(flame.error().message(), "Flame blast arithmetic is unavailable: InvalidPower(300)");
}

}  // namespace
}  // namespace zk::engine::blast_application_test
