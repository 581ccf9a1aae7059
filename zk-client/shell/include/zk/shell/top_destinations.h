// The shell's ways out of its two hub pages: the four destination cards of the Home page, the five
// section buttons of the Library page that open the editors, and the Play page's two quick choices,
// which open the local setup with a preset. Each changes the shell's page at once and leaves a focus
// request for the page it leads to.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "zk/shell/shell_state.h"

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::shell {

class DesktopState;

struct TopDestination {
  std::string_view title;
  std::string_view caption;
  ShellPage page;
};

inline constexpr std::array<TopDestination, 4> kTopDestinations{{
    {"Play", "Local hotseat and missions", ShellPage::Play},
    {"Multiplayer", "Host or join a game", ShellPage::Multiplayer},
    {"Library", "Teams, schemes, terrain and sound banks", ShellPage::Library},
    {"Settings", "Game-data folder, display and accessibility", ShellPage::Settings},
}};

// The library's section buttons in `EditorKind` order.
inline constexpr std::array<std::string_view, 5> kLibrarySections{"Teams", "Options schemes",
                                                                  "Weapon schemes", "Terrain", "Sound banks"};

// The caption gap below a card, in vertical item spacings.
inline constexpr float kCardCaptionGapSpacings = 3.0F;

// Draws destination `index` (0 to 3) as a card `width` points wide and acts on its click.
void top_destination_card(DesktopState& desktop, ui::Ui& ui, std::uint8_t index, float width);

// Draws the five section buttons; a click opens that section's editor page.
void library_section_tabs(DesktopState& desktop, ui::Ui& ui);

// Opens the section's editor from the Library (page 11) or the Setup (page 10, with an editor frame
// on the application model) and readies the editor; elsewhere, or when the model refuses, nothing
// changes.
void apply_scheme_to_setup(DesktopState& desktop, EditorKind kind);

// From Home or Play: the local setup with the quick preset (0 two players, whose teams the default
// match brings, 1 one player, 2 computers); a refusal replaces the desktop's status line with the
// application error's sentence.
void open_quick_setup(DesktopState& desktop, std::uint8_t preset);

}  // namespace zk::shell
