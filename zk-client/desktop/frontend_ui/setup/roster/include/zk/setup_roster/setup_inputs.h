// What every block of the local setup page receives besides its own state: the layout of dialog 149
// (the control rectangles' layout), the earlier game's texts by the front end's language rule, the
// front-end bitmaps and the sounds of the page's controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/setup_control_rects/setup_control_rect.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::frontend_menu {
struct FrontendStringTables;
}

namespace zk::setup_roster {

inline constexpr std::uint16_t kControllerStripBitmap = 244;

using setup_control_rects::setup_control_rect;
using setup_control_rects::SetupPageLayout;

// The string tables of the front end: an imported language counts only once its import is ready
// (and then the base table is not consulted); without one, the base table once it is loaded.
struct SetupTexts {
  const frontend_menu::FrontendStringTables* tables = nullptr;
  bool imported_ready = false;
  bool base_loaded = false;
};

// The table's text of `id`, else the built-in text, else nothing.
[[nodiscard]] std::optional<std::string> frontend_text(
    const SetupTexts& texts, std::uint16_t id, std::optional<std::string_view> builtin = std::nullopt);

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
[[nodiscard]] std::optional<ui::TextureId> frontend_bitmap_texture(const SetupPageLook& look,
                                                                   std::uint16_t id);

}  // namespace zk::setup_roster
