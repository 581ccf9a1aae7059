// The preparations on the data worker: the clock, the common submission with its refusals, the
// Quick Game landscape, the regeneration of the selected landscape, the family card choice and the
// ends of unanswered and abandoned jobs.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/data_status.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/terrain_import.h"

namespace zk::terrain_editor_jobs {
namespace {

using terrain_editor::TerrainJobKind;

// The wording is spelled out here instead of being taken from a shared constant, so the slot busy
// case below fails if the text shown to the user changes.
constexpr std::string_view kBusyStartText =
    "The previous data operation is still finishing. Wait before retrying.";

// Builds an asset index without any files behind it. The key is the lower-case form of the path
// while the entry keeps the spelling given here, so "Data/Level/Art/Level.dir" is filed in lower
// case but still reports its capitals. Each entry sets nothing except its path.
std::shared_ptr<const assets::AssetStore> catalogue(const std::vector<std::string>& paths) {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string& path : paths) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The seed is the mark by which the tests tell one terrain from another, since everything else is
// equal unless a type is passed. Type 1 is the default; std::nullopt gives a landscape whose type
// is unknown, which the regeneration test needs for its refusal.
terrain::SavedTerrain setup_terrain(std::uint32_t seed, std::optional<std::uint8_t> type = 1) {
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.theme = "Data/Level/Art";
  terrain.request.water = "Data/Water/Blue";
  terrain.request.shape_seed = seed;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  terrain.drawing =
      std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
  terrain.landscape_type = type;
  return terrain;
}

// A Setup page over a small catalogue whose worker threads are held, not run.
struct JobRig {
  // The members before desktop must stay declared before it, because members are initialised in
  // declaration order and desktop is built from editor, data and random. What a call does through
  // desktop is then read back from these members.
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Thread bodies land here and are not called by this rig, so a job that started keeps the data
  // slot occupied until a test empties the slot by hand.
  std::vector<std::function<void()>> held;
  std::vector<std::uint8_t> cues;
  TerrainDesktop desktop{editor, data, random, kSetupPage, 0, false, "UserTerrain/Selected.lnd", {}};

  JobRig() {
    data_source::test_support::open_folder_fields(data).asset_store =
        catalogue({"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir", "Levels/start.dat"});
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    // The lambda keeps a pointer to this rig, so a rig must not be copied or moved once it is
    // built: the copy's bodies would be pushed into the first rig's list.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    desktop.frontend_sound = [this](std::uint8_t cue) { cues.push_back(cue); };
    // Three seeds keep the places apart: 40 is the terrain retained by the Setup, 10 the one the
    // editor shows and 9 the one in its undo history. A test that finds 40 in the document
    // therefore knows that the retained terrain was put there.
    editor.retained_setup_terrain = setup_terrain(40);
    editor.retained_setup_terrain_folder = "/games/data";
    // The editor shows its own terrain with some history behind it.
    editor.document.current = setup_terrain(10);
    editor.document.undo_history.push_back(setup_terrain(9));
    editor.document.revision = 3;
  }
  // Starts an inspection with an empty answer. Its body is held like the others, so the slot stays
  // taken for the rest of the test. A failed ASSERT here leaves only this helper and does not stop
  // the calling test.
  void occupy_slot() {
    ASSERT_TRUE(data_source::data_inspection_job_start(
        data.slot, [](const data_source::DataJobContext&) -> data_source::DataJobMessage { return {}; }));
  }
  // Replaces the holding starter with one that fails. The slot code puts its own words before the
  // reason, so the caller sees "Could not start data inspection: no threads".
  void refuse_threads() {
    data.slot.start_thread = [](std::string_view, std::function<void()>) -> std::expected<void, std::string> {
      return std::unexpected(std::string("no threads"));
    };
  }
};

// The intervals are ten million to the second and a begun second does not count: 19,999,999 of
// them after the epoch give 1, not 2. The result must fit 32 bits, so 4294967295 is the last
// second accepted and the next interval is an error instead of a wrap to zero.
TEST(FrontendClockSeconds, CountsFromTheUnixEpochWithinOneWord) {
  struct Case {
    std::uint64_t intervals;
    std::expected<std::uint32_t, std::string> seconds;
  };
  const std::vector<Case> cases = {
      {kUnixEpochIntervals, 0U},
      {kUnixEpochIntervals - 1, std::unexpected(std::string(kClockBeforeEpochText))},
      {0, std::unexpected(std::string(kClockBeforeEpochText))},
      {kUnixEpochIntervals + 19'999'999, 1U},
      {kLastClockInterval, 4294967295U},
      {kLastClockInterval + 1, std::unexpected(std::string(kClockBeyondWordText))},
  };
  // The whole expected object is compared, so a case checks both whether there is a value and
  // which value or error text it is.
  for (const Case& test : cases)
    EXPECT_EQ(frontend_clock_seconds_at(test.intervals), test.seconds) << test.intervals;
  EXPECT_TRUE(frontend_clock_seconds().has_value()) << "today lies within the word";
}

// Seed 77 differs from the rig's 40, 10 and 9, so a request that reaches the editor is
// recognisable. The cavern flag is set but the top border is left as the draft has it, because the
// submission has to derive the border itself. The asset store and the retained terrain come from
// the rig, so they agree with the folder in use.
TerrainPreparationOrder order_for(JobRig& rig) {
  TerrainPreparationOrder order;
  order.request = setup_terrain(77).request;
  order.request.cavern = 1;
  order.retained_terrain = rig.editor.retained_setup_terrain;
  // The order carries its own random state, apart from the rig's stream at 1. Seeing 555 in the
  // job and 1 in the rig shows that the two are not mixed up.
  order.random_state = 555;
  order.asset_store = rig.data.asset_store();
  order.status_text = "Preparing…";
  order.has_type_preference = true;
  order.type_preference = 2;
  return order;
}

TEST(SubmitTerrainJob, StartsAKindTwoJobWhileTheDocumentShowsTheRetainedTerrain) {
  JobRig rig;
  // One marked byte is enough to follow the fingerprint: it is set on the desktop here and looked
  // for in the data slot once the job has started.
  rig.desktop.setup_fingerprint[1] = 9;
  ASSERT_TRUE(submit_terrain_job(rig.desktop, order_for(rig)));
  const terrain_editor::TerrainJob& job = rig.editor.terrain_job;
  EXPECT_EQ(job.kind, TerrainJobKind::TerrainPreparation);
  ASSERT_TRUE(job.preparation.has_value());
  EXPECT_EQ(job.preparation->follow_up, kFollowUpSetup);
  EXPECT_EQ(job.preparation->random_state, 555U);
  EXPECT_EQ(job.preparation->type_preference, 2);
  EXPECT_EQ(job.preparation->request.top_border, 1U) << "the border follows the cavern flag";
  EXPECT_EQ(job.preparation->game_data_folder, "/games/data");
  // The document held seed 10 before the call. It now equals the retained terrain, so the user
  // sees the Setup's landscape while the new one is being prepared.
  EXPECT_EQ(rig.editor.document.current, rig.editor.retained_setup_terrain);
  ASSERT_TRUE(rig.editor.document.code_for_request.has_value());
  EXPECT_EQ(rig.editor.document.code_for_request->code.kind, terrain::TerrainCodeKind::Canonical);
  EXPECT_TRUE(rig.editor.regeneration_pending);
  EXPECT_EQ(rig.data.status_line(), "Preparing…");
  EXPECT_EQ((*rig.data.slot.fingerprint)[1], 9);
  EXPECT_EQ(rig.random, 1U) << "the stream changes only when the preparation succeeds";
  EXPECT_EQ(rig.editor.shape_code_text, "0") << "the editor's fields stay unless asked";
}

// With show_in_editor the draft takes the order's request at the submission, before any result
// exists. The code text is compared with the formatted draft, and the seed check of 77 rules out
// that both still describe the old draft.
TEST(SubmitTerrainJob, ShowsTheRequestInTheEditorWhenAsked) {
  JobRig rig;
  TerrainPreparationOrder order = order_for(rig);
  order.show_in_editor = true;
  ASSERT_TRUE(submit_terrain_job(rig.desktop, std::move(order)));
  EXPECT_EQ(rig.editor.shape_code_kind, terrain_editor::ShapeCodeKind::Canonical);
  EXPECT_EQ(rig.editor.shape_code_text, terrain::format_terrain_code(rig.editor.request_draft));
  EXPECT_EQ(rig.editor.request_draft.shape_seed, 77U);
}

// Each case breaks one precondition and then expects the state from before the call. The
// submission must therefore change the document, the job and the pending flag only after the data
// slot has accepted the work, or put them back when it refuses.
TEST(SubmitTerrainJob, ARefusedStartLeavesTheDocumentItsHistoriesAndTheStream) {
  struct Case {
    const char* name;
    std::function<void(JobRig&, TerrainPreparationOrder&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"slot busy", [](JobRig& rig, TerrainPreparationOrder&) { rig.occupy_slot(); },
       std::string(kBusyStartText)},
      {"thread refused", [](JobRig& rig, TerrainPreparationOrder&) { rig.refuse_threads(); },
       "Could not start data inspection: no threads"},
      {"identities spent",
       [](JobRig& rig, TerrainPreparationOrder&) {
         // With the counter at its largest value there is no next identity to give, and wrapping
         // round could make an old result match a new job, so the submission is refused.
         rig.editor.document.request_counter = std::numeric_limits<std::uint64_t>::max();
       },
       "Terrain request identities exhausted."},
      {"invalid request", [](JobRig&, TerrainPreparationOrder& order) { order.request.object_amount = 101; },
       "Terrain amount and roughness must be between 0 and 100."},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JobRig rig;
    // The order is built before arrange runs, because the invalid request case edits the order
    // while the other cases edit the rig.
    TerrainPreparationOrder order = order_for(rig);
    test.arrange(rig, order);
    const terrain::SavedTerrain before = *rig.editor.document.current;
    const std::uint64_t revision = rig.editor.document.revision;
    // Taken after arrange, since the slot busy case starts with an occupied slot. The last check
    // then demands that a refusal neither frees a foreign operation nor leaves one of its own
    // behind.
    const bool busy = !rig.data.slot.empty();
    const std::expected<void, std::string> started = submit_terrain_job(rig.desktop, std::move(order));
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), test.text);
    EXPECT_EQ(rig.editor.document.current, before);
    EXPECT_EQ(rig.editor.document.undo_history.size(), 1U);
    EXPECT_EQ(rig.editor.document.revision, revision);
    EXPECT_FALSE(rig.editor.document.code_for_request.has_value());
    EXPECT_EQ(rig.random, 1U);
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.regeneration_pending);
    EXPECT_EQ(!rig.data.slot.empty(), busy);
  }
}

// The catalogue offers one theme and one water, which makes the choice certain although the
// function draws at random. The advanced stream travels in the job, and the desktop's own stream
// stays at 1 until a result is accepted.
TEST(PrepareQuickGameLandscape, UsesTheOnlyThemeAndWaterAndCarriesTheAdvancedStream) {
  JobRig rig;
  // A waiting family is planted so that the test can see it dropped; without this line the later
  // check would pass even if the function left the field alone.
  rig.editor.pending_terrain_family = terrain_editor::TerrainFamily{};
  ASSERT_TRUE(prepare_quick_game_landscape(rig.desktop, 12345));
  const terrain_editor::TerrainJob& job = rig.editor.terrain_job;
  ASSERT_TRUE(job.preparation.has_value());
  EXPECT_EQ(job.preparation->request.theme, "Data/Level/Art");
  EXPECT_EQ(job.preparation->request.water, "Data/Water/Blue");
  EXPECT_EQ(job.preparation->request.object_amount, 50);
  // The draws are replayed from state 1, the same state as the rig's stream. The descriptor draws
  // come first and two more follow, so adding, dropping or reordering a draw in the function
  // changes the state or the seed compared below.
  terrain::FrontendRandom expected{1};
  terrain::TerrainRequest template_request;
  template_request.theme = "Data/Level/Art";
  template_request.water = "Data/Water/Blue";
  template_request.object_amount = 50;
  const terrain::TerrainRequest drawn =
      terrain::random_terrain_descriptor(template_request, 12345, terrain::LandscapeMode::Random, expected);
  (void)expected.next();
  (void)expected.next();
  EXPECT_EQ(job.preparation->random_state, expected.state);
  EXPECT_EQ(job.preparation->request.shape_seed, drawn.shape_seed);
  EXPECT_EQ(job.preparation->type_preference, 0);
  EXPECT_EQ(rig.random, 1U);
  EXPECT_FALSE(rig.editor.pending_terrain_family.has_value());
  EXPECT_EQ(rig.data.status_line(), kQuickGameStatus);
}

// Being on another page and having a regeneration pending share the busy text, while a missing
// catalogue entry and missing game data have texts of their own. No refusal may move the stream or
// leave a job behind.
TEST(PrepareQuickGameLandscape, Refusals) {
  struct Case {
    const char* name;
    std::function<void(JobRig&)> arrange;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {"no water catalogue",
       [](JobRig& rig) {
         // The theme stays and only the water is taken away, so the refusal shows that one of the
         // two is not enough.
         data_source::test_support::open_folder_fields(rig.data).asset_store =
             catalogue({"Data/Level/Art/Level.dir"});
       },
       kQuickGameCatalogText},
      {"another page", [](JobRig& rig) { rig.desktop.page = kSetupEditorPage; }, kQuickGameBusyText},
      {"regeneration pending", [](JobRig& rig) { rig.editor.regeneration_pending = true; },
       kQuickGameBusyText},
      {"no game data",
       [](JobRig& rig) { data_source::test_support::open_folder_fields(rig.data).asset_store.reset(); },
       kChooseOriginalDataText},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JobRig rig;
    test.arrange(rig);
    const std::expected<void, std::string> started = prepare_quick_game_landscape(rig.desktop, 1);
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), test.text);
    EXPECT_EQ(rig.random, 1U);
    EXPECT_TRUE(rig.editor.terrain_job.none());
  }
}

// The setup path decides the route here. The rig still has a retained terrain with seed 40, yet
// the job carries none and the document is emptied, because this landscape comes from the library.
// The caller's word, 99, goes into the job unchanged as the variation word.
TEST(RegenerateSelectedLandscape, TheEarlierGamesLandscapeGoesThroughTheStartingLibrary) {
  JobRig rig;
  rig.desktop.setup_terrain_path = "Data/Land.dat";
  ASSERT_TRUE(regenerate_selected_landscape(rig.desktop, 99));
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::SetupRegeneration);
  ASSERT_TRUE(rig.editor.terrain_job.regeneration.has_value());
  EXPECT_EQ(rig.editor.terrain_job.regeneration->variation_word, 99U);
  EXPECT_FALSE(rig.editor.terrain_job.regeneration->retained_terrain.has_value());
  EXPECT_FALSE(rig.editor.document.current.has_value());
  EXPECT_TRUE(rig.editor.regeneration_pending);
  EXPECT_EQ(rig.data.status_line(), kLibraryRegenerationStatus);
}

// The retained terrain has type 1, and that type becomes the preference of the new preparation, so
// the landscape drawn again is of the same sort. The canonical code kind shows that this route
// also puts its request into the editor's fields.
TEST(RegenerateSelectedLandscape, AGeneratedLandscapeIsDrawnAgainWithItsType) {
  JobRig rig;
  ASSERT_TRUE(regenerate_selected_landscape(rig.desktop, 7));
  ASSERT_TRUE(rig.editor.terrain_job.preparation.has_value());
  EXPECT_EQ(rig.editor.terrain_job.preparation->type_preference, 1);
  EXPECT_EQ(rig.editor.terrain_job.preparation->request.cavern, 0) << "type 1 is open terrain";
  EXPECT_EQ(rig.editor.shape_code_kind, terrain_editor::ShapeCodeKind::Canonical);
  EXPECT_EQ(rig.data.status_line(), kRegenerationStatus);

  JobRig untyped;
  // Neither the type nor the drawing mode now tells what sort of landscape to draw, so the request
  // is refused.
  untyped.editor.retained_setup_terrain = setup_terrain(40, std::nullopt);
  untyped.editor.retained_setup_terrain->request.drawing_mode = 0;
  EXPECT_EQ(regenerate_selected_landscape(untyped.desktop, 7).error(), kCannotRegenerateText);

  // The terrain is the same one that was accepted above; only the page differs, so the page alone
  // causes this refusal.
  JobRig elsewhere;
  elsewhere.desktop.page = kSetupEditorPage;
  EXPECT_EQ(regenerate_selected_landscape(elsewhere.desktop, 7).error(), kCannotRegenerateText);
}

// Fills each card alike, with seed 3 and the label "Card". The stamp names the data folder the
// family belongs to: "/games/data" matches the rig, and std::nullopt matches no folder.
terrain_editor::TerrainFamily five_cards(std::optional<std::string> stamp) {
  terrain_editor::TerrainFamily family;
  for (terrain_editor::TerrainFamilyCard& card : family.cards) {
    card.request = setup_terrain(3).request;
    card.label = std::make_shared<const std::string>("Card");
  }
  family.folder_stamp = std::move(stamp);
  return family;
}

// An outer card can be chosen only on the terrain sub-page of the Setup editor, so both page
// values are set first. The job takes the chosen index and a card to fill the gap.
TEST(SubmitLandscapeJob, AnOuterCardBecomesAKindZeroJobWithItsReplacement) {
  JobRig rig;
  rig.desktop.page = kSetupEditorPage;
  rig.desktop.sub_page = kTerrainSubPage;
  rig.editor.terrain_family = five_cards("/games/data");
  submit_landscape_job(rig.desktop, 2, 1000U);
  EXPECT_EQ(rig.editor.editor_status, kVariationStatus);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::VariationSelection);
  ASSERT_TRUE(rig.editor.terrain_job.variation.has_value());
  EXPECT_EQ(rig.editor.terrain_job.variation->chosen_index, 2U);
  // The cards were labelled "Card", so an empty label shows that the replacement is a new card and
  // not a copy of the chosen one.
  EXPECT_TRUE(rig.editor.terrain_job.variation->replacement.label->empty());
  // Drawing the replacement has advanced a copy of the stream that is kept in the job. The
  // desktop's stream is still 1, so a job that fails or is cancelled costs no random numbers.
  EXPECT_NE(rig.editor.terrain_job.variation->random_state, 1U);
  EXPECT_EQ(rig.random, 1U);
  EXPECT_EQ(rig.cues, (std::vector<std::uint8_t>{kVariationCue}));
}

// The first three cases fix the order of the checks by stacking faults: with a bad clock, a busy
// slot and index 5 together the clock is reported, with the last two the busy slot, and with index
// 5 alone the index. The remaining cases use the valid index 1 and one fault each.
TEST(SubmitLandscapeJob, RefusalsInTheirOrder) {
  struct Case {
    const char* name;
    std::size_t index;
    std::function<void(JobRig&)> arrange;
    // The clock reading is passed in as a result that may have failed, so the function itself
    // reports a bad clock and the test needs no system time.
    std::expected<std::uint32_t, std::string> clock;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {"index 5 while idle", 5, [](JobRig&) {}, 1U, kOuterVariationText},
      {"index 5 while busy", 5, [](JobRig& rig) { rig.occupy_slot(); }, 1U, kVariationBusyText},
      {"clock first", 5, [](JobRig& rig) { rig.occupy_slot(); },
       std::unexpected(std::string(kClockBeforeEpochText)), kClockBeforeEpochText},
      {"no family", 1, [](JobRig& rig) { rig.editor.terrain_family.reset(); }, 1U, kNoFamilyText},
      {"other folder", 1, [](JobRig& rig) { rig.editor.terrain_family->folder_stamp = "/other"; }, 1U,
       kFamilyOtherFolderText},
      {"not the terrain page", 1, [](JobRig& rig) { rig.desktop.sub_page = 0; }, 1U, kVariationBusyText},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    JobRig rig;
    rig.desktop.page = kSetupEditorPage;
    rig.desktop.sub_page = kTerrainSubPage;
    rig.editor.terrain_family = five_cards("/games/data");
    test.arrange(rig);
    submit_landscape_job(rig.desktop, test.index, test.clock);
    EXPECT_EQ(rig.editor.editor_status, test.text);
    EXPECT_NE(rig.editor.terrain_job.kind, TerrainJobKind::VariationSelection);
    // The sound belongs to an accepted choice, so a refusal must stay silent.
    EXPECT_TRUE(rig.cues.empty());
  }
}

// Index 0 is the centre card and takes the ordinary preparation, without a variation job. It also
// works on the plain Setup page, which the rig starts on. A family without a folder stamp counts
// as one from another folder, and a missing family has its own text.
TEST(SubmitLandscapeJob, TheCentreIsPreparedAsItIs) {
  JobRig rig;
  rig.editor.terrain_family = five_cards("/games/data");
  submit_landscape_job(rig.desktop, 0, 1U);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainPreparation);
  JobRig other;
  other.editor.terrain_family = five_cards(std::nullopt);
  submit_landscape_job(other.desktop, 0, 1U);
  EXPECT_EQ(other.editor.editor_status, kStartingLibraryOtherFolderText);
  JobRig none;
  submit_landscape_job(none.desktop, 0, 1U);
  EXPECT_EQ(none.editor.editor_status, kNoStartingLibraryText);
}

// The first call to finish_unanswered_terrain_job must do nothing, because the slot is still
// occupied and an answer may yet come. Only an empty slot together with a job still on record
// means that the operation ended without a result.
TEST(FinishUnansweredTerrainJob, AnImportEndedWithoutResultKeepsEverything) {
  JobRig rig;
  rig.editor.import_file = "Levels/start.dat";
  rig.editor.import_kind = terrain_editor::TerrainImportKind::StartingTerrainLibrary;
  start_terrain_import(rig.desktop);
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport);
  finish_unanswered_terrain_job(rig.desktop);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport) << "nothing while the operation runs";
  // Emptying the slot by hand gives the state after an operation that left no answer. The status
  // has to be set before the next call, because its text becomes the first half of the editor's
  // message.
  rig.data.slot.state = data_source::SlotEmpty{};
  data_source::show_data_status(rig.data, data_source::DataStatusLine::General, "Loading cancelled.");
  finish_unanswered_terrain_job(rig.desktop);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
  EXPECT_EQ(rig.editor.editor_status, "Loading cancelled. Previous terrain and saved data retained.");
}

// The job is written straight into the editor and no operation is started, so the slot is already
// empty and a single call handles it. Saving is disabled because the family file could not be
// loaded, and an import then takes over as the current job.
TEST(FinishUnansweredTerrainJob, AFamilyLoadDisablesSavesAndLoadsTheStartingLibrary) {
  JobRig rig;
  rig.editor.terrain_job.kind = TerrainJobKind::FamilyFile;
  rig.editor.family_load_in_progress = true;
  finish_unanswered_terrain_job(rig.desktop);
  EXPECT_TRUE(rig.editor.family_save_disabled);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainImport);
  EXPECT_EQ(rig.editor.editor_status,
            "Loading terrain or drawing… Current terrain retained on error or cancellation.");
}

// Cancelling only asks the worker to stop, so the slot is marked and not emptied. The editor does
// not wait for it: the job is forgotten at once, and the document and the draft return to the
// retained terrain.
TEST(DiscardTerrainEdits, LeavingTheSetupDuringARegenerationCancelsIt) {
  JobRig rig;
  ASSERT_TRUE(prepare_quick_game_landscape(rig.desktop, 3));
  discard_terrain_edits(rig.desktop);
  EXPECT_EQ(rig.data.status_line(), kRegenerationCancelledText);
  EXPECT_TRUE(rig.data.slot.cancel_requested);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_FALSE(rig.editor.regeneration_pending);
  EXPECT_EQ(rig.editor.document.current, rig.editor.retained_setup_terrain);
  EXPECT_EQ(rig.editor.request_draft, rig.editor.retained_setup_terrain->request);
  EXPECT_EQ(rig.random, 1U);
}

// The counterpart for a Setup regeneration: the pending flag and the job must both be cleared, or
// later requests would be refused as busy. The reason already on the status line is kept and the
// note is added after it.
TEST(ConcludeSetupRegeneration, EndsARegenerationWhoseOperationEndedUnanswered) {
  JobRig rig;
  ASSERT_TRUE(prepare_quick_game_landscape(rig.desktop, 3));
  rig.data.slot.state = data_source::SlotEmpty{};
  data_source::show_data_status(rig.data, data_source::DataStatusLine::General, "The generator stopped.");
  conclude_setup_regeneration(rig.desktop);
  EXPECT_FALSE(rig.editor.regeneration_pending);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.data.status_line(), "The generator stopped. Previous terrain and saved data retained.");
}

// The desktop status line before the retained note is a sentence of its own: an asset error's
// clause gets its full stop, and a line that already ends a sentence is not given a second one.
TEST(ConcludeSetupRegeneration, TheUnansweredNoteFollowsAWholeSentence) {
  struct Case {
    std::string status;
    std::string shown;
  };
  // The message is built by the asset error itself, so the case also notices when its wording
  // changes. It ends in a clause without a full stop, which is what the first case needs.
  const std::string missing = assets::AssetError::missing("Data/LEVEL/CHEESE/Level.dir").message();
  // The missing asset text ends in "folder" and gets a full stop before the note. The other two
  // end in a full stop and a question mark and take the note directly, so "stop?" does not become
  // "stop?.".
  const Case cases[] = {
      {missing,
       "Missing asset \"Data/LEVEL/CHEESE/Level.dir\"; check the selected data folder. Previous terrain and "
       "saved data retained."},
      {"The disk is full.", "The disk is full. Previous terrain and saved data retained."},
      {"Why did it stop?", "Why did it stop? Previous terrain and saved data retained."},
  };
  for (const Case& c : cases) {
    JobRig rig;
    ASSERT_TRUE(prepare_quick_game_landscape(rig.desktop, 3));
    rig.data.slot.state = data_source::SlotEmpty{};
    data_source::show_data_status(rig.data, data_source::DataStatusLine::General, c.status);
    conclude_setup_regeneration(rig.desktop);
    EXPECT_EQ(rig.data.status_line(), c.shown);
    // The desktop status line and the editor's own status must show the same whole sentence.
    EXPECT_EQ(rig.editor.editor_status, c.shown);
  }
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
