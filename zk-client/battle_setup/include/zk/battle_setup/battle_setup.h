// The last local battle setup and the codec of its text record: the chosen teams, the option and
// weapon schemes, the terrain, the tumbets per team and the number of wins. The reader is canonical
// by construction: it parses the text, writes the parsed value again and accepts the file only when
// the two texts agree byte for byte. Every refusal is one fixed sentence.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/terrain_code.h"

namespace zk::battle_setup {

using TeamId = std::uint64_t;

inline constexpr std::size_t kBattleSetupByteLimit = 32'768;
inline constexpr std::size_t kMaxSetupTeams = 6;
inline constexpr std::uint8_t kMaxTumbetsPerTeam = 8;
inline constexpr std::uint8_t kMinWins = 1;
inline constexpr std::uint8_t kMaxWins = 9;
inline constexpr std::size_t kMaxSchemeBytes = 8'192;
inline constexpr std::size_t kMaxSetupFileNameBytes = 255;
inline constexpr std::uint8_t kMaxTopBorder = 2;

inline constexpr std::string_view kSetupTooLarge = "Battle setup exceeds its size limit.";
inline constexpr std::string_view kSetupNotUtf8 = "Battle setup is not UTF-8.";
inline constexpr std::string_view kSetupBadLayout = "Battle setup has an invalid version or record layout.";
inline constexpr std::string_view kSetupNoncanonical = "Battle setup has a noncanonical record layout.";
inline constexpr std::string_view kSetupBadTeamChoice = "Battle setup holds an invalid team choice.";
inline constexpr std::string_view kSetupBadTeam = "Battle setup holds an invalid team.";
inline constexpr std::string_view kSetupBadTumbets = "Battle setup holds an invalid tumbet count.";
inline constexpr std::string_view kSetupBadWins = "Battle setup holds an invalid win count.";
inline constexpr std::string_view kSetupBadScheme = "Battle setup holds an invalid scheme.";
inline constexpr std::string_view kSetupBadFileName = "Battle setup holds an invalid file name.";
inline constexpr std::string_view kSetupBadLandscape = "Battle setup holds an invalid landscape.";

// A scheme file's bytes and, when known, the relative game-data path they came from.
struct SetupScheme {
  std::vector<std::uint8_t> bytes;  // 1 to 8,192
  std::optional<std::string> file_name{};
  friend bool operator==(const SetupScheme&, const SetupScheme&) = default;
};

// The terrain request's `top_border` word carries the object code and its `drawing_mode` the flag of
// a landscape that was not generated; such a landscape cannot be stored.
struct BattleSetup {
  std::vector<TeamId> teams{};  // 0 to 6, none of them 0, in the order they were chosen
  std::optional<SetupScheme> options{};
  std::optional<SetupScheme> weapons{};
  std::optional<terrain::TerrainRequest> terrain{};
  std::optional<std::uint8_t> top_border{};                     // 0 to 2; only together with a terrain
  std::array<std::uint8_t, kMaxSetupTeams> tumbets_per_team{};  // 0 to 8 each, by team position
  std::uint8_t wins = 1;                                        // 1 to 9
  friend bool operator==(const BattleSetup&, const BattleSetup&) = default;
};

// 1 to 255 bytes without line feed, carriage return or comma, passing the game-data path check; the
// name itself is stored unchanged.
[[nodiscard]] std::expected<void, base::TextError> validate_setup_file_name(std::string_view name);
// "-" for none, else the decimal value.
[[nodiscard]] std::string format_optional_count(std::optional<std::uint8_t> value);

[[nodiscard]] std::expected<std::string, base::TextError> encode_battle_setup(const BattleSetup& setup);
[[nodiscard]] std::expected<BattleSetup, base::TextError> decode_battle_setup(
    std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<BattleSetup, base::TextError> decode_battle_setup(std::string_view text);

}  // namespace zk::battle_setup
