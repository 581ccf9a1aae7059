// The views are rebuilt for every call: they borrow the desktop's fields, which outlive the call,
// and copy only the page numbers, the user folder and the setup fingerprint of this moment.
#include "setup_team_desk.h"

#include <vector>

#include "result_handlers.h"
#include "zk/app/app_types.h"
#include "zk/data_source/data_job_message.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/setup_modern/battle_setup_restoration.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"
#include "zk/team_ai_games/quick_game.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"

namespace zk::frontend_root {
namespace {

namespace storage = team_editor_storage;

// Returns null while the setup has no team pool. Otherwise the pointer refers to the pool inside
// the shell, not to a copy, so fetch it again after a step that may replace or clear the pool.
const formats::TeamPool* setup_pool(const shell::DesktopState& desktop) {
  const shell::ShellState& shell = desktop.shell();
  return shell.team_pool ? &*shell.team_pool : nullptr;
}

// Builds the view that the other functions here pass on. The callback holds `desktop` by
// reference, so the view must not be kept longer than the desktop. `reconcile_match_selections`
// starts out null and is filled in only by `take_answer`, since only a library answer can need it.
storage::TeamPagesDesk pages_desk(shell::DesktopState& desktop) {
  std::vector<std::string> roots;
  // Without a data folder the list of roots stays empty; it never holds an empty path.
  if (desktop.data().data_folder) roots.push_back(*desktop.data().data_folder);
  return storage::TeamPagesDesk{
      .slot = desktop.data().slot,
      .user_folder = desktop.user_folder(),
      .game_data_roots = std::move(roots),
      .shell_page = static_cast<std::uint8_t>(desktop.page()),
      .sub_page = desktop.shell().sub_page,
      .setup_fingerprint = desktop.setup_fingerprint(),
      .leave_current_page = [&desktop] { desktop.request_leave_page(); },
      .reconcile_match_selections = nullptr,
  };
}

// The view of the setup's team editor operations; `pages` must outlive it.
team_editor::SetupTeamDesk setup_desk(shell::DesktopState& desktop, storage::TeamPagesDesk& pages) {
  // `setup_pool` is read once, when the desk is built, so a desk made before a pool change still
  // carries the earlier pointer.
  return team_editor::SetupTeamDesk{
      .pages = pages,
      .setup_pool = setup_pool(desktop),
      .setup_slots = desktop.shell().pool_slots,
      .open_team_editor = [&desktop]() -> std::expected<void, std::string> {
        // The shell's typed error becomes display text here, because the desk's callbacks report
        // failure as a plain string.
        if (auto opened = shell::open_resource_editor(desktop.shell(), app::EditorKind::Teams); !opened)
          return std::unexpected(app::display_app_error(opened.error()));
        return {};
      },
      .apply_team_selection_to_setup =
          [&desktop](const formats::TeamPool& pool,
                     const team_editor::SelectionSlots& slots) -> std::expected<void, std::string> {
        const SetupPoolTeams teams;
        return shell::apply_team_editor_selection(desktop.shell(), teams, pool.bytes(), slots);
      },
      .desktop_status = desktop.data().status_line,
      .setup_status = desktop.page_fields().status_line,
  };
}

// A restored saved library rebuilds the match slots from the setup.
void reconcile_after_restore(shell::DesktopState& desktop, storage::TeamPagesDesk& pages) {
  // The callback is stored inside `pages` and also refers to `pages`, so it must be installed once
  // the object is in its final place; moving or copying `pages` afterwards would leave it pointing
  // at the old object. The setup desk is built inside the callback so that it sees the pool and
  // slots as they are when the restore happens.
  pages.reconcile_match_selections = [&desktop, &pages](storage::TeamEditorState& state) {
    const team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
    team_editor::reconcile_match_selections(desk, state);
  };
}

// Returns false and changes nothing when the team editor has no storage job pending, so an answer
// it did not ask for is not applied to its state.
bool take_answer(shell::DesktopState& desktop, const data_source::DataJobMessage& message) {
  storage::TeamEditorState& state = desktop.team_editor();
  if (!storage::storage_pending(state)) return false;
  storage::TeamPagesDesk pages = pages_desk(desktop);
  reconcile_after_restore(desktop, pages);
  return storage::apply_team_library_job_result(pages, state, message);
}

}  // namespace

// `desk` refers to `pages`, hence their order; both end with this call. `pool_index` is passed on
// as it is, empty or not.
std::expected<void, std::string> edit_desktop_setup_team(shell::DesktopState& desktop,
                                                         std::optional<std::uint32_t> pool_index) {
  storage::TeamPagesDesk pages = pages_desk(desktop);
  team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
  return team_editor::edit_setup_team(desk, desktop.team_editor(), pool_index);
}

void step_setup_teams(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow) {
  storage::TeamEditorState& state = desktop.team_editor();
  storage::TeamPagesDesk pages = pages_desk(desktop);
  // A pending edit waits until the data job slot is empty; with the slot taken, the step goes on
  // below and the edit is tried again on a later call.
  if (state.pending_setup_edit && desktop.data().slot.empty()) {
    team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
    static_cast<void>(team_editor::complete_pending_setup_edit(desk, state));
    // The edit opened the team editor: the Setup's own step waits for the Setup to show again.
    if (desktop.page() != shell::ShellPage::Setup) return;
  }
  hotseat::LocalMatchSettings& settings = flow.state().settings;
  shell::ShellPageFields& fields = desktop.page_fields();
  // A local copy of the shell's slots that this function never writes back; new selections reach
  // the shell through `apply_team_pool_to_setup`.
  shell::PoolSlots library_team_indexes = desktop.shell().pool_slots;
  team_ai_games::SetupTeamsDesk teams{
      .pages = pages,
      .on_setup_page = desktop.page() == shell::ShellPage::Setup,
      .setup_pool = setup_pool(desktop),
      .apply_team_pool_to_setup =
          [&desktop](const formats::TeamPool& pool,
                     const team_ai_games::SelectionSlots& slots) -> std::expected<void, std::string> {
        const SetupPoolTeams pool_teams;
        return shell::apply_team_pool_to_setup(desktop.shell(), pool_teams, pool, slots);
      },
      .library_team_indexes = library_team_indexes,
      .tumbet_counts = settings.tumbet_counts,
      .starting_team = settings.starting_team,
      .setup_notice = fields.team_library_status,
      .data_status = desktop.data().status_line,
      .quick_game_request = fields.quick_setup_preset,
  };
  // Taken before the quick game step, which may install a pool; read afterwards, it could not tell
  // a newly given pool from one that was already there.
  const bool had_pool = teams.setup_pool != nullptr;
  team_ai_games::start_computer_quick_game(teams, state);
  // The two human teams given to an empty setup play with the quick games' tumbets where the setup
  // names none: a selected team without tumbets could never start.
  if (!had_pool && desktop.shell().team_pool) {
    // Only zeros are filled: counts of 0 and 3 become `kQuickGameTumbets` and 3. A setup that
    // already had a pool keeps its zeros.
    for (std::size_t k = 0; k < 2; ++k) {
      if (settings.tumbet_counts[k] == 0) settings.tumbet_counts[k] = team_ai_games::kQuickGameTumbets;
    }
  }
  // The flag is only raised here; an empty status leaves it as it was.
  if (!fields.team_library_status.empty()) fields.show_team_library_status = true;
}

// Ids and records are appended in the same pass, so they share one order: teams A and B give the
// ids A, B and one flat run of bytes, A's record followed directly by B's. An empty library gives
// two empty lists, still marked ready, and `idle` is false while a storage job is pending.
setup_modern::SetupTeamLibrary setup_team_library(const shell::DesktopState& desktop) {
  const storage::TeamEditorState& state = desktop.team_editor();
  setup_modern::SetupTeamLibrary library{.ready = true, .idle = !storage::storage_pending(state)};
  for (const team_library::LibraryTeam& team : state.library_state.current.teams) {
    library.ids.push_back(team.id);
    library.records.insert(library.records.end(), team.record.begin(), team.record.end());
  }
  return library;
}

// Wrapped as a general job message so that loads and saves go through the same pending check in
// `take_answer`.
bool take_team_editor_loaded(shell::DesktopState& desktop, const data_source::UserContentLoaded& loaded) {
  return take_answer(desktop, data_source::DataJobMessage{loaded});
}

bool take_team_editor_saved(shell::DesktopState& desktop, const data_source::UserContentSaved& saved) {
  return take_answer(desktop, data_source::DataJobMessage{saved});
}

}  // namespace zk::frontend_root
