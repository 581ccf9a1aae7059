// The terrain friction of a match: the option scheme's friction when it sets one, else the friction
// of the landscape's theme, read from the FRICTION.TXT beside the theme's level archive, else the
// friction the setup carries. The friction is a percentage and is kept at its full 32-bit value;
// only the match configuration, which holds it as a byte, receives it saturated to 0 ..= 255.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"

namespace zk::preparation_reads {
class PreparationReads;
}  // namespace zk::preparation_reads

namespace zk::resources {
struct MatchResources;
}  // namespace zk::resources

namespace zk::start_order {

inline constexpr std::uint64_t kFrictionSidecarLimit = 4096;
inline constexpr std::int32_t kMissingSidecarFriction = 96;
inline constexpr std::string_view kFrictionSidecarName = "FRICTION.TXT";
inline constexpr std::string_view kLevelArchiveName = "Level.dir";

inline constexpr std::string_view kNoThemeDirectoryText = "Selected terrain archive has no theme directory.";
inline constexpr std::string_view kNotLevelArchiveText =
    "Selected terrain archive is not a Level.dir resource.";

// "Selected terrain friction {path} exceeds the {limit}-byte sidecar limit."
[[nodiscard]] std::string friction_sidecar_too_large(std::string_view path);
// "Selected terrain friction {path} changed during preparation."
[[nodiscard]] std::string friction_sidecar_changed(std::string_view path);
// "Selected terrain friction {path}: {error}"
[[nodiscard]] std::string friction_sidecar_error(std::string_view path, std::string_view error);

// The normalised path of FRICTION.TXT in the folder of a theme's level archive (whose last component
// must be "Level.dir" in any letter case), or the sentence that refuses the path.
[[nodiscard]] std::expected<std::string, std::string> friction_sidecar_path(
    std::string_view level_archive_path);

// The friction of the theme whose level archive lies at `level_archive_path`: its FRICTION.TXT read
// through the preparation reads, 96 when the file is missing or holds no number.
[[nodiscard]] std::expected<std::int32_t, std::string> read_theme_friction(
    preparation_reads::PreparationReads& reads, std::string_view level_archive_path);

// The friction of a match: 101 − 2 × option word 8 when that word is not 0; else the error text of
// the resources' theme archive state when it holds one; else, without a theme archive, the friction
// the setup's option projection carries; else the theme's friction.
[[nodiscard]] std::expected<std::int32_t, std::string> settle_terrain_friction(
    base::Bytes option_scheme, std::uint8_t carried_friction, const resources::MatchResources& resources,
    preparation_reads::PreparationReads& reads);

// The friction byte the match configuration holds: the value saturated to 0 ..= 255.
[[nodiscard]] constexpr std::uint8_t configuration_friction_byte(std::int32_t friction) noexcept {
  return friction < 0     ? std::uint8_t{0}
         : friction > 255 ? std::uint8_t{255}
                          : static_cast<std::uint8_t>(friction);
}

}  // namespace zk::start_order
