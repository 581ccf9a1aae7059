// The original mission panel's controls in the template's places.
#include "zk/mission_original_page/mission_panel.h"

#include <utility>

#include "zk/dialog_geometry/press_state.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/missions/mission_choices.h"
#include "zk/missions/mission_number_choice.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::mission_original_page {
namespace {

// Builds one frame of the panel inside an area reserved from the caller's ui: the backdrop first,
// then the mission choice, the two captions and the start button. A single geometry object carries
// the template, the origin and the tab stops through the call, so the origin is set before the
// first control is placed and the tab order is applied after the last one is registered. The view
// is only read; a picked mission and a start go back to the caller in the result. Enter is
// examined after the button is drawn, so a click has precedence over the key.
constexpr ui::Vec2 kDefaultPanelSize{609.0F, 323.0F};
// The fallback rectangles give left, top, width and height in dialog units: the start control {67,
// 171, 275, 22} reaches to 342 across and 193 down.
constexpr dialog_geometry::DialogUnitsRect kSelectionRect{84, 39, 241, 109};
constexpr dialog_geometry::DialogUnitsRect kHumanCaptionRect{84, 157, 104, 8};
constexpr dialog_geometry::DialogUnitsRect kOpponentCaptionRect{216, 157, 110, 8};
constexpr dialog_geometry::DialogUnitsRect kStartRect{67, 171, 275, 22};
constexpr std::uint16_t kStartLabelString = 3003;
constexpr std::uint16_t kLandscapeHelpString = 371;
// Opaque white as a tint leaves the colours of the picture as they are.
constexpr ui::Color32 kBackdropTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kFocusCueColour = ui::Color32::rgba(0, 0, 0, 255);

// Gives nullopt when there is no string table at all; an empty string from the table is passed on
// as it is.
std::optional<std::string> panel_string(const MissionDialogResources& resources, std::uint16_t id) {
  if (resources.texts == nullptr) return std::nullopt;
  return hints::original_string(*resources.texts, id);
}

// The label's response is dropped because nothing in the panel reacts to a caption.
void caption(ui::Ui& panel, const ui::Rect& rect, std::string_view text) {
  dialog_geometry::LabelParams label;
  label.text = ui::widget_text_from_str(text);
  static_cast<void>(dialog_geometry::put_widget_at(panel, rect, label));
}

}  // namespace

// Expects view.progress to be set, since it is dereferenced for the mission choice in every frame;
// its default is null. Each of the resources may be missing.
missions::MissionPanelResult original_mission_panel(ui::Ui& ui, const MissionPanelView& view,
                                                    const MissionDialogResources& resources) {
  missions::MissionPanelResult result;
  const std::optional<std::string> start_string = panel_string(resources, kStartLabelString);
  // The view handed over points into start_string, which must outlive this call. For mission 7 the
  // label is "Start mission 7" without a string, and "Go to battle#now" gives "Go to battle7".
  const std::string start_label = missions::mission_start_label(
      start_string ? std::optional<std::string_view>(*start_string) : std::nullopt, view.selected);

  dialog_geometry::DialogGeometry geometry;
  // A missing template is a normal case: dialog_template stays empty, the default size is used,
  // the fonts are left alone and Enter cannot start a mission.
  if (resources.templates != nullptr) {
    if (const auto found = resources.templates->find(kPanelTemplate); found != resources.templates->end())
      geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
  }
  // Points into the caller's bitmap map, so it is good only for this call; null means the panel is
  // drawn without a backdrop.
  const ui::TextureHandle* backdrop = nullptr;
  if (resources.bitmaps != nullptr) {
    if (const auto found = resources.bitmaps->find(kPanelBitmap); found != resources.bitmaps->end())
      backdrop = &found->second;
  }

  const ui::Vec2 size =
      geometry.dialog_template ? dialog_geometry::dialog_size_points(geometry) : kDefaultPanelSize;
  // Taking the space from the caller's ui makes the page lay out its next widgets after the panel;
  // the child ui then places its controls freely within that area.
  const ui::Rect area = ui::ui_allocate_space(ui, size.x, size.y);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "mission-panel");
  builder.max_rect = area;
  ui::Ui panel = ui::ui_new_child(ui, builder);
  geometry.origin = area.min;
  {
    // Gives the whole panel a name for accessibility. It senses nothing, so it does not take
    // clicks from the controls above it.
    ui::ControlInfo info;
    info.kind = ui::kKindImage;
    info.label = std::string(kPanelLabel);
    const ui::Response region = ui::ui_interact(
        panel, area, ui::widget_id_with_key(panel.id(), "mission-panel-page"), ui::kSenseNone);
    ui::describe_widget_node(panel.context(), region.id, area, std::move(info));
  }
  if (geometry.dialog_template && geometry.dialog_template->font)
    font_roles::apply_template_fonts(panel, &*geometry.dialog_template->font);
  frontend_controls::apply_original_visuals(panel);
  // Painted before any control, as later painting lies on top.
  if (backdrop != nullptr) {
    static_cast<void>(ui::painter_image(panel.painter(), backdrop->id(), area,
                                        ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kBackdropTint));
  }

  // The mission-number choice; every widget it adds is a tab stop of its control.
  const ui::Rect selection_rect =
      dialog_geometry::template_control_rect(geometry, kSelectionControl, kSelectionRect);
  {
    // Must be taken before the choice is drawn: register_added_tab_stops compares against it to
    // find the widgets the choice added. Taken afterwards, it would already contain them.
    const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(panel.context());
    ui::UiBuilder selection_builder;
    selection_builder.id = ui::widget_id_with_key(panel.id(), "mission-original-selection");
    selection_builder.max_rect = selection_rect;
    selection_builder.layout = 1;
    ui::Ui selection = ui::ui_new_child(panel, selection_builder);
    frontend_controls::apply_original_visuals(selection);
    // The choice edits this copy, which leaves the view as the caller gave it.
    missions::OriginalMissionNumber chosen = view.selected;
    const ui::ChoicePopupResponse choice = missions::mission_number_choice(selection, chosen, *view.progress);
    // Picking the mission that is already selected reports nothing, so the caller sees a request
    // only for a different one.
    if (choice.anchor.changed && !(chosen == view.selected)) result.mission = chosen;
    dialog_geometry::register_added_tab_stops(geometry, panel.context(), kSelectionControl, earlier);
  }
  {
    // The help node covers the same rectangle as the choice but senses nothing, so the choice
    // keeps its input. Its label stays empty unless the prepared mission is the selected one and
    // the string exists.
    ui::ControlInfo help;
    help.kind = ui::kKindLabel;
    if (view.prepared_here) {
      if (auto text = panel_string(resources, kLandscapeHelpString)) help.label = std::move(*text);
    }
    const ui::Response region = ui::ui_interact(
        panel, selection_rect, ui::widget_id_with_key(panel.id(), "mission-landscape-help"), ui::kSenseNone);
    ui::describe_widget_node(panel.context(), region.id, selection_rect, std::move(help));
  }
  caption(panel, dialog_geometry::template_control_rect(geometry, kHumanCaptionControl, kHumanCaptionRect),
          view.human_caption);
  caption(panel,
          dialog_geometry::template_control_rect(geometry, kOpponentCaptionControl, kOpponentCaptionRect),
          kOpponentCaption);

  bool clicked = false;
  {
    const ui::Rect start_rect = dialog_geometry::template_control_rect(geometry, kStartControl, kStartRect);
    ui::UiBuilder start_builder;
    start_builder.id = ui::widget_id_with_key_index(panel.id(), "dialog-template-control", kStartControl);
    start_builder.max_rect = start_rect;
    start_builder.disabled = !view.start_enabled;
    ui::Ui control = ui::ui_new_child(panel, start_builder);
    frontend_controls::apply_original_visuals(control);
    ui::ButtonParams params;
    params.text = ui::widget_text_from_string(start_label);
    const ui::Response button = dialog_geometry::put_button_at(control, start_rect, params);
    frontend_controls::paint_focus_cue(control, button, kFocusCueColour, true);
    dialog_geometry::register_tab_stop(geometry, kStartControl, button);
    // The enabled flag is tested here as well as on the child ui, so a start is never reported
    // while it is false.
    clicked = button.clicked && view.start_enabled;
  }
  const bool enter_starts = geometry.dialog_template &&
                            dialog_geometry::default_button_id(*geometry.dialog_template) == kStartControl;
  // The order of the tests matters: the key is consumed last, and only when it will start the
  // mission. With a drop-down list open, or after a click in this frame, Enter is left in the
  // input for others.
  const bool enter = !clicked && enter_starts && view.start_enabled && !ui::is_popup_open(panel.context()) &&
                     ui::with_input(panel.context(), [](ui::InputState& input) {
                       return ui::consume_key(input, ui::Modifiers{}, ui::Key::Enter) > 0;
                     });
  result.start = clicked || enter;
  // Needs all stops registered, those of the choice as well as the start button.
  dialog_geometry::apply_dialog_tab_order(geometry, panel);
  static_cast<void>(ui::ui_allocate_space(ui, 0.0F, 0.0F));
  return result;
}

}  // namespace zk::mission_original_page
