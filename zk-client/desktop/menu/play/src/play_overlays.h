// The Play page's start and its overlays: the start button with its readiness, the team picker and
// the ready check, and the opening and closing of an overlay.
#pragma once

#include <string_view>
#include <vector>

#include "zk/menu_play/play_page.h"

namespace zk::menu_play {

[[nodiscard]] play_rules::PlayReadiness readiness_of(const PlayContext& play,
                                                     const std::vector<PlayTeamRow>& rows);
// What the start does, as the start button and the Help prompt of the footer both name it:
// "Missions" when one human team is ready for them, else "Start battle".
[[nodiscard]] std::string_view start_label(const play_rules::PlayReadiness& readiness) noexcept;
[[nodiscard]] ui::Rect start_button_rect(const ui::Rect& screen, float u);
// Draws the start button; true when it was activated (the start action has run).
bool start_button(PlayContext& play, menu::MenuFrame& frame, const std::vector<PlayTeamRow>& rows,
                  const ui::Rect& rect);
// The start: the ready check for a battle, the missions for one human team, else the refusal.
void start_action(PlayContext& play, menu::MenuFrame& frame, const std::vector<PlayTeamRow>& rows);

void open_overlay(PlayContext& play, menu::MenuFrame& frame, PlayOverlay overlay);
void close_overlay(PlayContext& play, menu::MenuFrame& frame, bool restore_focus);

// The picker over the page; it lists the records it holds (taken again when the setup's pool or
// selection changed) that are not in the battle.
void team_picker(PlayContext& play, menu::MenuFrame& frame, const ui::Rect& screen);
void ready_check(PlayContext& play, menu::MenuFrame& frame, const ui::Rect& screen,
                 const std::vector<PlayTeamRow>& rows);

}  // namespace zk::menu_play
