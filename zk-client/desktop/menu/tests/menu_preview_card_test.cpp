// The menu preview card drawn on a kit page: its highlight curve, its layout for each preview kind
// and title length, and the focus, activation, badge, outline, ring and preparing redraws.
#include "zk/menu/menu_preview_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit_page.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/paint.h"

namespace zk::menu {
namespace {

using testing::KitPage;
using ui::Rect;

// The card is 320 by 160 points at rest, so the growth of 1.03 checked below makes it 329.6 points
// wide.
const Rect kCardRect{{100.0F, 100.0F}, {420.0F, 260.0F}};

TEST(MenuPreviewCard, FocusGrowsTheCardToAbout103PercentWithASmallOvershoot) {
  float peak = 0.0F;
  // The steps run from 0 to 1 in hundredths with both ends included. The curve ends at 1 itself,
  // so a peak above 1 has to come from the steps in between.
  for (int i = 0; i <= 100; ++i)
    peak = std::max(peak, preview_card_highlight(static_cast<float>(i) / 100.0F, true));
  EXPECT_GT(peak, 1.0F);
  EXPECT_LT(peak, 1.15F);
  EXPECT_FLOAT_EQ(preview_card_highlight(1.0F, true), 1.0F);
  EXPECT_NEAR(preview_card_highlight(0.0F, true), 0.0F, 1e-5F);
  // Falling never overshoots.
  for (int i = 0; i <= 100; ++i) {
    const float h = preview_card_highlight(static_cast<float>(i) / 100.0F, false);
    EXPECT_GE(h, 0.0F);
    EXPECT_LE(h, 1.0F);
  }
  // The layout measures with the frame's painter, so the checks sit inside the page's function and
  // run when the frame is drawn.
  KitPage page([](MenuFrame& f) {
    const PreviewCardLayout layout =
        preview_card_layout(f.ui.painter(), f.unit, kCardRect, PreviewCard{}, 1.0F);
    EXPECT_NEAR(layout.card.width() / kCardRect.width(), 1.03F, 1e-4F);
    EXPECT_EQ(layout.background.a(), 36);
    const PreviewCardLayout idle =
        preview_card_layout(f.ui.painter(), f.unit, kCardRect, PreviewCard{}, 0.0F);
    EXPECT_EQ(idle.card.width(), kCardRect.width());
    EXPECT_EQ(idle.background.a(), 20);
  });
  page.frame();
}

TEST(MenuPreviewCard, ThePreviewAreaAndTheTextureFit) {
  KitPage page([](MenuFrame& f) {
    const float u = f.unit;
    PreviewCard card;
    // The width of 0 is enough to count as zero-sized although the height is 50. There is no
    // usable aspect ratio to keep, so the image takes the whole preview area.
    card.preview = PreviewTexture{ui::TextureId{0, 3}, 0.0F, 50.0F};
    const PreviewCardLayout zero = preview_card_layout(f.ui.painter(), u, kCardRect, card, 0.0F);
    EXPECT_FLOAT_EQ(zero.preview.width(), kCardRect.width() - 0.8F * u);
    // The area keeps the ratio 1920 to 696. With a unit of 16 points it is 320 - 12.8 = 307.2 wide
    // and 307.2 * 696 / 1920 = 111.36 high.
    EXPECT_NEAR(zero.preview.height(), zero.preview.width() * 696.0F / 1920.0F, 1e-3F);
    ASSERT_TRUE(zero.image);
    EXPECT_EQ(*zero.image, zero.preview) << "a zero-sized texture fills the preview area";

    // A square texture in this wide area is limited by the height, so it becomes as wide as the
    // area is high and leaves equal gaps at left and right.
    card.preview = PreviewTexture{ui::TextureId{0, 3}, 100.0F, 100.0F};
    const PreviewCardLayout square = preview_card_layout(f.ui.painter(), u, kCardRect, card, 0.0F);
    ASSERT_TRUE(square.image);
    EXPECT_NEAR(square.image->width(), square.preview.height(), 1e-3F);
    EXPECT_NEAR(square.image->center().x, square.preview.center().x, 1e-3F);

    card.preview = PreviewArtwork{"paper"};
    EXPECT_FALSE(preview_card_layout(f.ui.painter(), u, kCardRect, card, 0.0F).image);
  });
  page.frame();
}

TEST(MenuPreviewCard, ALongTitleShrinksToEightAndThenOverflows) {
  KitPage page([](MenuFrame& f) {
    PreviewCard card;
    card.title = "Short";
    const PreviewCardLayout fits = preview_card_layout(f.ui.painter(), f.unit, kCardRect, card, 0.0F);
    EXPECT_EQ(fits.title_size, f.unit);
    // With characters half as wide as their size, 40 of them at 16 points measure 320, just over a
    // preview of 307.2, so the size drops only a little. At 8 points 400 of them would still
    // measure 1600, so the size stops at its minimum and the title runs past the preview.
    card.title = std::string(40, 'W');
    const PreviewCardLayout shrunk = preview_card_layout(f.ui.painter(), f.unit, kCardRect, card, 0.0F);
    EXPECT_LT(shrunk.title_size, f.unit);
    EXPECT_GE(shrunk.title_size, kPreviewCardMinTitleSize);
    card.title = std::string(400, 'W');
    const PreviewCardLayout overflowing = preview_card_layout(f.ui.painter(), f.unit, kCardRect, card, 0.0F);
    EXPECT_EQ(overflowing.title_size, kPreviewCardMinTitleSize);
    EXPECT_GT(measure_menu_text(f.ui.painter(), card.title, overflowing.title_size,
                                menu_style(overflowing.title_color, kMenuPlainStyle))
                  .x,
              overflowing.preview.width());
  });
  page.frame();
}

// The closed paths of the frame stroked in the colour at the width.
std::size_t strokes_with(const ui::FrameOutput& output, ui::Color32 color, float width) {
  std::size_t count = 0;
  for (const ui::Shape& shape : testing::shapes_of(output)) {
    const auto* path = std::get_if<ui::PathShape>(&shape.value);
    // The widths are compared exactly, which works for the 3.0 and 2.5 asked for below because
    // both have exact float values.
    if (path != nullptr && path->stroke.color == color && path->stroke.width == width) ++count;
  }
  return count;
}

// The meshes of the frame holding at least one vertex of the colour.
std::size_t meshes_with(const ui::FrameOutput& output, ui::Color32 color) {
  std::size_t count = 0;
  for (const ui::Shape& shape : testing::shapes_of(output)) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.value);
    if (mesh == nullptr || !mesh->mesh) continue;
    // A mesh counts once however many of its vertices match, so the result is a number of shapes.
    if (std::ranges::any_of(mesh->mesh->vertices, [&](const ui::Vertex& v) { return v.color == color; }))
      ++count;
  }
  return count;
}

TEST(MenuPreviewCard, ACurrentFocusedCardShowsBadgeOutlineAndRingTogether) {
  PreviewCard card{.title = "Island", .subtitle = "Large", .current = true};
  bool focused = false;
  KitPage page([&](MenuFrame& f) {
    (void)menu_preview_card(f, ui::widget_id_from_key("card"), kCardRect, card, false);
    focused = f.focus.focused == ui::widget_id_from_key("card");
  });
  // The card has to be on the page before the pointer moves onto it. The frames after the move
  // give the focus time to arrive before the output is inspected.
  page.frame();
  page.harness().move_to(kCardRect.center());
  page.frames(2);
  const ui::FrameOutput& output = page.frame();
  ASSERT_TRUE(focused);
  // The badge's fill, the 3-pixel outline and the ring.
  EXPECT_EQ(meshes_with(output, kPreviewCardBadge), 1U);
  EXPECT_EQ(strokes_with(output, kPreviewCardBadge, 3.0F), 1U);
  EXPECT_EQ(strokes_with(output, kPreviewCardRing, 2.5F), 1U);
  EXPECT_NE(page.harness().find_node(ui::Role::Button, "Island. Large"), nullptr);
}

TEST(MenuPreviewCard, ADisabledCardIsNeverActivatedAndItsTitleIsDimmed) {
  PreviewCard card{.title = "Locked", .subtitle = "Soon", .enabled = false};
  bool activated = false;
  KitPage page([&](MenuFrame& f) {
    // The short circuit keeps the first activation: once the flag is set, the card is no longer
    // drawn. As long as it is false, the card is drawn in each frame.
    activated = activated || menu_preview_card(f, ui::widget_id_from_key("card"), kCardRect, card, false);
    EXPECT_EQ(preview_card_layout(f.ui.painter(), f.unit, kCardRect, card, 0.0F).title_color.a(),
              card.enabled ? 255 : 115);
  });
  page.frame();
  page.harness().click_at(kCardRect.center());
  page.frames(2);
  EXPECT_FALSE(activated);
  // The page reads the card by reference, so the change shows from the next frame. The same click
  // now activates, which proves that the earlier one landed on the card and was refused because
  // the card was disabled.
  card.enabled = true;
  page.frame();
  page.harness().click_at(kCardRect.center());
  page.frames(2);
  EXPECT_TRUE(activated);
}

TEST(MenuPreviewCard, PreparingKeepsRequestingFrames) {
  bool preparing = false;
  KitPage page([&](MenuFrame& f) {
    (void)menu_preview_card(f, ui::widget_id_from_key("card"), kCardRect, PreviewCard{.title = "Isle"},
                            preparing);
  });
  auto immediate = [](const ui::FrameOutput& output) {
    return std::ranges::any_of(output.viewport_outputs, [](const auto& entry) {
      return entry.second.repaint_delay == ui::RepaintDelay{0, 0};
    });
  };
  // The first frames may ask for repaints of their own, so three of them pass before the idle card
  // is checked.
  page.frames(3);
  EXPECT_FALSE(immediate(page.frame()));
  preparing = true;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(immediate(page.frame()));
}

}  // namespace
}  // namespace zk::menu
