// The drop-downs of the terrain editor pages: the import format of the original-style files page,
// and the theme and water folder choices of the terrain code profile panel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::terrain_editor {

// How the files page loads the selected terrain or drawing.
enum class TerrainImportKind : std::uint8_t {
  CompleteLandscape = 0,
  MonochromeDrawing = 1,
  MonochromeBitmap = 2,
  StartingTerrainLibrary = 3,
};

[[nodiscard]] std::string_view terrain_import_format_label(TerrainImportKind format);

// The format a picked file implies: "levels/start.dat" the five-terrain library, the preview and
// graffiti drawings a monochrome drawing, anything else a complete landscape (ASCII letters in any
// case).
[[nodiscard]] TerrainImportKind import_format_for_picked_file(std::string_view path);

// The key of the format drop-down on the original-style files page; the editor panel's import
// browser draws the same drop-down under "terrain-import-kind".
inline constexpr std::string_view kOriginalImportFormatKey = "original-terrain-import-format";

// The label "Import format", which names it for assistive tools, and its drop-down, its id made from
// `key` alone; `enabled` is false while a background data job is pending. The response is the
// drop-down's; its changed flag tells that the format changed.
ui::Response terrain_import_format_dropdown(ui::Ui& ui, TerrainImportKind& format, bool enabled,
                                            std::string_view key = kOriginalImportFormatKey);

// The candidate paths of a game-data folder's terrain files, at most `limit` of them, in index order
// (ascending lower-cased path) and in the letter case the store holds: files (never folders) whose
// path, lower-cased in ASCII, ends in ".lnd" or is "data/land.dat", "levels/start.dat",
// "levels/preview.dat" or "levels/grafitti.dat". The limit counts paths listed, not entries passed.
[[nodiscard]] std::vector<std::string> game_data_terrain_files(const assets::AssetStore& store,
                                                               std::size_t limit);

// The folder part of the first 32 indexed files named water.dir in any letter case, in index order.
[[nodiscard]] std::vector<std::string> terrain_water_folders(const assets::AssetStore& store);

// A plain drop-down of folder values after its caption: the anchor shows the current value whole,
// each row is labelled with its whole folder path, and choosing a row copies it into `current`.
// `key` is "terrain-theme" or "terrain-water". The response's changed flag tells that it changed.
ui::Response terrain_folder_choice(ui::Ui& ui, std::string_view key, std::string_view caption,
                                   std::string& current, const std::vector<std::string>& folders);

}  // namespace zk::terrain_editor
