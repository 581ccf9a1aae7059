// The production world-object effects over the engine parts of a tick (effects.h).
#include "zk/world_objects/effects.h"

#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/fire_host.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_adapters.h"

namespace zk::world_objects {

using base::TextError;

namespace {

constexpr std::uint32_t ef_kObjectEffectKind = 21;
constexpr std::uint32_t ef_kTeamCueKind = 8;

}  // namespace

// Takes raw fixed-point positions and judges them against the terrain, the actor slots and a list
// of objects built afresh on each call. It changes no record, so a caller may test a place before
// it stores anything there. An entry just handed out by the table is still vacant and so cannot
// block its own object.
std::expected<bool, TextError> EngineWorldObjectEffects::footprint_blocked(std::uint32_t selector,
                                                                           std::int32_t x, std::int32_t y,
                                                                           std::uint32_t category_mask) {
  ZK_CHECK(parts_.terrain != nullptr && parts_.footprints != nullptr && parts_.actors != nullptr &&
               parts_.actors->slots != nullptr && parts_.projectiles != nullptr,
           "world-object effects lend the fit's parts");
  // The fit only reads the records: through the const table the tick's undo copies none of them.
  // The fit passes over vacant records, so they are left out of its list, and the table's scan
  // passes over the many it knows to be vacant without reading them.
  const engine::ProjectileTable& records = *parts_.projectiles;
  std::vector<engine::FitObject> objects;
  // The walk ends when next_occupied answers the table's size or more. An empty table therefore
  // gives an empty list, and the fit still runs against terrain and actors.
  for (std::size_t i = records.next_occupied(0); i < records.size(); i = records.next_occupied(i + 1)) {
    const engine::ProjectileRecord& r = records[i];
    // The entity id is derived from the table index, the same id that push_object_cue uses for the
    // object. A removed or inactive record still enters the list, with its last flag false.
    objects.push_back(engine::FitObject{r.world.present, engine::projectile_entity_id(i), r.body.x, r.body.y,
                                        r.vacant(), r.physics_active() != 0 && r.removed() == 0});
  }
  const engine::FootprintFitQuery query{
      *parts_.terrain, parts_.actors->slots->slots(), objects, *parts_.footprints, selector, std::nullopt};
  const engine::FootprintFit fit = ZK_TRY(engine::fit_object_footprint(query, x, y, category_mask));
  return fit.blocked;
}

// Journals the birth of an object's task under its index and appearance together, so two objects
// that use the same entry one after the other keep different identities. retire_task must later be
// given the same pair.
std::expected<void, TextError> EngineWorldObjectEffects::register_task_source(const TaskSource& source) {
  ZK_CHECK(parts_.journal != nullptr, "world-object effects lend the journal");
  // Only bytes 0 and 4 are filled and the rest stay zero: the descriptor {1, 6} becomes 1 0 0 0 6
  // 0 0 0 0 0 0 0.
  std::array<std::uint8_t, 12> payload{};
  payload[0] = source.descriptor[0];
  payload[4] = source.descriptor[1];
  // The index is narrowed to 16 bits here without a test. The creators in events.cpp refuse an
  // index that has no identity before they call this method.
  const engine::PhysicalIdentity key =
      engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(source.index), source.appearance);
  // Class 1, used for dropped crates, is registered at the front, which matches the physical rank
  // 0 such a crate receives. Other classes take the ordinary mode.
  const std::uint8_t mode =
      source.source_class == 1 ? engine::kRegisterSourceAtFront : engine::kRegisterSource;
  // Without an owner the object's own index fills the slot argument, and the flag before it tells
  // the two meanings apart.
  return engine::register_fire_task_source(*parts_.journal, key, mode, source.owner_slot.has_value(),
                                           source.owner_slot.value_or(source.index), payload);
}

std::expected<void, TextError> EngineWorldObjectEffects::flush_actor_requests() {
  ZK_CHECK(parts_.journal != nullptr && parts_.actors != nullptr,
           "world-object effects lend journal and actors");
  return engine::flush_actor_requests_text(*parts_.journal, *parts_.actors);
}

// The appearance goes with the cue because the index alone could also mean an earlier or later
// holder of the same entry.
std::expected<void, TextError> EngineWorldObjectEffects::push_object_cue(std::size_t index,
                                                                         std::uint64_t appearance,
                                                                         const engine::CueRequest& cue) {
  ZK_CHECK(parts_.journal != nullptr, "world-object effects lend the journal");
  return engine::movement_error_text(
      engine::push_unowned_entity_effect(*parts_.journal, engine::projectile_entity_id(index), appearance, 0,
                                         engine::cue_payload(cue), ef_kObjectEffectKind));
}

// This cue belongs to a team and not to an object, so it carries no index or appearance and its
// actor handle is 0.
std::expected<void, TextError> EngineWorldObjectEffects::push_team_cue(std::uint32_t team,
                                                                       std::uint32_t sound) {
  ZK_CHECK(parts_.journal != nullptr, "world-object effects lend the journal");
  engine::CommonCueRecord cue;
  cue.type = 1;
  cue.team = team;
  cue.sound = sound;
  cue.kind = ef_kTeamCueKind;
  cue.flag = 1;
  cue.actor_handle = 0;
  return engine::push_common_cue_receipt(*parts_.journal, cue, parts_.roster);
}

std::expected<void, TextError> EngineWorldObjectEffects::apply_blast(std::size_t index,
                                                                     const FireBlast& blast) {
  ZK_CHECK(parts_.fire != nullptr, "world-object effects lend a fire context");
  // The fire context is shared and keeps its source after the call, so the source must be set
  // before each blast or flame. Otherwise the effect would be credited to whatever burned last.
  parts_.fire->source = engine::FireSource::world_object(index);
  // The blast's power is the knock percentage of the fire notice, its radius the crater's power.
  const engine::FireTerrainNotice notice{blast.x, blast.y, blast.request_class, blast.power, blast.radius, 0};
  return engine::apply_fire_terrain_effects(*parts_.fire, notice, 1);
}

std::expected<void, TextError> EngineWorldObjectEffects::construct_flame(std::size_t index,
                                                                         const FlameSpawn& flame) {
  ZK_CHECK(parts_.fire != nullptr, "world-object effects lend a fire context");
  parts_.fire->source = engine::FireSource::world_object(index);
  // The settings words: direction, the two construction words, burn weight, child delay and the
  // generation.
  engine::FlameRequest request;
  request.x = flame.x;
  request.y = flame.y;
  request.vx = flame.vx;
  request.vy = flame.vy;
  // The settings are read by position. A crate's {0, 4, 1, 3000, 100, 5} gives direction 0,
  // construction {4, 1}, burn weight 3000, child delay 100 and generation 5.
  request.direction = flame.settings[0];
  request.construction = {flame.settings[1], flame.settings[2]};
  request.burn_weight = flame.settings[3];
  request.child_delay = flame.settings[4];
  request.generation = flame.settings[5];
  // Only a failure is passed on; the value of a successful construction is dropped.
  ZK_TRY(engine::construct_flame(*parts_.fire, request));
  return {};
}

// Closes the fire request, so it comes after the blast and all the flames of an explosion. The
// explosion and burst methods of events.cpp call it as their last step.
std::expected<void, TextError> EngineWorldObjectEffects::order_fire_children() {
  ZK_CHECK(parts_.fire != nullptr, "world-object effects lend a fire context");
  return engine::close_fire_request(*parts_.fire);
}

std::expected<void, TextError> EngineWorldObjectEffects::retire_task(std::size_t index,
                                                                     std::uint64_t appearance) {
  ZK_CHECK(parts_.journal != nullptr, "world-object effects lend the journal");
  return engine::release_task_slot(*parts_.journal, index, appearance);
}

}  // namespace zk::world_objects
