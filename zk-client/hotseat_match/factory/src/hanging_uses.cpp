// The uses of the selected weapon from the hang, as the command dispatch, the rope host and the
// mobility tool input route a Fire of a hanging tumbet.
#include "zk/factory/hanging_uses.h"

#include "zk/weapons/configured_weapon.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::factory {
namespace {

constexpr std::int32_t hu_kind_throw = 1;
constexpr std::int32_t hu_kind_drop = 2;
constexpr std::int32_t hu_kind_strike = 3;
constexpr std::int32_t hu_kind_tool = 4;
constexpr std::int32_t hu_mode_thrown = 2;
constexpr std::int32_t hu_subkind_nuclear = 15;
constexpr std::int32_t hu_subkind_teleport = 10;
constexpr std::int32_t hu_subkind_girder = 16;

// The tools with a use from the hang: the Pneumatic Drill (7), the Teleport (10), the Nuclear Bomb
// (15) and the Girder (16).
constexpr bool hu_attached_tool(std::int32_t subkind) {
  return subkind == 7 || subkind == 10 || subkind == 15 || subkind == 16;
}

}  // namespace

HangingUse hanging_use(const weapons::ConfiguredWeapon& weapon, HangingHold hold) noexcept {
  // The command dispatch hands a placed explosive to its own step before the rope or the tool see it.
  if (weapon.has_placed()) return HangingUse::kPlacedExplosive;
  if (weapon.id > weapons::kLastGameSlot) return HangingUse::kNone;
  const weapons::GameWeaponSlot row = weapons::game_weapon_slot(weapon.id);
  // A tool's record carries the mobility parameter as its mode where the weapon has one.
  const std::int32_t mode =
      hold == HangingHold::kMobilityTool && weapon.has_mobility() ? weapon.mobility.parameter6c : row.mode;
  switch (row.kind) {
    case hu_kind_throw:
      return mode == hu_mode_thrown ? HangingUse::kThrow : HangingUse::kNone;
    case hu_kind_drop:
      return HangingUse::kDrop;
    case hu_kind_strike:
      // The payloads of a strike without a carrier are built in the principals' step only.
      return weapon.has_strike() && weapon.strike.carrier.sprite != 0 ? HangingUse::kStrike
                                                                      : HangingUse::kUncarriedStrike;
    case hu_kind_tool:
      if (row.subkind == hu_subkind_nuclear) return HangingUse::kAttachedNuclear;
      if (row.subkind == hu_subkind_teleport) return HangingUse::kAttachedTeleport;
      if (row.subkind == hu_subkind_girder) return HangingUse::kAttachedGirder;
      return hu_attached_tool(row.subkind) ? HangingUse::kAttachedTool : HangingUse::kNone;
    default:
      return HangingUse::kNone;
  }
}

bool hanging_fire_unhosted(const weapons::ConfiguredWeapon& weapon, sim::MovementMode mode) noexcept {
  const std::optional<HangingHold> hold = hanging_hold(mode);
  if (!hold) return false;
  const HangingUseRow* row = hanging_use_row(hanging_use(weapon, *hold), *hold);
  return row != nullptr && !row->hosted;
}

}  // namespace zk::factory
