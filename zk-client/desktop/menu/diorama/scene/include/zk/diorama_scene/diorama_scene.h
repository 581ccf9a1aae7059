// The menu diorama: a sky, drifting clouds, a distant strip, waves and water, a generated island
// dressed with the chosen terrain theme, tumbets idling, walking and jumping on it, falling debris
// and blasts. The menu root owns one `DioramaScene` and calls `paint_diorama` once per frame with the
// rectangle it fills; until a theme is loaded (or with the live background off) the rectangle shows
// the curtain, a dark backdrop into which the scene fades.
//
// Everything is measured in square cells of c points (about 1/480 of the rectangle's height), y
// growing downwards. The world advances in fixed ticks of 0.02 s and is deterministic for a scene
// seed, a window size and a sequence of blasts; its only randomness is the scene's own mulberry32
// generator.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/diorama/diorama_loader.h"
#include "zk/menu_art_frontend/theme_catalogue.h"
#include "zk/menu_sprites/menu_sprites.h"
#include "zk/ui/geometry.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::diorama_scene {

inline constexpr std::string_view kDioramaThreadName = "menu-diorama";
inline constexpr double kDioramaTickSeconds = 0.02;
inline constexpr std::uint32_t kMulberryIncrement = 0x6D2B79F5U;
inline constexpr ui::Color32 kDioramaNight = ui::Color32::rgba(11, 11, 26, 255);

// The mulberry32 generator: each draw advances the state by the increment.
struct Mulberry32 {
  std::uint32_t state = 0;
  // The next value in [0, 1).
  double next();
};
// The k-th value (k from 1) of a generator seeded with `seed`.
[[nodiscard]] double mulberry32_value(std::uint32_t seed, std::uint32_t k);

struct DioramaTumbet {
  std::string animation;
  double x = 0.0;
  double y = 0.0;  // the row the tumbet stands on
  double vx = 0.0;
  double vy = 0.0;
  std::int64_t animation_start = 0;
  double next_decision = 0.0;
  std::int8_t slope_pose = 0;  // -1 uphill, +1 downhill
  bool facing_right = false;
  bool in_water = false;
};

struct DioramaDebris {
  double x = 0.0;
  double y = 0.0;
  double drift = 0.0;
  double fall = 0.0;
  double depth = 0.0;
  std::uint32_t phase = 0;
};

struct DioramaEffect {
  std::string animation;
  double x = 0.0;
  double y = 0.0;
  std::int64_t start = 0;
};

// The generated island: width x H RGBA pixels, transparent where there is no land.
struct DioramaIsland {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t left = 0;
  std::int32_t water_line = 0;
  bool changed = false;
};

// An uploaded picture: its texture kept alive by the handle, with its size in pixels.
struct DioramaTexture {
  std::shared_ptr<const ui::TextureHandle> handle;
  menu_sprites::AtlasTexture texture;
};

struct DioramaSpriteTextures {
  std::map<std::string, DioramaTexture, std::less<>> animations;
  std::map<std::string, DioramaTexture, std::less<>> effects;
};

struct DioramaLayerTextures {
  std::optional<DioramaTexture> sky;
  std::optional<DioramaTexture> background;
  std::optional<DioramaTexture> debris;
  std::optional<DioramaTexture> waves;
  std::optional<DioramaTexture> water;
};

// The installed content.
struct DioramaShown {
  std::string theme_name;  // the key of the theme it shows
  std::optional<DioramaTexture> island_texture;
  std::optional<DioramaLayerTextures> layers;  // absent until created
  diorama::SceneThemeAssets assets;
  std::vector<std::uint32_t> picks;
  DioramaIsland island;
  std::vector<DioramaTumbet> tumbets;
  std::vector<DioramaDebris> debris;
  std::vector<DioramaEffect> effects;
  std::uint32_t seed = 0;
  Mulberry32 running;
};

// The rectangle of the last paint and its cell size.
struct DioramaPlacement {
  ui::Rect rect{};
  double cell = 1.0;
};

// Starts the loader thread with the job; the error is the system's text. The production starter runs
// `diorama::run_diorama_loader` on a detached "menu-diorama" thread.
using DioramaLoaderStarter = std::function<std::expected<void, std::string>(diorama::DioramaLoadJob)>;
[[nodiscard]] DioramaLoaderStarter diorama_thread_starter();

struct DioramaScene {
  std::optional<DioramaSpriteTextures> sprite_textures;
  std::optional<double> tick_clock;
  std::optional<double> last_frame_time;
  std::shared_ptr<diorama::DioramaChannel> loader_receiver;
  std::optional<DioramaShown> shown;
  std::array<std::uint32_t, 2> grid_size{0, 0};
  std::uint64_t tick_count = 0;
  std::optional<diorama::DioramaLoad> pending_load;
  std::optional<std::string> last_error;
  std::optional<DioramaPlacement> placement;
  std::shared_ptr<const assets::AssetStore> asset_store;
  diorama::SharedSpriteCatalogue catalogue;
  std::vector<menu_art_frontend::MenuThemeEntry> themes;  // by key
  std::string selected_theme;
  std::uint64_t theme_generation = 0;
  double fade = 0.0;
  std::array<double, 2> parallax{0.0, 0.0};
  std::array<double, 2> parallax_target{0.0, 0.0};
  Mulberry32 generator;
  bool reload_pending = false;
  bool live = true;
  // The blasts' strengths (0..2) since the root last took them.
  std::vector<float> impacts;
  // A newer request waits until the running loader has answered, so that quick selections never
  // pile up threads; only the newest generation is ever installed.
  bool loader_waiting = false;
  DioramaLoaderStarter starter = diorama_thread_starter();
};

// ---- The scene (painting, grid, timing) ----

// The cell size for a rectangle height in points: height / 480 rounded, at least 1.
[[nodiscard]] std::uint32_t diorama_cell_size(float height);
// The grid (W, H) of a rectangle for the cell size.
[[nodiscard]] std::array<std::uint32_t, 2> diorama_grid(float width, float height, std::uint32_t cell);
// The ticks due at time t: at most 5, the clock advanced by whole ticks, a backlog above 0.2 s
// dropped.
[[nodiscard]] std::uint32_t diorama_due_ticks(std::optional<double>& clock, double t);
// One frame's parallax easing: 6 % of the way to the target per 1/60 s.
[[nodiscard]] double diorama_parallax_step(double offset, double target, double dt);
// The frame of a running frame number for a sprite of `frames` frames.
[[nodiscard]] std::uint32_t diorama_frame(std::uint64_t running, std::size_t frames, bool ping_pong,
                                          bool clamped);

// The curtain: the rectangle in the night colour with a violet glow at its centre, at the opacity.
[[nodiscard]] std::optional<ui::Mesh> diorama_curtain_mesh(const ui::Rect& rect, double opacity);
void paint_diorama_curtain(const ui::Painter& painter, const ui::Rect& rect, double opacity);

// The parallax target the root writes before each paint: the pointer's offset from the rectangle's
// centre in half sizes, each axis within -1..1, while the pointer is the active input and its
// position is known; (0, 0) otherwise.
void set_diorama_parallax_target(DioramaScene& scene, std::optional<ui::Vec2> pointer, bool pointer_active,
                                 const ui::Rect& rect);

// Updates (loading, fade, ticks, parallax) and paints the scene into the rectangle.
void paint_diorama(DioramaScene& scene, const ui::UiContext& context, const ui::Painter& painter,
                   const ui::Rect& rect);

// The shown scene's shapes for the grid, without updating anything; empty without a scene.
[[nodiscard]] std::vector<ui::Mesh> diorama_scene_meshes(const DioramaScene& scene, const ui::Rect& rect,
                                                         float pixels_per_point);

// The last error for the root to show; taking it clears it.
[[nodiscard]] std::optional<std::string> take_diorama_error(DioramaScene& scene);
// The frame's blast strengths, for cue 10 and the pad's rumble.
[[nodiscard]] std::vector<float> take_diorama_impacts(DioramaScene& scene);

// ---- Loading ----

// A terrain theme was chosen: a new selection fades the shown scene out and loads the theme.
void set_diorama_theme(DioramaScene& scene, std::string_view name);
// Starts the loader for the selected theme (or lets it wait for the running one).
void start_diorama_loader(DioramaScene& scene);
// Polls the loader without waiting.
void receive_diorama_load(DioramaScene& scene);
// Installs the pending load, if any: a new scene, or the failure as the last error.
void install_diorama_load(DioramaScene& scene);

inline constexpr std::string_view kNoDioramaThemes = "no Data/LEVEL themes in the data folder";
// The theme of a newly opened folder: the earlier choice when it still exists, else a preferred
// theme picked with one draw of the generator (drawn every time), else the first theme.
[[nodiscard]] std::optional<std::string> choose_diorama_theme(
    const std::vector<menu_art_frontend::MenuThemeEntry>& themes, std::string_view earlier,
    Mulberry32& generator);
// The opened game data changed: the scene is reset for the new folder and its themes, the theme is
// chosen and the loader started (or the "no themes" error set).
void open_diorama_game_data(DioramaScene& scene, std::shared_ptr<const assets::AssetStore> store,
                            std::vector<menu_art_frontend::MenuThemeEntry> themes);

// The root's check each frame: when the opened game data is not the one the scene was built for
// (compared by identity), the scene opens it with the terrain themes it lists.
void follow_diorama_game_data(DioramaScene& scene, const std::shared_ptr<const assets::AssetStore>& store);

// ---- The island world ----

// Builds the island, the tumbets and the debris for the scene's grid.
void build_diorama_island(DioramaScene& scene);
// One tick of the tumbets, the debris and the effects.
void run_diorama_tick(DioramaScene& scene);
// A blast at a screen position (points) of `radius` cells: a crater, an explosion, flung tumbets and
// an impact.
void blast_diorama(DioramaScene& scene, double x, double y, float radius);
// The number of tumbets an island of W cells gets: W / 110 rounded, within 4..8.
[[nodiscard]] std::uint32_t diorama_tumbet_count(std::uint32_t width);
// The slope pose after a tick: from 0 it turns at a slope beyond 0.329986572265625 either way, and
// it holds while the slope keeps its sign.
[[nodiscard]] std::int8_t diorama_slope_pose(std::int8_t pose, double slope);
// The row a tumbet stands on at column x, probing downwards from about row `from`.
[[nodiscard]] double diorama_standing_height(const DioramaIsland& island, double x, double from);

}  // namespace zk::diorama_scene
