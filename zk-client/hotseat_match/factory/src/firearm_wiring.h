// The firearms of a running match: the Shotgun, the Handgun, the Uzi and the Minigun. The control step
// starts a volley when the player fires; from then on the engine's firearm stage (firearms.h) paces it
// in the principals' step. What the match gives it here is the weapon-use mark that hands the tumbet to
// its principals' step every tick while the volley lasts, and the answer to whether the volley is in
// its firing phase, the only phase in which a shot is traced and its impacts raise their fire.
#pragma once

#include <cstdint>
#include <span>

#include "use_mark_latch.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}
namespace zk::engine {
struct ActorStepWorld;
struct EngineInventory;
}  // namespace zk::engine

namespace zk::factory {

// The firearm of the slot's selected weapon, if it has one.
[[nodiscard]] const weapons::ConfiguredWeapon* selected_firearm(
    const engine::EngineInventory& inventory, std::uint64_t slot,
    std::span<const weapons::ConfiguredWeapon> weapons) noexcept;

// Whether the slot's selected firearm is in the firing phase of a volley.
[[nodiscard]] bool firearm_volley_firing(const engine::EngineInventory& inventory, std::uint64_t slot,
                                         std::span<const weapons::ConfiguredWeapon> weapons) noexcept;

// The weapon-use marks of the firearms: a tumbet whose selected firearm is firing, recoiling or
// waiting between two shots of a volley is marked, so that the actor step hands it to its principals'
// step; the firearm stage there also ends a volley that the tumbet was knocked or fell out of. The
// mark set here is cleared once the volley is over (finished, or ready for the next volley). Marks
// set by others are left alone.
class FirearmUseMarks {
 public:
  void update(engine::ActorStepWorld& world, std::uint64_t slot,
              std::span<const weapons::ConfiguredWeapon> weapons) noexcept;

 private:
  UseMarkLatch latch_;
};

}  // namespace zk::factory
