#include "zk/engine/tick.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/common_child_step.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/crate_collection.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/firearms.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/local_requests.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/task_tree.h"
#include "zk/engine/tick_copies.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/rope.h"

namespace zk::engine {

namespace {

constexpr std::uint32_t kTickCpuCheckedTeams = 6;
// The request kinds of the tool requests (terrain_tools::kToolRequestBase and the one after it).
constexpr std::uint32_t kToolUsesKind = 27;
constexpr std::uint32_t kToolActionsKind = 28;
// The journal entry of a weapon, rope or tool use that starts, and the tools' weapon numbers.
constexpr std::uint32_t kUseStartsKind = 1060;
constexpr std::uint32_t kFirstTerrainTool = 25;   // Blow Torch
constexpr std::uint32_t kLastTerrainTool = 27;    // Girder
constexpr std::uint32_t kFirstMobilityTool = 29;  // the rope
constexpr std::uint32_t kLastMobilityTool = 32;   // Teleport
constexpr std::uint32_t kWorldObjectEffectKind = 17;

// The team byte of every team row that the camera regions compare with the current team.
constexpr CameraTeamTable kTickCameraTeams{1, 2, 3, 4, 5, 6};

std::uint64_t command_slot_word(const MatchCommand& command) noexcept {
  std::uint64_t slot = 0;
  for (std::size_t i = 0; i < 8; ++i) slot |= static_cast<std::uint64_t>(command.bytes[24 + i]) << (8 * i);
  return slot;
}

bool any_team_member(const configuration::MatchConfiguration& configuration) noexcept {
  return std::any_of(configuration.roster.begin(), configuration.roster.end(),
                     [](const configuration::RosterTeam& team) { return team.count != 0; });
}

bool fall_limit_weapon_present(const configuration::MatchConfiguration& configuration) noexcept {
  return std::any_of(
      configuration.weapons.begin(), configuration.weapons.end(),
      [](const configuration::ConfiguredWeapon& weapon) { return weapon.id != kFallLimitExemptWeapon; });
}

// Step 4: the fall-limit word of every occupied slot that has none yet, and the current-tumbet mark
// of every occupied slot. The fall-limit word is the slot's second context word pair, the mark its
// context tail word.
std::expected<void, base::TextError> set_fall_limits(SlotTable& slots, const sim::ActorTableTrailer& trailer,
                                                     const configuration::MatchConfiguration& configuration,
                                                     const sim::TurnRecord& turn) {
  if (fall_limit_weapon_present(configuration)) {
    const std::int32_t limit = ZK_TRY(tick_fall_limit(trailer.entry_context.force_y));
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      if (!slots[n].occupied() || slots[n].context.second_context_present != 0) continue;
      sim::ContextWords& words = slots.edit(n).context;
      words.second_context_present = 1;
      words.second_context_value = static_cast<std::uint32_t>(limit);
    }
  }
  const std::int64_t current = (static_cast<std::int64_t>(turn.owner_team) - 1) * 8 +
                               (static_cast<std::int64_t>(turn.owner_member) - 1);
  const bool playing = turn.owner_present != 0 &&
                       (turn.phase == sim::TurnPhase::Active || turn.phase == sim::TurnPhase::Retreat);
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    if (!slots[n].occupied()) continue;
    const std::uint32_t mark = playing && static_cast<std::int64_t>(n) == current ? 1 : 0;
    if (slots[n].context.context_tail_word != mark) slots.edit(n).context.context_tail_word = mark;
  }
  return {};
}

// The registry block as the tick starts it.
RegistryBlock tick_registry_block(const MatchEngine& engine, std::uint8_t carry) {
  RegistryBlock block = engine.registry;
  if (engine.configuration.match_menu_scope == 0) block.local_match = 1;
  block.carry = carry;
  block.status = 0;
  if (block.pending278 > 0) --block.pending278;
  for (auto& record : block.focus) record[0] = 0;
  return block;
}

// Whether a weapon number names a tool: the terrain tools (Blow Torch, Pneumatic Drill, Girder) and
// the mobility tools (the rope, Bungee, Parachute, Teleport).
bool is_tool_weapon(std::uint32_t weapon) noexcept {
  return (weapon >= kFirstTerrainTool && weapon <= kLastTerrainTool) ||
         (weapon >= kFirstMobilityTool && weapon <= kLastMobilityTool);
}

std::int32_t& add_wrapping(std::int32_t& counter, std::uint32_t amount) noexcept {
  counter = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) + amount);
  return counter;
}

// Step 13: the tool statistics of the actors from the journal's index entries. A tool request
// carries its amount in its second word (terrain_tools::push_tool_request): the first kind adds to
// the actor's tool uses, the second to its tool actions. The start of a use of a tool (its use
// entry names the weapon in its third word) counts once in the started tool uses. The combat
// counters are not touched: they are credited by the statistics notices alone.
void add_journal_statistics(ActorStatisticsWords& statistics, const RequestJournal& journal) {
  for (const JournalIndexEntry& entry : journal.index) {
    if (entry.entity >= sim::kActorSlots) continue;
    const std::size_t slot = static_cast<std::size_t>(entry.entity);
    if (entry.kind == kToolUsesKind) {
      add_wrapping(statistics.tool_uses[slot], entry.data[1]);
    } else if (entry.kind == kToolActionsKind) {
      add_wrapping(statistics.tool_actions[slot], entry.data[1]);
    } else if (entry.kind == kUseStartsKind && is_tool_weapon(entry.data[2])) {
      add_wrapping(statistics.tools_started[slot], 1);
    }
  }
}

// The mark the tick opens on the engine's actor table: rolled back unless the tick keeps it.
class TickSlotMark {
 public:
  explicit TickSlotMark(SlotTable& table) : table_(table), mark_(table.mark()) {}
  TickSlotMark(const TickSlotMark&) = delete;
  TickSlotMark& operator=(const TickSlotMark&) = delete;
  ~TickSlotMark() {
    if (open_) table_.rollback(mark_);
  }
  void keep() {
    ZK_CHECK(open_, "the tick keeps its slot mark once");
    table_.keep(mark_);
    open_ = false;
  }

 private:
  SlotTable& table_;
  SlotTable::Mark mark_;
  bool open_ = true;
};

// The tick works on the engine's own world-object table, moved into the tick world under the
// table's undo: a record is copied into the undo the first time the tick reaches it for change, so
// that a tick copies only the records it may have written. Unless the tick keeps its changes, the
// undo puts the table back and hands it back to the engine as it was.
class TickProjectileUndo {
 public:
  TickProjectileUndo(MatchEngine& engine, TickWorld& world) : engine_(engine) {
    auto objects = world.world_objects.borrow_mut();
    objects->projectile = std::move(engine.projectile);
    table_ = &objects->projectile;
    table_->open_undo();
  }
  TickProjectileUndo(const TickProjectileUndo&) = delete;
  TickProjectileUndo& operator=(const TickProjectileUndo&) = delete;
  ~TickProjectileUndo() {
    if (!open_) return;
    table_->rollback_undo();
    engine_.projectile = std::move(*table_);
  }
  // Closes the undo before the commit moves the table back into the engine.
  void keep() noexcept {
    table_->close_undo();
    open_ = false;
  }

 private:
  MatchEngine& engine_;
  ProjectileTable* table_ = nullptr;
  bool open_ = true;
};

// The tick's journal works on the engine's own common registry, moved into the journal under a
// mark, instead of on a copy (copying its hash index costs a node allocation per identity every
// tick). The registry logs every change it makes while a mark is open, so that a failing tick takes
// them back and hands the registry back to the engine as it was; the commit closes the mark and
// moves the registry home with the rest of the journal. Nothing else in the engine reads the
// registry while the tick holds it.
class TickRegistryMark {
 public:
  TickRegistryMark(MatchEngine& engine, TickWorld& world) : engine_(engine) {
    auto journal = world.journal.borrow_mut();
    journal->registry = std::move(engine.common_registry);
    registry_ = &journal->registry;
    mark_ = registry_->mark();
  }
  TickRegistryMark(const TickRegistryMark&) = delete;
  TickRegistryMark& operator=(const TickRegistryMark&) = delete;
  ~TickRegistryMark() {
    if (!open_) return;
    registry_->rollback(mark_);
    engine_.common_registry = std::move(*registry_);
  }
  // Closes the mark before the commit moves the registry back into the engine.
  void keep() {
    ZK_CHECK(open_, "the tick keeps its registry mark once");
    registry_->keep(mark_);
    open_ = false;
  }

 private:
  MatchEngine& engine_;
  CommonRegistry* registry_ = nullptr;
  CommonRegistry::Mark mark_{};
  bool open_ = true;
};

// The tick works on the engine's own inventory and graves in place (see TickInventory and
// TickWorldObjects), each with a copy taken before the tick world is built: unless the tick keeps its
// changes, the copy is put back, so that a failing tick leaves the record as it found it.
//
// The copy is kept from tick to tick on the heap (the records are too large for the tick's stack
// frame, and allocating and filling a copy of both every tick is a large part of what a tick spends
// around its phases). The records are plain bytes, and the kept copy is a cache keyed by the whole
// record: a tick compares it with the record byte for byte and copies the record into it only when
// they differ, so that what the tick puts back is always the record as this tick found it, whichever
// engine or writer changed it since the copy was taken. A committing tick leaves the copy as it was; a
// failing one makes the record equal to it again. Each thread keeps one copy per record type; a tick that
// starts while another tick of the thread holds it (which no tick does) takes a copy of its own.
template <typename Record>
class TickRecordUndo {
  static_assert(std::is_trivially_copyable_v<Record>, "the kept copy is compared and copied as bytes");

 public:
  explicit TickRecordUndo(Record& record) : record_(record), saved_(std::move(kept())) {
    if (saved_ == nullptr) {
      saved_ = std::make_unique<Record>();
      std::memcpy(saved_.get(), &record_, sizeof(Record));
    } else if (std::memcmp(saved_.get(), &record_, sizeof(Record)) != 0) {
      std::memcpy(saved_.get(), &record_, sizeof(Record));
    }
  }
  TickRecordUndo(const TickRecordUndo&) = delete;
  TickRecordUndo& operator=(const TickRecordUndo&) = delete;
  ~TickRecordUndo() {
    if (open_) std::memcpy(&record_, saved_.get(), sizeof(Record));
    if (kept() == nullptr) kept() = std::move(saved_);
  }
  void keep() {
    ZK_CHECK(open_, "the tick keeps its record undo once");
    open_ = false;
  }

 private:
  static std::unique_ptr<Record>& kept() {
    thread_local std::unique_ptr<Record> copy;
    return copy;
  }

  Record& record_;
  std::unique_ptr<Record> saved_;
  bool open_ = true;
};

// The tick world of one tick, built in storage that the thread keeps from tick to tick: the world is
// large, and a new one every tick costs a large allocation and its release. A world is built afresh
// in the storage by every tick (with a serial number of its own), so nothing of an earlier tick's
// world reaches the next one. A tick that starts while another tick of the thread holds the storage
// (which no tick does) builds its world on the heap instead.
class TickWorldPlace {
 public:
  TickWorldPlace(MatchEngine& engine, std::uint8_t carry, const SuddenDeath& sudden_death) {
    std::unique_ptr<Storage>& kept = storage();
    if (kept == nullptr) kept = std::make_unique<Storage>();
    if (kept->held) {
      own_ = std::make_unique<TickWorld>(engine, carry, sudden_death);
      world_ = own_.get();
      return;
    }
    world_ = std::construct_at(reinterpret_cast<TickWorld*>(kept->bytes), engine, carry, sudden_death);
    kept->held = true;
  }
  TickWorldPlace(const TickWorldPlace&) = delete;
  TickWorldPlace& operator=(const TickWorldPlace&) = delete;
  ~TickWorldPlace() {
    if (own_ != nullptr) return;
    std::destroy_at(world_);
    storage()->held = false;
  }
  [[nodiscard]] TickWorld& operator*() const noexcept { return *world_; }
  [[nodiscard]] TickWorld* operator->() const noexcept { return world_; }

 private:
  struct Storage {
    alignas(TickWorld) std::byte bytes[sizeof(TickWorld)];
    bool held = false;
  };
  static std::unique_ptr<Storage>& storage() {
    thread_local std::unique_ptr<Storage> kept;
    return kept;
  }

  std::unique_ptr<TickWorld> own_;
  TickWorld* world_ = nullptr;
};

// What step 15 decided: the plane and staged copy that replace the terrain's, if any.
struct TerrainRebuild {
  std::optional<TerrainCheckpoint> terrain;
};

std::expected<TerrainRebuild, base::TextError> rebuild_changed_terrain(TickWorld& world,
                                                                       const MatchEngine& engine,
                                                                       const GirderStamper* girders) {
  auto changes = world.terrain_changes.borrow_mut();
  auto held = world.held_terrain.borrow_mut();
  const bool flagged = *world.terrain_changed.borrow() != 0;
  if (changes->craters.empty() && changes->girders.empty() && !flagged) return TerrainRebuild{};
  TerrainRebuild rebuild;
  if (held->has_value()) {
    rebuild.terrain = std::move(**held);
    held->reset();
  } else {
    rebuild.terrain = ZK_TRY(current_terrain_copy(*changes, engine.terrain, girders));
  }
  ZK_CHECK(rebuild.terrain->plane.size() == engine.terrain.row_extent(),
           "checked staged collision row extent");
  return rebuild;
}

// The team sizes of the configuration as the cue writers check them.
CueRoster tick_cue_roster(const configuration::MatchConfiguration& configuration) {
  std::array<std::uint8_t, kCueRosterTeams> sizes{};
  for (std::size_t t = 0; t < sizes.size() && t < configuration.roster.size(); ++t) {
    sizes[t] = configuration.roster[t].count;
  }
  return cue_roster(sizes);
}

// Step 12's common children: the sparks, debris and scene bubbles that fire and blasts leave behind
// take one step a tick, after the deferred constructors (the last phase whose blasts make them), so
// that every child moves, ages and retires in the tick's own records and a failing tick takes that
// back with the rest.
std::expected<void, base::TextError> step_tick_common_children(TickWorld& world, SlotTable& slots,
                                                               sim::ActorTableTrailer& trailer) {
  auto objects = world.world_objects.borrow_mut();
  auto sequence = world.projectile_sequence.borrow_mut();
  auto journal = world.journal.borrow_mut();
  auto shared = world.shared.borrow_mut();
  auto scenes = world.scene_children.borrow_mut();
  ActorTable actors;
  actors.slots = &slots;
  CommonChildWorld children;
  children.actors = &actors;
  children.random = &trailer.random;
  children.gravity = trailer.entry_context.force_y;
  children.water_level = trailer.entry_context.world_height;
  children.journal = &*journal;
  children.roster = tick_cue_roster(*world.configuration);
  children.owner = &shared->fire;
  children.projectiles = &objects->projectile;
  children.order = &sequence->sequence;
  children.scenes = scenes->children;
  return step_match_common_children(children);
}

}  // namespace

std::uint64_t next_tick_world_serial() noexcept {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

TickWorld::TickWorld(MatchEngine& engine, std::uint8_t carry, const SuddenDeath& tick_sudden_death)
    : configuration(&engine.configuration),
      terrain(&engine.terrain),
      receipts(std::in_place, ReceiptMarks{{}, carry}),
      cpu(std::in_place, engine.cpu),
      statistics(std::in_place, engine.statistics),
      environment(std::in_place, engine.environment.water_start, engine.environment.water_target,
                  engine.environment.water_progress, engine.environment.water_coefficient,
                  engine.environment.environmental_progress, engine.environment.environmental_value,
                  engine.environment.controller, engine.environment.envelope_gain,
                  engine.environment.envelope_triangle),
      root_hud(std::in_place, copy_caption_ring(engine.root_hud)),
      world_configuration(std::in_place, engine.world_configuration),
      inventory(std::in_place, engine.inventory, engine.manual_selection_locked, engine.cheats_shared),
      turn(std::in_place, engine.turn, engine.turn_control),
      death(std::in_place, engine.death_requested, engine.death_animation, std::nullopt, RemovedActors{},
            engine.death_bubble_accumulators),
      world_objects(std::in_place, engine.grave),
      projectile_sequence(std::in_place, engine.projectile_sequence),
      registry(std::in_place, tick_registry_block(engine, carry)),
      scene_tasks(std::in_place, engine.environment.scene_tasks, engine.environment.scene_tasks_next_order),
      sudden_death(std::in_place, tick_sudden_death),
      shared(std::in_place, engine.shared, engine.fire, engine.mine_deck, engine.kamikaze_started,
             engine.environment.health_bars),
      actor_inventory(std::in_place, engine.actor_inventory),
      actor_statistics(std::in_place, engine.actor_statistics),
      actor_blast_words(std::in_place, engine.actor_blast_words),
      idle_fidget(std::in_place, engine.idle_fidget),
      settlement(std::in_place, engine.settlement),
      turn_cycle(std::in_place, engine.turn_cycle),
      team_bars(std::in_place, engine.team_bars),
      announcements(std::in_place, engine.announcements),
      ambient_loop(std::in_place, engine.ambient_loop),
      timed_drops(std::in_place, engine.timed_drops),
      controller_countdown(std::in_place, engine.controller_countdown),
      scene_children(std::in_place, engine.scene_children),
      crates(std::in_place, engine.crates),
      turn_crates(std::in_place, engine.turn_crates) {
  // A contact mark stands for one tick only.
  clear_contact_marks(*actor_blast_words.borrow_mut());
  // The weapon-delay announcements and the command requests are this tick's lists: the engine keeps
  // none of them.
  auto cycle = turn_cycle.borrow_mut();
  cycle->delay_announcements.clear();
  cycle->command_requests.clear();
}

std::uint64_t MatchCommand::slot() const noexcept {
  return command_slot_word(*this);
}

void MatchCommand::set_slot(std::uint64_t slot) noexcept {
  for (std::size_t i = 0; i < 8; ++i) bytes[24 + i] = static_cast<std::uint8_t>(slot >> (8 * i));
}

MatchCommand MatchCommand::make(std::uint8_t kind, std::uint64_t slot,
                                const std::array<std::uint8_t, kMatchCommandPayloadBytes>& payload) {
  MatchCommand command;
  command.bytes[0] = kind;
  std::copy(payload.begin(), payload.end(), command.bytes.begin() + 1);
  command.set_slot(slot);
  return command;
}

std::expected<void, base::TextError> validate_tick_commands(const MatchEngine& engine,
                                                            std::span<const MatchCommand> commands) {
  if (commands.size() > kTickCommandLimit) return std::unexpected(base::TextError(kCommandQueueFull));
  const configuration::CpuSettings* cpu = engine.configuration.cpu.get();
  for (const MatchCommand& command : commands) {
    if (command.kind() == kCpuTargetCommand) return std::unexpected(base::TextError(kCpuTargetOrigin));
    const std::uint64_t slot = command.slot();
    // The team index as a byte, as the check has always read it.
    const auto team = static_cast<std::uint8_t>(slot / 8);
    if (team < kTickCpuCheckedTeams && cpu != nullptr && cpu->teams[team].is_computer != 0) {
      return std::unexpected(base::TextError(kComputerTeamCommand));
    }
    if (!slot_holds_actor(engine.actors, slot)) return std::unexpected(base::TextError(kUnavailableTumbet));
  }
  return {};
}

std::expected<std::int32_t, base::TextError> tick_fall_limit(std::int32_t gravity) {
  const auto limit = sim::fall_height_for_speed_limit(gravity);
  if (limit) return *limit;
  switch (limit.error().kind) {
    case 0:
      return std::unexpected(base::TextError(kZeroGravity));
    case 1:
      return std::unexpected(base::TextError(kMinimumGravity));
    default:
      return std::unexpected(base::TextError(fmt::format(
          "constructor198 force{} requires signed velocity/lookahead overflow before its threshold; that "
          "wrapped control domain is unavailable",
          gravity)));
  }
}

std::string movement_error_to_string(const MovementSessionError& error) {
  return error.message();
}

std::expected<void, base::TextError> append_world_object_effect(RequestJournal& journal, ActorTable& actors,
                                                                std::uint64_t object, std::uint64_t handle,
                                                                std::uint64_t value,
                                                                const std::array<std::uint8_t, 20>& payload) {
  if (auto flushed = flush_actor_requests(journal, actors); !flushed) {
    return std::unexpected(session_text(flushed.error()));
  }
  if (auto pushed = push_unowned_entity_effect(journal, world_object_identity(object), handle, value, payload,
                                               kWorldObjectEffectKind);
      !pushed) {
    return std::unexpected(session_text(pushed.error()));
  }
  return {};
}

std::expected<TickOutput, base::TextError> advance_match_tick(MatchEngine& engine,
                                                              std::span<const MatchCommand> commands,
                                                              std::uint8_t carry, TickServices& services) {
  // 1. The commands are checked before anything is copied.
  ZK_TRY(validate_tick_commands(engine, commands));
  const configuration::MatchConfiguration& configuration = engine.configuration;

  // 2. The working actor table, and the sudden-death inputs. The tick changes the engine's own table
  // under a mark: a failing tick takes every change back on its way out, the commit keeps them. Only
  // the slots the tick touches are copied, instead of the whole table twice.
  TickSlotMark slot_mark(engine.actors);
  SlotTable* const working = &engine.actors;
  sim::ActorTableTrailer trailer = engine.trailer;
  SuddenDeath sudden_death = engine.sudden_death;
  if (engine.pending_sudden_death != 0) {
    sudden_death.round_ms = 0;
    sudden_death.transition_delay = 1;
  }

  // 3. The tick world, then the pending cheat words on its working copies.
  // Every record starts as the engine's, built in place; the inventory record and the graves are the
  // engine's own, under their undos. The undos are opened before the world, so that the world is
  // gone before they put the records back.
  TickRecordUndo<EngineInventory> inventory_undo(engine.inventory);
  TickRecordUndo<GraveTable> grave_undo(engine.grave);
  const TickWorldPlace world(engine, carry, sudden_death);
  // Without pending words nothing is taken for change (see the commit).
  if (engine.cheats_pending != 0) {
    auto hud = world->root_hud.borrow_mut();
    auto words = world->world_configuration.borrow_mut();
    auto inventory = world->inventory.borrow_mut();
    CheatWorkingCopies copies{hud->hud, *words, *working, inventory->cheats_shared};
    apply_pending_cheat_words(engine.cheats_pending, copies);
  }

  // 4. Fall limits and current-tumbet marks.
  if (any_team_member(configuration)) {
    ZK_TRY(set_fall_limits(*working, trailer, configuration, engine.turn));
    world->flags.borrow_mut()->fall_limit = 1;
  }

  // 5 and 6. The working copy of the computer player's state with its own record, then the
  // world-object table and the common registry, which the tick world takes over from the engine under
  // their undos (the registry into the journal).
  {
    auto cpu = world->cpu.borrow_mut();
    *cpu = copy_list_block_record(
        *cpu, [&services](const CpuPlayerRecord& record) { return services.copy_cpu_record(record); });
  }
  TickProjectileUndo projectile_undo(engine, *world);
  TickRegistryMark registry_mark(engine, *world);

  // 7 and 8. The computer player's commands, then the runtime's.
  std::vector<MatchCommand> tick_commands = ZK_TRY(services.step_computer_player(*world, *working, trailer));
  // The step sees the working table read-only; its commit and its draws of `play` land here.
  apply_cpu_step_effects(*world, *working, trailer);
  ZK_CHECK(tick_commands.size() <= kCpuCommandLimit, "computer player command count");
  const std::size_t cpu_commands = tick_commands.size();
  if (cpu_commands + commands.size() > kTickCommandLimit) {
    return std::unexpected(base::TextError(kCombinedQueueFull));
  }
  tick_commands.insert(tick_commands.end(), commands.begin(), commands.end());
  world->commands = tick_commands;
  world->cpu_command_count = cpu_commands;

  // 9. The world obstacles.
  ZK_CHECK(engine.terrain.plane().size() == engine.terrain.row_extent(),
           "private terrain layout and row extent remain valid");
  const std::vector<ObstacleEntry> obstacles = ZK_TRY(services.collect_world_obstacles(*world));

  // 10. The movement context.
  const TickMovementContext context{terrain_source::terrain_layout_view(engine.terrain), {}};
  const GirderStamper* girders = services.girder_stamper();

  // 11. The actor step, with the records it changes borrowed for the call.
  std::expected<ActorStepSummary, MovementSessionError> stepped = std::unexpected(MovementSessionError{});
  std::array<std::uint8_t, sim::kActorSlots> moved{};
  {
    ActorStepServices& step_services = services.actor_step_services(*world);
    std::uint32_t active_elapsed = 0;
    std::int32_t removal_y = 0;
    CameraBounds bounds{};
    {
      auto shared = world->shared.borrow();
      auto environment = world->environment.borrow();
      active_elapsed = shared->shared.active_elapsed;
      removal_y = environment->controller.removal_y;
      bounds = camera_bounds(base::Fixed::from_raw(environment->controller.left_fixed),
                             base::Fixed::from_raw(environment->controller.top_fixed));
    }
    auto changes = world->terrain_changes.borrow_mut();
    auto inventory_record = world->inventory.borrow_mut();
    auto actor_inventory = world->actor_inventory.borrow_mut();
    auto statistics_words = world->actor_statistics.borrow_mut();
    auto death = world->death.borrow_mut();
    auto camera = world->camera_regions.borrow_mut();
    auto candidates = world->camera_candidates.borrow_mut();
    auto last_failure = world->last_failure.borrow_mut();
    auto step_flags = world->flags.borrow_mut();
    auto step_journal = world->journal.borrow_mut();
    auto sprites = world->effect_sprites.borrow_mut();

    ActorStepWorld step_world;
    step_world.terrain = &engine.terrain;
    step_world.changes = &*changes;
    step_world.girders = girders;
    step_world.inventory = &inventory_record->inventory;
    step_world.actor_inventory = &*actor_inventory;
    step_world.weapons = services.actor_step_weapons();
    step_world.statistics = &*statistics_words;
    step_world.active_elapsed = active_elapsed;
    step_world.removal_y = removal_y;
    step_world.removed = &death->removed;
    step_world.camera = &*camera;
    step_world.camera_candidates = &*candidates;
    step_world.camera_bounds = &bounds;
    step_world.team_count = configuration.teams.size();
    step_world.team_table = &kTickCameraTeams;
    step_world.last_failure = &*last_failure;
    step_world.herd_result = &step_flags->status[0];
    step_world.moved = &moved;
    // The death scenes work on the same borrowed records as the step.
    DeathSceneServices* scene_services = services.death_scene_services(*world);
    const sim::MoverCollisionView* movement_view = services.movement_view();
    JournalIdentityRetirement retirement;
    DeathStepContext scenes;
    std::optional<TickCell<IdleFidgetWords>::Exclusive> fidget;
    if (scene_services != nullptr && movement_view != nullptr) {
      fidget.emplace(world->idle_fidget.borrow_mut());
      scenes.services = scene_services;
      scenes.retirement = &retirement;
      scenes.journal = &*step_journal;
      scenes.death = &*death;
      scenes.inventory = &inventory_record->inventory;
      scenes.fidget = &**fidget;
      scenes.surrender_hold = &actor_inventory->surrender_hold;
      scenes.weapon_use_mark = &actor_inventory->weapon_use_mark;
      scenes.camera_regions = &*camera;
      scenes.camera_bounds = &bounds;
      scenes.camera_candidates = &*candidates;
      scenes.team_count = configuration.teams.size();
      scenes.team_table = &kTickCameraTeams;
      scenes.last_failure = &*last_failure;
      scenes.view = movement_view;
      scenes.world_height = static_cast<std::uint32_t>(trailer.entry_context.world_height);
      step_world.death_scenes = &scenes;
    }
    if (RopeVisitWorld* rope = services.rope_visit_world(*world); rope != nullptr) {
      rope->journal = &*step_journal;
      rope->terrain = &engine.terrain;
      rope->girders = girders;
      rope->registry = &step_journal->registry;
      rope->inventory = &inventory_record->inventory;
      if (rope->mode_context != nullptr) {
        rope->mode_context->journal = &*step_journal;
        rope->mode_context->inventory = &inventory_record->inventory;
      }
      step_world.rope_visits = rope;
    }
    stepped =
        step_match_actors(*working, trailer, obstacles, step_world, step_services, *step_journal, *sprites);
  }
  if (!stepped) {
    std::optional<std::string> stored = std::exchange(*world->last_failure.borrow_mut(), std::nullopt);
    if (stored) return std::unexpected(base::TextError(std::move(*stored)));
    return std::unexpected(base::TextError(movement_error_to_string(stepped.error())));
  }
  // The tumbets that moved in the step may open the crates they come upon from the next tick on.
  raise_collect_flags(*world->crates.borrow_mut(), *working, moved);

  // 12. Homing and deferred constructors, the common children, then turn settlement.
  ZK_TRY(services.step_homing_constructors(*working, trailer, *world));
  ZK_TRY(step_tick_common_children(*world, *working, trailer));
  ZK_TRY(services.settle_turn(*working, trailer, *world, context));

  // 13. Tool statistics from the journal.
  {
    auto statistics = world->actor_statistics.borrow_mut();
    add_journal_statistics(*statistics, *world->journal.borrow());
  }

  // 14. The scene task tree, worked on in a copy, as a record that the tree refuses fails the tick.
  // A promotion changes only the registry: the tree takes it without change and without fail, so a
  // tick whose records are all promotions (a tumbet that moves brings its body to the front every
  // tick) or that has none leaves the tree as it is, and copies nothing.
  std::optional<TaskTree> draw_tasks;
  {
    auto journal = world->journal.borrow();
    const bool tree_records = std::ranges::any_of(
        journal->task_events, [](const TaskEvent& event) { return event.kind != kTaskPromotedBody; });
    if (tree_records) {
      draw_tasks.emplace(engine.draw_tasks);
      ZK_TRY(apply_scene_task_records(*draw_tasks, journal->task_events));
    }
  }

  // 15. The changed terrain.
  TerrainRebuild rebuild = ZK_TRY(rebuild_changed_terrain(*world, engine, girders));

  // 16. Commit: nothing below can fail.
  projectile_undo.keep();
  // The output is built where the caller receives it: it holds the effect sprites, and a finished
  // output moved into the result would copy them once more.
  std::expected<TickOutput, base::TextError> result(std::in_place);
  TickOutput& output = *result;
  output.summary = *stepped;
  if (rebuild.terrain) {
    const auto restored =
        terrain_source::restore_terrain_checkpoint(engine.terrain, std::move(*rebuild.terrain));
    ZK_CHECK(restored.has_value(), "checked staged collision row extent");
    ++engine.terrain_revision;
    output.terrain_rebuilt = 1;
  }
  engine.cpu = std::move(world->cpu.take_parts());
  engine.statistics = std::move(world->statistics.take_parts());
  {
    const TickEnvironment& environment = world->environment.take_parts();
    engine.environment.water_start = environment.water_start;
    engine.environment.water_target = environment.water_target;
    engine.environment.water_progress = environment.water_progress;
    engine.environment.water_coefficient = environment.water_coefficient;
    engine.environment.environmental_progress = environment.environmental_progress;
    engine.environment.environmental_value = environment.environmental_value;
    engine.environment.controller = environment.controller;
    engine.environment.envelope_gain = environment.envelope_gain;
    engine.environment.envelope_triangle = environment.envelope_triangle;
  }
  {
    TickRootHud& hud = world->root_hud.take_parts();
    engine.root_hud = std::move(hud.hud);
    output.root_hud_list = std::move(hud.announcements);
  }
  // The configuration words and the scene task slots start as exact copies of the engine's, and
  // only the tick's commit writes the engine's: a record that no step took for change (the cell
  // counts every exclusive borrow, the only way to change it) still equals the engine's, and is not
  // copied back.
  if (world->world_configuration.exclusive_borrows() != 0) {
    engine.world_configuration = world->world_configuration.take_parts();
  }
  {
    // The inventory record worked on the engine's own inventory: only the bytes beside it move.
    const TickInventory& record = world->inventory.take_parts();
    inventory_undo.keep();
    engine.manual_selection_locked = record.manual_selection_locked;
    engine.cheats_shared = record.cheats_shared;
  }
  {
    const TickTurn& turn = world->turn.take_parts();
    engine.turn = turn.turn;
    engine.turn_control = turn.control;
  }
  {
    TickDeath& death = world->death.take_parts();
    engine.death_requested = death.requested;
    engine.death_animation = death.animation;
    engine.death_bubble_accumulators = death.bubble_accumulators;
  }
  {
    TickWorldObjects& objects = world->world_objects.take_parts();
    engine.projectile = std::move(objects.projectile);
    // The graves were worked on in place.
    grave_undo.keep();
  }
  {
    TickProjectileSequence& sequence = world->projectile_sequence.take_parts();
    engine.projectile_sequence = sequence.sequence;
    output.projectile_lists = std::move(sequence.lists);
    output.first_status = sequence.first_status;
    output.second_status = sequence.second_status;
    output.third_status = sequence.third_status;
  }
  engine.registry = world->registry.take_parts();
  const RegistryBlock& registry = engine.registry;
  {
    const bool changed = world->scene_tasks.exclusive_borrows() != 0;
    TickSceneTasks& tasks = world->scene_tasks.take_parts();
    if (changed) {
      engine.environment.scene_tasks = tasks.scene_tasks;
      engine.environment.scene_tasks_next_order = tasks.next_order;
    }
    output.scene_task_lists = std::move(tasks.lists);
  }
  engine.sudden_death = world->sudden_death.take_parts();
  engine.actor_inventory = std::move(world->actor_inventory.take_parts());
  engine.actor_statistics = std::move(world->actor_statistics.take_parts());
  engine.actor_blast_words = std::move(world->actor_blast_words.take_parts());
  engine.idle_fidget = std::move(world->idle_fidget.take_parts());
  engine.settlement = std::move(world->settlement.take_parts());
  {
    TurnCycleRecords& cycle = world->turn_cycle.take_parts();
    output.delay_announcements = std::exchange(cycle.delay_announcements, {});
    engine.turn_cycle = std::move(cycle);
  }
  engine.team_bars = world->team_bars.take_parts();
  engine.announcements = std::move(world->announcements.take_parts());
  engine.ambient_loop = world->ambient_loop.take_parts();
  engine.timed_drops = std::move(world->timed_drops.take_parts());
  engine.controller_countdown = world->controller_countdown.take_parts();
  engine.scene_children = std::move(world->scene_children.take_parts());
  engine.crates = std::move(world->crates.take_parts());
  engine.turn_crates = world->turn_crates.take_parts();
  {
    const TickSharedWords& shared = world->shared.take_parts();
    engine.shared = shared.shared;
    engine.fire = shared.fire;
    engine.mine_deck = shared.mine_deck;
    engine.kamikaze_started = shared.kamikaze_started;
    engine.environment.health_bars = shared.health_bars;
  }
  registry_mark.keep();
  // The journal's parts move out of the world's own journal, which the world drops with the rest.
  RequestJournal& committed = world->journal.take_parts();
  engine.common_registry = std::move(committed.registry);
  slot_mark.keep();
  engine.trailer = trailer;
  if (draw_tasks) engine.draw_tasks = std::move(*draw_tasks);
  engine.pending_sudden_death = 0;
  engine.cheats_pending = 0;

  // The output.
  output.marks = world->receipts.take();
  output.index = std::move(committed.index);
  output.health_receipts = std::move(committed.health_receipts);
  output.craters = std::move(world->terrain_changes.borrow_mut()->craters);
  output.actor_effects = std::move(committed.actor_effects);
  output.common_cues = std::move(committed.common_cues);
  output.entity_effects = std::move(committed.entity_effects);
  output.pending_effects = std::move(committed.pending_effects);
  {
    TickOutputLists lists = world->outputs.take();
    output.output_a = std::move(lists.a);
    output.output_b = std::move(lists.b);
    output.bytes = std::move(lists.bytes);
  }
  output.cues = world->cues.take();
  output.settle = output.first_status == 1 || registry.status != 0 ? 1 : 0;
  output.status_bytes = world->flags.borrow()->status;
  output.effect_sprites = world->effect_sprites.take_parts();
  output.weapon_attacks = world->weapon_attacks.take();
  return result;
}

}  // namespace zk::engine
