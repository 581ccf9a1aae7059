// What the sound bank editor and the team editor hold when the desktop is built, and the first
// usable folder among candidates (the bank editor's WAV folder). The editors own the rest of their
// state; these records carry only what every new desktop starts them with.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::data_source {

inline constexpr std::string_view kDefaultBankName = "My voices";
inline constexpr std::string_view kBankEditorStartStatus =
    "Save user banks to keep edits after restarting. Original sounds remain read-only.";
inline constexpr std::string_view kTeamEditorStartStatus =
    "Save the library to keep teams after restarting. Cancel discards unsaved changes.";

// Every list, draft, pending request and selection of the editors starts empty.
struct BankEditorStartState {
  std::string draft_bank_name;
  std::string status;
};
struct TeamEditorStartState {
  std::string status;
};

[[nodiscard]] BankEditorStartState initial_bank_editor_state();
[[nodiscard]] TeamEditorStartState initial_team_editor_state();

// The canonical form (absolute, links resolved) of the first candidate that exists; none when no
// candidate can be made canonical. Errors of the candidates before it are dropped.
[[nodiscard]] std::optional<std::string> first_canonical_folder(std::vector<std::string> candidates);

}  // namespace zk::data_source
