// The arming of a Fire through the actor's exit word. Some weapons reach the weapon commands only
// when the actor's exit word names them, which the selection does not write for them; their callers
// write it before the Fire and take it back when the Fire committed nothing.
#pragma once

#include <cstdint>

namespace zk::engine {
struct EngineInventory;
}

namespace zk::factory {

// One Fire's arming: `arm` writes a weapon's number into an empty exit word of the actor and notes
// the exit count; `settle` takes the word back when the count did not move (the Fire committed no
// use) and otherwise leaves it for the use. Which weapon, and whether the Fire may be armed at all,
// stays with the caller.
class ExitWordArming {
 public:
  // Forgets an earlier arming, for a Fire that is not armed.
  void disarm() noexcept { armed_ = false; }
  // False, leaving everything as it was, when the actor's exit word already holds a weapon.
  bool arm(engine::EngineInventory& inventory, std::uint64_t slot, std::uint32_t weapon) noexcept;
  // True when the armed Fire committed its use; false when it committed nothing or nothing was armed.
  bool settle(engine::EngineInventory& inventory) noexcept;
  [[nodiscard]] std::uint64_t slot() const noexcept { return slot_; }

 private:
  bool armed_ = false;
  std::uint64_t slot_ = 0;
  std::int32_t count_before_ = 0;
};

}  // namespace zk::factory
