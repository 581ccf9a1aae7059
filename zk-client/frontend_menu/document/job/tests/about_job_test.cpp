// The About job: the fixture document arrives with the request's token; a cancelled job and a
// missing file answer with their sentences.
#include "zk/about_job/about_job.h"

#include <gtest/gtest.h>

#include "zk/about_document/about_document.h"
#include "zk/assets/asset_store.h"
#include "zk/testkit/about_writer.h"
#include "zk/testkit/game_folder.h"

namespace zk::about_job {
namespace {

// Runs the job body directly on temporary game folders and inspects the message it returns. Each
// test fills a folder, store_of indexes it into the shared store that the request carries, and the
// context supplies the cancel flag. The index is built from the files present at that moment, so
// files are added before store_of is called.
std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return store ? std::make_shared<const assets::AssetStore>(*std::move(store)) : nullptr;
}

TEST(AboutJob, TheFixtureDocumentArrivesWithItsToken) {
  testkit::GameFolder folder;
  folder.add_file(about_document::kAboutDocumentPath, testkit::fixture_about_rtf());
  const data_source::DataJobContext context;
  // The token is not the default 0, so a message that failed to copy it would be noticed.
  const auto message = run_about_job({store_of(folder), 41}, context);
  const auto* loaded = std::get_if<data_source::AboutDocumentLoaded>(&message);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->token, 41U);
  // The cast must name the type that run_about_job stores, since nothing checks it here.
  const auto* document = static_cast<const about_document::AboutDocument*>(loaded->document.get());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->paragraphs.size(), 5U);
  EXPECT_EQ(document->paragraphs[0].text, "About the fixture");
}

TEST(AboutJob, CancelledAndMissingAnswerWithTheirSentences) {
  testkit::GameFolder folder;
  folder.add_file(about_document::kAboutDocumentPath, testkit::fixture_about_rtf());
  const data_source::DataJobContext cancelled;
  // The context is const but the flag it points to can still be set. Setting it before the run
  // makes read_about_document stop at its first check, although the file exists.
  cancelled.cancel->store(true);
  const auto message = run_about_job({store_of(folder), 1}, cancelled);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(message));
  EXPECT_EQ(std::get<data_source::Failed>(message).text, "Loading cancelled. Previous resources retained.");

  testkit::GameFolder empty;
  // The folder holds another file, so the index can be built and just the document is missing.
  empty.add_file("Data/readme.txt", "x");
  const data_source::DataJobContext context;
  const auto missing = run_about_job({store_of(empty), 2}, context);
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(missing));
  // Only the fixed prefix is compared, because the rest is the asset store's own error text.
  EXPECT_TRUE(
      std::get<data_source::Failed>(missing).text.starts_with("Supplied About document is unavailable: "));
}

}  // namespace
}  // namespace zk::about_job
