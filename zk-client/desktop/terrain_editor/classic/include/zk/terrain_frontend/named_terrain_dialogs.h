// The named terrain library's three dialogs over the terrain page: "Save named terrain as" (the
// earlier game's template 139: a prompt, the name field, OK and Cancel), the "Terrain name
// unavailable" notice that says why a typed name was refused (template 222), and the question asked
// before a saved terrain is replaced or deleted. The library's operations open them; the dialogs
// close themselves and hand the user's decisions back to those operations, never touching the
// library file or the status line themselves.
#pragma once

#include <cstdint>
#include <string_view>

#include "zk/terrain/terrain_library.h"
#include "zk/terrain_frontend/original_terrain_page.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_frontend {

inline constexpr std::uint16_t kSaveNameTemplate = 139;
inline constexpr std::uint16_t kNameNoticeTemplate = 222;
inline constexpr std::uint16_t kNameNoticeBitmap = 290;
inline constexpr std::string_view kSaveNameDialogKey = "original-terrain-name139";
inline constexpr std::string_view kNameNoticeDialogKey = "original-terrain-name-attention222";
inline constexpr std::string_view kNamedTerrainQuestionKey = "named-terrain-confirmation";
// More than the name rule allows: a name too long is refused with the rule, never cut.
inline constexpr std::uint64_t kNamedTerrainCharLimit = terrain::kLibraryNameFieldChars;
inline constexpr std::uint8_t kSaveNameCancelledCue = 21;

// One frame of whichever dialogs are open, in the order save dialog, name notice, question (the
// later lies above).
void named_terrain_dialogs(shell::DesktopState& desktop, const ui::UiContext& context,
                           const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
