// Leaving the modern menu's hub: Play opens the local setup and Online the multiplayer page through
// the shell's transitions; every other hub card is queued for the menu itself. Also the launch of
// the demonstration: a complete computer-versus-computer setup built on a copy of the shell state,
// which replaces the shell state only once every step has succeeded.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/menu/menu_root.h"

namespace zk::shell {

struct ShellState;
struct PageFocusRequests;
class TeamPoolService;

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

inline constexpr std::string_view kDemonstrationWeaponsUnavailable =
    "Original demonstration weapons are unavailable.";
inline constexpr std::string_view kDemonstrationNeedsSeed =
    "The demonstration needs an automatic launch seed.";
inline constexpr std::string_view kChooseOriginalData = "Choose original data first.";
// The landscape file a launch puts in the setup before its landscape is prepared.
inline constexpr std::string_view kDemonstrationLandscapeFile = "Data/land.dat";

// What a demonstration launch takes from the desktop and its neighbours besides the shell state.
class DemonstrationLaunchServices {
 public:
  DemonstrationLaunchServices() = default;
  DemonstrationLaunchServices(const DemonstrationLaunchServices&) = delete;
  DemonstrationLaunchServices& operator=(const DemonstrationLaunchServices&) = delete;
  virtual ~DemonstrationLaunchServices() = default;

  // The earlier game's front-end string of this number, none when the table lacks it.
  [[nodiscard]] virtual std::optional<std::string> frontend_string(std::uint16_t id) = 0;
  [[nodiscard]] virtual const TeamPoolService& team_pool_service() = 0;
  // The desktop's copy of the earlier game's demonstration weapons file; none without one.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> demonstration_weapons() = 0;
  // The seed plan for a draft with or without a seed: the launch seed, none when no automatic seed
  // can be used, or the plan's own failure sentence.
  [[nodiscard]] virtual std::expected<std::optional<std::uint32_t>, std::string> load_match_seed(
      bool draft_has_seed) = 0;
  [[nodiscard]] virtual bool game_data_open() = 0;
  // The launch's values outside the shell state: a fresh terrain editor state with `shape_seed`,
  // the landscape file "Data/land.dat", the tumbets 4, 4, 0, 0, 0, 0 with the first setup byte 0,
  // and the seed plan kept for the match start.
  virtual void install_demonstration_values(std::uint32_t shape_seed) = 0;
  // The preparation of the demonstration's landscape, started as a background job; when it
  // succeeds the setup's landscape file is "UserTerrain/Selected.lnd".
  [[nodiscard]] virtual std::expected<void, std::string> prepare_last_landscape(
      std::uint32_t landscape_choice) = 0;
};

// Builds the demonstration's setup on a copy of `shell` (which must be on Home): the local setup
// with the two computer teams in slots 0 and 1, the default option scheme, the demonstration
// weapons and the launch seed. A refusal leaves `shell` and the desktop untouched; on success the
// copy replaces `shell`, the other values are installed and the landscape's preparation is started,
// whose outcome is returned.
[[nodiscard]] std::expected<void, std::string> launch_demonstration(ShellState& shell,
                                                                    DemonstrationLaunchServices& services,
                                                                    std::uint32_t landscape_choice);

}  // namespace zk::shell
