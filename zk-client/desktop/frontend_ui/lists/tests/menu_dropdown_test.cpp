// The menu drop-down widgets: the list's size and placement (limited to the room it opens into),
// its initial focus and centring, dismissal by a press outside or the back input, the notice of a
// disabled entry, the field's description and the status text.
#include "zk/lists/menu_dropdown.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/menu/menu_focus.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using namespace zk::lists;
using zk::menu::MenuFrame;
using zk::menu::MenuUiState;
using zk::ui_testkit::UiHarness;

constexpr float kT = 16.0F;
const Rect kScreen{{0.0F, 0.0F}, {640.0F, 480.0F}};

TEST(MenuDropdownList, HeightFollowsTheEntriesUpToEighteenUnits) {
  const Rect anchor{{100.0F, 20.0F}, {300.0F, 50.0F}};
  struct Case {
    std::size_t entries;
    float height;
  };
  for (const Case c : {Case{0, 2.6F * kT}, Case{1, 2.6F * kT}, Case{3, 6.6F * kT}, Case{20, 18.0F * kT}}) {
    const Rect list = menu_dropdown_list_rect({{0, 0}, {640, 800}}, anchor, c.entries, kT);
    EXPECT_FLOAT_EQ(list.height(), c.height) << c.entries;
    EXPECT_FLOAT_EQ(list.min.y, anchor.max.y + 0.2F * kT) << "opens below";
    EXPECT_EQ(list.min.x, anchor.min.x);
    EXPECT_EQ(list.max.x, anchor.max.x);
  }
}

TEST(MenuDropdownList, OpensAboveWhenTheRoomBelowIsShortAndStopsBelowTheScreenTop) {
  // 20 entries want 288 points; below this anchor there are 480 - 460 - 16 = 4 points.
  const Rect low{{0.0F, 430.0F}, {200.0F, 460.0F}};
  const Rect above = menu_dropdown_list_rect(kScreen, low, 20, kT);
  EXPECT_FLOAT_EQ(above.max.y, low.min.y - 0.2F * kT);
  EXPECT_FLOAT_EQ(above.min.y, low.min.y - 0.2F * kT - 18.0F * kT);
  // Near the top as well: the list starts at the screen top + t and ends above the anchor.
  const Rect middle{{0.0F, 150.0F}, {200.0F, 450.0F}};
  const Rect clipped = menu_dropdown_list_rect(kScreen, middle, 20, kT);
  EXPECT_FLOAT_EQ(clipped.min.y, kT);
  EXPECT_LE(clipped.max.y, middle.min.y);
}

TEST(MenuDropdownList, AListOpeningBelowIsLimitedToTheRoomThere) {
  // Below this anchor there are 480 - 250 - 16 = 214 points: at least 10 t, so the list opens
  // below, but its 18 t would run off the screen; it is cut to the room and scrolls.
  const Rect anchor{{0.0F, 220.0F}, {200.0F, 250.0F}};
  const Rect list = menu_dropdown_list_rect(kScreen, anchor, 20, kT);
  EXPECT_FLOAT_EQ(list.min.y, anchor.max.y + 0.2F * kT);
  EXPECT_LE(list.max.y, kScreen.max.y);
  EXPECT_FLOAT_EQ(list.height(), 214.0F);
}

// A page with an anchor field and, while `open`, its list.
struct DropdownPage {
  MenuUiState state;
  std::vector<MenuDropdownItem> entries;
  MenuScrollRecord scroll;
  std::string unavailable;
  bool open = true;
  Rect anchor{{100.0F, 40.0F}, {300.0F, 72.0F}};
  std::optional<MenuListResult> result;
  std::unique_ptr<UiHarness> harness;
  const WidgetId parent = widget_id_from_key("bank-choice");

  explicit DropdownPage(std::vector<MenuDropdownItem> items) : entries(std::move(items)) {
    harness = std::make_unique<UiHarness>([this](Ui& ui) {
      zk::menu::begin_menu_input_frame(state, ui.context());
      MenuFrame frame{ui, state.focus, state.motion, state.cues, state.notice, kT};
      (void)menu_dropdown_field(frame, parent, anchor, "Speech bank", "English", true);
      result.reset();
      if (open) {
        result = menu_dropdown_list(frame, parent, anchor, entries, scroll, unavailable);
        if (result->code != MenuListCode::Open) open = false;
      }
    });
    set_text_layout(harness->context(), std::make_shared<zk::ui_testkit::FixedAdvanceTextLayout>());
    (void)harness->frame();
  }
  [[nodiscard]] WidgetId entry(std::size_t i) const { return widget_id_with_key_index(parent, "entry", i); }
};

std::vector<MenuDropdownItem> numbered(std::size_t n) {
  std::vector<MenuDropdownItem> items;
  for (std::size_t i = 0; i < n; ++i) items.push_back({"Bank " + std::to_string(i), true, false});
  return items;
}

TEST(MenuDropdownList, OpeningFocusesTheCurrentEntryAndCentresIt) {
  std::vector<MenuDropdownItem> items = numbered(20);
  items[15].current = true;
  DropdownPage page(items);
  EXPECT_EQ(page.state.focus.focused, std::optional<WidgetId>(page.entry(15)));
  const float inner = menu_dropdown_list_rect(kScreen, page.anchor, 20, kT).height() - 0.6F * kT;
  EXPECT_FLOAT_EQ(page.scroll.content_height, 40.0F * kT);
  EXPECT_FLOAT_EQ(page.scroll.offset, 15.0F * 2.0F * kT - (inner - 2.0F * kT) * 0.5F);
  EXPECT_EQ(page.result->code, MenuListCode::Open);
  const AccessNode* node = page.harness->node(page.entry(15));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, Role::RadioButton);
}

TEST(MenuDropdownList, TheWheelAndTheThumbScrollALongList) {
  DropdownPage page(numbered(20));
  EXPECT_FLOAT_EQ(page.scroll.offset, 0.0F);
  const Rect list = menu_dropdown_list_rect(kScreen, page.anchor, 20, kT);
  page.harness->move_to(list.center());
  page.harness->wheel({0.0F, -40.0F});
  (void)page.harness->frame();
  EXPECT_FLOAT_EQ(page.scroll.offset, 40.0F);
  // The thumb sits at the list's right edge; dragging it down scrolls further, never past the end.
  const float offset = page.scroll.offset;
  const Vec2 grip{list.max.x - 0.3F * kT - 2.0F, list.min.y + 0.3F * kT + 40.0F};
  page.harness->move_to(grip);
  page.harness->press();
  (void)page.harness->frame();
  page.harness->move_to({grip.x, grip.y + 30.0F});
  (void)page.harness->frame();
  EXPECT_GT(page.scroll.offset, offset);
  page.harness->move_to({grip.x, grip.y + 600.0F});
  (void)page.harness->frame();
  const float inner = list.height() - 0.6F * kT;
  EXPECT_FLOAT_EQ(page.scroll.offset, 40.0F * kT - inner);
  page.harness->release();
  (void)page.harness->frame();
}

TEST(MenuDropdownList, WithoutACurrentEntryTheFirstEnabledOneIsFocused) {
  std::vector<MenuDropdownItem> items = numbered(4);
  items[0].enabled = false;
  items[1].enabled = false;
  DropdownPage page(items);
  EXPECT_EQ(page.state.focus.focused, std::optional<WidgetId>(page.entry(2)));
}

TEST(MenuDropdownList, AnEmptyListStaysOpenUntilDismissed) {
  DropdownPage page({});
  page.harness->frames(3);
  EXPECT_EQ(page.result->code, MenuListCode::Open);
  page.harness->key(Key::Escape);
  (void)page.harness->frame();
  ASSERT_TRUE(page.result.has_value());
  EXPECT_EQ(page.result->code, MenuListCode::Dismissed);
}

TEST(MenuDropdownList, APressInTheAnchorKeepsItOpenAndOneOutsideDismisses) {
  DropdownPage page(numbered(3));
  page.harness->click_at(page.anchor.center());
  (void)page.harness->frame();
  EXPECT_TRUE(page.open);
  page.harness->click_at({600.0F, 450.0F});
  (void)page.harness->frame();
  ASSERT_TRUE(page.result.has_value());
  EXPECT_EQ(page.result->code, MenuListCode::Dismissed);
  EXPECT_FALSE(page.open);
}

TEST(MenuDropdownList, ConfirmActivatesTheFocusedEntry) {
  DropdownPage page(numbered(3));
  page.harness->key(Key::ArrowDown);
  (void)page.harness->frame();
  page.harness->key(Key::Enter);
  (void)page.harness->frame();
  ASSERT_TRUE(page.result.has_value());
  EXPECT_EQ(page.result->code, MenuListCode::Activated);
  EXPECT_EQ(page.result->index, 1U);
}

TEST(MenuDropdownList, ConfirmOnADisabledEntryRaisesTheNoticeOnlyWithAMessage) {
  std::vector<MenuDropdownItem> items = numbered(2);
  items[0].enabled = false;
  items[1].enabled = false;
  DropdownPage page(items);
  page.harness->key(Key::Enter);
  (void)page.harness->frame();
  EXPECT_TRUE(page.state.notice.title.empty());
  EXPECT_EQ(page.result->code, MenuListCode::Open);
  page.unavailable = "Import a bank first.";
  page.harness->key(Key::Enter);
  (void)page.harness->frame();
  EXPECT_EQ(page.state.notice.title, "Not now");
  EXPECT_EQ(page.state.notice.message, "Import a bank first.");
}

TEST(MenuDropdownField, DescribesItselfAsAComboBoxWithLabelAndValue) {
  DropdownPage page(numbered(1));
  page.open = false;
  (void)page.harness->frame();
  const AccessNode* node = page.harness->node(page.parent);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->role, Role::ComboBox);
  EXPECT_EQ(node->label, std::optional<std::string>("Speech bank: English"));
}

std::vector<std::string> painted_texts(const FrameOutput& output) {
  std::vector<std::string> out;
  for (const ClippedShape& clipped : output.shapes)
    if (const auto* text = std::get_if<TextShape>(&clipped.shape.value))
      out.push_back(text->galley->job->text);
  return out;
}

TEST(MenuStatusText, ABusyStatusWithoutTextSaysWorking) {
  struct Case {
    std::string text;
    bool busy;
    std::string shown;
  };
  const Case cases[] = {
      {"", true, "Working\u2026"}, {"Importing", true, "Importing"}, {"Done", false, "Done"}};
  for (const Case& c : cases) {
    UiHarness harness([&](Ui& ui) {
      paint_menu_status_text(ui.painter(), 20.0F, Rect{{10, 10}, {200, 60}}, c.text, c.busy);
    });
    const std::vector<std::string> texts = painted_texts(harness.frame());
    ASSERT_EQ(texts.size(), 1U) << c.text;
    EXPECT_EQ(texts[0], c.shown);
    EXPECT_EQ(harness.output().shapes.back().clip, (Rect{{10, 10}, {200, 60}}));
  }
}

TEST(MenuChoiceRow, ActivatingAnUnselectedRowQueuesTheChoiceCue) {
  MenuUiState state;
  bool selected = false;
  const WidgetId id = widget_id_from_key("row");
  std::optional<zk::menu::MenuItemResponse> response;
  UiHarness harness([&](Ui& ui) {
    zk::menu::begin_menu_input_frame(state, ui.context());
    MenuFrame frame{ui, state.focus, state.motion, state.cues, state.notice, kT};
    response = menu_choice_row(frame, id, Rect{{10, 10}, {200, 42}}, "Forest", true, selected);
  });
  (void)harness.frame();
  harness.click_at({50.0F, 20.0F});
  (void)harness.frame();
  EXPECT_TRUE(response->activated);
  EXPECT_EQ(state.cues.back(), 5);
  const std::vector<std::string> texts = painted_texts(harness.output());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Forest \u25CF"), texts.end());
  state.cues.clear();
  selected = true;
  harness.click_at({50.0F, 20.0F});
  (void)harness.frame();
  EXPECT_TRUE(state.cues.empty() || state.cues.back() != 5);
}

}  // namespace
