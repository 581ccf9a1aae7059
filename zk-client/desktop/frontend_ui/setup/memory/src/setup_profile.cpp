// The setup profile's file and the restore of a read profile.
#include "zk/setup_memory/setup_profile.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/data_source/data_status.h"
#include "zk/data_source/folder_panel.h"
#include "zk/formats/game_config.h"
#include "zk/settings_file/user_folder.h"

namespace zk::setup_memory {
namespace {

// Finds the setup profile's file and puts a profile read from it back into the desktop.
// `restored_setup_from` unpacks the load job's message, and `apply_restored_setup_profile` writes
// the result into the game data, the application state and the setup memory. Its checks all come
// before its first write, and a failed one leaves a sentence on the General status line and
// returns. It also asks `setup_profile_file` where the profile lives, because that location
// decides whether the restore may go on.
constexpr std::uint8_t kSetupPage = data_source::kPageSetup;
constexpr float kPercent = 100.0F;

// `inner` lies in `outer` or is it, compared name by name.
bool lies_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // The two paths are walked in step, so `/games/a/x` lies in `/games/a` while `/games/ab` does
  // not. Links and `..` are not resolved here; the caller passes resolved paths.
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    // A trailing separator gives an empty last name, which every path continues.
    if (o->empty() && std::next(o) == outer.end()) return true;
    // When `inner` runs out first it is a parent of `outer`, not inside it. The end test must come
    // before the comparison, since an end iterator cannot be read.
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

// The index can hold directories as well, and these are left out: a folder `Data` with two files
// in it counts as 2.
std::uint64_t indexed_files(const assets::AssetStore& store) {
  return static_cast<std::uint64_t>(
      std::ranges::count_if(store.index, [](const auto& entry) { return !entry.second.stamp.directory; }));
}

}  // namespace

void keep_setup_record_file(SetupMemoryFields& memory, std::string file) {
  memory.files.setup_record_file = std::move(file);
}

// The block is stored as given, without being parsed here. Block and status are set together so
// that the status describes the block that is held.
void note_imported_game_setup(SetupMemoryFields& memory, std::vector<std::uint8_t> block) {
  memory.imported_game_setup = std::move(block);
  memory.game_record_status = std::string(kGameSetupApplied);
}

// A message that lacks the profile or the application state gives nothing. The casts are
// unchecked, so whoever fills the message must have stored exactly a `SavedSetupProfile` and an
// `app::AppState`. Both are copied out, so the restore can later move from its own values.
std::optional<RestoredSetup> restored_setup_from(const data_source::SetupProfileLoaded& loaded) {
  if (loaded.profile == nullptr || loaded.shell_state == nullptr) return std::nullopt;
  RestoredSetup restored;
  restored.profile = *std::static_pointer_cast<const SavedSetupProfile>(loaded.profile);
  restored.app_state = *std::static_pointer_cast<const app::AppState>(loaded.shell_state);
  restored.store = loaded.store;
  restored.bank_tool = loaded.bank_tool;
  restored.migrated = (loaded.flags & kProfileMigratedFlag) != 0;
  return restored;
}

// The user storage is resolved first and the profile store is asked second; the sentence of
// whichever refuses is passed on unchanged. A desktop without a profile store breaks the
// precondition.
std::expected<profile_content::ProfileContentFile, std::string> setup_profile_file(
    const SetupProfileDesktop& desktop) {
  ZK_CHECK(desktop.profiles != nullptr, "the setup profile's file is asked of a profile store");
  auto storage = profile_content::resolve_user_storage(desktop.user_config_folder, desktop.protected_folders,
                                                       kNoUserStorage);
  if (!storage) return std::unexpected(std::move(storage).error());
  auto file = desktop.profiles->profile_content_file(storage->directory, storage->game_data_roots,
                                                     kSetupProfileName, kSetupProfileByteLimit);
  if (!file) return std::unexpected(std::move(file.error()));
  // The store is told only the name and the size limit, so the expected header is attached
  // afterwards.
  file->newer_version_guard = profile_content::NewerVersionGuard{kSetupProfileMagic, kSetupProfileVersion};
  return file;
}

// The setup is taken by value because its application state is moved into the desktop at the end.
// The page is tested first, so that a profile finishing after the user left Setup changes only the
// status line.
void apply_restored_setup_profile(SetupProfileDesktop& desktop, RestoredSetup restored) {
  ZK_CHECK(desktop.data != nullptr && desktop.memory != nullptr, "a restore is applied to a whole desktop");
  data_source::DataSourceState& data = *desktop.data;
  if (desktop.shell_page != kSetupPage) {
    data_source::show_data_status(data, data_source::DataStatusLine::General,
                                  std::string(kFinishedOutsideSetup));
    return;
  }
  const SavedSetupProfile& profile = restored.profile;
  // Parsed into a local, so that an unreadable record refuses before anything is written. Without
  // a record it stays empty, and the assignment further down then clears an earlier imported
  // setup.
  std::optional<std::vector<std::uint8_t>> game_setup;
  if (profile.game_record) {
    const auto parsed = formats::read_game_configuration(base::Bytes(*profile.game_record));
    if (!parsed) {
      data_source::show_data_status(data, data_source::DataStatusLine::General,
                                    std::string(kImportPrefix) + parsed.error().message());
      return;
    }
    game_setup.emplace(parsed->bytes().begin(), parsed->bytes().end());
  }
  const auto file = setup_profile_file(desktop);
  if (!file) {
    data_source::show_data_status(data, data_source::DataStatusLine::General, file.error());
    return;
  }
  // The profile must not live in the folder it restores: saving it again would write into the
  // earlier game's data.
  const auto profile_path = settings_file::resolve_configuration_path(file->path());
  std::error_code error;
  // `canonical` fails for a folder that no longer exists. The error code keeps that from throwing,
  // and the test below gives it the same refusal as a profile inside the folder.
  const std::filesystem::path saved_folder = std::filesystem::canonical(profile.game_data_folder, error);
  if (!profile_path || error || lies_inside(std::filesystem::path(*profile_path), saved_folder)) {
    data_source::show_data_status(data, data_source::DataStatusLine::General,
                                  std::string(kStorageInsideGameData));
    return;
  }
  // The store must be the saved folder's, opened by the restore; a handle of any other folder would
  // pair the restored setup with data it was not made for.
  if (restored.store == nullptr || !data_source::same_folder(restored.store->root, saved_folder.string())) {
    data_source::show_data_status(data, data_source::DataStatusLine::General,
                                  std::string(kSavedFolderUnopened));
    return;
  }

  // With no folder open this counts as a switch too. It is worked out before the pump installs the
  // new folder, because the closing status still needs the answer.
  const bool switched =
      !data.data_folder() || !data_source::same_folder(*data.data_folder(), profile.game_data_folder);
  if (switched) {
    // The switch is presented to the result pump as a finished folder inspection, using the store
    // that was already opened and checked above.
    data_source::DataFolderIndexed inspected;
    inspected.folder = profile.game_data_folder;
    inspected.store = restored.store;
    inspected.bank_tool = restored.bank_tool;
    inspected.file_count = indexed_files(*restored.store);
    data_source::pump_data_operation_results(
        data, desktop.pump_frame, data_source::DataJobPoll{data_source::DataJobMessage{std::move(inspected)}},
        desktop.pump_handlers != nullptr ? *desktop.pump_handlers : data_source::dropping_result_handlers());
  }
  // Runs without a switch as well, since the restore brings its own store even for the current
  // folder.
  data_source::use_reopened_folder_sources(data, restored.store, restored.bank_tool);
  if (desktop.replace_app_state) desktop.replace_app_state(std::move(restored.app_state));

  SetupMemoryFields& memory = *desktop.memory;
  memory.game_record_status = game_setup ? "Saved applied GAME setup restored." : "";
  memory.imported_game_setup = std::move(game_setup);
  memory.retained_team_slots = profile.retained_team_slots;
  memory.files = profile.files;
  memory.preview_image_slot = profile.preview_image_slot;
  // 125 percent becomes a factor of 1.25.
  memory.text_size_factor = static_cast<float>(profile.text_size_percent) / kPercent;
  memory.match_options = profile.match_options;
  // The selection remembered so far is dropped, because the profile supplies nothing to put in its
  // place.
  memory.remembered_scheme_selection.reset();
  memory.option_scheme_status = "Saved option scheme restored.";
  memory.team_pool_status = "Saved team pool and selection restored.";
  memory.weapon_scheme_status = "Saved applied weapon scheme restored.";

  // The outcome is shown last, so that it replaces a status line written during the switch.
  const std::string_view outcome = restored.migrated ? kProfileMigrated : kProfileRestored;
  data_source::show_data_status(
      data, data_source::DataStatusLine::General,
      switched ? fmt::format("{} Game-data folder switched to {}.", outcome, profile.game_data_folder)
               : std::string(outcome));
}

}  // namespace zk::setup_memory
