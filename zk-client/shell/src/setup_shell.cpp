// The setup's shell over the desktop (its named transitions) and over a shell state held apart (the
// shell transitions those make).
#include "zk/shell/setup_shell.h"

#include <expected>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::shell {

// Hands out the desktop's own state by reference, so a caller sees the changes that later
// transitions make.
const ShellState& DesktopSetupShell::state() const {
  return desktop_.shell();
}

// The desktop variant forwards to the transition of the same name and passes its result on
// untouched, refusal sentence included. The same holds for the methods below.
std::expected<void, std::string> DesktopSetupShell::choose_setup_options(base::Bytes bytes) {
  return desktop_.choose_setup_options(bytes);
}

std::expected<void, std::string> DesktopSetupShell::choose_setup_weapons(base::Bytes bytes) {
  return desktop_.choose_setup_weapons(bytes);
}

std::expected<void, std::string> DesktopSetupShell::choose_setup_teams(const TeamPoolService& teams,
                                                                       const formats::TeamPool& pool,
                                                                       const PoolSlots& slots) {
  return desktop_.choose_setup_teams(teams, pool, slots);
}

std::expected<void, std::string> DesktopSetupShell::type_setup_seed(std::string_view text) {
  return desktop_.type_setup_seed(text);
}

void DesktopSetupShell::type_setup_notes(std::string_view text) {
  desktop_.type_setup_notes(text);
}

std::expected<void, AppError> DesktopSetupShell::open_editor_page(EditorKind kind) {
  return desktop_.open_editor_page(kind);
}

std::expected<void, AppError> DesktopSetupShell::open_setup_preview_page() {
  return desktop_.open_setup_preview_page();
}

// The variant over a separate state calls the free transitions on state_ directly. They need that
// state on its Setup page and change it in place.
std::expected<void, std::string> StateSetupShell::choose_setup_options(base::Bytes bytes) {
  return apply_options_file_to_setup(state_, bytes);
}

std::expected<void, std::string> StateSetupShell::choose_setup_weapons(base::Bytes bytes) {
  return apply_weapons_file_to_setup(state_, bytes);
}

// On success the pool and slots are kept in state_ and each selected team gets a new identity.
std::expected<void, std::string> StateSetupShell::choose_setup_teams(const TeamPoolService& teams,
                                                                     const formats::TeamPool& pool,
                                                                     const PoolSlots& slots) {
  return apply_team_pool_to_setup(state_, teams, pool, slots);
}

// A refused text is still stored in state_ together with its error, so the field shows what was
// typed.
std::expected<void, std::string> StateSetupShell::type_setup_seed(std::string_view text) {
  return set_setup_seed(state_, text);
}

// There is no result to report: off the Setup page the text is dropped silently.
void StateSetupShell::type_setup_notes(std::string_view text) {
  set_setup_notes(state_, text);
}

// Works from the Setup page and from the Library page, and leads to a different editor page from
// each.
std::expected<void, AppError> StateSetupShell::open_editor_page(EditorKind kind) {
  return open_resource_editor(state_, kind);
}

std::expected<void, AppError> StateSetupShell::open_setup_preview_page() {
  return open_setup_preview(state_);
}

}  // namespace zk::shell
