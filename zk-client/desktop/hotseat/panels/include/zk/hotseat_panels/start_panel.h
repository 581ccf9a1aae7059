// The hotseat start panel, the last block of the local match setup: the preview rules, the round
// victories that win a series, the preview and quick match rules, the tumbets of each selected team,
// the starting team, the initial grenade fuse and the Start button with the local match flow's
// status line under it. The panel keeps nothing itself: it edits the fields it is handed, reads the
// desktop's status line and reaches the rest of the desktop, the status line's next sentence
// included, through `StartPanelServices`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "zk/ui/status_line.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::hotseat_panels {

inline constexpr std::size_t kStartPanelTeams = 6;
inline constexpr std::uint8_t kMinVictories = 1;
inline constexpr std::uint8_t kMaxVictories = 9;
inline constexpr std::uint8_t kMinFuse = 1;
inline constexpr std::uint8_t kMaxFuse = 5;
// The front-end sound the victories slider raises.
inline constexpr std::uint8_t kVictoriesSound = 16;
inline constexpr std::uint16_t kPreviewHealth = 100;
inline constexpr std::uint16_t kQuickMatchHealth = 1;

inline constexpr std::string_view kPreviewRulesText =
    "Preview rules: calm wind, no initial hazards, one shot per turn and a 30-minute round.";
inline constexpr std::string_view kVictoriesLabel = "Victories required";
inline constexpr std::string_view kUsePreviewRulesText = "Use preview rules";
inline constexpr std::string_view kUseQuickRulesText = "Use quick match rules";
inline constexpr std::string_view kStartingTeamLabel = "Starting team";
inline constexpr std::string_view kOriginalOrderText = "Original order";
inline constexpr std::string_view kFuseLabel = "Initial grenade fuse (seconds)";
inline constexpr std::string_view kStartMatchText = "Start match";
inline constexpr std::string_view kMatchPlayMissingText =
    "Match play is not implemented yet. Your setup remains editable.";
inline constexpr std::string_view kStartStatusKey = "hotseat-start-status";
inline constexpr std::string_view kStartingTeamKey = "hotseat-starting-team";

// The fields the panel edits; they belong to the desktop.
struct StartPanelFields {
  std::uint8_t& victories_required;
  std::array<std::uint8_t, kStartPanelTeams>& tumbet_counts;
  // 0: the original start order; n: the n-th selected team starts.
  std::uint8_t& starting_team;
  std::uint8_t& initial_grenade_fuse;
  // The desktop's status line as it reads now; the panel changes it through the services.
  const std::string& status_line;
  ui::StatusLine option_scheme_note;
  // A preparation was cancelled; the Start button takes the focus once it may, and then the panel
  // dismisses the notice through the services.
  const bool& preparation_cancel_notice;
};

// What the panel reads of the desktop this frame.
struct StartPanelFacts {
  std::size_t team_count = 0;
  bool data_job_running = false;
  bool preparation_running = false;
  bool engine_unavailable = false;
};

// The desktop's services the panel calls.
class StartPanelServices {
 public:
  StartPanelServices() = default;
  StartPanelServices(const StartPanelServices&) = delete;
  StartPanelServices& operator=(const StartPanelServices&) = delete;
  virtual ~StartPanelServices() = default;

  // Queues the front-end sound as a control cue; false when the request was refused.
  [[nodiscard]] virtual bool request_control_sound(std::uint8_t sound) = 0;
  // Builds the quick-start option scheme for the starting health and applies it to the setup.
  [[nodiscard]] virtual std::expected<void, std::string> apply_quick_start_rules(std::uint16_t health) = 0;
  // Starts a bank job the sound-bank editor left pending, when it can.
  virtual void finish_bank_editing() = 0;
  // The sound-bank library has settled, and whether its load was asked for.
  [[nodiscard]] virtual bool bank_library_ready() const = 0;
  [[nodiscard]] virtual bool bank_library_load_requested() const = 0;
  // Starts the load of the saved sound-bank library.
  virtual void start_bank_library_load() = 0;
  // The match start of the local setup.
  [[nodiscard]] virtual std::expected<void, std::string> begin_hotseat_match() = 0;
  // The desktop's status line shows the sentence (empty: nothing).
  virtual void show_status_line(std::string sentence) = 0;
  // The cancelled preparation's notice was taken by the Start button.
  virtual void dismiss_preparation_cancel_notice() = 0;
};

// The largest tumbets per team for `team_count` selected teams, so that no match holds more than
// 18 tumbets.
[[nodiscard]] std::uint8_t largest_tumbets(std::size_t team_count);

// The sentence the rules buttons leave in the option scheme's note.
[[nodiscard]] std::string preview_rules_note(std::uint16_t health);

// Draws the panel into `region` and applies its edits.
void hotseat_start_status_panel(ui::Ui& region, StartPanelFields& fields, const StartPanelFacts& facts,
                                StartPanelServices& services);

// The "Starting team" label and drop-down over `starting_team` for `team_count` (at most six) teams.
void starting_team_choice(float width, std::uint8_t& starting_team, std::size_t team_count, ui::Ui& region);

}  // namespace zk::hotseat_panels
