// The record files: opening a storage, reading and writing through the temporary siblings, the
// destination and newer-version checks, the leftover sweep and the failure texts.
#include "zk/settings_file/record_storage.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "zk/platform/record_file.h"
#include "zk/settings_file/temporary_sibling.h"

namespace zk::settings_file {
namespace {

namespace fs = std::filesystem;

// Runs the record storage against real files in a scratch folder that is made anew for each test
// and removed afterwards. A test typically plants files with put, saves or reads through the
// handle from storage, and then checks the bytes and the number of entries left behind. The user
// folder itself is not created by SetUp, so tests that need it make it first, directly or through
// put. The later tests drive TemporarySibling directly to hold it at stages that a whole save
// passes through.
class RecordFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at once apart, and the counter keeps the tests
    // within one program apart.
    root_ = fs::temp_directory_path() /
            fmt::format("zk-record-{}-{}", ::getpid(),
                        ::testing::UnitTest::GetInstance()->random_seed() + counter_++);
    // A run that was cut short may have left a folder of the same name, and its files would upset
    // the entry counts.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  [[nodiscard]] std::string folder() const { return (root_ / "pelmora").string(); }
  [[nodiscard]] RecordStorage storage(const RecordKind& kind = kMenuRecord) const {
    // The result is used unchecked, which holds because the scratch path is absolute and opening
    // does not need the folder to exist.
    return *open_record_storage(folder(), kind);
  }
  static void put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    // Binary mode keeps line ends as given on Windows. The stream is a temporary, so the file is
    // closed before the next statement reads or replaces it.
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string text_of(const fs::path& path) {
    // A file that cannot be opened gives an empty string, so an empty result does not prove that
    // the file exists.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  [[nodiscard]] std::size_t entries() const {
    std::size_t n = 0;
    // Temporaries are counted too, since their leading dot does not hide them from the iterator.
    // The folder must exist, or the iterator throws.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder())) ++n;
    return n;
  }

  fs::path root_;
  // It is static because every test gets a new fixture object, and an ordinary member would start
  // again at 0.
  static inline int counter_ = 0;
};

TEST_F(RecordFolder, AWrittenRecordReadsBackAndLeavesNoTemporary) {
  ASSERT_TRUE(write_settings_atomically(storage(), "pelmora-menu\nversion=1\n"));
  const auto read = read_record_file(storage());
  // There are two layers: the outer one says that reading did not fail, the inner one that there
  // was a record.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(std::string((*read)->begin(), (*read)->end()), "pelmora-menu\nversion=1\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(RecordFolder, AMissingFolderOrFileReadsAsNoRecord) {
  // Absence is a normal result and not an error, first without the folder and then with the folder
  // but no file.
  EXPECT_EQ(read_record_file(storage()).value(), std::nullopt);
  fs::create_directories(folder());
  EXPECT_EQ(read_record_file(storage()).value(), std::nullopt);
}

TEST_F(RecordFolder, OpeningRefusesUnboundedFolders) {
  const std::string refusal = "Window storage requires a bounded absolute user directory.";
  // The root of an absolute path on this system.
  const std::string top = platform::windows_build() ? "C:/" : "/";
  // Besides relative, dotted, empty and overlong folders, the bare root and a trailing separator
  // are refused.
  for (const std::string& bad : {std::string("relative/pelmora"), top + "a/../pelmora", top + "a/./b", top,
                                 top + "a/b/", std::string(), top + std::string(kUserFolderLimit, 'a')}) {
    const auto opened = open_record_storage(bad, kWindowRecord);
    ASSERT_FALSE(opened) << bad;
    EXPECT_EQ(opened.error().message(), refusal) << bad;
  }
  // The root and the filler together come to exactly kUserFolderLimit characters, the longest
  // folder accepted. The limit covers the folder alone, as the record's file name is added after
  // it.
  const std::string longest = top + std::string(kUserFolderLimit - top.size(), 'a');
  const auto opened = open_record_storage(longest, kWindowRecord);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->version, 1u);
  EXPECT_EQ(opened->path(), longest + "/window-v1.conf");
}

TEST_F(RecordFolder, TheSizeLimitIsInclusive) {
  put(storage(kWindowRecord).path(), std::string(96, 'x'));
  EXPECT_EQ((*read_record_file(storage(kWindowRecord)))->size(), 96u);
  put(storage(kWindowRecord).path(), std::string(97, 'x'));
  EXPECT_EQ(read_record_file(storage(kWindowRecord)).error().message(),
            "Window preferences exceed 96 bytes.");
}

// The buffer grows as the file is read: every size around its first chunk and its doublings reads
// whole up to the limit, and one byte more than the limit is all that is read of a longer file.
TEST_F(RecordFolder, AFileIsReadWholeUpToOneByteOverTheLimit) {
  struct Case {
    std::size_t size;
    std::size_t limit;
  };
  // The larger cases are chosen around multiples of this size: 300,000 lies beyond 4 x 65,536 =
  // 262,144, and a limit of 130,000 stops just short of 2 x 65,536 = 131,072.
  constexpr std::size_t k64 = 64 * 1024;
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{0, 10}, Case{10, 10}, Case{11, 10}, Case{5000, 10},
                       Case{k64 - 1, 1'000'000}, Case{k64, 1'000'000}, Case{k64 + 1, 1'000'000},
                       Case{300'000, 1'000'000}, Case{k64, k64 - 1}, Case{k64 + 5, k64}, Case{200'000, 130'000},
                       Case{1'000'001, 1'000'000}, Case{1'000'002, 1'000'000}}) {
    std::string text(c.size, '\0');
    // The pattern repeats every 26 bytes and 65,536 leaves a remainder of 16 when divided by 26,
    // so a chunk that is repeated or put in the wrong place shows up as wrong letters.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    const fs::path path = root_ / "bytes.bin";
    put(path, text);
    const auto file = platform::open_file_without_links(path.string());
    ASSERT_TRUE(file) << c.size;
    const auto read = read_file_to_vec(*file, c.limit);
    ASSERT_TRUE(read) << c.size;
    // The extra byte lets a caller tell a full file from one that is too long: with limit 10, a
    // file of 10 bytes gives 10, while files of 11 and of 5,000 bytes both give 11.
    const std::size_t expected = std::min(c.size, c.limit + 1);
    // The sizes must agree before the comparison below, which walks the text for as many bytes as
    // were read.
    ASSERT_EQ(read->size(), expected) << c.size << " of " << c.limit;
    EXPECT_TRUE(std::equal(read->begin(), read->end(), text.begin())) << c.size << " of " << c.limit;
  }
}

TEST_F(RecordFolder, LinksAreRefusedForReadingAndWriting) {
  fs::create_directories(root_ / "elsewhere");
  put(root_ / "elsewhere" / "menu-v1.conf", "theirs");
  const std::string folder_refusal = "Menu storage refuses directory symlinks and non-directories.";
  const std::string file_refusal = "Menu storage refuses destination symlinks and non-regular files.";
  std::error_code error;
  fs::create_directory_symlink(root_ / "elsewhere", folder(), error);
  // Creating a link may be refused, for example to an ordinary Windows account; that part is then
  // skipped instead of failed.
  if (!error) {
    EXPECT_EQ(read_record_file(storage()).error().message(), folder_refusal);
    EXPECT_EQ(write_settings_atomically(storage(), "x").error().message(), folder_refusal);
    // This removes the link and not the folder behind it, so the file in elsewhere is still there
    // for the next link.
    fs::remove(folder());
  }
  fs::create_directories(folder());
  fs::create_symlink(root_ / "elsewhere" / "menu-v1.conf", storage().path(), error);
  if (!error) {
    EXPECT_EQ(read_record_file(storage()).error().message(), file_refusal);
    EXPECT_EQ(write_settings_atomically(storage(), "x").error().message(), file_refusal);
    // The refusal must come before anything is written, or the save would have changed a file
    // outside the user folder.
    EXPECT_EQ(text_of(root_ / "elsewhere" / "menu-v1.conf"), "theirs");
    fs::remove(storage().path());
  }
  // A folder in the file's place is refused on every system.
  fs::create_directory(storage().path());
  EXPECT_EQ(read_record_file(storage()).error().message(), file_refusal);
  EXPECT_EQ(write_settings_atomically(storage(), "x").error().message(), file_refusal);
  fs::remove(storage().path());
  if (!platform::windows_build()) {  // Windows has no named pipe in a folder
    // Opening a pipe for reading normally waits for a writer, so getting an answer here also shows
    // that the read does not hang. Reading and writing word this refusal differently.
    ASSERT_TRUE(platform::create_named_pipe(storage().path()));
    EXPECT_EQ(read_record_file(storage()).error().message(), "Menu storage refuses non-regular files.");
    EXPECT_EQ(write_settings_atomically(storage(), "x").error().message(), file_refusal);
  }
}

TEST_F(RecordFolder, ANewerVersionUnderTheTagIsKept) {
  struct Case {
    std::string stored;
    bool kept;
  };
  // A stored record is kept only if it has this record's tag and a greater version that parses as
  // a whole. 4294967295 is the largest 32-bit value and counts; 4294967296 does not fit and 2x is
  // not a number, so both files are overwritten like any damaged one.
  const Case cases[] = {
      {"pelmora-menu\nversion=2\nsound=1\n", true},
      {"pelmora-menu\nversion=4294967295\n", true},
      {"pelmora-menu\nversion=1\nsound=1\n", false},
      {"zk-display\nversion=2\n", false},
      {"pelmora-menu\nversion=2x\n", false},
      {"pelmora-menu\nversion=4294967296\n", false},
      {"\xff\xfe\x00garbage", false},
      {"", false},
  };
  for (const Case& c : cases) {
    put(storage().path(), c.stored);
    const auto saved = write_settings_atomically(storage(), "pelmora-menu\nversion=1\n");
    if (c.kept) {
      ASSERT_FALSE(saved) << c.stored;
      EXPECT_EQ(saved.error().message(),
                "Menu preferences were saved by a newer version and have been kept unchanged.");
      EXPECT_EQ(text_of(storage().path()), c.stored);
    } else {
      EXPECT_TRUE(saved) << c.stored;
      EXPECT_EQ(text_of(storage().path()), "pelmora-menu\nversion=1\n");
    }
    // A refused save must leave no temporary behind either.
    EXPECT_EQ(entries(), 1u);
  }
  // A storage that writes a later version itself replaces an older one.
  put(storage().path(), "pelmora-menu\nversion=4\n");
  RecordStorage later = storage();
  // The stored version is compared with the one in the handle: 4 was newer than version 1 but is
  // older than 5, so the same file may now be replaced.
  later.version = 5;
  EXPECT_TRUE(write_settings_atomically(later, "pelmora-menu\nversion=5\n"));
}

// Holds a temporary slot as a live writer does: the file exists and its lock is held.
class HeldSlot {
 public:
  explicit HeldSlot(const std::string& path) {
    if (auto file = platform::create_new_file_without_links(path)) {
      // If creating or locking fails, the object holds nothing and the slot stays usable, which
      // the slot checks in the test below would reveal.
      if (platform::lock_file_exclusively(*file, true).value_or(false)) file_ = std::move(*file);
    }
  }

 private:
  // The lock lasts as long as this handle, and moving the object, as a growing vector does, takes
  // the lock along. The file itself is not deleted at the end.
  platform::FileHandle file_;
};

TEST_F(RecordFolder, HeldSlotsAreSkippedAndAllEightHeldFailTheSave) {
  // This also creates the folder, without which the slots below could not be made.
  put(storage().path(), "old");
  const fs::path dir = folder();
  std::vector<HeldSlot> held;
  for (std::uint32_t slot = 0; slot < 7; ++slot)
    held.emplace_back((dir / temporary_sibling_name("menu-v1.conf", slot)).string());
  {
    // With slots 0 to 6 held the eighth is used; dropping it unsaved removes it.
    auto temporary = TemporarySibling::create(storage().path());
    ASSERT_TRUE(temporary);
    EXPECT_EQ(fs::path(temporary->path()), dir / ".menu-v1.conf.tmp.7");
  }
  // The destructor removes a temporary that was not committed, which frees the name for the eighth
  // held slot.
  EXPECT_FALSE(fs::exists(dir / ".menu-v1.conf.tmp.7"));
  held.emplace_back((dir / ".menu-v1.conf.tmp.7").string());
  const auto saved = write_settings_atomically(storage(), "new");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message(), "Menu storage has no free temporary slot; saved value was retained.");
  EXPECT_EQ(text_of(storage().path()), "old");
  // The locks go but the eight files stay, so the next save succeeds only because its sweep clears
  // them.
  held.clear();
  EXPECT_TRUE(write_settings_atomically(storage(), "new"));
  EXPECT_EQ(text_of(storage().path()), "new");
}

TEST_F(RecordFolder, UnheldLeftoversAreSweptSoNoSlotIsLost) {
  put(storage().path(), "old");
  const fs::path dir = folder();
  // Plain files without a lock stand for what a writer leaves when it dies in the middle of a
  // save.
  for (std::uint32_t slot = 0; slot < kTemporarySlots; ++slot)
    put(dir / temporary_sibling_name("menu-v1.conf", slot), "half a reco");
  // A temporary of another record, or a name outside the slots, is not this record's leftover.
  put(dir / ".window-v1.conf.tmp.0", "other");
  // The slots are numbered 0 to 7, so 8 is the first name that the sweep does not reach.
  put(dir / ".menu-v1.conf.tmp.8", "outside");
  ASSERT_TRUE(write_settings_atomically(storage(), "new"));
  EXPECT_EQ(text_of(storage().path()), "new");
  // The slot used for this save is gone as well, since committing renames it to the record's own
  // name.
  for (std::uint32_t slot = 0; slot < kTemporarySlots; ++slot)
    EXPECT_FALSE(fs::exists(dir / temporary_sibling_name("menu-v1.conf", slot)));
  EXPECT_TRUE(fs::exists(dir / ".window-v1.conf.tmp.0"));
  EXPECT_TRUE(fs::exists(dir / ".menu-v1.conf.tmp.8"));
}

TEST_F(RecordFolder, AWiderSearchWithoutTheSweepKeepsLeftoversAndTakesTheFirstFreeSlot) {
  const fs::path dir = folder();
  const std::string destination = (dir / "match.bin").string();
  // This asks for 32 slots with the sweep turned off, so a file in a slot blocks it whether or not
  // anyone holds its lock.
  const TemporarySlots wide{32, false};
  // Slots 9 and 31 are left free. The search goes upwards, so it must take 9 first, and 31 only
  // once 9 is filled.
  for (std::uint32_t slot = 0; slot < 31; ++slot)
    if (slot != 9) put(dir / temporary_sibling_name("match.bin", slot), "left over");
  {
    auto temporary = TemporarySibling::create(destination, wide);
    ASSERT_TRUE(temporary);
    EXPECT_EQ(fs::path(temporary->path()), dir / ".match.bin.tmp.9");
  }
  // The uncommitted temporary was removed at the end of the block, so its name has to be filled by
  // hand.
  put(dir / ".match.bin.tmp.9", "left over");
  {
    auto temporary = TemporarySibling::create(destination, wide);
    ASSERT_TRUE(temporary);
    EXPECT_EQ(fs::path(temporary->path()), dir / ".match.bin.tmp.31");
  }
  put(dir / ".match.bin.tmp.31", "left over");
  const auto full = TemporarySibling::create(destination, wide);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().step, ReplaceStep::NoFreeSlot);
  // Nothing was swept: every leftover is still there.
  for (std::uint32_t slot = 0; slot < 32; ++slot)
    EXPECT_EQ(text_of(dir / temporary_sibling_name("match.bin", slot)), "left over") << slot;
}

TEST_F(RecordFolder, AFailedReplaceLeavesNoTemporaryAndTheOldFile) {
  put(storage().path(), "old");
  // A rename onto a folder that is not empty fails; the temporary goes and the record stays.
  std::string path;
  {
    auto temporary = TemporarySibling::create(storage().path());
    ASSERT_TRUE(temporary);
    path = temporary->path();
    const std::string bytes = "new";
    ASSERT_TRUE(temporary->write_and_sync(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), 3)));
    const fs::path taken = fs::path(folder()) / "taken";
    fs::create_directories(taken / "child");
    // The target is not the file the temporary was created for, but it is in the same folder, so
    // the rename fails because of the full folder in its way and not for crossing file systems.
    const auto committed = temporary->commit(taken.string());
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().step, ReplaceStep::Replace);
    // A failed commit leaves the object uncommitted and the file in place; only the destructor at
    // the end of this block removes it.
    EXPECT_TRUE(fs::exists(path));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(text_of(storage().path()), "old");
}

TEST_F(RecordFolder, AMissingFolderIsCreatedWithItsParents) {
  const RecordStorage deep = *open_record_storage((root_ / "a" / "b" / "pelmora").string(), kComfortRecord);
  ASSERT_TRUE(write_settings_atomically(deep, "zk-comfort\nversion=1\n"));
  EXPECT_EQ(text_of(deep.path()), "zk-comfort\nversion=1\n");
  put(root_ / "file", "x");
  // Opening succeeds because it judges the path's text alone. The plain file standing where a
  // parent folder should be is noticed when the save inspects the disk.
  const RecordStorage blocked = *open_record_storage((root_ / "file" / "pelmora").string(), kComfortRecord);
  // Only the start is compared, as the rest is the system's own error text and differs between
  // platforms.
  EXPECT_TRUE(write_settings_atomically(blocked, "x")
                  .error()
                  .message()
                  .starts_with("Could not inspect directory for comfort preferences: "));
}

TEST(StorageFailureText, NamesTheOperationAndTheRecordInLowerCase) {
  EXPECT_EQ(storage_failure_text(kWindowRecord, "write", "No space left on device"),
            "Could not write window preferences: No space left on device");
  EXPECT_EQ(storage_failure_text(kMultiplayerServersRecord, "replace", "e"),
            "Could not replace multiplayer servers settings: e");
  // The operation is inserted as given, so it may be several words that lead into the record's
  // name.
  EXPECT_EQ(storage_failure_text(kDataFolderRecord, "inspect directory for", "e"),
            "Could not inspect directory for game-data folder record: e");
}

TEST_F(RecordFolder, StorageEntriesAreInspectedWithoutFollowingLinks) {
  fs::create_directories(folder());
  put(fs::path(folder()) / "file", "x");
  // The second argument says whether a folder is wanted, so the same entry is present for one
  // question and refused for the other.
  EXPECT_EQ(inspect_storage_entry(folder(), true).value(), StorageEntry::Present);
  EXPECT_EQ(inspect_storage_entry(folder(), false).value(), StorageEntry::Refused);
  std::error_code error;
  fs::create_directory_symlink(folder(), root_ / "link", error);
  if (!error) {
    // The link leads to a proper folder and is still refused, because the entry itself is judged
    // and not its target.
    EXPECT_EQ(inspect_storage_entry((root_ / "link").string(), true).value(), StorageEntry::Refused);
  }
  EXPECT_EQ(inspect_storage_entry((fs::path(folder()) / "file").string(), false).value(),
            StorageEntry::Present);
  // A missing entry is a value and not an error, which lets callers treat it as no record yet.
  EXPECT_EQ(inspect_storage_entry((root_ / "none").string(), true).value(), StorageEntry::Missing);
}

}  // namespace
}  // namespace zk::settings_file
