// The hotseat preparation worker: its thread, its one result, the preparation cache between two
// preparations, the validation of cached reads against a changed game folder, and cancellation.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "preparation_fixture.h"
#include "zk/engine/match_engine.h"
#include "zk/preparation/preparation_worker.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/root_captions/root_captions.h"

namespace zk::preparation {
namespace {

PreparationResult prepare_on_worker(const MatchPreparationInputs& inputs,
                                    std::shared_ptr<PreparationCache> cache) {
  auto worker = MatchPreparationWorker::start(inputs, std::move(cache));
  EXPECT_TRUE(worker.has_value()) << (worker ? "" : worker.error());
  if (!worker) return std::unexpected(worker.error());
  return worker->wait();
}

TEST(PreparationWorker, PreparesOnItsNamedThreadAndSendsOneResult) {
  test::PreparationFolder folder;
  const MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  auto cache = std::make_shared<PreparationCache>();
  auto worker = MatchPreparationWorker::start(inputs, cache);
  ASSERT_TRUE(worker.has_value()) << worker.error();
  PreparationResult result = worker->wait();
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(worker->progress_stage(), kStageAssembly);
  EXPECT_FALSE(worker->poll().has_value());  // the one result was taken
  const std::vector<std::string> threads = test::noting_services(inputs).threads();
  ASSERT_FALSE(threads.empty());
  // The system keeps the first 15 bytes of a thread name.
  for (const std::string& name : threads) EXPECT_EQ(name, kWorkerThreadName.substr(0, 15));
  EXPECT_TRUE(cache->holds_entry());
  EXPECT_GT(cache->read_count(), 0u);
}

TEST(PreparationWorker, SecondEqualPreparationReusesTheCache) {
  test::PreparationFolder folder;
  const MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  auto cache = std::make_shared<PreparationCache>();
  auto first = prepare_on_worker(inputs, cache);
  ASSERT_TRUE(first.has_value()) << first.error();
  const std::size_t reads = cache->read_count();
  auto second = prepare_on_worker(inputs, cache);
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_EQ(cache->read_count(), reads);
  EXPECT_EQ(second->configuration(), first->configuration());
  EXPECT_EQ(second->engine().configuration, first->engine().configuration);
}

TEST(PreparationWorker, ChangedSetupIsAMissAndStillPrepares) {
  test::PreparationFolder folder;
  auto cache = std::make_shared<PreparationCache>();
  ASSERT_TRUE(prepare_on_worker(test::hotseat_inputs(folder, 2, 3), cache).has_value());
  auto other = prepare_on_worker(test::hotseat_inputs(folder, 3, 2), cache);
  ASSERT_TRUE(other.has_value()) << other.error();
  EXPECT_EQ(other->engine().configuration.teams.size(), 3u);
}

TEST(PreparationWorker, CancelledBeforeTheInitialWorldSendsTheSentence) {
  test::PreparationFolder folder;
  auto cache = std::make_shared<PreparationCache>();
  const std::atomic<bool> cancel{true};
  std::atomic<std::uint8_t> progress{0};
  const PreparationResult result =
      run_match_preparation_worker(test::hotseat_inputs(folder), *cache, cancel, progress);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kCancelledText);
  EXPECT_EQ(progress.load(), 0);
  EXPECT_FALSE(cache->holds_entry());
}

TEST(PreparationWorker, CancelledWorkerEndsWithTheSentenceAndNoThread) {
  test::PreparationFolder folder;
  auto cache = std::make_shared<PreparationCache>();
  {
    auto worker = MatchPreparationWorker::start(test::hotseat_inputs(folder), cache);
    ASSERT_TRUE(worker.has_value()) << worker.error();
    worker->request_cancel();
    const PreparationResult result = worker->wait();
    // The worker looks at the flag before the initial world, after it and after the assembly: it
    // ends with the sentence whichever point it had reached.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), kCancelledText);
  }
  // A worker dropped without its result being read waits for its thread.
  { auto dropped = MatchPreparationWorker::start(test::hotseat_inputs(folder), cache); }
  // The cache stays usable: the next preparation succeeds.
  EXPECT_TRUE(prepare_on_worker(test::hotseat_inputs(folder), cache).has_value());
}

TEST(PreparationWorker, WithoutFolderRefuses) {
  test::PreparationFolder folder;
  MatchPreparationInputs inputs = test::hotseat_inputs(folder);
  inputs.store = nullptr;
  const PreparationResult result = prepare_on_worker(inputs, std::make_shared<PreparationCache>());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), kChooseFolderText);
}

// ---------------------------------------------------------------------------------------------
// Validation of cached reads.

std::map<std::string, preparation_reads::CachedRead> read_through(
    const std::shared_ptr<const assets::AssetStore>& store, std::initializer_list<std::string_view> paths) {
  preparation_reads::PreparationReads reads(std::make_shared<preparation_reads::StoreFileReader>(store));
  for (const std::string_view path : paths) static_cast<void>(reads.read(path));
  return reads.take_entries();
}

TEST(PreparationReadsValidation, UnchangedFolderIsConsistent) {
  test::PreparationFolder folder;
  const auto reads = read_through(folder.store, {testkit::kMatchLandscape, "Data/Missing.txt"});
  EXPECT_TRUE(validate_preparation_reads(*folder.store, reads).has_value());
}

TEST(PreparationReadsValidation, MissingFileThatAppearedIsAChange) {
  test::PreparationFolder folder;
  const auto reads = read_through(folder.store, {"Data/Missing.txt"});
  folder.folder.add_file("Data/Missing.txt", "now here");
  const auto valid = validate_preparation_reads(*folder.store, reads);
  ASSERT_FALSE(valid.has_value());
  // The store's own sentence for a name that appeared beside its index.
  EXPECT_NE(valid.error().find("rebuild the directory index"), std::string::npos) << valid.error();
}

// The cached bytes of a file that was replaced must not be served again, even where the folder was
// indexed afresh after the change and the path alone is still there: the index's identity of the
// file differs from the one the bytes were read with.
TEST(PreparationReadsValidation, ReplacedFileIsAChangeInAFreshIndex) {
  test::PreparationFolder folder;
  const std::string path(testkit::kMatchLandscape);
  const auto reads = read_through(folder.store, {path});
  const std::vector<std::uint8_t> other = start_order::test::flat_landscape(
      start_order::test::placement_records(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{300, 300}}));
  folder.folder.add_file(path, other);
  folder.folder.set_modified(path, 1'700'000'000);
  folder.open();
  const auto valid = validate_preparation_reads(*folder.store, reads);
  ASSERT_FALSE(valid.has_value());
  EXPECT_EQ(valid.error(), fmt::format(kResourceChangedText, path));
}

TEST(PreparationWorker, FileThatAppearedEmptiesTheCache) {
  testkit::MatchDataFixture data = test::preparation_data();
  data.executable.clear();
  test::PreparationFolder folder(data);
  auto cache = std::make_shared<PreparationCache>();
  ASSERT_TRUE(prepare_on_worker(test::hotseat_inputs(folder), cache).has_value());
  ASSERT_TRUE(cache->holds_entry());
  // The executable the first preparation found missing now exists: the next preparation's first
  // check notices and empties the cache, and the preparation reads the folder again, where the
  // store refuses the changed folder with its own sentence instead of serving the old reads.
  folder.folder.add_file(root_captions::kCaptionExecutable, "not an executable");
  const PreparationResult second = prepare_on_worker(test::hotseat_inputs(folder), cache);
  ASSERT_FALSE(second.has_value());
  EXPECT_NE(second.error().find("rebuild the directory index"), std::string::npos) << second.error();
  EXPECT_FALSE(cache->holds_entry());
  // Indexed again, the folder is a new store: the cache starts afresh from it.
  folder.folder.remove(root_captions::kCaptionExecutable);
  folder.open();
  EXPECT_TRUE(prepare_on_worker(test::hotseat_inputs(folder), cache).has_value());
}

}  // namespace
}  // namespace zk::preparation
