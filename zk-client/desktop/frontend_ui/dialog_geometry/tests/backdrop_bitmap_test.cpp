// The backdrop bitmap behind a dialog: black over the clip where the bitmap does not reach, the
// bitmap 23 points above the given y, and nothing at all when it cannot be painted.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::dialog_geometry {
namespace {

TEST(BackdropBitmap, BlackClipAndTheBitmapAboveTheGivenPoint) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  FrontendBitmaps bitmaps;
  bitmaps.emplace(
      kBackdropBitmapId,
      ui::load_ui_texture(harness.context(), "backdrop",
                          ui::color_image_new({40, 30}, std::vector<ui::Color32>(1200, ui::Color32{})),
                          ui::TextureOptions{}));
  struct Call {
    float x;
    float y;
    bool clip_empty;
    bool painted;
  };
  const std::vector<Call> calls{{10.0F, 50.0F, false, true},
                                {std::numeric_limits<float>::quiet_NaN(), 50.0F, false, false},
                                {10.0F, std::numeric_limits<float>::infinity(), false, false},
                                {10.0F, 50.0F, true, false}};
  for (const Call& call : calls) {
    bool painted = false;
    harness.set_page([&](ui::Ui& ui) {
      const ui::Rect clip = call.clip_empty ? ui::Rect{{5, 5}, {5, 100}} : ui::Rect{{0, 0}, {200, 100}};
      painted =
          paint_frontend_bitmap227(bitmaps, ui::make_painter(ui.context(), ui.layer(), clip), call.x, call.y);
    });
    const ui::FrameOutput& out = harness.frame();
    EXPECT_EQ(painted, call.painted);
    std::vector<ui::RectShape> fills;
    std::vector<ui::MeshShape> images;
    for (const ui::ClippedShape& s : out.shapes) {
      if (const auto* r = std::get_if<ui::RectShape>(&s.shape.value)) fills.push_back(*r);
      if (const auto* m = std::get_if<ui::MeshShape>(&s.shape.value)) images.push_back(*m);
    }
    if (!call.painted) {
      EXPECT_TRUE(fills.empty() && images.empty()) << "nothing, not even the black fill";
      continue;
    }
    ASSERT_EQ(fills.size(), 1U);
    EXPECT_EQ(fills[0].rect, (ui::Rect{{0, 0}, {200, 100}}));
    EXPECT_EQ(fills[0].fill, ui::Color32::rgba(0, 0, 0, 255));
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].mesh->vertices[0].pos, (ui::Vec2{10.0F, 27.0F}));
    EXPECT_EQ(images[0].mesh->vertices[2].pos, (ui::Vec2{50.0F, 57.0F}));
  }
  EXPECT_FALSE(paint_frontend_bitmap227(FrontendBitmaps{}, ui::Painter{}, 0.0F, 0.0F));
}

TEST(FrontendBitmap248, IsTheImportedLocalSetupBitmapOrNone) {
  FrontendBitmaps bitmaps;
  EXPECT_EQ(frontend_bitmap_248(bitmaps), nullptr);
  bitmaps[kBackdropBitmapId] = ui::TextureHandle{};
  EXPECT_EQ(frontend_bitmap_248(bitmaps), nullptr) << "another bitmap is not the setup's";
  bitmaps[kLocalSetupBitmapId] = ui::TextureHandle{};
  EXPECT_EQ(frontend_bitmap_248(bitmaps), &bitmaps.at(248));
}

}  // namespace
}  // namespace zk::dialog_geometry
