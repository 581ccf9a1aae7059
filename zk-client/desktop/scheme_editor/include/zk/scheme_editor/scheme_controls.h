// The scheme control catalogue: how every option word and every editable word of a weapon row is
// edited and shown, for any front end. Option words are sliders, toggles or choices with their
// dialog control ids, captions, choice names and readout units; weapon fields are sliders or check
// boxes with their caption, input and readout controls. The tables are those of the option range
// table, the options dialog's caption ids and the weapon input table; this header only derives the
// views the pages draw from them. Everything here is a pure function of its arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::scheme_editor {

enum class OptionControlType : std::uint8_t { Slider, Toggle, Choice };

// One row of `option_control_table`, in word order.
struct OptionControlRow {
  std::uint32_t word = 0;
  std::string_view default_caption;
  OptionControlType type = OptionControlType::Slider;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint16_t control = 0;
  std::uint16_t caption = 0;
};

// The 32 rows: words 8 and 19 are choices, every other word of range 0..1 a toggle, the rest sliders.
[[nodiscard]] std::span<const OptionControlRow> option_control_table();

// The name of a choice value, or the number followed by " (custom)" (7 gives "7 (custom)").
[[nodiscard]] std::string option_choice_text(std::uint32_t word, std::int32_t value);
// The readout beside a slider, by the slider's control id.
[[nodiscard]] std::string option_readout_text(std::uint16_t control, std::int32_t value,
                                              const frontend_menu::FrontendStringTables& tables);

struct OptionSlider {
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  friend bool operator==(const OptionSlider&, const OptionSlider&) = default;
};
struct OptionToggle {
  friend bool operator==(const OptionToggle&, const OptionToggle&) = default;
};
// A toggle word holding a value other than 0 or 1, shown as a number.
struct OptionRawToggle {
  friend bool operator==(const OptionRawToggle&, const OptionRawToggle&) = default;
};
struct OptionChoice {
  std::vector<std::pair<std::int32_t, std::string>> options;
  friend bool operator==(const OptionChoice&, const OptionChoice&) = default;
};
// The image is no complete option image of 131 or 135 bytes, or lacks the word.
struct OptionUnavailable {
  friend bool operator==(const OptionUnavailable&, const OptionUnavailable&) = default;
};
using OptionControlKind = std::variant<OptionSlider, OptionToggle, OptionRawToggle, OptionChoice, OptionUnavailable>;

struct OptionControlView {
  std::uint32_t word = 0;
  std::string caption;
  std::int32_t value = 0;
  std::string value_text;
  OptionControlKind kind;
  friend bool operator==(const OptionControlView&, const OptionControlView&) = default;
};

// One view per listed word of 31 or less, in the order given; larger indices are skipped.
[[nodiscard]] std::vector<OptionControlView> option_control_views(base::Bytes image,
                                                                  const frontend_menu::FrontendStringTables& tables,
                                                                  std::span<const std::uint64_t> words);

// A field of a weapon row: word w has the caption control 5000 + 5w, the input 5001 + 5w and, for a
// slider, the readout 5002 + 5w.
struct WeaponField {
  std::uint8_t word = 0;
  bool slider = false;
  std::int32_t minimum = 0;
  std::int32_t maximum = 0;
  std::uint16_t caption = 0;
  std::uint16_t input = 0;
  std::optional<std::uint16_t> readout;
  std::string_view default_caption;
  friend bool operator==(const WeaponField&, const WeaponField&) = default;
};

// None for word 4 and the words above 34.
[[nodiscard]] std::optional<WeaponField> weapon_field(std::uint8_t word);
// The field words a row shows, ascending: those whose caption control the row's template has, or
// without a template the row's built-in list.
[[nodiscard]] std::vector<std::uint8_t> weapon_row_fields(std::uint8_t row,
                                                          const frontend_menu::DialogTemplate* row_template);

// The two unit texts the game-data inspection imports with the front-end resources.
using ImportedUnitTexts = std::pair<std::string, std::string>;
// The readout of a weapon slider, by its input control id.
[[nodiscard]] std::string weapon_readout_text(std::uint16_t input, std::int32_t value,
                                              const frontend_menu::FrontendStringTables& tables,
                                              const std::optional<ImportedUnitTexts>& unit_texts = std::nullopt);

}  // namespace zk::scheme_editor
