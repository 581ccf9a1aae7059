// The user sound folder: the game-data folders it must lie outside, the remembered folder's limits
// and checks when it is read once per run, and its write through the record writer after an
// inspection.
#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/bank_editor_storage/wav_folder_record.h"
#include "zk/testkit/game_folder.h"

namespace zk::bank_editor_storage {
namespace {

// Reads the file byte for byte. A file that cannot be opened gives an empty string, so a missing
// record shows up as a failed comparison.
std::string read_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode keeps line ends and bytes such as 0xFF as given. The temporary stream closes at
  // the end of the statement, so the text is in the file before the next call reads it.
  std::ofstream(path, std::ios::binary) << text;
}

TEST(WavFolderRecord, TheRememberedFolderIsTakenOnlyWhenTheRecordIsSmallValidAndNamesAFolder) {
  testkit::GameFolder sounds;
  sounds.add_file("yes.wav", std::vector<std::uint8_t>(4, 0));
  const std::string folder = sounds.root();
  // Blanks in front and a line end behind: the text equals `folder` only after trimming on both
  // sides.
  const std::string padded = "  " + folder + "\n";
  struct Case {
    const char* what;
    std::optional<std::string> record;
    std::string wav_folder;
  };
  // The first two records differ by one blank. `padded` is filled up to exactly
  // kWavFolderRecordLimit bytes in the first and to one more in the second, so the second is
  // refused for its size alone: trimmed, it names the same good folder. The size that counts is
  // the one before trimming.
  const std::vector<Case> cases{
      {"4,096 bytes, trimmed", padded + std::string(kWavFolderRecordLimit - padded.size(), ' '), folder},
      {"4,097 bytes", padded + std::string(kWavFolderRecordLimit + 1 - padded.size(), ' '), ""},
      {"no line end", folder, folder},
      {"no record", std::nullopt, ""},
      {"only white space", " \n\t", ""},
      {"a folder that is gone", folder + "/gone", ""},
      {"a file, not a folder", folder + "/yes.wav", ""},
      {"a relative path", "sounds", ""},
      {"not UTF-8", folder + "\xFF", ""},
  };
  for (const Case& c : cases) {
    // A new user folder per case, so that "no record" finds none left by the case before it.
    testkit::GameFolder user;
    if (c.record) write_text(user.root() + "/" + std::string(kWavFolderRecordName), *c.record);
    BankEditingState state;
    load_remembered_wav_folder(state, user.root());
    EXPECT_EQ(state.wav_folder, c.wav_folder) << c.what;
    // The flag is set for a refused or absent record too, so a bad record is not tried again in
    // the same run. The status stays fresh as well: a refusal here is silent.
    EXPECT_TRUE(state.wav_folder_record_read) << c.what;
    EXPECT_EQ(state.status, kFreshBankStatus) << c.what;
  }
}

TEST(WavFolderRecord, TheRecordIsReadOncePerRunAndNotOverAFolderAlreadySet) {
  testkit::GameFolder user;
  testkit::GameFolder sounds;
  write_text(user.root() + "/" + std::string(kWavFolderRecordName), sounds.root());

  BankEditingState chosen;
  chosen.wav_folder = "/chosen/before";
  // The folder already set wins, but this call still uses up the one read of the run. That is why
  // the second call, made after the folder is cleared, leaves it empty although the record names a
  // real folder.
  load_remembered_wav_folder(chosen, user.root());
  EXPECT_EQ(chosen.wav_folder, "/chosen/before");
  chosen.wav_folder.clear();
  load_remembered_wav_folder(chosen, user.root());
  EXPECT_TRUE(chosen.wav_folder.empty());

  BankEditingState first;
  // A load without a user folder also counts as the one read, so the next call ignores the valid
  // record.
  load_remembered_wav_folder(first, std::nullopt);
  load_remembered_wav_folder(first, user.root());
  EXPECT_TRUE(first.wav_folder.empty());
}

TEST(WavFolderRecord, AnInspectedFolderIsRememberedWithoutALineEndAndNoTemporaryFileIsLeft) {
  testkit::GameFolder user;
  BankEditingState state;
  // The inspection's answer is taken only while this job is the one waited for. Taking it ends the
  // wait, so the job is set again before the second inspection below.
  state.job = BankJob::WavFolderInspection;
  ASSERT_TRUE(apply_wav_folder_inspection(state, {"/home/user/sounds", nullptr}, user.root()));
  EXPECT_EQ(state.wav_folder, "/home/user/sounds");
  EXPECT_EQ(state.status, kWavFolderReady);
  // The comparison is exact: a trailing line end in the record would fail it.
  EXPECT_EQ(read_text(user.root() + "/" + std::string(kWavFolderRecordName)), "/home/user/sounds");
  std::vector<std::string> names;
  // The whole folder is listed, so a leftover temporary file would be seen under whatever name it
  // has.
  for (const auto& entry : std::filesystem::directory_iterator(user.root()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{std::string(kWavFolderRecordName)});

  // A second inspection replaces the record.
  state.job = BankJob::WavFolderInspection;
  ASSERT_TRUE(apply_wav_folder_inspection(state, {"/home/user/other", nullptr}, user.root()));
  EXPECT_EQ(read_text(user.root() + "/" + std::string(kWavFolderRecordName)), "/home/user/other");

  // Without a user folder the inspection is still kept, for the run only.
  BankEditingState lone;
  lone.job = BankJob::WavFolderInspection;
  ASSERT_TRUE(apply_wav_folder_inspection(lone, {"/home/user/sounds", nullptr}, std::nullopt));
  EXPECT_TRUE(lone.wav_inspection);
  // The folder is ready, and a second sentence after one blank says that it lasts for this run
  // only.
  EXPECT_EQ(lone.status, std::string(kWavFolderReady) + " " + std::string(kWavFolderKeptForSession));

  // An answer the editor does not wait for is not taken.
  BankEditingState idle;
  EXPECT_FALSE(apply_wav_folder_inspection(idle, {"/home/user/sounds", nullptr}, user.root()));
  EXPECT_TRUE(idle.wav_folder.empty());
  EXPECT_EQ(idle.status, kFreshBankStatus);
}

TEST(WavFolderRecord, ARecordThatCannotBeWrittenAddsItsSentenceAndKeepsTheInspection) {
  testkit::GameFolder user;
  // The record's place is taken by a folder, so the temporary file cannot replace it.
  std::filesystem::create_directories(user.root() + "/" + std::string(kWavFolderRecordName) + "/inside");
  BankEditingState state;
  state.job = BankJob::WavFolderInspection;
  // The answer is still taken when the record's write fails: the return value tells whether the
  // inspection was accepted, not whether it was remembered.
  ASSERT_TRUE(apply_wav_folder_inspection(state, {"/home/user/sounds", nullptr}, user.root()));
  EXPECT_EQ(state.wav_folder, "/home/user/sounds");
  EXPECT_TRUE(state.wav_inspection);
  EXPECT_TRUE(state.status.starts_with(std::string(kWavFolderReady) + " ")) << state.status;
  // The blank accounts for the one extra character, so a longer status means that some reason
  // follows it. Its wording is not pinned.
  EXPECT_GT(state.status.size(), kWavFolderReady.size() + 1);
}

TEST(WavFolderRecord, TheRecordPathIsTheUserFoldersOrSaysWhyThereIsNone) {
  testkit::GameFolder user;
  EXPECT_EQ(wav_folder_record_path(user.root()),
            (std::filesystem::path(user.root()) / std::string(kWavFolderRecordName)).string());
  EXPECT_EQ(wav_folder_record_path(std::nullopt), std::unexpected(std::string(kWavFolderKeptForSession)));
  // An absolute path is required. Only the refusal is checked here, not its sentence.
  EXPECT_FALSE(wav_folder_record_path(std::string("relative/folder")).has_value());
}

TEST(WavFolderRecord, TheProtectedFoldersAreTheCanonicalGameDataFoldersThatExist) {
  testkit::GameFolder game;
  testkit::GameFolder typed;
  // The expected values are canonical too, because the temporary folder itself may be reached
  // through a symbolic link.
  const std::string canonical_game = std::filesystem::canonical(game.root()).string();
  const std::string canonical_typed = std::filesystem::canonical(typed.root()).string();
  // The working folder has no "game" folder here; a missing folder is left out silently.
  ASSERT_FALSE(std::filesystem::exists("game"));
  // The "/." at the end disappears in the canonical form, and the game folder comes before the
  // typed one.
  EXPECT_EQ(protected_game_folders(game.root() + "/.", typed.root()),
            (std::vector<std::string>{canonical_game, canonical_typed}));
  EXPECT_EQ(protected_game_folders(std::nullopt, ""), std::vector<std::string>{});
  // A missing first folder drops out alone; the typed folder after it is still protected.
  EXPECT_EQ(protected_game_folders(game.root() + "/gone", typed.root()),
            std::vector<std::string>{canonical_typed});
}

}  // namespace
}  // namespace zk::bank_editor_storage
