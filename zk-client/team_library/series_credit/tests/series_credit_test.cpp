/*
 * Exercises capture and apply on a small in-memory library of two teams. Most tests build that
 * library, capture a credit for competition 5, apply a fixed result in which the first team wins,
 * and read the statistic words back from the returned copy. The rest feed in one bad input at a
 * time and compare the refusal with its exact text. Both calls are pure, so a test can apply the
 * same captured credit repeatedly, to the same library or to an altered one.
 */
#include "zk/series_credit/series_credit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/testkit/team_writer.h"

namespace zk::series_credit {
namespace {

using team_library::LibraryTeam;
using team_library::TeamLibrary;
using team_library::TeamRecord;

// Builds the record through the test writer, then overwrites the activity word low byte first, so
// that a flag of 0 yields a team whose statistics are not credited.
TeamRecord record_named(const std::string& name, std::int32_t credit_flag = 1) {
  testkit::TeamRecordContent content;
  content.name = name;
  for (std::size_t i = 0; i < content.tumbets.size(); ++i) content.tumbets[i] = "T" + std::to_string(i + 1);
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  TeamRecord record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  for (std::size_t i = 0; i < 4; ++i)
    record[team_library::kTeamActivityOffset + i] =
        static_cast<std::uint8_t>(static_cast<std::uint32_t>(credit_flag) >> (8 * i));
  return record;
}

// The competition counter of 5 is the lowest identity a capture accepts here, which is why the
// tests use 5 and the refusal case uses 4.
TeamLibrary two_teams(std::int32_t second_flag = 1) {
  TeamLibrary library;
  library.teams = {{1, record_named("Reds")}, {2, record_named("Blues", second_flag)}};
  library.next_team_id = 3;
  library.next_competition_id = 5;
  return library;
}

// App identities 11 and 12 share no value with library identities 1 and 2, so code that confused
// the two would find no team.
const std::vector<CreditPair> kRoster = {{app::TeamId{11}, 1}, {app::TeamId{12}, 2}};

// The observations stand in the reverse of roster order on purpose: matching by position would
// give the Reds 1 kill and 3 killed instead of 3 and 1.
DecidedCompetition reds_win() {
  return {app::TeamId{11}, {{app::TeamId{12}, 1, 3}, {app::TeamId{11}, 3, 1}}};
}

std::int32_t stat(const TeamLibrary& library, std::size_t team, std::size_t offset) {
  return base::read_i32_le(library.teams[team].record, offset);
}

TEST(SeriesCredit, WinnerAndLoserFromZero) {
  const TeamLibrary library = two_teams();
  const auto credit = capture_series_credit(library, kRoster, 5);
  ASSERT_TRUE(credit.has_value()) << credit.error();
  const auto applied = apply_series_credit(*credit, library, reds_win());
  ASSERT_TRUE(applied.has_value()) << applied.error();
  EXPECT_FALSE(applied->already_applied);
  const TeamLibrary& out = applied->library;
  using namespace team_library;
  struct Expect {
    std::size_t offset;
    std::int32_t winner, loser;
  };
  // The loser's points are 5*1 + 15*0 - 10*1 - 3*3 = -14, and its difference is 1 - 3 = -2.
  for (const Expect e :
       {Expect{kTeamPlayedOffset, 1, 1}, Expect{kTeamWonOffset, 1, 0}, Expect{kTeamLostOffset, 0, 1},
        Expect{kTeamKillsOffset, 3, 1}, Expect{kTeamKilledOffset, 1, 3}, Expect{kTeamDifferenceOffset, 2, -2},
        Expect{kTeamPointsOffset, 27, -14}}) {
    EXPECT_EQ(stat(out, 0, e.offset), e.winner) << e.offset;
    EXPECT_EQ(stat(out, 1, e.offset), e.loser) << e.offset;
  }
  EXPECT_EQ(out.next_competition_id, 6u);
  EXPECT_EQ(out.next_team_id, 3u);
  EXPECT_NE(out.credit_digest, library.credit_digest);

  // The same credit again: already applied, the library unchanged.
  const auto again = apply_series_credit(*credit, out, reds_win());
  // `out` no longer equals the captured library, so this succeeds only because the stamp is
  // examined before the comparison.
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_TRUE(again->already_applied);
  EXPECT_EQ(again->library, out);
}

TEST(SeriesCredit, AChangedLibraryIsRefused) {
  const TeamLibrary library = two_teams();
  const auto credit = capture_series_credit(library, kRoster, 5);
  ASSERT_TRUE(credit.has_value());
  TeamLibrary edited = library;
  // One flipped bit in one record is enough. The competition counter is still 5, not 6, so the
  // stamp test fails and the comparison decides.
  edited.teams[1].record[10] ^= 1;
  EXPECT_EQ(apply_series_credit(*credit, edited, reds_win()).error(), kLibraryChangedText);
  TeamLibrary renumbered = library;
  // Here the teams are identical and only a counter differs, which shows that the counters take
  // part in the comparison.
  renumbered.next_team_id = 4;
  EXPECT_EQ(apply_series_credit(*credit, renumbered, reds_win()).error(), kLibraryChangedText);
}

TEST(SeriesCredit, AZeroCreditFlagKeepsStatisticsButEntersTheDigest) {
  const TeamLibrary library = two_teams(0);
  const auto credit = capture_series_credit(library, kRoster, 5);
  ASSERT_TRUE(credit.has_value());
  const auto applied = apply_series_credit(*credit, library, reds_win());
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->library.teams[1], library.teams[1]);
  EXPECT_EQ(stat(applied->library, 0, team_library::kTeamPlayedOffset), 1);
  // Another observation of the uncredited team gives another digest.
  DecidedCompetition other = reds_win();
  // Entry 0 is app team 12, the Blues, whose flag is 0. Their kills go from 1 to 2, which alters
  // the digest but no statistic.
  other.observations[0].kills = 2;
  const auto changed = apply_series_credit(*credit, library, other);
  ASSERT_TRUE(changed.has_value());
  EXPECT_NE(changed->library.credit_digest, applied->library.credit_digest);
  EXPECT_EQ(changed->library.teams[1], library.teams[1]);
}

TEST(SeriesCredit, ArithmeticWraps) {
  TeamLibrary library = two_teams();
  // Bytes ff ff ff 7f are the largest signed 32-bit value. One kill wraps it to the minimum and
  // the other two give the minimum plus 2. The capture follows this edit, so the libraries still
  // match.
  for (std::size_t i = 0; i < 4; ++i)
    library.teams[0].record[team_library::kTeamKillsOffset + i] = i == 3 ? 0x7f : 0xff;
  const auto credit = capture_series_credit(library, kRoster, 5);
  const auto applied = apply_series_credit(*credit, library, reds_win());
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(stat(applied->library, 0, team_library::kTeamKillsOffset),
            std::numeric_limits<std::int32_t>::min() + 2);
}

TEST(SeriesCredit, CaptureRefusals) {
  const TeamLibrary library = two_teams();
  struct Case {
    std::vector<CreditPair> roster;
    std::uint64_t competition;
    std::string_view message;
  };
  // The roster of seven copies also repeats its identities, but the size is tested first, so the
  // roster text is expected.
  const Case cases[] = {
      {kRoster, 4, kInvalidRosterText},
      {kRoster, std::numeric_limits<std::uint64_t>::max(), kInvalidRosterText},
      {{kRoster[0]}, 5, kInvalidRosterText},
      {std::vector<CreditPair>(7, kRoster[0]), 5, kInvalidRosterText},
      {{kRoster[0], {app::TeamId{12}, 9}}, 5, kChooseTeamText},
      {{kRoster[0], {app::TeamId{11}, 2}}, 5, kRepeatedIdentityText},
      {{kRoster[0], {app::TeamId{12}, 1}}, 5, kRepeatedIdentityText},
  };
  for (const Case& c : cases) {
    const auto credit = capture_series_credit(library, c.roster, c.competition);
    ASSERT_FALSE(credit.has_value()) << c.message;
    EXPECT_EQ(credit.error(), c.message);
  }
  // An identity above the library's counter is valid; only lower ones and the maximum are refused.
  EXPECT_TRUE(capture_series_credit(library, kRoster, 9).has_value());
}

TEST(SeriesCredit, ApplyRefusals) {
  const TeamLibrary library = two_teams();
  const SeriesCredit credit = *capture_series_credit(library, kRoster, 5);
  struct Case {
    DecidedCompetition decided;
    std::string_view message;
  };
  // The last two cases have the right number of observations, so they pass the count test and fail
  // in the matching. In the last one the repeat for team 11 is met before the missing team 12 is
  // looked for.
  const Case cases[] = {
      {{app::TeamId{11}, {{app::TeamId{11}, 1, 1}}}, kRosterMismatchText},
      {{app::TeamId{99}, {{app::TeamId{11}, 1, 1}, {app::TeamId{12}, 1, 1}}}, kRosterMismatchText},
      {{app::TeamId{11}, {{app::TeamId{11}, 1, 1}, {app::TeamId{13}, 1, 1}}}, kNoObservationText},
      {{app::TeamId{11}, {{app::TeamId{11}, 1, 1}, {app::TeamId{11}, 1, 1}}}, kRepeatedObservationText},
  };
  for (const Case& c : cases) {
    const auto applied = apply_series_credit(credit, library, c.decided);
    ASSERT_FALSE(applied.has_value()) << c.message;
    EXPECT_EQ(applied.error(), c.message);
  }
}

}  // namespace
}  // namespace zk::series_credit
