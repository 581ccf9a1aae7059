// The scrollable page frame: heading and subtitle on Home with and without game data, the scene
// preview page's full-height area and its buttons, the first button's label on each page and the
// guarded leave it asks for (Cancel on the editor page included), Exit opening the confirmation,
// the frame going inactive under a prompt, the room kept for the button row, and the weapon scheme
// editor's focus bookkeeping.
#include "zk/frontend_ui/page_frame.h"

#include "zk/frontend_ui/central_panel.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_state.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

using ui::Rect;
using ui::Role;
using ui::Vec2;

// A desktop stand-in: it draws the frame in a region of `area` every frame and keeps what the frame
// reported, as the root frame will.
class FrameRig {
 public:
  // Coordinates are two corners, not a corner and a size. The region may be smaller than the
  // screen, which lets a test place the frame away from the top edge.
  explicit FrameRig(Rect area = Rect{{0, 0}, {640, 480}}, Vec2 screen = {640.0F, 480.0F})
      : area_(area), harness_([this](ui::Ui& root) { draw(root); }, screen) {}

  ui_testkit::UiHarness& harness() { return harness_; }
  // Read afresh in each draw, so a test changes these between frames and the next frame follows
  // them.
  PageFrameFacts facts;
  // The home page's record the exit confirmation belongs to; the rig applies the frame's changes.
  HomePageState home;
  // An alias into home, so it must be declared after it. Changes applied to home show up here
  // without copying.
  ExitConfirmationState& exit = home.exit;
  WeaponEditorFocus weapon;
  // Lines the page content writes, and what the frame told it.
  int content_lines = 1;
  // Gets one entry per call of the content builder; an empty list means the builder was never
  // called.
  std::vector<bool> home_without_data;
  int previews = 0;
  std::optional<Rect> content_max;
  // A modal layer of the test's own, set while this is true.
  bool modal_open = false;
  // Gets one entry per drawn frame, including frames the harness runs by itself during a click, so
  // a press is not lost when later frames follow it.
  std::vector<PageFrameOutcome> outcomes;
  Rect region_used{};
  // Kept because the scroll offset is stored under an id derived from this one.
  std::optional<ui::WidgetId> content_id;

  // Only this method refreshes the shapes. Frames drawn by a click helper leave them as they were,
  // so call it before painted_size.
  void frame() { shapes_ = harness_.frame().shapes; }
  // The font size of the first text painted with exactly this content.
  std::optional<float> painted_size(std::string_view text) const {
    for (const ui::ClippedShape& s : shapes_) {
      const auto* t = std::get_if<ui::TextShape>(&s.shape.value);
      // Shapes of other kinds and text without a laid-out galley or job are passed over, so the
      // dereferences after them are valid.
      if (t == nullptr || !t->galley || !t->galley->job || t->galley->job->text != text) continue;
      // A matching text without sections has no font to report, and front() on an empty list would
      // be undefined.
      if (t->galley->job->sections.empty()) return std::nullopt;
      return t->galley->job->sections.front().format.font_id.size;
    }
    return std::nullopt;
  }
  const ui::AccessNode* node(Role role, std::string_view name) const {
    return harness_.find_node(role, name);
  }
  // The order is left, top, right, bottom, with y growing downwards. A missing node records a
  // failure and gives four zeros, so the test carries on; ASSERT cannot be used here because it
  // returns without a value.
  std::array<double, 4> bounds(Role role, std::string_view name) const {
    const ui::AccessNode* found = node(role, name);
    EXPECT_NE(found, nullptr) << name;
    if (found == nullptr || !found->bounds) return {};
    return *found->bounds;
  }
  // The presses reported in all frames so far.
  std::vector<PageFrameButton> pressed() const {
    // Frames without a press are left out, so an expected list of one element proves both which
    // button was pressed and that it was reported once.
    std::vector<PageFrameButton> out;
    for (const PageFrameOutcome& o : outcomes)
      if (o.pressed != PageFrameButton::None) out.push_back(o.pressed);
    return out;
  }
  // Counts frames, not clicks: a leave repeated in a second frame would give 2.
  int guarded_leaves() const {
    int n = 0;
    for (const PageFrameOutcome& o : outcomes) n += o.guarded_leave ? 1 : 0;
    return n;
  }

 private:
  void draw(ui::Ui& root) {
    // Set before the frame is drawn, so the frame meets the modal layer in the same pass, and set
    // again in each frame for as long as the flag holds.
    if (modal_open) {
      const ui::LayerId layer = ui::LayerId{ui::widget_id_from_key("test-modal"), 2};
      ui::set_modal_layer(root.context(), layer);
    }
    ui::UiBuilder builder;
    builder.max_rect = area_;
    ui::Ui region = ui::ui_new_child(root, builder);
    PageFrameContent content;
    // The recorded rectangle and id are those of the latest call, while the without_data flags
    // pile up over all calls.
    content.page_content = [this](ui::Ui& inner, bool without_data) {
      home_without_data.push_back(without_data);
      content_max = inner.max_rect();
      content_id = inner.id();
      for (int i = 0; i < content_lines; ++i)
        static_cast<void>(ui::ui_label(inner, "line " + std::to_string(i)));
    };
    content.scene_preview = [this](ui::Ui& inner) {
      ++previews;
      content_max = inner.max_rect();
      static_cast<void>(ui::ui_label(inner, std::string("preview")));
    };
    // The weapon focus fields are changed in place by the frame; the outcome is stored first
    // because the next step reads its home changes.
    outcomes.push_back(draw_page_frame(facts, PageFrameFields{exit, weapon}, content, region));
    // Applied before the next frame, so an Exit press in one frame makes the confirmation state
    // visible to the following one.
    apply_home_changes(home, outcomes.back().home_changes);
    // Read after drawing, since the used rectangle grows as widgets are placed.
    region_used = region.used_rect();
  }

  Rect area_;
  std::vector<ui::ClippedShape> shapes_;
  // Declared last so that area_, shapes_ and the public fields exist before the callback can run
  // and outlive the harness.
  ui_testkit::UiHarness harness_;
};

TEST(PageFrame, HomeWithoutAFolderShowsTheHeadingAloneAndNoButtons) {
  FrameRig rig;
  rig.facts.shell_page = kHomePage;
  rig.frame();
  EXPECT_NE(rig.node(Role::Label, kPageFrameHeading), nullptr);
  EXPECT_EQ(rig.node(Role::Label, kPageFrameSubtitle), nullptr);
  // One frame makes exactly one call, and the flag is true because this is Home with no game data
  // open.
  EXPECT_EQ(rig.home_without_data, (std::vector<bool>{true}));
  EXPECT_EQ(rig.node(Role::Button, kBackText), nullptr);
  EXPECT_EQ(rig.node(Role::Button, kExitText), nullptr);
  EXPECT_EQ(first_button_text(kHomePage), std::nullopt);
}

TEST(PageFrame, HomeWithAFolderShowsTheSubtitleBelowTheHeading) {
  FrameRig rig;
  rig.facts.game_data_open = true;
  rig.frame();
  EXPECT_EQ(rig.home_without_data, (std::vector<bool>{false}));
  const std::array<double, 4> title = rig.bounds(Role::Label, kPageFrameHeading);
  const std::array<double, 4> subtitle = rig.bounds(Role::Label, kPageFrameSubtitle);
  // The subtitle's top edge lies at or below the heading's bottom edge.
  EXPECT_GE(subtitle[1], title[3]);
  // The heading's larger text makes a taller line than the subtitle's default size.
  EXPECT_GT(title[3] - title[1], subtitle[3] - subtitle[1]);
  EXPECT_EQ(rig.painted_size(kPageFrameHeading), kPageFrameHeadingSize);
  // A default FontId supplies the expected size, so the check follows the toolkit's default
  // instead of a fixed number.
  EXPECT_EQ(rig.painted_size(kPageFrameSubtitle), ui::FontId{}.size);
}

TEST(PageFrame, OtherPagesShowTheSubtitleEvenWithoutGameData) {
  FrameRig rig;
  rig.facts.shell_page = 1;
  rig.frame();
  EXPECT_NE(rig.node(Role::Label, kPageFrameSubtitle), nullptr);
  // Game data is closed here too, yet the flag is false: it describes Home, not the missing data
  // alone.
  EXPECT_EQ(rig.home_without_data, (std::vector<bool>{false}));
}

TEST(PageFrame, TheScenePreviewPageHasNoHeadingAndKeepsItsWholeArea) {
  FrameRig rig;
  rig.facts.shell_page = kScenePreviewPage;
  rig.frame();
  EXPECT_EQ(rig.node(Role::Label, kPageFrameHeading), nullptr);
  EXPECT_EQ(rig.node(Role::Label, kPageFrameSubtitle), nullptr);
  EXPECT_EQ(rig.previews, 1);
  EXPECT_TRUE(rig.home_without_data.empty()) << "the content builder is not called on the preview page";
  ASSERT_TRUE(rig.content_max.has_value());
  // 480 points less the 64 kept for the buttons, although the preview wrote one short line.
  EXPECT_EQ(rig.content_max->min.y, 0.0F);
  EXPECT_EQ(rig.content_max->height(), 416.0F);
  EXPECT_NE(rig.node(Role::Button, kBackToSetupText), nullptr);
  EXPECT_NE(rig.node(Role::Button, kExitText), nullptr);
  // Both buttons start at or below 416, the bottom of the preview area, so they never cover it.
  EXPECT_GE(rig.bounds(Role::Button, kBackToSetupText)[1], 416.0);
  EXPECT_GE(rig.bounds(Role::Button, kExitText)[1], 416.0);
}

TEST(PageFrame, TheFirstButtonIsNamedAfterThePageAndAlwaysAsksForTheGuardedLeave) {
  struct Case {
    std::uint8_t page;
    std::uint8_t sub_page;
    std::string_view text;
    PageFrameButton pressed;
  };
  // The editor page appears with two sub pages because the weapon scheme one has extra focus
  // handling that must not change the button.
  const Case cases[] = {
      {1, 0, kBackText, PageFrameButton::Back},
      {2, 0, kBackText, PageFrameButton::Back},
      {kScenePreviewPage, 0, kBackToSetupText, PageFrameButton::BackToSetup},
      {6, 0, kBackText, PageFrameButton::Back},
      {9, 0, kBackText, PageFrameButton::Back},
      // Cancel on the editor page must ask before unsaved edits are dropped, as every other leave
      // of an editor does, so it goes through the guarded leave too.
      {kEditorPage, 0, kCancelText, PageFrameButton::Cancel},
      {kEditorPage, kWeaponSchemeSubPage, kCancelText, PageFrameButton::Cancel},
      {kEditorLibraryPage, 1, kBackText, PageFrameButton::Back},
  };
  for (const Case& c : cases) {
    // The cast matters: a std::uint8_t would be streamed as a character instead of a number.
    SCOPED_TRACE(static_cast<int>(c.page));
    // A new rig per case starts with no outcomes, so the counts below belong to one page.
    FrameRig rig;
    rig.facts.shell_page = c.page;
    rig.facts.sub_page = c.sub_page;
    rig.facts.game_data_open = true;
    rig.frame();
    // Checks the label function and then the drawn button against the same text, so the two cannot
    // drift apart.
    EXPECT_EQ(first_button_text(c.page), c.text);
    const ui::AccessNode* button = rig.node(Role::Button, c.text);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->disabled);
    ASSERT_TRUE(rig.harness().click_node(Role::Button, c.text));
    EXPECT_EQ(rig.pressed(), (std::vector<PageFrameButton>{c.pressed}));
    EXPECT_EQ(rig.guarded_leaves(), 1);
    // Leaving a page must not raise the exit confirmation, which belongs to the Exit button.
    EXPECT_EQ(rig.exit.frontend_overlay, kNoFrontendOverlay);
  }
}

TEST(PageFrame, ButtonsTakeAtLeast100By36PointsSideBySide) {
  FrameRig rig;
  rig.facts.shell_page = 1;
  rig.frame();
  const std::array<double, 4> back = rig.bounds(Role::Button, kBackText);
  const std::array<double, 4> exit = rig.bounds(Role::Button, kExitText);
  EXPECT_GE(back[2] - back[0], 100.0);
  EXPECT_GE(back[3] - back[1], 36.0);
  EXPECT_GE(exit[2] - exit[0], 100.0);
  // Exit begins no further left than where the first button ends, and the equal tops put both in
  // one row.
  EXPECT_GE(exit[0], back[2]);
  EXPECT_EQ(exit[1], back[1]);
  // The row counts as used in the region, below everything else.
  EXPECT_GE(static_cast<double>(rig.region_used.max.y), back[3]);
}

TEST(PageFrame, ExitTakesTheFocusAndOpensTheConfirmationAfterWhichTheFrameIsInactive) {
  FrameRig rig;
  rig.facts.shell_page = 2;
  // A deadline left from before is planted so that its absence after the click proves that opening
  // the confirmation clears it.
  rig.exit.exit_close_deadline = 12.0;
  rig.frame();
  const std::optional<ui::WidgetId> exit_id = rig.harness().find_node_id(Role::Button, kExitText);
  ASSERT_TRUE(exit_id.has_value());
  ASSERT_TRUE(rig.harness().click_node(Role::Button, kExitText));
  EXPECT_EQ(rig.exit.frontend_overlay, kExitConfirmationOverlay);
  // The saved focus is Exit itself, so the button has to take the focus before the current focus
  // is saved; the other order would save whatever held it earlier.
  EXPECT_EQ(rig.exit.exit_saved_focus, exit_id);
  EXPECT_FALSE(rig.exit.exit_close_deadline.has_value());
  EXPECT_EQ(ui::focused_widget(rig.harness().context()), exit_id);
  ASSERT_FALSE(rig.outcomes.empty());
  EXPECT_TRUE(rig.outcomes.back().exit_confirmation_opened);
  // Exit asks through its own confirmation and not through the guarded leave.
  EXPECT_EQ(rig.guarded_leaves(), 0);

  // The overlay was set by the click, so another frame is drawn to see the buttons in their
  // inactive state.
  rig.frame();
  const ui::AccessNode* back = rig.node(Role::Button, kBackText);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->disabled);
  EXPECT_TRUE(rig.node(Role::Button, kExitText)->disabled);
  // Earlier outcomes contain the real Exit press; starting from this index checks just the frames
  // drawn after the frame went inactive.
  const std::size_t before = rig.outcomes.size();
  // The helper returns true for a disabled button as well, so the result says that the button was
  // found, not that it reacted.
  ASSERT_TRUE(rig.harness().click_node(Role::Button, kBackText));
  ASSERT_TRUE(rig.harness().click_node(Role::Button, kExitText));
  for (std::size_t i = before; i < rig.outcomes.size(); ++i)
    EXPECT_EQ(rig.outcomes[i].pressed, PageFrameButton::None);
  EXPECT_EQ(rig.guarded_leaves(), 0);
}

TEST(PageFrame, APromptOrAnUnappliedWeaponEditMakesEveryControlInactive) {
  // Each round sets exactly one of the two facts, which shows that either is enough by itself.
  for (const bool weapon_edit : {false, true}) {
    SCOPED_TRACE(weapon_edit);
    FrameRig rig;
    rig.facts.shell_page = kEditorPage;
    rig.facts.sub_page = kWeaponSchemeSubPage;
    rig.facts.discard_prompt_open = !weapon_edit;
    rig.facts.weapon_edit_open = weapon_edit;
    rig.content_lines = 60;
    rig.frame();
    rig.frame();
    EXPECT_TRUE(rig.node(Role::Button, kCancelText)->disabled);
    EXPECT_TRUE(rig.node(Role::Button, kExitText)->disabled);
    // The inactive state reaches the page content too, not just the button row.
    EXPECT_TRUE(rig.node(Role::Label, "line 0")->disabled);
    ASSERT_TRUE(rig.harness().click_node(Role::Button, kCancelText));
    ASSERT_TRUE(rig.harness().click_node(Role::Button, kExitText));
    EXPECT_TRUE(rig.pressed().empty());
    EXPECT_EQ(rig.exit.frontend_overlay, kNoFrontendOverlay);
  }
}

TEST(PageFrame, TallContentScrollsAboveAButtonRowThatStaysInTheRegion) {
  FrameRig rig;
  rig.facts.shell_page = 1;
  rig.content_lines = 80;
  rig.frame();
  rig.frame();
  const std::array<double, 4> back = rig.bounds(Role::Button, kBackText);
  EXPECT_LE(back[3], 480.0);
  // The row may start no higher than 480 - 64 - 1 = 415; the last point is tolerance.
  EXPECT_GE(back[1], 480.0 - 64.0 - 1.0);
  ASSERT_TRUE(rig.content_max.has_value());
  // Taken before the wheel turns, as the reference for the scrolled position.
  const float top = rig.content_max->min.y;
  // The area keeps its offset under "offset" below the content region's id.
  ASSERT_TRUE(rig.content_id.has_value());
  const ui::WidgetId offset_id = ui::widget_id_with_key(*rig.content_id, "offset");
  // The wheel acts on the area under the pointer, and y 200 lies above the button row, which
  // starts at 415 or lower.
  rig.harness().move_to({100.0F, 200.0F});
  rig.harness().wheel({0.0F, -120.0F});
  rig.frame();
  rig.frame();
  // The content's rectangle moves up with the scrolling while the stored offset grows, so a
  // smaller min.y and a positive offset describe the same move.
  EXPECT_LT(rig.content_max->min.y, top);
  {
    // The inner block releases the guard on the widget memory before the rig is used again.
    const ui::WidgetMemoryGuard guard(rig.harness().context());
    const std::optional<ui::ScrollState> state = ui::scroll_state_get(guard.memory(), offset_id);
    ASSERT_TRUE(state.has_value());
    EXPECT_GT(state->offset.y, 0.0F);
  }
  // All four edges are compared exactly: the row is outside the scrolled area and must not shift
  // at all.
  EXPECT_EQ(rig.bounds(Role::Button, kBackText), back);
}

TEST(PageFrame, InARegionLowerThanTheButtonRoomTheContentStillTakes16Points) {
  // First the height of the heading, then a region that leaves 40 points below it: less than the
  // 64 kept for the buttons, so the content height is 0.
  float heading_height = 0.0F;
  {
    // This region runs from y 200 to 480, so its 280 points leave ample room to measure what
    // stands above the content.
    FrameRig measure(Rect{{0, 200}, {640, 480}});
    measure.facts.shell_page = 1;
    measure.frame();
    ASSERT_TRUE(measure.content_max.has_value());
    // Subtracting the region's top leaves the height used above the content, which the second rig
    // must reproduce.
    heading_height = measure.content_max->min.y - 200.0F;
  }
  // The room for content would be 40 - 64 = -24 points, so this region exercises the lower bound.
  FrameRig rig(Rect{{0, 200}, {640, 200.0F + heading_height + 40.0F}});
  rig.facts.shell_page = 1;
  rig.frame();
  ASSERT_TRUE(rig.content_max.has_value());
  const float content_top = rig.content_max->min.y;
  EXPECT_EQ(content_top, 200.0F + heading_height);
  EXPECT_EQ(rig.content_max->height(), 16.0F);
  const std::array<double, 4> back = rig.bounds(Role::Button, kBackText);
  // The row gives way downwards instead of overlapping: starting at least 16 points down and being
  // at least 36 high, it ends 52 or more below the content's top, past the region's 40.
  EXPECT_GE(back[1], static_cast<double>(content_top) + 16.0);
}

TEST(PageFrame, TheGraphicsNoticeIsTheFirstLine) {
  constexpr std::string_view kNotice =
      "Graphics device unavailable. Your scene and setup are retained; restart the application to restore "
      "rendering.";
  FrameRig rig;
  rig.facts.shell_page = 1;
  rig.facts.graphics_notice = kNotice;
  rig.frame();
  const std::array<double, 4> notice = rig.bounds(Role::Label, kNotice);
  const std::array<double, 4> title = rig.bounds(Role::Label, kPageFrameHeading);
  EXPECT_LE(notice[3], title[1]);
  // The notice touches the region's top edge, and the heading comes after it.
  EXPECT_EQ(notice[1], 0.0);
}

TEST(PageFrame, TheWeaponEditorRemembersItsFirstButtonAndHonoursAFocusRequestOutsideAModal) {
  FrameRig rig;
  rig.facts.shell_page = kEditorPage;
  rig.facts.sub_page = kWeaponSchemeSubPage;
  rig.frame();
  const std::optional<ui::WidgetId> cancel = rig.harness().find_node_id(Role::Button, kCancelText);
  ASSERT_TRUE(cancel.has_value());
  // Nothing was remembered before this frame, so the first button becomes the target even without
  // holding the focus.
  EXPECT_EQ(rig.weapon.cancel_focus, cancel);

  // While a modal layer holds the input, the request waits.
  rig.weapon.focus_request = cancel;
  rig.modal_open = true;
  rig.frame();
  rig.frame();
  // The request is kept rather than dropped, so it can still be honoured once the modal layer is
  // gone.
  EXPECT_EQ(rig.weapon.focus_request, cancel);
  EXPECT_NE(ui::focused_widget(rig.harness().context()), cancel);
  // So does it while a prompt makes the row inactive.
  rig.modal_open = false;
  rig.facts.discard_prompt_open = true;
  rig.frame();
  rig.frame();
  EXPECT_EQ(rig.weapon.focus_request, cancel);
  rig.facts.discard_prompt_open = false;
  rig.frame();
  // Honouring the request also clears it; otherwise it would pull the focus back to the button in
  // later frames.
  EXPECT_FALSE(rig.weapon.focus_request.has_value());
  EXPECT_EQ(ui::focused_widget(rig.harness().context()), cancel);
  EXPECT_EQ(rig.weapon.cancel_focus, cancel);
}

TEST(PageFrame, TheWeaponEditorTakesTheFirstButtonAsItsTargetOnceItHoldsTheFocus) {
  FrameRig rig;
  // The library page counts as the weapon editor with this sub page as well, but its first button
  // is Back instead of Cancel.
  rig.facts.shell_page = kEditorLibraryPage;
  rig.facts.sub_page = kWeaponSchemeSubPage;
  // An id that no widget of this rig is given, so it can be told apart from the button's.
  const ui::WidgetId elsewhere = ui::widget_id_from_key("weapon-list");
  rig.weapon.cancel_focus = elsewhere;
  rig.frame();
  EXPECT_EQ(rig.weapon.cancel_focus, elsewhere) << "a remembered target stays while the button lacks focus";
  const std::optional<ui::WidgetId> back = rig.harness().find_node_id(Role::Button, kBackText);
  ASSERT_TRUE(back.has_value());
  // The focus is moved directly, without a focus_request, so the change below comes from the
  // button holding the focus.
  ui::request_focus(rig.harness().context(), *back);
  rig.frame();
  EXPECT_EQ(rig.weapon.cancel_focus, back);
}

TEST(PageFrame, TheWeaponEditorFocusFieldsAreLeftAloneOnOtherEditorPages) {
  FrameRig rig;
  rig.facts.shell_page = kEditorPage;
  // The page alone does not decide: with sub page 1 the frame neither remembers its button nor
  // uses up a request.
  rig.facts.sub_page = 1;
  rig.frame();
  const std::optional<ui::WidgetId> cancel = rig.harness().find_node_id(Role::Button, kCancelText);
  ASSERT_TRUE(cancel.has_value());
  EXPECT_FALSE(rig.weapon.cancel_focus.has_value());
  rig.weapon.focus_request = cancel;
  rig.frame();
  // The request stays pending and Cancel stays unfocused, although no modal layer or prompt stands
  // in the way.
  EXPECT_EQ(rig.weapon.focus_request, cancel);
  EXPECT_NE(ui::focused_widget(rig.harness().context()), cancel);
}

TEST(PageFrame, DrawnInThePlainCentralPanelItStaysInsideThePanelMargin) {
  ExitConfirmationState exit;
  WeaponEditorFocus weapon;
  PageFrameFacts facts;
  facts.shell_page = 7;
  ui_testkit::UiHarness harness(
      [&](ui::Ui& root) {
        static_cast<void>(plain_central_panel(std::nullopt, root, [&](ui::Ui& child) {
          // The content has no callbacks set, so the frame must cope with a page that draws
          // nothing.
          static_cast<void>(draw_page_frame(facts, PageFrameFields{exit, weapon}, PageFrameContent{}, child));
        }));
      },
      {1000.0F, 700.0F});
  static_cast<void>(harness.frame());
  const ui::AccessNode* title = harness.find_node(Role::Label, kPageFrameHeading);
  const ui::AccessNode* back = harness.find_node(Role::Button, kBackText);
  // Pointers and bounds are checked together before they are dereferenced below; a failure ends
  // the test here.
  ASSERT_TRUE(title != nullptr && title->bounds && back != nullptr && back->bounds);
  EXPECT_EQ((*title->bounds)[0], 8.0);
  EXPECT_EQ((*title->bounds)[1], 8.0);
  // The same 8 points are kept at the bottom, so the row ends at 692 or above.
  EXPECT_LE((*back->bounds)[3], 700.0 - 8.0);
  // Without content the scroll area shrinks to nothing and the row follows the heading.
  EXPECT_GT((*back->bounds)[1], (*title->bounds)[3]);
  // The row starts above 350, half the panel's height, so it is not pinned to the bottom when
  // there is no content.
  EXPECT_LT((*back->bounds)[1], 700.0 / 2.0);
}

}  // namespace
}  // namespace zk::frontend_ui
