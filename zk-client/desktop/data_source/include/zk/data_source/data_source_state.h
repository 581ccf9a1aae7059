// The part of the desktop state that the game-data folder and the background data jobs own: the
// job slot, the open folder and its store, the folder-choice fields of the folder panel, the status
// lines of the pages, the pending-operation markers of the pages that started jobs, and
// the state derived from the open folder that installing another folder drops.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_detection/game_data_check.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_job.h"
#include "zk/data_source/frontend_artwork.h"
#include "zk/settings_file/record_storage.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::data_source {

// The shell pages as the pump tells them apart.
inline constexpr std::uint8_t kPagePlay = 1;
inline constexpr std::uint8_t kPageSetup = 2;
inline constexpr std::uint8_t kPageMatch = 4;
inline constexpr std::uint8_t kPageResults = 5;
inline constexpr std::uint8_t kPageSettings = 9;
inline constexpr std::uint8_t kPageEditor = 10;
inline constexpr std::uint8_t kPageEditorAlternate = 11;
inline constexpr std::uint8_t kSubPageTeamEditor = 0;
inline constexpr std::uint8_t kSubPageWeaponEditor = 2;
inline constexpr std::uint8_t kSubPageTerrainEditor = 3;
inline constexpr std::uint8_t kSubPageSoundBanks = 4;

struct PageRef {
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  friend bool operator==(const PageRef&, const PageRef&) = default;
};

[[nodiscard]] constexpr bool is_editor_page(std::uint8_t page) {
  return page == kPageEditor || page == kPageEditorAlternate;
}

// What a page keeps when it starts a job whose result must still fit when it arrives.
struct JobContextStamp {
  std::optional<std::string> folder;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t folder_revision = 0;
  bool focus_context = false;
  ui::WidgetId focus_widget{};
  PageRef page;
  bool superseded = false;
  bool any_page = false;
};

// An accepted artwork import waiting for the end of a pointer interaction: the set (a
// `menu_bundle::FrontendResourceSet`), its status text and the stamp of the request.
struct PendingArtwork {
  BoxedRecord set;
  std::string status;
  JobContextStamp stamp;
};

// The missions view's pending job.
struct MissionJob {
  enum class Kind : std::uint8_t { ProgressLoad, Preparation, ProgressSave };
  Kind kind = Kind::ProgressLoad;
  std::uint8_t mission = 0;           // Preparation: the requested mission
  std::uint64_t token = 0;            // Preparation: the request token
  std::uint64_t record_identity = 0;  // ProgressSave: the progress record being written
};

struct FrontendCueJob {
  JobContextStamp stamp;
  std::uint64_t token = 0;
  std::uint8_t slot = 0;
};

struct LanguageJob {
  std::optional<std::string> folder;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t folder_revision = 0;
  std::uint64_t token = 0;
};

// What other views read from the open folder; installing another folder drops all of it. Only the
// data source library's operations write it.
struct FolderDerivedState {
  std::optional<data_detection::StartupPreview> walk_preview_resources;
  BoxedRecord resource_preview;
  std::optional<PreviewKey> resource_preview_key;
  // The "resource-preview" texture of the shown preview's image, and what the browser shows.
  std::optional<ui::TextureHandle> resource_preview_texture;
  std::array<std::uint16_t, 2> resource_preview_size{};
  std::string resource_preview_caption;
  BoxedRecord scene_preview;
  std::string scene_summary;
  // The walk scene the scene preview shows, its caption and its selected terrain.
  std::shared_ptr<const PreparedWalkScene> walk_scene;
  std::string walk_caption;
  std::optional<std::string> walk_terrain_path;
  std::string walk_sprite_name;
  bool scene_sources_open = false;
  BoxedRecord weapon_scheme;
  std::string weapon_scheme_caption;
  BoxedRecord speech_cue_catalogue;
  std::string speech_catalogue_summary;
  std::optional<std::uint64_t> speech_cue_selection;
  std::string source_bank_folder;
  BoxedRecord setup_record_import;
  std::string setup_record_caption;
  // The code that reveals the additional supplied terrain themes, when the game data supplies one,
  // and whether it was entered: the themes whose folder begins with '-' are listed from then on.
  std::optional<std::string> additional_themes_code;
  bool additional_themes_shown = false;
};

inline constexpr std::string_view kInitialDataStatus = "Choose your Tumbets 2 folder to begin.";

// The user terrain that match preparation takes for its landscape path when that path is the
// terrain's name: the adopted landscape's bytes and the record it was adopted into.
struct UserTerrainSlot {
  std::optional<std::string> name;
  std::uint32_t terrain_cell = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> landscape;
  BoxedRecord terrain;
};

// The open game-data folder: its path and store, the sound-bank tool's bytes (read on the worker
// with the folder; none without a readable tool), where the remembered folder is written (absent
// without a user data folder), and the expected digest of the tested release's graphics archive
// (empty makes no comparison). Only the data source library's operations write them: the
// installation of an inspected folder, and the openings that put an indexed folder in force.
struct OpenFolderFields {
  std::optional<std::string> data_folder;
  std::shared_ptr<const assets::AssetStore> asset_store;
  data_detection::BankToolBytes bank_tool;
  std::optional<settings_file::RecordStorage> remembered_folder_storage;
  std::string tested_release_digest;
};

// The folder panel's fields: the path typed into its field, the revision that every change of the
// folder choice raises (a result stamped with an older one belongs to an earlier choice), whether
// the user took the choice over or refused the startup search's result, whether that search runs and
// leaves the path editable meanwhile, and whether the folder picker is open. Only the data source
// library's own operations write them.
struct FolderPanelFields {
  std::string typed_folder_path;
  std::uint64_t folder_revision = 0;
  bool folder_choice_edited = false;
  bool search_result_refused = false;
  bool startup_search_pending = false;
  bool path_editable_during_job = false;
  bool folder_picker_open = false;
};

// What the installed folder's inspection found: the files it indexed, its required-file check, and
// "The game-data folder will not be remembered: {}" of the installation, or empty. Only the
// installation writes them.
struct FolderInspectionFields {
  std::uint64_t indexed_file_count = 0;
  std::optional<data_detection::GameDataReport> data_report;
  std::string remember_warning;
};

// The setup's last legacy file inspection and its summary; only the result pump writes them.
struct LegacyInspectionFields {
  std::shared_ptr<const LegacyInspection> legacy_inspection;
  std::string legacy_summary;
};

// The markers of the operations the pages started and the data source library ends: who started
// the running data operation and the control that gets the focus back when it ends, the jobs whose
// results the result pump checks against their marker (and clears it when the result arrives), the
// artwork import's waiting set and retry focus, and the audio, bank, team library and scheme waits.
// Only the data source library's named operations write them.
struct PendingOperationMarkers {
  std::optional<PageRef> data_operation_owner;
  std::optional<ui::WidgetId> focus_return;
  std::optional<MissionJob> mission_job;
  bool start_mission_when_prepared = false;
  // Set by the missions page when it starts loading progress.
  bool missions_session_open = false;
  std::optional<FrontendCueJob> frontend_cue_job;
  std::optional<LanguageJob> language_job;
  bool about_job = false;
  // The artwork import's request, present while it runs.
  std::optional<JobContextStamp> menu_art_job;
  std::optional<PendingArtwork> pending_artwork;
  bool menu_art_import_attempted = false;
  // The Retry button of the artwork panel takes the focus once the job has ended, unless the user
  // focused another widget than this one meanwhile.
  std::optional<ui::WidgetId> menu_art_focus_request;
  bool audio_sample_requested = false;
  bool speech_preview_request = false;
  bool scheme_load_awaited = false;
};

// The status lines of the pages, each saying what the last request of its kind did: the general
// line that the folder panel shows, the Audio, language, About, artwork and missions lines, and the
// setup's team pool and option scheme captions. Only `show_data_status` (data_status.h) and the
// data source library's own operations write them.
struct DataStatusLines {
  std::string status_line{kInitialDataStatus};
  std::string audio_status;
  std::string language_status;
  std::string about_status;
  std::string menu_art_status;
  std::string mission_status;
  std::string team_pool_caption;
  std::string option_scheme_caption;
};

struct DataSourceState {
  DataJobSlot slot;
  // The general status line of the pages; the folder panel shows it.
  [[nodiscard]] const std::string& status_line() const { return status_.status_line; }
  [[nodiscard]] const std::string& audio_status() const { return status_.audio_status; }
  [[nodiscard]] const std::string& language_status() const { return status_.language_status; }
  [[nodiscard]] const std::string& about_status() const { return status_.about_status; }
  [[nodiscard]] const std::string& menu_art_status() const { return status_.menu_art_status; }
  [[nodiscard]] const std::string& mission_status() const { return status_.mission_status; }
  [[nodiscard]] const std::string& team_pool_caption() const { return status_.team_pool_caption; }
  [[nodiscard]] const std::string& option_scheme_caption() const { return status_.option_scheme_caption; }
  // The setup's last legacy file inspection and its summary.
  [[nodiscard]] const std::shared_ptr<const LegacyInspection>& legacy_inspection() const {
    return legacy_.legacy_inspection;
  }
  [[nodiscard]] const std::string& legacy_summary() const { return legacy_.legacy_summary; }

  // The open game-data folder.
  [[nodiscard]] const std::optional<std::string>& data_folder() const { return open_folder_.data_folder; }
  [[nodiscard]] const std::shared_ptr<const assets::AssetStore>& asset_store() const {
    return open_folder_.asset_store;
  }
  // The sound-bank tool's bytes, read on the worker with the folder; none without a readable tool.
  [[nodiscard]] const data_detection::BankToolBytes& bank_tool() const { return open_folder_.bank_tool; }
  // What the installed folder's inspection found.
  [[nodiscard]] std::uint64_t indexed_file_count() const { return inspection_.indexed_file_count; }
  [[nodiscard]] const std::optional<data_detection::GameDataReport>& data_report() const {
    return inspection_.data_report;
  }
  // Where the remembered folder is written; absent without a user data folder.
  [[nodiscard]] const std::optional<settings_file::RecordStorage>& remembered_folder_storage() const {
    return open_folder_.remembered_folder_storage;
  }
  // "The game-data folder will not be remembered: {}" of the last installation, or empty.
  [[nodiscard]] const std::string& remember_warning() const { return inspection_.remember_warning; }
  // The expected digest of the tested release's graphics archive; empty makes no comparison.
  [[nodiscard]] const std::string& tested_release_digest() const {
    return open_folder_.tested_release_digest;
  }

  // The folder panel, as its readers see it.
  [[nodiscard]] const std::string& typed_folder_path() const { return folder_panel_.typed_folder_path; }
  [[nodiscard]] std::uint64_t folder_revision() const { return folder_panel_.folder_revision; }
  [[nodiscard]] bool folder_choice_edited() const { return folder_panel_.folder_choice_edited; }
  [[nodiscard]] bool search_result_refused() const { return folder_panel_.search_result_refused; }
  [[nodiscard]] bool startup_search_pending() const { return folder_panel_.startup_search_pending; }
  [[nodiscard]] bool path_editable_during_job() const { return folder_panel_.path_editable_during_job; }
  [[nodiscard]] bool folder_picker_open() const { return folder_panel_.folder_picker_open; }

  // Who started the running data operation, and the control that gets the focus back.
  [[nodiscard]] const std::optional<PageRef>& data_operation_owner() const {
    return markers_.data_operation_owner;
  }
  [[nodiscard]] const std::optional<ui::WidgetId>& focus_return() const { return markers_.focus_return; }
  // The pending-operation markers.
  [[nodiscard]] const std::optional<MissionJob>& mission_job() const { return markers_.mission_job; }
  [[nodiscard]] bool start_mission_when_prepared() const { return markers_.start_mission_when_prepared; }
  [[nodiscard]] bool missions_session_open() const { return markers_.missions_session_open; }
  [[nodiscard]] const std::optional<FrontendCueJob>& frontend_cue_job() const {
    return markers_.frontend_cue_job;
  }
  [[nodiscard]] const std::optional<LanguageJob>& language_job() const { return markers_.language_job; }
  [[nodiscard]] bool about_job() const { return markers_.about_job; }
  [[nodiscard]] const std::optional<JobContextStamp>& menu_art_job() const { return markers_.menu_art_job; }
  [[nodiscard]] const std::optional<PendingArtwork>& pending_artwork() const {
    return markers_.pending_artwork;
  }
  [[nodiscard]] bool menu_art_import_attempted() const { return markers_.menu_art_import_attempted; }
  [[nodiscard]] const std::optional<ui::WidgetId>& menu_art_focus_request() const {
    return markers_.menu_art_focus_request;
  }
  [[nodiscard]] bool audio_sample_requested() const { return markers_.audio_sample_requested; }
  [[nodiscard]] bool speech_preview_request() const { return markers_.speech_preview_request; }
  [[nodiscard]] bool scheme_load_awaited() const { return markers_.scheme_load_awaited; }

  // The installed front-end artwork and what other views read from the open folder.
  [[nodiscard]] const InstalledArtwork& artwork() const { return artwork_; }
  [[nodiscard]] const FolderDerivedState& derived() const { return derived_; }
  // The user terrain that match preparation takes for a landscape path that is its name.
  [[nodiscard]] const UserTerrainSlot& user_terrain() const { return user_terrain_; }
  // The last scene check that succeeded; it outlives a change of folder, as the record of what was
  // checked.
  std::optional<SceneResourcesChecked> last_scene_check;

 private:
  // The data source library's own operations write these through `DataSourceAccess`.
  friend struct DataSourceAccess;
  FolderPanelFields folder_panel_;
  OpenFolderFields open_folder_;
  UserTerrainSlot user_terrain_;
  FolderInspectionFields inspection_;
  LegacyInspectionFields legacy_;
  PendingOperationMarkers markers_;
  DataStatusLines status_;
  InstalledArtwork artwork_;
  FolderDerivedState derived_;
};

// Raises the revision by one, or at its maximum leaves it and refuses the startup search's result.
void raise_folder_revision(DataSourceState& state);

// A scheme file load started by `owner`: its final status replaces the "Loading…" line once the
// slot is idle again.
void await_scheme_load(DataSourceState& state, PageRef owner);

}  // namespace zk::data_source
