// The production world-object effects with every footprint taken as open, so that a test can drop a
// crate at a point it chooses in the air, where the ground check would refuse it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"
#include "zk/world_objects/effects.h"

namespace zk::runtime::testing {

// Answers the footprint query itself and forwards each other effect to a wrapped engine
// implementation, arguments unchanged. Results come back as the inner object gives them, errors
// included, so a failed cue, blast or retirement still reaches the caller. The wrapper keeps no
// state of its own beside that inner object.
class OpenGround final : public world_objects::WorldObjectEffects {
 public:
  explicit OpenGround(const world_objects::EngineEffectParts& parts) : inner_(parts) {}
  // False means not blocked. The arguments are unnamed because none is read: every position gets
  // the same answer, and the query cannot return an error.
  std::expected<bool, base::TextError> footprint_blocked(std::uint32_t, std::int32_t, std::int32_t,
                                                         std::uint32_t) override {
    return false;
  }
  // This and the overrides below must each forward; one that returned success by itself would
  // silently drop the effect.
  std::expected<void, base::TextError> register_task_source(
      const world_objects::TaskSource& source) override {
    return inner_.register_task_source(source);
  }
  std::expected<void, base::TextError> flush_actor_requests() override {
    return inner_.flush_actor_requests();
  }
  std::expected<void, base::TextError> push_object_cue(std::size_t index, std::uint64_t appearance,
                                                       const engine::CueRequest& cue) override {
    return inner_.push_object_cue(index, appearance, cue);
  }
  std::expected<void, base::TextError> push_team_cue(std::uint32_t team, std::uint32_t sound) override {
    return inner_.push_team_cue(team, sound);
  }
  std::expected<void, base::TextError> apply_blast(std::size_t index,
                                                   const world_objects::FireBlast& blast) override {
    return inner_.apply_blast(index, blast);
  }
  std::expected<void, base::TextError> construct_flame(std::size_t index,
                                                       const world_objects::FlameSpawn& flame) override {
    return inner_.construct_flame(index, flame);
  }
  std::expected<void, base::TextError> order_fire_children() override {
    return inner_.order_fire_children();
  }
  std::expected<void, base::TextError> retire_task(std::size_t index, std::uint64_t appearance) override {
    return inner_.retire_task(index, appearance);
  }

 private:
  // Held as a member, not a base: a footprint query it made on itself would get its own answer,
  // not the open one above.
  world_objects::EngineWorldObjectEffects inner_;
};

}  // namespace zk::runtime::testing
