// What the match needs before a melee weapon can be used: the melee weapons' terrain masks, with
// which the Fire Punch's rise and the Kamikaze's flight cut their tunnels (and the flight feels the
// landscape), which the match preparation puts in the girder bank. A Kamikaze fired in the air in a
// match without the masks (a test match over stand-in resources) is refused before it is queued,
// since it would stop the tick; fired on foot there, the Kamikaze and the Fire Punch stand in their
// wind-up. The Prod, the Baseball Bat and the Zorudi Vado, whose fireball every match can throw,
// need nothing more.
#pragma once

#include "zk/factory/weapon_hosts.h"

namespace zk::engine {
class GirderStamper;
}
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::factory {

// Whether `girders` (the tick services' girder stamper) is the match's girder bank with the three
// melee terrain masks.
[[nodiscard]] bool melee_masks_equipped(const engine::GirderStamper* girders) noexcept;

// Whether the melee stage can carry a use of `weapon` through in a match whose tick services hold
// `girders`: the Zorudi Vado, the Prod and the Baseball Bat always; the Fire Punch and the Kamikaze,
// which cut the landscape, with the melee terrain masks; a weapon without a melee group never.
[[nodiscard]] bool melee_stage_ready(const weapons::ConfiguredWeapon& weapon,
                                     const engine::GirderStamper* girders) noexcept;

// Whether a `use` of `weapon` by an actor in `mode` is a melee Fire the admission refuses: the
// Kamikaze's in the air without the melee terrain masks.
[[nodiscard]] bool melee_use_unhosted(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use,
                                      sim::MovementMode mode, const engine::GirderStamper* girders) noexcept;

}  // namespace zk::factory
