// What the online dialogs share: their ink colours.
#pragma once

#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::menu_online::dialog_parts {

inline constexpr ui::Color32 kInk = ui::Color32::rgba(58, 26, 8, 255);
inline constexpr ui::Color32 kSoftInk = ui::Color32::rgba(107, 58, 18, 255);

}  // namespace zk::menu_online::dialog_parts
