// The weapon-use mark of one kind of use. The actor step hands a tumbet to its principals' step only
// while the tumbet's weapon-use mark is set; each kind of use sets the mark while it lasts and clears it
// once it is over, but only a mark it set itself: a mark set by another use is left alone.
#pragma once

#include <array>
#include <cstdint>

#include "zk/sim/actor_slot.h"

namespace zk::factory {

class UseMarkLatch {
 public:
  // Sets the mark while the use lasts, noting whether it was this latch that set it; when the use is
  // over, clears a mark this latch set. True when this call let go of such a mark.
  bool follow(std::uint8_t& mark, std::uint64_t slot, bool in_use) noexcept {
    if (in_use) {
      if (mark == 0) marked_[slot] = true;
      mark = 1;
      return false;
    }
    if (!marked_[slot]) return false;
    mark = 0;
    marked_[slot] = false;
    return true;
  }

 private:
  std::array<bool, sim::kActorSlots> marked_{};
};

}  // namespace zk::factory
