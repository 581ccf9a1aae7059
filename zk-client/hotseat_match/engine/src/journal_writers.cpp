// The journal writers and the draw-owner checks. Each writer tests every condition that can refuse
// it before it touches the journal or the registry, so that a refusal needs no undoing; the
// registry operations they call fail only before they change anything.
#include "zk/engine/journal_writers.h"

#include <algorithm>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/task_tree.h"
#include "zk/sim/roster.h"

namespace zk::engine {

using base::TextError;

namespace {

// What one writer adds to the journal's weight.
constexpr std::uint64_t kSingleTaskEventWeight = 48;
// Twice the weight of a single event, because append_task_event_pair stores the same event in two
// lists.
constexpr std::uint64_t kEventPairWeight = 96;  // a registration change and its task event
constexpr std::uint64_t kCommonCueWeight = 72;  // an index entry and a 48-byte cue
// The 72 of a cue already holds these 24 for its index entry (24 + 48), while a committed request
// adds them to its own 20 and so needs room for 44.
constexpr std::uint64_t kRequestIndexWeight = 24;
constexpr std::uint64_t kCommittedRequestWeight = 20;

// The total binds before the team limit does: teams of 8 and 8 make 16 and pass, but 8, 8 and 3
// make 19 and are refused although no team is over 8.
constexpr std::uint32_t kCueRosterMembersLimit = 18;
constexpr std::uint8_t kCueTeamMembersLimit = 8;
constexpr std::uint8_t kCueRosterTeamsLeast = 2;

// Byte offsets inside a task event's 40-byte payload (the record's bytes 8 to 47), in the layout
// the scene task tree reads (task_tree.h).
constexpr std::size_t kSourceTaskAt = 0;
// The source fields lie end to end: the task number fills bytes 0 to 7, the key has the 16 bytes
// from 8 to 23, the 12-byte payload follows from 24 to 35 and the mode is byte 36. The payload is
// copied after the key, so a longer key would be overwritten.
constexpr std::size_t kSourceKeyAt = 8;
constexpr std::size_t kSourcePayloadAt = 24;
constexpr std::size_t kSourceModeAt = 36;
constexpr std::size_t kTaskEventSubjectAt = 0;
constexpr std::size_t kTaskEventValueAt = 8;

// Writes the low byte first and takes the width from the argument's type, so changing a parameter
// from 32 to 64 bits also changes how many payload bytes are written. The value 0x0102 as a 32-bit
// word at 8 gives bytes 02 01 00 00 in 8 to 11. The caller must keep at + sizeof(Word) within 40.
template <typename Word>
void put_event_le(std::array<std::uint8_t, 40>& payload, std::size_t at, Word word) noexcept {
  for (std::size_t i = 0; i < sizeof(Word); ++i) {
    payload[at + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(word) >> (8 * i));
  }
}

TextError writer_text(std::string_view sentence) {
  return TextError(sentence);
}

// Whether one more task event and its registration change may be appended.
bool task_event_pair_fits(const RequestJournal& journal) noexcept {
  return !journal.poisoned && journal.task_events.size() < kJournalTaskEventLimit &&
         journal.fits(kEventPairWeight);
}

// Call this only after task_event_pair_fits has returned true and the registry operation has
// succeeded, since it tests nothing itself. Both lists receive an identical copy of the event.
void append_task_event_pair(RequestJournal& journal, const TaskEvent& event) {
  journal.registry_events.push_back(event);
  journal.task_events.push_back(event);
}

// The team count is tested first because it bounds the loop over the members. Sizes beyond
// team_count are not looked at, so leftovers there neither count towards the total nor cause a
// refusal.
bool cue_roster_admitted(const CueRoster& roster) noexcept {
  if (roster.team_count < kCueRosterTeamsLeast || roster.team_count > sim::kRosterTeams) return false;
  std::uint32_t total = 0;
  for (std::size_t t = 0; t < roster.team_count; ++t) {
    const std::uint8_t members = roster.members[t];
    if (members < 1 || members > kCueTeamMembersLimit) return false;
    total += members;
  }
  return total <= kCueRosterMembersLimit;
}

// The first range stops just before the grave entities and the second includes its last value, so
// a grave cannot be the subject of an entity cue.
bool cue_entity_admitted(std::uint64_t entity) noexcept {
  return (entity >= kFirstProjectileEntity && entity < kFirstGraveEntity) ||
         (entity >= kFirstHighProjectileEntity && entity <= kLastEntity);
}

// The roster is checked before the cue because the team tests and the member lookup below rely on
// its counts. An environment cue is not tested for its team, which lets turn_flow_environment_cue
// leave it at 0.
std::expected<void, TextError> check_cue(const CommonCueRecord& cue, const CueRoster& roster) {
  if (!cue_roster_admitted(roster)) return std::unexpected(writer_text(kCueRosterText));
  const bool team_in_roster = cue.team >= 1 && cue.team <= roster.team_count;
  switch (cue.type) {
    case kCommonTeamCue:
      if (!team_in_roster || cue.actor_handle != 0) return std::unexpected(writer_text(kCueTeamText));
      return {};
    case kCommonEntityCue:
      if (!cue_entity_admitted(cue.subject) || cue.flag != 0 || cue.actor_handle != 0) {
        return std::unexpected(writer_text(kCueEntityText));
      }
      return {};
    case kCommonEnvironmentCue:
      if (cue.flag != 0 || cue.actor_handle != 0) return std::unexpected(writer_text(kCueEnvironmentText));
      return {};
    default:
      // Every type not named above is held to the actor rules. The team test must stand before the
      // lookup, as team 0 would index members[-1]. Members count from 1: if team 2 has 3 members,
      // subject 3 passes and subject 4 is refused.
      if (cue.subject < 1 || !team_in_roster || cue.subject > roster.members[cue.team - 1]) {
        return std::unexpected(writer_text(kCueActorText));
      }
      return {};
  }
}

}  // namespace

// Only converts the sizes and judges nothing; a roster with too few teams or too many members is
// refused later, when check_cue sees it.
CueRoster cue_roster(const sim::TeamSizes& sizes) noexcept {
  static_assert(sim::kRosterTeams == kCueRosterTeams);
  CueRoster roster;
  roster.team_count = static_cast<std::uint8_t>(sim::registered_team_count(sizes));
  roster.members = sizes;
  return roster;
}

// Appends to the task events alone, without a registration change. A refusal leaves the journal as
// it was, which emit_normal_scene_effect depends on when it writes its table afterwards.
std::expected<void, TextError> push_task_event(RequestJournal& journal, std::uint32_t value,
                                               std::uint64_t subject) {
  if (journal.poisoned || journal.task_events.size() >= kJournalTaskEventLimit ||
      !journal.fits(kSingleTaskEventWeight)) {
    return std::unexpected(writer_text(kTaskEventBudgetText));
  }
  TaskEvent event;
  event.kind = kTaskSceneAttached;
  put_event_le(event.payload, kTaskEventSubjectAt, subject);
  put_event_le(event.payload, kTaskEventValueAt, value);
  journal.task_events.push_back(event);
  return {};
}

std::expected<void, TextError> release_physical_identity(RequestJournal& journal,
                                                         const PhysicalIdentity& key) {
  if (!task_event_pair_fits(journal)) return std::unexpected(writer_text(kTaskEventBudgetText));
  // A key that is not registered skips this step but still gets its removal event, so releasing
  // the same key twice journals two pairs. A failure here returns before anything is appended.
  if (journal.registry.index().contains(key)) ZK_TRY(unregister_physical_identity(journal.registry, key));
  append_task_event_pair(journal, removed_body_event(key));
  return {};
}

std::expected<void, TextError> release_task_slot(RequestJournal& journal, std::uint64_t slot,
                                                 std::uint64_t generation) {
  // The range test has to come before the narrowing to 16 bits, where slot 65536 would turn into
  // slot 0 and release another body.
  if (slot >= kTaskSlotLimit) return std::unexpected(writer_text(kTaskSlotOutsideText));
  return release_physical_identity(
      journal, PhysicalIdentity::world_object(static_cast<std::uint16_t>(slot), generation));
}

// Unlike a release, this needs the key to be registered and refuses it otherwise. The lookup also
// yields the entry number that the promotion takes, so the iterator must stay valid until then.
std::expected<void, TextError> acknowledge_physical_identity(RequestJournal& journal,
                                                             const PhysicalIdentity& key) {
  const auto it = journal.registry.index().find(key);
  if (it == journal.registry.index().end()) return std::unexpected(writer_text(kIdentityNotRegisteredText));
  if (!task_event_pair_fits(journal)) return std::unexpected(writer_text(kTaskEventBudgetText));
  promote_physical_identity(journal.registry, it->second);
  // The key is read again after the promotion, and retire_physical_identity passes one that
  // belongs to a registry entry. The promotion must therefore leave that entry's identity in
  // place, or the event would name another body.
  append_task_event_pair(journal, promoted_body_event(key));
  return {};
}

// The task number is bounded only for normal sources. Just the two registering modes touch the
// registry; with any other mode the call only journals the event, and the mode goes into it as
// given.
std::expected<void, TextError> register_fire_task_source(RequestJournal& journal, const PhysicalIdentity& key,
                                                         std::uint8_t mode, bool normal, std::uint64_t task,
                                                         const std::array<std::uint8_t, 12>& payload) {
  if (normal && task >= kNormalTaskSourceLimit) return std::unexpected(writer_text(kTaskSourceOutsideText));
  if (!task_event_pair_fits(journal)) return std::unexpected(writer_text(kTaskEventBudgetText));
  if (mode == kRegisterSource || mode == kRegisterSourceAtFront) {
    // Registration can fail, so it runs before the event is built and appended. The entry number
    // it returns is what the promotion needs when the source belongs at the front.
    const std::uint16_t entry = ZK_TRY(register_physical_identity(journal.registry, key));
    if (mode == kRegisterSourceAtFront) promote_physical_identity(journal.registry, entry);
  }
  TaskEvent event;
  event.kind = normal ? kTaskConstructedBodyAlt : kTaskConstructedBody;
  put_event_le(event.payload, kSourceTaskAt, task);
  std::ranges::copy(key.bytes, event.payload.begin() + kSourceKeyAt);
  std::ranges::copy(payload, event.payload.begin() + kSourcePayloadAt);
  event.payload[kSourceModeAt] = mode;
  append_task_event_pair(journal, event);
  return {};
}

// The order of the tests decides the outcome: a malformed cue is an error even when the list is
// full, a full list is a success even when the journal is poisoned, and only then does the budget
// count.
std::expected<void, TextError> push_common_cue_receipt(RequestJournal& journal, const CommonCueRecord& cue,
                                                       const CueRoster& roster) {
  ZK_TRY(check_cue(cue, roster));
  // A cue beyond the limit is dropped and reported as success, so a caller cannot tell from the
  // result whether it was stored.
  if (journal.common_cues.size() >= kCommonCueLimit) return {};
  if (journal.poisoned || journal.index.size() >= kJournalIndexLimit || !journal.fits(kCommonCueWeight)) {
    return std::unexpected(session_text(MovementSessionError::invalid(kCueBudgetLabel)));
  }
  // Taken before the push, so that it is the place the cue is about to get: the first cue has
  // position 0. The index entry finds its cue through this number.
  const auto position = static_cast<std::uint32_t>(journal.common_cues.size());
  journal.index.push_back(JournalIndexEntry{kCommonCueEntity, kCommonCueEntryCode, {position, 0, 0}});
  journal.common_cues.push_back(cue);
  return {};
}

// Follows the same pattern as the cue writer: a bad slot is refused first, a request beyond the
// count limit is dropped as success, and a poisoned or full journal is an error.
std::expected<void, MovementSessionError> push_committed_request(RequestJournal& journal, std::uint64_t slot,
                                                                 std::uint32_t value,
                                                                 const std::array<std::uint8_t, 20>& request,
                                                                 std::uint32_t code) {
  if (slot >= sim::kActorSlots) return std::unexpected(MovementSessionError::invalid(kFireEffectLabel));
  if (journal.actor_effects.size() >= kCommittedRequestLimit) return {};
  // The budget counts both records the call appends, so that the journal never passes it.
  if (journal.poisoned || journal.index.size() >= kJournalIndexLimit ||
      !journal.fits(kRequestIndexWeight + kCommittedRequestWeight)) {
    return std::unexpected(MovementSessionError::invalid(kDetachedRequestLabel));
  }
  // The first four request bytes, lowest first, are repeated in the index entry; 10 02 00 00 in
  // hexadecimal gives 0x0210, or 528.
  const std::uint32_t word =
      static_cast<std::uint32_t>(request[0]) | (static_cast<std::uint32_t>(request[1]) << 8) |
      (static_cast<std::uint32_t>(request[2]) << 16) | (static_cast<std::uint32_t>(request[3]) << 24);
  const auto position = static_cast<std::uint32_t>(journal.actor_effects.size());
  // The position stands in the third word here, but in the first word of a cue's index entry, so a
  // reader must look at the entry's code before following it.
  journal.index.push_back(JournalIndexEntry{slot, code, {value, word, position}});
  journal.actor_effects.push_back(request);
  return {};
}

std::expected<void, TextError> push_surrender_reply(RequestJournal& journal, const CueRoster& roster,
                                                    std::uint32_t team, const SlotTable& slots) {
  if (!journal.controller_position) return std::unexpected(writer_text(kSurrenderPositionText));
  // This bounds the surrendering team by the fixed maximum only. The replying team is tested
  // against the actual roster when the cue is pushed, so a reply team of 0 is refused there.
  if (team < 1 || team > sim::kRosterTeams) return std::unexpected(writer_text(kSurrenderTeamText));
  const auto [x, y] = *journal.controller_position;
  const std::uint32_t replying = ZK_TRY(collect_controller_reply_actors(team, x, y, journal.registry, slots));
  return push_common_cue_receipt(journal, turn_flow_team_cue(replying, kSurrenderReplySound), roster);
}

// The subject and the actor handle are not set and keep the record's defaults; check_cue refuses a
// team cue whose handle is not 0. Volume and pitch are both 1.0 in fixed point.
CommonCueRecord turn_flow_team_cue(std::uint32_t team, std::uint32_t sound) noexcept {
  CommonCueRecord cue;
  cue.type = kCommonTeamCue;
  cue.team = team;
  cue.sound = sound;
  cue.kind = kTurnFlowCueChannel;
  cue.volume = sim::kFixedOne.raw();
  cue.pitch = sim::kFixedOne.raw();
  cue.word = 0;
  cue.flag = 1;
  return cue;
}

// Starts from the team cue to share its channel and word, then replaces what differs. The flag
// must go back to 0, because check_cue refuses an environment cue that carries one.
CommonCueRecord turn_flow_environment_cue(std::uint32_t sound, std::int32_t volume, std::int32_t pitch) noexcept {
  CommonCueRecord cue = turn_flow_team_cue(0, sound);
  cue.type = kCommonEnvironmentCue;
  cue.volume = volume;
  cue.pitch = pitch;
  cue.flag = 0;  // an environment cue has no speech bank
  return cue;
}

// Turns an entry number into its key and acknowledges it, so the body is promoted and a promotion
// event is journalled; nothing here unregisters it. The bounds test must precede the liveness
// test, which indexes the entries.
std::expected<void, TextError> JournalIdentityRetirement::retire_physical_identity(RequestJournal& journal,
                                                                                   std::uint16_t entry) {
  const auto& entries = journal.registry.entries();
  if (entry >= entries.size() || !entries[entry].live())
    return std::unexpected(writer_text(kIdentityNotRegisteredText));
  return acknowledge_physical_identity(journal, entries[entry].identity);
}

// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::uint8_t kDrawActorKind = 0;
constexpr std::uint8_t kDrawTaskKind = 1;
constexpr std::uint8_t kDrawGraveKind = 2;

// A missing pointer or a wrong number of graves breaks the caller's contract and is checked
// fatally, while a bad traversal is returned as an error. The exact grave count matters because
// complete() indexes all of them.
void check_draw_owners(const DrawOwners& owners) {
  ZK_CHECK(owners.slots != nullptr && owners.registry != nullptr && owners.tasks != nullptr,
           "draw checks hold the slots, the registry and the task records");
  ZK_CHECK(owners.graves.size() == kGraveRecords, "draw checks hold the 48 graves");
}

// Clamped so that a larger team count cannot lead past the end of the visited-team array.
std::uint32_t draw_registered_teams(const DrawOwners& owners) noexcept {
  return std::min<std::uint32_t>(owners.team_count, sim::kRosterTeams);
}

// A task that exists but is unsettled, held or hidden counts as not drawable, and
// check_physical_owner then requires that it is not registered either.
bool task_draw_state_drawable(const TaskDrawState& task) noexcept {
  return task.settled && std::ranges::none_of(task.holds, [](bool hold) { return hold; }) && !task.hidden;
}

// What a traversal has seen so far.
class TraversalVisits {
 public:
  explicit TraversalVisits(std::uint64_t tasks) : tasks_(tasks, false) {}

  // Each visit is false when the owner was seen before.
  [[nodiscard]] bool visit_marker(std::uint16_t kind) {
    return first_visit(markers_[kind == kDrawFirstMarker ? 0 : 1]);
  }
  // Teams count from 1, so the caller must have refused 0 and numbers above the registered teams
  // before this subtraction.
  [[nodiscard]] bool visit_team(std::uint32_t team) { return first_visit(teams_[team - 1]); }
  [[nodiscard]] bool visit_scene_task(std::uint64_t index) {
    if (!first_visit(scene_tasks_[index])) return false;
    ++scene_visits_;
    return true;
  }
  // Has no bounds tests and takes any kind but the first two for a grave, so
  // draw_key_in_owner_pool must have accepted the key first.
  [[nodiscard]] bool visit_owner(const PhysicalIdentity& key) {
    switch (key.kind()) {
      case kDrawActorKind:
        return first_visit(actors_[key.slot()]);
      case kDrawTaskKind:
        // The elements of a vector of bool are proxies that cannot bind to the bool reference of
        // first_visit, hence the same test written out.
        if (tasks_[key.index()]) return false;
        tasks_[key.index()] = true;
        return true;
      default:
        return first_visit(graves_[key.index()]);
    }
  }

  // Whether every committed owner was seen and nothing else.
  [[nodiscard]] bool complete(const DrawOwners& owners) const {
    if (!markers_[0] || !markers_[1]) return false;
    for (std::uint32_t t = 0; t < draw_registered_teams(owners); ++t) {
      if (!teams_[t]) return false;
    }
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      // Compared for equality, so an occupied slot that was not visited fails just as a visited
      // empty one does.
      if (actors_[n] != (*owners.slots)[n].occupied()) return false;
    }
    for (std::uint64_t i = 0; i < tasks_.size(); ++i) {
      // Asks only whether the task exists, not whether it is drawable, so the traversal must list
      // hidden and held tasks too.
      if (tasks_[i] != owners.tasks->task(i).has_value()) return false;
    }
    for (std::size_t g = 0; g < kGraveRecords; ++g) {
      if (graves_[g] != !owners.graves[g].vacant()) return false;
    }
    std::uint64_t live_scene_tasks = 0;
    for (std::uint64_t i = 0; i < kDrawSceneTasks; ++i) {
      if (owners.tasks->scene_task_stamp(i)) ++live_scene_tasks;
    }
    // Comparing counts is enough because check_draw_traversal counts only distinct tasks whose
    // stamp was live. With 3 live tasks and 2 visits the traversal is incomplete.
    return scene_visits_ == live_scene_tasks;
  }

 private:
  static bool first_visit(bool& seen) {
    if (seen) return false;
    seen = true;
    return true;
  }

  std::array<bool, 2> markers_{};
  std::array<bool, sim::kRosterTeams> teams_{};
  std::array<bool, sim::kActorSlots> actors_{};
  std::array<bool, kGraveRecords> graves_{};
  std::array<bool, kDrawSceneTasks> scene_tasks_{};
  std::vector<bool> tasks_;
  std::uint64_t scene_visits_ = 0;
};

bool draw_key_in_owner_pool(const DrawOwners& owners, const PhysicalIdentity& key) {
  switch (key.kind()) {
    case kDrawActorKind:
      return key.slot() < sim::kActorSlots;
    case kDrawTaskKind:
      return key.index() < owners.tasks->task_count();
    case kDrawGraveKind:
      return key.index() < kGraveRecords;
    default:
      return false;
  }
}

// The pool test guards the indexing in the visit. The last test works both ways: a drawable body
// missing from the registry and a registered body that must not be drawn are both refused, while a
// hidden, unregistered task passes.
std::expected<void, TextError> check_physical_owner(const DrawOwners& owners, TraversalVisits& visits,
                                                    const PhysicalIdentity& key) {
  if (!draw_key_in_owner_pool(owners, key)) return std::unexpected(writer_text(kDrawOutsidePoolText));
  if (!visits.visit_owner(key)) return std::unexpected(writer_text(kDrawTwiceText));
  const bool drawable = ZK_TRY(check_draw_identity(owners, key));
  const bool registered = owners.registry->index().contains(key);
  if (drawable != registered) return std::unexpected(writer_text(kDrawDisagreeText));
  return {};
}

}  // namespace

// There are three outcomes: true for a body to draw, false for a task that exists but is not
// drawable or for an unknown kind, and an error when the owner is gone.
std::expected<bool, TextError> check_draw_identity(const DrawOwners& owners, const PhysicalIdentity& key) {
  check_draw_owners(owners);
  switch (key.kind()) {
    case kDrawActorKind:
      if (key.slot() < sim::kActorSlots && (*owners.slots)[key.slot()].occupied()) return true;
      return std::unexpected(writer_text(kActorDrawGoneText));
    case kDrawTaskKind: {
      const std::uint64_t index = key.index();
      const std::optional<TaskDrawState> task =
          index < owners.tasks->task_count() ? owners.tasks->task(index) : std::nullopt;
      // The generation tells a reused slot from the body the key was made for: a key of generation
      // 5 is refused once the record holds generation 6.
      if (!task || task->generation != key.value()) return std::unexpected(writer_text(kTaskDrawGoneText));
      return task_draw_state_drawable(*task);
    }
    case kDrawGraveKind:
      if (key.index() < kGraveRecords && key.value() == 0 && !owners.graves[key.index()].vacant())
        return true;
      return std::unexpected(writer_text(kGraveDrawGoneText));
    default:
      return false;
  }
}

// Checks the entries one by one, then that no owner was left out, and last the registry against
// the owners. The first failure ends the check.
std::expected<void, TextError> check_draw_traversal(const DrawOwners& owners,
                                                    std::span<const DrawTraversalEntry> entries) {
  check_draw_owners(owners);
  ZK_CHECK(owners.tasks->task_count() <= kTaskSlotLimit, "task records stay within their registry");
  TraversalVisits visits(owners.tasks->task_count());
  for (const DrawTraversalEntry& entry : entries) {
    switch (entry.kind) {
      case kDrawFirstMarker:
      case kDrawSecondMarker:
        if (!visits.visit_marker(entry.kind)) return std::unexpected(writer_text(kDrawTwiceText));
        break;
      case kDrawPhysicalOwner:
        ZK_TRY(check_physical_owner(owners, visits, entry.key));
        break;
      case kDrawSceneTask: {
        const std::optional<std::uint64_t> stamp =
            entry.number < kDrawSceneTasks ? owners.tasks->scene_task_stamp(entry.number) : std::nullopt;
        // The visit comes last because it indexes by a number that only a present stamp proves to
        // be in range. A second visit to a scene task is reported as stale, not as drawn twice.
        if (!stamp || *stamp != entry.stamp || !visits.visit_scene_task(entry.number)) {
          return std::unexpected(writer_text(kDrawSceneStaleText));
        }
        break;
      }
      default:
        // Any kind without a case of its own is read as a team entry.
        if (entry.number < 1 || entry.number > draw_registered_teams(owners)) {
          return std::unexpected(writer_text(kDrawTeamText));
        }
        if (!visits.visit_team(entry.number)) return std::unexpected(writer_text(kDrawTwiceText));
        break;
    }
  }
  if (!visits.complete(owners)) return std::unexpected(writer_text(kDrawOmitsText));
  const CommonRegistry& registry = *owners.registry;
  // Goes the other way, from the registry to the owners, to catch keys the traversal never named.
  // If a task now has generation 6 but generation 5 is still registered, the entries above can
  // pass and this loop refuses.
  for (std::uint64_t i = 0; i < registry.order_count(); ++i) {
    const RegistryEntry& live = registry.entries()[registry.order()[i]];
    const auto drawable = check_draw_identity(owners, live.identity);
    if (!drawable || !*drawable) return std::unexpected(writer_text(kDrawNonphysicalText));
  }
  return {};
}

}  // namespace zk::engine
