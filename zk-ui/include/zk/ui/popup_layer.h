// The layer of a popup that a widget opens from a layer of its own.
#pragma once

#include "zk/ui/widget_id.h"

namespace zk::ui {

// The layer of a popup opened from a widget on `opened_from`: one order above that layer and never
// below the popup order, so that a list opened from a window of the popup order is painted over
// the window's controls and takes the pointer where it lies over them.
[[nodiscard]] LayerId popup_layer(WidgetId opener, LayerId opened_from);

}  // namespace zk::ui
