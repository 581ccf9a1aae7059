// The exit confirmation's modal frame, its dialog and its outcome.
#include "zk/frontend_ui/exit_confirmation.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

// Runs one frame of the exit dialog and reports the result as a HomeChange inside an
// ExitModalOutcome; the state is taken const, so nothing here stores the change. Until a closing
// deadline is set, the frame shows the question and turns a button press, Escape or a backdrop
// click into acceptance or refusal. Once it is set, the dialog is still drawn but disabled, and
// frames are requested until the time has passed and a running save has ended or used up its extra
// wait. The drawing takes sizes and positions from the dialog template if there is one, otherwise
// from the constants below.
constexpr double kRepaintInterval = 0.05;
constexpr ui::Color32 kOpaqueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhiteTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kScrollBarWidth = 8.0F;
// The picture's top rows hold the earlier game's own caption, which the modal draws itself.
constexpr float kBitmapRowsLeftOut = 20.0F;

constexpr std::uint16_t kCaptionString = 17;
constexpr std::uint16_t kQuestionString = 2140;
constexpr std::uint16_t kYesString = 140;
constexpr std::uint16_t kNoString = 141;

constexpr std::uint32_t kQuestionControl = 1299;
constexpr std::uint32_t kYesControl = 1;
constexpr std::uint32_t kNoControl = 2;
// The values read as x, y, width and height in dialog units. Question and No end at the same right
// edge, 7 + 172 = 104 + 75 = 179, which leaves a margin of 7 in the 186 wide dialog; the buttons
// end at 50 + 14 = 64, 7 above its lower edge at 71.
constexpr dialog_geometry::DialogUnitsRect kQuestionRect{7, 7, 172, 40};
constexpr dialog_geometry::DialogUnitsRect kYesRect{7, 50, 75, 14};
constexpr dialog_geometry::DialogUnitsRect kNoRect{104, 50, 75, 14};
// The dialog's area without its template: 186 x 71 dialog units.
constexpr ui::Vec2 kFallbackDialogSize{279.0F, 115.0F};

// A missing table, an unknown id and an empty entry all end in the built-in text, so the dialog
// does not show a blank caption or button because of its resources.
std::string text_of(const ExitConfirmationResources& resources, std::uint16_t id, std::string_view built_in) {
  if (resources.texts != nullptr) {
    std::optional<std::string> text = hints::original_string(*resources.texts, id);
    if (text && !text->empty()) return *std::move(text);
  }
  return std::string(built_in);
}

// Splits seconds into whole seconds and nanoseconds: 0.05 becomes 0 and about 50,000,000. The
// upper bound keeps a fraction that rounds up to 1.0 from giving a full 1,000,000,000 nanoseconds.
ui::RepaintDelay delay_of(double seconds) {
  const double whole = std::floor(std::max(seconds, 0.0));
  return ui::RepaintDelay{static_cast<std::uint64_t>(whole),
                          static_cast<std::uint32_t>(std::min((seconds - whole) * 1e9, 999'999'999.0))};
}

struct DialogButtons {
  bool yes = false;
  bool no = false;
};

// Mostly references to locals of the modal function, so it must not outlive the frame that builds
// it. The geometry is mutable because drawing writes the origin and tab stops into it.
struct DialogFrame {
  const ExitConfirmationResources& resources;
  dialog_geometry::DialogGeometry& geometry;
  std::optional<std::uint32_t> default_button;
  const std::string& question;
  const std::string& yes;
  const std::string& no;
};

DialogButtons draw_dialog(ui::Ui& inner, const DialogFrame& d) {
  const ui::Vec2 size =
      d.geometry.dialog_template ? dialog_geometry::dialog_size_points(d.geometry) : kFallbackDialogSize;
  const ui::Rect area = ui::ui_allocate_space(inner, size.x, size.y);
  // The origin is known only after the space is allocated, and must be set before the control
  // rectangles below are worked out from this geometry.
  d.geometry.origin = area.min;
  if (d.resources.bitmaps != nullptr) {
    if (const auto found = d.resources.bitmaps->find(kExitBitmapId); found != d.resources.bitmaps->end()) {
      const auto pixels = ui::texture_meta(inner.context(), found->second.id());
      // Texture coordinates run from 0 to 1, so the rows left out become a fraction of the height:
      // 20 of 200 rows give 0.1. A height of zero would divide by zero and uses the whole picture
      // instead.
      const float top = pixels[1] > 0 ? kBitmapRowsLeftOut / static_cast<float>(pixels[1]) : 0.0F;
      static_cast<void>(ui::painter_image(inner.painter(), found->second.id(), area,
                                          ui::Rect{{0.0F, top}, {1.0F, 1.0F}}, kWhiteTint));
    }
  }
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key_index(inner.id(), "dialog-template-control", kQuestionControl);
    builder.max_rect = dialog_geometry::template_control_rect(d.geometry, kQuestionControl, kQuestionRect);
    ui::Ui question = ui::ui_new_child(inner, builder);
    frontend_controls::apply_original_visuals(question);
    // Taken before the label is added, so that the registration after it can tell the label's own
    // focus stops from those already there.
    const std::vector<ui::WidgetId> earlier = ui::focus_candidates(inner.context());
    static_cast<void>(ui::ui_label(question, d.question));
    dialog_geometry::register_added_tab_stops(d.geometry, inner.context(), kQuestionControl, earlier);
  }
  DialogButtons pressed;
  const auto button = [&](std::uint32_t control, const dialog_geometry::DialogUnitsRect& fallback,
                          const std::string& text) {
    ui::ButtonParams params;
    params.text = ui::widget_text_from_string(text);
    const ui::Response response = dialog_geometry::put_button_at(
        inner, dialog_geometry::template_control_rect(d.geometry, control, fallback), params);
    dialog_geometry::register_tab_stop(d.geometry, control, response);
    // An empty default_button equals no control id, so in that case neither button claims the
    // focus.
    if (d.default_button == control) frontend_controls::claim_dialog_focus(inner, response);
    frontend_controls::paint_focus_cue(inner, response, kOpaqueBlack, true);
    return response.clicked;
  };
  pressed.yes = button(kYesControl, kYesRect, d.yes);
  pressed.no = button(kNoControl, kNoRect, d.no);
  // Has to follow the question and both buttons, since each of them registers its tab stops in the
  // geometry first.
  dialog_geometry::apply_dialog_tab_order(d.geometry, inner);
  return pressed;
}

// The refusal gives the focus back to where it was; on the home page the Exit entry takes it.
HomeChange close_and_restore_focus(const ExitConfirmationState& state, const ExitFrameFacts& facts,
                                   const ui::UiContext& context) {
  // Without a saved widget no focus is requested here, and the change alone carries the Exit entry
  // when the home page is showing.
  if (state.exit_saved_focus) ui::request_focus(context, *state.exit_saved_focus);
  return HomeChange{.kind = HomeChangeKind::RefuseExit,
                    .item = facts.on_home ? kHomeExitEntry : kNoHomeFocusRequest};
}

}  // namespace

HomeChange open_exit_confirmation(const ui::UiContext& context) {
  // The focus is read when the dialog is asked for, before the modal is drawn and its default
  // button can claim it.
  return HomeChange{.kind = HomeChangeKind::OpenExitConfirmation, .focus = ui::focused_widget(context)};
}

ExitModalOutcome exit_confirmation_modal(const ExitConfirmationState& state,
                                         const ExitConfirmationResources& resources,
                                         const ExitFrameFacts& facts, const ui::UiContext& context) {
  ExitModalOutcome outcome;
  const double now = ui::with_input(context, [](ui::InputState& input) { return input.time; });
  bool waiting_for_save = false;
  if (state.exit_close_deadline) {
    // With a deadline of 100.0, a frame at 100.0 closes at once if no save is running. With one
    // running, closing waits until the save ends or the time reaches 100.0 + kExitSaveWaitSeconds,
    // whichever comes first.
    if (now >= *state.exit_close_deadline) {
      // A save in flight is waited for, bounded, so that the record it writes is not lost.
      waiting_for_save = facts.save_running && now < *state.exit_close_deadline + kExitSaveWaitSeconds;
      if (!waiting_for_save) {
        outcome.change = HomeChange{.kind = HomeChangeKind::EndExit};
        outcome.cancel_data_operation = true;
        ui::push_platform_command(context, ui::CommandClose{});
        outcome.window_closed = true;
        // Returns before any drawing, so the closing frame has no modal and handles no input.
        return outcome;
      }
      ui::request_repaint_after(context, delay_of(kRepaintInterval));
    } else {
      // Wakes no later than the deadline: with 0.02 seconds left the delay is 0.02, not 0.05.
      // Without these requests an idle window might not draw the frame that closes it.
      ui::request_repaint_after(context,
                                delay_of(std::min(*state.exit_close_deadline - now, kRepaintInterval)));
    }
  }

  const std::string caption = text_of(resources, kCaptionString, kExitCaption);
  const std::string question =
      waiting_for_save ? std::string(kExitSaving) : text_of(resources, kQuestionString, kExitQuestion);
  const std::string yes = text_of(resources, kYesString, "Yes");
  const std::string no = text_of(resources, kNoString, "No");

  dialog_geometry::DialogGeometry geometry;
  // These defaults hold only without a template. A template decides both, and may name no default
  // button or have no cancel button.
  std::optional<std::uint32_t> default_button = kYesControl;
  bool cancel_button = true;
  if (resources.dialog != nullptr) {
    geometry.dialog_template = *resources.dialog;
    default_button = dialog_geometry::default_button_id(*resources.dialog);
    cancel_button = dialog_geometry::has_cancel_button(*resources.dialog);
  }

  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kExitModalKey)),
      {.disabled = state.exit_close_deadline.has_value()});
  ui::Ui& content = modal.content();
  font_roles::apply_template_fonts(
      content, resources.dialog != nullptr && resources.dialog->font ? &*resources.dialog->font : nullptr);
  frontend_controls::apply_original_visuals(content);
  // Drawn outside the scroll area, so the caption stays in place when the dialog is scrolled.
  static_cast<void>(ui::ui_label(content, caption));

  ui::ScrollArea scroll;
  scroll.bar_thickness = kScrollBarWidth;
  scroll.scroll_x = true;
  const DialogFrame dialog{resources, geometry, default_button, question, yes, no};
  const DialogButtons pressed =
      ui::scroll_area_show(content, scroll, [&](ui::Ui& inner) { return draw_dialog(inner, dialog); }).inner;
  // The modal must be finished before the dismissal test, which needs the final frame rectangle to
  // tell whether the pointer is outside it.
  const ui::Rect frame = modal.finish();

  const bool escape = frontend_controls::consume_escape(context);
  // A click on the dimmed screen dismisses, but not the one that opened the dialog.
  const bool backdrop_click =
      modal.backdrop().clicked && !(modal.first_frame() && modal.pointer_outside(frame));
  const bool dismissal = escape || backdrop_click;
  if (dismissal) modal.forget_presence();

  // The deadline test keeps a second Yes from moving the closing time further away. The new
  // deadline travels in the change's time, and the immediate repaint lets the closing state show
  // without waiting for input.
  if (pressed.yes && !state.exit_close_deadline) {
    outcome.sound = kYesSound;
    outcome.change = HomeChange{.kind = HomeChangeKind::AcceptExit, .time = now + kExitClosingSeconds};
    // No always refuses while the question is open, but Escape and a backdrop click do so only if
    // the dialog has a cancel button. After acceptance neither can take the exit back.
    ui::request_repaint(context);
  } else if (!state.exit_close_deadline && (pressed.no || (dismissal && cancel_button))) {
    outcome.sound = kRefusalSound;
    outcome.change = close_and_restore_focus(state, facts, context);
  }
  return outcome;
}

}  // namespace zk::frontend_ui
