// The original mission panel: the earlier game's missions dialog (template 2141) over its backdrop
// (bitmap 248) inside the missions page, with the mission-number choice, the human team's name,
// the opponent's caption and the start control, which starts a prepared mission or has the
// selected one prepared and started as soon as it is ready.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/mission_original_page/mission_result_dialog.h"
#include "zk/missions/missions_page.h"

namespace zk::ui {
class Ui;
}

namespace zk::mission_original_page {

inline constexpr std::uint16_t kPanelTemplate = 2141;
inline constexpr std::uint16_t kPanelBitmap = 248;
inline constexpr std::uint32_t kSelectionControl = 1292;
inline constexpr std::uint32_t kHumanCaptionControl = 1294;
inline constexpr std::uint32_t kOpponentCaptionControl = 1295;
inline constexpr std::uint32_t kStartControl = 2126;
inline constexpr std::string_view kPanelLabel = "Mission selection page";
inline constexpr std::string_view kOpponentCaption = "Mission opponent";

// What the panel shows in this frame.
struct MissionPanelView {
  missions::OriginalMissionNumber selected;
  const mission_progress::MissionProgress* progress = nullptr;
  std::string human_caption;
  // Unsaved progress is absent and a human team is chosen.
  bool start_enabled = false;
  // The selected mission is the prepared one, from the open folder: the landscape help is spoken.
  bool prepared_here = false;
};

[[nodiscard]] missions::MissionPanelResult original_mission_panel(ui::Ui& ui, const MissionPanelView& view,
                                                                  const MissionDialogResources& resources);

}  // namespace zk::mission_original_page
