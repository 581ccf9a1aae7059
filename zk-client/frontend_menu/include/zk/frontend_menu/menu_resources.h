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

// One control of a dialog template: its id and its kind (2 is a checkbox).
struct DialogControl {
  std::uint16_t id = 0;
  std::uint8_t kind = 0;
};

inline constexpr std::uint8_t kDialogCheckboxKind = 2;

struct DialogTemplate {
  std::vector<DialogControl> controls;

  [[nodiscard]] bool contains(std::uint16_t id) const noexcept;
  [[nodiscard]] bool contains(std::uint16_t id, std::uint8_t kind) const noexcept;
};

// Dialog id to template.
using DialogTemplates = std::map<std::uint16_t, DialogTemplate>;

}  // namespace zk::frontend_menu
