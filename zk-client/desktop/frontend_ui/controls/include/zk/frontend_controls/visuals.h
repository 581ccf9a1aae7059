// The classic grey look of the earlier game's dialogs: the palette, the style that
// `apply_original_visuals` writes into a region so that the library's widgets follow it, and the
// painting the library has no widget for: raised, sunken and pressed bevels, the checked face of a
// pressed toggle button, embossed disabled text and the frame of a group of controls.
#pragma once

#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"

namespace zk::ui {
class Ui;
struct Painter;
}  // namespace zk::ui

namespace zk::frontend_controls {

inline constexpr ui::Color32 kFace = ui::Color32::rgba(212, 212, 212, 255);
inline constexpr ui::Color32 kLightFace = ui::Color32::rgba(245, 245, 245, 255);
inline constexpr ui::Color32 kOutlineGrey = ui::Color32::rgba(110, 110, 110, 255);
inline constexpr ui::Color32 kTextBlack = ui::Color32::rgba(0, 0, 0, 255);
inline constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
inline constexpr ui::Color32 kLightShadow = ui::Color32::rgba(227, 227, 227, 255);
inline constexpr ui::Color32 kShadow = ui::Color32::rgba(166, 166, 166, 255);
inline constexpr ui::Color32 kDarkShadow = ui::Color32::rgba(106, 106, 106, 255);
inline constexpr ui::Color32 kScrollTrack = ui::Color32::rgba(40, 40, 40, 255);

// The focus stroke and selection fill, normal and in high contrast.
inline constexpr float kNormalFocusWidth = 1.0F;
inline constexpr ui::Color32 kNormalFocusColour = kWhite;
inline constexpr ui::Color32 kNormalSelectionFill = ui::Color32::rgba(48, 150, 250, 255);
inline constexpr float kContrastFocusWidth = 3.0F;
inline constexpr ui::Color32 kContrastFocusColour = ui::Color32::rgba(255, 221, 0, 255);
inline constexpr ui::Color32 kContrastSelectionFill = ui::Color32::rgba(0, 64, 160, 255);

// Two rings from this many points in both directions, one below.
inline constexpr float kTwoRingMinimum = 6.0F;

inline constexpr std::string_view kCheckedFaceTextureKey = "classic-checked-face-texture";
inline constexpr std::string_view kCheckedFaceTextureName = "classic checked face";

// Writes the classic look into the region's own style; the same every call.
void apply_original_visuals(ui::Ui& ui);

// The fill (when given) and the raised or sunken bevel on the rectangle's own coordinates.
void paint_bevel(const ui::Painter& painter, const ui::Rect& rect, bool sunken,
                 std::optional<ui::Color32> fill);
// Both rings of a pressed button whatever its size: dark shadow and white, shadow and light shadow.
void paint_pressed_bevel(const ui::Painter& painter, const ui::Rect& rect);
// The dithered white and light-face texture, one texel a point, under the pressed bevel.
void paint_checked_face(ui::Ui& ui, const ui::Rect& rect);
// Grey text with a white copy one point right and down, both centred on the point.
void paint_disabled_text(const ui::Painter& painter, ui::Vec2 point, std::string_view text,
                         const ui::FontId& font);
// A sunken frame inset by one point with the caption centred on its top edge over a light patch.
void original_group_frame(ui::Ui& ui, const ui::Rect& rect, std::string_view caption, const ui::FontId& font);
// The text-style fonts of the context's base style again; the override font stays.
void reset_text_styles(ui::Ui& ui);

}  // namespace zk::frontend_controls
