// The physical identity registry: every body of the match world (tumbets in their actor slots,
// world objects, graves) registered with an entry index and a rank, its place in the drawing and
// traversal order (rank 0 is the front), with the walks the engine makes over it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <unordered_map>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/fixed_point.h"

namespace zk::engine {

inline constexpr std::size_t kRegistryInitialEntries = 608;
inline constexpr std::size_t kRegistryEntryLimit = 63860;
inline constexpr std::uint8_t kVacantIdentityKind = 255;

// 16 bytes: a kind byte and its payload. Kind 0 (actor): byte 1 is the slot. Kinds 1 (world object)
// and 2 (grave): bytes 2..3 a 16-bit index, bytes 8..15 a 64-bit value.
struct PhysicalIdentity {
  std::array<std::uint8_t, 16> bytes{};

  [[nodiscard]] std::uint8_t kind() const noexcept { return bytes[0]; }
  [[nodiscard]] std::uint8_t slot() const noexcept { return bytes[1]; }
  [[nodiscard]] std::uint16_t index() const noexcept;
  [[nodiscard]] std::uint64_t value() const noexcept;

  [[nodiscard]] static PhysicalIdentity actor(std::uint8_t slot) noexcept;
  [[nodiscard]] static PhysicalIdentity world_object(std::uint16_t index, std::uint64_t serial) noexcept;
  [[nodiscard]] static PhysicalIdentity grave(std::uint16_t slot, std::uint64_t value) noexcept;

  // Kinds equal and, for kind 0, the slot bytes; for the others the index and the value.
  friend bool operator==(const PhysicalIdentity& a, const PhysicalIdentity& b) noexcept;
};

struct RegistryEntry {
  PhysicalIdentity identity{};
  std::uint32_t rank = 0;
  std::uint16_t own_index = 0;
  [[nodiscard]] bool live() const noexcept { return identity.kind() != kVacantIdentityKind; }
  friend bool operator==(const RegistryEntry&, const RegistryEntry&) = default;
};

struct PhysicalIdentityHash {
  std::size_t operator()(const PhysicalIdentity& id) const noexcept;
};

// The registry is where a failed step's changes to the identities are taken back. A caller opens a
// mark before a step; from then on every entry, traversal cell, free cell and index key that an
// operation changes is first noted in an undo log, and rollback(mark) puts back what was noted, so
// that a step costs what it touched rather than a copy of the whole registry. The state is private
// and read through the const accessors; only the registry operations below change it, and they do
// so through the logging writers.
class CommonRegistry {
 public:
  using Index = std::unordered_map<PhysicalIdentity, std::uint16_t, PhysicalIdentityHash>;

  // Where a mark was opened: the length of the undo log, how many marks were open, and the two
  // counters, which are restored from the mark itself.
  struct Mark {
    std::size_t log_length = 0;
    std::size_t depth = 0;
    std::uint64_t order_count = 0;
    std::uint64_t free_count = 0;
  };

  [[nodiscard]] const std::vector<RegistryEntry>& entries() const noexcept { return entries_; }
  [[nodiscard]] const std::vector<std::uint16_t>& order() const noexcept { return order_; }
  [[nodiscard]] const std::vector<std::uint16_t>& free() const noexcept { return free_; }
  [[nodiscard]] const Index& index() const noexcept { return index_; }
  [[nodiscard]] std::uint64_t order_count() const noexcept { return order_count_; }
  [[nodiscard]] std::uint64_t free_count() const noexcept { return free_count_; }

  // Marks nest: each is closed by rollback() or keep(), the innermost first. A kept mark's changes
  // stay in the log of the mark around it, so that an outer rollback still takes them back.
  [[nodiscard]] Mark mark();
  void rollback(const Mark& mark);
  void keep(const Mark& mark);

  [[nodiscard]] bool marked() const noexcept { return depth_ != 0; }
  // The number of changes in the undo log (what a rollback would take back).
  [[nodiscard]] std::size_t logged_changes() const noexcept { return log_.size(); }

  // Equal when the observable state is: the undo log and the open marks are not compared.
  friend bool operator==(const CommonRegistry& a, const CommonRegistry& b) noexcept {
    return a.entries_ == b.entries_ && a.order_ == b.order_ && a.free_ == b.free_ && a.index_ == b.index_ &&
           a.order_count_ == b.order_count_ && a.free_count_ == b.free_count_;
  }

 private:
  friend CommonRegistry new_common_registry();
  friend std::expected<std::uint16_t, base::TextError> register_physical_identity(
      CommonRegistry& registry, const PhysicalIdentity& identity);
  friend std::expected<void, base::TextError> unregister_physical_identity(CommonRegistry& registry,
                                                                           const PhysicalIdentity& identity);
  friend std::uint16_t promote_physical_identity(CommonRegistry& registry, std::uint16_t entry);

  // One undone change. An entry, order or free cell keeps its old value in `entry` (a cell's value
  // in `value`); an index key keeps its identity in `entry.identity` and, when it was erased, its
  // entry number in `value`; a growth appended one cell to each of the three lists.
  enum class Change : std::uint8_t { kEntry, kOrder, kFree, kIndexInserted, kIndexErased, kGrown };
  struct Logged {
    Change change = Change::kEntry;
    std::uint16_t position = 0;
    std::uint16_t value = 0;
    RegistryEntry entry{};
  };

  // The logging writers: each notes the old state first while a mark is open. A reference they
  // hand out is for the one change being made, before the next writer is called.
  [[nodiscard]] RegistryEntry& edit_entry(std::uint16_t entry);
  [[nodiscard]] std::uint16_t& edit_order(std::uint64_t position);
  [[nodiscard]] std::uint16_t& edit_free(std::uint64_t position);
  void grow(const RegistryEntry& vacant);
  void index_insert(const PhysicalIdentity& identity, std::uint16_t entry);
  void index_erase(Index::const_iterator it);
  void log(const Logged& change);

  std::vector<RegistryEntry> entries_{};
  std::vector<std::uint16_t> order_{};
  std::vector<std::uint16_t> free_{};
  Index index_{};
  std::uint64_t order_count_ = 0;
  std::uint64_t free_count_ = 0;
  std::vector<Logged> log_{};
  std::size_t depth_ = 0;
};

// 608 vacant entries; the free list 256..607 then 0..255, so the first registrations take 255, 254...
[[nodiscard]] CommonRegistry new_common_registry();

[[nodiscard]] std::expected<std::uint16_t, base::TextError> register_physical_identity(
    CommonRegistry& registry, const PhysicalIdentity& identity);
[[nodiscard]] std::expected<void, base::TextError> unregister_physical_identity(
    CommonRegistry& registry, const PhysicalIdentity& identity);
// Makes the live entry rank 0, moving the ones before it back by one.
std::uint16_t promote_physical_identity(CommonRegistry& registry, std::uint16_t entry);
[[nodiscard]] std::optional<std::uint32_t> physical_identity_rank(const CommonRegistry& registry,
                                                                  const PhysicalIdentity& identity);
// order_count, free_count, six words per live entry in walk order, then the free entries.
[[nodiscard]] std::vector<std::uint32_t> common_registry_words(const CommonRegistry& registry);

struct FoundActorIdentity {
  PhysicalIdentity identity{};
  std::uint32_t rank = 0;
  std::uint16_t entry = 0;
};

// The next live actor entry of the slot from `position` in the walk order; the position advances
// past what was read.
[[nodiscard]] std::optional<FoundActorIdentity> find_actor_identity(std::uint64_t& position,
                                                                    std::uint8_t slot,
                                                                    const CommonRegistry& registry);

// A cue of the journal's common cue list: `type` is the cue kind (0 actor, 1 team, 2 entity, 3
// environment), `kind` the channel, `volume` and `pitch` the cue's first and second factor, `word`
// its extra word and `flag` its speech-bank flag. `subject` is the member number of an actor cue or
// the entity id of an entity cue; `actor_handle` is the cue's actor-handle flag.
struct CommonCueRecord {
  std::uint32_t type = 1;
  std::uint32_t team = 0;
  std::uint32_t sound = 0;
  std::uint32_t kind = 3;
  std::int32_t volume = sim::kFixedOne.raw();
  std::int32_t pitch = sim::kFixedOne.raw();
  std::uint32_t word = 0;
  std::uint8_t flag = 1;
  std::uint64_t subject = 0;
  std::uint8_t actor_handle = 0;
  friend bool operator==(const CommonCueRecord&, const CommonCueRecord&) = default;
};

// The cue for the nearest tumbet within the radius (whole-pixel Manhattan distance), if any.
[[nodiscard]] std::expected<std::optional<CommonCueRecord>, base::TextError> late_fuse_warning_cue(
    std::uint32_t selector, std::int32_t x, std::int32_t y, std::int32_t radius,
    const CommonRegistry& registry, const SlotTable& slots);

// The team of the farthest tumbet of another team (the later of equals), else the given team.
[[nodiscard]] std::expected<std::uint32_t, base::TextError> collect_controller_reply_actors(
    std::uint32_t team, std::int32_t x, std::int32_t y, const CommonRegistry& registry,
    const SlotTable& slots);

}  // namespace zk::engine
