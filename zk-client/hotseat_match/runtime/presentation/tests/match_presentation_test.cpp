// The construction of a match view's presentation: the drowning provider check, the retained atlas
// copied and indexed, the terrain colour image from the indexed plane or the source's own RGBA, the
// starting values, and the theme artwork's texture sizes against the device's limit.
#include "zk/presentation/match_presentation.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

namespace zk::presentation {
namespace {

// The sources keep only a pointer to the retained list, so the vector passed in must outlive every
// build made from them. Each test therefore holds it as a named local. Everything else stays at
// its default, and a test sets just the inputs it is about.
MatchPresentationSources empty_sources(const std::vector<AtlasSprite>& retained) {
  MatchPresentationSources sources;
  sources.drowning_provider_prepared = true;
  sources.retained_atlas = &retained;
  return sources;
}

TEST(MatchPresentation, NeedsTheDrowningProvider) {
  // The helper marks the provider as prepared, so clearing that one flag leaves nothing else to
  // explain the failure.
  const std::vector<AtlasSprite> none;
  MatchPresentationSources sources = empty_sources(none);
  sources.drowning_provider_prepared = false;
  auto built = build_match_presentation(sources);
  ASSERT_FALSE(built.has_value());
  EXPECT_EQ(built.error().message(), "The required Water wdrown.spr provider was not prepared before Start.");
}

TEST(MatchPresentation, RetainedAtlasIsCopiedAndIndexedFirstRecordFirst) {
  // Sprite id 622 stands at positions 0 and 2. All three records must survive the copy, but the
  // index entry for 622 stays at 0: a later duplicate must not replace the first record.
  std::vector<AtlasSprite> retained(3);
  retained[0].sprite_id = 622;
  retained[1].sprite_id = 17;
  retained[2].sprite_id = 622;
  auto page = std::make_shared<SceneAtlas>();
  // The sides differ so that the largest page side has to be the greater of the two, max(30, 70) =
  // 70, and not simply the width.
  page->width = 30;
  page->height = 70;
  retained[1].pages.push_back(AtlasPage{.scene_atlas = page});
  auto built = build_match_presentation(empty_sources(retained));
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->atlas.sprites.size(), 3u);
  EXPECT_EQ(built->atlas.index.at(622), 0u);
  EXPECT_EQ(built->atlas.index.at(17), 1u);
  EXPECT_EQ(built->atlas.largest_page_side, 70u);
  // Comparing the shared pointers proves that the copied record refers to the same page object,
  // not to a duplicate of it.
  EXPECT_EQ(built->atlas.sprites[1].pages[0].scene_atlas, page);
}

TEST(MatchPresentation, IndexedPlaneBecomesTheTerrainColourImage) {
  const std::vector<AtlasSprite> none;
  MatchPresentationSources sources = empty_sources(none);
  // Six indices at a plane width of 3 give two rows: 0 1 2 and 1 0 2. The height is never supplied
  // and has to come from 6 / 3 = 2.
  const std::vector<std::uint8_t> indices = {0, 1, 2, 1, 0, 2};
  // The palette holds 256 entries of three bytes. Entry n starts at byte 3n, so entry 1 is bytes 3
  // to 5 (10, 20, 30) and entry 2 is bytes 6 to 8 (40, 50, 60).
  std::vector<std::uint8_t> palette(768, 0);
  palette[3] = 10;
  palette[4] = 20;
  palette[5] = 30;
  palette[6] = 40;
  palette[7] = 50;
  palette[8] = 60;
  const std::vector<std::uint8_t> second = {7, 8, 9};
  // A recognisable filler: if the build preferred the source's RGBA over the plane, 99s would
  // appear in the image.
  const std::vector<std::uint8_t> unused_rgba(4 * 4, 99);
  sources.terrain.terrain.plane = IndexedTerrainPlane{3, indices};
  sources.terrain.terrain.terrain_palette = palette;
  sources.terrain.rgba = unused_rgba;
  sources.terrain.second_buffer = second;
  // The normal terrain palette image is made only of a 1920 x 696 plane; its error ends the build.
  auto refused = build_match_presentation(sources);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Normal terrain requires its checked indexed extent.");
  // Without the palette prefix there is no palette image to make.
  sources.terrain.terrain.scene = PrefixFailed{"no prefix"};
  auto built = build_match_presentation(sources);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  EXPECT_EQ(built->terrain_image.width, 3u);
  EXPECT_EQ(built->terrain_image.height, 2u);
  // Index 0 becomes a fully transparent pixel with alpha 0, while indices 1 and 2 take their
  // palette colour with alpha 255.
  const std::vector<std::uint8_t> expected = {0,  0,  0,  0,   10, 20, 30, 255, 40, 50, 60, 255,
                                              10, 20, 30, 255, 0,  0,  0,  0,   40, 50, 60, 255};
  EXPECT_EQ(built->terrain_image.rgba, expected);
  EXPECT_EQ(built->terrain_second_buffer, second);
  EXPECT_FALSE(built->textures.base_palette.has_value());
}

TEST(MatchPresentation, WithoutAPlaneTheSourceRgbaIsCopiedAndFieldsStartAsAFreshView) {
  const std::vector<AtlasSprite> none;
  MatchPresentationSources sources = empty_sources(none);
  // Two pixels of four bytes each, matching the 2 x 1 size set below. With no plane to derive a
  // size from, the image takes the width given here.
  const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
  sources.terrain.rgba = rgba;
  sources.terrain.width = 2;
  sources.terrain.height = 1;
  auto built = build_match_presentation(sources);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->terrain_image.rgba, rgba);
  EXPECT_EQ(built->terrain_image.width, 2u);
  EXPECT_FALSE(built->camera.has_value());
  EXPECT_FALSE(built->terrain_texture.has_value());
  EXPECT_TRUE(built->textures.textures_dirty);
  EXPECT_EQ(built->applied_display_choice, 255u);
  EXPECT_EQ(built->virtual_screen, (std::array<std::uint16_t, 2>{640, 480}));
  EXPECT_EQ(built->team_display_flags, (std::array<std::uint8_t, 6>{1, 1, 1, 1, 1, 1}));
  // Coordinates are fixed point with 16 fraction bits, so 960 << 16 stands for 960.0. The point
  // (960, 348) is half of 1920 x 696 in each direction, and the followed motion below starts from
  // the same place.
  for (const sim::FixedPair& point : built->followed_point.points) {
    EXPECT_EQ(point, (sim::FixedPair{960 << 16, 348 << 16}));
  }
  EXPECT_EQ(built->motion.followed_current, (sim::FixedPair{960 << 16, 348 << 16}));
  EXPECT_TRUE(built->phase_memory.empty() && built->spin_memory.empty());
  EXPECT_FALSE(built->theme_artwork.available());
}

// Artwork at a detail level whose layers all failed; each case then gives it what it shows.
ThemeArtwork side_artwork(std::uint32_t level) {
  ThemeArtwork artwork;
  artwork.visual_detail_level = level;
  const base::TextError missing("not loaded");
  artwork.gradient = std::unexpected(missing);
  artwork.debris = std::unexpected(missing);
  artwork.backdrop = std::unexpected(missing);
  artwork.water_layer = std::unexpected(missing);
  return artwork;
}

// Only the height is set. The cases below show the other side counting as 64: a height of 10
// exceeds a limit of 63 but fits 64.
GradientArtwork side_gradient(std::uint16_t height) {
  GradientArtwork gradient;
  gradient.height = height;
  return gradient;
}

// Frame 0 keeps its default size and the given size goes to frame 1, so a check that looked at the
// first frame alone would miss it.
PlainLayerSprite side_layer(std::uint16_t width, std::uint16_t height) {
  PlainLayerSprite layer;
  layer.frames.resize(2);
  layer.frames[1].width = width;
  layer.frames[1].height = height;
  return layer;
}

// The first entry holds no frame, so the check has to pass over it and still measure the second.
DebrisArtwork side_debris(std::uint16_t width, std::uint16_t height) {
  DebrisArtwork debris;
  debris.frames.emplace_back(std::nullopt);
  DebrisFrame frame;
  frame.width = width;
  frame.height = height;
  debris.frames.emplace_back(std::move(frame));
  return debris;
}

TEST(ThemeArtworkTextureSide, OnlyTexturesShownAtTheDetailLevelCount) {
  struct Case {
    const char* name;
    std::uint32_t level;
    std::function<void(ThemeArtwork&)> show;
    std::uint64_t max_side;
    bool exceeds;
  };
  // A side equal to the limit fits; only a greater one exceeds it. Sizes are swapped between
  // cases, such as 60 x 5 and 5 x 60 against 50, so both width and height are tested. A water
  // frame of 0 x 5000 does not count, because one side is zero.
  const std::vector<Case> cases = {
      {"gradient below 64", 3, [](ThemeArtwork& a) { a.gradient = side_gradient(10); }, 63, true},
      {"gradient fits", 3, [](ThemeArtwork& a) { a.gradient = side_gradient(10); }, 64, false},
      {"gradient too tall", 3, [](ThemeArtwork& a) { a.gradient = side_gradient(100); }, 64, true},
      {"below level 3 nothing counts", 2, [](ThemeArtwork& a) { a.gradient = side_gradient(10); }, 8, false},
      {"debris at level 3 not checked", 3, [](ThemeArtwork& a) { a.debris = side_debris(100, 5); }, 50,
       false},
      {"debris at level 4", 4, [](ThemeArtwork& a) { a.debris = side_debris(5, 100); }, 50, true},
      {"empty water frame", 3, [](ThemeArtwork& a) { a.water_layer = side_layer(0, 5000); }, 50, false},
      {"water layer", 3, [](ThemeArtwork& a) { a.water_layer = side_layer(60, 5); }, 50, true},
      {"backdrop below 5", 4, [](ThemeArtwork& a) { a.backdrop = side_layer(60, 5); }, 50, false},
      {"backdrop at 5", 5, [](ThemeArtwork& a) { a.backdrop = side_layer(5, 60); }, 50, true},
      {"failed layers show nothing", 5, [](ThemeArtwork&) {}, 0, false},
  };
  for (const Case& c : cases) {
    // A new slot for each case keeps a layer shown by one case from leaking into the next. The
    // artwork must be assigned before the case's function dereferences it.
    ThemeArtworkSlot slot;
    slot.artwork = side_artwork(c.level);
    c.show(*slot.artwork);
    EXPECT_EQ(artwork_exceeds_texture_side(slot, c.max_side), c.exceeds) << c.name;
  }
  // A slot holding no artwork exceeds nothing, even with a limit of 0.
  EXPECT_FALSE(artwork_exceeds_texture_side(ThemeArtworkSlot{}, 0));
}

}  // namespace
}  // namespace zk::presentation
