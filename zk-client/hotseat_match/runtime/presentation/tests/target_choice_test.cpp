// The target choice over frames: the tracking of the active tumbet and its weapon, the rules of
// availability, the immersive views, the target line and the feedback line.
#include "zk/presentation/target_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "targeting_test_support.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::target_choice_test {
namespace {

using targeting_test::control_node;
using targeting_test::facts_with_weapon;
using targeting_test::kPixel;
using targeting_test::shows_label;

// Runs present_target_choice once per harness frame and checks what it leaves behind. The fixture
// holds the engine facts, the lasting state, a resolver double and two flags. A test edits these,
// runs a frame, then reads the state, the frame's chosen target or the accessibility nodes. The
// state survives from frame to frame, so several tests run a first frame to set up the tracking,
// disturb the state by hand, and use a later frame to show what is reset and what is kept.
constexpr std::size_t kTeam2Member3 = 10;
// Slots run by team and then member, eight members to a team: team 2, member 4 gives (2 - 1) x 8 +
// (4 - 1) = 11.
constexpr std::size_t kTeam2Member4 = 11;

class TargetChoice : public ::testing::Test {
 protected:
  TargetingEngineFacts facts = facts_with_weapon(2, 3, targeting_test::kHomingMissileIndex);
  TargetingState state;
  targeting_test::ResolverDouble resolver;
  bool allowed = true;
  bool immersive_view = false;
  ChosenTarget chosen;
  ui::WidgetId root{};

  // The lambda captures this, so a frame sees the fixture's members as they stand when it runs.
  // The harness is declared last and is therefore destroyed before the members its lambda uses.
  ui_testkit::UiHarness harness{[this](ui::Ui& ui) {
                                  // Kept so that a test can derive the id of a region keyed under
                                  // this one; it holds a real id only after a frame has run.
                                  root = ui.id();
                                  // Overwritten on each run, so a chosen target is visible here
                                  // just for the frame that produced it.
                                  chosen = present_target_choice(
                                      ui, state, TargetChoiceInput{facts, resolver, allowed, immersive_view});
                                },
                                {1600.0F, 1200.0F}};

  // Writes a flag into the harness's widget memory, where the presentation code looks it up by
  // key. Call it before the frame that should see it; the guard ends with the call.
  void store_flag(std::string_view key, bool value) {
    ui::WidgetMemoryGuard guard(harness.context());
    guard.memory().put<bool>(ui::widget_id_from_key(key), value);
  }

  // Moves the turn to another member of the same team, who aims the same weapon.
  void pass_to(std::uint8_t member) {
    // Copied before facts.member changes, because the active slot is computed from team and
    // member; afterwards the same expression names the new member's slot. The dereference needs a
    // team and member that name a slot.
    const TargetingSlotFacts previous = facts.slots[*targeting_active_slot(facts)];
    facts.member = member;
    TargetingSlotFacts& next = facts.slots[*targeting_active_slot(facts)];
    // Fills in what an aiming slot needs and leaves the target fields alone, so a target the test
    // stored beforehand survives the pass.
    next.occupied = true;
    next.movement_mode = previous.movement_mode;
    next.weapon_selected = true;
    next.weapon_index = previous.weapon_index;
  }
};

TEST_F(TargetChoice, ANewMemberOfTheSameTeamStartsFromItsStoredTargetOrTheCentre) {
  harness.frame();
  EXPECT_EQ(state.tracked_actor, (TrackedActor{true, 2, 3}));
  // These three values are set to the opposite of a fresh start, so the checks after the pass can
  // hold only if the change of member resets them.
  state.choose_on_map = true;
  state.awaiting_target = false;
  state.target_refusal = "Girder cannot be placed here (blocked or out of range).";

  facts.slots[kTeam2Member4].target_flags = 1;
  // 0x8000 is half a pixel in the fixed-point format, so the stored x is 640.5 and the state takes
  // the whole pixel, 640.
  facts.slots[kTeam2Member4].target = {640 * kPixel + 0x8000, 200 * kPixel};
  pass_to(4);
  harness.frame();
  EXPECT_EQ(state.tracked_actor, (TrackedActor{true, 2, 4}));
  EXPECT_EQ(state.target_x, 640);
  EXPECT_EQ(state.target_y, 200);
  EXPECT_FALSE(state.choose_on_map);
  EXPECT_TRUE(state.awaiting_target);
  EXPECT_TRUE(state.target_refusal.empty());

  // Member 3 has no stored target, so going back to it gives the world's centre, x = 1920 / 2 =
  // 960, and not the 640 left by member 4.
  pass_to(3);
  harness.frame();
  EXPECT_EQ(state.target_x, 960);
  EXPECT_EQ(state.target_y, 348);
}

// The reset hangs on a change of the tracked tumbet or weapon, not on the frame. If it ran in each
// frame, the player's own target and map choice would be lost one frame after they were made.
TEST_F(TargetChoice, AnUnchangedTumbetKeepsThePlayersTarget) {
  harness.frame();
  state.target_x = 77;
  state.choose_on_map = true;
  state.awaiting_target = false;
  harness.frame();
  EXPECT_EQ(state.target_x, 77);
  EXPECT_TRUE(state.choose_on_map);
  EXPECT_FALSE(state.awaiting_target);
}

// A weapon change by the same tumbet asks for a target again but keeps the coordinates, unlike a
// change of tumbet, which replaces them.
TEST_F(TargetChoice, ASwitchToATargetedWeaponAsksForANewTargetAndKeepsTheOldOne) {
  facts.slots[kTeam2Member3].weapon_index = targeting_test::kPlainWeapon;
  harness.frame();
  EXPECT_TRUE(state.weapon_known);
  // The state holds the weapon's id, whereas the slot holds its row in the weapon list; the two
  // numbers need not agree.
  EXPECT_EQ(state.weapon_id, 1);
  EXPECT_FALSE(state.targeting_available);
  EXPECT_EQ(control_node(harness, std::string(kUseWorldTargetText)), nullptr);
  // Cleared by hand, so that the true value below must come from the weapon switch.
  state.awaiting_target = false;
  state.target_x = 500;

  facts.slots[kTeam2Member3].weapon_index = targeting_test::kHomingMissileIndex;
  harness.frame();
  EXPECT_EQ(state.weapon_id, kHomingMissileWeapon);
  EXPECT_TRUE(state.awaiting_target);
  EXPECT_EQ(state.target_x, 500);
  EXPECT_TRUE(state.targeting_available);
  EXPECT_NE(control_node(harness, std::string(kUseWorldTargetText)), nullptr);
}

// A table of single changes to facts that otherwise allow targeting. The lock refuses just the
// strike without a direction choice, and a girder is refused by a positive count or a set byte,
// while a negative count passes.
TEST_F(TargetChoice, AvailabilityRules) {
  struct Case {
    const char* what;
    std::uint64_t weapon;
    std::function<void(TargetingEngineFacts&, bool&)> change;
    bool available;
  };
  // Team 2 is index 1 wherever facts are kept per team, as in computer_teams and the second index
  // of ammunition. Member 3 of that team is slot 10, which this helper returns by reference so a
  // case can edit it.
  const auto slot = [](TargetingEngineFacts& f) -> TargetingSlotFacts& { return f.slots[kTeam2Member3]; };
  const std::vector<Case> cases{
      {"homing missile", targeting_test::kHomingMissileIndex, [](auto&, bool&) {}, true},
      {"not allowed by the runtime", targeting_test::kHomingMissileIndex,
       [](auto&, bool& allow) { allow = false; }, false},
      {"computer team", targeting_test::kHomingMissileIndex,
       [](auto& f, bool&) { f.computer_teams = std::array<std::uint8_t, 6>{0, 1, 0, 0, 0, 0}; }, false},
      {"another team is the computer", targeting_test::kHomingMissileIndex,
       [](auto& f, bool&) { f.computer_teams = std::array<std::uint8_t, 6>{1, 0, 1, 1, 1, 1}; }, true},
      {"turn not running", targeting_test::kHomingMissileIndex,
       [](auto& f, bool&) { f.turn_running = false; }, false},
      {"busy", targeting_test::kHomingMissileIndex, [&](auto& f, bool&) { slot(f).busy = true; }, false},
      {"no ammunition", targeting_test::kHomingMissileIndex,
       [](auto& f, bool&) { f.ammunition[targeting_test::kHomingMissileIndex][1] = 0; }, false},
      {"unlimited ammunition", targeting_test::kHomingMissileIndex,
       [](auto& f, bool&) { f.ammunition[targeting_test::kHomingMissileIndex][1] = -1; }, true},
      {"girder ready", targeting_test::kGirderIndex, [](auto&, bool&) {}, true},
      {"girder with a positive count", targeting_test::kGirderIndex,
       [&](auto& f, bool&) { slot(f).girder_count = 1; }, false},
      {"girder with a negative count", targeting_test::kGirderIndex,
       [&](auto& f, bool&) { slot(f).girder_count = -5; }, true},
      {"girder with its byte set", targeting_test::kGirderIndex,
       [&](auto& f, bool&) { slot(f).girder_byte = 1; }, false},
      {"strike with a direction choice under the lock", targeting_test::kAirStrikeIndex,
       [](auto& f, bool&) { f.strike_direction_lock = 1; }, true},
      {"fixed strike without the lock", targeting_test::kFixedStrikeIndex, [](auto&, bool&) {}, true},
      {"fixed strike under the lock", targeting_test::kFixedStrikeIndex,
       [](auto& f, bool&) { f.strike_direction_lock = 1; }, false},
  };
  for (const Case& c : cases) {
    // Facts and permission are rebuilt for each case so that no change leaks into the next. The
    // state is not rebuilt, so availability has to be worked out afresh in each frame.
    facts = facts_with_weapon(2, 3, c.weapon);
    allowed = true;
    c.change(facts, allowed);
    harness.frame();
    EXPECT_EQ(state.targeting_available, c.available) << c.what;
  }
}

// Availability is still worked out with the immersive view on; what disappears is the drawing, and
// with it any way to choose a target here.
TEST_F(TargetChoice, ImmersiveMatchDrawsNoRegionAndChoosesNothing) {
  store_flag("immersive-match", true);
  immersive_view = true;
  harness.frame();
  EXPECT_TRUE(state.immersive);
  EXPECT_TRUE(state.targeting_available);
  EXPECT_EQ(control_node(harness, std::string(kUseWorldTargetText)), nullptr);
  EXPECT_FALSE(chosen.present());
}

// The stored flag alone is enough, as immersive_view stays false. The panel is still drawn, but
// the hint takes the place of the map toggle.
TEST_F(TargetChoice, ClassicControlsMakeThePanelImmersive) {
  store_flag("classic129-controls", true);
  harness.frame();
  EXPECT_TRUE(state.immersive);
  EXPECT_TRUE(shows_label(harness, kImmersiveTargetHint));
  EXPECT_EQ(control_node(harness, std::string(kChooseOnMapText)), nullptr);
}

TEST_F(TargetChoice, TargetLineShowsTheStoredTargetsWholePixels) {
  harness.frame();
  EXPECT_TRUE(shows_label(harness, "Choose a target before firing this weapon."));
  facts.slots[kTeam2Member3].target_flags = 1;
  // The fractions are dropped, not rounded: 100.75 shows as 100 and 20.5 as 20.
  facts.slots[kTeam2Member3].target = {100 * kPixel + 0xC000, 20 * kPixel + 0x8000};
  harness.frame();
  EXPECT_TRUE(shows_label(harness, "Target: 100, 20 world pixels"));
  // Negative values are cut towards zero: -3.5 shows as -3, where rounding down would give -4.
  EXPECT_EQ(target_line_text({-3 * kPixel - 0x8000, 0}), "Target: -3, 0 world pixels");
}

TEST_F(TargetChoice, FeedbackLineShowsOnlyARefusal) {
  // Looks the node up anew at each call, since root is assigned during a frame and the region
  // comes and goes with the refusal.
  const auto feedback_region = [&] { return harness.node(ui::widget_id_with_key(root, kTargetFeedbackKey)); };
  harness.frame();
  EXPECT_EQ(feedback_region(), nullptr);
  state.target_refusal = "Girder cannot be placed here (blocked or out of range).";
  harness.frame();
  EXPECT_NE(feedback_region(), nullptr);
  EXPECT_TRUE(shows_label(harness, "Girder cannot be placed here (blocked or out of range)."));
}

TEST_F(TargetChoice, TheAcceptedWorldTargetIsTheFramesTarget) {
  // The answer differs from the panel's own target, so the check below proves that the resolver's
  // point is the one handed out.
  resolver.answer = sim::FixedPair{12 * kPixel, 34 * kPixel};
  harness.frame();
  const ui::AccessNode* use = control_node(harness, std::string(kUseWorldTargetText));
  ASSERT_NE(use, nullptr);
  const auto& b = *use->bounds;
  // Bounds are left, top, right, bottom, so this is the middle of the button. The click takes
  // effect in the frame that follows.
  harness.click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  harness.frame();
  EXPECT_EQ(chosen, (ChosenTarget{1, 12 * kPixel, 34 * kPixel}));
  // A frame without a click yields no target, so one acceptance is reported once.
  harness.frame();
  EXPECT_FALSE(chosen.present());
}

TEST_F(TargetChoice, WithoutAnActiveTumbetNothingIsTrackedOrDrawn) {
  facts.turn_active = false;
  harness.frame();
  EXPECT_FALSE(state.tracked_actor.active);
  EXPECT_FALSE(state.weapon_known);
  EXPECT_EQ(control_node(harness, std::string(kUseWorldTargetText)), nullptr);

  // A turn that ends resets the target to the world's centre.
  facts.turn_active = true;
  harness.frame();
  // A value far from the centre, so that 960 after the turn ends can come only from the reset.
  state.target_x = 5;
  facts.turn_active = false;
  harness.frame();
  EXPECT_FALSE(state.tracked_actor.active);
  EXPECT_EQ(state.target_x, 960);
}

}  // namespace
}  // namespace zk::presentation::target_choice_test
