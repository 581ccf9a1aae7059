// The request journal and its flush. The flush checks everything it is about to commit before it
// changes anything, so that a refused flush leaves the journal and the slots as they were (only the
// poison latch of a request that does not fit is kept, which refuses the rest of the tick).
#include "zk/engine/request_journal.h"

#include <bit>

#include "request_cursor_room.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/sim/health.h"
#include "zk/sim/movement.h"

namespace zk::engine {

using base::TextError;
using sim::ActorRequest;
using sim::HealthReceipt;
using sim::kActorSlots;
using sim::kSlotRequestLimit;
using sim::MatchActorSlot;

std::uint64_t RequestJournal::weight() const noexcept {
  return 24 * index.size() + 32 * health_receipts.size() + 20 * actor_effects.size() +
         48 * (registry_events.size() + task_events.size() + common_cues.size() + entity_effects.size());
}

namespace {

// Names every member of the journal. A member added to RequestJournal makes this binding fail to
// compile, right beside mark(), rollback() and keep(), which must then cover the new member as well.
[[maybe_unused]] void every_journal_member_is_marked(const RequestJournal& journal) {
  [[maybe_unused]] const auto& [registry, registry_events, task_events, index, health_receipts, actor_effects,
                                common_cues, entity_effects, pending_effects, request_cursors, fall_sprites,
                                fall_sprite_index_cursor, fall_sprite_record_cursor, controller_position,
                                poisoned, latched_failure, blast_marks, blast_marker] = journal;
}

// Shrinks a list back to its marked length; the lists only grow while an operation runs.
template <class List>
void shrink_to_mark(List& list, std::size_t length) {
  ZK_CHECK(list.size() >= length, "journal lists only grow between a mark and its rollback");
  list.resize(length);
}

}  // namespace

RequestCursors::Mark RequestCursors::mark() noexcept {
  const Mark mark{log_.size(), next_generation_++, generation_};
  generation_ = mark.generation;
  return mark;
}

void RequestCursors::log(std::size_t slot) {
  log_.push_back(Logged{slot, logged_in_[slot], cursors_[slot]});
  logged_in_[slot] = generation_;
}

void RequestCursors::rollback(const Mark& mark) {
  ZK_CHECK(mark.generation == generation_ && mark.log_length <= log_.size(),
           "request cursor marks close innermost first");
  // Newest first, so that a cursor logged by several marks ends as the oldest copy had it. Each
  // cursor taken back counts as logged by whoever had logged it before, so that the mark around
  // does not copy it once more.
  while (log_.size() > mark.log_length) {
    Logged& entry = log_.back();
    cursors_[entry.slot] = std::move(entry.before);
    logged_in_[entry.slot] = entry.prior;
    log_.pop_back();
  }
  generation_ = mark.outer;
}

void RequestCursors::keep(const Mark& mark) {
  ZK_CHECK(mark.generation == generation_ && mark.log_length <= log_.size(),
           "request cursor marks close innermost first");
  generation_ = mark.outer;
  // With no mark open nothing can be taken back any more.
  if (generation_ == 0) {
    log_.clear();
    return;
  }
  // The kept copies now belong to the mark around. A copy of a cursor that mark had not logged
  // holds the cursor as that mark found it, so it stays; a copy of one it had logged already is
  // newer than that mark's own copy, which is the one a rollback ends with, so it goes.
  std::size_t kept = mark.log_length;
  for (std::size_t i = mark.log_length; i < log_.size(); ++i) {
    Logged& entry = log_[i];
    logged_in_[entry.slot] = generation_;
    if (entry.prior == generation_) continue;
    if (kept != i) log_[kept] = std::move(entry);
    ++kept;
  }
  log_.erase(log_.begin() + static_cast<std::ptrdiff_t>(kept), log_.end());
}

RequestJournal::Mark RequestJournal::mark() {
  return Mark{registry.mark(),
              registry_events.size(),
              task_events.size(),
              index.size(),
              health_receipts.size(),
              actor_effects.size(),
              common_cues.size(),
              entity_effects.size(),
              pending_effects.size(),
              request_cursors.mark(),
              fall_sprites.size(),
              fall_sprite_index_cursor,
              fall_sprite_record_cursor,
              controller_position,
              poisoned,
              latched_failure,
              blast_marks,
              blast_marker};
}

void RequestJournal::rollback(Mark mark) {
  registry.rollback(mark.registry);
  shrink_to_mark(registry_events, mark.registry_events);
  shrink_to_mark(task_events, mark.task_events);
  shrink_to_mark(index, mark.index);
  shrink_to_mark(health_receipts, mark.health_receipts);
  shrink_to_mark(actor_effects, mark.actor_effects);
  shrink_to_mark(common_cues, mark.common_cues);
  shrink_to_mark(entity_effects, mark.entity_effects);
  shrink_to_mark(pending_effects, mark.pending_effects);
  request_cursors.rollback(mark.request_cursors);
  shrink_to_mark(fall_sprites, mark.fall_sprites);
  fall_sprite_index_cursor = mark.fall_sprite_index_cursor;
  fall_sprite_record_cursor = mark.fall_sprite_record_cursor;
  controller_position = mark.controller_position;
  poisoned = mark.poisoned;
  latched_failure = std::move(mark.latched_failure);
  blast_marks = mark.blast_marks;
  blast_marker = mark.blast_marker;
}

void RequestJournal::keep(const Mark& mark) {
  registry.keep(mark.registry);
  request_cursors.keep(mark.request_cursors);
}

ActorTable::Mark ActorTable::mark() {
  ZK_CHECK(slots != nullptr, "actor table holds its slots");
  return Mark{flushed, slots->mark()};
}

void ActorTable::rollback(const Mark& mark) {
  ZK_CHECK(slots != nullptr, "actor table holds its slots");
  slots->rollback(mark.slots);
  flushed = mark.flushed;
}

void ActorTable::keep(const Mark& mark) {
  ZK_CHECK(slots != nullptr, "actor table holds its slots");
  slots->keep(mark.slots);
}

namespace {

constexpr std::string_view kCommittedBudget = "match committed request budget";
constexpr std::string_view kReceiptCursor = "match request receipt cursor";
constexpr std::string_view kReceiptBudget = "match health receipt budget";
constexpr std::string_view kReceiptIndex = "match health receipt index";
constexpr std::string_view kEntityEffectBudget = "match unowned entity effect budget";

// Whether emptying the slot after a flush changes it. A slot usually holds nothing: the present words
// are gathered without a branch per request.
bool holds_pending(const MatchActorSlot& s) noexcept {
  if (s.request_count != 0) return true;
  std::uint32_t present = 0;
#pragma GCC unroll 64
  for (const ActorRequest& q : s.requests) present |= q.present;
  for (const HealthReceipt& r : s.health_receipts) present |= r.present;
  return present != 0;
}

std::uint64_t present_requests(const MatchActorSlot& s, std::uint64_t from) noexcept {
  std::uint64_t n = 0;
  for (std::uint64_t i = from; i < s.request_count; ++i) n += s.requests[i].present == 1 ? 1 : 0;
  return n;
}

}  // namespace

std::expected<void, MovementSessionError> flush_actor_requests(RequestJournal& journal, ActorTable& actors) {
  ZK_CHECK(actors.slots != nullptr, "actor table holds its slots");
  SlotTable& slots = *actors.slots;
  // The loops below stay inside the 48 slots, so they read the block without the checked accessor.
  const sim::ActorSlotArray& block = slots.slots();
  if (journal.poisoned) return std::unexpected(MovementSessionError::invalid(kCommittedBudget));

  // Check the whole flush against the limits first, and note which occupied slots hold anything
  // to commit or to clear: the flush runs before every cue, and most of the time no slot does.
  std::uint64_t index_len = journal.index.size();
  std::uint64_t receipts = journal.health_receipts.size();
  std::uint64_t weight = journal.weight();
  static_assert(kActorSlots <= 64, "one bit per actor slot");
  std::uint64_t occupied = 0;  // bit n: slot n is occupied
  std::uint64_t busy = 0;      // bit n: slot n has a cursor, a request or a receipt
#pragma GCC unroll 48
  for (std::size_t n = 0; n < kActorSlots; ++n) occupied |= std::uint64_t{block[n].occupied()} << n;
  for (std::uint64_t left = occupied; left != 0; left &= left - 1) {
    const auto n = static_cast<std::size_t>(std::countr_zero(left));
    const MatchActorSlot& s = block[n];
    ZK_CHECK(s.request_count <= kSlotRequestLimit, "actor request count stays within its 64 requests");
    const std::uint64_t c = std::as_const(journal.request_cursors)[n].size();
    if (s.request_count < c) return std::unexpected(MovementSessionError::invalid(kReceiptCursor));
    const std::uint64_t committed = present_requests(s, c);
    // Each committed request takes one index entry of 24 bytes; the first that does not fit poisons.
    if (committed != 0 &&
        (index_len + committed > kJournalIndexLimit || weight + 24 * committed > kJournalByteBudget)) {
      journal.poisoned = true;
      return std::unexpected(MovementSessionError::invalid(kCommittedBudget));
    }
    index_len += committed;
    weight += 24 * committed;
    const std::uint64_t cursor_len = c + committed;
    for (const HealthReceipt& r : s.health_receipts) {
      if (r.present != 1) continue;
      if (receipts >= kJournalReceiptLimit || weight + 32 > kJournalByteBudget) {
        return std::unexpected(MovementSessionError::invalid(kReceiptBudget));
      }
      if (r.request_index >= cursor_len) return std::unexpected(MovementSessionError::invalid(kReceiptIndex));
      ++receipts;
      weight += 32;
    }
    if (c != 0 || holds_pending(s)) busy |= std::uint64_t{1} << n;
  }

  // Commit. A slot is taken for change only when it holds something to clear, so that a flush
  // inside a mark logs the slots it empties and no others. A slot with nothing in it is only
  // marked as flushed: its cursor is empty and it has nothing to commit or to clear.
  for (std::uint64_t left = occupied; left != 0; left &= left - 1) {
    const auto n = static_cast<std::size_t>(std::countr_zero(left));
    actors.flushed[n] = 1;
    if (((busy >> n) & 1u) == 0) continue;
    const MatchActorSlot& s = block[n];
    std::vector<std::uint64_t>& cursor = journal.request_cursors[n];
    for (std::uint64_t i = cursor.size(); i < s.request_count; ++i) {
      const ActorRequest& q = s.requests[i];
      if (q.present != 1) continue;
      reserve_request_cursor(cursor);
      cursor.push_back(journal.index.size());
      journal.index.push_back(JournalIndexEntry{n, q.kind, {q.a, q.b, q.value}});
    }
    for (const HealthReceipt& r : s.health_receipts) {
      if (r.present != 1) continue;
      journal.health_receipts.push_back(
          JournalHealthReceipt{n, static_cast<std::uint32_t>(cursor[r.request_index]), r.team, r.member,
                               r.damage, r.flag, r.health_after});
    }
    if (holds_pending(s)) {
      MatchActorSlot& emptied = slots.edit(n);
      for (ActorRequest& q : emptied.requests) q.present = 0;
      emptied.request_count = 0;
      for (HealthReceipt& r : emptied.health_receipts) r.present = 0;
    }
    cursor.clear();
  }
  return {};
}

std::expected<void, TextError> flush_actor_requests_text(RequestJournal& journal, ActorTable& actors) {
  return movement_error_text(flush_actor_requests(journal, actors));
}

namespace {

constexpr std::uint64_t kEntityEffectWeight = 24 + 48;  // its index entry and the effect

bool unowned_entity_valid(std::uint64_t entity) noexcept {
  return (entity >= 48 && entity <= 607) || (entity >= 609 && entity <= kLargestEntityId);
}

// Whether a journal with these list lengths and this weight refuses one more effect.
bool refuses_entity_effect(const RequestJournal& journal, std::size_t index_length,
                           std::uint64_t weight) noexcept {
  return journal.poisoned || index_length >= kJournalIndexLimit ||
         weight + kEntityEffectWeight > kJournalByteBudget;
}

}  // namespace

std::expected<void, MovementSessionError> push_unowned_entity_effect(
    RequestJournal& journal, std::uint64_t entity, std::uint64_t handle, std::uint64_t value,
    const std::array<std::uint8_t, 20>& payload, std::uint32_t kind) {
  if (!unowned_entity_valid(entity))
    return std::unexpected(MovementSessionError::invalid(kEntityEffectBudget));
  if (journal.entity_effects.size() >= kJournalEffectLimit) return {};
  if (refuses_entity_effect(journal, journal.index.size(), journal.weight())) {
    return std::unexpected(MovementSessionError::invalid(kEntityEffectBudget));
  }
  const auto position = static_cast<std::uint32_t>(journal.entity_effects.size());
  journal.index.push_back(JournalIndexEntry{
      entity,
      kind,
      {position, static_cast<std::uint32_t>(handle), static_cast<std::uint32_t>(handle >> 32)}});
  journal.entity_effects.push_back(EntityEffect{entity, handle, value, payload});
  return {};
}

std::expected<void, MovementSessionError> push_unowned_entity_effects(
    RequestJournal& journal, std::uint64_t entity, std::uint64_t handle, std::uint64_t value,
    std::span<const std::array<std::uint8_t, 20>> payloads, std::uint32_t kind) {
  if (payloads.empty()) return {};
  if (!unowned_entity_valid(entity))
    return std::unexpected(MovementSessionError::invalid(kEntityEffectBudget));
  // The pushes one by one: an effect beyond the list's limit is left out (and so is every one after
  // it), any other is refused or taken with its index entry.
  std::size_t effects = journal.entity_effects.size();
  std::size_t index_length = journal.index.size();
  std::uint64_t weight = journal.weight();
  for (std::size_t n = 0; n < payloads.size(); ++n) {
    if (effects >= kJournalEffectLimit) break;
    if (refuses_entity_effect(journal, index_length, weight)) {
      return std::unexpected(MovementSessionError::invalid(kEntityEffectBudget));
    }
    ++effects;
    ++index_length;
    weight += kEntityEffectWeight;
  }
  for (const std::array<std::uint8_t, 20>& payload : payloads) {
    const auto pushed = push_unowned_entity_effect(journal, entity, handle, value, payload, kind);
    ZK_CHECK(pushed.has_value(), "entity effects checked together are pushed one by one");
  }
  return {};
}

std::expected<void, TextError> append_journal_entry(RequestJournal& journal, const JournalIndexEntry& entry,
                                                    std::string_view refusal) {
  if (journal.poisoned || journal.index.size() >= kJournalIndexLimit || !journal.fits(24)) {
    return std::unexpected(TextError(refusal));
  }
  journal.index.push_back(entry);
  return {};
}

namespace {
TextError slot_error_text() {
  return session_text(actor_slot_error());
}
}  // namespace

std::expected<sim::MovementMode, TextError> actor_slot_mode(const SlotTable& slots, std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(slot_error_text());
  return slots[slot].movement.mode;
}

std::expected<std::pair<std::int32_t, std::int32_t>, TextError> actor_slot_position(const SlotTable& slots,
                                                                                    std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(slot_error_text());
  return std::pair{slots[slot].movement.x, slots[slot].movement.y};
}

std::expected<std::pair<std::int32_t, std::int32_t>, TextError> actor_slot_word_pair(const SlotTable& slots,
                                                                                     std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(slot_error_text());
  return std::pair{slots[slot].movement.vx, slots[slot].movement.vy};
}

std::expected<ControlLatches, TextError> actor_slot_control_latches(const SlotTable& slots,
                                                                    std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(slot_error_text());
  const MatchActorSlot& s = slots[slot];
  return ControlLatches{
      static_cast<std::uint64_t>(s.controls.up) | (static_cast<std::uint64_t>(s.controls.down) << 32),
      s.movement.walk_left, s.controls.right};
}

std::expected<RopeActorState, TextError> rope_actor_state(
    const SlotTable& slots, const std::array<std::array<std::uint8_t, 20>, kActorSlots>& rope_records,
    std::uint64_t slot) {
  if (slot >= kActorSlots) return std::unexpected(TextError("The rope actor slot is unavailable."));
  if (!slots[slot].occupied()) return std::unexpected(slot_error_text());
  RopeActorState state;
  state.entry_tail = slots[slot].movement.entry_tail;
  state.body_mid = slots[slot].movement.body_mid;
  for (std::size_t i = 0; i < 16; ++i) state.rope[i] = rope_records[slot][i];
  return state;
}

std::expected<std::uint32_t, MovementSessionError> damage_actor_health(SlotTable& slots, std::uint64_t slot,
                                                                       std::int32_t damage, bool flag) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  if (slots[slot].health.bound != 1)
    return std::unexpected(MovementSessionError::invalid("match health binding"));
  return ZK_TRY_WITH(
      sim::apply_tumbet_damage(slots.edit(slot), damage, flag),
      [slot](sim::PreparedMovementError e) { return MovementSessionError::actor_slot(slot, std::move(e)); });
}

}  // namespace zk::engine
