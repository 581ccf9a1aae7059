// The menu preview card: a focusable rounded card of the modern menu with a preview picture in the
// terrain's 1920 by 696 aspect, a title and a subtitle below it, a "Current" badge and outline for
// the choice in use and a "Preparing…" overlay while the choice is being prepared. It grows a little
// and brightens while it holds the menu focus and reports its activation. The card keeps nothing
// between frames beyond its focus animation value in the menu's motion memory.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
struct Painter;
}

namespace zk::menu {

struct MenuFrame;

// A texture preview with the image's size; a zero width or height fills the whole preview area.
struct PreviewTexture {
  ui::TextureId texture{};
  float width = 0.0F;
  float height = 0.0F;
};
// Registered menu artwork by name.
struct PreviewArtwork {
  std::string name;
};
using PreviewContent = std::variant<std::monostate, PreviewTexture, PreviewArtwork>;

struct PreviewCard {
  PreviewContent preview{};
  std::string title{};
  std::string subtitle{};
  bool current = false;
  bool enabled = true;
};

inline constexpr ui::Color32 kPreviewCardBadge = ui::Color32::rgba(208, 33, 60, 255);
inline constexpr ui::Color32 kPreviewCardRing = ui::Color32::rgba(255, 207, 63, 255);
inline constexpr ui::Color32 kPreviewCardTitle = ui::Color32::rgba(58, 26, 8, 255);
inline constexpr ui::Color32 kPreviewCardTitleDisabled = ui::Color32::rgba(58, 26, 8, 115);
// The title's smallest size before it overflows the card to the right.
inline constexpr float kPreviewCardMinTitleSize = 8.0F;

// The drawn highlight of the focus value x (clamped to 0..1): a back-out curve that overshoots 1 a
// little while rising, a quartic ease without overshoot while falling.
[[nodiscard]] float preview_card_highlight(float x, bool rising);

// Where the card's parts go for a highlight h, with the title sized to the preview's width.
struct PreviewCardLayout {
  ui::Rect card{};
  ui::Rect preview{};
  // Where a texture is drawn; none for artwork or no preview.
  std::optional<ui::Rect> image{};
  std::optional<ui::Rect> badge{};
  float title_size = 0.0F;
  ui::Color32 title_color{};
  ui::Color32 background{};
};
[[nodiscard]] PreviewCardLayout preview_card_layout(const ui::Painter& painter, float unit,
                                                    const ui::Rect& rect, const PreviewCard& card,
                                                    float highlight);

// Draws one card for this frame over the layout rectangle; true in the frame the card is activated
// (a click, or the menu's confirm while it is focused). With `preparing` it keeps asking for the
// next frame while its overlay shows.
bool menu_preview_card(MenuFrame& frame, ui::WidgetId id, const ui::Rect& rect, const PreviewCard& card,
                       bool preparing);

}  // namespace zk::menu
