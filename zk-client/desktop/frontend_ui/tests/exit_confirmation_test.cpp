// The exit confirmation: where it first appears and how it then takes its measured size, refusal by
// Escape, No and a click beside it, Yes with its closing period, and a save that is still running
// when that period ends.
#include "zk/frontend_ui/exit_confirmation.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "zk/dialog_geometry/template_queries.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_ui {
namespace {

// A home page with one focusable Exit entry, the confirmation drawn after it while it is open.
class ExitRig {
 public:
  // The harness callback holds this, so a rig must stay at one address for as long as it is used.
  // Each frame of the harness runs draw().
  explicit ExitRig(ui::Vec2 screen = {1280.0F, 800.0F})
      : harness_([this](ui::Ui& root) { draw(root); }, screen) {}

  ui_testkit::UiHarness& harness() { return harness_; }
  // The home page's record the confirmation belongs to; the rig applies the changes to it.
  HomePageState home;
  // An alias into home, not a copy: tests read through it what apply_home_change() has written to
  // the record.
  ExitConfirmationState& state = home.exit;
  ExitFrameFacts facts{.on_home = true, .save_running = false};
  ExitConfirmationResources resources;
  // Sounds add up over the rig's whole life. Tests compare the whole list, so an extra sound in a
  // frame fails them as well as a missing one.
  std::vector<std::uint8_t> sounds;
  int cancels = 0;
  const ui::WidgetId exit_entry = ui::widget_id_from_key("home-exit-entry");

  // Only sets a flag. The opening itself happens inside the next frame, because
  // open_exit_confirmation() works on the context draw() is given.
  void open_next_frame() { open_ = true; }
  // Runs one frame; true when the window was asked to close in it.
  bool frame() {
    const ui::FrameOutput& out = harness_.frame();
    // The shapes are kept so that text_at() and shows() can be asked after the frame. They
    // describe the last frame run, not the current state.
    last_shapes_ = out.shapes;
    for (const auto& [viewport, output] : out.viewport_outputs) {
      for (const ui::PlatformCommand& command : output.commands)
        if (std::holds_alternative<ui::CommandClose>(command)) return true;
    }
    return false;
  }
  // The position of the first text painted with exactly this content.
  std::optional<ui::Vec2> text_at(std::string_view text) const {
    for (const ui::ClippedShape& s : last_shapes_) {
      if (const auto* t = std::get_if<ui::TextShape>(&s.shape.value)) {
        if (t->galley && t->galley->job && t->galley->job->text == text) return t->pos;
      }
    }
    return std::nullopt;
  }
  bool shows(std::string_view text) const { return text_at(text).has_value(); }
  void focus_exit_entry() { ui::request_focus(harness_.context(), exit_entry); }

 private:
  void draw(ui::Ui& root) {
    ui::ButtonParams exit;
    exit.id = exit_entry;
    exit.text = ui::widget_text_from_str("Exit");
    static_cast<void>(ui::ui_button(root, exit));
    // The change is applied before the overlay check below, so the dialog is already drawn in the
    // frame that opens it. Clearing the flag afterwards makes one call of open_next_frame() open
    // it once.
    if (open_) apply_home_change(home, open_exit_confirmation(root.context()));
    open_ = false;
    if (state.frontend_overlay != kExitConfirmationOverlay) return;
    const ExitModalOutcome outcome = exit_confirmation_modal(state, resources, facts, root.context());
    if (outcome.change) apply_home_change(home, *outcome.change);
    if (outcome.sound) sounds.push_back(*outcome.sound);
    cancels += outcome.cancel_data_operation ? 1 : 0;
  }

  bool open_ = false;
  std::vector<ui::ClippedShape> last_shapes_;
  // Declared last, so it is built after the members draw() uses and destroyed before them.
  ui_testkit::UiHarness harness_;
};

// Reads the size the modal left in the widget memory under its own key. Without an entry the
// result is (0, 0), which fails the width check of the test below.
ui::Vec2 stored_size(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return ui::widget_state_get_vec2(
             guard.memory(), ui::widget_id_with_key(ui::widget_id_from_key(kExitModalKey), "modal-size"))
      .value_or(ui::Vec2{});
}

TEST(ExitConfirmation, FirstAppearsAt400By280WithTheDefaultSizeThenTakesItsMeasuredSize) {
  ExitRig rig;
  rig.open_next_frame();
  rig.frame();
  // The caption is the content's first line, 12 points inside the modal's top-left corner.
  const std::optional<ui::Vec2> caption = rig.text_at(kExitCaption);
  ASSERT_TRUE(caption.has_value());
  // The place follows from the default size of 480 x 240, as nothing has been measured yet: (1280
  // - 480) / 2 = 400 and (800 - 240) / 2 = 280.
  EXPECT_EQ(caption->x, 400.0F + 12.0F);
  EXPECT_EQ(caption->y, 280.0F + 12.0F);
  EXPECT_TRUE(rig.shows(kExitQuestion));
  EXPECT_TRUE(rig.shows("Yes"));
  EXPECT_TRUE(rig.shows("No"));
  // The first frame draws with the default size but must already leave the measured one in memory,
  // since the second frame takes its place from it.
  const ui::Vec2 measured = stored_size(rig.harness().context());
  EXPECT_NE(measured, (ui::Vec2{480.0F, 240.0F}));
  EXPECT_GE(measured.x, 279.0F + 24.0F);
  rig.frame();
  const std::optional<ui::Vec2> moved = rig.text_at(kExitCaption);
  ASSERT_TRUE(moved.has_value());
  // The centred corner is rounded to whole points. A measured width of 303 would give 488.5, so
  // the corner would stand at 489 and the caption at 501.
  EXPECT_EQ(moved->x, std::round((1280.0F - measured.x) / 2.0F) + 12.0F);
  EXPECT_EQ(moved->y, std::round((800.0F - measured.y) / 2.0F) + 12.0F);
}

TEST(ExitConfirmation, EscapeRefusesWithSound25AndGivesTheFocusBack) {
  ExitRig rig;
  // The Exit entry is drawn once before it is given the focus, and one more frame runs before the
  // focus is checked.
  rig.frame();
  rig.focus_exit_entry();
  rig.frame();
  ASSERT_EQ(ui::focused_widget(rig.harness().context()), rig.exit_entry);
  rig.open_next_frame();
  rig.frame();
  // The focus is saved in the opening frame, before the dialog's default button takes it over.
  EXPECT_EQ(rig.state.exit_saved_focus, rig.exit_entry);
  rig.frame();
  rig.harness().key(ui::Key::Escape);
  EXPECT_FALSE(rig.frame());
  EXPECT_EQ(rig.state.frontend_overlay, kNoFrontendOverlay);
  EXPECT_EQ(rig.sounds, (std::vector<std::uint8_t>{kRefusalSound}));
  EXPECT_EQ(rig.state.home_focus_request, kHomeExitEntry);
  EXPECT_FALSE(rig.state.exit_saved_focus.has_value());
  rig.frame();
  // Nothing in this rig reads home_focus_request, so the focus can only have come back through the
  // confirmation itself. The request checked above is for a real home page.
  EXPECT_EQ(ui::focused_widget(rig.harness().context()), rig.exit_entry);
  EXPECT_FALSE(rig.shows(kExitQuestion));
}

TEST(ExitConfirmation, AwayFromHomeTheRefusalLeavesTheHomeFocusRequestAlone) {
  ExitRig rig;
  rig.facts.on_home = false;
  rig.open_next_frame();
  rig.frame();
  rig.harness().key(ui::Key::Escape);
  rig.frame();
  EXPECT_EQ(rig.state.frontend_overlay, kNoFrontendOverlay);
  // The refusal still closes the dialog here; on_home decides only whether the Exit entry is
  // requested for the focus.
  EXPECT_EQ(rig.state.home_focus_request, kNoHomeFocusRequest);
}

TEST(ExitConfirmation, OpeningAgainKeepsTheFirstSavedFocus) {
  ExitRig rig;
  rig.frame();
  rig.focus_exit_entry();
  rig.frame();
  rig.open_next_frame();
  rig.frame();
  ASSERT_EQ(rig.state.exit_saved_focus, rig.exit_entry);
  // The dialog's default button holds the focus now; a second opening must not save that.
  rig.frame();
  // A precondition: if the Exit entry still held the focus, saving it a second time would give the
  // same id and the check below would prove nothing.
  ASSERT_NE(ui::focused_widget(rig.harness().context()), rig.exit_entry);
  rig.open_next_frame();
  rig.frame();
  EXPECT_EQ(rig.state.exit_saved_focus, rig.exit_entry);
}

TEST(ExitConfirmation, TheOpeningClickOnTheBackdropDoesNotCloseItALaterOneDoes) {
  ExitRig rig;
  rig.open_next_frame();
  // The click is queued before the frame that opens the dialog, so both fall into the same frame.
  // The point lies far outside the modal, whose corner is at (400, 280).
  rig.harness().click_at({20.0F, 20.0F});
  rig.frame();
  EXPECT_EQ(rig.state.frontend_overlay, kExitConfirmationOverlay);
  EXPECT_TRUE(rig.sounds.empty());
  rig.frame();
  rig.harness().click_at({20.0F, 20.0F});
  rig.frame();
  EXPECT_EQ(rig.state.frontend_overlay, kNoFrontendOverlay);
  EXPECT_EQ(rig.sounds, (std::vector<std::uint8_t>{kRefusalSound}));
}

// Opens the confirmation and accepts it with Enter on the default button, Yes.
void accept(ExitRig& rig) {
  // One frame opens the dialog and a second lets Yes take the focus; only then can Enter reach it.
  // The fatal checks below leave this helper only, and the calling test runs on after them.
  rig.open_next_frame();
  rig.frame();
  rig.frame();
  rig.harness().key(ui::Key::Enter);
  ASSERT_FALSE(rig.frame());
  ASSERT_TRUE(rig.state.exit_close_deadline.has_value());
  ASSERT_EQ(rig.sounds, (std::vector<std::uint8_t>{kYesSound}));
}

// Frames until the window is asked to close, at most `limit`; the number of frames it took.
int frames_until_close(ExitRig& rig, int limit) {
  // Counts from 1, so a close in the very next frame gives 1. The result -1 means that all of the
  // frames ran without a close.
  for (int i = 1; i <= limit; ++i) {
    if (rig.frame()) return i;
  }
  return -1;
}

TEST(ExitConfirmation, YesThenEscapeWithinTheClosingPeriodStillQuits) {
  ExitRig rig;
  accept(rig);
  rig.harness().key(ui::Key::Escape);
  EXPECT_FALSE(rig.frame());
  EXPECT_EQ(rig.state.frontend_overlay, kExitConfirmationOverlay);
  EXPECT_EQ(rig.sounds.size(), 1u) << "no refusal during the closing period";
  // 0.6 s at 60 frames a second.
  const int frames = frames_until_close(rig, 60);
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 37);
  EXPECT_EQ(rig.state.frontend_overlay, kNoFrontendOverlay);
  // The data operation is cancelled once, on closing, and not again in the frames before it.
  EXPECT_EQ(rig.cancels, 1);
}

TEST(ExitConfirmation, ARunningSaveIsWaitedForBeforeTheWindowCloses) {
  ExitRig rig;
  accept(rig);
  rig.facts.save_running = true;
  // 60 frames are one second, well past the 0.6 s deadline, so only the running save can be
  // holding the window.
  EXPECT_EQ(frames_until_close(rig, 60), -1);
  EXPECT_TRUE(rig.shows(kExitSaving));
  EXPECT_EQ(rig.cancels, 0);
  rig.facts.save_running = false;
  // The deadline has long passed, so the first frame without the save closes the window; no new
  // period starts.
  EXPECT_EQ(frames_until_close(rig, 1), 1);
}

TEST(ExitConfirmation, ASaveThatNeverFinishesHoldsTheWindowOnlyAFewSeconds) {
  ExitRig rig;
  accept(rig);
  rig.facts.save_running = true;
  // The limit of 420 frames lies above the expected range, so a window that never closes gives -1
  // and fails the first check. The wait has to end after more than 300 and fewer than 360 frames.
  const int frames = frames_until_close(rig, 60 * 7);
  EXPECT_GT(frames, 60 * 5);
  EXPECT_LT(frames, 60 * 6);
  EXPECT_EQ(rig.cancels, 1);
}

TEST(ExitConfirmation, StringTablesReplaceTheBuiltInTextsAndEmptyEntriesDoNot) {
  ExitRig rig;
  frontend_menu::FrontendStringTables texts;
  // Entries 17 and 2140 replace the caption and the question. Entry 140 exists but is empty, and
  // the built-in Yes and No must still be shown.
  texts.base = {{17, "Quit"}, {2140, "Really quit?"}, {140, ""}};
  // The resources hold a pointer, so the tables have to live until the last frame that draws the
  // dialog.
  rig.resources.texts = &texts;
  rig.open_next_frame();
  rig.frame();
  EXPECT_TRUE(rig.shows("Quit"));
  EXPECT_TRUE(rig.shows("Really quit?"));
  EXPECT_TRUE(rig.shows("Yes"));
  EXPECT_TRUE(rig.shows("No"));
}

// Dialog 327 whose No button is disabled: the template has no Cancel button.
frontend_menu::DialogTemplate dialog_without_cancel() {
  frontend_menu::DialogTemplate dialog;
  dialog.rect = {0, 0, 186, 71};
  const frontend_menu::NameOrOrdinal button{
      frontend_menu::NameOrOrdinal::Kind::Ordinal, frontend_menu::kButtonClassOrdinal, {}};
  // The values are the id, the button class, the rectangle in dialog units and the style. Control
  // 1 is visible and the default button; control 2 is visible but disabled, which is what leaves
  // the template without a Cancel button.
  dialog.controls.push_back({1,
                             0,
                             button,
                             {7, 50, 75, 14},
                             dialog_geometry::kStyleVisible | dialog_geometry::kStyleDefaultPushButton,
                             0});
  dialog.controls.push_back(
      {2, 0, button, {104, 50, 75, 14}, dialog_geometry::kStyleVisible | dialog_geometry::kStyleDisabled, 0});
  // The same rectangles again, keyed by control id. Both lists must be changed together.
  dialog.control_rects = {{1, {7, 50, 75, 14}}, {2, {104, 50, 75, 14}}};
  return dialog;
}

TEST(ExitConfirmation, WithoutACancelButtonOnlyNoRefuses) {
  ExitRig rig;
  const frontend_menu::DialogTemplate dialog = dialog_without_cancel();
  // Checks the premise first: with a Cancel button in the template, Escape and the click would be
  // allowed to refuse.
  ASSERT_FALSE(dialog_geometry::has_cancel_button(dialog));
  rig.resources.dialog = &dialog;
  rig.open_next_frame();
  rig.frame();
  rig.frame();
  rig.harness().key(ui::Key::Escape);
  rig.frame();
  rig.harness().click_at({5.0F, 5.0F});
  rig.frame();
  EXPECT_EQ(rig.state.frontend_overlay, kExitConfirmationOverlay);
  EXPECT_TRUE(rig.sounds.empty());
}

}  // namespace
}  // namespace zk::frontend_ui
