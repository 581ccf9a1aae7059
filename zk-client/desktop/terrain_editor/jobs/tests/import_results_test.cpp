// A finished import in the editor: the five starting terrains become the family with the import
// fields as the user left them, one imported drawing becomes the document's terrain, and a result
// that no longer answers the import, or arrives off the terrain pages, changes nothing.

#include "zk/terrain_editor_jobs/import_results.h"
#include "folder_panel_arrangement.h"
#include "zk/data_source/data_status.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain_editor/starting_family.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/terrain_import.h"

namespace zk::terrain_editor_jobs {
namespace {

using terrain_editor::TerrainJobKind;

// The terrain sub-page of the Setup's editor page with the starting terrains' import started; the
// worker is held and its slot freed, as when the pump hands over the job's result.
struct ImportResultRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  TerrainDesktop desktop{editor, data, random, kSetupEditorPage, kTerrainSubPage, false, "data/land.dat", {}};

  ImportResultRig() {
    // An empty store is enough: the import needs a store to start from, and the held worker never
    // reads it.
    data_source::test_support::open_folder_fields(data).asset_store = std::make_shared<assets::AssetStore>();
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // Both values differ from what the library import uses, so a field that was not put back would
    // show. The folder would also get the import refused if it were not blanked for the call.
    editor.import_file = "Custom/own.lnd";
    editor.import_root = "/home/me/terrains";
    load_original_start_library(desktop);
    EXPECT_EQ(editor.terrain_job.kind, TerrainJobKind::TerrainImport) << editor.editor_status;
    // The held body will never finish the job, so the slot is freed by hand. Results that lead on
    // to a preparation need it empty.
    data_source::cancel_data_job(data.slot);
    data.slot.state = data_source::SlotEmpty{};
  }
  // Builds the answer that fits the waiting import. Call it while the job is still set, because
  // the request identity is read from that job.
  [[nodiscard]] chooser::StartLibraryImport library() const {
    auto choices = std::make_shared<std::array<chooser::StartChoice, 5>>();
    for (std::size_t k = 0; k < choices->size(); ++k) {
      chooser::StartChoice& choice = (*choices)[k];
      // One bit a pixel: 160 pixels take 20 bytes a row, and 58 rows make 1160 bytes.
      choice.image = std::make_shared<const terrain::OneBitPlane>(
          terrain::OneBitPlane{std::vector<std::uint8_t>(20 * 58, 1), 160, 58});
      choice.theme_directory = "Data/Level/Gulf";
      choice.water_directory = "Data/Water/Blue";
      // Names and seeds count up with the index, so a test can tell which choice ended in which
      // card: card 2 has seed 302, card 4 the name "Classic 4".
      choice.name = std::make_shared<const std::string>("Classic " + std::to_string(k));
      choice.shape_seed = 300 + static_cast<std::uint32_t>(k);
    }
    chooser::StartLibraryImport library;
    library.choices = std::move(choices);
    library.request_identity = editor.terrain_job.request_id;
    // A single non-zero byte is enough to see that the digest reaches the family.
    library.digest[1] = 4;
    return library;
  }
};

// Besides the family itself, this checks what must not change: the user's import fields and the
// random stream, which stays at 1 because installing the family draws nothing.
TEST(TerrainImportResult, TheStartingTerrainsBecomeTheFamilyAndTheImportFieldsStay) {
  ImportResultRig rig;
  apply_terrain_import_result(rig.desktop, nullptr, rig.library());
  EXPECT_EQ(rig.editor.editor_status, kStartingChoicesLoadedText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
  ASSERT_TRUE(rig.editor.terrain_family.has_value());
  EXPECT_EQ(*rig.editor.terrain_family->cards[4].label, "Classic 4");
  EXPECT_EQ(rig.editor.terrain_family->cards[2].request.shape_seed, 302U);
  EXPECT_EQ(rig.editor.terrain_family->folder_stamp, "/games/data");
  EXPECT_EQ(rig.editor.terrain_family->digest[1], 4);
  ASSERT_NE(rig.editor.terrain_family->starting_landscapes, nullptr);
  EXPECT_EQ(rig.editor.import_file, "Custom/own.lnd");
  EXPECT_EQ(rig.editor.import_root, "/home/me/terrains");
  EXPECT_EQ(rig.random, 1U);
}

TEST(TerrainImportResult, TheCentreIsPreparedForAPumpLoadOrTheSelectLandscapeTabsRequest) {
  struct Case {
    const char* name;
    bool in_progress;
    bool select_tab;
    bool requested;
    bool prepared;
  };
  // The table pins the rule: prepare when the load was in progress, or when the tab is open and
  // also asked for it. The tab or the request alone only loads the family.
  const std::vector<Case> cases{
      {"a load the pump started", true, false, false, true},
      {"the Select landscape tab that asked", false, true, true, true},
      {"the Select landscape tab alone", false, true, false, false},
      {"a request without the tab", false, false, true, false},
      {"neither", false, false, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ImportResultRig rig;
    // Set after the rig has started its import, so it is the state at the result's arrival that
    // decides.
    rig.editor.family_load_in_progress = test.in_progress;
    rig.editor.select_tab_open = test.select_tab;
    rig.editor.family_load_requested = test.requested;
    apply_terrain_import_result(rig.desktop, nullptr, rig.library());
    ASSERT_TRUE(rig.editor.terrain_family.has_value());
    // The progress mark is cleared whether or not a preparation follows, so the finished load no
    // longer counts as running.
    EXPECT_FALSE(rig.editor.family_load_in_progress);
    if (test.prepared) {
      EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainPreparation) << rig.editor.editor_status;
      ASSERT_TRUE(rig.editor.terrain_job.preparation.has_value());
      // The centre is card 0, so its seed identifies the terrain being prepared.
      EXPECT_EQ(rig.editor.terrain_job.preparation->request.shape_seed,
                rig.editor.terrain_family->cards[0].request.shape_seed);
    } else {
      EXPECT_TRUE(rig.editor.terrain_job.none());
      EXPECT_EQ(rig.editor.editor_status, kStartingChoicesLoadedText);
    }
  }
}

// One label that is too long, among five choices, refuses the whole family. The job still ends, so
// the editor does not go on waiting for an import that has been answered.
TEST(TerrainImportResult, AFamilyThatCannotBeBuiltIsRefusedAndTheFamilyStays) {
  ImportResultRig rig;
  chooser::StartLibraryImport library = rig.library();
  // The choices are shared and read-only, so a changed set needs its own copy.
  auto choices = std::make_shared<std::array<chooser::StartChoice, 5>>(*library.choices);
  (*choices)[3].name = std::make_shared<const std::string>(255, 'x');
  library.choices = std::move(choices);
  apply_terrain_import_result(rig.desktop, nullptr, library);
  EXPECT_EQ(rig.editor.editor_status, terrain_editor::kOriginalLabelTooLongText);
  EXPECT_FALSE(rig.editor.terrain_family.has_value());
  EXPECT_TRUE(rig.editor.terrain_job.none());
}

// Each case breaks one thing the result is matched on: the request identity, the document
// revision, the page, or the presence of a waiting job.
TEST(TerrainImportResult, AResultThatNoLongerAnswersTheImportChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(ImportResultRig&, chooser::StartLibraryImport&)> arrange;
  };
  const std::vector<Case> cases = {
      {"another request",
       [](ImportResultRig&, chooser::StartLibraryImport& library) { ++library.request_identity; }},
      {"the document moved on",
       [](ImportResultRig& rig, chooser::StartLibraryImport&) { ++rig.editor.document.revision; }},
      {"another page",
       [](ImportResultRig& rig, chooser::StartLibraryImport&) { rig.desktop.page = kSetupPage; }},
      {"no import waits",
       [](ImportResultRig& rig, chooser::StartLibraryImport&) { rig.editor.terrain_job = {}; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ImportResultRig rig;
    chooser::StartLibraryImport library = rig.library();
    test.arrange(rig, library);
    // Status and job kind are noted after the arrangement, because the last case clears the job
    // itself and the comparison must not count that.
    const std::string status = rig.editor.editor_status;
    const std::optional<TerrainJobKind> kind = rig.editor.terrain_job.kind;
    apply_terrain_import_result(rig.desktop, nullptr, library);
    EXPECT_FALSE(rig.editor.terrain_family.has_value());
    EXPECT_EQ(rig.editor.editor_status, status);
    EXPECT_EQ(rig.editor.terrain_job.kind, kind);
  }
}

TEST(TerrainImportResult, AnImportedDrawingBecomesTheDocumentsTerrain) {
  ImportResultRig rig;
  chooser::SingleImport imported;
  imported.request_identity = rig.editor.terrain_job.request_id;
  imported.terrain = std::make_unique<chooser::ImportedTerrain>();
  // A 1920 by 696 picture takes 240 bytes a row at one bit a pixel. The fill 0x0F is not
  // symmetric, so reversed bits would read 0xF0 in the check below.
  imported.terrain->drawing = std::make_shared<const terrain::OneBitPlane>(
      terrain::OneBitPlane{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0x0F), 1920, 696});
  apply_terrain_import_result(rig.desktop, imported);
  EXPECT_EQ(rig.editor.editor_status, kTerrainImportedText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  ASSERT_TRUE(rig.editor.document.current.has_value());
  ASSERT_NE(rig.editor.document.current->drawing, nullptr);
  EXPECT_EQ((*rig.editor.document.current->drawing)[0], 0x0F);

  // An import with nothing in it is refused and the terrain stays.
  ImportResultRig empty;
  chooser::SingleImport nothing;
  // The identity fits on purpose: a wrong one would be ignored, while a fitting answer without a
  // terrain has to be refused with a text and has to end the job.
  nothing.request_identity = empty.editor.terrain_job.request_id;
  apply_terrain_import_result(empty.desktop, nothing);
  EXPECT_EQ(empty.editor.editor_status, kImportWithoutTerrainText);
  EXPECT_FALSE(empty.editor.document.current.has_value());
  EXPECT_TRUE(empty.editor.terrain_job.none());
}

// The Setup's earlier-game landscape regenerated through the starting terrains: the workers are
// held, and the slot freed as the pump hands over each answer.
struct RegenerationRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  // Here the Setup page itself is open, not its editor page, and the selected landscape is the
  // original one in mixed case.
  TerrainDesktop desktop{editor, data, random, kSetupPage, 0, false, "Data/Land.dat", {}};

  RegenerationRig() {
    auto store = std::make_shared<assets::AssetStore>();
    assets::AssetIndexEntry entry;
    // The store lists a single file without contents; regenerating the original landscape depends
    // on the start library having an entry in the index.
    entry.path = "Levels/start.dat";
    store->index.emplace(assets::asset_key_lower_case(entry.path), entry);
    data_source::test_support::open_folder_fields(data).asset_store = std::move(store);
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    // A status from before the regeneration, so a test can see that the regeneration's own line
    // has replaced it.
    data_source::show_data_status(data, data_source::DataStatusLine::General, "Earlier status.");
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    // The store, the folder and the held thread starter all have to be in place before this call,
    // which checks the first two and uses the third.
    EXPECT_TRUE(regenerate_selected_landscape(desktop, 99));
    EXPECT_EQ(editor.terrain_job.kind, TerrainJobKind::SetupRegeneration);
    data_source::cancel_data_job(data.slot);
    // Frees the slot, since the answer to the import starts a second job, the generation, which
    // would otherwise find the slot busy.
    data.slot.state = data_source::SlotEmpty{};
  }
  // Borrows the five choices from a separate import rig and then gives them this rig's request
  // identity; with the other rig's identity the match would be left to chance.
  [[nodiscard]] chooser::StartLibraryImport library() const {
    ImportResultRig shapes;
    chooser::StartLibraryImport made = shapes.library();
    made.request_identity = editor.terrain_job.request_id;
    return made;
  }
};

// The import's answer does not change the Setup directly. It becomes a preparation whose follow-up
// is the Setup, with the new random state and the family set aside until that preparation is
// adopted.
TEST(TerrainImportResult, TheStartingTerrainsOnTheSetupBecomeAPreparationForTheSetup) {
  RegenerationRig rig;
  apply_terrain_import_result(rig.desktop, nullptr, rig.library());
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainPreparation) << rig.editor.editor_status;
  const terrain_editor::TerrainPreparationJob& job = *rig.editor.terrain_job.preparation;
  EXPECT_EQ(job.follow_up, kFollowUpSetup);
  EXPECT_TRUE(job.has_type_preference);
  EXPECT_EQ(job.request.theme, "Data/Level/Gulf");
  ASSERT_TRUE(job.random_state.has_value());
  // The drawn state lives in the job. A generation that fails can then be dropped with the rig's
  // stream still at 1.
  EXPECT_NE(*job.random_state, 1U);
  EXPECT_EQ(rig.random, 1U) << "the stream advances only once the Setup adopts the landscape";
  EXPECT_TRUE(rig.editor.regeneration_pending);
  ASSERT_TRUE(rig.editor.pending_terrain_family.has_value());
  EXPECT_EQ(*rig.editor.pending_terrain_family->cards[0].label, "Classic 0");
  EXPECT_FALSE(rig.editor.terrain_family.has_value()) << "the family is installed with the adoption";
  // The first held body is the library import from the rig's constructor, the second the
  // generation started by this result.
  EXPECT_EQ(rig.held.size(), 2U) << "the generation runs";
}

// Both answers end the regeneration, but differently: a wrong identity leaves the status line as
// it was, while a fitting identity with the wrong kind of import puts a refusal in the editor and
// on the status line.
TEST(TerrainImportResult, ARegenerationAnswerOfAnotherKindOrRequestEndsTheRegeneration) {
  // Another request ends it without a word.
  RegenerationRig stale;
  chooser::StartLibraryImport library = stale.library();
  ++library.request_identity;
  apply_terrain_import_result(stale.desktop, nullptr, library);
  EXPECT_TRUE(stale.editor.terrain_job.none());
  EXPECT_FALSE(stale.editor.regeneration_pending);
  EXPECT_FALSE(stale.editor.document.outstanding_request.has_value());
  EXPECT_EQ(stale.data.status_line(), kLibraryRegenerationStatus);
  // Only the import's own body is held, so no generation was started for the stale answer.
  EXPECT_EQ(stale.held.size(), 1U);

  // One imported terrain is not the starting terrains.
  RegenerationRig single;
  chooser::SingleImport imported;
  // The identity fits, so it is the kind of answer alone that gets this one refused.
  imported.request_identity = single.editor.terrain_job.request_id;
  apply_terrain_import_result(single.desktop, imported);
  const std::string refused =
      "The starting terrain library returned an unexpected format. Previous Setup and frontend random state "
      "retained.";
  EXPECT_EQ(single.editor.editor_status, refused);
  EXPECT_EQ(single.data.status_line(), refused);
  EXPECT_TRUE(single.editor.terrain_job.none());
  EXPECT_FALSE(single.editor.regeneration_pending);
  EXPECT_EQ(single.random, 1U);
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
