// The field-line and switch rules shared by the text records, the start-up storage handles and the
// preview storage's sentences.
#include "zk/settings_file/record_lines.h"

#include <gtest/gtest.h>

#include "zk/platform/record_file.h"
#include "zk/settings_file/preview_storage_error.h"
#include "zk/settings_file/user_records.h"

namespace zk::settings_file {
namespace {

// Pins the text rules that the records share and the exact sentences shown when they are broken.
// The line tests feed a view that the reader consumes field by field, the storage tests open all
// records for one folder string without creating anything on disk, and the last test fixes the
// preview storage's wording. Messages are compared as whole strings, so a change of wording must
// be made here as well.
TEST(RecordLines, AFieldLineGivesItsValueAndMovesOn) {
  std::string_view rest = "width=1280\nheight=800\n";
  EXPECT_EQ(read_record_line(rest, kWindowRecord, "width").value(), "1280");
  EXPECT_EQ(rest, "height=800\n");
  // The second read starts where the first left the view, so fields must be asked for in the order
  // in which they are stored.
  EXPECT_EQ(read_record_line(rest, kWindowRecord, "height").value(), "800");
  EXPECT_TRUE(rest.empty());
  // Only the first equals sign splits; the value keeps the rest as text.
  rest = "name=a=b\n";
  EXPECT_EQ(read_record_line(rest, kMultiplayerRecord, "name").value(), "a=b");
}

TEST(RecordLines, AMissingOrMisnamedLineNamesTheExpectedField) {
  struct Case {
    std::string_view text;
    const RecordKind* kind;
    std::string_view message;
  };
  // The name must match exactly: a different case, a longer name that begins with width, and a
  // line without an equals sign all count as a missing width. The sentence takes its subject and
  // verb from the record kind, hence "lack" for preferences but "lacks" for the battle setup.
  const Case cases[] = {
      {"", &kWindowRecord, "Window preferences lack width."},
      {"width 1280\n", &kWindowRecord, "Window preferences lack width."},
      {"Width=1280\n", &kWindowRecord, "Window preferences lack width."},
      {"widths=1\n", &kWindowRecord, "Window preferences lack width."},
      {"name\n", &kMultiplayerRecord, "Multiplayer settings lack width."},
      {"teams=\n", &kBattleSetupRecord, "Battle setup lacks width."},
  };
  for (const Case& c : cases) {
    std::string_view rest = c.text;
    const auto value = read_record_line(rest, *c.kind, "width");
    ASSERT_FALSE(value) << c.text;
    EXPECT_EQ(value.error().message(), c.message) << c.text;
    // A failed read leaves the view where it was, so no part of the bad line is consumed.
    EXPECT_EQ(rest, c.text);
  }
}

TEST(RecordLines, AChoiceIsExactlyZeroOrOne) {
  EXPECT_EQ(parse_choice_flag("0", kComfortRecord).value(), false);
  EXPECT_EQ(parse_choice_flag("1", kMenuRecord).value(), true);
  // No trimming or number parsing is allowed: "01" and " 1" are refused although they would read
  // as 1, and "1\r" is what a file with Windows line ends would give.
  for (const std::string_view bad : {"", "2", "01", " 1", "1\r", "true"}) {
    EXPECT_EQ(parse_choice_flag(bad, kComfortRecord).error().message(),
              "Comfort preferences hold an invalid choice.")
        << bad;
    EXPECT_EQ(parse_choice_flag(bad, kMenuRecord).error().message(),
              "Menu preferences hold an invalid choice.");
  }
}

// The root of an absolute path on this system, and a user folder below it.
[[nodiscard]] std::string top() {
  // On Windows a path without a drive is not absolute, and the storages accept absolute folders
  // only.
  return platform::windows_build() ? "C:/" : "/";
}
[[nodiscard]] std::string user_folder() {
  return top() + "home/u/.config/pelmora";
}

TEST(UserRecords, AUsableFolderOpensEveryRecordThere) {
  const UserRecordStorages storages = open_user_record_storages(user_folder());
  // These are the names on disk, and they need not follow the member names: the battle setup lives
  // in play-setup-v1.conf. A changed name would leave records that are already saved unread.
  const std::pair<const OpenedStorage*, std::string_view> expected[] = {
      {&storages.display, "display-v1.conf"},
      {&storages.comfort, "comfort-v1.conf"},
      {&storages.menu, "menu-v1.conf"},
      {&storages.battle_setup, "play-setup-v1.conf"},
      {&storages.multiplayer, "multiplayer-v1.conf"},
      {&storages.multiplayer_servers, "multiplayer-servers-v1.conf"},
      {&storages.window, "window-v1.conf"},
      {&storages.data_folder, "data-folder-v1.conf"},
  };
  for (const auto& [storage, name] : expected) {
    // This has to stop the test on failure, because the next lines reach through the handle.
    ASSERT_TRUE(*storage) << name;
    EXPECT_EQ((*storage)->path(), user_folder() + "/" + std::string(name));
    EXPECT_EQ((*storage)->version, 1u);
  }
}

TEST(UserRecords, NoFolderOrAnUnboundedOneLeavesEveryRecordWithoutStorageAndSaysWhy) {
  const UserRecordStorages none = open_user_record_storages(
      std::unexpected(base::TextError("No absolute user application-data directory is available")));
  for (const OpenedStorage* storage :
       {&none.display, &none.comfort, &none.menu, &none.battle_setup, &none.multiplayer,
        &none.multiplayer_servers, &none.window, &none.data_folder}) {
    ASSERT_FALSE(*storage);
    EXPECT_EQ(storage->error().message(), "No absolute user application-data directory is available");
  }
  // The path is absolute but holds a dot-dot component. Opened directly, each record refuses it in
  // its own words; the preview sentence appears only when the folder went through
  // user_folder_outcome first.
  const UserRecordStorages unbounded = open_user_record_storages(top() + "home/u/../pelmora");
  EXPECT_EQ(unbounded.display.error().message(),
            "Display storage requires a bounded absolute user directory.");
  EXPECT_EQ(unbounded.battle_setup.error().message(),
            "Battle setup storage requires a bounded absolute user directory.");
  EXPECT_EQ(unbounded.window.error().message(), "Window storage requires a bounded absolute user directory.");
}

TEST(UserRecords, TheUserFolderOutcomeIsTheBoundedFolderOrWhyThereIsNone) {
  EXPECT_EQ(user_folder_outcome(user_folder()).value(), user_folder());
  const std::string none = "No absolute user application-data directory is available";
  EXPECT_EQ(user_folder_outcome(std::unexpected(base::TextError(none))).error().message(), none);
  // The second folder is too long by the length of the root: one character over the limit with
  // "/", three with "C:/".
  for (const std::string& unbounded :
       {top() + "home/u/../pelmora", top() + std::string(kUserFolderLimit, 'a')}) {
    const auto outcome = user_folder_outcome(unbounded);
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().message(), "Preview storage requires a bounded absolute user directory");
    // Every record then reports the same reason.
    EXPECT_EQ(open_user_record_storages(outcome).menu.error().message(),
              "Preview storage requires a bounded absolute user directory");
  }
}

TEST(PreviewStorage, EachCauseHasItsSentence) {
  // Unlike the record messages above, these sentences end without a full stop. The last case has
  // no fixed sentence: the operation and the system's text are put into it.
  const std::pair<PreviewStorageError, std::string_view> cases[] = {
      {PreviewStorageError(PreviewStorageCause::UnboundedDirectory),
       "Preview storage requires a bounded absolute user directory"},
      {PreviewStorageError(PreviewStorageCause::LinkOrNonRegular),
       "Preview storage refuses symbolic links and non-regular files"},
      {PreviewStorageError(PreviewStorageCause::NoFreeSlot),
       "Preview storage has no free temporary slot; saved keys were retained"},
      {PreviewStorageError(PreviewStorageCause::RecordTooLarge),
       "Preview preferences exceed the 256-byte limit"},
      {PreviewStorageError(PreviewStorageCause::InvalidLayout),
       "Preview preferences have an invalid record layout"},
      {PreviewStorageError(PreviewStorageCause::UnsupportedVersion),
       "Preview preferences use an unsupported version"},
      {PreviewStorageError(PreviewStorageCause::InvalidKeyName),
       "Preview preferences contain an invalid logical key name"},
      {PreviewStorageError(PreviewStorageCause::SameStepKeys),
       "Preview step keys must use different logical names"},
      {PreviewStorageError::operation_failed("replace", "Permission denied"),
       "Could not replace preview preferences: Permission denied"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(display_preview_storage_error(error), text);
}

}  // namespace
}  // namespace zk::settings_file
