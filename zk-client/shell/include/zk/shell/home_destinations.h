// Leaving the modern menu's hub: Play opens the local setup and Online the multiplayer page through
// the shell's transitions; every other hub card is queued for the menu itself. Also the terrain
// shape seed of a demonstration match, drawn from its launch seed.
#pragma once

#include <cstdint>
#include <vector>

#include "zk/menu/menu_root.h"

namespace zk::shell {

struct ShellState;
struct PageFocusRequests;

// The hub cards' destination codes.
inline constexpr std::uint8_t kMenuDestinationPlay = 4;
inline constexpr std::uint8_t kMenuDestinationOnline = 5;
inline constexpr std::uint8_t kMenuDestinationMissions = 6;
inline constexpr std::uint8_t kMenuDestinationTeams = 7;
inline constexpr std::uint8_t kMenuDestinationWorkshop = 8;
inline constexpr std::uint8_t kMenuDestinationSettings = 9;

// Play and Online act only on the Home page (Online only while the application is at Home too); a
// refusal of the local setup is dropped, as the Play page then shows where the player is.
void open_menu_destination(ShellState& shell, PageFocusRequests& focus,
                           std::vector<menu::MenuRootEvent>& menu_events, std::uint8_t code);

// Twenty-eight steps of the frontend random generator from the launch seed.
[[nodiscard]] std::uint32_t demonstration_shape_seed(std::uint32_t launch_seed) noexcept;

}  // namespace zk::shell
