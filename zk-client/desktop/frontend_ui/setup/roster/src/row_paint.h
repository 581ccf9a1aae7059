// The painting the two team lists of the setup page share: the controller icon from the strip of
// five 32 x 16 cells and the one-line name beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
}

namespace zk::setup_roster {

// The selection colours of a team row, normal and in high contrast.
inline constexpr ui::Color32 kSelectedFill = ui::Color32::rgba(48, 150, 250, 255);
inline constexpr ui::Color32 kSelectedFillContrast = ui::Color32::rgba(0, 64, 160, 255);
inline constexpr ui::Color32 kSelectedText = ui::Color32::rgba(255, 255, 255, 255);
inline constexpr ui::Color32 kSelectedTextContrast = ui::Color32::rgba(255, 221, 0, 255);
inline constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);

inline constexpr float kIconWidth = 32.0F;
inline constexpr float kIconHeight = 16.0F;
inline constexpr float kIconInset = 2.0F;
inline constexpr float kNameAfterIcon = 36.0F;
inline constexpr float kNameWithoutIcon = 4.0F;

// Paints cell `cell` of the strip two points in from the row's left edge, vertically centred.
void paint_icon_cell(const ui::Ui& ui, ui::TextureId strip, std::uint8_t cell, const ui::Rect& row);

// The name on one line in the region's style font, from `left`, centred in the row.
void paint_row_text(const ui::Ui& ui, const std::string& text, float left, const ui::Rect& row,
                    ui::Color32 colour);

// A statistics cell's text from the cell's top-left corner, as the dialog's static texts are placed.
void paint_cell_text(const ui::Ui& ui, const std::string& text, const ui::Rect& cell, ui::Color32 colour);

}  // namespace zk::setup_roster
