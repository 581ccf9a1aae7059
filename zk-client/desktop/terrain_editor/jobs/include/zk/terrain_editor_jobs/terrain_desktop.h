// What the terrain editor's operations read and change of the desktop beyond their own block: the
// shell page, the running match, the data operation slot with the opened game data, the desktop
// status line, the Setup's terrain reference and fingerprint, the front end's random stream and the
// scene preview's view mode.
// The shell builds one view per call.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zk::data_source {
struct DataSourceState;
}
namespace zk::terrain_editor {
struct TerrainEditorState;
enum class ScenePreviewScaleMode : std::uint8_t;
}  // namespace zk::terrain_editor

namespace zk::terrain_editor_jobs {

inline constexpr std::uint8_t kSetupPage = 2;
inline constexpr std::uint8_t kSetupEditorPage = 10;
inline constexpr std::uint8_t kLibraryEditorPage = 11;
inline constexpr std::uint8_t kTerrainSubPage = 3;

struct TerrainDesktop {
  terrain_editor::TerrainEditorState& editor;
  data_source::DataSourceState& data;
  // The desktop's one front-end random stream, which other features step too.
  std::uint32_t& frontend_random_state;
  std::uint8_t page = 0;
  std::uint8_t sub_page = 0;
  bool running_match = false;
  // The file the Setup's terrain comes from: "data/land.dat" or "UserTerrain/Selected.lnd".
  std::string_view setup_terrain_path;
  // The Setup's terrain resource text (its sprite archive), which an adoption is prepared with.
  std::string_view setup_terrain_resource;
  std::array<std::uint8_t, 32> setup_fingerprint{};
  // Queues a front-end sound cue by its number; none where nothing plays.
  std::function<void(std::uint8_t)> frontend_sound;
  // The scene preview window's view mode, by which the appearance texture is sampled.
  terrain_editor::ScenePreviewScaleMode scene_preview_scale_mode{};
};

// Whether the desktop's data operation slot is busy.
[[nodiscard]] bool data_operation_running(const TerrainDesktop& desktop);

}  // namespace zk::terrain_editor_jobs
