// What the match needs before its terrain tools can be used: the girder bank with the tool
// footprints (which the match preparation builds for every scheme that carries a terrain tool), and
// for the Blow Torch and the Pneumatic Drill, whose cuts colour the tunnel's walls, a terrain with
// its indexed, material and soil planes. A match assembled without them (a test match over stand-in
// resources) refuses the uses that would stamp the terrain, before they are queued.
#pragma once

#include "zk/factory/weapon_hosts.h"

namespace zk::engine {
class GirderStamper;
}
namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::factory {

// Whether `girders` (the tick services' girder stamper) is the match's girder bank with its girder
// cells and the tool footprints.
[[nodiscard]] bool terrain_tools_equipped(const engine::GirderStamper* girders) noexcept;

// Whether a `use` of `weapon` stamps the terrain (a Fire of any terrain tool), which a match without
// the girder bank cannot do.
[[nodiscard]] bool terrain_tool_use_needs_bank(const weapons::ConfiguredWeapon& weapon,
                                               WeaponCommandUse use) noexcept;

// Whether a `use` of `weapon` cuts the terrain (a Fire of the Blow Torch or the Drill), which needs
// the terrain's indexed, material and soil planes (terrain_source::holds_blast_material).
[[nodiscard]] bool terrain_tool_use_cuts(const weapons::ConfiguredWeapon& weapon,
                                         WeaponCommandUse use) noexcept;

}  // namespace zk::factory
