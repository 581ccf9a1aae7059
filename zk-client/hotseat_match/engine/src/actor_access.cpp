/*
 * Decides whether an actor may stand at a position, moves it there, and edits the slot words that
 * tie it to a tool. Contact questions asked through ActorTerrain first lay the recorded terrain
 * changes over the source terrain, then test a step from the actor's stored position. Recovery on
 * staged terrain, the settling fall at a tool's exit and the mobility mode switch build on these
 * helpers. Recovery works on copies and the exit under a mark, so a refusal leaves the slots as
 * they were; the mobility switch runs inside an actor transaction and flushes older requests
 * before it changes the actor.
 */
#include "zk/engine/actor_access.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/contact_registry.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/movement.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/terrain_source/terrain_views.h"

namespace zk::engine {
namespace {

using base::TextError;
using sim::MatchActorSlot;
using sim::MovementMode;
using sim::PreparedMovementError;
using sim::PreparedServiceError;

// One whole pixel in raw fixed-point units. The 0xFFFF masks in checked_world_position treat the
// low 16 bits as the fraction, so they fit this constant only while a pixel is 65536 raw units.
constexpr std::int32_t kAccessPixel = sim::kFixedOne.raw();
// How far above an open terrain, and below any terrain, a whole-pixel position may lie, and how far
// from the right edge it must stay.
constexpr std::int64_t kOpenTopLimit = -287;
constexpr std::int64_t kBelowLimit = 7;
constexpr std::int64_t kRightMargin = 8;
// The exit probes this far below the actor for a body it would settle onto.
constexpr std::int32_t kExitProbeDepth = 6 * kAccessPixel;

// The aiming sprite of each exit descriptor aiming kind.
constexpr std::array<std::uint32_t, 3> kExitAimingSprites{112, 144, 94};

TextError access_slot_text() {
  return session_text(actor_slot_error());
}

// The range test must come first: it short-circuits, so an out-of-range number never indexes the
// array.
bool slot_usable(const sim::ActorSlotArray& slots, std::uint64_t slot) noexcept {
  return slot < sim::kActorSlots && slots[slot].occupied();
}

std::expected<void, TextError> require_usable_slot(const SlotTable& slots, std::uint64_t slot) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(access_slot_text());
  return {};
}

// A zero mutable_word is reported before the slot is looked at, so a read-only access to an empty
// slot gives the read-only error.
std::expected<void, TextError> require_mutable_slot(const SlotConstraintAccess& access) {
  if (access.mutable_word == 0) return std::unexpected(TextError(kReadonlySlotMutation));
  return require_usable_slot(*access.slots, access.slot);
}

// Makes the error mapper that ZK_TRY_WITH needs. The slot number is captured by value, so the
// mapper does not depend on the caller's variable.
auto access_slot_failure(std::uint64_t slot) {
  return [slot](PreparedMovementError e) {
    return session_text(MovementSessionError::actor_slot(slot, std::move(e)));
  };
}

// Whether the actor would newly touch a body at (x, y), asked on the terrain as it is now.
std::expected<bool, TextError> contacts_on_current_terrain(const sim::ActorSlotArray& slots,
                                                           const ActorTerrain& terrain, std::uint64_t slot,
                                                           std::int32_t x, std::int32_t y) {
  ZK_CHECK(terrain.holders != nullptr, "an actor's terrain has the builder of its holders");
  // Worked out anew for each question, so a change recorded between two calls counts in the
  // second. The local keeps the bytes alive while the contact query reads them through a span.
  const ChangedTerrainBytes bytes =
      ZK_TRY(terrain_layout_after_changes(*terrain.changes, *terrain.terrain, terrain.girders));
  return slot_body_contacts(slots, *terrain.terrain, *terrain.holders, bytes.bytes(), slot, x, y);
}

// The move of apply_terrain_change_to_slot on a block of slots: the query first, the slot written
// only when the actor moves.
std::expected<bool, TextError> move_without_new_contact(const sim::ActorSlotArray& slots,
                                                        MatchActorSlot* target, SlotTerrainWords* words,
                                                        const ActorTerrain& terrain, std::uint64_t slot,
                                                        std::int32_t x, std::int32_t y) {
  // False means the step was blocked and nothing was written; a query that could not be answered
  // leaves through the error instead.
  if (ZK_TRY(contacts_on_current_terrain(slots, terrain, slot, x, y))) return false;
  if (!slot_usable(slots, slot)) return std::unexpected(access_slot_text());
  target->movement.x = x;
  target->movement.y = y;
  // Cleared only after a real move, so a blocked actor keeps its pending displacement.
  words->pending_displacement = 0;
  return true;
}

// Takes the slots, their words and the journal back to a mark unless the work succeeded.
class SlotTransaction {
 public:
  // The slots are remembered by a mark, but the word table has none and is copied whole. Construct
  // this before the first write to either, or that write survives a rollback.
  SlotTransaction(SlotTable& slots, SlotTerrainWordTable& words)
      : slots_(slots), words_(words), words_before_(words), mark_(slots.mark()) {}
  SlotTransaction(const SlotTransaction&) = delete;
  SlotTransaction& operator=(const SlotTransaction&) = delete;
  // Runs on every early return, including those hidden in ZK_TRY, so callers need no cleanup of
  // their own.
  ~SlotTransaction() {
    if (open_) {
      slots_.rollback(mark_);
      words_ = words_before_;
    }
  }
  // Each successful path has to call this before returning, early successes too; otherwise the
  // destructor takes the finished work back.
  void commit() {
    slots_.keep(mark_);
    open_ = false;
  }

 private:
  SlotTable& slots_;
  SlotTerrainWordTable& words_;
  SlotTerrainWordTable words_before_;
  SlotTable::Mark mark_;
  bool open_ = true;
};

}  // namespace

// Reading needs only an occupied slot. mutable_word is not consulted, so read-only accesses may
// use it.
std::expected<std::uint32_t, TextError> actor_slot_field(const SlotConstraintAccess& access,
                                                         std::uint32_t selector) {
  ZK_TRY(require_usable_slot(*access.slots, access.slot));
  return sim::rope_slot_word((*access.slots)[access.slot], selector);
}

std::expected<void, TextError> set_actor_slot_field(const SlotConstraintAccess& access,
                                                    std::uint32_t selector, std::uint32_t value) {
  ZK_TRY(require_mutable_slot(access));
  // edit() is reached only once both checks have passed, so a refused write never opens the slot
  // for editing.
  sim::set_rope_slot_word(access.slots->edit(access.slot), selector, value);
  return {};
}

std::expected<void, TextError> clear_slot_motion_latch(const SlotConstraintAccess& access) {
  ZK_TRY(require_mutable_slot(access));
  access.slots->edit(access.slot).movement.entry_value = 0;
  return {};
}

std::expected<void, TextError> unbind_slot_tool(SlotTable& slots, std::uint64_t slot) {
  // The access is built as mutable and without a terrain, which suffices because the three helpers
  // used here read only the flag, the table and the slot number.
  const SlotConstraintAccess access{1, &slots, nullptr, slot};
  // The latch is cleared only if something was attached, and the question has to be asked before
  // the attached word is zeroed below. An unattached slot keeps its latch.
  if (ZK_TRY(actor_slot_field(access, static_cast<std::uint32_t>(sim::RopeField::kAttached))) != 0)
    ZK_TRY(clear_slot_motion_latch(access));
  return set_actor_slot_field(access, static_cast<std::uint32_t>(sim::RopeField::kAttached), 0);
}

std::expected<void, TextError> release_slot_tool_binding(SlotTable& slots, std::uint64_t slot,
                                                         std::uint32_t owner_word) {
  ZK_TRY(require_usable_slot(slots, slot));
  // An actor with no entry word has nothing to release. That is success, so releasing twice does
  // no harm and leaves context_flag alone.
  if (slots[slot].movement.entry_word == 0) return {};
  slots.edit(slot).movement.context_flag = static_cast<std::int32_t>(owner_word);
  return unbind_slot_tool(slots, slot);
}

// Accepts a position by either of two rules and otherwise gives nullopt. Inside the terrain any
// fraction will do; beyond it only whole pixels within the margins pass.
std::optional<sim::FixedPair> checked_world_position(const terrain_source::TerrainSource& terrain,
                                                     std::int32_t x, std::int32_t y) {
  const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(terrain);
  // Held in 64 bits because the size in raw units can exceed 32: a width of 32768 pixels times
  // 65536 is already 2^31.
  const std::int64_t width = view.width;
  const std::int64_t height = view.height;
  if (x >= 0 && y >= 0 && width != 0 && height != 0 && x < width * kAccessPixel && y < height * kAccessPixel)
    return sim::FixedPair{x, y};
  // With whole pixels the divisions below are exact, so truncation toward zero cannot pull a
  // negative y inside the top limit.
  const bool whole = (x & 0xFFFF) == 0 && (y & 0xFFFF) == 0;
  const std::int64_t px = x / kAccessPixel;
  const std::int64_t py = y / kAccessPixel;
  const std::int64_t top = terrain.roof ? 0 : kOpenTopLimit;
  // For a 1920 by 696 terrain without a roof, whole y runs from -287 to 703 and x from 0 to 1912.
  // With a roof, y = -1 is refused. Pixel x = 1915 passes at y = 10 by the first rule but fails at
  // y = -1, where only this one applies.
  if (whole && x >= 0 && px <= width - kRightMargin && py >= top && py <= height + kBelowLimit)
    return sim::FixedPair{x, y};
  return std::nullopt;
}

std::expected<bool, TextError> slot_body_contacts(const sim::ActorSlotArray& slots,
                                                  const terrain_source::TerrainSource& terrain,
                                                  HolderConstraintBuilder& holders,
                                                  std::span<const std::uint8_t> terrain_bytes,
                                                  std::uint64_t slot, std::int32_t x, std::int32_t y) {
  // Checked before the builder runs, since the position of this slot is read afterwards.
  if (!slot_usable(slots, slot)) return std::unexpected(access_slot_text());
  const sim::ContactRegistry registry =
      ZK_TRY(holders.build_holder_constraints(slots, terrain, terrain_bytes, slot));
  const sim::MovementRecord& m = slots[slot].movement;
  // The step starts at the position stored in the slot, so the query has to run before x and y are
  // overwritten. The caller chooses terrain_bytes, so the same test serves any layout of this
  // terrain.
  return sim::find_body_contacts(registry, m.x, m.y, x, y);
}

std::expected<bool, TextError> apply_terrain_change_to_slot(SlotTable& slots, SlotTerrainWordTable& words,
                                                            const ActorTerrain& terrain, std::uint64_t slot,
                                                            std::int32_t x, std::int32_t y) {
  // True from the query means a new contact, hence the inverted result: this method returns true
  // when the actor moved and false when it stayed.
  if (ZK_TRY(contacts_on_current_terrain(slots.slots(), terrain, slot, x, y))) return false;
  ZK_TRY(require_usable_slot(slots, slot));
  sim::MovementRecord& m = slots.edit(slot).movement;
  m.x = x;
  m.y = y;
  words[slot].pending_displacement = 0;
  return true;
}

bool TerrainPlacement::place_actor(MatchActorSlot& slot, std::uint64_t slot_number, std::int32_t x,
                                   std::int32_t y) {
  // The bool result cannot carry an error, so the first one is stored in failure_ and blocks each
  // later placement. After a false, failure_ tells a failed query from a blocked step.
  if (failure_) return false;
  // Has to precede the indexing of words_ in the call below.
  if (slot_number >= sim::kActorSlots) {
    failure_ = access_slot_text();
    return false;
  }
  // Writes through the slot reference handed in by the caller, not through edit(), while the
  // contact query reads slots_.
  auto moved = move_without_new_contact(*slots_, &slot, &(*words_)[slot_number], terrain_, slot_number, x, y);
  if (!moved) {
    failure_ = std::move(moved).error();
    return false;
  }
  return *moved;
}

std::expected<bool, TextError> terrain_tool_body_contacts(const SlotTable& slots, const ActorTerrain& terrain,
                                                          std::uint64_t slot, std::int32_t x,
                                                          std::int32_t y) {
  // Only the range is tested here, to give this text; an empty slot within range is refused later
  // by slot_body_contacts.
  if (slot >= sim::kActorSlots)
    return std::unexpected(TextError("A terrain-tool principal requires a physical actor identity."));
  return contacts_on_current_terrain(slots.slots(), terrain, slot, x, y);
}

std::expected<bool, TextError> changed_terrain_pixel(const ActorTerrain& terrain, std::int32_t x,
                                                     std::int32_t y) {
  // Reads the pixel from the layout with the recorded changes applied, so a pixel altered by a
  // change is seen as altered.
  const ChangedTerrainBytes bytes =
      ZK_TRY(terrain_layout_after_changes(*terrain.changes, *terrain.terrain, terrain.girders));
  return terrain_source::terrain_pixel_in_copy(*terrain.terrain, bytes.bytes(), x, y);
}

std::expected<bool, TextError> staged_terrain_pixel(const terrain_source::TerrainSource& terrain,
                                                    std::optional<std::span<const std::uint8_t>> staged,
                                                    std::int32_t x, std::int32_t y) {
  // Works on the staged bytes, or on the layout chosen for the terrain when there are none; the
  // list of recorded changes is not consulted.
  return terrain_source::terrain_pixel_in_copy(
      terrain, terrain_source::staged_or_private_layout(staged, terrain), x, y);
}

std::expected<void, TextError> recover_actor_on_staged_terrain(StagedRecovery& r, std::uint64_t slot,
                                                               std::uint64_t stamps, bool marker) {
  // A copy, written back at the very end. An early error therefore leaves recovery_started at
  // zero, and the recovery can still be tried again.
  TerrainStagingState state = *r.state;
  // Two 32-bit stamps share one word. 0x0000000500000005 has equal halves and asks for nothing;
  // 0x0000000600000005 asks for a recovery.
  const bool halves_differ = static_cast<std::uint32_t>(stamps) != static_cast<std::uint32_t>(stamps >> 32);
  // recovery_started makes this run once per staging record: after one success, later calls return
  // without doing anything.
  const bool perform = halves_differ && state.blocking == 0 && state.recovery_started == 0;
  if (!perform) return {};
  state.recovery_started = 1;
  if (marker) state.markers = {1, 1};
  if (r.staged != nullptr) {
    const terrain_source::TerrainLayoutView view = terrain_source::terrain_layout_view(*r.staged);
    // The length has to match before the plane is handed to the movement code below.
    if (r.staged_length != view.plane.valid_len) {
      const terrain::MonochromeStorageError e{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                              view.plane.valid_len, r.staged_length};
      return std::unexpected(TextError(e.message()));
    }
  }
  ZK_TRY(require_usable_slot(*r.slots, slot));
  // Everything is decided on copies: the slot, its words and the staging record are written only
  // when the recovery succeeded, so a refused recovery can be run again after the action is undone.
  SlotTerrainWords words = (*r.words)[slot];
  words.recovery_mark = 1;
  // Only an actor with an entry word takes a movement step and so needs staged terrain. Any other
  // actor merely gets its recovery mark, even when r.staged is null.
  if ((*r.slots)[slot].movement.entry_word != 0) {
    if (r.staged == nullptr) return std::unexpected(TextError(kStagedRecoveryUnavailable));
    MatchActorSlot copy = (*r.slots)[slot];
    sim::MovementRecord record = copy.movement;
    sim::MovementContext context;
    // The context points at the copy, so what the movement step does to the slot lands there and
    // not in the table.
    context.slot = &copy;
    context.view = r.view;
    // Replaces the terrain plane of the shared view, so the step moves over the staged layout; the
    // rest of r.view stays as given.
    context.view.terrain = terrain_source::terrain_layout_view(*r.staged).plane;
    context.capture(record);
    ZK_TRY_WITH(sim::advance_prepared_movement(context, record, MovementMode::kFastFall),
                [slot](PreparedServiceError e) {
                  return session_text(
                      MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e)));
                });
    // The step worked on a separate record; without this line its result would be lost when the
    // copy is stored.
    copy.movement = record;
    r.slots->edit(slot) = copy;
  }
  (*r.words)[slot] = words;
  *r.state = state;
  return {};
}

std::expected<void, TextError> finish_slot_exit_mode(ExitContext& c, std::uint64_t slot) {
  if (slot >= sim::kActorSlots) return std::unexpected(TextError(kExitWithoutIdentity));
  ZK_TRY(require_usable_slot(*c.slots, slot));
  // An actor in another mode is left alone and this counts as success. The test comes before the
  // registry check, so such an actor needs no registry.
  if ((*c.slots)[slot].movement.mode != MovementMode::kToolExit) return {};
  if (c.registry == nullptr) return std::unexpected(TextError(kExitWithoutRegistry));

  // Opened before the first write, so that the cleared exit word, the settling moves and the queue
  // reset all go back if a later lookup fails.
  SlotTransaction transaction(*c.slots, *c.words);
  (*c.words)[slot].exit_word = 0;
  // Reads the live slot each time it is called, so the call after the settling sees the new
  // position.
  const auto snapshot = [&] {
    const MatchActorSlot& s = (*c.slots)[slot];
    return ExitSnapshot{s.movement.x,
                        s.movement.y,
                        s.movement.facing,
                        static_cast<std::int32_t>(c.inventory->tools[slot].saved_phase),
                        s.movement.provider.current.sprite,
                        s.movement.category};
  };
  const ExitSnapshot first = snapshot();
  // Positions are 32-bit words; the probe below wraps as they do rather than overflow.
  const auto probe_y = static_cast<std::int32_t>(static_cast<std::uint32_t>(first.y) + kExitProbeDepth);
  // With no body within six pixels there is nothing to settle onto: an actor at pixel 100 is
  // probed at 106. The exit then ends with only exit_word cleared, and this early success must
  // commit as well.
  if (!ZK_TRY(contacts_on_current_terrain(c.slots->slots(), c.terrain, slot, first.x, probe_y))) {
    transaction.commit();
    return {};
  }
  // Settle down while the next pixel touches nothing new. The world's lower bound stops an actor
  // that nothing holds, so the settling ends even where no body stops it.
  for (;;) {
    const sim::MovementRecord& m = (*c.slots)[slot].movement;
    // Added in 64 bits, so the limit test sees the true sum instead of a wrapped negative one.
    const std::int64_t next = std::int64_t{m.y} + kAccessPixel;
    if (next > std::numeric_limits<std::int32_t>::max()) break;
    const std::int32_t ny = static_cast<std::int32_t>(next);
    const std::int32_t nx = m.x;
    // For a height of 696, an actor on whole pixels can sink no lower than 703. One with a
    // fractional position stops earlier, at the terrain's edge.
    if (!checked_world_position(*c.terrain.terrain, nx, ny)) break;
    if (!ZK_TRY(apply_terrain_change_to_slot(*c.slots, *c.words, c.terrain, slot, nx, ny))) break;
  }
  // The old queue is emptied before the aiming sprite is appended, so the sprite does not wait
  // behind entries of the finished tool.
  ZK_TRY_WITH(sim::journal_queue_reset(c.slots->edit(slot)), [slot](PreparedServiceError e) {
    return session_text(MovementSessionError::actor_slot(slot, PreparedMovementError::walking_service(e)));
  });
  const ExitSnapshot settled = snapshot();
  const std::optional<std::uint32_t> kind = c.services->exit_aiming_kind(slot);
  if (!kind) return std::unexpected(TextError(kExitDescriptorUnavailable));
  // Kinds 0, 1 and 2 select sprites 112, 144 and 94; kind 3 would index past the table and is
  // refused.
  if (*kind >= kExitAimingSprites.size()) return std::unexpected(TextError(kExitWithoutAimingResource));
  const sim::ProviderEntry entry =
      ZK_TRY(c.services->lookup_match_sprite(kExitAimingSprites[*kind], settled.phase));
  MatchActorSlot copy = (*c.slots)[slot];
  ZK_TRY_WITH(sim::append_provider_metadata(copy, entry), access_slot_failure(slot));
  c.slots->edit(slot) = copy;
  (*c.words)[slot].exit_completed = 1;
  transaction.commit();
  return {};
}

std::expected<void, TextError> run_mobility_tool_on_slot(MobilityToolContext& c, std::uint64_t slot,
                                                         const MobilityToolRequest& request) {
  SlotTable& slots = *c.actors->slots;
  return run_actor_transaction(*c.journal, *c.actors, [&]() -> std::expected<void, TextError> {
    // Requests raised earlier enter the journal first, so they stand before anything this tool
    // causes.
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    ZK_TRY(require_usable_slot(slots, slot));
    // Remembered now because the mode switch overwrites it, and the detach test near the end needs
    // the old value.
    const MovementMode previous = slots[slot].movement.mode;
    // The two pose modes only change the pose: they skip the release of the binding and the idle
    // entry below.
    const bool mobility_pose =
        request.mode == MovementMode::kMobilityPose || request.mode == MovementMode::kMobilityPoseAlternate;
    bool clear_weapon_state = false;
    if (!mobility_pose) {
      if (slots[slot].movement.entry_word != 0) {
        slots.edit(slot).movement.context_flag = static_cast<std::int32_t>(c.owner_byte);
        // The context may release only the slot it is bound to; another actor's binding is an
        // error.
        if (c.bound_slot != slot) return std::unexpected(TextError(kForeignConstraintBinding));
        const SlotConstraintAccess access{1, &slots, c.terrain.terrain, slot};
        ZK_TRY(clear_slot_motion_latch(access));
        ZK_TRY(set_actor_slot_field(access, static_cast<std::uint32_t>(sim::RopeField::kAttached), 0));
      }
      if (request.mode == MovementMode::kIdle) {
        const ChangedTerrainBytes bytes =
            ZK_TRY(terrain_layout_after_changes(*c.terrain.changes, *c.terrain.terrain, c.terrain.girders));
        const terrain_source::TerrainLayoutView view =
            terrain_source::terrain_layout_view(*c.terrain.terrain);
        if (bytes.bytes().size() != view.plane.valid_len) {
          const terrain::MonochromeStorageError e{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                                  view.plane.valid_len, bytes.bytes().size()};
          return std::unexpected(TextError(e.message()));
        }
        // Idle has its own entry, which is why the general provider start below excludes it.
        ZK_TRY(movement_error_text(tool_idle_provider_entry(slots, slot, request.provider)));
      }
      clear_weapon_state = request.mode == MovementMode::kAiming;
    }
    if (request.mode != MovementMode::kIdle) {
      // The count is capped by the array size, so an item_count larger than the array cannot make
      // the span run past its end.
      const std::span<const sim::ProviderEntry> items(
          request.items.data(), std::min<std::size_t>(request.item_count, request.items.size()));
      // A tool's pose set again on every held aim would fill the queue (provider_queue_room).
      const bool reset =
          request.reset_queue || items.size() > provider_queue_room(slots[slot].movement.provider);
      ZK_TRY_WITH(sim::start_movement_provider(slots.edit(slot), request.mode, reset, items, request.context),
                  access_slot_failure(slot));
    }
    // The weapon state lives outside the slots and the journal, so it is cleared only once the
    // mode switch has succeeded.
    if (clear_weapon_state) c.services->clear_slot_weapon_state(slot);
    // Only leaving the installed mode detaches the tool; setting kToolInstalled again keeps it.
    if (previous == MovementMode::kToolInstalled && request.mode != MovementMode::kToolInstalled)
      ZK_TRY(c.services->detach_installed_tool(*c.actors, *c.journal, slot));
    ZK_TRY(flush_actor_requests_text(*c.journal, *c.actors));
    return {};
  });
}

}  // namespace zk::engine
