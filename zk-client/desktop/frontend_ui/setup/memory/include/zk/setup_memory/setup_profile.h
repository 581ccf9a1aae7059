// The saved setup profile on the setup memory's side. The whole current setup can be saved as one
// profile in the user's configuration folder and brought back on the user's request; the profile
// store reads and decodes the file on the data worker, and what it delivers is applied here on the
// UI thread. A restore that names another game-data folder switches to it: the folder was opened
// read-only by the same checked inspection as a typed one, and the status names it.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/app_state.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/result_pump.h"
#include "zk/profile_content/profile_content.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::setup_memory {

inline constexpr std::string_view kSetupProfileName = "setup-profile.zk";
inline constexpr std::uint64_t kSetupProfileByteLimit = 1'048'576;
inline constexpr std::array<std::uint8_t, 8> kSetupProfileMagic = {'Z', 'K', 'S', 'E', 'T', 'U', 'P', 0};
inline constexpr std::uint32_t kSetupProfileVersion = 3;

inline constexpr std::string_view kNoUserStorage =
    "User storage is unavailable. Setup is retained for this run.";
inline constexpr std::string_view kFinishedOutsideSetup =
    "Profile finished outside Setup. Previous setup retained.";
inline constexpr std::string_view kStorageInsideGameData =
    "Profile storage must be outside original game data. Previous setup retained.";
inline constexpr std::string_view kSavedFolderUnopened =
    "The saved game-data folder was not opened. Previous setup retained.";
inline constexpr std::string_view kImportPrefix = "Could not import setup: ";
inline constexpr std::string_view kProfileRestored =
    "Saved setup profile restored. Original files remain unchanged.";
inline constexpr std::string_view kProfileMigrated =
    "Older setup migrated in memory. Save to commit the current format.";

// The setup's file names, under the names the setup fingerprint reads them by.
struct SetupFileNames {
  std::string preview_file{};
  std::string preview_archive_entry{};
  std::string scene_terrain_file{};
  std::string scene_sprite_archive{};
  std::string scene_sprite_entry{};
  std::string speech_catalogue_file{};
  std::string speech_bank_folder{};
  std::string setup_record_file{};
  std::string team_pool_file{};
  std::string option_scheme_file{};
  std::string weapon_scheme_file{};
  friend bool operator==(const SetupFileNames&, const SetupFileNames&) = default;
};

inline constexpr std::size_t kRetainedTeamSlots = 6;
using RetainedTeamSlots = std::array<std::int32_t, kRetainedTeamSlots>;

// The decoded profile as the profile store delivers it.
struct SavedSetupProfile {
  std::string game_data_folder{};
  // An earlier-game GAME configuration (3,284 bytes), when the setup had one applied.
  std::optional<std::vector<std::uint8_t>> game_record{};
  SetupFileNames files{};
  std::uint8_t preview_image_slot = 0;
  RetainedTeamSlots retained_team_slots{-1, -1, -1, -1, -1, -1};
  std::uint16_t text_size_percent = 100;
  configuration::SupportedMatchOptions match_options{};
};

// The two scheme texts that the setup remembers across a page change.
struct RememberedSchemeSelection {
  std::string options{};
  std::string weapons{};
  friend bool operator==(const RememberedSchemeSelection&, const RememberedSchemeSelection&) = default;
};

// The desktop's setup-memory fields, owned by the desktop.
struct SetupMemoryFields {
  // The checked GAME block of the applied setup import.
  std::optional<std::vector<std::uint8_t>> imported_game_setup{};
  std::optional<RememberedSchemeSelection> remembered_scheme_selection{};
  SetupFileNames files{};
  std::uint64_t preview_image_slot = 0;
  RetainedTeamSlots retained_team_slots{-1, -1, -1, -1, -1, -1};
  float text_size_factor = 1.0F;
  configuration::SupportedMatchOptions match_options{};
  std::string game_record_status{};
  std::string option_scheme_status{};
  std::string weapon_scheme_status{};
  std::string team_pool_status{};
};

inline constexpr std::string_view kGameSetupApplied = "Applied GAME setup imported.";

// The record's operations: the strike setup page's record file as the page left it, and the checked
// GAME block of an applied setup import, which the profile then saves, with its status.
void keep_setup_record_file(SetupMemoryFields& memory, std::string file);
void note_imported_game_setup(SetupMemoryFields& memory, std::vector<std::uint8_t> block);

// What a finished restore delivers besides the profile: the application state saved with it, the
// store the restore opened on the saved game-data folder, and whether an older format was migrated.
struct RestoredSetup {
  SavedSetupProfile profile{};
  app::AppState app_state{};
  std::shared_ptr<const assets::AssetStore> store{};
  // The sound-bank tool's bytes, read with the store's folder.
  data_detection::BankToolBytes bank_tool{};
  bool migrated = false;
};

// The flag of a finished restore's message that says an older profile format was migrated.
inline constexpr std::uint8_t kProfileMigratedFlag = 1;

// The restore as the job's message carries it: the profile boxed as a `SavedSetupProfile`, the
// application state as an `app::AppState`. None when either record is missing.
[[nodiscard]] std::optional<RestoredSetup> restored_setup_from(const data_source::SetupProfileLoaded& loaded);

// The desktop's part in the profile's file and its restore.
struct SetupProfileDesktop {
  // The shell page's number; the restore applies on Setup (2) only.
  std::uint8_t shell_page = 0;
  std::optional<std::string> user_config_folder{};
  // The canonical game-data folders that user files must stay out of.
  std::vector<std::string> protected_folders{};
  data_source::DataSourceState* data = nullptr;
  SetupMemoryFields* memory = nullptr;
  profile_content::ProfileStore* profiles = nullptr;
  // Replaces the application model's whole state.
  std::function<void(app::AppState)> replace_app_state{};
  // The result pump's context, handed on when the restore switches the game-data folder.
  data_source::PumpFrame pump_frame{};
  data_source::ResultHandlers* pump_handlers = nullptr;
};

// "setup-profile.zk" in the user configuration folder within 1 MiB, with the current header; or
// why there is none.
[[nodiscard]] std::expected<profile_content::ProfileContentFile, std::string> setup_profile_file(
    const SetupProfileDesktop& desktop);

// Applies a finished restore. Every refusal writes its sentence into the data status and leaves the
// rest of the desktop as it was.
void apply_restored_setup_profile(SetupProfileDesktop& desktop, RestoredSetup restored);

}  // namespace zk::setup_memory
