// The match as a player sees it: a hotseat match prepared from the fixture game folder, made ready
// to show its theme (the palette prefix's fonts and interface sprites, a fuller scene of sky,
// hills, water, leaves and clouds, and a landscape painted from the theme's soil and grass), is
// assembled into its running match with its match view as the program assembles it, and runs with
// scripted input (the tumbet whose turn it is walks, aims a Grenade, then throws it, and it flies
// and goes off). The running match presents a frame after every step, as the program does, and the
// texture changes of those frames reach the renderer; at four moments of it (the walk, the aim, the
// Grenade in flight, the explosion) the frame's paint list is drawn by the renderer at 1280 x 720 under Xvfb
// and read back, so that the explosion shows the crater in the terrain texture the first frame made. Each
// frame is written to the build's test-picture folder for a person to look at and compared with its committed
// picture in pelmora/tests/data within a small tolerance, since the software rasteriser may round edges
// differently on another processor.
//
// The presentation's painters change the pictures whenever they learn to draw more. After such a
// change, look at the new pictures and write them as the references with
//   ZK_UPDATE_PICTURES=1 ZK_SOURCE_DIR=$PWD <build folder>/pelmora/pelmora_image_tests
// run from the source tree's root. Without Xvfb or an OpenGL 4.3 context the test is skipped with
// the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "picture_check.h"
#include "preparation_fixture.h"
#include "running_match_fixture.h"
#include "running_match_picture.h"
#include "runtime_test_support.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/match_presentation.h"
#include "zk/runtime/match_runtime.h"
#include "zk/sim/roster.h"
#include "zk/ui/index_plane.h"
#include "zk/view_assembly/running_match.h"

namespace zk::pelmora_match_frame_image_test {
namespace {

namespace rt = runtime;
using pelmora_pictures::check_picture;
using pelmora_pictures::colour_at;
using pelmora_pictures::kMatchFrameLimit;
using pelmora_pictures::kMatchHeight;
using pelmora_pictures::kMatchWidth;
using pelmora_pictures::kWorldPixel;
using Rgb = std::array<std::uint8_t, 3>;

// The turn's script, by the ticks since the turn's owner took over.
constexpr std::uint64_t kWalkFrom = 20;
constexpr std::uint64_t kWalkShown = 45;
constexpr std::uint64_t kWalkTo = 60;
constexpr std::uint64_t kSelectGrenade = 80;
constexpr std::uint64_t kAimFrom = 90;
constexpr std::uint64_t kAimTo = 130;
constexpr std::uint64_t kAimShown = 134;
constexpr std::uint64_t kChargeFrom = 140;
constexpr std::uint64_t kChargeTo = 175;
// The Grenade is shown this many ticks after it left the tumbet, the explosion this many ticks
// after the Grenade went off.
constexpr std::uint64_t kFlightShown = 12;
constexpr std::uint64_t kExplosionShown = 3;

constexpr std::uint8_t kWalkRightCode = 1;
constexpr std::uint8_t kAimUpCode = 4;
constexpr std::uint8_t kChargeCode = 9;

// The non-vacant projectile records by their creation order.
std::set<std::uint64_t> live_bodies(const engine::MatchEngine& engine) {
  std::set<std::uint64_t> orders;
  for (const engine::ProjectileRecord& record : engine.projectile) {
    if (!record.vacant()) orders.insert(record.order);
  }
  return orders;
}

// The moments of the script that are shown.
enum class Moment : std::uint8_t { kWalk, kAim, kFlight, kExplosion };

// The fixture's match of two teams of three tumbets, every weapon in stock, presented by the
// running match's own frame.
class MatchFrameImageTest : public pelmora_pictures::RunningMatchPictureTest {
 protected:
  void SetUp() override {
    start_match(
        view_assembly::test::shown_theme_data(),
        [](const preparation::test::PreparationFolder& folder) {
          return pelmora_pictures::stocked_hotseat_inputs(folder);
        },
        pelmora_pictures::MatchTextLayout::kHarness);
  }

  // Plays the script up to a moment and returns its picture (empty after a failure).
  [[nodiscard]] std::vector<std::uint8_t> play_until(Moment moment);

  void control(rt::ControlSubKind kind, std::uint8_t code) {
    const std::optional<rt::LocalControlView> view = match_->local_control_view();
    ASSERT_TRUE(view.has_value());
    const auto submitted = match_->submit_control_input(
        rt::ControlInput{view->tick, view->epoch, ++ordinal_, static_cast<std::uint8_t>(kind), code});
    ASSERT_TRUE(submitted.has_value()) << submitted.error().message();
  }

  std::uint64_t ordinal_ = 0;
};

// Plays the first turn's script until `moment` and returns the picture of it.
std::vector<std::uint8_t> MatchFrameImageTest::play_until(Moment moment) {
  struct Step {
    std::uint64_t tick = 0;
    rt::ControlSubKind kind = rt::ControlSubKind::kPress;
    std::uint8_t code = 0;
    bool select_grenade = false;
  };
  const std::array<Step, 7> script{{
      {kWalkFrom, rt::ControlSubKind::kPress, kWalkRightCode},
      {kWalkTo, rt::ControlSubKind::kRelease, kWalkRightCode},
      {kSelectGrenade, {}, 0, true},
      {kAimFrom, rt::ControlSubKind::kPress, kAimUpCode},
      {kAimTo, rt::ControlSubKind::kRelease, kAimUpCode},
      {kChargeFrom, rt::ControlSubKind::kPress, kChargeCode},
      {kChargeTo, rt::ControlSubKind::kRelease, kChargeCode},
  }};
  std::size_t next = 0;
  std::optional<std::uint64_t> epoch;
  std::uint64_t owner_tick = 0;
  std::set<std::uint64_t> before_throw;
  std::optional<std::uint64_t> grenade;  // its creation order
  std::optional<std::uint64_t> thrown_at;
  std::optional<std::uint64_t> exploded_at;
  for (int frame = 0; frame < kMatchFrameLimit; ++frame) {
    step();
    if (::testing::Test::HasFatalFailure()) return {};
    const std::optional<rt::LocalControlView> view = match_->local_control_view();
    EXPECT_TRUE(view.has_value());
    if (!view) return {};
    const bool owned = engine().turn.owner_present != 0 && engine().turn.phase == sim::TurnPhase::Active;
    if (!epoch && owned) {
      epoch = view->epoch;
      owner_tick = view->tick;
    }
    if (!epoch) continue;
    EXPECT_EQ(*epoch, view->epoch) << "the first turn ended before the script did";
    if (*epoch != view->epoch) return {};
    // A 60 Hz frame runs at most one 50 Hz tick, so every step comes on its own tick.
    const std::uint64_t t = view->tick - owner_tick;
    while (next < script.size() && t >= script[next].tick) {
      const Step& step = script[next++];
      if (step.kind == rt::ControlSubKind::kPress && step.code == kChargeCode)
        before_throw = live_bodies(engine());
      if (step.select_grenade) {
        const auto selected = match_->submit_gameplay_action(
            rt::GameplayAction{rt::GameplayKind::kSelectWeapon, rt::testing::kGrenadeCode});
        EXPECT_TRUE(selected.has_value()) << selected.error().message();
      } else {
        control(step.kind, step.code);
      }
    }

    // The Grenade is the first body made after the charge began; it is gone once it went off.
    const std::set<std::uint64_t> bodies = live_bodies(engine());
    if (t > kChargeFrom && !grenade) {
      const auto made = std::find_if(bodies.begin(), bodies.end(),
                                     [&](std::uint64_t order) { return !before_throw.contains(order); });
      if (made != bodies.end()) {
        grenade = *made;
        thrown_at = t;
      }
    }
    if (grenade && !exploded_at && !bodies.contains(*grenade)) exploded_at = t;

    const bool shown = (moment == Moment::kWalk && t >= kWalkShown) ||
                       (moment == Moment::kAim && t >= kAimShown) ||
                       (moment == Moment::kFlight && thrown_at && t >= *thrown_at + kFlightShown) ||
                       (moment == Moment::kExplosion && exploded_at && t >= *exploded_at + kExplosionShown);
    if (!shown) {
      present();
      if (::testing::Test::HasFatalFailure()) return {};
      continue;
    }
    if (moment == Moment::kFlight) {
      EXPECT_FALSE(exploded_at.has_value()) << "the Grenade went off before it was shown in flight";
    }
    return picture();
  }
  ADD_FAILURE() << "the script never reached its moment: Grenade thrown " << thrown_at.has_value()
                << ", gone off " << exploded_at.has_value();
  return {};
}

// The colours the scene and the landscape are drawn in: the cleared background, the fuller theme's
// sky, hills, water layer, leaves and clouds, and the soil and grass the landscape is painted from
// (a crater shows the soil tile).
std::vector<Rgb> scene_colours() {
  namespace va = view_assembly::test;
  std::vector<Rgb> colours{{0, 0, 0}};
  for (std::size_t k = 0; k < va::kFullerGradientColours; ++k)
    colours.push_back(va::fuller_gradient_colour(k));
  for (const std::span<const Rgb> some :
       {std::span<const Rgb>(va::kFullerBackdropColours), std::span<const Rgb>(va::kFullerWaveColours),
        std::span<const Rgb>(va::kFullerLeafColours), std::span<const Rgb>(va::kFullerCloudColours)})
    colours.insert(colours.end(), some.begin(), some.end());
  const testkit::ThemeBuilder& theme = view_assembly::test::shown_theme_data().level;
  for (const Rgb& colour : va::theme_image_colours(theme, "soil.img", 2)) colours.push_back(colour);
  for (const Rgb& colour : va::theme_image_colours(theme, "grass.img", 1)) colours.push_back(colour);
  return colours;
}

// Whether something is drawn within four pixels of a world position (a sprite's frame lies around
// its position): a colour that is none of the scene's or the landscape's.
bool drawn_near(const std::vector<std::uint8_t>& pixels, std::int32_t x, std::int32_t y) {
  static const std::vector<Rgb> scene = scene_colours();
  const std::array<std::int32_t, 2> centre = pelmora_pictures::centred_screen_point(x, y);
  for (std::int32_t dy = -4; dy <= 4; ++dy) {
    for (std::int32_t dx = -4; dx <= 4; ++dx) {
      const auto colour = colour_at(pixels, kMatchWidth, kMatchHeight, centre[0] + dx, centre[1] + dy);
      if (colour && std::none_of(scene.begin(), scene.end(),
                                 [&](const Rgb& s) { return pelmora_pictures::colours_near(*colour, s); }))
        return true;
    }
  }
  return false;
}

TEST_F(MatchFrameImageTest, TheTumbetWalking) {
  const std::vector<std::uint8_t> pixels = play_until(Moment::kWalk);
  ASSERT_FALSE(pixels.empty());
  check_picture("match_walk.png", kMatchWidth, kMatchHeight, pixels);
  // Every tumbet is drawn where it stands.
  std::size_t tumbets = 0;
  for (std::uint32_t slot = 0; slot < sim::kActorSlots; ++slot) {
    if (!engine().actors[slot].occupied()) continue;
    ++tumbets;
    const sim::MovementRecord& m = engine().actors[slot].movement;
    EXPECT_TRUE(drawn_near(pixels, m.x, m.y)) << "slot " << slot;
  }
  EXPECT_EQ(tumbets, 6u);
}

// The crosshair of the aiming tumbet lies 94 pixels from it in the direction of its aim: half the
// aim word as an angle from straight down, mirrored for a tumbet facing left.
TEST_F(MatchFrameImageTest, TheTumbetAimingItsGrenade) {
  const std::vector<std::uint8_t> pixels = play_until(Moment::kAim);
  ASSERT_FALSE(pixels.empty());
  check_picture("match_aim.png", kMatchWidth, kMatchHeight, pixels);
  const sim::TurnRecord& turn = engine().turn;
  ASSERT_GE(turn.owner_team, 1);
  ASSERT_GE(turn.owner_member, 1);
  const std::size_t slot = (turn.owner_team - 1u) * sim::kTeamMembers + (turn.owner_member - 1u);
  const sim::MovementRecord& m = engine().actors[slot].movement;
  ASSERT_EQ(m.mode, sim::MovementMode::kAiming);
  const std::int32_t aim = engine().inventory.actor_controls[slot].shooting.aim;
  // The script aimed up from level, so the aim points above the horizon.
  ASSERT_GT(aim, 32768);
  EXPECT_EQ(engine().actor_inventory.aim[slot], (engine::ActorAimRecord{1, aim}));
  const double turned = std::numbers::pi * (m.facing < 0 ? 0x20000 - aim : aim) / 65536.0;
  const auto reach = [&](double distance) {
    return std::array<std::int32_t, 2>{
        m.x + static_cast<std::int32_t>(distance * std::sin(turned) * kWorldPixel),
        m.y + static_cast<std::int32_t>(distance * std::cos(turned) * kWorldPixel)};
  };
  const std::array<std::int32_t, 2> crosshair = reach(94.0);
  EXPECT_TRUE(drawn_near(pixels, crosshair[0], crosshair[1]));
  // Nothing is drawn where the aim would point mirrored, beyond the tumbet's own frame.
  const std::array<std::int32_t, 2> mirrored = {2 * m.x - crosshair[0], crosshair[1]};
  EXPECT_FALSE(drawn_near(pixels, mirrored[0], mirrored[1]));
}

TEST_F(MatchFrameImageTest, TheGrenadeInFlight) {
  const std::vector<std::uint8_t> pixels = play_until(Moment::kFlight);
  ASSERT_FALSE(pixels.empty());
  check_picture("match_grenade.png", kMatchWidth, kMatchHeight, pixels);
  // The Grenade is drawn where it flies, above the ground.
  const auto flying = std::find_if(engine().projectile.begin(), engine().projectile.end(),
                                   [](const engine::ProjectileRecord& r) { return !r.vacant(); });
  ASSERT_NE(flying, engine().projectile.end());
  EXPECT_TRUE(drawn_near(pixels, flying->body.x, flying->body.y));
  const presentation::RetainedTerrainImage& terrain = match_->view().terrain_image;
  const std::size_t at = static_cast<std::size_t>(flying->body.y / kWorldPixel) * terrain.width +
                         static_cast<std::size_t>(flying->body.x / kWorldPixel);
  EXPECT_EQ(terrain.rgba.at(at * 4 + 3), 0) << "the Grenade is inside the ground";
}

// The explosion leaves its debris and fire sparks in the world walk without a registry rank; the
// match view leaves them out and still draws the world.
TEST_F(MatchFrameImageTest, TheExplosion) {
  const std::vector<std::uint8_t> pixels = play_until(Moment::kExplosion);
  ASSERT_FALSE(pixels.empty());
  check_picture("match_explosion.png", kMatchWidth, kMatchHeight, pixels);
  // The blast rebuilt the engine's terrain after the terrain texture was made; the view draws the
  // terrain as the engine's indexed plane holds it now: its match image is the plane through its
  // palette, and the texture's image has the plane's indices, pixel for pixel.
  EXPECT_GT(engine().terrain_revision, 0u);
  const presentation::NormalTerrainInputs terrain =
      view_assembly::terrain_colour_inputs(engine(), match_->prepared().resources());
  ASSERT_TRUE(terrain.plane.has_value());
  const presentation::MatchPresentation& view = match_->view();
  ASSERT_TRUE(view.terrain_texture.has_value());
  ASSERT_NE(view.textures.shaded_terrain_palette, nullptr);
  const ui::IndexPlane& drawn = *view.textures.shaded_terrain_palette->plane;
  ASSERT_EQ(drawn.width * drawn.height, terrain.plane->indices.size());
  std::size_t unlike_image = 0;
  std::size_t unlike_texture = 0;
  for (std::size_t p = 0; p < terrain.plane->indices.size(); ++p) {
    const std::uint8_t index = terrain.plane->indices[p];
    const bool opaque = view.terrain_image.rgba.at(4 * p + 3) != 0;
    bool same = opaque == (index != 0);
    for (std::size_t c = 0; c < 3 && same && index != 0; ++c)
      same = view.terrain_image.rgba[4 * p + c] == terrain.terrain_palette[3u * index + c];
    unlike_image += same ? 0 : 1;
    unlike_texture += drawn.index_at(p) == index ? 0 : 1;
  }
  EXPECT_EQ(unlike_image, 0u);
  EXPECT_EQ(unlike_texture, 0u);
}

}  // namespace
}  // namespace zk::pelmora_match_frame_image_test
