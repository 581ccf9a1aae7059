// A point of an edited text as the accessibility tree gives and takes it: a text run (one line of
// the text, with its own node) and a character index inside that run; and a selection as two such
// points. Input events, accessibility nodes and the text edit all speak in these terms.
#pragma once

#include <cstdint>

#include "zk/ui/widget_id.h"

namespace zk::ui {

struct TextRunPosition {
  WidgetId run_id{};
  std::uint64_t char_index = 0;
  friend bool operator==(const TextRunPosition&, const TextRunPosition&) = default;
};

// The anchor stays where a selection began; the focus is where the cursor is.
struct TextSelection {
  TextRunPosition anchor{};
  TextRunPosition focus{};
  friend bool operator==(const TextSelection&, const TextSelection&) = default;
};

}  // namespace zk::ui
