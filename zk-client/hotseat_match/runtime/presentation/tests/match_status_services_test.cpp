// The production services' status panels over a prepared match: the engine's projectile list read as
// projectiles in flight, a flame record as live fire with the fire counters beside it, and the choice
// the panels hand back kept where the compact frame reads it.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/projectile_record.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_view_services.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation {
namespace {

// Each drawn frame runs the closure given to the harness, which stores the panels' latest answer
// in answer_. The harness is declared after the engine and services its closure uses, so it is
// destroyed before them.
class StatusServices : public ::testing::Test {
 public:
  void SetUp() override {
    auto prepared = match_testkit::build_prepared_match(match_testkit::even_recipe(2, 1));
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine_ = engine::build_match_engine(*std::move(prepared));
    services_ = std::make_unique<MatchViewServices>(*engine_, extras_);
    harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) {
      // The facts and the status are read again on every run, so a test can alter the engine after
      // SetUp and see the change in its next frame.
      const MatchFrameEngine facts = match_frame_engine(*engine_);
      answer_ = services_->match_status_panels(ui, facts, engine::observe_match_status(*engine_));
    });
    ui::set_text_layout(harness_->context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  }
  // Fills the first vacant record of the projectile list; a flame when asked.
  void add_record(bool flame) {
    // Occupied records are left alone, and one call fills a single record. If the list is full,
    // FAIL ends only this helper, not the calling test.
    for (std::size_t i = 0; i < engine_->projectile.size(); ++i) {
      if (!engine_->projectile[i].vacant()) continue;
      engine::ProjectileRecord& record = engine_->projectile[i];
      record.body.contact.present = 0;
      record.flame.present = flame ? 1 : 0;
      return;
    }
    FAIL() << "no vacant record";
  }
  // Counting what the engine actually holds lets the expected label follow the prepared match
  // instead of a fixed number.
  std::size_t live_records() const {
    std::size_t count = 0;
    for (std::size_t i = 0; i < engine_->projectile.size(); ++i)
      count += engine_->projectile[i].vacant() ? 0 : 1;
    return count;
  }

  WorldEntityExtras extras_;
  std::unique_ptr<engine::MatchEngine> engine_;
  std::unique_ptr<MatchViewServices> services_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  std::optional<FirePresentationChoice> answer_;
};

TEST_F(StatusServices, TheEnginesLiveRecordsAreTheProjectilesInFlight) {
  harness_->frame();
  // An empty answer means the panels offered no fire choice at all, which differs from a choice of
  // {0, 0}.
  EXPECT_FALSE(answer_.has_value()) << "no fire and no sparks";
  const std::string line = "Projectiles in flight: " + std::to_string(live_records()) +
                           " \u00B7 Mortar impact children in flight: 0";
  EXPECT_NE(harness_->find_node(ui::Role::Label, line), nullptr) << line;
}

TEST_F(StatusServices, AFlameBurnsAndTheChosenToggleReachesTheCompactFrame) {
  add_record(true);
  // The counters are set by hand because add_record touches only the projectile list. Different
  // values, 1 and 6, would reveal swapped numbers in the label.
  engine_->fire.live_flames = 1;
  engine_->fire.live_sparks = 6;
  harness_->frame();
  ASSERT_TRUE(answer_.has_value());
  EXPECT_EQ(*answer_, (FirePresentationChoice{0, 0}));
  EXPECT_NE(harness_->find_node(ui::Role::Label, "Live fire hazards: 1 \u00B7 Decorative sparks: 6"),
            nullptr);
  // The click also runs the panels again, so answer_ is current without another frame call. Only
  // the second value of the choice moves, from 0 to 1.
  ASSERT_TRUE(harness_->click_node(ui::Role::CheckBox, "Reduce fire effects"));
  ASSERT_TRUE(answer_.has_value());
  EXPECT_EQ(*answer_, (FirePresentationChoice{0, 1}));
  // Reading through the context shows that the choice was stored there as well as returned to the
  // caller.
  EXPECT_EQ(read_fire_presentation_choice(harness_->context()), (FirePresentationChoice{0, 1}));
}

}  // namespace
}  // namespace zk::presentation
