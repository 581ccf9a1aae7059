// The writers through which engine steps put cues, committed requests, physical registrations,
// releases and task events into the request journal, and the two checks with which the match
// presentation verifies, before it draws a frame, that the common physical registry and the list
// of things it is about to draw agree.
//
// Every writer checks the journal's poisoned flag, its list limits and its byte budget before it
// appends anything, and appends everything it was asked to or nothing: a refusal leaves the journal
// and its registry exactly as they were, so that a refused tick can be taken back whole. Two lists
// drop silently instead of refusing (common cues and committed requests past 8,192), so that a full
// cue or effect list never aborts a tick.
//
// Refusals named by a short label are MovementSessionError's `Invalid` variant, shown as "movement
// session: invalid <label>"; refusals that are whole sentences are display texts of their own.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"

namespace zk::engine {

struct GraveRecord;

// List limits of the writers beside the journal's own (request_journal.h): the common cues and the
// committed requests (the journal's actor effects) hold 8,192 records each.
inline constexpr std::size_t kCommonCueLimit = kJournalEffectLimit;
inline constexpr std::size_t kCommittedRequestLimit = kJournalEffectLimit;
inline constexpr std::uint64_t kTaskSlotLimit = 63764;  // task slots 0 ..= 63,763
inline constexpr std::uint64_t kNormalTaskSourceLimit = 48;

// Index entry codes the writers append.
inline constexpr std::uint32_t kCommonCueEntryCode = 19;
inline constexpr std::uint32_t kSelectionPauseBeepCode = 13;

// Common cue kinds (CommonCueRecord::type). Any other value is checked as an actor cue.
inline constexpr std::uint32_t kCommonActorCue = 0;
inline constexpr std::uint32_t kCommonTeamCue = 1;
inline constexpr std::uint32_t kCommonEntityCue = 2;
inline constexpr std::uint32_t kCommonEnvironmentCue = 3;

// The channel of every cue of the turn flow, and the surrender reply's sound.
inline constexpr std::uint32_t kTurnFlowCueChannel = 8;
inline constexpr std::uint32_t kSurrenderReplySound = 9;

// The cues of the turn flow: a team's speech cue (through its speech bank) and an environment cue
// (no speech bank), on the turn-flow channel with both factors 1.0 unless given.
[[nodiscard]] CommonCueRecord turn_flow_team_cue(std::uint32_t team, std::uint32_t sound) noexcept;
[[nodiscard]] CommonCueRecord turn_flow_environment_cue(std::uint32_t sound, std::int32_t volume = sim::kFixedOne.raw(),
                                                        std::int32_t pitch = sim::kFixedOne.raw()) noexcept;

// Registration modes of register_fire_task_source.
inline constexpr std::uint8_t kRegisterSource = 0;
inline constexpr std::uint8_t kRegisterSourceAtFront = 1;

// The refusals.
inline constexpr std::string_view kTaskEventBudgetText = "The match task event budget is exhausted.";
inline constexpr std::string_view kTaskSlotOutsideText = "The removed task slot is outside its registry.";
inline constexpr std::string_view kIdentityNotRegisteredText = "The physical identity is not registered.";
inline constexpr std::string_view kTaskSourceOutsideText =
    "The constructed task source is outside its normal registry.";
inline constexpr std::string_view kCueRosterText = "The common cue has no admitted roster.";
inline constexpr std::string_view kCueTeamText = "The common cue team has no direct actor handle.";
inline constexpr std::string_view kCueEntityText =
    "The common entity cue has no speech bank or direct actor handle.";
inline constexpr std::string_view kCueEnvironmentText =
    "The common environment cue has no speech bank or actor handle.";
inline constexpr std::string_view kCueActorText = "The common cue actor identity is outside the roster.";
inline constexpr std::string_view kCueBudgetLabel = "match common cue receipt budget";
inline constexpr std::string_view kFireEffectLabel = "match fire effect budget";
inline constexpr std::string_view kDetachedRequestLabel = "match detached request budget";
inline constexpr std::string_view kSurrenderPositionText =
    "The surrender reply has no retained controller position.";
inline constexpr std::string_view kSurrenderTeamText = "The surrender reply has no admitted team.";

// The roster a common cue is checked against: the number of teams and each team's member count.
// Entries from `team_count` on are not read.
inline constexpr std::size_t kCueRosterTeams = 6;
struct CueRoster {
  std::uint8_t team_count = 0;
  std::array<std::uint8_t, kCueRosterTeams> members{};
  friend bool operator==(const CueRoster&, const CueRoster&) = default;
};

// The registered teams of the sizes (teams 1, 2, ... up to the first empty one) with their sizes.
// `sizes` are the member counts of teams 1 to 6 (sim::TeamSizes).
[[nodiscard]] CueRoster cue_roster(const std::array<std::uint8_t, kCueRosterTeams>& sizes) noexcept;

// Task event {4, subject, value}. Refused when poisoned, with 127,720 task events, or over budget.
[[nodiscard]] std::expected<void, base::TextError> push_task_event(RequestJournal& journal,
                                                                   std::uint32_t value,
                                                                   std::uint64_t subject);

// Removes the key from the registry when it is there, then journals {2, key} as a registration
// change and as a task event. A key that is not registered is journalled all the same.
[[nodiscard]] std::expected<void, base::TextError> release_physical_identity(RequestJournal& journal,
                                                                             const PhysicalIdentity& key);

// release_physical_identity of the task key {kind 1, slot, generation}; the slot must be below
// 63,764.
[[nodiscard]] std::expected<void, base::TextError> release_task_slot(RequestJournal& journal,
                                                                     std::uint64_t slot,
                                                                     std::uint64_t generation);

// Brings the registered key to rank 0 and journals {3, key} as a registration change and as a task
// event.
[[nodiscard]] std::expected<void, base::TextError> acknowledge_physical_identity(RequestJournal& journal,
                                                                                 const PhysicalIdentity& key);

// Registers a constructed task source (mode 0: ranked last; mode 1: ranked first; any other mode:
// not registered) and journals {normal, task, key, payload, mode} as a registration change and as a
// task event. A normal source's task identity must be below 48.
[[nodiscard]] std::expected<void, base::TextError> register_fire_task_source(
    RequestJournal& journal, const PhysicalIdentity& key, std::uint8_t mode, bool normal, std::uint64_t task,
    const std::array<std::uint8_t, 12>& payload);

// Checks the cue against the roster and appends index entry {all ones, 19, position} and the cue.
// With 8,192 cues queued a valid cue is dropped and the call succeeds.
[[nodiscard]] std::expected<void, base::TextError> push_common_cue_receipt(RequestJournal& journal,
                                                                           const CommonCueRecord& cue,
                                                                           const CueRoster& roster);

// Appends index entry {slot, code, value, first word of the request, position} and the 20-byte
// request to the committed requests (the journal's actor effects). With 8,192 requests committed
// the request is dropped and the call succeeds.
[[nodiscard]] std::expected<void, MovementSessionError> push_committed_request(
    RequestJournal& journal, std::uint64_t slot, std::uint32_t value,
    const std::array<std::uint8_t, 20>& request, std::uint32_t code);

// The team cue of a surrender (sound 9, channel 8, factors 1.0, speech bank) for the team that
// replies to the surrendering team from the retained controller position.
[[nodiscard]] std::expected<void, base::TextError> push_surrender_reply(RequestJournal& journal,
                                                                        const CueRoster& roster,
                                                                        std::uint32_t team,
                                                                        const SlotTable& slots);

// The production retirement of a physical identity: acknowledge_physical_identity of the entry's
// key. The entry must be a live entry of the journal's registry.
class JournalIdentityRetirement final : public IdentityRetirement {
 public:
  [[nodiscard]] std::expected<void, base::TextError> retire_physical_identity(RequestJournal& journal,
                                                                              std::uint16_t entry) override;
};

// ---------------------------------------------------------------------------------------------
// Draw-owner checks.

// What the draw checks read of a task record: its generation, whether it is in its settled draw
// state, its three hold marks and its hidden mark.
struct TaskDrawState {
  std::uint64_t generation = 0;
  bool settled = false;
  std::array<bool, 3> holds{};
  bool hidden = false;
  friend bool operator==(const TaskDrawState&, const TaskDrawState&) = default;
};

// The engine's task records and scene tasks as the draw checks see them; implemented over the
// engine's records, doubled in tests.
class DrawTaskRecords {
 public:
  virtual ~DrawTaskRecords() = default;
  // The number of task records (vacant ones included).
  [[nodiscard]] virtual std::uint64_t task_count() const = 0;
  // The record below task_count(); none when it is vacant.
  [[nodiscard]] virtual std::optional<TaskDrawState> task(std::uint64_t index) const = 0;
  // The stamp of the live scene task of number 0 ..= 95; none when it is not live.
  [[nodiscard]] virtual std::optional<std::uint64_t> scene_task_stamp(std::uint64_t index) const = 0;
};

inline constexpr std::uint64_t kDrawSceneTasks = 96;

// The engine records the draw checks read.
struct DrawOwners {
  const SlotTable* slots = nullptr;
  std::span<const GraveRecord> graves{};  // the 48 graves
  const CommonRegistry* registry = nullptr;
  std::uint32_t team_count = 0;  // registered teams
  const DrawTaskRecords* tasks = nullptr;
};

// Entry kinds of a draw traversal; every other kind is a team prefix.
inline constexpr std::uint16_t kDrawFirstMarker = 0;
inline constexpr std::uint16_t kDrawSecondMarker = 2;
inline constexpr std::uint16_t kDrawPhysicalOwner = 3;
inline constexpr std::uint16_t kDrawSceneTask = 4;

// One entry of the presentation's draw list: its kind and payload (the key of a physical owner; the
// scene task number and stamp of a scene-task visit; the team of a team prefix).
struct DrawTraversalEntry {
  std::uint16_t kind = kDrawFirstMarker;
  std::uint32_t number = 0;  // scene task number, or team
  std::uint64_t stamp = 0;
  PhysicalIdentity key{};
  friend bool operator==(const DrawTraversalEntry&, const DrawTraversalEntry&) = default;
};

inline constexpr std::string_view kActorDrawGoneText = "The actor draw identity is no longer live.";
inline constexpr std::string_view kTaskDrawGoneText = "The projectile draw identity is no longer live.";
inline constexpr std::string_view kGraveDrawGoneText = "The grave draw identity is no longer live.";
inline constexpr std::string_view kDrawDisagreeText =
    "The draw owner and common physical registration disagree.";
inline constexpr std::string_view kDrawOutsidePoolText =
    "The normal draw task identity is outside its owner pool.";
inline constexpr std::string_view kDrawSceneStaleText = "The scene task visit is stale or duplicated.";
inline constexpr std::string_view kDrawTeamText = "A draw TEAM prefix has no registered recipient.";
inline constexpr std::string_view kDrawTwiceText = "The normal draw task identity was visited twice.";
inline constexpr std::string_view kDrawOmitsText = "The normal task traversal omits a committed draw owner.";
inline constexpr std::string_view kDrawNonphysicalText = "A nonphysical draw owner has a common registry ID.";

// Whether the owner of the key is drawable now, or why the key names no live owner.
[[nodiscard]] std::expected<bool, base::TextError> check_draw_identity(const DrawOwners& owners,
                                                                       const PhysicalIdentity& key);

// Checks a frame's draw list against the engine's owners and the common registry.
[[nodiscard]] std::expected<void, base::TextError> check_draw_traversal(
    const DrawOwners& owners, std::span<const DrawTraversalEntry> entries);

}  // namespace zk::engine
