// The runtime presentation accessors. The ready weapon reads the engine only; the runtime hands in
// the facts that only it knows (its run state and what it still has queued), so that the same rule
// serves the local and the network runtime.
#include "zk/presentation/runtime_accessors.h"

#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/sim/movement_mode.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::presentation {

namespace {

constexpr std::size_t kRaTeamSlots = 8;

// Idle, walking and aiming: the modes in which the controls may still change the weapon.
[[nodiscard]] bool ra_weapon_mode(sim::MovementMode mode) noexcept {
  return mode == sim::MovementMode::kIdle || mode == sim::MovementMode::kWalking ||
         mode == sim::MovementMode::kAiming;
}

// A team number of 7 or more, or a match without a team table, counts as human.
[[nodiscard]] bool ra_computer_team(const engine::MatchEngine& engine, std::uint8_t team) noexcept {
  const configuration::SharedCpuSettings& cpu = engine.configuration.cpu;
  if (cpu == nullptr || team > cpu->teams.size()) return false;
  return cpu->teams[team - 1u].is_computer != 0;
}

}  // namespace

FirePresentationChoice read_fire_presentation_choice(const ui::UiContext& context) {
  const ui::WidgetId key = ui::widget_id_from_key(kFirePresentationKey);
  std::optional<FirePresentationChoice> stored;
  {
    const ui::WidgetMemoryGuard guard(context);
    stored = guard.memory().get<FirePresentationChoice>(key);
  }
  return stored.value_or(FirePresentationChoice{kFireChoiceNothingStored, 0});
}

std::optional<std::uint8_t> active_weapon_option(const RuntimeWeaponFacts& runtime,
                                                 const engine::MatchEngine& engine) {
  if (!runtime.network_display && !runtime.run_state_ready) return std::nullopt;
  const sim::TurnRecord& turn = engine.turn;
  if ((turn.owner_present & 1) == 0 || turn.owner_team == 0) return std::nullopt;
  if (ra_computer_team(engine, turn.owner_team)) return std::nullopt;
  if (runtime.pending_action || turn.phase != sim::TurnPhase::Active || runtime.queued_input_pending) {
    return std::nullopt;
  }

  // Team and member count from 1 in bytes: a member of 0 wraps to 255 and lands past the slots.
  const std::size_t slot = std::size_t{static_cast<std::uint8_t>(turn.owner_team - 1u)} * kRaTeamSlots +
                           static_cast<std::uint8_t>(turn.owner_member - 1u);
  if (slot >= sim::kActorSlots) return std::nullopt;
  const sim::MatchActorSlot& actor = engine.actors[slot];
  const engine::ActorControls& controls = engine.inventory.actor_controls[slot];
  const auto& weapons = engine.configuration.weapons;
  if (!actor.occupied() || controls.selected_weapon >= weapons.size() ||
      !engine::command_actor_alive(actor) || controls.selection_present == 0 || actor.request_count != 0 ||
      !ra_weapon_mode(actor.movement.mode)) {
    return std::nullopt;
  }
  return weapons[controls.selected_weapon].id;
}

void settle_presentation_motion(PresentationMotion& motion) {
  for (MotionRecord& record : motion.interpolated_positions) record.previous = record.current;
  for (PointListItem& item : motion.point_list_table) item.previous = item.current;
  motion.followed_previous = motion.followed_current;
  motion.motion_settled = true;
  motion.tick_fraction = 1.0;
}

}  // namespace zk::presentation
