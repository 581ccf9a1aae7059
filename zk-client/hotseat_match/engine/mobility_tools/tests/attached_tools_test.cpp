// The tools a hanging tumbet fires: the attached tool host with the Nuclear Bomb's start, the end of
// an attached tool's use, and the attached Teleport producer with its target rule. A tool whose
// preconditions fail is not handled and counts nothing; a refusal leaves every record as it was.
#include "zk/mobility_tools/attached_tools.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zk/engine/actor_modes.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/team_bars.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::mobility_tools {
namespace {

using base::TextError;
using sim::MovementMode;

constexpr std::uint64_t kAtSlot = 9;  // team 2, member 2
// Zero-based, unlike the team number 2 stored in the slot: 9 / 8 = 1. It indexes the team's weapon
// and its ammunition counts.
constexpr std::size_t kAtTeam = 1;
constexpr std::uint8_t kAtBazooka = 1;
// One whole pixel as a 16.16 number, so pixel 500 is written 500 * 65536.
constexpr std::int32_t kAtWhole = 1 << 16;

// The controls' steps, recorded; the retreat step refuses when `refuse` is set.
class AtControls final : public MobilityControls {
 public:
  std::vector<MovementMode> modes;
  std::vector<std::int32_t> retreats;
  bool refuse = false;
  std::expected<void, TextError> apply_mobility_control(std::uint64_t slot, MovementMode mode) override {
    modes.push_back(mode);
    // The mode is really changed, not just recorded, so the code under test and the later checks
    // see it in the slot. `actors` has to be set before this is called; AtEngine does so.
    actors->slots->edit(slot).movement.mode = mode;
    return {};
  }
  std::expected<void, TextError> launch_mobility_use(std::uint64_t) override { return {}; }
  std::expected<void, TextError> check_control_actor_slot(std::uint64_t) override { return {}; }
  std::expected<void, TextError> lifecycle_actor_slot(std::uint64_t, std::int32_t retreat_ms) override {
    // A refused step is not recorded, so `retreats` lists the accepted ones.
    if (refuse) return std::unexpected(TextError("The lifecycle refused the slot."));
    retreats.push_back(retreat_ms);
    return {};
  }
  engine::ActorTable* actors = nullptr;
};

// The terrain tools, recorded: the Girder's placement answer and the runs asked for.
class AtTerrainTools final : public AttachedTerrainTools {
 public:
  bool placement = true;
  std::vector<std::int32_t> runs;  // the use counts of the runs
  std::optional<MovementMode> working;
  std::expected<bool, TextError> check_girder_placement(std::uint64_t) override { return placement; }
  std::expected<void, TextError> run_terrain_tool(std::uint64_t slot, const weapons::TerrainToolGroup&,
                                                  std::int32_t uses) override {
    runs.push_back(uses);
    // With `working` set, the run leaves the tumbet in that mode, like a tool that goes on
    // working. Unset, the tumbet stays as it was.
    if (working) actors->slots->edit(slot).movement.mode = *working;
    return {};
  }
  engine::ActorTable* actors = nullptr;
};

class AtNuclearHost final : public AttachedNuclearHost {
 public:
  int steps = 0;
  std::expected<void, TextError> step_nuclear_host(std::uint64_t) override {
    // Counts the step and leaves the water alone.
    ++steps;
    return {};
  }
};

// By default the weapon is neither a mobility tool nor a terrain tool. The retirement of 1500 is
// the retreat time the Teleport producer test expects to see.
weapons::ConfiguredWeapon at_weapon(std::uint8_t id, std::int32_t mobility_id = kNoMobility,
                                    std::int32_t tool_class = weapons::kNoTerrainTool) {
  weapons::ConfiguredWeapon w;
  w.id = id;
  w.mobility.id = mobility_id;
  w.mobility.retirement = 1500;
  w.terrain_tool.id = tool_class;
  return w;
}

// A small match around one tumbet. The contexts hold pointers and spans into this object's own
// members, so it has to stay where it was built, and the weapon list must not grow after
// construction.
struct AtEngine {
  std::unique_ptr<engine::SlotTable> slots = engine::new_slot_table();
  engine::RequestJournal journal;
  engine::ActorTable actors;
  std::unique_ptr<engine::EngineInventory> inventory = std::make_unique<engine::EngineInventory>();
  std::array<MobilityRecord, sim::kActorSlots> mobility{};
  sim::TurnRecord turn;
  bool weapon_used = false;
  std::vector<weapons::ConfiguredWeapon> weapons;
  std::array<engine::StrikeAim, sim::kActorSlots> targets{};
  std::vector<LaunchReceipt> receipts;
  AtControls controls;
  AtTerrainTools tools;
  AtNuclearHost nuclear;
  engine::Environment environment;
  // Members are initialised in the order they are declared, so `environment` has to stand above
  // this line. The bomb is handed these words, while the tests read the result from `environment`.
  engine::EnvironmentWords water = engine::environment_words(environment);
  std::uint32_t step_counter = 0;
  // The water level is 500, the rise 64 and the retreat time 2000; the bomb tests derive their
  // expected values from these.
  AttachedEnvironment lent{&water, &step_counter, 500, 64, 2000, &nuclear};
  terrain_source::TerrainSource terrain;
  MobilityContext context;
  AttachedToolContext attached;

  // The turn's tumbet hanging in `mode`, holding `weapon`.
  explicit AtEngine(const weapons::ConfiguredWeapon& weapon, MovementMode mode = MovementMode::kMobilityPose)
      : weapons{at_weapon(kAtBazooka), weapon} {
    actors.slots = slots.get();
    // Team 2 and member 2 have to agree with kAtSlot and with the turn's owner below: (2 - 1) * 8
    // + (2 - 1) = 9. The position is pixel 300, 200.
    slots->edit(kAtSlot) = sim::new_actor_slot(2, 2, 100, 300 << 16, 200 << 16);
    slots->edit(kAtSlot).movement.mode = mode;
    turn.phase = sim::TurnPhase::Active;
    turn.owner_present = 1;
    turn.owner_team = 2;
    turn.owner_member = 2;
    engine::ActorControls& c = inventory->actor_controls[kAtSlot];
    c.selection_present = 1;
    // Index 1 is the weapon under test, behind the Bazooka at index 0. This way a receipt that
    // names descriptor 1 cannot be a default of zero.
    c.selected_weapon = 1;
    // The nonzero flag makes the tool available and the word below names it as in use. Tests that
    // need an unavailable tool clear the flag and set the count to -1.
    c.exit.exit_flag = 1;
    c.exit.exit_word = weapon.id;
    inventory->team_weapon[kAtTeam] = weapon.id;
    inventory->weapons[weapon.id] = engine::InventoryWeapon{1, weapon.id};
    // Two units, so a single charge shows as 1 and no charge as 2.
    inventory->ammo[weapon.id][kAtTeam] = 2;
    auto generated = match_testkit::generated_terrain(3);
    // The fatal ASSERT form cannot be used in a constructor. The failure is noted here, and the
    // condition below keeps an empty result from being dereferenced.
    EXPECT_TRUE(generated.has_value());
    if (generated) terrain = std::move(*generated);
    controls.actors = &actors;
    tools.actors = &actors;
    context.actors = &actors;
    context.journal = &journal;
    context.inventory = inventory.get();
    // Spans every slot, because the mobility code checks that there are exactly kActorSlots
    // records.
    context.mobility = mobility;
    context.turn = &turn;
    context.weapon_used = &weapon_used;
    context.weapons = weapons;
    context.terrain = &terrain;
    context.targets = targets;
    context.controls = &controls;
    context.receipts = &receipts;
    // Teleport code compares a command with this group, so it has to match the mobility of
    // weapons[1].
    context.descriptor = weapon.mobility;
    context.slot = kAtSlot;
    attached = AttachedToolContext{&context, &tools, &lent, false, true};
  }

  // Everything an attached tool may write, to compare before and after a refusal.
  struct Snapshot {
    engine::EngineInventory inventory;
    sim::MatchActorSlot slot;
    // The journal is represented by its number of index entries, and the actor table by the
    // tumbet's own slot.
    std::size_t journal = 0;
    std::array<MobilityRecord, sim::kActorSlots> mobility{};
    sim::TurnRecord turn;
    bool weapon_used = false;
    std::size_t receipts = 0;
    engine::Environment environment;
    std::uint32_t step_counter = 0;
    // Compares member by member, so a record added to Snapshot joins all the before-and-after
    // checks. snapshot() fills the members by position and has to keep the same order.
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  [[nodiscard]] Snapshot snapshot() const {
    return Snapshot{*inventory,  (*slots)[kAtSlot], journal.index.size(), mobility,    turn,
                    weapon_used, receipts.size(),   environment,          step_counter};
  }
  [[nodiscard]] const engine::ActorControls& held() const { return inventory->actor_controls[kAtSlot]; }
};

// One call takes the bomb from its start to the end of its use. The end charges the unit that the
// start left pending, so the ammunition goes from 2 to 1.
TEST(RunAttachedTool, TheNuclearBombFromTheRopeGoesOffAndTheUseEndsAtOnce) {
  AtEngine e(at_weapon(kNuclearBomb));
  e.slots->edit(kAtSlot).jump_boost = 1;  // the guard word: the effect happens at once
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_TRUE(*handled);
  // The water rises from the level by the configured amount over ten seconds.
  EXPECT_EQ(e.environment.water_start, 500 * kAtWhole);
  // The rise is subtracted because smaller values lie higher: 500 - 64 = 436 whole pixels.
  EXPECT_EQ(e.environment.water_target, (500 - 64) * kAtWhole);
  EXPECT_EQ(e.environment.water_progress, 0);
  EXPECT_EQ(e.environment.water_coefficient, 10);
  EXPECT_EQ(e.environment.environmental_progress, 0);
  EXPECT_EQ(e.environment.environmental_value, 10);
  EXPECT_EQ(e.step_counter, 12u);
  // With the guard word set, the effect is written directly and the nuclear host is not asked.
  EXPECT_EQ(e.nuclear.steps, 0);
  // The launch and the end of the use are journaled, the launch receipted, the unit charged.
  ASSERT_GE(e.journal.index.size(), 2u);
  // The two entries are looked for by kind and not by position, so further entries in the journal
  // do not upset the test.
  bool started = false;
  bool ended = false;
  for (const engine::JournalIndexEntry& entry : e.journal.index) {
    if (entry.kind == kMobilityUseStarts) {
      started = true;
      EXPECT_EQ(entry.data, (std::array<std::uint32_t, 3>{2, 2, kNuclearBomb}));
    }
    if (entry.kind == kMobilityUseEnds) {
      ended = true;
      EXPECT_EQ(entry.data, (std::array<std::uint32_t, 3>{2, 2, kNuclearBomb}));
    }
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(ended);
  ASSERT_EQ(e.receipts.size(), 1u);
  EXPECT_EQ(e.receipts[0].descriptor, 1u);
  EXPECT_EQ(e.receipts[0].launch.x, 300 << 16);
  EXPECT_EQ(e.receipts[0].launch.vx, 0);
  EXPECT_EQ(e.inventory->ammo[kNuclearBomb][kAtTeam], 1);
  EXPECT_EQ(e.held().exit.exit_word, 0u);
  EXPECT_EQ(e.held().exit.exit_count, 0);
  // Back to 0 because the unit has been charged. After the start alone it is still 1, as the test
  // of start_attached_nuclear shows.
  EXPECT_EQ(e.held().shooting.ammo_pending, 0);
  EXPECT_EQ(e.inventory->slot_words[kAtSlot].launch_mark, 1);
  // The 2000 comes from the lent environment, not from the descriptor's retirement of 1500.
  EXPECT_EQ(e.controls.retreats, std::vector<std::int32_t>{2000});
  EXPECT_TRUE(e.weapon_used);
  // The bomb does not take the tumbet off its rope, so the hanging mode is the same as before.
  EXPECT_EQ((*e.slots)[kAtSlot].movement.mode, MovementMode::kMobilityPose);
}

TEST(RunAttachedTool, WithTheGuardWordClearTheNuclearHostSetsTheBombOff) {
  AtEngine e(at_weapon(kNuclearBomb));
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_TRUE(*handled);
  EXPECT_EQ(e.nuclear.steps, 1);
  // The direct path leaves 0 here. The recording host only counts its step, so no rise has been
  // started.
  EXPECT_EQ(e.environment.water_progress, -1);
}

TEST(StartAttachedNuclear, AWaterLevelBelowTheRiseSetsTheTargetLevelToZero) {
  AtEngine e(at_weapon(kNuclearBomb));
  e.slots->edit(kAtSlot).jump_boost = 1;
  // 40 - 64 would be -24, below the top of the range, so the target is held at 0.
  e.lent.water_level = 40;
  // The start is called on its own, without the host that would end the use. That is why the
  // counts are still 1 and the unit is still pending below.
  const auto started = start_attached_nuclear(e.attached, kAtSlot, 1, 1);
  ASSERT_TRUE(started.has_value()) << started.error().message();
  EXPECT_EQ(e.environment.water_start, 40 * kAtWhole);
  EXPECT_EQ(e.environment.water_target, 0);
  EXPECT_EQ(e.held().exit.exit_count, 1);
  EXPECT_EQ(e.held().exit.exit_limit, 1);
  EXPECT_EQ(e.held().shooting.ammo_pending, 1);
  // Equal counts leave the turn's weapon-used flag alone.
  EXPECT_FALSE(e.weapon_used);
}

TEST(StartAttachedTool, TheNuclearBombWithoutItsEnvironmentOwnerIsRefusedAndChangesNothing) {
  AtEngine e(at_weapon(kNuclearBomb));
  // The bomb writes its rise through the environment. Without one the start is refused before any
  // record changes.
  e.attached.environment = nullptr;
  const auto before = e.snapshot();
  const auto started = start_attached_tool(e.attached, kAtSlot, LaunchRecord{});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().message(), kAttachedNuclearOwnerMissing);
  EXPECT_EQ(e.snapshot(), before);
}

TEST(StartAttachedTool, AToolWithoutATerrainToolOrTheBombHasNoFactory) {
  // The tool class is left at none. A drill id alone does not lead to a terrain tool; the
  // working-mode test below passes class 1 and its drill runs.
  AtEngine e(at_weapon(kPneumaticDrill));
  const auto before = e.snapshot();
  const auto started = start_attached_tool(e.attached, kAtSlot, LaunchRecord{});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error().message(), kAttachedToolNoFactory);
  EXPECT_EQ(e.snapshot(), before);
}

TEST(RunAttachedTool, ARefusalAfterTheUseWasCountedLeavesNoTrace) {
  AtEngine e(at_weapon(kNuclearBomb));
  e.slots->edit(kAtSlot).jump_boost = 1;
  // The lifecycle step refuses after the use has been counted, so the comparison at the end shows
  // that the count and the other earlier writes are taken back.
  e.controls.refuse = true;
  const auto before = e.snapshot();
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_FALSE(handled.has_value());
  EXPECT_EQ(handled.error().message(), "The lifecycle refused the slot.");
  EXPECT_EQ(e.snapshot(), before);
}

TEST(RunAttachedTool, TheRefusalsOfTheHostHaveTheirSentences) {
  {
    AtEngine e(at_weapon(kAtBazooka));
    const auto refused = run_attached_tool(e.attached, kAtSlot);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kAttachedToolForeign);
  }
  {
    AtEngine e(at_weapon(kNuclearBomb));
    // The context is lent for slot 9, so slot 10 is refused whether or not it holds an actor.
    const auto refused = run_attached_tool(e.attached, kAtSlot + 1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kForeignMobilitySlot);
  }
}

TEST(RunAttachedTool, AGirderWithoutAValidPlacementIsNotHandledAndCountsNothing) {
  AtEngine e(at_weapon(kGirder, kNoMobility, kGirderToolClass));
  // A bad place is answered with false and not with an error. The terrain tools are asked about
  // the placement but no run follows.
  e.tools.placement = false;
  const auto before = e.snapshot();
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_FALSE(*handled);
  EXPECT_TRUE(e.tools.runs.empty());
  EXPECT_EQ(e.snapshot(), before);
}

TEST(RunAttachedTool, AToolWithoutAvailabilityIsNotHandledAndCountsNothing) {
  AtEngine e(at_weapon(kPneumaticDrill, kNoMobility, 1));
  engine::ExitRecord& exit = e.inventory->actor_controls[kAtSlot].exit;
  // Both words have to change: mobility_tool_state reads a clear flag with a count of 0 as still
  // available, and only a negative count turns that off.
  exit.exit_flag = 0;
  exit.exit_count = -1;
  const auto before = e.snapshot();
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_FALSE(*handled);
  EXPECT_TRUE(e.tools.runs.empty());
  EXPECT_EQ(e.snapshot(), before);
}

TEST(RunAttachedTool, AGirderIsHandedToTheTerrainToolsWithItsSoundAndEndsItsUse) {
  AtEngine e(at_weapon(kGirder, kNoMobility, kGirderToolClass));
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_TRUE(*handled);
  // The recorded value is the use count handed to the run, so this checks both that there was one
  // run and that it was the first use.
  EXPECT_EQ(e.tools.runs, std::vector<std::int32_t>{1});
  // The Girder left the tumbet hanging: the use ends at once.
  EXPECT_EQ(e.held().terrain_tool.phase, 5);
  EXPECT_EQ(e.held().exit.exit_word, 0u);
  EXPECT_EQ(e.inventory->ammo[kGirder][kAtTeam], 2);  // nothing was pending
}

TEST(RunAttachedTool, ADrillInItsWorkingModeKeepsItsUseForItsOwnSteps) {
  AtEngine e(at_weapon(kPneumaticDrill, kNoMobility, 1));
  // The run moves the tumbet out of its hanging mode. That marks the tool as still working, so the
  // host does not end the use after the run.
  e.tools.working = MovementMode::kToolInUse;
  // The use comes from a mobility tool here, so the count that rises from 0 to 1 is the one in the
  // mobility record.
  e.attached.from_mobility = true;
  const auto handled = run_attached_tool(e.attached, kAtSlot);
  ASSERT_TRUE(handled.has_value()) << handled.error().message();
  EXPECT_TRUE(*handled);
  // The mobility use count was raised and handed to the run; the use goes on.
  EXPECT_EQ(e.tools.runs, std::vector<std::int32_t>{1});
  EXPECT_EQ(e.mobility[kAtSlot].uses, 1);
  EXPECT_EQ(e.held().terrain_tool.phase, 2);
  EXPECT_EQ(e.held().exit.exit_word, kPneumaticDrill);
}

TEST(EndAttachedToolUse, TheEndIsJournaledAndThePendingUnitCharged) {
  AtEngine e(at_weapon(kNuclearBomb));
  engine::ActorControls& c = e.inventory->actor_controls[kAtSlot];
  c.exit.exit_count = 1;
  // A pending unit is what makes the end of the use charge one: 2 - 1 = 1. The Girder test has
  // nothing pending and keeps both units.
  c.shooting.ammo_pending = 1;
  // Nonzero beforehand, so that the clearing can be seen below.
  e.inventory->slot_words[kAtSlot].action_word = 4;
  ASSERT_TRUE(end_attached_tool_use(e.attached, kAtSlot).has_value());
  ASSERT_EQ(e.journal.index.size(), 1u);
  EXPECT_EQ(e.journal.index[0].kind, kMobilityUseEnds);
  EXPECT_EQ(e.journal.index[0].data, (std::array<std::uint32_t, 3>{2, 2, kNuclearBomb}));
  EXPECT_EQ(c.exit.exit_count, 0);
  EXPECT_EQ(c.exit.exit_limit, 0);
  EXPECT_EQ(c.exit.exit_word, 0u);
  EXPECT_EQ(e.inventory->slot_words[kAtSlot].action_word, 0u);
  EXPECT_EQ(e.inventory->ammo[kNuclearBomb][kAtTeam], 1);
}

TEST(EndAttachedToolUse, AVacantSlotIsRefusedAndChangesNothing) {
  AtEngine e(at_weapon(kNuclearBomb));
  // The end entry needs the team and member of an actor, which a vacant slot does not have. The
  // weapon words are still set, so a partial clearing would show in the comparison.
  e.slots->edit(kAtSlot) = sim::vacant_actor_slot();
  const auto before = e.snapshot();
  ASSERT_FALSE(end_attached_tool_use(e.attached, kAtSlot).has_value());
  EXPECT_EQ(e.snapshot(), before);
}

// The attached Teleport's target rule: inside the terrain as a 16.16 position, or on whole pixels in
// the margins around it.
TEST(CheckAttachedTeleportTarget, TheTargetRule) {
  AtEngine e(at_weapon(kTeleport, kTeleport));
  // The limits are taken from the generated terrain, so the cases on its right and lower edges
  // follow its size.
  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(e.terrain);
  const std::int32_t width = layout.width;
  const std::int32_t height = layout.height;
  struct Case {
    std::int32_t x;
    std::int32_t y;
    bool roof;
    bool accepted;
  };
  // The cases sit on both sides of each limit. Above the terrain, row -287 passes and row -288
  // does not, while with a roof row 0 passes and row -1 does not. At the far corner, width - 8
  // with height + 7 passes and one pixel more on both axes does not. The first case shows that
  // fractions are allowed inside the terrain.
  const Case cases[] = {
      {100 * kAtWhole + 5, 50 * kAtWhole + 7, false, true},
      {100 * kAtWhole, -287 * kAtWhole, false, true},
      {100 * kAtWhole, -288 * kAtWhole, false, false},
      {100 * kAtWhole, -1 * kAtWhole, true, false},
      {100 * kAtWhole, 0, true, true},
      {(width - 8) * kAtWhole, (height + 7) * kAtWhole, false, true},
      {(width - 7) * kAtWhole, (height + 8) * kAtWhole, false, false},
      // A fraction outside the terrain is refused though its whole pixels pass the pixel rule.
      {100 * kAtWhole, -200 * kAtWhole + 1, false, false},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since the expectations below are shared by the whole
    // table.
    SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.roof);
    e.terrain.roof = c.roof;
    // The leading 1 marks the target as present. A default aim has 0 there and gets the
    // missing-target error checked after the loop, not the outside one.
    e.targets[kAtSlot] = engine::StrikeAim{1, c.x, c.y, 0};
    const auto launch = check_attached_teleport_target(e.context, kAtSlot);
    EXPECT_EQ(launch.has_value(), c.accepted);
    if (launch) {
      EXPECT_EQ(launch->target_x, c.x);
      EXPECT_EQ(launch->vx, 0);
    } else {
      EXPECT_EQ(launch.error().message(), kAttachedTeleportTargetOutside);
    }
  }
  e.targets[kAtSlot] = engine::StrikeAim{};
  const auto missing = check_attached_teleport_target(e.context, kAtSlot);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), kAttachedTeleportTargetMissing);
}

TEST(AttachedTeleportProducer, TheTumbetLeavesForItsTargetAndTheModeChanges) {
  // The tumbet hangs in the mode that mobility_record_for_mode ties to the Bungee while it holds a
  // Teleport. The producer is therefore handed the Teleport's descriptor explicitly.
  AtEngine e(at_weapon(kTeleport, kTeleport), MovementMode::kMobilityPoseAlternate);
  e.targets[kAtSlot] = engine::StrikeAim{1, 400 << 16, 100 << 16, 0};
  const auto result = attached_teleport_producer(e.context, kAtSlot, e.weapons[1].mobility);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(*result, AttachedTeleportResult::kModeChanged);
  EXPECT_EQ(e.controls.modes, std::vector<MovementMode>{MovementMode::kToolInstalled});
  // The retreat time is the descriptor's retirement of 1500; the 2000 of the lent environment
  // plays no part.
  EXPECT_EQ(e.controls.retreats, std::vector<std::int32_t>{1500});
  EXPECT_EQ(e.mobility[kAtSlot].uses, 1);
  // The unit is only marked as pending at this point and is charged when a use ends.
  EXPECT_EQ(e.held().shooting.ammo_pending, 1);
  ASSERT_EQ(e.receipts.size(), 1u);
  EXPECT_EQ(e.receipts[0].launch.target_x, 400 << 16);
}

TEST(AttachedTeleportProducer, WithoutATargetItIsRefusedAndLeavesNoTrace) {
  AtEngine e(at_weapon(kTeleport, kTeleport), MovementMode::kMobilityPoseAlternate);
  // No target has been set: the aims start out empty, and that is the reason for the refusal.
  const auto before = e.snapshot();
  const auto result = attached_teleport_producer(e.context, kAtSlot, e.weapons[1].mobility);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), kAttachedTeleportTargetMissing);
  EXPECT_EQ(e.snapshot(), before);
}

TEST(AttachedTeleportProducer, TheDescriptorsMustBeTheTeleports) {
  AtEngine e(at_weapon(kTeleport, kTeleport));
  // An empty group is not a Teleport's descriptor, so the argument itself is refused, although the
  // context holds the right one.
  const auto other = attached_teleport_producer(e.context, kAtSlot, weapons::MobilityGroup{});
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error().message(), kAttachedTeleportRequiresTeleport);
  AtEngine n(at_weapon(kNuclearBomb));
  // Here the argument is a proper Teleport descriptor, but the context of `n` carries the bomb's
  // group, so the two disagree and a different error results.
  const auto mismatched = attached_teleport_producer(n.context, kAtSlot, e.weapons[1].mobility);
  ASSERT_FALSE(mismatched.has_value());
  EXPECT_EQ(mismatched.error().message(), kAttachedTeleportDisagrees);
}

TEST(AttachedTeleportProducer, NothingInUseIsAnsweredWithoutEffect) {
  AtEngine e(at_weapon(kTeleport, kTeleport));
  engine::ExitRecord& exit = e.inventory->actor_controls[kAtSlot].exit;
  // No target is set either, yet the answer is kNothingInUse and not the missing-target error.
  // Availability is therefore judged before the target.
  exit.exit_flag = 0;
  exit.exit_count = -1;
  const auto before = e.snapshot();
  const auto result = attached_teleport_producer(e.context, kAtSlot, e.weapons[1].mobility);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, AttachedTeleportResult::kNothingInUse);
  EXPECT_EQ(e.snapshot(), before);
}

TEST(UseToolFromMobility, TheTeleportNeedsItsMobilityDescriptorAndTheToolsTheirOwners) {
  {
    // The weapon id is the Teleport's but its mobility group is not. The id alone does not let it
    // be used from a mobility tool.
    AtEngine e(at_weapon(kTeleport, kNoMobility), MovementMode::kParachute);
    const auto refused = use_tool_from_mobility(e.attached, kAtSlot);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kTeleportWithoutMobility);
  }
  {
    AtEngine e(at_weapon(kNuclearBomb), MovementMode::kParachute);
    // The terrain tools and the environment are still attached; clearing this flag alone is enough
    // for the refusal.
    e.attached.owners_lent = false;
    const auto refused = use_tool_from_mobility(e.attached, kAtSlot);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), kAttachedOwnersMissing);
  }
  {
    // With its owners the bomb from a Parachute raises the mobility use count and goes off.
    AtEngine e(at_weapon(kNuclearBomb), MovementMode::kParachute);
    // With the guard word set the rise is written directly, so the target level can be checked
    // without a working nuclear host.
    e.slots->edit(kAtSlot).jump_boost = 1;
    const auto handled = use_tool_from_mobility(e.attached, kAtSlot);
    ASSERT_TRUE(handled.has_value()) << handled.error().message();
    EXPECT_TRUE(*handled);
    EXPECT_EQ(e.environment.water_target, (500 - 64) * kAtWhole);
    EXPECT_EQ(e.mobility[kAtSlot].uses, 0);  // raised, then cleared by the end of the use
    EXPECT_EQ(e.inventory->ammo[kNuclearBomb][kAtTeam], 1);
  }
}

}  // namespace
}  // namespace zk::mobility_tools
