// A running hotseat match with the real drawing side attached: a prepared match from the test kit,
// the production tick services over the tick test kit's stand-ins for game data, a clock the test
// moves, and the match view presentation over a presentation record of its own. The match is
// stepped until the first turn is under way and played through the runtime's gameplay actions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/factory/tick_services.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/match_testkit/aim_search.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/match_view/match_view_presentation.h"
#include "zk/presentation/match_presentation.h"
#include "zk/runtime/match_runtime.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/monotonic_clock.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/tick_testkit/tick_doubles.h"

namespace zk::match_view::testing {

inline constexpr std::uint8_t kRopeCode = 29;

class SteppedClock final : public runtime::MonotonicClock {
 public:
  [[nodiscard]] std::optional<runtime::Duration> now() const override { return reading; }
  void advance(runtime::Duration by) { reading = runtime::saturating_add(reading, by); }
  runtime::Duration reading{};
};

struct ViewMatch {
  masks::MatchFootprints footprints{};
  tick_testkit::EverySprite sprites{};
  std::vector<engine::InventoryWeaponDescriptor> descriptors{};
  std::unique_ptr<factory::EngineTurnSettlement> turns{};
  std::unique_ptr<factory::EngineTickServices> tick_services{};
  SteppedClock clock{};
  presentation::MatchPresentation view{};
  std::unique_ptr<MatchViewPresentation> drawing{};
  std::unique_ptr<runtime::LocalMatchRuntime> runtime{};
  std::uint64_t slot = 0;

  // Two human teams of two tumbets with two ropes each.
  ViewMatch() {
    match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 2);
    recipe.starting_inventory[1] = 3;  // the Bazooka
    recipe.starting_inventory[kRopeCode] = 2;
    footprints = tick_testkit::tumbet_footprints();
    auto prepared = match_testkit::build_prepared_match(recipe);
    EXPECT_TRUE(prepared.has_value());
    prepared->configuration.initial_delay = {};
    runtime::MatchRuntimeState state;
    state.engine = engine::build_match_engine(std::move(*prepared));
    descriptors = factory::configured_weapon_descriptors(state.engine->configuration);
    factory::TurnServiceParts parts;
    parts.sprites = &sprites;
    parts.weapons.descriptors = descriptors;
    turns = std::make_unique<factory::EngineTurnSettlement>(parts);
    tick_services = std::make_unique<factory::EngineTickServices>(footprints, sprites, *turns);
    drawing = std::make_unique<MatchViewPresentation>(view, *state.engine);
    state.services.tick = tick_services.get();
    state.services.clock = &clock;
    state.services.presentation = drawing.get();
    runtime = std::make_unique<runtime::LocalMatchRuntime>(std::move(state));
    runtime->restart_presentation_clock(runtime::PresentationClockHandle{});
  }

  [[nodiscard]] runtime::MatchRuntimeState& state() { return runtime->state(); }
  [[nodiscard]] engine::MatchEngine& engine() { return *runtime->state().engine; }
  [[nodiscard]] const sim::MovementRecord& tumbet() { return engine().actors[slot].movement; }

  void step() {
    const auto stepped = runtime::run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
    ASSERT_FALSE(state().pacing.stop_error.has_value()) << *state().pacing.stop_error;
  }
  void run(int ticks) {
    for (int t = 0; t < ticks; ++t) ASSERT_NO_FATAL_FAILURE(step());
  }
  // Steps until a tumbet has the turn.
  void start_turn() {
    for (int t = 0; t < 60 && !runtime::active_slot(engine()); ++t) ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_TRUE(runtime::active_slot(engine()).has_value());
    slot = *runtime::active_slot(engine());
  }
  void route(runtime::GameplayKind kind, std::uint8_t byte = 0) {
    const auto routed = runtime->submit_gameplay_action(runtime::GameplayAction{kind, byte, 0, {}});
    ASSERT_TRUE(routed.has_value()) << routed.error().message();
  }

  // Selects the rope, turns the aim up to where a line from the tumbet meets the landscape at least
  // 20 pixels away, and fires; steps until the tumbet hangs on the rope.
  void hang_on_rope() {
    ASSERT_NO_FATAL_FAILURE(route(runtime::GameplayKind::kSelectWeapon, kRopeCode));
    ASSERT_NO_FATAL_FAILURE(step());
    const std::optional<std::int32_t> aim = match_testkit::aim_at_landscape(engine(), slot, 20);
    ASSERT_TRUE(aim.has_value());
    for (std::int32_t a = engine().inventory.actor_controls[slot].shooting.aim; a < *aim; a += 512) {
      ASSERT_NO_FATAL_FAILURE(route(runtime::GameplayKind::kAimUp));
      ASSERT_NO_FATAL_FAILURE(step());
    }
    ASSERT_NO_FATAL_FAILURE(route(runtime::GameplayKind::kStartCharge));
    ASSERT_NO_FATAL_FAILURE(step());
    ASSERT_NO_FATAL_FAILURE(route(runtime::GameplayKind::kReleaseCharge));
    for (int t = 0; t < 60 && tumbet().mode != sim::MovementMode::kMobilityPose; ++t) {
      ASSERT_NO_FATAL_FAILURE(step());
      if (tumbet().entry_tail != 0) saw_flying_rope = true;
    }
    ASSERT_EQ(tumbet().mode, sim::MovementMode::kMobilityPose);
  }
  bool saw_flying_rope = false;
};

}  // namespace zk::match_view::testing
