// The artwork import job on fixture folders: the choice between the data-only bundle, the stored
// import and the executable, the status sentences, the stored import's writing and the theme
// colours.
#include "zk/menu_art_job/menu_art_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "zk/assets/asset_store.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::menu_art_job {
namespace {

// Calls import_frontend_artwork directly, without a worker, over folders filled by each test, and
// flattens its message into an Outcome to compare. One GameFolder stands for the game data and,
// where storage matters, a second for the user data. Tests that run the job several times on one
// storage depend on their order, since each run finds the file the step before it left. The
// fixture executable is built on first use and shared unchanged.
const std::vector<std::uint8_t>& fixture_exe() {
  static const std::vector<std::uint8_t> exe = testkit::write_full_frontend_exe();
  return exe;
}

// A failed index gives a null store, which the job answers with a Failed message instead of
// dereferencing it.
std::shared_ptr<const assets::AssetStore> store_of(const testkit::GameFolder& folder) {
  auto store = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  EXPECT_TRUE(store.has_value());
  return store ? std::make_shared<const assets::AssetStore>(*std::move(store)) : nullptr;
}

// On failure the set is null, so tests assert success before they look into it.
struct Outcome {
  std::string text;  // the status of a success or the text of a failure
  bool success = false;
  std::shared_ptr<const FrontendResourceSet> set;
};

Outcome run(const testkit::GameFolder& folder, const std::optional<settings_file::RecordStorage>& storage,
            bool cancel = false) {
  data_source::DataJobContext context;
  // Set before the job starts, so a cancelled run stops at the job's very first check.
  context.cancel->store(cancel);
  const auto message = import_frontend_artwork({store_of(folder), storage}, context);
  // The cast back is unchecked; it holds because the job puts nothing but a FrontendResourceSet
  // into this message.
  if (const auto* imported = std::get_if<data_source::FrontendArtworkImported>(&message))
    return {imported->status, true, std::static_pointer_cast<const FrontendResourceSet>(imported->resources)};
  if (const auto* failure = std::get_if<data_source::Failed>(&message))
    return {failure->text, false, nullptr};
  return {"unexpected message", false, nullptr};
}

settings_file::RecordStorage storage_in(const testkit::GameFolder& user) {
  auto storage = stored_artwork_import(user.root());
  EXPECT_TRUE(storage.has_value());
  return *storage;
}

// A file that cannot be opened gives an empty vector, so a missing import shows up as a failed
// comparison.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MenuArtJob, FirstRunSavesAndTheNextRunNeedsNoExecutable) {
  testkit::GameFolder user;
  const settings_file::RecordStorage storage = storage_in(user);
  testkit::GameFolder with_exe;
  with_exe.add_file("frontend.exe", fixture_exe());
  const Outcome first = run(with_exe, storage);
  ASSERT_TRUE(first.success) << first.text;
  EXPECT_EQ(first.text, kImportedAndSaved);
  ASSERT_TRUE(first.set);
  EXPECT_EQ(first.set->menu_bitmaps.size(), 22U);
  const std::vector<std::uint8_t> stored = file_bytes(storage.path());
  // The saved file is the bundle byte for byte, with nothing added around it.
  EXPECT_EQ(stored, *menu_bundle::build_menu_artwork_bundle(fixture_exe()));

  // This folder has neither a bundle nor an executable, so success here can come only from the
  // stored import, which must also have passed stored_set_complete.
  testkit::GameFolder without_exe;
  without_exe.add_file("Data/land.dat", std::vector<std::uint8_t>{1});
  const Outcome second = run(without_exe, storage);
  ASSERT_TRUE(second.success) << second.text;
  EXPECT_EQ(second.text, kLoadedFromStoredImport);
}

TEST(MenuArtJob, WithoutUserStorageNothingIsWritten) {
  testkit::GameFolder folder;
  folder.add_file("frontend.exe", fixture_exe());
  // An absent storage makes the job skip both reading and writing the import; the status checked
  // below belongs to that branch.
  const Outcome outcome = run(folder, std::nullopt);
  ASSERT_TRUE(outcome.success) << outcome.text;
  EXPECT_EQ(outcome.text, kLoadedWithoutStorage);
}

TEST(MenuArtJob, TheDataOnlyBundleDecidesAlone) {
  const std::vector<std::uint8_t> bundle = *menu_bundle::build_menu_artwork_bundle(fixture_exe());
  testkit::GameFolder folder;
  folder.add_file(std::string(kDataOnlyBundlePath), bundle);
  // Two bytes are no usable executable, so the run would fail if the job needed this file.
  folder.add_file("frontend.exe", std::vector<std::uint8_t>{'M', 'Z'});
  const Outcome outcome = run(folder, std::nullopt);
  ASSERT_TRUE(outcome.success) << outcome.text;
  EXPECT_EQ(outcome.text, kLoadedFromDataOnly);

  testkit::GameFolder corrupt;
  // A bare header is a truncated bundle. The good executable beside it shows that a refused bundle
  // does not fall through to the next source.
  corrupt.add_file(std::string(kDataOnlyBundlePath), testkit::menu_bundle_header());
  corrupt.add_file("frontend.exe", fixture_exe());
  const Outcome refused = run(corrupt, std::nullopt);
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.text, "Truncated original menu resource.");
}

TEST(MenuArtJob, StoredImportFallbacksAndNotes) {
  testkit::GameFolder user;
  const settings_file::RecordStorage storage = storage_in(user);
  // Sixteen bitmaps are readable but short of the 22 a complete set needs, so this import becomes
  // the fallback.
  ASSERT_TRUE(settings_file::write_settings_atomically(storage, testkit::menu_bundle_with_bitmaps(16)));
  testkit::GameFolder no_exe;
  no_exe.add_file("Data/land.dat", std::vector<std::uint8_t>{1});
  const Outcome retained = run(no_exe, storage);
  ASSERT_TRUE(retained.success) << retained.text;
  // Finding the text at position 0 makes this a starts-with test; the rest depends on the store's
  // own error message.
  EXPECT_EQ(
      retained.text.rfind("Existing data-only frontend import retained. Newer setup/default/sample resources "
                          "could not be imported: Original menu artwork is unavailable: ",
                          0),
      0U)
      << retained.text;
  // The count tells the retained set from a fresh one, which would have 22.
  EXPECT_EQ(retained.set->menu_bitmaps.size(), 16U);

  // Overwrites the readable import with a bare header, so the next run has a note but no fallback.
  ASSERT_TRUE(settings_file::write_settings_atomically(storage, testkit::menu_bundle_header()));
  const Outcome unreadable = run(no_exe, storage);
  EXPECT_FALSE(unreadable.success);
  EXPECT_EQ(unreadable.text.rfind("Original menu artwork is unavailable: ", 0), 0U) << "the note is dropped";
  // The sentence around the error does not name the executable, so the name must come from the
  // store's message.
  EXPECT_NE(unreadable.text.find("frontend.exe"), std::string::npos);

  testkit::GameFolder with_exe;
  with_exe.add_file("frontend.exe", fixture_exe());
  // The storage still holds the bare header, so this run both notes the unreadable import and
  // replaces it.
  const Outcome replaced = run(with_exe, storage);
  ASSERT_TRUE(replaced.success) << replaced.text;
  EXPECT_EQ(replaced.text, fmt::format("Previous artwork import could not be read: Truncated original menu "
                                       "resource. {}",
                                       kImportedAndSaved));
  EXPECT_EQ(file_bytes(storage.path()).size(), menu_bundle::build_menu_artwork_bundle(fixture_exe())->size());
}

TEST(MenuArtJob, ThemeColours) {
  testkit::GameFolder folder;
  folder.add_file(std::string(kDataOnlyBundlePath), testkit::menu_bundle_with_bitmaps(22));
  folder.add_file("Data/Level/Arctic/level.dir", std::vector<std::uint8_t>{1});
  // A second archive in the same folder, which must not produce a second entry.
  folder.add_file("Data/Level/Arctic/water.dir", std::vector<std::uint8_t>{1});
  std::string exact = "10 20 30";
  // Padded to exactly the limit: 4096 bytes are still accepted, and the trailing spaces do not
  // disturb the parser.
  exact.resize(4096, ' ');
  folder.add_file("Data/Level/Arctic/colour.txt", std::vector<std::uint8_t>(exact.begin(), exact.end()));
  std::string long_text = "40 50 60";
  // One byte over the limit. The numbers have the same form as the accepted ones, so only the
  // length can exclude this folder.
  long_text.resize(4097, ' ');
  folder.add_file("Data/Level/Desert/level.dir", std::vector<std::uint8_t>{1});
  folder.add_file("Data/Level/Desert/colour.txt",
                  std::vector<std::uint8_t>(long_text.begin(), long_text.end()));
  folder.add_file("Data/Level/Forest/level.dir", std::vector<std::uint8_t>{1});
  // Small enough to be read but not a colour; the folder is left out and the job still succeeds.
  folder.add_file("Data/Level/Forest/colour.txt", std::vector<std::uint8_t>{'x'});
  const Outcome outcome = run(folder, std::nullopt);
  ASSERT_TRUE(outcome.success) << outcome.text;
  // The key is the lower-case folder path, although the files were added as Data/Level/Arctic.
  // Desert and Forest must be absent.
  const std::map<std::string, std::array<std::uint8_t, 3>> expected = {{"data/level/arctic", {10, 20, 30}}};
  EXPECT_EQ(outcome.set->theme_colours, expected);
}

TEST(MenuArtJob, CancellationWins) {
  testkit::GameFolder folder;
  // The executable is a good one, so cancellation is the only reason for this run to fail.
  folder.add_file("frontend.exe", fixture_exe());
  const Outcome outcome = run(folder, std::nullopt, true);
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.text, data_source::kLoadingCancelled);
}

TEST(MenuArtJob, RequiredIdTests) {
  SampleMap samples;
  EXPECT_FALSE(has_all_sample_ids(std::array<std::uint16_t, 1>{2132}, samples));
  // A null entry still counts as present, because only the key is tested; verify_frontend_samples
  // is what refuses null bytes.
  samples[2132] = nullptr;
  EXPECT_TRUE(has_all_sample_ids(std::array<std::uint16_t, 1>{2132}, samples));
  EXPECT_EQ(find_sample_entry(samples, 322), nullptr);
  EXPECT_FALSE(has_required_frontend_strings(std::nullopt));
  // A table that exists but is empty fails just as an absent one does.
  EXPECT_FALSE(has_required_frontend_templates(frontend_menu::DialogTemplates{}));
}

}  // namespace
}  // namespace zk::menu_art_job
