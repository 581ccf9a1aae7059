// The preview textures' sampling rule over every mode and zoom that matters.
#include "zk/scene_preview_page/scene_preview_textures.h"

#include <gtest/gtest.h>

namespace zk::scene_preview_page::textures_test {
namespace {

TEST(PreviewTextureSampling, NearestAtWholeZoomsAndInClassicModeLinearOtherwise) {
  struct Case {
    const char* name;
    bool smooth;
    double zoom;
    std::uint8_t filter;
  };
  const Case cases[] = {
      {"smooth at 2.0", true, 2.0, kNearestFilter},   {"smooth at 2.5", true, 2.5, kLinearFilter},
      {"smooth at 0.5", true, 0.5, kLinearFilter},    {"smooth at 1.0", true, 1.0, kNearestFilter},
      {"classic at 2.5", false, 2.5, kNearestFilter}, {"classic at 0.5", false, 0.5, kNearestFilter},
      {"classic at 2.0", false, 2.0, kNearestFilter},
  };
  for (const Case& c : cases) {
    presentation::CameraView camera = presentation::new_camera_view(1920, 696, 640.0, 320.0, 1.0);
    presentation::set_camera_integral_zoom(camera, c.smooth);
    presentation::set_camera_zoom(camera, c.zoom);
    EXPECT_EQ(preview_texture_sampling(camera, c.smooth), (ui::TextureOptions{c.filter, c.filter, 0}))
        << c.name;
  }
}

TEST(PreviewTextureSampling, BeforeTheFirstCameraClassicIsTheDefaultAndSmoothLinear) {
  EXPECT_EQ(preview_texture_sampling(std::nullopt, false), (ui::TextureOptions{0, 0, 0}));
  EXPECT_EQ(preview_texture_sampling(std::nullopt, true), (ui::TextureOptions{1, 1, 0}));
}

}  // namespace
}  // namespace zk::scene_preview_page::textures_test
