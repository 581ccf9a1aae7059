// The match preparation as the desktop holds it while a match is prepared on its worker: the flag
// that asks the worker to stop and the stage it reached, both shared with the worker thread. While
// one exists, the desktop draws the preparation's modal over the pages every frame: the stage, the
// reminder that the earlier selections stay, and the button (or Escape, or a click outside the card)
// that cancels it once.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::shell {

class DesktopState;

inline constexpr std::string_view kPreparationLayerKey = "normal-match-preparation";
inline constexpr std::string_view kPreparationRetainedText =
    "Your previous selections are retained until the match is ready.";
inline constexpr std::string_view kCancelPreparationButton = "Cancel match preparation";

// The worker's stages: the resources checked, the landscape and teams prepared, the graphics.
inline constexpr std::uint8_t kStageCheckingResources = 0;
inline constexpr std::uint8_t kStagePreparingLandscape = 1;

struct MatchPreparation {
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<std::uint8_t>> stage = std::make_shared<std::atomic<std::uint8_t>>(0);
};

// The modal's text for a stage.
[[nodiscard]] std::string_view preparation_stage_text(std::uint8_t stage);

// Draws the modal of the desktop's preparation for this frame and acts on its cancellation.
void match_preparation_modal(DesktopState& desktop, ui::Ui& root);

}  // namespace zk::shell
