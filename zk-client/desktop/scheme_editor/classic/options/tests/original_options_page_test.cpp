// The original-style options page through the UI test kit: the unavailable word of a short image,
// the choice of an imported custom value, the raw readout of an imported slider value with its
// range refusal, a toggle word holding another number, the disabled page while a data operation
// runs, and the page's size and rectangles with and without template 154.
#include "zk/scheme_frontend_options/original_options_page.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/option_scheme.h"
#include "zk/scheme_editor/scheme_controls.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::scheme_frontend_options {
namespace {

using ui::Role;

std::vector<std::uint8_t> image_with(std::vector<std::pair<std::size_t, std::int32_t>> words,
                                     std::size_t size = formats::kOptionFullBytes) {
  std::vector<std::uint8_t> image = testkit::write_default_option_scheme();
  image.resize(size);
  for (const auto& [word, value] : words) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (std::size_t b = 0; b < 4; ++b)
      image[formats::kOptionSignatureBytes + 4 * word + b] = static_cast<std::uint8_t>(bits >> (8 * b));
  }
  return image;
}

struct OptionsPage {
  std::optional<scheme_editor::SchemeDocument> document;
  std::string status;
  frontend_menu::FrontendStringTables tables;
  frontend_menu::DialogTemplates templates;
  scheme_editor_storage::SchemeFocusMemory focus;
  bool idle = true;
  ui::Rect page_rect{};
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  OriginalOptionsDesk desk{document, status, &templates, tables, idle, focus};
                                  const ui::Vec2 start = ui.cursor();
                                  original_options_page(desk, ui);
                                  // The layout's cursor has moved past the page and one item spacing.
                                  page_rect = ui::Rect{start, {ui.cursor().x, ui.cursor().y - ui.style().item_spacing.y}};
                                },
                                ui::Vec2{1000.0F, 900.0F}};

  explicit OptionsPage(const std::vector<std::uint8_t>& image) {
    auto opened = scheme_editor::open_option_scheme_document(image);
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
    if (opened) document = *std::move(opened);
    harness.frame();
  }
  [[nodiscard]] std::int32_t word(std::size_t w) const {
    return base::read_i32_le(document->working, formats::kOptionSignatureBytes + 4 * w);
  }
  // The last frame's node of any role whose label is `label`.
  [[nodiscard]] const ui::AccessNode* labelled(std::string_view label, std::optional<Role> role = {}) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == std::string(label) && (!role || node.role == *role)) return &node;
    return nullptr;
  }
  [[nodiscard]] std::optional<ui::WidgetId> id_of(std::string_view label, std::optional<Role> role = {}) const {
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.label == std::string(label) && (!role || node.role == *role)) return id;
    return std::nullopt;
  }
  void act(ui::WidgetId id, std::uint8_t action) {
    harness.push(ui::InputEvent::accessibility_action(id, action));
    harness.frames(2);
  }
  // Focus, select all, delete, type, Enter: a frame each.
  void type_into(ui::WidgetId entry, std::string text) {
    act(entry, ui::kActionFocus);
    harness.key(ui::Key::A, ui::Modifiers{.ctrl = true});
    harness.key(ui::Key::Backspace);
    harness.frame();
    harness.push(ui::InputEvent::text_event(std::move(text)));
    harness.frame();
    harness.key(ui::Key::Enter);
    harness.frames(2);
  }
};

TEST(OriginalOptionsPage, AShortImageShowsWordThirtyOneUnavailableAndEveryOtherWordEditable) {
  OptionsPage page(image_with({}, formats::kOptionShortBytes));
  EXPECT_NE(page.labelled("Initial hazards (0 Mines,1 OilDrums): unavailable in this profile"), nullptr);
  std::size_t unavailable = 0;
  for (const auto& [id, node] : page.harness.tree().nodes)
    if (node.label && node.label->ends_with(kUnavailableInProfile)) ++unavailable;
  EXPECT_EQ(unavailable, 1U);
  // With the text of control 2049 the label keeps the built-in caption.
  page.tables.base.emplace(kOilDrumsControl, "Oil barrels");
  page.harness.frame();
  EXPECT_NE(page.labelled("Initial hazards (0 Mines,1 OilDrums): unavailable in this profile"), nullptr);
  // The full image shows word 31 as the check box of that text, else "Oil drums".
  OptionsPage full(image_with({}));
  EXPECT_EQ(full.labelled("Initial hazards (0 Mines,1 OilDrums): unavailable in this profile"), nullptr);
  EXPECT_NE(full.labelled("Oil drums", Role::CheckBox), nullptr);
  full.tables.base.emplace(kOilDrumsControl, "Oil barrels");
  full.harness.frame();
  EXPECT_NE(full.labelled("Oil barrels", Role::CheckBox), nullptr);
}

TEST(OriginalOptionsPage, AnImportedCustomChoiceShowsItsNumberAndAChosenNameIsStored) {
  OptionsPage page(image_with({{8, 7}}));
  const auto& controls = scheme_editor::option_control_table();
  const std::string caption(controls[8].default_caption);
  const auto anchor = page.id_of(caption);
  ASSERT_TRUE(anchor) << caption;
  EXPECT_EQ(page.harness.node(*anchor)->value.value_or(""), "7 (custom)");
  page.act(*anchor, ui::kActionClick);
  std::vector<std::string> rows;
  std::optional<ui::WidgetId> low;
  for (const auto& [id, node] : page.harness.tree().nodes) {
    if (node.role != Role::ListBoxOption) continue;
    rows.push_back(node.label.value_or(""));
    if (node.label == std::string("Low")) low = id;
  }
  EXPECT_EQ(rows.size(), 6U);
  ASSERT_TRUE(low);
  page.act(*low, ui::kActionClick);
  EXPECT_EQ(page.word(8), 1);
  EXPECT_EQ(page.document->undo.size(), 1U);
}

TEST(OriginalOptionsPage, AnImportedSliderValueOutsideItsRangeIsARawEntryUntilCorrected) {
  OptionsPage page(image_with({{1, 200}}));
  const std::string caption(scheme_editor::option_control_table()[1].default_caption);
  const auto entry = page.id_of(caption + " value");
  ASSERT_TRUE(entry);
  ASSERT_NE(page.harness.node(*entry)->role, Role::Label);
  EXPECT_EQ(page.harness.node(*entry)->value.value_or(""), "200");
  // 95 is above 90: refused with the range sentence, and 200 stays.
  page.type_into(*entry, "95");
  EXPECT_EQ(page.word(1), 200);
  EXPECT_EQ(page.status, "Option word 1: allowed input 15 through 90; previous draft retained.");
  EXPECT_TRUE(page.document->undo.empty());
  // Once the focus has moved on the entry shows the stored value again.
  ui::request_focus(page.harness.context(), ui::widget_id_from_key("elsewhere"));
  page.harness.frames(2);
  EXPECT_EQ(page.harness.node(*entry)->value.value_or(""), "200");
  page.type_into(*entry, "60");
  EXPECT_EQ(page.word(1), 60);
  // Within the range the readout is a static text again.
  const ui::AccessNode* readout = page.labelled(caption + " value");
  ASSERT_NE(readout, nullptr);
  EXPECT_EQ(readout->role, Role::Label);
}

TEST(OriginalOptionsPage, AToggleWordHoldingAnotherNumberIsAnEntryUntilItHoldsOneAgain) {
  OptionsPage page(image_with({{17, 2}}));
  const std::string caption(scheme_editor::option_control_table()[17].default_caption);
  EXPECT_EQ(page.labelled(caption, Role::CheckBox), nullptr);
  std::optional<ui::WidgetId> entry;
  for (const auto& [id, node] : page.harness.tree().nodes)
    if (node.label == caption && node.role != Role::Label && node.role != Role::CheckBox) entry = id;
  ASSERT_TRUE(entry);
  page.type_into(*entry, "1");
  EXPECT_EQ(page.word(17), 1);
  const ui::AccessNode* box = page.labelled(caption, Role::CheckBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->toggled, std::optional<bool>(true));
  // The check box clears it.
  page.act(*page.id_of(caption, Role::CheckBox), ui::kActionClick);
  EXPECT_EQ(page.word(17), 0);
}

TEST(OriginalOptionsPage, WhileADataOperationRunsNoControlTakesAnEdit) {
  OptionsPage page(image_with({}));
  page.idle = false;
  page.harness.frame();
  const std::string caption(scheme_editor::option_control_table()[17].default_caption);
  const auto box = page.id_of(caption, Role::CheckBox);
  ASSERT_TRUE(box);
  EXPECT_TRUE(page.harness.node(*box)->disabled);
  const std::int32_t before = page.word(17);
  page.act(*box, ui::kActionClick);
  EXPECT_EQ(page.word(17), before);
  EXPECT_TRUE(page.document->undo.empty());
}

TEST(OriginalOptionsPage, EveryControlIsDescribedByTheStringFiveHundredAfterItsControl) {
  // Word 1 holding 200 is a raw entry at its readout, which has the readout's help.
  OptionsPage page(image_with({{1, 200}}));
  const auto help = [](std::uint16_t control) { return "Help of control " + std::to_string(control); };
  for (const scheme_editor::OptionControlRow& row : scheme_editor::option_control_table()) {
    page.tables.base.emplace(static_cast<std::uint16_t>(row.control + 500), help(row.control));
    page.tables.base.emplace(static_cast<std::uint16_t>(row.control + 501), help(static_cast<std::uint16_t>(row.control + 1)));
  }
  page.harness.frames(2);
  const auto described = [&](const std::string& text) -> const ui::AccessNode* {
    for (const auto& [id, node] : page.harness.tree().nodes)
      if (node.description == text) return &node;
    return nullptr;
  };
  const auto& rows = scheme_editor::option_control_table();
  for (const scheme_editor::OptionControlRow& row : rows) {
    if (row.word == 1) continue;
    const ui::AccessNode* node = described(help(row.control));
    ASSERT_NE(node, nullptr) << "word " << row.word;
    EXPECT_NE(node->role, Role::Label) << "word " << row.word << " is described on its control";
  }
  // The raw entry of word 1 answers with its readout's help, its slider with its own.
  const ui::AccessNode* entry = described(help(static_cast<std::uint16_t>(rows[1].control + 1)));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->label, std::string(rows[1].default_caption) + " value");
  EXPECT_NE(described(help(rows[1].control)), nullptr);
  // With a language imported only its table counts: without the text there, the control has none.
  page.tables.imported = frontend_menu::OriginalStringTable{};
  page.harness.frames(2);
  EXPECT_EQ(described(help(rows[17].control)), nullptr);
}

TEST(OriginalOptionsPage, WithoutItsTemplateThePageHasItsBuiltInSizeAndRectangles) {
  OptionsPage page(image_with({}));
  EXPECT_EQ(options_page_size(nullptr), (ui::Vec2{579.0F, 761.0F}));
  EXPECT_FLOAT_EQ(page.page_rect.height(), 761.0F);
  // Word 17's check box at (205, 59) units from the page's corner: (307.5 → 308, 95.875 → 96).
  const std::string caption(scheme_editor::option_control_table()[17].default_caption);
  const ui::AccessNode* box = page.labelled(caption, Role::CheckBox);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->bounds);
  EXPECT_NEAR((*box->bounds)[0] - page.page_rect.min.x, 308.0, 1.0);
  EXPECT_NEAR((*box->bounds)[1] - page.page_rect.min.y, 96.0, 1.0);
  // A template of another size and with word 17 elsewhere moves the page and the control.
  frontend_menu::DialogTemplate custom;
  custom.rect = frontend_menu::DialogRect{0, 0, 400, 480};
  custom.control_rects[scheme_editor::option_control_table()[17].control] = frontend_menu::DialogRect{20, 40, 100, 10};
  page.templates[kOptionsTemplate] = custom;
  page.harness.frames(2);
  EXPECT_EQ(options_page_size(&custom), (ui::Vec2{600.0F, 780.0F}));
  EXPECT_FLOAT_EQ(page.page_rect.height(), 780.0F);
  box = page.labelled(caption, Role::CheckBox);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(box->bounds);
  EXPECT_NEAR((*box->bounds)[0] - page.page_rect.min.x, 30.0, 1.0);
  EXPECT_NEAR((*box->bounds)[1] - page.page_rect.min.y, 65.0, 1.0);
}

}  // namespace
}  // namespace zk::scheme_frontend_options
