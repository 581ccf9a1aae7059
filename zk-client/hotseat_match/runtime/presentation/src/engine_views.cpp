// The engine-backed presentation views. Each value is read where the engine keeps it; the comments
// name the engine field wherever its name differs from the presentation's.
//
// Values the engine does not keep read as drawing nothing: no direction line, no skip of the
// overlays, no label flashing or hiding, no suppressed second label line, no aim flag beside the
// aiming mode, no committed aim record, and, for the projectiles, no own fuse warning limit, no
// hidden flag, no pending sub-effect, no override flag and no task flag.
#include "zk/presentation/engine_views.h"

#include <algorithm>

#include "zk/engine/identity_registry.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/projectile_record.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/rope.h"
#include "zk/sim/roster.h"

namespace zk::presentation {

static_assert(kPacketActorSlots == sim::kActorSlots);

namespace {

// The damage display's word in a slot's output entry: the acknowledgement moves the damage there.
constexpr std::size_t kEvShownDamageWord = 7;
// The second word of a rope segment is its change of direction; the first is its wrap mark.
constexpr std::uint32_t kEvSegmentDelta = 1;
// The local player's aim is drawn at the crosshair's full distance (16.16).
constexpr std::int32_t kEvFullAimReach = 1 << 16;

[[nodiscard]] std::uint32_t ev_team_count(const engine::MatchEngine& engine) noexcept {
  return static_cast<std::uint32_t>(std::min(engine.configuration.teams.size(), engine::kEngineTeams));
}

[[nodiscard]] WorldPoint ev_rope_word_point(const sim::MatchActorSlot& slot, sim::RopeField x,
                                            sim::RopeField y) noexcept {
  return WorldPoint{static_cast<std::int32_t>(sim::rope_slot_word(slot, static_cast<std::uint32_t>(x))),
                    static_cast<std::int32_t>(sim::rope_slot_word(slot, static_cast<std::uint32_t>(y)))};
}

// The rope is the slot's constraint: attached while the tool binding word is set, its segment block
// valid while the allocation flag is. The angles are read only for a count the block can hold, so
// that a broken count reaches the producer, which refuses it with its sentence.
ActorRope ev_actor_rope(const sim::MatchActorSlot& slot, std::vector<std::int32_t>& angles) {
  ActorRope rope;
  rope.attached = sim::rope_slot_word(slot, static_cast<std::uint32_t>(sim::RopeField::kAttached)) != 0;
  if (!rope.attached) return rope;
  rope.constraint = slot.constraint_allocated != 0;
  rope.anchor = ev_rope_word_point(slot, sim::RopeField::kAnchorX, sim::RopeField::kAnchorY);
  rope.segment_count = sim::rope_slot_word(slot, static_cast<std::uint32_t>(sim::RopeField::kCount));
  if (rope.constraint && rope.segment_count <= kMaxRopeSegments) {
    angles.resize(rope.segment_count);
    for (std::uint32_t i = 0; i < rope.segment_count; ++i) {
      angles[i] = sim::rope_segment_word(slot, i, kEvSegmentDelta);
    }
    rope.segment_angles = angles;
  }
  return rope;
}

ActorOverlay ev_actor_overlay(const engine::MatchEngine& engine, std::size_t n,
                              std::vector<std::int32_t>& rope_angles) {
  const sim::MatchActorSlot& slot = engine.actors[n];
  const sim::MovementRecord& m = slot.movement;
  const sim::TumbetHealth& health = slot.health.record;
  ActorOverlay actor;
  actor.team = m.team;
  actor.movement_mode = static_cast<std::uint32_t>(m.mode);
  actor.facing = m.facing;
  actor.position = WorldPoint{m.x, m.y};
  actor.velocity = WorldPoint{m.vx, m.vy};
  // The health context is the bound health record. Its notice is the damage display that the turn
  // settlement's acknowledgement starts: it shows the damage moved into the slot's output entry
  // while the record is marked acknowledged, risen by the record's acknowledgement progress.
  actor.health_context = slot.health.bound == 1;
  if (actor.health_context && health.acknowledged != 0) {
    actor.notice_amount = static_cast<std::int32_t>(engine.turn_cycle.labels[n][kEvShownDamageWord]);
    actor.notice_progress = static_cast<std::int32_t>(health.acknowledge_progress);
  }
  // The label scale pair is the slot's presentation record: the turn start and the tumbet selection
  // set its factors (1.0 for every label, 1.0 for the marker of the chosen tumbet) and an actor
  // input clears both.
  const engine::SlotPresentation& factors = engine.turn_cycle.presentation[n];
  actor.label_scale = LabelScalePair{factors.first_factor, factors.second_factor};
  // The slot is marked as aiming by the flag of the actor step's aim record; the current aim and the
  // charge are the shooting record the controls keep.
  const engine::AimControl& shooting = engine.inventory.actor_controls[n].shooting;
  actor.aiming = engine.actor_inventory.aim[n].flag == 1;
  actor.current_aim = shooting.aim;
  actor.charge = shooting.charge;
  actor.rope = ev_actor_rope(slot, rope_angles);
  return actor;
}

// A launched weapon body: none of the parts that make a record a world object, an animal, a mine, a
// flame, a spark, debris, a fireball or a strike carrier, and not yet gone off or removed.
[[nodiscard]] bool ev_plain_flight(const engine::ProjectileRecord& r) noexcept {
  return r.world.present == static_cast<std::int32_t>(engine::WorldKind::kNone) &&
         r.animal.present == engine::kAbsentPartTag && r.mine.present == engine::kAbsentPartTag &&
         r.flame.present == 0 && r.fire_spark.present == 0 && r.common_debris.present == 0 &&
         r.dragon_ball.present == 0 && r.strike.carrier.present == engine::kAbsentPartTag &&
         r.triggered() == 0 && r.removed() == 0;
}

ProjectileOverlay ev_projectile_overlay(const engine::ProjectileRecord& r) noexcept {
  ProjectileOverlay task;
  task.identity = r.order;  // the serial the registry's world-object identities carry
  task.position = WorldPoint{r.body.x, r.body.y};
  task.velocity = WorldPoint{r.body.vx, r.body.vy};
  task.owning_team = r.owner_team;
  task.remaining_fuse_ms = r.body.fuse1;
  task.plain_flight = ev_plain_flight(r);
  task.weapon_index = r.weapon;
  return task;
}

}  // namespace

EnginePacketView::EnginePacketView(const engine::MatchEngine& engine) : engine_(&engine) {
  for (std::size_t n = 0; n < kPacketActorSlots; ++n) {
    if (engine.actors[n].occupied()) actors_[n] = ev_actor_overlay(engine, n, rope_angles_[n]);
  }
  tasks_.reserve(engine.projectile.size());
  for (const engine::ProjectileRecord& record : engine.projectile) {
    tasks_.push_back(record.vacant() ? std::nullopt : std::optional(ev_projectile_overlay(record)));
  }
  // The fuse warning reads the weapon's identifier byte (its GAME slot) as its kind.
  weapon_kinds_.reserve(engine.configuration.weapons.size());
  for (const auto& weapon : engine.configuration.weapons) weapon_kinds_.push_back(weapon.id);
}

const ActorOverlay* EnginePacketView::actor(std::size_t slot) const {
  return slot < actors_.size() && actors_[slot] ? &*actors_[slot] : nullptr;
}

// An actor's rank in the overlap order is the rank of its identity in the physical registry.
std::optional<std::uint32_t> EnginePacketView::actor_rank(std::size_t slot) const {
  if (actor(slot) == nullptr) return std::nullopt;
  return engine::physical_identity_rank(engine_->common_registry,
                                        engine::PhysicalIdentity::actor(static_cast<std::uint8_t>(slot)));
}

// The view's edges are the environment controller's camera bounds.
PacketViewBounds EnginePacketView::view_bounds() const {
  const engine::Controller& controller = engine_->environment.controller;
  return PacketViewBounds{controller.left_fixed, controller.top_fixed};
}

bool EnginePacketView::team_labels_hidden(std::uint32_t team) const {
  static_cast<void>(team);
  return false;
}

std::size_t EnginePacketView::task_count() const {
  return tasks_.size();
}

const ProjectileOverlay* EnginePacketView::task(std::size_t index) const {
  return index < tasks_.size() && tasks_[index] ? &*tasks_[index] : nullptr;
}

std::optional<std::uint32_t> EnginePacketView::entity_rank(const WorldPacketSource& reference) const {
  const auto identity = packet_source_identity(reference);
  if (!identity) return std::nullopt;
  return engine::physical_identity_rank(engine_->common_registry, *identity);
}

std::uint32_t EnginePacketView::team_count() const {
  return ev_team_count(*engine_);
}

std::span<const std::uint8_t> EnginePacketView::weapon_kinds() const {
  return weapon_kinds_;
}

LocalAimPreviews local_aim_previews(const engine::MatchEngine& engine) noexcept {
  LocalAimPreviews previews{};
  const sim::TurnRecord& turn = engine.turn;
  if ((turn.owner_present & 1u) == 0 || turn.owner_team < 1 || turn.owner_team > engine::kEngineTeams ||
      turn.owner_member < 1 || turn.owner_member > sim::kTeamMembers)
    return previews;
  const auto& cpu = engine.configuration.cpu;
  if (cpu != nullptr && turn.owner_team <= cpu->teams.size() &&
      cpu->teams[turn.owner_team - 1u].is_computer != 0)
    return previews;
  const std::size_t slot = (turn.owner_team - 1u) * sim::kTeamMembers + (turn.owner_member - 1u);
  previews[slot] = ControlPreview{.aim_shown = true, .distance = kEvFullAimReach};
  return previews;
}

PresentationEngineFacts presentation_engine_facts(const engine::MatchEngine& engine,
                                                  PresentationFactsStorage& storage,
                                                  const PaletteFontUses& palette_fonts) {
  storage.tasks.clear();
  storage.tasks.reserve(engine.projectile.size());
  for (const engine::ProjectileRecord& record : engine.projectile) {
    CommonTaskFacts task;
    task.free = record.vacant();
    task.weapon_index = record.weapon;
    task.identity = record.order;
    storage.tasks.push_back(task);
  }

  storage.weapon_ids.clear();
  storage.weapon_ids.reserve(engine.configuration.weapons.size());
  for (const auto& weapon : engine.configuration.weapons) storage.weapon_ids.push_back(weapon.id);

  // Team k draws in colour index 8 + k (its labels and its team row), so its colour number is k.
  storage.team_colours.clear();
  const std::uint32_t teams = ev_team_count(engine);
  for (std::uint32_t k = 1; k <= teams; ++k) storage.team_colours.push_back(static_cast<std::uint8_t>(k));

  storage.actors.assign(sim::kActorSlots, ActorAimFacts{});
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& slot = engine.actors[n];
    if (!slot.occupied()) continue;
    ActorAimFacts& actor = storage.actors[n];
    actor.occupied = true;
    actor.movement_mode = static_cast<std::uint32_t>(slot.movement.mode);
    actor.aiming = engine.actor_inventory.aim[n].flag;
    actor.current_aim = static_cast<std::uint32_t>(engine.inventory.actor_controls[n].shooting.aim);
  }

  PresentationEngineFacts facts;
  facts.tasks = storage.tasks;
  facts.weapon_ids = storage.weapon_ids;
  facts.team_colours = storage.team_colours;
  facts.palette_fonts = palette_fonts;
  facts.actors = storage.actors;
  // A turn runs while it has its owner and is in its active phase (not the retreat or the wait for
  // the next owner).
  const sim::TurnRecord& turn = engine.turn;
  facts.turn_running = (turn.owner_present & 1) != 0 && turn.phase == sim::TurnPhase::Active ? 1 : 0;
  // The team table is the computer players' settings, which a match of human teams does not have.
  if (engine.configuration.cpu != nullptr) {
    std::array<std::uint8_t, kPresentationTeams> computer{};
    const auto& entries = engine.configuration.cpu->teams;
    for (std::size_t t = 0; t < computer.size() && t < entries.size(); ++t)
      computer[t] = entries[t].is_computer;
    facts.computer_teams = computer;
  }
  return facts;
}

std::optional<engine::PhysicalIdentity> packet_source_identity(const WorldPacketSource& reference) noexcept {
  switch (reference.kind) {
    case WorldPacketSource::kActor:
      if (reference.index >= sim::kActorSlots) return std::nullopt;
      return engine::PhysicalIdentity::actor(static_cast<std::uint8_t>(reference.index));
    case WorldPacketSource::kCommonEntity:
      if (reference.index > 0xFFFFu) return std::nullopt;
      return engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(reference.index),
                                                    reference.identity);
    case WorldPacketSource::kGrave:
      if (reference.index >= engine::kGraveRecords) return std::nullopt;
      return engine::PhysicalIdentity::grave(static_cast<std::uint16_t>(reference.index), reference.identity);
    default:
      return std::nullopt;
  }
}

}  // namespace zk::presentation
