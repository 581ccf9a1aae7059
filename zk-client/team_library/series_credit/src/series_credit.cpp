// Capturing and applying a series credit. The credit record that the digest covers names the
// competition, the winner and every pair with its observation in roster order, so the same series
// gives the same digest and any other gives another.
#include "zk/series_credit/series_credit.h"

#include <algorithm>
#include <limits>

#include "zk/base/bytes.h"
#include "zk/base/sha256.h"

namespace zk::series_credit {
namespace {

using team_library::LibraryTeam;
using team_library::TeamLibrary;

// A team's word at this offset gates its crediting: at zero the seven statistics stay as stored,
// though its observation still enters the digest.
constexpr std::size_t kCreditFlagOffset = team_library::kTeamActivityOffset;

// Low byte first and always eight bytes, whatever the host's byte order. Both choices are part of
// the digest: with another width or order, a library stamped earlier would no longer be recognised
// as credited.
void append_u64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  for (std::size_t i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void append_i32(std::vector<std::uint8_t>& out, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

std::int32_t word(const team_library::TeamRecord& record, std::size_t offset) {
  return base::read_i32_le(record, offset);
}

// Writes the two's complement bits low byte first, the layout `word` reads back: -2 becomes fe ff
// ff ff.
void set_word(team_library::TeamRecord& record, std::size_t offset, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) record[offset + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Signed 32-bit arithmetic that wraps.
std::int32_t wrap(std::int64_t value) {
  // Callers add in 64 bits, so the sum itself cannot overflow, and only the low 32 bits are kept:
  // 2147483647 + 3 = 2147483650 becomes -2147483646.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

bool same_library(const TeamLibrary& a, const TeamLibrary& b) noexcept {
  return a.next_team_id == b.next_team_id && a.next_competition_id == b.next_competition_id &&
         a.credit_digest == b.credit_digest && a.teams == b.teams;
}

std::expected<SeriesCredit, std::string> capture_series_credit(const TeamLibrary& library,
                                                               std::span<const CreditPair> roster,
                                                               std::uint64_t competition_id) {
  // Any identity from the library's next one upward will do, so 9 is accepted by a library that
  // stands at 5. The largest value is refused because applying the credit stores the identity plus
  // one, which would wrap to 0.
  if (competition_id < library.next_competition_id ||
      competition_id == std::numeric_limits<std::uint64_t>::max() || roster.size() < kMinCreditTeams ||
      roster.size() > kMaxCreditTeams)
    return std::unexpected(std::string(kInvalidRosterText));
  // Each pair is checked against the library first and then against the pairs before it, so an
  // unknown library team is reported ahead of a repeated identity.
  for (std::size_t i = 0; i < roster.size(); ++i) {
    if (team_library::find_library_team(library, roster[i].library_team) == nullptr)
      return std::unexpected(std::string(kChooseTeamText));
    for (std::size_t j = 0; j < i; ++j) {
      if (roster[j].app_team == roster[i].app_team || roster[j].library_team == roster[i].library_team)
        return std::unexpected(std::string(kRepeatedIdentityText));
    }
  }
  // The whole library is copied, not just the roster's teams, because applying compares all of it
  // with the library of that moment.
  return SeriesCredit{library, {roster.begin(), roster.end()}, competition_id};
}

std::expected<AppliedCredit, std::string> apply_series_credit(const SeriesCredit& credit,
                                                              const TeamLibrary& current,
                                                              const DecidedCompetition& decided) {
  const bool winner_listed = std::ranges::any_of(
      credit.roster, [&decided](const CreditPair& pair) { return pair.app_team == decided.winner; });
  // Equal counts matter beyond this test: when every pair then finds exactly one observation, none
  // can be left over for a team outside the roster.
  if (decided.observations.size() != credit.roster.size() || !winner_listed)
    return std::unexpected(std::string(kRosterMismatchText));

  // Each pair's observation, in roster order.
  std::vector<const TeamObservation*> observed;
  // Holds pointers into `decided.observations`, with `observed[i]` belonging to
  // `credit.roster[i]`; the crediting loop relies on that pairing.
  observed.reserve(credit.roster.size());
  // The bytes to digest are the 28-byte tag, two 8-byte identities and 24 bytes for each pair, so
  // 92 bytes for two teams. Order and widths must stay fixed.
  std::vector<std::uint8_t> record(kCreditRecordTag.begin(), kCreditRecordTag.end());
  append_u64(record, credit.competition_id);
  append_u64(record, decided.winner.value);
  for (const CreditPair& pair : credit.roster) {
    const TeamObservation* found = nullptr;
    for (const TeamObservation& observation : decided.observations) {
      // Matching goes by app team, so the order of the observations affects neither the digest nor
      // the credit.
      if (observation.app_team != pair.app_team) continue;
      if (found != nullptr) return std::unexpected(std::string(kRepeatedObservationText));
      found = &observation;
    }
    if (found == nullptr) return std::unexpected(std::string(kNoObservationText));
    observed.push_back(found);
    append_u64(record, pair.app_team.value);
    append_u64(record, pair.library_team);
    append_i32(record, found->kills);
    append_i32(record, found->killed);
  }
  const base::Digest digest = base::sha256(record);

  // This test has to precede the comparison with the captured copy. A credited library differs
  // from that copy by its stamp, so in the other order a repeated save would be refused as changed
  // instead of being recognised.
  if (current.next_competition_id == credit.competition_id + 1 && current.credit_digest == digest)
    return AppliedCredit{current, true};
  if (!same_library(current, credit.library)) return std::unexpected(std::string(kLibraryChangedText));

  TeamLibrary credited = current;
  for (std::size_t i = 0; i < credit.roster.size(); ++i) {
    const CreditPair& pair = credit.roster[i];
    const auto team = std::ranges::find_if(
        credited.teams, [&pair](const LibraryTeam& t) { return t.id == pair.library_team; });
    // A skipped team does not stop the others, and the library is stamped below all the same.
    if (team == credited.teams.end() || word(team->record, kCreditFlagOffset) == 0) continue;
    team_library::TeamRecord& r = team->record;
    const bool won = pair.app_team == decided.winner;
    const std::int32_t lost = wrap(std::int64_t{word(r, team_library::kTeamLostOffset)} + (won ? 0 : 1));
    const std::int32_t wins = wrap(std::int64_t{word(r, team_library::kTeamWonOffset)} + (won ? 1 : 0));
    const std::int32_t kills =
        wrap(std::int64_t{word(r, team_library::kTeamKillsOffset)} + observed[i]->kills);
    const std::int32_t killed =
        wrap(std::int64_t{word(r, team_library::kTeamKilledOffset)} + observed[i]->killed);
    const std::int32_t played = wrap(std::int64_t{word(r, team_library::kTeamPlayedOffset)} + 1);
    // Points come from the updated totals, not from this series alone, and replace the stored
    // word. From zero, a winner with 3 kills and 1 killed gets 5*3 + 15*1 - 10*0 - 3*1 = 27. The
    // sum is formed in 64 bits and wrapped once at the end.
    const std::int32_t points = wrap(5 * std::int64_t{kills} + 15 * std::int64_t{wins} -
                                     10 * std::int64_t{lost} - 3 * std::int64_t{killed});
    set_word(r, team_library::kTeamLostOffset, lost);
    set_word(r, team_library::kTeamWonOffset, wins);
    set_word(r, team_library::kTeamKillsOffset, kills);
    set_word(r, team_library::kTeamKilledOffset, killed);
    set_word(r, team_library::kTeamDifferenceOffset, wrap(std::int64_t{kills} - killed));
    set_word(r, team_library::kTeamPlayedOffset, played);
    set_word(r, team_library::kTeamPointsOffset, points);
  }
  // Identity and digest together form the stamp that the early return above looks for. Competition
  // 9 leaves 10 here, even when the library stood at 5.
  credited.next_competition_id = credit.competition_id + 1;
  credited.credit_digest = digest;
  return AppliedCredit{std::move(credited), false};
}

}  // namespace zk::series_credit
