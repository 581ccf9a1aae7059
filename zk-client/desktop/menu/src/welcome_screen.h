// The Welcome screen: the card shown until a usable game-data folder is open.
#pragma once

#include "zk/menu/menu_root.h"

namespace zk::menu {

// What the screen needs of the frame: the painter, the screen rectangle, the layout unit and the
// motion state of the root.
struct WelcomeFrame {
  const ui::Painter* painter = nullptr;
  ui::Rect screen{};
  float unit = 16.0F;
  double clock = 0.0;
  double transition_start = 0.0;
  bool reduced_motion = false;
  bool high_contrast = false;
};

// Whether the required-files list is shown: while a data job runs, or after an inspection that found
// a problem file.
[[nodiscard]] bool welcome_lists_required_files(const MenuDesktopView& desktop);

// The card's rectangle at full ease, centred on the screen.
[[nodiscard]] ui::Rect welcome_card_rect(const ui::Rect& screen, float unit, bool lists_files);

// A required file's status text and colour.
struct RequiredFileRow {
  std::string_view path;
  std::string_view status;
  ui::Color32 colour{};
};
[[nodiscard]] RequiredFileRow required_file_row(std::size_t index, const MenuDesktopView& desktop);

// The keys of the screen's controls.
inline constexpr std::string_view kWelcomeLocateKey = "menu-welcome-locate";
inline constexpr std::string_view kWelcomeFolderKey = "menu-welcome-folder";
inline constexpr std::string_view kWelcomeInspectKey = "menu-welcome-inspect";
inline constexpr std::string_view kWelcomeCancelKey = "menu-welcome-cancel";
inline constexpr std::string_view kWelcomeQuitKey = "menu-welcome-quit";
inline constexpr std::string_view kCancellationRequested =
    "Cancellation requested. Waiting for the filesystem operation to finish.";

// Whether the typed text holds anything but white space.
[[nodiscard]] bool folder_text_inspectable(std::string_view text);

void welcome_screen(const WelcomeFrame& frame, MenuFrame& menu, const MenuDesktopView& desktop,
                    MenuState& state, MenuDesktopRequests& requests);

}  // namespace zk::menu
