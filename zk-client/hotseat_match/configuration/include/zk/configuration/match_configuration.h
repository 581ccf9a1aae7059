// The match configuration: the complete, checked rule set of one match (teams, weapons, the option
// words the engine reads, computer players, roster sizes and health, initial inventories), and the
// weapon configuration the engine copies at construction. Built from the user's setup before the
// initial world is prepared; the engine keeps a copy and the state digest projects it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/weapons/configured_weapon.h"

namespace zk::configuration {

inline constexpr std::size_t kMaxTeams = weapons::kTeamPositions;
inline constexpr std::size_t kMaxMembers = 8;
inline constexpr std::size_t kWeaponSlots = weapons::kGameSlotCount;  // GAME weapon slots 0 ..= 48

// One selected team.
struct ConfigTeam {
  std::vector<std::uint8_t> name;  // raw Windows-1252 bytes
  std::array<std::vector<std::uint8_t>, kMaxMembers> tumbet_names{};
  std::vector<std::uint8_t> speech_bank;
  std::uint64_t app_id = 0;         // the team entry's identity in the setup draft
  std::uint64_t selected_slot = 0;  // the team's slot in the team selection (0 ..= 5)
  std::uint8_t raw_team = 0;        // position in the setup order, from 1
  friend bool operator==(const ConfigTeam&, const ConfigTeam&) = default;
};

// The weapon profiles and the GAME descriptor words live with the weapon builders.
using weapons::ConfiguredWeapon;
using weapons::GameWeaponDescriptor;
using weapons::NuclearRule;

struct CpuWeaponDescriptor {
  std::uint8_t physical = 0;  // the GAME slot
  std::array<std::int32_t, 20> cell{};
  friend bool operator==(const CpuWeaponDescriptor&, const CpuWeaponDescriptor&) = default;
};

struct CpuTeamEntry {
  std::uint8_t is_computer = 0;
  std::uint8_t skill = 0;  // 1 ..= 100; 0 for a human team
  friend bool operator==(const CpuTeamEntry&, const CpuTeamEntry&) = default;
};

// Present only when at least one team is a computer team.
struct CpuSettings {
  std::vector<CpuWeaponDescriptor> descriptor;  // exactly 23
  std::array<CpuTeamEntry, kMaxTeams> teams{};
  std::array<std::uint8_t, kMaxTeams> raw_difficulty{};
  friend bool operator==(const CpuSettings&, const CpuSettings&) = default;
};

// The computer players' settings of a configuration: shared and immutable once built, so that the
// copies a preparation keeps cost nothing, and compared by value, so that two configurations built from
// equal setups are equal.
class SharedCpuSettings : public std::shared_ptr<const CpuSettings> {
 public:
  using std::shared_ptr<const CpuSettings>::shared_ptr;
  SharedCpuSettings(std::shared_ptr<const CpuSettings> settings) noexcept  // NOLINT(google-explicit-constructor)
      : std::shared_ptr<const CpuSettings>(std::move(settings)) {}

  friend bool operator==(const SharedCpuSettings& a, std::nullptr_t) noexcept { return a.get() == nullptr; }
  friend bool operator==(const SharedCpuSettings& a, const SharedCpuSettings& b) noexcept {
    return a.get() == b.get() || (a.get() != nullptr && b.get() != nullptr && *a == *b);
  }
};

struct RosterTeam {
  std::array<std::uint16_t, kMaxMembers> health{};
  std::uint8_t count = 0;
  friend bool operator==(const RosterTeam&, const RosterTeam&) = default;
};

struct MatchConfiguration {
  std::vector<ConfigTeam> teams;
  std::vector<ConfiguredWeapon> weapons;
  std::optional<std::uint32_t> frontend_seed;
  std::optional<std::uint32_t> frontend_state;
  std::array<std::uint8_t, kMaxTeams> start_order_constructor{};
  std::uint8_t explicit_first_team = 0;
  std::uint8_t starting_index = 0;
  SharedCpuSettings cpu;  // absent when every team is human
  std::uint16_t turn_seconds = 0;
  std::uint8_t retreat_seconds = 0;
  std::uint8_t previous_team = 0;
  std::array<GameWeaponDescriptor, kWeaponSlots> descriptor{};
  std::array<std::uint32_t, kWeaponSlots> selection_words{};
  std::array<std::uint32_t, kWeaponSlots> action_limits{};
  std::array<std::uint32_t, kWeaponSlots> initial_delay{};
  std::int32_t gravity = 0;  // 16.16
  NuclearRule nuclear{};
  std::optional<std::uint8_t> scene_detail = 5;
  std::array<RosterTeam, kMaxTeams> roster{};
  std::array<std::array<std::uint8_t, kWeaponSlots>, kMaxTeams> initial_inventory{};
  std::uint16_t round_seconds = 0;
  std::uint16_t girder_restrict_word = 4000;
  bool reduce_energy = false;
  bool turn_off_user_select = false;
  bool hide_time = false;
  bool force_borders = false;
  bool dud_mines = false;
  bool secret_weapons = false;
  std::uint8_t match_menu_scope = 0;
  std::uint8_t wind_percent = 0;
  std::uint8_t friction = 0;
  std::uint8_t fall_damage = 0;
  std::uint8_t water_rise_pixels = 0;
  std::uint8_t tumbet_selection_mode = 0;
  std::uint8_t pre_action_pause_seconds = 0;
  std::uint8_t initial_retreat_seconds = 0;
  std::uint8_t initial_fuse = 3;
  std::vector<std::uint8_t> option_scheme_bytes;
  std::vector<std::uint8_t> weapon_scheme_bytes;
  std::vector<std::uint8_t> landscape_archive_path;
  std::vector<std::uint8_t> sprite_archive_path;
  std::optional<std::array<std::uint8_t, 32>> landscape_digest;
  friend bool operator==(const MatchConfiguration&, const MatchConfiguration&) = default;
};

// One (kind, weapon id) pair of the engine's configuration words.
struct KindWeaponPair {
  std::uint32_t kind = 0;
  std::uint32_t weapon = 0;
  friend bool operator==(const KindWeaponPair&, const KindWeaponPair&) = default;
};

// The configuration words the engine copies at construction from the prepared initial world: eight
// leading bytes, the GAME descriptor words of the 49 slots, the two lists of (kind, weapon) pairs that
// the local requests and cheat words read, the selector word and flag byte that cheat words write,
// and the six initial inventory rows.
struct EngineConfigurationWords {
  std::array<std::uint8_t, 8> lead{};
  std::array<GameWeaponDescriptor, kWeaponSlots> descriptor{};
  std::array<KindWeaponPair, 16> first_pairs{};
  std::uint32_t first_count = 0;
  std::array<KindWeaponPair, 16> second_pairs{};
  std::uint32_t second_count = 0;
  std::uint64_t selector = 0;
  std::uint8_t flag = 0;
  std::array<std::array<std::uint8_t, kWeaponSlots>, kMaxTeams> initial_inventory{};
  friend bool operator==(const EngineConfigurationWords&, const EngineConfigurationWords&) = default;
};

// The tumbets per team of a local match with `team_count` teams: each of the first team_count entries
// 1 ..= the per-team maximum (8 for 2 teams, 6 for 3, 4 for 4, 3 for 5 and 6), the rest 0, at most 18
// in all. Refused with the sentence the setup pages show.
[[nodiscard]] std::expected<void, std::string> validate_team_sizes(
    std::span<const std::uint8_t, kMaxTeams> sizes, std::size_t team_count);

// The computer players' settings of the six team positions' difficulty bytes (the negated control
// byte of each team record, read as a signed byte; 0 for a human team or an empty position): absent
// when every byte is 0, refused when one is positive; otherwise a negative byte v gives skill
// min(-v, 100), and the 23 weapon descriptors take the scheme's settings over their defaults.
[[nodiscard]] std::expected<std::optional<CpuSettings>, std::string> build_cpu_settings(
    std::span<const std::uint8_t, kMaxTeams> difficulty, const weapons::GameWords& words);

// Checks the built-in slot-to-word map and the weapon scheme's word table against the settings the
// match reads. With consistent tables it never refuses; it runs on every configuration build.
[[nodiscard]] std::expected<void, std::string> check_weapon_scheme_consumers(const weapons::GameWords& words);

// Whether two initial inventory tables (6 × 49 counts) are equal.
[[nodiscard]] bool initial_inventory_eq(const weapons::InitialInventory& a, const weapons::InitialInventory& b);

}  // namespace zk::configuration
