/*
 * Advances the team bars, the rising water, the ambient loop's gain and the announcements by one
 * tick, and paces the timed drops. advance_team_bars runs its steps in a fixed order on local
 * copies and writes them back only when all have succeeded; on failure it rolls the journal back
 * if it was marked. step_timed_drops stands apart and works on its own copies. Progress, positions
 * and gains are 16.16 words with 65,536 as one, and a negative progress or swap index means that
 * nothing is running.
 */
#include "zk/engine/team_bars.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/engine/tick_world.h"
#include "zk/engine/turn_settlement.h"

namespace zk::engine {

using base::TextError;

namespace {

// Row swap: the progress per tick, and the progress from which the next tick exchanges the rows.
constexpr std::int32_t kTbSwapStep = 3932;
// Tested against the progress from before the tick's step: starting at 0, the first such value at
// or above 61,604 is 62,912, so the rows are exchanged in the 17th tick.
constexpr std::int32_t kTbSwapExchange = 61604;

// Row drop: the fall's acceleration per tick and the slowest bounce that keeps the row.
constexpr std::int32_t kTbDropAcceleration = 524;
// Compared with the speed left after a bounce has taken off a quarter. An impact at 873 leaves 654
// and removes the row; one at 874 leaves 655 and bounces on.
constexpr std::int32_t kTbDropKeepSpeed = 655;

// The snap distance is larger than the step, so the slide walks 3,276 at a time and jumps the last
// 6,553 or less without overshooting.
constexpr std::int32_t kTbSlideStep = 3276;
constexpr std::int32_t kTbSlideSnap = 6553;
constexpr std::int32_t kTbBarStep = 655;

constexpr std::int32_t kTbTickMs = 20;
constexpr std::int32_t kTbWaterBoundPx = 160;
constexpr std::int32_t kTbWaterViewPx = 480;
constexpr std::int32_t kTbRemovalMarginPx = 40;

// Added to the triangle while the envelope runs, so the aim goes from 13,107 at the ends to 78,643
// at the peak; the clamp on the gain cuts off what lies above 65,536.
constexpr std::int32_t kTbEnvelopeFloor = 13107;
constexpr std::int32_t kTbGainStep = 3276;

// A fade takes 15 ticks each way: 14 steps cover 64,218 and the 15th passes the end.
constexpr std::int32_t kTbAnnouncementFade = 4587;

// Keeps the low 32 bits. The detour through unsigned types gives a defined wrap where signed
// 32-bit arithmetic would overflow.
constexpr std::int32_t bars_wrap32(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

constexpr std::int32_t bars_wrapping_add(std::int32_t a, std::int32_t b) noexcept {
  return bars_wrap32(std::int64_t{a} + b);
}

// 50 x a 32-bit word, wrapping; refused when it wraps to 0.
std::expected<std::int32_t, TextError> bars_wrapped50_divisor(std::int32_t word) {
  // The product wraps to 0 for just two words, 0 and the lowest 32-bit value. With ticks of 20 ms,
  // 50 make a second: a word of 5 gives a divisor of 250 and a step of 262, which takes a progress
  // from 0 past 65,536 in 251 ticks.
  const std::int32_t divisor = bars_wrap32(std::int64_t{word} * 50);
  if (divisor == 0) return std::unexpected(TextError(fmt::format(kZeroWrappedDivisorFormat, word)));
  return divisor;
}

// 65,536 / divisor, truncating toward zero (the divisor is not 0).
constexpr std::int32_t bars_progress_step(std::int32_t divisor) noexcept {
  return bars_wrap32(std::int64_t{sim::kFixedOne.raw()} / divisor);
}

// Returns the target itself once the distance is within snap, limits included. The step must not
// exceed snap: then a step stays between value and target, so it neither overshoots nor overflows.
// The distance is taken in 64 bits because two 32-bit words can lie further apart than one such
// word can hold.
constexpr std::int32_t bars_move_toward(std::int32_t value, std::int32_t target, std::int32_t step,
                                        std::int32_t snap) noexcept {
  const std::int64_t d = std::int64_t{target} - value;
  if (d <= snap && d >= -std::int64_t{snap}) return target;
  return d > 0 ? value + step : value - step;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void step_slide_hold(TeamBarMotion& motion) noexcept {
  // A hold of 0 means no countdown is running and leaves the target alone. The tick that counts 1
  // down to 0 resets the target, and step_bar_slide, which runs later in the same tick, already
  // moves toward it.
  if (motion.slide_hold == 0) return;
  --motion.slide_hold;
  if (motion.slide_hold == 0) motion.slide_target = 0;
}

void step_row_swap(std::span<std::uint32_t> rows, TeamOrderWords& order) {
  if (order.order_swap_index < 0) return;
  const std::int32_t before = order.order_swap_progress;
  order.order_swap_progress = bars_wrapping_add(before, kTbSwapStep);
  // The test uses the old progress, so the step past the threshold is stored first and the
  // exchange follows one tick later. Clearing the index ends the swap; the progress keeps its last
  // value.
  if (before < kTbSwapExchange) return;
  const auto row = static_cast<std::size_t>(order.order_swap_index);
  ZK_CHECK(row + 1 < rows.size(), "team bar swap row has a row below it");
  std::swap(rows[row], rows[row + 1]);
  order.order_swap_index = -1;
}

std::expected<void, TextError> step_row_drop(TeamBarRows bars, RequestJournal& journal,
                                             const CueRoster& roster) {
  // Both words are changed on copies because pushing the cue can fail; an error then leaves the
  // bars as they were.
  TeamOrderWords order = bars.order;
  TeamBarMotion motion = bars.motion;
  bool remove_row = false;
  std::optional<CommonCueRecord> bounce;
  if (order.order_shift_mode == kRowDropFalling) {
    motion.drop_speed = bars_wrapping_add(motion.drop_speed, kTbDropAcceleration);
    order.order_shift_amount = bars_wrapping_add(order.order_shift_amount, motion.drop_speed);
    // From rest the fall needs 16 ticks, as 524 x (1 + 2 + ... + 16) = 71,264 is the first sum to
    // reach 65,536. The bouncing phase then starts again from offset 0 and speed 0.
    if (order.order_shift_amount >= sim::kFixedOne.raw()) {
      order.order_shift_mode = kRowDropBouncing;
      order.order_shift_amount = 0;
      motion.drop_speed = 0;
    }
  } else if (order.order_shift_mode == kRowDropBouncing) {
    motion.drop_speed = bars_wrapping_add(motion.drop_speed, kTbDropAcceleration);
    order.order_shift_amount = bars_wrapping_add(order.order_shift_amount, motion.drop_speed);
    if (order.order_shift_amount >= sim::kFixedOne.raw()) {
      // The offset is pinned to the floor before the speed turns round, so the next tick starts
      // upward from exactly 65,536. A first impact at 8,384 turns into -6,288, and the cue gets 4
      // x 8,384 = 33,536 as its last argument.
      order.order_shift_amount = sim::kFixedOne.raw();
      const std::int32_t speed = motion.drop_speed;
      const std::int64_t size = speed < 0 ? -std::int64_t{speed} : std::int64_t{speed};
      motion.drop_speed = bars_wrap32(-(std::int64_t{3} * speed / 4));
      bounce = turn_flow_environment_cue(kRowBounceSound, sim::kFixedOne.raw(), bars_wrap32(4 * size));
      const std::int32_t after = motion.drop_speed;
      if (after > -kTbDropKeepSpeed && after < kTbDropKeepSpeed) remove_row = true;
    }
  }
  if (remove_row) {
    ZK_CHECK(
        order.order_shift_index >= 0 && static_cast<std::size_t>(order.order_shift_index) < bars.rows.size(),
        "dropping team bar row lies within the rows");
  }
  // The cue goes out before the row is cleared, so a refused cue also keeps the row. The last
  // bounce, which removes the row, still sounds.
  if (bounce) ZK_TRY(push_common_cue_receipt(journal, *bounce, roster));
  if (remove_row) {
    bars.rows[static_cast<std::size_t>(order.order_shift_index)] = 0;
    order.order_shift_mode = kRowDropNone;
  }
  bars.order = order;
  bars.motion = motion;
  return {};
}

void step_bar_slide(TeamBarMotion& motion) noexcept {
  motion.slide_position =
      bars_move_toward(motion.slide_position, motion.slide_target, kTbSlideStep, kTbSlideSnap);
}

// ---------------------------------------------------------------------------------------------

TeamBarSums team_bar_sums(const SlotTable& slots) {
  // Slots are grouped by team in runs of kTeamMembers. The bar sum adds the damage total to the
  // health, while the health sum alone feeds the maximum in step_health_bars.
  TeamBarSums sums;
  for (std::size_t slot = 0; slot < sim::kActorSlots; ++slot) {
    const sim::MatchActorSlot& s = slots[slot];
    if (!s.occupied() || s.health.bound != 1) continue;
    const std::size_t team = slot / sim::kTeamMembers;
    sums.health[team] += s.health.record.health;
    sums.bar[team] += std::int64_t{s.health.record.health} + s.health.record.damage_total;
  }
  return sums;
}

std::int32_t team_bar_target(std::int64_t bar_sum, std::int32_t maximum) noexcept {
  // |bar sum| stays far below 2^47 (48 slots of at most 2^32 each), so the product fits in 64 bits.
  const std::int64_t q = bar_sum * sim::kFixedOne.raw() / maximum;
  // maximum must not be 0, which step_health_bars ensures. A bar sum of 150 against a maximum of
  // 200 gives 49,152, three quarters; a quotient beyond 32 bits is clamped instead of wrapping.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::expected<void, TextError> step_health_bars(HealthBars& bars, const SlotTable& slots,
                                                std::uint32_t& hud_wait) {
  const TeamBarSums sums = team_bar_sums(slots);
  std::int64_t maximum = bars.maximum;
  // The maximum only grows, apart from the cap at the 32-bit limit: a team that loses health does
  // not rescale the bars, while a team sum above the old maximum does.
  for (const std::int64_t h : sums.health) maximum = std::max(maximum, h);
  if (maximum <= 0) return std::unexpected(TextError(kTeamBarDenominatorText));
  HealthBars next = bars;
  // Team health sums are at most 8 x 9,999; the bound only guards slots built outside the rules.
  next.maximum =
      static_cast<std::int32_t>(std::min<std::int64_t>(maximum, std::numeric_limits<std::int32_t>::max()));
  bool changed = false;
  for (std::size_t t = 0; t < next.target.size(); ++t) {
    next.target[t] = team_bar_target(sums.bar[t], next.maximum);
    // Compared with the value shown before this tick's step, so the tick that lands on the target
    // still asks for a redraw and the next one does not. A bar going from 65,536 to 49,152 takes
    // 26 ticks, the last of them a snap over 9.
    if (next.target[t] != bars.displayed[t]) changed = true;
    next.displayed[t] = bars_move_toward(bars.displayed[t], next.target[t], kTbBarStep, kTbBarStep);
  }
  bars = next;
  if (changed) hud_wait = kHudWaitRedraw;
  return {};
}

// ---------------------------------------------------------------------------------------------

EnvironmentWords environment_words(Environment& e) noexcept {
  // The result refers to the fields of the environment passed in, so a step that takes it by value
  // still writes through to them. The environment must outlive it.
  return EnvironmentWords{e.water_start,       e.water_target,           e.water_progress,
                          e.water_coefficient, e.environmental_progress, e.environmental_value,
                          e.envelope_gain,     e.envelope_triangle,      e.controller};
}

EnvironmentWords environment_words(TickEnvironment& e) noexcept {
  return EnvironmentWords{e.water_start,       e.water_target,           e.water_progress,
                          e.water_coefficient, e.environmental_progress, e.environmental_value,
                          e.envelope_gain,     e.envelope_triangle,      e.controller};
}

std::int32_t water_level(std::int32_t start, std::int32_t target, std::int32_t progress) noexcept {
  // The product is formed in 64 bits and shifted back to 16.16. From 100 to 80 at progress 32,768
  // the change is -10, so the level is 90; the last shift drops the fraction, rounding down.
  const std::int64_t product = (std::int64_t{target} - start) * progress;
  const std::int32_t sum = bars_wrapping_add(start, bars_wrap32(product >> 16));
  return sum >> 16;
}

std::int32_t current_water_level(const Environment& environment) noexcept {
  // With no rise running, the start word alone gives the level.
  if (environment.water_progress < 0) return environment.water_start >> 16;
  return water_level(environment.water_start, environment.water_target, environment.water_progress);
}

std::expected<void, TextError> step_water_rise(EnvironmentWords env, std::int32_t& water_line,
                                               std::uint32_t& hud_wait, WaterRowRule& rule) {
  if (env.water_progress < 0) return {};
  // Checked before any row is applied, so a refused coefficient has no effect on the world.
  const std::int32_t divisor = ZK_TRY(bars_wrapped50_divisor(env.water_coefficient));
  std::int32_t level = water_level(env.water_start, env.water_target, env.water_progress);
  std::int32_t line = water_line;
  // Smaller row numbers lie higher. A line at 90 and a level of 87 apply rows 89, 88 and 87 in
  // that order, one by one, so no row is skipped when the level jumps. A level at or below the
  // line applies nothing, and the line never sinks.
  if (level < line) {
    for (std::int32_t row = line - 1; row >= level; --row) {
      ZK_TRY(rule.apply_water_row(row));
      line = row;
    }
  } else {
    level = line;
  }
  Controller controller = env.controller;
  const std::int64_t candidate = (std::int64_t{level} + kTbWaterBoundPx) * sim::kFixedOne.raw();
  if (((candidate - controller.top_fixed) >> 16) >= kTbWaterViewPx) {
    controller.lower_fixed = bars_wrap32(candidate);
  } else {
    controller.lower_fixed = bars_wrapping_add(controller.left_fixed, kTbWaterViewPx * sim::kFixedOne.raw());
  }
  // Follows the lower bound just set: a bound of 660 puts the removal line at 700.
  controller.removal_y = (controller.lower_fixed >> 16) + kTbRemovalMarginPx;
  // The level above used the progress from before this step. Reaching 65,536 stores -1, which
  // makes the next call return at once.
  std::int32_t progress = bars_wrapping_add(env.water_progress, bars_progress_step(divisor));
  if (progress >= sim::kFixedOne.raw()) progress = -1;

  water_line = line;
  env.controller = controller;
  env.water_progress = progress;
  hud_wait = kHudWaitRedraw;
  return {};
}

std::expected<void, TextError> step_ambient_envelope(EnvironmentWords env, AmbientLoop& loop,
                                                     std::uint32_t& hud_wait) {
  // When the envelope is idle the triangle keeps its last value and the aim is 0, so the gain
  // fades out over the following ticks.
  std::int32_t triangle = env.envelope_triangle;
  std::int32_t aim = 0;
  std::int32_t progress = env.environmental_progress;
  const bool running = progress >= 0;
  if (running) {
    const std::int32_t divisor = ZK_TRY(bars_wrapped50_divisor(env.environmental_value));
    // Rises to 65,536 at the halfway point and falls back: progress 16,384 and 49,152 both give
    // 32,768.
    triangle = progress < sim::kFixedOne.raw() / 2 ? 2 * progress : 2 * sim::kFixedOne.raw() - 2 * progress;
    aim = triangle + kTbEnvelopeFloor;
    progress = bars_wrapping_add(progress, bars_progress_step(divisor));
    if (progress >= sim::kFixedOne.raw()) progress = -1;
  }
  std::int32_t gain = env.envelope_gain;
  if (gain < aim) {
    // A rise that would pass the aim is left out, so a gain of 10,000 stays put under an aim of
    // 13,107. A fall is not held back in this way and may end below the aim; the clamp stops it at
    // 0.
    const std::int32_t raised = gain + kTbGainStep;
    if (raised <= aim) gain = raised;
  } else if (gain > aim) {
    gain -= kTbGainStep;
  }
  gain = std::clamp(gain, 0, sim::kFixedOne.raw());

  // Only a running envelope asks for a redraw; the fade-out after it changes just the loop.
  if (running) hud_wait = kHudWaitRedraw;
  env.envelope_triangle = triangle;
  env.environmental_progress = progress;
  env.envelope_gain = gain;
  loop = AmbientLoop{1, triangle, aim, gain, bars_wrap32(std::int64_t{gain} * 8)};
  return {};
}

// ---------------------------------------------------------------------------------------------

std::uint32_t pending_announcements(const AnnouncementQueue& queue) noexcept {
  // Equal ends mean an empty queue, so it can hold one entry fewer than it has slots. Once tail
  // has wrapped below head, the unsigned difference gives the right count only if
  // kAnnouncementSlots is a power of two.
  return (queue.tail - queue.head) % kAnnouncementSlots;
}

std::int32_t announcement_hold_limit(std::uint32_t pending) noexcept {
  // Read afresh in each tick of the hold, so an announcement that arrives meanwhile shortens the
  // one on show. The limit must be exceeded: 2,000 ms lasts 101 ticks of 20 ms.
  if (pending <= 1) return 2000;
  if (pending == 2) return 1500;
  return 1000;
}

void step_announcements(AnnouncementQueue& queue) noexcept {
  const std::uint32_t pending = pending_announcements(queue);
  if (pending == 0) return;
  // Phase 0 starts the head entry, 1 fades it in, 2 holds it and 3 fades it out. Head moves on
  // only at the end of phase 3, so the entry counts as pending for as long as it is visible.
  switch (queue.phase) {
    case 0:
      queue.phase = 1;
      queue.opacity = 0;
      break;
    case 1:
      queue.opacity += kTbAnnouncementFade;
      if (queue.opacity > sim::kFixedOne.raw() - 1) {
        queue.opacity = sim::kFixedOne.raw();
        queue.phase = 2;
        queue.hold_ms = 0;
      }
      break;
    case 2:
      queue.hold_ms += kTbTickMs;
      if (queue.hold_ms > announcement_hold_limit(pending)) queue.phase = 3;
      break;
    case 3:
      queue.opacity -= kTbAnnouncementFade;
      if (queue.opacity <= 0) {
        queue.phase = 0;
        queue.head = (queue.head + 1) % kAnnouncementSlots;
      }
      break;
    default:
      break;
  }
}

RootHudDisplay show_root_captions(AnnouncementQueue& queue, const RootHud& hud) noexcept {
  const auto read = static_cast<std::uint32_t>(hud.read % kRootHudEntries);
  // An active phase leaves a timer of at least 1 behind, so a timer of 0 here means that it was
  // reset elsewhere. That, or a moved read position, restarts the queue at the HUD's entry.
  const bool emptied = queue.phase != 0 && hud.timer == 0;
  if (emptied || read != queue.head % kAnnouncementSlots) {
    queue.head = read;
    queue.phase = 0;
    queue.hold_ms = 0;
    queue.opacity = 0;
  }
  queue.tail = static_cast<std::uint32_t>(hud.write % kRootHudEntries);
  step_announcements(queue);
  RootHudDisplay display;
  display.read = queue.head % kAnnouncementSlots;
  // The caller stores this back, which keeps the timer above 0 while a caption is active and
  // returns it to 0 when the phase ends.
  display.timer = queue.phase != 0 ? hud.timer + 1 : 0;
  return display;
}

std::expected<void, TextError> advance_team_bars(TeamBarSettlement target, const SlotTable& slots,
                                                 RequestJournal& journal, const CueRoster& roster,
                                                 WaterRowRule& rule) {
  // Every step runs on copies; the journal is marked for the bounce cue. Only a settlement whose
  // eight steps all succeeded is written back. The rows of a match (one per team) are copied on the
  // stack; a longer list, only ever built outside the rules, goes to the heap.
  std::array<std::uint32_t, kRootHudTeamLimit> row_buffer{};
  std::vector<std::uint32_t> row_heap;
  std::span<std::uint32_t> rows;
  if (target.bars.rows.size() <= row_buffer.size()) {
    std::ranges::copy(target.bars.rows, row_buffer.begin());
    rows = std::span(row_buffer).first(target.bars.rows.size());
  } else {
    row_heap.assign(target.bars.rows.begin(), target.bars.rows.end());
    rows = row_heap;
  }
  TeamOrderWords order = target.bars.order;
  TeamBarMotion motion = target.bars.motion;
  HealthBars health_bars = target.health_bars;
  std::int32_t water_start = target.environment.water_start;
  std::int32_t water_target = target.environment.water_target;
  std::int32_t water_progress = target.environment.water_progress;
  std::int32_t water_coefficient = target.environment.water_coefficient;
  std::int32_t environmental_progress = target.environment.environmental_progress;
  std::int32_t environmental_value = target.environment.environmental_value;
  std::int32_t envelope_gain = target.environment.envelope_gain;
  std::int32_t envelope_triangle = target.environment.envelope_triangle;
  Controller controller = target.environment.controller;
  // Refers to the locals above, so the water and envelope steps change these copies and not the
  // target.
  EnvironmentWords env{water_start,       water_target,           water_progress,
                       water_coefficient, environmental_progress, environmental_value,
                       envelope_gain,     envelope_triangle,      controller};
  AnnouncementQueue announcements = target.announcements;
  std::optional<RootHudDisplay> caption_display;
  AmbientLoop ambient = target.ambient;
  std::int32_t water_line = target.water_line;
  std::uint32_t hud_wait = target.hud_wait;

  // Only the bounce of a dropping row writes the journal (the water rule is handed no journal, and
  // is marked for all the same while it runs): without either, the journal needs no mark.
  std::optional<RequestJournal::Mark> mark;
  // Inside the lambda ZK_TRY leaves only the lambda, so a failing step still reaches the rollback
  // below.
  auto result = [&]() -> std::expected<void, TextError> {
    step_slide_hold(motion);
    step_row_swap(rows, order);
    // Decided before step_row_drop, which may push the cue and may also end the bouncing mode.
    if (order.order_shift_mode == kRowDropBouncing || water_progress >= 0) mark = journal.mark();
    ZK_TRY(step_row_drop(TeamBarRows{rows, order, motion}, journal, roster));
    step_bar_slide(motion);
    ZK_TRY(step_health_bars(health_bars, slots, hud_wait));
    ZK_TRY(step_water_rise(env, water_line, hud_wait, rule));
    ZK_TRY(step_ambient_envelope(env, ambient, hud_wait));
    if (target.captions != nullptr) {
      caption_display = show_root_captions(announcements, *target.captions);
    } else {
      step_announcements(announcements);
    }
    return {};
  }();
  if (!result) {
    if (mark) journal.rollback(std::move(*mark));
    return result;
  }
  if (mark) journal.keep(*mark);
  std::copy(rows.begin(), rows.end(), target.bars.rows.begin());
  target.bars.order = order;
  target.bars.motion = motion;
  target.health_bars = health_bars;
  target.environment.water_start = water_start;
  target.environment.water_target = water_target;
  target.environment.water_progress = water_progress;
  target.environment.water_coefficient = water_coefficient;
  target.environment.environmental_progress = environmental_progress;
  target.environment.environmental_value = environmental_value;
  target.environment.envelope_gain = envelope_gain;
  target.environment.envelope_triangle = envelope_triangle;
  target.environment.controller = controller;
  target.announcements = announcements;
  if (caption_display) {
    target.captions->read = caption_display->read;
    target.captions->timer = caption_display->timer;
  }
  target.ambient = ambient;
  target.water_line = water_line;
  target.hud_wait = hud_wait;
  return {};
}

// ---------------------------------------------------------------------------------------------

std::optional<DropEntry> draw_drop_entry(DropBag& bag, std::uint32_t value) noexcept {
  // Returning here also keeps the modulo below from dividing by 0. With 10 entries left, a value
  // of 0x12345 gives 0x123 = 291, index 1, and the bag receives 256.
  if (bag.available_len == 0) return std::nullopt;
  // The bag reads bits 8 to 23 of its selector; the drop draw takes all of value >> 8 modulo the
  // entries left, so the index is reduced here and handed to the bag in those bits.
  const std::uint32_t index = (value >> 8) % bag.available_len;
  return bag.draw(index << 8);
}

std::expected<void, TextError> step_timed_drops(TimedDrops& drops, std::uint32_t& hud_wait,
                                                sim::EngineRandom& random, DropPlacement& placement) {
  if (drops.pending <= 0) return {};
  // The bag, the countdown and the random state advance on copies, so a failed registration leaves
  // all three as they were.
  TimedDrops next = drops;
  sim::EngineRandom word = random;
  const std::int32_t before = next.countdown_ms;
  next.countdown_ms = before - kTbTickMs;
  // A countdown of 40 goes to 20 in one tick and fires in the next, since 20 or less counts as run
  // out.
  if (before <= kTbTickMs) {
    next.countdown_ms = kDropIntervalMs;
    // Drawn before the bag is looked at, so a due drop uses up a random word even if the bag is
    // empty.
    const std::uint32_t value = word.draw();
    const std::optional<DropEntry> entry = draw_drop_entry(next.bag, value);
    if (!entry) {
      // An empty bag, like a missing place below, cancels all drops still pending but counts as
      // success. In the second case the entry already drawn stays out of the bag.
      next.pending = 0;
    } else if (const auto place = placement.find_drop_place(); !place) {
      next.pending = 0;
    } else {
      // -1 stands for an entry that is not a weapon and goes with the general value; a weapon
      // passes its slot and that slot's own value.
      std::int32_t kind_word = -1;
      std::int32_t drop_value = next.general_value;
      if (entry->first == kDropWeaponKind) {
        ZK_CHECK(entry->second < kDropWeaponSlots, "drop bag weapon entry names a weapon slot");
        kind_word = entry->second;
        drop_value = next.weapon_values[entry->second];
      }
      const auto registered =
          placement.register_world_object(place->first, place->second, kind_word, drop_value);
      if (!registered) return std::unexpected(session_text(registered.error()));
      next.pending -= 1;
    }
  }
  drops = next;
  random = word;
  // Set in every tick with drops pending, even when only the countdown moved.
  hud_wait = kHudWaitRedraw;
  return {};
}

}  // namespace zk::engine
