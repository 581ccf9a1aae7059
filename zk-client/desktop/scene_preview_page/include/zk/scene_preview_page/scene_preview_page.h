// The scene preview page: a landscape of the game data with one tumbet on it, outside any match.
// The user names the terrain and tumbet in the floating "Scene sources" window and loads them on the
// data worker, then walks the tumbet left or right one step at a time, places it with a Ctrl-click
// or by the anchor fields, and follows a walk off the ground one update of its fall at a time.
// The page shows the landscape from the "scene-preview" texture in the image viewport and draws the
// tumbet over it from the "scene-atlas" texture; a step changes only the tumbet's quads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/data_source/data_source_state.h"
#include "zk/scene_preview_jobs/scene_preview_jobs.h"
#include "zk/scene_preview_page/scene_preview_textures.h"
#include "zk/ui/geometry.h"
#include "zk/ui/input.h"
#include "zk/ui/texture.h"
#include "zk/ui/widget_id.h"

namespace zk::data_source {
class PreviewJobs;
}  // namespace zk::data_source

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::terrain_source {
struct PreviewScene;
}  // namespace zk::terrain_source

namespace zk::scene_preview_page {

inline constexpr std::string_view kNoPreviewPrompt =
    "Load your terrain and tumbet sprites through Scene sources.";
inline constexpr std::string_view kSceneSourcesTitle = "Scene sources";
// The floating sources window's widget key; its geometry lives under it in the UI memory.
inline constexpr std::string_view kSceneSourcesKey = "scene-source-window";
inline constexpr std::size_t kMaxSceneSourcePathChars = 4096;
inline constexpr std::size_t kMaxSceneSourceEntryChars = 255;
// "Focus tumbet" zooms to this many physical pixels per landscape pixel.
inline constexpr double kFocusTumbetZoom = 4.0;

// The selection the page loads: the landscape, the sprite archive and its entry.
struct ScenePreviewSources {
  std::string terrain;
  std::string archive;
  std::string entry;
};

struct ScenePreviewView {
  std::optional<scene_preview_jobs::LoadedScenePreview> loaded;
  ScenePreviewTextures textures;
  // Set when a newly loaded scene waits for its forced upload (fresh pictures, a fitted camera).
  bool upload_forced = false;
  std::string status;
  // The step-left and step-right keys of the preview preferences, which the desktop puts in force
  // before each frame.
  std::array<ui::Key, 2> step_keys{ui::Key::A, ui::Key::D};
  // The widget that held the keyboard focus at the end of the last frame: a step key steps only
  // when the focus has rested on a step button or the view since then.
  std::optional<ui::WidgetId> last_focus;
  // The placement point in landscape pixels, as the anchor fields hold it (16-bit signed): a point
  // left of or above the landscape is refused where it is used, never wrapped.
  std::array<std::int16_t, 2> anchor{100, 100};
  // The "Scene sources" window is shown; a loaded scene closes it.
  bool sources_open = false;
};

// The tumbet marker in landscape pixels: the bounding box of the instances the scene shows.
struct SceneMarker {
  std::uint64_t left = 0;
  std::uint64_t top = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  friend bool operator==(const SceneMarker&, const SceneMarker&) = default;
};

// The scene's marker; none when it shows no instance.
[[nodiscard]] std::optional<SceneMarker> scene_preview_marker(const terrain_source::PreviewScene& scene);

// The marker on screen over `picture`, the landscape of `world_width` pixels drawn at the picture's
// size: one scale, the picture's width over the world's, for both axes.
[[nodiscard]] ui::Rect scene_marker_screen_rect(const ui::Rect& picture, std::uint16_t world_width,
                                                const SceneMarker& marker);

// The help line under the movement buttons: "{left} / {right}: one step per press · Ctrl-click:
// place tumbet · Drag or arrow keys: pan" with the names of the two step keys.
[[nodiscard]] std::string scene_preview_help_line(const std::array<ui::Key, 2>& step_keys);

// The result pump's hand-over of a loaded scene: it replaces the shown one (a copy, so that it can
// walk), its textures are uploaded with force when the page is next drawn (a fitted camera), and the
// anchor follows its pose.
void accept_walk_scene(ScenePreviewView& view, const data_source::PreparedWalkScene& prepared);

// The direction the frame's step keys ask for: -1 or +1 when exactly one of the two keys was pressed
// (a press, not a repeat, with no modifier held); none when both or neither were.
[[nodiscard]] std::optional<std::int32_t> scene_preview_step_key_direction(
    std::span<const ui::InputEvent> events, const std::array<ui::Key, 2>& step_keys);

// One walking step to the left (-1) or the right (+1); the status says how it went.
void step_scene_preview_walk(ScenePreviewView& view, std::int32_t direction);

// One update of the tumbet's fall after it walked off the ground; the status says how it went and
// the anchor follows the falling tumbet.
void step_scene_preview_fall(ScenePreviewView& view);

// Puts the tumbet back to rest at the anchor.
void reset_scene_preview_movement(ScenePreviewView& view);

// "Focus tumbet": zooms the scene camera to 4 and centres it on the anchor, when the camera exists
// and the anchor lies on the landscape (or the camera confines its centre); otherwise nothing.
void focus_scene_preview_tumbet(ScenePreviewView& view);

// The anchor fields changed: a scene that is not ready to walk at the anchor is put back to rest
// there, the status kept. An anchor off the landscape is refused on the status line, the pose kept.
void follow_scene_preview_anchor(ScenePreviewView& view);

// Places the tumbet at a landscape point, ready to walk: the scene is left as it is when the point
// is its pose and it is ready to walk; a point off the landscape is refused on the status line and
// the pose kept. The anchor becomes the point. False when no preview is loaded.
bool place_scene_preview_anchor(ScenePreviewView& view, std::int32_t x, std::int32_t y);

// The loaded scene's pictures as the textures upload takes them: the landscape and the atlas with the
// scene's identity. Nothing without a loaded scene.
[[nodiscard]] ScenePreviewPictures scene_preview_pictures(const ScenePreviewView& view);

// Starts the load of `sources` on the data worker with the tumbet placed at `anchor` (landscape
// pixels); a busy worker, a missing folder or a negative anchor is said on the data status line.
void start_scene_preview_load(data_source::PreviewJobs& jobs, const ScenePreviewSources& sources,
                              std::array<std::int16_t, 2> anchor,
                              const std::array<std::uint8_t, 32>& setup_fingerprint);

// "Cancel loading": raises the running job's own cancellation flag, so that the job answers
// "Loading cancelled. Previous resources retained." and the shown scene stays. Nothing while idle.
void cancel_scene_preview_load(data_source::PreviewJobs& jobs);

// The page for one frame; the sources window edits `sources`. The page reads the data source record
// and asks `jobs` for its loads. `setup_fingerprint` binds a load to the setup it was started from.
void scene_preview_window(ScenePreviewView& view, const data_source::DataSourceState& data,
                          data_source::PreviewJobs& jobs, ScenePreviewSources& sources,
                          const std::array<std::uint8_t, 32>& setup_fingerprint, ui::Ui& ui);

}  // namespace zk::scene_preview_page
