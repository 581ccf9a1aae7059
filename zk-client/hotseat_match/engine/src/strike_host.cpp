// Strikes from the air: admission, the radio call, the carrier's launch and flight, the payload
// drops and the payload contacts.
#include "zk/engine/strike_host.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/ammunition.h"
#include "zk/engine/camera_regions.h"
#include "zk/engine/constructor_footprints.h"
#include "zk/engine/explosion_roots.h"
#include "zk/engine/homing_explosion.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/movement.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"

namespace zk::engine {

using base::TextError;
using sim::kActorSlots;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::PreparedMovementError;
using sim::PreparedServiceError;
using sim::ProviderEntry;
using weapons::ConfiguredWeapon;

namespace {

// Whole pixels to 16.16 fixed point, so 3 becomes 0x30000. It multiplies rather than shifts so
// that negative positions such as an off-screen edge convert as well. The product is a 32-bit int,
// so the argument has to stay within -32768 to 32767.
constexpr std::int32_t sh_fixed(std::int32_t whole) noexcept {
  return whole * 0x10000;
}

constexpr std::int32_t kShFixedOne = 0x10000;
// The depth bands of the lead distance: above 232 pixels, above 464 pixels, deeper.
constexpr std::int64_t kShShallowBand = 232LL * 0x10000;
constexpr std::int64_t kShMiddleBand = 464LL * 0x10000;
// The task registration of a carrier: like every body in the world, its task hangs from the world's
// list (parent known, the world's parent code 6); a task with no parent cannot be applied to the task
// tree at the end of the tick.
constexpr std::array<std::uint8_t, 12> kShCarrierTaskPayload{1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0};
// The radio request of a strike call: request kind 20 with (24, 5) or (42, 3), value 1.
constexpr std::uint32_t kShRadioHighBit = 0x10000;

TextError sh_slot_text() {
  return session_text(actor_slot_error());
}

TextError sh_capacity_text(std::uint64_t slot) {
  return session_text(MovementSessionError::actor_slot(
      slot, PreparedMovementError::walking_service(PreparedServiceError::request_capacity())));
}

// A table without slots counts as holding nobody, so callers return the slot text instead of
// reading through a null pointer.
bool sh_holds(const ActorTable& actors, std::uint64_t slot) {
  return actors.slots != nullptr && slot_holds_actor(*actors.slots, slot);
}

// An index outside the list is a broken invariant, not a refusal to report, hence the check
// instead of an error value. The reference points into the caller's span and lives only as long as
// its storage.
const ConfiguredWeapon& sh_weapon(std::span<const ConfiguredWeapon> weapons, std::uint64_t index) {
  ZK_CHECK(index < weapons.size(), "strike weapon index inside the weapon list");
  return weapons[index];
}

const ConfiguredWeapon& sh_selected(const StrikeHostContext& c, std::uint64_t slot) {
  ZK_CHECK(slot < kActorSlots && c.inventory != nullptr, "strike context holds the inventory");
  return sh_weapon(c.weapons, c.inventory->actor_controls[slot].selected_weapon);
}

// Whether the slot is the turn's actor (team and tumbet are 1-based bytes; the slot number is
// computed in 8-bit arithmetic).
bool sh_turn_owner(const sim::TurnRecord& turn, std::uint64_t slot) {
  if (turn.owner_present == 0) return false;
  // Team 2, member 3 gives 8 + 2 = slot 10. The cast to a byte matters for a zero team or member:
  // team 0, member 1 gives -8, which becomes 248 instead of a negative number.
  const auto active = static_cast<std::uint8_t>((turn.owner_team - 1) * 8 + (turn.owner_member - 1));
  return active == slot;
}

// Whether the slot is the actor of a turn in play.
bool sh_turn_actor(const sim::TurnRecord& turn, std::uint64_t slot) {
  return turn.phase == sim::TurnPhase::Active && sh_turn_owner(turn, slot);
}

// There is room while the table is below its capacity or some record in it is vacant. Both the
// launch and the payload drop ask this before they take a record.
bool sh_record_free(const ProjectileTable& table) {
  return table.size() < kProjectileTableCapacity ||
         std::ranges::any_of(table, [](const ProjectileRecord& r) { return r.vacant(); });
}

// Entity ids of projectile records come in two runs: index 0 is entity 48, and from
// kLowProjectileIndexes on the offset is 97. The ids therefore jump over 49 values between the
// runs, and an id cannot be turned back into an index by one subtraction.
std::uint64_t sh_entity(std::size_t index) noexcept {
  return index < kLowProjectileIndexes ? index + 48 : index + 97;
}

// Keeps the low 32 bits, so 0x80000000 comes out as -2147483648. Callers do their sums in 64 bits
// and wrap once at the end, which avoids signed overflow on the way.
std::int32_t sh_wrap(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// Binds a pose sprite to the actor: on a copy of the slot, a queue-reset request, the provider
// binding cleared, the sprite appended; the copy replaces the slot on success.
std::expected<void, TextError> sh_bind_sprite(StrikeHostContext& c, std::uint64_t slot, std::uint32_t sprite,
                                              std::int32_t frame) {
  // The sprite is looked up first, so an unknown one is refused before the slot is even copied.
  const ProviderEntry entry = ZK_TRY(c.modes->services->lookup_match_sprite(sprite, frame));
  MatchActorSlot copy = (*c.actors->slots)[slot];
  if (!copy.append_request(sim::kRequestQueueReset, 0, 0, 0)) return std::unexpected(sh_capacity_text(slot));
  copy.movement.provider.current = ProviderEntry{};
  copy.movement.provider.queue_write = 0;
  copy.movement.provider.queue_read = 0;
  ZK_TRY_WITH(sim::append_provider_metadata(copy, entry), [slot](PreparedMovementError e) {
    return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
  });
  // Reached only when the reset request and the sprite both went into the copy. On any refusal
  // above, the slot keeps its old binding and receives no stray queue reset.
  c.actors->slots->edit(slot) = copy;
  return {};
}

void sh_widen(CameraRegionBox& box, std::int32_t x, std::int32_t y) {
  const base::Fixed fx = base::Fixed::from_raw(x);
  const base::Fixed fy = base::Fixed::from_raw(y);
  // The first point has to seed all four edges. Taking the minimum and maximum against whatever an
  // absent box holds would stretch it to a place nothing visited.
  if (box.present == 0) {
    box = CameraRegionBox{1, fx, fy, fx, fy};
    return;
  }
  box.min_x = std::min(box.min_x, fx);
  box.min_y = std::min(box.min_y, fy);
  box.max_x = std::max(box.max_x, fx);
  box.max_y = std::max(box.max_y, fy);
}

// Run before the cue, activity and strike-use entries are written, so that requests the actors
// have already queued go into the journal ahead of them.
std::expected<void, TextError> sh_flush(RequestJournal& journal, ActorTable& actors) {
  return flush_actor_requests_text(journal, actors);
}

std::expected<void, TextError> sh_push_effect(RequestJournal& journal, const ProjectileRecord& record,
                                              std::size_t index, const CueRequest& cue, std::uint32_t kind) {
  // The cue sounds from the carrier or payload itself: its source word stays 0. The owner's team and
  // member are no source identity, and the cue translation stops the match on a source it cannot
  // find.
  const auto pushed =
      push_unowned_entity_effect(journal, sh_entity(index), record.order, 0, cue_payload(cue), kind);
  if (!pushed) return std::unexpected(session_text(pushed.error()));
  return {};
}

// Position x and velocity come from the caller, because a flying carrier drops from its own x
// while a carrier without a sprite spreads its payloads in a row. Height, owner, target, bounce
// and fuse come from the carrier, and the payload starts with no vertical velocity.
StrikePayloadDrop sh_drop(const ProjectileRecord& carrier, std::int32_t x, std::int32_t vx) {
  const StrikeTarget& t = carrier.strike.carrier.target;
  return StrikePayloadDrop{
      t.owner_team, t.owner_member, x, carrier.strike.carrier.y, vx, 0, t.target_x, t.target_y, 0,
      t.bounce,     t.fuse};
}

// The payloads' horizontal velocity: the carrier's horizontal factor along the flight, over 25.
std::int32_t sh_payload_vx(const weapons::StrikeCarrier& carrier, std::int32_t direction) {
  // The direction is already 16.16, so the result is too: a factor of 100 flying left (-0x10000)
  // gives -262144, which is -4.0. The division truncates toward zero, so left and right flights
  // mirror each other exactly.
  return sh_wrap(std::int64_t{carrier.horizontal} * direction / 25);
}

std::expected<void, TextError> sh_check_strike_selection(const StrikeHostContext& c, std::uint64_t slot) {
  // This test has to come first: sh_selected checks the slot number as an invariant, while a slot
  // without an actor is an ordinary refusal here.
  if (!sh_holds(*c.actors, slot)) return std::unexpected(sh_slot_text());
  if (!sh_selected(c, slot).has_strike()) return std::unexpected(TextError(kAttachedStrikeWithoutProfile));
  return {};
}

std::expected<void, TextError> sh_launch_at_chosen_target(StrikeHostContext& c, std::uint64_t slot) {
  // read_strike_target insists on a chosen target with a check of its own. Asking the facts first
  // turns a missing target into a returned text.
  if (!strike_fire_facts(c, slot).target_chosen)
    return std::unexpected(TextError(kAttachedStrikeWithoutTarget));
  return launch_strike(c, slot, build_strike_target(read_strike_target(c, slot)));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The production payload services.

std::expected<std::size_t, TextError> ConstructedStrikePayloads::construct_payload(
    ProjectileTable& table, std::uint64_t weapon, const StrikePayloadDrop& drop) {
  // The constructor builds into the table of its own world, not into the one passed in. Were they
  // different, the returned index would name a record in the wrong table.
  ZK_CHECK(world_->explosion != nullptr && world_->explosion->constructor != nullptr &&
               world_->explosion->constructor->table == &table,
           "strike payloads are built into the constructor world's table");
  ConstructorLaunch launch;
  launch.owner = sim::LaunchOwner{drop.x,
                                  drop.y,
                                  drop.vx,
                                  drop.vy,
                                  static_cast<std::int32_t>(drop.bounce),
                                  static_cast<std::int32_t>(drop.fuse)};
  launch.power = world_->explosion->launch_power;
  launch.team = drop.team;
  launch.member = drop.member;
  return construct_strike_footprints(*world_->explosion->constructor, launch, weapon);
}

std::expected<void, TextError> ConstructedStrikePayloads::detonate_flagged_projectiles(ProjectileTable& table,
                                                                                       std::string_view) {
  ZK_CHECK(world_->explosion != nullptr && world_->explosion->constructor != nullptr &&
               world_->explosion->constructor->table == &table,
           "strike payloads go off in the constructor world's table");
  return engine::detonate_flagged_projectiles(*world_);
}

std::expected<void, TextError> ConstructedStrikePayloads::refresh_terrain_copy() {
  ZK_CHECK(world_->terrain_copy != nullptr && world_->terrain != nullptr && world_->changes != nullptr,
           "strike payload world holds the terrain copy, the terrain and the change log");
  return engine::refresh_terrain_copy(*world_->terrain_copy, *world_->terrain, *world_->changes,
                                      world_->girders);
}

std::expected<void, TextError> StagedStrikeRecovery::recover_launching_actor(
    ActorTable& actors, std::uint64_t slot, std::int32_t exit_count, std::int32_t exit_limit, bool attack) {
  // The recovery works through its own slots pointer and the actor table serves only for this
  // comparison, so both must name the same slots.
  ZK_CHECK(recovery_->slots == actors.slots, "the strike recovery moves the launching actor table's slots");
  // The count goes into the low half and the limit into the high half. Going through 32 bits first
  // keeps a negative count from spilling its sign into the limit: count -1 with limit 2 packs to
  // 0x00000002FFFFFFFF.
  const std::uint64_t stamps = std::uint64_t{static_cast<std::uint32_t>(exit_count)} |
                               (std::uint64_t{static_cast<std::uint32_t>(exit_limit)} << 32);
  return recover_actor_on_staged_terrain(*recovery_, slot, stamps, attack);
}

// ---------------------------------------------------------------------------------------------
// The carrier.

std::int32_t strike_lead_distance(const weapons::StrikeCarrier& carrier, std::int32_t target_y) noexcept {
  // The least lead is four thirds of the spacing, cut to whole pixels before it becomes fixed
  // point: a spacing of 10 gives 13 pixels.
  std::int64_t lead = (std::int64_t{carrier.spacing} * 4 / 3) * 0x10000;
  // With the lowest bit of fixed_radius set, that least lead is the whole answer. Otherwise the
  // drop height counts as well, and the larger of the two wins.
  if ((carrier.fixed_radius & 1) == 0) {
    const std::int64_t y = target_y;
    const std::int64_t band = y < kShShallowBand ? 100 : (y < kShMiddleBand ? 145 : 180);
    // The divisor grows with depth, so deeper targets get less lead per pixel of fall. With
    // horizontal 300 in the first band the factor is 300 / 100 = 3.0, and a target 100 pixels
    // below the carrier's start height gives a lead of 300 pixels.
    const std::int64_t factor = (std::int64_t{carrier.horizontal} * 0x10000) / band;
    const std::int64_t depth = y + std::int64_t{sh_fixed(-kStrikeCarrierStartY)};
    lead = std::max(lead, (factor * depth) >> 16);
  }
  return sh_wrap(lead);
}

std::expected<void, TextError> mark_strike_activity(StrikeCarrierContext& c) {
  ZK_CHECK(c.journal != nullptr && c.actors != nullptr && c.activity_marked != nullptr,
           "strike carrier context holds the journal, the actors and the activity flag");
  *c.activity_marked = true;
  ZK_TRY(sh_flush(*c.journal, *c.actors));
  const std::uint64_t entity = sh_entity(c.index);
  // The entity id is computed from the index, so it is held against the projectile range before it
  // is written as the identity of a journal entry.
  if (entity < kFirstProjectileEntity || entity > kLastEntity) {
    return std::unexpected(TextError(kStrikeActivityIdentity));
  }
  return append_journal_entry(*c.journal,
                              JournalIndexEntry{entity, kStrikeActivityEntry, {kStrikeActivityValue, 0, 0}},
                              kStrikeActivityBudget);
}

std::expected<bool, TextError> drop_strike_payload(StrikeCarrierContext& c, std::uint64_t weapon,
                                                   const StrikePayloadDrop& drop) {
  ZK_CHECK(c.projectiles != nullptr && c.payloads != nullptr,
           "strike carrier context holds the payload parts");
  // A full table is a normal outcome: false means that no payload was made, while an error means
  // that making one failed.
  if (!sh_record_free(*c.projectiles)) return false;
  const std::size_t index = ZK_TRY(c.payloads->construct_payload(*c.projectiles, weapon, drop));
  ZK_CHECK(index < c.projectiles->size() && !(*c.projectiles)[index].vacant(), "registered strike payload");
  (*c.projectiles)[index].strike.payload.present = 1;
  // The order counts: the new payload is marked as a strike payload before the flagged projectiles
  // go off, and the terrain copy is refreshed last so that it takes in what those detonations
  // changed.
  ZK_TRY(c.payloads->detonate_flagged_projectiles(*c.projectiles, kStrikeCarrierFireOwner));
  ZK_TRY(c.payloads->refresh_terrain_copy());
  return true;
}

// Changes the passed record in place and returns whether the carrier goes on flying; on false the
// launch gives the record back. A drop can add records to the table, so the launch passes a
// working copy and not a reference into the table.
std::expected<bool, TextError> step_strike_carrier(StrikeCarrierContext& c, ProjectileRecord& carrier,
                                                   bool launch) {
  const ConfiguredWeapon& weapon = sh_weapon(c.weapons, carrier.weapon);
  if (!weapon.has_strike()) return std::unexpected(TextError(kCarrierWithoutProfile));
  StrikeParts::Carrier& part = carrier.strike.carrier;
  if (part.present == kAbsentPartTag) return std::unexpected(TextError(kNotStrikeCarrier));
  // The state is remembered here because the tag is overwritten on the next line. Each normal
  // return below puts a state back; after an error the record still reads as absent, and another
  // step on it would be refused as no strike carrier.
  const std::uint8_t state = part.present;
  part.present = kAbsentPartTag;  // while the step runs
  const weapons::StrikeCarrier& profile = weapon.strike.carrier;
  const StrikeTarget& target = part.target;
  const std::int32_t vx = sh_payload_vx(profile, target.direction);

  if (launch) {
    if (profile.cue != 0) {
      ZK_TRY(sh_flush(*c.journal, *c.actors));
      const CueRequest cue{static_cast<std::uint32_t>(profile.cue), kStrikeCarrierCueKind, kShFixedOne,
                           kShFixedOne, 0};
      ZK_TRY(sh_push_effect(*c.journal, carrier, c.index, cue, kStrikeCarrierEffectKind));
    }
    ZK_TRY(mark_strike_activity(c));
    // A carrier with a sprite drops nothing in its launch step. It keeps its state, and the later
    // steps move it and release the payloads.
    if (profile.sprite != 0) {
      part.present = state;
      return true;
    }
    // No carrier flies: every payload falls at once, in a row across the target (the spacing is
    // added to the coordinate as it stands, in units of 1/65536 pixel).
    std::int64_t x = std::int64_t{target.target_x} - std::int64_t{profile.count} * profile.spacing / 2;
    // With count 5 and spacing 30 the row starts at -75 from the target and goes on at -45, -15,
    // 15 and 45. Whether a drop found a free record is ignored, so a full table only shortens the
    // row.
    for (std::int32_t i = 0; i < profile.count; ++i) {
      ZK_TRY(drop_strike_payload(c, carrier.weapon, sh_drop(carrier, sh_wrap(x), vx)));
      x += profile.spacing;
    }
    // No payload is left to wait for, and the false result below makes the launch release the
    // carrier's task and record at once.
    part.payloads = 0;
    part.present = state;
    return false;
  }

  bool may_drop = true;
  // State 0 means nothing has been dropped yet, and only then is the distance tested. After the
  // first drop the state is 1 and the remaining payloads fall one per step, even once the carrier
  // has passed the target.
  if (state == 0) {
    ZK_CHECK(c.activity_box != nullptr, "strike carrier context holds the activity box");
    sh_widen(*c.activity_box, part.x, part.y);
    const std::int64_t distance = std::llabs(std::int64_t{target.target_x} - part.x);
    // With a lead of 100 and a spacing of 20 pixels, a carrier 110 pixels short of the target
    // holds its fire. It drops from 90 pixels short in the next step, then from 70, 50, 30 and 10.
    may_drop = distance <= part.lead;
  }
  bool reached = false;
  if (may_drop && part.payloads > 0) {
    // A payload that finds no free record is lost rather than kept: a carrier that could never
    // drop it would fly on without end.
    ZK_TRY(drop_strike_payload(c, carrier.weapon, sh_drop(carrier, part.x, vx)));
    --part.payloads;
    reached = true;
  }
  // An emptied carrier still crosses the world until it is strictly past the exit on the side it
  // flies to. A carrier configured with no payloads also comes through here, so its flight ends
  // too.
  if (part.payloads <= 0) {
    reached = true;
    const bool gone_left = target.direction < 0 && part.x < sh_fixed(kStrikeCarrierLeftExit);
    const bool gone_right = target.direction > 0 && part.x > sh_fixed(kStrikeCarrierRightExit);
    if (gone_left || gone_right) {
      // This return skips the activity mark below, so a carrier that has left no longer reports
      // activity.
      part.present = 1;
      return false;
    }
  }
  ZK_TRY(mark_strike_activity(c));
  // A quarter of 1.0 is added per step, so the phase gains a whole unit every four steps, and it
  // wraps instead of overflowing.
  part.phase = sh_wrap(std::int64_t{part.phase} + 0x4000);
  // The spacing is whole pixels and the direction is 16.16, so their product is the move itself.
  // One payload per step and one spacing per step are what put the payloads one spacing apart.
  part.x = sh_wrap(std::int64_t{part.x} + std::int64_t{target.direction} * profile.spacing);
  part.present = reached ? 1 : state;
  return true;
}

// ---------------------------------------------------------------------------------------------
// The host.

StrikeFireFacts strike_fire_facts(const StrikeHostContext& c, std::uint64_t slot) {
  ZK_CHECK(c.turn != nullptr && slot < c.aims.size(), "strike context holds the turn and the aims");
  const ConfiguredWeapon& weapon = sh_selected(c, slot);
  const ActorControls& controls = c.inventory->actor_controls[slot];
  const StrikeAim& aim = c.aims[slot];
  StrikeFireFacts facts;
  facts.weapon = weapon.id;
  facts.ready = controls.shooting.phase == 0;
  facts.busy = c.busy;
  // Ammunition is reported only for the actor whose turn is in play. Everyone else reads as having
  // none, whatever their team still holds.
  facts.has_ammunition =
      sh_turn_actor(*c.turn, slot) && team_has_selected_ammunition(*c.inventory, slot / sim::kTeamMembers);
  facts.target_chosen = aim.target_present != 0 && aim.direction != 0;
  facts.roofed = c.roofed;
  return facts;
}

void commit_strike_selection(std::span<const ConfiguredWeapon> weapons, EngineInventory& inventory,
                             std::uint64_t slot) {
  ZK_CHECK(slot < kActorSlots, "strike selection actor slot");
  ActorControls& controls = inventory.actor_controls[slot];
  // The exit word takes the weapon's id, while selected_weapon is an index into the weapon list.
  // The two must not be swapped.
  controls.exit.exit_word = sh_weapon(weapons, controls.selected_weapon).id;
  controls.exit.closing_count = 1;
  controls.exit.closing_limit = 1;
  controls.shooting.charge = 0;
}

std::expected<void, TextError> step_strike_host(StrikeHostContext& c, std::uint64_t slot) {
  ZK_CHECK(c.modes != nullptr && c.random != nullptr && c.journal != nullptr && c.inventory != nullptr,
           "strike context holds the modes, the random words, the journal and the inventory");
  if (!sh_holds(*c.actors, slot)) return std::unexpected(sh_slot_text());
  AimControl& aim = c.inventory->actor_controls[slot].shooting;
  aim.phase = 2;
  aim.remaining = 1;
  ZK_TRY(start_actor_provider(*c.modes, *c.actors, slot, MovementMode::kToolFirstStage, false, {}));
  // Asked again because the provider start was handed the whole actor table; the slot is read
  // directly just below.
  if (!sh_holds(*c.actors, slot)) return std::unexpected(sh_slot_text());

  const ProviderEntry& current = (*c.actors->slots)[slot].movement.provider.current;
  if (current.sprite == kStrikeRadioPose) {
    // A pose that animates by itself keeps its own phase.
    if (current.rate == 0) c.actors->slots->edit(slot).movement.provider.current.phase = aim.aim;
  } else {
    ZK_TRY(sh_bind_sprite(c, slot, kStrikeRadioPose, aim.aim));
  }
  ZK_TRY(sh_bind_sprite(c, slot, kStrikeRadioSprite, 0));

  // One draw settles both numbers of the request through bit 16 alone: 0x10000 gives (24, 5) and
  // 0xFFFF gives (42, 3). The draw comes after both sprite bindings, so a refused binding leaves
  // the random sequence where it was.
  const std::uint32_t r = c.random->play.draw();
  const bool high = (r & kShRadioHighBit) != 0;
  if (!c.actors->slots->edit(slot).append_request(sim::kRequestTriple, high ? 24 : 42, high ? 5 : 3, 1)) {
    return std::unexpected(sh_capacity_text(slot));
  }
  return sh_flush(*c.journal, *c.actors);
}

StrikeTargetFields read_strike_target(const StrikeHostContext& c, std::uint64_t slot) {
  // These are preconditions, not refusals: the caller has already made sure that the slot holds an
  // actor and that a target and a direction are chosen.
  ZK_CHECK(c.actors != nullptr && sh_holds(*c.actors, slot), "current strike actor");
  ZK_CHECK(slot < c.aims.size() && c.aims[slot].target_present != 0 && c.aims[slot].direction != 0,
           "current strike actor");
  const sim::MovementRecord& m = (*c.actors->slots)[slot].movement;
  const StrikeAim& aim = c.aims[slot];
  const AimControl& shooting = c.inventory->actor_controls[slot].shooting;
  return StrikeTargetFields{{m.x, m.y}, aim.target_x,  aim.target_y,  m.team,
                            m.member,   aim.direction, shooting.fuse, shooting.bounce};
}

StrikeTarget build_strike_target(const StrikeTargetFields& f) noexcept {
  StrikeTarget t;
  t.owner_team = f.team;
  t.owner_member = f.member;
  t.owner_position = f.position;
  // From here on the direction is fixed point, so a chosen direction of -1 is stored as -0x10000.
  // The start position, the payload velocity and the flight step all multiply by it in this form.
  t.direction = sh_wrap(std::int64_t{f.direction} * kShFixedOne);
  t.target_x = f.target_x;
  t.target_y = f.target_y;
  t.bounce = f.bounce != 0 ? 60 : 30;
  // Settings 0 to 4 become 1000 to 5000, and anything from 5 up becomes 0. The bounce setting
  // above has just two outcomes, 60 for any nonzero value and 30 for zero.
  t.fuse = f.fuse < 5 ? 1000u * (f.fuse + 1u) : 0u;
  return t;
}

std::expected<void, TextError> launch_strike(StrikeHostContext& c, std::uint64_t slot,
                                             const StrikeTarget& target) {
  ZK_CHECK(c.turn != nullptr && c.launched != nullptr && c.sequence != nullptr && c.launch != nullptr &&
               c.carrier.projectiles != nullptr,
           "strike context holds the turn, the strike list, the sequence and the table");
  if (!sh_holds(*c.actors, slot)) return std::unexpected(sh_slot_text());
  const std::uint64_t weapon_index = c.inventory->actor_controls[slot].selected_weapon;
  const ConfiguredWeapon& weapon = sh_weapon(c.weapons, weapon_index);
  // What refuses the launch is checked before anything changes; the texts are those of the steps
  // that would meet the refusal.
  if (!weapon.has_strike()) return std::unexpected(TextError(kNoStrikeCarrierProfile));
  ProjectileTable& table = *c.carrier.projectiles;
  if (!sh_record_free(table)) return std::unexpected(TextError(kTaskRegistryFullText));
  // The launch stores order + 1 as the next sequence value, so the largest number is refused; it
  // would wrap to 0 and hand out old orders again.
  if (*c.sequence == std::numeric_limits<std::uint64_t>::max()) {
    return std::unexpected(TextError(kStrikeSequenceExhausted));
  }

  // The shot is charged when it is committed.
  ActorControls& controls = c.inventory->actor_controls[slot];
  controls.shooting.ammo_pending = 1;
  ZK_TRY(sh_flush(*c.journal, *c.actors));
  ZK_TRY(append_journal_entry(
      *c.journal,
      JournalIndexEntry{slot, kStrikeUseEntry, {target.owner_team, target.owner_member, weapon.id}},
      kDetachedRequestLabel));

  const sim::MovementMode mode = ZK_TRY(actor_slot_mode(*c.actors->slots, slot));
  // In these two modes the exit count is taken from the mobility uses rather than from the actor's
  // controls. The check below requires an entry for the slot only in that case.
  const bool mobility = mode == MovementMode::kMobilityPoseAlternate || mode == MovementMode::kParachute;
  ZK_CHECK(slot < c.mobility_uses.size() || !mobility, "strike context holds the mobility uses");
  const std::int32_t exit_count = mobility ? c.mobility_uses[slot] : controls.exit.exit_count;
  // The same weapons count as an attack as for an actor's explosion root.
  const bool attack = root_recovery_marker(weapon.id);
  ZK_TRY(c.launch->recover_launching_actor(*c.actors, slot, exit_count, controls.exit.exit_limit, attack));

  sim::TurnRecord& turn = *c.turn;
  // A weapon can only lengthen the retreat: with 3000 on the turn, a weapon of 5000 gives 5000 and
  // one of 2000 leaves 3000. A negative weapon value clears it instead, though the turn's owner
  // still gets at least the turn's own retreat seconds.
  turn.retreat_ms = weapon.retreat_ms < 0 ? 0 : std::max(turn.retreat_ms, weapon.retreat_ms);
  if (sh_turn_owner(turn, slot)) {
    turn.retreat_ms = std::max(turn.retreat_ms, static_cast<std::int32_t>(turn.retreat_seconds) * 1000);
  }

  c.launched->push_back(LaunchedStrike{weapon_index, target});

  // The result is dereferenced untested; that relies on the sh_record_free test at the top of this
  // function.
  const std::size_t index = *take_projectile_slot(table);
  if (index > kLargestTaskIndex) return std::unexpected(TextError(kConstructedIdentityText));
  const std::uint64_t order = *c.sequence;

  const weapons::StrikeGroup& strike = weapon.strike;
  const weapons::BallisticGroup& words = strike.payload.ballistic;
  const sim::LaunchSettings settings{words.velocity,
                                     words.wind,
                                     words.random,
                                     words.gravity,
                                     words.bounce,
                                     words.friction,
                                     static_cast<std::int32_t>(words.collision_mask),
                                     static_cast<std::int32_t>(words.impact_mask),
                                     words.primary_fuse,
                                     words.secondary_fuse,
                                     words.late_notice};
  // The carrier starts kStrikeCarrierLead whole pixels upstream of the target: left of it when
  // flying right, right of it when flying left. The product is taken in 64 bits because the
  // direction is already scaled.
  const std::int32_t start_x =
      sh_wrap(std::int64_t{target.target_x} - std::int64_t{target.direction} * kStrikeCarrierLead);
  const std::int32_t start_y = sh_fixed(kStrikeCarrierStartY);
  // The launch velocity is zero because the carrier does not move by its body: step_strike_carrier
  // advances the x kept in the carrier part.
  const sim::LaunchOwner owner{start_x,
                               start_y,
                               0,
                               0,
                               static_cast<std::int32_t>(target.bounce),
                               static_cast<std::int32_t>(target.fuse)};

  ProjectileRecord record{};
  record.body = sim::launched_body_params(owner, settings, 0, kBouncingBodyKind);
  record.world.present = static_cast<std::int32_t>(WorldKind::kNone);
  record.weapon = weapon_index;
  record.order = order;
  record.owner_team = target.owner_team;
  record.owner_member = target.owner_member;
  record.owner_tag = {target.owner_team, target.owner_member};
  ZK_TRY(register_fire_task_source(*c.journal,
                                   PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), order),
                                   kRegisterSource, false, index, kShCarrierTaskPayload));

  StrikeParts::Carrier& part = record.strike.carrier;
  part.phase = 0;
  part.x = start_x;
  part.y = start_y;
  part.lead = strike_lead_distance(strike.carrier, target.target_y);
  part.payloads = strike.carrier.count;
  part.target = target;
  // Zero stands for a carrier that has not dropped yet, which makes the later steps test the lead
  // distance. It is not the absent tag, which the step would refuse.
  part.present = 0;
  table[index] = record;
  *c.sequence = order + 1;

  // The step runs on a copy of the lent context, with the host's own weapons, journal and actors
  // and the new index written over it, so the caller's context stays as it was.
  StrikeCarrierContext carrier = c.carrier;
  carrier.weapons = c.weapons;
  carrier.journal = c.journal;
  carrier.actors = c.actors;
  carrier.index = index;
  ProjectileRecord working = table[index];
  // True means that the carrier flies on and its stepped state goes back into the table. False
  // means that the payloads already fell, so the task is released under the same index and order
  // it was registered with, and the record becomes vacant.
  if (ZK_TRY(step_strike_carrier(carrier, working, true))) {
    (*c.carrier.projectiles)[index] = working;
    return {};
  }
  ZK_TRY(release_task_slot(*c.journal, index, order));
  (*c.carrier.projectiles)[index] = vacant_projectile_record();
  return {};
}

std::expected<void, TextError> admit_strike_target(StrikeHostContext& c, std::uint64_t slot) {
  // The order of these tests decides which text is returned when several things are wrong: the
  // slot, then the weapon, then the lent factory owners, and last the target.
  ZK_TRY(sh_check_strike_selection(c, slot));
  if (!c.factory_owners_lent) return std::unexpected(TextError(kAttachedFactoryOwnersMissing));
  return sh_launch_at_chosen_target(c, slot);
}

std::expected<void, TextError> admit_rope_strike(StrikeHostContext& c, std::uint64_t slot) {
  // Unlike admit_strike_target, this flushes the actors' requests before testing anything, so they
  // reach the journal even when the strike is refused. It does not ask for the factory owners.
  ZK_TRY(sh_flush(*c.journal, *c.actors));
  ZK_TRY(sh_check_strike_selection(c, slot));
  return sh_launch_at_chosen_target(c, slot);
}

// ---------------------------------------------------------------------------------------------
// Payload contacts.

std::expected<void, TextError> strike_contact_burst(StrikeContactContext& c, const ProjectileRecord& payload,
                                                    const StrikeContactEvent& event) {
  const auto& w = event.words;
  // The tag decides how the four words are read. Any tag other than the burst one is taken as a
  // cue, with the cue number in the first word, where a burst has the last of its four values.
  if (event.tag == kStrikeContactBurst) {
    return strike_contact_effect(c, payload, std::nullopt, BlastNotice{w[2], w[3], w[1], w[0], 0});
  }
  const CueRequest cue{static_cast<std::uint32_t>(w[0]), 0, w[1], w[2], static_cast<std::uint32_t>(w[3])};
  return strike_contact_effect(c, payload, cue, std::nullopt);
}

std::expected<void, TextError> strike_contact_effect(StrikeContactContext& c, const ProjectileRecord& payload,
                                                     const std::optional<CueRequest>& cue,
                                                     const std::optional<BlastNotice>& burst) {
  // The index is checked even for a burst without a cue. Either part may be missing; when both are
  // given the cue is written first, and if that fails the burst does not happen.
  ZK_CHECK(c.index < kProjectileTableCapacity, "strike payload index inside the table");
  if (cue) {
    ZK_CHECK(c.journal != nullptr && c.actors != nullptr,
             "strike contact context holds the journal and actors");
    ZK_TRY(sh_flush(*c.journal, *c.actors));
    ZK_TRY(sh_push_effect(*c.journal, payload, c.index, *cue, kStrikePayloadEffectKind));
  }
  if (burst) {
    ZK_CHECK(c.explosion != nullptr, "strike contact context holds the explosion context");
    ZK_TRY(explode_at_point(*c.explosion, *burst, false, 0));
  }
  return {};
}

}  // namespace zk::engine
