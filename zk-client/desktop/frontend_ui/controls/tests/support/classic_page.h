// A test page laid out from a dialog template 102 of our own making: push buttons (one the default,
// one disabled, one the Cancel button), a toggle button, a static text, a label without an id, a
// single-line edit field and a list of two classic rows (one selected, one disabled), drawn in an order
// unlike the template's so that Tab must follow the template. The end-to-end tests, the image tests and the
// benchmark share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "test_root_frame.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/ui.h"

namespace zk::frontend_controls::testing {

inline constexpr std::uint16_t kPlayId = 1000;
inline constexpr std::uint16_t kMultiplayerId = 1001;
inline constexpr std::uint16_t kSoundId = 1002;
inline constexpr std::uint16_t kSettingsId = 1003;
inline constexpr std::uint16_t kNameLabelId = 1004;
inline constexpr std::uint16_t kNameFieldId = 1005;
inline constexpr std::uint16_t kTeamListId = 1006;
inline constexpr std::uint16_t kCancelId = 2;
inline constexpr std::uint16_t kUnnamedId = 0xFFFF;

// The dialog: 300 x 200 units with an 8-point "MS Sans Serif" font.
[[nodiscard]] frontend_menu::DialogTemplate dialog_template_102();

// Always the library's proportional family at 12 pixels, so that no host font changes a metric.
[[nodiscard]] font_roles::FrontendFontResolver pinned_font_resolver();

struct ClassicPage {
  std::optional<frontend_menu::DialogTemplate> dialog = dialog_template_102();
  bool sound = false;
  std::string name = "Red Team";
  std::vector<std::string> activated{};
  // What the page drew in its last pass: each control's response by id.
  std::map<std::uint32_t, ui::Response> responses{};

  void draw(ui::Ui& ui, const PassInfo& pass);
};

}  // namespace zk::frontend_controls::testing
