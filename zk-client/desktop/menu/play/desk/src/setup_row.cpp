// The local setup page's fields and services over the desktop: the team slots are the shell's, with
// its retained pool read by the team record reader; the draft is the application model's; the
// tumbets per team and the victories are the local match flow's settings, which the start reads;
// Start match is the flow's start; the Missions are the flow's services. Opening an editor from the
// page prepares nothing of the editor's own (`setup_modern::open_editor_from_setup`); the terrain
// regeneration is the terrain editor's.
#include "zk/play_desk/setup_row.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zk/app/app_types.h"
#include "zk/assets/asset_store.h"
#include "zk/cue_audio_owner/frontend_audio.h"
#include "zk/data_source/data_source_state.h"
#include "zk/formats/team_record.h"
#include "zk/frontend_ui/central_panel.h"
#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/frontend_ui/modal_windows.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/setup_services.h"
#include "zk/hotseat/start_panel_host.h"
#include "zk/menu_workshop_screen/workshop_selections.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/play_desk/setup_profile_bytes.h"
#include "zk/play_landscape/play_terrain_job.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/setup_memory/setup_upkeep.h"
#include "zk/setup_modern/battle_setup_restoration.h"
#include "zk/setup_modern/desktop_editor_opening.h"
#include "zk/setup_modern/scheme_application.h"
#include "zk/setup_modern/setup_escape.h"
#include "zk/setup_page/local_setup_frame.h"
#include "zk/setup_page/setup_page.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/desktop_preview_jobs.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/last_battle_setup.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/strike_setup/desktop_strike_setup.h"
#include "zk/team_editor/setup_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_library/team_library.h"
#include "zk/team_setup_desk/setup_team_desk.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor/terrain_themes.h"
#include "zk/terrain_editor_jobs/preparation_jobs.h"
#include "zk/terrain_editor_jobs/terrain_import.h"
#include "zk/terrain_jobs/terrain_jobs.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"

namespace zk::play_desk {

using team_setup_desk::edit_desktop_setup_team;
using team_setup_desk::request_desktop_team_library;
using team_setup_desk::setup_credit_notice;
using team_setup_desk::setup_team_library;
namespace {

// The setup's team (or a new one) in the team editor; the refusal's sentence otherwise. An index
// beyond every pool is refused as a team that left the pool.
std::optional<std::string> opened_team_editor(shell::DesktopState& desktop, bool new_team,
                                              std::uint64_t pool_index) {
  std::optional<std::uint32_t> index;
  if (!new_team) index = static_cast<std::uint32_t>(std::min<std::uint64_t>(pool_index, UINT32_MAX));
  if (auto opened = edit_desktop_setup_team(desktop, index); !opened) return std::move(opened).error();
  return std::nullopt;
}

// The battle setup remembered once more as the Missions open or the modern Play page starts from the
// setup, where the setup page is left and the setup's upkeep no longer runs.
void remember_setup_before_missions(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
                                    SetupRow::Fields& fields);

// The setup page's Back and its Escape, one routine over the row's fields: the pending fresh
// landscape is dropped; with the original page's artwork the options window closes first (the
// focus going back to the control that opened it), else the page is left past the Play page it
// was reached through, so that one press returns to the main menu. True when it acted.
bool leave_setup_page(shell::DesktopState& desktop, SetupRow::Fields& fields, bool original_setup_page);

class DesktopSetupServices final : public setup_roster::SetupTeamServices,
                                   public setup_roster::SetupCueQueue,
                                   public setup_selectors::TerrainBoxServices,
                                   public setup_page::SetupMatchServices,
                                   public setup_page::SetupFrameServices {
 public:
  DesktopSetupServices(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, FrontendAudio& audio,
                       const setup_roster::TumbetCounts& tumbets, const std::uint8_t& victories,
                       SetupRow::Fields& fields, bool original_setup_page)
      : desktop_(desktop),
        flow_(flow),
        audio_(audio),
        tumbets_(tumbets),
        victories_(victories),
        fields_(fields),
        original_setup_page_(original_setup_page) {}

  // Teams.
  [[nodiscard]] std::expected<void, std::string> apply_team_slots(
      const setup_roster::TeamSlots& slots) override {
    return desktop_.choose_retained_pool_teams(teams_, slots);
  }
  [[nodiscard]] std::optional<std::string> edit_setup_team(setup_roster::EditorMode mode,
                                                           std::uint64_t pool_index) override {
    return opened_team_editor(desktop_, mode == setup_roster::EditorMode::NewTeam, pool_index);
  }
  [[nodiscard]] bool data_operation_busy() const override { return desktop_.data_job_running(); }
  [[nodiscard]] std::string data_operation_status() const override {
    return desktop_.data_job_running() ? desktop_.data().status_line() : std::string();
  }
  [[nodiscard]] bool on_setup_page() const override { return desktop_.page() == shell::ShellPage::Setup; }

  // Sounds.
  void queue_control_cue(std::uint32_t cue) override {
    audio_.request_frontend_sound(desktop_, static_cast<std::uint8_t>(cue));
  }
  void request_frontend_sound(std::uint8_t cue) override { audio_.request_frontend_sound(desktop_, cue); }

  // Terrain: the selected landscape is regenerated by the terrain editor while the Setup keeps it.
  [[nodiscard]] bool can_regenerate_selected_landscape() override {
    return terrain_editor_jobs::can_regenerate_selected_landscape(terrain_view());
  }
  [[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds() override {
    return terrain_editor_jobs::frontend_clock_seconds();
  }
  [[nodiscard]] std::optional<std::string> regenerate_selected_landscape(std::uint32_t seed) override {
    terrain_editor_jobs::TerrainDesktop view = terrain_view();
    if (std::expected<void, std::string> started =
            terrain_editor_jobs::regenerate_selected_landscape(view, seed);
        !started)
      return std::move(started.error());
    return std::nullopt;
  }
  [[nodiscard]] bool open_terrain_editor() override {
    open_editor(app::EditorKind::Terrain);
    return desktop_.page() == shell::ShellPage::SetupEditor;
  }

  // The match.
  [[nodiscard]] std::optional<std::string> begin_hotseat_match() override {
    // The start reads the tumbets and the victories as the page shows them in this frame.
    flow_.state().settings.tumbet_counts = tumbets_;
    flow_.state().settings.victories_required = victories_;
    auto started = flow_.begin(desktop_);
    if (!started) return std::move(started).error();
    return std::nullopt;
  }
  [[nodiscard]] std::optional<std::string> open_missions_for_team(
      const std::array<std::uint8_t, formats::kTeamRecordBytes>& team) override {
    // The remembered setup holds the tumbets and the victories as the page shows them in this frame.
    flow_.state().settings.tumbet_counts = tumbets_;
    flow_.state().settings.victories_required = victories_;
    remember_setup_before_missions(desktop_, flow_, fields_);
    return flow_.services().open_missions_for_team(desktop_, team);
  }

  // The frame's ways out.
  void open_editor_tab(std::uint8_t tab) override {
    open_editor(tab == 1   ? app::EditorKind::Options
                : tab == 2 ? app::EditorKind::Weapons
                           : app::EditorKind::Terrain);
  }
  void setup_page_back() override {
    if (!leave_setup_page(desktop_, fields_, original_setup_page_)) desktop_.request_leave_page();
  }

 private:
  [[nodiscard]] terrain_editor_jobs::TerrainDesktop terrain_view() {
    return shell::terrain_desktop_of(desktop_, flow_.state().settings.landscape_path,
                                     flow_.state().preparation.has_value());
  }
  // The editor page of the kind, its editor starting from the setup's own material.
  void open_editor(app::EditorKind kind) {
    setup_modern::open_editor_from_setup(desktop_, flow_.state().preparation.has_value(), kind);
  }

  shell::DesktopState& desktop_;
  hotseat::LocalMatchFlow& flow_;
  FrontendAudio& audio_;
  const setup_roster::TumbetCounts& tumbets_;
  const std::uint8_t& victories_;
  SetupRow::Fields& fields_;
  bool original_setup_page_ = false;
  shell::LibraryPoolTeams teams_;
};

}  // namespace

struct SetupRow::Fields {
  setup_roster::SetupTeamsState teams;
  // The folder revision whose scheme files the supplied lists hold, and the one whose team file the
  // page has asked for.
  std::optional<std::uint64_t> listed_revision;
  std::optional<std::uint64_t> team_file_revision;
  setup_selectors::TerrainBoxFields terrain;
  std::uint8_t focus_terrain_request = 0;
  bool regeneration_started = false;
  std::uint8_t focus_start_request = 0;
  std::uint8_t team_table_focus_marker = 255;
  std::uint8_t more_options_open = 0;
  std::uint8_t more_options_from_tab = 0;
  std::uint8_t focus_controls_tab_request = 0;
  std::uint8_t focus_more_options_request = 0;
  // The options window was closed by leaving for the scene preview or an editor: it opens again when
  // the setup page returns.
  bool reopen_more_options = false;
  // The setup page's upkeep, and the last battle setup's restoration (once per run) with what it
  // left pending.
  setup_memory::SetupUpkeepFields upkeep;
  setup_modern::SetupRestorationState restoration;
  std::optional<battle_setup::BattleSetup> saved_setup;
  bool saved_setup_taken = false;
  // The setup the autosave last tried to store.
  std::optional<battle_setup::BattleSetup> autosave_attempt;
  // The strike setup column of the options window.
  strike_setup::StrikeSetupRecords strike;
  std::shared_ptr<const shell::LibraryPoolTeams> strike_teams =
      std::make_shared<const shell::LibraryPoolTeams>();
  // The team library the setup's pool last followed; none until the pool was first seen.
  std::optional<team_library::TeamLibrary> followed_library;
};

namespace {

// The supplied scheme lists follow the open game data: another folder lists its own files.
void list_supplied_schemes(shell::DesktopState& desktop, SetupRow::Fields& f) {
  if (f.listed_revision != desktop.inspection_generation()) {
    desktop.forget_supplied_schemes();
    f.listed_revision = desktop.inspection_generation();
  }
  static_cast<void>(desktop.list_supplied_schemes(desktop.asset_store().get()));
}

// A setup without a team pool reads the game data's team file once per folder, when no other data
// operation runs; the pump applies the pool with no team selected. On the classic setup page the
// team driver fills an empty setup from the user's library first: the file is read only when the
// driver has run and left the setup empty (the library holds no two human teams to choose).
void request_game_data_teams(shell::DesktopState& desktop, SetupRow::Fields& f, bool after_team_driver) {
  if (desktop.shell().team_pool || desktop.asset_store() == nullptr || desktop.data_job_running()) return;
  if (after_team_driver && !desktop.team_editor().setup_teams_ensured) return;
  if (f.team_file_revision == desktop.inspection_generation()) return;
  f.team_file_revision = desktop.inspection_generation();
  auto started = terrain_jobs::start_team_file_load(desktop.data_job_slot(), desktop.data().asset_store(),
                                                    std::string(terrain_jobs::kGameDataTeamFile));
  if (!started) {
    desktop.show_data_status(std::move(started).error());
    return;
  }
  desktop.start_owned_data_job("Importing team pool…", data_source::PageRef{data_source::kPageSetup, 0});
}

// The setup page's upkeep over the desktop: a team request opens the team editor, the Workshop's
// scheme choices are applied and a restored landscape is prepared through the terrain editor's jobs.
// The upkeep neither loads the sound bank library nor finishes bank editing: it counts that library
// as settled.
class DesktopSetupUpkeep final : public setup_memory::SetupUpkeepServices {
 public:
  DesktopSetupUpkeep(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow::Fields& fields,
                     play_landscape::PlayTerrainJob* terrain,
                     menu_workshop_screen::WorkshopSchemeSelections* workshop,
                     const scene_preview_page::ScenePreviewView* scene_preview = nullptr)
      : desktop_(desktop),
        flow_(flow),
        f_(fields),
        terrain_(terrain),
        workshop_(workshop),
        scene_preview_(scene_preview),
        setup_shell_(desktop) {}

  [[nodiscard]] bool match_preparation_running() const override {
    return flow_.state().preparation.has_value() || desktop_.match_preparation().has_value();
  }
  [[nodiscard]] bool on_setup_page() const override { return desktop_.page() == shell::ShellPage::Setup; }
  [[nodiscard]] const assets::AssetStore* game_data_store() const override {
    return desktop_.asset_store().get();
  }
  [[nodiscard]] std::uint64_t game_data_generation() const override {
    return desktop_.inspection_generation();
  }
  [[nodiscard]] std::optional<std::string> game_data_folder() const override {
    return desktop_.data().data_folder();
  }
  [[nodiscard]] std::vector<std::uint8_t> setup_team_pool() const override {
    const shell::ShellState& shell = desktop_.shell();
    if (!shell.team_pool) return {};
    const base::Bytes bytes = shell.team_pool->bytes();
    return {bytes.begin(), bytes.end()};
  }
  [[nodiscard]] std::optional<std::string> edit_setup_team(
      const setup_memory::PendingTeamRequest& request) override {
    return opened_team_editor(desktop_, request.editor_mode == 0, request.pool_index);
  }
  void refresh_scheme_lists() override { list_supplied_schemes(desktop_, f_); }
  void restore_and_apply_selections(bool from_root_frame) override {
    // The options window opens again on the setup page it was closed from; outside the root frame's
    // dispatch it stays closed.
    if (from_root_frame) {
      if (std::exchange(f_.reopen_more_options, false)) f_.more_options_open = 1;
    } else {
      f_.reopen_more_options = false;
      f_.more_options_open = 0;
    }
    // The setup's team driver fills the classic setup page; the modern Play screen's battle starts
    // from the teams its user adds.
    if (from_root_frame) desktop_.page_services().start_computer_quick_game(desktop_);
    if (!on_setup_page() || match_preparation_running() || desktop_.match_runtime() != nullptr) return;
    restore_saved_setup();
    apply_workshop_selections();
    prepare_restored_landscape();
    autosave_battle_setup();
  }
  void load_default_weapons() override {}
  [[nodiscard]] std::expected<std::uint32_t, std::string> frontend_clock_seconds() override {
    return terrain_editor_jobs::frontend_clock_seconds();
  }
  // A fresh Quick Game landscape prepared by the terrain editor while the Setup keeps its terrain.
  [[nodiscard]] std::expected<void, std::string> prepare_last_landscape(std::uint32_t seed) override {
    terrain_editor_jobs::TerrainDesktop view = terrain_view();
    return terrain_editor_jobs::prepare_quick_game_landscape(view, seed);
  }
  void finish_bank_editing() override {}

  // The setup stored once more, its outcome on the desktop's status line.
  void remember_before_missions() {
    f_.upkeep.status_line = desktop_.page_fields().status_line;
    autosave_battle_setup();
    desktop_.show_status_line(std::move(f_.upkeep.status_line));
  }
  [[nodiscard]] bool bank_library_settled() const override { return true; }
  void start_bank_library_load() override {}
  // The scene preview is the one the result pump accepted from the open folder.
  [[nodiscard]] bool scene_preview_loaded() const override {
    return desktop_.data().derived().walk_scene != nullptr;
  }
  // The source is offered only while the data worker is free (a running job would refuse the load;
  // the source is sent once the job has ended) and while the open folder holds it: a load that can
  // only fail would hold the worker and put its failure on the status line for nothing.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> setup_terrain_source() const override {
    const std::string& terrain = desktop_.page_fields().scene_terrain_file;
    const std::shared_ptr<const assets::AssetStore>& store = desktop_.asset_store();
    if (terrain.empty() || store == nullptr || !desktop_.data().slot.empty() ||
        !assets::lookup_asset_entry(*store, terrain))
      return std::nullopt;
    return std::vector<std::uint8_t>(terrain.begin(), terrain.end());
  }
  // The tumbet stands where the scene preview page would place it.
  void start_scene_preview_load() override {
    const shell::ShellPageFields& fields = desktop_.page_fields();
    const std::array<std::int16_t, 2> anchor =
        scene_preview_ != nullptr ? scene_preview_->anchor : scene_preview_page::ScenePreviewView{}.anchor;
    shell::DesktopPreviewJobs jobs(desktop_);
    scene_preview_page::start_scene_preview_load(
        jobs, {fields.scene_terrain_file, fields.scene_sprite_archive, fields.scene_sprite_entry}, anchor,
        desktop_.setup_fingerprint());
  }

 private:
  [[nodiscard]] terrain_editor_jobs::TerrainDesktop terrain_view() {
    return shell::terrain_desktop_of(desktop_, flow_.state().settings.landscape_path,
                                     flow_.state().preparation.has_value());
  }
  // The once-per-run restoration of the record read at start; the remembered copy stays for the
  // comparison of the next save.
  void restore_saved_setup() {
    if (f_.restoration.setup_restored) return;
    if (!std::exchange(f_.saved_setup_taken, true)) f_.saved_setup = desktop_.last_battle_setup().remembered;
    // The saved teams are looked up in the run's working team library. The game data's team file
    // is read first, so that its teams stay offered beside the restored ones: once the setup holds
    // a pool the file is not asked for again.
    setup_modern::SetupTeamLibrary library = setup_team_library(desktop_);
    const bool game_teams_read =
        desktop_.shell().team_pool || desktop_.asset_store() == nullptr ||
        (f_.team_file_revision == desktop_.inspection_generation() && !desktop_.data_job_running());
    if (!game_teams_read) library.ready = false;
    shell::LibraryPoolTeams teams;
    hotseat::LocalMatchSettings& settings = flow_.state().settings;
    f_.restoration.tumbets_per_team = settings.tumbet_counts;
    f_.restoration.wins_needed = settings.victories_required;
    const setup_modern::RestorationDesktop restoration = restoration_desktop(library, teams);
    if (!setup_modern::restore_saved_battle_setup(restoration)) return;
    settings.tumbet_counts = f_.restoration.tumbets_per_team;
    settings.victories_required = f_.restoration.wins_needed;
    if (!f_.restoration.setup_notice.empty()) f_.upkeep.status_line = f_.restoration.setup_notice;
  }

  // What the restoration and the Workshop's selections change: the shell's setup, the selectors'
  // records and the restoration's own state.
  [[nodiscard]] setup_modern::RestorationDesktop restoration_desktop(
      const setup_modern::SetupTeamLibrary& library, shell::LibraryPoolTeams& teams) {
    return setup_modern::RestorationDesktop{
        .shell = &setup_shell_,
        .record_scheme_choice = setup_modern::desktop_scheme_recorder(desktop_),
        .state = &f_.restoration,
        .saved = &f_.saved_setup,
        .library = &library,
        .teams = &teams,
    };
  }

  // The schemes the Workshop chose, once the last battle setup is restored: each selected into the
  // shell's setup without a file name; a refusal is the setup's notice on the status line.
  void apply_workshop_selections() {
    if (workshop_ == nullptr || !f_.restoration.setup_restored) return;
    if (!workshop_->options && !workshop_->weapons) return;
    const setup_modern::SetupTeamLibrary library = setup_team_library(desktop_);
    shell::LibraryPoolTeams teams;
    const setup_modern::RestorationDesktop restoration = restoration_desktop(library, teams);
    f_.restoration.setup_notice.clear();
    setup_modern::apply_workshop_scheme(restoration, setup_selectors::SchemeKind::Options,
                                        workshop_->options);
    setup_modern::apply_workshop_scheme(restoration, setup_selectors::SchemeKind::Weapons,
                                        workshop_->weapons);
    if (!f_.restoration.setup_notice.empty()) f_.upkeep.status_line = f_.restoration.setup_notice;
  }

  // The restored landscape, once the setup is idle and the data job free: prepared on the worker as
  // the setup's selected terrain, unless the setup uses it already; a folder without its theme or
  // water, or a refused start, says so on the status line.
  void prepare_restored_landscape() {
    if (terrain_ == nullptr || !f_.restoration.pending_landscape) return;
    const setup_modern::PendingLandscape& pending = *f_.restoration.pending_landscape;
    const setup_modern::LandscapeConditions conditions{
        .on_setup = on_setup_page(),
        .setup_idle = !match_preparation_running() && desktop_.match_runtime() == nullptr &&
                      desktop_.asset_store() != nullptr && !desktop_.data_job_running() && !terrain_->pending,
        .uses_selected_terrain = terrain_->saved && terrain_->saved->request == pending.request &&
                                 flow_.state().settings.landscape_path == terrain::kSelectedUserTerrain,
    };
    const std::string before = f_.restoration.setup_notice;
    const terrain::LandscapeMode mode =
        pending.request.cavern ? terrain::LandscapeMode::Cavern : terrain::LandscapeMode::Open;
    const bool started = setup_modern::prepare_pending_landscape(
        f_.restoration, conditions,
        [this](std::string_view file) {
          return terrain_editor::list_folders_with_file(desktop_.asset_store().get(), file);
        },
        [this, mode](const setup_modern::PendingLandscape& landscape, std::string_view progress) {
          return start_setup_landscape(desktop_, *terrain_, landscape.request, mode, progress);
        });
    if (started) f_.upkeep.setup_outcome_pending = true;
    if (f_.restoration.setup_notice != before) f_.upkeep.status_line = f_.restoration.setup_notice;
  }

  // The setup as the last battle setup records it: the schemes with the files they came from, the
  // library teams of the chosen pool teams in the run's working team library (the stored ones while
  // that library is empty), the tumbets of the chosen teams and the wins, and the landscape the
  // setup uses when its request makes it again (otherwise the stored landscape is kept).
  [[nodiscard]] battle_setup::BattleSetup current_battle_setup() const {
    const shell::ShellState& shell = desktop_.shell();
    const app::SetupDraft draft = shell.app->setup_draft();
    const setup_selectors::SetupSchemeFields& schemes = desktop_.setup_schemes();
    battle_setup::BattleSetup record;
    if (shell.options_file && !shell.options_file->empty()) {
      record.options = battle_setup::SetupScheme{
          *shell.options_file, setup_selectors::current_scheme_file(schemes.option_record, draft.options)};
    }
    if (shell.weapons_file_present != 0 && !shell.weapons_file.empty()) {
      record.weapons = battle_setup::SetupScheme{
          shell.weapons_file, setup_selectors::current_scheme_file(schemes.weapon_record, draft.weapons)};
    }
    const hotseat::LocalMatchSettings& settings = flow_.state().settings;
    for (std::size_t i = 0; i < draft.teams.size() && i < record.tumbets_per_team.size(); ++i)
      record.tumbets_per_team[i] = settings.tumbet_counts[i];
    if (settings.victories_required >= 1 && settings.victories_required <= 9)
      record.wins = settings.victories_required;
    const std::optional<battle_setup::BattleSetup>& stored = desktop_.last_battle_setup().remembered;
    record.teams = shell::remembered_team_ids(
        desktop_.team_editor().library_state.current.teams,
        shell.team_pool ? std::optional<base::Bytes>(shell.team_pool->bytes()) : std::nullopt,
        shell.pool_slots, stored);
    if (std::optional<terrain::TerrainRequest> chosen = chosen_setup_request()) {
      // The same request as the stored one keeps the stored object code with it.
      const bool same = stored && stored->terrain == chosen;
      record.terrain = std::move(chosen);
      if (same) record.top_border = stored->top_border;
    } else if (stored) {
      record.terrain = stored->terrain;
      record.top_border = stored->top_border;
    }
    return record;
  }

  // The request of the landscape the setup uses, when that request alone makes it again: a
  // landscape the Play page prepared from its request, or one the terrain editor generated from its
  // request and handed to the setup, never drawn on. An imported or loaded landscape, a drawn one,
  // or none chosen in this run gives none (the stored landscape is kept).
  [[nodiscard]] std::optional<terrain::TerrainRequest> chosen_setup_request() const {
    const std::string& path = flow_.state().settings.landscape_path;
    if (path != terrain::kSelectedUserTerrain) return std::nullopt;
    const data_source::DataSourceState& data = desktop_.data();
    if (terrain_ != nullptr) {
      if (const play_terrain::SavedTerrainSelection* current = setup_terrain_selection(*terrain_, path, data))
        return current->drawn || current->request.drawing_mode != 0 ? std::nullopt
                                                                    : std::optional(current->request);
    }
    const terrain_editor::TerrainEditorState& editor = desktop_.terrain_editor();
    const std::optional<terrain_editor::TerrainChoice>& retained = editor.retained_setup_terrain;
    if (!retained || retained->landscape == nullptr || data.user_terrain().landscape != retained->landscape ||
        retained->from_request == 0 || retained->stale != 0 || retained->request.drawing_mode != 0 ||
        editor.retained_setup_terrain_folder != data.data_folder())
      return std::nullopt;
    return retained->request;
  }

  // Once the restoration has run, a setup that differs from the stored one is stored; a record that
  // could not be saved is tried again only once the setup changes, and says why on the status line.
  void autosave_battle_setup() {
    const shell::LastBattleSetupState& last = desktop_.last_battle_setup();
    if (!f_.restoration.setup_restored || !last.storage) return;
    battle_setup::BattleSetup record = current_battle_setup();
    if (record == last.remembered || record == f_.autosave_attempt) return;
    desktop_.remember_applied_battle_setup(record);
    if (!last.status.empty()) f_.upkeep.status_line = last.status;
    f_.autosave_attempt = std::move(record);
  }

  shell::DesktopState& desktop_;
  hotseat::LocalMatchFlow& flow_;
  SetupRow::Fields& f_;
  play_landscape::PlayTerrainJob* terrain_;
  menu_workshop_screen::WorkshopSchemeSelections* workshop_;
  const scene_preview_page::ScenePreviewView* scene_preview_;
  // The shell's transitions that the restoration and the Workshop's selections ask for.
  shell::DesktopSetupShell setup_shell_;
};

void remember_setup_before_missions(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
                                    SetupRow::Fields& fields) {
  if (desktop.page() != shell::ShellPage::Setup) return;
  DesktopSetupUpkeep(desktop, flow, fields, nullptr, nullptr).remember_before_missions();
}

bool leave_setup_page(shell::DesktopState& desktop, SetupRow::Fields& f, bool original_setup_page) {
  setup_modern::SetupEscapeFields fields{
      .fresh_landscape_requested = f.upkeep.fresh_landscape_requested,
      .more_options_open = f.more_options_open != 0,
      .more_options_opener = f.more_options_from_tab,
      .opener_focus_requests = {f.focus_more_options_request != 0, f.focus_controls_tab_request != 0},
      .notice_from_status = f.upkeep.notice_from_status,
      .pending_team_request = f.upkeep.pending_team_request.has_value(),
  };
  const setup_modern::SetupEscapeDesktop escape{
      .fields = &fields,
      .shell = &desktop.shell(),
      .unsaved_terrain_edits = false,
      .original_setup_page = original_setup_page,
      .discard_terrain_edits = {},
      .leave_current_page = [&desktop] { desktop.leave_current_page(); },
  };
  const bool handled = setup_modern::setup_page_escape(escape);
  f.upkeep.fresh_landscape_requested = fields.fresh_landscape_requested;
  f.more_options_open = fields.more_options_open ? 1 : 0;
  f.focus_more_options_request = fields.opener_focus_requests[0] ? 1 : 0;
  f.focus_controls_tab_request = fields.opener_focus_requests[1] ? 1 : 0;
  f.upkeep.notice_from_status = fields.notice_from_status;
  if (!fields.pending_team_request) f.upkeep.pending_team_request.reset();
  return handled;
}

// The teams the setup offers are the team library's beside the game data's: the library is read
// for the setup, and once it is there a team saved, edited or deleted on any team page is offered,
// changed or gone the next time the setup is drawn. The game data's team file is asked for first,
// so that its teams keep the first places. Nothing changes while a job, a library operation or a
// match preparation runs.
void follow_team_library(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow, SetupRow::Fields& f) {
  if (desktop.page() != shell::ShellPage::Setup) return;
  request_desktop_team_library(desktop);
  const team_editor_storage::TeamEditorState& teams = desktop.team_editor();
  const shell::ShellState& shell = desktop.shell();
  const bool game_teams_asked = shell.team_pool || desktop.asset_store() == nullptr ||
                                f.team_file_revision == desktop.inspection_generation();
  if (desktop.data_job_running() || team_editor_storage::storage_pending(teams) || !game_teams_asked ||
      (!teams.library_loaded && desktop.user_folder()) || flow.state().preparation.has_value() ||
      desktop.match_runtime() != nullptr)
    return;
  const team_library::TeamLibrary& library = teams.library_state.current;
  // The first time, the whole library is new to the pool.
  if (f.followed_library && *f.followed_library == library) return;
  const team_library::TeamLibrary none;
  const team_library::TeamLibrary& before = f.followed_library ? *f.followed_library : none;
  const base::Bytes pool_bytes = shell.team_pool ? shell.team_pool->bytes() : base::Bytes{};
  const std::optional<team_editor::FollowedSetupPool> followed = team_editor::follow_team_library(
      pool_bytes, shell.pool_slots, flow.state().settings.tumbet_counts, library, before);
  f.followed_library = library;
  if (!followed || followed->records.empty()) return;
  auto pool = formats::retain_team_pool(base::Bytes(followed->records));
  if (!pool) {
    desktop.show_status_line(pool.error().message());
    return;
  }
  if (auto applied = desktop.choose_setup_teams(shell::LibraryPoolTeams{}, *pool, followed->slots);
      !applied) {
    desktop.show_status_line(std::move(applied).error());
    return;
  }
  flow.state().settings.tumbet_counts = followed->tumbet_counts;
}

// The setup offers the user's saved schemes by name beside the supplied files: the desktop's one
// library is read for it once per run when no page has read it yet, a user folder exists and the data
// job slot is idle. The editors keep the same library, so a scheme saved or deleted there is offered
// or gone the next time the setup is drawn. The read carries no setup fingerprint: a setup change
// meanwhile (the restored last setup, the followed teams) must not cancel it. A read that cannot
// start says nothing here; the editors say why when they are opened.
void request_setup_scheme_library(shell::DesktopState& desktop) {
  const scheme_editor_storage::SchemeEditorState& state = desktop.scheme_editor();
  if (desktop.page() != shell::ShellPage::Setup || state.scheme_library_loaded ||
      state.automatic_load_started || !desktop.user_folder() || !desktop.data().slot.empty() ||
      !std::holds_alternative<scheme_editor_storage::NoSchemeStorage>(state.pending_storage))
    return;
  desktop.note_scheme_library_load_requested();
  scheme_editor_storage::SchemeStorageDesk desk = desktop.scheme_storage_desk();
  desk.setup_fingerprint.reset();
  static_cast<void>(scheme_editor_storage::begin_scheme_library_load(desk));
  desktop.sync_scheme_request();
}

}  // namespace

SetupRow::SetupRow() : fields_(std::make_unique<Fields>()) {}
SetupRow::~SetupRow() = default;

bool SetupRow::draw(shell::DesktopState& desktop, ui::Ui& root, hotseat::LocalMatchFlow& flow,
                    FrontendAudio& audio, const dialog_geometry::FrontendBitmaps& bitmaps) {
  Fields& f = *fields_;
  if (setup_upkeep(desktop, flow, true) == setup_memory::kNotOnSetupPage) return false;
  // A scheme load or a team editor opening that waited for the data operation ends, once the
  // operation has ended, with the operation's final status in place of its "Loading…" line.
  desktop.settle_scheme_load_report(true, f.teams.terrain_status);
  if (f.teams.editor_load_report_pending && !desktop.data_job_running()) {
    f.teams.editor_load_report_pending = false;
    f.teams.terrain_status = desktop.data().status_line();
  }
  // The ready-made match of a quick start is prepared once the restoration has run, so that it only
  // fills in what the last battle setup did not give.
  if (default_match_wanted_) desktop.page_services().poll_default_match(desktop);
  const shell::ShellState& shell = desktop.shell();
  hotseat::LocalMatchSettings& settings = flow.state().settings;
  // The slots are the shell's, which a refused change keeps as they were.
  f.teams.team_pool = shell.team_pool ? &*shell.team_pool : nullptr;
  f.teams.team_slots = shell.pool_slots;
  f.teams.retained_team_slots = shell.pool_slots;
  f.teams.tumbets_per_team = settings.tumbet_counts;
  std::uint8_t victories = settings.victories_required;
  const app::SetupDraft draft = shell.app->setup_draft();
  request_game_data_teams(desktop, f, true);

  setup_selectors::SchemeSelectorDesktop schemes{
      .draft = &draft,
      .schemes = &desktop.setup_schemes(),
      .await_scheme_file = [&desktop](
                               setup_selectors::SchemeKind kind,
                               std::string path) { desktop.await_setup_scheme_file(kind, std::move(path)); },
      .data = &desktop.data(),
      .slot = &desktop.data_job_slot(),
      .await_scheme_load = [&desktop](data_source::PageRef owner) { desktop.await_scheme_load(owner); },
      .terrain_status = &f.teams.terrain_status,
      .frontend_text = {},
      .setup_fingerprint = [&desktop] { return desktop.setup_fingerprint(); },
      .saved = &desktop.scheme_editor().user_scheme_entries,
      .select_saved = [&desktop, &f](
                          setup_selectors::SchemeKind kind,
                          const scheme_library::SchemeRecord& record) -> std::optional<std::string> {
        shell::DesktopSetupShell setup_shell(desktop);
        const setup_modern::SchemeSelectionDesktop selection{
            &setup_shell, setup_modern::desktop_scheme_recorder(desktop), &f.restoration.origins};
        auto selected =
            setup_modern::select_setup_scheme(selection, kind, record.name, base::Bytes(record.payload));
        if (!selected) return std::move(selected).error();
        return std::nullopt;
      },
  };
  const bool modal =
      desktop.page_fields().home.exit.frontend_overlay == frontend_ui::kExitConfirmationOverlay;
  f.terrain.data_operation_busy = desktop.data_job_running();
  f.terrain.frontend_modal_open = modal;
  f.terrain.focus_terrain_request = &f.focus_terrain_request;
  f.terrain.regeneration_started = &f.regeneration_started;
  f.terrain.terrain_status = &f.teams.terrain_status;
  // The adopted terrain's notice stands while the Setup still plays that terrain.
  f.terrain.terrain_notice = flow.state().settings.landscape_path == terrain::kSelectedUserTerrain
                                 ? std::string_view(desktop.terrain_editor().setup_terrain_notice)
                                 : std::string_view();

  // The team table shows the saved statistics of the run's working library, the one the Teams
  // pages show and a finished series credits, so that every view reads the same record.
  const team_editor_storage::TeamEditorState& team_pages = desktop.team_editor();
  std::vector<setup_list_layout::LibraryTeam> library_teams;
  library_teams.reserve(team_pages.library_state.current.teams.size());
  for (const team_library::LibraryTeam& team : team_pages.library_state.current.teams)
    library_teams.push_back({.identity = team.id, .record = team.record});

  DesktopSetupServices services(desktop, flow, audio, f.teams.tumbets_per_team, victories, f,
                                dialog_geometry::frontend_bitmap_248(bitmaps) != nullptr);
  setup_page::SetupFrameDesktop frame_desktop{
      .page =
          setup_page::SetupPageDesktop{
              .teams = f.teams,
              .draft_teams = draft.teams.size(),
              .victory_target = victories,
              .data_operation_busy = desktop.data_job_running(),
              .match_preparation = flow.state().preparation.has_value(),
              .match_running = desktop.match_runtime() != nullptr,
              .match_engine_installed = true,
              .status_line = desktop.page_fields().status_line,
              .show_status_line =
                  [&desktop](std::string sentence) { desktop.show_status_line(std::move(sentence)); },
              .focus_start_request = f.focus_start_request,
              .team_table_focus_marker = f.team_table_focus_marker,
              .frontend_modal_open = modal,
              .library = {.teams = library_teams, .selected = team_pages.selected_team},
              .schemes = schemes,
              .terrain = f.terrain,
              .credit_notice = setup_credit_notice(desktop)},
      .frontend_modal_open = f.more_options_open,
      .more_options_from_tab = f.more_options_from_tab,
      .focus_controls_tab_request = f.focus_controls_tab_request,
      .focus_more_options_request = f.focus_more_options_request,
      .regeneration_started = f.regeneration_started,
      .data_status = desktop.data().status_line(),
  };
  setup_page::SetupPageServices page_services{services, services, services, services};
  setup_page::SetupFrameLook look;
  look.page.bitmaps = &bitmaps;
  const bool ready = desktop.asset_store() != nullptr;
  static_cast<void>(frontend_ui::plain_central_panel(
      frontend_ui::CentralPanelStyle{.fill = ui::Color32::rgba(0, 0, 0, 255), .margin = 0.0F}, root,
      [&](ui::Ui& panel) {
        ui::ScrollArea scroll;
        scroll.scroll_x = true;
        scroll.scroll_y = true;
        const ui::Vec2 available{panel.max_rect().width(), panel.max_rect().height()};
        static_cast<void>(setup_page::local_setup_frame(scroll, panel, available, frame_desktop,
                                                        page_services, services, look, ready));
      }));
  // The tumbets and the victories the page chose are the ones the start reads; the slots are the
  // shell's already. The options window's start panel edits them after the page.
  settings.tumbet_counts = f.teams.tumbets_per_team;
  settings.victories_required = victories;
  more_options_window(desktop, root, flow, audio);
  return true;
}

void SetupRow::note_page(const shell::DesktopState& desktop) {
  if (desktop.page() != shell::ShellPage::Setup) default_match_wanted_ = false;
}

void SetupRow::remember_battle_setup(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow) {
  remember_setup_before_missions(desktop, flow, *fields_);
}

bool SetupRow::enter_play_setup(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow) {
  static_cast<void>(setup_upkeep(desktop, flow, false));
  request_game_data_teams(desktop, *fields_, false);
  return fields_->restoration.setup_restored;
}

std::uint8_t SetupRow::setup_upkeep(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
                                    bool from_root_frame) {
  Fields& f = *fields_;
  // A landscape preparation started from here ends with its final status in the page's line.
  if (f.upkeep.setup_outcome_pending && !desktop.data_job_running() &&
      (terrain_job_ == nullptr || !terrain_job_->pending)) {
    f.upkeep.setup_outcome_pending = false;
    desktop.show_status_line(desktop.data().status_line());
  }
  // The status line is the desktop's: the upkeep works on a copy of it for the frame.
  f.upkeep.status_line = desktop.page_fields().status_line;
  // A quick setup asks for a fresh landscape once its preset applied, on the setup page with the data
  // slot idle; the upkeep prepares it from the front-end clock.
  const shell::ShellPageFields& page_fields = desktop.page_fields();
  f.upkeep.quick_game_request = page_fields.quick_setup_preset;
  if (from_root_frame && page_fields.landscape_regeneration_requested &&
      desktop.page() == shell::ShellPage::Setup && page_fields.quick_setup_preset == shell::kQuickSetupNone &&
      !desktop.data_job_running()) {
    desktop.clear_landscape_regeneration_request();
    f.upkeep.fresh_landscape_requested = true;
  }
  DesktopSetupUpkeep services(desktop, flow, f, terrain_job_.get(), workshop_selections_.get(),
                              scene_preview_.get());
  const std::uint8_t answer = setup_memory::restore_last_battle_setup(f.upkeep, services, from_root_frame);
  desktop.show_status_line(std::move(f.upkeep.status_line));
  follow_team_library(desktop, flow, f);
  request_setup_scheme_library(desktop);
  // A fresh landscape that could not be prepared says why on the page's line.
  if (std::string notice = std::exchange(f.upkeep.setup_notice, {}); !notice.empty())
    desktop.show_status_line(std::move(notice));
  return answer;
}

namespace {

// The local match flow's part in the strike setup column, with the start panel in its layout.
strike_setup::StrikeSetupHost strike_host(shell::DesktopState& desktop, hotseat::LocalMatchFlow& flow,
                                          FrontendAudio& audio, SetupRow::Fields& f) {
  return strike_setup::StrikeSetupHost{
      .open_missions =
          [&desktop, &flow, &f] {
            remember_setup_before_missions(desktop, flow, f);
            return flow.services().open_missions(desktop);
          },
      .landscape_path = [&flow] { return flow.state().settings.landscape_path; },
      .hotseat_setup = [&flow] { return hotseat_setup_bytes(flow.state().settings); },
      .hotseat_start_status_panel =
          [&desktop, &flow, &audio](ui::Ui& ui) {
            hotseat::HotseatStartPanel panel(flow, [&desktop, &audio](std::uint8_t sound) {
              audio.request_frontend_sound(desktop, sound);
            });
            panel.draw(desktop, ui);
          },
      .quick_start_preparing = [&flow] { return flow.state().preparation.has_value(); },
      .teams = f.strike_teams,
  };
}

}  // namespace

bool SetupRow::leave_page(shell::DesktopState& desktop, bool original_setup_page) {
  return leave_setup_page(desktop, *fields_, original_setup_page);
}

bool SetupRow::window_open() const {
  return fields_->more_options_open != 0;
}

void SetupRow::more_options_window(shell::DesktopState& desktop, ui::Ui& root, hotseat::LocalMatchFlow& flow,
                                   FrontendAudio& audio) {
  Fields& f = *fields_;
  if (f.more_options_open == 0) return;
  frontend_ui::MoreOptionsFields window{
      .open = true,
      .opener = f.more_options_from_tab,
      .focus_requests = {f.focus_more_options_request != 0, f.focus_controls_tab_request != 0},
      .reopen = false,
  };
  static_cast<void>(frontend_ui::setup_more_options_window(
      root.context(), window, [&desktop] { return static_cast<std::uint8_t>(desktop.page()); },
      [&](ui::Ui& ui) {
        strike_setup::desktop_strike_setup_page(desktop, f.strike, strike_host(desktop, flow, audio, f), ui);
      }));
  f.more_options_open = window.open ? 1 : 0;
  if (window.open) return;
  f.focus_more_options_request = window.focus_requests[0] ? 1 : 0;
  f.focus_controls_tab_request = window.focus_requests[1] ? 1 : 0;
  f.reopen_more_options = window.reopen;
}

}  // namespace zk::play_desk
