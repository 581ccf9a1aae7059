// The ordinary theme's scene of one frame: the sky, its colour bands and the gradient image, the
// water body, the six water and backdrop strips that move with the view at their own parallax
// depths, the scene details, the clouds, the engine's environment objects and the terrain's visible
// rectangle, composed for the current view into the theme artwork's per-frame scene. Every coloured
// area gets its colour through the presentation palette together with its palette group class, so
// that fades and water tints apply to it as they apply to the sprites.
//
// Positions are 16.16 integers throughout; only the logical viewport size, the scale, the centre and
// the screen origin are floating point. A composition either replaces the whole scene or, failing,
// leaves the previous frame's scene in place.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/presentation/effect_queue.h"
#include "zk/presentation/environment_pass.h"
#include "zk/presentation/plain_theme_sprites.h"
#include "zk/presentation/scene_records.h"
#include "zk/ui/geometry.h"

namespace zk::resources {
struct SceneResources;
}  // namespace zk::resources

namespace zk::presentation {

struct ThemeArtwork;

// The largest logical viewport side, in scene pixels.
inline constexpr std::int32_t kMaxSceneViewportSide = 4096;
// The view distance of the scene camera: 256.0 in 16.16.
inline constexpr std::int32_t kSceneViewDistance = 0x1000000;
// The terrain's depth key, width and the most rows it shows.
inline constexpr std::int32_t kSceneTerrainKey = 0x140000;
inline constexpr std::int32_t kSceneTerrainWidth = 1920;
inline constexpr std::int32_t kSceneTerrainRows = 696;
// The record sizes the world queue budgets for the scene's items.
inline constexpr std::uint32_t kSceneBackdropItemSize = 32;
inline constexpr std::uint32_t kScenePlacementSize = 36;
inline constexpr std::uint32_t kSceneGradientSize = 20;
// The flag of the terrain projection whose set bit draws the terrain over opaque black rather than
// over the scene behind it.
inline constexpr std::uint32_t kTerrainOpaqueFlag = 1u << 22;

// The scene camera: the view's centre (16.16), its near depth and its view distance.
struct SceneCamera {
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  std::int32_t near_depth = 0;
  std::int32_t distance = kSceneViewDistance;
};

// A point to project: its position, near depth and parallax depth (16.16) and parallax flags (bit 0:
// x uses the parallax depth, bit 1: y does).
struct SceneProjectionItem {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t near_depth = 0;
  std::int32_t parallax_depth = 0;
  std::uint8_t parallax_flags = 0;
};

// What the terrain reports of its projection: its height in rows, the kind of its resource (1 to 3
// are drawable) and its flags.
struct TerrainProjection {
  std::int32_t height = 0;
  std::uint32_t resource_kind = 0;
  std::uint32_t flags = 0;
};

// What the composition reads of the prepared match.
struct SceneMatchInputs {
  // The scene resources, or their load failure; must be set.
  const std::expected<resources::SceneResources, base::TextError>* scene = nullptr;
  std::int32_t left_fixed = 0;   // the world's left edge, 16.16
  std::int32_t sky_top = 0;      // the sky's top, 16.16
  std::int32_t water_level = 0;  // whole pixels
  // The engine's environment object slots (its moving-text slots, which show a text or a sprite).
  std::span<const MovingTextSlot> objects{};
  TerrainProjection terrain{};
};

// The view the scene is composed for.
struct SceneViewInputs {
  ui::Rect rect{};                 // on screen, in points
  float scale = 1.0F;              // points per scene pixel
  std::array<double, 2> centre{};  // the world point at the centre of the view, in world pixels
  std::uint16_t phase = 0;         // the animation phase of the water strips
};

// The position of the item relative to the camera (16.16 scene pixels before the viewport's half
// size is added); none when the item lies at or behind the eye.
[[nodiscard]] std::expected<std::optional<std::array<std::int32_t, 2>>, base::TextError> project_at_depth(
    const SceneCamera& camera, const SceneProjectionItem& item);

// The frame a plain layer shows and the copies of it inside the clip.
struct PlainLayerPlacement {
  std::uint32_t frame = 0;
  std::vector<PlainLayerPiece> pieces;
};

// Places the frame of `layer` that `phase` selects at `position` (whole scene pixels), clipped to
// `clip` (left, top, right, bottom); with bit 16 of `resource` set, repeated side by side across the
// clip.
[[nodiscard]] std::expected<PlainLayerPlacement, base::TextError> place_plain_layer(
    const PlainLayerSprite& layer, std::array<std::int32_t, 2> position, std::int32_t phase,
    std::uint32_t resource, const std::array<std::int32_t, 4>& clip);

// The terrain's visible rectangles for its origin (scene pixels) inside the clip; none when the
// projection is not drawable or no part of the terrain is inside.
[[nodiscard]] std::optional<TerrainClip> terrain_clip_rect(std::array<std::int32_t, 2> origin,
                                                           const std::array<std::int32_t, 4>& clip,
                                                           const TerrainProjection& projection);

// Composes the scene into `artwork.scene`: true when a scene was composed, false when the theme
// artwork is not shown (the scene is then cleared), or the failure, which keeps the previous scene.
[[nodiscard]] std::expected<bool, base::TextError> compose_ordinary_scene(ThemeArtwork& artwork,
                                                                          const SceneMatchInputs& match,
                                                                          const SceneViewInputs& view);

// The scene's present draw entries as the theme builder's scene children (layer 0 the terrain, layer
// 1 a record of the scene).
[[nodiscard]] std::vector<ThemeSceneChild> theme_scene_children(const ComposedScene& scene);
// The scene's placed environment objects as the theme builder's retained scene children.
[[nodiscard]] std::vector<RetainedSceneChild> retained_scene_children(const ComposedScene& scene);
// How the world rectangle of the scene lies on screen, for the terrain backdrop.
[[nodiscard]] EnvironmentSceneState scene_environment_state(const ComposedScene& scene);

}  // namespace zk::presentation
