// The drop-down and its rows through headless frames and the accessibility tree: opening on a
// click or an accessibility action, the list's placement below or above the anchor, the current row
// taking the focus, keyboard navigation with Arrow keys, Home and End, choosing by Enter, closing by
// Escape or a press outside, the value rows writing back only real changes, rows outside popups,
// and the rows' id list rebuilt every frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_layer.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;
using zk::ui_testkit::UiHarness;

enum class Level : std::uint8_t { Easy, Normal, Hard, Expert };

const std::vector<std::string> kNames = {"Easy", "Normal", "Hard", "Expert"};

// A page with one drop-down of four levels, optionally below some space and in a disabled region,
// and a second drop-down of its own beside it.
struct DropPage {
  explicit DropPage(Vec2 screen = {640, 480}) : harness([this](Ui& ui) { draw(ui); }, screen) {}

  Level level = Level::Easy;
  std::string colour = "Red";
  float above = 0.0F;
  float indent = 0.0F;
  std::optional<float> width{};
  bool disabled = false;
  bool second = false;
  bool changed_seen = false;
  int row_changes = 0;
  std::vector<std::string> names = kNames;
  ChoicePopupResponse last{};
  UiHarness harness;

  void draw(Ui& ui) {
    UiBuilder builder;
    builder.disabled = disabled;
    builder.max_rect = Rect{{indent, above}, {indent + 2000.0F, 480.0F}};
    Ui region = ui_new_child(ui, builder);
    const auto index = static_cast<std::size_t>(level);
    ChoicePopup popup;
    popup.id_key = widget_id_from_key("difficulty");
    // A ready galley of the harness's fixed-advance layout: 17.5 points high, so the anchor is
    // 25.5 high and every placement below is exact.
    popup.anchor_text.galley = context_text_layout(ui.context())
                                   ->layout_no_wrap(index < names.size() ? names[index] : "None", FontId{},
                                                    Color32::rgba(255, 255, 255, 255));
    popup.width = width;
    last = choice_popup(region, std::move(popup), [&](Ui& list) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (popup_value_row(list, level, static_cast<Level>(i), names[i]).changed) ++row_changes;
      }
    });
    changed_seen = changed_seen || last.anchor.changed;
    if (second) {
      UiBuilder beside;
      beside.max_rect = Rect{{300, 0}, {640, 480}};
      Ui other_region = ui_new_child(ui, beside);
      ChoicePopup other;
      other.id_key = widget_id_from_key("colour");
      other.anchor_text = widget_text_from_string(colour);
      (void)choice_popup(other_region, std::move(other), [&](Ui& list) {
        for (const char* name : {"Red", "Blue"})
          (void)popup_choice_row(list, colour, name, std::string_view(name));
      });
    }
  }

  WidgetId anchor() const { return last.anchor.id; }
  bool is_open() const { return open_popup_id(harness.context()) == anchor(); }
  const AccessNode* combo() const { return harness.node(anchor()); }
  std::optional<WidgetId> row(std::string_view name) const {
    return harness.find_node_id(Role::ListBoxOption, name);
  }
  std::optional<WidgetId> focus() const { return focused_widget(harness.context()); }
  void open() {
    (void)harness.frame();
    harness.click_at(last.anchor.interact_rect.center());
    (void)harness.frame();
    ASSERT_TRUE(is_open());
  }
  // The list's frame: the one rectangle in the popups' fill.
  std::optional<Rect> list_rect() const {
    for (const ClippedShape& shape : harness.output().shapes) {
      const auto* rect = std::get_if<RectShape>(&shape.shape.value);
      if (rect != nullptr && rect->fill == Color32::rgba(30, 30, 30, 255)) return rect->rect;
    }
    return std::nullopt;
  }
};

TEST(ChoicePopup, ClosedItShowsTheAnchorOnly) {
  DropPage page;
  (void)page.harness.frame();
  EXPECT_FALSE(page.last.shown);
  const AccessNode* combo = page.combo();
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->role, Role::ComboBox);
  EXPECT_EQ(combo->value, "Easy");
  EXPECT_FALSE(combo->label.has_value());
  EXPECT_EQ(combo->expanded, false);
  EXPECT_FALSE(page.row("Easy"));
  // The style's combo box width; one line of text at least the interactive height.
  EXPECT_EQ(page.last.anchor.rect.width(), 200.0F);
  EXPECT_GE(page.last.anchor.rect.height(), 18.0F);
  // The region's id salted with the key: the page's region is the root's first child.
  const WidgetId region = widget_id_with_index(widget_id_from_key("root"), 0);
  EXPECT_EQ(page.anchor(), widget_id_with_index(region, widget_id_from_key("difficulty").value));
  const Ui probe = ui_new(page.harness.context(), region, UiBuilder{});
  EXPECT_EQ(page.anchor(), choice_popup_anchor_id(probe, widget_id_from_key("difficulty")));
}

TEST(ChoicePopup, OpeningShowsTheRowsAndFocusesTheCurrentOne) {
  DropPage page;
  page.level = Level::Hard;
  page.open();
  EXPECT_TRUE(page.last.shown);
  EXPECT_EQ(page.combo()->expanded, true);
  const AccessNode* hard = page.harness.find_node(Role::ListBoxOption, "Hard");
  const AccessNode* easy = page.harness.find_node(Role::ListBoxOption, "Easy");
  ASSERT_NE(hard, nullptr);
  ASSERT_NE(easy, nullptr);
  EXPECT_EQ(hard->toggled, true);
  EXPECT_EQ(easy->toggled, false);
  EXPECT_EQ(page.focus(), page.row("Hard"));
  // The rows enrolled in the order they were drawn.
  WidgetMemoryGuard guard(page.harness.context());
  const std::optional<std::vector<WidgetId>> ids =
      widget_state_get_id_list(guard.memory(), popup_rows_key(page.anchor()));
  ASSERT_TRUE(ids);
  ASSERT_EQ(ids->size(), 4U);
  EXPECT_EQ((*ids)[0], page.row("Easy"));
  EXPECT_EQ((*ids)[3], page.row("Expert"));
}

TEST(ChoicePopup, WithoutACurrentRowTheFirstRowTakesTheFocus) {
  DropPage page;
  page.names = {"One", "Two", "Three"};
  page.level = Level::Expert;
  page.open();
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "One")->toggled, false);
  EXPECT_EQ(page.focus(), page.row("One"));
}

TEST(ChoicePopup, ChoosingByKeyboardWritesTheValueAndClosesTheList) {
  DropPage page;
  (void)page.harness.frame();
  // Open through the accessibility tree, as a screen reader does.
  ASSERT_TRUE(page.harness.act_on_node(Role::ComboBox, "Easy", kActionClick));
  ASSERT_TRUE(page.is_open());
  EXPECT_EQ(page.focus(), page.row("Easy"));
  page.harness.key(Key::ArrowDown);
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.row("Normal"));
  EXPECT_EQ(page.level, Level::Easy);
  page.harness.key(Key::Enter);
  (void)page.harness.frame();
  EXPECT_EQ(page.level, Level::Normal);
  EXPECT_EQ(page.row_changes, 1);
  EXPECT_TRUE(page.changed_seen);
  EXPECT_FALSE(page.is_open());
  EXPECT_EQ(page.combo()->value, "Normal");
  EXPECT_EQ(page.combo()->expanded, false);
  EXPECT_FALSE(page.row("Normal"));
  EXPECT_EQ(page.focus(), page.anchor());
}

TEST(ChoicePopup, KeysMoveOneRowAndStopAtTheEnds) {
  DropPage page;
  page.open();
  struct Step {
    std::vector<Key> keys;
    std::string focused;
  };
  const std::vector<Step> steps = {
      {{Key::ArrowUp}, "Easy"},
      {{Key::End}, "Expert"},
      {{Key::ArrowDown}, "Expert"},
      {{Key::Home}, "Easy"},
      {{Key::ArrowDown, Key::End}, "Normal"},
      {{Key::ArrowUp}, "Easy"},
  };
  for (const Step& step : steps) {
    for (const Key key : step.keys) page.harness.key(key);
    (void)page.harness.frame();
    EXPECT_EQ(page.focus(), page.row(step.focused)) << step.focused;
  }
  EXPECT_TRUE(page.is_open());
  EXPECT_EQ(page.level, Level::Easy);
}

TEST(ChoicePopup, FocusOutsideTheListCountsAsTheFirstRow) {
  DropPage page;
  page.open();
  request_focus(page.harness.context(), widget_id_from_key("elsewhere"));
  page.harness.key(Key::ArrowDown);
  (void)page.harness.frame();
  EXPECT_EQ(page.focus(), page.row("Normal"));
}

TEST(ChoicePopup, EscapeClosesAndRaisesChangedWithoutAChange) {
  DropPage page;
  page.open();
  page.changed_seen = false;
  page.harness.key(Key::Escape);
  (void)page.harness.frame();
  EXPECT_FALSE(page.is_open());
  EXPECT_TRUE(page.changed_seen);
  EXPECT_EQ(page.level, Level::Easy);
  EXPECT_EQ(page.row_changes, 0);
}

TEST(ChoicePopup, PressesInsideKeepTheListAndPressesOutsideCloseIt) {
  DropPage page;
  page.open();
  const Rect list = *page.list_rect();
  // A press inside the list (on its margin) and one on the anchor, without release, keep it open.
  page.harness.move_to({list.min.x + 1, list.max.y - 1});
  page.harness.press();
  (void)page.harness.frame();
  page.harness.release();
  (void)page.harness.frame();
  EXPECT_TRUE(page.is_open());
  page.harness.move_to(page.last.anchor.rect.center());
  page.harness.press();
  (void)page.harness.frame();
  EXPECT_TRUE(page.is_open());
  page.harness.move_to({600, 470});
  page.harness.release();
  (void)page.harness.frame();
  EXPECT_TRUE(page.is_open());
  page.harness.press();
  (void)page.harness.frame();
  EXPECT_FALSE(page.is_open());
  page.harness.release();
  (void)page.harness.frame();
  EXPECT_EQ(page.level, Level::Easy);
}

TEST(ChoicePopup, ClickingTheAnchorAgainClosesTheList) {
  DropPage page;
  page.open();
  page.harness.click_at(page.last.anchor.rect.center());
  (void)page.harness.frame();
  EXPECT_FALSE(page.is_open());
  EXPECT_EQ(page.level, Level::Easy);
  // And the next click opens it again.
  page.harness.click_at(page.last.anchor.rect.center());
  (void)page.harness.frame();
  EXPECT_TRUE(page.is_open());
}

TEST(ChoicePopup, APressOnAnotherDropDownClosesTheOpenList) {
  DropPage page;
  page.second = true;
  page.open();
  const std::optional<WidgetId> colour = page.harness.find_node_id(Role::ComboBox, "Red");
  ASSERT_TRUE(colour);
  const auto* other = page.harness.node(*colour);
  const Vec2 centre{static_cast<float>((*other->bounds)[0] + (*other->bounds)[2]) / 2.0F,
                    static_cast<float>((*other->bounds)[1] + (*other->bounds)[3]) / 2.0F};
  page.harness.click_at(centre);
  (void)page.harness.frame();
  EXPECT_FALSE(page.is_open());
  EXPECT_NE(open_popup_id(page.harness.context()), *colour);
}

TEST(ChoicePopup, ADisabledDropDownDoesNotOpen) {
  DropPage page;
  page.disabled = true;
  (void)page.harness.frame();
  EXPECT_TRUE(page.combo()->disabled);
  EXPECT_TRUE(page.harness.click_node(Role::ComboBox, "Easy"));
  (void)page.harness.frame();
  EXPECT_FALSE(open_popup_id(page.harness.context()));
}

TEST(ChoicePopup, ALongChoiceKeepsTheAnchorOneLineHigh) {
  DropPage page;
  (void)page.harness.frame();
  const float one_line = page.last.anchor.rect.height();
  page.names[0] = std::string(200, 'W');
  (void)page.harness.frame();
  EXPECT_EQ(page.last.anchor.rect.height(), one_line);
  EXPECT_EQ(page.last.anchor.rect.width(), 200.0F);
  // The text is clipped to the anchor less its padding.
  for (const ClippedShape& shape : page.harness.output().shapes) {
    if (std::holds_alternative<TextShape>(shape.shape.value)) {
      EXPECT_LE(shape.clip.max.x, page.last.anchor.rect.max.x - 6.0F);
    }
  }
}

// The list's placement for a given room below the anchor: the screen is made just as high as the
// anchor plus that room.
struct PlacementCase {
  float below;
  float height;
  bool above;
};

TEST(ChoicePopup, TheListGoesBelowOrAboveTheAnchor) {
  float anchor_height = 0.0F;
  {
    DropPage probe;
    (void)probe.harness.frame();
    anchor_height = probe.last.anchor.rect.height();
  }
  for (const PlacementCase c : {PlacementCase{90, 86, false}, PlacementCase{400, 280, false},
                                PlacementCase{80, 80, false}, PlacementCase{79, 80, true}}) {
    const float top = 150.0F;
    DropPage page({640, top + anchor_height + c.below});
    page.above = top;
    page.open();
    const std::optional<Rect> list = page.list_rect();
    ASSERT_TRUE(list) << c.below;
    EXPECT_FLOAT_EQ(list->height(), c.height) << c.below;
    const Rect& anchor = page.last.anchor.rect;
    EXPECT_FLOAT_EQ(list->min.y, c.above ? anchor.min.y - c.height : anchor.max.y) << c.below;
    EXPECT_EQ(list->width(), anchor.width());
  }
  // Above an anchor near the screen's top the list stops at the top.
  DropPage page({640, 30.0F + anchor_height + 50.0F});
  page.above = 30.0F;
  page.open();
  EXPECT_EQ(page.list_rect()->min.y, 0.0F);
  EXPECT_EQ(page.list_rect()->height(), 80.0F);
}

TEST(ChoicePopup, TheListStaysOnTheScreenSideways) {
  DropPage right;
  right.indent = 540.0F;
  right.open();
  EXPECT_EQ(right.last.anchor.rect.min.x, 540.0F);
  EXPECT_EQ(right.list_rect()->max.x, 640.0F);
  EXPECT_EQ(right.list_rect()->min.x, 440.0F);

  DropPage wide;
  wide.indent = -100.0F;
  wide.width = 800.0F;
  wide.open();
  EXPECT_EQ(wide.last.anchor.rect.width(), 800.0F);
  EXPECT_EQ(wide.list_rect()->min.x, 0.0F);
}

TEST(ChoicePopup, AListWithoutRowsOpensAndCloses) {
  DropPage page;
  page.names = {};
  page.open();
  EXPECT_TRUE(page.last.shown);
  page.harness.key(Key::ArrowDown);
  (void)page.harness.frame();
  EXPECT_TRUE(page.is_open());
  page.harness.key(Key::Escape);
  (void)page.harness.frame();
  EXPECT_FALSE(page.is_open());
}

TEST(PopupRows, ARowOutsideAPopupIsAnOrdinarySelectableButton) {
  bool clicked = false;
  UiHarness harness(
      [&](Ui& ui) { clicked = clicked || popup_row(ui, true, std::string_view("Plain")).clicked; });
  (void)harness.frame();
  const AccessNode* node = harness.find_node(Role::Button, "Plain");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->toggled, true);
  open_popup(harness.context(), widget_id_from_key("some-popup"));
  ASSERT_TRUE(harness.click_node(Role::Button, "Plain"));
  EXPECT_TRUE(clicked);
  EXPECT_EQ(open_popup_id(harness.context()), widget_id_from_key("some-popup"));
  WidgetMemoryGuard guard(harness.context());
  EXPECT_FALSE(widget_state_get_id_list(guard.memory(), popup_rows_key(widget_id_from_key("some-popup"))));
}

TEST(PopupRows, ChoosingTheCurrentRowClosesAndChangesNothing) {
  DropPage page;
  page.level = Level::Normal;
  page.open();
  page.changed_seen = false;
  ASSERT_TRUE(page.harness.click_node(Role::ListBoxOption, "Normal"));
  EXPECT_FALSE(page.is_open());
  EXPECT_EQ(page.level, Level::Normal);
  EXPECT_EQ(page.row_changes, 0);
  // The anchor still reports that its list closed.
  EXPECT_TRUE(page.changed_seen);
}

TEST(PopupRows, ChoiceRowsCompareTextsByteForByte) {
  std::string current = "Blue";
  std::vector<Response> rows;
  UiHarness harness([&](Ui& ui) {
    rows.clear();
    rows.push_back(popup_choice_row(ui, current, "Blue", std::string_view("Blue")));
    rows.push_back(popup_choice_row(ui, current, "Blue ", std::string_view("Blue with a blank")));
  });
  (void)harness.frame();
  EXPECT_EQ(harness.find_node(Role::Button, "Blue")->toggled, true);
  EXPECT_EQ(harness.find_node(Role::Button, "Blue with a blank")->toggled, false);
  bool changed = false;
  harness.set_page([&](Ui& ui) {
    (void)popup_choice_row(ui, current, "Blue", std::string_view("Blue"));
    changed =
        changed || popup_choice_row(ui, current, "Blue ", std::string_view("Blue with a blank")).changed;
  });
  ASSERT_TRUE(harness.click_node(Role::Button, "Blue with a blank"));
  EXPECT_EQ(current, "Blue ");
  EXPECT_TRUE(changed);
}

TEST(PopupRows, OfTwoCurrentRowsBothAreSelectedAndTheFirstTakesTheFocus) {
  DropPage page;
  std::uint8_t value = 0;
  std::vector<WidgetId> drawn;
  page.harness.set_page([&](Ui& ui) {
    ChoicePopup popup;
    popup.id_key = widget_id_from_key("twice");
    popup.anchor_text = widget_text_from_str("Easy");
    page.last = choice_popup(ui, std::move(popup), [&](Ui& list) {
      drawn.clear();
      drawn.push_back(popup_value_row(list, value, 0, "First").id);
      drawn.push_back(popup_value_row(list, value, 1, "Other").id);
      drawn.push_back(popup_value_row(list, value, 0, "Second").id);
    });
  });
  (void)page.harness.frame();
  ASSERT_TRUE(page.harness.click_node(Role::ComboBox, "Easy"));
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "First")->toggled, true);
  EXPECT_EQ(page.harness.find_node(Role::ListBoxOption, "Second")->toggled, true);
  EXPECT_EQ(page.focus(), drawn[0]);
}

// Thirty rows in a list of at most 280 points: the lower rows lie below the viewport.
TEST(PopupRows, AFocusedValueRowKeepsItselfVisible) {
  std::uint8_t value = 0;
  std::vector<Response> drawn;
  ChoicePopupResponse last;
  UiHarness harness([&](Ui& ui) {
    ChoicePopup popup;
    popup.id_key = widget_id_from_key("long");
    popup.anchor_text = widget_text_from_str("Pick");
    last = choice_popup(ui, std::move(popup), [&](Ui& list) {
      drawn.clear();
      for (std::uint8_t i = 0; i < 30; ++i) {
        drawn.push_back(popup_value_row(list, value, i, "Row " + std::to_string(i)));
      }
    });
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Pick"));
  const WidgetId scroll = scroll_area_ids(widget_id_with_index(popup_content_id(last.anchor.id), 0)).area;
  const auto request = [&] {
    WidgetMemoryGuard guard(harness.context());
    return scroll_request_get(guard.memory(), scroll);
  };
  const auto offset = [&] {
    WidgetMemoryGuard guard(harness.context());
    return scroll_state_get(guard.memory(),
                            scroll_area_ids(widget_id_with_index(popup_content_id(last.anchor.id), 0)).state)
        ->offset.y;
  };
  // Row 0 is current and visible: its request moves nothing.
  (void)harness.frame();
  EXPECT_EQ(offset(), 0.0F);
  // Row 1 gains the focus wholly visible: a request, but no movement.
  harness.key(Key::ArrowDown);
  (void)harness.frame();
  (void)harness.frame();
  EXPECT_EQ(offset(), 0.0F);
  // Kept while fully visible: no new request.
  const std::optional<ScrollRequest> before = request();
  (void)harness.frame();
  EXPECT_EQ(request()->frame, before->frame);
  // End jumps to the last row, hidden below: it is centred (as far as the content allows).
  harness.key(Key::End);
  (void)harness.frame();
  (void)harness.frame();
  EXPECT_GT(offset(), 0.0F);
  const Response& bottom = drawn.back();
  EXPECT_NEAR(bottom.interact_rect.height(), bottom.rect.height(), 0.01);
}

}  // namespace

namespace {

TEST(ChoicePopup, ALongListScrollsInsideItsFrame) {
  std::uint8_t value = 0;
  ChoicePopupResponse last;
  UiHarness harness([&](Ui& ui) {
    ChoicePopup popup;
    popup.id_key = widget_id_from_key("long");
    popup.anchor_text = widget_text_from_str("Pick");
    last = choice_popup(ui, std::move(popup), [&](Ui& list) {
      for (std::uint8_t i = 0; i < 30; ++i) (void)popup_value_row(list, value, i, "Row " + std::to_string(i));
    });
  });
  (void)harness.frame();
  ASSERT_TRUE(harness.click_node(Role::ComboBox, "Pick"));
  const ScrollAreaIds ids = scroll_area_ids(widget_id_with_index(popup_content_id(last.anchor.id), 0));
  // The bar lies on the popup layer, at the right edge of the list less its margin: the list is
  // the anchor's width, 280 high, and its region is 3 inside it.
  const std::optional<Response> bar = lookup_widget_rect(harness.context(), ids.vertical_bar);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->layer, popup_layer(last.anchor.id));
  EXPECT_EQ(bar->rect.max.x, last.anchor.rect.max.x - 3.0F);
  EXPECT_EQ(bar->rect.height(), 280.0F - 6.0F);
  EXPECT_FALSE(lookup_widget_rect(harness.context(), ids.horizontal_bar));
  harness.move_to({20, last.anchor.rect.max.y + 100});
  harness.wheel({0, -1}, WheelUnit::Line);
  (void)harness.frame();
  WidgetMemoryGuard guard(harness.context());
  EXPECT_EQ(scroll_state_get(guard.memory(), ids.state)->offset.y, 24.0F);
}

}  // namespace

namespace {

// A region whose style overrides the text colour (as the classic look does) lays the anchor's text
// out in that colour, not in the plain text colour, so that it reads on the face it is drawn on.
TEST(ChoicePopup, TheAnchorTextTakesTheOverriddenTextColour) {
  const Color32 black = Color32::rgba(0, 0, 0, 255);
  UiHarness harness([&](Ui& ui) {
    ui_style_mut(ui).override_text_color = black;
    ChoicePopup popup{widget_id_from_key("difficulty"), widget_text_from_str("Easy")};
    (void)choice_popup(ui, std::move(popup), [](Ui&) {});
  });
  const FrameOutput& output = harness.frame();
  std::optional<Color32> colour;
  for (const ClippedShape& clipped : output.shapes)
    if (const auto* text = std::get_if<TextShape>(&clipped.shape.value))
      if (text->galley->job && text->galley->job->text == "Easy" && !text->galley->job->sections.empty())
        colour = text->galley->job->sections.front().format.color;
  EXPECT_EQ(colour, std::optional<Color32>(black));
}

// A drop-down inside a modal window of the popup order, with a button of that window drawn after
// the drop-down where its list opens: the open list is painted over the button and its rows take
// the pointer there.
struct WindowDropPage {
  WindowDropPage() : harness([this](Ui& ui) { draw(ui); }, Vec2{640, 480}) {}

  static constexpr Color32 kButtonFill = Color32::rgba(200, 10, 10, 255);
  static constexpr Rect kButtonRect{{0, 30}, {400, 300}};
  Level level = Level::Easy;
  int button_clicks = 0;
  ChoicePopupResponse last{};
  UiHarness harness;

  void draw(Ui& ui) {
    const UiContext& context = ui.context();
    const LayerId window{widget_id_from_key("window"), 2};
    set_modal_layer(context, window);
    UiBuilder builder;
    builder.layer = window;
    builder.max_rect = Rect{{0, 0}, {640, 480}};
    Ui region = ui_new_child(ui, builder);
    ChoicePopup popup;
    popup.id_key = widget_id_from_key("difficulty");
    popup.anchor_text = widget_text_from_string(kNames[static_cast<std::size_t>(level)]);
    last = choice_popup(region, std::move(popup), [&](Ui& list) {
      for (std::size_t i = 0; i < kNames.size(); ++i)
        (void)popup_value_row(list, level, static_cast<Level>(i), kNames[i]);
    });
    (void)painter_rect_filled(region.painter(), kButtonRect, kButtonFill);
    if (ui_interact(region, kButtonRect, widget_id_from_key("window-button"), kSenseClickFocusable).clicked)
      ++button_clicks;
    set_layer_rect(context, window, builder.max_rect.value());
  }
  [[nodiscard]] std::optional<std::size_t> shape_index(
      const std::function<bool(const RectShape&)>& wanted) const {
    const std::vector<ClippedShape>& shapes = harness.output().shapes;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      const auto* rect = std::get_if<RectShape>(&shapes[i].shape.value);
      if (rect != nullptr && wanted(*rect)) return i;
    }
    return std::nullopt;
  }
};

TEST(ChoicePopup, AListOpenedFromAWindowIsDrawnAndClickedAboveTheWindowsControls) {
  WindowDropPage page;
  (void)page.harness.frame();
  page.harness.click_at(page.last.anchor.interact_rect.center());
  (void)page.harness.frame();
  ASSERT_EQ(open_popup_id(page.harness.context()), page.last.anchor.id);
  EXPECT_EQ(popup_layer(page.last.anchor.id, LayerId{widget_id_from_key("window"), 2}).order, 3);

  // The list's frame comes after the button in the paint order, so it covers it.
  const std::optional<std::size_t> button =
      page.shape_index([](const RectShape& rect) { return rect.fill == WindowDropPage::kButtonFill; });
  const std::optional<std::size_t> list =
      page.shape_index([](const RectShape& rect) { return rect.fill == Color32::rgba(30, 30, 30, 255); });
  ASSERT_TRUE(button && list);
  EXPECT_GT(*list, *button);

  // A click on a row over the button chooses the row; the button sees nothing.
  const std::optional<WidgetId> hard = page.harness.find_node_id(Role::ListBoxOption, "Hard");
  ASSERT_TRUE(hard.has_value());
  const std::array<double, 4> bounds = page.harness.node(*hard)->bounds.value();
  const Vec2 centre{static_cast<float>((bounds[0] + bounds[2]) / 2.0),
                    static_cast<float>((bounds[1] + bounds[3]) / 2.0)};
  ASSERT_TRUE(WindowDropPage::kButtonRect.contains(centre));
  page.harness.click_at(centre);
  (void)page.harness.frame();
  EXPECT_EQ(page.level, Level::Hard);
  EXPECT_EQ(page.button_clicks, 0);
  EXPECT_FALSE(is_popup_open(page.harness.context()));

  // With the list closed the window's button takes the click again.
  page.harness.click_at(centre);
  (void)page.harness.frame();
  EXPECT_EQ(page.button_clicks, 1);
}

}  // namespace
