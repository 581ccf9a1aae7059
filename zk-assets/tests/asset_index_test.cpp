/*
 * Builds asset indexes over temporary folders and checks what ends up in them and what makes a
 * build fail. Most tests lay out a small tree with GameFolder, run build_asset_index with standard
 * or tightened limits, and compare the whole error, including the path it names. Links are tested
 * twice: through HookedFileSystem, which reports chosen names as links on every system, and with
 * real links where the system follows them. Tests that depend on what names a system can hold skip
 * themselves or part of their body elsewhere.
 */
#include <gtest/gtest.h>

#include "asset_test_print.h"
#include "hooked_file_system.h"

#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/platform/record_file.h"
#include "zk/testkit/game_folder.h"

namespace zk::assets {
namespace {


using testkit::GameFolder;
using Cause = AssetError::Cause;

// Changes one field of the standard limits, so that a refusal in a test can be put down to the
// entry count and not to another limit.
AssetSourceLimits with_entries(std::uint64_t entries) {
  AssetSourceLimits limits = standard_asset_source_limits();
  limits.entries = entries;
  return limits;
}

TEST(AssetIndex, StandardLimitsAreTheProgramsLimits) {
  // Being constexpr, this line also requires the standard limits to stay computable at compile
  // time.
  constexpr AssetSourceLimits limits = standard_asset_source_limits();
  EXPECT_EQ(limits.entries, 16384u);
  EXPECT_EQ(limits.path_bytes, 4194304u);
  EXPECT_EQ(limits.depth, 32u);
  EXPECT_EQ(limits.file_bytes, 16777216u);
}

TEST(AssetIndex, LimitsAboveTheirBoundsAreRefusedBeforeTheDiskIsRead) {
  struct Case {
    AssetSourceLimits limits;
    std::string label;
  };
  // The first four rows exceed one bound by one, for instance 65537 entries against a bound of
  // 65536. The last breaks both entries and depth and expects "entries", which fixes that entries
  // are tested before depth.
  const std::vector<Case> cases = {
      {{65537, 1, 1, 1}, "entries"},       {{1, 16777217, 1, 1}, "path bytes"}, {{1, 1, 33, 1}, "depth"},
      {{1, 1, 1, 67108865}, "file bytes"}, {{70000, 1, 33, 1}, "entries"},
  };
  for (const auto& c : cases) {
    const auto valid = validate_asset_source_limits(c.limits);
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error(), AssetError::invalid_limits(c.label));
    // The folder does not exist, so an Io error here would mean that the disk was reached before
    // the limits were checked.
    const auto built = build_asset_index("/nonexistent/zk-folder", c.limits);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), AssetError::invalid_limits(c.label));
  }
  GameFolder folder;
  // The bounds themselves are still accepted. An empty folder gives an empty index because the
  // root gets no entry of its own.
  const auto built = build_asset_index(folder.root(), AssetSourceLimits{65536, 16777216, 32, 67108864});
  ASSERT_TRUE(built) << built.error().debug_string();
  EXPECT_TRUE(built->index.empty());
}

TEST(AssetIndex, RootMustBeAnUnlinkedFolder) {
  GameFolder folder;
  folder.add_file("file.bin", "x").add_folder("real");
  const auto file = build_asset_index(folder.path("file.bin"), standard_asset_source_limits());
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message(),
            "Selected asset root \"" + folder.path("file.bin") + "\" is not a directory");
  // A link as the root, made where the system makes links and answered for by the double
  // everywhere.
  HookedFileSystem double_fs;
  // On disk "link" is an ordinary folder; the refusal comes from the double's answer alone, which
  // lets this part run where links cannot be made.
  double_fs.linked_names = {"link"};
  folder.add_folder("link");
  const auto answered = build_asset_index(double_fs, folder.path("link"), standard_asset_source_limits());
  ASSERT_FALSE(answered);
  EXPECT_EQ(answered.error().message(),
            "Asset path \"" + folder.path("link") + "\" contains a symlink; supply regular data files");
  if (testkit::symbolic_links_followed()) {
    // The ordinary folder made for the double has to go first, since the real link takes the same
    // name.
    folder.remove("link").add_link("link", folder.path("real"));
    const auto link = build_asset_index(folder.path("link"), standard_asset_source_limits());
    ASSERT_FALSE(link);
    EXPECT_EQ(link.error().message(),
              "Asset path \"" + folder.path("link") + "\" contains a symlink; supply regular data files");
  } else {
    std::cout << kNoLinksMessage << "\n";
  }
  const auto absent = build_asset_index(folder.path("absent"), standard_asset_source_limits());
  ASSERT_FALSE(absent);
  // An absent root is an Io error that keeps the system's kind, not the Missing error used for
  // paths inside the index.
  EXPECT_EQ(absent.error().cause, Cause::Io);
  EXPECT_EQ(absent.error().kind, IoErrorKind::NotFound);
}

TEST(AssetIndex, IndexesFilesAndFoldersInDiskCaseUnderLowerCaseKeys) {
  GameFolder folder;
  folder.add_file("Data/Gfx/Gfx.dir", "0123456789").add_file("Data/land.dat", "ab").add_folder("Empty");
  // The root is given by a detour through "Data/..", and the store must hold the canonical path
  // instead of the text it was given.
  const auto store = build_asset_index(folder.root() + "/Data/..", standard_asset_source_limits());
  ASSERT_TRUE(store) << store.error().debug_string();
  EXPECT_EQ(store->root, platform::native_file_system().canonical_path(folder.root()).value());
  std::vector<std::string> keys;
  for (const auto& [key, entry] : store->index) keys.push_back(key);
  // The keys are compared in iteration order, so the index must yield them sorted, with a folder
  // ahead of its contents. The root is absent from the list.
  EXPECT_EQ(keys,
            (std::vector<std::string>{"data", "data/gfx", "data/gfx/gfx.dir", "data/land.dat", "empty"}));
  const AssetIndexEntry& archive = store->index.at("data/gfx/gfx.dir");
  // The key is lower case, but the entry keeps the spelling found on disk.
  EXPECT_EQ(archive.path, "Data/Gfx/Gfx.dir");
  EXPECT_EQ(archive.length, 10u);
  EXPECT_EQ(archive.stamp.length, 10u);
  EXPECT_FALSE(archive.stamp.directory);
  EXPECT_TRUE(archive.stamp.modified && archive.stamp.created);
  const AssetIndexEntry& data = store->index.at("data");
  // A folder is recorded with length 0, whatever size the system reports for it.
  EXPECT_EQ(data.length, 0u);
  EXPECT_TRUE(data.stamp.directory);
  EXPECT_EQ(store->limits, standard_asset_source_limits());
  EXPECT_TRUE(store->root_stamp.directory);
}

TEST(AssetIndex, NamesThatDifferOnlyByCaseAreRefusedSmallerFirst) {
  GameFolder folder;
  folder.add_folder("data").add_folder("Data");
  // Where the system ignores case, both calls end up at one folder and the count is 1, so there is
  // no collision to test.
  if (std::distance(std::filesystem::directory_iterator(folder.root()), std::filesystem::directory_iterator()) != 2) {
    GTEST_SKIP() << "this system's folders keep one of two names that differ only by case";
  }
  const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
  ASSERT_FALSE(store);
  // "data" is created first, yet "Data" is reported first: the pair is ordered by bytes, and 'D'
  // (0x44) sorts before 'd' (0x64). The message therefore does not depend on the order in which
  // the folder is listed.
  EXPECT_EQ(store.error(), AssetError::case_collision("Data", "data"));
}

TEST(AssetIndex, ALinkedFileOrFolderAnywhereFailsTheBuild) {
  // As the double answers for a link, everywhere.
  {
    struct Case {
      std::string linked;
      std::string entry;
      std::string reported;
    };
    // A linked file is reported by its full relative path, while a linked folder is reported
    // itself, not the file inside it: the build stops at "Linked" without going on to
    // "Linked/inside.bin".
    for (const Case& c : {Case{"file.lnk", "Unused/deep/file.lnk", "Unused/deep/file.lnk"},
                          Case{"Linked", "Linked/inside.bin", "Linked"}}) {
      GameFolder folder;
      folder.add_file("Data/a.bin", "x").add_file(c.entry, "x");
      HookedFileSystem double_fs;
      double_fs.linked_names = {c.linked};
      const auto store = build_asset_index(double_fs, folder.root(), standard_asset_source_limits());
      ASSERT_FALSE(store) << c.linked;
      EXPECT_EQ(store.error(), AssetError::symlink(c.reported));
    }
  }
  // As the system makes them.
  if (!testkit::symbolic_links_followed()) GTEST_SKIP() << kNoLinksMessage;
  // The target lies outside the indexed root and does exist, so the refusals below are due to the
  // link itself and not to a dangling one.
  GameFolder target;
  target.add_file("t.bin", "x");
  {
    GameFolder folder;
    folder.add_file("Data/a.bin", "x").add_link("Unused/deep/file.lnk", target.path("t.bin"));
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::symlink("Unused/deep/file.lnk"));
  }
  {
    GameFolder folder;
    folder.add_link("Linked", target.root());
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::symlink("Linked"));
  }
}

TEST(AssetIndex, UndecodableAndBackslashNamesAreUnsupportedEntries) {
  // Windows names are UTF-16 (the file system tests cover those that are not valid) and a
  // backslash there separates folders.
  if (platform::windows_build()) GTEST_SKIP() << "this system's names are neither bytes nor hold a backslash";
  {
    GameFolder folder;
    // The byte 0xFF cannot occur in UTF-8, so the name cannot be decoded. The error shows U+FFFD
    // (bytes EF BF BD) in its place.
    folder.add_file("bad\xFFname", "x");
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::unsupported_entry("/bad\xEF\xBF\xBDname"));
  }
  {
    GameFolder folder;
    folder.add_file("Data/sub\\name", "x");
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    // The error carries the entry's own name, without the "Data/" in front of it.
    EXPECT_EQ(store.error(), AssetError::unsupported_entry("sub\\name"));
  }
}

TEST(AssetIndex, NamesBreakingThePathRulesAndSpecialFilesAreRefused) {
  // Windows opens its device there instead of making a file (the path rules' own tests cover the
  // name on every system).
  if (!platform::windows_build()) {
    GameFolder folder;
    // An extension does not free a reserved name: "CON.txt" is refused just as "CON" would be.
    folder.add_file("Data/CON.txt", "x");
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::invalid_path("Data/CON.txt", AssetPathProblem::ReservedWindowsName));
  }
  if (!platform::windows_build()) {  // Windows has no named pipe in a folder
    GameFolder folder;
    folder.add_folder("Data");
    // A pipe is neither a regular file nor a folder, and it fails the build instead of being
    // passed over.
    ASSERT_TRUE(platform::create_named_pipe(folder.path("Data/pipe")));
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::unsupported_entry("Data/pipe"));
  }
}

TEST(AssetIndex, EntryCountLimitCountsFilesAndFolders) {
  GameFolder folder;
  folder.add_file("a/b/c.bin", "x");
  // The tree holds three entries: "a", "a/b" and "a/b/c.bin". A limit of 3 is just enough; with 2,
  // the third entry is the one that goes over and is named.
  EXPECT_TRUE(build_asset_index(folder.root(), with_entries(3)));
  const auto store = build_asset_index(folder.root(), with_entries(2));
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), AssetError::index_limit("entry count", "a/b/c.bin"));
}

TEST(AssetIndex, PathBytesLimitCountsEveryRelativePath) {
  GameFolder folder;
  folder.add_file("ab/cd.bin", "x");  // "ab" and "ab/cd.bin": 2 + 9 bytes
  AssetSourceLimits limits = standard_asset_source_limits();
  // The limit is inclusive: 2 + 9 = 11 bytes fit exactly. At 10 the first path still fits and the
  // second one fails. The slash inside a path counts as a byte.
  limits.path_bytes = 11;
  EXPECT_TRUE(build_asset_index(folder.root(), limits));
  limits.path_bytes = 10;
  const auto store = build_asset_index(folder.root(), limits);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error(), AssetError::index_limit("path bytes", "ab/cd.bin"));
}

TEST(AssetIndex, DepthLimitAllowsLevel32AndRefusesLevel33) {
  std::string deep;
  // Gives "d/d/.../d", 32 names and 31 slashes.
  for (int level = 1; level <= 32; ++level) deep += (level > 1 ? "/" : "") + std::string("d");
  {
    GameFolder folder;
    folder.add_folder(deep);  // an empty folder at level 32
    // Swapping the last "d" for an "f" keeps the file at level 32, next to the empty folder, so
    // both kinds of entry are tried at the limit.
    const std::string file_at_32 = deep.substr(0, deep.size() - 1) + "f";
    folder.add_file(file_at_32, "x");
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_TRUE(store) << store.error().debug_string();
    EXPECT_TRUE(store->index.contains(file_at_32));
  }
  {
    GameFolder folder;
    // The file is one level further down, at 33, and it is the file that gets reported, not the
    // level 32 folder holding it.
    folder.add_file(deep + "/x", "x");
    const auto store = build_asset_index(folder.root(), standard_asset_source_limits());
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::index_limit("directory depth", deep + "/x"));
  }
  {
    GameFolder folder;
    folder.add_file("a/b/c", "x");
    AssetSourceLimits limits = standard_asset_source_limits();
    // Shows that the depth comes from the limits passed in: "a" and "a/b" are levels 1 and 2, and
    // "a/b/c" is level 3.
    limits.depth = 2;
    const auto store = build_asset_index(folder.root(), limits);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error(), AssetError::index_limit("directory depth", "a/b/c"));
  }
}

TEST(AssetIndex, ResultToTextGivesTheMessage) {
  // The entry limit of 65537 is one above its bound, so the error is about the limit and not about
  // the missing folder.
  const auto text = asset_store_result_to_text(build_asset_index("/nonexistent", with_entries(65537)));
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "Asset source limit entries exceeds the supported hard bound");
  GameFolder folder;
  EXPECT_TRUE(asset_store_result_to_text(build_asset_index(folder.root(), standard_asset_source_limits())));
}

}  // namespace
}  // namespace zk::assets
