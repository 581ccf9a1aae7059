// What every block of the local setup page receives besides its own state: the layout of dialog 149
// (its geometry with the template when the game data has it, the page origin), the earlier game's
// texts by the front end's language rule, and the front-end bitmaps.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::frontend_menu {
struct FrontendStringTables;
}

namespace zk::setup_roster {

inline constexpr std::uint16_t kSetupDialogId = 149;
inline constexpr std::uint16_t kControllerStripBitmap = 244;

struct SetupPageLayout {
  // The template of dialog 149 is in it when `template_present` is set; the tab stops the blocks
  // register gather here.
  dialog_geometry::DialogGeometry geometry{};
  ui::Vec2 origin{};
  bool template_present = false;
};

// Where a control goes: with the template its template rectangle (the default in dialog units when
// the template lacks it), without it the built-in rectangle in points from the page origin.
[[nodiscard]] ui::Rect setup_control_rect(const SetupPageLayout& layout, std::uint32_t control_id,
                                          const dialog_geometry::DialogUnitsRect& default_units,
                                          ui::Vec2 offset, ui::Vec2 size);

// The string tables of the front end: an imported language counts only once its import is ready
// (and then the base table is not consulted); without one, the base table once it is loaded.
struct SetupTexts {
  const frontend_menu::FrontendStringTables* tables = nullptr;
  bool imported_ready = false;
  bool base_loaded = false;
};

// The table's text of `id`, else the built-in text, else nothing.
[[nodiscard]] std::optional<std::string> frontend_text(const SetupTexts& texts, std::uint16_t id,
                                                       std::optional<std::string_view> builtin = std::nullopt);

struct SetupPageLook {
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  SetupTexts texts{};
};

// The front-end sounds of the page's controls: queues the cue and, when the request was accepted,
// marks the pending request as coming from a control (the root frame reads the mark).
class SetupCueQueue {
 public:
  SetupCueQueue() = default;
  SetupCueQueue(const SetupCueQueue&) = delete;
  SetupCueQueue& operator=(const SetupCueQueue&) = delete;
  virtual ~SetupCueQueue() = default;
  virtual void queue_control_cue(std::uint32_t cue) = 0;
};

// The texture of a front-end bitmap, when it was imported.
[[nodiscard]] std::optional<ui::TextureId> frontend_bitmap_texture(const SetupPageLook& look, std::uint16_t id);

}  // namespace zk::setup_roster
