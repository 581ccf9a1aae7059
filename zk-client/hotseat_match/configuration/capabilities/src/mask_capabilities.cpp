// The mask set loaders, the girder bank preparation and the footprint and girder accessors.
#include "zk/capabilities/mask_capabilities.h"

#include <fmt/format.h>

#include <memory>
#include <utility>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_sprites.h"

namespace zk::capabilities {
namespace {

using base::TextError;
using masks::OwnedFootprint;

// A set of exactly N footprints; another count is a broken invariant.
template <std::size_t N>
std::array<OwnedFootprint, N> footprint_set(std::vector<OwnedFootprint> list) {
  // The count is checked before the loop because the loop reads list[i] for each i below N, so a
  // shorter list would be read past its end. In cut_mask_sets the count holds because each cut
  // pushes exactly one mask and each mask exactly one ring.
  ZK_CHECK(list.size() == N, "a mask or ring set holds its fixed number of footprints");
  std::array<OwnedFootprint, N> set{};
  for (std::size_t i = 0; i < N; ++i) set[i] = std::move(list[i]);
  return set;
}

// The two arrays are parallel: rings[i] was grown from masks[i], so a mask and its ring share one
// index.
template <std::size_t N>
struct MaskSets {
  std::array<OwnedFootprint, N> masks;
  std::array<OwnedFootprint, N> rings;
};

// Cuts the masks of `cuts` out of the archive's masks image in index order, then grows each into its
// ring; the first failure is the result.
template <std::size_t N>
std::expected<MaskSets<N>, TextError> cut_mask_sets(resources::MatchResources& resources,
                                                    preparation_reads::PreparationReads& reads,
                                                    std::string_view path,
                                                    const std::array<MaskCut, N>& cuts) {
  // The shared archive stays held in this local until the function returns, since the view and the
  // entry found in it are used until the last cut is made.
  const resources::SharedDirArchive archive = ZK_TRY(load_sprite_archive(resources, reads, path));
  const formats::DirArchive view = formats::view_owned_dir_archive(*archive);
  const formats::DirEntry* entry = formats::find_dir_entry(view, terrain_tools::kMasksImagePath);
  if (entry == nullptr) return std::unexpected(TextError(kMasksImageMissing));
  std::vector<OwnedFootprint> cut;
  cut.reserve(N);
  for (const MaskCut& c : cuts)
    cut.push_back(ZK_TRY(masks::extract_mask_footprint(entry->payload, c.rectangle, c.hotspot)));
  // Growing starts only when every cut has succeeded. Nothing is written to the mask fields of the
  // resources here, so a failure at any cut or ring leaves those fields as the caller had them.
  std::vector<OwnedFootprint> grown;
  grown.reserve(N);
  for (const OwnedFootprint& mask : cut) grown.push_back(ZK_TRY(masks::dilate_holder_footprint(mask)));
  return MaskSets<N>{footprint_set<N>(std::move(cut)), footprint_set<N>(std::move(grown))};
}

// One non-empty second plane is enough, either the landscape's own or that of its staged source.
// The staged pointer may be null and is tested before it is followed.
bool has_indexed_plane(const terrain_source::TerrainSource& landscape) noexcept {
  return !landscape.second_plane.empty() ||
         (landscape.staged != nullptr && !landscape.staged->second_plane.empty());
}

}  // namespace

// The result points into the resources, so it stays usable only while they live and the field
// behind it is not replaced. Selector 3 cannot fail, while 4, 5 and 6 depend on optional parts and
// give an error when the part is absent.
std::expected<const OwnedFootprint*, TextError> select_projectile_footprint(
    const resources::MatchResources& resources, std::uint32_t selector) {
  switch (selector) {
    case 3:
      return &resources.projectile_footprint;
    case 5:
      if (!resources.selector5_footprint) return std::unexpected(TextError(masks::kSelector5Unavailable));
      return &*resources.selector5_footprint;
    case 4:
    case 6:
      if (!resources.world_holders)
        return std::unexpected(TextError(masks::kWorldObjectFootprintUnavailable));
      // Selector 4 picks index 0 and selector 6 index 1 of the pair of world-object footprints.
      return &(*resources.world_holders)[selector == 4 ? 0 : 1];
    default:
      return std::unexpected(
          TextError(fmt::format("The projectile footprint selector {} is unsupported.", selector)));
  }
}

// The cast gives null both when no bank has been stored and when the stored object has another
// type, so callers need only one null test. The pointer is borrowed, and a later
// prepare_girder_bank replaces what it points to.
const terrain_tools::GirderBank* match_girder_bank(const resources::MatchResources& resources) {
  const auto* part = dynamic_cast<const GirderBankResource*>(resources.girder_bank.get());
  return part != nullptr ? &part->bank : nullptr;
}

std::expected<const terrain_tools::GirderCell*, TextError> girder_bank_entry(
    const resources::MatchResources& resources, std::uint32_t index) {
  // An index of 18 or more is a broken precondition and is caught even when there is no bank. A
  // missing bank, in contrast, comes back as an error value.
  ZK_CHECK(index < terrain_tools::kGirderCells, "girder cell index stays below 18");
  const terrain_tools::GirderBank* bank = match_girder_bank(resources);
  if (bank == nullptr) return std::unexpected(TextError(terrain_tools::kGirderBankUnavailable));
  return &bank->cells[index];
}

std::expected<resources::SharedDirArchive, TextError> load_sprite_archive(
    resources::MatchResources& resources, preparation_reads::PreparationReads& reads, std::string_view path) {
  auto file = preparation_reads::read_through_preparation_cache(reads, path);
  if (!file) return std::unexpected(TextError(assets::display_asset_error(file.error())));
  // A file of exactly the limit passes and one byte more is refused, before its bytes reach the
  // archive cache.
  if (file->bytes.size() > resources::kMaxMatchFileBytes) {
    return std::unexpected(TextError(resources::kMatchResourcesTooLarge));
  }
  return resources::load_cached_dir_archive(resources.archive_cache, path, file->bytes);
}

std::expected<void, TextError> load_fire_masks(resources::MatchResources& resources,
                                               preparation_reads::PreparationReads& reads,
                                               std::string_view path) {
  // Both halves must be present to skip the load. If only one is held, masks and rings are cut
  // again together, so that they stay a matching pair.
  if (resources.fire_masks && resources.fire_ring) return {};
  MaskSets<terrain_tools::kFireMaskCount> sets = ZK_TRY(cut_mask_sets(resources, reads, path, kFireMaskCuts));
  resources.fire_masks = std::move(sets.masks);
  resources.fire_ring = std::move(sets.rings);
  return {};
}

std::expected<void, TextError> load_melee_masks(resources::MatchResources& resources,
                                                preparation_reads::PreparationReads& reads,
                                                std::string_view path) {
  // Unlike load_fire_masks, this cuts the masks again on each call, so the test for sets already
  // held is up to the caller, as load_capability_resources does it.
  MaskSets<terrain_tools::kMeleeMaskCount> sets =
      ZK_TRY(cut_mask_sets(resources, reads, path, kMeleeMaskCuts));
  resources.melee_masks = std::move(sets.masks);
  resources.melee_ring = std::move(sets.rings);
  return {};
}

std::expected<void, TextError> prepare_girder_bank(resources::MatchResources& resources,
                                                   preparation_reads::PreparationReads& reads,
                                                   std::string_view path) {
  const resources::SharedDirArchive archive = ZK_TRY(load_sprite_archive(resources, reads, path));
  // This pointer borrows from the palette now held by the resources, so its registry must be
  // handed to the build before the new palette takes its place below. It is null when no palette
  // has been prepared, and the build then gets a null registry.
  const auto* palette = dynamic_cast<const PreparedTerrainPalette*>(resources.prepared_terrain_palette.get());
  terrain_tools::GirderBankBuild build = ZK_TRY(terrain_tools::build_girder_bank(
      terrain_tools::GirderBankInputs{archive.get(), palette != nullptr ? &palette->registry : nullptr,
                                      has_indexed_plane(resources.landscape)}));
  // Everything below only moves finished values in.
  resources.prepared_terrain_palette =
      std::make_shared<const PreparedTerrainPalette>(std::move(build.palette));
  // The landscape takes the colours of the same build as the bank, so the two must be replaced
  // together.
  resources.landscape.palette = build.rgb_palette;
  resources.tool_masks = std::move(build.footprints.masks);
  resources.tool_rings = std::move(build.footprints.rings);
  resources.girder_bank = std::make_shared<const GirderBankResource>(std::move(build.bank));
  return {};
}

// The sources only borrow: each pointer leads into the resources, and a set that has not been
// loaded stays null. Masks and rings are tested separately, so a user of the sources must check
// each pointer.
terrain_tools::TerrainStampSources terrain_stamp_sources(const resources::MatchResources& resources) {
  terrain_tools::TerrainStampSources sources;
  sources.girders = match_girder_bank(resources);
  if (resources.tool_masks) sources.tool_masks = &*resources.tool_masks;
  if (resources.tool_rings) sources.tool_rings = &*resources.tool_rings;
  if (resources.melee_masks) sources.melee_masks = &*resources.melee_masks;
  if (resources.melee_ring) sources.melee_rings = &*resources.melee_ring;
  if (resources.fire_masks) sources.fire_masks = &*resources.fire_masks;
  if (resources.fire_ring) sources.fire_rings = &*resources.fire_ring;
  return sources;
}

}  // namespace zk::capabilities
