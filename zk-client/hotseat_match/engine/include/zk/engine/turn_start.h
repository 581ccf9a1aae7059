// The start of a turn. When the turn owner has chosen the next team and tumbet, start_turn may
// replace the tumbet by a weighted draw (the intelligent tumbet selection), records the turn in the
// turn record, the inventory and the journal, points the camera and the labels at the new tumbet,
// raises its activation caption, activates the team's inventory, starts the computer player's task
// for a computer team or the selection pause for a human team, slides the team bars in and starts
// the tumbet's controls.
//
// It runs inside turn settlement on the tick's working slot table and tick world; its only
// randomness is the trailer's `EngineRandom` word. Every failure returns at once with its error:
// the slots keep the state of the last step that wrote them back and the engine records set before
// the failure stay set (the tick then drops its whole world).
//
// Names: `turn.active` / `turn.team` / `turn.tumbet` are the turn record's owner_present /
// owner_team / owner_member, `turn.previous_tumbet` is current_member, `turn.retreat_bound` is
// retreat_ms, `turn.controller_blocked` is TurnControlWords::selection.controller_blocked; the
// round clock is `sudden_death.round_ms` and the active-control clock `shared.active_elapsed`.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/session_error.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/turn_settlement.h"

namespace zk::sim {
struct ActorTableTrailer;
struct EngineRandom;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct TickWorld;
struct TickMovementContext;
struct Statistics;
struct CaptionContext;
class SelectedFuseSettings;

inline constexpr std::string_view kIntelligentSelectionText =
    "Intelligent tumbet selection cannot execute its recovered arithmetic: {}";
inline constexpr std::string_view kOutsideActiveTeamText = "The selected tumbet is outside the active team.";
inline constexpr std::string_view kNoticeTeamText =
    "Statistics notice has an unsupported physical team identity.";
inline constexpr std::string_view kNoticeTumbetText =
    "Statistics notice has an unsupported physical tumbet identity.";
inline constexpr std::string_view kInventoryActiveTumbetLabel = "inventory active tumbet";
// The stage labels under which a stage's own failure text is kept in the tick's last failure.
inline constexpr std::string_view kIntelligentSelectionLabel = "intelligent tumbet selection";
inline constexpr std::string_view kWeaponSelectionResetLabel = "turn start weapon selection";
inline constexpr std::string_view kTurnTumbetPreparationLabel = "turn start tumbet preparation";

// The team bars' slide target when they are to be fully shown (16.16).
inline constexpr std::int32_t kTeamBarsShown = 65536;
// The round clock below which a turn start raises the round-clock caption (milliseconds).
inline constexpr std::uint32_t kRoundClockCaptionLimit = 180000;

// ---------------------------------------------------------------------------------------------
// Engine cells of the turn cycle that the engine record does not hold yet. The match assembly keeps
// one of these beside the engine (the tick works on a copy); field names follow the state digest.

// The pending turn notice: the team and tumbet whose kill caption is due.
struct TurnNotice {
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  friend bool operator==(const TurnNotice&, const TurnNotice&) = default;
};

// The journal's turn record: team, the tumbet's inventory number and one random byte.
struct JournalTurnRecord {
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  std::uint8_t random_byte = 0;
  friend bool operator==(const JournalTurnRecord&, const JournalTurnRecord&) = default;
};

// One presentation record per slot: two 16.16 display factors, an idle counter and the damage
// being shown.
struct SlotPresentation {
  std::int32_t first_factor = 0;
  std::int32_t second_factor = 0;
  std::uint32_t idle_counter = 0;
  std::int32_t shown_damage = 0;
  friend bool operator==(const SlotPresentation&, const SlotPresentation&) = default;
};

// `camera_focus`: the position the camera goes to, given twice.
struct CameraFocus {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t second_x = 0;
  std::int32_t second_y = 0;
  friend bool operator==(const CameraFocus&, const CameraFocus&) = default;
};

// The turn words of a slot: its turn record (first 64-bit word and flag), its control and action
// markers, the activated mark and the activation record {present, active-control clock}.
struct SlotTurnWords {
  std::uint64_t turn_word = 0;
  std::uint8_t turn_flag = 0;
  std::uint8_t control_marker = 0;
  std::uint8_t action_marker = 0;
  std::uint8_t activated = 0;
  std::uint8_t activation_present = 0;
  std::uint32_t activation_clock = 0;
  friend bool operator==(const SlotTurnWords&, const SlotTurnWords&) = default;
};

// One entry of `selection_list`: the journal's receipt count when a tumbet was selected, and the
// team (1 ..= 6) and member (1 ..= 8) selected.
struct SelectionListEntry {
  std::uint64_t receipts = 0;
  std::uint32_t team = 0;
  std::uint32_t member = 0;
  friend bool operator==(const SelectionListEntry&, const SelectionListEntry&) = default;
};

// `selected_actor`: the tumbet a selection command moved to (present word, position in 16.16).
struct SelectedActor {
  std::uint32_t present = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const SelectedActor&, const SelectedActor&) = default;
};

// One controller event of the command dispatch: the team index (slot / 8), the caption kind the
// control step reported and its 24-byte record.
struct ControllerEvent {
  std::uint64_t team_index = 0;
  std::uint32_t kind = 0;
  std::array<std::uint32_t, 6> record{};
  friend bool operator==(const ControllerEvent&, const ControllerEvent&) = default;
};

// `team_mark`: whether it is open, the team it is for (1 ..= 6) and one mark byte per team.
struct TeamMark {
  std::uint8_t open = 0;
  std::uint8_t team = 0;
  std::array<std::uint8_t, 6> marks{};
  friend bool operator==(const TeamMark&, const TeamMark&) = default;
};

struct TurnCycleRecords {
  std::uint8_t reply_flag = 0;      // the first flag byte of the engine's reply record
  std::uint8_t selection_made = 0;  // the journal's selection-made flag
  std::optional<JournalTurnRecord> journal_turn{};
  std::optional<TurnNotice> pending_turn_notice{};
  std::array<std::int32_t, 48> kill_counts{};  // per slot
  // Per slot: the presentation record; its damage words are the label records that the damage
  // acknowledgement fills (SlotOutputEntry, damage in the eighth word).
  std::array<SlotPresentation, 48> presentation{};
  std::array<SlotOutputEntry, 48> labels{};
  std::optional<CameraFocus> camera_focus{};
  std::array<SlotTurnWords, 48> slots{};
  std::uint8_t turn_started = 0;     // the presentation's turn-started mark
  std::uint8_t timed_drop_turn = 0;  // the timed-drop record's turn flag
  std::uint8_t first_start_mark = 0;
  std::uint8_t second_start_mark = 0;
  // The retained controller position of activate_team_inventory and the weapon-delay announcements
  // it appends.
  ControllerPosition controller{};
  std::vector<DelayAnnouncement> delay_announcements{};
  // The cells of the tick command dispatch and the tumbet selection command: the journal's
  // `input_taken` byte and `selected_actor` record, `selection_list`, the per-tick list of command
  // requests (the indices of the requests a command's consumer appended; this tick's only),
  // `controller_events`, `hud_hold_ticks` (ticks; settlement counts it down), `team_mark`,
  // `team_action_word` per team (entry t - 1 for team t), the `manual_lock` word per slot and the
  // `synchronous_mobility` byte. Beside them the dispatch uses `presentation` as `idle_clock`
  // (first and second factor, idle counter), `slots[N].activated` as `selected_once`,
  // `slots[N].activation_present` and `activation_clock` as `selected_at`, `journal_turn` as
  // `activation_notice` and `camera_focus` as itself.
  std::uint8_t input_taken = 0;
  SelectedActor selected_actor{};
  std::vector<SelectionListEntry> selection_list{};
  std::vector<std::uint64_t> command_requests{};
  std::vector<ControllerEvent> controller_events{};
  std::uint32_t hud_hold_ticks = 0;
  TeamMark team_mark{};
  std::array<std::uint32_t, 6> team_action_word{};
  std::array<std::uint32_t, 48> manual_lock{};
  std::uint8_t synchronous_mobility = 0;
  friend bool operator==(const TurnCycleRecords&, const TurnCycleRecords&) = default;
};

// The three numbers the intelligent selection weighs a member by: the tumbet's first and second
// round-statistics counters and the slot's reference counter.
struct SelectionCounters {
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t reference = 0;
  friend bool operator==(const SelectionCounters&, const SelectionCounters&) = default;
};

// The services of other engine layers and subsystems that the turn start calls.
class TurnStartServices {
 public:
  virtual ~TurnStartServices() = default;
  // The team bars' slide target (16.16; the team bars own their motion).
  [[nodiscard]] virtual std::int32_t& team_bars_slide_target() = 0;
  // The counters of slot `slot` (round statistics and engine).
  [[nodiscard]] virtual SelectionCounters selection_counters(const Statistics& statistics,
                                                             std::uint64_t slot) = 0;
  // What the activation caption reads: the caption tables and the selected fuse settings.
  [[nodiscard]] virtual const CaptionContext& caption_context() = 0;
  [[nodiscard]] virtual const SelectedFuseSettings& selected_fuse_settings() = 0;
  // The weapon selection reset of the new turn's slot.
  [[nodiscard]] virtual SettlementServices& settlement_services() = 0;
  [[nodiscard]] virtual WeaponSelectionInput weapon_selection_input(const TickWorld& world,
                                                                    std::uint64_t slot) = 0;
  // The computer player's task for computer team `team`, with the living tumbets of its slots.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> start_cpu_turn_task(
      TickWorld& world, sim::ActorTableTrailer& trailer, std::uint8_t team, std::uint32_t living) = 0;
  [[nodiscard]] virtual std::expected<void, MovementSessionError> raise_round_clock_caption(
      TickWorld& world, sim::ActorTableTrailer& trailer, std::uint32_t round_clock) = 0;
  // Starts the tumbet's controls with the team's control configuration.
  [[nodiscard]] virtual std::expected<void, MovementSessionError> start_turn_controls(TickWorld& world,
                                                                                      std::uint64_t slot,
                                                                                      std::uint8_t team) = 0;
};

// Starts the turn of team `team` (1 ..= 6) with tumbet `tumbet` (1 ..= 8) as the turn owner chose
// them; the result is {1, team, the tumbet finally chosen}.
[[nodiscard]] std::expected<TurnResult, MovementSessionError> start_turn(
    TurnSettlementState& state, TurnCycleRecords& records, SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, std::uint8_t team, std::uint8_t tumbet, const TickMovementContext& context,
    TurnStartServices& services);

// The occupied slots of [first, end) whose tumbet is health-bound with non-zero health.
[[nodiscard]] std::uint32_t count_living_tumbets(const SlotTable& slots, std::uint64_t first,
                                                 std::uint64_t end);

// One member of the intelligent selection: absent when the member's slot is vacant or not
// health-bound.
struct SelectionCandidate {
  bool present = false;
  std::int32_t health = 0;
  SelectionCounters counters{};
  friend bool operator==(const SelectionCandidate&, const SelectionCandidate&) = default;
};

// Why the weighted draw fails (the text fills kIntelligentSelectionText's placeholder).
struct SelectionFailure {
  enum class Cause : std::uint8_t { MissingMember, DivideByZero, QuotientOverflow, NoLivingCandidate };
  Cause cause = Cause::NoLivingCandidate;
  std::uint32_t member = 0;  // MissingMember: 1-based

  // "MissingMember(3)", "DivideByZero", "QuotientOverflow", "NoLivingCandidate".
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const SelectionFailure&, const SelectionFailure&) = default;
};

// The weighted draw over the members in order (at most eight; nothing: a member without record):
// the first member whose cumulative threshold lies above the low 16 bits of one step of `random`.
// Gives the chosen member (1-based). `random` is stepped on success and when no member is a
// candidate; on the other failures it is left as it was.
[[nodiscard]] std::expected<std::uint8_t, SelectionFailure> draw_intelligent_tumbet(
    std::span<const std::optional<SelectionCandidate>> members, sim::EngineRandom& random);

// One candidate's weight A + 3 B (16.16).
[[nodiscard]] std::expected<std::int32_t, SelectionFailure> selection_weight(const SelectionCandidate& c);

}  // namespace zk::engine
