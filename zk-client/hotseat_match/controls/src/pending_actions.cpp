// The pending action words of an actor slot over the cells the slot record keeps for them.
#include "zk/controls/pending_actions.h"

#include "zk/base/crash.h"

namespace zk::controls {
namespace {

constexpr std::size_t pa_activation_word = 3;

void pa_check_word(std::size_t n) noexcept {
  ZK_CHECK(n >= 1 && n <= kPendingActionWords, "pending action word 1 to 4");
}

}  // namespace

std::uint32_t pending_action_word(const sim::MatchActorSlot& slot, std::size_t n) noexcept {
  pa_check_word(n);
  return n == pa_activation_word ? slot.context.activation_word : 0u;
}

bool any_pending_action(const sim::MatchActorSlot& slot) noexcept {
  for (std::size_t n = 1; n <= kPendingActionWords; ++n) {
    if (pending_action(slot, n)) return true;
  }
  return false;
}

void clear_pending_action_word(sim::MatchActorSlot& slot, std::size_t n) noexcept {
  pa_check_word(n);
  if (n == pa_activation_word) slot.context.activation_word = 0;
}

}  // namespace zk::controls
