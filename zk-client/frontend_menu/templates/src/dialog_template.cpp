// Dialog templates: the header, the optional font, the controls (each aligned to 4 bytes from the
// start of the resource) and the trailing rule, then the weapon field arrangement check.
#include "zk/frontend_templates/dialog_template.h"

#include <array>

#include "zk/base/try.h"
#include "zk/frontend_templates/template_elements.h"

namespace zk::frontend_templates {

namespace {

using frontend_menu::DialogControl;
using frontend_menu::DialogRect;
using frontend_menu::DialogTemplate;
using frontend_menu::TemplateFont;

// Reads a dialog resource in one forward pass. parse_dialog_template picks the form, reads the
// header and hands the same cursor to read_font and then to read_control once per declared
// control, so each read starts where the previous one ended. The first failure returns at once and
// the partly filled DialogTemplate is dropped. read_control fills the ordered control list and the
// maps by id together, and check_weapon_template later needs just the map of rectangles, not the
// bytes.
constexpr std::uint16_t kExtendedSignature = 0xFFFF;
constexpr std::uint16_t kExtendedVersion = 1;
constexpr std::size_t kPlainHeaderMinimum = 10;
constexpr std::size_t kPlainCountOffset = 8;
constexpr std::size_t kExtendedStylesOffset = 4;
constexpr std::size_t kControlAlignment = 4;
constexpr std::uint32_t kSetFontStyle = 0x40;
constexpr std::uint16_t kMaxFontPoints = 72;
constexpr std::uint16_t kMaxFontWeight = 1000;
// The low four bits of a button's style hold its type, so 0x50010003 & 0xF gives 3, the automatic
// check box.
constexpr std::uint32_t kButtonTypeMask = 0xF;
constexpr std::uint32_t kAutoCheckBoxStyle = 3;
constexpr std::uint32_t kAutoRadioStyle = 6;

std::unexpected<base::TextError> refuse(std::string_view message) {
  return std::unexpected(base::TextError(message));
}

// Both unnamed values count in both forms, so an extended control with id 0xFFFF stays out of the
// maps too. Such controls may repeat within one template without being duplicates.
bool has_entered_id(std::uint32_t id) {
  return id != kUnnamedControlId16 && id != kUnnamedControlId32;
}

// The 16-bit id the pages address a control by. An extended id beyond 16 bits cannot name any of
// their controls, so it becomes the unnamed id rather than a truncated one that could alias a real
// control; the whole id stays in the maps.
std::uint16_t page_control_id(std::uint32_t id) {
  // Plain truncation would turn 0x12345 into 0x2345, which may be the id of another control.
  return id <= 0xFFFF ? static_cast<std::uint16_t>(id) : static_cast<std::uint16_t>(kUnnamedControlId16);
}

// Weight, italic and charset exist only in the extended form; for a plain template they stay unset
// rather than getting a made-up default.
std::expected<TemplateFont, base::TextError> read_font(TemplateCursor& cursor, bool extended) {
  TemplateFont font;
  font.point_size = ZK_TRY(read_template_u16(cursor));
  if (font.point_size < 1 || font.point_size > kMaxFontPoints) return refuse(kDialogFontSize);
  if (extended) {
    const std::uint16_t weight = ZK_TRY(read_template_u16(cursor));
    const std::uint8_t italic = ZK_TRY(read_template_u8(cursor));
    const std::uint8_t charset = ZK_TRY(read_template_u8(cursor));
    // Checked after all three fields are read, so a resource that ends inside them is reported as
    // truncated. Any charset value is accepted.
    if (weight > kMaxFontWeight || italic > 1) return refuse(kDialogFontAttributes);
    font.weight = weight;
    font.italic = italic;
    font.charset = charset;
  }
  // read_template_text expects its first unit to have been consumed by the caller, here and for
  // the caption.
  const std::uint16_t first_unit = ZK_TRY(read_template_u16(cursor));
  font.typeface = ZK_TRY(read_template_text(cursor, first_unit));
  if (font.typeface.empty()) return refuse(kDialogFontFamily);
  return font;
}

std::expected<void, base::TextError> read_control(TemplateCursor& cursor, bool extended,
                                                  DialogTemplate& out) {
  // Rounds up to the next multiple of 4: position 50 becomes 52, and 52 stays. The result may lie
  // beyond the last byte; the next read then refuses it as truncated.
  cursor.position = (cursor.position + kControlAlignment - 1) / kControlAlignment * kControlAlignment;
  DialogControl control;
  // The two forms store the styles in opposite order, and the extended one puts a help id before
  // them. Reading them in the wrong order would not fail but would swap the values.
  if (extended) {
    ZK_TRY(read_template_u32(cursor));  // help id
    control.ex_style = ZK_TRY(read_template_u32(cursor));
    control.style = ZK_TRY(read_template_u32(cursor));
  } else {
    control.style = ZK_TRY(read_template_u32(cursor));
    control.ex_style = ZK_TRY(read_template_u32(cursor));
  }
  control.rect = ZK_TRY(read_template_rect(cursor));
  // The id takes 4 bytes in the extended form and 2 in the plain one. The 16-bit value is widened
  // without a sign, so a plain 0xFFFF stays 0xFFFF and is recognised as unnamed.
  const std::uint32_t id = extended ? ZK_TRY(read_template_u32(cursor)) : ZK_TRY(read_template_u16(cursor));
  control.window_class = ZK_TRY(read_name_or_ordinal(cursor));
  std::optional<std::string> title = ZK_TRY(read_template_title(cursor));
  // This word is the size of the creation data. Just 0 is accepted, so there is no data to step
  // over before the next control.
  if (ZK_TRY(read_template_u16(cursor)) != 0) return refuse(kDialogCreationData);

  control.id = page_control_id(id);
  if (has_entered_id(id)) {
    // emplace keeps an existing entry and reports false, which is how a second control with the
    // same id is found. The key is the whole id, not the 16-bit control.id.
    if (!out.control_rects.emplace(id, control.rect).second) return refuse(kDialogDuplicateId);
    // An empty text still gets an entry, while an ordinal title gets none, so a lookup can tell
    // the two apart.
    if (title) out.control_texts.emplace(id, std::move(*title));
    if (is_button_class(control.window_class)) {
      const std::uint32_t type = control.style & kButtonTypeMask;
      if (type == kAutoCheckBoxStyle) control.kind = frontend_menu::kDialogCheckboxKind;
      if (type == kAutoRadioStyle) control.kind = kDialogRadioKind;
      // Push buttons and other types leave the kind at 0 and get no entry, so button_kinds lists
      // just check boxes and radio buttons that have an id.
      if (control.kind != 0) out.button_kinds.emplace(id, control.kind);
    }
  }
  // Comes last because it moves the control away. Unnamed controls are listed here as well, in
  // resource order.
  out.controls.push_back(std::move(control));
  return {};
}

}  // namespace

std::expected<DialogTemplate, base::TextError> parse_dialog_template(base::Bytes bytes) {
  if (bytes.size() > kMaxDialogTemplateBytes) return refuse(kDialogExceedsBound);
  // The form test below reads the first two words directly, without the cursor's length check, so
  // four bytes must be present.
  if (bytes.size() < 4) return refuse(kTemplateTruncated);

  TemplateCursor cursor{bytes, 0};
  // In a plain template this word is the upper half of the style. A plain style such as 0xFFFF0002
  // is therefore taken as extended, with version 2, and refused.
  const bool extended = base::read_u16_le(bytes, 2) == kExtendedSignature;
  std::uint32_t style = 0;
  if (extended) {
    if (base::read_u16_le(bytes, 0) != kExtendedVersion) return refuse(kDialogUnsupportedExtended);
    cursor.position = kExtendedStylesOffset;
    ZK_TRY(read_template_u32(cursor));  // help id
    ZK_TRY(read_template_u32(cursor));  // extended style
    style = ZK_TRY(read_template_u32(cursor));
  } else {
    // Ten bytes cover the style, the extended style and the control count. The extended style at
    // offset 4 is passed over unread.
    if (bytes.size() < kPlainHeaderMinimum) return refuse(kTemplateTruncated);
    style = base::read_u32_le(bytes, 0);
    cursor.position = kPlainCountOffset;
  }

  const std::uint16_t count = ZK_TRY(read_template_u16(cursor));
  // Checked before the reserve below, so a count from the resource cannot ask for room for more
  // than 128 controls.
  if (count > kMaxDialogControls) return refuse(kDialogTooManyControls);

  DialogTemplate dialog;
  dialog.rect = ZK_TRY(read_template_rect(cursor));
  ZK_TRY(skip_template_name(cursor));  // menu
  ZK_TRY(skip_template_name(cursor));  // window class
  const std::uint16_t first_unit = ZK_TRY(read_template_u16(cursor));
  dialog.caption = ZK_TRY(read_template_text(cursor, first_unit));
  // Only this style bit tells whether a font follows the caption. If it were ignored, the font's
  // bytes would be read as the first control.
  if ((style & kSetFontStyle) != 0) dialog.font = ZK_TRY(read_font(cursor, extended));

  dialog.controls.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) ZK_TRY(read_control(cursor, extended, dialog));

  // The resource ends right after the last control, or with one 16-bit 0 of padding.
  const std::size_t rest = bytes.size() - cursor.position;
  // The subtraction cannot wrap, because the last step before it was a successful read, which ends
  // within the bytes. A single byte or four zero bytes are refused.
  if (rest != 0 && (rest != 2 || base::read_u16_le(bytes, cursor.position) != 0))
    return refuse(kDialogTrailingData);
  return dialog;
}

namespace {

struct WeaponFieldRow {
  std::uint8_t kind = 0;  // 1: label above its input, with a readout; 0: label beside its input
  std::uint32_t label = 0;
};

// The label ids of the weapon fields in the order they are checked; each input is label + 1 and
// each readout label + 2.
constexpr std::array<WeaponFieldRow, 34> kWeaponFieldRows = {{
    {1, 5000}, {1, 5005}, {1, 5010}, {1, 5025}, {1, 5030}, {1, 5035}, {1, 5040}, {1, 5045}, {1, 5050},
    {1, 5055}, {1, 5060}, {1, 5065}, {1, 5075}, {1, 5080}, {1, 5085}, {1, 5090}, {1, 5095}, {1, 5100},
    {1, 5105}, {1, 5110}, {1, 5115}, {1, 5120}, {1, 5125}, {1, 5130}, {1, 5135}, {1, 5140}, {1, 5145},
    {1, 5150}, {1, 5155}, {1, 5160}, {1, 5165}, {1, 5170}, {0, 5015}, {0, 5070},
}};

// Seen as signed 16-bit values, so 0xFFFF counts as -1 and fails. The parser has its own size
// limit, but this check takes any map it is given.
bool has_positive_size(const DialogRect& rect) {
  return static_cast<std::int16_t>(rect.cx) > 0 && static_cast<std::int16_t>(rect.cy) > 0;
}

}  // namespace

std::expected<void, base::TextError> check_weapon_template(
    std::uint16_t dialog_id, const std::map<std::uint32_t, DialogRect>& control_rects) {
  if (dialog_id == kUncheckedWeaponDialog || control_rects.empty()) return {};
  for (const WeaponFieldRow& row : kWeaponFieldRows) {
    const auto label = control_rects.find(row.label);
    const auto input = control_rects.find(row.label + 1);
    const auto readout = control_rects.find(row.label + 2);
    // A field may be absent as a whole. Without its label, though, a leftover input or readout is
    // refused: 5001 alone fails when 5000 is missing.
    if (label == control_rects.end()) {
      if (input != control_rects.end() || readout != control_rects.end()) return refuse(kWeaponOrphanInput);
      continue;
    }
    if (input == control_rects.end()) return refuse(kWeaponMissingInput);
    // The test passes when both sides agree. Kind 1 with y 4 and 14 gives false and false; kind 0
    // with y 40 and 40 gives true and true. Rows match only on exactly equal y.
    const bool same_row = label->second.y == input->second.y;
    if (same_row != (row.kind == 0) || !has_positive_size(label->second) || !has_positive_size(input->second))
      return refuse(kWeaponArrangement);
    // For kind 0 a readout is not required, nor is its size checked once the label is present.
    if (row.kind == 1) {
      if (readout == control_rects.end()) return refuse(kWeaponMissingReadout);
      if (!has_positive_size(readout->second)) return refuse(kWeaponReadoutSize);
    }
  }
  return {};
}

}  // namespace zk::frontend_templates
