/*
 * Turns a tumbet's rope into a line of points, and lets a tumbet drop its selected weapon from the
 * rope. drop_from_rope drives the drop: it stores the spent use and the push, reads them back as a
 * launch record, hands that to the constructor, then holds the weapon and ends the use where the
 * state calls for it. These steps talk to each other through the rope context's inventory and
 * slots, so their order matters. One transaction spans them and undoes their changes when a step
 * fails.
 */
#include "zk/ninja_rope/ninja_rope.h"

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/strike_host.h"
#include "zk/rope_host/rope_host.h"
#include "zk/sim/actor_slot.h"
#include "zk/sim/rope.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::ninja_rope {

using base::TextError;

namespace {

constexpr std::int32_t nr_segment_step = 8;
constexpr std::int32_t nr_push_scale = 24;
// Index of the word in a segment record that holds the change of angle from the segment before it.
constexpr std::uint32_t nr_delta_word = 1;
constexpr std::int32_t nr_high_bounce = 60;
constexpr std::int32_t nr_low_bounce = 30;
constexpr std::uint8_t nr_longest_timed_fuse = 5;
constexpr std::int32_t nr_kind_throw = 1;
constexpr std::int32_t nr_kind_drop = 2;
constexpr std::int32_t nr_kind_strike = 3;
constexpr std::int32_t nr_kind_tool = 4;

// 16.16 sums kept in 32 bits as the rope's words are.
std::int32_t nr_wrap(std::int64_t value) {
  // Going through unsigned keeps the low 32 bits, so 2147483648 comes out as -2147483648 instead
  // of overflowing a signed sum.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

TextError nr_slot_text() {
  return engine::session_text(engine::actor_slot_error());
}

std::expected<void, TextError> nr_flush(DropContext& c) {
  return engine::flush_actor_requests_text(*c.rope->journal, *c.rope->actors);
}

// The selection is an index into the configured weapons, not a weapon id. A slot without a valid
// selection is a broken precondition and trips a check instead of returning an error. The
// reference points into the context's weapons.
const weapons::ConfiguredWeapon& nr_descriptor(const DropContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < sim::kActorSlots, "drop actor slot below 48");
  const engine::ActorControls& controls = c.rope->inventory->actor_controls[slot];
  ZK_CHECK(controls.selection_present != 0 && controls.selected_weapon < c.rope->weapons.size(),
           "dropping actor's descriptor inside the configuration");
  const weapons::ConfiguredWeapon& weapon = c.rope->weapons[controls.selected_weapon];
  ZK_CHECK(weapon.id < 49, "dropping actor's weapon below 49");
  return weapon;
}

// The power is a 16.16 fraction: a component of 65536 (1.0) at power 32768 gives 32768, and times
// 24 that is 786432, or 12.0. The scale comes after the shift, so the bits the shift drops are
// lost before they are multiplied.
sim::FixedPair nr_scaled(sim::FixedPair direction, std::int32_t power) {
  const auto scale = [power](std::int32_t component) {
    const std::int32_t product = nr_wrap((std::int64_t{component} * power) >> 16);
    return nr_wrap(std::int64_t{product} * nr_push_scale);
  };
  return sim::FixedPair{scale(direction.x), scale(direction.y)};
}

}  // namespace

// A hanging rope takes precedence over a flying one when both words are set. Without either word
// the result is a success holding no line, which callers must tell apart from the error for bad
// segment storage.
std::expected<std::optional<RopePolyline>, TextError> rope_polyline(const sim::MatchActorSlot& actor,
                                                                    std::int32_t length,
                                                                    std::uint32_t angle) {
  const sim::MovementRecord& m = actor.movement;
  if (m.entry_word != 0) {
    const std::uint32_t count =
        sim::rope_slot_word(actor, static_cast<std::uint32_t>(sim::RopeField::kCount));
    // The count comes from the slot's words and bounds the writes below: a count of n yields n + 1
    // points, so it must be checked before any point is stored.
    if (actor.constraint_allocated == 0 || count == 0 || count > kRopePolylineSegments)
      return std::unexpected(TextError(kRopeSegmentsUnbounded));
    RopePolyline line;
    sim::FixedPair point{static_cast<std::int32_t>(sim::rope_slot_word(
                             actor, static_cast<std::uint32_t>(sim::RopeField::kAnchorX))),
                         static_cast<std::int32_t>(sim::rope_slot_word(
                             actor, static_cast<std::uint32_t>(sim::RopeField::kAnchorY)))};
    line.points[line.count++] = point;
    std::int32_t sum = 0;
    for (std::uint32_t i = 0; i + 1 < count; ++i) {
      // Segments store angle changes, so the running sum is the segment's own angle and one
      // changed word turns the rest of the rope.
      sum = nr_wrap(std::int64_t{sum} + sim::rope_segment_word(actor, i, nr_delta_word));
      const sim::FixedPair d = sim::fixed_sine_series(sum);
      point.x = nr_wrap(std::int64_t{point.x} + std::int64_t{nr_segment_step} * d.x);
      // World y grows downward while the direction's y points up, hence the minus.
      point.y = nr_wrap(std::int64_t{point.y} - std::int64_t{nr_segment_step} * d.y);
      line.points[line.count++] = point;
    }
    // The last segment ends at the tumbet's own position instead of a computed step, so the line
    // meets the body even if the angles do not lead there exactly.
    line.points[line.count++] = sim::FixedPair{m.x, m.y};
    return line;
  }
  if (m.entry_tail != 0) {
    const sim::FixedPair d = sim::angle_direction(static_cast<sim::BinaryAngle>(angle));
    RopePolyline line;
    line.points[0] = sim::FixedPair{m.x, m.y};
    // The length is in whole pixels and the direction in 16.16, so their product is already 16.16
    // and needs no shift.
    line.points[1] = sim::FixedPair{nr_wrap(std::int64_t{m.x} + std::int64_t{length} * d.x),
                                    nr_wrap(std::int64_t{m.y} - std::int64_t{length} * d.y)};
    line.count = 2;
    return line;
  }
  return std::nullopt;
}

std::int32_t drop_power(std::int32_t mode, std::int32_t fixed_power) noexcept {
  if (mode == 2) {
    // Narrowing to 16 bits first keeps the sign of the low half: 0xFFCE reads as -50 and gives
    // -32768, half power backwards.
    const std::int64_t percent = static_cast<std::int16_t>(static_cast<std::uint16_t>(fixed_power));
    return static_cast<std::int32_t>(percent * 65536 / 100);
  }
  return mode == 1 ? kDroppedMinePower : 0;
}

std::expected<DropState, TextError> read_drop_state(const DropContext& c, std::uint64_t slot) {
  const rope_host::RopeAttachmentState a = ZK_TRY(rope_host::rope_attachment_state(*c.rope, slot));
  const engine::ExitRecord& exit = c.rope->inventory->actor_controls[slot].exit;
  return DropState{a.weapon_in_use, a.availability, a.kind, a.subkind,  exit.word1,
                   a.rope_word,     a.charge,       a.uses, a.use_flag, a.settled_use_flag};
}

// Writes back just the five fields a drop changes. The attachment is read afresh first so that its
// other fields keep their current values.
std::expected<void, TextError> store_drop_state(DropContext& c, std::uint64_t slot, const DropState& state) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.rope->actors->slots, slot))
    return std::unexpected(nr_slot_text());
  rope_host::RopeAttachmentState a = ZK_TRY(rope_host::rope_attachment_state(*c.rope, slot));
  a.rope_word = state.rope_word;
  a.charge = state.charge;
  a.use_flag = state.use_flag;
  a.settled_use_flag = state.settled_use_flag;
  a.uses = state.uses;
  return rope_host::store_rope_attachment_state(*c.rope, slot, a);
}

std::expected<mobility_tools::LaunchRecord, TextError> drop_launch_parameters(const DropContext& c,
                                                                              std::uint64_t slot) {
  if (slot >= sim::kActorSlots || !engine::slot_holds_actor(*c.rope->actors->slots, slot))
    return std::unexpected(nr_slot_text());
  const weapons::ConfiguredWeapon& weapon = nr_descriptor(c, slot);
  const weapons::GameWeaponSlot row = weapons::game_weapon_slot(weapon.id);
  const sim::MovementRecord& m = (*c.rope->actors->slots)[slot].movement;
  const engine::AimControl& shooting = c.rope->inventory->actor_controls[slot].shooting;

  // A facing of zero counts as right.
  sim::FixedPair direction =
      sim::angle_direction(static_cast<sim::BinaryAngle>(m.facing >= 0 ? kDropAngleRight : kDropAngleLeft));
  direction.y = nr_wrap(-std::int64_t{direction.y});
  sim::FixedPair velocity{};
  // The weapon's row decides the push: scaled by the charge, the bare direction, or zero for a
  // kind, mode or subkind no branch names.
  if (row.kind == nr_kind_throw) {
    if (row.mode == 1) velocity = direction;
    if (row.mode == 2) velocity = nr_scaled(direction, shooting.charge);
  } else if (row.kind == nr_kind_drop) {
    velocity = nr_scaled(direction, shooting.charge);
  } else if (row.kind == nr_kind_strike) {
    velocity = direction;
  } else if (row.kind == nr_kind_tool && row.subkind >= 1 && row.subkind <= 16 && row.subkind != 9) {
    velocity = direction;
  }

  mobility_tools::LaunchRecord launch;
  launch.team = m.team;
  launch.member = m.member;
  launch.x = m.x;
  launch.y = m.y;
  launch.vx = velocity.x;
  launch.vy = velocity.y;
  if (slot < c.targets.size() && c.targets[slot].target_present != 0) {
    launch.target_present = 1;
    launch.target_x = c.targets[slot].target_x;
    launch.target_y = c.targets[slot].target_y;
  }
  launch.bounce = shooting.bounce != 0 ? nr_high_bounce : nr_low_bounce;
  // Settings 0 to 4 mean one to five seconds, so 4 gives 5000; from 5 up the record carries 0.
  launch.fuse_ms = shooting.fuse < nr_longest_timed_fuse ? (std::int32_t{shooting.fuse} + 1) * 1000 : 0;
  return launch;
}

std::expected<void, TextError> hold_dropped_weapon(DropContext& c, std::uint64_t slot, std::uint32_t weapon,
                                                   std::uint32_t tether) {
  ZK_CHECK(slot < sim::kActorSlots, "dropping actor slot below 48");
  if (!engine::slot_holds_actor(*c.rope->actors->slots, slot)) return std::unexpected(nr_slot_text());
  engine::ExitRecord& exit = c.rope->inventory->actor_controls[slot].exit;
  exit.word2 = kDropHoldState;
  exit.word6 = kDropHoldMs;
  exit.word7 = weapon;
  c.rope->inventory->slot_words[slot].action_word = tether;
  return {};
}

std::expected<void, TextError> drop_from_rope(DropContext& c, std::uint64_t slot) {
  ZK_CHECK(c.rope != nullptr && c.constructor != nullptr, "drop context holds its rope and constructor");
  // Unlike a drop that keeps the state it wrote before a refusal, a refused drop takes everything
  // back: the weapon was not let go, so its use must not be counted.
  rope_host::RopeTransaction transaction(*c.rope);
  ZK_TRY(nr_flush(c));
  ZK_TRY(nr_flush(c));
  const rope_host::RopeAttachmentState attachment = ZK_TRY(rope_host::rope_attachment_state(*c.rope, slot));
  ZK_CHECK(slot < sim::kActorSlots, "dropping actor slot below 48");
  // Any other weapon, or none in use, is no error: the drop launches nothing and still succeeds.
  if (attachment.weapon_in_use != 0 && attachment.availability != 0 && attachment.kind == nr_kind_drop) {
    DropState state = ZK_TRY(read_drop_state(c, slot));
    const weapons::ConfiguredWeapon& weapon = nr_descriptor(c, slot);
    state.rope_word = 0;
    state.uses += 1;
    state.use_flag = 1;
    state.settled_use_flag = 1;
    state.charge = drop_power(weapons::game_weapon_slot(weapon.id).mode, weapon.fixed_power);
    // Must precede the launch parameters, which read the charge from the inventory; otherwise the
    // push would use the charge from before the drop.
    ZK_TRY(store_drop_state(c, slot, state));
    const mobility_tools::LaunchRecord launch = ZK_TRY(drop_launch_parameters(c, slot));
    ZK_TRY(c.constructor->emit_actor_explosion_root(slot, launch, kRopeLaunchOwnerLost));
    // Read again because the choices below go by the state as it stands after the launch, not by
    // the copy stored before it.
    const DropState after = ZK_TRY(read_drop_state(c, slot));
    // The hold comes before the end of the use, which clears the action word that the hold sets.
    if (after.weapon_in_use != 0 && after.kind == nr_kind_drop && after.subkind != 0)
      ZK_TRY(hold_dropped_weapon(c, slot, after.weapon_in_use, after.tether));
    if (after.settled_use_flag == 1) ZK_TRY(rope_host::end_rope_use(*c.rope, slot));
  }
  ZK_TRY(nr_flush(c));
  // Each failing step above returns before this line, and leaving without the commit is what rolls
  // the changes back.
  transaction.commit();
  return {};
}

}  // namespace zk::ninja_rope
