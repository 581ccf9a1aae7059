// The menu artwork's per-folder upkeep over a stand-in of the import's item: a folder change drops
// what was imported and refuses a late result, a result waits for the pointer's release, and the
// import starts once per folder on the home and settings pages.
#include "zk/frontend_ui/artwork_upkeep.h"
#include "zk/frontend_ui/home_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zk::frontend_ui {
namespace {

// Allocates a fresh int and casts its handle to the store's type through a pointer to void. The
// handle is non-null, and two of them alive at once have different addresses, so they pass for two
// different stores. What lies behind it is an int, so code under test may hold, copy and compare
// the handle but must not read through it.
ArtworkStore store_stand_in() {
  return std::static_pointer_cast<const assets::AssetStore>(
      std::shared_ptr<const void>(std::make_shared<int>(0)));
}

// Counts the calls that menu_artwork_upkeep makes and answers its questions from fields the test
// sets. It starts no work of its own, so a test must set the running flag and deliver the result
// by hand, which lets it choose the frame on which each of them appears.
class RecordingImport final : public ArtworkServices {
 public:
  void folder_changed(std::string_view about_status) override {
    ++folder_changes;
    about = std::string(about_status);
  }
  // The result is counted and dropped unread, so tests can pass one whose second member is null.
  void apply_import(ArtworkResult) override { ++applied; }
  bool cache_described() override { return cache; }
  bool source_in_game_data() override { return source; }
  std::expected<void, std::string> start_import() override {
    // Counted before the refusal is looked at, so a refused start raises the count too.
    ++starts;
    if (refusal) return std::unexpected(*refusal);
    return {};
  }

  // With no cache described and a source present, the first frame on the home page starts an
  // import. Tests change these fields to reach the other paths.
  bool cache = false;
  bool source = true;
  // When set, start_import fails with this text, which the upkeep then shows as the status.
  std::optional<std::string> refusal;
  int folder_changes = 0;
  int applied = 0;
  int starts = 0;
  std::string about;
};

ArtworkFrame home_of(const ArtworkStore& store, std::string folder, std::uint64_t identity) {
  return ArtworkFrame{.current = {std::move(folder), store, identity}, .shell_page = 0};
}

TEST(MenuArtworkUpkeep, AFolderChangeDuringAnImportRefusesItsResultAndImportsAgain) {
  ArtworkFields fields;
  RecordingImport import;
  const ArtworkStore first = store_stand_in();
  ArtworkFrame frame = home_of(first, "/games/one", 1);
  // One frame is enough to take in the new folder, start the import and record its job.
  static_cast<void>(menu_artwork_upkeep(fields, frame, import));
  EXPECT_EQ(import.starts, 1);
  EXPECT_EQ(fields.status, kLoadingArtwork);
  ASSERT_TRUE(fields.job.has_value());
  // Set by hand because RecordingImport runs nothing. The second frame has the same folder with
  // its job under way, so the count must stay at 1.
  frame.data_job_running = true;
  static_cast<void>(menu_artwork_upkeep(fields, frame, import));
  EXPECT_EQ(import.starts, 1) << "once per folder";

  // Another folder is chosen while the import runs; its result arrives later.
  const ArtworkStore second = store_stand_in();
  // The page is 7 so that the folder change can be checked apart from the new import: about and
  // status change while starts stays at 1.
  ArtworkFrame settings{.current = {"/games/two", second, 2}, .shell_page = 7, .data_job_running = true};
  static_cast<void>(menu_artwork_upkeep(fields, settings, import));
  EXPECT_EQ(import.about, kAboutFolderChanged);
  // The result is labelled with frame.current, which is still "/games/one" with identity 1, while
  // the frame now shows "/games/two" with identity 2. That mismatch is what makes it stale.
  fields.result = ArtworkResult{frame.current, nullptr};
  settings.data_job_running = false;
  static_cast<void>(menu_artwork_upkeep(fields, settings, import));
  EXPECT_EQ(import.applied, 0);
  EXPECT_EQ(fields.status, kArtworkResultStale);
  EXPECT_EQ(import.starts, 1) << "page 7 is neither home nor settings";
  // Page 9 is the settings page. The second folder has not had its one start yet, so the count
  // goes from 1 to 2 here, although the folder last changed two frames earlier.
  settings.shell_page = 9;
  static_cast<void>(menu_artwork_upkeep(fields, settings, import));
  EXPECT_EQ(import.starts, 2);
}

TEST(MenuArtworkUpkeep, AResultWaitsForThePointersRelease) {
  ArtworkFields fields;
  RecordingImport import;
  const ArtworkStore store = store_stand_in();
  ArtworkFrame frame = home_of(store, "/games/one", 1);
  static_cast<void>(menu_artwork_upkeep(fields, frame, import));
  // The result carries the very folder, store and identity of the frame, so the pointer is the one
  // thing that can hold it back.
  fields.result = ArtworkResult{frame.current, nullptr};
  frame.pointer_interaction = true;
  const ArtworkOutcome held = menu_artwork_upkeep(fields, frame, import);
  EXPECT_EQ(import.applied, 0);
  // The held frame asks for another repaint, so the result is looked at again even if no input
  // arrives.
  EXPECT_EQ(held.repaint_after, kArtworkRepaint);
  frame.pointer_interaction = false;
  // The test does not set the result a second time: it has to have stayed in the fields through
  // the held frame.
  static_cast<void>(menu_artwork_upkeep(fields, frame, import));
  EXPECT_EQ(import.applied, 1);
}

TEST(MenuArtworkUpkeep, NothingToImportIsSaidOnceUntilTheFolderChanges) {
  ArtworkFields fields;
  RecordingImport import;
  import.source = false;
  const ArtworkStore store = store_stand_in();
  const ArtworkFrame frame = home_of(store, "/games/one", 1);
  static_cast<void>(menu_artwork_upkeep(fields, frame, import));
  EXPECT_EQ(fields.status, kArtworkNotImported);
  // Emptied by the test so that a second writing of the message would show; the next frame has the
  // same folder and must leave it empty.
  fields.status.clear();
  static_cast<void>(menu_artwork_upkeep(fields, frame, import));
  EXPECT_TRUE(fields.status.empty());
  EXPECT_EQ(import.starts, 0);
  import.refusal = "Another data operation is running.";
  import.source = true;
  // A new folder allows one more attempt. There is a source now, so start_import is called, and
  // its refusal text becomes the status.
  static_cast<void>(menu_artwork_upkeep(fields, home_of(store_stand_in(), "/games/two", 2), import));
  EXPECT_EQ(fields.status, "Another data operation is running.");
}

TEST(MenuArtworkSource, TheBundleMatchesInAnyAsciiCase) {
  // The list holds the bundle alone, without the executable, so either file is enough to make a
  // source.
  const std::vector<std::string> files{"DATA/FRONTEND/FRONTEND-MENU-2057.ZKUI"};
  EXPECT_TRUE(artwork_source_in(files, "menus.exe"));
  const std::vector<std::string> executable{"Menus.EXE"};
  EXPECT_TRUE(artwork_source_in(executable, "menus.exe"));
  // The bundle's name followed by ".bak" must not count: the end of the name is compared as well,
  // not just its beginning.
  const std::vector<std::string> other{"Data/Frontend/frontend-menu-2057.zkui.bak"};
  EXPECT_FALSE(artwork_source_in(other, "menus.exe"));
}

TEST(MenuArtworkFolders, PathsCompareComponentByComponent) {
  // Two absent folders are equal, while an absent one differs from any path given.
  EXPECT_TRUE(artwork_folders_equal(std::nullopt, std::nullopt));
  EXPECT_FALSE(artwork_folders_equal(std::string("/a"), std::nullopt));
  // A doubled separator adds no component, so the two spellings are equal. Both keep their
  // trailing slash, so the case says nothing about a path with one against a path without.
  EXPECT_TRUE(artwork_folders_equal(std::string("/games//one/"), std::string("/games/one/")));
  EXPECT_FALSE(artwork_folders_equal(std::string("/games/one"), std::string("/games/two")));
}

}  // namespace
}  // namespace zk::frontend_ui
