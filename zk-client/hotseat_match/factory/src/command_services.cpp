/*
 * Carries one tick's commands into the engine's command dispatch and returns its result.
 * dispatch_match_commands keeps a copy of the control state, then the function behind it borrows
 * the tick's cells and builds a MatchCommandWorld, a SlotMovementInput and a MatchCommandConsumers
 * over them. engine::dispatch_tick_commands works on that world and calls back into the consumers,
 * which gather pointers into short-lived record structs and pass them to the wiring for controls,
 * ropes, mobility and weapons. These objects point into the tick, the resources and the control
 * state, so they must not outlive the call. A failed dispatch puts the control state back.
 */
#include "command_services.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "animal_wiring.h"
#include "hanging_wiring.h"
#include "kamikaze_wiring.h"
#include "match_step_resources.h"
#include "mobility_host.h"
#include "nuclear_wiring.h"
#include "placed_wiring.h"
#include "rope_services.h"
#include "strike_wiring.h"
#include "terrain_tool_wiring.h"
#include "turn_services_detail.h"
#include "utility_wiring.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/controls/shot_choices.h"
#include "zk/controls/weapon_selection.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/animal_input.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_command.h"
#include "zk/engine/mobility_input.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/weapon_commands.h"
#include "zk/masks/footprints.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/movement_tick.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory {
namespace command_services_detail {

using base::TextError;
using engine::CommandTag;
using engine::CommandWorld;
using engine::MatchCommand;
using engine::MovementSessionError;
using sim::MovementMode;

namespace tsd = turn_services_detail;

// All 32 bits are set, so the mask put into the movement collision view leaves no category bit
// out.
constexpr std::uint32_t cs_mover_categories = 0xFFFFFFFFu;
constexpr std::uint64_t cs_team_slots = 8;

MovementSessionError cs_invalid(std::string_view text) {
  return MovementSessionError::invalid(text);
}

// A part of the match that does not exist yet: its sentence as the tick's failure detail, and the
// dispatch's invalid error with the same text.
MovementSessionError cs_unavailable(CommandWorld& world, std::string_view text) {
  // The detail cell is optional here: when it is null the sentence still reaches the caller
  // through the returned error.
  if (world.failure_detail != nullptr) *world.failure_detail = std::string(text);
  return cs_invalid(text);
}

// The plane of the terrain the stage sees.
sim::BitPlane cs_step_plane(const engine::StepTerrain& terrain) {
  ZK_CHECK(terrain.source != nullptr, "command dispatch holds its terrain");
  // The view starts with the layout of the source; a changed plane replaces only the bytes behind
  // it, so every other property still comes from the source.
  sim::BitPlane plane = terrain_source::terrain_layout_view(*terrain.source).plane;
  if (terrain.changed != nullptr) {
    // valid_len is kept from the source, so the changed plane must have exactly that many bytes.
    // With a shorter one the view would reach past the end of the buffer.
    ZK_CHECK(terrain.changed->plane.size() == plane.valid_len,
             "changed terrain keeps the layout of its source");
    // The view borrows these bytes and does not own them, so the changed terrain must stay alive
    // and unresized while the plane is in use.
    plane.data = terrain.changed->plane.data();
    plane.data_len = terrain.changed->plane.size();
  }
  return plane;
}

// Turns the contact category of a world row into the selector for select_projectile_footprint: 14
// gives 4, 23 gives 6, and any other value, 0 included, gives 3. A new category with a footprint
// of its own needs a case here, or its bodies are checked with the footprint of selector 3.
std::uint32_t cs_category_selector(std::uint8_t category) noexcept {
  switch (category) {
    case 14:
      return 4;
    case 23:
      return 6;
    default:
      return 3;
  }
}

// The world bodies a tumbet's movement input is checked against, each with the footprint of its
// contact category (the world rows were made from the same footprints: a missing one is a broken
// invariant).
std::vector<sim::MoverBody> cs_world_bodies(std::span<const engine::ObstacleEntry> rows,
                                            const masks::MatchFootprints& footprints) {
  std::vector<sim::MoverBody> bodies;
  bodies.reserve(rows.size());
  for (const engine::ObstacleEntry& row : rows) {
    sim::MoverBody body;
    body.slot = row.slot;
    body.x = row.x;
    body.y = row.y;
    body.category = row.category;
    body.kind = 1;
    // A row without contact is still added, only marked inactive, so the bodies keep the number
    // and order of the rows: for contacts 1, 0, 2 the result is three bodies, the middle one
    // inactive.
    body.active = row.contact != 0;
    const auto selected = masks::select_projectile_footprint(footprints, cs_category_selector(row.category));
    ZK_CHECK(selected.has_value(), "checked owned footprint");
    // The expected holds a pointer, hence the double dereference. Shape and offsets are taken from
    // the same footprint; mixing two would shift the body against its row position.
    body.footprint = masks::owned_footprint_view(**selected);
    body.offset_x = (*selected)->offset_x;
    body.offset_y = (*selected)->offset_y;
    bodies.push_back(body);
  }
  return bodies;
}

// The movement system of the tumbets: a movement input code goes to the slot's movement session
// against the stage's terrain and the world bodies; the slot changes only on success.
class SlotMovementInput final : public controls::MovementInput {
 public:
  // Bodies, plane and footprint are prepared once and serve every movement input of the dispatch,
  // so a later command meets the same obstacle positions as an earlier one. The view's own x and y
  // are not set here because they depend on the tumbet that moves.
  SlotMovementInput(const engine::StepTerrain& terrain, std::span<const engine::ObstacleEntry> obstacles,
                    const masks::MatchFootprints& footprints)
      : bodies_(cs_world_bodies(obstacles, footprints)) {
    view_.terrain = cs_step_plane(terrain);
    view_.footprint = masks::owned_footprint_view(footprints.tumbet);
    view_.offset_x = footprints.tumbet.offset_x;
    view_.offset_y = footprints.tumbet.offset_y;
    view_.category_mask = cs_mover_categories;
    view_.bodies = bodies_;
  }

  std::expected<void, MovementSessionError> movement_input(CommandWorld& world, std::uint64_t slot,
                                                           std::uint32_t code) override {
    // Both ends are accepted, and the check relies on the movement codes lying in one unbroken
    // range from kInputWalkLeft to kInputVerticalJump. A movement code added outside that range
    // would be refused here before the slot is even looked at.
    if (code < sim::kInputWalkLeft || code > sim::kInputVerticalJump) {
      return std::unexpected(MovementSessionError::unavailable_input(code));
    }
    if (!engine::slot_holds_actor(*world.actors->slots, slot))
      return std::unexpected(engine::actor_slot_error());
    // The input is applied to a copy, so whatever apply_control_input has written before it
    // reports an error is dropped with the copy.
    sim::MatchActorSlot moved = (*world.actors->slots)[slot];
    // view_ is shared by all slots of the tick, so the position of this tumbet goes into a copy
    // and does not leak into the next input.
    sim::MoverCollisionView view = view_;
    view.x = moved.movement.x;
    view.y = moved.movement.y;
    if (auto applied = sim::apply_control_input(moved, view, code); !applied) {
      return std::unexpected(MovementSessionError::actor_slot(slot, std::move(applied.error())));
    }
    world.actors->slots->edit(slot) = std::move(moved);
    return {};
  }

 private:
  std::vector<sim::MoverBody> bodies_;
  sim::MoverCollisionView view_{};
};

// What the consumers work on beside the CommandWorld.
struct ConsumerParts {
  // The parts are references, pointers and spans into the frame of the dispatch and the tick, so
  // all of them must outlive the consumers. Only the last three may be left null; the dispatch
  // below fills them all.
  engine::TickWorld& tick;
  engine::ActorStepWorld& step;
  const MatchStepResources& resources;
  const controls::ControlTables& tables;
  controls::MovementInput& movement;
  engine::ProjectileTable& projectiles;
  std::span<engine::StrikeAim> aims;
  std::span<mobility_tools::MobilityRecord> mobility;
  PlacedCommandParts& placed;
  animal_host::AnimalActorTable& animals;
  const engine::GraveTable* graves = nullptr;      // the bodies a torch exit settles against
  engine::TickEnvironment* environment = nullptr;  // whose water a Nuclear Bomb from the hang raises
  std::optional<terrain_source::TerrainCheckpoint>* held = nullptr;  // renewed by a Girder from the hang
};

// The callback side of the dispatch. It keeps nothing of its own between two calls: p_ only refers
// to outside records, and each call builds the hosts it needs as locals. An effect that has to
// last must therefore be written into those records or into the CommandWorld.
class MatchCommandConsumers final : public engine::TickCommandConsumers {
 public:
  explicit MatchCommandConsumers(ConsumerParts parts) : p_(parts) {}

  std::expected<std::optional<std::uint32_t>, MovementSessionError> next_menu_weapon(
      CommandWorld& world, std::uint64_t team_index, bool selected, std::uint32_t selected_id) override {
    return controls::next_menu_weapon(world, team_index, selected, selected_id);
  }
  bool controller_input_counts(CommandWorld& world, std::uint64_t slot,
                               const MatchCommand& command) override {
    return controls::mark_turn_acted(world, slot, command);
  }
  std::expected<engine::ControlCaption, MovementSessionError> apply_control_input(CommandWorld& world,
                                                                                  const MatchCommand& command,
                                                                                  std::uint64_t slot,
                                                                                  bool from_cpu) override {
    // p_.movement is the SlotMovementInput of this dispatch, so a movement made while controls are
    // applied is checked against the stage's plane and bodies.
    return controls::apply_control(world, command, slot, from_cpu, p_.tables, p_.movement);
  }
  std::expected<void, MovementSessionError> weapon_selection_state(CommandWorld& world,
                                                                   std::uint64_t slot) override {
    return controls::activate_remembered_weapon(world, slot, p_.tables, p_.movement);
  }

  std::expected<bool, MovementSessionError> animal_owner_input(CommandWorld& world,
                                                               const MatchCommand& command,
                                                               std::uint64_t slot) override {
    // This input reaches animals already released, which are kept in the projectile table. The
    // animal actors in p_.animals, which handle the release itself, are used by
    // apply_weapon_command instead.
    return match_animal_owner_input(world, command, slot, p_.projectiles);
  }
  std::expected<void, TextError> deploy_placed_explosive(CommandWorld& world, std::uint64_t slot) override {
    return p_.placed.deploy_from_hang(world, slot);
  }
  std::expected<bool, TextError> step_rope_input(CommandWorld& world, const MatchCommand& command,
                                                 std::uint64_t slot, const RopeInput& input) override {
    // The hanging records keep the address of `tools`, so it has to be a named local declared
    // before `hanging`, which is then destroyed first.
    TerrainToolCommandRecords tools = hanging_tool_records(world);
    MatchHangingUses hanging(hanging_records(world, &tools));
    return step_match_rope_input(world, command, slot, input.mode, input.phase_one, *p_.tick.configuration,
                                 *p_.resources.sprites, &hanging);
  }
  std::expected<bool, MovementSessionError> mobility_tool_input(
      CommandWorld& world, const MatchCommand& command, std::uint64_t slot,
      const sim::MatchActorSlot& slot_copy) override {
    MobilityRecords records;
    records.actors = world.actors;
    records.journal = world.journal;
    records.inventory = world.inventory;
    records.mobility = p_.mobility;
    records.turn = world.turn;
    // Mobility tools write the world's used mark directly. apply_weapon_command differs: it
    // collects its marks in local bytes and transfers them only after success.
    records.weapon_used = world.weapon_acted;
    records.weapons = world.weapons;
    records.sprites = p_.resources.sprites;
    records.targets = p_.aims;
    records.terrain = engine::ActorTerrain{p_.tick.terrain, p_.step.changes, p_.step.girders, nullptr};
    // The mode switch and the host both come from this object, which is tied to one slot.
    // context.bound_slot below must name the same slot, or the input would be handled for one
    // tumbet with the records of another.
    BoundMobility bound(records, slot);
    TerrainToolCommandRecords tools = hanging_tool_records(world);
    MatchHangingUses hanging(hanging_records(world, &tools));
    MatchMobilityHost host(bound, &hanging);
    engine::MobilityInputContext context;
    context.actors = world.actors;
    context.journal = world.journal;
    context.inventory = world.inventory;
    context.turn = world.turn;
    context.weapons = world.weapons;
    context.targets = p_.aims;
    context.terrain = p_.tick.terrain;
    context.mode_switch = &bound.mode_switch();
    context.host = &host;
    context.bound_slot = slot;
    context.failure_detail = world.failure_detail;
    return engine::mobility_tool_input(context, command, slot, slot_copy);
  }
  std::expected<bool, MovementSessionError> apply_weapon_command(CommandWorld& world,
                                                                 const MatchCommand& command,
                                                                 const sim::MatchActorSlot& slot_copy,
                                                                 std::uint64_t slot, bool may_act) override {
    // This check comes before anything is armed or bound, so a command refused for want of a host
    // changes nothing but the failure detail.
    if (const std::optional<std::string_view> missing = missing_host(world, command, slot_copy, slot)) {
      return std::unexpected(cs_unavailable(world, *missing));
    }
    std::uint8_t changed = 0;
    // inventory_base carries what is fixed for the whole command world, such as the weapon table,
    // sprites, terrain and clock. Each command takes a copy and adds its own slot, its journal and
    // the address of its `changed` byte, which must not stay behind in the shared base.
    engine::InventoryContext utilities = world.inventory_base;
    utilities.actors = world.actors;
    utilities.control = world.inventory;
    utilities.turn = world.turn;
    utilities.turn_words = world.turn_words;
    utilities.journal = world.journal;
    utilities.changed = &changed;
    utilities.slot = slot;
    std::uint8_t acted = 0;
    // The context collects pointers to hosts that are locals of this function. They are declared
    // in the outer scope, not in inner blocks, so that all of them are still alive when
    // engine::apply_weapon_command runs.
    engine::WeaponCommandContext context;
    context.weapons = world.weapons;
    context.inventory = world.inventory;
    context.turn = world.turn;
    context.actors = world.actors;
    context.journal = world.journal;
    context.random = world.random;
    context.projectiles = &p_.projectiles;
    context.utilities = &utilities;
    context.terrain = p_.tick.terrain;
    context.changes = p_.step.changes;
    context.girders = p_.resources.girders;
    context.weapon_acted = &acted;
    context.failure_detail = world.failure_detail;
    // The trailer of the step is optional; without one the context byte given to the strike,
    // nuclear, animal and kamikaze hosts is 0.
    MatchStrikeCommand strikes(StrikeCommandRecords{
        world.weapons, world.inventory, world.turn, world.journal, world.actors, world.random, p_.aims,
        p_.resources.sprites, p_.tick.terrain->roof,
        p_.step.trailer != nullptr ? p_.step.trailer->entry_context.context : std::uint8_t{0}});
    context.strikes = &strikes.context();
    MatchNuclearCommand nuclear(
        *p_.resources.sprites, *world.inventory, *world.journal,
        p_.step.trailer != nullptr ? p_.step.trailer->entry_context.context : std::uint8_t{0});
    nuclear.bind(context, *p_.tick.configuration);
    // The Fire test is passed in as a flag, so this call is made for an Aim or a SkipTurn as well.
    // It is paired with settle_fire after the command.
    nuclear.arm_fire(*world.inventory, world.weapons, p_.tables.armed,
                     static_cast<CommandTag>(command.kind()) == CommandTag::Fire, slot);
    p_.placed.bind(context);
    // context.held is read here, after nuclear.bind and placed.bind have received the context;
    // this function does not set it itself. Keep the construction below those two calls, so that a
    // value they store is the one the tools see.
    MatchTerrainToolCommands tools(TerrainToolCommandRecords{&world, &p_.tick, p_.step.changes, &p_.resources,
                                                             p_.aims, p_.tables.armed, context.held, &acted,
                                                             &p_.projectiles, p_.graves});
    context.terrain_tools = &tools.context();
    // The values are given by position and must follow the field order of AnimalCallRecords. The
    // two nulls are `modes` and `sequence`: the call then makes its own mode context from
    // configuration_byte and borrows the projectile sequence from the tick.
    AnimalCallRecords animal_records{&p_.animals,
                                     p_.tick.configuration,
                                     &p_.resources,
                                     world.actors,
                                     world.journal,
                                     nullptr,
                                     0,
                                     world.inventory,
                                     world.turn,
                                     &acted,
                                     &p_.projectiles,
                                     nullptr,
                                     &p_.tick,
                                     p_.tick.terrain,
                                     p_.step.changes,
                                     p_.resources.girders};
    // The byte has to be in place before MatchAnimalActors is built from the records on the next
    // line; without a trailer it keeps the 0 given above.
    if (p_.step.trailer != nullptr)
      animal_records.configuration_byte = p_.step.trailer->entry_context.context;
    MatchAnimalActors animals(animal_records);
    context.animals = &animals.commands();
    // The exit record must be armed before the command is applied, because the Fire that begins
    // the animal use happens inside apply_weapon_command below.
    arm_animal_use(world, command, slot_copy, slot, may_act);
    MatchKamikazeCommand kamikaze(KamikazeCommandRecords{
        &world, &p_.tick, p_.step.changes, &p_.resources, &p_.projectiles, p_.graves,
        p_.step.trailer != nullptr ? p_.step.trailer->entry_context.world_height : 0,
        p_.step.trailer != nullptr ? p_.step.trailer->entry_context.context : std::uint8_t{0}});
    context.melee = &kamikaze.melee();
    kamikaze.arm(command, slot_copy, slot, may_act);
    UtilityFireArming utility;
    utility.arm(*world.inventory, world.weapons, static_cast<CommandTag>(command.kind()) == CommandTag::Fire,
                slot, may_act);
    // The result is kept and not unwrapped at once, so that the utility and nuclear arming can be
    // settled whether the command succeeded or failed.
    const auto applied = engine::apply_weapon_command(context, command, slot_copy, slot, may_act);
    utility.settle(*world.inventory);
    nuclear.settle_fire(*world.inventory);
    // ZK_TRY leaves the function on an error. The two settle calls above thus run for a failed
    // command too, while kamikaze.settle and the used mark below are reached only after a success.
    const bool taken = ZK_TRY(std::move(applied));
    kamikaze.settle();
    // The mark is only ever raised here. With acted 0 and changed 1 it becomes true; with both 0
    // it keeps its value, so a later command that uses nothing does not wipe out the mark of an
    // earlier one.
    if (acted != 0 || changed != 0) *world.weapon_acted = true;
    return taken;
  }
  std::expected<void, TextError> refresh_terrain_copy(CommandWorld&) override {
    return p_.placed.refresh_terrain_copy();
  }
  std::expected<void, TextError> bind_rope_movement_sprites(CommandWorld& world, std::uint64_t slot,
                                                            std::uint32_t weapon_id) override {
    return bind_match_rope_sprites(world, slot, weapon_id, *p_.resources.sprites);
  }

 private:
  // The records of the uses from the hang.
  // The terrain tools' command records of a Girder placed from the hang; its acted byte is the
  // hanging uses' own.
  TerrainToolCommandRecords hanging_tool_records(CommandWorld& world) const {
    return TerrainToolCommandRecords{&world,          &p_.tick, p_.step.changes, &p_.resources,   p_.aims,
                                     p_.tables.armed, p_.held,  nullptr,         &p_.projectiles, p_.graves};
  }
  HangingUseRecords hanging_records(const CommandWorld& world, const TerrainToolCommandRecords* tools) const {
    HangingUseRecords records{world.weapons, p_.aims, &p_.placed.roots(), &p_.projectiles};
    // Only the pointer is stored: the caller must keep the tool records alive for as long as it
    // uses the returned records.
    records.tools = tools;
    records.turn = world.turn;
    records.random = world.random;
    records.terrain = p_.tick.terrain;
    records.recovery_view = world.inventory_base.recovery_view;
    records.camera = world.camera;
    records.tick = &p_.tick;
    records.mobility = p_.mobility;
    records.targets = p_.aims;
    records.sprites = p_.resources.sprites;
    records.environment = p_.environment;
    // Without a trailer the water level keeps the default of HangingUseRecords.
    if (p_.step.trailer != nullptr) records.water_level = p_.step.trailer->entry_context.world_height;
    records.nuclear_rise = p_.tick.configuration->nuclear.mode;
    records.nuclear_retreat_ms = p_.tick.configuration->nuclear.retirement_ms;
    records.weapon_used = world.weapon_acted;
    records.payload_roots = &p_.placed.placed_roots();
    records.team_count = static_cast<std::uint32_t>(p_.tick.configuration->teams.size());
    return records;
  }

  // The host a weapon command would need and the match does not have, by the weapon commands' own
  // routing (weapon_commands.h); nothing when the command needs none.
  std::optional<std::string_view> missing_host(const CommandWorld& world, const MatchCommand& command,
                                               const sim::MatchActorSlot& copy, std::uint64_t slot) const {
    const engine::ActorControls& controls = world.inventory->actor_controls[slot];
    // selected_weapon is an index into the configured weapons, not a weapon id. With no selection,
    // or an index past the list, no host is reported missing and the command goes on to the
    // engine.
    if (controls.selection_present == 0 || controls.selected_weapon >= world.weapons.size())
      return std::nullopt;
    const weapons::ConfiguredWeapon& weapon = world.weapons[controls.selected_weapon];
    const auto tag = static_cast<CommandTag>(command.kind());
    const WeaponCommandUse use = tag == CommandTag::Fire       ? WeaponCommandUse::kFire
                                 : tag == CommandTag::Aim      ? WeaponCommandUse::kAim
                                 : tag == CommandTag::SkipTurn ? WeaponCommandUse::kSkipTurn
                                                               : WeaponCommandUse::kOther;
    // The weapon id is compared first, so the projectile table is searched for the team's remote
    // bodies only when this weapon is selected.
    const bool remote = weapon.id == engine::kRemoteBurstWeapon &&
                        engine::team_has_remote_bodies(p_.projectiles, copy.movement.team);
    const WeaponHostRow* row = unhosted_weapon_command(weapon, use, copy.movement.mode, remote);
    if (row == nullptr) return std::nullopt;
    return row->refusal;
  }

  ConsumerParts p_;
};

}  // namespace command_services_detail

// Owns the objects that the command world and its tables only point to. It lives on the heap
// behind storage_, so their addresses stay the same until the MatchCommandWorld is destroyed.
struct MatchCommandWorld::Storage {
  Storage(const configuration::MatchConfiguration& configuration,
          const engine::ControllerPosition& controller, const MatchStepResources& resources)
      : utility_weapons(configuration),
        replies(configuration, controller),
        captions{resources.captions != nullptr
                     ? *resources.captions
                     : static_cast<const engine::RootCaptionTables&>(absent_captions),
                 resources.activation_prefix} {
    // A weapon with a selection word may be remembered and re-activated at its tumbet's next turn.
    for (std::size_t code = 0; code < activation.size(); ++code) {
      activation[code] = configuration.selection_words[code] != 0 ? 1 : 0;
    }
  }

  // The inventory actions' weapon table.
  const UtilityWeaponTable utility_weapons;
  UtilityReplies replies;
  // The match's caption tables when the preparation gave them; otherwise every caption is absent.
  const command_services_detail::tsd::AbsentCaptionTables absent_captions{};
  // Must stay declared after absent_captions: members are built in declaration order, and this one
  // refers to absent_captions when the resources bring no caption tables.
  const engine::CaptionContext captions;
  // The fuse settings of the selected weapons over the command world's inventory and control tables
  // (made once both exist).
  std::optional<controls::SelectedWeaponFuses> fuses{};
  std::array<std::uint8_t, configuration::kWeaponSlots> activation{};
};

MatchCommandWorld::MatchCommandWorld(const CommandRecords& records, const engine::TickWorld& tick,
                                     const MatchStepResources& resources, MatchControlState& state) {
  // Only the pointers listed here are required. The camera, its teams and bounds, the actor
  // inventory and the recovery view are not checked, and a null one is passed on or, for the
  // bounds, skipped.
  ZK_CHECK(tick.configuration != nullptr && tick.terrain != nullptr && records.actors != nullptr &&
               records.random != nullptr && records.inventory != nullptr && records.turn != nullptr &&
               records.journal != nullptr && records.cycle != nullptr && records.failure_detail != nullptr &&
               records.weapon_acted != nullptr && records.hud != nullptr && records.projectiles != nullptr,
           "command world holds its records");
  const configuration::MatchConfiguration& configuration = *tick.configuration;
  // The storage has to exist before the world is filled, since the world takes the addresses of
  // its captions, fuses, replies and weapon table.
  storage_ = std::make_unique<Storage>(configuration, records.cycle->controller, resources);

  engine::CommandWorld& w = world;
  w.actors = records.actors;
  w.random = records.random;
  w.inventory = records.inventory;
  w.turn = &records.turn->turn;
  w.turn_words = &records.turn->control;
  w.journal = records.journal;
  w.records = records.cycle;
  w.failure_detail = records.failure_detail;
  w.weapon_acted = records.weapon_acted;
  // The step holds the inventory record without its manual-selection lock (TickInventory's
  // `manual_selection_locked`): the lock reads as clear until the step carries it.
  w.manual_selection_locked = 0;
  w.selection_mode = records.selection_mode;
  w.hud = &records.hud->hud;
  w.announcements = &records.hud->announcements;
  w.captions = &storage_->captions;
  storage_->fuses.emplace(*records.inventory, configuration.weapons, tables);
  // The pointer goes to the value inside the optional, so the fuses must not be emplaced again or
  // reset while the world is in use.
  w.fuses = &*storage_->fuses;
  w.strike_aims = state.aims;
  w.actor_inventory = records.actor_inventory;
  w.projectiles = records.projectiles;
  w.camera = records.camera;
  w.camera_teams = records.camera_teams;
  if (records.camera_bounds != nullptr) w.camera_bounds = *records.camera_bounds;
  w.teams = configuration.teams;
  // Both sizes bound the loop. With room for 8 teams and a roster of 3, entries 0 to 2 receive
  // their counts and the others keep their initial value.
  for (std::size_t t = 0; t < w.members.size() && t < configuration.roster.size(); ++t) {
    w.members[t] = configuration.roster[t].count;
  }
  w.team_count = configuration.teams.size();
  w.weapons = configuration.weapons;
  w.match_clock = records.match_clock;
  w.terrain_length = records.terrain_length;
  w.staged_terrain_length = records.staged_terrain_length;
  w.inventory_base.weapons = storage_->utility_weapons.table();
  w.inventory_base.sprites = resources.sprites;
  w.inventory_base.terrain = tick.terrain;
  w.inventory_base.recovery_view = records.recovery;
  w.inventory_base.services = &storage_->replies;
  // The same clock value as w.match_clock, so the inventory actions and the dispatch agree on the
  // time.
  w.inventory_base.now = records.match_clock;

  const terrain_source::TerrainLayoutView layout = terrain_source::terrain_layout_view(*tick.terrain);
  tables.catalogue = configuration.descriptor;
  tables.activation = storage_->activation;
  tables.terrain_width = layout.width;
  tables.terrain_height = layout.height;
  tables.sprites = resources.sprites;
  // The tables point straight at the armed records of the control state, so changes made through
  // them land there at once. That is why dispatch_match_commands needs its copy to undo a failed
  // dispatch.
  tables.armed = &state.armed;
}

// Defined here because the unique_ptr needs the complete Storage type to delete it, and Storage is
// defined only in this source.
MatchCommandWorld::~MatchCommandWorld() = default;

// Does the work directly on `state` and leaves it as it is on failure. Call it through
// dispatch_match_commands, which restores the records.
static std::expected<void, engine::MovementSessionError> dispatch_commands_on_state(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    std::span<const engine::ObstacleEntry> world_obstacles, engine::TickWorld& tick,
    const MatchStepResources& resources, MatchControlState& state) {
  ZK_CHECK(tick.configuration != nullptr && tick.terrain != nullptr && resources.sprites != nullptr &&
               resources.footprints != nullptr,
           "command dispatch holds the match resources");
  ZK_CHECK(world.inventory != nullptr && world.last_failure != nullptr && world.death_scenes != nullptr &&
               world.death_scenes->journal != nullptr && world.random != nullptr,
           "actor step world holds the dispatch's records");

  // These borrows are held until the function returns, because the records below take addresses
  // inside them. They are declared first and so released last, after the command world, the placed
  // parts and the consumers are gone.
  auto turn = tick.turn.borrow_mut();
  auto cycle = tick.turn_cycle.borrow_mut();
  auto hud = tick.root_hud.borrow_mut();
  auto settlement = tick.settlement.borrow_mut();
  auto objects = tick.world_objects.borrow_mut();
  auto environment = tick.environment.borrow_mut();
  auto held = tick.held_terrain.borrow_mut();

  CommandRecords records;
  records.actors = &actors;
  records.random = world.random;
  records.inventory = world.inventory;
  records.turn = &*turn;
  records.journal = world.death_scenes->journal;
  records.cycle = &*cycle;
  records.failure_detail = world.last_failure;
  // The used mark of the weapon commands is the settlement's weapon_fired, so it remains in the
  // tick after the dispatch is over.
  records.weapon_acted = &settlement->weapon_fired;
  records.hud = &*hud;
  records.projectiles = &objects->projectile;
  records.selection_mode = environment->controller.selection_mode;
  records.camera = world.camera;
  records.camera_teams = world.team_table;
  records.camera_bounds = world.camera_bounds;
  records.match_clock = world.active_elapsed;
  records.terrain_length = command_services_detail::cs_step_plane(terrain).valid_len;
  // The staged length is set only while a terrain checkpoint is held; otherwise it keeps the
  // default of CommandRecords.
  if (held->has_value()) records.staged_terrain_length = (*held)->plane.size();
  records.recovery = world.death_scenes->view;
  records.actor_inventory = world.actor_inventory;
  MatchCommandWorld command(records, tick, resources, state);

  command_services_detail::SlotMovementInput movement(terrain, world_obstacles, *resources.footprints);
  PlacedCommandParts placed(tick, resources, world, actors, *records.journal, terrain, *objects, *turn, *held,
                            settlement->weapon_fired);
  // Built last, since it takes command.tables, the movement input and the placed parts by
  // reference. The torch's graves, the environment and the held checkpoint are passed as pointers
  // into the cells borrowed above.
  command_services_detail::MatchCommandConsumers consumers(command_services_detail::ConsumerParts{
      tick, world, resources, command.tables, movement, objects->projectile, state.aims, state.mobility,
      placed, state.animals, &objects->grave, &*environment, &*held});
  return engine::dispatch_tick_commands(command.world, tick.commands, tick.cpu_command_count, consumers);
}

std::expected<void, engine::MovementSessionError> dispatch_match_commands(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    std::span<const engine::ObstacleEntry> world_obstacles, engine::TickWorld& tick,
    const MatchStepResources& resources, MatchControlState& state) {
  // A tick without commands ends here, before the control state is copied or any cell is borrowed.
  if (tick.commands.empty()) return {};
  // The records change only when the whole dispatch succeeded: the dispatch works on them in place,
  // and a failure puts back the copy taken before it. Nothing the dispatch reaches holds the records
  // but through `state` (the consumers, the command world and its tables are built over it here), so
  // working in place reads what working on a copy would, at one copy a tick instead of two.
  const MatchControlState before = state;
  auto result = dispatch_commands_on_state(world, actors, terrain, world_obstacles, tick, resources, state);
  // Only the control state is put back here. Changes already made to the actors, the journal or
  // the borrowed cells are not undone by this line, so the caller has to treat the returned error
  // as a failed step.
  if (!result) state = before;
  return result;
}

std::expected<void, engine::MovementSessionError> dispatch_match_commands(
    engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
    std::span<const engine::ObstacleEntry> world_obstacles, engine::TickWorld& tick,
    const MatchStepResources& resources) {
  // Until the engine holds the controls' records, they live for this tick only.
  MatchControlState state;
  // The records start from their defaults and are dropped on return, so armed weapons, strike aims
  // and animal phases set by this call do not reach the next tick. A caller that needs them later
  // must use the overload with `state`.
  return dispatch_match_commands(world, actors, terrain, world_obstacles, tick, resources, state);
}

}  // namespace zk::factory
