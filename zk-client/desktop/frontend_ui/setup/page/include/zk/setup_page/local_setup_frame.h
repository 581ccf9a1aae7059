// The page around the local setup page: a fixed 636 x 431-point area over the earlier game's
// backdrop with the row of tabs ("Game controls", "Option editor", "Weapon editor", "Terrain
// editor"), the Back picture button, the "More setup options" button, dialog 149 drawn by the setup
// page, and the hint footer. The frame is drawn inside the root frame's scroll area, centred in a
// larger viewport and scrolling in a smaller one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/setup_page/setup_page.h"
#include "zk/ui/geometry.h"
#include "zk/ui/scroll_area.h"

namespace zk::ui {
class Ui;
}

namespace zk::setup_page {

inline constexpr ui::Vec2 kSetupPageSize{636.0F, 431.0F};
inline constexpr std::uint8_t kGameControlsTab = 255;
inline constexpr std::uint32_t kTabCue = 24;
inline constexpr std::string_view kBackHint = "Return to the main menu. Your setup is retained.";
inline constexpr std::string_view kMoreOptionsHint =
    "Seed, saved setup, speech banks, terrain preview and other match choices.";
inline constexpr std::string_view kDefaultFooter =
    "Click a team to add it. Right click, F2 or Shift+F10 edits the focused team.";

// The frame's ways out of the page, which the root frame's front-end operations carry out.
class SetupFrameServices {
 public:
  SetupFrameServices() = default;
  SetupFrameServices(const SetupFrameServices&) = delete;
  SetupFrameServices& operator=(const SetupFrameServices&) = delete;
  virtual ~SetupFrameServices() = default;

  // Opens the editor of tab 1 (options), 2 (weapons) or 3 (terrain).
  virtual void open_editor_tab(std::uint8_t tab) = 0;
  // Back to the original-style home page, the setup kept.
  virtual void setup_page_back() = 0;
};

// The desktop's fields of the frame besides the page's own.
struct SetupFrameDesktop {
  SetupPageDesktop page;
  // Set while the More setup options dialog covers the page; the page is drawn disabled under it.
  std::uint8_t& frontend_modal_open;
  // 1 when that dialog was opened from the Game controls tab, 0 from the button.
  std::uint8_t& more_options_from_tab;
  std::uint8_t& focus_controls_tab_request;
  std::uint8_t& focus_more_options_request;
  bool regeneration_started = false;
  const std::string& data_status;
  // The imported dialog templates by id, when the front end's import is loaded.
  const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialog_templates = nullptr;
  // The string tables as the original-style controls' hints read them.
  const frontend_menu::FrontendStringTables* hint_texts = nullptr;
};

struct SetupFrameLook {
  setup_roster::SetupPageLook page{};
};

// The page origin in the content rectangle that starts at `content_min`: centred, on whole points,
// in a viewport larger than the page.
[[nodiscard]] ui::Vec2 setup_page_origin(ui::Vec2 content_min, ui::Vec2 available);

// The lines of string 31 as the idle footer paints them: split at line feeds, a carriage return
// before a line feed dropped, no line after a final line feed.
[[nodiscard]] std::vector<std::string> footer_lines(std::string_view text);

ui::ScrollAreaOutput<std::monostate> local_setup_frame(const ui::ScrollArea& scroll, ui::Ui& ui,
                                                       ui::Vec2 available, SetupFrameDesktop& desktop,
                                                       SetupPageServices& page_services,
                                                       SetupFrameServices& frame_services,
                                                       const SetupFrameLook& look, bool setup_ready);

}  // namespace zk::setup_page
