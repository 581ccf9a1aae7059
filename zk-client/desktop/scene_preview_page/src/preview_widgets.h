// The small widgets the preview pages and the scene sources window share: a wrapped label, a button
// that can be shown disabled and a captioned single-line field.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"

namespace zk::scene_preview_page {

void wrapped_label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt,
                   std::optional<ui::Color32> colour = std::nullopt);

// A button that is enabled only when `enabled`; its response tells whether it was clicked and
// whether it holds the keyboard focus.
[[nodiscard]] ui::Response enabled_button(ui::Ui& ui, std::string_view text, bool enabled = true);

// A captioned single-line field keyed by its caption, enabled only when `enabled`.
[[nodiscard]] ui::Response captioned_text_field(ui::Ui& ui, std::string_view caption, std::string& text,
                                                std::size_t limit, bool enabled);

}  // namespace zk::scene_preview_page
