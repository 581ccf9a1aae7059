// Terrain stamps: the records of the terrain change log that cut a mask out of the landscape (melee
// weapons, digging, fire) or add a girder to it, and how each record changes the terrain planes when
// the changed terrain is rebuilt. Stamps are never applied when they are queued; the engine replays
// the log in order through the match's girder bank (engine::GirderStamper). The bank also answers the
// engine's girder overlap question (engine::GirderBank) and queues a girder's two stamps.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/terrain_changes.h"

namespace zk::masks {
struct OwnedFootprint;
}  // namespace zk::masks

namespace zk::engine {
struct GirderPlacement;
}  // namespace zk::engine

namespace zk::terrain_tools {

struct GirderBank;
struct GirderCell;

// The stamp kinds, in the low byte of a stamp word.
enum class TerrainStampKind : std::uint8_t { Melee = 0, Digging = 1, Fire = 2, Girder = 3 };

inline constexpr std::size_t kMeleeMaskCount = 3;
inline constexpr std::size_t kFireMaskCount = 4;
using MeleeFootprintSet = std::array<masks::OwnedFootprint, kMeleeMaskCount>;
using FireFootprintSet = std::array<masks::OwnedFootprint, kFireMaskCount>;
inline constexpr std::size_t kToolStampFootprints = 7;
using ToolFootprintSet = std::array<masks::OwnedFootprint, kToolStampFootprints>;

inline constexpr std::string_view kMeleeMasksUnavailable =
    "The selected melee terrain masks are unavailable.";
inline constexpr std::string_view kMeleeRingUnavailable = "The selected melee terrain ring is unavailable.";
inline constexpr std::string_view kDiggingFootprintUnavailable =
    "The selected digging footprint is unavailable.";
inline constexpr std::string_view kFireMaskUnavailable = "The selected fire terrain mask is unavailable.";
inline constexpr std::string_view kStampPlanesUnavailable =
    "The selected terrain stamp requires retained indexed/material/theme planes.";
inline constexpr std::string_view kStampPlanesIncompatible =
    "The selected terrain stamp planes have incompatible extents.";
inline constexpr std::string_view kGirderBankUnavailable = "The Girder resource bank is unavailable.";
inline constexpr std::string_view kGirderImageUnavailable = "The selected Girder image is unavailable.";
inline constexpr std::string_view kGirderPaletteUnbound =
    "The Girder image palette is not bound to this match.";
inline constexpr std::string_view kGirderIndicesIncompatible =
    "Girder source indices have incompatible dimensions.";
inline constexpr std::string_view kGirderNeedsIndexedDestination =
    "Girder requires the indexed terrain destination.";
inline constexpr std::string_view kGirderDestinationIncompatible =
    "Girder destination indices have incompatible dimensions.";
inline constexpr std::string_view kGirderPlacementMismatch =
    "Girder placement dimensions do not match the selected source image.";

// One decoded stamp record: the kind, the second byte (the footprint index of a cutting stamp; bit 0
// selects a girder's colour pass), the girder cell (the upper 32 bits of the word) and the position
// in whole pixels.
struct TerrainStampRecord {
  std::uint8_t kind = 0;
  std::uint8_t selector = 0;
  std::uint32_t cell = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TerrainStampRecord&, const TerrainStampRecord&) = default;
};

// The words of a change-log record and back: kind in bits 0 to 7 and the selector in bits 8 to 15 of
// the stamp word, the cell in its upper 32 bits; x in the low and y in the high half of the
// placement word.
[[nodiscard]] TerrainStampRecord decode_terrain_stamp(std::uint64_t stamp_word,
                                                      std::uint64_t placement_word) noexcept;
[[nodiscard]] std::uint64_t terrain_stamp_word(TerrainStampKind kind, std::uint8_t selector,
                                               std::uint32_t cell) noexcept;
[[nodiscard]] std::uint64_t terrain_stamp_position(std::int32_t x, std::int32_t y) noexcept;

// What the stamps are cut with: the girder bank and the match's footprint sets. Each pointer is
// null while the match has no such set; the pointees belong to the match resources.
struct TerrainStampSources {
  const GirderBank* girders = nullptr;
  const ToolFootprintSet* tool_masks = nullptr;
  const ToolFootprintSet* tool_rings = nullptr;
  const MeleeFootprintSet* melee_masks = nullptr;
  const MeleeFootprintSet* melee_rings = nullptr;
  const FireFootprintSet* fire_masks = nullptr;
  const FireFootprintSet* fire_rings = nullptr;
};

// Applies one stamp record to a terrain being rebuilt: the checkpoint's plane is the solid plane,
// its staged copy holds the material plane (its plane), the indexed plane (its second plane), the
// theme's 256 x 256 texture (its resources' soil) and the edge colour (its flag). Every check runs
// before a pixel changes, so a refused record leaves the planes as they were.
[[nodiscard]] std::expected<void, base::TextError> replay_terrain_stamps(
    terrain_source::TerrainCheckpoint& terrain, const terrain_source::TerrainSource& source,
    const TerrainStampSources& sources, const TerrainStampRecord& record);

// Whether a non-zero pixel of the cell, top-left at (x, y) in whole pixels, lands inside the plane's
// clip on a set bit.
[[nodiscard]] std::expected<bool, base::TextError> girder_overlaps_terrain(const GirderCell& cell,
                                                                           const sim::BitPlane& plane,
                                                                           std::int32_t x, std::int32_t y);

// Appends one girder stamp for the placement (its variant is the cell) to the change log: the solid
// pass, or the colour pass when `colour_pass` is set. The log holds at most 127,816 records; a full
// log refuses and is left as it was.
[[nodiscard]] std::expected<void, base::TextError> queue_girder_stamp(
    const GirderBank* bank, engine::TerrainChangeLog& changes, bool colour_pass,
    const engine::GirderPlacement& placement);

// The girder bank as the engine sees it: the overlap question of the girder checks and the replay
// of every stamp record of the change log. It borrows the match resources' parts.
class MatchGirderBank final : public engine::GirderBank, public engine::GirderStamper {
 public:
  explicit MatchGirderBank(const TerrainStampSources& sources) noexcept : sources_(sources) {}

  // `position` is the girder's top-left corner in 16.16.
  [[nodiscard]] std::expected<bool, base::TextError> girder_overlaps_plane(
      std::uint32_t image, const sim::BitPlane& plane, sim::FixedPair position) const override;
  [[nodiscard]] std::expected<void, base::TextError> stamp_girder_pixels(
      terrain_source::TerrainCheckpoint& terrain, const terrain_source::TerrainSource& source,
      std::uint64_t stamp_word, std::uint64_t placement_word) const override;

  [[nodiscard]] const TerrainStampSources& sources() const noexcept { return sources_; }

 private:
  TerrainStampSources sources_;
};

}  // namespace zk::terrain_tools
