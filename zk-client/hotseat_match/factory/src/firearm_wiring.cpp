// The firearms of a running match (firearm_wiring.h).
#include "firearm_wiring.h"

#include "zk/base/crash.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/control_records.h"
#include "zk/engine/firearms.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {

const weapons::ConfiguredWeapon* selected_firearm(
    const engine::EngineInventory& inventory, std::uint64_t slot,
    std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  if (slot >= inventory.actor_controls.size()) return nullptr;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  // An index past the configured weapons counts as no selection, so the lookup below stays in
  // range.
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  const weapons::ConfiguredWeapon& weapon = weapons[controls.selected_weapon];
  return weapon.has_firearm() ? &weapon : nullptr;
}

bool firearm_volley_firing(const engine::EngineInventory& inventory, std::uint64_t slot,
                           std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  // The selection must be tested first: it also bounds the slot, so the phase read on the right
  // does not index past the controls.
  return selected_firearm(inventory, slot, weapons) != nullptr &&
         inventory.actor_controls[slot].firearm.phase == engine::kFirearmFiring;
}

void FirearmUseMarks::update(engine::ActorStepWorld& world, std::uint64_t slot,
                             std::span<const weapons::ConfiguredWeapon> weapons) noexcept {
  ZK_CHECK(world.actor_inventory != nullptr && world.inventory != nullptr && slot < sim::kActorSlots,
           "actor step world holds the actor inventory");
  const std::uint8_t phase = world.inventory->actor_controls[slot].firearm.phase;
  // The range test relies on the phases of a running volley having consecutive values. A phase in
  // that range counts only while a firearm is selected.
  const bool in_use = selected_firearm(*world.inventory, slot, weapons) != nullptr &&
                      phase >= engine::kFirearmFiring && phase <= engine::kFirearmBetweenShots;
  // Called on every update, also with in_use false, because this is where the mark of a finished
  // volley gets released.
  latch_.follow(world.actor_inventory->weapon_use_mark[slot], slot, in_use);
}

}  // namespace zk::factory
