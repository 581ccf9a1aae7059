// The terrain editor's generation controls: the terrain code with the kind its text is read by, the
// open or cavern shape, the decoration seed, the two roughness percentages, the object amount, the
// theme and water folders and the top border, and the three buttons that preview or generate terrain
// from the code. The section edits the editor's working fields in place and, when a draw changed
// them into a complete source, applies them to the current terrain at once. UI thread only.
#pragma once

#include <string_view>

namespace zk::shell {
class DesktopState;
}
namespace zk::ui {
class Ui;
}

namespace zk::terrain_editor_panel {

inline constexpr std::string_view kGenerationHeading = "Generate terrain";
inline constexpr std::string_view kPreviewShapeLabel = "Preview shape";
inline constexpr std::string_view kPreviewThumbnailLabel = "Preview thumbnail";
inline constexpr std::string_view kGenerateCompleteLabel = "Generate complete terrain from code";

// Draws the section into `ui` and applies this frame's changes; drawn on every frame its host shows.
void draw_terrain_generation_controls(shell::DesktopState& desktop, ui::Ui& ui);

}  // namespace zk::terrain_editor_panel
