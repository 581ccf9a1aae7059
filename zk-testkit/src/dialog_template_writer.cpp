// Writes dialog template resources field by field, in the plain and the extended form.
#include "zk/testkit/dialog_template_writer.h"

#include <stdexcept>

namespace zk::testkit {

namespace {

// Byte buffer for one template. Every write ends in u8, so size() is at all times the offset of
// the next byte to be written, and write_dialog_template relies on that when it records field
// offsets. Words and double words go out low byte first.
class TemplateBytes {
 public:
  void u8(std::uint8_t v) { bytes_.push_back(v); }
  void u16(std::uint16_t v) {
    u8(static_cast<std::uint8_t>(v));
    u8(static_cast<std::uint8_t>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  // Writes the units followed by a zero word. An empty text is that zero word alone, the same
  // bytes that field() writes for Kind::None.
  void text(const std::u16string& units) {
    for (const char16_t unit : units) u16(static_cast<std::uint16_t>(unit));
    u16(0);
  }
  // The first word tells the kinds apart: 0 is no value, 0xFFFF announces an ordinal in the next
  // word, and any other word is the first unit of a zero-terminated text.
  void field(const TemplateNameField& f) {
    switch (f.kind) {
      case TemplateNameField::Kind::None:
        u16(0);
        break;
      case TemplateNameField::Kind::Ordinal:
        u16(0xFFFF);
        u16(f.ordinal);
        break;
      case TemplateNameField::Kind::Text:
        text(f.text);
        break;
    }
  }
  // Pads with zeros to a multiple of four counted from the start of the template: at 30 bytes it
  // adds two, at 32 none.
  void align4() {
    while (bytes_.size() % 4 != 0) u8(0);
  }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Fills in only the members passed in; styles, help id and creation data size keep the defaults of
// DialogControlSpec. An empty title leaves the title field untouched, so callers can set an
// ordinal there afterwards.
DialogControlSpec control(std::uint32_t id, std::uint16_t window_class, std::int16_t x, std::int16_t y,
                          std::uint16_t cx, std::uint16_t cy, std::string_view title = {}) {
  DialogControlSpec c;
  c.id = id;
  c.window_class = template_ordinal(window_class);
  c.x = x;
  c.y = y;
  c.cx = cx;
  c.cy = cy;
  if (!title.empty()) c.title = template_text(title);
  return c;
}

}  // namespace

TemplateNameField template_ordinal(std::uint16_t ordinal) {
  return {TemplateNameField::Kind::Ordinal, ordinal, {}};
}

// Each character passes through unsigned char first, so a byte of 0x80 or above is not
// sign-extended where char is signed: 0xE9 becomes unit 0x00E9 and not 0xFFE9.
std::u16string template_units(std::string_view ascii) {
  std::u16string units;
  for (const char c : ascii) units.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return units;
}

TemplateNameField template_text(std::string_view ascii) {
  return {TemplateNameField::Kind::Text, 0, template_units(ascii)};
}

// Writes the template in one pass and notes each offset just before the field it belongs to. A new
// field must therefore be added at its place in this order, and the offset must be read before the
// write, or the recorded positions no longer match the bytes.
DialogTemplateFile write_dialog_template(const DialogTemplateSpec& spec) {
  DialogTemplateFile file;
  TemplateBytes out;
  // A font in the spec also sets the style bit that tells a reader to expect font fields after the
  // caption. Without a font the style goes out exactly as given.
  const std::uint32_t style = spec.font ? (spec.style | kWriterSetFontStyle) : spec.style;
  // The two forms order their heads differently. The extended one puts version, 0xFFFF, help id
  // and extended style first, so the style sits at 12, the count at 16 and the rectangle at 18.
  // The plain one starts with the style, which gives 0, 8 and 10.
  if (spec.extended) {
    out.u16(spec.version);
    out.u16(0xFFFF);
    out.u32(spec.help_id);
    out.u32(spec.ex_style);
    file.style_offset = out.size();
    out.u32(style);
  } else {
    file.style_offset = out.size();
    out.u32(style);
    out.u32(spec.ex_style);
  }
  file.count_offset = out.size();
  // An explicit control_count changes only the number stated here; the loop below still writes
  // every control in the spec, so the two can be made to differ.
  out.u16(spec.control_count.value_or(static_cast<std::uint16_t>(spec.controls.size())));
  file.rect_offset = out.size();
  out.u16(static_cast<std::uint16_t>(spec.x));
  out.u16(static_cast<std::uint16_t>(spec.y));
  out.u16(spec.cx);
  out.u16(spec.cy);
  out.field(spec.menu);
  out.field(spec.window_class);
  file.caption_offset = out.size();
  out.text(spec.caption);
  if (spec.font) {
    file.font_offset = out.size();
    out.u16(spec.font->point_size);
    // Weight, italic and charset exist only in the extended form; a plain template goes from the
    // point size straight to the typeface.
    if (spec.extended) {
      out.u16(spec.font->weight);
      out.u8(spec.font->italic);
      out.u8(spec.font->charset);
    }
    out.text(spec.font->typeface);
  }
  for (const DialogControlSpec& c : spec.controls) {
    // Each control starts on a four-byte boundary, so the padding must come before its offset is
    // recorded. None is added after the last control, and the trailing bytes follow it directly.
    out.align4();
    file.control_offsets.push_back(out.size());
    DialogTemplateFile::ControlFields fields;
    // Style and extended style swap places between the forms, and the help id is present only in
    // the extended one.
    if (spec.extended) {
      out.u32(c.help_id);
      out.u32(c.ex_style);
      out.u32(c.style);
    } else {
      out.u32(c.style);
      out.u32(c.ex_style);
    }
    fields.rect = out.size();
    out.u16(static_cast<std::uint16_t>(c.x));
    out.u16(static_cast<std::uint16_t>(c.y));
    out.u16(c.cx);
    out.u16(c.cy);
    fields.id = out.size();
    if (spec.extended) {
      out.u32(c.id);
    } else {
      // The id field is a single word here, so a larger id is rejected instead of being cut down.
      // An id of 0xFFFFFFFF thus needs the extended form; the plain specs below use 0xFFFF.
      if (c.id > 0xFFFF) throw std::invalid_argument("a plain template holds 16-bit control ids");
      out.u16(static_cast<std::uint16_t>(c.id));
    }
    fields.window_class = out.size();
    out.field(c.window_class);
    fields.title = out.size();
    out.field(c.title);
    fields.creation_data = out.size();
    // Only the size word is written; no creation data bytes follow it.
    out.u16(c.creation_data_size);
    file.control_fields.push_back(fields);
  }
  for (const std::uint8_t b : spec.trailing) out.u8(b);
  file.bytes = out.take();
  return file;
}

// This spec has to stay extended, because its last control has the id 0xFFFFFFFF, which the plain
// form refuses.
DialogTemplateSpec frontend_home_dialog_spec() {
  DialogTemplateSpec spec;
  spec.extended = true;
  spec.cx = 424;
  spec.cy = 265;
  spec.caption = u"Tumbets2";
  spec.font = DialogFontSpec{};
  spec.controls = {
      control(1302, kWriterStaticClass, 2, 15, 419, 218),
      control(1216, kWriterButtonClass, 2, 0, 60, 15, "Settings"),
      control(1003, kWriterStaticClass, 79, 228, 325, 30),
      control(1248, kWriterButtonClass, 405, 0, 18, 15, "X"),
      control(0xFFFFFFFF, kWriterStaticClass, 0, 0, 424, 15, "Tumbets2"),
  };
  return spec;
}

// A plain template without a font: the first control follows the caption after at most the
// alignment padding.
DialogTemplateSpec frontend_menu_dialog_spec() {
  DialogTemplateSpec spec;
  spec.style = 0x50000000;
  spec.cx = 419;
  spec.cy = 218;
  spec.controls = {
      control(1214, kWriterButtonClass, 243, 133, 83, 54), control(1215, kWriterButtonClass, 1, 1, 1, 1),
      control(1216, kWriterButtonClass, 286, 17, 67, 71),  control(1217, kWriterButtonClass, 358, 8, 53, 80),
      control(1252, kWriterButtonClass, 14, 161, 77, 38),  control(1253, kWriterButtonClass, 14, 124, 77, 35),
  };
  // An image entry's title is a bitmap resource ordinal: no text is kept for it.
  spec.controls[0].title = template_ordinal(211);
  // Two extra bytes after the last control, which no count or size in the template covers.
  spec.trailing = {0, 0};
  return spec;
}

DialogTemplateSpec frontend_setup_dialog_spec() {
  DialogTemplateSpec spec;
  spec.extended = true;
  spec.cx = 419;
  spec.cy = 215;
  spec.font = DialogFontSpec{.point_size = 8, .weight = 700, .italic = 0, .charset = 0, .typeface = u"Arial"};
  spec.controls = {
      control(1065, kWriterButtonClass, 9, 2, 194, 85, "Teams"),
      control(1265, kWriterButtonClass, 207, 2, 204, 85, "Terrain"),
      control(1033, kWriterStaticClass, 13, 11, 185, 71),
      control(1262, kWriterStaticClass, 211, 11, 196, 71),
      control(1296, kWriterStaticClass, 14, 89, 77, 8, "Tumbets"),
      control(1038, kWriterStaticClass, 12, 100, 77, 22),
      control(1298, kWriterStaticClass, 92, 100, 16, 22),
      control(1297, kWriterStaticClass, 114, 89, 77, 8, "Victories"),
      control(1034, kWriterStaticClass, 113, 100, 77, 22),
      control(1299, kWriterStaticClass, 193, 100, 16, 22),
      control(1039, kWriterStaticClass, 216, 100, 90, 12),
      control(1037, kWriterStaticClass, 312, 100, 90, 12),
      control(1032, kWriterStaticClass, 9, 125, 349, 72),
      control(1066, kWriterButtonClass, 364, 134, 47, 55),
  };
  // The frames are picked by position, 0 for "Teams" and 1 for "Terrain", so a control inserted
  // ahead of them would shift the style to the wrong one. The "or" keeps the default style bits.
  spec.controls[0].style |= 7;  // group boxes
  spec.controls[1].style |= 7;
  // The classes of the setup dialog are partly written by name.
  spec.controls[13].window_class = template_text("Button");
  return spec;
}

// Builds a weapon page whose dialog_id shows up only as the id of the last control; everything
// else is the same for each number.
DialogTemplateSpec frontend_weapon_dialog_spec(std::uint16_t dialog_id) {
  DialogTemplateSpec spec;
  spec.cx = 300;
  spec.cy = 200;
  spec.caption = template_units("Weapon");
  spec.font = DialogFontSpec{};
  // Fields with their label above the input and a readout beside it, and the two fields whose label
  // shares the input's row (the input a check box).
  const std::uint32_t above[] = {5000, 5005, 5010, 5025};
  std::int16_t y = 4;
  // Each pass adds three controls with consecutive ids, such as 5000, 5001 and 5002. The labels
  // land at y 4, 30, 56 and 82, which leaves y at 108 for the first flag row; the second is at
  // 122.
  for (const std::uint32_t label : above) {
    spec.controls.push_back(control(label, kWriterStaticClass, 4, y, 80, 8, "Label"));
    spec.controls.push_back(
        control(label + 1, kWriterEditClass, 4, static_cast<std::int16_t>(y + 10), 80, 12));
    spec.controls.push_back(
        control(label + 2, kWriterStaticClass, 90, static_cast<std::int16_t>(y + 10), 20, 12));
    y = static_cast<std::int16_t>(y + 26);
  }
  for (const std::uint32_t label : {5015U, 5070U}) {
    spec.controls.push_back(control(label, kWriterStaticClass, 4, y, 80, 10, "Flag"));
    DialogControlSpec box = control(label + 1, kWriterButtonClass, 90, y, 10, 10);
    box.style |= 3;  // automatic check box
    spec.controls.push_back(box);
    y = static_cast<std::int16_t>(y + 14);
  }
  // Two strips of height 2 along the top and bottom edges: 198 + 2 is the dialog height of 200.
  // They share the id 0xFFFF, so an id cannot tell them apart.
  spec.controls.push_back(control(0xFFFF, kWriterStaticClass, 0, 0, 300, 2));
  spec.controls.push_back(control(0xFFFF, kWriterStaticClass, 0, 198, 300, 2));
  spec.controls.push_back(control(dialog_id, kWriterStaticClass, 200, 4, 90, 8, "Dialog"));
  return spec;
}

// The border leaves two units around the area on each side: it runs from 7 to 412 across, the area
// from 9 to 410.
DialogTemplateSpec frontend_options_editor_dialog_spec() {
  DialogTemplateSpec spec;
  spec.cx = 419;
  spec.cy = 200;
  spec.caption = template_units("Options");
  spec.font = DialogFontSpec{};
  // The options area, the preset row and, sixth, the border around the area: the page finds the
  // border by its place in the list, the others by their ids.
  spec.controls = {
      control(2071, kWriterStaticClass, 9, 9, 401, 154),
      control(2243, kWriterStaticClass, 11, 169, 122, 8, "Scheme"),
      control(2121, kWriterStaticClass, 11, 181, 124, 14),
      control(2120, kWriterButtonClass, 144, 181, 87, 14, "Save as"),
      control(2102, kWriterButtonClass, 234, 181, 87, 14, "Default"),
      control(0xFFFF, kWriterStaticClass, 7, 7, 405, 158),
      control(2235, kWriterButtonClass, 324, 181, 87, 14, "Delete"),
  };
  return spec;
}

// Takes only the caption and font from the weapon page. Size and controls are replaced below, so
// the 200 passed in does not reach the result.
DialogTemplateSpec frontend_weapon_editor_dialog_spec() {
  DialogTemplateSpec spec = frontend_weapon_dialog_spec(200);
  spec.cx = 419;
  spec.cy = 200;
  // The weapon list, the inner well, the field area and, fourth, the outer well (the page finds the
  // wells by their place in the list), then the preset row.
  spec.controls = {
      control(2014, kWriterStaticClass, 13, 10, 126, 150),
      control(0xFFFF, kWriterStaticClass, 153, 12, 247, 161),
      control(1004, kWriterStaticClass, 155, 14, 242, 157),
      control(0xFFFF, kWriterStaticClass, 150, 6, 253, 170),
      control(1300, kWriterStaticClass, 13, 168, 126, 8, "Scheme"),
      control(1266, kWriterStaticClass, 13, 181, 126, 14),
      control(1002, kWriterButtonClass, 150, 180, 80, 14, "Save as"),
      control(1003, kWriterButtonClass, 236, 180, 80, 14, "Default"),
      control(1267, kWriterButtonClass, 322, 180, 80, 14, "Delete"),
  };
  return spec;
}

DialogTemplateSpec frontend_team_dialog_spec() {
  DialogTemplateSpec spec;
  spec.cx = 321;
  spec.cy = 173;
  spec.caption = template_units("Team");
  spec.font = DialogFontSpec{};
  spec.controls = {
      control(1028, kWriterButtonClass, 1, 1, 101, 28, "Team name"),
      control(1006, kWriterEditClass, 5, 11, 74, 14),
      control(1030, kWriterButtonClass, 1, 30, 101, 139, "Tumbet names"),
      control(1029, kWriterButtonClass, 106, 1, 213, 70, "Control type"),
      control(1031, kWriterButtonClass, 144, 73, 133, 29, "Sound scheme"),
      control(2, kWriterButtonClass, 130, 112, 73, 18, "Cancel"),
      control(3, kWriterButtonClass, 217, 112, 73, 18, "Delete"),
      control(1023, kWriterButtonClass, 129, 133, 161, 32, "Apply"),
  };
  // Positions in the list above, not ids; index 1 is skipped because it is the edit field inside
  // the first frame.
  for (std::size_t group : {0U, 2U, 3U, 4U}) spec.controls[group].style |= 7;  // group boxes
  return spec;
}

// Pairs each template with its resource number. The list is not in numeric order, as 209 stands
// before 200, and the closing loop includes both ends, adding 38 weapon pages to the six named
// ones.
std::vector<std::pair<std::uint16_t, DialogTemplateSpec>> frontend_dialog_specs() {
  std::vector<std::pair<std::uint16_t, DialogTemplateSpec>> specs;
  specs.emplace_back(102, frontend_home_dialog_spec());
  specs.emplace_back(131, frontend_team_dialog_spec());
  specs.emplace_back(149, frontend_setup_dialog_spec());
  specs.emplace_back(155, frontend_options_editor_dialog_spec());
  specs.emplace_back(209, frontend_menu_dialog_spec());
  specs.emplace_back(200, frontend_weapon_editor_dialog_spec());
  for (std::uint16_t id = 4900; id <= 4937; ++id) specs.emplace_back(id, frontend_weapon_dialog_spec(id));
  return specs;
}

}  // namespace zk::testkit
