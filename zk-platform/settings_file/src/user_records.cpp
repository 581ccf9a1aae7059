// Opening the storage handle of every user record for one folder.
#include "zk/settings_file/user_records.h"

#include "zk/settings_file/preview_storage_error.h"

namespace zk::settings_file {

// Turns the result of the folder lookup into one storage handle or one error for each user record.
// An unbounded folder is refused by user_folder_outcome with the preview storage's sentence, and
// passing that outcome to open_user_record_storages gives every record the same reason.
std::expected<std::string, base::TextError> user_folder_outcome(
    const std::expected<std::string, base::TextError>& located) {
  if (!located) return std::unexpected(located.error());
  if (!is_bounded_user_folder(*located)) {
    return std::unexpected(
        base::TextError(PreviewStorageError(PreviewStorageCause::UnboundedDirectory).message()));
  }
  return *located;
}

UserRecordStorages open_user_record_storages(const std::expected<std::string, base::TextError>& folder) {
  // Without a folder nothing is opened and each record gets its own copy of the error.
  const auto open = [&](const RecordKind& kind) -> OpenedStorage {
    if (!folder) return std::unexpected(folder.error());
    return open_record_storage(*folder, kind);
  };
  return UserRecordStorages{
      .display = open(kDisplayRecord),
      .comfort = open(kComfortRecord),
      .menu = open(kMenuRecord),
      .battle_setup = open(kBattleSetupRecord),
      .multiplayer = open(kMultiplayerRecord),
      .multiplayer_servers = open(kMultiplayerServersRecord),
      .window = open(kWindowRecord),
      .data_folder = open(kDataFolderRecord),
  };
}

}  // namespace zk::settings_file
