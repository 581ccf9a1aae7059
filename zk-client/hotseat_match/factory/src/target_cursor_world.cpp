// The target cursor's world of a running match. The holder constraints are bound to the engine's
// records once: the engine keeps its actors, world objects and graves in place for its whole life,
// and the cursor only reads them between ticks.
#include "zk/factory/target_cursor_world.h"

#include "zk/ai/holder_constraints.h"
#include "zk/configuration/match_configuration.h"
#include "zk/controls/control_application.h"
#include "zk/engine/match_engine.h"

namespace zk::factory {
namespace target_cursor_world_detail {

// The weapons that take a world target besides the strikes: the Homing Missile, the Homing Pigeon,
// the Homing Cluster Bomb, the Girder, the Teleport and the Magic Bullet.
constexpr std::array<std::uint8_t, 6> kTcwTargetedCodes = {2, 4, 8, 27, 32, 48};

bool tcw_takes_world_target(const weapons::ConfiguredWeapon& weapon) noexcept {
  for (const std::uint8_t code : kTcwTargetedCodes) {
    if (weapon.id == code) return true;
  }
  return weapon.has_strike();
}

class ControlsTargeting final : public engine::TargetingControls {
 public:
  ControlsTargeting(const engine::MatchEngine& engine, std::span<const controls::ArmedWeapon> armed) noexcept
      : engine_(engine), armed_(armed) {}
  [[nodiscard]] engine::SlotTargeting slot_targeting(std::uint64_t slot) const override {
    return match_slot_targeting(engine_, armed_, slot);
  }

 private:
  const engine::MatchEngine& engine_;
  std::span<const controls::ArmedWeapon> armed_;
};

}  // namespace target_cursor_world_detail

using target_cursor_world_detail::ControlsTargeting;

engine::SlotTargeting match_slot_targeting(const engine::MatchEngine& engine,
                                           std::span<const controls::ArmedWeapon> armed, std::uint64_t slot) {
  engine::SlotTargeting targeting;
  // No slot beyond the table holds a girder image.
  targeting.girder_image = engine::kGirderImages;
  if (slot >= sim::kActorSlots) return targeting;
  const engine::ActorControls& controls = engine.inventory.actor_controls[slot];
  targeting.selected_weapon = controls.selected_weapon;
  const std::vector<weapons::ConfiguredWeapon>& list = engine.configuration.weapons;
  if (controls.selection_present != 0 && controls.selected_weapon < list.size() &&
      target_cursor_world_detail::tcw_takes_world_target(list[controls.selected_weapon])) {
    targeting.targeting = 1;
  }
  if (slot < armed.size() && armed[slot].girder_variant >= 0)
    targeting.girder_image = static_cast<std::uint32_t>(armed[slot].girder_variant);
  return targeting;
}

struct MatchTargetCursorWorld::Parts {
  Parts(const engine::MatchEngine& engine, const masks::MatchFootprints& footprints,
        std::span<const controls::ArmedWeapon> armed)
      : controls(engine, armed), holders(footprints) {
    holders.bind(ai::MatchHolderRecords{&engine.actors.slots(), &engine.projectile, &engine.grave});
  }

  ControlsTargeting controls;
  ai::MatchHolderConstraints holders;
};

MatchTargetCursorWorld::MatchTargetCursorWorld(const engine::MatchEngine& engine,
                                               const masks::MatchFootprints& footprints,
                                               const engine::HolderFootprints& holder_footprints,
                                               std::span<const controls::ArmedWeapon> armed,
                                               const engine::CursorGirderImages& girders)
    : parts_(std::make_unique<Parts>(engine, footprints, armed)) {
  world_.controls = &parts_->controls;
  world_.holders = &parts_->holders;
  world_.footprints = &holder_footprints;
  world_.girders = &girders;
}

MatchTargetCursorWorld::~MatchTargetCursorWorld() = default;

}  // namespace zk::factory
