// World objects in the projectile table: how a crate, an anonymous object or an initial object takes
// a record, what a touched or destroyed crate and a burning oil drum do, how a contact reaches a
// world object, and how a collected weapon crate reaches its team's ammunition.
//
// The projectile table is the shared task registry: record i has the task identity i + 48 below
// 512, else i + 97, and no index from 63,764 on has one. Every new world object takes the current
// value of the world appearance order as its appearance number (the record's `order`), and the
// order then advances; all ones means it is exhausted. The place of an object in the world-object
// order is the record's `physical_rank` (0 at the front).
//
// Every operation checks before it takes a record or changes the table; a failure of a service it
// calls after that is returned as it stands and the caller drops the tick's working copy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/launched_body.h"
#include "zk/sim/random.h"

namespace zk::engine {
struct ActorContact;
}  // namespace zk::engine

namespace zk::weapons {
struct ConfiguredWeapon;
}  // namespace zk::weapons

namespace zk::world_objects {

class WorldObjectEffects;

inline constexpr std::string_view kAppearanceExhaustedText = "World appearance order is exhausted.";
inline constexpr std::string_view kNoMineReceiverText =
    "The physical contact has no installed mine receiver.";
inline constexpr std::string_view kCrateGrantTeamText = "The crate grant has no admitted team.";
inline constexpr std::string_view kCrateSelectorText = "GAME weapon selector {} is outside 0..=48";
inline constexpr std::string_view kCrateWeaponNotPreparedText =
    "Crate weapon {} was not prepared before Start.";

// The collision mask of a registered crate and of an oil drum.
inline constexpr std::int32_t kCrateCollisionMask = 0x444600;
// A crate dropped from above this row (16.16, -99.99998 px) falls under its parachute first.
inline constexpr std::int32_t kCrateVisibleFrom = -6'553'599;
// The air damping of a crate under its parachute (0.91).
inline constexpr std::int32_t kParachuteDamping = 59'637;
// A blocked object is parked above the world.
inline constexpr std::int32_t kParkedY = sim::kWorldObjectFallStartY;  // -1024.0

inline constexpr std::size_t kCrateGrantLimit = 8'192;
inline constexpr std::int32_t kOilDrumThreshold = 50;
inline constexpr std::int32_t kMineContactFuseMs = 3'000;

// The cue sounds of world objects (numbered from 1 in the common sound list) and their kinds.
inline constexpr std::uint32_t kCrateLandCue = 35;     // "Teleport.wav"
inline constexpr std::uint32_t kCrateDropCue = 20;     // "AirStrike.wav"
inline constexpr std::uint32_t kFireCue = 27;          // "Petrol.wav"
inline constexpr std::uint32_t kCreatureCue = 18;      // "SheepBaa.wav"
inline constexpr std::uint32_t kTeamCrateSpeech = 11;  // of the team's speech bank
inline constexpr std::uint32_t kCrateCueKind = 2;
inline constexpr std::uint32_t kOilDrumCueKind = 5;

// The registry index of the first vacant record, else of a new vacant record appended at the end;
// "The shared task registry is full at the original 0x900000-byte task arena bound." at capacity,
// then "World appearance order is exhausted." when the order is all ones. The entry taken stays
// vacant until it is filled.
[[nodiscard]] std::expected<std::size_t, base::TextError> take_world_object_entry(
    engine::ProjectileTable& table, std::uint64_t appearance);

// The task identity of a registry index; none from 63,764 on.
[[nodiscard]] std::optional<std::uint16_t> world_object_identity(std::size_t index) noexcept;

// The number of live records (an object taking the back of the world-object order takes it).
[[nodiscard]] std::int32_t live_object_count(const engine::ProjectileTable& table) noexcept;

// An oil drum keeps its accumulated damage in `world.contents`, its ignition threshold in
// `world.amount`, its ignite flag in `world.oil_event` and its ignite lock in `world.settle` (the
// settle counter only crates count with).
[[nodiscard]] inline std::int32_t& oil_ignite_lock(engine::ProjectileRecord& record) noexcept {
  return record.world.settle;
}

// The body of a registered crate and of an oil drum at (x, y): factors 100, 0, 0, 100 percent,
// collision mask 0x444600, the factor words 1.0 (gravity), 0 (wind) and 0.5 (floor bounce), the
// match's friction as 16.16, active, push factor 1.0.
[[nodiscard]] sim::PhysicalBody registered_object_body(std::int32_t x, std::int32_t y,
                                                       std::int32_t friction_percent) noexcept;

// The crate grant list of the match's crate announcements.
struct CrateGrant {
  std::uint32_t team = 0;
  std::int32_t content = 0;
  friend bool operator==(const CrateGrant&, const CrateGrant&) = default;
};

// The creature bag that decides the direction an anonymous object jumps out of a crate.
using CreatureBag = sim::ShuffleBag<std::uint8_t, 2, sim::SelectorBits::Middle>;
[[nodiscard]] CreatureBag new_creature_bag() noexcept;

// The drop record of the settlement: flag 1, the crate's position twice and the phase word 12.
struct DropRecord {
  std::uint32_t flag = 0;
  std::array<std::int32_t, 2> position{};
  std::array<std::int32_t, 2> target{};
  std::uint32_t phase = 0;
  friend bool operator==(const DropRecord&, const DropRecord&) = default;
};

// What the world-object operations work on.
struct WorldObjectContext {
  engine::ProjectileTable* table = nullptr;
  std::uint64_t* appearance = nullptr;  // the world appearance order
  WorldObjectEffects* effects = nullptr;
  sim::EngineRandom* random = nullptr;  // EngineRandom
  std::int32_t friction_percent = 0;    // the match's friction
  std::vector<CrateGrant>* grants = nullptr;
  CreatureBag* creatures = nullptr;
  bool creature_crates = false;  // every destroyed crate releases a creature
  std::uint32_t* dropped_objects = nullptr;
  DropRecord* drop = nullptr;
};

// A registered crate: its index and whether it is live.
struct RegisteredCrate {
  std::size_t index = 0;
  bool live = true;
  friend bool operator==(const RegisteredCrate&, const RegisteredCrate&) = default;
};

// Registers a crate dropped at (x, y) (16.16) with its content selector (weapon 0..48, or -1) and
// amount. A blocked footprint parks the crate at (0, -1024.0); it is registered all the same.
[[nodiscard]] std::expected<RegisteredCrate, base::TextError> register_dropped_crate(
    WorldObjectContext& context, std::int32_t x, std::int32_t y, std::int32_t content, std::int32_t amount,
    bool placed);

// The team's crate announcement; the pair (team, content) is listed while the list holds fewer
// than 8,192 pairs and dropped silently after that.
[[nodiscard]] std::expected<void, base::TextError> announce_crate_grant(WorldObjectContext& context,
                                                                        std::uint32_t team,
                                                                        std::int32_t content);

// A crate touched into mode 103 and at rest: writes `working` back into record `index` as spent,
// blasts, burns and cues, and releases a creature or plays the content's cue.
[[nodiscard]] std::expected<void, base::TextError> explode_crate(WorldObjectContext& context,
                                                                 engine::ProjectileRecord& working,
                                                                 std::size_t index);

// A burning oil drum above the water line: writes `working` back, blasts, burns and cues.
[[nodiscard]] std::expected<void, base::TextError> explode_oil_drum(WorldObjectContext& context,
                                                                    engine::ProjectileRecord& working,
                                                                    std::size_t index);

// An anonymous object request: owner team and member (0 for none), position, velocity and the
// target point (16.16).
struct AnonymousObjectRequest {
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t vx = 0;
  std::int32_t vy = 0;
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  friend bool operator==(const AnonymousObjectRequest&, const AnonymousObjectRequest&) = default;
};

// The registry index of the new object, or none when its footprint was blocked and it burst at once.
[[nodiscard]] std::expected<std::optional<std::size_t>, base::TextError> spawn_anonymous_object(
    WorldObjectContext& context, const AnonymousObjectRequest& request);

// An anonymous object that was set off: writes `working` back into record `index`, bursts as a
// blocked one does when it is made (EngineRandom advances; a blast at its position of class 1,
// power 100 and radius 75 in its name) and orders the fire's children. The caller retires the
// record.
[[nodiscard]] std::expected<void, base::TextError> burst_anonymous_object(WorldObjectContext& context,
                                                                          engine::ProjectileRecord& working,
                                                                          std::size_t index);

// A contact (impulse, kind, amount) reaching a world object record.
[[nodiscard]] std::expected<void, base::TextError> world_object_contact_receiver(
    engine::ProjectileRecord& record, const engine::ActorContact& contact);

// Crate collection. `roster_counts` are the member counts of teams 1..6, `weapons` the prepared
// weapon list (each with its GAME slot), `ammo` the ammunition table by prepared weapon and team
// (negative: unlimited).
struct CrateWeapon {
  std::size_t weapon = 0;  // index into the prepared list
  std::size_t team = 0;    // 0..5
  friend bool operator==(const CrateWeapon&, const CrateWeapon&) = default;
};
using AmmunitionTable = std::array<std::array<std::int32_t, 6>, 49>;

[[nodiscard]] std::expected<CrateWeapon, base::TextError> find_crate_weapon(
    std::span<const weapons::ConfiguredWeapon> weapons, const std::array<std::uint8_t, 6>& roster_counts,
    std::uint32_t team, std::int32_t content);
[[nodiscard]] std::expected<std::int32_t, base::TextError> crate_weapon_ammo(
    std::span<const weapons::ConfiguredWeapon> weapons, const std::array<std::uint8_t, 6>& roster_counts,
    const AmmunitionTable& ammo, std::uint32_t team, std::int32_t content);
// Adds the amount unless the ammunition is unlimited; a sum past the largest count stays there.
[[nodiscard]] std::expected<void, base::TextError> grant_crate_ammo(
    std::span<const weapons::ConfiguredWeapon> weapons, const std::array<std::uint8_t, 6>& roster_counts,
    AmmunitionTable& ammo, std::uint32_t team, std::int32_t content, std::int32_t amount);

}  // namespace zk::world_objects
