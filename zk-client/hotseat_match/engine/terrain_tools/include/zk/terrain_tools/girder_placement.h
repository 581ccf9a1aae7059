// The girder placement check: whether the girder that a tumbet has chosen, centred on its cursor,
// may be placed there (inside the 1,920 x 696 landscape, within the configured reach of the tumbet,
// and clear of the solid terrain and of the bodies standing on it). The engine's Fire of the Girder
// asks it through engine::GirderPlacementCheck; the attached mobility tools ask the same question.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/engine/holder_profiles.h"
#include "zk/engine/target_cursor.h"
#include "zk/engine/terrain_tool_commands.h"

namespace zk::terrain_tools {

struct GirderBank;

inline constexpr std::int32_t kGirderLandscapeWidth = 1920;
inline constexpr std::int32_t kGirderLandscapeHeight = 696;

// The girder placement of one actor slot as the controls keep it: whether a placement was
// admitted, the chosen cell (0 to 17) and the cursor position (16.16).
struct GirderPlacementState {
  bool admitted = false;
  std::uint32_t cell = 0;
  std::int32_t cursor_x = 0;
  std::int32_t cursor_y = 0;
  friend bool operator==(const GirderPlacementState&, const GirderPlacementState&) = default;
};

// Where the per-slot placement state is kept (the match runtime's controls).
class GirderPlacementSource {
 public:
  virtual ~GirderPlacementSource() = default;
  [[nodiscard]] virtual GirderPlacementState girder_placement_state(std::uint64_t slot) const = 0;
};

// What the check reads: the placement states, the bank, the configured reach
// (`girder_restrict_word`: 400 or 4000 pixels) and the context of the clearance test against the
// terrain with the turn's changes and the bodies' holder profiles. The context's slots are the
// actors whose positions the reach is measured from.
struct GirderPlacementWorld {
  const GirderPlacementSource* placements = nullptr;
  const GirderBank* bank = nullptr;
  std::int32_t girder_restrict_word = 4000;
  engine::GirderToolContext clearance{};
};

// No placement, the admitted placement (top-left corner, the cell's size, the cell as its variant),
// or the failure text of a missing image or bank or of the clearance test.
[[nodiscard]] std::expected<std::optional<engine::GirderPlacement>, base::TextError> check_girder_placement(
    const GirderPlacementWorld& world, std::uint64_t slot);

// The engine's view of the check.
class MatchGirderPlacementCheck final : public engine::GirderPlacementCheck {
 public:
  explicit MatchGirderPlacementCheck(const GirderPlacementWorld& world) noexcept : world_(world) {}
  [[nodiscard]] std::expected<std::optional<engine::GirderPlacement>, base::TextError> check_girder_placement(
      std::uint64_t slot) override;

 private:
  GirderPlacementWorld world_;
};

// The girder images as the target cursor reads them: the engine's view of the bank and the size of
// every cell. Without a bank both stay empty (the cursor then refuses a girder target).
[[nodiscard]] engine::CursorGirderImages cursor_girder_images(const GirderBank* bank,
                                                              const engine::GirderBank* engine_bank);

}  // namespace zk::terrain_tools
