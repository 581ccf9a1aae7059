// Keyboard focus the way the earlier game's dialogs show it: the dotted rectangle inside the focused
// control (kept in view in its scroll areas), a heavier cue for controls that show pictures, the
// initial control a dialog gives the focus to when nothing of its layer holds it, and the blink of a
// control that needs the user's attention.
#pragma once

#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
}  // namespace zk::ui

namespace zk::frontend_controls {

inline constexpr std::string_view kPopupAnchorKey = "original-frontend-popup-anchor";
inline constexpr std::string_view kAttentionStartKey = "attention-start";
inline constexpr ui::Color32 kAttentionRed = ui::Color32::rgba(255, 0, 0, 255);
// The cue lies this far inside the control.
inline constexpr float kFocusCueInset = 2.0F;
inline constexpr float kContrastCueWidth = 3.0F;

// The popup anchor stored while the control's popup is open, for the root frame to take.
[[nodiscard]] std::optional<ui::WidgetId> popup_anchor(const ui::UiContext& context);

// While the enabled control holds the focus: 1 x 1 squares every other point along the cue
// rectangle (dotted) or a 1-point outline; the control is scrolled into view when it just gained
// the focus or is cut off. Also records the control as the open popup's anchor.
void paint_focus_cue(ui::Ui& ui, const ui::Response& response, ui::Color32 colour, bool dotted);

// A 3-point black band with a white line in its middle, for controls that show pictures.
void paint_contrast_focus_cue(ui::Ui& ui, const ui::Response& response);

// Gives the enabled control the focus when no popup is open and the focus is missing, stale, in
// another layer or on a disabled widget of this one.
void claim_dialog_focus(ui::Ui& ui, const ui::Response& response);

// The caller's colour, or red during every second half second while the source stays active; a
// source shown again after a pause starts with the caller's colour.
[[nodiscard]] ui::Color32 attention_phase(ui::Ui& ui, ui::WidgetId id, ui::Color32 colour, bool active);

}  // namespace zk::frontend_controls
