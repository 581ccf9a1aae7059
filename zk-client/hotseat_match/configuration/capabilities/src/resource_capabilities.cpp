// The common bubbles and the world-object resources of a match.
#include "zk/capabilities/resource_capabilities.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/checked.h"
#include "zk/base/try.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/formats/spr.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/archive_cache.h"
#include "zk/resources/match_sprites.h"
#include "zk/resources/sprite_groups.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain/terrain_archive_path.h"

namespace zk::capabilities {
namespace {

using base::TextError;
using resources::SpriteRequest;

// Adds sprites and masks to a match's resources on demand, in two independent entry points that
// share its sprite table and archive cache. The bubble path returns early when the four sprites
// are held; otherwise it finds the landscape's water archive, checks all four files and only then
// stores them. The world-object path turns packed option bytes into switches, builds two mask
// footprints once, then loads sprite and profile groups in a fixed order. Both read files through
// the preparation cache and return the first error they meet.
constexpr std::array<std::string_view, 4> kBubbleFiles{"bubble1.spr", "bubble2.spr", "bubble3.spr",
                                                       "bubble4.spr"};

// The ids are written out because the rows don't follow their order (446, 449, 447, ...), so an id
// can't be worked out from a row's position. These are full paths, looked up in the sprite
// archive.
constexpr SpriteRequest kWorldObjectSprites[] = {
    {446, "data\\spr\\wcrate1.spr"},  {449, "data\\spr\\mcrate1.spr"},  {447, "data\\spr\\wcrate2.spr"},
    {450, "data\\spr\\mcrate2.spr"},  {448, "data\\spr\\wcrate0.spr"},  {451, "data\\spr\\mcrate0.spr"},
    {452, "data\\spr\\oildrum1.spr"}, {453, "data\\spr\\oildrum2.spr"}, {454, "data\\spr\\oildrum3.spr"},
    {455, "data\\spr\\oildrum4.spr"},
};
// Bare file names, resolved from the landscape by load_profile_group instead of from the sprite
// archive. The same file name can therefore stand under two ids: wcrate1.spr is 532 here and 446
// in the table above.
constexpr SpriteRequest kWorldObjectProfiles[] = {
    {532, "wcrate1.spr"}, {533, "mcrate1.spr"}, {513, "oildrum.spr"}};
// Loaded when either crates or mines are on, so a match with crates alone holds these too.
constexpr SpriteRequest kMineObjectSprites[] = {
    {229, "data\\spr\\wminlnk.spr"}, {469, "data\\spr\\mineon.spr"}, {470, "data\\spr\\mineoff.spr"}};
constexpr SpriteRequest kMineObjectProfiles[] = {{543, "mineon.spr"}, {544, "mineoff.spr"}};
constexpr SpriteRequest kFireObjectSprites[] = {{597, "data\\spr\\petrol2.spr"},
                                                {598, "data\\spr\\petrol3.spr"},
                                                {599, "data\\spr\\petrol4.spr"},
                                                {600, "data\\spr\\petrol5.spr"}};

TextError asset_text(const assets::AssetError& error) {
  return TextError(assets::display_asset_error(error));
}

// The water archive path of the landscape: the recorded selection when the resources were loaded with
// theme objects, else the landscape decoded and its folders resolved.
std::expected<std::string, TextError> bubble_water_path(const resources::MatchResources& resources,
                                                        preparation_reads::PreparationReads& reads,
                                                        std::string_view landscape_path,
                                                        std::optional<base::Bytes> landscape_bytes) {
  // With theme objects requested, landscape_path and landscape_bytes are ignored. A failed
  // selection is returned as its own error; it doesn't fall back to decoding the landscape.
  if (resources.theme_objects_requested) {
    if (!resources.theme_selection) return std::unexpected(resources.theme_selection.error());
    return resources.theme_selection->water.path;
  }
  // Keeps the file's bytes alive for the rest of the function: bytes is pointed at this vector
  // inside the else branch but used after it. It stays empty when the caller brought the bytes.
  std::vector<std::uint8_t> read;
  base::Bytes bytes;
  if (landscape_bytes) {
    bytes = *landscape_bytes;
  } else {
    auto file = preparation_reads::read_through_preparation_cache(reads, landscape_path);
    if (!file) return std::unexpected(asset_text(file.error()));
    read = std::move(file->bytes);
    bytes = read;
  }
  // Covers the caller's bytes as well as a file just read, and comes before decoding. A landscape
  // of exactly the limit passes.
  if (bytes.size() > resources::kMaxMatchFileBytes)
    return std::unexpected(TextError(kBubbleLandscapeTooLarge));
  const auto landscape = terrain::load_lnd_terrain(bytes);
  if (!landscape) return std::unexpected(TextError(landscape.error().message()));
  auto paths = terrain::level_and_water_archive_paths(*landscape);
  if (!paths) return std::unexpected(TextError(paths.error().message()));
  return std::move(paths->water);
}

// True only when all four bubbles have both a known profile and a registered sprite. A single gap
// sends ensure_common_bubbles through the whole group again, where sprites already held are
// compared instead of added twice.
bool holds_common_bubbles(const resources::MatchResources& resources) noexcept {
  for (std::size_t i = 0; i < kBubbleSprites.size(); ++i) {
    if (resources.bubble_profiles[i] == resources::kBubbleProfileUnknown) return false;
    if (!resources::holds_match_sprite(resources, kBubbleSprites[i])) return false;
  }
  return true;
}

// The bytes of every sprite the table holds, in one checked sum.
std::expected<std::uint64_t, TextError> registered_sprite_bytes(const resources::MatchResources& resources) {
  std::uint64_t total = 0;
  for (const resources::MatchSpriteEntry& entry : resources.sprites) {
    const auto sum = base::checked_add<std::uint64_t>(total, entry.bytes.size());
    if (!sum) return std::unexpected(TextError(resources::kMatchSpriteSizeOverflow));
    total = *sum;
  }
  return total;
}

}  // namespace

std::expected<void, TextError> ensure_common_bubbles(resources::MatchResources& resources,
                                                     preparation_reads::PreparationReads& reads,
                                                     std::string_view landscape_path,
                                                     std::optional<base::Bytes> landscape_bytes) {
  // Makes repeated calls cheap: once the group is complete, neither the landscape nor the water
  // archive is read, so problems with them aren't reported either.
  if (holds_common_bubbles(resources)) return {};
  const std::string water = ZK_TRY(bubble_water_path(resources, reads, landscape_path, landscape_bytes));
  auto file = preparation_reads::read_through_preparation_cache(reads, water);
  if (!file) return std::unexpected(asset_text(file.error()));
  if (file->bytes.size() > resources::kMaxMatchFileBytes)
    return std::unexpected(TextError(kBubbleWaterTooLarge));
  const auto archive = resources::load_cached_dir_archive(resources.archive_cache, water, file->bytes);
  if (!archive) {
    return std::unexpected(
        TextError(fmt::format("Common bubbles water archive {}: {}", water, archive.error().message())));
  }
  // The payloads used below are reached through this view, so archive has to stay in scope until
  // the loop has copied them into pending.
  const formats::DirArchive view = formats::view_owned_dir_archive(**archive);

  // Starts from everything already registered, since the limit applies to the whole table. With
  // 1000 bytes held and new bubbles of 200 and 300 bytes, the sums tested are 1200 and 1500.
  std::uint64_t total = ZK_TRY(registered_sprite_bytes(resources));
  std::array<std::uint8_t, 4> profiles{};
  // New sprites wait here so that a failure on the last bubble leaves the sprite table and the
  // bubble profiles as they were.
  std::vector<resources::MatchSpriteEntry> pending;
  pending.reserve(kBubbleSprites.size());
  // One index ties the file name, the sprite id and the profile slot together: i = 2 reads
  // bubble3.spr, registers kBubbleSprites[2] and fills profiles[2]. The arrays must keep the same
  // order.
  for (std::size_t i = 0; i < kBubbleSprites.size(); ++i) {
    const std::string_view name = kBubbleFiles[i];
    const std::uint32_t id = kBubbleSprites[i];
    const formats::DirEntry* entry = formats::find_dir_entry(view, name);
    if (entry == nullptr) {
      return std::unexpected(
          TextError(fmt::format("Common bubbles water archive {} is missing {}.", water, name)));
    }
    const base::Bytes data = entry->payload;
    // Oversized data skips detection and gets Packed80 only as a placeholder, leaving the refusal
    // to the metadata read below. That way the caller sees the size error and not a detection
    // error.
    const auto profile = data.size() > resources::kMaxMatchSpriteBytes
                             ? std::expected<formats::SprProfile, TextError>(formats::SprProfile::Packed80)
                             : resources::detect_ordinary_sprite_profile(data);
    if (!profile) {
      return std::unexpected(
          TextError(fmt::format("Common bubbles {}: {}", name, profile.error().message())));
    }
    // The envelope reader refuses data above 4 MiB with its record-too-large error.
    const auto facts = resources::sprite_metadata_facts(data, *profile);
    if (!facts) {
      return std::unexpected(TextError(fmt::format("Common bubbles {}: {}", name, facts.error().message())));
    }
    if (facts->frame_count == 0) {
      return std::unexpected(TextError(fmt::format("Common bubbles {} has no frames.", name)));
    }
    // Must come before the held check: a sprite can be registered while its profile is still
    // unknown, and the continue below would otherwise leave its slot at 0 for the final store.
    profiles[i] = formats::spr_profile_number(*profile);
    // An id already in the table is accepted only with identical bytes. It is then neither added
    // nor counted again, because its size is already part of total.
    if (const resources::MatchSpriteEntry* held = resources::find_match_sprite(resources, id)) {
      if (!std::ranges::equal(held->bytes, data)) {
        return std::unexpected(
            TextError(fmt::format("Common bubbles {} conflicts with an existing registration.", name)));
      }
      continue;
    }
    const auto sum = base::checked_add<std::uint64_t>(total, data.size());
    if (!sum) return std::unexpected(TextError(resources::kMatchSpriteSizeOverflow));
    if (*sum > resources::kMaxMatchSpritesTotal)
      return std::unexpected(TextError(resources::kMatchSpritesTooLarge));
    total = *sum;
    // Copies the payload, so the entry owns its bytes and no longer depends on the archive.
    pending.push_back(resources::MatchSpriteEntry{{data.begin(), data.end()}, id});
  }
  // All four passed: only moves and stores below.
  for (resources::MatchSpriteEntry& entry : pending) resources.sprites.push_back(std::move(entry));
  resources.bubble_profiles = profiles;
  return {};
}

// Requires sources.reads and sources.parts to be set once crates or mines are on; both are
// dereferenced. Steps write into resources as they go, so an error from a later one leaves the
// footprints in place, and the next call skips building them.
std::expected<void, TextError> prepare_world_object_resources(resources::MatchResources& resources,
                                                              const CapabilitySources& sources,
                                                              PackedWorldObjectOptions packed) {
  // Any nonzero byte counts as on. Only bytes 0, 4 and 6 are looked at here.
  const bool crates = packed_option_byte(packed, 0) != 0;
  const bool mines = packed_option_byte(packed, 4) != 0;
  const bool hazards = packed_option_byte(packed, 6) != 0;
  // Hazards alone load nothing; they matter only together with mines, as the branch near the end
  // shows.
  if (!crates && !mines) return {};
  preparation_reads::PreparationReads& reads = *sources.reads;
  resources::PreparationResourceReader reader(reads);
  const std::string_view sprite_archive = sources.request.sprite_archive;

  if (!resources.world_holders) {
    auto file = preparation_reads::read_through_preparation_cache(reads, sprite_archive);
    if (!file) return std::unexpected(asset_text(file.error()));
    if (file->bytes.size() > resources::kMaxMatchFileBytes) {
      return std::unexpected(TextError(kWorldObjectResourcesTooLarge));
    }
    const resources::SharedDirArchive archive =
        ZK_TRY(resources::load_cached_dir_archive(resources.archive_cache, sprite_archive, file->bytes));
    const formats::DirArchive view = formats::view_owned_dir_archive(*archive);
    const formats::DirEntry* masks_entry = formats::find_dir_entry(view, resources::kMasksImagePath);
    if (masks_entry == nullptr) return std::unexpected(TextError(kWorldObjectMasksMissing));
    // Both footprints are made as locals first, so world_holders is never set with only one of
    // them. If the second extraction fails it stays empty and a later call tries again.
    masks::OwnedFootprint first = ZK_TRY(masks::extract_mask_footprint(
        masks_entry->payload, kFirstWorldObjectRectangle, kFirstWorldObjectHotspot));
    masks::OwnedFootprint second = ZK_TRY(masks::extract_mask_footprint(
        masks_entry->payload, kSecondWorldObjectRectangle, kSecondWorldObjectHotspot));
    resources.world_holders = std::array<masks::OwnedFootprint, 2>{std::move(first), std::move(second)};
  }

  ZK_TRY(resources::load_sprite_group(resources, reader, sprite_archive, kWorldObjectSprites));
  ZK_TRY(resources::load_profile_group(resources, reader, sources.request, sources.landscape_bytes,
                                       kWorldObjectProfiles, "World object"));
  ZK_TRY(resources::load_sprite_group(resources, reader, sprite_archive, kMineObjectSprites));
  ZK_TRY(resources::load_profile_group(resources, reader, sources.request, sources.landscape_bytes,
                                       kMineObjectProfiles, "Placed explosive"));
  ZK_TRY(resources::ensure_cluster_landscape(resources, reader, sources.request, sources.landscape_bytes,
                                             *sources.parts));
  // Crates bring the animals and the fire resources whatever the hazards byte says. Mines without
  // crates stop here unless hazards are on: bytes 0, 4, 6 = 0, 1, 0 return now, while 0, 1, 1 go
  // on to the fire masks and sprites without the animals.
  if (crates) {
    ZK_TRY(resources::load_animal_resources(resources, reader, sources.request, sources.landscape_bytes));
  } else if (!hazards) {
    return {};
  }
  ZK_TRY(load_fire_masks(resources, reads, sprite_archive));
  return resources::load_sprite_group(resources, reader, sprite_archive, kFireObjectSprites);
}

}  // namespace zk::capabilities
