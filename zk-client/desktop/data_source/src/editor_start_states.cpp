// The editors' start states and the folder candidates.
#include "zk/data_source/editor_start_states.h"

#include <filesystem>
#include <system_error>

namespace zk::data_source {

// Supplies the two editors' opening states from fixed texts and resolves a list of candidate
// folders to the first that exists.
BankEditorStartState initial_bank_editor_state() {
  return {.draft_bank_name = std::string(kDefaultBankName), .status = std::string(kBankEditorStartStatus)};
}

TeamEditorStartState initial_team_editor_state() {
  return {.status = std::string(kTeamEditorStartStatus)};
}

std::optional<std::string> first_canonical_folder(std::vector<std::string> candidates) {
  for (const std::string& candidate : candidates) {
    if (candidate.empty()) continue;
    std::error_code error;
    // canonical resolves links and dot segments and fails on a missing path, so the error code
    // drops such a candidate without an exception.
    const std::filesystem::path canonical = std::filesystem::canonical(candidate, error);
    if (!error) return canonical.string();
  }
  return std::nullopt;
}

}  // namespace zk::data_source
