// Two small services of the match overlay that paint nothing.
//
// The replay frame node gives the action replay's TV frame (painted by the match presentation) an
// accessibility node of its own, whose description tells which pieces of the replay artwork could
// not be prepared.
//
// The world pointer handoff carries the match presentation's pointer record from the frame that drew
// it to the desktop's input dispatch, which runs before the next frame is drawn. The record lives in
// the UI memory and is accepted only while it is at most one UI frame old, so that a presentation
// that stops drawing (the match ends or pauses its presentation) stops steering the input at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::match_ui_resources {
struct MatchUiResources;
}  // namespace zk::match_ui_resources

namespace zk::match_ui {

inline constexpr std::string_view kWorldPointerKey = "match-world-pointer";
inline constexpr std::string_view kReplayFrameKey = "round67-original-replay-frame";
inline constexpr std::string_view kReplayFrameLabel = "Action replay frame";
inline constexpr std::string_view kReplayFrameDescription = "TV frame and animated replay indicator.";

// The presentation's pointer over the match world, as the input dispatch reads it in the next frame.
// The presentation fills every field but `frame`, which `store_world_pointer` sets.
struct WorldPointer {
  static constexpr std::uint32_t kPointing = 0;
  static constexpr std::uint32_t kAiming = 1;
  // kAiming while the pointer drives the active tumbet's aim, else kPointing.
  std::uint32_t kind = kPointing;
  // Signed 512-unit steps from the tumbet's aim to the pointer's aim (0 unless aiming).
  std::int32_t aim_step = 0;
  // The UI frame that stored the record.
  std::uint64_t frame = 0;
  // The pointer is over the world view, so its moves, clicks and wheel belong to the match.
  std::uint8_t drives_aiming = 0;
  // A map target is awaited: the primary button chooses it through the interface.
  std::uint8_t ui_claims_primary = 0;
  // The player may still choose the tumbet by hand: the pointer walks it only while clicked.
  std::uint8_t hold_walk = 0;
  // The tumbet hangs on the rope, where the aim keys climb whatever they are bound to.
  std::uint8_t keys_aim = 0;
  // The facing change the pointer asks for: -1 left, 0 none, +1 right.
  std::int8_t walk = 0;
  friend bool operator==(const WorldPointer&, const WorldPointer&) = default;
};

// Sets the record's frame to the context's current frame number and stores it, replacing the
// previous record.
void store_world_pointer(WorldPointer pointer, const ui::UiContext& context);
// The stored record while it is at most one frame old (a frame number ahead of the context's counts
// as current); none otherwise.
[[nodiscard]] std::optional<WorldPointer> world_pointer(const ui::UiContext& context);

// The replay frame's accessibility node over `frame`, a label below the region's id whose
// description names the replay artwork of the HUD's record that could not be prepared: the failure
// texts of the five replay border sprites (sprites 9 to 13, in that order), then that of the animated
// replay sprite. Nothing is registered while `shown` is 0 or the rectangle is empty.
void describe_replay_frame(std::uint32_t shown, ui::Ui& ui, const ui::Rect& frame,
                           const match_ui_resources::MatchUiResources& resources);

}  // namespace zk::match_ui
