// A killed save never tears the team library: a child process saves "teams-v1.zklib" in a loop, a
// full library of 100 teams and a library of two in turn, and is killed with SIGKILL at seeded random
// moments. After every kill the file decodes as exactly one of the two libraries, and the next save
// succeeds and leaves no temporary behind.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "zk/team_editor_storage/team_library_file.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"

namespace zk::team_editor_storage {
namespace {

constexpr int kKills = 200;
constexpr std::uint32_t kSeed = 0x7EA5'0002;
constexpr int kLongestRunMicroseconds = 3'000;

team_library::TeamLibraryDocument library_with(std::size_t teams) {
  team_library::TeamLibraryDocument document;
  for (std::size_t i = 0; i < teams; ++i) EXPECT_TRUE(team_library::upsert_team(document).has_value());
  return document;
}

TEST(TeamLibraryKill, TheLibraryIsTheOldOrTheNewOneAfterEveryKill) {
  testkit::GameFolder user;
  const std::string folder = user.path("pelmora");
  const std::array<team_library::TeamLibraryDocument, 2> libraries{
      {library_with(team_library::kMaxLibraryTeams), library_with(2)}};
  const auto save = [&](std::size_t which) { return save_team_library_file(folder, libraries[which]); };
  ASSERT_TRUE(save(0).has_value());
  auto file = team_library_content_file(folder);
  ASSERT_TRUE(file.has_value()) << file.error();

  testkit::KillLoop loop(kSeed, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    std::uint64_t round = 0;
    ASSERT_TRUE(loop.kill_saving_child([&] { static_cast<void>(save(round++ % 2)); }));
    auto loaded = load_team_library_file(folder);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_TRUE(loaded->current == libraries[0].current || loaded->current == libraries[1].current)
        << loaded->current.teams.size() << " teams";

    const std::size_t next = static_cast<std::size_t>(kill % 2);
    auto saved = save(next);
    ASSERT_TRUE(saved.has_value()) << saved.error();
    auto reloaded = load_team_library_file(folder);
    ASSERT_TRUE(reloaded.has_value()) << reloaded.error();
    ASSERT_EQ(reloaded->current, libraries[next].current);
    // The killed child's slot, if it left one, went with the next save.
    ASSERT_EQ(testkit::folder_entry_names(file->directory), std::vector<std::string>{"teams-v1.zklib"});
  }
}

}  // namespace
}  // namespace zk::team_editor_storage
