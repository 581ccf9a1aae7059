// The in-match menu's frame: called once per frame while a match page is drawn, it draws the menu in
// its look and then does what both looks share: paints the earlier game's pointer over the open
// window, pauses the match when the menu opens and resumes it when the menu closes (through the
// runtime's own operation), sends the window's click sound to the match and carries out a confirmed
// choice: sudden death and a draw become gameplay actions, quitting leaves the match page.
//
// The desktop is seen through `MatchMenuHost`, so that the menu needs nothing of the shell; the
// desktop's side implements it over its own state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/match_menu/original_match_menu.h"

namespace zk::runtime {
class MatchRuntime;
}  // namespace zk::runtime
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_menu {

inline constexpr std::string_view kPointerUnavailable = "Original menu cursor is unavailable: ";
// The cue a refused opening plays, and the kind of every menu cue sent to the match.
inline constexpr std::uint32_t kRefusalSound = 84;
inline constexpr std::uint32_t kMenuCueKind = 8;
inline constexpr std::int32_t kUnitVolume = 65536;
// The focus-lock filter word recorded for the window while the pointer sprite shows.
inline constexpr std::uint32_t kPointerFocusLock = 4;

// What the modern look draws from in one frame.
struct ModernLookArgs {
  std::uint64_t match = 0;
  bool suppressed = false;
  bool draw_available = false;
  bool sudden_death_available = false;
  // None while there is no series or it has not begun.
  std::optional<std::span<const MenuTally>> tally{};
  std::span<const MenuTeam> teams{};
  // The match is played over the network: its series is not the local one the tally counts.
  bool network_match = false;
};

// The modern look of the menu (full-screen cards), drawn in place of the original-style window when
// the desktop selects it. A frame returns the choice confirmed in it, or kMenuChoiceNone.
class ModernMatchLook {
 public:
  ModernMatchLook() = default;
  ModernMatchLook(const ModernMatchLook&) = delete;
  ModernMatchLook& operator=(const ModernMatchLook&) = delete;
  virtual ~ModernMatchLook() = default;
  [[nodiscard]] virtual std::uint8_t frame(ui::Ui& ui, const ModernLookArgs& args) = 0;
};

// The desktop as the menu sees it.
class MatchMenuHost {
 public:
  MatchMenuHost() = default;
  MatchMenuHost(const MatchMenuHost&) = delete;
  MatchMenuHost& operator=(const MatchMenuHost&) = delete;
  virtual ~MatchMenuHost() = default;

  // The running match; null between matches.
  [[nodiscard]] virtual runtime::MatchRuntime* match_runtime() = 0;
  // The identity of the running match; none between matches.
  [[nodiscard]] virtual std::optional<std::uint64_t> current_match() const = 0;
  // The shell shows the match page (not its results).
  [[nodiscard]] virtual bool on_match_page() const = 0;
  // The round is over: gameplay actions are no longer taken.
  [[nodiscard]] virtual bool round_over() const = 0;
  // The series' tally in series order; none while there is no series or it has not begun.
  [[nodiscard]] virtual std::optional<std::vector<MenuTally>> series_tally() const = 0;
  virtual void set_status_line(std::string text) = 0;
  // Leaves the match page, as "Quit game" asks.
  virtual void leave_current_page() = 0;
  // Chooses the match music again after a confirmed action changed the round.
  virtual void step_music_playlist() = 0;
  // Shows the running match in the other view (full window or status page) and keeps the choice; a
  // host without a choice of view ignores it.
  virtual void switch_match_view() {}
  // The modern look while the desktop selects the modern menu; none draws the original-style
  // window.
  [[nodiscard]] virtual ModernMatchLook* modern_look() { return nullptr; }
};

// One frame of the menu. `teams` names the tally's teams; `suppressed` keeps the menu closed (the
// caller skips its own drawing in this frame). Nothing without a running match.
void modern_match_menu(MatchMenuHost& host, ui::Ui& ui, std::span<const MenuTeam> teams, bool suppressed);

}  // namespace zk::match_menu
