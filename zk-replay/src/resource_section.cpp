// The configuration and resources records of the replay header.
#include "zk/replay/configuration_projection.h"

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "field_out.h"
#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/resource_fields.h"
#include "zk/replay/config_section.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::replay {
namespace {

using detail::FieldOut;
using detail::on;

// "<word>[<index>]" in named mode; compact mode never reads a name, so none is formatted.
std::string resource_name(const FieldOut& out, std::string_view word, std::size_t index) {
  return out.named() ? fmt::format("{}[{}]", word, index) : std::string();
}

// The row data is checked against row_extent before any field is written, so a mask with
// mismatched rows fails ahead of the output. Width, height, stride and clip go in ahead of the
// rows, and the byte count comes directly before them, which fixes where the rows end and the next
// field starts.
void resource_bitmap(FieldOut& out, std::string_view name, const engine::ResourceMask& mask) {
  ZK_CHECK(mask.rows.size() == mask.row_extent, "a resource mask's rows span its footprint");
  out.u32(on(name, "width"), mask.width);
  out.u32(on(name, "height"), mask.height);
  out.u64(on(name, "stride"), mask.stride);
  out.i32(on(name, "clip.left"), mask.clip_left);
  out.i32(on(name, "clip.top"), mask.clip_top);
  out.i32(on(name, "clip.right"), mask.clip_right);
  out.i32(on(name, "clip.bottom"), mask.clip_bottom);
  out.u64(on(name, "row_bytes"), mask.rows.size());
  out.raw(on(name, "rows"), mask.rows);
}

// Offsets are kept apart from the bitmap because they do not always follow it:
// project_bitmap_fields writes none at all, and the tumbet and projectile records place both
// bitmaps before either pair of offsets.
void resource_offsets(FieldOut& out, std::string_view name, const engine::ResourceMask& mask) {
  out.i32(on(name, "offset_x"), mask.offset_x);
  out.i32(on(name, "offset_y"), mask.offset_y);
}

void resource_mask(FieldOut& out, std::string_view name, const engine::ResourceMask& mask) {
  resource_bitmap(out, name, mask);
  resource_offsets(out, name, mask);
}

// A set of masks under "<word>[<index>]", each with its offsets.
template <std::size_t N>
void resource_mask_set(FieldOut& out, std::string_view word,
                       const std::array<engine::ResourceMask, N>& masks) {
  for (std::size_t i = 0; i < N; ++i) resource_mask(out, resource_name(out, word, i), masks[i]);
}

// An optional set of masks after its presence byte "<presence>".
template <std::size_t N>
void optional_resource_masks(FieldOut& out, std::string_view presence, std::string_view word,
                             const std::optional<std::array<engine::ResourceMask, N>>& masks) {
  // The flag keeps an absent set distinct from a present one. No count follows it, because N is
  // fixed by the array type.
  out.flag(presence, masks.has_value());
  if (masks) resource_mask_set(out, word, *masks);
}

void cluster_terrain_fields(FieldOut& out, const std::optional<engine::ClusterTerrainFields>& cluster) {
  out.flag("cluster_terrain.present", cluster.has_value());
  if (!cluster) return;
  out.raw("cluster_terrain.theme", cluster->theme);
  // A null soil pointer turns into an empty span, so it is not dereferenced and the field keeps
  // its place between theme and grass.
  out.raw("cluster_terrain.soil", cluster->soil != nullptr ? std::span<const std::uint8_t>(*cluster->soil)
                                                           : std::span<const std::uint8_t>());
  out.u32("cluster_terrain.grass", cluster->grass);
  const std::span<const std::uint8_t> colors(cluster->colors);
  // The palette is cut into three-byte entries, entry i starting at byte 3 * i: entry 0 covers
  // bytes 0 to 2 and entry 2 covers bytes 6 to 8.
  for (std::size_t i = 0; i < engine::kClusterPaletteBytes / 3; ++i) {
    out.raw([&] { return fmt::format("cluster_terrain.colors[{}]", i); }, colors.subspan(3 * i, 3));
  }
}

void tool_mask_fields(FieldOut& out, const std::optional<engine::MatchResourceFields::ToolMasks>& tools) {
  out.flag("tool_masks.present", tools.has_value());
  if (!tools) return;
  // Masks and rings alternate by index (mask 0, ring 0, mask 1, ring 1). Writing all masks first
  // would reorder the record's bytes.
  for (std::size_t i = 0; i < engine::kToolResourceMasks; ++i) {
    resource_mask(out, resource_name(out, "tool_mask", i), tools->masks[i]);
    resource_mask(out, resource_name(out, "tool_ring", i), tools->rings[i]);
  }
}

// Each girder's source follows its length: without it, bytes moved from the end of one source to
// the start of the next would leave the record, and so the digest, unchanged.
void girder_source_fields(
    FieldOut& out,
    const std::optional<std::array<std::vector<std::uint8_t>, engine::kGirderResourceSources>>& sources) {
  out.flag("girder_bank.present", sources.has_value());
  if (!sources) return;
  for (std::size_t i = 0; i < sources->size(); ++i) {
    const std::vector<std::uint8_t>& source = (*sources)[i];
    // For example, sources {1, 2} and {3} hold the same bytes in a row as {1} and {2, 3}; the
    // lengths 2, 1 against 1, 2 tell them apart.
    out.u64([&] { return fmt::format("girder_bank[{}].source.length", i); }, source.size());
    out.raw([&] { return fmt::format("girder_bank[{}].source", i); }, source);
  }
}

}  // namespace

// Goes through the same helper as the resource record, so a bitmap projected alone has the same
// fields in the same order, without offsets.
void project_bitmap_fields(SnapshotWriter& writer, std::string_view name, const engine::ResourceMask& mask) {
  FieldOut out(writer);
  resource_bitmap(out, name, mask);
}

void project_configuration_buffer(SnapshotWriter& writer, const engine::MatchEngine& engine) {
  project_configuration_buffer(writer, engine, engine.seed_provenance);
}

// Taking the provenance as an argument lets a caller project the engine under another provenance
// without changing the engine; the shorter overload passes the engine's own value.
void project_configuration_buffer(SnapshotWriter& writer, const engine::MatchEngine& engine,
                                  std::uint8_t seed_provenance) {
  project_config_section(writer, engine.configuration);
  FieldOut out(writer);
  // Stored one higher in a 32-bit word: provenance 0 is written as 1 and 255 as 256, so this word
  // is never zero.
  out.u32("seed.provenance", std::uint32_t{seed_provenance} + 1);
  const configuration::EngineConfigurationWords& c = engine.world_configuration;
  out.u32s([](std::size_t i) { return fmt::format("world.configuration[{}]", i); },
           weapons::weapon_scheme_words(c.lead, c.descriptor, c.initial_inventory));
}

// The order of the calls is the layout of the record, so moving one changes the bytes even when
// the resources are equal. The error return comes from a sprite whose timing holds an error; by
// then the earlier fields have been handed to the writer, so its contents are incomplete and must
// not be used.
std::expected<void, std::string> project_resource_buffer(SnapshotWriter& writer,
                                                         const engine::MatchResourceFields& resources) {
  FieldOut out(writer);
  out.raw("landscape.source", resources.landscape_source);
  out.raw("sprites.source", resources.sprites_source);
  out.u32("decoder", resources.decoder);
  cluster_terrain_fields(out, resources.cluster_terrain);
  optional_resource_masks(out, "melee_masks.present", "melee_mask", resources.melee_masks);
  optional_resource_masks(out, "fire_masks.present", "fire_mask", resources.fire_masks);
  tool_mask_fields(out, resources.tool_masks);
  girder_source_fields(out, resources.girder_sources);
  // The two ring sets come after the tool masks and girder sources, not beside the masks they
  // resemble; their position is part of the record.
  optional_resource_masks(out, "melee_ring.present", "melee_ring", resources.melee_ring);
  optional_resource_masks(out, "fire_ring.present", "fire_ring", resources.fire_ring);
  out.flag("world_holders.present", resources.world_holders.has_value());
  if (resources.world_holders) {
    // The 4 and 6 belong to the field names, not to the array, whose entries are 0 and 1.
    resource_mask(out, "world_holder[4]", (*resources.world_holders)[0]);
    resource_mask(out, "world_holder[6]", (*resources.world_holders)[1]);
  }
  // resource_mask would not do here: it would put the tumbet offsets ahead of the projectile
  // bitmap.
  resource_bitmap(out, "tumbet", resources.tumbet);
  resource_bitmap(out, "projectile", resources.projectile);
  resource_offsets(out, "tumbet", resources.tumbet);
  resource_offsets(out, "projectile", resources.projectile);
  for (const engine::SpriteResourceFields& sprite : resources.sprites) {
    // Tested before any field of this sprite is written, since the timing reads below need a value
    // to be present.
    if (!sprite.timing) return std::unexpected(sprite.timing.error());
    out.u32("sprite.resource", sprite.resource);
    out.raw("sprite.bytes", sprite.bytes_digest);
    out.u32("sprite.rate", sprite.timing->rate);
    out.u32("sprite.loop", sprite.timing->loop);
    out.u32("sprite.divisor", sprite.timing->divisor);
  }
  return {};
}

// An engine without resource fields gets a reference to one shared default object that lives until
// the program ends. Otherwise the reference points at the engine's own fields and is valid only as
// long as they are.
const engine::MatchResourceFields& match_resource_fields(const engine::MatchEngine& engine) {
  static const engine::MatchResourceFields kNoResources{};
  return engine.resource_fields != nullptr ? *engine.resource_fields : kNoResources;
}

}  // namespace zk::replay
