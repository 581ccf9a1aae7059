// The preview scene on a supplied terrain: the size and dimension checks, the copied terrain with its
// borders, the walker's steps and the reset when a walk ends, through a double of the previews.
#include "zk/terrain_source/scene_preview_terrain.h"

#include <gtest/gtest.h>

#include <deque>

namespace zk::terrain_source {
namespace {

class AtlasDouble final : public PreviewAtlas {};

// Colours one byte per channel from the index; scripted walk steps.
class ScenePreviewDouble final : public ScenePreviewServices {
 public:
  mutable int frames = 0;
  mutable std::deque<std::expected<void, PreviewWalkEnd>> steps;

  std::expected<std::vector<std::uint8_t>, PreviewError> landscape_colours(
      const PreviewLandscapeImage& image, std::span<const std::uint8_t>) const override {
    std::vector<std::uint8_t> rgba;
    for (std::uint8_t index : image.pixels) rgba.insert(rgba.end(), {index, index, index, 255});
    return rgba;
  }
  std::expected<std::shared_ptr<const PreviewAtlas>, PreviewError> build_scene_atlas(
      std::span<const std::uint8_t> sprites, std::span<const std::uint8_t>,
      std::span<const std::uint8_t>) const override {
    if (!sprites.empty() && sprites[0] == 0xEE) {
      PreviewError error;
      error.kind = PreviewError::Kind::Atlas;
      error.text = "Scene atlas has no room for the frames.";
      return std::unexpected(error);
    }
    return std::make_shared<const AtlasDouble>();
  }
  std::expected<void, PreviewError> check_atlas_terrain(const PreviewAtlas&,
                                                        const TerrainLayoutView&) const override {
    return {};
  }
  void prepare_scene_batch(PreviewScene&) const override { ++frames; }
  std::expected<void, PreviewWalkEnd> walk_preview_contacts(PreviewWalker& walker, const TerrainLayoutView&,
                                                            const PreviewWalkInput& input) const override {
    auto step = std::move(steps.front());
    steps.pop_front();
    if (step) walker.x += input.direction * 65536;
    return step;
  }
};

TerrainSource small_terrain(std::uint16_t width = 64, std::uint16_t height = 32) {
  const auto layout = *terrain::monochrome_plane_layout(width, height);
  return *TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0), layout);
}

struct Inputs {
  TerrainSource terrain = small_terrain();
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(64u * 32u, 3);
  std::vector<std::uint8_t> sprites = std::vector<std::uint8_t>(16, 1);
  std::vector<std::uint8_t> loader;
  SuppliedPreviewTerrain supplied() const { return {terrain, {image, 64, 32}, sprites, loader, {}}; }
};

TEST(SuppliedTerrain, SceneCopiesTheTerrainWithItsPose) {
  ScenePreviewDouble services;
  const Inputs inputs;
  const auto scene = supplied_terrain_with_pose(inputs.supplied(), 5 << 16, 7 << 16, services);
  ASSERT_TRUE(scene.has_value()) << scene.error().message();
  EXPECT_EQ(scene->description, "Supplied terrain with an explicit sprite preview pose.");
  EXPECT_EQ(scene->description.size(), 54u);
  EXPECT_EQ(scene->batch.capacity() >= 256, true);
  EXPECT_FALSE(scene->walker.has_value());
  EXPECT_EQ(scene->pose_state, kPoseReadyToWalk);
  EXPECT_EQ(scene->pose, (std::array<std::int32_t, 2>{5 << 16, 7 << 16}));
  EXPECT_EQ(scene->landscape_rgba.size(), 64u * 32u * 4);
  EXPECT_EQ(services.frames, 1);
  // A terrain without a roof gets no border bands: the copy's plane is the supplied one.
  EXPECT_TRUE(std::ranges::equal(scene->terrain.plane(), inputs.terrain.plane()));
  EXPECT_NE(scene->terrain.instance(), inputs.terrain.instance());
}

TEST(SuppliedTerrain, SizesAndDimensionsAreChecked) {
  ScenePreviewDouble services;
  Inputs inputs;
  inputs.sprites.assign(16'777'216, 1);
  EXPECT_TRUE(supplied_terrain_with_pose(inputs.supplied(), 0, 0, services).has_value());
  inputs.sprites.push_back(1);
  auto refused = supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, PreviewError::Kind::SizeTooLarge);
  EXPECT_EQ(refused.error().size, 16'777'217u);

  Inputs landscape;
  landscape.terrain = small_terrain(1920, 696);
  landscape.image.assign(1920u * 695u, 0);
  const SuppliedPreviewTerrain supplied{
      landscape.terrain, {landscape.image, 1920, 695}, landscape.sprites, {}, {}};
  refused = supplied_terrain_with_pose(supplied, 0, 0, services);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Preview landscape is 1920 × 695, but its terrain is 1920 × 696.");

  Inputs atlas;
  atlas.sprites[0] = 0xEE;
  refused = supplied_terrain_with_pose(atlas.supplied(), 0, 0, services);
  EXPECT_EQ(refused.error().message(), "Scene atlas has no room for the frames.");
}

TEST(SuppliedTerrain, RoofedTerrainGetsItsTopBand) {
  ScenePreviewDouble services;
  Inputs inputs;
  inputs.terrain.roof = true;
  const auto scene = supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  ASSERT_TRUE(scene.has_value());
  EXPECT_NE(scene->terrain.plane()[0], 0);
  EXPECT_TRUE(std::ranges::all_of(inputs.terrain.plane(), [](std::uint8_t b) { return b == 0; }));
}

TEST(PreviewWalk, StepsThenResetsWhenTheWalkEnds) {
  ScenePreviewDouble services;
  const Inputs inputs;
  PreviewScene scene = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  EXPECT_EQ(walk_preview_step(scene, {1}, services).error().kind, PreviewError::Kind::NoWalker);

  scene.walker = PreviewWalker{102, 10 << 16, 20 << 16, {}};
  services.steps = {std::expected<void, PreviewWalkEnd>{},
                    std::unexpected(PreviewWalkEnd{105, "The walker met a wall."})};
  ASSERT_TRUE(walk_preview_step(scene, {1}, services).has_value());
  EXPECT_EQ(scene.pose[0], 11 << 16);
  const auto ended = walk_preview_step(scene, {1}, services);
  ASSERT_FALSE(ended.has_value());
  EXPECT_EQ(ended.error().mode, 105u);
  EXPECT_EQ(scene.pose_state, kPoseStanding);
  EXPECT_EQ(scene.walker->mode, kPreviewIdleMode);
  EXPECT_EQ(scene.walker->record, preview_start_record(kPoseStanding, 11 << 16, 20 << 16, 105));
  EXPECT_EQ(scene.pixel_pose, (std::array<std::uint16_t, 2>{11, 20}));
  // Walking again without a reset of the pose.
  EXPECT_EQ(walk_preview_step(scene, {1}, services).error().message(),
            "Reset the preview pose before walking again.");
}

TEST(PreviewWalk, WalkEndingInWalkingModesLeavesTheTumbetFalling) {
  ScenePreviewDouble services;
  const Inputs inputs;
  PreviewScene scene = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  scene.walker = PreviewWalker{102, 3 << 16, 4 << 16, {}};
  services.steps = {std::unexpected(PreviewWalkEnd{101, ""})};
  ASSERT_TRUE(walk_preview_step(scene, {1}, services).has_value());
  EXPECT_EQ(scene.pose_state, kPoseFalling);
  const PreviewMovementRecord& record = scene.walker->record;
  EXPECT_EQ(record.words[7], 123);
  EXPECT_EQ(record.words[0], 1);
  EXPECT_EQ(record.words[4], 3 << 16);
  EXPECT_EQ(record.words[25], 39321);
  EXPECT_EQ(record.words[42], 696);
  EXPECT_EQ(record.words[44], -3744);
  EXPECT_EQ(record.pose_flag, 1);
  // The fall is entered where the walk left the ground, from the start record's words.
  EXPECT_TRUE(scene.airborne.has_value());
  services.steps = {std::unexpected(PreviewWalkEnd{101, "", 5 << 16, 6 << 16})};
  scene.pose_state = kPoseReadyToWalk;
  scene.walker->direction = -1;
  ASSERT_TRUE(walk_preview_step(scene, {-1}, services).has_value());
  ASSERT_TRUE(scene.airborne.has_value());
  const sim::AirborneRecord& fall = *scene.airborne;
  EXPECT_EQ(fall.x, 5 << 16);
  EXPECT_EQ(fall.y, 6 << 16);
  EXPECT_EQ(fall.mode, sim::MovementMode::kFalling);
  EXPECT_EQ(fall.facing, -1);
  EXPECT_EQ(fall.bounce_y, 39321);
  EXPECT_EQ(fall.contact_mask, sim::kSceneContactMask);
  EXPECT_EQ(fall.contact_kind, 1u);
  EXPECT_EQ(fall.vertical_step, 15728);
  EXPECT_EQ(fall.spin_radius, 0x100000);
  EXPECT_EQ(scene.airborne_sprite, 46u);
  EXPECT_EQ(scene.water_line, 696);
  EXPECT_EQ(scene.stepping_state, 1u);
  ASSERT_TRUE(scene.airborne_contact.has_value());
  EXPECT_EQ(scene.airborne_contact->plane.size(), scene.terrain.plane().size());
  EXPECT_EQ(scene.airborne_contact->registry.categories[18].size(), 1u);

  // A walker already idle, or a scene without an atlas, only reports the walk's end.
  PreviewScene idle = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  idle.walker = PreviewWalker{100, 0, 0, {}};
  services.steps = {std::unexpected(PreviewWalkEnd{100, "Nothing to walk."})};
  EXPECT_EQ(walk_preview_step(idle, {1}, services).error().message(),
            "The preview walk ended in mode 100: Nothing to walk.");
  EXPECT_EQ(idle.pose_state, kPoseReadyToWalk);
}

}  // namespace
}  // namespace zk::terrain_source
