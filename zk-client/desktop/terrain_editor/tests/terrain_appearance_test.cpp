// The appearance texture: the display's limit, the skipped upload of an image already shown, the
// flags and the complete terrain it records, the upload after a refusal, and the mask texture kept
// current.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "zk/terrain/saved_terrain.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"

namespace zk::terrain_editor {
namespace {

// The buffer holds exactly four bytes per pixel, as an upload requires. Every picture has the same
// byte value, so two of equal size differ only in the fingerprint passed beside them.
TerrainPreview preview_of(std::uint16_t width, std::uint16_t height) {
  return TerrainPreview{
      std::make_shared<const std::vector<std::uint8_t>>(std::size_t{4} * width * height, 200), width, height};
}

// The limit is read from the context's input, so it must be set before the upload it is meant to
// affect. A test that does not call this runs with the context's default.
void limit_textures(const ui::UiContext& context, float side) {
  ui::with_input(context, [side](ui::InputState& input) { input.frame.max_texture_side = side; });
}

// Fingerprints here are labels chosen by the test, not computed from the pixels. That lets a test
// present the same image as new, or another image as known.
AppearanceFingerprint print(std::uint8_t first) {
  AppearanceFingerprint fingerprint{};
  fingerprint[0] = first;
  return fingerprint;
}

TerrainEditorState editor_with_terrain() {
  TerrainEditorState editor;
  TerrainChoice terrain;
  terrain.request = initial_request_draft();
  // The bytes are of no interest; the tests compare the pointer to see which landscape the
  // appearance recorded.
  terrain.landscape = std::make_shared<const std::vector<std::uint8_t>>(64, std::uint8_t{9});
  editor.document.current = terrain;
  // A revision other than zero shows that the upload copied it from the document.
  editor.document.revision = 12;
  return editor;
}

TEST(UploadTerrainAppearance, AnImageAsWideAsTheLimitIsShownOnePixelWiderIsRefused) {
  const ui::UiContext context;
  limit_textures(context, 64.0F);
  TerrainEditorState editor = editor_with_terrain();
  // 64 equals the limit, so the bound is inclusive. This upload also fills the fields that the
  // refusals below must clear.
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(64, 20), print(1), 0));
  ASSERT_TRUE(editor.appearance_texture.has_value());
  EXPECT_EQ(ui::texture_meta(context, editor.appearance_texture->id()),
            (std::array<std::uint64_t, 2>{64, 20}));
  EXPECT_EQ(editor.appearance_terrain, editor.document.current->landscape) << "shared, not copied";
  EXPECT_EQ(editor.appearance_revision, 12U);

  // One pass exceeds the limit in width and the other in height, so both sides are checked. The
  // first pass removes the texture uploaded above; the second starts without one and must leave it
  // so.
  for (const auto& [width, height] : {std::pair{65, 20}, std::pair{20, 65}}) {
    const std::expected<void, std::string> refused = upload_terrain_appearance(
        editor, context, preview_of(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)),
        print(2), 0);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kAppearanceTooLargeText);
    EXPECT_FALSE(editor.appearance_texture.has_value());
    // Texture, fingerprint and terrain are cleared together. A fingerprint kept without its
    // texture would make the next upload of that image look unnecessary.
    EXPECT_FALSE(editor.appearance_fingerprint.has_value());
    EXPECT_EQ(editor.appearance_terrain, nullptr);
  }
}

TEST(UploadTerrainAppearance, RefusesAnOversizedImageBeforeTouchingItsPixels) {
  const ui::UiContext context;
  limit_textures(context, 1920.0F);
  TerrainEditorState editor = editor_with_terrain();
  // The record claims one pixel more than the limit; its bytes are never read.
  const TerrainPreview claimed{std::make_shared<const std::vector<std::uint8_t>>(std::size_t{4} * 1921 * 696),
                               1921, 696};
  EXPECT_EQ(upload_terrain_appearance(editor, context, claimed, print(1), 0).error(),
            kAppearanceTooLargeText);
}

TEST(UploadTerrainAppearance, WithoutAnImageTheAppearanceIsDropped) {
  const ui::UiContext context;
  TerrainEditorState editor = editor_with_terrain();
  // A valid image goes first, so that there is an appearance for the broken one to drop.
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(4, 4), print(1), 0));
  // The first record has no pixels at all; the second has 15 bytes where 2 x 2 pixels need 16.
  // Both give the same error.
  for (TerrainPreview broken :
       {TerrainPreview{}, TerrainPreview{std::make_shared<const std::vector<std::uint8_t>>(15), 2, 2}}) {
    EXPECT_EQ(upload_terrain_appearance(editor, context, broken, print(1), 0).error(),
              kAppearanceUnavailableText);
    EXPECT_FALSE(editor.appearance_texture.has_value());
  }
}

TEST(UploadTerrainAppearance, TheSameFingerprintUploadsOnceButStillRecordsTheFlags) {
  const ui::UiContext context;
  TerrainEditorState editor = editor_with_terrain();
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(8, 8), print(1), 0));
  const ui::TextureId first = editor.appearance_texture->id();
  // The revision moves on while the image stays the same, which separates what is recorded on each
  // call from what is done only on an upload.
  editor.document.revision = 13;
  const std::uint64_t shape = appearance_flags(kAppearanceShapePreview, 30, 40, 0xABCD);
  // The fingerprint matches the one stored, so the texture is kept, yet flags, revision and
  // terrain are still updated. Returning early on a match would leave them describing the previous
  // call.
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(8, 8), print(1), shape));
  EXPECT_EQ(editor.appearance_texture->id(), first) << "not uploaded again";
  EXPECT_EQ(editor.appearance_flags, shape);
  EXPECT_EQ(editor.appearance_revision, 13U);
  EXPECT_EQ(editor.appearance_terrain, nullptr) << "a shape preview shows no complete landscape";

  // The pixels are identical to the earlier ones; the new fingerprint alone brings a new texture.
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(8, 8), print(2), 0));
  EXPECT_NE(editor.appearance_texture->id(), first);
}

TEST(UploadTerrainAppearance, AfterARefusalAKnownFingerprintUploadsAgain) {
  const ui::UiContext context;
  limit_textures(context, 16.0F);
  TerrainEditorState editor = editor_with_terrain();
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(8, 8), print(1), 0));
  // The fingerprint is the one already stored, and the image is still refused: the size is checked
  // even when the fingerprint is known.
  ASSERT_FALSE(upload_terrain_appearance(editor, context, preview_of(17, 8), print(1), 0));
  // This works only because the refusal forgot the fingerprint. Had it stayed, the upload would be
  // skipped and the editor left with no texture.
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(8, 8), print(1), 0));
  EXPECT_TRUE(editor.appearance_texture.has_value());
  EXPECT_EQ(editor.appearance_fingerprint, print(1));
}

TEST(UploadTerrainAppearance, SmoothModesSampleTheTextureSmoothly) {
  const ui::UiContext context;
  TerrainEditorState editor = editor_with_terrain();
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(4, 4), print(1), 0));
  EXPECT_EQ(ui::texture_options(context, editor.appearance_texture->id()), ui::TextureOptions{});
  // The second fingerprint is needed for the mode to take effect here, since a known one keeps the
  // texture that exists, with the options it was made with.
  ASSERT_TRUE(upload_terrain_appearance(editor, context, preview_of(4, 4), print(2), 0,
                                        ScenePreviewScaleMode::Smooth));
  EXPECT_EQ(ui::texture_options(context, editor.appearance_texture->id()), (ui::TextureOptions{1, 1, 0}));
}

TEST(AppearanceFlags, PacksKindRoughnessAndSeedAndReadsThemBack) {
  // Each field gets a different value, so swapped fields would show.
  const std::uint64_t flags = appearance_flags(kAppearanceThumbnailPreview, 0x12, 0x34, 0xDEADBEEF);
  // From the low end: kind 0x03, the two roughness bytes 0x12 and 0x34, a zero byte, then the code
  // in the upper 32 bits.
  EXPECT_EQ(flags, 0xDEADBEEF00341203ULL);
  EXPECT_EQ(appearance_kind(flags), kAppearanceThumbnailPreview);
  EXPECT_EQ(appearance_roughness(flags), (std::array<std::uint8_t, 2>{0x12, 0x34}));
  EXPECT_EQ(appearance_code(flags), 0xDEADBEEFU);
}

TEST(KeepTerrainMaskCurrent, UploadsOnANewRevisionOrAForgottenOneAndNotForADisplayTooNarrow) {
  const ui::UiContext context;
  TerrainEditorState editor = editor_with_terrain();
  // The shared helper leaves the drawing unset, and the mask is made from it.
  editor.document.current->drawing =
      std::make_shared<const std::vector<std::uint8_t>>(terrain::kDrawingBytes, std::uint8_t{0});
  ASSERT_TRUE(keep_terrain_mask_current(editor, context));
  ASSERT_TRUE(editor.document.mask_texture.has_value());
  // The revision is kept twice: with the texture in the document, and in the editor as the one it
  // has shown. The second decides whether a call uploads.
  EXPECT_EQ(editor.document.mask_texture->revision, 12U);
  EXPECT_EQ(editor.mask_texture_revision, std::optional<std::uint64_t>{12});
  // A refreshed editor forgets the revision it showed: the next call uploads again.
  editor.mask_texture_revision.reset();
  ASSERT_TRUE(keep_terrain_mask_current(editor, context));
  EXPECT_EQ(editor.mask_texture_revision, std::optional<std::uint64_t>{12});
  // The drawing is 1920 pixels wide, so 1919 is one short.
  limit_textures(context, 1919.0F);
  // Without this the editor would still count revision 12 as shown, and the call would have no
  // reason to try an upload.
  editor.mask_texture_revision.reset();
  EXPECT_FALSE(keep_terrain_mask_current(editor, context));
  // After a failure the revision stays forgotten, so a later call tries again instead of taking
  // the mask for current.
  EXPECT_FALSE(editor.mask_texture_revision.has_value());
}

}  // namespace
}  // namespace zk::terrain_editor
