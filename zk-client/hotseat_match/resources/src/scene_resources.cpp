// The scene of a landscape theme: the two theme archives, their entries, and the colours derived
// from the gradient and fill images.
#include "zk/resources/scene_resources.h"

#include "resource_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/spr.h"
#include "zk/formats/theme_sprite.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/archive_cache.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/match_sprites.h"

namespace zk::resources {
namespace {

// The gradient, backdrop and debris entries are looked up in the level archive; the layer and fill
// entries come from the water archive. All five are required by load_scene_resources.
constexpr std::string_view kGradient = "gradient.img";
constexpr std::string_view kBackdrop = "back.spr";
constexpr std::string_view kDebris = "debris.spr";
constexpr std::string_view kWaterLayer = "layer\\layer.spr";
constexpr std::string_view kFill = "fill.img";

// Copies the bytes into a buffer of their own, so the finished scene does not depend on the
// archive or file they came from.
formats::SharedBytes share(base::Bytes bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// Only decodes the image and puts the entry name in front of any error. It does not check that the
// image is indexed; check_indexed does that and must follow.
std::expected<formats::ImgRecord, base::TextError> indexed_image(base::Bytes bytes, std::string_view name) {
  auto image = formats::read_img_exact(bytes);
  if (!image) return std::unexpected(text(prefix_with_name(name, image.error().message())));
  return *image;
}

// Refuses images that are not eight-bit and images with a zero side, so the colour code has a
// first pixel to read.
std::expected<void, base::TextError> check_indexed(const formats::ImgRecord& image, std::string_view name) {
  if (!image.eight_bits || image.width == 0 || image.height == 0) {
    return std::unexpected(text(fmt::format("{} requires a nonempty indexed theme image.", name)));
  }
  return {};
}

// Parses the sprite only to validate it. A sprite can parse and still have no frames, so that is
// refused separately.
std::expected<void, base::TextError> check_plain(base::Bytes bytes, std::string_view name) {
  const auto sprite = formats::read_plain_theme_spr(bytes);
  if (!sprite) return std::unexpected(text(prefix_with_name(name, sprite.error().message())));
  if (sprite->frame_count == 0)
    return std::unexpected(text(fmt::format("{} has no plain theme frames.", name)));
  return {};
}

// 0 for a profile-0 record, 3 for an ordinary theme sprite.
std::expected<std::uint8_t, base::TextError> debris_profile(base::Bytes bytes) {
  std::uint16_t frames = 0;
  std::uint8_t profile = 0;
  // Whether the envelope reads decides the branch for good. If it reads but its metadata does not
  // parse, the result is an error and the theme format is not tried.
  if (const auto envelope = formats::read_spr_envelope(bytes)) {
    const auto metadata = formats::parse_spr_metadata(*envelope, formats::SprProfile::Packed80);
    if (!metadata) return std::unexpected(text(prefix_with_name(kDebris, metadata.error().message())));
    frames = metadata->frame_count;
  } else {
    const auto theme = formats::parse_theme_spr(bytes, formats::SprProfile::Theme80);
    if (!theme) return std::unexpected(text(prefix_with_name(kDebris, theme.error().message())));
    frames = theme->metadata.frame_count;
    profile = 3;
  }
  if (frames == 0) return std::unexpected(base::TextError("debris.spr has no ordinary theme frames."));
  return profile;
}

}  // namespace

std::string prefix_with_name(std::string_view name, std::string_view error) {
  return fmt::format("{}: {}", name, error);
}

// Takes the first pixel of a row and returns either a palette colour or the bare stored index.
// Callers must expect both forms.
std::expected<SceneColour, base::TextError> scene_colour_at(const formats::ImgRecord& image,
                                                            std::size_t row) {
  if (!image.eight_bits)
    return std::unexpected(base::TextError("Scene color preparation requires an indexed IMG."));
  const auto pixels = formats::img_row_bytes(image, row);
  if (image.width == 0 || !pixels || pixels->empty()) {
    return std::unexpected(base::TextError("Scene color pixel is outside the selected IMG."));
  }
  const std::uint8_t p = (*pixels)[0];
  // Without a palette there is nothing to look up, and index 0 has no palette entry, so both cases
  // return the index itself. Past this line p is at least 1, so p - 1 cannot wrap below zero.
  if (!image.palette || p == 0) return SceneColour{p};
  const base::Bytes palette = *image.palette;
  // With 4 palette entries the stored indexes 1 to 4 are valid, and 5 is refused because 5 - 1 is
  // not below 4. The palette must also hold exactly three bytes per entry, which keeps the reads
  // below in range.
  const std::size_t count = image.palette_count;
  // Stored index 1 is the first palette entry.
  if (count > 255 || palette.size() != 3 * count || std::size_t{p} - 1 >= count) {
    return std::unexpected(text(fmt::format("Scene IMG stored index{} exceeds its compact palette.", p)));
  }
  // Stored index 5 gives offset 12, so its colour is in bytes 12, 13 and 14.
  const std::size_t at = 3 * (std::size_t{p} - 1);
  return SceneColour{SceneRgb{palette[at], palette[at + 1], palette[at + 2]}};
}

// Takes the fill colour from the first row of the fill image, then walks down the first column of
// the gradient and keeps each distinct colour in order of first appearance.
std::expected<SceneGradient, base::TextError> scene_gradient_colours(const formats::ImgRecord& fill,
                                                                     const formats::ImgRecord& gradient) {
  SceneGradient result;
  result.fill = ZK_TRY(scene_colour_at(fill, 0));
  if (gradient.height == 0)
    return std::unexpected(base::TextError("The selected gradient has no first-column color."));
  // The limit counts distinct colours, not rows. Once it is reached the remaining rows are not
  // read, so a bad index further down goes unreported.
  for (std::size_t row = 0; row < gradient.height && result.gradient.size() < kMaxGradientColours; ++row) {
    const SceneColour colour = ZK_TRY(scene_colour_at(gradient, row));
    // The search covers all colours kept so far and not just the previous one: rows A, A, B, A
    // give A, B.
    if (std::find(result.gradient.begin(), result.gradient.end(), colour) == result.gradient.end()) {
      result.gradient.push_back(colour);
    }
  }
  return result;
}

// The archive path is used only in the error text; the lookup depends on the entry name alone.
std::expected<base::Bytes, base::TextError> theme_archive_entry(const formats::DirArchive& archive,
                                                                std::string_view archive_path,
                                                                std::string_view entry) {
  const formats::DirEntry* found = formats::find_dir_entry(archive, entry);
  if (found == nullptr) return std::unexpected(text(fmt::format("{} is missing {}.", archive_path, entry)));
  return found->payload;
}

// Reads one archive file and accepts it only if it is within the size limit, resolves to the
// expected path and has as many bytes as its stated length.
std::expected<assets::AssetFile, base::TextError> read_theme_archive_file(
    preparation_reads::AssetFileReader& reader, const ThemeArchiveRequest& request) {
  auto file = reader.read_file(request.path);
  if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
  // The stated length and the actual byte count are both tested, because they are not compared
  // with each other until later.
  if (file->length > kMaxThemeArchiveFileBytes || file->bytes.size() > kMaxThemeArchiveFileBytes) {
    return std::unexpected(text(fmt::format("{} exceeds the bounded theme archive size.", request.path)));
  }
  const auto resolved = assets::normalize_asset_path(file->path);
  if (!resolved) return std::unexpected(text(assets::display_asset_error(resolved.error())));
  // The asset store resolves names without regard to case, so the comparison does too.
  const auto expected = assets::normalize_asset_path(request.expected);
  // An expected path that cannot be normalized counts as a mismatch. The test on expected must
  // stay first, since the key may be read only when there is a value.
  const bool same_path = expected && expected->key == resolved->key;
  if (!same_path || file->length != file->bytes.size()) {
    return std::unexpected(text(fmt::format("{} changed during theme preparation.", request.path)));
  }
  // The explicit move is needed because the file sits inside the result object; returning it
  // plainly would copy all its bytes.
  return std::move(*file);
}

// Builds the scene from the two theme archives. Any failure returns an error and no partial scene;
// only the bubble sprites may be absent.
std::expected<SceneResources, base::TextError> load_scene_resources(
    preparation_reads::AssetFileReader& reader, const formats::OwnedDirArchive& sprites,
    const terrain::LandscapeTerrain& landscape, const ThemeArchiveSelection& selection,
    MatchArchiveCache& cache, MatchResourceParts& parts) {
  const assets::AssetFile level_file = ZK_TRY(read_theme_archive_file(reader, selection.level));
  const assets::AssetFile water_file = ZK_TRY(read_theme_archive_file(reader, selection.water));

  const auto level_parse = load_cached_dir_archive(cache, level_file.path, level_file.bytes);
  if (!level_parse)
    return std::unexpected(text(prefix_with_name(level_file.path, level_parse.error().message())));
  const auto water_parse = load_cached_dir_archive(cache, water_file.path, water_file.bytes);
  if (!water_parse)
    return std::unexpected(text(prefix_with_name(water_file.path, water_parse.error().message())));
  // These refer to the values held in the two parse results above, which must stay alive until the
  // function returns.
  const SharedDirArchive& level_archive = *level_parse;
  const SharedDirArchive& water_archive = *water_parse;

  if (level_archive->entries().size() > kMaxThemeArchiveEntries) {
    return std::unexpected(text(fmt::format("{} exceeds the bounded theme entry count.", level_file.path)));
  }
  if (water_archive->entries().size() > kMaxThemeArchiveEntries) {
    return std::unexpected(text(fmt::format("{} exceeds the bounded theme entry count.", water_file.path)));
  }
  const formats::DirArchive level = formats::view_owned_dir_archive(*level_archive);
  const formats::DirArchive water = formats::view_owned_dir_archive(*water_archive);

  const base::Bytes gradient_bytes = ZK_TRY(theme_archive_entry(level, selection.level.path, kGradient));
  const base::Bytes backdrop_bytes = ZK_TRY(theme_archive_entry(level, selection.level.path, kBackdrop));
  const base::Bytes debris_bytes = ZK_TRY(theme_archive_entry(level, selection.level.path, kDebris));
  const base::Bytes layer_bytes = ZK_TRY(theme_archive_entry(water, selection.water.path, kWaterLayer));
  const base::Bytes fill_bytes = ZK_TRY(theme_archive_entry(water, selection.water.path, kFill));

  SceneResources scene;
  for (const BubbleCandidate& candidate : kBubbleCandidates) {
    const formats::DirEntry* entry = formats::find_dir_entry(water, candidate.entry);
    // A missing bubble is skipped, but one that is present and matches no profile fails the whole
    // load. The bubbles found keep the order of the candidate list.
    if (entry == nullptr) continue;
    const auto profile = detect_ordinary_sprite_profile(entry->payload);
    if (!profile) return std::unexpected(text(prefix_with_name(candidate.entry, profile.error().message())));
    scene.bubbles.push_back(BubbleSprite{share(entry->payload), entry->payload.size(), candidate.id,
                                         formats::spr_profile_number(*profile)});
  }

  const formats::ImgRecord gradient = ZK_TRY(indexed_image(gradient_bytes, kGradient));
  const formats::ImgRecord fill = ZK_TRY(indexed_image(fill_bytes, kFill));
  ZK_TRY(check_indexed(gradient, kGradient));
  ZK_TRY(check_indexed(fill, kFill));
  // Left non-const so that its colour list can be moved into the scene below.
  SceneGradient colours = ZK_TRY(scene_gradient_colours(fill, gradient));

  ZK_TRY(check_plain(backdrop_bytes, kBackdrop));
  ZK_TRY(check_plain(layer_bytes, kWaterLayer));
  scene.debris_profile = ZK_TRY(debris_profile(debris_bytes));

  // Runs after the required entries have been checked, so a theme refused above does not get this
  // far.
  scene.theme_palette = parts.prepare_scene_palette(sprites, *level_archive, *water_archive, landscape);
  scene.gradient = std::move(colours.gradient);
  scene.fill = colours.fill;
  // The entry bytes come from archives held by this call, so each one is copied before it goes
  // into the scene.
  scene.gradient_image = share(gradient_bytes);
  scene.backdrop_sprite = share(backdrop_bytes);
  scene.debris_sprite = share(debris_bytes);
  scene.water_layer_sprite = share(layer_bytes);
  scene.fill_image = share(fill_bytes);
  // Both digests cover the complete archive files and not just the entries used, so a change
  // anywhere in a file alters its digest.
  scene.level_digest = base::sha256(level_file.bytes);
  scene.water_digest = base::sha256(water_file.bytes);
  return scene;
}

}  // namespace zk::resources
