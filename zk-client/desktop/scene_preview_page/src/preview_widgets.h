// The small widgets the preview pages and the scene sources window share: a button that can be
// shown disabled and a captioned single-line field.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "zk/ui/ui.h"

namespace zk::scene_preview_page {

// A button that is enabled only when `enabled`; its response tells whether it was clicked and
// whether it holds the keyboard focus.
[[nodiscard]] ui::Response enabled_button(ui::Ui& ui, std::string_view text, bool enabled = true);

// A captioned single-line field keyed by its caption, enabled only when `enabled`.
[[nodiscard]] ui::Response captioned_text_field(ui::Ui& ui, std::string_view caption, std::string& text,
                                                std::size_t limit, bool enabled);

}  // namespace zk::scene_preview_page
