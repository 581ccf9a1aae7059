// One tick of every actor: the entry phase, the world phase, the per-actor phase and the commit.
// The slot table is held under a mark for the whole step and the tick words are worked on in a copy,
// so that a failure takes the table back to what it was before the step.
#include "zk/engine/actor_step.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "request_cursor_room.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/effect_sprite.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {

// Named rather than anonymous: the library is compiled in unity batches.
namespace actor_step_detail {

using sim::kActorSlots;
using sim::MatchActorSlot;
using sim::MovementMode;

constexpr std::string_view kContactEffects = "world contact effects";
constexpr std::string_view kPhysicalTerrain = "physical current terrain";
constexpr std::string_view kCollisionFootprints = "match collision footprints";
constexpr std::string_view kActorTerrain = "actor current terrain";
constexpr std::string_view kMatchActorSlot = "match actor slot";
constexpr std::string_view kRopeHerdTerrain = "rope herd current terrain";
constexpr std::string_view kPostPrefixTerrain = "post-prefix actor terrain";
constexpr std::string_view kRemovedRank = "removed damage text rank";
constexpr std::string_view kDeathTerrain = "ordinary death current terrain";

// The release byte of a weapon whose rope does not herd the actor.
constexpr std::uint8_t kNoHerdRelease = 2;
// Inventory state bytes the drowning reset writes.
constexpr std::uint8_t kNextRecordReset = 4;
constexpr std::uint8_t kFurtherRecordReset = 5;

using Baseline = std::array<std::uint64_t, kActorSlots>;

// Commits slot n's requests from `from` to its count into the journal, as a flush commits them
// (a request that does not fit poisons the journal instead of failing), then the pending fall
// sprites (a failure is latched in the journal). The slot keeps its requests.
void journal_slot(RequestJournal& journal, sim::EffectSpriteList& sprites, const SlotTable& slots,
                  std::size_t n, std::uint64_t from) {
  const MatchActorSlot& s = slots[n];
  ZK_CHECK(s.request_count <= sim::kSlotRequestLimit, "actor request count stays within its 64 requests");
  std::vector<std::uint64_t>& cursor = journal.request_cursors[n];
  // Requests below the cursor are in the journal already (journaled earlier or by a flush).
  for (std::uint64_t i = std::max<std::uint64_t>(from, cursor.size()); i < s.request_count; ++i) {
    const sim::ActorRequest& q = s.requests[i];
    if (q.present != 1 || journal.poisoned) continue;
    if (journal.index.size() + 1 > kJournalIndexLimit || !journal.fits(24)) {
      journal.poisoned = true;
      continue;
    }
    reserve_request_cursor(cursor);
    cursor.push_back(journal.index.size());
    journal.index.push_back(JournalIndexEntry{n, q.kind, {q.a, q.b, q.value}});
  }
  auto committed = commit_fall_sprite_requests(journal, sprites, false);
  if (!committed) latch_fall_sprite_failure(journal, committed.error());
}

// Journals slot n's requests queued since its baseline (all of them, if a flush emptied the slot
// meanwhile) and moves the baseline to the slot's count, 0 for a vacant slot.
[[gnu::noinline]] void journal_since_baseline(RequestJournal& journal, sim::EffectSpriteList& sprites,
                                              const SlotTable& slots, const ActorTable& view,
                                              Baseline& baseline, std::size_t n) {
  const MatchActorSlot& s = slots[n];
  const bool occupied = s.occupied();
  const std::uint64_t from = view.flushed[n] != 0 ? 0 : baseline[n];
  if (occupied && s.request_count > from) journal_slot(journal, sprites, slots, n, from);
  baseline[n] = occupied ? s.request_count : 0;
}

// Journals every occupied slot's requests queued since `baseline` and leaves in `baseline` the
// request counts as they are now, which are the next phase's baseline: nothing changes a slot
// between one phase or actor's turn and the next. Journaling changes no slot, so each slot is
// journaled as it is found, in slot order.
//
// Most slots are passed over at the cost of their count: while no flush has emptied a slot since
// the view was made, a slot whose count equals its baseline has nothing to journal and keeps its
// baseline, provided it is occupied or its count is 0 (a vacant slot's baseline is 0). Every other
// slot takes the full rule.
void journal_from_baseline(RequestJournal& journal, sim::EffectSpriteList& sprites, const SlotTable& slots,
                           const ActorTable& view, Baseline& baseline) {
  static_assert(kActorSlots % 8 == 0, "the flush marks are read eight at a time");
  std::uint64_t flushed_any = 0;
  for (std::size_t n = 0; n < kActorSlots; n += 8) {
    std::uint64_t eight = 0;
    std::memcpy(&eight, &view.flushed[n], sizeof eight);
    flushed_any |= eight;
  }
  if (flushed_any != 0) {
    for (std::size_t n = 0; n < kActorSlots; ++n)
      journal_since_baseline(journal, sprites, slots, view, baseline, n);
    return;
  }
  const sim::ActorSlotArray& block = slots.slots();
#pragma GCC unroll 48
  for (std::size_t n = 0; n < kActorSlots; ++n) {
    const std::uint64_t count = block[n].request_count;
    if (count == baseline[n] && (count == 0 || block[n].occupied())) [[likely]] {
      continue;
    }
    journal_since_baseline(journal, sprites, slots, view, baseline, n);
  }
}

// Whether clearing the slot's requests and receipts changes it: a count, or a present word left
// anywhere (past the count too). The words are gathered without a branch per request.
bool holds_requests(const MatchActorSlot& s) noexcept {
  if (s.request_count != 0) return true;
  std::uint32_t present = 0;
#pragma GCC unroll 64
  for (const sim::ActorRequest& q : s.requests) present |= q.present;
  for (const sim::HealthReceipt& r : s.health_receipts) present |= r.present;
  return present != 0;
}

// The slot, taken out of the table, which holds it as vacant meanwhile: only the vacancy mark is
// written into the slot's first request. Everything that reads the block while the slot is out
// (the contacts, the flush, the journal) asks a slot whether it is occupied before reading any
// other word of it, and put_slot() writes the whole slot back before anything else can read it, so
// the rest of the slot's words are never seen; writing them all would cost a whole-slot copy at
// every entry.
MatchActorSlot take_slot(SlotTable& slots, std::size_t n) {
  MatchActorSlot taken = slots[n];
  slots.edit(n).requests[0].present = sim::kVacantSlotMark;
  return taken;
}

// By reference: a slot handed by value would be copied once more on its way back.
void put_slot(SlotTable& slots, std::size_t n, const MatchActorSlot& slot) {
  slots.edit(n) = slot;
}

template <typename Motion>
bool five_motion_words_zero(const Motion& m) noexcept {
  return m.vy == 0 && m.vx == 0 && m.rest_words[0] == 0 && m.rest_words[1] == 0 && m.rest_words[2] == 0;
}

// Whether an actor's candidate copy counts for the camera regions.
bool candidate_counts(const CameraMotion& candidate) noexcept {
  const std::uint32_t m = sim::mode_code(candidate.mode);
  switch (m) {
    case 120:
    case 121:
    case 127:
    case 128:
      return !five_motion_words_zero(candidate);
    case 115:
    case 129:
    case 130:
      return false;
    default:
      return m < 101 || m > 113;
  }
}

// Fixed-point product shifted right by 16, rounding toward minus infinity.
std::int32_t fixed_product(std::int32_t a, std::int32_t b) noexcept {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}

constexpr std::int32_t kSmoothOld = 52428;  // 0.8
constexpr std::int32_t kSmoothNew = 13107;  // 0.2

// The entry of the actor's selected weapon (the control state's selection), or null without one.
const ActorStepWeapon* selected_weapon(const ActorStepWorld& world, std::size_t n) {
  const ActorControls& controls = world.inventory->actor_controls[n];
  if (controls.selection_present == 0) return nullptr;
  const std::size_t w = controls.selected_weapon;
  return w < world.weapons.size() ? &world.weapons[w] : nullptr;
}

// The obstacle table of a step call. It is large, and the builder only blanks again the rows its
// last build into a table wrote, so the thread keeps one table from step to step instead of
// zeroing a new one each tick (what a build leaves in a table depends on its inputs alone). A step
// that starts while another one holds the thread's table, which no tick does, gets a table of its
// own.
class StepObstacleTable {
 public:
  StepObstacleTable() {
    if (!held()) {
      held() = true;
      table_ = &kept();
    } else {
      own_ = std::make_unique<ObstacleTable>();
      table_ = own_.get();
    }
  }
  StepObstacleTable(const StepObstacleTable&) = delete;
  StepObstacleTable& operator=(const StepObstacleTable&) = delete;
  ~StepObstacleTable() {
    if (own_ == nullptr) held() = false;
  }
  [[nodiscard]] ObstacleTable& table() noexcept { return *table_; }

 private:
  static ObstacleTable& kept() {
    thread_local ObstacleTable table;
    return table;
  }
  static bool& held() {
    thread_local bool flag = false;
    return flag;
  }
  std::unique_ptr<ObstacleTable> own_;
  ObstacleTable* table_ = nullptr;
};

// The ordered state of one step call.
class Step {
 public:
  Step(SlotTable& slots, sim::ActorTableTrailer& trailer, std::span<const ObstacleEntry> world_obstacles,
       ActorStepWorld& world, ActorStepServices& services, RequestJournal& journal,
       sim::EffectSpriteList& sprites)
      : slots_(slots),
        trailer_(trailer),
        world_obstacles_(world_obstacles),
        world_(world),
        services_(services),
        journal_(journal),
        sprites_(sprites) {}

  std::expected<ActorStepSummary, MovementSessionError> run() {
    if (trailer_.tick_counter == std::numeric_limits<std::uint64_t>::max()) {
      return std::unexpected(MovementSessionError::tick_exhausted());
    }
    ZK_CHECK(world_.changes != nullptr && world_.terrain != nullptr && world_.inventory != nullptr &&
                 world_.actor_inventory != nullptr && world_.statistics != nullptr &&
                 world_.removed != nullptr && world_.camera != nullptr &&
                 world_.camera_candidates != nullptr && world_.camera_bounds != nullptr &&
                 world_.last_failure != nullptr && world_.herd_result != nullptr,
             "actor step world holds its records");
    work_ = trailer_;
    world_.random = &work_.random;
    world_.trailer = &work_;
    const std::array<std::optional<StepPosition>, kActorSlots> start = positions();
    clear_requests();
    // Each phase leaves the request counts the next one starts from.
    Baseline baseline{};
    if (auto r = entry_phase(baseline); !r) return std::unexpected(std::move(r.error()));
    if (auto r = world_phase(baseline); !r) return std::unexpected(std::move(r.error()));
    for (std::size_t n = 0; n < kActorSlots; ++n) {
      if (!slots_[n].occupied()) continue;
      if (auto r = actor_turn(n, baseline); !r) return std::unexpected(std::move(r.error()));
    }
    if (world_.moved != nullptr) mark_moved(start, *world_.moved);
    summary_.previous_tick = trailer_.tick_counter;
    work_.tick_counter = trailer_.tick_counter + 1;
    work_.actor_step_counter += 1;
    summary_.actor_step_counter = work_.actor_step_counter;
    summary_.entry_counter = work_.entry_counter;
    trailer_ = work_;
    return summary_;
  }

 private:
  struct StepPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const StepPosition&, const StepPosition&) = default;
  };

  // Where every occupied slot's tumbet stands.
  std::array<std::optional<StepPosition>, kActorSlots> positions() const {
    std::array<std::optional<StepPosition>, kActorSlots> at{};
    for (std::size_t n = 0; n < kActorSlots; ++n) {
      if (slots_[n].occupied()) at[n] = StepPosition{slots_[n].movement.x, slots_[n].movement.y};
    }
    return at;
  }

  // The slots occupied at both ends of the step whose tumbet stands elsewhere now.
  void mark_moved(const std::array<std::optional<StepPosition>, kActorSlots>& start,
                  std::array<std::uint8_t, kActorSlots>& moved) const {
    const std::array<std::optional<StepPosition>, kActorSlots> end = positions();
    for (std::size_t n = 0; n < kActorSlots; ++n) {
      moved[n] = start[n] && end[n] && *start[n] != *end[n] ? 1 : 0;
    }
  }

  // Only requests queued during this tick reach the journal.
  void clear_requests() {
    // A slot is taken for change only when it holds something to clear, as a slot taken for
    // change is copied into the table's undo log.
    const RequestCursors& cursors = journal_.request_cursors;
    for (std::size_t n = 0; n < kActorSlots; ++n) {
      if (!slots_[n].occupied()) continue;
      if (holds_requests(slots_[n])) {
        MatchActorSlot& s = slots_.edit(n);
        for (sim::ActorRequest& q : s.requests) q.present = 0;
        s.request_count = 0;
        for (sim::HealthReceipt& r : s.health_receipts) r.present = 0;
      }
      // The journal's cursor of the slot counts the slot's committed requests; there are none now.
      if (!cursors[n].empty()) journal_.request_cursors[n].clear();
    }
  }

  ActorEntryContext entry_context(std::size_t n) const {
    return ActorEntryContext{work_.entry_counter, work_.entry_context, n, work_.actor_step_counter};
  }

  // The obstacle table of slot n, built into the step's one table (the step builds several per
  // actor, and each is used before the next is built).
  std::expected<void, MovementSessionError> obstacles_for(std::size_t n,
                                                          std::span<const ObstacleEntry> extra) {
    return build_obstacle_table_into(obstacles_, world_.obstacle_context, slots_.slots(), true, n, extra);
  }

  // Leaves in `baseline` the request counts the world phase starts from.
  std::expected<void, MovementSessionError> entry_phase(Baseline& baseline) {
    ActorTable view{{}, &slots_};
    baseline = Baseline{};
    for (std::size_t n = 0; n < kActorSlots; ++n) {
      if (!slots_[n].occupied()) continue;
      // The slot's own row is left out of its obstacles, so the table is the same whether the slot
      // is in the table or out of it.
      if (auto obstacles = obstacles_for(n, world_obstacles_); !obstacles) {
        return std::unexpected(std::move(obstacles.error()));
      }
      auto entered = [&] {
        ActorEntryContext entry = entry_context(n);
        entry.reaches_table = services_.entry_reaches_table(world_, slots_[n], obstacles_);
        if (!entry.reaches_table) {
          return services_.enter_actor_movement(world_, slots_.edit(n), obstacles_, view, entry);
        }
        MatchActorSlot moving = take_slot(slots_, n);
        auto result = services_.enter_actor_movement(world_, moving, obstacles_, view, entry);
        put_slot(slots_, n, moving);
        return result;
      }();
      if (!entered) return std::unexpected(MovementSessionError::actor_slot(n, std::move(entered.error())));
      if (services_.contact_effects_overflowed(world_)) {
        return std::unexpected(MovementSessionError::invalid(kContactEffects));
      }
      if (slots_[n].occupied()) {
        journal_slot(journal_, sprites_, slots_, n, 0);
        baseline[n] = slots_[n].request_count;
      }
      ++summary_.entries_advanced;
    }
    // Requests that later actors' entries queued on earlier ones; the counts it leaves are the
    // world phase's baseline.
    journal_from_baseline(journal_, sprites_, slots_, view, baseline);
    work_.entry_counter += 1;
    return {};
  }

  // `baseline` holds the request counts as the phase starts and is left as they are at its end.
  std::expected<void, MovementSessionError> world_phase(Baseline& baseline) {
    ActorTable view{{}, &slots_};
    std::optional<TerrainCheckpoint> copy;
    if (!world_.changes->empty()) {
      auto current = current_terrain_copy(*world_.changes, *world_.terrain, world_.girders);
      if (!current) return std::unexpected(MovementSessionError::invalid(kPhysicalTerrain));
      copy = std::move(*current);
    }
    const StepTerrain terrain{world_.terrain, copy ? &*copy : nullptr};
    auto footprints = services_.checked_collision_footprints(world_, terrain);
    if (!footprints || !*footprints)
      return std::unexpected(MovementSessionError::invalid(kCollisionFootprints));
    if (auto r = services_.step_projectiles(world_, view, terrain); !r) return r;
    if (auto r = services_.dispatch_tick_commands(world_, view, terrain, world_obstacles_); !r) return r;
    journal_from_baseline(journal_, sprites_, slots_, view, baseline);
    return {};
  }

  std::expected<void, MovementSessionError> visit(std::expected<void, base::TextError> result,
                                                  std::string_view label) {
    return convert_visit_result(*world_.last_failure, std::move(result), label);
  }

  // The actor's terrain while the change log is borrowed: the source, or the changed terrain.
  struct ActorTerrain {
    std::optional<ChangedTerrainView> changed;
    std::optional<ChangedTerrainBytes> refreshed;
    const terrain_source::TerrainSource* source = nullptr;
    [[nodiscard]] StepTerrain step() const {
      if (refreshed && refreshed->view() != nullptr) return {source, &refreshed->view()->terrain()};
      if (changed) return {source, &changed->terrain()};
      return {source, nullptr};
    }
  };

  // The world obstacles and the table of slot n. The table of the actor's first call is never read
  // (the second call, after the prefix, builds the one the drowning step sees, when the drowning
  // step reads one), so a call that builds no table (`build` false) only checks that the rows fit,
  // which is all of that table that shows.
  std::expected<void, MovementSessionError> actor_obstacles(std::size_t n, const StepTerrain& terrain,
                                                            std::vector<ObstacleEntry>& objects, bool build) {
    auto collected = services_.collect_world_obstacles(world_, terrain);
    if (!collected) {
      if (auto r = visit(std::unexpected(std::move(collected.error())), kRegistryObstaclesLabel); !r) {
        return std::unexpected(std::move(r.error()));
      }
    }
    objects = std::move(*collected);
    if (build) {
      if (auto table = obstacles_for(n, objects); !table) return table;
    } else if (auto fits = check_obstacle_rows(slots_.slots(), true, n, objects.size()); !fits) {
      return fits;
    }
    if (!slots_[n].occupied()) return std::unexpected(MovementSessionError::invalid(kMatchActorSlot));
    return {};
  }

  // `baseline` holds the request counts as the turn starts and is left as they are at its end.
  std::expected<void, MovementSessionError> actor_turn(std::size_t n, Baseline& baseline) {
    ActorTable view{{}, &slots_};
    auto turn = actor_substeps(n, view);
    if (!turn) return std::unexpected(std::move(turn.error()));
    if (*turn) {
      if (auto r = movement_tick(n); !r) return r;
    }
    camera_region(n);
    journal_from_baseline(journal_, sprites_, slots_, view, baseline);
    ++summary_.actors_stepped;
    return {};
  }

  void statistics(std::size_t n) {
    const MatchActorSlot& s = slots_[n];
    const std::size_t team = n / 8;
    const bool surrendered =
        team < world_.inventory->surrendered.size() && world_.inventory->surrendered[team] != 0;
    if (!surrendered && s.health.bound == 1 && s.health.record.health != 0) {
      // Signed division of the elapsed milliseconds, as the statistics record keeps seconds.
      world_.statistics->survival_seconds[n] =
          static_cast<std::uint32_t>(static_cast<std::int32_t>(world_.active_elapsed) / 1000);
    }
    world_.statistics->context_copy[n] = s.context.statistics_copy_word;
  }

  // Runs sub-steps 2 to 15; true when the movement tick of the turn is still to run.
  std::expected<bool, MovementSessionError> actor_substeps(std::size_t n, ActorTable& view) {
    statistics(n);
    const std::int32_t start_x = slots_[n].movement.x;
    const std::int32_t start_y = slots_[n].movement.y;

    TerrainChangeLog& log = *world_.changes;
    ActorTerrain terrain;
    terrain.source = world_.terrain;
    if (!log.empty()) {
      auto changed = terrain_with_changes(log, *world_.terrain, world_.girders);
      if (!changed) return std::unexpected(MovementSessionError::invalid(kActorTerrain));
      terrain.changed.emplace(std::move(*changed));
    }

    std::vector<ObstacleEntry> objects;
    if (auto obstacles = actor_obstacles(n, terrain.step(), objects, false); !obstacles) {
      return std::unexpected(std::move(obstacles.error()));
    }

    auto prefix = services_.actor_prefix_step(world_, view, n, terrain.step());
    if (!prefix) return std::unexpected(std::move(prefix.error()));
    const bool settle_first = *prefix;
    if (!slots_[n].occupied()) return std::unexpected(MovementSessionError::invalid(kMatchActorSlot));

    aim_smoothing(n);
    const bool idle = idle_counting(n);
    if (auto r = idle_weapon_draw(n, view, idle); !r) return std::unexpected(std::move(r.error()));
    aim_pose(n);

    const bool herd = rope_herd(n);
    if (slots_[n].movement.entry_tail != 0 || herd) {
      auto head = services_.rope_head_prefix_visit(world_, view, n);
      if (!head) return std::unexpected(std::move(head.error()));
      if (*head == 1) *world_.herd_result = 1;
    }
    if (!slots_[n].occupied()) return false;

    if (auto r = visit(services_.collect_crates_automatically(world_, view, n), kCratePickupLabel); !r) {
      return std::unexpected(std::move(r.error()));
    }

    // Terrain refresh after the prefix and the rope head may have changed the landscape.
    ZK_CHECK(world_.terrain->plane().size() == world_.terrain->row_extent(),
             "private terrain layout and row extent remain valid");
    std::uint64_t rows = world_.terrain->plane().size();
    if (herd && !log.empty()) {
      terrain.changed.reset();  // the refresh may rebuild the log's cache
      auto refreshed = terrain_layout_after_changes(log, *world_.terrain, world_.girders);
      if (!refreshed) return std::unexpected(MovementSessionError::invalid(kRopeHerdTerrain));
      rows = refreshed->bytes().size();
      terrain.refreshed.emplace(std::move(*refreshed));
    }
    if (rows != world_.terrain->row_extent())
      return std::unexpected(MovementSessionError::invalid(kPostPrefixTerrain));
    services_.owned_footprint_view(world_, terrain.step());
    // The table is built only for a drowning step that reads it (see actor_obstacles).
    if (auto obstacles = actor_obstacles(n, terrain.step(), objects, services_.drowning_reads_obstacles());
        !obstacles) {
      return std::unexpected(std::move(obstacles.error()));
    }

    auto drowning =
        services_.step_drowning_actor(world_, view, n, terrain.step(), obstacles_, world_.removal_y);
    if (!drowning) {
      if (auto r = visit(std::unexpected(std::move(drowning.error())), kDrowningLabel); !r) {
        return std::unexpected(std::move(r.error()));
      }
    }
    if (*drowning == 1) {
      if (auto r = drowning_continues(n); !r) return std::unexpected(std::move(r.error()));
      return false;
    }
    if (*drowning == 2) {
      if (auto r = actor_sank(n, start_x, start_y); !r) return std::unexpected(std::move(r.error()));
      return false;
    }

    // A tumbet still standing on land runs its charged shot before its death step and principal.
    if (auto launched = services_.step_charged_launch(world_, view, n, terrain.step()); !launched) {
      return std::unexpected(std::move(launched.error()));
    }
    if (!slots_[n].occupied()) return std::unexpected(MovementSessionError::invalid(kMatchActorSlot));

    auto death = services_.actor_ordinary_death(world_, view, n, terrain.step(), settle_first);
    if (!death) return std::unexpected(std::move(death.error()));
    if (*death) {
      auto handled = services_.step_actor_principal(world_, view, n, terrain.step(), settle_first, herd);
      if (!handled) return std::unexpected(std::move(handled.error()));
      return !*handled;
    }
    if (services_.death_finished(world_, n)) {
      terrain = ActorTerrain{};  // release the log before the copy for the death effects
      auto copy = optional_terrain_copy(*world_.terrain, log, world_.girders);
      if (!copy) return std::unexpected(MovementSessionError::invalid(kDeathTerrain));
      const StepTerrain death_terrain{world_.terrain, *copy ? &**copy : nullptr};
      if (auto r =
              visit(services_.construct_fire_children(world_, view, n, death_terrain), kDeathEffectsLabel);
          !r) {
        return std::unexpected(std::move(r.error()));
      }
    }
    return false;
  }

  void aim_smoothing(std::size_t n) {
    auto& bytes = world_.inventory->rope[n];
    ActorStepInventory& inv = *world_.actor_inventory;
    InventoryRopeRecord rope = read_inventory_rope_record(bytes);
    if (rope.active == 0 || inv.weapon_record_first[n] == 0) return;
    inv.smoothed_aim[n] = smooth_aim(inv.smoothed_aim[n], inv.aim[n].value);
    rope.level = fixed_product(rope.level, kSmoothOld) + kSmoothNew;  // 0.8 old + 0.2 of 1.0
    write_inventory_rope_record(bytes, rope);
  }

  bool idle_counting(std::size_t n) {
    const MatchActorSlot& s = slots_[n];
    const bool idle = s.movement.fall_block != 0 && s.context.activation_word == 0 &&
                      s.context.holding_flag == 0 && five_motion_words_zero(s.movement);
    if (idle) world_.actor_inventory->idle_counter[n] += 1;
    return idle;
  }

  std::expected<void, MovementSessionError> idle_weapon_draw(std::size_t n, ActorTable& view, bool idle) {
    const MovementMode mode = slots_[n].movement.mode;
    if (!services_.idle_weapon_draw_due(world_, n, mode, idle)) return {};
    const ActorStepWeapon* weapon = selected_weapon(world_, n);
    if (weapon != nullptr && weapon->rope_draw != 0) return services_.rope_idle_weapon_draw(world_, view, n);
    return services_.select_idle_weapon(world_, view, n);
  }

  void aim_pose(std::size_t n) {
    const MatchActorSlot& s = slots_[n];
    const sim::ProviderEntry& current = s.movement.provider.current;
    const std::int32_t aim = world_.actor_inventory->aim[n].value;
    if (s.movement.mode == MovementMode::kAiming && current.phase != aim && current.rate == 0 &&
        is_aim_sprite(current.sprite)) {
      slots_.edit(n).movement.provider.current.phase = aim;
    }
  }

  bool rope_herd(std::size_t n) const {
    const MatchActorSlot& s = slots_[n];
    const ActorStepWeapon* weapon = selected_weapon(world_, n);
    return world_.actor_inventory->weapon_use_mark[n] == 1 &&
           s.movement.mode == MovementMode::kMobilityPose && s.movement.holding != 0 && weapon != nullptr &&
           weapon->entry.release != kNoHerdRelease;
  }

  std::expected<void, MovementSessionError> drowning_continues(std::size_t n) {
    if (auto r = visit(services_.consume_pending_ammo(world_, n), kDrowningLabel); !r) return r;
    ActorStepInventory& inv = *world_.actor_inventory;
    inv.aim[n] = ActorAimRecord{};
    inv.next[n] = ActorStateRecord{kNextRecordReset, 0};
    inv.further[n] = {ActorStateRecord{kFurtherRecordReset, 0}, ActorStateRecord{kFurtherRecordReset, 0}};
    const MovementMode mode = slots_[n].movement.mode;
    if (mode != MovementMode::kToolInUse && mode != MovementMode::kToolExit) inv.surrender_hold[n] = 0;
    return {};
  }

  std::expected<void, MovementSessionError> actor_sank(std::size_t n, std::int32_t x, std::int32_t y) {
    // The slot may be vacant now; the health binding is read from the slot as the step left it.
    const MatchActorSlot& s = slots_[n];
    if (s.health.bound == 1 && s.health.record.damage_total != 0) {
      std::uint64_t position = 0;
      const auto found = find_actor_identity(position, static_cast<std::uint8_t>(n), journal_.registry);
      if (!found) return std::unexpected(MovementSessionError::invalid(kRemovedRank));
      auto built = services_.construct_damage_text_task(world_, x, y, s.health.record.damage_total,
                                                        s.movement.team, found->rank);
      if (auto r = visit(std::move(built), kRemovedDamageTextLabel); !r) return r;
    }
    world_.removed->actor_removed = 1;
    world_.removed->slots.push_back(n);
    return {};
  }

  // The movement tick works on the slot in place: the call is not handed the table, and the slot
  // ends as the tick left it whether it succeeded or not, so there is nothing to take out and put
  // back. The table's own row is left out of the obstacles as the moving slot.
  std::expected<void, MovementSessionError> movement_tick(std::size_t n) {
    if (auto obstacles = obstacles_for(n, world_obstacles_); !obstacles) {
      return std::unexpected(std::move(obstacles.error()));
    }
    auto ticked = services_.tick_actor_movement(world_, slots_.edit(n), obstacles_, entry_context(n));
    if (!ticked) return std::unexpected(MovementSessionError::actor_slot(n, std::move(ticked.error())));
    return {};
  }

  void camera_region(std::size_t n) {
    const CameraCandidate* candidate = world_.camera_candidates->take(n);
    if (!candidate || !candidate->occupied || !slots_[n].occupied()) return;
    if (!candidate_counts(candidate->movement)) return;
    record_camera_region(*world_.camera, world_.team_count, world_.team_table, candidate->movement,
                         *world_.camera_bounds);
  }

  SlotTable& slots_;
  sim::ActorTableTrailer& trailer_;
  std::span<const ObstacleEntry> world_obstacles_;
  ActorStepWorld& world_;
  ActorStepServices& services_;
  RequestJournal& journal_;
  sim::EffectSpriteList& sprites_;
  sim::ActorTableTrailer work_{};
  ActorStepSummary summary_{};
  StepObstacleTable obstacle_table_;
  ObstacleTable& obstacles_ = obstacle_table_.table();
};

}  // namespace actor_step_detail

std::int32_t smooth_aim(std::int32_t old_value, std::int32_t value) noexcept {
  return actor_step_detail::fixed_product(old_value, actor_step_detail::kSmoothOld) +
         actor_step_detail::fixed_product(value, actor_step_detail::kSmoothNew);
}

bool camera_candidate_counts(const sim::MovementRecord& candidate) noexcept {
  return actor_step_detail::candidate_counts(camera_motion(candidate));
}

namespace actor_step_detail {

DeathStepContext& death_context(ActorStepWorld& world) {
  ZK_CHECK(world.death_scenes != nullptr && world.random != nullptr,
           "actor step world holds the death scenes");
  DeathStepContext& context = *world.death_scenes;
  context.random = world.random;
  context.last_failure = world.last_failure;
  return context;
}

// Runs a rope visit over the step's change log and last failure text. A tick world without the rope
// visits' context (a match assembled without its rope host) refuses the visit.
template <typename Visit>
auto run_rope_visit(ActorStepWorld& world, Visit&& visit)
    -> decltype(visit(*world.rope_visits, *world.changes)) {
  ZK_CHECK(world.changes != nullptr && world.last_failure != nullptr,
           "actor step world holds the rope visits");
  if (world.rope_visits == nullptr)
    return std::unexpected(MovementSessionError::invalid(kRopeVisitsUnavailable));
  RopeVisitWorld& rope = *world.rope_visits;
  rope.last_failure = world.last_failure;
  return visit(rope, *world.changes);
}

}  // namespace actor_step_detail

std::expected<bool, MovementSessionError> ActorStepSceneServices::actor_prefix_step(ActorStepWorld& world,
                                                                                    ActorTable& actors,
                                                                                    std::uint64_t slot,
                                                                                    const StepTerrain&) {
  DeathStepContext& context = actor_step_detail::death_context(world);
  ZK_TRY(engine::actor_prefix_step(actors, slot, context));
  return context.settle_first;
}

std::expected<bool, MovementSessionError> ActorStepSceneServices::actor_ordinary_death(
    ActorStepWorld& world, ActorTable& actors, std::uint64_t slot, const StepTerrain&, bool settle_first) {
  DeathStepContext& context = actor_step_detail::death_context(world);
  context.settle_first = settle_first;
  const ActorStepWeapon* weapon = actor_step_detail::selected_weapon(world, slot);
  context.selected_weapon = weapon != nullptr ? &weapon->entry : nullptr;
  return engine::actor_ordinary_death(actors, slot, context);
}

bool ActorStepSceneServices::death_finished(ActorStepWorld& world, std::uint64_t slot) {
  const DeathStepContext& context = actor_step_detail::death_context(world);
  return context.death->finished.has_value() && *context.death->finished == slot;
}

std::expected<void, MovementSessionError> ActorStepSceneServices::rope_idle_weapon_draw(ActorStepWorld& world,
                                                                                        ActorTable& actors,
                                                                                        std::uint64_t slot) {
  const ActorStepWeapon* weapon = actor_step_detail::selected_weapon(world, slot);
  const std::uint32_t argument = weapon != nullptr ? weapon->rope_draw : 0;
  return actor_step_detail::run_rope_visit(world, [&](RopeVisitWorld& rope, TerrainChangeLog& changes) {
    return engine::rope_idle_weapon_draw(rope, actors, changes, slot, argument);
  });
}

std::expected<std::uint8_t, MovementSessionError> ActorStepSceneServices::rope_head_prefix_visit(
    ActorStepWorld& world, ActorTable& actors, std::uint64_t slot) {
  return actor_step_detail::run_rope_visit(world, [&](RopeVisitWorld& rope, TerrainChangeLog& changes) {
    return engine::rope_head_prefix_visit(rope, actors, changes, slot);
  });
}

std::expected<ActorStepSummary, MovementSessionError> step_match_actors(
    SlotTable& slots, sim::ActorTableTrailer& trailer, std::span<const ObstacleEntry> world_obstacles,
    ActorStepWorld& world, ActorStepServices& services, RequestJournal& journal,
    sim::EffectSpriteList& sprites) {
  const SlotTable::Mark mark = slots.mark();
  // A failed scene fails the step, and this mark takes its slot back: the scenes need none of
  // their own while the step runs.
  bool scene_undo = false;
  if (world.death_scenes != nullptr) scene_undo = std::exchange(world.death_scenes->slot_undo_by_step, true);
  actor_step_detail::Step step(slots, trailer, world_obstacles, world, services, journal, sprites);
  auto result = step.run();
  if (world.death_scenes != nullptr) world.death_scenes->slot_undo_by_step = scene_undo;
  if (result) {
    slots.keep(mark);
  } else {
    slots.rollback(mark);
  }
  return result;
}

}  // namespace zk::engine
