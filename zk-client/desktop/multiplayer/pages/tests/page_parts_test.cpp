// The shared multiplayer page parts driven headless: the text field's label, limit and disabled
// form, the chat panel's well and colours, the hint area's half-second tooltip, the hint gate, and
// the press detection's single and double presses.
#include "zk/multiplayer_pages/page_parts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/hints/hint_footer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_pages {
namespace {

using ui::Role;
using ui_testkit::UiHarness;

constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
// The tests recognise the tooltip by this fill alone, so it has to match the colour that the hint
// area paints.
constexpr ui::Color32 kTooltipFill = ui::Color32::rgba(255, 255, 225, 255);

// Counts rectangles whose fill is exactly this colour, which is how the tests tell whether a well
// or a tooltip was painted.
int rects_filled(const ui::FrameOutput& output, ui::Color32 fill) {
  int count = 0;
  for (const ui::ClippedShape& clipped : output.shapes)
    if (const auto* rect = std::get_if<ui::RectShape>(&clipped.shape.value);
        rect != nullptr && rect->fill == fill)
      ++count;
  return count;
}

// The colours of the painted texts in paint order, with an override colour taking precedence over
// the fallback.
std::vector<ui::Color32> text_colours(const ui::FrameOutput& output) {
  std::vector<ui::Color32> colours;
  for (const ui::ClippedShape& clipped : output.shapes)
    if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value))
      colours.push_back(text->override_color.value_or(text->fallback_color));
  return colours;
}

// The field edits `text` through the reference captured by the closure, so the string itself shows
// what was accepted. The limit of 5 is already reached at the start.
TEST(MultiplayerTextField, LabelsItsNodeAndKeepsToItsLimit) {
  std::string text = "27215";
  UiHarness harness([&](ui::Ui& ui) {
    (void)multiplayer_text_field(ui, ui::Rect{{10.0F, 10.0F}, {110.0F, 30.0F}}, "multiplayer-port", "Port",
                                 text, true, 5);
  });
  (void)harness.frame();
  ASSERT_NE(harness.find_node(Role::TextInput, "Port"), nullptr);
  ASSERT_TRUE(harness.click_node(Role::TextInput, "Port"));
  // Puts the caret behind the last digit, so that the Backspace further down removes the 5.
  harness.key(ui::Key::End);
  harness.push(ui::InputEvent::text_event("9"));
  (void)harness.frame();
  EXPECT_EQ(text, "27215");  // a sixth character is refused
  // Both events go into one frame and are applied in order: 27215 becomes 2721, and then the 9
  // fits the limit again and gives 27219.
  harness.key(ui::Key::Backspace);
  harness.push(ui::InputEvent::text_event("9"));
  (void)harness.frame();
  EXPECT_EQ(text, "27219");
}

TEST(MultiplayerTextField, ADisabledFieldShowsItsTextAndCannotBeEdited) {
  // 22 characters against a limit of 200, so it cannot be the limit that refuses the input.
  std::string text = "enet://127.0.0.1:27215";
  UiHarness harness([&](ui::Ui& ui) {
    (void)multiplayer_text_field(ui, ui::Rect{{10.0F, 10.0F}, {300.0F, 30.0F}}, "multiplayer-address",
                                 "Host address (enet://IP:PORT or noray://SERVER/ID)", text, false, 200);
  });
  (void)harness.frame();
  const ui::AccessNode* node =
      harness.find_node(Role::TextInput, "Host address (enet://IP:PORT or noray://SERVER/ID)");
  ASSERT_NE(node, nullptr);
  // A disabled field still reports its text as the value of its accessibility node.
  EXPECT_EQ(node->value, std::optional<std::string>(text));
  (void)harness.click_node(Role::TextInput, "Host address (enet://IP:PORT or noray://SERVER/ID)");
  harness.push(ui::InputEvent::text_event("x"));
  harness.key(ui::Key::Backspace);
  (void)harness.frame();
  EXPECT_EQ(text, "enet://127.0.0.1:27215");
}

TEST(MultiplayerTextField, KeepsThePagesTextColour) {
  std::string text = "Ann";
  const ui::Color32 page_colour = ui::Color32::rgba(200, 10, 10, 255);
  UiHarness harness([&](ui::Ui& ui) {
    // Set before the field is drawn in the same pass, as a page with its own text colour would do;
    // the field must not put another colour in its place.
    ui::ui_style_mut(ui).override_text_color = page_colour;
    (void)multiplayer_text_field(ui, ui::Rect{{10.0F, 10.0F}, {200.0F, 30.0F}}, "multiplayer-name",
                                 "Player name", text, true, 16);
  });
  (void)harness.frame();
  const std::vector<ui::Color32> colours = text_colours(harness.output());
  ASSERT_FALSE(colours.empty());
  // back() is the text painted last in the frame.
  EXPECT_EQ(colours.back(), page_colour);
}

TEST(MultiplayerChatPanel, ColoursEachKindAndShowsAnEmptyWhiteWellWithoutABar) {
  // Several kinds share a colour, such as 2 with 7 and 4 with 9. The number 200 stands for any
  // unknown kind, which falls back to the black of kind 0.
  const std::vector<std::pair<std::uint8_t, ui::Color32>> kinds = {
      {0, ui::Color32::rgba(0, 0, 0, 255)},     {1, ui::Color32::rgba(0, 128, 0, 255)},
      {2, ui::Color32::rgba(144, 112, 0, 255)}, {3, ui::Color32::rgba(0, 0, 192, 255)},
      {4, ui::Color32::rgba(96, 96, 96, 255)},  {5, ui::Color32::rgba(58, 26, 8, 255)},
      {6, ui::Color32::rgba(31, 122, 42, 255)}, {7, ui::Color32::rgba(144, 112, 0, 255)},
      {8, ui::Color32::rgba(31, 79, 176, 255)}, {9, ui::Color32::rgba(96, 96, 96, 255)},
      {200, ui::Color32::rgba(0, 0, 0, 255)}};
  for (const auto& [kind, colour] : kinds) EXPECT_EQ(chat_line_colour(kind), colour) << int{kind};

  std::vector<ChatLogLine> lines;
  UiHarness harness([&](ui::Ui& ui) {
    multiplayer_chat_panel(ui, ui::Rect{{20.0F, 20.0F}, {220.0F, 120.0F}}, lines);
  });
  (void)harness.frame();
  // The only white rectangle is the well itself, and it is painted even when there are no lines.
  EXPECT_EQ(rects_filled(harness.output(), kWhite), 1);
  EXPECT_TRUE(text_colours(harness.output()).empty());

  // The closure holds `lines` by reference, so the next frame draws the new log without a new
  // harness.
  lines = {{"Ann: hello", 0}, {"Ann whispers: psst", 3}};
  (void)harness.frame();
  const std::vector<ui::Color32> colours = text_colours(harness.output());
  // One painted text for each line, so the two colours can be matched to their lines by position.
  ASSERT_EQ(colours.size(), 2U);
  EXPECT_EQ(colours[0], ui::Color32::rgba(0, 0, 0, 255));
  EXPECT_EQ(colours[1], ui::Color32::rgba(0, 0, 192, 255));
}

TEST(MultiplayerChatPanel, ALongLogScrollsInsideItsWell) {
  std::vector<std::string> texts;
  for (int i = 0; i < 60; ++i) texts.push_back("line " + std::to_string(i));
  std::vector<ChatLogLine> lines;
  for (const std::string& text : texts) lines.push_back({text, 0});
  UiHarness harness([&](ui::Ui& ui) {
    multiplayer_chat_panel(ui, ui::Rect{{20.0F, 20.0F}, {220.0F, 120.0F}}, lines);
  });
  (void)harness.frame();
  // Counts the labels that overlap the well's height from 20 to 120, even in part: a label from
  // 115 to 130 counts, one from 120 down does not.
  const auto labels_inside = [&] {
    int inside = 0;
    for (const auto& [id, node] : harness.tree().nodes)
      if (node.role == Role::Label && node.bounds && (*node.bounds)[1] < 120.0 && (*node.bounds)[3] > 20.0)
        ++inside;
    return inside;
  };
  const int before = labels_inside();
  // Sixty lines do not fit into 100 points, so some must lie outside before any scrolling.
  EXPECT_LT(before, 60);
  // The wheel goes to what lies under the pointer, so the pointer has to be over the well first.
  harness.move_to({100.0F, 70.0F});
  // Far more than the log is long, so the scroll must stop at its end. Two frames follow so that
  // the bounds read below are those after scrolling.
  harness.wheel({0.0F, -2000.0F});
  (void)harness.frame();
  (void)harness.frame();
  ASSERT_NE(harness.find_node(Role::Label, "line 59"), nullptr);
  const auto& bounds = harness.find_node(Role::Label, "line 59")->bounds;
  ASSERT_TRUE(bounds.has_value());
  // The last line's lower edge is within the well, so the end of the log can be read in full.
  EXPECT_LE((*bounds)[3], 120.0);
}

// A page with just a hint area from (100, 100) to (200, 150). The closure captures `this`, so the
// page must not be moved, and the harness comes last, after the members it reads.
struct HintPage {
  HintsAllowed allowed{};
  bool store = false;
  UiHarness harness{[this](ui::Ui& ui) {
    if (store) store_hints_allowed(ui.context(), allowed);
    multiplayer_hint_area(ui, ui::Rect{{100.0F, 100.0F}, {200.0F, 150.0F}}, "players",
                          "  Players in this room  ");
  }};
};

TEST(MultiplayerHintArea, ShowsItsTooltipHalfASecondAfterThePointerEnteredWithoutFurtherInput) {
  HintPage page;
  page.harness.move_to({150.0F, 120.0F});
  (void)page.harness.frame();
  EXPECT_EQ(rects_filled(page.harness.output(), kTooltipFill), 0);
  // The area asks for the frame in which the half second is over.
  const auto& viewports = page.harness.output().viewport_outputs;
  ASSERT_FALSE(viewports.empty());
  // The delay is given as seconds and nanoseconds, here at most 0.5 s. Without this request
  // nothing would wake an idle page to show the tooltip while the pointer rests.
  EXPECT_LE(viewports.begin()->second.repaint_delay, (ui::RepaintDelay{0, 500'000'000}));
  // Only about half the wait is over, so there must be no tooltip yet.
  page.harness.advance_time(0.25);
  (void)page.harness.frame();
  EXPECT_EQ(rects_filled(page.harness.output(), kTooltipFill), 0);
  // Together with the first quarter this completes the half second, and the pointer has not moved
  // since it entered.
  page.harness.advance_time(0.25);
  (void)page.harness.frame();
  ASSERT_EQ(rects_filled(page.harness.output(), kTooltipFill), 1);
  for (const ui::ClippedShape& clipped : page.harness.output().shapes) {
    const auto* rect = std::get_if<ui::RectShape>(&clipped.shape.value);
    if (rect == nullptr || rect->fill != kTooltipFill) continue;
    EXPECT_EQ(rect->rect.min, (ui::Vec2{150.0F, 140.0F}));  // the pointer + (0, 20)
  }
}

TEST(MultiplayerHintArea, LeavingForOneFrameStartsTheWaitAgain) {
  HintPage page;
  page.harness.move_to({150.0F, 120.0F});
  (void)page.harness.frame();
  page.harness.advance_time(0.4);
  // The frame after this move is the one in which the area sees the pointer outside and drops the
  // 0.4 s gathered so far.
  page.harness.move_to({10.0F, 10.0F});
  (void)page.harness.frame();
  page.harness.move_to({150.0F, 120.0F});
  // 0.4 and 0.2 s would exceed the half second if the first stay still counted; no tooltip shows
  // that it does not.
  page.harness.advance_time(0.2);
  (void)page.harness.frame();
  EXPECT_EQ(rects_filled(page.harness.output(), kTooltipFill), 0);
  // A full half second after the return, which is enough without the earlier stay.
  page.harness.advance_time(0.5);
  (void)page.harness.frame();
  EXPECT_EQ(rects_filled(page.harness.output(), kTooltipFill), 1);
}

// A page with one control that offers a hint. An empty `allowed` stores nothing in the context, so
// the gate has to work without a setting.
struct GatePage {
  std::optional<HintsAllowed> allowed;
  std::optional<std::string> help;
  UiHarness harness{[this](ui::Ui& ui) {
    if (allowed) store_hints_allowed(ui.context(), *allowed);
    // The control can take focus as well as clicks, since the hint may be offered for either hover
    // or focus.
    const ui::Response control = ui::ui_interact(ui, ui::Rect{{50.0F, 50.0F}, {150.0F, 80.0F}},
                                                 ui::widget_id_from_key("control"), ui::kSenseClickFocusable);
    offer_multiplayer_hint(ui, control, "Host a game on the Internet.");
    // Read after the offer in the same pass, so `help` holds what this pass offered or is empty
    // when the gate held it back.
    help = hints::current_context_help(ui);
  }};
};

TEST(MultiplayerHintGate, OffersHelpOnHoverAndFocusAsTheScreenAllows) {
  struct Case {
    std::optional<HintsAllowed> allowed;
    bool hovered;
    bool shown;
  };
  // The first flag of HintsAllowed governs hover and the second governs focus: {false, true}
  // silences the hovered control but not the focused one. With nothing stored, both are allowed.
  const std::vector<Case> cases = {
      {std::nullopt, true, true},
      {std::nullopt, false, true},
      {HintsAllowed{false, true}, true, false},
      {HintsAllowed{false, true}, false, true},
      {HintsAllowed{true, false}, true, true},
      {HintsAllowed{true, false}, false, false},
  };
  for (const Case& c : cases) {
    // A new page for each case, so no focus, hover or stored setting carries over from the one
    // before.
    GatePage page;
    page.allowed = c.allowed;
    if (c.hovered) {
      page.harness.move_to({100.0F, 60.0F});
    } else {
      // For the focus cases the pointer is parked outside the control, so hover cannot be what
      // brings the help. A frame then registers the control before focus is requested for it.
      page.harness.move_to({300.0F, 300.0F});
      (void)page.harness.frame();
      ui::request_focus(page.harness.context(), ui::widget_id_from_key("control"));
    }
    (void)page.harness.frame();
    (void)page.harness.frame();
    EXPECT_EQ(page.help.has_value(), c.shown) << c.hovered << " " << c.allowed.has_value();
    if (c.shown && page.help) {
      EXPECT_EQ(*page.help, "Host a game on the Internet.");
    }
  }
}

// A page with one row, 13 points high, whose press report is recorded on each pass. The closure
// captures `this`, so the page has to stay in place.
struct PressPage {
  PressMode mode = PressMode::DoublePress;
  bool enabled = true;
  std::vector<std::optional<std::uint8_t>> reports;
  UiHarness harness{[this](ui::Ui& ui) {
    // Disables the row alone; enabling is restored right after it, before the press is evaluated.
    ui.set_enabled(enabled);
    const ui::Response row = ui::ui_interact(ui, ui::Rect{{50.0F, 50.0F}, {250.0F, 63.0F}},
                                             ui::widget_id_from_key("row"), ui::kSenseClickFocusable);
    ui.set_enabled(true);
    reports.push_back(multiplayer_tree_press(ui.context(), row, mode));
  }};
  // The report of the frame in which the primary button goes down at `pos`.
  std::optional<std::uint8_t> press_at(ui::Vec2 pos) {
    harness.move_to(pos);
    harness.press();
    // Dropped just before the frame, so that the front entry is the first report of the press
    // frame.
    reports.clear();
    (void)harness.frame();
    const std::optional<std::uint8_t> report = reports.empty() ? std::nullopt : reports.front();
    // The button is released in a second frame, so the next call starts with a fresh press. What
    // that frame reports is not returned.
    harness.release();
    (void)harness.frame();
    return report;
  }
};

TEST(MultiplayerTreePress, TellsADoublePressByTimeAndDistance) {
  struct Case {
    double seconds;
    float distance;
    std::uint8_t second;
  };
  // Both limits are inclusive: 0.5 s and 4 points still make a double press, 0.51 s or 4.1 points
  // do not. For 0.5 the clock is advanced by about 0.4667 s and the two frames add the rest; the
  // 1e-9 taken off keeps a rounding error from going past the limit.
  const std::vector<Case> cases = {
      {0.1, 0.0F, kDoublePressSound},
      {0.5, 4.0F, kDoublePressSound},
      {0.51, 0.0F, kPressSound},
      {0.2, 4.1F, kPressSound},
  };
  for (const Case& c : cases) {
    // A new page for each case, since a press left over from the last one could pair with the
    // first press here.
    PressPage page;
    EXPECT_EQ(page.press_at({100.0F, 55.0F}), std::optional<std::uint8_t>(kPressSound));
    // Each press takes two frames of 1/60 s: the presses lie `seconds` apart, at most by a rounding.
    page.harness.advance_time(c.seconds - 2.0 / 60.0 - 1e-9);
    EXPECT_EQ(page.press_at({100.0F + c.distance, 55.0F}), std::optional<std::uint8_t>(c.second))
        << c.seconds << " s, " << c.distance << " points";
  }
}

TEST(MultiplayerTreePress, AThirdPressAfterADoublePressIsASinglePress) {
  PressPage page;
  EXPECT_EQ(page.press_at({100.0F, 55.0F}), std::optional<std::uint8_t>(kPressSound));
  EXPECT_EQ(page.press_at({100.0F, 55.0F}), std::optional<std::uint8_t>(kDoublePressSound));
  // The third press is as near in time and place to the second as the second was to the first. It
  // counts as single because the double press used up the pair.
  EXPECT_EQ(page.press_at({100.0F, 55.0F}), std::optional<std::uint8_t>(kPressSound));
}

TEST(MultiplayerTreePress, ReportsByModeAndNeverForADisabledControl) {
  PressPage single;
  single.mode = PressMode::Press;
  EXPECT_EQ(single.press_at({100.0F, 55.0F}), std::optional<std::uint8_t>(kPressSound));
  // Two quick presses at one point would be a double press in the other mode; in this one each is
  // reported as a plain press.
  EXPECT_EQ(single.press_at({100.0F, 55.0F}), std::optional<std::uint8_t>(kPressSound));

  PressPage never;
  never.mode = PressMode::None;
  EXPECT_EQ(never.press_at({100.0F, 55.0F}), std::nullopt);

  PressPage disabled;
  disabled.enabled = false;
  EXPECT_EQ(disabled.press_at({100.0F, 55.0F}), std::nullopt);

  PressPage outside;
  // The row spans (50, 50) to (250, 63), so this press misses it and nothing is reported.
  EXPECT_EQ(outside.press_at({400.0F, 300.0F}), std::nullopt);
}

TEST(MultiplayerTreePress, AKeyboardActivationIsAPressAndNeverADoublePress) {
  PressPage page;
  (void)page.harness.frame();
  // The row has been drawn once by now, so its id is known when focus is requested.
  ui::request_focus(page.harness.context(), ui::widget_id_from_key("row"));
  (void)page.harness.frame();
  // The two activations come in consecutive frames, well within the time limit for a double press,
  // and still each must report a single one.
  for (int i = 0; i < 2; ++i) {
    page.harness.key(ui::Key::Space);
    page.reports.clear();
    (void)page.harness.frame();
    ASSERT_FALSE(page.reports.empty());
    EXPECT_EQ(page.reports.front(), std::optional<std::uint8_t>(kPressSound));
  }
}

}  // namespace
}  // namespace zk::multiplayer_pages
