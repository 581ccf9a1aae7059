// The computer player's weapon rules and output script. Scores and values are formed in 64-bit
// integers, so large option words cannot wrap a comparison; results stored back into 32-bit record
// words saturate.
#include "zk/sim/cpu_weapon_choice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/base/fixed.h"
#include "zk/sim/movement_mode.h"
#include "zk/sim/world_selection.h"

namespace zk::sim {

namespace {

using base::operator""_fx;

// Raw 1.0 in 16.16, that is 65,536. Scores, factors and aims below are integers in this scale, so
// a division by it or a remainder with it separates whole units from the fraction.
constexpr std::int64_t kFxOne = base::Fixed::kRawOne;
constexpr std::int64_t kWordMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kWordMax = std::numeric_limits<std::int32_t>::max();

std::int32_t saturate_word(std::int64_t v) noexcept {
  return static_cast<std::int32_t>(std::clamp(v, kWordMin, kWordMax));
}

// Cell codes and the words they name.
struct CellCode {
  std::uint32_t code;
  std::uint8_t word;
};
// The word is an index into the description's cells. Codes 16 apart hold the same quantity for
// successive fire modes, where the table has them: damage is 136 for mode 0 and 152 for mode 1,
// but 168 for mode 2 is absent.
constexpr CellCode kCells[kWeaponDescriptionCells] = {{100, 0},  {104, 1},  {108, 2},  {120, 3},  {124, 4},
                                                      {136, 5},  {144, 6},  {152, 7},  {156, 8},  {176, 9},
                                                      {184, 10}, {192, 11}, {276, 12}, {284, 13}, {292, 14},
                                                      {300, 15}, {316, 16}, {332, 17}, {472, 18}, {476, 19}};

// The cell of a fire mode: base + 16 x mode, or nothing when that code has no cell.
std::optional<std::int32_t> mode_cell(const WeaponDescription& d, std::uint32_t base, std::uint32_t mode) {
  // Formed in 64 bits because 16 x mode can pass the 32-bit range: mode 0x10000000 would wrap back
  // to the base code and be answered with mode 0's cell.
  const std::uint64_t code = std::uint64_t{base} + 16 * std::uint64_t{mode};
  if (code > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return cpu_description_cell(d, static_cast<std::uint32_t>(code));
}

// The Manhattan distance of two 16.16 points as a fraction of 1,920 pixels, 0 to 1.0.
std::int64_t reach(std::int64_t px, std::int64_t py, std::int64_t qx, std::int64_t qy) noexcept {
  // Dividing the raw distance by 1,920 leaves a 16.16 fraction: points 960 pixels apart give
  // 32,768, or 0.5. From 1,920 pixels on the result stays at 1.0.
  return std::clamp<std::int64_t>((std::abs(px - qx) + std::abs(py - qy)) / 1920, 0, kFxOne);
}

// The skill factors of an accuracy s: k1 = trunc(15 (s - 100) / 100) - 10, k2 likewise with 30.
std::int64_t skill_k1(std::uint8_t accuracy) noexcept {
  // The division truncates toward zero before the 10 comes off: accuracy 0 gives -25, 50 gives -7
  // - 10 = -17 and 100 gives -10. Up to 100 the factor is negative, so in the scores it turns its
  // word into a cost that shrinks as accuracy rises.
  return 15 * (std::int64_t{accuracy} - 100) / 100 - 10;
}
std::int64_t skill_k2(std::uint8_t accuracy) noexcept {
  return 30 * (std::int64_t{accuracy} - 100) / 100 - 10;
}

// The aim after one jitter draw: moved by trunc(j x spread / 800), kept in 0 to 1.0 and, below 1.0,
// put on the 512 grid.
std::int32_t jittered_aim(std::int32_t aim, std::uint32_t draw, std::int64_t spread) noexcept {
  // The middle 16 bits of the draw, centred on zero: -32,768 to 32,767. At accuracy 0 (spread 100)
  // the aim moves by at most 4,096, a sixteenth of the full range; at accuracy 100 it does not
  // move.
  const std::int64_t j = static_cast<std::int64_t>((draw >> 8) & 0xFFFFu) - 32768;
  std::int64_t a = std::clamp<std::int64_t>(std::int64_t{aim} + j * spread / 800, 0, kFxOne);
  // The remainder is cut downwards, so an aim already on the grid loses a nudge of +500 entirely
  // but drops a whole step for a nudge of -1. The script's aim_toward ends only on exact equality
  // with the tumbet's aim, so an off-grid value could keep it waiting.
  if (a < kFxOne) a -= a % kCpuAimGrid;
  return static_cast<std::int32_t>(a);
}

// Moves the power as jittered_aim moves the aim, but on the charge grid. Power 40,000 with j =
// 16,384 and spread 40 moves by 819 to 40,819, then drops to 40,158, which is 46 ticks of 873.
// Mode 'i' releases only on an exact power match, so an off-grid result would never fire.
std::int32_t jittered_power(std::int32_t power, std::uint32_t draw, std::int64_t spread) noexcept {
  const std::int64_t j = static_cast<std::int64_t>((draw >> 8) & 0xFFFFu) - 32768;
  std::int64_t p = std::int64_t{power} + j * spread / 800;
  if (p < kCpuMinPower + 1) p = kCpuMinPower;
  // The cap comes before the grid step, which leaves exactly 1.0 alone. 65,536 is not a multiple
  // of 873, so without that exemption a full-power shot would fall to 65,475.
  p = std::min(p, kFxOne);
  // The charge of a shot grows by 873 per tick, so only powers on this grid (or the full 1.0) can
  // be met by the release; the raised minimum itself lands on 6,111.
  if (p < kFxOne) p -= p % kCpuPowerGrid;
  return static_cast<std::int32_t>(p);
}

// The two rules that every ordering applies first: an option without loss, then one with a gain,
// ranks ahead of one that lacks it. Nothing when neither rule decides.
std::optional<bool> first_rules(std::int32_t a_gain, std::int32_t a_loss, std::int32_t b_gain,
                                std::int32_t b_loss) noexcept {
  // Only zero or non-zero counts here, not the amount: gain 0 with loss 0 beats gain 90 with loss
  // 5, while losses of 1 and 200 are equal at this point and go on to the later comparison.
  const bool a_lossless = a_loss == 0;
  const bool b_lossless = b_loss == 0;
  if (a_lossless != b_lossless) return a_lossless;
  const bool a_gains = a_gain != 0;
  const bool b_gains = b_gain != 0;
  if (a_gains != b_gains) return a_gains;
  return std::nullopt;
}

// The factor by which an option's gain counts against an option of another kind (16.16).
std::int64_t option_factor(const AiOption& o) noexcept {
  const auto& w = o.w;
  switch (o.kind) {
    case 4:
      return kFxOne - std::min(reach(w[5], w[6], w[9], w[10]), kFxOne);
    case 3: {
      // This distance is not clamped: a far shot can take the factor down to its floor of 0.1.
      const std::int64_t distance =
          (std::abs(std::int64_t{w[7]} - w[11]) + std::abs(std::int64_t{w[8]} - w[12])) / 1920;
      // Three costs add up, each in 16.16. With w[6] = 50 and the others zero the penalty is
      // -13,107, so the factor is 52,429, about 0.8.
      const std::int64_t penalty = -(std::int64_t{w[6]} * kFxOne / 250) - std::int64_t{w[17]} / 2 - distance;
      // The penalty is held between -58,983 and 0, so negative words cannot lift the factor above
      // 1.0, and it cannot fall below 6,553.
      return kFxOne + std::max<std::int64_t>(-58983, std::min<std::int64_t>(0, penalty));
    }
    case 2:
      return kFxOne - std::min(reach(w[6], w[7], w[10], w[11]), kFxOne);
    default:  // kinds 1 and 5, and any kind without a factor of its own
      return kFxOne;
  }
}

// ((f x gain) with its fraction cut + 25.0) / (loss + 25), or nothing when the divisor is 0 or the
// quotient leaves the 32-bit range.
std::optional<std::int64_t> option_value(const AiOption& o) noexcept {
  // Worked through: factor 52,429 and gain 40 give 2,097,160, cut to 32.0. Adding 25.0 makes 57.0,
  // and a loss of 5 divides it by 30, for a value of 124,518 (1.9). The remainder carries the sign
  // of the product, so negative gains are cut toward zero as well.
  const std::int64_t scaled = option_factor(o) * o.gain();
  const std::int64_t whole = scaled - scaled % kFxOne;
  const std::int64_t divisor = std::int64_t{o.loss()} + 25;
  // A loss of -25 makes the divisor zero. The missing value then makes prefer_ai_option answer
  // false, whichever side it is on.
  if (divisor == 0) return std::nullopt;
  const std::int64_t value = (whole + 25 * kFxOne) / divisor;
  if (value < kWordMin || value > kWordMax) return std::nullopt;
  return value;
}

// Division rounded toward minus infinity, where the built-in operator rounds toward zero: -35 / 6
// gives -6 here instead of -5. The correction applies only when there is a remainder and the signs
// differ.
std::int64_t floor_div(std::int64_t n, std::int64_t d) noexcept {
  const std::int64_t q = n / d;
  return (n % d != 0 && ((n < 0) != (d < 0))) ? q - 1 : q;
}

// A range test on the mode numbers, so it depends on the order of the MovementMode enumerators: a
// mode inserted between kIdle and kAiming would count as idle too.
bool is_idle(const CpuTumbetState& t) noexcept {
  return t.mode >= static_cast<std::uint32_t>(MovementMode::kIdle) &&
         t.mode <= static_cast<std::uint32_t>(MovementMode::kAiming);
}

// The script's modes, as character codes.
constexpr std::uint8_t kModeAbort = 'd';
constexpr std::uint8_t kModeFinished = 'e';

// The moves shared by the script's modes. It holds references, so next, resume and pending_turn
// write straight into the caller's output record, while the tumbet is only read. One instance
// serves a single step and must not outlive either record.
class OutputScript {
 public:
  OutputScript(CpuOutput& out, const CpuTumbetState& tumbet) : out_(out), tumbet_(tumbet) {}

  // next m: a fresh countdown of 10 in mode m.
  void next(std::uint8_t mode) noexcept {
    out_.countdown = 10;
    out_.mode = mode;
    out_.pending_change = 0;
  }

  // Goes back to the mode stored in resume_mode, with a shorter wait of 3 for '{', '|' and '}'.
  // Returning to 'i' clears aim_settle, just as the normal entry from 'h' does.
  void resume() noexcept {
    out_.mode = out_.resume_mode;
    out_.pending_change = 0;
    const std::uint8_t r = out_.resume_mode;
    out_.countdown = (r == '{' || r == '|' || r == '}') ? 3 : 10;
    if (r == 'i') out_.aim_settle = 0;
  }

  // Takes a snapshot of the record as it stands, so a case must write fuse_seconds or the target
  // before calling this. The 16.16 target is shifted down to whole pixels; the wait and the mode
  // are not part of the decision.
  [[nodiscard]] CpuOutputStep emit(CpuInput code) const noexcept {
    CpuOutputStep step;
    step.kind = CpuOutputStep::Kind::kDecision;
    step.decision = CpuDecision{out_.target_x >> 16, out_.target_y >> 16, static_cast<std::int32_t>(code),
                                out_.wanted_weapon,  out_.fuse_seconds,   out_.further};
    return step;
  }

  // Weapon selection, unless the wanted weapon is already in hand.
  [[nodiscard]] CpuOutputStep select_weapon() const noexcept {
    return has_wanted_weapon() ? CpuOutputStep::nothing() : emit(CpuInput::kSelectWeapon);
  }

  [[nodiscard]] bool has_wanted_weapon() const noexcept { return tumbet_.weapon == out_.wanted_weapon; }

  // A pending turn is played (and cleared) first.
  [[nodiscard]] std::optional<CpuOutputStep> pending_turn() noexcept {
    if (out_.turn_direction == 0) return std::nullopt;
    // The side is read before the field is cleared. The countdown stays at 0, so the aim is taken
    // up on the next step that finds the tumbet idle.
    const bool left = out_.turn_direction < 0;
    out_.turn_direction = 0;
    return emit(left ? CpuInput::kTurnLeft : CpuInput::kTurnRight);
  }

  // One aim input towards the wanted aim, or nothing once the tumbet's aim meets it.
  [[nodiscard]] std::optional<CpuOutputStep> aim_toward() const noexcept {
    if (out_.aim == tumbet_.aim) return std::nullopt;
    return emit(out_.aim < tumbet_.aim ? CpuInput::kAimLower : CpuInput::kAimRaise);
  }

  // Hands the mode code back to the caller without an input. The record is left as it was, so
  // later steps return the same answer until something else changes the mode or the state it
  // tests.
  [[nodiscard]] static CpuOutputStep unplayed(std::uint8_t mode) noexcept {
    CpuOutputStep step;
    step.kind = CpuOutputStep::Kind::kUnplayed;
    step.mode = mode;
    return step;
  }

 private:
  CpuOutput& out_;
  const CpuTumbetState& tumbet_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Descriptions and profiles.

std::optional<std::int32_t> cpu_description_cell(const WeaponDescription& description,
                                                 std::uint32_t code) noexcept {
  // A search by code, not an index: the codes have gaps, and one that is not in the table gives
  // nothing.
  for (const CellCode& c : kCells) {
    if (c.code == code) return description.cells[c.word];
  }
  return std::nullopt;
}

// Derives radius and damage from the cells of one fire mode. Damage 25 gives radius 2 x 25 + 16 =
// 66; if the shot splits into 5 children of damage 30, the radius doubles to 132 and the damage
// becomes 25 + 150 = 175. A mode without a damage cell, such as 2 (code 168), trips the check.
CpuDamageProfile cpu_damage_profile(const WeaponDescription& description, std::uint32_t mode) {
  const std::optional<std::int32_t> damage = mode_cell(description, 136, mode);
  ZK_CHECK(damage.has_value(), "CPU damage cell");
  const std::int64_t radius = 2 * std::int64_t{*damage} + 16;
  const std::optional<std::int32_t> splits = mode_cell(description, 276, mode);
  // Codes 276 and 292 are the only split cells, so this branch can be entered for modes 0 and 1
  // alone, and for those the table also has the count and child codes. Mode 3 has damage (184) but
  // no split cell and takes the plain result.
  if (splits.has_value() && *splits == 1) {
    const std::optional<std::int32_t> count = mode_cell(description, 284, mode);
    ZK_CHECK(count.has_value(), "CPU count cell");
    const std::optional<std::int32_t> child = mode_cell(description, 316, mode);
    ZK_CHECK(child.has_value(), "CPU child damage cell");
    return CpuDamageProfile{saturate_word(2 * radius),
                            saturate_word(std::int64_t{*damage} + std::int64_t{*count} * *child)};
  }
  return CpuDamageProfile{saturate_word(radius), *damage};
}

// Fills the profile in dependency order: the fuse branch settles p.fused, which is copied into two
// further fields below. The damage is that of fire mode 0, whatever description.mode says.
CpuShotProfile build_cpu_shot_profile(const WeaponDescription& description, const CpuShotRequest& request) {
  CpuShotProfile p;
  // The percentage becomes a truncated 16.16 factor first and then scales the requested power: 30
  // percent is 19,660, so a request of 1.0 yields 19,660.
  p.power_x = saturate_word(((std::int64_t{description.percent_a} * kFxOne / 100) * request.power_x) >> 16);
  p.power_y = saturate_word(((std::int64_t{description.percent_b} * kFxOne / 100) * request.power_y) >> 16);
  const CpuDamageProfile damage = cpu_damage_profile(description, 0);
  p.radius = damage.radius;
  p.damage = damage.damage;
  // A fixed fuse in the request wins over the weapon's own flags. Otherwise a weapon without the
  // free-fuse flag gets a single fuse time, with low and high equal.
  if (request.fixed_fuse) {
    p.fuse_low = (1.0_fx).raw();
    p.fuse_high = (5.0_fx).raw();
    p.fuse_factor = (1.0_fx).raw();
    p.fused = true;
  } else if ((description.flags & kWeaponFlagFreeFuse) == 0) {
    // Milliseconds to 16.16 seconds: 5,000 becomes 327,680. The product is formed in 64 bits
    // because from 32,768 ms on it would no longer fit a 32-bit word.
    const std::int32_t fuse = saturate_word(std::int64_t{description.fuse_ms} * kFxOne / 1000);
    p.fuse_low = fuse;
    p.fuse_high = fuse;
    p.fuse_factor = (1.0_fx).raw();
    p.fused = true;
  } else {
    p.fuse_low = (0.1_fx).raw();
    p.fuse_high = (3.0_fx).raw();
    p.fuse_factor = (0.4_fx).raw();
    p.fused = false;
  }
  p.drop = description.mode == 1 ? (-40.0_fx).raw() : (8.0_fx).raw();
  // Not a plain copy: the third and fourth request bytes change places.
  p.bytes = {request.bytes[0], request.bytes[1], request.bytes[3], request.bytes[2]};
  // These copies must stay below the fuse branches, which decide p.fused.
  p.fused_first = p.fused;
  p.marked_kind = description.kind == 3 || description.kind == 7;
  p.fused_second = p.fused;
  p.request_flags = request.flags;
  p.second_mode = description.mode == 2;
  p.bounce_guarded = description.bounce_guard != 0;
  return p;
}

// ---------------------------------------------------------------------------------------------
// Aim jitter.

CpuAim jitter_cpu_aim(std::int32_t aim, std::int32_t power, std::uint8_t accuracy,
                      EngineRandom word) noexcept {
  const std::int64_t spread = 100 - std::int64_t{accuracy};
  // The first draw belongs to the aim and the second to the power; swapping them changes the
  // result for the same random state. Both are taken even at accuracy 100. The word is a copy, so
  // the caller has to store the advanced one from the result, as mode 'g' does.
  const std::uint32_t d1 = word.draw();
  const std::uint32_t d2 = word.draw();
  return CpuAim{jittered_aim(aim, d1, spread), jittered_power(power, d2, spread), word};
}

// ---------------------------------------------------------------------------------------------
// Weapon candidates and the pick.

std::string CpuWeaponListError::debug_string() const {
  // The doubled braces print as single ones, as in "WeaponOutOfRange { weapon: 99 }". The text
  // after the switch covers a cause outside the enumerators.
  switch (cause) {
    case Cause::WeaponOutOfRange:
      return fmt::format("WeaponOutOfRange {{ weapon: {} }}", weapon);
    case Cause::WeightOverflow:
      return fmt::format("WeightOverflow {{ weight: {} }}", weight);
  }
  return "Unknown";
}

// Builds the list in order of first appearance, dropping weapons without stock, repeats and those
// whose weight is not positive. A single weapon outside the range fails the whole call, even if
// the entries before it were good.
std::expected<WeaponCandidates, CpuWeaponListError> list_cpu_weapon_candidates(
    std::span<const std::uint32_t> weapons, std::span<const std::int32_t, kCpuWeaponSlots> counts,
    std::span<const std::int32_t, kCpuWeaponSlots> preferences) {
  WeaponCandidates list;
  for (const std::uint32_t weapon : weapons) {
    // Must come before the lookups, since the weapon number indexes both counts and preferences
    // directly.
    if (weapon < kCpuFirstWeapon || weapon > kCpuLastWeapon) {
      return std::unexpected(CpuWeaponListError{CpuWeaponListError::Cause::WeaponOutOfRange, weapon, 0});
    }
    const std::int32_t count = counts[weapon];
    if (count == 0) continue;
    // Skips instead of stopping, so weapon numbers after a full list are still checked for range.
    if (list.count >= kCpuWeaponSlots) continue;
    const auto held = std::span(list.entries).first(list.count);
    if (std::ranges::any_of(held, [&](const WeaponCandidate& c) { return c.weapon == weapon; })) continue;
    // Up to 19 in stock the weight grows with the stock; 20 or more, or unlimited, weigh 21.
    const std::int64_t factor = (count >= 0 && count <= 19) ? std::int64_t{count} + 1 : 21;
    // With preference 10, a stock of 3 weighs 4 x 10 = 40, and a negative (unlimited) stock weighs
    // 210. The factor is at least 1, so the test below drops exactly the weapons with a zero or
    // negative preference.
    const std::int64_t weight = factor * preferences[weapon];
    if (weight < 1) continue;
    list.entries[list.count] = WeaponCandidate{static_cast<std::uint8_t>(weapon), saturate_word(weight)};
    ++list.count;
  }
  return list;
}

// Draws one weapon by weight and takes it out of the candidates, so repeated calls pick without
// replacement. On an error neither the candidates nor the random word has changed; when nothing
// can be chosen the word still advances.
std::expected<std::optional<std::uint8_t>, CpuWeaponListError> pick_cpu_weapon(WeaponCandidates& candidates,
                                                                               EngineRandom& word) {
  ZK_CHECK(candidates.count <= kCpuWeaponSlots, "weapon candidate count fits its entries");
  // The draw is made on a copy, which is stored back only on the paths that succeed.
  EngineRandom next = word;
  const std::uint32_t draw = next.draw();
  const auto held = std::span(candidates.entries).first(candidates.count);

  WeightedList list;
  for (const WeaponCandidate& c : held) {
    if (c.weight <= 0) continue;
    if (c.weapon < kCpuFirstWeapon || c.weapon > kCpuLastWeapon) {
      return std::unexpected(CpuWeaponListError{CpuWeaponListError::Cause::WeaponOutOfRange, c.weapon, 0});
    }
    // A weapon listed twice counts once, with its first positive weight.
    if (std::ranges::any_of(list.used(), [&](const WeightedEntry& e) { return e.weapon == c.weapon; }))
      continue;
    if (list.count >= kWeightedListCapacity) break;
    list.push(WeightedEntry{1, c.weapon, c.weight});
  }

  const PickOutcome outcome = pick_weighted(list, static_cast<std::uint16_t>((draw >> 8) & 0xFFFFu));
  switch (outcome.kind) {
    case PickOutcome::Kind::Overflow:
      return std::unexpected(
          CpuWeaponListError{CpuWeaponListError::Cause::WeightOverflow, 0, outcome.reached});
    case PickOutcome::Kind::Nothing:
      word = next;
      return std::optional<std::uint8_t>{};
    case PickOutcome::Kind::Chosen:
      break;
  }
  const auto it =
      std::ranges::find_if(held, [&](const WeaponCandidate& c) { return c.weapon == outcome.weapon; });
  ZK_CHECK(it != held.end(), "selection comes from the same retained list");
  // The last candidate fills the hole; the vacated entry is cleared so that the record holds no
  // stale candidate beyond its count.
  *it = held.back();
  // Removal does not keep the order: picking B from A, B, C, D leaves A, D, C. If the pick was
  // itself the last entry, the copy above is onto itself and this line removes it.
  candidates.entries[candidates.count - 1] = WeaponCandidate{};
  --candidates.count;
  word = next;
  return std::optional<std::uint8_t>{outcome.weapon};
}

// ---------------------------------------------------------------------------------------------
// Scores and order.

AiOptionScore score_ai_option(const AiOption& option, std::uint8_t accuracy) noexcept {
  // The words of an option mean different things by kind, and so do the scales of the scores, so
  // results may be compared only between options of the same kind.
  const auto& w = option.w;
  const std::int64_t net = std::int64_t{option.gain()} - option.loss();
  switch (option.kind) {
    case 1:
    case 4: {
      // Keeps the division by w[3] below from meeting zero or a negative divisor; such an option
      // has no valid score and is never preferred to another of its kind.
      if (w[3] <= 0) return AiOptionScore{};
      const std::int64_t span = std::abs(std::int64_t{w[5]} - w[7]) + std::abs(std::int64_t{w[6]} - w[8]);
      return AiOptionScore{true, net * kFxOne / 20 + 10 * std::clamp<std::int64_t>(span / w[3], 0, kFxOne)};
    }
    case 2:
      // Each point of net gain adds 0.25 and a full reach costs 20.0, so crossing 1,920 pixels
      // weighs as much as 80 points of net gain. The w[5] term can cost up to the same again.
      return AiOptionScore{true, 5 * (net * kFxOne / 20) -
                                     20 * (reach(w[8], w[9], w[10], w[11]) +
                                           std::clamp<std::int64_t>(std::int64_t{w[5]} / 1920, 0, kFxOne))};
    case 3:
      // A point of net gain is worth 2.3 and each full reach costs 1,000.0. At accuracy 50, k2 is
      // -25, so w[6] = 200 costs about 5.0.
      return AiOptionScore{
          true, 230 * (net * kFxOne / 100) + skill_k2(accuracy) * (std::int64_t{w[6]} * kFxOne / 1000) +
                    skill_k1(accuracy) * w[17] -
                    1000 * (reach(w[9], w[10], w[11], w[12]) + reach(w[7], w[8], w[11], w[12]))};
    case 5:
      return AiOptionScore{true, net};
    default:
      return AiOptionScore{};
  }
}

bool prefer_ai_option(const AiOption& a, const AiOption& b, std::uint8_t accuracy) noexcept {
  // The scores and values are consulted only when loss and gain, tested against zero, leave the
  // two options level.
  if (const auto decided = first_rules(a.gain(), a.loss(), b.gain(), b.loss())) return *decided;
  if (a.kind == b.kind) {
    const AiOptionScore sa = score_ai_option(a, accuracy);
    const AiOptionScore sb = score_ai_option(b, accuracy);
    // Strictly greater, so a tie or an invalid score on either side answers false in both
    // directions.
    return sa.valid && sb.valid && sa.score > sb.score;
  }
  const std::optional<std::int64_t> va = option_value(a);
  const std::optional<std::int64_t> vb = option_value(b);
  if (!va || !vb) return false;
  // A different kind must be clearly better: five sixths of its value above the other's.
  return floor_div(*va * 5, 6) > *vb;
}

// Ranks shots with the weights of the kind 3 option score, but reads them from other words: w[16]
// stands where that score uses w[6], and the points sit in w[5] to w[10]. A change to the weights
// in one place does not reach the other.
bool prefer_ai_shot(const AiShot& a, const AiShot& b, std::uint8_t accuracy) noexcept {
  if (const auto decided = first_rules(a.gain(), a.loss(), b.gain(), b.loss())) return *decided;
  const auto score = [accuracy](const AiShot& s) {
    const auto& w = s.w;
    const std::int64_t net = std::int64_t{s.gain()} - s.loss();
    return 230 * (net * kFxOne / 100) + skill_k2(accuracy) * (std::int64_t{w[16]} * kFxOne / 1000) +
           skill_k1(accuracy) * w[17] -
           1000 * (reach(w[7], w[8], w[9], w[10]) + reach(w[5], w[6], w[9], w[10]));
  };
  return score(a) > score(b);
}

// ---------------------------------------------------------------------------------------------
// The output script.

CpuOutputStep step_cpu_output(CpuOutput& output, bool hold, const CpuTumbetState& tumbet, bool fire) {
  // The hold argument freezes the script completely, countdown included. It is separate from
  // output.hold, which is read only in mode 'n'.
  if (hold) return CpuOutputStep::nothing();
  // After next sets 10, the following ten calls only count down and the eleventh plays the new
  // mode.
  if (output.countdown != 0) {
    --output.countdown;
    return CpuOutputStep::nothing();
  }
  OutputScript script(output, tumbet);
  const bool idle = is_idle(tumbet);
  // A copy, because cases overwrite output.mode while still needing the mode they were entered
  // with.
  const std::uint8_t mode = output.mode;
  switch (mode) {
    case 'g': {
      const CpuAim jittered = jitter_cpu_aim(output.aim, output.power, output.accuracy, output.word);
      output.aim = jittered.aim;
      output.power = jittered.power;
      output.word = jittered.word;
      script.next('h');
      if (fire) {
        // Ticks to seconds at 50 per second, rounded to the nearest and kept in 1 to 5: 74 ticks
        // give 1, 75 give 2 and 400 give 5. Below 25 the rounding would reach 0, hence the
        // separate case. It must be stored before emit copies it.
        output.fuse_seconds = output.fuse_ticks < 25 ? 1 : std::min((output.fuse_ticks + 25) / 50, 5);
        return script.emit(script.has_wanted_weapon() ? CpuInput::kFireWithFuse : CpuInput::kSelectWithFuse);
      }
      return script.select_weapon();
    }
    case 'h':
      // Waiting leaves the countdown at 0, so the test is repeated on the next call. Turn and aim
      // inputs likewise stay in this mode, one input per call, until the aim matches.
      if (!idle) return CpuOutputStep::nothing();
      if (auto turn = script.pending_turn()) return *turn;
      if (auto aim = script.aim_toward()) return *aim;
      script.next('i');
      output.aim_settle = 0;
      return CpuOutputStep::nothing();
    case 'i': {
      if (tumbet.mode == static_cast<std::uint32_t>(MovementMode::kAiming))
        return script.emit(CpuInput::kStartCharge);
      // A tumbet that is neither aiming nor charging gives the shot up; the power check below still
      // applies after it.
      if (tumbet.mode != static_cast<std::uint32_t>(MovementMode::kToolHolding)) script.next(kModeAbort);
      // An exact comparison, which works because jittered_power leaves only values the charge
      // passes through. On a match 'j' replaces an abort set just above; otherwise the abort
      // stands.
      if (tumbet.power == output.power) {
        script.next('j');
        return script.emit(CpuInput::kReleaseCharge);
      }
      return CpuOutputStep::nothing();
    }
    case 'k':
      // Stricter than the idle test of the other modes: kAiming is not enough to resume.
      if (tumbet.mode == static_cast<std::uint32_t>(MovementMode::kIdle)) script.resume();
      return CpuOutputStep::nothing();
    case 'l':
      // This path jitters the aim alone and takes a single draw, which advances the record's
      // random word in place.
      output.aim = jittered_aim(output.aim, output.word.draw(), 100 - std::int64_t{output.accuracy});
      script.next('m');
      return script.select_weapon();
    case 'm':
      if (!idle) return CpuOutputStep::nothing();
      if (auto turn = script.pending_turn()) return *turn;
      if (auto aim = script.aim_toward()) return *aim;
      script.next('n');
      return script.emit(CpuInput::kFire);
    case 'n':
      if (!idle) return CpuOutputStep::nothing();
      if (output.hold != 0) {
        script.next(kModeAbort);
        return CpuOutputStep::nothing();
      }
      return OutputScript::unplayed(mode);
    case 'o':
      output.fuse_seconds = 5;
      script.next('p');
      return script.emit(CpuInput::kSelectWithFuse);
    case 'p':
    case 'y':
      if (!idle) return CpuOutputStep::nothing();
      if (auto turn = script.pending_turn()) return *turn;
      // Mode and countdown are set by hand here, so pending_change keeps its value, unlike after
      // next.
      output.mode = mode == 'p' ? 'q' : 'z';
      output.countdown = 10;
      return script.emit(CpuInput::kFire);
    case 'r': {
      // Up to 100 pixels either way at accuracy 0.
      const std::uint32_t d = output.word.draw();
      // Runs from -1.0 to just under 1.0 in 16.16, so multiplying by 100 - accuracy gives a shift
      // in 16.16 pixels: at accuracy 75 a middle value of 49,152 becomes 0.5 and moves the target
      // 12.5 pixels.
      const std::int64_t j = static_cast<std::int64_t>((d >> 8) & 0xFFFFu) * 2 - kFxOne;
      output.target_x =
          saturate_word(std::int64_t{output.target_x} + j * (100 - std::int64_t{output.accuracy}));
      script.next('s');
      return script.emit(CpuInput::kSelectAndTarget);
    }
    case 's':
    case 'v':
      if (!idle) return CpuOutputStep::nothing();
      output.mode = mode == 's' ? 't' : 'w';
      output.countdown = 10;
      return script.emit(CpuInput::kFire);
    case 'u':
      script.next('v');
      return script.emit(CpuInput::kSelectAndTarget);
    case 'w':
      if (idle) script.next(kModeAbort);
      return CpuOutputStep::nothing();
    case 'x':
      script.next('y');
      return script.select_weapon();
    case '|':
      script.resume();
      return script.emit(CpuInput::kSkip);
    case '~':
      script.next(kModeFinished);
      return script.emit(CpuInput::kEnd);
    default:
      // Modes such as 'd', 'e', 'j', 'q', 't' and 'z', which the cases above set, end up here and
      // go back to the caller by their code.
      return OutputScript::unplayed(mode);
  }
}

}  // namespace zk::sim
