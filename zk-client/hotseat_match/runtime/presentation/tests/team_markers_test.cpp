// The team markers: the weapon tracking and its phase targets, the marker packets of a team, the
// hover marker's sprite, the team highlight and the highlighted team's marker paint.
#include "zk/presentation/team_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <variant>

#include "targeting_test_support.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/effect_sprites.h"
#include "zk/presentation/match_frame.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::team_markers_test {
namespace {

using targeting_test::facts_with_weapon;
using targeting_test::kPixel;

// Drives one TeamDrawState through the marker functions with hand-made engine facts and compares
// the queued packets whole, so payload, key and order must match. Where a hover marker is expected
// in the queue, track_team_weapon runs first and the test sets the hover point afterwards, because
// a change of weapon clears it. The facts and queue_team_markers number teams from 1, while
// highlighted_team and the state's arrays count from 0, so team 2 sits at index 1. Highlighting is
// a second state beside the tracking: it hides the hover marker in the world and lets
// paint_team_marker draw one instead.
WorldPacket effect(std::uint32_t sprite, std::int32_t phase, sim::FixedPair at, std::int32_t key) {
  WorldPacket packet;
  packet.payload = EffectSpritePacket{sprite, phase, WorldPoint{at.x, at.y}};
  packet.key = key;
  return packet;
}

// The key is fixed because the girder at the target and the girder at the hover point are both
// expected under 0x40001, while the hover marker beside them uses 0x40000.
WorldPacket girder(std::uint32_t cell, sim::FixedPair at) {
  WorldPacket packet;
  packet.payload = GirderPreviewPacket{cell, WorldPoint{at.x, at.y}};
  packet.key = 0x40001;
  return packet;
}

// Only a change of what is tracked resets the phase, its target and the hover point; repeated
// calls with the same weapon must leave a running animation alone.
TEST(TeamMarkers, ChangingFromAnAirStrikeToTheTeleportRestartsTheHoverMarker) {
  TargetingEngineFacts facts = facts_with_weapon(3, 2, targeting_test::kAirStrikeIndex);
  // Slots lie in one row, eight to a team: team 3, member 2 gives (3 - 1) x 8 + (2 - 1) = 17.
  facts.slots[17].strike_direction = -1;
  TeamDrawState state;
  track_team_weapon(state, facts);
  EXPECT_TRUE(state.tracked);
  EXPECT_EQ(state.tracked_team, 3);
  EXPECT_EQ(state.tracked_member, 2);
  EXPECT_EQ(state.tracked_weapon, kAirStrikeWeapon);
  // For a strike the phase starts at its target, here -0x2000 for direction -1, so there is
  // nothing left to animate on the first call.
  EXPECT_EQ(state.marker_phase, -0x2000);
  EXPECT_EQ(state.marker_phase_target, -0x2000);

  // Between ticks the phase moves and the hover point is known; the same weapon keeps both.
  state.marker_phase = -0x1000;
  state.hover_present = true;
  track_team_weapon(state, facts);
  EXPECT_EQ(state.marker_phase, -0x1000);
  EXPECT_TRUE(state.hover_present);

  // Only the weapon index changes; team and member stay the same, so the reset below is due to the
  // weapon alone. The Teleport starts at 0 and has 0xA000 still to reach.
  facts.slots[17].weapon_index = targeting_test::kTeleportIndex;
  track_team_weapon(state, facts);
  EXPECT_EQ(state.marker_phase, 0);
  EXPECT_EQ(state.marker_phase_target, 0xA000);
  EXPECT_FALSE(state.hover_present);
  EXPECT_EQ(state.tracked_weapon, kTeleportWeapon);

  // A strike without a direction aims at 0x2000; the turn's end stops the tracking.
  facts.slots[17].weapon_index = targeting_test::kFixedStrikeIndex;
  facts.slots[17].strike_direction = 0;
  track_team_weapon(state, facts);
  EXPECT_EQ(state.marker_phase, 0x2000);
  facts.turn_active = false;
  track_team_weapon(state, facts);
  EXPECT_FALSE(state.tracked);
  EXPECT_EQ(state.marker_phase, 0);
  EXPECT_EQ(state.marker_phase_target, 0);
}

TEST(TeamMarkers, NoTeamOutsideOneToSixQueuesAnything) {
  const TargetingEngineFacts facts = facts_with_weapon(1, 1, targeting_test::kTeleportIndex);
  TeamDrawState state;
  // Filling every entry means that a team number wrongly turned into a valid index would queue a
  // packet and be noticed.
  state.homing_markers->fill(HomingMarker{true, {1, 2}});
  // 0 and 7 are the neighbours of the valid range; 255 stands for a number far beyond it.
  for (std::uint32_t team : {0u, 7u, 255u}) {
    WorldQueue queue;
    queue_team_markers(state, facts, team, queue);
    EXPECT_TRUE(queue.empty()) << team;
  }
}

TEST(TeamMarkers, HomingMarkerOfAnyTeamAndTheActiveTeamsPreviewAndHover) {
  // Team 2, member 1 is slot (2 - 1) x 8 + 0 = 8, which the next lines give a chosen target.
  TargetingEngineFacts facts = facts_with_weapon(2, 1, targeting_test::kDonkeyIndex);
  facts.slots[8].target_flags = 1;
  facts.slots[8].target = {300 * kPixel, 40 * kPixel};
  TeamDrawState state;
  track_team_weapon(state, facts);
  // Each team gets a different phase, so a packet shows whose entry was read: 40 belongs to team 4
  // and 20 to team 2.
  state.homing_marker_phase = {10, 20, 30, 40, 50, 60};
  state.hover_present = true;
  state.hover_point = {500 * kPixel, 100 * kPixel};
  state.marker_phase = 0x1234;
  (*state.homing_markers)[3] = HomingMarker{true, {7 * kPixel, 8 * kPixel}};

  WorldQueue other;
  queue_team_markers(state, facts, 4, other);
  // Team 4 does not hold the turn and still gets its homing marker, but no preview and no hover
  // marker. The sprite is 621 + 4 = 625.
  EXPECT_EQ(other, (WorldQueue{effect(625, 40, {7 * kPixel, 8 * kPixel}, 0x40001)}));

  WorldQueue active;
  queue_team_markers(state, facts, 2, active);
  // The target preview comes first and the hover marker second. The sprites are 621 + 2 = 623 and
  // 615 + 2 = 617, and the hover marker lies ten pixels right of and below the hover point, 500 +
  // 10 and 100 + 10.
  EXPECT_EQ(active, (WorldQueue{effect(623, 20, {300 * kPixel, 40 * kPixel}, 0x40001),
                                effect(617, 0x1234, {510 * kPixel, 110 * kPixel}, 0x40000)}));
  for (const WorldPacket& p : active) EXPECT_EQ(p.source.kind, WorldPacketSource::kNone);

  // A shown homing marker replaces the preview; a highlighted team hides its hover marker.
  (*state.homing_markers)[1] = HomingMarker{true, {1 * kPixel, 2 * kPixel}};
  // The index and its flag are set together, since a recorded team whose flag is 0 does not count
  // as highlighted. Index 1 is team 2.
  state.highlighted_team = 1;
  state.highlight_flags[1] = 1;
  WorldQueue highlighted;
  queue_team_markers(state, facts, 2, highlighted);
  EXPECT_EQ(highlighted, (WorldQueue{effect(623, 20, {1 * kPixel, 2 * kPixel}, 0x40001)}));
}

TEST(TeamMarkers, GirderPreviewsAtTheTargetAndTheHoverPoint) {
  TargetingEngineFacts facts = facts_with_weapon(1, 2, targeting_test::kGirderIndex);
  facts.slots[1].target_flags = 1;
  facts.slots[1].target = {300 * kPixel, 40 * kPixel};
  // The variant is expected unchanged as the cell of both girder packets.
  facts.slots[1].girder_variant = 13;
  TeamDrawState state;
  track_team_weapon(state, facts);
  state.hover_present = true;
  // The girder is drawn on the hover point itself; only the effect marker beside it is moved by
  // ten pixels.
  state.hover_point = {500 * kPixel, 100 * kPixel};
  WorldQueue queue;
  queue_team_markers(state, facts, 1, queue);
  EXPECT_EQ(queue,
            (WorldQueue{girder(13, {300 * kPixel, 40 * kPixel}), girder(13, {500 * kPixel, 100 * kPixel}),
                        effect(616, 0, {510 * kPixel, 110 * kPixel}, 0x40000)}));
}

TEST(TeamMarkers, HoverMarkerSpriteOnlyWhileNoTeamIsHighlighted) {
  TargetingEngineFacts facts = facts_with_weapon(2, 1, targeting_test::kTeleportIndex);
  TeamDrawState state;
  track_team_weapon(state, facts);
  // Tracking alone gives no sprite, because the weapon change has left the hover point absent.
  EXPECT_FALSE(team_marker_sprite(state).has_value());
  state.hover_present = true;
  state.marker_phase = 0x5000;
  EXPECT_EQ(team_marker_sprite(state), (MarkerSprite{617, 0x5000}));

  set_team_highlight(state, facts, true);
  EXPECT_FALSE(team_marker_sprite(state).has_value());
  WorldQueue queue;
  queue_team_markers(state, facts, 2, queue);
  // No target and no homing marker is set, so with the hover marker hidden nothing else remains to
  // queue.
  EXPECT_TRUE(queue.empty());
  set_team_highlight(state, facts, false);
  // The highlight leaves the hover point and the phase untouched, so the same sprite returns
  // without another tracking call.
  EXPECT_EQ(team_marker_sprite(state), (MarkerSprite{617, 0x5000}));
}

TEST(TeamMarkers, HighlightFollowsTheTurnAndStaysRecordedWhenOff) {
  TargetingEngineFacts facts = facts_with_weapon(3, 1, targeting_test::kPlainWeapon);
  TeamDrawState state;
  // Switching off before any team was recorded must not record one, even though a turn is active.
  set_team_highlight(state, facts, false);
  EXPECT_FALSE(state.highlighted_team.has_value());

  set_team_highlight(state, facts, true);
  EXPECT_EQ(state.highlighted_team, 2);
  EXPECT_EQ(state.target_highlight[2], 0x10000);
  // The turn passes on without the highlight being switched off first, so the next call has to
  // clear index 2 itself.
  facts.team = 5;
  set_team_highlight(state, facts, true);
  EXPECT_EQ(state.highlighted_team, 4);
  EXPECT_EQ(state.target_highlight, (std::array<std::int32_t, 6>{0, 0, 0, 0, 0x10000, 0}));
  EXPECT_EQ(state.highlight_flags, (std::array<std::uint8_t, 6>{0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(state.highlighted_team_number(), 5);

  set_team_highlight(state, facts, false);
  EXPECT_EQ(state.highlighted_team, 4);
  EXPECT_EQ(state.highlight_flags[4], 0);
  EXPECT_EQ(state.target_highlight[4], 0);

  // On without a turn only switches the recorded team off.
  set_team_highlight(state, facts, true);
  // Without a turn there is no team to switch on, yet the call still clears the flag set just
  // before it; the recorded index stays 4.
  facts.turn_active = false;
  set_team_highlight(state, facts, true);
  EXPECT_EQ(state.highlighted_team, 4);
  EXPECT_EQ(state.highlight_flags[4], 0);
}

// A sprite whose four steps show one 6 x 4 frame with hotspot (1, 2).
AtlasSprite marker_sprite(std::uint32_t id) {
  AtlasSprite sprite;
  sprite.sprite_id = id;
  sprite.frame_count = 4;
  auto page = std::make_shared<SceneAtlas>();
  page->width = 16;
  page->height = 8;
  // Sixteen by eight pixels of four bytes each; the colours do not matter, as only the mesh
  // position is checked.
  page->rgba.assign(16u * 8u * 4u, 0);
  SceneAtlasPlacement at{1, 1, 6, 4, {}};
  at.geometry.width = 6;
  at.geometry.height = 4;
  at.geometry.hotspot_x = 1;
  at.geometry.hotspot_y = 2;
  for (std::size_t k = 0; k < 4; ++k) {
    page->frames.push_back(at);
    sprite.steps.push_back({true, k});
  }
  AtlasPage atlas_page;
  // The page is handed over after its frames are filled in, because the local pointer is empty
  // after the move.
  atlas_page.scene_atlas = std::move(page);
  sprite.pages.push_back(std::move(atlas_page));
  return sprite;
}

TEST(TeamMarkers, HighlightedTeamsMarkerIsPaintedBesideThePoint) {
  MatchSpriteAtlas atlas;
  // 617 is the marker sprite of team 2 only, which is what makes the case of team 3 come out
  // unpainted.
  atlas.sprites.push_back(marker_sprite(617));
  index_match_sprite_atlas(atlas);
  TeamDrawState state;
  const float nan = std::numeric_limits<float>::quiet_NaN();

  struct Case {
    const char* what;
    std::optional<std::uint8_t> team;
    std::uint8_t flag;
    ui::Vec2 point;
    bool painted;
  };
  // Each false case changes one condition of the first: the recorded index, the flag, the point or
  // the sprite. They are expected to return false, not an error.
  for (const Case& c :
       {Case{"team 2", 1, 1, {200, 100}, true}, Case{"none recorded", std::nullopt, 0, {200, 100}, false},
        Case{"switched off", 1, 0, {200, 100}, false}, Case{"not finite", 1, 1, {nan, 100}, false},
        Case{"team 3 has no sprite", 2, 1, {200, 100}, false}}) {
    state.highlighted_team = c.team;
    state.highlight_flags = {};
    if (c.team) state.highlight_flags[*c.team] = c.flag;
    // Three answers are nested here: whether the callback ran, whether painting failed, and
    // whether something was painted.
    std::optional<std::expected<bool, base::TextError>> result;
    ui_testkit::UiHarness harness([&](ui::Ui& ui) {
      result =
          paint_team_marker(state, ui::layer_painter(ui.context(), pointer_sprite_layer()), atlas, c.point);
    });
    const ui::FrameOutput& output = harness.frame();
    ASSERT_TRUE(result && result->has_value()) << c.what;
    EXPECT_EQ(**result, c.painted) << c.what;
    EXPECT_EQ(output.shapes.size(), c.painted ? 1u : 0u) << c.what;
    if (c.painted) {
      const ui::Mesh& mesh = *std::get<ui::MeshShape>(output.shapes[0].shape.value).mesh;
      // The hotspot (1, 2) of the frame lies on the point + (10, 10).
      EXPECT_EQ(mesh.vertices.at(0).pos, (ui::Vec2{209, 108}));
    }
  }
}

}  // namespace
}  // namespace zk::presentation::team_markers_test
