// The constructor of weapon projectiles: every body a weapon puts into the projectile table (the
// explosion root an actor emits, a strike payload, a deferred constructor's child, a cluster
// fragment) is built here. The constructor derives the body's profile from the weapon, takes a
// record, builds its physics in one of three forms (a world object that may have to fall in from
// above, a spinning body, a plain body with an optional footprint), gives it a task identity,
// registers that identity as a fire task source and writes the record.
//
// Nothing is written before every check has passed: a refused construction leaves the table, the
// sequence and the journal as they were (a record taken from the end of the table is given back).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/launched_body.h"

namespace zk::terrain_source {
class TerrainSource;
}  // namespace zk::terrain_source

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::engine {

class MatchFootprints;
struct RequestJournal;
struct StagedCollisionContext;

// The kind byte of a child section that releases nothing.
inline constexpr std::int32_t kNoChildKind = 2;
// The child kind whose fragments must all fit into the table before the first is made.
inline constexpr std::int32_t kMortarChildKind = 3;
// The placement byte of a weapon whose body is built as a world object.
inline constexpr std::uint8_t kWorldObjectPlacement = 2;
// Body kinds of launched_body_params.
inline constexpr std::int32_t kWorldObjectBodyKind = 2;
inline constexpr std::int32_t kBouncingBodyKind = 3;
inline constexpr std::int32_t kSpinningBodyKind = 4;
// The collision category of the bodies a world-object child must start clear of.
inline constexpr std::uint32_t kStartClearCategory = 18;
// The largest record index a task identity can name.
inline constexpr std::size_t kLargestTaskIndex = 63'763;

// The homing words of a section: whether it homes, its kind, the delay before it starts steering
// and how long it steers (milliseconds).
struct HomingWords {
  std::int32_t present = 0;
  std::int32_t kind = 0;
  std::int32_t delay = 0;
  std::int32_t duration = 0;
  friend bool operator==(const HomingWords&, const HomingWords&) = default;
};

// The blast and launch words of one section of a weapon: its own projectile, or the child it
// releases.
struct ProjectileSection {
  std::int32_t blast_power = 0;
  std::int32_t variation = 0;       // percent of the power drawn away at random
  std::int32_t knock = 0;           // knock percent
  std::int32_t blast_y_offset = 0;  // the centre moves down by offset * power / 200 pixels
  std::int32_t body_kind = kBouncingBodyKind;
  sim::LaunchSettings launch{};
  HomingWords homing{};
  std::uint8_t remote = 0;
  friend bool operator==(const ProjectileSection&, const ProjectileSection&) = default;
};

// How a weapon's fragments leave the explosion, as the simulation core's child scatter reads the
// weapon's children group: the base angle in degrees (negative: away from the direction the body
// moved at its impact), the random spread around it in degrees, the speed in percent and the percent
// by which the speed varies.
struct FragmentNotice {
  std::int32_t angle = -1;
  std::int32_t spread = 0;
  std::int32_t speed = 0;
  std::int32_t speed_variation = 0;
  friend bool operator==(const FragmentNotice&, const FragmentNotice&) = default;
};

// What a weapon releases when its projectile goes off.
struct ChildSection {
  std::int32_t kind = kNoChildKind;
  std::int32_t count = 0;
  FragmentNotice notice{};
  ProjectileSection section{};
  friend bool operator==(const ChildSection&, const ChildSection&) = default;
};

// The spin of a body built in the spinning form: its starting phase and its rate (16.16 turns and
// turns per tick); the rate turns the way the body is thrown.
struct SpinOption {
  std::int32_t phase = 0;
  std::int32_t rate = 0;
  friend bool operator==(const SpinOption&, const SpinOption&) = default;
};

// The flame an explosion lights when its weapon asks for one: the burn weight, the delay before it
// may split (milliseconds), the splits allowed and the flame source word (the low bit of the
// request's generation byte).
struct FlameWords {
  std::int32_t burn_weight = 0;
  std::int32_t child_delay = 0;
  std::int32_t generation = 0;
  std::int32_t source = 0;
  friend bool operator==(const FlameWords&, const FlameWords&) = default;
};

// What the constructors and the explosion read of one weapon of the match. The caller fills one per
// entry of the configuration's weapon list, in the list's order (the weapon index of a record is an
// index into this table).
struct ProjectileWeaponProfile {
  std::uint8_t code = 0;                              // the weapon number (1..48)
  std::int32_t terrain_tool = -1;                     // -1: not a terrain tool
  std::uint8_t placement = 0;                         // kWorldObjectPlacement: built as a world object
  std::optional<std::uint32_t> footprint_selector{};  // 3..6
  std::optional<SpinOption> spin{};
  std::int32_t delay_ms = 0;  // the retreat delay of a root; negative: none
  std::uint8_t flame = 0;     // non-zero: an explosion lights a flame
  FlameWords flame_words{};
  ProjectileSection own{};
  ChildSection child{};
  friend bool operator==(const ProjectileWeaponProfile&, const ProjectileWeaponProfile&) = default;
};

// The words of a weapon's projectile that its configured weapon does not hold (they come from the
// match resources and the weapon table until a record holds them): the child kind of its child
// section, its placement byte, footprint selector, spin option, retreat delay and flame source word.
struct ProjectileProfileExtras {
  std::int32_t child_kind = kNoChildKind;
  std::uint8_t placement = 0;
  std::optional<std::uint32_t> footprint_selector{};
  std::optional<SpinOption> spin{};
  std::int32_t delay_ms = 0;
  std::int32_t flame_source = 0;
  friend bool operator==(const ProjectileProfileExtras&, const ProjectileProfileExtras&) = default;
};

// The profile of a configured weapon: its id, terrain tool, fire group (decay span as the burn
// weight), blast fields, ballistic words and homing group as its own section, its children group as its child
// section (child kind 2 when the weapon has no children), and the extras.
[[nodiscard]] ProjectileWeaponProfile projectile_weapon_profile(const weapons::ConfiguredWeapon& weapon,
                                                                const ProjectileProfileExtras& extras);

// The profile of one projectile: its weapon's own section, or (for a child) the child section in its
// place. A child releases nothing itself (its child kind is kNoChildKind).
struct ProjectileProfile {
  std::uint64_t weapon = 0;
  std::uint8_t code = 0;
  std::uint8_t child_section = 0;
  std::uint8_t placement = 0;
  std::optional<std::uint32_t> footprint_selector{};
  std::optional<SpinOption> spin{};
  std::uint8_t flame = 0;
  FlameWords flame_words{};
  ProjectileSection section{};
  ChildSection child{};
  friend bool operator==(const ProjectileProfile&, const ProjectileProfile&) = default;
};

inline constexpr std::string_view kNoChildProfileText =
    "The selected weapon has no child projectile profile.";
inline constexpr std::string_view kTerrainToolChildText =
    "A terrain tool uses the authoritative actor, not a ballistic child.";
inline constexpr std::string_view kTaskRegistryFullText =
    "The shared task registry is full at the original 0x900000-byte task arena bound.";
inline constexpr std::string_view kProjectileSequenceText = "The projectile sequence is exhausted.";
inline constexpr std::string_view kConstructorFootprintText =
    "Strike constructor footprint is unavailable: {}";
inline constexpr std::string_view kConstructedIdentityText =
    "The constructed task identity is outside its normal registry.";
inline constexpr std::string_view kUnknownWeaponText =
    "The constructed weapon is outside the weapon profiles.";

// The profile of the projectile of weapon `index`: the weapon's own section, or with the child flag
// its child section (refused with kNoChildProfileText when the weapon releases nothing). An index
// beyond the table is refused with kUnknownWeaponText.
[[nodiscard]] std::expected<ProjectileProfile, base::TextError> child_projectile_profile(
    std::span<const ProjectileWeaponProfile> profiles, std::uint64_t index, std::uint8_t child_section);

// How a body is launched: its owner's position and velocity with the owner's default bounce and fuse,
// the configuration byte handed to launched_body_params, whether the body is its weapon's child, its
// owner (team 1..6 and member 1..8 for an actor; 0 for none), and its detonate byte (bit 0: the body
// goes off as soon as it is built).
struct ConstructorLaunch {
  sim::LaunchOwner owner{};
  std::uint8_t power = 0;
  std::uint8_t child_section = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::uint8_t detonate = 0;
  std::uint32_t fragment = 0;  // non-zero: released by another weapon's explosion
};

// What the constructor works on. `sequence` is the next creation order (the record's `order`); it
// is taken and advanced by each construction. `staged_terrain` is the tick's staged terrain plane
// when it has one; `staged` is the tick's staged collision context, whose other bodies a world-object
// body must start clear of (null: there are none).
struct ConstructorWorld {
  std::span<const ProjectileWeaponProfile> profiles{};
  ProjectileTable* table = nullptr;
  std::uint64_t* sequence = nullptr;
  RequestJournal* journal = nullptr;
  const MatchFootprints* footprints = nullptr;
  const terrain_source::TerrainSource* terrain = nullptr;
  std::optional<std::span<const std::uint8_t>> staged_terrain{};
  const sim::ActorSlotArray* slots = nullptr;
  const StagedCollisionContext* staged = nullptr;
};

// Builds the projectile of weapon `weapon` from the launch into the table and answers its index.
[[nodiscard]] std::expected<std::size_t, base::TextError> construct_strike_footprints(
    ConstructorWorld& world, const ConstructorLaunch& launch, std::uint64_t weapon);

// The number of records a construction could still take: the vacant ones and the room left below
// the table's capacity.
[[nodiscard]] std::size_t free_projectile_records(const ProjectileTable& table) noexcept;

}  // namespace zk::engine
