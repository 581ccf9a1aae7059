// The base visit of the presentation: dims, music, emission, camera projection, the outer fade and
// the visit credits, and the runtime command's weights and matching rules.
#include "zk/runtime/presentation_state.h"

#include <gtest/gtest.h>

#include "zk/runtime/runtime_command.h"

namespace zk::runtime {
namespace {

// Holds everything a visit reads or changes, so successive runs carry on from each other's dims,
// fades and credits, and a test can alter one field between runs to isolate its effect.
struct Visit {
  PresentationState presentation{};
  PresentationInputs inputs{};
  PacingState pacing{};

  // The two zeros raise no emission flag, so a plain run needs no emission profile. A failed
  // assertion returns from this helper only, not from the calling test, so loops around it need
  // their own bound.
  void run(int times = 1, bool live = true) {
    for (int i = 0; i < times; ++i) {
      const auto visited = update_presentation_state(presentation, inputs, live, 0, 0, pacing, nullptr);
      ASSERT_TRUE(visited.has_value()) << visited.error().message();
    }
  }
};

TEST(PresentationVisit, ThePauseDimFallsInTwentyVisits) {
  Visit v;
  v.presentation.pause_dim = 65536;
  int visits = 0;
  // The bound of 100 ends the loop if the dim stalls above zero. For equal steps, 3276 would leave
  // 16 after twenty visits, while 3277 gets there with the last step cut short at 0.
  while (v.presentation.pause_dim != 0 && visits < 100) {
    v.run();
    ++visits;
  }
  EXPECT_EQ(visits, 20);
  // With the scene ready it jumps up at once.
  v.presentation.scene_ready = 1;
  v.run();
  EXPECT_EQ(v.presentation.pause_dim, 65536);
  // A visit that is not live keeps it.
  v.presentation.scene_ready = 0;
  v.run(1, false);
  EXPECT_EQ(v.presentation.pause_dim, 65536);
}

TEST(PresentationVisit, TheMusicFadeReachesTheDuckTargetInFortySixVisits) {
  Visit v;
  v.presentation.scene_ready = 1;
  int visits = 0;
  // The loop ends on exact equality, so the fade has to land on the target and not step across it.
  // Equal steps of 655, for example, give 29475 after 45 visits, and the 46th may add only the
  // remaining 16.
  while (v.presentation.music_fade != 29491 && visits < 200) {
    v.run();
    ++visits;
    ASSERT_LE(v.presentation.music_fade, 29491);
  }
  EXPECT_EQ(visits, 46);
  // Ten more visits show that the fade rests at the target once it has arrived.
  v.run(10);
  EXPECT_EQ(v.presentation.music_fade, 29491);
  EXPECT_EQ(v.presentation.music_duck_target, 29491);
}

TEST(PresentationVisit, TheConfigurationDimMovesByATenthAtLeast) {
  Visit v;
  v.inputs.dim_while_not_ready = true;
  v.run();
  // A tenth of 65536 is 6553.6, truncated to 6553.
  EXPECT_EQ(v.presentation.configuration_dim, 6553);
  // Only 536 is left to full here, less than a tenth. An unclamped step would give 71553, so the
  // result must be cut to 65536.
  v.presentation.configuration_dim = 65000;
  v.run();
  EXPECT_EQ(v.presentation.configuration_dim, 65536);
}

TEST(PresentationVisit, RandomStateZeroEmitsVariantFourAtMinusTwoHundredFiftySix) {
  const EmissionRecord emission = scene_emission(0, 5 << 16);
  EXPECT_EQ(emission.variant, 4);
  EXPECT_EQ(emission.x, -256 * 65536);
  EXPECT_EQ(emission.y, 5 << 16);
  // Two steps from state 0 give this value, and the live visit below must leave scene_random at
  // the same one. An emission therefore advances the random state exactly twice, and an added or
  // dropped draw would shift all later ones.
  EXPECT_EQ(scene_step(scene_step(0)), 1196435762u);
  Visit v;
  v.inputs.emission_profile = true;
  v.run();
  EXPECT_TRUE(v.presentation.emission.emitted);
  EXPECT_EQ(v.presentation.emission.variant, 4);
  EXPECT_EQ(v.presentation.scene_random, 1196435762u);
}

TEST(PresentationVisit, AnEmissionFlagWithoutAProfileFailsAndChangesNothing) {
  Visit v;
  // Both starting values are ones that a successful live visit would lower, the dim towards 0 and
  // the credits to 2. Equality after the failure thus shows that the emission flag is checked
  // before anything is written.
  v.presentation.pause_dim = 65536;
  v.pacing.visit_credits = 3;
  const PresentationState before = v.presentation;
  const auto failed = update_presentation_state(v.presentation, v.inputs, true, 1, 0, v.pacing, nullptr);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), kNoEmissionProfile);
  EXPECT_EQ(v.presentation, before);
  EXPECT_EQ(v.pacing.visit_credits, 3u);
}

TEST(PresentationVisit, LiveVisitsConsumeCreditsAndAdvanceTheOuterCounter) {
  Visit v;
  v.pacing.visit_credits = 2;
  // Three visits meet two credits: the third finds none, succeeds all the same, and leaves the
  // counter at 2.
  v.run(3);
  EXPECT_EQ(v.pacing.visit_credits, 0u);
  EXPECT_EQ(v.presentation.outer.counter, 2u);
  // The hold counter suspends the consumption.
  v.pacing.visit_credits = 1;
  // The held visit uses up the hold instead of the credit, so the credit is still there for the
  // next visit.
  v.presentation.hold_counter = 1;
  v.run();
  EXPECT_EQ(v.pacing.visit_credits, 1u);
  EXPECT_EQ(v.presentation.hold_counter, 0u);
  // A profile note stops the outer fade; the credit is still consumed.
  v.pacing.profile_note = kNetworkProfileNote;
  v.run();
  EXPECT_EQ(v.pacing.visit_credits, 0u);
  // Still 2 after both the held visit and the one with the profile note, so neither of them
  // advanced the counter.
  EXPECT_EQ(v.presentation.outer.counter, 2u);
}

TEST(PresentationVisit, TheOuterFadeRisesHoldsAndFalls) {
  Visit v;
  v.presentation.outer.state = OuterFadeState::kRising;
  // The two fades take 68 visits, so 100 credits keep either from running short of credit midway.
  v.pacing.visit_credits = 100;
  v.run(34);
  EXPECT_EQ(v.presentation.outer.state, OuterFadeState::kHeld);
  EXPECT_EQ(v.presentation.outer.level, 65536);
  v.presentation.outer.state = OuterFadeState::kFalling;
  v.run(34);
  EXPECT_EQ(v.presentation.outer.state, OuterFadeState::kIdle);
  // Of the 68 credited visits just one moved the counter. While the fade is rising, held or
  // falling, a consumed credit does not advance it as it does in the previous test.
  EXPECT_EQ(v.presentation.outer.counter, 1u);
}

TEST(PresentationVisit, TheCameraMovesAFifthOfTheWayAndSnapsWhenClose) {
  Visit v;
  v.inputs.candidates[0] = FocusBox{100 << 16, 50 << 16, 100 << 16, 50 << 16};
  v.run();
  // 0.2 is 13107 / 65536.
  EXPECT_EQ(v.presentation.camera.x, 100 * 13107);
  EXPECT_EQ(v.presentation.camera.y, 50 * 13107);
  // Truncated fifths alone would never arrive: with 5 raw units left, 5 * 13107 / 65536 truncates
  // to 0 and the camera would stall short. The exact equality below depends on the final snap.
  v.run(80);
  EXPECT_EQ(v.presentation.camera.x, 100 << 16);
  EXPECT_EQ(v.presentation.camera.y, 50 << 16);
  EXPECT_FALSE(v.presentation.camera_notice.has_value());
  // Outside the ordinary profile the camera identity notice is kept; it never fails the visit.
  v.inputs.profile = ControllerProfile::kNetworkController;
  v.run();
  EXPECT_EQ(v.presentation.camera_notice, kCameraIdentityUnbound);
}

TEST(CameraPlane, ProjectsInFrontOfThePlaneOnly) {
  // Positions are 16.16 fixed point. The point at 14 lies 4 to the right of the camera at 10, and
  // at scale 1 (65536) it stays 4 on the plane.
  CameraRecord camera{10 << 16, 0, 0, 2 << 16};
  const auto projected = project_to_camera_plane(camera, 0, 14 << 16, 0);
  ASSERT_TRUE(projected.has_value());
  EXPECT_EQ(projected->scale, 65536);
  EXPECT_EQ(projected->x, 4 << 16);
  EXPECT_EQ(projected->depth_factor, 65536);
  // Only the plane distance changes, and that alone turns the same target plane 0 from projectable
  // into an error.
  camera.plane_distance = 2 << 16;
  EXPECT_EQ(project_to_camera_plane(camera, 0, 0, 0).error().message(), kTargetPlaneIneligible);
  EXPECT_EQ(fixed_division_error(false), "fixed division denominator is zero");
  EXPECT_EQ(fixed_division_error(true), "fixed division quotient exceeds a signed word");
  EXPECT_EQ(fixed_divide(1, 0).error().message(), kFixedDivisionByZero);
  // The quotient is 16.16 too, so the numerator is scaled up by 65536 first: 2^30 becomes 2^46,
  // far beyond a signed 32-bit word.
  EXPECT_EQ(fixed_divide(1 << 30, 1).error().message(), kFixedQuotientOverflow);
}

TEST(CameraPlane, TheCameraStaysInsideTheWorldBounds) {
  const CameraRecord camera{-(50 << 16), 0, 0, 65536};
  const auto fitted = fit_camera_to_bounds(camera, 0, 0);
  ASSERT_TRUE(fitted.has_value());
  EXPECT_EQ(fitted->x, 0);
  // The last argument draws the right limit inwards: 3000 is cut to 1920 - 64 = 1856 and not to
  // 1920 itself. The left case above passes 0, so its limit is the plain edge.
  const auto right = fit_camera_to_bounds(CameraRecord{3000 << 16, 0, 0, 65536}, 0, 64 << 16);
  ASSERT_TRUE(right.has_value());
  EXPECT_EQ(right->x, (1920 - 64) << 16);
}

// An action weighs the same in either form: skipping the turn costs 2 as a gameplay action and as
// a press of the skip control. Shortcut keys differ by code, and a base visit costs nothing.
TEST(RuntimeCommandWeights, FollowTheControlsTheyBecome) {
  struct Case {
    RuntimeCommand command;
    std::uint32_t weight;
  };
  const std::vector<Case> cases{
      {RuntimeCommand::gameplay(GameplayKind::kAimUp), 1},
      {RuntimeCommand::gameplay(GameplayKind::kSkipTurn), 2},
      {RuntimeCommand::gameplay(GameplayKind::kSurrender), 2},
      {RuntimeCommand::control(ControlSubKind::kPress, kSkipControlCode), 2},
      {RuntimeCommand::control(ControlSubKind::kShortcutKey, kToolShortcutCode), 2},
      {RuntimeCommand::control(ControlSubKind::kShortcutKey, 17), 1},
      {RuntimeCommand::release_all(), 1},
      {RuntimeCommand::base_visit(1, 2), 0},
  };
  // The kind is printed as a number to help identify the failing row, as the loop has no index to
  // report.
  for (const Case& c : cases) EXPECT_EQ(command_weight(c.command), c.weight) << int{c.command.kind};
}

TEST(RuntimeCommandMatching, ComparesTheFieldsOfEachClass) {
  EXPECT_TRUE(command_matches(RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, 5),
                              RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, 5)));
  EXPECT_FALSE(command_matches(RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, 5),
                               RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, 6)));
  // The byte counts only for kinds that use it: 5 and 6 select different weapons above, while
  // aiming up with 1 or 2 is the same command.
  EXPECT_TRUE(command_matches(RuntimeCommand::gameplay(GameplayKind::kAimUp, 1),
                              RuntimeCommand::gameplay(GameplayKind::kAimUp, 2)));
  // The strike direction is told apart by its third argument, so opposite signs must not match.
  EXPECT_FALSE(command_matches(RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, 1),
                               RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, -1)));
  // Releasing everything concerns no single control, so the code 9 does not prevent a match,
  // unlike the codes of two presses below.
  EXPECT_TRUE(command_matches(RuntimeCommand::release_all(),
                              RuntimeCommand::control(ControlSubKind::kReleaseAll, 9)));
  EXPECT_FALSE(command_matches(RuntimeCommand::control(ControlSubKind::kPress, 1),
                               RuntimeCommand::control(ControlSubKind::kPress, 2)));
  EXPECT_FALSE(
      command_matches(RuntimeCommand::control(ControlSubKind::kPress, 1), RuntimeCommand::base_visit(0, 0)));
}

TEST(RuntimeCommandPruning, ReleaseEveryControlKeepsSelectionsAndChoices) {
  std::vector<AcceptedCommand> pending;
  // Kept and dropped commands alternate, so the checks below also prove that the survivors keep
  // their order. Shortcut 16 stays while its neighbour 17 goes, which means pruning has to look at
  // the code and not just the sub-kind.
  for (const RuntimeCommand& c : {RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, 5),
                                  RuntimeCommand::gameplay(GameplayKind::kAimUp),
                                  RuntimeCommand::control(ControlSubKind::kShortcutKey, 16),
                                  RuntimeCommand::control(ControlSubKind::kShortcutKey, 17),
                                  RuntimeCommand::control(ControlSubKind::kPress, 0),
                                  RuntimeCommand::gameplay(GameplayKind::kBounce, 1)}) {
    pending.push_back(AcceptedCommand{{}, c});
  }
  prune_pending_for_release(pending);
  // Stops the test on a wrong size, since the indexing below would otherwise read past the end.
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_TRUE(pending[0].command.is_gameplay(GameplayKind::kSelectWeapon));
  EXPECT_TRUE(pending[1].command.is_control(ControlSubKind::kShortcutKey, 16));
  EXPECT_TRUE(pending[2].command.is_gameplay(GameplayKind::kBounce));
}

TEST(RuntimeCommandControl, ReleasesAndThePauseAreNotGameplayControlled) {
  EXPECT_TRUE(gameplay_controlled(RuntimeCommand::gameplay(GameplayKind::kStartCharge)));
  EXPECT_TRUE(gameplay_controlled(RuntimeCommand::gameplay(GameplayKind::kSelectNextTumbet)));
  EXPECT_FALSE(gameplay_controlled(RuntimeCommand::gameplay(GameplayKind::kPause)));
  EXPECT_FALSE(gameplay_controlled(RuntimeCommand::gameplay(GameplayKind::kCheatWord)));
  // The pause is exempt in both its forms, the gameplay action above and this control press.
  EXPECT_FALSE(gameplay_controlled(RuntimeCommand::control(ControlSubKind::kPress, kPauseControlCode)));
  EXPECT_FALSE(gameplay_controlled(RuntimeCommand::control(ControlSubKind::kRelease, 0)));
  // Codes 20 and 21 pin the upper end of the shortcuts that count as gameplay controlled.
  EXPECT_TRUE(gameplay_controlled(RuntimeCommand::control(ControlSubKind::kShortcutKey, 20)));
  EXPECT_FALSE(gameplay_controlled(RuntimeCommand::control(ControlSubKind::kShortcutKey, 21)));
  // For the pointer aim the code decides as well: 0 is exempt and 255 is not.
  EXPECT_FALSE(gameplay_controlled(RuntimeCommand::control(ControlSubKind::kPointerAim, 0)));
  EXPECT_TRUE(gameplay_controlled(RuntimeCommand::control(ControlSubKind::kPointerAim, 255)));
}

}  // namespace
}  // namespace zk::runtime
