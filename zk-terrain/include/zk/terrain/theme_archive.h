// Terrain theme archives: the loader that reads a theme folder's "Level.dir" into a `TerrainTheme`
// (six pictures, the decoration objects named by "index.txt" with their settings and mirror images,
// one shared palette and the SHA-256 digest of the archive), the two text formats it reads (the
// object index and an object's settings), the picture decoder with its running pixel budget, and
// the check every loaded theme must pass before a generation stage may use it.
//
// The loader checks everything up front: a theme that loads and passes `check_terrain_theme` can be
// painted, decorated and turned into match terrain without any further refusal of its pictures.
// Every refusal is one message text and nothing of the theme is returned.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/terrain/resource_view.h"
#include "zk/terrain/terrain_math.h"

namespace zk::assets {
struct AssetStore;
struct AssetError;
}  // namespace zk::assets

namespace zk::formats {
class DirArchive;
class PaletteRegistry;
}  // namespace zk::formats

namespace zk::terrain {

struct TerrainCancelToken;

// The archive file of a theme folder is "{folder}/Level.dir" and holds at most 16 MiB.
inline constexpr std::string_view kThemeArchiveName = "Level.dir";
inline constexpr std::uint64_t kMaxThemeArchiveBytes = 16'777'216;
// One picture entry holds at most 64 MiB and decodes to at most 4,194,304 pixels.
inline constexpr std::uint64_t kMaxThemePictureEntryBytes = 67'108'864;
inline constexpr std::uint64_t kMaxThemePicturePixels = 4'194'304;
// All pictures of one load together (each object's mirror copy counted again), and the byte total
// that the theme check allows.
inline constexpr std::uint64_t kMaxThemeDecodedPixels = 16'777'216;
// "index.txt" holds at most 4096 bytes and 32 names of 1 to 31 bytes.
inline constexpr std::string_view kThemeIndexName = "index.txt";
inline constexpr std::size_t kMaxThemeIndexBytes = 4096;
inline constexpr std::size_t kMaxThemeObjectNames = 32;
inline constexpr std::size_t kMaxThemeObjectNameBytes = 31;
// An object's settings entry holds at most 256 bytes.
inline constexpr std::size_t kMaxObjectSettingsBytes = 256;
// Two objects per name: the picture and its mirror image.
inline constexpr std::size_t kMaxThemeObjects = 2 * kMaxThemeObjectNames;
// Object pictures are at most 1912 × 688 pixels.
inline constexpr std::uint16_t kMaxThemeObjectWidth = 1912;
inline constexpr std::uint16_t kMaxThemeObjectHeight = 688;
// The texture tile is exactly 256 × 256.
inline constexpr std::uint16_t kThemeTextureSide = 256;
// The narrowest grass picture any user of a theme accepts. Painting reads columns 0 to 127 and the
// match terrain samples the rim colour at column 128, so a theme whose grass picture is only 128
// pixels wide would generate but then fail at match start; the loader refuses it up front instead.
inline constexpr std::uint16_t kMinThemeGrassWidth = 129;

// The six required pictures, in loading order.
enum class ThemePicture : std::uint8_t { Texture = 0, Soil, Grass, BridgeLeft, Bridge, BridgeRight };
inline constexpr std::size_t kThemePictureCount = 6;
// "text.img", "soil.img", "grass.img", "bridge-l.img", "bridge.img", "bridge-r.img".
[[nodiscard]] std::string_view theme_picture_entry_name(ThemePicture picture) noexcept;

// The six settings of an object's ".inf" entry, as read (before the profile is applied).
struct ObjectSettings {
  std::int32_t weight = 0;         // 0 and above: relative chance of being chosen
  std::int32_t in_front = 0;       // non-zero: drawn over the landscape; zero: behind it
  std::int32_t second_plane = 0;   // non-zero: silhouette added to the second mask plane
  std::int32_t terrain_plane = 0;  // non-zero: silhouette added to the terrain plane
  std::int32_t reserve_cells = 0;  // non-zero: the object's cells are reserved after placement
  std::int32_t direction = 0;      // 0 left, 1 right, 2 up, 3 down: the side it rests on
  friend bool operator==(const ObjectSettings&, const ObjectSettings&) = default;
};

// One decoration picture of a loaded theme with its settings. Pixels are indices into the theme
// palette, 0 transparent, row-major, exactly width × height bytes.
struct ThemeObject {
  std::vector<std::uint8_t> pixels;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int32_t weight = 0;
  std::int32_t in_front = 0;
  bool second_plane = false;
  bool terrain_plane = false;
  bool reserve_cells = false;
  std::uint8_t direction = 0;
  friend bool operator==(const ThemeObject&, const ThemeObject&) = default;
};

// A loaded theme archive, owned by the build that loaded it.
struct TerrainTheme {
  std::array<IndexedImage, kThemePictureCount> pictures;   // in `ThemePicture` order
  std::vector<ThemeObject> objects;                        // two per index name, at most 64
  std::array<std::uint8_t, kThemePaletteBytes> palette{};  // 256 RGB triples; index 0 unused
  std::array<std::uint8_t, 32> archive_digest{};           // SHA-256 of the whole "Level.dir"

  [[nodiscard]] const IndexedImage& picture(ThemePicture which) const noexcept {
    return pictures[static_cast<std::size_t>(which)];
  }
  [[nodiscard]] const IndexedImage& texture() const noexcept { return picture(ThemePicture::Texture); }
  [[nodiscard]] const IndexedImage& soil() const noexcept { return picture(ThemePicture::Soil); }
  [[nodiscard]] const IndexedImage& grass() const noexcept { return picture(ThemePicture::Grass); }
  [[nodiscard]] const IndexedImage& bridge_left() const noexcept { return picture(ThemePicture::BridgeLeft); }
  [[nodiscard]] const IndexedImage& bridge() const noexcept { return picture(ThemePicture::Bridge); }
  [[nodiscard]] const IndexedImage& bridge_right() const noexcept {
    return picture(ThemePicture::BridgeRight);
  }
};

// The caller-supplied archive reader: the whole file at a game-data relative path, with the
// contract of the asset store's whole-file read.
using ThemeArchiveReader =
    std::function<std::expected<std::vector<std::uint8_t>, assets::AssetError>(std::string_view path)>;

// Loads and checks the theme in folder `theme` (a game-data relative path; trailing "/" and "\" are
// ignored). A null token never cancels.
[[nodiscard]] std::expected<TerrainTheme, base::TextError> load_pipeline_theme(
    const assets::AssetStore& store, std::string_view theme, TerrainCancelToken* token = nullptr);
[[nodiscard]] std::expected<TerrainTheme, base::TextError> load_pipeline_theme(
    const ThemeArchiveReader& reader, std::string_view theme, TerrainCancelToken* token = nullptr);

// The same load from archive bytes already read (steps after the read: size bound, digest, parse,
// pictures, objects, palette, check). Tests and fuzzing use it directly.
[[nodiscard]] std::expected<TerrainTheme, base::TextError> load_theme_archive_bytes(
    std::span<const std::uint8_t> archive, TerrainCancelToken* token = nullptr);

// The digest of a theme that loads and checks, for sharing a landscape with its theme's identity.
[[nodiscard]] std::expected<std::array<std::uint8_t, 32>, base::TextError> load_terrain_theme(
    const ThemeArchiveReader& reader, std::string_view theme);

// The same digest from the store's file. A theme file whose opened object still carries the stamp it
// had when it last loaded here is the same file the store would read, so its digest is answered
// without reading and checking the archive again; any other file is loaded as above.
[[nodiscard]] std::expected<std::array<std::uint8_t, 32>, base::TextError> load_terrain_theme(
    const assets::AssetStore& store, std::string_view theme);

// One picture entry decoded into `registry`'s slots; `decoded_pixels` is the load's running total,
// checked and updated before the colours are mapped.
[[nodiscard]] std::expected<IndexedImage, base::TextError> decode_theme_picture(
    std::span<const std::uint8_t> entry, formats::PaletteRegistry& registry, std::uint64_t& decoded_pixels,
    TerrainCancelToken* token = nullptr);

// The bytes of entry `name`, or "Terrain theme is missing {}." with the name.
[[nodiscard]] std::expected<std::span<const std::uint8_t>, base::TextError> find_theme_entry(
    const formats::DirArchive& archive, std::string_view name);

// The object names of "index.txt", as written, in order.
[[nodiscard]] std::expected<std::vector<std::string>, base::TextError> parse_theme_index(
    std::span<const std::uint8_t> text);

// The six settings of an object's ".inf" entry.
[[nodiscard]] std::expected<ObjectSettings, base::TextError> parse_object_settings(
    std::span<const std::uint8_t> text);

// The object as stored with `settings` applied (flags made boolean), and its mirror image: pixels
// reversed left to right, direction 0 and 1 swapped; a picture that indexed drawing refuses gives
// the drawing error's sentence.
[[nodiscard]] ThemeObject make_theme_object(IndexedImage picture, const ObjectSettings& settings);
[[nodiscard]] std::expected<ThemeObject, base::TextError> mirror_theme_object(const ThemeObject& object);

// A theme's landscape texture alone, in colour, for the preview that shows a theme before it is
// chosen: the 256 × 256 "text.img" through its own palette.
[[nodiscard]] std::expected<ResourceImage, base::TextError> load_theme_texture(
    const ThemeArchiveReader& reader, std::string_view theme);

// The theme and water colour folders a menu offers: key (the folder's name) → the folder's name as
// stored.
using ThemeCatalogue = std::map<std::string, std::string, std::less<>>;

// One entry of the theme list.
struct ThemeChoice {
  std::string theme_key;
  std::string title;
  std::string water_key;
  std::string theme_folder;
  std::string water_folder;
  friend bool operator==(const ThemeChoice&, const ThemeChoice&) = default;
};

// Walks a theme catalogue; `next_theme_choice` advances it.
struct ThemeChoiceCursor {
  ThemeCatalogue::const_iterator at;
  ThemeCatalogue::const_iterator end;
};

// The preferred water colour of a theme key: the built-in table's, "blue" for any other key.
[[nodiscard]] std::string_view theme_water_colour(std::string_view theme_key) noexcept;
// The built-in table's display title of a theme key (compared byte for byte), or nothing for a key
// the table does not hold.
[[nodiscard]] std::optional<std::string_view> built_in_theme_title(std::string_view theme_key) noexcept;

// The water colour a theme is shown with: its key and its folder as stored.
struct ThemeWater {
  std::string key;
  std::string folder;
  friend bool operator==(const ThemeWater&, const ThemeWater&) = default;
};
// The catalogued colour the theme key prefers, else the one keyed "blue", else the first in key
// order; with no colour catalogued, the preferred colour's name as both key and folder.
[[nodiscard]] ThemeWater theme_water_choice(std::string_view theme_key, const ThemeCatalogue& waters);
// A display title: each run of ASCII letters and digits starts upper case and continues lower case;
// every other byte becomes a space.
[[nodiscard]] std::string title_from_folder_name(std::string_view folder);
// The next theme with its title and water colour, or nothing when the themes are exhausted.
[[nodiscard]] std::optional<ThemeChoice> next_theme_choice(ThemeChoiceCursor& themes,
                                                           const ThemeCatalogue& waters);

// Nothing for a usable theme, otherwise the code of the first rule it breaks:
// 3 more than 64 objects; 2 a picture with a zero side, too many pixels or a wrong byte count; 3 a
// texture other than 256 × 256 or a grass picture narrower than `kMinThemeGrassWidth`; 3 more than
// 16,777,216 bytes of pictures in all; 4 an object with a direction above 3, a negative weight, a
// side above 1912 × 688 or a weight sum beyond the signed 32-bit range.
[[nodiscard]] std::expected<void, TerrainGenError> check_terrain_theme(const TerrainTheme& theme) noexcept;

}  // namespace zk::terrain
