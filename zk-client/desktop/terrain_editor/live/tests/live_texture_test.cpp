/*
 * Checks how much of the live canvas is uploaded when its inputs change, and whether a display can
 * hold a texture of that size. The first test carries one cache through a chain of updates, so
 * each expected result depends on the calls before it and their order matters. The second changes
 * only the texture side limit in the context's input and asks again.
 */
#include "zk/terrain_editor_live/live_texture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "zk/ui/context.h"
#include "zk/ui/ui_context.h"

namespace zk::terrain_editor_live {
namespace {

// One bit per pixel: 1920 / 8 = 240 bytes a row, times 696 rows.
constexpr std::size_t kDrawingTestBytes = 167040;

TEST(LiveCanvasTexture, FullRenderFirstThenOnlyTheChangedRectangle) {
  const ui::UiContext context;
  LiveCanvasTexture cache;
  const ThemeLook look = std::make_shared<const std::vector<std::uint8_t>>(256 * 256 * 4, 90);
  std::vector<std::uint8_t> drawing(kDrawingTestBytes, 0);

  LiveUploadResult result = update_live_canvas_texture(cache, context, look, std::nullopt, drawing, true);
  EXPECT_EQ(result.kind, LiveUpload::Full);
  ASSERT_TRUE(cache.texture);
  EXPECT_EQ(ui::texture_meta(context, cache.texture->id()), (std::array<std::uint64_t, 2>{1920, 696}));
  // Smoothing samples linearly (the renderer's byte 1).
  EXPECT_EQ(ui::texture_options(context, cache.texture->id()), (ui::TextureOptions{1, 1, 0}));

  // The same inputs again leave nothing to upload.
  EXPECT_EQ(update_live_canvas_texture(cache, context, look, std::nullopt, drawing, true).kind,
            LiveUpload::None);

  // Byte 10 of row 100 holds pixels x 80 to 87, so the changed rectangle is 80..88 by 100..101,
  // with its right and bottom edges exclusive.
  drawing[100 * 240 + 10] = 0xFF;
  result = update_live_canvas_texture(cache, context, look, std::nullopt, drawing, true);
  EXPECT_EQ(result.kind, LiveUpload::Partial);
  EXPECT_EQ(result.rect, (DrawingRect{80, 100, 88, 101}));

  // A new look renders everything again.
  const ThemeLook other = std::make_shared<const std::vector<std::uint8_t>>(256 * 256 * 4, 30);
  EXPECT_EQ(update_live_canvas_texture(cache, context, other, std::nullopt, drawing, true).kind,
            LiveUpload::Full);
  // So does a source picture arriving.
  const LiveSource source{std::make_shared<const std::vector<std::uint8_t>>(1920u * 696u * 4u, 1),
                          std::make_shared<const std::vector<std::uint8_t>>(drawing)};
  // The drawing bytes are unchanged here; the source is new and smoothing is turned off in the
  // same call.
  EXPECT_EQ(update_live_canvas_texture(cache, context, other, source, drawing, false).kind, LiveUpload::Full);
  // Without smoothing the canvas is sampled by the nearest texel (the renderer's byte 2).
  EXPECT_EQ(ui::texture_options(context, cache.texture->id()), (ui::TextureOptions{2, 2, 0}));
}

TEST(LiveCanvasTexture, ADisplayOfSmallTexturesCannotTakeIt) {
  const ui::UiContext context;
  EXPECT_TRUE(live_texture_fits(context));
  // The canvas is 1920 wide, so a limit of 1024 is too small and 2048 is enough.
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 1024.0F; });
  EXPECT_FALSE(live_texture_fits(context));
  ui::with_input(context, [](ui::InputState& input) { input.frame.max_texture_side = 2048.0F; });
  EXPECT_TRUE(live_texture_fits(context));
}

}  // namespace
}  // namespace zk::terrain_editor_live
