// The slot table's undo log and the slot-numbered request operations.
#include "zk/engine/slot_table.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/sound_ids.h"

namespace zk::engine {

using sim::MatchActorSlot;
using sim::PreparedMovementError;
using sim::PreparedServiceError;

SlotTable::SlotTable() {
  slots_.fill(sim::vacant_actor_slot());
  // Most steps touch one or two slots inside one or two nested marks.
  log_.reserve(4);
  open_.reserve(4);
}

void SlotTable::store(std::size_t slot, const MatchActorSlot& value) {
  ZK_CHECK(slot < sim::kActorSlots, "actor slot number is below 48");
  static_assert(std::is_trivially_copyable_v<MatchActorSlot>);
  if (&value == &slots_[slot]) return;
  // Equal bytes mean an equal slot; unequal bytes (padding included) only cost a write. The
  // comparison spares the log a copy, so it is made only when the write would log the slot: a slot
  // logged already (or written with no mark open) is cheaper to write than to compare.
  const bool logs = !open_.empty() && logged_in_[slot] != open_.back();
  if (logs && std::memcmp(&slots_[slot], &value, sizeof(MatchActorSlot)) == 0) return;
  edit(slot) = value;
}

sim::ActorSlotArray& SlotTable::edit_all() {
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) log(n);
  return slots_;
}

void SlotTable::append_log(std::size_t slot) {
  // A step that logs at all usually logs every occupied slot: grow once to a table's worth of
  // copies rather than through the doublings (each of which copies the logged slots again).
  if (log_.size() == log_.capacity()) log_.reserve(std::max(2 * log_.capacity(), sim::kActorSlots));
  log_.emplace_back(slot, logged_in_[slot], slots_[slot]);
  logged_in_[slot] = open_.back();
}

SlotTable::Mark SlotTable::mark() {
  open_.push_back(next_generation_++);
  return Mark{log_.size(), open_.size()};
}

void SlotTable::close(const Mark& mark) {
  ZK_CHECK(mark.depth == open_.size() && mark.log_length <= log_.size(),
           "slot table marks close innermost first");
  open_.pop_back();
  // With no mark open nothing can be taken back any more.
  if (open_.empty()) log_.clear();
}

void SlotTable::rollback(const Mark& mark) {
  ZK_CHECK(mark.depth == open_.size() && mark.log_length <= log_.size(),
           "slot table marks close innermost first");
  // Newest first, so that a slot logged by several marks ends as the oldest copy had it. Each slot
  // taken back counts as logged by whoever had logged it before, so that the mark around does not
  // copy it once more.
  while (log_.size() > mark.log_length) {
    const Logged& entry = log_.back();
    slots_[entry.slot] = entry.before;
    logged_in_[entry.slot] = entry.prior;
    log_.pop_back();
  }
  close(mark);
}

void SlotTable::keep(const Mark& mark) {
  close(mark);
  // The kept copies now belong to the mark around. A copy of a slot that mark had not logged holds
  // the slot as that mark found it, so it stays and the slot need not be logged again for it. A copy
  // of a slot that mark had logged already is newer than that mark's own copy, which is the one a
  // rollback ends with: it goes (the survivors keep their order, newest last).
  if (open_.empty()) return;
  const std::uint64_t outer = open_.back();
  std::size_t kept = mark.log_length;
  for (std::size_t i = mark.log_length; i < log_.size(); ++i) {
    Logged& entry = log_[i];
    logged_in_[entry.slot] = outer;
    if (entry.prior == outer) continue;
    if (kept != i) log_[kept] = entry;
    ++kept;
  }
  log_.erase(log_.begin() + static_cast<std::ptrdiff_t>(kept), log_.end());
}

std::unique_ptr<SlotTable> new_slot_table() {
  return std::make_unique<SlotTable>();
}

MovementSessionError actor_slot_error() noexcept {
  return MovementSessionError::invalid("match actor slot");
}

bool slot_holds_actor(const SlotTable& slots, std::uint64_t slot) noexcept {
  return slot < sim::kActorSlots && slots[slot].occupied();
}

namespace {

// The failure of an actor slot as the session reports it.
auto in_slot(std::uint64_t slot) {
  return [slot](PreparedMovementError e) { return MovementSessionError::actor_slot(slot, std::move(e)); };
}

std::expected<void, MovementSessionError> append_checked(SlotTable& slots, std::uint64_t slot,
                                                         std::uint32_t kind, std::uint32_t a, std::uint32_t b,
                                                         std::uint32_t value,
                                                         std::string_view capacity_text = {}) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  if (!slots.edit(slot).append_request(kind, a, b, value)) {
    const PreparedServiceError e = capacity_text.empty() ? PreparedServiceError::request_capacity()
                                                         : PreparedServiceError::profile(capacity_text);
    return std::unexpected(MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e)));
  }
  return {};
}

std::uint32_t team_of(const SlotTable& slots, std::uint64_t slot) {
  return slot < sim::kActorSlots ? slots[slot].movement.team : 0;
}

}  // namespace

std::size_t provider_queue_room(const sim::ProviderQueue& queue) noexcept {
  const std::size_t used = (std::size_t{queue.queue_write} + sim::kProviderQueueSlots - queue.queue_read) %
                           sim::kProviderQueueSlots;
  return sim::kProviderQueueSlots - 1 - used;
}

std::expected<void, MovementSessionError> start_slot_movement_provider(SlotTable& slots, std::uint64_t slot,
                                                                       const ProviderRequest& request) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  const bool reset =
      request.reset_queue || request.items.size() > provider_queue_room(slots[slot].movement.provider);
  ZK_TRY_WITH(sim::start_movement_provider(slots.edit(slot), request.mode, reset, request.items),
              in_slot(slot));
  return {};
}

std::expected<void, MovementSessionError> append_provider_items(SlotTable& slots, std::uint64_t slot,
                                                                bool reset_queue,
                                                                std::span<const sim::ProviderEntry> items) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  ZK_TRY_WITH(sim::append_provider_items(slots.edit(slot), reset_queue, items), in_slot(slot));
  return {};
}

std::expected<void, MovementSessionError> append_slot_request(SlotTable& slots, std::uint64_t slot,
                                                              std::uint32_t value) {
  return append_checked(slots, slot, sim::kRequestVoice, team_of(slots, slot), value, 1);
}

std::expected<void, MovementSessionError> append_slot_sound(SlotTable& slots, std::uint64_t slot) {
  return append_checked(slots, slot, sim::kRequestEffectSound, team_of(slots, slot), sim::kSoundSlotEffect, 3,
                        kEffectSoundRefusal);
}

std::expected<void, MovementSessionError> append_slot_value(SlotTable& slots, std::uint64_t slot,
                                                            std::uint32_t value) {
  return append_checked(slots, slot, sim::kRequestSlotValue, team_of(slots, slot), value, 0);
}

std::expected<void, MovementSessionError> append_slot_triple(SlotTable& slots, std::uint64_t slot,
                                                             std::uint32_t a, std::uint32_t b,
                                                             std::uint8_t c) {
  return append_checked(slots, slot, sim::kRequestTriple, a, b, c);
}

}  // namespace zk::engine
