// The turn start. The steps run in a fixed order and each returns at once on failure; the steps
// that touch the actor slots or the trailer's random word (the activation block, the inventory
// activation, the weapon selection reset, the wind) work on a mark of the slot table and a copy of
// the trailer and keep them only when they succeed.
#include "zk/engine/turn_start.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick.h"
#include "zk/engine/tick_world.h"
#include "zk/sim/random.h"
#include "zk/sim/roster.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

namespace {

constexpr std::int64_t kMemberWeightOffset = 50;  // added to both statistics counters
constexpr std::int64_t kHealthWeightOffset = 25;  // added to the reference counter and the health
constexpr std::int64_t kHealthWeightFactor = 3;
constexpr std::uint8_t kSelectionModeIntelligent = 1;

// A 16.16 quotient n / m of two integers, taken wide; it must fit in 32 bits.
std::expected<std::int32_t, SelectionFailure> integer_quotient(std::int64_t n, std::int64_t m) {
  if (m == 0) return std::unexpected(SelectionFailure{SelectionFailure::Cause::DivideByZero});
  // Both counters are 32-bit values plus a small offset, so n x 1.0 fits in 64 bits.
  const std::int64_t q = n * sim::kFixedOne.raw() / m;
  if (q < std::numeric_limits<std::int32_t>::min() || q > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(SelectionFailure{SelectionFailure::Cause::QuotientOverflow});
  }
  return static_cast<std::int32_t>(q);
}

// Keeps a stage's own failure text in the tick's last failure and fails with the stage's label.
MovementSessionError start_failure(TickWorld& world, std::string text, std::string_view label) {
  auto last = world.last_failure.borrow_mut();
  *last = std::move(text);
  return MovementSessionError::invalid(label);
}

std::uint64_t slot_of(std::uint8_t team, std::uint8_t tumbet) noexcept {
  return (std::uint64_t{team} - 1) * sim::kTeamMembers + (std::uint64_t{tumbet} - 1);
}

std::uint8_t configured_members(const configuration::MatchConfiguration& configuration, std::uint8_t team) {
  return configuration.roster[team - 1].count;
}

bool computer_team(const configuration::MatchConfiguration& configuration, std::uint8_t team) {
  return configuration.cpu != nullptr && configuration.cpu->teams[team - 1].is_computer != 0;
}

// The intelligent selection: a weighted draw over the team's living members. Gives the member chosen.
std::expected<std::uint8_t, MovementSessionError> select_intelligently(
    TickWorld& world, const SlotTable& slots, sim::ActorTableTrailer& trailer, TurnCycleRecords& records,
    std::uint8_t team, TurnStartServices& services) {
  const std::uint8_t members = configured_members(*world.configuration, team);
  std::array<std::optional<SelectionCandidate>, sim::kTeamMembers> candidates{};
  {
    const auto statistics = world.statistics.borrow();
    for (std::uint8_t j = 1; j <= members && j <= sim::kTeamMembers; ++j) {
      if (statistics->failure)
        return std::unexpected(start_failure(world, *statistics->failure, kIntelligentSelectionLabel));
      if (j > statistics->member_counts[team - 1])
        return std::unexpected(MovementSessionError::invalid(kNoticeTumbetText));
      const std::uint64_t slot = slot_of(team, j);
      const sim::MatchActorSlot& s = slots[slot];
      SelectionCandidate c;
      c.present = s.occupied() && s.health.bound == 1;
      c.health = c.present ? s.health.record.health : 0;
      c.counters = services.selection_counters(*statistics, slot);
      candidates[j - 1] = c;
    }
  }
  sim::EngineRandom random = trailer.random.play;
  auto chosen = draw_intelligent_tumbet(
      std::span(candidates).first(std::min<std::size_t>(members, sim::kTeamMembers)), random);
  // The draw leaves the word as it was on a failed weighing; a team without candidates still steps it.
  trailer.random.play = random;
  if (!chosen) {
    return std::unexpected(start_failure(
        world, fmt::format(fmt::runtime(kIntelligentSelectionText), chosen.error().debug_string()),
        kIntelligentSelectionLabel));
  }
  records.selection_made = 1;
  return *chosen;
}

// The turn record takes the tumbet (the roster's owner selection of an active turn).
std::expected<void, MovementSessionError> record_turn_tumbet(TickWorld& world, std::uint8_t tumbet) {
  auto turn = world.turn.borrow_mut();
  if (!sim::select_owner_member(turn->turn, tumbet, sim::OwnerSelection::ActiveTurnOnly)) {
    return std::unexpected(MovementSessionError::invalid(kOutsideActiveTeamText));
  }
  turn->turn.retreat_ms = static_cast<std::int32_t>(world.configuration->retreat_seconds) * 1000;
  return {};
}

// The round clock rounded up to a whole second, as a signed 32-bit value.
std::uint32_t round_up_to_second(std::uint32_t clock) noexcept {
  const std::int64_t v = static_cast<std::int32_t>(clock);
  return static_cast<std::uint32_t>((v + 999) / 1000 * 1000);
}

// The labels, the camera and the activation of the tumbet, all or nothing.
std::expected<std::uint32_t, MovementSessionError> activate_tumbet(TickWorld& world, SlotTable& slots,
                                                                   sim::ActorTableTrailer& trailer,
                                                                   TurnCycleRecords& records,
                                                                   std::uint64_t slot,
                                                                   TurnStartServices& services) {
  if (!slot_holds_actor(slots, slot)) return std::unexpected(actor_slot_error());
  const sim::MatchActorSlot& s = slots[slot];

  std::array<SlotPresentation, sim::kActorSlots> presentation = records.presentation;
  for (std::size_t n = 0; n < sim::kActorSlots; ++n) {
    if (n == slot) {
      presentation[n].first_factor = sim::kFixedOne.raw();
      presentation[n].second_factor = sim::kFixedOne.raw();
    } else if (presentation[n].first_factor == 0) {
      presentation[n].first_factor = sim::kFixedOne.raw();
      presentation[n].second_factor = 0;
    }
  }
  const CameraFocus focus{s.movement.x, s.movement.y, s.movement.x, s.movement.y};
  SlotTurnWords words = records.slots[slot];
  words.turn_word = 0;
  words.turn_flag = 1;
  words.control_marker = 1;
  words.action_marker = 0;

  const std::uint32_t inventory_team = s.movement.team;
  const std::uint32_t inventory_tumbet = s.movement.member;
  if (inventory_team < 1 || inventory_team > sim::kRosterTeams) {
    return std::unexpected(MovementSessionError::invalid(kInventoryActiveTeamLabel));
  }
  if (inventory_tumbet > sim::kTeamMembers) {
    return std::unexpected(MovementSessionError::invalid(kInventoryActiveTumbetLabel));
  }
  sim::EngineRandom random = trailer.random.play;
  const std::uint32_t value = random.draw();
  {
    auto hud = world.root_hud.borrow_mut();
    ZK_TRY(announce_turn_activation(hud->hud, services.caption_context(), world.configuration->teams,
                                    services.selected_fuse_settings(), slot, inventory_team,
                                    static_cast<std::uint8_t>(value), hud->announcements));
  }
  {
    auto inventory = world.inventory.borrow_mut();
    inventory->inventory.active_tumbet[inventory_team - 1] = inventory_tumbet;
    // The retirement that ended the tumbet's last turn left its use record closed (counts -1, no
    // further use); the turn opens it again, as a switch to the tumbet does.
    ExitRecord& exit = inventory->inventory.actor_controls[slot].exit;
    exit.exit_count = 0;
    exit.exit_limit = 0;
    exit.exit_flag = 1;
  }
  std::uint32_t clock = 0;
  {
    const auto shared = world.shared.borrow();
    clock = shared->shared.active_elapsed;
  }
  presentation[slot].idle_counter = 0;
  words.activated = 1;
  words.activation_present = 1;
  words.activation_clock = clock;
  records.presentation = presentation;
  records.camera_focus = focus;
  records.slots[slot] = words;
  trailer.random.play = random;
  records.journal_turn =
      JournalTurnRecord{static_cast<std::uint8_t>(inventory_team),
                        static_cast<std::uint8_t>(inventory_tumbet), static_cast<std::uint8_t>(value)};
  return value;
}

}  // namespace

std::string SelectionFailure::debug_string() const {
  switch (cause) {
    case Cause::MissingMember:
      return fmt::format("MissingMember({})", member);
    case Cause::DivideByZero:
      return "DivideByZero";
    case Cause::QuotientOverflow:
      return "QuotientOverflow";
    case Cause::NoLivingCandidate:
      return "NoLivingCandidate";
  }
  return {};
}

std::expected<std::int32_t, SelectionFailure> selection_weight(const SelectionCandidate& c) {
  const std::int32_t a = ZK_TRY(integer_quotient(std::int64_t{c.counters.second} + kMemberWeightOffset,
                                                 std::int64_t{c.counters.first} + kMemberWeightOffset));
  const std::int32_t b = ZK_TRY(integer_quotient(std::int64_t{c.counters.reference} + kHealthWeightOffset,
                                                 std::int64_t{c.health} + kHealthWeightOffset));
  const std::int64_t w = std::int64_t{a} + kHealthWeightFactor * b;
  if (w < std::numeric_limits<std::int32_t>::min() || w > std::numeric_limits<std::int32_t>::max()) {
    return std::unexpected(SelectionFailure{SelectionFailure::Cause::QuotientOverflow});
  }
  return static_cast<std::int32_t>(w);
}

std::expected<std::uint8_t, SelectionFailure> draw_intelligent_tumbet(
    std::span<const std::optional<SelectionCandidate>> members, sim::EngineRandom& random) {
  std::array<std::uint8_t, sim::kTeamMembers> chosen{};
  std::array<std::int32_t, sim::kTeamMembers> weights{};
  std::size_t count = 0;
  for (std::size_t j = 0; j < members.size() && count < sim::kTeamMembers; ++j) {
    if (!members[j]) {
      return std::unexpected(
          SelectionFailure{SelectionFailure::Cause::MissingMember, static_cast<std::uint32_t>(j + 1)});
    }
    if (!members[j]->present || members[j]->health == 0) continue;
    chosen[count] = static_cast<std::uint8_t>(j + 1);
    weights[count] = ZK_TRY(selection_weight(*members[j]));
    ++count;
  }
  if (count == 0) {
    random.draw();
    return std::unexpected(SelectionFailure{SelectionFailure::Cause::NoLivingCandidate});
  }
  std::int64_t sum = 0;
  for (std::size_t k = 0; k < count; ++k) sum += weights[k];
  if (sum == 0) return std::unexpected(SelectionFailure{SelectionFailure::Cause::DivideByZero});
  std::array<std::int32_t, sim::kTeamMembers> thresholds{};
  std::int64_t running = 0;
  for (std::size_t k = 0; k < count; ++k) {
    running += weights[k];
    const std::int64_t t = running * sim::kFixedOne.raw() / sum;
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max()) {
      return std::unexpected(SelectionFailure{SelectionFailure::Cause::QuotientOverflow});
    }
    thresholds[k] = static_cast<std::int32_t>(t);
  }
  const std::int32_t r = static_cast<std::int32_t>(random.draw() & 0xFFFFu);
  for (std::size_t k = 0; k < count; ++k) {
    if (r < thresholds[k]) return chosen[k];
  }
  return chosen[count - 1];
}

std::uint32_t count_living_tumbets(const SlotTable& slots, std::uint64_t first, std::uint64_t end) {
  std::uint32_t living = 0;
  for (std::uint64_t n = first; n < end && n < sim::kActorSlots; ++n) {
    const sim::MatchActorSlot& s = slots[n];
    if (s.occupied() && s.health.bound == 1 && s.health.record.health != 0) ++living;
  }
  return living;
}

std::expected<TurnResult, MovementSessionError> start_turn(TurnSettlementState& /*state*/,
                                                           TurnCycleRecords& records, SlotTable& slots,
                                                           sim::ActorTableTrailer& trailer, TickWorld& world,
                                                           std::uint8_t team, std::uint8_t tumbet,
                                                           const TickMovementContext& /*context*/,
                                                           TurnStartServices& services) {
  ZK_CHECK(world.configuration != nullptr, "turn start reads the match configuration");
  const configuration::MatchConfiguration& configuration = *world.configuration;

  // The reply record's first flag.
  records.reply_flag = 0;

  // The tumbet: the intelligent selection's draw, or the turn owner's choice.
  std::uint8_t selection_mode = 0;
  {
    const auto environment = world.environment.borrow();
    selection_mode = environment->controller.selection_mode;
  }
  if (selection_mode == kSelectionModeIntelligent) {
    // The turn owner only chooses teams 1 to 6; another team fails as the notice check below would.
    if (team < 1 || team > sim::kRosterTeams)
      return std::unexpected(MovementSessionError::invalid(kNoticeTeamText));
    tumbet = ZK_TRY(select_intelligently(world, slots, trailer, records, team, services));
  }

  ZK_TRY(record_turn_tumbet(world, tumbet));

  // The pending turn notice.
  if (team < 1 || team > sim::kRosterTeams)
    return std::unexpected(MovementSessionError::invalid(kNoticeTeamText));
  if (tumbet > configured_members(configuration, team)) {
    return std::unexpected(MovementSessionError::invalid(kNoticeTumbetText));
  }
  records.pending_turn_notice = TurnNotice{team, tumbet};

  // The turn's marks in the inventory and the presentation, and the round clock.
  std::uint32_t round_clock = 0;
  {
    auto inventory = world.inventory.borrow_mut();
    inventory->manual_selection_locked = 0;
    inventory->inventory.team_planning[team - 1] = 1;
    inventory->inventory.team_turns[team - 1] += 1;
    inventory->inventory.homing_announced[team - 1] = 0;
  }
  records.turn_started = 1;
  records.timed_drop_turn = 1;
  {
    auto sudden_death = world.sudden_death.borrow_mut();
    sudden_death->round_ms = round_up_to_second(sudden_death->round_ms);
    round_clock = sudden_death->round_ms;
  }

  // The tumbet's labels, camera focus and activation.
  const std::uint64_t slot = slot_of(team, tumbet);
  {
    const SlotTable::Mark mark = slots.mark();
    const sim::ActorTableTrailer saved = trailer;
    auto activated = activate_tumbet(world, slots, trailer, records, slot, services);
    if (!activated) {
      slots.rollback(mark);
      trailer = saved;
      return std::unexpected(std::move(activated).error());
    }
    slots.keep(mark);
  }

  // The team's inventory and the tumbet's weapon selection.
  {
    auto journal = world.journal.borrow_mut();
    auto inventory = world.inventory.borrow_mut();
    ZK_TRY(activate_team_inventory(SettlementSlots{slots, trailer}, slot, *journal, team,
                                   inventory->inventory, records.controller, records.delay_announcements));
  }
  {
    const WeaponSelectionInput input = services.weapon_selection_input(world, slot);
    std::expected<void, base::TextError> reset;
    {
      auto journal = world.journal.borrow_mut();
      reset = settle_weapon_selection(SettlementSlots{slots, trailer}, *journal, slot, input,
                                      services.settlement_services());
    }
    if (!reset)
      return std::unexpected(start_failure(world, reset.error().message(), kWeaponSelectionResetLabel));
  }

  // The computer player's task, or the human team's selection pause.
  if (computer_team(configuration, team)) {
    const std::uint64_t first = slot_of(team, 1);
    ZK_TRY(services.start_cpu_turn_task(world, trailer, team,
                                        count_living_tumbets(slots, first, first + sim::kTeamMembers)));
  } else {
    auto journal = world.journal.borrow_mut();
    auto turn = world.turn.borrow_mut();
    ZK_TRY(pause_team_selection(turn->control.selection, *journal, slot,
                                configuration.pre_action_pause_seconds));
  }

  // The team bars slide in.
  services.team_bars_slide_target() = kTeamBarsShown;

  // The tumbet's preparation for its turn: the wind rolled from its position with the configured
  // wind strength.
  {
    auto rolled = roll_turn_wind(SettlementSlots{slots, trailer}, slot, configuration.wind_percent);
    if (!rolled)
      return std::unexpected(start_failure(world, rolled.error().message(), kTurnTumbetPreparationLabel));
  }

  // The round-clock caption in the last three minutes.
  if (round_clock >= 1 && round_clock < kRoundClockCaptionLimit) {
    ZK_TRY(services.raise_round_clock_caption(world, trailer, round_clock));
  }

  if (records.first_start_mark != 0) records.second_start_mark = 1;

  // The tumbet's controls.
  ZK_TRY(services.start_turn_controls(world, slot, team));

  return TurnResult{kTurnResultNewTurn, team, tumbet};
}

}  // namespace zk::engine
