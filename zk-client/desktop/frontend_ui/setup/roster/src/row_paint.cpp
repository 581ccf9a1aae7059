// Controller icons and row names of the setup page's team lists.
#include "row_paint.h"

#include <cmath>

#include "zk/frontend_controls/original_buttons.h"
#include "zk/setup_roster/team_rows.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::setup_roster {

void paint_icon_cell(const ui::Ui& ui, ui::TextureId strip, std::uint8_t cell, const ui::Rect& row) {
  // Rounded down to whole coordinates so the icon does not start at a fractional position and
  // blur.
  const ui::Vec2 corner{std::floor(row.min.x + kIconInset), std::floor(row.center().y - kIconHeight / 2.0F)};
  // The strip is one row of equal cells, so cell 2 of 5 covers u from 0.4 to 0.6 over the full
  // height.
  const float step = 1.0F / static_cast<float>(kIconCells);
  const float u = static_cast<float>(cell) * step;
  ui::painter_image(ui.painter(), strip, ui::Rect::from_min_size(corner, {kIconWidth, kIconHeight}),
                    ui::Rect{{u, 0.0F}, {u + step, 1.0F}}, ui::Color32::rgba(255, 255, 255, 255));
}

void paint_row_text(const ui::Ui& ui, const std::string& text, float left, const ui::Rect& row,
                    ui::Color32 colour) {
  auto galley =
      ui::context_text_layout(ui.context())->layout_no_wrap(text, frontend_controls::style_font(ui), colour);
  // Centred by the laid-out height: a text 13 high in a row 17 high starts 2 below its top.
  const float top = row.center().y - galley->rect.height() / 2.0F;
  ui::painter_galley(ui.painter(), {left, top}, std::move(galley), colour);
}

// Unlike the row text, this starts at the cell's top left corner, so the caller's rectangle
// decides the placement.
void paint_cell_text(const ui::Ui& ui, const std::string& text, const ui::Rect& cell, ui::Color32 colour) {
  auto galley =
      ui::context_text_layout(ui.context())->layout_no_wrap(text, frontend_controls::style_font(ui), colour);
  ui::painter_galley(ui.painter(), cell.min, std::move(galley), colour);
}

}  // namespace zk::setup_roster
