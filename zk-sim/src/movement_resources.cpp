// The movement metadata table's checks and the mobility resource profiles. A new table is checked
// as a whole before it replaces the old one, so that a slot never copies a table with a sprite it
// cannot play or a sprite listed twice.
#include "zk/sim/movement_resources.h"

#include <algorithm>
#include <array>

#include "zk/base/try.h"
#include "zk/sim/sprite_ids.h"

namespace zk::sim {

namespace {

constexpr std::string_view kUnsupportedMobilityProfileText =
    "The selected mobility resource profile is unsupported.";

// The sprites each tool loads, in the order the match sprite table reads them.
constexpr std::array<std::uint32_t, 1> kBungeeSprites = {21};
constexpr std::array<std::uint32_t, 3> kParachuteSprites = {118, 119, kSpriteParachuteLanding};
constexpr std::array<std::uint32_t, 4> kTeleportSprites = {309, 312, 318, kSpriteTeleportMovement};

bool metadata_holds_sprite(std::span<const MovementMetadataRecord> records, std::uint32_t sprite) noexcept {
  return std::ranges::any_of(records,
                             [sprite](const MovementMetadataRecord& r) { return r.sprite == sprite; });
}

// The filled records followed by the new one; the caller has checked that at most 20 result.
struct MetadataCandidate {
  std::array<MovementMetadataRecord, kMovementMetadataLimit + 1> records{};
  std::size_t count = 0;
  [[nodiscard]] std::span<const MovementMetadataRecord> view() const noexcept {
    return {records.data(), count};
  }
};

MetadataCandidate metadata_with_record(std::span<const MovementMetadataRecord> filled,
                                       const MovementMetadataRecord& added) {
  MetadataCandidate c;
  std::ranges::copy(filled, c.records.begin());
  c.records[filled.size()] = added;
  c.count = filled.size() + 1;
  return c;
}

base::TextError metadata_error_text(const MovementMetadataError& e) {
  return base::TextError(e.message());
}

}  // namespace

std::optional<MobilityResourceProfile> mobility_resource_profile(std::uint32_t profile) noexcept {
  switch (static_cast<MobilityProfile>(profile)) {
    case MobilityProfile::kBungee:
      return MobilityResourceProfile{MobilityProfile::kBungee, kBungeeSprites, std::nullopt};
    case MobilityProfile::kParachute:
      return MobilityResourceProfile{MobilityProfile::kParachute, kParachuteSprites, kSpriteParachuteLanding};
    case MobilityProfile::kTeleport:
      return MobilityResourceProfile{MobilityProfile::kTeleport, kTeleportSprites, kSpriteTeleportMovement};
  }
  return std::nullopt;
}

std::expected<void, MovementMetadataError> check_movement_metadata(
    std::span<const MovementMetadataRecord> records) noexcept {
  using Cause = MovementMetadataError::Cause;
  if (records.size() > kMovementMetadataLimit) {
    return std::unexpected(MovementMetadataError{
        .cause = Cause::TooManyRecords, .count = records.size(), .maximum = kMovementMetadataLimit});
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const MovementMetadataRecord& r = records[i];
    if (r.sprite == 0 || r.sprite > kLargestMovementSprite) {
      return std::unexpected(
          MovementMetadataError{.cause = Cause::UnsupportedResource, .index = i, .resource = r.sprite});
    }
    if (r.loop > 1) {
      return std::unexpected(MovementMetadataError{.cause = Cause::LoopWord, .index = i, .word = r.loop});
    }
    for (std::size_t first = 0; first < i; ++first) {
      if (records[first].sprite == r.sprite) {
        return std::unexpected(MovementMetadataError{
            .cause = Cause::RepeatedResource, .index = first, .second = i, .resource = r.sprite});
      }
    }
  }
  return {};
}

std::expected<MovementMetadataTable, MovementMetadataError> build_movement_metadata(
    std::span<const MovementMetadataRecord> records) noexcept {
  ZK_TRY(check_movement_metadata(records));
  MovementMetadataTable table;
  std::ranges::copy(records, table.entries.begin());
  table.count = static_cast<std::uint32_t>(records.size());
  return table;
}

std::span<const MovementMetadataRecord> filled_metadata(const MovementMetadataTable& table) noexcept {
  return {table.entries.data(), std::min<std::size_t>(table.count, kMovementMetadataLimit)};
}

std::expected<void, base::TextError> ensure_mobility_profile(MatchSpriteTable& sprites,
                                                             MovementMetadataTable& metadata,
                                                             std::uint32_t profile) {
  const auto found = mobility_resource_profile(profile);
  if (!found) return std::unexpected(base::TextError(kUnsupportedMobilityProfileText));
  const std::span<const MovementMetadataRecord> filled = filled_metadata(metadata);
  const bool adds_record = found->metadata_sprite && !metadata_holds_sprite(filled, *found->metadata_sprite);

  // Everything the new table must pass apart from the new record's loop word is known before any
  // sprite is read, so a table that cannot take the record refuses before the sprite table grows.
  if (adds_record) {
    ZK_TRY_WITH(
        check_movement_metadata(metadata_with_record(filled, {*found->metadata_sprite, 0, 0, 0}).view()),
        metadata_error_text);
  }
  ZK_TRY(sprites.load_profile_sprites(found->sprites));
  if (!adds_record) return {};

  const ProviderEntry entry = ZK_TRY(sprites.lookup_match_sprite(*found->metadata_sprite, 0));
  const MovementMetadataRecord added{*found->metadata_sprite, entry.rate, entry.loop, entry.divisor};
  metadata =
      ZK_TRY_WITH(build_movement_metadata(metadata_with_record(filled, added).view()), metadata_error_text);
  return {};
}

}  // namespace zk::sim
