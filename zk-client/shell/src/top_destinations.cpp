// The destination cards of the Home page, the library's section buttons and the Play page's quick
// choices. A card is a child region holding a title button and its caption; while a card holds the
// keyboard focus it is listed in the desktop's card registry, so that the game-data rows can tell
// which destination the player was on.
#include "zk/shell/top_destinations.h"

#include <algorithm>
#include <string>

#include "zk/shell/desktop_state.h"
#include "zk/ui/context.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::shell {
namespace {

constexpr std::uint8_t kCardScrollCentre = 1;

bool wholly_inside(const ui::Rect& rect, const ui::Rect& clip) {
  return rect.min.x >= clip.min.x && rect.min.y >= clip.min.y && rect.max.x <= clip.max.x &&
         rect.max.y <= clip.max.y;
}

void register_card(ShellPageFields& fields, ui::WidgetId id, std::uint8_t index) {
  auto& registry = fields.destination_card_registry;
  const auto it =
      std::ranges::find_if(registry, [index](const auto& entry) { return entry.second == index; });
  if (it != registry.end()) {
    it->first = id;
  } else {
    registry.emplace_back(id, index);
  }
}

}  // namespace

void top_destination_card(DesktopState& desktop, ui::Ui& ui, std::uint8_t index, float width) {
  const TopDestination& destination = kTopDestinations.at(index);
  ShellPageFields& fields = desktop.edit_page_fields();
  const ui::WidgetId card_id = ui::widget_id_with_index(ui.id(), index);
  ui::Ui card = ui::ui_new_child(ui, ui::UiBuilder{.id = card_id, .layout = 1});
  const ui::Style& style = card.style();

  const float wrap = std::max(1.0F, width - 2.0F * style.button_padding.x);
  const auto title = ui::widget_text_galley(
      ui::WidgetText{.text = std::string(destination.title), .text_style = std::string("heading")}, card,
      ui::kWrapAtWidth, wrap, "heading");
  const float height = 2.0F * style.button_padding.y + title->rect.height() + style.interact_size.y;
  const ui::Response button = ui::ui_button(
      card, ui::ButtonParams{.text = ui::WidgetText{.galley = title}, .min_size = {width, height}});

  if (fields.focus.top_destination == index) {
    fields.focus.top_destination = kNoFocusRequest;
    ui::request_focus_and_scroll(button);
    ui::scroll_to_response(button, kCardScrollCentre);
  } else if (button.gained_focus ||
             (ui::response_has_focus(button) && !wholly_inside(button.rect, card.clip_rect()))) {
    ui::scroll_to_response(button, kCardScrollCentre);
  }
  if (ui::response_has_focus(button)) register_card(fields, button.id, index);

  if (button.clicked) {
    // A refused destination changes nothing and says nothing.
    static_cast<void>(desktop.open_home_destination_page(index));
    fields.focus.play_setup = index == kHomePlay;
  }

  ui::ui_label(card,
               ui::WidgetText{.text = std::string(destination.caption), .text_style = std::string("body")},
               ui::kWrapAtWidth);
  static_cast<void>(ui::ui_allocate_space(card, 0.0F, kCardCaptionGapSpacings * style.item_spacing.y));
  static_cast<void>(ui::ui_allocate_space(ui, card.used_rect().width(), card.used_rect().height()));
}

void apply_scheme_to_setup(DesktopState& desktop, EditorKind kind) {
  if (!desktop.open_editor_page(kind)) return;
  if (kind == EditorKind::Options || kind == EditorKind::Weapons) desktop.reset_scheme_editor_dialogs();
  desktop.page_services().prepare_editor(desktop, kind);
}

void library_section_tabs(DesktopState& desktop, ui::Ui& ui) {
  ShellPageFields& fields = desktop.edit_page_fields();
  for (std::uint8_t section = 0; section < kLibrarySections.size(); ++section) {
    const ui::Response button =
        ui::ui_button(ui, ui::ButtonParams{.text = ui::widget_text_from_str(kLibrarySections[section])});
    if (fields.focus.editor_section == section) {
      fields.focus.editor_section = kNoFocusRequest;
      ui::request_focus_and_scroll(button);
      ui::scroll_to_response(button, kCardScrollCentre);
    } else if (button.gained_focus) {
      ui::scroll_to_response(button, kCardScrollCentre);
    }
    if (button.clicked) apply_scheme_to_setup(desktop, static_cast<EditorKind>(section));
  }
}

void open_quick_setup(DesktopState& desktop, std::uint8_t preset) {
  ShellPageFields& fields = desktop.edit_page_fields();
  // From Home the quick choices pass through Play, which Home always opens.
  if (desktop.page() == ShellPage::Home) static_cast<void>(desktop.open_home_destination_page(kHomePlay));
  if (auto opened = desktop.open_local_setup_page(); !opened) {
    fields.status_line = app::display_app_error(opened.error());
    return;
  }
  // Two human players are the default match's own starter teams: no quick game against the computer
  // is left pending for them.
  fields.quick_setup_preset =
      preset == kQuickSetupOnePlayer || preset == kQuickSetupComputers ? preset : kQuickSetupNone;
  fields.landscape_regeneration_requested = true;
  fields.focus.play_setup = false;
}

}  // namespace zk::shell
