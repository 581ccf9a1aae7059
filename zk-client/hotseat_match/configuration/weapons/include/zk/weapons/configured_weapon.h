// The resolved weapon profiles of a match. Before a match starts every weapon slot that a team may use
// is turned into one `ConfiguredWeapon`, built from the slot's GAME weapon settings; the engine, the
// presentation and the state projection read only these records, never the weapon scheme. A profile is
// a fixed sequence of groups; a group that a weapon family does not use is marked absent by its
// sentinel value and its other fields carry no meaning. Default-constructed records and groups are
// absent, so a profile only fills the groups of its own family.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk::weapons {

inline constexpr std::size_t kTeamPositions = 6;
inline constexpr std::size_t kGameSlotCount = 49;  // GAME slots 0 ..= 48; slot 0 is no weapon
inline constexpr std::uint8_t kLastGameSlot = 48;
inline constexpr std::size_t kMaxConfiguredWeapons = 48;
inline constexpr std::size_t kGameWordCount = 359;  // one word per entry of the weapon scheme map
inline constexpr std::size_t kInitialInventoryBytes = kTeamPositions * kGameSlotCount;  // 294
inline constexpr std::size_t kDescriptorWordCount = 3 * kGameSlotCount;                 // 147

// The 359 effective GAME words of a match, in the order of the weapon scheme map (the same type as
// zk::formats::GameWeaponValues).
using GameWords = std::array<std::int32_t, kGameWordCount>;

// Row t, byte s: the count of GAME slot s that team position t starts with (a position without a team
// has a row of zeros).
using InitialInventory = std::array<std::array<std::uint8_t, kGameSlotCount>, kTeamPositions>;

// The kind, subkind and mode words of one GAME weapon slot. Kind 1 is a fired or thrown projectile, 2
// a placed object or animal, 3 a strike from the air, 4 a tool or special action.
struct GameWeaponDescriptor {
  std::int32_t kind = 0;
  std::int32_t subkind = 0;
  std::int32_t mode = 0;
  friend bool operator==(const GameWeaponDescriptor&, const GameWeaponDescriptor&) = default;
};

// Sentinels of the absent groups.
inline constexpr std::int32_t kChildrenAbsent = 2;
inline constexpr std::int32_t kPlacedAbsent = 2;
inline constexpr std::int32_t kNoTerrainTool = -1;
inline constexpr std::int32_t kNoMobilityTool = 29;  // the rope's slot: no mobility tool
inline constexpr std::int32_t kNoFirearm = 8;
inline constexpr std::int32_t kNoStrike = -1;
inline constexpr std::int32_t kNoMelee = -1;
inline constexpr std::uint8_t kAnimalAbsent = 2;

// Target steering words: kind 1 or 2, the delay before steering starts and how long it lasts.
struct SteeringWords {
  std::int32_t kind = 0;
  std::int32_t delay = 0;
  std::int32_t duration = 0;
  friend bool operator==(const SteeringWords&, const SteeringWords&) = default;
};

struct HomingGroup {
  std::int32_t present = 0;  // 0 or 1
  std::int32_t kind = 0;
  std::int32_t delay = 0;
  std::int32_t duration = 0;
  friend bool operator==(const HomingGroup&, const HomingGroup&) = default;
};

// The fire a weapon leaves behind (the Petrol Bomb's flames).
struct FireGroup {
  std::int32_t present = 0;  // 0 or 1
  std::int32_t decay_span = 0;
  std::int32_t child_delay_ms = 0;
  std::int32_t generation = 0;  // the flame count
  friend bool operator==(const FireGroup&, const FireGroup&) = default;
};

struct RopeGroup {
  std::int32_t present = 0;  // 0 or 1
  std::int32_t retirement = 0;
  std::int32_t repeat = 0;  // the rope repeat byte of the match options
  friend bool operator==(const RopeGroup&, const RopeGroup&) = default;
};

// How a body flies: factors in percent as the scheme gives them, masks as contact-category bit sets,
// fuses in milliseconds.
struct BallisticGroup {
  std::int32_t velocity = 0;
  std::int32_t wind = 0;
  std::int32_t random = 0;
  std::int32_t gravity = 0;
  std::int32_t bounce = 0;
  std::int32_t friction = 0;
  std::uint32_t collision_mask = 0;
  std::uint32_t impact_mask = 0;
  std::int32_t primary_fuse = 0;
  std::int32_t secondary_fuse = 0;
  std::uint8_t late_notice = 0;
  friend bool operator==(const BallisticGroup&, const BallisticGroup&) = default;
};

// The children a body releases (cluster fragments, Mortar and Salvation Army children, Ming Vase
// fragments).
struct ChildrenGroup {
  std::int32_t present_tag = kChildrenAbsent;  // 0 plain children, 1 steered children, 2 absent
  SteeringWords homing{};                      // meaningful for steered children
  BallisticGroup ballistic{};
  std::int32_t power = 0;
  std::int32_t power_variation = 0;
  std::int32_t angle = 0;
  std::int32_t spread = 0;
  std::int32_t count = 0;
  std::int32_t body_mode = 0;
  std::int32_t blast = 0;
  std::int32_t blast_variation = 0;
  std::int32_t impulse = 0;
  std::int32_t y_offset = 0;
  std::uint8_t remote = 0;
  friend bool operator==(const ChildrenGroup&, const ChildrenGroup&) = default;
};

// The proximity mine's own record.
struct MineRecord {
  std::int32_t radius = 0;
  std::int32_t arming_ms = 0;
  std::uint32_t proximity_mask = 0;
  std::int32_t fuse_ms = 0;
  std::int32_t y_bias = 0;
  std::int32_t impulse = 0;
  std::int32_t power = 0;
  std::int32_t variation = 0;
  friend bool operator==(const MineRecord&, const MineRecord&) = default;
};

// Placed and self-acting explosives (Dynamite, Mine, Vare Vade-Zerorid, Ming Vase).
struct PlacedGroup {
  std::int32_t fixed_tag = kPlacedAbsent;  // 1 fixed explosive, 0 the mine, 2 absent
  std::int32_t id = 0;                     // 0 Dynamite, 1 Mine, 2 Vare Vade-Zerorid, 3 Ming Vase
  std::int32_t actions = 0;
  std::int32_t retirement = 0;
  std::int32_t fixed = 0;  // the fixed value, also the profile's fixed power
  std::int32_t body_kind = 0;
  std::int32_t secondary_stop = 0;
  MineRecord mine{};  // meaningful for the mine only
  friend bool operator==(const PlacedGroup&, const PlacedGroup&) = default;
};

struct TerrainToolGroup {
  std::int32_t id = kNoTerrainTool;  // 0 Blow Torch, 1 Pneumatic Drill, 2 Girder, -1 none
  std::int32_t damage = 0;
  std::int32_t strength = 0;
  std::int32_t angle = 0;
  std::int32_t duration_ms = 0;
  std::int32_t actions = 0;  // uses per turn
  std::int32_t retreat = 0;
  std::uint8_t fallback_selection_word = 0;
  friend bool operator==(const TerrainToolGroup&, const TerrainToolGroup&) = default;
};

struct MobilityGroup {
  std::int32_t id = kNoMobilityTool;  // GAME slot 30 Bungee, 31 Parachute, 32 Teleport; 29 none
  std::int32_t selection = 0;
  std::int32_t retirement = 0;
  std::int32_t delay = 0;  // the initial inventory delay
  std::int32_t parameter6c = 0;
  friend bool operator==(const MobilityGroup&, const MobilityGroup&) = default;
};

// Shotgun, Handgun, Uzi and Minigun: fourteen words.
struct FirearmGroup {
  std::int32_t id = kNoFirearm;  // the GAME slot 9 ..= 12; 8 none
  std::int32_t actions = 0;
  std::int32_t retreat_ms = 0;
  std::int32_t shots = 0;
  std::int32_t repeat_delay = 0;
  std::int32_t trigger_spread = 0;
  std::int32_t rays = 0;
  std::int32_t ray_spread = 0;
  std::uint32_t collision_mask = 0;
  std::int32_t impulse = 0;
  std::int32_t damage = 0;
  std::int32_t damage_variation = 0;
  std::int32_t effect = 0;
  std::int32_t range = 0;
  friend bool operator==(const FirearmGroup&, const FirearmGroup&) = default;
};

struct StrikeContact {
  std::uint8_t present = 0;
  std::int32_t edge_mask = 0;
  std::int32_t reverse = 0;
  std::int32_t remaining = 0;
  friend bool operator==(const StrikeContact&, const StrikeContact&) = default;
};

struct StrikePayloadFire {
  std::int32_t present = 0;
  std::int32_t decay = 0;
  std::int32_t child_delay = 0;
  std::int32_t generation = 0;
  friend bool operator==(const StrikePayloadFire&, const StrikePayloadFire&) = default;
};

// What a strike drops. The named fields are those of the carrier strikes and the Carpet Bomb
// (tag 0 unsteered, 1 steered). The special payloads of MB Bomb and Donkey (tag 3) and the Sheep
// Strike payload (tag 2) have layouts of their own: the strike builder stores the words those layouts
// share with a named field in that field and the rest, in layout order, in `layout_words`. Words that
// a layout leaves without a value are 0, so that two builds and two peers agree.
struct StrikePayload {
  std::int32_t tag = kNoStrike;  // 0 unsteered, 1 steered, 2 Sheep Strike, 3 special; -1 absent
  SteeringWords homing{};
  BallisticGroup ballistic{};
  std::uint8_t body_mode = 0;
  std::uint8_t standalone = 0;
  std::int32_t blast_power = 0;
  std::int32_t blast_variation = 0;
  std::int32_t impulse = 0;
  std::int32_t blast_y_offset = 0;
  std::int32_t remote = 0;
  StrikeContact contact{};
  StrikePayloadFire fire{};
  std::int32_t footprint = 0;  // projectile footprint selector 3 ..= 6
  std::int32_t contact_power = 0;
  std::int32_t contact_variation = 0;
  std::int32_t contact_impulse = 0;
  std::int32_t contact_cue = 0;
  std::int32_t sprite = 0;
  std::int32_t sprite_kind = 0;
  std::int32_t extra_sprite = 0;
  std::int32_t trail_lifetime = 0;
  std::int32_t dry_trail = 0;
  std::int32_t wet_trail = 0;
  std::array<std::int32_t, 32> layout_words{};
  // Whether the payload bursts into flames (the Napalm Strike's): an ordinary payload with a fire group.
  [[nodiscard]] bool burns() const noexcept { return (tag == 0 || tag == 1) && fire.present != 0; }
  friend bool operator==(const StrikePayload&, const StrikePayload&) = default;
};

struct StrikeCarrier {
  std::int32_t sprite = 0;  // 0 for none
  std::int32_t count = 0;
  std::int32_t spacing = 0;
  std::int32_t horizontal = 0;
  std::int32_t cue = 0;
  std::uint8_t fixed_radius = 0;
  friend bool operator==(const StrikeCarrier&, const StrikeCarrier&) = default;
};

// The eight strikes from the air or from off screen. Absent when `payload.tag` is -1.
struct StrikeGroup {
  StrikePayload payload{};
  StrikeCarrier carrier{};
  std::int32_t descriptor4c = 0;  // nonzero: the strike is allowed under a roofed landscape
  std::int32_t retreat = 0;
  std::uint8_t physical = 0;  // the strike's index 0 ..= 7
  std::uint8_t selection = 0;
  friend bool operator==(const StrikeGroup&, const StrikeGroup&) = default;
};

// Fire Punch (0), Zorudi Vado (1), Kamikaze (2), Prod (3), Baseball Bat (4). The seven words follow
// the kind's own order (unused words 0):
//   Fire Punch: damage, angle, strength, jump_percent
//   Zorudi Vado: initial_sound, contact_sound, resource, damage, strength, angle, active_ms
//   Kamikaze: dig_ms, blast_power, initial_sound, damage, strength, angle
//   Prod: damage, strength, angle
//   Baseball Bat: damage, strength
struct MeleeGroup {
  std::int32_t kind = kNoMelee;
  std::array<std::int32_t, 7> words{};
  friend bool operator==(const MeleeGroup&, const MeleeGroup&) = default;
};

inline constexpr std::size_t kAnimalSecondaryWords = 36;

// Sheep and its variants. `secondary` is the animal's secondary body record, kept as its 36 words.
struct AnimalGroup {
  std::array<std::int32_t, 4> flight{};
  std::int32_t dry_trail = 0;
  std::int32_t wet_trail = 0;
  std::int32_t blast = 0;  // a copy of the profile's blast fields
  std::int32_t variation = 0;
  std::int32_t impulse = 0;
  std::int32_t y_offset = 0;
  std::array<std::int32_t, 9> mode4{};
  std::int32_t secondary_cue = 0;
  std::int32_t unnamed_word = 0;  // kept for the released animal's steps, never projected by name
  std::int32_t control_bc = 0;
  std::int32_t launch_power = 0;
  std::int32_t footprint = 0;
  std::int32_t sprite = 0;
  std::int32_t sprite_kind = 0;
  std::int32_t extra_sprite = 0;
  std::array<std::int32_t, kAnimalSecondaryWords> secondary{};
  std::uint8_t mode = 0;  // 0 Sheep, 1 Super Sheep, 2 Salvation Army, 4 Mad Cow, 5 Old Woman, 6 Cloned Sheep
  std::uint8_t remote_selector = 0;
  std::uint8_t secondary_requires_rest = kAnimalAbsent;  // 0 or 1; 2 absent
  friend bool operator==(const AnimalGroup&, const AnimalGroup&) = default;
};

// One weapon profile, its groups in their fixed order (the order enters the state digest).
//
// Where the engine's weapon descriptor fields live here:
//   id -> id; the firearm profile -> firearm; rope word -> rope; mobility_class -> mobility.id;
//   terrain_tool.id / terrain_tool.actions -> terrain_tool.id / terrain_tool.actions;
//   melee kind, seven words, melee_actions, melee_retreat_ms -> melee.kind, melee.words,
//   melee_actions, melee_retreat_ms; strike profile: first word -> strike.payload.tag, carrier.* ->
//   strike.carrier.*, descriptor4c, retreat, kind byte 0..7 -> strike.physical, selection,
//   strike payload trail words -> strike.payload.trail_lifetime / dry_trail / wet_trail, strike
//   contact words -> strike.payload.contact and contact_*; the placed profile: placed_kind ->
//   placed.fixed_tag, deployment_kind -> placed.body_kind; explosion fields: blast_power -> blast,
//   variation -> variation, knock percent -> impulse, blast_y_offset -> y_offset, flame flag ->
//   fire.present, child section: child count -> children.count, fragment notice ->
//   children.ballistic.late_notice; launch words -> ballistic; fire.retreat_ms -> retreat_ms; animal
//   tag byte -> animal.secondary_requires_rest, control_mode -> animal.mode; the Nuclear Bomb's word
//   -> WeaponConfiguration::nuclear.
// Without a home here (the engine takes them through its own parameters until a resource or
// configuration record holds them): the behaviour code and the launch class, the sprite family, the
// sprite variant word and the sprite-speed flag, the footprint selectors, the fuse profile tag, the
// timer option and timer parameter, the resolved fuse-beep cue record, placed_count and the second
// placed byte, the strike's three footprint selectors and the knock percentage of state-2 bursts, the
// two strike words and the block handed on unread, the animal's launch_sound, loop_sound, trigger mask
// and the two words handed to the deploy, the flame source word, the delay in milliseconds, the child
// kind, the spark and debris launch words of fire children, the fragment-trail block, the Zorudi
// Vado's launch block and the utility word.
struct ConfiguredWeapon {
  HomingGroup homing{};
  FireGroup fire{};
  RopeGroup rope{};
  ChildrenGroup children{};
  PlacedGroup placed{};
  TerrainToolGroup terrain_tool{};
  MobilityGroup mobility{};
  FirearmGroup firearm{};
  StrikeGroup strike{};
  MeleeGroup melee{};
  BallisticGroup ballistic{};  // never absent; all zero for families without flight
  AnimalGroup animal{};
  std::int32_t blast = 0;
  std::int32_t variation = 0;
  std::int32_t impulse = 0;
  std::int32_t y_offset = 0;
  std::int32_t fixed_power = 0;
  std::int32_t body_mode = 0;
  std::int32_t retreat_ms = 0;
  std::int32_t melee_actions = 0;
  std::int32_t melee_retreat_ms = 0;
  std::array<std::uint8_t, kTeamPositions> ammo{};  // initial inventory of team positions 1 ..= 6
  std::uint8_t remote = 0;
  std::uint8_t id = 0;  // the GAME slot 1 ..= 48
  std::uint8_t selection_word = 0;

  [[nodiscard]] bool has_homing() const noexcept { return homing.present != 0; }
  [[nodiscard]] bool has_fire() const noexcept { return fire.present != 0; }
  [[nodiscard]] bool has_rope() const noexcept { return rope.present != 0; }
  [[nodiscard]] bool has_children() const noexcept { return children.present_tag != kChildrenAbsent; }
  [[nodiscard]] bool has_placed() const noexcept { return placed.fixed_tag != kPlacedAbsent; }
  [[nodiscard]] bool has_terrain_tool() const noexcept { return terrain_tool.id != kNoTerrainTool; }
  [[nodiscard]] bool has_mobility() const noexcept { return mobility.id != kNoMobilityTool; }
  [[nodiscard]] bool has_firearm() const noexcept { return firearm.id != kNoFirearm; }
  [[nodiscard]] bool has_strike() const noexcept { return strike.payload.tag != kNoStrike; }
  [[nodiscard]] bool has_melee() const noexcept { return melee.kind != kNoMelee; }
  [[nodiscard]] bool has_animal() const noexcept { return animal.secondary_requires_rest != kAnimalAbsent; }
  friend bool operator==(const ConfiguredWeapon&, const ConfiguredWeapon&) = default;
};

// The configuration's Nuclear Bomb rule.
struct NuclearRule {
  std::int32_t mode = 64;
  std::int32_t actions = 1;
  std::int32_t retirement_ms = -1;
  friend bool operator==(const NuclearRule&, const NuclearRule&) = default;
};

// The weapon part of a match configuration.
struct WeaponConfiguration {
  std::vector<ConfiguredWeapon> weapons;                          // build order, at most 48, no slot twice
  std::array<GameWeaponDescriptor, kGameSlotCount> descriptor{};  // slot-major: 147 words
  InitialInventory initial_inventory{};
  NuclearRule nuclear{};
  friend bool operator==(const WeaponConfiguration&, const WeaponConfiguration&) = default;
};

}  // namespace zk::weapons
