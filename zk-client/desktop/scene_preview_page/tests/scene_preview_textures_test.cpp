// The preview textures: their sampling rule over every mode and zoom that matters, and the upload's
// rules for when the scene picture and the atlas are sent and the camera is fitted anew.
#include "zk/scene_preview_page/scene_preview_textures.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/presentation/image_viewport.h"
#include "zk/ui/context.h"
#include "zk/ui/texture_filter.h"

namespace zk::scene_preview_page::textures_test {
namespace {

// Each row makes a fresh camera, gives it the row's mode and zoom, and expects one filter for both
// of the first two sampler fields, with the third left at 0. Smooth mode is nearest only where the
// zoom has no fraction: 1.0 and 2.0 pass, while 2.5 and 0.5 turn linear. Classic mode stays
// nearest at the same fractions, which shows that the zoom alone does not decide.
TEST(PreviewTextureSampling, NearestAtWholeZoomsAndInClassicModeLinearOtherwise) {
  struct Case {
    const char* name;
    bool smooth;
    double zoom;
    std::uint8_t filter;
  };
  const Case cases[] = {
      {"smooth at 2.0", true, 2.0, ui::kNearestTextureFilter},
      {"smooth at 2.5", true, 2.5, ui::kLinearTextureFilter},
      {"smooth at 0.5", true, 0.5, ui::kLinearTextureFilter},
      {"smooth at 1.0", true, 1.0, ui::kNearestTextureFilter},
      {"classic at 2.5", false, 2.5, ui::kNearestTextureFilter},
      {"classic at 0.5", false, 0.5, ui::kNearestTextureFilter},
      {"classic at 2.0", false, 2.0, ui::kNearestTextureFilter},
  };
  for (const Case& c : cases) {
    presentation::CameraView camera = presentation::new_camera_view(1920, 696, 640.0, 320.0, 1.0);
    // The row's flag goes both to the camera and to the sampling call, so the two agree. It is set
    // before the zoom, so that the zoom is applied to a camera already in the row's mode.
    presentation::set_camera_integral_zoom(camera, c.smooth);
    presentation::set_camera_zoom(camera, c.zoom);
    EXPECT_EQ(preview_texture_sampling(camera, c.smooth), (ui::TextureOptions{c.filter, c.filter, 0}))
        << c.name;
  }
}

// Without a camera there is no zoom to test for wholeness, so the mode alone decides: classic
// gives zeros and smooth gives 1 for both filters.
TEST(PreviewTextureSampling, BeforeTheFirstCameraClassicIsTheDefaultAndSmoothLinear) {
  EXPECT_EQ(preview_texture_sampling(std::nullopt, false), (ui::TextureOptions{0, 0, 0}));
  EXPECT_EQ(preview_texture_sampling(std::nullopt, true), (ui::TextureOptions{1, 1, 0}));
}

// A 4 x 2 landscape and a 3 x 1 atlas, with the identity of the scene they belong to.
struct Pictures {
  // Four bytes a pixel make 32 bytes here. The length matters to these tests, the value 200 does
  // not.
  std::vector<std::uint8_t> landscape = std::vector<std::uint8_t>(4 * 2 * 4, 200);
  presentation::SceneAtlas atlas;
  scene_preview_jobs::PreviewIdentity identity{"data\\spr\\wwalk.spr", {}, {}, 1};

  Pictures() {
    atlas.width = 3;
    atlas.height = 1;
    atlas.rgba.assign(3 * 4, 90);
    atlas.frames.push_back({0, 0, 3, 1, {}});
  }
  // The atlas and the identity are passed by address, so the fixture must outlive the view. The
  // size is a parameter of its own, so a test can claim one that the 32 bytes do not match.
  [[nodiscard]] ScenePreviewPictures view(std::uint16_t width = 4, std::uint16_t height = 2) const {
    return ScenePreviewPictures{landscape, width, height, &atlas, &identity};
  }
};

TEST(ScenePreviewTextures, TheFirstUploadCreatesBothTexturesAndAFittedCamera) {
  const ui::UiContext context;
  const Pictures p;
  ScenePreviewTextures t;
  // The last argument forces a refresh. It is false here, and both pictures are still sent because
  // nothing was sent before.
  upload_scene_preview_textures(t, p.view(), context, false);
  ASSERT_TRUE(t.scene_texture && t.atlas_texture && t.camera);
  ASSERT_NE(t.last_scene_image, nullptr);
  ASSERT_NE(t.last_atlas_image, nullptr);
  EXPECT_EQ(t.last_scene_image->size, (std::array<std::uint64_t, 2>{4, 2}));
  EXPECT_EQ(t.last_atlas_image->size, (std::array<std::uint64_t, 2>{3, 1}));
  EXPECT_EQ(t.last_atlas_identity, p.identity);
  EXPECT_EQ(t.camera->zoom_mode, presentation::CameraZoomMode::fit());
  EXPECT_EQ(t.camera->world_width, 4u);
  EXPECT_EQ(t.camera->world_height, 2u);
  EXPECT_EQ(t.camera->viewport_width, kSceneCameraViewportWidth);
  EXPECT_EQ(t.camera->viewport_height, kSceneCameraViewportHeight);
  EXPECT_FALSE(t.camera->smooth_zoom);
  // Before the camera existed the classic choice sampled with the default filter.
  EXPECT_EQ(presentation::texture_sampler_options(context, t.scene_texture->id()), ui::TextureOptions{});
}

TEST(ScenePreviewTextures, AStepThatKeepsThePictureSizeSendsNothing) {
  const ui::UiContext context;
  const Pictures p;
  ScenePreviewTextures t;
  upload_scene_preview_textures(t, p.view(), context, false);
  const auto scene = t.last_scene_image;
  const auto atlas = t.last_atlas_image;
  // A zoom away from the fitted one makes an unwanted refit visible in the comparison below.
  presentation::set_camera_zoom(*t.camera, 3.0);
  const presentation::CameraView zoomed = *t.camera;
  upload_scene_preview_textures(t, p.view(), context, false);
  EXPECT_EQ(t.last_scene_image, scene);
  EXPECT_EQ(t.last_atlas_image, atlas);
  EXPECT_EQ(*t.camera, zoomed);
}

// Forcing sends the scene picture again and fits the camera, even at an unchanged size. The atlas
// stays as it was because its identity equals the one last sent.
TEST(ScenePreviewTextures, ASecondLoadOfTheSameScenesRefreshesThePictureAndCameraButNotTheAtlas) {
  const ui::UiContext context;
  const Pictures p;
  ScenePreviewTextures t;
  upload_scene_preview_textures(t, p.view(), context, true);
  const auto scene = t.last_scene_image;
  const auto atlas = t.last_atlas_image;
  const ui::TextureId scene_id = t.scene_texture->id();
  presentation::set_camera_zoom(*t.camera, 3.0);
  t.camera->pan = {12.0, -4.0};
  upload_scene_preview_textures(t, p.view(), context, true);
  EXPECT_NE(t.last_scene_image, scene);
  EXPECT_EQ(t.scene_texture->id(), scene_id);  // replaced in place
  EXPECT_EQ(t.last_atlas_image, atlas);
  EXPECT_EQ(t.camera->zoom_mode, presentation::CameraZoomMode::fit());
  EXPECT_EQ(t.camera->pan, (std::array<double, 2>{0.0, 0.0}));
}

// The two pictures have separate triggers. A changed entry name sends the atlas and leaves the
// scene picture alone, then a change from 4 x 2 to 2 x 2 sends the scene picture, without forcing
// either time.
TEST(ScenePreviewTextures, AnotherIdentityOrAnotherSizeIsSent) {
  const ui::UiContext context;
  Pictures p;
  ScenePreviewTextures t;
  upload_scene_preview_textures(t, p.view(), context, false);
  const auto scene = t.last_scene_image;
  const auto atlas = t.last_atlas_image;
  p.identity.entry = "data\\spr\\other.spr";
  upload_scene_preview_textures(t, p.view(), context, false);
  EXPECT_NE(t.last_atlas_image, atlas);
  EXPECT_EQ(t.last_atlas_identity, p.identity);
  EXPECT_EQ(t.last_scene_image, scene);
  // The pixels shrink to 16 bytes with the size, since a length that does not match the size would
  // send nothing.
  p.landscape.resize(2 * 2 * 4);
  upload_scene_preview_textures(t, p.view(2, 2), context, false);
  EXPECT_NE(t.last_scene_image, scene);
  EXPECT_EQ(t.last_scene_image->size, (std::array<std::uint64_t, 2>{2, 2}));
}

// With no identity to compare, an atlas already sent counts as current until the caller forces it.
TEST(ScenePreviewTextures, WithoutIdentitiesTheAtlasIsSentOnlyWhenForced) {
  const ui::UiContext context;
  const Pictures p;
  ScenePreviewPictures pictures = p.view();
  pictures.identity = nullptr;
  ScenePreviewTextures t;
  upload_scene_preview_textures(t, pictures, context, false);
  EXPECT_FALSE(t.last_atlas_identity.has_value());
  const auto atlas = t.last_atlas_image;
  upload_scene_preview_textures(t, pictures, context, false);
  EXPECT_EQ(t.last_atlas_image, atlas);
  upload_scene_preview_textures(t, pictures, context, true);
  EXPECT_NE(t.last_atlas_image, atlas);
}

// The 4 x 3 case would need 48 bytes and gets 32. Forcing does not override the refusal, and the
// atlas, valid in itself, is held back together with the scene picture and the camera.
TEST(ScenePreviewTextures, APictureWithoutPixelsOrOfTheWrongLengthSendsNothing) {
  const ui::UiContext context;
  const Pictures p;
  for (const ScenePreviewPictures& pictures : {p.view(0, 2), p.view(4, 0), p.view(4, 3)}) {
    ScenePreviewTextures t;
    upload_scene_preview_textures(t, pictures, context, true);
    EXPECT_FALSE(t.scene_texture || t.atlas_texture || t.camera);
  }
}

}  // namespace
}  // namespace zk::scene_preview_page::textures_test
