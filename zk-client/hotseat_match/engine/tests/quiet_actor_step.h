// A test double of the actor step's sub-steps, shared by the tests that run whole engine ticks.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/engine/actor_step.h"

namespace zk::engine::test_doubles {

// Sub-steps of the actor step that do nothing and succeed, except where a test puts a failure in.
class QuietActorStep final : public ActorStepServices {
 public:
  // A set text makes each call of collect_crates_automatically fail with it. The step reads the
  // text and leaves it in place, so a test that wants a later tick to succeed has to reset it.
  std::optional<std::string> crate_failure;
  // Tested before entry_moves, so with both set the entry fails and the slot stays where it was.
  bool entry_failure = false;
  // The slot whose tumbet the entry moves one pixel to the right, if any.
  std::optional<std::uint64_t> entry_moves;

  // The one sub-step here that writes to the actor's slot. It runs its two switches in order: a
  // failure returns at once, and the move happens on the success path.
  std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      ActorStepWorld&, sim::MatchActorSlot& slot, const ObstacleTable&, ActorTable&,
      const ActorEntryContext& entry) override {
    if (entry_failure) return std::unexpected(sim::PreparedMovementError{});
    // Positions are 16.16 fixed point, so 1 << 16 = 65536 is one pixel. The move is added on every
    // matching entry: three entered ticks shift the tumbet by three pixels. The test for an
    // engaged optional comes first, which lets slot 0 be chosen and still differ from no choice.
    if (entry_moves && *entry_moves == entry.slot) slot.movement.x += 1 << 16;
    return {};
  }
  bool contact_effects_overflowed(ActorStepWorld&) override { return false; }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(ActorStepWorld&, sim::MatchActorSlot&,
                                                                      const ObstacleTable&,
                                                                      const ActorEntryContext&) override {
    // An empty initializer for std::expected<void, ...> is the success state, not an error.
    return {};
  }
  std::expected<bool, base::TextError> checked_collision_footprints(ActorStepWorld&,
                                                                    const StepTerrain&) override {
    return true;
  }
  std::expected<void, MovementSessionError> step_projectiles(ActorStepWorld&, ActorTable&,
                                                             const StepTerrain&) override {
    return {};
  }
  std::expected<void, MovementSessionError> dispatch_tick_commands(ActorStepWorld&, ActorTable&,
                                                                   const StepTerrain&,
                                                                   std::span<const ObstacleEntry>) override {
    return {};
  }
  std::expected<std::vector<ObstacleEntry>, base::TextError> collect_world_obstacles(
      ActorStepWorld&, const StepTerrain&) override {
    // A successful but empty list, so this sub-step gives the tick no obstacles whatever the
    // terrain holds.
    return std::vector<ObstacleEntry>{};
  }
  std::expected<bool, MovementSessionError> actor_prefix_step(ActorStepWorld&, ActorTable&, std::uint64_t,
                                                              const StepTerrain&) override {
    // This is a success that holds false. The expected itself tests as true, so a caller has to
    // look at the value to see the false.
    return false;
  }
  bool idle_weapon_draw_due(ActorStepWorld&, std::uint64_t, sim::MovementMode, bool) override {
    return false;
  }
  std::expected<void, MovementSessionError> rope_idle_weapon_draw(ActorStepWorld&, ActorTable&,
                                                                  std::uint64_t) override {
    return {};
  }
  std::expected<void, MovementSessionError> select_idle_weapon(ActorStepWorld&, ActorTable&,
                                                               std::uint64_t) override {
    return {};
  }
  std::expected<std::uint8_t, MovementSessionError> rope_head_prefix_visit(ActorStepWorld&, ActorTable&,
                                                                           std::uint64_t) override {
    // Success holding zero, again distinct from the error state.
    return std::uint8_t{0};
  }
  std::expected<void, base::TextError> collect_crates_automatically(ActorStepWorld&, ActorTable&,
                                                                    std::uint64_t) override {
    // The string is passed on without being moved from, so crate_failure keeps its text for the
    // next call.
    if (crate_failure) return std::unexpected(base::TextError(*crate_failure));
    return {};
  }
  void owned_footprint_view(ActorStepWorld&, const StepTerrain&) override {}
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(ActorStepWorld&, ActorTable&,
                                                                   std::uint64_t, const StepTerrain&,
                                                                   const ObstacleTable&,
                                                                   std::int32_t) override {
    return std::uint8_t{0};
  }
  std::expected<void, base::TextError> consume_pending_ammo(ActorStepWorld&, std::uint64_t) override {
    return {};
  }
  std::expected<void, base::TextError> construct_damage_text_task(ActorStepWorld&, std::int32_t, std::int32_t,
                                                                  std::uint32_t, std::uint32_t,
                                                                  std::uint64_t) override {
    return {};
  }
  std::expected<bool, MovementSessionError> actor_ordinary_death(ActorStepWorld&, ActorTable&, std::uint64_t,
                                                                 const StepTerrain&, bool) override {
    // The sense is the reverse of death_finished below: true here and false there together keep an
    // actor alive through the tick.
    return true;  // lives on
  }
  // Must agree with actor_ordinary_death; changing one answer alone would describe an actor that
  // both lives on and has finished dying.
  bool death_finished(ActorStepWorld&, std::uint64_t) override { return false; }
  std::expected<bool, MovementSessionError> step_actor_principal(ActorStepWorld&, ActorTable&, std::uint64_t,
                                                                 const StepTerrain&, bool, bool) override {
    // Success holding false, as in actor_prefix_step; a test that needs the other branch has to
    // change this value, not the error side.
    return false;
  }
  std::expected<void, base::TextError> construct_fire_children(ActorStepWorld&, ActorTable&, std::uint64_t,
                                                               const StepTerrain&) override {
    return {};
  }
};

}  // namespace zk::engine::test_doubles
