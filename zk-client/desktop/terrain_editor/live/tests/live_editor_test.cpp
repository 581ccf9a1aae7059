// The live editor on the editor block: strokes refused while busy, the square brush's rows and runs,
// a refused stroke, "Load code" with its kinds, its checks and its busy refusal, and theme and water
// changes given to the current terrain and the family, or refused with the draft put back; and the
// shown names of theme and water folders.
#include "zk/terrain_editor_live/live_editor.h"
#include "folder_panel_arrangement.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/platform/one_message_channel.h"
#include "zk/terrain/terrain_math.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain_editor_live {
namespace {

using terrain_document::BrushPoint;

struct LiveRig {
  terrain_editor::TerrainEditorState editor;
  data_source::DataSourceState data;
  std::uint32_t random = 1;
  std::vector<std::function<void()>> held;
  terrain_editor_jobs::TerrainDesktop desktop{editor,
                                              data,
                                              random,
                                              terrain_editor_jobs::kSetupEditorPage,
                                              terrain_editor_jobs::kTerrainSubPage,
                                              false,
                                              "data/land.dat",
                                              {}};

  LiveRig() {
    auto store = std::make_shared<assets::AssetStore>();
    for (const std::string path : {"Data/LEVEL/CHEESE/Level.dir", "Data/Water/Purple/Water.dir"}) {
      assets::AssetIndexEntry entry;
      entry.path = path;
      store->index.emplace(assets::asset_key_lower_case(path), entry);
    }
    data_source::test_support::open_folder_fields(data).asset_store = store;
    data.slot.start_thread = [this](std::string_view,
                                    std::function<void()> body) -> std::expected<void, std::string> {
      held.push_back(std::move(body));
      return {};
    };
  }
  void give_terrain() {
    terrain::SavedTerrain terrain;
    terrain.request = editor.request_draft;
    terrain.drawing =
        std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
    editor.document.current = terrain;
  }
  void make_busy() {
    data.slot.state =
        data_source::SlotRunning{platform::one_message_channel<data_source::DataJobMessage>().second};
  }
  [[nodiscard]] bool pixel(std::int32_t x, std::int32_t y) const {
    const std::vector<std::uint8_t>& drawing = *editor.document.current->drawing;
    return ((drawing[static_cast<std::size_t>(y) * 240 + static_cast<std::size_t>(x) / 8] >> (x % 8)) & 1) !=
           0;
  }
  [[nodiscard]] std::size_t set_pixels() const {
    std::size_t count = 0;
    for (const std::uint8_t byte : *editor.document.current->drawing) count += std::popcount(byte);
    return count;
  }
};

TEST(LivePaintStroke, NothingHappensWhileADataOperationRuns) {
  LiveRig rig;
  rig.give_terrain();
  rig.editor.terrain_family.emplace();
  rig.editor.terrain_family->cards[0].request.shape_seed = 99;
  rig.make_busy();
  const std::string status = rig.editor.editor_status;
  paint_live_stroke(rig.desktop, {100, 100}, {200, 100}, 8, false, false);
  EXPECT_EQ(rig.set_pixels(), 0U);
  EXPECT_EQ(rig.editor.editor_status, status);
  EXPECT_EQ(rig.editor.terrain_family->cards[0].request.shape_seed, 99U) << "the centre card is left alone";
}

// A square stroke paints one radius-1 run per row of its band: each run reaches one pixel past its
// ends and into the rows beside it.
TEST(LivePaintStroke, SquareStrokesPaintOneRunPerRow) {
  struct Probe {
    std::int32_t x, y;
    bool set;
  };
  struct Case {
    BrushPoint from, to;
    std::uint16_t radius;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      // Rows 5..15, runs x 95..105, with the rim: x 94..106 on those rows, 95..105 on rows 4 and 16.
      {{100, 10},
       {100, 10},
       5,
       {{95, 5, true},
        {105, 15, true},
        {94, 10, true},
        {106, 10, true},
        {93, 10, false},
        {107, 10, false},
        {95, 4, true},
        {105, 16, true},
        {94, 4, false},
        {100, 3, false},
        {100, 17, false}}},
      // Rows 680..695 only: the band is cut at the bottom, and the run starts left of the drawing.
      {{0, 690},
       {50, 690},
       10,
       {{0, 680, true},
        {60, 690, true},
        {61, 690, true},
        {62, 690, false},
        {0, 695, true},
        {25, 679, true},
        {25, 678, false}}},
  };
  for (const Case& c : cases) {
    LiveRig rig;
    rig.give_terrain();
    paint_live_stroke(rig.desktop, c.from, c.to, c.radius, false, true);
    for (const Probe& p : c.probes) EXPECT_EQ(rig.pixel(p.x, p.y), p.set) << p.x << ", " << p.y;
    EXPECT_EQ(rig.editor.request_draft.drawing_mode, rig.editor.document.current->request.drawing_mode);
  }
}

TEST(LivePaintStroke, APaintedStrokeSetsTheDraftsDrawingFlagAndTheCentreCard) {
  LiveRig rig;
  rig.give_terrain();
  rig.editor.terrain_family.emplace();
  paint_live_stroke(rig.desktop, {300, 300}, {400, 320}, 12, false, false);
  EXPECT_GT(rig.set_pixels(), 0U);
  EXPECT_EQ(rig.editor.request_draft.drawing_mode, rig.editor.document.current->request.drawing_mode);
  // Erasing the same stroke clears it again.
  paint_live_stroke(rig.desktop, {300, 300}, {400, 320}, 12, true, false);
  EXPECT_EQ(rig.set_pixels(), 0U);
}

TEST(LivePaintStroke, ARefusedStrokeLeavesItsSentenceAndNothingElse) {
  struct Case {
    bool terrain;
    std::uint16_t radius;
    bool square;
  };
  for (const Case& c :
       std::vector<Case>{{false, 5, true}, {false, 5, false}, {true, 0, false}, {true, 81, false}}) {
    LiveRig rig;
    if (c.terrain) rig.give_terrain();
    rig.editor.terrain_family.emplace();
    rig.editor.terrain_family->cards[0].request.shape_seed = 99;
    paint_live_stroke(rig.desktop, {100, 100}, {110, 100}, c.radius, false, c.square);
    EXPECT_EQ(rig.editor.editor_status,
              c.terrain ? "Brush radius must be 1–80 terrain pixels." : "Choose terrain before painting.");
    if (c.terrain) EXPECT_EQ(rig.set_pixels(), 0U);
    EXPECT_EQ(rig.editor.terrain_family->cards[0].request.shape_seed, 99U);
  }
}

TEST(LoadLiveTerrainCode, KindsChecksAndTheBusyRefusal) {
  {
    // An empty text is not checked: it is stored as an empty code of kind 2 and prepared.
    LiveRig rig;
    ASSERT_TRUE(load_live_terrain_code(rig.desktop, ""));
    EXPECT_EQ(rig.editor.shape_code_text, "");
    EXPECT_EQ(rig.editor.shape_code_kind, terrain::TerrainCodeKind::OriginalAscii);
    EXPECT_FALSE(rig.editor.terrain_job.none());
  }
  {
    // A letter above ASCII makes the text Windows-1252 text.
    LiveRig rig;
    const auto loaded = load_live_terrain_code(rig.desktop, "Caf\xC3\xA9");
    EXPECT_EQ(rig.editor.shape_code_kind, terrain::TerrainCodeKind::OriginalWindows1252)
        << (loaded ? std::string() : loaded.error());
    EXPECT_EQ(rig.editor.shape_code_text, "Caf\xC3\xA9");
  }
  {
    // While busy a valid code is refused only after its check; an invalid one says what is wrong.
    LiveRig rig;
    rig.make_busy();
    const auto valid = load_live_terrain_code(rig.desktop, "abc");
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error(), kWaitForTerrainOperationText);
    const std::string too_long(40, 'a');
    const auto invalid = load_live_terrain_code(rig.desktop, too_long);
    ASSERT_FALSE(invalid);
    EXPECT_NE(invalid.error(), kWaitForTerrainOperationText);
    EXPECT_EQ(invalid.error(), terrain::resolve_original_landscape_code(too_long).error().message());
    EXPECT_EQ(rig.editor.shape_code_text, "0") << "nothing is stored";
    EXPECT_EQ(rig.editor.shape_code_kind, terrain::TerrainCodeKind::ShapeCode);
  }
  {
    // A code that starts no job answers with the status the code entry left.
    LiveRig rig;
    data_source::test_support::open_folder_fields(rig.data).asset_store = nullptr;
    const auto refused = load_live_terrain_code(rig.desktop, "abc");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), rig.editor.editor_status);
    EXPECT_TRUE(rig.editor.terrain_job.none());
  }
}

TEST(LiveTerrainResources, AChangeReachesTheCurrentTerrainAndTheFamily) {
  LiveRig rig;
  rig.give_terrain();
  rig.editor.terrain_family.emplace();
  const std::string theme = rig.editor.request_draft.theme;
  ASSERT_TRUE(change_live_terrain_resources(rig.desktop, std::nullopt, "Data/Water/Blue"));
  EXPECT_EQ(rig.editor.request_draft.theme, theme) << "only the water changed";
  EXPECT_EQ(rig.editor.request_draft.water, "Data/Water/Blue");
  EXPECT_EQ(rig.editor.document.current->request.water, "Data/Water/Blue");
  EXPECT_EQ(rig.editor.document.current->request.theme, theme);
  for (const terrain_editor::TerrainFamilyCard& card : rig.editor.terrain_family->cards) {
    EXPECT_EQ(card.request.water, "Data/Water/Blue");
    EXPECT_EQ(card.request.theme, theme);
  }
  EXPECT_EQ(rig.editor.editor_status, kResourcesSelectedText);
}

TEST(LiveTerrainResources, ARefusedChangePutsTheWholeDraftBack) {
  LiveRig rig;
  rig.give_terrain();
  rig.editor.terrain_family.emplace();
  rig.editor.terrain_family->cards[2].request.water = "Data/Water/Kept";
  rig.editor.request_draft.object_amount = 42;  // a draft field the current terrain does not share
  const terrain::TerrainRequest draft = rig.editor.request_draft;
  const std::string status = rig.editor.editor_status;
  const auto refused = change_live_terrain_resources(rig.desktop, "Data/LEVEL/SNOW", std::string(256, 'w'));
  ASSERT_FALSE(refused);
  EXPECT_EQ(rig.editor.request_draft, draft);
  EXPECT_EQ(rig.editor.editor_status, status);
  EXPECT_EQ(rig.editor.terrain_family->cards[2].request.water, "Data/Water/Kept");

  rig.make_busy();
  const auto busy = change_live_terrain_resources(rig.desktop, "Data/LEVEL/SNOW", std::nullopt);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error(), kFinishBeforeResourcesText);
  EXPECT_EQ(rig.editor.request_draft, draft);
}

TEST(LiveTerrainResources, WithoutTerrainOrFamilyOnlyTheStatusChanges) {
  LiveRig rig;
  const terrain::TerrainRequest draft = rig.editor.request_draft;
  ASSERT_TRUE(apply_terrain_resources(rig.desktop));
  EXPECT_EQ(rig.editor.editor_status, kResourcesSelectedText);
  EXPECT_EQ(rig.editor.request_draft, draft);
  EXPECT_FALSE(rig.editor.document.current.has_value());
  // A terrain job in progress refuses as a data operation does.
  rig.editor.terrain_job.kind = terrain_editor::TerrainJobKind::TerrainPreparation;
  EXPECT_EQ(apply_terrain_resources(rig.desktop).error(), kFinishBeforeResourcesText);
}

TEST(FolderDisplayName, ShowsTheLastComponentCapitalised) {
  struct Case {
    std::string_view folder;
    std::string_view shown;
  };
  const Case cases[] = {
      {"levels/-snow_", "Snow "},
      {"levels\\-snow_", "Snow "},
      {"a/b/", ""},
      {"\xC3\x89"
       "COLE",
       "\xC3\x89"
       "cole"},  // ÉCOLE
      {"-dark_CAVES", "Dark caves"},
      {"Data/LEVEL/CHEESE", "Cheese"},
      {"---", ""},
      {"", ""},
      {"x\\", ""},
      {"-_", " "},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},  // été
      {"\xC3\x9F"
       "ee",
       "SSee"},  // ß: the capital is two letters
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: the final sigma
      {"\xCE\xA3\xCE\x91", "\xCE\xA3\xCE\xB1"},                                  // ΣΑ
      {"\xC4\xB0STANBUL", "\xC4\xB0stanbul"},  // İ lowers to two, stays one
      {"\xFF"
       "AB",
       "\xEF\xBF\xBD"
       "ab"},  // an invalid byte
  };
  for (const Case& c : cases) EXPECT_EQ(folder_display_name(c.folder), c.shown) << c.folder;
}

}  // namespace
}  // namespace zk::terrain_editor_live
