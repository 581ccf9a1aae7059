// The ordinary scene composition: the viewport and scale checks, the backdrop items of each detail
// level with their colours and classes, the gradient, the water strips at their parallax depths,
// the environment objects, the terrain's rectangles, and a failure that keeps the previous scene.
#include "zk/presentation/scene_composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "scene_test_support.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/resources/scene_resources.h"

namespace zk::presentation::scene_composition_test {
namespace {

constexpr std::int32_t kPx = 0x10000;
// Held in fixed point, unlike kWater below, which is in whole pixels; the two must not be mixed
// without a factor of kPx.
constexpr std::int32_t kSkyTop = -1000 * kPx;
constexpr std::int32_t kWater = 600;

using SceneOutcome = std::expected<resources::SceneResources, base::TextError>;

// The number of gradient colours sets the number of bands, and the fill colours the water. No
// theme palette is set, so colours composed from this scene carry no palette class unless a test
// adds one.
SceneOutcome three_band_scene() {
  resources::SceneResources scene;
  scene.gradient = {resources::SceneRgb{10, 20, 30}, resources::SceneRgb{40, 50, 60},
                    resources::SceneRgb{70, 80, 90}};
  scene.fill = resources::SceneRgb{5, 60, 120};
  return scene;
}

SceneMatchInputs match_inputs(const SceneOutcome& scene) {
  SceneMatchInputs match;
  // Only the address is kept, so the outcome must outlive the inputs. The tests hold it in a named
  // local for that reason; a temporary would be gone before the composition reads it.
  match.scene = &scene;
  match.sky_top = kSkyTop;
  match.water_level = kWater;
  return match;
}

// A 4096-point square view at scale 1 around (960, 348): scene pixel = world pixel + (1088, 1700).
SceneViewInputs big_view(double cx = 960, double cy = 348) {
  SceneViewInputs view;
  // The largest extent the composer accepts, wide enough to show the whole world: columns 0 to
  // 1920 land on 1088 to 3008 with nothing clipped at the sides.
  view.rect = {{0, 0}, {4096, 4096}};
  view.scale = 1.0F;
  // The view's middle is 2048, so the default offsets are 2048 - 960 = 1088 and 2048 - 348 = 1700.
  // They return in the expected rectangles below.
  view.centre = {cx, cy};
  return view;
}

// Keeps the fills in record order and leaves out the other kinds. A position in this list is
// therefore not an index into scene.records, which is what an entry's record field holds.
std::vector<SceneFillRecord> fills(const ComposedScene& scene) {
  std::vector<SceneFillRecord> out;
  for (const SceneRecord& record : scene.records)
    if (const auto* fill = std::get_if<SceneFillRecord>(&record)) out.push_back(*fill);
  return out;
}

TEST(SceneComposition, TheScaleMustBePositiveAndFinite) {
  const SceneOutcome scene = three_band_scene();
  // NaN compares false with everything, so a check for scale <= 0 alone would let it through, and
  // infinity is positive; both need the test for a finite value.
  for (const float scale :
       {0.0F, -1.0F, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    ThemeArtwork artwork = scene_test::artwork(2);
    SceneViewInputs view = big_view();
    view.scale = scale;
    const auto result = compose_ordinary_scene(artwork, match_inputs(scene), view);
    // Has to stop the test here, since reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(result.has_value()) << scale;
    EXPECT_EQ(result.error().message(), "Invalid scene scale.");
  }
}

TEST(SceneComposition, TheLogicalViewportIsOneToFourThousandNinetySixPixels) {
  const SceneOutcome scene = three_band_scene();
  struct Case {
    ui::Rect rect;
    float scale;
    bool accepted;
  };
  // The limit applies to the rectangle divided by the scale: 2048.5 points at 0.5 make 4097
  // pixels, one too many, although the rectangle itself is small. An empty height and a rectangle
  // with its corners reversed are refused with the same message.
  for (const Case& c : {Case{{{0, 0}, {4096, 10}}, 1.0F, true}, Case{{{0, 0}, {4097, 10}}, 1.0F, false},
                        Case{{{0, 0}, {2048.5F, 10}}, 0.5F, false}, Case{{{0, 0}, {10, 0}}, 1.0F, false},
                        Case{{{10, 0}, {0, 10}}, 1.0F, false}}) {
    ThemeArtwork artwork = scene_test::artwork(2);
    SceneViewInputs view = big_view();
    view.rect = c.rect;
    view.scale = c.scale;
    const auto result = compose_ordinary_scene(artwork, match_inputs(scene), view);
    EXPECT_EQ(result.has_value(), c.accepted) << c.rect.max.x;
    if (!result) {
      EXPECT_EQ(result.error().message(), "The logical scene viewport exceeds its bounded pixel extent.");
    }
  }
}

TEST(SceneComposition, TheSceneSizeAndOriginFollowTheView) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(2);
  SceneViewInputs view = big_view();
  view.rect = {{10, 20}, {111, 70}};
  view.scale = 2.0F;
  // value() throws if the composition failed, and the bool inside says whether the artwork is
  // shown, so this line checks both.
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), view).value());
  EXPECT_TRUE(artwork.scene.present);
  // The rectangle is 101 by 50 points; at scale 2 that is 50.5 by 25 pixels, and the half pixel
  // becomes a whole one.
  EXPECT_EQ(artwork.scene.logical_size, (std::array<std::int32_t, 2>{51, 25}));
  // The scene is centred on the rectangle's middle (60.5, 45). Its 51 by 25 pixels cover 102 by 50
  // points, so it starts 51 points to the left, at 9.5, and 25 above, at 20. The extra half pixel
  // thus spreads evenly over both sides.
  EXPECT_EQ(artwork.scene.origin, (std::array<float, 2>{60.5F - 51.0F, 20.0F}));
  EXPECT_EQ(artwork.scene.scale, 2.0F);
  EXPECT_EQ(artwork.scene.centre, (std::array<std::int32_t, 2>{960 * kPx, 348 * kPx}));
}

TEST(SceneComposition, ThreeColoursAtDetailTwoMakeBandsOfThreeHundredFivePixels) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(2);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view()).value());
  const std::vector<SceneFillRecord> records = fills(artwork.scene);
  ASSERT_EQ(records.size(), 7u);
  // World rows -256 to 659 in three bands, then the sky from its top to -256 in band 0's colour.
  for (std::int32_t i = 0; i < 3; ++i) {
    // Row -256 lies at -256 + 1700 = 1444, and the 915 rows down to 659 split into three bands of
    // 305. Each band begins on the row where the one before it ends, which leaves neither gap nor
    // overlap.
    EXPECT_EQ(records[i].rect, (std::array<std::int32_t, 4>{1088, 1444 + 305 * i, 3008, 1749 + 305 * i}));
    // For a band the value is its index in the gradient.
    EXPECT_EQ(records[i].value, static_cast<std::uint32_t>(i));
    EXPECT_EQ(records[i].palette_class, kNoPaletteClass);
  }
  EXPECT_EQ(records[2].rect[3], 659 + 1700);
  EXPECT_EQ(records[3].rect, (std::array<std::int32_t, 4>{1088, -1000 + 1700, 3008, 1444}));
  EXPECT_EQ(records[3].colour, (std::array<std::uint8_t, 3>{10, 20, 30}));
  // The water: the surface strip, then the shallow and the deep body.
  EXPECT_EQ(records[4].rect, (std::array<std::int32_t, 4>{1088, 556 + 1700, 3008, 600 + 1700}));
  EXPECT_EQ(records[4].colour, (std::array<std::uint8_t, 3>{5, 60, 120}));
  EXPECT_EQ(records[6].rect[3], 1460 + 1700);

  // Entries: terrain, six water slots, then the seven items with their keys.
  const std::vector<SceneDrawEntry>& entries = artwork.scene.entries;
  // One terrain entry, six water slots and seven items make 14. The slots are there whether or not
  // a strip is placed, so the backdrop items begin at index 7 whatever the detail level.
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[0].layer, 0);
  EXPECT_EQ(entries[0].key, kSceneTerrainKey);
  // The three bands share one key, and the keys neither rise nor fall along the list: entries stay
  // in the order they were composed, not in key order.
  const std::vector<std::int32_t> keys = {0x170000, 0x170000, 0x170000, 0x170001,
                                          0x160004, 0x20001,  0x130000};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(entries[7 + i].key, keys[i]);
    EXPECT_EQ(entries[7 + i].size, kSceneBackdropItemSize);
    EXPECT_EQ(entries[7 + i].present, kSceneEntryPresent);
  }
}

TEST(SceneComposition, ItemsOutsideTheViewGetNoRecordAndOthersAreClipped) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(2);
  SceneViewInputs view = big_view(960, 348);
  view.rect = {{0, 0}, {200, 100}};  // rows 298 to 398 and columns 860 to 1060
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), view).value());
  const std::vector<SceneFillRecord> records = fills(artwork.scene);
  // Only band 1 (rows 49 to 354) and band 2 (354 to 659) reach the view.
  ASSERT_EQ(records.size(), 2u);
  // Band 1 ends at row 354, and the view starts at row 298, so 354 - 298 = 56 rows of it remain.
  EXPECT_EQ(records[0].rect, (std::array<std::int32_t, 4>{0, 0, 200, 56}));
  EXPECT_EQ(records[1].rect, (std::array<std::int32_t, 4>{0, 56, 200, 100}));
  // Band 0 keeps its entry, marked absent, so the entries after it do not move up.
  EXPECT_EQ(artwork.scene.entries[7].present, kSceneEntryAbsent);
  EXPECT_EQ(artwork.scene.entries[8].present, kSceneEntryPresent);
  // An absent item takes no place among the records: band 1, the second item, has record 0.
  EXPECT_EQ(artwork.scene.entries[8].record, 0u);
}

TEST(SceneComposition, SlotColoursComeFromThePresentationPalette) {
  struct Case {
    resources::SceneColour colour;
    std::string error;
  };
  // A slot number stands in place of an RGB value. Slot 0 resolves to black and takes class 0,
  // while slot 7 has no colour to resolve to and fails the whole composition. An empty error text
  // marks the case that must succeed.
  for (const Case& c :
       {Case{std::uint8_t{0}, ""},
        Case{std::uint8_t{7},
             "Selected theme uses unresolved global color index7; no RGB substitute was installed."}}) {
    resources::SceneResources resources = *three_band_scene();
    resources.gradient = {c.colour};
    const SceneOutcome scene = resources;
    ThemeArtwork artwork = scene_test::artwork(3);
    const auto result = compose_ordinary_scene(artwork, match_inputs(scene), big_view());
    if (!c.error.empty()) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), c.error);
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().message();
    // At detail 3 the gradient has a record of its own kind, so the first fill is the sky, in the
    // colour of the only band.
    const SceneFillRecord sky = fills(artwork.scene).at(0);
    EXPECT_EQ(sky.colour, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(sky.palette_class, 0);
  }
}

TEST(SceneComposition, RgbColoursTakeTheClassOfTheirGroupSlot) {
  const std::vector<std::uint8_t> band = {10, 20, 30};
  const std::vector<std::uint8_t> water = {5, 60, 120};
  const std::vector<std::uint8_t> black = {0, 0, 0};
  // The class of a colour is the index of its group plus 1: black in groups[0] gives 1, the water
  // in groups[1] gives 2 and the band colour in groups[2] gives 3.
  PaletteGroups groups = new_palette_groups();
  ASSERT_TRUE(register_img_palette(groups[2], band).has_value());
  ASSERT_TRUE(register_img_palette(groups[1], water).has_value());
  ASSERT_TRUE(register_img_palette(groups[0], black).has_value());
  auto palette = std::make_shared<PresentationPalette>(build_presentation_colour_table(std::move(groups)));
  resources::SceneResources resources = *three_band_scene();
  resources.gradient = {resources::SceneRgb{10, 20, 30}};
  resources.theme_palette = std::shared_ptr<const resources::ResourcePart>(palette);
  const SceneOutcome scene = resources;

  ThemeArtwork artwork = scene_test::artwork(0);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view()).value());
  const std::vector<SceneFillRecord> records = fills(artwork.scene);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].palette_class, 1);  // a black margin
  EXPECT_EQ(records[3].palette_class, 2);  // the water
  // The same artwork is composed again. At detail 0 its sky was a black margin; at detail 3 it
  // takes the band's colour, and with it class 3.
  artwork.visual_detail_level = 3;
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view()).value());
  EXPECT_EQ(fills(artwork.scene).at(0).palette_class, 3);

  // A colour the group does not hold cannot be shaded with it.
  resources.gradient = {resources::SceneRgb{11, 22, 33}};
  // Still at detail 3, where the band colour is needed. {11, 22, 33} was registered in none of the
  // three groups, so there is no class to give it and the composition fails.
  const SceneOutcome unregistered = resources;
  EXPECT_FALSE(compose_ordinary_scene(artwork, match_inputs(unregistered), big_view()).has_value());
}

TEST(SceneComposition, DetailZeroPlacesOnlyTheMiddleWaterStrip) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(0);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view()).value());
  ASSERT_EQ(artwork.scene.water_layers.size(), 1u);
  const WaterLayerRecord& strip = artwork.scene.water_layers[0];
  EXPECT_EQ(strip.slot.key, 0x20000);
  EXPECT_EQ(strip.slot.resource, 0x10001u);
  // Entries 1 to 6 are the water slots. Only the third is filled at this level; the others stay in
  // the list as absent.
  for (std::size_t i = 1; i <= 6; ++i) {
    EXPECT_EQ(artwork.scene.entries[i].present, i == 3 ? kSceneEntryPresent : kSceneEntryAbsent) << i;
  }
  // Three black fills and the water body; no gradient, details or clouds.
  EXPECT_EQ(fills(artwork.scene).size(), 4u);
  // The layer refers to its record by index. at() and std::get both throw on a wrong index or a
  // wrong kind, so a broken link fails the test rather than reading something else.
  const auto& record = std::get<ScenePlainLayerRecord>(artwork.scene.records.at(strip.record));
  EXPECT_EQ(record.selector, 0);
  EXPECT_FALSE(record.pieces.empty());
}

TEST(SceneComposition, DetailFivePlacesTheBackdropAtRowFiveHundredSeventyTwo) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(5);
  // 300 pixels left of the strips' x of 960: at parallax depth 50 they move 300 x 256 / 306.
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view(660, 348)).value());
  // At detail 5 all six slots are filled, and the backdrop is the last of them.
  ASSERT_EQ(artwork.scene.water_layers.size(), 6u);
  const WaterLayerRecord& backdrop = artwork.scene.water_layers[5];
  EXPECT_EQ(backdrop.slot.resource, 0x10002u);
  EXPECT_EQ(backdrop.slot.key, 0x160013);
  // 300 x 256 / 306 is 250.98, cut to 250. Only the column is scaled by the depth; the row is the
  // plain distance 572 - 348 = 224 below the middle.
  EXPECT_EQ(backdrop.position, (std::array<std::int32_t, 2>{2048 + 250, 2048 + 572 - 348}));
  const auto& record = std::get<ScenePlainLayerRecord>(artwork.scene.records.at(backdrop.record));
  EXPECT_NE(record.selector, 0);
  // The 8-pixel backdrop repeats across the whole 4096-pixel view, from column -6 on.
  ASSERT_EQ(record.pieces.size(), 513u);
  // The first copy has 6 of its 8 columns left of the view, so just its source columns 6 to 8 are
  // drawn, at 0 to 2.
  EXPECT_EQ(record.pieces[0], (PlainLayerPiece{{0, 2272, 2, 2276}, {6, 0, 8, 4}}));

  // The gradient lies at -256 four pixels behind: (-604 x 256 / 260) rounds down to -595.
  const auto gradient =
      std::find_if(artwork.scene.records.begin(), artwork.scene.records.end(),
                   [](const SceneRecord& r) { return std::holds_alternative<SceneGradientRecord>(r); });
  // Checked before the iterator is dereferenced, which would be undefined at the end.
  ASSERT_NE(gradient, artwork.scene.records.end());
  // The offset is a row: -256 - 348 = -604 before the depth is applied. It is measured from the
  // middle of the view, 2048.
  EXPECT_EQ(std::get<SceneGradientRecord>(*gradient).offset, 2048 - 595);
  EXPECT_EQ(artwork.scene.entries[7].size, kSceneGradientSize);
  EXPECT_EQ(artwork.scene.entries[7].key, 0x170000);
}

TEST(SceneComposition, DetailsAndCloudsAreProjectedWithTheirKeys) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(5);
  artwork.scene_detail = seed_scene_details(0, kWater).placements;
  artwork.clouds = seed_clouds(0, 0);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view()).value());
  const std::vector<SceneDrawEntry>& entries = artwork.scene.entries;
  // Terrain, six strips, the gradient, the sky and three water fills, then 66 details and 32 clouds.
  ASSERT_EQ(entries.size(), 1u + 6 + 1 + 4 + 66 + 32);
  const SceneDrawEntry& first_detail = entries[12];
  // The keys of the details count down by one from 0x16FFFF, so neighbouring details never share a
  // key.
  EXPECT_EQ(first_detail.key, 0x16FFFF);
  EXPECT_EQ(entries[13].key, 0x16FFFE);
  const auto& detail = std::get<SceneDebrisRecord>(artwork.scene.records.at(first_detail.record));
  const DetailPlacement& placement = artwork.scene_detail[0];
  // The detail is only shifted by the view's offset, in fixed point, so the fraction of its
  // position is kept.
  EXPECT_EQ(detail.x, placement.x + 1088 * kPx);
  EXPECT_EQ(detail.y, placement.y + 1700 * kPx);
  EXPECT_EQ(detail.phase, placement.phase);
  const SceneDrawEntry& first_cloud = entries[12 + 66];
  EXPECT_EQ(first_cloud.key, 0x150000);
  const auto& cloud = std::get<SceneSpriteRecord>(artwork.scene.records.at(first_cloud.record));
  EXPECT_EQ(cloud.sprite_word, 5);
  EXPECT_EQ(cloud.y, (-213 + 1700) * kPx);
}

TEST(SceneComposition, EnvironmentObjectsSkipFreeSlotsAndCountTexts) {
  const SceneOutcome scene = three_band_scene();
  // Slots 0 and 2 stay as constructed and count as free. Slot 1 has the state of a text, and slot
  // 3, with state 0, is the one that yields a sprite.
  std::vector<MovingTextSlot> objects(4);
  objects[1].state = 2;
  objects[1].identity = 11;
  objects[3].state = 0;
  objects[3].identity = 33;
  objects[3].position = {100 * kPx, 200 * kPx};
  objects[3].sprite = 667;
  objects[3].phase = 0x4000;
  SceneMatchInputs match = match_inputs(scene);
  match.objects = objects;
  ThemeArtwork artwork = scene_test::artwork(2);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match, big_view()).value());
  ASSERT_EQ(artwork.scene.objects.size(), 2u);
  // The slot field holds the index in the match's list, not the position in this shorter one. The
  // text is counted with an absent entry, as it has nothing to draw here.
  EXPECT_EQ(artwork.scene.objects[0].slot, 1u);
  EXPECT_EQ(artwork.scene.objects[0].entry.present, kSceneEntryAbsent);
  const SceneObjectEntry& placed = artwork.scene.objects[1];
  EXPECT_EQ(placed.slot, 3u);
  EXPECT_EQ(placed.identity, 33u);
  EXPECT_EQ(placed.entry.key, 0x120000);
  EXPECT_EQ(placed.entry.size, 36u);
  // The object's pixels (100, 200) plus the offsets (1088, 1700) give (1188, 1900); sprite and
  // phase pass through unchanged.
  EXPECT_EQ(std::get<SceneSpriteRecord>(artwork.scene.records.at(placed.entry.record)),
            (SceneSpriteRecord{1188 * kPx, 1900 * kPx, 667, 0x4000}));

  const std::vector<RetainedSceneChild> retained = retained_scene_children(artwork.scene);
  // The text with its absent entry is left out, so only the sprite of slot 3 is retained, and its
  // drawable names the same record as the entry.
  ASSERT_EQ(retained.size(), 1u);
  EXPECT_EQ(retained[0].slot, 3);
  EXPECT_EQ(retained[0].identity, 33u);
  ASSERT_TRUE(retained[0].drawable.has_value());
  EXPECT_EQ(retained[0].drawable->key, 0x120000);
  EXPECT_EQ(retained[0].drawable->record.index, placed.entry.record);
}

TEST(SceneComposition, PresentEntriesBecomeSceneChildren) {
  const SceneOutcome scene = three_band_scene();
  SceneMatchInputs match = match_inputs(scene);
  match.terrain = {696, 1, 0};
  ThemeArtwork artwork = scene_test::artwork(3);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match, big_view()).value());
  // The world's corner lies at (1088, 1700); 1920 columns and the 696 rows given above lead to
  // 3008 and 2396.
  EXPECT_EQ(artwork.scene.terrain.destination, (std::array<std::int32_t, 4>{1088, 1700, 3008, 2396}));
  EXPECT_EQ(artwork.scene.terrain.flag, kEnvironmentOpenBackdrop);
  const std::vector<ThemeSceneChild> children = theme_scene_children(artwork.scene);
  std::size_t present = 0;
  for (const SceneDrawEntry& entry : artwork.scene.entries) present += entry.present == kSceneEntryPresent;
  // Absent entries yield no child, so the two counts must agree; the comparison in the sum adds 1
  // for each present entry.
  ASSERT_EQ(children.size(), present);
  EXPECT_EQ(children[0].record.layer, 0);
  EXPECT_EQ(children[0].key, kSceneTerrainKey);
  for (const ThemeSceneChild& child : children) {
    // The terrain is on layer 0 and is left out of the packet size check. For the rest, a record
    // of the placement size makes a 36-byte packet, and any other keeps its stored size.
    if (child.record.layer == 0) continue;
    EXPECT_EQ(world_packet_size(WorldPacket{{}, child.record, child.key}),
              child.record.stored_size == kScenePlacementSize ? 36u : child.record.stored_size);
  }
  const EnvironmentSceneState environment = scene_environment_state(artwork.scene);
  EXPECT_EQ(environment.display_mode, kEnvironmentOpenBackdrop);
  EXPECT_EQ(environment.world_rect, artwork.scene.terrain.destination);
  EXPECT_EQ(environment.scale, 1.0F);
}

TEST(SceneComposition, AnArtworkNotShownClearsTheScene) {
  const SceneOutcome scene = three_band_scene();
  ThemeArtwork artwork = scene_test::artwork(2);
  ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(scene), big_view()).value());
  artwork.visual_detail_switch = 0;
  const auto result = compose_ordinary_scene(artwork, match_inputs(scene), big_view());
  ASSERT_TRUE(result.has_value());
  // Not being shown is a success holding false, apart from an error. It empties the scene, whereas
  // a failure leaves the earlier one in place.
  EXPECT_FALSE(*result);
  EXPECT_FALSE(artwork.scene.present);
  EXPECT_TRUE(artwork.scene.records.empty());
  EXPECT_TRUE(artwork.scene.entries.empty());
}

TEST(SceneComposition, AFailureKeepsThePreviousScene) {
  const SceneOutcome good = three_band_scene();
  resources::SceneResources no_bands = *good;
  no_bands.gradient.clear();
  resources::SceneResources too_many = *good;
  // One colour more than the twenty allowed; the cleared list above tests the other end of the
  // range.
  too_many.gradient.assign(21, resources::SceneRgb{1, 2, 3});
  struct Case {
    SceneOutcome scene;
    std::uint32_t level;
    std::function<void(ThemeArtwork&)> change;
    std::string text;
  };
  const auto none = [](ThemeArtwork&) {};
  // Each level is one at which the broken part is needed. The first three cases break the scene
  // and leave the artwork alone, and the others do the reverse.
  const std::vector<Case> cases = {
      {std::unexpected(base::TextError("Level.dir is missing gradient.img.")), 2, none,
       "Level.dir is missing gradient.img."},
      {no_bands, 2, none, "The prepared scene gradient requires one to twenty retained colors."},
      {too_many, 2, none, "The prepared scene gradient requires one to twenty retained colors."},
      {good, 3, [](ThemeArtwork& a) { a.gradient = std::unexpected(base::TextError("no gradient")); },
       "no gradient"},
      {good, 4, [](ThemeArtwork& a) { a.debris = std::unexpected(base::TextError("no debris")); },
       "no debris"},
      {good, 5, [](ThemeArtwork& a) { a.clouds.clouds = std::unexpected(base::TextError("no clouds")); },
       "no clouds"},
      {good, 2, [](ThemeArtwork& a) { a.water_layer = std::unexpected(base::TextError("no water")); },
       "no water"},
      {good, 5, [](ThemeArtwork& a) { a.backdrop = std::unexpected(base::TextError("no backdrop")); },
       "no backdrop"},
  };
  for (const Case& c : cases) {
    ThemeArtwork artwork = scene_test::artwork(c.level);
    // A good composition has to come first, and the artwork is damaged only afterwards, so there
    // is a previous scene to keep.
    ASSERT_TRUE(compose_ordinary_scene(artwork, match_inputs(good), big_view()).value());
    const std::size_t records = artwork.scene.records.size();
    c.change(artwork);
    // The view is centred elsewhere than before, so a scene written in part before the failure
    // would show up in the centre checked below.
    const auto result = compose_ordinary_scene(artwork, match_inputs(c.scene), big_view(100, 100));
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_TRUE(artwork.scene.present);
    EXPECT_EQ(artwork.scene.records.size(), records);
    EXPECT_EQ(artwork.scene.centre[0], 960 * kPx);
  }
}

TEST(ProjectAtDepth, NearAndParallaxDepthsScaleAroundTheCentre) {
  const SceneCamera camera{100 * kPx, 50 * kPx};
  struct Case {
    SceneProjectionItem item;
    // An empty optional is a valid answer for a point that cannot be seen, not an error; the outer
    // result must succeed in every case here.
    std::optional<std::array<std::int32_t, 2>> expected;
  };
  // The point lies (50, -10) pixels from the camera, and each offset is multiplied by 256 / (256 +
  // depth). The last field picks the axes that the parallax depth affects: 1 scales x alone, 3
  // scales both. A divisor of 0 (256 - 256) or below (256 - 300) puts the point at or behind the
  // eye.
  const std::vector<Case> cases = {
      {{150 * kPx, 40 * kPx}, std::array<std::int32_t, 2>{50 * kPx, -10 * kPx}},
      // 256 / 512 at a near depth of 256.
      {{150 * kPx, 40 * kPx, 256 * kPx}, std::array<std::int32_t, 2>{25 * kPx, -5 * kPx}},
      // Parallax x only, at depth -128: twice as far.
      {{150 * kPx, 40 * kPx, 0, -128 * kPx, 1}, std::array<std::int32_t, 2>{100 * kPx, -10 * kPx}},
      {{150 * kPx, 40 * kPx, 0, -128 * kPx, 3}, std::array<std::int32_t, 2>{100 * kPx, -20 * kPx}},
      // At or behind the eye.
      {{150 * kPx, 40 * kPx, -256 * kPx}, std::nullopt},
      {{150 * kPx, 40 * kPx, 0, -300 * kPx, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto projected = project_at_depth(camera, c.item);
    ASSERT_TRUE(projected.has_value()) << projected.error().message();
    EXPECT_EQ(*projected, c.expected) << c.item.near_depth << " " << c.item.parallax_depth;
  }
  // The centre's fraction rounds to the nearest whole pixel.
  const auto rounded =
      project_at_depth(SceneCamera{100 * kPx + 0x8000, 50 * kPx + 0x7FFF}, {150 * kPx, 40 * kPx});
  // 100.5 rounds up to 101, which leaves 150 - 101 = 49. The other fraction is just under a half,
  // so 50 stays and the row is 40 - 50 = -10.
  EXPECT_EQ(*rounded, (std::array<std::int32_t, 2>{49 * kPx, -10 * kPx}));
}

TEST(ProjectAtDepth, DivisionsThatDoNotFitFail) {
  struct Case {
    SceneCamera camera;
    SceneProjectionItem item;
    std::string text;
  };
  // These are errors rather than empty answers. In the first, the divisor is the smallest positive
  // fixed-point step, and the quotient, 2 to the 40th as a raw value, is far beyond 32 bits.
  const std::vector<Case> cases = {
      // 256 / (1 / 65536) leaves the signed word.
      {SceneCamera{}, {0, 0, 1 - kSceneViewDistance}, "fixed division quotient exceeds a signed word"},
      {SceneCamera{0, 0, -kPx, 0}, {0, 0, 0}, "fixed division denominator is zero"},
  };
  for (const Case& c : cases) {
    const auto projected = project_at_depth(c.camera, c.item);
    ASSERT_FALSE(projected.has_value()) << c.text;
    EXPECT_EQ(projected.error().message(), c.text);
  }
}

TEST(PlacePlainLayer, OneCopyOrCopiesAcrossTheClip) {
  std::vector<PlainLayerFrame> frames;
  frames.push_back(scene_test::plain_frame(100, 10, 1));
  frames[0].hotspot_x = 0;
  // The hotspot is the point of the frame that lands on the given position, so row 3 less 5 puts
  // the frame's top at -2.
  frames[0].hotspot_y = 5;
  const PlainLayerSprite layer = scene_test::plain_sprite(std::move(frames));
  const std::array<std::int32_t, 4> clip = {0, 0, 250, 8};

  const auto single = place_plain_layer(layer, {30, 3}, 0, 1, clip);
  ASSERT_TRUE(single.has_value()) << single.error().message();
  ASSERT_EQ(single->pieces.size(), 1u);
  // Rows -2 to 8 clipped to 0 to 8: source rows 2 to 10.
  EXPECT_EQ(single->pieces[0], (PlainLayerPiece{{30, 0, 130, 8}, {0, 2, 100, 10}}));

  const auto repeated = place_plain_layer(layer, {30, 3}, 0, 0x10001, clip);
  ASSERT_TRUE(repeated.has_value());
  // Copies start at -70, 30, 130 and 230. The next would start at 330, past the clip's right edge
  // at 250.
  ASSERT_EQ(repeated->pieces.size(), 4u);
  // The copy at -70 shows only its last 30 columns, source 70 to 100.
  EXPECT_EQ(repeated->pieces[0], (PlainLayerPiece{{0, 0, 30, 8}, {70, 2, 100, 10}}));
  EXPECT_EQ(repeated->pieces[1].destination, (std::array<std::int32_t, 4>{30, 0, 130, 8}));
  EXPECT_EQ(repeated->pieces[3], (PlainLayerPiece{{230, 0, 250, 8}, {0, 2, 20, 10}}));

  // Lying wholly outside the clip is a success without pieces. The second line shows that
  // repeating works along the row only: a layer starting at row 15 does not come back into a clip
  // that ends at 8.
  EXPECT_TRUE(place_plain_layer(layer, {300, 3}, 0, 1, clip)->pieces.empty());
  EXPECT_TRUE(place_plain_layer(layer, {30, 20}, 0, 0x10001, clip)->pieces.empty());
}

TEST(PlacePlainLayer, ThePhaseChoosesTheFrame) {
  std::vector<PlainLayerFrame> frames;
  for (std::uint8_t i = 0; i < 4; ++i) frames.push_back(scene_test::plain_frame(4, 1, i));
  // Back and forth over four frames: 58982 x 7 >> 16 = 6, reflected to 1.
  const PlainLayerSprite layer = scene_test::plain_sprite(std::move(frames), formats::kSprFlagPingPong);
  // Four frames make 7 steps, there and back; step 6 is past the last frame and mirrors to 7 - 6 =
  // 1.
  EXPECT_EQ(place_plain_layer(layer, {0, 0}, 58982, 1, {0, 0, 10, 10})->frame, 1u);
  // 32768 x 7 >> 16 is 3, still on the way forward, so the step is the frame itself.
  EXPECT_EQ(place_plain_layer(layer, {0, 0}, 32768, 1, {0, 0, 10, 10})->frame, 3u);
}

TEST(PlacePlainLayer, FailuresNameTheirCause) {
  const auto text = [](const std::expected<PlainLayerPlacement, base::TextError>& r) {
    return r ? std::string() : r.error().message();
  };
  EXPECT_EQ(text(place_plain_layer(scene_test::plain_sprite({}), {0, 0}, 0, 1, {0, 0, 10, 10})),
            "unsupported SPR phase selection: NoFrames");
  std::vector<PlainLayerFrame> missing;
  missing.push_back(scene_test::plain_frame(4, 1, 1));
  // The frame is there and has a size, but no pixels, which is an error of its own and not an
  // empty placement.
  missing[0].rgba = nullptr;
  EXPECT_EQ(
      text(place_plain_layer(scene_test::plain_sprite(std::move(missing)), {0, 0}, 0, 1, {0, 0, 10, 10})),
      "Missing selected plain cache.");
  std::vector<PlainLayerFrame> wide;
  wide.push_back(scene_test::plain_frame(4, 1, 1));
  const PlainLayerSprite layer = scene_test::plain_sprite(std::move(wide));
  // Five below the largest 32-bit value, with a clip reaching up to that value: copies 4 columns
  // wide must step beyond the range before the clip is filled, and this is reported instead of
  // wrapping around.
  const std::int32_t far = std::numeric_limits<std::int32_t>::max() - 5;
  EXPECT_EQ(text(place_plain_layer(layer, {far, 0}, 0, 0x10001,
                                   {far - 2, 0, std::numeric_limits<std::int32_t>::max(), 10})),
            "Plain repeat coordinate overflow.");
  // A frame without width gives no pieces even when repeated, where stepping by its width would
  // never move on.
  std::vector<PlainLayerFrame> empty;
  empty.push_back(scene_test::plain_frame(0, 1, 1, std::nullopt));
  EXPECT_TRUE(
      place_plain_layer(scene_test::plain_sprite(std::move(empty)), {0, 0}, 0, 0x10001, {0, 0, 10, 10})
          ->pieces.empty());
}

TEST(TerrainClipRect, TheVisiblePartWithItsSourceAndFlag) {
  const std::array<std::int32_t, 4> clip = {0, 0, 1000, 500};
  const auto open = terrain_clip_rect({-100, 50}, clip, {800, 2, 0});
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->destination, (std::array<std::int32_t, 4>{0, 50, 1000, 500}));
  // The 100 columns left of the clip are skipped in the source, which runs from 100 to 1100; the
  // 450 rows from 50 to the clip's bottom at 500 start at source row 0.
  EXPECT_EQ(open->source, (std::array<std::int32_t, 4>{100, 0, 1100, 450}));
  EXPECT_EQ(open->flag, kEnvironmentOpenBackdrop);
  // At most 696 rows of the terrain show; bit 22 draws it over opaque black.
  const auto black = terrain_clip_rect({0, -600}, clip, {800, 3, kTerrainOpaqueFlag});
  ASSERT_TRUE(black.has_value());
  // Of the 800 rows only 696 count, so the terrain ends at -600 + 696 = 96.
  EXPECT_EQ(black->destination, (std::array<std::int32_t, 4>{0, 0, 1000, 96}));
  EXPECT_EQ(black->flag, kEnvironmentBlackBackdrop);

  // No rectangle comes back for a height of 0, for a second field of 0 or 4 (1, 2 and 3 are
  // accepted in this file), or for terrain that starts exactly on the clip's right edge.
  EXPECT_FALSE(terrain_clip_rect({0, 0}, clip, {0, 1, 0}).has_value());
  EXPECT_FALSE(terrain_clip_rect({0, 0}, clip, {696, 0, 0}).has_value());
  EXPECT_FALSE(terrain_clip_rect({0, 0}, clip, {696, 4, 0}).has_value());
  EXPECT_FALSE(terrain_clip_rect({1000, 0}, clip, {696, 1, 0}).has_value());
}

}  // namespace
}  // namespace zk::presentation::scene_composition_test
