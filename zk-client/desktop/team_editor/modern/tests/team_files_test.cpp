// The voice preview's paths and reads, and the team library file with its save on the data job
// slot: round trips, damaged files, a read-only user folder and a save job that never answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "data_job_wait.h"
#include "old_layout_library.h"
#include "teams_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/menu_teams/team_voice.h"
#include "zk/menu_teams/teams_editor.h"
#include "zk/team_editor_storage/team_library_file.h"
#include "zk/testkit/game_folder.h"

namespace zk::menu_teams {
namespace {

using team_editor_storage::kTeamLibraryFileName;
using team_editor_storage::load_team_library_file;
using team_editor_storage::save_team_library_file;
using team_editor_storage::start_team_library_load;
using team_editor_storage::start_team_library_save;
using team_editor_storage::team_library_load_result;
using team_editor_storage::team_library_save_result;

using test::team_record;
namespace fs = std::filesystem;

// Each case lists the paths in the order they are tried: the bank's own folder first, then the
// speech folder itself. A bad bank name costs only the first path, while a bad sound name leaves
// no path at all, even with a good bank such as "Posh".
TEST(TeamVoicePaths, NoBankOrSoundNameReachesOutsideTheSpeechFolder) {
  struct Case {
    std::string bank;
    std::string sound;
    std::vector<std::string> paths;
  };
  // The explicit length keeps the embedded zero byte: P, o, zero, s, h make 5. Built from the bare
  // literal, the string would end after "Po" and the case would test an ordinary name. The sound
  // name in the last case gives its length, 10, for the same reason.
  const std::string nul_bank("Po\0sh", 5);
  for (const Case& c : {
           Case{"Posh", "Hello.wav", {"Data/Wav/Speech/Posh/Hello.wav", "Data/Wav/Speech/Hello.wav"}},
           Case{"", "Hello.wav", {"Data/Wav/Speech/Hello.wav"}},
           Case{"Posh/Extra", "Hello.wav", {"Data/Wav/Speech/Hello.wav"}},
           Case{"Posh\\Extra", "Hello.wav", {"Data/Wav/Speech/Hello.wav"}},
           Case{"..", "Hello.wav", {"Data/Wav/Speech/Hello.wav"}},
           Case{nul_bank, "Hello.wav", {"Data/Wav/Speech/Hello.wav"}},
           Case{"Posh", "../Hello.wav", {}},
           Case{"Posh", "..", {}},
           Case{"Posh", "a/b.wav", {}},
           Case{"Posh", std::string("He\0llo.wav", 10), {}},
       }) {
    EXPECT_EQ(team_voice_paths(c.bank, c.sound), c.paths) << c.bank << " " << c.sound;
  }
}

TEST(TeamVoicePaths, ABankWithASeparatorPreviewsTheSpeechFoldersSound) {
  testkit::GameFolder folder;
  folder.add_file("Data/Wav/Speech/Posh/Hello.wav", "posh hello");
  folder.add_file("Data/Wav/Speech/Hello.wav", "plain hello");
  // The files must be in the folder before this call, as the index is built from what is there.
  auto built = assets::build_asset_index(folder.root(), assets::standard_asset_source_limits());
  ASSERT_TRUE(built.has_value());
  const assets::AssetStore store(std::move(*built));
  // Turns a missing sample into a visible marker, so that a failed check prints readable text and
  // no sample differs from an empty one.
  const auto as_text = [](const std::optional<std::vector<std::uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
  };
  EXPECT_EQ(as_text(read_team_voice_sample(store, "Posh", "Hello.wav")), "posh hello");
  EXPECT_EQ(as_text(read_team_voice_sample(store, "Posh/..", "Hello.wav")), "plain hello");
  // "Gone" is a well-formed bank name with no folder behind it, so here the fallback comes from
  // the read finding nothing at the first path, not from the name being turned down.
  EXPECT_EQ(as_text(read_team_voice_sample(store, "Gone", "Hello.wav")), "plain hello");
  EXPECT_EQ(as_text(read_team_voice_sample(store, "Posh", "Laugh.wav")), "<none>");
}

// Sets or clears the folder's immutable flag, which stops the superuser as well as everyone else.
bool set_immutable(const fs::path& path, bool on) {
  // O_DIRECTORY makes the open fail on anything but a folder.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  int flags = 0;
  // The current flags are read first and only the immutable bit is changed, so the folder's other
  // attributes survive. Either ioctl can fail, for example on a file system without these flags or
  // without the needed privilege; the result is then false and the descriptor is still closed.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

// Owns a fresh temporary folder for one test and deletes it at the end, including when an ASSERT
// or a skip returns early.
struct UserFolder {
  fs::path root;
  // Must be true for as long as the flag is set on the folder, because the destructor relies on it
  // to know that the flag has to be cleared before deletion.
  bool immutable = false;
  UserFolder() {
    // The process id separates test processes running at once, and the clock reading separates
    // folders made within one process.
    root = fs::temp_directory_path() /
           ("zk-teams-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
  }
  ~UserFolder() {
    // The order matters: an immutable folder refuses both a change of permissions and the removal
    // of its entries, and a folder without write permission refuses the removal too.
    if (immutable) static_cast<void>(set_immutable(root, false));
    // The overloads taking an error code don't throw, which a destructor must not do.
    std::error_code ignored;
    fs::permissions(root, fs::perms::owner_all, ignored);
    fs::remove_all(root, ignored);
  }
  [[nodiscard]] std::string folder() const { return root.string(); }
  // Raw bytes of the library file, for exact comparison before and after a save. A file that can't
  // be opened gives an empty vector.
  [[nodiscard]] std::vector<std::uint8_t> file() const {
    std::ifstream in(root / std::string(kTeamLibraryFileName), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST(TeamLibrarySave, TheSaveJobWritesTheUserFolderAndTheLoadReadsItBack) {
  UserFolder user;
  test::TeamsRecords state;
  state.pages.library_state = test::library_of({{1, team_record("Alpha")}});
  state.editor.ready = true;
  // Adds a team to the working copy, so the library has a change that isn't on disk yet.
  const auto id = team_library::upsert_team(state.pages.library_state);
  ASSERT_TRUE(id.has_value());
  data_source::DataJobSlot slot;
  ASSERT_TRUE(start_team_library_save(slot, user.folder(), state.pages.library_state).has_value());
  // Marked only once the start was accepted; finish_team_save later settles this same save with
  // the job's result.
  mark_teams_save(state.pages);
  // The slot holds one job: another start is refused meanwhile.
  EXPECT_FALSE(start_team_library_save(slot, user.folder(), state.pages.library_state).has_value());
  data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the team library job's answer");
  auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  ASSERT_NE(message, nullptr);
  // Two layers: the outer optional tells whether the message answers a save at all, the inner
  // expected whether that save succeeded. Both need checking before the result is used.
  const auto result = team_library_save_result(*message, state.pages.library_state.current);
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(result->has_value()) << result->error();
  const TeamSaveNotice notice = finish_team_save(state.pages, "Team saved", *result);
  EXPECT_EQ(notice.title, "Team saved");
  EXPECT_FALSE(team_library::has_unsaved_team_changes(state.pages.library_state));
  const auto loaded = load_team_library_file(user.folder());
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->current.teams, state.pages.library_state.current.teams);
  EXPECT_EQ(loaded->current.next_team_id, state.pages.library_state.current.next_team_id);
}

TEST(TeamLibraryLoad, TheLoadJobReadsTheFileAndReportsAnAbsentOrDamagedOne) {
  UserFolder user;
  data_source::DataJobSlot slot;
  // Runs one load from start to answer. It uses EXPECT because a fatal ASSERT returns without a
  // value, which this lambda can't do, so a null message is handled by hand. Each answer is taken
  // before the next call, leaving the shared slot free again.
  const auto load = [&] {
    EXPECT_TRUE(start_team_library_load(slot, user.folder()).has_value());
    data_source::DataJobPoll poll =
        data_source::test_support::wait_for_data_job(slot, "the team library job's answer");
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr);
    return message == nullptr ? std::nullopt : team_library_load_result(*message);
  };
  // No file yet: an empty library.
  auto absent = load();
  ASSERT_TRUE(absent.has_value());
  ASSERT_TRUE(absent->has_value()) << absent->error();
  EXPECT_TRUE((*absent)->current.teams.empty());

  // The ids 4 and 9 leave gaps, so a load that renumbered the teams would fail the comparison.
  const TeamLibraryDocument saved = test::library_of({{4, team_record("Alpha")}, {9, team_record("Beta")}});
  ASSERT_TRUE(save_team_library_file(user.folder(), saved).has_value());
  auto read = load();
  ASSERT_TRUE(read.has_value());
  ASSERT_TRUE(read->has_value()) << read->error();
  EXPECT_EQ((*read)->current.teams, saved.current.teams);
  EXPECT_FALSE(team_library::has_unsaved_team_changes(**read));

  // The temporary stream closes at the end of the statement, so the seven bytes that replace the
  // file are written out before the next load starts.
  std::ofstream(fs::path(user.folder()) / kTeamLibraryFileName, std::ios::binary | std::ios::trunc)
      << "damaged";
  auto damaged = load();
  ASSERT_TRUE(damaged.has_value());
  ASSERT_FALSE(damaged->has_value());
  EXPECT_EQ(damaged->error(), team_library::kInvalidTeamLibrary);
  // An answer of another kind of job is not a load's.
  EXPECT_FALSE(
      team_library_load_result(data_source::DataJobMessage{data_source::SetupProfileSaved{}}).has_value());
}

TEST(TeamLibrarySave, AReadOnlyUserFolderKeepsTheOldFileAndTheWorkingCopy) {
  UserFolder user;
  const TeamLibraryDocument old = test::library_of({{1, team_record("Alpha")}});
  ASSERT_TRUE(save_team_library_file(user.folder(), old).has_value());
  const std::vector<std::uint8_t> old_bytes = user.file();
  // Without the write bit no entry can be created, renamed or removed in the folder, while read
  // and execute still let the file be opened.
  fs::permissions(user.root, fs::perms::owner_read | fs::perms::owner_exec);
  // Permission bits don't hold back the superuser, so that case needs the immutable flag. Where it
  // can't be set the save would succeed, and the test is skipped.
  if (::geteuid() == 0) {
    user.immutable = set_immutable(user.root, true);
    if (!user.immutable)
      GTEST_SKIP() << "the superuser can write here and the folder cannot be made immutable";
  }

  test::TeamsRecords state;
  state.pages.library_state = old;
  state.editor.ready = true;
  ASSERT_TRUE(team_library::upsert_team(state.pages.library_state).has_value());
  data_source::DataJobSlot slot;
  ASSERT_TRUE(start_team_library_save(slot, user.folder(), state.pages.library_state).has_value());
  mark_teams_save(state.pages);
  data_source::DataJobPoll poll =
      data_source::test_support::wait_for_data_job(slot, "the team library job's answer");
  auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  ASSERT_NE(message, nullptr);
  const auto result = team_library_save_result(*message, state.pages.library_state.current);
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->has_value());
  const TeamSaveNotice notice = finish_team_save(state.pages, "Team saved", *result);
  EXPECT_EQ(notice.title, "Not saved");
  EXPECT_TRUE(notice.refusal);
  EXPECT_TRUE(notice.text.ends_with(" Existing teams retained.")) << notice.text;
  // The refused save leaves the added team in the working copy: Alpha plus the new one make two.
  EXPECT_EQ(state.pages.library_state.current.teams.size(), 2U);
  // Cleared before the permissions are restored, since an immutable folder refuses that change. If
  // clearing fails the field stays true and the destructor tries again.
  if (user.immutable) user.immutable = !set_immutable(user.root, false);
  fs::permissions(user.root, fs::perms::owner_all);
  EXPECT_EQ(user.file(), old_bytes);
}

TEST(TeamLibrarySave, ASaveJobThatDiesKeepsTheOldFileAndSaysNotSaved) {
  UserFolder user;
  const TeamLibraryDocument old = test::library_of({{1, team_record("Alpha")}});
  ASSERT_TRUE(save_team_library_file(user.folder(), old).has_value());
  const std::vector<std::uint8_t> old_bytes = user.file();

  test::TeamsRecords state;
  state.pages.library_state = old;
  state.editor.ready = true;
  // From here the working copy has no teams, while the saved copy and the file still hold one.
  ASSERT_TRUE(delete_library_team(state.pages.library_state, 1).has_value());
  data_source::DataJobSlot slot;
  // The worker is lost before it runs: its body is dropped and the channel closes unanswered.
  slot.start_thread = [](std::string_view, std::function<void()> body) -> std::expected<void, std::string> {
    body = nullptr;
    // Reports a successful start, so the slot goes on to expect an answer and the loss shows up
    // only when it is polled.
    return {};
  };
  ASSERT_TRUE(start_team_library_save(slot, user.folder(), state.pages.library_state).has_value());
  mark_teams_save(state.pages);
  // One poll is enough: the body was already dropped inside the start call, so there is no thread
  // to wait for.
  data_source::DataJobPoll poll = data_source::poll_data_job(slot);
  auto* message = std::get_if<data_source::DataJobMessage>(&poll);
  ASSERT_NE(message, nullptr);
  const auto result = team_library_save_result(*message, state.pages.library_state.current);
  ASSERT_TRUE(result.has_value());
  const TeamSaveNotice notice = finish_team_save(state.pages, "Team deleted", *result);
  EXPECT_EQ(notice.title, "Not saved");
  // The deletion stays in the working copy although it was not stored, and the saved copy still
  // has its one team, so the two remain different.
  EXPECT_TRUE(state.pages.library_state.current.teams.empty());
  EXPECT_EQ(state.pages.library_state.saved.teams.size(), 1U);
  EXPECT_EQ(user.file(), old_bytes);
  const auto loaded = load_team_library_file(user.folder());
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->current.teams, old.current.teams);
}

TEST(TeamLibraryFile, AFileOfAnEarlierBuildLoadsAndTheNextSaveWritesTheCurrentLayout) {
  UserFolder user;
  const std::vector<std::uint8_t> old = team_library::test::old_layout_team_library();
  // Written byte for byte in binary mode; the temporary stream closes with the statement, before
  // the load below.
  std::ofstream(user.root / std::string(kTeamLibraryFileName), std::ios::binary)
      .write(reinterpret_cast<const char*>(old.data()), static_cast<std::streamsize>(old.size()));
  test::TeamsRecords state;
  auto loaded = load_team_library_file(user.folder());
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  state.pages.library_state = std::move(*loaded);
  state.editor.ready = true;
  ASSERT_EQ(state.pages.library_state.current.teams.size(), 3U);
  EXPECT_EQ(state.pages.library_state.current.teams[1].id, 3U);
  EXPECT_EQ(state.pages.library_state.current.teams[1].record, team_record("Bots", 75, "Posh"));
  EXPECT_EQ(state.pages.library_state.current.next_team_id, 6U);

  // Selects by id, not by position: id 3 is the team at index 1. The selection fills the field
  // draft that the next line dereferences.
  select_team_for_editing(state.pages, true, 3);
  state.pages.field_draft->name = "Robots";
  // Carries the draft's new name into the team's record in the library. The save below writes the
  // library and takes no draft, so without this step "Robots" would not reach the file.
  ASSERT_TRUE(validate_team_fields(state.pages).has_value());
  ASSERT_TRUE(save_team_library_file(user.folder(), state.pages.library_state).has_value());
  const std::vector<std::uint8_t> written = user.file();
  // Three teams give 96 + 3 * 420 = 1356 bytes. This is an ASSERT because the next check reads
  // four bytes at offset 8.
  ASSERT_EQ(written.size(), 96U + 3 * 420);
  EXPECT_EQ(base::read_u32_le(written, 8), 2U);
  const auto again = load_team_library_file(user.folder());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(again->current, state.pages.library_state.current);
  EXPECT_EQ(team_library::decode_team_fields(again->current.teams[1].record).name, "Robots");
}

TEST(TeamLibraryFile, AnAbsentFileIsAnEmptyLibraryAndARelativeFolderIsRefused) {
  UserFolder user;
  const auto empty = load_team_library_file(user.folder());
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->current.teams.empty());
  // A relative folder would depend on the process's working directory, so load and save both
  // return an error for it.
  EXPECT_FALSE(load_team_library_file("relative/folder").has_value());
  EXPECT_FALSE(save_team_library_file("relative/folder", TeamLibraryDocument{}).has_value());
}

}  // namespace
}  // namespace zk::menu_teams
