// The weapon commands of the selected weapon that reach a host or stage this match does not have
// yet: the Nuclear Bomb's Fire, the Fires that go to a strike, the airborne Kamikaze, a placed explosive, the
// Fire of a weapon that leaves flames, and the Fire of a weapon whose blast is too strong for a crater in the
// collision plane alone in a match whose terrain holds no cluster layer (no material plane to stage it in; a
// match prepared from game data always has one).
//
// The match's command services (for the flames the world step, for the strong blasts the blast
// staging) refuse such a command with the sentence of its row, and that refusal stops the tick. The
// runtime's admission reads the same rows to refuse the command before it is queued, so that an
// accepted command never stops the match. The day a host is built, its row turns `hosted` and the
// admission lets the command through with no other change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zk/sim/movement_mode.h"

namespace zk::weapons {
struct ConfiguredWeapon;
}

namespace zk::factory {

// The weapon commands the rows tell apart, by the command dispatch's tags.
enum class WeaponCommandUse : std::uint8_t { kFire, kAim, kSkipTurn, kOther };

// The host a weapon command goes to.
enum class WeaponHost : std::uint8_t {
  kNone,              // a command the controls carry out, or one with a host
  kNuclearBomb,       // the Nuclear Bomb's Fire
  kTerrainTool,       // a Fire with the Blow Torch or the Pneumatic Drill
  kStrike,            // a strike from the air
  kUncarriedStrike,   // a strike whose payloads all fall at launch, with no carrier
  kAirborneKamikaze,  // the Kamikaze started in the air
  kPlacedExplosive,   // a placed explosive
  kAnimal,            // an animal deployed or steered
  kFlames,            // the flames a fired weapon leaves behind (the Petrol Bomb's)
  kStrongBlast,       // a blast of power 75 or more, whose crater needs the material plane
};

inline constexpr std::string_view kCommandNuclearHostUnavailable =
    "The Nuclear Bomb has no weapon host in this match yet.";
inline constexpr std::string_view kCommandTerrainToolHostUnavailable =
    "The terrain tools have no weapon host in this match yet.";
inline constexpr std::string_view kCommandStrikeHostUnavailable =
    "The strikes have no launch host in this match yet.";
inline constexpr std::string_view kCommandCarrierlessStrikeUnavailable =
    "A strike without a carrier has no payload constructors in this match yet.";
inline constexpr std::string_view kCommandKamikazeHostUnavailable =
    "The airborne Kamikaze has no melee host in this match yet.";
inline constexpr std::string_view kCommandPlacedHostUnavailable =
    "The placed explosives have no placement host in this match yet.";
inline constexpr std::string_view kCommandAnimalHostUnavailable =
    "The animals have no deployment host in this match yet.";
inline constexpr std::string_view kFlameContactsUnavailable =
    "The flame step has no contact handlers in this match yet.";
// The blast staging's own sentence for a strong blast on a terrain without a material plane.
inline constexpr std::string_view kStrongBlastStageUnavailable =
    "Blast terrain staging failed: AdditionalComposition";

struct WeaponHostRow {
  WeaponHost host = WeaponHost::kNone;
  bool hosted = false;
  std::string_view refusal;  // the services' sentence while the host is missing
};

inline constexpr std::array<WeaponHostRow, 9> kWeaponHostRows{{
    {WeaponHost::kNuclearBomb, true, kCommandNuclearHostUnavailable},
    {WeaponHost::kTerrainTool, true, kCommandTerrainToolHostUnavailable},
    {WeaponHost::kStrike, true, kCommandStrikeHostUnavailable},
    {WeaponHost::kUncarriedStrike, true, kCommandCarrierlessStrikeUnavailable},
    {WeaponHost::kAirborneKamikaze, true, kCommandKamikazeHostUnavailable},
    {WeaponHost::kPlacedExplosive, true, kCommandPlacedHostUnavailable},
    {WeaponHost::kAnimal, true, kCommandAnimalHostUnavailable},
    {WeaponHost::kFlames, true, kFlameContactsUnavailable},
    {WeaponHost::kStrongBlast, true, kStrongBlastStageUnavailable},
}};

// The row of `host`; none for kNone.
[[nodiscard]] constexpr const WeaponHostRow* weapon_host_row(WeaponHost host) noexcept {
  for (const WeaponHostRow& row : kWeaponHostRows) {
    if (row.host == host) return &row;
  }
  return nullptr;
}

// The host a `use` of `weapon` by an actor in `mode` goes to, by the weapon commands' own routing;
// `remote_bodies` is whether the actor's team has a remote-burst body out.
[[nodiscard]] WeaponHost weapon_command_host(const weapons::ConfiguredWeapon& weapon, WeaponCommandUse use,
                                             sim::MovementMode mode, bool remote_bodies) noexcept;

// The row of a host the match does not have for that command, as the command services refuse it;
// none when the command needs none.
[[nodiscard]] const WeaponHostRow* unhosted_weapon_command(const weapons::ConfiguredWeapon& weapon,
                                                           WeaponCommandUse use, sim::MovementMode mode,
                                                           bool remote_bodies) noexcept;

// The row of a host the match does not have for what a `use` of `weapon` leaves in the world once
// the command is carried out (the flames, which the world step refuses, or a strong blast, which the
// blast staging refuses); none when it needs none.
[[nodiscard]] const WeaponHostRow* unhosted_weapon_aftermath(const weapons::ConfiguredWeapon& weapon,
                                                             WeaponCommandUse use) noexcept;
// The same in a match whose terrain does or does not hold the cluster layer a strong blast's crater
// is staged in (terrain_source::holds_blast_material): without it a strong blast's row refuses.
[[nodiscard]] const WeaponHostRow* unhosted_weapon_aftermath(const weapons::ConfiguredWeapon& weapon,
                                                             WeaponCommandUse use,
                                                             bool blast_material) noexcept;

}  // namespace zk::factory
