// The storage handles of the user's records, opened once at start-up for the user folder. Each is
// either the handle through which its record is read and saved for the run, or the sentence saying
// why the run has none: the folder's own reason when no usable folder was found, or the refusal of
// a folder that is not bounded. Nothing is touched on disk.
#pragma once

#include <expected>
#include <string>

#include "zk/base/text_error.h"
#include "zk/settings_file/record_storage.h"

namespace zk::settings_file {

using OpenedStorage = std::expected<RecordStorage, base::TextError>;

struct UserRecordStorages {
  OpenedStorage display;
  OpenedStorage comfort;
  OpenedStorage menu;
  OpenedStorage battle_setup;
  OpenedStorage multiplayer;
  OpenedStorage multiplayer_servers;
  OpenedStorage window;
  OpenedStorage data_folder;
};

// The user folder the records are loaded from: the located folder when it is bounded, else why the
// run has none (the located folder's own reason, or "Preview storage requires a bounded absolute
// user directory", the refusal of the preview keys that are loaded first).
[[nodiscard]] std::expected<std::string, base::TextError> user_folder_outcome(
    const std::expected<std::string, base::TextError>& located);

// `folder` is the outcome of locating the user data folder: the folder, or why there is none ("No
// absolute user application-data directory is available").
[[nodiscard]] UserRecordStorages open_user_record_storages(
    const std::expected<std::string, base::TextError>& folder);

}  // namespace zk::settings_file
