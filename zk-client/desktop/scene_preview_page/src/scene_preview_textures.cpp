// The preview textures: their upload and their sampling rule, which is the camera's own.
#include "zk/scene_preview_page/scene_preview_textures.h"

#include <cmath>
#include <string>
#include <utility>

#include "zk/base/crash.h"
#include "zk/ui/context.h"
#include "zk/ui/texture_filter.h"

namespace zk::scene_preview_page {

namespace {

// Creates the named texture with the image, or gives the existing one the image.
void put_texture(std::optional<ui::TextureHandle>& texture, std::string_view name,
                 const std::shared_ptr<const ui::ColorImage>& image, const ui::TextureOptions& options,
                 const ui::UiContext& context) {
  // An existing handle is kept and given the new image; a texture is created only the first time.
  if (texture) {
    replace_texture_image(*texture, image, options);
  } else {
    texture = ui::load_ui_texture_shared(context, name, image, options);
  }
}

// When both identities are known they alone decide, even under force, so a forced frame with an
// unchanged identity does not send the atlas again. When neither is known, only force asks for an
// upload. When just one is known, they count as different.
bool same_identity(const std::optional<scene_preview_jobs::PreviewIdentity>& last,
                   const scene_preview_jobs::PreviewIdentity* shown, bool force) {
  if (last && shown != nullptr) return *last == *shown;
  return !last && shown == nullptr && !force;
}
}  // namespace

ui::TextureOptions preview_texture_sampling(const std::optional<presentation::CameraView>& camera,
                                            bool smooth) noexcept {
  // The first upload comes before there is a camera, so the remembered smooth choice stands in for
  // the camera's filter.
  if (!camera) return smooth ? ui::texture_filter_options(ui::TextureFilter::Linear) : ui::TextureOptions{};
  return ui::texture_filter_options(presentation::camera_texture_filter(*camera));
}

void replace_texture_image(const ui::TextureHandle& texture, std::shared_ptr<const ui::ColorImage> image,
                           ui::TextureOptions options) {
  ui::set_ui_texture_shared(texture, std::move(image), options);
}

void upload_scene_preview_textures(ScenePreviewTextures& textures, const ScenePreviewPictures& pictures,
                                   const ui::UiContext& context, bool force) {
  // The buffer must hold exactly four bytes per pixel: 640 by 480 needs 1228800. Otherwise nothing
  // is touched, and the textures and camera of the last good picture remain.
  if (pictures.width == 0 || pictures.height == 0 ||
      pictures.scene_rgba.size() != std::size_t{pictures.width} * pictures.height * 4) {
    return;
  }
  const ui::TextureOptions options = preview_texture_sampling(textures.camera, textures.smooth);
  const std::array<std::uint64_t, 2> size = {pictures.width, pictures.height};
  // The picture holds only the landscape: a scene that changed but kept its size is not sent again.
  if (force || !textures.scene_texture || textures.last_scene_image == nullptr ||
      textures.last_scene_image->size != size) {
    // The texture and last_scene_image are given the same shared image; it is moved only after
    // put_texture has used it.
    auto image = std::make_shared<const ui::ColorImage>(ui::color_image_from_rgba(size, pictures.scene_rgba));
    put_texture(textures.scene_texture, kScenePreviewTexture, image, options, context);
    textures.last_scene_image = std::move(image);
  }
  const bool atlas_current = textures.atlas_texture && textures.last_atlas_image != nullptr &&
                             same_identity(textures.last_atlas_identity, pictures.identity, force);
  // A scene without an atlas leaves the earlier atlas texture in place.
  if (pictures.atlas != nullptr && !atlas_current) {
    const presentation::SceneAtlas& atlas = *pictures.atlas;
    auto image = std::make_shared<const ui::ColorImage>(
        ui::color_image_from_rgba({atlas.width, atlas.height}, atlas.rgba));
    put_texture(textures.atlas_texture, kSceneAtlasTexture, image, options, context);
    textures.last_atlas_image = std::move(image);
    // The identity is copied because the pointer leads into the page's scene, which may be dropped
    // before the next comparison.
    textures.last_atlas_identity =
        pictures.identity != nullptr ? std::optional<scene_preview_jobs::PreviewIdentity>(*pictures.identity)
                                     : std::nullopt;
  }
  // The camera is otherwise kept from frame to frame, which preserves pan and zoom; a forced
  // upload starts again with a new one.
  if (force || !textures.camera) {
    const double scale = ui::display_scale(context);
    // A zero, negative or NaN scale fails the first test, and one so large that a viewport side
    // becomes infinite fails the others.
    ZK_CHECK(scale > 0.0 && std::isfinite(kSceneCameraViewportWidth * scale) &&
                 std::isfinite(kSceneCameraViewportHeight * scale),
             "a delivered scene has a picture and the display a usable scale");
    presentation::CameraView camera = presentation::new_camera_view(
        pictures.width, pictures.height, kSceneCameraViewportWidth, kSceneCameraViewportHeight, scale);
    // A new camera takes over the filtering choice, so a load does not reset it.
    camera.smooth_zoom = textures.smooth;
    textures.camera = camera;
  }
}

}  // namespace zk::scene_preview_page
