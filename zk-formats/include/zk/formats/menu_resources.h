// The parts of the earlier game's front-end resources that the scheme and language formats
// consult: the string tables (string id to text), the dialog templates with the ids and kinds of
// their controls, the UTF-16 length rule of front-end texts and the bounded field reads of a
// front-end resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/formats/byte_reader.h"

namespace zk::formats {

inline constexpr std::size_t kMaxFrontendTextUtf16Units = 4096;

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

// The UTF-16 length of a UTF-8 text (a character above U+FFFF counts two), or the fixed refusal when
// it exceeds 4,096 units or holds a zero character.
[[nodiscard]] std::expected<std::size_t, std::string> frontend_text_utf16_units(std::string_view text);

[[nodiscard]] std::expected<std::uint16_t, std::string> read_menu_resource_u16(Bytes bytes,
                                                                               std::uint64_t offset);
[[nodiscard]] std::expected<std::uint32_t, std::string> read_menu_resource_u32(Bytes bytes,
                                                                               std::uint64_t offset);
[[nodiscard]] std::expected<Bytes, std::string> read_menu_resource_range(Bytes bytes, std::uint64_t offset,
                                                                         std::uint64_t length);

}  // namespace zk::formats
