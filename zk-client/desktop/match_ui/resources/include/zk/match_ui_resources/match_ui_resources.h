// The earlier game's artwork of the in-match overlay, read once from its graphics archive when a
// match is prepared: twenty palette fonts (the clock and label fonts), the 48 weapon icons in a
// highlighted and a plain variant, the two wind images, the five sprites of the replay border and the
// animated replay sprite.
//
// Every item is loaded on its own. An item that cannot be used keeps a failure text in its place
// ("{path}: {reason}") and the load goes on, so the record as a whole always loads; what a missing
// item means on screen is for its readers to decide. The finished record never changes and is shared
// by reference counting, so the UI thread reads it without locks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <expected>

#include "zk/base/sha256.h"
#include "zk/match_ui_resources/replay_animation.h"
#include "zk/preview/image_preview.h"
#include "zk/sprite_preview/sprite_preview.h"

namespace zk::formats {
class DirArchive;
struct FontStyle;
}  // namespace zk::formats

namespace zk::match_ui_resources {

// The palette fonts: the font selector by which the match names each font and its file, by position.
inline constexpr std::size_t kPaletteFontCount = 20;
struct PaletteFontFile {
  std::uint8_t selector = 0;
  std::string_view path;
};
inline constexpr std::array<PaletteFontFile, kPaletteFontCount> kPaletteFontFiles = {{
    {1, "data\\fnt\\smlred1.fnt"},   {2, "data\\fnt\\smlblu1.fnt"},   {3, "data\\fnt\\smlgrn1.fnt"},
    {4, "data\\fnt\\smlyel1.fnt"},   {5, "data\\fnt\\smlppl1.fnt"},   {6, "data\\fnt\\smlcyn1.fnt"},
    {7, "data\\fnt\\smlwht1.fnt"},   {8, "data\\fnt\\smlwht2.fnt"},   {16, "data\\fnt\\stdwht2.fnt"},
    {17, "data\\fnt\\medred1.fnt"},  {18, "data\\fnt\\medblu1.fnt"},  {19, "data\\fnt\\medgrn1.fnt"},
    {20, "data\\fnt\\medyel1.fnt"},  {21, "data\\fnt\\medppl1.fnt"},  {22, "data\\fnt\\medcyn1.fnt"},
    {23, "data\\fnt\\medwht1.fnt"},  {24, "data\\fnt\\lnumred1.fnt"}, {25, "data\\fnt\\lnumwht1.fnt"},
    {26, "data\\fnt\\lnumred2.fnt"}, {27, "data\\fnt\\lnumwht2.fnt"},
}};
inline constexpr std::uint64_t kMaxPaletteFontBytes = 4'194'304;
inline constexpr std::uint64_t kMaxPaletteFontTotalBytes = 33'554'432;

// The weapon icons, indexed by weapon id 1 to 48 (index 0 stays empty), read from
// "data\icons\{variant}\{file}" with the variant folder "hi" or "lo".
inline constexpr std::size_t kWeaponIconSlots = 49;
inline constexpr std::array<std::string_view, kWeaponIconSlots> kWeaponIconFiles = {"",
                                                                                    "bazooka.img",
                                                                                    "hmissile.img",
                                                                                    "mortar.img",
                                                                                    "pigeon.img",
                                                                                    "grenade.img",
                                                                                    "cluster.img",
                                                                                    "banana.img",
                                                                                    "hcluster.img",
                                                                                    "shotgun.img",
                                                                                    "handgun.img",
                                                                                    "uzi.img",
                                                                                    "minigun.img",
                                                                                    "firepnch.img",
                                                                                    "dragball.img",
                                                                                    "kamikaze.img",
                                                                                    "prod.img",
                                                                                    "dynamite.img",
                                                                                    "mine.img",
                                                                                    "sheep.img",
                                                                                    "sprsheep.img",
                                                                                    "airstrke.img",
                                                                                    "homestrk.img",
                                                                                    "firestrk.img",
                                                                                    "postal.img",
                                                                                    "blwtorch.img",
                                                                                    "drill.img",
                                                                                    "girder.img",
                                                                                    "baseball.img",
                                                                                    "rope.img",
                                                                                    "bungee.img",
                                                                                    "parachut.img",
                                                                                    "teleport.img",
                                                                                    "sbanana.img",
                                                                                    "hgrenade.img",
                                                                                    "tamborin.img",
                                                                                    "mbbomb.img",
                                                                                    "petrolbm.img",
                                                                                    "mingvase.img",
                                                                                    "shpstrke.img",
                                                                                    "carpet.img",
                                                                                    "cow.img",
                                                                                    "oldwoman.img",
                                                                                    "clone.img",
                                                                                    "donkey.img",
                                                                                    "skipgo.img",
                                                                                    "surender.img",
                                                                                    "nuke.img",
                                                                                    "bullet.img"};
// Within a variant the icons are loaded in this order, which decides which icons the shared pixel
// budget still admits.
inline constexpr std::array<std::uint8_t, kWeaponIconSlots - 1> kWeaponIconLoadOrder = {
    41, 4,  33, 21, 22, 7,  14, 8,  18, 12, 39, 36, 47, 35, 27, 38, 43, 40, 48, 34, 44, 42, 24, 23,
    3,  20, 17, 30, 16, 31, 10, 45, 46, 28, 1,  6,  26, 13, 5,  2,  15, 37, 29, 9,  32, 11, 25, 19};
inline constexpr std::uint64_t kMaxIconFileBytes = 65'536;
inline constexpr std::uint16_t kMaxIconSide = 128;
inline constexpr std::uint64_t kMaxIconPixelBytes = 8'388'608;

// The wind images, left then right.
inline constexpr std::array<std::string_view, 2> kWindImageFiles = {"data\\img\\windl.img",
                                                                    "data\\img\\windr.img"};
inline constexpr std::uint64_t kMaxWindFileBytes = 65'536;
inline constexpr std::uint16_t kMaxWindWidth = 256;
inline constexpr std::uint16_t kMaxWindHeight = 64;

// The replay border: the presentation's sprite ids 9 to 13 at positions 0 to 4.
inline constexpr std::uint32_t kFirstReplayBorderSprite = 9;
inline constexpr std::array<std::string_view, 5> kReplayBorderFiles = {
    "data\\spr\\tvtop.spr", "data\\spr\\tvbottom.spr", "data\\spr\\tvleft.spr", "data\\spr\\tvright.spr",
    "data\\spr\\tvhigh.spr"};
inline constexpr std::uint64_t kMaxReplayBorderFileBytes = 4'194'304;
inline constexpr std::uint16_t kMaxReplayBorderWidth = 1024;
inline constexpr std::uint16_t kMaxReplayBorderHeight = 768;
inline constexpr std::uint64_t kMaxReplayBorderPixelBytes = 8'388'608;

// The reasons of the failure texts; each text is "{path}: {reason}".
inline constexpr std::string_view kMissingFont = "missing original clock font";
inline constexpr std::string_view kFontsExceedCache = "Original clock fonts exceed the bounded source cache.";
inline constexpr std::string_view kMissingIcon = "missing original icon";
inline constexpr std::string_view kOversizedIcon = "oversized original icon";
inline constexpr std::string_view kIconTooLarge = "original icon exceeds 128-pixel bounds";
inline constexpr std::string_view kIconsExceedBudget = "original icons exceed eight MiB";
inline constexpr std::string_view kMissingWind = "missing original wind artwork";
inline constexpr std::string_view kOversizedWind = "oversized original wind artwork";
inline constexpr std::string_view kWindTooLarge = "original wind artwork exceeds the bounded 256 × 64 extent";
inline constexpr std::string_view kMissingBorder = "missing original replay border";
inline constexpr std::string_view kOversizedBorder = "original replay border exceeds four MiB";
inline constexpr std::string_view kBorderExceedsCache =
    "original replay border exceeds the bounded presentation cache";

// A picture with the SHA-256 digest of its bytes as stored in the archive, by which painters tell
// whether a cached texture still shows the same artwork.
struct ResourceImage {
  preview::DecodedImage image;
  base::Digest source_digest{};
};
struct ResourceSprite {
  sprite_preview::DecodedFrame frame;
  base::Digest source_digest{};
};

// An item and its failure text are never both present; both are absent only for a replay border
// sprite whose first frame has no drawable area.
struct MatchUiResources {
  std::array<std::optional<std::string>, kPaletteFontCount> font_failures{};
  std::array<std::shared_ptr<const formats::FontStyle>, kPaletteFontCount> fonts{};
  std::array<std::optional<ResourceImage>, kWeaponIconSlots> highlighted_icons{};
  std::array<std::optional<std::string>, kWeaponIconSlots> highlighted_icon_failures{};
  std::array<std::optional<ResourceImage>, kWeaponIconSlots> plain_icons{};
  std::array<std::optional<std::string>, kWeaponIconSlots> plain_icon_failures{};
  std::array<std::optional<ResourceImage>, 2> wind_images{};
  std::array<std::optional<std::string>, 2> wind_failures{};
  std::array<std::optional<ResourceSprite>, 5> replay_border{};
  std::array<std::optional<std::string>, 5> replay_border_failures{};
  std::optional<ReplayAnimation> replay_animation{};
  std::optional<std::string> replay_animation_failure{};
};

// A frame to draw with the digest of the sprite it came from; both live as long as the record.
struct ReplaySpriteFrame {
  const sprite_preview::DecodedFrame* frame = nullptr;
  const base::Digest* source_digest = nullptr;
};

inline constexpr std::string_view kReplayNoRegistration =
    "The replay packet has no checked resource registration.";

// The list position of a palette font selector (1 to 8 and 16 to 27); none for any other selector,
// the team fonts' 9 to 15 among them.
[[nodiscard]] std::optional<std::size_t> palette_font_position(std::uint8_t selector) noexcept;
// The loaded font of a selector; null when the selector names no palette font or its font is absent.
[[nodiscard]] const formats::FontStyle* palette_font(const MatchUiResources& resources,
                                                     std::uint8_t selector) noexcept;
// The failure text kept for a selector's font; none when the font loaded or the selector names none.
[[nodiscard]] std::optional<std::string_view> palette_font_failure(const MatchUiResources& resources,
                                                                   std::uint8_t selector) noexcept;

// The frame that sprite 602 (the replay animation) shows at a phase, or the replay border sprite of
// ids 9 to 13; none when there is nothing to draw. Any other id is refused.
[[nodiscard]] std::expected<std::optional<ReplaySpriteFrame>, std::string> replay_animation_phase(
    const MatchUiResources& resources, std::uint32_t sprite, std::int32_t phase);

// Reads every item from the archive; never fails as a whole.
[[nodiscard]] std::shared_ptr<const MatchUiResources> load_match_ui_resources(
    const formats::DirArchive& archive);

}  // namespace zk::match_ui_resources
