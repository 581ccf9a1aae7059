// The named terrain library: a terrain saved under a name is listed and selected back into the
// editor after a rebuild; a broken name is refused once until it is edited; an existing name is
// replaced only after the user's yes and keeps its sorted place; a full library refuses a new name
// before it would refuse a replacement; a delete asks first and needs a matching entry; a file
// changed between the worker's read and the completion, a selection outrun by an edit and an answer
// of the wrong operation install nothing; a damaged file is refused with its sentence and kept.

#include "zk/terrain_editor_library/named_library.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content_workers/content_workers.h"
#include "zk/terrain/saved_terrain.h"
#include "zk/terrain/terrain_library.h"
#include "zk/terrain_document/terrain_document.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/code_entry.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/kill_loop.h"
#include "zk/testkit/lnd_writer.h"

namespace zk::terrain_editor_library {
namespace {

using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// Builds a complete terrain by importing a full-size landscape into a request whose other fields
// are fixed. The decoration seed is the one input that varies, so tests tell an old terrain from a
// new one by passing different numbers.
terrain::SavedTerrain sample_terrain(std::uint32_t decoration) {
  terrain::TerrainRequest request = terrain_editor::initial_request_draft();
  request.theme = "Data/Level/Art";
  request.water = "Data/Water/Blue";
  request.shape_seed = 1234;
  request.decoration_seed = decoration;
  const terrain::SharedBytes landscape =
      std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(testkit::full_size_lnd_spec()));
  std::expected<terrain::SavedTerrain, base::TextError> made =
      terrain::import_lnd_into_request(request, landscape);
  // The expectation doesn't stop the test, so a failed import falls through to the next line and
  // yields a default terrain instead of reading a missing value.
  EXPECT_TRUE(made.has_value()) << (made ? "" : made.error().message());
  return made ? std::move(*made) : terrain::SavedTerrain{};
}

// Encodes the terrain into the record form that the library stores. The bytes sit behind a shared
// pointer, so several entries can carry one record without encoding it again.
terrain::LibraryEntry entry_of(std::string name, const terrain::SavedTerrain& terrain) {
  return {std::move(name),
          std::make_shared<const std::vector<std::uint8_t>>(*terrain::encode_saved_terrain(terrain))};
}

// Keeps the order of the entries, so comparing the result with a list checks the sorting as well
// as the names.
std::vector<std::string> names_of(const std::vector<terrain::LibraryEntry>& entries) {
  std::vector<std::string> names;
  for (const terrain::LibraryEntry& entry : entries) names.push_back(entry.name);
  return names;
}

// An editor on the terrain page over a game folder and a temporary user folder, with a slot whose
// worker is held until the test runs it, and the cues it plays.
struct LibraryRig {
  testkit::GameFolder game;
  // Declared before `folder`, whose initializer calls `user.root()`; members are initialized in
  // declaration order.
  testkit::GameFolder user;
  // `editor` and `data` must stay above `desktop`, which is built from them. Calls made through
  // `desktop` show up in these two members, and that is where the tests look for results.
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Worker bodies that were started but not yet run. An empty list after a call means that no
  // worker was started.
  std::vector<std::function<void()>> held;
  std::vector<std::uint8_t> cues;
  int leaves = 0;
  std::optional<std::string> folder = user.root();
  TerrainDesktop desktop{editor,
                         data,
                         random,
                         terrain_editor_jobs::kLibraryEditorPage,
                         terrain_editor_jobs::kTerrainSubPage,
                         false,
                         "data/land.dat",
                         {}};

  // Both callbacks capture `this`, so a rig has to stay where it was constructed; moving or
  // copying it would leave them pointing at the old object.
  LibraryRig() {
    data_source::test_support::open_folder_fields(data).data_folder = game.root();
    desktop.frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
    // Reports a successful start but only queues the body. The job therefore counts as running
    // until `answer()` executes it, which gives a test room to change the editor in between.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  // Puts a terrain into the document directly, without a job, and then brings the editor's fields
  // in line with it. Tests use it to have something to save.
  void install(const terrain::SavedTerrain& terrain) {
    terrain_document::update_terrain_document(editor.document, terrain);
    terrain_editor::refresh_terrain_fields(editor);
  }
  void write_library(const std::vector<terrain::LibraryEntry>& entries) {
    user.add_file(std::string(kLibraryFileName), *terrain::encode_terrain_library(entries));
  }
  // Runs the one held worker on the test's own thread and takes its message from the slot. It does
  // not apply the message, so a caller can inspect or swap it first. A missing worker or message
  // comes back as a `Failed` with its own text, so the test fails on an expectation instead of
  // crashing.
  data_source::DataJobMessage answer() {
    EXPECT_EQ(held.size(), 1U);
    if (held.empty()) return data_source::Failed{"no worker"};
    // The body is moved out and the list cleared before it runs, so the list is already empty for
    // the next job.
    std::function<void()> body = std::move(held.back());
    held.clear();
    body();
    data_source::DataJobPoll poll = data_source::poll_data_job(data.slot);
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    if (message == nullptr) return data_source::Failed{"no answer"};
    return std::move(*message);
  }
  // Hands a worker's message to the completion step. True means that the message was dealt with,
  // not that something was installed: outdated answers are expected to return true as well.
  bool apply(const data_source::DataJobMessage& message) {
    return apply_named_library_result(desktop, nullptr, message, [this] { ++leaves; });
  }
  // Loads the library to the end, with an entry to select or none.
  void load(const std::optional<std::string>& select = std::nullopt) {
    start_named_terrain_library_load(desktop, folder, select);
    // A fatal assertion here leaves only this helper, not the calling test. The editor status is
    // printed because a refused start explains itself there.
    ASSERT_EQ(editor.terrain_job.kind, TerrainJobKind::NamedLibrary) << editor.editor_status;
    ASSERT_TRUE(apply(answer()));
  }
  // Runs a started save to the end.
  void finish_save() {
    ASSERT_EQ(editor.terrain_job.kind, TerrainJobKind::NamedLibrary) << editor.editor_status;
    EXPECT_EQ(editor.editor_status, kSavingLibraryText);
    const data_source::DataJobMessage message = answer();
    // The message type is checked before applying, so a worker's failure shows up here and not as
    // a puzzling state later.
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentSaved>(message));
    ASSERT_TRUE(apply(message));
  }
  [[nodiscard]] std::string file() const { return user.path(std::string(kLibraryFileName)); }
};

// Gives an empty string for anything but a failure, so a non-empty result also proves that the
// worker refused.
std::string failure_text(const data_source::DataJobMessage& message) {
  const auto* failed = std::get_if<data_source::Failed>(&message);
  return failed != nullptr ? failed->text : std::string();
}

TEST(NamedLibrary, ATerrainSavedUnderANameIsListedAndSelectedBackAfterARebuild) {
  const terrain::SavedTerrain terrain = sample_terrain(77);
  std::vector<std::uint8_t> written;
  {
    LibraryRig rig;
    // The user folder has no library file yet. That counts as a successful load of zero entries,
    // and the load has to come first because a save before it starts no job.
    rig.load();
    EXPECT_TRUE(rig.editor.named_library.loaded);
    EXPECT_TRUE(rig.editor.named_library.entries.empty());
    EXPECT_EQ(rig.editor.editor_status, kLibraryLoadedText);
    rig.install(terrain);
    rig.editor.named_library.typed_name = "Island 2";
    save_named_terrain(rig.desktop, rig.folder);
    // Accepting the name happens at once, before the worker runs: the typed text becomes the
    // current name and is cleared. The entry list is checked after the save has finished.
    EXPECT_EQ(rig.editor.named_library.current_name, "Island 2");
    EXPECT_FALSE(rig.editor.named_library.typed_name.has_value());
    EXPECT_TRUE(rig.editor.named_library.focus_save_control);
    EXPECT_TRUE(rig.data.slot.fingerprint.has_value());
    rig.finish_save();
    EXPECT_EQ(rig.editor.editor_status, kLibrarySavedText);
    EXPECT_EQ(names_of(rig.editor.named_library.entries), std::vector<std::string>{"Island 2"});
    EXPECT_EQ(rig.editor.named_library.selected_name, "Island 2");
    ASSERT_TRUE(rig.editor.stored_terrain.has_value());
    EXPECT_EQ(*rig.editor.stored_terrain, terrain);
    EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kSoundClick});
    // The library file must be the sole entry in the folder, so a save may not leave a temporary
    // file behind.
    EXPECT_EQ(testkit::folder_entry_names(rig.user.root()),
              std::vector<std::string>{std::string(kLibraryFileName)});
    // The bytes are copied out while this rig and its folder still exist; the second rig starts
    // from them alone, as a restarted editor would.
    written = testkit::stored_bytes(rig.file());
  }
  LibraryRig rig;
  rig.user.add_file(std::string(kLibraryFileName), written);
  // Set by hand so that the check after the load proves that loading clears the request.
  rig.editor.start_library_reload_requested = true;
  // The entry was saved as "Island 2". Selecting it in lower case shows that names match
  // regardless of letter case.
  rig.load("island 2");
  EXPECT_EQ(rig.editor.editor_status, kLibraryLoadedText);
  ASSERT_TRUE(rig.editor.document.current.has_value());
  EXPECT_EQ(*rig.editor.document.current, terrain);
  // Compares the encoded form too, so the terrain that came back would also be written out as the
  // same bytes.
  EXPECT_EQ(base::sha256(*terrain::encode_saved_terrain(*rig.editor.document.current)),
            base::sha256(*terrain::encode_saved_terrain(terrain)));
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
  EXPECT_FALSE(rig.editor.start_library_reload_requested);
  EXPECT_EQ(rig.editor.decoration_seed_text, "77");
}

TEST(NamedLibrary, ABrokenNameIsRefusedOnceAndNothingIsSavedUntilItIsEdited) {
  // One case for each broken rule: empty, a leading space, a hyphen, 33 characters, and a letter
  // outside ASCII.
  for (const char* name : {"", " Hill", "Hill-2", "abcdefghijabcdefghijabcdefghijabc", "H\xC3\xA9"}) {
    SCOPED_TRACE(name);
    LibraryRig rig;
    rig.load();
    rig.install(sample_terrain(1));
    rig.editor.named_library.typed_name = name;
    save_named_terrain(rig.desktop, rig.folder);
    EXPECT_EQ(rig.editor.named_library.name_error, kNameRuleText);
    EXPECT_TRUE(rig.editor.named_library.name_error_shown);
    EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{kSoundClick, kSoundRefused}));
    EXPECT_TRUE(rig.editor.terrain_job.none());
    // The second attempt with the same text must stay silent: the error has already been shown, so
    // the cue count remains 2 and no worker starts.
    save_named_terrain(rig.desktop, rig.folder);
    EXPECT_EQ(rig.cues.size(), 2U);
    EXPECT_TRUE(rig.held.empty());
  }
  // The accepted edge cases: a single letter, a digit with an inner space, and exactly 32
  // characters, one fewer than the refused long name above.
  for (const char* name : {"A", "A1 b", "abcdefghijabcdefghijabcdefghijab"}) {
    SCOPED_TRACE(name);
    LibraryRig rig;
    rig.load();
    rig.install(sample_terrain(1));
    rig.editor.named_library.typed_name = name;
    save_named_terrain(rig.desktop, rig.folder);
    EXPECT_TRUE(rig.editor.named_library.name_error.empty());
    EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::NamedLibrary) << rig.editor.editor_status;
  }
}

TEST(NamedLibrary, SavingBeforeALoadOrWithoutAPreparedTerrainOnlyAcceptsTheName) {
  {
    // This rig skips the load. The name is still accepted with a click, but no job starts, because
    // the entries on disk are not known yet.
    LibraryRig rig;
    rig.install(sample_terrain(1));
    rig.editor.named_library.typed_name = "Hill";
    save_named_terrain(rig.desktop, rig.folder);
    EXPECT_EQ(rig.editor.named_library.current_name, "Hill");
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_EQ(rig.cues, std::vector<std::uint8_t>{kSoundClick});
  }
  LibraryRig rig;
  rig.load();
  terrain::SavedTerrain edited = sample_terrain(1);
  // Marks the terrain as out of date with its request. The library is loaded here, so this mark
  // alone is what stops the save.
  edited.stale = 1;
  rig.install(edited);
  rig.editor.named_library.typed_name = "Hill";
  save_named_terrain(rig.desktop, rig.folder);
  EXPECT_EQ(rig.editor.editor_status, kUpdateBeforeSavingText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
}

TEST(NamedLibrary, AnExistingNameIsReplacedOnlyAfterYesAndKeepsItsSortedPlace) {
  LibraryRig rig;
  const terrain::SavedTerrain old_terrain = sample_terrain(1);
  // Written out of order on purpose; after the load the names must come back sorted as A, c, hill.
  rig.write_library({entry_of("c", old_terrain), entry_of("hill", old_terrain), entry_of("A", old_terrain)});
  rig.load();
  EXPECT_EQ(names_of(rig.editor.named_library.entries), (std::vector<std::string>{"A", "c", "hill"}));
  const terrain::SavedTerrain terrain = sample_terrain(2);
  rig.install(terrain);
  // Differs from the stored "hill" in case only, so it counts as the same name and raises the
  // replace question instead of adding a fourth entry.
  rig.editor.named_library.typed_name = "HILL";
  save_named_terrain(rig.desktop, rig.folder);
  ASSERT_TRUE(
      std::holds_alternative<terrain_editor::LibraryReplace>(rig.editor.named_library.pending_change));
  EXPECT_TRUE(rig.editor.terrain_job.none());
  // No new question is asked while one waits.
  rig.editor.named_library.selected_name = "A";
  request_named_terrain_delete(rig.desktop);
  EXPECT_TRUE(
      std::holds_alternative<terrain_editor::LibraryReplace>(rig.editor.named_library.pending_change));
  confirm_named_library_change(rig.desktop, rig.folder, true);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rig.editor.named_library.pending_change));
  rig.finish_save();
  // Plain byte order would put "HILL" before "c", since capitals come first. Its place at the end
  // shows that the order ignores case, and the entry takes on the newly typed spelling.
  EXPECT_EQ(names_of(rig.editor.named_library.entries), (std::vector<std::string>{"A", "c", "HILL"}));
  EXPECT_EQ(rig.editor.named_library.selected_name, "HILL");
  const std::expected<std::vector<terrain::LibraryEntry>, base::TextError> written =
      terrain::decode_terrain_library(testkit::stored_bytes(rig.file()));
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(names_of(*written), (std::vector<std::string>{"A", "c", "HILL"}));
  // Index 2 is "HILL". Its record must decode to the terrain with decoration seed 2, not the old
  // one with seed 1, so the content was replaced along with the name.
  EXPECT_EQ(*terrain::decode_saved_terrain(*(*written)[2].record), terrain);
}

// A complete terrain's record is over half a MiB, so 64 of them never fit in the file: the count is
// refused before anything is encoded, and a replacement passes that check and meets only the size.
TEST(NamedLibrary, AFullLibraryRefusesANewNameButNotAReplacement) {
  LibraryRig rig;
  const terrain::SavedTerrain terrain = sample_terrain(3);
  const terrain::LibraryEntry first = entry_of("T0", terrain);
  std::vector<terrain::LibraryEntry> entries;
  // The 64 entries share one record. They are set in memory because a file holding them would
  // exceed the size limit and could not be loaded.
  for (int i = 0; i < 64; ++i) entries.push_back({"T" + std::to_string(i), first.record});
  rig.editor.named_library.entries = entries;
  rig.editor.named_library.loaded = true;
  const std::expected<void, std::string> refused =
      change_named_terrain_library(rig.desktop, rig.folder, "New", terrain);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), kLibraryFullText);
  // "t5" matches "T5", so the count would stay at 64 and the count check passes. The refusal then
  // comes from the encoded size: 64 records of over half a MiB exceed 32 MiB.
  const std::expected<void, std::string> replaced =
      change_named_terrain_library(rig.desktop, rig.folder, "t5", terrain);
  ASSERT_FALSE(replaced.has_value());
  EXPECT_EQ(replaced.error(), "The user terrain library exceeds 32 MiB.");
  // Both refusals come back directly from the call, before a worker starts, and leave the entries
  // as they were.
  EXPECT_TRUE(rig.held.empty());
  EXPECT_EQ(rig.editor.named_library.entries.size(), 64U);
  EXPECT_TRUE(rig.editor.terrain_job.none());
}

TEST(NamedLibrary, ADeleteAsksFirstAndNeedsAMatchingEntry) {
  LibraryRig rig;
  const terrain::SavedTerrain terrain = sample_terrain(1);
  rig.write_library({entry_of("Hill", terrain), entry_of("Dale", terrain)});
  rig.load();
  // Nothing is selected yet, so there is nothing to ask about and no change becomes pending.
  request_named_terrain_delete(rig.desktop);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rig.editor.named_library.pending_change));
  rig.editor.named_library.selected_name = "hill";
  request_named_terrain_delete(rig.desktop);
  ASSERT_TRUE(std::holds_alternative<terrain_editor::LibraryDelete>(rig.editor.named_library.pending_change));
  confirm_named_library_change(rig.desktop, rig.folder, false);
  // These are the cues since the rig was built. Answering no must leave the job slot and both
  // entries untouched.
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{kSoundAsk, kSoundAsk}));
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.named_library.entries.size(), 2U);
  request_named_terrain_delete(rig.desktop);
  confirm_named_library_change(rig.desktop, rig.folder, true);
  EXPECT_EQ(rig.cues.back(), kSoundConfirmDelete);
  rig.finish_save();
  EXPECT_EQ(names_of(rig.editor.named_library.entries), std::vector<std::string>{"Dale"});
  // The deleted entry was the selected one, so the selection is cleared with it and cannot point
  // at a missing name.
  EXPECT_FALSE(rig.editor.named_library.selected_name.has_value());
  EXPECT_EQ(names_of(*terrain::decode_terrain_library(testkit::stored_bytes(rig.file()))),
            std::vector<std::string>{"Dale"});
  // The selected name no longer matches an entry.
  rig.editor.named_library.selected_name = "Hill";
  request_named_terrain_delete(rig.desktop);
  // A yes alone is not enough: the name must still match an entry. "Hill" is gone, so the user is
  // told to select one and no job starts.
  confirm_named_library_change(rig.desktop, rig.folder, true);
  EXPECT_EQ(rig.editor.editor_status, kSelectSavedTerrainText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
}

TEST(NamedLibrary, ACompletionThatIsNotThePreparedFileOrIsOutrunInstallsNothing) {
  const terrain::SavedTerrain terrain = sample_terrain(1);
  // A valid library with different content, so its refusal comes from not matching the prepared
  // file and not from damage.
  const std::vector<std::uint8_t> other =
      *terrain::encode_terrain_library(std::vector{entry_of("Other", sample_terrain(9))});
  struct Case {
    const char* name;
    // Receives the worker's real answer after the worker has run, and may change the rig, the
    // message or both before the completion sees it.
    std::function<data_source::DataJobMessage(LibraryRig&, data_source::DataJobMessage)> alter;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"the file changed on disk after the read",
       [&other](LibraryRig&, data_source::DataJobMessage) -> data_source::DataJobMessage {
         return data_source::UserContentLoaded{std::make_shared<const data_source::UserContent>(
             data_source::UserContent{std::string(kLibraryFileName), other, nullptr})};
       },
       std::string(kLibraryChangedText)},
      {"the drawing was edited before the completion",
       [](LibraryRig& rig, data_source::DataJobMessage message) {
         // The message stays intact; the higher revision alone makes it outdated. An outrun load
         // is dropped quietly, so the status still shows the loading text.
         ++rig.editor.document.revision;
         return message;
       },
       std::string(kLoadingLibraryText)},
      {"the page was left",
       [](LibraryRig& rig, data_source::DataJobMessage message) {
         rig.desktop.page = terrain_editor_jobs::kSetupPage;
         return message;
       },
       std::string(kLoadingLibraryText)},
      {"a save's answer",
       [](LibraryRig&, data_source::DataJobMessage) -> data_source::DataJobMessage {
         return data_source::UserContentSaved{std::make_shared<const profile_content_workers::ContentSaved>(
             profile_content_workers::ContentSaved{std::string(kLibraryFileName)})};
       },
       std::string(kLibraryWrongOperationText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryRig rig;
    rig.write_library({entry_of("Hill", terrain)});
    start_named_terrain_library_load(rig.desktop, rig.folder, "Hill");
    ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::NamedLibrary);
    const data_source::DataJobMessage message = c.alter(rig, rig.answer());
    // The completion still takes the message and frees the job, even though nothing is installed.
    // Otherwise the editor would stay busy after an outdated answer.
    ASSERT_TRUE(rig.apply(message));
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_EQ(rig.editor.editor_status, c.status);
    EXPECT_FALSE(rig.editor.document.current.has_value());
    EXPECT_FALSE(rig.editor.named_library.loaded);
  }
}

TEST(NamedLibrary, ADamagedOrNewerFileIsRefusedWithItsSentenceAndKept) {
  const terrain::SavedTerrain terrain = sample_terrain(1);
  std::vector<std::uint8_t> valid = *terrain::encode_terrain_library(std::vector{entry_of("Hill", terrain)});
  std::vector<std::uint8_t> flipped = valid;
  // Flips a single bit while the stored checksum stays as it was, so the two no longer agree.
  flipped[20] ^= 1U;
  std::vector<std::uint8_t> newer = valid;
  newer[8] = 2;
  // One byte short of the 46 bytes that an empty library takes, which makes it the longest file
  // that must count as truncated.
  const std::vector<std::uint8_t> short_file(45, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> select;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"a changed byte", flipped, std::nullopt, "The terrain library checksum is invalid."},
      {"45 bytes", short_file, std::nullopt, "The terrain library is truncated or exceeds 32 MiB."},
      {"a selection that is gone", valid, "Dale", std::string(kSelectedTerrainGoneText)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryRig rig;
    rig.user.add_file(std::string(kLibraryFileName), c.bytes);
    start_named_terrain_library_load(rig.desktop, rig.folder, c.select);
    EXPECT_EQ(failure_text(rig.answer()), c.text);
    EXPECT_EQ(testkit::stored_bytes(rig.file()), c.bytes);
  }
  LibraryRig rig;
  rig.user.add_file(std::string(kLibraryFileName), newer);
  start_named_terrain_library_load(rig.desktop, rig.folder);
  // The sentence is checked for the file's name only, not word for word.
  EXPECT_NE(failure_text(rig.answer()).find(kLibraryFileName), std::string::npos);
  EXPECT_EQ(testkit::stored_bytes(rig.file()), newer);
  // A save starts from the entries in memory and refuses to write over the newer file.
  rig.editor.named_library.loaded = true;
  // The start succeeds because the entries in memory raise no objection. The refusal comes from
  // the worker, which has to look at the file on disk before writing.
  ASSERT_TRUE(change_named_terrain_library(rig.desktop, rig.folder, "Hill", terrain).has_value());
  EXPECT_FALSE(failure_text(rig.answer()).empty());
  EXPECT_EQ(testkit::stored_bytes(rig.file()), newer);
}

TEST(NamedLibrary, AnEmptyLibraryOfFortySixBytesLoadsEmptyAndALoadIsDroppedWhileAJobRuns) {
  LibraryRig rig;
  rig.write_library({});
  EXPECT_EQ(testkit::stored_bytes(rig.file()).size(), 46U);
  // A leftover selection without a matching entry; loading the empty library must clear it.
  rig.editor.named_library.selected_name = "Hill";
  rig.load();
  EXPECT_TRUE(rig.editor.named_library.loaded);
  EXPECT_TRUE(rig.editor.named_library.entries.empty());
  EXPECT_FALSE(rig.editor.named_library.selected_name.has_value());
  // Pretends that another job is running. The load request must then return without touching the
  // status or starting a worker, so that the running job keeps its slot.
  rig.editor.terrain_job.kind = TerrainJobKind::TerrainImport;
  rig.editor.editor_status = "unchanged";
  start_named_terrain_library_load(rig.desktop, rig.folder);
  EXPECT_EQ(rig.editor.editor_status, "unchanged");
  EXPECT_TRUE(rig.held.empty());
}

}  // namespace
}  // namespace zk::terrain_editor_library
