// The credits and About page: the earlier game's credits screen rebuilt from its dialogs 102 and
// 302, the menu backdrop (front-end bitmap 227) and the credits background (bitmap 249), with the
// supplied About document laid out in a sunken white box over them, a row of two buttons (reload or
// cancel the document, go back) and a status line below. The page is shown as a modal dialog over
// the front end, which decides when it closes; the client help dialog leads to it too.
//
// Every resource may be missing: the page then takes the built-in sizes and places, the status line
// asks for the artwork, and the placeholder stands where no document has been accepted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/ui/geometry.h"

namespace zk::ui {
class Ui;
class UiContext;
struct Response;
struct UiBuilder;
}  // namespace zk::ui

namespace zk::frontend_ui {

inline constexpr std::uint16_t kCreditsDialogId = 302;
inline constexpr std::uint16_t kCreditsBackgroundBitmapId = 249;
inline constexpr std::uint16_t kCreditsNameString = 3512;
inline constexpr std::uint32_t kCreditsNestedControl = 1302;

inline constexpr std::string_view kCreditsTextKey = "original-credits-text";
inline constexpr std::string_view kCreditsScrollKey = "frontend-about-text";
inline constexpr std::string_view kCreditsDocumentKey = "about-document";
inline constexpr std::string_view kCreditsActionsKey = "original-credits-actions";
inline constexpr std::string_view kCreditsStatusKey = "original-credits-status";
inline constexpr std::string_view kSuppliedAboutKey = "original-supplied-about-document";

inline constexpr std::string_view kAboutPlaceholder = "The supplied About document will appear here.";
inline constexpr std::string_view kAboutTextName = "Supplied About text";
inline constexpr std::string_view kReloadAbout = "Reload About document";
inline constexpr std::string_view kCancelLoading = "Cancel loading";
inline constexpr std::string_view kBackToMainMenu = "Back to main menu";
inline constexpr std::string_view kBackToHelp = "Back to Help";
inline constexpr std::string_view kCreditsBuiltInName = "Credits";

// The front-end resources the page reads; each may be missing.
struct CreditsResources {
  const frontend_menu::DialogTemplates* dialogs = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
};

// The page's places for one frame, all in points.
struct CreditsGeometry {
  float width = 0.0F;           // W
  float action_height = 0.0F;   // A
  float status_height = 0.0F;   // S
  float content_height = 0.0F;  // C
  float height = 0.0F;          // H
  ui::Vec2 origin{};            // (x0, y0)
  ui::Rect text_box{};          // the sunken white box
  ui::Rect text_rect{};         // the document's area inside it
  bool stacked_buttons = false;
};

// The page's geometry on the region's screen, with the region's style measuring the buttons.
[[nodiscard]] CreditsGeometry credits_geometry(const ui::Ui& ui, const CreditsResources& resources);

// The status line's text: the document status, the artwork sentence without bitmap 249, the
// layout's note.
[[nodiscard]] std::string credits_status_text(std::string_view document_status, bool credits_artwork,
                                              std::string_view layout_note);

// Draws the page for this frame in the dialog's region; true when Back was pressed.
bool credits_page(AboutDesktop desktop, const CreditsResources& resources, ui::Ui& ui);

// The two buttons of the action row in a child region made with `builder`: the region's response
// and whether Back was pressed.
std::pair<ui::Response, bool> credits_action_row(AboutDesktop desktop, ui::Ui& ui,
                                                 const ui::UiBuilder& builder);

// The modal dialog that holds the credits page while the credits flag is set: black backdrop, a
// layer of its own, the page's measured size, and its closing by Back, Escape or an outside click,
// which ends a pending load and returns the change that closes the window and asks the home page to
// focus its Credits entry.
[[nodiscard]] HomeChanges show_supplied_about_dialog(AboutDesktop desktop, const CreditsResources& resources,
                                                     const ui::UiContext& context);

}  // namespace zk::frontend_ui
