// The family drawing texture: which drawing it shows, the device's texture limit, the one upload
// while the page holds its texture, and the failure text.
#include "zk/terrain_bitmap/family_drawing_texture.h"

#include <gtest/gtest.h>

#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui_context.h"

namespace zk::terrain_bitmap {
namespace {

// 167040 is 240 bytes a row times 696 rows, the full size of a drawing. Different fills make the
// planes unequal, so a comparison tells which source was used.
terrain::OneBitPlane drawing(std::uint8_t fill) {
  return {std::vector<std::uint8_t>(167040, fill), 1920, 696};
}

void set_side(const ui::UiContext& context, float side) {
  ui::with_input(context, [side](ui::InputState& input) { input.frame.max_texture_side = side; });
}

TEST(FamilyDrawingTexture, ShowsTheFamilyDrawingOnce) {
  ui::UiContext context;
  set_side(context, 4096.0F);
  const terrain::OneBitPlane family = drawing(0xFF);
  const terrain::OneBitPlane document = drawing(0x00);
  FamilyDrawingPreview page;
  // Both drawings are on offer, so only the folder flag can be what holds the upload back.
  upload_family_drawing_texture(page, {false, &family, &document}, context);
  EXPECT_FALSE(page.texture.has_value());  // the folder records disagree

  upload_family_drawing_texture(page, {true, &family, &document}, context);
  ASSERT_TRUE(page.texture.has_value());
  EXPECT_EQ(page.last_previewed, family);
  // The texture has the drawing's own size; the preview painting does not scale it.
  EXPECT_EQ(ui::texture_meta(context, page.texture->id()), (std::array<std::uint64_t, 2>{1920, 696}));
  const ui::TextureId id = page.texture->id();
  // The family drawing is withdrawn, yet the id stays the same because a held texture ends the
  // call before any source is looked at.
  upload_family_drawing_texture(page, {true, nullptr, &document}, context);
  EXPECT_EQ(page.texture->id(), id);

  // Without a texture the drawing last previewed comes first.
  page.texture.reset();
  // The document's plane is all zeros, so equality with the family's 0xFF plane proves that the
  // remembered copy won.
  upload_family_drawing_texture(page, {true, nullptr, &document}, context);
  EXPECT_EQ(page.last_previewed, family);
}

TEST(FamilyDrawingTexture, DocumentDrawingIsTheLastResort) {
  ui::UiContext context;
  const terrain::OneBitPlane document = drawing(0x0F);
  FamilyDrawingPreview page;
  // With no remembered drawing and both pointers null there is nothing to paint, and the call
  // returns without an error text.
  upload_family_drawing_texture(page, {true, nullptr, nullptr}, context);
  EXPECT_FALSE(page.texture.has_value());
  upload_family_drawing_texture(page, {true, nullptr, &document}, context);
  ASSERT_TRUE(page.texture.has_value());
  EXPECT_EQ(page.last_previewed, document);
}

TEST(FamilyDrawingTexture, TooWideForTheDeviceGivesNeitherTextureNorText) {
  ui::UiContext context;
  // The width of 1920 exceeds this limit although the height of 696 would fit; one side too long
  // is enough.
  set_side(context, 1024.0F);
  const terrain::OneBitPlane family = drawing(0xFF);
  FamilyDrawingPreview page;
  upload_family_drawing_texture(page, {true, &family, nullptr}, context);
  EXPECT_FALSE(page.texture.has_value());
  EXPECT_TRUE(page.error.empty());
  // The limit is checked before the drawing is copied into the page, so a later call chooses from
  // its sources afresh.
  EXPECT_FALSE(page.last_previewed.has_value());
}

TEST(FamilyDrawingTexture, RefusedDrawingLeavesItsText) {
  ui::UiContext context;
  // The sides claim a full drawing but only ten bytes back them, so the plane gets as far as the
  // preview painter, which refuses it.
  const terrain::OneBitPlane broken{std::vector<std::uint8_t>(10, 0), 1920, 696};
  FamilyDrawingPreview page;
  upload_family_drawing_texture(page, {true, &broken, nullptr}, context);
  EXPECT_FALSE(page.texture.has_value());
  // The painter's message reaches the page unchanged.
  EXPECT_EQ(page.error, "Terrain mono image has invalid dimensions or rows.");
}

}  // namespace
}  // namespace zk::terrain_bitmap
