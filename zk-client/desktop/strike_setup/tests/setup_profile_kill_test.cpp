// A killed save never tears the saved setup profile: a child process saves "setup-profile.zk" through
// the save worker in a loop, two setups in turn, and is killed with SIGKILL at seeded random moments.
// After every kill the file decodes as exactly one of the two setups, and the next save succeeds and
// leaves no temporary behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/strike_setup/setup_profile_jobs.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/team_writer.h"

namespace zk::strike_setup {
namespace {

constexpr int kKills = 200;
constexpr std::uint32_t kSeed = 0x5E7A'0001;
constexpr int kLongestRunMicroseconds = 3'000;

// Two setups of different sizes: a long-noted one with a pool of three teams, and a short one.
SetupProfileContent setup(const std::string& folder, bool large) {
  SetupProfileContent content;
  content.profile.game_data_folder = folder;
  content.profile.files.scene_terrain_file = "Data/land.dat";
  content.stored.seed_text = large ? "4242" : "7";
  if (large) {
    content.stored.setup_notes.assign(500, 'n');
    std::vector<testkit::TeamRecordContent> teams(3);
    for (std::size_t t = 0; t < teams.size(); ++t) teams[t].name = "Team " + std::to_string(t + 1);
    content.stored.team_pool = testkit::write_team_pool(teams);
    content.stored.pool_slots = {0, 2, -1, -1, -1, -1};
  }
  content.hotseat_setup = {4, 4, 0, 0, 0, 0, 1, 0, 3};
  return content;
}

TEST(SetupProfileKill, TheProfileIsTheOldOrTheNewSetupAfterEveryKill) {
  testkit::GameFolder game;
  testkit::GameFolder user;
  game.add_required_files();
  auto file = profile_content::profile_content_file(user.path("pelmora"), {game.root()},
                                                    setup_memory::kSetupProfileName, kProfileFileBytes);
  ASSERT_TRUE(file.has_value()) << file.error();
  const SetupProfileContent contents[2] = {setup(game.root(), true), setup(game.root(), false)};
  std::vector<std::uint8_t> encoded[2];
  for (std::size_t which = 0; which < 2; ++which) {
    auto bytes = encode_setup_profile(contents[which]);
    ASSERT_TRUE(bytes.has_value()) << bytes.error();
    encoded[which] = *std::move(bytes);
  }
  ASSERT_NE(encoded[0].size(), encoded[1].size());
  const auto save = [&](std::size_t which) {
    const data_source::DataJobContext context;
    return setup_profile_save_worker(*file, contents[which], context);
  };
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(save(0)));

  testkit::KillLoop loop(kSeed, kLongestRunMicroseconds);
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    std::uint64_t round = 0;
    ASSERT_TRUE(loop.kill_saving_child([&] { static_cast<void>(save(round++ % 2)); }));
    const std::vector<std::uint8_t> after_kill = testkit::stored_bytes(file->path());
    ASSERT_TRUE(after_kill == encoded[0] || after_kill == encoded[1]) << after_kill.size() << " bytes";
    const auto decoded = load_setup_profile(*file);
    ASSERT_TRUE(decoded.has_value() && decoded->has_value());

    const data_source::DataJobMessage next = save(static_cast<std::size_t>(kill % 2));
    ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(next))
        << std::get<data_source::Failed>(next).text;
    ASSERT_EQ(testkit::stored_bytes(file->path()), encoded[kill % 2]);
    // The killed child's slot, if it left one, went with the next save.
    ASSERT_EQ(testkit::folder_entry_names(file->directory),
              std::vector<std::string>{std::string(setup_memory::kSetupProfileName)});
  }
}

}  // namespace
}  // namespace zk::strike_setup
