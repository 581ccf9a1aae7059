// Turn-end crate production. The step draws from a copy of the actor table's generator words and
// counts on a copy of the crate counters; both are written back together with the crate record's
// pending byte and the settle word only when the whole step succeeded.
#include "zk/engine/turn_end_crates.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"
#include "zk/sim/spawn_placement.h"

namespace zk::engine {

namespace crate_detail {

// One pixel in 16.16 fixed point; every pixel constant below is multiplied by it before it meets a
// coordinate.
constexpr std::int32_t kPixel = 1 << 16;
constexpr std::int32_t kFallStep = 8;  // pixels
constexpr std::uint32_t kDropAttempts = 75;
constexpr std::uint32_t kDropLeft = 32;
// With kDropLeft this puts the drop column at pixels 32 to 1887.
constexpr std::uint32_t kDropWidth = 1856;
constexpr std::uint32_t kRoofHeightRange = 1920;
constexpr std::uint32_t kOpenHeightRange = 480;
constexpr std::int32_t kWaterMargin = 64;             // pixels above the water level
constexpr std::int32_t kClimbLimit = -256;            // pixels
constexpr std::int32_t kOpenSkyStart = -128;          // pixels
constexpr std::int64_t kNearBodyDistance = 0x400000;  // 64 pixels in 16.16
// Compared with <=, so a count of 4 still goes on to the draws and 5 does not.
constexpr std::int32_t kMaxProductionCount = 4;
constexpr std::uint32_t kForcedTickGap = 9001;
constexpr std::uint32_t kPlacedSettleWord = kHudWaitRedraw;
constexpr std::uint8_t kUnlimitedStockByte = 255;
constexpr std::int32_t kNoContents = -1;

// The range test has to come before the cast: a weapon number of 256 would otherwise wrap to 0 and
// be judged as weapon 0.
bool eligible_weapon(std::int32_t w) noexcept {
  return w >= 0 && w <= sim::kHighestWeapon &&
         sim::weapon_selection_class(static_cast<std::uint8_t>(w), 0, 0) != sim::kNeverEligible;
}

// Takes one draw and keeps its low ten bits. 1024 is not a multiple of 100, so results 0 to 23
// come up 11 times in 1024 and 24 to 99 ten times.
std::uint32_t percent_draw(sim::EngineRandom& play) noexcept {
  return (play.draw() & 0x3FFu) % 100u;
}

// Byte 0 is the lowest: settings 0x04030201 with index 2 gives 3. The index must stay in 0 to 3,
// since shifting a 32-bit value by 32 is undefined.
std::uint8_t settings_byte(std::uint32_t settings, unsigned index) noexcept {
  return static_cast<std::uint8_t>(settings >> (8 * index));
}

CrateProductionError error(CrateProductionError::Cause cause, std::string detail = {}) {
  return CrateProductionError{cause, std::move(detail)};
}

// The sum is formed in 64 bits, so leaving the 32-bit range is detected instead of overflowing.
// From y = 32767 pixels, a step of 8 down gives nothing.
std::optional<std::int32_t> add_pixels(std::int32_t y, std::int32_t pixels) noexcept {
  const std::int64_t next = std::int64_t{y} + std::int64_t{pixels} * kPixel;
  if (next < std::numeric_limits<std::int32_t>::min() || next > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(next);
}

// The health gap check: whether the caller team `caller` is behind the others by `unit` three times.
std::expected<bool, CrateProductionError> caller_behind(const SlotTable& slots,
                                                        const TurnCrateContext& context, std::uint8_t caller,
                                                        std::uint8_t unit) {
  // Counts teams up to the first one without members, so member counts 3, 0, 3 give n = 1.
  std::uint32_t n = 0;
  while (n < kCrateCallerTeams && context.member_counts[n] != 0) ++n;
  // At least two teams are needed, because the average below divides by n - 1.
  if (n < 2) return std::unexpected(error(CrateProductionError::Cause::InvalidTeamCount));
  // Team numbers start at 1 here, so a caller equal to n is still valid.
  if (n < caller) return std::unexpected(error(CrateProductionError::Cause::InvalidTeam));

  std::array<std::int32_t, kCrateCallerTeams> totals{};
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& s = slots[slot];
    if (!s.occupied()) continue;
    ZK_CHECK(s.health.bound == 1, "occupied actor slot has its health bound");
    // Slots are grouped by team, kTeamMembers in a row, so the division gives the zero-based team.
    std::int32_t& total = totals[slot / sim::kTeamMembers];
    // Negative health counts as 0 and cannot lower a team's total.
    if (__builtin_add_overflow(total, std::max(s.health.record.health, 0), &total)) {
      return std::unexpected(error(CrateProductionError::Cause::HealthOverflow));
    }
  }
  const std::int32_t own = totals[caller - 1u];
  std::int32_t others = 0;
  for (std::uint32_t t = 1; t <= n; ++t) {
    if (t == caller) continue;
    if (__builtin_add_overflow(others, totals[t - 1], &others)) {
      return std::unexpected(error(CrateProductionError::Cause::HealthOverflow));
    }
  }
  std::int32_t gap = 0;
  // The caller is measured against the average of the other teams, rounded down. With totals 100,
  // 200 and 250 and caller 1, the average is 225 and the gap 125.
  if (__builtin_sub_overflow(others / static_cast<std::int32_t>(n - 1), own, &gap)) {
    return std::unexpected(error(CrateProductionError::Cause::HealthOverflow));
  }
  // A gap of 125 passes with unit 40 (120) but not with unit 42 (126). A unit of 0 passes as soon
  // as the caller is not above the average.
  return gap >= 3 * std::int32_t{unit};
}

// The contents of a crate that is placed.
struct Contents {
  // Holds kNoContents for a crate without a weapon.
  std::int32_t weapon = 0;
  std::int32_t amount = 0;
};

// Steps 5 to 10 of a production on the working copies; nothing means no crate.
struct Working {
  // Copied from the trailer and the crate record by produce_turn_crate, which drops both copies
  // when the decision fails.
  sim::EngineRandomSet random;
  CrateCounters counters;
};

// Three outcomes: an error, an empty optional for no crate, or the drop point with its contents.
// The order and number of draws are part of the result, because the generator words and the bag
// carry over to later turns even when no crate comes.
std::expected<std::optional<std::pair<std::pair<std::int32_t, std::int32_t>, Contents>>, CrateProductionError>
decide_crate(const SlotTable& slots, const sim::ActorTableTrailer& trailer, const TurnCrateContext& context,
             const CrateRecord& crates, std::uint8_t caller, Working& work, CrateWorldHost& host) {
  using Cause = CrateProductionError::Cause;
  sim::EngineRandom& play = work.random.play;
  CrateCounters& counters = work.counters;
  const std::uint32_t step_count = trailer.actor_step_counter;

  // 4 to 6. Whether a crate comes; the chance doubles for a caller that is behind.
  const std::uint32_t r1 = percent_draw(play);
  std::uint32_t multiplier = 1;
  // The health check runs for only r1 below settings byte 1, so its errors surface only on those
  // turns.
  if (r1 < settings_byte(crates.settings, 1)) {
    if (ZK_TRY(caller_behind(slots, context, caller, settings_byte(crates.settings, 2)))) multiplier = 2;
  }
  const bool behind = multiplier == 2;
  const std::uint32_t r2 = percent_draw(play);
  // Both percent draws are made on every path that gets here. With byte 0 at 60, a caller that is
  // behind compares against 120, which r2 (at most 99) cannot reach, so a crate is certain to pass
  // this step.
  if (r2 >= multiplier * settings_byte(crates.settings, 0)) return std::nullopt;

  // 7. Placement.
  std::optional<std::pair<std::int32_t, std::int32_t>> point;
  if (behind) {
    auto collected = host.collect_crate_points(caller);
    if (!collected) return std::unexpected(error(Cause::Host, std::move(collected).error().message()));
    point = *collected;
  }
  // A caller that is behind also lands here when the host had no point to offer.
  if (!point.has_value()) {
    // The trailer's world height serves as the water level of the search.
    const CrateDropContext drop_context{context.roof, trailer.entry_context.world_height};
    auto drop = find_crate_drop_position(drop_context, work.random, host, false);
    if (!drop) return std::unexpected(error(Cause::Host, std::move(drop).error().message()));
    // No spot means no crate, but the draws spent on the search stay in the working generator.
    if (!drop->found) return std::nullopt;
    point = std::pair{drop->x, drop->y};
  }

  // 8. Candidates: the eligible weapons one time in eight while forced contents are due, else the
  // caller team's stock.
  std::optional<sim::WeightedList> list;
  // The last test uses integer division: with 4 produced the limit is 0 and nothing is forced,
  // with 5 produced one forced crate is allowed. The draw below happens only when all three tests
  // pass.
  if (settings_byte(crates.settings, 3) != 0 && step_count - counters.last_forced_tick >= kForcedTickGap &&
      counters.forced < counters.produced / 5) {
    const std::uint32_t d = play.draw();
    if (((d >> 16) & 0x7u) == 0) list = sim::list_eligible_weapons(crates.tables.third, context.roof ? 1 : 0);
  }
  if (!list.has_value()) {
    // The caller was chosen by living counts, not by member counts, so a team without members is
    // still checked for here.
    if (context.member_counts[caller - 1u] == 0) {
      return std::unexpected(error(Cause::Candidates, fmt::format("InvalidTeam({})", caller)));
    }
    list = sim::list_stocked_weapons(crate_team_stock(crates.team_records[caller - 1u]),
                                     crates.unlimited_counts != 0);
  }

  // 9. Contents. A bag draw is one `play` draw followed by a draw from the six-value bag; an empty
  // bag gives 0 (the `play` draw is still made).
  const std::uint32_t selector_draw = play.draw();
  // The selector is bits 8 to 23 of the draw: 0x12345678 gives 0x3456.
  const sim::PickOutcome pick = sim::pick_weighted(*list, static_cast<std::uint16_t>(selector_draw >> 8));
  if (pick.kind == sim::PickOutcome::Kind::Overflow) {
    return std::unexpected(error(Cause::Candidates, pick.debug_string()));
  }
  auto bag_draw = [&]() -> std::uint32_t {
    const std::uint32_t d = play.draw();
    return counters.bag.try_draw(d).value_or(0);
  };
  // Updates both values that the forced-contents test of step 8 reads, which restarts the tick
  // gap.
  auto count_forced = [&] {
    ++counters.forced;
    counters.last_forced_tick = step_count;
  };
  auto registration = [&](std::int32_t w) -> std::expected<void, CrateProductionError> {
    auto r = host.register_crate_contents(caller, w);
    if (!r) return std::unexpected(error(Cause::Host, std::move(r).error().message()));
    return {};
  };

  const bool stock = context.stock_only;
  Contents contents;
  // Nothing could be picked. Outside stock-only mode the crate still comes, with weapon 0 and
  // amount 1, and the bag draw is made just to advance the generator and the bag.
  if (pick.kind == sim::PickOutcome::Kind::Nothing) {
    if (stock) return std::nullopt;
    (void)bag_draw();
    contents = {0, 1};
  } else if (pick.present == 0) {
    if (!stock) (void)bag_draw();
    count_forced();
    // Registered before the crate is constructed, as in the branches below; an error here ends the
    // step.
    ZK_TRY(registration(kNoContents));
    contents = {kNoContents, crates.tables.first[sim::kHighestWeapon]};
  } else {
    const std::int32_t w = pick.weapon;
    // The index is capped so that a weapon number above kHighestWeapon still reads inside the
    // table.
    const std::int32_t amount = crates.tables.second[std::min<std::size_t>(pick.weapon, sim::kHighestWeapon)];
    // Stock-only mode makes no bag draw, and weapon 0 means no crate instead of a substitute.
    if (stock) {
      if (eligible_weapon(w)) {
        count_forced();
        ZK_TRY(registration(w));
      } else if (w == 0) {
        return std::nullopt;
      } else {
        ++counters.produced;
        ZK_TRY(registration(w));
      }
      contents = {w, amount};
    } else {
      // Drawn before the weapon is examined, so the bag advances the same way whichever branch
      // follows.
      const std::uint32_t b = bag_draw();
      if (eligible_weapon(w)) {
        count_forced();
        ZK_TRY(registration(w));
        contents = {w, amount};
      } else if (b != 0 || behind) {
        // A nonzero bag value, or a caller that is behind, replaces an ordinary weapon with weapon
        // 0 and amount 1. Neither counter moves and nothing is registered.
        contents = {0, 1};
      } else if (w == 0) {
        // Weapon 0 takes its amount from the table, and it is not counted as produced.
        contents = {0, crates.tables.second[0]};
      } else {
        ++counters.produced;
        ZK_TRY(registration(w));
        contents = {w, amount};
      }
    }
  }

  // 10. The crate.
  if (auto built = host.construct_crate(point->first, point->second, contents.weapon, contents.amount, 0);
      !built) {
    return std::unexpected(error(Cause::Host, std::move(built).error().message()));
  }
  return std::pair{*point, contents};
}

// The team totals of the live slots, for a settlement that has not taken its totals yet.
std::array<std::int32_t, kCrateCallerTeams> live_totals(const SlotTable& slots) {
  std::array<std::int32_t, kCrateCallerTeams> totals{};
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& s = slots[slot];
    // Unlike caller_behind, a slot without a health bound is skipped here instead of failing the
    // check.
    if (!s.occupied() || s.health.bound != 1) continue;
    std::int32_t& total = totals[slot / sim::kTeamMembers];
    // The total stops at the 32-bit maximum rather than reporting an overflow.
    total = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t{total} + std::max(s.health.record.health, 0), std::numeric_limits<std::int32_t>::max()));
  }
  return totals;
}

}  // namespace crate_detail

base::TextError ground_search_error_text(const GroundQueryFailure& failure) {
  if (failure.coordinate_overflow) return base::TextError(kGroundSearchOverflowText);
  return base::TextError(fmt::format("World-object construction query failed: {}", failure.text));
}

// The detail text appears for Candidates and Host; the other causes print their bare name.
std::string CrateProductionError::debug_string() const {
  switch (cause) {
    case Cause::InvalidTeamCount:
      return "InvalidTeamCount";
    case Cause::InvalidTeam:
      return "InvalidTeam";
    case Cause::HealthOverflow:
      return "HealthOverflow";
    case Cause::Candidates:
      return fmt::format("Candidates({})", detail);
    case Cause::Host:
      return fmt::format("Host({})", base::quoted(detail));
  }
  return "Host";
}

sim::TeamWeaponState crate_team_stock(const sim::TeamCrateRecord& record) noexcept {
  sim::TeamWeaponState stock{};
  for (std::size_t i = 0; i < stock.size(); ++i) {
    if (record.present == 0) {
      // A team without a record gets -1 and a count of 0 for every weapon.
      stock[i] = {-1, 0, false};
      continue;
    }
    const std::uint8_t b = record.bytes[i];
    // An unlimited weapon has a negative count, as in the ammunition table: it is listed only when
    // unlimited flags count.
    stock[i] = b == crate_detail::kUnlimitedStockByte ? sim::WeaponStock{0, -1, true}
                                                      : sim::WeaponStock{0, std::int32_t{b}, false};
  }
  return stock;
}

// Each attempt takes two draws, so a search uses at most 150. The draws advance the caller's
// generator directly, also on failure.
std::expected<CrateDrop, base::TextError> find_crate_drop_position(const CrateDropContext& context,
                                                                   sim::EngineRandomSet& random,
                                                                   CrateWorldHost& host, bool land_directly) {
  using namespace crate_detail;
  // The drop height range stays 1,920 rows with a roof although the world has 696 rows: draws below
  // the world fall to the water and are rejected, so a roofed match loses about two draws in three
  // but still finds its spot among 75 attempts.
  const std::int64_t waterline = (std::int64_t{context.water_level} - kWaterMargin) * kPixel;
  const std::uint32_t range = context.roof ? kRoofHeightRange : kOpenHeightRange;

  // True means the footprint is blocked, not that the crate fits.
  auto fit = [&](std::int32_t x, std::int32_t y) -> std::expected<bool, base::TextError> {
    auto blocked = host.fit_object_footprint(x, y, kCrateFootprintCode);
    if (!blocked) return std::unexpected(ground_search_error_text(blocked.error()));
    return *blocked;
  };
  const base::TextError overflow(kGroundSearchOverflowText);

  for (std::uint32_t attempt = 0; attempt < kDropAttempts; ++attempt) {
    const std::uint32_t d1 = random.play.draw();
    const std::uint32_t d2 = random.play.draw();
    // A low word of 2048 gives 2048 % 1856 = 192, plus 32, so column 224.
    const std::int32_t x = static_cast<std::int32_t>(kDropLeft + (d1 & 0xFFFFu) % kDropWidth) * kPixel;
    std::int32_t y = static_cast<std::int32_t>((d2 & 0xFFFFu) % range) * kPixel;

    if (ZK_TRY(fit(x, y))) continue;

    // Fall in 8-pixel steps onto ground; a fall that reaches the water line finds none.
    bool ground = false;
    for (;;) {
      const std::optional<std::int32_t> below = add_pixels(y, kFallStep);
      if (!below.has_value()) return std::unexpected(overflow);
      // y stays the last free position while the one below is probed, so a crate lands just above
      // the blocked spot.
      if (ZK_TRY(fit(x, *below))) {
        ground = true;
        break;
      }
      // Tested after the ground probe, so ground directly under the line still counts. With a
      // water level of 696 the line is 632: a fall from 600 reaches 632, probes 640, and gives up
      // if that is free.
      if (std::int64_t{y} >= waterline) break;
      y = *below;
    }
    if (!ground) continue;
    const std::int32_t landing = y;

    // The start: straight at the landing point, or as high as open space above it reaches.
    std::int32_t start = landing;
    if (!land_directly) {
      // The limit is tested before each step, so the climb can pass it by less than one step: from
      // 100 it ends at -260.
      while (start > kClimbLimit * kPixel) {
        const std::optional<std::int32_t> above = add_pixels(start, -kFallStep);
        if (!above.has_value()) return std::unexpected(overflow);
        if (ZK_TRY(fit(x, *above))) break;
        start = *above;
      }
      // Without a roof the climb must reach pixel -128 or higher, which rejects landing points
      // under an overhang.
      if (!context.roof && start > kOpenSkyStart * kPixel) continue;
    }

    // The distance is measured from the landing point, in whole pixels, not from the higher start.
    const std::optional<std::int64_t> nearest =
        host.nearest_body_distance(x >> 16, landing >> 16, kCrateNearBodyMask);
    // No body at all accepts the spot, and so does a distance of exactly 64 pixels.
    if (nearest.has_value() && *nearest < kNearBodyDistance) continue;

    return CrateDrop{true, x, start};
  }
  return CrateDrop{};
}

// On an error, produced, the trailer, the counters, the pending byte and the settle word keep
// their old values.
std::expected<void, base::TextError> produce_turn_crate(std::uint8_t& produced, const SlotTable& slots,
                                                        sim::ActorTableTrailer& trailer,
                                                        const TurnCrateContext& context,
                                                        CrateWorldHost& host) {
  using namespace crate_detail;
  ZK_CHECK(context.crates != nullptr && context.settle_word != nullptr,
           "turn crate context holds its records");
  CrateRecord& crates = *context.crates;

  // 1. The caller: the first team from the stored position on, cyclically, that still lives.
  const std::uint64_t l = context.team_records;
  std::optional<std::uint8_t> caller;
  // With no teams the loop body does not run, which also avoids the modulo by zero. With 4 teams,
  // position 3 and only position 1 alive, it tries 3, 0, 1 and picks caller 2.
  for (std::uint64_t k = 0; k < l && !caller.has_value(); ++k) {
    const std::uint64_t position = (context.caller_position % l + k) % l;
    ZK_CHECK(position < kCrateCallerTeams, "settled crate caller position");
    if (context.living_counts[position] > 0) caller = static_cast<std::uint8_t>(position + 1);
  }
  // Checked before the pending byte, so a match without a living team fails even when no crate is
  // due.
  if (!caller.has_value()) return std::unexpected(base::TextError(kNoCrateCallerText));

  // 2, 3. Nothing is due, or enough crates were produced.
  if (crates.pending != 1) {
    produced = 0;
    return {};
  }
  Working work{trailer.random, crates.crate_counters};
  std::optional<std::pair<std::pair<std::int32_t, std::int32_t>, Contents>> crate;
  // Above the limit no draw is made, and the write-back below stores unchanged copies.
  if (crates.production_count <= kMaxProductionCount) {
    auto decided = decide_crate(slots, trailer, context, crates, *caller, work, host);
    if (!decided) {
      return std::unexpected(
          base::TextError(fmt::format("Turn crate production failed: {}", decided.error().debug_string())));
    }
    crate = *decided;
  }

  // 10, 11. Write back the draws and counters; a placed crate also clears `pending`.
  trailer.random = work.random;
  crates.crate_counters = work.counters;
  if (crate.has_value()) {
    *context.settle_word = kPlacedSettleWord;
    // Cleared only for a placed crate; otherwise it stays 1 and a later call tries again.
    crates.pending = 0;
    produced = 1;
  } else {
    produced = 0;
  }
  return {};
}

// Gathers the context from the settlement state, configuration, turn and terrain, then reports
// whether a crate was placed.
std::expected<bool, MovementSessionError> drop_turn_end_crates(TurnSettlementState& state,
                                                               const SlotTable& slots,
                                                               sim::ActorTableTrailer& trailer,
                                                               TickWorld& world, TurnCrateSource& source,
                                                               CrateWorldHost& host) {
  using namespace crate_detail;
  ZK_CHECK(world.configuration != nullptr && world.terrain != nullptr,
           "turn crates have a configuration and terrain");
  const configuration::MatchConfiguration& configuration = *world.configuration;

  TurnCrateContext context;
  context.team_records = configuration.teams.size();
  // The per-team arrays hold kCrateCallerTeams entries, so the copy is capped, while team_records
  // keeps the full count.
  const std::size_t teams = std::min<std::size_t>(configuration.teams.size(), kCrateCallerTeams);
  for (std::size_t t = 0; t < teams; ++t) context.member_counts[t] = configuration.roster[t].count;
  // Either source works as a living count, because the caller search only asks whether a team's
  // health total is above 0.
  context.living_counts = state.totals_recorded ? state.team_totals : live_totals(slots);
  context.caller_position = world.turn.borrow()->turn.current_team;
  context.roof = world.terrain->roof;
  context.stock_only = source.stock_only();
  context.crates = &source.crate_record();
  // Points into the settlement state, so a placed crate changes its wait code directly.
  context.settle_word = &state.hud_wait_code;

  std::uint8_t produced = 0;
  if (auto r = produce_turn_crate(produced, slots, trailer, context, host); !r) {
    *world.last_failure.borrow_mut() = std::move(r).error().message();
    // The detailed message goes to the world's last failure; the returned error carries just the
    // label.
    return std::unexpected(MovementSessionError::invalid(kTurnCrateLabel));
  }
  return produced == 1;
}

}  // namespace zk::engine
