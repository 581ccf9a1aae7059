// On-demand sprite groups and the engine's sprite table over the match resources.
#include "zk/resources/sprite_groups.h"

#include "resource_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/checked.h"
#include "zk/engine/death_scenes.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/resources/match_resources.h"

namespace zk::resources {
namespace {

// The id is printed in hexadecimal with its prefix, so id 229 reads as 0xe5. Only failures inside
// a found entry use this sentence; an entry missing from the archive gets sprite_archive_missing
// instead.
std::string weapon_resource_error(std::uint32_t id, std::string_view path, std::string_view detail) {
  return fmt::format("Selected weapon resource {:#x} ({}): {}", id, path, detail);
}

}  // namespace

// The reader keeps no file itself and passes a failure on unchanged. reads_ is dereferenced
// without a check, so it must point to a live cache.
std::expected<assets::AssetFile, assets::AssetError> PreparationResourceReader::read_file(
    std::string_view path) {
  return preparation_reads::read_through_preparation_cache(*reads_, path);
}

// New sprites gather in pending and join resources.sprites only after the whole list has passed,
// so a request that fails leaves the held sprites as they were.
std::expected<void, base::TextError> load_requested_sprites(MatchResources& resources,
                                                            const formats::OwnedDirArchive& archive,
                                                            std::span<const SpriteRequest> requests) {
  // The count starts with the sprites already held, so the limit applies to the match as a whole
  // and not to one call. Companions are not counted.
  std::uint64_t total = 0;
  for (const MatchSpriteEntry& entry : resources.sprites) {
    const auto sum = base::checked_add<std::uint64_t>(total, entry.bytes.size());
    if (!sum) return std::unexpected(base::TextError(kMatchSpriteSizeOverflow));
    total = *sum;
  }
  const formats::DirArchive view = formats::view_owned_dir_archive(archive);
  std::vector<MatchSpriteEntry> pending;
  for (const SpriteRequest& request : requests) {
    // holds_match_sprite cannot see pending. Without this second test an id listed twice in one
    // call would be counted and stored twice.
    const bool is_pending = std::any_of(pending.begin(), pending.end(),
                                        [&](const MatchSpriteEntry& e) { return e.resource == request.id; });
    if (holds_match_sprite(resources, request.id) || is_pending) continue;
    const formats::DirEntry* entry = formats::find_dir_entry(view, request.path);
    if (entry == nullptr) return std::unexpected(text(sprite_archive_missing(request.path)));
    const auto sum = base::checked_add<std::uint64_t>(total, entry->payload.size());
    if (!sum) return std::unexpected(base::TextError(kMatchSpriteSizeOverflow));
    // A total equal to the limit is still accepted.
    if (*sum > kMaxMatchSpritesTotal) return std::unexpected(base::TextError(kMatchSpritesTooLarge));
    total = *sum;
    formats::SprProfile profile = default_sprite_profile(request.id);
    // A default of Packed32 is only a starting point: the payload itself decides, and an
    // unrecognised one ends the load with the id and path in the sentence.
    if (profile == formats::SprProfile::Packed32) {
      const auto detected = detect_ordinary_sprite_profile(entry->payload);
      if (!detected) {
        return std::unexpected(
            text(weapon_resource_error(request.id, request.path, detected.error().message())));
      }
      profile = *detected;
    } else {
      profile = match_sprite_profile(resources, request.id);
    }
    // The facts serve as a check and are then dropped; the stored entry keeps just the bytes and
    // the id.
    const auto facts = sprite_metadata_facts(entry->payload, profile);
    if (!facts)
      return std::unexpected(text(weapon_resource_error(request.id, request.path, facts.error().message())));
    if (facts->frame_count == 0) {
      return std::unexpected(text(fmt::format("The selected weapon sprite {} has no frames.", request.path)));
    }
    pending.push_back(MatchSpriteEntry{{entry->payload.begin(), entry->payload.end()}, request.id});
  }
  for (MatchSpriteEntry& entry : pending) resources.sprites.push_back(std::move(entry));
  // This must follow the append above, because companions are looked up for the full sprite list,
  // new entries included. If it fails, the sprites just added stay held.
  auto companions = ZK_TRY(load_companion_sprites(archive, resources.sprites, resources.companions));
  for (MatchSpriteEntry& entry : companions) resources.companions.push_back(std::move(entry));
  return {};
}

std::expected<void, base::TextError> load_sprite_group(MatchResources& resources,
                                                       preparation_reads::AssetFileReader& reader,
                                                       std::string_view sprite_archive,
                                                       std::span<const SpriteRequest> requests) {
  // When nothing is missing the archive is neither read nor parsed, so even a wrong archive path
  // goes unnoticed. An empty request list also ends here with success.
  if (holds_all_sprites(resources, requests)) return {};
  auto file = reader.read_file(sprite_archive);
  if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
  if (file->bytes.size() > kMaxMatchFileBytes)
    return std::unexpected(base::TextError(kMatchResourcesTooLarge));
  // The local handle keeps the archive alive while the requested sprites are taken from it.
  const SharedDirArchive archive =
      ZK_TRY(load_cached_dir_archive(resources.archive_cache, sprite_archive, file->bytes));
  return load_requested_sprites(resources, *archive, requests);
}

bool holds_all_sprites(const MatchResources& resources, std::span<const SpriteRequest> requests) noexcept {
  return std::all_of(requests.begin(), requests.end(),
                     [&](const SpriteRequest& r) { return holds_match_sprite(resources, r.id); });
}

bool has_idle_fidget_sprites(const MatchResources& resources) noexcept {
  for (const std::uint32_t id : engine::kFidgetSprites) {
    if (!holds_match_sprite(resources, id)) return false;
  }
  return true;
}

// Resources and reader are kept as plain pointers, so both must outlive this object; the archive
// path is its own string.
MatchResourceSprites::MatchResourceSprites(MatchResources& resources,
                                           preparation_reads::AssetFileReader& reader,
                                           std::string sprite_archive)
    : resources_(&resources), reader_(&reader), sprite_archive_(std::move(sprite_archive)) {}

std::expected<void, base::TextError> MatchResourceSprites::load_profile_sprites(
    std::span<const std::uint32_t> sprites) {
  // The strings live here until the load returns, and the requests are built after the last path
  // is added, so a request may refer to its path. An id without a path fails before the reader is
  // used.
  std::vector<std::string> paths;
  paths.reserve(sprites.size());
  for (const std::uint32_t id : sprites) {
    auto path = sprite_file_path(id);
    if (!path) return std::unexpected(text(fmt::format("Match sprite {:#x} is unavailable.", id)));
    paths.push_back(std::move(*path));
  }
  std::vector<SpriteRequest> requests;
  requests.reserve(sprites.size());
  for (std::size_t i = 0; i < sprites.size(); ++i) requests.push_back(SpriteRequest{sprites[i], paths[i]});
  return load_sprite_group(*resources_, *reader_, sprite_archive_, requests);
}

std::expected<sim::ProviderEntry, base::TextError> MatchResourceSprites::lookup_match_sprite(
    std::uint32_t sprite, std::int32_t phase) {
  // The qualifier is needed because the member of the same name hides the free function. The cast
  // wraps a negative phase: -1 is passed on as 4294967295.
  const SpriteAnimation animation =
      ZK_TRY(resources::lookup_match_sprite(*resources_, sprite, static_cast<std::uint32_t>(phase)));
  return sim::ProviderEntry{static_cast<std::int32_t>(animation.phase), animation.resource,
                            static_cast<std::int32_t>(animation.rate), animation.loop,
                            static_cast<std::int32_t>(animation.divisor)};
}

}  // namespace zk::resources
