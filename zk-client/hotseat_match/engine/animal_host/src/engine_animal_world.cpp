// The animal actor's engine world over the tick's actor table, journal, modes, inventory and turn.
#include "zk/animal_host/engine_animal_world.h"

#include <array>

#include "zk/animal_host/animal_host.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/roster.h"

namespace zk::animal_host {

namespace {

// Carries out the world calls of the animal actor on the engine's own tables for the current tick.
// It reads an actor as a snapshot, switches modes through the provider calls, writes requests to
// the journal and passes terrain, recovery and root building to the constructor services. The
// parts are shared and not copied, so a change made by one call, such as a new retreat time, is
// seen by the next. Slots are laid out in blocks of this size, one block for each team.
constexpr std::uint64_t kTeamSlots = 8;

}  // namespace

// The slots behind the actor table and the services behind the mode context are checked too,
// because later calls follow those inner pointers without a test.
EngineAnimalActorWorld::EngineAnimalActorWorld(const EngineAnimalParts& parts) : parts_(parts) {
  ZK_CHECK(parts.actors != nullptr && parts.actors->slots != nullptr && parts.journal != nullptr &&
               parts.modes != nullptr && parts.modes->services != nullptr && parts.inventory != nullptr &&
               parts.turn != nullptr && parts.weapon_acted != nullptr && parts.constructors != nullptr,
           "animal world holds its engine parts");
}

// The view is a copy and does not follow later mode changes or moves, so a caller must ask again
// after a launch. The range is tested before the slot indexes the table and the controls.
std::optional<AnimalActorView> EngineAnimalActorWorld::actor(std::uint64_t slot) const {
  if (slot >= kAnimalActorSlots) return std::nullopt;
  const sim::MatchActorSlot& s = (*parts_.actors->slots)[slot];
  if (!s.occupied()) return std::nullopt;
  const engine::AimControl& aim = parts_.inventory->actor_controls[slot].shooting;
  AnimalActorView view;
  view.mode = s.movement.mode;
  view.x = s.movement.x;
  view.y = s.movement.y;
  view.facing = s.movement.facing;
  view.team = s.movement.team;
  view.member = s.movement.member;
  view.bounce = aim.bounce;
  view.fuse = aim.fuse;
  view.sprite = s.movement.provider.current.sprite;
  view.lock_words = {s.jump_lock, 0};
  return view;
}

std::expected<void, base::TextError> EngineAnimalActorWorld::start_mode(std::uint64_t slot,
                                                                        sim::MovementMode mode,
                                                                        std::optional<std::uint32_t> sprite,
                                                                        std::int32_t phase) {
  // Without a sprite the provider starts with an empty item list, and the phase is not used.
  if (!sprite) return engine::start_actor_provider(*parts_.modes, *parts_.actors, slot, mode, false, {});
  // The sprite is looked up before the mode changes, so an unknown one fails with the actor still
  // in its old mode.
  const sim::ProviderEntry entry = ZK_TRY(parts_.modes->services->lookup_match_sprite(*sprite, phase));
  const std::array<sim::ProviderEntry, 1> items{entry};
  return engine::start_actor_provider(*parts_.modes, *parts_.actors, slot, mode, true, items);
}

// The pose is left unnamed because it has no effect here.
std::expected<void, base::TextError> EngineAnimalActorWorld::return_to_idle(std::uint64_t slot,
                                                                            std::uint32_t) {
  return engine::start_actor_provider(*parts_.modes, *parts_.actors, slot, sim::MovementMode::kIdle, false,
                                      {});
}

std::expected<void, base::TextError> EngineAnimalActorWorld::detach(std::uint64_t slot) {
  return engine::detach_actor_slot(*parts_.modes, *parts_.actors, slot, true);
}

void EngineAnimalActorWorld::consume_pending_ammo(std::uint64_t slot) {
  engine::consume_pending_ammo(*parts_.inventory, slot);
}

std::expected<void, base::TextError> EngineAnimalActorWorld::stage_current_terrain() {
  return parts_.constructors->stage_current_terrain();
}

// The slot is not used: the flush works on the whole journal and the flag belongs to the turn, not
// to one actor.
std::expected<void, base::TextError> EngineAnimalActorWorld::flush_and_mark_used(std::uint64_t) {
  // The flag is set only after the flush has succeeded, so a failed flush does not mark the weapon
  // as used.
  ZK_TRY(engine::flush_actor_requests_text(*parts_.journal, *parts_.actors));
  *parts_.weapon_acted = 1;
  return {};
}

std::expected<void, base::TextError> EngineAnimalActorWorld::push_detached_request(
    std::uint64_t slot, const std::array<std::uint32_t, 4>& payload) {
  // The qualified name is needed, since the plain one would find this method and not the free
  // function.
  return animal_host::push_detached_request(*parts_.journal, slot, payload);
}

// Tells whether the slot belongs to the turn's owner and passes on the turn's retreat times. The
// times are given in either case; the caller applies the bonus only to the owner.
AnimalTurnFacts EngineAnimalActorWorld::turn_facts(std::uint64_t slot) const {
  const sim::TurnRecord& turn = *parts_.turn;
  bool owner = false;
  // Team and member count from 1. Testing for that first keeps the subtraction below from wrapping
  // when one of them is 0.
  if (turn.owner_present != 0 && turn.owner_team >= 1 && turn.owner_member >= 1) {
    // Team 2, member 3 gives (2 - 1) * 8 + 2, which is slot 10.
    owner = (std::uint64_t{turn.owner_team} - 1) * kTeamSlots + (turn.owner_member - 1) == slot;
  }
  return AnimalTurnFacts{owner, turn.retreat_ms, turn.retreat_seconds};
}

void EngineAnimalActorWorld::consume_team_ammo(std::uint64_t slot) {
  // Division gives the team counted from 0: slots 8 to 15 belong to team 1. The result of the
  // charge is dropped, so a refused charge does not stop the animal being built.
  static_cast<void>(engine::charge_selected_weapon(*parts_.inventory, slot / kTeamSlots));
}

std::expected<void, base::TextError> EngineAnimalActorWorld::recover_actor(std::uint64_t slot, bool attack) {
  return parts_.constructors->recover_actor(*parts_.actors, slot, attack);
}

void EngineAnimalActorWorld::set_retreat_ms(std::int32_t retreat_ms) {
  // Written straight into the turn, so turn_facts returns it for the next animal. In a herd the
  // time therefore does not shrink from one animal to the next unless the profile's own time is
  // negative.
  parts_.turn->retreat_ms = retreat_ms;
}

std::expected<void, base::TextError> EngineAnimalActorWorld::construct_animal_root(
    std::uint64_t slot, std::uint64_t weapon, const AnimalLaunchRequest& request) {
  return parts_.constructors->construct_animal_root(*parts_.actors, slot, weapon, request);
}

}  // namespace zk::animal_host
