// The effect drop-down. The choice is carried out after the popup call returns, not inside the
// rows: the page remembers which row reported a click in this frame (at most one can).
#include "zk/bank_editor/effect_choice.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::bank_editor {

namespace {

constexpr std::string_view kEffectKey = "native-bank-add-effect";
constexpr std::string_view kEffectCaption = "Add supported gameplay effect";
constexpr std::string_view kEffectNote =
    "Effects overlays are a native extension. Original names.wdb speech filenames and opaque metadata are "
    "retained; list order does not assign gameplay cue IDs.";
constexpr std::uint8_t kScrollCentre = 1;
constexpr std::uint8_t kNoWrap = 255;
constexpr float kUnwrapped = 1.0e6F;

// Wide enough for the whole caption beside the arrow, and never narrower than a drop-down of the
// style.
float effect_dropdown_width(const ui::Ui& ui) {
  const ui::Style& style = ui.style();
  const std::shared_ptr<const ui::Galley> caption =
      ui::widget_text_galley(ui::widget_text_from_str(kEffectCaption), ui, kNoWrap, kUnwrapped, "button");
  return std::max(style.combo_width, caption->rect.width() + 2.0F * style.button_padding.x +
                                         style.icon_width + style.icon_spacing);
}

}  // namespace

ui::Response bank_effect_dropdown(ui::Ui& ui, BankEffectChoiceState& state) {
  std::optional<std::size_t> clicked;
  ui::ChoicePopup popup{ui::widget_id_from_key(kEffectKey), ui::widget_text_from_str(kEffectCaption),
                        effect_dropdown_width(ui)};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (std::size_t i = 0; i < kSupportedEffects.size(); ++i)
      if (ui::popup_row(list, false, kSupportedEffects[i]).clicked) clicked = i;
  });
  if (clicked && state.selected_bank)
    state.pending_import = BankEffectImport{*state.selected_bank, std::string(kSupportedEffects[*clicked])};
  const ui::Response& anchor = response.anchor;
  const ui::Rect& visible = anchor.interact_rect;
  const bool clipped = anchor.rect.min.x < visible.min.x || anchor.rect.min.y < visible.min.y ||
                       anchor.rect.max.x > visible.max.x || anchor.rect.max.y > visible.max.y;
  if (anchor.gained_focus || (ui::focused_widget(ui.context()) == anchor.id && clipped))
    ui::scroll_to_response(anchor, kScrollCentre);
  // The note wraps at the width its area gives, never running past the area's right edge.
  (void)ui::ui_label(ui, ui::widget_text_from_str(kEffectNote), ui::kWrapAtWidth);
  return anchor;
}

}  // namespace zk::bank_editor
