// The read-only views of the match engine. Each reads the engine through a const reference; an
// owner that the scene task tree names outside its table is a broken invariant, since the tree
// admits only slots, grave numbers and world-object indexes inside their tables. A scene task
// address names either a scene task slot or the scene child at the same index.
#include "zk/engine/observation.h"

#include <algorithm>

#include "zk/base/crash.h"
#include "zk/engine/common_children.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/settlement_steps.h"

namespace zk::engine {

using base::TextError;

namespace {

// Compared with both variant words in next_live_team_object: a 2 in either one rules the weapon
// route out, and the object then counts just by its remote trigger.
constexpr std::uint8_t kVariantUnusable = 2;
constexpr std::uint8_t kWeaponOptionalUnusable = 2;
// Strictly greater, because scene_task_address_owner accepts the address kSceneTaskLimit itself
// and indexes the scene children with it.
static_assert(kSceneChildren > kSceneTaskLimit, "every scene task address has its scene child entry");

// Root tags are shifted by kBody so that root records and plain bodies share one tag space. A
// record with tag 0 comes out as kBody and is then checked by its body like any other body entry.
ObservedEntry observed_root_entry(const TaskRootRecord& r) noexcept {
  ObservedEntry e;
  e.tag = static_cast<std::uint16_t>(r.tag + ObservedEntry::kBody);
  e.scene_task = r.scene_task;
  e.task_value = r.task_value;
  e.body = r.body;
  return e;
}

ObservedEntry observed_body_entry(const PhysicalIdentity& identity) noexcept {
  ObservedEntry e;
  e.tag = ObservedEntry::kBody;
  e.body = identity;
  return e;
}

// The team stays 0 for the two end markers; a team header passes its number, which
// observed_entry_matches looks up in the configuration.
ObservedEntry observed_marker_entry(std::uint16_t tag, std::uint32_t team = 0) noexcept {
  ObservedEntry e;
  e.tag = tag;
  e.team = team;
  return e;
}

bool observed_team_registered(const MatchEngine& engine, std::uint32_t team) noexcept {
  for (const configuration::ConfigTeam& t : engine.configuration.teams) {
    if (t.raw_team == team) return true;
  }
  return false;
}

// Tells whether the object behind an identity is still there. An index outside its table trips a
// check, while a vacant record inside the table is an ordinary false that the caller turns into an
// error.
bool observed_owner_matches(const MatchEngine& engine, const PhysicalIdentity& id) {
  switch (id.kind()) {
    case 0:
      ZK_CHECK(id.slot() < sim::kActorSlots, "draw task actor slot inside the slot table");
      return engine.actors[id.slot()].occupied();
    case 1: {
      ZK_CHECK(id.index() < engine.projectile.size(), "draw task world object inside the object list");
      const ProjectileRecord& r = engine.projectile[id.index()];
      // The order number must agree as well: an index whose record now holds another object has a
      // different order, so a stale identity does not match its successor.
      return !r.vacant() && r.order == id.value();
    }
    case 2:
      ZK_CHECK(id.index() < kGraveRecords, "draw task grave inside the grave table");
      return !engine.grave[id.index()].vacant();
    default:
      ZK_CHECK(false, "draw task identity of a known kind");
      return false;
  }
}

// Dispatches on the tag to the test that fits the entry. Tags without an owner to look up, such as
// the two end markers, pass.
bool observed_entry_matches(const MatchEngine& engine, const ObservedEntry& e) {
  switch (e.tag) {
    case ObservedEntry::kTeamHeader:
      return observed_team_registered(engine, e.team);
    case ObservedEntry::kSceneTask: {
      // Tested here because scene_task_address_owner treats a larger address as a broken
      // invariant, while this function answers false.
      if (e.scene_task > kSceneTaskLimit) return false;
      // A live scene child is attached at its entry's address under its order number and detached
      // when it retires, so it owns the record as a scene task would.
      const SceneTaskAddressOwner owner = scene_task_address_owner(engine, e.scene_task);
      // An occupied slot decides alone; the child's identity is compared when the slot is free.
      if (owner.task != nullptr) return owner.task->value == e.task_value;
      return owner.child != nullptr && owner.child->identity == e.task_value;
    }
    case ObservedEntry::kBody:
      return observed_owner_matches(engine, e.body);
    default:
      return true;
  }
}

}  // namespace

// Flattens the draw tree into one list: root records, world bodies, the world end, then a header
// and the bodies for each configured team, and last the list end. Readers can rely on that order.
// The list is returned whole or not at all.
std::expected<std::vector<ObservedEntry>, TextError> collect_observed_events(const MatchEngine& engine) {
  const TaskTree& tree = engine.draw_tasks;
  const std::size_t team_count = engine.configuration.teams.size();
  // More teams than the tree has lists fails at once. This also skips the scan below and keeps the
  // later tree.teams[k] reads in range.
  bool unregistered = team_count > kTaskTeams;
  for (std::size_t k = team_count; !unregistered && k < kTaskTeams; ++k)
    unregistered = !tree.teams[k].empty();
  if (unregistered)
    return std::unexpected(TextError("Draw tasks contain an unregistered physical team parent."));

  // Each list is bounded by the tree's limits, so the sum cannot overflow.
  std::size_t total = tree.root.size() + tree.world.size() + team_count + 2;
  // The total is exact, so the pushes below do not reallocate: 3 roots, 2 world bodies and 2 teams
  // with 4 and 1 bodies give 3 + 2 + 2 headers + 2 end markers + 5 = 14 entries.
  for (std::size_t k = 0; k < team_count; ++k) total += tree.teams[k].size();
  std::vector<ObservedEntry> entries;
  entries.reserve(total);
  for (const TaskRootRecord& r : tree.root) entries.push_back(observed_root_entry(r));
  for (const PhysicalIdentity& id : tree.world) entries.push_back(observed_body_entry(id));
  entries.push_back(observed_marker_entry(ObservedEntry::kWorldEnd));
  for (std::size_t k = 0; k < team_count; ++k) {
    // The header carries list position plus one, not the configured raw_team. The check below
    // therefore needs a team with that number: two teams with raw numbers 1 and 3 fail at header
    // 2.
    entries.push_back(observed_marker_entry(ObservedEntry::kTeamHeader, static_cast<std::uint32_t>(k + 1)));
    for (const PhysicalIdentity& id : tree.teams[k]) entries.push_back(observed_body_entry(id));
  }
  entries.push_back(observed_marker_entry(ObservedEntry::kListEnd));

  for (const ObservedEntry& e : entries) {
    if (!observed_entry_matches(engine, e)) {
      return std::unexpected(TextError("The normal draw task no longer matches its committed owner."));
    }
  }
  return entries;
}

// Resolves one address to a task, a child, or neither, in which case both pointers stay null. At
// most one pointer is set, since an occupied slot hides a live child at the same address. The
// pointers refer into the engine.
SceneTaskAddressOwner scene_task_address_owner(const MatchEngine& engine, std::size_t address) {
  ZK_CHECK(address <= kSceneTaskLimit, "scene task address inside the scene task slots");
  SceneTaskAddressOwner owner;
  const SceneTaskEntry& slot =
      engine.environment.scene_tasks[address / kSceneTaskSubEntries][address % kSceneTaskSubEntries];
  const SceneChild& child = engine.scene_children.children[address];
  if (slot.kind != kSceneTaskFree) {
    owner.task = &slot;
  } else if (child.live()) {
    owner.child = &child;
  }
  return owner;
}

// A team missing from the configuration and a configured team outside 1 to kEngineTeams give
// different errors. The range is tested before team - 1 indexes the selection words.
std::expected<PreActionBanner, TextError> pre_action_banner_team(const MatchEngine& engine,
                                                                 std::uint32_t team) {
  for (const configuration::ConfigTeam& t : engine.configuration.teams) {
    if (t.raw_team != team) continue;
    if (team < 1 || team > kEngineTeams) {
      return std::unexpected(TextError("Pre-action banner team exceeds its physical domain."));
    }
    return PreActionBanner{engine.turn_control.selection.a8[team - 1], t.name};
  }
  return std::unexpected(TextError("Pre-action banner has no registered TEAM recipient."));
}

MatchStatus observe_match_status(const MatchEngine& engine) {
  const sim::TurnRecord& turn = engine.turn;
  const TurnControlWords& control = engine.turn_control;
  MatchStatus status;
  const std::uint64_t actor = engine.statistics.turn_actor;
  // The low half of the word is the team and the high half the member, so 0x0000000300000002 reads
  // as team 2, member 3. A zero team half or a recorded failure leaves the field at its default.
  if (!engine.statistics.failure && (actor & 0xFFFF'FFFFu) != 0) {
    status.turn_actor =
        TeamMember{static_cast<std::uint32_t>(actor), static_cast<std::uint32_t>(actor >> 32)};
  }
  status.controls_ended = control.controls_ended;
  status.shooting_acknowledgement = control.shooting_acknowledgement;
  status.retreat = turn.retreat_left_ms;
  status.controller_blocked = control.selection.controller_blocked;
  status.remaining = turn.turn_left_ms;

  const auto& active = engine.inventory.active_tumbet;
  // Without a present owner, the selection is reported as {0, 0} when every team's word is zero; a
  // leftover nonzero word leaves it at its default.
  if (turn.owner_present != 1) {
    const bool none = std::ranges::all_of(active, [](std::uint32_t m) { return m == 0; });
    if (none) status.active_selection = TeamMember{0, 0};
    return status;
  }
  // Team 0 reads the first word, the same as team 1, which avoids wrapping below zero. The actor
  // lookup further down excludes team 0 again.
  const std::size_t i = turn.owner_team == 0 ? 0 : turn.owner_team - 1u;
  if (i >= kEngineTeams) return status;
  const std::uint32_t m = active[i];
  if (m == 0) {
    status.active_selection = TeamMember{0, 0};
    return status;
  }
  // A selected member other than the turn's owner is not reported as a selection.
  if (m != turn.owner_member) return status;
  status.active_selection = TeamMember{turn.owner_team, m};
  // These bounds, with m already known to be nonzero, keep the slot inside the configured teams:
  // team 2, member 3 reads slot kTeamMembers + 2.
  if (turn.owner_team != 0 && turn.owner_team - 1u < engine.configuration.teams.size() &&
      m <= sim::kTeamMembers) {
    const std::size_t slot = (turn.owner_team - 1u) * sim::kTeamMembers + (m - 1);
    if (engine.actors[slot].occupied()) status.active_holding = engine.actors[slot].context.holding_flag;
  }
  return status;
}

// Finds the next usable object of the team from the cursor on. The cursor is left just past the
// returned index, so calling again with it continues the scan without repeating an object; it ends
// at the table size with no result.
std::optional<std::size_t> next_live_team_object(std::size_t& cursor, const ProjectileTable& objects,
                                                 std::uint32_t team, const WorldObjectReader& reader,
                                                 const WeaponListReader& weapons) {
  while (cursor < objects.size()) {
    const std::size_t i = cursor++;
    if (objects[i].vacant()) continue;
    const WorldObjectWords w = reader.world_object_words(objects[i]);
    if (w.owner_team != team || w.hold != 0 || w.blocked != 0) continue;
    // A remote trigger is enough by itself, so the variants and the weapon list are not consulted
    // for such an object.
    bool usable = w.remote_trigger != 0;
    if (!usable && w.variant[0] != kVariantUnusable && w.variant[1] != kVariantUnusable) {
      const std::optional<WeaponEntryWords> weapon = weapons.weapon_entry(w.weapon_index);
      ZK_CHECK(weapon.has_value(), "world object weapon inside the weapon list");
      usable = weapon->optional != kWeaponOptionalUnusable && weapon->kind != 0;
    }
    if (usable) return i;
  }
  return std::nullopt;
}

bool active_actor_has_live_object(const MatchEngine& engine, std::uint64_t slot,
                                  const WorldObjectReader& reader, const WeaponListReader& weapons) {
  const sim::TurnRecord& turn = engine.turn;
  if (turn.owner_present != 1) return false;
  // An owner team or member of 0 wraps to 255 in these bytes, so the slot is also tested against
  // kActorSlots before the actor table is indexed.
  const auto team_index = static_cast<std::uint8_t>(turn.owner_team - 1);
  const auto member_index = static_cast<std::uint8_t>(turn.owner_member - 1);
  if (slot != std::uint64_t{team_index} * sim::kTeamMembers + member_index || slot >= sim::kActorSlots)
    return false;
  if (turn.phase != sim::TurnPhase::Active && turn.phase != sim::TurnPhase::Retreat &&
      turn.phase != sim::TurnPhase::TurnOver) {
    return false;
  }
  const sim::MatchActorSlot& s = engine.actors[slot];
  if (!s.occupied() || s.health.bound != 1 || s.health.record.health <= 0) return false;
  // One hit suffices, so a fresh cursor is used once and dropped. The team comes from the actor's
  // movement record, not from the turn.
  std::size_t cursor = 0;
  return next_live_team_object(cursor, engine.projectile, s.movement.team, reader, weapons).has_value();
}

}  // namespace zk::engine
