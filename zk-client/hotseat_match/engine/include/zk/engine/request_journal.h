// The tick's request journal: the append-only record of committed actor requests, health receipts,
// effects, cues and task events, bounded by list limits and one byte budget; the flush that moves
// every slot's pending requests into it; and the slot accessors and health operation of the engine.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/text_error.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/effect_sprite.h"

namespace zk::engine {

inline constexpr std::uint64_t kJournalByteBudget = 33554432;  // 32 MiB
inline constexpr std::size_t kJournalIndexLimit = 262144;
inline constexpr std::size_t kJournalReceiptLimit = 262144;
inline constexpr std::size_t kJournalEffectLimit = 8192;
inline constexpr std::size_t kJournalPendingEffectLimit = 8192;
inline constexpr std::size_t kJournalTaskEventLimit = 127720;
inline constexpr std::uint64_t kLargestEntityId = 63860;
inline constexpr std::uint64_t kCommonCueEntity = ~std::uint64_t{0};

// A 48-byte task event: its kind and payload.
struct TaskEvent {
  std::uint64_t kind = 0;
  std::array<std::uint8_t, 40> payload{};
  friend bool operator==(const TaskEvent&, const TaskEvent&) = default;
};

struct JournalIndexEntry {
  std::uint64_t entity = 0;
  std::uint32_t kind = 0;
  std::array<std::uint32_t, 3> data{};  // a, b, value of a request, or a list position
  friend bool operator==(const JournalIndexEntry&, const JournalIndexEntry&) = default;
};

struct JournalHealthReceipt {
  std::uint64_t slot = 0;
  std::uint32_t index_position = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint32_t damage = 0;
  std::uint32_t flag = 0;
  std::uint32_t health_after = 0;
  friend bool operator==(const JournalHealthReceipt&, const JournalHealthReceipt&) = default;
};

// A sprite request committed to the journal, and the index position it follows: the fall-sprite
// commit moves it into the effect sprite list once the index entries before it have been read.
struct FallSpriteRecord {
  std::uint64_t index_position = 0;
  sim::EffectSpriteRequest request{};
  friend bool operator==(const FallSpriteRecord&, const FallSpriteRecord&) = default;
};

// The journal's record of the last blast: the marker word (1 once a blast was applied) and its
// centre. apply_blast sets it before any check, so a refused blast leaves it too.
struct BlastMarker {
  std::uint32_t marker = 0;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  friend bool operator==(const BlastMarker&, const BlastMarker&) = default;
};

// One bubble of the pending effect list: the position (16.16) and order of the body that gives it
// off, and its variant 1 to 4. No engine step reads a bubble again: the tick hands the list on
// with its output.
struct WorldBubble {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint64_t order = 0;
  std::uint32_t variant = 0;
  friend bool operator==(const WorldBubble&, const WorldBubble&) = default;
};

struct EntityEffect {
  std::uint64_t entity = 0;
  std::uint64_t handle = 0;
  std::uint64_t value = 0;
  std::array<std::uint8_t, 20> payload{};
  friend bool operator==(const EntityEffect&, const EntityEffect&) = default;
};

// The journal's cursor of every slot: the index positions of the slot's requests committed so far.
// The cursors keep their own undo log, as the slot table does: while a mark is open, a cursor
// handed out for change is first copied into the log (once per cursor and mark), and rollback()
// puts the logged cursors back. A mark itself copies nothing, which matters because marks are
// opened around nearly every step of a tick while the cursors hold that tick's requests, and most
// steps leave every cursor alone.
class RequestCursors {
 public:
  using Cursor = std::vector<std::uint64_t>;
  // Where a mark was opened: the length of the log then, the mark's generation and the generation
  // of the mark around it (0 for none).
  struct Mark {
    std::size_t log_length = 0;
    std::uint64_t generation = 0;
    std::uint64_t outer = 0;
  };

  [[nodiscard]] const Cursor& operator[](std::size_t slot) const {
    ZK_CHECK(slot < sim::kActorSlots, "actor slot number is below 48");
    return cursors_[slot];
  }
  // The cursor, for change; logged first while a mark is open. Like the slot table's edit(), the
  // reference is for the changes of the current mark only.
  [[nodiscard]] Cursor& operator[](std::size_t slot) {
    ZK_CHECK(slot < sim::kActorSlots, "actor slot number is below 48");
    if (generation_ != 0 && logged_in_[slot] != generation_) log(slot);
    return cursors_[slot];
  }

  // Marks nest: each is closed by rollback() or keep(), the innermost first.
  [[nodiscard]] Mark mark() noexcept;
  void rollback(const Mark& mark);
  void keep(const Mark& mark);
  [[nodiscard]] bool marked() const noexcept { return generation_ != 0; }
  // The number of cursor copies in the undo log (what a rollback would restore).
  [[nodiscard]] std::size_t logged_cursors() const noexcept { return log_.size(); }

  // The log is bookkeeping only: two tables are equal when their cursors are.
  friend bool operator==(const RequestCursors& a, const RequestCursors& b) {
    return a.cursors_ == b.cursors_;
  }

 private:
  struct Logged {
    std::size_t slot = 0;
    // The generation that had logged the cursor before this copy was taken.
    std::uint64_t prior = 0;
    Cursor before{};
  };
  void log(std::size_t slot);

  std::array<Cursor, sim::kActorSlots> cursors_{};
  std::vector<Logged> log_{};
  // The generation that last logged each cursor; a cursor is logged again only for a newer mark.
  // Generations are never reused.
  std::array<std::uint64_t, sim::kActorSlots> logged_in_{};
  std::uint64_t generation_ = 0;  // the innermost open mark's
  std::uint64_t next_generation_ = 1;
};

// The journal's lists only grow while an operation runs, so a mark holds their lengths; the
// registry and the slot cursors keep their own undo logs, so a mark holds their marks; and the
// scalar fields are copied. mark(), rollback() and keep()
// cover every member: request_journal.cpp names them all in one structured binding, which stops
// compiling when a member is added.
struct RequestJournal {
  struct Mark {
    CommonRegistry::Mark registry{};
    std::size_t registry_events = 0;
    std::size_t task_events = 0;
    std::size_t index = 0;
    std::size_t health_receipts = 0;
    std::size_t actor_effects = 0;
    std::size_t common_cues = 0;
    std::size_t entity_effects = 0;
    std::size_t pending_effects = 0;
    RequestCursors::Mark request_cursors{};
    std::size_t fall_sprites = 0;
    std::uint64_t fall_sprite_index_cursor = 0;
    std::uint64_t fall_sprite_record_cursor = 0;
    std::optional<std::pair<std::int32_t, std::int32_t>> controller_position{};
    bool poisoned = false;
    std::optional<base::TextError> latched_failure{};
    std::uint8_t blast_marks = 0;
    BlastMarker blast_marker{};
  };

  CommonRegistry registry{};
  std::vector<TaskEvent> registry_events{};
  std::vector<TaskEvent> task_events{};
  std::vector<JournalIndexEntry> index{};
  std::vector<JournalHealthReceipt> health_receipts{};
  std::vector<std::array<std::uint8_t, 20>> actor_effects{};
  std::vector<CommonCueRecord> common_cues{};
  std::vector<EntityEffect> entity_effects{};
  // The bubbles of the world records in water (at most 8,192). They are effects of the scene
  // only and weigh nothing against the byte budget.
  std::vector<WorldBubble> pending_effects{};
  RequestCursors request_cursors{};
  // The committed sprite requests, and how far the fall-sprite commit has read: the index position
  // of the next entry it looks at, and the number of records it has moved (or dropped).
  std::vector<FallSpriteRecord> fall_sprites{};
  std::uint64_t fall_sprite_index_cursor = 0;
  std::uint64_t fall_sprite_record_cursor = 0;
  std::optional<std::pair<std::int32_t, std::int32_t>> controller_position{};
  bool poisoned = false;
  std::optional<base::TextError> latched_failure{};
  std::uint8_t blast_marks = 0;  // the hit bands of the percentage blasts
  BlastMarker blast_marker{};

  // What rollback() needs to put the journal back as it is now. Marks nest like the registry's:
  // each is closed by rollback() or keep(), the innermost first.
  [[nodiscard]] Mark mark();
  // Takes back everything since the mark: the lists shrink to their marked lengths (they must not
  // have shrunk below them) and the rest is restored.
  void rollback(Mark mark);
  // Keeps everything since the mark (an outer mark can still take it back).
  void keep(const Mark& mark);

  // 24 per index entry, 32 per receipt, 20 per actor effect, 48 per event, cue and entity effect.
  [[nodiscard]] std::uint64_t weight() const noexcept;
  [[nodiscard]] bool fits(std::uint64_t additional) const noexcept {
    return weight() + additional <= kJournalByteBudget;
  }
  friend bool operator==(const RequestJournal&, const RequestJournal&) = default;
};

// The tick's working view of the slot table: which slots a flush emptied, and the slots.
struct ActorTable {
  // The flush marks as they were, and the slot table's own mark.
  struct Mark {
    std::array<std::uint8_t, sim::kActorSlots> flushed{};
    SlotTable::Mark slots{};
  };

  std::array<std::uint8_t, sim::kActorSlots> flushed{};
  SlotTable* slots = nullptr;

  // Marks the flush marks and the slots (the table must be set); closed by rollback() or keep().
  [[nodiscard]] Mark mark();
  void rollback(const Mark& mark);
  void keep(const Mark& mark);
};

// Runs `step` (returning a std::expected) with the journal and the slots marked: a success keeps
// what it did, a failure takes it all back. The result is the step's.
template <typename Step>
auto run_actor_transaction(RequestJournal& journal, ActorTable& actors, Step&& step) {
  RequestJournal::Mark journal_mark = journal.mark();
  const ActorTable::Mark actors_mark = actors.mark();
  auto result = step();
  if (result) {
    actors.keep(actors_mark);
    journal.keep(journal_mark);
  } else {
    actors.rollback(actors_mark);
    journal.rollback(std::move(journal_mark));
  }
  return result;
}

// Commits every occupied slot's pending requests and receipts into the journal and empties the
// slots. A refused flush changes nothing, except that a request that does not fit poisons the
// journal for the rest of the tick.
[[nodiscard]] std::expected<void, MovementSessionError> flush_actor_requests(RequestJournal& journal,
                                                                             ActorTable& actors);
[[nodiscard]] std::expected<void, base::TextError> flush_actor_requests_text(RequestJournal& journal,
                                                                             ActorTable& actors);

[[nodiscard]] std::expected<void, MovementSessionError> push_unowned_entity_effect(
    RequestJournal& journal, std::uint64_t entity, std::uint64_t handle, std::uint64_t value,
    const std::array<std::uint8_t, 20>& payload, std::uint32_t kind);

// Pushes the effects of one entity in order as push_unowned_entity_effect does, all or none: the
// pushes are checked together first, so that a refusal leaves the journal as it was and needs no
// mark around it.
[[nodiscard]] std::expected<void, MovementSessionError> push_unowned_entity_effects(
    RequestJournal& journal, std::uint64_t entity, std::uint64_t handle, std::uint64_t value,
    std::span<const std::array<std::uint8_t, 20>> payloads, std::uint32_t kind);

// Appends one index entry that is not a slot request (a detach or a weapon use), under the budget.
[[nodiscard]] std::expected<void, base::TextError> append_journal_entry(RequestJournal& journal,
                                                                        const JournalIndexEntry& entry,
                                                                        std::string_view refusal);

// Slot accessors; failures are the text of the slot error.
[[nodiscard]] std::expected<sim::MovementMode, base::TextError> actor_slot_mode(const SlotTable& slots,
                                                                                std::uint64_t slot);
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, base::TextError> actor_slot_position(
    const SlotTable& slots, std::uint64_t slot);
[[nodiscard]] std::expected<std::pair<std::int32_t, std::int32_t>, base::TextError> actor_slot_word_pair(
    const SlotTable& slots, std::uint64_t slot);

struct ControlLatches {
  std::uint64_t vertical = 0;  // `up` in the low half, `down` in the high half
  std::int32_t walk_left = 0;
  std::uint32_t right = 0;
  friend bool operator==(const ControlLatches&, const ControlLatches&) = default;
};
[[nodiscard]] std::expected<ControlLatches, base::TextError> actor_slot_control_latches(
    const SlotTable& slots, std::uint64_t slot);

struct RopeActorState {
  std::uint32_t entry_tail = 0;
  std::array<std::int32_t, 2> body_mid{};
  std::array<std::uint8_t, 16> rope{};
  friend bool operator==(const RopeActorState&, const RopeActorState&) = default;
};
// `rope_records` is the inventory's 20-byte rope record of each slot.
[[nodiscard]] std::expected<RopeActorState, base::TextError> rope_actor_state(
    const SlotTable& slots, const std::array<std::array<std::uint8_t, 20>, sim::kActorSlots>& rope_records,
    std::uint64_t slot);

// Applies damage through the slot's health binding.
[[nodiscard]] std::expected<std::uint32_t, MovementSessionError> damage_actor_health(SlotTable& slots,
                                                                                     std::uint64_t slot,
                                                                                     std::int32_t damage,
                                                                                     bool flag);

}  // namespace zk::engine
