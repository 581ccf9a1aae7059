// Explosion roots and the homing constructors (explosion_roots.h).
#include "zk/engine/explosion_roots.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_access.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_application.h"
#include "zk/engine/drowning_step.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/rope_throw.h"
#include "zk/engine/session_error.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/terrain_changes.h"
#include "zk/sim/roster.h"
#include "zk/terrain_source/terrain_source.h"

namespace zk::engine {

using base::TextError;

namespace {

// Holds a cell flag set for the duration of one call.
class ErBorrow {
 public:
  // A second borrow of the same flag while the first is alive crashes here, which turns re-entry
  // into a shared cell into an immediate stop.
  explicit ErBorrow(bool& flag) noexcept : flag_(&flag) {
    ZK_CHECK(!*flag_, "homing shared cell borrowed twice");
    *flag_ = true;
  }
  // A copy would clear the flag when it died, while the first holder still relied on it.
  ErBorrow(const ErBorrow&) = delete;
  ErBorrow& operator=(const ErBorrow&) = delete;
  // Clearing in the destructor covers the early error returns of ZK_TRY as well as the normal end.
  ~ErBorrow() { *flag_ = false; }

 private:
  bool* flag_;
};

// Puts a value in place for the duration of a scope and restores the old one.
template <typename T>
class ErSwap {
 public:
  // The old value is taken and the new one stored in a single exchange, so the slot must outlive
  // this object, which writes to it again at the end.
  ErSwap(T& slot, T value) noexcept : slot_(&slot), old_(std::exchange(slot, value)) {}
  ErSwap(const ErSwap&) = delete;
  ErSwap& operator=(const ErSwap&) = delete;
  ~ErSwap() { *slot_ = old_; }

 private:
  T* slot_;
  T old_;
};

// The span only points into the terrain's storage; it must not be used after that storage is gone.
std::span<const std::uint8_t> er_live_plane(const TerrainSource& terrain) {
  const terrain::BitPlane plane = terrain_source::terrain_layout_view(terrain).plane;
  return {plane.data, static_cast<std::size_t>(plane.data_len)};
}

// The slot of the turn's current actor, when the turn names one.
std::optional<std::uint64_t> er_turn_slot(const sim::TurnRecord& turn) noexcept {
  // Teams 1 to 6 and members 1 to 8 are valid. Testing for 0 here also keeps the subtractions
  // below from wrapping.
  if (turn.owner_team < 1 || turn.owner_team > 6 || turn.owner_member < 1 || turn.owner_member > 8) {
    return std::nullopt;
  }
  // Slots run team by team from 0: team 2, member 3 gives sim::kTeamMembers + 2.
  return std::uint64_t{turn.owner_team - 1u} * sim::kTeamMembers + (turn.owner_member - 1u);
}

// The turn timer after a root of a weapon with `delay` milliseconds: 0 for a negative delay, else at
// least the delay; the living current actor of an active turn gets at least its retreat time.
std::expected<void, TextError> er_raise_turn_timer(sim::TurnRecord& turn, const SlotTable& slots,
                                                   std::uint64_t slot, std::int32_t delay) {
  bool living_current = false;
  if (turn.phase == sim::TurnPhase::Active && turn.owner_present != 0) {
    const std::optional<std::uint64_t> current = er_turn_slot(turn);
    // An active turn whose owner has no occupied slot is an error even if the root comes from
    // another actor.
    if (!current || !slots[*current].occupied()) return std::unexpected(session_text(actor_slot_error()));
    const sim::MatchActorSlot& actor = slots[*current];
    // Three things must hold: the emitter is the current actor, its health is bound, and it has
    // health left. Otherwise only the delay rule applies.
    living_current = *current == slot && actor.health.bound == 1 && actor.health.record.health > 0;
  }
  sim::raise_retreat_time(turn, delay, living_current);
  return {};
}

}  // namespace

// Both the state and the journal flags stay set while the blast runs, so a blast or fire request
// that comes back through the same cells during it crashes instead of interleaving.
std::expected<void, TextError> blast_closure(HomingCells& cells, const BlastNotice& notice,
                                             std::span<const std::uint8_t> receiver) {
  ZK_CHECK(cells.blast != nullptr, "homing cells hold the blast context");
  const ErBorrow state(cells.state_borrowed);
  const ErBorrow journal(cells.journal_borrowed);
  return apply_blast(*cells.blast, notice, receiver);
}

std::expected<void, TextError> fire_children_closure(HomingCells& cells, const FireChildRequest& request,
                                                     std::string_view refusal) {
  // Without a fire context the caller's own refusal text is returned, before any flag is taken.
  if (cells.fire == nullptr) return std::unexpected(TextError(refusal));
  const ErBorrow journal(cells.journal_borrowed);
  // The result that says whether a flame still lives is dropped; callers of this closure learn
  // only of success or failure.
  ZK_TRY(construct_fire_children(*cells.fire, request));
  return {};
}

// Only the refusal text is owned. The cells, the receiver's bytes and the optional terrain copy
// are borrowed and must outlive the closures.
HomingConstructorClosures::HomingConstructorClosures(
    HomingCells& cells, std::span<const std::uint8_t> receiver, std::string refusal,
    const std::optional<terrain_source::TerrainCheckpoint>* receiver_copy)
    : cells_(&cells), receiver_(receiver), refusal_(std::move(refusal)), receiver_copy_(receiver_copy) {}

std::expected<void, TextError> HomingConstructorClosures::blast(const BlastNotice& notice) {
  // Looked up at each blast, not once in the constructor, because detonate_flagged_projectiles
  // fills the copy after the closures were built.
  if (receiver_copy_ != nullptr && receiver_copy_->has_value()) {
    return blast_closure(*cells_, notice, (*receiver_copy_)->plane);
  }
  return blast_closure(*cells_, notice, receiver_);
}

std::expected<void, TextError> HomingConstructorClosures::fire_children(const FireChildRequest& request) {
  return fire_children_closure(*cells_, request, refusal_);
}

bool root_recovery_marker(std::uint8_t code) noexcept {
  constexpr std::array<std::uint8_t, 11> kUnmarked{16, 25, 26, 27, 29, 30, 31, 32, 45, 46, 47};
  // Codes 1 to 48 are marked unless listed: 15 is marked, while 0, 16 and 49 are not.
  if (code == 0 || code > 48) return false;
  return std::ranges::find(kUnmarked, code) == kUnmarked.end();
}

// Records the weapon use, settles the actor, raises the turn timer, builds the projectiles and
// then detonates the flagged ones. An error ends it where it stands; steps already done are not
// taken back here.
std::expected<void, TextError> emit_actor_explosion_root(ExplosionRootWorld& world, ActorTable& actors,
                                                         std::uint64_t slot, std::uint32_t value,
                                                         const ConstructorLaunch& launch,
                                                         std::string_view refusal) {
  ZK_CHECK(slot < sim::kActorSlots, "an explosion root is emitted by an actor slot");
  ZK_CHECK(world.explosion != nullptr && world.explosion->constructor != nullptr &&
               world.inventory != nullptr && world.root_emitted != nullptr && world.turn != nullptr &&
               world.terrain != nullptr && actors.slots != nullptr,
           "explosion root world holds its records");
  HomingExplosionContext& explosion = *world.explosion;
  ConstructorWorld& constructor = *explosion.constructor;
  RequestJournal& journal = *constructor.journal;

  // The weapon comes from the slot's inventory and not from the launch. It is an index into the
  // profiles, whereas the journal entry below stores the profile's code.
  const std::uint64_t weapon = world.inventory->actor_controls[slot].selected_weapon;
  ZK_CHECK(weapon < constructor.profiles.size(), "the selected weapon is one of the weapon profiles");
  const ProjectileWeaponProfile& profile = constructor.profiles[weapon];

  // Requests still queued by the actors are flushed first so that they come before the weapon use
  // entry in the journal.
  ZK_TRY(flush_actor_requests_text(journal, actors));
  ZK_TRY(append_journal_entry(journal, JournalIndexEntry{slot, kWeaponUseEntryCode, {value, 0, profile.code}},
                              session_text(MovementSessionError::invalid(kDetachedRequestLabel)).message()));
  (*world.root_emitted)[slot] = 1;

  {
    // The actor is settled on the terrain with every recorded change, and the root is received by it.
    std::optional<ChangedTerrainBytes> changed;
    // Starts as the live plane and moves to the changed bytes if there are any. Their owner is
    // declared outside the branch so that the span stays valid up to the size check.
    std::span<const std::uint8_t> plane = er_live_plane(*world.terrain);
    if (world.changes != nullptr && !world.changes->empty()) {
      changed.emplace(ZK_TRY(terrain_layout_after_changes(*world.changes, *world.terrain, world.girders)));
      plane = changed->bytes();
    }
    if (world.recovery != nullptr) {
      ZK_TRY(recover_actor_on_staged_terrain(*world.recovery, slot, world.recovery_stamps,
                                             root_recovery_marker(profile.code)));
    }
    // Comes before the projectiles are built, so a turn without its actor stops the root before
    // any exists.
    ZK_TRY(er_raise_turn_timer(*world.turn, *actors.slots, slot, profile.delay_ms));
    if (plane.size() != world.terrain->row_extent()) {
      return std::unexpected(monochrome_storage_text(
          terrain::MonochromeStorageError{terrain::MonochromeStorageError::Cause::WrongStorageLength,
                                          world.terrain->row_extent(), plane.size()}));
    }
  }

  // The returned index is stored with its launch so that whoever reads the emitted list can match
  // the two.
  const std::size_t index = ZK_TRY(construct_strike_footprints(constructor, launch, weapon));
  if (world.emitted != nullptr) world.emitted->push_back(EmittedRoot{index, launch});

  // The detonations blast the held copy of the changed terrain when there is one, else the live
  // plane; without cells they use the closures the explosion context already holds.
  const ErSwap<ActorTable*> actor_table(explosion.actors, &actors);
  if (world.cells == nullptr) return detonate_flagged_projectiles(world);
  // The live plane given here is the fallback for blasts that find no held terrain copy.
  HomingConstructorClosures closures(*world.cells, er_live_plane(*world.terrain), std::string(refusal),
                                     world.terrain_copy);
  // Declared after the closures and so destroyed before them: the context gets its old pointer
  // back while the new closures still exist.
  const ErSwap<HomingClosures*> installed(explosion.closures, &closures);
  return detonate_flagged_projectiles(world);
}

// Works in two passes, first listing the flagged records and then exploding them, because
// explosions may change the table being scanned. Records flagged during the second pass are not
// added to the list.
std::expected<void, TextError> detonate_flagged_projectiles(ExplosionRootWorld& world) {
  ZK_CHECK(world.explosion != nullptr && world.explosion->constructor != nullptr &&
               world.explosion->constructor->table != nullptr,
           "explosion root world holds the projectile table");
  HomingExplosionContext& explosion = *world.explosion;
  ProjectileTable& table = *explosion.constructor->table;
  // Read through a const view: reaching a record for change copies it into the tick's undo.
  const ProjectileTable& records = table;

  std::vector<RetainedProjectile> flagged;
  for (std::size_t i = records.next_occupied(0); i < records.size(); i = records.next_occupied(i + 1)) {
    // Only the lowest bit counts: a value of 2 does not detonate, 3 does.
    if ((records[i].homing.detonate & 1) != 0) {
      flagged.push_back({records[i].order, i});
    }
  }
  // Leaves early so that the terrain is not copied when nothing will explode; a copy already held
  // stays as it was.
  if (flagged.empty()) return {};

  if (world.changes != nullptr && !world.changes->empty()) {
    ZK_CHECK(world.terrain != nullptr, "explosion root world holds the terrain");
    // Made once, before the first detonation, so the blasts that use the held copy start from the
    // same bytes. A failure ends the call even when there is nowhere to store the copy.
    TerrainCheckpoint copy = ZK_TRY(current_terrain_copy(*world.changes, *world.terrain, world.girders));
    if (world.terrain_copy != nullptr) *world.terrain_copy = std::move(copy);
  }

  // Detonation follows the records' order number, not their place in the table: order 3 at index 5
  // goes before order 7 at index 0. The index only breaks ties.
  std::ranges::sort(flagged, [](const RetainedProjectile& a, const RetainedProjectile& b) {
    return a.identity != b.identity ? a.identity < b.identity : a.index < b.index;
  });
  for (const RetainedProjectile& entry : flagged) {
    // A record an earlier detonation vacated (or vacated and reused) is passed over.
    if (entry.index >= records.size() || records[entry.index].vacant() ||
        records[entry.index].order != entry.identity) {
      continue;
    }
    // Copied by value because the explosion may alter or move the table's records while it still
    // reads this one.
    const ProjectileRecord copy = records[entry.index];
    ZK_TRY(explode_homing_child(explosion, copy, entry.index));
    // The record is retired only after its explosion succeeded; on an error it stays in the table.
    ZK_TRY(retire_exploded_record(*explosion.journal, table, entry.index));
  }
  return {};
}

ConstructorLaunch placed_root_launch(const PlacedRootParameters& parameters) noexcept {
  ConstructorLaunch launch;
  launch.owner = sim::LaunchOwner{parameters.position.x,
                                  parameters.position.y,
                                  parameters.velocity.x,
                                  parameters.velocity.y,
                                  static_cast<std::int32_t>(parameters.bounce),
                                  static_cast<std::int32_t>(parameters.fuse)};
  // Both identities may be 0 here; ActorExplosionRoots fills them in from the actor in that case.
  launch.team = parameters.team_identity;
  launch.member = parameters.member_identity;
  return launch;
}

ConstructorLaunch rope_root_launch(const RopeLaunch& rope, std::uint32_t team,
                                   std::uint32_t member) noexcept {
  ConstructorLaunch launch;
  // A rope launch carries no bounce, so that field is 0, and its team and member come from the
  // caller.
  launch.owner = sim::LaunchOwner{
      rope.start.x, rope.start.y, rope.velocity.x, rope.velocity.y, 0, static_cast<std::int32_t>(rope.fuse)};
  launch.team = team;
  launch.member = member;
  return launch;
}

std::expected<void, TextError> ActorExplosionRoots::emit_actor_explosion_root(
    ActorTable& actors, std::uint64_t slot, std::uint32_t team, std::uint32_t member,
    const PlacedRootParameters& parameters, std::string_view refusal) {
  ConstructorLaunch launch = placed_root_launch(parameters);
  // The actor's identity is used only when both are 0. A launch with team 0 and member 3 keeps
  // those values.
  if (launch.team == 0 && launch.member == 0) {
    launch.team = team;
    launch.member = member;
  }
  // The namespace is spelled out because the member function of the same name hides the free one.
  return engine::emit_actor_explosion_root(*world_, actors, slot, 0, launch, refusal);
}

std::expected<void, TextError> emit_rope_explosion_root(ExplosionRootWorld& world, ActorTable& actors,
                                                        std::uint64_t slot, std::uint32_t team,
                                                        std::uint32_t member, const RopeLaunch& launch,
                                                        std::string_view refusal) {
  return emit_actor_explosion_root(world, actors, slot, 0, rope_root_launch(launch, team, member), refusal);
}

}  // namespace zk::engine
