// The team file job and the terrain preparation job on fixture game folders: the pool with its
// indexed path and length, the refusals before and after the read, the shape-only landscape with
// its request tag, and cancellation at the start and inside the build.
#include "zk/terrain_jobs/terrain_jobs.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <vector>

#include "data_job_test_support.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/base/bytes.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/formats/team_record.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/team_writer.h"

namespace zk::terrain_jobs {
namespace {

using data_source::DataJobContext;
using data_source::DataJobMessage;
using data_source::test_support::failure;
using data_source::test_support::store_of;

std::vector<std::uint8_t> two_teams() {
  std::vector<testkit::TeamRecordContent> teams(2);
  teams[0].name = "Red Rockets";
  teams[1].name = "Blue Moons";
  return testkit::write_team_pool(teams);
}

std::string job_failure(const std::expected<DataJobMessage, std::string>& result) {
  return result ? failure(*result) : result.error();
}

TEST(TeamFileJob, ReadsTheFileAsAPool) {
  testkit::GameFolder folder;
  folder.add_file("teams/zkteam.ST1", two_teams());
  const auto store = store_of(folder);
  const DataJobContext context;
  auto result = load_original_team_file_job(*store, kGameDataTeamFile, context);
  ASSERT_TRUE(result) << result.error();
  const auto* pool = std::get_if<data_source::TeamPoolLoaded>(&*result);
  ASSERT_NE(pool, nullptr) << failure(*result);
  // The path as the index spells it, found without regard to case.
  EXPECT_EQ(pool->name, "teams/zkteam.ST1");
  EXPECT_EQ(pool->byte_count, 824U);
  EXPECT_EQ(pool->bytes, two_teams());
}

TEST(TeamFileJob, Refusals) {
  testkit::GameFolder folder;
  std::vector<std::uint8_t> hundred_and_one;
  for (int i = 0; i < 101; ++i) {
    const std::vector<std::uint8_t> record = testkit::write_team_record(testkit::TeamRecordContent{});
    hundred_and_one.insert(hundred_and_one.end(), record.begin(), record.end());
  }
  folder.add_file("Teams/Big.st1", hundred_and_one);
  std::vector<std::uint8_t> partial = two_teams();
  partial.pop_back();
  folder.add_file("Teams/Partial.st1", partial);
  const auto store = store_of(folder);
  const DataJobContext context;
  EXPECT_NE(job_failure(load_original_team_file_job(*store, "Teams/Missing.st1", context)),
            "<not a failure>");
  // 101 records are refused from the index's length, before the file is read.
  EXPECT_EQ(job_failure(load_original_team_file_job(*store, "Teams/Big.st1", context)),
            assets::AssetError::file_too_large("Teams/Big.st1", 41'612, 41'200).message());
  auto partial_pool = formats::retain_team_pool(base::Bytes(partial));
  ASSERT_FALSE(partial_pool);
  EXPECT_EQ(job_failure(load_original_team_file_job(*store, "Teams/Partial.st1", context)),
            partial_pool.error().message());
}

// The team library page hands whatever the filename field holds to this job: a name that leaves the
// game-data folder is refused with the path's sentence, and nothing outside the folder is read.
TEST(TeamFileJob, NamesOutsideTheGameDataAreRefused) {
  testkit::GameFolder outside;
  outside.add_file("Secret.st1", two_teams());
  testkit::GameFolder folder;
  folder.add_file("Teams/ZKTEAM.st1", two_teams());
  const auto store = store_of(folder);
  const DataJobContext context;
  for (const std::string& name :
       {std::string("../Secret.st1"), std::string("Teams/../../Secret.st1"), outside.path("Secret.st1"),
        std::string("Teams//ZKTEAM.st1"), std::string("")}) {
    SCOPED_TRACE(name);
    const auto normalized = assets::normalize_asset_path(name);
    ASSERT_FALSE(normalized.has_value());
    EXPECT_EQ(job_failure(load_original_team_file_job(*store, name, context)), normalized.error().message());
  }
  // A link out of the folder keeps the folder from being opened at all, so no job can follow it.
  testkit::GameFolder linked;
  linked.add_file("Teams/ZKTEAM.st1", two_teams());
  linked.add_link("Teams/Out.st1", outside.path("Secret.st1"));
  const auto refused = assets::build_asset_index(linked.root(), assets::standard_asset_source_limits());
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().message().find("symlink"), std::string::npos) << refused.error().message();
}

TEST(TeamFileJob, OnTheSlotACancelledLoadSendsOnlyTheCancellation) {
  testkit::GameFolder folder;
  folder.add_file("Teams/ZKTEAM.st1", two_teams());
  const auto store = store_of(folder);
  data_source::DataJobSlot slot;
  ASSERT_TRUE(start_team_file_load(slot, store, std::string(kGameDataTeamFile)));
  const data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the team file's load");
  ASSERT_TRUE(std::holds_alternative<DataJobMessage>(poll));
  EXPECT_TRUE(std::holds_alternative<data_source::TeamPoolLoaded>(std::get<DataJobMessage>(poll)));

  DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(job_failure(load_original_team_file_job(*store, kGameDataTeamFile, cancelled)),
            "Loading cancelled. Previous resources retained.");
}

terrain::TerrainBuildRequest shape_request() {
  terrain::TerrainBuildRequest r;
  r.theme = "Data/Level/Absent";
  r.water = "Data/Water/Blue";
  r.kind = 2;  // the shape alone needs no theme
  r.shape_seed = 0x0001E240;
  r.roughness_short = 50;
  r.roughness_long = 30;
  r.request_tag = 17;
  return r;
}

TEST(TerrainPreparationJob, BuildsTheRequestedLandscape) {
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto store = store_of(folder);
  const DataJobContext context;
  auto result = prepare_terrain_job(*store, shape_request(), context);
  ASSERT_TRUE(result) << result.error();
  const auto* prepared = std::get_if<data_source::TerrainPrepared>(&*result);
  ASSERT_NE(prepared, nullptr) << failure(*result);
  const auto build = std::static_pointer_cast<const terrain::TerrainBuildResult>(prepared->preparation);
  ASSERT_NE(build, nullptr);
  EXPECT_EQ(build->request_tag, 17U);
  auto again = terrain::build_terrain(*store, shape_request());
  ASSERT_TRUE(again);
  EXPECT_EQ(build->identity, again->identity);
}

TEST(TerrainPreparationJob, TheJobsFlagStopsTheBuild) {
  testkit::GameFolder folder;
  folder.add_required_files();
  const auto store = store_of(folder);
  terrain::TerrainBuildRequest bad = shape_request();
  bad.object_amount = 101;
  const DataJobContext context;
  EXPECT_EQ(job_failure(prepare_terrain_job(*store, bad, context)),
            terrain::build_terrain(*store, bad).error().message());
  // The flag reaches the pipeline's own check points: a build under a raised flag fails there.
  DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(job_failure(prepare_terrain_job(*store, shape_request(), cancelled)),
            "Loading cancelled. Previous resources retained.");
  EXPECT_EQ(
      failure(data_source::run_terrain_job_frame(
          cancelled,
          [&store](const DataJobContext& c) { return prepare_terrain_job(*store, shape_request(), c); })),
      "Loading cancelled. Previous resources retained.");
}

}  // namespace
}  // namespace zk::terrain_jobs
