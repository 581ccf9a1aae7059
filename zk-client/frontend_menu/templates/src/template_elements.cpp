// The bounded field reads of a dialog template: integers, rectangles, UTF-16 texts and
// name-or-ordinal fields, each checked against the bytes that remain.
#include "zk/frontend_templates/template_elements.h"

#include <array>
#include <limits>

#include "zk/base/ascii.h"
#include "zk/base/try.h"

namespace zk::frontend_templates {

namespace {

// Reads template fields in layers over one cursor. The integer readers ask reserve for room and
// then advance; rectangles, texts and name-or-ordinal fields are built from those integer reads,
// so a failure inside them leaves the cursor after the last integer read. The field readers take
// the first word themselves to tell empty, ordinal and text apart, then pass it to
// read_template_text, which gathers the units and converts them to UTF-8.
base::TextError fail(std::string_view message) {
  return base::TextError(message);
}

// Checks that `count` bytes can be read at the cursor and gives their offset; moves nothing.
TemplateResult<std::size_t> reserve(const TemplateCursor& cursor, std::size_t count) {
  // Tested by subtraction first, because position + count could wrap to a small number and pass
  // the length check below.
  if (cursor.position > std::numeric_limits<std::size_t>::max() - count)
    return std::unexpected(fail(kTemplateRangeOverflow));
  // Also catches a position already beyond the end, which aligning a control can produce.
  if (cursor.position + count > cursor.bytes.size()) return std::unexpected(fail(kTemplateTruncated));
  return cursor.position;
}

// Expects a code point up to 0x10FFFF that is no surrogate; utf16_to_utf8 ensures both. The
// leading byte carries the top bits and each further byte six more: 0xE9 becomes 0xC3 0xA9, and
// 0x20AC becomes 0xE2 0x82 0xAC.
void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else if (code_point < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
  }
}

bool is_high_surrogate(std::uint16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(std::uint16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Well-formed UTF-16 to UTF-8; an unpaired surrogate refuses the whole text.
TemplateResult<std::string> utf16_to_utf8(const std::uint16_t* units, std::size_t count) {
  std::string out;
  // Three bytes per unit are enough: a single unit needs at most three, and a surrogate pair turns
  // two units into four bytes.
  out.reserve(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t unit = units[i];
    if (is_high_surrogate(unit)) {
      // The bounds test must come first, since a high surrogate may be the last unit.
      if (i + 1 >= count || !is_low_surrogate(units[i + 1]))
        return std::unexpected(fail(kTemplateTextInvalid));
      // Advancing i here consumes the low half; otherwise the next round would refuse it as
      // unpaired.
      const std::uint32_t low = units[++i];
      // Each half gives ten bits. For 0xD83D 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
      append_utf8(out, 0x10000 + ((std::uint32_t{unit} - 0xD800) << 10) + (low - 0xDC00));
    } else if (is_low_surrogate(unit)) {
      return std::unexpected(fail(kTemplateTextInvalid));
    } else {
      append_utf8(out, unit);
    }
  }
  return out;
}

}  // namespace

TemplateResult<std::uint8_t> read_template_u8(TemplateCursor& cursor) {
  const std::size_t at = ZK_TRY(reserve(cursor, 1));
  cursor.position = at + 1;
  return cursor.bytes[at];
}

TemplateResult<std::uint16_t> read_template_u16(TemplateCursor& cursor) {
  const std::size_t at = ZK_TRY(reserve(cursor, 2));
  cursor.position = at + 2;
  return base::read_u16_le(cursor.bytes, at);
}

// The four bytes are checked together, so with three left the read fails and the cursor does not
// move.
TemplateResult<std::uint32_t> read_template_u32(TemplateCursor& cursor) {
  const std::size_t at = ZK_TRY(reserve(cursor, 4));
  cursor.position = at + 4;
  return base::read_u32_le(cursor.bytes, at);
}

TemplateResult<DialogRect> read_template_rect(TemplateCursor& cursor) {
  DialogRect rect;
  // Positions are signed: the word 0xFFFC becomes -4.
  rect.x = static_cast<std::int16_t>(ZK_TRY(read_template_u16(cursor)));
  rect.y = static_cast<std::int16_t>(ZK_TRY(read_template_u16(cursor)));
  rect.cx = ZK_TRY(read_template_u16(cursor));
  rect.cy = ZK_TRY(read_template_u16(cursor));
  // Compared as unsigned values, so a negative extent is refused as well.
  if (rect.cx > kMaxTemplateExtent || rect.cy > kMaxTemplateExtent)
    return std::unexpected(fail(kTemplateSizeOutsideProfile));
  return rect;
}

TemplateResult<std::string> read_template_text(TemplateCursor& cursor, std::uint16_t first_unit) {
  if (first_unit == 0) return std::string{};
  std::array<std::uint16_t, kMaxTemplateTextUnits> units{};
  std::size_t count = 0;
  units[count++] = first_unit;
  for (;;) {
    const std::uint16_t unit = ZK_TRY(read_template_u16(cursor));
    // The end is tested before the limit, so 128 units followed by 0 are accepted and a 129th
    // nonzero unit is refused.
    if (unit == 0) break;
    if (count == kMaxTemplateTextUnits) return std::unexpected(fail(kTemplateTextTooLong));
    units[count++] = unit;
  }
  // Conversion starts after the terminator has been read, so for malformed UTF-16 the cursor
  // already stands behind the text.
  return utf16_to_utf8(units.data(), count);
}

TemplateResult<void> skip_template_name(TemplateCursor& cursor) {
  const std::uint16_t unit = ZK_TRY(read_template_u16(cursor));
  if (unit == 0) return {};
  if (unit == kOrdinalMarker) {
    ZK_TRY(read_template_u16(cursor));
    return {};
  }
  // The name is read and converted in full although it is dropped, so an overlong or malformed one
  // still refuses the template.
  ZK_TRY(read_template_text(cursor, unit));
  return {};
}

TemplateResult<NameOrOrdinal> read_name_or_ordinal(TemplateCursor& cursor) {
  const std::uint16_t unit = ZK_TRY(read_template_u16(cursor));
  NameOrOrdinal field;
  // The untouched field stands for "none", so its default kind must remain None.
  if (unit == 0) return field;
  if (unit == kOrdinalMarker) {
    field.kind = NameOrOrdinal::Kind::Ordinal;
    field.ordinal = ZK_TRY(read_template_u16(cursor));
    return field;
  }
  field.kind = NameOrOrdinal::Kind::Name;
  field.name = ZK_TRY(read_template_text(cursor, unit));
  return field;
}

TemplateResult<std::optional<std::string>> read_template_title(TemplateCursor& cursor) {
  const std::uint16_t unit = ZK_TRY(read_template_u16(cursor));
  if (unit == kOrdinalMarker) {
    ZK_TRY(read_template_u16(cursor));
    return std::optional<std::string>{};
  }
  // A first unit of 0 gives a present but empty text, unlike the ordinal case above. read_control
  // relies on this to enter "" for the control's id.
  return std::optional<std::string>{ZK_TRY(read_template_text(cursor, unit))};
}

bool is_button_class(const NameOrOrdinal& window_class) noexcept {
  if (window_class.kind == NameOrOrdinal::Kind::Ordinal)
    return window_class.ordinal == frontend_menu::kButtonClassOrdinal;
  // A field of kind None is no button, whatever its name and ordinal members hold.
  if (window_class.kind != NameOrOrdinal::Kind::Name) return false;
  constexpr std::string_view kButton = "button";
  return base::ascii_equal_ignoring_case(window_class.name, kButton);
}

}  // namespace zk::frontend_templates
