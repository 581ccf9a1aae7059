// The original-style bank editor window over the program's desktop: drawn by the root frame in
// place of a page while an editor page shows its bank sub-page, over the editor's state that both
// front ends share, and its share of the root frame's Escape chain.
#pragma once

#include <cstdint>
#include <map>

#include "zk/bank_frontend/bank_editor_window.h"
#include "zk/ui/texture.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::ui {
class Ui;
}

namespace zk::menu_workshop_screen {
struct ModernBanks;
}  // namespace zk::menu_workshop_screen

namespace zk::bank_editor_desk {

// Draws the window over `root` when the page is the bank sub-page of an editor page and bitmap 227
// is imported; false otherwise (the frame goes on to its other pages) or without the editor's
// record.
bool draw_desktop_bank_editor_window(shell::DesktopState& desktop, ui::Ui& root,
                                     const std::map<std::uint16_t, ui::TextureHandle>& bitmaps,
                                     menu_workshop_screen::ModernBanks* banks,
                                     bank_frontend::BankWindowRecord& record);

// A back request on the bank sub-page: true when the window used it (closing its topmost dialog).
bool desktop_bank_editor_back(shell::DesktopState& desktop, menu_workshop_screen::ModernBanks* banks);

}  // namespace zk::bank_editor_desk
