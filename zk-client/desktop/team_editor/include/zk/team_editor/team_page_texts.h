// Small pieces the team pages share: the labelled text field of the modern team editor, the
// front-end text lookups with a built-in fallback, and two fixed notices.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace zk::frontend_menu {
struct FrontendStringTables;
}
namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::team_editor {

// The team name and speech bank fields of the modern team editor: label, key and the most characters
// the field takes (four times the record's byte window, the longest display form it can hold; the
// byte limits that count are checked when the team is kept).
inline constexpr std::string_view kTeamNameFieldLabel = "Team name (up to 16 bytes)";
inline constexpr std::string_view kTeamNameFieldKey = "team-name";
inline constexpr std::uint64_t kTeamNameFieldSize = 264;
inline constexpr std::string_view kSpeechBankFieldLabel = "Speech bank (up to 32 bytes)";
inline constexpr std::string_view kSpeechBankFieldKey = "team-bank";
inline constexpr std::uint64_t kSpeechBankFieldSize = 144;

inline constexpr std::string_view kTeamEditsRetainedNotice =
    "Team edits retained. Save the library to keep them after restarting.";
inline constexpr std::string_view kLowerPortNotice = "Choose a lower port to host a room.";

// A label, then a single-line field over `text` whose widget id is `widget_id_from_key(key)` and
// which keeps at most `size` characters. The label names the field in the accessibility tree. The field is scrolled
// into view, centred, in the frame it takes the keyboard focus and in every frame it holds the
// focus while it is not wholly visible. Returns the field's response.
ui::Response labeled_team_text_field(ui::Ui& ui, std::string_view label, std::string_view key,
                                     std::string& text, std::uint64_t size);

// The earlier game's front-end text `id` by the language rule (an imported language's table when
// there is one, string 3500 always from the base table), else `fallback`.
[[nodiscard]] std::string frontend_text_or_default(const frontend_menu::FrontendStringTables& texts,
                                                   std::uint16_t id, std::string_view fallback);
// The same lookup for an (id, fallback) pair.
[[nodiscard]] std::string frontend_text_for_pair(const frontend_menu::FrontendStringTables& texts,
                                                 const std::pair<std::uint16_t, std::string_view>& entry);

// Shown when the open field draft was kept in the working library without saving it.
[[nodiscard]] std::string team_edits_retained_notice();
// Shown for a port the create-room dialog cannot host on.
[[nodiscard]] std::string lower_port_notice();

}  // namespace zk::team_editor
