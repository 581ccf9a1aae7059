// The start order of a match: the order in which the teams take their turns. Without a chosen first
// team the teams are shuffled with the earlier game's front-end generator, so that every peer of a
// match derives the same order from the same seed; the order is then applied to every per-team entry
// of the match configuration. Also the seeds a match starts from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zk::configuration {
struct MatchConfiguration;
struct SupportedMatchOptions;
}  // namespace zk::configuration

namespace zk::start_order {

inline constexpr std::size_t kMaxStartTeams = 6;
inline constexpr std::size_t kMinStartTeams = 2;
inline constexpr std::size_t kStartOrderRounds = 12;
inline constexpr std::uint32_t kFrontendMultiplier = 214013;
inline constexpr std::uint32_t kFrontendIncrement = 2531011;

inline constexpr std::string_view kStartingIndexText =
    "The retained starting-team index exceeds the registered roster.";

// "The frontend roster order is unavailable: {team count}".
[[nodiscard]] std::string roster_order_unavailable(std::size_t team_count);

// The front-end generator: state × 214013 + 2531011 (wrapping), value (state >> 16) & 0x7FFF.
struct FrontendRandom {
  std::uint32_t state = 0;
  [[nodiscard]] std::uint32_t next() noexcept {
    state = state * kFrontendMultiplier + kFrontendIncrement;
    return (state >> 16) & 0x7FFF;
  }
};

// The start order retained from an earlier match of the same series: when present, its seed and
// starting index replace the match's.
struct StartOrderOverride {
  std::uint32_t present = 0;  // bit 0
  std::uint32_t seed = 0;
  std::uint8_t starting_index = 0;  // a team index from 0 in the shuffled order

  [[nodiscard]] bool is_present() const noexcept { return (present & 1u) != 0; }
  friend bool operator==(const StartOrderOverride&, const StartOrderOverride&) = default;
};

// A shuffled order: position k holds the setup index of the team that plays k-th (entries from
// `team_count` on are unused and hold their own index), and the generator state after the last draw.
struct StartOrderShuffle {
  std::array<std::uint8_t, kMaxStartTeams> order{0, 1, 2, 3, 4, 5};
  std::size_t team_count = 0;
  std::uint32_t state = 0;
  friend bool operator==(const StartOrderShuffle&, const StartOrderShuffle&) = default;
};

// Twelve rounds of two draws (index = value mod n); each round swaps the two drawn positions when
// they differ. Refuses a team count outside 2 ..= 6.
[[nodiscard]] std::expected<StartOrderShuffle, std::string> shuffle_start_order(std::size_t team_count,
                                                                                std::uint32_t seed);

// The seed of a match: the setup's fixed seed when it has one, else the match seed.
[[nodiscard]] constexpr std::uint32_t effective_match_seed(std::optional<std::uint32_t> fixed_seed,
                                                           std::uint32_t match_seed) noexcept {
  return fixed_seed.value_or(match_seed);
}
// Where the seed came from: 2 when the setup has no fixed seed, else 0.
[[nodiscard]] constexpr std::uint8_t seed_origin(std::optional<std::uint32_t> fixed_seed) noexcept {
  return fixed_seed ? 0 : 2;
}

// The fixed seed a mission's setup must carry: (number − 1) × 14,627,238 − 123,456,789, wrapping,
// with number − 1 taken as a byte.
[[nodiscard]] constexpr std::uint32_t mission_seed(std::uint8_t mission_number) noexcept {
  const auto index = static_cast<std::uint8_t>(mission_number - 1);
  return std::uint32_t{index} * 14'627'238u - 123'456'789u;
}

// The text form of the setup options that the setup pages put in a setup's fingerprint, e.g.
// "SupportedMatchOptions { tumbets_per_team: [4, 4, 0, 0, 0, 0], first_team: 0, gravity_percent: 100,
// fuse_seconds: 3 }".
[[nodiscard]] std::string supported_match_options_text(const configuration::SupportedMatchOptions& options);

// Applies the start order to the configuration. Without an explicit first team the teams are
// shuffled from the override's seed when it is present (else from `effective_seed`) and the start
// order fields are written; with one the order is the identity and the configuration keeps its seed
// fields. Either way every per-team entry is put in the new order. A refusal changes nothing.
[[nodiscard]] std::expected<void, std::string> apply_start_order(configuration::MatchConfiguration& config,
                                                                 const StartOrderOverride& override_order,
                                                                 std::uint32_t effective_seed);

// Puts every per-team entry of the configuration in `order` (position k receives team order[k]'s
// entry): the team records, renumbered 1 ..= n, the roster counts and health, the initial inventory
// rows, the computer players' team entries and difficulty bytes, and the ammunition of every
// configured weapon; records the order as the constructor order. An index or a position above 5 is a
// broken invariant.
void permute_teams(configuration::MatchConfiguration& config, std::span<const std::uint8_t> order);

}  // namespace zk::start_order
