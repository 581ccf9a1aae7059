// Reading and saving one user content file of the profile store: bounded reads, and saves through
// a temporary file beside the destination that replaces the old file only when it is complete.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/setup_memory/setup_profile.h"

namespace zk::frontend_languages {

inline constexpr std::string_view kUserContentTooLarge = "User content exceeds its storage limit.";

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
