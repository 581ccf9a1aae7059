// The teams of a network match: the host's own selected teams and the teams its members offered,
// merged into one team pool inside the host's Setup. Members' records are outside input: each is
// checked for its size and its name before it is taken, and a refused record ends the merge with the
// host's Setup unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/net/session_error.h"
#include "zk/network_lobby/network_setup.h"

namespace zk::network_entered {

inline constexpr std::string_view kWrongTeamSizeText = "A team record has the wrong size.";
inline constexpr std::string_view kNamelessTeamText = "An offered team has no name.";
inline constexpr std::size_t kMinMergedTeams = 2;
inline constexpr std::size_t kMaxMergedTeams = 6;

// The teams one member offered, in the order it sent them.
struct MemberOffer {
  net::PeerId member{};
  std::vector<std::vector<std::uint8_t>> teams;
};

// Who brought the team at one position of the merged Setup.
struct TeamOwner {
  enum class Kind : std::uint32_t { Host = 0, Member = 1 };
  Kind kind = Kind::Host;
  net::PeerId member{};  // a member's team only
  friend bool operator==(const TeamOwner&, const TeamOwner&) = default;
};

struct MergedTeams {
  network_lobby::NetworkSetup setup;
  std::vector<TeamOwner> owners;  // in team-position order
  std::size_t team_count = 0;
};

// The most tumbets a team fields once `teams` teams are merged: 8 for two or fewer, then 6, 4, 3, 3.
[[nodiscard]] std::uint8_t merged_tumbet_limit(std::size_t teams) noexcept;

// A whole 412-byte record with a name of 1 to 65 bytes terminated within bytes 2 to 67.
[[nodiscard]] std::expected<void, std::string> check_offered_team(std::span<const std::uint8_t> record);

// The host's teams first, then the members' offers in order while fewer than the wanted count (kept
// within 2 to 6) are taken. Without a member team the Setup comes back unchanged.
[[nodiscard]] std::expected<MergedTeams, std::string> merge_entered_teams(
    const network_lobby::NetworkSetup& setup, std::span<const MemberOffer> offers, std::size_t wanted);

}  // namespace zk::network_entered
