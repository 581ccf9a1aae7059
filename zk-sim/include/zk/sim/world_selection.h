// The shared rules by which world objects get their contents: which weapons a selected object may
// hold, weighted random selection from a list of weapons, the record the match keeps for objects
// whose contents are forced into play, and the world-object state that the match preparation builds
// before the first tick (the option tables per weapon, that record, the per-team crate records and
// the initial mines on free spawn points).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/sim/random.h"

namespace zk::sim {

struct SpawnPointPool;

inline constexpr std::size_t kWeightedListCapacity = 49;
inline constexpr std::size_t kWeaponOptionEntries = 49;  // weapon numbers 0 to 48
inline constexpr std::uint8_t kHighestWeapon = 48;
inline constexpr std::size_t kCrateTeams = 6;
inline constexpr std::size_t kTeamCrateBytes = 48;

// The class of an eligible weapon, and the two answers for every other number.
inline constexpr std::uint8_t kNeverEligible = 254;
inline constexpr std::uint8_t kNoWeaponClass = 255;
inline constexpr std::uint8_t kNoWeapon = 0xFF;  // the weapon number with all bits set

// The weight that an unlimited weapon carries when unlimited flags count.
inline constexpr std::int32_t kUnlimitedWeight = 400;

// At most this many pairs are held by the forced-weapon bag (the nothing pair included).
inline constexpr std::size_t kForcedWeaponPairs = 15;
// The highest crate percentage for which the chance deck is dealt.
inline constexpr std::uint32_t kHighestCratePercentage = 150;
inline constexpr std::uint32_t kFirstDelaySpan = 9000;
// A random mine fuse lies below this many milliseconds.
inline constexpr std::uint32_t kRandomFuseSpanMs = 3000;

struct WeightedEntry {
  std::uint8_t present = 0;  // 1 a weapon entry, 0 the nothing entry
  std::uint8_t weapon = 0;   // 1 to 48
  std::int32_t weight = 0;
  friend bool operator==(const WeightedEntry&, const WeightedEntry&) = default;
};

struct WeightedList {
  std::array<WeightedEntry, kWeightedListCapacity> entries{};
  std::uint64_t count = 0;  // 0 to 49

  [[nodiscard]] std::span<const WeightedEntry> used() const noexcept { return {entries.data(), count}; }
  // Appends one entry; the list must have room.
  void push(WeightedEntry entry);
  friend bool operator==(const WeightedList&, const WeightedList&) = default;
};

// What a weighted pick gives: the chosen entry, nothing (an empty list, or no threshold above the
// selector), or an overflow of the total or of the running sum, with the value reached.
struct PickOutcome {
  enum class Kind : std::uint8_t { Chosen, Nothing, Overflow };
  enum class OverflowAt : std::uint8_t { Total, Cumulative };
  Kind kind = Kind::Nothing;
  std::uint8_t present = 0;  // Chosen
  std::uint8_t weapon = 0;   // Chosen
  OverflowAt overflow_at = OverflowAt::Total;
  std::int64_t reached = 0;  // Overflow: the partial total, or the running sum that left its range

  [[nodiscard]] static PickOutcome chosen(const WeightedEntry& e) noexcept {
    return {Kind::Chosen, e.present, e.weapon, OverflowAt::Total, 0};
  }
  [[nodiscard]] static PickOutcome nothing() noexcept { return {}; }
  [[nodiscard]] static PickOutcome overflow(OverflowAt at, std::int64_t reached) noexcept {
    return {Kind::Overflow, 0, 0, at, reached};
  }
  // "Chosen { present: 1, weapon: 35 }", "Nothing", "TotalOverflow(40000)",
  // "CumulativeOverflow(32768)".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const PickOutcome&, const PickOutcome&) = default;
};

// One option table: a signed value per weapon number 0 to 48.
using WeaponOptionTable = std::array<std::int32_t, kWeaponOptionEntries>;

struct WeaponOptionTables {
  WeaponOptionTable first{};   // table 1
  WeaponOptionTable second{};  // table 2: the amount a crate of the weapon holds
  WeaponOptionTable third{};   // table 3: the weapon's selection flag
  friend bool operator==(const WeaponOptionTables&, const WeaponOptionTables&) = default;
};

// One weapon of a team's stock as the stocked list reads it.
struct WeaponStock {
  std::int8_t availability = 0;  // negative: not available
  std::int32_t count = 0;
  bool unlimited = false;
  friend bool operator==(const WeaponStock&, const WeaponStock&) = default;
};

// A team's stock of weapons 1 to 48 (entry w - 1 for weapon w).
using TeamWeaponState = std::array<WeaponStock, kHighestWeapon>;

// The eligible weapon's class when `weapon` is eligible and either `mode` is 0 or `flag` is not 0;
// kNeverEligible otherwise; kNoWeaponClass for kNoWeapon.
[[nodiscard]] std::uint8_t weapon_selection_class(std::uint8_t weapon, std::uint32_t mode,
                                                  std::int32_t flag) noexcept;

// The nothing entry (weight 1) followed by every eligible weapon 1 to 48 in ascending order, each of
// weight 1; the flags come from the third option table.
[[nodiscard]] WeightedList list_eligible_weapons(const WeaponOptionTable& third, std::uint32_t mode) noexcept;

// The available weapons of the team's stock with a weight above 0, ascending: the weight is the
// count, or kUnlimitedWeight for an unlimited weapon when `unlimited_counts` is set.
[[nodiscard]] WeightedList list_stocked_weapons(const TeamWeaponState& stock, bool unlimited_counts) noexcept;

// Entry i is chosen with probability weight(i) / total, to 1/65,536: the first entry whose threshold
// floor(c * 65,536 / total) (c the running sum) lies above the selector. A list whose weights sum to
// 0 is a broken invariant.
[[nodiscard]] PickOutcome pick_weighted(const WeightedList& list, std::uint16_t selector);

// The pair bag of forced contents: (present, weapon).
using ForcedWeaponBag = BytePairBag;

// The match's record of objects whose contents are forced into play. Fields beyond `first_delay`,
// `chance_deck` and `forced_weapons` are built with their starting values for the world-object steps
// that give them meaning.
struct ForcedObjectRecord {
  std::uint64_t cleared = 0;
  std::int32_t first_delay = 0;
  std::array<std::uint32_t, 2> cleared_words{};
  std::array<std::uint32_t, 2> deck_pair{0, 1};
  std::uint16_t deck_word = 6;
  MineDeck chance_deck{};
  std::array<std::uint32_t, 2> weapons_pair{0, 1};
  std::uint16_t weapons_word = 2;
  ForcedWeaponBag forced_weapons{};
  std::uint16_t final_word = 1;
  friend bool operator==(const ForcedObjectRecord&, const ForcedObjectRecord&) = default;
};

// The record from the option tables, the selection mode, the current `play` value (read, not
// advanced) and the crate percentage (0 to 150; above it the chance deck stays empty).
[[nodiscard]] ForcedObjectRecord build_forced_object_record(const WeaponOptionTables& tables,
                                                            std::uint32_t mode, std::uint32_t play_value,
                                                            std::uint32_t percentage) noexcept;

// A team's crate record: a presence byte and 48 bytes.
struct TeamCrateRecord {
  std::uint8_t present = 0;
  std::array<std::uint8_t, kTeamCrateBytes> bytes{};
  friend bool operator==(const TeamCrateRecord&, const TeamCrateRecord&) = default;
};

// One value of the crate settings, under its 32-bit key (weapon number in the key's second byte).
struct CrateOptionValue {
  std::uint32_t key = 0;
  std::int32_t value = 0;
};

// The keys of the three option tables for weapon `w`.
[[nodiscard]] constexpr std::uint32_t first_option_key(std::uint8_t w) noexcept {
  return (std::uint32_t{w} << 8) | 0x02u;
}
[[nodiscard]] constexpr std::uint32_t second_option_key(std::uint8_t w) noexcept {
  return (std::uint32_t{w} << 8) | 0x03u;
}
[[nodiscard]] constexpr std::uint32_t third_option_key(std::uint8_t w) noexcept {
  return 0x004C0000u | (std::uint32_t{w} << 8);
}

// The crate settings as the match resources hand them over.
struct CrateSettings {
  bool available = true;
  std::optional<std::string> error{};  // an error of the settings' own
  std::span<const CrateOptionValue> options{};
  std::uint32_t word = 0;  // the top byte is the crate percentage
  std::array<std::optional<std::array<std::uint8_t, kTeamCrateBytes>>, kCrateTeams> team_records{};
};

// One initial mine to place: x and y in 16.16, the fuse in milliseconds.
struct MinePlacement {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t fuse_ms = 0;
  bool dud = false;
  friend bool operator==(const MinePlacement&, const MinePlacement&) = default;
};

// The world-object list of the match (created with its records all vacant) and its appearance-order
// counter: where the preparation places the initial mines.
class WorldObjectPlacement {
 public:
  virtual ~WorldObjectPlacement() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> place_world_object(
      const MinePlacement& mine) = 0;
};

// What the preparation hands on. The world-object list itself stays with the placement.
struct WorldObjectSetup {
  WeaponOptionTables tables{};
  ForcedObjectRecord forced{};
  std::array<TeamCrateRecord, kCrateTeams> team_records{};
  std::uint32_t mines_placed = 0;
  friend bool operator==(const WorldObjectSetup&, const WorldObjectSetup&) = default;
};

inline constexpr std::string_view kCrateSettingsUnavailableText = "The crate settings are unavailable.";
inline constexpr std::string_view kOptionProjectionUnavailableText =
    "The world-object option projection is unavailable.";

// The option tables looked up in the settings' key table (first match; missing values take their
// defaults).
[[nodiscard]] WeaponOptionTables build_weapon_option_tables(
    std::span<const CrateOptionValue> options) noexcept;

// Builds the setup and places the initial mines of the mine settings word (byte 0 count; byte 1 the
// fuse: bit 7 random, else whole seconds in bits 0 to 6; byte 2 non-zero: duds) on points drawn from
// the pool with the `setup` word. On success the pool and `random` are left as the draws left them;
// a failure changes neither (the placement's list is the preparation's and is dropped with it).
[[nodiscard]] std::expected<WorldObjectSetup, base::TextError> prepare_world_objects(
    const CrateSettings& settings, std::uint32_t mode, SpawnPointPool& pool, EngineRandomSet& random,
    std::uint32_t mine_settings, WorldObjectPlacement& placement);

// The preparation's wrapper: fails with kOptionProjectionUnavailableText when the settings are
// absent (the option projection does not exist).
[[nodiscard]] std::expected<WorldObjectSetup, base::TextError> prepare_world_objects_checked(
    const CrateSettings* settings, std::uint32_t mode, SpawnPointPool& pool, EngineRandomSet& random,
    std::uint32_t mine_settings, WorldObjectPlacement& placement);

}  // namespace zk::sim
