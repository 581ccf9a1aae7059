// The in-match menu on the desktop: the menu's host over the desktop state, and the call that the
// match pages make once per frame while a match page is drawn (the immersive view of the match host
// with the suppressed flag clear, the hotseat panels with their own).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zk/match_menu/match_menu_frame.h"
#include "zk/runtime/turn_hud.h"

namespace zk::shell {
class DesktopState;
}  // namespace zk::shell
namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::match_menu_host {

// The desktop as the menu sees it: its running match and identity, the Match page, the round's
// recorded outcome as the round-over mark, the tally of a series whose profile is settled, the
// desktop's status line, its leave and its music step.
class DesktopMenuHost final : public match_menu::MatchMenuHost {
 public:
  explicit DesktopMenuHost(shell::DesktopState& desktop, match_menu::ModernMatchLook* modern = nullptr)
      : desktop_(desktop), modern_(modern) {}

  [[nodiscard]] runtime::MatchRuntime* match_runtime() override;
  [[nodiscard]] std::optional<std::uint64_t> current_match() const override;
  [[nodiscard]] bool on_match_page() const override;
  [[nodiscard]] bool round_over() const override;
  [[nodiscard]] std::optional<std::vector<match_menu::MenuTally>> series_tally() const override;
  void set_status_line(std::string text) override;
  void leave_current_page() override;
  void step_music_playlist() override;
  // The other view of the match, kept in the menu record.
  void switch_match_view() override;
  // The modern look while the menu preference is the modern menu, in either view of the match.
  [[nodiscard]] match_menu::ModernMatchLook* modern_look() override;

 private:
  shell::DesktopState& desktop_;
  match_menu::ModernMatchLook* modern_;
};

// One frame of the in-match menu over the desktop; the teams come from the HUD's team rows. The
// modern look is drawn when one is given and the desktop selects it; without one the menu keeps the
// original-style window.
void desktop_match_menu(shell::DesktopState& desktop, ui::Ui& ui, std::span<const runtime::HudTeamRow> teams,
                        bool suppressed, match_menu::ModernMatchLook* modern = nullptr);

}  // namespace zk::match_menu_host
