// The player's nation on the original-style multiplayer pages: the drop-down that lists the 49
// nations with their flags, and the painting of one flag from the front end's flag table.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::ui {
class Ui;
struct Painter;
struct Response;
}  // namespace zk::ui

namespace zk::multiplayer {

inline constexpr std::uint8_t kNationCount = 49;

// The part of the multiplayer settings that the nation drop-down reads and writes.
struct PlayerNationState {
  // 1 to 49; 0 means no nation.
  std::uint8_t nation = 0;
};

// The image of one flag the front end holds, with the flag's size in pixels: a whole bitmap, or
// the cell of a strip that `uv` names in the bitmap's texture coordinates.
struct NationFlagImage {
  ui::TextureId texture{};
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  ui::Rect uv{{0.0F, 0.0F}, {1.0F, 1.0F}};
};

// The front end's flag table: entry n is nation n's flag, absent when the bitmap it names is not
// among the front end's bitmaps.
struct NationFlags {
  std::span<const std::optional<NationFlagImage>> table{};
};

// Whether the nation has a flag to draw: 1 to 49, an entry of the table, and its bitmap held.
[[nodiscard]] bool nation_flag_exists(const NationFlags& flags, std::uint8_t nation);

// The flag scaled into a 44 x 36 box centred on `rect`; nothing without a flag or for a bitmap of
// no width or height.
void paint_nation_flag(const ui::Painter& painter, const ui::Rect& rect, const NationFlags& flags,
                       std::uint8_t nation);

struct NationChoiceResult {
  // The anchor's response.
  ui::Rect anchor{};
  // The nation changed in this frame; the page then saves its settings.
  bool changed = false;
};

// The drop-down in a 64 x 40 region of its own. `caption` labels the anchor's node.
NationChoiceResult multiplayer_nation_dropdown(ui::Ui& ui, PlayerNationState& state, const NationFlags& flags,
                                               std::string_view caption);

}  // namespace zk::multiplayer
