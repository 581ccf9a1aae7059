// Test-only writer of dialog template resources in the plain and the extended published forms, and
// the specifications of the templates the front end reads (dialogs 102, 149, 209 and the weapon
// dialogs 200 and 4900 to 4937). The writer keeps every field as given, so tests can write the
// broken templates a parser must refuse; it records where the fields lie for byte patches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zk::testkit {

// A name-or-ordinal field (menu, window class, control class or title). None is written as a single
// 0 unit; an ordinal as 0xFFFF and the ordinal; a text as its units and a 0 unit.
struct TemplateNameField {
  enum class Kind : std::uint8_t { None, Ordinal, Text };
  Kind kind = Kind::None;
  std::uint16_t ordinal = 0;
  std::u16string text{};
};

[[nodiscard]] TemplateNameField template_ordinal(std::uint16_t ordinal);
// The ASCII text given, one unit a letter.
[[nodiscard]] TemplateNameField template_text(std::string_view ascii);
[[nodiscard]] std::u16string template_units(std::string_view ascii);

inline constexpr std::uint16_t kWriterButtonClass = 0x80;
inline constexpr std::uint16_t kWriterEditClass = 0x81;
inline constexpr std::uint16_t kWriterStaticClass = 0x82;
inline constexpr std::uint32_t kWriterChildStyle = 0x50000000;  // visible child window
inline constexpr std::uint32_t kWriterSetFontStyle = 0x40;

struct DialogControlSpec {
  std::uint32_t help_id = 0;  // extended form only
  std::uint32_t style = kWriterChildStyle;
  std::uint32_t ex_style = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t cx = 10;
  std::uint16_t cy = 10;
  std::uint32_t id = 0;  // 16 bits in the plain form
  TemplateNameField window_class = template_ordinal(kWriterStaticClass);
  TemplateNameField title{};
  std::uint16_t creation_data_size = 0;
};

// The font of a template; weight, italic and charset are written in the extended form only.
struct DialogFontSpec {
  std::uint16_t point_size = 8;
  std::uint16_t weight = 400;
  std::uint8_t italic = 0;
  std::uint8_t charset = 1;
  std::u16string typeface = u"MS Sans Serif";
};

struct DialogTemplateSpec {
  bool extended = false;
  std::uint16_t version = 1;  // extended form only
  std::uint32_t help_id = 0;  // extended form only
  std::uint32_t style = 0x80C80080;
  std::uint32_t ex_style = 0;
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t cx = 424;
  std::uint16_t cy = 265;
  TemplateNameField menu{};
  TemplateNameField window_class{};
  std::u16string caption{};
  // Written when present, and then the set-font bit is added to the style.
  std::optional<DialogFontSpec> font{};
  std::vector<DialogControlSpec> controls{};
  std::optional<std::uint16_t> control_count{};  // by default the number of controls
  std::vector<std::uint8_t> trailing{};          // bytes after the last control
};

// A written template and the offsets of its fields, counted from its first byte.
struct DialogTemplateFile {
  std::vector<std::uint8_t> bytes;
  std::size_t style_offset = 0;
  std::size_t count_offset = 0;
  std::size_t rect_offset = 0;
  std::size_t caption_offset = 0;
  std::optional<std::size_t> font_offset{};
  std::vector<std::size_t> control_offsets{};  // the first byte of each control record (aligned)
  struct ControlFields {
    std::size_t rect = 0;
    std::size_t id = 0;
    std::size_t window_class = 0;
    std::size_t title = 0;
    std::size_t creation_data = 0;
  };
  std::vector<ControlFields> control_fields{};
};

[[nodiscard]] DialogTemplateFile write_dialog_template(const DialogTemplateSpec& spec);

// The front end's templates as these tests know them: dialog 102 (the home page, extended form),
// 209 (its menu, plain form), 131 (the team details dialog, plain form, of the earlier game's size),
// 149 (the setup dialog, extended form), 155 and 200 (the option and
// weapon editor dialogs, plain form, with the wells, areas and preset controls their pages place)
// and 4900 to 4937 (the weapon row dialogs, plain form, with their field labels, inputs and readouts).
[[nodiscard]] DialogTemplateSpec frontend_home_dialog_spec();
[[nodiscard]] DialogTemplateSpec frontend_menu_dialog_spec();
[[nodiscard]] DialogTemplateSpec frontend_setup_dialog_spec();
[[nodiscard]] DialogTemplateSpec frontend_weapon_dialog_spec(std::uint16_t dialog_id);
[[nodiscard]] DialogTemplateSpec frontend_options_editor_dialog_spec();
[[nodiscard]] DialogTemplateSpec frontend_weapon_editor_dialog_spec();
[[nodiscard]] DialogTemplateSpec frontend_team_dialog_spec();
[[nodiscard]] std::vector<std::pair<std::uint16_t, DialogTemplateSpec>> frontend_dialog_specs();

}  // namespace zk::testkit
