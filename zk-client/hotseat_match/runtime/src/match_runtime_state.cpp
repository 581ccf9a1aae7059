// The live runtime record, the engine readings the runtime shares, and pacing's view of the state.
#include "zk/runtime/match_runtime_state.h"

#include "zk/engine/local_requests.h"
#include "zk/engine/match_engine.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_step.h"
#include "zk/runtime/monotonic_clock.h"

namespace zk::runtime {
namespace {

// With six teams of eight, slot numbers run from 0 to 47, and each team holds a contiguous block
// of eight.
constexpr std::uint32_t kStateTeamSlots = 8;
constexpr std::uint32_t kStateTeams = 6;

}  // namespace

MatchRuntimeState::MatchRuntimeState() = default;
MatchRuntimeState::MatchRuntimeState(MatchRuntimeState&&) noexcept = default;
MatchRuntimeState& MatchRuntimeState::operator=(MatchRuntimeState&&) noexcept = default;
MatchRuntimeState::~MatchRuntimeState() = default;

// The engine keeps the profile as a plain number. Any value other than the two named ones reads as
// ordinary offline play, so an unknown number is not reported as an error.
ControllerProfile engine_controller_profile(const engine::MatchEngine& engine) noexcept {
  switch (engine.profile) {
    case static_cast<std::uint64_t>(ControllerProfile::kNetworkController):
      return ControllerProfile::kNetworkController;
    case static_cast<std::uint64_t>(ControllerProfile::kThirdProfile):
      return ControllerProfile::kThirdProfile;
    default:
      return ControllerProfile::kOrdinaryOffline;
  }
}

std::uint64_t engine_next_tick(const engine::MatchEngine& engine) noexcept {
  return engine.trailer.tick_counter;
}

bool engine_result_open(const engine::MatchEngine& engine) noexcept {
  return engine::match_outcome_open(engine.turn);
}

std::uint8_t engine_turn_phase(const engine::MatchEngine& engine) noexcept {
  return static_cast<std::uint8_t>(engine.turn.phase);
}

// Teams and members count from 1, slots from 0. Team 3, member 2 gives 2 * 8 + 1 = 17. Zero or a
// number past either limit gives no slot, which also keeps the subtractions from wrapping.
std::optional<std::uint64_t> slot_of_member(std::uint32_t team, std::uint32_t member) noexcept {
  if (team == 0 || member == 0 || team > kStateTeams || member > kStateTeamSlots) return std::nullopt;
  return std::uint64_t{team - 1} * kStateTeamSlots + (member - 1);
}

// Only the lowest bit of the owner word says whether a turn has an owner. The slot comes from the
// numbers alone, so a caller still has to check that its actor is occupied, as the command
// translation does.
std::optional<std::uint64_t> active_slot(const engine::MatchEngine& engine) noexcept {
  const sim::TurnRecord& turn = engine.turn;
  if ((turn.owner_present & 1) == 0) return std::nullopt;
  return slot_of_member(turn.owner_team, turn.owner_member);
}

bool computer_turn(const engine::MatchEngine& engine) noexcept {
  const sim::TurnRecord& turn = engine.turn;
  // The range check must come first, because the team number less one indexes the team table
  // below.
  if ((turn.owner_present & 1) == 0 || turn.owner_team < 1 || turn.owner_team > kStateTeams) return false;
  const configuration::SharedCpuSettings& cpu = engine.configuration.cpu;
  // Without a team table every team is human.
  return cpu != nullptr && cpu->teams[turn.owner_team - 1u].is_computer != 0;
}

ControllerProfile RuntimePacingHost::controller_profile() const {
  return engine_controller_profile(*state_.engine);
}

bool RuntimePacingHost::match_result_open() const {
  return engine_result_open(*state_.engine);
}

std::uint8_t RuntimePacingHost::turn_phase() const {
  return engine_turn_phase(*state_.engine);
}

std::expected<std::uint32_t, base::TextError> RuntimePacingHost::outer_presentation_counter() const {
  return state_.presentation.outer.counter;
}

BaseVisitScene RuntimePacingHost::base_visit_scene() const {
  BaseVisitScene scene;
  scene.checked_scene_callers = state_.engine->configuration.scene_detail.has_value();
  scene.phase_word = state_.presentation.phase_word;
  // Only the low 16 bits of the scene random go into the visit: 0x12345 gives 0x2345.
  scene.scene_counter = static_cast<std::uint16_t>(state_.presentation.scene_random & 0xFFFFu);
  return scene;
}

bool RuntimePacingHost::host_presentation_handoff_retained() const {
  // The local runtime keeps no host handoff; only recorded playback asks.
  return false;
}

void RuntimePacingHost::set_interpolation_factor(base::Fixed factor) {
  state_.presentation.interpolation = factor.raw();
}

bool RuntimePacingHost::cue_events_waiting() const {
  return !state_.cues.cue_events.empty();
}

std::expected<void, base::TextError> RuntimePacingHost::admit_base_visit(const BaseVisitCommand& command) {
  return admit_command_checked(state_, RuntimeCommand::base_visit(command.flag, command.scene_caller),
                               std::nullopt);
}

std::expected<void, base::TextError> RuntimePacingHost::run_match_step() {
  // The namespace must be spelled out: inside this member the bare name finds the member itself,
  // which takes no argument.
  return runtime::run_match_step(state_);
}

void catch_up_state_clock(MatchRuntimeState& state) {
  // The host works on the caller's state, so steps run through it change that state directly.
  RuntimePacingHost host(state);
  if (state.services.clock == nullptr) {
    // Without a clock the stored reference takes the place of a reading, so no real time enters
    // the pacing.
    advance_by_elapsed(state.pacing, host, state.pacing.reference);
    return;
  }
  catch_up_clock(state.pacing, host, *state.services.clock);
}

}  // namespace zk::runtime
