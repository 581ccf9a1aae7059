// Cataloguing the terrain themes from the asset index: paths are compared component by component
// without regard to ASCII case, so that Data/Level/Snow/LEVEL.DIR counts like data/level/snow/level.dir.
#include "zk/menu_art_frontend/theme_catalogue.h"

#include <optional>
#include <type_traits>

#include "zk/assets/asset_store.h"
#include "zk/base/ascii.h"
#include "zk/terrain/theme_archive.h"
#include "zk/theme/scene_theme.h"

namespace zk::menu_art_frontend {

namespace {

// The path's components split at '/' and '\'.
[[nodiscard]] std::vector<std::string_view> tc_components(std::string_view path) {
  // The parts are views into the given path, so that text must outlive them. Empty components are
  // kept: "a//b" gives three parts, which matters where the number of parts is tested.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    // The loop runs one step past the last character to close the final component; the end test
    // comes first so that path[i] isn't read there.
    if (i == path.size() || path[i] == '/' || path[i] == '\\') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// menu_theme_entry passes its water map straight to the terrain library, which works as written
// only while both names mean the same type.
static_assert(std::is_same_v<ThemeFolderMap, terrain::ThemeCatalogue>,
              "the menu's folder maps are the terrain library's theme catalogues");

}  // namespace

std::string theme_title_from_folder(std::string_view folder) {
  std::string title;
  bool word_start = true;
  for (const char c : folder) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (upper || lower) {
      title.push_back(word_start ? base::ascii_upper(c) : base::ascii_lower(c));
      word_start = false;
    } else if (c >= '0' && c <= '9') {
      // A digit leaves word_start as it was, so "a2b" becomes "A2b" but "2nd" becomes "2Nd".
      title.push_back(c);
    } else if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
      // A continuation byte belongs to the non-ASCII character whose lead byte became the space.
    } else {
      // Runs of separators aren't merged, so "a--b" gives two spaces between its words.
      title.push_back(' ');
      word_start = true;
    }
  }
  const auto first = title.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return title.substr(first, title.find_last_not_of(' ') - first + 1);
}

MenuThemeEntry menu_theme_entry(std::string_view key, std::string_view folder, const ThemeFolderMap& water) {
  MenuThemeEntry entry;
  entry.key = key;
  entry.folder = folder;
  const std::optional<std::string_view> built_in = terrain::built_in_theme_title(key);
  entry.title = built_in ? std::string(*built_in) : theme_title_from_folder(folder);
  entry.water_folder = terrain::theme_water_choice(key, water).folder;
  return entry;
}

std::vector<MenuThemeEntry> catalogue_menu_terrain_themes(const assets::AssetStore& store) {
  ThemeFolderMap themes;
  ThemeFolderMap water;
  for (const auto& [key, indexed] : store.index) {
    // A folder may itself be called level.dir, and only files count as archives.
    if (indexed.stamp.directory) continue;
    const auto parts = tc_components(indexed.path);
    // The count is tested first, so that parts[0] to parts[3] exist in all the tests below.
    if (parts.size() != 4 || !base::ascii_equal_ignoring_case(parts[0], "data")) continue;
    if (base::ascii_equal_ignoring_case(parts[1], "level") &&
        base::ascii_equal_ignoring_case(parts[3], "level.dir") && !parts[2].starts_with('-')) {
      // emplace leaves an existing key alone, so when two folders share a slug the one met first
      // in the index is kept.
      themes.emplace(theme::theme_slug(parts[2]), std::string(parts[2]));
    } else if (base::ascii_equal_ignoring_case(parts[1], "water") &&
               base::ascii_equal_ignoring_case(parts[3], "water.dir")) {
      water.emplace(theme::theme_slug(parts[2]), std::string(parts[2]));
    }
  }
  std::vector<MenuThemeEntry> entries;
  // Entries are made only after the whole index has been read, because each water choice needs the
  // complete water map. A folder whose slug is empty has no usable key and is left out.
  for (const auto& [key, folder] : themes)
    if (!key.empty()) entries.push_back(menu_theme_entry(key, folder, water));
  return entries;
}

}  // namespace zk::menu_art_frontend
