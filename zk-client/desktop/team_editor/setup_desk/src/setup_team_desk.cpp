// The views are rebuilt for every call: they borrow the desktop's fields, which outlive the call,
// and copy only the page numbers, the user folder and the setup fingerprint of this moment.
#include "zk/team_setup_desk/setup_team_desk.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "zk/app/app_state.h"
#include "zk/app/app_types.h"
#include "zk/assets/asset_store.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/setup_modern/battle_setup_restoration.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/team_ai_games/quick_game.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor_competition/match_credit.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_form/team_editor_page.h"
#include "zk/team_form/team_speech_bank_chooser.h"
#include "zk/team_frontend/team_library_page.h"
#include "zk/team_frontend_files/team_list.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_pool_selection.h"
#include "zk/team_starters/starter_teams.h"
#include "zk/terrain/terrain_code.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/texture.h"

namespace zk::team_setup_desk {
namespace {

namespace storage = team_editor_storage;

// Joins the desktop's state to the team editor, the team list, the setup and the quick games by
// building short-lived desks of borrowed fields and callbacks. An entry point usually builds the
// pages desk, lays the setup desk over it where the setup is involved, and runs the operation
// inside edit_team_editor or edit_team_list, which hand over the changeable state. Results leave
// those callbacks through captured locals. Library loads start here and their answers return
// through take_answer, while a setup edit still pending is finished by the setup's step.
const formats::TeamPool* setup_pool(const shell::DesktopState& desktop) {
  const shell::ShellState& shell = desktop.shell();
  // Points into the shell's optional, so the pointer goes stale when the pool is replaced or
  // dropped; read it again after any call that may change the setup's teams.
  return shell.team_pool ? &*shell.team_pool : nullptr;
}

storage::TeamPagesDesk pages_desk(shell::DesktopState& desktop) {
  std::vector<std::string> roots;
  // Without a data folder the list stays empty instead of holding an empty path.
  if (desktop.data().data_folder()) roots.push_back(*desktop.data().data_folder());
  // The restore callback starts out null. Paths that may receive a restored library attach it
  // afterwards with reconcile_after_restore, because it needs the finished desk's address.
  return storage::TeamPagesDesk{
      .slot = desktop.data_job_slot(),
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
  // The pool pointer is read once, here, so a desk built before the setup's pool changes still
  // holds the earlier one. The callbacks hold the desktop by reference and see its state at the
  // time they run.
  return team_editor::SetupTeamDesk{
      .pages = pages,
      .setup_pool = setup_pool(desktop),
      .setup_slots = desktop.shell().pool_slots,
      .open_team_editor = [&desktop]() -> std::expected<void, std::string> {
        // The desktop reports an app error here, while the desk's operations pass plain sentences,
        // so the error is turned into its display text.
        if (auto opened = desktop.open_editor_page(app::EditorKind::Teams); !opened)
          return std::unexpected(app::display_app_error(opened.error()));
        return {};
      },
      .apply_team_selection_to_setup =
          [&desktop](const formats::TeamPool& pool,
                     const team_editor::SelectionSlots& slots) -> std::expected<void, std::string> {
        const shell::LibraryPoolTeams teams;
        // The commit comes first and its error is passed on unchanged. The focus request depends
        // on its success, so a refused selection leaves the focus where it was.
        auto applied = desktop.commit_team_editor_selection(teams, pool.bytes(), slots);
        // Back on the Setup its way into the team editor takes the focus.
        if (applied) desktop.request_editor_focus(static_cast<std::uint8_t>(app::EditorKind::Teams));
        return applied;
      },
      .desktop_status = desktop.data_status_view(),
      .show_setup_status =
          [&desktop](std::string sentence) { desktop.show_status_line(std::move(sentence)); },
  };
}

// A restored saved library rebuilds the match slots from the setup.
void reconcile_after_restore(shell::DesktopState& desktop, storage::TeamPagesDesk& pages) {
  // The callback is stored in the same desk it captures by reference. The desk must therefore stay
  // where it is: a copy or a moved desk would still refer to the first one, which dies with its
  // function.
  pages.reconcile_match_selections = [&desktop, &pages](storage::TeamEditorState& state) {
    // Built when the callback runs, not when it is attached, so the match slots are rebuilt from
    // the pool and slots the setup has at that time.
    const team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
    team_editor::reconcile_match_selections(desk, state);
  };
}

// Offers a finished data job to the team library. False means that the message was not taken,
// either because no storage work was pending or because the library refused it.
bool take_answer(shell::DesktopState& desktop, const data_source::DataJobMessage& message) {
  if (!storage::storage_pending(desktop.team_editor())) return false;
  bool taken = false;
  desktop.edit_team_editor([&](storage::TeamEditorState& state) {
    storage::TeamPagesDesk pages = pages_desk(desktop);
    // Must come before the result is applied: pages_desk leaves the callback null, and a restored
    // library needs it to rebuild the match slots.
    reconcile_after_restore(desktop, pages);
    taken = storage::apply_team_library_job_result(pages, state, message);
  });
  return taken;
}

}  // namespace

// Passes the edit on with the pool index as given, including none. The lambda writes to a local by
// reference, so this relies on edit_team_editor running it before returning; the local starts out
// as success and is overwritten by the real result.
std::expected<void, std::string> edit_desktop_setup_team(shell::DesktopState& desktop,
                                                         std::optional<std::uint32_t> pool_index) {
  storage::TeamPagesDesk pages = pages_desk(desktop);
  team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
  std::expected<void, std::string> edited;
  desktop.edit_team_editor([&](storage::TeamEditorState& state) {
    edited = team_editor::edit_setup_team(desk, state, pool_index);
  });
  return edited;
}

// Works like edit_desktop_setup_team, but names no pool team; an error from opening the editor
// comes back as a sentence.
std::expected<void, std::string> open_desktop_setup_team_editor(shell::DesktopState& desktop) {
  storage::TeamPagesDesk pages = pages_desk(desktop);
  team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
  std::expected<void, std::string> opened;
  desktop.edit_team_editor(
      [&](storage::TeamEditorState& state) { opened = team_editor::open_setup_team_editor(desk, state); });
  return opened;
}

void request_desktop_team_library(shell::DesktopState& desktop) {
  const storage::TeamEditorState& current = desktop.team_editor();
  // Repeated calls are cheap, because a requested or loaded library ends them here. A missing user
  // folder, a busy data slot or pending storage work also ends the call, but leaves the request
  // unmarked, so a later call can still start the load.
  if (current.library_load_requested || current.library_loaded || !desktop.user_folder() ||
      !desktop.data().slot.empty() || storage::storage_pending(current))
    return;
  desktop.edit_team_editor([&desktop](storage::TeamEditorState& state) {
    // Marked before the load starts, so that while the mark stands the next call stops at the test
    // above instead of starting a second load.
    state.library_load_requested = true;
    storage::TeamPagesDesk pages = pages_desk(desktop);
    storage::start_team_library_load(pages, state);
  });
}

bool finish_pending_setup_team_edit(shell::DesktopState& desktop) {
  // While a data job holds the slot the edit stays pending and false is returned, so this has to
  // be called again until the slot is empty.
  if (!desktop.team_editor().pending_setup_edit || !desktop.data().slot.empty()) return false;
  storage::TeamPagesDesk pages = pages_desk(desktop);
  team_editor::SetupTeamDesk desk = setup_desk(desktop, pages);
  bool finished = false;
  desktop.edit_team_editor([&](storage::TeamEditorState& state) {
    finished = team_editor::complete_pending_setup_edit(desk, state);
  });
  return finished;
}

// Runs the setup's team work in a fixed order: finish a pending edit, run the quick game step,
// fill in missing tumbet counts, then hand the request and the notice back to the desktop. The
// early return skips the last three, so a quick game request waits in the page fields.
void step_setup_teams(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow) {
  storage::TeamPagesDesk pages = pages_desk(desktop);
  // An edit that opened the team editor: the Setup's own step waits for the Setup to show again.
  if (finish_pending_setup_team_edit(desktop) && desktop.page() != shell::ShellPage::Setup) return;
  // Held by reference, so the tumbet counts written further down land in the flow's own settings.
  hotseat::LocalMatchSettings& settings = flow.state().settings;
  // The quick game step takes the Setup's pending quick game and may leave a notice of the team
  // library; the desktop keeps both once the step has ended.
  std::uint8_t quick_game_request = desktop.page_fields().quick_setup_preset;
  std::string team_library_notice = desktop.page_fields().team_library_status;
  // A working copy that is not written back here; the callback below changes the setup's teams
  // through choose_setup_teams.
  shell::PoolSlots library_team_indexes = desktop.shell().pool_slots;
  team_ai_games::SetupTeamsDesk teams{
      .pages = pages,
      .on_setup_page = desktop.page() == shell::ShellPage::Setup,
      .setup_pool = setup_pool(desktop),
      .apply_team_pool_to_setup =
          [&desktop](const formats::TeamPool& pool,
                     const team_ai_games::SelectionSlots& slots) -> std::expected<void, std::string> {
        const shell::LibraryPoolTeams pool_teams;
        return desktop.choose_setup_teams(pool_teams, pool, slots);
      },
      .library_team_indexes = library_team_indexes,
      .tumbet_counts = settings.tumbet_counts,
      .starting_team = settings.starting_team,
      .setup_notice = team_library_notice,
      .data_status = desktop.data_status_view(),
      .quick_game_request = quick_game_request,
  };
  // Noted before the quick game step, which may give the setup a pool. The check afterwards reads
  // the desktop again, because the desk's pointer dates from before the step.
  const bool had_pool = teams.setup_pool != nullptr;
  desktop.edit_team_editor(
      [&teams](storage::TeamEditorState& state) { team_ai_games::start_computer_quick_game(teams, state); });
  // The two human teams given to an empty setup play with the quick games' tumbets where the setup
  // names none: a selected team without tumbets could never start.
  if (!had_pool && desktop.shell().team_pool) {
    for (std::size_t k = 0; k < 2; ++k) {
      // For example, if the setup had no pool before the step and has one now, counts of 0 and 3
      // become kQuickGameTumbets and 3. A setup that already had a pool keeps its zeros.
      if (settings.tumbet_counts[k] == 0) settings.tumbet_counts[k] = team_ai_games::kQuickGameTumbets;
    }
  }
  // Comes last because the notice is moved out here; the desk was built over that string and must
  // not be used afterwards.
  desktop.settle_quick_game_request(quick_game_request, std::move(team_library_notice));
}

// Starts the library's load on the Multiplayer page under the same conditions as
// request_desktop_team_library, then hands the desktop a pool made of the current library teams.
// The second part runs on any page and also with an empty library, which hands over an empty list.
void keep_network_team_library(shell::DesktopState& desktop) {
  // A reference, not a copy: the teams are read through it after the load may have been started,
  // so they reflect what that call left in the state.
  const storage::TeamEditorState& state = desktop.team_editor();
  if (desktop.page() == shell::ShellPage::Multiplayer && !state.library_loaded &&
      !state.library_load_requested && !storage::storage_pending(state) && desktop.user_folder() &&
      desktop.data().slot.empty()) {
    storage::TeamPagesDesk pages = pages_desk(desktop);
    desktop.edit_team_editor([&pages](storage::TeamEditorState& loading) {
      loading.library_load_requested = true;
      storage::start_team_library_load(pages, loading);
    });
  }
  // A pool holds at most kMaxTeamPoolRecords records: a larger library offers its first teams.
  const std::vector<team_library::LibraryTeam>& teams = state.library_state.current.teams;
  // Whole records are joined end to end in library order, so pool index 2 is the library's third
  // team.
  std::vector<std::uint8_t> records;
  for (std::size_t i = 0; i < teams.size() && i < formats::kMaxTeamPoolRecords; ++i)
    records.insert(records.end(), teams[i].record.begin(), teams[i].record.end());
  desktop.keep_library_team_pool(records);
}

std::string setup_credit_notice(const shell::DesktopState& desktop) {
  const storage::TeamEditorState& state = desktop.team_editor();
  // An empty notice here means that the library cannot be consulted yet, or that there is no user
  // folder to hold one; it says nothing about the setup's teams.
  if (!desktop.user_folder() || !state.library_loaded) return {};
  const shell::ShellState& shell = desktop.shell();
  return team_editor_competition::setup_credit_notice({.library = &state.library_state,
                                                       .pool = shell.team_pool ? &*shell.team_pool : nullptr,
                                                       .slots = shell.pool_slots});
}

setup_modern::SetupTeamLibrary setup_team_library(const shell::DesktopState& desktop) {
  const storage::TeamEditorState& state = desktop.team_editor();
  // The saved setup names library teams: it waits for the library's load (asked for by the setup's
  // first frame), since restoring over a library not read yet would drop every saved team. Without
  // a user folder there is nothing to read.
  const bool read = state.library_loaded || state.library_load_requested || !desktop.user_folder();
  // The two flags answer different questions. Once a load is requested ready is true even though
  // the teams may still be on their way, and idle stays false while storage work is pending, so
  // ready alone does not show that the list below is filled.
  setup_modern::SetupTeamLibrary library{.ready = read, .idle = !storage::storage_pending(state)};
  for (const team_library::LibraryTeam& team : state.library_state.current.teams) {
    // Ids and records grow in the same loop and must stay in step: the id at position k belongs to
    // the k-th record in the joined bytes.
    library.ids.push_back(team.id);
    library.records.insert(library.records.end(), team.record.begin(), team.record.end());
  }
  return library;
}

// Wraps the loaded content as a job message, so that loads and saves go through the same pending
// check and the same restore callback in take_answer.
bool take_team_editor_loaded(shell::DesktopState& desktop, const data_source::UserContentLoaded& loaded) {
  return take_answer(desktop, data_source::DataJobMessage{loaded});
}

bool take_team_editor_saved(shell::DesktopState& desktop, const data_source::UserContentSaved& saved) {
  return take_answer(desktop, data_source::DataJobMessage{saved});
}

namespace {

// The pages' string tables follow the installed artwork's selected strings (none leaves them empty).
void use_installed_strings(const data_source::InstalledArtwork& artwork,
                           frontend_menu::FrontendStringTables& tables) {
  if (artwork.selected_strings) {
    // Compared first, so that a frame with unchanged strings does not copy the whole table again.
    if (tables.base != *artwork.selected_strings) tables.base = *artwork.selected_strings;
  } else if (!tables.base.empty()) {
    tables.base.clear();
  }
}

// The setup's pool teams as the picture behind the team form shows them.
void fill_backdrop_teams(const shell::DesktopState& desktop, team_frontend::SetupBackdrop& backdrop) {
  const formats::TeamPool* pool = setup_pool(desktop);
  // Without a pool the backdrop keeps the rows and the single-team flag it came with.
  if (pool == nullptr) return;
  const shell::PoolSlots& slots = desktop.shell().pool_slots;
  const std::size_t count = pool->record_count();
  for (std::size_t i = 0; i < count; ++i) {
    team_library::TeamRecord record{};
    // Records lie end to end in the pool, so team 2 starts at twice kTeamRecordBytes. The pool's
    // bytes must hold record_count() full records for this copy to stay inside them.
    std::copy_n(pool->bytes().begin() + static_cast<std::ptrdiff_t>(i * formats::kTeamRecordBytes),
                formats::kTeamRecordBytes, record.begin());
    const team_library::TeamFields fields = team_library::decode_team_fields(record);
    // Slots hold signed pool indexes, so the row number is cast to match. A negative slot equals
    // no row and selects nothing.
    const bool selected = std::find(slots.begin(), slots.end(), static_cast<std::int32_t>(i)) != slots.end();
    backdrop.rows.push_back({fields.name, i, selected, fields.controller});
  }
  const auto single = team_library::single_selected_human_team(pool, slots);
  // True only if there is a single selected team and it is human; the first test also guards the
  // access to the second.
  backdrop.single_selected_human = single && single->human;
}

// The setup's two scheme choices as its selectors name them.
void fill_backdrop_schemes(shell::DesktopState& desktop, team_frontend::SetupBackdrop& backdrop) {
  // The shell's app must exist by the time this is drawn, since it is used here without a test.
  const app::SetupDraft& draft = desktop.shell().app->setup_draft();
  const setup_selectors::SetupSchemeFields& schemes = desktop.setup_schemes();
  backdrop.weapon_scheme = setup_selectors::scheme_choice_label(schemes.weapon_record, draft.weapons);
  backdrop.option_scheme = setup_selectors::scheme_choice_label(schemes.option_record, draft.options);
}

// The team list page over the team pages' state and the list's fields, handed for this frame's call.
bool draw_team_list_page(shell::DesktopState& desktop, ui::Ui& ui,
                         const std::map<std::uint16_t, ui::TextureHandle>& bitmaps,
                         frontend_menu::FrontendStringTables& tables,
                         menu_workshop_screen::ModernBanks* banks, storage::TeamPagesDesk& pages,
                         storage::TeamEditorState& state, storage::TeamListFields& fields) {
  const data_source::DataSourceState& data = desktop.data();
  const data_source::InstalledArtwork& artwork = data.artwork();
  // The list desk borrows the page's state and fields for one draw, so it must not be kept beyond
  // this call.
  team_frontend_files::TeamListDesk list{
      .pages = pages,
      .teams = state,
      .legacy_team_file = fields.legacy_team_file,
      .store = data.asset_store().get(),
      .desktop_status = desktop.data_status_view(),
      .operation_origin = fields.operation_origin,
      .operation_fingerprint = fields.operation_fingerprint,
      .resources = {.strings = &tables,
                    .bitmaps = &bitmaps,
                    .templates = artwork.dialog_templates ? &*artwork.dialog_templates : nullptr},
      .start_team_pool_import = [&desktop](std::string file_name) -> std::expected<void, std::string> {
        return terrain_jobs::start_team_file_load(desktop.data_job_slot(), desktop.asset_store(),
                                                  std::move(file_name));
      },
  };
  team_frontend::TeamLibraryPageDesk desk{list};
  desk.icons = &artwork.icon_textures;
  // Both fills read the desktop as it is before the page is drawn, so a choice made during this
  // draw reaches the picture with the next frame.
  fill_backdrop_teams(desktop, desk.backdrop);
  fill_backdrop_schemes(desktop, desk.backdrop);
  // The banks a typed name is known among: the user's saved banks and the game data's.
  if (banks != nullptr)
    desk.speech_bank_choices =
        bank_editor_picker::speech_bank_choices(banks->editor, data.asset_store().get());
  desk.random_names = [&desktop, &pages, &state](
                          team_library::TeamFields& draft,
                          std::optional<std::size_t> member) -> std::expected<void, std::string> {
    std::expected<void, std::string> chosen;
    // Names are drawn from the desktop's shared seed, which is lent to the callback for the length
    // of the draw.
    desktop.draw_frontend_random([&](std::uint32_t& seed) {
      terrain::FrontendRandom random{seed};
      const team_starters::RandomNamesDesk names{.data_job_idle = pages.slot.empty(),
                                                 .shell_page = pages.shell_page,
                                                 .sub_page = pages.sub_page,
                                                 .names = desktop.data().artwork().random_names,
                                                 .random = random};
      chosen = team_starters::choose_random_team_names(names, storage::starter_target(state), draft, member);
      // The generator advances its own copy of the seed. Writing it back after success alone means
      // that a refused draw does not move the shared random sequence on.
      if (chosen) seed = random.state;
    });
    return chosen;
  };
  if (banks != nullptr)
    desk.speech_picker = [&desktop, banks](ui::Ui& region) {
      // The lambda copies the banks pointer, which was tested before the picker was set; without
      // banks the picker is never assigned here.
      draw_team_speech_bank_section(desktop, *banks, region);
    };
  desk.request_leave_page = [&desktop] { desktop.request_leave_page(); };
  desk.use_selected_teams_in_setup = [&desktop, &pages, &state] {
    // Built at the moment of the request, so it carries the setup's pool and slots as they are
    // then, not as they were when the frame began.
    team_editor::SetupTeamDesk setup = setup_desk(desktop, pages);
    team_editor::use_selected_teams_in_setup(setup, state);
  };
  return team_frontend::draw_team_library_page(desk, ui);
}

}  // namespace

bool draw_desktop_team_library_page(shell::DesktopState& desktop, ui::Ui& ui,
                                    const std::map<std::uint16_t, ui::TextureHandle>& bitmaps,
                                    frontend_menu::FrontendStringTables& tables,
                                    menu_workshop_screen::ModernBanks* banks) {
  const data_source::DataSourceState& data = desktop.data();
  const data_source::InstalledArtwork& artwork = data.artwork();
  // Runs before the page is drawn, because the list's resources point at these tables.
  use_installed_strings(artwork, tables);
  storage::TeamPagesDesk pages = pages_desk(desktop);
  reconcile_after_restore(desktop, pages);
  bool left = false;
  // edit_team_list lends the team state together with the list's own fields, which this page needs
  // for the typed file name and the origin of an operation.
  desktop.edit_team_list([&](storage::TeamEditorState& state, storage::TeamListFields& fields) {
    left = draw_team_list_page(desktop, ui, bitmaps, tables, banks, pages, state, fields);
  });
  return left;
}

std::expected<void, std::string> open_sound_banks_from_team_editor(shell::DesktopState& desktop,
                                                                   menu_workshop_screen::ModernBanks& banks) {
  // Copied before the call below, which changes the shell. The copy is handed to the desktop once
  // the bank editor is open; if opening fails, it is dropped and the banks are left untouched.
  shell::ShellState before = desktop.shell();
  if (auto opened = desktop.open_sound_banks_over_team_editor(); !opened)
    return std::unexpected(app::display_app_error(opened.error()));
  // The team editor stays open beneath, to take the bank chosen in the bank editor.
  desktop.note_banks_opened_from_team_editor(std::move(before));
  banks.editor.unsaved_return_open = false;
  // Clears the choice of an earlier visit, so that it cannot be taken for the bank chosen in this
  // one.
  banks.editor.chosen_bank_for_team.reset();
  return {};
}

void draw_team_speech_bank_section(shell::DesktopState& desktop, menu_workshop_screen::ModernBanks& banks,
                                   ui::Ui& ui) {
  // The sound bank editor gave the shell back to the team editor: its button takes the focus again.
  if (desktop.take_return_from_banks()) banks.speech_bank_focus_request = true;
  const data_source::DataSourceState& data = desktop.data();
  // The team pages call this section from inside their own edit_team_list, so this edit is nested
  // in that one. Taking the state afresh here lets the section work from either page without being
  // handed it.
  desktop.edit_team_editor([&](storage::TeamEditorState& team) {
    team_form::SpeechBankChooserDesk chooser{
        .team = team,
        .banks = banks.editor,
        .choice = banks.speech_bank_choice,
        .focus_request = banks.speech_bank_focus_request,
        .data_job_idle = data.slot.empty(),
        .game_data = data.asset_store().get(),
        .finish_bank_editing =
            [&banks, &desktop] {
              // The sources are gathered when the chooser asks for the job to be settled, not when
              // the section is drawn.
              bank_editor_storage::settle_bank_job(banks.editor, desktop.data_job_slot(),
                                                   desktop.data_status(),
                                                   menu_workshop_screen::bank_job_sources(desktop));
            },
        .start_bank_library_load = [&desktop, &banks] { load_saved_banks(desktop, banks); },
        .open_sound_banks = [&desktop, &banks] { return open_sound_banks_from_team_editor(desktop, banks); },
    };
    team_form::team_speech_bank_chooser(chooser, ui);
  });
}

void draw_desktop_team_editor(shell::DesktopState& desktop, ui::Ui& ui,
                              frontend_menu::FrontendStringTables& tables,
                              menu_workshop_screen::ModernBanks* banks) {
  const data_source::DataSourceState& data = desktop.data();
  const data_source::InstalledArtwork& artwork = data.artwork();
  use_installed_strings(artwork, tables);
  storage::TeamPagesDesk pages = pages_desk(desktop);
  reconcile_after_restore(desktop, pages);
  // Declared outside the lambda because the editor's desk keeps its address while drawing; it in
  // turn borrows the pages desk, so the order of these locals matters.
  team_editor::SetupTeamDesk setup = setup_desk(desktop, pages);
  desktop.edit_team_list([&](storage::TeamEditorState& state, storage::TeamListFields& fields) {
    team_form::TeamEditorDesk desk{
        .pages = pages,
        .state = state,
        .data_status = desktop.data_status_view(),
        .legacy_team_file = fields.legacy_team_file,
        .game_data_open = data.asset_store() != nullptr,
        .resources = {.strings = &tables,
                      .bitmaps = &artwork.menu_textures,
                      .templates = artwork.dialog_templates ? &*artwork.dialog_templates : nullptr},
        .speech_bank_section = nullptr,
        .start_legacy_team_import = [&desktop](std::string file_name) -> std::expected<void, std::string> {
          return terrain_jobs::start_team_file_load(desktop.data_job_slot(), desktop.asset_store(),
                                                    std::move(file_name));
        },
        .setup = &setup,
    };
    // Without banks the section stays null, as set above, and the editor is drawn without this
    // hook.
    if (banks != nullptr)
      desk.speech_bank_section = [&desktop, banks](ui::Ui& region) {
        draw_team_speech_bank_section(desktop, *banks, region);
      };
    team_form::draw_team_editor(desk, ui);
  });
}

bool desktop_team_pages_back(shell::DesktopState& desktop) {
  // No restore callback is attached here, unlike in the draw functions: the back request gets the
  // plain pages desk, and its answer is returned unchanged.
  const storage::TeamPagesDesk pages = pages_desk(desktop);
  bool back = false;
  desktop.edit_team_editor(
      [&](storage::TeamEditorState& state) { back = storage::team_pages_back_request(pages, state); });
  return back;
}

}  // namespace zk::team_setup_desk
