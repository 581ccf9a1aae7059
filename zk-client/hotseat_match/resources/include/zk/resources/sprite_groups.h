// Sprites added to a match on demand while its initial world is prepared: a group of sprite archive
// sprites that only some weapons, tools or animals need, loaded when missing together with their
// companions; the match sprite table that the engine's movement code asks to load and look up
// sprites; and the reader that sends every read through the preparation read cache.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/match_sprites.h"
#include "zk/sim/movement_resources.h"

namespace zk::formats {
class OwnedDirArchive;
}  // namespace zk::formats

namespace zk::resources {

struct MatchResources;

// The resource reader of a preparation: every read goes through its read cache.
class PreparationResourceReader final : public preparation_reads::AssetFileReader {
 public:
  explicit PreparationResourceReader(preparation_reads::PreparationReads& reads) noexcept : reads_(&reads) {}
  [[nodiscard]] std::expected<assets::AssetFile, assets::AssetError> read_file(
      std::string_view path) override;

 private:
  preparation_reads::PreparationReads* reads_;
};

// Loads the requested sprites that the match sprite table does not hold from `archive`, in request
// order, then the companions of the whole table. A refused sprite leaves both tables as they were; a
// refused companion leaves the group's sprites appended.
[[nodiscard]] std::expected<void, base::TextError> load_requested_sprites(
    MatchResources& resources, const formats::OwnedDirArchive& archive,
    std::span<const SpriteRequest> requests);

// The requested sprites of the sprite archive at `sprite_archive`; reads nothing when all are held.
[[nodiscard]] std::expected<void, base::TextError> load_sprite_group(
    MatchResources& resources, preparation_reads::AssetFileReader& reader, std::string_view sprite_archive,
    std::span<const SpriteRequest> requests);

// Whether the match sprite table holds every requested id (the companion table is not consulted).
[[nodiscard]] bool holds_all_sprites(const MatchResources& resources,
                                     std::span<const SpriteRequest> requests) noexcept;

// The 15 idle fidget sprites (48, 51, ..., 90 by threes).
[[nodiscard]] bool has_idle_fidget_sprites(const MatchResources& resources) noexcept;

// The engine's view of the match sprites: loads sprites by id (their files named by the sprite file
// table) from the match's sprite archive and answers lookups as provider entries.
class MatchResourceSprites final : public sim::MatchSpriteTable {
 public:
  MatchResourceSprites(MatchResources& resources, preparation_reads::AssetFileReader& reader,
                       std::string sprite_archive);
  [[nodiscard]] std::expected<void, base::TextError> load_profile_sprites(
      std::span<const std::uint32_t> sprites) override;
  [[nodiscard]] std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(
      std::uint32_t sprite, std::int32_t phase) override;

 private:
  MatchResources* resources_;
  preparation_reads::AssetFileReader* reader_;
  std::string sprite_archive_;
};

}  // namespace zk::resources
