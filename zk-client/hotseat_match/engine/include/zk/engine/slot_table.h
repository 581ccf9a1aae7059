// The engine's table of the 48 actor slots and the operations that address a slot by its number.
//
// The table is where a failed step's changes to the slots are taken back. A caller opens a mark
// before a step; from then on every slot handed out for change through edit() or edit_all() is
// first copied into an undo log (once per slot and mark), and rollback(mark) puts the logged slots
// back. Reading goes through the const operator[], so no change can reach a slot without the log
// having seen it, and a step copies only the slots it touched instead of the whole table.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "zk/base/crash.h"
#include "zk/engine/session_error.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/movement.h"

namespace zk::engine {

class SlotTable {
 public:
  // Where a mark was opened: the length of the undo log then, and how many marks were open.
  struct Mark {
    std::size_t log_length = 0;
    std::size_t depth = 0;
  };

  // 48 vacant slots.
  SlotTable();

  [[nodiscard]] const sim::MatchActorSlot& operator[](std::size_t slot) const;
  [[nodiscard]] const sim::ActorSlotArray& slots() const noexcept { return slots_; }
  [[nodiscard]] auto begin() const noexcept { return slots_.cbegin(); }
  [[nodiscard]] auto end() const noexcept { return slots_.cend(); }

  // The slot, for change; logged first while a mark is open. The reference is for the changes of
  // the current mark only: a change made through it after a newer mark opened would escape that
  // mark's log, so take it again after opening one.
  [[nodiscard]] sim::MatchActorSlot& edit(std::size_t slot);
  // Every slot, for change (logging all 48), for the simulation steps that work on the whole block;
  // like edit(), for the changes of the current mark only.
  [[nodiscard]] sim::ActorSlotArray& edit_all();
  // Writes a working copy of the slot back: a copy that equals the slot byte for byte leaves the
  // table (and its log) untouched.
  void store(std::size_t slot, const sim::MatchActorSlot& value);

  // Marks nest: each is closed by rollback() or keep(), the innermost first. A kept mark's changes
  // stay in the log of the mark around it, so that an outer rollback still takes them back; a kept
  // copy of a slot that the mark around had logged already is dropped, as that mark's older copy is
  // the one its rollback needs (so a step of many short marks keeps one copy per slot).
  [[nodiscard]] Mark mark();
  void rollback(const Mark& mark);
  void keep(const Mark& mark);

  [[nodiscard]] bool marked() const noexcept { return !open_.empty(); }
  // The number of slot copies in the undo log (what a rollback would restore).
  [[nodiscard]] std::size_t logged_slots() const noexcept { return log_.size(); }

  friend bool operator==(const SlotTable& a, const SlotTable& b) noexcept { return a.slots_ == b.slots_; }

 private:
  struct Logged {
    std::size_t slot = 0;
    // The generation that had logged the slot before this copy was taken: when the mark that takes
    // this copy over on a keep() is that generation, the copy is redundant.
    std::uint64_t prior = 0;
    sim::MatchActorSlot before{};
  };
  // Copies the slot into the log unless the innermost mark logged it already (or none is open).
  void log(std::size_t slot) {
    if (open_.empty() || logged_in_[slot] == open_.back()) return;
    append_log(slot);
  }
  void append_log(std::size_t slot);
  void close(const Mark& mark);

  sim::ActorSlotArray slots_{};
  std::vector<Logged> log_{};
  // The generation of every open mark, innermost last, and the generation that last logged each
  // slot: a slot is logged again only for a newer mark. Generations are never reused.
  std::vector<std::uint64_t> open_{};
  std::array<std::uint64_t, sim::kActorSlots> logged_in_{};
  std::uint64_t next_generation_ = 1;
};

// Slots are read and handed out for change thousands of times a tick: both stay in line.
inline const sim::MatchActorSlot& SlotTable::operator[](std::size_t slot) const {
  ZK_CHECK(slot < sim::kActorSlots, "actor slot number is below 48");
  return slots_[slot];
}

inline sim::MatchActorSlot& SlotTable::edit(std::size_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "actor slot number is below 48");
  log(slot);
  return slots_[slot];
}

// A table of 48 vacant slots (allocated, as the table is large).
[[nodiscard]] std::unique_ptr<SlotTable> new_slot_table();

// The profile a refused effect sound request names: the request queue of the slot is full.
inline constexpr std::string_view kEffectSoundRefusal = "match effect sound kind";

// The slot error of the engine: a slot number of 48 or more, or a vacant slot.
[[nodiscard]] MovementSessionError actor_slot_error() noexcept;
[[nodiscard]] bool slot_holds_actor(const SlotTable& slots, std::uint64_t slot) noexcept;

struct ProviderRequest {
  sim::MovementMode mode = sim::MovementMode::kIdle;
  bool reset_queue = false;
  std::span<const sim::ProviderEntry> items{};
};

// The items a provider queue can still take (one slot of the ring always stays free). A mode switch
// that keeps the queue but brings more items than that starts from an emptied queue instead:
// poses set again and again (an aim held beside a walk) would otherwise pile up behind a looping
// sprite that never yields and fail the tick.
[[nodiscard]] std::size_t provider_queue_room(const sim::ProviderQueue& queue) noexcept;

[[nodiscard]] std::expected<void, MovementSessionError> start_slot_movement_provider(
    SlotTable& slots, std::uint64_t slot, const ProviderRequest& request);

[[nodiscard]] std::expected<void, MovementSessionError> append_provider_items(
    SlotTable& slots, std::uint64_t slot, bool reset_queue, std::span<const sim::ProviderEntry> items);

// The slot request operations; each checks the slot and the 64-request capacity.
[[nodiscard]] std::expected<void, MovementSessionError> append_slot_request(SlotTable& slots,
                                                                            std::uint64_t slot,
                                                                            std::uint32_t value);
[[nodiscard]] std::expected<void, MovementSessionError> append_slot_sound(SlotTable& slots,
                                                                          std::uint64_t slot);
[[nodiscard]] std::expected<void, MovementSessionError> append_slot_value(SlotTable& slots,
                                                                          std::uint64_t slot,
                                                                          std::uint32_t value);
[[nodiscard]] std::expected<void, MovementSessionError> append_slot_triple(SlotTable& slots,
                                                                           std::uint64_t slot,
                                                                           std::uint32_t a, std::uint32_t b,
                                                                           std::uint8_t c);

}  // namespace zk::engine
