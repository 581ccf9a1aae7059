// The four pending action words of an actor slot (numbered 1 to 4), each zero while nothing of its
// kind is pending. The controls hold a command back while one of them is set: a weapon selection
// (words 1 and 4), a use of the weapon (word 2), a tool that opens or ties on by itself (word 3).
//
// The slot record keeps one such cell, the context's `activation_word`, which is word 3; words 1, 2
// and 4 have no cell of their own and read as zero. In particular they are not the slot's tool
// words: those hold the rope's constraint (attachment, anchor, length and segment count), which
// stays in the slot after the tumbet lets go of the rope and would otherwise hold back every later
// selection of the tumbet for the rest of the match.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zk/sim/actor_slot.h"

namespace zk::controls {

inline constexpr std::size_t kPendingActionWords = 4;

// Word n (1 to 4) of the slot; any other n is a broken invariant.
[[nodiscard]] std::uint32_t pending_action_word(const sim::MatchActorSlot& slot, std::size_t n) noexcept;

// Whether word n is set.
[[nodiscard]] inline bool pending_action(const sim::MatchActorSlot& slot, std::size_t n) noexcept {
  return pending_action_word(slot, n) != 0;
}

// Whether any of the four words is set.
[[nodiscard]] bool any_pending_action(const sim::MatchActorSlot& slot) noexcept;

// Clears word n (1 to 4); a word without a cell has nothing to clear.
void clear_pending_action_word(sim::MatchActorSlot& slot, std::size_t n) noexcept;

}  // namespace zk::controls
