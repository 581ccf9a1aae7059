// The texts of the terrain chooser's cards and the Random tab's one request for the terrain family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "zk/ui/geometry.h"

namespace zk::terrain_editor {

// A terrain's own name when every byte is printable ASCII (32 to 126), else nothing.
[[nodiscard]] std::optional<std::string> printable_terrain_name(std::string_view name);

// Family choice k (0 to 4): its own name, else "Current terrain" or "Variation k".
[[nodiscard]] std::string family_card_title(std::string_view name, std::size_t k);
// Classic terrain k (0 to 4): its own name, else "Classic terrain k+1".
[[nodiscard]] std::string classic_card_title(std::string_view name, std::size_t k);
// "Cavern · drawn" for a drawn terrain, else the kind and the twelve-character terrain code.
[[nodiscard]] std::string terrain_card_subtitle(bool cavern, bool drawn, std::string_view code);
// Missions: the kind, with " · drawn" for a drawn terrain.
[[nodiscard]] std::string mission_card_subtitle(bool cavern, bool drawn);

// Whether the Random tab asks for the family now: not usable, nothing busy and not yet asked while
// the chooser is open; sets the asked mark when it does.
[[nodiscard]] bool request_family_load(bool& family_load_requested, bool family_usable, bool busy);

// The Random and Classic tabs' grid: three columns with a gap of u, cards of a preview 696/1920 of
// their width plus 3u, as wide as fits both the width and the height (at least 4u), centred.
[[nodiscard]] std::vector<ui::Rect> chooser_grid_cards(const ui::Rect& area, std::size_t cards, float u);

// The Missions tab's grid: five columns with a gap of 0.8u in the scroll area, moved up by the
// scroll offset; also gives the content height for the scroll bar.
struct MissionGrid {
  std::vector<ui::Rect> cards;
  float content_height = 0.0F;
};
[[nodiscard]] MissionGrid mission_grid_cards(const ui::Rect& scroll_area, std::size_t cards, float u,
                                             float offset);

}  // namespace zk::terrain_editor
