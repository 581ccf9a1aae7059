// The scheme library's and the legacy copies' jobs on the real worker over a temporary user folder,
// and the editing lifecycle over a game-data folder of supplied schemes. Every wait is for the job's
// own end: the worker's body releases a semaphore when it has sent its answer.
#include "zk/scheme_editor_storage/scheme_storage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <semaphore>

#include "zk/assets/asset_store.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::scheme_editor_storage {
namespace {

namespace fs = std::filesystem;
using data_source::DataJobMessage;
using scheme_library::kSchemeLibraryFileName;

// Reads the whole file into memory. A path that cannot be opened gives an empty vector, not an
// error, so a test that expects bytes sees the absence as a failed comparison or a failed decode.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the path held. The stream closes when the function returns, so a job started
// afterwards reads the complete contents.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A folder that lives as long as its owner. The process id and the clock ticks in its name keep
// parallel test processes and successive rigs out of each other's files.
struct UserFolder {
  fs::path root;
  UserFolder() {
    root = fs::temp_directory_path() /
           ("zk-scheme-storage-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(root);
  }
  ~UserFolder() {
    // The overload with an error code does not throw when the removal fails; an exception leaving
    // a destructor would end the whole test process.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  [[nodiscard]] fs::path library() const { return root / std::string(kSchemeLibraryFileName); }
};

// The desk is bound to the rig's own members, so a test prepares the editor by setting them and
// reads the result of a call from the same places. The user folder is declared first: it exists
// before the desk takes its path, and it is removed only after the other members are gone.
struct Rig {
  UserFolder user;
  data_source::DataJobSlot slot;
  std::string status;
  SchemeEditorState state;
  scheme_editor::SchemeEditorDocuments documents;
  bool leave_after_save = false;
  bool option_back_choice = false;
  bool weapon_back_choice = false;
  std::uint8_t setup_row = 0;
  int leaves = 0;
  std::vector<std::vector<std::uint8_t>> applied_to_setup;
  // Starts at zero, so answer() blocks until a job body has ended. It is shared because the worker
  // is detached: the job's own copy of the pointer keeps the semaphore alive even if the test ends
  // before the release.
  std::shared_ptr<std::counting_semaphore<8>> finished = std::make_shared<std::counting_semaphore<8>>(0);
  SchemeStorageDesk desk{slot, status, state, documents, leave_after_save, option_back_choice, weapon_back_choice,
                         user.root.string()};

  Rig() {
    desk.shell_page = kLibraryEditorPage;
    desk.sub_page = kOptionsSubPage;
    desk.setup_row_changed = &setup_row;
    desk.leave_current_page = [this] { ++leaves; };
    // Setup's side of applying options: bytes that fail the range check are refused with a
    // sentence, and only accepted bytes are recorded. A test can therefore tell a refused apply
    // from one that took place.
    desk.apply_options_to_setup = [this](base::Bytes bytes) -> std::expected<void, std::string> {
      if (!formats::check_option_scheme_ranges(bytes)) return std::unexpected(std::string("not a complete options file"));
      applied_to_setup.emplace_back(bytes.begin(), bytes.end());
      return {};
    };
    desk.apply_weapons_to_setup = [this](base::Bytes bytes) -> std::expected<void, std::string> {
      applied_to_setup.emplace_back(bytes.begin(), bytes.end());
      return {};
    };
    const data_source::ThreadStarter threads = data_source::detached_worker_starter();
    // Wraps the real thread starter and releases the semaphore only after the body has returned,
    // when the answer is already in the slot. The lambdas hold copies of the starter and the
    // semaphore pointer and never the rig itself, so they stay valid on a thread that outlives it.
    slot.start_thread = [threads, done = finished](std::string_view name, std::function<void()> body) {
      return threads(name, [body = std::move(body), done] {
        body();
        done->release();
      });
    };
  }
  // The answer of the running job, once the worker has sent it.
  DataJobMessage answer() {
    // Each call uses up one release, so it must be paired with exactly one started job; without
    // one the test would hang here. That is why some tests assert that the slot is occupied before
    // they wait.
    finished->acquire();
    data_source::DataJobPoll poll = data_source::poll_data_job(slot);
    auto* message = std::get_if<DataJobMessage>(&poll);
    EXPECT_NE(message, nullptr);
    // A poll without a message has already been recorded as a failure above; the placeholder lets
    // the caller go on without dereferencing null.
    return message != nullptr ? std::move(*message) : DataJobMessage{data_source::Failed{"<none>"}};
  }
  // The answer through the storage handler, as the result pump hands it over; a failure becomes the
  // status line, as the pump writes it.
  bool pump() {
    // Waits for one job and handles its answer. A failure goes to the status line and counts as
    // handled; for other answers the result is the storage handler's own, where false means that
    // it left the message to somebody else.
    DataJobMessage message = answer();
    if (auto* failed = std::get_if<data_source::Failed>(&message)) {
      status = failed->text;
      return true;
    }
    return apply_scheme_storage_result(desk, message);
  }
  // Opens the bytes as a fresh document, replacing the one that was open together with its undo
  // steps. Bytes that the opener refuses make value() throw, which fails the test at once.
  void open_options(std::vector<std::uint8_t> bytes = testkit::write_default_option_scheme()) {
    documents.options = scheme_editor::open_option_scheme_document(bytes).value();
  }
  void open_weapons(std::vector<std::uint8_t> bytes = testkit::write_playable_weapon_scheme()) {
    documents.weapons = std::move(formats::open_weapon_scheme_document(bytes).value());
  }
  void write_library(const SchemeLibrary& records) {
    write_file(user.library(), scheme_library::encode_scheme_library(records).value());
  }
  // Decodes what is really on disk, independently of the list in memory. Comparing the two shows
  // that the editor's state and the file agree after a write.
  [[nodiscard]] SchemeLibrary file_library() const {
    return scheme_library::decode_scheme_library(read_file(user.library())).value();
  }
};

// The last field tells the kinds apart: false for options, true for weapons. Lookups use it
// together with the name.
SchemeRecord options_record(std::string name) {
  return SchemeRecord{std::move(name), testkit::write_default_option_scheme(), false};
}

TEST(SchemeStorageJobs, LoadReadsTheFileOrNoteTheMissingOneAndRefusesADamagedOne) {
  Rig rig;
  start_scheme_library_load(rig.desk);
  EXPECT_EQ(rig.status, kLoadingSavedSchemes);
  // The pending operation is set as soon as the job starts, before its answer arrives; the handler
  // later uses it to know what the answer belongs to.
  EXPECT_TRUE(std::holds_alternative<LibraryLoadPending>(rig.state.pending_storage));
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, kNoSavedSchemeLibrary);
  EXPECT_TRUE(rig.state.scheme_library_loaded);
  EXPECT_TRUE(rig.state.user_scheme_entries.empty());

  // Two records share the name Alpha but differ in kind. Both must survive the round trip, since a
  // name is unique only within its kind.
  const SchemeLibrary saved{options_record("Alpha"), SchemeRecord{"Alpha", testkit::write_playable_weapon_scheme(), true}};
  rig.write_library(saved);
  start_scheme_library_load(rig.desk);
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, kSavedSchemesRestored);
  EXPECT_EQ(rig.state.user_scheme_entries, saved);

  // A damaged file is refused on the worker; the library in memory stays.
  std::vector<std::uint8_t> damaged = read_file(rig.user.library());
  // One flipped bit leaves the file's length unchanged, and the checksum refuses it. The refusal
  // arrives as a failed job, so pump() copies its text to the status line and the earlier list is
  // not replaced.
  damaged[20] ^= 1;
  write_file(rig.user.library(), damaged);
  start_scheme_library_load(rig.desk);
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, scheme_library::kSchemeLibraryChecksum);
  EXPECT_EQ(rig.state.user_scheme_entries, saved);
}

TEST(SchemeStorageJobs, ARefusedNameStartsNoJob) {
  Rig rig;
  rig.open_options();
  // The space breaks the name rule, and the save must stop before it takes the slot or sets a
  // pending operation.
  rig.state.user_copy_name = "two words";
  save_current_scheme(rig.desk, SchemeKind::Options, false);
  EXPECT_EQ(rig.status, scheme_library::kUserCopyNameRule);
  EXPECT_TRUE(rig.slot.empty());
  EXPECT_TRUE(std::holds_alternative<NoSchemeStorage>(rig.state.pending_storage));
  // No weapon document is open and the name is still the refused one, yet the answer is the
  // sentence about loading first: the check for a document comes before the check of the name.
  save_current_scheme(rig.desk, SchemeKind::Weapons, false);
  EXPECT_EQ(rig.status, kLoadSchemeBeforeSaving);
  EXPECT_FALSE(fs::exists(rig.user.library()));
}

// Names match without regard to case, but only within a kind. Saving options as Fast replaces the
// options record fast at index 1, keeps its position and takes the new spelling, while the weapon
// record fast at index 2 stays as it was.
TEST(SchemeStorageJobs, SavingBeforeAnyLoadReadsTheFileFirstAndReplacesTheSameKeyInPlace) {
  Rig rig;
  const SchemeRecord weapons{"fast", testkit::write_playable_weapon_scheme(), true};
  rig.write_library({options_record("Slow"), options_record("fast"), weapons});
  std::vector<std::uint8_t> edited = testkit::write_default_option_scheme(false);
  rig.open_options(edited);
  rig.state.user_copy_name = "Fast";
  // The library has not been loaded, so this one call needs two jobs: a read that finds the
  // existing records, then the write. Writing straight from the empty list in memory would drop
  // Slow and the weapon record from the file.
  save_current_scheme(rig.desk, SchemeKind::Options, false);
  EXPECT_EQ(rig.status, kSavingUserCopy);
  ASSERT_TRUE(std::holds_alternative<SaveAfterLoadPending>(rig.state.pending_storage));
  ASSERT_TRUE(rig.pump());  // the read, which starts the write
  ASSERT_TRUE(std::holds_alternative<LibrarySavePending>(rig.state.pending_storage));
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, kSchemesSaved);
  const SchemeLibrary expected{options_record("Slow"), SchemeRecord{"Fast", edited, false}, weapons};
  EXPECT_EQ(rig.state.user_scheme_entries, expected);
  EXPECT_EQ(rig.file_library(), expected);
}

TEST(SchemeStorageJobs, SavingWhileAJobRunsIsBusyAndLeavesThePendingOperation) {
  Rig rig;
  rig.open_options();
  // With the library marked as loaded, the save has no read to do first and would go straight to
  // its write.
  rig.state.scheme_library_loaded = true;
  rig.state.user_copy_name = "Fast";
  // A job of the slot that the test holds until it has tried the save.
  std::binary_semaphore gate(0);
  ASSERT_TRUE(data_source::data_inspection_job_start(rig.slot, [&gate](const data_source::DataJobContext&) {
                gate.acquire();
                return DataJobMessage{data_source::Failed{"other"}};
              }).has_value());
  // Set by hand to an operation that a save does not use, so a refused save that touched it would
  // show.
  rig.state.pending_storage = LibraryLoadPending{};
  save_current_scheme(rig.desk, SchemeKind::Options, false);
  EXPECT_EQ(rig.status, data_source::kDataJobBusy);
  EXPECT_TRUE(std::holds_alternative<LibraryLoadPending>(rig.state.pending_storage));
  // The body holds the gate by reference, so the test opens it and then waits for the job's end
  // before the gate goes out of scope.
  gate.release();
  (void)rig.answer();
  EXPECT_FALSE(fs::exists(rig.user.library()));
}

TEST(SchemeStorageJobs, DeletingTheOnlyRecordWritesAnEmptyLibrary) {
  Rig rig;
  rig.state.scheme_library_loaded = true;
  rig.state.user_scheme_entries = {options_record("Alpha")};
  // Alpha exists only as options, so deleting it as weapons finds nothing. The next call finds it
  // under another case of the same name.
  EXPECT_EQ(delete_saved_scheme(rig.desk, SchemeKind::Weapons, "Alpha").error(), kSavedSchemeGone);
  ASSERT_TRUE(delete_saved_scheme(rig.desk, SchemeKind::Options, "ALPHA").has_value());
  EXPECT_EQ(rig.state.user_scheme_entries.size(), 1u);  // only the write's answer changes it
  ASSERT_TRUE(rig.pump());
  EXPECT_TRUE(rig.state.user_scheme_entries.empty());
  // Deleting the last record does not remove the file: it is rewritten as a library with no
  // records, which takes 48 bytes.
  EXPECT_EQ(fs::file_size(rig.user.library()), 48u);
  rig.state.scheme_library_loaded = false;
  // The list is empty by now, yet the error is the one about waiting, not the one about a missing
  // record: whether the library is loaded is checked before the name is looked up.
  EXPECT_EQ(delete_saved_scheme(rig.desk, SchemeKind::Options, "Alpha").error(), kWaitForSchemeLibrary);
}

TEST(SchemeStorageJobs, LegacyCopiesExportExactBytesAndImportThem) {
  Rig rig;
  const std::vector<std::uint8_t> short_options = testkit::write_default_option_scheme(false);
  // The false argument gives the short form of 131 bytes. The export must keep that length, which
  // the comparison of the written file with these bytes proves.
  ASSERT_EQ(short_options.size(), 131u);
  rig.open_options(short_options);
  rig.state.user_copy_name = "Fast";
  // The last argument selects the legacy export, which writes the document's bytes to a file of
  // its own, here Fast.opt, instead of adding a record to the library.
  save_current_scheme(rig.desk, SchemeKind::Options, true);
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, "Exact legacy bytes exported to user storage as Fast.opt; original untouched.");
  EXPECT_EQ(read_file(rig.user.root / "Fast.opt"), short_options);

  // A missing copy keeps the draft.
  rig.state.user_copy_name = "Missing";
  start_legacy_user_copy_import(rig.desk, SchemeKind::Options);
  EXPECT_EQ(rig.status, kLoadingLegacyCopy);
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, kNoLegacyCopy);
  EXPECT_EQ(rig.documents.options->working, short_options);

  // A present one replaces it with one undo step.
  std::vector<std::uint8_t> other = testkit::write_default_option_scheme();
  write_file(rig.user.root / "Other.opt", other);
  rig.state.user_copy_name = "Other";
  start_legacy_user_copy_import(rig.desk, SchemeKind::Options);
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, kLegacyCopyLoaded);
  EXPECT_EQ(rig.documents.options->working, other);
  // The import becomes an edit of the open document, so the draft it replaced can still be brought
  // back with undo.
  EXPECT_EQ(rig.documents.options->undo.size(), 1u);

  // A weapon copy that fails its kind's check is refused by the worker.
  write_file(rig.user.root / "Broken.wep", std::vector<std::uint8_t>(5343, 0));
  rig.state.user_copy_name = "Broken";
  start_legacy_user_copy_import(rig.desk, SchemeKind::Weapons);
  ASSERT_TRUE(rig.pump());
  EXPECT_TRUE(rig.status.starts_with("invalid weapon scheme: ")) << rig.status;
  EXPECT_EQ(rig.documents.weapons, nullptr);

  // Names that are no safe path never reach the folder.
  for (const char* name : {"../Fast", "con", "a.b"}) {
    // The first name climbs out of the folder, the second is a reserved device name on Windows,
    // and the third contains a dot. An empty slot after the call shows that the name was refused
    // before a job was started.
    rig.state.user_copy_name = name;
    start_legacy_user_copy_import(rig.desk, SchemeKind::Options);
    EXPECT_TRUE(rig.slot.empty()) << name;
  }
}

// A write's answer must update the list in memory on whichever page it arrives, because the next
// save builds its file from that list. If the first answer were dropped here, saving Second would
// write a library without First.
TEST(SchemeStorageJobs, ALibraryWriteAnsweredOnTheSetupPageIsAppliedSoASecondSaveKeepsBoth) {
  Rig rig;
  rig.open_options();
  rig.state.scheme_library_loaded = true;
  rig.state.user_copy_name = "First";
  save_current_scheme(rig.desk, SchemeKind::Options, false);
  rig.desk.shell_page = 2;  // the user went back to Setup meanwhile
  rig.desk.sub_page = 0;
  // The request to leave stays set while the answer is handled on the Setup page. It takes effect
  // with the second save, answered on an editor page, which is why the count goes from 0 to 1 only
  // at the end.
  rig.leave_after_save = true;
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.state.user_scheme_entries, rig.file_library());
  EXPECT_EQ(rig.leaves, 0);  // the leave after the save belongs to the editor pages
  rig.desk.shell_page = kLibraryEditorPage;
  rig.desk.sub_page = kOptionsSubPage;
  rig.state.user_copy_name = "Second";
  save_current_scheme(rig.desk, SchemeKind::Options, false);
  ASSERT_TRUE(rig.pump());
  ASSERT_EQ(rig.file_library().size(), 2u);
  EXPECT_EQ(rig.file_library()[0].name, "First");
  EXPECT_EQ(rig.file_library()[1].name, "Second");
  EXPECT_EQ(rig.state.user_scheme_entries, rig.file_library());
  EXPECT_EQ(rig.leaves, 1);
}

// The library is the desktop's one, which the match setup reads too: its read is taken on the Setup
// page, without the editors' sentences. A legacy copy's read off the
// editor pages, and answers of other jobs, are left to the other handlers.
TEST(SchemeStorageJobs, ALibraryReadOffTheEditorPagesFillsTheLibraryAndOtherAnswersAreLeft) {
  Rig rig;
  rig.write_library({options_record("Cup")});
  ASSERT_TRUE(begin_scheme_library_load(rig.desk).has_value());
  rig.desk.shell_page = 2;
  rig.desk.sub_page = 0;
  // Written after the job has started, so any sentence that the handler put there would replace it
  // and fail the comparison below.
  rig.status = "Setup line";
  ASSERT_TRUE(apply_scheme_storage_result(rig.desk, rig.answer()));
  EXPECT_TRUE(std::holds_alternative<NoSchemeStorage>(rig.state.pending_storage));
  EXPECT_TRUE(rig.state.scheme_library_loaded);
  EXPECT_EQ(rig.state.user_scheme_entries, rig.file_library());
  EXPECT_EQ(rig.status, "Setup line");

  rig.desk.shell_page = kLibraryEditorPage;
  rig.desk.sub_page = kOptionsSubPage;
  rig.state.user_copy_name = "Cup";
  start_legacy_user_copy_import(rig.desk, SchemeKind::Options);
  // Stops the test if no job was started, because the wait for its answer further down would then
  // never end.
  ASSERT_FALSE(rig.slot.empty()) << rig.status;
  rig.desk.shell_page = 2;
  rig.desk.sub_page = 0;
  DataJobMessage message = rig.answer();
  EXPECT_FALSE(apply_scheme_storage_result(rig.desk, message));
  // Declining the answer must also leave the pending operation untouched: the handler neither
  // applies the import nor forgets it.
  EXPECT_TRUE(std::holds_alternative<LegacyImportPending>(rig.state.pending_storage));
  EXPECT_FALSE(apply_scheme_storage_result(rig.desk, DataJobMessage{data_source::Failed{"x"}}));
}

TEST(SchemeStorageJobs, NoUserFolderIsToldAndStartsNothing) {
  Rig rig;
  // Without a folder both operations are refused before they reach the slot, each with its own
  // sentence, although the document and the name are in order.
  rig.desk.user_folder.reset();
  rig.open_options();
  rig.state.user_copy_name = "Fast";
  save_current_scheme(rig.desk, SchemeKind::Options, false);
  EXPECT_EQ(rig.status, kSchemeStorageUnavailable);
  start_legacy_user_copy_import(rig.desk, SchemeKind::Options);
  EXPECT_EQ(rig.status, kLegacyStorageUnavailable);
  EXPECT_TRUE(rig.slot.empty());
}

// The lifecycle over a game-data folder of supplied schemes.
struct GameRig : Rig {
  testkit::GameFolder folder;
  std::shared_ptr<const assets::AssetStore> store;
  GameRig() {
    folder.add_file("options/Fast.opt", testkit::write_default_option_scheme());
    std::vector<std::uint8_t> other = testkit::write_default_option_scheme();
    // A marker that tells Other from Fast once it is loaded; the lifecycle test looks for the 5 at
    // the same index.
    other[7] = 5;
    folder.add_file("options/Other.opt", other);
    folder.add_file("weapons/Short.wep", std::vector<std::uint8_t>(5343, 0));
    std::vector<std::uint8_t> unsigned_weapons = testkit::write_playable_weapon_scheme();
    // Changes one byte among the first 24, the part that the restore test treats as the signature
    // block. The size stays right, so the file is refused for its signature and not for its
    // length.
    unsigned_weapons[16] = 'X';
    folder.add_file("weapons/Unsigned.wep", unsigned_weapons);
    folder.add_file("weapons/Good.wep", testkit::write_playable_weapon_scheme());
    // The index is built from the folder after the files have been added, so that the loads can
    // find them by path.
    store = std::make_shared<const assets::AssetStore>(
        assets::build_asset_index(folder.root(), assets::standard_asset_source_limits()).value());
  }
  void load_options(std::string path) {
    ASSERT_TRUE(start_supplied_option_load(desk, store, std::move(path)).has_value());
    DataJobMessage message = answer();
    if (auto* failed = std::get_if<data_source::Failed>(&message)) {
      status = failed->text;
      return;
    }
    ASSERT_TRUE(apply_loaded_option_file(desk, std::get<data_source::OptionsFileRead>(message).bytes));
  }
  void load_weapons(std::string path) {
    ASSERT_TRUE(start_supplied_weapon_load(desk, store, std::move(path)).has_value());
    DataJobMessage message = answer();
    if (auto* failed = std::get_if<data_source::Failed>(&message)) {
      status = failed->text;
      return;
    }
    // The cast is not checked at run time. It relies on the weapon load having put a WeaponScheme
    // into the message.
    const auto scheme = std::static_pointer_cast<const formats::WeaponScheme>(
        std::get<data_source::WeaponsFileRead>(message).scheme);
    ASSERT_TRUE(apply_loaded_weapon_file(desk, scheme->image()));
  }
};

TEST(SchemeLifecycle, LoadingOverUnappliedOptionEditsNeedsTheExplicitFlag) {
  GameRig rig;
  rig.load_options("options/Fast.opt");
  EXPECT_EQ(rig.status, kOptionSchemeLoaded);
  const std::vector<scheme_editor::OptionWordEdit> edit{{0, 7}};
  // Makes the working bytes differ from the loaded ones, which is what turns the next load into
  // one that would discard work.
  ASSERT_TRUE(scheme_editor::apply_option_word_edits(*rig.documents.options, edit).has_value());
  const std::vector<std::uint8_t> draft = rig.documents.options->working;
  rig.load_options("options/Other.opt");
  EXPECT_EQ(rig.status, kUnappliedOptionsRetained);
  EXPECT_EQ(rig.documents.options->working, draft);
  // The flag allows one load over unapplied edits and is cleared by it, so a later load is guarded
  // again. The draft is not lost even then: one undo brings it back.
  rig.state.explicit_load = true;
  rig.load_options("options/Other.opt");
  EXPECT_EQ(rig.status, kOptionSchemeLoaded);
  EXPECT_FALSE(rig.state.explicit_load);
  EXPECT_EQ(rig.documents.options->working[7], 5);
  scheme_editor::undo_scheme_edit(*rig.documents.options);
  EXPECT_EQ(rig.documents.options->working, draft);
}

TEST(SchemeLifecycle, IncompleteOrUnsignedWeaponFilesGiveOneSentence) {
  GameRig rig;
  rig.desk.sub_page = kWeaponsSubPage;
  for (const char* path : {"weapons/Short.wep", "weapons/Unsigned.wep"}) {
    // Cleared on each pass, so the sentence left by the first file cannot satisfy the check for
    // the second.
    rig.status.clear();
    rig.load_weapons(path);
    EXPECT_EQ(rig.status, kWeaponFileRefused) << path;
    EXPECT_EQ(rig.documents.weapons, nullptr);
  }
  rig.load_weapons("weapons/Good.wep");
  EXPECT_EQ(rig.status, kWeaponSchemeLoaded);
  ASSERT_NE(rig.documents.weapons, nullptr);
}

TEST(SchemeLifecycle, RestoringWeaponDefaultsKeepsTheSignatureBlock) {
  Rig rig;
  rig.desk.sub_page = kWeaponsSubPage;
  // Without a default image there is nothing to restore from, and the call reports that instead of
  // changing anything.
  EXPECT_EQ(restore_default_scheme(rig.desk, SchemeKind::Weapons).error(), kNoWeaponDefaults);
  std::vector<std::uint8_t> mine = testkit::write_weapon_scheme(testkit::playable_weapon_rows(), 0x5A);
  rig.open_weapons(mine);
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  // One changed value gives the defaults a row of their own. The result must take its first 24
  // bytes from the open document and the rest from the defaults, so a restore that copied the
  // whole image, or nothing, would fail one of the two comparisons.
  rows[3][0] = 9;
  const std::vector<std::uint8_t> defaults = testkit::write_weapon_scheme(rows, 0x00);
  rig.desk.default_weapon_image = defaults;
  ASSERT_TRUE(restore_default_scheme(rig.desk, SchemeKind::Weapons).has_value());
  const auto& working = rig.documents.weapons->working;
  EXPECT_TRUE(std::equal(working.begin(), working.begin() + 24, mine.begin()));
  EXPECT_TRUE(std::equal(working.begin() + 24, working.end(), defaults.begin() + 24));
  EXPECT_EQ(rig.documents.weapons->undo.size(), 1u);
}

TEST(SchemeLifecycle, FinishingFromTheLibraryWithoutChangesCommitsAndLeaves) {
  Rig rig;
  rig.open_options();
  scheme_editor::undo_scheme_edit(*rig.documents.options);
  // Adds an undo step whose bytes equal the working ones: there is history but no change.
  // Finishing must then drop the history, close the open question and leave the page once.
  rig.documents.options->undo.push_back(rig.documents.options->working);
  rig.option_back_choice = true;
  finish_option_editing(rig.desk);
  EXPECT_TRUE(rig.documents.options->undo.empty());
  EXPECT_FALSE(rig.option_back_choice);
  EXPECT_EQ(rig.leaves, 1);
  EXPECT_EQ(rig.status, kOptionEditsRetained);
}

TEST(SchemeLifecycle, FinishingFromSetupAppliesOrKeepsTheDraft) {
  Rig rig;
  rig.desk.shell_page = kSetupEditorPage;
  std::vector<std::uint8_t> long_options = testkit::write_default_option_scheme();
  // Lengthened to 140 bytes, the document still opens, but Setup's check refuses it. Its sentence
  // reaches the status line, and the changed row stays 0 because nothing was applied.
  long_options.resize(140, 0);
  rig.open_options(long_options);
  finish_option_editing(rig.desk);
  EXPECT_EQ(rig.status, "not a complete options file");
  EXPECT_EQ(rig.setup_row, 0);
  rig.open_options(testkit::write_default_option_scheme(false));
  finish_option_editing(rig.desk);
  EXPECT_EQ(rig.setup_row, 1);
  ASSERT_EQ(rig.applied_to_setup.size(), 1u);
  // The short form is handed to Setup at its own 131 bytes, without being padded.
  EXPECT_EQ(rig.applied_to_setup[0].size(), 131u);
}

TEST(SchemeLifecycle, FinishingWeaponsFromSetupNeverCancelsARunningWrite) {
  Rig rig;
  rig.desk.shell_page = kSetupEditorPage;
  rig.desk.sub_page = kWeaponsSubPage;
  rig.open_weapons();
  rig.state.scheme_library_loaded = true;
  rig.state.user_copy_name = "Fast";
  save_current_scheme(rig.desk, SchemeKind::Weapons, false);
  ASSERT_FALSE(rig.slot.empty());
  // Finishing while the save's answer is still to be collected must not ask the slot to cancel.
  // The write then completes, and its answer brings the list in memory into line with the file.
  finish_weapon_editing(rig.desk);
  EXPECT_EQ(rig.setup_row, 2);
  EXPECT_FALSE(rig.slot.cancel_requested);
  ASSERT_TRUE(rig.pump());
  EXPECT_EQ(rig.status, kSchemesSaved);
  EXPECT_EQ(rig.state.user_scheme_entries, rig.file_library());
  ASSERT_EQ(rig.state.user_scheme_entries.size(), 1u);
}

TEST(SchemeLifecycle, ResetForANewFolderClosesTheSaveFlowAndKeepsTheLibrary) {
  Rig rig;
  rig.open_options();
  rig.state.user_scheme_entries = {options_record("Alpha")};
  rig.state.scheme_library_loaded = true;
  rig.state.user_copy_name = "Typed";
  // From here on, each field is moved away from its default, so that a field the reset forgets
  // cannot pass by chance.
  rig.state.focus_memory.focused = ui::WidgetId{7};
  rig.state.delete_focus_return = true;
  rig.state.replace_confirmation = SchemeSaveRequest{};
  rig.state.pending_save = SchemeSaveRequest{};
  rig.state.tools_open = true;
  rig.state.delete_choice = "Alpha";
  rig.state.save_as_open = true;
  rig.state.reserved_name_notice = 0;
  rig.state.pending_storage = LibraryLoadPending{};
  rig.option_back_choice = true;
  reset_scheme_editor_state(rig.desk);
  // Starts from a default state and adds only what outlives the reset: the saved records with
  // their loaded flag, the typed name and the focus memory.
  SchemeEditorState expected;
  expected.user_scheme_entries = {options_record("Alpha")};
  expected.scheme_library_loaded = true;
  expected.user_copy_name = "Typed";
  expected.focus_memory.focused = ui::WidgetId{7};
  EXPECT_EQ(rig.state.user_scheme_entries, expected.user_scheme_entries);
  EXPECT_TRUE(rig.state.scheme_library_loaded);
  EXPECT_EQ(rig.state.user_copy_name, "Typed");
  EXPECT_EQ(rig.state.focus_memory, expected.focus_memory);
  EXPECT_FALSE(rig.state.delete_focus_return || rig.state.tools_open || rig.state.save_as_open);
  EXPECT_FALSE(rig.state.replace_confirmation || rig.state.pending_save || rig.state.delete_choice);
  EXPECT_EQ(rig.state.reserved_name_notice, kReservedNoticeHidden);
  EXPECT_TRUE(std::holds_alternative<NoSchemeStorage>(rig.state.pending_storage));
  EXPECT_FALSE(rig.documents.options);
  EXPECT_FALSE(rig.option_back_choice);
}

TEST(SchemeLifecycle, PendingCodesFollowTheLeaveProtocol) {
  // Zero is the code of a real operation, the library read, so having nothing pending must be an
  // empty optional and not 0.
  EXPECT_EQ(pending_storage_code(NoSchemeStorage{}), std::nullopt);
  EXPECT_EQ(pending_storage_code(LibraryLoadPending{}), 0);
  EXPECT_EQ(pending_storage_code(LibrarySavePending{}), 1);
  EXPECT_EQ(pending_storage_code(SaveAfterLoadPending{}), 2);
  EXPECT_EQ(pending_storage_code(LegacyImportPending{}), 3);
  EXPECT_EQ(pending_storage_code(LegacyExportPending{}), 4);
}

}  // namespace
}  // namespace zk::scheme_editor_storage
