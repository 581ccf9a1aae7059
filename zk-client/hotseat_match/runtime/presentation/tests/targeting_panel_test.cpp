// The targeting panel driven by pointer clicks: the girder rows and their pending variant, the
// strike rows and their claim word, the nudges' clamp, the accepted world target, the immersive
// hint, the entries, and the one change per frame.
#include "zk/presentation/targeting_panel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "targeting_test_support.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::targeting_panel_test {
namespace {

using targeting_test::control_node;
using targeting_test::facts_with_weapon;
using targeting_test::kPixel;
using targeting_test::ResolverDouble;
using targeting_test::shows_label;

// Draws the targeting panel alone in a harness and works it with clicks and text, with no target
// choice step around it. Before each draw the output is cleared, and the panel's input is built
// again from the fixture's members, so a test changes a member and the next frame shows it. Clicks
// land in the state as pending requests or target changes, while the rows go on showing the engine
// facts. Controls are found among the nodes of the last frame, so a frame must run before the
// first click.
class TargetingPanel : public ::testing::Test {
 protected:
  TargetingEngineFacts facts = facts_with_weapon(1, 1, targeting_test::kGirderIndex);
  TargetingState state;
  ChosenTarget output;
  ResolverDouble resolver;
  bool girder = true;
  StrikeBlockWords strike{};
  bool available = true;
  std::uint8_t weapon_id = kGirderWeapon;

  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // Cleared before each draw, so a present output can only come
                                  // from an acceptance in this very frame.
                                  output = ChosenTarget{};
                                  const TargetingPanelInput input{.girder = girder,
                                                                  .engine = facts,
                                                                  .active_slot = 0,
                                                                  .state = state,
                                                                  .strike = strike,
                                                                  .available = available,
                                                                  .world_width = facts.world_width,
                                                                  .world_height = facts.world_height,
                                                                  .weapon_id = weapon_id,
                                                                  .output = output,
                                                                  .resolver = resolver};
                                  targeting_overlays(input, ui);
                                },
                                {1600.0F, 1200.0F}};

  // Switches the fixture from girder to strike. The direction is the engine's current one, -1 from
  // the right and 1 from the left, and decides which row is shown as selected.
  void use_strike(std::int32_t engine_direction) {
    girder = false;
    weapon_id = kAirStrikeWeapon;
    strike = StrikeBlockWords{0, 1};
    facts.slots[0].strike_direction = engine_direction;
  }

  // A row that is absent counts as not selected, so a false result alone does not prove that the
  // row was drawn.
  [[nodiscard]] bool selected(std::string_view row) const {
    const ui::AccessNode* node = control_node(harness, row);
    return node != nullptr && node->toggled == std::optional<bool>(true);
  }

  // Clicks the middle of the control and runs exactly one frame to handle it. True means that the
  // control was found and clicked, not that it reacted: a disabled row also returns true. Tests
  // must check the state for the effect.
  bool click(std::string_view name) {
    const ui::AccessNode* node = control_node(harness, name);
    if (node == nullptr || !node->bounds) return false;
    const auto& b = *node->bounds;
    harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
    static_cast<void>(harness.frame());
    return true;
  }
};

TEST_F(TargetingPanel, ClickOnTheSelectedSmallGirderRowStillRecordsTheVariant) {
  // Variants 0 to 8 are the small girder and 9 to 17 the large one, with nine orientations each.
  // Variant 3 is therefore small, and its row is 3 + 1 = 4.
  facts.slots[0].girder_variant = 3;
  harness.frame();
  EXPECT_TRUE(selected("Small girder"));
  EXPECT_TRUE(selected("Orientation 4"));
  ASSERT_TRUE(click("Small girder"));
  EXPECT_EQ(state.pending_girder_variant, 3);
  // The frame's claim is taken: nothing else changes in it.
  EXPECT_EQ(state.claim_frame, ui::frame_number(harness.context()));
}

TEST_F(TargetingPanel, VariantThirteenShowsTheLargeGirderAtOrientationFive) {
  // 13 = 9 + 4, the large girder at the fifth orientation.
  facts.slots[0].girder_variant = 13;
  harness.frame();
  EXPECT_TRUE(selected("Large girder"));
  EXPECT_FALSE(selected("Small girder"));
  EXPECT_TRUE(selected("Orientation 5"));
  for (int k = 1; k <= 9; ++k) EXPECT_NE(control_node(harness, "Orientation " + std::to_string(k)), nullptr);
  ASSERT_TRUE(click("Small girder"));
  // A change of size keeps the orientation: 13 - 9 = 4.
  EXPECT_EQ(state.pending_girder_variant, 4);
  // The next frame's rows show the engine's variant again, not the request.
  harness.frame();
  EXPECT_TRUE(selected("Large girder"));

  ASSERT_TRUE(click("Orientation 1"));
  // Worked out from the engine's variant 13, so the girder stays large: 9 + 0 = 9. Starting from
  // the pending small variant 4 would have given 0.
  EXPECT_EQ(state.pending_girder_variant, 9);
}

// Teleport needs neither set of rows. The strike words are still at their zero defaults, which
// keeps the strike rows away too.
TEST_F(TargetingPanel, WithoutTheGirderThereAreNoGirderRows) {
  girder = false;
  weapon_id = kTeleportWeapon;
  harness.frame();
  EXPECT_EQ(control_node(harness, "Small girder"), nullptr);
  EXPECT_FALSE(shows_label(harness, "Girder size"));
  EXPECT_EQ(control_node(harness, "Strike from left"), nullptr);
}

TEST_F(TargetingPanel, StrikeRowsRecordTheClickedSideOncePerFrame) {
  use_strike(-1);
  harness.frame();
  EXPECT_TRUE(shows_label(harness, "Strike direction: from right"));
  EXPECT_TRUE(selected("Strike from right"));
  // This row is already the selected one, and the click is recorded all the same.
  ASSERT_TRUE(click("Strike from right"));
  EXPECT_EQ(state.pending_strike_direction, -1);
  // The strike rows keep their own claim: the panel's claim is left alone.
  EXPECT_FALSE(state.claim_context.has_value());

  // A click in a frame whose claim word another row already took is ignored.
  state.pending_strike_direction.reset();
  // The claim word of the next frame is taken before the panel draws in it.
  const std::uint64_t next = ui::frame_number(harness.context()) + 1;
  {
    ui::WidgetMemoryGuard guard(harness.context());
    // The word holds the number of the frame that was claimed. Since click() runs one frame, the
    // number stored here is that of the frame which handles the next click.
    ui::widget_state_put_word(guard.memory(), ui::widget_id_from_key(kStrikeDirectionClaimKey), next);
  }
  ASSERT_TRUE(click("Strike from left"));
  EXPECT_FALSE(state.pending_strike_direction.has_value());
  // The same click works one frame later, because the stored number no longer matches the current
  // frame.
  ASSERT_TRUE(click("Strike from left"));
  EXPECT_EQ(state.pending_strike_direction, 1);
}

TEST_F(TargetingPanel, StrikeRowsAreGreyedAndDeadWhileTargetingIsUnavailable) {
  use_strike(1);
  available = false;
  harness.frame();
  EXPECT_TRUE(shows_label(harness, "Strike direction: from left"));
  const ui::AccessNode* right = control_node(harness, "Strike from right");
  ASSERT_NE(right, nullptr);
  EXPECT_TRUE(right->disabled);
  // The click reaches a greyed row and must leave no request behind.
  ASSERT_TRUE(click("Strike from right"));
  EXPECT_FALSE(state.pending_strike_direction.has_value());
  // The target controls stay usable.
  EXPECT_FALSE(control_node(harness, "Use world target")->disabled);
}

TEST_F(TargetingPanel, StrikeWithoutDirectionChoiceShowsNoStrikeRows) {
  use_strike(1);
  // The weapon is still a strike with a direction in the engine; this word alone removes both the
  // rows and the label.
  strike.direction_choice = 0;
  harness.frame();
  EXPECT_EQ(control_node(harness, "Strike from left"), nullptr);
  EXPECT_FALSE(shows_label(harness, "Strike direction: from left"));
}

TEST_F(TargetingPanel, NudgesMoveSixteenPixelsAndStopAtTheWorldsEdges) {
  struct Case {
    std::string_view button;
    std::uint16_t x, y;
    std::uint16_t want_x, want_y;
  };
  // Taken from the facts, so the bottom edge case follows the world's height.
  const std::uint16_t h = facts.world_height;
  // Steps that cross an edge stop on the last valid pixel: 5 - 16 gives 0, and 1910 + 16 = 1926
  // gives 1919 in a world 1920 wide. The coordinates are unsigned, so a step below zero must be
  // stopped before it can wrap to a large value.
  for (const Case& c : {Case{"Target left", 5, 100, 0, 100}, Case{"Target right", 100, 100, 116, 100},
                        Case{"Target right", 1910, 100, 1919, 100}, Case{"Target up", 100, 10, 100, 0},
                        Case{"Target up", 100, 40, 100, 24},
                        Case{"Target down", 100, static_cast<std::uint16_t>(h - 3), 100,
                             static_cast<std::uint16_t>(h - 1)}}) {
    state.target_x = c.x;
    state.target_y = c.y;
    // Draws the panel with the new target before the click, so the button is pressed against this
    // case's values.
    harness.frame();
    ASSERT_TRUE(click(c.button)) << c.button;
    EXPECT_EQ(state.target_x, c.want_x) << c.button << " from " << c.x;
    EXPECT_EQ(state.target_y, c.want_y) << c.button << " from " << c.y;
  }
}

TEST_F(TargetingPanel, AcceptedTeleportTargetAboveTheWorldKeepsItsNegativeYInTheChosenTarget) {
  girder = false;
  weapon_id = kTeleportWeapon;
  state.target_x = 300;
  state.target_y = 2;
  state.awaiting_target = true;
  state.choose_on_map = true;
  // A point above the world's top edge, with five extra fixed-point units to show that the output
  // is passed on unrounded.
  resolver.answer = sim::FixedPair{300 * kPixel, -12 * kPixel - 5};
  harness.frame();
  ASSERT_TRUE(click("Use world target"));
  ASSERT_EQ(resolver.calls.size(), 1u);
  // The resolver gets the panel's whole pixels in fixed point, and the teleport flag follows the
  // weapon id.
  EXPECT_EQ(resolver.calls[0], (targeting_test::ResolverCall{300 * kPixel, 2 * kPixel, true, false}));
  EXPECT_EQ(state.target_x, 300);
  // The state cannot hold a row above the world, so it stops at 0. The exact negative value lives
  // on in the output alone, which is why the two must not be derived from each other.
  EXPECT_EQ(state.target_y, 0);
  EXPECT_FALSE(state.choose_on_map);
  EXPECT_FALSE(state.awaiting_target);
  EXPECT_EQ(output, (ChosenTarget{1, 300 * kPixel, -12 * kPixel - 5}));
}

TEST_F(TargetingPanel, RefusedWorldTargetChangesNothingButThePendingRefusal) {
  state.target_x = 1900;
  state.target_y = 600;
  state.awaiting_target = true;
  harness.frame();
  // No answer was set on the resolver double, so it refuses.
  ASSERT_TRUE(click("Use world target"));
  ASSERT_EQ(resolver.calls.size(), 1u);
  EXPECT_TRUE(resolver.calls[0].girder);
  EXPECT_FALSE(resolver.calls[0].teleport);
  // The panel writes the refusal to the pending field and leaves the displayed one empty; a caller
  // has to carry it over.
  EXPECT_EQ(state.pending_refusal, "Girder cannot be placed here (blocked or out of range).");
  EXPECT_TRUE(state.target_refusal.empty());
  EXPECT_EQ(state.target_x, 1900);
  EXPECT_TRUE(state.awaiting_target);
  EXPECT_FALSE(output.present());
}

TEST_F(TargetingPanel, ChooseOnMapToggleAndTheImmersiveHint) {
  harness.frame();
  EXPECT_FALSE(shows_label(harness, "Click the landscape to choose a target. Space fires."));
  ASSERT_TRUE(click("Choose target on map"));
  EXPECT_TRUE(state.choose_on_map);
  EXPECT_TRUE(control_node(harness, "Choose target on map")->toggled.value_or(false));

  state.immersive = true;
  harness.frame();
  EXPECT_TRUE(shows_label(harness, "Click the landscape to choose a target. Space fires."));
  EXPECT_EQ(control_node(harness, "Choose target on map"), nullptr);
  // Hiding the toggle does not clear the choice made with it.
  EXPECT_TRUE(state.choose_on_map);
}

TEST_F(TargetingPanel, TargetEntriesTakeDigitsWithinTheWorld) {
  state.target_x = 0;
  harness.frame();
  const ui::AccessNode* entry = control_node(harness, "Target X (world pixels)");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->numeric_value, 0.0);
  // The click gives the entry the focus, so the text pushed later goes to it.
  ASSERT_TRUE(click("Target X (world pixels)"));
  harness.frame();
  harness.push(ui::InputEvent::text_event("42"));
  harness.frame();
  EXPECT_EQ(state.target_x, 42);
  // The digits join the 42 already in the entry, which takes the value past the world's edge, so
  // it stops at 1919. On its own 999 would be in range.
  harness.push(ui::InputEvent::text_event("999"));
  harness.frame();
  EXPECT_EQ(state.target_x, 1919);
  // An arrow key steps by one pixel, unlike the sixteen of the nudge buttons.
  harness.key(ui::Key::ArrowDown);
  harness.frame();
  EXPECT_EQ(state.target_x, 1918);
}

// Neither context has run a frame, so what tells the two claims apart here is the context itself
// and not the frame number.
TEST(TargetingClaim, OneClaimPerContextAndFrame) {
  TargetingState state;
  const ui::UiContext first;
  const ui::UiContext second;
  EXPECT_TRUE(claim_targeting_frame(state, first));
  EXPECT_FALSE(claim_targeting_frame(state, first));
  // Another context is another claim, and it replaces the first.
  EXPECT_TRUE(claim_targeting_frame(state, second));
  EXPECT_TRUE(state.claim_context && *state.claim_context == second);
  // Only the latest claim is remembered. The second context's claim displaced the first, so the
  // first may claim again in the same frame.
  EXPECT_TRUE(claim_targeting_frame(state, first));
}

}  // namespace
}  // namespace zk::presentation::targeting_panel_test
