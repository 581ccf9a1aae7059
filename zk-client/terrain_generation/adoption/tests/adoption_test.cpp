// Terrain adoption: the size and path checks before anything is read, the cancellation at the
// reader's reads and around the preparation, and a landscape that exists only in memory prepared
// with the fixture game data into a match's resources.
#include "zk/terrain_adoption/adoption.h"
#include "data_job_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "data_job_test_support.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/testkit/game_folder.h"

namespace zk::terrain_adoption {
namespace {

using data_source::DataJobContext;
using data_source::DataJobMessage;

// Drives `adopt_terrain_job` and the reader against a store made from a fixture game folder. Most
// cases use a counting preparation in place of the program's own, so a test can tell whether the
// job got past its checks and what the reader answered. One case runs on a real slot to see what a
// cancelled job reports, and the last uses the program's preparation from landscape bytes to
// finished resources.
AdoptionRequest request_of(std::size_t bytes,
                           std::string landscape_path = std::string(terrain::kSelectedUserTerrain)) {
  return AdoptionRequest{.landscape_path = std::move(landscape_path),
                         .archive_path = std::string(testkit::kMatchSpriteArchive),
                         .landscape = std::make_shared<const std::vector<std::uint8_t>>(bytes, 0),
                         .request_id = 41};
}

// Stands in for the match resource preparation: it counts its calls and reads one file through the
// reader it is given.
struct CountingPreparation {
  // Both results sit behind shared pointers because the callable holds copies of its captures and
  // may itself be copied; the calls and errors of each copy still reach the test that reads them
  // here.
  std::shared_ptr<int> calls = std::make_shared<int>(0);
  std::shared_ptr<std::string> read_error = std::make_shared<std::string>();
  MatchResourcePreparation preparation() const {
    return [calls = calls, read_error = read_error](
               std::shared_ptr<preparation_reads::AssetFileReader> reader,
               const resources::MatchResourceRequest& request,
               base::Bytes) -> std::expected<resources::MatchResources, std::string> {
      ++*calls;
      // This read is what makes a cancel visible: the preparation never looks at the flag itself
      // and learns of it only through the reader's error.
      auto file = reader->read_file(request.sprite_archive);
      if (!file) {
        *read_error = file.error().message();
        // The job passes on only this fixed sentence, so the reader's own message is kept in
        // `read_error` for the test to inspect.
        return std::unexpected(std::string("Match resources could not be read."));
      }
      return resources::MatchResources{};
    };
  }
};

// A job can fail as the error of the expected or as a message that holds a failure; both end up as
// text, so tests compare one string.
std::string failure_of(const std::expected<DataJobMessage, std::string>& result) {
  return result ? data_source::test_support::failure(*result) : result.error();
}

// GoogleTest builds a new fixture for each test, so the call count starts at zero and the exact
// counts below do not depend on test order.
class Adoption : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.add_match_data(testkit::match_data_fixture());
    store_ = data_source::test_support::store_of(folder_);
  }
  // Declared before `store_`, so it is destroyed after the fixture has let go of its store
  // pointer.
  testkit::GameFolder folder_;
  std::shared_ptr<const assets::AssetStore> store_;
  CountingPreparation counting_;
};

TEST_F(Adoption, TheLandscapeLimitIsCheckedFirst) {
  const DataJobContext context;
  // Zero bytes are enough here, since the counting preparation ignores the landscape's contents
  // and only the size matters.
  auto exact = adopt_terrain_job(store_, request_of(16'777'216), context, counting_.preparation());
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_TRUE(std::holds_alternative<data_source::TerrainAdopted>(*exact));
  // One byte more fails before the paths are looked at, even a path that breaks the rules.
  EXPECT_EQ(failure_of(adopt_terrain_job(store_, request_of(16'777'217, "../Selected.lnd"), context,
                                         counting_.preparation())),
            "Terrain adoption exceeds the bounded landscape limit.");
  // The single call belongs to the landscape of exactly the limit; the larger one never reached
  // the preparation.
  EXPECT_EQ(*counting_.calls, 1);
}

TEST_F(Adoption, APathWithAParentComponentFailsBeforeAnythingIsRead) {
  const DataJobContext context;
  const std::string text = failure_of(adopt_terrain_job(
      store_, request_of(10, "UserTerrain/../../Selected.lnd"), context, counting_.preparation()));
  // The expected text comes from the path check itself, which holds the job to passing that
  // message on unchanged without fixing its wording here.
  EXPECT_EQ(text, assets::normalize_asset_path("UserTerrain/../../Selected.lnd").error().message());
  // The landscape path is the valid default this time, so the refusal can only come from the
  // archive path, the second one checked.
  AdoptionRequest archive = request_of(10);
  archive.archive_path = "/Data/Gfx/Gfx.dir";
  EXPECT_FALSE(adopt_terrain_job(store_, archive, context, counting_.preparation()).has_value());
  EXPECT_EQ(*counting_.calls, 0);
}

TEST_F(Adoption, TheReaderFailsAReadOnceTheFlagIsSet) {
  DataJobContext context;
  CancellableAssetReader reader(store_, context);
  // Succeeds while the flag is clear, which shows that the refusal of the same path below comes
  // from the flag and not from a missing file.
  EXPECT_TRUE(reader.read_file(testkit::kMatchSpriteArchive).has_value());
  // The reader holds its own copy of the context, yet sees this because the copies share one flag.
  context.cancel->store(true);
  auto refused = reader.read_file(testkit::kMatchSpriteArchive);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            assets::AssetError::io(testkit::kMatchSpriteArchive, platform::IoErrorKind::Interrupted,
                                   "Loading cancelled. Previous resources retained."));
  EXPECT_TRUE(check_adoption_cancelled(context, "a")
                  .error()
                  .message()
                  .ends_with("Loading cancelled. Previous resources retained."));
}

TEST_F(Adoption, ACancelDuringThePreparationEndsWithTheCancellation) {
  // The page cancels while the resources are read: the next read fails as interrupted, the job
  // fails, and the slot's worker sends the cancellation in its place.
  data_source::DataJobSlot slot;
  const MatchResourcePreparation inner = counting_.preparation();
  ASSERT_TRUE(data_source::start_terrain_data_job(slot, [&, inner](const DataJobContext& context) {
    const MatchResourcePreparation cancelling =
        [&context, inner](std::shared_ptr<preparation_reads::AssetFileReader> reader,
                          const resources::MatchResourceRequest& request, base::Bytes bytes) {
          // Set after the job's own two checks have passed and before the inner preparation reads,
          // so the reader's check ahead of its read is the first to notice it.
          context.cancel->store(true);
          return inner(std::move(reader), request, bytes);
        };
    return adopt_terrain_job(store_, request_of(10), context, cancelling);
  }));
  const data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the cancelled adoption's answer");
  ASSERT_TRUE(std::holds_alternative<DataJobMessage>(poll));
  EXPECT_EQ(data_source::test_support::failure(std::get<DataJobMessage>(poll)),
            "Loading cancelled. Previous resources retained.");
  // The slot's answer alone would not show where the cancel was noticed; the stored message shows
  // that the reader raised it.
  EXPECT_TRUE(counting_.read_error->ends_with("Loading cancelled. Previous resources retained."))
      << *counting_.read_error;
}

TEST_F(Adoption, ALandscapeInMemoryIsPreparedWithTheGameData) {
  const DataJobContext context;
  // Supplies the paths and the id only; its empty landscape is replaced by the fixture's bytes.
  AdoptionRequest request = request_of(0);
  request.landscape =
      std::make_shared<const std::vector<std::uint8_t>>(testkit::match_data_fixture().landscape);
  // The landscape path names no file of the game data.
  ASSERT_FALSE(assets::lookup_asset_entry(*store_, terrain::kSelectedUserTerrain).has_value());
  auto adopted = adopt_terrain_job(store_, request, context, match_resource_preparation(store_));
  ASSERT_TRUE(adopted) << adopted.error();
  const auto* message = std::get_if<data_source::TerrainAdopted>(&*adopted);
  ASSERT_NE(message, nullptr) << data_source::test_support::failure(*adopted);
  // This cast does no runtime check, so the type named here must stay the one the job puts in the
  // message.
  const auto terrain = std::static_pointer_cast<const AdoptedTerrain>(message->terrain);
  EXPECT_EQ(terrain->request.landscape_path, terrain::kSelectedUserTerrain);
  EXPECT_EQ(terrain->request.request_id, 41U);
  ASSERT_NE(terrain->resources, nullptr);
  EXPECT_FALSE(terrain->resources->sprites.empty());
}

}  // namespace
}  // namespace zk::terrain_adoption
