// The scenery of a match's landscape theme: the sky gradient, the backdrop, the falling debris, the
// water layer with its fill colour and the rising bubbles, read from the theme's level archive
// (Level.dir) and the water archive of its water colour (Water.dir), with the colours the
// presentation derives from them. A failure here does not stop a match from loading: the match
// resources keep the text in place of the scene.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/owned_dir_archive.h"

namespace zk::formats {
struct ImgRecord;
}  // namespace zk::formats

namespace zk::preparation_reads {
class AssetFileReader;
}  // namespace zk::preparation_reads

namespace zk::terrain {
struct LandscapeTerrain;
}  // namespace zk::terrain

namespace zk::assets {
struct AssetFile;
}  // namespace zk::assets

namespace zk::resources {

class MatchArchiveCache;
class MatchResourceParts;
struct ResourcePart;

inline constexpr std::uint64_t kMaxThemeArchiveFileBytes = 4'194'304;
inline constexpr std::size_t kMaxThemeArchiveEntries = 4096;
inline constexpr std::size_t kMaxGradientColours = 20;

// One theme archive to read: the path as requested and the normalised path it must resolve to.
struct ThemeArchiveRequest {
  std::string path;
  std::string expected;
  friend bool operator==(const ThemeArchiveRequest&, const ThemeArchiveRequest&) = default;
};

// The level archive request, then the water archive request.
struct ThemeArchiveSelection {
  ThemeArchiveRequest level;
  ThemeArchiveRequest water;
  friend bool operator==(const ThemeArchiveSelection&, const ThemeArchiveSelection&) = default;
};

// A colour of a scene image: a palette index (an image without palette, or stored index 0), or the
// red, green and blue of the image's own palette entry.
struct SceneRgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const SceneRgb&, const SceneRgb&) = default;
};
using SceneColour = std::variant<std::uint8_t, SceneRgb>;

struct BubbleSprite {
  formats::SharedBytes bytes;
  std::uint64_t length = 0;
  std::uint32_t id = 0;
  std::uint8_t profile = 0;
};

// The four bubble sprites, looked up in the water archive in this order.
struct BubbleCandidate {
  std::uint32_t id;
  std::string_view entry;
};
inline constexpr std::array<BubbleCandidate, 4> kBubbleCandidates = {
    {{666, "bubble1.spr"}, {667, "bubble2.spr"}, {668, "bubble3.spr"}, {669, "bubble4.spr"}}};

struct SceneResources {
  std::vector<SceneColour> gradient;  // at most 20 distinct colours, top row first
  SceneColour fill{};
  std::vector<BubbleSprite> bubbles;  // in id order
  // The palette record the presentation builds from the three archives and the landscape, or its text.
  std::expected<std::shared_ptr<const ResourcePart>, base::TextError> theme_palette;
  formats::SharedBytes gradient_image;
  formats::SharedBytes backdrop_sprite;
  formats::SharedBytes debris_sprite;
  formats::SharedBytes water_layer_sprite;
  formats::SharedBytes fill_image;
  std::array<std::uint8_t, 32> level_digest{};
  std::array<std::uint8_t, 32> water_digest{};
  std::uint8_t debris_profile = 0;  // 0: a profile-0 record, 3: an ordinary theme sprite
};

struct SceneGradient {
  std::vector<SceneColour> gradient;
  SceneColour fill{};
};

// "{name}: {error}".
[[nodiscard]] std::string prefix_with_name(std::string_view name, std::string_view error);

// The colour of the first pixel of `row`.
[[nodiscard]] std::expected<SceneColour, base::TextError> scene_colour_at(const formats::ImgRecord& image,
                                                                          std::size_t row);
// The fill colour (top-left of fill.img) and the distinct first-column colours of the gradient.
[[nodiscard]] std::expected<SceneGradient, base::TextError> scene_gradient_colours(
    const formats::ImgRecord& fill, const formats::ImgRecord& gradient);

// The entry's bytes, or "{archive path} is missing {entry}.".
[[nodiscard]] std::expected<base::Bytes, base::TextError> theme_archive_entry(
    const formats::DirArchive& archive, std::string_view archive_path, std::string_view entry);

// The theme archive's file, read whole (at most 4 MiB), checked to be where it was asked for and as
// long as recorded.
[[nodiscard]] std::expected<assets::AssetFile, base::TextError> read_theme_archive_file(
    preparation_reads::AssetFileReader& reader, const ThemeArchiveRequest& request);

// Loads the scene of the two theme archives; both archives are parsed through the cache.
[[nodiscard]] std::expected<SceneResources, base::TextError> load_scene_resources(
    preparation_reads::AssetFileReader& reader, const formats::OwnedDirArchive& sprites,
    const terrain::LandscapeTerrain& landscape, const ThemeArchiveSelection& selection,
    MatchArchiveCache& cache, MatchResourceParts& parts);

}  // namespace zk::resources
