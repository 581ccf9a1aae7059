// The tick world: the records that the phases of one engine tick share. The tick fills it with
// working copies of the engine parts it may change, the phases borrow the records they change one
// by one, and only a tick whose phases all succeeded moves the copies into the engine; a failed
// tick drops the whole world, so the engine never sees a half-finished tick. A few large records
// (the world-object table, the common registry, the inventory and the graves) are the engine's own,
// worked on in place under an undo that the tick opens beside the world and that puts them back
// unless the tick commits.
//
// Every record is a TickCell: a value that is borrowed shared (any number of readers) or exclusive
// (one writer, no readers). A phase that holds several records takes them in a fixed order and
// releases them before the next phase; borrowing a record that is already held exclusively, or
// exclusively while it is held at all, is a broken invariant.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/turn_settlement.h"
#include "zk/engine/turn_start.h"
#include "zk/sim/effect_sprite.h"

namespace zk::engine {

struct MatchCommand;

template <typename T>
class TickCell {
 public:
  // An exclusive borrow; the record is released when the borrow is dropped.
  class Exclusive {
   public:
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;
    Exclusive(Exclusive&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Exclusive& operator=(Exclusive&&) = delete;
    ~Exclusive() {
      if (cell_ != nullptr) cell_->state_ = 0;
    }
    [[nodiscard]] T& operator*() const noexcept { return cell_->value_; }
    [[nodiscard]] T* operator->() const noexcept { return &cell_->value_; }

   private:
    friend class TickCell;
    explicit Exclusive(TickCell& cell) noexcept : cell_(&cell) {}
    TickCell* cell_ = nullptr;
  };

  // A shared borrow.
  class Shared {
   public:
    Shared(const Shared& other) noexcept : cell_(other.cell_) { ++cell_->state_; }
    Shared& operator=(const Shared&) = delete;
    Shared(Shared&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Shared& operator=(Shared&&) = delete;
    ~Shared() {
      if (cell_ != nullptr) --cell_->state_;
    }
    [[nodiscard]] const T& operator*() const noexcept { return cell_->value_; }
    [[nodiscard]] const T* operator->() const noexcept { return &cell_->value_; }

   private:
    friend class TickCell;
    explicit Shared(const TickCell& cell) noexcept : cell_(&cell) {}
    const TickCell* cell_ = nullptr;
  };

  TickCell() = default;
  explicit TickCell(T value) : value_(std::move(value)) {}
  // Builds the value from the arguments in place (braced), for a large record that starts as a
  // copy of the engine's: built blank first, it would be written twice.
  template <typename... Args>
  explicit TickCell(std::in_place_t, Args&&... args) : value_{std::forward<Args>(args)...} {}
  TickCell(const TickCell&) = delete;
  TickCell& operator=(const TickCell&) = delete;
  ~TickCell() = default;

  [[nodiscard]] Exclusive borrow_mut() {
    ZK_CHECK(state_ == 0, "tick world record borrowed twice");
    state_ = -1;
    ++exclusive_borrows_;
    return Exclusive(*this);
  }
  [[nodiscard]] Shared borrow() const {
    ZK_CHECK(state_ >= 0, "tick world record borrowed twice");
    ++state_;
    return Shared(*this);
  }
  // How many exclusive borrows the record has seen: while the count stays the same the record cannot
  // have changed, so that a result computed from it can be kept.
  [[nodiscard]] std::uint64_t exclusive_borrows() const noexcept { return exclusive_borrows_; }
  // Whether any borrow is held.
  [[nodiscard]] bool borrowed() const noexcept { return state_ != 0; }
  // Moves the value out, for the commit; the record must not be borrowed.
  [[nodiscard]] T take() {
    ZK_CHECK(state_ == 0, "tick world record taken while borrowed");
    return std::move(value_);
  }
  // The value itself, for a commit that moves it (or its parts) straight into their places: many
  // records are large arrays, which take() would copy once into its result and once more from there.
  // The record must not be borrowed, and is left moved from.
  [[nodiscard]] T& take_parts() {
    ZK_CHECK(state_ == 0, "tick world record taken while borrowed");
    return value_;
  }

 private:
  T value_{};
  // -1: borrowed exclusively; n > 0: n shared borrows; 0: free.
  mutable std::int32_t state_ = 0;
  std::uint64_t exclusive_borrows_ = 0;
};

inline constexpr std::size_t kTickReceiptMarks = 3;
inline constexpr std::size_t kTickStatusBytes = 6;

// Three positions into the journal's health receipts that the phases mark, and the carry byte that
// the runtime hands from one tick to the next.
struct ReceiptMarks {
  std::array<std::optional<std::uint64_t>, kTickReceiptMarks> marks{};
  std::uint8_t carry = 0;
  friend bool operator==(const ReceiptMarks&, const ReceiptMarks&) = default;
};

// One entry of the lists that the phases fill for the runtime (output lists, scene task lists,
// projectile sequence lists): a kind word and the kind's payload, as the filling step writes them.
struct TickListEntry {
  std::uint32_t kind = 0;
  std::array<std::uint8_t, 44> payload{};
  friend bool operator==(const TickListEntry&, const TickListEntry&) = default;
};

struct TickOutputLists {
  std::vector<TickListEntry> a{};
  std::vector<TickListEntry> b{};
  std::vector<std::uint8_t> bytes{};
  friend bool operator==(const TickOutputLists&, const TickOutputLists&) = default;
};

// The water, environment and controller words of the engine's `environment`.
struct TickEnvironment {
  std::int32_t water_start = 0;
  std::int32_t water_target = 0;
  std::int32_t water_progress = -1;
  std::int32_t water_coefficient = 0;
  std::int32_t environmental_progress = -1;
  std::int32_t environmental_value = 0;
  Controller controller{};
  std::int32_t envelope_gain = 0;
  std::int32_t envelope_triangle = 0;
  friend bool operator==(const TickEnvironment&, const TickEnvironment&) = default;
};

// The root HUD and the list of turn announcements that the HUD steps fill.
struct TickRootHud {
  RootHud hud{};
  std::vector<TurnAnnouncement> announcements{};
};

// The inventory with the match's shared cheat bits (`cheats.shared`) and `manual_selection.locked`.
// The tick works on the engine's own inventory in place: it is large, and a working copy would be
// copied in and copied back every tick. The tick keeps a copy of it to put back when the tick fails
// instead. A record built without an engine inventory holds one of its own.
struct TickInventory {
  TickInventory() : own_(std::make_unique<EngineInventory>()), inventory(*own_) {}
  TickInventory(EngineInventory& engine_inventory, std::uint8_t locked, std::uint8_t cheats) noexcept
      : inventory(engine_inventory), manual_selection_locked(locked), cheats_shared(cheats) {}
  TickInventory(const TickInventory&) = delete;
  TickInventory& operator=(const TickInventory&) = delete;
  ~TickInventory() = default;

 private:
  std::unique_ptr<EngineInventory> own_;  // set only in a record built without an engine inventory

 public:
  EngineInventory& inventory;
  std::uint8_t manual_selection_locked = 0;
  std::uint8_t cheats_shared = 0;
};

// The death record of the tick: `requested`, `animation` and `bubble_accumulators` are the engine's
// `death.requested`, `death.animation` (its cue state is the animation's cue stage) and
// `death_bubble_accumulators`; the rest lives for one tick.
struct TickDeath {
  std::optional<std::uint8_t> requested{};
  std::optional<DeathAnimation> animation{};
  std::optional<std::uint8_t> finished{};
  RemovedActors removed{};  // the actors removed in this tick, and the actor-removed flag
  std::array<std::int32_t, sim::kActorSlots> bubble_accumulators{};  // 16.16
};

// The world-object list and the graves. Like the inventory, the graves are worked on in place: the
// tick works on the engine's own graves and keeps a copy to put back when it fails. A record built
// without engine graves holds vacant graves of its own.
struct TickWorldObjects {
  TickWorldObjects() : own_grave_(std::make_unique<GraveTable>(vacant_grave_table())), grave(*own_grave_) {}
  explicit TickWorldObjects(GraveTable& engine_graves) noexcept : grave(engine_graves) {}
  TickWorldObjects(const TickWorldObjects&) = delete;
  TickWorldObjects& operator=(const TickWorldObjects&) = delete;
  ~TickWorldObjects() = default;

  ProjectileTable projectile{};

 private:
  std::unique_ptr<GraveTable> own_grave_;  // set only in a record built without engine graves

 public:
  GraveTable& grave;
};

// The next world-object serial number, the three lists of the projectile and fire steps and their
// three status words.
struct TickProjectileSequence {
  std::uint64_t sequence = 0;
  std::array<std::vector<TickListEntry>, 3> lists{};
  std::uint32_t first_status = 0;
  std::uint64_t second_status = 0;
  std::uint32_t third_status = 0;
};

struct TickSceneTasks {
  std::array<std::array<SceneTaskEntry, kSceneTaskSubEntries>, kSceneTaskSlots> scene_tasks{};
  std::uint64_t next_order = 0;
  std::array<std::vector<TickListEntry>, 2> lists{};
};

// The shared words: `shared.*`, `fire`, `mine.deck`, `context.kamikaze_started` and the health bars.
struct TickSharedWords {
  SharedCounters shared{};
  FireCounters fire{};
  sim::MineDeck mine_deck{};
  std::uint8_t kamikaze_started = 0;
  HealthBars health_bars{};
};

// The fall-limit flag (1 when the tick set the fall limits and current-tumbet marks) and the six
// status bytes after it that the actor step's phases leave for the runtime.
struct TickFlags {
  std::uint8_t fall_limit = 0;
  std::array<std::uint8_t, kTickStatusBytes> status{};
  friend bool operator==(const TickFlags&, const TickFlags&) = default;
};

// The turn state: the engine's turn record and the turn words it keeps beside it.
struct TickTurn {
  sim::TurnRecord turn{};
  TurnControlWords control{};
};

// A number no tick world of the process had before.
[[nodiscard]] std::uint64_t next_tick_world_serial() noexcept;

// The records in their borrowing order. Configuration and terrain are shared views of the engine's
// own fields (read only); the commands are the tick's whole command list, the computer player's
// first.
struct TickWorld {
  TickWorld() = default;
  // The world of a tick of `engine`: every record that the tick takes from the engine starts as
  // the engine's (built in place, without being blanked first), the receipt marks and the registry
  // block hold the runtime's carry byte, and the sudden-death record is the tick's. The inventory
  // record and the graves are the engine's own, worked on in place. The world-object table and the
  // common registry are moved in by the tick under their undos; the computer player's record is
  // still the engine's (the tick copies it through its services).
  TickWorld(MatchEngine& engine, std::uint8_t carry, const SuddenDeath& tick_sudden_death);

  // Tells this tick world from every other one of the process, also from a later one at the same
  // address, for results that services keep while a tick lasts.
  std::uint64_t serial = next_tick_world_serial();
  const configuration::MatchConfiguration* configuration = nullptr;
  const TerrainSource* terrain = nullptr;
  std::span<const MatchCommand> commands{};
  std::uint64_t cpu_command_count = 0;

  TickCell<ReceiptMarks> receipts;
  TickCell<std::vector<CueRequest>> cues;
  TickCell<TickOutputLists> outputs;
  TickCell<std::optional<TerrainCheckpoint>> held_terrain;
  TickCell<CpuState> cpu;
  TickCell<Statistics> statistics;
  TickCell<TickEnvironment> environment;
  TickCell<TickRootHud> root_hud;
  TickCell<configuration::EngineConfigurationWords> world_configuration;
  TickCell<TickInventory> inventory;
  TickCell<TickTurn> turn;
  TickCell<TickDeath> death;
  TickCell<TickWorldObjects> world_objects;
  TickCell<TickProjectileSequence> projectile_sequence;
  TickCell<std::optional<std::string>> last_failure;
  TickCell<RequestJournal> journal;
  TickCell<TerrainChangeLog> terrain_changes;
  TickCell<RegistryBlock> registry;
  TickCell<TickSceneTasks> scene_tasks;
  TickCell<SuddenDeath> sudden_death;
  TickCell<TickSharedWords> shared;
  TickCell<TickFlags> flags;
  TickCell<CameraCandidates> camera_candidates;
  // Records the tick world keeps for the actor step: the camera regions of this tick only, and the
  // per-actor words, which are written back.
  TickCell<CameraRegionRecord> camera_regions;
  TickCell<ActorStepInventory> actor_inventory;
  TickCell<ActorStatisticsWords> actor_statistics;
  // The blasts' contact words and the idle fidget words of the actors, written back.
  TickCell<ActorBlastWordTable> actor_blast_words;
  TickCell<IdleFidgetWords> idle_fidget;
  TickCell<sim::EffectSpriteList> effect_sprites;
  // Set by a phase that changed the landscape outside the change log's craters and stamps.
  TickCell<std::uint8_t> terrain_changed;
  // The turn cycle's records, written back: settlement's own cells, the turn start's and the
  // between-turn displays' records, the team bars' motion, the announcement queue, the ambient loop,
  // the timed drops and the controller countdown.
  TickCell<TurnSettlementState> settlement;
  TickCell<TurnCycleRecords> turn_cycle;
  TickCell<TeamBarMotion> team_bars;
  TickCell<AnnouncementQueue> announcements;
  TickCell<AmbientLoop> ambient_loop;
  TickCell<TimedDrops> timed_drops;
  TickCell<CountdownState> controller_countdown;
  // The weapon uses of this tick (the weapon intake's attack list), handed to the runtime.
  TickCell<std::vector<WeaponAttackRecord>> weapon_attacks;
  // The scene children and the crate pickup's record, written back.
  TickCell<SceneChildBlock> scene_children;
  TickCell<CrateCollectionState> crates;
  // The turn-end crates' record, written back.
  TickCell<CrateRecord> turn_crates;
};

}  // namespace zk::engine
