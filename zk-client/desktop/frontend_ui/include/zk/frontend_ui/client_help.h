// The client help dialog that the home page's Help entry opens: a fixed guide to this client, why
// the earlier game's context help is missing, which supplied documents the open folder holds, and
// "Read supplied notes", which leads to the credits dialog on the supplied About document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/home_changes.h"

namespace zk::ui {
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::string_view kClientHelpKey = "portable-client-help";
inline constexpr std::string_view kClientGuideKey = "portable-client-guide";

inline constexpr std::string_view kClientGuideText =
    "Choose your original data folder in Settings. Play opens the retained local setup. Choose human "
    "teams, terrain and compatible rules, then Start match. Missing or unsupported data keeps Setup "
    "available with a diagnostic.\n\n"
    "Use Tab and Shift+Tab to move through controls, Enter or Space to activate, and Escape to return. "
    "A controller uses its menu navigation and confirm/back controls. Settings shows the current "
    "gameplay bindings; remapped controls take precedence over defaults.\n\n"
    "The selected terrain thumbnail regenerates from its retained type preference. Right click, F2 or "
    "Shift+F10 opens Terrain editor. Apply commits a prepared terrain; Cancel retains the selected "
    "landscape.\n\n"
    "During a match, Escape opens the match menu. Its Sudden death, Draw and Quit choices require "
    "confirmation. No returns to the menu. After a result, rematch prepares a fresh match from the "
    "retained setup.\n\n"
    "Supplied notes opens the original Credits document through the same read-only reader. It may "
    "contain patch notes rather than a manual. Original context Help and PDF rendering remain "
    "unavailable.";
inline constexpr std::string_view kContextHelpNotice =
    "Original context Help is unavailable: its game-owned filename and topic route have not been recovered.";
inline constexpr std::string_view kManualNoFolder =
    "Choose an original data folder in Settings to read its supplied notes.";
inline constexpr std::string_view kManualAbsent =
    "No supplied manual.pdf is indexed in the selected data folder.";
inline constexpr std::string_view kAboutAbsent =
    "Data/About.rtf is missing. Previously accepted notes remain available through Credits.";
inline constexpr std::string_view kHelpHeading = "Help";
inline constexpr std::string_view kClientGuideName = "Client guide";
inline constexpr std::string_view kReadSuppliedNotes = "Read supplied notes";
inline constexpr std::string_view kBackFromHelp = "Back from Help";

// The manual notice: none when no folder is open.
[[nodiscard]] std::string manual_notice(const SuppliedDocuments* documents);
// The About notice; empty when the document is present or no folder is open.
[[nodiscard]] std::string about_notice(const SuppliedDocuments* documents);

// Draws the dialog for this frame while help is open and carries out its choice: the load of the
// supplied notes starts here, and the changes to the home page's record are returned.
[[nodiscard]] HomeChanges client_help_dialog(AboutDesktop desktop, const ui::UiContext& context);

}  // namespace zk::frontend_ui
