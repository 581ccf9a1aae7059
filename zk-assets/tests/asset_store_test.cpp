/*
 * Follows a built AssetStore into use: looking up entries, resolving them to native paths, opening
 * them, and explaining names that the index lacks. Each test indexes a small folder, usually
 * changes the disk or the store afterwards, and checks which error reports the change. Changes
 * that must fall between a check and an open are made by HookedFileSystem, whose before_open
 * callback runs at the name in trigger_name. The store reaches that double by itself in later
 * calls, so the double is declared before the store and outlives it.
 */
#include "zk/assets/asset_store.h"

#include <gtest/gtest.h>

#include "asset_test_print.h"

#include <functional>
#include <string>

#include "hooked_file_system.h"
#include "zk/assets/asset_stream.h"
#include "zk/platform/record_file.h"
#include "zk/testkit/game_folder.h"

namespace zk::assets {
namespace {


// Swaps a real link in where the system makes links that are followed, and has the double answer
// for the name as a link elsewhere (wine).
void swap_in_link(HookedFileSystem& fs, std::string_view name, const std::function<void()>& make_link) {
  if (testkit::symbolic_links_followed()) {
    make_link();
  } else {
    fs.linked_names = {std::string(name)};
  }
}

using testkit::GameFolder;
using Cause = AssetError::Cause;

// Uses the native file system; tests that need the double call build_asset_index themselves.
AssetStore build(const GameFolder& folder) {
  auto store = build_asset_index(folder.root(), standard_asset_source_limits());
  EXPECT_TRUE(store) << store.error().debug_string();
  return std::move(*store);
}

TEST(AssetLookup, FindsEntriesInAnyLetterCase) {
  GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "abc");
  const AssetStore store = build(folder);
  // Neither the letter case nor the separators of the request matter, because the lookup goes by
  // the normalised key.
  const auto entry = lookup_asset_entry(store, "DATA\\gfx\\GFX.DIR");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->get().path, "Data/Gfx/Gfx.dir");
  EXPECT_EQ(entry->get().length, 3u);

  const auto folder_entry = lookup_asset_entry(store, "data/gfx");
  ASSERT_FALSE(folder_entry);
  // For a folder that is indexed, the error shows the spelling on disk. For a missing name, below,
  // there is no such spelling, so the caller's own is shown with its backslashes turned into
  // slashes.
  EXPECT_EQ(folder_entry.error().message(), "Asset path \"Data/Gfx\" is a directory");
  EXPECT_EQ(lookup_asset_entry(store, "Data\\Gfx\\Other.dir").error(),
            AssetError::missing("Data/Gfx/Other.dir"));
  EXPECT_EQ(lookup_asset_entry(store, "a/../b").error(),
            AssetError::invalid_path("a/../b", AssetPathProblem::Traversal));
}

TEST(AssetResolve, GivesTheCanonicalPathOfAnUnchangedFile) {
  GameFolder folder;
  folder.add_file("Data/x.bin", "abc");
  const AssetStore store = build(folder);
  const auto native = resolve_native_asset_path(store, "Data/x.bin");
  ASSERT_TRUE(native) << native.error().debug_string();
  // The native path is the canonical root followed by the path as indexed.
  EXPECT_EQ(*native, store.root + "/Data/x.bin");
  EXPECT_TRUE(verify_asset_root_unchanged(store));
}

TEST(AssetResolve, ReplacedFileIsNoticedButAnAccessTimeAloneIsNot) {
  GameFolder folder;
  folder.add_file("Data/x.bin", "abc");
  const AssetStore store = build(folder);
  // Reading a file may update its access time, so that time must not count as a change.
  folder.set_accessed("Data/x.bin", 1000000000, 5);
  EXPECT_TRUE(resolve_native_asset_path(store, "Data/x.bin"));
  // Cutting the file from 3 bytes to 1 makes its length differ from the stamp.
  folder.truncate("Data/x.bin", 1);
  EXPECT_EQ(resolve_native_asset_path(store, "Data/x.bin").error(), AssetError::source_changed("Data/x.bin"));
}

TEST(AssetResolve, LastWriteTimeChangeIsNoticedToTheNanosecond) {
  GameFolder folder;
  // The time is set before the build so that the stamp holds a known value to move away from.
  folder.add_file("Data/x.bin", "abc").set_modified("Data/x.bin", 1500000000, 100);
  const AssetStore store = build(folder);
  // The smallest step the system keeps: a nanosecond, or a tick of 100 on Windows.
  folder.set_modified("Data/x.bin", 1500000000, platform::windows_build() ? 200 : 101);
  EXPECT_EQ(resolve_native_asset_path(store, "Data/x.bin").error(), AssetError::source_changed("Data/x.bin"));
}

TEST(AssetResolve, FolderReplacedByALinkIsASymlinkAtItsPrefix) {
  if (!testkit::symbolic_links_followed()) GTEST_SKIP() << kNoLinksMessage;
  GameFolder folder;
  GameFolder elsewhere;
  folder.add_file("Data/Sub/x.bin", "abc");
  // The other folder holds the same relative path with the same content, so following the link
  // would find a plausible file. The refusal has to come from the link.
  elsewhere.add_file("Sub/x.bin", "abc");
  const AssetStore store = build(folder);
  folder.rename("Data", "Moved").add_link("Data", elsewhere.root());
  // Renaming inside the root changes the root's own times; they are put back so that the check
  // reaches the link itself.
  folder.set_modified("", store.root_stamp.modified->seconds, store.root_stamp.modified->nanoseconds);
  // The error names "Data", the component that is now a link, and not the file that was asked for.
  EXPECT_EQ(resolve_native_asset_path(store, "Data/Sub/x.bin").error(), AssetError::symlink("Data"));
}

TEST(AssetResolve, RootWithChangedTimesIsSourceChangedAtAssetRoot) {
  GameFolder folder;
  folder.add_file("x.bin", "abc");
  const AssetStore store = build(folder);
  // The empty path stands for the root folder itself.
  folder.set_modified("", 1400000000);
  EXPECT_EQ(verify_asset_root_unchanged(store).error(), AssetError::source_changed("asset root"));
  // The file is unchanged, but the root is checked before anything below it, so the root is what
  // gets reported.
  EXPECT_EQ(resolve_native_asset_path(store, "x.bin").error(), AssetError::source_changed("asset root"));
}

TEST(AssetOpen, OpensAnIndexedFileAndChecksItsStamp) {
  GameFolder folder;
  folder.add_file("Data/x.bin", "abc");
  const AssetStore store = build(folder);
  const auto file = open_indexed_asset_file(store, "Data/x.bin");
  ASSERT_TRUE(file) << file.error().debug_string();
  EXPECT_TRUE(file->metadata.regular);
  EXPECT_EQ(file->metadata.size, 3u);
}

// The window between the path checks and the open: a link swapped in at the last component is
// refused instead of followed.
TEST(AssetOpen, LinkSwappedInAfterTheChecksIsNotFollowed) {
  HookedFileSystem fs;
  GameFolder folder;
  GameFolder secret;
  folder.add_file("Data/x.bin", "abc");
  secret.add_file("secret.bin", "xyz");
  auto store = build_asset_index(fs, folder.root(), standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();
  // The hook is set after the build so that the swap falls into the read below and not into the
  // indexing walk.
  fs.trigger_name = "x.bin";
  fs.before_open = [&] {
    swap_in_link(fs, "x.bin", [&] { folder.remove("Data/x.bin").add_link("Data/x.bin", secret.path("secret.bin")); });
  };
  const auto file = read_asset_file(*store, "Data/x.bin");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), AssetError::symlink("Data/x.bin"));
}

// A different file moved into place keeps the name but not the identity of the indexed one.
TEST(AssetOpen, FileSwappedInAfterTheChecksIsSourceChanged) {
  HookedFileSystem fs;
  GameFolder folder;
  folder.add_file("Data/x.bin", "abc").add_file("Other/y.bin", "xyz");
  auto store = build_asset_index(fs, folder.root(), standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();
  // This refers into the store's index and is used by the callback, so the index must stay as it
  // is until the open is done.
  const AssetIndexEntry& entry = store->index.at("data/x.bin");
  fs.trigger_name = "x.bin";
  fs.before_open = [&] {
    folder.rename("Other/y.bin", "Data/x.bin");
    // Both files are 3 bytes long, and the write time is put back to the indexed one. Size and
    // write time therefore give nothing away, and the check has to go beyond them.
    folder.set_modified("Data/x.bin", entry.stamp.modified->seconds, entry.stamp.modified->nanoseconds);
  };
  const auto file = open_indexed_asset_file(*store, "Data/x.bin");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), AssetError::source_changed("Data/x.bin"));
}

TEST(AssetOpen, FolderSwappedForALinkAfterTheChecksIsNotFollowed) {
  HookedFileSystem fs;
  GameFolder folder;
  GameFolder elsewhere;
  folder.add_file("Data/x.bin", "abc");
  // A path through the link would reach a file of the same name and content, so success here would
  // mean that the link was followed.
  elsewhere.add_file("x.bin", "abc");
  auto store = build_asset_index(fs, folder.root(), standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();
  // The trigger is the folder and not the file: each folder on the way down needs the same
  // protection as the last component.
  fs.trigger_name = "Data";
  fs.before_open = [&] {
    swap_in_link(fs, "Data", [&] { folder.rename("Data", "Moved").add_link("Data", elsewhere.root()); });
  };
  const auto file = open_indexed_asset_file(*store, "Data/x.bin");
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error(), AssetError::symlink("Data"));
}

TEST(AssetIndexWalk, FolderSwappedForALinkBeforeItIsDescendedIntoFailsTheBuild) {
  HookedFileSystem fs;
  GameFolder folder;
  GameFolder elsewhere;
  folder.add_file("Data/Sub/x.bin", "abc");
  elsewhere.add_file("x.bin", "abc");
  // Unlike in the tests above, the hook is set before the build, because the open to be caught is
  // the walk's own, when it goes down into "Sub" after having listed it.
  fs.trigger_name = "Sub";
  fs.before_open = [&] {
    swap_in_link(fs, "Sub", [&] { folder.rename("Data/Sub", "Moved").add_link("Data/Sub", elsewhere.root()); });
  };
  const auto store = build_asset_index(fs, folder.root(), standard_asset_source_limits());
  ASSERT_FALSE(store);
  // One swapped folder fails the whole build; no partial index is returned.
  EXPECT_EQ(store.error(), AssetError::symlink("Data/Sub"));
}

TEST(AssetLocate, PresentMissingAndAppearedNames) {
  GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "abc").add_file("Data/Sounds/a.wav", "x");
  const AssetStore store = build(folder);
  EXPECT_TRUE(locate_asset_beyond_index(store, "data/gfx/gfx.dir"));
  EXPECT_EQ(locate_asset_beyond_index(store, "Data/Gfx/New.dir").error(),
            AssetError::missing("Data/Gfx/New.dir"));
  // Not even the first folder exists here, and the error still carries the full path that was
  // asked for.
  EXPECT_EQ(locate_asset_beyond_index(store, "Nowhere/at/all").error(),
            AssetError::missing("Nowhere/at/all"));
  EXPECT_EQ(locate_asset_beyond_index(store, "data/gfx").error(), AssetError::not_a_file("Data/Gfx"));
}

TEST(AssetLocate, NameThatAppearedAfterIndexingIsSourceChanged) {
  GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "abc");
  AssetStore store = build(folder);
  // Adding a name changes its folder's stamp; the store is rebuilt over that folder, with the new
  // name left out of its index, to reach the listing itself.
  folder.add_file("Data/Gfx/NEW.DIR", "n");
  store = build(folder);
  // The name is now on disk and missing from the index, while the stamps of its folders still
  // match, so the difference can be found only by listing the parent.
  store.index.erase("data/gfx/new.dir");
  // The request is in lower case and the disk has "NEW.DIR", so the listing is compared without
  // regard to case. The error keeps the caller's spelling.
  EXPECT_EQ(locate_asset_beyond_index(store, "data/gfx/new.dir").error(),
            AssetError::source_changed("data/gfx/new.dir"));
  // The first component that the index lacks is "NEW.DIR", and finding it in the listing settles
  // the matter, although "deeper" does not exist. The error names the whole request.
  EXPECT_EQ(locate_asset_beyond_index(store, "Data/Gfx/NEW.DIR/deeper").error(),
            AssetError::source_changed("Data/Gfx/NEW.DIR/deeper"));
}

TEST(AssetLocate, ParentWithMoreEntriesThanTheLimitIsAnIndexLimit) {
  GameFolder folder;
  folder.add_file("Data/a", "1").add_file("Data/b", "2").add_file("Data/c", "3");
  AssetStore store = build(folder);
  // Lowered after the build, which would itself fail with this limit, as the tree has four
  // entries: "Data" and its three files.
  store.limits.entries = 2;
  EXPECT_EQ(locate_asset_beyond_index(store, "Data/zzz").error(),
            AssetError::index_limit("cached missing asset parent", "Data/zzz"));
  // Three names in "Data" fit a limit of 3, so the search completes and the name is reported as
  // missing. What is counted is the names in that one parent, not the four entries of the index.
  store.limits.entries = 3;
  EXPECT_EQ(locate_asset_beyond_index(store, "Data/zzz").error(), AssetError::missing("Data/zzz"));
}

}  // namespace
}  // namespace zk::assets
