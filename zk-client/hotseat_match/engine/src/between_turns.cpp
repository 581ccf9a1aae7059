// The between-turn displays. Each display checks what it needs before it changes anything, so a
// refused display leaves the records as the displays before it left them.
#include "zk/engine/between_turns.h"

#include <algorithm>

#include "zk/base/byte_text.h"
#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/settlement_steps.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/engine/turn_start.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

namespace {


// The team total of the team a row names (0 for a removed row).
std::int32_t row_total(std::uint32_t team, const std::array<std::int32_t, 6>& totals) {
  // Team numbers start at 1, so team 3 reads totals[2]. The 0 of a removed row must not reach the
  // subtraction, which would wrap to a huge index.
  ZK_CHECK(team <= sim::kRosterTeams, "team bar row names a registered team");
  return team == 0 ? 0 : totals[team - 1];
}

// Entry t holds the size of team t + 1.
sim::TeamSizes configured_team_sizes(const configuration::MatchConfiguration& configuration) {
  sim::TeamSizes sizes{};
  for (std::size_t t = 0; t < sizes.size(); ++t) sizes[t] = configuration.roster[t].count;
  return sizes;
}

// The team totals from the roster snapshot of the slots, a surrendered team counting 0; stored in
// the settlement state.
std::array<std::int32_t, 6> take_team_totals(TurnSettlementState& state, const SlotTable& slots,
                                             TickWorld& world) {
  std::array<std::uint8_t, 6> surrendered{};
  {
    // The flags are copied out, so the inventory borrow ends with this block, before the roster
    // snapshot is taken.
    const auto inventory = world.inventory.borrow();
    surrendered = inventory->inventory.surrendered;
  }
  const sim::MatchRoster roster =
      sim::roster_snapshot(slots.slots(), configured_team_sizes(*world.configuration));
  state.team_totals = team_health_totals(surrendered, roster);
  state.marks.totals_taken = true;
  return state.team_totals;
}

// Splits a failure in two: the detailed text goes into the world's last_failure, replacing what
// was there, and the returned error carries only the label.
MovementSessionError display_failure(TickWorld& world, std::string text, std::string_view label) {
  auto last = world.last_failure.borrow_mut();
  *last = std::move(text);
  return MovementSessionError::invalid(label);
}

std::string_view configured_name(const std::vector<std::uint8_t>& bytes) noexcept {
  return base::bytes_text(bytes);
}

// A death counts from its request on, before its animation has begun.
bool death_in_progress(TickWorld& world) {
  const auto death = world.death.borrow();
  return death->requested.has_value() || death->animation.has_value();
}

// State of one settle_between_turns call. It refers to the caller's records and owns only the
// shown flags, which the steps fill in and also read: a damage display or a started swap holds
// back later steps.
struct DisplayRun {
  TurnSettlementState& state;
  TurnCycleRecords& records;
  SlotTable& slots;
  sim::ActorTableTrailer& trailer;
  TickWorld& world;
  const SettlementTickFlags& flags;
  BetweenTurnsServices& services;
  BetweenTurnDisplays shown{};

  [[nodiscard]] bool nothing_else_waits() {
    // The flags stay fixed for the whole call, but hud_wait_code is read afresh, so one step can
    // close this gate for the steps after it.
    return flags.all_quiet && flags.between_turns && !services.hud_request_pending(world) &&
           state.hud_wait_code == kHudWaitFree;
  }

  // Slides the bars in; whether they are fully shown.
  bool slide_bars_in() {
    // Setting the target only asks for the slide. While the bars are still moving the calling step
    // gives up, and it needs a later call to get any further.
    services.team_bars_slide_target() = kTeamBarsShown;
    return services.team_bars_slide_position() == kTeamBarsShown;
  }

  // The damage display.
  std::expected<void, MovementSessionError> damage_display() {
    if (!flags.damage_pending || !nothing_else_waits()) return {};
    // Set before the bars have arrived, so that dying_order also holds off while they slide in.
    shown.damage_display = true;
    if (!slide_bars_in()) return {};
    take_team_totals(state, slots, world);
    std::vector<std::uint32_t> teams;
    {
      const auto hud = world.root_hud.borrow();
      teams = hud->hud.teams;
    }
    // The statistics notice comes before the acknowledgement, so a refusal here returns before
    // acknowledge_health_damage has run.
    auto recorded =
        settle_statistics_notice(SettlementSlots{slots, trailer}, services.damage_notice(), teams);
    if (!recorded)
      return std::unexpected(display_failure(world, recorded.error().message(), kDamageNoticeLabel));
    auto journal = world.journal.borrow_mut();
    ZK_TRY(acknowledge_health_damage(SettlementSlots{slots, trailer}, *journal,
                                     services.identity_retirement(), records.labels));
    return {};
  }

  // The bar order.
  void bar_order() {
    // Damage acknowledged a moment ago still shuts this step out, because damage_pending is the
    // caller's value for the whole call. The bars are reordered in a later one.
    if (flags.damage_pending || !nothing_else_waits()) return;
    const std::array<std::int32_t, 6> totals = take_team_totals(state, slots, world);
    auto hud = world.root_hud.borrow_mut();
    if (!team_rows_out_of_order(hud->hud.teams, totals)) return;
    shown.bars_sliding = true;
    if (!slide_bars_in()) return;
    // True only in the call that starts a swap; start_row_swap refuses while an earlier one is
    // under way.
    shown.bar_swap = start_row_swap(hud->hud.teams, hud->hud.order, totals);
  }

  // The kill caption of the tumbet that played.
  std::expected<void, MovementSessionError> kill_caption() {
    bool statistics_present = false;
    {
      const auto statistics = world.statistics.borrow();
      statistics_present = !statistics->failure.has_value();
    }
    // The notice stays pending through each of these waits, including the one for a swap that
    // bar_order has just started.
    if (!statistics_present || !records.pending_turn_notice || flags.damage_pending ||
        !nothing_else_waits() || shown.bar_swap) {
      return {};
    }
    const TurnNotice notice = *records.pending_turn_notice;
    // The team is checked first because the tumbet check uses it as a roster index. Both numbers
    // count from 1.
    if (notice.team < 1 || notice.team > sim::kRosterTeams) {
      return std::unexpected(MovementSessionError::invalid(kNoticeTeamText));
    }
    const configuration::MatchConfiguration& configuration = *world.configuration;
    if (notice.tumbet < 1 || notice.tumbet > configuration.roster[notice.team - 1].count) {
      return std::unexpected(MovementSessionError::invalid(kNoticeTumbetText));
    }
    // Counts are laid out team by team: team 2, tumbet 3 gives kTeamMembers + 2. The range checks
    // above keep both subtractions from going below zero.
    const std::uint64_t slot = (std::uint64_t{notice.team} - 1) * sim::kTeamMembers + (notice.tumbet - 1);
    const std::int32_t count = records.kill_counts[slot];
    if (count < 0) return std::unexpected(MovementSessionError::invalid(kNegativeKillCountLabel));
    // A count of 0 raises no caption but still spends the notice below.
    if (count > 0) {
      if (notice.team > configuration.teams.size()) {
        return std::unexpected(display_failure(world, std::string(kKillCaptionTeamText), kKillCaptionLabel));
      }
      if (notice.tumbet > sim::kTeamMembers) {
        return std::unexpected(
            display_failure(world, std::string(kKillCaptionTumbetText), kKillCaptionLabel));
      }
      const configuration::ConfigTeam& record = configuration.teams[notice.team - 1];
      // Capped before the cast, so a large count shows as kKillCaptionMaximum and does not wrap in
      // the byte.
      const auto byte = static_cast<std::uint8_t>(std::min(count, kKillCaptionMaximum));
      std::expected<void, base::TextError> raised;
      {
        auto hud = world.root_hud.borrow_mut();
        raised = raise_count_caption(hud->hud, trailer, services.caption_tables(), byte, notice.team,
                                     configured_name(record.tumbet_names[notice.tumbet - 1]));
      }
      if (!raised)
        return std::unexpected(display_failure(world, raised.error().message(), kKillCaptionLabel));
      // Closes nothing_else_waits, so eliminated_rows drops no row in the call that raised this
      // caption.
      state.hud_wait_code = kHudWaitRedraw;
      shown.kill_caption = true;
    }
    // The notice is spent: its count has been shown (or there was nothing to show).
    records.kill_counts[slot] = 0;
    // Reached only on success: the failures above return with the count and the notice still in
    // place.
    records.pending_turn_notice.reset();
    return {};
  }

  // The dying order.
  void dying_order() {
    // Looser than nothing_else_waits: neither a pending HUD request nor the kill caption just
    // raised delays a death. A death already requested or playing does, so they go one at a time.
    if (!flags.all_quiet || !flags.between_turns || shown.damage_display || shown.bar_swap ||
        death_in_progress(world)) {
      return;
    }
    const std::optional<std::uint64_t> dying = next_dying_tumbet(slots);
    if (!dying) return;
    {
      auto death = world.death.borrow_mut();
      // From here death_in_progress is true, which makes eliminated_rows wait in this same call.
      death->requested = static_cast<std::uint8_t>(*dying);
    }
    {
      const auto journal = world.journal.borrow();
      state.marks.receipt_count = journal->health_receipts.size();
    }
    shown.dying = true;
  }

  // The rows of eliminated teams.
  std::expected<void, MovementSessionError> eliminated_rows() {
    // Waiting for deaths too keeps a team's row in place while a tumbet is still dying.
    if (flags.damage_pending || !nothing_else_waits() || shown.bar_swap || death_in_progress(world))
      return {};
    const std::array<std::int32_t, 6> totals = take_team_totals(state, slots, world);
    const configuration::MatchConfiguration& configuration = *world.configuration;
    {
      auto hud = world.root_hud.borrow_mut();
      if (!row_to_remove(hud->hud.teams, totals)) return {};
      shown.bars_sliding = true;
      if (!slide_bars_in()) return {};
      // The caption's team record is checked before the drop starts, so a refusal leaves the rows.
      std::span<const std::uint32_t> rows = hud->hud.teams;
      // Searches from the end as start_row_drop does, so both pick the same row. With rows 1, 3, 2
      // and teams 2 and 3 at total 0, that is team 2.
      const auto last = std::ranges::find_if(rows.rbegin(), rows.rend(), [&](std::uint32_t team) {
        return team != 0 && row_total(team, totals) == 0;
      });
      if (hud->hud.order.order_shift_mode == 0 && last != rows.rend() && *last > configuration.teams.size()) {
        return std::unexpected(
            display_failure(world, std::string(kRemovedRowTeamText), kRemovedRowCaptionLabel));
      }
      // The drop writes the order words, and the caption is given both the HUD and the trailer.
      // Both copies are put back if the caption or the cue fails.
      const RootHud saved = hud->hud;
      const sim::ActorTableTrailer saved_trailer = trailer;
      const std::optional<RowDrop> drop = start_row_drop(hud->hud.teams, hud->hud.order, totals);
      if (!drop) return {};
      const configuration::ConfigTeam& record = configuration.teams[drop->team - 1];
      auto raised = raise_team_caption(hud->hud, trailer, services.caption_tables(), drop->team,
                                       configured_name(record.name));
      if (!raised) {
        hud->hud = saved;
        trailer = saved_trailer;
        return std::unexpected(display_failure(world, raised.error().message(), kRemovedRowCaptionLabel));
      }
      const CommonCueRecord cue = turn_flow_environment_cue(kRemovedRowSound);
      auto journal = world.journal.borrow_mut();
      // With the cue receipt last, no later step can fail once it is in the journal.
      auto pushed = push_common_cue_receipt(*journal, cue, cue_roster(configured_team_sizes(configuration)));
      if (!pushed) {
        hud->hud = saved;
        trailer = saved_trailer;
        return std::unexpected(display_failure(world, pushed.error().message(), kRemovedRowCueLabel));
      }
    }
    shown.row_drop = true;
    return {};
  }
};

}  // namespace

// Compares neighbours only, and equal totals count as in order. Rows 2, 1 with 100 for team 2 and
// 150 for team 1 are out of order. A pair with a removed row is skipped, so teams on both sides of
// a gap are not compared.
bool team_rows_out_of_order(std::span<const std::uint32_t> rows, const std::array<std::int32_t, 6>& totals) {
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i] == 0 || rows[i + 1] == 0) continue;
    if (row_total(rows[i], totals) < row_total(rows[i + 1], totals)) return true;
  }
  return false;
}

// Marks the topmost wrong pair and leaves the rows themselves alone. A negative order_swap_index
// means no swap is running. Each swap moves one pair, so totals of 50, 80, 100 from the top need
// three.
bool start_row_swap(std::span<const std::uint32_t> rows, TeamOrderWords& order,
                    const std::array<std::int32_t, 6>& totals) {
  if (order.order_swap_index >= 0) return false;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    if (rows[i] == 0 || rows[i + 1] == 0) continue;
    if (row_total(rows[i], totals) < row_total(rows[i + 1], totals)) {
      order.order_swap_progress = 0;
      order.order_swap_index = static_cast<std::int32_t>(i);
      return true;
    }
  }
  return false;
}

// A surrendered team qualifies as well when the totals come from take_team_totals, which counts it
// as 0.
bool row_to_remove(std::span<const std::uint32_t> rows, const std::array<std::int32_t, 6>& totals) {
  return std::ranges::any_of(rows,
                             [&](std::uint32_t team) { return team != 0 && row_total(team, totals) == 0; });
}

std::optional<RowDrop> start_row_drop(std::span<const std::uint32_t> rows, TeamOrderWords& order,
                                      const std::array<std::int32_t, 6>& totals) {
  if (order.order_shift_mode != 0) return std::nullopt;
  // The decrement inside the condition lets the unsigned index reach row 0 and stop there; an
  // empty list never enters the loop.
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (rows[i] == 0 || row_total(rows[i], totals) != 0) continue;
    order.order_shift_amount = 0;
    order.order_shift_mode = 1;
    order.order_shift_index = static_cast<std::int32_t>(i);
    return RowDrop{static_cast<std::uint32_t>(i), rows[i]};
  }
  return std::nullopt;
}

// The order of the steps matters, since each reads what earlier ones left in the shown flags, the
// HUD wait code and the death record. A failure ends the call at once: later steps do not run, and
// the caller gets the error in place of the shown flags.
std::expected<BetweenTurnDisplays, MovementSessionError> settle_between_turns(
    TurnSettlementState& state, TurnCycleRecords& records, SlotTable& slots, sim::ActorTableTrailer& trailer,
    TickWorld& world, const SettlementTickFlags& flags, BetweenTurnsServices& services) {
  ZK_CHECK(world.configuration != nullptr, "between-turn displays read the match configuration");
  DisplayRun run{state, records, slots, trailer, world, flags, services};
  ZK_TRY(run.damage_display());
  run.bar_order();
  ZK_TRY(run.kill_caption());
  run.dying_order();
  ZK_TRY(run.eliminated_rows());
  return run.shown;
}

}  // namespace zk::engine
