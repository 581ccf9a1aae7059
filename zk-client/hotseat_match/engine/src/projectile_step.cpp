// The projectile step.
#include "zk/engine/projectile_step.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/grave_pass.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/staged_collision.h"
#include "zk/sim/random.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

namespace {

// An active actor row whose actor slot is vacant.
constexpr std::string_view ps_kActorSlotLabel = "match actor slot";

std::int32_t ps_wrap(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

std::unexpected<MovementSessionError> ps_fail(std::string_view label) noexcept {
  return std::unexpected(MovementSessionError::invalid(label));
}

// The other bodies of the table that the probes can meet: the world objects and mines, whose
// entries collect_staged_bodies classifies. Only their positions, velocities and flags change
// while the step walks the table, so the list is taken once and each record's list is the taken
// list without the record itself, with the entries read afresh from the table. A service that may
// have changed the table otherwise (a strike burst) or a table that grew makes the index take the
// list again.
class PsStagedIndex {
 public:
  void invalidate() noexcept { ready_ = false; }

  void fill(const ProjectileTable& table, std::size_t excluded, std::vector<StagedBodyEntry>& out) {
    if (!ready_ || size_ != table.size()) {
      stageable_ = collect_staged_bodies(table, table.size(), kKindStepFootprintParameter).bodies;
      size_ = table.size();
      ready_ = true;
    }
    out.clear();
    for (const StagedBodyEntry& taken : stageable_) {
      if (taken.index == excluded) continue;
      const ProjectileRecord& record = table[taken.index];
      StagedBodyEntry entry = taken;
      entry.order = record.order;
      entry.x = record.body.x;
      entry.y = record.body.y;
      entry.vx = record.body.vx;
      entry.vy = record.body.vy;
      entry.active = record.physics_active() != 0 && record.removed() == 0 ? 1 : 0;
      entry.initially_overlapping = 0;
      entry.marked = 0;
      out.push_back(entry);
    }
  }

 private:
  std::vector<StagedBodyEntry> stageable_{};
  std::size_t size_ = 0;
  bool ready_ = false;
};

// The footprints of the selectors, each selected once per step: the match resources' footprints
// stand while the step runs, and most records share one of a few selectors.
class PsSelectedFootprints {
 public:
  explicit PsSelectedFootprints(const HolderFootprints& footprints) : footprints_(footprints) {}

  // The footprint of the selector, or null when its selection is refused.
  const HolderFootprint* select(std::uint32_t selector) {
    std::optional<HolderFootprint>& slot = selector < kCached ? cached_[selector] : uncached_;
    if (selector < kCached && slot) return &*slot;
    auto selected = footprints_.select_projectile_footprint(selector);
    if (!selected) return nullptr;
    slot = *selected;
    return &*slot;
  }

 private:
  static constexpr std::uint32_t kCached = 8;
  const HolderFootprints& footprints_;
  std::array<std::optional<HolderFootprint>, kCached> cached_{};
  std::optional<HolderFootprint> uncached_{};
};

// Asks for every cache line of the record ahead of its use (a hint only: nothing is read).
void ps_prefetch(const ProjectileRecord& record) noexcept {
  constexpr std::size_t kLine = 64;
  const auto* bytes = reinterpret_cast<const char*>(&record);
  for (std::size_t offset = 0; offset < sizeof(ProjectileRecord); offset += kLine)
    __builtin_prefetch(bytes + offset);
}

// Hands the velocities that contacts gave to other bodies back to their records.
// The record is looked at through the const table first: only a record that takes a velocity is
// reached for change, so that the table's undo copies no record the hand-back leaves alone.
void ps_apply_marked(const StagedCollisionContext& staged, ProjectileTable& table) noexcept {
  const ProjectileTable& records = table;
  for (const StagedBodyEntry& entry : staged.bodies) {
    if (entry.marked == 0 || entry.index >= records.size()) continue;
    const ProjectileRecord& found = records[entry.index];
    if (found.vacant() || found.order != entry.order) continue;
    if (found.body.vx == entry.vx && found.body.vy == entry.vy) continue;
    ProjectileRecord& record = table[entry.index];
    record.body.vx = entry.vx;
    record.body.vy = entry.vy;
  }
}

void ps_swing_crate(ProjectileRecord& record) noexcept {
  switch (record.crate_state) {
    case kCrateParachuteState:
    case kCrateSinkingState:
      record.crate_swing = ps_wrap(std::int64_t{record.crate_swing} + kCrateSlowSwing);
      break;
    case kCrateFallingState:
      record.crate_swing = ps_wrap(std::int64_t{record.crate_swing} + kCrateFastSwing);
      break;
    default:
      break;
  }
}

// Kinds whose rule journals while the tick runs.
bool ps_journals_in_tick(ProjectileKind kind) noexcept {
  return kind == ProjectileKind::kMine || kind == ProjectileKind::kCrate ||
         kind == ProjectileKind::kMingVase || kind == ProjectileKind::kStrikePayload;
}

// Kinds whose tick reaches neither the actor slots, the journal nor the state of the actor rows:
// their rules are handed the body, the staged context (whose rows they only give velocities) and
// the random state, and nothing else. What held of the slots and the rows before such a tick
// still holds after it.
bool ps_leaves_slots_and_rows(ProjectileKind kind) noexcept {
  return kind == ProjectileKind::kProjectile || kind == ProjectileKind::kWorldProjectile ||
         kind == ProjectileKind::kOilDrum;
}

// The staged context's index of active actor rows while the step runs: taken when the step starts
// and again after every tick that may have changed the rows (an animal's tick stages a new
// context), and cleared when the step ends, however it ends.
class PsActiveRows {
 public:
  PsActiveRows(StagedCollisionContext& staged, bool kept) noexcept : staged_(staged), kept_(kept) {
    refresh();
  }
  PsActiveRows(const PsActiveRows&) = delete;
  PsActiveRows& operator=(const PsActiveRows&) = delete;
  ~PsActiveRows() { staged_.active_rows.reset(); }

  void refresh() noexcept {
    staged_.active_rows.reset();
    if (kept_) staged_.active_rows = staged_active_rows(staged_);
  }

 private:
  StagedCollisionContext& staged_;
  bool kept_;
};

}  // namespace

std::uint32_t projectile_footprint_selector(const ProjectileRecord& record,
                                            std::span<const weapons::ConfiguredWeapon> descriptors,
                                            std::span<const ProjectileWeaponWords> weapon_words) {
  switch (static_cast<WorldKind>(record.world.present)) {
    case WorldKind::kUnnamed:
    case WorldKind::kAnonymous:
      return 3;
    case WorldKind::kCrate:
      return 4;
    case WorldKind::kOilDrum:
      return 6;
    case WorldKind::kNone:
      break;
    default:
      base::crash("projectile world kind is -1..3");
  }
  if (record.strike.payload.present == 0) return 3;
  ZK_CHECK(record.weapon < descriptors.size() && record.weapon < weapon_words.size(),
           "strike payload weapon index inside the descriptor table");
  const std::int32_t state = descriptors[record.weapon].strike.payload.tag;
  ZK_CHECK(state >= 0, "strike payload has a strike state");
  const auto& selectors = weapon_words[record.weapon].strike_footprints;
  if (state <= 1) return selectors[0];
  if (state == 2) return selectors[1];
  return selectors[2];
}

std::expected<void, MovementSessionError> step_projectiles(ProjectileStepContext& c) {
  ZK_CHECK(c.random != nullptr && c.projectiles != nullptr && c.graves != nullptr && c.staged != nullptr &&
               c.pending != nullptr && c.footprints != nullptr && c.journal != nullptr &&
               c.actors != nullptr && c.actors->slots != nullptr && c.pushes != nullptr,
           "projectile step has its context");
  ProjectileTable& table = *c.projectiles;
  // What the step only reads it reads through the const table: the table's undo copies every record
  // reached through the other one, and most records a step looks at it leaves alone.
  const ProjectileTable& records = table;
  StagedCollisionContext& staged = *c.staged;

  // 1. The velocities handed over by the rest of the last tick.
  for (const PendingVelocity& entry : c.pending->entries()) {
    if (entry.index >= records.size() || records[entry.index].vacant()) continue;
    table[entry.index].body.vx = entry.vx;
    table[entry.index].body.vy = entry.vy;
  }

  // 2. Every record in slot order; the table may grow while the step runs (strike bursts).
  PsStagedIndex index;
  PsSelectedFootprints selected(*c.footprints);
  const bool indexed = c.indexing == StagedBodyIndexing::kIndexed;
  PsActiveRows active_rows(staged, indexed);
  // Whether the last flush of the step emptied every slot and no tick since can have touched the
  // slots: the cues raised next then need no flush of their own. Cues are raised after most ticks
  // of a busy table, and a flush walks every slot's requests.
  bool slots_flushed = false;
  for (std::size_t i = 0; i < table.size() && i < kProjectileTableCapacity; ++i) {
    // The tick copies the whole record: ask for the next one's memory while this one runs.
    if (i + 1 < records.size()) ps_prefetch(records[i + 1]);
    {
      const ProjectileRecord& live = records[i];
      if (live.vacant() || live.fire_spark.present != 0 || live.common_debris.present != 0) continue;
      const std::uint32_t selector = projectile_footprint_selector(live, c.descriptors, c.weapon_words);
      const HolderFootprint* footprint = selected.select(selector);
      if (footprint == nullptr) return ps_fail(kFootprintSelectionLabel);
      const bool moves = live.dragon_ball.present == 0 && live.flame.present == 0 &&
                         live.strike.carrier.present == kAbsentPartTag;
      // The list is what the record's probes test; the index builds it only for records that move.
      if (!indexed) {
        staged.bodies = collect_staged_bodies(table, i, selector).bodies;
      } else if (moves) {
        index.fill(table, i, staged.bodies);
      }
      if (!stage_body_footprint(staged, *footprint)) return ps_fail(kFootprintPreparationLabel);
      if (!moves) continue;
    }

    // The tick works on a copy of the random state, and on a copy of the record when it may grow
    // the table (a strike burst), so that nothing refers into the table across such a tick. A kind
    // that reaches nothing but its body ticks the record in place instead, with the copy kept to
    // put back should the tick or its cues fail.
    const ProjectileKind kind = projectile_kind(records[i], c.descriptors);
    const bool in_place = indexed && ps_leaves_slots_and_rows(kind);
    ProjectileRecord spare = records[i];
    ProjectileRecord& record = in_place ? table[i] : spare;
    const auto put_back = [&] {
      if (in_place) table[i] = spare;
    };
    const sim::EngineRandom random_before = *c.random;
    sim::EngineRandom random = random_before;
    KindTickContext kind_context;
    kind_context.environment =
        BodyTickEnvironment{c.gravity, c.wind, c.tick, static_cast<std::uint32_t>(i), c.water_level};
    kind_context.staged = &staged;
    kind_context.random = &random;
    kind_context.match_random = c.random;
    kind_context.journal = c.journal;
    kind_context.actors = c.actors;
    kind_context.descriptors = c.descriptors;
    kind_context.weapon_words = c.weapon_words;
    kind_context.index = i;
    kind_context.animals = c.animals;
    kind_context.explosion = c.explosion;
    const auto tick = ps_journals_in_tick(kind)
                          ? run_actor_transaction(*c.journal, *c.actors,
                                                  [&] { return step_kind_tick(kind, record, kind_context); })
                          : step_kind_tick(kind, record, kind_context);
    if (!tick) {
      *c.random = random_before;
      put_back();
      return std::unexpected(tick.error());
    }
    ZK_CHECK(!in_place || !tick->services_called, "a record ticked in place calls no service");
    if (tick->services_called) index.invalidate();
    if (tick->services_called || !ps_leaves_slots_and_rows(kind)) {
      active_rows.refresh();
      slots_flushed = false;
    }
    if (tick->cues.count != 0) {
      const std::uint64_t owner = kind == ProjectileKind::kOilDrum ? 0 : owner_tag_value(record);
      const CueFlush flush = indexed && slots_flushed ? CueFlush::kSlotsFlushed : CueFlush::kFlushFirst;
      const auto raise = [&] {
        return raise_recorded_cues(*c.journal, *c.actors, projectile_entity_id(i), record.order, owner,
                                   tick->cues.entries(), flush);
      };
      // Without a flush the cues go in all or none: they need no transaction around them.
      const auto raised =
          flush == CueFlush::kSlotsFlushed ? raise() : run_actor_transaction(*c.journal, *c.actors, raise);
      if (!raised) {
        *c.random = random_before;
        put_back();
        return std::unexpected(raised.error());
      }
      slots_flushed = true;
    }
    *c.random = random;
    if (kind == ProjectileKind::kCrate) ps_swing_crate(record);
    // The other bodies' entries never name the record itself, so the hand-back leaves it alone.
    ps_apply_marked(staged, table);
    if (!in_place) table[i] = spare;
  }

  // 3. The graves, against every live record.
  GravePassContext graves;
  graves.environment = BodyTickEnvironment{c.gravity, 0, c.tick, 0, c.water_level};
  graves.staged = &staged;
  graves.footprints = c.footprints;
  graves.projectiles = &table;
  graves.graves = c.graves;
  graves.random = c.random;
  graves.journal = c.journal;
  graves.actors = c.actors;
  // The graves meet every live record: the index gives that list too, leaving out no slot.
  if (indexed) {
    index.fill(table, std::numeric_limits<std::size_t>::max(), staged.bodies);
    graves.bodies_staged = true;
  }
  ZK_TRY(run_grave_pass(graves));

  // 4. What the graves' contacts gave to the other bodies.
  ps_apply_marked(staged, table);

  // 5. What the contacts gave to the tumbets becomes their push velocity.
  const SlotTable& slots = *c.actors->slots;
  for (std::size_t k = 0; k < kStagedActorRows; ++k) {
    const StagedActorRow& row = staged.actor_rows[k];
    if (row.state == kActorRowEmpty) continue;
    if (!slots[k].occupied()) return ps_fail(ps_kActorSlotLabel);
    const std::array<std::int32_t, 2> pending = c.pushes->pending_push_velocity(k);
    if (pending[0] != row.vx || pending[1] != row.vy) c.pushes->store_push_velocity(k, row.vx, row.vy);
  }
  return {};
}

}  // namespace zk::engine
