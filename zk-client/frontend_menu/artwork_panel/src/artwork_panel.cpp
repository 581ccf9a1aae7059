// The artwork import panel. It starts no job and writes nothing: Retry asks for the mark that keeps
// the front end from importing again to be cleared, and Cancel for the running job's flag to be
// raised and its request forgotten, so that the late result is dropped by the result pump.
#include "zk/artwork_panel/artwork_panel.h"

#include <optional>
#include <string>

#include "zk/data_source/data_source_state.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/ui/context.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::artwork_panel {

namespace {

// A section with no stored byte counts as closed, so the panel starts collapsed. The guard lives
// only for this call and is released before any widget is drawn.
bool section_open(const ui::UiContext& context, ui::WidgetId key) {
  const ui::WidgetMemoryGuard guard(context);
  return ui::widget_state_get_byte(guard.memory(), key).value_or(0) != 0;
}

void store_open(const ui::UiContext& context, ui::WidgetId key, bool open) {
  const ui::WidgetMemoryGuard guard(context);
  ui::widget_state_put_byte(guard.memory(), key, open ? 1 : 0);
}

}  // namespace

data_source::ArtworkPanelAction frontend_artwork_import_panel(const data_source::DataSourceState& state,
                                                              ui::Ui& ui) {
  data_source::ArtworkPanelAction action;
  const ui::UiContext context = ui.context();
  if (const std::optional<std::string> note = font_roles::template_font_diagnostic(context))
    static_cast<void>(ui::ui_label(ui, ui::WidgetText{*note}, 255));

  // The ids come from the parent's id and fixed texts, so they are the same in every frame and the
  // stored open state is found again.
  const ui::WidgetId section = ui::widget_id_with_key(ui.id(), kArtworkSectionTitle);
  const ui::WidgetId open_key = ui::widget_id_with_key(section, "open");
  bool open = section_open(context, open_key);
  ui::ButtonParams header;
  header.id = section;
  header.text = ui::WidgetText{std::string(kArtworkSectionTitle)};
  const ui::Response header_response = ui::ui_button(ui, header);
  // The click is applied before the body is drawn, so the section opens or closes in the same
  // frame.
  if (header_response.clicked) open = !open;
  store_open(context, open_key, open);

  if (open) {
    ui::Ui body = ui::ui_new_child(ui, {.id = ui::widget_id_with_key(section, "body")});
    const std::string status =
        state.menu_art_status().empty() ? std::string(kNoFolderStatus) : state.menu_art_status();
    static_cast<void>(ui::ui_label(body, ui::WidgetText{status}, 255));
    static_cast<void>(ui::ui_label(body, ui::WidgetText{std::string(kArtworkNote)}, 255));

    // Retry needs an asset store to import from and an empty job slot; a cancelled job still
    // blocks it until it has left the slot.
    const bool retry_enabled = state.asset_store() != nullptr && state.slot.empty();
    ui::Ui retry_region = ui::ui_new_child(body, {.disabled = !retry_enabled});
    ui::ButtonParams retry;
    retry.id = ui::widget_id_with_key(section, kRetryArtwork);
    retry.text = ui::WidgetText{std::string(kRetryArtwork)};
    const ui::Response retry_response = ui::ui_button(retry_region, retry);
    // A focus request waits in the state until Retry is enabled, so the focus does not go to a
    // disabled button.
    if (retry_enabled && state.menu_art_focus_request()) {
      const ui::WidgetId requested = *state.menu_art_focus_request();
      // The request is reported as taken even when the focus stays where it is; otherwise it would
      // be considered again in later frames.
      action.focus_request_taken = true;
      const std::optional<ui::WidgetId> focused = ui::focused_widget(context);
      // The focus moves only if nothing has it or if it is still on the widget named in the
      // request. A user who has gone on to another control is not pulled back.
      if (!focused || *focused == requested) {
        ui::request_focus(context, retry_response.id);
        ui::scroll_to_response(retry_response, 0);
      }
    }
    if (retry_response.clicked && retry_enabled) action.import_again = true;
    frontend_controls::paint_contrast_focus_cue(retry_region, retry_response);
    // The child regions take their space in the layout, so that what follows is placed below them.
    ui::take_used_space(body, retry_region);

    // Both conditions are needed: the slot may be busy with another kind of data job, which this
    // button must not offer to cancel.
    if (state.menu_art_job() && !state.slot.empty()) {
      ui::ButtonParams cancel;
      cancel.id = ui::widget_id_with_key(section, kCancelArtwork);
      cancel.text = ui::WidgetText{std::string(kCancelArtwork)};
      const ui::Response cancel_response = ui::ui_button(body, cancel);
      if (cancel_response.clicked) {
        // The id of the pressed button goes out with the action, because Cancel disappears once
        // the request is forgotten and the focus then needs a new place.
        action.cancelled_from = cancel_response.id;
        action.cancelled_status = std::string(kArtworkCancelled);
      }
      frontend_controls::paint_contrast_focus_cue(body, cancel_response);
    }
    ui::take_used_space(ui, body);
  }
  // The header's cue is painted after the body, whether the section is open or closed.
  frontend_controls::paint_contrast_focus_cue(ui, header_response);
  return action;
}

}  // namespace zk::artwork_panel
