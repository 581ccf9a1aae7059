// The setup's result handlers over the shell's transitions and the desktop's setup records.
#include "result_handlers.h"

#include "desktop_artwork.h"
#include "zk/desktop_match/missions_hosting.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "zk/about_document/about_document.h"
#include "zk/app/app_state.h"
#include "zk/artwork_panel/artwork_panel.h"
#include "zk/bank_editor_picker/speech_bank_choice.h"
#include "zk/bank_editor_storage/bank_editing_state.h"
#include "zk/base/bytes.h"
#include "zk/chooser/chooser_import.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/result_pump.h"
#include "zk/data_source/setup_record_import.h"
#include "zk/data_source/user_content.h"
#include "zk/data_source/user_terrain.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_languages/desktop_language.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/setup_services.h"
#include "zk/jobs/source_jobs.h"
#include "zk/match_hosting/running_match.h"
#include "zk/menu_workshop_screen/workshop_screen.h"
#include "zk/missions/mission_desk.h"
#include "zk/play_desk/play_screen.h"
#include "zk/play_desk/setup_profile_bytes.h"
#include "zk/profile_content/profile_content.h"
#include "zk/quick_start/default_match.h"
#include "zk/scene_preview_page/resource_image_preview_page.h"
#include "zk/scene_preview_page/scene_preview_page.h"
#include "zk/settings_file/user_folder.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/setup_selectors/scheme_selectors.h"
#include "zk/shell/app_model.h"
#include "zk/shell/desktop_preview_jobs.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/leave_page.h"
#include "zk/shell/shell_pages.h"
#include "zk/shell/shell_state.h"
#include "zk/shell/team_pool_service.h"
#include "zk/shell/terrain_desktop.h"
#include "zk/strike_setup/setup_profile_jobs.h"
#include "zk/team_editor_storage/pool_teams.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_setup_desk/modern_teams.h"
#include "zk/team_setup_desk/setup_team_desk.h"
#include "zk/terrain/terrain_pipeline.h"
#include "zk/terrain_adoption/adoption.h"
#include "zk/terrain_editor/terrain_appearance.h"
#include "zk/terrain_editor/terrain_editor_state.h"
#include "zk/terrain_editor_family/family_file_jobs.h"
#include "zk/terrain_editor_family/family_restore_jobs.h"
#include "zk/terrain_editor_jobs/import_results.h"
#include "zk/terrain_editor_jobs/preparation_results.h"
#include "zk/terrain_editor_jobs/setup_adoption_operation.h"
#include "zk/terrain_editor_panel/editor_panel.h"
#include "zk/terrain_editor_pump/terrain_job_pump.h"
#include "zk/terrain_editor_refresh/family_refresh.h"
#include "zk/terrain_editor_refresh/variation_selection.h"
#include "zk/terrain_editor_storage/user_terrain_file.h"
#include "zk/workshop_terrain_screen/terrain_workshop_screen.h"

namespace zk::frontend_root {

using play_desk::apply_hotseat_setup_bytes;
using team_setup_desk::draw_desktop_team_editor;
using team_setup_desk::draw_desktop_team_library_page;
using team_setup_desk::step_setup_teams;
using team_setup_desk::take_team_editor_loaded;
using team_setup_desk::take_team_editor_saved;
using team_setup_desk::take_team_library_loaded;
using team_setup_desk::take_team_library_saved;

namespace {

// The default match's view of the desktop and its local match flow: the flow's tumbets and its
// starting team, grenade fuse and victories as the three setup bytes after them.
quick_start::DefaultMatchDesktop default_match_desktop(shell::DesktopState& desktop,
                                                       hotseat::LocalMatchFlow& flow,
                                                       const shell::LibraryPoolTeams& teams) {
  hotseat::LocalMatchSettings& settings = flow.state().settings;
  return {
      .desktop = &desktop,
      .tumbet_counts = &settings.tumbet_counts,
      .setup_bytes = {&settings.starting_team, &settings.initial_grenade_fuse, &settings.victories_required},
      .teams = &teams};
}

class DesktopPageServices final : public shell::ShellPageServices {
 public:
  DesktopPageServices(std::shared_ptr<hotseat::LocalMatchFlow> flow,
                      std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview,
                      std::shared_ptr<menu_workshop_screen::ModernBanks> banks)
      : flow_(std::move(flow)), scene_preview_(std::move(scene_preview)), banks_(std::move(banks)) {}

  // The Play page's Missions: the flow's missions load the team library and the progress, and the
  // mission menu opens from the next frame.
  void start_profile_loads(shell::DesktopState& desktop) override {
    if (const std::optional<desktop_match::FlowMissions> missions = desktop_match::flow_missions(*flow_))
      missions->desk->start_profile_loads(desktop);
  }
  // The setup's team step: a waiting setup team edit, two human teams for an empty setup and the
  // sides of a quick game.
  void start_computer_quick_game(shell::DesktopState& desktop) override { step_setup_teams(desktop, *flow_); }
  void end_running_match(shell::DesktopState& desktop) override {
    match_hosting::cancel_running_match(desktop);
  }
  void poll_default_match(shell::DesktopState& desktop) override {
    quick_start::poll_default_match(default_match_desktop(desktop, *flow_, teams_));
  }
  std::expected<void, std::string> prepare_default_match(shell::DesktopState& desktop, bool forced) override {
    return quick_start::prepare_default_match(default_match_desktop(desktop, *flow_, teams_), forced);
  }
  // These services replace the root frame's first ones, so they keep the artwork import panel of the
  // Home and Settings pages.
  void frontend_artwork_import_panel(shell::DesktopState& desktop, ui::Ui& ui) override {
    desktop.apply_artwork_panel_action(artwork_panel::frontend_artwork_import_panel(desktop.data(), ui));
  }
  // The team editor pages: the original-style team library page with the classic menus once its
  // backdrop is imported; the modern team editor with the modern menus, and with the classic ones
  // while the original-style page cannot be drawn, so that the pages always hold a team editor.
  void team_editor_page(shell::DesktopState& desktop, ui::Ui& ui) override {
    if (!desktop.menu().modern &&
        draw_desktop_team_library_page(desktop, ui, desktop.data().artwork().menu_textures, team_page_texts_,
                                       banks_.get()))
      return;
    draw_desktop_team_editor(desktop, ui, team_page_texts_, banks_.get());
  }
  // The terrain editor sub-page where the original-style terrain page does not draw: the terrain
  // editor panel, which prepares the terrain for the flow's terrain file and sprite archive.
  void terrain_editor_page(shell::DesktopState& desktop, ui::Ui& ui) override {
    const auto& state = flow_->state();
    terrain_frontend::TerrainPageResources resources;
    resources.setup_terrain_path = state.settings.landscape_path;
    resources.setup_terrain_resource = state.settings.tumbet_archive_path;
    resources.match_preparing = state.preparation.has_value();
    terrain_editor_panel::draw_terrain_editor_panel(desktop, ui, resources);
  }
  // The bank editor pages: the modern bank editor screen.
  void user_bank_editor_page(shell::DesktopState& desktop, ui::Ui& ui) override {
    if (banks_ != nullptr) draw_modern_bank_editor(desktop, *banks_, ui);
  }
  // The load belongs to the page and sub-page shown, until it ends.
  void speech_catalogue_load_started(shell::DesktopState& desktop) override {
    if (banks_ != nullptr)
      banks_->editor.catalogue_load_page =
          bank_editor_storage::BankPage{static_cast<std::uint8_t>(desktop.page()), desktop.shell().sub_page};
  }
  // Leaving the bank editor page goes through the editor's state: its previews stop and unsaved
  // changes open its confirmation.
  void read_bank_leave_fields(const shell::DesktopState& /*desktop*/,
                              shell::BankLeaveFields& fields) const override {
    if (banks_ != nullptr) menu_workshop_screen::read_bank_leave_fields(*banks_, fields);
  }
  void take_bank_leave_fields(shell::DesktopState& /*desktop*/, shell::BankLeaveFields& fields) override {
    if (banks_ != nullptr) menu_workshop_screen::take_bank_leave_fields(*banks_, fields);
  }
  void finish_bank_editing(shell::DesktopState& desktop) override {
    if (banks_ != nullptr) menu_workshop_screen::finish_bank_editing(desktop, *banks_);
  }
  void stop_bank_preview(shell::DesktopState& desktop) override {
    if (banks_ != nullptr) menu_workshop_screen::stop_bank_preview(desktop, *banks_);
  }
  bool bank_library_changed(const shell::DesktopState& /*desktop*/) const override {
    return banks_ != nullptr && menu_workshop_screen::bank_library_changed(*banks_);
  }
  // A bank handed to the team editor speaks as a match's cue would: a user bank by its token in the
  // saved library, a game bank by its name in the game data.
  std::expected<void, std::string> verify_team_bank_choice(const shell::DesktopState& desktop,
                                                           std::string_view name) const override {
    if (banks_ == nullptr) return std::unexpected(std::string(shell::kTeamEditorClosed));
    return bank_editor_picker::verify_speech_bank_choice(banks_->editor, name, desktop.asset_store().get());
  }
  void reset_bank_workspace(shell::DesktopState& /*desktop*/) override {
    if (banks_ != nullptr) menu_workshop_screen::reset_bank_workspace(*banks_);
  }
  // The scene preview loads the selection that the settings page's scene check reads, its sources
  // window and anchor fields edit that selection and pose, and it steps with the preview keys in
  // force.
  void scene_preview_window(shell::DesktopState& desktop, ui::Ui& ui) override {
    if (scene_preview_ == nullptr) return;
    scene_preview_->step_keys = {desktop.preview_step_left(), desktop.preview_step_right()};
    const shell::ShellPageFields& fields = desktop.page_fields();
    scene_preview_page::ScenePreviewSources sources{fields.scene_terrain_file, fields.scene_sprite_archive,
                                                    fields.scene_sprite_entry};
    shell::DesktopPreviewJobs jobs(desktop);
    scene_preview_page::scene_preview_window(*scene_preview_, desktop.data(), jobs, sources,
                                             desktop.setup_fingerprint(), ui);
    desktop.choose_scene_selection(std::move(sources.terrain), std::move(sources.archive),
                                   std::move(sources.entry));
    // The scene check prepares the scene at the preview's anchor; one off the landscape's left or top
    // is refused by the preview itself, and the check keeps the last anchor that was not.
    if (const auto anchor = scene_preview_->anchor; anchor[0] >= 0 && anchor[1] >= 0)
      desktop.place_scene_tumbet(
          {static_cast<std::uint16_t>(anchor[0]), static_cast<std::uint16_t>(anchor[1])});
    desktop.set_scene_preview_scale_mode(scene_preview_scale_mode_of(*scene_preview_));
  }
  // The library's resource viewer; what it edits lives as long as these services.
  void resource_viewer_page(shell::DesktopState& desktop, ui::Ui& ui) override {
    shell::DesktopPreviewJobs jobs(desktop);
    scene_preview_page::resource_image_preview_page(resource_viewer_, desktop.data(), jobs,
                                                    desktop.setup_fingerprint(), ui);
  }

 private:
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview_;
  std::shared_ptr<menu_workshop_screen::ModernBanks> banks_;
  scene_preview_page::ResourceImagePreview resource_viewer_;
  shell::LibraryPoolTeams teams_;
  frontend_menu::FrontendStringTables team_page_texts_;
};

}  // namespace

terrain_editor::ScenePreviewScaleMode scene_preview_scale_mode_of(
    const scene_preview_page::ScenePreviewView& view) {
  using Mode = terrain_editor::ScenePreviewScaleMode;
  const std::optional<presentation::CameraView>& camera = view.textures.camera;
  const bool smooth = camera ? camera->smooth_zoom : view.textures.smooth;
  if (!smooth) return Mode::Classic;
  if (camera && camera->zoom_mode.kind == presentation::CameraZoomMode::Kind::Fit) return Mode::FitScene;
  return Mode::Smooth;
}

std::unique_ptr<shell::ShellPageServices> desktop_page_services(
    std::shared_ptr<hotseat::LocalMatchFlow> flow,
    std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview,
    std::shared_ptr<menu_workshop_screen::ModernBanks> banks) {
  return std::make_unique<DesktopPageServices>(std::move(flow), std::move(scene_preview), std::move(banks));
}

namespace {

constexpr std::string_view kNoWeaponScheme =
    "The weapon scheme file held no scheme. Previous scheme retained.";
constexpr std::string_view kNoSavedProfile = "No saved setup profile was found.";
constexpr std::string_view kNoSetupRecord = "The setup record held no GAME setup. Previous setup retained.";
constexpr std::uint8_t kWeaponsKind = 1;
constexpr std::string_view kSelectionChanged =
    "Terrain resource selection changed during preparation. Previous selection retained.";

// The team library: the team pages' one marker names who started the job, and the answer is
// applied by that front end's rules: the Teams screen's for its own load and save, the
// original-style pages' (which the setup's team operations and the quick game share) otherwise.
class ModernTeamLibrary final : public data_source::UserContentLibrary {
 public:
  ModernTeamLibrary(shell::DesktopState& desktop, ModernTeams* teams) : desktop_(desktop), teams_(teams) {}
  bool take_loaded(data_source::DataSourceState& /*state*/,
                   const data_source::UserContentLoaded& loaded) override {
    if (teams_page_job()) {
      bool taken = false;
      desktop_.edit_team_editor([&](team_editor_storage::TeamEditorState& pages) {
        taken = take_team_library_loaded(*teams_, pages, loaded);
      });
      return taken;
    }
    return take_team_editor_loaded(desktop_, loaded);
  }
  bool take_saved(data_source::DataSourceState& /*state*/,
                  const data_source::UserContentSaved& saved) override {
    if (teams_page_job()) {
      bool taken = false;
      desktop_.edit_team_editor([&](team_editor_storage::TeamEditorState& pages) {
        taken = take_team_library_saved(pages, saved);
      });
      return taken;
    }
    return take_team_editor_saved(desktop_, saved);
  }

 private:
  [[nodiscard]] bool teams_page_job() const {
    return teams_ != nullptr && team_editor_storage::storage_owner(desktop_.team_editor()) ==
                                    team_editor_storage::StorageOwner::TeamsPage;
  }

  shell::DesktopState& desktop_;
  ModernTeams* teams_;
};

// The workshop's sound bank library, which takes the answers of its own loads and saves (the saved
// scheme library's answers are the scheme editor's, taken before every library).
class ModernBankLibrary final : public data_source::UserContentLibrary {
 public:
  ModernBankLibrary(shell::DesktopState& desktop, menu_workshop_screen::ModernBanks& banks)
      : desktop_(desktop), banks_(banks) {}
  bool take_loaded(data_source::DataSourceState& /*state*/,
                   const data_source::UserContentLoaded& loaded) override {
    return take_bank_library_loaded(banks_, loaded, menu_workshop_screen::bank_job_sources(desktop_));
  }
  bool take_saved(data_source::DataSourceState& /*state*/,
                  const data_source::UserContentSaved& saved) override {
    return take_bank_library_saved(desktop_, banks_, saved);
  }

 private:
  shell::DesktopState& desktop_;
  menu_workshop_screen::ModernBanks& banks_;
};

// The terrain editor's files (the user terrain, the named terrain library and the family file),
// whose answers the editor's one storage handler applies for every terrain page; the restored
// family's thumbnails are painted by the chooser when it shows them, and a leave that waited for the
// editor's save goes on once it is written.
class ModernTerrainLibrary final : public data_source::UserContentLibrary {
 public:
  ModernTerrainLibrary(shell::DesktopState& desktop, workshop_terrain_screen::ModernTerrain& terrain)
      : desktop_(desktop), terrain_(terrain) {}
  bool take_loaded(data_source::DataSourceState& /*state*/,
                   const data_source::UserContentLoaded& loaded) override {
    return take_terrain_storage_result(desktop_, terrain_, data_source::DataJobMessage{loaded});
  }
  bool take_saved(data_source::DataSourceState& /*state*/,
                  const data_source::UserContentSaved& saved) override {
    return take_terrain_storage_result(desktop_, terrain_, data_source::DataJobMessage{saved});
  }

 private:
  shell::DesktopState& desktop_;
  workshop_terrain_screen::ModernTerrain& terrain_;
};

class DesktopResultHandlers final : public data_source::ResultHandlers {
 public:
  DesktopResultHandlers(shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow,
                        data_source::ResultHandlers* audio, std::shared_ptr<frontend_ui::AboutFields> about,
                        std::shared_ptr<ModernTeams> teams,
                        std::shared_ptr<play_landscape::PlayTerrainJob> play_terrain,
                        std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview)
      : desktop_(desktop),
        flow_(std::move(flow)),
        audio_(audio),
        about_(std::move(about)),
        modern_teams_(std::move(teams)),
        play_terrain_(std::move(play_terrain)),
        scene_preview_(std::move(scene_preview)) {
    team_library_.emplace(desktop_, modern_teams_.get());
    if (modern_teams_ != nullptr) {
      bank_library_.emplace(desktop_, *modern_teams_->banks);
      if (modern_teams_->banks->terrain != nullptr)
        terrain_library_.emplace(desktop_, *modern_teams_->banks->terrain);
    }
  }

  // The scheme editor takes the answers of the storage operation it waits for; then the user's
  // libraries are offered the user-content results in their order: the team library's own jobs
  // answer the modern Teams screen, the bank library's the workshop's speech banks page.
  bool user_content_loaded(data_source::DataSourceState& state,
                           const data_source::UserContentLoaded& loaded) override {
    return desktop_.apply_scheme_storage_result(loaded) ||
           data_source::offer_user_content(libraries(), state, loaded);
  }
  bool user_content_saved(data_source::DataSourceState& state,
                          const data_source::UserContentSaved& saved) override {
    return desktop_.apply_scheme_storage_result(saved) ||
           data_source::offer_user_content(libraries(), state, saved);
  }
  void wave_folder(data_source::DataSourceState& /*state*/,
                   data_source::WaveFolderInspected inspected) override {
    if (modern_teams_ != nullptr)
      static_cast<void>(take_wav_folder(*modern_teams_->banks, inspected, desktop_.user_folder(),
                                        menu_workshop_screen::bank_job_sources(desktop_)));
  }
  void bank_sample(data_source::DataSourceState& /*state*/,
                   data_source::BankSampleImported imported) override {
    if (modern_teams_ != nullptr)
      static_cast<void>(take_bank_wav(desktop_, *modern_teams_->banks, std::move(imported)));
  }

  // A finished artwork import is installed into the desktop, once no pointer interaction is in
  // progress.
  void frontend_artwork(data_source::DataSourceState& /*state*/,
                        data_source::FrontendArtworkImported imported,
                        const ui::UiContext* context) override {
    accept_imported_artwork(desktop_, std::move(imported), context);
  }

  // A loaded About document goes to the credits page's fields, which accept it only for the
  // pending load.
  void about_document(data_source::DataSourceState& state, data_source::AboutDocumentLoaded loaded) override {
    if (about_ == nullptr) return;
    frontend_ui::apply_about_load_result(
        frontend_ui::AboutDesktop{.about = *about_, .home = desktop_.home_page(), .data = state},
        std::static_pointer_cast<const about_document::AboutDocument>(std::move(loaded.document)),
        loaded.token);
  }

  // The missions' loads and saves go to the local match flow, which holds the missions.
  void mission_progress(data_source::DataSourceState& state,
                        data_source::MissionProgressLoaded loads) override {
    if (flow_) flow_->services().apply_mission_progress_loaded(state, loads);
  }
  void mission_progress_saved(data_source::DataSourceState& state,
                              const data_source::MissionProgressSaved& saved) override {
    if (flow_) flow_->services().apply_mission_progress_saved(state, saved);
  }
  // A delivered language becomes the desktop's accepted one.
  void language(data_source::DataSourceState& /*state*/,
                data_source::FrontendLanguageLoaded loaded) override {
    desktop_.accept_language(loaded);
  }
  std::optional<std::string> mission_prepared(data_source::DataSourceState& /*state*/,
                                              data_source::MissionPrepared prepared, bool start) override {
    if (!flow_) return std::nullopt;
    return flow_->services().apply_prepared_mission(desktop_, flow_->state(), prepared, start);
  }
  // The audio's results go to the desktop's audio, when the program has one.
  std::optional<std::uint8_t> play_frontend_cue(data_source::DataSourceState& state,
                                                data_source::FrontendCueDecoded result) override {
    return audio_ != nullptr ? audio_->play_frontend_cue(state, std::move(result))
                             : ResultHandlers::play_frontend_cue(state, std::move(result));
  }
  void stop_folder_audio(data_source::DataSourceState& state) override {
    if (audio_ != nullptr) audio_->stop_folder_audio(state);
  }
  void ensure_audio_output(data_source::DataSourceState& state) override {
    if (audio_ != nullptr) audio_->ensure_audio_output(state);
  }
  void speech_preview(data_source::DataSourceState& state, data_source::AudioSampleOpened sample) override {
    if (audio_ != nullptr) audio_->speech_preview(state, std::move(sample));
  }
  void speech_preview_failed(data_source::DataSourceState& state, std::string text) override {
    if (audio_ != nullptr) audio_->speech_preview_failed(state, std::move(text));
  }
  std::optional<std::uint8_t> play_sample(data_source::DataSourceState& state,
                                          data_source::AudioSampleOpened sample) override {
    return audio_ != nullptr ? audio_->play_sample(state, std::move(sample))
                             : ResultHandlers::play_sample(state, std::move(sample));
  }

  // A team pool read on a team library page joins the one working library of the team pages; a
  // refusal's sentence becomes the team status and the library, selection and draft stay as they
  // were.
  void import_team_pool_into_editor(data_source::DataSourceState& /*state*/,
                                    const std::vector<std::uint8_t>& bytes) override {
    desktop_.edit_team_editor([&bytes](team_editor_storage::TeamEditorState& teams) {
      if (auto added = team_editor_storage::add_legacy_teams_to_library(teams, bytes); !added)
        teams.team_status = std::move(added).error();
    });
  }

  // A terrain the terrain editor's job waits for lands in the editor (one prepared for the Setup
  // goes on to its adoption, the two results of a variation choice rebuild the family, and a
  // family refresh goes on card by card); a terrain the Play screen asked for becomes the setup's
  // landscape.
  void terrain_prepared(data_source::DataSourceState& /*state*/, data_source::TerrainPrepared prepared,
                        const ui::UiContext* context) override {
    if (flow_ != nullptr) {
      hotseat::LocalMatchSettings& settings = flow_->state().settings;
      terrain_editor_jobs::TerrainDesktop view =
          shell::terrain_desktop_of(desktop_, settings.landscape_path, flow_->state().preparation.has_value(),
                                    settings.tumbet_archive_path);
      const auto result = std::static_pointer_cast<const terrain::TerrainBuildResult>(prepared.preparation);
      if (result != nullptr && terrain_editor_refresh::variation_result_pending(view)) {
        terrain_editor_refresh::apply_variation_selection_result(view, context, result);
        return;
      }
      if (result != nullptr && terrain_editor_refresh::family_refresh_result_pending(view)) {
        terrain_editor_refresh::apply_family_refresh_result(view, context, *result);
        return;
      }
      if (result != nullptr && terrain_editor_jobs::preparation_result_pending(view)) {
        const terrain::SharedBytes before =
            view.editor.document.current ? view.editor.document.current->landscape : nullptr;
        // A name entry that waited for the drafts' preparation opens the save dialog once it is done.
        terrain_editor_pump::apply_preparation_with_storage(view, shell::terrain_storage_services(desktop_),
                                                            context, *result);
        // The workshop's terrain tool shows the installed terrain's own picture.
        if (desktop_.menu().modern && modern_teams_ != nullptr && modern_teams_->banks->terrain != nullptr)
          keep_workshop_appearance(view.editor, *modern_teams_->banks->terrain, before, *result);
        return;
      }
    }
    if (modern_teams_ != nullptr && modern_teams_->banks->terrain != nullptr) {
      bool taken = false;
      desktop_.edit_terrain_editor([&](terrain_editor::TerrainEditorState& editor) {
        taken = take_workshop_terrain(editor, *modern_teams_->banks->terrain, prepared);
      });
      if (taken) return;
    }
    if (play_terrain_ == nullptr || flow_ == nullptr) return;
    (void)accept_play_terrain(desktop_, *flow_, *play_terrain_, prepared);
  }

  // An import the terrain editor's job waits for lands in the editor (the earlier game's starting
  // terrains become its family, a drawing or landscape its current terrain); the workshop's terrain
  // tool imports its bitmaps through the same job.
  void terrain_imported(data_source::DataSourceState& /*state*/, data_source::TerrainImported imported,
                        const ui::UiContext* context) override {
    const auto result = std::static_pointer_cast<const chooser::ChooserImport>(imported.import);
    terrain_editor_jobs::TerrainDesktop view = shell::terrain_desktop_of(desktop_);
    if (result != nullptr && terrain_editor_jobs::import_result_pending(view)) {
      if (const auto* library = std::get_if<chooser::StartLibraryImport>(result.get()))
        terrain_editor_jobs::apply_terrain_import_result(view, context, *library);
      else if (const auto* single = std::get_if<chooser::SingleImport>(result.get()))
        terrain_editor_jobs::apply_terrain_import_result(view, *single);
    }
  }

  // The setup's user terrain. A terrain the terrain editor prepared for the Setup goes through the
  // editor's adoption, which checks it still answers the editor's job; any other is taken on Setup
  // only, for the selected user terrain prepared with the setup's current sprite archive. Either
  // way it is installed as the selected user terrain and then stands for the setup's landscape.
  void terrain_adopted(data_source::DataSourceState& state, data_source::TerrainAdopted adopted,
                       const ui::UiContext* context) override {
    if (flow_ == nullptr) return;
    hotseat::LocalMatchSettings& settings = flow_->state().settings;
    const bool match_active = desktop_.match_runtime() != nullptr || flow_->state().preparation.has_value();
    const auto install = [this, &state, &settings,
                          match_active](data_source::BoxedRecord record) -> std::expected<void, std::string> {
      const auto* terrain = static_cast<const terrain_adoption::AdoptedTerrain*>(record.get());
      if (terrain == nullptr) return std::unexpected(std::string(kSelectionChanged));
      std::shared_ptr<const std::vector<std::uint8_t>> landscape = terrain->request.landscape;
      if (auto installed = data_source::install_user_terrain(state, match_active,
                                                             std::string(terrain::kSelectedUserTerrain), 0,
                                                             landscape, std::move(record));
          !installed)
        return installed;
      settings.landscape_path = std::string(terrain::kSelectedUserTerrain);
      // An adopted editor terrain has no build request of its own.
      play_landscape::keep_setup_landscape(desktop_, std::move(landscape), nullptr);
      return {};
    };
    terrain_editor_jobs::TerrainDesktop view =
        shell::terrain_desktop_of(desktop_, settings.landscape_path, flow_->state().preparation.has_value(),
                                  settings.tumbet_archive_path);
    if (terrain_editor_jobs::adoption_pending(view)) {
      terrain_editor_jobs::apply_setup_adoption(view, context, std::move(adopted), install,
                                                view.editor.setup_terrain_notice);
      return;
    }
    const auto* terrain = static_cast<const terrain_adoption::AdoptedTerrain*>(adopted.terrain.get());
    if (terrain == nullptr || desktop_.page() != shell::ShellPage::Setup) return;
    if (terrain->request.landscape_path != terrain::kSelectedUserTerrain ||
        terrain->request.archive_path != settings.tumbet_archive_path) {
      data_source::show_data_status(state, data_source::DataStatusLine::General,
                                    std::string(kSelectionChanged));
      return;
    }
    if (auto installed = install(std::move(adopted.terrain)); !installed)
      data_source::show_data_status(state, data_source::DataStatusLine::General,
                                    std::move(installed).error());
  }

  // An imported GAME record goes through the setup's GAME import; the applied block is kept as
  // the setup's imported record, which the setup profile saves.
  void setup_record(data_source::DataSourceState& state, data_source::SetupRecordImported imported) override {
    const auto record = std::static_pointer_cast<const jobs::SetupRecord>(imported.record);
    if (record == nullptr) {
      data_source::show_data_status(state, data_source::DataStatusLine::General, std::string(kNoSetupRecord));
      return;
    }
    auto applied = desktop_.choose_setup_game_configuration(teams_, base::Bytes(record->block));
    if (!applied) {
      data_source::show_data_status(state, data_source::DataStatusLine::General, std::move(applied).error());
      return;
    }
    desktop_.note_imported_game_setup(record->block);
    std::string caption = imported.name + " (" + std::to_string(imported.byte_count) +
                          " bytes): verified seed " + desktop_.shell().seed_text + ".";
    data_source::keep_setup_record_import(state, std::move(imported.record), std::move(caption));
    data_source::show_data_status(state, data_source::DataStatusLine::General,
                                  "Setup record imported. Match validation is pending.");
  }

  // A loaded preview scene replaces the scene preview page's; its picture is uploaded when the page
  // is next drawn.
  void upload_scene_preview_textures(data_source::DataSourceState& /*state*/,
                                     const data_source::PreparedWalkScene& prepared) override {
    if (scene_preview_ != nullptr) scene_preview_page::accept_walk_scene(*scene_preview_, prepared);
  }

  void clear_selected_terrain_slot(data_source::DataSourceState& state) override {
    data_source::clear_selected_terrain_slot(state, desktop_.match_runtime() != nullptr);
  }

  std::expected<void, std::string> apply_team_pool_to_setup(data_source::DataSourceState& /*state*/,
                                                            const data_source::TeamPoolRead& read) override {
    auto pool = formats::retain_team_pool(base::Bytes(read.bytes));
    if (!pool) return std::unexpected(pool.error().message());
    // A new pool selects no team: the user chooses them from its table.
    return desktop_.choose_setup_teams(teams_, *pool, {-1, -1, -1, -1, -1, -1});
  }

  // The supplied weapon file that a default match waits for is the preset's; one that the
  // workshop's scheme card loads is the card's; any other goes to the weapon scheme editor when it
  // is shown.
  bool scheme_editor_takes_weapons(data_source::DataSourceState& /*state*/,
                                   const data_source::WeaponsFileRead& read) override {
    const auto scheme = std::static_pointer_cast<const formats::WeaponScheme>(read.scheme);
    const base::Bytes loaded = scheme != nullptr ? base::Bytes(scheme->image()) : base::Bytes();
    if (desktop_.page_fields().preparing_default_weapons)
      return quick_start::install_default_weapons(default_match_desktop(desktop_, *flow_, teams_), loaded);
    if (modern_teams_ != nullptr && take_weapon_scheme_file(desktop_, *modern_teams_->banks, read))
      return true;
    return scheme != nullptr && desktop_.apply_loaded_weapon_file(loaded);
  }

  bool scheme_editor_takes_options(data_source::DataSourceState& /*state*/,
                                   const data_source::OptionsFileRead& read) override {
    if (modern_teams_ != nullptr && take_option_scheme_file(desktop_, *modern_teams_->banks, read))
      return true;
    return desktop_.apply_loaded_option_file(base::Bytes(read.bytes));
  }

  std::expected<void, std::string> apply_weapons_file_to_setup(
      data_source::DataSourceState& /*state*/, const data_source::WeaponsFileRead& read) override {
    const auto scheme = std::static_pointer_cast<const formats::WeaponScheme>(read.scheme);
    if (scheme == nullptr) return std::unexpected(std::string(kNoWeaponScheme));
    return desktop_.choose_setup_weapons(base::Bytes(scheme->image()));
  }

  std::expected<void, std::string> apply_options_file_to_setup(
      data_source::DataSourceState& /*state*/, const data_source::OptionsFileRead& read) override {
    return desktop_.choose_setup_options(base::Bytes(read.bytes));
  }

  void scheme_to_setup_slot(data_source::DataSourceState& /*state*/, std::uint8_t kind,
                            const std::string& /*name*/) override {
    const app::SetupDraft& draft = desktop_.shell().app->setup_draft();
    desktop_.record_applied_setup_scheme(static_cast<setup_selectors::SchemeKind>(kind),
                                         kind == kWeaponsKind ? draft.weapons : draft.options);
  }

  // The restore's profile and rebuilt shell state go to the setup memory, which installs them on
  // Setup only; the rebuilt state then replaces the desktop's whole shell state and the profile's
  // local match settings replace the flow's.
  void setup_profile(data_source::DataSourceState& state, data_source::SetupProfileLoaded loaded) override {
    if (loaded.profile == nullptr || loaded.shell_state == nullptr) {
      data_source::show_data_status(state, data_source::DataStatusLine::General,
                                    std::string(kNoSavedProfile));
      return;
    }
    const auto content = std::static_pointer_cast<const strike_setup::SetupProfileContent>(loaded.profile);
    const auto rebuilt = std::static_pointer_cast<const shell::ShellState>(loaded.shell_state);
    setup_memory::RestoredSetup restored{
        .profile = content->profile,
        .app_state = rebuilt->app->state(),
        .store = std::move(loaded.store),
        .migrated = (loaded.flags & setup_memory::kProfileMigratedFlag) != 0,
    };
    bool installed = false;
    setup_memory::SetupProfileDesktop profile_desktop{
        .shell_page = static_cast<std::uint8_t>(desktop_.page()),
        .user_config_folder = desktop_.user_folder(),
        .protected_folders = settings_file::protected_game_data_folders(
            state.data_folder() ? std::vector<std::string>{*state.data_folder()}
                                : std::vector<std::string>{}),
        .data = &state,
        .profiles = &profiles_,
        .replace_app_state =
            [&](app::AppState /*app_state*/) {
              shell::ShellState next = *rebuilt;
              // Identities are never handed out twice, so the counter keeps the larger of the two.
              next.next_setup_identity =
                  std::max(next.next_setup_identity, desktop_.shell().next_setup_identity);
              next.last_home_destination = desktop_.shell().last_home_destination;
              desktop_.install_prepared_shell(std::move(next));
              installed = true;
            },
        .pump_frame = {},
        .pump_handlers = this,
    };
    desktop_.apply_restored_setup_profile(std::move(profile_desktop), std::move(restored));
    if (!installed || flow_ == nullptr) return;
    hotseat::LocalMatchSettings& settings = flow_->state().settings;
    apply_hotseat_setup_bytes(settings, content->hotseat_setup);
    if (!content->profile.files.scene_terrain_file.empty())
      settings.landscape_path = content->profile.files.scene_terrain_file;
  }

 private:
  shell::DesktopState& desktop_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  data_source::ResultHandlers* audio_;
  std::shared_ptr<frontend_ui::AboutFields> about_;
  std::shared_ptr<ModernTeams> modern_teams_;
  std::shared_ptr<play_landscape::PlayTerrainJob> play_terrain_;
  std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview_;
  std::optional<ModernTeamLibrary> team_library_;
  std::optional<ModernBankLibrary> bank_library_;
  std::optional<ModernTerrainLibrary> terrain_library_;
  shell::LibraryPoolTeams teams_;
  profile_content::ProfileFolderStore profiles_;

  [[nodiscard]] data_source::UserContentLibraries libraries() {
    return {.team = team_library_ ? &*team_library_ : nullptr,
            .bank = bank_library_ ? &*bank_library_ : nullptr,
            .terrain = terrain_library_ ? &*terrain_library_ : nullptr};
  }
};

}  // namespace

std::unique_ptr<data_source::ResultHandlers> desktop_result_handlers(
    shell::DesktopState& desktop, std::shared_ptr<hotseat::LocalMatchFlow> flow,
    data_source::ResultHandlers* audio, std::shared_ptr<frontend_ui::AboutFields> about,
    std::shared_ptr<ModernTeams> teams, std::shared_ptr<play_landscape::PlayTerrainJob> play_terrain,
    std::shared_ptr<scene_preview_page::ScenePreviewView> scene_preview) {
  return std::make_unique<DesktopResultHandlers>(desktop, std::move(flow), audio, std::move(about),
                                                 std::move(teams), std::move(play_terrain),
                                                 std::move(scene_preview));
}

}  // namespace zk::frontend_root
