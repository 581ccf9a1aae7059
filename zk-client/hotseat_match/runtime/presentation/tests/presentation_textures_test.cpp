// The presentation textures of a frame: when they are refreshed, the fallback terrain cut to the live
// terrain, the indexed plane mapped into palette group 3, the atlas pages shaded by their class maps
// or through their palettes, and the failures that leave the last good textures in place.
#include "zk/presentation/presentation_textures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zk/formats/palette_registry.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/palette.h"
#include "zk/ui/context.h"
#include "zk/ui/index_plane.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"

namespace zk::presentation::presentation_textures_test {
namespace {

// The first factor is 0x8000 / 0x10000 = 0.5, which turns (200, 100, 2) into (100, 50, 1) where a
// colour's class is shaded. The default pair {0, 0} leaves colours as they are.
constexpr FadePair kHalfDark{0x8000, 0};
// The plane pixel that holds index 7, the only terrain colour of the indexed fixtures.
constexpr std::size_t kColouredPixel = 1000;

// Runs one empty frame pass, which hands over the texture changes recorded since the last one.
class IdleApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
};

// Taking the changes also clears them. Tests call this once after their setup to throw away the
// uploads of the blank textures, so that a later delta holds just what the update under test
// recorded.
ui::TexturesDelta take_texture_changes(const ui::UiContext& context) {
  IdleApp app;
  bool first_pass = true;
  const ui::FrameEnvironment environment;
  ui::FrameInput input;
  input.screen_rect = ui::Rect{{0.0F, 0.0F}, {64.0F, 64.0F}};
  return run_ui_frame(context, std::move(input), ui::AppBundle{first_pass, app, environment}).texture_changes;
}

// The texture's only change in the delta.
const ui::TextureChange& only_change(const ui::TexturesDelta& delta, const ui::TextureHandle& texture) {
  // The returned reference points into the delta, so callers keep the delta in a named variable
  // for as long as they use the change.
  const auto found = delta.changes.find(texture.id());
  EXPECT_NE(found, delta.changes.end());
  EXPECT_EQ(found->second.size(), 1U);
  return found->second.front();
}

// The options matter more than the pixels: several tests pass unusual ones and then check that a
// replacement upload carries them over.
ui::TextureHandle blank_texture(const ui::UiContext& context, std::uint64_t width, std::uint64_t height,
                                ui::TextureOptions options) {
  return ui::load_ui_texture(context, "blank",
                             ui::color_image_new({width, height}, std::vector<ui::Color32>(width * height)),
                             options);
}

// An upload is either an indexed image, whose colour is looked up through its palette, or plain
// colours. Here p counts pixels row by row, so (5, 1) in a 16-wide image is 21.
ui::Color32 pixel_of(const ui::ImageSource& image, std::uint64_t p) {
  if (const auto* indexed = std::get_if<std::shared_ptr<const ui::IndexedImage>>(&image)) {
    return (*indexed)->color_at(p);
  }
  return std::get<std::shared_ptr<const ui::ColorImage>>(image)->pixels.at(p);
}

// An atlas page of one opaque colour: with a class map of `klass` when given, and with a palette image
// (made from the map, or from class 0 without one) when asked for.
AtlasPage one_colour_page(std::array<std::uint8_t, 3> rgb, std::optional<std::uint8_t> klass,
                          bool palette_image) {
  constexpr std::uint16_t kSide = 4;
  auto scene = std::make_shared<SceneAtlas>();
  scene->width = kSide;
  scene->height = kSide;
  for (int p = 0; p < kSide * kSide; ++p)
    scene->rgba.insert(scene->rgba.end(), {rgb[0], rgb[1], rgb[2], 255});
  AtlasPage page;
  const std::vector<std::uint8_t> classes(kSide * kSide, klass.value_or(0));
  // The class map is attached only when a class is given, whereas the palette image is built from
  // the same bytes either way. A page can thus have a palette image and no map.
  if (klass) page.palette_group_map = std::make_shared<const std::vector<std::uint8_t>>(classes);
  if (palette_image) {
    auto image = build_atlas_palette_image(scene->rgba, classes, kSide, kSide);
    EXPECT_TRUE(image.has_value());
    page.palette_image = *image;
  }
  // The move comes last because the palette image above still reads scene->rgba.
  page.scene_atlas = std::move(scene);
  return page;
}

MatchSpriteAtlas atlas_of(std::vector<AtlasPage> pages) {
  MatchSpriteAtlas atlas;
  // All pages go into one sprite, which is why the tests reach them through sprites[0].pages.
  atlas.sprites.emplace_back().pages = std::move(pages);
  return atlas;
}

// A device palette whose group 3 holds the colour (200, 100, 2), in the slot `slot` is set to.
PresentationPalette palette_with_terrain_colour(std::uint8_t& slot) {
  PaletteGroups groups = new_palette_groups();
  // Group 3 is element 2 of the zero-based array. The lookup has to come before the groups are
  // moved into the colour table, and the index it returns is reported through `slot` so that tests
  // need not assume where the colour landed.
  const std::optional<std::uint8_t> found =
      formats::palette_index_for(groups[2], formats::colour_key(200, 100, 2));
  EXPECT_TRUE(found.has_value());
  slot = found.value_or(0);
  return build_presentation_colour_table(std::move(groups));
}

// A 1920 x 696 indexed terrain that is transparent except one pixel of index 7, whose colour in the
// plane's palette and in the retained source colours is (200, 100, 2).
struct IndexedTerrain {
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kNormalTerrainBytes, 0);
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0);
  std::uint8_t slot = 0;
  // Initialising this member writes `slot`, so `slot` must be declared above it. Members are
  // initialised in declaration order; were `slot` declared later, its own initialiser would reset
  // the reported index to 0.
  PresentationPalette device = palette_with_terrain_colour(slot);
  RetainedTerrainImage image{std::vector<std::uint8_t>(kNormalTerrainBytes * 4, 0), 1920, 696};

  IndexedTerrain() {
    indices[kColouredPixel] = 7;
    // Three bytes per entry: index 7 starts at 7 * 3 = 21. The full palette is 256 * 3 = 768
    // bytes.
    palette[21] = 200;
    palette[22] = 100;
    palette[23] = 2;
  }

  // The result holds pointers to this object's device palette, so the terrain must outlive the
  // inputs and must not be moved while they are in use.
  [[nodiscard]] PresentationTextureInputs inputs(FadePair fade) const {
    PresentationTextureInputs in;
    in.fade = fade;
    in.theme_artwork_available = true;
    in.device_palette = &device;
    in.terrain.plane = IndexedTerrainPlane{kNormalTerrainWidth, indices};
    in.terrain.terrain_palette = palette;
    // Just entry 7 is filled. The other entries stay without a colour, which is acceptable only as
    // long as no visible pixel uses them.
    in.terrain.retained_colours.emplace();
    (*in.terrain.retained_colours)[7] = TerrainColour{200, 100, 2};
    in.terrain.scene = &device;
    return in;
  }
};

// A 16 x 5 fallback terrain of one colour over a live plane of 4-byte rows whose row extent is rows 0
// to 3 and whose column range is 2 to 15; every bit is set except that of pixel (5, 1).
struct FallbackTerrain {
  // The plane rows are wider than the image: 4 bytes hold 32 bits for 16 columns. Bits set outside
  // the row extent or column range must still count as no terrain, which is what the bits of row 4
  // and columns 0 and 1 are for.
  static constexpr std::uint16_t kWidth = 16;
  static constexpr std::uint16_t kHeight = 5;
  static constexpr std::uint64_t kStride = 4;
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kStride * kHeight, 0xFF);
  RetainedTerrainImage image;

  FallbackTerrain() {
    // Pixel (5, 1) lies in byte 1 * 4 + 5 / 8 = 4. Bits count from the least significant one, so
    // the mask clears bit 5.
    bits[1 * kStride + 0] &= static_cast<std::uint8_t>(~(1U << 5));
    for (int p = 0; p < kWidth * kHeight; ++p) image.rgba.insert(image.rgba.end(), {10, 20, 30, 255});
    image.width = kWidth;
    image.height = kHeight;
  }

  [[nodiscard]] PresentationTextureInputs inputs(FadePair fade) const {
    PresentationTextureInputs in;
    in.fade = fade;
    // Both ranges are half open: columns 2 up to 16 and rows 0 up to 4. The plane points into
    // `bits`, so this object must outlive the inputs, and the last value must match the 4 * 5 = 20
    // bytes of the layout.
    in.live_terrain = terrain::BitPlane{bits.data(), bits.size(), 2, 0, 16, 4, kStride, bits.size()};
    return in;
  }

  [[nodiscard]] static std::array<std::uint8_t, 4> pixel(const RetainedTerrainImage& image, int x, int y) {
    // Row 1, column 5 is byte (1 * 16 + 5) * 4 = 84.
    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {image.rgba[at], image.rgba[at + 1], image.rgba[at + 2], image.rgba[at + 3]};
  }
};

// A cache whose normal terrain palette image was built for a terrain without palette groups.
PresentationTextureCache cache_with_base_palette(const IndexedTerrain& terrain) {
  // No palette groups are passed in, so every entry of the base palette has class 0 and the
  // terrain keeps its colours under any fade pair. Tests that want to see shading look at the
  // pages instead.
  NormalTerrainInputs in;
  in.plane = IndexedTerrainPlane{kNormalTerrainWidth, terrain.indices};
  in.terrain_palette = terrain.palette;
  auto base = build_normal_terrain_palette(in);
  // The outer level reports failure, the inner one whether there was anything to build. Both must
  // hold before the double dereference below.
  EXPECT_TRUE(base.has_value() && base->has_value());
  PresentationTextureCache cache;
  cache.base_palette = **base;
  // With the flag cleared, an update works from the base palette stored here. Setting it again
  // makes the update rebuild that palette from the terrain inputs, as one of the refresh failure
  // cases does.
  cache.textures_dirty = false;
  return cache;
}

// Factors are 16.16 numbers from 0 to 1: -5 rises to 0, and both 0x12000 (1.125) and 0x10001, one
// step above 1, fall to 0x10000.
TEST(FadePairs, FactorsAreClampedToOne) {
  EXPECT_EQ(clamped_fade_pair(-5, 0x8000), (FadePair{0, 0x8000}));
  EXPECT_EQ(clamped_fade_pair(0x12000, 0x10001), (FadePair{0x10000, 0x10000}));
}

TEST(TextureDeviceMetadata, KnownOnlyForTexturesOfTheContext) {
  ui::UiContext context;
  ui::UiContext other;
  const ui::TextureOptions options{1, 0, 0};
  EXPECT_FALSE(texture_device_metadata(context, std::nullopt));
  EXPECT_EQ(texture_device_metadata(context, blank_texture(context, 1, 1, options)), options);
  // A handle from another context has no metadata here, even though it is a valid texture there.
  // The page texture test further down relies on this to provoke its failure.
  EXPECT_FALSE(texture_device_metadata(context, blank_texture(other, 1, 1, options)));
}

TEST(PresentationTextures, FallbackTerrainNeedsItsExactRgbaExtent) {
  ui::UiContext context;
  FallbackTerrain fallback;
  // One byte short of 1920 * 696 * 4 = 5,345,280.
  RetainedTerrainImage image{std::vector<std::uint8_t>(5'345'279, 0), 1920, 696};
  PresentationTextureCache cache;
  std::optional<ui::TextureHandle> terrain_texture;
  MatchSpriteAtlas atlas;
  const auto result =
      update_presentation_textures(context, fallback.inputs({}), cache, image, terrain_texture, atlas);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Normal fallback terrain has an invalid RGBA extent.");
  // The flag survives the failure, so the next frame tries again.
  EXPECT_TRUE(cache.textures_dirty);
}

TEST(PresentationTextures, FallbackKeepsOnlyTheLiveTerrainOpaque) {
  ui::UiContext context;
  FallbackTerrain fallback;
  RetainedTerrainImage image = fallback.image;
  PresentationTextureCache cache;
  const ui::TextureOptions options{1, 1, 0};
  std::optional<ui::TextureHandle> terrain_texture = blank_texture(context, 16, 5, options);
  (void)take_texture_changes(context);
  MatchSpriteAtlas atlas;
  // The alpha bytes of the retained image are rewritten in place while the colour bytes stay, so a
  // cleared pixel reads (10, 20, 30, 0). The same bytes are then uploaded to the existing texture.
  ASSERT_TRUE(
      update_presentation_textures(context, fallback.inputs({}), cache, image, terrain_texture, atlas));

  using Pixel = std::array<std::uint8_t, 4>;
  EXPECT_EQ(FallbackTerrain::pixel(image, 3, 1), (Pixel{10, 20, 30, 255}));
  EXPECT_EQ(FallbackTerrain::pixel(image, 5, 1), (Pixel{10, 20, 30, 0})) << "terrain bit clear";
  EXPECT_EQ(FallbackTerrain::pixel(image, 1, 1), (Pixel{10, 20, 30, 0})) << "left of the column range";
  EXPECT_EQ(FallbackTerrain::pixel(image, 3, 4), (Pixel{10, 20, 30, 0})) << "below the row extent";
  EXPECT_FALSE(cache.textures_dirty);
  // The fallback image has no indices, so there is no plane to map into the device palette.
  EXPECT_FALSE(cache.mapped_plane);

  const ui::TexturesDelta delta = take_texture_changes(context);
  const ui::TextureChange& change = only_change(delta, *terrain_texture);
  EXPECT_EQ(change.options, options);
  EXPECT_EQ(pixel_of(change.image, 1 * 16 + 5), ui::Color32::rgba(10, 20, 30, 0));
  EXPECT_EQ(pixel_of(change.image, 1 * 16 + 3), ui::Color32::rgba(10, 20, 30, 255));
}

TEST(PresentationTextures, FallbackCannotBeShadedAndIsRetriedNextFrame) {
  ui::UiContext context;
  FallbackTerrain fallback;
  RetainedTerrainImage image = fallback.image;
  PresentationTextureCache cache;
  // The flag is off, so the pass is started by the fade pair alone: {0x8000, 0} differs from the
  // last applied {0, 0}.
  cache.textures_dirty = false;
  std::optional<ui::TextureHandle> terrain_texture;
  MatchSpriteAtlas atlas;
  PresentationTextureInputs in = fallback.inputs(kHalfDark);
  in.terrain.scene = SceneUnavailable{"no theme"};
  // The failed pass does not record the pair as applied. It therefore still differs in the second
  // frame, and the update fails again with the same text instead of quietly skipping the work.
  for (int frame = 0; frame < 2; ++frame) {
    const auto result = update_presentation_textures(context, in, cache, image, terrain_texture, atlas);
    ASSERT_FALSE(result.has_value());
    // The text joins three reasons in order: no device palette, no indexed plane to fall back on,
    // and why the scene art is missing. Only the last part comes from the inputs.
    EXPECT_EQ(result.error().message(),
              "Normal terrain has no checked device palette identity. The indexed terrain plane was not "
              "prepared. Environment scene art preparation failed: no theme");
    EXPECT_EQ(cache.last_applied, FadePair{});
  }
  EXPECT_EQ(image.rgba, fallback.image.rgba);
}

TEST(PresentationTexturesDeathTest, LiveTerrainOfAnotherLengthThanItsLayoutIsABrokenInvariant) {
  FallbackTerrain fallback;
  PresentationTextureInputs in = fallback.inputs({});
  // The plane now claims 19 bytes where its stride and rows give 20. This mismatch stops the
  // process rather than returning an error.
  in.live_terrain.valid_len -= 1;
  // The statement runs in a child process, so the objects it needs are created inside it. The text
  // is matched against what that process writes to standard error.
  EXPECT_DEATH(
      {
        ui::UiContext context;
        RetainedTerrainImage image = fallback.image;
        PresentationTextureCache cache;
        std::optional<ui::TextureHandle> terrain_texture;
        MatchSpriteAtlas atlas;
        (void)update_presentation_textures(context, in, cache, image, terrain_texture, atlas);
      },
      "private terrain layout and row extent remain valid");
}

TEST(PresentationTextures, IndexedPlaneMappingFailures) {
  const std::string unregistered =
      "Terrain indexed recipient private slot7, native group3, RGB(9, 9, 9): The selected color was not "
      "registered in its original palette group. Native group3, compact index1, RGB(9, 9, 9).";
  struct Case {
    std::string name;
    std::function<void(PresentationTextureInputs&, std::vector<std::uint8_t>&)> change;
    std::string text;
  };
  // Each change breaks one step of mapping the plane: the retained palette as a whole, the entry
  // for index 7 that a pixel uses, the lookup of its colour in group 3, and the plane's width. The
  // texts are compared whole, so their odd spacing counts.
  const std::vector<Case> cases = {
      {"no retained source palette", [](auto& in, auto&) { in.terrain.retained_colours.reset(); },
       "Normal terrain has no retained source palette."},
      {"used slot not retained", [](auto& in, auto&) { (*in.terrain.retained_colours)[7].reset(); },
       "Terrain indexed recipient private slot7 has no retained source colour."},
      {"colour not in group 3",
       [](auto& in, auto&) {
         (*in.terrain.retained_colours)[7] = TerrainColour{9, 9, 9};
       },
       unregistered},
      {"1919 columns",
       [](auto& in, auto& indices) {
         // The buffer shrinks together with the width, so the extent is consistent and the column
         // count alone is refused. The vector belongs to the test body and stays alive after this
         // change returns.
         indices.resize(1919 * 696);
         in.terrain.plane = IndexedTerrainPlane{1919, indices};
       },
       "Normal terrain palette requires its admitted1920-wide indexed plane."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::UiContext context;
    IndexedTerrain terrain;
    PresentationTextureInputs in = terrain.inputs({});
    std::vector<std::uint8_t> indices = terrain.indices;
    c.change(in, indices);
    PresentationTextureCache cache;
    std::optional<ui::TextureHandle> terrain_texture;
    MatchSpriteAtlas atlas;
    const auto result =
        update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_FALSE(cache.mapped_plane);
  }
}

TEST(PresentationTextures, IndexedPlaneIsShadedByItsGroupThreeClasses) {
  ui::UiContext context;
  IndexedTerrain terrain;
  // Only index 7 is in use, so only its retained colour is looked up.
  PresentationTextureInputs in = terrain.inputs(kHalfDark);
  PresentationTextureCache cache;
  std::optional<ui::TextureHandle> terrain_texture = blank_texture(context, 1920, 696, {});
  (void)take_texture_changes(context);
  MatchSpriteAtlas atlas;
  ASSERT_TRUE(update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas));

  // Copies the four RGBA bytes of pixel p out of the retained image.
  const auto at = [&](std::size_t p) {
    return std::vector<std::uint8_t>(terrain.image.rgba.begin() + static_cast<std::ptrdiff_t>(4 * p),
                                     terrain.image.rgba.begin() + static_cast<std::ptrdiff_t>(4 * p + 4));
  };
  // Each colour byte is halved: 200, 100, 2 become 100, 50, 1. Alpha is left alone, and pixel 0
  // with index 0 stays transparent.
  EXPECT_EQ(at(kColouredPixel), (std::vector<std::uint8_t>{100, 50, 1, 255}));
  EXPECT_EQ(at(0)[3], 0);
  ASSERT_TRUE(cache.mapped_plane);
  // Shading goes by the class of the device slot, so the colour must have landed in a slot of
  // class 3 for the halving to apply.
  EXPECT_EQ(slot_class(terrain.slot), 3);
  // The slot table translates the terrain's private indices: 7 becomes the device slot of its
  // colour and the transparent 0 stays 0. The mapped plane then stores device slots, not private
  // indices.
  EXPECT_EQ(cache.mapped_plane->slots[7], terrain.slot);
  EXPECT_EQ(cache.mapped_plane->slots[0], 0);
  EXPECT_EQ(cache.mapped_plane->plane->index_at(kColouredPixel), terrain.slot);
  EXPECT_EQ(cache.last_applied, kHalfDark);
  EXPECT_FALSE(cache.textures_dirty);

  const ui::TexturesDelta delta = take_texture_changes(context);
  const ui::TextureChange& change = only_change(delta, *terrain_texture);
  // The upload keeps indices and a palette instead of being flattened to RGBA. Its colours must
  // still agree with the retained image.
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const ui::IndexedImage>>(change.image));
  EXPECT_EQ(pixel_of(change.image, kColouredPixel), ui::Color32::rgba(100, 50, 1, 255));
  EXPECT_EQ(pixel_of(change.image, 0).a(), 0);
}

TEST(PresentationTextures, IndexedPlaneWithoutDevicePaletteIsShownUnshaded) {
  ui::UiContext context;
  IndexedTerrain terrain;
  // The pair {0, 0} asks for no shading, so the plane's own palette is enough and the missing
  // scene is not an error. The retained image gets the plain 200.
  PresentationTextureInputs in = terrain.inputs({});
  in.theme_artwork_available = false;
  in.terrain.scene = PrefixFailed{"no fonts"};
  PresentationTextureCache cache;
  std::optional<ui::TextureHandle> terrain_texture;
  MatchSpriteAtlas atlas;
  ASSERT_TRUE(update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas));
  EXPECT_EQ(terrain.image.rgba[4 * kColouredPixel], 200);
  EXPECT_EQ(terrain.image.rgba[4 * kColouredPixel + 3], 255);
  EXPECT_FALSE(cache.mapped_plane);

  // The same cache and image with a real fade now fail, because shading needs the classes of a
  // device palette. The reason given is the prefix failure set above, and the applied pair stays
  // {0, 0}.
  in.fade = kHalfDark;
  const auto result = update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(
      result.error().message(),
      "Normal terrain has no checked device palette identity. Device palette prefix preparation failed: "
      "no fonts");
  EXPECT_EQ(cache.last_applied, FadePair{});
}

TEST(PresentationTextures, FullBuildShadesPagesByTheirClassMaps) {
  ui::UiContext context;
  IndexedTerrain terrain;
  PresentationTextureCache cache;
  std::optional<ui::TextureHandle> terrain_texture;
  // Neither page has a palette image and the cache has no base palette, so the pages are shaded as
  // RGBA bytes through their class maps. The second page has no texture and must get its upload
  // bytes all the same.
  MatchSpriteAtlas atlas =
      atlas_of({one_colour_page({200, 100, 2}, 1, false), one_colour_page({8, 8, 8}, 0, false)});
  const ui::TextureOptions options{1, 1, 0};
  atlas.sprites[0].pages[0].texture = blank_texture(context, 4, 4, options);
  (void)take_texture_changes(context);
  ASSERT_TRUE(update_presentation_textures(context, terrain.inputs(kHalfDark), cache, terrain.image,
                                           terrain_texture, atlas));

  const AtlasPage& shaded = atlas.sprites[0].pages[0];
  const AtlasPage& unshaded = atlas.sprites[0].pages[1];
  ASSERT_TRUE(shaded.upload_bytes && unshaded.upload_bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(shaded.upload_bytes->begin(), shaded.upload_bytes->begin() + 4),
            (std::vector<std::uint8_t>{100, 50, 1, 255}));
  EXPECT_EQ((*unshaded.upload_bytes)[0], 8) << "class 0 is never shaded";
  const ui::TexturesDelta delta = take_texture_changes(context);
  // The page upload holds the same shaded bytes as the page itself and keeps the texture's
  // options.
  const ui::TextureChange& change = only_change(delta, *shaded.texture);
  EXPECT_EQ(change.options, options);
  EXPECT_EQ(pixel_of(change.image, 5), ui::Color32::rgba(100, 50, 1, 255));
}

TEST(PresentationTextures, FullBuildFailureLeavesNoTrace) {
  ui::UiContext context;
  IndexedTerrain terrain;
  const std::vector<std::uint8_t> before = terrain.image.rgba;
  PresentationTextureCache cache;
  std::optional<ui::TextureHandle> terrain_texture = blank_texture(context, 1920, 696, {});
  // The first page can be shaded; the second has no class map although the theme artwork is
  // available, so it fails. Results must be held back until every page has succeeded, otherwise
  // the terrain and the first page would already be changed.
  MatchSpriteAtlas atlas =
      atlas_of({one_colour_page({1, 2, 3}, 1, false), one_colour_page({1, 2, 3}, std::nullopt, true)});
  (void)take_texture_changes(context);
  const auto result = update_presentation_textures(context, terrain.inputs(kHalfDark), cache, terrain.image,
                                                   terrain_texture, atlas);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "Normal sprite atlas has no checked device palette identity.");
  EXPECT_EQ(terrain.image.rgba, before);
  EXPECT_FALSE(cache.mapped_plane);
  EXPECT_FALSE(atlas.sprites[0].pages[0].upload_bytes);
  EXPECT_TRUE(cache.textures_dirty);
  // Both the retained pixels and the texture on screen still show the last good state, with no
  // upload recorded.
  EXPECT_TRUE(take_texture_changes(context).changes.empty());
}

TEST(PresentationTextures, EveryPageTextureNeedsDeviceMetadata) {
  ui::UiContext context;
  ui::UiContext other;
  FallbackTerrain fallback;
  RetainedTerrainImage image = fallback.image;
  PresentationTextureCache cache;
  std::optional<ui::TextureHandle> terrain_texture;
  MatchSpriteAtlas atlas = atlas_of({one_colour_page({1, 2, 3}, 1, true)});
  // The handle belongs to another context, so its options cannot be read here. The update refuses
  // instead of replacing the texture with default options, even though no fade is asked for.
  atlas.sprites[0].pages[0].texture = blank_texture(other, 4, 4, {});
  const auto result =
      update_presentation_textures(context, fallback.inputs({}), cache, image, terrain_texture, atlas);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message(), "The retained palette texture has no device metadata.");
}

TEST(PresentationTextures, FirstPassOverTheBasePaletteWaitsForEveryPagePaletteImage) {
  ui::UiContext context;
  IndexedTerrain terrain;
  std::optional<ui::TextureHandle> terrain_texture;
  {
    PresentationTextureCache cache = cache_with_base_palette(terrain);
    // The second page lacks a palette image. The pair is already applied and nothing is dirty, so
    // the pass is put off: the update succeeds and leaves no shaded terrain palette.
    MatchSpriteAtlas atlas =
        atlas_of({one_colour_page({1, 2, 3}, 1, true), one_colour_page({1, 2, 3}, 1, false)});
    ASSERT_TRUE(update_presentation_textures(context, terrain.inputs({}), cache, terrain.image,
                                             terrain_texture, atlas));
    EXPECT_FALSE(cache.shaded_terrain_palette);
  }
  PresentationTextureCache cache = cache_with_base_palette(terrain);
  MatchSpriteAtlas atlas = atlas_of({one_colour_page({1, 2, 3}, 1, true)});
  // Now every page has its palette image, and the missing shaded palette is enough to start the
  // pass although the pair {0, 0} has not changed.
  ASSERT_TRUE(update_presentation_textures(context, terrain.inputs({}), cache, terrain.image, terrain_texture,
                                           atlas));
  ASSERT_TRUE(cache.shaded_terrain_palette);
  EXPECT_EQ(cache.shaded_terrain_palette->color_at(kColouredPixel), ui::Color32::rgba(200, 100, 2, 255));
  EXPECT_TRUE(atlas.sprites[0].pages[0].shaded_palette);
}

TEST(PresentationTextures, PaletteRefreshReplacesTheLiveTextures) {
  ui::UiContext context;
  IndexedTerrain terrain;
  PresentationTextureCache cache = cache_with_base_palette(terrain);
  const ui::TextureOptions options{1, 1, 0};
  std::optional<ui::TextureHandle> terrain_texture = blank_texture(context, 1920, 696, options);
  MatchSpriteAtlas atlas =
      atlas_of({one_colour_page({200, 100, 2}, 1, true), one_colour_page({4, 4, 4}, 1, true)});
  atlas.sprites[0].pages[0].texture = blank_texture(context, 4, 4, options);
  (void)take_texture_changes(context);
  ASSERT_TRUE(update_presentation_textures(context, terrain.inputs(kHalfDark), cache, terrain.image,
                                           terrain_texture, atlas));

  const ui::TexturesDelta delta = take_texture_changes(context);
  // Two live textures, two changes: the terrain and the first page. The second page has no
  // texture, so it is shaded but uploads nothing.
  EXPECT_EQ(delta.changes.size(), 2U);
  const ui::TextureChange& terrain_change = only_change(delta, *terrain_texture);
  EXPECT_EQ(terrain_change.options, options);
  // The base palette carries class 0 everywhere: the terrain keeps its colours.
  EXPECT_EQ(pixel_of(terrain_change.image, kColouredPixel), ui::Color32::rgba(200, 100, 2, 255));
  const ui::TextureChange& page_change = only_change(delta, *atlas.sprites[0].pages[0].texture);
  // The page's palette image was built with class 1, so the first factor halves it, in contrast to
  // the class 0 terrain.
  EXPECT_EQ(pixel_of(page_change.image, 0), ui::Color32::rgba(100, 50, 1, 255));
  EXPECT_TRUE(atlas.sprites[0].pages[1].shaded_palette) << "a page without texture keeps its shaded palette";
  EXPECT_EQ(cache.last_applied, kHalfDark);
}

TEST(PresentationTextures, TheSamePairTwiceUploadsNothing) {
  ui::UiContext context;
  IndexedTerrain terrain;
  PresentationTextureCache cache = cache_with_base_palette(terrain);
  std::optional<ui::TextureHandle> terrain_texture = blank_texture(context, 1920, 696, {});
  MatchSpriteAtlas atlas = atlas_of({one_colour_page({1, 2, 3}, 1, true)});
  atlas.sprites[0].pages[0].texture = blank_texture(context, 4, 4, {});
  // The first update records the pair as applied and keeps the shaded palettes, so the second
  // finds nothing to do.
  const PresentationTextureInputs in = terrain.inputs(kHalfDark);
  ASSERT_TRUE(update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas));
  EXPECT_FALSE(take_texture_changes(context).changes.empty());
  const auto shaded = cache.shaded_terrain_palette;
  ASSERT_TRUE(update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas));
  EXPECT_TRUE(take_texture_changes(context).changes.empty());
  // This compares shared pointers: the palette must be the same object, not a rebuilt one with
  // equal colours.
  EXPECT_EQ(cache.shaded_terrain_palette, shaded);
}

TEST(PresentationTextures, DirtyPassReshadesOnlyPagesWithoutPaletteCache) {
  ui::UiContext context;
  IndexedTerrain terrain;
  PresentationTextureCache cache = cache_with_base_palette(terrain);
  std::optional<ui::TextureHandle> terrain_texture;
  MatchSpriteAtlas atlas =
      atlas_of({one_colour_page({1, 2, 3}, 1, true), one_colour_page({1, 2, 3}, 1, true)});
  ASSERT_TRUE(update_presentation_textures(context, terrain.inputs({}), cache, terrain.image, terrain_texture,
                                           atlas));
  std::vector<AtlasPage>& pages = atlas.sprites[0].pages;
  // Holding a second reference keeps the old palette alive, so a new one cannot take its address
  // and pass for the kept object in the comparisons below.
  const auto kept = pages[0].shaded_palette;
  pages[1].shaded_palette.reset();

  // Dirty with an unchanged pair: page 0 still has its shaded palette and is left alone, while
  // page 1 lost its own just above and is shaded again.
  cache.textures_dirty = true;
  ASSERT_TRUE(update_presentation_textures(context, terrain.inputs({}), cache, terrain.image, terrain_texture,
                                           atlas));
  EXPECT_EQ(pages[0].shaded_palette, kept);
  EXPECT_TRUE(pages[1].shaded_palette);
  EXPECT_FALSE(cache.textures_dirty);

  // A new pair makes the kept palettes outdated, so being cached no longer spares a page.
  ASSERT_TRUE(update_presentation_textures(context, terrain.inputs(kHalfDark), cache, terrain.image,
                                           terrain_texture, atlas));
  EXPECT_NE(pages[0].shaded_palette, kept) << "a changed pair reshades every page";
}

TEST(PresentationTextures, PaletteRefreshFailures) {
  struct Case {
    std::string name;
    std::function<void(PresentationTextureInputs&, PresentationTextureCache&, AtlasPage&)> change;
    std::string text;
  };
  // The fade pair has changed here, so a page without a palette image is an error. With an
  // unchanged pair the same gap merely postpones the first pass, as tested above.
  const std::vector<Case> cases = {
      {"rebuilt palette without recipient",
       [](auto& in, auto& cache, auto&) {
         // The dirty flag asks for the terrain palette to be rebuilt, but the indexed plane it
         // would be built from is gone.
         cache.textures_dirty = true;
         in.terrain.plane.reset();
       },
       "Normal indexed terrain lost its checked recipient."},
      {"class map of another extent",
       [](auto&, auto&, auto& page) {
         // The 4 x 4 page needs 16 class bytes; 15 no longer match its palette image.
         page.palette_group_map = std::make_shared<const std::vector<std::uint8_t>>(15, 1);
       },
       "Normal atlas palette extent changed."},
      {"no class map beside the theme artwork",
       [](auto&, auto&, auto& page) { page.palette_group_map.reset(); },
       "Normal sprite atlas has no checked device palette identity."},
      {"no palette image", [](auto&, auto&, auto& page) { page.palette_image.reset(); },
       "Normal sprite atlas has no checked device palette identity."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::UiContext context;
    IndexedTerrain terrain;
    PresentationTextureCache cache = cache_with_base_palette(terrain);
    std::optional<ui::TextureHandle> terrain_texture = blank_texture(context, 1920, 696, {});
    // The first page is fine; the second one fails, and neither keeps a trace of the pass.
    MatchSpriteAtlas atlas =
        atlas_of({one_colour_page({1, 2, 3}, 1, true), one_colour_page({1, 2, 3}, 1, true)});
    PresentationTextureInputs in = terrain.inputs(kHalfDark);
    // The change reaches the second page, so the first is already shaded when the failure shows
    // up. This is what makes the check on pages[0] below meaningful.
    c.change(in, cache, atlas.sprites[0].pages[1]);
    (void)take_texture_changes(context);
    const auto result =
        update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), c.text);
    EXPECT_FALSE(atlas.sprites[0].pages[0].shaded_palette);
    EXPECT_FALSE(cache.shaded_terrain_palette);
    // The failed pair is not recorded, so it still differs from the applied one on the next frame.
    EXPECT_EQ(cache.last_applied, FadePair{});
    EXPECT_TRUE(take_texture_changes(context).changes.empty());
  }
}

TEST(PresentationTextures, PageWithoutClassMapIsShadedThroughItsPaletteWithoutTheThemeArtwork) {
  ui::UiContext context;
  IndexedTerrain terrain;
  PresentationTextureCache cache = cache_with_base_palette(terrain);
  std::optional<ui::TextureHandle> terrain_texture;
  // Without a class map the palette image is built with class 0 throughout. The page therefore
  // passes through shading with its colours unchanged, (1, 2, 3) even at half dark.
  MatchSpriteAtlas atlas = atlas_of({one_colour_page({1, 2, 3}, std::nullopt, true)});
  PresentationTextureInputs in = terrain.inputs(kHalfDark);
  // This switch decides the outcome: with the theme artwork available, a page without a class map
  // is a failure, as the refresh failure cases show.
  in.theme_artwork_available = false;
  ASSERT_TRUE(update_presentation_textures(context, in, cache, terrain.image, terrain_texture, atlas));
  ASSERT_TRUE(atlas.sprites[0].pages[0].shaded_palette);
  EXPECT_EQ(atlas.sprites[0].pages[0].shaded_palette->color_at(0), ui::Color32::rgba(1, 2, 3, 255));
}

}  // namespace
}  // namespace zk::presentation::presentation_textures_test
