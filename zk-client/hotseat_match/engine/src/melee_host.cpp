/*
 * Carries out what a melee attack does to the match: mode and pose changes, terrain stamps,
 * sparks, sounds, explosions and the removal of an actor. Operations on an actor first check that
 * its slot is held, and changes that can fail are made on a copy of the slot that is written back
 * only on success. A mode switch flushes waiting requests, finishes the old mode, starts the new
 * one and flushes again. Sparks and sounds may also come from a task, which is accepted only if it
 * is the one admitted in the world.
 */
#include "zk/engine/melee_host.h"

#include <span>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/explosion_at_point.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/inventory_actions.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/effect_sprite.h"
#include "zk/sim/health.h"
#include "zk/sim/movement.h"
#include "zk/sim/prepared_movement.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/sim/terrain_tools.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::engine {

using base::TextError;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::PreparedMovementError;

namespace {

constexpr std::int32_t kMhOne = 0x10000;
constexpr std::int32_t kMhTwoPixels = 2 * kMhOne;
constexpr std::int32_t kMhLargeSpark = 12 * kMhOne;
constexpr std::int32_t kMhSmallSpark = 6 * kMhOne;
constexpr std::int32_t kMhSparkAgeStep = 1310;  // 0.02
constexpr std::int32_t kMhExplosionKnock = 100;
constexpr auto kMhTakenOut = static_cast<MovementMode>(132);

TextError mh_slot_text() {
  return session_text(actor_slot_error());
}

TextError mh_in_slot(std::uint64_t slot, PreparedMovementError e) {
  return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
}

bool mh_holds(const MeleeWorld& w, std::uint64_t slot) {
  return slot_holds_actor(*w.actors->slots, slot);
}

std::expected<void, TextError> mh_flush(MeleeWorld& w) {
  return flush_actor_requests_text(*w.journal, *w.actors);
}

std::expected<void, TextError> mh_check(const MeleeWorld& w, std::uint64_t slot) {
  if (!mh_holds(w, slot)) return std::unexpected(mh_slot_text());
  return {};
}

// The selected weapon of the slot, when one is selected and in the list.
const weapons::ConfiguredWeapon* mh_selected(const MeleeWorld& w, std::uint64_t slot) {
  const ActorControls& controls = w.inventory->actor_controls[slot];
  if (controls.selection_present == 0 || controls.selected_weapon >= w.weapons.size()) return nullptr;
  return &w.weapons[controls.selected_weapon];
}

// Takes the bound health of the slot as damage (nothing at 0 health); the slot changes on success.
std::expected<void, TextError> mh_take_all_health(MeleeWorld& w, std::uint64_t slot) {
  // The callers have already made sure that the health is bound; this function does not test it.
  // Damage equal to the whole health, 35 for an actor with 35, goes through the normal damage path
  // instead of setting the field to 0.
  MatchActorSlot copy = (*w.actors->slots)[slot];
  if (copy.health.record.health <= 0) return {};
  ZK_TRY_WITH(sim::apply_tumbet_damage(copy, copy.health.record.health, true),
              [slot](PreparedMovementError e) { return mh_in_slot(slot, std::move(e)); });
  w.actors->slots->edit(slot) = std::move(copy);
  return {};
}

std::expected<void, TextError> mh_start_provider(MeleeWorld& w, std::uint64_t slot, MovementMode mode,
                                                 bool reset_queue,
                                                 std::span<const sim::ProviderEntry> items) {
  return movement_error_text(
      start_slot_movement_provider(*w.actors->slots, slot, ProviderRequest{mode, reset_queue, items}));
}

// The digging idle sprite that follows a pose: the Girder pose gives 97, the Pneumatic Drill poses
// 148, any other pose none.
std::uint32_t mh_digging_idle_sprite(std::uint32_t pose) noexcept {
  // The result 0 for other poses is passed on to digging_idle_provider, which takes it as no
  // sprite chosen.
  if (pose == kGirderPoseSprite) return kGirderIdleSprite;
  if (pose == kDrillPoseSprite || pose == kDrillAlternatePoseSprite) return kDrillIdleSprite;
  return 0;
}

// Cuts a random draw to 0..65535, which read as 16.16 is a fraction from 0 to just below 1.
std::uint32_t mh_low16(std::uint32_t v) noexcept {
  return v & 0xFFFFu;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Mode switches.

std::expected<void, TextError> finish_exit_mode_on_terrain(MeleeWorld& world, std::uint64_t slot) {
  ZK_TRY(mh_check(world, slot));
  // A world without the exit context is a mistake in the caller and stops the program, while a
  // vacant slot is an ordinary error that is returned.
  ZK_CHECK(world.exit != nullptr, "melee world lends the exit context");
  return finish_slot_exit_mode(*world.exit, slot);
}

std::expected<void, TextError> digging_idle_provider(MeleeWorld& world, std::uint64_t slot,
                                                     std::uint32_t sprite) {
  ZK_TRY(mh_check(world, slot));
  sim::IdleProviderChoice choice;
  // Sprite 0 leaves the choice absent, and the idle mode is then entered without an entry of its
  // own. Otherwise only the two digging idle sprites are admitted.
  if (sprite != 0) {
    if (sprite != kGirderIdleSprite && sprite != kDrillIdleSprite) {
      return std::unexpected(session_text(MovementSessionError::invalid(kDiggingIdleMetadataLabel)));
    }
    choice.entry = ZK_TRY(world.modes->services->lookup_match_sprite(sprite, 0));
    // The lookup must return the very sprite asked for; an entry for another sprite is refused
    // before the actor is touched.
    if (choice.entry.sprite != sprite) {
      return std::unexpected(session_text(MovementSessionError::invalid(kDiggingIdleMetadataLabel)));
    }
    choice.present = true;
  }
  return movement_error_text(tool_idle_provider_entry(*world.actors->slots, slot, choice));
}

std::expected<void, TextError> switch_melee_actor_mode(MeleeWorld& world, std::uint64_t slot,
                                                       MovementMode mode) {
  // Requests that wait from earlier work are flushed first, so they stand in the journal ahead of
  // those the mode change raises.
  ZK_TRY(mh_flush(world));
  ZK_TRY(mh_check(world, slot));
  // Drowning takes the health while the old mode is still in place, then finishes that mode, and
  // only then starts the drowning pose from the lent provider entry.
  if (mode == MovementMode::kDrowningPose) {
    if ((*world.actors->slots)[slot].health.bound != 1) {
      return std::unexpected(TextError(kDrowningRosterHealthText));
    }
    ZK_TRY(mh_take_all_health(world, slot));
    ZK_TRY(finish_exit_mode_on_terrain(world, slot));
    if (!world.drown_provider) return std::unexpected(TextError(kDrownProviderMissingText));
    ZK_TRY(mh_start_provider(world, slot, mode, false, std::span(&*world.drown_provider, 1)));
    return mh_flush(world);
  }

  // The old mode has to be finished before the new provider starts, since starting it replaces the
  // mode that the exit step works on.
  ZK_TRY(finish_exit_mode_on_terrain(world, slot));
  if (mode == MovementMode::kIdle) {
    const weapons::ConfiguredWeapon* weapon = mh_selected(world, slot);
    // Read after the exit step, so the choice below rests on the pose that the exit left playing.
    const std::uint32_t playing = (*world.actors->slots)[slot].movement.provider.current.sprite;
    // A terrain tool goes back to idle through its own idle entry from its own poses. While another
    // weapon's pose still plays (the tool chosen while that weapon's use winds down) no tool is out
    // to be put away, and that pose's put-away sprite is none of the tool's resources.
    const bool tool_pose = mh_digging_idle_sprite(playing) != 0 || !sim::put_away_sprite(playing).has_value();
    // No selected weapon is treated like a weapon that is no terrain tool: both take the actor's
    // general idle pose.
    if (weapon == nullptr || !weapon->has_terrain_tool() || !tool_pose) {
      const IdlePose pose =
          ZK_TRY(world.modes->services->actor_idle_pose((*world.actors->slots)[slot], slot));
      ZK_TRY(mh_start_provider(world, slot, mode, pose.reset_queue, pose.items));
    } else {
      // A tool whose current pose is none of the digging poses reaches this point with sprite 0.
      ZK_TRY(digging_idle_provider(world, slot, mh_digging_idle_sprite(playing)));
    }
  } else {
    // Other modes start without items; set_melee_actor_mode adds the pose afterwards when it was
    // given one.
    ZK_TRY(mh_start_provider(world, slot, mode, false, {}));
  }
  return mh_flush(world);
}

std::expected<void, TextError> set_melee_actor_mode(MeleeWorld& world, std::uint64_t slot, MovementMode mode,
                                                    std::uint32_t sprite, bool metadata) {
  ZK_TRY(mh_check(world, slot));
  // An actor already in the mode keeps it, so a mere change of pose does not run the exit step
  // again.
  if ((*world.actors->slots)[slot].movement.mode != mode) ZK_TRY(switch_melee_actor_mode(world, slot, mode));
  // Sprite 0 asks for the mode alone, as the step does when it goes to the last stage or to idle.
  if (sprite == 0) return {};
  ZK_TRY(mh_check(world, slot));
  // For aimed poses the aim value selects the place in the sprite at which it is shown; other
  // poses begin at 0.
  const bool aimed = sprite == kMeleeAimedSprite || mode == MovementMode::kAiming;
  const std::int32_t phase = aimed ? world.inventory->actor_controls[slot].shooting.aim : 0;
  const sim::ProviderEntry entry = ZK_TRY(world.modes->services->lookup_match_sprite(sprite, phase));
  MatchActorSlot copy = (*world.actors->slots)[slot];
  // With the metadata flag the queue is reset first: a metadata request, and the playing pose and
  // the waiting ones cleared.
  ZK_TRY_WITH(metadata ? sim::append_provider_items(copy, true, std::span(&entry, 1))
                       : sim::append_provider_metadata(copy, entry),
              [slot](PreparedMovementError e) { return mh_in_slot(slot, std::move(e)); });
  // Written back only after the append has succeeded, so a refused pose leaves the slot with the
  // one it had.
  world.actors->slots->edit(slot) = std::move(copy);
  return {};
}

// ---------------------------------------------------------------------------------------------
// The actor.

std::expected<MeleeActorView, TextError> melee_actor_view(const MeleeWorld& world, std::uint64_t slot) {
  // The view is a snapshot. Later changes to the actor do not show in it, so code that needs
  // current values after a contact or a mode switch has to take a new one.
  ZK_TRY(mh_check(world, slot));
  const MatchActorSlot& s = (*world.actors->slots)[slot];
  if (s.health.bound != 1) return std::unexpected(TextError(kMeleeViewHealthOwner));
  const sim::MovementRecord& m = s.movement;
  MeleeActorView view;
  view.x = m.x;
  view.y = m.y;
  view.vx = m.vx;
  view.vy = m.vy;
  view.facing = m.facing;
  view.aim = world.inventory->actor_controls[slot].shooting.aim;
  view.pose_sprite = m.provider.current.sprite;
  view.pending_damage = static_cast<std::int32_t>(s.health.record.damage_total);
  // The rest words count as motion too: with vx and vy both 0 the actor is still moving while one
  // of the three is non-zero. This keeps a punch from landing at the top of its path for as long
  // as such a word is set.
  view.moving =
      m.vx != 0 || m.vy != 0 || m.rest_words[0] != 0 || m.rest_words[1] != 0 || m.rest_words[2] != 0;
  return view;
}

std::expected<void, TextError> set_actor_velocity(MeleeWorld& world, std::uint64_t slot,
                                                  sim::FixedPair velocity) {
  ZK_TRY(mh_check(world, slot));
  sim::MovementRecord& m = world.actors->slots->edit(slot).movement;
  m.vx = velocity.x;
  m.vy = velocity.y;
  return {};
}

std::expected<void, TextError> clear_actor_motion_word(MeleeWorld& world, std::uint64_t slot) {
  ZK_TRY(mh_check(world, slot));
  // Only the first rest word is cleared; the velocity and the other two can still mark the actor
  // as moving.
  world.actors->slots->edit(slot).movement.rest_words[0] = 0;
  return {};
}

// ---------------------------------------------------------------------------------------------
// Stamps, sparks and sounds.

std::expected<void, TextError> append_melee_stamp(TerrainChangeLog& changes, std::uint32_t mask,
                                                  std::int32_t x, std::int32_t y) {
  // Melee stamps share the list of the girders and therefore its limit. The test precedes the
  // append, so a refused stamp leaves the log as it was.
  if (changes.girders.size() >= sim::kTerrainStampLimit)
    return std::unexpected(TextError(sim::kTerrainStampBudget));
  // y fills the upper half and x the lower. The casts to unsigned keep a negative x from spilling
  // its sign into y: x = -1, y = 3 gives 0x00000003FFFFFFFF.
  const std::uint64_t placement =
      (std::uint64_t{static_cast<std::uint32_t>(y)} << 32) | static_cast<std::uint32_t>(x);
  // The number of craters so far is stored with the stamp and fixes its place among them. The
  // first field is the mask times 256, so mask 2 gives 512.
  changes.girders.push_back(GirderStamp{std::uint64_t{mask} * 256, changes.craters.size(), placement});
  return {};
}

std::expected<void, TextError> stamp_fire_punch_tunnel(MeleeWorld& world, std::uint64_t slot) {
  const MeleeActorView view = ZK_TRY(melee_actor_view(world, slot));
  // A tunnel is cut only while the actor moves up.
  if (view.vy >= 0) return {};
  // The sum is taken in 64 bits so that a position at the edge of the word cannot wrap.
  const auto row = static_cast<std::int32_t>((std::int64_t{view.y} + view.vy) >> 16) - 2;
  // The row is two pixels above where the current velocity leads: y = 100 and vy = -3 give 100 - 3
  // - 2 = 95. The column stays at the actor's present pixel, without vx.
  return append_melee_stamp(*world.changes, 0, view.x >> 16, row);
}

std::expected<void, TextError> check_melee_source(bool admitted, std::uint64_t id, std::uint64_t expected) {
  if (!admitted || id != expected) return std::unexpected(TextError(kMeleeTaskSource));
  return {};
}

std::expected<void, TextError> queue_melee_particle(MeleeWorld& world, std::uint64_t source,
                                                    const sim::EffectSpriteRequest& particle) {
  // A number below the slot count means an actor and needs no admission here; a larger one must be
  // the id of the admitted task.
  if (source >= sim::kActorSlots) {
    ZK_TRY(check_melee_source(world.task_source.admitted != 0, world.task_source.id, source));
  }
  // A particle that finds the sprite list full is dropped; that is no failure.
  const std::expected<bool, MovementSessionError> queued =
      queue_fall_sprite(*world.journal, *world.actors, *world.sprites, particle);
  // Only a real error is passed on; the value false, for a dropped particle, still counts as
  // success.
  if (!queued) return std::unexpected(session_text(queued.error()));
  return {};
}

std::expected<void, TextError> emit_melee_spark(MeleeWorld& world, std::uint64_t source,
                                                sim::FixedPair position, bool large) {
  sim::EngineRandom& effects = world.random->effects;
  // Four draws are made for large and small sparks alike, so the size does not shift the effects
  // stream. Their order decides which value goes to which field and must stay, or the same seed
  // gives other sparks.
  const std::uint32_t r1 = mh_low16(effects.draw());
  const std::uint32_t r2 = mh_low16(effects.draw());
  const std::uint32_t r3 = mh_low16(effects.draw());
  const std::uint32_t r4 = mh_low16(effects.draw());
  const std::int32_t shift = large ? kMhTwoPixels : 0;
  sim::EffectSpriteRequest spark;
  spark.display = base::Fixed::from_raw(large ? kMhLargeSpark : kMhSmallSpark);
  // r4 * 4 spreads the spark over 0 to just under 4 pixels, and the shift centres a large one on
  // the position: r4 = 32768 gives 2 pixels, less 2, so no offset. The sum is unsigned because
  // signed overflow would be undefined.
  spark.x = base::Fixed::from_raw(static_cast<std::int32_t>(static_cast<std::uint32_t>(position.x) + r4 * 4 -
                                                            static_cast<std::uint32_t>(shift)));
  spark.y = base::Fixed::from_raw(static_cast<std::int32_t>(static_cast<std::uint32_t>(position.y) + r3 * 4 -
                                                            static_cast<std::uint32_t>(shift)));
  // The draw is centred on zero, giving a velocity from -0.5 to just under 0.5: a draw of 0
  // becomes -32768.
  spark.vx = base::Fixed::from_raw(static_cast<std::int32_t>(r2) - 32768);
  spark.vy = base::Fixed::from_raw(static_cast<std::int32_t>(r1) - 32768);
  spark.sprite = static_cast<std::int32_t>(kMeleeSparkSprite);
  spark.lifetime = base::Fixed::from_raw(kMhOne);
  spark.age_step = base::Fixed::from_raw(kMhSparkAgeStep);
  return queue_melee_particle(world, source, spark);
}

std::expected<void, TextError> queue_melee_effect_sound(MeleeWorld& world, std::uint64_t source,
                                                        std::uint32_t sound, std::uint32_t kind) {
  // A task's sound is handled through the slot of its owner, while the actor's own number serves
  // directly as its slot.
  std::uint64_t slot = source;
  if (source >= sim::kActorSlots) {
    ZK_TRY(check_melee_source(world.task_source.admitted != 0, world.task_source.id, source));
    slot = world.task_source.owner;
  }
  // While the slot holds an actor, the sound goes through that actor's request queue and is
  // flushed at once, which keeps it in order with the actor's other requests.
  if (mh_holds(world, slot)) {
    MatchActorSlot& s = world.actors->slots->edit(slot);
    // A full queue is refused before the append, so the append's result need not be looked at.
    if (kind == kMeleeRefusedSoundKind || s.requests_full()) {
      const sim::PreparedServiceError e = sim::PreparedServiceError::profile(kEffectSoundRefusal);
      return std::unexpected(mh_in_slot(slot, PreparedMovementError::walking_service(e)));
    }
    (void)s.append_request(kMeleeEffectSoundCode, s.movement.team, sound, kind);
    return mh_flush(world);
  }
  if (kind == kMeleeRefusedSoundKind) return std::unexpected(TextError(kMeleeEffectKindUnsupported));
  RequestJournal& journal = *world.journal;
  // Without an actor the entry is written to the journal directly, so the journal's state and room
  // must be tested here before the push.
  if (journal.poisoned || journal.index.size() >= kJournalIndexLimit || !journal.fits(24)) {
    return std::unexpected(session_text(MovementSessionError::invalid(kMeleeDetachedBudgetLabel)));
  }
  // A vacant slot number still names its team: slot = (team - 1) x 8 + (member - 1).
  const std::size_t team = slot < sim::kActorSlots ? slot / 8 : 0;
  // Slot 13 gives team index 1. An owner number beyond the slots falls back to index 0, and a team
  // outside the table gets sound byte 0.
  const std::uint32_t sound_byte = team < world.team_sounds.size() ? world.team_sounds[team] : 0;
  // The entry is filed under the source, not the owner's slot, so a task's sound keeps the task's
  // own id.
  journal.index.push_back(JournalIndexEntry{source, kMeleeEffectSoundCode, {sound_byte, sound, kind}});
  return {};
}

// ---------------------------------------------------------------------------------------------
// Explosions and the end of an actor.

std::expected<void, TextError> explode_melee_at(MeleeWorld& world, sim::FixedPair position,
                                                std::int32_t power) {
  ZK_CHECK(world.explosion != nullptr, "melee world lends the explosion context");
  // The explosion reads an owned copy of the current terrain, so that nothing it records can
  // disturb a borrow of the change log's cache.
  const TerrainCheckpoint copy = ZK_TRY(current_terrain_copy(*world.changes, *world.terrain, world.girders));
  ExplosionContext& context = *world.explosion;
  const std::optional<std::span<const std::uint8_t>> before = context.changed_terrain;
  // With an empty log the context keeps the terrain it already had.
  if (!world.changes->empty()) context.changed_terrain = std::span<const std::uint8_t>(copy.plane);
  auto result = explode_at_point(
      context, ExplosionNotice{position.x, position.y, power, kMhExplosionKnock, 0}, false, 0);
  // Restored before the result is returned, on failure as well: the span points into the local
  // copy, which ends with this function.
  context.changed_terrain = before;
  return result;
}

std::expected<void, TextError> terminate_melee_actor(MeleeWorld& world, std::uint64_t slot) {
  ZK_TRY(mh_flush(world));
  ZK_TRY(mh_check(world, slot));
  if ((*world.actors->slots)[slot].health.bound != 1) {
    return std::unexpected(TextError(kMeleeTerminalRosterHealth));
  }
  // The health is taken first, then one value is drawn from the play stream and discarded. That
  // draw still advances the stream, so leaving it out would change every later value drawn from
  // it.
  ZK_TRY(mh_take_all_health(world, slot));
  (void)world.random->play.draw();
  ZK_TRY(switch_melee_actor_mode(world, slot, kMhTakenOut));
  ZK_TRY(mh_flush(world));
  // The identity is released while the slot is still filled, and after the flush, so the release
  // follows the actor's last requests in the journal.
  ZK_TRY(release_physical_identity(*world.journal, PhysicalIdentity::actor(static_cast<std::uint8_t>(slot))));

  // This wipes the whole slot, including any request still queued in it, which is why the flushes
  // come before.
  world.actors->slots->edit(slot) = sim::vacant_actor_slot();
  consume_pending_ammo(*world.inventory, slot);
  ActorControls& controls = world.inventory->actor_controls[slot];
  // The controls belong to the inventory and outlive the slot, so each weapon sequence is closed
  // by hand. When a kamikaze flight calls this, the melee step later stores its own copy over the
  // melee part.
  controls.melee.phase = 5;
  controls.melee.remaining = 0;
  controls.firearm.actions_used = 0;
  controls.firearm.shot = 0;
  controls.firearm.phase = 4;
  controls.loop = 0;
  controls.terrain_tool.remaining = 0;
  controls.terrain_tool.phase = 5;

  sim::TurnRecord& turn = *world.turn;
  // The same slot numbering as elsewhere: team 1, member 1 is slot 0. The tests for at least 1
  // guard the subtraction.
  const bool own = turn.owner_present == 1 && turn.owner_team >= 1 && turn.owner_member >= 1 &&
                   slot == std::uint64_t{turn.owner_team - 1u} * 8 + (turn.owner_member - 1u);
  // The turn ends only when the removed actor was the one playing it, and only from Active or
  // Retreat. A phase such as MatchOver is kept, so a decided match is not set back to the end of a
  // turn.
  if (own && (turn.phase == sim::TurnPhase::Active || turn.phase == sim::TurnPhase::Retreat)) {
    turn.phase = sim::TurnPhase::TurnOver;
    world.turn_words->shooting_acknowledgement = 0;
    world.turn_words->controls_ended = 0;
    turn.retreat_ended = 0;  // turn.retirement_ready
    turn.retreat_left_ms = 0;
  }
  return {};
}

}  // namespace zk::engine
