// What the targeting steps of the match view read of the running match: the turn and its active
// tumbet, per actor slot the selected weapon, the stored world target, the strike direction and the
// girder variant, the weapon records with their strike blocks, the teams' ammunition, the computer
// teams, the world size and the girder images' sizes. The frame presentation fills one
// TargetingEngineFacts per frame; the targeting panel, the target choice, the target cursor and the
// team markers read only this record, so that their rules stay independent of where the engine and
// the controls beside it keep each value.
//
// A target reaches the engine only as an admitted command: the steps here never change the match.
// They ask a TargetResolver whether a point is an admissible target and where it lands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/sim/trig.h"

namespace zk::engine {
struct MatchEngine;
struct StrikeAim;
struct CursorGirderImages;
struct TargetCursorWorld;
}  // namespace zk::engine

namespace zk::presentation {

inline constexpr std::size_t kTargetingSlots = 48;
inline constexpr std::size_t kTargetingTeams = 6;
inline constexpr std::size_t kTargetingTeamMembers = 8;
inline constexpr std::size_t kGirderVariantCount = 18;

// Weapon identifiers the targeting rules name.
inline constexpr std::uint8_t kHomingMissileWeapon = 2;
inline constexpr std::uint8_t kHomingPigeonWeapon = 4;
inline constexpr std::uint8_t kHomingClusterBombWeapon = 8;
inline constexpr std::uint8_t kAirStrikeWeapon = 21;
inline constexpr std::uint8_t kHomingStrikeWeapon = 22;
inline constexpr std::uint8_t kNapalmStrikeWeapon = 23;
inline constexpr std::uint8_t kMailStrikeWeapon = 24;
inline constexpr std::uint8_t kGirderWeapon = 27;
inline constexpr std::uint8_t kTeleportWeapon = 32;
inline constexpr std::uint8_t kSheepStrikeWeapon = 39;
inline constexpr std::uint8_t kCarpetBombWeapon = 40;
inline constexpr std::uint8_t kConcreteDonkeyWeapon = 44;
inline constexpr std::uint8_t kMagicBulletWeapon = 48;

// A strike block whose first word holds this is no strike.
inline constexpr std::int32_t kNoStrikeBlock = -1;
// The turn phase in which a target may be chosen and shown.
inline constexpr std::uint8_t kTargetingTurnPhase = 1;

// What the targeting steps read of one actor slot.
struct TargetingSlotFacts {
  bool occupied = false;
  std::uint32_t movement_mode = 0;
  bool weapon_selected = false;
  std::uint64_t weapon_index = 0;  // into TargetingEngineFacts::weapons, while selected
  // The stored world target: bit 0 of the flags says one is set; the point is 16.16.
  std::uint32_t target_flags = 0;
  sim::FixedPair target{};
  std::int32_t strike_direction = 0;  // -1 from the right, any other value from the left
  std::int32_t girder_variant = 0;    // size x 9 + orientation, 0..17
  bool busy = false;                  // a use of the weapon is under way
  std::uint8_t girder_byte = 0;
  std::int32_t girder_count = 0;
  bool target_suppressed = false;  // hides the target while set
  [[nodiscard]] bool has_target() const noexcept { return (target_flags & 1u) != 0; }
  friend bool operator==(const TargetingSlotFacts&, const TargetingSlotFacts&) = default;
};

// One weapon record: its identifier 1..48 and its strike block's first and direction-choice words.
struct TargetingWeaponFacts {
  std::uint8_t id = 0;
  std::int32_t strike_first_word = kNoStrikeBlock;
  std::int32_t strike_direction_choice = 0;  // non-zero: the player may choose the direction
  [[nodiscard]] bool strike() const noexcept { return strike_first_word != kNoStrikeBlock; }
  friend bool operator==(const TargetingWeaponFacts&, const TargetingWeaponFacts&) = default;
};

struct GirderImageExtent {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const GirderImageExtent&, const GirderImageExtent&) = default;
};

struct TargetingEngineFacts {
  // The turn: whether it has an active tumbet, its team 1..6 and member 1..8, its phase, and whether
  // it runs (active tumbet and phase 1).
  bool turn_active = false;
  std::uint8_t team = 0;
  std::uint8_t member = 0;
  std::uint8_t turn_phase = 0;
  bool turn_running = false;
  std::array<TargetingSlotFacts, kTargetingSlots> slots{};
  std::vector<TargetingWeaponFacts> weapons{};
  // Per weapon index, the ammunition of teams 1..6 (entry t - 1); negative is unlimited.
  std::vector<std::array<std::int32_t, kTargetingTeams>> ammunition{};
  // The team table's computer-controlled flags; without a table every team is human.
  std::optional<std::array<std::uint8_t, kTargetingTeams>> computer_teams{};
  std::int32_t strike_direction_lock = 0;
  std::uint16_t world_width = 0;
  std::uint16_t world_height = 0;
  // The girder bank's image sizes by variant; none when the match has no bank.
  std::optional<std::array<GirderImageExtent, kGirderVariantCount>> girder_images{};
};

// The slot (team - 1) x 8 + (member - 1) of the turn, each factor taken as a byte as the engine
// does, so that team or member 0 names no slot; none outside 0..47.
[[nodiscard]] std::optional<std::size_t> targeting_active_slot(const TargetingEngineFacts& facts) noexcept;

// The slot's selected weapon record; none without a selection. An index beyond the weapon records
// is a broken invariant (the engine keeps them in step).
[[nodiscard]] const TargetingWeaponFacts* selected_weapon_facts(const TargetingEngineFacts& facts,
                                                                const TargetingSlotFacts& slot);

// Whether a weapon takes a world target: the homing weapons 2, 4 and 8, the Girder, the Teleport,
// the Magic Bullet and every strike.
[[nodiscard]] bool targeted_weapon(const TargetingWeaponFacts& weapon) noexcept;

// What the controls beside the engine keep per slot and the engine itself does not: the chosen
// target with its strike direction, and the girder variant of the armed weapon. Spans shorter than
// 48 read as nothing chosen for the missing slots.
struct TargetingSideRecords {
  std::span<const engine::StrikeAim> aims{};
  std::span<const std::int32_t> girder_variants{};
  const engine::CursorGirderImages* girders = nullptr;  // null: the match has no girder bank
};

// Fills the facts from the engine and the side records. The engine keeps no strike-direction lock
// word and no per-slot target suppression: both read as clear. A slot is busy while its shooting
// record's action phase is not 0; its girder byte and count are the terrain tool's phase and
// remaining time.
[[nodiscard]] TargetingEngineFacts targeting_engine_facts(const engine::MatchEngine& engine,
                                                          const TargetingSideRecords& side);

// Resolves a requested 16.16 point to the target it lands on (the Teleport's free row, the Girder's
// slid position, else the point), or refuses it with a sentence in `refusal`.
class TargetResolver {
 public:
  TargetResolver() = default;
  TargetResolver(const TargetResolver&) = delete;
  TargetResolver& operator=(const TargetResolver&) = delete;
  virtual ~TargetResolver() = default;
  [[nodiscard]] virtual std::optional<sim::FixedPair> resolve_target(std::optional<std::string>& refusal,
                                                                     std::int32_t x, std::int32_t y,
                                                                     bool teleport, bool girder) const = 0;
};

// The engine's own target cursor over one match; the engine and the world must outlive it.
class EngineTargetResolver final : public TargetResolver {
 public:
  EngineTargetResolver(const engine::MatchEngine& engine, const engine::TargetCursorWorld& world) noexcept
      : engine_(&engine), world_(&world) {}
  [[nodiscard]] std::optional<sim::FixedPair> resolve_target(std::optional<std::string>& refusal,
                                                             std::int32_t x, std::int32_t y, bool teleport,
                                                             bool girder) const override;

 private:
  const engine::MatchEngine* engine_;
  const engine::TargetCursorWorld* world_;
};

}  // namespace zk::presentation
