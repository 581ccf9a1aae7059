// The rows of an original-style list: the row style in both looks, selection by text, the choice by
// click and by key with the key winning, and the rows' selected states.
#include "zk/lists/list_rows.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zk/frontend_controls/classic_controls.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::lists {
namespace {

using ui::Role;

TEST(OriginalListRowStyle, ClassicAndHighContrastSelectionAndTheRowHeight) {
  std::optional<frontend_controls::ListRowStyle> normal;
  std::optional<frontend_controls::ListRowStyle> contrast;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    ui::Ui a = ui::ui_new_child(ui);
    ui::ui_style_mut(a).selection.bg_fill = ui::Color32::rgba(48, 150, 250, 255);
    ui::ui_style_mut(a).override_font = ui::FontId{ui::FontFamily{}, 12.5F};
    normal = original_list_row_style(a);
    ui::Ui b = ui::ui_new_child(ui);
    ui::ui_style_mut(b).selection.bg_fill = ui::Color32::rgba(255, 221, 0, 255);
    contrast = original_list_row_style(b);
  });
  (void)harness.frame();
  EXPECT_EQ(normal->selected_fill, ui::Color32::rgba(0, 70, 130, 255));
  EXPECT_EQ(normal->selected_stroke, (ui::Stroke{1.0F, ui::Color32::rgba(255, 255, 255, 255)}));
  EXPECT_FLOAT_EQ(normal->row_height, 17.0F);
  EXPECT_EQ(contrast->selected_fill, ui::Color32::rgba(255, 221, 0, 255));
  EXPECT_EQ(contrast->selected_stroke, ui::Style{}.focus_stroke);
  EXPECT_FLOAT_EQ(contrast->row_height, 18.0F) << "the 14-point fallback";
}

struct RowsPage {
  std::vector<std::string> rows = {"alpha", "beta", "gamma", "beta", "delta", "omega"};
  std::optional<std::string> selected;
  std::vector<std::optional<std::size_t>> chosen;
  ui_testkit::UiHarness harness{
      [this](ui::Ui& ui) { chosen.push_back(original_list_rows(ui, "Files", rows, selected, true)); }};
  [[nodiscard]] std::vector<ui::WidgetId> row_ids() const {
    std::vector<ui::WidgetId> ids;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::ListBox) ids = node.children;
    return ids;
  }
  [[nodiscard]] int selected_rows() const {
    int n = 0;
    for (const ui::WidgetId id : row_ids()) n += harness.node(id)->selected == std::optional<bool>(true);
    return n;
  }
};

TEST(OriginalListRows, RowsWithTheSelectedTextAreMarkedAndNoneWithoutOne) {
  RowsPage page;
  (void)page.harness.frame();
  EXPECT_EQ(page.selected_rows(), 0);
  page.selected = "beta";
  (void)page.harness.frame();
  EXPECT_EQ(page.selected_rows(), 2);
  const ui::AccessNode* list = page.harness.find_node(Role::ListBox, "Files");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size_of_set, std::optional<std::uint64_t>(6));
}

TEST(OriginalListRows, AKeyWinsOverAClickOfTheSameFrame) {
  RowsPage page;
  (void)page.harness.frame();
  const std::vector<ui::WidgetId> ids = page.row_ids();
  ASSERT_EQ(ids.size(), 6U);
  ui::request_focus(page.harness.context(), ids[1]);
  (void)page.harness.frame();
  const ui::AccessNode* fourth = page.harness.node(ids[4]);
  const auto& b = *fourth->bounds;
  page.chosen.clear();
  page.harness.click_at({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  page.harness.key(ui::Key::ArrowDown);
  (void)page.harness.frame();
  ASSERT_FALSE(page.chosen.empty());
  EXPECT_EQ(page.chosen.front(), std::optional<std::size_t>(2));
}

TEST(OriginalListRows, APressChoosesARow) {
  RowsPage page;
  (void)page.harness.frame();
  const ui::AccessNode* row = page.harness.node(page.row_ids()[5]);
  const auto& b = *row->bounds;
  page.chosen.clear();
  page.harness.move_to({static_cast<float>((b[0] + b[2]) / 2), static_cast<float>((b[1] + b[3]) / 2)});
  page.harness.press();
  (void)page.harness.frame();
  ASSERT_FALSE(page.chosen.empty());
  EXPECT_EQ(page.chosen.front(), std::optional<std::size_t>(5));
  EXPECT_EQ(page.harness.node(page.row_ids()[5])->selected, std::optional<bool>(true));
  page.harness.release();
  (void)page.harness.frame();
}

TEST(OriginalListRows, AnEmptyListDrawsNothingAndChoosesNothing) {
  RowsPage page;
  page.rows.clear();
  (void)page.harness.frame();
  EXPECT_EQ(page.chosen.back(), std::nullopt);
}

}  // namespace
}  // namespace zk::lists
