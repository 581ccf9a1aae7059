// The resource fields of a prepared match.
#include "zk/preparation/resource_fields.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/masks/footprints.h"
#include "zk/resources/match_resources.h"
#include "zk/terrain_tools/girder_bank.h"

namespace zk::preparation {
namespace {

// Flattens match resources into the engine's plain field record: source digests, cluster terrain,
// masks, girder sources and per-sprite digests with timing. match_resource_fields drives the
// conversion and the helpers above it each turn one kind of item; optional groups that are absent
// stay absent instead of becoming zeroed masks. The assertion ties the array sizes of both sides,
// which the girder loop relies on for its indexes.
static_assert(terrain_tools::kGirderCells == engine::kGirderResourceSources &&
                  terrain_tools::kToolFootprintCount == engine::kToolResourceMasks,
              "the resource fields hold every girder source and every terrain-tool mask");

engine::ResourceMask resource_mask(const masks::OwnedFootprint& footprint) {
  // row_extent is later taken from valid_length while the rows are copied as they are, so the two
  // must agree: a valid length of 96 needs exactly 96 entries.
  ZK_CHECK(footprint.rows.size() == footprint.valid_length, "a match footprint's rows span its footprint");
  engine::ResourceMask mask;
  mask.width = footprint.width();
  mask.height = footprint.height();
  mask.stride = footprint.stride;
  mask.clip_left = footprint.clip_x0;
  mask.clip_top = footprint.clip_y0;
  mask.clip_right = footprint.clip_x1;
  mask.clip_bottom = footprint.clip_y1;
  mask.row_extent = footprint.valid_length;
  mask.rows = footprint.rows;
  mask.offset_x = footprint.offset_x;
  mask.offset_y = footprint.offset_y;
  return mask;
}

// N is deduced from the footprints, so the output has the same count and order. An empty optional
// stays empty, which keeps "not loaded" apart from masks that are all zero.
template <std::size_t N>
std::optional<std::array<engine::ResourceMask, N>> resource_masks(
    const std::optional<std::array<masks::OwnedFootprint, N>>& footprints) {
  if (!footprints) return std::nullopt;
  std::array<engine::ResourceMask, N> out{};
  std::transform(footprints->begin(), footprints->end(), out.begin(),
                 [](const masks::OwnedFootprint& f) { return resource_mask(f); });
  return out;
}

engine::SpriteResourceFields sprite_fields(const resources::MatchResources& resources,
                                           const resources::MatchSpriteEntry& sprite) {
  engine::SpriteResourceFields fields;
  fields.resource = sprite.resource;
  // The record carries a digest in place of the sprite's bytes, so a changed sprite still shows
  // without its data being copied.
  fields.bytes_digest = base::sha256(sprite.bytes);
  auto animation = resources::lookup_match_sprite(resources, sprite.resource, 0);
  if (animation) {
    fields.timing = engine::SpriteTiming{animation->rate, animation->loop, animation->divisor};
  } else {
    // A failed lookup does not end the conversion; its message takes the place of the timing for
    // this sprite alone.
    fields.timing = std::unexpected(animation.error().message());
  }
  return fields;
}

}  // namespace

engine::MatchResourceFields match_resource_fields(const resources::MatchResources& resources) {
  engine::MatchResourceFields fields;
  fields.landscape_source = resources.source.landscape_digest;
  fields.sprites_source = resources.source.sprites_digest;
  fields.decoder = resources.source.decoder;
  if (resources.cluster_landscape) {
    const resources::ClusterLandscape& c = *resources.cluster_landscape;
    fields.cluster_terrain = engine::ClusterTerrainFields{c.theme_digest, c.soil, c.grass, c.palette};
  }
  fields.melee_masks = resource_masks(resources.melee_masks);
  fields.fire_masks = resource_masks(resources.fire_masks);
  // The girder bank build gives the tool masks and their rings together.
  if (resources.tool_masks && resources.tool_rings) {
    fields.tool_masks = engine::MatchResourceFields::ToolMasks{*resource_masks(resources.tool_masks),
                                                               *resource_masks(resources.tool_rings)};
  }
  if (const terrain_tools::GirderBank* bank = capabilities::match_girder_bank(resources); bank != nullptr) {
    auto& sources = fields.girder_sources.emplace();
    // The bound is the output array's size, which the assertion at the top equates with
    // kGirderCells.
    for (std::size_t i = 0; i < sources.size(); ++i) sources[i] = bank->cells[i].source;
  }
  fields.melee_ring = resource_masks(resources.melee_ring);
  fields.fire_ring = resource_masks(resources.fire_ring);
  fields.world_holders = resource_masks(resources.world_holders);
  // These two footprints are not optional, so they must pass the row check for every match.
  fields.tumbet = resource_mask(resources.tumbet_footprint);
  fields.projectile = resource_mask(resources.projectile_footprint);
  fields.sprites.reserve(resources.sprites.size());
  // One record per entry in the resources' order; nothing is sorted or merged.
  for (const resources::MatchSpriteEntry& sprite : resources.sprites) {
    fields.sprites.push_back(sprite_fields(resources, sprite));
  }
  return fields;
}

}  // namespace zk::preparation
