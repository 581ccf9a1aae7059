// The presentation's frame services over the sprite frame preview and the scene atlas: what each call
// hands back in the presentation's records, the sentences of its refusals, and the match sprite atlas
// of the fixture built on them, frame for frame equal to the frames of the presentation's own double.
#include "zk/frame_services/preview_frame_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "atlas_test_support.h"
#include "zk/formats/spr.h"
#include "zk/testkit/spr_writer.h"

namespace zk::frame_services {
namespace {

using formats::SprProfile;

// The tests below depend on these exact shapes: the atlas test's 9 x 4 page and its placements
// follow from a 3 x 2 and a 2 x 2 frame. Each frame lists one stored value per pixel, six and four
// here, and the differing sizes let a test tell which frame it was given.
std::vector<std::uint8_t> two_frame_sprite() {
  const std::vector<testkit::SprFrameImage> frames = {{-1, 0, 3, 2, {0, 1, 2, 3, 4, 0}},
                                                      {0, 1, 2, 2, {5, 6, 7, 0}}};
  return testkit::write_spr(
      testkit::packed_spr_spec(SprProfile::Packed80, 6, 4, formats::kSprFlagWrap, frames, 2));
}

// The frame at its placement in the page, row by row.
std::vector<std::uint8_t> frame_in_page(const presentation::SceneAtlas& page, std::size_t i) {
  // The placement marks the frame's own top left pixel, so the copy leaves out the margin around
  // it. At x 6, y 1 in a page 9 wide, a 2 x 2 frame starts at byte (1 * 9 + 6) * 4 = 60, its
  // second row at (2 * 9 + 6) * 4 = 96, and each row gives 8 bytes.
  const presentation::SceneAtlasPlacement& at = page.frames[i];
  std::vector<std::uint8_t> out;
  for (std::size_t row = 0; row < at.height; ++row) {
    const auto first =
        page.rgba.begin() + static_cast<std::ptrdiff_t>(((at.y + row) * page.width + at.x) * 4);
    out.insert(out.end(), first, first + static_cast<std::ptrdiff_t>(at.width) * 4);
  }
  return out;
}

TEST(PreviewFrameServices, RendersWithTheSelectionGeometry) {
  const PreviewFrameServices services;
  const auto bytes = two_frame_sprite();
  auto frame = services.render_sprite_frame_preview(bytes, SprProfile::Packed80, 40000);
  ASSERT_TRUE(frame.has_value()) << frame.error().message();
  // The expected selection is worked out here from the same bytes, entering through a different
  // envelope reader than the one the service calls.
  auto envelope = formats::read_spr_envelope_for_profile(bytes, SprProfile::Packed80);
  ASSERT_TRUE(envelope.has_value());
  auto metadata = formats::parse_spr_metadata(*envelope, SprProfile::Packed80);
  ASSERT_TRUE(metadata.has_value());
  const auto selection = formats::spr_frame_for_phase(*metadata, 40000);
  ASSERT_TRUE(selection.has_value());
  EXPECT_EQ(frame->geometry, *selection);
  // The equality above would also hold if both sides had selected frame 0; the index pins phase
  // 40000 to the second frame.
  EXPECT_EQ(frame->geometry.frame, 1);
  EXPECT_EQ(frame->width, 2);
  EXPECT_EQ(frame->height, 2);
  EXPECT_EQ(frame->rgba.size(), 2u * 2u * 4u);
  // The last pixel is stored 0 and stays clear; the others are opaque.
  EXPECT_EQ(frame->rgba[3], 255);
  // Four bytes a pixel with alpha last: the fourth pixel's alpha is at 3 * 4 + 3 = 15.
  EXPECT_EQ(frame->rgba[15], 0);
}

TEST(PreviewFrameServices, RenderRefusalCarriesThePreviewSentence) {
  const PreviewFrameServices services;
  auto bytes = two_frame_sprite();
  // One byte past the end of an otherwise valid sprite is enough for a refusal. Only the start of
  // the sentence is compared, so the detail after it may change freely.
  bytes.push_back(0);
  auto frame = services.render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
  ASSERT_FALSE(frame.has_value());
  EXPECT_TRUE(frame.error().message().starts_with("Could not read sprite: ")) << frame.error().message();
}

TEST(PreviewFrameServices, AtlasPlacementsKeepTheFramesGeometry) {
  const PreviewFrameServices services;
  const auto bytes = two_frame_sprite();
  // Phases 0 and 40000 select different frames, so a swap of the two placements would show in
  // their sizes and geometry.
  auto first = services.render_sprite_frame_preview(bytes, SprProfile::Packed80, 0);
  auto second = services.render_sprite_frame_preview(bytes, SprProfile::Packed80, 40000);
  ASSERT_TRUE(first.has_value() && second.has_value());
  const std::vector<presentation::AtlasFrameInput> inputs = {
      {first->rgba, first->width, first->height, first->geometry},
      {second->rgba, second->width, second->height, second->geometry}};
  auto atlas = services.build_scene_atlas(inputs);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  // Cells 5 x 4 and 4 x 4: stacked at the candidate widths 5 and 8 (5 x 8, area 40), side by side
  // at 16 (9 x 4, area 36), which is smaller.
  EXPECT_EQ(atlas->width, 9);
  EXPECT_EQ(atlas->height, 4);
  ASSERT_EQ(atlas->frames.size(), 2u);
  // A cell is its frame plus one pixel on every side, so the first frame starts at 1, 1 and the
  // second at 5 + 1 = 6.
  EXPECT_EQ(atlas->frames[0].x, 1);
  EXPECT_EQ(atlas->frames[0].y, 1);
  EXPECT_EQ(atlas->frames[1].x, 6);
  EXPECT_EQ(atlas->frames[1].y, 1);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(atlas->frames[i].width, inputs[i].width);
    EXPECT_EQ(atlas->frames[i].height, inputs[i].height);
    EXPECT_EQ(atlas->frames[i].geometry, inputs[i].geometry);
    EXPECT_EQ(frame_in_page(*atlas, i),
              std::vector<std::uint8_t>(inputs[i].rgba.begin(), inputs[i].rgba.end()));
  }
}

TEST(PreviewFrameServices, AtlasRefusalsCarryTheirSentences) {
  const PreviewFrameServices services;
  EXPECT_EQ(services.build_scene_atlas({}).error().message(),
            "Scene atlas needs between one and eighteen decoded frames.");
  // Four bytes are the right length for a 1 x 1 frame, which leaves the alpha of 128, neither
  // clear nor opaque, as the reason for the refusal.
  const std::vector<std::uint8_t> half = {1, 2, 3, 128};
  const std::vector<presentation::AtlasFrameInput> translucent = {{half, 1, 1, {}}};
  EXPECT_EQ(services.build_scene_atlas(translucent).error().message(),
            "Scene atlas frame dimensions or RGBA bytes are invalid.");
  // Nineteen is one over the limit. These frames are translucent too, so getting the count
  // sentence shows that the count is tested first; the service has to do so before it copies the
  // frames into its fixed array of views.
  const std::vector<presentation::AtlasFrameInput> many(19, presentation::AtlasFrameInput{half, 1, 1, {}});
  EXPECT_EQ(services.build_scene_atlas(many).error().message(),
            "Scene atlas needs between one and eighteen decoded frames.");
}

TEST(PreviewFrameServices, FixtureMatchAtlasShowsTheSameFramesAsTheDouble) {
  auto resources = presentation::test::load_atlas_fixture_resources();
  ASSERT_TRUE(resources.has_value()) << resources.error().message();
  const presentation::AtlasSources sources = presentation::atlas_sources_from(*resources);
  const PreviewFrameServices services;
  const presentation::test::PreviewRendererDouble reference;
  auto real = presentation::build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(real.has_value()) << real.error().message();
  auto simple = presentation::build_match_sprite_atlas(sources, reference);
  ASSERT_TRUE(simple.has_value()) << simple.error().message();
  // The size checks here and in the loops are assertions because the same index is then used on
  // both sides.
  ASSERT_EQ(real->sprites.size(), simple->sprites.size());
  std::size_t frames = 0;
  for (std::size_t s = 0; s < real->sprites.size(); ++s) {
    const presentation::AtlasSprite& a = real->sprites[s];
    const presentation::AtlasSprite& b = simple->sprites[s];
    ASSERT_EQ(a.steps, b.steps);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (std::size_t p = 0; p < a.pages.size(); ++p) {
      const presentation::SceneAtlas& pa = *a.pages[p].scene_atlas;
      const presentation::SceneAtlas& pb = *b.pages[p].scene_atlas;
      ASSERT_EQ(pa.frames.size(), pb.frames.size());
      EXPECT_EQ(a.pages[p].palette_image.has_value(), b.pages[p].palette_image.has_value());
      for (std::size_t f = 0; f < pa.frames.size(); ++f) {
        EXPECT_EQ(pa.frames[f].geometry, pb.frames[f].geometry);
        // Page sizes and positions are not compared: each frame is read through its own page's
        // placement, so the two services may pack differently and still agree.
        EXPECT_EQ(frame_in_page(pa, f), frame_in_page(pb, f)) << "sprite " << a.sprite_id << " frame " << f;
        ++frames;
      }
    }
  }
  // With no sprites, pages or frames on either side every comparison above would pass without
  // running, so at least one frame must have been compared.
  EXPECT_GT(frames, 0u);
}

}  // namespace
}  // namespace zk::frame_services
