// Reading and saving one user content file of the profile store: bounded reads, and saves through
// a temporary file beside the destination that replaces the old file only when it is complete.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/setup_memory/setup_profile.h"

namespace zk::frontend_languages {

inline constexpr std::string_view kUserContentTooLarge = "User content exceeds its storage limit.";
inline constexpr std::string_view kInvalidContentFile =
    "Invalid named content filename, bound or original-root count.";
inline constexpr std::uint64_t kMaxUserContentBytes = 33554432;

// At most this many game-data folders are named with a content file.
inline constexpr std::size_t kMaxContentGameDataRoots = 64;

// The user's content files, each a safe name (one path component of at most 128 bytes, no leading
// dot, no slash or backslash) in an absolute profile folder of at most 4,096 bytes, within a byte
// limit of 1 byte to 32 MiB, the folder outside every game-data folder named with it.
class ProfileFolderStore final : public setup_memory::ProfileStore {
 public:
  [[nodiscard]] std::expected<setup_memory::ProfileContentFile, std::string> profile_content_file(
      const std::string& folder, std::span<const std::string> game_data_roots, std::string_view name,
      std::uint64_t byte_limit) override;
};

// Absent when the file does not exist; its bytes within the byte limit; or why they cannot be read.
[[nodiscard]] std::expected<std::optional<std::vector<std::uint8_t>>, std::string> read_profile_content(
    const setup_memory::ProfileContentFile& file);

// Creates the folder when needed and replaces the file with `bytes`. The cancel flag is tested
// last, just before the replacement: a raised flag leaves the old file in place and answers with
// the cancellation sentence. `before_replace` runs at that point (tests use it to raise the flag).
[[nodiscard]] std::expected<void, std::string> save_profile_content(
    const setup_memory::ProfileContentFile& file, base::Bytes bytes, const std::atomic<bool>& cancel,
    const std::function<void()>& before_replace = {});

}  // namespace zk::frontend_languages
