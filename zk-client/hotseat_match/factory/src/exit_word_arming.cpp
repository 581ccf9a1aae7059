/*
 * Writes a weapon number into an actor's empty exit word before a Fire and, once the Fire has run,
 * compares the exit count to decide whether the word stays or is cleared.
 */
#include "exit_word_arming.h"

#include "zk/base/crash.h"
#include "zk/engine/actor_modes.h"

namespace zk::factory {

bool ExitWordArming::arm(engine::EngineInventory& inventory, std::uint64_t slot,
                         std::uint32_t weapon) noexcept {
  armed_ = false;
  ZK_CHECK(slot < inventory.actor_controls.size(), "armed actor slot");
  engine::ActorControls& controls = inventory.actor_controls[slot];
  if (controls.exit.exit_word != 0) return false;
  controls.exit.exit_word = weapon;
  armed_ = true;
  slot_ = slot;
  // With 4 noted here, a count still at 4 in settle clears the word.
  count_before_ = controls.exit.exit_count;
  return true;
}

bool ExitWordArming::settle(engine::EngineInventory& inventory) noexcept {
  if (!armed_) return false;
  armed_ = false;
  engine::ActorControls& controls = inventory.actor_controls[slot_];
  if (controls.exit.exit_count != count_before_) return true;
  controls.exit.exit_word = 0;
  return false;
}

}  // namespace zk::factory
