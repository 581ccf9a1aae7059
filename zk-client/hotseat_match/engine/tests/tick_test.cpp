/*
 * Runs advance_match_tick on small prepared matches and checks what reaches the engine.
 * ScriptedServices stands in for the phases the tick hands out: a test hooks a lambda into one of
 * them, and the lambda reads and writes the working records of the TickWorld through short
 * borrows. The computer player's phase comes first, settlement later, and the scene task tree
 * takes the collected task records after that. A tick that succeeds commits the working records
 * and returns its lists in the output; a failing one must leave the engine's digest as it was. The
 * last tests cover the borrow rules of TickCell and the digest itself, on which the other checks
 * rest.
 */
#include "zk/engine/tick.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quiet_actor_step.h"
#include "zk/base/try.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/firearms.h"
#include "zk/engine/local_requests.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/task_tree.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/tick_copies.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_start.h"
#include "zk/match_testkit/engine_digest.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {
namespace {

using match_testkit::engine_digest;

// The tests rely on where the builder puts the members: team t starts at slot 8 * (t - 1). Two
// teams of three occupy slots 0 to 2 and 8 to 10, so member 2 of team 2 sits in slot 8 + 1 = 9. A
// failed build is reported with EXPECT, because ASSERT cannot be used in a function that returns a
// value.
std::unique_ptr<MatchEngine> test_engine(std::size_t teams = 2, std::size_t members = 3) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(teams, members));
  EXPECT_TRUE(prepared.has_value()) << (prepared ? "" : prepared.error());
  return build_match_engine(std::move(*prepared));
}

// The services of a tick with scripted phases: each phase counts its calls and runs the test's
// action, if any, on what it was given.
class ScriptedServices final : public TickServices {
 public:
  // Its own switches let a test make the actor step fail, make a crate visit fail or move one
  // actor. They have to be set before the tick starts.
  test_doubles::QuietActorStep actor_step;
  // Handed out by copy, so the same commands come back on each tick run with these services.
  std::vector<MatchCommand> cpu_commands;
  std::function<std::expected<void, base::TextError>(TickWorld&)> cpu_action;
  std::function<std::expected<void, base::TextError>(SlotTable&, sim::ActorTableTrailer&, TickWorld&)>
      homing_action;
  std::function<std::expected<void, base::TextError>(SlotTable&, sim::ActorTableTrailer&, TickWorld&)>
      settle_action;
  // When set, collecting the obstacles fails with this text; otherwise the phase succeeds with an
  // empty list.
  std::optional<std::string> obstacle_failure;
  int cpu_calls = 0;
  int homing_calls = 0;
  int settle_calls = 0;
  std::uint64_t seen_cpu_commands = 0;
  std::size_t seen_commands = 0;

  // Null is a valid answer for a copier: copy_list_block_record then makes a copy without a player
  // record.
  std::shared_ptr<CpuPlayerRecord> copy_cpu_record(const CpuPlayerRecord&) override { return nullptr; }
  std::expected<std::vector<MatchCommand>, base::TextError> step_computer_player(
      TickWorld& world, const SlotTable&, const sim::ActorTableTrailer&) override {
    ++cpu_calls;
    // The call is counted before the action runs, so a failing phase still counts as called.
    // ZK_TRY returns the action's error at once, and then no commands are given out.
    if (cpu_action) ZK_TRY(cpu_action(world));
    return cpu_commands;
  }
  std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      const TickWorld&) override {
    if (obstacle_failure) return std::unexpected(base::TextError(*obstacle_failure));
    return std::vector<ObstacleEntry>{};
  }
  const GirderStamper* girder_stamper() override { return nullptr; }
  std::span<const ActorStepWeapon> actor_step_weapons() override { return {}; }
  // Returns a reference to a member, so the services object has to outlive the tick that uses it.
  ActorStepServices& actor_step_services(TickWorld&) override { return actor_step; }
  std::expected<void, base::TextError> step_homing_constructors(SlotTable& slots,
                                                                sim::ActorTableTrailer& trailer,
                                                                TickWorld& world) override {
    ++homing_calls;
    if (homing_action) return homing_action(slots, trailer, world);
    return {};
  }
  std::expected<void, base::TextError> settle_turn(SlotTable& slots, sim::ActorTableTrailer& trailer,
                                                   TickWorld& world, const TickMovementContext&) override {
    ++settle_calls;
    // Taken at settlement, when the world holds the computer player's commands and the human ones
    // in one list, and before the action can change either number.
    seen_cpu_commands = world.cpu_command_count;
    seen_commands = world.commands.size();
    if (settle_action) return settle_action(slots, trailer, world);
    return {};
  }
};

std::size_t occupied_slots(const MatchEngine& engine) {
  std::size_t n = 0;
  for (const sim::MatchActorSlot& slot : engine.actors) n += slot.occupied() ? 1 : 0;
  return n;
}

// The slot has to be occupied, or the tick refuses the command before it gets to what the test is
// after. Slot 0 is occupied in the engines built here.
std::vector<MatchCommand> human_commands(std::size_t count, std::uint64_t slot = 0) {
  return std::vector<MatchCommand>(count, MatchCommand::make(1, slot));
}

// Changes every kind of record a phase can reach, so that a failure after it must take all of it
// back.
std::expected<void, base::TextError> scribble(SlotTable& slots, sim::ActorTableTrailer& trailer,
                                              TickWorld& world) {
  slots.edit(0).movement.x += 0x10000;
  trailer.tick_counter += 100;
  trailer.random.play.state ^= 0x1234u;
  // Each of these borrows is a temporary that ends with its statement. That is why the inventory
  // or the root HUD can be borrowed again further down: a mutable borrow that overlaps another one
  // of the same record ends the program.
  world.turn.borrow_mut()->turn.turns_started += 7;
  world.statistics.borrow_mut()->counters[0][0] += 5;
  world.inventory.borrow_mut()->inventory.ammo[1][0] = 42;
  world.inventory.borrow_mut()->cheats_shared = 0xFE;
  world.root_hud.borrow_mut()->hud.write = 3;
  world.world_configuration.borrow_mut()->selector = 99;
  // Empties the whole table, so taking this back means restoring its length as well as its
  // records.
  world.world_objects.borrow_mut()->projectile.clear();
  world.world_objects.borrow_mut()->grave[0].damage = 9;
  world.projectile_sequence.borrow_mut()->sequence += 3;
  world.registry.borrow_mut()->word = 77;
  world.sudden_death.borrow_mut()->active = 1;
  world.shared.borrow_mut()->fire.live_flames = 4;
  world.environment.borrow_mut()->water_target -= 65536;
  world.death.borrow_mut()->requested = 2;
  world.scene_tasks.borrow_mut()->next_order = 11;
  {
    // One named borrow covers both the registration and the event, and the block ends it before
    // the function goes on.
    auto journal = world.journal.borrow_mut();
    EXPECT_TRUE(
        register_physical_identity(journal->registry, PhysicalIdentity::world_object(3, 33)).has_value());
    // The scene task tree passes over promotions, so a tick that makes only the writes of this
    // function can still commit. The commit test depends on that.
    journal->task_events.push_back(promoted_body_event(PhysicalIdentity::world_object(3, 33)));
  }
  world.cpu.borrow_mut()->status = 5;
  world.cues.borrow_mut()->push_back(CueRequest{60, 8, 65536, 65536, 0});
  world.outputs.borrow_mut()->b.push_back(TickListEntry{4, {}});
  world.flags.borrow_mut()->status[2] = 7;
  // The committed tick reports this word as the settle value of its output.
  world.projectile_sequence.borrow_mut()->first_status = 1;
  world.root_hud.borrow_mut()->announcements.push_back(TurnAnnouncement{1, {}});
  world.receipts.borrow_mut()->marks[1] = 12;
  // The turn cycle's records and the per-actor words beside the slots.
  world.actor_blast_words.borrow_mut()->at(4).knocked = 1;
  world.idle_fidget.borrow_mut()->countdown[3] = 250;
  {
    auto settlement = world.settlement.borrow_mut();
    settlement->weapon_fired = true;
    settlement->team_totals[2] = 300;
    settlement->weapon_armed[5] = 1;
  }
  {
    auto cycle = world.turn_cycle.borrow_mut();
    cycle->kill_counts[5] = 2;
    cycle->camera_focus = CameraFocus{1, 2, 1, 2};
    cycle->controller = std::pair{10, 20};
    cycle->delay_announcements.push_back(DelayAnnouncement{1, 0b10, 7});
  }
  world.team_bars.borrow_mut()->slide_target = kTeamBarsShown;
  world.announcements.borrow_mut()->tail = 1;
  world.ambient_loop.borrow_mut()->gain = 3276;
  world.timed_drops.borrow_mut()->pending = 2;
  world.controller_countdown.borrow_mut()->seconds = 4;
  world.weapon_attacks.borrow_mut()->push_back(WeaponAttackRecord{2, {3, 4}, 5, 1});
  // The crate record: a creature drawn from the match's bag.
  static_cast<void>(world.crates.borrow_mut()->creature_bag.draw(0x100));
  return {};
}

// The quiet path: no commands, and services that do nothing but count. It also shows that requests
// made between ticks, a cheat word and a sudden death, are used up by the next tick that commits.
TEST(EngineTick, EmptyCommandListStepsEveryActorAndSettlesTheTurn) {
  auto engine = test_engine(2, 3);
  ASSERT_TRUE(request_cheat_word(*engine, 1).has_value());
  engine->pending_sudden_death = 1;
  const std::uint64_t tick_before = engine->trailer.tick_counter;
  ScriptedServices services;

  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  // Two teams of three give 6 for both counts. Vacant slots are not counted.
  EXPECT_EQ(output->summary.entries_advanced, occupied_slots(*engine));
  EXPECT_EQ(output->summary.actors_stepped, occupied_slots(*engine));
  EXPECT_EQ(output->summary.previous_tick, tick_before);
  EXPECT_EQ(engine->trailer.tick_counter, tick_before + 1);
  EXPECT_EQ(services.cpu_calls, 1);
  EXPECT_EQ(services.homing_calls, 1);
  EXPECT_EQ(services.settle_calls, 1);
  EXPECT_EQ(engine->cheats_pending, 0);
  EXPECT_EQ(engine->pending_sudden_death, 0);
  // Word 1 shows as bit 1 of the shared byte: 1 << 1 = 0x02.
  EXPECT_EQ(engine->cheats_shared & 0x02, 0x02);  // word 1 took effect
  // The round time counts as used up from now on.
  EXPECT_EQ(engine->sudden_death.round_ms, 0u);
  EXPECT_EQ(engine->sudden_death.transition_delay, 1);
  EXPECT_EQ(output->terrain_rebuilt, 0);
  // The revision moves only when a tick rebuilds the terrain, and no phase asked for that.
  EXPECT_EQ(engine->terrain_revision, 0u);
}

// The computer player's step sees the working table read-only: the owner's committed position and
// the generator word it drew are applied by the tick right after it, and committed with the tick.
TEST(EngineTick, ComputerPlayerCommitMovesTheOwner) {
  auto engine = test_engine(2, 3);
  engine->turn.owner_present = 1;
  // Team and member both count from 1, so team 1 and member 2 name slot 0 * 8 + 1 = 1.
  engine->turn.owner_team = 1;
  engine->turn.owner_member = 2;
  ScriptedServices services;
  services.cpu_action = [](TickWorld& world) -> std::expected<void, base::TextError> {
    auto cpu = world.cpu.borrow_mut();
    cpu->commit = 1;
    // Positions carry 16 fraction bits, so this is 700.0. The phase gets the slot table as const
    // and can move the owner only through these commit fields.
    cpu->commit_x = 700 << 16;
    cpu->commit_y = 100 << 16;
    return {};
  };
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(engine->actors[1].movement.x, 700 << 16);
  EXPECT_EQ(engine->actors[1].movement.y, 100 << 16);
  // The position must reach the owner's slot and not simply the first one in the table.
  EXPECT_NE(engine->actors[0].movement.x, 700 << 16);
}

// Two limits of 32 apply, each with its own error: one to the human commands alone, one to both
// lists together. 29 + 3 = 32 still fits, 30 + 3 = 33 does not, and 32 human commands leave no
// room for a single one of the computer player's.
TEST(EngineTick, CommandQueueLimits) {
  struct Case {
    std::size_t human;
    std::size_t cpu;
    std::optional<std::string_view> error;
  };
  const Case cases[] = {
      {33, 0, kCommandQueueFull}, {32, 1, kCombinedQueueFull}, {29, 3, std::nullopt},
      {32, 0, std::nullopt},      {30, 3, kCombinedQueueFull},
  };
  for (const Case& c : cases) {
    auto engine = test_engine();
    ScriptedServices services;
    // These go to slot 8 and the human ones to slot 0. Both are occupied, so a refusal can only
    // come from the counts.
    services.cpu_commands = human_commands(c.cpu, 8);
    const auto commands = human_commands(c.human);
    const auto output = advance_match_tick(*engine, commands, 0, services);
    if (c.error) {
      ASSERT_FALSE(output.has_value()) << c.human << " + " << c.cpu;
      EXPECT_EQ(output.error().message(), *c.error);
    } else {
      ASSERT_TRUE(output.has_value()) << output.error().message();
      EXPECT_EQ(services.seen_commands, c.human + c.cpu);
      EXPECT_EQ(services.seen_cpu_commands, c.cpu);
    }
    // 33 commands fail before the computer player runs.
    if (c.human > kTickCommandLimit) {
      EXPECT_EQ(services.cpu_calls, 0);
    }
  }
}

TEST(EngineTick, ComputerCommandsComeFirst) {
  auto engine = test_engine();
  ScriptedServices services;
  services.cpu_commands = {MatchCommand::make(kCpuTargetCommand, 8)};
  std::vector<MatchCommand> seen;
  services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                               TickWorld& world) -> std::expected<void, base::TextError> {
    // Copied out, because the world is the tick's working storage and the comparison happens after
    // the tick has returned.
    seen.assign(world.commands.begin(), world.commands.end());
    return {};
  };
  // Both human commands are alike and name slot 1, while the computer player's names slot 8. The
  // order shows in the kind at the front and the slot at the end.
  const auto commands = human_commands(2, 1);
  ASSERT_TRUE(advance_match_tick(*engine, commands, 0, services).has_value());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind(), kCpuTargetCommand);  // kind 3 is the computer player's to give
  EXPECT_EQ(seen[1], commands[0]);
  EXPECT_EQ(seen[2].slot(), 1u);
}

// Commands from outside are checked before the computer player's step, so a refused one costs
// nothing. The cases also fix the order of the checks: slot 7 is vacant, yet with team 1 played by
// the computer the error names the team, so the team is looked at before the slot. Slot 9 belongs
// to team 2 and passes. Slots from 48 up, the largest 64-bit value included, get the same error as
// a vacant one.
TEST(EngineTick, CommandValidation) {
  struct Case {
    MatchCommand command;
    bool computer_team_one;
    std::optional<std::string_view> error;
  };
  // Two teams of three: slots 0..2 and 8..10 are occupied.
  const Case cases[] = {
      {MatchCommand::make(3, 0), false, kCpuTargetOrigin},
      {MatchCommand::make(1, 7), true, kComputerTeamCommand},
      {MatchCommand::make(1, 1), true, kComputerTeamCommand},
      {MatchCommand::make(1, 9), true, std::nullopt},
      {MatchCommand::make(1, 1), false, std::nullopt},
      {MatchCommand::make(1, 7), false, kUnavailableTumbet},
      {MatchCommand::make(1, 48), false, kUnavailableTumbet},
      {MatchCommand::make(1, std::numeric_limits<std::uint64_t>::max()), false, kUnavailableTumbet},
  };
  for (const Case& c : cases) {
    auto engine = test_engine(2, 3);
    if (c.computer_team_one) {
      auto cpu = std::make_shared<configuration::CpuSettings>();
      // Index 0 is team 1, which owns slots 0 to 7.
      cpu->teams[0].is_computer = 1;
      engine->configuration.cpu = cpu;
    }
    ScriptedServices services;
    const auto before = engine_digest(*engine);
    const auto output = advance_match_tick(*engine, std::span(&c.command, 1), 0, services);
    if (c.error) {
      ASSERT_FALSE(output.has_value()) << c.command.slot();
      EXPECT_EQ(output.error().message(), *c.error);
      // No phase may have run, and the digest below shows that the refusal also left the engine
      // alone.
      EXPECT_EQ(services.cpu_calls, 0);
      EXPECT_EQ(engine_digest(*engine), before);
    } else {
      EXPECT_TRUE(output.has_value()) << output.error().message();
    }
  }
}

TEST(EngineTick, FallLimitOfGravity) {
  struct Case {
    std::int32_t gravity;
    // Holds either the limit or the error text that is expected, so one table covers both
    // outcomes. A limit of 0, as strong gravity gives, is a valid result and not an error.
    std::expected<std::int32_t, std::string> limit;
  };
  const Case cases[] = {
      {0x10000, 21},
      {0x80000, 0},
      {0x7FFFFFFF, 0},
      {0, std::unexpected(std::string(kZeroGravity))},
      {std::numeric_limits<std::int32_t>::min(), std::unexpected(std::string(kMinimumGravity))},
      {-5, std::unexpected(
               std::string("constructor198 force-5 requires signed velocity/lookahead overflow before its "
                           "threshold; that wrapped control domain is unavailable"))},
  };
  for (const Case& c : cases) {
    const auto limit = tick_fall_limit(c.gravity);
    if (c.limit) {
      ASSERT_TRUE(limit.has_value()) << c.gravity;
      EXPECT_EQ(*limit, *c.limit);
    } else {
      ASSERT_FALSE(limit.has_value()) << c.gravity;
      // Zero gravity and the smallest 32-bit value have messages of their own; a small negative
      // gravity gives a third one. Comparing the text keeps the three apart.
      EXPECT_EQ(limit.error().message(), c.limit.error());
    }
  }
}

// Before the phases run, the tick gives occupied slots without a fall limit one that follows from
// the gravity, and marks the tumbet whose turn it is. The slots are prepared to show both rules:
// slot 10 comes with a limit, slot 0 with an old mark, and slot 9 is the current one.
TEST(EngineTick, FallLimitsAndCurrentTumbetMarks) {
  auto engine = test_engine(2, 3);
  // One exempt weapon and one ordinary one: a single weapon that is not exempt is enough for the
  // limits to be set.
  engine->configuration.weapons.assign(2, configuration::ConfiguredWeapon{});
  engine->configuration.weapons[0].id = kFallLimitExemptWeapon;
  engine->configuration.weapons[1].id = 1;
  // Gravity 1.0 in 16 fraction bits, for which the table above gives the limit 21.
  engine->trailer.entry_context.force_y = 0x10000;
  engine->turn.owner_present = 1;
  engine->turn.phase = sim::TurnPhase::Active;
  engine->turn.owner_team = 2;
  engine->turn.owner_member = 2;  // slot 9
  // A limit that is already present is kept, so this slot must still read 5 afterwards while the
  // others read 21.
  engine->actors.edit(10).context.second_context_present = 1;
  engine->actors.edit(10).context.second_context_value = 5;
  // A mark left from before. The tick has to clear it, as only the current tumbet may carry one.
  engine->actors.edit(0).context.context_tail_word = 1;
  ScriptedServices services;
  std::uint8_t fall_flag = 0;
  services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                               TickWorld& world) -> std::expected<void, base::TextError> {
    // The flags belong to the tick's world, so the value is taken out while a phase runs.
    fall_flag = world.flags.borrow()->fall_limit;
    return {};
  };
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_EQ(fall_flag, 1);
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& slot = engine->actors[n];
    if (!slot.occupied()) continue;
    EXPECT_EQ(slot.context.second_context_present, 1u) << n;
    EXPECT_EQ(slot.context.second_context_value, n == 10 ? 5u : 21u) << n;  // a present limit stays
    EXPECT_EQ(slot.context.context_tail_word, n == 9 ? 1u : 0u) << n;
  }
}

// The mark depends on the phase of the turn: Active, in the test above, and Retreat set it,
// TurnOver does not. Team 1 and member 3 name slot 2.
TEST(EngineTick, RetreatMarksTheCurrentTumbetButTurnOverDoesNot) {
  for (const sim::TurnPhase phase : {sim::TurnPhase::Retreat, sim::TurnPhase::TurnOver}) {
    auto engine = test_engine(2, 3);
    engine->turn.owner_present = 1;
    engine->turn.phase = phase;
    engine->turn.owner_team = 1;
    engine->turn.owner_member = 3;
    ScriptedServices services;
    ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
    EXPECT_EQ(engine->actors[2].context.context_tail_word, phase == sim::TurnPhase::Retreat ? 1u : 0u);
  }
}

// Limits and marks are independent of each other. With nothing but exempt weapons the limit is not
// worked out at all, so the zero gravity that fails the next test does no harm here, and the
// current tumbet is still marked.
TEST(EngineTick, OnlyExemptWeaponsSetNoFallLimitsButStillMark) {
  auto engine = test_engine(2, 3);
  engine->configuration.weapons.assign(3, configuration::ConfiguredWeapon{});
  for (auto& weapon : engine->configuration.weapons) weapon.id = kFallLimitExemptWeapon;
  engine->trailer.entry_context.force_y = 0;  // would fail the tick if the limit were computed
  engine->turn.owner_present = 1;
  engine->turn.phase = sim::TurnPhase::Active;
  engine->turn.owner_team = 1;
  engine->turn.owner_member = 1;
  ScriptedServices services;
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_EQ(engine->actors[0].context.second_context_present, 0u);
  EXPECT_EQ(engine->actors[0].context.context_tail_word, 1u);
}

TEST(EngineTick, ZeroGravityFailsAndChangesNothing) {
  auto engine = test_engine(2, 3);
  engine->trailer.entry_context.force_y = 0;
  engine->configuration.weapons.assign(1, configuration::ConfiguredWeapon{});
  // A weapon that is not exempt, so the limit has to be worked out and the zero gravity is
  // noticed.
  engine->configuration.weapons[0].id = 1;
  const auto before = engine_digest(*engine);
  ScriptedServices services;
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_FALSE(output.has_value());
  EXPECT_EQ(output.error().message(), kZeroGravity);
  // changed_fields names the fields whose digests differ. Comparing with an empty list makes a
  // failure say which record leaked.
  EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
}

// Runs the same tick six times and lets it fail in a different place each time. The earlier phases
// have written by then, so a late failure has more to take back than an early one. Both the error
// text and the whole engine are checked.
TEST(EngineTick, FailingPhasesLeaveTheEngineUnchanged) {
  enum class Fail { Settle, Obstacles, ComputerPlayer, ActorStep, CrateVisit, TaskTree };
  for (const Fail fail : {Fail::Settle, Fail::Obstacles, Fail::ComputerPlayer, Fail::ActorStep,
                          Fail::CrateVisit, Fail::TaskTree}) {
    auto engine = test_engine(3, 2);
    ASSERT_TRUE(request_cheat_word(*engine, 5).has_value());
    ASSERT_TRUE(request_sudden_death(*engine).has_value());
    // A committing tick lowers this count by one, so it would be 3 if the registry block of a
    // failed tick reached the engine.
    engine->registry.pending278 = 4;
    const auto before = engine_digest(*engine);
    ScriptedServices services;
    services.cpu_action = [&](TickWorld& world) -> std::expected<void, base::TextError> {
      // Written before the failure is decided, so each failure from this phase on has at least one
      // change to the computer player's state to take back.
      world.cpu.borrow_mut()->input = 9;
      if (fail == Fail::ComputerPlayer) return std::unexpected(base::TextError("cpu failed"));
      return {};
    };
    if (fail == Fail::Obstacles) services.obstacle_failure = "obstacles failed";
    if (fail == Fail::ActorStep) services.actor_step.entry_failure = true;
    if (fail == Fail::CrateVisit) services.actor_step.crate_failure = "the crate visit failed";
    // Reached only when nothing has failed before settlement, which leaves the settlement and the
    // task tree cases. Both scribble first, so the failure comes after writes to records of many
    // kinds.
    services.settle_action = [&](SlotTable& slots, sim::ActorTableTrailer& trailer,
                                 TickWorld& world) -> std::expected<void, base::TextError> {
      ZK_TRY(scribble(slots, trailer, world));
      if (fail == Fail::TaskTree) {
        // A constructed body without a parent: the scene task tree refuses it after settlement.
        world.journal.borrow_mut()->task_events.push_back(TaskEvent{});
        return {};
      }
      return std::unexpected(base::TextError("settlement failed"));
    };
    // Three teams of two occupy slots 0, 1, 8, 9, 16 and 17, so a command for slot 1 is valid and
    // does not get in the way of the failure under test.
    const auto output = advance_match_tick(*engine, human_commands(1, 1), 7, services);
    ASSERT_FALSE(output.has_value());
    switch (fail) {
      case Fail::Settle:
        EXPECT_EQ(output.error().message(), "settlement failed");
        break;
      case Fail::Obstacles:
        EXPECT_EQ(output.error().message(), "obstacles failed");
        break;
      case Fail::ComputerPlayer:
        EXPECT_EQ(output.error().message(), "cpu failed");
        break;
      case Fail::ActorStep:
        // No stored text: the error's own display text.
        EXPECT_EQ(output.error().message(), movement_error_to_string(MovementSessionError::actor_slot(
                                                0, sim::PreparedMovementError{})));
        break;
      case Fail::CrateVisit:
        // The stored text, not the visit's label.
        EXPECT_EQ(output.error().message(), "the crate visit failed");
        break;
      case Fail::TaskTree:
        EXPECT_EQ(output.error().message(), "The task constructor has no recovered parent address.");
        break;
    }
    EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
    // A request must outlive a failed tick, or it would be lost without having taken effect. Word
    // 5 is kept as bit 5, which is 32.
    EXPECT_EQ(engine->cheats_pending, 1 << 5);
    EXPECT_EQ(engine->pending_sudden_death, 1);
  }
}

// The tick works on the engine's own inventory and graves, with copies to put back. Whichever phase
// fails after they were written (the computer player, settlement, or the scene task tree after a
// settlement that succeeded), the engine gets them back byte for byte; a committing tick keeps every
// write.
TEST(EngineTick, FailingTickPutsTheInventoryAndGravesBack) {
  enum class Fail { None, ComputerPlayer, Settle, TaskTree };
  // Touches the first and the last grave. The damage adds up over several calls while the position
  // keeps the last seed: after 11 and 23 the damage has grown by 34 and x is 23 << 16.
  const auto write_graves = [](GraveTable& graves, std::uint32_t seed) {
    graves[0].damage += static_cast<std::int32_t>(seed);
    graves[kGraveRecords - 1].body.x = static_cast<std::int32_t>(seed) << 16;
  };
  // Writes to many members of the inventory, some at high indices. The fields changed with += show
  // how often the function ran, the others which seed came last, so a lost write and a write in
  // the wrong order both show.
  const auto write = [](EngineInventory& inventory, std::uint32_t seed) {
    inventory.tools[3].countdown = seed;
    inventory.holders[5].second = -static_cast<std::int32_t>(seed);
    inventory.rope[7][19] = static_cast<std::uint8_t>(seed);
    inventory.ammo[48][5] = static_cast<std::int32_t>(seed);
    inventory.delay[0][0] += 1;
    inventory.team_turns[2] += seed;
    inventory.active_tumbet[1] = 3;
    inventory.actor_controls[9].selected_weapon = seed;
    inventory.activated[9] = ActivityStamp{1, seed};
    inventory.slot_words[sim::kActorSlots - 1].tool_counter = seed;
  };
  for (const Fail fail : {Fail::None, Fail::ComputerPlayer, Fail::Settle, Fail::TaskTree}) {
    SCOPED_TRACE(static_cast<int>(fail));
    auto engine = test_engine(3, 2);
    // Gives the field a value before the tick that the writes replace. A failing tick has to bring
    // back -1 and not merely zero.
    engine->inventory.ammo[48][5] = -1;
    const auto before = engine_digest(*engine);
    const EngineInventory inventory_before = engine->inventory;
    const GraveTable graves_before = engine->grave;
    EngineInventory expected = engine->inventory;
    // The same writes in the order of the phases, 11 for the computer player and 23 for
    // settlement, made on plain copies. A committing tick must end with exactly these records.
    write(expected, 11);
    write(expected, 23);
    GraveTable expected_graves = engine->grave;
    write_graves(expected_graves, 11);
    write_graves(expected_graves, 23);
    ScriptedServices services;
    services.cpu_action = [&](TickWorld& world) -> std::expected<void, base::TextError> {
      write(world.inventory.borrow_mut()->inventory, 11);
      write_graves(world.world_objects.borrow_mut()->grave, 11);
      if (fail == Fail::ComputerPlayer) return std::unexpected(base::TextError("cpu failed"));
      return {};
    };
    services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                                 TickWorld& world) -> std::expected<void, base::TextError> {
      write(world.inventory.borrow_mut()->inventory, 23);
      write_graves(world.world_objects.borrow_mut()->grave, 23);
      // Here settlement itself succeeds and the tree refuses the record later, so the records must
      // be put back even after the last scripted phase.
      if (fail == Fail::TaskTree) world.journal.borrow_mut()->task_events.push_back(TaskEvent{});
      if (fail == Fail::Settle) return std::unexpected(base::TextError("settlement failed"));
      return {};
    };
    const auto output = advance_match_tick(*engine, {}, 0, services);
    ASSERT_EQ(output.has_value(), fail == Fail::None);
    if (fail == Fail::None) {
      EXPECT_TRUE(engine->inventory == expected);
      EXPECT_TRUE(engine->grave == expected_graves);
    } else {
      EXPECT_TRUE(engine->inventory == inventory_before);
      EXPECT_TRUE(engine->grave == graves_before);
      EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
    }
  }
}

// The copies a tick puts back are kept from tick to tick. Whatever changed the inventory and the
// graves since an earlier tick took its copy (the tick itself, a writer outside any tick, or another
// engine ticking on the same thread), a failing tick puts back the records as it found them.
TEST(EngineTick, FailingTickPutsBackTheRecordsAsItFoundThemWhateverChangedThemBefore) {
  enum class Before { CommittedWrites, OutsideWrites, OtherEngine, FailedTick };
  ScriptedServices writing;
  writing.settle_action = [](SlotTable&, sim::ActorTableTrailer&,
                             TickWorld& world) -> std::expected<void, base::TextError> {
    // Adds instead of setting, so each committed tick leaves a trace: 3 more here and 5 more in
    // the grave. The end of the test uses these steps to show where the next tick started from.
    world.inventory.borrow_mut()->inventory.ammo[2][1] += 3;
    world.world_objects.borrow_mut()->grave[4].damage += 5;
    return {};
  };
  ScriptedServices failing;
  failing.settle_action = [](SlotTable& slots, sim::ActorTableTrailer& trailer,
                             TickWorld& world) -> std::expected<void, base::TextError> {
    ZK_TRY(scribble(slots, trailer, world));
    // Fields that the scribble does not touch, so that the write reaches another part of the
    // inventory and the last grave.
    world.inventory.borrow_mut()->inventory.team_turns[1] += 9;
    world.world_objects.borrow_mut()->grave[kGraveRecords - 1].body.y = 0x70000;
    return std::unexpected(base::TextError("settlement failed"));
  };
  // Each round first lets a tick take its copies, then changes the records in one particular way,
  // and only then runs the failing tick. Copies that were not brought up to date after that change
  // would put back old values.
  for (const Before before :
       {Before::CommittedWrites, Before::OutsideWrites, Before::OtherEngine, Before::FailedTick}) {
    SCOPED_TRACE(static_cast<int>(before));
    auto engine = test_engine(3, 2);
    auto other = test_engine(2, 2);
    // A first tick takes (or refreshes) the thread's copies from this engine.
    ASSERT_TRUE(advance_match_tick(*engine, {}, 0, writing).has_value());
    switch (before) {
      case Before::CommittedWrites:
        ASSERT_TRUE(advance_match_tick(*engine, {}, 0, writing).has_value());
        break;
      case Before::OutsideWrites:
        engine->inventory.ammo[7][2] = 17;
        engine->inventory.rope[3][4] = 9;
        engine->grave[1].body.x = 0x30000;
        break;
      case Before::OtherEngine:
        // Differs from the engine under test, so a copy taken from the other engine cannot pass
        // for this one's when it is put back.
        other->inventory.ammo[0][0] = 99;
        ASSERT_TRUE(advance_match_tick(*other, {}, 0, writing).has_value());
        break;
      case Before::FailedTick:
        ASSERT_FALSE(advance_match_tick(*engine, {}, 0, failing).has_value());
        break;
    }
    // Taken after the change and right before the failing tick: these are the records as that tick
    // finds them, which is what it must put back.
    const auto digest = engine_digest(*engine);
    const EngineInventory inventory = engine->inventory;
    const GraveTable graves = engine->grave;
    ASSERT_FALSE(advance_match_tick(*engine, {}, 0, failing).has_value());
    // Compares raw bytes, so a difference that the types' own comparison does not look at counts
    // too.
    EXPECT_EQ(std::memcmp(&engine->inventory, &inventory, sizeof(EngineInventory)), 0);
    EXPECT_EQ(std::memcmp(&engine->grave, &graves, sizeof(GraveTable)), 0);
    EXPECT_EQ(match_testkit::changed_fields(digest, engine_digest(*engine)), std::vector<std::string>{});
    // The failed tick changed nothing that the next tick could see.
    ASSERT_TRUE(advance_match_tick(*engine, {}, 0, writing).has_value());
    // Starts from the value saved before the failed tick. Had the records been put back wrongly,
    // the sum would be off although the tick itself succeeds.
    EXPECT_EQ(engine->inventory.ammo[2][1], inventory.ammo[2][1] + 3);
    EXPECT_EQ(engine->grave[4].damage, graves[4].damage + 5);
  }
}

// The thread keeps the storage of the tick world and the copies of the inventory and the graves
// from tick to tick. A tick that runs while another one of the thread holds them (here: inside the
// other's computer player phase) builds a world and copies of its own, and neither tick disturbs
// the other: the inner one fails and leaves its engine as it was, the outer one commits its writes.
TEST(EngineTick, ATickInsideAnotherTickWorksOnItsOwnWorldAndCopies) {
  auto outer = test_engine(3, 2);
  auto inner = test_engine(2, 2);
  const auto inner_before = engine_digest(*inner);
  ScriptedServices failing;
  failing.settle_action = [](SlotTable& slots, sim::ActorTableTrailer& trailer,
                             TickWorld& world) -> std::expected<void, base::TextError> {
    ZK_TRY(scribble(slots, trailer, world));
    return std::unexpected(base::TextError("inner settlement failed"));
  };
  ScriptedServices services;
  // The serial tells one tick world from another. Both start at 0, so the check for a value other
  // than 0 also shows that the inner phase really ran.
  std::uint64_t outer_serial = 0;
  std::uint64_t inner_serial = 0;
  failing.cpu_action = [&](TickWorld& world) -> std::expected<void, base::TextError> {
    inner_serial = world.serial;
    return {};
  };
  services.cpu_action = [&](TickWorld& world) -> std::expected<void, base::TextError> {
    outer_serial = world.serial;
    // The borrows end with their statements, so none of the three records is borrowed while the
    // inner tick runs.
    world.statistics.borrow_mut()->counters[0][1] = 21;
    world.inventory.borrow_mut()->inventory.ammo[3][1] = 8;
    world.world_objects.borrow_mut()->grave[2].damage = 6;
    // Starts a whole tick of the second engine while the first one is still in its first phase and
    // its writes are not committed.
    const auto nested = advance_match_tick(*inner, {}, 0, failing);
    EXPECT_FALSE(nested.has_value());
    // Read again after the inner tick has failed and put its own records back. If both ticks
    // shared their storage, the three values written above could be gone.
    EXPECT_EQ(world.statistics.borrow()->counters[0][1], 21);
    EXPECT_EQ(world.inventory.borrow()->inventory.ammo[3][1], 8);
    EXPECT_EQ(world.world_objects.borrow()->grave[2].damage, 6);
    return {};
  };
  ASSERT_TRUE(advance_match_tick(*outer, {}, 0, services).has_value());
  EXPECT_NE(inner_serial, 0u);
  EXPECT_NE(inner_serial, outer_serial);
  EXPECT_EQ(match_testkit::changed_fields(inner_before, engine_digest(*inner)), std::vector<std::string>{});
  EXPECT_EQ(outer->statistics.counters[0][1], 21);
  EXPECT_EQ(outer->inventory.ammo[3][1], 8);
  EXPECT_EQ(outer->grave[2].damage, 6);

  // The storage is free again: the next ticks get worlds of their own, and a failing one still puts
  // its engine back.
  const auto outer_after = engine_digest(*outer);
  // Uses the failing services on the outer engine this time. Their computer player action stores
  // the new world's serial in inner_serial, so the next line compares this tick with the first
  // outer one.
  ASSERT_FALSE(advance_match_tick(*outer, {}, 0, failing).has_value());
  EXPECT_NE(inner_serial, outer_serial);
  EXPECT_EQ(match_testkit::changed_fields(outer_after, engine_digest(*outer)), std::vector<std::string>{});
  ScriptedServices quiet;
  ASSERT_TRUE(advance_match_tick(*inner, {}, 0, quiet).has_value());
}

// A tick world built without an engine works on an inventory and vacant graves of its own.
TEST(EngineTick, ATickWorldWithoutAnEngineHoldsItsOwnInventoryAndGraves) {
  auto a = std::make_unique<TickWorld>();
  auto b = std::make_unique<TickWorld>();
  EXPECT_TRUE(a->world_objects.borrow()->grave == vacant_grave_table());
  // Only the first world is written. If both worlds fell back on the same storage, the second
  // would show the 5 as well.
  a->inventory.borrow_mut()->inventory.ammo[0][0] = 5;
  a->world_objects.borrow_mut()->grave[0].damage = 5;
  EXPECT_EQ(b->inventory.borrow()->inventory.ammo[0][0], 0);
  EXPECT_TRUE(a->inventory.borrow()->inventory != b->inventory.borrow()->inventory);
  EXPECT_TRUE(b->world_objects.borrow()->grave == vacant_grave_table());
}

// A tumbet that the actor step moves gains its crate collect flag with the tick, and only when the
// whole tick succeeds.
TEST(EngineTick, MovedTumbetGainsItsCollectFlagWithTheTick) {
  for (const bool fails : {false, true}) {
    auto engine = test_engine(2, 2);
    ASSERT_TRUE(engine->actors[1].occupied());
    // The flag must be clear at the start, or its value after the tick would say nothing about the
    // move.
    ASSERT_EQ(engine->crates.collect_flag[1], 0) << fails;
    const auto before = engine_digest(*engine);
    ScriptedServices services;
    // Makes the actor step move the tumbet in slot 1. The expected array below has just that one
    // flag set, so a flag for an actor that stood still fails the comparison as well.
    services.actor_step.entry_moves = 1;
    if (fails) {
      services.settle_action = [](SlotTable&, sim::ActorTableTrailer&,
                                  TickWorld&) -> std::expected<void, base::TextError> {
        return std::unexpected(base::TextError("settlement failed"));
      };
    }
    const auto output = advance_match_tick(*engine, {}, 0, services);
    ASSERT_EQ(output.has_value(), !fails);
    std::array<std::uint8_t, sim::kActorSlots> expected{};
    if (!fails) expected[1] = 1;
    EXPECT_EQ(engine->crates.collect_flag, expected) << fails;
    if (fails) {
      EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
    }
  }
}

// The undo of the world-object table copies only the records the tick reaches for change; a failing
// tick must still get back every record byte for byte, the vacant ones with leftover bytes and the
// never-used ones included, and the table's length, whatever the shape of the table.
TEST(EngineTick, FailingTickRestoresTheWorldObjectTable) {
  struct Case {
    const char* name;
    // Brings the table into the form the case is about before the tick starts, so the tick meets
    // it as the state to restore.
    std::function<void(ProjectileTable&)> shape;  // the table before the tick
  };
  // Position and order come from the index, so no two live records are equal: index 7 gets x = 7
  // << 16 and order 8. A record restored into the wrong place would show.
  const auto live = [](ProjectileTable& table, std::size_t index) {
    table[index] = ProjectileRecord{};
    table[index].body.x = static_cast<std::int32_t>(index) << 16;
    table[index].order = index + 1;
  };
  // The record stays vacant but no longer equals one that was never used. The undo must not take
  // it for an untouched one, or these bytes would be lost.
  const auto leftover = [](ProjectileTable& table, std::size_t index) {
    table[index].body.vx = 0x2345;
    table[index].mine.fuse_ms = 77;
  };
  const Case cases[] = {
      {"never used", [](ProjectileTable&) {}},
      {"live and leftover records below never-used ones",
       [&](ProjectileTable& table) {
         live(table, 0);
         leftover(table, 1);
         live(table, 7);
       }},
      {"a leftover record last", [&](ProjectileTable& table) { leftover(table, table.size() - 1); }},
      // Used records among long runs of never-used ones.
      {"a leftover record first in the last 32",
       [&](ProjectileTable& table) { leftover(table, table.size() - 32); }},
      {"a live record just below the last 32",
       [&](ProjectileTable& table) { live(table, table.size() - 33); }},
      {"grown past the first records",
       [&](ProjectileTable& table) {
         // New records are copies of the first one, which nobody has used, so the table grows by
         // 20 never-used records before a live one is put among them.
         table.resize(kInitialProjectileRecords + 20, table.front());
         live(table, kInitialProjectileRecords + 3);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = test_engine(2, 2);
    c.shape(engine->projectile);
    const std::size_t length = engine->projectile.size();
    const auto before = engine_digest(*engine);
    ScriptedServices services;
    services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                                 TickWorld& world) -> std::expected<void, base::TextError> {
      // The reference to the table is valid only while this borrow lives, so the borrow is named
      // and lasts to the end of the action.
      auto objects = world.world_objects.borrow_mut();
      ProjectileTable& table = objects->projectile;
      // A never-used record taken and vacated again, with its leftovers; a live record changed; the
      // last record written; records appended; records dropped and written through an iterator.
      table[length / 2].body.y = 99;
      table[0].body.vy = -5;
      table.back().crate_state = 3;
      // Growing the table may move its storage. The undo can therefore rely on positions in the
      // table but not on addresses of records.
      table.resize(length + 40, ProjectileRecord{});
      // Every record behind the erased one moves down by one place, so undoing single writes in
      // place is not enough. With the 40 records added above, the table is 39 longer than before.
      table.erase(table.cbegin() + 3);
      // Writes to every record that is left, the ones at shifted places and the appended ones
      // included.
      for (ProjectileRecord& record : table) record.order += 1;
      return std::unexpected(base::TextError("settlement failed"));
    };
    ASSERT_FALSE(advance_match_tick(*engine, {}, 0, services).has_value());
    EXPECT_EQ(engine->projectile.size(), length);
    EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
  }
}

// The tick works on the engine's own common registry under a mark. Registrations, removals and
// promotions, some of them inside journal marks that are kept or rolled back, must vanish with a
// failing tick (the registry handed back equal to the one before, with no mark left open) and stay
// with a committing one, exactly as the same changes made to a copy of the registry.
TEST(EngineTick, RegistryChangesFollowTheTick) {
  // Makes the same net change in two ways. With a journal it goes through an inner mark that is
  // kept and one that is rolled back; without one it makes only the changes that should remain. In
  // both, the first identity is gone again, the second is registered and promoted, and the third
  // is absent.
  const auto change = [](CommonRegistry& registry, RequestJournal* journal) {
    const PhysicalIdentity a = PhysicalIdentity::world_object(3, 33);
    const PhysicalIdentity b = PhysicalIdentity::world_object(4, 44);
    const PhysicalIdentity c = PhysicalIdentity::world_object(5, 55);
    ASSERT_TRUE(register_physical_identity(registry, a).has_value());
    const auto entry = register_physical_identity(registry, b);
    ASSERT_TRUE(entry.has_value());
    promote_physical_identity(registry, *entry);
    if (journal != nullptr) {
      // A kept inner mark, then one taken back.
      RequestJournal::Mark kept = journal->mark();
      ASSERT_TRUE(unregister_physical_identity(registry, a).has_value());
      // Keeping the mark leaves the removal in place, but it is still part of the tick and has to
      // vanish if the tick fails.
      journal->keep(kept);
      RequestJournal::Mark dropped = journal->mark();
      ASSERT_TRUE(register_physical_identity(registry, c).has_value());
      ASSERT_TRUE(unregister_physical_identity(registry, b).has_value());
      // Takes back the registration of the third identity and the removal of the second, which
      // must return in its promoted state to equal the plain copy.
      journal->rollback(std::move(dropped));
    } else {
      ASSERT_TRUE(unregister_physical_identity(registry, a).has_value());
    }
  };
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "failing" : "committing");
    auto engine = test_engine(2, 2);
    const auto before = engine_digest(*engine);
    CommonRegistry expected = engine->common_registry;
    // For the failing tick the expected registry stays the untouched copy.
    if (!fails) change(expected, nullptr);
    ScriptedServices services;
    services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                                 TickWorld& world) -> std::expected<void, base::TextError> {
      {
        auto journal = world.journal.borrow_mut();
        change(journal->registry, &*journal);
      }
      if (fails) return std::unexpected(base::TextError("settlement failed"));
      return {};
    };
    const auto output = advance_match_tick(*engine, {}, 0, services);
    ASSERT_EQ(output.has_value(), !fails);
    EXPECT_TRUE(engine->common_registry == expected);
    // The registry is the engine's own and goes straight on to the next tick, so neither an open
    // mark nor a logged change may stay behind.
    EXPECT_FALSE(engine->common_registry.marked());
    EXPECT_EQ(engine->common_registry.logged_changes(), 0u);
    if (fails) {
      EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
    }
  }
}

// Compares an engine that went through a failed tick with one that did not. After the same
// following tick both must have the same digest, so the failure left nothing behind that a later
// tick could depend on.
TEST(EngineTick, TickAfterAFailedTickSeesTheSameEngine) {
  auto failed = test_engine(2, 2);
  auto fresh = test_engine(2, 2);
  ASSERT_EQ(engine_digest(*failed), engine_digest(*fresh));
  // Both engines get the word before the failing tick. The first has to keep it pending through
  // the failure so that it takes effect in the same tick as in the second.
  for (MatchEngine* engine : {failed.get(), fresh.get()})
    ASSERT_TRUE(request_cheat_word(*engine, 4).has_value());

  ScriptedServices failing;
  failing.settle_action = [](SlotTable& slots, sim::ActorTableTrailer& trailer,
                             TickWorld& world) -> std::expected<void, base::TextError> {
    ZK_TRY(scribble(slots, trailer, world));
    return std::unexpected(base::TextError("no"));
  };
  ASSERT_FALSE(advance_match_tick(*failed, {}, 3, failing).has_value());

  ScriptedServices quiet_a;
  ScriptedServices quiet_b;
  const auto a = advance_match_tick(*failed, {}, 3, quiet_a);
  const auto b = advance_match_tick(*fresh, {}, 3, quiet_b);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(engine_digest(*failed), engine_digest(*fresh));
  EXPECT_EQ(a->summary, b->summary);
  EXPECT_EQ(a->index, b->index);
  EXPECT_EQ(failed->cheats_pending, 0);
  // Word 4 took effect on the committed slots.
  EXPECT_EQ(failed->actors[0].health.record.fall_variant, 1u);
}

// The counterpart of the failure tests: the same scribble, followed by success, must arrive in the
// engine or in the output. A new record kind that a phase can change belongs both in the scribble
// and in the checks here.
TEST(EngineTick, CommitWritesTheWorkingRecordsBack) {
  auto engine = test_engine(2, 2);
  // Sequence and turn count are saved first because the scribble adds to them, and their starting
  // values come from the builder.
  const std::uint64_t before_sequence = engine->projectile_sequence;
  ScriptedServices services;
  services.settle_action = scribble;
  const std::uint64_t turns = engine->turn.turns_started;
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(engine->turn.turns_started, turns + 7);
  EXPECT_EQ(engine->statistics.counters[0][0], 5);
  EXPECT_EQ(engine->inventory.ammo[1][0], 42);
  EXPECT_EQ(engine->cheats_shared, 0xFE);
  EXPECT_EQ(engine->root_hud.write, 3u);
  EXPECT_EQ(engine->world_configuration.selector, 99u);
  // The phase cleared the table, and the commit takes over the empty table instead of keeping the
  // old records.
  EXPECT_TRUE(engine->projectile.empty());
  EXPECT_EQ(engine->grave[0].damage, 9);
  EXPECT_EQ(engine->projectile_sequence, before_sequence + 3);
  EXPECT_EQ(engine->registry.word, 77u);
  EXPECT_EQ(engine->sudden_death.active, 1);
  EXPECT_EQ(engine->fire.live_flames, 4u);
  EXPECT_EQ(engine->death_requested, std::optional<std::uint8_t>(2));
  EXPECT_EQ(engine->environment.scene_tasks_next_order, 11u);
  EXPECT_EQ(engine->cpu.status, 5u);
  EXPECT_TRUE(
      physical_identity_rank(engine->common_registry, PhysicalIdentity::world_object(3, 33)).has_value());
  // What the phases left for the runtime.
  EXPECT_EQ(output->cues, (std::vector<CueRequest>{CueRequest{60, 8, 65536, 65536, 0}}));
  // The lists a phase adds to the working records come out under other names: outputs.b as
  // output_b, the flags' status as status_bytes and the root HUD's announcements as root_hud_list.
  EXPECT_EQ(output->output_b.size(), 1u);
  EXPECT_EQ(output->status_bytes[2], 7);
  EXPECT_EQ(output->settle, 1);  // the first status word is 1
  EXPECT_EQ(output->root_hud_list.size(), 1u);
  EXPECT_EQ(output->marks.marks[1], std::optional<std::uint64_t>(12));
  // The turn cycle's records and the per-actor words.
  EXPECT_EQ(engine->actor_blast_words[4].knocked, 1u);
  EXPECT_EQ(engine->idle_fidget.countdown[3], 250u);
  EXPECT_TRUE(engine->settlement.weapon_fired);
  EXPECT_EQ(engine->settlement.team_totals[2], 300);
  EXPECT_EQ(engine->settlement.weapon_armed[5], 1);
  EXPECT_EQ(engine->turn_cycle.kill_counts[5], 2);
  EXPECT_EQ(engine->turn_cycle.camera_focus, (std::optional<CameraFocus>(CameraFocus{1, 2, 1, 2})));
  EXPECT_EQ(engine->turn_cycle.controller, (ControllerPosition(std::pair{10, 20})));
  EXPECT_EQ(engine->team_bars.slide_target, kTeamBarsShown);
  EXPECT_EQ(engine->announcements.tail, 1u);
  EXPECT_EQ(engine->ambient_loop.gain, 3276);
  EXPECT_EQ(engine->timed_drops.pending, 2);
  EXPECT_EQ(engine->controller_countdown.seconds, 4u);
  // The tick's own lists go to the runtime; the engine keeps none of them.
  EXPECT_EQ(output->delay_announcements, (std::vector<DelayAnnouncement>{DelayAnnouncement{1, 0b10, 7}}));
  EXPECT_TRUE(engine->turn_cycle.delay_announcements.empty());
  EXPECT_EQ(output->weapon_attacks, (std::vector<WeaponAttackRecord>{WeaponAttackRecord{2, {3, 4}, 5, 1}}));
}

// A contact mark keeps an actor to one contact in the tick that set it; the next tick starts with
// every mark clear and the rest of the contact record as it was.
// The first phase of a tick sees every record that the tick takes from the engine as the engine
// holds it, with only the tick's own changes made: the contact marks and this tick's lists cleared,
// the carry byte in the receipt marks and the registry block, and the pending cheat words applied.
TEST(EngineTick, TheTickWorldStartsAsTheEngine) {
  auto engine = test_engine(2, 2);
  // From here on, fields in many records get values that differ from their start values. A record
  // the tick forgot to take from the engine would then show its default in the world.
  engine->statistics.counters[1][2] = 31;
  engine->environment.water_target = 7 << 16;
  engine->environment.envelope_triangle = 5;
  engine->root_hud.timer = 44;
  engine->world_configuration.selector = 12;
  engine->manual_selection_locked = 1;
  engine->cheats_shared = 0x21;
  engine->turn.turns_started = 6;
  engine->death_requested = 3;
  engine->death_bubble_accumulators[7] = 1 << 15;
  engine->projectile_sequence = 900;
  engine->environment.scene_tasks_next_order = 13;
  engine->shared.active_elapsed = 250;
  engine->fire.live_flames = 2;
  engine->kamikaze_started = 1;
  engine->actor_statistics.survival_seconds[4] = 8;
  engine->actor_blast_words[2].damage_total = 17;
  // Set so that the test can see it cleared. The damage total beside it has to survive.
  engine->actor_blast_words[2].contact_mark = 1;
  engine->idle_fidget.countdown[5] = 90;
  engine->settlement.team_totals[1] = 120;
  engine->turn_cycle.kill_counts[3] = 4;
  // An entry left in the engine's list. The world must start with an empty list all the same.
  engine->turn_cycle.delay_announcements.push_back(DelayAnnouncement{1, 0b1, 3});
  engine->team_bars.slide_target = kTeamBarsShown;
  engine->announcements.tail = 2;
  engine->ambient_loop.gain = 100;
  engine->timed_drops.pending = 1;
  engine->controller_countdown.seconds = 9;
  engine->cpu.status = 6;
  engine->sudden_death.round_ms = 5000;
  ASSERT_TRUE(request_cheat_word(*engine, 5).has_value());
  ASSERT_TRUE(request_sudden_death(*engine).has_value());

  // The expected records are copied before the tick, as it changes the engine. Those the tick
  // adjusts at its start get the same adjustment below.
  const Statistics statistics = engine->statistics;
  const RootHud hud = copy_caption_ring(engine->root_hud);
  const configuration::EngineConfigurationWords words = engine->world_configuration;
  const sim::TurnRecord turn = engine->turn;
  const ActorStepInventory actor_inventory = engine->actor_inventory;
  const ActorStatisticsWords actor_statistics = engine->actor_statistics;
  ActorBlastWordTable blast_words = engine->actor_blast_words;
  clear_contact_marks(blast_words);
  const IdleFidgetWords fidget = engine->idle_fidget;
  const TurnSettlementState settlement = engine->settlement;
  TurnCycleRecords cycle = engine->turn_cycle;
  cycle.delay_announcements.clear();
  cycle.command_requests.clear();
  const SceneChildBlock scene_children = engine->scene_children;
  const CrateCollectionState crates = engine->crates;
  RegistryBlock registry = engine->registry;
  // The carry byte is the third argument of the tick further down, which must arrive both here and
  // in the receipt marks.
  registry.carry = 5;
  registry.status = 0;
  // Counts down by one per tick and stops at 0, so the unsigned value does not wrap.
  if (registry.pending278 > 0) --registry.pending278;
  if (engine->configuration.match_menu_scope == 0) registry.local_match = 1;
  // Only the first word of each focus record is cleared; the others stay.
  for (auto& record : registry.focus) record[0] = 0;

  ScriptedServices services;
  // The comparisons run inside the action, so the test would pass without checking them if the
  // action were never called. The last line rules that out.
  bool seen = false;
  services.cpu_action = [&](TickWorld& world) -> std::expected<void, base::TextError> {
    seen = true;
    // Compares addresses: the world refers to the engine's own configuration and terrain and holds
    // no copies of them.
    EXPECT_EQ(world.configuration, &engine->configuration);
    EXPECT_EQ(world.terrain, &engine->terrain);
    EXPECT_EQ(world.receipts.borrow()->carry, 5);
    EXPECT_EQ(world.cpu.borrow()->status, 6u);
    EXPECT_TRUE(*world.statistics.borrow() == statistics);
    EXPECT_EQ(world.environment.borrow()->water_target, 7 << 16);
    EXPECT_EQ(world.environment.borrow()->envelope_triangle, 5);
    // Cheat word 5 raises a caption on the working copy of the root HUD.
    EXPECT_EQ(world.root_hud.borrow()->hud.timer, hud.timer);
    EXPECT_FALSE(world.root_hud.borrow()->hud == hud);
    EXPECT_TRUE(world.root_hud.borrow()->announcements.empty());
    EXPECT_TRUE(*world.world_configuration.borrow() == words);
    // The inventory and, further down, the graves are worked on in place. This is why a failing
    // tick has to put them back, where a working copy could simply be dropped.
    EXPECT_EQ(&world.inventory.borrow()->inventory, &engine->inventory);
    EXPECT_EQ(world.inventory.borrow()->manual_selection_locked, 1);
    EXPECT_TRUE(world.turn.borrow()->turn == turn);
    EXPECT_EQ(world.death.borrow()->requested, std::optional<std::uint8_t>(3));
    EXPECT_EQ(world.death.borrow()->bubble_accumulators[7], 1 << 15);
    // Whether a death has finished is decided anew in each tick, so the field starts without a
    // value while the request beside it is carried over.
    EXPECT_FALSE(world.death.borrow()->finished.has_value());
    EXPECT_EQ(&world.world_objects.borrow()->grave, &engine->grave);
    EXPECT_EQ(world.projectile_sequence.borrow()->sequence, 900u);
    EXPECT_TRUE(*world.registry.borrow() == registry);
    EXPECT_EQ(world.scene_tasks.borrow()->next_order, 13u);
    EXPECT_TRUE(world.scene_tasks.borrow()->scene_tasks == engine->environment.scene_tasks);
    // A pending sudden death starts the round clock over.
    EXPECT_EQ(world.sudden_death.borrow()->round_ms, 0u);
    EXPECT_EQ(world.sudden_death.borrow()->transition_delay, 1);
    EXPECT_EQ(world.shared.borrow()->shared.active_elapsed, 250u);
    EXPECT_EQ(world.shared.borrow()->fire.live_flames, 2u);
    EXPECT_EQ(world.shared.borrow()->kamikaze_started, 1);
    EXPECT_EQ(world.flags.borrow()->fall_limit, 1);
    EXPECT_TRUE(*world.actor_inventory.borrow() == actor_inventory);
    EXPECT_TRUE(*world.actor_statistics.borrow() == actor_statistics);
    EXPECT_TRUE(*world.actor_blast_words.borrow() == blast_words);
    EXPECT_TRUE(*world.idle_fidget.borrow() == fidget);
    EXPECT_TRUE(*world.settlement.borrow() == settlement);
    EXPECT_TRUE(*world.turn_cycle.borrow() == cycle);
    EXPECT_EQ(world.team_bars.borrow()->slide_target, kTeamBarsShown);
    EXPECT_EQ(world.announcements.borrow()->tail, 2u);
    EXPECT_EQ(world.ambient_loop.borrow()->gain, 100);
    EXPECT_EQ(world.timed_drops.borrow()->pending, 1);
    EXPECT_EQ(world.controller_countdown.borrow()->seconds, 9u);
    EXPECT_TRUE(*world.scene_children.borrow() == scene_children);
    EXPECT_TRUE(*world.crates.borrow() == crates);
    return {};
  };
  ASSERT_TRUE(advance_match_tick(*engine, {}, 5, services).has_value());
  EXPECT_TRUE(seen);
}

// The scene task tree takes the tick's task records after the phases: a tick whose records are all
// promotions (or that has none) leaves it as it was, a record for the tree changes it, and a record
// the tree refuses fails the tick and leaves the tree (and the rest of the engine) as it was, the
// promotions before it included.
TEST(EngineTick, TheSceneTaskTreeTakesTheTickRecords) {
  const PhysicalIdentity body = PhysicalIdentity::world_object(3, 33);
  struct Case {
    const char* name;
    std::vector<TaskEvent> events;
    // The two flags are separate because a tick can commit without touching the tree, as it does
    // with promotions alone.
    bool commits;
    bool changes_tree;
  };
  const std::vector<Case> cases{
      {"none", {}, true, false},
      {"promotions", {promoted_body_event(body), promoted_body_event(body)}, true, false},
      {"scene attached", {promoted_body_event(body), scene_task_event(kTaskSceneAttached, 5, 9)}, true, true},
      {"refused", {promoted_body_event(body), TaskEvent{}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = test_engine(2, 2);
    const TaskTree tree = engine->draw_tasks;
    const auto before = engine_digest(*engine);
    ScriptedServices services;
    services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                                 TickWorld& world) -> std::expected<void, base::TextError> {
      auto journal = world.journal.borrow_mut();
      // Appended behind whatever the tick itself has recorded by now, so the order within the case
      // is kept.
      journal->task_events.insert(journal->task_events.end(), c.events.begin(), c.events.end());
      return {};
    };
    const auto output = advance_match_tick(*engine, {}, 0, services);
    ASSERT_EQ(output.has_value(), c.commits);
    // The tree must equal the saved one exactly when the case says it does not change, so an
    // unexpected change fails just like a missing one.
    EXPECT_EQ(engine->draw_tasks == tree, !c.changes_tree);
    if (c.changes_tree) {
      // The event was made with 5 and 9, and both must turn up in one and the same root record of
      // the scene task kind.
      EXPECT_TRUE(std::ranges::any_of(engine->draw_tasks.root, [](const TaskRootRecord& r) {
        return r.tag == TaskRootRecord::kSceneTask && r.scene_task == 5 && r.task_value == 9;
      }));
    }
    if (!c.commits) {
      EXPECT_EQ(output.error().message(), "The task constructor has no recovered parent address.");
      EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});
    }
  }
}

// Pending cheat words work on the tick's copies of the root HUD and the configuration words, and
// the commit hands both to the engine; a later tick without pending words keeps them as they are,
// and a phase's change of the configuration words or the scene task slots still reaches the engine.
TEST(EngineTick, CheatWordsAndLaterChangesReachTheConfigurationWords) {
  auto engine = test_engine(2, 2);
  // Two words are pending in the same tick. They would be bits 2 and 3 of the shared byte, and the
  // mask 0b1100 below looks at just those two.
  ASSERT_TRUE(request_cheat_word(*engine, 2).has_value());
  ASSERT_TRUE(request_cheat_word(*engine, 3).has_value());
  const std::uint64_t before_order = engine->environment.scene_tasks_next_order;
  ScriptedServices services;
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_EQ(engine->world_configuration.selector, 8u);  // the crate selector of word 2
  EXPECT_EQ(engine->world_configuration.flag, 1u);      // the flag of word 3
  EXPECT_EQ(engine->cheats_shared & 0b1100, 0b1000);    // word 2 leaves no shared bit
  EXPECT_EQ(engine->cheats_pending, 0);
  const configuration::EngineConfigurationWords words = engine->world_configuration;

  // Nothing is pending this time. The words must come out as they went in and not fall back to
  // their values from before the cheats.
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_TRUE(engine->world_configuration == words);
  EXPECT_EQ(engine->environment.scene_tasks_next_order, before_order);

  // The services are used again, now with an action. It changes the selector but not the flag, so
  // the flag of word 3 must still be there after the commit.
  services.settle_action = [](SlotTable&, sim::ActorTableTrailer&,
                              TickWorld& world) -> std::expected<void, base::TextError> {
    world.world_configuration.borrow_mut()->selector = 3;
    world.scene_tasks.borrow_mut()->next_order += 4;
    return {};
  };
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_EQ(engine->world_configuration.selector, 3u);
  EXPECT_EQ(engine->world_configuration.flag, 1u);
  EXPECT_EQ(engine->environment.scene_tasks_next_order, before_order + 4);
}

TEST(EngineTick, ContactMarksLastOneTick) {
  auto engine = test_engine(2, 2);
  ActorBlastWords& marked = engine->actor_blast_words[1];
  marked.contact_mark = 1;
  // The neighbouring fields get values of their own, so that clearing the whole record instead of
  // the mark alone would be noticed.
  marked.repeat_contacts = 2;
  marked.damage_total = 30;
  marked.hurt_cue_tick = 7;
  marked.contact_stamp = 5;
  ScriptedServices services;
  std::vector<std::uint32_t> seen_marks;
  services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&, TickWorld& world) {
    auto words = world.actor_blast_words.borrow_mut();
    // The marks are collected before this action sets a new one, so they show the state in which
    // the tick started.
    for (const ActorBlastWords& w : *words) seen_marks.push_back(w.contact_mark);
    words->at(3).contact_mark = 1;  // a contact of this tick
    return std::expected<void, base::TextError>{};
  };
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_EQ(seen_marks, std::vector<std::uint32_t>(sim::kActorSlots, 0));
  // The values are given by position: 30, 7, 2 and 5 are the damage total, the cue tick, the
  // repeat count and the stamp set above. A field added to the struct in between shifts them.
  EXPECT_EQ(engine->actor_blast_words[1],
            (ActorBlastWords{0, 0, 0, 30, 0, 0, 7, 2, 5}));  // only the mark is cleared
  EXPECT_EQ(engine->actor_blast_words[3].contact_mark, 1u);  // kept until the next tick starts

  seen_marks.clear();
  services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&, TickWorld& world) {
    for (const ActorBlastWords& w : *world.actor_blast_words.borrow()) seen_marks.push_back(w.contact_mark);
    return std::expected<void, base::TextError>{};
  };
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, services).has_value());
  EXPECT_EQ(seen_marks, std::vector<std::uint32_t>(sim::kActorSlots, 0));
  // The mark set during the first tick is gone after the second, in which no contact was made.
  EXPECT_EQ(engine->actor_blast_words[3].contact_mark, 0u);
}

// The first tick fills the records, the second reads them. State such as the kill counts and the
// pending drops has to carry over, while the lists for the runtime must start empty, or their
// entries would be sent out twice.
TEST(EngineTick, TurnCycleRecordsCarryIntoTheNextTick) {
  auto engine = test_engine(2, 2);
  ScriptedServices first;
  first.settle_action = scribble;
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, first).has_value());

  // The next tick starts from what the last one committed, with empty lists of its own.
  ScriptedServices second;
  bool seen = false;
  second.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                             TickWorld& world) -> std::expected<void, base::TextError> {
    seen = true;
    EXPECT_TRUE(world.settlement.borrow()->weapon_fired);
    EXPECT_EQ(world.turn_cycle.borrow()->kill_counts[5], 2);
    EXPECT_TRUE(world.turn_cycle.borrow()->delay_announcements.empty());
    EXPECT_EQ(world.timed_drops.borrow()->pending, 2);
    EXPECT_EQ(world.idle_fidget.borrow()->countdown[3], 250u);
    EXPECT_EQ((*world.actor_blast_words.borrow())[4].knocked, 1u);
    EXPECT_TRUE(world.weapon_attacks.borrow()->empty());
    world.settlement.borrow_mut()->weapon_fired = false;  // the retreat bound read it
    return {};
  };
  const auto output = advance_match_tick(*engine, {}, 0, second);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_TRUE(seen);
  // The reset must be committed like any other write. The flag was true when this tick began, so a
  // false here can only come from the phase.
  EXPECT_FALSE(engine->settlement.weapon_fired);
  EXPECT_TRUE(output->delay_announcements.empty());
  EXPECT_TRUE(output->weapon_attacks.empty());
}

// Pins the byte layout: the kind in byte 0, the payload in bytes 1 to 23, and the slot in bytes 24
// to 31 with the lowest byte first. Payload byte 22 therefore lands in byte 23, and a slot ending
// in 08 puts 0x08 in byte 24 and its highest byte, 0x01, in byte 31.
TEST(EngineTick, CommandLayout) {
  std::array<std::uint8_t, kMatchCommandPayloadBytes> payload{};
  payload[0] = 0xAA;
  payload[22] = 0xBB;
  const MatchCommand command = MatchCommand::make(5, 0x0102030405060708ull, payload);
  EXPECT_EQ(command.bytes[0], 5);
  EXPECT_EQ(command.bytes[1], 0xAA);
  EXPECT_EQ(command.bytes[23], 0xBB);
  EXPECT_EQ(command.bytes[24], 0x08);
  EXPECT_EQ(command.bytes[31], 0x01);
  EXPECT_EQ(command.kind(), 5);
  EXPECT_EQ(command.slot(), 0x0102030405060708ull);
}

// Checks what the tick does to the registry block by itself, without help from a phase. The count
// falls by one but not below zero, the carry byte is stored, the status is cleared and the local
// match flag set.
TEST(EngineTick, RegistryBlockOfTheTick) {
  struct Case {
    std::uint32_t pending;
    std::uint32_t after;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{278, 277}}) {
    auto engine = test_engine();
    engine->registry.pending278 = c.pending;
    engine->registry.status = 3;
    // Five different values, so that the expected {0, 8, 7, 6, 5} shows that the first word alone
    // is cleared.
    engine->registry.focus[4] = {9, 8, 7, 6, 5};
    ScriptedServices services;
    const auto output = advance_match_tick(*engine, {}, 0xA5, services);
    ASSERT_TRUE(output.has_value());
    EXPECT_EQ(engine->registry.pending278, c.after);
    EXPECT_EQ(engine->registry.carry, 0xA5);
    EXPECT_EQ(engine->registry.status, 0);
    EXPECT_EQ(engine->registry.local_match, 1);
    EXPECT_EQ(engine->registry.focus[4], (std::array<std::uint32_t, 5>{0, 8, 7, 6, 5}));
    EXPECT_EQ(output->marks.carry, 0xA5);
    // No phase touched the first status word here, so the value stays 0.
    EXPECT_EQ(output->settle, 0);
  }
}

// The tick counts tool use from the journal after the phases. In an entry the first number is the
// actor slot and the second the kind: 27 adds its amount to the uses, 28 adds it to the actions,
// and 1060 counts one start if its last word names a tool. Entries from slot 48 up belong to no
// actor and are passed over.
TEST(EngineTick, ToolStatisticsFromTheJournal) {
  auto engine = test_engine();
  // The count starts at 10, so the expected 25 shows that the 15 of the journal are added and do
  // not replace it.
  engine->actor_statistics.tool_uses[2] = 10;
  // The combat counters hold a 10 of their own in a cell for the same team and slot. An amount
  // booked there by mistake would break the comparison at the end.
  engine->statistics.counters[1][2] = 10;
  const Statistics statistics = engine->statistics;
  ScriptedServices services;
  services.settle_action = [](SlotTable&, sim::ActorTableTrailer&,
                              TickWorld& world) -> std::expected<void, base::TextError> {
    // The tool requests as the terrain tools push them: the team, then the amount.
    auto journal = world.journal.borrow_mut();
    journal->index.push_back(JournalIndexEntry{2, 27, {1, 15, 0}});
    journal->index.push_back(JournalIndexEntry{2, 28, {1, 4, 0}});
    journal->index.push_back(JournalIndexEntry{9, 28, {2, 6, 0}});
    // A second entry for the same slot: 6 + 1 gives the 7 actions expected for slot 9.
    journal->index.push_back(JournalIndexEntry{9, 28, {2, 1, 0}});
    journal->index.push_back(JournalIndexEntry{48, 27, {0, 100, 0}});  // not an actor
    journal->index.push_back(JournalIndexEntry{3, 26, {0, 100, 0}});   // another kind
    // Uses that start: of the Pneumatic Drill and the rope (tools), and of a Grenade (no tool).
    journal->index.push_back(JournalIndexEntry{9, 1060, {2, 2, 26}});
    journal->index.push_back(JournalIndexEntry{9, 1060, {2, 2, 29}});
    journal->index.push_back(JournalIndexEntry{3, 1060, {1, 4, 5}});
    journal->index.push_back(JournalIndexEntry{48, 1060, {0, 0, 27}});  // not an actor
    return {};
  };
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(engine->actor_statistics.tool_uses[2], 25);
  EXPECT_EQ(engine->actor_statistics.tool_actions[2], 4);
  EXPECT_EQ(engine->actor_statistics.tool_actions[9], 7);
  EXPECT_EQ(engine->actor_statistics.tool_uses[9], 0);
  EXPECT_EQ(engine->actor_statistics.tool_uses[3], 0);
  EXPECT_EQ(engine->actor_statistics.tool_actions[3], 0);
  EXPECT_EQ(engine->actor_statistics.tools_started[9], 2);
  EXPECT_EQ(engine->actor_statistics.tools_started[3], 0);
  EXPECT_EQ(engine->actor_statistics.tools_started[2], 0);
  // The combat counters belong to the statistics notices: tool requests leave them alone.
  EXPECT_TRUE(engine->statistics == statistics);
  // The ten entries go out in full, those that were not counted included: counting reads the
  // journal and takes nothing from it.
  EXPECT_EQ(output->index.size(), 10u);
}

TEST(EngineTick, AFailedTickCountsNoToolStatistics) {
  auto engine = test_engine();
  const ActorStatisticsWords before = engine->actor_statistics;
  ScriptedServices services;
  services.settle_action = [](SlotTable&, sim::ActorTableTrailer&,
                              TickWorld& world) -> std::expected<void, base::TextError> {
    auto journal = world.journal.borrow_mut();
    // On its own this would add 3 uses to slot 2. The failure that follows must take them back
    // together with the other records.
    journal->index.push_back(JournalIndexEntry{2, 27, {1, 3, 0}});
    // The scene task tree refuses this record after the statistics step has counted.
    journal->task_events.push_back(TaskEvent{});
    return {};
  };
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_FALSE(output.has_value());
  EXPECT_TRUE(engine->actor_statistics == before);
}

TEST(EngineTick, HeldTerrainCopyReplacesThePlane) {
  auto engine = test_engine();
  ScriptedServices services;
  services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                               TickWorld& world) -> std::expected<void, base::TextError> {
    // The world points to the engine's own terrain, so the phase leaves that alone. It changes a
    // full copy and hands this over, together with the changed flag, for the commit to put in
    // place.
    TerrainCheckpoint copy = terrain_source::checkpoint_terrain(*world.terrain);
    for (std::size_t i = 0; i < 64; ++i) copy.plane[i] = 0xFF;
    *world.held_terrain.borrow_mut() = std::move(copy);
    *world.terrain_changed.borrow_mut() = 1;
    return {};
  };
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(output->terrain_rebuilt, 1);
  EXPECT_EQ(engine->terrain_revision, 1u);
  // Byte 63 is the last one the phase changed, so the replaced plane has to cover the whole range
  // that was written.
  EXPECT_EQ(engine->terrain.plane()[63], 0xFF);
}

TEST(EngineTick, CraterRebuildsTheTerrainAndIsReturned) {
  auto engine = test_engine();
  // A copy of the bytes, since the tick changes the plane that the terrain gives out.
  const std::vector<std::uint8_t> before(engine->terrain.plane().begin(), engine->terrain.plane().end());
  ScriptedServices services;
  const CraterRecord crater{960 << 16, 400 << 16, 60, 0, 0};
  services.settle_action = [&](SlotTable&, sim::ActorTableTrailer&,
                               TickWorld& world) -> std::expected<void, base::TextError> {
    // Unlike the held copy above, the phase neither sets the changed flag nor touches the plane: a
    // recorded crater is enough to make the tick rebuild the terrain. The crater has to change at
    // least one byte of the plane, or the comparison at the end fails.
    world.terrain_changes.borrow_mut()->craters.push_back(crater);
    return {};
  };
  const auto output = advance_match_tick(*engine, {}, 0, services);
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(output->terrain_rebuilt, 1);
  EXPECT_EQ(engine->terrain_revision, 1u);
  EXPECT_EQ(output->craters, std::vector<CraterRecord>{crater});
  const std::vector<std::uint8_t> after(engine->terrain.plane().begin(), engine->terrain.plane().end());
  EXPECT_NE(after, before);
}

// A live spark made in the tick's records, as an explosion of the deferred constructors makes it.
std::expected<void, base::TextError> spawn_tick_spark(SlotTable& slots, sim::ActorTableTrailer& trailer,
                                                      TickWorld& world, std::int32_t age_step) {
  // All four borrows stay open until the function returns, because the fire context below holds
  // plain pointers into these records.
  auto objects = world.world_objects.borrow_mut();
  auto sequence = world.projectile_sequence.borrow_mut();
  auto journal = world.journal.borrow_mut();
  auto shared = world.shared.borrow_mut();
  ActorTable actors;
  actors.slots = &slots;
  FireContext fire;
  fire.actors = &actors;
  fire.random = &trailer.random;
  fire.journal = &*journal;
  fire.owner = &shared->fire;
  fire.projectiles = &objects->projectile;
  fire.order = &sequence->sequence;
  spawn_live_spark(
      fire, SparkRequest{kFireSparkFirstWord, 300 << 16, 200 << 16, 0x8000, 0, kSmokeSparkKind, age_step},
      false);
  // The spawn call reports trouble in the context and not through a return value, so this has to
  // be read after the call for the phase to fail with it.
  if (fire.deferred) return std::unexpected(*fire.deferred);
  return {};
}

// Gives the index of the first live spark, or nothing if there is none. A vacant record may keep
// its old spark data, so vacancy is checked before the spark itself.
std::optional<std::size_t> live_spark(const MatchEngine& engine) {
  for (std::size_t i = 0; i < engine.projectile.size(); ++i) {
    if (!engine.projectile[i].vacant() && engine.projectile[i].fire_spark.present != 0) return i;
  }
  return std::nullopt;
}

// Looks only at root records tagged as bodies and compares the full identity, so another body that
// reuses the same place in the table does not count as this one.
bool drawn(const MatchEngine& engine, const PhysicalIdentity& identity) {
  return std::ranges::any_of(engine.draw_tasks.root, [&](const TaskRootRecord& r) {
    return r.tag == TaskRootRecord::kBody && r.body == identity;
  });
}

// Every tick steps the sparks and debris the tables hold, the ones its own blasts made included, until
// they die; a failing tick takes its step back with the rest.
TEST(EngineTick, CommonChildrenTakeOneStepATickUntilTheyDie) {
  auto engine = test_engine(2, 2);
  ScriptedServices making;
  making.homing_action = [](SlotTable& slots, sim::ActorTableTrailer& trailer, TickWorld& world) {
    // The step of 0x4000 is a quarter of 1.0, so the spark lives for four steps. That is short
    // enough to follow it from its making to its end.
    return spawn_tick_spark(slots, trailer, world, 0x4000);
  };
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, making).has_value());
  const std::optional<std::size_t> spark = live_spark(*engine);
  ASSERT_TRUE(spark.has_value());
  // The identity joins the table index with the record's order. It is kept from here on, because
  // the record is vacant by the time the draw tasks are searched again.
  const PhysicalIdentity identity =
      PhysicalIdentity::world_object(static_cast<std::uint16_t>(*spark), engine->projectile[*spark].order);
  // The spark takes its first step in the very tick that made it: its age is already 0x4000 and x
  // has moved once by 0x8000, which is half a unit.
  EXPECT_EQ(engine->projectile[*spark].fire_spark.age, 0x4000);
  EXPECT_EQ(engine->projectile[*spark].fire_spark.x, (300 << 16) + 0x8000);
  EXPECT_EQ(engine->fire.live_sparks, 1u);
  EXPECT_TRUE(drawn(*engine, identity));

  const auto before = engine_digest(*engine);
  ScriptedServices failing;
  failing.settle_action = [](SlotTable&, sim::ActorTableTrailer&,
                             TickWorld&) -> std::expected<void, base::TextError> {
    return std::unexpected(base::TextError("settlement failed"));
  };
  ASSERT_FALSE(advance_match_tick(*engine, {}, 0, failing).has_value());
  EXPECT_EQ(match_testkit::changed_fields(before, engine_digest(*engine)), std::vector<std::string>{});

  // The ages continue from 0x4000. Had the failed tick before them left its step behind, the first
  // value would be 0xC000 instead of 0x8000.
  for (const std::int32_t age : {0x8000, 0xC000}) {
    ScriptedServices quiet;
    ASSERT_TRUE(advance_match_tick(*engine, {}, 0, quiet).has_value());
    ASSERT_FALSE(engine->projectile[*spark].vacant());
    EXPECT_EQ(engine->projectile[*spark].fire_spark.age, age);
  }
  // The fourth step would bring it to 1.0: it leaves the table, the count and the draw tasks.
  ScriptedServices quiet;
  // 0xC000 + 0x4000 = 0x10000, which is 1.0.
  ASSERT_TRUE(advance_match_tick(*engine, {}, 0, quiet).has_value());
  EXPECT_TRUE(engine->projectile[*spark].vacant());
  EXPECT_EQ(engine->fire.live_sparks, 0u);
  EXPECT_FALSE(drawn(*engine, identity));
}

// Two engines from the same recipe take the same commands for five ticks, each with services of
// its own. Equal digests at the end mean that nothing outside the engine and its input, such as an
// address or a hash order, found its way into the state.
TEST(EngineTick, RepeatedTicksAreDeterministic) {
  auto a = test_engine(3, 2);
  auto b = test_engine(3, 2);
  for (int tick = 0; tick < 5; ++tick) {
    ScriptedServices sa;
    ScriptedServices sb;
    // Slot 8 is the first member of team 2 and is occupied with three teams of two.
    const auto oa = advance_match_tick(*a, human_commands(1, 8), 0, sa);
    const auto ob = advance_match_tick(*b, human_commands(1, 8), 0, sb);
    ASSERT_TRUE(oa.has_value());
    ASSERT_TRUE(ob.has_value());
    EXPECT_EQ(oa->summary, ob->summary);
  }
  EXPECT_EQ(engine_digest(*a), engine_digest(*b));
  EXPECT_EQ(a->trailer.tick_counter, 5u);
}

TEST(EngineTickDeathTest, RecordBorrowedTwiceEndsTheProgram) {
  // Each death check runs its block in a child process, so the borrows taken there do not stay on
  // this cell and the second check starts with it free.
  TickCell<int> cell(1);
  EXPECT_DEATH(
      {
        auto first = cell.borrow_mut();
        auto second = cell.borrow();
      },
      "tick world record borrowed twice");
  // The other order of the same clash: a mutable borrow is refused while a shared one is open,
  // just as a shared one is refused while a mutable one is.
  EXPECT_DEATH(
      {
        auto first = cell.borrow();
        auto second = cell.borrow_mut();
      },
      "tick world record borrowed twice");
}

// Shared borrows of one cell may overlap, and the cell counts as borrowed until the last one ends.
// Both views read 4, which gives 8. Only after the block may the value be replaced and taken out.
TEST(EngineTick, SharedBorrowsStack) {
  TickCell<int> cell(4);
  {
    auto a = cell.borrow();
    auto b = cell.borrow();
    EXPECT_EQ(*a + *b, 8);
    EXPECT_TRUE(cell.borrowed());
  }
  EXPECT_FALSE(cell.borrowed());
  *cell.borrow_mut() = 5;
  EXPECT_EQ(cell.take(), 5);
}

TEST(EngineDigest, SeesAChangeInEveryCornerAndNamesTheField) {
  struct Case {
    // The one field name that changed_fields must give back after the change below has been made.
    std::string field;
    std::function<void(MatchEngine&)> change;
  };
  // The changes sit where a digest could easily stop short: the last byte of a motion block or the
  // palette, the last grave, the last caption entry, a name inside the configuration, or an
  // optional that becomes present.
  const Case cases[] = {
      {"actors", [](MatchEngine& e) { e.actors.edit(9).motion_block[2047] ^= 1; }},
      {"actors", [](MatchEngine& e) { e.actors.edit(0).movement.provider.queue[15].loop += 1; }},
      {"common_registry",
       [](MatchEngine& e) {
         (void)register_physical_identity(e.common_registry, PhysicalIdentity::grave(3, 1));
       }},
      {"terrain", [](MatchEngine& e) { e.terrain.plane_for_change()[100] ^= 0x10; }},
      {"terrain", [](MatchEngine& e) { e.terrain.palette[767] ^= 1; }},
      {"configuration", [](MatchEngine& e) { e.configuration.teams[0].tumbet_names[7].push_back('x'); }},
      {"projectile", [](MatchEngine& e) { e.projectile.push_back(vacant_projectile_record()); }},
      {"grave", [](MatchEngine& e) { e.grave[47].body.x += 1; }},
      {"root_hud", [](MatchEngine& e) { e.root_hud.entries[7].text[80] = 1; }},
      {"trailer", [](MatchEngine& e) { e.trailer.random.effects.state += 1; }},
      {"cheats_pending", [](MatchEngine& e) { e.cheats_pending = 2; }},
      {"death_animation", [](MatchEngine& e) { e.death_animation = DeathAnimation{}; }},
      {"actor_blast_words", [](MatchEngine& e) { e.actor_blast_words[47].damage_total = 1; }},
      {"turn_cycle", [](MatchEngine& e) { e.turn_cycle.slots[47].activation_clock = 1; }},
      {"controller_countdown", [](MatchEngine& e) { e.controller_countdown.started = 1; }},
      {"timed_drops", [](MatchEngine& e) { e.timed_drops.bag.dealt[15].second = 1; }},
  };
  for (const Case& c : cases) {
    auto engine = test_engine();
    const auto before = engine_digest(*engine);
    c.change(*engine);
    const auto after = engine_digest(*engine);
    EXPECT_NE(before.whole, after.whole) << c.field;
    // Exactly one name is expected. A change that also showed under a second field would make the
    // failure reports of the tick tests misleading.
    EXPECT_EQ(match_testkit::changed_fields(before, after), std::vector<std::string>{c.field});
  }
}

TEST(EngineDigest, NamesEveryField) {
  auto engine = test_engine();
  const auto digest = engine_digest(*engine);
  // A name that begins with "field " counts as missing here. A field of the engine needs a proper
  // name so that a failing comparison can say what changed.
  for (const auto& field : digest.fields) EXPECT_FALSE(field.name.starts_with("field ")) << field.name;
}

// The tick tests take equal digests as proof that nothing changed. That holds only if two engines
// built alike agree, whatever addresses and allocations lie behind them.
TEST(EngineDigest, EqualEnginesHaveEqualDigests) {
  auto a = test_engine(3, 2);
  auto b = test_engine(3, 2);
  EXPECT_EQ(engine_digest(*a), engine_digest(*b));
  // A copied registry has the same digest whatever order its hash index keeps.
  CommonRegistry copy = a->common_registry;
  b->common_registry = std::move(copy);
  EXPECT_EQ(engine_digest(*a), engine_digest(*b));
}

// Objects are numbered behind the 48 actor slots: object 0 becomes entity 48 and object 511
// becomes 48 + 511 = 559. From object 512 on the offset is 97, so 512 becomes 609 and the numbers
// 560 to 608 are left out. The cases stand on both sides of that step.
TEST(EngineTick, WorldObjectEffectIdentity) {
  auto engine = test_engine();
  struct Case {
    std::uint64_t object;
    std::uint64_t entity;
  };
  for (const Case c : {Case{0, 48}, Case{511, 559}, Case{512, 609}}) {
    // A new journal for each case, so the effect under test is the only one in it.
    RequestJournal journal;
    SlotTable slots = engine->actors;
    ActorTable actors;
    actors.slots = &slots;
    ASSERT_TRUE(append_world_object_effect(journal, actors, c.object, 1, 2, {}).has_value());
    ASSERT_EQ(journal.entity_effects.size(), 1u);
    EXPECT_EQ(journal.entity_effects[0].entity, c.entity);
  }
}

}  // namespace
}  // namespace zk::engine
