// The scene previews' side of the preview scene: the services through which the terrain source
// builds a scene on a supplied terrain and walks its tumbet, the two scenes the preview jobs build
// from game-data bytes (a sprite standing at a pose, and the walking tumbet), and the scene's
// picture as the preview window shows it.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/scene_preview/scene_preview_error.h"
#include "zk/terrain_source/scene_preview_terrain.h"

namespace zk::scene_preview {

// The scene atlas of a preview: the packed frames, how many of them are walk frames (0 for the
// one-frame atlas of a sprite) and how many airborne frames follow them (0 or 3), and for a walking
// atlas where the walker starts and its footprint.
class PreviewSceneAtlas final : public terrain_source::PreviewAtlas {
 public:
  presentation::SceneAtlas atlas;
  std::uint32_t walk_frames = 0;
  std::uint32_t airborne_frames = 0;
  std::optional<terrain_source::PreviewWalker> walker_start;
};

// The services over the sprite frame preview, the scene atlas packer, the scene batch and the
// scene contact query. The palette is RGB triples, slot 0 first (slot 0 is the empty pixel). The
// loader data, when present, is the footprint image: the sprite is then the walk sprite and the
// atlas holds its fifteen walk frames, followed by the airborne frames the services were made with.
class PreviewSceneServices final : public terrain_source::ScenePreviewServices {
 public:
  PreviewSceneServices() = default;
  explicit PreviewSceneServices(std::span<const presentation::RenderedSpriteFrame> airborne_frames)
      : airborne_frames_(airborne_frames) {}
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, terrain_source::PreviewError> landscape_colours(
      const terrain_source::PreviewLandscapeImage& image,
      std::span<const std::uint8_t> palette) const override;
  [[nodiscard]] std::expected<std::shared_ptr<const terrain_source::PreviewAtlas>,
                              terrain_source::PreviewError>
  build_scene_atlas(std::span<const std::uint8_t> sprite_data, std::span<const std::uint8_t> loader_data,
                    std::span<const std::uint8_t> palette) const override;
  [[nodiscard]] std::expected<void, terrain_source::PreviewError> check_atlas_terrain(
      const terrain_source::PreviewAtlas& atlas,
      const terrain_source::TerrainLayoutView& view) const override;
  void prepare_scene_batch(terrain_source::PreviewScene& scene) const override;
  [[nodiscard]] std::expected<void, terrain_source::PreviewWalkEnd> walk_preview_contacts(
      terrain_source::PreviewWalker& walker, const terrain_source::TerrainLayoutView& view,
      const terrain_source::PreviewWalkInput& input) const override;

 private:
  std::span<const presentation::RenderedSpriteFrame> airborne_frames_;
};

[[nodiscard]] const PreviewSceneServices& preview_scene_services();

// A sprite entry standing at (x, y) on a landscape (an LND container).
[[nodiscard]] std::expected<terrain_source::PreviewScene, ScenePreviewError> build_sprite_pose_scene(
    base::Bytes landscape, base::Bytes entry, std::uint16_t x, std::uint16_t y);

// The walking tumbet at (x, y) on a landscape, from the walk sprite and the footprint image; the
// scene holds its walker, ready to walk.
[[nodiscard]] std::expected<terrain_source::PreviewScene, ScenePreviewError> build_walk_preview_scene(
    base::Bytes landscape, base::Bytes walk_sprite, base::Bytes footprint_image, std::uint16_t x,
    std::uint16_t y);

// The same scene built through the given services (whose airborne frames its atlas then holds).
[[nodiscard]] std::expected<terrain_source::PreviewScene, ScenePreviewError> build_walk_preview_scene(
    base::Bytes landscape, base::Bytes walk_sprite, base::Bytes footprint_image, std::uint16_t x,
    std::uint16_t y, const PreviewSceneServices& services);

// A copy of the scene that walks on its own: its terrain copied, its atlas shared.
[[nodiscard]] terrain_source::PreviewScene clone_preview_scene(const terrain_source::PreviewScene& scene);

// Puts the tumbet back to rest at (x, y): ready to walk, idle, at the start of its cycle, any fall
// ended, and the batch rebuilt. A point outside the terrain is refused.
[[nodiscard]] std::expected<void, base::TextError> place_preview_tumbet(terrain_source::PreviewScene& scene,
                                                                        std::uint16_t x, std::uint16_t y);

// The scene's picture: the landscape in colours with the tumbet drawn as the scene's batch places
// it, RGBA, as big as the terrain.
[[nodiscard]] std::vector<std::uint8_t> preview_scene_picture(const terrain_source::PreviewScene& scene);

// The scene's atlas picture, from which a view draws the tumbet over the landscape; none for a scene
// without frames.
[[nodiscard]] const presentation::SceneAtlas* preview_scene_atlas(const terrain_source::PreviewScene& scene);

// One drawn frame of the scene: its rectangle in scene pixels (right and bottom exclusive), clipped
// to the scene, and the matching rectangle of the atlas in fractions of its size (start above end on
// an axis the frame is mirrored along).
struct PreviewSceneInstance {
  std::uint64_t left = 0;
  std::uint64_t top = 0;
  std::uint64_t right = 0;
  std::uint64_t bottom = 0;
  float start_u = 0;
  float start_v = 0;
  float end_u = 0;
  float end_v = 0;
  friend bool operator==(const PreviewSceneInstance&, const PreviewSceneInstance&) = default;
};

// The instances the scene shows as it stands, in drawing order. Only sizes and state are read: the
// pictures are not copied.
[[nodiscard]] std::vector<PreviewSceneInstance> preview_scene_instances(
    const terrain_source::PreviewScene& scene);

// The bounding box of the instances in scene pixels; none without instances.
struct PreviewMarker {
  std::uint64_t left = 0;
  std::uint64_t top = 0;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  friend bool operator==(const PreviewMarker&, const PreviewMarker&) = default;
};
[[nodiscard]] std::optional<PreviewMarker> preview_tumbet_marker(
    std::span<const PreviewSceneInstance> instances);

}  // namespace zk::scene_preview
