// The family's background save: five cards and their silhouettes become the family file in the
// user's folder through the content writer, the job marks the save and the family is no longer
// marked; lasting refusals turn saving off with their sentence, a busy slot leaves the family marked
// for a later frame, and a file of a newer version is kept. The restore: a saved family comes back
// with its thumbnails; no file, a second request or a restore that cannot start load the starting
// terrains instead; a family changed after its preparation, or an unreadable file, is refused and
// not saved over in the run; a restore for another folder is dropped.

#include "zk/terrain_editor_family/family_file_jobs.h"
#include "folder_panel_arrangement.h"
#include "zk/base/sentence.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/base/sha256.h"
#include "zk/chooser/family_restore.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/profile_content/profile_content.h"
#include "zk/terrain/family_file.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor_family {
namespace {

using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// vector instead of an error, so a missing file shows up in the caller's decode or size check.
std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A changed family of five cards (card 1 drawn, card 2 with a thumbnail silhouette) for the open
// game data, a temporary user folder, and a slot whose worker is held until the test runs it.
struct SaveRig {
  // Two separate folders: the game root becomes the open data folder and the family's stamp, the
  // user root is where the family file is written. Tests that need "another data folder" borrow
  // the user root for it.
  testkit::GameFolder game;
  testkit::GameFolder user;
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Worker bodies handed over by the slot, in the order they were started. Running one does not
  // remove it, so a test that starts a second job clears this first, or the size check in answer()
  // fails.
  std::vector<std::function<void()>> held;
  // Declared after editor, data and random because members are initialised in declaration order
  // and this one is built from them. Later changes to those members are seen through the desktop.
  TerrainDesktop desktop{editor,
                         data,
                         random,
                         terrain_editor_jobs::kLibraryEditorPage,
                         terrain_editor_jobs::kTerrainSubPage,
                         false,
                         "data/land.dat",
                         {}};
  // Tests reset its user_folder to play a run without user storage.
  FamilyStorage storage{user.root()};

  // Leaves the rig in the state where a save is due: family present, stamp matching the open
  // folder, changed mark set, slot free. Each test then alters only what it is about.
  SaveRig() {
    data_source::test_support::open_folder_fields(data).data_folder = game.root();
    // Reports a started thread without running the body, so the job counts as running until the
    // test calls it. The lambda captures this, so the rig must stay where it was constructed.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    terrain_editor::TerrainFamily family;
    for (std::size_t k = 0; k < family.cards.size(); ++k) {
      terrain_editor::TerrainFamilyCard& card = family.cards[k];
      card.request = terrain_editor::initial_request_draft();
      card.request.theme = "Data/Level/Art";
      card.request.water = "Data/Water/Blue";
      // Seeds run from 500 to 504 and the preferences are 0, 1, 2, 0, 1, so cards that change
      // places between the editor and the file are noticed.
      card.request.shape_seed = 500 + static_cast<std::uint32_t>(k);
      card.preference = static_cast<std::uint8_t>(k % 3);
      card.label = std::make_shared<const std::string>(k == 0 ? "" : "Card " + std::to_string(k));
    }
    // The mode and the drawing belong together: a card with drawing mode 1 and no drawing is
    // refused by the writer, as the refusal test below shows with card 3.
    family.cards[1].request.drawing_mode = 1;
    family.cards[1].drawing = std::make_shared<const terrain::OneBitPlane>(
        terrain::OneBitPlane{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0x33), 1920, 696});
    // One bit per pixel: a row of 160 pixels takes 20 bytes, and 58 rows make 20 * 58 = 1160
    // bytes. Card 2 is the only one with a picture, which lets the tests tell a kept picture from
    // an absent one.
    family.pictures[2] = std::make_shared<const terrain::OneBitPlane>(
        terrain::OneBitPlane{std::vector<std::uint8_t>(20 * 58, 0x5A), 160, 58});
    // The stamp has to equal the open data folder, or the save refuses the family as belonging to
    // another folder.
    family.folder_stamp = game.root();
    editor.terrain_family = std::move(family);
    editor.family_dirty = true;
  }
  // Runs the held worker and takes its answer from the slot.
  data_source::DataJobMessage answer() {
    // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to return
    // a message. The check for an empty list that follows keeps held.back() from being called on
    // an empty vector.
    EXPECT_EQ(held.size(), 1U);
    if (held.empty()) return data_source::Failed{"no worker"};
    // The body runs here on the test's own thread and has finished before the poll, so no waiting
    // or timing is involved.
    held.back()();
    data_source::DataJobPoll poll = data_source::poll_data_job(data.slot);
    // A poll that holds no message becomes a Failed answer, so the caller's check of the message
    // type fails with a readable text.
    auto* message = std::get_if<data_source::DataJobMessage>(&poll);
    if (message == nullptr) return data_source::Failed{"no answer"};
    return std::move(*message);
  }
  [[nodiscard]] std::string file() const { return user.path(std::string(kFamilyFileName)); }
};

TEST(SaveTerrainFamily, WritesTheFiveCardsThroughTheContentWriterAndMarksTheSave) {
  SaveRig rig;
  ASSERT_TRUE(terrain_family_save_due(rig.desktop, rig.storage));
  save_terrain_family(rig.desktop, rig.storage);
  // The status is printed on failure because a refused start puts its reason there.
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyFile) << rig.editor.editor_status;
  ASSERT_TRUE(rig.editor.terrain_job.family_file.has_value());
  EXPECT_TRUE(rig.editor.terrain_job.family_file->save);
  // The changed mark goes when the job starts, not when the file is written. A change made while
  // the worker runs can therefore mark the family again for another save.
  EXPECT_FALSE(rig.editor.family_dirty);
  EXPECT_FALSE(rig.editor.family_save_disabled);
  // The fingerprint shows that the slot is occupied by the started job, although its worker has
  // not run yet.
  EXPECT_TRUE(rig.data.slot.fingerprint.has_value());
  EXPECT_FALSE(terrain_family_save_due(rig.desktop, rig.storage)) << "a job runs";

  const data_source::DataJobMessage message = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentSaved>(message))
      << (std::holds_alternative<data_source::Failed>(message) ? std::get<data_source::Failed>(message).text
                                                               : "");
  // The worker's answer alone does not end the save: the editor's job mark stays until
  // take_family_file_saved accepts the message.
  EXPECT_TRUE(family_save_in_progress(rig.desktop));
  ASSERT_TRUE(take_family_file_saved(rig.desktop, std::get<data_source::UserContentSaved>(message)));
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_FALSE(take_family_file_saved(rig.desktop, std::get<data_source::UserContentSaved>(message)))
      << "only the save the editor waits for";
  // The result is judged from the file on disk through the decoder, not from what the message says
  // about it.
  const std::vector<std::uint8_t> bytes = read_file(rig.file());
  const auto family = terrain::decode_terrain_family(bytes);
  ASSERT_TRUE(family) << family.error().message();
  for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(terrain::same_terrain_parameters(family->cards[k].request,
                                                 rig.editor.terrain_family->cards[k].request));
    EXPECT_EQ(*family->cards[k].label, *rig.editor.terrain_family->cards[k].label);
    EXPECT_EQ(family->cards[k].preference, rig.editor.terrain_family->cards[k].preference);
  }
  ASSERT_NE(family->cards[1].drawing, nullptr);
  EXPECT_EQ(family->cards[1].drawing->bytes, rig.editor.terrain_family->cards[1].drawing->bytes);
  // The decoded file holds pictures as optional values, while the editor holds shared pointers.
  // Card 2's picture must be present with equal content, and card 0, which had none, must decode
  // to an empty optional and not to a blank picture.
  ASSERT_TRUE(family->pictures[2].has_value());
  EXPECT_EQ(*family->pictures[2], *rig.editor.terrain_family->pictures[2]);
  EXPECT_FALSE(family->pictures[0].has_value());
}

TEST(SaveTerrainFamily, LastingRefusalsTurnSavingOffWithTheirSentence) {
  // One condition that stops a save, the change that produces it in a fresh rig, and the reason
  // expected at the front of the status.
  struct Case {
    const char* name;
    std::function<void(SaveRig&)> arrange;
    std::string reason;
  };
  // Each entry breaks a single condition of a rig that could otherwise save, so the sentence seen
  // belongs to that condition.
  const std::vector<Case> cases{
      {"no family", [](SaveRig& rig) { rig.editor.terrain_family.reset(); },
       "No landscape choices to retain."},
      {"another folder",
       [](SaveRig& rig) {
         // The open folder moves while the family keeps the game root as its stamp, so the two no
         // longer agree.
         data_source::test_support::open_folder_fields(rig.data).data_folder = rig.user.root();
       },
       "The terrain family belongs to another data folder."},
      {"a family stamped without a folder",
       [](SaveRig& rig) { rig.editor.terrain_family->folder_stamp.reset(); },
       "The terrain family belongs to another data folder."},
      {"a card the writer refuses",
       [](SaveRig& rig) { rig.editor.terrain_family->cards[3].request.drawing_mode = 1; },
       "The retained terrain card is inconsistent."},
      {"no user folder", [](SaveRig& rig) { rig.storage.user_folder.reset(); },
       "User storage is unavailable. Terrain can still be used for this run."},
      {"a thread that cannot start",
       [](SaveRig& rig) {
         // Replaces the rig's holding starter with one that fails. The text it returns appears in
         // the status behind the job's own prefix.
         rig.data.slot.start_thread = [](std::string_view,
                                         std::function<void()>) -> std::expected<void, std::string> {
           return std::unexpected(std::string("no threads"));
         };
       },
       "Could not start data inspection: no threads"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // A new rig for every case, since a refusal turns saving off and would hide the next case's
    // result.
    SaveRig rig;
    test.arrange(rig);
    save_terrain_family(rig.desktop, rig.storage);
    // The reason goes through end_sentence before the second sentence is appended, because "no
    // threads" arrives without a full stop while the other reasons already have one.
    EXPECT_EQ(rig.editor.editor_status,
              base::end_sentence(test.reason) + " Landscape choices remain available for this run.");
    EXPECT_TRUE(rig.editor.family_save_disabled);
    // A refused save leaves nothing half started: no job mark, a free slot and no file in the user
    // folder.
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_TRUE(rig.data.slot.empty());
    EXPECT_FALSE(std::filesystem::exists(rig.file()));
    // Saving stays off: the next idle frame does not try again.
    EXPECT_FALSE(terrain_family_save_due(rig.desktop, rig.storage));
  }
}

TEST(SaveTerrainFamily, ABusySlotLeavesTheFamilyMarkedForALaterFrame) {
  SaveRig rig;
  // An unrelated job takes the slot. Its worker lands in held and is not run yet, so the slot
  // stays busy through the checks below.
  ASSERT_TRUE(data_source::data_inspection_job_start(
      rig.data.slot, [](const data_source::DataJobContext&) -> data_source::DataJobMessage { return {}; }));
  const std::string status = rig.editor.editor_status;
  EXPECT_FALSE(terrain_family_save_due(rig.desktop, rig.storage));
  // Called although no save is due, to show that the function copes with a busy slot by itself and
  // does not rely on the caller's check.
  save_terrain_family(rig.desktop, rig.storage);
  // The mark has to survive, since it is what makes a later frame try again. Unlike the lasting
  // refusals, a busy slot neither turns saving off nor changes the status.
  EXPECT_TRUE(rig.editor.family_dirty);
  EXPECT_FALSE(rig.editor.family_save_disabled);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.editor_status, status);
  // Once the slot is free the save starts.
  rig.held.back()();
  (void)data_source::poll_data_job(rig.data.slot);
  // Drops the finished worker of the other job, so that held then contains only the one belonging
  // to the save.
  rig.held.clear();
  ASSERT_TRUE(terrain_family_save_due(rig.desktop, rig.storage));
  save_terrain_family(rig.desktop, rig.storage);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyFile);
}

TEST(SaveTerrainFamily, AFileOfANewerVersionIsKept) {
  SaveRig rig;
  std::vector<std::uint8_t> newer = {'Z', 'K', 'T', 'F', 'A', 'M', 26, 0, 2, 0, 0, 0};
  newer.resize(64, 0);
  // The file is in place before the save starts, so the writer meets it as existing content.
  rig.user.add_file(kFamilyFileName, newer);
  // The save starts normally: the version of the existing file is noticed by the worker, so the
  // refusal arrives as its answer and not as a refused start.
  save_terrain_family(rig.desktop, rig.storage);
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyFile) << rig.editor.editor_status;
  const data_source::DataJobMessage message = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(message));
  EXPECT_NE(std::get<data_source::Failed>(message).text.find("newer version"), std::string::npos)
      << std::get<data_source::Failed>(message).text;
  // Comparing every byte shows that the refused save neither replaced nor shortened the file.
  EXPECT_EQ(read_file(rig.file()), newer);
}

TEST(SaveTerrainFamily, IsDueOnlyForAChangedFamilyWithSavingOnAndAUserFolder) {
  struct Case {
    const char* name;
    std::function<void(SaveRig&)> arrange;
    bool due;
  };
  // The first entry is the rig as constructed and is due; each of the others takes away one
  // condition, which alone must be enough to make the save not due.
  const std::vector<Case> cases{
      {"a changed family", [](SaveRig&) {}, true},
      {"unchanged", [](SaveRig& rig) { rig.editor.family_dirty = false; }, false},
      {"saving off", [](SaveRig& rig) { rig.editor.family_save_disabled = true; }, false},
      {"no family", [](SaveRig& rig) { rig.editor.terrain_family.reset(); }, false},
      {"no user folder", [](SaveRig& rig) { rig.storage.user_folder.reset(); }, false},
      {"a terrain job", [](SaveRig& rig) { rig.editor.terrain_job.kind = TerrainJobKind::TerrainImport; },
       false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SaveRig rig;
    test.arrange(rig);
    EXPECT_EQ(terrain_family_save_due(rig.desktop, rig.storage), test.due);
  }
}

// The rig's family saved into its user folder, the editor's family then gone: what a new run finds.
void save_and_forget(SaveRig& rig) {
  // Goes through the whole save: start, worker, then taking the answer, which clears the job mark
  // so that a restore can start. A failed ASSERT in here leaves only this helper, and the calling
  // test goes on.
  save_terrain_family(rig.desktop, rig.storage);
  const data_source::DataJobMessage saved = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentSaved>(saved));
  ASSERT_TRUE(take_family_file_saved(rig.desktop, std::get<data_source::UserContentSaved>(saved)));
  // The save's worker has run but is still listed; without this, answer() would count two workers
  // after the restore starts.
  rig.held.clear();
  // The save tests set no asset store; the tests that restore a family or load the starting
  // terrains are given this empty one.
  data_source::test_support::open_folder_fields(rig.data).asset_store =
      std::make_shared<assets::AssetStore>();
}

TEST(StartTerrainFamilyLoad, ASavedFamilyComesBackWithItsThumbnails) {
  SaveRig rig;
  save_and_forget(rig);
  // Copied before the reset, as the reset destroys the family that the restored one is compared
  // with.
  const terrain_editor::TerrainFamily saved = *rig.editor.terrain_family;
  rig.editor.terrain_family.reset();
  start_terrain_family_load(rig.desktop, rig.storage);
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyFile) << rig.editor.editor_status;
  // Saving and restoring share the job kind FamilyFile; this flag tells the two directions apart.
  EXPECT_FALSE(rig.editor.terrain_job.family_file->save);
  EXPECT_EQ(rig.editor.editor_status, kRestoringFamilyText);
  // Set when the restore starts, whatever comes of it. A later request in the same run sees it and
  // goes to the starting terrains.
  EXPECT_TRUE(rig.editor.family_load_attempted);
  const data_source::DataJobMessage message = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message))
      << (std::holds_alternative<data_source::Failed>(message) ? std::get<data_source::Failed>(message).text
                                                               : "");
  // This test hands a context to the apply step and expects a family with previews. The other
  // tests pass null, and none of them ends with a restored family.
  const ui::UiContext context;
  ASSERT_TRUE(
      apply_family_load_result(rig.desktop, &context, std::get<data_source::UserContentLoaded>(message)));
  EXPECT_EQ(rig.editor.editor_status, kFamilyRestoredText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  ASSERT_TRUE(rig.editor.terrain_family.has_value());
  const terrain_editor::TerrainFamily& family = *rig.editor.terrain_family;
  for (std::size_t k = 0; k < terrain::kFamilyCards; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(terrain::same_terrain_parameters(family.cards[k].request, saved.cards[k].request));
    EXPECT_EQ(*family.cards[k].label, *saved.cards[k].label);
    // Only card 2 was saved with a picture, so thumbnails[2] is the one preview expected here.
    EXPECT_EQ(family.thumbnails[k].has_value(), saved.pictures[k] != nullptr) << "a preview for each picture";
  }
  ASSERT_NE(family.pictures[2], nullptr);
  EXPECT_EQ(*family.pictures[2], *saved.pictures[2]);
  // The restored family takes the open folder as its stamp, which is what a later save compares.
  EXPECT_EQ(family.folder_stamp, rig.data.data_folder());
  // The digest covers the whole file as it lies on disk, so it can be recomputed here from the
  // bytes read back.
  EXPECT_EQ(family.digest, base::sha256(read_file(rig.file())));
  // A family fresh from its file has nothing to save; a set mark would make the next idle frame
  // write the same content again.
  EXPECT_FALSE(rig.editor.family_dirty);
  EXPECT_FALSE(rig.editor.family_save_disabled);
}

TEST(StartTerrainFamilyLoad, WithoutAFileOrOnASecondRequestTheStartingTerrainsAreLoaded) {
  SaveRig rig;
  data_source::test_support::open_folder_fields(rig.data).asset_store =
      std::make_shared<assets::AssetStore>();
  rig.editor.terrain_family.reset();
  start_terrain_family_load(rig.desktop, rig.storage);
  const data_source::DataJobMessage message = rig.answer();
  // A missing file is no failure for the worker: it answers with the loaded type, and the step
  // that applies the answer decides on the starting terrains.
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message));
  // Applying the answer starts another job, whose worker would otherwise be listed behind the
  // finished one.
  rig.held.clear();
  ASSERT_TRUE(
      apply_family_load_result(rig.desktop, nullptr, std::get<data_source::UserContentLoaded>(message)));
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport) << rig.editor.editor_status;
  // With no file there is nothing to protect from being overwritten, so saving stays on, in
  // contrast to a file that was refused.
  EXPECT_FALSE(rig.editor.family_save_disabled);

  // The run's second request does not read the file.
  SaveRig again;
  data_source::test_support::open_folder_fields(again.data).asset_store =
      std::make_shared<assets::AssetStore>();
  // Set by hand in place of an earlier restore. The import is then expected directly after the
  // call, with no worker run in between.
  again.editor.family_load_attempted = true;
  start_terrain_family_load(again.desktop, again.storage);
  EXPECT_EQ(again.editor.terrain_job.kind, TerrainJobKind::TerrainImport);

  // Nor does a restore without a user folder.
  SaveRig nowhere;
  data_source::test_support::open_folder_fields(nowhere.data).asset_store =
      std::make_shared<assets::AssetStore>();
  // Without a folder there is no file to look for, so this request also goes straight to the
  // import.
  nowhere.storage.user_folder.reset();
  start_terrain_family_load(nowhere.desktop, nowhere.storage);
  EXPECT_EQ(nowhere.editor.terrain_job.kind, TerrainJobKind::TerrainImport);
}

TEST(StartTerrainFamilyLoad, AFamilyChangedAfterItsPreparationIsRefusedAndNotSavedOver) {
  SaveRig rig;
  save_and_forget(rig);
  rig.editor.terrain_family.reset();
  start_terrain_family_load(rig.desktop, rig.storage);
  const data_source::DataJobMessage message = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message));
  rig.held.clear();
  const auto& loaded = std::get<data_source::UserContentLoaded>(message);
  // The outcome is shared and const, so the test changes a copy. The original stays in message,
  // which lives to the end of the test.
  data_source::UserContent changed =
      *std::static_pointer_cast<const data_source::UserContent>(loaded.outcome);
  // Flips the lowest bit of one byte, the smallest possible difference: the size stays the same,
  // and only a comparison of the content can notice it.
  changed.bytes[20] ^= 1;
  // The altered copy gives up its hold on the slot's write. The original message still has its
  // own, so the prepared family is not put back while the altered bytes are applied.
  changed.write = nullptr;
  const data_source::UserContentLoaded tampered{std::make_shared<const data_source::UserContent>(changed)};
  ASSERT_TRUE(apply_family_load_result(rig.desktop, nullptr, tampered));
  EXPECT_EQ(rig.editor.editor_status, kFamilyChangedText);
  // Saving goes off so that the family loaded in its place cannot overwrite the refused file
  // during this run.
  EXPECT_TRUE(rig.editor.family_save_disabled);
  // The import has only been started, so there is no family yet: the refused one was not applied
  // and the starting terrains have not arrived.
  EXPECT_FALSE(rig.editor.terrain_family.has_value());
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport) << "the starting terrains instead";
}

TEST(StartTerrainFamilyLoad, AnUnreadableFileIsTheWorkersRefusal) {
  SaveRig rig;
  // Forty-three zero bytes are refused by the worker itself, so the sentence arrives as a Failed
  // answer and no family is prepared.
  rig.user.add_file(kFamilyFileName, std::vector<std::uint8_t>(43, 0));
  rig.editor.terrain_family.reset();
  start_terrain_family_load(rig.desktop, rig.storage);
  const data_source::DataJobMessage message = rig.answer();
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(message));
  EXPECT_EQ(std::get<data_source::Failed>(message).text, "The terrain family is truncated or oversized.");
  EXPECT_EQ(read_file(rig.file()).size(), 43U) << "reading never changes the file";
}

TEST(StartTerrainFamilyLoad, ARestoreForAnotherFolderOrOffThePagesIsDropped) {
  for (const bool other_folder : {true, false}) {
    SCOPED_TRACE(other_folder ? "another folder" : "another page");
    SaveRig rig;
    save_and_forget(rig);
    rig.editor.terrain_family.reset();
    start_terrain_family_load(rig.desktop, rig.storage);
    // The restore is started and answered while folder and page still fit. The change comes
    // afterwards, so it is the apply step that has to notice it.
    const data_source::DataJobMessage message = rig.answer();
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message));
    if (other_folder) {
      data_source::test_support::open_folder_fields(rig.data).data_folder = rig.user.root();
    } else {
      rig.desktop.page = terrain_editor_jobs::kSetupPage;
    }
    // Taken after the change and just before applying, so the later comparison shows that dropping
    // the answer writes no status.
    const std::string status = rig.editor.editor_status;
    // The return value is true even though the family is dropped: the message belonged to this
    // restore and has been dealt with.
    ASSERT_TRUE(
        apply_family_load_result(rig.desktop, nullptr, std::get<data_source::UserContentLoaded>(message)));
    // The job mark has to go even for a dropped answer, or it would block later terrain jobs.
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.terrain_family.has_value());
    EXPECT_EQ(rig.editor.editor_status, status);
  }
}

// The restore's worker: cancelled before the read, or failing on the way (a reader that throws stands
// for any failure), it answers its sentence and leaves the shared slot empty; otherwise the saved
// family is in the slot for as long as its answer holds the slot's write.
TEST(FamilyLoadWorker, ACancelledOrFailingWorkerAnswersItsSentenceAndLeavesTheSlotEmpty) {
  SaveRig rig;
  save_and_forget(rig);
  constexpr std::uint64_t limit = terrain::kMaxFamilyFileBytes;
  // Locates the saved file once; the three worker runs below all use this value, the first two
  // with a cancelled context or a failing reader.
  std::expected<profile_content::ProfileContentFile, std::string> file =
      profile_content::profile_content_file(rig.user.root(), {}, kFamilyFileName, limit);
  ASSERT_TRUE(file.has_value()) << file.error();
  // Throws in place of returning an error, which shows that the worker turns an exception into its
  // sentence and does not let it leave the thread body.
  const FamilyFileReader throwing = [](const profile_content::ProfileContentFile&)
      -> std::expected<std::optional<std::vector<std::uint8_t>>, std::string> { throw std::bad_alloc(); };
  struct Case {
    std::string_view name;
    bool cancelled;
    bool throws;
    std::string_view text;
  };
  for (const Case& c : {Case{"cancelled before the read", true, false, profile_content::kContentCancelled},
                        Case{"a worker that throws", false, true, kFamilyUnavailableText}}) {
    SCOPED_TRACE(c.name);
    // A new slot for each case, so that the empty slot checked at the end is the result of this
    // run.
    auto slot = std::make_shared<chooser::FamilyPreparationSlot>();
    data_source::DataJobContext context;
    // Set before the worker is called, so it is already cancelled when it first looks at the flag.
    if (c.cancelled) context.cancel->store(true);
    // The reader is an optional last argument: only the throwing case replaces it, and the
    // cancelled case keeps the default one.
    const data_source::DataJobMessage message = c.throws ? family_load_worker(*file, slot, context, throwing)
                                                         : family_load_worker(*file, slot, context);
    ASSERT_TRUE(std::holds_alternative<data_source::Failed>(message));
    EXPECT_EQ(std::get<data_source::Failed>(message).text, c.text);
    EXPECT_EQ(slot->peek(), nullptr);
  }
  auto slot = std::make_shared<chooser::FamilyPreparationSlot>();
  {
    // The inner scope decides when the message is destroyed. Its end releases the answer's hold on
    // the slot's write, and the check after the brace then finds the slot empty.
    const data_source::DataJobMessage message =
        family_load_worker(*file, slot, data_source::DataJobContext{});
    ASSERT_TRUE(std::holds_alternative<data_source::UserContentLoaded>(message));
    EXPECT_NE(slot->peek(), nullptr) << "the family waits in the slot while its answer is held";
  }
  EXPECT_EQ(slot->peek(), nullptr) << "an answer nobody took puts the slot back";
}

}  // namespace
}  // namespace zk::terrain_editor_family
