// The modern menu's Missions page: the tier tabs, the map of the selected tier with its dotted path
// and nodes, and the detail card of the selected mission with its terrain preview, facts, the human
// team that plays it and "Play mission". The page reads the progress and the mission flow through
// `MissionsPageDesktop` and keeps its own fields between frames.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/menu_missions/mission_map.h"
#include "zk/menu_missions/missions_flow.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::menu {
struct MenuFrame;
}

namespace zk::menu_missions {

inline constexpr std::string_view kMissionTierKey = "menu-missions-tier";
inline constexpr std::string_view kMissionNodeKey = "menu-mission-node";
inline constexpr std::string_view kMissionTeamKey = "menu-mission-team";
inline constexpr std::string_view kMissionPlayKey = "menu-mission-play";
inline constexpr std::string_view kReturnToMenuFirst = "Return to the menu before opening Missions.";
inline constexpr std::string_view kLoadingProgress = "Loading your teams and saved progress…";
inline constexpr std::string_view kSurveying = "Surveying the landscape…";

// A human team of the flow's team list.
struct MissionTeamChoice {
  std::uint64_t team_id = 0;
  std::string name;
};

class MissionsPageDesktop : public MissionsDesktop {
 public:
  [[nodiscard]] virtual std::uint64_t completed_missions() const = 0;
  [[nodiscard]] virtual std::uint8_t current_mission() const = 0;
  [[nodiscard]] virtual std::vector<MissionTeamChoice> human_teams() const = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> mission_team() const = 0;
  virtual void set_mission_team(std::uint64_t team_id) = 0;
  [[nodiscard]] virtual std::shared_ptr<const assets::AssetStore> asset_store() const = 0;
  // The terrain preview of the prepared mission, when it was prepared from the current store.
  [[nodiscard]] virtual const PreviewImage* prepared_preview(std::uint8_t mission) const = 0;
  // The desktop's status message, left empty.
  [[nodiscard]] virtual std::string take_status_message() = 0;
  [[nodiscard]] virtual bool mission_flow_active() const = 0;
  // The shell's page is Home: the shell moves to Play first.
  [[nodiscard]] virtual bool shell_at_home() const = 0;
  virtual void open_play_from_home() = 0;
  virtual void start_profile_loads() = 0;
  // Back: the mission flow is left (its jobs cancelled) and the ordinary setup put back.
  virtual void leave_mission_flow() = 0;
  virtual void play_cached_sound(std::uint8_t code) = 0;
};

// The page's retained fields beside the flow's.
struct MissionsPageView {
  MissionsPageState flow;
  bool entered = false;
  bool initial_selection_done = false;
  double loads_retry_at = -1.0e9;
  std::shared_ptr<const assets::AssetStore> facts_source;
  std::vector<MissionOptionsEntry> facts;
  const assets::AssetStore* previews_source = nullptr;
  struct Preview {
    ui::TextureHandle texture;
    ui::Vec2 size;
  };
  std::map<std::uint8_t, Preview> previews;
  // How often the facts were read: once per asset store.
  std::uint32_t facts_reads = 0;
};

// Draws one frame; true when the page is left with Back.
[[nodiscard]] bool menu_missions_frame(MissionsPageDesktop& desktop, MissionsPageView& view,
                                       menu::MenuFrame& frame, const ui::Rect& area);

}  // namespace zk::menu_missions
