// Where the user's records live and the rule that keeps them out of every game-data folder. The
// folder is "pelmora" under the user's configuration folder (`XDG_CONFIG_HOME`, else
// `$HOME/.config`; `%APPDATA%` on Windows), or the legacy "tumbets2" beside it when only that one is
// a folder.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/platform/record_file.h"

namespace zk::settings_file {

// The environment values the user folder is found from; an unset variable is nothing.
using UserFolderEnvironment = platform::ApplicationDataEnvironment;

// Reads the process environment. No file is created.
[[nodiscard]] std::expected<std::string, base::TextError> locate_user_data_folder();
[[nodiscard]] std::expected<std::string, base::TextError> locate_user_data_folder(
    const UserFolderEnvironment& environment);

// The canonical form of a path whose final names need not exist yet.
[[nodiscard]] std::expected<std::string, base::TextError> resolve_configuration_path(const std::string& path);

// The canonical forms of the protected game-data folders; a candidate that cannot be canonicalised
// is dropped.
[[nodiscard]] std::vector<std::string> protected_game_data_folders(std::span<const std::string> candidates);

// Refuses a user settings folder that resolves into one of the protected folders (canonical
// paths). Callers go on using the folder they passed; the check runs before every touch of a user
// file, because the opened game-data folder can change in between.
[[nodiscard]] std::expected<void, base::TextError> resolve_user_settings_path(
    std::span<const std::string> protected_folders, const std::string& folder);

// The placement rule of user content files: refuses a content folder that lies in one of the
// game-data folders, "User content storage must be outside original game data.". The nearest
// existing folder on the content folder's path and each game-data folder are compared by their
// canonical forms, part by part, so a folder not created yet is judged by where it would be
// created. No part of the path existing is "Invalid content directory."; a path that cannot be
// resolved gives the system's error text.
[[nodiscard]] std::expected<void, base::TextError> check_content_directory(
    const std::string& folder, std::span<const std::string> game_data_roots);

}  // namespace zk::settings_file
