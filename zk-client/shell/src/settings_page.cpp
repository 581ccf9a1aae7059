// The settings page: the preview step keys with their capture, Apply and Cancel, the game controls
// page with the save of what it applies, the controller input with its retry and the game-data
// folder's rows.
#include "zk/shell/settings_page.h"

#include <fmt/format.h>

#include "zk/controller_input/controls_store.h"
#include "zk/controller_input/game_controls_page.h"
#include "zk/data_source/folder_panel.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/page_dispatch.h"
#include "zk/shell/shell_pages.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::shell {
namespace {

constexpr float kSpSmallSize = 11.0F;
constexpr std::uint8_t kSpWrap = 255;

void sp_heading(ui::Ui& ui, std::string_view text) {
  ui::ui_label(ui, ui::WidgetText{.text = std::string(text), .size = kHeadingSize}, kSpWrap);
}

void sp_label(ui::Ui& ui, std::string_view text) {
  ui::ui_label(ui, ui::widget_text_from_str(text), kSpWrap);
}

void sp_small(ui::Ui& ui, std::string_view text) {
  ui::ui_label(ui, ui::WidgetText{.text = std::string(text), .size = kSpSmallSize}, kSpWrap);
}

ui::Response sp_button(ui::Ui& ui, std::string_view text) {
  return ui::ui_button(ui, ui::ButtonParams{.text = ui::widget_text_from_str(text)});
}

void sp_preview_keys(DesktopState& desktop, ui::Ui& ui) {
  sp_heading(ui, "Settings");
  sp_heading(ui, "Preview step keys");
  sp_label(ui, fmt::format("Active: left {}, right {}", ui::key_name(desktop.preview_step_left()),
                           ui::key_name(desktop.preview_step_right())));
  const PreviewKeyCapture& capture = desktop.preview_key_capture();
  {
    ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    for (const std::uint8_t target : {kCaptureStepLeft, kCaptureStepRight}) {
      const bool left = target == kCaptureStepLeft;
      const ui::Response change =
          sp_button(row, fmt::format("Change {} ({})", left ? "left" : "right",
                                     ui::key_name(left ? capture.pending_left : capture.pending_right)));
      if (!change.clicked) continue;
      desktop.start_preview_key_capture(target, change.id);
      ui::request_focus(ui.context(), change.id);
      desktop.set_preview_keys_status("Press one unmodified key. Navigation and editing keys are reserved.");
    }
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  if (capture.target == kCaptureStepLeft) sp_label(ui, "Waiting for the Step left key\u2026");
  if (capture.target == kCaptureStepRight) sp_label(ui, "Waiting for the Step right key\u2026");
  if (!desktop.preview_keys_status().empty()) sp_label(ui, desktop.preview_keys_status());
  {
    ui::Ui row = ui::ui_new_child(ui, ui::UiBuilder{.layout = 0});
    {
      ui::Ui apply =
          ui::ui_new_child(row, ui::UiBuilder{.layout = 0, .disabled = capture.target != kCaptureNone});
      if (sp_button(apply, "Apply preview keys").clicked) desktop.apply_preview_keys();
      static_cast<void>(ui::ui_allocate_space(row, apply.used_rect().width(), apply.used_rect().height()));
    }
    if (sp_button(row, "Cancel key changes").clicked) desktop.cancel_preview_key_changes();
    static_cast<void>(ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height()));
  }
  if (!desktop.preview_storage_status().empty()) sp_label(ui, desktop.preview_storage_status());
  sp_small(ui, "Manual preview controls only. Apply saves these keys to your user settings.");
}

void sp_game_controls(DesktopState& desktop, ui::Ui& ui) {
  controller_input::GameplayControlsPage& controls = desktop.controls_page();
  // The page has put its working copy in force; the store saves it, or says it applies for the run.
  if (controller_input::game_controls_page(controls, ui))
    static_cast<void>(controller_input::apply_gameplay_controls(controls));
}

void sp_controller(DesktopState& desktop, ui::Ui& ui) {
  sp_heading(ui, "Controller");
  controller_input::MatchInputFields& fields = desktop.input_fields();
  if (!fields.controller_status.empty()) sp_label(ui, fields.controller_status);
  if (sp_button(ui, "Retry controller input").clicked) {
    fields.controller_retry = true;
    ui::request_repaint(ui.context());
  }
}

void sp_data_folder(DesktopState& desktop, ui::Ui& ui) {
  data_source::DataSourceState& data = desktop.data();
  data_source::locate_game_row(data, ui);
  data_source::data_folder_path_row(data, ui);
  sp_label(ui,
           "The game's executable only marks its folder; it is never opened or launched. Only metadata and "
           "bounded file reads are used.");
  if (desktop.asset_store() != nullptr)
    sp_label(ui, fmt::format("Selected: {} ({} files)", desktop.data_folder(), desktop.indexed_file_count()));
  data_source::cancel_data_operation_row(data, ui);
}

}  // namespace

void settings_page(DesktopState& desktop, ui::Ui& ui) {
  sp_preview_keys(desktop, ui);
  ui::ui_separator(ui);
  sp_game_controls(desktop, ui);
  ui::ui_separator(ui);
  sp_controller(desktop, ui);
  ui::ui_separator(ui);
  sp_data_folder(desktop, ui);
  ui::ui_separator(ui);
  sp_label(ui, kSettingsClosingNote);
}

void ShellPageServices::settings_page(DesktopState& desktop, ui::Ui& ui) {
  shell::settings_page(desktop, ui);
}

}  // namespace zk::shell
