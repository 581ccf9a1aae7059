// The classic buttons, static texts, edit fields, rows and image buttons on pages run through the
// test host: press states and faces, captions, keys and ids, focus claims, activation, and what
// each control tells the accessibility tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/box_text_layout.h"
#include "support/shapes.h"
#include "support/test_root_frame.h"
#include "zk/dialog_geometry/press_state.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::frontend_controls {
namespace {

using testing::PassInfo;
using testing::TestRootFrame;

// Draws each classic control on a small page of its own and compares what it paints, returns and
// reports with exact values. The pattern is common to the tests: a closure calls the control and
// keeps its response in a captured variable, the test queues input or requests focus, and the next
// frame shows the effect in shapes, responses and nodes. Most buttons share this rectangle of 80
// by 24 points, with its centre at (60, 32), on which the expected positions rest. Where text
// positions matter, the page installs BoxTextLayout, whose fixed character size makes them
// predictable.
const ui::Rect kButtonRect{{20, 20}, {100, 44}};

// The pointer is over the button and pressed, and the focus is claimed as well, so each state has
// a cause that the disabled button must ignore.
TEST(PushButton, ADisabledButtonHasNoStatesButANode) {
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    seen = original_push_button(ui, kButtonRect, "off", "Start", false, true);
  });
  host.harness().move_to({50, 30});
  host.frame();
  host.harness().press();
  const ui::FrameOutput& out = host.frame();
  EXPECT_EQ(dialog_geometry::dialog_press_state(seen), 0U);
  EXPECT_EQ(ui::focused_widget(host.context()), std::nullopt) << "claim_focus is ignored";
  EXPECT_TRUE(testing::lines_in(out, kDarkShadow).size() == 2U) << "the raised face: outer bottom and right";
  std::vector<ui::Color32> caption;
  for (const auto& t : testing::shapes_of<ui::TextShape>(out)) caption.push_back(t.fallback_color);
  // A disabled caption is painted twice, the white relief first and the grey text over it.
  EXPECT_EQ(caption, (std::vector<ui::Color32>{kWhite, kShadow}));
  const ui::AccessNode* node = host.harness().find_node(ui::Role::Button, "Start");
  ASSERT_NE(node, nullptr);
  EXPECT_TRUE(node->disabled);
  EXPECT_EQ(node->description, "Start");
}

TEST(PushButton, HoldingSpaceOnTheFocusedButtonSinksItAndShiftsTheCaption) {
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::set_text_layout(ui.context(), std::make_shared<testing::BoxTextLayout>());
    (void)original_push_button(ui, kButtonRect, "start", "Start", true, false);
  });
  host.frame();
  // The button's id is its key combined with "button", so the focus has to be requested for that
  // derived id; the plain key would name another widget.
  ui::request_focus(host.context(), ui::widget_id_with_key(ui::widget_id_from_key("start"), "button"));
  const auto caption_at = [](const ui::FrameOutput& out) {
    const auto texts = testing::shapes_of<ui::TextShape>(out);
    // Without a caption this gives (0, 0), which fails the comparison with the raised position
    // instead of reading an empty list.
    return texts.empty() ? ui::Vec2{} : texts.front().pos;
  };
  const ui::Vec2 raised = caption_at(host.frame());
  // "Start" is 25 points wide and 12 high, so centred on (60, 32) it begins at (60 - 12.5, 32 - 6)
  // = (47.5, 26). The sunken caption moves one point right and down from there.
  EXPECT_EQ(raised, (ui::Vec2{47.5F, 26.0F}));
  // Only the press is sent, so Space is still down when the frame is drawn; the release follows as
  // an event of its own.
  host.harness().push(ui::InputEvent::key_event(ui::Key::Space, true));
  const ui::FrameOutput& held = host.frame();
  EXPECT_EQ(caption_at(held), (ui::Vec2{48.5F, 27.0F}));
  // The same left edge is looked for in both states: dark while pressed, white once raised. Its
  // coordinates lie half a point inside the rectangle, in the middle of the outermost row of
  // points.
  EXPECT_TRUE(testing::has_line(held, {20.5F, 43.5F}, {20.5F, 20.5F}, kDarkShadow))
      << "the pressed outer ring";
  host.harness().push(ui::InputEvent::key_event(ui::Key::Space, false));
  const ui::FrameOutput& released = host.frame();
  EXPECT_EQ(caption_at(released), raised);
  EXPECT_TRUE(testing::has_line(released, {20.5F, 43.5F}, {20.5F, 20.5F}, kWhite)) << "raised again";
}

TEST(ToggleButton, TheCheckedFaceAndTheToggledNode) {
  bool checked = true;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    (void)original_toggle_button(ui, kButtonRect, "sound", "Sound", checked);
  });
  const ui::FrameOutput& out = host.frame();
  // The checked face is the one part of this button painted as a mesh, so counting meshes tells
  // the two faces apart.
  EXPECT_EQ(testing::shapes_of<ui::MeshShape>(out).size(), 1U) << "the checked face";
  const ui::AccessNode* node = host.harness().find_node(ui::Role::Button, "Sound");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->toggled, true);
  checked = false;
  host.frame();
  EXPECT_TRUE(testing::shapes_of<ui::MeshShape>(host.harness().output()).empty());
  EXPECT_EQ(host.harness().find_node(ui::Role::Button, "Sound")->toggled, false);
}

// A key given twice yields one id, while the number 1 under the key "num" yields a different id
// for each form in which it is passed: byte, 16-bit, index or text. Callers therefore cannot
// switch between these functions without changing the widget's identity.
TEST(ButtonKeys, EqualKeysShareAnIdAndNumbersTellThemApart) {
  std::vector<ui::WidgetId> ids;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    // The ids are gathered afresh on each draw, so the indexes below hold however often the page
    // runs.
    ids.clear();
    ButtonOptions options;
    options.rect = kButtonRect;
    ids.push_back(original_button(ui, kButtonRect, "same", options).id);
    ids.push_back(original_button(ui, kButtonRect, "same", options).id);
    ids.push_back(original_button_byte(ui, kButtonRect, "num", 1, options).id);
    ids.push_back(original_button_u16(ui, kButtonRect, "num", 1, options).id);
    ids.push_back(original_push_button_indexed(ui, kButtonRect, "num", 1, "", true, false).id);
    ids.push_back(original_button_pair(ui, kButtonRect, "num", "1", options).id);
  });
  host.frame();
  EXPECT_EQ(ids[0], ids[1]);
  // Starts at 1 because ids[0] equals ids[1] by design; the remaining five must differ in every
  // pairing.
  for (std::size_t a = 1; a < ids.size(); ++a) {
    for (std::size_t b = a + 1; b < ids.size(); ++b) EXPECT_NE(ids[a], ids[b]) << a << " " << b;
  }
}

TEST(ClaimFocus, AnEnabledButtonTakesTheFocusOnce) {
  bool claim = true;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    (void)original_push_button(ui, kButtonRect, "claims", "Play", true, claim);
    // The claim is made in a single draw, so the focus found afterwards is held without being
    // claimed again.
    claim = false;
  });
  host.frame();
  EXPECT_EQ(ui::focused_widget(host.context()),
            ui::widget_id_with_key(ui::widget_id_from_key("claims"), "button"));
}

TEST(ClaimFocus, AButtonInAScrollAreaIsScrolledToTheCentre) {
  bool claim = false;
  ui::Vec2 offset{};
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    offset = ui_testkit::test_scroll_area(ui, "scroll", {200.0F, 100.0F}, [&](ui::Ui& content) {
      const ui::Vec2 origin = content.max_rect().min;
      // The button lies 500 points down the content, far outside the 100-point viewport. Its
      // centre is at 512, and 512 - 50 gives the expected offset of 462, which content 1000 points
      // high can reach.
      const ui::Rect rect{{origin.x, origin.y + 500.0F}, {origin.x + 80.0F, origin.y + 524.0F}};
      seen = original_push_button(content, rect, "deep", "Deep", true, claim);
      (void)ui::ui_allocate_space(content, 200.0F, 1000.0F);
    });
    claim = false;
  });
  host.frames(2);
  // Being out of view does not scroll the area by itself; the claim does.
  EXPECT_EQ(offset.y, 0.0F);
  claim = true;
  host.frames(3);
  EXPECT_EQ(ui::focused_widget(host.context()), seen.id);
  EXPECT_FLOAT_EQ(offset.y, 462.0F) << "the button's centre at the viewport's centre";
}

TEST(PushButton, ALongCaptionIsClippedAtTheButton) {
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    (void)original_push_button(ui, kButtonRect, "long", "A caption far longer than its button", true, false);
  });
  const ui::FrameOutput& out = host.frame();
  // Without this flag the test would pass when no text was painted, since the loop would then
  // check nothing.
  bool found = false;
  for (const ui::ClippedShape& shape : out.shapes) {
    if (std::holds_alternative<ui::TextShape>(shape.shape.value)) {
      found = true;
      EXPECT_EQ(shape.clip, kButtonRect);
    }
  }
  EXPECT_TRUE(found);
}

// A tall button shows a caption wider than itself on as many centred lines as its width needs;
// the accessible label stays the whole caption. A button too low for two lines keeps one.
TEST(PushButton, ALongCaptionWrapsOntoLinesInATallButton) {
  // 70 points wide and 88 high. The whole caption has 16 characters, 80 points, and so does not
  // fit on one line; two lines of 12 points start 12 above the centre, at y = 52 and 64.
  const ui::Rect tall{{20, 20}, {90, 108}};
  for (const bool enabled : {true, false}) {
    TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
      ui::set_text_layout(ui.context(), std::make_shared<testing::BoxTextLayout>());
      (void)original_push_button(ui, tall, "go", "Start next round", enabled, false);
    });
    host.frame();
    std::vector<ui::Vec2> at;
    for (const auto& t : testing::shapes_of<ui::TextShape>(host.frame())) at.push_back(t.pos);
    // 5 points a character: "Start next" is 50 wide, "round" 25, each line 12 high, centred on (55, 64).
    const std::vector<ui::Vec2> lines{{30.0F, 52.0F}, {42.5F, 64.0F}};
    if (enabled) {
      EXPECT_EQ(at, lines);
    } else {
      // The disabled look paints each line twice: the white relief one point down and right first.
      EXPECT_EQ(at, (std::vector<ui::Vec2>{{31.0F, 53.0F}, lines[0], {43.5F, 65.0F}, lines[1]}));
    }
    EXPECT_NE(host.harness().find_node(ui::Role::Button, "Start next round"), nullptr);
  }
  // The ordinary button is 24 points high, exactly two lines with nothing left for its edges, so
  // the caption stays on one line.
  TestRootFrame low([&](ui::Ui& ui, const PassInfo&) {
    ui::set_text_layout(ui.context(), std::make_shared<testing::BoxTextLayout>());
    (void)original_push_button(ui, kButtonRect, "go", "Start next round", true, false);
  });
  low.frame();
  EXPECT_EQ(testing::shapes_of<ui::TextShape>(low.frame()).size(), 1U);
}

// A press activates at once, and the release that completes the click must not activate a second
// time. The keyboard has no such early moment and activates through its click.
TEST(Activation, OnPointerPressAndOnKeyboardClickButNotOnRelease) {
  bool activated = false;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    const ui::Response r = original_push_button(ui, kButtonRect, "go", "Go", true, false);
    activated = is_activated(ui, r);
  });
  host.harness().move_to({50, 30});
  host.frame();
  EXPECT_FALSE(activated);
  host.harness().press();
  host.frame();
  EXPECT_TRUE(activated) << "the frame the button goes down";
  host.harness().release();
  host.frame();
  EXPECT_FALSE(activated) << "the frame the click completes";
  // No focus is requested here: the pointer press above already gave it to the button.
  host.harness().key(ui::Key::Enter);
  host.frame();
  EXPECT_TRUE(activated) << "Enter on the focused button";
}

TEST(Rows, ClassicRowsAreThirteenPointsAndDisabledTextIsGrey) {
  std::vector<ui::Response> rows;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::UiBuilder builder;
    builder.max_rect = ui::Rect{{0, 0}, {200, 300}};
    ui::Ui list = ui::ui_new_child(ui, builder);
    // The last two arguments are selected and enabled. The braces evaluate the calls from left to
    // right, so the rows are laid out and returned in this order.
    rows = {classic_selectable_row(list, "One", false, false),
            classic_selectable_row(list, "Two", true, false),
            classic_selectable_row(list, "Three", false, true)};
  });
  const ui::FrameOutput& out = host.frame();
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].rect.height(), 13.0F);
  EXPECT_EQ(rows[0].rect.width(), 200.0F);
  std::vector<ui::Color32> colours;
  for (const auto& t : testing::shapes_of<ui::TextShape>(out)) colours.push_back(t.fallback_color);
  EXPECT_EQ(colours, (std::vector<ui::Color32>{kDisabledRowText, kWhite, kTextBlack}))
      << "a selected row keeps the selected colour even when disabled";
  // Of the three rows only "Two" is selected, so exactly one selection fill is expected.
  EXPECT_EQ(testing::filled_rects(out, kNormalSelectionFill).size(), 1U);
  const ui::AccessNode* two = host.harness().node(rows[1].id);
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(two->role, ui::Role::ListBoxOption);
  EXPECT_EQ(two->selected, true);
  EXPECT_EQ(two->description, "Two") << "described while disabled";
}

TEST(Rows, HighContrastSelectionAndAZeroWidthRegion) {
  std::optional<ui::Response> row;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::UiBuilder builder;
    // The right edge lies left of the left edge, a width of -10, which the row must turn into 0
    // rather than pass on.
    builder.max_rect = ui::Rect{{50, 0}, {40, 300}};
    ui::Ui narrow = ui::ui_new_child(ui, builder);
    row = classic_selectable_row(narrow, "Row", true, true);
  });
  presentation::ComfortChoice comfort;
  comfort.high_contrast = 1;
  // The contrast choice is set on the host before the first frame, and the row picks it up from
  // there; the page passes nothing about it.
  host.set_comfort(comfort);
  const ui::FrameOutput& out = host.frame();
  EXPECT_EQ(row->rect.width(), 0.0F);
  EXPECT_NE(host.harness().node(row->id), nullptr) << "still registered";
  EXPECT_EQ(testing::filled_rects(out, kContrastSelectionFill).size(), 1U);
}

TEST(ImageButton, TheBitmapByPressState) {
  using dialog_geometry::kPressEnabled;
  using dialog_geometry::kPressFocused;
  using dialog_geometry::kPressHovered;
  using dialog_geometry::kPressPressed;
  // Three bitmap ids travel in one 64-bit value: the first for an enabled button at rest, the
  // second for one that is hovered, pressed or focused, the third for a disabled one. State 0
  // lacks the enabled bit and so selects 236.
  const std::uint64_t ids = image_button_bitmaps(235, 237, 236);
  EXPECT_EQ(image_button_bitmap(ids, 0), 236);
  EXPECT_EQ(image_button_bitmap(ids, kPressEnabled), 235);
  EXPECT_EQ(image_button_bitmap(ids, kPressEnabled | kPressHovered), 237);
  EXPECT_EQ(image_button_bitmap(ids, kPressEnabled | kPressPressed), 237);
  EXPECT_EQ(image_button_bitmap(ids, kPressEnabled | kPressFocused), 237);
  // With the first and third ids equal, a disabled button looks the same as an enabled one at
  // rest.
  const std::uint64_t back = image_button_bitmaps(451, 452, 451);
  EXPECT_EQ(image_button_bitmap(back, 0), image_button_bitmap(back, kPressEnabled));
}

TEST(ImageButton, AMissingBitmapStillMakesAWorkingButton) {
  bool enabled = true;
  ui::Response seen;
  // The bitmap store is left empty, so no picture is found for any of the ids.
  dialog_geometry::FrontendBitmaps bitmaps;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    seen = original_image_button(ui, bitmaps, kButtonRect, kButtonRect, image_button_bitmaps(451, 452, 451),
                                 "Back", enabled, false);
  });
  host.harness().move_to({50, 30});
  host.frame();
  EXPECT_TRUE(seen.hovered);
  // No picture is painted, yet hovering, the node, clicking and focus must all work, since they
  // depend on the rectangle and not on the bitmap.
  EXPECT_TRUE(testing::shapes_of<ui::MeshShape>(host.harness().output()).empty());
  const ui::AccessNode* node = host.harness().find_node(ui::Role::Button, "Back");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description, "Back");
  EXPECT_TRUE(host.harness().click_node(ui::Role::Button, "Back"));
  EXPECT_EQ(ui::focused_widget(host.context()), seen.id);
  enabled = false;
  host.frame();
  EXPECT_TRUE(host.harness().find_node(ui::Role::Button, "Back")->disabled);
}

TEST(StaticText, RunsOnPastANarrowRectangleButIsHoveredOnlyOverIt) {
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    seen = original_text_owned(ui, {{10, 10}, {30, 24}}, "A long line of text");
  });
  // x = 100 is far to the right of the rectangle, which ends at 30. The response keeps the given
  // rectangle instead of growing to the text, so this point does not count as hovering.
  host.harness().move_to({100, 15});
  host.frame();
  EXPECT_FALSE(seen.hovered);
  EXPECT_EQ(seen.rect, (ui::Rect{{10, 10}, {30, 24}}));
  host.harness().move_to({20, 15});
  host.frame();
  EXPECT_TRUE(seen.hovered);
  const ui::AccessNode* node = host.harness().find_node(ui::Role::Label, "A long line of text");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description, "A long line of text");
}

// A window drawn at the placement of another size (its first frame, or after its content grew)
// asks for the next frame at once; placed by the size it measures, it asks for nothing.
TEST(ClassicModalWindow, AWindowNotYetPlacedByItsMeasuredSizeAsksForTheNextFrameAtOnce) {
  float width = 300.0F;
  ui::Rect frame{};
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    // The modal is built anew in each draw, content is allocated inside it, and finish() closes it
    // and returns the frame's rectangle. `width` is captured by reference, so the test can make
    // the content grow between frames.
    ClassicModal modal(ui.context(), ClassicModalIds(ui::widget_id_from_key("settling-window")), {});
    (void)ui::ui_allocate_space(modal.content(), width, 100.0F);
    frame = modal.finish();
  });
  // A default RepaintDelay is no delay, which is how a request for an immediate frame appears in
  // the output of viewport 0. An absent viewport counts as no request.
  const auto asks_at_once = [](const ui::FrameOutput& output) {
    const auto root = output.viewport_outputs.find(0);
    return root != output.viewport_outputs.end() && root->second.repaint_delay == ui::RepaintDelay{};
  };
  EXPECT_TRUE(asks_at_once(host.frame())) << "the first frame is placed by the default size";
  const ui::Rect first = frame;
  EXPECT_FALSE(asks_at_once(host.frame()));
  EXPECT_NE(frame, first) << "the second frame is placed by the measured size";
  const ui::Rect screen = ui::screen_rect(host.context());
  // One point of tolerance leaves room for a window placed on whole points.
  EXPECT_NEAR((frame.min.x + frame.max.x) / 2.0F, (screen.min.x + screen.max.x) / 2.0F, 1.0F);
  EXPECT_NEAR((frame.min.y + frame.max.y) / 2.0F, (screen.min.y + screen.max.y) / 2.0F, 1.0F);
  // The larger content is measured while the window still stands where the old size put it, so
  // this frame asks for another; the one after it is placed by the new size and asks for nothing.
  width = 500.0F;
  EXPECT_TRUE(asks_at_once(host.frame())) << "the content grew";
  EXPECT_FALSE(asks_at_once(host.frame()));
}

TEST(StaticText, AMessageTextBreaksIntoLinesAtItsRectangleWhereAPlainTextRunsOn) {
  const ui::Rect rect{{10, 10}, {130, 90}};
  // Too long for the 120 points of the rectangle, so the two functions must differ: one breaks the
  // sentence, the other runs past the edge.
  const std::string sentence = "Choose a different name for the saved user scheme.";
  for (const bool wrapped : {false, true}) {
    TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
      if (wrapped) {
        (void)original_wrapped_text_in_font(ui, rect, sentence, ui::FontId{});
      } else {
        (void)original_text_str_in_font(ui, rect, sentence, ui::FontId{});
      }
    });
    const auto texts = testing::shapes_of<ui::TextShape>(host.frame());
    // Even the broken message is a single text shape holding several rows, unlike a wrapped button
    // caption, which is painted as one shape per line.
    ASSERT_EQ(texts.size(), 1U) << wrapped;
    const ui::Galley& galley = *texts.front().galley;
    if (wrapped) {
      EXPECT_GT(galley.rows.size(), 1U);
      // A broken line may end in the space it was broken at.
      EXPECT_LT(galley.rect.width(), rect.width() + 4.0F);
      EXPECT_EQ(texts.front().fallback_color, kTextBlack);
    } else {
      EXPECT_EQ(galley.rows.size(), 1U);
      EXPECT_GT(galley.rect.width(), rect.width());
    }
    // Breaking the text affects the painting alone: the label in the tree remains the whole
    // sentence.
    EXPECT_NE(host.harness().find_node(ui::Role::Label, sentence), nullptr) << wrapped;
  }
}

TEST(StaticText, TheStyleFontStaysInTheBodyStyleAndTheOverrideIsRestored) {
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    // The checks sit inside the page because the style belongs to the Ui being drawn. The text
    // call may change the override while it works, but whatever the caller had set must be back
    // when it returns.
    const std::optional<ui::FontId> before = ui.style().override_font;
    (void)original_text_owned(ui, {{0, 0}, {50, 14}}, "Label");
    EXPECT_EQ(ui.style().override_font, before);
    EXPECT_EQ(ui.style().text_styles.at("body"), style_font(ui));
  });
  host.frame();
}

TEST(StaticText, CentredTextStartsOnAWholePoint) {
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    ui::set_text_layout(ui.context(), std::make_shared<testing::BoxTextLayout>());
    seen = original_centered_text(ui, {{10, 0}, {101, 14}}, "Player", ui::FontId{});
  });
  host.frame();
  // The rectangle's middle is at 55.5, and half of the 30-point text to the left of it is 40.5,
  // taken down to 40 so that the text starts on a whole point.
  EXPECT_EQ(seen.rect.min.x, 40.0F) << "floor of 40.5 for a 30-point text";
  host.set_page([&](ui::Ui& ui, const PassInfo&) {
    seen = original_centered_text(ui, {{10, 0}, {30, 14}}, "Much too wide", ui::FontId{});
  });
  host.frame();
  // Centring a text wider than its 20-point rectangle would start it left of the rectangle; the
  // start is held at the left edge instead.
  EXPECT_EQ(seen.rect.min.x, 10.0F);
}

TEST(EditField, EditsAreAnnouncedAndADisabledFieldTakesNothing) {
  std::string name = "Red";
  bool enabled = true;
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    seen = original_named_edit_field(ui, {{10, 10}, {150, 30}}, "team-name", "Team name", name, 16, enabled);
  });
  host.frame();
  ui::request_focus(host.context(), seen.id);
  host.frame();
  // Gaining the focus is not an edit, so nothing is announced yet.
  EXPECT_TRUE(host.harness().tree().value_changed.empty());
  host.harness().push(ui::InputEvent::text_event("s"));
  host.frame();
  // The typed letter lands at the end of the existing text, so the caret stands there when the
  // field gains the focus.
  EXPECT_EQ(name, "Reds");
  EXPECT_TRUE(seen.changed);
  EXPECT_EQ(host.harness().tree().value_changed, std::vector<ui::WidgetId>{seen.id});
  const ui::AccessNode* node = host.harness().node(seen.id);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->label, "Team name");

  enabled = false;
  // The focus is given up first, so that the click and the typing below test whether a disabled
  // field can win it back.
  ui::surrender_focus(host.context(), seen.id);
  host.frame();
  host.harness().click_at({50, 20});
  host.frame();
  host.harness().push(ui::InputEvent::text_event("x"));
  host.frame();
  EXPECT_EQ(name, "Reds");
  EXPECT_TRUE(host.harness().node(seen.id)->disabled);
}

// Six characters arrive in one event with a limit of 4. The field keeps the first four, "abcd",
// rather than refusing the whole input.
TEST(EditField, TheLabelledFieldKeepsItsLimit) {
  std::string file = "";
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) {
    seen = original_edit_field(ui, "File name", "file-name", file, 4, 120.0F, true);
  });
  host.frame();
  ui::request_focus(host.context(), seen.id);
  host.frame();
  host.harness().push(ui::InputEvent::text_event("abcdef"));
  host.frame();
  EXPECT_EQ(file, "abcd");
  EXPECT_EQ(host.harness().node(seen.id)->label, "File name");
}

TEST(TextButton, ALibraryButtonWithTheClassicCue) {
  bool enabled = true;
  ui::Response seen;
  TestRootFrame host([&](ui::Ui& ui, const PassInfo&) { seen = classic_text_button(ui, "Browse", enabled); });
  host.frame();
  // The id is taken from the response of the first frame, because the caller gives this button a
  // caption but no key.
  ui::request_focus(host.context(), seen.id);
  host.frame();
  EXPECT_FALSE(testing::filled_rects(host.harness().output(), kTextBlack).empty()) << "dotted cue squares";
  enabled = false;
  host.frame();
  EXPECT_FALSE(seen.interactive);
}

}  // namespace
}  // namespace zk::frontend_controls
