/*
 * Runs the statistics save against a library file in a test folder, covering success, repeats and
 * refusals. The fixture writes a two-team library to disk, opens the same library as the working
 * copy and captures the credit from it, so all three start in agreement. A test arranges its case
 * on the fixture, saves through a desk that refers to the fixture's own fields, and reads the
 * outcome back from those fields and the file. The health row tests at the end need no fixture.
 */
#include "zk/statistics_save/statistics_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"

namespace zk::statistics_save {
namespace {

using series_credit::DecidedCompetition;
using series_credit::SeriesCredit;
using team_library::TeamLibrary;
using team_library::TeamRecord;

// Tumbet names derive from the team name, Reds1, Reds2 and so on, so the two teams' records differ
// in more than one field.
TeamRecord record_named(const std::string& name) {
  testkit::TeamRecordContent content;
  content.name = name;
  for (std::size_t i = 0; i < content.tumbets.size(); ++i) content.tumbets[i] = name + std::to_string(i + 1);
  const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
  TeamRecord record{};
  std::copy_n(bytes.begin(), record.size(), record.begin());
  record[team_library::kTeamActivityOffset] = 1;
  return record;
}

// The competition counter starts at 2, so a save that credits exactly once leaves it at 3.
TeamLibrary two_teams() {
  TeamLibrary library;
  library.teams = {{1, record_named("Reds")}, {2, record_named("Blues")}};
  library.next_team_id = 3;
  library.next_competition_id = 2;
  return library;
}

// A missing file gives an empty vector, not a failure.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replacing a file through a temporary puts another inode at the path, even when the bytes are the
// same. An unchanged inode therefore shows what comparing bytes cannot: that nothing was written.
ino_t inode_of(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_ino;
}

// The series knows its teams as 11 and 12, the library as 1 and 2. The credit's pairs join them,
// so the result of team 11 lands on Reds.
struct Fixture {
  testkit::GameFolder user;
  TeamLibrary library = two_teams();
  std::optional<SeriesCredit> credit;
  std::optional<DecidedCompetition> decided =
      DecidedCompetition{app::TeamId{11}, {{app::TeamId{11}, 3, 1}, {app::TeamId{12}, 1, 3}}};
  // A marker: a save with nothing to do must leave it standing.
  std::string status = "before";
  team_editor_storage::TeamEditorState pages;
  bool job = false;

  Fixture() {
    save_file(library);
    pages.library_state = team_library::open_team_library_document(library);
    credit = *series_credit::capture_series_credit(
        library, std::vector<series_credit::CreditPair>{{app::TeamId{11}, 1}, {app::TeamId{12}, 2}}, 2);
  }
  std::string path() const { return user.path("teams-v1.zklib"); }
  void save_file(const TeamLibrary& l) {
    user.add_file("teams-v1.zklib", team_library::encode_team_library(l));
  }
  StatisticsSave desk() { return {credit, decided, status, pages, job, user.root(), {}}; }
  // Only for a file that exists and decodes.
  TeamLibrary on_disk() const { return *team_library::decode_team_library(file_bytes(path())); }
};

// The team is an index into the library, not an id: 0 is Reds, whose id is 1.
std::int32_t stat(const TeamLibrary& library, std::size_t team, std::size_t offset) {
  return base::read_i32_le(library.teams[team].record, offset);
}

TEST(StatisticsSave, CreditsTheFileAndTheWorkingLibraryOnce) {
  Fixture f;
  save_team_statistics(f.desk());
  EXPECT_EQ(f.status, kStatisticsSavedText);
  EXPECT_EQ(f.pages.team_status, kSavedWithLibraryText);
  EXPECT_FALSE(f.decided.has_value());
  const TeamLibrary saved = f.on_disk();
  EXPECT_EQ(stat(saved, 0, team_library::kTeamPointsOffset), 27);
  EXPECT_EQ(stat(saved, 1, team_library::kTeamPointsOffset), -14);
  EXPECT_EQ(saved.next_competition_id, 3u);
  EXPECT_EQ(f.pages.library_state.current, saved);
  EXPECT_EQ(f.pages.library_state.saved, saved);
  // No undo step may lead back to the library without the credit.
  EXPECT_TRUE(f.pages.library_state.undo.empty());
  // A retry after success has nothing to save.
  const std::vector<std::uint8_t> bytes = file_bytes(f.path());
  // The first save cleared the decided competition. A fresh marker tells a second save that did
  // nothing from one that reported success again.
  f.status = "after";
  save_team_statistics(f.desk());
  EXPECT_EQ(f.status, "after");
  EXPECT_EQ(file_bytes(f.path()), bytes);
}

// A save needs both halves: f lacks the decided competition, g the credit. In g the result must
// also stay available.
TEST(StatisticsSave, NothingToSaveChangesNothing) {
  Fixture f;
  f.decided.reset();
  const auto before = f.pages.library_state;
  save_team_statistics(f.desk());
  EXPECT_EQ(f.status, "before");
  EXPECT_EQ(f.pages.library_state, before);
  Fixture g;
  g.credit.reset();
  save_team_statistics(g.desk());
  EXPECT_EQ(g.status, "before");
  EXPECT_TRUE(g.decided.has_value());
}

// This is what a save leaves when it is killed after its file is in place: the disk is credited,
// the working library is not. The next save must bring the working library up to date without
// crediting the file twice.
TEST(StatisticsSave, AFileAlreadyCreditedIsNotWritten) {
  Fixture f;
  const auto credited = series_credit::apply_series_credit(*f.credit, f.library, *f.decided);
  f.save_file(credited->library);
  const ino_t inode = inode_of(f.path());
  const std::vector<std::uint8_t> bytes = file_bytes(f.path());
  save_team_statistics(f.desk());
  EXPECT_EQ(f.status, kStatisticsSavedText);
  EXPECT_EQ(f.pages.team_status, kSavedWithLibraryText);
  EXPECT_EQ(inode_of(f.path()), inode);
  EXPECT_EQ(file_bytes(f.path()), bytes);
  EXPECT_EQ(f.pages.library_state.current, credited->library);
}

TEST(StatisticsSave, RefusalsKeepEverything) {
  // The snapshots are taken after the case has made its change, so an edit that causes the refusal
  // must itself survive it.
  const auto expect_refused = [](Fixture& f, std::string_view message, const char* what) {
    const std::vector<std::uint8_t> bytes =
        std::filesystem::exists(f.path()) ? file_bytes(f.path()) : std::vector<std::uint8_t>{};
    const auto pages = f.pages.library_state;
    save_team_statistics(f.desk());
    EXPECT_EQ(f.status, std::string(kNotSavedPrefix) + std::string(message)) << what;
    EXPECT_TRUE(f.decided.has_value()) << what;
    EXPECT_EQ(f.pages.library_state, pages) << what;
    if (!bytes.empty()) EXPECT_EQ(file_bytes(f.path()), bytes) << what;
  };
  {
    Fixture f;
    f.job = true;
    expect_refused(f, kFinishStorageText, "job");
  }
  {
    // A team edited and saved after the series began.
    Fixture f;
    TeamLibrary edited = f.library;
    // One changed byte is enough, though the ids and the number of teams still match the captured
    // library.
    edited.teams[0].record[20] = 'x';
    f.save_file(edited);
    expect_refused(f, series_credit::kLibraryChangedText, "edited file");
  }
  {
    Fixture f;
    // Here the file still matches and only the copy in memory differs, so checking the file alone
    // would miss it.
    f.pages.library_state.current.teams[1].record[20] = 'x';
    expect_refused(f, series_credit::kLibraryChangedText, "edited working library");
  }
  {
    Fixture f;
    std::filesystem::remove(f.path());
    expect_refused(f, kLibraryAbsentText, "absent");
  }
  {
    // Another program writes the file between the gate's two reads.
    Fixture f;
    TeamLibrary other = f.library;
    other.teams.pop_back();
    std::vector<std::uint8_t> theirs;
    StatisticsSave desk = f.desk();
    // Only this hook fills theirs. Had it not run, the comparison below would set an empty vector
    // against the file and fail.
    desk.before_replace = [&f, &other, &theirs] {
      f.save_file(other);
      theirs = file_bytes(f.path());
    };
    // The shared helper does not fit here: it expects the file to keep its bytes from before the
    // save, while the hook changes them on purpose.
    save_team_statistics(desk);
    EXPECT_EQ(f.status, std::string(kNotSavedPrefix) + std::string(kChangedDuringSaveText));
    EXPECT_EQ(file_bytes(f.path()), theirs);
    EXPECT_TRUE(f.decided.has_value());
    EXPECT_EQ(f.pages.library_state.current, f.library);
  }
}

TEST(StatisticsSave, AnEditedDraftSurvivesTheSave) {
  Fixture f;
  f.pages.selected_team = 1;
  team_library::TeamFields edited = team_library::decode_team_fields(f.library.teams[0].record);
  edited.name = "Renamed";
  // This draft differs from the stored record, so it is the user's unsaved work and must not be
  // overwritten by the credited fields.
  f.pages.field_draft = edited;
  save_team_statistics(f.desk());
  ASSERT_EQ(f.status, kStatisticsSavedText);
  EXPECT_EQ(f.pages.field_draft, edited);

  Fixture g;
  g.pages.selected_team = 1;
  // This draft equals the stored record, so it holds no edit and must follow the record into its
  // credited form.
  g.pages.field_draft = team_library::decode_team_fields(g.library.teams[0].record);
  save_team_statistics(g.desk());
  ASSERT_EQ(g.status, kStatisticsSavedText);
  EXPECT_EQ(g.pages.field_draft,
            team_library::decode_team_fields(g.pages.library_state.current.teams[0].record));
}

TEST(HealthRows, Mismatches) {
  const std::vector<app::TumbetStatisticsRow> accepted = {{.team_id = app::TeamId{1}, .member = 1},
                                                          {.team_id = app::TeamId{1}, .member = 2},
                                                          {.team_id = app::TeamId{2}, .member = 1}};
  // A row is team, health, tumbet. A tumbet with health 0 still has a valid row.
  EXPECT_FALSE(
      health_rows_mismatch(std::vector<TumbetHealthRow>{{1, 50, 1}, {1, 0, 2}, {2, 10, 1}}, accepted));
  const std::vector<std::vector<TumbetHealthRow>> bad = {
      {{1, 50, 1}, {1, 40, 1}},  // repeated
      {{1, 50, 0}},              // tumbet 0
      {{1, 50, 9}},              // tumbet 9
      {{2, 50, 2}},              // not accepted
  };
  for (const auto& rows : bad) EXPECT_TRUE(health_rows_mismatch(rows, accepted));
}

// Team 1 has 50 + 0 + 30 = 80, the -10 counting as nothing. The plain sum 70 is a mismatch.
TEST(HealthRows, TeamHealthSumsIgnoreNegativeHealth) {
  const std::vector<TumbetHealthRow> rows = {{1, 50, 1}, {1, -10, 2}, {1, 30, 3}, {2, 5, 1}};
  EXPECT_FALSE(team_health_mismatch(
      std::vector<app::HealthObservation>{{app::TeamId{1}, 80}, {app::TeamId{2}, 5}}, rows));
  EXPECT_TRUE(team_health_mismatch(std::vector<app::HealthObservation>{{app::TeamId{1}, 70}}, rows));
  // Team 3 has no rows at all, which is a mismatch even though its health of 0 would equal an
  // empty sum.
  EXPECT_TRUE(team_health_mismatch(std::vector<app::HealthObservation>{{app::TeamId{3}, 0}}, rows));
}

}  // namespace
}  // namespace zk::statistics_save
