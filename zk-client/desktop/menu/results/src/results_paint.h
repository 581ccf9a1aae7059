// The colours and small painting helpers the Results section's pages share.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_palette.h"
#include "zk/ui/font_faces.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/text_layout.h"

namespace zk::menu_results::detail {

using menu::kInk;
inline constexpr ui::Color32 kBrown = menu::kLabelBrown;
inline constexpr ui::Color32 kCrimson = menu::kDarkRed;

// Body text wrapped at `width`.
inline std::shared_ptr<const ui::Galley> body_galley(std::string_view text, float size, ui::Color32 colour,
                                                     float width) {
  return ui::layout_wrapped(std::string(text), ui::menu_font_id(true, size), colour, width);
}

inline void paint_galley(const ui::Painter& painter, ui::Vec2 at, std::shared_ptr<const ui::Galley> galley,
                         ui::Color32 colour) {
  ui::TextShape shape;
  shape.override_color = colour;
  shape.fallback_color = colour;
  shape.galley = std::move(galley);
  shape.pos = at;
  ui::painter_add(painter, ui::Shape{std::move(shape)});
}

// A new result or view starts with fresh focus: no remembered items and no default focus.
inline void fresh_focus(menu::MenuFocus& focus) {
  focus.remembered.clear();
  focus.default_focus.clear();
  focus.previous_default_focus.clear();
}

}  // namespace zk::menu_results::detail
