// The content of the terrain page's "Choose terrain" modal: the terrains one can start from as cards
// on three tabs. Random holds "Draw your own" and the saved terrain family's five choices, Classic
// the earlier game's five starting terrains, Missions the landscapes of its 45 missions, read by
// the worker "menu-mission-terrains" into the page's catalogue. A chosen card is submitted to the
// terrain editor as a terrain job and drawn as being prepared; the page closes the modal once the
// new terrain has arrived.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_preview_card.h"
#include "zk/ui/geometry.h"
#include "zk/ui/widget_id.h"
#include "zk/workshop_terrain_page/terrain_chooser_state.h"
#include "zk/workshop_terrain_page/terrain_page.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::workshop_terrain_page {

inline constexpr std::string_view kChooserKey = "menu-terrain-browser";
inline constexpr std::string_view kChooserTitle = "Choose terrain";
inline constexpr std::string_view kCantUseTerrainTitle = "Can't use this terrain";
inline constexpr std::string_view kDrawYourOwnArt = "238";
inline constexpr std::string_view kLoadClassicArt = "239";

// A card of the chooser: the menu's preview card.
using TerrainChooserCard = menu::PreviewCard;

// What the page hands the chooser each frame.
struct TerrainChooserContext {
  TerrainChooserState& state;
  ui::WidgetId parent;
  ui::Rect content;
  TerrainEditorPages& editor;
  terrain_editor::MissionLandscapeCatalogue& catalogue;
  const TerrainPageSnapshot& snapshot;
  ui::Rect status_strip;
  ui::Rect card_area;
};

// The facts of a card from a terrain and its preview slot.
struct TerrainCardFacts {
  std::optional<ChooserPreviewSlot> preview;
  std::string code;
  std::optional<std::string> name;  // only a name of printable ASCII
  bool cavern = false;
  bool drawn = false;
};
[[nodiscard]] TerrainCardFacts describe_terrain_card(const ChooserTerrain& terrain,
                                                     const std::optional<ChooserPreviewSlot>& slot);

// Whether the family belongs to the open game-data folder: equal paths component by component, or
// both absent.
[[nodiscard]] bool family_usable(const ChooserFamily& family,
                                 const std::optional<std::filesystem::path>& game_data);

// The cards of the Random and Classic tabs as this frame shows them.
[[nodiscard]] std::vector<TerrainChooserCard> random_tab_cards(const ChooserFamily& family, bool usable,
                                                               bool busy);
[[nodiscard]] std::vector<TerrainChooserCard> classic_tab_cards(
    const ChooserFamily& family, bool usable, const std::optional<ClassicPreviewCache>& cache, bool busy);
[[nodiscard]] std::vector<TerrainChooserCard> mission_tab_cards(
    const terrain_editor::MissionLandscapeCatalogue& catalogue, bool busy);

// The status line under the cards; empty for none.
[[nodiscard]] std::string terrain_chooser_status(TerrainChooserTab tab, std::size_t cards,
                                                 const terrain_editor::MissionLandscapeCatalogue& catalogue,
                                                 const TerrainPageSnapshot& snapshot);

// The card drawn as being prepared on the tab on show, if any.
[[nodiscard]] std::optional<std::size_t> selected_chooser_card(const TerrainChooserState& state);

// A mission landscape as its card describes it.
[[nodiscard]] ChooserTerrain mission_terrain(const terrain::TerrainBuildRequest& request);

// One frame of the chooser; never `LeavePage`, which only the page's back handling gives.
TerrainChooserOutcome draw_terrain_chooser(const TerrainChooserContext& context, menu::MenuFrame& frame);

}  // namespace zk::workshop_terrain_page
