// The display record ("display-v1.conf") and the display setter. In memory the display preferences
// are the match presentation's `DisplayChoice`, the record that the desktop publishes every frame:
// `word` holds the whole UI size factor (kept while the size is Auto), `index` the world zoom,
// `stored_flag` 1 for a whole UI size and 0 for Auto, and `revision` the change counter.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"

namespace zk::settings_file {
struct RecordStorage;
}  // namespace zk::settings_file
namespace zk::presentation {
struct DisplayChoice;
}  // namespace zk::presentation

namespace zk::preferences {

// How much landscape a match shows; the record names are "original", "more" and "wide".
enum class WorldZoom : std::uint8_t { Original = 0, More = 1, Wide = 2 };

// The display values a record or a settings section gives.
struct DisplayValues {
  bool ui_integer = false;  // a whole UI size, else Auto
  std::uint8_t ui_factor = 0;
  WorldZoom world = WorldZoom::Original;
  friend bool operator==(const DisplayValues&, const DisplayValues&) = default;
};

// Revision 1, original framing, automatic UI size.
[[nodiscard]] presentation::DisplayChoice default_display_choice() noexcept;
[[nodiscard]] DisplayValues display_values(const presentation::DisplayChoice& choice) noexcept;
[[nodiscard]] presentation::DisplayChoice make_display_choice(std::uint64_t revision,
                                                              const DisplayValues& values) noexcept;

// The record text, or "UI size must be Auto or an integer from 1x to 255x." for a whole size of 0.
[[nodiscard]] std::expected<std::string, base::TextError> encode_display_scale(bool ui_integer,
                                                                               std::uint8_t ui_factor,
                                                                               WorldZoom world);
// Refuses a whole size of 0; returns `current` itself (revision included) when nothing differs (with
// Auto only the world zoom counts); refuses a change at the last revision with "Display settings
// revision overflow"; otherwise the new values with the next revision.
[[nodiscard]] std::expected<presentation::DisplayChoice, base::TextError> set_display_scale(
    const presentation::DisplayChoice& current, bool ui_integer, std::uint8_t ui_factor, WorldZoom world);

[[nodiscard]] std::expected<DisplayValues, base::TextError> parse_display_record(std::string_view text);
// Nothing when no record was saved yet.
[[nodiscard]] std::expected<std::optional<DisplayValues>, base::TextError> read_display_record(
    const settings_file::RecordStorage& storage);

}  // namespace zk::preferences
