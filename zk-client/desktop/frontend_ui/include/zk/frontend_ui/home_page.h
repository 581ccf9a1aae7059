// The original-style home page: the earlier game's main menu rebuilt from its dialogs 102 (the
// page with its caption box, the row of text entries and the hint line) and 209 (the menu of
// pictures nested in control 1302 of dialog 102). It offers ten entries, all drawn and enabled in
// every frame; a destination that cannot be opened is refused by the shell, not hidden here.
//
// Every resource may be missing. Without the dialogs the entries stand at their built-in places;
// without an entry's picture a classic face with the entry's name stands in its place, at the size
// of its built-in rectangle; without the menu backdrop (front-end bitmap 227) the page is a plain
// classic face with the program's heading and a line saying that the artwork is missing, so that
// the page is whole and readable before the earlier game's artwork has been imported.
//
// The page only draws and reports what was chosen, with the front-end sound to play.
// `home_page_frame` is the home branch of the root frame over the page's own record: it reads the
// focus request, draws the page and hands back the changes to the record (the focus request taken,
// the choice recorded, a window opened) with what the shell has to do (open a destination, start a
// quick setup), which the page cannot do from below the shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct ScrollArea;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::uint16_t kHomePageDialogId = 102;
inline constexpr std::uint16_t kHomeMenuDialogId = 209;
using dialog_geometry::kLocalSetupBitmapId;

inline constexpr std::string_view kHomeCaptionKey = "original-home-caption";
inline constexpr std::string_view kHomeMenuKey = "original-menu";
inline constexpr std::string_view kHomeHintKey = "original-home-help";
inline constexpr std::string_view kHomeCaptionBuiltIn = "Tumbets2";
// What the page without artwork says when the desktop has no artwork status of its own.
inline constexpr std::string_view kArtworkNotImported =
    "Original menu artwork has not been imported. Play remains available; choose an original "
    "installation or a data-only artwork bundle in Settings.";

// The front-end resources the page reads; each may be missing.
struct HomeResources {
  const frontend_menu::DialogTemplates* dialogs = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  const frontend_menu::FrontendStringTables* texts = nullptr;
};

// What the user chose in this frame and the front-end sound the choice asks for.
struct HomeResult {
  std::optional<HomeAction> action{};
  std::optional<std::uint32_t> sound{};
};

struct HomePageInput {
  HomeResources resources{};
  // The entry that takes the keyboard focus in this frame.
  std::optional<HomeAction> focus_request{};
  // The size of the page area in points.
  ui::Vec2 available{};
  // Whether a game-data folder is open; the heading of the page without artwork says so.
  bool game_data_open = false;
  // The desktop's artwork status, which the page without artwork shows below its heading; empty
  // gives the sentence that the artwork has not been imported.
  std::string_view artwork_status{};
};

// The page's result with the scroll area's rectangle and offset.
struct HomePageOutput {
  HomeResult result{};
  ui::Rect area{};
  ui::Vec2 offset{};
};

// The label and hint of an entry: its accessible name and description, and the hint line's text.
[[nodiscard]] std::string_view home_label(HomeAction action);
[[nodiscard]] std::string_view home_hint(HomeAction action);

// The scroll area that holds the page: scrolling on both axes, 8-point bars shown only while the
// page overflows.
[[nodiscard]] ui::ScrollArea home_scroll_area();

// Draws the page for one frame in `ui` inside `scroll`.
HomePageOutput original_home_page(ui::Ui& ui, const ui::ScrollArea& scroll, const HomePageInput& input);

// What the desktop tells the home branch about this frame.
struct HomeFrameFacts {
  bool game_data_open = false;
  // The imported artwork holds bitmap 248, so Play goes straight on to the local setup page.
  bool local_setup_artwork = false;
  // The supplied About document has been loaded already.
  bool about_document_loaded = false;
  std::string_view artwork_status{};
};

// What the shell does with the choice of this frame: play the sound, open the destination (and then
// the local hotseat setup), prepare a quick match with the preset (0 two humans, 1 against the
// computer, 2 computer against computer), start loading the About document; and the changes to the
// page's record, in order, which the record's owner applies first (Credits, Help and Exit open their
// windows there).
struct HomeRequest {
  HomeChanges changes{};
  std::optional<HomeAction> item{};
  std::optional<std::uint32_t> sound{};
  std::optional<HomeDestination> destination{};
  bool open_local_setup = false;
  std::optional<std::uint8_t> quick_preset{};
  bool start_about_document_load = false;
};

// The entry that the one-shot focus request and the return destination give the focus to; the frame
// that reads them takes both (`HomeChangeKind::TakeFocusRequest`). Without an explicit request a
// destination focuses its own entry, unless the entry chosen last leads to the same destination,
// which is then focused again.
[[nodiscard]] std::optional<HomeAction> home_focus_request(const HomePageState& state);

// Help was chosen: the change after which the client help dialog takes the home page's place from
// the next frame, with the widget that holds the keyboard focus now (none when no widget does) kept
// for the dialog to give the focus back to when it closes.
[[nodiscard]] HomeChange open_client_help(const ui::UiContext& context);

// What the chosen entry changes in the page's record (the last item, Play from home, the credits
// window, the help request, the exit confirmation) and what the shell has to do.
[[nodiscard]] HomeRequest home_action_request(HomeAction action, const HomeFrameFacts& facts,
                                              const ui::UiContext& context);

// The home branch for one frame: the focus request, the page area painted black with the
// "central-panel" region filling it, the page (not interactive while a front-end modal is open) and
// the request of the choice.
[[nodiscard]] HomeRequest home_page_frame(const HomePageState& state, const HomeResources& resources,
                                          const HomeFrameFacts& facts, ui::Ui& region);

}  // namespace zk::frontend_ui
