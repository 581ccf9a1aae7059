// The automatic demonstration, the root frame's side: after two idle minutes on the home page the
// front end launches a match between two computer teams, walks it through the landscape and the
// match preparation into a running match, starts the next game when one ends, shows the preparation
// overlay, and stops the demonstration when its conditions no longer hold. Launching (parking the
// user's state, building the computer setup) and stopping (putting that state back) are the
// desktop's; this side decides when, through `DemonstrationServices`. Times are the UI clock's input
// time in seconds, so tests advance a fake clock instead of waiting.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain/selected_terrain.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr double kDemonstrationIdleSeconds = 120.0;
inline constexpr double kShortestIdleRepaint = 0.01;
inline constexpr double kOverlayRepaint = 0.02;
inline constexpr std::string_view kDemonstrationUnavailable = "Automatic demonstration unavailable: ";
inline constexpr std::string_view kDemonstrationStopped = "Automatic demonstration stopped: ";
inline constexpr std::string_view kPreparingDemonstration = "Preparing computer demonstration";
inline constexpr std::string_view kDemonstrationReturnHint =
    "Press a key, move the pointer or use your controller to return to the menu.";
inline constexpr std::uint8_t kHomeShellPage = 0;
inline constexpr std::uint8_t kSetupShellPage = 2;
inline constexpr std::uint8_t kMatchShellPage = 4;
inline constexpr std::uint8_t kResultsShellPage = 5;

enum class DemonstrationPhase : std::uint8_t { None = 0, Landscape = 1, Preparation = 2, Running = 3 };

// The conditions under which idle time counts; all must hold.
struct IdleConditions {
  bool on_home = false;
  bool window_focused = false;
  bool no_data_job = false;
  bool no_match = false;  // no match preparation and no match runtime
  bool game_data_open = false;
  bool artwork_imported = false;
  bool no_home_window = false;  // no information window, no exit confirmation
  bool no_credits_or_help = false;
  bool no_folder_dialog = false;
  [[nodiscard]] bool all() const {
    return on_home && window_focused && no_data_job && no_match && game_data_open && artwork_imported &&
           no_home_window && no_credits_or_help && no_folder_dialog;
  }
};

// The facts of a frame with a demonstration running.
struct DemonstrationFacts {
  // The game-data folder, store and identity are the ones the demonstration was launched with.
  bool same_data = false;
  std::uint8_t shell_page = 0;
  bool runtime_exists = false;
  bool alarm_reached = false;
  bool data_job_running = false;
  bool terrain_reset_pending = false;
  bool preparation_exists = false;
  std::string landscape_file{};
};

// The desktop's operations that the demonstration drives.
class DemonstrationServices {
 public:
  DemonstrationServices() = default;
  DemonstrationServices(const DemonstrationServices&) = delete;
  DemonstrationServices& operator=(const DemonstrationServices&) = delete;
  virtual ~DemonstrationServices() = default;

  // The wall clock in seconds, as the seed of a launch.
  [[nodiscard]] virtual std::expected<std::uint32_t, std::string> clock_seed() = 0;
  // Parks the user's state and builds the demonstration's computer setup with its landscape.
  [[nodiscard]] virtual std::expected<void, std::string> launch(std::uint32_t seed) = 0;
  // Ends a running demonstration and puts the user's state back; nothing without one.
  virtual void stop() = 0;
  [[nodiscard]] virtual DemonstrationFacts facts() = 0;
  // The landscape phase's polls: the game-data folder search and the setup's terrain reset.
  virtual void poll_landscape() = 0;
  [[nodiscard]] virtual std::expected<void, std::string> begin_match() = 0;
  virtual void poll_match_preparation() = 0;
  [[nodiscard]] virtual std::string preparation_failure() = 0;
  // Stores the user's next-match seed saved at launch back; nothing when none is saved.
  [[nodiscard]] virtual std::expected<void, std::string> store_saved_seed() = 0;
  [[nodiscard]] virtual std::string status_line() = 0;
  virtual void set_status_line(std::string text) = 0;
};

struct DemonstrationState {
  std::optional<double> idle_since{};
  DemonstrationPhase phase = DemonstrationPhase::None;
};

enum class DemonstrationTurn : std::uint8_t {
  Continue = 0,  // the root frame goes on with its steps
  EndFrame = 1,  // the frame ends here
  Overlay = 2,   // the preparation overlay is to be drawn, then the frame ends
};

struct DemonstrationOutcome {
  DemonstrationTurn turn = DemonstrationTurn::Continue;
  // A repaint is wanted after this many seconds.
  std::optional<double> repaint_after{};
};

[[nodiscard]] inline bool demonstration_running(const DemonstrationState& state) {
  return state.phase != DemonstrationPhase::None;
}

// Stops a running demonstration and restarts the idle period at `now`.
void stop_demonstration(DemonstrationState& state, DemonstrationServices& services, double now);

// One frame of the demonstration's side of the root frame; with a demonstration running only the
// window focus of `idle` is read.
[[nodiscard]] DemonstrationOutcome demonstration_frame(DemonstrationState& state,
                                                       DemonstrationServices& services,
                                                       const IdleConditions& idle, double now);

// The overlay of the landscape and match preparation over the whole root region.
void demonstration_overlay(ui::Ui& root);

}  // namespace zk::frontend_ui
