// The frame presentation's small per-frame helpers. The two readers of the UI context hold its
// locks only while they copy the value out; everything else is arithmetic on the facts handed in.
#include "zk/presentation/presentation_helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "zk/sim/actor_slot.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace {

// The movement mode that actor_marker_anchor demands, together with an aiming value of exactly 1.
constexpr std::uint32_t kPhAimingMode = 103;
// Colour numbers run from 1 to 7 and index palette_fonts after subtracting 1, so raising this
// limit also needs that many fonts.
constexpr std::uint8_t kPhLargestColourNumber = 7;
// The shake turns seven times (0x70000 angle units) every 50 frames.
constexpr std::uint32_t kPhShakeTurns = 0x70000;
constexpr std::int32_t kPhShakeFrames = 50;
// Multiplies the amplitude before the cosine does. With amplitude 8,192 the reach is 65,536, which
// is 1.0 once camera_shake_view divides by 65,536.
constexpr std::uint32_t kPhShakeReach = 8;
constexpr double kPhWordRange = 4294967295.0;

// The weapons whose objects keep their cache entries without a task flag.
[[nodiscard]] constexpr bool ph_cached_weapon(std::uint8_t id) noexcept {
  return (id >= 1 && id <= 8) || id == 33 || id == 37 || id == 38 || id == 48;
}

// A free task is turned down first, even with its flag set. A weapon index past the identifier
// list means no match, not a failure.
[[nodiscard]] bool ph_task_qualifies(const CommonTaskFacts& task, std::span<const std::uint8_t> weapon_ids) {
  if (task.free) return false;
  if (task.task_flag != 0) return true;
  return task.weapon_index < weapon_ids.size() && ph_cached_weapon(weapon_ids[task.weapon_index]);
}

[[nodiscard]] base::TextError ph_counter_error(std::string_view reason) {
  std::string text(kOuterCounterUnavailable);
  text += reason;
  return base::TextError(std::move(text));
}

[[nodiscard]] std::expected<std::uint32_t, base::TextError> ph_clock_counter(
    const OuterPresentationClock& clock) {
  // The failure is tested first, so a counter stored beside a failure is not handed out.
  if (clock.failure) return std::unexpected(ph_counter_error(*clock.failure));
  return clock.counter;
}

// The five tests one dimension must pass with the display scale c.
[[nodiscard]] bool ph_dimension_usable(double v, double c) noexcept {
  // The share and its product with c must also stay normal. For v = 1e-300 the share is about
  // 2.3e-310, a subnormal, so v is refused although it is normal itself. At the other end v =
  // 1e307 fails because 64 x v overflows to infinity.
  const double share = v / kPhWordRange;
  return v > 0.0 && std::isnormal(v) && std::isnormal(v * c) && std::isnormal(share) &&
         std::isnormal(share * c) && std::isfinite(64.0 * (v * c)) && std::isfinite(64.0 * v);
}

// Truncated toward zero and saturated to a 32-bit word; NaN gives 0.
[[nodiscard]] std::int32_t ph_saturated_trunc(double value) noexcept {
  // This must come before the range tests: NaN compares false with both limits and would reach the
  // cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

// An entry in either cache survives only while a qualifying task carries its identity.
void prune_object_caches(ObjectCache& first, ObjectCache& second, const PresentationEngineFacts& engine) {
  if (engine.tasks.empty()) {
    first.clear();
    second.clear();
    return;
  }
  if (first.empty() && second.empty()) return;
  // The identities that keep their entries, sorted once so that each entry costs one search.
  std::vector<std::uint64_t> kept;
  for (const CommonTaskFacts& task : engine.tasks) {
    if (ph_task_qualifies(task, engine.weapon_ids)) kept.push_back(task.identity);
  }
  // The binary search in the predicate below needs sorted input. Identities repeated by several
  // tasks do no harm.
  std::ranges::sort(kept);
  const auto gone = [&](const ObjectCacheEntry& entry) {
    return !std::ranges::binary_search(kept, entry.identity);
  };
  std::erase_if(first, gone);
  std::erase_if(second, gone);
}

std::optional<std::uint8_t> label_detail_choice(const ui::UiContext& context) {
  const ui::WidgetId key = ui::widget_id_from_key(kLabelDetailKey);
  const ui::WidgetMemoryGuard guard(context);
  // The result is built before the guard is destroyed, so the memory is still held while the byte
  // is read.
  return ui::widget_state_get_byte(guard.memory(), key);
}

std::optional<ui::Vec2> pointer_position(const ui::UiContext& context) {
  // The lambda returns the pointer by value, so no reference into the input state outlives the
  // call.
  return ui::with_input(context, [](ui::InputState& input) { return input.pointer; });
}

// A zero word means that the team has no usable colour; black still gives 1, because the lowest
// byte is set to 1 for each colour found.
std::array<std::uint32_t, kPresentationTeams> team_colour_words(const PresentationEngineFacts& engine) {
  std::array<std::uint32_t, kPresentationTeams> words{};
  const std::size_t teams = std::min(engine.team_colours.size(), kPresentationTeams);
  for (std::size_t k = 0; k < teams; ++k) {
    const std::uint8_t colour = engine.team_colours[k];
    // This test must precede the lookup, where colour 0 would index before the first font.
    if (colour < 1 || colour > kPhLargestColourNumber) continue;
    const auto& font = engine.palette_fonts[colour - 1u];
    if (!font || font->size() != 1) continue;
    const formats::FontColour c = (*font)[0].colour;
    // Red, green and blue follow the marker byte upwards: 0x10, 0x20 and 0x30 give 0x30201001.
    words[k] = 1u | std::uint32_t{c.red} << 8 | std::uint32_t{c.green} << 16 | std::uint32_t{c.blue} << 24;
  }
  return words;
}

std::expected<sim::FixedPair, base::TextError> project_view_plane_option(
    const std::optional<ViewPlane>& plane) {
  // A missing plane counts as success and gives the zero pair, so callers see an error only from a
  // projection that was tried.
  if (!plane) return sim::FixedPair{};
  return project_view_plane(*plane, {});
}

std::optional<std::uint32_t> actor_marker_anchor(const PresentationEngineFacts& engine,
                                                 std::span<const std::int32_t> preview_aim_flags,
                                                 std::uint8_t team, std::uint8_t member) {
  // The numbers are counted from 1 in bytes: team or member 0 wraps to 255 and lands past the slots.
  const std::size_t slot =
      std::size_t{static_cast<std::uint8_t>(team - 1u)} * 8u + static_cast<std::uint8_t>(member - 1u);
  // Team 2, member 3 gives slot 1 x 8 + 2 = 10. Passing this test also comes before team - 1 is
  // used as an index below.
  if (slot >= sim::kActorSlots || slot >= engine.actors.size()) return std::nullopt;
  const ActorAimFacts& actor = engine.actors[slot];
  if (!actor.occupied || engine.turn_running != 1) return std::nullopt;
  if (engine.computer_teams && (*engine.computer_teams)[team - 1u] != 0) return std::nullopt;
  if (actor.aiming != 1 || actor.movement_mode != kPhAimingMode) return std::nullopt;
  // A flag list shorter than the actor list is allowed; the slots past its end count as not
  // previewed.
  const bool previewed = slot < preview_aim_flags.size() && preview_aim_flags[slot] != 0;
  if (actor.committed_aim_first_word == 0 && !previewed) return std::nullopt;
  return actor.current_aim;
}

base::TextError draw_queue_error(base::TextError error) {
  std::string text(kDrawQueueUnavailable);
  text += std::move(error).message();
  return base::TextError(std::move(text));
}

std::expected<std::uint32_t, base::TextError> outer_presentation_counter(
    const OuterPresentationClock& local, const std::optional<OuterPresentationClock>& network,
    std::uint8_t network_display) {
  // Only the value 1 selects the network clock; 0, 2 or anything else reads the local one.
  if (network_display != 1) return ph_clock_counter(local);
  // A missing network clock is reported as an error, with no fall back to the local counter.
  if (!network) return std::unexpected(ph_counter_error(kNetworkOuterAdmission));
  return ph_clock_counter(*network);
}

std::optional<std::array<double, 3>> checked_presentation_scale(double a, double b, double c) noexcept {
  // The scale is checked first because both dimension tests multiply by it. NaN fails the
  // comparison with zero.
  if (!(c > 0.0 && std::isnormal(c))) return std::nullopt;
  if (!ph_dimension_usable(a, c) || !ph_dimension_usable(b, c)) return std::nullopt;
  return std::array<double, 3>{a, b, c};
}

CameraView camera_shake_view(const CameraView& camera, std::int32_t amplitude, std::int32_t time,
                             bool shake_disabled) noexcept {
  // The shake works on a copy, so the camera passed in does not accumulate offsets from frame to
  // frame.
  CameraView shaken = camera;
  if (shake_disabled || amplitude == 0) return shaken;
  const std::array<double, 2> centre = camera_view_centre(shaken);
  // The product wraps as an unsigned word and is read as signed before the division. Time 25 gives
  // 11,468,800 / 50 = 229,376, or 0x38000, half of the full 0x70000.
  const std::int32_t angle =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(time) * kPhShakeTurns) / kPhShakeFrames;
  const std::int32_t cosine = sim::fixed_sine_series(angle).y;
  const auto reach = static_cast<std::int32_t>(static_cast<std::uint32_t>(amplitude) * kPhShakeReach);
  // The product needs 64 bits, since two 32-bit factors can exceed a word; the shift then removes
  // the cosine's 16 fraction bits.
  const auto offset = static_cast<std::int32_t>((std::int64_t{reach} * cosine) >> 16);
  const std::int32_t x = ph_saturated_trunc(centre[0] * 65536.0);
  // Added as unsigned words so that a centre saturated near the limit wraps instead of overflowing
  // a signed integer, which is undefined.
  const auto moved =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(offset));
  focus_camera_on_point(shaken, {static_cast<double>(moved) / 65536.0, centre[1]});
  return shaken;
}

}  // namespace zk::presentation
