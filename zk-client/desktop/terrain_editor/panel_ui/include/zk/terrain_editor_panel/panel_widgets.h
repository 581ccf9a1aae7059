// The widgets every section of the terrain editor panel shares: a button whose id is its label and
// which the caller can disable, a labelled single-line field over one of the editor's texts whose id
// is its key alone, and one row of the terrain screens' theme lists with the theme's colour swatch.
// The button and the field keep themselves in view while they hold the keyboard focus. UI thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/terrain_editor/terrain_resource_choices.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::terrain_editor_panel {

using terrain_editor::ThemeColourTable;

// Most characters a terrain text field keeps.
inline constexpr std::uint64_t kTerrainFieldCharLimit = 4096;

// Scrolls the enclosing scroll areas so that the control is centred when it holds the keyboard focus
// and either gained it in this frame or is not wholly inside its clip rectangle (grown by half a
// point on every side, so that rounding never counts as hidden).
void keep_terrain_control_in_view(const ui::Ui& ui, const ui::Response& response);

// A button labelled `label`, its id made from the region's id and the label, so that one label twice
// in a region is one button; disabled when `enabled` is false or the region is, the region's own
// flag being as before afterwards. A click is the response's clicked flag.
ui::Response terrain_button(ui::Ui& ui, std::string_view label, bool enabled);

// A label and a single-line editor of `text` (at most 4,096 characters) whose id is made from `key`
// alone, so that a field drawn with one key on two pages keeps one cursor and selection. The label
// names the field for assistive tools. Typing changes `text` in the same frame.
void terrain_text_field(ui::Ui& ui, std::string_view label, std::string_view key, std::string& text);

// The terrain screens' one theme row, shared with the original-style tabs below the panel.
using terrain_editor::theme_choice_row;
using terrain_editor::theme_row_text;

}  // namespace zk::terrain_editor_panel
