// The front-end language drop-down.
#include "zk/preferences/language_choice.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/accessibility.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/context.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"

namespace zk::preferences {

namespace {

// Draws the drop-down that picks the presentation language, either the client's own labels or one
// of the offered language ids. A click on a row edits choice.working directly, and the returned
// anchor response reports whether the value differs from the one at the start of the call. Nothing
// is loaded or saved here; acting on the change is left to the caller.
constexpr std::string_view kLanguageKey = "frontend-language";
constexpr std::string_view kLanguageLabel = "Presentation language";
constexpr std::uint8_t kScrollCentre = 1;

}  // namespace

// An empty value is the client's own labels; 0 is an ordinary id and gives "Supplied LANGID 0".
std::string frontend_language_text(std::optional<std::uint16_t> language) {
  return language ? fmt::format("Supplied LANGID {}", *language) : std::string("Client labels");
}

ui::Response frontend_language_dropdown(ui::Ui& ui, FrontendLanguageChoice& choice,
                                        std::span<const std::uint16_t> offered, bool data_operation_running) {
  ui::UiBuilder builder;
  builder.disabled = data_operation_running;
  ui::Ui region = ui::ui_new_child(ui, builder);
  // Kept from before the rows run, because they overwrite the working value. Clicking the row
  // already selected therefore does not count as a change.
  const std::optional<std::uint16_t> before = choice.working;
  ui::ChoicePopup popup{ui::widget_id_from_key(kLanguageKey),
                        ui::widget_text_from_string(frontend_language_text(choice.working))};
  ui::ChoicePopupResponse response = ui::choice_popup(region, std::move(popup), [&](ui::Ui& list) {
    if (ui::popup_row(list, !choice.working, frontend_language_text(std::nullopt)).clicked)
      choice.working.reset();
    for (const std::uint16_t id : offered)
      if (ui::popup_row(list, choice.working == id, frontend_language_text(id)).clicked) choice.working = id;
  });
  (void)ui::ui_allocate_space(ui, region.used_rect().width(), region.used_rect().height());
  ui::update_widget_node(ui.context(), response.anchor.id, [](ui::AccessNode& node) {
    node.label = std::string(kLanguageLabel);
    node.role = ui::Role::ComboBox;
  });
  const ui::Response& anchor = response.anchor;
  const ui::Rect& visible = anchor.interact_rect;
  // The anchor is clipped when its full rectangle reaches past the interactive one on any side: a
  // bottom edge at 130 against 120 is enough. A focused anchor is then scrolled to again, not only
  // when it gains focus.
  const bool clipped = anchor.rect.min.x < visible.min.x || anchor.rect.min.y < visible.min.y ||
                       anchor.rect.max.x > visible.max.x || anchor.rect.max.y > visible.max.y;
  if (anchor.gained_focus || (ui::focused_widget(ui.context()) == anchor.id && clipped))
    ui::scroll_to_response(anchor, kScrollCentre);
  response.anchor.changed = choice.working != before;
  return response.anchor;
}

}  // namespace zk::preferences
