// The scheme editor's hold on both scheme kinds: its two documents, the checks and loads that serve
// either kind, and the texts the editor and the lobby show for weapon settings: the front-end string
// of a control and the display rows of a weapon (slider readouts are the control catalogue's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_library/scheme_library.h"

namespace zk::scheme_editor {

// One byte: 0 options, 1 weapons (the scheme library's kind).
using scheme_library::SchemeKind;

// The scheme editor's two documents.
struct SchemeEditorDocuments {
  std::optional<SchemeDocument> options;
  std::unique_ptr<formats::WeaponSchemeDocument> weapons;
  // The selected weapon row, kept beside the weapon document for every page that lists the rows;
  // pages draw no row when it is 38 or more.
  std::uint64_t selected_row = 0;
};

[[nodiscard]] std::expected<void, base::TextError> check_weapon_scheme_bytes(SchemeKind kind,
                                                                             base::Bytes bytes);
[[nodiscard]] std::expected<void, base::TextError> load_weapon_scheme_into_editor(
    SchemeEditorDocuments& editor, SchemeKind kind, base::Bytes bytes);
[[nodiscard]] std::expected<void, base::TextError> replace_weapon_scheme_in_editor(
    SchemeEditorDocuments& editor, SchemeKind kind, base::Bytes bytes);

// The front-end text of a string id: id 3500, and every id while no language is imported, from the
// base table; other ids from the imported table, where an empty text counts as missing.
[[nodiscard]] std::optional<std::string> frontend_text(const frontend_menu::FrontendStringTables& tables,
                                                       std::uint16_t id);

// The earlier game's own weapon scheme name (front-end string 99), which no saved user weapon scheme
// may take; none when the tables lack it.
inline constexpr std::uint16_t kReservedWeaponSchemeNameString = 99;
[[nodiscard]] std::optional<std::string> reserved_weapon_scheme_name(const frontend_menu::FrontendStringTables& tables);

// The caption of the weapon page's two switches (words 3 and 14) where the earlier game's text for
// their control is missing; a row shows it with the word it sets.
inline constexpr std::string_view kUnidentifiedControl = "Unidentified control";

struct WeaponFieldRow {
  enum class Presentation : std::uint8_t { Slider, Checkbox, Raw };
  std::string label;
  std::int32_t value = 0;
  std::uint16_t input = 0;
  Presentation presentation = Presentation::Slider;
  std::string value_text;  // Slider: the readout; Raw: 0x%08x; Checkbox: empty
};

// The word of a weapon row that no field of the earlier game's editor shows.
inline constexpr std::uint8_t kUnclassifiedWeaponWord = 4;

// The 35 words of a weapon row in the order that every weapon word list shows them: the slider
// words in word order (0 to 2, 5 to 13, 15 to 34), then the two checkbox words 3 and 14, then the
// unclassified word 4.
[[nodiscard]] std::span<const std::uint8_t, formats::kWeaponWordCount> weapon_editor_word_order() noexcept;

// `dialogs` is null while no dialog templates are loaded.
[[nodiscard]] std::vector<WeaponFieldRow> weapon_field_rows(const formats::WeaponSchemeDocument& document,
                                                            std::size_t row,
                                                            std::span<const std::size_t> words,
                                                            const frontend_menu::FrontendStringTables& tables,
                                                            const frontend_menu::DialogTemplates* dialogs);
[[nodiscard]] std::vector<formats::WeaponInput> weapon_dialog_controls(
    const frontend_menu::DialogTemplates& dialogs, std::size_t row);

}  // namespace zk::scheme_editor
