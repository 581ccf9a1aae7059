// The central panels of the original-style frame: a filled area that takes the whole space the root
// frame gives it and holds the child region "central-panel", inset by a margin, in which a page is
// drawn. The bitmap form centres a panel of at most 640 x 480 points over the earlier game's menu
// backdrop (frontend bitmap 227, drawn for a centred 636 x 431 page); the plain form fills the whole
// area without a backdrop and draws the page frame in its child itself.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"

namespace zk::frontend_ui {

inline constexpr std::string_view kCentralPanelKey = "central-panel";
// The backdrop's page: the default dialog size, whose centre offsets are 318 and 215.5 points.
inline constexpr float kBackdropPageWidth = 636.0F;
inline constexpr float kBackdropPageHeight = 431.0F;
inline constexpr float kPanelMaxWidth = 640.0F;
inline constexpr float kPanelMaxHeight = 480.0F;
inline constexpr float kPanelMargin = 8.0F;

// A caller's own look of the plain panel; the root frame passes none, which takes the style's panel
// fill and an 8-point margin.
struct CentralPanelStyle {
  ui::Color32 fill{};
  float margin = kPanelMargin;
};

// Prepares the child region over the backdrop and returns it, or none when the parent's visible area
// is empty or bitmap 227 cannot be painted (then nothing at all is painted). The parent's layout
// counts its whole available area as used.
[[nodiscard]] std::optional<ui::Ui> bitmap_central_panel(const dialog_geometry::FrontendBitmaps& bitmaps,
                                                         ui::Ui& parent);

// The page frame that a plain panel draws in its child.
using PanelPage = std::function<void(ui::Ui& child)>;

// Fills the parent's whole maximum rectangle, draws `page` in the child region inset by the margin,
// and returns the child's used area as a hover-only response under the child's id. The parent's
// layout counts its whole maximum rectangle as used.
ui::Response plain_central_panel(const std::optional<CentralPanelStyle>& style, ui::Ui& parent,
                                 const PanelPage& page);

}  // namespace zk::frontend_ui
