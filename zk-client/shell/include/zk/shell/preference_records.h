// The user's records that the desktop keeps for the whole run, each with the storage it is saved
// through and the status line that says why it was not read or not saved: the window geometry with
// its delayed save, the menu preferences (and a fullscreen change the next draw asks the window
// for), the preview step keys, the last battle setup, the display and comfort choices, and the user
// folder they were loaded from.
#pragma once

#include <optional>
#include <string>

#include "zk/frontend_settings/comfort_display.h"
#include "zk/preferences/menu_record.h"
#include "zk/preferences/window_record.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/last_battle_setup.h"
#include "zk/shell/preview_keys.h"

namespace zk::shell {

struct PreferenceRecords {
  preferences::WindowSaveDelay window_save;
  std::optional<settings_file::RecordStorage> window_storage;
  preferences::MenuPreferences menu;
  std::optional<settings_file::RecordStorage> menu_storage;
  std::string menu_status;
  bool fullscreen_change_pending = false;
  std::string preview_keys_status;
  PreviewKeysInForce preview_keys;
  std::string preview_storage_status;
  // None when the run has no usable user folder.
  std::optional<std::string> user_folder;
  LastBattleSetupState battle_setup;
  // The display and comfort choices with their record storages and their shared status line.
  frontend_settings::ComfortDisplayState comfort_display;
};

}  // namespace zk::shell
