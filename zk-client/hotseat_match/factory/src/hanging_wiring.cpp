// The uses of the selected weapon from the hang (hanging_wiring.h).
#include "hanging_wiring.h"

#include "match_step_resources.h"
#include "mobility_host.h"
#include "placed_wiring.h"
#include "terrain_tool_wiring.h"
#include "terrain_tool_work.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/control_records.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/rope_throw.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/engine/team_bars.h"
#include "zk/engine/terrain_tool_commands.h"
#include "zk/engine/tick_world.h"
#include "zk/factory/hanging_uses.h"
#include "zk/mobility_tools/attached_tools.h"
#include "zk/mobility_tools/mobility_tools.h"
#include "zk/ninja_rope/ninja_rope.h"
#include "zk/rope_host/rope_host.h"
#include "zk/sim/movement_tick.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_tools/tool_control.h"
#include "zk/weapons/configured_weapon.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::factory {
namespace {

using base::TextError;

constexpr std::int32_t hw_kind_throw = 1;
constexpr std::int32_t hw_mode_thrown = 2;
constexpr std::int32_t hw_kind_drop = 2;
constexpr std::int32_t hw_high_bounce = 60;
constexpr std::int32_t hw_low_bounce = 30;
constexpr std::uint32_t hw_fuse_settings = 5;
constexpr std::uint32_t hw_fuse_second_ms = 1000;
constexpr std::uint32_t hw_straight_down = 0x10000;

constexpr std::string_view hw_strike_drops_unavailable =
    "A strike's carrier drops its payloads after its launch from the hang, not at it.";
constexpr std::string_view hw_mobility_owner_refusal =
    "The attached fire factory owners were not lent by this transaction.";

std::int32_t hw_add(std::int32_t a, std::int64_t b) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

const weapons::ConfiguredWeapon* hw_selected(const engine::EngineInventory& inventory,
                                             std::span<const weapons::ConfiguredWeapon> weapons,
                                             std::uint64_t slot) noexcept {
  if (slot >= sim::kActorSlots) return nullptr;
  const engine::ActorControls& controls = inventory.actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= weapons.size()) return nullptr;
  return &weapons[controls.selected_weapon];
}

// The engine's attached throw over the rope host's records: the rope host's attachment state is
// what the throw reads, the throw's tables are written back into the tumbet's weapon-use record as
// soon as they are made (the launch reads the charge from there), and the end of the rope use closes
// the throw.
class HwRopeThrow final : public engine::RopeThrowHost {
 public:
  HwRopeThrow(rope_host::RopeContext& rope, std::span<const engine::StrikeAim> aims) noexcept
      : rope_(rope), aims_(aims) {}

  std::expected<engine::RopeAttachmentState, TextError> rope_attachment_state(const engine::SlotTable&,
                                                                              std::uint64_t slot) override {
    const rope_host::RopeAttachmentState s = ZK_TRY(rope_host::rope_attachment_state(rope_, slot));
    engine::RopeAttachmentState state;
    state.phase = static_cast<std::uint32_t>(s.mode);
    state.sub_state = static_cast<std::uint32_t>(s.kind);
    state.throw_words = {s.weapon_in_use, s.availability};
    state.mode = static_cast<std::uint32_t>(s.subkind);
    state.step = s.uses;
    return state;
  }

  std::expected<engine::RopeLaunch, TextError> rope_throw_launch(
      const engine::SlotTable&, const engine::RopeTables& tables, std::uint64_t slot, sim::FixedPair start,
      sim::FixedPair direction, const engine::RopeAttachmentState&) override {
    rope_host::RopeAttachmentState s = ZK_TRY(rope_host::rope_attachment_state(rope_, slot));
    s.rope_word = tables.attached[slot];
    s.uses = tables.actors[slot].step_count;
    s.use_flag = static_cast<std::int32_t>(tables.actors[slot].first_flag);
    s.settled_use_flag = static_cast<std::int32_t>(tables.actors[slot].second_flag);
    s.charge = tables.throw_speed[slot];
    ZK_TRY(rope_host::store_rope_attachment_state(rope_, slot, s));
    root_ = hanging_throw_root(HangingThrow{start, direction, s.charge}, *rope_.inventory, aims_, slot);
    engine::RopeLaunch launch;
    launch.weapon = rope_.inventory->actor_controls[slot].selected_weapon;
    launch.start = root_.position;
    launch.velocity = root_.velocity;
    launch.target = root_.target;
    launch.fuse = root_.fuse;
    return launch;
  }

  std::expected<void, TextError> emit_actor_explosion_root(engine::ActorTable& actors,
                                                           engine::RequestJournal&, std::uint64_t slot,
                                                           std::uint32_t team, std::uint32_t member,
                                                           const engine::RopeLaunch&,
                                                           std::string_view refusal) override {
    ZK_CHECK(emit_ != nullptr, "rope throw holds its emission");
    engine::PlacedRootParameters root = root_;
    root.team_identity = team;
    root.member_identity = member;
    return emit_(actors, slot, root, refusal);
  }

  std::expected<void, TextError> release_rope(engine::ActorTable&, engine::RequestJournal&,
                                              std::uint64_t slot) override {
    return rope_host::end_rope_use(rope_, slot);
  }

  // The emission the throw's root goes through.
  using Emit = std::function<std::expected<void, TextError>(
      engine::ActorTable&, std::uint64_t, const engine::PlacedRootParameters&, std::string_view)>;
  void bind(Emit emit) { emit_ = std::move(emit); }

 private:
  rope_host::RopeContext& rope_;
  std::span<const engine::StrikeAim> aims_;
  engine::PlacedRootParameters root_{};
  Emit emit_;
};

// The payload constructors of a strike with a carrier, whose payloads the carrier drops in the
// deferred step later: the launch itself builds none, so these constructors are never reached.
class HwNoStrikeDrops final : public engine::StrikePayloadServices {
 public:
  std::expected<std::size_t, TextError> construct_payload(engine::ProjectileTable&, std::uint64_t,
                                                          const engine::StrikePayloadDrop&) override {
    return std::unexpected(TextError(hw_strike_drops_unavailable));
  }
  std::expected<void, TextError> detonate_flagged_projectiles(engine::ProjectileTable&,
                                                              std::string_view) override {
    return std::unexpected(TextError(hw_strike_drops_unavailable));
  }
  std::expected<void, TextError> refresh_terrain_copy() override {
    return std::unexpected(TextError(hw_strike_drops_unavailable));
  }
};

// The recovery a strike's launch runs for its caller: a tumbet that hangs stays where its hold put
// it, as a hooked rope leaves it (rope_services.cpp); re-run against the terrain, its prepared
// movement would drop it from the hang in the middle of its rope's or tool's use. A tumbet that does
// not hang is recovered on the terrain as usual.
class HwHangingRecovery final : public engine::StrikeLaunchServices {
 public:
  explicit HwHangingRecovery(engine::StrikeLaunchServices& staged) noexcept : staged_(staged) {}
  std::expected<void, TextError> recover_launching_actor(engine::ActorTable& actors, std::uint64_t slot,
                                                         std::int32_t exit_count, std::int32_t exit_limit,
                                                         bool attack) override {
    if (engine::slot_holds_actor(*actors.slots, slot) &&
        hanging_hold((*actors.slots)[slot].movement.mode).has_value()) {
      return {};
    }
    return staged_.recover_launching_actor(actors, slot, exit_count, exit_limit, attack);
  }

 private:
  engine::StrikeLaunchServices& staged_;
};

// The rope drop's explosion-root constructor: the launch record becomes the root's launch, emitted
// through the hanging uses' emission.
class HwDropConstructor final : public ninja_rope::DropConstructor {
 public:
  using Emit = std::function<std::expected<void, TextError>(
      std::uint64_t, const engine::PlacedRootParameters&, std::string_view)>;
  explicit HwDropConstructor(Emit emit) : emit_(std::move(emit)) {}
  std::expected<void, TextError> emit_actor_explosion_root(std::uint64_t slot,
                                                           const mobility_tools::LaunchRecord& launch,
                                                           std::string_view refusal) override {
    engine::PlacedRootParameters root;
    root.position = {launch.x, launch.y};
    root.velocity = {launch.vx, launch.vy};
    if (launch.target_present != 0) root.target = {launch.target_x, launch.target_y};
    root.team_identity = launch.team;
    root.member_identity = launch.member;
    root.bounce = static_cast<std::uint32_t>(launch.bounce);
    root.fuse = static_cast<std::uint32_t>(launch.fuse_ms);
    return emit_(slot, root, refusal);
  }

 private:
  Emit emit_;
};

// The bomb's host for a hanging tumbet: the bomb goes off at once where the tumbet hangs, as with
// the guard word set (attached_tools.h), since its pose would take the tumbet off its hold.
class HwHangingNuclear final : public mobility_tools::AttachedNuclearHost {
 public:
  explicit HwHangingNuclear(mobility_tools::AttachedToolContext& context) noexcept : context_(context) {}
  std::expected<void, TextError> step_nuclear_host(std::uint64_t slot) override {
    return mobility_tools::raise_attached_nuclear_water(context_, slot);
  }

 private:
  mobility_tools::AttachedToolContext& context_;
};

// The terrain tools' side of a Girder or a Pneumatic Drill fired from the hang. The Girder: the placement
// the ground's Fire checks (the chosen target and girder variant), and the girder's firing at once, as at
// the end of the ground's wind-up; the tumbet keeps its hold. The Drill: the tumbet lets go of its hold and
// the tool starts at once, as at the end of the ground's wind-up, in its working mode, where the digging
// tools' per-tick step carries its work on. The unit is marked pending at the firing or the start, for
// the end of the use to take.
class HwHangingTerrainTools final : public mobility_tools::AttachedTerrainTools {
 public:
  HwHangingTerrainTools(const TerrainToolCommandRecords& records, std::uint32_t team_count)
      : commands_(records),
        girders_(records.resources->girders),
        team_count_(team_count),
        fall_damage_(records.tick->configuration->fall_damage) {}

  std::expected<bool, TextError> check_girder_placement(std::uint64_t slot) override {
    // A match assembled without the girder bank places no girder: the Fire does nothing.
    if (girder_bank_of(girders_) == nullptr) return false;
    engine::TerrainToolCommandContext& c = commands_.context();
    ZK_CHECK(c.girder_check != nullptr, "terrain-tool context holds the Girder check");
    placement_ = ZK_TRY(c.girder_check->check_girder_placement(slot));
    return placement_.has_value();
  }

  std::expected<void, TextError> run_terrain_tool(std::uint64_t slot, const weapons::TerrainToolGroup& tool,
                                                  std::int32_t uses) override {
    const std::uint32_t number = engine::terrain_tool_number(tool.id);
    if (number == engine::kPneumaticDrillTool) return start_drill(slot, uses);
    // The attached tool host hands over only the Drill and the Girder: the Blow Torch has no use from
    // the hang.
    if (tool.id != mobility_tools::kGirderToolClass)
      return std::unexpected(TextError(mobility_tools::kAttachedToolForeign));
    ZK_CHECK(placement_.has_value() && slot < sim::kActorSlots, "a hanging Girder holds its placement");
    engine::MeleeWorld& melee = *commands_.context().melee;
    engine::TerrainToolState state = melee.inventory->actor_controls[slot].terrain_tool;
    state.actions_used = static_cast<std::uint32_t>(uses);
    state.girder_present = 1;
    state.girder_left = placement_->left;
    state.girder_top = placement_->top;
    state.girder_width = placement_->width;
    state.girder_height = placement_->height;
    state.girder_variant = placement_->variant;
    const terrain_tools::MatchGirderBank* bank = girder_bank_of(girders_);
    std::uint8_t used = 0;
    terrain_tools::GirderToolWorld world{&melee, bank != nullptr ? bank->sources().girders : nullptr,
                                         team_count_, &used};
    const sim::MatchActorSlot& actor = (*melee.actors->slots)[slot];
    const terrain_tools::ToolRetreat retreat{tool.retreat,
                                             actor.health.bound == 1 && actor.health.record.health > 0};
    ZK_TRY(terrain_tools::run_girder_tool(world, slot, state, retreat));
    melee.inventory->actor_controls[slot].terrain_tool = state;
    melee.inventory->actor_controls[slot].shooting.ammo_pending = 1;
    used_ = used_ || used != 0;
    return {};
  }

  [[nodiscard]] bool used() const noexcept { return used_; }

 private:
  std::expected<void, TextError> start_drill(std::uint64_t slot, std::int32_t uses) {
    engine::MeleeWorld& melee = *commands_.context().melee;
    ZK_CHECK(slot < sim::kActorSlots, "a hanging Drill of an actor slot");
    const engine::ActorControls& controls = melee.inventory->actor_controls[slot];
    ZK_CHECK(controls.selection_present != 0 && controls.selected_weapon < melee.weapons.size(),
             "a hanging Drill holds its configured weapon");
    const weapons::ConfiguredWeapon& weapon = melee.weapons[controls.selected_weapon];
    engine::TerrainToolState state = controls.terrain_tool;
    state.actions_used = static_cast<std::uint32_t>(uses);
    // The Drill's start strikes nothing: its strikes come with its work, which the principals' step
    // carries on with the match's hit routines.
    ZK_TRY(start_digging_tool(DiggingToolRecords{&melee, nullptr, team_count_, true, fall_damage_}, slot,
                              weapon, state));
    melee.inventory->actor_controls[slot].terrain_tool = state;
    used_ = true;
    return {};
  }

  MatchTerrainToolCommands commands_;
  const engine::GirderStamper* girders_;
  std::uint32_t team_count_;
  std::uint8_t fall_damage_;
  std::optional<engine::GirderPlacement> placement_;
  bool used_ = false;
};

}  // namespace

bool hanging_teleport_target_chosen(std::span<const engine::StrikeAim> aims, std::uint64_t slot) noexcept {
  return slot < aims.size() && aims[slot].target_present != 0;
}

bool hanging_strike_target_chosen(std::span<const engine::StrikeAim> aims, std::uint64_t slot) noexcept {
  return slot < aims.size() && aims[slot].target_present != 0 && aims[slot].direction != 0;
}

HangingThrow hanging_throw(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy,
                           std::int32_t subkind) noexcept {
  const std::optional<sim::FixedDirection> swing = sim::fixed_direction(vx, vy);
  const std::int32_t length = swing ? swing->length : 0;
  HangingThrow thrown;
  thrown.charge = length / kHangingThrowScale;
  thrown.direction = sim::FixedPair{0, static_cast<std::int32_t>(hw_straight_down)};
  // Only the zero vector has no direction, and its length is below the bound.
  if (length >= kHangingThrowMinimumLength && swing) thrown.direction = {swing->unit_x, swing->unit_y};
  thrown.start = {x, y};
  if (subkind == 3 || subkind == 7) {
    thrown.start.x = hw_add(x, std::int64_t{thrown.direction.x} * kHangingThrowLead);
    thrown.start.y = hw_add(y, std::int64_t{thrown.direction.y} * kHangingThrowLead);
  }
  return thrown;
}

engine::PlacedRootParameters hanging_throw_root(const HangingThrow& thrown,
                                                const engine::EngineInventory& inventory,
                                                std::span<const engine::StrikeAim> aims,
                                                std::uint64_t slot) noexcept {
  ZK_CHECK(slot < sim::kActorSlots, "hanging throw of an actor slot");
  const engine::AimControl& aim = inventory.actor_controls[slot].shooting;
  const auto scaled = [&](std::int32_t unit) {
    const std::int64_t step = (static_cast<std::int64_t>(unit) * aim.charge) >> 16;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(step) *
                                     static_cast<std::uint32_t>(kHangingThrowScale));
  };
  engine::PlacedRootParameters root;
  root.position = thrown.start;
  root.velocity = {scaled(thrown.direction.x), scaled(thrown.direction.y)};
  if (slot < aims.size() && aims[slot].target_present != 0)
    root.target = {aims[slot].target_x, aims[slot].target_y};
  root.bounce = static_cast<std::uint32_t>(aim.bounce != 0 ? hw_high_bounce : hw_low_bounce);
  root.fuse = aim.fuse < hw_fuse_settings ? (aim.fuse + 1u) * hw_fuse_second_ms : 0;
  return root;
}

std::expected<void, TextError> MatchHangingUses::emit_throw(engine::ActorTable& actors, std::uint64_t slot,
                                                            const engine::PlacedRootParameters& root,
                                                            std::string_view refusal) {
  ZK_CHECK(records_.roots != nullptr && records_.projectiles != nullptr, "hanging uses hold their emitter");
  // The bodies made by this emission are those created after the newest body in the table. The
  // table is read through its const side, so that the tick's undo copies only the bodies the
  // emission steers.
  const engine::ProjectileTable& records = *records_.projectiles;
  std::optional<std::uint64_t> newest;
  for (const engine::ProjectileRecord& r : records) {
    if (!r.vacant() && (!newest || r.order > *newest)) newest = r.order;
  }
  const sim::MovementRecord& m = (*actors.slots)[slot].movement;
  ZK_TRY(records_.roots->emit_actor_explosion_root(actors, slot, m.team, m.member, root, refusal));
  if (slot >= records_.aims.size() || records_.aims[slot].target_present == 0) return {};
  // A homing weapon steers toward the tumbet's target, as one launched from the ground does.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const engine::ProjectileRecord& found = records[i];
    if (found.vacant() || (newest && found.order <= *newest) || found.homing.present == 0) continue;
    engine::ProjectileRecord& body = (*records_.projectiles)[i];
    body.homing.target_x = records_.aims[slot].target_x;
    body.homing.target_y = records_.aims[slot].target_y;
  }
  return {};
}

std::expected<void, TextError> MatchHangingUses::throw_from_rope(rope_host::RopeContext& context,
                                                                 std::uint64_t slot) {
  ZK_CHECK(context.actors != nullptr && context.journal != nullptr && context.inventory != nullptr,
           "rope context holds its records");
  HwRopeThrow host(context, records_.aims);
  host.bind([this](engine::ActorTable& actors, std::uint64_t s, const engine::PlacedRootParameters& root,
                   std::string_view refusal) { return emit_throw(actors, s, root, refusal); });
  // The engine keeps the throw's words in the tumbet's weapon-use record; these tables only carry
  // them from the throw to the launch.
  engine::RopeTables tables{};
  static_cast<void>(ZK_TRY(engine::attached_throw(*context.actors, *context.journal, tables, host, slot)));
  return {};
}

std::expected<void, TextError> MatchHangingUses::drop_from_rope(rope_host::RopeContext& context,
                                                                std::uint64_t slot) {
  ZK_CHECK(context.actors != nullptr && context.journal != nullptr && context.inventory != nullptr,
           "rope context holds its records");
  HwDropConstructor constructor(
      [this, &context](std::uint64_t s, const engine::PlacedRootParameters& root, std::string_view refusal) {
        return emit_throw(*context.actors, s, root, refusal);
      });
  ninja_rope::DropContext drop{&context, records_.aims, &constructor};
  return ninja_rope::drop_from_rope(drop, slot);
}

std::expected<void, TextError> MatchHangingUses::drop_from_mobility(mobility_tools::MobilityContext& c,
                                                                    std::uint64_t slot) {
  if (slot != c.slot) return std::unexpected(TextError(mobility_tools::kForeignMobilitySlot));
  mobility_tools::MobilityToolState state = ZK_TRY(mobility_tools::mobility_tool_state(c, slot));
  if (state.weapon_in_use == 0 || state.availability == 0 || state.kind != hw_kind_drop) return {};
  const weapons::ConfiguredWeapon* weapon = hw_selected(*c.inventory, c.weapons, slot);
  ZK_CHECK(weapon != nullptr && weapon->id <= weapons::kLastGameSlot,
           "a dropping tumbet holds a configured weapon");
  mobility_tools::MobilityTransaction transaction(c, slot);

  state.rope_word = 0;
  state.uses += 1;
  state.use_flag = 1;
  state.settled_use_flag = 1;
  state.charge = ninja_rope::drop_power(weapons::game_weapon_slot(weapon->id).mode, weapon->fixed_power);
  ZK_TRY(mobility_tools::store_mobility_tool_state(c, slot, state));

  // The drop leaves as one from the rope does: at the tumbet, pushed toward the side it faces.
  rope_host::RopeContext rope;
  rope.actors = c.actors;
  rope.journal = c.journal;
  rope.inventory = c.inventory;
  rope.turn = c.turn;
  rope.weapons = c.weapons;
  ninja_rope::DropContext drop{&rope, c.targets, nullptr};
  const mobility_tools::LaunchRecord launch = ZK_TRY(ninja_rope::drop_launch_parameters(drop, slot));
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  ZK_TRY(mobility_tools::commit_mobility_launch(c, slot, weapon->id, launch));
  c.inventory->actor_controls[slot].shooting.ammo_pending = 1;
  ZK_CHECK(c.controls != nullptr, "mobility context holds the controls");
  ZK_TRY(c.controls->lifecycle_actor_slot(slot, weapon->retreat_ms));
  engine::PlacedRootParameters root;
  root.position = {launch.x, launch.y};
  root.velocity = {launch.vx, launch.vy};
  if (launch.target_present != 0) root.target = {launch.target_x, launch.target_y};
  root.bounce = static_cast<std::uint32_t>(launch.bounce);
  root.fuse = static_cast<std::uint32_t>(launch.fuse_ms);
  ZK_TRY(emit_throw(*c.actors, slot, root, hw_mobility_owner_refusal));
  if (state.subkind != 0) {
    const engine::ExitRecord& exit = c.inventory->actor_controls[slot].exit;
    ZK_TRY(ninja_rope::hold_dropped_weapon(drop, slot, state.weapon_in_use, exit.word1));
  }

  // The tool's use ends with the drop: its use count goes, and the dropped unit is charged.
  ZK_TRY(mobility_tools::detach_installed_tool(*c.actors, *c.journal, *c.inventory, c.mobility, slot));
  engine::consume_pending_ammo(*c.inventory, slot);
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  transaction.commit();
  return {};
}

std::expected<void, TextError> MatchHangingUses::throw_from_mobility(mobility_tools::MobilityContext& c,
                                                                     std::uint64_t slot) {
  if (slot != c.slot) return std::unexpected(TextError(mobility_tools::kForeignMobilitySlot));
  mobility_tools::MobilityToolState state = ZK_TRY(mobility_tools::mobility_tool_state(c, slot));
  if (state.weapon_in_use == 0 || state.availability == 0 || state.kind != hw_kind_throw ||
      state.mode != hw_mode_thrown) {
    return {};
  }
  const weapons::ConfiguredWeapon* weapon = hw_selected(*c.inventory, c.weapons, slot);
  ZK_CHECK(weapon != nullptr, "a throwing tumbet holds a configured weapon");
  mobility_tools::MobilityTransaction transaction(c, slot);

  state.rope_word = 0;
  state.uses += 1;
  state.use_flag = 1;
  state.settled_use_flag = 1;
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  const HangingThrow thrown = hanging_throw(m.x, m.y, m.vx, m.vy, state.subkind);
  state.charge = thrown.charge;
  ZK_TRY(mobility_tools::store_mobility_tool_state(c, slot, state));

  const engine::PlacedRootParameters root = hanging_throw_root(thrown, *c.inventory, c.targets, slot);
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  mobility_tools::LaunchRecord launch;
  launch.team = m.team;
  launch.member = m.member;
  launch.x = root.position.x;
  launch.y = root.position.y;
  launch.vx = root.velocity.x;
  launch.vy = root.velocity.y;
  if (slot < c.targets.size() && c.targets[slot].target_present != 0) {
    launch.target_present = 1;
    launch.target_x = c.targets[slot].target_x;
    launch.target_y = c.targets[slot].target_y;
  }
  launch.bounce = static_cast<std::int32_t>(root.bounce);
  launch.fuse_ms = static_cast<std::int32_t>(root.fuse);
  ZK_TRY(mobility_tools::commit_mobility_launch(c, slot, weapon->id, launch));
  c.inventory->actor_controls[slot].shooting.ammo_pending = 1;
  ZK_CHECK(c.controls != nullptr, "mobility context holds the controls");
  ZK_TRY(c.controls->lifecycle_actor_slot(slot, weapon->retreat_ms));
  ZK_TRY(emit_throw(*c.actors, slot, root, hw_mobility_owner_refusal));

  // The tool's use ends with the throw: its use count goes, and the thrown unit is charged.
  ZK_TRY(mobility_tools::detach_installed_tool(*c.actors, *c.journal, *c.inventory, c.mobility, slot));
  engine::consume_pending_ammo(*c.inventory, slot);
  ZK_TRY(engine::flush_actor_requests_text(*c.journal, *c.actors));
  transaction.commit();
  return {};
}

std::expected<void, TextError> MatchHangingUses::run_tool(mobility_tools::MobilityContext& c,
                                                          std::uint64_t slot, bool from_mobility) {
  ZK_CHECK(records_.environment != nullptr, "hanging uses hold the environment");
  engine::EnvironmentWords words = engine::environment_words(*records_.environment);
  // The settlement sets the HUD's step counter itself for every tick of a rise.
  std::uint32_t step_counter = 0;
  mobility_tools::AttachedEnvironment environment{
      &words, &step_counter, records_.water_level, records_.nuclear_rise, records_.nuclear_retreat_ms,
      nullptr};
  mobility_tools::AttachedToolContext context{&c, nullptr, &environment, from_mobility, true};
  HwHangingNuclear nuclear(context);
  environment.nuclear = &nuclear;
  std::optional<HwHangingTerrainTools> tools;
  if (records_.tools != nullptr) {
    tools.emplace(*records_.tools, records_.team_count);
    context.terrain_tools = &*tools;
  }
  if (from_mobility) {
    static_cast<void>(ZK_TRY(mobility_tools::use_tool_from_mobility(context, slot)));
  } else {
    // A tool that did nothing on the rope (a Girder that does not fit) gives the weapon in use back,
    // as a strike without a target does, so that nothing is left of the Fire.
    const bool handled = ZK_TRY(mobility_tools::run_attached_tool(context, slot));
    if (!handled && slot < sim::kActorSlots) c.inventory->actor_controls[slot].exit.exit_word = 0;
  }
  if (tools && tools->used() && records_.weapon_used != nullptr) *records_.weapon_used = true;
  return {};
}

MobilityRecords MatchHangingUses::rope_mobility_records(const rope_host::RopeContext& context) const {
  ZK_CHECK(context.actors != nullptr && context.journal != nullptr && context.inventory != nullptr &&
               context.turn != nullptr && records_.sprites != nullptr,
           "rope context holds its records");
  MobilityRecords records;
  records.actors = context.actors;
  records.journal = context.journal;
  records.inventory = context.inventory;
  records.mobility = records_.mobility;
  records.turn = context.turn;
  records.weapon_used = records_.weapon_used;
  records.weapons = context.weapons;
  records.sprites = records_.sprites;
  records.targets = records_.targets;
  records.terrain = engine::ActorTerrain{records_.terrain, nullptr, nullptr, nullptr};
  return records;
}

std::expected<void, TextError> MatchHangingUses::tool_from_rope(rope_host::RopeContext& context,
                                                                std::uint64_t slot) {
  BoundMobility bound(rope_mobility_records(context), slot);
  return run_tool(bound.context(), slot, false);
}

std::expected<void, TextError> MatchHangingUses::teleport_from_rope(rope_host::RopeContext& context,
                                                                    std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(rope_host::kRopeActorSlotUnavailable));
  if (!hanging_teleport_target_chosen(records_.targets, slot)) {
    context.inventory->actor_controls[slot].exit.exit_word = 0;
    return {};
  }
  const weapons::ConfiguredWeapon* weapon = hw_selected(*context.inventory, context.weapons, slot);
  ZK_CHECK(weapon != nullptr, "a teleporting tumbet holds a configured weapon");
  BoundMobility bound(rope_mobility_records(context), slot);
  static_cast<void>(
      ZK_TRY(mobility_tools::attached_teleport_producer(bound.context(), slot, weapon->mobility)));
  return {};
}

std::expected<void, TextError> MatchHangingUses::tool_from_mobility(mobility_tools::MobilityContext& c,
                                                                    std::uint64_t slot) {
  if (slot != c.slot) return std::unexpected(TextError(mobility_tools::kForeignMobilitySlot));
  return run_tool(c, slot, true);
}

std::expected<bool, TextError> MatchHangingUses::launch_strike(
    engine::ActorTable& actors, engine::RequestJournal& journal, engine::EngineInventory& inventory,
    std::uint64_t slot, std::span<const std::int32_t> mobility_uses, bool rope) {
  ZK_CHECK(records_.turn != nullptr && records_.random != nullptr && records_.terrain != nullptr &&
               records_.projectiles != nullptr && records_.tick != nullptr,
           "hanging uses hold the strike's records");
  engine::StrikeHostContext host;
  host.weapons = records_.weapons;
  host.inventory = &inventory;
  host.turn = records_.turn;
  host.journal = &journal;
  host.actors = &actors;
  host.random = records_.random;
  host.aims = records_.aims;
  host.mobility_uses = mobility_uses;
  host.roofed = records_.terrain->roof;
  host.factory_owners_lent = true;
  if (!hanging_strike_target_chosen(records_.aims, slot)) return false;
  const weapons::ConfiguredWeapon* weapon = hw_selected(inventory, records_.weapons, slot);
  if (weapon == nullptr || !weapon->has_strike()) return false;

  // The list of launched strikes, the slots' terrain words and the staging record of the recovery are
  // the engine's; the match keeps no cell for them, so they live for the launch, as on the ground.
  std::vector<engine::LaunchedStrike> launched;
  engine::SlotTerrainWordTable words{};
  engine::TerrainStagingState staging{};
  engine::StagedRecovery recovery{
      actors.slots,
      &words,
      &staging,
      records_.terrain,
      terrain_source::terrain_layout_view(*records_.terrain).plane.valid_len,
      records_.recovery_view != nullptr ? *records_.recovery_view : sim::MoverCollisionView{}};
  engine::StagedStrikeRecovery staged(recovery);
  HwHangingRecovery launch(staged);
  engine::CameraRegionBox box{};
  bool activity = false;
  HwNoStrikeDrops drops;
  auto sequence = records_.tick->projectile_sequence.borrow_mut();
  host.launched = &launched;
  host.sequence = &sequence->sequence;
  host.launch = &launch;
  host.carrier.projectiles = records_.projectiles;
  host.carrier.activity_box =
      records_.camera != nullptr ? &records_.camera->regions[engine::kStrikeActivityRegion] : &box;
  host.carrier.activity_marked = &activity;
  host.carrier.payloads = &drops;
  const auto admit = [&]() {
    return rope ? engine::admit_rope_strike(host, slot) : engine::admit_strike_target(host, slot);
  };
  if (weapon->strike.carrier.sprite == 0) {
    // Without a carrier the payloads fall at the launch itself.
    ZK_CHECK(records_.payload_roots != nullptr, "hanging uses hold the strike payload constructors");
    ZK_TRY(records_.payload_roots->with_strike_payloads(actors, &sequence->sequence,
                                                        [&](engine::StrikePayloadServices& payloads) {
                                                          host.carrier.payloads = &payloads;
                                                          return admit();
                                                        }));
    return true;
  }
  ZK_TRY(admit());
  return true;
}

std::expected<void, TextError> MatchHangingUses::strike_from_rope(rope_host::RopeContext& context,
                                                                  std::uint64_t slot) {
  ZK_CHECK(context.actors != nullptr && context.journal != nullptr && context.inventory != nullptr,
           "rope context holds its records");
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(rope_host::kRopeActorSlotUnavailable));
  const bool launched =
      ZK_TRY(launch_strike(*context.actors, *context.journal, *context.inventory, slot, {}, true));
  if (!launched) context.inventory->actor_controls[slot].exit.exit_word = 0;
  return {};
}

std::expected<void, TextError> MatchHangingUses::strike_from_mobility(mobility_tools::MobilityContext& c,
                                                                      std::uint64_t slot) {
  if (slot != c.slot) return std::unexpected(TextError(mobility_tools::kForeignMobilitySlot));
  std::array<std::int32_t, sim::kActorSlots> uses{};
  for (std::size_t s = 0; s < uses.size() && s < c.mobility.size(); ++s) uses[s] = c.mobility[s].uses;
  static_cast<void>(ZK_TRY(launch_strike(*c.actors, *c.journal, *c.inventory, slot, uses, false)));
  return {};
}

}  // namespace zk::factory
