// The modern menu's state and the screens it draws: the screens the front end installed, the ones
// its root lends for each frame (Play, Online, Settings and Results), and the hub's view of the
// desktop that the hub screen draws over.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/menu/menu_root.h"

namespace zk::menu_hub {
class HubDesktop;
}

namespace zk::shell {

class ResultsScreenPages;

struct MenuScreensRecord {
  menu::MenuState state;
  // Declared before the hub's view, which outlives the screens drawn over it.
  std::unique_ptr<menu::MenuScreenPages> pages;
  // Lent by the front end's root; none leaves the screen to its original-style page or header.
  menu::MenuScreenPages* play = nullptr;
  menu::MenuScreenPages* online = nullptr;
  menu::MenuScreenPages* settings = nullptr;
  ResultsScreenPages* results = nullptr;
  // The installed front-end artwork holds the original local setup dialog.
  bool setup_dialog_present = false;
  std::unique_ptr<menu_hub::HubDesktop> hub;
  // The menu's rate-limited sounds asked for in this frame, and the text put on the clipboard after
  // the menu's frame.
  std::vector<std::uint8_t> sounds;
  std::optional<std::string> clipboard_text;
};

}  // namespace zk::shell
