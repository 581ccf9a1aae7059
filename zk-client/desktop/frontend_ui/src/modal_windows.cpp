// The root frame's modal frame and its two windows.
#include "zk/frontend_ui/modal_windows.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

constexpr float kTitleSize = 22.0F;
// These numbers are compared with what the shell_page callback returns, so they have to match the
// shell's own page numbers.
constexpr std::uint8_t kWindowSetupPage = 2;
constexpr std::uint8_t kWindowScenePreviewPage = 3;
constexpr std::uint8_t kWindowSetupEditorPage = 10;

// Indexed by the item number held in frontend_modal, which is later handed back as the home page's
// focus request. The rows must therefore keep the order of the home entries; Exit has no row.
constexpr std::array<HomeItemInformation, kHomeInformationItems> kHomeInformation{{
    {"Play", "Set up a local game. Your teams, landscape and rules are retained."},
    {"Multiplayer", "Connect to a multiplayer lobby or host a game."},
    {"Settings", "Game settings, original data, audio, controls and accessibility."},
    {"Credits", "Credits and the supplied About document."},
    {"Help", "Client controls, supplied notes and Help availability."},
    {"Quick 2 Player", "Prepare a two-human local match. Review the setup before starting."},
    {"Quick 1 Player", "Prepare a game against the computer. Choose its difficulty in team details."},
    {"Computer vs computer", "Watch two computer teams play. Review their skills and rules in Setup."},
    {"Library", "Teams, schemes, terrain and sound banks."},
}};

// Claims the dialog focus for its button whenever it is drawn. The returned click serves as the
// result of the window's contents, which modal_frame reports as ModalClose::Button.
bool window_button(ui::Ui& content, std::string_view key, std::string_view text) {
  ui::ButtonParams button;
  button.id = ui::widget_id_with_key(content.id(), key);
  button.text = ui::widget_text_from_str(text);
  const ui::Response response = ui::ui_button(content, button);
  frontend_controls::claim_dialog_focus(content, response);
  return response.clicked;
}

void title(ui::Ui& content, std::string_view text) {
  ui::WidgetText heading = ui::widget_text_from_str(text);
  heading.size = kTitleSize;
  static_cast<void>(ui::ui_label(content, heading, 0));
}

}  // namespace

const std::array<HomeItemInformation, kHomeInformationItems>& home_item_information() {
  return kHomeInformation;
}

ui::Vec2 modal_window_size(std::optional<ui::Vec2> stored, const ui::Rect& screen) {
  return frontend_controls::classic_modal_size(stored, screen);
}

// An information window counts as open for any value that is a valid row number; every value from
// the row count upwards means there is none.
bool root_window_open(bool more_options_open, std::uint8_t frontend_modal) {
  return more_options_open || frontend_modal < kHomeInformationItems;
}

// Runs the contents inside the frame and turns the outcome into one answer. A dismissal by Escape
// or an outside press is reported ahead of the contents' own result, so Button is returned only
// when neither took place.
ModalClose modal_frame(const ui::UiContext& context, std::string_view key,
                       const std::function<bool(ui::Ui& content)>& contents) {
  // The root frame's windows end at their measured height; their own scroll areas hold what is
  // taller.
  const auto frame =
      frontend_controls::original_modal_frame(context, key, contents, {.reaches_screen_bottom = false});
  switch (frame.outcome.dismissal) {
    case frontend_controls::ModalDismissal::Escape:
      return ModalClose::Escape;
    case frontend_controls::ModalDismissal::Outside:
      return ModalClose::Outside;
    case frontend_controls::ModalDismissal::None:
      break;
  }
  return frame.result ? ModalClose::Button : ModalClose::Open;
}

ModalClose home_information_window(const ui::UiContext& context, std::uint8_t& frontend_modal,
                                   std::uint8_t& home_focus_request, bool about_document_open) {
  // Besides ending early when no window is due, this check keeps the table lookup below in range.
  if (frontend_modal >= kHomeInformationItems) return ModalClose::Open;
  // Copied because closing overwrites frontend_modal, and the item is still needed then as the
  // focus request.
  const std::uint8_t item = frontend_modal;
  const HomeItemInformation& information = kHomeInformation[item];
  const ModalClose closed = modal_frame(context, kMenuInformationKey, [&](ui::Ui& content) {
    title(content, information.title);
    static_cast<void>(
        ui::ui_label(content, ui::widget_text_from_str(information.description), ui::kWrapAtWidth));
    return window_button(content, "information-back", kInformationBack);
  });
  // While the About document is open, the item and the focus request stay as they are even if the
  // frame reports a close; the caller still gets that close as the return value.
  if (closed != ModalClose::Open && !about_document_open) {
    frontend_modal = kNoHomeInformation;
    home_focus_request = item;
  }
  return closed;
}

// Draws the window, then decides whether it stays open from both the frame's answer and the
// shell's current page. On closing it clears fields.open and sets the focus requests and the
// reopen flag, all in the same frame.
ModalClose setup_more_options_window(const ui::UiContext& context, MoreOptionsFields& fields,
                                     const std::function<std::uint8_t()>& shell_page,
                                     const std::function<void(ui::Ui&)>& strike_setup) {
  if (!fields.open) return ModalClose::Open;
  const ui::Rect screen = ui::screen_rect(context);
  ModalClose closed = modal_frame(context, kSetupMoreOptionsKey, [&](ui::Ui& content) {
    // Leaves 40 points of the screen free within fixed limits: a screen 600 wide gives 560, one
    // 1000 wide is held at 680, and one 200 wide still gets 240.
    const float width = std::clamp(screen.width() - 40.0F, 240.0F, 680.0F);
    // The contents keep their width whatever the strike setup draws.
    static_cast<void>(ui::ui_allocate_space(content, width, 0.0F));
    title(content, kMoreSetupOptionsTitle);
    ui::ScrollArea scroll;
    // Keeps 130 points of the screen's height outside the scrolled part, but never goes below 120:
    // a height of 768 allows 638, and a height of 200 would leave 70 and so gets 120.
    scroll.max_height = std::max(screen.height() - 130.0F, 120.0F);
    scroll.max_width = width;
    static_cast<void>(ui::scroll_area_show(content, scroll, [&](ui::Ui& inner) {
      // An empty callback is allowed and leaves the scroll area without contents; the title and
      // the return button still appear.
      if (strike_setup) strike_setup(inner);
      return 0;
    }));
    return window_button(content, "return-to-game-controls", kReturnToGameControls);
  });
  // Asked only after the contents have run, so a page change made while they were drawn is seen in
  // this frame. Unlike strike_setup, this callback is called without a check and must be set.
  const std::uint8_t page = shell_page();
  // Leaving the setup page closes the window even if nobody pressed its button, and the caller
  // sees that as a Button close.
  if (closed == ModalClose::Open && page != kWindowSetupPage) closed = ModalClose::Button;
  if (closed == ModalClose::Open) return closed;
  fields.open = false;
  if (page == kWindowSetupPage) {
    // Focus goes back to whichever control opened the window: opener 1 gives {false, true}, any
    // other value gives {true, false}.
    const bool second = fields.opener == 1;
    fields.focus_requests = {!second, second};
  } else {
    // On another page no return of focus is requested, and requests left from before are cleared.
    fields.focus_requests = {false, false};
  }
  // Set only when the window closed because the shell moved to the setup editor or the scene
  // preview. Closing it on the setup page, or by going to any other page, clears the flag.
  fields.reopen = page == kWindowSetupEditorPage || page == kWindowScenePreviewPage;
  return closed;
}

}  // namespace zk::frontend_ui
