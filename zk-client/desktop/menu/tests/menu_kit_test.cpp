// The widget kit's worked examples read back from the paint list and the focus: the button styles
// and the panel, the value controls, the prompts and the notice, the scroll region, the modal's
// opening, and the Enter key of a text field in edit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit_page.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_prompts.h"
#include "zk/menu/menu_scroll.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"

namespace zk::menu {
namespace {

using testing::KitPage;
using testing::kUnit;
using testing::shapes_of;
using ui::Key;
using ui::Rect;
using ui::Vec2;
using ui::WidgetId;

// The callbacks and the assertions both build ids through this helper, so the same key yields the
// same id on both sides and a focus can be compared with id_of("row").
WidgetId id_of(std::string_view key) {
  return ui::widget_id_from_key(key);
}

// Gives one entry per mesh shape, in paint order, and skips the other kinds of shape. The entry is
// the highest vertex alpha of the mesh, because the vertices of an antialiasing fringe fade to
// alpha 0 and the first vertex found might be one of them. A mesh without vertices gives 0.
std::vector<std::uint8_t> mesh_alphas(const std::vector<ui::Shape>& shapes) {
  std::vector<std::uint8_t> alphas;
  for (const ui::Shape& shape : shapes) {
    if (const auto* mesh = std::get_if<ui::MeshShape>(&shape.value)) {
      std::uint8_t top = 0;
      for (const ui::Vertex& v : mesh->mesh->vertices) top = std::max(top, v.color.a());
      alphas.push_back(top);
    }
  }
  return alphas;
}

// The pointers point into the vector passed in, so the caller must keep that vector in a named
// variable for as long as it reads them. Called on a temporary, this would return dangling
// pointers.
std::vector<const ui::TextShape*> texts_of(const std::vector<ui::Shape>& shapes) {
  std::vector<const ui::TextShape*> texts;
  for (const ui::Shape& shape : shapes) {
    if (const auto* text = std::get_if<ui::TextShape>(&shape.value)) texts.push_back(text);
  }
  return texts;
}

// --- Buttons and panels ------------------------------------------------------------------------

TEST(MenuKitButton, ADisabledPrimaryPaintsNoShadowAndItsFaceGlossAndLabelFaded) {
  KitPage page([](MenuFrame& f) {
    (void)menu_button(f, id_of("b"), Rect{{100, 100}, {300, 150}}, "Go", MenuButtonStyle::Primary, false);
  });
  // The callback runs inside the frame call, so what it paints can be read from the shapes
  // returned here.
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());
  // Lip and face only (no soft shadow): both at Q · 255 = 115.
  EXPECT_EQ(mesh_alphas(shapes), (std::vector<std::uint8_t>{115, 115}));
  // The gloss is a rectangle and not a mesh, so mesh_alphas does not include it. The optional
  // keeps "no rectangle painted" apart from a gloss of alpha 0, and if there were several
  // rectangles the last one would count.
  std::optional<std::uint8_t> gloss;
  for (const ui::Shape& shape : shapes) {
    if (const auto* rect = std::get_if<ui::RectShape>(&shape.value)) gloss = rect->fill.a();
  }
  EXPECT_EQ(gloss, std::uint8_t{31});
  const auto texts = texts_of(shapes);
  ASSERT_EQ(texts.size(), 2U);
  // Paint order matters here: the label is taken as the last of the two texts, and it fades to the
  // same 115 as the lip and the face.
  EXPECT_EQ(texts.back()->override_color->a(), 115);
}

TEST(MenuKitButton, AStyleByteOfSevenPaintsLikePrimary) {
  // Styles are compared by how many meshes they paint, not by colour. Style 2 has to give another
  // number than style 0, which shows that the count can tell styles apart and that the match of 7
  // with 0 means something.
  const auto painted = [](std::uint8_t style) {
    KitPage page([style](MenuFrame& f) {
      (void)menu_button(f, id_of("b"), Rect{{100, 100}, {300, 150}}, "Go",
                        static_cast<MenuButtonStyle>(style), true);
    });
    return mesh_alphas(shapes_of(page.frame())).size();
  };
  EXPECT_EQ(painted(7), painted(0));
  EXPECT_NE(painted(2), painted(0));
}

TEST(MenuKitPanel, APanelInsetsItsContentAndATitleMovesItDown) {
  // Both panels are laid out on the same card in the same frame, so the title is the one
  // difference between the two results. It takes 2.6 u off the top of the content and leaves the
  // bottom where it was.
  const Rect card{{50, 60}, {450, 360}};
  Rect plain{};
  Rect titled{};
  KitPage page([&](MenuFrame& f) {
    plain = menu_panel(f, card, std::nullopt, 3);
    titled = menu_panel(f, card, "Rules", 3);
  });
  page.frame();
  EXPECT_FLOAT_EQ(plain.min.x, 50 + 1.4F * kUnit);
  EXPECT_FLOAT_EQ(plain.min.y, 60 + 1.3F * kUnit);
  EXPECT_FLOAT_EQ(plain.max.x, 450 - 1.4F * kUnit);
  EXPECT_FLOAT_EQ(plain.max.y, 360 - 1.3F * kUnit);
  EXPECT_FLOAT_EQ(titled.min.y, plain.min.y + 2.6F * kUnit);
  EXPECT_FLOAT_EQ(titled.max.y, plain.max.y);
}

// --- Value widgets -----------------------------------------------------------------------------

TEST(MenuKitStepper, AClickInTheLeftQuarterStepsBackAndExactlyAQuarterStepsOn) {
  // The widget's result is overwritten in each frame and is nonzero just in the frame of a click,
  // so it must be read before another frame runs.
  std::int32_t step = 0;
  const Rect rect{{100, 100}, {300, 140}};
  KitPage page([&](MenuFrame& f) { step = menu_stepper(f, id_of("s"), rect, "Wind", "Calm"); });
  page.frame();
  struct Case {
    float x;
    std::int32_t step;
  };
  // The rectangle is 200 wide, so its left quarter ends at 100 + 50 = 150. A click at 149 steps
  // back and one at exactly 150 steps on: the boundary belongs to the forward part.
  for (const Case c : {Case{149.0F, -1}, Case{150.0F, 1}, Case{290.0F, 1}, Case{101.0F, -1}}) {
    page.harness().click_at({c.x, 120});
    page.frame();
    EXPECT_EQ(step, c.step) << c.x;
    EXPECT_EQ(page.cues().back(), kCueValueStepped);
    // A frame without new input separates this click from the next case's click.
    page.frame();
  }
}

TEST(MenuKitValueRow, KeysStepTheRowAndAClickOnTheLeftArrowStepsBack) {
  std::int32_t step = 0;
  std::vector<std::int32_t> steps;
  const Rect rect{{100, 100}, {500, 150}};
  KitPage page([&](MenuFrame& f) {
    step = menu_value_row(f, id_of("row"), rect, "Turn time", "45 s", true);
    steps.push_back(step);
  });
  // The row has the focus once two frames have run, which the next assertion checks. The keys
  // below act on the focused row, so without these frames they would have nothing to step.
  page.frames(2);
  ASSERT_EQ(page.state().focus.focused, id_of("row"));
  // Enter steps on like the right arrow, and the letter A steps back like the left arrow.
  for (const auto& [key, wanted] : {std::pair{Key::Enter, 1}, std::pair{Key::ArrowLeft, -1},
                                    std::pair{Key::ArrowRight, 1}, std::pair{Key::A, -1}}) {
    page.harness().key(key);
    page.frame();
    EXPECT_EQ(step, wanted);
  }
  // The content runs to 500 − 0.9 u; the value area keeps 3.1 u, so the left arrow sits 3.2 u + 3.1 u
  // left of the content's end.
  const float left_arrow = 500 - 0.9F * kUnit - 3.2F * kUnit - 3.1F * kUnit;
  // Aims half a unit inside the arrow's left edge, at 500 − 6.7 u, so that rounding at the edge
  // cannot decide the result.
  page.harness().click_at({left_arrow + 0.5F * kUnit, 125});
  page.frame();
  EXPECT_EQ(step, -1);
  // The click lands on the label side of the row, far left of the left arrow. The row's body steps
  // on, so the back step belongs to the arrow alone and not to the row's left part as in the
  // stepper.
  page.harness().click_at({150, 125});
  page.frame();
  EXPECT_EQ(step, 1);
}

// In a row too narrow for its label beside the control, the label shrinks until it ends short of the
// left arrow's circle; a row wide enough keeps the label at 0.95 u.
TEST(MenuKitValueRow, ALabelInANarrowRowShrinksClearOfTheLeftArrow) {
  // The narrow case is given in units because the control's parts are sized in units too: at 14 u
  // the control takes up most of the row whatever the unit is. The wide case is a plain 400
  // points.
  struct Case {
    float width;
    bool shrinks;
  };
  for (const Case c : {Case{400.0F, false}, Case{14.0F * kUnit, true}}) {
    SCOPED_TRACE(c.width);
    const Rect rect{{100, 100}, {100 + c.width, 150}};
    KitPage page([&](MenuFrame& f) {
      (void)menu_value_row(f, id_of("row"), rect, "Tumbets per team", "Mixed", true);
    });
    page.frame();
    const std::vector<ui::Shape> shapes = shapes_of(page.frame());
    const ui::TextShape* label = nullptr;
    for (const ui::TextShape* text : texts_of(shapes))
      if (text->galley->job->text == "Tumbets per team") label = text;
    // The label is looked up by its words, since the value and the arrows may add texts of their
    // own. The assertion stops the test before a null pointer is read.
    ASSERT_NE(label, nullptr);
    // Starts far to the right so that the first circle replaces it. What remains is the leftmost
    // circle edge, centre minus radius, which is the left arrow's because that arrow stands left
    // of the other.
    float left_circle = 1e9F;
    for (const ui::Shape& shape : shapes) {
      if (const auto* circle = std::get_if<ui::CircleShape>(&shape.value))
        left_circle = std::min(left_circle, circle->center.x - circle->radius);
    }
    // The galley's rectangle is relative to the text's position, so the two are added to get the
    // label's right end on the page.
    const float label_end = label->pos.x + label->galley->rect.max.x;
    EXPECT_LT(label_end, left_circle) << "the label ends before the left arrow";
    // The label is laid out in one style, so the font size of its first section stands for the
    // whole text.
    const float size = label->galley->job->sections.front().format.font_id.size;
    if (c.shrinks) {
      EXPECT_LT(size, 0.95F * kUnit);
    } else {
      EXPECT_FLOAT_EQ(size, 0.95F * kUnit);
    }
  }
}

TEST(MenuKitValueRow, ADisabledRowNeitherStepsNorActivatesAndFadesItsArrows) {
  std::int32_t step = 0;
  KitPage page([&](MenuFrame& f) {
    step = menu_value_row(f, id_of("row"), Rect{{100, 100}, {500, 150}}, "Turn time", "45 s", false);
  });
  page.frames(2);
  // The first two of these keys and Enter all step an enabled row, so a result of 0 comes from the
  // disabled state and not from a key without a meaning.
  for (const Key key : {Key::ArrowLeft, Key::ArrowRight, Key::Enter}) {
    page.harness().key(key);
    const std::vector<ui::Shape> shapes = shapes_of(page.frame());
    EXPECT_EQ(step, 0);
    std::vector<std::uint8_t> circles;
    for (const ui::Shape& shape : shapes) {
      if (const auto* circle = std::get_if<ui::CircleShape>(&shape.value))
        circles.push_back(circle->fill.a());
    }
    // Both arrows fade alike, to 64 of 255 or about a quarter. The last text fades to 102 of 255,
    // which is 0.4, so arrows and text do not share one factor and changing one must not change
    // the other.
    EXPECT_EQ(circles, (std::vector<std::uint8_t>{64, 64}));
    const auto texts = texts_of(shapes);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back()->override_color, ui::Color32::rgba(58, 26, 8, 102));
  }
}

TEST(MenuKitToggle, AToggleFlipsInTheFrameOfTheClickWithCueFive) {
  // The toggle flips the caller's flag through a reference while the frame runs. That is why one
  // frame after the click is enough to see the new value.
  bool flag = false;
  bool activated = false;
  KitPage page([&](MenuFrame& f) {
    activated = menu_toggle(f, id_of("t"), Rect{{100, 100}, {500, 150}}, "Music", flag, true);
  });
  page.frame();
  page.harness().click_at({300, 125});
  page.frame();
  EXPECT_TRUE(activated);
  EXPECT_TRUE(flag);
  // The whole list is compared, so a second cue queued in either frame would fail the test as
  // well.
  EXPECT_EQ(page.cues(), (std::vector<std::uint8_t>{kCueToggled}));
}

// The switch publishes its state with its label, the state of the frame's end.
TEST(MenuKitToggle, TheAccessibleNodeReadsOnOrOff) {
  bool flag = false;
  KitPage page([&](MenuFrame& f) {
    (void)menu_toggle(f, id_of("t"), Rect{{100, 100}, {500, 150}}, "Music", flag, true);
  });
  page.frame();
  const ui::AccessNode* node = page.harness().find_node(ui::Role::CheckBox, "Music");
  ASSERT_NE(node, nullptr);
  // Compared as an optional: a node that publishes no toggle state at all holds an empty optional,
  // which is not equal to one that holds false.
  EXPECT_EQ(node->toggled, std::optional<bool>(false));
  page.harness().click_at({300, 125});
  page.frame();
  // Looked up again so that the state is read from the frame of the click and not from the frame
  // before it.
  node = page.harness().find_node(ui::Role::CheckBox, "Music");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->toggled, std::optional<bool>(true));
}

TEST(MenuKitSwitch, ChoosingTheSelectedOptionChangesNothingAndQueuesNothing) {
  // The switch spans x from 100 to 400, so its halves meet at 250. The click at 150 hits the left
  // option, already selected as index 0, and the click at 350 hits the right one.
  std::uint8_t index = 0;
  bool changed = false;
  KitPage page([&](MenuFrame& f) {
    changed = menu_two_way_switch(f, id_of("sw"), Rect{{100, 100}, {400, 150}}, "Wide", "Tall", index);
  });
  page.frame();
  page.harness().click_at({150, 125});
  page.frame();
  EXPECT_FALSE(changed);
  EXPECT_TRUE(page.cues().empty());
  page.harness().click_at({350, 125});
  page.frame();
  EXPECT_TRUE(changed);
  EXPECT_EQ(index, 1);
  // Counting the cue, instead of looking at the last one, also proves that the first click added
  // none.
  EXPECT_EQ(std::ranges::count(page.cues(), kCueToggled), 1);
}

TEST(MenuKitTabStrip, NextTabOnTheLastTabWrapsToTheFirstWithCueThreeAndNextWinsOverPrevious) {
  const std::array<std::string_view, 3> labels{"Audio", "Display", "Controls"};
  std::size_t index = 2;
  bool changed = false;
  bool modal = false;
  KitPage page([&](MenuFrame& f) {
    // The item on layer 1 stands for an open modal. The layer goes back to 0 before the strip is
    // drawn, because the strip has to stay on the page's layer to be the thing that the modal
    // covers.
    if (modal) {
      f.focus.layer = 1;
      (void)menu_focus_item(f, id_of("modal-button"), Rect{{0, 0}, {10, 10}}, MenuItemKind::Plain, true);
      f.focus.layer = 0;
    }
    changed = menu_tab_strip(f, id_of("tabs"), 400, 50, labels, index);
  });
  page.frame();
  page.harness().key(Key::E);
  page.frame();
  EXPECT_TRUE(changed);
  // With three tabs, one step on from index 2 wraps to 0.
  EXPECT_EQ(index, 0U);
  EXPECT_EQ(page.cues().back(), kCueTabChanged);
  // Both actions arrive in one frame while the index is 0. The expected 1 tells the outcomes
  // apart: if the previous tab won, the index would wrap to 2, and if both applied, it would stay
  // 0.
  page.harness().key(Key::Q);
  page.harness().key(Key::E);
  page.frame();
  EXPECT_EQ(index, 1U);
  // Under an open modal the tab actions do nothing.
  modal = true;
  // The modal is drawn for one frame before the key arrives, so its layer is already known when
  // the strip handles E.
  page.frame();
  page.harness().key(Key::E);
  page.frame();
  EXPECT_FALSE(changed);
  EXPECT_EQ(index, 1U);
}

// --- Text field, prompts and notice -----------------------------------------------------------

TEST(MenuKitTextField, TheTextSizeIsHalfTheHeightUpToOnePointTwoUnits) {
  struct Case {
    float height;
    float size;
  };
  // The editor's text width grows with its size, so the widths compare as the sizes do.
  std::vector<float> widths;
  // Half of 2 u is 1 u and stays below the limit. Half of 4 u and half of 8 u would be 2 u and 4
  // u, and both are cut to 1.2 u.
  for (const Case c : {Case{2.0F * kUnit, 1.0F * kUnit}, Case{4.0F * kUnit, 1.2F * kUnit},
                       Case{8.0F * kUnit, 1.2F * kUnit}}) {
    std::string text = "abcd";
    KitPage page([&](MenuFrame& f) {
      (void)menu_text_field(f, id_of("field"), Rect{{100, 100}, {500, 100 + c.height}}, text, "hint", 32,
                            true);
    });
    const std::vector<ui::Shape> shapes = shapes_of(page.frame());
    const auto texts = texts_of(shapes);
    // The field's text is found by its content, so other texts painted in the frame do not matter.
    const auto found =
        std::ranges::find_if(texts, [](const ui::TextShape* t) { return t->galley->job->text == "abcd"; });
    ASSERT_NE(found, texts.end());
    // Dividing the measured width by the expected size should give the same number in each case. A
    // field that used a size other than the expected one would stand out in the comparisons below.
    widths.push_back((*found)->galley->rect.width() / c.size);
  }
  EXPECT_NEAR(widths[1], widths[0], 0.01F);
  EXPECT_NEAR(widths[2], widths[0], 0.01F);
}

TEST(MenuKitTextField, EnterInAFieldInEditIsSeenByEnterKeyPressedAndMovesTheFocusDown) {
  std::string text;
  bool enter = false;
  KitPage page([&](MenuFrame& f) {
    // Asked before the field is drawn in this frame, so the answer has to come from the focus
    // state and cannot depend on what the field does with the key later in the frame.
    enter = enter_key_pressed(f.focus);
    (void)menu_text_field(f, id_of("field"), Rect{{100, 100}, {500, 140}}, text, "Say", 32, true);
    (void)menu_button(f, id_of("below"), Rect{{100, 200}, {500, 240}}, "Send", MenuButtonStyle::Primary,
                      true);
  });
  page.frames(2);
  ASSERT_EQ(page.state().focus.focused, id_of("field"));
  // The field took the keyboard when the focus reached it; from the next frame on it is in edit.
  page.frame();
  ASSERT_EQ(page.state().focus.text_in_edit, id_of("field"));
  page.harness().key(Key::Enter);
  page.frame();
  EXPECT_TRUE(enter);
  // The same key press does two things in one frame: it is reported as an Enter in the field, and
  // it moves the focus to the button below.
  EXPECT_EQ(page.state().focus.focused, id_of("below"));
  // A frame without a key: the report lasts for one frame and the field is out of edit afterwards,
  // which the rest of the test builds on.
  page.frame();
  EXPECT_FALSE(enter);
  // Away from the field Enter is the confirm key and never an Enter in a field.
  ASSERT_FALSE(page.state().focus.text_in_edit.has_value());
  page.harness().key(Key::Enter);
  page.frame();
  EXPECT_FALSE(enter);
  EXPECT_TRUE(page.state().focus.actions.confirm);
}

TEST(MenuKitPrompts, GlyphsFollowTheInputModeAndKeycapsAreNeverNarrowerThanOnePointSevenUnits) {
  // The glyph depends on the action and on the input mode together. The shoulder buttons are
  // keycaps even on a pad whose face buttons are circles. The pair 9 and 7 falls back to the text
  // that action 0 has on the keyboard.
  EXPECT_EQ(prompt_glyph_text(0, kInputKeyboard), "Enter");
  EXPECT_FALSE(prompt_glyph_is_circle(0, kInputKeyboard));
  EXPECT_EQ(prompt_glyph_text(0, kInputSymbolPad), "\u2715");
  EXPECT_TRUE(prompt_glyph_is_circle(0, kInputSymbolPad));
  EXPECT_EQ(prompt_glyph_text(4, kInputLetteredPad), "LB");
  EXPECT_EQ(prompt_glyph_text(5, kInputSymbolPad), "R1");
  EXPECT_FALSE(prompt_glyph_is_circle(5, kInputSymbolPad));
  EXPECT_EQ(prompt_glyph_text(9, 7), "Enter");
  float q = 0.0F;
  float right_click = 0.0F;
  KitPage page([&](MenuFrame& f) {
    // The widths depend on measured text, so they are taken inside a frame, where a Ui exists.
    q = prompt_glyph_width(f.ui, kUnit, static_cast<std::uint8_t>(MenuAction::PreviousTab), kInputKeyboard);
    right_click = prompt_glyph_width(f.ui, kUnit, static_cast<std::uint8_t>(MenuAction::Back), kInputPointer);
  });
  page.frame();
  // A single letter is narrower than the minimum, so its keycap is exactly 1.7 u wide. The longer
  // text for the pointer's back action is wider than the minimum and sets its own width.
  EXPECT_FLOAT_EQ(q, 1.7F * kUnit);
  EXPECT_GT(right_click, 1.7F * kUnit);
}

TEST(MenuKitPrompts, ANextTabEntryShowsBothTabGlyphsAndOnlyItsOwnPartReactsToAClick) {
  std::uint8_t clicked = kNoMenuAction;
  const std::array<MenuPromptEntry, 2> entries{MenuPromptEntry{MenuAction::NextTab, "Tabs"},
                                               MenuPromptEntry{MenuAction::Back, "Back"}};
  const Rect bar{{0, 500}, {800, 600}};
  float tabs_left = 0.0F;
  float previous_glyph = 0.0F;
  KitPage page([&](MenuFrame& f) {
    // Overwritten in each frame, so it holds the clicked action for the frame of the click alone.
    clicked = paint_prompt_bar(f, bar, entries);
    // The layout from the right: Back's entry ends at 0.96 × 800, the Tabs entry 1.4 u left of
    // Back's, and the previous-tab glyph 0.5 u left of the Tabs entry.
    const auto width = [&](MenuAction action, std::string_view label) {
      const MenuStyleWord body = menu_style(ui::kTransparent, kMenuBodyStyle);
      return 0.5F * kUnit +
             prompt_glyph_width(f.ui, kUnit, static_cast<std::uint8_t>(action), f.focus.input_mode) +
             measure_menu_text(f.ui.painter(), label, 0.9F * kUnit, body).x;
    };
    // Bar width times 0.96 gives 800 × 0.96 = 768 for the right end. The positions are computed
    // anew in each frame because the glyph widths change with the input mode.
    const float back_left = 768.0F - width(MenuAction::Back, "Back");
    tabs_left = back_left - 1.4F * kUnit - width(MenuAction::NextTab, "Tabs");
    // Aims at the middle of a keycap of the minimum width: 0.85 u is half of 1.7 u.
    previous_glyph = tabs_left - 0.5F * kUnit - 0.85F * kUnit;
  });
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());
  const auto texts = texts_of(shapes);
  std::vector<std::string> words;
  for (const ui::TextShape* t : texts) words.push_back(t->galley->job->text);
  EXPECT_NE(std::ranges::find(words, "Q"), words.end());
  EXPECT_NE(std::ranges::find(words, "E"), words.end());
  // The pointer's glyphs from here on, as after any click.
  page.harness().move_to({10, 10});
  page.frame();
  // The frames after the moves also refresh tabs_left and previous_glyph for the pointer's glyphs.
  // The cases below read those variables, so they must come after the mode has changed.
  page.harness().move_to({20, 20});
  page.frame();
  ASSERT_EQ(page.state().focus.input_mode, kInputPointer);
  const float y = 600 - 2.15F * kUnit;
  struct Case {
    float x;
    std::uint8_t action;
  };
  // The points are 1 point inside Back's right end, 2 points inside the left end of the Tabs
  // entry, and on the previous-tab glyph. That glyph is painted with the entry but is outside its
  // clickable part, so it gives no action.
  for (const Case c : {Case{767.0F, static_cast<std::uint8_t>(MenuAction::Back)},
                       Case{tabs_left + 2.0F, static_cast<std::uint8_t>(MenuAction::NextTab)},
                       Case{previous_glyph, kNoMenuAction}}) {
    page.harness().click_at({c.x, y});
    page.frame();
    EXPECT_EQ(clicked, c.action) << c.x;
    page.frame();
    EXPECT_EQ(clicked, kNoMenuAction);
  }
}

TEST(MenuKitNotice, TheNoticeGrowsPeaksAndFadesOverItsSecondsAndThenEmptiesItself) {
  struct Case {
    double age;
    float scale;
    float opacity;
  };
  // The opacities fit a ramp of 0.36 s at both ends of a life of 1.8 s: 0.1 / 0.36 and (1.8 − 1.7)
  // / 0.36 are both about 0.278, within the tolerance of 0.28. The scale keeps growing while the
  // notice fades.
  for (const Case c : {Case{0.1, 0.846F, 0.28F}, Case{0.36, 1.05F, 1.0F}, Case{1.7, 1.144F, 0.28F}}) {
    const NoticeLook look = menu_notice_look(c.age);
    EXPECT_FALSE(look.expired);
    EXPECT_NEAR(look.scale, c.scale, 0.001F) << c.age;
    EXPECT_NEAR(look.opacity, c.opacity, 0.003F) << c.age;
  }
  // The end is inclusive: an age of exactly 1.8 s already counts as expired.
  EXPECT_TRUE(menu_notice_look(1.8).expired);

  bool clicked = false;
  KitPage page([&](MenuFrame& f) {
    // The notice is handled before the item in the frame, which lets it take the click away from
    // an item that covers the same area.
    paint_menu_notice(f, Rect{{0, 0}, {800, 600}});
    clicked =
        menu_focus_item(f, id_of("under"), Rect{{0, 0}, {800, 600}}, MenuItemKind::Plain, true).activated;
  });
  page.set_time(10.0);
  show_menu_notice(page.state().motion, page.state().notice, "Not yet", "Pick a team first.");
  // Pins the start to the page's clock, so the ages are exact: 0 in the frame of the click, when
  // the notice already blocks it, and 1.8 at time 11.8, when it is cleared.
  page.state().notice.shown_at = 10.0;
  page.harness().click_at({400, 300});
  page.frame();
  EXPECT_FALSE(clicked) << "a showing notice swallows the click";
  page.set_time(11.8);
  page.frame();
  EXPECT_TRUE(page.state().notice.title.empty());
}

// A notice stands on a smoke backing that holds all its words, and a message longer than the
// screen is wide wraps into lines inside it instead of running past the screen's sides.
TEST(MenuKitNotice, TheNoticeStandsOnABackingAndALongMessageWrapsInsideTheScreen) {
  constexpr float kWidth = 640.0F;
  KitPage page([&](MenuFrame& f) { paint_menu_notice(f, Rect{{0, 0}, {kWidth, 480}}); }, {kWidth, 480.0F});
  page.set_time(10.0);
  const std::string message =
      "Mission 1 can't be played: Data/Mission/1/MISSION.DAT is missing from the game-data folder or can't "
      "be read. Choose a complete game-data folder in Settings.";
  show_menu_notice(page.state().motion, page.state().notice, "Mission files missing", message);
  // An age of 0.5 s lies after the fade-in and before the fade-out, so the backing's alpha can be
  // checked at full opacity.
  page.state().notice.shown_at = 9.5;
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());

  std::optional<Rect> backing;
  for (const ui::Shape& shape : shapes) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.value);
    if (mesh == nullptr || mesh->mesh->vertices.empty()) continue;
    const ui::Color32 c = mesh->mesh->vertices.front().color;
    // The backing is recognised by its red, green and blue alone. Alpha is left out so that a
    // wrong one fails the check below and is not mistaken for a missing backing.
    if (c.r() != 20 || c.g() != 8 || c.b() != 2) continue;
    // Starts inside out, with the minimum at the far corner and the maximum at the origin, so that
    // the vertices pull both corners to the mesh's bounds.
    Rect r{{kWidth, 480.0F}, {0.0F, 0.0F}};
    for (const ui::Vertex& v : mesh->mesh->vertices) {
      r.min = {std::min(r.min.x, v.pos.x), std::min(r.min.y, v.pos.y)};
      r.max = {std::max(r.max.x, v.pos.x), std::max(r.max.y, v.pos.y)};
    }
    EXPECT_EQ(c.a(), 179) << "the smoke of the kit at the notice's full opacity";
    backing = r;
  }
  ASSERT_TRUE(backing.has_value()) << "the notice paints its backing";
  EXPECT_GE(backing->min.x, 0.0F);
  EXPECT_LE(backing->max.x, kWidth);

  std::string shown;
  std::size_t message_lines = 0;
  for (const ui::TextShape* text : texts_of(shapes)) {
    const Rect r{{text->pos.x + text->galley->rect.min.x, text->pos.y + text->galley->rect.min.y},
                 {text->pos.x + text->galley->rect.max.x, text->pos.y + text->galley->rect.max.y}};
    EXPECT_GE(r.min.x, backing->min.x);
    EXPECT_LE(r.max.x, backing->max.x);
    EXPECT_GE(r.min.y, backing->min.y);
    EXPECT_LE(r.max.y, backing->max.y);
    const std::string& words = text->galley->job->text;
    if (words != "Mission files missing") {
      // Each wrapped line is a text of its own. Joining them with one space rebuilds the message
      // if the breaks fall at spaces, so a lost word, a split word, a changed order or a line
      // painted twice shows up in the comparison.
      shown += (shown.empty() ? "" : " ") + words;
      ++message_lines;
    }
  }
  EXPECT_GT(message_lines, 1U) << "the long message wraps";
  EXPECT_EQ(shown, message) << "every word of the message is shown, in order";
}

// --- Scroll region and modal ------------------------------------------------------------------

TEST(MenuKitScroll, OnePointOfOverflowScrollsWithoutABarAndAnExactFitNeitherScrollsNorShowsOne) {
  // The viewport is 200 high, so the content is 201 or 200 high. The wheel asks for 40 points, and
  // the offset is held to the overflow: 1 in the first case and 0 in the second.
  for (const float extra : {1.0F, 0.0F}) {
    MenuScroll scroll;
    const Rect viewport{{100, 100}, {400, 300}};
    float offset = 0.0F;
    KitPage page([&](MenuFrame& f) {
      // The update is not told the content's height; it relies on what the scrollbar call stored
      // in the scroll state. That is why a frame runs before the wheel is turned.
      offset = update_menu_scroll(scroll, f, viewport);
      paint_menu_scrollbar(scroll, f.ui, kUnit, viewport, viewport.height() + extra);
    });
    page.frame();
    EXPECT_FALSE(scroll.thumb.has_value());
    page.harness().move_to({200, 200});
    page.harness().wheel({0, -40});
    page.frame();
    EXPECT_FLOAT_EQ(offset, extra);
  }
}

TEST(MenuKitScroll, ALongListKeepsATwoUnitThumbThatDragsExactlyToTheEndAndTheTrackCentresIt) {
  MenuScroll scroll;
  const Rect viewport{{100, 100}, {400, 300}};
  float offset = 0.0F;
  bool modal = false;
  KitPage page([&](MenuFrame& f) {
    if (modal) {
      f.focus.layer = 1;
      (void)menu_focus_item(f, id_of("modal"), Rect{{0, 0}, {5, 5}}, MenuItemKind::Plain, true);
      f.focus.layer = 0;
    }
    offset = update_menu_scroll(scroll, f, viewport);
    paint_menu_scrollbar(scroll, f.ui, kUnit, viewport, 100'000.0F);
  });
  page.frame();
  ASSERT_TRUE(scroll.thumb.has_value());
  // In proportion, the thumb would be 200 × 200 / 100,000 = 0.4 points long, so the minimum of 2 u
  // applies.
  EXPECT_FLOAT_EQ(scroll.thumb->length, 2.0F * kUnit);
  const float track_x = 400 + 0.4F * kUnit;
  // One point below the track's top lies on the thumb while the offset is 0, so this press starts
  // a drag and does not jump.
  page.harness().move_to({track_x, 101});
  page.harness().press();
  page.frame();
  EXPECT_TRUE(scroll.dragging);
  // The pointer goes far below the track's end at 300. The offset must stop at exactly the
  // content's height less the viewport's, 99,800.
  page.harness().move_to({track_x, 900});
  page.frame();
  EXPECT_FLOAT_EQ(offset, 100'000.0F - 200.0F);
  page.harness().release();
  page.frame();
  EXPECT_FALSE(scroll.dragging);
  // A press on the track's middle puts the thumb's middle under the pointer.
  page.harness().move_to({track_x, 200});
  page.harness().press();
  page.frame();
  page.harness().release();
  page.frame();
  const float travel = 200.0F - 2.0F * kUnit;
  // The thumb's top is at 200 − u, which is 100 − u below the track's top. That is half of the
  // travel of 200 − 2 u, so the expected offset is 49,900 whatever the unit is.
  EXPECT_NEAR(offset, (200.0F - kUnit - 100.0F) / travel * (100'000.0F - 200.0F), 1.0F);
  // The wheel does nothing while a modal covers the page, nor outside the viewport.
  const float before = offset;
  page.harness().move_to({50, 50});
  page.harness().wheel({0, -40});
  page.frame();
  EXPECT_FLOAT_EQ(offset, before);
  modal = true;
  // One frame with the modal drawn comes before the wheel, so the page already counts as covered.
  // The pointer then moves back into the viewport, which leaves the modal as the sole reason for
  // not scrolling.
  page.frame();
  page.harness().move_to({200, 200});
  page.harness().wheel({0, -40});
  page.frame();
  EXPECT_FLOAT_EQ(offset, before);
}

TEST(MenuKitModal, AModalSpringsUpOverItsFirstSecondsAndSwallowsClicksUntilItHasOpened) {
  const Rect screen{{0, 0}, {800, 600}};
  Rect content{};
  bool clicked = false;
  KitPage page([&](MenuFrame& f) {
    // The modal's opening time is 10.0, so a page time of 10.1 means an age of 0.1 s. The item
    // fills the content returned by the same frame and so moves and scales with the card.
    content = menu_modal_frame(f, screen, 400, 300, "", 10.0, false);
    clicked = menu_focus_item(f, id_of("inside"), content, MenuItemKind::Plain, true).activated;
  });
  // The spring plays with reduced motion off; the sizes and offsets below depend on that.
  page.reduced_motion = false;
  page.set_time(10.1, 0.0F);
  page.harness().click_at({400, 300});
  const std::vector<ui::Shape> shapes = shapes_of(page.frame());
  // The backdrop is painted before the card, so it is the first shape of the frame.
  const auto* backdrop = std::get_if<ui::RectShape>(&shapes.front().value);
  ASSERT_NE(backdrop, nullptr);
  EXPECT_EQ(backdrop->fill.a(), 62);
  EXPECT_FALSE(clicked);
  // The card is 0.96 of 400 wide; the content is 1.8 u in from each side.
  EXPECT_NEAR(content.width(), 0.96F * 400 - 3.6F * kUnit, 0.3F);
  // The bottom inset of 1.6 u is not scaled with the card. Adding it gives the card's bottom, and
  // taking off half the scaled height gives its centre, compared with the screen's centre at y =
  // 300. The card sits 0.79 u too low at this age.
  const float card_bottom = content.max.y + 1.6F * kUnit;
  const float card_height = 0.96F * 300;
  EXPECT_NEAR(card_bottom - card_height / 2 - 300, 0.79F * kUnit, 0.1F * kUnit);
  // At 0.2 s it overshoots: 1.006 of its size, 0.12 u above its place.
  page.set_time(10.2, 0.0F);
  page.frame();
  EXPECT_NEAR(content.width(), 1.006F * 400 - 3.6F * kUnit, 0.3F);
  EXPECT_NEAR(content.max.y + 1.6F * kUnit - 1.006F * 300 / 2 - 300, -0.12F * kUnit, 0.05F * kUnit);
  // At 0.45 s the modal has opened. The same click at the screen's centre that was swallowed at
  // 0.1 s now reaches the item.
  page.set_time(10.45, 0.0F);
  page.frame();
  page.harness().click_at({400, 300});
  page.frame();
  EXPECT_TRUE(clicked);
}

}  // namespace
}  // namespace zk::menu
