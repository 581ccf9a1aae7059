// The user content files: names, bounds and placement outside the game data, the folder and
// destination kinds, the newer-version guard, the bounded read and the save through the slots. A
// temporary user folder stands beside a game-data folder made by our own writers.
#include "zk/profile_content/profile_content.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/platform/record_file.h"
#include "zk/settings_file/temporary_sibling.h"
#include "zk/testkit/game_folder.h"

namespace zk::profile_content {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

// Runs the content-file functions against real entries in temporary folders. Folders puts a game
// folder and a user folder side by side, and its teams() builds the file value that many of the
// tests share. What a save left is mostly read back with file_bytes and entries_of, which do not
// use the code under test, so a wrong read cannot hide a wrong save. Cases that need links or
// named pipes run where the system can make them, and a left-out link case prints a line.
constexpr std::string_view kTeams = "teams-v1.zklib";
constexpr std::uint64_t kTeamsLimit = 42'096;
// With 2 as the newest known version, stored versions 1 and 2 may be replaced and 3 may not.
constexpr NewerVersionGuard kTeamsGuard{{'Z', 'K', 'T', 'E', 'A', 'M', 'S', 0}, 2};

// An absolute user folder of this system, never created.
std::string users_folder() { return platform::windows_build() ? "C:/Users" : "/home"; }
std::string home_folder() { return users_folder() + "/u"; }

// Whether the links the test kit makes are links here; wine makes ones that are neither followed nor
// seen as links, so the cases built on them are left out there, each saying so.
bool links_made() { return testkit::symbolic_links_followed(); }
constexpr std::string_view kNoLinks = "this system makes no link that is followed; its link cases are left out";

// Builds the magic followed by the version with its lowest byte first, so version 3 becomes 3, 0,
// 0, 0 at offset 8. The result is then padded or cut to `size`: 16 adds four filler bytes after
// the 12 of the header, while 11 cuts off the last byte of the version.
std::vector<std::uint8_t> guarded_bytes(std::uint32_t version, std::size_t size = 16) {
  std::vector<std::uint8_t> bytes(kTeamsGuard.magic.begin(), kTeamsGuard.magic.end());
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(version >> shift));
  bytes.resize(size, 0xA5);
  return bytes;
}

// A missing file gives an empty result just as an empty file does, so a test that must tell them
// apart also needs another check.
std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The entries of a folder, by name.
std::vector<std::string> entries_of(const std::string& folder) {
  std::vector<std::string> names;
  // Names that begin with a dot are listed too, so a temporary file left behind by a save shows up
  // in the comparison.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory iterator has no fixed order; sorting lets the lists be compared directly.
  std::ranges::sort(names);
  return names;
}

// The earlier game's data in one folder, the user's content folder in another.
struct Folders {
  testkit::GameFolder game;
  testkit::GameFolder user;
  // The content folder exists and is empty at the start, so a test that needs a missing one passes
  // its own path to teams().
  Folders() {
    game.add_required_files();
    user.add_folder("pelmora");
  }
  [[nodiscard]] std::vector<std::string> roots() const { return {game.root()}; }
  [[nodiscard]] ProfileContentFile teams(std::string folder = {}) const {
    auto file =
        profile_content_file(folder.empty() ? user.path("pelmora") : folder, roots(), kTeams, kTeamsLimit);
    // An ASSERT cannot be used in a function that returns a value. After a failure here the empty
    // file value below lets the test run on without reading a missing result.
    EXPECT_TRUE(file.has_value()) << file.error();
    return file.value_or(ProfileContentFile{});
  }
};

TEST(ProfileContentFile, TheStoreTakesSafeNamesInAnAbsoluteFolder) {
  ProfileFolderStore store;
  // The folder need not exist, because the placement is judged by its nearest existing ancestor.
  // No game-data folder is given, so the names and folder forms alone decide.
  const std::string home = home_folder();
  const auto file = store.profile_content_file(home + "/.config/pelmora", {}, "language.zklang", 4259840);
  ASSERT_TRUE(file.has_value()) << file.error();
  EXPECT_EQ(file->path(), home + "/.config/pelmora/language.zklang");
  EXPECT_FALSE(file->newer_version_guard.has_value());
  EXPECT_EQ(store.profile_content_file(home, {}, "a.bin", 1)->path(), home + "/a.bin");
  EXPECT_TRUE(store.profile_content_file(home, {}, kTeams, kTeamsLimit).has_value());

  // One byte over the longest name that is accepted; the 128-byte name below is the other side of
  // the edge.
  const std::string long_name(129, 'n');
  EXPECT_TRUE(store.profile_content_file(home, {}, std::string(128, 'n'), 10).has_value());
  for (const std::string_view name :
       {".hidden"sv, ".teams-v1.zklib.tmp.0"sv, "a/b"sv, "a\\b"sv, std::string_view(long_name)}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(store.profile_content_file(home, {}, name, 10).error(), kInvalidContentFile);
  }
  // The game-data path rules refuse with their own sentence: no part, a device name, a root, a NUL.
  for (const std::string_view name : {""sv, "con"sv, "LPT1"sv, "/"sv, "\\"sv, "a\0b"sv, "a:b"sv, "dot."sv}) {
    // The sv literals carry their length, so the name with a NUL inside arrives with all three
    // characters. As a plain C string it would end after the "a" and be accepted.
    SCOPED_TRACE(name);
    const auto refused = store.profile_content_file(home, {}, name, 10);
    ASSERT_FALSE(refused.has_value());
    // Only a different, non-empty sentence is asked for, so the wording of the path rules can
    // change without touching this test.
    EXPECT_NE(refused.error(), kInvalidContentFile);
    EXPECT_FALSE(refused.error().empty());
  }
  // In turn: not absolute, no named part, a slash at the end, a "." part and a ".." part.
  for (const std::string& folder : {std::string("relative"), std::string("/"), home + "/", users_folder() + "/./u",
                                    users_folder() + "/../u"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(store.profile_content_file(folder, {}, "a", 10).error(),
              kUnboundedContentDirectory);
  }
  // The last part alone fills the 4,096 bytes, so the folders in front of it push the path over
  // the bound.
  EXPECT_EQ(store.profile_content_file(users_folder() + "/" + std::string(4096, 'u'), {}, "a", 10).error(),
            kUnboundedContentDirectory);
}

TEST(ProfileContentFile, LimitsFromOneByteTo32MiB) {
  struct Case {
    std::uint64_t limit;
    bool accepted;
  };
  // Both sides of each edge: 32 MiB is 32 * 1,048,576 = 33,554,432 bytes, and one byte more is
  // refused.
  for (const Case& c : {Case{0, false}, Case{1, true}, Case{33'554'432, true}, Case{33'554'433, false}}) {
    SCOPED_TRACE(c.limit);
    const auto file = profile_content_file(home_folder(), {}, "a", c.limit);
    EXPECT_EQ(file.has_value(), c.accepted);
    // error() may be read only when there is no value, so the accepted cases skip it.
    if (!c.accepted) {
      EXPECT_EQ(file.error(), kInvalidContentFile);
    }
  }
}

// User content never goes into the earlier game's data: the folder, or the nearest part of it that
// exists, is compared with each game-data folder by canonical path.
TEST(ProfileContentFile, TheFolderMustLieOutsideEveryGameDataFolder) {
  testkit::GameFolder game;
  testkit::GameFolder user;
  game.add_file("Data/readme.txt", std::vector<std::uint8_t>{1});
  game.add_folder("Data2");
  ProfileFolderStore store;
  // The folder that matches stands second, so a check that stopped after the first root would fail
  // this test.
  const std::vector<std::string> roots{user.path("elsewhere-that-exists"), game.path("Data")};
  // The first root must exist, because a root that cannot be resolved ends the check with a system
  // error before the second is compared.
  fs::create_directories(roots[0]);
  // The folder itself and two paths below it that do not exist; for those two, Data is the nearest
  // existing folder and decides.
  std::vector<std::string> inside{game.path("Data"), game.path("Data/Sub"), game.path("Data/not/created/yet")};
  if (links_made()) {
    // The path lies in the user folder by its text and in Data only once the link is resolved, so
    // a comparison of the plain strings would let it through.
    user.add_folder("link-parent").add_link("link-parent/into-game", game.root());
    inside.push_back(user.path("link-parent/into-game/Data/sub"));
  } else {
    std::cout << kNoLinks << "\n";
  }
  for (const std::string& folder : inside) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(store.profile_content_file(folder, roots, "language.zklang", 4259840).error(),
              kContentInsideGameData);
  }
  // Compared part by part: Data2 and a sibling that only begins like the folder are outside it.
  for (const std::string& folder : {game.path("Data2/User"), game.path("Data-user"), game.root()}) {
    // The game root is accepted because it contains the guarded Data folder and does not lie in
    // it; the rule works in one direction.
    SCOPED_TRACE(folder);
    const auto outside = store.profile_content_file(folder, roots, "language.zklang", 4259840);
    ASSERT_TRUE(outside.has_value()) << outside.error();
  }

  // At most 64 game-data folders.
  EXPECT_EQ(
      store.profile_content_file(user.path("profile"), std::vector<std::string>(65, game.root()), "a", 10)
          .error(),
      kInvalidContentFile);
  // The length of the list is what counts, so 64 repeats of one folder stand for 64 folders. The
  // folder repeated here exists and does not contain the profile folder, which leaves the count as
  // the only possible refusal.
  EXPECT_TRUE(
      store.profile_content_file(user.path("profile"), std::vector<std::string>(64, roots[0]), "a", 10)
          .has_value());
}

// A game-data folder that vanished stops every read and write with the system's reason.
TEST(ProfileContentFile, AVanishedGameDataFolderGivesItsSystemError) {
  Folders f;
  f.game.add_folder("Gone");
  const std::vector<std::string> roots{f.game.path("Gone")};
  // Built while the folder still exists, since the same check runs during the building. The last
  // call of this kind below shows it failing once the folder is gone.
  ProfileContentFile file = profile_content_file(f.user.path("pelmora"), roots, kTeams, kTeamsLimit).value();
  f.game.remove("Gone");
  ASSERT_FALSE(fs::exists(roots[0]));
  constexpr std::string_view kMissing = "No such file or directory (os error 2)";
  EXPECT_EQ(check_content_directory(file).error(), kMissing);
  EXPECT_EQ(read_profile_content(file).error(), kMissing);
  const std::vector<std::uint8_t> bytes{1};
  EXPECT_EQ(write_profile_content(file, bytes).error(), kMissing);
  EXPECT_EQ(profile_content_file(f.user.path("pelmora"), roots, kTeams, kTeamsLimit).error(), kMissing);
  // The refusal comes before any temporary file is made, so the content folder stays empty.
  EXPECT_EQ(entries_of(f.user.path("pelmora")), std::vector<std::string>{});
}

TEST(ProfileContentFile, NoExistingPartOfTheFolderIsAnInvalidDirectory) {
  // Filled in directly, because profile_content_file refuses a relative folder by its form and the
  // placement check would not be reached with one.
  ProfileContentFile file{"/no-such-root-anywhere/u", "a", {}, std::nullopt, 10};
  // "/" always exists, so a folder of an absolute path always has an existing ancestor; the rule
  // only refuses when the walk ends without one.
  EXPECT_TRUE(check_content_directory(file).has_value());
  file.directory = "relative/u";
  EXPECT_EQ(check_content_directory(file).error(), kInvalidContentDirectory);
}

TEST(UserStorage, ResolvesTheUserFolderOrGivesTheCallersMessage) {
  Folders f;
  constexpr std::string_view kUnavailable = "User storage is unavailable. Teams can be used for this run.";
  // Without a known folder the caller's sentence comes back word for word and the game-data list
  // plays no part.
  EXPECT_EQ(resolve_user_storage(std::nullopt, f.roots(), kUnavailable).error(), kUnavailable);
  const auto storage = resolve_user_storage(f.user.path("pelmora"), f.roots(), kUnavailable);
  ASSERT_TRUE(storage.has_value()) << storage.error();
  EXPECT_EQ(storage->directory, f.user.path("pelmora"));
  EXPECT_EQ(storage->game_data_roots, f.roots());
  // The canonical form keeps the refusal independent of any link on the way to the temporary
  // directory.
  std::vector<std::string> canonical{fs::canonical(f.game.root()).string()};
  EXPECT_EQ(resolve_user_storage(f.game.path("Data/pelmora"), canonical, kUnavailable).error(),
            "User settings must be outside the original game-data folder");
}

TEST(ContentEntries, FoldersAndDestinationsAreLookedAtWithoutFollowingLinks) {
  Folders f;
  f.user.add_file("file", "x").add_folder("folder");
  // The kinds this system can make: links where they are links, a named pipe where a folder can hold
  // one (Windows has none).
  std::vector<std::string_view> not_folders{"file"};
  std::vector<std::string_view> not_files{"folder"};
  if (links_made()) {
    f.user.add_link("folder-link", f.user.path("pelmora")).add_link("file-link", f.user.path("file"));
    not_folders.push_back("folder-link");
    not_files.insert(not_files.end(), {"folder-link", "file-link"});
  } else {
    std::cout << kNoLinks << "\n";
  }
  if (!platform::windows_build()) {  // Windows has no named pipe in a folder
    ASSERT_TRUE(platform::create_named_pipe(f.user.path("pipe")));
    not_folders.push_back("pipe");
    // A pipe is neither a folder nor a link, so the destination check lets it pass; as a content
    // folder the same pipe is refused below.
    EXPECT_EQ(check_content_destination(f.user.path("pipe")).value(), true);
  }
  const auto folder = [&](std::string_view name) {
    // The folder check looks at the directory alone, so the name and the limit here are mere
    // fillers.
    return ProfileContentFile{f.user.path(name), "a", {}, std::nullopt, 10};
  };
  EXPECT_EQ(content_directory_exists(folder("pelmora")).value(), true);
  EXPECT_EQ(content_directory_exists(folder("missing")).value(), false);
  for (const std::string_view name : not_folders) {
    const auto exists = content_directory_exists(folder(name));
    ASSERT_FALSE(exists.has_value()) << name;
    EXPECT_EQ(exists.error(), kNotRealDirectory) << name;
  }
  // Looking below a plain file gives ENOTDIR and not ENOENT. It must not count as a missing
  // folder, because creating it could not succeed.
  EXPECT_EQ(content_directory_exists(folder("file/below")).error(), "Not a directory (os error 20)");

  EXPECT_EQ(check_content_destination(f.user.path("missing")).value(), false);
  EXPECT_EQ(check_content_destination(f.user.path("file")).value(), true);
  for (const std::string_view name : not_files) {
    const auto destination = check_content_destination(f.user.path(name));
    ASSERT_FALSE(destination.has_value()) << name;
    EXPECT_EQ(destination.error(), kDestinationNotRegular) << name;
  }
}

TEST(ContentRead, AMissingFolderUnderAnAllowedParentIsCreatedByTheFirstWrite) {
  Folders f;
  // Building the value succeeds although two levels are missing, because pelmora is the nearest
  // existing folder and lies outside the game data.
  const ProfileContentFile file = f.teams(f.user.path("pelmora/deeper/still"));
  const auto missing = read_profile_content(file);
  // The result has two layers: the outer one fails only on an error, and an empty inner one means
  // that there is no file.
  ASSERT_TRUE(missing.has_value()) << missing.error();
  EXPECT_FALSE(missing->has_value());
  // A read must not create the folder; that is left to the first write.
  EXPECT_FALSE(fs::exists(f.user.path("pelmora/deeper")));
  const std::vector<std::uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(write_profile_content(file, bytes).has_value());
  EXPECT_EQ(read_profile_content(file).value(), bytes);
  EXPECT_EQ(entries_of(file.directory), std::vector<std::string>{std::string(kTeams)});
  // No file in an existing folder is no file either.
  const auto none = read_profile_content(f.teams());
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST(ContentRead, ExactlyTheLimitIsReadAndOneByteMoreIsRefused) {
  Folders f;
  ProfileContentFile file = f.teams();
  // Lowered on the finished value so that files of 8 and 9 bytes are enough to stand on both sides
  // of the limit.
  file.limit = 8;
  f.user.add_file("pelmora/teams-v1.zklib", std::vector<std::uint8_t>(8, 7));
  EXPECT_EQ(read_profile_content(file).value(), std::vector<std::uint8_t>(8, 7));
  f.user.add_file("pelmora/teams-v1.zklib", std::vector<std::uint8_t>(9, 7));
  EXPECT_EQ(read_profile_content(file).error(), kUserContentTooLarge);
  f.user.add_file("pelmora/teams-v1.zklib", std::vector<std::uint8_t>{});
  // An empty file is content of zero bytes. A missing file would give an empty optional, which
  // does not compare equal to an empty vector.
  EXPECT_EQ(read_profile_content(file).value(), std::vector<std::uint8_t>{});
  // Bytes over the limit are refused before anything is touched.
  EXPECT_EQ(write_profile_content(file, std::vector<std::uint8_t>(9, 1)).error(), kUserContentTooLarge);
  EXPECT_EQ(file_bytes(file.path()), std::vector<std::uint8_t>{});
}

// The read opens the file without following a link and refuses a descriptor that is not a regular
// file, so a pipe put at the destination neither blocks the read nor is read as content.
TEST(ContentRead, LinksFoldersAndPipesAtTheDestinationAreRefused) {
  Folders f;
  const ProfileContentFile file = f.teams();
  if (links_made()) {
    f.game.add_file("Data/teams.bin", "game bytes");
    f.user.add_link("pelmora/teams-v1.zklib", f.game.path("Data/teams.bin"));
    EXPECT_EQ(read_profile_content(file).error(), kDestinationNotRegular);
    EXPECT_EQ(write_profile_content(file, std::vector<std::uint8_t>{1}).error(), kDestinationNotRegular);
    // "game bytes" has 10 characters; the size shows that the refused write did not go through the
    // link into the game data.
    EXPECT_EQ(file_bytes(f.game.path("Data/teams.bin")).size(), 10U);
    f.user.remove("pelmora/teams-v1.zklib");
  } else {
    std::cout << kNoLinks << "\n";
  }
  // A folder in the file's place is the second kind tried, after the link has been removed from
  // the same name.
  f.user.add_folder("pelmora/teams-v1.zklib");
  EXPECT_EQ(read_profile_content(file).error(), kDestinationNotRegular);
  EXPECT_EQ(write_profile_content(file, std::vector<std::uint8_t>{1}).error(), kDestinationNotRegular);
  EXPECT_TRUE(fs::is_directory(file.path()));
  f.user.remove("pelmora/teams-v1.zklib");
  if (!platform::windows_build()) {  // Windows has no named pipe in a folder
    ASSERT_TRUE(platform::create_named_pipe(file.path()));
    EXPECT_EQ(read_profile_content(file).error(), kDestinationNotRegular);
  }
}

TEST(ContentRead, AContentFolderThatIsALinkOrAFileIsRefused) {
  Folders f;
  f.user.add_folder("real").add_file("plain", "x");
  std::vector<std::string_view> refused{"plain"};
  if (links_made()) {
    f.user.add_link("linked", f.user.path("real"));
    refused.push_back("linked");
  } else {
    std::cout << kNoLinks << "\n";
  }
  for (const std::string_view name : refused) {
    SCOPED_TRACE(name);
    // With no game-data folders the placement check has nothing to refuse, so the error can come
    // only from the kind of the folder.
    const ProfileContentFile file{f.user.path(name), std::string(kTeams), {}, std::nullopt, kTeamsLimit};
    EXPECT_EQ(read_profile_content(file).error(), kNotRealDirectory);
    EXPECT_EQ(write_profile_content(file, std::vector<std::uint8_t>{1}).error(), kNotRealDirectory);
  }
  // Nothing was written through the link into the folder it points to.
  EXPECT_EQ(entries_of(f.user.path("real")), std::vector<std::string>{});
}

TEST(NewerVersionGuard, AStoredNewerVersionIsNeverReplaced) {
  struct Case {
    std::string_view what;
    std::vector<std::uint8_t> stored;
    bool replaced;
  };
  // The four bytes after the magic read as version 9, above the guard's 2, so the different magic
  // is the only reason this file may be replaced.
  const std::vector<std::uint8_t> other_magic{'Z', 'K', 'B', 'A', 'N', 'K', 'S', 0, 9, 0, 0, 0};
  // The 11-byte file begins with a matching magic but lacks a whole version, while 12 bytes are
  // the fewest that can be judged. The largest version shows that the comparison is unsigned: as a
  // signed number it would be -1 and look older than 2.
  const std::vector<Case> cases{
      {"version 3", guarded_bytes(3), false},
      {"version 2", guarded_bytes(2), true},
      {"version 1", guarded_bytes(1), true},
      {"an 11-byte file", guarded_bytes(9, 11), true},
      {"another magic", other_magic, true},
      {"version 3 in 12 bytes", guarded_bytes(3, 12), false},
      {"version 2^32-1", guarded_bytes(0xFFFF'FFFF), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New folders for each case, so a file kept by one case cannot affect the next.
    Folders f;
    ProfileContentFile file = f.teams();
    file.newer_version_guard = kTeamsGuard;
    f.user.add_file("pelmora/teams-v1.zklib", c.stored);
    // 20 bytes is a length that none of the stored files has, so the old and the new content
    // cannot be mistaken for each other.
    const std::vector<std::uint8_t> fresh = guarded_bytes(2, 20);
    const auto written = write_profile_content(file, fresh);
    if (c.replaced) {
      EXPECT_TRUE(written.has_value()) << written.error();
      EXPECT_TRUE(check_newer_version(file).has_value());
      EXPECT_EQ(file_bytes(file.path()), fresh);
    } else {
      EXPECT_EQ(written.error(),
                "teams-v1.zklib was saved by a newer version and has been kept unchanged. Move it aside to "
                "save from this version.");
      EXPECT_EQ(check_newer_version(file).error(), written.error());
      EXPECT_EQ(file_bytes(file.path()), c.stored);
    }
    // Holds for both outcomes: neither a finished save nor a refused one leaves a temporary file.
    EXPECT_EQ(entries_of(file.directory), std::vector<std::string>{std::string(kTeams)});
  }
}

TEST(NewerVersionGuard, AStoredFileOverTheLimitBlocksEverySave) {
  Folders f;
  ProfileContentFile file = f.teams();
  file.limit = 16;
  const std::vector<std::uint8_t> big(17, 1);
  f.user.add_file("pelmora/teams-v1.zklib", big);
  // Without a guard the old file is simply replaced.
  EXPECT_TRUE(write_profile_content(file, std::vector<std::uint8_t>{2}).has_value());
  f.user.add_file("pelmora/teams-v1.zklib", big);
  // With a guard the stored file has to be read before it may be replaced. Over the limit it
  // cannot be read, so its version stays unknown and the save is refused.
  file.newer_version_guard = kTeamsGuard;
  EXPECT_EQ(check_newer_version(file).error(), kUserContentTooLarge);
  // The new content is a single byte, so the sentence about the limit speaks of the stored file
  // here.
  EXPECT_EQ(write_profile_content(file, std::vector<std::uint8_t>{2}).error(), kUserContentTooLarge);
  EXPECT_EQ(file_bytes(file.path()), big);
  // No guard passes without looking at the file.
  file.newer_version_guard.reset();
  EXPECT_TRUE(check_newer_version(file).has_value());
}

TEST(ContentWrite, TheSaveLeavesOnlyTheDestinationWithExactlyItsBytes) {
  Folders f;
  const ProfileContentFile file = f.teams();
  // Going from three bytes to none shows that nothing of the old content stays behind, and the
  // last size is exactly the limit, which is still accepted.
  for (const std::vector<std::uint8_t>& bytes :
       {std::vector<std::uint8_t>{1, 2, 3}, std::vector<std::uint8_t>{},
        std::vector<std::uint8_t>(kTeamsLimit, 9)}) {
    SCOPED_TRACE(bytes.size());
    ASSERT_TRUE(write_profile_content(file, bytes).has_value());
    EXPECT_EQ(file_bytes(file.path()), bytes);
    EXPECT_EQ(entries_of(file.directory), std::vector<std::string>{std::string(kTeams)});
  }
}

TEST(ContentWrite, AllEightSlotsHeldKeepThePreviousSave) {
  Folders f;
  const ProfileContentFile file = f.teams();
  const std::vector<std::uint8_t> old{4, 4};
  f.user.add_file("pelmora/teams-v1.zklib", old);
  // Each of these objects occupies one temporary name beside the destination for as long as it
  // lives, as another save in progress would.
  std::vector<settings_file::TemporarySibling> held;
  for (int slot = 0; slot < 8; ++slot)
    held.push_back(settings_file::TemporarySibling::create(file.path()).value());
  EXPECT_EQ(write_profile_content(file, std::vector<std::uint8_t>{5}).error(), kProfileSlotsOccupied);
  EXPECT_EQ(file_bytes(file.path()), old);
  // The eight held files and the old save make nine, so the refused write added nothing.
  EXPECT_EQ(entries_of(file.directory).size(), 9U);
  // Destroying the objects gives their names back, and the next save finds a slot again.
  held.clear();
  EXPECT_TRUE(write_profile_content(file, std::vector<std::uint8_t>{5}).has_value());
}

TEST(ContentWrite, TheCancellableWriteTestsItsFlagBeforeAndAtTheReplace) {
  Folders f;
  const ProfileContentFile file = f.teams();
  const std::vector<std::uint8_t> old{1};
  f.user.add_file("pelmora/teams-v1.zklib", old);
  // Already raised at the call, so the write returns at its first test, before it looks at the
  // folder.
  const std::atomic<bool> raised{true};
  EXPECT_EQ(write_profile_content_cancellable(file, std::vector<std::uint8_t>{2}, raised).error(),
            kContentCancelled);
  std::atomic<bool> cancel{false};
  // The flag is down at the start and is raised by the hook just before the gate's last test. This
  // reaches the point where the bytes are written but the old file has not been replaced.
  EXPECT_EQ(write_profile_content_cancellable(file, std::vector<std::uint8_t>{2}, cancel,
                                              [&] { cancel.store(true); })
                .error(),
            kContentCancelled);
  EXPECT_EQ(file_bytes(file.path()), old);
  // The temporary file of the cancelled save is gone as well.
  EXPECT_EQ(entries_of(file.directory), std::vector<std::string>{std::string(kTeams)});
  cancel.store(false);
  // The hook is optional; left out, it is an empty function that the gate skips.
  EXPECT_TRUE(write_profile_content_cancellable(file, std::vector<std::uint8_t>{2}, cancel).has_value());
  EXPECT_EQ(file_bytes(file.path()), std::vector<std::uint8_t>{2});
}

// The destination check and the guard run again just before the replace: what another program put
// at the destination while the bytes were written is never overwritten.
TEST(ContentSave, WhatAppearsAtTheDestinationDuringTheWriteIsKept) {
  struct Case {
    std::string_view what;
    bool folder;  // else a file of a newer version
    std::string_view text;
  };
  for (const Case& c :
       {Case{"a folder", true, kDestinationNotRegular},
        Case{"a newer version", false,
             "teams-v1.zklib was saved by a newer version and has been kept unchanged. Move it "
             "aside to save from this version."}}) {
    SCOPED_TRACE(c.what);
    Folders f;
    ProfileContentFile file = f.teams();
    file.newer_version_guard = kTeamsGuard;
    f.user.add_file("pelmora/teams-v1.zklib", guarded_bytes(2));
    // The gate runs twice and the swap must happen once, in the first run, before the bytes are
    // written. A second swap would undo and remake the entry just before the checks.
    bool first = true;
    const settings_file::SaveGate gate = [&]() -> std::expected<void, std::string> {
      // exchange returns the old value and stores false in one step, so only the first call enters
      // the block.
      if (std::exchange(first, false)) {
        f.user.remove("pelmora/teams-v1.zklib");
        if (c.folder) {
          f.user.add_folder("pelmora/teams-v1.zklib");
        } else {
          f.user.add_file("pelmora/teams-v1.zklib", guarded_bytes(3));
        }
      }
      return {};
    };
    // Called directly, so the earlier checks of write_content do not run and the refusal must come
    // from the checks made before the replace.
    const auto saved = save_via_temporary_file(file.path(), guarded_bytes(2, 30), gate, file);
    ASSERT_FALSE(saved.has_value());
    // A refusal by a check is a message and not a system error, so its text must reach the user
    // unchanged.
    EXPECT_EQ(saved.error().cause, settings_file::TemporarySaveCause::Message);
    EXPECT_EQ(save_error_text(saved.error(), kProfileSlotsOccupied), c.text);
    if (c.folder) {
      // What appeared during the write is still there: the folder here, the version 3 file in the
      // other case.
      EXPECT_TRUE(fs::is_directory(file.path()));
    } else {
      EXPECT_EQ(file_bytes(file.path()), guarded_bytes(3));
    }
    EXPECT_EQ(entries_of(file.directory), std::vector<std::string>{std::string(kTeams)});
  }
}

TEST(ContentErrors, SystemErrorsShowTheirCodeAndRefusalsTheirText) {
  EXPECT_EQ(io_error_text(settings_file::SystemError{ENOENT, {}}), "No such file or directory (os error 2)");
  EXPECT_EQ(io_error_text(std::make_error_code(std::errc::permission_denied)),
            "Permission denied (os error 13)");
  // An error that carries a text of its own is shown as that text, with no code after it.
  EXPECT_EQ(io_error_text(settings_file::SystemError{0, "Loading cancelled. Previous resources retained."}),
            "Loading cancelled. Previous resources retained.");
  using settings_file::TemporarySaveCause;
  using settings_file::TemporarySaveError;
  constexpr std::string_view kOccupied = "Profile temporary slots are occupied; previous save retained.";
  EXPECT_EQ(save_error_text(TemporarySaveError{TemporarySaveCause::SlotsOccupied, {}, {}, {}}, kOccupied),
            kOccupied);
  // The stage name "sync" does not appear in the sentence, which holds the system's message and
  // code alone.
  EXPECT_EQ(save_error_text(TemporarySaveError{TemporarySaveCause::Io, "sync", {EIO, {}}, {}}, kOccupied),
            "Input/output error (os error 5)");
  // The text for occupied slots is passed in every case but must show up only for that cause; here
  // the refusal's own text wins.
  EXPECT_EQ(save_error_text(TemporarySaveError{TemporarySaveCause::Message, {}, {}, "kept"}, kOccupied),
            "kept");
}

}  // namespace
}  // namespace zk::profile_content
