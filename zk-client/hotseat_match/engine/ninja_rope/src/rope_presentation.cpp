// The per-step rope presentation: the subject list with its start positions, the moved flag and
// the rope drawing cache.
//
// Where the engine keeps what the subjects read: a tumbet is an occupied actor slot at its movement
// record's position; hanging is the movement record's tool word (`entry_word`), extending its
// `entry_tail`; the rope's length and angle are the inventory's rope record. The task table is the
// engine's projectile table, and a task's identity its record's creation serial. The engine keeps one
// position per body, whether the body is attached, resting or flying, so a live body is drawn from its body
// position, except a strike carrier of a weapon with a strike, which is drawn from its carrier position; a
// body that was removed, has gone off or is still waiting for its constructor is left out, as nothing of it
// is drawn.
#include "zk/ninja_rope/rope_presentation.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "zk/engine/match_engine.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/projectile_record.h"
#include "zk/ninja_rope/ninja_rope.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement_mode.h"

namespace zk::ninja_rope {
namespace {

// A subject collected this tick, with whether it snaps.
struct RpCollected {
  PresentationSubject subject{};
  bool snaps = false;
};

// Both lists are collected in the same order (tumbets by slot, tasks by index, graves by index), so
// one forward walk over the previous list finds every subject's counterpart.
[[nodiscard]] std::uint32_t rp_rank(const SubjectKey& key) noexcept {
  const std::uint32_t within = key.kind == SubjectKind::Tumbet ? key.slot : key.index;
  return (static_cast<std::uint32_t>(key.kind) << 16) | within;
}

class RpPreviousWalk {
 public:
  explicit RpPreviousWalk(const std::vector<PresentationSubject>& previous) : previous_(previous) {}

  [[nodiscard]] const PresentationSubject* same(const SubjectKey& key) noexcept {
    const std::uint32_t rank = rp_rank(key);
    while (next_ < previous_.size() && rp_rank(previous_[next_].key) < rank) ++next_;
    if (next_ < previous_.size() && previous_[next_].key == key) return &previous_[next_];
    return nullptr;
  }

 private:
  const std::vector<PresentationSubject>& previous_;
  std::size_t next_ = 0;
};

// Mode 111, in which a tool carries the tumbet across the world in one jump, is never interpolated.
[[nodiscard]] bool rp_jumps(const sim::MatchActorSlot& actor) noexcept {
  return actor.movement.mode == sim::MovementMode::kToolInstalled;
}

[[nodiscard]] std::optional<sim::FixedPair> rp_task_position(const engine::MatchEngine& engine,
                                                             const engine::ProjectileRecord& r) noexcept {
  if (r.vacant() || r.removed() != 0 || r.triggered() != 0 || r.constructor_pending != 0) {
    return std::nullopt;
  }
  const auto& weapons = engine.configuration.weapons;
  if (r.strike.carrier.present != engine::kAbsentPartTag && r.weapon < weapons.size() &&
      weapons[r.weapon].has_strike()) {
    return sim::FixedPair{r.strike.carrier.x, r.strike.carrier.y};
  }
  return sim::FixedPair{r.body.x, r.body.y};
}

std::vector<RpCollected> rp_collect(const engine::MatchEngine& engine, bool snap) {
  std::vector<RpCollected> out;
  out.reserve(engine.projectile.size() + kSubjectRoomBeyondTasks);
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& actor = engine.actors[n];
    if (!actor.occupied()) continue;
    const SubjectKey key{SubjectKind::Tumbet, static_cast<std::uint8_t>(n), 0, 0};
    out.push_back({{key, {actor.movement.x, actor.movement.y}, {}, {}}, snap || rp_jumps(actor)});
  }
  for (std::size_t i = 0; i < engine.projectile.size() && i < engine::kProjectileTableCapacity; ++i) {
    const std::optional<sim::FixedPair> at = rp_task_position(engine, engine.projectile[i]);
    if (!at) continue;
    // The body's identity is its creation serial, as in the engine's physical registry and the
    // presentation's packet sources, so that a new body in a freed record is a new subject.
    const SubjectKey key{SubjectKind::Task, 0, static_cast<std::uint16_t>(i), engine.projectile[i].order};
    out.push_back({{key, *at, {}, {}}, snap});
  }
  for (std::size_t k = 0; k < engine.grave.size(); ++k) {
    const engine::GraveRecord& grave = engine.grave[k];
    if (grave.vacant()) continue;
    const SubjectKey key{SubjectKind::Grave, 0, static_cast<std::uint16_t>(k), 0};
    out.push_back({{key, {grave.body.x, grave.body.y}, {}, {}}, snap});
  }
  return out;
}

[[nodiscard]] bool rp_moved(const std::vector<RpCollected>& collected,
                            const std::vector<PresentationSubject>& previous, bool snap) {
  if (snap || collected.size() != previous.size()) return true;
  RpPreviousWalk walk(previous);
  return std::ranges::any_of(
      collected, [&](const RpCollected& c) { return c.snaps || walk.same(c.subject.key) == nullptr; });
}

// The previous drawing may stand in for the new one when it has the same shape: the same slot and
// flags, as many lists of the same lengths and, for a hanging rope, the same first point in each.
[[nodiscard]] bool rp_same_shape(const RopeDrawingEntry& old, const RopeDrawingEntry& fresh) noexcept {
  if (old.slot != fresh.slot || old.hanging != fresh.hanging || old.extending != fresh.extending ||
      old.point_lists.size() != fresh.point_lists.size()) {
    return false;
  }
  for (std::size_t i = 0; i < old.point_lists.size(); ++i) {
    const RopePoints& a = old.point_lists[i];
    const RopePoints& b = fresh.point_lists[i];
    if (a.size() != b.size()) return false;
    if (fresh.hanging && !a.empty() && a.front() != b.front()) return false;
  }
  return true;
}

// The drawing of one roped tumbet, or none when its packets or its rope line cannot be built.
std::optional<RopeDrawingEntry> rp_drawing(const engine::MatchEngine& engine, std::size_t n,
                                           RopePacketBuilder& builder) {
  const sim::MatchActorSlot& actor = engine.actors[n];
  RopeDrawingEntry entry{
      static_cast<std::uint8_t>(n), actor.movement.entry_word != 0, actor.movement.entry_tail != 0, {}};
  std::vector<RopePacket> packets;
  if (!builder.build_world_queue_packets(packets, engine, n)) return std::nullopt;
  for (RopePacket& packet : packets) {
    if (packet.kind == kPointListPacketKind && packet.points) {
      entry.point_lists.push_back(std::move(*packet.points));
    }
  }
  // The tumbet must still be there to carry a rope; without it the drawing is dropped unreported.
  if (!engine.actors[n].occupied()) return std::nullopt;
  const engine::InventoryRopeRecord rope = engine::read_inventory_rope_record(engine.inventory.rope[n]);
  auto line = rope_polyline(actor, rope.length, rope.angle);
  if (!line) return std::nullopt;
  if (*line) {
    const auto points = (*line)->view();
    entry.point_lists.emplace_back(points.begin(), points.end());
  }
  return entry;
}

}  // namespace

void present_ninja_rope(PresentationRopeState& state, const engine::MatchEngine& engine, bool snap,
                        RopePacketBuilder& packets) {
  std::vector<RpCollected> collected = rp_collect(engine, snap);
  state.moved = rp_moved(collected, state.subjects, snap);

  std::vector<PresentationSubject> previous = std::exchange(state.subjects, {});
  std::vector<RopeDrawingEntry> previous_cache = std::exchange(state.cache, {});

  std::vector<RopeDrawingEntry> cache;
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& actor = engine.actors[n];
    if (!actor.occupied() || (actor.movement.entry_word == 0 && actor.movement.entry_tail == 0)) continue;
    std::optional<RopeDrawingEntry> fresh = rp_drawing(engine, n, packets);
    if (!fresh) continue;
    const auto old = std::ranges::find(previous_cache, fresh->slot, &RopeDrawingEntry::slot);
    if (old != previous_cache.end() && !snap && !rp_jumps(actor) && rp_same_shape(*old, *fresh)) {
      fresh->point_lists = old->point_lists;
    }
    cache.push_back(std::move(*fresh));
  }

  std::vector<PresentationSubject> subjects;
  subjects.reserve(collected.size());
  RpPreviousWalk walk(previous);
  for (RpCollected& c : collected) {
    PresentationSubject s = c.subject;
    const PresentationSubject* before = walk.same(s.key);
    s.start = c.snaps || before == nullptr ? s.position : before->position;
    s.end = s.position;
    subjects.push_back(s);
  }

  state.subjects = std::move(subjects);
  state.previous_subjects = std::move(previous);
  state.cache = std::move(cache);
}

void snap_rope_subjects(PresentationRopeState& state) noexcept {
  for (PresentationSubject& s : state.subjects) s.start = s.position;
}

}  // namespace zk::ninja_rope
