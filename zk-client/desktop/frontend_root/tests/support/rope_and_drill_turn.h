// A human turn played with the keys as a player plays it, through the desktop's input and the
// in-match dispatch with the default bindings: the Next weapon key (E) steps to the rope, the aiming
// keys (arrows up and down) aim it at the landscape, the fire key (Space) fires it; once the tumbet
// hangs, Next weapon steps to the Pneumatic Drill; the fire key lets go of the rope (on the rope it
// is the let-go, and the attached-use key the use of the weapon in hand) and, a while later, a second
// press starts the Drill from the ground, where it digs for its time. The walks and picture tests over a real
// desktop call it once a frame before the frame is drawn; it reads the running match only to know when a step
// is done (the selected weapon, the aim, the tumbet's pose), as a player watches the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/ui/input.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell

namespace zk::ui_testkit {
class UiHarness;
}  // namespace zk::ui_testkit

namespace zk::frontend_root::testing {

inline constexpr std::uint8_t kWalkRopeCode = 29;
inline constexpr std::uint8_t kWalkDrillCode = 26;

// The user folder's saved library of the walks against a computer team: the human team "Blue Moons"
// (id 1) and the Hard computer team "Gold Stars" (id 2), teams the program made (credit flag 1).
[[nodiscard]] std::vector<std::uint8_t> human_and_computer_library();
// A weapon scheme with every weapon in stock from the first turn on.
[[nodiscard]] std::vector<std::uint8_t> every_weapon_stocked();
// The starting health of the walks' option scheme: one hit of the computer's ends a tumbet.
inline constexpr std::int32_t kWalkStartingHealth = 5;
// The fixed clock reading of the walks' seed store: the same match seeds in every run, in which the
// human team begins both rounds and the computer's first shot ends its tumbet.
inline constexpr std::int64_t kWalkSeedClock = 1'000'000'000;

class RopeAndDrillTurn {
 public:
  enum class Step : std::uint8_t { PickRope, AimRope, FireRope, Hang, PickDrill, FireDrill, Dig, Done };

  // Pushes this frame's key events into `harness` while a human turn of the desktop's match is
  // active; nothing on computer turns, between turns and once done.
  void before_frame(shell::DesktopState& desktop, ui_testkit::UiHarness& harness);
  // Starts over for the next round's match.
  void restart() { *this = RopeAndDrillTurn{}; }

  [[nodiscard]] Step step() const { return step_; }
  [[nodiscard]] bool done() const { return step_ == Step::Done; }
  // What happened, for a failure message.
  [[nodiscard]] const std::vector<std::string>& trace() const { return trace_; }
  // The engine slot of the tumbet that played the turn, once it hung.
  [[nodiscard]] std::optional<std::uint64_t> slot() const { return slot_; }

 private:
  void tap(ui_testkit::UiHarness& harness, ui::Key key);
  void next(Step step, std::string note);

  Step step_ = Step::PickRope;
  int frames_in_step_ = 0;
  std::optional<std::int32_t> wanted_aim_;
  std::optional<ui::Key> held_;
  std::optional<std::uint64_t> slot_;
  std::vector<std::string> trace_;
};

}  // namespace zk::frontend_root::testing
