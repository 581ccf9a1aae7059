// The Select landscape tab of the original-style terrain page, laid out on the earlier game's
// chooser dialog: the terrain family's five landscape cards (the centre and four variations around
// it) with their thumbnails and descriptions, the user's named terrains ("Current terrain:", "Save
// As...", "Delete"), "Terrain code...", "Invert terrain", the family's theme, water and landscape
// type, and the buttons that refresh the variations, open the Preview or Edit drawing tab, or load
// the five original starting landscapes again. The tab keeps no state of its own: it reads and
// changes the terrain editor's fields and starts the editor's jobs, whose results come back through
// the page's job pump. Nothing reaches the Setup until the page's commit button.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/geometry.h"

namespace zk::shell {
class DesktopState;
}
namespace zk::terrain_editor {
struct TerrainFamily;
}
namespace zk::terrain_editor_jobs {
struct TerrainDesktop;
}
namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::terrain_frontend_chooser {

inline constexpr std::uint16_t kChooserTemplate = 288;
inline constexpr std::string_view kLoadOriginalPrompt =
    "Load the five original starting landscapes to choose a preview.";
inline constexpr std::string_view kLoadOriginalButton = "Load original landscapes";
inline constexpr std::string_view kChooseLandscapeText = "Choose a landscape to prepare it for the preview.";
inline constexpr std::string_view kOtherFolderText =
    "These choices belong to another data folder. Reload them first.";
inline constexpr std::string_view kReloadLandscapesText = "Reload landscapes";
inline constexpr std::string_view kRefreshVariationsLabel = "Refresh variations";
inline constexpr std::string_view kFinishBeforeRefreshText =
    "Finish the current terrain operation before refreshing variations.";
inline constexpr std::string_view kLoadChoicesFirstText = "Load terrain choices first.";
inline constexpr std::string_view kReloadForFolderText =
    "Reload terrain choices for the selected data folder.";
inline constexpr std::string_view kTwoThemesAndWatersText =
    "Refreshing all variations requires at least two supplied themes and two waters.";
inline constexpr std::uint8_t kChooserCue = 25;
inline constexpr std::uint8_t kNamedChoiceCue = 24;

// The front-end clock as whole seconds, or the sentence of its failure.
using FrontendClock = std::function<std::expected<std::uint32_t, std::string>()>;

// What the tab is drawn with beyond the desktop: the front-end strings and dialog templates (none
// where the game data lacks them), the sound cues it requests (none where nothing plays) and the
// clock the variations are drawn with (the system clock when absent).
struct TerrainChooserResources {
  const frontend_menu::FrontendStringTables* strings = nullptr;
  const frontend_menu::DialogTemplates* templates = nullptr;
  std::function<void(std::uint8_t cue)> frontend_sound;
  FrontendClock clock;
};

// Whether the family and the open game data belong together: neither has a folder, or both have
// one and the two are equal as paths, component by component.
[[nodiscard]] bool chooser_same_folder(const std::optional<std::string>& family_folder,
                                       const std::optional<std::string>& open_folder);

// The accessible description of card `index`: its kind, its name, its shape code, roughness, theme
// and water, and the notes on a missing thumbnail, another data folder or a running operation.
[[nodiscard]] std::string chooser_card_description(const terrain_editor::TerrainFamily& family,
                                                   std::size_t index, bool same_folder,
                                                   bool data_operation_running);

// "Generate": redraws the four variations from the front-end stream, each with its own clock
// reading, with another theme and water drawn for the whole family, and starts the family refresh
// that prepares their thumbnails. The family itself changes only when the refresh ends. A refusal is
// returned as its sentence and changes nothing; `additional_themes_shown` lets a drawn theme whose
// name begins with "-" stand.
[[nodiscard]] std::expected<void, std::string> refresh_terrain_variations(
    terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext* context, const FrontendClock& clock,
    bool additional_themes_shown);

// One frame of the tab in the page's region, the page's top-left corner at `origin`.
void terrain_chooser_tab(shell::DesktopState& desktop, ui::Ui& ui, ui::Vec2 origin,
                         const TerrainChooserResources& resources);

}  // namespace zk::terrain_frontend_chooser
