// The airborne preview step on a walking scene whose fall touches a terrain with ground from row 40: a
// tumbet stepped one update at a time falls, lands with the sprite its speed selects and stops, and
// every refusal and failure gives its sentence and leaves the preview redrawn.
#include <gtest/gtest.h>

#include <string>

#include "airborne_test_support.h"
#include "scene_preview_fixture.h"
#include "zk/scene_preview/airborne_step.h"
#include "zk/scene_preview/scene_preview.h"

namespace zk::scene_preview {
namespace {

constexpr std::int32_t kPx = 0x10000;
constexpr std::int32_t kGroundRow = 40;
// The walker's footprint reaches 6 pixels below its position: it rests on the ground at y 33.
constexpr std::int32_t kRestY = kGroundRow - 7;

using terrain_source::PreviewScene;

// The walking scene on flat ground with its airborne frames; its fall touches a terrain of 96 x 64
// whose rows from 40 down are ground (and, with the wall, columns from 60 right).
struct Fixture {
  PreviewScene scene;

  explicit Fixture(bool wall = false) {
    test::TerrainPlane plane(96, 64);
    plane.fill(0, kGroundRow, 96, 64);
    if (wall) plane.fill(60, 0, 96, 64);
    const auto landscape = test::flat_landscape(kGroundRow);
    const auto walk = test::walk_sprite();
    const auto footprint = test::footprint_image();
    const auto a = test::one_frame_sprite(5, 6);
    const auto b = test::one_frame_sprite(7, 4);
    const auto c = test::one_frame_sprite(9, 3);
    scene = *prepare_walking_scene(landscape, walk, footprint,
                                   {base::Bytes(a), base::Bytes(b), base::Bytes(c)}, 20, kRestY);
    // Walked off the ground: falling from (20, 10) with the preview entered.
    scene.airborne = AirborneRecord{};
    scene.airborne_sprite = 46;
    scene.airborne->x = 20 * kPx;
    scene.airborne->y = 10 * kPx;
    scene.airborne_contact = test::terrain_contact(plane);
    scene.stepping_state = 1;
  }
};

TEST(AirbornePreview, GroundedWalkerIsRefusedAndNothingChanges) {
  Fixture f;
  f.scene.airborne.reset();
  preview_scene_services().prepare_scene_batch(f.scene);
  const auto batch = f.scene.batch;
  const auto picture = preview_scene_picture(f.scene);
  EXPECT_EQ(step_airborne_preview(f.scene).error().message(),
            "Walk off unsupported ground before stepping the airborne preview.");
  EXPECT_FALSE(f.scene.airborne.has_value());
  EXPECT_EQ(f.scene.batch, batch);
  EXPECT_EQ(preview_scene_picture(f.scene), picture);
  EXPECT_EQ(f.scene.stepping_state, 1u);
}

TEST(AirbornePreview, FallsOneUpdateAtATimeAndRedraws) {
  Fixture f;
  f.scene.airborne->vy = 2 * kPx;
  f.scene.airborne->vertical_step = kPx / 2;  // gravity of half a pixel per tick
  ASSERT_TRUE(step_airborne_preview(f.scene).has_value());
  EXPECT_EQ(f.scene.airborne->vy, 2 * kPx + kPx / 2);
  EXPECT_EQ(f.scene.airborne->y, 10 * kPx + 2 * kPx + kPx / 2);
  EXPECT_EQ(f.scene.pixel_pose[1], 12);
  EXPECT_EQ(f.scene.stepping_state, 1u);
  // The scene shows the airborne frame (sprite 46) at the new position.
  EXPECT_EQ(test::batch_frame(f.scene), 15u);
  EXPECT_EQ(test::batch_y(f.scene), f.scene.airborne->y);
  ASSERT_TRUE(step_airborne_preview(f.scene).has_value());
  EXPECT_EQ(f.scene.airborne->vy, 3 * kPx);
  EXPECT_EQ(f.scene.airborne->y, 15 * kPx + kPx / 2);
}

TEST(AirbornePreview, LandingSpeedSelectsTheLandingSprite) {
  struct Case {
    std::int32_t vy;
    std::uint32_t sprite;
    std::uint64_t frame;
  };
  const Case cases[] = {{6 * kPx, 34, 17}, {6 * kPx - 1, 31, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vy);
    Fixture f;
    // One update from above the ground into it: the walker lands on it.
    f.scene.airborne->y = (kRestY - 3) * kPx;
    f.scene.airborne->vy = c.vy;
    ASSERT_TRUE(step_airborne_preview(f.scene).has_value());
    EXPECT_EQ(f.scene.airborne->mode, sim::MovementMode::kJumpLanding);
    EXPECT_EQ(f.scene.airborne_sprite, c.sprite);
    EXPECT_EQ(f.scene.airborne->y, kRestY * kPx);
    EXPECT_EQ(f.scene.airborne->vx, 0);
    EXPECT_EQ(f.scene.airborne->vy, 0);
    EXPECT_TRUE(f.scene.airborne->landed);
    EXPECT_TRUE(f.scene.airborne->settled);
    EXPECT_EQ(test::batch_frame(f.scene), c.frame);
    EXPECT_EQ(f.scene.stepping_state, 2u);
  }
}

TEST(AirbornePreview, TwoPressesAfterALanding) {
  Fixture f;
  f.scene.airborne->y = (kRestY - 2) * kPx;
  f.scene.airborne->vy = 4 * kPx;
  ASSERT_TRUE(step_airborne_preview(f.scene).has_value());
  EXPECT_EQ(f.scene.stepping_state, 2u);
  const AirborneRecord landed = *f.scene.airborne;
  EXPECT_EQ(step_airborne_preview(f.scene).error().message(),
            "The airborne preview is stopped; reset it before another step.");
  EXPECT_EQ(*f.scene.airborne, landed);
  EXPECT_EQ(f.scene.pixel_pose[1], kRestY);
}

TEST(AirbornePreview, VelocitiesAreClampedAfterTheMove) {
  Fixture f;
  f.scene.airborne->x = 4 * kPx;
  f.scene.airborne->vx = 40 * kPx;
  ASSERT_TRUE(step_airborne_preview(f.scene).has_value());
  EXPECT_EQ(f.scene.airborne->x, 44 * kPx);
  EXPECT_EQ(f.scene.airborne->y, 10 * kPx);
  EXPECT_EQ(f.scene.airborne->vx, 32 * kPx);
  EXPECT_EQ(f.scene.pixel_pose[0], 44);
}

// A tumbet placed with its feet three pixels into the ground (rows 40 to 42 of its footprint) enters the
// fall there: the ground it newly meets below stops it, and it lands where it stands rather than falling
// through the terrain to the water line.
TEST(AirbornePreview, TumbetInsideTheGroundLandsWhereItStands) {
  constexpr std::int32_t kEmbeddedY = kRestY + 3;
  Fixture f;
  f.scene.airborne->y = kEmbeddedY * kPx;
  f.scene.airborne->vy = 2 * kPx;
  for (int update = 0; update < 64 && f.scene.stepping_state == 1; ++update) {
    ASSERT_TRUE(step_airborne_preview(f.scene).has_value()) << "update " << update;
    ASSERT_LE(f.scene.airborne->y, kEmbeddedY * kPx) << "update " << update;
  }
  EXPECT_EQ(f.scene.stepping_state, 2u);
  EXPECT_EQ(f.scene.airborne->mode, sim::MovementMode::kJumpLanding);
  EXPECT_TRUE(f.scene.airborne->landed);
  EXPECT_EQ(f.scene.airborne->y, kEmbeddedY * kPx);
  EXPECT_EQ(f.scene.pixel_pose[1], kEmbeddedY);
}

TEST(AirbornePreview, SideContactStopsThePreview) {
  Fixture f(true);
  f.scene.airborne->x = 40 * kPx;
  f.scene.airborne->vx = 20 * kPx;
  EXPECT_EQ(step_airborne_preview(f.scene).error().message(),
            "Airborne preview stopped at an unsupported side contact; reset its pose.");
  EXPECT_EQ(f.scene.stepping_state, 2u);
  // The walk stopped at the last free pixel: the footprint reaches 4 pixels right of x.
  EXPECT_EQ(f.scene.airborne->x, 55 * kPx);
  EXPECT_EQ(f.scene.pixel_pose[0], 55);
}

TEST(AirbornePreview, HeldLandingBodyAsksForAnUnsupportedSprite) {
  Fixture f;
  f.scene.airborne_contact->body_kind = 330;
  f.scene.airborne->y = (kRestY - 1) * kPx;
  f.scene.airborne->vy = 3 * kPx;
  EXPECT_EQ(step_airborne_preview(f.scene).error().message(),
            "Sprite request 0x14b is outside the supported airborne frames.");
  EXPECT_EQ(f.scene.stepping_state, 2u);
  EXPECT_EQ(f.scene.airborne_sprite, 46u);
}

TEST(AirbornePreview, FailuresStopThePreviewWithTheirRecord) {
  struct Case {
    const char* name;
    void (*change)(PreviewScene&);
    std::string text;
  };
  const Case cases[] = {
      {"mode", [](PreviewScene& s) { s.airborne->mode = sim::MovementMode::kJumpLanding; },
       "Could not step the airborne preview: movement field 140 holds 119"},
      {"entry", [](PreviewScene& s) { s.airborne->entry_word = 0; },
       "Could not step the airborne preview: movement field 136 holds 0"},
      {"tool", [](PreviewScene& s) { s.airborne->tool_word = 5; },
       "Could not step the airborne preview: movement field 260 holds 5"},
      {"hang", [](PreviewScene& s) { s.airborne->hang_word = 1; },
       "Could not step the airborne preview: movement field 672 holds 1"},
      {"event", [](PreviewScene& s) { s.airborne->pending_event = 2; },
       "Could not step the airborne preview: movement field 248 holds 2"},
      {"water", [](PreviewScene& s) { s.water_line = 9; },
       "Could not step the airborne preview: the water line 9 lies above the tumbet at y 10"},
      {"mask", [](PreviewScene& s) { s.airborne->contact_mask = 0x1; },
       "Could not step the airborne preview: contact query failed: unsupported contact mask 0x1"},
      {"kind", [](PreviewScene& s) { s.airborne->contact_kind = 2; },
       "Could not step the airborne preview: contact query failed: unsupported contact mode word 0x2"},
      {"landing counter",
       [](PreviewScene& s) {
         s.airborne->y = (kRestY - 1) * kPx;
         s.airborne->vy = kPx * 2;
         s.airborne->landing_counter = 3;
       },
       "Could not step the airborne preview: the landing counter holds 3"},
      {"landing state",
       [](PreviewScene& s) {
         s.airborne->y = (kRestY - 1) * kPx;
         s.airborne->vy = kPx * 2;
         s.airborne->landing_state = 4;
       },
       "Could not step the airborne preview: motion field 9 holds 4"},
      {"overflow",
       [](PreviewScene& s) {
         s.airborne->x = 0x7fff0000;
         s.airborne->vx = 0x20000;
       },
       "Could not step the airborne preview: motion field 13 holds 2147549184"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.change(f.scene);
    EXPECT_EQ(step_airborne_preview(f.scene).error().message(), c.text);
    EXPECT_EQ(f.scene.stepping_state, 2u);
    EXPECT_EQ(test::batch_y(f.scene), f.scene.airborne->y);  // redrawn after the failure
  }
}

TEST(AirbornePreview, QuietUpdatesDoNotMove) {
  struct Case {
    const char* name;
    void (*change)(PreviewScene&);
    bool moves;
  };
  const Case cases[] = {
      {"not moving", [](PreviewScene& s) { s.airborne->moving = 0; }, false},
      {"held", [](PreviewScene& s) { s.airborne->held = 1; }, false},
      {"settling",
       [](PreviewScene& s) {
         s.airborne->settle_counter = 4;
         s.tick_words = {3, 4};
       },
       false},
      {"settle tick",
       [](PreviewScene& s) {
         s.airborne->settle_counter = 4;
         s.tick_words = {6, 7};
       },
       true},
      {"settle event",
       [](PreviewScene& s) {
         s.airborne->settle_counter = 4;
         s.event_words = {0, 1};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.scene.airborne->vertical_step = kPx;
    c.change(f.scene);
    ASSERT_TRUE(step_airborne_preview(f.scene).has_value());
    EXPECT_EQ(f.scene.airborne->y != 10 * kPx, c.moves);
    if (c.moves) {
      EXPECT_EQ(f.scene.airborne->settle_counter, 0u);
      EXPECT_EQ(f.scene.event_words, (std::array<std::uint32_t, 2>{0, 0}));
    }
    EXPECT_EQ(f.scene.stepping_state, 1u);
  }
}

TEST(AirborneLanding, WithoutGroundTheWalkerBounces) {
  Fixture f;
  AirborneRecord r = *f.scene.airborne;
  r.y = (kRestY - 1) * kPx;  // ground two pixels below: one step down reaches it
  r.vx = 2 * kPx;
  r.vy = 4 * kPx;
  r.bounce_x = kPx / 2;
  r.bounce_y = kPx / 2;
  r.other_velocity = {100, 200};
  r.facing = -1;
  auto out = land_scene_walker(r, *f.scene.airborne_contact, 20);
  ASSERT_TRUE(out.has_value());
  EXPECT_FALSE(out->landed);
  EXPECT_TRUE(out->moved_down);
  EXPECT_EQ(r.y, kRestY * kPx);
  EXPECT_EQ(r.vx, kPx);
  EXPECT_EQ(r.vy, -2 * kPx);
  EXPECT_EQ(r.other_velocity, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(r.facing, 1);
  EXPECT_EQ(r.facing_tick, 20u);

  // Slow bounces stop, and high in the air nothing is kept of the step down.
  AirborneRecord slow = *f.scene.airborne;
  slow.vx = 13107;  // 0.2
  slow.vy = 6553;
  slow.bounce_x = kPx;
  slow.bounce_y = kPx;
  slow.facing_tick = 15;
  auto quiet = land_scene_walker(slow, *f.scene.airborne_contact, 20);
  ASSERT_TRUE(quiet.has_value());
  EXPECT_FALSE(quiet->moved_down);
  EXPECT_EQ(slow.y, 10 * kPx);
  EXPECT_EQ(slow.vx, 0);
  EXPECT_EQ(slow.vy, 0);
  EXPECT_EQ(slow.facing_tick, 15u);  // fewer than 11 ticks since the last change
}

TEST(AirborneSettle, RestingOnGroundSettles) {
  Fixture f;
  AirborneRecord r = *f.scene.airborne;
  r.y = kRestY * kPx;
  r.vx = 0;
  r.vy = 0;
  auto settled = settle_scene_walker(r, *f.scene.airborne_contact);
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->airborne_word, 0u);
  EXPECT_TRUE(settled->settled);
  // In the air with a velocity nothing settles, and the velocity is clamped.
  r.y = 10 * kPx;
  r.vx = 50 * kPx;
  auto flying = settle_scene_walker(r, *f.scene.airborne_contact);
  ASSERT_TRUE(flying.has_value());
  EXPECT_FALSE(flying->settled);
  EXPECT_EQ(flying->vx, 32 * kPx);
  EXPECT_EQ(flying->airborne_word, 1u);
}

TEST(AirborneProbe, RestingWalkerProbesBelowAndAside) {
  Fixture f(true);
  AirborneRecord r = *f.scene.airborne;
  r.vertical_step = kPx;
  r.horizontal_step = kPx / 4;
  // On the ground: the support keeps the horizontal step out of the velocity.
  auto grounded = probe_scene_walker_move(20 * kPx, kRestY * kPx, 0, 0, r, *f.scene.airborne_contact);
  ASSERT_TRUE(grounded.has_value());
  EXPECT_EQ(*grounded, (ProbedVelocity{0, kPx}));
  // In the air: both steps join the velocity.
  auto air = probe_scene_walker_move(20 * kPx, 10 * kPx, 0, 0, r, *f.scene.airborne_contact);
  ASSERT_TRUE(air.has_value());
  EXPECT_EQ(*air, (ProbedVelocity{kPx / 4, kPx}));
  // Against the wall: the side probe touches.
  auto wall = probe_scene_walker_move(55 * kPx, 10 * kPx, 0, 0, r, *f.scene.airborne_contact);
  ASSERT_FALSE(wall.has_value());
  EXPECT_EQ(std::get<SceneContact>(wall.error()).side, 2);
  // No vertical step: the velocity stays as it is.
  r.vertical_step = 0;
  EXPECT_EQ(*probe_scene_walker_move(0, 0, 7, 9, r, *f.scene.airborne_contact), (ProbedVelocity{7, 9}));
}

}  // namespace
}  // namespace zk::scene_preview
