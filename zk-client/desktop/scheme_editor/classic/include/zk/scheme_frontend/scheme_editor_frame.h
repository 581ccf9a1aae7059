// The original-style scheme editor's frame, one page rebuilt from the earlier game's dialog 155
// (option schemes) or 200 (weapon schemes): the backdrop, the four tabs, Back, the options page in
// its scrolling area or the weapon list page, the preset row (the kind's label, the drop-down of
// saved and supplied schemes, Save as…, Default and Delete…) and the status line. The frame changes
// documents only through the operations it calls; tab changes and leaving go back to the caller.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/ui/geometry.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
class Ui;
}

namespace zk::scheme_frontend {

using scheme_library::SchemeKind;

inline constexpr std::uint16_t kOptionsFrameTemplate = 155;
inline constexpr std::uint16_t kWeaponsFrameTemplate = 200;
inline constexpr std::uint16_t kPanelBitmap = 248;
inline constexpr std::string_view kChooseSchemeToBegin = "Choose a scheme below or use Default to begin.";
inline constexpr std::string_view kEditGameOptions = "Edit the game options.";
inline constexpr std::string_view kEditWeaponOptions = "Edit the weapon options.";
inline constexpr std::string_view kOutsideProfile = "Some values are outside the supported profile; edits are retained.";
inline constexpr std::string_view kDefaultsSelected = "Original defaults selected. Apply to use them.";
inline constexpr std::string_view kNoWeaponDefaultsYet =
    "Original weapon defaults have not been imported yet. Choose a supplied scheme.";
inline constexpr std::string_view kSchemeEditorPages = "Scheme editor pages";

// What the frame reads and changes of the desktop for one frame.
struct SchemeFrameDesk {
  scheme_editor_storage::SchemeStorageDesk& storage;
  const frontend_menu::FrontendStringTables& tables;
  const frontend_menu::DialogTemplates* templates = nullptr;
  const dialog_geometry::FrontendBitmaps* bitmaps = nullptr;
  std::shared_ptr<const assets::AssetStore> game_data;
  scheme_navigation::SchemeFileListing supplied{};
  bool high_contrast = false;
  std::function<void(std::uint8_t)> request_frontend_sound;
  std::function<std::optional<std::array<std::uint8_t, 32>>()> setup_fingerprint;
};

struct SchemeFrameContext {
  // A modal step of the editor is open: the whole frame is drawn disabled.
  bool page_disabled = false;
  SchemeFrameDesk& desk;
  // The top-left corner of the 636 x 431 page area.
  ui::Vec2 page_origin{};
  SchemeKind kind = SchemeKind::Options;
  // Outputs, set by the caller to false, -1 and false before the call.
  bool tab_activated = false;
  std::int8_t requested_tab = -1;
  bool leave_requested = false;
};

// A control of the preset row by its index 0 to 4 (label, drop-down, Save as…, Default, Delete…): the
// kind's template rectangle from the dialog origin page origin + (3, 25), else the built-in one; the
// drop-down is 23 points high.
[[nodiscard]] ui::Rect scheme_frame_control_rect(const frontend_menu::DialogTemplates* templates, ui::Vec2 page_origin,
                                                 SchemeKind kind, std::size_t index);

// The saved scheme the working copy equals: the one chosen last when it still holds those bytes,
// else the first in library order; none without a document or an equal one.
[[nodiscard]] std::optional<std::string> preset_scheme_name(const scheme_editor_storage::SchemeStorageDesk& storage,
                                                            SchemeKind kind);

// The preset row, drawn after the content with the frame's geometry.
void scheme_preset_controls(SchemeFrameContext& context, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry);

// One frame of the editor page in the caller's area.
void scheme_editor_pages(SchemeFrameContext& context, ui::Ui& ui);

}  // namespace zk::scheme_frontend
