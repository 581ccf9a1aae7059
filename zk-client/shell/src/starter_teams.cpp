// The starter and demonstration teams, built in a team library by its own operations.
#include "zk/shell/starter_teams.h"

#include <fmt/format.h>

#include <array>

#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/team_starters/starter_teams.h"

namespace zk::shell {
namespace {

// Fills a caller's team library with ready-made teams and hands back the bytes of their records.
// The demonstration path makes two teams one at a time: each is added, decoded, edited, stored and
// then copied out of the library. The starter path imports a finished block of records in one
// call. Errors come back as text, and a failure on the second demonstration team does not take the
// first one back out.
constexpr std::uint16_t kStFirstTeamName = 178;
// Each team owns five consecutive text ids, its name and then its named tumbets: 178 with 179 to
// 182, and 183 with 184 to 187.
constexpr std::uint16_t kStSecondTeamName = 183;
// The table names the first four tumbets of each team; the others are always numbered.
constexpr std::size_t kStNamedMembers = 4;
constexpr std::int32_t kStDemonstrationSkill = 100;

// Team fields are escaped legacy text: a backslash of the table's text stays a backslash.
std::string escaped_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    out.push_back(c);
    // Adds the second of the pair, so a\b grows from three characters to four.
    if (c == '\\') out.push_back('\\');
  }
  return out;
}

void append_record(std::vector<std::uint8_t>& records, const team_library::TeamLibraryDocument& library,
                   std::uint64_t team_id) {
  // Looked up by identity at the moment of copying; the identity must already be in the library.
  const team_library::LibraryTeam* team = team_library::find_library_team(library.current, team_id);
  records.insert(records.end(), team->record.begin(), team->record.end());
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> build_demonstration_teams(
    team_library::TeamLibraryDocument& library, const FrontendStringLookup& strings) {
  // The fallback serves both an unset lookup and an id without text; only looked-up text is
  // escaped.
  const auto text = [&strings](std::uint16_t id, std::string fallback) {
    std::optional<std::string> found = strings ? strings(id) : std::nullopt;
    return found ? escaped_field(*found) : std::move(fallback);
  };
  std::vector<std::uint8_t> records;
  records.reserve(2 * formats::kTeamRecordBytes);
  for (std::size_t t = 0; t < 2; ++t) {
    auto id = team_library::upsert_team(library);
    if (!id) return std::unexpected(std::move(id).error());
    const team_library::LibraryTeam* added = team_library::find_library_team(library.current, *id);
    if (added == nullptr) return std::unexpected(std::string(team_library::kChooseTeamFirst));
    team_library::TeamFields team = team_library::decode_team_fields(added->record);
    const std::uint16_t first = t == 0 ? kStFirstTeamName : kStSecondTeamName;
    team.name = text(first, fmt::format("Demo CPU {}", t + 1));
    for (std::size_t n = 0; n < team.member_names.size(); ++n) {
      std::string numbered = fmt::format("Tumbet {}", n + 1);
      team.member_names[n] = n < kStNamedMembers
                                 ? text(static_cast<std::uint16_t>(first + 1 + n), std::move(numbered))
                                 : std::move(numbered);
    }
    team.speech_bank = "Default";
    team.controller = kStDemonstrationSkill;
    // Has to precede the append, which copies the library's record and not these local fields.
    if (auto stored = team_library::validate_team_fields(library, *id, team); !stored)
      return std::unexpected(std::move(stored).error());
    append_record(records, library, *id);
  }
  return records;
}

std::expected<std::vector<std::uint8_t>, std::string> build_starter_teams(
    team_library::TeamLibraryDocument& library) {
  // The records are the starter library's own, added under the library's next identities.
  std::vector<std::uint8_t> records = team_starters::starter_team_records();
  if (auto ids = team_library::import_team_records(library, base::Bytes(records)); !ids)
    return std::unexpected(std::move(ids).error());
  return records;
}

}  // namespace zk::shell
