// The Setup preparation, the adoption's start and the acceptance of its result.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor_jobs {
namespace {

using terrain_editor::TerrainJobKind;

// Checks how a Setup preparation starts or is refused, and how its result is accepted or refused.
// prepare_terrain_for_setup records the request in the editor's job and takes the data slot, with
// the worker body held and not run. A test then empties the slot by hand and passes the rig's
// result to accept_adopted_terrain. The result must be built after the preparation, since it
// copies the request id from the job. The notice and the random state begin with known values, so
// a refusal can be shown to have left them alone.
struct AdoptionRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  std::string notice = "Earlier notice";
  // Holds what the installer received. The pointers own their objects, so an entry here also
  // counts as a further holder of the resources.
  std::vector<std::shared_ptr<const void>> installed;
  // The last argument is the archive that a result has to name; another one is refused as a
  // changed selection.
  TerrainDesktop desktop{editor,          data,  random,          kSetupEditorPage,
                         kTerrainSubPage, false, "data/land.dat", "Data/Gfx/Tumbets.dir"};

  AdoptionRig() {
    data_source::test_support::open_folder_fields(data).asset_store = std::make_shared<assets::AssetStore>();
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    terrain::SavedTerrain terrain;
    terrain.request = terrain_editor::initial_request_draft();
    terrain.request.shape_seed = 606;
    terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(32, std::uint8_t{5});
    terrain.landscape_type = 2;
    editor.document.current = terrain;
  }
  AdoptionInstall install() {
    return [this](std::shared_ptr<const void> resources) -> std::expected<void, std::string> {
      installed.push_back(std::move(resources));
      return {};
    };
  }
  AdoptionResult result() {
    // The resources are opaque to the acceptance, so a plain int will do. It is made in place and
    // has one holder, as the acceptance demands. The largest picture side is 1920.
    return AdoptionResult{"UserTerrain/Selected.lnd",
                          "Data/Gfx/Tumbets.dir",
                          editor.terrain_job.request_id,
                          std::make_shared<const int>(1),
                          {1920, 696, 1920, 696}};
  }
};

TEST(PrepareTerrainForSetup, StartsTheAdoptionAsAKindFiveJob) {
  AdoptionRig rig;
  // Set before the start, because the slot receives the desktop's fingerprint when the job starts;
  // the 4 is looked for there below.
  rig.desktop.setup_fingerprint[3] = 4;
  prepare_terrain_for_setup(rig.desktop, 777U);
  EXPECT_EQ(rig.editor.editor_status, kSetupPreparationStatus);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::SetupAdoption);
  ASSERT_TRUE(rig.editor.terrain_job.adoption.has_value());
  // The state waits in the job and is written to the desktop's random only on acceptance.
  EXPECT_EQ(rig.editor.terrain_job.adoption->random_state, 777U);
  EXPECT_EQ(rig.editor.terrain_job.adoption->game_data_folder, "/games/data");
  EXPECT_EQ((*rig.data.slot.fingerprint)[3], 4);
  EXPECT_EQ(rig.held.size(), 1U);
}

TEST(PrepareTerrainForSetup, Refusals) {
  struct Case {
    const char* name;
    std::function<void(AdoptionRig&)> arrange;
    // An owned string, so that literals and the shared text constants can stand in one table.
    std::string text;
  };
  const std::vector<Case> cases = {
      {"no terrain", [](AdoptionRig& rig) { rig.editor.document.current.reset(); },
       "Choose or generate terrain first."},
      {"edited since its preparation", [](AdoptionRig& rig) { rig.editor.document.current->stale = 1; },
       std::string(kUpdatePreviewFirstText)},
      {"no game data",
       [](AdoptionRig& rig) { data_source::test_support::open_folder_fields(rig.data).asset_store.reset(); },
       std::string(kChooseGameDataFolderText)},
      {"match running", [](AdoptionRig& rig) { rig.desktop.running_match = true; },
       std::string(kAdoptionPageText)},
      {"another page", [](AdoptionRig& rig) { rig.desktop.page = kSetupPage; },
       std::string(kAdoptionPageText)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    AdoptionRig rig;
    // The rig is ready for a successful start, and each case then breaks one condition.
    test.arrange(rig);
    prepare_terrain_for_setup(rig.desktop, std::nullopt);
    EXPECT_EQ(rig.editor.editor_status, test.text);
    // A refused preparation leaves no job, no ticket and no occupied slot, so nothing blocks the
    // next attempt.
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    EXPECT_TRUE(rig.data.slot.empty());
  }
}

TEST(PrepareTerrainForSetup, WhileADataOperationRunsThePendingPreparationStays) {
  AdoptionRig rig;
  // This takes the slot with an unrelated inspection. Its body is held, so the slot stays busy for
  // the rest of the test.
  ASSERT_TRUE(data_source::data_inspection_job_start(
      rig.data.slot, [](const data_source::DataJobContext&) -> data_source::DataJobMessage { return {}; }));
  rig.editor.document.outstanding_request = terrain_document::TerrainRequestTicket{9, 1};
  prepare_terrain_for_setup(rig.desktop, std::nullopt);
  EXPECT_EQ(rig.editor.editor_status, terrain_editor::kDataOperationBusyText);
  // The ticket with identity 9 survives, so a busy slot must be noticed before a new ticket
  // replaces the outstanding one.
  EXPECT_EQ(rig.editor.document.outstanding_request->identity, 9U);
}

TEST(AcceptAdoptedTerrain, SwitchesTheSetupAndKeepsWhatThePreparationCarried) {
  AdoptionRig rig;
  // The family has to be pending before the preparation starts. Its stamp equals the open data
  // folder, and acceptance moves it from the pending field to the current one.
  rig.editor.pending_terrain_family = terrain_editor::TerrainFamily{};
  rig.editor.pending_terrain_family->folder_stamp = "/games/data";
  prepare_terrain_for_setup(rig.desktop, 4242U);
  rig.data.slot.state = data_source::SlotEmpty{};
  const ui::UiContext context;
  ASSERT_TRUE(accept_adopted_terrain(rig.desktop, &context, rig.result(), rig.install(), rig.notice));
  EXPECT_EQ(rig.installed.size(), 1U);
  EXPECT_EQ(rig.notice, kUserTerrainNotice);
  EXPECT_EQ(rig.data.status_line(), kTerrainAppliedText);
  ASSERT_TRUE(rig.editor.retained_setup_terrain.has_value());
  EXPECT_EQ(rig.editor.retained_setup_terrain->request.shape_seed, 606U);
  // The folder is kept beside the terrain, because the regeneration test later compares it with
  // the folder that is open.
  EXPECT_EQ(rig.editor.retained_setup_terrain_folder, "/games/data");
  EXPECT_EQ(rig.random, 4242U);
  EXPECT_TRUE(rig.editor.terrain_family.has_value());
  EXPECT_FALSE(rig.editor.pending_terrain_family.has_value());
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.shape_code_text, "606");
}

TEST(AcceptAdoptedTerrain, RefusalsLeaveTheSetupAndTheStream) {
  struct Case {
    const char* name;
    std::function<void(AdoptionRig&, AdoptionResult&, const ui::UiContext&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"resource changed",
       [](AdoptionRig&, AdoptionResult& result, const ui::UiContext&) {
         // The desktop still selects "Data/Gfx/Tumbets.dir", so the result answers a selection
         // that no longer holds.
         result.resource = "Data/Gfx/Other.dir";
       },
       std::string(kSelectionChangedText)},
      {"another target",
       [](AdoptionRig&, AdoptionResult& result, const ui::UiContext&) {
         // The same path in small letters is refused: the target is compared exactly, letter case
         // included.
         result.target = "userterrain/selected.lnd";
       },
       std::string(kSelectionChangedText)},
      {"still shared",
       [](AdoptionRig& rig, AdoptionResult& result, const ui::UiContext&) {
         // Copying the pointer into the rig adds a second holder, and the resources may only be
         // taken over from a single one.
         rig.installed.push_back(result.resources);
       },
       std::string(kStillSharedText)},
      {"one pixel above the limit",
       [](AdoptionRig&, AdoptionResult& result, const ui::UiContext& context) {
         ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 1920.0F; });
         // Only the third side goes above the limit, 1921 against 1920, while the first stays at
         // 1920. The sides of the second picture therefore count too.
         result.picture_sides[2] = 1921;
       },
       "Terrain exceeds this display's 1920-pixel texture limit. Previous selection retained."},
      {"match running",
       [](AdoptionRig& rig, AdoptionResult&, const ui::UiContext&) { rig.desktop.running_match = true; },
       std::string(kAcceptPageText)},
      {"Setup page without regeneration",
       [](AdoptionRig& rig, AdoptionResult&, const ui::UiContext&) { rig.desktop.page = kSetupPage; },
       std::string(kAcceptPageText)},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    AdoptionRig rig;
    prepare_terrain_for_setup(rig.desktop, 4242U);
    rig.data.slot.state = data_source::SlotEmpty{};
    const ui::UiContext context;
    AdoptionResult result = rig.result();
    test.arrange(rig, result, context);
    // Counted after the arrangement, since the shared case has already put one entry in the list.
    // Its expected count is 1, the others' is 0.
    const std::size_t installs = rig.installed.size();
    // The result is moved in, because a copy left in the test would itself be a second holder and
    // cause a refusal of its own.
    const std::expected<void, std::string> accepted =
        accept_adopted_terrain(rig.desktop, &context, std::move(result), rig.install(), rig.notice);
    ASSERT_FALSE(accepted);
    EXPECT_EQ(accepted.error(), test.text);
    EXPECT_EQ(rig.installed.size(), installs);
    EXPECT_EQ(rig.notice, "Earlier notice");
    // The preparation carried 4242, so a 1 here shows that the carried state was not applied.
    EXPECT_EQ(rig.random, 1U);
    EXPECT_FALSE(rig.editor.retained_setup_terrain.has_value());
  }
}

TEST(AcceptAdoptedTerrain, APictureAsLargeAsTheLimitIsAccepted) {
  AdoptionRig rig;
  prepare_terrain_for_setup(rig.desktop, std::nullopt);
  rig.data.slot.state = data_source::SlotEmpty{};
  const ui::UiContext context;
  // The limit equals the largest side of the rig's result, which fixes the bound as inclusive.
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 1920.0F; });
  EXPECT_TRUE(accept_adopted_terrain(rig.desktop, &context, rig.result(), rig.install(), rig.notice));
  EXPECT_EQ(rig.random, 1U) << "no carried state, no change";
}

TEST(StartTerrainAdoption, RefusedWhileAMatchRuns) {
  AdoptionRig rig;
  // The page is the right one here, so the running match alone causes the refusal.
  rig.desktop.running_match = true;
  EXPECT_EQ(start_terrain_adoption(rig.desktop, 1, rig.editor.document.current->landscape).error(),
            kAdoptionPageText);
  EXPECT_TRUE(rig.data.slot.empty());
}

TEST(StartTerrainAdoption, AllowedOnTheSetupDuringARegeneration) {
  AdoptionRig rig;
  rig.desktop.page = kSetupPage;
  // The Setup page is normally refused; a pending regeneration is what opens it for an adoption.
  rig.editor.regeneration_pending = true;
  EXPECT_TRUE(start_terrain_adoption(rig.desktop, 1, rig.editor.document.current->landscape));
  EXPECT_FALSE(rig.data.slot.empty());
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
