// The accessible texts of the original-style controls.
#include "zk/hints/accessible_text.h"

#include <cstdint>
#include <optional>
#include <string>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/hint_footer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/ui.h"

namespace zk::hints {

namespace {

// The string that always comes from the base table.
constexpr std::uint16_t kBaseOnlyString = 3500;
constexpr std::uint16_t kHintOffset = 500;
// 65035 + 500 is 65535, the largest 16-bit id; one control higher would wrap round to string 0.
constexpr std::uint16_t kLastControlWithHint = 65035;
constexpr std::uint16_t kSharedHintControl = 2121;
constexpr std::uint16_t kSharedHintString = 111;
constexpr std::uint16_t kString371 = 371;

}  // namespace

std::optional<std::string> original_string(const frontend_menu::FrontendStringTables& texts,
                                           std::uint16_t id) {
  // Both ways out of this branch return, so a string missing from the language table never falls
  // through to the base table.
  if (texts.imported && id != kBaseOnlyString) {
    const auto found = texts.imported->find(id);
    if (found == texts.imported->end() || found->second.empty()) return std::nullopt;
    return found->second;
  }
  const auto found = texts.base.find(id);
  if (found == texts.base.end()) return std::nullopt;
  return found->second;
}

void accessible_text_node(ui::Ui& ui, const ui::Response& response, const std::optional<std::string>& text) {
  if (text && !text->empty()) {
    const bool hovered = response.hovered;
    ui::update_widget_node(ui.context(), response.id, [&](ui::AccessNode& node) {
      // A hovered control replaces a description that is already there; otherwise the text only
      // fills an empty one.
      if (hovered || !node.description) node.description = *text;
    });
  }
  // Runs without a text too, so that a hovered control with no help clears help stored earlier in
  // the pass.
  context_help(ui, response, text ? std::string_view(*text) : std::string_view{});
}

void describe_from_source(ui::Ui& ui, const ui::Response& response,
                          const frontend_menu::FrontendStringTables& texts, std::uint16_t control_id) {
  std::optional<std::string> text;
  if (control_id <= kLastControlWithHint) {
    // The sum is computed as an int, and the check above keeps the cast from losing bits: control
    // 120 gives string 620.
    text = original_string(texts, static_cast<std::uint16_t>(control_id + kHintOffset));
    // Only a missing string leads to the shared one; an empty base string counts as found and
    // stays.
    if (!text && control_id == kSharedHintControl) text = original_string(texts, kSharedHintString);
  }
  accessible_text_node(ui, response, text);
}

void original_string_hint(const frontend_menu::FrontendStringTables& texts, ui::Ui& ui,
                          const ui::Response& response, std::uint16_t string_id) {
  accessible_text_node(ui, response, original_string(texts, string_id));
}

void string_371_hint(ui::Ui& ui, const ui::Response& response,
                     const frontend_menu::FrontendStringTables& texts, bool show) {
  // Passing no text still reaches the footer, so hovering the control then brings back the page's
  // line.
  accessible_text_node(ui, response, show ? original_string(texts, kString371) : std::nullopt);
}

}  // namespace zk::hints
