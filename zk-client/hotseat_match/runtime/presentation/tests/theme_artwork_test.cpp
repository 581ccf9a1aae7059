// The theme artwork: the gradient's widening, colours and classes, the debris frames from each of
// their sources, layers that fail one by one, and the whole artwork of the match data fixture.
#include "zk/presentation/theme_artwork.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "atlas_test_support.h"
#include "zk/formats/palette_registry.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/resources/scene_resources.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace zk::presentation {
namespace {

using formats::SprProfile;

// Builds small IMG and SPR files in memory, passes them to gradient_artwork, debris_artwork and
// build_theme_artwork, and checks pixels, classes, phases and the exact error texts. The helpers
// fix the colours so that expected values can be worked out by hand: stored value v selects
// palette entry v - 1. A null presentation palette gives plain colours, while a given one also
// yields a class for each pixel and a recipient for recolouring. Debris without that palette goes
// through a renderer passed in by the test, and a double which can refuse or misname a frame
// exercises that path. Scene tests then combine the layers and the placements, which succeed or
// fail independently.
constexpr std::int32_t kArtPixel = 0x10000;

// An 8-bit IMG of `width` x `height` stored values, with `palette` (RGB triples) when given.
std::vector<std::uint8_t> art_img(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> pixels,
                                  std::optional<std::vector<std::uint8_t>> palette) {
  testkit::ImgSpec spec;
  spec.name = "gradient";
  spec.width = width;
  spec.height = height;
  spec.pixels = std::move(pixels);
  // Without a palette of its own the image's values are read as slots of the device palette, a
  // separate path through the gradient code.
  spec.has_palette = palette.has_value();
  if (palette) spec.palette = *palette;
  return testkit::write_img(spec);
}

// Entry k of the gradient's own palette: (100 + k, 50, 200 - k).
std::vector<std::uint8_t> art_gradient_palette(std::uint8_t count) {
  std::vector<std::uint8_t> palette;
  // Red rises and blue falls with k, so no two entries are alike: entry 2 is (102, 50, 198).
  for (std::uint8_t k = 0; k < count; ++k)
    palette.insert(palette.end(),
                   {static_cast<std::uint8_t>(100 + k), 50, static_cast<std::uint8_t>(200 - k)});
  return palette;
}

// Eight pixels in one row are the width the gradient accepts, and the values 1 to 8 use each of
// the eight palette entries once.
std::vector<std::uint8_t> art_one_row_gradient() {
  return art_img(8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, art_gradient_palette(8));
}

// A presentation palette with `colours` registered in group 3.
PresentationPalette art_palette_with_group3(const std::vector<std::uint8_t>& colours) {
  PaletteGroups groups = new_palette_groups();
  // The colours go in by value, so an image finds its class only if its own palette holds the same
  // triples.
  EXPECT_TRUE(register_img_palette(groups[2], colours).has_value());
  return build_presentation_colour_table(std::move(groups));
}

// The debris sprites: frames of 4 x 2 filled with their number, profile 0 or 3.
std::vector<testkit::SprFrameImage> art_debris_images(std::size_t count) {
  std::vector<testkit::SprFrameImage> images;
  // Frame i is filled with i + 1, never with 0, so each of its pixels selects palette entry i.
  for (std::size_t i = 0; i < count; ++i)
    images.push_back({0, 0, 4, 2, std::vector<std::uint8_t>(8, static_cast<std::uint8_t>(1 + i))});
  return images;
}

// Packed and theme profiles need different file layouts. Both get the same images and cell size,
// so one test can run over either profile with the same expectations.
std::vector<std::uint8_t> art_debris(SprProfile profile, const std::vector<testkit::SprFrameImage>& images,
                                     std::uint16_t flags = 0) {
  const testkit::SprSpec spec = formats::spr_profile_is_packed(profile)
                                    ? testkit::packed_spr_spec(profile, 4, 2, flags, images, 2)
                                    : testkit::theme_spr_spec(profile, 4, 2, flags, images);
  return testkit::write_spr(spec);
}

// Returns one pixel for every phase, claiming to be frame `frame`.
class ArtFixedRenderer final : public AtlasFrameServices {
 public:
  // A frame number makes the double claim that frame whatever phase is asked for; kFailing makes
  // it refuse each request.
  explicit ArtFixedRenderer(std::uint16_t frame) : frame_(frame) {}
  [[nodiscard]] std::expected<RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes, SprProfile, std::int32_t) const override {
    if (frame_ == kFailing)
      return std::unexpected(base::TextError("The preview renderer refused the frame."));
    RenderedSpriteFrame frame;
    frame.rgba = {1, 2, 3, 255};
    frame.width = 1;
    frame.height = 1;
    // The claimed number is the only part that debris_artwork can compare with the frame it asked
    // for.
    frame.geometry.frame = frame_;
    return frame;
  }
  [[nodiscard]] std::expected<SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const AtlasFrameInput>) const override {
    // Debris needs single frames, not an atlas; should this be called, the error would show up in
    // the result.
    return std::unexpected(base::TextError("unused"));
  }
  // The highest 16-bit number serves as the signal to refuse, far away from the frame numbers used
  // in these tests.
  static constexpr std::uint16_t kFailing = 0xFFFF;

 private:
  std::uint16_t frame_;
};

// Scene resources hold their files as shared constant buffers, so the bytes are moved into one and
// not changed afterwards.
std::shared_ptr<const std::vector<std::uint8_t>> art_shared(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Scene resources whose four layers all build without a presentation palette.
resources::SceneResources art_scene() {
  resources::SceneResources scene;
  // An error here stands in for a missing palette and not for a failed scene: the layers are still
  // built, but without classes.
  scene.theme_palette = std::unexpected(base::TextError("Palette prefix requires data\\fnt\\smlred1.fnt."));
  scene.gradient_image = art_shared(art_one_row_gradient());
  scene.debris_sprite = art_shared(art_debris(SprProfile::Theme80, art_debris_images(2)));
  // The number must agree with the profile the debris sprite was written with; 3 selects Theme80.
  scene.debris_profile = 3;
  // One frame of four pixels in a single row is enough for the two plain layers, which share it.
  const std::vector<testkit::SprFrameImage> plain = {{0, 0, 4, 1, {1, 2, 1, 2}}};
  scene.backdrop_sprite = art_shared(testkit::write_plain_theme_spr(2, 4, 1, 0, plain));
  scene.water_layer_sprite = art_shared(testkit::write_plain_theme_spr(2, 4, 1, 0, plain));
  return scene;
}

TEST(GradientArtwork, OneRowIsRepeatedAcrossSixtyFourColumns) {
  const auto gradient = gradient_artwork(art_one_row_gradient(), nullptr);
  ASSERT_TRUE(gradient.has_value()) << gradient.error().message();
  EXPECT_EQ(gradient->width, 64);
  EXPECT_EQ(gradient->height, 1);
  const std::vector<std::uint8_t>& rgba = *gradient->rgba;
  ASSERT_EQ(rgba.size(), 64u * 4);
  // The eight stored columns repeat 64 / 8 = 8 times. Column 10, for example, has k = 2 and shows
  // (102, 50, 198).
  for (std::size_t x = 0; x < 64; ++x) {
    const std::size_t k = x % 8;  // Stored value k + 1 is palette entry k.
    EXPECT_EQ(rgba[4 * x], 100 + k) << x;
    EXPECT_EQ(rgba[4 * x + 1], 50) << x;
    EXPECT_EQ(rgba[4 * x + 2], 200 - k) << x;
    EXPECT_EQ(rgba[4 * x + 3], 255) << x;
  }
  // Without a presentation palette there is nothing to recolour through.
  EXPECT_FALSE(gradient->palette_identity);
  EXPECT_FALSE(gradient->recipient.valid);
}

TEST(GradientArtwork, ClassesAndPaletteImageThroughGroup3) {
  const PresentationPalette palette = art_palette_with_group3(art_gradient_palette(8));
  const auto gradient = gradient_artwork(art_one_row_gradient(), &palette);
  ASSERT_TRUE(gradient.has_value()) << gradient.error().message();
  ASSERT_TRUE(gradient->palette_identity);
  // Classes are stored for the widened image, so there are 64 of them and not 8.
  EXPECT_EQ(*gradient->palette_identity, std::vector<std::uint8_t>(64, 3));
  EXPECT_TRUE(gradient->recipient.valid);
  EXPECT_EQ(gradient->recipient.source_rgba, gradient->rgba);
  // A fresh recipient has the default fade pair and no shaded image; it holds only the unfaded
  // source and its palette image.
  EXPECT_EQ(gradient->recipient.stored_pair, FadePair{});
  EXPECT_FALSE(gradient->recipient.shaded_image);
  ASSERT_TRUE(gradient->recipient.cached_image.has_value());
  // The palette image has one entry for each of the gradient's eight own colours, independent of
  // the 64 pixels.
  EXPECT_EQ(gradient->recipient.cached_image->entries->size(), 8 * kPaletteEntryBytes);

  // The gradient's colours must be registered in group 3.
  const PresentationPalette elsewhere = art_palette_with_group3(art_gradient_palette(2));
  EXPECT_EQ(gradient_artwork(art_one_row_gradient(), &elsewhere).error().message(),
            "The selected color was not registered in its original palette group. Native group3, compact "
            "index3, RGB(102, 50, 198).");
}

TEST(GradientArtwork, DeviceSlotsOfAnImageWithoutPalette) {
  // No presentation palette: slot 0 is black, any other slot has no colour.
  const auto black = gradient_artwork(art_img(8, 2, std::vector<std::uint8_t>(16, 0), std::nullopt), nullptr);
  ASSERT_TRUE(black.has_value()) << black.error().message();
  // The two rows are widened as well, giving 64 x 2 = 128 pixels. Device slot 0 is opaque black
  // here, not transparent.
  for (std::size_t p = 0; p < 128; ++p) {
    EXPECT_EQ((*black->rgba)[4 * p], 0);
    EXPECT_EQ((*black->rgba)[4 * p + 3], 255);
  }
  // Slots 5 and 7 both lack a colour, and the error names the one that comes first in the row.
  EXPECT_EQ(
      gradient_artwork(art_img(8, 1, {0, 0, 5, 0, 0, 0, 0, 7}, std::nullopt), nullptr).error().message(),
      "Selected theme uses unresolved global color index5; no RGB substitute was installed.");

  // With one: each slot's class comes from its range.
  PresentationPalette palette = build_presentation_colour_table(new_palette_groups());
  // The four slots filled here are the ones the next image uses besides 0. Slot 107 is left as it
  // was built, for the refusal at the end.
  palette.colour_table[106] = {1, 10, 20, 30};
  palette.colour_table[250] = {1, 40, 50, 60};
  palette.colour_table[140] = {1, 70, 80, 90};
  palette.colour_table[5] = {1, 1, 2, 3};
  const auto slots = gradient_artwork(art_img(8, 1, {106, 250, 0, 140, 5, 0, 0, 0}, std::nullopt), &palette);
  ASSERT_TRUE(slots.has_value()) << slots.error().message();
  // In order, 106 has class 2, 250 has 0, slot 0 has 0, 140 has 3 and 5 has 1. Slot 250 shows that
  // a pixel can have a colour and still belong to no group.
  const std::vector<std::uint8_t> row = {2, 0, 0, 3, 1, 0, 0, 0};
  for (std::size_t x = 0; x < 64; ++x) EXPECT_EQ((*slots->palette_identity)[x], row[x % 8]) << x;
  // Pixels take four bytes, so bytes 0 and 4 are the red values of the first two pixels, from
  // slots 106 and 250.
  EXPECT_EQ((*slots->rgba)[0], 10);
  EXPECT_EQ((*slots->rgba)[4], 40);
  // A presentation palette does not make each slot usable: 107 has no colour in it and is refused
  // just as without a palette.
  EXPECT_EQ(
      gradient_artwork(art_img(8, 1, {107, 0, 0, 0, 0, 0, 0, 0}, std::nullopt), &palette).error().message(),
      "Selected theme uses unresolved global color index107; no RGB substitute was installed.");
}

TEST(GradientArtwork, Refusals) {
  // Sixteen columns would also divide 64 evenly, but the source width must be exactly eight.
  EXPECT_EQ(
      gradient_artwork(art_img(16, 1, std::vector<std::uint8_t>(16, 1), art_gradient_palette(1)), nullptr)
          .error()
          .message(),
      "The original gradient recipient requires eight-byte source rows.");
  // Stored 9 with a palette of eight colours.
  EXPECT_EQ(gradient_artwork(art_img(8, 1, {1, 9, 1, 1, 1, 1, 1, 1}, art_gradient_palette(8)), nullptr)
                .error()
                .message(),
            "Scene IMG stored index9 exceeds its compact palette.");
  // A complete image followed by one byte is refused, so the record has to end where its data
  // ends.
  std::vector<std::uint8_t> trailing = art_one_row_gradient();
  trailing.push_back(0);
  EXPECT_EQ(gradient_artwork(trailing, nullptr).error().message(),
            "invalid or unsupported IMG record: TrailingBytes(1)");
  // For an empty input only the start of the sentence is checked, as the reason after it is the
  // IMG reader's own.
  EXPECT_TRUE(
      gradient_artwork({}, nullptr).error().message().starts_with("invalid or unsupported IMG record: "));
}

TEST(DebrisArtwork, OrdinaryFramesWithoutPalette) {
  std::vector<testkit::SprFrameImage> images = art_debris_images(3);
  // A frame without width has no pixels. It keeps its place in the list as an empty entry, so
  // later frames still stand at their own number.
  images[1] = {0, 0, 0, 2, {}};  // Its x1 equals its x0.
  // The flag bit must come through to the header unchanged; it does not alter the phases, which
  // stay evenly spread over three frames.
  const auto debris = debris_artwork(art_debris(SprProfile::Theme80, images, 0x0001), SprProfile::Theme80,
                                     nullptr, test::PreviewRendererDouble{});
  ASSERT_TRUE(debris.has_value()) << debris.error().message();
  EXPECT_EQ(debris->header.frame_count, 3);
  EXPECT_EQ(debris->header.flags, 0x0001);
  ASSERT_EQ(debris->frames.size(), 3u);
  EXPECT_TRUE(debris->frames[0].has_value());
  EXPECT_FALSE(debris->frames[1].has_value());
  ASSERT_TRUE(debris->frames[2].has_value());
  const DebrisFrame& last = *debris->frames[2];
  // Number 2 and not 1: the empty frame before it is counted.
  EXPECT_EQ(last.geometry.frame, 2);
  EXPECT_EQ(last.phase, 43691);  // That is ceil(2 x 65536 / 3).
  EXPECT_EQ(last.width, 4);
  EXPECT_EQ(last.height, 2);
  // 4 x 2 pixels of four bytes each.
  EXPECT_EQ(last.rgba->size(), 32u);
  EXPECT_FALSE(last.palette_identity);
  EXPECT_FALSE(last.recipient.valid);
}

TEST(DebrisArtwork, PingPongPhasesOfRenderedPackedFrames) {
  const auto debris =
      debris_artwork(art_debris(SprProfile::Packed80, art_debris_images(4), formats::kSprFlagPingPong),
                     SprProfile::Packed80, nullptr, test::PreviewRendererDouble{});
  ASSERT_TRUE(debris.has_value()) << debris.error().message();
  ASSERT_EQ(debris->frames.size(), 4u);
  // Ping-pong playback of four frames has 2 x 4 - 1 = 7 steps, and frame k takes the phase ceil(k
  // x 65536 / 7): 9362.3 becomes 9363 and 18724.6 becomes 18725. Rounding down would land in the
  // step before.
  const std::uint16_t phases[] = {0, 9363, 18725, 28087};
  for (std::uint16_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(debris->frames[k].has_value()) << k;
    EXPECT_EQ(debris->frames[k]->phase, phases[k]) << k;
    EXPECT_EQ(debris->frames[k]->geometry.frame, k);
    EXPECT_FALSE(debris->frames[k]->palette_identity);
  }
  // The rendered frames come through the sprite's own palette.
  const std::vector<std::uint8_t> colours = testkit::spr_spec_for_profile(SprProfile::Packed80).palette;
  // Frame 2 is filled with 3, which is palette entry 2, and the red byte of that entry is at 2 x 3
  // = 6.
  EXPECT_EQ((*debris->frames[2]->rgba)[0], colours[6]);
}

TEST(DebrisArtwork, RegisteredFramesCarryTheirIdentity) {
  for (const SprProfile profile : {SprProfile::Packed80, SprProfile::Theme80}) {
    const std::vector<std::uint8_t> sprite = art_debris(profile, art_debris_images(2));
    PaletteGroups groups = new_palette_groups();
    // groups[0] is group 1, the group number given with the registration below; the two must agree
    // for the colours to be found.
    ASSERT_TRUE(register_scene_sprite_palette(groups[0], sprite, 0).has_value());
    PresentationPalette palette = build_presentation_colour_table(std::move(groups));
    palette.registrations.push_back({kDebrisSpriteId, 1});
    // The renderer refuses whatever it is asked, so success shows that frames are decoded without
    // it once a presentation palette is given.
    const auto debris =
        debris_artwork(sprite, profile, &palette, ArtFixedRenderer(ArtFixedRenderer::kFailing));
    ASSERT_TRUE(debris.has_value()) << debris.error().message();
    ASSERT_EQ(debris->frames.size(), 2u);
    const DebrisFrame& frame = *debris->frames[1];
    ASSERT_TRUE(frame.palette_identity);
    // Frame 1 is filled with 2, so none of its 4 x 2 = 8 pixels is transparent and each has class
    // 1.
    EXPECT_EQ(*frame.palette_identity, std::vector<std::uint8_t>(8, 1));
    // The second of two frames starts at 1 x 65536 / 2.
    EXPECT_EQ(frame.phase, 32768);
    EXPECT_TRUE(frame.recipient.valid);
    EXPECT_EQ(frame.recipient.source_identity, frame.palette_identity);
    ASSERT_TRUE(frame.recipient.cached_image.has_value());

    // Not registered: the decoder's own sentence.
    palette.registrations.clear();
    const auto unregistered = debris_artwork(sprite, profile, &palette, ArtFixedRenderer(0));
    ASSERT_FALSE(unregistered.has_value());
    // Packed and ordinary sprites go through different decoders, and the text shows which of them
    // refused.
    EXPECT_EQ(unregistered.error().message(),
              formats::spr_profile_is_packed(profile)
                  ? "Packed palette frames require the actual registered resource group."
                  : "The ordinary palette sidecar requires its actual registered resource group.");
  }
}

TEST(DebrisArtwork, Refusals) {
  // Claiming frame 0 suits a sprite with one frame; with two frames it is right for the first and
  // wrong for the second.
  const ArtFixedRenderer renderer(0);
  EXPECT_EQ(debris_artwork(art_debris(SprProfile::Packed80, {}), SprProfile::Packed80, nullptr, renderer)
                .error()
                .message(),
            "The selected debris has no frames.");

  std::vector<std::uint8_t> trailing = art_debris(SprProfile::Packed80, art_debris_images(1));
  trailing.push_back(0);
  EXPECT_EQ(debris_artwork(trailing, SprProfile::Packed80, nullptr, renderer).error().message(),
            "invalid or unsupported SPR envelope: TrailingBytes(1)");
  // The bytes are no valid sprite, yet the error speaks of the size: the limit of 4194304 bytes is
  // tested before the contents are read.
  EXPECT_EQ(debris_artwork(std::vector<std::uint8_t>(kMaxDebrisSpriteBytes + 1, 0), SprProfile::Packed80,
                           nullptr, renderer)
                .error()
                .message(),
            "invalid or unsupported SPR envelope: RecordTooLarge(4194305)");

  // The renderer's frame must be the one the phase selects, and its refusal is passed on as it is.
  const auto two = art_debris(SprProfile::Packed80, art_debris_images(2));
  // Frame 0 passes with this renderer; the request for frame 1 is answered as frame 0 again and is
  // refused.
  EXPECT_EQ(debris_artwork(two, SprProfile::Packed80, nullptr, renderer).error().message(),
            "The selected debris phase cannot address its checked frame.");
  EXPECT_EQ(debris_artwork(two, SprProfile::Packed80, nullptr, ArtFixedRenderer(ArtFixedRenderer::kFailing))
                .error()
                .message(),
            "The preview renderer refused the frame.");

  // The frame rectangles are counted before each frame is taken: 32 bytes, then 16 MiB more.
  testkit::SprSpec spec = testkit::packed_spr_spec(SprProfile::Packed80, 4, 2, 0, art_debris_images(2), 2);
  // Only the rectangle grows, to 4096 x 1024 pixels or 16777216 bytes of RGBA. This renderer would
  // otherwise give the phase error for frame 1, so the other sentence shows that the sizes are
  // added up beforehand.
  spec.frames[1].x1 = 4096;
  spec.frames[1].y1 = 1024;
  EXPECT_EQ(
      debris_artwork(testkit::write_spr(spec), SprProfile::Packed80, nullptr, renderer).error().message(),
      "The selected debris frames exceed the bounded scene cache.");
}

TEST(ThemeArtwork, LayersFailOneByOne) {
  resources::SceneResources scene = art_scene();
  scene.gradient_image =
      art_shared(art_img(16, 1, std::vector<std::uint8_t>(16, 1), art_gradient_palette(1)));
  // Two layers are broken in different ways, so each error must stay with its own layer while the
  // backdrop and the water layer are still built.
  scene.debris_sprite = art_shared(art_debris(SprProfile::Theme80, {}));
  const ThemeArtwork artwork = build_theme_artwork(scene, ThemeMatchFacts{}, ArtFixedRenderer(0));
  ASSERT_FALSE(artwork.gradient.has_value());
  EXPECT_EQ(artwork.gradient.error().message(),
            "The original gradient recipient requires eight-byte source rows.");
  ASSERT_FALSE(artwork.debris.has_value());
  EXPECT_EQ(artwork.debris.error().message(), "The selected debris has no frames.");
  ASSERT_TRUE(artwork.backdrop.has_value()) << artwork.backdrop.error().message();
  ASSERT_TRUE(artwork.water_layer.has_value()) << artwork.water_layer.error().message();
  EXPECT_EQ(artwork.backdrop->frames.size(), 1u);

  // The sprite still has no frames, but the error is now about the profile, so the profile is
  // resolved before the sprite is read.
  scene.debris_profile = 7;
  EXPECT_EQ(build_theme_artwork(scene, ThemeMatchFacts{}, ArtFixedRenderer(0)).debris.error().message(),
            "The selected debris has no checked sprite profile.");
}

TEST(ThemeArtwork, FailedSceneResourcesFailEveryLayerButPlacements) {
  const std::expected<resources::SceneResources, base::TextError> failed =
      std::unexpected(base::TextError("data\\level\\Fixture\\Level.dir is missing gradient.img."));
  ThemeMatchFacts match;
  // The switch comes first and the level second; the different values would reveal a swap below.
  match.visual_detail = {1, 4};
  const ThemeArtwork artwork = build_theme_artwork(failed, match, ArtFixedRenderer(0));
  // A failure of the whole scene is copied into each of the four layers, so a reader of one layer
  // sees the real cause.
  for (const base::TextError* error : {&artwork.gradient.error(), &artwork.debris.error(),
                                       &artwork.backdrop.error(), &artwork.water_layer.error()}) {
    EXPECT_EQ(error->message(), "data\\level\\Fixture\\Level.dir is missing gradient.img.");
  }
  // Placements depend on the match facts and not on the scene files, so the details and clouds are
  // complete even here.
  EXPECT_EQ(artwork.scene_detail.size(), kSceneDetailsNarrow);
  EXPECT_FALSE(artwork.scene_detail_failure.has_value());
  ASSERT_TRUE(artwork.clouds.clouds.has_value());
  EXPECT_EQ(artwork.clouds.clouds->size(), kCloudCount);
  EXPECT_EQ(artwork.visual_detail_switch, 1u);
  EXPECT_EQ(artwork.visual_detail_level, 4u);
}

TEST(ThemeArtwork, PlacementsFollowTheMatch) {
  ThemeMatchFacts match;
  match.left_fixed = -kArtPixel;
  // A water level for which no detail can be placed. The failure has its own field, the list stays
  // empty and the generator keeps its starting seed.
  match.water_level = -256;
  match.cloud_suppression = 1;
  const ThemeArtwork artwork = build_theme_artwork(art_scene(), match, ArtFixedRenderer(0));
  EXPECT_TRUE(artwork.scene_detail.empty());
  ASSERT_TRUE(artwork.scene_detail_failure.has_value());
  EXPECT_EQ(artwork.scene_detail_failure->message(), "The scene detail water extent is unavailable.");
  EXPECT_EQ(artwork.detail_generator_state, kSceneDetailSeed);
  ASSERT_TRUE(artwork.clouds.clouds.has_value());
  // Suppressed clouds are a successful result with an empty list, not an error.
  EXPECT_TRUE(artwork.clouds.clouds->empty());
  EXPECT_EQ(artwork.clouds.left_fixed, -kArtPixel);
  // The edges are 16.16 fixed-point values: a left edge at -1 pixel is matched by a right edge at
  // 1921 pixels.
  EXPECT_EQ(artwork.clouds.right_fixed, 1921 * kArtPixel);
  EXPECT_EQ(artwork.last_applied, FadePair{});

  match.water_level = 0;
  const ThemeArtwork placed = build_theme_artwork(art_scene(), match, ArtFixedRenderer(0));
  // The expected values come from calling the seeding directly with the same left edge and water
  // level. This proves that the facts are passed on and the generator state is stored, not which
  // places are chosen.
  const SceneDetailSeeding expected = seed_scene_details(-kArtPixel, 0);
  EXPECT_EQ(placed.scene_detail, expected.placements);
  EXPECT_EQ(placed.detail_generator_state, expected.generator_state);
  // The layers do not depend on the placements.
  EXPECT_TRUE(placed.gradient.has_value());
  EXPECT_TRUE(placed.debris.has_value());
}

TEST(ThemeArtwork, MatchDataFixtureWithThePaletteFromItsPrefix) {
  const auto resources = test::load_atlas_fixture_resources();
  ASSERT_TRUE(resources.has_value()) << resources.error().message();
  ASSERT_TRUE(resources->scene && resources->scene->has_value());
  // Checked on its own because the classes below depend on this palette; a failure is then
  // reported with its cause and not as a missing identity.
  ASSERT_TRUE((*resources->scene)->theme_palette.has_value())
      << (*resources->scene)->theme_palette.error().message();
  const ThemeArtwork artwork =
      build_theme_artwork(*resources->scene, ThemeMatchFacts{}, test::PreviewRendererDouble{});
  // The fixture's gradient is four pixels wide, which the sky gradient cannot take.
  ASSERT_FALSE(artwork.gradient.has_value());
  EXPECT_EQ(artwork.gradient.error().message(),
            "The original gradient recipient requires eight-byte source rows.");
  ASSERT_TRUE(artwork.debris.has_value()) << artwork.debris.error().message();
  ASSERT_TRUE(artwork.backdrop.has_value()) << artwork.backdrop.error().message();
  ASSERT_TRUE(artwork.water_layer.has_value()) << artwork.water_layer.error().message();
  EXPECT_EQ(artwork.backdrop->frames.size(), 2u);
  EXPECT_EQ(artwork.water_layer->frames.size(), 3u);
  // The debris sprite is registered in group 1, the backdrop in group 3, the water layer in group 2.
  // Every pixel is transparent (class 0) or of the layer's own group.
  const auto only_class = [](const ArtworkBuffer& identity, std::uint8_t group) {
    // Remembers whether the group was met at all, so that an empty or fully transparent frame does
    // not count as a match.
    bool seen = false;
    for (std::uint8_t c : *identity) {
      if (c != 0 && c != group) return false;
      seen = seen || c == group;
    }
    return seen;
  };
  // The fixture has no empty debris frame, so each entry must hold a frame as well as its classes.
  for (const auto& frame : artwork.debris->frames) {
    ASSERT_TRUE(frame.has_value());
    ASSERT_TRUE(frame->palette_identity);
    EXPECT_TRUE(only_class(frame->palette_identity, 1));
  }
  for (const PlainLayerFrame& frame : artwork.backdrop->frames) {
    ASSERT_TRUE(frame.palette_identity);
    EXPECT_TRUE(frame.recipient.valid);
    EXPECT_TRUE(only_class(frame.palette_identity, 3));
  }
  for (const PlainLayerFrame& frame : artwork.water_layer->frames) {
    ASSERT_TRUE(frame.palette_identity);
    EXPECT_TRUE(only_class(frame.palette_identity, 2));
  }
  // The default match facts neither suppress clouds nor prevent details, so both lists have their
  // full length although the gradient failed.
  EXPECT_EQ(artwork.scene_detail.size(), kSceneDetailsNarrow);
  EXPECT_EQ(artwork.clouds.clouds->size(), kCloudCount);
}

}  // namespace
}  // namespace zk::presentation
