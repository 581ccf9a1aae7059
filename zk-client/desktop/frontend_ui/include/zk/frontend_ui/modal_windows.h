// The root frame's two modal windows over the original-style pages: "More setup options" over the
// setup page and the information window of one home menu item. Both share one modal frame: a dimmed
// backdrop that takes every click, a centred window in the classic look sized from its contents of
// the previous frame, the focus on the window's button, and closing by the button, by Escape (which
// the window consumes) or by a click outside it in any frame after the one that opened it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::string_view kSetupMoreOptionsKey = "original-setup-more-options";
inline constexpr std::string_view kMenuInformationKey = "original-menu-information";
inline constexpr std::string_view kMoreSetupOptionsTitle = "More setup options";
inline constexpr std::string_view kReturnToGameControls = "Return to game controls";
inline constexpr std::string_view kInformationBack = "Back";
inline constexpr std::uint8_t kNoHomeInformation = 255;
inline constexpr std::size_t kHomeInformationItems = 9;

struct HomeItemInformation {
  std::string_view title;
  std::string_view description;
};
[[nodiscard]] const std::array<HomeItemInformation, kHomeInformationItems>& home_item_information();

enum class ModalClose : std::uint8_t { Open = 0, Escape = 1, Outside = 2, Button = 3 };

// The window's inner size: the measured size of the previous frame (480 x 240 before one exists),
// held to the screen less 24 points each way and at least 1.
[[nodiscard]] ui::Vec2 modal_window_size(std::optional<ui::Vec2> stored, const ui::Rect& screen);

// One frame of the modal frame under `key`; `contents` draws into the window and returns whether
// its button was clicked (the frame gives that button the focus while the window holds none).
ModalClose modal_frame(const ui::UiContext& context, std::string_view key,
                       const std::function<bool(ui::Ui& content)>& contents);

// True while a root-frame window is open: Escape then belongs to the window alone.
[[nodiscard]] bool root_window_open(bool more_options_open, std::uint8_t frontend_modal);

// The information window of home item `item` (0 to 8). On closing, unless the credits window is
// open, `frontend_modal` becomes 255 and `home_focus_request` takes the item.
ModalClose home_information_window(const ui::UiContext& context, std::uint8_t& frontend_modal,
                                   std::uint8_t& home_focus_request, bool about_document_open);

// The setup page's fields around its "More setup options" window.
struct MoreOptionsFields {
  bool open = false;
  // Which of the setup page's two controls opened it (0 the button, 1 the game controls tab).
  std::uint8_t opener = 0;
  std::array<bool, 2> focus_requests{};
  // The window opens again when the setup page returns from the scene preview or an editor.
  bool reopen = false;
};

// The window over the setup page: its title, a scroll area over `strike_setup` and the return
// button. It also closes once the shell page is no longer the setup page (2); `shell_page` is read
// again after the contents, which may leave the page.
ModalClose setup_more_options_window(const ui::UiContext& context, MoreOptionsFields& fields,
                                     const std::function<std::uint8_t()>& shell_page,
                                     const std::function<void(ui::Ui&)>& strike_setup);

}  // namespace zk::frontend_ui
