// What the online dialogs share: their ink colours and the trimming of typed text.
#pragma once

#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::menu_online::dialog_parts {

inline constexpr ui::Color32 kInk = ui::Color32::rgba(58, 26, 8, 255);
inline constexpr ui::Color32 kSoftInk = ui::Color32::rgba(107, 58, 18, 255);

[[nodiscard]] constexpr bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without white space at either end.
[[nodiscard]] constexpr std::string_view trimmed(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace zk::menu_online::dialog_parts
