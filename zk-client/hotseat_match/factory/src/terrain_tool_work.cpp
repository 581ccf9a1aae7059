// The digging tools' start and tick over the simulation's tool step, and the melee hits.
#include "terrain_tool_work.h"

#include <array>
#include <optional>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/control_records.h"
#include "zk/engine/firearms.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/melee_host.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/sim/melee_strike.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/sim/terrain_tools.h"
#include "zk/terrain_tools/terrain_stamps.h"
#include "zk/terrain_tools/tool_control.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::factory {
namespace {

using base::TextError;
using sim::MovementMode;

constexpr std::uint64_t ttk_kMembers = 8;
constexpr std::uint64_t ttk_kFirstProjectile = 48;
constexpr std::uint64_t ttk_kFirstGrave = 560;
constexpr std::uint64_t ttk_kFirstHighProjectile = 609;
// Projectile records 512 and above follow the graves and the unused id 608.
constexpr std::uint64_t ttk_kHighProjectileShift = 97;

// The working poses the tools' step reads: the Torch cuts only while pose 115 plays.
constexpr std::uint32_t ttk_kTorchWorkingPose = sim::kSpriteAimedToolInUse;
constexpr std::uint32_t ttk_kDrillWorkingPose = 147;
// The Torch's start: request code 21 with the factor 1.0 in the upper half, as the Drill's own
// start carries its code and factor.
constexpr std::array<std::uint32_t, 4> ttk_kTorchStart{0x10000u + 21u, 1, 0, 0};
constexpr std::uint32_t ttk_kToolRequestValue = 3;
constexpr std::uint32_t ttk_kTorchSecondRequestValue = 5;

TextError ttk_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

bool ttk_turn_actor(const sim::TurnRecord& turn, std::uint64_t slot) {
  return turn.owner_present == 1 && turn.owner_team != 0 && turn.owner_member != 0 &&
         slot == (std::uint64_t{turn.owner_team} - 1) * ttk_kMembers + (turn.owner_member - 1u);
}

// The engine side of the simulation's tool step, over the melee world. The tool's stamps are
// written into the terrain change log as soon as the terrain is asked again (a placement or a dig),
// so that the tumbet is placed in the tunnel its own tick cut, and once more at the end of the tick.
class MatchToolHost final : public sim::TerrainToolHost {
 public:
  MatchToolHost(const DiggingToolRecords& records, sim::TerrainStampList& stamps)
      : melee_(*records.melee), hits_(records.hits), stamps_(stamps) {}

  const sim::ActorSlotArray& actor_slots() const override { return melee_.actors->slots->slots(); }
  sim::MatchActorSlot& edit_actor_slot(std::uint64_t slot) override {
    return melee_.actors->slots->edit(slot);
  }

  // The match places an actor by its own collision mask; the word is kept for the tool's use only.
  std::uint32_t placement_word(std::uint64_t slot) const override { return placement_words_[slot]; }
  void set_placement_word(std::uint64_t slot, std::uint32_t value) override {
    placement_words_[slot] = value;
  }

  std::expected<void, TextError> flush_actor_requests() override {
    return engine::flush_actor_requests_text(*melee_.journal, *melee_.actors);
  }
  std::expected<void, TextError> push_fire_effect(std::uint64_t slot, std::uint32_t team,
                                                  const std::array<std::uint32_t, 5>& effect,
                                                  std::uint32_t kind) override {
    std::array<std::uint8_t, 20> payload{};
    for (std::size_t w = 0; w < effect.size(); ++w) {
      for (std::size_t b = 0; b < 4; ++b)
        payload[w * 4 + b] = static_cast<std::uint8_t>(effect[w] >> (8 * b));
    }
    const auto pushed = engine::push_committed_request(*melee_.journal, slot, team, payload, kind);
    if (!pushed) return std::unexpected(engine::session_text(pushed.error()));
    return {};
  }
  // A strike box is the melee contact of its point and half-extents: its first words are the hit
  // kind and the sound of each hit, its second the spark sprite and the categories it touches.
  std::expected<std::uint32_t, TextError> apply_melee_strike(std::uint64_t slot,
                                                             const sim::MeleeStrikeRecord& strike) override {
    if (strike.refused()) return 0u;
    engine::MeleeContactQuery query;
    query.centre_x = strike.x;
    query.centre_y = strike.y;
    query.reach_x = strike.width;
    query.reach_y = strike.height;
    query.damage = strike.strength;
    query.push_x = strike.vx;
    query.push_y = strike.vy;
    query.hit_kind = strike.words_a[0];
    query.sound = strike.words_a[1];
    query.spark_sprite = strike.words_b[0];
    query.categories = static_cast<std::uint32_t>(strike.words_b[1]);
    query.strict = strike.valid == sim::kStrikeExclusive;
    engine::MeleeHitReceiver* before = melee_.hits;
    melee_.hits = hits_;
    auto struck = engine::run_melee_contact(melee_, slot, query);
    melee_.hits = before;
    return struck;
  }
  std::expected<void, TextError> require_terrain_tool_principal(std::uint64_t slot,
                                                                MovementMode mode) override {
    return engine::require_terrain_tool_principal(melee_, slot, mode);
  }
  std::expected<bool, TextError> place_actor(std::uint64_t slot, std::int32_t x, std::int32_t y) override {
    ZK_TRY(commit());
    return engine::apply_terrain_change_to_slot(*melee_.actors->slots, *melee_.exit->words, terrain(), slot,
                                                x, y);
  }
  std::expected<std::uint8_t, TextError> dig_terrain(std::uint64_t, std::int32_t x, std::int32_t y) override {
    ZK_TRY(commit());
    const bool solid = ZK_TRY(engine::changed_terrain_pixel(terrain(), x >> 16, y >> 16));
    return static_cast<std::uint8_t>(solid ? 1 : 0);
  }

  // Writes the stamps queued since the last commit into the change log, each a cutting stamp with
  // the stamp's class as its footprint, after the craters recorded so far.
  std::expected<void, TextError> commit() {
    engine::TerrainChangeLog& log = *melee_.changes;
    const auto stamps = stamps_.stamps();
    for (; committed_ < stamps.size(); ++committed_) {
      if (log.girders.size() >= sim::kTerrainStampLimit)
        return std::unexpected(TextError(sim::kTerrainStampBudget));
      const sim::TerrainStamp& s = stamps[committed_];
      const engine::GirderStamp record{
          terrain_tools::terrain_stamp_word(terrain_tools::TerrainStampKind::Digging,
                                            static_cast<std::uint8_t>(s.stamp_class()), 0),
          log.craters.size(), terrain_tools::terrain_stamp_position(s.x(), s.y())};
      log.girders.push_back(record);
      if (scratch_) scratch_->girders.push_back(record);
    }
    return {};
  }

 private:
  // The actor's terrain with this tick's stamps. While the actor step holds the log's cached
  // terrain borrowed, the terrain is rebuilt in a log of this call with the same records.
  engine::ActorTerrain terrain() {
    engine::ActorTerrain t = melee_.exit->terrain;
    if (melee_.changes->cache_borrows() == 0 && !scratch_) {
      t.changes = melee_.changes;
      return t;
    }
    if (!scratch_) {
      scratch_.emplace();
      scratch_->craters = melee_.changes->craters;
      scratch_->girders = melee_.changes->girders;
    }
    t.changes = &*scratch_;
    return t;
  }

  engine::MeleeWorld& melee_;
  engine::MeleeHitReceiver* hits_;
  sim::TerrainStampList& stamps_;
  std::size_t committed_ = 0;
  std::array<std::uint32_t, sim::kActorSlots> placement_words_{};
  std::optional<engine::TerrainChangeLog> scratch_{};
};

sim::TerrainToolParams ttk_params(const weapons::ConfiguredWeapon& weapon) {
  sim::TerrainToolParams params;
  params.kind = static_cast<std::uint32_t>(weapon.terrain_tool.id);
  params.strike =
      sim::MeleeParams{weapon.terrain_tool.damage, weapon.terrain_tool.strength, weapon.terrain_tool.angle};
  return params;
}

// The tool record the simulation's step reads: whether the tool already runs and the aim.
sim::TerrainToolSlotRecord ttk_slot_record(const engine::MeleeWorld& melee, std::uint64_t slot,
                                           const engine::TerrainToolState& state) {
  sim::TerrainToolSlotRecord record;
  record.active = state.working;
  record.control[0] = static_cast<std::uint32_t>(melee.inventory->actor_controls[slot].shooting.aim);
  return record;
}

std::expected<void, TextError> ttk_start(const DiggingToolRecords& r, std::uint64_t slot,
                                         const weapons::ConfiguredWeapon& weapon,
                                         engine::TerrainToolState& state,
                                         sim::TerrainToolSlotRecords& tools) {
  engine::MeleeWorld& melee = *r.melee;
  ZK_TRY(engine::flush_actor_requests_text(*melee.journal, *melee.actors));
  // The tool's mode is no mode of the hang: the tumbet lets go of its rope or cord first, as the
  // rope host's own switches out of the hang unbind it.
  if (r.from_hang) ZK_TRY(engine::release_slot_tool_binding(*melee.actors->slots, slot, r.fall_damage));
  const sim::MatchActorSlot& actor = (*melee.actors->slots)[slot];
  if (melee.turn != nullptr && ttk_turn_actor(*melee.turn, slot)) {
    sim::raise_retreat_time(*melee.turn, weapon.terrain_tool.retreat,
                            actor.health.bound == 1 && actor.health.record.health > 0);
  }
  const auto team = static_cast<std::uint32_t>(slot / ttk_kMembers + 1);
  const auto member = static_cast<std::uint32_t>(slot % ttk_kMembers + 1);
  const bool torch = engine::terrain_tool_number(weapon.terrain_tool.id) == engine::kBlowTorchTool;
  if (torch) {
    sim::TerrainStampList stamps;
    MatchToolHost host(r, stamps);
    sim::TerrainToolWorld world{&host, &melee.random->play, &tools, &stamps};
    if (tools[slot].active == 0) ZK_TRY(sim::start_terrain_tool(world, slot, ttk_kTorchStart));
    ZK_TRY(engine::set_melee_actor_mode(melee, slot, MovementMode::kToolExit, ttk_kTorchWorkingPose, true));
    ZK_TRY(terrain_tools::push_tool_request(*melee.actors, r.team_count, team, member, 0,
                                            ttk_kToolRequestValue));
    ZK_TRY(terrain_tools::push_tool_request(*melee.actors, r.team_count, team, member, 1,
                                            ttk_kTorchSecondRequestValue));
    tools[slot].tool_word = 0;
    tools[slot].active = 1;
  } else {
    ZK_TRY(engine::set_melee_actor_mode(melee, slot, MovementMode::kToolInUse, ttk_kDrillWorkingPose, true));
    ZK_TRY(terrain_tools::push_tool_request(*melee.actors, r.team_count, team, member, 1,
                                            ttk_kToolRequestValue));
  }
  const sim::MatchActorSlot& started = (*melee.actors->slots)[slot];
  state.working = tools[slot].active;
  state.remaining_ms = weapon.terrain_tool.duration_ms;
  state.torch_phase = 0;
  state.torch_whole = 0;
  state.torch_anchor = started.movement.x;
  melee.inventory->actor_controls[slot].shooting.ammo_pending = 1;
  return {};
}

}  // namespace

std::optional<std::uint32_t> selected_exit_aiming_kind(std::span<const weapons::ConfiguredWeapon> weapons,
                                                       const engine::EngineInventory* inventory,
                                                       std::uint64_t slot) noexcept {
  if (inventory == nullptr || slot >= sim::kActorSlots) return std::nullopt;
  const std::uint32_t row = inventory->actor_controls[slot].selected_weapon;
  if (row >= weapons.size() || !weapons[row].has_terrain_tool()) return std::nullopt;
  return engine::terrain_tool_number(weapons[row].terrain_tool.id) - engine::kBlowTorchTool;
}

std::expected<void, TextError> MatchMeleeHits::apply_melee_hit(engine::MeleeWorld& world,
                                                               std::uint64_t entity,
                                                               const engine::MeleeHit& hit) {
  const engine::ActorContact contact{hit.centre_x, hit.centre_y, hit.push_x,
                                     hit.push_y,   hit.hit_kind, hit.damage};
  if (entity < sim::kActorSlots) {
    ZK_TRY(engine::flush_actor_requests_text(*world.journal, *world.actors));
    static_cast<void>(ZK_TRY(engine::apply_actor_contact(contact_, entity, contact)));
    return engine::flush_actor_requests_text(*world.journal, *world.actors);
  }
  const bool low = entity >= ttk_kFirstProjectile && entity < ttk_kFirstGrave;
  const bool high = entity >= ttk_kFirstHighProjectile;
  if ((!low && !high) || world.projectiles == nullptr || mines_ == nullptr)
    return std::unexpected(TextError(engine::kContactedEntityUnavailable));
  const std::size_t index = low ? entity - ttk_kFirstProjectile : entity - ttk_kHighProjectileShift;
  // The record is looked at through the const table: only a record that takes the blow is reached
  // for change, so that the tick's undo copies no other.
  const engine::ProjectileTable& records = *world.projectiles;
  if (index >= records.size() || records[index].vacant())
    return std::unexpected(TextError(engine::kContactedEntityUnavailable));
  const engine::ProjectileRecord& found = records[index];
  // Only the crates, the oil drums and the mines take a blow; a weapon body in flight has no
  // receiver of its own, and a blow that reaches it leaves it as it was rather than fail the tick.
  const bool world_object = found.world.present == static_cast<std::int32_t>(engine::WorldKind::kCrate) ||
                            found.world.present == static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
  if (!world_object && found.mine.present == engine::kAbsentPartTag) return {};
  return mines_->mine_contact_receiver((*world.projectiles)[index], index, contact);
}

std::expected<void, TextError> start_digging_tool(const DiggingToolRecords& r, std::uint64_t slot,
                                                  const weapons::ConfiguredWeapon& weapon,
                                                  engine::TerrainToolState& state) {
  ZK_CHECK(r.melee != nullptr && r.melee->journal != nullptr && r.melee->actors != nullptr &&
               r.melee->actors->slots != nullptr && r.melee->changes != nullptr &&
               r.melee->random != nullptr && r.melee->inventory != nullptr,
           "digging tool holds its melee world");
  engine::MeleeWorld& melee = *r.melee;
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(engine::kTerrainToolPrincipalIdentity));
  if (!engine::slot_holds_actor(*melee.actors->slots, slot)) return std::unexpected(ttk_slot_text());
  const engine::TerrainChangeMark changes = melee.changes->mark();
  const sim::TurnRecord turn = melee.turn != nullptr ? *melee.turn : sim::TurnRecord{};
  const engine::ActorControls controls = melee.inventory->actor_controls[slot];
  // A use starts with the tool at rest, whatever an earlier use that was stopped left behind.
  engine::TerrainToolState copy = state;
  copy.working = 0;
  sim::TerrainToolSlotRecords tools{};
  tools[slot] = ttk_slot_record(melee, slot, copy);
  auto started = engine::run_actor_transaction(*melee.journal, *melee.actors,
                                               [&] { return ttk_start(r, slot, weapon, copy, tools); });
  if (!started) {
    melee.changes->rollback(changes);
    if (melee.turn != nullptr) *melee.turn = turn;
    melee.inventory->actor_controls[slot] = controls;
    return started;
  }
  state = copy;
  return {};
}

std::expected<bool, TextError> advance_digging_tool(const DiggingToolRecords& r, std::uint64_t slot,
                                                    const weapons::ConfiguredWeapon& weapon,
                                                    engine::TerrainToolState& state) {
  ZK_CHECK(r.melee != nullptr && r.melee->exit != nullptr && r.melee->exit->words != nullptr &&
               r.melee->random != nullptr && r.melee->changes != nullptr && r.melee->inventory != nullptr,
           "digging tool holds its melee world");
  engine::MeleeWorld& melee = *r.melee;
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(engine::kTerrainToolPrincipalIdentity));
  sim::TerrainToolSlotRecords tools{};
  tools[slot] = ttk_slot_record(melee, slot, state);
  sim::TerrainStampList stamps;
  MatchToolHost host(r, stamps);
  sim::TerrainToolWorld world{&host, &melee.random->play, &tools, &stamps};
  sim::TerrainToolTimers timers{state.remaining_ms, state.torch_phase, state.torch_whole, state.torch_anchor};
  const sim::TerrainToolStep step =
      ZK_TRY(sim::advance_terrain_tool(world, slot, ttk_params(weapon), timers));
  ZK_TRY(host.commit());
  state.working = tools[slot].active;
  state.remaining_ms = timers.countdown;
  state.torch_phase = timers.phase;
  state.torch_whole = timers.phase_whole;
  state.torch_anchor = timers.base_x;
  return step == sim::TerrainToolStep::kFinished;
}

}  // namespace zk::factory
