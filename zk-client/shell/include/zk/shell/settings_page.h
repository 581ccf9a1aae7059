// The shell's settings page: one scrolling column of the program's technical preferences. Every
// change is a draft or applies at once for the run; only the Apply buttons write user records, and
// each section says in its own status line what was kept.
#pragma once

#include <cstddef>

namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::shell {

class DesktopState;

inline constexpr char kSettingsClosingNote[] =
    "Game controls, preview keys and audio settings can be saved. Draft edits are retained for this run.";

inline constexpr std::size_t kMaxCheckFileChars = 4'096;
inline constexpr char kNoMissionPasswordLabel[] =
    "This LANGID has no supplied mission password label; the client label is used.";

// The "Modern menus" toggle over the live menu choice: switched on, the full-window menus take over
// from the next frame (a settings page is left for Home, which they draw) and the menu record keeps
// the choice. Every settings page of the original-style
// pages offers it, so that the way into those pages is also the way back.
ui::Response modern_menus_toggle(DesktopState& desktop, ui::Ui& ui);

// The "Full-window battles" toggle over the menu record's match view: on, a match fills the window
// and the keys play at once; off, it is shown on its status page with the panels. A change applies
// to the running match too and is saved at once.
ui::Response full_window_battles_toggle(DesktopState& desktop, ui::Ui& ui);

// Draws the page for one frame: the "Modern menus" toggle with the menu record's status, the
// front-end artwork import and language resources, the preview
// step keys, the game controls, the audio levels and output with the audio preview, the CD order,
// the controller input, the game-data folder, the file-access check, the scene-resources check, the
// display choices and the closing note.
void settings_page(DesktopState& desktop, ui::Ui& ui);

// The game controls block: the controls page, whose applied working copy the controls store saves
// (or says that it applies for the run only).
void game_controls_section(DesktopState& desktop, ui::Ui& ui);

// The page's audio block: the channel levels with Apply and Cancel, the output with its controls,
// the audio preview, and the CD order's rows and actions.
void settings_audio_section(DesktopState& desktop, ui::Ui& ui);

// The page's scene-resources block: the scene preview's selection, its check with the check status,
// and the last successful check.
void settings_scene_section(DesktopState& desktop, ui::Ui& ui);

}  // namespace zk::shell
