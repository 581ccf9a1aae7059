// A captioned single-line text field: a caption label and, below it, a field editing a string that
// the caption labels for assistive readers. The file-name and name fields of the setup, scheme and
// preview pages are all of this shape.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zk/ui/ui.h"

namespace zk::ui {

// What a captioned field does when it gains the keyboard focus.
enum class CaptionedFieldScroll : std::uint8_t {
  kNone,           // nothing (the caller scrolls, or the field cannot leave the view)
  kFieldIntoView,  // the field is scrolled into view, centred
};

struct CaptionedFieldOptions {
  // At most this many characters are kept.
  std::uint64_t char_limit = 0;
  bool enabled = true;
  // A disabled field also stops sensing clicks and drags; otherwise it keeps them and only the
  // disabled region refuses its input.
  bool inert_when_disabled = true;
  // The field carries the caption as its own name too, for readers that do not follow the relation.
  bool named_by_caption = false;
  CaptionedFieldScroll scroll = CaptionedFieldScroll::kFieldIntoView;
};

struct CaptionedField {
  Response caption;
  Response field;
};

// Draws `caption` and the field editing `text`, whose id is keyed by the caption in the current
// region.
[[nodiscard]] CaptionedField captioned_text_field(Ui& ui, std::string_view caption, std::string& text,
                                                  const CaptionedFieldOptions& options);

}  // namespace zk::ui
