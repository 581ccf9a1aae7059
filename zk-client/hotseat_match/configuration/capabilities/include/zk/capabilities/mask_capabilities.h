// The optional footprint sets of the match resources that only some matches need, and the accessors
// through which the engine reads them during the match. The melee masks and rings (what melee
// attacks cut into the terrain), the fire masks and rings (what fire burns into it), the terrain-tool
// footprints and the girder bank are loaded while the initial world is prepared; the projectile
// footprint selectors and the girder cells are read wherever the match is advanced or drawn.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string_view>
#include <utility>

#include "zk/base/text_error.h"
#include "zk/formats/palette_registry.h"
#include "zk/masks/footprints.h"
#include "zk/resources/archive_cache.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain_tools/girder_bank.h"
#include "zk/terrain_tools/terrain_stamps.h"

namespace zk::preparation_reads {
class PreparationReads;
}  // namespace zk::preparation_reads

namespace zk::capabilities {

// The girder bank as the match resources hold it (their `girder_bank` part).
struct GirderBankResource final : resources::ResourcePart {
  explicit GirderBankResource(terrain_tools::GirderBank girders) : bank(std::move(girders)) {}
  terrain_tools::GirderBank bank;
};

// The prepared terrain palette as the match resources hold it (their `prepared_terrain_palette`
// part): the registry of the terrain's colours, which the girder bank build extends with the
// girders' colours.
struct PreparedTerrainPalette final : resources::ResourcePart {
  explicit PreparedTerrainPalette(formats::PaletteRegistry colours) : registry(std::move(colours)) {}
  formats::PaletteRegistry registry;
};

// A rectangle of the masks image (right and bottom excluded) and its hotspot.
struct MaskCut {
  masks::MaskRectangle rectangle{};
  masks::MaskHotspot hotspot{};
};

inline constexpr std::array<MaskCut, terrain_tools::kMeleeMaskCount> kMeleeMaskCuts{{
    {{200, 3, 219, 26}, {209, 17}},
    {{136, 8, 155, 27}, {145, 19}},
    {{165, 6, 188, 29}, {176, 17}},
}};
inline constexpr std::array<MaskCut, terrain_tools::kFireMaskCount> kFireMaskCuts{{
    {{224, 0, 230, 6}, {227, 3}},
    {{224, 8, 229, 13}, {226, 10}},
    {{224, 16, 228, 20}, {226, 18}},
    {{224, 24, 227, 27}, {225, 25}},
}};

inline constexpr std::string_view kMasksImageMissing = "The sprite archive is missing Masks.IMG.";

// The footprint of a projectile footprint selector, borrowed: 3 the projectile footprint, 5 the
// selector-5 footprint, 4 and 6 the first and second world-object footprint. Constant time; only a
// refusal allocates (its text).
[[nodiscard]] std::expected<const masks::OwnedFootprint*, base::TextError> select_projectile_footprint(
    const resources::MatchResources& resources, std::uint32_t selector);

// Girder cell 0 to 17, borrowed; callers check the bound first (a larger index is a broken
// invariant). Without a girder bank: "The Girder resource bank is unavailable."
[[nodiscard]] std::expected<const terrain_tools::GirderCell*, base::TextError> girder_bank_entry(
    const resources::MatchResources& resources, std::uint32_t index);

// The girder bank of the resources, or null while the match has none.
[[nodiscard]] const terrain_tools::GirderBank* match_girder_bank(const resources::MatchResources& resources);

// The sprite archive, read through the preparation reads (at most 16 MiB) and parsed through the
// resources' archive cache.
[[nodiscard]] std::expected<resources::SharedDirArchive, base::TextError> load_sprite_archive(
    resources::MatchResources& resources, preparation_reads::PreparationReads& reads, std::string_view path);

// The fire masks and rings; a match that holds both already reads nothing.
[[nodiscard]] std::expected<void, base::TextError> load_fire_masks(resources::MatchResources& resources,
                                                                   preparation_reads::PreparationReads& reads,
                                                                   std::string_view path);

// The melee masks and rings, read and cut again on every call.
[[nodiscard]] std::expected<void, base::TextError> load_melee_masks(
    resources::MatchResources& resources, preparation_reads::PreparationReads& reads, std::string_view path);

// The terrain-tool footprints and the girder bank of the sprite archive, built against the prepared
// terrain palette: on success the resources hold the tool masks and rings, the bank, the palette
// extended by the girders' colours (also written into the landscape's 768-byte palette). A refusal
// leaves the resources as they were, but for the archive cache (parsing the archive may fill it).
[[nodiscard]] std::expected<void, base::TextError> prepare_girder_bank(
    resources::MatchResources& resources, preparation_reads::PreparationReads& reads, std::string_view path);

// What the terrain stamps of the match are cut with, borrowed from the resources.
[[nodiscard]] terrain_tools::TerrainStampSources terrain_stamp_sources(
    const resources::MatchResources& resources);

}  // namespace zk::capabilities
