// The match sprites and the rules around them: the sprite entry a match keeps per loaded sprite file,
// the animation description a sprite lookup answers, the constant tables that name the sprites (the
// built-in sprite tables every match loads, the sprite file table with the stems of all sprite
// files, the companion rule, the throw sprite sets), the choice of the SPR profile a sprite is read
// under, and the loader of companion sprites.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/spr.h"

namespace zk::formats {
class OwnedDirArchive;
}  // namespace zk::formats

namespace zk::resources {

// Bounds of whole-file reads during a preparation: an archive or landscape file, one sprite file,
// and all match sprites together.
inline constexpr std::uint64_t kMaxMatchFileBytes = 16'777'216;
inline constexpr std::uint64_t kMaxMatchSpriteBytes = 4'194'304;
inline constexpr std::uint64_t kMaxMatchSpritesTotal = 16'777'216;

inline constexpr std::string_view kMatchResourcesTooLarge =
    "Match resources exceed the supported byte limit.";
inline constexpr std::string_view kMatchSpriteSizeOverflow = "Match sprite size overflow.";
inline constexpr std::string_view kMatchSpritesTooLarge = "Match sprites exceed the supported byte limit.";

// One loaded sprite file, copied out of its archive.
struct MatchSpriteEntry {
  std::vector<std::uint8_t> bytes;
  std::uint32_t resource = 0;  // the sprite id
  friend bool operator==(const MatchSpriteEntry&, const MatchSpriteEntry&) = default;
};

// The answer of a sprite lookup: the caller's phase, the sprite id, the animation rate word, the
// wrap flag and the number of phase steps of one cycle (n frames, or 2n - 1 played back and forth).
struct SpriteAnimation {
  std::uint32_t phase = 0;
  std::uint32_t resource = 0;
  std::uint32_t rate = 0;
  std::uint32_t loop = 0;
  std::uint32_t divisor = 0;
  friend bool operator==(const SpriteAnimation&, const SpriteAnimation&) = default;
};

// A sprite id with the path of its file inside the sprite archive ("data\spr\<stem>.spr").
struct SpriteRequest {
  std::uint32_t id = 0;
  std::string_view path;
};

// The five built-in tables in load order: movement, actions, markers (required: a missing file
// refuses the load), team colours and clouds, idle animations (taken only when present).
enum class BuiltInTable : std::uint8_t { Movement, Actions, Markers, TeamColours, IdleAnimations };
inline constexpr std::size_t kBuiltInTableCount = 5;
[[nodiscard]] std::span<const SpriteRequest> built_in_sprites(BuiltInTable table) noexcept;
[[nodiscard]] constexpr bool built_in_table_required(BuiltInTable table) noexcept {
  return table == BuiltInTable::Movement || table == BuiltInTable::Actions || table == BuiltInTable::Markers;
}

// The movement sprite: its archive entry names the match's movement source.
inline constexpr std::string_view kMovementSpritePath = "data\\spr\\wwalk.spr";
// The masks image every match cuts its footprints from.
inline constexpr std::string_view kMasksImagePath = "data\\img\\masks.img";
// The animation records of the movement metadata: the first 16 sprites taken, and this one.
inline constexpr std::size_t kMovementRecordSprites = 16;
inline constexpr std::uint32_t kFlightSprite = 18;

// The stem of a sprite file by id, from the 585-entry sprite file table; nothing for an id the
// table does not hold.
[[nodiscard]] std::optional<std::string_view> sprite_file_stem(std::uint32_t id) noexcept;
// "data\spr\<stem>.spr" of an id in the sprite file table.
[[nodiscard]] std::optional<std::string> sprite_file_path(std::uint32_t id);
[[nodiscard]] std::size_t sprite_file_table_size() noexcept;

// Whether an id's up and down variants (id + 1, id + 2) are companions; 115 has 116 and 117 although
// it is not in the companion base list.
[[nodiscard]] bool in_companion_base_list(std::uint32_t id) noexcept;

// The link, throw and back sprite of a thrown weapon slot that has them (6, 7, 8 and 33).
struct ThrowSpriteSet {
  SpriteRequest link;
  SpriteRequest thrown;
  SpriteRequest back;
};
[[nodiscard]] std::optional<ThrowSpriteSet> throw_sprite_set(std::uint32_t weapon_slot) noexcept;

// 2 for sprite 17 and the 38 water-archive sprites 513, 532 .. 574 that are read under it; 0 else.
[[nodiscard]] formats::SprProfile default_sprite_profile(std::uint32_t id) noexcept;
// The profile an ordinary sprite's bytes read under, tried in a fixed order; the text of the last
// failed reading when none fits.
[[nodiscard]] std::expected<formats::SprProfile, base::TextError> detect_ordinary_sprite_profile(
    base::Bytes bytes);
// The profile of a sprite file: the id's default, refined by detection for profile-2 sprites, and
// profile 1 for a blob.spr that reads as one.
[[nodiscard]] formats::SprProfile sprite_profile_for(std::uint32_t id, base::Bytes bytes);

// The animation a sprite's bytes describe under a profile, for lookups and animation records: the
// envelope (at most 4 MiB, nothing after the record) and its metadata, or the failure's text.
struct SpriteMetadataFacts {
  std::uint32_t rate = 0;
  std::uint32_t loop = 0;
  std::uint32_t divisor = 0;
  std::uint16_t frame_count = 0;
};
[[nodiscard]] std::expected<SpriteMetadataFacts, base::TextError> sprite_metadata_facts(
    base::Bytes bytes, formats::SprProfile profile);

// The companions of the base entries that are not held yet: per base in order its up and down
// variants, skipping ids the sprite file table lacks, ids already in either list or loaded here, and
// files the archive lacks. All sprites of both lists and the companions count towards 16 MiB.
[[nodiscard]] std::expected<std::vector<MatchSpriteEntry>, base::TextError> load_companion_sprites(
    const formats::OwnedDirArchive& archive, std::span<const MatchSpriteEntry> base,
    std::span<const MatchSpriteEntry> loaded);

// "Match sprite {id} ({path}): {detail}" with the id in lower-case hexadecimal.
[[nodiscard]] std::string match_sprite_error(std::uint32_t id, std::string_view path,
                                             std::string_view detail);
// "{path} has an unsupported frame count."
[[nodiscard]] std::string unsupported_frame_count(std::string_view path);

}  // namespace zk::resources
