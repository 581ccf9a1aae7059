// The team pages' shared field, text lookups and notices.
#include "zk/team_editor/team_page_texts.h"

#include <string>
#include <utility>

#include "zk/hints/accessible_text.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/screen_controls.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::team_editor {
// Draws the caption first, because the field refers to the caption's id as its accessible label.
// The returned response is the field's, not the caption's.
ui::Response labeled_team_text_field(ui::Ui& ui, std::string_view label, std::string_view key,
                                     std::string& text, std::uint64_t size) {
  const ui::Response caption = ui::ui_label(ui, std::string(label));
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  // The id comes from `key`, not from the visible label, so a changed label keeps the field's
  // identity. Two fields shown together need different keys.
  options.id = ui::widget_id_from_key(key);
  options.char_limit = size;
  ui::Response field = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(field, caption.id);
  // The label is also the field's own name, for readers that do not follow the relation.
  ui::update_widget_node(ui.context(), field.id, [&](ui::AccessNode& node) { node.label = std::string(label); });
  // Runs after the field is laid out, as it needs the field's response.
  ui::scroll_focus_arrival_into_view(ui, field);
  return field;
}

// The fallback is used only when the lookup yields no string for `id`; a string that is found is
// returned as it is.
std::string frontend_text_or_default(const frontend_menu::FrontendStringTables& texts, std::uint16_t id,
                                     std::string_view fallback) {
  return hints::original_string(texts, id).value_or(std::string(fallback));
}

// The pair holds the string id first and its fallback text second.
std::string frontend_text_for_pair(const frontend_menu::FrontendStringTables& texts,
                                   const std::pair<std::uint16_t, std::string_view>& entry) {
  return frontend_text_or_default(texts, entry.first, entry.second);
}

std::string team_edits_retained_notice() {
  return std::string(kTeamEditsRetainedNotice);
}

std::string lower_port_notice() {
  return std::string(kLowerPortNotice);
}

}  // namespace zk::team_editor
