// Tick services that hand every call to other tick services: the base of the wrappers that tests
// and benchmarks put around the production services to time, script or watch one of the calls.
#pragma once

#include "zk/engine/tick.h"

namespace zk::match_testkit {

// Passes each overridden call straight to one wrapped object and hands back its result unchanged,
// errors and null pointers included. A derived wrapper overrides just the calls it wants to time,
// script or watch, and calls this class's version of the method to reach the wrapped services.
// Nothing is cached or checked here, so state lives in the wrapped object and in the caller's
// arguments. Calls that the wrapped object makes on itself don't come back through the wrapper.
class ForwardingTickServices : public engine::TickServices {
 public:
  // Keeps a reference and takes no ownership, so `inner` must outlive this wrapper.
  explicit ForwardingTickServices(engine::TickServices& inner) : inner_(inner) {}

  std::shared_ptr<engine::CpuPlayerRecord> copy_cpu_record(const engine::CpuPlayerRecord& record) override {
    return inner_.copy_cpu_record(record);
  }
  // The world goes on by reference, so changes made by the inner services land in the caller's own
  // object.
  std::expected<std::vector<engine::MatchCommand>, base::TextError> step_computer_player(
      engine::TickWorld& world, const engine::SlotTable& actors,
      const sim::ActorTableTrailer& trailer) override {
    return inner_.step_computer_player(world, actors, trailer);
  }
  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      const engine::TickWorld& world) override {
    return inner_.collect_world_obstacles(world);
  }
  const engine::GirderStamper* girder_stamper() override { return inner_.girder_stamper(); }
  std::span<const engine::ActorStepWeapon> actor_step_weapons() override {
    return inner_.actor_step_weapons();
  }
  engine::ActorStepServices& actor_step_services(engine::TickWorld& world) override {
    return inner_.actor_step_services(world);
  }
  engine::DeathSceneServices* death_scene_services(engine::TickWorld& world) override {
    return inner_.death_scene_services(world);
  }
  const sim::MoverCollisionView* movement_view() override { return inner_.movement_view(); }
  engine::RopeVisitWorld* rope_visit_world(engine::TickWorld& world) override {
    return inner_.rope_visit_world(world);
  }
  // Const here doesn't carry over to `inner_`: a reference member still gives non-const access to
  // its target.
  std::optional<engine::AimChoices> aim_choices(std::uint64_t slot) const override {
    return inner_.aim_choices(slot);
  }
  std::expected<std::size_t, base::TextError> step_presentation_controls(engine::MatchEngine& engine,
                                                                         bool enable,
                                                                         bool short_request) override {
    return inner_.step_presentation_controls(engine, enable, short_request);
  }
  std::expected<void, base::TextError> step_homing_constructors(engine::SlotTable& actors,
                                                                sim::ActorTableTrailer& trailer,
                                                                engine::TickWorld& world) override {
    return inner_.step_homing_constructors(actors, trailer, world);
  }
  std::expected<void, base::TextError> settle_turn(engine::SlotTable& actors, sim::ActorTableTrailer& trailer,
                                                   engine::TickWorld& world,
                                                   const engine::TickMovementContext& context) override {
    return inner_.settle_turn(actors, trailer, world, context);
  }

 private:
  // Private, so derived wrappers go through the forwarding methods; being a reference, it can't be
  // reseated, which also rules out assigning one wrapper to another.
  engine::TickServices& inner_;
};

}  // namespace zk::match_testkit
