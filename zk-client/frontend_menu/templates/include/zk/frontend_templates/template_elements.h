// The field readers of a dialog template resource. A template is a little-endian byte stream; each
// reader checks the remaining length before it reads, moves one shared cursor forward and gives the
// value or the fixed sentence of the first field that cannot be read. Texts are UTF-16 runs ended by
// a 0 unit, at most 128 units long; name-or-ordinal fields hold a text or a 16-bit ordinal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::frontend_templates {

using frontend_menu::DialogRect;
using frontend_menu::NameOrOrdinal;

inline constexpr std::size_t kMaxTemplateTextUnits = 128;
inline constexpr std::uint16_t kMaxTemplateExtent = 8192;
inline constexpr std::uint16_t kOrdinalMarker = 0xFFFF;

inline constexpr std::string_view kTemplateRangeOverflow = "Menu resource range overflows.";
inline constexpr std::string_view kTemplateTruncated = "Truncated original menu resource.";
inline constexpr std::string_view kTemplateSizeOutsideProfile =
    "Frontend dialog size is outside the supported template profile.";
inline constexpr std::string_view kTemplateTextTooLong = "Frontend dialog text exceeds its bound.";
inline constexpr std::string_view kTemplateTextInvalid = "Frontend dialog text has invalid UTF16.";

// The template's bytes (borrowed) and the read position, counted from the first byte of the
// resource. After a failed read the position rests behind the last whole field read.
struct TemplateCursor {
  base::Bytes bytes;
  std::size_t position = 0;
};

template <class T>
using TemplateResult = std::expected<T, base::TextError>;

[[nodiscard]] TemplateResult<std::uint8_t> read_template_u8(TemplateCursor& cursor);
[[nodiscard]] TemplateResult<std::uint16_t> read_template_u16(TemplateCursor& cursor);
[[nodiscard]] TemplateResult<std::uint32_t> read_template_u32(TemplateCursor& cursor);

// x, y, cx, cy; cx or cy above 8192 (as unsigned values) is refused after all four are read.
[[nodiscard]] TemplateResult<DialogRect> read_template_rect(TemplateCursor& cursor);

// The text whose first unit the caller has already read: a first unit 0 is the empty text, otherwise
// units up to and including the 0 unit, converted to UTF-8.
[[nodiscard]] TemplateResult<std::string> read_template_text(TemplateCursor& cursor,
                                                             std::uint16_t first_unit);

// A name-or-ordinal field, checked and dropped.
[[nodiscard]] TemplateResult<void> skip_template_name(TemplateCursor& cursor);
// A name-or-ordinal field: 0 is None, 0xFFFF and a word is an ordinal, anything else starts a name.
[[nodiscard]] TemplateResult<NameOrOrdinal> read_name_or_ordinal(TemplateCursor& cursor);
// A control title: 0xFFFF and a word (a resource ordinal) give no text; anything else starts a text.
[[nodiscard]] TemplateResult<std::optional<std::string>> read_template_title(TemplateCursor& cursor);

// The ordinal 0x80, or a name of exactly the six letters "button" in any ASCII case.
[[nodiscard]] bool is_button_class(const NameOrOrdinal& window_class) noexcept;

}  // namespace zk::frontend_templates
