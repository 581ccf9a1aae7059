// A killed statistics save never tears the team library: a child process credits the saved library
// and writes the old one back, over and over, and is killed with SIGKILL at seeded random moments.
// After every kill "teams-v1.zklib" decodes as the old or the credited library, and the next save
// that writes ends with the credited one and no temporary file left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/profile_content/profile_content.h"
#include "zk/statistics_save/statistics_save.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/team_library/team_library_document.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/team_writer.h"

namespace zk::statistics_save {
namespace {

using team_library::TeamLibrary;

constexpr int kKills = 200;
constexpr std::uint32_t kSeed = 0x57A7'0122;
constexpr int kLongestRunMicroseconds = 3'000;

TeamLibrary hundred_teams() {
  const std::vector<std::uint8_t> pool = testkit::write_numbered_team_pool(team_library::kMaxLibraryTeams);
  TeamLibrary library;
  for (std::size_t i = 0; i < team_library::kMaxLibraryTeams; ++i) {
    team_library::LibraryTeam team{.id = i + 1};
    std::copy_n(pool.begin() + static_cast<std::ptrdiff_t>(i * formats::kTeamRecordBytes), team.record.size(),
                team.record.begin());
    team.record[team_library::kTeamActivityOffset] = 1;
    library.teams.push_back(team);
  }
  library.next_team_id = team_library::kMaxLibraryTeams + 1;
  return library;
}

TEST(StatisticsSaveKill, TheLibraryIsTheOldOrTheCreditedOneAfterEveryKill) {
  testkit::GameFolder user;
  const TeamLibrary old = hundred_teams();
  const series_credit::SeriesCredit credit = *series_credit::capture_series_credit(
      old, std::vector<series_credit::CreditPair>{{app::TeamId{1}, 3}, {app::TeamId{2}, 40}}, 1);
  const series_credit::DecidedCompetition decided{app::TeamId{2},
                                                  {{app::TeamId{1}, 2, 4}, {app::TeamId{2}, 4, 2}}};
  const TeamLibrary credited = series_credit::apply_series_credit(credit, old, decided)->library;
  auto file = team_editor_storage::team_library_content_file(user.root());
  ASSERT_TRUE(file.has_value()) << file.error();
  const std::vector<std::uint8_t> old_bytes = team_library::encode_team_library(old);
  ASSERT_TRUE(profile_content::write_profile_content(*file, old_bytes));

  // One save from the old library on disk and in memory; its outcome is on the status.
  const auto save = [&] {
    std::optional<series_credit::SeriesCredit> held = credit;
    std::optional<series_credit::DecidedCompetition> awaiting = decided;
    std::string status;
    team_editor_storage::TeamEditorState pages;
    pages.library_state = team_library::open_team_library_document(old);
    save_team_statistics({.series_credit = held,
                          .decided_competition = awaiting,
                          .competition_status = status,
                          .team_pages = pages,
                          .user_folder = user.root()});
    return status;
  };
  testkit::KillLoop loop(kSeed, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    ASSERT_TRUE(loop.kill_saving_child([&] {
      (void)save();
      (void)profile_content::write_profile_content(*file, old_bytes);
    }));
    const auto after_kill = team_library::decode_team_library(testkit::stored_bytes(file->path()));
    ASSERT_TRUE(after_kill.has_value()) << after_kill.error();
    ASSERT_TRUE(*after_kill == old || *after_kill == credited);
    // A file the child had credited already is not written again, and only a write sweeps the
    // temporary a killed write left behind: the old library goes back first, so that the save
    // below writes.
    ASSERT_TRUE(profile_content::write_profile_content(*file, old_bytes));
    ASSERT_EQ(save(), kStatisticsSavedText);
    ASSERT_EQ(*team_library::decode_team_library(testkit::stored_bytes(file->path())), credited);
    ASSERT_EQ(testkit::folder_entry_names(file->directory), std::vector<std::string>{"teams-v1.zklib"});
    ASSERT_TRUE(profile_content::write_profile_content(*file, old_bytes));
  }
}

}  // namespace
}  // namespace zk::statistics_save
