/*
 * Runs the computer player's part of a match: it turns the tick's records into planner inputs and
 * keeps the record of the team task that is running. MatchComputerPlayer::step refills the Parts
 * object it owns from the tick world, binds the holder records, and then passes Parts to
 * engine::step_computer_player as the services the engine calls back into. The turn functions work
 * apart from that object: they unpack the engine's CpuState into a local TaskRecords, let the ai
 * functions change the copy, and write it back with store_task_records. What connects the two
 * halves is the tick world, whose cpu cell holds the running task's player record.
 */
#include "computer_player.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "zk/ai/evaluation.h"
#include "zk/ai/holder_constraints.h"
#include "zk/ai/task_records.h"
#include "zk/ai/world.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/weapon_hosts.h"
#include "zk/masks/footprints.h"
#include "zk/sim/spawn_placement.h"
#include "zk/terrain_source/blast_staging.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::factory {
namespace computer_player_detail {

namespace {

// The bodies that stand in the computer player's way: tumbets (9), mines and weapon bodies (13),
// crates (14), anonymous objects (20) and oil drums (23).
constexpr std::uint32_t kObstacleCategories = (1u << 9) | (1u << 13) | (1u << 14) | (1u << 20) | (1u << 23);
constexpr std::size_t kPlannerWeightCell = 18;
constexpr std::uint8_t kDropMode = 'd';
constexpr std::uint32_t kMembersMax = 8;

}  // namespace

}  // namespace computer_player_detail

using namespace computer_player_detail;

// The computer player's commands go into the tick directly, with no admission in front of them, so
// every mode is checked in which it gives a command with the weapon selected.
bool computer_weapon_hosted(const weapons::ConfiguredWeapon& weapon, bool blast_material) noexcept {
  constexpr std::array<WeaponCommandUse, 3> kUses{WeaponCommandUse::kFire, WeaponCommandUse::kAim,
                                                  WeaponCommandUse::kSkipTurn};
  constexpr std::array<sim::MovementMode, 3> kModes{sim::MovementMode::kIdle, sim::MovementMode::kAiming,
                                                    sim::MovementMode::kToolHolding};
  // A non-null result is a refusal, and the first one decides. A weapon passes only after 3
  // aftermath checks and 3 x 3 x 2 = 18 command checks all return null, so one refused mode is
  // enough to reject it even if its other modes would work.
  for (const WeaponCommandUse use : kUses) {
    if (unhosted_weapon_aftermath(weapon, use, blast_material) != nullptr) return false;
    for (const sim::MovementMode mode : kModes) {
      for (const bool remote : {false, true}) {
        if (unhosted_weapon_command(weapon, use, mode, remote) != nullptr) return false;
      }
    }
  }
  return true;
}

// Joins the slots given in this call with the object and grave pointers that bind stored earlier,
// so step must have bound this tick's records first. The slot check also covers the index into
// slots and the narrowing to 32 bits below.
std::expected<sim::ContactRegistry, base::TextError> MatchActorHolders::build_holder_constraints(
    const sim::ActorSlotArray& slots, const terrain_source::TerrainSource& terrain,
    std::span<const std::uint8_t> terrain_bytes, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "the committing actor has a slot");
  ZK_CHECK(world_objects_ != nullptr && graves_ != nullptr,
           "the actor holders are bound to the tick's records");
  holders_.bind(ai::MatchHolderRecords{&slots, world_objects_, graves_});
  return holders_.build_holder_constraints(terrain_source::terrain_layout_view(terrain), terrain_bytes,
                                           static_cast<std::uint32_t>(slot), slots[slot].movement.flags);
}

// Lives as long as the player, while step replaces its per-tick contents. It keeps a reference to
// the footprints, which must therefore outlive it. Members are initialised in declaration order,
// so inputs has to stay declared before evaluator, which is constructed from it.
struct MatchComputerPlayer::Parts final : public engine::CpuStepServices {
  explicit Parts(const masks::MatchFootprints& footprints_in)
      : footprints(footprints_in),
        holder_footprints(footprints_in),
        holders(footprints_in),
        actor_holders(footprints_in),
        evaluator(inputs) {}

  std::expected<std::unique_ptr<engine::CpuAiWorld>, base::TextError> form_ai_world(
      const engine::CpuWorldView& view) override {
    // The pointer is null until step sets it, so this catches a call made before the first step.
    ZK_CHECK(terrain != nullptr, "the computer player's world has the match terrain");
    const ai::AiWorldServices services{*terrain, holder_footprints, holders, evaluator};
    return ai::form_ai_world(view, services, settings);
  }
  engine::HolderConstraintBuilder& holder_constraints() override { return actor_holders; }
  const engine::GirderStamper* girder_stamper() override { return nullptr; }

  const masks::MatchFootprints& footprints;
  masks::MatchHolderFootprints holder_footprints;
  ai::MatchHolderConstraints holders;
  MatchActorHolders actor_holders;
  ai::CpuEvaluationInputs inputs{};
  ai::CpuEvaluator evaluator;
  ai::AiWorldSettings settings{};
  const terrain_source::TerrainSource* terrain = nullptr;
};

MatchComputerPlayer::MatchComputerPlayer(const masks::MatchFootprints& footprints)
    : parts_(std::make_unique<Parts>(footprints)) {}

// Defined here, where Parts is a complete type, because destroying the owning pointer needs its
// full definition.
MatchComputerPlayer::~MatchComputerPlayer() = default;

std::expected<std::vector<engine::MatchCommand>, base::TextError> MatchComputerPlayer::step(
    engine::TickWorld& world, const engine::SlotTable& actors, const sim::ActorTableTrailer& trailer) {
  Parts& p = *parts_;
  // The configuration and the terrain are both dereferenced without a test, so the tick world must
  // carry them.
  const configuration::MatchConfiguration& configuration = *world.configuration;
  p.terrain = world.terrain;
  // The evaluator was built over this same inputs object, so it is assigned in place. Starting
  // from fresh values keeps the last tick's facing, member count and stock from carrying over when
  // the branches below are skipped.
  p.inputs = ai::CpuEvaluationInputs{};
  p.settings = ai::AiWorldSettings{};
  p.inputs.settings = configuration.cpu.get();
  p.inputs.wind = trailer.entry_context.force_x;
  p.inputs.direction_left = trailer.entry_context.force_x < 0;
  p.inputs.roof = world.terrain->roof;
  p.inputs.enclosed = configuration.force_borders;
  p.settings.obstacle_categories = kObstacleCategories;
  p.settings.gravity = trailer.entry_context.force_y;
  {
    // This block limits the turn and inventory borrows to the gathering of inputs; both are
    // released before the engine step receives the world.
    const auto turn = world.turn.borrow();
    const auto inventory = world.inventory.borrow();
    const sim::TurnRecord& t = turn->turn;
    p.inputs.turn_mark = t.owner_present;
    // Owner numbers count from 1. A zero would wrap in the subtractions below, so without a valid
    // owner the identity, the member count and the weapon counts keep their defaults.
    if (t.owner_team >= 1 && t.owner_team <= configuration::kMaxTeams && t.owner_member >= 1 &&
        t.owner_member <= configuration::kMaxMembers) {
      const std::size_t team = t.owner_team - 1u;
      // Slots are grouped by team: team 2, member 3 gives 1 * kTeamMembers + 2.
      const std::uint64_t slot = team * sim::kTeamMembers + (t.owner_member - 1u);
      p.settings.own_identity = static_cast<std::uint32_t>(slot);
      if (actors[slot].occupied()) {
        const sim::MovementRecord& m = actors[slot].movement;
        p.inputs.mode = static_cast<std::uint32_t>(m.mode);
        p.inputs.facing = m.facing;
        p.inputs.search_off = actors[slot].jump_lock != 0;
      }
      // Counts the occupied slots of the whole team, the acting member included.
      for (std::uint64_t s = team * sim::kTeamMembers; s < (team + 1) * sim::kTeamMembers; ++s) {
        if (actors[s].occupied()) ++p.inputs.remaining_members;
      }
      // The team's stock: what it holds of each weapon the match has prepared and it may use now (a
      // delayed weapon, or one without a weapon record, counts none).
      // A weapon whose commands reach a host this match lacks counts none either.
      const engine::EngineInventory& inv = inventory->inventory;
      const bool material = terrain_source::holds_blast_material(*world.terrain);
      for (const configuration::ConfiguredWeapon& weapon : configuration.weapons) {
        const std::size_t w = weapon.id;
        // The id indexes the delay and ammo tables, so a weapon beyond their range is passed over.
        if (w >= engine::kInventoryWeapons) continue;
        const bool usable = inv.delay[w][team] <= 0 && computer_weapon_hosted(weapon, material);
        p.settings.weapon_counts[w] = usable ? inv.ammo[w][team] : 0;
      }
    }
  }
  // Without computer settings the preferences stay at their defaults. If two descriptors name the
  // same physical weapon, the later one wins.
  if (p.inputs.settings != nullptr) {
    for (const configuration::CpuWeaponDescriptor& d : p.inputs.settings->descriptor) {
      if (d.physical < engine::kCpuWeaponTableSize)
        p.settings.weapon_preferences[d.physical] = d.cell[kPlannerWeightCell];
    }
  }
  // The holders are read from this tick's records while the step runs.
  const auto objects = world.world_objects.borrow();
  // These are pointers into the borrowed world objects, so that borrow has to last until the
  // engine step returns.
  const ai::MatchHolderRecords records{&actors.slots(), &objects->projectile, &objects->grave};
  p.holders.bind(records);
  p.actor_holders.bind(records.world_objects, records.graves);
  return engine::step_computer_player(world, actors, trailer, p);
}

namespace computer_player_detail {
namespace {

// The computer teams' records as the engine keeps them: per team its turn pressure as the word, and
// as the flag bit 0 the team's active byte and bit 1 the mark of the team whose task is running.
constexpr std::uint8_t kTeamActiveBit = 1;
constexpr std::uint8_t kTaskTeamBit = 2;

// A working copy of the engine's cells. The controllers stay empty when the match has no computer
// configuration.
struct TaskRecords {
  ai::CpuTeamRecords records{};
  ai::CpuTaskMark mark{};
  std::optional<ai::CpuControllers> controllers{};
};

TaskRecords task_records(const engine::CpuState& cpu,
                         const configuration::MatchConfiguration& configuration) {
  TaskRecords r;
  for (std::size_t t = 0; t < ai::kCpuTeams; ++t) {
    r.records.teams[t].turn_pressure = static_cast<std::int32_t>(cpu.teams[t].word);
    r.records.teams[t].active = (cpu.teams[t].flag & kTeamActiveBit) != 0 ? 1 : 0;
    // Both conditions are needed. With cpu.active set, a flag of 3 at index 1 gives an active team
    // and a mark for team 2; with cpu.active zero the same flag gives the active team but no mark.
    if (cpu.active != 0 && (cpu.teams[t].flag & kTaskTeamBit) != 0) {
      r.mark.active = 1;
      r.mark.team = static_cast<std::uint8_t>(t + 1);
    }
  }
  if (configuration.cpu != nullptr) {
    ai::CpuControllers controllers{};
    for (std::size_t t = 0; t < ai::kCpuTeams; ++t)
      controllers[t] = static_cast<std::int8_t>(configuration.cpu->raw_difficulty[t]);
    r.controllers = controllers;
  }
  return r;
}

// Writes the records back; a running task gets a fresh player record when it has none.
void store_task_records(engine::CpuState& cpu, const TaskRecords& r) {
  for (std::size_t t = 0; t < ai::kCpuTeams; ++t) {
    cpu.teams[t].word = static_cast<std::uint32_t>(r.records.teams[t].turn_pressure);
    // The flag is rebuilt whole from the records, so the previous team's task bit disappears once
    // the mark moves on. An active team 2 that also runs the task gets 1 | 2 = 3.
    cpu.teams[t].flag =
        static_cast<std::uint8_t>((r.records.teams[t].active != 0 ? kTeamActiveBit : 0) |
                                  (r.mark.active != 0 && r.mark.team == t + 1 ? kTaskTeamBit : 0));
  }
  if (r.mark.active == 0) {
    cpu.active = 0;
    cpu.record.reset();
    return;
  }
  // A task that keeps running keeps its player record.
  if (!r.mark.task) return;
  // task_records never fills mark.task, so a task found here was set by the ai call made since the
  // unpacking.
  const ai::CpuTaskState& task = *r.mark.task;
  auto record = std::make_shared<engine::CpuPlayerRecord>();
  record->output.word = sim::EngineRandom{task.random_word};
  record->output.accuracy = task.level;
  record->output.handicap = static_cast<std::uint8_t>(task.turn_pressure);
  // The first tick drops any option and starts the turn's search.
  record->output.mode = kDropMode;
  // The level comes from the live member count, held to 1 through 8: a count of 0 becomes 1 and 12
  // becomes 8. The task's own level went into the accuracy above.
  record->level = static_cast<std::uint8_t>(std::clamp<std::uint32_t>(task.live_members, 1, kMembersMax));
  cpu.record = std::move(record);
  cpu.active = 1;
}

}  // namespace
}  // namespace computer_player_detail

// The ai call works on the local copy, so a failure returns before anything in the cpu cell has
// changed. The play generator's state is only read, through a const trailer, as input for the new
// task.
std::expected<void, engine::MovementSessionError> start_computer_turn(engine::TickWorld& world,
                                                                      const sim::ActorTableTrailer& trailer,
                                                                      std::uint8_t team, std::uint32_t live) {
  auto cpu = world.cpu.borrow_mut();
  TaskRecords r = task_records(*cpu, *world.configuration);
  auto begun =
      ai::begin_cpu_team_task(r.records, r.mark, r.controllers, team, trailer.random.play.state, live);
  if (!begun) return std::unexpected(engine::MovementSessionError::invalid(begun.error().message()));
  // The task that was running has ended: its player record goes with it.
  cpu->active = 0;
  // This must come before the store, which leaves an existing record alone when the mark is active
  // without a new task; the ended task's record would otherwise survive.
  cpu->record.reset();
  store_task_records(*cpu, r);
  return {};
}

// Succeeds without writing when no task is running. An error from either ai call returns before
// the store, leaving the engine's records as they were.
std::expected<void, base::TextError> end_computer_turn(engine::TickWorld& world,
                                                       const engine::EngineInventory& inventory,
                                                       bool only_without_tumbet) {
  auto cpu = world.cpu.borrow_mut();
  TaskRecords r = task_records(*cpu, *world.configuration);
  if (r.mark.active == 0) return {};
  if (only_without_tumbet) {
    // The inventory is consulted only on this path, for each team's count of active tumbets. If
    // the mark is still active after the call, the store keeps the running player record.
    ai::CpuTeamCounts counts{};
    for (std::size_t t = 0; t < ai::kCpuTeams; ++t) counts[t] = inventory.active_tumbet[t];
    ZK_TRY(ai::end_cpu_task_for_empty_team(r.records, r.mark, r.controllers, counts));
  } else {
    ZK_TRY(ai::end_cpu_team_task(r.records, r.mark, r.controllers));
  }
  store_task_records(*cpu, r);
  return {};
}

}  // namespace zk::factory
