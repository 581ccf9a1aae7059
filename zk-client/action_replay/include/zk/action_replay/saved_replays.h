// The desktop's saved-replays list over the replay storage: saving the running match's action replay
// under a fresh name, refreshing the list with the selection kept or moved, and loading a listed file
// into the running match. The desktop state owns the list, the user data folder and the
// setup's seed; it passes them in, so that nothing here depends on the desktop.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::runtime {
class MatchRuntime;
}

namespace zk::action_replay {

inline constexpr std::string_view kReplayFolderName = "replays";
inline constexpr std::string_view kNoReplayStorageText = "User replay storage is unavailable.";
inline constexpr std::string_view kNoActiveMatchText = "There is no active match.";

// The saved-replays list of the desktop state.
struct SavedReplays {
  std::vector<std::string> names{};
  std::string selected{};
  std::string status_line{};
  bool loaded = false;
};

// The folder "replays" inside the user data folder (already resolved by the desktop's path rule), or
// "User replay storage is unavailable." without one.
[[nodiscard]] std::expected<std::string, std::string> replay_folder(
    const std::optional<std::string>& user_data_folder);

// Saves the running match's action replay as "replay-{milliseconds}-s{seed}-{counter}.zkreplay"
// (the counter is process-wide) and updates the status line, the selection and the list.
void save_action_replay_to_folder(SavedReplays& list, runtime::MatchRuntime* match,
                                  const std::expected<std::string, std::string>& folder, std::uint32_t seed,
                                  std::uint64_t wall_milliseconds);

// Replaces the list; the selection stays when still listed, else becomes the first name (or empty).
// A failure empties the list and the selection without a message.
void refresh_saved_replays(SavedReplays& list, const std::expected<std::string, std::string>& folder);

// Reads a listed replay file and hands it to the running match's load_action_replay.
[[nodiscard]] std::expected<void, std::string> load_saved_replay(runtime::MatchRuntime& match,
                                                                 const std::string& folder,
                                                                 std::string_view name);

}  // namespace zk::action_replay
