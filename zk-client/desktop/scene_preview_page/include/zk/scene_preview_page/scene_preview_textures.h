// The scene preview's two textures: the scene picture ("scene-preview", the landscape alone) and
// the scene atlas ("scene-atlas", from which the tumbet's frames are drawn over it), kept in step
// with the shown scene, with the scene camera they are drawn under. The picture is sent again only
// when a load forces it or its size changed, the atlas only when the scene's identity changed, so
// that a walking step sends no texture at all. The setup's landscape preview goes through the same
// upload. How the textures are sampled: nearest texels whenever the picture is drawn at a whole
// number of physical pixels per picture pixel (and always in classic mode), linear filtering for a
// fractional or reducing smooth zoom; the resource image preview samples its texture by the same
// rule.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/camera_step.h"
#include "zk/scene_preview_jobs/scene_preview_jobs.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::scene_preview_page {

inline constexpr std::string_view kScenePreviewTexture = "scene-preview";
inline constexpr std::string_view kSceneAtlasTexture = "scene-atlas";
// The viewport a new scene camera assumes until the view first measures itself, in points.
inline constexpr double kSceneCameraViewportWidth = 640.0;
inline constexpr double kSceneCameraViewportHeight = 320.0;

// The textures, the images they were last given and the camera they are drawn under.
struct ScenePreviewTextures {
  std::optional<presentation::CameraView> camera;
  std::optional<ui::TextureHandle> scene_texture;
  std::optional<ui::TextureHandle> atlas_texture;
  std::shared_ptr<const ui::ColorImage> last_scene_image;
  std::shared_ptr<const ui::ColorImage> last_atlas_image;
  // The identity of the scene whose atlas was last sent; none for a scene without one.
  std::optional<scene_preview_jobs::PreviewIdentity> last_atlas_identity;
  bool smooth = false;  // the view's filtering choice: false classic, true smooth
};

// What one upload shows: the scene picture (RGBA rows, width x height), and the atlas with the
// identity of the scene it belongs to (both may be absent).
struct ScenePreviewPictures {
  std::span<const std::uint8_t> scene_rgba;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  const presentation::SceneAtlas* atlas = nullptr;
  const scene_preview_jobs::PreviewIdentity* identity = nullptr;
};

// Without a camera: linear when the smooth choice is set, the options' default (drawn nearest)
// otherwise. With one, the camera's filter (`presentation::camera_texture_filter`): nearest in classic
// mode; in smooth mode nearest at a whole-number zoom of at least 1, linear otherwise.
[[nodiscard]] ui::TextureOptions preview_texture_sampling(
    const std::optional<presentation::CameraView>& camera, bool smooth) noexcept;

// Creates or refreshes the two textures and, when forced or without a camera, fits a new camera to
// the picture. A picture without pixels sends nothing. The picture must hold width x height pixels.
void upload_scene_preview_textures(ScenePreviewTextures& textures, const ScenePreviewPictures& pictures,
                                   const ui::UiContext& context, bool force);

// Gives an existing texture a new image (shared, not copied) and sampling options.
void replace_texture_image(const ui::TextureHandle& texture, std::shared_ptr<const ui::ColorImage> image,
                           ui::TextureOptions options);

}  // namespace zk::scene_preview_page
