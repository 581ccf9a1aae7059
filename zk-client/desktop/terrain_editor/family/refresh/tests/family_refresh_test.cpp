// The family refresh one preparation at a time: drawn cards are passed over, a type change refreshes
// the thumbnails in the order 1, 4, 0, 3, 2 and then the complete centre, a variation refresh whose
// outer cards are all drawn ends at once; every refusal keeps the terrain, the family and the
// stream; a late answer leaves the refresh running and one that no longer answers the page drops it
// without a word; another name is drawn from the front end's stream.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "folder_panel_arrangement.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_source_state.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_refresh/family_refresh.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor_refresh {
namespace refresh_test {
namespace {

using terrain_editor::FamilyRefreshJob;
using terrain_editor::TerrainJobKind;
using terrain_editor_jobs::TerrainDesktop;

// The store holds index entries only, keyed by the lower-cased path and carrying nothing but the
// path, so a worker run over it finds two names without file contents. The folders match the theme
// and water set by shown_terrain; the "New" theme and water that job() asks for are not listed.
std::shared_ptr<const assets::AssetStore> catalogue() {
  auto store = std::make_shared<assets::AssetStore>();
  for (const std::string path : {"Data/Level/Art/Level.dir", "Data/Water/Blue/Water.dir"}) {
    assets::AssetIndexEntry entry;
    entry.path = path;
    store->index.emplace(assets::asset_key_lower_case(path), entry);
  }
  return store;
}

// Tests recognise a terrain by its seed: the document's own gets 10, the cards get 100 to 108. The
// landscape is a filler of sixteen bytes, present but not a written landscape file; centre()
// writes a full one where the content matters.
terrain::SavedTerrain shown_terrain(std::uint32_t seed) {
  terrain::SavedTerrain terrain;
  terrain.request = terrain_editor::initial_request_draft();
  terrain.request.theme = "Data/Level/Art";
  terrain.request.water = "Data/Water/Blue";
  terrain.request.shape_seed = seed;
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(16, std::uint8_t{1});
  return terrain;
}

// One byte value fills the whole picture, so a comparison by content tells which answer or which
// card a silhouette came from.
terrain_editor::SharedFamilyPicture thumbnail_picture(std::uint8_t fill) {
  return std::make_shared<const terrain_editor::TerrainFamilyPicture>(terrain_editor::TerrainFamilyPicture{
      std::vector<std::uint8_t>(terrain_editor::family_picture_bytes(160, 58), fill), 160, 58});
}

// Two calls give equal bytes in separate objects, so a drawing has to be compared by its bytes and
// not by its pointer.
terrain_editor::SharedFamilyPicture drawing() {
  return std::make_shared<const terrain_editor::TerrainFamilyPicture>(
      terrain_editor::TerrainFamilyPicture{std::vector<std::uint8_t>(terrain::kDrawingBytes, 0x0F),
                                           terrain::kDrawingWidth, terrain::kDrawingHeight});
}

// The workshop's terrain page with a family of five cards, the cards in `drawn` carrying drawings.
// Each started preparation's worker is held; `answer` runs the last one over a catalogue without
// theme files and polls it, so that the slot is free again as when the pump hands over a result.
struct RefreshRig {
  // The desktop below is built from these members and a commit shows through them, as when random
  // turns from 1 to 777. They must therefore be declared before it, and the rig must not be copied
  // or moved, since the thread hook captures this as well.
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  // Bodies are added and never removed, so the size counts the workers started since the rig was
  // built and the last one is the latest.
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

  explicit RefreshRig(std::vector<std::size_t> drawn = {}) {
    data_source::test_support::open_folder_fields(data).asset_store = catalogue();
    data_source::test_support::open_folder_fields(data).data_folder = "/games/data";
    // The hook stores the body and reports success without running it, so the slot stays busy
    // until answer() runs the body and polls. A test decides in this way when a job finishes,
    // without real threads.
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
    editor.document.current = shown_terrain(10);
    // The next ticket is the counter plus one, so the first refresh of a rig is request 17.
    editor.document.request_counter = 16;
    editor.request_draft = editor.document.current->request;
    terrain_editor::TerrainFamily family;
    for (std::size_t k = 0; k < family.cards.size(); ++k) {
      terrain_editor::TerrainFamilyCard& card = family.cards[k];
      // The seeds are 100, 102, 104, 106 and 108. None equals the document's 10, so a test can
      // tell whether the shown terrain was replaced by the centre card or only given another
      // theme.
      card.request = shown_terrain(static_cast<std::uint32_t>(100 + 2 * k)).request;
      card.label = std::make_shared<const std::string>("Card " + std::to_string(k));
      family.pictures[k] = thumbnail_picture(static_cast<std::uint8_t>(k));
      const std::vector<std::uint8_t> pixel{1, 2, 3, 255};
      // Every card has a texture under its own name, and the tests compare texture ids to see
      // whether a thumbnail was kept or replaced. A single pixel is enough because its colour is
      // not looked at.
      family.thumbnails[k] = ui::load_ui_texture(context, "card-" + std::to_string(k),
                                                 ui::color_image_from_rgba({1, 1}, pixel), {});
    }
    for (const std::size_t k : drawn) {
      // A drawn card needs both marks: the mode in its request and the drawing on the card.
      family.cards[k].request.drawing_mode = 1;
      family.cards[k].drawing = drawing();
    }
    family.folder_stamp = "/games/data";
    editor.terrain_family = std::move(family);
  }

  // A job as a starting action builds it: working copies of the family, new theme and water.
  [[nodiscard]] FamilyRefreshJob job(std::span<const std::size_t> order, bool centre) {
    const terrain_editor::TerrainFamily& family = *editor.terrain_family;
    FamilyRefreshJob job;
    // The job works on its own arrays, so cards can be replaced one after another while the shown
    // family stays untouched until the commit. The clones still refer to the same textures and
    // picture objects, which is why a passed-over card later compares equal by id and by pointer.
    job.thumbnails = terrain_editor::clone_family_thumbnails(family.thumbnails);
    job.cards = family.cards;
    job.pictures = terrain_editor::clone_family_pictures(family.pictures);
    job.theme = "Data/Level/New";
    job.water = "Data/Water/New";
    // Only theme and water change. Seeds, labels and drawings stay, so the tests can find the same
    // five cards again under the new theme.
    for (terrain_editor::TerrainFamilyCard& card : job.cards) {
      card.request.theme = job.theme;
      card.request.water = job.water;
    }
    job.folder_stamp = data.data_folder();
    job.asset_store = data.asset_store();
    job.card_order.assign(order.begin(), order.end());
    // The identity is what an answer's request_tag is matched against, and the revision ties the
    // job to the document as it was at the start.
    const auto ticket = terrain_document::next_terrain_request_id(editor.document);
    // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in a
    // function that returns a job.
    EXPECT_TRUE(ticket.has_value());
    job.request_id = ticket->identity;
    job.revision = ticket->revision;
    // The rig starts with 1, so a random of 777 shows that the refresh was committed and a random
    // of 1 that it was not.
    job.random_state = 777;
    job.finish_with_centre = centre;
    return job;
  }
  // A failing ASSERT leaves only this helper; the test that called it goes on.
  void start(std::span<const std::size_t> order, bool centre) {
    const auto started = advance_family_refresh(desktop, &context, job(order, centre));
    ASSERT_TRUE(started.has_value()) << started.error();
  }
  // The polled answer is thrown away, because the tests hand their own result to
  // apply_family_refresh_result. What counts is the empty slot, which the next card's job needs.
  void answer() {
    ASSERT_FALSE(held.empty());
    held.back()();
    (void)data_source::poll_data_job(data.slot);
    EXPECT_TRUE(data.slot.empty());
  }
  // Call this only while a refresh is running, and do not keep the reference across an apply call,
  // which may end the job.
  [[nodiscard]] const FamilyRefreshJob& running() const { return *editor.terrain_job.family_refresh; }
  // The cursor counts positions in card_order, not cards: in the type change order position 1 is
  // card 4.
  [[nodiscard]] std::size_t card_at_cursor() const { return running().card_order[running().cursor]; }

  // The tag is read from the running job, so the result must be built while that job runs. Kind 4,
  // a silhouette in terrain_plane and a 160 × 58 image together make an answer the refresh
  // accepts; the refusal test spoils one part at a time.
  [[nodiscard]] terrain::TerrainBuildResult thumbnail(std::uint8_t fill) const {
    terrain::TerrainBuildResult result;
    result.request_tag = running().request_id;
    result.request.kind = 4;
    terrain::GeneratedTerrain plane;
    plane.terrain_plane = *thumbnail_picture(fill);
    result.terrain = std::make_shared<const terrain::GeneratedTerrain>(std::move(plane));
    // Four bytes a pixel give 160 * 58 * 4 = 37120 bytes; the byte count is checked along with the
    // sides.
    result.resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(160 * 58 * 4, fill), 160, 58};
    return result;
  }
  // The answer for the complete centre carries a written landscape, geometry and a picture instead
  // of a thumbnail. The border scalar and the roof word in the file are given the same value, and
  // the drawing of card 0 is echoed, null when that card is not drawn.
  [[nodiscard]] terrain::TerrainBuildResult centre() const {
    terrain::TerrainBuildResult result;
    result.request_tag = running().request_id;
    result.request.top_border = 1;
    result.request.drawing = running().cards[0].drawing;
    testkit::LndSpec spec = testkit::full_size_lnd_spec();
    spec.roof_word = 1;
    result.encoded = std::make_shared<const std::vector<std::uint8_t>>(testkit::write_lnd(spec));
    result.terrain = std::make_shared<const terrain::GeneratedTerrain>();
    result.resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(4 * 4 * 4, 9), 4, 4};
    return result;
  }
};

TEST(FamilyRefresh, ATypeChangeRefreshesTheThumbnailsInItsOrderPassingDrawnCardsThenTheCentre) {
  RefreshRig rig({3});
  // The copy shares picture objects and textures with the family, so later comparisons by pointer
  // and by id tell a kept one from a replaced one.
  const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
  rig.start(kTypeChangeOrder, true);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyRefresh);
  EXPECT_EQ(rig.running().request_id, 17U);
  EXPECT_EQ(rig.editor.editor_status, kRefreshingVariationsText);
  std::vector<std::size_t> visited;
  // The fills record the order of the answers: 0xA0 goes to card 1, 0xA1 to card 4, 0xA2 to card 0
  // and 0xA3 to card 2. The picture checks below read the order back from them.
  for (std::uint8_t fill = 0xA0; !rig.running().centre_started; ++fill) {
    visited.push_back(rig.card_at_cursor());
    // The slot must be free before the result is applied, because applying it starts the next job
    // at once.
    rig.answer();
    apply_family_refresh_result(rig.desktop, &rig.context, rig.thumbnail(fill));
    // An ASSERT is needed here: had the refresh ended, the loop condition would read a job that is
    // gone. The status is printed because it names the refusal.
    ASSERT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyRefresh) << rig.editor.editor_status;
    // The family waits for the centre.
    EXPECT_EQ(rig.editor.terrain_family->cards[1].request.theme, before.cards[1].request.theme);
  }
  EXPECT_EQ(visited, (std::vector<std::size_t>{1, 4, 0, 2})) << "the drawn card 3 has no job";
  EXPECT_EQ(rig.held.size(), 5U) << "four thumbnails and the centre";
  // Compared by content, as the answer brought a new picture; the drawn card 3 is compared by
  // pointer, since it must still hold the very same object.
  EXPECT_EQ(*rig.running().pictures[4], *thumbnail_picture(0xA1));
  EXPECT_EQ(rig.running().pictures[3], before.pictures[3]) << "the drawn card keeps its silhouette";
  EXPECT_EQ(rig.running().thumbnails[3]->id(), before.thumbnails[3]->id());
  EXPECT_NE(rig.running().thumbnails[1]->id(), before.thumbnails[1]->id());

  rig.answer();
  apply_family_refresh_result(rig.desktop, &rig.context, rig.centre());
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.editor_status, kTerrainTypeSelectedText);
  const terrain_editor::TerrainFamily& family = *rig.editor.terrain_family;
  for (std::size_t k = 0; k < family.cards.size(); ++k) {
    EXPECT_EQ(family.cards[k].request.theme, "Data/Level/New") << k;
    EXPECT_EQ(family.cards[k].request.shape_seed, before.cards[k].request.shape_seed) << k;
  }
  // This is the silhouette of the third thumbnail answer; the centre's answer, which came later,
  // does not replace it.
  EXPECT_EQ(*family.pictures[0], *thumbnail_picture(0xA2));
  EXPECT_EQ(family.cards[0].request.top_border, 1U) << "the centre's border scalar";
  EXPECT_EQ(family.folder_stamp, before.folder_stamp);
  // Seed 100 stands where 10 was: the document now shows the centre card's terrain and not its
  // former one with a new theme.
  EXPECT_EQ(rig.editor.document.current->request.shape_seed, before.cards[0].request.shape_seed);
  EXPECT_EQ(rig.editor.document.current->request.theme, "Data/Level/New");
  EXPECT_EQ(rig.random, 777U);
  EXPECT_TRUE(rig.editor.family_dirty);
  EXPECT_EQ(rig.editor.request_draft.theme, "Data/Level/New") << "the fields follow";
}

TEST(FamilyRefresh, ADrawnCentreIsPreparedFromItsDrawing) {
  RefreshRig rig({0, 1, 2, 3, 4});
  // With all five cards drawn, this one call runs through the whole order and starts the centre's
  // job itself.
  rig.start(kTypeChangeOrder, true);
  EXPECT_TRUE(rig.running().centre_started) << "every thumbnail is passed over";
  EXPECT_EQ(rig.held.size(), 1U);
  rig.answer();
  apply_family_refresh_result(rig.desktop, &rig.context, rig.centre());
  EXPECT_EQ(rig.editor.editor_status, kTerrainTypeSelectedText);
  ASSERT_NE(rig.editor.document.current->drawing, nullptr);
  EXPECT_EQ(*rig.editor.document.current->drawing, drawing()->bytes);
}

TEST(FamilyRefresh, AVariationRefreshWhoseOuterCardsAreDrawnEndsAtOnce) {
  RefreshRig rig({1, 2, 3, 4});
  const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
  // No thumbnail is left to prepare and no centre is asked for, so the first call also commits and
  // there is no answer to apply.
  rig.start(kVariationRefreshOrder, false);
  EXPECT_TRUE(rig.held.empty()) << "no job";
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_EQ(rig.editor.editor_status, kVariationsRefreshedText);
  // job() had already taken a ticket, so a refresh that ends without a worker must still clear the
  // request.
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
  // Drawn cards skip the thumbnail but still take the new theme and water.
  for (const terrain_editor::TerrainFamilyCard& card : rig.editor.terrain_family->cards) {
    EXPECT_EQ(card.request.theme, "Data/Level/New");
    EXPECT_EQ(card.request.water, "Data/Water/New");
  }
  EXPECT_EQ(rig.editor.terrain_family->thumbnails[2]->id(), before.thumbnails[2]->id());
  // The centre's terrain is retargeted at the new theme and waits for its update.
  EXPECT_EQ(rig.editor.document.current->request.theme, "Data/Level/New");
  // Seed 10 and not 100: without a centre job the document keeps its own terrain instead of taking
  // the centre card's.
  EXPECT_EQ(rig.editor.document.current->request.shape_seed, 10U);
  EXPECT_NE(rig.editor.document.current->stale, 0);
  EXPECT_EQ(rig.editor.request_draft.theme, "Data/Level/New");
  EXPECT_EQ(rig.editor.request_draft.shape_seed, 10U);
  EXPECT_EQ(rig.random, 777U);
  EXPECT_TRUE(rig.editor.family_dirty);
}

TEST(FamilyRefresh, AVariationRefreshWithoutATerrainTakesTheDraftFromTheCentreCard) {
  RefreshRig rig;
  // With a terrain shown the draft keeps that terrain's seed, 10 in the test above. Without one it
  // has only card 0 to follow, which gives seed 100 below.
  rig.editor.document.current.reset();
  rig.start(kVariationRefreshOrder, false);
  // The loop ends after a refusal as well as after success, so the job count and the status below
  // decide which it was. Fill 1 goes to card 1, 2 to card 4, 3 to card 3 and 4 to card 2.
  for (std::uint8_t fill = 1; !rig.editor.terrain_job.none(); ++fill) {
    rig.answer();
    apply_family_refresh_result(rig.desktop, &rig.context, rig.thumbnail(fill));
  }
  EXPECT_EQ(rig.held.size(), 4U);
  EXPECT_EQ(rig.editor.editor_status, kVariationsRefreshedText);
  EXPECT_EQ(rig.editor.request_draft.shape_seed, 100U);
  EXPECT_EQ(rig.editor.request_draft.theme, "Data/Level/New");
  EXPECT_EQ(*rig.editor.terrain_family->pictures[1], *thumbnail_picture(1));
  EXPECT_EQ(*rig.editor.terrain_family->pictures[2], *thumbnail_picture(4)) << "order 1, 4, 3, 2";
}

TEST(FamilyRefresh, EveryRefusalKeepsTheTerrainTheFamilyAndTheStream) {
  struct Case {
    const char* name;
    // Runs after the refresh has reached the step in question and a good result has been built, so
    // a case spoils one thing, either in the result or in the rig.
    std::function<void(RefreshRig&, terrain::TerrainBuildResult&)> change;
    bool centre;
    // An empty status leaves the wording open: the test then asks only for some text other than
    // the success text.
    std::string status;
  };
  const std::string retained = " Previous terrain and variations retained.";
  const std::vector<Case> cases{
      {"a result of another kind", [](RefreshRig&, terrain::TerrainBuildResult& r) { r.request.kind = 0; },
       false, std::string(kNoRefreshedThumbnailText) + retained},
      {"no preview", [](RefreshRig&, terrain::TerrainBuildResult& r) { r.resource.image.reset(); }, false,
       std::string(kNoRefreshedPreviewText) + retained},
      {"160 × 58 with other bytes",
       [](RefreshRig&, terrain::TerrainBuildResult& r) { r.resource.image->rgba.pop_back(); }, false,
       std::string(kRefreshedThumbnailTooLargeText) + retained},
      {"another size",
       [](RefreshRig&, terrain::TerrainBuildResult& r) {
         // 58 * 160 * 4 is the same 37120 bytes, so only the swapped sides can cause the refusal.
         r.resource.image = terrain::ResourceImage{std::vector<std::uint8_t>(58 * 160 * 4, 1), 58, 160};
       },
       false, std::string(kRefreshedThumbnailTooLargeText) + retained},
      {"a display below 160",
       [](RefreshRig& rig, terrain::TerrainBuildResult&) {
         // The longer side decides: 58 would fit into 100, but 160 does not.
         ui::with_input(rig.context, [](ui::InputState& input) { input.frame.max_texture_side = 100.0F; });
       },
       false, std::string(kRefreshedThumbnailTooLargeText) + retained},
      {"the next job cannot start",
       [](RefreshRig& rig, terrain::TerrainBuildResult&) {
         // The hook is replaced after the thumbnail's worker was started, so the thumbnail itself
         // is good and the failure comes from starting the centre's job.
         rig.data.slot.start_thread = [](std::string_view,
                                         std::function<void()>) -> std::expected<void, std::string> {
           return std::unexpected(std::string("no threads"));
         };
       },
       false, "Could not start data inspection: no threads." + retained},
      {"a centre without a landscape", [](RefreshRig&, terrain::TerrainBuildResult& r) { r.encoded.reset(); },
       true, std::string(kNoCompleteCentreText)},
      {"a centre without geometry", [](RefreshRig&, terrain::TerrainBuildResult& r) { r.terrain.reset(); },
       true, std::string(kNoCentreSourceText)},
      {"a centre the document refuses",
       [](RefreshRig&, terrain::TerrainBuildResult& r) {
         // Bytes are present, so this differs from the case with no landscape, but twelve zero
         // bytes do not make a complete one.
         r.encoded = std::make_shared<const std::vector<std::uint8_t>>(12, std::uint8_t{0});
       },
       true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshRig rig({1, 2, 3, 4});
    const terrain_editor::TerrainFamily before = *rig.editor.terrain_family;
    // Only card 0 has a thumbnail pass: the thumbnail cases answer it, the centre cases the centre.
    rig.start(kTypeChangeOrder, true);
    rig.answer();
    if (c.centre) {
      apply_family_refresh_result(rig.desktop, &rig.context, rig.thumbnail(1));
      ASSERT_TRUE(rig.running().centre_started);
      rig.answer();
    }
    // Built only now, because both helpers read the id of the job that is running at this point.
    terrain::TerrainBuildResult result = c.centre ? rig.centre() : rig.thumbnail(1);
    c.change(rig, result);
    apply_family_refresh_result(rig.desktop, &rig.context, result);
    if (!c.status.empty()) {
      EXPECT_EQ(rig.editor.editor_status, c.status);
    } else {
      EXPECT_NE(rig.editor.editor_status, kTerrainTypeSelectedText);
      EXPECT_FALSE(rig.editor.editor_status.empty());
    }
    EXPECT_TRUE(rig.editor.terrain_job.none());
    EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
    EXPECT_EQ(rig.editor.document.current->request.shape_seed, 10U);
    EXPECT_EQ(rig.editor.document.current->request.theme, "Data/Level/Art");
    // Pictures are compared by pointer and thumbnails by id: the family must hold the very objects
    // it had before, not equal copies.
    for (std::size_t k = 0; k < before.cards.size(); ++k) {
      EXPECT_EQ(rig.editor.terrain_family->cards[k].request.theme, before.cards[k].request.theme);
      EXPECT_EQ(rig.editor.terrain_family->pictures[k], before.pictures[k]);
      EXPECT_EQ(rig.editor.terrain_family->thumbnails[k]->id(), before.thumbnails[k]->id());
    }
    EXPECT_EQ(rig.random, 1U);
    EXPECT_FALSE(rig.editor.family_dirty);
  }
}

TEST(FamilyRefresh, ABusySlotRefusesTheFirstJobAndForgetsThePreparation) {
  RefreshRig rig;
  // A held worker keeps the slot busy.
  ASSERT_TRUE(data_source::data_inspection_job_start(rig.data.slot, [](const data_source::DataJobContext&) {
                return data_source::DataJobMessage{};
              }).has_value());
  // job() takes its ticket before the slot is found busy, so the refusal has to give up the
  // request along with the preparation.
  const auto started = advance_family_refresh(rig.desktop, &rig.context, rig.job(kTypeChangeOrder, true));
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "The previous data operation is still finishing. Wait before retrying.");
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
}

TEST(FamilyRefresh, ALateAnswerLeavesTheRefreshRunningAndAStaleOneDropsIt) {
  RefreshRig rig;
  rig.start(kVariationRefreshOrder, false);
  rig.answer();
  terrain::TerrainBuildResult late = rig.thumbnail(1);
  // Request 17 is running, so tag 3 answers something earlier. The cursor staying at 0 shows that
  // card 1 still waits for its own answer.
  late.request_tag = 3;
  apply_family_refresh_result(rig.desktop, &rig.context, late);
  EXPECT_EQ(rig.editor.terrain_job.kind, TerrainJobKind::FamilyRefresh);
  EXPECT_EQ(rig.running().cursor, 0U);

  const std::string status = rig.editor.editor_status;
  // The next answer carries the right tag and only the page differs, so this time the refresh
  // itself is given up.
  rig.desktop.page = terrain_editor_jobs::kSetupPage;
  apply_family_refresh_result(rig.desktop, &rig.context, rig.thumbnail(1));
  EXPECT_TRUE(rig.editor.terrain_job.none());
  EXPECT_FALSE(rig.editor.document.outstanding_request.has_value());
  EXPECT_EQ(rig.editor.editor_status, status) << "without a word";
  EXPECT_EQ(rig.editor.terrain_family->cards[1].request.theme, "Data/Level/Art");
}

TEST(FamilyRefresh, AnotherNameIsDrawnFromTheStream) {
  // The first name differs from the current one only in case and so counts as the same, which
  // leaves one valid pick whatever the state.
  const std::vector<std::string> two{"Data/Level/ART", "Data/Level/Other"};
  for (std::uint32_t state : {1U, 2U, 99U, 0x12345678U, 0xFFFFFFFFU}) {
    std::uint32_t stream = state;
    EXPECT_EQ(pick_other_name(two, "Data/Level/Art", stream), "Data/Level/Other") << state;
    EXPECT_NE(stream, state);
  }
  // One draw when the first pick differs: state 1 advances to 2531011 + 214013, index 41 % 3 = 2.
  const std::vector<std::string> three{"A", "B", "C"};
  std::uint32_t stream = 1;
  EXPECT_EQ(pick_other_name(three, "b", stream), "C");
  EXPECT_EQ(stream, 1U * 214013U + 2531011U);
  // Without another name the first draw stands; without names nothing is drawn.
  const std::vector<std::string> same{"a", "A"};
  stream = 1;
  // The first draw gives index 41 % 2 = 1, hence "A" and not "a". The stream has moved by one step
  // only, so no further draws are made in search of a name that does not exist.
  EXPECT_EQ(pick_other_name(same, "a", stream), "A");
  EXPECT_EQ(stream, 1U * 214013U + 2531011U);
  stream = 5;
  // An empty list gives the current name back and leaves the stream where it was.
  EXPECT_EQ(pick_other_name({}, "x", stream), "x");
  EXPECT_EQ(stream, 5U);
}

}  // namespace
}  // namespace refresh_test
}  // namespace zk::terrain_editor_refresh
