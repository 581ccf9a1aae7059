// The match status panels: what is drawn with and without fire and sparks, the immersive view, the
// one drawing per frame, the polite live lines and the fire presentation toggles kept across frames.
#include "zk/match_normal/match_status_panels.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::match_normal {
namespace {

// Draws the panels in a test harness and checks the answers of the calls, the painted text shapes
// and the accessibility nodes found by role and name. The inputs are fields of one fixture that a
// test changes between frames, and the drawing callback builds the state from them anew on each
// run. Clicks go through the harness, so the toggles are tested together with the memory that
// keeps their choice.
constexpr std::string_view kNoProjectiles =
    "Projectiles in flight: 0 \u00B7 Mortar impact children in flight: 0";

// The callback holds this object's address, so a Panels must stay where it was built and not be
// copied or moved.
struct Panels {
  Panels() {
    harness = std::make_unique<ui_testkit::UiHarness>(
        [this](ui::Ui& ui) {
          // Clearing first keeps just the answers of the latest run, so answers[0] is the first
          // call of the newest frame.
          answers.clear();
          const MatchPresentationState state{projectiles, objects, hazards, sparks};
          for (int call = 0; call < calls; ++call) answers.push_back(match_status_panels(ui, state));
        },
        ui::Vec2{640.0F, 480.0F});
    ui::set_text_layout(harness->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  // Uses the burning flag with phase None, so fire is live by that flag alone. Each call adds one
  // more object.
  void burn() { objects.push_back(StatusObject{0, true, FirePhase::None, true}); }
  std::size_t texts() const {
    // Toggle captions are text shapes as well, so they are counted along with the status lines.
    std::size_t count = 0;
    for (const ui::ClippedShape& shape : harness->output().shapes)
      count += std::holds_alternative<ui::TextShape>(shape.shape.value) ? 1 : 0;
    return count;
  }
  const ui::AccessNode* label(std::string_view name) const {
    return harness->find_node(ui::Role::Label, name);
  }
  const ui::AccessNode* toggle(std::string_view name) const {
    return harness->find_node(ui::Role::CheckBox, name);
  }
  std::vector<StatusProjectile> projectiles;
  std::vector<StatusObject> objects;
  std::int32_t hazards = 0;
  std::uint32_t sparks = 0;
  // More than one call repeats the panels within the same frame, which the one-drawing rule needs
  // for its test.
  int calls = 1;
  std::vector<std::optional<FirePresentation>> answers;
  // Declared last and therefore destroyed first, while the fields its callback refers to still
  // exist.
  std::unique_ptr<ui_testkit::UiHarness> harness;
};

TEST(MatchStatusPanels, WithTheImmersiveViewNothingIsDrawnAndTheStoredChoiceReturns) {
  Panels p;
  {
    // The flag has to be in the memory before the frame is drawn, and the block ends the guard
    // before the panels take their own.
    const ui::WidgetMemoryGuard guard(p.harness->context());
    guard.memory().put<bool>(ui::widget_id_from_key(kImmersiveMatchFlagKey), true);
  }
  p.harness->frame();
  EXPECT_EQ(p.answers, (std::vector<std::optional<FirePresentation>>{FirePresentation{}}));
  EXPECT_TRUE(p.harness->output().shapes.empty());
  EXPECT_EQ(p.label(kNoProjectiles), nullptr);
}

TEST(MatchStatusPanels, WithoutFireOrSparksOnlyTheProjectilePanelIsDrawn) {
  Panels p;
  // Object 1 fired a mortar; its two children and another weapon's child are in flight.
  p.objects = {StatusObject{1, false, FirePhase::Later, true},
               StatusObject{kMortarWeaponSlot, false, FirePhase::None, true}};
  // The fields are in flight, owner and child. The fourth is not in flight, which leaves five; of
  // these the third belongs to object 0, the fifth is no child and the sixth names owner 9 of two
  // objects, which leaves two mortar children. Object 0 is live in phase Later, which is not fire.
  p.projectiles = {{true, 1, true},  {true, 1, true},  {true, 0, true},
                   {false, 1, true}, {true, 1, false}, {true, 9, true}};
  p.harness->frame();
  EXPECT_EQ(p.answers, (std::vector<std::optional<FirePresentation>>{std::nullopt}));
  const ui::AccessNode* line = p.label("Projectiles in flight: 5 \u00B7 Mortar impact children in flight: 2");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->live, ui::LiveRegion::Polite);
  EXPECT_EQ(p.texts(), 1u);
}

TEST(MatchStatusPanels, SparksWithoutLiveFireGiveTheStoredChoiceWithTheProjectilePanelOnly) {
  Panels p;
  p.sparks = 4;
  p.objects = {StatusObject{0, false, FirePhase::Zero, false}};  // a phase without its live flag
  p.harness->frame();
  // The answer is present although no toggle was drawn: sparks alone are enough to need the
  // choice.
  EXPECT_EQ(p.answers, (std::vector<std::optional<FirePresentation>>{FirePresentation{}}));
  EXPECT_NE(p.label(kNoProjectiles), nullptr);
  EXPECT_EQ(p.texts(), 1u);
  EXPECT_EQ(p.toggle(kReduceFireEffects), nullptr);
}

TEST(MatchStatusPanels, ASecondCallInOneFrameDrawsNothingAndAnswersTheSame) {
  for (const bool fire : {false, true}) {
    Panels p;
    p.calls = 2;
    if (fire) p.burn();
    p.harness->frame();
    ASSERT_EQ(p.answers.size(), 2u);
    EXPECT_EQ(p.answers[0], p.answers[1]) << fire;
    // With fire the four texts are the projectile line, the fire line and two toggle captions;
    // without it only the projectile line remains. A second drawing would double these numbers.
    EXPECT_EQ(p.texts(), fire ? 4u : 1u) << "the lines and toggles of one drawing only";
  }
}

TEST(MatchStatusPanels, LiveFireShowsItsLineAndTheTwoChoices) {
  Panels p;
  // Here fire is live by phase One with the live flag, not by the burning flag. The hazard count
  // of 3 is a separate input and is not derived from this one object.
  p.objects = {StatusObject{0, false, FirePhase::One, true}};
  p.hazards = 3;
  p.sparks = 7;
  p.harness->frame();
  EXPECT_EQ(p.answers, (std::vector<std::optional<FirePresentation>>{FirePresentation{}}));
  const ui::AccessNode* line = p.label("Live fire hazards: 3 \u00B7 Decorative sparks: 7");
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->live, ui::LiveRegion::Polite);
  const ui::AccessNode* animation = p.toggle(kReduceFireAnimation);
  const ui::AccessNode* effects = p.toggle(kReduceFireEffects);
  ASSERT_NE(animation, nullptr);
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(animation->description, std::string(kReduceFireAnimationText));
  EXPECT_EQ(effects->description, std::string(kReduceFireEffectsText));
  // The sum of the first two bounds values must be smaller for the animation toggle, which is
  // drawn first.
  EXPECT_LT((*animation->bounds)[1] + (*animation->bounds)[0], (*effects->bounds)[1] + (*effects->bounds)[0]);
}

TEST(MatchStatusPanels, ReduceFireEffectsStaysOnUntilClickedAgain) {
  Panels p;
  p.burn();
  p.harness->frame();
  // The frame before the click is needed so that the toggle exists as a node to be found.
  ASSERT_TRUE(p.harness->click_node(ui::Role::CheckBox, kReduceFireEffects));
  ASSERT_TRUE(p.answers[0].has_value());
  EXPECT_TRUE(p.answers[0]->reduce_fire_effects);
  EXPECT_FALSE(p.answers[0]->reduce_fire_animation);
  // Each of these frames reads the choice, draws the toggles and stores it again, so a value lost
  // or flipped on the way would show here.
  p.harness->frames(3);
  EXPECT_TRUE(p.answers[0]->reduce_fire_effects);
  EXPECT_TRUE(stored_fire_presentation(p.harness->context()).reduce_fire_effects);
  // Without fire the stored choice still reaches the frames that have sparks.
  p.objects.clear();
  p.sparks = 1;
  p.harness->frame();
  EXPECT_TRUE(p.answers[0]->reduce_fire_effects);
  // The toggles are drawn only with live fire, so it must burn again, for one frame, before the
  // second click can find one.
  p.burn();
  p.harness->frame();
  ASSERT_TRUE(p.harness->click_node(ui::Role::CheckBox, kReduceFireEffects));
  EXPECT_FALSE(p.answers[0]->reduce_fire_effects);
}

}  // namespace
}  // namespace zk::match_normal
