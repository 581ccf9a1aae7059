// The preview keys record: its checks and text, its storage in the user folder (no links, whole
// files only, never over a newer version's file, a save that finds every temporary slot held keeps
// the old record) and how a stored record is put in force when the desktop starts.
#include "zk/shell/preview_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "zk/settings_file/temporary_sibling.h"
#include "zk/shell/desktop_state.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell {
namespace {

namespace fs = std::filesystem;

// Gives a view and copies nothing, so the text must outlive the span. The callers parse within the
// same full expression or from a case that is still alive.
std::span<const std::uint8_t> pk_bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string pk_text_of(const fs::path& path) {
  // Binary mode keeps the line ends as stored, which matters because the record's layout is
  // compared byte by byte. A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void pk_put(const fs::path& path, std::string_view text) {
  // Opening truncates, so an existing file is replaced. The stream closes on return, and the text
  // is then complete for the next read.
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// The one accepted layout: the header, the version, left, then right, each line closed by a single
// newline. It is both the text expected from a save and the text fed to the parser.
constexpr std::string_view kPkStored = "zk-preview-keys\nversion=1\nleft=Q\nright=E\n";

TEST(PreviewKeysRecord, TheTextReadsBackAndEveryOtherLayoutIsRefused) {
  const PreviewKeysRecord record = build_preview_keys_record("Q", "E").value();
  EXPECT_EQ(preview_keys_text(record), kPkStored);
  EXPECT_EQ(parse_preview_keys_record(pk_bytes_of(kPkStored)).value(), record);
  // One character more than the 32 that are accepted further down.
  const std::string long_name(33, 'K');
  const struct {
    std::string text;
    PreviewKeysError error;
  } cases[] = {
      {"zk-preview-keys\nversion=01\nleft=Q\nright=E\n", PreviewKeysError::UnsupportedVersion},
      {"zk-preview-keys\nversion=2\nleft=Q\nright=E\n", PreviewKeysError::UnsupportedVersion},
      {"zk-preview-keys\nversion=\nleft=Q\nright=E\n", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\nversion=1a\nleft=Q\nright=E\n", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\nversion=1\nleft=Q\nright=E", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\nversion=1\nleft=Q\nright=E\n\n", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\r\nversion=1\nleft=Q\nright=E\n", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\nversion=1\nright=E\nleft=Q\n", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\nversion=1\nleft=Q\nright=\xff\n", PreviewKeysError::InvalidLayout},
      {"zk-preview-keys\nversion=1\nleft=" + long_name + "\nright=E\n", PreviewKeysError::InvalidKeyName},
      {"zk-preview-keys\nversion=1\nleft=Q-1\nright=E\n", PreviewKeysError::InvalidKeyName},
      {"zk-preview-keys\nversion=1\nleft=\nright=E\n", PreviewKeysError::InvalidKeyName},
      {"zk-preview-keys\nversion=1\nleft=E\nright=E\n", PreviewKeysError::SameKeyNames},
      {std::string(257, 'x'), PreviewKeysError::TooLarge},
  };
  // The cases also fix which error wins. A number other than plain "1", even "01", is an
  // unsupported version, while "1a" or nothing is a bad layout. The 257 bytes have no valid layout
  // either, yet must be reported as too large, so the size is judged first.
  for (const auto& c : cases) {
    const auto parsed = parse_preview_keys_record(pk_bytes_of(c.text));
    // Reading error() from an expected that holds a value is undefined, so the test has to stop
    // here if the text was accepted.
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), c.error) << c.text;
  }
  // The longest name allowed, the counterpart of the 33 characters refused above.
  EXPECT_TRUE(build_preview_keys_record(std::string(32, 'K'), "E").has_value());
  EXPECT_EQ(message(PreviewKeysError::SameKeyNames), "Preview step keys must use different logical names");
  // A record error must keep its meaning when it is turned into a storage error, here down to the
  // full message.
  EXPECT_EQ(storage_error(PreviewKeysError::TooLarge).message(),
            "Preview preferences exceed the 256-byte limit");
}

TEST(PreviewKeysStorage, WritesAndReadsInTheUserFolder) {
  testkit::GameFolder user;
  const std::string folder = (fs::path(user.root()) / "pelmora").string();
  // No record yet is an ordinary result, an empty optional, and not an error. The test does not
  // create this subfolder itself, and the write below must succeed all the same.
  EXPECT_EQ(read_preview_keys(folder).value(), std::nullopt);
  const PreviewKeysRecord record = build_preview_keys_record("Q", "E").value();
  ASSERT_TRUE(write_preview_keys(folder, record).has_value());
  EXPECT_EQ(pk_text_of(fs::path(folder) / kPreviewKeysFileName), kPkStored);
  EXPECT_EQ(read_preview_keys(folder).value(), record);
  // A relative folder is refused before it can be resolved against whatever the working directory
  // happens to be.
  EXPECT_EQ(read_preview_keys("relative/folder").error().message(),
            "Preview storage requires a bounded absolute user directory");
}

TEST(PreviewKeysStorage, RefusesLinksNewerVersionsAndLargeFiles) {
  testkit::GameFolder user;
  const fs::path folder = user.root();
  const fs::path file = folder / kPreviewKeysFileName;
  // The link's target holds a valid record, so the refusals below can only come from the link and
  // not from the content.
  pk_put(folder / "elsewhere.conf", kPkStored);
  fs::create_symlink(folder / "elsewhere.conf", file);
  const PreviewKeysRecord record = build_preview_keys_record("Z", "X").value();
  constexpr std::string_view kLinkRefusal = "Preview storage refuses symbolic links and non-regular files";
  EXPECT_EQ(read_preview_keys(folder.string()).error().message(), kLinkRefusal);
  EXPECT_EQ(write_preview_keys(folder.string(), record).error().message(), kLinkRefusal);
  // The target is unchanged, so the refused write did not go through the link.
  EXPECT_EQ(pk_text_of(folder / "elsewhere.conf"), kPkStored);
  // This removes the link and not its target. Left in place, it would make the next pk_put write
  // into elsewhere.conf.
  fs::remove(file);

  // Only the version differs from a valid record, so a save has to look at the existing file
  // before replacing it.
  const std::string newer = "zk-preview-keys\nversion=2\nleft=Q\nright=E\n";
  pk_put(file, newer);
  EXPECT_EQ(write_preview_keys(folder.string(), record).error().message(),
            "Preview preferences use an unsupported version");
  EXPECT_EQ(pk_text_of(file), newer);

  // One byte over the limit, which the reader must report as a size error.
  pk_put(file, std::string(257, 'x'));
  EXPECT_EQ(read_preview_keys(folder.string()).error().message(),
            "Preview preferences exceed the 256-byte limit");
}

TEST(PreviewKeysStorage, EveryTemporarySlotHeldKeepsTheOldRecordAndLeftoversAreReclaimed) {
  testkit::GameFolder user;
  const std::string folder = user.root();
  const fs::path file = fs::path(folder) / kPreviewKeysFileName;
  // This is the old record, which the refused save below has to leave whole.
  ASSERT_TRUE(write_preview_keys(folder, build_preview_keys_record("Q", "E").value()).has_value());
  {
    // Eight saves in progress hold every slot.
    std::vector<settings_file::TemporarySibling> held;
    // Each object holds its slot while it lives, so the vector keeps all of them taken until the
    // block ends. Without the block the last save would be refused too.
    for (std::uint32_t i = 0; i < settings_file::kTemporarySlots; ++i)
      held.push_back(settings_file::TemporarySibling::create(file.string()).value());
    EXPECT_EQ(write_preview_keys(folder, build_preview_keys_record("Z", "X").value()).error().message(),
              "Preview storage has no free temporary slot; saved keys were retained");
    EXPECT_EQ(pk_text_of(file), kPkStored);
  }
  // Eight files that nobody holds are what a killed save leaves behind: the next save takes them back.
  for (std::uint32_t i = 0; i < settings_file::kTemporarySlots; ++i)
    pk_put(fs::path(folder) / settings_file::temporary_sibling_name(kPreviewKeysFileName, i), "partial");
  // All the slot names exist again, now as plain files, and the save still succeeds. A slot
  // therefore counts as taken when somebody holds it, not because its file is there.
  ASSERT_TRUE(write_preview_keys(folder, build_preview_keys_record("Z", "X").value()).has_value());
  EXPECT_EQ(pk_text_of(file), "zk-preview-keys\nversion=1\nleft=Z\nright=X\n");
}

TEST(PreviewKeysAtStart, EachStoredRecordGivesItsKeysAndStatus) {
  using Stored = std::expected<std::optional<PreviewKeysRecord>, settings_file::PreviewStorageError>;
  // The record is filled in directly, without build_preview_keys_record and its checks, so names
  // that it might refuse can be tried here as well.
  const auto record = [](std::string left, std::string right) {
    return Stored(std::optional<PreviewKeysRecord>(PreviewKeysRecord{std::move(left), std::move(right)}));
  };
  const struct {
    Stored stored;
    ui::Key left, right;
    std::string_view status;
  } cases[] = {
      {Stored(std::nullopt), ui::Key::A, ui::Key::D, "Preview keys will be saved when applied."},
      {record("Q", "E"), ui::Key::Q, ui::Key::E, "Saved preview keys loaded."},
      {record("q", "E"), ui::Key::J, ui::Key::K,
       "Preview keys not loaded: Unknown or noncanonical preview key q. Current keys retained."},
      {record("Nothing", "E"), ui::Key::J, ui::Key::K,
       "Preview keys not loaded: Unknown or noncanonical preview key Nothing. Current keys retained."},
      {record("Tab", "E"), ui::Key::J, ui::Key::K,
       "Preview keys not loaded: Navigation and editing keys are reserved. Choose another key. Current keys "
       "retained."},
      {Stored(std::unexpected(
           settings_file::PreviewStorageError(settings_file::PreviewStorageCause::InvalidLayout))),
       ui::Key::J, ui::Key::K,
       "Preview keys not loaded: Preview preferences have an invalid record layout. Current keys retained."},
  };
  // J and K stand for the keys already in force and occur in no stored record, so kept keys can be
  // told from loaded ones. No record gives A and D, whereas a bad record keeps J and K. One bad
  // name rejects the pair: "Nothing" with "E" must not set the right key to E.
  for (const auto& c : cases) {
    const PreviewKeysInForce keys = apply_stored_preview_keys(c.stored, ui::Key::J, ui::Key::K);
    EXPECT_EQ(keys.left, c.left) << c.status;
    EXPECT_EQ(keys.right, c.right) << c.status;
    EXPECT_EQ(keys.status, c.status);
  }
}

TEST(PreviewKeysAtStart, TheDesktopPutsTheStoredKeysInForce) {
  testkit::GameFolder user;
  ASSERT_TRUE(write_preview_keys(user.root(), build_preview_keys_record("Q", "E").value()).has_value());
  DataFolderDiscovery discovery = DataFolderDiscovery::none();
  // The user folder is the only thing added to an otherwise empty discovery, so the keys found
  // below must come from the file just written.
  discovery.user_folder = user.root();
  const auto desktop = DesktopState::new_desktop(std::nullopt, discovery);
  EXPECT_EQ(desktop->preview_step_left(), ui::Key::Q);
  EXPECT_EQ(desktop->preview_step_right(), ui::Key::E);
  // The pending choice also starts from the stored key, so the capture agrees with the key in
  // force.
  EXPECT_EQ(desktop->preview_key_capture().pending_left, ui::Key::Q);
  EXPECT_EQ(desktop->preview_keys_status(), "Saved preview keys loaded.");

  // With no user folder the start must still succeed and use A for the left key. Only the
  // beginning of the status is looked for, so the reason given after it is not fixed here.
  const auto without = DesktopState::new_desktop(std::nullopt, DataFolderDiscovery::none());
  EXPECT_EQ(without->preview_step_left(), ui::Key::A);
  EXPECT_NE(without->preview_keys_status().find("Preview keys not loaded: "), std::string::npos);
}

}  // namespace
}  // namespace zk::shell
