// The shell page's body, by the page byte of the shell state: Home with its destination cards (or,
// without game data, the request for the folder), Play with its choices or the mission menu, the
// setup heading with the quick-start rows and the setup panels, Library with its sections, the
// match placeholder, Settings and the editors. Buttons that gain the keyboard focus are scrolled to
// the centre of their scroll areas, so that keyboard and controller users always see them.
#include "zk/shell/page_dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "zk/formats/option_scheme.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/top_destinations.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::shell {
namespace {

constexpr std::uint8_t kAlignCentre = 1;

constexpr ui::Vec2 kExitButtonSize{100.0F, 36.0F};
constexpr ui::Vec2 kPlayButtonSize{240.0F, 44.0F};
constexpr ui::Vec2 kLocateButtonSize{240.0F, 44.0F};
constexpr float kMissionsGap = 16.0F;
constexpr float kHomeGapSpacings = 4.0F;
// While the default weapons are prepared the setup page looks again within 50 ms.
constexpr ui::RepaintDelay kPreparingRepaint{0, 50'000'000};
// The stockpiling word of an option scheme.
constexpr std::size_t kStockpilingWord = 22;

void gap_spacings(ui::Ui& ui, float spacings) {
  static_cast<void>(ui::ui_allocate_space(ui, 0.0F, spacings * ui.style().item_spacing.y));
}

void gap_points(ui::Ui& ui, float points) {
  static_cast<void>(ui::ui_allocate_space(ui, 0.0F, points));
}

ui::Response button(ui::Ui& ui, std::string_view text, ui::Vec2 size = {}) {
  return ui::ui_button(ui, ui::ButtonParams{.text = ui::widget_text_from_str(text), .min_size = size});
}

// A button that gains the focus this frame is brought to the centre of its scroll areas.
void keep_focus_visible(const ui::Response& response) {
  if (response.gained_focus) ui::scroll_to_response(response, kAlignCentre);
}

// The Exit button and the destination cards also come back into view when they hold the focus
// outside the visible part of the page.
void keep_held_focus_visible(const ui::Ui& ui, const ui::Response& response) {
  keep_focus_visible(response);
  if (response.gained_focus || !ui::response_has_focus(response)) return;
  const ui::Rect& clip = ui.clip_rect();
  const ui::Rect& rect = response.rect;
  const bool inside = rect.min.x >= clip.min.x && rect.min.y >= clip.min.y && rect.max.x <= clip.max.x &&
                      rect.max.y <= clip.max.y;
  if (!inside) ui::scroll_to_response(response, kAlignCentre);
}

// A consumed focus request: the control takes the focus and is shown at the centre.
void take_focus(const ui::Response& response) {
  ui::request_focus_and_scroll(response);
  ui::scroll_to_response(response, kAlignCentre);
}

// The collapsible section: its open state is one byte in the UI memory beside the section's id.
template <class F>
void collapsible_section(ui::Ui& ui, std::string_view header, F&& body) {
  const ui::WidgetId section = ui::widget_id_with_index(ui.id(), ui::widget_id_from_text(header).value);
  const ui::WidgetId open_key = ui::widget_id_with_key(section, "open");
  bool open = false;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    open = ui::widget_state_get_byte(guard.memory(), open_key).value_or(0) != 0;
  }
  const ui::Response toggle = ui::ui_button(ui, ui::ButtonParams{.id = section,
                                                                 .text = ui::widget_text_from_str(header),
                                                                 .selected = open,
                                                                 .describe_as_toggle = true});
  if (toggle.clicked) {
    open = !open;
    const ui::WidgetMemoryGuard guard(ui.context());
    ui::widget_state_put_byte(guard.memory(), open_key, open ? 1 : 0);
  }
  if (!open) return;
  ui::Ui content =
      ui::ui_new_child(ui, ui::UiBuilder{.id = ui::widget_id_with_key(section, "body"), .layout = 1});
  body(content);
  static_cast<void>(ui::ui_allocate_space(ui, content.used_rect().width(), content.used_rect().height()));
}

// The widest title of the four destinations with its padding, or the widest caption.
float destination_card_width(const ui::Ui& ui) {
  const ui::Style& style = ui.style();
  const ui::FontId title_font = ui::resolve_font_id(style, "heading");
  const ui::FontId caption_font = ui::resolve_font_id(style, "body");
  const auto layout = ui::context_text_layout(ui.context());
  float width = 0.0F;
  for (const TopDestination& destination : kTopDestinations) {
    const auto title = layout->layout_no_wrap(std::string(destination.title), title_font, ui::Color32{});
    const auto caption =
        layout->layout_no_wrap(std::string(destination.caption), caption_font, ui::Color32{});
    width = std::max({width, title->rect.width() + 2.0F * style.button_padding.x, caption->rect.width()});
  }
  return width;
}

// The four cards: in two columns when the region has room for two cards and a spacing, else in one.
void draw_top_destinations(DesktopState& desktop, ui::Ui& ui) {
  const float card = destination_card_width(ui);
  const float spacing_x = ui.style().item_spacing.x;
  const float available = ui.available_width();
  if (available < 2.0F * card + spacing_x) {
    for (std::uint8_t index = 0; index < kTopDestinations.size(); ++index) {
      top_destination_card(desktop, ui, index, available);
    }
    return;
  }
  const float column = (available - spacing_x) / 2.0F;
  for (std::uint8_t row = 0; row < 2; ++row) {
    const ui::Rect free = ui.max_rect();
    const float top = ui.cursor().y;
    const float left = ui.cursor().x;
    float bottom = top;
    for (std::uint8_t side = 0; side < 2; ++side) {
      const float x = left + static_cast<float>(side) * (column + spacing_x);
      ui::Ui cell =
          ui::ui_new_child(ui, ui::UiBuilder{.id_salt = static_cast<std::uint64_t>(row * 2 + side),
                                             .max_rect = ui::Rect{{x, top}, {x + column, free.max.y}},
                                             .layout = 1});
      top_destination_card(desktop, cell, static_cast<std::uint8_t>(row * 2 + side), column);
      bottom = std::max(bottom, cell.used_rect().max.y);
    }
    static_cast<void>(ui::ui_allocate_space(ui, available, bottom - top));
  }
}

void draw_exit_button(DesktopState& desktop, ui::Ui& ui) {
  const ui::Response exit = button(ui, "Exit", kExitButtonSize);
  keep_held_focus_visible(ui, exit);
  if (!exit.clicked) return;
  ui::request_focus_and_scroll(exit);
  ShellPageFields& fields = desktop.edit_page_fields();
  if (fields.frontend_dialog == kExitConfirmationDialog) return;
  fields.exit_return_focus = ui::focused_widget(ui.context());
  fields.exit_deadline.reset();
  fields.frontend_dialog = kExitConfirmationDialog;
}

void draw_help_button(DesktopState& desktop, ui::Ui& ui) {
  // Its dotted focus cue is the original-style controls' to paint.
  const ui::Response help = button(ui, "Help", kExitButtonSize);
  desktop.page_services().paint_focus_cue(ui, help);
  if (!help.clicked) return;
  ShellPageFields& fields = desktop.edit_page_fields();
  fields.help_return_focus = ui::focused_widget(ui.context());
  fields.help_open = true;
}

void draw_home(DesktopState& desktop, bool set_up, ui::Ui& ui) {
  ShellPageServices& services = desktop.page_services();
  if (set_up) {
    ui::text_label(ui, "Set up game data", kHeadingSize);
    ui::wrapped_label(
        ui, "Pelmora plays using your original Tumbets 2 data. Locate the game's .exe file to begin.");
    gap_spacings(ui, kHomeGapSpacings);
    services.locate_game_row(desktop, ui, kLocateButtonSize);
    services.cancel_data_operation_row(desktop, ui);
    collapsible_section(ui, "Type the folder path instead",
                        [&](ui::Ui& body) { services.data_folder_path_row(desktop, body); });
    gap_spacings(ui, kHomeGapSpacings);
    draw_exit_button(desktop, ui);
    draw_help_button(desktop, ui);
    return;
  }
  ui::text_label(ui, "Home", kHeadingSize);
  ui::wrapped_label(ui, "Play local games with human and computer teams using your original game data.");
  gap_spacings(ui, kHomeGapSpacings);
  draw_top_destinations(desktop, ui);
  draw_exit_button(desktop, ui);
  services.frontend_artwork_import_panel(desktop, ui);
  draw_help_button(desktop, ui);
}

void draw_play(DesktopState& desktop, ui::Ui& ui) {
  ShellPageFields& fields = desktop.edit_page_fields();
  ui::text_label(ui, "Play", kHeadingSize);
  const ui::Response local = button(ui, "Local hotseat setup", kPlayButtonSize);
  if (fields.focus.play_setup) {
    fields.focus.play_setup = false;
    take_focus(local);
  }
  keep_focus_visible(local);
  // A refused transition leaves the page as it is, without a message.
  if (local.clicked) static_cast<void>(desktop.open_local_setup_page());
  ui::text_label(ui, "Choose human or computer teams, rules and terrain.");
  if (button(ui, "Quick 1 Player", kPlayButtonSize).clicked) open_quick_setup(desktop, kQuickSetupOnePlayer);
  ui::text_label(
      ui, "Play against the computer. Edit its team to choose Easy, Good, Hard or a skill from 1 to 100.");
  if (button(ui, "Computer vs computer", kPlayButtonSize).clicked)
    open_quick_setup(desktop, kQuickSetupComputers);
  ui::text_label(ui, "Watch computer teams play automatically, or select any mix in Setup.");
  gap_points(ui, kMissionsGap);
  if (button(ui, "Missions", kPlayButtonSize).clicked) desktop.page_services().start_profile_loads(desktop);
  ui::text_label(ui, "Play a mission using a saved human team and the mission's original rules.");
}

void draw_mission_menu(DesktopState& desktop, ui::Ui& ui) {
  ShellPageServices& services = desktop.page_services();
  const bool enabled = desktop.page_fields().mission_dialog == kNoMissionDialog;
  const ui::WidgetId area_id =
      ui::widget_id_with_index(ui.id(), ui::widget_id_from_key("mission-menu-content").value);
  ui::ScrollArea area{.id_salt = area_id.value};
  static_cast<void>(ui::scroll_area_show(ui, area, [&](ui::Ui& content) {
    ui::Ui inner = ui::ui_new_child(content, ui::UiBuilder{.layout = 1, .disabled = !enabled});
    services.missions_page(desktop, inner);
    static_cast<void>(ui::ui_allocate_space(content, inner.used_rect().width(), inner.used_rect().height()));
    return 0;
  }));
  services.mission_result_dialog(desktop, ui);
}

// Whether the options file is a valid scheme that keeps round supplies between rounds.
bool stockpiling_on(const std::vector<std::uint8_t>& options) {
  const base::Bytes bytes(options.data(), options.size());
  if (!formats::check_option_scheme_ranges(bytes)) return false;
  const std::optional<std::int32_t> word = formats::option_word(bytes, kStockpilingWord);
  return word && *word == 1;
}

void draw_setup(DesktopState& desktop, ui::Ui& ui) {
  ShellPageServices& services = desktop.page_services();
  ShellPageFields& fields = desktop.edit_page_fields();
  ui::text_label(ui, "Local hotseat setup", kHeadingSize);
  services.start_computer_quick_game(desktop);
  const ShellState& shell = desktop.shell();
  if (shell.team_pool) {
    const auto names = services.select_pool_team_names(*shell.team_pool, shell.pool_slots);
    if (names && !names->empty()) {
      std::string line = "Teams: ";
      for (std::size_t i = 0; i < names->size(); ++i) {
        if (i > 0) line += " vs ";
        line += (*names)[i];
      }
      ui::text_label(ui, line);
    }
  }
  if (fields.show_team_library_status) ui::text_label(ui, fields.team_library_status);
  services.poll_default_match(desktop);
  if (fields.preparing_default_weapons) {
    ui::text_label(ui, "Preparing default weapons\u2026");
    ui::request_repaint_after(ui.context(), kPreparingRepaint);
  } else if (!fields.quick_start_message.empty()) {
    ui::wrapped_label(ui, fields.quick_start_message);
  }
  if (shell.options_file) {
    if (shell.weapons_file_present != 0)
      ui::text_label(ui, "Ready to customize or play. A blank seed starts a new random match.");
    if (stockpiling_on(*shell.options_file))
      ui::text_label(ui, "Stockpiling retains round supplies between rounds.");
  }
  ui::Ui presets = ui::ui_new_child(ui, ui::UiBuilder{.layout = 1, .disabled = desktop.data_job_running()});
  for (const std::uint8_t preset : {std::uint8_t{0}, std::uint8_t{1}}) {
    if (!button(presets, preset == 0 ? "Use ordinary defaults" : "Use preview preset").clicked) continue;
    fields.match_preset = preset;
    const auto prepared = services.prepare_default_match(desktop, true);
    fields.quick_start_message = prepared ? std::string() : prepared.error();
    fields.setup_start_status.clear();
  }
  static_cast<void>(ui::ui_allocate_space(ui, presets.used_rect().width(), presets.used_rect().height()));
  services.hotseat_start_status(desktop, ui);
  collapsible_section(ui, "Customize match",
                      [&](ui::Ui& body) { services.strike_setup_page(desktop, body); });
}

void draw_library(DesktopState& desktop, ui::Ui& ui) {
  ui::text_label(ui, "Library", kHeadingSize);
  ui::text_label(ui, "Teams, schemes, terrain and sound banks");
  library_section_tabs(desktop, ui);
  static_cast<void>(ui::ui_separator(ui));
  const ui::Response viewer = button(ui, "Resource viewer");
  ShellPageFields& fields = desktop.edit_page_fields();
  if (fields.focus.resource_viewer) {
    fields.focus.resource_viewer = false;
    take_focus(viewer);
  }
  keep_focus_visible(viewer);
  // Off the Library the transition refuses and the page stays.
  if (viewer.clicked) static_cast<void>(desktop.open_library_viewer_page());
}

void draw_editor(DesktopState& desktop, ui::Ui& ui) {
  ShellPageServices& services = desktop.page_services();
  switch (static_cast<EditorKind>(desktop.shell().sub_page)) {
    case EditorKind::Teams:
      services.team_editor_page(desktop, ui);
      return;
    case EditorKind::Options:
      services.scheme_editor_page(desktop, ui, false);
      return;
    case EditorKind::Weapons:
      services.scheme_editor_page(desktop, ui, true);
      return;
    case EditorKind::Terrain:
      ui::text_label(ui, "Terrain browser and editor", kHeadingSize);
      services.pump_terrain_jobs(desktop, ui.context());
      services.terrain_editor_page(desktop, ui);
      return;
    case EditorKind::SoundBanks:
      // The speech bank preview comes first in the page, the bank editor's parts after it; a
      // catalogue load started there is the bank editor page's, which its cancel may stop.
      if (desktop.speech_bank_section(ui)) services.speech_catalogue_load_started(desktop);
      services.user_bank_editor_page(desktop, ui);
      return;
  }
}

}  // namespace

void draw_shell_page(DesktopState& desktop, bool set_up, ui::Ui& ui) {
  switch (desktop.shell().page) {
    case ShellPage::Home:
      draw_home(desktop, set_up, ui);
      return;
    case ShellPage::Play:
      if (desktop.page_fields().missions_open) {
        draw_mission_menu(desktop, ui);
      } else {
        draw_play(desktop, ui);
      }
      return;
    case ShellPage::Setup:
      draw_setup(desktop, ui);
      return;
    case ShellPage::SetupPreview:
      desktop.page_services().scene_preview_window(desktop, ui);
      return;
    case ShellPage::Match:
    case ShellPage::Results:
      ui::text_label(ui, kReturnToSetupText);
      return;
    case ShellPage::Multiplayer:
      // The multiplayer pages draw themselves outside the shell's page.
      return;
    case ShellPage::Library:
      draw_library(desktop, ui);
      return;
    case ShellPage::LibraryViewer:
      desktop.page_services().resource_viewer_page(desktop, ui);
      return;
    case ShellPage::Settings:
      desktop.page_services().settings_page(desktop, ui);
      return;
    case ShellPage::SetupEditor:
    case ShellPage::LibraryEditor:
      draw_editor(desktop, ui);
      return;
  }
}

}  // namespace zk::shell
