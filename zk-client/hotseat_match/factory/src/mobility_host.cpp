/*
 * Joins the engine's tool input and the per-tick step to the mobility tools through a context
 * bound to one slot. BoundMobility gathers the borrowed match records into that context and links
 * it to a mode switch and the controls' steps. MatchMobilityHost turns each engine call into work
 * on the bound context and hands weapon uses to the hanging uses when it has them.
 * step_match_mobility makes a binding of its own, without the host, and runs the lifecycle once
 * two tests have passed. The records belong to the match, so a binding must not outlive the
 * borrows it was built from.
 */
#include "mobility_host.h"

#include <string>

#include "computer_player.h"
#include "hanging_wiring.h"
#include "match_step_resources.h"
#include "zk/base/crash.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/principal_visits.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/terrain_source/terrain_source.h"

#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/request_journal.h"
#include "zk/sim/movement_resources.h"

namespace zk::factory {

using base::TextError;

namespace {
// These are compared with the kind and subkind of a tool's state; subkind 10 counts only together
// with kind 4.
constexpr std::int32_t kMhStrikeKind = 3;
constexpr std::int32_t kMhToolKind = 4;
constexpr std::int32_t kMhTeleportSubkind = 10;
}  // namespace

void MatchMobilityServices::clear_slot_weapon_state(std::uint64_t slot) {
  // An aim starts a weapon's work afresh: the volley and the strikes of an earlier one are gone.
  engine::ActorControls& controls = inventory_->actor_controls[slot];
  // Only these two records go back to their defaults; the slot's other controls, its selection
  // among them, stay as they are. The slot is not range-checked here, so the caller must pass a
  // valid one.
  controls.firearm = engine::FirearmState{};
  controls.melee = engine::MeleeState{};
}

std::expected<void, TextError> MatchMobilityServices::detach_installed_tool(engine::ActorTable& actors,
                                                                            engine::RequestJournal& journal,
                                                                            std::uint64_t slot) {
  // The qualified name matters: unqualified, the call would find this method instead of the free
  // function. The inventory and mobility records come from the members, since the engine's
  // interface does not pass them.
  return mobility_tools::detach_installed_tool(actors, journal, *inventory_, mobility_, slot);
}

BoundMobility::BoundMobility(const MobilityRecords& records, std::uint64_t slot)
    : services_(*records.inventory, records.mobility),
      mode_services_(*records.sprites, *records.inventory),
      controls_(context_) {
  // From here on the contexts take pointers to this object's own members as well as to the lent
  // records. That is why the class cannot be copied: a copy's pointers would still lead into the
  // first object.
  modes_.services = &mode_services_;
  modes_.inventory = records.inventory;
  modes_.journal = records.journal;
  mode_switch_.journal = records.journal;
  mode_switch_.actors = records.actors;
  mode_switch_.terrain = records.terrain;
  mode_switch_.services = &services_;
  mode_switch_.bound_slot = slot;
  context_.actors = records.actors;
  context_.journal = records.journal;
  context_.inventory = records.inventory;
  context_.mobility = records.mobility;
  context_.turn = records.turn;
  context_.weapon_used = records.weapon_used;
  context_.weapons = records.weapons;
  context_.terrain = records.terrain.terrain;
  context_.sprites = records.sprites;
  context_.mode_switch = &mode_switch_;
  context_.modes = &modes_;
  context_.targets = records.targets;
  context_.controls = &controls_;
  context_.receipts = &receipts_;
  context_.slot = slot;
  // A slot outside the table leaves the descriptor at its default instead of reading past the
  // slots; the methods that use the context still get the slot number as given.
  if (slot < sim::kActorSlots) {
    const sim::MovementMode mode = (*records.actors->slots)[slot].movement.mode;
    context_.descriptor =
        mobility_tools::mobility_record_for_mode(*records.inventory, records.weapons, slot, mode);
  }
}

// What the engine asks for as the tool is answered with the slot's current movement mode.
std::expected<sim::MovementMode, TextError> MatchMobilityHost::mobility_context_tool(std::uint64_t slot) {
  return engine::actor_slot_mode(*bound_->context().actors->slots, slot);
}

std::expected<std::int32_t, TextError> MatchMobilityHost::mobility_context_control(std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(mobility_tools::kForeignMobilitySlot));
  // The swing a Bungee release gives is the cord's spring velocity, which the lifecycle keeps in the
  // slot's mobility record.
  const mobility_tools::MobilityContext& c = bound_->context();
  // The mobility span may be shorter than the slot table, even empty; a slot it does not cover
  // answers with the rope swing of its actor controls.
  if (slot < c.mobility.size()) return c.mobility[slot].spring;
  return c.inventory->actor_controls[slot].rope_swing;
}

std::expected<void, TextError> MatchMobilityHost::apply_mobility_control(std::uint64_t slot,
                                                                         sim::MovementMode mode) {
  return bound_->context().controls->apply_mobility_control(slot, mode);
}

std::expected<void, TextError> MatchMobilityHost::end_tool_control(std::uint64_t slot) {
  mobility_tools::MobilityContext& c = bound_->context();
  // The transaction opens before the first change and is committed only after the detach and the
  // flush have both succeeded; a failure in either returns with it uncommitted.
  mobility_tools::MobilityTransaction transaction(c, slot);
  ZK_TRY(mobility_tools::detach_installed_tool(*c.actors, *c.journal, *c.inventory, c.mobility, slot));
  engine::consume_pending_ammo(*c.inventory, slot);
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  transaction.commit();
  return {};
}

// Only success or the error text is passed on; whatever value the command yields is dropped.
std::expected<void, TextError> MatchMobilityHost::start_installed_tool(std::uint64_t slot) {
  ZK_TRY(mobility_tools::handle_mobility_command(bound_->context(), slot));
  return {};
}

std::expected<engine::InstalledToolRecord, TextError> MatchMobilityHost::installed_tool_record(
    std::uint64_t slot) {
  const mobility_tools::MobilityToolState s =
      ZK_TRY(mobility_tools::mobility_tool_state(bound_->context(), slot));
  // A strike is called in from the tool only at a chosen target and direction: before they are
  // chosen the record shows nothing to use, so that the Fire is taken without counting, launching or
  // ending anything (the tool would end its use with no strike in the air).
  // The same holds for a Teleport before its destination is chosen.
  const bool unaimed_strike =
      (s.kind == kMhStrikeKind && hanging_ != nullptr &&
       !hanging_strike_target_chosen(bound_->context().targets, slot)) ||
      (s.kind == kMhToolKind && s.subkind == kMhTeleportSubkind && hanging_ != nullptr &&
       !hanging_teleport_target_chosen(bound_->context().targets, slot));
  // The values are given by position, so their order must match the record's fields. An unaimed
  // strike gives 0, 0, 3: nothing in use, nothing available, but still its real kind. Signed words
  // are cast to unsigned, so -1 travels as 4294967295 and store_installed_tool_words casts it back
  // to -1.
  return engine::InstalledToolRecord{unaimed_strike ? 0u : s.weapon_in_use,
                                     unaimed_strike ? 0u : s.availability,
                                     static_cast<std::uint32_t>(s.kind),
                                     static_cast<std::uint32_t>(s.mode),
                                     static_cast<std::uint32_t>(s.subkind),
                                     static_cast<std::uint32_t>(s.uses),
                                     s.rope_word,
                                     static_cast<std::uint32_t>(s.use_flag),
                                     static_cast<std::uint32_t>(s.settled_use_flag)};
}

// This and the three other weapon uses below share one form: the hanging uses do the work on the
// bound context, or the call fails with a sentence chosen by the use and the hold.
std::expected<void, TextError> MatchMobilityHost::fire_mobility_tool(std::uint64_t slot) {
  if (hanging_ != nullptr) return hanging_->throw_from_mobility(bound_->context(), slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kThrow, HangingHold::kMobilityTool)));
}

std::expected<void, TextError> MatchMobilityHost::store_installed_tool_words(
    std::uint64_t slot, const engine::InstalledToolRecord& r) {
  // The state is read afresh and only four words of it are replaced. The record's other fields are
  // ignored, so the zeros shown for an unaimed strike never reach the stored state.
  mobility_tools::MobilityToolState s = ZK_TRY(mobility_tools::mobility_tool_state(bound_->context(), slot));
  s.uses = static_cast<std::int32_t>(r.count);
  s.rope_word = r.next;
  s.use_flag = static_cast<std::int32_t>(r.flag_a);
  s.settled_use_flag = static_cast<std::int32_t>(r.flag_b);
  return mobility_tools::store_mobility_tool_state(bound_->context(), slot, s);
}

std::expected<void, TextError> MatchMobilityHost::shared_tool_control(std::uint64_t slot) {
  if (hanging_ != nullptr) return hanging_->tool_from_mobility(bound_->context(), slot);
  return std::unexpected(
      TextError(hanging_use_refusal(HangingUse::kAttachedTool, HangingHold::kMobilityTool)));
}

std::expected<void, TextError> MatchMobilityHost::deploy_installed_placed_actor(std::uint64_t slot) {
  if (hanging_ != nullptr) return hanging_->drop_from_mobility(bound_->context(), slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kDrop, HangingHold::kMobilityTool)));
}

std::expected<void, TextError> MatchMobilityHost::admit_strike_target(std::uint64_t slot) {
  if (hanging_ != nullptr) return hanging_->strike_from_mobility(bound_->context(), slot);
  return std::unexpected(TextError(hanging_use_refusal(HangingUse::kStrike, HangingHold::kMobilityTool)));
}

std::expected<sim::ProviderEntry, TextError> MatchMobilityHost::lookup_match_sprite(std::uint32_t sprite,
                                                                                    std::int32_t phase) {
  return bound_->context().sprites->lookup_match_sprite(sprite, phase);
}

}  // namespace zk::factory

namespace zk::factory {

std::expected<void, engine::MovementSessionError> step_match_mobility(
    engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot, engine::TickWorld& tick,
    const MatchStepResources& resources, std::span<engine::StrikeAim> targets,
    std::span<mobility_tools::MobilityRecord> mobility) {
  ZK_CHECK(tick.configuration != nullptr && world.inventory != nullptr && world.death_scenes != nullptr &&
               world.death_scenes->journal != nullptr && resources.sprites != nullptr &&
               resources.footprints != nullptr,
           "actor step world holds the mobility tools' records");
  {
    // Binding the tools' context is dear, and most tumbets use no tool: the quick test answers for
    // them from the records the lifecycle test reads, before anything is bound.
    const auto turn = tick.turn.borrow();
    // The turn is borrowed for reading in a block of its own, so that this borrow has ended before
    // the mutable one below is taken.
    if (!controls::mobility_lifecycle_may_be_due(actors, *world.inventory, mobility, turn->turn, slot))
      return {};
  }
  bool tool_used = false;
  // The initial false is only a placeholder until the step has run; afterwards just success or
  // failure is looked at, not the value.
  std::expected<bool, TextError> stepped = false;
  {
    auto turn = tick.turn.borrow_mut();
    auto objects = tick.world_objects.borrow();
    MobilityRecords records;
    records.actors = &actors;
    records.journal = world.death_scenes->journal;
    records.inventory = world.inventory;
    records.mobility = mobility;
    records.turn = &turn->turn;
    // The tools report a use through this local flag, which is read after the borrows of the turn
    // and objects have ended.
    records.weapon_used = &tool_used;
    records.weapons = tick.configuration->weapons;
    records.sprites = resources.sprites;
    records.targets = targets;
    // The binding's terrain carries no holders; the lifecycle step gets a second terrain, which
    // adds the projectiles and graves.
    records.terrain = engine::ActorTerrain{world.terrain, world.changes, world.girders, nullptr};
    BoundMobility bound(records, slot);
    // The quick test can let through a slot with nothing due; this one decides on the bound
    // context.
    if (!controls::mobility_lifecycle_due(bound.context(), slot)) return {};
    MatchActorHolders holders(*resources.footprints);
    // The holders point into the borrowed world objects, so they must stay within this block.
    holders.bind(&objects->projectile, &objects->grave);
    // The words start empty on each call, so nothing in them carries over from another slot or
    // tick.
    engine::SlotTerrainWordTable words{};
    controls::LifecycleTerrain terrain;
    terrain.terrain = engine::ActorTerrain{world.terrain, world.changes, world.girders, &holders};
    terrain.words = &words;
    terrain.height = terrain_source::terrain_layout_view(*world.terrain).height;
    stepped = controls::step_mobility_lifecycle(bound.context(), terrain, slot);
  }
  // The tool's own sentence survives only in last_failure, which may be null; the returned error
  // names just the visit that failed. Returning here also leaves the fired flag unset, even if the
  // tool had reported a use.
  if (!stepped) {
    if (world.last_failure != nullptr) *world.last_failure = std::string(stepped.error().message());
    return std::unexpected(engine::MovementSessionError::invalid(engine::kMobilitySynchronousActorVisit));
  }
  if (tool_used) tick.settlement.borrow_mut()->weapon_fired = true;
  return {};
}

}  // namespace zk::factory
