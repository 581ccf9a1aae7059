// The record writer's calls, on every system: new files without links, the lock a second writer
// waits for, the flush and the replacement in one step, and the user's application-data folder.
#include "zk/platform/record_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "zk/platform/thread.h"

namespace zk::platform {
namespace {

namespace fs = std::filesystem;

// Every test works in a folder of its own with a random number in its name, so runs at the same
// time do not meet.
class RecordFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zk-record-file-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
  }
  // This runs after the test body has returned, so file handles held in its locals are already
  // closed when the folder goes.
  void TearDown() override { fs::remove_all(root_); }
  [[nodiscard]] std::string path(const std::string& name) const { return (root_ / name).string(); }
  [[nodiscard]] static std::string text_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the caller goes on. An existing file is cut first.
  static void put(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path root_;
};

// A view, not a copy: the string must outlive it. A temporary made from a literal lasts until the
// end of the full call, which is enough for write_whole.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST_F(RecordFile, ANewFileIsWrittenFlushedAndReplacesTheOldOneInOneStep) {
  put(path("record"), "old");
  {
    // The new text is built under a second name and flushed before the rename. Renaming first
    // could, after a crash, leave the record's name on a file whose data never reached storage.
    auto file = create_new_file_without_links(path("record.tmp"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(write_whole(*file, bytes_of("the new record")));
    ASSERT_TRUE(flush_to_storage(*file));
    // Compares the file a path leads to now with the one behind the handle; the two can part when
    // a name is replaced.
    EXPECT_TRUE(names_open_file(path("record.tmp"), *file));
    EXPECT_FALSE(names_open_file(path("record"), *file));
    // Readers are not stopped by the writer's lock.
    ASSERT_TRUE(lock_file_exclusively(*file, true).value_or(false));
    EXPECT_EQ(text_of(path("record.tmp")), "the new record");
    EXPECT_EQ(text_of(path("record")), "old");  // nothing is replaced before the rename
    // The rename must work while the handle is still open and locked.
    ASSERT_TRUE(replace_file(path("record.tmp"), path("record")));
  }
  EXPECT_EQ(text_of(path("record")), "the new record");
  EXPECT_FALSE(fs::exists(path("record.tmp")));
}

TEST_F(RecordFile, AReplaceInterruptedAfterTheTemporaryIsWrittenLeavesTheOldFile) {
  put(path("record"), "old");
  {
    auto file = create_new_file_without_links(path("record.tmp"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(write_whole(*file, bytes_of("never placed")));
    ASSERT_TRUE(flush_to_storage(*file));
    // The writer stops here: its temporary goes, the record stays.
    ASSERT_TRUE(remove_file(path("record.tmp")));
  }
  EXPECT_EQ(text_of(path("record")), "old");
  EXPECT_FALSE(fs::exists(path("record.tmp")));
  // Removing a missing file is an error of its own, so a caller can tell it from a removal that
  // happened.
  EXPECT_EQ(remove_file(path("record.tmp")).error(), ENOENT);
}

TEST_F(RecordFile, ATakenNameIsNeverOpenedAsNew) {
  put(path("taken"), "keep");
  // Creation is exclusive: a taken name fails and the old content is not cut.
  EXPECT_EQ(create_new_file_without_links(path("taken")).error(), EEXIST);
  EXPECT_EQ(text_of(path("taken")), "keep");
  std::error_code error;
  // The target does not exist, so a creation that followed the link would make it. The error_code
  // form keeps systems that refuse links from throwing.
  fs::create_symlink(root_ / "target", root_ / "link", error);
  if (error) {
    GTEST_SKIP() << "this system makes no symbolic links: " << error.message();
  }
  // A link to a missing file is not followed to create its target.
  EXPECT_EQ(create_new_file_without_links(path("link")).error(), EEXIST);
  EXPECT_FALSE(fs::exists(root_ / "target"));
  EXPECT_FALSE(open_file_without_links(path("link")));
  // The entry describes the link itself; following it would end in ENOENT.
  EXPECT_TRUE(file_entry_without_links(path("link")).value().link);
}

TEST_F(RecordFile, EntriesAreDescribedWithoutFollowingLinks) {
  put(path("file"), "12345");
  fs::create_directory(root_ / "folder");
  const FileMetadata file = file_entry_without_links(path("file")).value();
  EXPECT_TRUE(file.regular);
  EXPECT_FALSE(file.directory);
  EXPECT_EQ(file.size, 5u);
  EXPECT_TRUE(file_entry_without_links(path("folder")).value().directory);
  EXPECT_EQ(file_entry_without_links(path("missing")).error(), ENOENT);
  EXPECT_EQ(open_file_without_links(path("missing")).error(), ENOENT);
  auto opened = open_file_without_links(path("file"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(open_file_entry(*opened).value().size, 5u);
  std::vector<std::uint8_t> buffer(16);
  // A buffer larger than the file gives a short count, 5 of 16, and the next read returns 0 for
  // the end, not an error.
  EXPECT_EQ(read_file(*opened, buffer).value(), 5u);
  EXPECT_EQ(read_file(*opened, buffer).value(), 0u);
}

TEST_F(RecordFile, ASecondWriterWaitsForTheLock) {
  auto first = create_new_file_without_links(path("slot"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(lock_file_exclusively(*first, true).value_or(false));
  // A separate open of the same file: the lock must also stand between two handles within one
  // process.
  auto second = open_file_without_links(path("slot"));
  ASSERT_TRUE(second);
  // The fallback is true so that a failed call also fails the test; only a real "not obtained"
  // passes.
  EXPECT_FALSE(lock_file_exclusively(*second, false).value_or(true));  // held: refused at once

  // The waiter runs on the program's own worker thread; what it uses is shared, so that a waiter
  // outliving a failed test touches nothing freed.
  struct Waiter {
    FileHandle file;
    // Set just before the first handle lets go. A waiter that holds the lock and still reads false
    // got it too early.
    std::atomic<bool> released{false};
    std::promise<bool> locked_after_release;
  };
  auto waiter = std::make_shared<Waiter>();
  // The handle moves into the shared state, so it stays open until the test and the thread have
  // both dropped that state.
  waiter->file = std::move(*second);
  std::future<bool> answer = waiter->locked_after_release.get_future();
  ASSERT_TRUE(start_detached_thread("zk-lock-waiter", [waiter] {
    const bool locked = lock_file_exclusively(waiter->file, true).value_or(false);
    waiter->locked_after_release.set_value(locked && waiter->released.load());
  }));
  // Time for the waiter to reach the lock; it cannot finish while the lock is held.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // This must come before the reset. In the other order the waiter could take the lock and read
  // false although the lock worked.
  waiter->released = true;
  // Closing the handle is what gives up the lock; there is no separate unlock call.
  first->reset();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(answer.get());
}

TEST_F(RecordFile, AFileIsCutAndRewrittenInPlaceButALinkAtItsNameIsRefused) {
  put(path("file"), "a longer old text");
  {
    // Opening cuts the file. Without that, writing 3 bytes over the 17 old ones would leave
    // "newonger old text".
    auto file = open_file_for_replacing_without_links(path("file"));
    ASSERT_TRUE(file) << file.error();
    ASSERT_TRUE(write_whole(*file, bytes_of("new")));
    ASSERT_TRUE(set_file_permissions(*file, 0640));
  }
  EXPECT_EQ(text_of(path("file")), "new");
  if (!windows_build()) {
    EXPECT_EQ(fs::status(path("file")).permissions(), fs::perms(0640));
  }
  // A missing file is created empty, and the unnamed handle closes at the end of the statement.
  ASSERT_TRUE(open_file_for_replacing_without_links(path("created")));
  EXPECT_EQ(text_of(path("created")), "");
  fs::create_directory(root_ / "folder");
  EXPECT_FALSE(open_file_for_replacing_without_links(path("folder")));
  std::error_code error;
  fs::create_symlink(root_ / "file", root_ / "link", error);
  // Making the link may succeed while the entry is still not reported as a link, so both are
  // checked before relying on it.
  if (error || !file_entry_without_links(path("link")).value().link) {
    GTEST_SKIP() << "this system makes no symbolic links here";
  }
  EXPECT_EQ(open_file_for_replacing_without_links(path("link")).error(), ELOOP);
  // The link points at this file, so an open that followed it would have emptied the text.
  EXPECT_EQ(text_of(path("file")), "new");
}

TEST_F(RecordFile, FoldersAndSecondNamesAreMadeAndRemoved) {
  const auto first = create_private_folder(root_.string(), "zk-private-");
  const auto second = create_private_folder(root_.string(), "zk-private-");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  const std::string name = fs::path(*first).filename().string();
  // The prefix has 11 characters and the generated part 6, so the name has 17.
  EXPECT_EQ(name.size(), std::string("zk-private-").size() + 6) << name;
  EXPECT_TRUE(name.starts_with("zk-private-")) << name;
  EXPECT_TRUE(fs::is_directory(*first));
  EXPECT_TRUE(owned_by_current_user(*first));
  EXPECT_FALSE(owned_by_current_user(path("missing")));
  if (!windows_build()) {
    EXPECT_EQ(fs::status(*first).permissions(), fs::perms(0700));
  }
  EXPECT_TRUE(flush_folder_to_storage(*first));
  // The parent must exist; it is not created on the way.
  EXPECT_EQ(create_private_folder(path("missing"), "x").error(), ENOENT);

  put(path("file"), "shared");
  ASSERT_TRUE(create_hard_link(path("file"), path("second")));
  // Unlike replace_file, a hard link does not take over a name in use.
  EXPECT_EQ(create_hard_link(path("file"), path("second")).error(), EEXIST);
  ASSERT_TRUE(remove_file(path("file")));
  // Removing one name leaves the content reachable through the other.
  EXPECT_EQ(text_of(path("second")), "shared");

  put(*first + "/inside", "x");
  EXPECT_FALSE(remove_folder(*first));  // not empty
  ASSERT_TRUE(remove_file(*first + "/inside"));
  ASSERT_TRUE(remove_folder(*first));
  EXPECT_FALSE(fs::exists(*first));
  EXPECT_EQ(remove_folder(*first).error(), ENOENT);
}

TEST_F(RecordFile, ANamedPipeIsNeitherAFileNorAFolder) {
  if (windows_build()) {
    EXPECT_EQ(create_named_pipe(path("pipe")).error(), ENOTSUP);
    return;
  }
  ASSERT_TRUE(create_named_pipe(path("pipe")));
  const FileMetadata pipe = file_entry_without_links(path("pipe")).value();
  // A pipe has none of the three flags, so a caller that asks for a regular file before opening
  // turns it away.
  EXPECT_FALSE(pipe.regular || pipe.directory || pipe.link);
  EXPECT_EQ(create_named_pipe(path("pipe")).error(), EEXIST);
}

TEST(TemporaryFolder, IsAnAbsoluteFolderWithoutAFinalSeparator) {
  const std::string folder = temporary_folder();
  EXPECT_TRUE(fs::path(folder).is_absolute()) << folder;
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  // Up to three characters the separator may stay, because in a root such as "/" or "C:\" it
  // belongs to the path.
  EXPECT_FALSE(folder.size() > 3 && (folder.ends_with('/') || folder.ends_with('\\'))) << folder;
}

TEST(ApplicationData, EachSystemHasItsVariable) {
  // The cases below keep bare pointers into these two strings, so both must outlive the table.
  const std::string absolute_folder = (fs::temp_directory_path() / "settings").string();
  const std::string home = fs::temp_directory_path().string();
  struct Case {
    ApplicationDataEnvironment environment;
    std::optional<std::string> posix;
    std::optional<std::string> windows;
  };
  // The first two values serve POSIX, the third Windows. A relative first value is ignored and
  // ".config" under the home folder is used; a relative Windows value has no such fallback and
  // gives nothing. Empty values count as unset.
  const Case cases[] = {
      {{absolute_folder.c_str(), home.c_str(), absolute_folder.c_str()}, absolute_folder, absolute_folder},
      {{"relative", home.c_str(), "relative"}, (fs::path(home) / ".config").string(), std::nullopt},
      {{nullptr, nullptr, absolute_folder.c_str()}, std::nullopt, absolute_folder},
      {{nullptr, "", ""}, std::nullopt, std::nullopt},
      {{nullptr, nullptr, nullptr}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    // Each system checks its own column of the table; the other is not compared.
    EXPECT_EQ(application_data_home(c.environment), windows_build() ? c.windows : c.posix);
  }
}

}  // namespace
}  // namespace zk::platform
