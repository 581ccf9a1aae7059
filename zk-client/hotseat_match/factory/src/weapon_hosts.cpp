// The hosts of the weapon commands, as the weapon commands route them.
#include "zk/factory/weapon_hosts.h"

#include <algorithm>
#include <cstdint>

#include "zk/engine/inventory_actions.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/engine/weapon_commands.h"
#include "zk/sim/crater.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

// The strongest blast a Fire of the weapon can set off: its own, its children's and its strike
// payload's, each with its variation, and its mine's.
std::int64_t strongest_weapon_blast(const weapons::ConfiguredWeapon& weapon) noexcept {
  const auto most = [](std::int32_t power, std::int32_t variation) {
    return std::int64_t{power} + std::max(variation, 0);
  };
  std::int64_t strongest = most(weapon.blast, weapon.variation);
  if (weapon.has_children())
    strongest = std::max(strongest, most(weapon.children.blast, weapon.children.blast_variation));
  if (weapon.has_strike()) {
    const weapons::StrikePayload& payload = weapon.strike.payload;
    strongest = std::max({strongest, most(payload.blast_power, payload.blast_variation),
                          most(payload.contact_power, payload.contact_variation)});
  }
  if (weapon.has_placed())
    strongest = std::max(strongest, most(weapon.placed.mine.power, weapon.placed.mine.variation));
  return strongest;
}

}  // namespace

WeaponHost weapon_command_host(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use,
                               sim::MovementMode mode, bool remote_bodies) noexcept {
  const bool fire = use == WeaponCommandUse::kFire;
  if (weapon.id == engine::kSkipGoWeapon || weapon.id == engine::kSurrenderWeapon) return WeaponHost::kNone;
  if (weapon.id == engine::kNuclearBombWeapon) {
    if (fire) return WeaponHost::kNuclearBomb;
    if (mode == sim::MovementMode::kToolPose) return WeaponHost::kNone;
  }
  if (weapon.has_terrain_tool() && use != WeaponCommandUse::kOther) {
    // The Girder is placed by the match's tool control; the Blow Torch's and the Drill's Fire goes to
    // their work in the world. Aim and Skip Go of every tool need no host of their own.
    const bool girder = engine::terrain_tool_number(weapon.terrain_tool.id) == engine::kGirderTool;
    return fire && !girder ? WeaponHost::kTerrainTool : WeaponHost::kNone;
  }
  if (!fire) return WeaponHost::kNone;
  switch (engine::weapon_fire_route(weapon, mode, remote_bodies)) {
    case engine::WeaponFireRoute::kStrike:
      return weapon.strike.carrier.sprite != 0 ? WeaponHost::kStrike : WeaponHost::kUncarriedStrike;
    case engine::WeaponFireRoute::kAirborneKamikaze:
      return WeaponHost::kAirborneKamikaze;
    case engine::WeaponFireRoute::kPlaced:
      return WeaponHost::kPlacedExplosive;
    case engine::WeaponFireRoute::kAnimal:
      return WeaponHost::kAnimal;
    default:
      return WeaponHost::kNone;
  }
}

const WeaponHostRow* unhosted_weapon_command(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use,
                                             sim::MovementMode mode, bool remote_bodies) noexcept {
  const WeaponHostRow* row = weapon_host_row(weapon_command_host(weapon, use, mode, remote_bodies));
  return row != nullptr && !row->hosted ? row : nullptr;
}

const WeaponHostRow* unhosted_weapon_aftermath(const weapons::ConfiguredWeapon& weapon,
                                               WeaponCommandUse use) noexcept {
  if (use != WeaponCommandUse::kFire) return nullptr;
  const auto unhosted = [](WeaponHost host) {
    const WeaponHostRow* row = weapon_host_row(host);
    return row != nullptr && !row->hosted ? row : nullptr;
  };
  // The flames of a strike are its payloads' (the Napalm Strike's bombs burst into flames).
  const bool payload_fire = weapon.has_strike() && weapon.strike.payload.burns();
  if (weapon.has_fire() || payload_fire) {
    if (const WeaponHostRow* row = unhosted(WeaponHost::kFlames)) return row;
  }
  if (strongest_weapon_blast(weapon) >= sim::kBackdropHolePower) return unhosted(WeaponHost::kStrongBlast);
  return nullptr;
}

const WeaponHostRow* unhosted_weapon_aftermath(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use,
                                               bool blast_material) noexcept {
  if (const WeaponHostRow* row = unhosted_weapon_aftermath(weapon, use)) return row;
  if (use == WeaponCommandUse::kFire && !blast_material &&
      strongest_weapon_blast(weapon) >= sim::kBackdropHolePower) {
    return weapon_host_row(WeaponHost::kStrongBlast);
  }
  return nullptr;
}

}  // namespace zk::factory
