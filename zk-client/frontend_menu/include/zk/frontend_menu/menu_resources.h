// The parts of the earlier game's front-end resources that the pages and editors consult: the
// string tables (string id to text) and the dialog templates with the ids and kinds of their
// controls.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zk::frontend_menu {

// String id to UTF-8 text.
using OriginalStringTable = std::map<std::uint16_t, std::string>;

// The base table and, once a language has been imported, that language's table.
struct FrontendStringTables {
  OriginalStringTable base;
  std::optional<OriginalStringTable> imported;
};

// A rectangle in dialog units: x and y signed, cx and cy from 0 to 8192.
struct DialogRect {
  std::int16_t x = 0;
  std::int16_t y = 0;
  std::uint16_t cx = 0;
  std::uint16_t cy = 0;
  friend bool operator==(const DialogRect&, const DialogRect&) = default;
};

// A class field of a template: a 16-bit resource ordinal, a name, or nothing.
struct NameOrOrdinal {
  enum class Kind : std::uint8_t { None = 0, Ordinal = 1, Name = 2 };
  Kind kind = Kind::None;
  std::uint16_t ordinal = 0;
  std::string name{};
  friend bool operator==(const NameOrOrdinal&, const NameOrOrdinal&) = default;
};

// The ordinal of the system button class.
inline constexpr std::uint16_t kButtonClassOrdinal = 0x80;

// The dialog font of a template whose style asks for one. Weight, italic and charset are present
// only in the extended form.
struct TemplateFont {
  std::uint16_t point_size = 0;
  std::optional<std::uint16_t> weight{};
  std::optional<std::uint8_t> italic{};
  std::optional<std::uint8_t> charset{};
  std::string typeface{};
  friend bool operator==(const TemplateFont&, const TemplateFont&) = default;
};

// One control of a dialog template: its id and its kind (2 is a checkbox), then the window class,
// the rectangle and the styles the template gives it.
struct DialogControl {
  std::uint16_t id = 0;
  std::uint8_t kind = 0;
  NameOrOrdinal window_class{};
  DialogRect rect{};
  std::uint32_t style = 0;
  std::uint32_t ex_style = 0;
};

inline constexpr std::uint8_t kDialogCheckboxKind = 2;

// The controls in template order, and three maps by control id: rectangle, title text, and the
// check-box or radio kind of automatic buttons. Ids 0xFFFF and 0xFFFFFFFF enter no map.
struct DialogTemplate {
  std::vector<DialogControl> controls;
  std::string caption{};
  DialogRect rect{};
  std::optional<TemplateFont> font{};
  std::map<std::uint32_t, DialogRect> control_rects{};
  std::map<std::uint32_t, std::string> control_texts{};
  std::map<std::uint32_t, std::uint8_t> button_kinds{};

  [[nodiscard]] bool contains(std::uint16_t id) const noexcept;
  [[nodiscard]] bool contains(std::uint16_t id, std::uint8_t kind) const noexcept;
};

// Dialog id to template.
using DialogTemplates = std::map<std::uint16_t, DialogTemplate>;

}  // namespace zk::frontend_menu
