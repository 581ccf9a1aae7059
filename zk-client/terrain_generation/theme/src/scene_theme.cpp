// Loading a theme's scenery for the previews: the theme archive and its soil picture first (their
// failures end the load), then every optional picture and sprite, each failure kept as a warning,
// the decoration objects found by scanning the archive, and the water archive's two pieces.
#include "zk/theme/scene_theme.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/ascii.h"
#include "zk/base/try.h"
#include "zk/formats/dir_archive.h"

namespace zk::theme {

namespace {

// The theme's own pictures, which are never decoration objects.
constexpr std::array<std::string_view, 7> kStNotObjects = {
    "soil.img", "text.img", "grass.img", "bridge.img", "gradient.img", "bridge-l.img", "bridge-r.img"};
// Compared with lower-cased names, so an entry stored as "TREE.IMG" is a picture too.
constexpr std::string_view kStPictureSuffix = ".img";

// The read has finished before this call, so it only sorts the result: a value moves into the
// field, while a failure leaves the field empty and adds its text. Warnings therefore stand in the
// order of the calls.
template <typename T>
void st_optional(std::optional<T>& field, std::expected<T, base::TextError> read,
                 std::vector<std::string>& warnings) {
  if (read) {
    field = *std::move(read);
  } else {
    warnings.push_back(std::move(read).error().message());
  }
}

void st_objects(const formats::DirArchive& archive, const MenuArtDecoders& decoders, SceneTheme& theme) {
  for (const formats::DirEntry& entry : archive.entries()) {
    const std::string lower = base::ascii_lowered(entry.name);
    // Sprites, index.txt and .inf files are passed over before decoding, so they add no warnings.
    if (!lower.ends_with(kStPictureSuffix)) continue;
    // Skipping these before decoding also keeps a broken grass.img to one warning, the one its own
    // optional read has already added.
    if (std::find(kStNotObjects.begin(), kStNotObjects.end(), lower) != kStNotObjects.end()) continue;
    auto picture = decoders.decode_picture(entry.payload);
    if (!picture) {
      // The warning keeps the archive's own spelling of the name, while an object's name is
      // lower-cased.
      theme.warnings.push_back(fmt::format("{}: {}", entry.name, picture.error().message()));
      continue;
    }
    // For "tree.img" the cut keeps 8 - 4 = 4 characters, "tree".
    theme.objects.push_back(
        ThemeObject{lower.substr(0, lower.size() - kStPictureSuffix.size()), *std::move(picture)});
  }
  // The order doesn't depend on where entries stand in the archive. Sorting follows the cut of the
  // suffix, which matters: "rock" comes before "rock-a", but "rock-a.img" would come before
  // "rock.img".
  std::sort(theme.objects.begin(), theme.objects.end(),
            [](const ThemeObject& a, const ThemeObject& b) { return a.name < b.name; });
}

void st_water(const assets::AssetStore& store, std::string_view water, const MenuArtDecoders& decoders,
              SceneTheme& theme) {
  auto bytes = read_archive_file(store, fmt::format("Data/Water/{}/Water.dir", water));
  if (!bytes) {
    theme.warnings.push_back(std::move(bytes).error().message());
    // Without its archive the water gives this one warning, not one for each piece, and both water
    // fields stay empty.
    return;
  }
  // The bytes and the archive end with this function; what the scene keeps are decoded pictures
  // that own their pixels.
  const auto archive = formats::parse_dir_archive(*bytes);
  if (!archive) {
    theme.warnings.push_back(fmt::format("Water.dir: {}", archive.error().message()));
    return;
  }
  // The layer and the fill are read independently, so a missing layer doesn't cost the scene its
  // fill colour.
  st_optional(theme.water_layer,
              read_archive_sprite(*archive, "layer\\layer.spr", kBackdropSpriteMode, decoders),
              theme.warnings);
  st_optional(theme.water_fill, read_archive_picture(*archive, "fill.img", decoders), theme.warnings);
}

}  // namespace

std::string theme_slug(std::string_view name) {
  std::string slug;
  slug.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A character of several bytes is one character, so it gives one hyphen at most.
    std::size_t length = 1;
    // Tested from the highest lead byte down, since each lower bound also admits the longer forms.
    // Bytes below 0xC0, stray continuation bytes included, count as one character each.
    if (byte >= 0xF0) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC0) {
      length = 2;
    }
    // Advancing before the branches lets the apostrophe's continue move on. The clamp handles a
    // character cut off by the end: in "a\xE2" the lead byte asks for 3 bytes at i = 1, but one is
    // left, so i becomes 2.
    i += std::min(length, name.size() - i);
    const char c = static_cast<char>(byte);
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      slug.push_back(c);
    } else if (c >= 'A' && c <= 'Z') {
      slug.push_back(base::ascii_lower(c));
    } else if (c == '\'') {
      continue;
    } else if (!slug.empty() && slug.back() != '-') {
      // In "Caf\xC3\xA9 Row" the accented letter adds the hyphen and the space finds it already
      // there, which gives "caf-row".
      slug.push_back('-');
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  // Empty when the name holds no ASCII letter or digit.
  return slug;
}

std::expected<std::vector<std::uint8_t>, base::TextError> read_archive_file(const assets::AssetStore& store,
                                                                            std::string_view path) {
  auto file = assets::read_asset_file(store, path);
  if (!file) return std::unexpected(base::TextError(assets::display_asset_error(file.error())));
  // The explicit move is needed because a member of a local is not moved by a plain return; the
  // whole file would be copied.
  return std::move(file->bytes);
}

std::expected<ThemePicture, base::TextError> read_archive_picture(const formats::DirArchive& archive,
                                                                  std::string_view entry,
                                                                  const MenuArtDecoders& decoders) {
  const formats::DirEntry* found = formats::find_dir_entry(archive, entry);
  // Messages name the entry as the caller asked for it, not as the archive spells it.
  if (found == nullptr) return std::unexpected(base::TextError(fmt::format("{} not found", entry)));
  auto picture = decoders.decode_picture(found->payload);
  if (!picture)
    return std::unexpected(base::TextError(fmt::format("{}: {}", entry, picture.error().message())));
  return picture;
}

std::expected<ThemeSprite, base::TextError> read_archive_sprite(const formats::DirArchive& archive,
                                                                std::string_view entry, std::uint8_t mode,
                                                                const MenuArtDecoders& decoders) {
  const formats::DirEntry* found = formats::find_dir_entry(archive, entry);
  if (found == nullptr) return std::unexpected(base::TextError(fmt::format("{} not found", entry)));
  // The mode goes to the decoder unchecked, so the caller must pass the one that suits the entry.
  auto sprite = decoders.decode_sprite(found->payload, mode);
  if (!sprite)
    return std::unexpected(base::TextError(fmt::format("{}: {}", entry, sprite.error().message())));
  return sprite;
}

std::expected<SceneTheme, base::TextError> load_scene_theme(const assets::AssetStore& store,
                                                            std::string_view theme, std::string_view water,
                                                            const MenuArtDecoders& decoders) {
  // 1 to 3: the theme archive and its soil picture, without which there is no scene.
  const std::vector<std::uint8_t> bytes =
      ZK_TRY(read_archive_file(store, fmt::format("Data/LEVEL/{}/LEVEL.DIR", theme)));
  const auto archive = formats::parse_dir_archive(bytes);
  if (!archive) {
    // The theme's name goes into the text because the parser is given only bytes.
    return std::unexpected(
        base::TextError(fmt::format("{} LEVEL.DIR: {}", theme, archive.error().message())));
  }
  SceneTheme scene;
  // A failure returns from here, before any optional piece is read, so the caller gets this one
  // error and no warnings.
  scene.soil = ZK_TRY(read_archive_picture(*archive, "soil.img", decoders));

  // 4 to 7: everything else is optional.
  st_optional(scene.grass, read_archive_picture(*archive, "grass.img", decoders), scene.warnings);
  st_optional(scene.gradient, read_archive_picture(*archive, "gradient.img", decoders), scene.warnings);
  st_optional(scene.back, read_archive_sprite(*archive, "back.spr", kBackdropSpriteMode, decoders),
              scene.warnings);
  st_optional(scene.debris, read_archive_sprite(*archive, "debris.spr", kDebrisSpriteMode, decoders),
              scene.warnings);
  st_objects(*archive, decoders, scene);
  // Read last, so water warnings follow those of the theme and its objects; the tests rely on that
  // order.
  st_water(store, water, decoders, scene);

  scene.slug = theme_slug(theme);
  return scene;
}

}  // namespace zk::theme
