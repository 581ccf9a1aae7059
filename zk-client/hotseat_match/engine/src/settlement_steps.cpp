// The settlement and turn start steps. Every step that changes the slots runs through settle_on_copy(),
// which opens a mark on the slots and the journal, copies the trailer and whatever else the step
// changes, and puts all of it back when the step fails.
#include "zk/engine/settlement_steps.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/actor_modes.h"
#include "zk/engine/blast_sparks.h"
#include "zk/engine/fall_sprites.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

using base::TextError;

namespace {

constexpr std::uint32_t kCrateBusyMode = 103;
constexpr std::uint8_t kMineArmedStage = 2;
constexpr std::uint32_t kDetachedRequestKind = 20;
constexpr std::uint32_t kSelectionPauseKind = 1075;
// One text serves twice: it names the budget to append_journal_entry() and becomes the error text
// when that append is refused.
constexpr std::string_view kSettlementRequestBudget = "match detached request budget";

constexpr std::uint32_t kEnvironmentWaterRise = 12;
constexpr std::uint32_t kEnvironmentSuddenDeath = 50;
constexpr std::uint8_t kSuddenDeathSelectionMode = 2;

// The wind roll: a shift of the draw's low byte by the actor's distance from the middle of the
// landscape, ten tries to move the wind noticeably, the tenth taken whatever it gives.
constexpr std::int32_t kWindCentre = 960;
constexpr std::int32_t kWindColumnWidth = 128;
constexpr std::int32_t kWindSteps = 10;
constexpr std::int32_t kWindDivisor = 35;
constexpr std::int32_t kWindNoticeable = 6553;
constexpr int kWindTries = 10;

constexpr std::int32_t kCountdownWindowMs = 5000;
constexpr std::uint32_t kCountdownFirstSound = 22;
constexpr std::uint32_t kCountdownTickSound = 61;
constexpr std::uint32_t kTimeoutReplySound = 2;
constexpr std::uint32_t kControllerReplySound = 9;

// Works on the slots, the trailer and the journal under marks and keeps the changes only when
// `step` (called with a fresh ActorTable view) succeeds. `restore` puts back what else the step
// changed; a journal that the step poisoned stays poisoned.
template <typename Step, typename Restore>
auto settle_on_copy(SettlementSlots table, RequestJournal* journal, Step&& step, Restore&& restore) {
  // The trailer has no undo log as the slots do, so it is copied whole before the step runs.
  const sim::ActorTableTrailer trailer = table.trailer;
  std::optional<RequestJournal::Mark> journal_mark;
  if (journal != nullptr) journal_mark = journal->mark();
  const SlotTable::Mark slot_mark = table.slots.mark();
  ActorTable actors{};
  actors.slots = &table.slots;
  auto result = step(actors);
  // This tests whether the step went through, not the value it gives. A step returning
  // expected<bool> with `false` has succeeded, and its changes are kept.
  if (result) {
    // Slot marks close innermost first, and SlotTable checks it, so a step that opens marks of its
    // own must close them before it returns.
    table.slots.keep(slot_mark);
    if (journal != nullptr && journal_mark) journal->keep(*journal_mark);
  } else {
    table.slots.rollback(slot_mark);
    if (journal != nullptr && journal_mark) {
      // Read before the rollback, which may put an older flag back; the OR below then keeps the
      // latch set if either side had it.
      const bool poisoned = journal->poisoned;
      journal->rollback(std::move(*journal_mark));
      journal->poisoned = journal->poisoned || poisoned;
    }
    table.trailer = trailer;
    // Runs last, after the slots, the journal and the trailer are back. advance_round_expiry()
    // depends on this order: its `restore` overwrites the trailer's random words with a still
    // older state.
    restore();
  }
  return result;
}

// For steps that change nothing beyond the slots, the trailer and the journal, or whose callee
// undoes its other changes itself.
template <typename Step>
auto settle_on_copy(SettlementSlots table, RequestJournal* journal, Step&& step) {
  return settle_on_copy(table, journal, std::forward<Step>(step), [] {});
}

// Zero passes the check and stands for an entry without a team. Callers must skip it before they
// index a table with `team - 1`.
std::uint32_t checked_order_team(std::uint32_t team) {
  ZK_CHECK(team <= sim::kRosterTeams, "turn order team number");
  return team;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool object_is_busy(const WorldObjectWords& w) noexcept {
  // Debris and fire sparks never count as busy, however fast they move.
  if (w.common_debris || w.fire_spark) return false;
  if (w.world_kind == static_cast<std::int32_t>(WorldKind::kCrate)) {
    // A held crate is idle whatever its mode and motion say, so this test must stay ahead of the
    // others. The drum branch follows the same order.
    if (w.hold != 0) return false;
    if (w.mode == kCrateBusyMode) return true;
  } else if (w.world_kind == static_cast<std::int32_t>(WorldKind::kOilDrum)) {
    if (w.hold != 0) return false;
    if (w.activity != 0) return true;
  } else {
    // A non-zero mine stage decides alone: stage 2 is busy, while stage 1 is idle even with
    // pending work or motion. Only stage 0 goes on to the tests below.
    if (w.mine_stage != 0) return w.mine_stage == kMineArmedStage;
    if (w.pending != 0) return true;
  }
  return std::ranges::any_of(w.motion, [](std::int32_t v) { return v != 0; });
}

// `position` is a cursor the caller keeps between calls. With busy objects at 3 and 7, the first
// call returns 3 and leaves 4, the second returns 7 and leaves 8, and the third returns nothing
// and leaves the table size. Later calls find nothing until the caller sets the cursor back.
std::optional<std::size_t> next_busy_object(std::size_t& position, const ProjectileTable& objects,
                                            const WorldObjectReader& reader) {
  while (position < objects.size()) {
    const std::size_t i = objects.next_occupied(position);
    if (i >= objects.size()) break;
    position = i + 1;
    if (object_is_busy(reader.world_object_words(objects[i]))) return i;
  }
  position = objects.size();
  return std::nullopt;
}

std::optional<std::size_t> next_busy_grave(std::size_t& position, const GraveTable& graves) {
  // The walk keeps its place in a local and writes it back once: the settlement asks every tick.
  for (std::size_t i = position; i < graves.size(); ++i) {
    const GraveRecord& g = graves[i];
    if (g.vacant()) continue;
    // The OR of the four words is zero only when each of them is zero, so negative speeds count
    // and opposite speeds cannot cancel out as they would in a sum.
    if ((g.body.vx | g.body.vy | g.body.angular_velocity | g.body.force) != 0) {
      position = i + 1;
      return i;
    }
  }
  // Marks the walk as finished, but never moves a cursor backwards that already stands past the
  // end.
  position = std::max(position, graves.size());
  return std::nullopt;
}

std::optional<std::size_t> next_moving_actor(std::size_t& position, const SlotTable& slots) {
  while (position < sim::kActorSlots) {
    // The cursor moves on before the slot is tested, so the next call resumes behind a returned
    // actor instead of finding it again.
    const std::size_t i = position++;
    const sim::MatchActorSlot& s = slots[i];
    if (!s.occupied()) continue;
    const sim::MovementRecord& m = s.movement;
    if (m.vx != 0 || m.vy != 0 || std::ranges::any_of(m.rest_words, [](std::int32_t v) { return v != 0; })) {
      return i;
    }
    // An actor at rest still counts while its bound health has damage to acknowledge. It goes on
    // counting after acknowledge_health_damage(), which clears the damage but sets `acknowledged`,
    // until that word is cleared too.
    if (s.health.bound == 1 && (s.health.record.damage_total != 0 || s.health.record.acknowledged != 0)) {
      return i;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

std::expected<void, TextError> settle_statistics_notice(SettlementSlots table, StatisticsNotice& notice,
                                                        std::span<const std::uint32_t> teams) {
  ZK_CHECK(teams.size() <= sim::kRosterTeams, "statistics notice team list");
  // No journal is handed over, so a failure here takes back the slots and the trailer only.
  return settle_on_copy(table, nullptr,
                        [&](ActorTable& actors) { return notice.record_statistics_notice(actors, teams); });
}

// Moves each actor's outstanding damage into its output entry and retires the matching physical
// identity. It is all or nothing: if the sixth damaged actor has no identity, the five before it
// get their damage, identities and output words back.
std::expected<void, MovementSessionError> acknowledge_health_damage(SettlementSlots table,
                                                                    RequestJournal& journal,
                                                                    IdentityRetirement& retirement,
                                                                    std::array<SlotOutputEntry, 48>& output) {
  // The output array lies outside the marks, so it needs its own copy for the undo.
  const std::array<SlotOutputEntry, 48> saved = output;
  return settle_on_copy(
      table, &journal,
      [&](ActorTable&) -> std::expected<void, MovementSessionError> {
        constexpr std::string_view kRank = "actor health acknowledgement rank";
        for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
          const sim::MatchActorSlot& s = table.slots[n];
          // Slots without damage are passed over before the identity lookup, so a missing identity
          // is an error only for an actor that has something to acknowledge.
          if (!s.occupied() || s.health.bound != 1 || s.health.record.damage_total == 0) continue;
          std::uint64_t position = 0;
          const auto found = find_actor_identity(position, static_cast<std::uint8_t>(n), journal.registry);
          if (!found) return std::unexpected(MovementSessionError::invalid(kRank));
          if (!retirement.retire_physical_identity(journal, found->entry)) {
            return std::unexpected(MovementSessionError::invalid(kRank));
          }
          sim::TumbetHealth& h = table.slots.edit(n).health.record;
          // The total must reach the output before the next line clears it. The write to the slot
          // goes through edit(), which logs the old contents for a rollback.
          output[n][7] = h.damage_total;
          h.damage_total = 0;
          h.acknowledge_progress = 0;
          h.acknowledged = 1;
        }
        return {};
      },
      [&] { output = saved; });
}

// A shortcut that must err towards `false`. It is true only when the caller gives a log count that
// equals the present one, the journal is not poisoned and every request cursor is empty. In any
// other case the callers run the real flush.
bool flush_finds_nothing(std::optional<std::size_t> flushed_log, const SlotTable& slots,
                         const RequestJournal& journal) noexcept {
  if (!flushed_log || slots.logged_slots() != *flushed_log || journal.poisoned) return false;
  const RequestCursors& cursors = journal.request_cursors;
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    if (!cursors[n].empty()) return false;
  }
  return true;
}

std::expected<void, MovementSessionError> settle_flush(SettlementSlots table, RequestJournal& journal,
                                                       std::optional<std::size_t> flushed_log) {
  if (flush_finds_nothing(flushed_log, table.slots, journal)) return {};
  // The flush checks everything it will commit against the journal's limits before it changes
  // anything, and a refusal changes nothing but the poison latch, which stays set whatever happens:
  // it needs no marks of its own.
  ActorTable actors{};
  actors.slots = &table.slots;
  return flush_actor_requests(journal, actors);
}

std::expected<void, MovementSessionError> settle_fall_sprites(SettlementSlots table, RequestJournal& journal,
                                                              sim::EffectSpriteList& sprites,
                                                              std::optional<std::size_t> flushed_log) {
  // The commit works on a copy of the sprite list and moves its cursors only when it succeeds: alone
  // it needs no marks. After a flush that went through, the marks take the flush back when the
  // commit is refused.
  if (flush_finds_nothing(flushed_log, table.slots, journal)) {
    ZK_TRY(commit_fall_sprite_requests(journal, sprites, true));
    return {};
  }
  // The flush and the commit stand or fall together. No undo is passed for `sprites`, because a
  // refused commit leaves that list as it was.
  return settle_on_copy(table, &journal,
                        [&](ActorTable& actors) -> std::expected<void, MovementSessionError> {
                          ZK_TRY(flush_actor_requests(journal, actors));
                          ZK_TRY(commit_fall_sprite_requests(journal, sprites, true));
                          return {};
                        });
}

// Gives `value` to one slot and zero to every other occupied slot. With `flag` set, slot 3 and
// value 7, slot 3 gets 7 even if it is vacant. With `flag` clear, or a slot number out of range,
// no slot is chosen and all occupied ones are zeroed.
void set_fall_block(SlotTable& slots, bool flag, std::uint64_t slot, std::int32_t value) {
  for (std::size_t i = 0; i < sim::kActorSlots; ++i) {
    const bool chosen = flag && i == slot;
    if (!chosen && !slots[i].occupied()) continue;
    const std::int32_t v = chosen ? value : 0;
    // The comparison comes first because edit() under an open mark logs a copy of the whole slot,
    // which an unchanged word does not justify.
    if (slots[i].movement.fall_block != v) slots.edit(i).movement.fall_block = v;
  }
}

std::expected<void, TextError> finish_utility_actor(SettlementSlots table, TickWorld& world,
                                                    SettlementServices& services, std::uint64_t slot) {
  // The three borrows last until the function returns. The references below, and the undo that
  // writes `inventory`, rely on them.
  const auto inventory_borrow = world.inventory.borrow_mut();
  const auto journal_borrow = world.journal.borrow_mut();
  const auto objects_borrow = world.world_objects.borrow_mut();
  EngineInventory& inventory = inventory_borrow->inventory;
  RequestJournal& journal = *journal_borrow;
  ZK_CHECK(slot_holds_actor(table.slots, slot), "current utility actor");
  // The marks cover the slots and the journal but not the inventory, so the undo needs a full
  // copy.
  const auto saved = std::make_unique<EngineInventory>(inventory);
  return settle_on_copy(
      table, &journal,
      [&](ActorTable& actors) -> std::expected<void, TextError> {
        inventory.team_planning[slot / sim::kTeamMembers] = 0;
        // Only an actor still aiming goes through the service, which can fail. For any other mode
        // it is enough to clear the holder's third word.
        if (table.slots[slot].movement.mode == sim::MovementMode::kAiming) {
          return services.settle_utility_actor(actors, inventory, journal, *objects_borrow, slot);
        }
        inventory.holders[slot].third = 0;
        return {};
      },
      [&] { inventory = *saved; });
}

// Returns true only when this call began a water rise or sudden death, the two cases that set
// `environment_state`. A false result may still have moved the round clock or the transition
// count.
std::expected<bool, TextError> advance_round_expiry(SettlementSlots table, RequestJournal& journal,
                                                    SuddenDeath& record, const RoundExpirySettings& settings,
                                                    const RoundExpiryGates& gates, RoundExpiryTargets targets,
                                                    SettlementServices& services) {
  // The round clock, the gates, the water rise and the transition count change nothing but the
  // record, the play word and the water words, and cannot fail once the team count is known: they
  // run without marks or copies. Only the start of sudden death, which can fail, runs under marks;
  // its undo puts back the record and the random words as this call found them, as the expiry draw
  // of the same call may have come before it.
  const SuddenDeath saved_record = record;
  const sim::EngineRandomSet saved_random = table.trailer.random;
  const auto& a = gates.activity;
  // The clock runs only while the fourth activity word is set and the other five are zero.
  const bool counting = a[0] == 0 && a[1] == 0 && a[2] == 0 && a[3] != 0 && a[4] == 0 && a[5] == 0;
  if (record.round_ms != 0 && counting) {
    // Each counting call takes 20 ms. From 40 the first call leaves 20 and the second expires the
    // clock. Zero means no clock is running, so the expiry draw happens once per round clock.
    if (record.round_ms <= 20) {
      // Tested before the draw, so the refusal leaves the random words and the record untouched
      // and the modulo never divides by zero.
      if (gates.team_count == 0) {
        return std::unexpected(TextError("Round expiry requires a registered team before division."));
      }
      const std::uint32_t drawn = table.trailer.random.play.draw();
      record.round_ms = 0;
      // The delay lies between 1 and the team count. With a low byte of 200 and three teams, 200 %
      // 3 + 1 gives 3.
      record.transition_delay = static_cast<std::int32_t>((drawn & 0xFFu) % gates.team_count + 1);
    } else {
      record.round_ms -= 20;
    }
  }
  const bool stopped = gates.stop[0] || gates.stop[1] || gates.stop[2];
  // These gates stand after the clock on purpose of order: time runs down even when they hold back
  // the water and the transition. Passing them takes no stop flag, phase 0 or 3 and at least two
  // living teams.
  if (stopped || (gates.phase != 0 && gates.phase != 3) || gates.living_teams < 2) return false;
  // A pending rise uses up the whole call, so the transition count below does not move in it.
  if (record.water_pending != 0) {
    const std::int64_t level = table.trailer.entry_context.world_height;
    // The target stops at zero: a level of 30 with a rise of 50 gives 0, not -20. Both values are
    // scaled to fixed point in 64 bits and only then narrowed.
    const std::int64_t target = std::max<std::int64_t>(level - settings.water_rise, 0);
    targets.water_start = static_cast<std::int32_t>(level * sim::kFixedOne.raw());
    targets.water_target = static_cast<std::int32_t>(target * sim::kFixedOne.raw());
    targets.water_progress = 0;
    targets.water_coefficient = 1;
    targets.environment_state = kEnvironmentWaterRise;
    record.water_pending = 0;
    return true;
  }
  if (record.transition_delay == 0) return false;
  // Counts only the calls that get this far. A delay of 3 starts sudden death on the third such
  // call, and a delay of 1 drawn above can start it within the same call.
  if (--record.transition_delay != 0) return false;

  const std::uint8_t saved_selection_mode = targets.selection_mode;
  const std::uint32_t saved_state = targets.environment_state;
  const RootHud saved_hud = targets.hud;
  // Only the length is saved, which is enough as long as the step does nothing but append cues.
  const std::size_t saved_cues = targets.cues.size();
  return settle_on_copy(
      table, &journal,
      [&](ActorTable& actors) -> std::expected<bool, TextError> {
        ZK_TRY(services.announce_sudden_death(targets.cues, targets.hud, table.trailer.random));
        if (settings.sudden_death_health != 0) ZK_TRY(services.apply_sudden_death_health(journal, actors));
        if ((settings.sudden_death_word & 1u) != 0 && targets.selection_mode == kSuddenDeathSelectionMode) {
          targets.selection_mode = 0;
        }
        ZK_TRY(flush_actor_requests_text(journal, actors));
        targets.environment_state = kEnvironmentSuddenDeath;
        record.round_ms = 0;
        record.transition_delay = 0;
        record.active = 1;
        // Makes the next call that passes the gates take the water branch above.
        record.water_pending = 1;
        return true;
      },
      [&] {
        record = saved_record;
        // Goes back past the trailer copy in settle_on_copy(), which was taken after the expiry
        // draw. With the record also back, a repeated call makes the same draw again.
        table.trailer.random = saved_random;
        targets.selection_mode = saved_selection_mode;
        targets.environment_state = saved_state;
        targets.hud = saved_hud;
        targets.cues.resize(saved_cues);
      });
}

// ---------------------------------------------------------------------------------------------

std::expected<void, TextError> raise_count_caption(RootHud& hud, sim::ActorTableTrailer& trailer,
                                                   const RootCaptionTables& tables, std::uint8_t byte,
                                                   std::uint32_t value, std::string_view text) {
  return raise_root_caption(hud, trailer.random, tables, 5, byte, value + 16, text);
}

std::expected<void, TextError> raise_team_caption(RootHud& hud, sim::ActorTableTrailer& trailer,
                                                  const RootCaptionTables& tables, std::uint32_t value,
                                                  std::string_view text) {
  return raise_root_caption(hud, trailer.random, tables, 0, 0, value + 16, text);
}

std::expected<void, TextError> raise_kind_caption(RootHud& hud, sim::ActorTableTrailer& trailer,
                                                  const RootCaptionTables& tables, std::uint32_t kind,
                                                  std::uint8_t byte, std::uint32_t value,
                                                  std::string_view text) {
  // Passes `value` on as it is, unlike the count and team captions above, which add 16 to it.
  return raise_root_caption(hud, trailer.random, tables, kind, byte, value, text);
}

std::expected<void, TextError> raise_turn_start_caption(RootHud& hud, sim::ActorTableTrailer& trailer,
                                                        const RootCaptionTables& tables) {
  return raise_root_caption(hud, trailer.random, tables, 2, 0, kTurnActivationCaptionWord, {});
}

// ---------------------------------------------------------------------------------------------

std::array<std::int32_t, 6> team_health_totals(const std::array<std::uint8_t, 6>& skip,
                                               const sim::MatchRoster& roster) {
  std::array<std::int32_t, 6> totals{};
  for (std::size_t t = 0; t < totals.size(); ++t) {
    // A skipped team reports 0, the same as a team with no counted health, so the totals alone
    // cannot tell the two apart.
    if (skip[t] != 0) continue;
    std::int64_t sum = 0;
    for (const sim::RosterEntry& e : roster.entries) {
      // Roster teams count from 1 while the totals count from 0, hence `t + 1`.
      if (e.state == sim::kRosterVacant || e.team != t + 1) continue;
      if ((e.state & sim::kRosterOutOfTurns) == 0) sum += e.health;
    }
    // 48 entries of 32-bit health cannot leave the 64-bit sum; the roster's health is bounded far
    // below what would leave 32 bits.
    ZK_CHECK(sum >= INT32_MIN && sum <= INT32_MAX, "team health total range");
    totals[t] = static_cast<std::int32_t>(sum);
  }
  return totals;
}

std::expected<std::vector<StatisticsPosition>, TextError> rebase_statistics_positions(
    std::span<const StatisticsPosition> pairs, std::uint64_t base) {
  std::vector<StatisticsPosition> rebased;
  rebased.reserve(pairs.size());
  for (const StatisticsPosition& p : pairs) {
    // Must come before the subtraction, which is unsigned and would wrap to a huge position. With
    // a base of 100, position 105 becomes 5, 100 becomes 0 and 99 refuses the whole list.
    if (p.position < base) {
      return std::unexpected(TextError("A statistics switch precedes the already observed prefix."));
    }
    rebased.push_back({p.position - base, p.value});
  }
  return rebased;
}

// ---------------------------------------------------------------------------------------------

std::optional<std::uint32_t> last_team_without(std::span<const std::uint32_t> order,
                                               const std::array<std::int32_t, 6>& values) {
  // Walks from the back, with the decrement inside the test so that the unsigned index ends
  // cleanly at 0. For the order 3, 1, 2 with zero values for teams 3 and 1, the answer is 1.
  for (std::size_t k = order.size(); k-- > 0;) {
    const std::uint32_t team = checked_order_team(order[k]);
    if (team != 0 && values[team - 1] == 0) return team;
  }
  return std::nullopt;
}

void note_turn_order_drop(TurnOrderMarks& marks, std::span<const std::uint32_t> order,
                          const std::array<std::int32_t, 6>& values) {
  // The mark is set once: a position of zero or more from an earlier call is left alone.
  if (marks.drop_position >= 0 || order.size() < 2) return;
  for (std::size_t i = 0; i + 1 < order.size(); ++i) {
    const std::uint32_t a = checked_order_team(order[i]);
    const std::uint32_t b = checked_order_team(order[i + 1]);
    // An entry without a team breaks the chain, and the teams on either side of it are not
    // compared with each other.
    if (a == 0 || b == 0) continue;
    // Finds the first place where a team stands before one with a larger value. For the order 2,
    // 4, 1 with values 50, 80 and 10, the first pair already qualifies and position 0 is noted.
    if (values[a - 1] < values[b - 1]) {
      marks.drop_position = static_cast<std::int32_t>(i);
      marks.drop_word = 0;
      return;
    }
  }
}

std::optional<std::pair<std::uint64_t, std::uint32_t>> take_turn_order_gap(
    TurnOrderMarks& marks, std::span<const std::uint32_t> order, const std::array<std::int32_t, 6>& values) {
  // The flag is a latch: once a gap has been taken, further calls return nothing until the flag is
  // cleared elsewhere.
  if (marks.gap_flag != 0) return std::nullopt;
  for (std::size_t scanned = 1; scanned <= order.size(); ++scanned) {
    const std::uint32_t team = checked_order_team(order[order.size() - scanned]);
    if (team == 0 || values[team - 1] != 0) continue;
    marks.gap_flag = 1;
    marks.gap_word = 0;
    // The scan counts from the back but the mark counts from the front. In an order of four, a hit
    // on the second step is position 4 - 2 = 2.
    marks.gap_position = order.size() - scanned;
    return std::pair{marks.gap_position, team};
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------

std::expected<CommonCueRecord, TextError> timeout_reply_cue(std::uint32_t team,
                                                            const ControllerPosition& controller,
                                                            const CommonRegistry& registry,
                                                            const SlotTable& slots) {
  if (team < 1 || team > sim::kRosterTeams) {
    return std::unexpected(TextError("The timeout reply has no admitted active team."));
  }
  if (!controller)
    return std::unexpected(TextError("The timeout reply has no retained controller position."));
  const std::uint32_t chosen =
      ZK_TRY(collect_controller_reply_actors(team, controller->first, controller->second, registry, slots));
  return turn_flow_team_cue(chosen, kTimeoutReplySound);
}

std::expected<std::optional<CommonCueRecord>, TextError> controller_countdown_cue(CountdownState& state,
                                                                                  std::uint32_t team,
                                                                                  std::int32_t timer_ms) {
  // Without a team, or with five seconds or more left, nothing sounds and the state stays as it
  // was. As this comes first, a negative timer is an error only when there is a team.
  if (team == 0 || timer_ms >= kCountdownWindowMs) return std::nullopt;
  if (team > sim::kRosterTeams || timer_ms < 0) {
    return std::unexpected(TextError("The controller countdown has no admitted active team/timer."));
  }
  const auto s = static_cast<std::uint32_t>(timer_ms / 1000);
  std::optional<CommonCueRecord> cue;
  if (state.started == 0) {
    cue = turn_flow_team_cue(team, kCountdownFirstSound);
  } else if (s != state.seconds) {
    // Seconds are rounded down to notice a change but up for the cue's value. When the timer
    // passes from 3000 to 2980, `s` falls from 3 to 2 while `c` is 3, so the value is 1 - 3/20, or
    // 0.85 in fixed point.
    const std::int32_t c = (timer_ms + 999) / 1000;
    cue = turn_flow_environment_cue(kCountdownTickSound,
                                    sim::kFixedOne.raw() - (c * sim::kFixedOne.raw()) / 20);
  }
  // Updated even when no cue was made. Nothing here clears `started`, so the first sound comes
  // again only after the caller resets the state.
  state.started = 1;
  state.seconds = s;
  return cue;
}

std::expected<void, TextError> push_controller_reply(RequestJournal& journal, const SlotTable& slots,
                                                     std::uint32_t team, const sim::MatchRoster& roster,
                                                     SettlementServices& services) {
  // activate_team_inventory() sets this position, so a reply needs an activation, or another
  // source of the position, before it.
  if (!journal.controller_position) {
    return std::unexpected(TextError("The controller reply has no retained controller position."));
  }
  if (team < 1 || team > sim::kRosterTeams) {
    return std::unexpected(TextError("The controller reply has no admitted team."));
  }
  const auto [x, y] = *journal.controller_position;
  const std::uint32_t chosen = ZK_TRY(collect_controller_reply_actors(team, x, y, journal.registry, slots));
  return services.push_common_cue_receipt(journal, turn_flow_team_cue(chosen, kControllerReplySound), roster);
}

// ---------------------------------------------------------------------------------------------

std::expected<void, TextError> roll_turn_wind(SettlementSlots table, std::uint64_t slot,
                                              std::uint8_t percentage) {
  return settle_on_copy(table, nullptr, [&](ActorTable&) -> std::expected<void, TextError> {
    if (!slot_holds_actor(table.slots, slot)) return std::unexpected(session_text(actor_slot_error()));
    const std::int32_t x = table.slots[slot].movement.x >> 16;
    // Truncates towards zero, so an actor less than 128 units from the centre gets no shift. At x
    // = 1472 the result is (960 - 1472) / 128 = -4, and the wind leans back towards the middle.
    const std::int32_t base = (kWindCentre - x) / kWindColumnWidth;
    sim::EntryContextWords& context = table.trailer.entry_context;
    std::int32_t w = 0;
    for (int i = 0; i < kWindTries; ++i) {
      const std::uint32_t r = table.trailer.random.play.draw();
      // The draw gives 0 to 20, moved to -10 to 10 and then shifted by `base`. With a base of -4
      // and a low byte of 100, 100 % 21 is 16 and the sum is 2. The clamp holds sums that the
      // shift pushes past either end.
      const std::int64_t v = std::clamp<std::int64_t>(
          std::int64_t{base} - kWindSteps + static_cast<std::int64_t>((r % 256) % 21), -kWindSteps,
          kWindSteps);
      w = static_cast<std::int32_t>((v * sim::kFixedOne.raw()) / kWindDivisor);
      // `force_x` still holds the old wind here, already scaled by its percentage, while `w` is
      // not yet scaled. The old wind therefore decides how many draws, from one to ten, this roll
      // takes from the shared random sequence.
      if (i == kWindTries - 1 || std::abs(std::int64_t{w} - context.force_x) >= kWindNoticeable) break;
    }
    context.force_x = static_cast<std::int32_t>((std::int64_t{percentage} * w) / 100);
    for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
      // Only slots whose byte differs are edited, which keeps the unchanged ones out of the undo
      // log.
      if (table.slots[n].occupied() && table.slots[n].context_byte != context.context) {
        table.slots.edit(n).context_byte = context.context;
      }
    }
    return {};
  });
}

std::expected<void, MovementSessionError> activate_team_inventory(
    SettlementSlots table, std::uint64_t slot, RequestJournal& journal, std::uint32_t team,
    EngineInventory& inventory, ControllerPosition& controller,
    std::vector<DelayAnnouncement>& announcements) {
  const auto saved_inventory = std::make_unique<EngineInventory>(inventory);
  const ControllerPosition saved_controller = controller;
  const std::size_t saved_announcements = announcements.size();
  return settle_on_copy(
      table, &journal,
      [&](ActorTable& actors) -> std::expected<void, MovementSessionError> {
        if (!slot_holds_actor(table.slots, slot)) return std::unexpected(actor_slot_error());
        const sim::MovementRecord& m = table.slots[slot].movement;
        journal.controller_position = std::pair{m.x, m.y};
        // Both copies of the position are set before the team is checked; a bad team number then
        // takes both back.
        controller = journal.controller_position;
        if (team < 1 || team > sim::kRosterTeams) {
          return std::unexpected(MovementSessionError::invalid("inventory team activation"));
        }
        const std::size_t t = team - 1;
        // On a team's early turns the delays stay put, yet the call succeeds and the new
        // controller position is kept.
        if (inventory.team_turns[t] < 2) return {};
        std::uint64_t mask = 0;
        for (std::size_t w = 0; w < sim::kActorSlots; ++w) {
          std::int32_t& delay = inventory.delay[w][t];
          if (delay <= 0) continue;
          // Row `w` sets bit `w + 1`, so bit 0 stays clear. If rows 0 and 4 run out together, the
          // mask is 2 + 32 = 34. Delays already at zero or below were skipped, so each is
          // announced only when it runs out.
          if (--delay == 0) mask |= std::uint64_t{1} << (w + 1);
        }
        if (mask == 0) return {};
        // Drawn only when there is something to announce; a draw ahead of the empty-mask return
        // would shift all later random results.
        const std::uint32_t drawn = table.trailer.random.play.draw();
        // The flush comes before the append, so that requests the actors have already queued go
        // ahead of this entry.
        ZK_TRY(flush_actor_requests(journal, actors));
        const JournalIndexEntry entry{slot, kDetachedRequestKind, {7, 8, 1}};
        ZK_TRY_WITH(append_journal_entry(journal, entry, kSettlementRequestBudget),
                    [](const TextError&) { return MovementSessionError::invalid(kSettlementRequestBudget); });
        announcements.push_back({team, mask, static_cast<std::uint8_t>(drawn & 0xFFu)});
        return {};
      },
      [&] {
        inventory = *saved_inventory;
        controller = saved_controller;
        announcements.resize(saved_announcements);
      });
}

std::expected<void, TextError> settle_weapon_selection(SettlementSlots table, RequestJournal& journal,
                                                       std::uint64_t slot, const WeaponSelectionInput& input,
                                                       SettlementServices& services) {
  return settle_on_copy(table, &journal, [&](ActorTable& actors) {
    return services.weapon_selection_state(journal, actors, slot, input);
  });
}

std::expected<void, MovementSessionError> pause_team_selection(SelectionPause& pause, RequestJournal& journal,
                                                               std::uint64_t slot, std::uint32_t seconds) {
  if (slot >= sim::kActorSlots) {
    return std::unexpected(MovementSessionError::invalid("selection pause physical owner"));
  }
  // No pause is a success that queues nothing, but a slot number out of range has already been
  // refused above.
  if (seconds == 0) return {};
  // The pause comes from a configuration byte; a time that leaves 32 bits of milliseconds is a bug.
  ZK_CHECK(seconds <= UINT32_MAX / 1000, "selection pause time range");
  const JournalIndexEntry entry{slot, kSelectionPauseKind, {0, 0, 0}};
  // The append is the last thing that can fail and comes before `pause` is written, so a refusal
  // leaves the pause untouched and no marks are needed.
  if (!append_journal_entry(journal, entry, kSettlementRequestBudget)) {
    return std::unexpected(MovementSessionError::invalid(kSettlementRequestBudget));
  }
  pause.controller_blocked = 1;
  // The pause is kept per team, found from the slot number, and in milliseconds: 30 seconds are
  // stored as 30000.
  pause.a8[slot / sim::kTeamMembers] = seconds * 1000;
  return {};
}

}  // namespace zk::engine
