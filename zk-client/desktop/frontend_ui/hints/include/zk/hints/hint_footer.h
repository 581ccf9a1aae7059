// The hint footer of an original-style page: a text area that shows the page's own line until a
// control with context help is hovered or holds the keyboard focus, and then that control's help,
// in the same pass. The footer is usually drawn before the controls that feed it, so it reserves
// its place in the paint list first and fills it in whenever new help arrives. Both records live
// in the context's memory and count only in the pass whose number they carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/text.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::hints {

inline constexpr std::string_view kHintFooterKey = "original-hint-footer";
inline constexpr std::string_view kContextHelpKey = "original-context-help";
inline constexpr std::string_view kStatusHelpKey = "original-status-help";

// The footer drawn last in a pass; one per context.
struct HintFooterRecord {
  ui::FontId font{};
  std::string default_text;
  std::uint64_t pass = 0;
  ui::WidgetId footer{};
  std::size_t paint_slot = 0;
  ui::Rect rect{};
};

// The help of the control chosen in a pass: a hovered control's help wins over the focused one's.
struct ContextHelpRecord {
  std::optional<std::string> text;
  std::uint64_t pass = 0;
  bool hovered = false;
};

// Places the footer at `rect` under `key` inside the region's id and paints it.
ui::Response hint_footer(ui::Ui& ui, const ui::Rect& rect, std::string_view key, std::string default_text,
                         const ui::FontId& font);

// Called by a control after it is drawn, with its help text; an empty text clears the help.
void context_help(ui::Ui& ui, const ui::Response& response, std::string_view help);

// The help stored in the current pass.
[[nodiscard]] std::optional<std::string> current_context_help(const ui::Ui& ui);

// Fills the footer's reserved paint slot and updates its node; nothing when the footer was not
// placed in this pass.
void paint_hint_footer(const ui::Ui& ui);

// A status footer over the rest of the region, in the region's font.
ui::Response original_status_help(ui::Ui& ui, std::string text);

// The text the footer shows for a one-line help in `available` points: the text, or its longest
// prefix followed by "..." that fits, or nothing when "..." alone does not fit.
[[nodiscard]] std::string fit_hint_line(std::string_view text, const ui::FontId& font, float available);

}  // namespace zk::hints
