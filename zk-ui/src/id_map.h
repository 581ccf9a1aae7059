// A map from widget ids to values for the per-pass records of the frame state: the values lie side by
// side in one array and an open-addressing index finds them. Each pass fills these maps with one entry
// per widget and clears them again, so `clear` keeps both arrays' storage, and the values it drops
// stay constructed to be assigned over by the next entries: a value that owns a buffer (a scroll
// chain) reuses it, and a page of a thousand rows costs no allocation from the second frame on. Ids
// are already uniform hashes; the index only spreads them over its slots.
//
// An entry stays where it is while the map grows within its reserved capacity (the index may be
// rebuilt, the values are not moved); erasing moves the last entry into the gap.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {

template <class V>
class IdMap {
 public:
  using value_type = std::pair<WidgetId, V>;
  using iterator = value_type*;
  using const_iterator = const value_type*;

  [[nodiscard]] iterator begin() { return entries_.data(); }
  [[nodiscard]] iterator end() { return entries_.data() + size_; }
  [[nodiscard]] const_iterator begin() const { return entries_.data(); }
  [[nodiscard]] const_iterator end() const { return entries_.data() + size_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }

  [[nodiscard]] iterator find(WidgetId id) {
    const std::size_t slot = slot_of(id);
    return slot == kNoSlot ? end() : entries_.data() + slots_[slot].index;
  }
  [[nodiscard]] const_iterator find(WidgetId id) const {
    const std::size_t slot = slot_of(id);
    return slot == kNoSlot ? end() : entries_.data() + slots_[slot].index;
  }
  [[nodiscard]] bool contains(WidgetId id) const { return slot_of(id) != kNoSlot; }
  [[nodiscard]] V& at(WidgetId id) {
    const iterator found = find(id);
    ZK_CHECK(found != end(), "a looked-up widget id is in the map");
    return found->second;
  }
  [[nodiscard]] const V& at(WidgetId id) const {
    const const_iterator found = find(id);
    ZK_CHECK(found != end(), "a looked-up widget id is in the map");
    return found->second;
  }

  template <class... Args>
  std::pair<iterator, bool> try_emplace(WidgetId id, Args&&... args) {
    if (const std::size_t slot = slot_of(id); slot != kNoSlot) {
      return {entries_.data() + slots_[slot].index, false};
    }
    grow_index_for(size_ + 1);
    const auto index = static_cast<std::uint32_t>(size_);
    if (size_ < entries_.size()) {
      value_type& reused = entries_[size_];
      reused.first = id;
      if constexpr (sizeof...(Args) == 0) {
        // Made anew in place: cheaper than assigning a fresh value field by field.
        std::destroy_at(&reused.second);
        std::construct_at(&reused.second);
      } else if constexpr (sizeof...(Args) == 1 && (std::is_assignable_v<V&, Args&&> && ...)) {
        // Assigned straight over the dropped value, so that its buffers are reused.
        assign_over(reused.second, std::forward<Args>(args)...);
      } else {
        reused.second = V(std::forward<Args>(args)...);
      }
    } else {
      entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(id),
                            std::forward_as_tuple(std::forward<Args>(args)...));
    }
    ++size_;
    place(id, index);
    return {entries_.data() + index, true};
  }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(WidgetId id, M&& value) {
    auto result = try_emplace(id, std::forward<M>(value));
    if (!result.second) result.first->second = std::forward<M>(value);
    return result;
  }
  V& operator[](WidgetId id) { return try_emplace(id).first->second; }

  void erase(WidgetId id) {
    const std::size_t slot = slot_of(id);
    if (slot == kNoSlot) return;
    const std::uint32_t index = slots_[slot].index;
    const auto last = static_cast<std::uint32_t>(size_ - 1);
    if (index != last) {
      slots_[slot_of(entries_[last].first)].index = index;
      std::swap(entries_[index], entries_[last]);
    }
    --size_;
    remove_slot(slot);
  }
  void erase(iterator it) { erase(it->first); }

  // Empties the map and keeps its storage for the next pass.
  void clear() {
    if (size_ == 0) return;
    size_ = 0;
    std::fill(slots_.begin(), slots_.end(), Slot{});
  }
  // Grows geometrically, so that reserving a few more entries again and again stays linear.
  void reserve(std::size_t count) {
    if (count > entries_.capacity()) entries_.reserve(std::max(count, entries_.capacity() * 2));
    grow_index_for(count);
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFF'FFFFU;
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
  static constexpr std::size_t kMinSlots = 16;

  // Eight bytes a slot, so that the index of a thousand widgets stays small in the cache: the id's
  // upper half rejects almost every other entry, the entry itself confirms a match.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t index = kEmpty;
  };

  static std::uint32_t tag_of(std::uint64_t id) { return static_cast<std::uint32_t>(id >> 32); }

  template <class A>
  static void assign_over(V& to, A&& value) {
    to = std::forward<A>(value);
  }

  [[nodiscard]] std::size_t home_of(std::uint64_t id) const {
    // Fibonacci spreading: the top bits of the product, so that ids differing only in high bits
    // still land apart.
    return static_cast<std::size_t>((id * 0x9E37'79B9'7F4A'7C15ULL) >> shift_);
  }

  [[nodiscard]] std::size_t slot_of(WidgetId id) const {
    if (slots_.empty()) return kNoSlot;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = home_of(id.value);; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.index == kEmpty) return kNoSlot;
      if (slot.tag == tag_of(id.value) && entries_[slot.index].first == id) return at;
    }
  }

  void place(WidgetId id, std::uint32_t index) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = home_of(id.value);
    while (slots_[at].index != kEmpty) at = (at + 1) & mask;
    slots_[at] = Slot{tag_of(id.value), index};
  }

  // Keeps the index at most half full, so that probes stay short.
  void grow_index_for(std::size_t count) {
    if (count * 2 <= slots_.size()) return;
    std::size_t wanted = std::max(kMinSlots, slots_.size());
    while (count * 2 > wanted) wanted *= 2;
    slots_.assign(wanted, Slot{});
    shift_ = 64U - static_cast<unsigned>(std::countr_zero(wanted));
    for (std::size_t i = 0; i < size_; ++i) place(entries_[i].first, static_cast<std::uint32_t>(i));
  }

  // Linear-probing deletion by backward shift: later slots of the same run move up, so that no
  // lookup stops early at the hole.
  void remove_slot(std::size_t hole) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t next = hole;
    for (;;) {
      next = (next + 1) & mask;
      if (slots_[next].index == kEmpty) break;
      const std::size_t home = home_of(entries_[slots_[next].index].first.value);
      // The entry at `next` may fill the hole unless its home lies cyclically in (hole, next].
      const bool home_after_hole =
          hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
      if (home_after_hole) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = Slot{};
  }

  // The first `size_` entries are the map's; the rest are dropped values kept for reuse.
  std::vector<value_type> entries_;
  std::size_t size_ = 0;
  std::vector<Slot> slots_;
  unsigned shift_ = 64;
};

}  // namespace zk::ui
