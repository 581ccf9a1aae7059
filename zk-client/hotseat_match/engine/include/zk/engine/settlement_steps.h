// The small steps that settle a turn after every tick and start the next one: the walks that find
// what still keeps the turn from settling, the damage acknowledgement, the flushes, the round-time
// countdown towards sudden death, captions and controller cues, and, at a turn start, the wind roll,
// the weapon delays and the selection pause.
//
// A step that changes the actor slots works on the slot table under a mark of its own (with a fresh
// ActorTable view whose flush marks are all clear) and on a copy of the table's trailer, and keeps
// them only when it succeeds: a failed step leaves the slots, the trailer and the journal as they
// were (a journal that a refused flush poisoned stays poisoned).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/session_error.h"

namespace zk::sim {
struct ActorTableTrailer;
struct EffectSpriteList;
struct MatchRoster;
struct EngineRandomSet;
}  // namespace zk::sim

namespace zk::engine {

class SlotTable;
struct ActorTable;
struct RequestJournal;
struct EngineInventory;
struct RootHud;
struct CueRequest;
struct TickWorld;
struct TickWorldObjects;
struct SuddenDeath;
struct SelectionPause;
class RootCaptionTables;
class IdentityRetirement;

// ---------------------------------------------------------------------------------------------
// Services of the layers above the engine core that the steps call.

// What the world-object layer tells of one record of the world-object list; the meaning of the
// words belongs to the world-object records.
struct WorldObjectWords {
  bool common_debris = false;
  bool fire_spark = false;
  std::int32_t world_kind = -1;  // 2 crate, 3 oil drum, other values: no world record of those kinds
  std::uint8_t hold = 0;
  std::uint32_t mode = 0;      // kind 2: 103 while the crate is busy
  std::uint32_t activity = 0;  // kind 3
  std::uint8_t mine_stage = 0;
  std::uint32_t pending = 0;
  std::array<std::int32_t, 4> motion{};
  std::uint32_t owner_team = 0;
  std::uint32_t blocked = 0;
  std::uint8_t remote_trigger = 0;
  std::array<std::uint8_t, 2> variant{};
  std::uint64_t weapon_index = 0;
  friend bool operator==(const WorldObjectWords&, const WorldObjectWords&) = default;
};

// The weapon entry words the live-object test reads.
struct WeaponEntryWords {
  std::uint8_t optional = 0;
  std::uint32_t kind = 0;
  friend bool operator==(const WeaponEntryWords&, const WeaponEntryWords&) = default;
};

class WorldObjectReader {
 public:
  virtual ~WorldObjectReader() = default;
  [[nodiscard]] virtual WorldObjectWords world_object_words(const ProjectileRecord& record) const = 0;
};

// One statistics notice of the round statistics: applying it reads the slots through the view and
// the team list (team numbers, at most 6).
class StatisticsNotice {
 public:
  virtual ~StatisticsNotice() = default;
  [[nodiscard]] virtual std::expected<void, base::TextError> record_statistics_notice(
      ActorTable& actors, std::span<const std::uint32_t> teams) = 0;
};

// The 152-byte selection input of the turn start's weapon selection update.
struct WeaponSelectionInput {
  std::array<std::uint8_t, 152> bytes{};
};

// The steps that other engine layers own and the settlement calls.
class SettlementServices {
 public:
  virtual ~SettlementServices() = default;
  // Validates a common cue against the roster and records it in the journal.
  [[nodiscard]] virtual std::expected<void, base::TextError> push_common_cue_receipt(
      RequestJournal& journal, const CommonCueRecord& cue, const sim::MatchRoster& roster) = 0;
  // Finishes the inventory action of a utility actor in mode 103.
  [[nodiscard]] virtual std::expected<void, base::TextError> settle_utility_actor(ActorTable& actors,
                                                                                  EngineInventory& inventory,
                                                                                  RequestJournal& journal,
                                                                                  TickWorldObjects& objects,
                                                                                  std::uint64_t slot) = 0;
  // Brings the actor's weapon selection state up to date at a turn start.
  [[nodiscard]] virtual std::expected<void, base::TextError> weapon_selection_state(
      RequestJournal& journal, ActorTable& actors, std::uint64_t slot, const WeaponSelectionInput& input) = 0;
  // The sudden-death announcement: environment cue 62 on the tick's cue list (at most 64 pending)
  // and root caption kind 3.
  [[nodiscard]] virtual std::expected<void, base::TextError> announce_sudden_death(
      std::vector<CueRequest>& cues, RootHud& hud, sim::EngineRandomSet& random) = 0;
  // Leaves every actor with 1 health.
  [[nodiscard]] virtual std::expected<void, base::TextError> apply_sudden_death_health(
      RequestJournal& journal, ActorTable& actors) = 0;
};

// ---------------------------------------------------------------------------------------------
// What keeps the turn from settling.

// Whether a world-object record keeps the turn from settling.
[[nodiscard]] bool object_is_busy(const WorldObjectWords& words) noexcept;

// From `position` on: the index of the next non-vacant busy record; the position is left after it
// (or at the end).
[[nodiscard]] std::optional<std::size_t> next_busy_object(std::size_t& position,
                                                          const ProjectileTable& objects,
                                                          const WorldObjectReader& reader);
// The next non-vacant grave with any of its four motion words (vx, vy, spin, airborne) non-zero.
[[nodiscard]] std::optional<std::size_t> next_busy_grave(std::size_t& position, const GraveTable& graves);
// The next occupied slot that still moves or has unacknowledged damage.
[[nodiscard]] std::optional<std::size_t> next_moving_actor(std::size_t& position, const SlotTable& slots);

// ---------------------------------------------------------------------------------------------
// Settlement steps on the slot table.

// The slots and the trailer a step works on.
struct SettlementSlots {
  SlotTable& slots;
  sim::ActorTableTrailer& trailer;
};

// Applies the notice to the slots (at most six teams in the list, else a broken invariant).
[[nodiscard]] std::expected<void, base::TextError> settle_statistics_notice(
    SettlementSlots table, StatisticsNotice& notice, std::span<const std::uint32_t> teams);

// One entry per slot of the caller's per-slot output table; the damage goes to the eighth word.
using SlotOutputEntry = std::array<std::uint32_t, 8>;

// For every occupied, health-bound slot with damage: brings its identity to the front of the
// registry, moves the damage total into the slot's output entry and marks it acknowledged (an
// acknowledged actor keeps the turn from settling until the display has shown the damage). A
// refused identity fails with `Invalid` "actor health acknowledgement rank".
[[nodiscard]] std::expected<void, MovementSessionError> acknowledge_health_damage(
    SettlementSlots table, RequestJournal& journal, IdentityRetirement& retirement,
    std::array<SlotOutputEntry, 48>& output);

// Whether a flush would find nothing to commit, to clear or to refuse, so that it can be left out.
// A flush that went through leaves no occupied slot with a request or a receipt and every request
// cursor empty. `flushed_log` is the slot log's length at a slot-table mark that was opened right
// after such a flush and is still open: the table logs every slot it hands out for change under the
// innermost open mark, and a mark inside that one either takes its copies back with the changes or
// hands them on to it, so a log still of that length means that no slot changed since the flush.
// The flush reads nothing else but the journal's poison latch and its cursors (its budgets matter
// only for something to commit), and both are checked here. Without `flushed_log`, false.
[[nodiscard]] bool flush_finds_nothing(std::optional<std::size_t> flushed_log, const SlotTable& slots,
                                       const RequestJournal& journal) noexcept;

// The flush of every slot's pending requests; with the fall sprites, the strict fall-sprite commit
// after it. Either leaves the flush out where flush_finds_nothing() says it finds nothing.
[[nodiscard]] std::expected<void, MovementSessionError> settle_flush(
    SettlementSlots table, RequestJournal& journal, std::optional<std::size_t> flushed_log = std::nullopt);
[[nodiscard]] std::expected<void, MovementSessionError> settle_fall_sprites(
    SettlementSlots table, RequestJournal& journal, sim::EffectSpriteList& sprites,
    std::optional<std::size_t> flushed_log = std::nullopt);

// With the flag: slot `slot` takes the fall block `value` and every other occupied slot 0; without
// it every occupied slot's fall block becomes 0.
void set_fall_block(SlotTable& slots, bool flag, std::uint64_t slot, std::int32_t value);

// Takes the tick world's inventory, journal and world objects exclusively (a second borrow is a
// broken invariant, as is a slot that holds no actor); clears the team's planning byte, then settles
// an actor in mode 103 through the services or clears its holder's third counter.
[[nodiscard]] std::expected<void, base::TextError> finish_utility_actor(SettlementSlots table,
                                                                        TickWorld& world,
                                                                        SettlementServices& services,
                                                                        std::uint64_t slot);

// The gates of the round expiry.
struct RoundExpiryGates {
  std::array<std::uint32_t, 6> activity{};  // the turn's activity words; the fourth counts the time
  std::array<bool, 3> stop{};
  std::uint8_t phase = 0;
  std::uint32_t living_teams = 0;
  std::uint64_t team_count = 0;
};

// The configuration words the round expiry reads.
struct RoundExpirySettings {
  std::uint8_t water_rise = 0;
  std::uint8_t sudden_death_health = 0;
  std::uint32_t sudden_death_word = 0;
};

// What the round expiry changes besides the sudden-death record and the slots. At the start of
// sudden death the configuration may reset the environment controller's selection mode 2 to 0.
struct RoundExpiryTargets {
  std::int32_t& water_start;   // 16.16
  std::int32_t& water_target;  // 16.16
  std::int32_t& water_progress;
  std::int32_t& water_coefficient;
  std::uint8_t& selection_mode;      // the environment controller's
  std::uint32_t& environment_state;  // the HUD wait code
  RootHud& hud;
  std::vector<CueRequest>& cues;  // the tick's cue list
};

// Counts the round time down by 20 ms while only the turn's time word is set, drawing the turns
// left before sudden death when it runs out; between turns with at least two living teams starts a
// pending water rise, or counts those turns down and starts sudden death on the last. Gives whether
// the water rose or sudden death started (the water flag).
[[nodiscard]] std::expected<bool, base::TextError> advance_round_expiry(
    SettlementSlots table, RequestJournal& journal, SuddenDeath& record, const RoundExpirySettings& settings,
    const RoundExpiryGates& gates, RoundExpiryTargets targets, SettlementServices& services);

// ---------------------------------------------------------------------------------------------
// Caption steps: each raises one root caption with the trailer's generator; a failure changes
// neither the HUD nor the generator.

[[nodiscard]] std::expected<void, base::TextError> raise_count_caption(RootHud& hud,
                                                                       sim::ActorTableTrailer& trailer,
                                                                       const RootCaptionTables& tables,
                                                                       std::uint8_t byte, std::uint32_t value,
                                                                       std::string_view text);
[[nodiscard]] std::expected<void, base::TextError> raise_team_caption(RootHud& hud,
                                                                      sim::ActorTableTrailer& trailer,
                                                                      const RootCaptionTables& tables,
                                                                      std::uint32_t value,
                                                                      std::string_view text);
[[nodiscard]] std::expected<void, base::TextError> raise_kind_caption(
    RootHud& hud, sim::ActorTableTrailer& trailer, const RootCaptionTables& tables, std::uint32_t kind,
    std::uint8_t byte, std::uint32_t value, std::string_view text);
[[nodiscard]] std::expected<void, base::TextError> raise_turn_start_caption(RootHud& hud,
                                                                            sim::ActorTableTrailer& trailer,
                                                                            const RootCaptionTables& tables);

// ---------------------------------------------------------------------------------------------
// Team totals and statistics positions.

// Per team 1 to 6 (entry t - 1): 0 for a flagged team, else the sum of the health of its entries
// that are not vacant, counting 0 for those out of turns; negative health counts as it is.
[[nodiscard]] std::array<std::int32_t, 6> team_health_totals(const std::array<std::uint8_t, 6>& skip,
                                                             const sim::MatchRoster& roster);

struct StatisticsPosition {
  std::uint64_t position = 0;
  std::uint64_t value = 0;
  friend bool operator==(const StatisticsPosition&, const StatisticsPosition&) = default;
};
[[nodiscard]] std::expected<std::vector<StatisticsPosition>, base::TextError> rebase_statistics_positions(
    std::span<const StatisticsPosition> pairs, std::uint64_t base);

// ---------------------------------------------------------------------------------------------
// Turn order steps. The order holds team numbers 1 to 6 (0: an empty place); `values` are per team,
// entry t - 1 for team t. A team number above 6 is a broken invariant.

struct TurnOrderMarks {
  std::int32_t drop_position = -1;
  std::uint32_t drop_word = 0;
  std::uint8_t gap_flag = 0;
  std::uint32_t gap_word = 0;
  std::uint64_t gap_position = 0;
  friend bool operator==(const TurnOrderMarks&, const TurnOrderMarks&) = default;
};

[[nodiscard]] std::optional<std::uint32_t> last_team_without(std::span<const std::uint32_t> order,
                                                             const std::array<std::int32_t, 6>& values);
void note_turn_order_drop(TurnOrderMarks& marks, std::span<const std::uint32_t> order,
                          const std::array<std::int32_t, 6>& values);
// The (position, team) taken.
[[nodiscard]] std::optional<std::pair<std::uint64_t, std::uint32_t>> take_turn_order_gap(
    TurnOrderMarks& marks, std::span<const std::uint32_t> order, const std::array<std::int32_t, 6>& values);

// ---------------------------------------------------------------------------------------------
// Controller cues.

struct CountdownState {
  std::uint8_t started = 0;
  std::uint32_t seconds = 0;
  friend bool operator==(const CountdownState&, const CountdownState&) = default;
};

using ControllerPosition = std::optional<std::pair<std::int32_t, std::int32_t>>;

// The speech cue that answers a timeout: the team of the farthest other tumbet from the retained
// controller position speaks.
[[nodiscard]] std::expected<CommonCueRecord, base::TextError> timeout_reply_cue(
    std::uint32_t team, const ControllerPosition& controller, const CommonRegistry& registry,
    const SlotTable& slots);
// The last five seconds of a turn: a team speech cue the first time, then a tick cue, quieter with
// fewer seconds left, each time the whole second changes.
[[nodiscard]] std::expected<std::optional<CommonCueRecord>, base::TextError> controller_countdown_cue(
    CountdownState& state, std::uint32_t team, std::int32_t timer_ms);
// Records the reply cue of the farthest other team through the common cue receipt.
[[nodiscard]] std::expected<void, base::TextError> push_controller_reply(RequestJournal& journal,
                                                                         const SlotTable& slots,
                                                                         std::uint32_t team,
                                                                         const sim::MatchRoster& roster,
                                                                         SettlementServices& services);

// ---------------------------------------------------------------------------------------------
// Turn start steps.

// Rolls the new wind (16.16, into the trailer) from the position of the new actor in `slot`.
[[nodiscard]] std::expected<void, base::TextError> roll_turn_wind(SettlementSlots table, std::uint64_t slot,
                                                                  std::uint8_t percentage);

// One announcement of weapons whose delay ran out: the team, the mask (bit w + 1 for weapon row w)
// and the low byte of a drawn value.
struct DelayAnnouncement {
  std::uint32_t team = 0;
  std::uint64_t mask = 0;
  std::uint8_t variant = 0;
  friend bool operator==(const DelayAnnouncement&, const DelayAnnouncement&) = default;
};

// Retains the new actor's position as the controller position (in the journal and in
// `controller`); from the team's third turn on counts its weapon delays down and, when some ran out,
// draws a value, flushes, records the detached request and appends the announcement.
[[nodiscard]] std::expected<void, MovementSessionError> activate_team_inventory(
    SettlementSlots table, std::uint64_t slot, RequestJournal& journal, std::uint32_t team,
    EngineInventory& inventory, ControllerPosition& controller,
    std::vector<DelayAnnouncement>& announcements);

// The weapon selection update of the new actor, through the services.
[[nodiscard]] std::expected<void, base::TextError> settle_weapon_selection(SettlementSlots table,
                                                                           RequestJournal& journal,
                                                                           std::uint64_t slot,
                                                                           const WeaponSelectionInput& input,
                                                                           SettlementServices& services);

// With a non-zero pause: records the detached request, blocks the controller and sets the team's
// pause time (slot / 8) to the seconds in milliseconds. Changes nothing but the journal and `pause`.
[[nodiscard]] std::expected<void, MovementSessionError> pause_team_selection(SelectionPause& pause,
                                                                             RequestJournal& journal,
                                                                             std::uint64_t slot,
                                                                             std::uint32_t seconds);

}  // namespace zk::engine
