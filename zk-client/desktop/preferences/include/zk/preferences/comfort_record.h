// The comfort record ("comfort-v1.conf") and the comfort setter. In memory the comfort preferences
// are the match presentation's `ComfortChoice`, the record that the desktop publishes every frame:
// the change counter, the text size in percent and six switches held as 0 or 1.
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
struct ComfortChoice;
}  // namespace zk::presentation

namespace zk::preferences {

// Revision 1, text 100, smooth motion and follow action on, the other switches off.
[[nodiscard]] presentation::ComfortChoice default_comfort_choice() noexcept;

// The record text of the values (their revision does not count); a text size other than 100, 125,
// 150, 175 or 200 is refused with "Text size must be 100, 125, 150, 175 or 200 percent.".
[[nodiscard]] std::expected<std::string, base::TextError> encode_comfort_preferences(
    const presentation::ComfortChoice& values);
// Refuses a text size outside the five; returns `current` itself when the text size and the six
// switches are equal; refuses a change at the last revision with "Comfort settings revision
// overflow"; otherwise the new values with the next revision.
[[nodiscard]] std::expected<presentation::ComfortChoice, base::TextError> set_comfort_settings(
    const presentation::ComfortChoice& current, const presentation::ComfortChoice& values);

// The values of a record; their revision is 0, for the setter to give.
[[nodiscard]] std::expected<presentation::ComfortChoice, base::TextError> parse_comfort_record(
    std::string_view text);
// Nothing when no record was saved yet.
[[nodiscard]] std::expected<std::optional<presentation::ComfortChoice>, base::TextError> read_comfort_record(
    const settings_file::RecordStorage& storage);

}  // namespace zk::preferences
