// Replay files in the user's replays folder: the rules for their names, saving through a temporary
// file that replaces the old one only when complete, reading one back, and listing the saved ones
// newest first. Saves go through the one record writer of the user folder. Every failure is a sentence; nothing here follows a link or leaves the folder.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/platform/file_system.h"
#include "zk/replay/replay_file.h"

namespace zk::action_replay {

inline constexpr std::string_view kReplayExtension = ".zkreplay";
inline constexpr std::size_t kReplayStemLimit = 64;
inline constexpr std::size_t kReplayFileNameLimit = 73;
// One limit for saving and loading: the largest replay the writer produces.
inline constexpr std::uint64_t kReplayFileLimit = replay::kReplayCeilings.max_total_bytes;
inline constexpr std::size_t kListedReplayLimit = 256;

// The sentences of a failed storage step, each with the system's error text (and the file's name).
[[nodiscard]] std::string replay_write_error(std::string_view error);
[[nodiscard]] std::string replay_commit_error(std::string_view error);
[[nodiscard]] std::string replay_sync_error(std::string_view error);
[[nodiscard]] std::string replay_open_error(std::string_view name, std::string_view error);
[[nodiscard]] std::string replay_read_error(std::string_view name, std::string_view error);
[[nodiscard]] std::string replay_inspect_error(std::string_view name, std::string_view error);

[[nodiscard]] std::expected<void, std::string> validate_replay_stem(std::string_view stem);
[[nodiscard]] std::expected<void, std::string> validate_replay_file_name(std::string_view name);

// Whether the folder exists (created with its parents when asked).
[[nodiscard]] std::expected<bool, std::string> check_replay_folder(const std::string& folder, bool create);
// Success when the path is absent or a regular file.
[[nodiscard]] std::expected<void, std::string> check_replay_target(const std::string& path);

// "replay-{milliseconds, at least 13 digits}-s{seed}-{counter modulo 10,000, 4 digits}".
[[nodiscard]] std::string saved_replay_stem(std::uint64_t milliseconds, std::uint32_t seed,
                                            std::uint64_t counter);

// Answers the path written.
[[nodiscard]] std::expected<std::string, std::string> save_replay_file(const std::string& folder,
                                                                       std::string_view stem,
                                                                       std::span<const std::uint8_t> bytes);
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> load_replay_file(
    const std::string& folder, std::string_view name,
    const platform::FileSystem& fs = platform::native_file_system());
// Every entry of the folder is looked at, the newest 256 valid replay files are kept, newest first.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> list_saved_replays(
    const std::string& folder, const platform::FileSystem& fs = platform::native_file_system());

}  // namespace zk::action_replay
