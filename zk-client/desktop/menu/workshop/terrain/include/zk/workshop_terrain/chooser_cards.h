// The texts of the terrain chooser's cards and the Random tab's one request for the terrain family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::workshop_terrain {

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

}  // namespace zk::workshop_terrain
