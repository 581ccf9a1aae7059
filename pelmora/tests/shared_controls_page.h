// A test page of the shared original-style controls, in two columns at 640 x 480: a tab row, a list
// of files driven by the keyboard, two numeric sliders, a labelled field, the page drop-downs of the
// settings, setup, multiplayer, scheme, team, sound bank and terrain pages, and the hint footer
// along the bottom, which shows each control's help while it is hovered or focused. The end-to-end
// test drives it through keys, the pointer and accessibility requests; the image test draws it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "test_root_frame.h"
#include "zk/bank_editor/effect_choice.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/focus_visible.h"
#include "zk/lists/list_navigation.h"
#include "zk/lists/list_rows.h"
#include "zk/lists/numeric_slider.h"
#include "zk/lists/tab_list.h"
#include "zk/multiplayer/nation_choice.h"
#include "zk/preferences/language_choice.h"
#include "zk/scheme_editor/option_choice.h"
#include "zk/setup_ui/team_slots.h"
#include "zk/team_editor/legacy_team_files.h"
#include "zk/terrain_editor/terrain_choices.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widgets.h"

namespace zk::pelmora_shared_controls {

// The loop in left_column builds both the button text and the help from these entries, so entry 0
// gives the tab "Video" and the help "Shows the Video options."
inline constexpr std::array<const char*, 3> kTabs = {"Video", "Audio", "Music"};

// Holds the values its controls edit as public members and passes them to the controls again on
// each draw, so a choice made in one frame is the starting point of the next and a test can read
// it between frames.
struct SharedControlsPage {
  // Index into kTabs. A value of 3 or more would match no button, and no tab would be drawn as
  // selected.
  std::size_t tab = 0;
  std::vector<std::string> files = {"Island.lnd", "Caves.lnd", "Desert.lnd", "Forest.lnd", "Snow.lnd"};
  // The selection is kept as a file name, not as a row number, and starts on the second entry of
  // files.
  std::optional<std::string> chosen_file = "Caves.lnd";
  std::uint8_t volume = 40;
  std::int32_t victories = 2;
  std::string bank_name = "My bank";
  bool bank_name_changed = false;
  preferences::FrontendLanguageChoice language{1033};
  std::array<std::uint16_t, 2> languages = {1033, 1036};
  setup_ui::TeamSlotEntries team_slots;
  std::vector<std::string> pool = {"Red Army", "Blue Fleet"};
  multiplayer::PlayerNationState nation;
  scheme_editor::OptionWordChoice friction{scheme_editor::kFrictionWord, 9, 0, 5};
  // Starts on the first path in team_files, just as language starts on a value that languages also
  // holds.
  team_editor::LegacyTeamFilesState team_file{"teams/old.st1"};
  std::vector<std::string> team_files = {"teams/old.st1", "teams/new.st1"};
  terrain_editor::TerrainImportKind import_format = terrain_editor::TerrainImportKind::CompleteLandscape;
  std::string water = "Water/Blue";
  std::vector<std::string> waters = {"Water/Blue", "Water/Green"};
  bank_editor::BankEffectChoiceState effect{std::size_t{0}, std::nullopt};
  // Grows by one in each frame that reports a context menu request on the Victories slider;
  // nothing in this page resets it.
  int context_menus = 0;

  void draw(ui::Ui& root) {
    // Has to come before the background fill, which reads its colour from the root's style.
    frontend_controls::apply_original_visuals(root);
    // The dialog face behind everything, as the page frame would paint it.
    (void)ui::painter_rect_filled(root.painter(), root.max_rect(), root.style().window_fill);
    (void)hints::hint_footer(root, ui::Rect{{8, 452}, {632, 476}}, "original-shared-help",
                             "Shared controls test page.", ui::FontId{ui::FontFamily{}, 12.0F});
    // The columns follow the fill because later painting lies over earlier painting; drawn first,
    // they would be covered.
    left_column(root);
    right_column(root);
  }

 private:
  // left and right are x positions, not widths. The bottom edge at 448 leaves 4 units above the
  // footer, which starts at 452.
  static ui::Ui column(ui::Ui& root, float left, float right) {
    ui::UiBuilder builder;
    builder.max_rect = ui::Rect{{left, 8}, {right, 448}};
    ui::Ui ui = ui::ui_new_child(root, builder);
    frontend_controls::apply_original_visuals(ui);
    return ui;
  }

  void left_column(ui::Ui& root) {
    ui::Ui ui = column(root, 8, 316);
    ui::UiBuilder row_builder;
    row_builder.layout = 0;
    // The row's size is known only after its tabs are drawn, so the column claims that space after
    // the loop, before the file list is placed.
    ui::Ui row = ui::ui_new_child(ui, row_builder);
    // Filled in kTabs order, so a position in this vector is also a valid value for tab.
    std::vector<ui::Response> tabs;
    for (std::size_t i = 0; i < kTabs.size(); ++i) {
      ui::ButtonParams params;
      params.text = ui::widget_text_from_str(kTabs[i]);
      // Read before this button's click is handled. With tab at 2, a click on button 0 draws
      // button 0 unselected, sets tab to 0, and then draws button 2 unselected too; the highlight
      // appears on button 0 in the next frame.
      params.selected = i == tab;
      tabs.push_back(ui::ui_button(row, std::move(params)));
      hints::context_help(row, tabs.back(), std::string("Shows the ") + kTabs[i] + " options.");
      if (tabs.back().clicked) tab = i;
    }
    // Needs the responses of the whole row, so it runs after the loop; a move by key replaces a
    // click made in the same frame.
    if (const std::optional<std::size_t> moved = lists::list_key_navigation(row, tabs, true)) tab = *moved;
    // Comes last so that the tab reported here already includes this frame's click or key move.
    lists::accessible_tab_list(row, "Settings pages", tabs, tab);
    (void)ui::ui_allocate_space(ui, row.used_rect().width(), row.used_rect().height());

    // The result is a row index, empty when nothing was picked, in which case the old choice
    // stays. A pick of 2 stores "Desert.lnd".
    if (const std::optional<std::size_t> pick =
            lists::original_list_rows(ui, "Landscape files", files, chosen_file, true))
      chosen_file = files[*pick];

    ui::ui_style_mut(ui).slider_width = 200.0F;
    const ui::Response volume_slider =
        lists::numeric_slider(ui, lists::NumericSliderArgs<std::uint8_t>{"Volume", volume, 0, 100, true, 1});
    hints::context_help(ui, volume_slider, "Sets the loudness of the front end.");
    const ui::Response victories_slider = lists::numeric_slider(
        ui, lists::NumericSliderArgs<std::int32_t>{"Victories", victories, 1, 9, true, 2});
    hints::context_help(ui, victories_slider, "Wins needed to take the match.");
    if (lists::context_menu_requested(ui.context(), victories_slider)) ++context_menus;

    lists::labelled_text_field(ui, "Bank name", "shared-bank-name", bank_name, 32, bank_name_changed);
    (void)preferences::frontend_language_dropdown(ui, language, languages, false);
    (void)multiplayer::multiplayer_nation_dropdown(ui, nation, multiplayer::NationFlags{}, "Nation");
  }

  // Spans x 324 to 632, as wide as the left column's 8 to 316 (308 units), with a gap of 8 between
  // them.
  void right_column(ui::Ui& root) {
    ui::Ui ui = column(root, 324, 632);
    setup_ui::setup_team_dropdown(ui, 0, pool, team_slots);
    (void)scheme_editor::option_word_dropdown(ui, scheme_editor::kFrictionControl,
                                              ui::Rect{{0, 0}, {150, 23}}, "Friction", friction);
    (void)terrain_editor::terrain_import_format_dropdown(ui, import_format, true);
    (void)terrain_editor::terrain_folder_choice(ui, "terrain-water", "Water", water, waters);
    (void)bank_editor::bank_effect_dropdown(ui, effect);
    team_editor::legacy_team_files_section(ui, team_file, team_files, true, true);
  }
};

}  // namespace zk::pelmora_shared_controls
