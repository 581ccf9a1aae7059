// The browser of the terrain editor's five landscape choices, the terrain family: a heading, the
// family's landscape type fallback as a drop-down, and one card per choice with its original label,
// thumbnail, code, theme and water and a button that prepares that landscape. Choosing an outer card
// makes it the new centre with a new replacement variation; changing the type fallback derives the
// choices again. The card keeps nothing of its own: it reads the family of the terrain editor's
// fields and hands the user's choice to the services it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/terrain/terrain_code.h"
#include "zk/ui/geometry.h"

namespace zk::terrain_editor {
struct TerrainEditorState;
}
namespace zk::ui {
class Ui;
struct Response;
}  // namespace zk::ui

namespace zk::terrain_editor_browser {

inline constexpr std::string_view kNoLabelText = "No original display label.";
inline constexpr std::string_view kUnsupportedLabelText =
    "Original label uses an unsupported display encoding; raw bytes retained.";
inline constexpr std::string_view kNoThumbnailText =
    "Thumbnail unavailable on this display; the checked choice is retained.";
inline constexpr float kThumbnailWidth = 160.0F;
inline constexpr float kThumbnailHeight = 58.0F;
inline constexpr float kCardMargin = 6.0F;

// What the card starts beyond its own drawing; an absent service does nothing (a plain button
// stands in for the buttons' widget).
struct TerrainBrowserServices {
  // Makes the centre choice's missing thumbnail before the cards are drawn.
  std::function<void()> build_chooser_previews;
  // Derives the family's choices again for a type fallback; the text for the status line, if any.
  std::function<std::optional<std::string>(std::uint8_t type)> change_family_type;
  // Prepares the choice: 0 the centre again, 1 to 4 that variation as the new centre.
  std::function<void(std::size_t index)> choose_card;
  // The card's buttons, as the terrain editor's panel draws its own.
  std::function<ui::Response(ui::Ui& ui, std::string_view text, bool enabled)> button;
};

// The label as the card shows it: the text of printable ASCII bytes, else one of the two notes.
[[nodiscard]] std::string card_label_text(const std::shared_ptr<const std::string>& label);

// The choice's code: its shape seed with the lowest bit replaced by its landscape kind.
[[nodiscard]] std::uint32_t card_code(const terrain::TerrainRequest& request) noexcept;

// The thumbnail's size in the width available: as wide as it, at least 0 and at most 160 points,
// and 58/160 of that high.
[[nodiscard]] ui::Vec2 card_thumbnail_size(float available_width) noexcept;

// One frame of the card in the region; without a family only the previews are built.
void terrain_browser_card(terrain_editor::TerrainEditorState& editor, ui::Ui& ui,
                          const TerrainBrowserServices& services);

}  // namespace zk::terrain_editor_browser
