// The match view's drawing side through the runtime of a running match (a rope fired and hooked,
// snaps, the team drawing and the latency notice), and the team drawing update on its own facts.
#include "zk/match_view/match_view_presentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "view_match.h"
#include "zk/presentation/team_draw_state.h"
#include "zk/presentation/team_markers.h"
#include "zk/presentation/view_plane.h"

namespace zk::match_view {
namespace {

using ninja_rope::SubjectKind;
using testing::ViewMatch;

[[nodiscard]] const ninja_rope::RopeDrawingEntry* mv_entry(const ViewMatch& m, std::uint64_t slot) {
  const auto& cache = m.drawing->rope_state().cache;
  const auto it =
      std::ranges::find(cache, static_cast<std::uint8_t>(slot), &ninja_rope::RopeDrawingEntry::slot);
  return it == cache.end() ? nullptr : &*it;
}

TEST(MatchViewPresentation, TheAssembledViewStartsEveryTumbetWhereItStands) {
  ViewMatch m;
  const auto& subjects = m.drawing->rope_state().subjects;
  ASSERT_EQ(subjects.size(), 4u);
  for (const ninja_rope::PresentationSubject& s : subjects) {
    EXPECT_EQ(s.key.kind, SubjectKind::Tumbet);
    EXPECT_EQ(s.start, s.position);
  }
  EXPECT_TRUE(m.drawing->rope_state().cache.empty());
  ASSERT_EQ(m.view.motion.interpolated_positions.size(), 4u);
  EXPECT_EQ(m.view.motion.interpolated_positions[0].key,
            presentation::MotionKey::actor(subjects[0].key.slot));
}

TEST(MatchViewPresentation, AHookedRopeGetsItsDrawingAndPointListsThroughTheRuntime) {
  ViewMatch m;
  ASSERT_NO_FATAL_FAILURE(m.start_turn());
  ASSERT_NO_FATAL_FAILURE(m.hang_on_rope());
  EXPECT_TRUE(m.saw_flying_rope);
  ASSERT_NO_FATAL_FAILURE(m.step());

  const ninja_rope::RopeDrawingEntry* entry = mv_entry(m, m.slot);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->hanging);
  ASSERT_FALSE(entry->point_lists.empty());
  // The rope line is the last list: from the anchor along the segments to the tumbet.
  const ninja_rope::RopePoints& line = entry->point_lists.back();
  const sim::MatchActorSlot& actor = m.engine().actors[m.slot];
  const std::uint32_t segments =
      sim::rope_slot_word(actor, static_cast<std::uint32_t>(sim::RopeField::kCount));
  ASSERT_EQ(line.size(), segments + 1u);
  EXPECT_EQ(line.front(),
            (sim::FixedPair{static_cast<std::int32_t>(sim::rope_slot_word(
                                actor, static_cast<std::uint32_t>(sim::RopeField::kAnchorX))),
                            static_cast<std::int32_t>(sim::rope_slot_word(
                                actor, static_cast<std::uint32_t>(sim::RopeField::kAnchorY)))}));
  // Only the hanging tumbet has a drawing.
  EXPECT_EQ(m.drawing->rope_state().cache.size(), 1u);

  // The world paint's point-list table carries the drawing under the tumbet's slot.
  const auto& table = m.view.motion.point_list_table;
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].key, m.slot);
  EXPECT_EQ(table[0].current, entry->point_lists);
  ASSERT_EQ(table[0].previous.size(), table[0].current.size());
  for (std::size_t i = 0; i < table[0].current.size(); ++i) {
    EXPECT_EQ(table[0].previous[i].size(), table[0].current[i].size());
  }
}

TEST(MatchViewPresentation, ASnapStartsEverySubjectWhereItIs) {
  ViewMatch m;
  ASSERT_NO_FATAL_FAILURE(m.start_turn());
  ASSERT_NO_FATAL_FAILURE(m.hang_on_rope());
  // The swinging tumbet moves from tick to tick; find a step after which it has.
  bool moved = false;
  for (int t = 0; t < 30 && !moved; ++t) {
    ASSERT_NO_FATAL_FAILURE(m.step());
    moved =
        std::ranges::any_of(m.drawing->rope_state().subjects,
                            [](const ninja_rope::PresentationSubject& s) { return s.start != s.position; });
  }
  ASSERT_TRUE(moved);

  m.runtime->set_input_active(false);
  for (const ninja_rope::PresentationSubject& s : m.drawing->rope_state().subjects)
    EXPECT_EQ(s.start, s.position);
  for (const presentation::MotionRecord& r : m.view.motion.interpolated_positions) {
    EXPECT_EQ(r.previous, r.current);
  }
  EXPECT_TRUE(m.view.motion.motion_settled);
  EXPECT_EQ(m.view.motion.tick_fraction, 1.0);
}

TEST(MatchViewPresentation, EveryStepMovesTheTeamDrawingOn) {
  ViewMatch m;
  ASSERT_NO_FATAL_FAILURE(m.start_turn());
  const std::int32_t phase = m.view.team_draw.homing_marker_phase[0];
  presentation::set_team_highlight(m.view.team_draw, presentation::targeting_engine_facts(m.engine(), {}),
                                   true);
  const std::size_t team = m.slot / 8;
  ASSERT_EQ(m.view.team_draw.target_highlight[team], presentation::kFullTeamHighlight);
  ASSERT_NO_FATAL_FAILURE(m.run(2));
  EXPECT_EQ(m.view.team_draw.homing_marker_phase[0], phase + 2 * kHomingMarkerPhaseStep);
  EXPECT_EQ(m.view.team_draw.shown_highlight[team], 2 * kHighlightStep);

  // With a weapon selected the active tumbet is tracked.
  ASSERT_NO_FATAL_FAILURE(m.route(runtime::GameplayKind::kSelectWeapon, 1));
  ASSERT_NO_FATAL_FAILURE(m.step());
  EXPECT_TRUE(m.view.team_draw.tracked);
  EXPECT_EQ(m.view.team_draw.tracked_weapon, 1);
  EXPECT_EQ(m.view.team_draw.marker_phase_target, presentation::kHoverMarkerPhase);
}

TEST(MatchViewPresentation, TheFirstInputOfAStepReachesTheLatencyNotice) {
  ViewMatch m;
  ASSERT_NO_FATAL_FAILURE(m.start_turn());
  m.clock.advance(runtime::Duration::from_millis(100));
  ASSERT_NO_FATAL_FAILURE(m.route(runtime::GameplayKind::kAimUp));
  m.clock.advance(runtime::Duration::from_millis(4));
  ASSERT_NO_FATAL_FAILURE(m.step());
  ASSERT_TRUE(m.drawing->latency().input.has_value());
  const runtime::Duration input = *m.drawing->latency().input;
  EXPECT_EQ(runtime::subtract(m.drawing->latency().work, input), runtime::Duration::from_millis(4));

  m.drawing->present_frame_latency(
      runtime::saturating_add(m.drawing->latency().work, runtime::Duration::from_millis(7)));
  ASSERT_TRUE(m.view.presentation_diagnostics.has_value());
  EXPECT_EQ(m.view.presentation_diagnostics->input_to_work,
            (presentation::PresentationDuration{0, 4'000'000}));
  EXPECT_EQ(m.view.presentation_diagnostics->work_to_frame,
            (presentation::PresentationDuration{0, 7'000'000}));
  EXPECT_FALSE(m.drawing->latency().input.has_value());

  // A frame without a new input keeps the notice; a frame before its step's work clears it.
  m.drawing->present_frame_latency(runtime::Duration{});
  EXPECT_TRUE(m.view.presentation_diagnostics.has_value());
  m.drawing->note_first_input(runtime::Duration{5, 0}, runtime::Duration{6, 0});
  m.drawing->present_frame_latency(runtime::Duration{5, 0});
  EXPECT_FALSE(m.view.presentation_diagnostics.has_value());
}

// The team drawing update on hand-made facts: team 2's member 1 (slot 8) has the turn.
struct TeamDrawFacts {
  TeamDrawFacts() {
    facts.turn_active = true;
    facts.team = 2;
    facts.member = 1;
    facts.weapons = {{2, presentation::kNoStrikeBlock, 0}, {1, presentation::kNoStrikeBlock, 0}, {21, 0, 0}};
    select(0);
  }
  void select(std::uint64_t weapon) {
    facts.slots[8].occupied = true;
    facts.slots[8].weapon_selected = true;
    facts.slots[8].weapon_index = weapon;
  }
  void aim_at(std::int32_t x, std::int32_t y) {
    facts.slots[8].target_flags = 1;
    facts.slots[8].target = {x, y};
  }
  presentation::TargetingEngineFacts facts;
  presentation::TeamDrawState state;
  HomingWatch watch;
};

TEST(UpdateTeamDraw, AHomingTargetChosenDuringTheTurnPlacesItsTeamsMarker) {
  TeamDrawFacts f;
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_FALSE((*f.state.homing_markers)[1].shown);

  f.aim_at(300 << 16, 200 << 16);
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_EQ((*f.state.homing_markers)[1], (presentation::HomingMarker{true, {300 << 16, 200 << 16}}));

  // A target chosen for a weapon that does not home moves nothing.
  f.select(1);
  f.aim_at(10 << 16, 20 << 16);
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_EQ((*f.state.homing_markers)[1].point, (sim::FixedPair{300 << 16, 200 << 16}));

  // The turn passing to another tumbet clears every marker, and its old target is no new choice.
  f.select(0);
  f.facts.member = 2;
  f.facts.slots[9] = f.facts.slots[8];
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_FALSE((*f.state.homing_markers)[1].shown);
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_FALSE((*f.state.homing_markers)[1].shown);
}

TEST(UpdateTeamDraw, PhasesAndHighlightsMoveByTheirSteps) {
  TeamDrawFacts f;
  f.select(2);  // the Air Strike, whose marker phase target follows the strike direction
  f.facts.slots[8].strike_direction = -1;
  f.state.homing_marker_phase[3] = 0x7FFFFFFF;
  f.state.target_highlight[0] = presentation::kFullTeamHighlight;
  f.state.shown_highlight[1] = presentation::kFullTeamHighlight;
  f.state.target_highlight[2] = 0x1333;
  update_team_draw(f.state, f.facts, f.watch);
  // The strike's reset value is its target, -0x2000.
  EXPECT_EQ(f.state.marker_phase_target, -0x2000);
  EXPECT_EQ(f.state.marker_phase, -0x2000);
  EXPECT_EQ(f.state.homing_marker_phase[0], kHomingMarkerPhaseStep);
  EXPECT_EQ(f.state.homing_marker_phase[3], static_cast<std::int32_t>(0x80000CCBu));
  EXPECT_EQ(f.state.shown_highlight[0], kHighlightStep);
  EXPECT_EQ(f.state.shown_highlight[1], presentation::kFullTeamHighlight - kHighlightStep);
  EXPECT_EQ(f.state.shown_highlight[2], 0x1333);  // within a step: it lands on the target

  // Teleport next: the marker phase restarts at 0 and moves a fifth of the way to 0xA000.
  f.facts.weapons[2].id = presentation::kTeleportWeapon;
  f.facts.weapons[2].strike_first_word = presentation::kNoStrikeBlock;
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_EQ(f.state.marker_phase, (0xA000 * 0x3333) >> 16);

  // A fifth of a negative gap rounds down.
  f.state.marker_phase_target = 0;
  f.state.marker_phase = 7;
  f.facts.turn_active = false;
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_EQ(f.state.marker_phase, 0);  // tracking ended: the phase goes back to 0 first
  f.state.marker_phase = 10;
  update_team_draw(f.state, f.facts, f.watch);
  EXPECT_EQ(f.state.marker_phase, 10 + ((-10 * 0x3333) >> 16));
}

}  // namespace
}  // namespace zk::match_view
