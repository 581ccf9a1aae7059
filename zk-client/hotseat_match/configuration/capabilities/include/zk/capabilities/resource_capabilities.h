// The resource checks that make sure the match resources hold what the world of a match needs before
// the engine starts: the four bubble sprites of the landscape's water theme, and the crate, oil drum
// and mine resources with the world-object footprints when the setup's world-object options ask for
// world objects. Both run on the preparation worker and read through the preparation reads; each
// step looks at the resources first, so nothing is loaded twice.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/masks/footprints.h"
#include "zk/resources/match_resources.h"

namespace zk::preparation_reads {
class PreparationReads;
}  // namespace zk::preparation_reads

namespace zk::capabilities {

// Where the resource loaders of a preparation read from: the preparation reads, the two game-data
// paths, the landscape bytes the caller already holds (when it holds them), and the parts that make
// the theme's object images (the cluster landscape).
struct CapabilitySources {
  preparation_reads::PreparationReads* reads = nullptr;
  resources::MatchResourceRequest request;
  std::optional<base::Bytes> landscape_bytes;
  resources::MatchResourceParts* parts = nullptr;
};

// The setup's world-object options packed into one word, byte k at bits 8k to 8k + 7: byte 0 the
// crate setting (option word 23), 1 and 2 option words 24 and 25, 3 the secret weapons (word 27),
// 4 the mine count (word 4), 5 the mine delay (word 5), 6 the initial hazards (word 31), 7 the
// booby trap chance (word 26 × 20, or a mission's own byte).
using PackedWorldObjectOptions = std::uint64_t;

[[nodiscard]] constexpr std::uint8_t packed_option_byte(PackedWorldObjectOptions packed,
                                                        unsigned byte) noexcept {
  return static_cast<std::uint8_t>(packed >> (8u * byte));
}

inline constexpr std::array<std::uint32_t, 4> kBubbleSprites{666, 667, 668, 669};

inline constexpr std::string_view kBubbleLandscapeTooLarge =
    "Common bubbles landscape exceeds the supported byte limit.";
inline constexpr std::string_view kBubbleWaterTooLarge =
    "Common bubbles water archive exceeds the supported byte limit.";
inline constexpr std::string_view kWorldObjectResourcesTooLarge =
    "World-object resources exceed the supported byte limit.";
inline constexpr std::string_view kWorldObjectMasksMissing = "The world-object archive is missing Masks.IMG.";

// Where the masks image holds the two world-object footprints (footprint selectors 4 and 6).
inline constexpr masks::MaskRectangle kFirstWorldObjectRectangle{0, 32, 24, 61};
inline constexpr masks::MaskHotspot kFirstWorldObjectHotspot{12, 51};
inline constexpr masks::MaskRectangle kSecondWorldObjectRectangle{485, 7, 505, 38};
inline constexpr masks::MaskHotspot kSecondWorldObjectHotspot{495, 22};

// Loads bubble1.spr to bubble4.spr of the landscape's water archive as sprites 666 to 669 and keeps
// their profiles. The water archive comes from the theme selection the resource load recorded, else
// from the landscape (the caller's bytes, or read at `landscape_path`). All four pass or none is
// kept; resources that hold all four already read nothing.
[[nodiscard]] std::expected<void, base::TextError> ensure_common_bubbles(
    resources::MatchResources& resources, preparation_reads::PreparationReads& reads,
    std::string_view landscape_path, std::optional<base::Bytes> landscape_bytes);

// The world-object resources of the packed options: nothing when the crate setting and the mine
// count are both 0; otherwise the world-object footprints, the crate, oil drum and mine sprites with
// their profiles, the cluster landscape, then the animal resources when crates are on and the fire
// resources when crates or initial hazards are on.
[[nodiscard]] std::expected<void, base::TextError> prepare_world_object_resources(
    resources::MatchResources& resources, const CapabilitySources& sources, PackedWorldObjectOptions packed);

}  // namespace zk::capabilities
