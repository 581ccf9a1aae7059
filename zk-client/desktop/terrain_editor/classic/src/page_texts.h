// What the terrain page and its dialogs share: a front-end string by number with its built-in
// fallback, a front-end string as help text, a dialog template by number, the sound cues, the
// terrain editor's view of the desktop with the page's cues, and a few colours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain_editor_jobs/terrain_desktop.h"
#include "zk/terrain_frontend/original_terrain_page.h"
#include "zk/ui/geometry.h"

namespace zk::shell {
class DesktopState;
}

namespace zk::terrain_frontend {

inline constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
inline constexpr ui::Color32 kUntinted = ui::Color32::rgba(255, 255, 255, 255);
inline constexpr ui::Rect kWholeUv{{0.0F, 0.0F}, {1.0F, 1.0F}};

// The front-end string `id` by the language rule, else `fallback` (also for id 0 and without
// strings).
[[nodiscard]] std::string page_text_or(const TerrainPageResources& resources, std::uint16_t id,
                                       std::string_view fallback);

// The front-end string `id` as a control's help text: none when it is missing or empty.
[[nodiscard]] std::optional<std::string> page_help_text(const TerrainPageResources& resources,
                                                        std::uint16_t id);

// The template by number; none without templates or when the number is absent.
[[nodiscard]] const frontend_menu::DialogTemplate* page_template(const TerrainPageResources& resources,
                                                                 std::uint16_t number);

// Requests the front-end sound cue where one plays.
void play_cue(const TerrainPageResources& resources, std::uint8_t cue);

// The terrain editor's view of the desktop, whose operations request the page's cues.
[[nodiscard]] terrain_editor_jobs::TerrainDesktop page_terrain_desktop(shell::DesktopState& desktop,
                                                                       const TerrainPageResources& resources);

}  // namespace zk::terrain_frontend
