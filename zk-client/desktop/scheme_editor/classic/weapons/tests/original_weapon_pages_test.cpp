// The original-style weapon pages: the row names, the list's keyboard moves, the field layout with
// and without a row template, the raw bits of flags a check box cannot show, the three-state box,
// a row past the last, and a refused slider value.
#include "zk/scheme_frontend_weapons/original_weapon_pages.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_frontend_weapons {
namespace {

using ui::Role;

// Each test builds its own scheme document in memory and checks the classic weapon pages through
// it. The page tests draw one frame, look up accessibility nodes by name, send keys or
// accessibility actions, and then compare the selected row, the status text or the document's
// working copy. The layout tests call the field layout directly, with a null template for the
// built-in sizes or with a small hand-made one. Expected numbers are written out, so changing a
// size, scale or control id in the pages shows up here. A scheme that fails to open is recorded as
// a failure and yields a null document.
std::unique_ptr<formats::WeaponSchemeDocument> weapon_document() {
  auto opened = formats::open_weapon_scheme_document(testkit::write_playable_weapon_scheme());
  EXPECT_TRUE(opened);
  return opened ? *std::move(opened) : nullptr;
}

// Owns all the state that the drawn page reads and writes. The lambda captures `this` and refers
// to the other members, so `harness` is declared last: it is built after them and destroyed before
// them. For the same reason an instance must stay where it was constructed.
struct WeaponPages {
  std::unique_ptr<formats::WeaponSchemeDocument> document = weapon_document();
  std::string status;
  frontend_menu::FrontendStringTables tables;
  frontend_menu::DialogTemplates templates;
  scheme_editor_storage::SchemeFocusMemory focus;
  std::uint64_t selected_row = 0;
  bool idle = true;
  bool list = true;
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // The desk or context is rebuilt on every draw, so a test can
                                  // change `list`, `idle` or `selected_row`, or reset `document`,
                                  // and the next frame uses the new state.
                                  if (list) {
                                    dialog_geometry::DialogGeometry geometry;
                                    geometry.origin = ui.cursor();
                                    WeaponListDesk desk{&templates, tables, focus, idle, status, document.get(),
                                                        selected_row};
                                    original_weapon_list_page(desk, ui, geometry);
                                  } else {
                                    WeaponFieldPageContext context{&templates, tables, focus, idle,
                                                                   status,     document.get(), selected_row};
                                    original_weapon_field_page(context, ui);
                                  }
                                },
                                ui::Vec2{1000.0F, 2000.0F}};

  // Reads the working copy at the currently selected row, so the answer follows `selected_row`.
  // The document must not be null.
  [[nodiscard]] std::int32_t word(std::size_t w) const {
    return formats::weapon_word(document->working, selected_row, w);
  }
  // Searches the nodes of the last drawn frame, so a frame must have run first. The label must
  // match exactly, and the optional role separates a control from other nodes with the same text,
  // such as its caption.
  [[nodiscard]] std::optional<ui::WidgetId> id_of(std::string_view label, std::optional<Role> role = {}) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == std::string(label) && (!role || node.role == *role)) return id;
    return std::nullopt;
  }
  // The nodes whose name (label, else value) starts with `prefix`, the window's node aside.
  [[nodiscard]] std::size_t count_starting(std::string_view prefix) const {
    // Every string starts with an empty prefix, so for that prefix nameless nodes are left out.
    // `count_starting("")` therefore counts the named nodes, and 0 means that nothing with a name
    // was drawn.
    std::size_t n = 0;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role != Role::Window && ui_testkit::node_name(node).starts_with(prefix) &&
          !(prefix.empty() && ui_testkit::node_name(node).empty()))
        ++n;
    return n;
  }
  // Queues the action and runs two frames, so the state is read only after the page has had frames
  // in which to handle it.
  void act(ui::WidgetId id, std::uint8_t action) {
    harness.push(ui::InputEvent::accessibility_action(id, action));
    harness.frames(2);
  }
};

// A row template of our own: the given controls at their rectangles, with the button kinds.
frontend_menu::DialogTemplate row_template(std::vector<std::pair<std::uint16_t, frontend_menu::DialogRect>> rects,
                                           std::vector<std::pair<std::uint16_t, std::uint8_t>> kinds = {}) {
  // Each control goes into both `control_rects` and `controls`, so the two views of the template
  // agree. A control absent from `kinds` gets no button kind; the slider templates here rely on
  // that.
  frontend_menu::DialogTemplate t;
  t.rect = frontend_menu::DialogRect{0, 0, 250, 160};
  for (const auto& [id, rect] : rects) {
    t.control_rects[id] = rect;
    t.controls.push_back(frontend_menu::DialogControl{.id = id, .rect = rect});
  }
  for (const auto& [id, kind] : kinds) t.button_kinds[id] = kind;
  return t;
}

TEST(OriginalWeaponList, WithoutStringsEachRowShowsTheWeaponNameOfItsSlot) {
  WeaponPages pages;
  pages.harness.frame();
  for (std::size_t r = 0; r < kWeaponRows; ++r)
    EXPECT_TRUE(pages.id_of(std::string(formats::game_weapon_name_for_frontend_slot(r)), Role::ListBoxOption)) << r;
  // A string of the front end's table names the row instead.
  pages.tables.base.emplace(static_cast<std::uint16_t>(kWeaponRowNameBase + 5), "Sheep launcher");
  // The table key is the name base plus the row, so the string stored for row 5 renames that row
  // alone and row 6 keeps its built-in name.
  EXPECT_EQ(weapon_row_name(pages.tables, 5), "Sheep launcher");
  EXPECT_EQ(weapon_row_name(pages.tables, 6), formats::game_weapon_name_for_frontend_slot(6));
}

TEST(OriginalWeaponList, PageDownFromTheFirstRowSelectsRowEightAndEndTheLast) {
  WeaponPages pages;
  pages.harness.frame();
  const auto first = pages.id_of(std::string(formats::game_weapon_name_for_frontend_slot(0)), Role::ListBoxOption);
  ASSERT_TRUE(first);
  // The list option takes focus first, because the keys that follow are meant for the focused
  // control.
  pages.act(*first, ui::kActionFocus);
  pages.harness.key(ui::Key::PageDown);
  pages.harness.frame();
  EXPECT_EQ(pages.selected_row, 8U);
  pages.harness.key(ui::Key::End);
  pages.harness.frame();
  EXPECT_EQ(pages.selected_row, 37U);
  // A click on a row selects it, but not while a data operation runs.
  const auto third = pages.id_of(std::string(formats::game_weapon_name_for_frontend_slot(2)), Role::ListBoxOption);
  ASSERT_TRUE(third);
  // The same click is sent twice with only `idle` changed. The selection staying at 37 the first
  // time is thus due to the busy state and not to a bad node id.
  pages.idle = false;
  pages.act(*third, ui::kActionClick);
  EXPECT_EQ(pages.selected_row, 37U);
  pages.idle = true;
  pages.act(*third, ui::kActionClick);
  EXPECT_EQ(pages.selected_row, 2U);
}

TEST(OriginalWeaponFields, RowEightWithoutItsTemplateLaysOutElevenFieldsFromTheBuiltInSizes) {
  const auto layouts = weapon_field_layouts(8, nullptr);
  ASSERT_TRUE(layouts) << layouts.error();
  ASSERT_EQ(layouts->fields.size(), 11U);
  std::size_t boxes = 0;
  // Counts the fields without a readout, which are the check boxes; the other ten of the eleven
  // are sliders.
  for (const WeaponFieldLayout& f : layouts->fields) boxes += f.has_readout ? 0 : 1;
  EXPECT_EQ(boxes, 1U);
  const auto box = std::ranges::find_if(layouts->fields, [](const WeaponFieldLayout& f) { return !f.has_readout; });
  EXPECT_EQ(box->word, 3);
  const WeaponFieldLayout& first = layouts->fields.front();
  // The layout starts 7 points down whichever kind comes first: a slider is measured at its
  // caption, a check box 4 points above its input.
  EXPECT_FLOAT_EQ(first.has_readout ? first.caption.min.y : first.input.min.y - 4.0F, 7.0F);
  // Slider rows one after the other are 36 + 13 + 4 points apart.
  for (std::size_t i = 1; i < layouts->fields.size(); ++i) {
    const WeaponFieldLayout& a = layouts->fields[i - 1];
    const WeaponFieldLayout& b = layouts->fields[i];
    // Only neighbouring sliders are compared, since a check box row has its own height. Two
    // sliders in a row put captions at 7 and 60, for example.
    if (a.has_readout && b.has_readout) EXPECT_FLOAT_EQ(b.caption.min.y - a.caption.min.y, 53.0F) << i;
  }
  EXPECT_FLOAT_EQ(first.input.height(), 36.0F);
  EXPECT_FLOAT_EQ(first.input.width(), 243.0F);
}

TEST(OriginalWeaponFields, ARowTemplateInAnotherFontIsScaledByMultiplication) {
  // Word 0 uses control 5000 for its caption, 5001 for its input and 5002 for its readout.
  // Rectangles are x, y, width and height.
  frontend_menu::DialogTemplate t = row_template({{5000, {7, 5, 120, 8}}, {5001, {7, 15, 160, 22}}, {5002, {170, 18, 40, 8}}});
  EXPECT_FLOAT_EQ(weapon_row_vertical_scale(&t), kStandardVerticalScale);
  t.font = frontend_menu::TemplateFont{.point_size = 8, .weight = 400, .typeface = "ms sans serif"};
  EXPECT_FLOAT_EQ(weapon_row_vertical_scale(&t), kStandardVerticalScale);
  t.font = frontend_menu::TemplateFont{.point_size = 8, .typeface = "Arial"};
  EXPECT_FLOAT_EQ(weapon_row_vertical_scale(&t), kOtherFontVerticalScale);
  const auto layouts = weapon_field_layouts(0, &t);
  ASSERT_TRUE(layouts) << layouts.error();
  ASSERT_EQ(layouts->fields.size(), 1U);
  // The 160 by 22 input becomes 240 by 33, a factor of 1.5 both ways, unlike the built-in 243 by
  // 36.
  EXPECT_FLOAT_EQ(layouts->fields[0].input.height(), 33.0F);
  EXPECT_FLOAT_EQ(layouts->fields[0].input.width(), 240.0F);
  // The template's problems, each ending the layout with its sentence.
  struct Case {
    frontend_menu::DialogTemplate t;
    std::string_view error;
  };
  // Each case breaks one thing: no input control, an input on the same y as its caption, no
  // readout for a slider, and an input of zero width.
  const std::vector<Case> cases{
      {row_template({{5000, {7, 5, 120, 8}}}), kMissingFieldInput},
      {row_template({{5000, {7, 5, 120, 8}}, {5001, {7, 5, 160, 22}}}), kUnsupportedArrangement},
      {row_template({{5000, {7, 5, 120, 8}}, {5001, {7, 15, 160, 22}}}), kMissingFieldControl},
      {row_template({{5000, {7, 5, 120, 8}}, {5001, {7, 15, 0, 22}}, {5002, {170, 18, 40, 8}}}), kUnsupportedFieldSize},
  };
  for (const Case& c : cases) {
    const auto refused = weapon_field_layouts(0, &c.t);
    ASSERT_FALSE(refused) << c.error;
    EXPECT_EQ(refused.error(), c.error);
  }
}

// The first row whose built-in field list shows the word.
std::optional<std::uint8_t> row_showing(std::uint8_t word) {
  // The null template selects the built-in field list. Nothing is returned when no row shows the
  // word, and the caller then has to supply a template.
  for (std::uint8_t row = 0; row < kWeaponRows; ++row)
    if (std::ranges::count(scheme_editor::weapon_row_fields(row, nullptr), word) != 0) return row;
  return std::nullopt;
}

TEST(OriginalWeaponFields, FlagsABoxCannotShowAreEditedAsRawBits) {
  struct Case {
    std::uint8_t word;
    std::int32_t value;
    std::string_view shown;
  };
  // No built-in row shows word 14: its row template of automatic check boxes does.
  for (const Case& c : {Case{3, 2, "00000002"}, Case{14, -1, "FFFFFFFF"}}) {
    // A fresh fixture per case keeps the template and the edited words of one case out of the
    // next.
    WeaponPages pages;
    pages.list = false;
    std::optional<std::uint8_t> row = row_showing(c.word);
    if (!row) {
      row = 0;
      // Control ids step by five per word: word 14 has its caption at 5070 and its box at 5071.
      // Kind 2 makes that box an automatic two-state one.
      const auto caption = static_cast<std::uint16_t>(5000 + 5 * c.word);
      pages.templates[kWeaponRowTemplateBase] = row_template(
          {{caption, {39, 10, 120, 8}}, {static_cast<std::uint16_t>(caption + 1), {7, 10, 16, 8}}},
          {{static_cast<std::uint16_t>(caption + 1), 2}});
    }
    pages.selected_row = *row;
    // Written straight into the working copy, because a two-state box has no way to enter 2 or -1.
    // The raw field shows all 32 bits as eight hex digits, so -1 reads FFFFFFFF.
    formats::set_weapon_word(pages.document->working, *row, c.word, c.value);
    pages.harness.frame();
    const auto raw = pages.id_of(fmt::format("Checkbox word{} (raw bits)", c.word));
    ASSERT_TRUE(raw) << int{c.word};
    EXPECT_EQ(pages.harness.node(*raw)->value.value_or(""), c.shown);
  }
}

TEST(OriginalWeaponFields, AThreeStateBoxStepsTwoToZeroAndOneToTwo) {
  WeaponPages pages;
  pages.list = false;
  // Controls 5015 and 5016 belong to word 3 (5000 + 5 * 3), and kind 3 makes the box three-state.
  // The template is stored under the base id, which is row 0.
  pages.templates[kWeaponRowTemplateBase] = row_template({{5015, {39, 10, 120, 8}}, {5016, {7, 10, 16, 8}}}, {{5016, 3}});
  formats::set_weapon_word(pages.document->working, 0, 3, 2);
  pages.harness.frame();
  std::optional<ui::WidgetId> box;
  for (const auto& [id, node] : pages.harness.tree().nodes)
    if (node.role == Role::CheckBox) box = id;
  ASSERT_TRUE(box);
  // Starting from 2, the three clicks run through the full cycle: 2 to 0, 0 to 1, 1 to 2.
  pages.act(*box, ui::kActionClick);
  EXPECT_EQ(pages.word(3), 0);
  pages.act(*box, ui::kActionClick);
  EXPECT_EQ(pages.word(3), 1);
  pages.act(*box, ui::kActionClick);
  EXPECT_EQ(pages.word(3), 2);
  // One undo entry per click. The starting value was set directly on the working copy and adds
  // none.
  EXPECT_EQ(pages.document->undo.size(), 3U);
}

TEST(OriginalWeaponFields, ARowPastTheLastDrawsNothing) {
  WeaponPages pages;
  pages.list = false;
  pages.selected_row = 40;
  pages.harness.frame();
  EXPECT_EQ(pages.count_starting(""), 0U);
  // Without a document the page asks for one.
  pages.selected_row = 0;
  // The row is valid again by now, so the missing document alone accounts for the message.
  pages.document.reset();
  pages.harness.frame();
  EXPECT_EQ(pages.count_starting(std::string(kChooseWeaponScheme)), 1U);
}

TEST(OriginalWeaponFields, ARefusedSliderValueIsTheStatusLineAndLeavesTheCopy) {
  WeaponPages pages;
  pages.list = false;
  pages.harness.frame();
  const auto info = scheme_editor::weapon_field(0);
  ASSERT_TRUE(info);
  std::optional<ui::WidgetId> slider;
  // The caption's text node can carry the same label as the slider, so nodes with the Label role
  // are skipped.
  for (const auto& [id, node] : pages.harness.tree().nodes)
    if (node.label == std::string(info->default_caption) && node.role != Role::Label) slider = id;
  ASSERT_TRUE(slider);
  // The whole image is copied, so the later comparison also catches a change to some other word or
  // row.
  const formats::WeaponImage before = pages.document->working;
  // One past the maximum is the smallest value that the upper bound must refuse.
  const std::int32_t above = info->maximum + 1;
  ui::InputEvent request = ui::InputEvent::accessibility_action(*slider, ui::kActionSetValue);
  request.data = ui::ActionData::Number;
  request.number = above;
  pages.harness.push(request);
  pages.harness.frames(2);
  EXPECT_EQ(pages.document->working, before);
  EXPECT_EQ(pages.status, fmt::format("weapon editor input {} value {} is outside {}..={}", info->input, above,
                                      info->minimum, info->maximum));
}

}  // namespace
}  // namespace zk::scheme_frontend_weapons
