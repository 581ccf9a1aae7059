// The explanatory text of an original-style control: its accessible description and, at the same
// time, the help the hint footer shows while it is hovered or focused. The texts come from the
// earlier game's string tables by the language rule: with a language imported only its table
// counts (string 3500 always comes from the base table), otherwise the base table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::frontend_menu {
struct FrontendStringTables;
}
namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::hints {

// The text of a string id by the language rule; an empty text of the language table counts as none,
// an empty text of the base table is handed on as it stands.
[[nodiscard]] std::optional<std::string> original_string(const frontend_menu::FrontendStringTables& texts,
                                                         std::uint16_t id);

// Describes the control with the text and hands it to the hint footer as its help.
void accessible_text_node(ui::Ui& ui, const ui::Response& response, const std::optional<std::string>& text);

// The hint of dialog control N is string N + 500 (string 111 for control 2121 without its own);
// controls above 65035 have none.
void describe_from_source(ui::Ui& ui, const ui::Response& response,
                          const frontend_menu::FrontendStringTables& texts, std::uint16_t control_id);

void original_string_hint(const frontend_menu::FrontendStringTables& texts, ui::Ui& ui,
                          const ui::Response& response, std::uint16_t string_id);

// String 371, only when `show` is set.
void string_371_hint(ui::Ui& ui, const ui::Response& response,
                     const frontend_menu::FrontendStringTables& texts, bool show);

}  // namespace zk::hints
