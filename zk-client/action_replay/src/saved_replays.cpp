// The saved-replays list over the replay storage.
#include "zk/action_replay/saved_replays.h"

#include <fmt/core.h>
#include <algorithm>
#include <atomic>

#include "zk/action_replay/replay_storage.h"
#include "zk/platform/file_system.h"
#include "zk/runtime/match_runtime.h"

namespace zk::action_replay {
namespace {

// Incremented on every save, whatever match or list it is for.
std::atomic<std::uint64_t> save_counter{0};

}  // namespace

// A missing and an empty user data folder give the same error. The path is only put together here;
// nothing is created or checked on disk.
std::expected<std::string, std::string> replay_folder(const std::optional<std::string>& user_data_folder) {
  if (!user_data_folder || user_data_folder->empty())
    return std::unexpected(std::string(kNoReplayStorageText));
  return platform::native_file_system().join(*user_data_folder, std::string(kReplayFolderName));
}

// Every outcome ends up in the list's status line, as nothing is returned. A failure leaves the
// names and the selection as they were.
void save_action_replay_to_folder(SavedReplays& list, runtime::MatchRuntime* match,
                                  const std::expected<std::string, std::string>& folder, std::uint32_t seed,
                                  std::uint64_t wall_milliseconds) {
  if (match == nullptr) {
    list.status_line = std::string(kNoActiveMatchText);
    return;
  }
  std::expected<std::vector<std::uint8_t>, base::TextError> bytes = match->save_action_replay();
  if (!bytes) {
    list.status_line = fmt::format("Could not save replay: {}", bytes.error().message());
    return;
  }
  // The number is taken before the folder is looked at, so a failed save uses one up too. The
  // first save of the process gets 0000.
  const std::string stem = saved_replay_stem(wall_milliseconds, seed, save_counter.fetch_add(1));
  if (!folder) {
    list.status_line = fmt::format("Could not save replay: {}", folder.error());
    return;
  }
  std::expected<std::string, std::string> path = save_replay_file(*folder, stem, *bytes);
  if (!path) {
    list.status_line = fmt::format("Could not save replay: {}", path.error());
    return;
  }
  const std::string name = stem + std::string(kReplayExtension);
  // Set before the refresh, which keeps a selection it finds among the names and otherwise falls
  // back to the newest.
  list.selected = name;
  refresh_saved_replays(list, folder);
  list.status_line = fmt::format("Saved replay: {}", name);
}

// Marks the list as loaded even when reading fails. The failure empties names and selection, and
// its text is dropped, leaving the status line alone.
void refresh_saved_replays(SavedReplays& list, const std::expected<std::string, std::string>& folder) {
  list.loaded = true;
  std::expected<std::vector<std::string>, std::string> names =
      folder ? list_saved_replays(*folder) : std::unexpected(folder.error());
  if (!names) {
    list.names.clear();
    list.selected.clear();
    return;
  }
  list.names = std::move(*names);
  if (std::find(list.names.begin(), list.names.end(), list.selected) == list.names.end()) {
    list.selected = list.names.empty() ? std::string() : list.names.front();
  }
}

// Storage errors pass through unchanged, and the match's own refusal is turned into text. The
// match is not touched unless the file was read in full.
std::expected<void, std::string> load_saved_replay(runtime::MatchRuntime& match, const std::string& folder,
                                                   std::string_view name) {
  std::expected<std::vector<std::uint8_t>, std::string> bytes = load_replay_file(folder, name);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  std::expected<void, base::TextError> loaded = match.load_action_replay(std::move(*bytes));
  if (!loaded) return std::unexpected(std::move(loaded).error().message());
  return {};
}

}  // namespace zk::action_replay
