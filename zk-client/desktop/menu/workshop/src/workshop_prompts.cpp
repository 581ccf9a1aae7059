/*
 * Draws modal prompts and reports which button the user picked. Nothing is kept here between
 * calls: a prompt is run once per frame, its focus lives in the frame under ids made from the base
 * id and button index, and the result stays empty until a button is activated or back is pressed.
 * The delete prompt is a two-button use of the general one.
 */
#include "zk/workshop/workshop_prompts.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"

namespace zk::workshop {

namespace {

constexpr ui::Color32 kMessageInk = menu::kInk;
// The order matters: confirm_delete_prompt reads index 0 as delete and passes index 1 as the
// default.
constexpr std::array<PromptButton, 2> kDeleteButtons{PromptButton{"Delete", 0}, PromptButton{"Keep it", 2}};

}  // namespace

PromptRow prompt_button_row(const ui::Rect& content, std::size_t buttons, float u) {
  const float gap = 0.8F * u;
  // Counting at least one button keeps the division below defined for an empty list.
  const float n = static_cast<float>(std::max<std::size_t>(buttons, 1));
  // With content 30u wide, two buttons could take 14.6u each but are capped at 11u, giving a 22.8u
  // row inset by 3.6u; three shrink to about 9.47u and fill the width.
  const float width = std::min(11.0F * u, (content.width() - (n - 1.0F) * gap) / n);
  const float row_width = n * width + (n - 1.0F) * gap;
  return PromptRow{width, content.min.x + (content.width() - row_width) / 2.0F, gap, content.max.y - 3.0F * u,
                   2.8F * u};
}

std::optional<std::size_t> menu_choice_prompt(menu::MenuFrame& frame, ui::WidgetId base,
                                              std::string_view title, std::string_view message,
                                              std::span<const PromptButton> buttons,
                                              std::size_t default_button) {
  const float u = frame.unit;
  const ui::Rect window = ui::screen_rect(frame.ui.context());
  menu::MenuFocusLayer layer(frame.focus);
  const ui::Rect content = menu::menu_modal_frame(frame, window, 34.0F * u, 15.0F * u, title, 0.0, false);
  menu::paint_menu_body_text(frame.ui.painter(), content.min.x, content.min.y, content.width(), message,
                             0.95F * u, kMessageInk);

  const std::size_t fallback = buttons.empty() ? 0 : std::min(default_button, buttons.size() - 1);
  bool on_prompt = false;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (frame.focus.focused == ui::widget_id_with_index(base, i)) on_prompt = true;
  }
  // Focus left on anything outside the prompt is pulled to the default button; focus already on
  // one of its buttons stays.
  if (!on_prompt && !buttons.empty()) {
    const ui::WidgetId target = ui::widget_id_with_index(base, fallback);
    frame.focus.focused = target;
    frame.focus.focus_changed_to = target;
  }

  std::optional<std::size_t> chosen;
  const PromptRow row = prompt_button_row(content, buttons.size(), u);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const float x = row.left + static_cast<float>(i) * (row.button_width + row.gap);
    const ui::Rect rect{{x, row.top}, {x + row.button_width, row.top + row.height}};
    const menu::MenuItemResponse response =
        menu::menu_button(frame, ui::widget_id_with_index(base, i), rect, buttons[i].label,
                          static_cast<menu::MenuButtonStyle>(buttons[i].style), true);
    if (response.activated) chosen = i;
  }
  // Back is consumed so later readers of this frame's actions don't act on it too. It picks the
  // default button, unless a button was activated in the same frame.
  if (frame.focus.actions.back) {
    frame.focus.actions.back = false;
    frame.cues.push_back(menu::kCueBack);
    if (!chosen && !buttons.empty()) chosen = fallback;
  }
  return chosen;
}

std::string delete_prompt_title(std::string_view noun) {
  return fmt::format("Delete {}?", noun);
}

std::string delete_prompt_message(std::string_view noun, std::string_view plural, std::string_view name) {
  return fmt::format("Delete the saved {} {}? The game's own {} are not affected.", noun, name, plural);
}

std::uint8_t confirm_delete_prompt(menu::MenuFrame& frame, ui::WidgetId base, std::string_view noun,
                                   std::string_view plural, std::string_view name) {
  // Default 1 makes back mean keep. The temporary strings live until the call returns, so the
  // views into them stay valid.
  const auto chosen = menu_choice_prompt(frame, base, delete_prompt_title(noun),
                                         delete_prompt_message(noun, plural, name), kDeleteButtons, 1);
  if (!chosen) return kNoChoiceYet;
  return *chosen == 0 ? kDeleteChosen : kKeepChosen;
}

}  // namespace zk::workshop
