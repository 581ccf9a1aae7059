// A finished preparation in the editor: a Quick Game landscape goes on to the Setup preparation with
// the random state it carries, a preparation for the editor keeps its state and shows the preview
// text, results that no longer answer the job are refused with the source sentence, a shape preview
// and a terrain without its geometry keep the document, a result off the terrain pages is left
// alone, and the prepared look is sampled by the scene preview's view mode.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/preparation_results.h"
#include "zk/terrain_editor_jobs/setup_adoption.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor_jobs {
namespace {

using terrain_editor::TerrainJobKind;

// One theme and one water leave the Quick Game nothing to choose between. Each call makes a new
// store, so two calls give equal contents in different objects, which the other game data case
// relies on.
std::shared_ptr<const assets::AssetStore> catalogue() {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string path : {"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"}) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// Sets the request, the seed and some landscape bytes, and leaves the drawing and the type unset.
// The tests look only at the seed to see which terrain is current.
terrain::SavedTerrain shown_terrain(std::uint32_t seed) {
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.shape_seed = seed;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  return terrain;
}

// The Setup page with a Quick Game landscape submitted; its worker is held and then run over a
// catalogue without theme files, and its answer polled, so that the slot is free again as when the
// pump hands over the job's result.
struct ResultRig {
  // As desktop is built from editor, data and random, these three have to be declared before it.
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  TerrainDesktop desktop{editor, data, random, kSetupPage, 0, false, "data/land.dat", "Data/Gfx/Tumbets.dir"};

  // The order matters: the folder and the thread starter must be in place before the preparation
  // is submitted, and the retained terrain too, because the submission shows it in the document.
  // That is why the tests find seed 40 there. EXPECT is used since an ASSERT returns from its
  // function and cannot be used in a constructor.
  ResultRig() {
    data_source::test_support::open_folder_fields(data).asset_store = catalogue();
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    editor.retained_setup_terrain = shown_terrain(40);
    EXPECT_TRUE(prepare_quick_game_landscape(desktop, 77));
    free_slot();
  }
  // Runs the one held body on the test's own thread and takes its answer from the slot without
  // using it. The editor's job stays on record and waits for the result that a test hands in.
  // Bodies are not removed from the list, so this works only for the first job of a rig.
  void free_slot() {
    ASSERT_EQ(held.size(), 1U);
    held.back()();
    (void)data_source::poll_data_job(data.slot);
    EXPECT_TRUE(data.slot.empty());
  }
  // Valid only while a preparation is on record; once a result has been applied the optional may
  // be empty and must not be read through this.
  [[nodiscard]] const terrain_editor::TerrainPreparationJob& job() const {
    return *editor.terrain_job.preparation;
  }
  // A complete landscape answering the job, with its geometry and its picture.
  [[nodiscard]] terrain::TerrainBuildResult complete() const {
    terrain::TerrainBuildResult result;
    // The tag is copied from the current job, so complete() has to be called before the result is
    // applied. A test that wants a stale answer changes the tag afterwards.
    result.request_tag = job().request_id;
    result.encoded =
        std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(testkit::full_size_lnd_spec()));
    terrain::GeneratedTerrain terrain;
    // An empty colour plane is enough to mark a finished terrain. Without one the result counts as
    // a shape preview, as a later test shows.
    terrain.colour_plane.emplace();
    result.terrain = std::make_shared<const terrain::GeneratedTerrain>(std::move(terrain));
    // Four by four pixels of four bytes make the 64 bytes given here; the width of 4 is looked for
    // again in the Setup preview.
    result.resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(4 * 4 * 4, 9), 4, 4};
    return result;
  }
};

// The prepared terrain becomes the document's current one, and a second job, the adoption, starts
// at once with the same random state. Until that succeeds the Setup keeps seed 40 and the stream
// stays at 1.
TEST(TerrainPreparationResult, AQuickGameLandscapeGoesOnToTheSetupPreparationWithItsRandomState) {
  ResultRig rig;
  ASSERT_TRUE(preparation_result_pending(rig.desktop));
  // Copied before the result is applied, because the adoption replaces the preparation job that
  // holds the value.
  const std::optional<std::uint32_t> carried = rig.job().random_state;
  ASSERT_TRUE(carried.has_value());
  apply_terrain_preparation_result(rig.desktop, nullptr, rig.complete());

  EXPECT_EQ(rig.editor.editor_status, kSetupPreparationStatus);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::SetupAdoption);
  ASSERT_TRUE(rig.editor.terrain_job.adoption.has_value());
  EXPECT_EQ(rig.editor.terrain_job.adoption->random_state, carried);
  ASSERT_TRUE(rig.editor.document.current.has_value());
  EXPECT_NE(rig.editor.document.current->request.shape_seed, 40U) << "the prepared terrain is current";
  ASSERT_NE(rig.editor.setup_preview, nullptr);
  EXPECT_EQ(rig.editor.setup_preview->width, 4);
  EXPECT_EQ(rig.random, 1U) << "the stream advances only once the adoption succeeds";
  EXPECT_FALSE(rig.data.slot.empty()) << "the adoption runs";
  // One body is the finished preparation, which remains in the list, and the other is the adoption
  // just started.
  EXPECT_EQ(rig.held.size(), 2U);
  EXPECT_TRUE(rig.editor.regeneration_pending);
  EXPECT_EQ(rig.editor.retained_setup_terrain->request.shape_seed, 40U) << "the Setup keeps its terrain";
}

TEST(TerrainPreparationResult, APreparationForTheEditorKeepsItsStateAndSaysThePreviewIsReady) {
  ResultRig rig;
  // The follow-up is changed on the job already submitted, so the same rig serves for a
  // preparation that ends in the editor. No adoption follows, and the carried state, 555, goes
  // straight into the desktop's stream.
  rig.editor.terrain_job.preparation->follow_up = 2;
  rig.editor.terrain_job.preparation->random_state = 555U;
  apply_terrain_preparation_result(rig.desktop, nullptr, rig.complete());
  EXPECT_EQ(rig.editor.editor_status, kTerrainPreviewReadyText);
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.random, 555U);
  ASSERT_TRUE(rig.editor.document.current.has_value());
  // The fields show the prepared terrain.
  EXPECT_EQ(rig.editor.request_draft.shape_seed, rig.editor.document.current->request.shape_seed);
  EXPECT_EQ(rig.editor.shape_code_text, terrain::format_terrain_code(rig.editor.document.current->request));
  EXPECT_TRUE(rig.data.slot.empty()) << "nothing more is started";
}

// The prepared look is sampled by the scene preview's view mode in force on the desktop: plainly in
// "Classic", smoothly in the other two.
TEST(TerrainPreparationResult, TheAppearanceIsSampledByTheScenePreviewsViewMode) {
  using terrain_editor::ScenePreviewScaleMode;
  struct Case {
    ScenePreviewScaleMode mode;
    ui::TextureOptions options;
  };
  for (const Case c : {Case{ScenePreviewScaleMode::Classic, ui::TextureOptions{}},
                       Case{ScenePreviewScaleMode::Smooth, ui::TextureOptions{1, 1, 0}},
                       Case{ScenePreviewScaleMode::FitScene, ui::TextureOptions{1, 1, 0}}}) {
    ResultRig rig;
    const ui::UiContext context;
    rig.editor.terrain_job.preparation->follow_up = 2;
    // Set before the result is applied, because the sampling is chosen when the texture is made.
    rig.desktop.scene_preview_scale_mode = c.mode;
    apply_terrain_preparation_result(rig.desktop, &context, rig.complete());
    EXPECT_EQ(rig.editor.editor_status, kTerrainPreviewReadyText);
    ASSERT_TRUE(rig.editor.appearance_texture.has_value());
    EXPECT_EQ(ui::texture_options(context, rig.editor.appearance_texture->id()), c.options)
        << static_cast<int>(c.mode);
  }
}

// Each case changes one thing that the job remembers from its submission: the request identity,
// the document revision, the folder or the asset store. One mismatch is enough to drop the result.
// The job and the outstanding request still end, so the editor is not left waiting.
TEST(TerrainPreparationResult, AResultThatNoLongerAnswersTheJobKeepsTheTerrainAndTheStream) {
  struct Case {
    const char* name;
    std::function<void(ResultRig&, terrain::TerrainBuildResult&)> arrange;
  };
  const std::vector<Case> cases = {
      {"another request", [](ResultRig&, terrain::TerrainBuildResult& result) { ++result.request_tag; }},
      {"the document moved on",
       [](ResultRig& rig, terrain::TerrainBuildResult&) { ++rig.editor.document.revision; }},
      {"another folder",
       [](ResultRig& rig, terrain::TerrainBuildResult&) {
         data_source::test_support::open_folder_fields(rig.data).data_folder = "/other";
       }},
      {"other game data",
       [](ResultRig& rig, terrain::TerrainBuildResult&) {
         // The new store lists the same paths as the old one, so the refusal shows that the store
         // itself is compared and not its contents.
         data_source::test_support::open_folder_fields(rig.data).asset_store = catalogue();
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ResultRig rig;
    terrain::TerrainBuildResult result = rig.complete();
    test.arrange(rig, result);
    // Read after arrange, because one case raises the revision itself; the refusal must not raise
    // it again.
    const std::uint64_t revision = rig.editor.document.revision;
    apply_terrain_preparation_result(rig.desktop, nullptr, result);
    EXPECT_EQ(rig.editor.editor_status, kTerrainSourceChangedText);
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    ASSERT_TRUE(rig.editor.document.current.has_value());
    EXPECT_EQ(rig.editor.document.current->request.shape_seed, 40U);
    EXPECT_EQ(rig.editor.document.revision, revision);
    EXPECT_EQ(rig.random, 1U);
    EXPECT_TRUE(rig.data.slot.empty());
  }
}

// These results do answer the job but hold no landscape that could become the document. The job
// ends with a text for the case, while seed 40 and the stream remain.
TEST(TerrainPreparationResult, AShapePreviewOrATerrainWithoutGeometryKeepsTheDocument) {
  struct Case {
    const char* name;
    std::function<void(terrain::TerrainBuildResult&)> arrange;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {"shape preview", [](terrain::TerrainBuildResult& result) { result.encoded.reset(); },
       kShapePreviewReadyText},
      // The pipeline's shape preview: its monochrome drawing encoded, a terrain without colours.
      {"encoded monochrome preview",
       [](terrain::TerrainBuildResult& result) {
         // Here both the encoded bytes and a terrain are present, so testing for missing bytes
         // would not recognise the preview; the missing colour plane has to decide.
         result.encoded = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
         result.terrain = std::make_shared<const terrain::GeneratedTerrain>();
       },
       kShapePreviewReadyText},
      {"no geometry", [](terrain::TerrainBuildResult& result) { result.terrain.reset(); },
       kNoSourceGeometryText},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ResultRig rig;
    terrain::TerrainBuildResult result = rig.complete();
    test.arrange(result);
    apply_terrain_preparation_result(rig.desktop, nullptr, result);
    EXPECT_EQ(rig.editor.editor_status, test.text);
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    EXPECT_EQ(rig.editor.document.current->request.shape_seed, 40U);
    EXPECT_EQ(rig.random, 1U);
  }
}

// The result is neither applied nor refused: the job and its outstanding request remain and the
// status text does not change. A page check therefore has to come before anything that ends the
// job.
TEST(TerrainPreparationResult, OffTheTerrainPagesTheResultChangesNothing) {
  ResultRig rig;
  rig.desktop.page = 0;
  const std::string status = rig.editor.editor_status;
  apply_terrain_preparation_result(rig.desktop, nullptr, rig.complete());
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::TerrainPreparation);
  EXPECT_EQ(rig.editor.editor_status, status);
  EXPECT_TRUE(rig.editor.document.outstanding_request.has_value());
  EXPECT_EQ(rig.editor.document.current->request.shape_seed, 40U);
}

}  // namespace
}  // namespace zk::terrain_editor_jobs
