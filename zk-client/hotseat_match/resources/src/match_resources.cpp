// The match resource record: the sprite lookup, the profile of a held sprite, the field-by-field
// clone and the loader of a fresh record.
#include "zk/resources/match_resources.h"

#include "resource_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/ascii.h"
#include "zk/base/checked.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/sim/errors.h"
#include "zk/sim/movement_resources.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain/terrain_archive_path.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::resources {
namespace {

using formats::SprProfile;

// A whole game-data file read through the reader, bounded to 16 MiB.
std::expected<std::vector<std::uint8_t>, base::TextError> read_bounded(
    preparation_reads::AssetFileReader& reader, std::string_view path) {
  // The size is tested after the reader has returned the whole file, so the bound limits what is
  // passed on, not what the reader loads. A file of exactly the limit is accepted.
  auto file = reader.read_file(path);
  if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
  if (file->bytes.size() > kMaxMatchFileBytes)
    return std::unexpected(base::TextError(kMatchResourcesTooLarge));
  return std::move(file->bytes);
}

// Each pair holds the same path twice, the level path in the first pair and the water path in the
// second.
ThemeArchiveSelection selection_of(const terrain::LevelAndWaterPaths& paths) {
  return ThemeArchiveSelection{{paths.level, paths.level}, {paths.water, paths.water}};
}

// The placement keys of the landscape's two record arrays, first array first: (low 16 bits of the
// first word) × 65,536 + the second word, each key once, at most 64.
std::vector<std::uint32_t> collect_placement_keys(const formats::LndLandscape& landscape) {
  std::vector<std::uint32_t> keys;
  for (const base::Bytes records : {landscape.records_a, landscape.records_b}) {
    // The condition asks for a whole record, so trailing bytes shorter than one record are ignored
    // and an empty array adds no keys.
    for (std::size_t at = 0; at + formats::kLndRecordBytes <= records.size();
         at += formats::kLndRecordBytes) {
      // Builds the word from its lowest byte up, which makes the result independent of the
      // machine's byte order and of the alignment of the record.
      const auto word = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(records[at + offset]) |
               (static_cast<std::uint32_t>(records[at + offset + 1]) << 8) |
               (static_cast<std::uint32_t>(records[at + offset + 2]) << 16) |
               (static_cast<std::uint32_t>(records[at + offset + 3]) << 24);
      };
      // With a first word of 0x00050003 and a second of 0x10, the mask keeps 0x0003, the shift
      // gives 0x30000 and the key is 0x30010. The second word is added unmasked, so a value of
      // 0x10000 or more carries into the upper half, and the sum wraps at 32 bits.
      const std::uint32_t key = ((word(0) & 0xFFFFu) << 16) + word(4);
      if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
      // Tested after the duplicate check, so repeats never count towards the limit. Returning here
      // ends the scan of both arrays, which means the first array's keys take precedence.
      if (keys.size() >= kMaxPlacementKeys) return keys;
      keys.push_back(key);
    }
  }
  return keys;
}

// Returns by value from a const reference, so the caller gets its own array, and an unset optional
// stays unset.
template <std::size_t N>
std::optional<std::array<masks::OwnedFootprint, N>> copy_set(
    const std::optional<std::array<masks::OwnedFootprint, N>>& set) {
  return set;
}

}  // namespace

std::string sprite_archive_missing(std::string_view path) {
  return fmt::format("The sprite archive is missing {}.", path);
}

// A linear search in which the first entry with the id wins. The pointer leads into the sprites
// vector of the record, so it must not be used after that vector has changed or the record is
// gone.
const MatchSpriteEntry* find_match_sprite(const MatchResources& resources, std::uint32_t id) noexcept {
  for (const MatchSpriteEntry& entry : resources.sprites) {
    if (entry.resource == id) return &entry;
  }
  return nullptr;
}

bool holds_match_sprite(const MatchResources& resources, std::uint32_t id) noexcept {
  return find_match_sprite(resources, id) != nullptr;
}

// Sources are tried in a fixed order: the stored bubble profile, the bytes of a held sprite, the
// bytes of a companion, then the default for the id. The result therefore exists even for an id
// that the record does not hold.
SprProfile match_sprite_profile(const MatchResources& resources, std::uint32_t id) {
  // The lower bound is tested first so that the subtraction below cannot wrap. With three stored
  // profiles, the ids from the first bubble sprite to two above it are in range.
  if (id >= kFirstBubbleSprite && id < kFirstBubbleSprite + resources.bubble_profiles.size()) {
    const std::uint8_t known = resources.bubble_profiles[id - kFirstBubbleSprite];
    if (known != kBubbleProfileUnknown) {
      // A stored number that maps to no profile falls through to the sprite bytes, just as an
      // unknown one does.
      if (const auto profile = formats::spr_profile_from_number(known)) return *profile;
    }
  }
  if (const MatchSpriteEntry* entry = find_match_sprite(resources, id))
    return sprite_profile_for(id, entry->bytes);
  for (const MatchSpriteEntry& entry : resources.companions) {
    if (entry.resource == id) return sprite_profile_for(id, entry.bytes);
  }
  return default_sprite_profile(id);
}

// Searches the main sprites only, so an id held just as a companion is reported as unavailable.
// The phase is passed through unchecked, while rate, loop and divisor are derived from the
// sprite's bytes under its profile.
std::expected<SpriteAnimation, base::TextError> lookup_match_sprite(const MatchResources& resources,
                                                                    std::uint32_t id, std::uint32_t phase) {
  const MatchSpriteEntry* entry = find_match_sprite(resources, id);
  if (entry == nullptr) return std::unexpected(text(fmt::format("Match sprite {:#x} is unavailable.", id)));
  const SprProfile profile = match_sprite_profile(resources, id);
  const auto facts = sprite_metadata_facts(entry->bytes, profile);
  if (!facts) return std::unexpected(facts.error());
  return SpriteAnimation{phase, id, facts->rate, facts->loop, facts->divisor};
}

// A new field of the record must be added here too, or clones will silently keep its default
// value. The landscape goes through its own clone function instead of an assignment.
MatchResources clone_match_resources(const MatchResources& resources) {
  MatchResources copy;
  copy.landscape = terrain_source::clone_terrain_source(resources.landscape);
  copy.landscape_colours = resources.landscape_colours;
  copy.placement_keys = resources.placement_keys;
  copy.tumbet_footprint = resources.tumbet_footprint;
  copy.projectile_footprint = resources.projectile_footprint;
  copy.sprites = resources.sprites;
  copy.companions = resources.companions;
  copy.source = resources.source;
  copy.theme_selection = resources.theme_selection;
  copy.captions = resources.captions;
  copy.text_slot = resources.text_slot;
  copy.selector5_footprint = resources.selector5_footprint;
  copy.world_holders = resources.world_holders;
  copy.cluster_landscape = resources.cluster_landscape;
  // The six mask and ring sets may be unset, and that state is carried over.
  copy.melee_masks = copy_set(resources.melee_masks);
  copy.melee_ring = copy_set(resources.melee_ring);
  copy.fire_masks = copy_set(resources.fire_masks);
  copy.fire_ring = copy_set(resources.fire_ring);
  copy.tool_masks = copy_set(resources.tool_masks);
  copy.tool_rings = copy_set(resources.tool_rings);
  copy.girder_bank = resources.girder_bank;
  copy.team_fonts = resources.team_fonts;
  copy.cluster_terrain = resources.cluster_terrain;
  copy.theme_archive_state = resources.theme_archive_state;
  copy.drowning_animation = resources.drowning_animation;
  copy.movement_metadata = resources.movement_metadata;
  copy.prepared_terrain_palette = resources.prepared_terrain_palette;
  copy.walking_scene = resources.walking_scene;
  copy.hud = resources.hud;
  copy.scene = resources.scene;
  // Cached archives are held by shared pointers, so the clone keeps the parsed results without
  // parsing or duplicating them.
  copy.archive_cache = resources.archive_cache;
  copy.bubble_profiles = resources.bubble_profiles;
  copy.theme_objects_requested = resources.theme_objects_requested;
  return copy;
}

// An error returned from any step discards the partly filled record. Failures to find the theme
// paths or to load the scene are different: they are stored in the record and loading goes on, so
// a caller has to inspect those fields even after success.
std::expected<MatchResources, base::TextError> load_match_resources(
    preparation_reads::AssetFileReader& reader, const MatchResourceRequest& request,
    std::optional<base::Bytes> landscape_bytes, bool theme_objects, MatchResourceParts& parts) {
  // Steps 1 to 3: both files, each bounded to 16 MiB.
  std::vector<std::uint8_t> landscape_file;
  // Bytes given by the caller replace the file read completely, under the same size limit. They
  // are copied because the later digest must cover exactly what was decoded.
  if (landscape_bytes) {
    if (landscape_bytes->size() > kMaxMatchFileBytes)
      return std::unexpected(base::TextError(kMatchResourcesTooLarge));
    landscape_file.assign(landscape_bytes->begin(), landscape_bytes->end());
  } else {
    landscape_file = ZK_TRY(read_bounded(reader, request.landscape));
  }
  const std::vector<std::uint8_t> archive_file = ZK_TRY(read_bounded(reader, request.sprite_archive));

  // Step 4: the landscape.
  // The decoding and parsing errors do not say which file they are about, so the path leads them.
  auto decoded = terrain::load_lnd_terrain(landscape_file);
  if (!decoded) {
    // Supplied bytes did not come from the requested path, so the error names them with a plain
    // word.
    const std::string_view named =
        landscape_bytes ? std::string_view("landscape") : std::string_view(request.landscape);
    return std::unexpected(text(prefix_with_name(named, decoded.error().message())));
  }
  // A reference into the decoded result, which has to stay alive and unmoved until the walking
  // scene has been built.
  const terrain::LandscapeTerrain& landscape = *decoded;

  MatchResources resources;
  resources.theme_objects_requested = theme_objects;

  // Step 5: the theme archives.
  if (!landscape.landscape.text0.empty()) {
    // Reached only when the landscape has a non-empty first text; otherwise the archive state
    // keeps its initial value, whereas the selection below is set in either case.
    const auto paths = terrain::level_and_water_archive_paths(landscape);
    if (paths) {
      resources.theme_archive_state = selection_of(*paths).level;
    } else {
      resources.theme_archive_state = std::unexpected(text(paths.error().message()));
    }
  }
  if (const auto paths = terrain::level_and_water_archive_paths(landscape)) {
    resources.theme_selection = selection_of(*paths);
  } else {
    // Stored, not returned: step 7 reads this error and makes it the outcome of the scene.
    resources.theme_selection = std::unexpected(text(paths.error().message()));
  }

  // Step 6: the sprite archive, through a fresh cache.
  auto parsed = load_cached_dir_archive(resources.archive_cache, request.sprite_archive, archive_file);
  if (!parsed)
    return std::unexpected(text(prefix_with_name(request.sprite_archive, parsed.error().message())));
  // This shared pointer stays in scope to the end of the function, so the entries found through
  // the view below remain usable in all later steps.
  const SharedDirArchive archive = std::move(*parsed);
  const formats::DirArchive view = formats::view_owned_dir_archive(*archive);

  // Step 7: the scene; its failure is kept.
  if (resources.theme_selection) {
    // Takes the same cache that already holds the sprite archive, so archives loaded here share
    // its budget and its parsed results.
    resources.scene = std::make_shared<const SceneOutcome>(load_scene_resources(
        reader, *archive, landscape, *resources.theme_selection, resources.archive_cache, parts));
  } else {
    // The selection error becomes the scene outcome, which leaves the scene pointer set on both
    // branches.
    resources.scene =
        std::make_shared<const SceneOutcome>(std::unexpected(resources.theme_selection.error()));
  }

  // Step 8: the cluster terrain, only when asked for.
  if (theme_objects)
    resources.cluster_terrain = parts.load_theme_object_images(reader, landscape, resources.archive_cache);

  // Steps 9 and 10: the match terrain.
  auto terrain = terrain_source::terrain_source_from_landscape(landscape);
  // A mismatch counts as a broken internal rule and not as bad input, so it is checked here
  // instead of being returned as an error.
  ZK_CHECK(terrain.has_value(), "A decoded landscape's plane disagrees with its layout.");
  resources.landscape = std::move(*terrain);
  // The colours are kept only if the image is eight-bit, has the landscape's dimensions and holds
  // one byte for each pixel: 1,000 by 500 needs 500,000 bytes. Anything else leaves the field as
  // it was and is no error. The product is computed in size_t so that narrower dimension types
  // cannot overflow.
  if (const formats::ImgRecord& colours = landscape.landscape.images[0];
      colours.eight_bits && colours.width == landscape.width && colours.height == landscape.height &&
      colours.pixels.size() == std::size_t{landscape.width} * landscape.height) {
    LandscapeColours kept;
    kept.pixels.assign(colours.pixels.begin(), colours.pixels.end());
    // An image without a palette is still kept, with an empty palette.
    if (colours.palette) kept.palette.assign(colours.palette->begin(), colours.palette->end());
    kept.width = landscape.width;
    kept.height = landscape.height;
    resources.landscape_colours = std::make_shared<const LandscapeColours>(std::move(kept));
  }
  resources.placement_keys = collect_placement_keys(landscape.landscape);
  // Exactly one terrain size is accepted. The test comes after the theme steps, so their work has
  // been done by the time another size is refused.
  if (resources.landscape.layout().width != formats::kLndWidth ||
      resources.landscape.layout().height != formats::kLndHeight) {
    return std::unexpected(base::TextError(kUnsupportedTerrainSize));
  }

  // Step 11: the parts read from the sprite archive, kept as they come.
  resources.team_fonts = parts.load_team_fonts(*archive);
  resources.hud = parts.load_match_hud_resources(*archive);

  // Step 12: the footprints.
  const formats::DirEntry* masks_entry = formats::find_dir_entry(view, kMasksImagePath);
  if (masks_entry == nullptr) return std::unexpected(base::TextError(kMasksImageMissing));
  // Mask errors do not carry the entry's path, so both extractions below pass through this to put
  // it in front.
  const auto named_mask_error = [](base::TextError error) {
    return text(prefix_with_name(kMasksImagePath, error.message()));
  };
  // Both footprints are cut from the same image entry and differ only in rectangle and hotspot.
  resources.tumbet_footprint =
      ZK_TRY_WITH(masks::extract_mask_footprint(masks_entry->payload, masks::kTumbetMaskRectangle,
                                                masks::kTumbetMaskHotspot),
                  named_mask_error);
  resources.projectile_footprint =
      ZK_TRY_WITH(masks::extract_mask_footprint(masks_entry->payload, masks::kProjectileMaskRectangle,
                                                masks::kProjectileMaskHotspot),
                  named_mask_error);

  // Step 13: the built-in sprites, in table order.
  std::vector<sim::MovementMetadataRecord> records;
  // Running size of the sprite payloads over all tables, not per table.
  std::uint64_t total = 0;
  // Counts the sprites accepted so far across the tables; it decides which of them get a movement
  // record.
  std::size_t taken = 0;
  // The cast relies on the table enumerators being numbered from zero without gaps up to the
  // count.
  for (std::size_t t = 0; t < kBuiltInTableCount; ++t) {
    const auto table = static_cast<BuiltInTable>(t);
    for (const SpriteRequest& sprite : built_in_sprites(table)) {
      const formats::DirEntry* entry = formats::find_dir_entry(view, sprite.path);
      if (entry == nullptr) {
        // A missing sprite is fatal only in a required table. One skipped from an optional table
        // does not advance the counter, so the sprites after it move up one position.
        if (built_in_table_required(table)) return std::unexpected(text(sprite_archive_missing(sprite.path)));
        continue;
      }
      // The sum is checked for overflow and against the limit before the payload is copied, so a
      // sprite that exceeds the total is never stored.
      const auto sum = base::checked_add<std::uint64_t>(total, entry->payload.size());
      if (!sum) return std::unexpected(base::TextError(kMatchSpriteSizeOverflow));
      if (*sum > kMaxMatchSpritesTotal) return std::unexpected(base::TextError(kMatchSpritesTooLarge));
      total = *sum;
      const SprProfile profile = sprite_profile_for(sprite.id, entry->payload);
      const auto facts = sprite_metadata_facts(entry->payload, profile);
      if (!facts)
        return std::unexpected(text(match_sprite_error(sprite.id, sprite.path, facts.error().message())));
      // Facts can be read successfully and still report no frames, so this case needs its own
      // test.
      if (facts->frame_count == 0) return std::unexpected(text(unsupported_frame_count(sprite.path)));
      // The counter is still the sprite's zero-based position here: if the limit were 3, positions
      // 0, 1 and 2 would qualify. The flight sprite gets a record wherever it stands, and being
      // one condition, this adds it once even when it is among the first.
      if (taken < kMovementRecordSprites || sprite.id == kFlightSprite) {
        records.push_back(sim::MovementMetadataRecord{sprite.id, static_cast<std::int32_t>(facts->rate),
                                                      facts->loop,
                                                      static_cast<std::int32_t>(facts->divisor)});
      }
      ++taken;
      // The payload is copied, so the stored sprite does not depend on the archive staying loaded.
      resources.sprites.push_back(
          MatchSpriteEntry{{entry->payload.begin(), entry->payload.end()}, sprite.id});
    }
  }

  // Step 14: the companions.
  resources.companions = ZK_TRY(load_companion_sprites(*archive, resources.sprites, {}));

  // Steps 15 to 17: the movement sprite, the source identity and the walking scene.
  const formats::DirEntry* movement = formats::find_dir_entry(view, kMovementSpritePath);
  // The sprite loop is expected to have returned already if this entry were missing, so its
  // absence here is a broken rule of the tables, not a fault of the file.
  ZK_CHECK(movement != nullptr, "The movement sprite was loaded but its archive entry is gone.");
  // Both digests are taken over the raw file bytes, before any decoding; for a supplied landscape
  // they cover the supplied bytes.
  resources.source.landscape_digest = base::sha256(landscape_file);
  resources.source.sprites_digest = base::sha256(archive_file);
  // The name becomes part of the source identity, so an empty or overlong one is refused, with the
  // entry's node offset as the error's value.
  if (movement->name.empty() || movement->name.size() > formats::kMaxDirEntryNameBytes) {
    formats::DirArchiveError error;
    error.kind = formats::DirArchiveError::Kind::InvalidName;
    error.value = movement->node_offset;
    return std::unexpected(text(error.message()));
  }
  // Lowered so that names differing only in ASCII case give the same identity.
  resources.source.movement_entry = base::ascii_lowered(movement->name);
  resources.source.decoder = 1;
  // Receives the source identity, so the digests, entry name and decoder number have to be filled
  // in before this call.
  resources.walking_scene = ZK_TRY(parts.walking_scene(landscape, movement->payload, resources.source));

  // Step 18: the captions.
  resources.captions = ZK_TRY(parts.read_original_captions(reader));

  // Step 19: the movement metadata.
  auto metadata = sim::build_movement_metadata(records);
  // The records reach the builder in the order the sprites were loaded. This is the last step that
  // can fail; after it the record is complete.
  if (!metadata) return std::unexpected(text(metadata.error().message()));
  resources.movement_metadata = *metadata;
  return resources;
}

}  // namespace zk::resources
