// The target choice: tracking of the active tumbet and its weapon, the availability of targeting,
// and the homing target region with the targeting panel and the feedback line.
#include "zk/presentation/target_choice.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "targeting_widgets.h"
#include "zk/base/crash.h"
#include "zk/presentation/targeting_panel.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace tw = targeting_widgets;

namespace {

// Each call compares the tracked actor with the engine's turn owner, looks up the selected weapon
// and settles whether targeting is available; the first step that finds nothing to target returns
// an empty choice. TargetingState carries the entered target, the map mode and the awaiting flag
// from call to call, while the engine facts are only read. When the panel is drawn, it writes an
// accepted point straight into the ChosenTarget that is returned. Availability has to be settled
// first, because the panel takes it from the state.
constexpr std::int32_t kTcWorldPixel = 0x10000;

// A whole pixel of a stored 16.16 coordinate as a target coordinate, kept inside the 16-bit range.
[[nodiscard]] std::uint16_t tc_target_pixel(std::int32_t fixed) noexcept {
  // Division truncates toward zero, so 0x18000 gives 1 and -0x8000 gives 0. From -1 pixel down the
  // clamp gives 0, where the cast alone would turn -1 into 65535.
  return static_cast<std::uint16_t>(std::clamp<std::int32_t>(fixed / kTcWorldPixel, 0, 0xFFFF));
}

// The new tumbet's target: its stored one when it has one, else the world's centre.
void tc_reset_target(TargetingState& state, const TargetingEngineFacts& engine,
                     std::optional<std::size_t> slot) {
  // The refusal and the map mode belonged to the previous actor, so both go before the new target
  // is filled in; that target still waits to be accepted.
  state.awaiting_target = true;
  state.choose_on_map = false;
  state.target_refusal.clear();
  if (slot && engine.slots[*slot].occupied && engine.slots[*slot].has_target()) {
    state.target_x = tc_target_pixel(engine.slots[*slot].target.x);
    state.target_y = tc_target_pixel(engine.slots[*slot].target.y);
    return;
  }
  state.target_x = static_cast<std::uint16_t>(engine.world_width / 2u);
  state.target_y = static_cast<std::uint16_t>(engine.world_height / 2u);
}

// Follows the active tumbet; false when the choice ends here (no tumbet was or is active).
[[nodiscard]] bool tc_track_actor(TargetingState& state, const TargetingEngineFacts& engine,
                                  std::optional<std::size_t> slot) {
  const TrackedActor now{engine.turn_active, engine.team, engine.member};
  TrackedActor& tracked = state.tracked_actor;
  // An idle turn with nobody tracked leaves the state untouched, so the target is reset once when
  // a turn ends and not on every idle call after it.
  if (!tracked.active) {
    if (!now.active) return false;
    tracked = now;
    tc_reset_target(state, engine, slot);
    return true;
  }
  // The turn ended or passed to another team. The record is replaced in both cases, so an ended
  // turn takes the branch above on the next call; its reset gets no slot and falls back to the
  // world's centre.
  if (!now.active || now.team != tracked.team) {
    tracked = now;
    tc_reset_target(state, engine, now.active ? slot : std::nullopt);
    return now.active;
  }
  if (now.member != tracked.member) {
    tracked = now;
    tc_reset_target(state, engine, slot);
  }
  return true;
}

// Team numbers start at 1 and the table at 0, so team 3 reads entry 2, and team 0 is turned away
// before the subtraction. Without a table no team counts as a computer's.
[[nodiscard]] bool tc_computer_team(const TargetingEngineFacts& engine) noexcept {
  if (!engine.computer_teams || engine.team == 0 || engine.team > kTargetingTeams) return false;
  return (*engine.computer_teams)[engine.team - 1u] != 0;
}

// The ammunition table is indexed only once the turn is known to be running, when the team must be
// a real one; the checks before the read hold that rule.
[[nodiscard]] bool tc_available(const TargetingEngineFacts& engine, const TargetingSlotFacts& slot,
                                const TargetingWeaponFacts& weapon, bool local_targeting_allowed) {
  if (!local_targeting_allowed || tc_computer_team(engine) || !engine.turn_running || slot.busy) return false;
  if (weapon.id == kGirderWeapon && (slot.girder_byte != 0 || slot.girder_count > 0)) return false;
  ZK_CHECK(slot.weapon_index < engine.ammunition.size(), "the ammunition table covers every weapon record");
  ZK_CHECK(engine.team >= 1 && engine.team <= kTargetingTeams,
           "the ammunition table is read for a team 1..6");
  if (engine.ammunition[slot.weapon_index][engine.team - 1u] == 0) return false;
  // A strike with a direction choice of its own passes whatever the lock says; one without it
  // passes only while the engine's direction lock is 0.
  if (!weapon.strike()) return true;
  return weapon.strike_direction_choice != 0 || engine.strike_direction_lock == 0;
}

void tc_homing_region(ui::Ui& ui, TargetingState& state, const TargetChoiceInput& input, std::size_t slot,
                      const TargetingWeaponFacts& weapon, ChosenTarget& chosen) {
  const TargetingEngineFacts& engine = input.engine;
  const TargetingSlotFacts& actor = engine.slots[slot];
  ui::Ui region = ui::child_region(ui, ui::widget_id_with_key(ui.id(), kHomingTargetKey));
  // This line shows the target stored in the engine, not the numbers being edited in the panel
  // below it.
  const std::string line =
      actor.has_target() ? target_line_text(actor.target) : std::string(kChooseTargetBeforeFiring);
  const ui::Response label = ui::ui_label(region, line);
  ui::set_node_parent(region.context(), label.id, region.id());

  ui::Ui panel = ui::child_region(region, ui::ui_next_auto_id(region));
  const TargetingPanelInput panel_input{
      .girder = weapon.id == kGirderWeapon,
      .engine = engine,
      .active_slot = slot,
      .state = state,
      .strike = StrikeBlockWords{weapon.strike_first_word, weapon.strike_direction_choice},
      .available = state.targeting_available,
      .world_width = engine.world_width,
      .world_height = engine.world_height,
      .weapon_id = weapon.id,
      .output = chosen,
      .resolver = input.resolver,
  };
  targeting_overlays(panel_input, panel);
  tw::end_region(region, panel);
  tw::end_region(ui, region);
}

}  // namespace

std::string target_line_text(sim::FixedPair target) {
  // Fractions are dropped toward zero: 0x12C8000, which is 300.5 pixels, prints as 300.
  return fmt::format("Target: {}, {} world pixels", target.x / kTcWorldPixel, target.y / kTcWorldPixel);
}

ChosenTarget present_target_choice(ui::Ui& ui, TargetingState& state, const TargetChoiceInput& input) {
  const TargetingEngineFacts& engine = input.engine;
  ChosenTarget chosen{};
  // Cleared before anything else, so that every early return up to the weapon test leaves
  // targeting unavailable.
  state.targeting_available = false;
  state.immersive = ui::stored_flag(ui.context(), kClassicControlsKey);

  const std::optional<std::size_t> slot = targeting_active_slot(engine);
  if (!tc_track_actor(state, engine, slot)) return chosen;

  if (!slot || !engine.slots[*slot].occupied) {
    state.choose_on_map = false;
    return chosen;
  }
  const TargetingSlotFacts& actor = engine.slots[*slot];
  const TargetingWeaponFacts* weapon = selected_weapon_facts(engine, actor);
  if (weapon == nullptr) {
    // Without a selected weapon nothing takes a target; a later selection asks for a new one.
    state.weapon_known = false;
    state.choose_on_map = false;
    return chosen;
  }
  // A change of weapon keeps the entered coordinates and only asks for them to be accepted again.
  if (!state.weapon_known || state.weapon_id != weapon->id) {
    state.weapon_known = true;
    state.weapon_id = weapon->id;
    state.awaiting_target = true;
  }
  if (!targeted_weapon(*weapon)) {
    state.choose_on_map = false;
    return chosen;
  }

  state.targeting_available = tc_available(engine, actor, *weapon, input.local_targeting_allowed);
  // The immersive view still needs the availability worked out above, but gets neither the panel
  // nor the refusal line.
  if (input.immersive_view) {
    state.immersive = true;
    return chosen;
  }

  tc_homing_region(ui, state, input, *slot, *weapon, chosen);
  if (!state.target_refusal.empty()) {
    ui::Ui feedback = ui::child_region(ui, ui::widget_id_with_key(ui.id(), kTargetFeedbackKey));
    static_cast<void>(ui::ui_label(feedback, state.target_refusal));
    tw::end_region(ui, feedback);
  }
  return chosen;
}

}  // namespace zk::presentation
