// The terrain theme loader: reads a theme folder's archive, decodes its six pictures and its objects
// into one palette, reads the object index and the objects' settings, mirrors every object and
// checks the result. Every refusal is the sentence the user sees; nothing of a refused theme is kept.
#include "zk/terrain/theme_archive.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "text_failure.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/ascii.h"
#include "zk/base/byte_text.h"
#include "zk/base/bytes.h"
#include "zk/base/indexed_draw.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/formats/decimal_text.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::terrain {
namespace {

constexpr std::string_view kArchiveTooLarge = "Terrain theme archive exceeds 16 MiB.";
constexpr std::string_view kIndexTooLarge = "Terrain object index exceeds 4096 bytes.";
constexpr std::string_view kIndexBounds = "Terrain object index exceeds the supported name/count bounds.";
constexpr std::string_view kIndexUnterminated = "Terrain object index is missing its terminator.";
constexpr std::string_view kIndexBadName = "Terrain object index has an unsupported name.";
constexpr std::string_view kSettingsTooLarge = "Terrain object settings exceed 256 bytes.";
constexpr std::string_view kSettingsMissing = "Terrain object needs six signed decimal settings.";
constexpr std::string_view kSettingsOverflow = "Terrain object has an invalid signed setting.";
constexpr std::string_view kSettingsProfile = "Terrain object settings are outside the supported profile.";
constexpr std::string_view kUnboundedImage = "Terrain theme requires bounded indexed images.";
constexpr std::string_view kSizeOverflow = "Terrain theme size overflow.";
constexpr std::string_view kDecodedTooLarge = "Decoded terrain theme exceeds 16 MiB.";

// The position is the ThemePicture value, and the loader stores entry i as theme.pictures[i].
// Position 0 is also the land texture that load_theme_texture reads, so reordering the names would
// exchange pictures.
constexpr std::array<std::string_view, kThemePictureCount> kPictureNames = {
    "text.img", "soil.img", "grass.img", "bridge-l.img", "bridge.img", "bridge-r.img"};

// The white space of both theme text formats.
[[nodiscard]] constexpr bool is_theme_space(std::uint8_t byte) noexcept {
  return base::is_ascii_space(static_cast<char>(byte));
}

// A refused asset path or a failed read, in the sentence the asset store shows for it.
constexpr auto asset_text = [](const assets::AssetError& error) {
  return base::TextError(assets::display_asset_error(error));
};

// The sentence of an IMG record that the theme cannot use.
[[nodiscard]] std::unexpected<base::TextError> image_failure(formats::ImgError::Kind kind,
                                                             std::uint64_t value) {
  return std::unexpected(base::TextError(formats::ImgError::of(kind, value).message()));
}

// Cuts trailing "/" and "\" bytes. UTF-8 continuation and lead bytes are never 0x2F or 0x5C, so a
// final multi-byte character stops the cut like any other character.
[[nodiscard]] std::string_view trim_separators(std::string_view name) noexcept {
  while (!name.empty() && (name.back() == '/' || name.back() == '\\')) name.remove_suffix(1);
  return name;
}

// The mirror image of an object: a clear picture of the same size into which the object is stamped
// flipped left to right, resting on the opposite side when it rests left or right. A picture that
// indexed drawing refuses gives the drawing error's sentence.
[[nodiscard]] std::expected<void, base::TextError> mirror_in_place(ThemeObject& object) {
  const auto drawing_text = [](const base::IndexedDrawError& error) {
    return base::TextError(error.message());
  };
  const std::uint32_t width = object.width;
  const std::uint32_t height = object.height;
  const auto source =
      ZK_TRY_WITH(base::indexed_source_view(object.pixels, width, height, width), drawing_text);
  // A separate buffer is needed: flipping within the same pixels would overwrite the right half
  // before it is read.
  std::vector<std::uint8_t> pixels(std::size_t{width} * height, 0);
  const base::IndexedClip clip{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
  auto target = ZK_TRY_WITH(base::indexed_target_view(pixels, width, height, width, clip), drawing_text);
  const base::IndexedStampRequest whole{.width = clip.right, .height = clip.bottom, .mirror = true};
  ZK_TRY_WITH(base::stamp_indexed(target, source, whole), drawing_text);
  // The object is changed only after the stamp succeeded, so a failure leaves it as it was. The
  // source view refers to the old pixels and must not be used after this.
  object.pixels = std::move(pixels);
  // Swaps left (0) and right (1). Up and down, 2 and 3, are not affected by a left to right flip.
  if (object.direction <= 1) object.direction = static_cast<std::uint8_t>(1 - object.direction);
  return {};
}

// The area is computed in 64 bits, since a product such as 65536 × 65536 would wrap to 0 in 32
// bits and pass the limit. Empty pictures are refused, and the buffer must match the area exactly.
[[nodiscard]] bool valid_picture(const IndexedImage& image) noexcept {
  const std::uint64_t area = std::uint64_t{image.width} * image.height;
  return image.width != 0 && image.height != 0 && area <= kMaxThemePicturePixels &&
         image.pixels.size() == area;
}

[[nodiscard]] bool valid_picture(const ThemeObject& object) noexcept {
  const std::uint64_t area = std::uint64_t{object.width} * object.height;
  return object.width != 0 && object.height != 0 && area <= kMaxThemePicturePixels &&
         object.pixels.size() == area;
}

}  // namespace

// A value outside the enumeration's pictures gives an empty name instead of reading past the
// table.
std::string_view theme_picture_entry_name(ThemePicture picture) noexcept {
  const auto index = static_cast<std::size_t>(picture);
  return index < kPictureNames.size() ? kPictureNames[index] : std::string_view{};
}

// The result is a view of the entry's payload, so the archive and the bytes it was parsed from
// must outlive it.
std::expected<std::span<const std::uint8_t>, base::TextError> find_theme_entry(
    const formats::DirArchive& archive, std::string_view name) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, name);
  if (entry == nullptr)
    return std::unexpected(base::TextError(fmt::format("Terrain theme is missing {}.", name)));
  return entry->payload;
}

// Names are separated by white space and the list ends at a lone "!"; anything after that is not
// read. Only a list with exactly the maximum number of names may do without the terminator, so
// five names with no "!" are refused. Repeated names are kept.
std::expected<std::vector<std::string>, base::TextError> parse_theme_index(
    std::span<const std::uint8_t> text) {
  if (text.size() > kMaxThemeIndexBytes) return fail(kIndexTooLarge);
  std::vector<std::string> names;
  names.reserve(kMaxThemeObjectNames);
  std::size_t pos = 0;
  for (;;) {
    while (pos < text.size() && is_theme_space(text[pos])) ++pos;
    if (pos == text.size()) break;
    const std::size_t start = pos;
    while (pos < text.size() && !is_theme_space(text[pos])) ++pos;
    // Only a token of exactly one byte can be the terminator; a name that merely begins with "!"
    // is an ordinary name.
    const auto token = text.subspan(start, pos - start);
    // The terminator is tested first, so that "!" after 32 names still ends the list.
    if (token.size() == 1 && token[0] == '!') return names;
    // The count is tested before the name is added, so the list never grows beyond its limit.
    if (token.size() > kMaxThemeObjectNameBytes || names.size() == kMaxThemeObjectNames)
      return fail(kIndexBounds);
    if (!zk::base::is_utf8(token)) return fail(kIndexBadName);
    const std::string_view name = base::bytes_text(token);
    // Only the check matters here. The normalized path is discarded and the name is stored as
    // written, because the archive entries are looked up by that spelling plus an extension.
    ZK_TRY_WITH(assets::normalize_asset_path(name), asset_text);
    names.emplace_back(name);
  }
  if (names.size() != kMaxThemeObjectNames) return fail(kIndexUnterminated);
  return names;
}

// Reads six signed numbers in the field order of ObjectSettings. Text after the sixth number is
// not examined.
std::expected<ObjectSettings, base::TextError> parse_object_settings(std::span<const std::uint8_t> text) {
  if (text.size() > kMaxObjectSettingsBytes) return fail(kSettingsTooLarge);
  std::array<std::int32_t, 6> values{};
  std::size_t pos = 0;
  // Each read continues at pos, where the previous one stopped.
  for (auto& value : values) {
    std::size_t start = 0;
    switch (formats::read_signed_decimal(base::bytes_text(text), pos, start, value)) {
      case formats::DecimalOutcome::Value:
        break;
      case formats::DecimalOutcome::NoDigits:
        return fail(kSettingsMissing);
      case formats::DecimalOutcome::OutOfRange:
        return fail(kSettingsOverflow);
    }
  }
  const ObjectSettings settings{values[0], values[1], values[2], values[3], values[4], values[5]};
  // Must come before make_theme_object, which narrows the direction to one byte: an unchecked 256
  // would turn into 0 there. A negative weight would become a huge number in the placement's
  // unsigned sum.
  if (settings.weight < 0 || settings.direction < 0 || settings.direction > 3) return fail(kSettingsProfile);
  return settings;
}

// The three flags accept any non-zero number as true, while in_front keeps its number. Nothing is
// checked here; the settings are expected to have passed parse_object_settings.
ThemeObject make_theme_object(IndexedImage picture, const ObjectSettings& settings) {
  ThemeObject object;
  object.pixels = std::move(picture.pixels);
  object.width = picture.width;
  object.height = picture.height;
  object.weight = settings.weight;
  object.in_front = settings.in_front;
  object.second_plane = settings.second_plane != 0;
  object.terrain_plane = settings.terrain_plane != 0;
  object.reserve_cells = settings.reserve_cells != 0;
  object.direction = static_cast<std::uint8_t>(settings.direction & 0xFF);
  return object;
}

// Works on a copy, so the given object stays unchanged even when mirroring fails.
std::expected<ThemeObject, base::TextError> mirror_theme_object(const ThemeObject& object) {
  ThemeObject mirrored = object;
  ZK_TRY(mirror_in_place(mirrored));
  return mirrored;
}

// Decodes one IMG entry into indexes of the palette shared through registry. The caller must pass
// the same registry and the same decoded_pixels for every picture of a theme, otherwise the
// colours would not share one palette and the pixel limit would not cover the whole theme.
std::expected<IndexedImage, base::TextError> decode_theme_picture(std::span<const std::uint8_t> entry,
                                                                  formats::PaletteRegistry& registry,
                                                                  std::uint64_t& decoded_pixels,
                                                                  TerrainCancelToken* token) {
  ZK_TRY(ensure_not_cancelled(token));
  // The size limit is applied before the parser sees the entry.
  if (entry.size() > kMaxThemePictureEntryBytes) {
    return image_failure(formats::ImgError::Kind::RecordTooLarge, entry.size());
  }
  const auto parsed = ZK_TRY_WITH(formats::parse_img_record(entry), message_text);
  if (!parsed.trailing.empty())
    return image_failure(formats::ImgError::Kind::TrailingBytes, parsed.trailing.size());
  const formats::ImgRecord& record = parsed.record;
  const std::uint64_t area = std::uint64_t{record.width} * record.height;
  // A picture without its own palette has no colours to bring into the theme palette.
  if (!record.eight_bits || !record.palette || area > kMaxThemePicturePixels) return fail(kUnboundedImage);
  // The budget is charged before any pixel is converted, so an oversized theme stops here.
  if (decoded_pixels > std::numeric_limits<std::uint64_t>::max() - area) return fail(kSizeOverflow);
  // The sum cannot wrap, because the preceding test left room for area. A theme may reach the
  // limit exactly.
  if (decoded_pixels + area > kMaxThemeDecodedPixels) return fail(kDecodedTooLarge);
  // The charge is not taken back if a later step fails; the load ends then anyway.
  decoded_pixels += area;
  std::vector<std::uint8_t> pixels = ZK_TRY_WITH(formats::build_theme_palette(registry, record), kept_text);
  ZK_TRY(ensure_not_cancelled(token));
  return ZK_TRY_WITH(checked_indexed_image(record.width, record.height, std::move(pixels)), generation_text);
}

// Fixed order: pictures, index, objects, palette, final check. The palette is complete only after
// the last picture has been decoded, and the theme is returned only if the check accepts it.
std::expected<TerrainTheme, base::TextError> load_theme_archive_bytes(
    std::span<const std::uint8_t> archive_bytes, TerrainCancelToken* token) {
  if (archive_bytes.size() > kMaxThemeArchiveBytes) return fail(kArchiveTooLarge);
  ZK_TRY(ensure_not_cancelled(token));

  TerrainTheme theme;
  // Taken over the archive bytes as read, so any changed byte gives another digest, even one that
  // does not alter a picture. The build uses it in the identity of a generated terrain.
  theme.archive_digest = zk::base::sha256(archive_bytes);

  const auto archive = ZK_TRY_WITH(formats::parse_dir_archive(archive_bytes), message_text);
  auto registry = ZK_TRY_WITH(formats::new_terrain_palette_registry(), kept_text);

  // One budget for the six pictures and all objects together.
  std::uint64_t decoded_pixels = 0;
  for (std::size_t i = 0; i < kThemePictureCount; ++i) {
    const base::Bytes entry = ZK_TRY(find_theme_entry(archive, kPictureNames[i]));
    theme.pictures[i] = ZK_TRY(decode_theme_picture(entry, registry, decoded_pixels, token));
  }

  const base::Bytes index = ZK_TRY(find_theme_entry(archive, kThemeIndexName));
  const std::vector<std::string> names = ZK_TRY(parse_theme_index(index));

  // Each name yields two objects side by side, the original at 2i and its mirror at 2i + 1. Their
  // order matters, because the placement lays out its weight intervals in this order and falls
  // back to the first object.
  theme.objects.reserve(2 * names.size());
  for (const std::string& name : names) {
    const std::string settings_name = fmt::format("{}.inf", name);
    const std::string picture_name = fmt::format("{}.img", name);
    // Original and mirror carry the same weight, so a name with weight 3 adds 6 to the total and
    // both variants are about equally likely.
    for (const bool mirrored : {false, true}) {
      ZK_TRY(ensure_not_cancelled(token));
      const base::Bytes settings_entry = ZK_TRY(find_theme_entry(archive, settings_name));
      const ObjectSettings settings = ZK_TRY(parse_object_settings(settings_entry));
      const base::Bytes picture_entry = ZK_TRY(find_theme_entry(archive, picture_name));
      // The mirror decodes the entry again, so both copies count toward the pixel budget.
      IndexedImage picture = ZK_TRY(decode_theme_picture(picture_entry, registry, decoded_pixels, token));
      ThemeObject object = make_theme_object(std::move(picture), settings);
      // The settings hold the direction of the original, so the flip of pixels and direction must
      // follow make_theme_object.
      if (mirrored) ZK_TRY(mirror_in_place(object));
      theme.objects.push_back(std::move(object));
    }
  }

  // Must stay after the loop above, since decoding an object can still bring new colours into the
  // registry.
  const auto palette = ZK_TRY_WITH(formats::registry_rgb_palette(registry), kept_text);
  std::copy(palette.begin(), palette.end(), theme.palette.begin());

  // Catches what single entries cannot show, such as the texture's size, the object size limits
  // and the sum of all weights.
  ZK_TRY_WITH(check_terrain_theme(theme), generation_text);
  ZK_TRY(ensure_not_cancelled(token));
  return theme;
}

namespace {

// Steps shared by both readers up to the read: the separator cut, the name check and the archive
// path. The name is checked after the cut because the path rules refuse an empty last component,
// and a folder name typed with a trailing separator must still name its folder; the path that is
// read is exactly the checked name with "/Level.dir" appended.
[[nodiscard]] std::expected<std::string, base::TextError> theme_archive_path(std::string_view theme) {
  const std::string_view folder = trim_separators(theme);
  ZK_TRY_WITH(assets::normalize_asset_path(folder), asset_text);
  return fmt::format("{}/{}", folder, kThemeArchiveName);
}

}  // namespace

std::expected<TerrainTheme, base::TextError> load_pipeline_theme(const ThemeArchiveReader& reader,
                                                                 std::string_view theme,
                                                                 TerrainCancelToken* token) {
  // The name is checked first, so the reader is never called for a refused folder name.
  const std::string path = ZK_TRY(theme_archive_path(theme));
  ZK_TRY(ensure_not_cancelled(token));
  const std::vector<std::uint8_t> bytes = ZK_TRY_WITH(reader(path), asset_text);
  return load_theme_archive_bytes(bytes, token);
}

std::expected<TerrainTheme, base::TextError> load_pipeline_theme(const assets::AssetStore& store,
                                                                 std::string_view theme,
                                                                 TerrainCancelToken* token) {
  // Adapts the store to the reader interface. The lambda refers to store and is used only during
  // this call.
  const ThemeArchiveReader reader =
      [&store](std::string_view path) -> std::expected<std::vector<std::uint8_t>, assets::AssetError> {
    return ZK_TRY(assets::read_asset_file(store, path)).bytes;
  };
  return load_pipeline_theme(reader, theme, token);
}

// Loads and checks the complete theme and keeps only its digest. A reader offers no file stamp, so
// nothing is remembered and each call reads the archive again.
std::expected<std::array<std::uint8_t, 32>, base::TextError> load_terrain_theme(
    const ThemeArchiveReader& reader, std::string_view theme) {
  return ZK_TRY(load_pipeline_theme(reader, theme, nullptr)).archive_digest;
}

namespace {

// Theme files that loaded and checked, by the store and the stamp of the opened file.
struct LoadedThemeFile {
  // Compared only as an address, to tell stores apart; it is not followed through this record.
  const platform::FileSystem* file_system = nullptr;
  std::string root;
  std::string path;
  assets::FileStamp stamp;
  std::array<std::uint8_t, 32> digest{};
};

constexpr std::size_t kLoadedThemeFiles = 16;

// The lock must be held for every access to files, because the single instance is shared by all
// callers in the process.
struct LoadedThemeFiles {
  std::mutex lock;
  std::deque<LoadedThemeFile> files;  // newest first, at most kLoadedThemeFiles
};

// Created on the first call; the language makes that initialisation happen once even when threads
// arrive together.
LoadedThemeFiles& loaded_theme_files() {
  static LoadedThemeFiles files;
  return files;
}

// The stamp of the indexed theme file as it is opened now, when that still equals the index's; no
// stamp when the path is not an indexed, unchanged file (the full load then reports why).
std::optional<std::pair<std::string, assets::FileStamp>> current_theme_stamp(const assets::AssetStore& store,
                                                                             const std::string& path) {
  const auto entry = assets::lookup_asset_entry(store, path);
  if (!entry) return std::nullopt;
  // The stamp is taken from the opened file, so a file replaced since the index was built is
  // noticed and the remembered digest is not used for it.
  const auto opened = assets::open_indexed_asset_file(store, entry->get().path);
  if (!opened) return std::nullopt;
  const assets::FileStamp stamp = assets::file_stamp(opened->metadata);
  if (!assets::file_stamp_equal(entry->get().stamp, stamp)) return std::nullopt;
  return std::pair{entry->get().path, stamp};
}

}  // namespace

// Returns the remembered digest when the same file, by store, path and stamp, has already passed a
// full load. Otherwise it loads the theme and remembers the digest. Failures are not remembered,
// so a refused theme is read again on the next call.
std::expected<std::array<std::uint8_t, 32>, base::TextError> load_terrain_theme(const assets::AssetStore& store,
                                                                              std::string_view theme) {
  const std::string path = ZK_TRY(theme_archive_path(theme));
  const auto stamp = current_theme_stamp(store, path);
  LoadedThemeFiles& loaded = loaded_theme_files();
  // Dereferences stamp, so it may be called only where stamp holds a value; both searches are
  // inside such a test.
  const auto same_file = [&](const LoadedThemeFile& file) {
    return file.file_system == store.file_system && file.root == store.root && file.path == stamp->first &&
           file.stamp == stamp->second;
  };
  if (stamp) {
    const std::lock_guard guard(loaded.lock);
    const auto found = std::ranges::find_if(loaded.files, same_file);
    // The digest is copied into the return value before the guard releases the lock, so a later
    // removal of the entry does no harm.
    if (found != loaded.files.end()) return found->digest;
  }
  // Runs without the lock, so a slow load does not hold up callers asking for other themes.
  const std::array<std::uint8_t, 32> digest = ZK_TRY(load_pipeline_theme(store, theme, nullptr)).archive_digest;
  // Only a file whose stamp was read before the load and still matched is remembered: the load read
  // that very file, or failed on a change.
  if (stamp) {
    const std::lock_guard guard(loaded.lock);
    // Searched again, because another thread may have loaded and added the same file while the
    // lock was free.
    if (std::ranges::find_if(loaded.files, same_file) == loaded.files.end()) {
      loaded.files.push_front(LoadedThemeFile{store.file_system, store.root, stamp->first, stamp->second, digest});
      // A hit does not move its entry to the front, so the seventeenth file pushes out the one
      // added first, not the one used least recently.
      if (loaded.files.size() > kLoadedThemeFiles) loaded.files.pop_back();
    }
  }
  return digest;
}

// Reads only the land texture and skips the index, the objects and the final check, so it can
// succeed for a theme that the full load refuses.
std::expected<ResourceImage, base::TextError> load_theme_texture(const ThemeArchiveReader& reader,
                                                                 std::string_view theme) {
  const std::string path = ZK_TRY(theme_archive_path(theme));
  const std::vector<std::uint8_t> bytes = ZK_TRY_WITH(reader(path), asset_text);
  // This path does not go through load_theme_archive_bytes, so it applies the archive limit
  // itself; the entry limit and the trailing byte test below are repeated for the same reason.
  if (bytes.size() > kMaxThemeArchiveBytes) return fail(kArchiveTooLarge);
  const auto archive = ZK_TRY_WITH(formats::parse_dir_archive(bytes), message_text);
  const base::Bytes entry = ZK_TRY(find_theme_entry(archive, kPictureNames[0]));
  if (entry.size() > kMaxThemePictureEntryBytes) {
    return image_failure(formats::ImgError::Kind::RecordTooLarge, entry.size());
  }
  const auto parsed = ZK_TRY_WITH(formats::parse_img_record(entry), message_text);
  if (!parsed.trailing.empty())
    return image_failure(formats::ImgError::Kind::TrailingBytes, parsed.trailing.size());
  // The full load makes the same demand in check_terrain_theme; here it is tested before anything
  // is rendered.
  if (parsed.record.width != kThemeTextureSide || parsed.record.height != kThemeTextureSide) {
    return fail("Terrain theme land texture must be 256 × 256.");
  }
  return ZK_TRY_WITH(render_diagnostic_image(parsed.record), message_text);
}

namespace {

struct BuiltInTheme {
  std::string_view key;
  std::string_view title;
  std::string_view water;
};

// Keys are matched exactly, so they must stay in lower case as written. The count must follow the
// rows: one too high would leave an entry with an empty key, which an empty theme key would then
// match.
constexpr std::array<BuiltInTheme, 15> kBuiltInThemes = {{
    {"cheese", "Cheese", "blue"},
    {"pirate", "Pirate", "blue"},
    {"snow", "Snow", "purple"},
    {"hell", "Hell", "red"},
    {"art", "Art", "purple"},
    {"construction", "Construction", "yellow"},
    {"gulf", "Gulf", "green"},
    {"manhattan", "Manhattan", "blue"},
    {"medieval", "Medieval", "green"},
    {"sports", "Sports", "green"},
    {"time", "Time", "purple"},
    {"forest", "Forest", "green"},
    {"beach", "Beach", "blue"},
    {"desert", "Desert", "yellow"},
    {"farm", "Farm", "green"},
}};

constexpr std::string_view kDefaultWater = "blue";

// Returns a pointer into the constant table, valid for the whole run, or null for a theme that is
// not built in.
[[nodiscard]] const BuiltInTheme* built_in_theme(std::string_view key) noexcept {
  for (const BuiltInTheme& theme : kBuiltInThemes) {
    if (theme.key == key) return &theme;
  }
  return nullptr;
}

// Independent of the locale. Bytes of multi-byte UTF-8 characters do not count as letters, so
// title_from_folder_name turns each of them into a space.
[[nodiscard]] constexpr bool is_ascii_alnum(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

// A theme outside the table gets the default colour, so the result is never empty.
std::string_view theme_water_colour(std::string_view theme_key) noexcept {
  const BuiltInTheme* theme = built_in_theme(theme_key);
  return theme != nullptr ? theme->water : kDefaultWater;
}

std::optional<std::string_view> built_in_theme_title(std::string_view theme_key) noexcept {
  const BuiltInTheme* theme = built_in_theme(theme_key);
  if (theme == nullptr) return std::nullopt;
  return theme->title;
}

// Tries the theme's own colour, then the default, then the catalogue's first entry. For "hell"
// with only "green" available, red and blue are missing and green is taken. With an empty
// catalogue the preferred colour, here "red", serves as both key and folder.
ThemeWater theme_water_choice(std::string_view theme_key, const ThemeCatalogue& waters) {
  const std::string_view preferred = theme_water_colour(theme_key);
  auto water = waters.find(preferred);
  if (water == waters.end()) water = waters.find(kDefaultWater);
  if (water == waters.end() && !waters.empty()) water = waters.begin();
  if (water == waters.end()) return ThemeWater{std::string(preferred), std::string(preferred)};
  return ThemeWater{water->first, water->second};
}

// Turns every other byte into a space and capitalises each run of letters and digits, so
// "my_COOL-map2" becomes "My Cool Map2". The length in bytes stays the same, and neighbouring
// separators give several spaces. A leading digit counts as the start of the run, so "3D" becomes
// "3d".
std::string title_from_folder_name(std::string_view folder) {
  std::string title(folder);
  bool run_start = true;
  for (char& c : title) {
    if (!is_ascii_alnum(c)) {
      c = ' ';
      run_start = true;
      continue;
    }
    if (!run_start) {
      c = base::ascii_lower(c);
    } else if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    }
    run_start = false;
  }
  return title;
}

// Each call consumes one entry of the cursor, passing over entries with an empty key. Once the end
// is reached, further calls keep returning no value.
std::optional<ThemeChoice> next_theme_choice(ThemeChoiceCursor& themes, const ThemeCatalogue& waters) {
  while (themes.at != themes.end && themes.at->first.empty()) ++themes.at;
  if (themes.at == themes.end) return std::nullopt;
  // Refers to the catalogue's entry and not to the cursor, so key and folder can still be used
  // after the cursor moves on.
  const auto& [key, folder] = *themes.at;
  ++themes.at;
  ThemeChoice choice;
  choice.theme_key = key;
  const std::optional<std::string_view> built_in = built_in_theme_title(key);
  // The built-in title is found by key, while other themes are titled from the folder name as the
  // catalogue spells it.
  choice.title = built_in ? std::string(*built_in) : title_from_folder_name(folder);
  choice.theme_folder = folder;
  ThemeWater water = theme_water_choice(key, waters);
  choice.water_key = std::move(water.key);
  choice.water_folder = std::move(water.folder);
  return choice;
}

// The stages after it rely on these limits. The order matters: the object count and each picture's
// area are bounded first, and the sums further down depend on that.
std::expected<void, TerrainGenError> check_terrain_theme(const TerrainTheme& theme) noexcept {
  using Refusal = std::unexpected<TerrainGenError>;
  if (theme.objects.size() > kMaxThemeObjects) return Refusal(TerrainGenError::UnsupportedTheme);
  for (const IndexedImage& picture : theme.pictures) {
    if (!valid_picture(picture)) return Refusal(TerrainGenError::InvalidImage);
  }
  for (const ThemeObject& object : theme.objects) {
    if (!valid_picture(object)) return Refusal(TerrainGenError::InvalidImage);
  }
  const IndexedImage& texture = theme.texture();
  // The grass picture has only a minimum width here; its height is bounded by the general picture
  // test alone.
  if (texture.width != kThemeTextureSide || texture.height != kThemeTextureSide ||
      theme.grass().width < kMinThemeGrassWidth) {
    return Refusal(TerrainGenError::UnsupportedTheme);
  }
  // Every picture was bounded above, so this sum of at most 70 terms cannot overflow.
  std::uint64_t total = 0;
  for (const IndexedImage& picture : theme.pictures) total += picture.pixels.size();
  for (const ThemeObject& object : theme.objects) total += object.pixels.size();
  if (total > kMaxThemeDecodedPixels) return Refusal(TerrainGenError::UnsupportedTheme);
  std::int64_t weights = 0;
  for (const ThemeObject& object : theme.objects) {
    // Added in 64 bits and compared after each object, so two weights of 2000000000 are refused at
    // the second one. A theme that passes therefore fits the 32-bit total in place_theme_objects.
    weights += object.weight;
    if (object.direction > 3 || object.weight < 0 || object.width > kMaxThemeObjectWidth ||
        object.height > kMaxThemeObjectHeight || weights > std::numeric_limits<std::int32_t>::max()) {
      return Refusal(TerrainGenError::InvalidObjectSettings);
    }
  }
  return {};
}

}  // namespace zk::terrain
