// An outer variation chosen as the new centre: the chosen landscape is kept while the replacement's
// thumbnail is prepared and the family changes once both are ready; a drawn replacement needs no
// thumbnail job; every refusal keeps the terrain, the family and the stream; a late answer leaves
// the selection running and one that no longer answers the page drops it without a word.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/base/sentence.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_refresh/variation_selection.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor_refresh {
namespace {

using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// Every call makes a new store. A second one has the same entries but another pointer, and that
// alone counts as other game data in the stale cases below.
std::shared_ptr<const assets::AssetStore> catalogue() {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string path : {"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"}) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// The seed identifies the terrain: 10 for the document's own, 100 to 108 for the cards. The
// sixteen landscape bytes are a filler; landscape() in the rig writes a complete file.
terrain::SavedTerrain shown_terrain(std::uint32_t seed) {
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.theme = "Data/Level/Art";
  terrain.request.water = "Data/Water/Blue";
  terrain.request.shape_seed = seed;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  return terrain;
}

// A uniform fill makes pictures easy to tell apart by content: the cards use their index, 0 to 4,
// and the prepared replacement uses 0xAA.
terrain_editor::SharedFamilyPicture thumbnail_picture(std::uint8_t fill) {
  return std::make_shared<const terrain_editor::TerrainFamilyPicture>(terrain_editor::TerrainFamilyPicture{
      std::vector<std::uint8_t>(terrain_editor::family_picture_bytes(160, 58), fill), 160, 58});
}

// The workshop's terrain page with a family of five cards (card 3 drawn), card `index` chosen; the
// job's worker is held and then run over a catalogue without theme files, and its answer polled, so
// that the slot is free again as when the pump hands over the job's result.
struct SelectionRig {
  // The desktop is built from these members, so they must come before it, and the thread hook
  // captures this; a rig therefore has to stay where it was constructed.
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Nothing is removed from here, so the size tells how many jobs were started, the landscape's
  // own included.
  std::vector<std::function<void()>> held;
  TerrainDesktop desktop{editor,
                         data,
                         random,
                         terrain_editor_jobs::kLibraryEditorPage,
                         terrain_editor_jobs::kTerrainSubPage,
                         false,
                         "data/land.dat",
                         "Data/Gfx/Tumbets.dir"};
  ui::UiContext context;

  explicit SelectionRig(std::size_t index) {
    data_source::test_support::open_folder_fields(data).asset_store = catalogue();
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    // Storing the body instead of running it keeps the slot busy, so a test can look at the state
    // between the start of a job and its answer.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    editor.document.current = shown_terrain(10);
    editor.request_draft = editor.document.current->request;
    terrain_editor::TerrainFamily family;
    for (std::size_t k = 0; k < family.cards.size(); ++k) {
      terrain_editor::TerrainFamilyCard& card = family.cards[k];
      card.request = shown_terrain(static_cast<std::uint32_t>(100 + 2 * k)).request;
      // The centre's theme differs from that of the outer cards, so the check that all cards share
      // one theme after the selection cannot pass by accident.
      card.request.theme = k == 0 ? "Data/Level/Art" : "Data/Level/Other";
      // The condition groups as (k == 2 || k == 3) ? 1 : 0. Both cards chosen in the tests, 2 and
      // 3, thus have a cavern, and landscape() turns that into a border scalar of 1.
      card.request.cavern = k == 2 || k == 3 ? 1 : 0;
      card.label = std::make_shared<const std::string>("Card " + std::to_string(k));
      family.pictures[k] = thumbnail_picture(static_cast<std::uint8_t>(k));
      const std::vector<std::uint8_t> pixel{1, 2, 3, 255};
      family.thumbnails[k] = ui::load_ui_texture(context, "card-" + std::to_string(k),
                                                 ui::color_image_from_rgba({1, 1}, pixel), {});
    }
    // Card 3 is the one whose replacement needs no thumbnail job; choosing card 2 takes the longer
    // path with two jobs.
    family.cards[3].request.drawing_mode = 1;
    family.cards[3].drawing = std::make_shared<const terrain_editor::TerrainFamilyPicture>(
        terrain_editor::TerrainFamilyPicture{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0x0F),
                                             terrain::kDrawingWidth, terrain::kDrawingHeight});
    family.folder_stamp = "/games/data";
    editor.terrain_family = std::move(family);
    // The selection is started through the ordinary entry point and not built by hand, so the
    // chosen card, the replacement, the request id and the carried random state in the job are the
    // program's own.
    terrain_editor_jobs::submit_landscape_job(desktop, index, 1000U);
    EXPECT_EQ(editor.terrain_job.kind, TerrainJobKind::VariationSelection) << editor.editor_status;
    // The landscape's worker is finished here, so a test can apply the landscape at once and the
    // thumbnail's job finds the slot free.
    free_slot();
  }
  // Runs the latest worker and discards what the poll returns, since the tests supply their own
  // results. It must be called again after a second job has started. A failing ASSERT leaves only
  // this helper.
  void free_slot() {
    ASSERT_FALSE(held.empty());
    held.back()();
    (void)data_source::poll_data_job(data.slot);
    EXPECT_TRUE(data.slot.empty());
  }
  // Valid only while the selection runs; a test that needs the chosen card or the replacement
  // afterwards must copy it first.
  [[nodiscard]] const terrain_editor::VariationJob& job() const { return *editor.terrain_job.variation; }
  // The chosen card's complete landscape with its geometry and picture.
  [[nodiscard]] std::shared_ptr<terrain::TerrainBuildResult> landscape() const {
    // The result is returned as non-const, so a refusal case can take a good one and spoil a
    // single part of it.
    auto result = std::make_shared<terrain::TerrainBuildResult>();
    // The id is read at the time of the call, so the result has to be built while the selection is
    // running.
    result->request_tag = job().request_id;
    result->request.top_border = job().chosen.request.cavern;
    // A drawn card is prepared from its drawing, which the result echoes.
    result->request.drawing = job().chosen.drawing;
    result->request.kind = job().chosen.drawing != nullptr ? 1 : 0;
    testkit::LndSpec spec = testkit::full_size_lnd_spec();
    // The roof word in the file and the border scalar in the request carry the same value, so the
    // encoded landscape and the result agree. For card 2 both are 1.
    spec.roof_word = result->request.top_border;
    result->encoded = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(spec));
    result->terrain = std::make_shared<const terrain::GeneratedTerrain>();
    result->resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(4 * 4 * 4, 9), 4, 4};
    return result;
  }
  // The replacement's thumbnail: a 160 × 58 silhouette and preview.
  [[nodiscard]] std::shared_ptr<terrain::TerrainBuildResult> thumbnail() const {
    auto result = std::make_shared<terrain::TerrainBuildResult>();
    result->request_tag = job().request_id;
    // Kind 4 marks a thumbnail for the selection; the refusal test changes it to 0 and the result
    // is no longer accepted.
    result->request.kind = 4;
    terrain::GeneratedTerrain plane;
    // 0xAA is used by none of the cards, so finding it in the family proves that the picture came
    // from this answer.
    plane.terrain_plane = *thumbnail_picture(0xAA);
    result->terrain = std::make_shared<const terrain::GeneratedTerrain>(std::move(plane));
    result->resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(160 * 58 * 4, 7), 160, 58};
    return result;
  }
};

TEST(VariationSelection, TheChosenLandscapeWaitsForTheReplacementsThumbnailThenTheFamilyChanges) {
  SelectionRig rig(2);
  const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
  // Copies, because the job that holds both cards is gone once the selection is committed.
  const terrain_editor::TerrainFamilyCard chosen = rig.job().chosen;
  const terrain_editor::TerrainFamilyCard replacement = rig.job().replacement;
  // The job carries its own random state. The shared stream stays at 1 while the work goes on and
  // takes this value only with the commit, so a refused selection uses up no random numbers.
  const std::uint32_t carried = rig.job().random_state;
  ASSERT_TRUE(variation_result_pending(rig.desktop));

  // The first of two answers: the landscape is stored in the job and the replacement's thumbnail
  // is started. Nothing shown has changed yet.
  apply_variation_selection_result(rig.desktop, &rig.context, rig.landscape());
  ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::VariationSelection) << rig.editor.editor_status;
  EXPECT_NE(rig.job().landscape, nullptr);
  EXPECT_EQ(rig.held.size(), 2U) << "the replacement's thumbnail is prepared";
  // The second worker is held, so the slot is busy again.
  EXPECT_FALSE(rig.data.slot.empty());
  EXPECT_EQ(rig.editor.document.current->request.shape_seed, 10U) << "the terrain waits for both";
  EXPECT_EQ(rig.editor.terrain_family->cards[0].request.shape_seed, before.cards[0].request.shape_seed);
  EXPECT_EQ(rig.random, 1U);

  // Finishes the thumbnail's worker, as the pump would have done before handing over its answer.
  rig.free_slot();
  apply_variation_selection_result(rig.desktop, &rig.context, rig.thumbnail());
  EXPECT_EQ(rig.editor.editor_status, variation_selected_text());
  EXPECT_TRUE(rig.editor.terrain_job.none());
  const terrain_editor::TerrainFamily& family = *rig.editor.terrain_family;
  EXPECT_EQ(family.cards[0].request.shape_seed, chosen.request.shape_seed);
  EXPECT_EQ(family.cards[2].request.shape_seed, replacement.request.shape_seed);
  // The pointers are compared: the chosen card's silhouette moves to the centre with it and is not
  // prepared again. The texture id below shows the same for the thumbnail.
  EXPECT_EQ(family.pictures[0], before.pictures[2]);
  ASSERT_NE(family.pictures[2], nullptr);
  EXPECT_EQ(*family.pictures[2], *thumbnail_picture(0xAA));
  ASSERT_TRUE(family.thumbnails[0].has_value());
  EXPECT_EQ(family.thumbnails[0]->id(), before.thumbnails[2]->id());
  ASSERT_TRUE(family.thumbnails[2].has_value());
  EXPECT_NE(family.thumbnails[2]->id(), before.thumbnails[2]->id()) << "the replacement's own texture";
  // The outer cards began with "Data/Level/Other" and the centre with "Data/Level/Art"; after the
  // selection they all follow the new centre.
  for (const terrain_editor::TerrainFamilyCard& card : family.cards) {
    EXPECT_EQ(card.request.theme, family.cards[0].request.theme);
    EXPECT_EQ(card.request.water, family.cards[0].request.water);
  }
  ASSERT_TRUE(rig.editor.document.current.has_value());
  EXPECT_EQ(rig.editor.document.current->request.shape_seed, chosen.request.shape_seed);
  // Card 2 has cavern 1, landscape() turned it into a border scalar of 1, and the commit takes the
  // scalar from the result.
  EXPECT_EQ(rig.editor.document.current->request.top_border, 1U) << "the result's border scalar";
  EXPECT_EQ(rig.editor.document.current->request.cavern, 1U);
  EXPECT_EQ(rig.random, carried);
  EXPECT_TRUE(rig.editor.family_dirty);
  EXPECT_EQ(rig.editor.request_draft.shape_seed, chosen.request.shape_seed) << "the fields follow";
}

TEST(VariationSelection, ADrawnReplacementNeedsNoThumbnailJob) {
  SelectionRig rig(3);
  const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
  // One answer completes the selection, since the replacement is drawn as well and has no
  // thumbnail to wait for.
  apply_variation_selection_result(rig.desktop, &rig.context, rig.landscape());
  EXPECT_EQ(rig.editor.editor_status, variation_selected_text());
  EXPECT_EQ(rig.held.size(), 1U) << "no second job";
  EXPECT_TRUE(rig.editor.terrain_job.none());
  const terrain_editor::TerrainFamily& family = *rig.editor.terrain_family;
  ASSERT_TRUE(family.thumbnails[3].has_value());
  // Position 3 keeps its texture and silhouette, although the card there is now the replacement.
  EXPECT_EQ(family.thumbnails[3]->id(), before.thumbnails[3]->id());
  EXPECT_EQ(family.pictures[3], before.pictures[3]) << "no silhouette was given";
  EXPECT_EQ(family.cards[0].request.shape_seed, before.cards[3].request.shape_seed);
  ASSERT_NE(family.cards[0].drawing, nullptr);
  // Compared by bytes, so this holds whether the drawing is shared or copied.
  EXPECT_EQ(family.cards[0].drawing->bytes, before.cards[3].drawing->bytes);
  ASSERT_NE(family.cards[3].drawing, nullptr) << "the replacement keeps the drawing";
}

TEST(VariationSelection, EveryRefusalKeepsTheTerrainTheFamilyAndTheStream) {
  struct Case {
    const char* name;
    // These two are functions and not finished results, because a result needs the id of the job
    // in the rig that the loop creates for the case.
    std::function<std::shared_ptr<terrain::TerrainBuildResult>(SelectionRig&)> landscape;
    // Null where the selection already ends with the landscape, so that no second answer is
    // expected.
    std::function<std::shared_ptr<terrain::TerrainBuildResult>(SelectionRig&)> thumbnail;
    // Runs before the first answer but after the rig's constructor, so it cannot disturb the
    // landscape job that is already started.
    std::function<void(SelectionRig&)> arrange;
    std::string_view reason;
  };
  const auto plain_landscape = [](SelectionRig& rig) { return rig.landscape(); };
  const auto plain_thumbnail = [](SelectionRig& rig) { return rig.thumbnail(); };
  const auto nothing = [](SelectionRig&) {};
  const std::vector<Case> cases{
      {"no complete landscape",
       [](SelectionRig& rig) {
         auto result = rig.landscape();
         result->encoded.reset();
         return result;
       },
       nullptr, nothing, kNoCompleteVariationText},
      {"not a thumbnail", plain_landscape,
       [](SelectionRig& rig) {
         auto result = rig.thumbnail();
         result->request.kind = 0;
         return result;
       },
       nothing, kNoReplacementThumbnailText},
      {"no preview", plain_landscape,
       [](SelectionRig& rig) {
         auto result = rig.thumbnail();
         result->resource.image.reset();
         return result;
       },
       nothing, kNoReplacementPreviewText},
      {"another size", plain_landscape,
       [](SelectionRig& rig) {
         auto result = rig.thumbnail();
         // One pixel too wide, with a byte count that fits the 161 × 58 it states, so the refusal
         // comes from the size and not from a mismatch.
         result->resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(161 * 58 * 4, 7), 161, 58};
         return result;
       },
       nothing, kReplacementThumbnailTooLargeText},
      {"a display whose textures are 32 pixels", plain_landscape, plain_thumbnail,
       [](SelectionRig& rig) {
         // Neither side of 160 × 58 fits into 32. The landscape is still accepted; the limit
         // matters for the replacement's thumbnail.
         ui::with_input(rig.context, [](ui::InputState& input) { input.frame.max_texture_side = 32.0F; });
       },
       kReplacementThumbnailTooLargeText},
      {"no source geometry",
       [](SelectionRig& rig) {
         auto result = rig.landscape();
         result->terrain.reset();
         return result;
       },
       plain_thumbnail, nothing, kNoVariationGeometryText},
      {"the thumbnail job cannot start", plain_landscape, nullptr,
       [](SelectionRig& rig) {
         // The landscape's worker was started with the old hook, so the one start that fails is
         // the thumbnail's.
         rig.data.slot.start_thread = [](std::string_view,
                                         std::function<void()>) -> std::expected<void, std::string> {
           return std::unexpected(std::string("no threads"));
         };
       },
       "Could not start data inspection: no threads"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SelectionRig rig(2);
    const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
    test.arrange(rig);
    apply_variation_selection_result(rig.desktop, &rig.context, test.landscape(rig));
    // The job is checked as well, because a case may supply a thumbnail and yet be refused at the
    // landscape; building the thumbnail would then read a job that no longer exists.
    if (test.thumbnail && !rig.editor.terrain_job.none()) {
      rig.free_slot();
      apply_variation_selection_result(rig.desktop, &rig.context, test.thumbnail(rig));
    }
    // The closing sentence is the same for every refusal, so the table gives only the reason.
    EXPECT_EQ(rig.editor.editor_status,
              base::end_sentence(test.reason) + " Previous terrain and variations retained.");
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    EXPECT_EQ(rig.editor.document.current->request.shape_seed, 10U);
    for (std::size_t k = 0; k < before.cards.size(); ++k) {
      EXPECT_EQ(rig.editor.terrain_family->cards[k].request.shape_seed, before.cards[k].request.shape_seed);
      // Compared by pointer: the family must still hold the same picture objects.
      EXPECT_EQ(rig.editor.terrain_family->pictures[k], before.pictures[k]);
    }
    // A stream still at 1 shows that the job's random state was not taken over.
    EXPECT_EQ(rig.random, 1U);
    EXPECT_FALSE(rig.editor.family_dirty);
  }
}

TEST(VariationSelection, ALateAnswerLeavesTheSelectionRunningAndAStaleOneDropsIt) {
  SelectionRig late(2);
  std::shared_ptr<terrain::TerrainBuildResult> earlier = late.landscape();
  // One less than the running request, so the answer belongs to an earlier one. It is ignored and
  // the selection goes on waiting, with its request outstanding.
  earlier->request_tag -= 1;
  const std::string status = late.editor.editor_status;
  apply_variation_selection_result(late.desktop, &late.context, earlier);
  EXPECT_EQ(late.editor.terrain_job.kind, TerrainJobKind::VariationSelection);
  EXPECT_EQ(late.editor.editor_status, status);
  EXPECT_TRUE(late.editor.document.outstanding_request.has_value());

  struct Case {
    const char* name;
    // Changes one thing the job was started under, while the answer itself keeps the right tag.
    // The selection is then given up, unlike with the late answer above.
    std::function<void(SelectionRig&)> arrange;
  };
  const std::vector<Case> cases{
      {"another page", [](SelectionRig& rig) { rig.desktop.page = terrain_editor_jobs::kSetupPage; }},
      {"another folder",
       [](SelectionRig& rig) {
         data_source::test_support::open_folder_fields(rig.data).data_folder = "/other";
       }},
      {"other game data",
       [](SelectionRig& rig) {
         data_source::test_support::open_folder_fields(rig.data).asset_store = catalogue();
       }},
      {"another revision", [](SelectionRig& rig) { ++rig.editor.document.revision; }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    SelectionRig rig(2);
    // Taken after the selection has started, so the later comparison shows that dropping it writes
    // no new status.
    const std::string before = rig.editor.editor_status;
    test.arrange(rig);
    apply_variation_selection_result(rig.desktop, &rig.context, rig.landscape());
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    EXPECT_EQ(rig.editor.editor_status, before) << "dropped without a word";
    EXPECT_EQ(rig.editor.document.current->request.shape_seed, 10U);
    EXPECT_EQ(rig.random, 1U);
  }
}

TEST(VariationSelection, TheTextureLimitIsReadFromTheDisplay) {
  const ui::UiContext context;
  // The sides of a thumbnail. The longer one, 160, is what meets the limits below.
  const std::array<std::uint32_t, 2> sides{160, 58};
  EXPECT_FALSE(exceeds_texture_limit(context, sides)) << "no limit known";
  // A side equal to the limit still fits: 160 against 160 passes, and 160 against 159 is refused.
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 160.0F; });
  EXPECT_FALSE(exceeds_texture_limit(context, sides));
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 159.0F; });
  EXPECT_TRUE(exceeds_texture_limit(context, sides));
}

}  // namespace
}  // namespace zk::terrain_editor_refresh
