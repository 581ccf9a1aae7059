// The user's team library as a value and its file "teams-v1.zklib": the teams in file order, each an
// earlier-game 412-byte team record kept byte for byte under a 64-bit library identity, the identity
// counter for new teams and the state of the competition credit. The decoder takes the bytes of a
// whole file and refuses any defect with one sentence; the encoder writes the current layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/team_record.h"

namespace zk::team_library {

// The identity of a team in the user's team library (never a team's place in a match).
using LibraryTeamId = std::uint64_t;
using TeamRecord = std::array<std::uint8_t, formats::kTeamRecordBytes>;
using CreditDigest = std::array<std::uint8_t, 32>;

inline constexpr std::size_t kMaxLibraryTeams = 100;
inline constexpr std::string_view kTeamLibraryFileName = "teams-v1.zklib";
inline constexpr std::uint32_t kTeamLibraryVersion = 2;
inline constexpr std::size_t kTeamLibraryEntryBytes = 8 + formats::kTeamRecordBytes;
inline constexpr std::size_t kTeamLibraryHeaderBytes = 64;
inline constexpr std::size_t kTeamLibraryChecksumBytes = 32;
// The largest file: 100 teams in the current layout.
inline constexpr std::size_t kTeamLibraryFileBytes =
    kTeamLibraryHeaderBytes + kMaxLibraryTeams * kTeamLibraryEntryBytes + kTeamLibraryChecksumBytes;
// The smallest file: an empty library in the first layout.
inline constexpr std::size_t kTeamLibraryMinimumBytes = 56;

// Record words the team library reads and writes.
inline constexpr std::size_t kTeamLostOffset = 360;
inline constexpr std::size_t kTeamWonOffset = 364;
inline constexpr std::size_t kTeamDrawnOffset = 368;
inline constexpr std::size_t kTeamKillsOffset = 376;
inline constexpr std::size_t kTeamKilledOffset = 380;
inline constexpr std::size_t kTeamControllerOffset = formats::kTeamControlOffset;
inline constexpr std::size_t kTeamActivityOffset = 392;
inline constexpr std::size_t kTeamLegacyIndexOffset = 396;
inline constexpr std::size_t kTeamDifferenceOffset = 400;
inline constexpr std::size_t kTeamPlayedOffset = 404;
inline constexpr std::size_t kTeamPointsOffset = 408;

// The ending of every sentence that reports a refused or lost read, save or request of the team
// library that left the teams as they were.
inline constexpr std::string_view kExistingTeamsRetained = " Existing teams retained.";
inline constexpr std::string_view kInvalidTeamLibrary =
    "Invalid or oversized native team library. Existing teams retained.";
inline constexpr std::string_view kUnsupportedTeamLibraryVersion =
    "Unsupported team library version. Existing teams retained.";
inline constexpr std::string_view kTruncatedTeamLibrary = "Truncated or extended team library.";
inline constexpr std::string_view kTeamLibraryChecksumFailed =
    "Team library checksum failed. Existing teams retained.";
inline constexpr std::string_view kInvalidNextTeamIdentity = "Invalid next team identity.";
inline constexpr std::string_view kInvalidCompetitionSequence = "Invalid competition identity sequence.";
inline constexpr std::string_view kInvalidTeamIdentity = "Invalid or repeated native team identity.";
inline constexpr std::string_view kLibraryFull = "The team library holds at most 100 teams.";
inline constexpr std::string_view kIdentityExhausted = "Team identity space is exhausted.";

// One team of the library: its identity (at least 1, below the library's `next_team_id`, unique)
// and its record, unchanged.
struct LibraryTeam {
  LibraryTeamId id = 0;
  TeamRecord record{};
  friend bool operator==(const LibraryTeam&, const LibraryTeam&) = default;
};

// A new library has no teams, both counters at 1 and an all-zero credit digest. Identities are never
// given twice: removing a team does not lower `next_team_id`.
struct TeamLibrary {
  std::vector<LibraryTeam> teams;
  LibraryTeamId next_team_id = 1;
  // The lowest competition identity a new series credit may take.
  std::uint64_t next_competition_id = 1;
  // The digest of the last series credit applied to the library.
  CreditDigest credit_digest{};
  friend bool operator==(const TeamLibrary&, const TeamLibrary&) = default;
};

// The whole file's bytes, of any length; the first defect gives its sentence.
[[nodiscard]] std::expected<TeamLibrary, std::string> decode_team_library(base::Bytes bytes);
// The current layout, checksum included. The team count is not checked here: the library is kept at
// 100 teams by the operations that add teams, and the save refuses bytes above the file's limit.
[[nodiscard]] std::vector<std::uint8_t> encode_team_library(const TeamLibrary& library);

// Appends the record under a fresh identity and gives it; a full library or an exhausted identity
// space refuses and leaves the library unchanged.
[[nodiscard]] std::expected<LibraryTeamId, std::string> append_library_team(TeamLibrary& library,
                                                                            const TeamRecord& record);

// The library's team records one after another in the library's order: n teams give n × 412 bytes.
[[nodiscard]] std::vector<std::uint8_t> concatenate_team_records(const TeamLibrary& library);

// The team with the identity, or none.
[[nodiscard]] const LibraryTeam* find_library_team(const TeamLibrary& library, LibraryTeamId id) noexcept;

// The name bytes of a record (from byte 2 up to the first NUL, at most 66).
[[nodiscard]] base::Bytes team_name_bytes(const TeamRecord& record) noexcept;
// The controller word: 0 a human team, 1 to 100 a computer team of that difficulty.
[[nodiscard]] std::int32_t team_controller(const TeamRecord& record) noexcept;
// A signed 32-bit word of the record (the statistics words above).
[[nodiscard]] std::int32_t team_statistic(const TeamRecord& record, std::size_t offset) noexcept;

}  // namespace zk::team_library
