/*
 * Checks the capture of a match's credit and the notice shown before a series. A fixture writes a
 * two-team library to a temporary user folder and builds a pool from the same records, so the
 * capture reads a real file and succeeds until a test changes something. The refusal cases alter
 * one thing each and expect that refusal's text, with the old credit gone and the identity counter
 * untouched. The notice tests need no folder: they build a library document and a pool in memory
 * and compare whole sentences.
 */
#include "zk/team_editor_competition/match_credit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "zk/formats/team_record.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"

namespace zk::team_editor_competition {
namespace {

using team_library::TeamLibrary;
using team_library::TeamRecord;

TeamRecord record_named(const std::string& name) {
  testkit::TeamRecordContent content;
  content.name = name;
  content.speech_bank = "English";
  for (std::size_t i = 0; i < content.tumbets.size(); ++i) content.tumbets[i] = name + std::to_string(i + 1);
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  TeamRecord record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  // Sets the low byte of a little-endian word, so the word reads as 1 and the setup notice counts
  // the team as one that takes credit.
  record[team_library::kTeamActivityOffset] = 1;
  return record;
}

// The counters lie above the identities in use; 4 is the competition identity that a first capture
// takes.
TeamLibrary two_teams() {
  TeamLibrary library;
  library.teams = {{1, record_named("Reds")}, {2, record_named("Blues")}};
  library.next_team_id = 3;
  library.next_competition_id = 4;
  return library;
}

// Records are laid end to end, so a record's position in the vector is the index a slot selects.
// The result is dereferenced unchecked, so the records must form a pool that the reader accepts.
formats::TeamPool pool_of(const std::vector<TeamRecord>& records) {
  std::vector<std::uint8_t> bytes;
  for (const TeamRecord& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
  return *formats::retain_team_pool(bytes);
}

// Member order matters: the pool is built from the working library, which must be initialised
// before it. The match and the slots point into the fixture, so it must outlive them, and changes
// made to it afterwards are seen by the capture.
struct Fixture {
  testkit::GameFolder user;
  TeamLibrary working = two_teams();
  formats::TeamPool pool = pool_of({working.teams[0].record, working.teams[1].record});
  std::optional<series_credit::SeriesCredit> credit;
  std::string status;
  std::uint64_t next_id = 0;

  Fixture() { save(working); }
  // Saving again replaces the file, which lets a test change the working library and keep both in
  // step.
  void save(const TeamLibrary& library) {
    user.add_file("teams-v1.zklib", team_library::encode_team_library(library));
  }
  MatchTeams match() const {
    MatchTeams teams;
    teams.user_folder = user.root();
    teams.working = &working;
    teams.pool = &pool;
    // Pool team 0 pairs with app team 11 and pool team 1 with app team 12; the slots at -1 select
    // nothing.
    teams.slots = {0, 1, -1, -1, -1, -1};
    teams.app_teams = {app::TeamId{11}, app::TeamId{12}};
    return teams;
  }
  CreditSlots slots() { return {credit, status, next_id}; }
};

TEST(MatchCredit, CapturesTheSelectedLibraryTeams) {
  Fixture f;
  // A pool team that differs from its library team only in credited statistics still matches.
  TeamRecord played = f.working.teams[1].record;
  // The last byte of each word is changed, not the first, so a range that stopped short of its
  // final word's end would fail here.
  for (const std::size_t offset :
       {team_library::kTeamLostOffset, team_library::kTeamWonOffset, team_library::kTeamKillsOffset,
        team_library::kTeamKilledOffset, team_library::kTeamDifferenceOffset, team_library::kTeamPlayedOffset,
        team_library::kTeamPointsOffset})
    played[offset + 3] = 0x12;
  f.pool = pool_of({f.working.teams[0].record, played});
  // Leftover text shows that a successful capture empties the status.
  f.status = "old";
  load_team_library_for_match(f.match(), f.slots());
  ASSERT_TRUE(f.credit.has_value()) << f.status;
  EXPECT_EQ(f.status, "");
  EXPECT_EQ(f.credit->roster,
            (std::vector<series_credit::CreditPair>{{app::TeamId{11}, 1}, {app::TeamId{12}, 2}}));
  EXPECT_EQ(f.credit->library, f.working);
  // Two matches before a save take consecutive identities.
  EXPECT_EQ(f.credit->competition_id, 4u);
  EXPECT_EQ(f.next_id, 5u);
  // The file still holds 4 while the counter holds 5, so this capture takes max(5, 4) = 5 and
  // leaves 6.
  load_team_library_for_match(f.match(), f.slots());
  ASSERT_TRUE(f.credit.has_value()) << f.status;
  EXPECT_EQ(f.credit->competition_id, 5u);
  EXPECT_EQ(f.next_id, 6u);
}

TEST(MatchCredit, Refusals) {
  // Every case gets a fresh fixture with a credit already present and the counter at 9, so the
  // checks show that a refusal drops the old credit and uses up no identity. The change runs after
  // the match is made, yet edits to the fixture's library or pool still reach it through pointers.
  const auto run = [](const char* what, std::string_view message, auto&& change) {
    Fixture f;
    f.next_id = 9;
    f.credit = series_credit::SeriesCredit{};
    MatchTeams match = f.match();
    change(f, match);
    load_team_library_for_match(match, f.slots());
    EXPECT_FALSE(f.credit.has_value()) << what;
    EXPECT_EQ(f.status, std::string(kCompetitionStatusPrefix) + std::string(message)) << what;
    EXPECT_EQ(f.next_id, 9u) << what;
  };
  run("demonstration", kDemonstrationText, [](Fixture&, MatchTeams& m) { m.demonstration = true; });
  run("no storage", "User storage is unavailable. Teams can be used for this run.",
      [](Fixture&, MatchTeams& m) { m.user_folder.reset(); });
  run("no file", kSaveLibraryFirstText, [](Fixture& f, MatchTeams& m) {
    // The fixture's constructor has already saved the library, so the file has to be removed to
    // reach this refusal.
    std::filesystem::remove(f.user.path("teams-v1.zklib"));
    (void)m;
  });
  // One bit is flipped in memory only, so the file and the working library disagree before any
  // team is matched.
  run("unsaved edits", kSaveLibraryFirstText,
      [](Fixture& f, MatchTeams&) { f.working.teams[0].record[5] ^= 1; });
  run("no working library", kSaveLibraryFirstText, [](Fixture&, MatchTeams& m) { m.working = nullptr; });
  run("no pool", kNoCheckedPoolText, [](Fixture&, MatchTeams& m) { m.pool = nullptr; });
  // Leaves one app team for two selected pool teams.
  run("identities", kIdentitiesDisagreeText, [](Fixture&, MatchTeams& m) { m.app_teams.pop_back(); });
  // Both bytes lie outside the credited ranges, so one changed bit is enough to make the pool team
  // a stranger to the library. The flag goes from 1 to 3.
  for (const std::size_t offset :
       {std::size_t{formats::kTeamControlOffset}, team_library::kTeamActivityOffset}) {
    run("control or credit flag", kNoLibraryIdentityText, [offset](Fixture& f, MatchTeams&) {
      TeamRecord other = f.working.teams[1].record;
      other[offset] ^= 2;
      f.pool = pool_of({f.working.teams[0].record, other});
    });
  }
  run("twins", kSeveralLibraryIdentitiesText, [](Fixture& f, MatchTeams&) {
    f.working.teams.push_back({3, f.working.teams[1].record});
    f.working.next_team_id = 4;
    // Without this save the twins would count as unsaved edits, and that refusal would come first.
    f.save(f.working);
  });
  // The selection's own refusal is passed on.
  Fixture f;
  MatchTeams beyond = f.match();
  // The pool holds two teams, so index 5 is beyond it. The test fixes only the prefix and that
  // some text follows, as the wording belongs to the selection.
  beyond.slots = {0, 5, -1, -1, -1, -1};
  load_team_library_for_match(beyond, f.slots());
  EXPECT_FALSE(f.credit.has_value());
  EXPECT_TRUE(f.status.starts_with(kCompetitionStatusPrefix)) << f.status;
  EXPECT_GT(f.status.size(), kCompetitionStatusPrefix.size());
}

TEST(MatchCredit, StatisticsWordsAreTheCreditedOnes) {
  const TeamRecord base = record_named("Reds");
  // Changes one byte at a time through the whole record, so both edges of every range are tested.
  for (std::size_t offset = 0; offset < formats::kTeamRecordBytes; ++offset) {
    TeamRecord other = base;
    other[offset] ^= 0xff;
    // The offsets are written as numbers rather than taken from the constants, so a shifted
    // constant fails here. Bytes 368 to 375 and 384 to 399 must count as differences.
    const bool credited = (offset >= 360 && offset < 368) || (offset >= 376 && offset < 384) || offset >= 400;
    EXPECT_EQ(same_team_apart_from_statistics(base, other), credited) << offset;
  }
}

}  // namespace
}  // namespace zk::team_editor_competition

namespace zk::team_editor_competition {
namespace {

// What the setup says before a series starts, from the team pages' library and the setup's pool.
TEST(SetupCreditNotice, NamesTheTeamsASeriesWillNotCredit) {
  const TeamLibrary library = two_teams();
  const TeamRecord reds = library.teams[0].record;
  const TeamRecord blues = library.teams[1].record;
  TeamRecord folder_team = record_named("Red Rockets");
  // The flag is zero here, yet the team is expected among those outside the library: having no
  // identity is judged before the flag.
  folder_team[team_library::kTeamActivityOffset] = 0;
  TeamRecord other_folder_team = record_named("Green Giants");
  TeamLibrary without_credit = library;
  without_credit.teams[1].record[team_library::kTeamActivityOffset] = 0;
  TeamLibrary edited = library;
  // Only a counter differs, which is enough to count as an unsaved edit.
  edited.next_team_id = 9;
  struct Case {
    const char* what;
    TeamLibrary saved;
    TeamLibrary current;
    std::vector<TeamRecord> pool;
    std::array<std::int32_t, team_library::kSelectionSlots> slots;
    std::string notice;
  };
  // Names follow the order of the slots, not of the pool: slots 0, 2, 1 select Red Rockets, Reds
  // and Green Giants, and the notice leaves out Reds, which is a library team.
  const std::vector<Case> cases{
      {"two saved library teams", library, library, {reds, blues}, {0, 1, -1, -1, -1, -1}, ""},
      {"one team selected", library, library, {folder_team, blues}, {0, -1, -1, -1, -1, -1}, ""},
      {"a folder team",
       library,
       library,
       {folder_team, blues},
       {1, 0, -1, -1, -1, -1},
       "Team statistics: Red Rockets is not a saved team of your library, so this series credits no team. "
       "Add and save it before starting to retain statistics."},
      {"two folder teams",
       library,
       library,
       {folder_team, other_folder_team, reds},
       {0, 2, 1, -1, -1, -1},
       "Team statistics: Red Rockets and Green Giants are not saved teams of your library, so this series "
       "credits no team. Add and save them before starting to retain statistics."},
      {"unsaved library edits",
       library,
       edited,
       {reds, blues},
       {0, 1, -1, -1, -1, -1},
       "Team statistics: Save your team library before starting to retain competition statistics."},
      {"a library team without credit",
       without_credit,
       without_credit,
       {reds, without_credit.teams[1].record},
       {0, 1, -1, -1, -1, -1},
       "Team statistics: Blues keeps its statistics: its record takes no series credit."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    team_library::TeamLibraryDocument document = team_library::open_team_library_document(c.saved);
    // Replacing the current library after opening leaves the saved one as it was, which is how the
    // case with edits arises.
    document.current = c.current;
    const formats::TeamPool pool = pool_of(c.pool);
    EXPECT_EQ(setup_credit_notice({.library = &document, .pool = &pool, .slots = c.slots}), c.notice);
  }
  EXPECT_EQ(setup_credit_notice({}), "") << "no library or pool";
}

}  // namespace
}  // namespace zk::team_editor_competition
