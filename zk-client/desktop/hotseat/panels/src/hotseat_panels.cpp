// The in-match panels, the control-tumbet section and the game controls window.
#include "zk/hotseat_panels/hotseat_panels.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>

#include "zk/controller_input/match_weapon_palette.h"
#include "zk/hotseat_panels/action_controls.h"
#include "zk/hotseat_panels/match_captions.h"
#include "zk/hotseat_panels/panel_button.h"
#include "zk/runtime/match_runtime.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/floating_window.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widgets.h"

namespace zk::hotseat_panels {
namespace {

constexpr float kHeadingSize = 22.0F;
constexpr float kSmallPrintSize = 11.0F;
constexpr float kWindowTitleSize = 18.0F;
constexpr float kTitleTextInset = 3.0F;
constexpr float kMinTitleWidth = 40.0F;
constexpr std::uint8_t kForegroundOrder = 2;
// The text under this key is only read here, by `hotseat_panels`, which prints it in small type.
constexpr std::string_view kAnnouncementDiagnosticKey = "original-announcement-diagnostic";
constexpr std::string_view kWindowOpenKey = "window-open";

// Draws `add` into a child of `parent` keyed `key`, which then takes the room the child used.
template <class Add>
void keyed_child(ui::Ui& parent, std::string_view key, Add&& add) {
  // The child's id comes from the parent's id and the key, not from its position, so it stays the
  // same when panels above it appear or disappear.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(parent.id(), key);
  ui::Ui child = ui::ui_new_child(parent, builder);
  add(child);
  take_child_space(parent, child);
}

ui::Response sized_label(ui::Ui& region, std::string text, float size,
                         std::optional<ui::Color32> color = {}) {
  ui::WidgetText widget = ui::widget_text_from_string(text);
  widget.size = size;
  widget.color = color;
  return ui::ui_label(region, std::move(widget), 255);
}

ui::Response coloured_label(ui::Ui& region, std::string text, std::optional<ui::Color32> color) {
  ui::WidgetText widget = ui::widget_text_from_string(text);
  widget.color = color;
  return ui::ui_label(region, std::move(widget), 255);
}

// Polite live text is read out by a screen reader when it changes, without interrupting speech.
// The label must be drawn first, since its response supplies the id of the node to change.
void make_polite(const ui::UiContext& context, const ui::Response& label) {
  ui::update_widget_node(context, label.id, [](ui::AccessNode& node) { node.live = ui::LiveRegion::Polite; });
}

// Returns a copy, so the caller may use the text after the memory guard is gone. An empty text
// counts as missing, which saves callers from drawing a blank line.
std::optional<std::string> memory_text(const ui::UiContext& context, std::string_view key) {
  const ui::WidgetMemoryGuard guard(context);
  std::optional<std::string> text = ui::widget_state_get_text(guard.memory(), ui::widget_id_from_key(key));
  if (text && text->empty()) return std::nullopt;
  return text;
}

// The id is derived from the title text. The stored rectangle and the open flag both hang on it,
// so changing the title also changes where they are looked up.
ui::WidgetId window_id() {
  return ui::widget_id_from_text(kControlsWindowTitle);
}

void set_window_open(const ui::UiContext& context, bool open) {
  const ui::WidgetMemoryGuard guard(context);
  ui::widget_state_put_byte(guard.memory(), ui::widget_id_with_key(window_id(), kWindowOpenKey),
                            open ? 1 : 0);
}

// The warning colour of the UI style, as the classic visuals set it.
constexpr ui::Color32 kWarningColour = ui::Color32::rgba(255, 200, 80, 255);

// Returns a pointer into `rows`, valid only as long as the HUD record behind them, or null when no
// row has this team. The first row wins if two share a number.
const std::string* team_name(std::span<const runtime::HudTeamRow> rows, std::uint64_t team) {
  for (const runtime::HudTeamRow& row : rows) {
    if (row.team == team) return &row.name;
  }
  return nullptr;
}

}  // namespace

// The running match is dropped and ended before the page is left, and the status line is cleared
// so that a message about the old match does not stay behind.
void InMatchPanelServices::end_match_and_leave(shell::DesktopState& desktop) {
  desktop.drop_running_match();
  desktop.end_match();
  desktop.clear_status_line();
  desktop.leave_current_page();
}

// One shared object serves all callers, which is harmless because the base class holds no data.
InMatchPanelServices& no_in_match_services() {
  static InMatchPanelServices services;
  return services;
}

ui::Rect default_controls_window_rect(const ui::Rect& screen) {
  // On a 1280 by 800 screen at the origin, the width is 1232 cut to 400 and the height is 800 * 3
  // / 5 = 480, so the window starts at (440, 160).
  const float width =
      std::clamp(screen.width() - kWindowScreenMargin, kWindowMinWidth, kWindowMaxDefaultWidth);
  const float height =
      std::max(screen.height() * kWindowHeightParts / kWindowHeightWhole, kWindowMinDefaultHeight);
  const ui::Vec2 min{screen.min.x + (screen.width() - width) / 2.0F,
                     screen.min.y + (screen.height() - height) / 2.0F};
  ui::Rect rect = ui::Rect::from_min_size(min, {width, height});
  // A screen narrower than the smallest window keeps the left edge and the smallest width.
  const float limited = std::clamp(rect.width(), kWindowMinWidth, std::max(screen.width(), kWindowMinWidth));
  rect.max.x = rect.min.x + limited;
  return rect;
}

// A flag that was never stored reads as closed. The flag lives in widget memory rather than on the
// desktop, so every caller needs the UI context.
bool controls_window_open(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  return ui::widget_state_get_byte(guard.memory(), ui::widget_id_with_key(window_id(), kWindowOpenKey))
             .value_or(0) == 1;
}

void game_controls_window(shell::DesktopState& desktop, const ui::UiContext& context,
                          InMatchPanelServices& services) {
  const ui::WidgetId id = window_id();
  // The stored rectangle wins over the centred default, so the window returns to where the user
  // left it.
  const ui::Rect screen = ui::screen_rect(context);
  const ui::Rect start =
      ui::floating_window_stored_rect(context, id).value_or(default_controls_window_rect(screen));
  // Only the width is limited here, from the left edge: a stored width of 1000 becomes 800 on an
  // 800-point screen. The upper bound is never below the minimum width, as `std::clamp` requires.
  ui::Rect rect = start;
  rect.max.x =
      rect.min.x + std::clamp(rect.width(), kWindowMinWidth, std::max(screen.width(), kWindowMinWidth));

  // The title is centred vertically in its row by assuming a line height of 1.25 times the text
  // size: (28 - 22.5) / 2 gives an offset of 2.75 points.
  const ui::FloatingWindowFrame frame{
      .id = id,
      .title = kControlsWindowTitle,
      .close_text = kCloseBoxText,
      .inset = kWindowInset,
      .title_height = kWindowTitleHeight,
      .title_size = kWindowTitleSize,
      .title_offset = {kTitleTextInset, (kWindowTitleHeight - kWindowTitleSize * 1.25F) / 2.0F},
      .min_title_width = kMinTitleWidth,
      .close_box = kWindowCloseBox,
      .small_close = true,
      .grip = kWindowGrip,
      .resize_min_width = kWindowResizeMinWidth,
      .resize_min_height = kWindowResizeMinHeight,
      .resize_within_screen = true,
      .order = kForegroundOrder,
  };
  // The editor in a scroll area below the title row.
  const bool close =
      ui::floating_window_show(context, frame, start, rect, [&](ui::Ui& body, const ui::Rect& window) {
        ui::ScrollArea area;
        area.id_salt = ui::widget_id_with_key(id, "editor").value;
        // A 480-point window leaves the editor 416 points; at the smallest resize height of 100
        // the 60-point floor applies instead of 36.
        area.max_height = std::max(window.height() - kWindowEditorMargin, kWindowEditorMinHeight);
        static_cast<void>(ui::scroll_area_show(
            body, area, [&](ui::Ui& editor) { services.game_controls_editor(desktop, editor); }));
      }).close;

  // Closing discards the edits not yet applied by copying the applied controls back over the
  // draft. The two captures are dropped as well, so that no key press is still awaited by an
  // editor that is gone.
  if (close) {
    set_window_open(context, false);
    controller_input::GameplayControlsPage& page = desktop.controls_page();
    page.working = page.applied;
    page.control_capture.reset();
    page.shortcut_capture.reset();
  }
}

void control_tumbet_section(shell::DesktopState& desktop, ui::Ui& region, InMatchPanelServices& services) {
  const ui::UiContext& context = region.context();
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(kControlTumbetText);
  const ui::Response control = ui::ui_button(region, std::move(params));
  keep_in_view(region, control);
  if (control.clicked) {
    // The in-match dispatch hands the game bindings to the match while the gameplay focus is on and
    // the button holds the match's grab; Escape or the controller's Select key ends both.
    controller_input::MatchInputFields& fields = desktop.input_fields();
    // The same id is recorded in the input fields and taken as the desktop's grab. The two must
    // change together, as they do when the editor is opened below.
    fields.gameplay_focus = true;
    fields.pointer_grab = control.id;
    desktop.take_pointer_grab(control.id);
    ui::request_focus_and_scroll(control);
  }
  static_cast<void>(sized_label(region, std::string(kControlHelpText), kSmallPrintSize));
  if (panel_button(region, kEditControlsText).clicked) {
    // The input is refreshed before the gameplay focus is cleared, while the old focus still
    // stands. The focus then goes off so that keys pressed in the editor are not handed to the
    // match as bindings.
    desktop.refresh_gameplay_input();
    controller_input::MatchInputFields& fields = desktop.input_fields();
    fields.gameplay_focus = false;
    // The desktop's grab is released only if the match recorded one here.
    if (fields.pointer_grab) {
      desktop.release_pointer_grab();
      fields.pointer_grab.reset();
    }
    set_window_open(context, true);
  }
  if (!desktop.controls().status.empty()) static_cast<void>(ui::ui_label(region, desktop.controls().status));
  // The flag is read after the button has set it, so a click on "Edit game controls" opens the
  // window in the same pass.
  if (controls_window_open(context)) game_controls_window(desktop, context, services);
}

void hotseat_panels(bool match_finished, shell::DesktopState& desktop, const runtime::TurnHud* hud,
                    bool results_present, ui::Ui& region, InMatchPanelServices& services) {
  const ui::UiContext& context = region.context();
  runtime::MatchRuntime* match = desktop.match_runtime();
  const shell::MatchPageFields& fields = desktop.match_fields();
  // Both the runtime and the running match's record must exist. The code below dereferences either
  // one only under this flag.
  const bool running = match != nullptr && fields.running_match.has_value();
  const bool menu_open = running && desktop.match_menu_open();

  // A finished match shows neither the control section nor the picture and captions. With the menu
  // open only the top section is left out; the match picture and captions are still drawn.
  if (!match_finished) {
    if (!running) {
      static_cast<void>(ui::ui_label(region, std::string(kNoGameplayControlsText)));
    } else if (!menu_open) {
      // The control section needs the Match page and a turn that this machine controls. Otherwise
      // the waiting line is tried, and the general sentence is the last resort.
      if (desktop.page() == shell::ShellPage::Match && match->local_control_view()) {
        control_tumbet_section(desktop, region, services);
      } else if (const std::optional<std::string> waiting = runtime::waiting_turn_text(hud)) {
        // Another machine or the computer plays this turn: the line says whose it is, and is read
        // out when the turn passes on.
        keyed_child(region, kWaitingTurnKey,
                    [&](ui::Ui& line) { make_polite(context, ui::ui_label(line, *waiting)); });
      } else {
        static_cast<void>(ui::ui_label(region, std::string(kNoGameplayControlsText)));
      }
    }
    if (running) {
      keyed_child(region, kWorldKey, [&](ui::Ui& world) { match->present_frame(world); });
      keyed_child(region, kCaptionsKey, [&](ui::Ui& captions) {
        match_captions_panel(fields.running_match->caption_log, captions);
      });
    }
  }

  // The rows are borrowed from the record, and are empty before the first one; the team lines and
  // the menu then simply have no teams.
  const std::span<const runtime::HudTeamRow> rows = hud != nullptr
                                                        ? std::span<const runtime::HudTeamRow>(hud->team_rows)
                                                        : std::span<const runtime::HudTeamRow>();
  keyed_child(region, kNavigationKey, [&](ui::Ui& navigation) {
    services.modern_match_menu(desktop, navigation, rows, match_finished);
  });
  static_cast<void>(sized_label(region, std::string(kHeadingText), kHeadingSize));
  if (services.artillery_mode(desktop)) static_cast<void>(ui::ui_label(region, std::string(kArtilleryText)));
  // The number shown is the row's position counted from 1, not the team number that the active
  // tumbet refers to.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    static_cast<void>(ui::ui_label(
        region, fmt::format("Team {}: {} \u00b7 Health: {}", i + 1, rows[i].name, rows[i].health)));
  }
  if (hud != nullptr && hud->active_tumbet) {
    // A record whose active tumbet names no listed team no longer matches its session: the team
    // section is drawn without an active tumbet, so the match can still be left below.
    const runtime::HudActiveTumbet& tumbet = *hud->active_tumbet;
    if (const std::string* team = team_name(rows, tumbet.team)) {
      static_cast<void>(
          ui::ui_label(region, fmt::format("Active tumbet: {} \u00b7 Team: {} \u00b7 Health: {}", tumbet.name,
                                           *team, tumbet.health)));
    }
  }
  if (!fields.turn_team_name.empty()) {
    keyed_child(region, kTurnNoticeKey,
                [&](ui::Ui& notice) { make_polite(context, ui::ui_label(notice, fields.turn_team_name)); });
  }
  // The child is made even when there is no notice; it then uses nothing and takes no room.
  keyed_child(region, kBankAudioNoticeKey, [&](ui::Ui& audio) {
    if (const std::optional<std::string> failure = services.committed_audio_failure(desktop))
      static_cast<void>(coloured_label(
          audio, fmt::format("Most recent committed audio failure: {}", *failure), kWarningColour));
    // The bank line has the warning colour only when the default bank stood in; a selected bank
    // uses the label's normal colour.
    if (const std::optional<BankSpeechNotice> speech = services.last_bank_speech(desktop)) {
      static_cast<void>(coloured_label(
          audio,
          fmt::format("Last committed bank speech: {} ({})", speech->bank,
                      speech->default_fallback ? "default fallback" : "selected"),
          speech->default_fallback ? std::optional<ui::Color32>(kWarningColour) : std::nullopt));
    }
  });
  // The controls stay visible but disabled once the match has finished or while its menu is open.
  draw_action_controls(region, desktop, hud, match_finished || menu_open);
  if (desktop.panels().weapon_panel_open) {
    if (const std::optional<std::string> text = memory_text(context, controller_input::kPaletteDiagnosticKey))
      static_cast<void>(sized_label(region, *text, kSmallPrintSize));
  }
  if (const std::optional<std::string> text = memory_text(context, kAnnouncementDiagnosticKey))
    static_cast<void>(sized_label(region, *text, kSmallPrintSize));
  // Everything below is left out when results are present, so a panel that must always appear
  // belongs above this line.
  if (results_present) return;

  // Read after the action controls are drawn, since submitting an action there may have set or
  // cleared the message.
  const std::string& status = desktop.page_fields().status_line;
  if (!status.empty()) {
    keyed_child(region, kActionStatusKey, [&](ui::Ui& status_region) {
      make_polite(context,
                  ui::ui_label(status_region, ui::widget_text_from_string(status), ui::kWrapAtWidth));
    });
  }
  // The button is not drawn at all while a running match has its menu open. The menu state is
  // asked again here, since drawing the navigation may have changed it. Ending comes last because
  // it drops the match that `match` and `fields` refer to.
  if ((!running || !desktop.match_menu_open()) && panel_button(region, kEndMatchText).clicked &&
      first_request_this_frame(context, kEndMatchText))
    services.end_match_and_leave(desktop);
}

}  // namespace zk::hotseat_panels
