// The preview scene on a supplied terrain: the size and dimension checks, the copied terrain with its
// borders, the walker's steps and the reset when a walk ends, the checks before a fall starts,
// through a double of the previews.
#include "zk/terrain_source/scene_preview_terrain.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "zk/sim/errors.h"

namespace zk::terrain_source {
namespace {

// Carries no data, because the double below only hands it out and accepts it without looking
// inside.
class AtlasDouble final : public PreviewAtlas {};

// A walker with a footprint of 9 × 16 pixels in every phase.
PreviewWalker walker_at(std::uint32_t mode, std::int32_t x, std::int32_t y) {
  // Positions are 16.16 fixed point, so callers pass 10 << 16 for pixel 10.
  PreviewWalker walker{mode, x, y, {}};
  // Every phase needs a size, since a walker with an empty footprint is refused when a fall is
  // about to start.
  for (terrain::PlaneLayout& phase : walker.footprint.geometry) {
    phase.width = 9;
    phase.height = 16;
  }
  return walker;
}

// Colours one byte per channel from the index; scripted walk steps.
class ScenePreviewDouble final : public ScenePreviewServices {
 public:
  // Counts the prepared frames. Both members are mutable because the service methods are const.
  mutable int frames = 0;
  // Results for the coming walk steps, used from the front. A test must queue one for each step
  // that reaches the walker, because taking the front of an empty deque is undefined; steps
  // refused earlier need none.
  mutable std::deque<std::expected<void, PreviewWalkEnd>> steps;

  std::expected<std::vector<std::uint8_t>, PreviewError> landscape_colours(
      const PreviewLandscapeImage& image, std::span<const std::uint8_t>) const override {
    std::vector<std::uint8_t> rgba;
    // Each index becomes an opaque grey pixel, so the output is four times as long as the picture.
    for (std::uint8_t index : image.pixels) rgba.insert(rgba.end(), {index, index, index, 255});
    return rgba;
  }
  std::expected<std::shared_ptr<const PreviewAtlas>, PreviewError> build_scene_atlas(
      std::span<const std::uint8_t> sprites, std::span<const std::uint8_t>,
      std::span<const std::uint8_t>) const override {
    // A first sprite byte of 0xEE is this double's signal to fail, which lets a test choose the
    // atlas error through its input alone.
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
    // A successful step moves the walker one pixel, 65536 in 16.16, in the input's direction. A
    // step that ends the walk leaves the position alone, so the code under test must deal with it.
    if (step) walker.x += input.direction * 65536;
    return step;
  }
};

// An empty one-bit plane with no solid pixel. The layout supplies the byte count, so plane and
// layout always agree.
TerrainSource small_terrain(std::uint16_t width = 64, std::uint16_t height = 32) {
  const auto layout = *terrain::monochrome_plane_layout(width, height);
  return *TerrainSource::from_plane(std::vector<std::uint8_t>(layout.valid_len, 0), layout);
}

// A consistent set of inputs that is accepted as it stands; tests change one member and call
// supplied() afterwards. The sprites start with 1, so the atlas double does not refuse them.
struct Inputs {
  TerrainSource terrain = small_terrain();
  std::vector<std::uint8_t> image = std::vector<std::uint8_t>(64u * 32u, 3);
  std::vector<std::uint8_t> sprites = std::vector<std::uint8_t>(16, 1);
  std::vector<std::uint8_t> loader;
  // The picture size is fixed at 64 × 32 here, so the test with a mismatched picture has to build
  // its own SuppliedPreviewTerrain.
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
  // The scene is ready to walk but has no walker yet; the walking tests put one in themselves.
  EXPECT_FALSE(scene->walker.has_value());
  EXPECT_EQ(scene->pose_state, kPoseReadyToWalk);
  EXPECT_EQ(scene->pose, (std::array<std::int32_t, 2>{5 << 16, 7 << 16}));
  // Four bytes for each of the 2048 pixels.
  EXPECT_EQ(scene->landscape_rgba.size(), 64u * 32u * 4);
  EXPECT_EQ(services.frames, 1);
  // A terrain without a roof gets no border bands: the copy's plane is the supplied one.
  EXPECT_TRUE(std::ranges::equal(scene->terrain.plane(), inputs.terrain.plane()));
  // Equal bytes but another instance, so the copy can be told apart from the terrain it was made
  // from.
  EXPECT_NE(scene->terrain.instance(), inputs.terrain.instance());
}

TEST(SuppliedTerrain, SizesAndDimensionsAreChecked) {
  ScenePreviewDouble services;
  Inputs inputs;
  // Exactly 16 MiB is still accepted. The single byte added next crosses the limit, and the error
  // reports the full size.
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
  // The picture has one row fewer than the terrain, and its buffer matches its own stated size, so
  // only the comparison with the terrain can fail.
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
  // The roof band sets bits in the first row of the scene's copy. The supplied plane must stay all
  // zero, as the next check confirms.
  EXPECT_NE(scene->terrain.plane()[0], 0);
  EXPECT_TRUE(std::ranges::all_of(inputs.terrain.plane(), [](std::uint8_t b) { return b == 0; }));
}

TEST(PreviewWalk, StepsThenResetsWhenTheWalkEnds) {
  ScenePreviewDouble services;
  const Inputs inputs;
  PreviewScene scene = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  // No step is queued, so this has to be refused before the walk service is called.
  EXPECT_EQ(walk_preview_step(scene, {1}, services).error().kind, PreviewError::Kind::NoWalker);

  scene.walker = walker_at(102, 10 << 16, 20 << 16);
  // The first step succeeds and the second ends the walk in mode 105, which does not lead to a
  // fall.
  services.steps = {std::expected<void, PreviewWalkEnd>{},
                    std::unexpected(PreviewWalkEnd{105, "The walker met a wall."})};
  ASSERT_TRUE(walk_preview_step(scene, {1}, services).has_value());
  // The pose follows the walker: it started at pixel 10 and moved one to the right.
  EXPECT_EQ(scene.pose[0], 11 << 16);
  const auto ended = walk_preview_step(scene, {1}, services);
  ASSERT_FALSE(ended.has_value());
  // The caller gets the mode in which the walk ended, while the scene's walker is put back to the
  // idle mode.
  EXPECT_EQ(ended.error().mode, 105u);
  EXPECT_EQ(scene.pose_state, kPoseStanding);
  EXPECT_EQ(scene.walker->mode, kPreviewIdleMode);
  // The new start record is made for a standing pose at the place the walker had reached, with the
  // ending mode 105 as its last argument.
  EXPECT_EQ(scene.walker->record, preview_start_record(kPoseStanding, 11 << 16, 20 << 16, 105));
  // The pixel pose holds whole pixels, so 11 << 16 becomes 11.
  EXPECT_EQ(scene.pixel_pose, (std::array<std::uint16_t, 2>{11, 20}));
  // Walking again without a reset of the pose.
  EXPECT_EQ(walk_preview_step(scene, {1}, services).error().message(),
            "Reset the preview pose before walking again.");
}

TEST(PreviewWalk, WalkEndingInWalkingModesLeavesTheTumbetFalling) {
  ScenePreviewDouble services;
  const Inputs inputs;
  PreviewScene scene = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  scene.walker = walker_at(102, 3 << 16, 4 << 16);
  // Mode 101 hands the walker over to a fall, so the step counts as a success although the walk
  // service reported an end.
  services.steps = {std::unexpected(PreviewWalkEnd{101, ""})};
  ASSERT_TRUE(walk_preview_step(scene, {1}, services).has_value());
  EXPECT_EQ(scene.pose_state, kPoseFalling);
  // This refers to the record inside the scene, so its words are checked before the second walk
  // can replace them.
  const PreviewMovementRecord& record = scene.walker->record;
  EXPECT_EQ(record.words[7], 123);
  EXPECT_EQ(record.words[0], 1);
  EXPECT_EQ(record.words[4], 3 << 16);
  // 39321 is about 0.6 in 16.16. The same number turns up below as the fall's bounce_y.
  EXPECT_EQ(record.words[25], 39321);
  EXPECT_EQ(record.words[42], 696);
  EXPECT_EQ(record.words[44], -3744);
  EXPECT_EQ(record.pose_flag, 1);
  // The fall is entered where the walk left the ground, from the start record's words.
  EXPECT_TRUE(scene.airborne.has_value());
  // The end now carries a position of its own, (5, 6), unlike the walker's (3, 4), which shows
  // that the fall takes its place from the walk's end.
  services.steps = {std::unexpected(PreviewWalkEnd{101, "", 5 << 16, 6 << 16})};
  // The first walk left the scene falling, so the state is set back by hand to let another walk
  // begin.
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
  // About 0.24 in 16.16.
  EXPECT_EQ(fall.vertical_step, 15728);
  EXPECT_EQ(fall.spin_radius, 0x100000);
  EXPECT_EQ(scene.airborne_sprite, 46u);
  // The water line comes from word 42 of the start record, checked above for the first fall, and
  // not from this terrain's height of 32.
  EXPECT_EQ(scene.water_line, 696);
  EXPECT_EQ(scene.stepping_state, 1u);
  ASSERT_TRUE(scene.airborne_contact.has_value());
  // The fall's contact plane is as large as the scene's own terrain plane, so both cover the same
  // pixels.
  EXPECT_EQ(scene.airborne_contact->plane.size(), scene.terrain.plane().size());
  EXPECT_EQ(scene.airborne_contact->registry.categories[18].size(), 1u);

  // A walker already idle, or a scene without an atlas, only reports the walk's end.
  PreviewScene idle = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  idle.walker = PreviewWalker{100, 0, 0, {}};
  services.steps = {std::unexpected(PreviewWalkEnd{100, "Nothing to walk."})};
  EXPECT_EQ(walk_preview_step(idle, {1}, services).error().message(),
            "The preview walk ended in mode 100: Nothing to walk.");
  // Unlike the walk that ended in mode 105, this one leaves the state as it was.
  EXPECT_EQ(idle.pose_state, kPoseReadyToWalk);
}

TEST(PreviewFallEntry, TheFallStartsOnlyWhereItCanBeStepped) {
  ScenePreviewDouble services;
  const Inputs inputs;
  // Makes a new scene each time, because the cases below change the walker in place.
  const auto make_ready = [&] {
    PreviewScene scene = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
    scene.walker = walker_at(102, 3 << 16, 4 << 16);
    return scene;
  };
  const PreviewScene ready = make_ready();
  const PreviewMovementRecord start =
      preview_start_record(kPoseFalling, 3 << 16, 4 << 16, kPreviewFallingMode);
  // Pixel (63, 31) is the last one inside the 64 × 32 terrain. The cases that move one pixel
  // further right or down must be refused.
  const PreviewWalkEnd edge{101, "", 63 << 16, 31 << 16};
  ASSERT_TRUE(check_preview_fall_entry(ready, start, edge).has_value());
  // Mode 102 is a hand-off to the fall as well, and the position (0, 0) is the lowest one
  // accepted.
  ASSERT_TRUE(check_preview_fall_entry(ready, start, PreviewWalkEnd{102, "", 0, 0}).has_value());

  struct Case {
    const char* name;
    // Changes one thing in an otherwise accepted set of scene, record and walk end, so the
    // sentence can be traced to that change.
    std::function<void(PreviewScene&, PreviewMovementRecord&, PreviewWalkEnd&)> change;
    const char* sentence;
  };
  // The offset in a sentence is the word's index times four: word 8 is +0x20, word 25 is +0x64 and
  // word 42 is +0xa8. The walk end's x and y are reported at +0x10 and +0x14, the places of words
  // 4 and 5. Values are printed as unsigned 32-bit hex, so -1 reads 0xffffffff and 64 << 16 reads
  // 0x400000. The step factor 65537 is just above 1.0 in 16.16.
  const Case cases[] = {
      {"a mode that is no hand-off",
       [](PreviewScene&, PreviewMovementRecord&, PreviewWalkEnd& end) { end.mode = 105; },
       "unsupported tumbet entry 0x69 -> 0x7b"},
      {"a start record in another mode",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[7] = 105; },
       "unsupported tumbet entry 0x65 -> 0x69"},
      {"no walker",
       [](PreviewScene& scene, PreviewMovementRecord&, PreviewWalkEnd&) { scene.walker.reset(); },
       "tumbet entry service: unavailable prepared movement profile: the scene has no walker"},
      {"no footprint",
       [](PreviewScene& scene, PreviewMovementRecord&, PreviewWalkEnd&) { scene.walker->footprint = {}; },
       "tumbet entry service: unavailable prepared movement profile: the walker has no footprint"},
      {"left of the landscape",
       [](PreviewScene&, PreviewMovementRecord&, PreviewWalkEnd& end) { end.x = -1; },
       "unsupported tumbet entry tail +0x10: 0xffffffff"},
      {"past its right edge",
       [](PreviewScene&, PreviewMovementRecord&, PreviewWalkEnd& end) { end.x = 64 << 16; },
       "unsupported tumbet entry tail +0x10: 0x400000"},
      {"below its bottom row",
       [](PreviewScene&, PreviewMovementRecord&, PreviewWalkEnd& end) { end.y = 32 << 16; },
       "unsupported tumbet entry tail +0x14: 0x200000"},
      {"no step factor",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[8] = 0; },
       "unsupported tumbet entry tail +0x20: 0x0"},
      {"a step factor over one",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[8] = 65537; },
       "unsupported tumbet entry tail +0x20: 0x10001"},
      {"a negative bounce",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[25] = -1; },
       "unsupported tumbet entry tail +0x64: 0xffffffff"},
      {"another contact mask",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[36] = 0x400000; },
       "unsupported tumbet entry tail +0x90: 0x400000"},
      {"another contact mode",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[37] = 2; },
       "unsupported tumbet entry tail +0x94: 0x2"},
      {"a water line above the landscape",
       [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[42] = -1; },
       "unsupported tumbet entry tail +0xa8: 0xffffffff"},
      {"no pull", [](PreviewScene&, PreviewMovementRecord& record, PreviewWalkEnd&) { record.words[43] = 0; },
       "unsupported tumbet entry tail +0xac: 0x0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The scene, the record and the end are all made afresh, so no change carries over into the
    // next case.
    PreviewScene scene = make_ready();
    PreviewMovementRecord record = start;
    PreviewWalkEnd end = edge;
    c.change(scene, record, end);
    auto entry = check_preview_fall_entry(scene, record, end);
    ASSERT_FALSE(entry.has_value());
    EXPECT_EQ(entry.error().message(), c.sentence);
  }
  // Without a contact mask the contact mode is not read.
  PreviewMovementRecord unmasked = start;
  // With a mask set, a contact mode of 2 was refused above; with the mask at zero even 7 passes.
  unmasked.words[36] = 0;
  unmasked.words[37] = 7;
  EXPECT_TRUE(check_preview_fall_entry(ready, unmasked, edge).has_value());
}

TEST(PreviewFallEntry, AFallThatCannotStartKeepsTheWalkerReadyWhereItStood) {
  ScenePreviewDouble services;
  const Inputs inputs;
  PreviewScene scene = *supplied_terrain_with_pose(inputs.supplied(), 0, 0, services);
  scene.walker = walker_at(102, 3 << 16, 4 << 16);
  // A copy rather than a reference, so that it still holds the old words after the step.
  const PreviewMovementRecord before = scene.walker->record;
  // Building the scene has already prepared one frame, so the later comparison is with this count
  // and not with zero.
  const int frames = services.frames;
  // The walk left the ground past the landscape's right edge.
  services.steps = {std::unexpected(PreviewWalkEnd{101, "", 64 << 16, 4 << 16})};
  const auto stepped = walk_preview_step(scene, {1}, services);
  ASSERT_FALSE(stepped.has_value());
  EXPECT_EQ(stepped.error().message(),
            "Could not enter the airborne preview: unsupported tumbet entry tail +0x10: 0x400000");
  // The entry check has to run before the scene is changed. If the state or the record were set
  // first, a refused fall would leave the scene half way between walking and falling.
  EXPECT_EQ(scene.pose_state, kPoseReadyToWalk);
  EXPECT_EQ(scene.walker->x, 3 << 16);
  EXPECT_EQ(scene.walker->record, before);
  EXPECT_FALSE(scene.airborne.has_value());
  EXPECT_FALSE(scene.airborne_contact.has_value());
  EXPECT_EQ(scene.stepping_state, 0u);
  // Nothing visible changed, so no new frame may be prepared.
  EXPECT_EQ(services.frames, frames);
}

}  // namespace
}  // namespace zk::terrain_source
