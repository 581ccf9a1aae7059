/*
 * Builds the saved library and weapon scheme of the walks, and plays the human's turn as a state
 * machine stepped once per frame. Each step reads the running match, pushes key events into the
 * harness and moves on when the match shows the awaited state or a fixed number of frames has
 * passed. A step that runs out of frames ends the turn as done with a note in the trace, so a
 * caller has to read the trace to tell success from failure.
 */
#include "rope_and_drill_turn.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "zk/action_replay/action_replay_owner.h"
#include "zk/base/bytes.h"
#include "zk/engine/match_engine.h"
#include "zk/match_testkit/aim_search.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/sim/movement_mode.h"
#include "zk/team_library/team_fields.h"
#include "zk/team_library/team_library.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"
#include "zk/ui_testkit/harness.h"

namespace zk::frontend_root::testing {
namespace {

// Next weapon is pressed every fourth frame, at most this often for one weapon.
constexpr int kPickTaps = 80;
// The rope must meet the landscape at least this far away.
constexpr std::int32_t kRopeNearest = 40;
// One step of the aim.
constexpr std::int32_t kAimStep = 512;
constexpr int kAimFrames = 900;
// Frames a fired rope or Drill has to take hold, and the Drill digs before the second Fire.
constexpr int kTakeHoldFrames = 120;
constexpr int kDigFrames = 90;

// Zero stands for no selection and matches neither wanted code, so the picking goes on.
std::uint8_t selected_code(const engine::MatchEngine& engine, std::uint64_t slot) {
  const engine::ActorControls& c = engine.inventory.actor_controls[slot];
  if (c.selection_present == 0) return 0;
  return engine.configuration.weapons[c.selected_weapon].id;
}

constexpr std::uint32_t kHardComputer = 100;

}  // namespace

std::vector<std::uint8_t> human_and_computer_library() {
  team_library::TeamLibrary library;
  for (std::uint64_t t = 1; t <= 2; ++t) {
    testkit::TeamRecordContent content{.name = t == 1 ? "Blue Moons" : "Gold Stars",
                                       .speech_bank = "Default"};
    content.control_word = t == 1 ? 0 : kHardComputer;
    // The names come from the team's first three letters and a number from one, such as "Blu1" and
    // "Gol1".
    for (std::size_t m = 0; m < content.tumbets.size(); ++m)
      content.tumbets[m] = content.name.substr(0, 3) + std::to_string(m + 1);
    const std::vector<std::uint8_t> bytes = testkit::write_team_record(content);
    team_library::LibraryTeam team{.id = t};
    std::ranges::copy(bytes, team.record.begin());
    // Written after the copy, which would otherwise overwrite it.
    base::put_u32_le(base::MutableBytes(team.record), team_library::kTeamActivityOffset, 1);
    library.teams.push_back(team);
  }
  // The first id still free after teams 1 and 2.
  library.next_team_id = 3;
  return team_library::encode_team_library(library);
}

std::vector<std::uint8_t> every_weapon_stocked() {
  testkit::WeaponRows rows = testkit::playable_weapon_rows();
  for (auto& row : rows) {
    row[0] = 3;  // the stock
    row[1] = 0;  // the delay in turns
  }
  return testkit::write_weapon_scheme(rows);
}

void RopeAndDrillTurn::tap(ui_testkit::UiHarness& harness, ui::Key key) {
  harness.push(ui::InputEvent::key_event(key, true));
  harness.push(ui::InputEvent::key_event(key, false));
}

// Every step counts its frames from zero, which the time limits and the key timing below depend
// on.
void RopeAndDrillTurn::next(Step step, std::string note) {
  trace_.push_back(std::move(note));
  step_ = step;
  frames_in_step_ = 0;
}

void RopeAndDrillTurn::before_frame(shell::DesktopState& desktop, ui_testkit::UiHarness& harness) {
  if (step_ == Step::Done) return;
  auto* owner = dynamic_cast<action_replay::ActionReplayOwner*>(desktop.match_runtime());
  if (owner == nullptr || !owner->local_control_view()) return;
  const engine::MatchEngine& engine = *owner->live().state().engine;
  // Returning before the counter moves means that computer turns and pauses between turns use up
  // none of a step's frames.
  if (engine.turn.owner_present == 0 || engine.turn.phase != sim::TurnPhase::Active ||
      runtime::computer_turn(engine))
    return;
  const std::optional<std::uint64_t> slot = runtime::active_slot(engine);
  if (!slot) return;
  const sim::MovementMode mode = engine.actors[*slot].movement.mode;
  const int frame = frames_in_step_++;
  switch (step_) {
    // The selection is checked before each tap, so the wanted weapon is not stepped past once it
    // shows. Taps fall on frames 0, 4, 8 and so on up to 316, which makes 80, and frame 320 gives
    // up.
    case Step::PickRope:
    case Step::PickDrill: {
      const std::uint8_t wanted = step_ == Step::PickRope ? kWalkRopeCode : kWalkDrillCode;
      if (selected_code(engine, *slot) == wanted) {
        next(step_ == Step::PickRope ? Step::AimRope : Step::FireDrill,
             fmt::format("picked {} after {} frames", wanted, frame));
      } else if (frame >= 4 * kPickTaps) {
        next(Step::Done,
             fmt::format("weapon {} was never offered (selected {})", wanted, selected_code(engine, *slot)));
      } else if (frame % 4 == 0) {
        tap(harness, ui::Key::E);
      }
      return;
    }
    case Step::AimRope: {
      // The target is searched for once and kept, so the aim moves towards a fixed value.
      if (!wanted_aim_) wanted_aim_ = match_testkit::aim_at_landscape(engine, *slot, kRopeNearest);
      // With nothing above, the rope takes hold of the ground ahead.
      if (!wanted_aim_) wanted_aim_ = match_testkit::aim_down_at_landscape(engine, *slot, kRopeNearest);
      if (!wanted_aim_) {
        next(Step::Done, "no aim meets the landscape");
        return;
      }
      const std::int32_t aim = engine.inventory.actor_controls[*slot].shooting.aim;
      // Both bounds are exclusive: for a target of 10000, any aim from 9489 to 10511 will do.
      const bool aimed = aim > *wanted_aim_ - kAimStep && aim < *wanted_aim_ + kAimStep;
      const ui::Key key = aim < *wanted_aim_ ? ui::Key::ArrowUp : ui::Key::ArrowDown;
      // The held key is let go on reaching the target or on passing it, before the opposite key
      // goes down, so the two arrows are never held together.
      if (held_ && (aimed || *held_ != key)) {
        harness.push(ui::InputEvent::key_event(*held_, false));
        held_.reset();
      }
      if (aimed) {
        next(Step::FireRope, fmt::format("aimed {} for {}", aim, *wanted_aim_));
        return;
      }
      if (frame >= kAimFrames) {
        next(Step::Done, fmt::format("the aim stayed at {} for {}", aim, *wanted_aim_));
        return;
      }
      if (!held_) {
        harness.push(ui::InputEvent::key_event(key, true));
        held_ = key;
      }
      return;
    }
    case Step::FireRope:
    case Step::FireDrill:
      // Fire goes down on frame 0 and up on frame 2, so the press spans frames instead of
      // beginning and ending within one.
      if (frame == 0) harness.push(ui::InputEvent::key_event(ui::Key::Space, true));
      if (frame == 2) {
        harness.push(ui::InputEvent::key_event(ui::Key::Space, false));
        if (step_ == Step::FireRope) {
          next(Step::Hang, "fired the rope");
        } else {
          step_ = Step::Dig;
          frames_in_step_ = 0;
          trace_.emplace_back("fired the Drill");
        }
      }
      return;
    case Step::Hang:
      if (mode == sim::MovementMode::kMobilityPose) {
        // Kept from the moment the rope holds, so a slot without a value tells a caller that the
        // tumbet never hung.
        slot_ = *slot;
        next(Step::PickDrill, fmt::format("hung after {} frames", frame));
      } else if (frame >= kTakeHoldFrames) {
        next(Step::Done, fmt::format("the rope never took hold (mode {})", sim::mode_code(mode)));
      }
      return;
    case Step::Dig:
      if (frame == kDigFrames) {
        trace_.push_back(fmt::format("digging: mode {}", sim::mode_code(mode)));
        tap(harness, ui::Key::Space);
        next(Step::Done, "stopped the Drill");
      }
      return;
    case Step::Done:
      return;
  }
}

}  // namespace zk::frontend_root::testing
