// The accessibility records of the classic controls, read back from the UI library's tree: combo
// box and text field records, options and tabs, list boxes with their entries, live status texts.
#include "zk/frontend_controls/accessibility_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_root_frame.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_controls {
namespace {

using testing::PassInfo;
using testing::TestRootFrame;

// Checks what the record builders and node functions report to assistive technology. The two
// builders return plain records that are compared directly. Everything else runs in a page closure
// that TestRootFrame draws on each frame, so a test sets its captured variables, calls frame() and
// then reads the nodes back from the harness by id. Ids are fixed before the page runs or copied
// out of it by reference, which is what ties a drawn widget to the node that is looked up
// afterwards.
TEST(ControlInfoRecords, ComboBoxAndTextField) {
  const ui::ControlInfo combo = control_info_enabled("Detail", false, "Detail 3");
  EXPECT_EQ(combo.kind, ui::kKindComboBox);
  EXPECT_EQ(combo.label, "Detail");
  EXPECT_EQ(combo.value_text, "Detail 3");
  EXPECT_EQ(combo.previous_value_text, std::nullopt);
  EXPECT_EQ(combo.numeric_value, std::nullopt);
  EXPECT_FALSE(combo.enabled);
  EXPECT_EQ(combo.selected, 2);

  const ui::ControlInfo field = control_info_with_text("Team name", true, "Red", "Reds");
  EXPECT_EQ(field.kind, ui::kKindTextInput);
  EXPECT_EQ(field.label, "Team name");
  EXPECT_EQ(field.previous_value_text, "Red");
  EXPECT_EQ(field.value_text, "Reds");
  EXPECT_EQ(field.selected, 2);
}

// A page that describes one text field per frame with the texts it is given.
TEST(ControlInfoRecords, AnUnchangedTextAnnouncesNothing) {
  std::string before = "Red";
  std::string after = "Red";
  const ui::WidgetId id = ui::widget_id_from_key("field");
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::describe_widget_node(ui.context(), id, ui::Rect{{0, 0}, {50, 20}},
                             control_info_with_text("Name", true, before, after));
  });
  host.frame();
  EXPECT_TRUE(host.harness().tree().value_changed.empty());
  // The page captures both strings by reference, so this reaches the next frame without a new
  // host. `before` stays "Red", and the difference from "Reds" is what puts the id in
  // value_changed.
  after = "Reds";
  host.frame();
  EXPECT_EQ(host.harness().tree().value_changed, std::vector<ui::WidgetId>{id});
}

// The third argument of accessible_toggled is the selected state and the fourth picks the role:
// (true, false) gives a selected ListBoxOption, (false, true) an unselected Tab.
TEST(AccessibleToggled, RemovesTheToggledStateAndSetsSelected) {
  const ui::WidgetId row = ui::widget_id_from_key("row");
  const ui::WidgetId tab = ui::widget_id_from_key("tab");
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::ControlInfo info;
    info.kind = ui::kKindButton;
    info.label = "Row";
    info.selected = 1;
    ui::describe_widget_node(ui.context(), row, ui::Rect{{0, 0}, {50, 20}}, info);
    accessible_toggled(ui.context(), row, true, false);
    // The repeated call checks that applying the change to an already converted node leaves the
    // same result.
    accessible_toggled(ui.context(), row, true, false);
    // Nothing describes `tab` beforehand, so the node found for it later comes from this call
    // alone.
    accessible_toggled(ui.context(), tab, false, true);
  });
  host.frame();
  const ui::AccessNode* r = host.harness().node(row);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->role, ui::Role::ListBoxOption);
  EXPECT_EQ(r->toggled, std::nullopt);
  EXPECT_EQ(r->selected, true);
  const ui::AccessNode* t = host.harness().node(tab);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->role, ui::Role::Tab);
  EXPECT_EQ(t->selected, false);
}

// One list to draw and the outcome expected of it. `enabled` needs one flag per entry, because the
// page indexes it for each i below `entries`; `disabled` is the expected state of the list node,
// not an input.
struct ListCase {
  int entries;
  std::vector<bool> enabled;
  bool region_enabled;
  bool disabled;
};

// The list node counts as disabled when its region is disabled or when it has entries and none is
// enabled. Three disabled entries in an enabled region give a disabled list, one enabled entry
// among three is enough to prevent that, and an empty list follows its region.
TEST(AccessibleListNode, SizePositionsChildrenAndDisabled) {
  const std::vector<ListCase> cases{
      {0, {}, true, false},
      {0, {}, false, true},
      {3, {false, false, false}, true, true},
      {3, {false, true, false}, true, false},
      {5, {true, true, true, true, true}, true, false},
  };
  for (const ListCase& c : cases) {
    ui::WidgetId list_id{};
    std::vector<ui::WidgetId> rows;
    TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
      ui::UiBuilder builder;
      builder.id = ui::widget_id_from_key("list");
      builder.disabled = !c.region_enabled;
      ui::Ui list = ui::ui_new_child(ui, builder);
      list_id = list.id();
      std::vector<ui::Response> entries;
      // `rows` outlives the closure, and a page can be drawn more than once, so without the clear
      // the ids would pile up and no longer match the node's children.
      rows.clear();
      for (int i = 0; i < c.entries; ++i) {
        const bool was = list.enabled();
        ui::UiBuilder row_builder;
        row_builder.disabled = !c.enabled[static_cast<std::size_t>(i)];
        ui::Ui row = ui::ui_new_child(list, row_builder);
        const ui::Rect rect = ui::ui_allocate_space(row, 100.0F, 13.0F);
        const ui::WidgetId id = ui::widget_id_from_key_u32("entry", static_cast<std::uint32_t>(i));
        entries.push_back(ui::ui_interact(row, rect, id, ui::kSenseClickFocusable));
        rows.push_back(id);
        (void)was;
      }
      // This comes after the loop because the node takes its children, positions and set size from
      // the finished responses.
      accessible_list_node(list, "Available teams", entries, true);
    });
    host.frame();
    const ui::AccessNode* node = host.harness().node(list_id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->role, ui::Role::ListBox);
    EXPECT_EQ(node->label, "Available teams");
    EXPECT_EQ(node->orientation, ui::Orientation::Vertical);
    EXPECT_TRUE(node->multiselectable);
    EXPECT_EQ(node->size_of_set, static_cast<std::uint64_t>(c.entries));
    EXPECT_EQ(node->children, rows);
    EXPECT_EQ(node->disabled, c.disabled) << c.entries << " entries";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ui::AccessNode* entry = host.harness().node(rows[i]);
      ASSERT_NE(entry, nullptr);
      // Positions count from 1: the entry at index 0 of three reports position 1 in a set of 3.
      EXPECT_EQ(entry->position_in_set, i + 1);
      EXPECT_EQ(entry->size_of_set, static_cast<std::uint64_t>(c.entries));
    }
  }
}

TEST(AccessibleStaticText, APoliteAtomicLabel) {
  TestRootFrame host(
      [](ui::Ui& ui, const PassInfo&) { (void)accessible_static_text(ui, "Display choices saved."); });
  host.frame();
  const ui::AccessNode* node = host.harness().find_node(ui::Role::Label, "Display choices saved.");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->live, ui::LiveRegion::Polite);
  EXPECT_TRUE(node->atomic);
}

}  // namespace
}  // namespace zk::frontend_controls
