// The mission result dialog's modal frame, its lines and buttons, and its dismissal.
#include "zk/mission_original_page/mission_result_dialog.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::mission_original_page {
namespace {

// Turns the mission state into one frame of a modal and gathers every way of closing it into a
// single dismissal. mission_result_content decides whether there is something to show and what;
// the template, if found, supplies the places, the OK caption and the closing rules, and
// draw_dialog paints it all inside a scroll area. The state is changed in two places: the fresh
// flag is taken in the first frame shown, and dismiss clears the result. A retry is only reported,
// and the caller carries out the save.
constexpr float kOutsideGrowth = 12.0F;
constexpr ui::Color32 kOpaqueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhiteTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kScrollBarWidth = 8.0F;

constexpr std::uint16_t kTitleString = 3000;
constexpr std::uint16_t kCompletedString = 3009;
constexpr std::uint16_t kNotCompletedString = 3017;
constexpr std::uint16_t kFinalString = 3019;
// The retry sits below the OK button; the templates have no control for it.
constexpr dialog_geometry::DialogUnitsRect kOrdinaryRetryRect{40, 78, 139, 14};
constexpr dialog_geometry::DialogUnitsRect kFinalRetryRect{74, 138, 150, 14};

// Treats an empty string like a missing one, so mission_result_content has just one case of absent
// text to handle.
std::optional<std::string> string_of(const MissionDialogResources& resources, std::uint16_t id) {
  if (resources.texts == nullptr) return std::nullopt;
  std::optional<std::string> text = hints::original_string(*resources.texts, id);
  if (text && text->empty()) return std::nullopt;
  return text;
}

// Carries the four numbers over in the same order, from the result content's indexed form to the
// form the geometry functions take.
dialog_geometry::DialogUnitsRect units(const missions::DialogUnitsRect& r) {
  return {r[0], r[1], r[2], r[3]};
}

struct DialogPresses {
  bool ok = false;
  bool retry = false;
};

// Inputs of draw_dialog for one frame. It holds references, so it must not outlive the call that
// fills it; geometry is not const because drawing sets its origin and tab stops.
struct DialogFrame {
  const missions::MissionResultContent& content;
  const MissionDialogResources& resources;
  dialog_geometry::DialogGeometry& geometry;
  const std::string& ok_caption;
  bool focus_ok = false;
};

DialogPresses draw_dialog(ui::Ui& inner, const DialogFrame& d) {
  // Without a template the size depends on the kind of result: 435 by 228 points after the final
  // mission, 279 by 145 otherwise.
  const ui::Vec2 size = d.geometry.dialog_template
                            ? dialog_geometry::dialog_size_points(d.geometry)
                            : (d.content.final_mission ? ui::Vec2{435.0F, 228.0F} : ui::Vec2{279.0F, 145.0F});
  const ui::Rect area = ui::ui_allocate_space(inner, size.x, size.y);
  // Taken from the area allocated in this frame, so that the controls stay with the picture when
  // the scroll area moves it. It must precede every template_control_rect call.
  d.geometry.origin = area.min;
  if (d.resources.bitmaps != nullptr) {
    // A missing picture only leaves the background out; lines and buttons are drawn regardless.
    if (const auto found = d.resources.bitmaps->find(d.content.picture);
        found != d.resources.bitmaps->end()) {
      static_cast<void>(ui::painter_image(inner.painter(), found->second.id(), area,
                                          ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhiteTint));
    }
  }
  {
    ui::ControlInfo page;
    page.kind = ui::kKindLabel;
    page.label = d.content.page_label;
    const ui::Response region = ui::ui_interact(
        inner, area, ui::widget_id_with_key(inner.id(), "mission-dialog-page"), ui::kSenseNone);
    ui::describe_widget_node(inner.context(), region.id, area, std::move(page));
  }
  for (const missions::MissionResultLine& line : d.content.lines) {
    const ui::Rect rect = dialog_geometry::template_control_rect(d.geometry, line.control, units(line.rect));
    dialog_geometry::LabelParams label;
    label.text = ui::widget_text_from_string(line.text);
    const ui::Response shown = dialog_geometry::put_widget_at(inner, rect, label);
    ui::ControlInfo info;
    info.kind = ui::kKindLabel;
    info.label = line.text;
    // The control number alone tells the nodes of the lines apart, so two lines of one result must
    // not share it.
    const ui::WidgetId node = ui::widget_id_with_key_index(inner.id(), "mission-dialog-label", line.control);
    // Uses the rectangle the label really took, which keeps the accessible node on the visible
    // text.
    const ui::Response described = ui::ui_interact(inner, shown.rect, node, ui::kSenseNone);
    ui::describe_widget_node(inner.context(), described.id, shown.rect, std::move(info));
  }
  DialogPresses pressed;
  const auto button = [&](std::uint32_t control, const dialog_geometry::DialogUnitsRect& fallback,
                          const std::string& text, bool focus) {
    ui::ButtonParams params;
    params.text = ui::widget_text_from_string(text);
    const ui::Response response = dialog_geometry::put_button_at(
        inner, dialog_geometry::template_control_rect(d.geometry, control, fallback), params);
    dialog_geometry::register_tab_stop(d.geometry, control, response);
    // Requested only when the caller asks for it. A request in every frame would pull the focus
    // back to OK and keep the keyboard from reaching the retry button.
    if (focus) ui::request_focus(inner.context(), response.id);
    frontend_controls::paint_focus_cue(inner, response, kOpaqueBlack, true);
    return response.clicked;
  };
  pressed.ok = button(missions::kOkControl, units(d.content.ok_rect), d.ok_caption, d.focus_ok);
  // When no retry is offered the button does not exist and pressed.retry stays false.
  if (d.content.offer_retry) {
    pressed.retry = button(kRetryControl, d.content.final_mission ? kFinalRetryRect : kOrdinaryRetryRect,
                           std::string(missions::kRetrySaveText), false);
  }
  dialog_geometry::apply_dialog_tab_order(d.geometry, inner);
  return pressed;
}

// Clears only what keeps the dialog up. The last outcome, a pending outcome and a running save are
// left alone, so closing the dialog does not abandon the save.
void dismiss(mission_progress::MissionState& state) {
  state.final_mission_result.reset();
  state.mission_result_fresh = false;
}

}  // namespace

MissionDialogOutcome mission_result_dialog(mission_progress::MissionState& state,
                                           const MissionDialogResources& resources,
                                           const ui::UiContext& context) {
  MissionDialogOutcome outcome;
  // Filled by position: title, completed, not completed, final. A swap would compile and show the
  // wrong text.
  const missions::MissionResultStrings strings{
      string_of(resources, kTitleString), string_of(resources, kCompletedString),
      string_of(resources, kNotCompletedString), string_of(resources, kFinalString)};
  const std::optional<missions::MissionResultContent> shown =
      missions::mission_result_content(state, strings);
  // Leaves before the modal is created and before any key is consumed, so Enter and Escape remain
  // available to the rest of the page.
  if (!shown) return outcome;
  // Taken only after the early return, so the flag survives until a frame really shows the dialog.
  // That frame gives OK the focus; later ones see false.
  const bool fresh = std::exchange(state.mission_result_fresh, false);

  const frontend_menu::DialogTemplate* dialog = nullptr;
  if (resources.templates != nullptr) {
    if (const auto found = resources.templates->find(shown->template_number);
        found != resources.templates->end())
      dialog = &found->second;
  }
  dialog_geometry::DialogGeometry geometry;
  // Without a template every way of closing works. With one, Enter needs OK as the default button,
  // and Escape or a click beside the dialog needs a Cancel button.
  bool enter_closes = true;
  bool cancel_closes = true;
  std::string ok_caption = "OK";
  if (dialog != nullptr) {
    geometry.dialog_template = *dialog;
    enter_closes = dialog_geometry::default_button_id(*dialog) == missions::kOkControl;
    cancel_closes = dialog_geometry::has_cancel_button(*dialog);
    // A caption that is absent or empty in the template keeps the built-in "OK".
    if (const auto caption = dialog->control_texts.find(missions::kOkControl);
        caption != dialog->control_texts.end() && !caption->second.empty())
      ok_caption = caption->second;
  }

  // The template number is part of the id, so the ordinary dialog (2144) and the final one (2145)
  // are different modals to the ui.
  frontend_controls::ClassicModal modal(
      context,
      frontend_controls::ClassicModalIds(ui::widget_id_with_key_index(
          ui::widget_id_from_key(kResultDialogKey), "template", shown->template_number)),
      {});
  ui::Ui& content = modal.content();
  font_roles::apply_template_fonts(content, dialog != nullptr && dialog->font ? &*dialog->font : nullptr);
  frontend_controls::apply_original_visuals(content);
  static_cast<void>(ui::ui_label(content, shown->title));

  // The dialog has a fixed size, so scrolling keeps its buttons reachable in a window that is too
  // small for it.
  ui::ScrollArea scroll;
  scroll.bar_thickness = kScrollBarWidth;
  scroll.scroll_x = true;
  const DialogFrame frame_inputs{*shown, resources, geometry, ok_caption, fresh};
  const DialogPresses pressed = ui::scroll_area_show(content, scroll, [&](ui::Ui& inner) {
                                  return draw_dialog(inner, frame_inputs);
                                }).inner;
  // The outside-click test below needs this final frame rectangle, so the modal is finished first.
  const ui::Rect frame = modal.finish();

  // Skipped when OK was already pressed in this frame, and the key is consumed only if it closes
  // the dialog.
  const bool enter = !pressed.ok && enter_closes && ui::with_input(context, [](ui::InputState& input) {
    return ui::consume_key(input, ui::Modifiers{}, ui::Key::Enter) > 0;
  });
  const bool escape = cancel_closes && frontend_controls::consume_escape(context);
  // A click just outside the frame still counts as inside.
  const ui::Rect grown{{frame.min.x - kOutsideGrowth, frame.min.y - kOutsideGrowth},
                       {frame.max.x + kOutsideGrowth, frame.max.y + kOutsideGrowth}};
  const bool outside_click = cancel_closes && modal.clicked_outside(grown);
  // A retry does not count as a dismissal, so the dialog stays up and can show how the new save
  // goes.
  outcome.retry_save = pressed.retry;
  if (pressed.ok || enter || escape || outside_click) {
    modal.forget_presence();
    dismiss(state);
    outcome.dismissed = true;
  }
  return outcome;
}

}  // namespace zk::mission_original_page
