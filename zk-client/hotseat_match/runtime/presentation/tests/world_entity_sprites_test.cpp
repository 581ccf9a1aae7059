// World entity sprites: the tumbet pose rules, the placement of a frame around its hotspot with the
// entity's anchoring, the preview rope, the projectile rules in their order, the spark and body art
// markers, graves, the sentences of stale entities, and every tumbet of a prepared match drawn from
// the fixture's atlas.
#include "zk/presentation/world_entity_sprites.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "atlas_test_support.h"
#include "paint_frame_support.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/frame_paint.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"

namespace zk::presentation::world_entity_sprites_test {
namespace {

// World coordinates are 16.16 fixed point: 100 * kPx is whole pixel 100, and adding 0x8000 moves
// it half a pixel further.
constexpr std::int32_t kPx = kWorldPixel;
// Far larger than anything painted here, so a shape absent from the output was not drawn, rather
// than clipped away.
const ui::Rect kWideClip{{-10000, -10000}, {10000, 10000}};

// A sprite of `steps` steps, each showing frame 0: one 10 x 8 frame with hotspot (3, 4) at (1, 1)
// of a 32 x 16 page.
AtlasSprite one_frame_sprite(std::uint32_t id, std::uint16_t frame_count = 1) {
  AtlasSprite sprite;
  sprite.sprite_id = id;
  sprite.frame_count = frame_count;
  // A frame_count of 0 leaves the sprite without steps, which TumbetSentences uses to make the
  // phase selection fail.
  for (std::uint16_t k = 0; k < frame_count; ++k) sprite.steps.push_back({true, 0});
  auto page = std::make_shared<SceneAtlas>();
  page->width = 32;
  page->height = 16;
  // Four bytes per texel, all zero. The tests compare mesh corners and texture coordinates, so the
  // pixel contents do not matter.
  page->rgba.assign(32u * 16u * 4u, 0);
  SceneAtlasPlacement at{1, 1, 10, 8, {}};
  at.geometry.width = 10;
  at.geometry.height = 8;
  // The hotspot is off centre on purpose, so that mirroring moves the frame. At pixel x the
  // unmirrored frame starts at x - 3 and the mirrored one at x + 3 - 10 = x - 7; both start at y -
  // 4. For pixel 100 that gives left edges of 97 and 93.
  at.geometry.hotspot_x = 3;
  at.geometry.hotspot_y = 4;
  page->frames.push_back(at);
  AtlasPage atlas_page;
  atlas_page.scene_atlas = std::move(page);
  sprite.pages.push_back(std::move(atlas_page));
  return sprite;
}

MatchSpriteAtlas atlas_of(std::initializer_list<std::uint32_t> ids) {
  MatchSpriteAtlas atlas;
  for (std::uint32_t id : ids) atlas.sprites.push_back(one_frame_sprite(id));
  // The index is built from the sprites present at this moment. A test that adds a sprite
  // afterwards has to index the atlas again, as TumbetSentences does.
  index_match_sprite_atlas(atlas);
  return atlas;
}

// Answers the painter from plain containers that a test fills. A slot or index without an entry
// gives nullopt, nullptr or false, which is how a test stands for an entity that has gone. The
// projectiles are the exception: there a gone record is a nullopt element inside the vector.
class EngineDouble final : public WorldEntityEngine {
 public:
  std::map<std::size_t, TumbetSpriteFacts> tumbets;
  std::map<std::size_t, std::vector<sim::FixedPair>> ropes;
  std::vector<std::optional<ProjectileSpriteFacts>> projectiles;
  std::map<std::uint64_t, WeaponSpriteDescriptor> weapons;
  std::map<std::size_t, bool> graves;
  std::int32_t ticks = 0;

  std::optional<TumbetSpriteFacts> tumbet(std::size_t slot) const override {
    const auto found = tumbets.find(slot);
    return found == tumbets.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::vector<sim::FixedPair>> rope_points(std::size_t slot) const override {
    const auto found = ropes.find(slot);
    return found == ropes.end() ? std::nullopt : std::optional(found->second);
  }
  std::size_t projectile_count() const override { return projectiles.size(); }
  std::optional<ProjectileSpriteFacts> projectile(std::size_t index) const override {
    // at() throws for an index past the end, so the painter has to compare with projectile_count()
    // before it asks. The stale index 3 in ProjectilePaintsItsFrameAndReportsStaleRecords depends
    // on that order.
    return projectiles.at(index);
  }
  const WeaponSpriteDescriptor* weapon_descriptor(std::uint64_t index) const override {
    const auto found = weapons.find(index);
    // The pointer refers to the value inside the map, and stays valid when other weapons are
    // added.
    return found == weapons.end() ? nullptr : &found->second;
  }
  bool grave_live(std::size_t index) const override { return graves.contains(index) && graves.at(index); }
  std::int32_t tick_count() const override { return ticks; }
};

// Records each call instead of drawing, so that a test can compare the view a label was placed
// through with the view it was painted through. It adds no shapes, and shape counts in the tests
// therefore cover the entities alone.
class LabelsDouble final : public PreviewLabelPainter {
 public:
  std::vector<std::size_t> slots;
  std::vector<float> shifts;
  std::vector<EntityView> placed_views;
  std::vector<EntityView> painted_views;
  std::expected<void, base::TextError> paint_classic_labels(const ui::Painter&, std::size_t slot,
                                                            const EntityView& view, float shift) override {
    slots.push_back(slot);
    shifts.push_back(shift);
    painted_views.push_back(view);
    return {};
  }
  // A label 30 points wide and 10 high whose bottom is at the view's screen origin.
  std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_classic_label(
      std::size_t slot, const EntityView& view) override {
    placed_views.push_back(view);
    const ui::Vec2 o{view.screen_origin[0], view.screen_origin[1]};
    // The slot is handed back in the team field, so that a test can tell which tumbet the place
    // was asked for.
    return TumbetLabelPlace{ui::Rect{{o.x, o.y - 10.0F}, {o.x + 30.0F, o.y}},
                            static_cast<std::int32_t>(slot)};
  }
};

ui::FrameOutput paint_frame(const ui::UiContext& context,
                            const std::function<void(const ui::Painter&)>& paint) {
  return test::paint_on_layer(context, ui::LayerId{ui::widget_id_from_key("world-entities"), 1}, kWideClip,
                              paint);
}

ui::Rect mesh_rect(const ui::ClippedShape& shape) {
  const ui::Mesh& mesh = *std::get<ui::MeshShape>(shape.shape.value).mesh;
  // Vertices 0 and 2 are opposite corners of the sprite's quad, which makes them the min and max
  // of the rectangle.
  return ui::Rect{mesh.vertices.at(0).pos, mesh.vertices.at(2).pos};
}
ui::Rect mesh_uv(const ui::ClippedShape& shape) {
  const ui::Mesh& mesh = *std::get<ui::MeshShape>(shape.shape.value).mesh;
  // The corners are taken as they come, without sorting them. A mirrored sprite therefore shows as
  // min.x greater than max.x.
  return ui::Rect{mesh.vertices.at(0).uv, mesh.vertices.at(2).uv};
}

// A view at origin (10, 20) and zoom 2, without a plane.
EntityView test_view(float zoom = 2.0F) {
  EntityView view;
  view.screen_origin = {10.0F, 20.0F};
  view.zoom = zoom;
  return view;
}

// Everything one paint call needs, with defaults a test overrides before painting. The caches and
// the UI context live as long as the scene, so a second paint in the same test runs with what the
// first one left there.
struct Scene {
  ui::UiContext context;
  MatchSpriteAtlas atlas = atlas_of({24, 26, 37, 700, 596});
  ObjectCache phase_cache;
  ObjectCache spin_cache;
  EngineDouble engine;
  LabelsDouble labels;
  std::vector<MotionRecord> motion;
  std::vector<PointListItem> point_lists;
  EntityView view = test_view();
  bool preview = false;
  FirePresentationChoice fire{};
  std::array<float, kPacketActorSlots> label_shifts{};

  [[nodiscard]] WorldEntityFrame frame(const ui::Painter& painter) {
    // The frame is put together anew on each call and so picks up changes to preview, view, fire
    // and the shifts made since the last one. The constant 0.5 is the blend between two motion
    // positions: an entity going from 100 to 110 is drawn at 105.
    return WorldEntityFrame{painter, atlas,       {phase_cache, spin_cache},
                            engine,  motion,      point_lists,
                            view,    0.5,         nullptr,
                            preview, fire,        {},
                            &labels, label_shifts};
  }
  // Paints one packet in its own frame; the result and the frame's paint list.
  std::pair<std::expected<void, base::TextError>, ui::FrameOutput> paint(const WorldPacketSource& source,
                                                                         const WorldEntityPacket& packet) {
    // This starts out as success, and is overwritten inside the paint callback while the painter
    // is alive.
    std::expected<void, base::TextError> result;
    ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
      result = paint_world_entity(frame(painter), source, packet);
    });
    return {std::move(result), std::move(output)};
  }
};

// A facing of -1 draws the frame as stored and 1 draws it mirrored.
TumbetSpriteFacts tumbet_at(std::uint32_t pose, std::int32_t x, std::int32_t y, std::int32_t facing) {
  TumbetSpriteFacts tumbet;
  tumbet.pose_sprite = pose;
  tumbet.position = {x, y};
  tumbet.facing = facing;
  return tumbet;
}

WorldEntityPacket tumbet_packet(std::uint32_t slot) {
  return WorldEntityPacket{kTumbetEntity, slot, 0, 0, 0, {}};
}
WorldPacketSource actor_source(std::uint32_t slot) {
  return {WorldPacketSource::kActor, slot, 0};
}

TEST(WorldEntitySprites, SlopePosesMoveBySlopeSign) {
  struct Case {
    std::uint32_t pose;
    std::int32_t sign;
    std::uint32_t sprite;
  };
  // A slope pose moves on by two for any positive sign, whatever its size (24 becomes 26 for both
  // 1 and 7), by one for a negative sign (24 to 25, 438 to 439), and stays for zero. Pose 23 does
  // not react to the slope. The last case shows that the whole word is compared: 0x10000 + 24 is
  // not taken for pose 24.
  for (const Case& c : {Case{24, 1, 26}, Case{24, 7, 26}, Case{24, -1, 25}, Case{24, 0, 24}, Case{23, 1, 23},
                        Case{23, -1, 23}, Case{438, -1, 439}, Case{0x10000 + 24, 1, 0x10000 + 24}}) {
    TumbetSpriteFacts tumbet = tumbet_at(c.pose, 0, 0, 1);
    tumbet.slope_sign = c.sign;
    EXPECT_EQ(tumbet_pose_sprite(tumbet), c.sprite) << c.pose << " " << c.sign;
  }
}

TEST(WorldEntitySprites, AimPoseFollowsTheCommittedAim) {
  struct Case {
    std::int32_t aim;
    std::uint32_t sprite;
  };
  // The middle aim 32768 keeps sprite 115, smaller aims give 117 and larger ones 116. The ends 0
  // and 65536 give the same sprites as 26214 and 39321, so there are three poses in all and not a
  // gradual change.
  for (const Case& c :
       {Case{32768, 115}, Case{26214, 117}, Case{39321, 116}, Case{0, 117}, Case{65536, 116}}) {
    TumbetSpriteFacts tumbet = tumbet_at(115, 0, 0, 1);
    tumbet.committed_aim = c.aim;
    tumbet.slope_sign = 1;  // 115 is no slope pose
    EXPECT_EQ(tumbet_pose_sprite(tumbet), c.sprite) << c.aim;
  }
  TumbetSpriteFacts drowning = tumbet_at(17, 0, 0, 1);
  // In movement mode 131 pose 17 goes through unchanged, while its neighbour 18 is refused with an
  // error instead of being drawn with some substitute.
  drowning.movement_mode = 131;
  EXPECT_EQ(tumbet_pose_sprite(drowning), 17u);
  drowning.pose_sprite = 18;
  EXPECT_EQ(tumbet_pose_sprite(drowning).error().message(),
            "The committed drowning actor has no checked Water0x11 provider.");
}

TEST(WorldEntitySprites, SwingingPhaseIsATriangleWave) {
  TumbetSpriteFacts tumbet = tumbet_at(24, 0, 0, 1);
  tumbet.pose_phase = 1234;
  EXPECT_EQ(tumbet_pose_phase(tumbet), 1234);
  // Outside mode 111 the stored pose_phase is used as it is. In this mode it is ignored and the
  // phase comes from the swing alone.
  tumbet.movement_mode = 111;
  // The phase is twice the swing up to 0x8000 and twice the remaining distance to 0x10000 after
  // that. So 0x6000 gives 0xC000, 0xA000 gives 2 * 0x6000 = 0xC000 again, the peak 0x8000 gives
  // 0x10000, and 0xFFFF gives 2 * 1 = 2.
  for (auto [swing, phase] : {std::pair{0x6000, 0xC000}, std::pair{0xA000, 0xC000},
                              std::pair{0x8000, 0x10000}, std::pair{0, 0}, std::pair{0xFFFF, 2}}) {
    tumbet.swing = static_cast<std::uint16_t>(swing);
    EXPECT_EQ(tumbet_pose_phase(tumbet), phase) << swing;
  }
}

TEST(WorldEntitySprites, TumbetFrameSitsOnItsHotspotAndMirrorsByFacing) {
  Scene scene;
  // The extra 0x8000 is half a pixel, one point at zoom 2. It must not show in the result, because
  // a tumbet at rest is drawn on whole pixels.
  scene.engine.tumbets[3] = tumbet_at(24, 100 * kPx + 0x8000, 50 * kPx, -1);
  auto [result, output] = scene.paint(actor_source(3), tumbet_packet(3));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  // Whole pixel 100 minus hotspot 3, at zoom 2 from origin (10, 20): facing left is unmirrored.
  EXPECT_EQ(mesh_rect(output.shapes[0]), (ui::Rect{{204, 112}, {224, 128}}));
  EXPECT_LT(mesh_uv(output.shapes[0]).min.x, mesh_uv(output.shapes[0]).max.x);
  // Labels belong to the preview pass, and this scene is not one.
  EXPECT_TRUE(scene.labels.slots.empty());

  scene.engine.tumbets[3].facing = 1;
  auto [mirrored, flipped] = scene.paint(actor_source(3), tumbet_packet(3));
  ASSERT_TRUE(mirrored.has_value());
  ASSERT_EQ(flipped.shapes.size(), 1u);
  // Mirrored about the hotspot the left edge is 100 + 3 - 10 = 93, which is 10 + 93 * 2 = 196 on
  // screen. The height range does not change, since only x is mirrored.
  EXPECT_EQ(mesh_rect(flipped.shapes[0]), (ui::Rect{{196, 112}, {216, 128}}));
  EXPECT_GT(mesh_uv(flipped.shapes[0]).min.x, mesh_uv(flipped.shapes[0]).max.x);
}

TEST(WorldEntitySprites, TumbetFollowsItsMotionAndWalkingSecondXIsNotMovedTwice) {
  Scene scene;
  scene.engine.tumbets[3] = tumbet_at(24, 100 * kPx, 50 * kPx, -1);
  scene.motion.push_back(
      {MotionKey::actor(3), {100 * kPx, 50 * kPx}, {100 * kPx, 50 * kPx}, {110 * kPx, 50 * kPx}});
  auto [result, output] = scene.paint(actor_source(3), tumbet_packet(3));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  // Half way to 110: 5 pixels, 10 points at zoom 2.
  EXPECT_EQ(mesh_rect(output.shapes[0]).min, (ui::Vec2{214, 112}));

  TumbetSpriteFacts walking = tumbet_at(37, 100 * kPx, 50 * kPx, -1);
  walking.movement_mode = 102;
  // The motion record from above is still in the scene. second_x already holds the place to draw
  // at, so the left edge is 10 + (120 - 3) * 2 = 244; adding the 5 pixels of movement as well
  // would give 254.
  walking.second_x = 120 * kPx;
  scene.engine.tumbets[3] = walking;
  auto [walked, walk_output] = scene.paint(actor_source(3), tumbet_packet(3));
  ASSERT_TRUE(walked.has_value()) << walked.error().message();
  ASSERT_EQ(walk_output.shapes.size(), 1u);
  EXPECT_EQ(mesh_rect(walk_output.shapes[0]).min, (ui::Vec2{10 + (120 - 3) * 2, 112}));
}

TEST(WorldEntitySprites, PreviewDrawsTheRopeUnderTheTumbetAndItsLabelsAfter) {
  Scene scene;
  scene.preview = true;
  scene.view = test_view(0.5F);
  scene.engine.tumbets[5] = tumbet_at(24, 40 * kPx, 20 * kPx, -1);
  // At zoom 0.5 from origin (10, 20) these points land on (10, 20), (15, 30) and (30, 30). The
  // motion below would push them 5 points to the right (half of 20 pixels, halved again by the
  // zoom) if it were applied to the rope too.
  scene.engine.ropes[5] = {{0, 0}, {10 * kPx, 20 * kPx}, {40 * kPx, 20 * kPx}};
  scene.motion.push_back(
      {MotionKey::actor(5), {40 * kPx, 20 * kPx}, {40 * kPx, 20 * kPx}, {60 * kPx, 20 * kPx}});
  auto [result, output] = scene.paint(actor_source(5), tumbet_packet(5));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(output.shapes.size(), 2u);
  const auto& path = std::get<ui::PathShape>(output.shapes[0].shape.value);
  // The points already carry the movement: the anchor shift is taken back out of the origin.
  EXPECT_EQ(path.points, (std::vector<ui::Vec2>{{10, 20}, {15, 30}, {30, 30}}));
  EXPECT_EQ(path.stroke, (ui::Stroke{1.0F, ui::Color32::rgba(208, 184, 112, 255)}));
  EXPECT_FALSE(path.closed);
  // Shapes come out in painting order, so the rope at index 0 lies under the tumbet's mesh at
  // index 1.
  EXPECT_TRUE(std::holds_alternative<ui::MeshShape>(output.shapes[1].shape.value));
  EXPECT_EQ(scene.labels.slots, std::vector<std::size_t>{5});
  EXPECT_EQ(scene.labels.shifts, std::vector<float>{0.0F});
}

// The classic label's place is found through the same anchored view the label is drawn through,
// only in a preview pass and for a live tumbet; the label is then drawn moved by its slot's shift.
TEST(WorldEntitySprites, AClassicLabelIsPlacedWhereItIsDrawnAndDrawnWhereTheLayoutMovedIt) {
  Scene scene;
  scene.preview = true;
  scene.engine.tumbets[5] = tumbet_at(24, 40 * kPx, 20 * kPx, -1);
  scene.motion.push_back(
      {MotionKey::actor(5), {40 * kPx, 20 * kPx}, {40 * kPx, 20 * kPx}, {60 * kPx, 20 * kPx}});
  std::vector<std::expected<std::optional<TumbetLabelPlace>, base::TextError>> places;
  (void)paint_frame(scene.context, [&](const ui::Painter& painter) {
    places.push_back(place_tumbet_entity_label(scene.frame(painter), tumbet_packet(5)));
    places.push_back(place_tumbet_entity_label(scene.frame(painter), tumbet_packet(6)));
    // The flag is switched between two calls inside one paint callback. That works because
    // scene.frame() reads it again for each call.
    scene.preview = false;
    places.push_back(place_tumbet_entity_label(scene.frame(painter), tumbet_packet(5)));
  });
  ASSERT_EQ(places.size(), 3u);
  ASSERT_TRUE(places[0].has_value() && places[0]->has_value());
  EXPECT_EQ((*places[0])->team, 5);
  // Comparing with nullopt holds only for a successful result that contains no place. An error
  // would fail here, so having no label is shown to be a normal outcome.
  EXPECT_EQ(places[1], std::nullopt) << "no tumbet in slot 6";
  EXPECT_EQ(places[2], std::nullopt) << "no classic labels outside a preview pass";

  scene.preview = true;
  // The shift is looked up by slot. It reaches the label painter as a separate argument and leaves
  // the view alone, which is why the placed and painted views can still be equal below.
  scene.label_shifts[5] = -24.0F;
  auto [result, output] = scene.paint(actor_source(5), tumbet_packet(5));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_EQ(scene.labels.shifts, std::vector<float>{-24.0F});
  // Three places were asked for, but one request reached the label painter. The empty slot and the
  // call outside a preview were answered before that.
  ASSERT_EQ(scene.labels.placed_views.size(), 1u);
  ASSERT_EQ(scene.labels.painted_views.size(), 1u);
  EXPECT_EQ(scene.labels.placed_views[0], scene.labels.painted_views[0]);
  EXPECT_NE(scene.labels.placed_views[0].anchor_shift, (std::array<float, 2>{}))
      << "anchored to the tumbet's movement, as it is drawn";
}

TEST(WorldEntitySprites, TumbetSentences) {
  Scene scene;
  scene.engine.tumbets[1] = tumbet_at(25, 0, 0, 1);  // not in the atlas
  AtlasSprite empty = one_frame_sprite(40, 0);
  empty.steps.clear();
  scene.atlas.sprites.push_back(std::move(empty));
  index_match_sprite_atlas(scene.atlas);
  // Pose 40 is found in the atlas but has no step to select. This separates a failed phase
  // selection from a missing sprite, and the phase 123 has to appear in the message.
  TumbetSpriteFacts no_frames = tumbet_at(40, 0, 0, 1);
  no_frames.pose_phase = 123;
  scene.engine.tumbets[2] = no_frames;
  struct Case {
    std::uint32_t slot;
    std::string_view text;
  };
  // Slot 48 gets the same sentence as the empty slot 0: a slot number with no live tumbet behind
  // it is reported, whatever the number.
  for (const Case& c : {Case{0, "The admitted actor identity is no longer live."},
                        Case{48, "The admitted actor identity is no longer live."},
                        Case{1, "The committed tumbet pose has no prepared sprite."},
                        Case{2, "unsupported SPR phase selection: 123"}}) {
    auto [result, output] = scene.paint(actor_source(c.slot), tumbet_packet(c.slot));
    ASSERT_FALSE(result.has_value()) << c.slot;
    EXPECT_EQ(result.error().message(), c.text);
    // A failed packet leaves nothing half drawn.
    EXPECT_TRUE(output.shapes.empty());
  }
}

WorldEntityPacket projectile_packet(std::uint32_t index) {
  return WorldEntityPacket{kProjectileEntity, index, 0, 0, 0, {}};
}
WorldPacketSource entity_source(std::uint32_t index) {
  return {WorldPacketSource::kCommonEntity, index, 900};
}

ProjectileSpriteFacts projectile_at(std::int32_t x, std::int32_t y) {
  ProjectileSpriteFacts projectile;
  projectile.entity.identity = 900;
  projectile.entity.position = {x, y};
  return projectile;
}

TEST(WorldEntitySprites, MissingSparkSpriteDrawsTheOrangeCircleAtLeastOnePoint) {
  // The radius grows with the zoom but does not drop below one point, so that a spark stays
  // visible when zoomed out: 1 at zoom 0.5 and 3 at zoom 4.
  for (auto [zoom, radius] : {std::pair{0.5F, 1.0F}, std::pair{4.0F, 3.0F}}) {
    Scene scene;
    scene.view = test_view(zoom);
    ProjectileSpriteFacts spark = projectile_at(0, 0);
    // Sprite 999 is not in the scene's atlas, which brings out the circle. The position comes from
    // the spark, not from the body at (0, 0): at zoom 4 the centre is (10 + 80, 20 + 32) = (90,
    // 52).
    spark.fire_spark = SpriteChoice{999, 0, {20 * kPx, 8 * kPx}};
    scene.engine.projectiles = {spark};
    auto [result, output] = scene.paint(entity_source(0), projectile_packet(0));
    ASSERT_TRUE(result.has_value()) << result.error().message();
    ASSERT_EQ(output.shapes.size(), 1u);
    const auto& circle = std::get<ui::CircleShape>(output.shapes[0].shape.value);
    EXPECT_EQ(circle.radius, radius);
    EXPECT_EQ(circle.fill, ui::Color32::rgba(255, 180, 45, 255));
    EXPECT_EQ(circle.center, (ui::Vec2{10 + 20 * zoom, 20 + 8 * zoom}));
  }
}

TEST(WorldEntitySprites, ProjectileRulesInTheirOrder) {
  const MatchSpriteAtlas atlas = atlas_of({700});
  // Asks for the art of one record without painting it. Each call gets empty caches, so no phase
  // or spin is carried over from one check to the next.
  const auto art = [&](const ProjectileSpriteFacts& p, const WeaponSpriteDescriptor* weapon,
                       FirePresentationChoice fire = {},
                       const WorldEntityPacket& packet = projectile_packet(0)) {
    ObjectCache phases;
    ObjectCache spins;
    return choose_projectile_art({phases, spins}, p, weapon, packet, fire, 0, {}, atlas);
  };
  const WorldPoint at{3 * kPx, 4 * kPx};
  ProjectileSpriteFacts base = projectile_at(at.x, at.y);
  // A phase of 77 in a result below shows that it was taken from the object's own phase. The other
  // rules carry phases of their own, such as 12, 31 or 444.
  base.entity.own_phase = 77;

  // Flag bit 0: the packet's own sprite, whatever the record holds.
  ProjectileSpriteFacts debris = base;
  // The record holds a debris sprite in both checks, so the first one proves that the flagged
  // packet is looked at before the record.
  debris.common_debris = SpriteChoice{0x251, 5, at};
  EXPECT_EQ(*art(debris, nullptr, {}, WorldEntityPacket{1, 0, 1, 812, 9, {1, 2}}),
            ProjectileArt(SpriteChoice{812, 9, {1, 2}}));
  EXPECT_EQ(*art(debris, nullptr), ProjectileArt(SpriteChoice{0x251, 5, at}));

  // A flame's size class picks 600 minus its class; reduced fire animation stands it still.
  ProjectileSpriteFacts flame = base;
  // The flame's offset of (1, -1) pixels is added to its position, giving (4, 3). With reduced
  // fire animation both the offset and the phase 300 are dropped, and it is drawn at phase 0
  // exactly on its position.
  flame.flame = FlameSpriteState{0x10000, at, {kPx, -kPx}, 300};
  EXPECT_EQ(*art(flame, nullptr), ProjectileArt(SpriteChoice{596, 300, {4 * kPx, 3 * kPx}}));
  EXPECT_EQ(*art(flame, nullptr, {1, 0}), ProjectileArt(SpriteChoice{596, 0, at}));

  // Decorative sparks: hidden by either choice; shown with nothing stored.
  ProjectileSpriteFacts spark = base;
  spark.fire_spark = SpriteChoice{700, 11, at};
  // A first value of 1 hides the sparks by itself. A second value of 1 hides them when the first
  // is 0, but not when the first is 2. Hidden means an empty art and a successful result, not an
  // error.
  for (auto [fire, hidden] :
       {std::pair{FirePresentationChoice{1, 0}, true}, std::pair{FirePresentationChoice{0, 1}, true},
        std::pair{FirePresentationChoice{2, 1}, false}, std::pair{FirePresentationChoice{0, 0}, false}}) {
    EXPECT_EQ(std::holds_alternative<std::monostate>(*art(spark, nullptr, fire)), hidden);
  }

  WeaponSpriteDescriptor profiled;
  profiled.weapon_code = 21;
  profiled.profile = StrikePresentationProfile{0, 478, 4, 0, 0};
  profiled.carrier_sprite = 505;
  ProjectileSpriteFacts carrier = base;
  // The first value is the direction: 1 sets the mirror bit on the weapon's carrier sprite 505,
  // and 0 leaves it clear. Phase and position come from the carrier state.
  carrier.carrier = CarrierSpriteState{1, 12, at};
  EXPECT_EQ(*art(carrier, &profiled), ProjectileArt(SpriteChoice{505 | kSpriteMirrored, 12, at}));
  carrier.carrier->direction_count = 0;
  EXPECT_EQ(*art(carrier, &profiled), ProjectileArt(SpriteChoice{505, 12, at}));
  EXPECT_EQ(art(carrier, nullptr).error().message(),
            "The committed carrier has no checked strike presentation profile.");
  WeaponSpriteDescriptor no_carrier = profiled;
  // Only the mirror bit is set and no sprite number is left beside it. Such a carrier is drawn as
  // nothing, and that is not an error.
  no_carrier.carrier_sprite = kSpriteMirrored;
  EXPECT_TRUE(std::holds_alternative<std::monostate>(*art(carrier, &no_carrier)));

  ProjectileSpriteFacts payload = base;
  // Two things are needed, and the profile is checked first: without a weapon the sentence names
  // the profile, although the retained phase is missing as well. Once both are there, the sprite
  // 478 comes from the profile and the phase 444 from the entity.
  payload.strike_payload = true;
  EXPECT_EQ(art(payload, nullptr).error().message(),
            "The committed strike payload has no checked presentation profile.");
  EXPECT_EQ(art(payload, &profiled).error().message(),
            "The committed strike payload has no retained sprite state.");
  payload.entity.retained_phase = 444;
  EXPECT_EQ(*art(payload, &profiled), ProjectileArt(SpriteChoice{478, 444, at}));

  WeaponSpriteDescriptor animal;
  animal.weapon_code = 19;
  ProjectileSpriteFacts sheep = base;
  // A weapon descriptor alone is not enough for an animal. The sprite comes from the descriptor's
  // animal resource and the phase 31 from the animal's own state, not from the object's 77.
  sheep.entity.animal = AnimalSpriteState{false, 31, 1};
  EXPECT_EQ(art(sheep, &animal).error().message(),
            "The committed animal has no checked presentation profile.");
  animal.animal = AnimalResource{456, {0, 0}, kWalkingAnimalKind, 0};
  EXPECT_EQ(*art(sheep, &animal), ProjectileArt(SpriteChoice{456, 31, at}));

  WeaponSpriteDescriptor parent;
  parent.weapon_code = 2;
  parent.child_sprites = ChildSpritePair{430, 431};
  ProjectileSpriteFacts child = base;
  child.entity.child_count = 2;
  EXPECT_EQ(*art(child, &parent), ProjectileArt(SpriteChoice{430, 77, at}));
  // Under water the second sprite of the pair replaces the first, and the phase becomes 0 in place
  // of the object's 77.
  child.entity.underwater = {1, 0};
  EXPECT_EQ(*art(child, &parent), ProjectileArt(SpriteChoice{431, 0, at}));

  ProjectileSpriteFacts ball = base;
  // The negative second value, -6, sets the mirror bit. No weapon descriptor is needed, since the
  // state carries its own sprite, phase and position.
  ball.dragon_ball = DragonBallSpriteState{620, -6, 13, at};
  EXPECT_EQ(*art(ball, nullptr), ProjectileArt(SpriteChoice{620 | kSpriteMirrored, 13, at}));

  // Body art last: weapon code 2 draws 477 at the object's own phase; an unknown code the marker.
  parent.child_sprites.reset();
  EXPECT_EQ(*art(base, &parent), ProjectileArt(SpriteChoice{477, 77, at}));
  // An object without a weapon descriptor still gets a visible marker at its position and does not
  // fail.
  EXPECT_EQ(*art(base, nullptr),
            ProjectileArt(EntityMarker{at, 3.0F, ui::Color32::rgba(255, 255, 224, 255)}));
}

TEST(WorldEntitySprites, ProjectilePaintsItsFrameAndReportsStaleRecords) {
  Scene scene;
  ProjectileSpriteFacts debris = projectile_at(0, 0);
  debris.common_debris = SpriteChoice{700 | kSpriteMirrored, 0, {20 * kPx, 8 * kPx}};
  ProjectileSpriteFacts unknown = projectile_at(0, 0);
  unknown.common_debris = SpriteChoice{701, 0, {}};
  // One drawable record, one that has gone, and one whose sprite 701 is not in the atlas. Their
  // positions in the list are the indices used in the cases below.
  scene.engine.projectiles = {debris, std::nullopt, unknown};
  auto [result, output] = scene.paint(entity_source(0), projectile_packet(0));
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  // Mirrored: 20 + 3 - 10 = 13 pixels.
  EXPECT_EQ(mesh_rect(output.shapes[0]), (ui::Rect{{36, 28}, {56, 44}}));

  struct Case {
    std::uint32_t index;
    bool preview;
    std::string_view text;
  };
  // Index 1 is an empty record and index 3 lies past the end; both give the same sentence. In a
  // preview the empty record is reported with another sentence. Unlike a spark, a debris sprite
  // missing from the atlas is an error and gets no circle.
  for (const Case& c : {Case{1, false, "The sorted projectile admission no longer has its committed body."},
                        Case{3, false, "The sorted projectile admission no longer has its committed body."},
                        Case{1, true, "Missing preview projectile owner."},
                        Case{2, false, "The committed attack/fire task has no prepared sprite."}}) {
    scene.preview = c.preview;
    auto [failed, nothing] = scene.paint(entity_source(c.index), projectile_packet(c.index));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), c.text);
    EXPECT_TRUE(nothing.shapes.empty());
  }
}

TEST(WorldEntitySprites, GraveGoesToTheEffectSprites) {
  Scene scene;
  scene.engine.graves[4] = true;
  // Sprite and position travel in the packet itself; the engine is asked only whether the grave is
  // still live.
  const WorldEntityPacket grave{kGraveEntity, 4, 0, 700, 0, {30 * kPx, 10 * kPx}};
  auto [result, output] = scene.paint({WorldPacketSource::kGrave, 4, 0}, grave);
  ASSERT_TRUE(result.has_value()) << result.error().message();
  ASSERT_EQ(output.shapes.size(), 1u);
  EXPECT_EQ(mesh_rect(output.shapes[0]), (ui::Rect{{10 + 27 * 2, 20 + 6 * 2}, {10 + 37 * 2, 20 + 14 * 2}}));

  for (std::uint32_t index : {3u, 48u}) {
    auto [failed, nothing] = scene.paint({WorldPacketSource::kGrave, index, 0},
                                         WorldEntityPacket{kGraveEntity, index, 0, 700, 0, {}});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "The admitted grave identity is no longer live.");
  }
}

// Match resources loaded once from a game folder holding the fixture.
const resources::MatchResources& fixture_resources() {
  // Loaded on first use and then shared by later callers. The static keeps the resources alive to
  // the end of the program, so references into them stay valid.
  static const resources::MatchResources loaded = [] {
    auto resources = test::load_atlas_fixture_resources();
    EXPECT_TRUE(resources.has_value()) << resources.error().message();
    return *std::move(resources);
  }();
  return loaded;
}

// A fireball's record shows its packet: the sprite word it carries, its direction, phase and
// position, not those of the body it was thrown with.
TEST(WorldEntitySprites, AFireballRecordShowsItsPacket) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 1));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(*std::move(prepared));
  engine::ProjectileRecord ball{};
  // Body and packet are 30 pixels apart in x, so the expected 130 can only have come from the
  // packet.
  ball.body.x = 100 << 16;
  ball.body.y = 50 << 16;
  ball.dragon_ball.present = 1;
  ball.dragon_ball.packet.x = 130 << 16;
  ball.dragon_ball.packet.y = 50 << 16;
  ball.dragon_ball.packet.word4 = 503;
  ball.dragon_ball.packet.speed = -(1 << 16);
  ball.dragon_ball.packet.phase = 0x3332;
  engine->projectile[4] = ball;
  const WorldEntityExtras extras;
  const MatchEngineEntities entities(*engine, extras);
  const std::optional<ProjectileSpriteFacts> facts = entities.projectile(4);
  ASSERT_TRUE(facts.has_value());
  ASSERT_TRUE(facts->dragon_ball.has_value());
  EXPECT_EQ(*facts->dragon_ball,
            (DragonBallSpriteState{503, -(1 << 16), 0x3332, WorldPoint{130 << 16, 50 << 16}}));
  // The view of the engine reads the record at each call, so a change made after it was built is
  // seen. With the mark cleared the packet's leftover values are no longer reported.
  engine->projectile[4].dragon_ball.present = 0;
  EXPECT_FALSE(entities.projectile(4)->dragon_ball.has_value());
}

TEST(WorldEntitySprites, EveryTumbetOfAPreparedMatchIsDrawn) {
  auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(3, 2));
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  const std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(*std::move(prepared));
  const test::PreviewRendererDouble services;
  auto atlas = build_match_sprite_atlas(atlas_sources_from(fixture_resources()), services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  index_match_sprite_atlas(*atlas);

  const WorldEntityExtras extras;
  const MatchEngineEntities entities(*engine, extras);
  ObjectCache phases;
  ObjectCache spins;
  ui::UiContext context;
  std::vector<std::uint32_t> slots;
  for (std::uint32_t slot = 0; slot < sim::kActorSlots; ++slot) {
    if (engine->actors[slot].occupied()) slots.push_back(slot);
  }
  // A recipe of 3 and 2 gives six occupied slots. The count is asserted so that an empty match
  // cannot pass with nothing drawn.
  ASSERT_EQ(slots.size(), 6u);

  const ui::FrameOutput output = paint_frame(context, [&](const ui::Painter& painter) {
    // The motion and point lists are empty, so each tumbet is drawn at its committed position. The
    // fields after the view keep their defaults, which leaves out the labels.
    const WorldEntityFrame frame{painter, *atlas, {phases, spins}, entities, {}, {}, test_view(1.0F)};
    for (std::uint32_t slot : slots) {
      const auto drawn = paint_world_entity(frame, actor_source(slot), tumbet_packet(slot));
      EXPECT_TRUE(drawn.has_value()) << slot << ": " << drawn.error().message();
    }
  });
  // Each tumbet has to give exactly one shape. Only then does shape k belong to slots[k] in the
  // loop below.
  ASSERT_EQ(output.shapes.size(), slots.size());
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const std::optional<TumbetSpriteFacts> tumbet = entities.tumbet(slots[k]);
    ASSERT_TRUE(tumbet.has_value());
    EXPECT_EQ(tumbet->position,
              (WorldPoint{engine->actors[slots[k]].movement.x, engine->actors[slots[k]].movement.y}));
    // The fixture's frames are 8 x 8 pixels, drawn at zoom 1.
    const ui::Rect rect = mesh_rect(output.shapes[k]);
    EXPECT_EQ(rect.width(), 8.0F) << slots[k];
    EXPECT_EQ(rect.height(), 8.0F) << slots[k];
    // Each page drawn has its texture now.
    const ui::TextureId texture = std::get<ui::MeshShape>(output.shapes[k].shape.value).mesh->texture;
    EXPECT_NE(texture, ui::TextureId{});
  }
}

}  // namespace
}  // namespace zk::presentation::world_entity_sprites_test
