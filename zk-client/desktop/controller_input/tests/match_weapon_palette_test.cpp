// The match weapon palette: its rows from the weapon list, its placement, scale and slide on screens
// of several sizes, and its host region drawn headless (layer, clip, enablement, the painter's
// per-frame notice and the pick the painter answers).
#include "zk/controller_input/match_weapon_palette.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "classic_panel_fakes.h"
#include "zk/runtime/match_runtime.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::controller_input {
namespace {

using testing::FakeWeaponPanelPainter;
using testing::twelve_categories;
using testing::weapon_list;
using ui::Rect;
using ui::Vec2;

// Checks the palette in stages: a code gives a category, a category a row, the rows a rectangle,
// and a page then draws the whole region. The layout tests pass plain values in, while the drawn
// tests run frames through PalettePage and read what the fake painter saw. The expected rectangles
// share one set of measures: 151 wide, 22 high plus 29 for each row, 9 from the right edge and 22
// from the bottom, all times the scale. A change to one measure therefore shows in several tests.
TEST(WeaponCategoryTest, FourCodesMakeACategoryAndOnlyCodesOneToFortyEightHaveOne) {
  EXPECT_EQ(weapon_category(1), 1);
  EXPECT_EQ(weapon_category(4), 1);
  EXPECT_EQ(weapon_category(5), 2);
  EXPECT_EQ(weapon_category(44), 11);
  EXPECT_EQ(weapon_category(45), 12);
  // The last valid code: (48 - 1) / 4 + 1 = 12. Code 49 would give 13 by the same sum, so the
  // upper bound needs a check of its own.
  EXPECT_EQ(weapon_category(48), 12);
  EXPECT_EQ(weapon_category(0), std::nullopt);
  EXPECT_EQ(weapon_category(49), std::nullopt);
  EXPECT_EQ(weapon_category(255), std::nullopt);
}

TEST(WeaponPaletteRowTest, CodesFiveAndSixMakeOneRowOfCategoryTwo) {
  const std::vector<PaletteEntry> entries = palette_entries(weapon_list({5, 6}));
  // Each entry pairs a position in the weapon list with the code found there; rows refer to
  // weapons by that position.
  ASSERT_EQ(entries, (std::vector<PaletteEntry>{{0, 5}, {1, 6}}));
  const std::optional<WeaponPaletteRow> row = weapon_palette_row(entries, 2);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->category, 2);
  EXPECT_EQ(std::vector<std::uint64_t>(row->indices().begin(), row->indices().end()),
            (std::vector<std::uint64_t>{0, 1}));
  for (std::uint8_t category = 1; category <= kWeaponCategories; ++category) {
    if (category != 2) {
      EXPECT_FALSE(weapon_palette_row(entries, category)) << int{category};
    }
  }
}

// A row holds at most four positions. Here positions 0, 2, 3, 4, 5 and 6 belong to category 3, and
// the repeats at 5 and 6 are dropped. The order is that of the list, not of the codes, so code 12
// at position 0 comes first.
TEST(WeaponPaletteRowTest, ACrowdedCategoryShowsItsFirstFourInListOrder) {
  // Category 3 holds codes 9 to 12; the list repeats them, with another category in between.
  const std::vector<PaletteEntry> entries = palette_entries(weapon_list({12, 1, 9, 10, 11, 12, 9}));
  const std::optional<WeaponPaletteRow> row = weapon_palette_row(entries, 3);
  ASSERT_TRUE(row);
  EXPECT_EQ(std::vector<std::uint64_t>(row->indices().begin(), row->indices().end()),
            (std::vector<std::uint64_t>{0, 2, 3, 4}));
}

TEST(WeaponPaletteRowTest, CodeZeroAndCodesAboveFortyEightNeverMakeARow) {
  std::vector<WeaponEntry> weapons{WeaponEntry{0}};
  // Counts in an int because a std::uint8_t wraps from 255 to 0 and would never end this loop.
  for (int code = 49; code <= 255; ++code) weapons.push_back(WeaponEntry{static_cast<std::uint8_t>(code)});
  const std::vector<PaletteEntry> entries = palette_entries(weapons);
  // Goes one past the valid range on both sides: 0 and 13 are the categories that codes 0 and 49
  // might slip into.
  for (std::uint8_t category = 0; category <= 13; ++category) {
    EXPECT_FALSE(weapon_palette_row(entries, category)) << int{category};
  }
  // Without rows the palette keeps its frame: 151 wide and 22 high at scale 1.
  const Rect rect = layout_weapon_palette(Rect{{0, 0}, {640, 480}}, weapons, kPaletteFullyShown);
  EXPECT_EQ(rect, (Rect{{480, 436}, {631, 458}}));
}

struct PaletteLayoutCase {
  const char* name;
  Rect screen;
  std::vector<WeaponEntry> weapons;
  // Ranges from 0, slid out, to 65536, fully shown.
  std::int32_t slide;
  Rect expected;
};

// With twelve rows the height is 22 + 12 * 29 = 370, so on 1280 x 800 the palette spans 778 - 370
// = 408 to 778. On 320 x 200 it is halved to 185 high, with margins of 4.5 at the right and 11 at
// the bottom. The full slide is 181 units; half of it comes out as 90, not 90.5, so the travel is
// cut to whole units first. The scale is applied after that: 181 units at 0.5 give 90.5 pixels.
TEST(LayoutWeaponPaletteTest, PlacementScaleAndSlideOnSeveralScreens) {
  const std::vector<PaletteLayoutCase> cases{
      {"1280 x 800, twelve rows: scale 1", Rect{{0, 0}, {1280, 800}}, twelve_categories(), 65536,
       Rect{{1120, 408}, {1271, 778}}},
      {"320 x 200, twelve rows: scale 0.5", Rect{{0, 0}, {320, 200}}, twelve_categories(), 65536,
       Rect{{240, 4}, {315.5F, 189}}},
      {"no weapons on 320 x 200: the frame at scale 1",
       Rect{{0, 0}, {320, 200}},
       {},
       65536,
       Rect{{160, 156}, {311, 178}}},
      {"no weapons on 84.5 x 480: 151s wide and 22s high at scale 0.5",
       Rect{{0, 0}, {84.5F, 480}},
       {},
       65536,
       Rect{{4.5F, 458}, {80, 469}}},
      {"half slid out: 90 pixels to the right", Rect{{0, 0}, {1280, 800}}, twelve_categories(), 32768,
       Rect{{1210, 408}, {1361, 778}}},
      {"fully slid out: the left edge 21 pixels beyond the screen", Rect{{0, 0}, {1280, 800}},
       twelve_categories(), 0, Rect{{1301, 408}, {1452, 778}}},
      {"slid out at scale 0.5: 21s beyond the screen", Rect{{0, 0}, {320, 200}}, twelve_categories(), 0,
       Rect{{330.5F, 4}, {406, 189}}},
      {"a screen that does not start at the origin", Rect{{100, 50}, {740, 530}}, weapon_list({5, 6}), 65536,
       Rect{{580, 457}, {731, 508}}},
  };
  for (const PaletteLayoutCase& c : cases) {
    EXPECT_EQ(layout_weapon_palette(c.screen, c.weapons, c.slide), c.expected) << c.name;
  }
}

// The second rectangle is inverted, its minimum lying beyond its maximum, so its size is negative
// and not merely zero. Both must end at the smallest normal float as scale. EXPECT_FLOAT_EQ
// compares in steps of float precision, so a width of exactly 0 would not pass.
TEST(LayoutWeaponPaletteTest, AnEmptyScreenStillGetsAPositiveScale) {
  const float tiny = std::numeric_limits<float>::min();
  for (const Rect& screen : {Rect{{0, 0}, {0, 0}}, Rect{{10, 10}, {0, 0}}}) {
    const Rect rect = layout_weapon_palette(screen, twelve_categories(), kPaletteFullyShown);
    EXPECT_FLOAT_EQ(rect.width(), 151.0F * tiny);
    EXPECT_GT(rect.height(), 0.0F);
  }
}

// A host page that draws the palette under a region of its own on layer order 1.
struct PalettePage {
  std::vector<WeaponEntry> weapons = twelve_categories();
  std::int32_t slide = kPaletteFullyShown;
  bool host_enabled = true;
  FakeWeaponPanelPainter painter{};
  // Gains an entry on each draw, picked or not, so back() is the answer of the newest one.
  std::vector<std::optional<runtime::GameplayAction>> picks{};
  ui::WidgetId host_id{};
  // Declared last because its closure captures this and uses the members above: they are built
  // before the harness and destroyed after it.
  ui_testkit::UiHarness harness{
      [this](ui::Ui& root) {
        ui::UiBuilder builder;
        builder.max_rect = Rect{{0, 0}, {100, 100}};
        // Disables the host as a whole; the palette is given no flag of its own and has to take
        // the state over from its parent.
        builder.disabled = !host_enabled;
        ui::Ui host = ui::ui_new_child(root, builder);
        host_id = host.id();
        picks.push_back(match_weapon_palette(host, weapons, nullptr, slide, painter));
      },
      Vec2{1280, 800}};
};

TEST(MatchWeaponPaletteTest, TheRegionLiesOnTheHostLayerClippedOnlyByTheScreen) {
  PalettePage page;
  page.harness.frame();
  ASSERT_TRUE(page.painter.seen);
  EXPECT_EQ(page.painter.seen->max_rect, (Rect{{1120, 408}, {1271, 778}}));
  // The host's own clip (100 x 100) does not cut the palette.
  EXPECT_EQ(page.painter.seen->clip, (Rect{{0, 0}, {1280, 800}}));
  EXPECT_EQ(page.painter.seen->layer.order, 1);
  EXPECT_TRUE(page.painter.seen->enabled);

  page.host_enabled = false;
  page.slide = 32768;
  page.harness.frame();
  // A disabled host still gets its palette painted at the given slide; only the enabled flag
  // handed to the painter changes.
  EXPECT_FALSE(page.painter.seen->enabled);
  EXPECT_EQ(page.painter.seen->slide, 32768);
  EXPECT_EQ(page.painter.seen->max_rect, (Rect{{1210, 408}, {1361, 778}}));
}

TEST(MatchWeaponPaletteTest, ThePaintersNoticeDescribesOnlyTheCurrentFrame) {
  PalettePage page;
  {
    // Plants a notice under the palette's own key before anything is drawn. The guard lives in a
    // block of its own, so it is gone before the frame runs.
    const ui::WidgetMemoryGuard guard(page.harness.context());
    ui::widget_state_put_text(guard.memory(), ui::widget_id_from_key(kPaletteDiagnosticKey), "stale");
  }
  page.harness.frame();
  EXPECT_EQ(page.painter.seen->notice, std::string());
  // The fake painter left a notice in the first frame; the second frame starts without it.
  page.harness.frame();
  EXPECT_EQ(page.painter.seen->notice, std::string());
}

TEST(MatchWeaponPaletteTest, ThePaintersPickIsTheResult) {
  PalettePage page;
  // A first frame is needed so that the accessibility tree holds the buttons to be found and
  // clicked.
  page.harness.frame();
  ASSERT_NE(page.harness.find_node(ui::Role::Button, "Weapon 45"), nullptr);
  ASSERT_TRUE(page.harness.click_node(ui::Role::Button, "Weapon 45"));
  ASSERT_TRUE(page.picks.back());
  EXPECT_EQ(page.picks.back()->kind, runtime::GameplayKind::kSelectWeapon);
  // The action carries the weapon's code, as in the button's name, and not its position in the
  // list.
  EXPECT_EQ(page.picks.back()->byte, 45);
  page.harness.frame();
  // A pick is reported for one frame only; the next frame without a click answers with nothing.
  EXPECT_FALSE(page.picks.back());
}

}  // namespace
}  // namespace zk::controller_input
