// Every field of the match engine reaches the record: each row names a field, the trace path that
// carries it (or why the record leaves it out), and a change to it that must change the digest.
#include <gtest/gtest.h>

#include <functional>

#include "projection_test_support.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/identity_registry.h"

namespace zk::replay {
namespace {

// Drives one parameterised test from a table of rows, each pairing a trace path with an edit to an
// engine. For its row, the test builds two engines with the same arguments, looks the path up in
// the unedited one, edits the other and compares their digests. The edited engine is then
// projected a second time to show that both modes give the same bytes. The comparison means
// something only if equal arguments build equal engines, which the last test checks with its own
// pair. A second table holds the omissions as text and is not tied to any engine.
struct Covered {
  // Used only in failure messages, so it may be free text. A suffix in brackets tells apart rows
  // that edit different parts of one engine member, as with "cpu (planner)" and "cpu (decision)".
  const char* field;
  // Looked up before the edit is made, so the trace has to name it for an engine in its starting
  // state. Rows may share a path, as the two planner rows do.
  const char* path;  // a field of the named trace that carries it
  // Edits the engine in place and returns nothing. The void return is also what lets a row use
  // ASSERT_TRUE, which expands to a plain return on failure.
  std::function<void(engine::MatchEngine&)> change;
};

// Builds the whole table afresh on every call, once to count the rows and again in each test. A
// row's position here is its test parameter.
std::vector<Covered> covered_fields() {
  using E = engine::MatchEngine;
  // Each edit has to leave a value that differs from the starting one. An edit such as `^= 1` does
  // so whatever the start, turning 0 into 1 and 1 into 0, and `+= 1` does too; a plain `= 5`
  // counts only when the field did not already hold 5.
  return {
      {"inventory", "ammo[3][1]", [](E& e) { e.inventory.ammo[3][1] += 1; }},
      {"inventory (actor controls)", "shooting[2].aim",
       [](E& e) { e.inventory.actor_controls[2].shooting.aim += 9; }},
      {"inventory (rope)", "actor[5].rope.238", [](E& e) { e.inventory.rope[5][8] ^= 1; }},
      {"manual_selection.locked", "manual_selection.locked", [](E& e) { e.manual_selection_locked ^= 1; }},
      {"cheats.shared", "cheats.shared", [](E& e) { e.cheats_shared ^= 2; }},
      {"death.requested", "death.requested.slot", [](E& e) { e.death_requested = 5; }},
      {"death.animation", "death.animation.present",
       [](E& e) {
         // Replaces the value as a whole, so the row relies on the starting engine not already
         // holding {2, 3}.
         e.death_animation = engine::DeathAnimation{2, 3};
       }},
      {"grave", "grave[4].present", [](E& e) { e.grave[4].body.contact.present = 0; }},
      {"configuration", "config.turn_seconds", [](E& e) { e.configuration.turn_seconds += 1; }},
      {"terrain", "terrain.rows", [](E& e) { e.terrain.plane_for_change()[10] ^= 0xFF; }},
      {"projectile", "projectile[0].present", [](E& e) { e.projectile[0] = engine::ProjectileRecord{}; }},
      {"common_registry", "common_registry.word_count",
       [](E& e) {
         // A failed assertion here returns from the lambda only. The test body carries on to the
         // digest comparison, and the failure is still recorded against this row.
         ASSERT_TRUE(engine::register_physical_identity(e.common_registry,
                                                        engine::PhysicalIdentity::world_object(3, 9)));
       }},
      {"draw_tasks", "draw_tasks.word_count",
       [](E& e) { e.draw_tasks.world.push_back(engine::PhysicalIdentity::world_object(1, 1)); }},
      {"cpu", "cpu.word_count", [](E& e) { e.cpu.teams[2].word = 7; }},
      {"cpu (planner)", "cpu.words[14]",
       [](E& e) { e.cpu.record = std::make_shared<engine::CpuPlayerRecord>(); }},
      {"cpu (planner routes)", "cpu.words[14]",
       [](E& e) {
         // The planner is filled in through this local pointer first and handed to the engine
         // complete.
         auto planner = std::make_shared<engine::CpuPlayerRecord>();
         // With a count of 1, entry 0 is the one route in use, and the end set next belongs to it.
         planner->navigation.route_count = 1;
         // A negative value, so that the sign takes part when the two projection modes are
         // compared.
         planner->navigation.routes[0].end_x = -3;
         // Shares ownership with the engine, so the planner outlives the local pointer when the
         // lambda returns.
         e.cpu.record = planner;
       }},
      {"cpu (decision)", "cpu.word_count", [](E& e) { e.cpu.decision_tag = 0; }},
      {"root_hud", "root_hud.word_count", [](E& e) { e.root_hud.timer = 5; }},
      {"statistics", "statistics.word_count", [](E& e) { e.statistics.counters[1][3] = 4; }},
      {"statistics (opposing kills)", "statistics.word_count",
       [](E& e) { e.statistics.opposing_kills_since_read[5] = 1; }},
      {"statistics (last attacker)", "statistics.word_count",
       [](E& e) { e.statistics.last_opposing_attacker[2] = 1; }},
      {"statistics (turn records)", "statistics.word_count",
       [](E& e) { e.statistics.turn_records[9].most_damage = 30; }},
      {"statistics (turn summary)", "statistics.word_count",
       [](E& e) { e.statistics.summary.biggest_hit_team = 2; }},
      {"statistics (commentary)", "statistics.word_count",
       [](E& e) { e.statistics.commentary.first_blood_spoken = 1; }},
      {"registry block", "world.registry[4]", [](E& e) { e.registry.status = 1; }},
      {"registry.pending278", "registry.pending278", [](E& e) { e.registry.pending278 = 3; }},
      {"registry.focus", "registry.focus[12][4]", [](E& e) { e.registry.focus[12][4] = 3; }},
      {"turn", "turn.remaining", [](E& e) { e.turn.turn_left_ms += 20; }},
      {"turn (revision)", "turn.revision", [](E& e) { e.turn.turns_started += 1; }},
      {"world.configuration", "world.configuration[0]", [](E& e) { e.world_configuration.lead[4] ^= 1; }},
      {"world.configuration (pairs)", "world.registry[9]",
       [](E& e) { e.world_configuration.first_pairs[0].kind = 3; }},
      {"profile", "profile", [](E& e) { e.profile ^= 1; }},
      {"seed", "seed", [](E& e) { e.seed ^= 1; }},
      {"seed.provenance", "seed.provenance", [](E& e) { e.seed_provenance ^= 1; }},
      {"environment.scene_tasks", "environment.scene_tasks[8].present",
       [](E& e) { e.environment.scene_tasks[1][2].kind = 1; }},
      {"environment.scene_tasks.next_order", "environment.scene_tasks.next_order",
       [](E& e) { e.environment.scene_tasks_next_order += 1; }},
      {"environment.water_start", "environment.water_start", [](E& e) { e.environment.water_start += 1; }},
      {"environment.water_target", "environment.water_target", [](E& e) { e.environment.water_target += 1; }},
      {"environment.water_progress", "environment.water_progress",
       [](E& e) { e.environment.water_progress += 1; }},
      {"environment.water_coefficient", "environment.water_coefficient",
       [](E& e) { e.environment.water_coefficient += 1; }},
      {"environment.environmental_progress", "environment.environmental_progress",
       [](E& e) { e.environment.environmental_progress += 1; }},
      {"environment.environmental_value", "environment.environmental_value",
       [](E& e) { e.environment.environmental_value += 1; }},
      {"environment.envelope", "environment.envelope.triangle",
       [](E& e) { e.environment.envelope_triangle += 1; }},
      {"environment.controller", "environment.controller.removal_y",
       [](E& e) { e.environment.controller.removal_y += 1; }},
      {"environment.health_bars", "environment.health_bars.target[5]",
       [](E& e) { e.environment.health_bars.target[5] += 1; }},
      {"actor slot table", "actor[0].present", [](E& e) { e.actors.edit(0).movement.x += 1 << 16; }},
      {"actor slot table (health)", "actor[0].health.current",
       [](E& e) { e.actors.edit(0).health.record.health -= 1; }},
      {"actor slot trailer", "movement.next_tick", [](E& e) { e.trailer.tick_counter += 1; }},
      {"actor slot trailer (random)", "movement.rng.state_30c8",
       [](E& e) { e.trailer.random.play.state += 1; }},
      {"projectile_sequence", "projectile_sequence", [](E& e) { e.projectile_sequence += 1; }},
      {"fire", "fire.live_sparks", [](E& e) { e.fire.live_sparks += 1; }},
      {"sudden_death", "sudden_death.round_ms", [](E& e) { e.sudden_death.round_ms += 1; }},
      {"shared.active_elapsed", "shared.active_elapsed274", [](E& e) { e.shared.active_elapsed += 1; }},
      {"shared.focus_marker", "shared.focus_marker[4]", [](E& e) { e.shared.focus_marker[4] += 1; }},
      {"shared.group7_focus", "shared.group7_focus[0]", [](E& e) { e.shared.group7_focus[0] += 1; }},
      {"mine.deck", "mine.deck.available[3]", [](E& e) { e.mine_deck.available[3] = 9; }},
      {"match_menu.forced_draw", "match_menu.forced_draw", [](E& e) { e.forced_draw ^= 1; }},
      {"match_menu.pending_sudden_death", "match_menu.pending_sudden_death",
       [](E& e) { e.pending_sudden_death ^= 1; }},
      {"context.kamikaze_started", "context.kamikaze_started", [](E& e) { e.kamikaze_started ^= 1; }},
      {"cheats.pending", "cheats.pending", [](E& e) { e.cheats_pending ^= 1; }},
      {"turn_control", "turn.controls_ended", [](E& e) { e.turn_control.controls_ended ^= 1; }},
      {"turn_control (selection pause)", "team[3].selection_pause.ac",
       [](E& e) { e.turn_control.selection.ac[3] += 1; }},
      {"team_bars", "root_hud.words[16]", [](E& e) { e.team_bars.slide_hold += 1; }},
      {"crates", "world.registry[125]", [](E& e) { e.crates.collected[47] += 1; }},
      {"timed_drops", "world.registry[128]", [](E& e) { e.timed_drops.countdown_ms += 1; }},
      {"announcements", "world.registry[133]", [](E& e) { e.announcements.hold_ms += 1; }},
      {"ambient_loop", "common_audio.word[5]", [](E& e) { e.ambient_loop.gain += 1; }},
      {"controller_countdown", "common_audio.word[1]", [](E& e) { e.controller_countdown.seconds += 1; }},
      {"death_bubble_accumulators", "water[7].bubble_phase",
       [](E& e) { e.death_bubble_accumulators[7] += 1; }},
  };
}

// The fields the record leaves out, each with the reason.
struct Left {
  // Names an engine member, or in brackets just the parts of it that are left out. "crates"
  // therefore appears in both tables: its collected counters are covered above, while its bag and
  // collect flags are listed here.
  const char* field;
  // Has to point at a string, since the list test builds a string_view from it and that may not be
  // done with a null pointer.
  const char* reason;
};
// Kept by hand: nothing compares these names with the engine or with the rows above. A field that
// gains a place in the record needs its entry removed here and a row added to the covered table.
constexpr Left kLeftOut[] = {
    {"terrain_revision", "a count of terrain rebuilds; the terrain's planes themselves are in the record"},
    {"slot_terrain_words", "per-slot terrain binding words the record format has no field for"},
    {"actor_inventory", "per-actor step words the record format has no field for"},
    {"actor_statistics", "per-actor statistics words the record format has no field for"},
    {"actor_blast_words", "per-actor blast contact words the record format has no field for"},
    {"idle_fidget", "idle pose countdowns the record format has no field for"},
    {"settlement", "turn settlement cells the record format has no field for"},
    {"turn_cycle", "turn start and between-turn records the record format has no field for"},
    {"scene_children", "the scene children the record format has no field for"},
    {"crates (booby-trap bag, collect flags)", "no room in the world registry words beside the counters"},
    {"timed_drops (drop bag, weapon values)", "no room in the world registry words beside the countdown"},
    {"turn_crates",
     "the turn-end crates' settings, counters and bag the record format has no field for; "
     "the crates they drop are projectile records"},
    {"inventory (weapon list, use counters, exit words, slot words)",
     "the record format has no field for them"},
    {"turn (timers, pause and start flags)", "the record format has no field for them"},
};

// One test per row, so that the shards share the rows out.
class FieldCoverage : public ::testing::TestWithParam<std::size_t> {};

TEST_P(FieldCoverage, TheFieldIsNamedInTheTraceAndChangesTheDigest) {
  // Copied, not bound by reference to the element, because the vector is a temporary that is gone
  // at the end of this statement. `at` throws if the parameter is past the end of the table.
  const Covered c = covered_fields().at(GetParam());
  // Stays unedited throughout and serves as the reference for both the path lookup and the digest.
  auto base = test::even_engine(2, 2);
  ASSERT_TRUE(base);
  // An EXPECT, so a path that is not found still lets the digest half of the row run. The label is
  // printed because the test's own name carries just a number.
  EXPECT_NE(test::find_field(test::named(*base), c.path), nullptr) << c.field << ": " << c.path;
  // A second build with the same arguments, so that the row's edit is the one intended difference
  // between the engines.
  auto engine = test::even_engine(2, 2);
  ASSERT_TRUE(engine);
  c.change(*engine);
  // Compares whole digests, so a row passes when its edit reaches any part of the digested state.
  EXPECT_NE(test::compact_digest(*engine), test::compact_digest(*base)) << c.field;
  // The changed state still projects the same in both modes.
  ReplayCache cache;
  // The cache is new for this test, so no earlier projection can supply part of the result.
  auto compact = project_engine_state(*engine, &cache);
  // Fatal, because the next line reads through the result.
  ASSERT_TRUE(compact.has_value()) << c.field;
  // Compares the bytes themselves. Asking for names may add a description of the fields but must
  // not alter what is written for them.
  EXPECT_EQ(compact->buffer, test::named(*engine).buffer) << c.field;
}

// The end of the range is exclusive: a table of 3 rows gives parameters 0, 1 and 2. New rows are
// picked up without a change here, but one inserted in the middle shifts the number of every later
// test.
INSTANTIATE_TEST_SUITE_P(EngineFields, FieldCoverage,
                         ::testing::Range<std::size_t>(0, covered_fields().size()));

TEST(FieldCoverageList, EveryFieldLeftOutNamesItsReason) {
  // The string_view makes this a comparison of text; two bare char pointers would be compared by
  // address.
  for (const Left& left : kLeftOut) EXPECT_NE(std::string_view(left.reason), "") << left.field;
}

// Guards the inequality checks above: if two equal builds differed in digest by themselves, a row
// could pass without its edit being recorded.
TEST(FieldCoverageList, TheSameStateGivesTheSameDigest) {
  auto a = test::even_engine(3, 3);
  // Built separately, not copied from the first, so a value that varied from build to build and
  // entered the digest would show up.
  auto b = test::even_engine(3, 3);
  // Both have to exist before either is dereferenced below.
  ASSERT_TRUE(a && b);
  EXPECT_EQ(test::compact_digest(*a), test::compact_digest(*b));
}

}  // namespace
}  // namespace zk::replay
