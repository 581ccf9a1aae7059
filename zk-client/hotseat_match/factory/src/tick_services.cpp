#include "zk/factory/tick_services.h"

#include <cstdlib>
#include <memory>
#include <utility>

#include "animal_wiring.h"
#include "command_services.h"
#include "computer_player.h"
#include "firearm_wiring.h"
#include "kamikaze_wiring.h"
#include "launch_services.h"
#include "match_step_resources.h"
#include "mobility_host.h"
#include "nuclear_wiring.h"
#include "placed_wiring.h"
#include "principal_services.h"
#include "rope_services.h"
#include "scene_services.h"
#include "strike_wiring.h"
#include "terrain_tool_wiring.h"
#include "tick_services_detail.h"
#include "utility_wiring.h"
#include "world_steps.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/controls/initial_control_state.h"
#include "zk/controls/shot_choices.h"
#include "zk/engine/actor_step.h"
#include "zk/engine/cpu_step.h"
#include "zk/engine/death_scenes.h"
#include "zk/engine/idle_poses.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/obstacle_table.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/factory/target_cursor_world.h"
#include "zk/factory/turn_services.h"
#include "zk/masks/footprints.h"
#include "zk/sim/body_motion.h"
#include "zk/sim/contact_response.h"
#include "zk/sim/movement_resources.h"
#include "zk/sim/movement_tick.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::factory {

namespace tick_services_detail {

// The tumbets collide with every body category.
constexpr std::uint32_t kMoverCategories = 0xFFFFFFFFu;

// The footprint selector of a world body's contact category.
std::uint32_t category_selector(std::uint8_t category) noexcept {
  switch (category) {
    case 14:
      return 4;
    case 23:
      return 6;
    default:
      return 3;
  }
}

// The plane of the terrain a stage sees.
sim::BitPlane step_plane(const terrain_source::TerrainSource& source,
                         const terrain_source::TerrainCheckpoint* changed) {
  sim::BitPlane plane = terrain_source::terrain_layout_view(source).plane;
  if (changed != nullptr) {
    ZK_CHECK(changed->plane.size() == plane.valid_len, "changed terrain keeps the layout of its source");
    plane.data = changed->plane.data();
    plane.data_len = changed->plane.size();
  }
  return plane;
}

// The body of one row: the row's place and category, with the footprint of its kind. The world
// rows were made from the same footprints, so a missing one is a broken invariant. Every field is
// written in place: a body built aside and copied in stalls on its own freshly written bytes.
void write_mover_body(sim::MoverBody& body, const engine::ObstacleEntry& row,
                      const masks::MatchFootprints& footprints) {
  body.slot = row.slot;
  body.x = row.x;
  body.y = row.y;
  body.category = row.category;
  if (row.kind == engine::kObstacleActor) {
    body.kind = 0;
    body.active = true;
    body.footprint = masks::owned_footprint_view(footprints.tumbet);
    body.offset_x = footprints.tumbet.offset_x;
    body.offset_y = footprints.tumbet.offset_y;
  } else {
    body.kind = 1;
    body.active = row.contact != 0;
    const auto selected = masks::select_projectile_footprint(footprints, category_selector(row.category));
    ZK_CHECK(selected.has_value(), "checked owned footprint");
    body.footprint = masks::owned_footprint_view(**selected);
    body.offset_x = (*selected)->offset_x;
    body.offset_y = (*selected)->offset_y;
  }
}

// The registry body of one row: a world body answers a contact with its own velocity, which the
// projectile step takes over; an actor row answers with nothing.
void write_contacted_body(sim::ContactedRegistryBody& body, const engine::ObstacleEntry& row) noexcept {
  body = sim::ContactedRegistryBody{};
  if (row.kind == engine::kObstacleActor) return;
  body.identity = row.slot;
  body.responds = row.contact != 0;
  body.body.vx = row.velocity[0];
  body.body.vy = row.velocity[1];
}

void mover_bodies(std::vector<sim::MoverBody>& bodies, const engine::ObstacleTable& table,
                  const masks::MatchFootprints& footprints) {
  bodies.resize(table.count);
  for (std::uint64_t i = 0; i < table.count; ++i) write_mover_body(bodies[i], table.rows[i], footprints);
}

void contacted_bodies(std::vector<sim::ContactedRegistryBody>& bodies, const engine::ObstacleTable& table) {
  bodies.resize(table.count);
  for (std::uint64_t i = 0; i < table.count; ++i) write_contacted_body(bodies[i], table.rows[i]);
}

// A row's place in whole pixels for the reach test. A row of no actor stands so far away that no
// reach comes near it: a reach is at most two whole speeds and the margin, well below 1 << 29,
// and a place in whole pixels lies within 1 << 15 of the origin.
constexpr std::int32_t kNowhere = 1 << 30;

void ObstacleBodies::write(std::size_t i, const engine::ObstacleEntry& row) {
  sim::MoverBody& body = movers_[i];
  if (row.kind == engine::kObstacleActor) {
    // The actor body with the tumbet footprint's view, taken once for the footprints.
    body.slot = row.slot;
    body.x = row.x;
    body.y = row.y;
    body.category = row.category;
    body.kind = 0;
    body.active = true;
    body.footprint = tumbet_;
    body.offset_x = footprints_->tumbet.offset_x;
    body.offset_y = footprints_->tumbet.offset_y;
    points_x_[i] = row.x >> 16;
    points_y_[i] = row.y >> 16;
  } else {
    write_mover_body(body, row, *footprints_);
    points_x_[i] = kNowhere;
    points_y_[i] = kNowhere;
  }
  write_contacted_body(contacted_[i], row);
}

void ObstacleBodies::follow(const engine::ObstacleTable& table, const masks::MatchFootprints& footprints) {
  if (footprints_ != &footprints) {
    footprints_ = &footprints;
    tumbet_ = masks::owned_footprint_view(footprints.tumbet);
    stamps_.assign(stamps_.size(), 0);
    derived_ = 0;
  }
  const engine::ObstacleTableMemo& memo = table.memo;
  const std::size_t count = table.count;
  if (derived_ != 0 && derived_ == memo.build && stamps_.size() == count) return;
  const bool follows = derived_ != 0 && memo.follows == derived_;
  if (stamps_.size() != count) {
    movers_.resize(count);
    contacted_.resize(count);
    points_x_.resize(count);
    points_y_.resize(count);
    stamps_.resize(count, 0);
  }
  const std::uint64_t* stamps = table.stamps.data();
  if (follows) {
    for (std::uint64_t k = 0; k < memo.written_count; ++k) {
      const std::size_t i = memo.written[k];
      if (i >= count) continue;
      write(i, table.rows[i]);
      stamps_[i] = stamps[i];
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t stamp = stamps[i];
      if (stamp != 0 && stamps_[i] == stamp) continue;
      write(i, table.rows[i]);
      stamps_[i] = stamp;
    }
  }
  derived_ = memo.build;
}

bool ObstacleBodies::actor_within_reach(const sim::MatchActorSlot& slot) const noexcept {
  const sim::MovementRecord& m = slot.movement;
  const auto reach = static_cast<std::int32_t>((std::abs(std::int64_t{m.vx}) >> 16) +
                                               (std::abs(std::int64_t{m.vy}) >> 16) + kReachMargin);
  const std::int32_t x = m.x >> 16;
  const std::int32_t y = m.y >> 16;
  // Every row is tested, without a branch per row, so that the test runs four rows at a time.
  const std::int32_t* xs = points_x_.data();
  const std::int32_t* ys = points_y_.data();
  std::int32_t within = 0;
  for (std::size_t i = 0; i < points_x_.size(); ++i) {
    within |= static_cast<std::int32_t>(std::abs(xs[i] - x) <= reach) &
              static_cast<std::int32_t>(std::abs(ys[i] - y) <= reach);
  }
  return within != 0;
}

// Whether an actor row of the table stands within the reach of the moving slot's body this tick: its
// speed in whole pixels in both axes, with a margin for the two footprints and the tick's forces.
bool actor_within_reach(const engine::ObstacleTable& table, const sim::MatchActorSlot& slot) noexcept {
  const sim::MovementRecord& m = slot.movement;
  const std::int64_t reach =
      (std::abs(std::int64_t{m.vx}) >> 16) + (std::abs(std::int64_t{m.vy}) >> 16) + kReachMargin;
  for (std::uint64_t i = 0; i < table.count; ++i) {
    const engine::ObstacleEntry& row = table.rows[i];
    if (row.kind != engine::kObstacleActor) continue;
    const std::int64_t dx = std::abs((std::int64_t{row.x} >> 16) - (std::int64_t{m.x} >> 16));
    const std::int64_t dy = std::abs((std::int64_t{row.y} >> 16) - (std::int64_t{m.y} >> 16));
    if (dx <= reach && dy <= reach) return true;
  }
  return false;
}

}  // namespace tick_services_detail

std::expected<std::vector<engine::ObstacleEntry>, base::TextError> world_object_obstacles(
    const engine::ProjectileTable& table, const masks::MatchFootprints& footprints) {
  const auto entries = ZK_TRY(masks::projectile_collision_entries(table, footprints));
  std::vector<engine::ObstacleEntry> rows;
  rows.reserve(entries.size());
  for (const masks::TaskCollisionEntry& entry : entries) {
    engine::ObstacleEntry row;
    row.kind = entry.category;
    row.slot = static_cast<std::uint32_t>(entry.index);
    row.x = entry.x;
    row.y = entry.y;
    row.velocity = {entry.vx, entry.vy};
    row.contact = entry.active;
    row.category = entry.category;
    rows.push_back(row);
  }
  return rows;
}

// ---------------------------------------------------------------------------------------------
// The state behind the services: the match's resources and the current tick's records.

struct EngineTickServices::State {
  class DeathScenes;
  class ActorStep;

  State(const masks::MatchFootprints& footprints, sim::MatchSpriteTable& sprites,
        engine::TurnSettlementServices& turns, const engine::GirderStamper* girders,
        TickServiceSettings settings);

  const masks::MatchFootprints& footprints;
  sim::MatchSpriteTable& sprites;
  engine::TurnSettlementServices& turns;
  const engine::GirderStamper* girders;
  masks::MatchHolderFootprints holder_footprints;
  MatchStepResources resources;
  engine::TickWorld* tick_world = nullptr;
  // The movement view of the tick (the source terrain and the tumbet footprint, no bodies).
  sim::MoverCollisionView tick_view{};
  std::unique_ptr<DeathScenes> death_scenes;
  std::unique_ptr<ActorStep> actor_step;
  // The computer player's world and evaluation.
  MatchComputerPlayer computer;
  // The engine's rope visits of the actor step, and the actors whose weapon-use mark the rope set.
  MatchRopeVisits rope_visits;
  std::array<bool, sim::kActorSlots> rope_marked{};
  // The same for a tumbet whose terrain tool is under way.
  std::array<bool, sim::kActorSlots> tool_marked{};
  // The actors whose weapon-use mark a placed use set.
  PlacedUseMarks placed_marks;
  // The actors whose weapon-use mark a firearm's volley set.
  FirearmUseMarks firearm_marks;
  // The actors whose weapon-use mark an animal release set.
  AnimalUseMarks animal_marks;
  // The actors whose weapon-use mark a strike call set.
  StrikeUseMarks strike_marks;
  // The actors whose weapon-use mark a melee use set.
  MeleeUseMarks melee_marks;
  NuclearUseMarks nuclear_marks;
  // The actors whose weapon-use mark a utility's pose set.
  UtilityUseMarks utility_marks;
  // The actor step's weapon table, made once from the match configuration.
  const configuration::MatchConfiguration* weapons_of = nullptr;
  std::vector<engine::ActorStepWeapon> weapons;
  // The actor step's world of the tick, for the death scenes' weapon step.
  engine::ActorStepWorld* step_world = nullptr;
  // The controls' records that live beside the engine: the armed weapons and the actors' strike
  // aims.
  MatchControlState control_state{};
  // The configuration of the match whose initial records `control_state` were set up for.
  const configuration::MatchConfiguration* controls_of = nullptr;
  // The match assembly's turn cycle while it reaches `control_state` and `resources`.
  EngineTurnSettlement* bound_turns = nullptr;
  // The world obstacles of the tick world `obstacles_world` as its world objects stood after
  // `obstacles_borrows` exclusive borrows: every actor asks for them twice, and they change only
  // when a step takes the world objects for change.
  std::uint64_t obstacles_world = 0;
  std::uint64_t obstacles_borrows = 0;
  std::vector<engine::ObstacleEntry> kept_obstacles;
  // The mover and contact bodies and the reach of the current actor's obstacle table, kept from
  // table to table within a tick. Each tick derives them afresh from its first table, so that they
  // are made of the footprints as the tick finds them; nothing within a tick changes the
  // footprints.
  tick_services_detail::ObstacleBodies bodies;
  // Whether every fidget sprite was found in the match sprites since the tick began. Every actor's
  // death scene asks for them each tick; within a tick the sprite table only gains sprites (a
  // mobility profile loads more, nothing takes one away), so a sprite found stays found until the
  // tick ends. A sprite not found is asked for again, as a load may bring it meanwhile.
  bool fidget_sprites_found = false;

  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> world_obstacles(
      const engine::TickWorld& tick) {
    const std::uint64_t borrows = tick.world_objects.exclusive_borrows();
    if (obstacles_world != tick.serial || obstacles_borrows != borrows) {
      auto objects = tick.world_objects.borrow();
      kept_obstacles = ZK_TRY(world_object_obstacles(objects->projectile, footprints));
      obstacles_world = tick.serial;
      obstacles_borrows = borrows;
    }
    return kept_obstacles;
  }

  // The controls' records of a match start as its engine's control block does: at the first tick
  // the services see of the match, from the same configuration.
  void start_controls(const configuration::MatchConfiguration& config) {
    if (controls_of == &config) return;
    controls_of = &config;
    control_state = MatchControlState{};
    const auto scratch = std::make_unique<engine::EngineInventory>();
    controls::build_initial_control_state(
        controls::ControlBlockPlace{scratch.get(), &control_state.armed, control_state.aims, control_state.mobility},
        config);
  }

  void begin_tick(engine::TickWorld& tick) {
    tick_world = &tick;
    fidget_sprites_found = false;
    bodies.forget();
    rope_visits.begin_tick(tick);
    ZK_CHECK(tick.terrain != nullptr && tick.configuration != nullptr, "tick world holds the match terrain");
    start_controls(*tick.configuration);
    if (weapons_of != tick.configuration) {
      weapons = actor_step_weapon_table(*tick.configuration);
      weapons_of = tick.configuration;
    }
    tick_view = sim::MoverCollisionView{};
    tick_view.terrain = terrain_source::terrain_layout_view(*tick.terrain).plane;
    tick_view.footprint = masks::owned_footprint_view(footprints.tumbet);
    tick_view.offset_x = footprints.tumbet.offset_x;
    tick_view.offset_y = footprints.tumbet.offset_y;
    tick_view.category_mask = tick_services_detail::kMoverCategories;
  }
  [[nodiscard]] sim::MoverCollisionView view_of(const sim::MatchActorSlot& slot) const {
    sim::MoverCollisionView v = tick_view;
    v.x = slot.movement.x;
    v.y = slot.movement.y;
    return v;
  }
};

// The death scenes' services over the match sprites and the tick's movement view.
class EngineTickServices::State::DeathScenes final : public engine::DeathSceneServices {
 public:
  explicit DeathScenes(State& state) : state_(state) {}

  bool fidget_sprites_prepared() override {
    if (state_.fidget_sprites_found) return true;
    for (const std::uint32_t sprite : engine::kFidgetSprites) {
      if (!state_.sprites.lookup_match_sprite(sprite, 0)) return false;
    }
    state_.fidget_sprites_found = true;
    return true;
  }
  std::expected<sim::ProviderEntry, base::TextError> lookup_match_sprite(std::uint32_t sprite,
                                                                         std::int32_t phase) override {
    return state_.sprites.lookup_match_sprite(sprite, phase);
  }
  std::expected<void, base::TextError> emit_normal_scene_effect(
      std::uint32_t world_height, const sim::NormalSceneEffect& effect) override {
    ZK_CHECK(state_.tick_world != nullptr, "death scenes run inside a tick");
    const engine::DeathStepContext* context = context_;
    ZK_CHECK(context != nullptr && context->journal != nullptr, "death scenes hold the journal");
    return emit_match_scene_effect(*state_.tick_world, *context->journal, effect,
                                   static_cast<std::int32_t>(world_height));
  }
  std::expected<void, engine::MovementSessionError> resolve_idle_pose(sim::MatchActorSlot& slot,
                                                                      std::uint64_t slot_number) override {
    ZK_CHECK(state_.tick_world != nullptr, "death scenes run inside a tick");
    // The actor step holds the inventory; the idle pose reads only its surrender words, which the
    // step's own copy in the death context carries.
    const engine::DeathStepContext* context = context_;
    ZK_CHECK(context != nullptr && context->inventory != nullptr, "death scenes hold the inventory");
    return engine::return_to_idle(slot_number, slot, *context->inventory, state_.sprites);
  }
  std::expected<void, engine::MovementSessionError> step_idle_weapon(std::uint64_t slot_number,
                                                                     sim::MatchActorSlot& slot,
                                                                     const sim::MoverCollisionView& view,
                                                                     sim::EngineRandomSet& random) override {
    ZK_CHECK(state_.tick_world != nullptr && state_.step_world != nullptr,
             "death scenes run inside the actor step");
    return step_match_idle_weapon(*state_.step_world, slot_number, slot, view, random, *state_.tick_world,
                                  nullptr);
  }
  std::expected<void, sim::PreparedMovementError> tick_tumbet_movement(
      std::uint64_t, sim::MatchActorSlot& slot, const sim::MoverCollisionView& view,
      sim::EngineRandomSet& random) override {
    sim::MoverCollisionView v = view;
    v.x = slot.movement.x;
    v.y = slot.movement.y;
    return sim::tick_tumbet_movement(slot, v, {}, &random.play, true, true);
  }

  void bind(const engine::DeathStepContext* context) noexcept { context_ = context; }

 private:
  State& state_;
  const engine::DeathStepContext* context_ = nullptr;
};

// The actor step's sub-steps over the tick world.
class EngineTickServices::State::ActorStep final : public engine::ActorStepSceneServices {
 public:
  explicit ActorStep(State& state) : state_(state) {}

  std::expected<void, sim::PreparedMovementError> enter_actor_movement(
      engine::ActorStepWorld& world, sim::MatchActorSlot& slot, const engine::ObstacleTable& obstacles,
      engine::ActorTable& actors, const engine::ActorEntryContext& entry) override {
    state_.death_scenes->bind(world.death_scenes);
    state_.step_world = &world;
    state_.bodies.follow(obstacles, state_.footprints);
    sim::BodyMotionWorld motion;
    motion.overlap.view = state_.view_of(slot);
    motion.overlap.view.bodies = state_.bodies.movers();
    contacts_ = sim::ContactWorld{};
    contacts_.bodies = state_.bodies.contacted();
    // The contact response writes a touched tumbet's velocity into the table, through the table's
    // editor, so that only the touched slot goes into the step's undo log. Without another tumbet
    // within the body's reach this tick no tumbet can be touched, and the entry leaves the table
    // alone: the step asked entry_reaches_table, which tells just that, before the call.
    if (entry.reaches_table) {
      contact_editor_.table = actors.slots;
      contacts_.slots = &actors.slots->slots();
      contacts_.editor = &contact_editor_;
    }
    motion.contacts = &contacts_;
    sim::BodyBinding binding;
    binding.tick = entry.entry_counter;
    binding.waterline = entry.words.world_height;
    binding.force_y = entry.words.force_y;
    binding.force_x = entry.words.force_x;
    binding.slot = static_cast<std::uint32_t>(entry.slot);
    binding.step_tick = entry.actor_step_counter;
    binding.context = entry.words.context;
    ZK_CHECK(world.random != nullptr, "actor step world holds the random words");
    const auto moved = sim::step_static_terrain_body(slot, motion, sim::BodyContactValue{}, binding,
                                                     world.random->play, true);
    contacts_.bodies = {};
    if (!moved) return std::unexpected(moved.error());
    return {};
  }
  // Only an entry with another tumbet within its body's reach hands the table to the contacts; any
  // other entry reads nothing but the slot and the obstacles.
  bool entry_reaches_table(engine::ActorStepWorld&, const sim::MatchActorSlot& slot,
                           const engine::ObstacleTable& obstacles) override {
    state_.bodies.follow(obstacles, state_.footprints);
    return state_.bodies.actor_within_reach(slot);
  }
  bool contact_effects_overflowed(engine::ActorStepWorld&) override { return contacts_.velocity_overflow; }
  std::expected<void, sim::PreparedMovementError> tick_actor_movement(
      engine::ActorStepWorld& world, sim::MatchActorSlot& slot, const engine::ObstacleTable& obstacles,
      const engine::ActorEntryContext&) override {
    state_.bodies.follow(obstacles, state_.footprints);
    sim::MoverCollisionView view = state_.view_of(slot);
    view.bodies = state_.bodies.movers();
    ZK_CHECK(world.random != nullptr, "actor step world holds the random words");
    return sim::tick_tumbet_movement(slot, view, {}, &world.random->play, true, true);
  }

  std::expected<bool, base::TextError> checked_collision_footprints(
      engine::ActorStepWorld& world, const engine::StepTerrain& terrain) override {
    static_cast<void>(world);
    ZK_CHECK(terrain.source != nullptr, "world phase holds its terrain");
    ZK_CHECK(state_.tick_world != nullptr, "actor step runs inside a tick");
    return true;
  }
  std::expected<void, engine::MovementSessionError> step_projectiles(
      engine::ActorStepWorld& world, engine::ActorTable& actors,
      const engine::StepTerrain& terrain) override {
    state_.step_world = &world;
    return step_match_projectiles(world, actors, terrain, *state_.tick_world, state_.resources);
  }
  std::expected<void, engine::MovementSessionError> dispatch_tick_commands(
      engine::ActorStepWorld& world, engine::ActorTable& actors, const engine::StepTerrain& terrain,
      std::span<const engine::ObstacleEntry> world_obstacles) override {
    state_.step_world = &world;
    return dispatch_match_commands(world, actors, terrain, world_obstacles, *state_.tick_world, state_.resources,
                                   state_.control_state);
  }

  std::expected<std::vector<engine::ObstacleEntry>, base::TextError> collect_world_obstacles(
      engine::ActorStepWorld&, const engine::StepTerrain&) override {
    return state_.world_obstacles(*state_.tick_world);
  }
  bool idle_weapon_draw_due(engine::ActorStepWorld& world, std::uint64_t slot, sim::MovementMode mode,
                            bool idle) override {
    // The selection of the control state; an actor without one never draws. A selection outside the
    // weapon table is the idle weapon selection's refusal.
    state_.step_world = &world;
    const engine::ActorControls& controls = world.inventory->actor_controls[slot];
    if (controls.selection_present == 0) return false;
    return mode == sim::MovementMode::kIdle && idle && world.actor_inventory->idle_counter[slot] > 24 &&
           world.actor_inventory->weapon_record_first[slot] != 0;
  }
  std::expected<void, engine::MovementSessionError> select_idle_weapon(engine::ActorStepWorld& world,
                                                                       engine::ActorTable& actors,
                                                                       std::uint64_t slot) override {
    return select_match_idle_weapon(world, actors, slot, *state_.tick_world, state_.resources);
  }
  std::expected<void, engine::MovementSessionError> step_charged_launch(
      engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
      const engine::StepTerrain& terrain) override {
    // A tumbet that fires or hangs on the rope is in a weapon use that its principal step carries
    // on: the rope's synchronous visit, which ticks its movement in place of the death step.
    ZK_CHECK(world.actor_inventory != nullptr && slot < sim::kActorSlots,
             "actor step world holds the actor inventory");
    const sim::MovementMode mode = (*actors.slots)[slot].movement.mode;
    const bool on_rope = mode == sim::MovementMode::kToolRopeReentry ||
                         mode == sim::MovementMode::kMobilityPose ||
                         mode == sim::MovementMode::kMobilityPoseAlternate;
    std::uint8_t& mark = world.actor_inventory->weapon_use_mark[slot];
    if (on_rope) {
      if (mark == 0) state_.rope_marked[slot] = true;
      mark = 1;
    } else if (state_.rope_marked[slot]) {
      mark = 0;
      state_.rope_marked[slot] = false;
    }
    if (!on_rope)
      mark_terrain_tool_use(world.inventory->actor_controls[slot], mark, state_.tool_marked[slot]);
    state_.placed_marks.update(world, actors, slot, state_.tick_world->configuration->weapons);
    state_.firearm_marks.update(world, slot, state_.tick_world->configuration->weapons);
    state_.strike_marks.update(world, actors, slot, state_.tick_world->configuration->weapons);
    state_.melee_marks.update(world, actors, slot, state_.tick_world->configuration->weapons,
                              state_.resources.girders);
    state_.nuclear_marks.update(world, actors, slot, state_.tick_world->configuration->weapons,
                                state_.control_state.armed);
    state_.utility_marks.update(world, actors, slot, state_.tick_world->configuration->weapons);
    state_.animal_marks.update(world, actors, slot, state_.tick_world->configuration->weapons,
                               state_.control_state.animals);
    ZK_TRY(step_match_mobility(world, actors, slot, *state_.tick_world, state_.resources, state_.control_state.aims,
                               state_.control_state.mobility));
    return step_match_charged_launch(world, actors, slot, terrain, *state_.tick_world, state_.resources,
                                     state_.control_state);
  }
  std::expected<void, base::TextError> collect_crates_automatically(engine::ActorStepWorld& world,
                                                                    engine::ActorTable& actors,
                                                                    std::uint64_t slot) override {
    return collect_match_crates(world, actors, slot, *state_.tick_world, state_.resources);
  }
  void owned_footprint_view(engine::ActorStepWorld&, const engine::StepTerrain&) override {}
  std::expected<std::uint8_t, base::TextError> step_drowning_actor(
      engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
      const engine::StepTerrain&, const engine::ObstacleTable&, std::int32_t removal_y) override {
    return step_match_drowning(world, actors, slot, removal_y, *state_.tick_world, state_.resources);
  }
  // The drowning step above works on the slots alone.
  bool drowning_reads_obstacles() const override { return false; }
  std::expected<void, base::TextError> consume_pending_ammo(engine::ActorStepWorld& world,
                                                            std::uint64_t slot) override {
    // A tumbet that drowns with its shot under way gives up the unit the shot marked.
    engine::consume_pending_ammo(*world.inventory, slot);
    return {};
  }
  std::expected<void, base::TextError> construct_damage_text_task(engine::ActorStepWorld& world,
                                                                  std::int32_t x, std::int32_t y,
                                                                  std::uint32_t damage, std::uint32_t team,
                                                                  std::uint64_t rank) override {
    return construct_match_damage_text(world, *state_.tick_world, x, y, damage, team, rank);
  }
  std::expected<bool, engine::MovementSessionError> step_actor_principal(
      engine::ActorStepWorld& world, engine::ActorTable& actors, std::uint64_t slot,
      const engine::StepTerrain& terrain, bool settle_first, bool rope_herd) override {
    state_.step_world = &world;
    PlacedPrincipalLayers placed(*state_.tick_world, state_.resources);
    return step_match_principal(world, actors, slot, terrain, settle_first, rope_herd, *state_.tick_world,
                                state_.resources, &placed, state_.control_state.aims, &state_.control_state.animals);
  }
  std::expected<void, base::TextError> construct_fire_children(engine::ActorStepWorld& world,
                                                               engine::ActorTable& actors, std::uint64_t slot,
                                                               const engine::StepTerrain& terrain) override {
    return construct_match_death_effects(world, actors, slot, terrain, *state_.tick_world, state_.resources);
  }

 private:
  State& state_;
  // Hands the contacted tumbets' slots out through the table's undo log.
  struct TableSlotEditor final : sim::ActorSlotEditor {
    engine::SlotTable* table = nullptr;
    sim::MatchActorSlot& edit(std::uint64_t slot) override { return table->edit(slot); }
  };
  TableSlotEditor contact_editor_;
  sim::ContactWorld contacts_{};
};

EngineTickServices::State::State(const masks::MatchFootprints& footprints_in,
                                 sim::MatchSpriteTable& sprites_in, engine::TurnSettlementServices& turns_in,
                                 const engine::GirderStamper* girders_in, TickServiceSettings settings)
    : footprints(footprints_in),
      sprites(sprites_in),
      turns(turns_in),
      girders(girders_in),
      holder_footprints(footprints_in),
      resources{&footprints_in,
                &holder_footprints,
                &sprites_in,
                girders_in,
                settings.drown_provider,
                settings.death_explosions,
                settings.crate_health,
                settings.captions,
                std::move(settings.activation_prefix)},
      death_scenes(std::make_unique<DeathScenes>(*this)),
      actor_step(std::make_unique<ActorStep>(*this)),
      computer(footprints_in),
      rope_visits(sprites_in, footprints_in) {}

// ---------------------------------------------------------------------------------------------

EngineTickServices::EngineTickServices(const masks::MatchFootprints& footprints,
                                       sim::MatchSpriteTable& sprites, engine::TurnSettlementServices& turns,
                                       const engine::GirderStamper* girders,
                                       std::optional<sim::ProviderEntry> drown_provider)
    : EngineTickServices(footprints, sprites, turns, girders,
                         TickServiceSettings{.drown_provider = drown_provider}) {}

EngineTickServices::EngineTickServices(const masks::MatchFootprints& footprints,
                                       sim::MatchSpriteTable& sprites, engine::TurnSettlementServices& turns,
                                       const engine::GirderStamper* girders, TickServiceSettings settings)
    : state_(std::make_unique<State>(footprints, sprites, turns, girders, std::move(settings))) {}

EngineTickServices::EngineTickServices(const masks::MatchFootprints& footprints,
                                       sim::MatchSpriteTable& sprites, EngineTurnSettlement& turns,
                                       const engine::GirderStamper* girders,
                                       std::optional<sim::ProviderEntry> drown_provider)
    : EngineTickServices(footprints, sprites, turns, girders,
                         TickServiceSettings{.drown_provider = drown_provider}) {}

EngineTickServices::EngineTickServices(const masks::MatchFootprints& footprints,
                                       sim::MatchSpriteTable& sprites, EngineTurnSettlement& turns,
                                       const engine::GirderStamper* girders, TickServiceSettings settings)
    : EngineTickServices(footprints, sprites, static_cast<engine::TurnSettlementServices&>(turns), girders,
                         std::move(settings)) {
  turns.bind_controls(&state_->control_state, &state_->resources);
  state_->bound_turns = &turns;
}

EngineTickServices::~EngineTickServices() {
  if (state_->bound_turns != nullptr) state_->bound_turns->bind_controls(nullptr, nullptr);
}

std::shared_ptr<engine::CpuPlayerRecord> EngineTickServices::copy_cpu_record(
    const engine::CpuPlayerRecord& record) {
  return engine::copy_cpu_record(record);
}

std::expected<std::vector<engine::MatchCommand>, base::TextError> EngineTickServices::step_computer_player(
    engine::TickWorld& world, const engine::SlotTable& actors, const sim::ActorTableTrailer& trailer) {
  state_->begin_tick(world);
  // The step yields nothing while no computer team plays its turn.
  if (world.cpu.borrow()->active != 1) return std::vector<engine::MatchCommand>{};
  return state_->computer.step(world, actors, trailer);
}

std::expected<std::vector<engine::ObstacleEntry>, base::TextError>
EngineTickServices::collect_world_obstacles(const engine::TickWorld& world) {
  return state_->world_obstacles(world);
}

const engine::GirderStamper* EngineTickServices::girder_stamper() {
  return state_->girders;
}

std::span<const engine::ActorStepWeapon> EngineTickServices::actor_step_weapons() {
  return state_->weapons;
}

engine::ActorStepServices& EngineTickServices::actor_step_services(engine::TickWorld& world) {
  state_->begin_tick(world);
  return *state_->actor_step;
}

engine::DeathSceneServices* EngineTickServices::death_scene_services(engine::TickWorld& world) {
  state_->begin_tick(world);
  return state_->death_scenes.get();
}

engine::RopeVisitWorld* EngineTickServices::rope_visit_world(engine::TickWorld& world) {
  state_->begin_tick(world);
  return state_->rope_visits.visit_world();
}

const sim::MoverCollisionView* EngineTickServices::movement_view() {
  return &state_->tick_view;
}

std::optional<engine::AimChoices> EngineTickServices::aim_choices(std::uint64_t slot) const {
  if (slot >= sim::kActorSlots) return std::nullopt;
  const engine::StrikeAim& aim = state_->control_state.aims[slot];
  return engine::AimChoices{aim.target_present != 0, aim.direction != 0, aim.direction};
}

std::expected<std::size_t, base::TextError> EngineTickServices::step_presentation_controls(
    engine::MatchEngine& engine, bool enable, bool short_request) {
  state_->start_controls(engine.configuration);
  controls::ControlTables tables;
  tables.catalogue = engine.configuration.descriptor;
  tables.armed = &state_->control_state.armed;
  // The visit's requests go to a journal of its own: the tick's journal is the tick's alone.
  engine::RequestJournal journal;
  ZK_TRY(controls::step_control_draws(engine.inventory, engine.actors, engine.turn, journal,
                                      engine.configuration.weapons, tables, enable, short_request,
                                      state_->control_state.idle_mask));
  return journal.index.size();
}

std::span<const engine::StrikeAim, sim::kActorSlots> EngineTickServices::chosen_targets() const noexcept {
  return state_->control_state.aims;
}

std::array<std::int32_t, sim::kActorSlots> EngineTickServices::girder_variants() const noexcept {
  std::array<std::int32_t, sim::kActorSlots> variants{};
  for (std::size_t slot = 0; slot < variants.size(); ++slot)
    variants[slot] = state_->control_state.armed[slot].girder_variant;
  return variants;
}

std::optional<std::string> EngineTickServices::girder_target_refusal(const engine::MatchEngine& engine,
                                                                     std::uint64_t slot, std::int32_t x,
                                                                     std::int32_t y) const {
  if (slot >= sim::kActorSlots) return std::nullopt;
  return factory::girder_target_refusal(engine, state_->resources,
                                        state_->control_state.armed[slot].girder_variant, slot, x, y);
}

std::unique_ptr<MatchTargetCursorWorld> EngineTickServices::target_cursor_world(
    const engine::MatchEngine& engine, const engine::CursorGirderImages& girders) const {
  return std::make_unique<MatchTargetCursorWorld>(engine, state_->footprints, state_->holder_footprints,
                                                  state_->control_state.armed, girders);
}

std::expected<void, base::TextError> EngineTickServices::step_homing_constructors(
    engine::SlotTable& actors, sim::ActorTableTrailer& trailer, engine::TickWorld& world) {
  return step_match_homing_constructors(actors, trailer, world, state_->resources);
}

std::expected<void, base::TextError> EngineTickServices::settle_turn(
    engine::SlotTable& actors, sim::ActorTableTrailer& trailer, engine::TickWorld& world,
    const engine::TickMovementContext& context) {
  ZK_CHECK(world.configuration != nullptr, "tick world holds the match configuration");
  state_->start_controls(*world.configuration);
  auto state = world.settlement.borrow_mut();
  return engine::settle_turn_text(*state, actors, trailer, world, context, state_->turns);
}

}  // namespace zk::factory
