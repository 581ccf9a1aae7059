// What the terrain editor's files share on the data slot: the check that the editor's terrain page is
// the one showing, a file's closing digest, the load worker's steps around the file's own
// preparation, and a start that records the Setup's fingerprint with its job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"
#include "zk/profile_content/profile_content.h"
#include "zk/terrain_editor_jobs/terrain_desktop.h"

namespace zk::terrain_editor_library {

inline constexpr std::size_t kFileDigestBytes = 32;

// Whether the desktop shows an editor page's terrain sub-page.
[[nodiscard]] bool terrain_editor_page(const terrain_editor_jobs::TerrainDesktop& desktop);

// The last 32 bytes of `bytes` (zeros when it is shorter): the SHA-256 that the editor's files end
// with, which their readers check against everything before it.
[[nodiscard]] std::array<std::uint8_t, kFileDigestBytes> last_digest(std::span<const std::uint8_t> bytes);

// A load worker's steps: cancelled before and after each stage, a file a newer version wrote refused
// before it is read, no file answered as empty content, and the file's bytes given to `prepare`
// (which fills the caller's slot). A `prepare` that throws answers `unavailable` after `forget`
// empties the slot; its refusal is the worker's failure.
[[nodiscard]] data_source::DataJobMessage load_content_for_preparation(
    const profile_content::ProfileContentFile& file, const data_source::DataJobContext& context,
    std::string_view unavailable,
    const std::function<std::expected<void, std::string>(const std::vector<std::uint8_t>&)>& prepare,
    const std::function<void()>& forget);

// `started`, with the Setup's fingerprint recorded on the data slot when the job started.
[[nodiscard]] std::expected<void, std::string> started_on_slot(terrain_editor_jobs::TerrainDesktop& desktop,
                                                               std::expected<void, std::string> started);

}  // namespace zk::terrain_editor_library
