// The competition credit of a hotseat series. Before the first match the library teams that play are
// captured with a copy of the library and a competition identity; once the series has a winner the
// observed kills and deaths are added to those teams, and the library is stamped with the digest of
// the credit and a competition identity one past the credit's. A library carrying that stamp has been
// credited already, and a library that differs from the captured copy is refused, so no team is ever
// credited twice or into a library the series did not start from.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/team_library/team_library.h"

namespace zk::series_credit {

inline constexpr std::size_t kMinCreditTeams = 2;
inline constexpr std::size_t kMaxCreditTeams = 6;
inline constexpr std::string_view kCreditRecordTag = "zk-ordinary-series-credit-v1";

inline constexpr std::string_view kInvalidRosterText =
    "The competition identity or selected library roster is invalid.";
inline constexpr std::string_view kChooseTeamText = "Choose a team first.";
inline constexpr std::string_view kRepeatedIdentityText =
    "Competition teams must have distinct app and saved library identities.";
inline constexpr std::string_view kRosterMismatchText =
    "The decided competition does not match its captured library roster.";
inline constexpr std::string_view kNoObservationText = "A saved competition team has no observed statistics.";
inline constexpr std::string_view kRepeatedObservationText = "Repeated competition statistics team.";
inline constexpr std::string_view kLibraryChangedText =
    "The saved team library changed after this series began. Existing teams and statistics are retained.";

// One team of the series: its identity in the match setup and its identity in the library.
struct CreditPair {
  app::TeamId app_team;
  team_library::LibraryTeamId library_team = 0;
  friend bool operator==(const CreditPair&, const CreditPair&) = default;
};

struct SeriesCredit {
  team_library::TeamLibrary library;
  std::vector<CreditPair> roster;
  std::uint64_t competition_id = 0;
  friend bool operator==(const SeriesCredit&, const SeriesCredit&) = default;
};

struct TeamObservation {
  app::TeamId app_team;
  std::int32_t kills = 0;
  std::int32_t killed = 0;
  friend bool operator==(const TeamObservation&, const TeamObservation&) = default;
};

// A series with a winner, as its save credits it.
struct DecidedCompetition {
  app::TeamId winner;
  std::vector<TeamObservation> observations;
  friend bool operator==(const DecidedCompetition&, const DecidedCompetition&) = default;
};

struct AppliedCredit {
  team_library::TeamLibrary library;
  // The library held this credit already and is given back unchanged.
  bool already_applied = false;
  friend bool operator==(const AppliedCredit&, const AppliedCredit&) = default;
};

// Whether two libraries are the same in their counters, digest and every team (identity and record).
[[nodiscard]] bool same_library(const team_library::TeamLibrary& a,
                                const team_library::TeamLibrary& b) noexcept;

// Pure.
[[nodiscard]] std::expected<SeriesCredit, std::string> capture_series_credit(
    const team_library::TeamLibrary& library, std::span<const CreditPair> roster,
    std::uint64_t competition_id);

// Pure: the credited library, or the current one with the flag when it holds the credit already.
[[nodiscard]] std::expected<AppliedCredit, std::string> apply_series_credit(
    const SeriesCredit& credit, const team_library::TeamLibrary& current, const DecidedCompetition& decided);

}  // namespace zk::series_credit
