// The workshop's modal questions: a card with a title, a message and a row of buttons over the
// whole window, and the deletion question built on it. Both are immediate-mode: the caller keeps
// which prompt is open and calls it every frame until it returns a choice. Back chooses the
// default button.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::workshop {

struct PromptButton {
  std::string_view label;
  std::uint8_t style = 2;  // menu button style: 0 for the main action, 2 for the others
};

// The button row of a prompt: each button's width and the row's left edge inside the content.
struct PromptRow {
  float button_width = 0.0F;
  float left = 0.0F;
  float gap = 0.0F;
  float top = 0.0F;
  float height = 0.0F;
};
[[nodiscard]] PromptRow prompt_button_row(const ui::Rect& content, std::size_t buttons, float u);

// The index of the chosen button, or nothing while no choice was made.
std::optional<std::size_t> menu_choice_prompt(menu::MenuFrame& frame, ui::WidgetId base,
                                              std::string_view title, std::string_view message,
                                              std::span<const PromptButton> buttons,
                                              std::size_t default_button);

inline constexpr std::uint8_t kDeleteChosen = 1;
inline constexpr std::uint8_t kKeepChosen = 0;
inline constexpr std::uint8_t kNoChoiceYet = 2;

[[nodiscard]] std::string delete_prompt_title(std::string_view noun);
[[nodiscard]] std::string delete_prompt_message(std::string_view noun, std::string_view plural,
                                                std::string_view name);

// 1 when "Delete" was chosen, 0 for "Keep it", 2 while no choice was made.
std::uint8_t confirm_delete_prompt(menu::MenuFrame& frame, ui::WidgetId base, std::string_view noun,
                                   std::string_view plural, std::string_view name);

}  // namespace zk::workshop
