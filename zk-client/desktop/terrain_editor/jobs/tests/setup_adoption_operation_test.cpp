// The adoption result applied to the editor block through the data source's checks.

#include "zk/terrain_editor_jobs/setup_adoption_operation.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain/bit_plane.h"
#include "zk/terrain_adoption/adoption.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"

namespace zk::terrain_editor_jobs {
namespace {

// Checks what happens when a finished adoption result reaches the editor: it is taken over,
// dropped as stale, or refused with a sentence. The rig opens a folder, puts a terrain in the
// document and starts the preparation, so a test begins with a pending job and an emptied slot.
// The rig's result carries the job's own request id and store, and goes to apply_setup_adoption
// together with an installer. Afterwards the tests read the editor, the status line, the random
// state and the record of installs. The result has to be built while the job is still pending,
// because its ids are read from that job.
struct OperationRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  std::vector<long> install_holders;
  // The desktop works on the rig's own editor, data and random members, so a change made through
  // it shows in them. It stands after them because members are initialised in declaration order.
  TerrainDesktop desktop{editor,          data,  random,          kSetupEditorPage,
                         kTerrainSubPage, false, "data/land.dat", "Data/Gfx/Tumbets.dir"};

  OperationRig() {
    data_source::test_support::open_folder_fields(data).asset_store = std::make_shared<assets::AssetStore>();
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    // The thread body is stored and not run, so the job starts successfully but no result arrives
    // by itself. The lambda captures this, so the rig has to stay where it was built.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    terrain::SavedTerrain terrain;
    terrain.request = terrain_editor::initial_request_draft();
    // The seed marks this terrain: after an adoption, 606 is looked for in the retained terrain
    // and as the text "606" in the shape code field.
    terrain.request.shape_seed = 606;
    terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(32, std::uint8_t{5});
    terrain.landscape_type = 2;
    editor.document.current = terrain;
    // The job carries 4242 while random is still 1, so the random value later tells whether the
    // carried state was applied.
    prepare_terrain_for_setup(desktop, 4242U);
    // Only the data slot is emptied. The editor's terrain job stays, which keeps the adoption
    // pending.
    data.slot.state = data_source::SlotEmpty{};
  }
  // The installation counts the holders of what it is given: the result gives its only one.
  AdoptionInstall install() {
    return [this](std::shared_ptr<const void> resources) -> std::expected<void, std::string> {
      // The by-value parameter is itself one holder, so 1 means that nobody else kept a copy. An
      // empty pointer would count 0.
      install_holders.push_back(resources.use_count());
      return {};
    };
  }
  data_source::TerrainAdopted result(std::string archive = "Data/Gfx/Tumbets.dir",
                                     std::shared_ptr<const resources::MatchResources> resources = nullptr) {
    auto terrain = std::make_shared<terrain_adoption::AdoptedTerrain>();
    terrain->resources = std::move(resources);
    // The archive is the part a test varies: one that differs from the desktop's archive makes a
    // refusal, not a stale result. The landscape pointer is shared with the document, which
    // therefore has to hold a terrain.
    terrain->request = {.landscape_path = "UserTerrain/Selected.lnd",
                        .archive_path = std::move(archive),
                        .landscape = editor.document.current->landscape,
                        .request_id = editor.terrain_job.request_id};
    // The request id stands here as well as in the inner request. A test that raises only this
    // outer one already makes the result stale.
    return data_source::TerrainAdopted{.terrain = std::move(terrain),
                                       .store = data.asset_store(),
                                       .request_id = editor.terrain_job.request_id};
  }
};

TEST(SetupTerrainAdoption, TheViewShowsTheKindFiveJobAsThePendingAdoption) {
  OperationRig rig;
  const data_source::TerrainEditorAdoptionState view = adoption_view(rig.desktop);
  EXPECT_TRUE(adoption_pending(rig.desktop));
  EXPECT_EQ(view.pending.kind, data_source::PendingTerrainRequest::Kind::Adoption);
  EXPECT_EQ(view.pending.request_id, rig.editor.terrain_job.request_id);
  EXPECT_EQ(view.pending.store, rig.data.asset_store());
  EXPECT_EQ(view.pending.folder, "/games/data");
  EXPECT_EQ(view.pending.document, rig.editor.document.revision);
  EXPECT_FALSE(view.setup_apply_terrain);
  // With the job replaced by an empty one, the same desktop reports no pending request, so the
  // view follows the job and keeps no state of its own.
  rig.editor.terrain_job = terrain_editor::TerrainJob{};
  EXPECT_FALSE(adoption_pending(rig.desktop));
  EXPECT_EQ(adoption_view(rig.desktop).pending.kind, data_source::PendingTerrainRequest::Kind::None);
}

TEST(SetupTerrainAdoption, AnAnsweringResultSwitchesTheSetupThroughTheInstallation) {
  OperationRig rig;
  const ui::UiContext context;
  ASSERT_EQ(rig.editor.editor_status, kSetupPreparationStatus);
  apply_setup_adoption(rig.desktop, &context, rig.result(), rig.install(), rig.editor.setup_terrain_notice);
  ASSERT_EQ(rig.install_holders.size(), 1U);
  EXPECT_EQ(rig.install_holders[0], 1) << "the prepared resources are taken over, not shared";
  EXPECT_EQ(rig.editor.setup_terrain_notice, kUserTerrainNotice);
  EXPECT_EQ(rig.data.status_line(), kTerrainAppliedText);
  EXPECT_EQ(rig.editor.editor_status, kTerrainAppliedText) << "the preparation's status is answered";
  EXPECT_TRUE(rig.editor.terrain_job.none());
  // The state carried by the job replaces the 1 the rig began with.
  EXPECT_EQ(rig.random, 4242U);
  ASSERT_TRUE(rig.editor.retained_setup_terrain.has_value());
  EXPECT_EQ(rig.editor.retained_setup_terrain->request.shape_seed, 606U);
  EXPECT_EQ(rig.editor.shape_code_text, "606");
}

TEST(SetupTerrainAdoption, AStaleResultIsDroppedAndTheJobWaits) {
  const std::vector<std::pair<const char*, std::function<void(OperationRig&, data_source::TerrainAdopted&)>>>
      cases = {
          {"another request", [](OperationRig&, data_source::TerrainAdopted& r) { ++r.request_id; }},
          {"another store",
           [](OperationRig&, data_source::TerrainAdopted& r) {
             // Both stores are freshly made and empty, so only their identity differs, and that is
             // enough to drop the result.
             r.store = std::make_shared<assets::AssetStore>();
           }},
          {"another folder",
           [](OperationRig& rig, data_source::TerrainAdopted&) {
             // The result is left as it was; the open folder changes under it and no longer
             // matches the one the job was started for.
             data_source::test_support::open_folder_fields(rig.data).data_folder = "/other";
           }},
          {"the document moved on",
           [](OperationRig& rig, data_source::TerrainAdopted&) { ++rig.editor.document.revision; }},
          {"another page",
           [](OperationRig& rig, data_source::TerrainAdopted&) { rig.desktop.page = kSetupPage; }},
      };
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    OperationRig rig;
    data_source::TerrainAdopted result = rig.result();
    // The change comes after the result is built, so the result still describes the earlier state
    // of the editor.
    arrange(rig, result);
    const std::string status = rig.editor.editor_status;
    apply_setup_adoption(rig.desktop, nullptr, std::move(result), rig.install(),
                         rig.editor.setup_terrain_notice);
    EXPECT_TRUE(rig.install_holders.empty());
    // This separates a drop from a refusal: the job goes on waiting for its own result, whereas a
    // refusal would end it.
    EXPECT_TRUE(adoption_pending(rig.desktop));
    EXPECT_EQ(rig.editor.editor_status, status);
    EXPECT_TRUE(rig.editor.setup_terrain_notice.empty());
    EXPECT_EQ(rig.random, 1U);
  }
}

TEST(SetupTerrainAdoption, ARefusalEndsTheJobWithItsSentenceAndKeepsTheDocumentAndTheStream) {
  OperationRig rig;
  const std::uint64_t revision = rig.editor.document.revision;
  // Id, store, folder, revision and page all match, so the result counts as an answer. Only the
  // archive differs from the desktop's "Data/Gfx/Tumbets.dir".
  apply_setup_adoption(rig.desktop, nullptr, rig.result("Data/Gfx/Other.dir"), rig.install(),
                       rig.editor.setup_terrain_notice);
  EXPECT_TRUE(rig.install_holders.empty());
  EXPECT_EQ(rig.editor.editor_status, kSelectionChangedText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.document.revision, revision);
  EXPECT_EQ(rig.editor.document.current->request.shape_seed, 606U);
  EXPECT_TRUE(rig.editor.setup_terrain_notice.empty());
  // The carried 4242 is discarded together with the job.
  EXPECT_EQ(rig.random, 1U);
  EXPECT_FALSE(rig.editor.retained_setup_terrain.has_value());

  // A failing installation is a refusal too, with the installation's sentence.
  OperationRig failing;
  const AdoptionInstall refuse = [](std::shared_ptr<const void>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("Finish the match first."));
  };
  apply_setup_adoption(failing.desktop, nullptr, failing.result(), refuse,
                       failing.editor.setup_terrain_notice);
  EXPECT_EQ(failing.editor.editor_status, "Finish the match first.");
  // The carried state must not be applied when the installation fails, or the random stream would
  // move without a switch of terrain.
  EXPECT_EQ(failing.random, 1U);
}

// The display's texture limit is checked against the prepared landscape's own pictures: its terrain
// plane and its colour plane, one byte a pixel as wide as the terrain.
TEST(SetupTerrainAdoption, ThePreparedLandscapesPicturesMeetTheDisplaysTextureLimit) {
  const auto prepared = [](std::uint16_t width, std::uint16_t height) {
    auto resources = std::make_shared<resources::MatchResources>();
    // The layout is dereferenced unchecked, so the sizes used below must be ones for which a
    // layout exists.
    const terrain::PlaneLayout layout = *terrain::monochrome_plane_layout(width, height);
    resources->landscape = std::move(
        *terrain_source::TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len), layout));
    // One byte a pixel gives 1920 * 696 = 1336320 bytes for the first case. Widening the first
    // factor keeps the product out of int, which two large 16-bit sides could overflow.
    resources->landscape.second_plane.assign(std::size_t{width} * height, 1);
    return resources;
  };
  struct Case {
    std::uint16_t width;
    std::uint16_t height;
    bool accepted;
  };
  // The first case sits exactly on the limit and passes, the second is one pixel too wide, and the
  // third is narrow but one pixel too high, so both sides are checked.
  for (const Case& test : {Case{1920, 696, true}, Case{1921, 696, false}, Case{64, 1921, false}}) {
    SCOPED_TRACE(testing::Message() << test.width << " x " << test.height);
    OperationRig rig;
    const ui::UiContext context;
    // The limit is read from the context's input frame, so it has to be set before the result is
    // applied.
    ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 1920.0F; });
    apply_setup_adoption(rig.desktop, &context,
                         rig.result("Data/Gfx/Tumbets.dir", prepared(test.width, test.height)), rig.install(),
                         rig.editor.setup_terrain_notice);
    // A picture that is too large is refused before the installer is called, so nothing has to be
    // undone.
    EXPECT_EQ(rig.install_holders.size(), test.accepted ? 1U : 0U);
    if (!test.accepted)
      EXPECT_EQ(rig.editor.editor_status,
                "Terrain exceeds this display's 1920-pixel texture limit. Previous selection retained.");
    EXPECT_EQ(rig.random, test.accepted ? 4242U : 1U);
  }
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
