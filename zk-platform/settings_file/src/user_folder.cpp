// Locating the user data folder, canonicalising configuration paths and the protected-folder rule.
#include "zk/settings_file/user_folder.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

#include "zk/settings_file/temporary_file.h"

namespace zk::settings_file {
namespace {

// Picks the user's data folder and refuses settings or content folders that lie inside game data.
// The lookup prefers the current folder name to the legacy one under the application-data home.
// Both location checks climb from a path that may not exist yet to an ancestor that does,
// canonicalise that, and compare the result by components with the game-data folders. The settings
// check expects those folders already canonical, as protected_game_data_folders returns them,
// while the content check canonicalises its roots itself.
constexpr std::string_view kProductFolder = "pelmora";
constexpr std::string_view kLegacyFolder = "tumbets2";

// Whether `path` starts, component by component, with `prefix`.
[[nodiscard]] bool starts_with_components(const std::filesystem::path& path,
                                          const std::filesystem::path& prefix) {
  // Whole names are compared, so /data/game2 is not below /data/game, and a path equal to the
  // prefix counts as inside. Nothing is resolved here, so both sides must already be in canonical
  // form.
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;  // a trailing separator of the prefix
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

}  // namespace

std::expected<std::string, base::TextError> locate_user_data_folder() {
  return locate_user_data_folder(platform::application_data_environment());
}

std::expected<std::string, base::TextError> locate_user_data_folder(
    const UserFolderEnvironment& environment) {
  const auto home = platform::application_data_home(environment);
  if (!home)
    return std::unexpected(base::TextError("No absolute user application-data directory is available"));
  const std::filesystem::path parent(*home);
  const std::string product = (parent / kProductFolder).string();
  const std::string legacy = (parent / kLegacyFolder).string();
  // Both looks follow links, so a link to a folder counts as the folder.
  if (platform::file_entry_following_links(product)) return product;
  const auto old_folder = platform::file_entry_following_links(legacy);
  // A legacy entry that is not a folder is passed over. With neither name present the product path
  // is returned, so callers must not assume that the result exists.
  if (old_folder && old_folder->directory) return legacy;
  return product;
}

std::expected<std::string, base::TextError> resolve_configuration_path(const std::string& path) {
  std::filesystem::path current(path);
  std::vector<std::filesystem::path> missing;
  for (;;) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(current, error);
    if (!error) {
      // Names below a file never exist; Windows reports them as missing, POSIX systems as below a
      // non-folder, and both are refused alike.
      if (!missing.empty() && !std::filesystem::is_directory(canonical, error)) {
        return std::unexpected(
            base::TextError(fmt::format("Could not resolve user configuration path: {}",
                                        std::make_error_code(std::errc::not_a_directory).message())));
      }
      // The names were collected from the end, so they go back in reverse: for /home/u/a/b with
      // only /home/u present, missing holds b, a and the result is the canonical /home/u followed
      // by a/b.
      for (auto name = missing.rbegin(); name != missing.rend(); ++name) canonical /= *name;
      return canonical.string();
    }
    // Only a missing path lets the climb go on. Any other failure, such as denied access, is
    // reported here, because a resolvable ancestor would otherwise hide it.
    if (error != std::errc::no_such_file_or_directory) {
      return std::unexpected(
          base::TextError(fmt::format("Could not resolve user configuration path: {}", error.message())));
    }
    const std::filesystem::path name = current.filename();
    const std::filesystem::path parent = current.parent_path();
    if (name.empty() || parent.empty() || parent == current) {
      return std::unexpected(base::TextError("User configuration path has no existing ancestor"));
    }
    missing.push_back(name);
    current = parent;
  }
}

std::vector<std::string> protected_game_data_folders(std::span<const std::string> candidates) {
  std::vector<std::string> folders;
  for (const std::string& candidate : candidates) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(candidate, error);
    // A candidate that cannot be canonicalised is dropped without an error, so the list may be
    // shorter than the input or empty.
    if (!error) folders.push_back(canonical.string());
  }
  return folders;
}

std::expected<void, base::TextError> resolve_user_settings_path(
    std::span<const std::string> protected_folders, const std::string& folder) {
  auto resolved = resolve_configuration_path(folder);
  if (!resolved) return std::unexpected(std::move(resolved).error());
  const std::filesystem::path path(*resolved);
  for (const std::string& guarded : protected_folders) {
    if (starts_with_components(path, guarded)) {
      return std::unexpected(base::TextError("User settings must be outside the original game-data folder"));
    }
  }
  return {};
}

std::expected<void, base::TextError> check_content_directory(const std::string& folder,
                                                             std::span<const std::string> game_data_roots) {
  std::filesystem::path existing(folder);
  for (;;) {
    std::error_code error;
    // The nearest existing ancestor stands for the folder: if /srv/game exists but /srv/game/mods
    // does not, /srv/game/mods is compared as /srv/game and refused for that root.
    if (std::filesystem::exists(existing, error)) break;
    if (error && error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
      return std::unexpected(base::TextError(io_error_text(error)));
    const std::filesystem::path parent = existing.parent_path();
    if (parent.empty() || parent == existing)
      return std::unexpected(base::TextError("Invalid content directory."));
    existing = parent;
  }
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(existing, error);
  if (error) return std::unexpected(base::TextError(io_error_text(error)));
  for (const std::string& root : game_data_roots) {
    const std::filesystem::path canonical_root = std::filesystem::canonical(root, error);
    // Unlike protected_game_data_folders, one root that cannot be resolved fails the whole check.
    if (error) return std::unexpected(base::TextError(io_error_text(error)));
    if (starts_with_components(canonical, canonical_root)) {
      return std::unexpected(base::TextError("User content storage must be outside original game data."));
    }
  }
  return {};
}

}  // namespace zk::settings_file
