// The terrain box of the setup page.
#include "zk/setup_selectors/terrain_box.h"

#include <string>

#include "zk/base/crash.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/tab_list.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::setup_selectors {
namespace {

namespace rects = setup_control_rects;

constexpr ui::Color32 kBevelFill = ui::Color32::rgba(0, 160, 240, 255);
constexpr ui::Color32 kTerrainFocusCue = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhiteTint = ui::Color32::rgba(255, 255, 255, 255);
// The preview sits inside the bevel's two rings with a template, and the bevel outside the control
// without one.
constexpr float kBevelRings = 2.0F;
constexpr std::uint16_t kTerrainHintString = 371;
// The notice's strip along the preview's lower edge.
constexpr float kNoticeHeight = 16.0F;
constexpr float kNoticeInset = 4.0F;

constexpr std::string_view kChooseTerrain = "Choose terrain";
constexpr std::string_view kPreparingTerrain = "Preparing selected terrain…";
constexpr std::string_view kAvailableDescription =
    "Regenerate from the retained type preference. Show context menu opens Terrain editor.";
constexpr std::string_view kUnavailableDescription =
    "Regeneration unavailable. Show context menu opens Terrain editor.";
constexpr std::string_view kAvailableHint =
    "Regenerate from the retained terrain type preference. Right click, F2 or Shift+F10 opens its editor.";
constexpr std::string_view kUnavailableHint =
    "The selected terrain controller is unavailable. Right click, F2 or Shift+F10 opens Terrain editor.";

// A negative amount shrinks the rectangle: with -2 a pair of edges at 10 and 50 becomes 12 and 48.
ui::Rect grown(const ui::Rect& rect, float by) {
  return ui::Rect{{rect.min.x - by, rect.min.y - by}, {rect.max.x + by, rect.max.y + by}};
}

// Each failing step leaves its reason in the terrain status and returns, so the started flag and
// the sound follow only when the service has accepted the request. The clock is read only once
// regeneration is known to be available.
void regenerate(TerrainBoxFields& fields, TerrainBoxServices& services, bool available) {
  if (!available) {
    *fields.terrain_status = std::string(kTerrainControllerUnavailable);
    return;
  }
  auto seconds = services.frontend_clock_seconds();
  if (!seconds) {
    *fields.terrain_status = std::move(seconds.error());
    return;
  }
  if (auto refusal = services.regenerate_selected_landscape(*seconds)) {
    *fields.terrain_status = std::move(*refusal);
    return;
  }
  // The flag is only raised here; clearing it is left to its owner.
  if (fields.regeneration_started != nullptr) *fields.regeneration_started = true;
  services.request_frontend_sound(kTerrainCue);
}

}  // namespace

// Paints the box, then makes it a control, then acts on the input of this frame. The status
// pointer is required, while the focus request, the started flag and the page hint may be null.
ui::Response setup_terrain_box(ui::Ui& ui, rects::SetupPageLayout& layout, TerrainBoxFields& fields,
                               TerrainBoxServices& services) {
  ZK_CHECK(fields.terrain_status != nullptr, "the terrain box reports into the terrain status");
  const ui::Rect rect = rects::setup_control_rect(layout, rects::kTerrainBox);
  // The control's own rectangle is the bevel in one case and the preview in the other. For a
  // control from 100 to 200 the preview runs from 102 to 198 with a template; without one the
  // bevel runs from 98 to 202.
  const ui::Rect preview = layout.template_present ? grown(rect, -kBevelRings) : rect;
  const ui::Rect bevel = layout.template_present ? rect : grown(rect, kBevelRings);
  // Painted first, so that the preview or the label lies on top of the bevel's fill.
  frontend_controls::paint_bevel(ui.painter(), bevel, true, kBevelFill);
  if (fields.terrain_preview) {
    (void)ui::painter_image(ui.painter(), *fields.terrain_preview, preview,
                            ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kWhiteTint);
  } else {
    (void)frontend_controls::original_label_str(
        ui, rect, fields.data_operation_busy ? kPreparingTerrain : kChooseTerrain);
  }
  if (!fields.terrain_notice.empty()) {
    // The strip is measured up from the preview's bottom: with the preview ending at 200 it starts
    // at 184.
    const ui::Rect strip{{preview.min.x + kNoticeInset, preview.max.y - kNoticeHeight}, preview.max};
    (void)frontend_controls::original_label_str(ui, strip, fields.terrain_notice);
  }

  // Asked once, so that the description, the click and the hint of one frame agree.
  const bool available = services.can_regenerate_selected_landscape();
  // A frame dialog over the page keeps the request until it closes.
  bool claim = false;
  // The request is used up here but carried out further down, because focus needs the response of
  // a control that has not been made yet.
  if (fields.focus_terrain_request != nullptr && *fields.focus_terrain_request != 0 &&
      !fields.frontend_modal_open) {
    claim = true;
    *fields.focus_terrain_request = 0;
  }

  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "choose-terrain");
  builder.max_rect = rect;
  builder.disabled = fields.data_operation_busy;
  ui::Ui region = ui::ui_new_child(ui, builder);
  frontend_controls::apply_original_visuals(region);
  const ui::Response response =
      ui::ui_interact(region, rect, ui::widget_id_with_key(region.id(), "button"), ui::kSenseClickFocusable);
  if (claim) ui::request_focus_and_scroll(response);

  ui::ControlInfo info;
  info.label = std::string(kChooseTerrain);
  info.enabled = region.enabled();
  info.kind = ui::kKindButton;
  ui::describe_widget_node(ui.context(), response.id, rect, std::move(info));
  ui::update_widget_node(ui.context(), response.id, [&](ui::AccessNode& node) {
    node.description = std::string(available ? kAvailableDescription : kUnavailableDescription);
    // The description was assigned just above, so the optional holds a string that can be appended
    // to.
    if (!fields.terrain_notice.empty()) *node.description += " " + std::string(fields.terrain_notice);
  });
  frontend_controls::paint_focus_cue(region, response, kTerrainFocusCue, true);
  dialog_geometry::register_tab_stop(layout.geometry, rects::kTerrainBox, response);
  hints::accessible_text_node(region, response,
                              fields.frontend_text ? fields.frontend_text(kTerrainHintString) : std::nullopt);

  // A context request wins over a click of the same frame.
  if (lists::context_menu_requested(ui.context(), response) && !fields.data_operation_busy) {
    // The sound follows only if the editor reports that it opened.
    if (services.open_terrain_editor()) services.request_frontend_sound(kTerrainCue);
  } else if (response.clicked && !fields.data_operation_busy) {
    regenerate(fields, services, available);
  }

  if (fields.page_hint != nullptr && (response.hovered || ui::response_has_focus(response))) {
    *fields.page_hint = std::string(available ? kAvailableHint : kUnavailableHint);
  }
  return response;
}

}  // namespace zk::setup_selectors
