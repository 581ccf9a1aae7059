// The captioned single-line text field.
#include "zk/ui/captioned_field.h"

#include <utility>

#include "zk/ui/accessibility.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widgets.h"

namespace zk::ui {

CaptionedField captioned_text_field(Ui& ui, std::string_view caption, std::string& text,
                                    const CaptionedFieldOptions& options) {
  CaptionedField drawn;
  drawn.caption = ui_label(ui, std::string(caption));
  const bool was_enabled = ui.enabled();
  // A disabled region stays disabled whatever the options say. The caption is already drawn and
  // keeps the region's own state.
  ui.set_enabled(was_enabled && options.enabled);
  // edit.text points at this local, which must outlive the text_edit_show call.
  StringTextBuffer buffer(text);
  TextEditOptions edit;
  edit.text = &buffer;
  // The id comes from the parent and the caption, so captions should differ within one parent.
  edit.id = widget_id_with_key(ui.id(), caption);
  edit.char_limit = options.char_limit;
  // Otherwise interactive keeps its default, even for a disabled field.
  if (options.inert_when_disabled) edit.interactive = options.enabled;
  drawn.field = text_edit_show(ui, std::move(edit));
  (void)set_widget_labelled_by(drawn.field, drawn.caption.id);
  if (options.named_by_caption)
    update_widget_node(ui.context(), drawn.field.id,
                       [&](AccessNode& node) { node.label = std::string(caption); });
  if (options.scroll == CaptionedFieldScroll::kFieldIntoView && drawn.field.gained_focus)
    scroll_to_response(drawn.field, static_cast<std::uint8_t>(Align::Center));
  // Restored so that later widgets see the region's state again.
  ui.set_enabled(was_enabled);
  return drawn;
}

}  // namespace zk::ui
