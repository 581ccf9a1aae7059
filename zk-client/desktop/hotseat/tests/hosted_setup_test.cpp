// The host's Setup prepared from its local setup with a trial of its match: the seed from the store
// (stepped only after a successful trial) or the draft's own, the team controls of the started
// match, and the refusals of each step.
#include "zk/hotseat/hosted_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "network_start_fixture.h"
#include "zk/hotseat/session_setup_rebuild.h"
#include "zk/network_host/network_game.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::hotseat {
namespace {

// Exercises prepare_hosted_setup_match on plain inputs, without a desktop. Host owns the shell
// state, settings, seed store and the two services, inputs() points a HostedSetupInputs at them,
// and prepare() adds the seed store and runs the call. A test alters a member of Host before
// preparing, then checks the Setup or the error and whether the seed store moved on from this
// value. The pointers refer into Host, so it has to outlive the inputs made from it.
constexpr std::uint32_t kStoredSeed = 4'242;

// Rebuilds a shell state with two teams in pool slots 0 and 1. A given seed becomes the draft's
// own; nullopt leaves the draft without one, so the match seed has to come from the seed store.
shell::ShellState local_setup(std::optional<std::uint32_t> seed) {
  std::vector<testkit::TeamRecordContent> teams;
  for (int t = 1; t <= 2; ++t) {
    testkit::TeamRecordContent team;
    team.name = std::string("Team ").append(std::to_string(t));
    team.speech_bank = std::string("Bank").append(std::to_string(t));
    for (std::size_t m = 0; m < team.tumbets.size(); ++m)
      team.tumbets[m] = std::string("T").append(std::to_string(t)).append("-").append(std::to_string(m + 1));
    teams.push_back(team);
  }
  shell::SessionSetup session;
  session.team_pool = testkit::write_team_pool(teams);
  session.pool_slots = {0, 1, -1, -1, -1, -1};
  session.options_file = testkit::write_default_option_scheme();
  session.weapons_file = testkit::write_playable_weapon_scheme();
  session.seed = seed;
  static const shell::LibraryPoolTeams pool_teams;
  auto state = shell::rebuild_session_setup(session, pool_teams);
  EXPECT_TRUE(state) << state.error();
  // Reading the value of a failed result would be undefined, so the caller gets an empty state
  // after the EXPECT has recorded the error.
  return state ? *std::move(state) : shell::ShellState{};
}

struct Host {
  preparation::test::PreparationFolder folder;
  shell::ShellState shell;
  LocalMatchSettings settings;
  SeedStore seed;
  ShellSessionSetupRebuild rebuild;
  network_start::test::FixedTerrain terrain;

  explicit Host(std::optional<std::uint32_t> draft_seed = std::nullopt) : shell(local_setup(draft_seed)) {
    settings.landscape_path = std::string(testkit::kMatchLandscape);
    settings.tumbet_archive_path = std::string(testkit::kMatchSpriteArchive);
    settings.tumbet_counts = {3, 3, 0, 0, 0, 0};
    // This and the two other single settings get values that can be told apart in the result:
    // starting team 1, further setting 7 and fuse 3.
    settings.starting_team = 1;
    settings.initial_grenade_fuse = 3;
    seed.next_match_seed = kStoredSeed;
  }
  // Leaves the seed store out: the method is const, and the store must be writable because a
  // successful preparation steps it. A caller that does not go through prepare() sets in.seed
  // itself.
  [[nodiscard]] HostedSetupInputs inputs() const {
    HostedSetupInputs in;
    in.shell = &shell;
    in.store = folder.store;
    in.settings = &settings;
    in.further_setting = 7;
    return in;
  }
  [[nodiscard]] std::expected<HostedSetup, std::string> prepare() {
    HostedSetupInputs in = inputs();
    in.seed = &seed;
    return prepare_hosted_setup_match(in, {rebuild, terrain});
  }
};

TEST(HostedSetup, TheSetupIsTriedOnceInFullAndTheStoredSeedStepsAfterIt) {
  Host host;
  // Worked out from the same store before the preparation, so it gives both the seed the match
  // should use and the one the store should hold afterwards.
  const auto plan = load_match_seed(host.seed, {}, false, false);
  // Two layers are checked: the load may fail with an error, or succeed without a plan. Either
  // would make the dereferences below invalid.
  ASSERT_TRUE(plan && *plan) << (plan ? "" : plan.error());

  const auto hosted = host.prepare();
  ASSERT_TRUE(hosted) << hosted.error();
  EXPECT_EQ(hosted->setup.seed, (*plan)->match_seed);
  EXPECT_TRUE(hosted->setup.seed_present);
  // Six tumbet counts by slot, then starting team 1, further setting 7 and grenade fuse 3.
  EXPECT_EQ(hosted->setup.team_settings, (std::array<std::uint8_t, 9>{3, 3, 0, 0, 0, 0, 1, 7, 3}));
  EXPECT_EQ(hosted->setup.team_selection, (std::array<std::int32_t, 6>{0, 1, -1, -1, -1, -1}));
  EXPECT_EQ(hosted->setup.landscape_path, testkit::kMatchLandscape);
  // Two human teams: one control each, neither a computer's.
  EXPECT_EQ(hosted->teams, (std::vector<HostedTeamControl>{{0, 0}, {0, 0}}));
  EXPECT_EQ(host.seed.next_match_seed, (*plan)->next_seed);
}

TEST(HostedSetup, TheDraftsOwnSeedLeavesTheStoreAlone) {
  Host host(77);
  const auto hosted = host.prepare();
  ASSERT_TRUE(hosted) << hosted.error();
  EXPECT_EQ(hosted->setup.seed, 77u);
  // The draft's 77 was used for the match, so the stored seed was not consumed and must not step.
  EXPECT_EQ(host.seed.next_match_seed, kStoredSeed);
}

TEST(HostedSetup, EachFailingStepIsRefusedAndTheSeedIsNotStepped) {
  {
    Host host;
    HostedSetupInputs in = host.inputs();
    in.seed = &host.seed;
    // Uses inputs() directly, since prepare() would build fresh inputs with the folder's store in
    // them.
    in.store = nullptr;
    const auto refused = prepare_hosted_setup_match(in, {host.rebuild, host.terrain});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "Choose the game data folder before hosting.");
  }
  {
    // A landscape the game data lacks: the Setup cannot be built.
    Host host;
    host.settings.landscape_path = "Data/Land/Missing.lnd";
    const auto refused = host.prepare();
    ASSERT_FALSE(refused.has_value());
    // The fixed lead-in is followed at once by the path that could not be found, so the host can
    // see which file is missing.
    EXPECT_TRUE(refused.error().starts_with("Set up teams and schemes in local Setup first: Data/Land/Missing.lnd"))
        << refused.error();
    EXPECT_EQ(host.seed.next_match_seed, kStoredSeed);
  }
  {
    // A team slot without tumbets cannot start: the preparation's own sentence.
    Host host;
    // Slot 1 still has a team selected but now has no tumbets. The error must lack the "Set up
    // teams" lead-in, which tells this refusal from a Setup that could not be built.
    host.settings.tumbet_counts = {3, 0, 0, 0, 0, 0};
    const auto refused = host.prepare();
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().starts_with("Set up teams")) << refused.error();
    EXPECT_EQ(host.seed.next_match_seed, kStoredSeed);
  }
  {
    // The clock before 1970 refuses the seed before anything is built.
    Host host;
    // One second before the epoch is enough to make the clock reading negative.
    host.seed.clock = [] { return std::int64_t{-1}; };
    const auto refused = host.prepare();
    ASSERT_FALSE(refused.has_value());
    EXPECT_FALSE(refused.error().starts_with("Set up teams")) << refused.error();
  }
}

}  // namespace
}  // namespace zk::hotseat
