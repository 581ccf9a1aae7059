// The id of a widget keyed directly under the harness's root, for the interaction tests.
#pragma once

#include <string_view>

#include "zk/ui/ui.h"

namespace zk::ui::test_support {

inline WidgetId root_child(std::string_view key) {
  return widget_id_with_key(widget_id_from_key("root"), key);
}

}  // namespace zk::ui::test_support
