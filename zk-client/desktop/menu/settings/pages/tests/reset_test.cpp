// The removal of the user's files and the reset actions: fixed lists, links removed as links at the
// top and anywhere inside the replays tree, nothing outside the user folder touched, the first
// failure stopping the removal with the entries before it gone, and the refusals in their order.
#include "zk/menu_settings_pages/reset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "zk/base/sha256.h"
#include "zk/mission_progress/mission_progress.h"

namespace zk::menu_settings_pages {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zk-settings-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, which is why the pattern is a mutable
    // string. If it fails, path_ stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // A copy would name the same folder, and the first of the two destroyed would delete it under
  // the other.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The error_code overload keeps a failed cleanup from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  [[nodiscard]] const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void put(const fs::path& path, std::string_view text = "x") {
  fs::create_directories(path.parent_path());
  // The temporary stream closes at the end of the statement, so the text is written before the
  // caller goes on. An existing file is replaced.
  std::ofstream(path) << text;
}

TEST(RemoveUserFiles, TheListsHoldTheWindowRecordWithTheSettingsAndTheFolderChoiceNowhere) {
  EXPECT_NE(std::ranges::find(kSettingsFiles, "window-v1.conf"), kSettingsFiles.end());
  EXPECT_EQ(kSettingsFiles.front(), "audio-settings.bin");
  EXPECT_EQ(kSavedDataFiles.back(), "replays");
  // The spans give both lists one type, so a single loop can check them even if their lengths
  // differ. No name may contain "folder", which keeps the game folder choice out of both removals.
  for (const auto list : {std::span<const std::string_view>(kSettingsFiles),
                          std::span<const std::string_view>(kSavedDataFiles)})
    for (const std::string_view name : list) EXPECT_EQ(name.find("folder"), std::string_view::npos) << name;
}

TEST(RemoveUserFiles, MissingEntriesAreSkippedAndPresentOnesCounted) {
  TempDir dir;
  EXPECT_EQ(remove_user_files(dir.path(), kSettingsFiles).value(), 0U);
  // A user folder that does not exist counts as nothing to remove, not as an error.
  EXPECT_EQ(remove_user_files(dir.path() / "never-created", kSettingsFiles).value(), 0U);
  put(dir.path() / "menu-v1.conf");
  put(dir.path() / "window-v1.conf");
  // This name is in neither list, so it must survive and stay out of the count of 2.
  put(dir.path() / "game-folder.txt");
  EXPECT_EQ(remove_user_files(dir.path(), kSettingsFiles).value(), 2U);
  EXPECT_FALSE(fs::exists(dir.path() / "window-v1.conf"));
  EXPECT_TRUE(fs::exists(dir.path() / "game-folder.txt"));
}

TEST(RemoveUserFiles, ALinkNamedReplaysIsRemovedAndItsTargetLeftAlone) {
  TempDir dir;
  TempDir outside;
  put(outside.path() / "keep" / "match.zkreplay", "mine");
  fs::create_directories(dir.path() / "user");
  fs::create_directory_symlink(outside.path() / "keep", dir.path() / "user" / "replays");
  constexpr std::array<std::string_view, 1> kReplays{"replays"};
  EXPECT_EQ(remove_user_files(dir.path() / "user", kReplays).value(), 1U);
  // symlink_status looks at the link itself. A plain exists would follow it and report a leftover
  // link as gone if its target had been deleted.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "user" / "replays")));
  EXPECT_TRUE(fs::exists(outside.path() / "keep" / "match.zkreplay"));
}

TEST(RemoveUserFiles, ARealReplaysTreeGoesWithoutFollowingTheLinksInsideIt) {
  TempDir dir;
  TempDir outside;
  put(outside.path() / "secret.txt", "outside");
  put(outside.path() / "inner" / "deep.txt", "outside");
  const fs::path replays = dir.path() / "replays";
  put(replays / "a.zkreplay");
  put(replays / "season" / "b.zkreplay");
  put(replays / "season" / "old" / "c.zkreplay");
  // One link to a file below the top level and one to a folder directly in the tree: both have to
  // go as links, with their targets outside untouched.
  fs::create_symlink(outside.path() / "secret.txt", replays / "season" / "link-to-file");
  fs::create_directory_symlink(outside.path() / "inner", replays / "link-to-folder");
  constexpr std::array<std::string_view, 1> kReplays{"replays"};
  // The count is of list entries, so the whole tree with its three files and two links is 1.
  EXPECT_EQ(remove_user_files(dir.path(), kReplays).value(), 1U);
  EXPECT_FALSE(fs::exists(fs::symlink_status(replays)));
  EXPECT_TRUE(fs::exists(outside.path() / "secret.txt"));
  EXPECT_TRUE(fs::exists(outside.path() / "inner" / "deep.txt"));
}

TEST(RemoveUserFiles, TheFirstFailureStopsWithTheEntriesBeforeItGone) {
  TempDir dir;
  for (const std::string_view name : kSettingsFiles) put(dir.path() / name);
  // A folder nested deeper than the removal follows cannot be removed, even by the superuser.
  fs::remove(dir.path() / "menu-v1.conf");
  fs::path deep = dir.path() / "menu-v1.conf";
  // The loop runs kMaxRemovalDepth + 1 times, so the nesting below menu-v1.conf is one level more
  // than the constant.
  for (std::size_t i = 0; i <= kMaxRemovalDepth; ++i) deep /= "d";
  fs::create_directories(deep);
  const auto removed = remove_user_files(dir.path(), kSettingsFiles);
  ASSERT_FALSE(removed);
  EXPECT_TRUE(removed.error().starts_with("Could not remove menu-v1.conf: ")) << removed.error();
  // These names come before menu-v1.conf in kSettingsFiles and the ones in the next loop come
  // after it, so changing the order of that list means changing both loops.
  for (const std::string_view gone : {"audio-settings.bin", "cd-order-v1.bin", "music-files-v1.txt",
                                      "display-v1.conf", "video-detail-v1.conf", "comfort-v1.conf"})
    EXPECT_FALSE(fs::exists(dir.path() / gone)) << gone;
  for (const std::string_view kept : {"window-v1.conf", "gameplay-controls.conf", "preview-keys-v1.conf"})
    EXPECT_TRUE(fs::exists(dir.path() / kept)) << kept;
}

TEST(RemoveUserFiles, AReadOnlyFolderNamesTheFileThatCouldNotGo) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser removes files from read-only folders";
  TempDir dir;
  put(dir.path() / "menu-v1.conf");
  // Read and execute still let the entry be found, but deleting a name needs write permission on
  // the folder that holds it.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  constexpr std::array<std::string_view, 1> kMenu{"menu-v1.conf"};
  const auto removed = remove_user_files(dir.path(), kMenu);
  // Restored before the assertions, because a failed ASSERT leaves the test at once and TempDir
  // could then not delete the file.
  fs::permissions(dir.path(), fs::perms::owner_all);
  ASSERT_FALSE(removed);
  EXPECT_TRUE(removed.error().starts_with("Could not remove menu-v1.conf: "));
}

// Stands in for the running program: the tests set the answers in its fields, run an action, then
// read what was written and how often writes were stopped and the window closed. It does not
// record the order of those calls.
class FakeResetDesktop final : public ResetDesktop {
 public:
  bool match = false;
  bool job = false;
  bool mission = false;
  std::optional<fs::path> folder;
  std::optional<std::string> write_error;
  std::optional<mission_progress::MissionProgress> written;
  int stops = 0;
  int closes = 0;

  bool match_running() const override { return match; }
  bool data_job_running() const override { return job; }
  bool mission_busy() const override { return mission; }
  std::optional<fs::path> user_folder() const override { return folder; }
  std::expected<void, std::string> write_mission_progress(
      const mission_progress::MissionProgress& p) override {
    // A set error wins and leaves written as it was, so written holds the last record that was
    // accepted.
    if (write_error) return std::unexpected(*write_error);
    written = p;
    return {};
  }
  void stop_record_writes() override { ++stops; }
  void close_window() override { ++closes; }
};

TEST(ResetAction, RefusalsInTheirOrder) {
  struct Case {
    bool match, job, mission, folder;
    ResetKind kind;
    std::string_view text;
  };
  // The first three rows also set the blockers checked later, so each proves its refusal comes
  // first: with a data job and a busy mission together, the data job's text is expected. The rows
  // without a folder show that its text depends on the kind. The last shows that a busy mission
  // does not come before the missing folder when everything is to be erased.
  const std::array<Case, 6> cases{{
      {true, true, true, true, ResetKind::Everything, kResetMatchRunningText},
      {false, true, true, true, ResetKind::MissionProgress, kResetDataJobText},
      {false, false, true, true, ResetKind::MissionProgress, kResetMissionBusyText},
      {false, false, false, false, ResetKind::MissionProgress, kResetProgressNoFolderText},
      {false, false, false, false, ResetKind::Settings, kResetNoFolderText},
      {false, false, true, false, ResetKind::Everything, kResetNoFolderText},
  }};
  for (const Case& c : cases) {
    FakeResetDesktop desktop;
    desktop.match = c.match;
    desktop.job = c.job;
    desktop.mission = c.mission;
    // The path is only there to make the folder present. These cases must be refused before
    // anything in it matters.
    if (c.folder) desktop.folder = "/nonexistent-user-folder";
    const ResetOutcome outcome = run_reset_action(desktop, c.kind);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.text, c.text);
    // A refusal must leave the program fully working, with its window open and its record writes
    // still on.
    EXPECT_EQ(desktop.closes, 0);
    EXPECT_EQ(desktop.stops, 0);
  }
}

TEST(ResetAction, ProgressIsTheEmptyRecordAndTheProgramKeepsRunning) {
  FakeResetDesktop desktop;
  desktop.folder = "/somewhere";
  const ResetOutcome outcome = run_reset_action(desktop, ResetKind::MissionProgress);
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.text, kProgressResetText);
  ASSERT_TRUE(desktop.written);
  const auto bytes = mission_progress::encode_mission_progress(*desktop.written);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), 8), "ZKMIS001");
  // After the 8 tag bytes, everything up to byte 79 is zero except byte 24, which is 1. A change
  // to the encoded layout or to the empty record's defaults shows up here.
  for (std::size_t i = 8; i < 80; ++i) EXPECT_EQ(bytes[i], i == 24 ? 1 : 0) << i;
  const auto digest = base::sha256(std::span(bytes).first(80));
  // The record ends with a SHA-256 digest of its first 80 bytes, stored from byte 80 on. The
  // digest does not cover itself.
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), bytes.begin() + 80));
  EXPECT_EQ(desktop.closes, 0);

  // With the same desktop and a failing write, the writer's own message has to reach the outcome
  // unchanged.
  desktop.write_error = "disk full";
  EXPECT_EQ(run_reset_action(desktop, ResetKind::MissionProgress).text, "disk full");
}

TEST(ResetAction, SettingsAndEraseStopEveryRecordWriteAndClose) {
  TempDir dir;
  put(dir.path() / "window-v1.conf");
  put(dir.path() / "teams-v1.zklib");
  // Neither action may remove the remembered game folder, so this file is checked after the wider
  // of the two.
  put(dir.path() / "game-folder-v1.conf");
  FakeResetDesktop desktop;
  desktop.folder = dir.path();
  ResetOutcome outcome = run_reset_action(desktop, ResetKind::Settings);
  EXPECT_TRUE(outcome.done);
  EXPECT_EQ(outcome.text, kClosingText);
  // Record writes are stopped as well as the window closed; a write made while closing could
  // otherwise bring back a file that was just removed.
  EXPECT_EQ(desktop.stops, 1);
  EXPECT_EQ(desktop.closes, 1);
  EXPECT_FALSE(fs::exists(dir.path() / "window-v1.conf"));
  EXPECT_TRUE(fs::exists(dir.path() / "teams-v1.zklib"));
  // The second run reuses the folder left by the first, where window-v1.conf is already missing,
  // and must still succeed and take the saved teams.
  outcome = run_reset_action(desktop, ResetKind::Everything);
  EXPECT_TRUE(outcome.done);
  EXPECT_FALSE(fs::exists(dir.path() / "teams-v1.zklib"));
  EXPECT_TRUE(fs::exists(dir.path() / "game-folder-v1.conf"));
}

TEST(ResetAction, AFailedRemovalIsARefusalAndNothingCloses) {
  TempDir dir;
  // A folder nested too deep takes the place of a settings file, which makes the removal fail for
  // every user, the superuser included.
  fs::path deep = dir.path() / "cd-order-v1.bin";
  for (std::size_t i = 0; i <= kMaxRemovalDepth; ++i) deep /= "d";
  fs::create_directories(deep);
  FakeResetDesktop desktop;
  desktop.folder = dir.path();
  const ResetOutcome outcome = run_reset_action(desktop, ResetKind::Settings);
  EXPECT_FALSE(outcome.done);
  // Only the start is compared, since the reason after the file name is not fixed by this test.
  EXPECT_TRUE(outcome.text.starts_with("Could not remove cd-order-v1.bin: "));
  EXPECT_EQ(desktop.closes, 0);
  // Writes must not be stopped when the removal fails, because the program stays open and still
  // has settings to save.
  EXPECT_EQ(desktop.stops, 0);
}

}  // namespace
}  // namespace zk::menu_settings_pages
