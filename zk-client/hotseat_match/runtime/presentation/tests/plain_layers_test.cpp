// The plain environment layers: frames shaded only when the frame's fade pair differs from theirs,
// each used frame once per frame however many records use it, frames the scene does not use left
// alone, and a failure anywhere leaving every frame and texture as it was.
#include "zk/presentation/plain_layers.h"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "scene_test_support.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_artwork.h"

namespace zk::presentation::plain_layers_test {
namespace {

// The first member of a pair darkens and the second whitens, with 0x10000 as full strength. The
// zero pair is also what a fresh frame has stored, so asking for it needs no work.
constexpr FadePair kNoFade{};
constexpr FadePair kHalfDark{0x8000, 0};

// Selector 0 picks a frame of the water layer; the tests use 1 and 2 for the backdrop. The
// rectangles only complete the record, as the checks here concern palettes and textures.
SceneRecord plain_record(std::uint8_t selector, std::uint32_t frame) {
  return ScenePlainLayerRecord{selector, frame, {PlainLayerPiece{{0, 0, 4, 4}, {0, 0, 4, 4}}}};
}

SceneRecord fill_record(std::uint8_t klass) {
  return SceneFillRecord{{0, 0, 10, 10}, 10, {1, 2, 3}, klass};
}

// Gives the state a texture of its image and empties the context's pending changes.
ui::TextureId give_texture(const ui::UiContext& context, LayerRecipientState& state,
                           const ArtworkBuffer& rgba, std::uint64_t width, std::uint64_t height) {
  state.texture =
      ui::load_ui_texture_source(context, "plain-layers-test", layer_image_source(state, width, height, rgba),
                                 kThemeLayerTextureOptions);
  (void)scene_test::flush_texture_changes(context);
  // The state keeps the texture, and the tests use the id to count its changes. The upload queued
  // by loading was flushed above, so later counts cover only what the prepare call does.
  return state.texture->id();
}

ui::TextureId give_texture(const ui::UiContext& context, PlainLayerFrame& frame) {
  return give_texture(context, frame.recipient, frame.rgba, frame.width, frame.height);
}

// A gradient stores only its height; its width is the fixed kGradientWidth, which must match the
// size of its pixel buffer.
ui::TextureId give_texture(const ui::UiContext& context, GradientArtwork& gradient) {
  return give_texture(context, gradient.recipient, gradient.rgba, kGradientWidth, gradient.height);
}

TEST(PlainLayers, NoFadeOnFreshFramesChangesNothing) {
  ui::UiContext context;
  ThemeArtwork artwork = scene_test::artwork();
  const ui::TextureId gradient = give_texture(context, *artwork.gradient);
  const ui::TextureId backdrop = give_texture(context, artwork.backdrop->frames[0]);
  // The records reach water frame 1 and debris frame 0 as well as the backdrop. No record draws
  // the gradient, so it is checked as a bystander.
  artwork.scene.records = {fill_record(3), SceneDebrisRecord{0, 0, 0}, plain_record(1, 0),
                           plain_record(0, 1)};

  ASSERT_TRUE(prepare_plain_environment_layers(artwork, kNoFade).has_value());
  const ui::TexturesDelta changes = scene_test::flush_texture_changes(context);
  EXPECT_EQ(scene_test::change_count(changes, gradient), 0u);
  EXPECT_EQ(scene_test::change_count(changes, backdrop), 0u);
  for (const LayerRecipientState* state :
       {&artwork.gradient->recipient, &artwork.backdrop->frames[0].recipient,
        &artwork.water_layer->frames[1].recipient, &artwork.debris->frames[0]->recipient}) {
    // An equal pair must skip the shading entirely: a shaded image with zero factors would look
    // the same but cost a texture update.
    EXPECT_EQ(state->stored_pair, kNoFade);
    EXPECT_EQ(state->shaded_image, nullptr);
  }
}

TEST(PlainLayers, AFrameUsedByThreeRecordsIsShadedOnce) {
  ui::UiContext context;
  ThemeArtwork artwork = scene_test::artwork();
  const ui::TextureId gradient = give_texture(context, *artwork.gradient);
  const ui::TextureId backdrop = give_texture(context, artwork.backdrop->frames[0]);
  // Three records share backdrop frame 0. The change counts below must be 1, so the frame has to
  // be shaded per frame and not per record.
  artwork.scene.records = {SceneGradientRecord{0}, plain_record(1, 0), plain_record(1, 0),
                           plain_record(1, 0)};

  ASSERT_TRUE(prepare_plain_environment_layers(artwork, kHalfDark).has_value());
  const ui::TexturesDelta changes = scene_test::flush_texture_changes(context);
  EXPECT_EQ(scene_test::change_count(changes, backdrop), 1u);
  EXPECT_EQ(scene_test::change_count(changes, gradient), 1u);
  const LayerRecipientState& state = artwork.backdrop->frames[0].recipient;
  EXPECT_EQ(state.stored_pair, kHalfDark);
  ASSERT_NE(state.shaded_image, nullptr);
  // (50, 100, 100) darkened by half: c - ceil(c / 2).
  EXPECT_EQ(state.shaded_image->palette.at(state.shaded_image->plane->index_at(0)),
            ui::Color32::rgba(25, 50, 50, 255));
  // The texture is updated in place. A new id would leave anything that holds the old one drawing
  // the unfaded picture.
  ASSERT_TRUE(state.texture.has_value());
  EXPECT_EQ(state.texture->id(), backdrop);
  // The pair is recorded for the whole artwork only after success; the failure tests below expect
  // it to stay at its earlier value.
  EXPECT_EQ(artwork.last_applied, kHalfDark);

  // The same pair again rebuilds nothing.
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, kHalfDark).has_value());
  EXPECT_EQ(scene_test::change_count(scene_test::flush_texture_changes(context), backdrop), 0u);
}

TEST(PlainLayers, AFrameTheSceneDoesNotUseKeepsItsPairUntilItIsUsedAgain) {
  ThemeArtwork artwork = scene_test::artwork();
  // These references follow the frames inside artwork, so the checks after each call see the
  // updated state.
  const PlainLayerFrame& backdrop = artwork.backdrop->frames[0];
  const PlainLayerFrame& water = artwork.water_layer->frames[0];
  artwork.scene.records = {plain_record(1, 0), plain_record(0, 0)};
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, {0x4000, 0}).has_value());
  // The colour is copied out now because a later call gives the water frame a new shaded image.
  const ui::Color32 water_before =
      water.recipient.shaded_image->palette.at(water.recipient.shaded_image->plane->index_at(0));

  const FadePair whiter{0x4000, 0x2000};
  artwork.scene.records = {plain_record(1, 0)};
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, whiter).has_value());
  EXPECT_EQ(backdrop.recipient.stored_pair, whiter);
  // Water was not in this scene, so its own stored pair still describes its pixels. The next call
  // asks for the same pair as this one, so comparing only with the last applied pair would wrongly
  // skip water.
  EXPECT_EQ(water.recipient.stored_pair, (FadePair{0x4000, 0}));

  artwork.scene.records = {plain_record(0, 0)};
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, whiter).has_value());
  EXPECT_EQ(water.recipient.stored_pair, whiter);
  // The water class is brightened by the whiteout before it is darkened.
  const ui::Color32 water_after =
      water.recipient.shaded_image->palette.at(water.recipient.shaded_image->plane->index_at(0));
  EXPECT_NE(water_after, water_before);
}

// The first call passes because the stored pair already matches and the missing identity is not
// needed. With a fade the gradient must be shaded by class, which fails. The backdrop after it and
// last_applied must then stay at no fade.
TEST(PlainLayers, AGradientWithoutPaletteIdentityFailsOnlyWithAFade) {
  ThemeArtwork artwork = scene_test::artwork();
  artwork.gradient = scene_test::gradient(10, std::nullopt);
  artwork.scene.records = {SceneGradientRecord{0}, plain_record(1, 0)};
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, kNoFade).has_value());
  const auto failed = prepare_plain_environment_layers(artwork, kHalfDark);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Selected scene pixels have no registered device palette groups.");
  EXPECT_EQ(artwork.backdrop->frames[0].recipient.stored_pair, kNoFade);
  EXPECT_EQ(artwork.last_applied, kNoFade);
}

// The backdrop holds an error instead of frames. A scene using only water never looks at it; once
// selector 2 asks for it, the stored error is returned with its text unchanged.
TEST(PlainLayers, AFailedBackdropFailsOnlyWhenARecordSelectsIt) {
  ThemeArtwork artwork = scene_test::artwork();
  artwork.backdrop = std::unexpected(base::TextError("Selected plain theme has no frames."));
  artwork.scene.records = {plain_record(0, 1)};
  EXPECT_TRUE(prepare_plain_environment_layers(artwork, kHalfDark).has_value());
  artwork.scene.records = {plain_record(0, 1), plain_record(2, 0)};
  const auto failed = prepare_plain_environment_layers(artwork, kHalfDark);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Selected plain theme has no frames.");
}

TEST(PlainLayers, ADebrisPhaseOnAnEmptyFrameNeedsNoRecipient) {
  ThemeArtwork artwork = scene_test::artwork();
  artwork.debris = scene_test::debris({4, 0, 8}, 2);
  // Three frames without flags: phase 0x6000 selects frame (3 x 0x6000) >> 16 = 1.
  artwork.scene.records = {SceneGradientRecord{0}, SceneDebrisRecord{0, 0, 0x6000}};
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, kHalfDark).has_value());
  // The empty frame 1 was selected, so its neighbours must not be shaded in its place. The
  // gradient check shows that the rest of the scene is still faded.
  EXPECT_EQ(artwork.debris->frames[0]->recipient.stored_pair, kNoFade);
  EXPECT_EQ(artwork.debris->frames[2]->recipient.stored_pair, kNoFade);
  EXPECT_EQ(artwork.gradient->recipient.stored_pair, kHalfDark);

  // Phase 0xC000 selects (3 x 0xC000) >> 16 = 2. The pair equals the one just applied, but frame 2
  // still stores no fade and so is shaded now.
  artwork.scene.records = {SceneDebrisRecord{0, 0, 0xC000}};
  ASSERT_TRUE(prepare_plain_environment_layers(artwork, kHalfDark).has_value());
  EXPECT_EQ(artwork.debris->frames[2]->recipient.stored_pair, kHalfDark);
}

TEST(PlainLayers, ALaterFailureLeavesTheGradientTextureUnchanged) {
  ui::UiContext context;
  ThemeArtwork artwork = scene_test::artwork();
  const ui::TextureId gradient = give_texture(context, *artwork.gradient);
  // The gradient and backdrop frame 0 are valid and come before the missing frame 5. Their new
  // states must be held back until every record has succeeded, or the failure would leave the
  // scene half faded.
  artwork.scene.records = {SceneGradientRecord{0}, plain_record(1, 0), plain_record(1, 5)};
  const auto failed = prepare_plain_environment_layers(artwork, kHalfDark);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Missing selected plain palette frame.");
  EXPECT_EQ(scene_test::change_count(scene_test::flush_texture_changes(context), gradient), 0u);
  EXPECT_EQ(artwork.gradient->recipient.stored_pair, kNoFade);
  EXPECT_EQ(artwork.backdrop->frames[0].recipient.stored_pair, kNoFade);
  EXPECT_EQ(artwork.last_applied, kNoFade);
}

TEST(PlainLayers, RecordFailuresNameTheirCause) {
  // Each case gets a fresh artwork, which change may spoil before the records are set; text is the
  // exact error expected from a half dark fade.
  struct Case {
    std::vector<SceneRecord> records;
    std::function<void(ThemeArtwork&)> change;
    std::string text;
  };
  const auto none = [](ThemeArtwork&) {};
  // The frame number comes from the debris header's count and is then looked up among the loaded
  // frames. Raising the count to 4 lets phase 0xFFFF select a frame that is not there, while a
  // count of 0 fails in the selection itself.
  const std::vector<Case> cases = {
      {{fill_record(kNoPaletteClass)}, none, "Selected scene fill has no registered device palette group."},
      {{SceneDebrisRecord{0, 0, 0xFFFF}},
       [](ThemeArtwork& a) { a.debris->header.frame_count = 4; },
       "Missing selected debris palette frame."},
      {{SceneDebrisRecord{0, 0, 0}},
       [](ThemeArtwork& a) { a.debris->header.frame_count = 0; },
       "unsupported SPR phase selection: NoFrames"},
      {{SceneDebrisRecord{0, 0, 0}},
       [](ThemeArtwork& a) {
         a.debris = std::unexpected(base::TextError("The selected debris has no frames."));
       },
       "The selected debris has no frames."},
      {{plain_record(1, 0), SceneGradientRecord{0}},
       [](ThemeArtwork& a) { a.gradient = std::unexpected(base::TextError("gradient failed")); },
       "gradient failed"},
  };
  for (const Case& c : cases) {
    ThemeArtwork artwork = scene_test::artwork();
    c.change(artwork);
    artwork.scene.records = c.records;
    const auto failed = prepare_plain_environment_layers(artwork, kHalfDark);
    ASSERT_FALSE(failed.has_value()) << c.text;
    EXPECT_EQ(failed.error().message(), c.text);
  }
  // Without a fade a fill without a palette group is drawn as it is.
  ThemeArtwork artwork = scene_test::artwork();
  artwork.scene.records = {fill_record(kNoPaletteClass)};
  EXPECT_TRUE(prepare_plain_environment_layers(artwork, kNoFade).has_value());
  // A failed gradient matters only to a scene that draws it.
  artwork.gradient = std::unexpected(base::TextError("gradient failed"));
  artwork.scene.records = {fill_record(3), plain_record(0, 0)};
  EXPECT_TRUE(prepare_plain_environment_layers(artwork, kHalfDark).has_value());
  // Confirms that the water frame was really faded, not that the call merely returned success.
  EXPECT_EQ(artwork.water_layer->frames[0].recipient.stored_pair, kHalfDark);
}

TEST(LayerPaletteRecipient, AValidStateWithoutItsImageFails) {
  const PlainLayerFrame frame = scene_test::plain_frame(4, 2, 30);
  LayerRecipientState state = frame.recipient;
  // The rest of the copied state still matches the frame's buffers, so the cached image is
  // expected to be reusable. Its absence is reported as an error instead of being rebuilt
  // silently.
  state.cached_image.reset();
  const auto failed = layer_palette_recipient(state, 0x100, 0, frame.palette_identity, frame.rgba, 4, 2);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), "Missing checked palette recipient.");
}

TEST(LayerPaletteRecipient, OtherBuffersBuildANewImage) {
  const PlainLayerFrame frame = scene_test::plain_frame(4, 2, 30);
  const PlainLayerFrame other = scene_test::plain_frame(4, 2, 90);
  const auto next =
      layer_palette_recipient(frame.recipient, 0, 0x100, other.palette_identity, other.rgba, 4, 2);
  ASSERT_TRUE(next.has_value()) << next.error().message();
  // The outer result carries failure and the inner optional carries the new state, so both are
  // checked before the state is read.
  ASSERT_TRUE(next->has_value());
  EXPECT_EQ((*next)->source_rgba, other.rgba);
  EXPECT_EQ((*next)->source_identity, other.palette_identity);
  // 4 x 2 pixels of four bytes make 32.
  EXPECT_EQ((*next)->source_length, 32u);
  EXPECT_EQ((*next)->stored_pair, (FadePair{0, 0x100}));
  ASSERT_TRUE((*next)->cached_image.has_value());
  // The image cached for the first frame must not be reused, or its colours would be drawn for the
  // other buffer.
  EXPECT_NE((*next)->cached_image->entries, frame.recipient.cached_image->entries);

  // Pixels whose class map is shorter than the image are refused.
  const ArtworkBuffer short_identity = scene_test::shared_bytes({3, 3, 3});
  // The class map has 3 bytes, but a 4 x 2 image needs 8.
  EXPECT_FALSE(
      layer_palette_recipient(frame.recipient, 0x100, 0, short_identity, other.rgba, 4, 2).has_value());
}

TEST(LayerImageSource, TheShadedImageWhenThereIsOneElseTheRgba) {
  PlainLayerFrame frame = scene_test::plain_frame(4, 2, 30);
  // A fresh frame has no shaded image, so the source is a plain ColorImage. std::get throws if the
  // variant holds the other kind, which also fails the test.
  const ui::ImageSource plain = layer_image_source(frame.recipient, 4, 2, frame.rgba);
  const auto& colour = *std::get<std::shared_ptr<const ui::ColorImage>>(plain);
  EXPECT_EQ(colour.size, (std::array<std::uint64_t, 2>{4, 2}));
  EXPECT_EQ(colour.pixels[0], ui::Color32::rgba(30, 60, 100, 255));

  auto next = layer_palette_recipient(frame.recipient, 0x8000, 0, frame.palette_identity, frame.rgba, 4, 2);
  ASSERT_TRUE(next.has_value() && next->has_value());
  // layer_palette_recipient only returns the next state; this call stores it in the frame. No
  // texture was loaded in this test, so the refresh must also work without one.
  refresh_layer_texture(frame.recipient, **next, frame.rgba, 4, 2);
  const ui::ImageSource shaded = layer_image_source(frame.recipient, 4, 2, frame.rgba);
  EXPECT_EQ(std::get<std::shared_ptr<const ui::IndexedImage>>(shaded), frame.recipient.shaded_image);
}

}  // namespace
}  // namespace zk::presentation::plain_layers_test
