// The desktop's fields of the original-style home page: which entry the user chose last, which one
// is to take the keyboard focus, the destination that was left to come home, and the windows that
// replace the page (credits, help) or lie over it (the exit confirmation). The page and its windows
// read nothing else of the desktop: the shell keeps this record whole, hands it over to be read each
// frame and applies the changes they return (`HomeChange`).
#pragma once

#include <cstdint>
#include <optional>

#include "zk/frontend_ui/exit_confirmation.h"
#include "zk/ui/widget_id.h"

namespace zk::frontend_ui {

// The ten entries of the home page. The same byte names the entry a focus request is for and the
// entry chosen last.
enum class HomeAction : std::uint8_t {
  Play = 0,
  Multiplayer = 1,
  Settings = 2,
  Credits = 3,
  Help = 4,
  QuickTwoPlayer = 5,
  QuickOnePlayer = 6,
  ComputerVsComputer = 7,
  Library = 8,
  Exit = 9,
};
inline constexpr std::uint8_t kNoHomeItem = 255;

// The pages the home page leads to, as the shell's home destinations number them.
enum class HomeDestination : std::uint8_t { Play = 0, Multiplayer = 1, Library = 2, Settings = 3 };
inline constexpr std::uint8_t kNoHomeDestination = 255;

struct HomePageState {
  // The exit confirmation's fields. Its overlay byte is the desktop's front-end modal byte (255
  // none, 9 the confirmation), and its home focus request is the page's one-shot focus request:
  // an entry's byte or 255.
  ExitConfirmationState exit{};
  std::uint8_t home_last_item = kNoHomeItem;
  // The destination that was left to return home, a `HomeDestination` byte or 255; taken whenever
  // the page is drawn.
  std::uint8_t home_return_destination = kNoHomeDestination;
  // Play was chosen on the home page; every other destination clears it.
  bool play_from_home = false;
  // The help page was asked for, and it is shown in place of the home page.
  bool help_requested = false;
  bool help_open = false;
  // The widget that held the focus when help was asked for, for the help page to give it back.
  std::optional<ui::WidgetId> help_saved_focus{};
  // The credits window with the supplied About document is shown in place of the home page.
  bool about_document_open = false;
};

}  // namespace zk::frontend_ui
