// The family's missing thumbnails: a card with a silhouette but no thumbnail texture (a restored
// family's card whose preview the display could not take, or a variation made without one) gets
// its silhouette painted as the chooser paints a preview and registered as the card's texture. The
// terrain chooser and the terrain browser card call it every frame before they draw the cards.
#pragma once

namespace zk::terrain_editor_jobs {
struct TerrainDesktop;
}
namespace zk::ui {
class UiContext;
}

namespace zk::terrain_editor_family {

// Only for a family installed for the open game-data folder, and only for silhouettes within the
// display's largest texture side (a preview has its silhouette's size). A family's silhouettes were
// checked when it was installed, so each is painted once: its texture then stands.
void build_chooser_previews(terrain_editor_jobs::TerrainDesktop& desktop, const ui::UiContext& context);

}  // namespace zk::terrain_editor_family
