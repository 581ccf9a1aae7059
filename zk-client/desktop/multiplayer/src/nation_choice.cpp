// The nation drop-down. Its rows and anchor show the flag when the front end holds it and the
// number otherwise; a flag-backed text is painted fully transparent so that the flag alone shows
// but the text still sizes the row and names it to the accessibility tree.
#include "zk/multiplayer/nation_choice.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::multiplayer {

namespace {

constexpr std::string_view kNationKey = "multiplayer-nation";
constexpr std::string_view kNoNation = "\u2014";
constexpr ui::Vec2 kRegionSize{64.0F, 40.0F};
constexpr ui::Vec2 kFlagBox{44.0F, 36.0F};
constexpr float kAnchorFlagLeft = 2.0F;
constexpr float kAnchorFlagRight = 16.0F;
constexpr ui::Color32 kHiddenText = ui::Color32::rgba(0, 0, 0, 0);
constexpr ui::Color32 kBlackText = ui::Color32::rgba(0, 0, 0, 255);

[[nodiscard]] ui::WidgetText nation_text(std::string text, bool flag) {
  ui::WidgetText out = ui::widget_text_from_string(text);
  out.color = flag ? kHiddenText : kBlackText;
  return out;
}

}  // namespace

bool nation_flag_exists(const NationFlags& flags, std::uint8_t nation) {
  // The table is counted in entries: a nation is valid only below the number of flags it holds.
  if (nation < 1 || nation > kNationCount || nation >= flags.table.size()) return false;
  return flags.table[nation].has_value();
}

void paint_nation_flag(const ui::Painter& painter, const ui::Rect& rect, const NationFlags& flags,
                       std::uint8_t nation) {
  if (!nation_flag_exists(flags, nation)) return;
  const NationFlagImage& image = *flags.table[nation];
  // A bitmap of no width or height has no shape to scale; it draws nothing rather than dividing
  // by zero.
  if (image.width == 0 || image.height == 0) return;
  const float scale =
      std::min(kFlagBox.x / static_cast<float>(image.width), kFlagBox.y / static_cast<float>(image.height));
  const ui::Vec2 size{static_cast<float>(image.width) * scale, static_cast<float>(image.height) * scale};
  const ui::Vec2 centre = rect.center();
  const ui::Rect target{{centre.x - size.x * 0.5F, centre.y - size.y * 0.5F},
                        {centre.x + size.x * 0.5F, centre.y + size.y * 0.5F}};
  (void)ui::painter_image(painter, image.texture, target, image.uv, ui::Color32::rgba(255, 255, 255, 255));
}

NationChoiceResult multiplayer_nation_dropdown(ui::Ui& ui, PlayerNationState& state, const NationFlags& flags,
                                               std::string_view caption) {
  const std::uint8_t before = state.nation;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kNationKey);
  builder.max_rect = ui::Rect::from_min_size(ui.cursor(), kRegionSize);
  ui::Ui region = ui::ui_new_child(ui, builder);
  // The drop-down keeps the classic look on whatever region the page hands it; its list inherits it.
  frontend_controls::apply_original_visuals(region);
  ui::ui_style_mut(region).interact_size.y = kRegionSize.y;

  const bool anchor_flag = nation_flag_exists(flags, state.nation);
  const std::string shown = state.nation == 0 ? std::string(kNoNation) : std::to_string(state.nation);
  ui::ChoicePopup popup{ui::widget_id_from_key(kNationKey), nation_text(shown, anchor_flag), kRegionSize.x};
  const ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    for (std::uint8_t nation = 1; nation <= kNationCount; ++nation) {
      const bool flag = nation_flag_exists(flags, nation);
      const ui::Response row =
          ui::popup_row(list, state.nation == nation, nation_text(fmt::format("Nation {}", nation), flag));
      paint_nation_flag(list.painter(), row.rect, flags, nation);
      frontend_controls::paint_focus_cue(list, row, kBlackText, true);
      if (row.clicked) state.nation = nation;
    }
  });
  const ui::Rect& anchor = response.anchor.rect;
  const ui::Rect flag_rect{{anchor.min.x + kAnchorFlagLeft, anchor.min.y},
                           {anchor.max.x - kAnchorFlagRight, anchor.max.y}};
  paint_nation_flag(region.painter(), flag_rect, flags, state.nation);
  const std::string description =
      fmt::format("Nation {}", state.nation == 0 ? std::string(kNoNation) : std::to_string(state.nation));
  const std::string label(caption);
  ui::update_widget_node(ui.context(), response.anchor.id, [&](ui::AccessNode& node) { node.label = label; });
  frontend_controls::paint_focus_cue(region, response.anchor, kBlackText, true);
  ui::update_widget_node(ui.context(), response.anchor.id,
                         [&](ui::AccessNode& node) { node.description = description; });
  (void)ui::ui_allocate_space(ui, kRegionSize.x, kRegionSize.y);
  return NationChoiceResult{anchor, state.nation != before};
}

}  // namespace zk::multiplayer
